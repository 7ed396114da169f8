// quill-host: loads the editor library by its module name, plays its host and runs a script of
// host actions, printing a transcript (see README.md).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "atrium/hostrec.h"
#include "dbgutil.h"
#include "editorcore_ifaces.h"
#include "helpfile_testkit.h"
#include "pfi/hostkit.h"
#include "hostview.h"
#include "panetext.h"
#include "pfi/clock.h"
#include "pfi/journal.h"
#include "pfi/msgbox_driver.h"
#include "pfi/scripthook.h"
#include "pfi/services.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "quillids.h"
#include "tests/scobtest.h"
#include "winman.h"

namespace {

using pf::hostkit::Call;

using InitProc = int(WINAPI*)(const char*);
using IdleProc = BOOL(WINAPI*)(LONG);
using PreTranslateProc = BOOL(WINAPI*)(MSG*);
using ShutdownProc = void(WINAPI*)();

HMODULE g_quill = nullptr;
HMODULE g_liaison = nullptr;
InitProc g_init = nullptr;
IdleProc g_idle = nullptr;
PreTranslateProc g_preTranslate = nullptr;
ShutdownProc g_shutdown = nullptr;
std::string g_logPath;
long g_logSeen = 0;
bool g_hosted = false;
HWND g_hostMain = nullptr;
atrium::sHostRecord g_record;
std::vector<std::string> g_keep;  // switch texts stay alive for the library

std::string g_binDir, g_tempDir, g_logsDir, g_startDir, g_winDir;

// Transcript lines name the program folder, the temporary folder, the user's Windows directory
// (where the editor keeps its settings, macros and key files) and the folder the host started in
// by %BIN%, %TEMP%, %WINDIR% and %CWD%, so that a transcript reads the same on every machine (also
// where a file's text shows them escaped). The journal listener may write from the library's
// threads.
pf::hostkit::Transcript g_out(std::cout);
void Out(std::string line) { g_out.Line(std::move(line)); }

// Copies the stand-ins' record lines written since the last look into the transcript.
void FlushRecord() {
  std::lock_guard<std::recursive_mutex> hold(g_out.lock());
  HANDLE h = CreateFileA(g_logPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  SetFilePointer(h, g_logSeen, nullptr, FILE_BEGIN);
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
  CloseHandle(h);
  g_logSeen += static_cast<long>(text.size());
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) Out("  " + line);
}

std::string FormatName(UINT format) {
  char name[128] = {};
  if (format >= 0xC000 && GetClipboardFormatNameA(format, name, sizeof name) > 0) return std::string("format ") + name;
  return "format " + std::to_string(format);
}

// Outside effects the window system records instead of performing: help calls, clipboard
// changes, beeps and process starts, each in its place among the record lines.
void JournalLine(const char* channel, const std::string& text) {
  static const char* const kShown[] = {"help", "clipboard", "beep", "process"};
  for (const char* shown : kShown) {
    if (strcmp(channel, shown) != 0) continue;
    std::lock_guard<std::recursive_mutex> hold(g_out.lock());
    FlushRecord();
    std::string one = text;
    while (!one.empty() && (one.back() == '\n' || one.back() == '\r')) one.pop_back();
    // A clipboard change names its format (a registered one by its name), not the data's handle.
    if (strcmp(channel, "clipboard") == 0) one = FormatName(static_cast<UINT>(strtoul(one.c_str(), nullptr, 10)));
    Out(std::string("  ") + channel + ": " + one);
  }
}

int BoxWorker(const std::string& caption, const std::string& text, UINT type, int answer) {
  FlushRecord();
  char style[16];
  snprintf(style, sizeof style, "0x%04x", type);
  std::string shown = text;
  for (char& c : shown)
    if (c == '\n') c = '|';
  Out("  box \"" + caption + "\" \"" + shown + "\" style " + style + " -> " + std::to_string(answer));
  return answer;
}

// ---- answers to the library's dialog panes ("pane") ----

// A dialog pane runs on the library's own modal loop; when that loop waits for input, the next
// queued answer looks for a visible window with its caption and clicks its button (first
// selecting the entry of its list box when one is given).
struct sPaneAnswer {
  std::string caption;
  int button = IDOK;
  int pick = -1;
};
std::deque<sPaneAnswer> g_paneAnswers;

DWORD PaneIdle(DWORD millis) {
  if (g_paneAnswers.empty()) return millis;
  const sPaneAnswer a = g_paneAnswers.front();
  HWND pane = FindWindowA(nullptr, a.caption.c_str());
  if (!pane || !IsWindowVisible(pane)) return millis;
  g_paneAnswers.pop_front();
  FlushRecord();
  if (a.pick >= 0) {
    for (HWND c = GetWindow(pane, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[32] = {};
      GetClassNameA(c, cls, sizeof cls);
      if (_stricmp(cls, "ListBox") == 0) SendMessageA(c, LB_SETCURSEL, static_cast<WPARAM>(a.pick), 0);
    }
  }
  Out("  pane \"" + a.caption + "\" press " + std::to_string(a.button));
  if (HWND button = GetDlgItem(pane, a.button)) SendMessageA(button, BM_CLICK, 0, 0);
  return 0;
}
const pf::user::ScriptHooks kPaneHooks = {PaneIdle, nullptr};

// ---- the debugger host ("host debugger") ----

// The main program's side of its debugger views: the placement record of the view being made,
// the main program's record of its window and the view kind kept there.
bool g_debuggerHost = false;
BYTE g_debugActive = 0;
sHostViewInfo g_viewInfo{};
sHostViewRecord g_viewRecord{};
uint8_t g_viewKind = 0;
sHostRecordHandle g_viewHandle{&g_viewRecord, &g_viewKind};

void HostSays(const std::string& text) {
  FlushRecord();
  Out("  host: " + text);
}

std::string ClassOf(HWND w) {
  char name[128] = {};
  if (w) GetClassNameA(w, name, sizeof name);
  return w ? std::string(name) : std::string("none");
}

// The bridge's export that asks the editor for the window of a view of the kind.
HWND HostAskEditor(uint8_t kind) {
  const char* name = kind == kHostKindErrors ? "CreateErrorView" : kind == kHostKindSource ? "CreateSrcView" : "CreatePlugInView";
  auto create = g_liaison ? reinterpret_cast<HWND (*)(void*)>(GetProcAddress(g_liaison, name)) : nullptr;
  HWND w = create ? create(&g_viewInfo) : nullptr;
  HostSays(std::string(name) + " -> " + ClassOf(w));
  return w;
}

intptr_t HostCreateDebugView(intptr_t kind, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("create debug view " + std::to_string(kind));
  g_viewInfo = sHostViewInfo{};
  g_viewInfo.x = 100, g_viewInfo.y = 120, g_viewInfo.width = 400, g_viewInfo.height = 300;
  g_viewInfo.hostKind = static_cast<uint8_t>(kind);
  return reinterpret_cast<intptr_t>(HostAskEditor(static_cast<uint8_t>(kind)));
}
intptr_t HostOpenSourceView(intptr_t path, intptr_t place, intptr_t, intptr_t, intptr_t) {
  const char* text = reinterpret_cast<const char*>(path);
  HostSays(std::string("open source view \"") + (text ? text : "") + "\"");
  g_viewInfo = sHostViewInfo{};
  g_viewInfo.hostKind = kHostKindSource;
  lstrcpynA(g_viewInfo.name, text ? text : "", sizeof g_viewInfo.name);
  // Without a place (or without its size) the window takes the default one, as the main program
  // gives it.
  g_viewInfo.x = 100, g_viewInfo.y = 120, g_viewInfo.width = 400, g_viewInfo.height = 300;
  if (const auto* p = reinterpret_cast<const int16_t*>(place); p && p[2] > 0 && p[3] > 0)
    g_viewInfo.x = p[0], g_viewInfo.y = p[1], g_viewInfo.width = p[2], g_viewInfo.height = p[3];
  return reinterpret_cast<intptr_t>(HostAskEditor(kHostKindSource));
}
intptr_t HostAttach(intptr_t kind, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("attach window record " + std::to_string(kind));
  g_viewKind = static_cast<uint8_t>(kind);
  g_viewRecord.attachLink = &g_viewKind;
  return reinterpret_cast<intptr_t>(&g_viewHandle);
}
intptr_t HostWindowRecord(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return reinterpret_cast<intptr_t>(&g_viewHandle); }
intptr_t HostActivate(intptr_t window, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("activate view " + ClassOf(reinterpret_cast<HWND>(window)));
  return 0;
}
intptr_t HostRemove(intptr_t kind, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("remove view " + std::to_string(kind));
  return 0;
}
intptr_t HostEnable(intptr_t on, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays(on ? "windows enabled" : "windows disabled");
  return 0;
}
intptr_t HostWorkArea(intptr_t rect, intptr_t, intptr_t, intptr_t, intptr_t) {
  *reinterpret_cast<RECT*>(rect) = RECT{0, 60, 1024, 700};
  return 0;
}
intptr_t HostPaintStatus(intptr_t text, intptr_t colour, intptr_t, intptr_t, intptr_t) {
  HostSays(std::string("caption status \"") + reinterpret_cast<const char*>(text) + "\" colour " + std::to_string(colour));
  return 0;
}
intptr_t HostCaption(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("caption rebuilt");
  return 0;
}
intptr_t HostToolbox(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("toolbox repainted");
  return 0;
}
int g_hostHelpMode = 0;
intptr_t HostInHelp(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return g_hostHelpMode; }
intptr_t HostEnterHelp(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("help mode on");
  g_hostHelpMode = 1;
  return 0;
}
intptr_t HostLeaveHelp(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("help mode off");
  g_hostHelpMode = 0;
  return 0;
}
BOOL HostPreTranslate(MSG*) { return FALSE; }

// The debugger's side of the source positions: every file is module 1; the lines with a
// breakpoint and the execution line are the host's, changed by the line operations (0x2E toggles
// a line's breakpoint, 0x2F clears them all) and the `execline` command; breakpoints set while
// nothing is debugged are the pending ones by file.
WORD g_javaState = 0;
std::set<intptr_t> g_breakpoints;
intptr_t g_execLine = 0;
std::set<std::pair<std::string, intptr_t>> g_pending;

std::string HostText(intptr_t text) { return text ? reinterpret_cast<const char*>(text) : ""; }

intptr_t HostLookUp(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t HostLineOperation(intptr_t, intptr_t operation, intptr_t line, intptr_t, intptr_t) {
  char text[64];
  snprintf(text, sizeof text, "debugger line operation 0x%X line %ld", static_cast<unsigned>(operation), static_cast<long>(line));
  HostSays(text);
  if (operation == 0x2E && !g_breakpoints.erase(line)) g_breakpoints.insert(line);
  if (operation == 0x2F) g_breakpoints.clear();
  return 0;
}
intptr_t HostEvaluate(intptr_t text, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("evaluate \"" + HostText(text) + "\"");
  return 0;
}
intptr_t HostLineMarker(intptr_t, intptr_t line, intptr_t, intptr_t, intptr_t) { return g_breakpoints.count(line) ? 0x84 : 0; }
intptr_t HostExecMarker(intptr_t, intptr_t line, intptr_t, intptr_t, intptr_t) { return line && line == g_execLine ? 0x82 : 0; }
intptr_t HostFlush(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t HostAddWatch(intptr_t path, intptr_t, intptr_t line, intptr_t, intptr_t) {
  HostSays("pending breakpoint set line " + std::to_string(line));
  g_pending.insert({HostText(path), line});
  return 1;
}
intptr_t HostHasWatch(intptr_t path, intptr_t line, intptr_t, intptr_t, intptr_t) {
  return g_pending.count({HostText(path), line}) ? 1 : 0;
}
intptr_t HostRemoveWatch(intptr_t path, intptr_t, intptr_t line, intptr_t, intptr_t) {
  if (!g_pending.erase({HostText(path), line})) return 0;
  HostSays("pending breakpoint cleared line " + std::to_string(line));
  return 1;
}
intptr_t HostClearWatches(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  HostSays("pending breakpoints cleared");
  g_pending.clear();
  return 0;
}

void FillDebuggerHost(atrium::sHostRecord& r) {
  r.pbDebugActive = &g_debugActive;
  r.pfnAttachWindowRecord = HostAttach;
  r.pfnGetWindowRecord = HostWindowRecord;
  r.pfnActivateWindowView = HostActivate;
  r.pfnCreateDebugView = HostCreateDebugView;
  r.pfnRemoveDebugView = HostRemove;
  r.pfnOpenSourceView = HostOpenSourceView;
  r.pfnEnableHostWindows = HostEnable;
  r.pfnGetWorkArea = HostWorkArea;
  r.pfnPaintStatus = HostPaintStatus;
  r.pfnRebuildCaptionForced = HostCaption;
  r.pfnRepaintToolbox = HostToolbox;
  r.pfnHostPreTranslate = HostPreTranslate;
  r.pfnInHelpMode = HostInHelp;
  r.pfnEnterHelpMode = HostEnterHelp;
  r.pfnLeaveHelpMode = HostLeaveHelp;
  r.pwJavaState = &g_javaState;
  r.pfnLookUpDebugFile = HostLookUp;
  r.pfnDebugLineOperation = HostLineOperation;
  r.pfnEvaluateAtLine = HostEvaluate;
  r.pfnGetLineMarker = HostLineMarker;
  r.pfnGetExecMarker = HostExecMarker;
  r.pfnFlushViews = HostFlush;
  r.pfnRefreshBreakpointViews = HostFlush;
  r.pfnAddWatch = HostAddWatch;
  r.pfnHasWatch = HostHasWatch;
  r.pfnRemoveWatch = HostRemoveWatch;
  r.pfnClearWatches = HostClearWatches;
}

// What reaches the main window's own procedure of what the editor passes on.
UINT MouseDragStep();
void MouseDragStepTaken(WPARAM step);

LRESULT CALLBACK HostMainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == MouseDragStep()) {
    MouseDragStepTaken(wp);
    return 0;
  }
  if (g_debuggerHost) {
    switch (msg) {
      case WM_DRAWITEM: HostSays("main window: WM_DRAWITEM"); return TRUE;
      case WM_MEASUREITEM: HostSays("main window: WM_MEASUREITEM"); return TRUE;
      case WM_COPYDATA: HostSays("main window: WM_COPYDATA " + std::to_string(wp)); return TRUE;
      case WM_COMMAND: HostSays("main window: WM_COMMAND " + std::to_string(LOWORD(wp))); return 0;
      case WM_INITMENUPOPUP: HostSays("main window: WM_INITMENUPOPUP"); return 0;
      default: break;
    }
  }
  // Both hosts play the main program's window for the data tips.
  switch (msg) {
    case 0x847: {
      // A data-tip request: a block of two text blocks (expression, word); the receiver frees
      // all three.
      auto* record = reinterpret_cast<HGLOBAL*>(GlobalLock(reinterpret_cast<HGLOBAL>(wp)));
      if (!record) {
        HostSays("main window: data tip without a record");
        return 0;
      }
      std::string texts[2];
      for (int i = 0; i < 2; ++i) {
        const char* text = static_cast<const char*>(GlobalLock(record[i]));
        texts[i] = text ? text : "";
        GlobalUnlock(record[i]);
        GlobalFree(record[i]);
      }
      GlobalUnlock(reinterpret_cast<HGLOBAL>(wp));
      GlobalFree(reinterpret_cast<HGLOBAL>(wp));
      HostSays("main window: data tip expression \"" + texts[0] + "\" word \"" + texts[1] + "\"");
      return 0;
    }
    case 0x848: HostSays("main window: data tip cancelled"); return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The host's loop: every waiting message through entry point 3, then idle calls through entry
// point 2 until the library wants no more (at most a few, so that a busy answer cannot hang).
void RunLoop(bool idle) {
  for (int round = 0; round < 100; ++round) {
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (msg.message == WM_QUIT) {
        Out("  quit message");
        continue;
      }
      if (g_preTranslate && g_preTranslate(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (!any) break;
  }
  if (idle && g_idle) {
    for (LONG count = 0; count < 4 && g_idle(count); ++count) {
    }
  }
  FlushRecord();
}

// After a click: the loop, a second of the clock and the loop again, so that a later click is
// never taken for the second click of a double click.
void SettleClick() {
  RunLoop(false);
  pf::clock::Advance(1000);
  RunLoop(false);
}

// The user clicks the dialog's button (its handler runs as for a click), or the dialog gets the
// button's command when it has no such control.
void PressButton(HWND dlg, int id) {
  if (HWND button = GetDlgItem(dlg, id))
    SendMessageA(button, BM_CLICK, 0, 0);
  else
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void CmdHost(bool debugger) {
  g_hosted = true;
  g_debuggerHost = debugger;
  const char* cls = debugger ? "Peerline Dbgr Class" : "QuillHostMain";
  WNDCLASSA wc = {};
  wc.lpfnWndProc = HostMainProc;
  wc.lpszClassName = cls;
  RegisterClassA(&wc);
  g_hostMain = CreateWindowExA(0, cls, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                               nullptr, nullptr, nullptr, nullptr);
  memset(&g_record, 0, sizeof g_record);
  g_record.bSignature = atrium::kHostRecordSignature;
  g_record.cbSize = atrium::kHostRecordSize;
  g_record.phwndMain = &g_hostMain;
  if (debugger) FillDebuggerHost(g_record);
  g_liaison = LoadLibraryA("liaison.dll");
  auto initLiaison = g_liaison ? reinterpret_cast<int (*)(atrium::sHostRecord*)>(GetProcAddress(g_liaison, "InitLiaison")) : nullptr;
  if (!initLiaison) {
    Out("  liaison.dll not loaded");
    return;
  }
  Out("  InitLiaison -> " + std::to_string(initLiaison(&g_record)));
}

bool LoadQuill() {
  g_quill = LoadLibraryA("quill.dll");
  if (!g_quill) {
    Out("  quill.dll not loaded");
    return false;
  }
  g_shutdown = reinterpret_cast<ShutdownProc>(GetProcAddress(g_quill, MAKEINTRESOURCEA(1)));
  g_idle = reinterpret_cast<IdleProc>(GetProcAddress(g_quill, MAKEINTRESOURCEA(2)));
  g_preTranslate = reinterpret_cast<PreTranslateProc>(GetProcAddress(g_quill, MAKEINTRESOURCEA(3)));
  g_init = reinterpret_cast<InitProc>(GetProcAddress(g_quill, MAKEINTRESOURCEA(4)));
  return g_shutdown && g_idle && g_preTranslate && g_init;
}

void ListWindows() {
  for (const auto& w : pf::uidriver::WindowTree()) {
    if (w.depth != 0) continue;
    Out("  window " + w.className + " \"" + w.text + "\"" + (w.visible ? " visible" : " hidden"));
  }
}

std::string BinDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of('\\'));
}

// Whether a path lies in the programs' folder, which a script never changes: the programs and
// the files installed beside them serve every run of every test.
bool InProgramFolder(const std::string& path) {
  char full[MAX_PATH];
  if (!GetFullPathNameA(path.c_str(), sizeof full, full, nullptr)) return false;
  const std::string f = full;
  return f.size() >= g_binDir.size() && _strnicmp(f.c_str(), g_binDir.c_str(), g_binDir.size()) == 0 &&
         (f.size() == g_binDir.size() || f[g_binDir.size()] == '\\');
}

bool WriteHostFile(const std::string& path, const std::string& text, bool append) {
  if (InProgramFolder(path)) return false;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  if (append) SetFilePointer(h, 0, nullptr, FILE_END);
  DWORD put = 0;
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
  CloseHandle(h);
  return ok;
}

// The debugger host keeps the environment's services itself: the process it started as its
// resource editor, while that runs, which the editor asks for as it asks the services.
DWORD g_resourceEditorProcess = 0;
HANDLE g_resourceEditorHandle = nullptr;

extern "C" __attribute__((visibility("default"), used)) DWORD ResourceEditorProcess(void) {
  if (!g_resourceEditorHandle || WaitForSingleObject(g_resourceEditorHandle, 0) != WAIT_TIMEOUT) return 0;
  return g_resourceEditorProcess;
}

// Starts a second program ("quill-host /copydata CODE FILE", the block in FILE) that sends the request to the
// main window; as the host's resource editor or as another program. Serves its send while it
// runs; its exit code is the answer.
long long SendCopyDataFromSecondProgram(unsigned long code, const std::vector<unsigned char>& bytes, bool asResourceEditor) {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self) return -1;
  const std::string block = g_tempDir + "\\copydata.bin";
  if (!WriteHostFile(block, std::string(bytes.begin(), bytes.end()), false)) return -1;
  std::string line = "\"" + std::string(self, n) + "\" /copydata " + std::to_string(code) + " \"" + block + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  if (asResourceEditor) {
    g_resourceEditorProcess = pi.dwProcessId;
    g_resourceEditorHandle = pi.hProcess;
  }
  // The send is served only from here on, after the process is known.
  while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(pi.hProcess, &exitCode);
  if (asResourceEditor) {
    g_resourceEditorProcess = 0;
    g_resourceEditorHandle = nullptr;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<long long>(static_cast<int>(exitCode));
}

bool ReadHostFile(const std::string& path, std::string* bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) bytes->append(buf, got);
  CloseHandle(h);
  return true;
}

// An interface of the application object the bridge hands out, with a reference; null when
// there is none.
void* AppInterface(uint16_t id) {
  auto getObject = g_liaison ? reinterpret_cast<void* (*)()>(GetProcAddress(g_liaison, "GetPilvoObject")) : nullptr;
  iUnknown* app = getObject ? static_cast<iUnknown*>(getObject()) : nullptr;
  void* out = nullptr;
  if (app && app->QueryInterface(id, &out) != kQuillOk) out = nullptr;
  if (app) app->Release();
  return out;
}

// The main program's requests through the bridge's exports: "debug CODE" (the debug-session
// notification), "save ASK" (saving the files when needed), "curfile SIZE" (the current text file
// into a buffer of SIZE characters).
void BridgeRequest(const std::string& what, long value) {
  const char* name = what == "debug" ? "EditDebugNotification" : what == "save" ? "SaveFilesIfNeeded"
                   : what == "curfile" ? "PlugInGetCurTextFile" : nullptr;
  FARPROC proc = g_liaison && name ? GetProcAddress(g_liaison, name) : nullptr;
  if (!proc) {
    Out("  no such bridge request");
    return;
  }
  if (what == "curfile") {
    std::vector<char> buffer(static_cast<size_t>(value > 0 ? value : 1), '?');
    reinterpret_cast<void (*)(char*, int)>(proc)(buffer.data(), static_cast<int>(value));
    FlushRecord();
    const size_t length = strnlen(buffer.data(), buffer.size());
    Out("  file \"" + std::string(buffer.data(), length) + "\"" + (length == buffer.size() ? " (unterminated)" : ""));
    return;
  }
  // The debugger host's own state changes first, as the main program's does.
  if (what == "debug" && g_debuggerHost && (value == 0 || value == 1 || value == 2 || value == 4)) {
    g_debugActive = value == 2 ? 0 : 1;
    g_javaState = value == 4 ? 1 : 0;
  }
  const int r = reinterpret_cast<int (*)(int)>(proc)(static_cast<int>(value));
  FlushRecord();
  Out("  " + std::string(name) + " -> " + std::to_string(r));
}

// The library's heap, for the texts the test script objects hand back by reference.
iDllAllocator* g_objectHeap = nullptr;
void* ObjectHeapAlloc(size_t size) { return g_objectHeap ? g_objectHeap->Alloc(size) : nullptr; }
void ObjectHeapFree(void* block) {
  if (g_objectHeap) g_objectHeap->Free(block);
}

// The source views in the order they opened (the frames of the library's source-text views);
// each new one is shown with its caption and becomes the current view.
std::vector<HWND> g_views;
HWND g_view = nullptr;

// The first window of a class among a window's descendants, or null.
HWND FindDescendant(HWND parent, const char* cls) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (strcmp(name, cls) == 0) return child;
    if (HWND deeper = FindDescendant(child, cls)) return deeper;
  }
  return nullptr;
}

// The source-text view's own window inside a view's frame.
HWND ViewWindow(HWND frame) { return frame && IsWindow(frame) ? FindDescendant(frame, "Pilvo Source View") : nullptr; }

void NoteNewViews() {
  // The tree is in z-order, newest first: the oldest new view is numbered first.
  const std::vector<pf::uidriver::WindowInfo> tree = pf::uidriver::WindowTree();
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    const auto& w = *it;
    // A text window's frame holds the view's window itself (a class frame holds it in a pane).
    HWND own = w.depth == 0 ? ViewWindow(w.hwnd) : nullptr;
    if (!own || GetParent(own) != w.hwnd) continue;
    if (std::find(g_views.begin(), g_views.end(), w.hwnd) != g_views.end()) continue;
    g_views.push_back(w.hwnd);
    g_view = w.hwnd;
    Out("  view " + std::to_string(g_views.size()) + " opened: \"" + w.text + "\"");
  }
}

// The list of the project editor's files: the one view inside the pane manager of the frame of
// the "ProjectFrame" view, or null.
HWND ProjectFileList() {
  for (const auto& w : pf::uidriver::WindowTree()) {
    char name[128] = {};
    GetClassNameA(w.hwnd, name, sizeof name);
    if (w.depth != 0 || !std::strstr(name, "WindowProjectFrame")) continue;
    HWND manager = FindDescendant(w.hwnd, "QuillPaneManager");
    return manager ? GetWindow(manager, GW_CHILD) : nullptr;
  }
  return nullptr;
}
// A row of an outline list: its font's height and 3, at least 16 pixels.
int FileRowHeight(HWND list) {
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  return std::max<int>(16, tm.tmHeight + 3);
}

// The current view's edit pane.
HWND PaneOf(HWND view) {
  HWND own = ViewWindow(view);
  return own ? FindDescendant(own, "cEditPane") : nullptr;
}
HWND ViewPane() { return PaneOf(g_view); }

// A drag with the mouse as the user makes it, seen by the editor's drag loop: the press; once the
// loop runs (from a message it pumps) the moves; when it takes the last move, the release (with
// Escape held before it when asked).
struct sMouseDrag {
  POINT from{}, to{};
  bool esc = false;
  int stage = 0;
  HHOOK hook = nullptr;
};
sMouseDrag g_mouseDrag;

UINT MouseDragStep() {
  static const UINT message = RegisterWindowMessageA("QuillHostDragStep");
  return message;
}

LRESULT CALLBACK MouseDragHook(int code, WPARAM wp, LPARAM lp) {
  sMouseDrag& d = g_mouseDrag;
  if (code == HC_ACTION && g_hostMain) {
    const auto* m = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lp);
    if (wp == WM_LBUTTONDOWN && d.stage == 0) {
      d.stage = 1;
      PostMessageA(g_hostMain, MouseDragStep(), 1, 0);
    } else if (wp == WM_MOUSEMOVE && d.stage == 2 && m->pt.x == d.to.x && m->pt.y == d.to.y) {
      d.stage = 3;
      PostMessageA(g_hostMain, MouseDragStep(), 2, 0);
    }
  }
  return CallNextHookEx(d.hook, code, wp, lp);
}

