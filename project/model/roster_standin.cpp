// Stand-in part of the project manager `roster`: the start-up, project-window and parser entry
// points the main program uses, until the project lifecycle and the project window are built (the
// option model, option file and switches are real, in src/). It answers them as their contract
// says, records each call (atrium/standin.h) and lets a test choose answers:
//   roster.INITPROJECTDLL, roster.INITPROJECTAFTERPARENTCREATE, roster.PILVOPARSECANCELLED,
//   roster.ISJAVAPROJECT, roster.FILTERPROJECTDLLMSG.msg (takes every message of that number),
//   roster.PROCESSPROJECTDLLIDLE.more (wants idle time while the count is below it).
#include <windows.h>

#include <cstring>
#include <string>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "roster.h"
#include "roster_options.h"

namespace {

constexpr char kRosterLib[] = "roster";
atrium::PROJECTHOSTINFO* g_host = nullptr;
std::string g_classPathSaved;
bool g_classPathSet = false;

long RAns(const char* key, long dflt) { return atrium::standin::Answer(kRosterLib, key, dflt); }

void CopyOut(char* out, const std::string& text) {
  if (out) std::strcpy(out, text.c_str());
}

}  // namespace

BOOL ISJAVAPROJECT(void) { return RAns("ISJAVAPROJECT", 0) != 0; }
BOOL useJavaMenus(void) { return RAns("useJavaMenus", 0) != 0; }
int ISWRITABLEOPTIONS(int) { return 1; }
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
  char dir[260];
  if (record->pfnGetDefaultOptionsDir && record->pfnGetDefaultOptionsDir(reinterpret_cast<intptr_t>(dir), 0, 0, 0, 0))
    roster::SetDefaultOptionDirectory(dir);
  return 1;
}
int INITPROJECTAFTERPARENTCREATE(HWND hwnd) {
  atrium::standin::Log(kRosterLib, "INITPROJECTAFTERPARENTCREATE window=%s", hwnd ? "main" : "0");
  if (g_host) g_host->hwndMain = hwnd;
  roster::SetMainWindow(hwnd);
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
