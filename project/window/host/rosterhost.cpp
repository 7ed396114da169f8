// roster-host: the test host of the project window. It loads the project manager by its module
// name ("roster") and plays the main program around it: a main window of class
// "Peerline Dbgr Class", a PROJECTHOSTINFO whose callbacks print what reaches them, the exports
// called in the main program's order (INITPROJECTDLL before the main window exists,
// INITPROJECTAFTERPARENTCREATE once it does, INITPROJECTWINDOW for Goto Project, every message
// through FILTERPROJECTDLLMSG, idle calls, DESTROYPROJECTWINDOW at the end) and the debugger's
// module-list calls. It is run under the layer's scripted sessions (pfrun --script): the script's
// steps choose the host's own actions from its "&Host" menu (also opened by Alt+H inside the project
// window, which hands the menu key to the main window) and work the project window with keys
// and clicks; the host's lines ("host: ...") go to the debug output with the project manager's own
// ("roster: ..."), and at the end it prints the INI keys the project window keeps.
//
//   roster-host [--reopen] [--workspace]
//     --reopen     the start-up option "reopen the last project" (bit value 1)
//     --workspace  keep the project window in the host's workspace (below)
//
// Host menu (the main window's only menu):
//   &New Project   makes HOST.PRJ in the current folder with the members A.CPP, B.CPP, MAKE.C,
//                  MAKEFILE.MAK, MAKER.H and README.TXT (written when missing)
//   &Goto Project  INITPROJECTWINDOW with the host's view record, printing whether the handle is the
//                  one made before; the window is shown and activated
//   &Modules       the debugger's refill: CLEARMODULELIST, SETMODULELISTREDRAW(0), one
//                  ADDENTRYTOPRJMODLIST per module (A.CPP module 1 in APP.EXE, X.C module 2 in
//                  X.DLL, virtual), SETMODULELISTREDRAW(1)
//   &Clear Modules CLEARMODULELIST and SETMODULELISTREDRAW(1), as when debugging ends
//   &Debugging     switches the debug-session byte
//   &Remember Project  a second project file, LAST.PRJ, entered in the recent-project list
//   Context &Help  the host's context-help mode on (until the project window ends it)
//   &Drop Files    drops NEW.CPP, then BAD.PRJ (a file that is no project) on the project window,
//                  as the shell drops them
//   &Attributes    the read-only attribute of each file of the folder that New Project made
//
// Workspace (--workspace): like the main program, the host keeps the project window's view
// record with its workspace ("HOST.WSP" beside "QOV.INI", [Workspace] ProjectWindow = left top width height
// hidden maximized). It is saved when the main window closes, before the project window is
// destroyed, and at start-up a saved record makes the project window again with that record: at
// its place and size, maximized or not, shown or (hidden byte set) made without showing.
#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "prjframe.h"
#include "prjmodules.h"

