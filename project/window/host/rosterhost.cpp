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
//   roster-host [--reopen] [--workspace] [--editor] [--java]
//     --reopen     the start-up option "reopen the last project" (bit value 1)
//     --workspace  keep the project window in the host's workspace (below)
//     --editor     the host plays the editor library too (below)
//     --java       an edition that builds Java (the edition library's answer)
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
//   &Java Project  makes JAVA.PRJ (a Java program) with the members Hello.java (package demo)
//                  and Plain.java (no package); with --java
//   Program &Name  the program name of the current option set (GETPROGRAMNAME)
//
// Editor (--editor): as the editor library does when it starts, the host hands its application
// object to the editor bridge (`liaison`, export 70), so that the project window finds the
// editor's command interface and registers its two sinks with the host's notification holders,
// and registers a parser with the project manager whose every file answers one parse state. Its
// host lines begin "editor: " and "parser: " (each call the project manager makes of the parser).
// Its items of the Host menu:
//   Parser &Events ten events of code 1 to the parser's sinks;   Parser Event &2  one of code 2
//   Parser &Idle   the parser's idle call to its sinks
//   State &0 / State &2  the parse state every file answers from then on (0 parsed, 2 not)
//   Sink &Ids      asks each registered sink for interface ids and prints the answers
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

#include <algorithm>
#include <vector>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "prjframe.h"
#include "prjmodules.h"
#include "quillids.h"
#include "roster_parser.h"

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
using ProgramNameProc = void (*)(char*);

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
  ProgramNameProc programName = nullptr;
};

RhExports g_rh;
atrium::PROJECTHOSTINFO g_rhRecord{};
atrium::ViewFontEntry g_rhFonts[atrium::kViewFontCount]{};
BYTE g_rhOptions = 0, g_rhDebugging = 0, g_rhShellState[4] = {};
bool g_rhWorkspace = false;  // --workspace
bool g_rhEditor = false;     // --editor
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
               kRhRemember = 105, kRhHelp = 106, kRhDrop = 107, kRhAttributes = 108, kRhJava = 109, kRhProgramName = 110,
               kRhParserEvents = 111, kRhParserEvent2 = 112, kRhParserIdle = 113, kRhState0 = 114, kRhState2 = 115,
               kRhSinkIds = 116;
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

// ---- The editor's side (--editor)

// The sinks of one notification holder, each kept with a reference; who comes and goes is printed.
template <class Sink>
struct RhSinks {
  int32_t Add(Sink* sink, const char* what) {
    sink->AddRef();
    list.push_back(sink);
    RhLog("editor: %s sink advised (version %u)", what, static_cast<unsigned>(sink->GetVersion()));
    return kQuillOk;
  }
  int32_t Remove(Sink* sink, const char* what) {
    auto it = std::find(list.begin(), list.end(), sink);
    if (it == list.end()) return kQuillFailed;
    list.erase(it);
    sink->Release();
    RhLog("editor: %s sink unadvised", what);
    return kQuillOk;
  }
  std::vector<Sink*> list;
};