void MouseDragStepTaken(WPARAM step) {
  sMouseDrag& d = g_mouseDrag;
  if (step == 1 && d.stage == 1) {
    pf::uidriver::MouseMove(POINT{(d.from.x + d.to.x) / 2, (d.from.y + d.to.y) / 2});
    pf::uidriver::MouseMove(d.to);
    d.stage = 2;
  } else if (step == 2 && d.stage == 3) {
    if (d.esc) pf::uidriver::KeyDown(VK_ESCAPE);
    pf::uidriver::MouseUp(d.to);
    d.stage = 4;
  }
}

void VerbEnv(Call& c) {
  std::string item = c.Rest();
  size_t eq = item.find('=');
  SetEnvironmentVariableA(item.substr(0, eq).c_str(), eq == std::string::npos ? nullptr : item.substr(eq + 1).c_str());
}

void VerbFile(Call& c) {
  std::string path;
  c.in >> path;
  // Escapes in the text (\n, \r, \t, \s, \xNN) stand for their characters, so that one
  // script line can write a file of lines or of any bytes.
  if (!WriteHostFile(path, pf::hostkit::Unescape(c.Rest()), false)) Out("  cannot write " + path);
}

void VerbAppend(Call& c) {
  // append PATH TEXT [N]: the text N times (once without N) at the end of the file.
  std::string path, text;
  long count = 1;
  c.in >> path >> text >> count;
  std::string all;
  for (std::string one = pf::hostkit::Unescape(text); count > 0; --count) all += one;
  if (!WriteHostFile(path, all, true)) Out("  cannot write " + path);
}