namespace {

using InitDllProc = int (*)(atrium::PROJECTHOSTINFO*);
using AfterCreateProc = int (*)(HWND);
using FilterProc = int (*)(MSG*);
using IdleProc = int (*)(int);
using InitWindowProc = HWND (*)(void*);
using DestroyProc = void (*)(int);
using VoidProc = void (*)();
using RedrawProc = LRESULT (*)(int);
using AddModuleProc = void (*)(const PrjModuleRec*);
using OptionsProc = void (*)(int, int);
using NewProjectProc = int (*)(char*, int, int, int, int, int);
using AddFileProc = int (*)(const char*);

struct RhExports {
  InitDllProc initDll = nullptr;
  AfterCreateProc afterCreate = nullptr;
  FilterProc filter = nullptr;
  IdleProc idle = nullptr;
  InitWindowProc initWindow = nullptr;
  DestroyProc destroy = nullptr;
  VoidProc clearModules = nullptr;
  RedrawProc redraw = nullptr;
  AddModuleProc addModule = nullptr;
  OptionsProc options = nullptr;
  NewProjectProc newProject = nullptr;
  AddFileProc addFile = nullptr;
  AddFileProc addLastProject = nullptr;
};

RhExports g_rh;
atrium::PROJECTHOSTINFO g_rhRecord{};
atrium::ViewFontEntry g_rhFonts[atrium::kViewFontCount]{};
BYTE g_rhOptions = 0, g_rhDebugging = 0, g_rhShellState[4] = {};
bool g_rhWorkspace = false;  // --workspace
WORD g_rhLayoutHeight = 0, g_rhVersion = 0x400;
HWND g_rhMain = nullptr, g_rhProject = nullptr;
bool g_rhDestroyed = false;
// The host's view record of the project window: place, hidden and maximized bytes, the view kind
// (3) at byte 24.
struct RhViewRecord {
  prjframe::ViewPlacementRec place{20, 200, 560, 260, 0, 0};
  uint8_t pad[14] = {};
  int32_t kind = 3;
} g_rhPlace;
static_assert(offsetof(RhViewRecord, kind) == 24);
prjframe::HostViewState g_rhViewState{};
prjframe::HostViewEntry g_rhViewEntry{&g_rhViewState, &g_rhPlace.place};
prjframe::HostViewEntry* g_rhViewEntryPtr = &g_rhViewEntry;

constexpr UINT kRhNewProject = 100, kRhGoto = 101, kRhModules = 102, kRhClearModules = 103, kRhDebugging = 104,
               kRhRemember = 105, kRhHelp = 106, kRhDrop = 107, kRhAttributes = 108;
const char* const kRhFiles[] = {"A.CPP", "B.CPP", "MAKE.C", "MAKEFILE.MAK", "MAKER.H", "README.TXT"};

void RhLog(const char* fmt, ...) {
  char text[600];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  // Names under the run's folder read the same on every machine.
  std::string line = text;
  char dir[MAX_PATH];
  const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  for (size_t at; n && (at = line.find(dir)) != std::string::npos;) line.replace(at, n, "%RUN%");
  atrium::standin::Log("host", "%s", line.c_str());
}

// The callbacks of the host record.
intptr_t RhWorkArea(intptr_t rect, intptr_t, intptr_t, intptr_t, intptr_t) {
  RECT* r = reinterpret_cast<RECT*>(rect);
  if (!r) return 0;
  GetClientRect(g_rhMain, r);
  r->top += 40;  // a docked tool bar along the top
  RhLog("free rectangle (%ld,%ld)-(%ld,%ld)", r->left, r->top, r->right, r->bottom);
  return 1;
}
intptr_t RhIniDir(intptr_t buffer, intptr_t, intptr_t, intptr_t, intptr_t) {
  char* out = reinterpret_cast<char*>(buffer);
  if (!out) return 0;
  UINT n = GetWindowsDirectoryA(out, 258);
  if (n && out[n - 1] != '\\') std::strcat(out, "\\");
  return 1;
}
intptr_t RhColor(intptr_t index, intptr_t, intptr_t, intptr_t, intptr_t) {
  switch (index) {
    case 5:
      return GetSysColor(COLOR_WINDOW);
    case 8:
      return GetSysColor(COLOR_WINDOWTEXT);
    case 0x6000:
      return GetSysColor(COLOR_HIGHLIGHT);
    case 0x6001:
      return GetSysColor(COLOR_HIGHLIGHTTEXT);
    default:
      return 0;
  }
}
// The context-help service: code 1 asks for the mode, 3 ends it, 5 asks for help on a context.
int g_rhHelpMode = 0;
intptr_t RhService(intptr_t code, intptr_t, intptr_t flag, intptr_t value, intptr_t) {
  switch (code) {
    case 1:
      return g_rhHelpMode;
    case 3:
      g_rhHelpMode = 0;
      RhLog("context help ended");
      return 1;
    case 5:
      RhLog("help %d 0x%lx", static_cast<int>(flag), static_cast<unsigned long>(value));
      return 1;
    default:
      return 1;
  }
}
intptr_t RhStatus(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  RhLog("status cleared");
  return 0;
}
intptr_t RhBlank(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return ' '; }
intptr_t RhNothing(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t RhViewEntryOf(intptr_t window, intptr_t, intptr_t, intptr_t, intptr_t) {
  return reinterpret_cast<HWND>(window) == g_rhProject ? reinterpret_cast<intptr_t>(&g_rhViewEntryPtr) : 0;
}
intptr_t RhProcedure(intptr_t number, intptr_t, intptr_t, intptr_t, intptr_t) {
  RhLog("command procedure %d module %d", static_cast<int>(number), g_rhViewState.moduleIndex);
  return 0;
}
intptr_t RhFlush(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  RhLog("flush and update");
  return 0;
}

void RhFillRecord() {
  atrium::PROJECTHOSTINFO& r = g_rhRecord;
  r.bSignature = atrium::kProjectHostSignature;
  r.cbSize = atrium::kProjectHostSize;
  r.pwLayoutHeight = &g_rhLayoutHeight;
  r.pwVersion = &g_rhVersion;
  r.pViewFonts = g_rhFonts;
  r.pbShellState = g_rhShellState;
  r.pbDebugActive = &g_rhDebugging;
  r.pUiSettings = &g_rhOptions;
  for (atrium::HostProc* p = &r.pfnAttachWindowRecord; p <= &r.pfnGetDefaultOptionsDir; ++p) *p = RhNothing;
  r.pfnGetWindowRecord = RhViewEntryOf;
  r.pfnGetWorkArea = RhWorkArea;
  r.pfnPaintStatus = RhStatus;
  r.pfnProjectLineMarker = RhBlank;
  r.pfnCurrentModuleMarker = RhBlank;
  r.pfnDebugOperation = RhProcedure;
  r.pfnFlushViews = RhFlush;
  r.pfnGetColor = RhColor;
  r.pfnShellService = RhService;
  r.pfnGetIniDir = RhIniDir;
  // The view fonts: five sizes for Ctrl+1 to Ctrl+5 (entry 1 the lists'), then the sort title's.
  for (int i = 0; i < atrium::kViewFontCount; ++i) {
    LOGFONTA lf{};
    lf.lfHeight = i < 5 ? -(9 + 2 * i) : -11;
    lf.lfWeight = i == 5 ? FW_BOLD : FW_NORMAL;
    lstrcpyA(lf.lfFaceName, "MS Sans Serif");
    g_rhFonts[i].font = CreateFontIndirectA(&lf);
  }
}

void RhWrite(const char* name, const char* text) {
  if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) return;
  HANDLE f = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  WriteFile(f, text, static_cast<DWORD>(std::strlen(text)), &put, nullptr);
  CloseHandle(f);
}

void RhNewProject() {
  for (const char* f : kRhFiles) RhWrite(f, "int x;\r\n");
  if (!g_rh.options || !g_rh.newProject || !g_rh.addFile) return;
  g_rh.options(2, 0);  // a Windows NT program
  char path[MAX_PATH] = "HOST";
  RhLog("CREATENEWPROJECT -> %d", g_rh.newProject(path, 0, 1, 1, 1, 0));
  for (const char* f : kRhFiles) RhLog("ADDPROJECTFILE %s -> %d", f, g_rh.addFile(f));
}

// A drop of the named files of the run's folder on the project window, as the shell makes it.
void RhDrop() {
  if (!g_rhProject) return;
  RhWrite("NEW.CPP", "int y;\r\n");
  RhWrite("BAD.PRJ", "not a project\r\n");
  char dir[MAX_PATH];
  GetCurrentDirectoryA(sizeof dir, dir);
  std::string block;
  for (const char* name : {"NEW.CPP", "BAD.PRJ"}) block += std::string(dir) + "\\" + name + '\0';
  block += '\0';
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + block.size());
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), block.data(), block.size());
  GlobalUnlock(memory);
  RhLog("drop NEW.CPP BAD.PRJ");
  SendMessageA(g_rhProject, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void RhAttributes() {
  std::string line = "read only:";
  for (const char* f : kRhFiles) {
    const DWORD a = GetFileAttributesA(f);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) line += std::string(" ") + f;
  }
  RhLog("%s", line.c_str());
}