// The notification holders of the editor's parser (42) and of its application (40).
struct RhDocHolder final : iDocAdviseHolder {
  int32_t QueryInterface(uint16_t, void**) override { return kQuillNotAvailable; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t Advise(iDocNotifySink* sink) override { return sinks.Add(sink, "parser"); }
  int32_t Unadvise(iDocNotifySink* sink) override { return sinks.Remove(sink, "parser"); }
  int32_t BroadcastFirst(intptr_t a, intptr_t b) override {
    for (iDocNotifySink* sink : sinks.list) sink->OnFirst(a, b);
    return kQuillOk;
  }
  int32_t BroadcastSecond(intptr_t a, intptr_t b) override {
    for (iDocNotifySink* sink : sinks.list) sink->OnSecond(a, b);
    return kQuillOk;
  }
  int32_t BroadcastThird(intptr_t a) override {
    for (iDocNotifySink* sink : sinks.list) sink->OnThird(a);
    return kQuillOk;
  }
  int32_t BroadcastFourth() override {
    for (iDocNotifySink* sink : sinks.list)
      if (sink->GetVersion() >= 2) sink->OnFourth();
    return kQuillOk;
  }
  RhSinks<iDocNotifySink> sinks;
};

struct RhAppHolder final : iAppAdviseHolder {
  int32_t QueryInterface(uint16_t, void**) override { return kQuillNotAvailable; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t Advise(iNotifySink* sink) override { return sinks.Add(sink, "application"); }
  int32_t Unadvise(iNotifySink* sink) override { return sinks.Remove(sink, "application"); }
  int32_t BroadcastEvent(intptr_t, intptr_t, intptr_t) override { return kQuillOk; }
  int32_t Query() override { return kQuillOk; }
  int32_t BroadcastChange(uint32_t) override { return kQuillOk; }
  int32_t Collect(intptr_t, intptr_t, iNotifySet**) override { return kQuillOk; }
  RhSinks<iNotifySink> sinks;
};

// The editor's application object as the bridge takes it: it answers every interface the bridge
// asks for (the host uses none of the others), the command interface (28) handing out the two
// holders. Not counted: it lives as long as the host.
struct RhEditorApp final : iUnknown {
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (!out) return kQuillNotAvailable;
    if (id == kIidDocAdviseHolder)
      *out = static_cast<iDocAdviseHolder*>(&parserHolder);
    else if (id == kIidAppAdviseHolderId)
      *out = static_cast<iAppAdviseHolder*>(&appHolder);
    else
      *out = static_cast<iUnknown*>(this);
    return kQuillOk;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  RhDocHolder parserHolder;
  RhAppHolder appHolder;
};
RhEditorApp g_rhEditorApp;

// The editor's parser: every file answers the same parse state; each call is one line.
class RhParser final : public roster::ParserLink, public roster::ParserProject {
 public:
  int state = 2;
  roster::ParserProject* AcquireProject() override {
    RhLog("parser: project handed out");
    return this;
  }
  void CloseDatabase() override { RhLog("parser: CloseDatabase"); }
  bool OpenDatabase(const char* path) override {
    RhLog("parser: OpenDatabase %s", path ? path : "");
    return true;
  }
  bool CreateDatabase(const char* path) override {
    RhLog("parser: CreateDatabase %s", path ? path : "");
    return true;
  }
  void* RegisterFile(const char* path, bool source) override {
    files_.push_back(path ? path : "");
    RhLog("parser: RegisterFile %s%s", files_.back().c_str(), source ? " source" : "");
    return reinterpret_cast<void*>(files_.size());
  }
  int FileState(void* file) override {
    RhLog("parser: FileState %s -> %d", Name(file), state);
    return state;
  }
  void ParseFile(void* file) override { RhLog("parser: ParseFile %s", Name(file)); }
  void UnparseFile(void* file) override { RhLog("parser: UnparseFile %s", Name(file)); }
  void Commit() override { RhLog("parser: Commit"); }
  void DropFile(void* file) override { RhLog("parser: DropFile %s", Name(file)); }
  void ReleaseFile(void* file) override { RhLog("parser: ReleaseFile %s", Name(file)); }
  void SetIncludes(const char*, int, const char*, uint32_t) override { RhLog("parser: SetIncludes"); }
  void SetTarget(const uint32_t*, const char*) override { RhLog("parser: SetTarget"); }
  void Refresh(int how) override { RhLog("parser: Refresh %d", how); }
  void StartParsing() override { RhLog("parser: StartParsing"); }
  void StopParsing() override { RhLog("parser: StopParsing"); }
  void Release() override { RhLog("parser: project given back"); }

