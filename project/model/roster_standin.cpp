// Stand-in for the project manager `roster`, until the project model and the project window are
// built. It has the project manager's exports that the main program uses and answers them as
// their contract says, records each call (atrium/standin.h) and lets a test choose answers:
//   roster.INITPROJECTDLL, roster.INITPROJECTAFTERPARENTCREATE, roster.PILVOPARSECANCELLED,
//   roster.ISJAVAPROJECT, roster.FILTERPROJECTDLLMSG.msg (takes every message of that number),
//   roster.PROCESSPROJECTDLLIDLE.more (wants idle time while the count is below it).
#include <windows.h>

#include <cstring>
#include <string>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "roster.h"

namespace {

constexpr char kRosterLib[] = "roster";
atrium::PROJECTHOSTINFO* g_host = nullptr;
unsigned char g_options[2048];
std::string g_exePath;
std::string g_programName;
std::string g_classPathSaved;
bool g_classPathSet = false;

long RAns(const char* key, long dflt) { return atrium::standin::Answer(kRosterLib, key, dflt); }

void CopyOut(char* out, const std::string& text) {
  if (out) std::strcpy(out, text.c_str());
}

}  // namespace

void GETPROJECTNAME(char* out) { CopyOut(out, ""); }
const char* GETPROJECTDIRECTORY(void) { return ""; }
int GETPROJECTTYPE(void) { return static_cast<int>(RAns("GETPROJECTTYPE", 0)); }
BOOL ISJAVAPROJECT(void) { return RAns("ISJAVAPROJECT", 0) != 0; }
BOOL useJavaMenus(void) { return RAns("useJavaMenus", 0) != 0; }
const void* GETPROJECTALLOPTIONS(void) {
  DWORD word = static_cast<DWORD>(RAns("GETPROJECTALLOPTIONS.word", 0));
  std::memcpy(g_options + kProjectOptionWordOffset, &word, sizeof word);
  return g_options;
}
int ISWRITABLEOPTIONS(int) { return 1; }
const char* GETEXECUTABLEPATH(void) { return g_exePath.c_str(); }
void SETEXECUTABLEPATH(const char* path) { g_exePath = path ? std::string(path).substr(0, 260) : ""; }
void GETPROGRAMNAME(char* out) { CopyOut(out, g_programName); }
void SETPROGRAMNAME(const char* name) { g_programName = name ? name : ""; }
void GETDLLNAME(char* out) { CopyOut(out, ""); }
BOOL GETFIRSTSELECTEDFILENODE(char* out) {
  CopyOut(out, "");
  return FALSE;
}
int EXTCMPI(const char* path, const char* ext) {
  if (!path || !ext) return 1;
  std::size_t n = std::strlen(path), m = std::strlen(ext);
  return n >= m && lstrcmpiA(path + n - m, ext) == 0 ? 0 : 1;
}
int CHDRIVEANDDIR(const char* path) {
  atrium::standin::Log(kRosterLib, "CHDRIVEANDDIR \"%s\"", path ? path : "");
  return 1;
}
void SetClassPathEnvironment(void) {
  atrium::standin::Log(kRosterLib, "SetClassPathEnvironment");
  g_classPathSaved = atrium::standin::Environment("CLASSPATH");
  g_classPathSet = true;
}
void RestoreClassPathEnvironment(void) {
  atrium::standin::Log(kRosterLib, "RestoreClassPathEnvironment");
  if (g_classPathSet) SetEnvironmentVariableA("CLASSPATH", g_classPathSaved.empty() ? nullptr : g_classPathSaved.c_str());
  g_classPathSet = false;
}
int PILVOPARSECANCELLED(HWND, UINT msg, WPARAM wp, LPARAM) {
  atrium::standin::Log(kRosterLib, "PILVOPARSECANCELLED 0x%x %lu", msg, static_cast<unsigned long>(wp & 0xFFFF));
  return static_cast<int>(RAns("PILVOPARSECANCELLED", 1));
}
int ADDFILETOPROJECTLIST(const char* path) {
  atrium::standin::Log(kRosterLib, "ADDFILETOPROJECTLIST \"%s\"", path ? path : "");
  return 1;
}
int REMOVEPROJECTENTRY(const char* path) {
  atrium::standin::Log(kRosterLib, "REMOVEPROJECTENTRY \"%s\"", path ? path : "");
  return 1;
}
int INITPROJECTDLL(atrium::PROJECTHOSTINFO* record) {
  atrium::standin::Log(kRosterLib, "INITPROJECTDLL signature=%d size=%d window=%u", record ? record->bSignature : -1,
                       record ? record->cbSize : -1, record ? static_cast<unsigned>(reinterpret_cast<uintptr_t>(record->hwndMain)) : 0u);
  bool ok = record && record->bSignature == atrium::kProjectHostSignature && record->cbSize == atrium::kProjectHostSize;
  long forced;
  if (atrium::standin::Lookup(kRosterLib, "INITPROJECTDLL", forced)) return static_cast<int>(forced);
  if (!ok) return 0;
  g_host = record;
  return 1;
}
int INITPROJECTAFTERPARENTCREATE(HWND hwnd) {
  atrium::standin::Log(kRosterLib, "INITPROJECTAFTERPARENTCREATE window=%s", hwnd ? "main" : "0");
  if (g_host) g_host->hwndMain = hwnd;
  long forced;
  if (atrium::standin::Lookup(kRosterLib, "INITPROJECTAFTERPARENTCREATE", forced)) return static_cast<int>(forced);
  return hwnd ? 1 : 0;
}
int FILTERPROJECTDLLMSG(MSG* msg) {
  long takes = RAns("FILTERPROJECTDLLMSG.msg", 0);
  if (msg && takes && msg->message == static_cast<UINT>(takes)) {
    atrium::standin::Log(kRosterLib, "FILTERPROJECTDLLMSG took 0x%x", msg->message);
    return 1;
  }
  return 0;
}
int PROCESSPROJECTDLLIDLE(int idleCount) {
  atrium::standin::LogIdle(kRosterLib, "PROCESSPROJECTDLLIDLE %d", idleCount);
  return idleCount < RAns("PROCESSPROJECTDLLIDLE.more", 0) ? 1 : 0;
}
HWND INITPROJECTWINDOW(void*) {
  atrium::standin::Log(kRosterLib, "INITPROJECTWINDOW");
  return nullptr;
}
void DESTROYPROJECTWINDOW(int flag) { atrium::standin::Log(kRosterLib, "DESTROYPROJECTWINDOW %d", flag); }
void CLEARMODULELIST(void) { atrium::standin::Log(kRosterLib, "CLEARMODULELIST"); }
void DEBUGNOTIFICATION(int code) { atrium::standin::Log(kRosterLib, "DEBUGNOTIFICATION %d", code); }