void RhModules() {
  if (!g_rh.clearModules || !g_rh.redraw || !g_rh.addModule) return;
  char dir[MAX_PATH];
  GetCurrentDirectoryA(sizeof dir, dir);
  PrjModuleRec a, x;
  a.module = 1;
  x.module = 2;
  // The record holds a source name of at most 259 characters: a deeper folder would cut the
  // names, so the host gives no modules rather than wrong ones.
  const int an = std::snprintf(a.source, sizeof a.source, "%s\\A.CPP", dir);
  const int xn = std::snprintf(x.source, sizeof x.source, "%s\\X.C", dir);
  if (an < 0 || an >= static_cast<int>(sizeof a.source) || xn < 0 || xn >= static_cast<int>(sizeof x.source)) {
    RhLog("modules: the folder's name is too long for a module record");
    return;
  }
  g_rh.clearModules();
  g_rh.redraw(0);
  lstrcpyA(a.symbolFile, "APP.EXE");
  lstrcpyA(x.symbolFile, "X.DLL");
  x.absent = 1;
  g_rh.addModule(&a);
  g_rh.addModule(&x);
  g_rh.redraw(1);
  RhLog("modules A.CPP 1 APP.EXE, X.C 2 X.DLL virtual");
}

// The INI keys the project window keeps, at the end of the run: the lines of its two sections as
// the file has them (trailing blanks shown inside the quotes).
void RhPrintIni() {
  char path[MAX_PATH];
  RhIniDir(reinterpret_cast<intptr_t>(path), 0, 0, 0, 0);
  std::strcat(path, "QOV.INI");
  FILE* f = pf_fopen(path, "rb");
  if (!f) {
    RhLog("ini: no QOV.INI");
    return;
  }
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  std::string section;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      section = line;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || (section != "[ProjectMRUList32]" && section != "[ViewInitialization32]")) continue;
    RhLog("ini %s %s=\"%s\"", section.c_str(), line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
  }
}