 private:
  const char* Name(void* file) const {
    const std::size_t i = reinterpret_cast<std::size_t>(file);
    return i >= 1 && i <= files_.size() ? files_[i - 1].c_str() : "?";
  }
  std::vector<std::string> files_;
};
RhParser g_rhParser;

// At start-up, as the editor library starts: the bridge gets the application object and the
// project manager the parser.
void RhStartEditor(HMODULE roster) {
  HMODULE bridge = LoadLibraryA("liaison");
  auto handOver = bridge ? reinterpret_cast<void (*)(iUnknown*)>(GetProcAddress(bridge, MAKEINTRESOURCEA(70))) : nullptr;
  if (!handOver) {
    RhLog("editor: the editor bridge \"liaison\" cannot be loaded");
    return;
  }
  handOver(&g_rhEditorApp);
  // The project manager's C++ entry for the parser (the editor library links it by this name).
  auto setParser = reinterpret_cast<void (*)(roster::ParserLink*)>(GetProcAddress(roster, "_ZN6roster13SetParserLinkEPNS_10ParserLinkE"));
  if (setParser) setParser(&g_rhParser);
  RhLog("editor: application object handed to the bridge, parser %s", setParser ? "registered" : "not registered");
}

void RhStopEditor(HMODULE roster) {
  auto setParser = reinterpret_cast<void (*)(roster::ParserLink*)>(GetProcAddress(roster, "_ZN6roster13SetParserLinkEPNS_10ParserLinkE"));
  if (setParser) setParser(nullptr);
}

// Each registered sink asked for a few interface ids: 0 with the sink itself, or the failure.
void RhSinkIds() {
  auto ask = [](const char* what, iUnknown* sink, std::initializer_list<uint16_t> ids) {
    std::string line = std::string(what) + ":";
    for (uint16_t id : ids) {
      void* out = nullptr;
      const int32_t r = sink->QueryInterface(id, &out);
      char part[64];
      std::snprintf(part, sizeof part, " %u -> 0x%x%s", static_cast<unsigned>(id), static_cast<unsigned>(r),
                    r == 0 ? (out == sink ? " (itself)" : " (another)") : "");
      line += part;
      if (r == 0 && out) static_cast<iUnknown*>(out)->Release();
    }
    RhLog("%s", line.c_str());
  };
  for (iDocNotifySink* sink : g_rhEditorApp.parserHolder.sinks.list) ask("editor: parser sink", sink, {41, 1, 39, 42, 28});
  for (iNotifySink* sink : g_rhEditorApp.appHolder.sinks.list) ask("editor: application sink", sink, {39, 1, 41, 28, 42});
}

// A Java program with a packaged and an unpackaged class.
void RhJavaProject() {
  RhWrite("Hello.java", "// greeting\r\npackage demo;\r\npublic class Hello {}\r\n");
  RhWrite("Plain.java", "public class Plain {}\r\n");
  if (!g_rh.options || !g_rh.newProject || !g_rh.addFile) return;
  g_rh.options(24, 0);  // a Java program
  char path[MAX_PATH] = "JAVA";
  RhLog("CREATENEWPROJECT -> %d", g_rh.newProject(path, 0, 1, 1, 1, 0));
  for (const char* f : {"Hello.java", "Plain.java"}) RhLog("ADDPROJECTFILE %s -> %d", f, g_rh.addFile(f));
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
        case kRhJava:
          RhJavaProject();
          return 0;
        case kRhProgramName: {
          char name[MAX_PATH] = "";
          if (g_rh.programName) g_rh.programName(name);
          RhLog("program name \"%s\"", name);
          return 0;
        }
        case kRhParserEvents:
          for (int i = 0; i < 10; ++i) g_rhEditorApp.parserHolder.BroadcastFirst(0, 1);
          RhLog("editor: ten parser events of code 1");
          return 0;
        case kRhParserEvent2:
          g_rhEditorApp.parserHolder.BroadcastFirst(0, 2);
          RhLog("editor: one parser event of code 2");
          return 0;
        case kRhParserIdle:
          RhLog("editor: parser idle");
          g_rhEditorApp.parserHolder.BroadcastFourth();
          return 0;
        case kRhState0:
        case kRhState2:
          g_rhParser.state = LOWORD(wp) == kRhState0 ? 0 : 2;
          RhLog("parser: every file answers state %d", g_rhParser.state);
          return 0;
        case kRhSinkIds:
          RhSinkIds();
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
    else if (std::strcmp(argv[i], "--editor") == 0)
      g_rhEditor = true;
    else if (std::strcmp(argv[i], "--java") == 0)
      SetEnvironmentVariableA("ATRIUM_STANDIN", "crest.IsJavaEdition=1");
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
  RhBind(roster, g_rh.programName, "GETPROGRAMNAME");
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
  if (g_rhEditor) RhStartEditor(roster);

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
  AppendMenuA(host, MF_STRING, kRhJava, "&Java Project");
  AppendMenuA(host, MF_STRING, kRhProgramName, "Program &Name");
  if (g_rhEditor) {
    AppendMenuA(host, MF_STRING, kRhParserEvents, "Parser &Events");
    AppendMenuA(host, MF_STRING, kRhParserEvent2, "Parser Event &2");
    AppendMenuA(host, MF_STRING, kRhParserIdle, "Parser &Idle");
    AppendMenuA(host, MF_STRING, kRhState0, "State &0");
    AppendMenuA(host, MF_STRING, kRhState2, "State &2");
    AppendMenuA(host, MF_STRING, kRhSinkIds, "Sink &Ids");
  }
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
  if (g_rhEditor) RhStopEditor(roster);
  RhPrintIni();
  for (auto& f : g_rhFonts) DeleteObject(f.font);
  return 0;
}