void VerbChange(Call& c) {
  // change PATH TEXT: another program rewrites the file; its time stamp moves on a minute.
  std::string path;
  c.in >> path;
  if (!WriteHostFile(path, pf::hostkit::Unescape(c.Rest()), false)) Out("  cannot write " + path);
  static int changes = 0;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  FILETIME written{};
  if (h != INVALID_HANDLE_VALUE && GetFileTime(h, nullptr, nullptr, &written)) {
    ULARGE_INTEGER t{{written.dwLowDateTime, written.dwHighDateTime}};
    t.QuadPart += 60ull * 10000000ull * static_cast<unsigned>(++changes);
    written = FILETIME{t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &written);
  }
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

void VerbIni(Call& c) {
  // ini PATH SECTION KEY: the key's value in an options file; a section name with blanks
  // goes in double quotes.
  std::string path, section, key;
  c.in >> path >> std::quoted(section, '"', '\x01') >> key;
  char value[1024] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "(none)", value, sizeof value, path.c_str());
  Out("  [" + section + "] " + key + "=" + value);
}

void VerbFiles(Call& c) {
  // files PATTERN: the names of the files matching a wildcard pattern, sorted.
  std::string pattern;
  c.in >> pattern;
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) Out("  (none)");
  for (const std::string& name : names) Out("  " + name);
}