// The host's workspace file, beside "QOV.INI".
std::string RhWorkspaceFile() {
  char path[MAX_PATH];
  RhIniDir(reinterpret_cast<intptr_t>(path), 0, 0, 0, 0);
  return std::string(path) + "HOST.WSP";
}

std::string RhPlaceText(const prjframe::ViewPlacementRec& p) {
  char text[80];
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d", p.left, p.top, p.width, p.height, p.hidden, p.maximized);
  return text;
}

// Saves the project window's view record with the workspace (only once the window was made).
void RhSaveWorkspace() {
  if (!g_rhWorkspace || !g_rhProject) return;
  const std::string text = RhPlaceText(g_rhPlace.place);
  WritePrivateProfileStringA("Workspace", "ProjectWindow", text.c_str(), RhWorkspaceFile().c_str());
  RhLog("workspace saved: project window %s", text.c_str());
}

// Reads the saved view record; false when there is none or it is not six numbers.
bool RhLoadWorkspace(prjframe::ViewPlacementRec& out) {
  char text[80] = {};
  GetPrivateProfileStringA("Workspace", "ProjectWindow", "", text, sizeof text, RhWorkspaceFile().c_str());
  int v[6];
  char extra = 0;
  if (std::sscanf(text, "%d %d %d %d %d %d %c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &extra) != 6) return false;
  out.left = static_cast<int16_t>(v[0]);
  out.top = static_cast<int16_t>(v[1]);
  out.width = static_cast<int16_t>(v[2]);
  out.height = static_cast<int16_t>(v[3]);
  out.hidden = v[4] ? 1 : 0;
  out.maximized = v[5] ? 1 : 0;
  return true;
}

// At start-up: a project window in the saved workspace is made again from its record.
void RhRestoreWorkspace() {
  prjframe::ViewPlacementRec saved{};
  if (!g_rhWorkspace || !RhLoadWorkspace(saved)) return;
  g_rhPlace.place = saved;
  RhLog("workspace restored: project window %s", RhPlaceText(saved).c_str());
  HWND w = g_rh.initWindow(&g_rhPlace);
  RhLog("INITPROJECTWINDOW -> %s", w ? "a window" : "null");
  if (w) g_rhProject = w;
}

void RhDestroy() {
  if (g_rhDestroyed) return;
  g_rhDestroyed = true;
  if (g_rh.destroy) g_rh.destroy(0);
  RhLog("DESTROYPROJECTWINDOW done");
}

LRESULT CALLBACK RhMainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kRhNewProject:
          RhNewProject();
          return 0;
        case kRhGoto: {
          HWND w = g_rh.initWindow ? g_rh.initWindow(&g_rhPlace) : nullptr;
          RhLog("INITPROJECTWINDOW -> %s", !w ? "null" : !g_rhProject ? "a window" : w == g_rhProject ? "the same window" : "another window");
          if (w) {
            // Goto Project shows the window and makes it the active one, as the main program does.
            g_rhProject = w;
            ShowWindow(w, SW_SHOWNORMAL);
            SetActiveWindow(w);
          }
          return 0;
        }
        case kRhModules:
          RhModules();
          return 0;
        case kRhClearModules:
          if (g_rh.clearModules && g_rh.redraw) {
            g_rh.clearModules();
            g_rh.redraw(1);
            RhLog("modules cleared");
          }
          return 0;
        case kRhDebugging:
          g_rhDebugging = !g_rhDebugging;
          RhLog("debug session %s", g_rhDebugging ? "on" : "off");
          return 0;
        case kRhDrop:
          RhDrop();
          return 0;
        case kRhAttributes:
          RhAttributes();
          return 0;
        case kRhHelp:
          g_rhHelpMode = 1;
          RhLog("context help on");
          return 0;
        case kRhRemember:
          RhWrite("LAST.PRJ", "");
          if (g_rh.addLastProject) {
            char full[MAX_PATH];
            GetFullPathNameA("LAST.PRJ", sizeof full, full, nullptr);
            g_rh.addLastProject(full);
            RhLog("recent project LAST.PRJ");
          }
          return 0;
        default:
          RhLog("main WM_COMMAND %u", static_cast<unsigned>(LOWORD(wp)));
          return 0;
      }
    case WM_SYSCOMMAND:
      if (wp == 0x4321) {
        // The project window's menu key: the main window's menu opens from the keyboard.
        RhLog("main WM_SYSCOMMAND 0x4321 '%c'", lp > 32 && lp < 127 ? static_cast<char>(lp) : '?');
        return DefWindowProcA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, lp);
      }
      break;
    case WM_CLOSE:
      RhSaveWorkspace();
      RhDestroy();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      if (msg >= 0x810 && msg <= 0x817) {
        // The messages with a file name in lParam.
        const char* text = lp && (msg == 0x811 || msg >= 0x813) ? reinterpret_cast<const char*>(lp) : "";
        RhLog("main 0x%x %ld %s", msg, static_cast<long>(wp), text);
        return 0;
      }
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

