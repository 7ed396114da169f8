// What the main program calls for the project manager's start-up, its message and idle hooks, the
// project window's life, the Java questions, the write checks and the debugger's module list.
//
// The main program's tests drive these entry points through the shared call record of its partner
// libraries (atrium/standin.h): each call is recorded, and a test may choose the answer of
// INITPROJECTDLL, INITPROJECTAFTERPARENTCREATE, PILVOPARSECANCELLED, ISJAVAPROJECT,
// FILTERPROJECTDLLMSG.msg (takes every message of that number) and PROCESSPROJECTDLLIDLE.more
// (wants idle time while the count is below it). Without a chosen answer the real behaviour runs.
#include <windows.h>

#include <cstring>
#include <string>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"
#include "prjwinapp.h"

namespace project {
extern std::string g_prjPath, g_optionFile, g_dpdFile;
}  // namespace project

namespace hostapi {

constexpr char kLib[] = "roster";
atrium::PROJECTHOSTINFO* g_host = nullptr;
std::string g_iniPath;

bool Chosen(const char* key, long& value) { return atrium::standin::Lookup(kLib, key, value); }

bool Writable(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_READONLY);
}
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The environment INI file that keeps the recent projects: "QOV.INI" in the host's INI directory.
const char* IniPath() {
  if (g_iniPath.empty() && g_host && g_host->pfnGetIniDir) {
    char dir[MAX_PATH] = "";
    if (g_host->pfnGetIniDir(reinterpret_cast<intptr_t>(dir), 0, 0, 0, 0) && *dir) {
      g_iniPath = dir;
      if (g_iniPath.back() != '\\') g_iniPath += '\\';
      g_iniPath += "QOV.INI";
    }
  }
  return g_iniPath.empty() ? nullptr : g_iniPath.c_str();
}

}  // namespace hostapi

namespace roster {
void SetEnvironmentIni(const char* path) { hostapi::g_iniPath = path ? path : ""; }
}  // namespace roster

BOOL ISJAVAPROJECT(void) {
  long chosen;
  if (hostapi::Chosen("ISJAVAPROJECT", chosen)) return chosen != 0;
  return roster::ProjectOpen() && ptype::IsJava(GETPROJECTTYPE());
}

BOOL useJavaMenus(void) {
  if (roster::ProjectOpen()) return ptype::IsJava(GETPROJECTTYPE());
  return !roster::IsCppEdition();
}

int ISWRITABLEOPTIONS(HWND owner) {
  std::string checked = roster::ProjectOpen() ? project::g_optionFile : std::string("QOVDEF.OPN");
  if (roster::ProjectOpen() && hostapi::Exists(project::g_optionFile) && !hostapi::Writable(checked)) {
    if (owner)
      MessageBoxA(owner, "These options are \"read only.\"\nChanges made to them will not be saved.", roster::ProductCaption(),
                  MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return 0;
  }
  return 1;
}

int ISWRITABLEPROJECT(int ask) {
  if (!roster::ProjectOpen()) return 1;
  char name[MAX_PATH];
  GETPROJECTNAME(name);
  std::string mak = std::string(GETPROJECTDIRECTORY()) + name + ".MAK";
  const std::string* files[] = {&project::g_prjPath, &project::g_optionFile, &mak, &project::g_dpdFile};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string& f = *files[i];
    if (f.empty() || (i > 0 && !hostapi::Exists(f)) || hostapi::Writable(f)) continue;
    if (ask) {
      char text[260];
      std::snprintf(text, sizeof text, "The project file %s is \"read only.\"\nChanges made to the settings will not be saved.", f.c_str());
      roster::ShowBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    }
    return 0;
  }
  return 1;
}