void VerbSetini(Call& c) {
  // setini PATH SECTION KEY VALUE: writes the key (the value as it stands, without escapes).
  std::string path, section, key;
  c.in >> path >> section >> key;
  WritePrivateProfileStringA(section.c_str(), key.c_str(), c.Rest().c_str(), path.c_str());
}

void VerbMacro(Call& c) {
  // macro NAME FILE SOURCE: the macro source in the file SOURCE, compiled by the scripting kit
  // and kept as FILE of the macro folder (the user's Windows directory) under NAME, before the
  // editor reads it.
  std::string name, file, source;
  c.in >> name >> file >> source;
  std::string folder = g_winDir;
  std::string command = "\"" + g_binDir + "\\quillcmds-makemac\" \"" + folder + "\" \"" + name + "\" \"" + file +
                        "\" \"" + source + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  DWORD code = 1;
  g_out.Flush();  // the child must not inherit unwritten transcript lines
  // Started held, so that the start's journal line ("process:") is out before the tool writes
  // its own trace lines, however the two processes are scheduled.
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
    FlushRecord();
    ResumeThread(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // The tool's own trace lines (it records into the same file) belong to this command.
  FlushRecord();
  Out(code == 0 ? "  macro " + name + " kept as " + file : "  macro " + name + " not made (" + std::to_string(code) + ")");
}

void VerbMkdir(Call& c) {
  std::string path;
  c.in >> path;
  if (InProgramFolder(path)) Out("  cannot make " + path);
  else CreateDirectoryA(path.c_str(), nullptr);
}

void VerbReadonly(Call& c) {
  std::string path;
  c.in >> path;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
}

void VerbShow(Call& c) {
  // show PATH: the file's bytes, escaped.
  std::string path;
  c.in >> path;
  std::string bytes;
  Out(ReadHostFile(path, &bytes) ? "  \"" + pf::hostkit::Escape(bytes) + "\"" : std::string("  (missing)"));
}

void VerbHex(Call& c) {
  // hex PATH: the file's bytes, sixteen a line.
  std::string path;
  c.in >> path;
  std::string bytes;
  if (!ReadHostFile(path, &bytes)) Out("  (missing)");
  for (size_t at = 0; at < bytes.size(); at += 16) {
    char row[80];
    int n = snprintf(row, sizeof row, "  %06zx ", at);
    for (size_t i = at; i < bytes.size() && i < at + 16; ++i)
      n += snprintf(row + n, sizeof row - n, " %02x", static_cast<unsigned char>(bytes[i]));
    Out(row);
  }
  Out("  " + std::to_string(bytes.size()) + " bytes");
}

void VerbCmp(Call& c) {
  // cmp PATH PATH: whether the two files hold the same bytes.
  std::string a, b, first, second;
  c.in >> a >> b;
  if (!ReadHostFile(a, &first) || !ReadHostFile(b, &second)) {
    Out("  (missing)");
  } else if (first == second) {
    Out("  same " + std::to_string(first.size()) + " bytes");
  } else {
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    Out("  differ from byte " + std::to_string(at));
  }
}

void VerbDelete(Call& c) {
  std::string path;
  c.in >> path;
  DeleteFileA(path.c_str());
}

void VerbExists(Call& c) {
  std::string path;
  c.in >> path;
  Out(std::string("  ") + (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? "exists" : "missing"));
}

void VerbHost(Call& c) {
  std::string kind;
  c.in >> kind;
  CmdHost(kind == "debugger");
  FlushRecord();
}

void VerbPane(Call& c) {
  // pane CAPTION|BUTTON[|ENTRY]: the next dialog pane with that caption is answered.
  const std::string rest = c.Rest();
  const size_t bar = rest.find('|');
  sPaneAnswer a;
  a.caption = rest.substr(0, bar);
  if (bar != std::string::npos) {
    const std::string tail = rest.substr(bar + 1);
    a.button = atoi(tail.c_str());
    const size_t second = tail.find('|');
    if (second != std::string::npos) a.pick = atoi(tail.c_str() + second + 1);
  }
  g_paneAnswers.push_back(a);
  pf::user::SetScriptHooks(&kPaneHooks);
}

void VerbHelpfile(Call& c) {
  // helpfile PATH [KEYWORD...]: writes a help file whose keyword index holds the keywords
  // (none: an index without keywords); "helpfile PATH !" writes a file of another format.
  std::string path, word;
  c.in >> path;
  std::vector<std::string> words;
  bool other = false;
  while (c.in >> word) {
    if (word == "!") other = true;
    else words.push_back(word);
  }
  const helpfilekit::Bytes bytes = helpfilekit::HelpFile(&words, 2048, other ? 0x12345678u : 0x00035F3Fu);
  if (!WriteHostFile(path, std::string(bytes.begin(), bytes.end()), false)) Out("  not written");
}

void VerbKeywordfiles(Call& c) {
  // keywordfiles FILES: the keyword help files (a list without blanks, names separated by
  // ';') F1 in a text view searches, as the main program gives them to the help services.
  std::string files;
  c.in >> files;
  if (auto* help = static_cast<iHelpServices*>(AppInterface(kIidHelpServices))) {
    help->SetKeywordHelpFiles(files.c_str());
    help->Release();
  }
}

void VerbHostview(Call& c) {
  // hostview KIND: the main program makes one of its debugger views on its own.
  int kind = 0;
  c.in >> kind;
  HWND w = reinterpret_cast<HWND>(HostCreateDebugView(kind, 0, 0, 0, 0));
  Out("  view window " + ClassOf(w) + (w && IsWindowVisible(w) ? " visible" : w ? " hidden" : ""));
  RunLoop(false);
}

void VerbOpenview(Call& c) {
  // openview KIND: the editor shows a view of its kind through its window manager.
  int kind = 0;
  c.in >> kind;
  auto* windows = static_cast<iPlugInWindows*>(AppInterface(kIidPlugInWindowsId));
  auto* set = static_cast<iWindowSet*>(AppInterface(kIidAppWindowSet));
  PlugView* view = windows && set ? windows->OpenViewOfKind(set, static_cast<uint32_t>(kind), nullptr) : nullptr;
  FlushRecord();
  Out(std::string("  ") + (view ? "view made" : "no view"));
  if (set) set->Release();
  if (windows) windows->Release();
  RunLoop(false);
}

void VerbCopydata(Call& c) {
  // copydata CODE [BYTE|"TEXT"...]: the resource editor's request, bytes in hexadecimal, a
  // text in double quotes giving its characters and the NUL after them; sent by a second
  // program the host starts as its resource editor (copydata-other: by a program it started
  // as something else).
  unsigned long code = 0;
  c.in >> code;
  std::vector<unsigned char> bytes;
  std::string byte;
  while (c.in >> byte) {
    if (byte.size() >= 2 && byte.front() == '"' && byte.back() == '"') {
      bytes.insert(bytes.end(), byte.begin() + 1, byte.end() - 1);
      bytes.push_back(0);
    } else {
      bytes.push_back(static_cast<unsigned char>(strtoul(byte.c_str(), nullptr, 16)));
    }
  }
  const long long r = SendCopyDataFromSecondProgram(code, bytes, c.verb() == "copydata");
  FlushRecord();
  Out("  answer " + std::to_string(r));
  RunLoop(false);
}

void VerbPopup(Call& c) {
  // popup ID...: the main window opens a popup of these items (0: a separator); then its items.
  HMENU popup = CreatePopupMenu();
  unsigned long id = 0;
  while (c.in >> id) AppendMenuA(popup, id ? MF_STRING : MF_SEPARATOR, id, ("item " + std::to_string(id)).c_str());
  SendMessageA(g_hostMain, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  FlushRecord();
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    char text[128] = {};
    GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
    Out("  item " + std::to_string(GetMenuItemID(popup, i)) + " \"" + text + "\"" + (state & MF_GRAYED ? " grey" : "") +
        (state & MF_CHECKED ? " checked" : ""));
  }
  DestroyMenu(popup);
}

void VerbModal(Call& c) {
  // modal begin|end: the editor's modal state.
  std::string what;
  c.in >> what;
  if (auto* modal = static_cast<iModalState*>(AppInterface(kIidModalState))) {
    if (what == "begin") modal->BeginModal();
    else modal->EndModal();
    FlushRecord();
    Out("  modal " + std::to_string(modal->IsModal()));
    modal->Release();
  }
}

void VerbStatus(Call& c) {
  // status [TEXT]: the editor's caption status through its window manager.
  std::string text = c.Rest();
  if (auto* windows = static_cast<iPlugInWindows*>(AppInterface(kIidPlugInWindowsId))) {
    windows->ShowCaptionStatus(text.c_str());
    windows->Release();
  }
  FlushRecord();
}

void VerbLoad(Call& c) {
  if (!LoadQuill()) Out("  entry points missing");
  ListWindows();
  FlushRecord();
}

void VerbInit(Call& c) {
  std::string text = c.Rest();
  g_keep.push_back(text);
  int r = g_init(c.verb() == "init-null" ? nullptr : g_keep.back().c_str());
  FlushRecord();
  Out("  entry 4 -> " + std::to_string(r));
}

void VerbIdle(Call& c) {
  long count = 0;
  c.in >> count;
  BOOL r = g_idle(count);
  FlushRecord();
  Out("  entry 2 -> " + std::to_string(r));
}

void VerbPump(Call& c) {
  RunLoop(true);
}

void VerbAdvance(Call& c) {
  unsigned long ms = 0;
  c.in >> ms;
  pf::clock::Advance(ms);
  RunLoop(false);
}

void VerbKey(Call& c) {
  std::string name;
  c.in >> name;
  std::string word;
  bool alt = false, repeat = false, ctrl = false, shift = false;
  while (c.in >> word) {
    if (word == "alt") alt = true;
    if (word == "ctrl") ctrl = true;
    if (word == "shift") shift = true;
    if (word == "repeat") repeat = true;
  }
  BYTE vk = panetext::KeyCode(name);
  if (ctrl) pf::uidriver::KeyDown(VK_CONTROL);
  if (shift) pf::uidriver::KeyDown(VK_SHIFT);
  if (alt) pf::uidriver::KeyDown(VK_MENU);
  pf::uidriver::KeyDown(vk);
  if (repeat) pf::uidriver::KeyDown(vk);
  pf::uidriver::KeyUp(vk);
  if (alt) pf::uidriver::KeyUp(VK_MENU);
  if (shift) pf::uidriver::KeyUp(VK_SHIFT);
  if (ctrl) pf::uidriver::KeyUp(VK_CONTROL);
  RunLoop(false);
}

void VerbClick(Call& c) {
  int x = 0, y = 0;
  c.in >> x >> y;
  pf::uidriver::Click(POINT{x, y});
  RunLoop(false);
}

void VerbCommand(Call& c) {
  unsigned id = 0;
  c.in >> id;
  HWND frame = FindWindowA("PilvoMainWindow", nullptr);
  if (!frame) {
    Out("  no main frame");
  } else {
    LRESULT r = SendMessageA(frame, WM_COMMAND, id, 0);
    FlushRecord();
    Out(std::string("  ") + (r == 0 ? "handled" : "not handled"));
  }
}

void VerbAnswer(Call& c) {
  std::string rest = c.Rest();
  size_t bar1 = rest.find('|'), bar2 = rest.rfind('|');
  int id = atoi(rest.c_str() + bar2 + 1);
  std::string caption = rest.substr(0, bar1), text = rest.substr(bar1 + 1, bar2 - bar1 - 1);
  pf::user::QueueMessageBoxWorker(caption, text, [id](const std::string& c, const std::string& t, UINT type) {
    return BoxWorker(c, t, type, id);
  });
}

// dialog CAPTION|ID: the next dialog with that caption ends with the id (IDCANCEL without one);
// press CAPTION|ID: in it the user clicks the button ID (IDOK without one; its handler runs as for a
// click, so what the dialog holds is taken).
void VerbDialog(Call& c) {
  const bool press = c.verb() == "press";
  const std::string rest = c.Rest();
  const size_t bar = rest.rfind('|');
  const int id = bar == std::string::npos ? (press ? IDOK : IDCANCEL) : atoi(rest.c_str() + bar + 1);
  pf::uidriver::AnswerDialog(rest.substr(0, bar), [id, press](HWND dlg) {
    char text[256] = {};
    GetWindowTextA(dlg, text, sizeof text);
    FlushRecord();
    Out(std::string("  dialog \"") + text + (press ? "\" press " : "\" -> ") + std::to_string(id));
    if (press)
      PressButton(dlg, id);
    else
      EndDialog(dlg, id);
  });
}

void VerbFill(Call& c) {
  // fill CAPTION|ITEM|TEXT|ID: in the next dialog with that caption the user writes the text
  // (as it stands, so that paths keep their backslashes) into the item, then clicks the button
  // ID.
  std::string rest = c.Rest();
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t bar = rest.find('|', at);
    parts.push_back(rest.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  if (parts.size() != 4) {
    Out("  fill wants CAPTION|ITEM|TEXT|ID");
  } else {
    const int item = atoi(parts[1].c_str()), id = atoi(parts[3].c_str());
    const std::string text = parts[2];
    pf::uidriver::AnswerDialog(parts[0], [item, id, text](HWND dlg) {
      char caption[256] = {};
      GetWindowTextA(dlg, caption, sizeof caption);
      FlushRecord();
      Out(std::string("  dialog \"") + caption + "\" item " + std::to_string(item) + " \"" + text + "\" press " +
          std::to_string(id));
      SetDlgItemTextA(dlg, item, text.c_str());
      PressButton(dlg, id);
    });
  }
}

void VerbClipboard(Call& c) {
  // The text on the clipboard.
  std::string shown = "(no text)";
  if (OpenClipboard(nullptr)) {
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (text) {
      shown = "\"" + pf::hostkit::Escape(text) + "\"";
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  Out("  clipboard text " + shown);
  // The registered formats beside the text, with their first 32-bit word.
  if (OpenClipboard(nullptr)) {
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
      if (format < 0xC000) continue;
      HANDLE data = GetClipboardData(format);
      const void* bytes = data ? GlobalLock(data) : nullptr;
      uint32_t word = 0;
      if (bytes && GlobalSize(data) >= sizeof word) memcpy(&word, bytes, sizeof word);
      if (bytes) GlobalUnlock(data);
      Out("  clipboard " + FormatName(format) + ": " + std::to_string(word));
    }
    CloseClipboard();
  }
}

void VerbShot(Call& c) {
  // A PNG of the composed screen, or of the first window of a class, at a host path.
  std::string path, cls;
  c.in >> path >> cls;
  // "view": the current source view.
  HWND window = cls.empty() ? nullptr : cls == "view" ? g_view : FindWindowA(cls.c_str(), nullptr);
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  bool ok = cls.empty() ? pf::uidriver::SnapshotScreen(path) : window && pf::uidriver::SnapshotWindow(window, path);
  Out(std::string("  snapshot ") + (ok ? "written" : "failed"));
}

void VerbDrop(Call& c) {
  // drop CLASS FILE...: the files dropped on the first window of the class, as the shell
  // drops them; then the loop runs.
  std::string cls, file;
  c.in >> cls;
  std::vector<std::string> files;
  while (c.in >> file) files.push_back(file);
  HWND target = FindWindowA(cls.c_str(), nullptr);
  if (!target || !pf::user::DropFiles(target, POINT{10, 10}, files)) Out("  no drop on " + cls);
  RunLoop(false);
}

void VerbPost(Call& c) {
  // post|send CLASS MSG [WPARAM LPARAM], postthread MSG [WPARAM LPARAM]: MSG is a number or
  // @NAME for a registered message; then the loop runs.
  std::string cls, name;
  if (c.verb() != "postthread") c.in >> cls;
  c.in >> name;
  unsigned long wp = 0, lp = 0;
  c.in >> wp >> lp;
  UINT msg = name.size() > 1 && name[0] == '@' ? RegisterWindowMessageA(name.c_str() + 1)
                                                : static_cast<UINT>(strtoul(name.c_str(), nullptr, 0));
  if (c.verb() == "postthread") {
    PostThreadMessageA(GetCurrentThreadId(), msg, wp, static_cast<LPARAM>(lp));
  } else {
    HWND target = cls == "main" && g_hostMain ? g_hostMain : FindWindowA(cls.c_str(), nullptr);
    if (!target) {
      Out("  no window of class " + cls);
    } else if (c.verb() == "post") {
      PostMessageA(target, msg, wp, static_cast<LPARAM>(lp));
    } else {
      LRESULT r = SendMessageA(target, msg, wp, static_cast<LPARAM>(lp));
      FlushRecord();
      Out("  answer " + std::to_string(static_cast<long long>(r)));
    }
  }
  RunLoop(false);
}

void VerbBridge(Call& c) {
  std::string what;
  long value = 0;
  c.in >> what >> value;
  BridgeRequest(what, value);
  RunLoop(false);
}

void VerbExecline(Call& c) {
  // execline N: the debugger host's execution line (0: none); the views repaint their margins.
  long line = 0;
  c.in >> line;
  g_execLine = line;
  RunLoop(false);
}

void VerbVerb(Call& c) {
  // verb ID|NAME [ARG|ARG...]: through the application object the bridge hands out.
  std::string which;
  c.in >> which;
  std::string arguments = c.Rest();
  auto getObject = g_liaison ? reinterpret_cast<void* (*)()>(GetProcAddress(g_liaison, "GetPilvoObject")) : nullptr;
  iUnknown* app = getObject ? static_cast<iUnknown*>(getObject()) : nullptr;
  void* out = nullptr;
  if (!app || app->QueryInterface(kIidExecutor, &out) != kQuillOk) {
    Out("  no executor (the bridge has no application object)");
  } else {
    auto* executor = static_cast<iExecutor*>(out);
    bool byId = !which.empty() && isdigit(static_cast<unsigned char>(which[0]));
    uint32_t r = executor->RunVerb(byId ? static_cast<uint16_t>(atoi(which.c_str())) : 0, byId ? nullptr : which.c_str(),
                                   arguments.c_str());
    executor->Release();
    FlushRecord();
    Out("  result " + std::to_string(r));
    // What the verb asked of the windows (painting, status fields) happens before the next
    // command.
    RunLoop(false);
  }
  if (app) app->Release();
}

void VerbOpen(Call& c) {
  // open PATH FLAGS [LINE]: interface 32's open and show; openbuffer PATH FLAGS: its core open,
  // whose buffer the host lets go at once.
  std::string path, flagText;
  long lineNo = -1;
  c.in >> path >> flagText >> lineNo;
  uint32_t flags = static_cast<uint32_t>(strtoul(flagText.c_str(), nullptr, 0));
  auto* buffers = static_cast<iBufferOpening*>(AppInterface(kIidBufferCommands));
  auto* alloc = static_cast<iDllAllocator*>(AppInterface(kIidAlloc));
  if (!buffers || !alloc) {
    Out("  no buffer commands (the bridge has no application object)");
  } else {
    char* text = static_cast<char*>(alloc->Alloc(path.size() + 1));
    memcpy(text, path.c_str(), path.size() + 1);
    int32_t r;
    if (c.verb() == "open") {
      r = buffers->OpenAndShow(&text, flags, static_cast<int32_t>(lineNo), nullptr);
    } else {
      iUnknown* link = nullptr;
      r = buffers->OpenBufferText(&text, flags, &link);
      if (link) link->Release();
    }
    RunLoop(false);
    char result[16];
    snprintf(result, sizeof result, "0x%x", static_cast<unsigned>(r));
    Out(std::string("  result ") + result + (text ? " \"" + std::string(text) + "\"" : std::string()));
    if (text) alloc->Free(text);
  }
  if (alloc) alloc->Release();
  if (buffers) buffers->Release();
}

void VerbObjects(Call& c) {
  // objects: the library's test script objects (object resources 400 and 410) and
  // structures (resource 420) registered with the macro manager (interface 18), the host's
  // native objects behind them; each call of a member is printed as an "object:" line.
  auto* macros = static_cast<iMacroManager*>(AppInterface(kIidMacroManager));
  if (!g_objectHeap) g_objectHeap = static_cast<iDllAllocator*>(AppInterface(kIidAlloc));
  if (!macros || !g_objectHeap || !g_quill) {
    Out("  no macro manager (the bridge has no application object)");
  } else {
    scobtest::SetHooks({[](const std::string& line) {
                          FlushRecord();
                          Out("  object: " + line);
                        },
                        &ObjectHeapAlloc, &ObjectHeapFree});
    BOOL test = macros->RegisterObjectResource(g_quill, 400, scobtest::kTestFactories);
    BOOL test2 = macros->RegisterObjectResource(g_quill, 410, scobtest::kTest2Factories);
    BOOL structs = macros->RegisterStructResource(g_quill, 420);
    FlushRecord();
    Out("  registered: objects 400 " + std::to_string(test) + ", 410 " + std::to_string(test2) +
        ", structures 420 " + std::to_string(structs));
  }
  if (macros) macros->Release();
}

void VerbView(Call& c) {
  // view N: the Nth source view opened takes the focus.
  size_t n = 0;
  c.in >> n;
  if (n < 1 || n > g_views.size() || !IsWindow(g_views[n - 1])) {
    Out("  no view " + std::to_string(n));
  } else {
    g_view = g_views[n - 1];
    SetActiveWindow(g_view);
    SetFocus(g_view);
    RunLoop(false);
  }
}

void VerbPlace(Call& c) {
  // place N X Y W H: the Nth source view's window moved and sized as the user does it (screen
  // coordinates).
  size_t n = 0;
  int x = 0, y = 0, w = 0, h = 0;
  c.in >> n >> x >> y >> w >> h;
  if (n < 1 || n > g_views.size() || !IsWindow(g_views[n - 1]) || w <= 0 || h <= 0) {
    Out("  no view " + std::to_string(n));
  } else {
    MoveWindow(g_views[n - 1], x, y, w, h, TRUE);
    RunLoop(false);
  }
}

void VerbType(Call& c) {
  // Typed through the input path into the window with the focus.
  pf::uidriver::Type(pf::hostkit::Unescape(c.Rest()));
  RunLoop(false);
}

void VerbChar(Call& c) {
  // WM_CHAR messages straight to the view's pane, as another program could send them.
  if (HWND pane = ViewPane()) {
    for (char c : pf::hostkit::Unescape(c.Rest())) SendMessageA(pane, WM_CHAR, static_cast<unsigned char>(c), 1);
  } else {
    Out("  no view");
  }
  RunLoop(false);
}

void VerbMovecell(Call& c) {
  // movecell COL ROW: the mouse comes to rest over the middle of a text cell of the view's pane.
  int col = 0, row = 0;
  c.in >> col >> row;
  if (HWND pane = ViewPane()) {
    static const panetext::sPaneGeometry geometry = panetext::MeasurePaneGeometry();
    POINT p = panetext::CellClientPoint(geometry, col, row, 1, 2);
    pf::uidriver::MouseMove(pf::uidriver::ClientPoint(pane, p.x, p.y));
    RunLoop(false);
  } else {
    Out("  no view");
  }
}

void VerbClickcell(Call& c) {
  // clickcell COL ROW [P/Q] [shift]: a click into the view's pane at a text cell (column -1:
  // the margin), at P/Q of the cell's width (the middle without).
  int col = 0, row = 0, part = 1, parts = 2;
  c.in >> col >> row;
  std::string word;
  UINT mods = 0;
  while (c.in >> word) {
    if (word == "shift") mods |= pf::uidriver::kShift;
    if (word.find('/') != std::string::npos) {
      part = atoi(word.c_str());
      parts = atoi(word.c_str() + word.find('/') + 1);
    }
  }
  if (HWND pane = ViewPane()) {
    static const panetext::sPaneGeometry geometry = panetext::MeasurePaneGeometry();
    POINT p = panetext::CellClientPoint(geometry, col, row, part, parts);
    p = pf::uidriver::ClientPoint(pane, p.x, p.y);
    if (c.verb() == "dblclickcell") pf::uidriver::DoubleClick(p);
    else pf::uidriver::Click(p, pf::uidriver::kLeft, mods);
    SettleClick();
  } else {
    Out("  no view");
  }
}

void VerbDblclickrow(Call& c) {
  // dblclickrow N: a double click on row N of the error list's rows.
  int row = 0;
  c.in >> row;
  HWND frame = FindWindowA("Peerline Plug-In Pilvo WindowErrors", nullptr);
  HWND view = frame ? FindWindowExA(frame, nullptr, "Pilvo Error List", nullptr) : nullptr;
  HWND list = view ? FindWindowExA(view, nullptr, "ListBox", nullptr) : nullptr;
  RECT item{};
  if (list && SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) != LB_ERR) {
    pf::uidriver::DoubleClick(pf::uidriver::ClientPoint(list, item.left + 4, (item.top + item.bottom) / 2));
    SettleClick();
  } else {
    Out("  no error list row");
  }
}

void VerbDblclickfile(Call& c) {
  // dblclickfile N: a double click on row N of the project editor's file list.
  int row = 0;
  c.in >> row;
  HWND list = ProjectFileList();
  if (list) {
    pf::uidriver::DoubleClick(pf::uidriver::ClientPoint(list, 40, row * FileRowHeight(list) + FileRowHeight(list) / 2));
    SettleClick();
  } else {
    Out("  no project editor");
  }
}

void VerbDragcell(Call& c) {
  // dragcell COL ROW TOCOL TOROW [N] [ctrl] [esc]: the mouse pressed on a text cell of the
  // view's pane, moved to a cell of the pane of view N (this view without) and released there,
  // Control held throughout, or Escape pressed before the release.
  int col = 0, row = 0, toCol = 0, toRow = 0;
  c.in >> col >> row >> toCol >> toRow;
  std::string word;
  bool ctrl = false;
  HWND target = ViewPane();
  g_mouseDrag = sMouseDrag{};
  while (c.in >> word) {
    if (word == "ctrl") ctrl = true;
    else if (word == "esc") g_mouseDrag.esc = true;
    else if (size_t n = std::strtoul(word.c_str(), nullptr, 10); n >= 1 && n <= g_views.size()) target = PaneOf(g_views[n - 1]);
  }
  HWND pane = ViewPane();
  if (!pane || !target || !g_hostMain) {
    Out("  no view");
  } else {
    static const panetext::sPaneGeometry geometry = panetext::MeasurePaneGeometry();
    POINT p = panetext::CellClientPoint(geometry, col, row, 1, 2);
    POINT q = panetext::CellClientPoint(geometry, toCol, toRow, 1, 2);
    g_mouseDrag.from = pf::uidriver::ClientPoint(pane, p.x, p.y);
    g_mouseDrag.to = pf::uidriver::ClientPoint(target, q.x, q.y);
    g_mouseDrag.hook = SetWindowsHookExA(WH_MOUSE, &MouseDragHook, nullptr, GetCurrentThreadId());
    if (ctrl) pf::uidriver::KeyDown(VK_CONTROL);
    pf::uidriver::MouseMove(g_mouseDrag.from);
    pf::uidriver::MouseDown(g_mouseDrag.from);
    RunLoop(false);
    if (g_mouseDrag.stage < 4) {
      // The loop never ran (no drag began): the button comes up where it went down.
      pf::uidriver::MouseUp(g_mouseDrag.from);
      RunLoop(false);
      Out("  no drag");
    }
    if (g_mouseDrag.esc) pf::uidriver::KeyUp(VK_ESCAPE);
    if (ctrl) pf::uidriver::KeyUp(VK_CONTROL);
    UnhookWindowsHookEx(g_mouseDrag.hook);
    g_mouseDrag.hook = nullptr;
    SettleClick();
  }
}

void VerbDump(Call& c) {
  // The view's buffer as the source view records it: file, line-end mode, flags, cursor, lines.
  // dump [N]: at most the first N lines.
  unsigned long most = 0;
  c.in >> most;
  if (HWND own = ViewWindow(g_view)) SendMessageA(own, RegisterWindowMessageA("QuillSourceViewDump"), most, 0);
  else Out("  no view");
  FlushRecord();
}

void VerbFields(Call& c) {
  // The view's status fields and message text.
  if (HWND own = ViewWindow(g_view)) {
    char shown[1024] = {};
    SendMessageA(own, RegisterWindowMessageA("QuillSourceViewFields"), sizeof shown,
                 reinterpret_cast<LPARAM>(shown));
    std::string fields = shown, message;
    if (const size_t tab = fields.find('\t'); tab != std::string::npos) {
      message = fields.substr(tab + 1);
      fields.resize(tab);
    }
    Out("  fields " + fields + (message.empty() ? std::string() : " message [" + message + "]"));
  } else {
    Out("  no view");
  }
}

void VerbScrollbar(Call& c) {
  // The vertical scroll bar of the current view's pane: range and position.
  if (HWND pane = ViewPane()) {
    int low = 0, high = 0;
    GetScrollRange(pane, SB_VERT, &low, &high);
    Out("  vertical " + std::to_string(low) + "-" + std::to_string(high) + " at " +
        std::to_string(GetScrollPos(pane, SB_VERT)));
  } else {
    Out("  no view");
  }
}

void VerbCaption(Call& c) {
  for (size_t i = 0; i < g_views.size(); ++i) {
    if (!IsWindow(g_views[i])) continue;
    char text[512] = {};
    GetWindowTextA(g_views[i], text, sizeof text);
    Out("  view " + std::to_string(i + 1) + " \"" + text + "\"");
  }
}

void VerbClose(Call& c) {
  // close N: the Nth source view's window closes.
  size_t n = 0;
  c.in >> n;
  if (n >= 1 && n <= g_views.size() && IsWindow(g_views[n - 1])) {
    SendMessageA(g_views[n - 1], WM_CLOSE, 0, 0);
    if (g_view == g_views[n - 1]) g_view = nullptr;
    RunLoop(false);
  } else {
    Out("  no view " + std::to_string(n));
  }
}

void VerbWindows(Call& c) {
  ListWindows();
}

void VerbExit(Call& c) {
  if (g_hosted && g_liaison) {
    if (auto destroy = reinterpret_cast<void (*)()>(GetProcAddress(g_liaison, "DestroyLiaison"))) destroy();
  }
  g_shutdown();
  FlushRecord();
  Out("  entry 1 done");
  if (g_objectHeap) g_objectHeap->Release();
  g_objectHeap = nullptr;
}

void VerbUnload(Call& c) {
  FreeLibrary(g_quill);
  g_quill = nullptr;
  FlushRecord();
}

// The verbs of a script (README.md says what each does).
const pf::hostkit::VerbTable& Verbs() {
  using pf::hostkit::kAnyWords;
  static const pf::hostkit::VerbTable verbs({
      {"env", "env NAME=VALUE", 1, kAnyWords, VerbEnv},
      {"file", "file PATH TEXT", 1, kAnyWords, VerbFile},
      {"append", "append PATH TEXT [N]", 2, 3, VerbAppend},
      {"change", "change PATH TEXT", 1, kAnyWords, VerbChange},
      {"readonly", "readonly PATH", 1, 1, VerbReadonly},
      {"show", "show PATH", 1, 1, VerbShow},
      {"hex", "hex PATH", 1, 1, VerbHex},
      {"cmp", "cmp PATH PATH", 2, 2, VerbCmp},
      {"files", "files PATTERN", 1, 1, VerbFiles},
      {"ini", "ini PATH SECTION KEY", 3, kAnyWords, VerbIni},
      {"setini", "setini PATH SECTION KEY VALUE", 3, kAnyWords, VerbSetini},
      {"macro", "macro NAME FILE SOURCE", 3, 3, VerbMacro},
      {"mkdir", "mkdir PATH", 1, 1, VerbMkdir},
      {"delete", "delete PATH", 1, 1, VerbDelete},
      {"exists", "exists PATH", 1, 1, VerbExists},
      {"helpfile", "helpfile PATH [KEYWORD...] | helpfile PATH !", 1, kAnyWords, VerbHelpfile},
      {"host", "host [debugger]", 0, 1, VerbHost},
      {"execline", "execline N", 1, 1, VerbExecline},
      {"hostview", "hostview KIND", 1, 1, VerbHostview},
      {"openview", "openview KIND", 1, 1, VerbOpenview},
      {"copydata", "copydata CODE [BYTE|\"TEXT\"...]", 1, kAnyWords, VerbCopydata},
      {"copydata-other", "copydata-other CODE [BYTE|\"TEXT\"...]", 1, kAnyWords, VerbCopydata},
      {"popup", "popup ID...", 1, kAnyWords, VerbPopup},
      {"modal", "modal begin|end", 1, 1, VerbModal},
      {"status", "status [TEXT]", 0, kAnyWords, VerbStatus},
      {"keywordfiles", "keywordfiles FILES", 1, 1, VerbKeywordfiles},
      {"load", "load", 0, 0, VerbLoad},
      {"init", "init [TEXT]", 0, kAnyWords, VerbInit},
      {"init-null", "init-null", 0, 0, VerbInit},
      {"idle", "idle N", 1, 1, VerbIdle},
      {"pump", "pump", 0, 0, VerbPump},
      {"advance", "advance MS", 1, 1, VerbAdvance},
      {"key", "key NAME [alt] [ctrl] [shift] [repeat]", 1, 5, VerbKey},
      {"click", "click X Y", 2, 2, VerbClick},
      {"command", "command ID", 1, 1, VerbCommand},
      {"answer", "answer CAPTION|TEXT|ID", 1, kAnyWords, VerbAnswer},
      {"dialog", "dialog CAPTION|ID", 1, kAnyWords, VerbDialog},
      {"press", "press CAPTION|ID", 1, kAnyWords, VerbDialog},
      {"fill", "fill CAPTION|ITEM|TEXT|ID", 1, kAnyWords, VerbFill},
      {"pane", "pane CAPTION|BUTTON[|ENTRY]", 1, kAnyWords, VerbPane},
      {"clipboard", "clipboard", 0, 0, VerbClipboard},
      {"shot", "shot PATH [CLASS|view]", 1, 2, VerbShot},
      {"drop", "drop CLASS FILE...", 2, kAnyWords, VerbDrop},
      {"post", "post CLASS MSG [WP LP]", 2, 4, VerbPost},
      {"send", "send CLASS MSG [WP LP]", 2, 4, VerbPost},
      {"postthread", "postthread MSG [WP LP]", 1, 3, VerbPost},
      {"bridge", "bridge debug|save|curfile N", 2, 2, VerbBridge},
      {"verb", "verb ID|NAME [ARGS]", 1, kAnyWords, VerbVerb},
      {"open", "open PATH FLAGS [LINE]", 2, 3, VerbOpen},
      {"openbuffer", "openbuffer PATH FLAGS", 2, 2, VerbOpen},
      {"objects", "objects", 0, 0, VerbObjects},
      {"view", "view N", 1, 1, VerbView},
      {"place", "place N X Y W H", 5, 5, VerbPlace},
      {"type", "type TEXT", 1, kAnyWords, VerbType},
      {"char", "char TEXT", 1, kAnyWords, VerbChar},
      {"movecell", "movecell COL ROW", 2, 2, VerbMovecell},
      {"clickcell", "clickcell COL ROW [P/Q] [shift]", 2, 4, VerbClickcell},
      {"dblclickcell", "dblclickcell COL ROW", 2, 2, VerbClickcell},
      {"dblclickrow", "dblclickrow N", 1, 1, VerbDblclickrow},
      {"dblclickfile", "dblclickfile N", 1, 1, VerbDblclickfile},
      {"dragcell", "dragcell COL ROW TOCOL TOROW [N] [ctrl] [esc]", 4, 7, VerbDragcell},
      {"dump", "dump [N]", 0, 1, VerbDump},
      {"fields", "fields", 0, 0, VerbFields},
      {"scrollbar", "scrollbar", 0, 0, VerbScrollbar},
      {"caption", "caption", 0, 0, VerbCaption},
      {"close", "close N", 1, 1, VerbClose},
      {"windows", "windows", 0, 0, VerbWindows},
      {"exit", "exit", 0, 0, VerbExit},
      {"unload", "unload", 0, 0, VerbUnload},
  });
  return verbs;
}

// Runs the script: each line is echoed as written, its folder names expanded, and run; the
// source views it opened are noted after it. A line the table refuses ends the run.
pf::Status Run(std::istream& script, const std::string& name) {
  pf::hostkit::ScriptSteps steps;
  steps.before = [](const pf::hostkit::ScriptLine& line) { Out("> " + line.text); };
  steps.expand = [](const std::string& text) {
    return pf::hostkit::Expand(text, [](std::string_view folder) -> std::optional<std::string> {
      // %BIN%: the folder of the programs and libraries (the editor's program directory);
      // %WINDIR%: the user's Windows directory (the editor's writable directory); %LOGS%: the
      // user's own log folder, where the library writes its log and stack traces.
      if (folder == "BIN") return g_binDir;
      if (folder == "TEMP") return g_tempDir;
      if (folder == "WINDIR") return g_winDir;
      if (folder == "LOGS") return g_logsDir;
      return std::nullopt;
    });
  };
  steps.after = NoteNewViews;
  return pf::hostkit::RunScript(script, name, Verbs(), steps);
}

}  // namespace

// The resource editor's side of a copydata request: sends WM_COPYDATA (CODE, the block in FILE)
// to the debugger host's main window; the exit code is the answer.
int SendCopyDataAsResourceEditor(int argc, char** argv) {
  if (argc < 4) return 2;
  const unsigned long code = strtoul(argv[2], nullptr, 10);
  std::string text;
  if (!ReadHostFile(argv[3], &text)) return 2;
  std::vector<unsigned char> bytes(text.begin(), text.end());
  HWND host = FindWindowA("Peerline Dbgr Class", nullptr);
  if (!host) return 3;
  COPYDATASTRUCT cds{code, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
  return static_cast<int>(SendMessageA(host, WM_COPYDATA, code, reinterpret_cast<LPARAM>(&cds)));
}

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "/copydata") == 0) return SendCopyDataAsResourceEditor(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: quill-host SCRIPT\n";
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::cerr << "quill-host: cannot read " << argv[1] << "\n";
    return 2;
  }
  pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart);
  g_binDir = BinDir();
  char dir[MAX_PATH];
  if (DWORD n = GetCurrentDirectoryA(sizeof dir, dir); n > 0 && n < sizeof dir) {
    g_startDir = dir;
    if (g_startDir.size() > 3 && g_startDir.back() == '\\') g_startDir.pop_back();
  }
  GetTempPathA(sizeof dir, dir);
  g_tempDir = dir;
  if (!g_tempDir.empty() && g_tempDir.back() == '\\') g_tempDir.pop_back();
  UINT windows = GetWindowsDirectoryA(dir, sizeof dir);
  if (windows > 0 && windows < sizeof dir) {
    g_winDir = dir;
    if (!g_winDir.empty() && g_winDir.back() == '\\') g_winDir.pop_back();
    g_logsDir = g_winDir + "\\TEMP";
  }
  g_logPath = std::string(dir) + "quillhost-" + std::to_string(GetCurrentProcessId()) + ".log";
  DeleteFileA(g_logPath.c_str());
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", g_logPath.c_str());
  pf::user::SetUnansweredMessageBoxHandler([](const std::string& c, const std::string& t, UINT type) {
    int dflt = (type & 0x0F) == MB_YESNO || (type & 0x0F) == MB_YESNOCANCEL ? IDYES : IDOK;
    return BoxWorker(c, t, type, dflt);
  });
  g_out.Name(g_logsDir, "%LOGS%");
  g_out.Name(g_binDir, "%BIN%");
  g_out.Name(g_tempDir, "%TEMP%");
  g_out.Name(g_winDir, "%WINDIR%");
  g_out.Name(g_startDir, "%CWD%");
  pf::SetJournalListener(JournalLine);
  const pf::Status ran = Run(script, argv[1]);
  pf::SetJournalListener(nullptr);
  DeleteFileA(g_logPath.c_str());
  if (!ran) {
    Out("error: " + ran.error().message);
    g_out.Flush();
    std::cerr << "quill-host: " << ran.error().message << "\n";
    return 2;
  }
  return 0;
}