template <typename T>
void RhBind(HMODULE m, T& out, const char* name) {
  out = reinterpret_cast<T>(GetProcAddress(m, name));
  if (!out) RhLog("missing export %s", name);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--reopen") == 0)
      g_rhOptions |= 1;
    else if (std::strcmp(argv[i], "--workspace") == 0)
      g_rhWorkspace = true;
  HMODULE roster = LoadLibraryA("roster");
  if (!roster) {
    std::fprintf(stderr, "roster-host: the project manager \"roster\" cannot be loaded\n");
    return 1;
  }
  RhBind(roster, g_rh.initDll, "INITPROJECTDLL");
  RhBind(roster, g_rh.afterCreate, "INITPROJECTAFTERPARENTCREATE");
  RhBind(roster, g_rh.filter, "FILTERPROJECTDLLMSG");
  RhBind(roster, g_rh.idle, "PROCESSPROJECTDLLIDLE");
  RhBind(roster, g_rh.initWindow, "INITPROJECTWINDOW");
  RhBind(roster, g_rh.destroy, "DESTROYPROJECTWINDOW");
  RhBind(roster, g_rh.clearModules, "CLEARMODULELIST");
  RhBind(roster, g_rh.redraw, "SETMODULELISTREDRAW");
  RhBind(roster, g_rh.addModule, "ADDENTRYTOPRJMODLIST");
  RhBind(roster, g_rh.options, "SETPROJECTOPTIONS");
  RhBind(roster, g_rh.newProject, "CREATENEWPROJECT");
  RhBind(roster, g_rh.addFile, "ADDPROJECTFILE");
  RhBind(roster, g_rh.addLastProject, "ADDLASTPROJECTLISTENTRY");
  if (!g_rh.initDll || !g_rh.afterCreate || !g_rh.filter || !g_rh.initWindow || !g_rh.destroy) return 1;

  // The record is checked by its signature and size: wrong ones are refused.
  RhFillRecord();
  for (const auto& [signature, size] : {std::pair<BYTE, WORD>{15, 123}, {14, 124}, {15, 124}}) {
    atrium::PROJECTHOSTINFO probe = g_rhRecord;
    probe.bSignature = signature;
    probe.cbSize = size;
    if (signature == 15 && size == 124) break;
    RhLog("INITPROJECTDLL signature %d size %d -> %d", signature, size, g_rh.initDll(&probe));
  }
  RhLog("INITPROJECTDLL -> %d", g_rh.initDll(&g_rhRecord));

  WNDCLASSA wc{};
  wc.lpfnWndProc = RhMainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = "Peerline Dbgr Class";
  RegisterClassA(&wc);
  HMENU bar = CreateMenu(), host = CreatePopupMenu();
  AppendMenuA(host, MF_STRING, kRhNewProject, "&New Project");
  AppendMenuA(host, MF_STRING, kRhGoto, "&Goto Project");
  AppendMenuA(host, MF_STRING, kRhModules, "&Modules");
  AppendMenuA(host, MF_STRING, kRhClearModules, "&Clear Modules");
  AppendMenuA(host, MF_STRING, kRhDebugging, "&Debugging");
  AppendMenuA(host, MF_STRING, kRhRemember, "&Remember Project");
  AppendMenuA(host, MF_STRING, kRhHelp, "Context &Help");
  AppendMenuA(host, MF_STRING, kRhDrop, "&Drop Files");
  AppendMenuA(host, MF_STRING, kRhAttributes, "&Attributes");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(host), "&Host");
  g_rhMain = CreateWindowExA(0, "Peerline Dbgr Class", "roster-host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, bar,
                             GetModuleHandleA(nullptr), nullptr);
  RhLog("INITPROJECTAFTERPARENTCREATE(NULL) -> %d", g_rh.afterCreate(nullptr));
  RhLog("INITPROJECTAFTERPARENTCREATE -> %d", g_rh.afterCreate(g_rhMain));
  ShowWindow(g_rhMain, SW_SHOW);
  UpdateWindow(g_rhMain);
  RhRestoreWorkspace();

  // The main program's loop: every message is offered to the project window first; idle calls
  // while the queue is empty, until the project manager wants no more.
  MSG m;
  int idleCount = 0;
  for (;;) {
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (g_rh.idle && idleCount < 4 && g_rh.idle(idleCount)) {
        ++idleCount;
        continue;
      }
      idleCount = 0;
    }
    if (GetMessageA(&m, nullptr, 0, 0) <= 0) break;
    idleCount = 0;
    if (g_rh.filter(&m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  RhDestroy();
  RhPrintIni();
  for (auto& f : g_rhFonts) DeleteObject(f.font);
  return 0;
}