int INITPROJECTDLL(atrium::PROJECTHOSTINFO* record) {
  atrium::standin::Log(hostapi::kLib, "INITPROJECTDLL signature=%d size=%d window=%u", record ? record->bSignature : -1,
                       record ? record->cbSize : -1,
                       record ? static_cast<unsigned>(reinterpret_cast<uintptr_t>(record->hwndMain)) : 0u);
  long chosen;
  if (hostapi::Chosen("INITPROJECTDLL", chosen)) return static_cast<int>(chosen);
  if (!record || record->bSignature != atrium::kProjectHostSignature || record->cbSize != atrium::kProjectHostSize) return 0;
  hostapi::g_host = record;
  roster::SetHostRecord(record);
  roster::SetHostStateByte(record->pbShellState);
  // The project's files go to the browser database's parser unless a parser was registered.
  if (!roster::CurrentParserLink()) roster::SetParserLink(roster::BrowserDatabaseParser());
  char dir[260] = "";
  if (record->pfnGetDefaultOptionsDir && record->pfnGetDefaultOptionsDir(reinterpret_cast<intptr_t>(dir), 0, 0, 0, 0))
    roster::SetDefaultOptionDirectory(dir);
  return 1;
}

int INITPROJECTAFTERPARENTCREATE(HWND hwnd) {
  atrium::standin::Log(hostapi::kLib, "INITPROJECTAFTERPARENTCREATE window=%s", hwnd ? "main" : "0");
  if (hostapi::g_host) hostapi::g_host->hwndMain = hwnd;
  roster::SetMainWindow(hwnd);
  long chosen;
  if (hostapi::Chosen("INITPROJECTAFTERPARENTCREATE", chosen)) return static_cast<int>(chosen);
  return hwnd ? 1 : 0;
}

int FILTERPROJECTDLLMSG(MSG* msg) {
  long takes = 0;
  if (msg && hostapi::Chosen("FILTERPROJECTDLLMSG.msg", takes) && takes && msg->message == static_cast<UINT>(takes)) {
    atrium::standin::Log(hostapi::kLib, "FILTERPROJECTDLLMSG took 0x%x", msg->message);
    return 1;
  }
  return prjwin::FilterProjectMessage(msg);
}

int PROCESSPROJECTDLLIDLE(int idleCount) {
  atrium::standin::LogIdle(hostapi::kLib, "PROCESSPROJECTDLLIDLE %d", idleCount);
  long more = 0;
  if (hostapi::Chosen("PROCESSPROJECTDLLIDLE.more", more)) return idleCount < more ? 1 : 0;
  return prjwin::ProjectWindowIdle(idleCount);
}

HWND INITPROJECTWINDOW(void* viewRecord) {
  atrium::standin::Log(hostapi::kLib, "INITPROJECTWINDOW");
  const char* ini = hostapi::IniPath();
  return prjwin::InitProjectWindow(hostapi::g_host, viewRecord, ini ? ini : "");
}

void DESTROYPROJECTWINDOW(int flag) {
  atrium::standin::Log(hostapi::kLib, "DESTROYPROJECTWINDOW %d", flag);
  const char* ini = hostapi::IniPath();
  prjwin::DestroyProjectWindow(ini ? ini : "");
}

// CLEARMODULELIST is the project window's (project/window/prjmodules.cpp).

void DEBUGNOTIFICATION(int code) {
  atrium::standin::Log(hostapi::kLib, "DEBUGNOTIFICATION %d", code);
  // The end of debugging shows the members without the debugged program's state.
  if (code == 2) prjwin::RepaintProjectWindow();
}

void DOREPAINTPRJVIEW(void) { prjwin::RepaintProjectWindow(); }

namespace project {
std::string Joined(const char* ext);
}  // namespace project

// The option file of the open project (the environment's default one without a project), and
// the project's choice of another one or of its default beside the project file.
const char* GETPROJECTOPTIONSNAME(void) {
  return roster::ProjectOpen() ? project::g_optionFile.c_str() : roster::DefaultOptionPath();
}
void SETPROJECTOPTIONSNAME(const char* path) {
  if (roster::ProjectOpen() && path && *path) project::g_optionFile = path;
}
void SETDEFAULTPROJECTOPTIONSNAME(void) {
  if (roster::ProjectOpen()) project::g_optionFile = project::Joined(".OPN");
}
