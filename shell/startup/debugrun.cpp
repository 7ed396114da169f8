// The native debug session in the main program (debugrun.h): the session control's texts go to
// the error view, the caption and message boxes; each run or step greys the commands that must
// not be used meanwhile and, at the stop, shows the execution line in the source window and
// repaints the breakpoint markers.
#include "debugrun.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tracering.h"
#include "asmwin.h"
#include "bptwin.h"
#include "regwin.h"
#include "callwin.h"
#include "datawin.h"
#include "threadwin.h"
#include "srccmd.h"
#include "srcwin.h"
#include "procwin.h"
#include "modwin.h"
#include "prjmodules.h"
#include "caption.h"
#include "childwin.h"
#include "dbg/dbgoptions.h"
#include "dbg/exprsupport.h"
#include "dbgoptions.h"
#include "dbg/javabpt.h"
#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/viewmgr.h"
#include "dbg/win32dbg.h"
#include "dbglink.h"
#include "dragdrop.h"
#include "exprprompt.h"
#include "javaexpr.h"
#include "memwin.h"
#include "exclist.h"
#include "liaison.h"
#include "menustate.h"
#include "shell.h"
#include "options.h"
#include "roster.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "viewcmdtable.h"
#include "viewhost.h"
#include "viewpaint.h"
#include "wnclass.h"
#include "workspace_views.h"
#include "sleuth.h"
#include "spywin.h"

namespace atrium::DebugRun {
namespace {

HWND dr_source = nullptr;
bool dr_hostSet = false;
// A run of the run-step thread is in hand: its end comes as kRunOverMessage to the main window.
bool dr_awaiting = false;
// The lines for the debugger's log handed over by the run-step thread during a run (the last
// kLogLinesKept of them: a log-only breakpoint in a loop that runs for hours fills no memory).
constexpr size_t kLogLinesKept = 4096;
std::mutex dr_logLock;
std::deque<std::string> dr_logLines;
// What the command that started the run does at its stop (the focus given back).
std::function<void()> dr_atStop;

// The editor's line operations (the source window's debugger commands).
constexpr intptr_t kOpToggleBreakpoint = 0x2E;
constexpr intptr_t kOpClearBreakpoints = 0x2F;
constexpr intptr_t kOpRunToCursor = 8;
constexpr intptr_t kOpSetBreakpoint = 0x2C;

// The Breakpoint dialog's fields.
constexpr int kBdProcedure = 12524, kBdLine = 12521, kBdAddress = 12523, kBdLimit = 12501, kBdCondition = 12502,
              kBdLog = 12504, kBdLogText = 12507, kBdBreak = 12506, kBdOk = 12510;
struct DrBreakpointFields {
  std::string procedure;
  uint16_t line = 0;
  uint32_t address = 0;
  uint16_t limit = 0;
  std::string condition;
  bool log = false;
  std::string logText;
  bool breaks = true;
};
DrBreakpointFields* dr_fields = nullptr;
// Set Breakpoint asked the editor for its caret line: the next line operation opens the details.
bool dr_details = false;

std::string DrItemText(HWND dlg, int id) {
  char text[81] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

INT_PTR CALLBACK DrBreakpointProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  DrBreakpointFields& f = *dr_fields;
  switch (msg) {
    case WM_INITDIALOG: {
      // Above the floating toolboxes (the Debug toolbox that opened it among them).
      SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      char number[16];
      SetDlgItemTextA(dlg, kBdProcedure, f.procedure.empty() ? "(unknown)" : f.procedure.c_str());
      snprintf(number, sizeof number, "%u", f.line);
      SetDlgItemTextA(dlg, kBdLine, number);
      snprintf(number, sizeof number, "%08X", f.address);
      SetDlgItemTextA(dlg, kBdAddress, number);
      // A pass count of 0 is shown empty.
      snprintf(number, sizeof number, "%u", f.limit);
      SetDlgItemTextA(dlg, kBdLimit, f.limit ? number : "");
      SendDlgItemMessageA(dlg, kBdLimit, EM_LIMITTEXT, 5, 0);
      SetDlgItemTextA(dlg, kBdCondition, f.condition.c_str());
      SendDlgItemMessageA(dlg, kBdCondition, EM_LIMITTEXT, 80, 0);
      CheckDlgButton(dlg, kBdLog, f.log ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemTextA(dlg, kBdLogText, f.logText.c_str());
      SendDlgItemMessageA(dlg, kBdLogText, EM_LIMITTEXT, 80, 0);
      CheckDlgButton(dlg, kBdBreak, f.breaks ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == kBdOk) {
        const std::string limit = DrItemText(dlg, kBdLimit);
        char* end = nullptr;
        const unsigned long value = limit.empty() ? 0 : strtoul(limit.c_str(), &end, 10);
        if (!limit.empty() && (*end || value > 65535)) {
          MessageBoxA(dlg, "The pass count must be a number from 0 to 65535.", "Breakpoint", MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        f.limit = static_cast<uint16_t>(value);
        f.condition = DrItemText(dlg, kBdCondition);
        f.log = IsDlgButtonChecked(dlg, kBdLog) == BST_CHECKED;
        f.logText = DrItemText(dlg, kBdLogText);
        f.breaks = IsDlgButtonChecked(dlg, kBdBreak) == BST_CHECKED;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

std::string DrUpper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string DrBase(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool DrExists(const std::string& path) { return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A source name of the debug information as this program names files: a host path ("/a/b.c")
// becomes "C:\a\b.c".
std::string DrWindowsPath(std::string name) {
  if (!name.empty() && name[0] == '/') name = "C:" + name;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// The source file of a module's line-table file: the file of that name beside the program, else
// the file the debug information names.
std::string DrSourcePath(uint16_t module, uint16_t file) {
  std::string recorded = ::Session::SourceName(module, file);
  const std::string moduleName = ModTable::GetSourceName(module);
  if (DrUpper(DrBase(moduleName)) == DrUpper(DrBase(recorded))) recorded = moduleName;  // its own case
  if (recorded.empty()) return {};
  const std::string program = ::Session::ProgramPath();
  const size_t slash = program.find_last_of('\\');
  if (slash != std::string::npos) {
    const std::string beside = program.substr(0, slash + 1) + DrBase(recorded);
    if (DrExists(beside)) return beside;
  }
  return DrWindowsPath(recorded);
}

MenuState::Context DrContext() {
  MenuState::Context c;
  c.cppEdition = Edition::IsCpp();
  c.javaEdition = Edition::IsJava();
  c.limitedEdition = Edition::IsLimited();
  c.projectOpen = g.projectOpen != 0;
  c.javaProject = c.projectOpen && ISJAVAPROJECT() != FALSE;
  c.debugMode = g.debugMode != 0;
  c.debugSessionActive = g.debugActive != 0;
  return c;
}

void DrApply(const MenuState::StateList& states) {
  if (g.menu && g.windowTable[0]) MenuState::Apply(g.windowTable[0], g.menu, states);
}

// The margin marker of a line's breakpoint: disabled, kept to a thread, or an ordinary one.
uint8_t DrMarkerOf(const Breakpoints::BreakRec* b) {
  if (!b) return 0x20;
  if (!(b->flags & Breakpoints::kEnabled)) return 0x86;
  return b->thread ? 0x84 : 0x85;
}

// The margin markers of the session's breakpoints as the program starts to run: the source
// windows keep showing them during the run, while the store belongs to the run (no breakpoint
// command is taken before the stop).
struct DrRunMarker {
  uint16_t module = 0, line = 0;
  uint8_t marker = 0x20;
};
std::vector<DrRunMarker> dr_runMarkers;

void DrTakeRunMarkers();

uint8_t DrRunMarkerAt(uint16_t module, uint16_t line) {
  for (const DrRunMarker& m : dr_runMarkers)
    if (m.module == module && m.line == line) return m.marker;
  return 0x20;
}

// The commands while the program runs (greyed) or stands (enabled), and the shell's flags.
void DrRunning(bool running) {
  if (running) DrTakeRunMarkers();
  g.running = running ? 1 : 0;
  g.commandMode = running ? 0 : 1;
  // The views follow at once: those painted from here on in this message see the run (or the stop).
  WnClass::Flags().running = running;
  WnClass::Flags().commandMode = !running;
  DrApply(MenuState::Running(DrContext(), !running));
  if (g.menu) DrawMenuBar(g.windowTable[0]);
}

HWND SourceWindowNow();

// The markers of the source windows: the editor is asked to repaint them, and the source window
// is drawn afresh (its margin asks for the markers of each line it paints).
void DrRepaintMarkers() {
  RepaintPlugInMarkers();
  if (HWND source = SourceWindowNow()) RedrawWindow(source, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// After the session's breakpoints changed: the margins, and the views that list or mark them.
void DrBreakpointsChanged() {
  DrRepaintMarkers();
  BptWin::Changed();
  ::ViewMgr::FlushAndUpdate();
}

// The execution line in its source window, and the markers of every source window.
void DrShowPosition() {
  const ::Session::Where w = ::Session::Position();
  if (w.line) {
    const std::string file = DrSourcePath(w.module, w.file);
    Trace("session: debugger stopped at %s line %u in %s", DrBase(file).c_str(), w.line, w.proc.c_str());
    ShowExecPos(1, w.line, file.c_str());
  } else {
    Trace("session: debugger stopped at 0x%08X (no source line)", w.eip);
    // No source line there: the assembly view shows where the program stands.
    if (g.windowTable[0]) PostMessageA(g.windowTable[0], kMsgShowStopPos, 0, 0);
  }
  DrRepaintMarkers();
}

void DrRunAsync(std::function<::Session::StopInfo()> run);
void DrMirrorLineBreakpoints();

// The source window's commands work on the window the editor named last (its module's line-table
// file) at the editor's cursor line.
uint16_t dr_srcModule = 0, dr_srcFile = 0;

void DrShowPosition();
intptr_t DrKey(uint16_t module, uint16_t file);

void InstallSourceCommands(std::function<void(unsigned)> send) {
  SrcCmd::Host h;
  h.hasView = [] { return dr_srcModule != 0; };
  h.showsModule = [] { return dr_srcModule != 0; };
  h.moduleLoaded = [] { return dr_srcModule != 0 && ::Session::Loaded(); };
  h.module = [] { return dr_srcModule; };
  h.currentLine = [] { return CursorLine::Get(); };
  h.showLine = [](uint16_t line) {
    if (dr_srcModule) ModuleOpenFile(static_cast<DWORD>(DrKey(dr_srcModule, dr_srcFile)), nullptr, line, 0);
  };
  h.statements = [](uint16_t line) {
    if (!dr_srcModule) return std::vector<dbg::TargetAddrRec>();
    return SrcView::LineStatements(dr_srcModule, ::Session::SourceName(dr_srcModule, dr_srcFile), line);
  };
  h.programLoaded = [] { return ::Session::Loaded() && !g.running; };
  h.sendCommand = std::move(send);
  h.setProgramCounter = [](uint32_t address) {
    if (!::Session::SetProgramCounter(address)) return false;
    Trace("session: execution point set at 0x%08X", address);
    // The call chain from the new position: the source window's markers follow it.
    RegSetRec r;
    FpuBlockRec fpu;
    if (Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &fpu)) {
      uint16_t error = 0;
      CallList::BuildFromRegisters(r.eip, r.ebp, r.esp, &error);
      CallWin::SetChainStatus(error);
    }
    DrShowPosition();
    return true;
  };
  SrcCmd::SetHost(std::move(h));
}

// The editor's debugger commands on a source line: the show commands and set next statement.
bool DrSourceLineCommand(uint16_t module, uint16_t file, intptr_t op, intptr_t line) {
  void (*command)() = nullptr;
  switch (op) {
    case 0x32: command = SrcCmd::ShowCodeAddress; break;
    case 0x33: command = SrcCmd::ShowAssembly; break;
    case 0x34: command = SrcCmd::ShowFunctions; break;
    case 0x35: command = SrcCmd::ShowMemory; break;
    case 0x36: command = SrcCmd::ShowData; break;
    case 0x30: command = SrcCmd::SetNextStatement; break;
    default: return false;
  }
  dr_srcModule = module;
  dr_srcFile = file;
  CursorLine::Set(static_cast<uint16_t>(line));
  command();
  ::ViewMgr::FlushAndUpdate();
  return true;
}

// The assembly view's margin: its procedures work on the current line of the current assembly
// view (a breakpoint moved or copied there, the program run to it, its execution point set there).
bool DrAsmLine(uint32_t* address, uint16_t* module = nullptr) {
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || v->kind != 8 || !::Session::Loaded() || g.running) return false;
  dbg::TargetAddrRec a;
  uint16_t m = 0;
  if (!AsmWin::GetLine(v->currentLine, &a, &m)) return false;
  *address = a.offset;
  if (module) *module = m;
  return true;
}
bool DrAsmBreakpointAtLine() {
  uint32_t a = 0;
  return DrAsmLine(&a) && Breakpoints::At(a) != nullptr;
}
bool DrAsmExecutionAtLine() {
  uint32_t a = 0;
  return DrAsmLine(&a) && ::Session::Position().eip == a;
}
void DrAsmRunToLine() {
  uint32_t a = 0;
  if (!DrAsmLine(&a)) return;
  Trace("session: debugger operation: run to 0x%08X", a);
  DrRunAsync([a] { return ::Session::RunTo(a); });
}
void DrAsmSetExecutionPoint() {
  uint32_t a = 0;
  if (!DrAsmLine(&a)) return;
  RegSetRec r;
  FpuBlockRec fpu;
  if (!Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &fpu)) return;
  r.eip = a;
  if (!Win32Dbg::SetRegisters(&r)) return;
  Trace("session: execution point set at 0x%08X", a);
  AsmWin::FollowExecution();
  DrRepaintMarkers();
}
void DrAsmClearBreakpoint() {
  uint32_t a = 0;
  if (DrAsmLine(&a) && Breakpoints::Remove(a)) Trace("session: breakpoint removed at 0x%08X", a);
  DrBreakpointsChanged();
}
void DrAsmSetBreakpoint() {
  uint32_t a = 0;
  uint16_t module = 0;
  if (!DrAsmLine(&a, &module)) return;
  Breakpoints::BreakRec r;
  r.module = module;
  r.address = a;
  const ::Session::Where w = ::Session::PositionOf(a);
  r.line = w.lineStart ? w.line : 0;
  if (Breakpoints::SetCode(r)) Trace("session: breakpoint set at 0x%08X", a);
  DrBreakpointsChanged();
}

intptr_t DrKey(uint16_t module, uint16_t file);

void DrSetHost() {
  if (dr_hostSet) return;
  dr_hostSet = true;
  ::Session::Host h;
  h.addError = [](int kind, const std::string& text) {
    Trace("session: debugger error: %s", text.c_str());
    AddError(kind, "", 432, text.c_str());
    ShowErrorView(1, 1);
  };
  h.showStatus = [](const std::string& text) {
    // The trace names the module without its folder (where the program was compiled).
    std::string shown = text;
    const size_t colon = text.find(": ");
    if (colon != std::string::npos) {
      const std::string name = text.substr(colon + 2);
      const size_t slash = name.find_last_of("\\/");
      if (slash != std::string::npos) shown = text.substr(0, colon + 2) + name.substr(slash + 1);
    }
    Trace("session: status \"%s\"", shown.c_str());
    HostLink::SetStateText(text.c_str());
  };
  h.warningBox = [](const std::string& text) {
    Trace("session: debugger warning: %s", text.c_str());
    MessageBoxA(g.windowTable[0], text.c_str(), Edition::ProductCaption(), MB_OK | MB_ICONEXCLAMATION);
  };
  h.logText = [](const std::string& text) {
    Trace("session: debugger log: %s", text.c_str());
    // The program's debug messages are the trace view's lines (and the trace file's).
    TraceRing::Add(11, static_cast<int>(text.size()), text.c_str());
  };
  h.logLine = [](const std::string& text) {
    Trace("session: debugger log: %s", text.c_str());
    std::lock_guard<std::mutex> lock(dr_logLock);
    if (dr_logLines.size() >= kLogLinesKept) dr_logLines.pop_front();
    dr_logLines.push_back(text);
  };
  ::Session::SetHost(h);
  AsmMargin::SetLineProcs({DrAsmBreakpointAtLine, DrAsmExecutionAtLine, DrAsmRunToLine, DrAsmSetExecutionPoint,
                           DrAsmClearBreakpoint, DrAsmSetBreakpoint});
  // The assembly view's source lines come from the editor's buffers through the file server (a
  // file the debug information names is found beside the program as the source window finds it).
  Disasm::SourceFiles files;
  files.open = [](std::string& name) -> void* {
    std::string path = DrWindowsPath(name);
    const std::string program = ::Session::ProgramPath();
    const size_t slash = program.find_last_of('\\');
    if (slash != std::string::npos && DrExists(program.substr(0, slash + 1) + DrBase(path)))
      path = program.substr(0, slash + 1) + DrBase(path);
    char buffer[MAX_PATH] = {};
    lstrcpynA(buffer, path.c_str(), sizeof buffer);
    LiaisonFileHandle handle = nullptr;
    if (FileServerOpen(&handle, buffer, 0) != 0 || !handle) return nullptr;
    return handle;
  };
  files.getLine = [](void* handle, int index) { return FileServerGetline(static_cast<LiaisonFileHandle>(handle), int16_t(index)); };
  files.close = [](void* handle) { FileServerClose(static_cast<LiaisonFileHandle>(handle)); };
  Disasm::SetSourceFiles(std::move(files));
  // The call and thread views' commands open sources and show views as the menus do.
  auto send = [](unsigned id) { SendMessageA(g.windowTable[0], WM_COMMAND, id, 0); };
  CallWin::SetNativeHost({[](dbg::TargetAddrRec code, bool caller) {
                            // an outer call's code address is its return address, after the call
                            const ::Session::Where w = ::Session::PositionOf(caller && code.offset ? code.offset - 1 : code.offset);
                            // no window record: the editor opens the file in its own window or
                            // brings the one that shows it to the front
                            return w.line && w.module &&
                                   ModuleOpenFile(static_cast<DWORD>(DrKey(w.module, w.file)), nullptr, w.line, 0) != 0;
                          },
                          send});
  ThreadWin::SetCommandSender(send);
  DataWin::SetMethodSourceHost([](dbg::TargetAddrRec code) {
    const ::Session::Where w = ::Session::PositionOf(code.offset);
    return w.line && w.module && ModuleOpenFile(static_cast<DWORD>(DrKey(w.module, w.file)), nullptr, w.line, 0) != 0;
  });
  InstallSourceCommands(send);
  // The module view keeps the project window's module list and opens a module's source as the
  // call view does.
  ModWin::SetHost({[] {
                     if (!g.projectOpen) return std::string();
                     char name[MAX_PATH] = {};
                     GETPROJECTNAME(name);
                     return std::string(name);
                   },
                   [](uint16_t module) { return ModuleOpenFile(static_cast<DWORD>(DrKey(module, 0)), nullptr, 1, 0) != 0; },
                   send, [send] { send(216); }, [] { CLEARMODULELIST(); }, [](bool on) { SETMODULELISTREDRAW(on ? 1 : 0); }});
  ProcWin::SetHost({[](dbg::TargetAddrRec start) {
                      const ::Session::Where w = ::Session::PositionOf(start.offset);
                      return w.line && w.module && ModuleOpenFile(static_cast<DWORD>(DrKey(w.module, w.file)), nullptr, w.line, 0) != 0;
                    },
                    send});
}

// After a run: the end of the program, or the stop shown.

// The Java session: the engine runs the program; the source windows' key of a Java file is the
// module 0xFFFF (no native module has it) with the file's index in dr_javaFiles above.
bool dr_java = false;
// The Java program has ended: its session stands (the caption says "ended") until Stop Debugging
// or the next start, with nothing of the program left to show or run.
bool dr_javaEnded = false;
std::vector<std::string> dr_javaFiles;
std::string dr_javaProgram, dr_javaExecFile;
// The class path root of the program: its class file's folder less one folder per package level.
std::string dr_javaRoot;
int dr_javaExecLine = 0;
constexpr intptr_t kJavaModule = 0xFFFF;

bool DrSameFile(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

intptr_t DrJavaKey(const std::string& file) {
  for (size_t i = 0; i < dr_javaFiles.size(); ++i)
    if (DrSameFile(dr_javaFiles[i], file)) return kJavaModule | intptr_t(i) << 16;
  dr_javaFiles.push_back(file);
  return kJavaModule | intptr_t(dr_javaFiles.size() - 1) << 16;
}
const std::string* DrJavaFile(intptr_t key) {
  if ((key & 0xFFFF) != kJavaModule) return nullptr;
  size_t i = size_t((key >> 16) & 0xFFFF);
  return i < dr_javaFiles.size() ? &dr_javaFiles[i] : nullptr;
}

// The engine's lines go to the error view, tabs expanded to stops of eight columns.
void DrJavaLine(const char* line) {
  std::string out;
  for (const char* p = line; p && *p; ++p) {
    if (*p == '\n' || *p == '\r') continue;
    if (*p == '\t') {
      do out += ' ';
      while (out.size() % 8);
    } else {
      out += *p;
    }
  }
  Trace("session: java engine: %s", out.c_str());
  // The error view belongs to the main window's thread: the lines of the engine's other threads
  // (the preload thread, a run's) are posted to it.
  HWND main = g.windowTable[0];
  if (main && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) {
    AddError(0, "", 432, out.c_str());
    ShowErrorView(1, 1);
  } else {
    JavaDbg::PostErrorText(out);
  }
}

// A breakpoint in the engine: the class of the file from the source index, then the line.
// The class of a source file under the class path root: root\pkg\File.java is "pkg.File"; empty
// for a file elsewhere (the engine then takes the file's name).
std::string DrJavaClassOf(const std::string& file) {
  if (dr_javaRoot.empty() || file.size() <= dr_javaRoot.size() + 5 ||
      lstrcmpiA(file.substr(0, dr_javaRoot.size()).c_str(), dr_javaRoot.c_str()) != 0)
    return "";
  std::string cls = file.substr(dr_javaRoot.size(), file.size() - dr_javaRoot.size() - 5);
  for (char& c : cls)
    if (c == '\\') c = '.';
  return cls;
}

// The entry's breakpoint placed in the engine (a temporary one, which the next run takes away
// again: kind 1); false when the engine has no code there.
bool DrJavaPlant(const JavaBptStore::Entry& b, int kind = 0) {
  std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
  int n = 0;
  const std::string klass = b.klass.empty() ? DrJavaClassOf(b.file) : b.klass;
  VESrcIndexRec* list = VEGetSrcInfoIndexList(b.file.c_str(), klass.empty() ? nullptr : klass.c_str(), &n);
  if (!list) return false;
  VESrcInfoRec* rec = VENewSrcInfo();
  bool ok = VEGetSrcInfoOfIndex(&list->key, rec) == 0 && VESetSrcBpt(kind, rec, b.line, 1, 0) == 0;
  VEFreeSrcInfo(rec);
  VEFreeSrcInfoIndexList(list);
  return ok;
}

// Whether an engine breakpoint (its class, source file and line) is the store's entry: the entry
// file's class, or a class whose source file has the entry file's name when the class is not known.
bool DrJavaIsEntry(const JavaBptStore::Entry& b, const char* cls, const char* file, int line) {
  if (line != b.line) return false;
  const std::string klass = b.klass.empty() ? DrJavaClassOf(b.file) : b.klass;
  const std::string base = b.file.substr(b.file.find_last_of("\\/") + 1);
  return klass.empty() ? file && lstrcmpiA(file, base.c_str()) == 0 : cls && klass == cls;
}

// The engine's breakpoints that `drop` answers true for taken out (a breakpoint removed while the
// program stands stops it no more).
void DrJavaUnplantIf(const std::function<bool(const char* cls, const char* file, int line)>& drop) {
  std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
  VESrcInfoRec* rec = VENewSrcInfo();
  for (int n = VEGetBptCount() - 1; n >= 0; --n) {
    int line = 0;
    if (VEGetSrcInfoFromBpt(n, rec, &line, nullptr) != 0) continue;
    if (drop(VEGetRefString(rec->className), VEGetRefString(rec->fileName), line)) VEClearBpt(n);
  }
  VEFreeSrcInfo(rec);
}

// The engine's breakpoints at an entry's line taken out.
void DrJavaUnplant(const JavaBptStore::Entry& b) {
  DrJavaUnplantIf([&b](const char* cls, const char* file, int line) { return DrJavaIsEntry(b, cls, file, line); });
}

// The engine's breakpoints the store no longer holds taken out (the breakpoint view deleted them).
void DrJavaUnplantUnlisted() {
  DrJavaUnplantIf([](const char* cls, const char* file, int line) {
    for (size_t i = 0; i < JavaBptStore::Count(); ++i)
      if (DrJavaIsEntry(*JavaBptStore::Nth(i), cls, file, line)) return false;
    return true;
  });
}

// The folder under the class path root that holds a class's package ("pkg.sub.Name": pkg\sub\).
std::string DrPackageFolder(const std::string& cls) {
  std::string pkg = cls.find('.') == std::string::npos ? "" : cls.substr(0, cls.rfind('.') + 1);
  for (char& c : pkg)
    if (c == '.') c = '\\';
  return pkg;
}

// The program's class path root: the class file's folder, one folder up per level of the package
// of the class that stands at the start (main's).
void DrFindJavaRoot() {
  dr_javaRoot = dr_javaProgram.substr(0, dr_javaProgram.find_last_of('\\') + 1);
  VECallEntryRec* calls = nullptr;
  int n = 0;
  const int code = VEGetCallList(&calls, &n);
  if ((code != 0 && code != 3) || n < 1) return;
  const char* cls = VEGetRefString(calls[n - 1].className);
  for (const char* p = cls; p && *p; ++p)
    if (*p == '.' && dr_javaRoot.size() > 1) dr_javaRoot.resize(dr_javaRoot.find_last_of('\\', dr_javaRoot.size() - 2) + 1);
}

// The Java program's call chain for the call view: the engine's call list while it stands.
CallWin::JavaChain DrJavaChain() {
  CallWin::JavaChain chain;
  if (!dr_java) return chain;
  if (dr_javaEnded) {
    chain.state = CallWin::JavaState::Ended;
    return chain;
  }
  chain.state = g.running ? CallWin::JavaState::Running : CallWin::JavaState::Stopped;
  if (g.running) return chain;
  std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
  VECallEntryRec* calls = nullptr;
  int n = 0;
  const int code = VEGetCallList(&calls, &n);
  if (code != 0 && code != 3) {
    chain.state = CallWin::JavaState::Running;  // the engine is busy: no call chain now
    return chain;
  }
  for (int i = 0; i < n; ++i) {
    const char* method = VEGetRefString(calls[i].method);
    const char* cls = VEGetRefString(calls[i].className);
    // the entry's first word: the machine's frame id (the code address of a native frame)
    chain.calls.push_back({method ? method : "", cls ? cls : "", calls[i].frameId});
  }
  return chain;
}

// The data view's items of a list of values (a frame's, an object's or an array's members).
void DrJavaItems(const std::vector<JavaDbg::WatchResult>& list, DataWin::JavaData* data) {
  data->stopped = true;
  for (const JavaDbg::WatchResult& w : list)
    data->items.push_back({w.expression, w.type, w.value, w.evaluable, w.members, w.reference});
}

// A level of members for the data view (an array's: the elements fetched).
void DrJavaLevel(const JavaDbg::MemberList& list, DataWin::JavaData* level) {
  DrJavaItems(list.items, level);
  level->array = list.array;
  level->length = list.length;
  level->first = list.first;
}

// The call whose data the data view lists (0 the innermost; the call view's Show Data chooses
// another, each stop goes back to the innermost).
int dr_javaFrame = 0;

// The frame the data view lists among n calls (the innermost when the chosen one is gone).
int DrJavaFrameOf(int n) { return dr_javaFrame >= 0 && dr_javaFrame < n ? dr_javaFrame : 0; }

// The data of the Java program's chosen frame for the data view, as the engine lists it.
DataWin::JavaData DrJavaData() {
  DataWin::JavaData data;
  data.ended = dr_java && dr_javaEnded;
  if (!dr_java || dr_javaEnded || g.running) return data;
  std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
  VECallEntryRec* calls = nullptr;
  int n = 0;
  const int code = VEGetCallList(&calls, &n);
  if ((code != 0 && code != 3) || n < 1) return data;
  const int f = DrJavaFrameOf(n);
  data.stopped = true;
  const char* method = VEGetRefString(calls[f].method);
  data.title = method ? method : "";
  JavaDbg::MemberList list;
  if (JavaDbg::DataMembers(calls[f].context, false, 0, nullptr, 0, {}, &list) == 0) DrJavaItems(list.items, &data);
  return data;
}

// The Java program's threads for the thread view, as the engine lists them.
ThreadWin::JavaThreads DrJavaThreads() {
  ThreadWin::JavaThreads list;
  list.ended = dr_java && dr_javaEnded;
  if (!dr_java || dr_javaEnded || g.running) return list;
  std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
  VEThreadEntryRec* threads = nullptr;
  int n = 0;
  list.code = VEGetThreadList(&threads, &n, &list.current);
  if (list.code != 0 && list.code != 3) return list;
  for (int i = 0; i < n; ++i) {
    const char* name = VEGetRefString(threads[i].name);
    const char* group = VEGetRefString(threads[i].group);
    list.threads.push_back({name ? name : "", group ? group : ""});
  }
  return list;
}

// The watch window's list: every watch evaluated at the stop (none while the program runs).
DataWin::JavaData DrJavaWatches() {
  DataWin::JavaData data;
  data.ended = dr_java && dr_javaEnded;
  if (!dr_java || dr_javaEnded || g.running || JavaDbg::IsUnavailable()) return data;
  DrJavaItems(JavaDbg::EvaluateWatches(), &data);
  return data;
}

// A level of a watch's members (the path of lines entered from the watch list).
int DrJavaWatchMembers(const std::vector<uint16_t>& path, const DataWin::JavaRange& range, DataWin::JavaData* level) {
  if (!dr_java || dr_javaEnded || g.running || JavaDbg::IsUnavailable()) return 2;
  JavaDbg::MemberList list;
  const int code = JavaDbg::WatchMembers(path, {range.first, range.last}, &list);
  if (code == 0) DrJavaLevel(list, level);
  return code;
}

// A level of the objects and arrays of the Java program's innermost frame (the path of lines
// entered from its data list).
int DrJavaDataMembers(const std::vector<uint16_t>& path, const DataWin::JavaRange& range, DataWin::JavaData* level) {
  if (!dr_java || dr_javaEnded || g.running || JavaDbg::IsUnavailable() || path.empty()) return 2;
  std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
  VECallEntryRec* calls = nullptr;
  int n = 0;
  const int code = VEGetCallList(&calls, &n);
  if ((code != 0 && code != 3) || n < 1) return 2;
  JavaDbg::MemberList list;
  const int walked = JavaDbg::DataMembers(calls[DrJavaFrameOf(n)].context, false, 0, path.data(), path.size(),
                                          {range.first, range.last}, &list);
  if (walked == 0) DrJavaLevel(list, level);
  return walked;
}

// The call view's Show Source on a Java call: its class's source file (its package's folder
// under the class path root) opened at the call's line.
bool DrJavaCallSource(size_t i) {
  if (!dr_java || dr_javaEnded || g.running) return false;
  std::string path;
  int line = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
    VESrcInfoRec* rec = VENewSrcInfo();
    if (VEGetSrcInfoFromCall(static_cast<int>(i), rec, &line, nullptr) == 0) {
      const char* cls = VEGetRefString(rec->className);
      const char* file = VEGetRefString(rec->fileName);
      if (file && *file) path = dr_javaRoot + DrPackageFolder(cls ? cls : "") + file;
    }
    VEFreeSrcInfo(rec);
  }
  if (path.empty() || line < 1) return false;
  Trace("session: call %zu's source %s line %d", i + 1, path.c_str(), line);
  char text[MAX_PATH];
  lstrcpynA(text, path.c_str(), sizeof text);
  PlugInOpenFileDlg(text, nullptr, line, 0);
  return true;
}

// The call view's Show Data on a Java call: the data view lists that call's data from its top.
bool DrJavaCallData(size_t i) {
  if (!dr_java || dr_javaEnded || g.running) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
    VECallEntryRec* calls = nullptr;
    int n = 0;
    const int code = VEGetCallList(&calls, &n);
    if ((code != 0 && code != 3) || static_cast<int>(i) >= n) return false;
  }
  dr_javaFrame = static_cast<int>(i);
  Trace("session: the data view shows call %zu's data", i + 1);
  DataWin::ResetJavaLevels();
  return true;
}

// The thread view's Show on a Java thread: the engine's context is the thread it stopped in, so
// that thread's innermost call is shown (its source, its data); another thread beeps.
bool DrJavaThreadShow(size_t i) {
  if (!dr_java || dr_javaEnded || g.running) return false;
  const ThreadWin::JavaThreads list = DrJavaThreads();
  if ((list.code != 0 && list.code != 3) || static_cast<int>(i) != list.current) {
    MessageBeep(static_cast<UINT>(-1));
    return false;
  }
  DrJavaCallSource(0);
  dr_javaFrame = 0;
  DataWin::ResetJavaLevels();
  return true;
}

// The views of the Java session follow a stop, a run or the end.
void DrJavaViews() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    CallWin::SetJavaSource({[] { return dr_java || g.javaSession != 0; }, DrJavaChain, DrJavaCallSource, DrJavaCallData});
    DataWin::SetJavaSource({[] { return dr_java || g.javaSession != 0; }, DrJavaData, DrJavaDataMembers});
    ThreadWin::SetJavaSource({[] { return dr_java || g.javaSession != 0; }, DrJavaThreads, DrJavaThreadShow});
    DataWin::SetJavaWatchSource({[] { return dr_java || g.javaSession != 0; }, DrJavaWatches,
                                 [](uint16_t n) { JavaDbg::DeleteWatch(n); }, DrJavaWatchMembers});
    // The watch window's Add Expression Watch, Clear All Watches, Child, Parent and Variable
    // Level (their Java codes).
    ViewCmdTable::Install(235, JavaDbg::AddWatchCommand);
    ViewCmdTable::Install(237, DataWin::WatchChild);
    ViewCmdTable::Install(238, DataWin::WatchParent);
    ViewCmdTable::Install(239, DataWin::WatchTop);
    ViewCmdTable::Install(236, [] {
      JavaDbg::FreeWatches();
      ::ViewMgr::RefreshKinds(1u << 19);
    });
  }
  ::ViewMgr::RefreshKinds(1u << 4 | 1u << 5 | 1u << 18 | 1u << 19);
  ::ViewMgr::FlushAndUpdate();
}

// Where the program stands: frame 0's file (its package's folder under the class path root) and
// line; the expressions are compiled there.
void DrJavaShowPosition() {
  std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
  dr_javaExecFile.clear();
  dr_javaExecLine = 0;
  dr_javaFrame = 0;  // a stop shows the innermost call's data
  VECallEntryRec* calls = nullptr;
  int n = 0;
  int code = VEGetCallList(&calls, &n);
  VESrcInfoRec* rec = VENewSrcInfo();
  int line = 0;
  if ((code == 0 || code == 3) && n > 0 && VEGetSrcInfoFromCall(0, rec, &line, nullptr) == 0) {
    std::string cls = VEGetRefString(rec->className) ? VEGetRefString(rec->className) : "";
    std::string file = VEGetRefString(rec->fileName) ? VEGetRefString(rec->fileName) : "";
    dr_javaExecFile = dr_javaRoot + DrPackageFolder(cls) + file;
    dr_javaExecLine = line;
    Trace("session: debugger stopped at %s line %d in %s", file.c_str(), line, VEGetRefString(calls[0].method));
    ShowExecPos(1, line, dr_javaExecFile.c_str());
  }
  VEFreeSrcInfo(rec);
  JavaDbg::SetStop(dr_javaExecFile, dr_javaExecLine);
  DrRepaintMarkers();
  DrJavaViews();
}

// The Java program has ended: the session stands with nothing of the program left. The log notes
// the end, the views are empty lines, the levels entered in the data and watch views are
// forgotten, the run commands are back (they say that the program ended) and the caption says
// "ended"; Stop Debugging ends the session, Start Debugging runs the program again.
void DrJavaEnded() {
  Trace("session: java program ended");
  dr_javaEnded = true;
  JavaDbg::SetEnded(true);
  DrRunning(false);
  {
    std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
    dr_javaExecFile.clear();
    dr_javaExecLine = 0;
    dr_javaFrame = 0;
  }
  JavaDbg::SetStop("", 0);
  ShowExecPos(0, 0, "");
  DrRepaintMarkers();
  ::ViewMgr::RequestUpdate(false, 49);
  ::ViewMgr::FlushRequest();
  DataWin::ResetJavaLevels();
  DrJavaViews();
  HostLink::SetStateText("ended");
}

// A run command after the Java program's end runs nothing: the log says that the program ended.
void DrJavaRefuseEnded(UINT id) {
  Trace("session: command %u refused: the java program has ended", id);
  ::ViewMgr::RequestUpdate(false, 49);
  ::ViewMgr::FlushRequest();
  HostLink::SetStateText("ended");
  MessageBeep(MB_ICONEXCLAMATION);
}

void DrJavaAfter(int code) {
  if (code == 7 || code == 9) {
    DrJavaEnded();
    return;
  }
  DrRunning(false);
  DrJavaShowPosition();
  // The caption names the stop once the stop is shown: whoever waits for it finds the source
  // window at the stop's line already.
  HostLink::SetStateText(code == 5 ? "exception" : "break");
}

// The stop-status of a stop: breakpoint triggered, line step, protection fault (an exception),
// break button, DLL load, watchpoint triggered, else stopped.
int DrStopStatus(::Session::Stop kind) {
  switch (kind) {
    case ::Session::Stop::Breakpoint: return 35;
    case ::Session::Stop::Step: return 36;
    case ::Session::Stop::Exception: return 30;
    case ::Session::Stop::Break: return 44;
    case ::Session::Stop::DllLoaded: return 33;
    case ::Session::Stop::Watchpoint: return 40;
    default: return 2;
  }
}

// A Java run goes on a thread of its own, which holds the run lock until the engine answers (data
// tips wait meanwhile); the main window's message loop goes on, so Break reaches the engine, and
// gets kRunOverMessage at the stop.
struct JavaRunThread {
  std::thread thread;
  // a run still in flight when the process ends is left to the end
  ~JavaRunThread() {
    if (thread.joinable()) thread.detach();
  }
};
JavaRunThread dr_javaRunThread;
std::thread& dr_javaRun = dr_javaRunThread.thread;
std::atomic<int> dr_javaCode{0};
bool dr_javaAwaiting = false;
bool dr_javaFront = false;  // a break asked for: the main window comes to the front at the stop

void DrJavaJoin() {
  if (dr_javaRun.joinable()) dr_javaRun.join();
}

void DrJavaRunAsync(int mode) {
  HostLink::SetStateText("run");
  ShowExecPos(0, 0, "");
  DrRunning(true);
  DrRepaintMarkers();
  // No expression is evaluated until the program stands again.
  JavaDbg::SetStop("", 0);
  DrJavaJoin();
  dr_javaAwaiting = true;
  HWND main = g.windowTable[0];
  dr_javaRun = std::thread([mode, main] {
    int code;
    {
      std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
      VEStopRec stop{};
      code = VEGo(mode, &stop);
    }
    dr_javaCode = code;
    PostMessageA(main, kRunOverMessage, 0, 0);
  });
}

// The lines for the debugger's log that came during the run (a breakpoint's log text at each
// hit that acts): the log view takes them once the run is over, on this thread.
void DrFlushLogLines() {
  std::deque<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(dr_logLock);
    lines.swap(dr_logLines);
  }
  for (const std::string& line : lines) {
    Kernel::WriteString(static_cast<int>(line.size()) - 1, line.c_str());
    Kernel::WriteLn();
  }
}

void DrAfter(const ::Session::StopInfo& s) {
  DrFlushLogLines();
  const char* state = "";
  switch (s.kind) {
    case ::Session::Stop::Ended:
      Trace("session: program ended with code %u", s.exitCode);
      // The log says that the program ended before the session's views go.
      HostLink::SetStateText("");
      ::ViewMgr::RequestUpdate(false, 49);
      ::ViewMgr::FlushRequest();
      End();
      return;
    case ::Session::Stop::Exception:
      Trace("session: program stopped by exception 0x%08X", s.exception);
      state = "exception";
      break;
    case ::Session::Stop::Breakpoint: {
      state = "break";
      const ::Session::Where w = ::Session::Position();
      const Breakpoints::BreakRec* b = Breakpoints::At(w.eip);
      if (b && (b->limit > 1 || !b->condition.empty()))
        Trace("session: breakpoint at line %u acted on hit %u (pass count %u, condition \"%s\")", b->line, b->hits, b->limit,
              b->condition.c_str());
      break;
    }
    case ::Session::Stop::Break:
      Trace("session: program stopped by the break");
      state = "break";
      break;
    case ::Session::Stop::Watchpoint:
      Trace("session: program stopped by a watchpoint");
      state = "break";
      break;
    case ::Session::Stop::DllLoaded:
      Trace("session: %s", s.note.c_str());
      state = "break";
      ::ViewMgr::RequestShowText(false, static_cast<uint16_t>(s.note.size()), s.note.c_str());
      break;
    default:
      break;
  }
  DrRunning(false);
  // The call view's header names the stop's kind by the kernel's stop-status table.
  CallWin::SetStopStatus(DrStopStatus(s.kind));
  // The debugger's views follow the stop (the call list, the threads, the assembly view to the
  // execution point) and are painted afresh; the source markers then show the call lines.
  DbgViews::AfterStop();
  DrShowPosition();
  ::ViewMgr::FlushAndUpdate();
  // The caption names the stop once the stop is shown: whoever waits for it finds the views and
  // the source window at the stop already.
  HostLink::SetStateText(state);
  if (!s.message.empty()) {
    Trace("session: debugger warning: %s", s.message.c_str());
    MessageBoxA(g.windowTable[0], s.message.c_str(), Edition::ProductCaption(), MB_OK | MB_ICONEXCLAMATION);
  }
}

// A run on the run-step thread: the commands greyed and "run" in the caption meanwhile; the
// main window's message loop goes on and gets kRunOverMessage at the stop.
void DrRunAsync(std::function<::Session::StopInfo()> run) {
  DrRunning(true);
  HostLink::SetStateText("run");
  // The program no longer stands where the arrow shows: the execution line goes until the stop.
  ShowExecPos(0, 0, "");
  DrRepaintMarkers();
  // The program may end in this run, and its breakpoints with it.
  DrMirrorLineBreakpoints();
  HWND main = g.windowTable[0];
  dr_awaiting = true;
  if (!RunStep::Release(std::move(run), [main] { PostMessageA(main, kRunOverMessage, 0, 0); })) {
    dr_awaiting = false;
    Trace("session: run refused: a run goes on");
    DrRunning(false);
  }
}

// Key of a module and line-table file for the editor: module in the low word, file above.
intptr_t DrKey(uint16_t module, uint16_t file) { return static_cast<intptr_t>(module | uint32_t(file) << 16); }

intptr_t LookUpDebugFile(intptr_t name, intptr_t, intptr_t, intptr_t, intptr_t) {
  const char* text = reinterpret_cast<const char*>(name);
  if (dr_java && text && *text && !g.running) {
    const size_t n = std::strlen(text);
    if (n <= 5 || lstrcmpiA(text + n - 5, ".java") != 0) return 0;
    // A source link's class key ("pkg.File.java", "File.java"): the file in the package's folder
    // under the class path root.
    if (!std::strpbrk(text, "\\/:")) {
      const std::string key(text, n - 5);
      return DrJavaKey(dr_javaRoot + DrPackageFolder(key) + key.substr(key.rfind('.') + 1) + ".java");
    }
    // The editor may name the file as the project lists it (relative to the project's folder,
    // the current one during the session).
    char full[MAX_PATH];
    const DWORD got = GetFullPathNameA(text, sizeof full, full, nullptr);
    return DrJavaKey(got && got < sizeof full ? full : text);
  }
  if (!text || !*text || !::Session::Loaded() || g.running) return 0;
  uint16_t file = 0;
  const uint16_t module = ::Session::ModuleOfFile(text, &file);
  return module ? DrKey(module, file) : 0;
}

intptr_t GetModuleSourceFile(intptr_t key, intptr_t buffer, intptr_t size, intptr_t, intptr_t) {
  char* out = reinterpret_cast<char*>(buffer);
  if (const std::string* f = DrJavaFile(key)) {
    if (!out || size <= 0 || !dr_java) return 0;
    lstrcpynA(out, f->c_str(), static_cast<int>(size));
    return 1;
  }
  if (!out || size <= 0 || !::Session::Loaded() || g.running) return 0;
  const std::string path = DrSourcePath(static_cast<uint16_t>(key & 0xFFFF), static_cast<uint16_t>((key >> 16) & 0xFFFF));
  if (path.empty()) return 0;
  lstrcpynA(out, path.c_str(), static_cast<int>(size));
  return 1;
}

intptr_t GetLineMarker(intptr_t key, intptr_t line, intptr_t, intptr_t, intptr_t) {
  // The breakpoints stay shown while the program runs: the session knows them without reading it.
  if (const std::string* f = DrJavaFile(key)) {
    if (!dr_java) return 0x20;
    return JavaBptStore::Has(*f, static_cast<int32_t>(line)) ? 0x84 : 0x20;
  }
  if (!::Session::Loaded()) return 0x20;
  const uint16_t module = static_cast<uint16_t>(key & 0xFFFF);
  if (g.running) return DrRunMarkerAt(module, static_cast<uint16_t>(line));
  return DrMarkerOf(Breakpoints::AtLine(module, static_cast<uint16_t>(line)));
}

intptr_t GetExecMarker(intptr_t key, intptr_t line, intptr_t, intptr_t, intptr_t) {
  if (const std::string* f = DrJavaFile(key)) {
    const bool stopped = dr_java && !g.running;
    const char marker = SrcWin::JavaLineMarker(stopped, stopped && DrSameFile(dr_javaExecFile, *f),
                                               static_cast<int32_t>(line), static_cast<int32_t>(dr_javaExecLine));
    return marker == ' ' ? 0 : static_cast<uint8_t>(marker);
  }
  if (!::Session::Loaded() || g.running) return 0;
  // The execution line and the lines of the outer calls of the call chain.
  const char marker = SrcWin::LineMarker(static_cast<uint16_t>(key & 0xFFFF), static_cast<uint16_t>((key >> 16) & 0xFFFF),
                                         static_cast<uint16_t>(line));
  return marker == ' ' ? 0 : static_cast<uint8_t>(marker);
}

// Set Breakpoint at a source line: the Breakpoint dialog with the line's breakpoint (or a new
// one's defaults); on OK the breakpoint takes the pass count, the condition (compiled at its
// address: a text that does not compile is refused with the compiler's message and changes
// nothing) and what a hit does.
bool DrBreakpointDetails(const std::string& file, uint32_t address, uint16_t module, uint16_t line);

bool SetBreakpointAt(const std::string& file, uint16_t line) {
  uint32_t address = 0;
  uint16_t module = 0;
  if (!::Session::LineAddress(file, line, &address, &module)) {
    Trace("session: breakpoint refused: no code at line %d", static_cast<int>(line));
    MessageBeep(MB_ICONEXCLAMATION);
    return false;
  }
  return DrBreakpointDetails(file, address, module, line);
}

// The Breakpoint dialog for a code address (its module and source line, 0 for none).
bool DrBreakpointDetails(const std::string& file, uint32_t address, uint16_t module, uint16_t line) {
  DrBreakpointFields f;
  f.procedure = BptWin::DialogLocation(module, address);
  f.line = line;
  f.address = address;
  if (const Breakpoints::BreakRec* b = Breakpoints::At(address)) {
    f.limit = b->limit;
    f.condition = b->condition;
    f.log = (b->flags & Breakpoints::kLog) != 0;
    f.logText = b->logText;
    f.breaks = (b->flags & Breakpoints::kBreak) != 0;
  }
  dr_fields = &f;
  const INT_PTR answer = DialogBoxParamA(Startup::instance, "BREAKPOINTDLG", g.windowTable[0], DrBreakpointProc, 0);
  dr_fields = nullptr;
  if (answer != IDOK) return false;
  const bool created = !Breakpoints::At(address);
  if (created) {
    Breakpoints::BreakRec r;
    r.module = module;
    r.address = address;
    r.line = line;
    Breakpoints::SetCode(r);
  }
  std::string error;
  if (!Breakpoints::SetCondition(address, f.condition, f.limit, &error)) {
    if (created) Breakpoints::Remove(address);
    Trace("session: breakpoint condition refused: %s", error.c_str());
    // The compiler's text: the expression with a mark where it stopped, " : ", what it found.
    std::string why = error;
    const size_t colon = error.rfind(" : ");
    if (colon != std::string::npos) {
      why = error.substr(colon + 3);
      const size_t mark = error.find('\x1E');
      if (mark != std::string::npos && mark < colon) why += " after \"" + error.substr(0, mark) + "\"";
    }
    const std::string text = "The condition \"" + f.condition + "\" cannot be used: " + why + ".";
    MessageBoxA(g.windowTable[0], text.c_str(), Edition::ProductCaption(), MB_OK | MB_ICONEXCLAMATION);
    DrRepaintMarkers();
    return false;
  }
  Breakpoints::SetActions(address, static_cast<uint8_t>((f.log ? Breakpoints::kLog : 0) | (f.breaks ? Breakpoints::kBreak : 0)),
                          f.logText);
  Trace("session: breakpoint %s at %s line %d: pass count %u, condition \"%s\"%s%s", created ? "set" : "changed",
        DrBase(file).c_str(), static_cast<int>(line), f.limit, f.condition.c_str(), f.log ? ", log" : "",
        f.breaks ? ", break" : "");
  DrBreakpointsChanged();
  return true;
}

void DrPendingChanged();
const char* DrHostText(intptr_t text);

intptr_t DebugLineOperation(intptr_t key, intptr_t op, intptr_t line, intptr_t text, intptr_t) {
  if (const std::string* f = DrJavaFile(key)) {
    if (!dr_java || g.running || (op != kOpToggleBreakpoint && op != kOpRunToCursor)) return 0;
    const std::string file = *f;
    // The class the editor found around the line (empty: the file's own class).
    const std::string klass = DrHostText(text);
    if (dr_javaEnded && op == kOpToggleBreakpoint) {
      // The program has gone, its breakpoints stay: the store takes the change for the next start.
      const int32_t at = static_cast<int32_t>(line);
      // The line's entry of any class (the file's entry may name its class).
      bool removed = false;
      for (size_t i = 0; !removed && i < JavaBptStore::Count(); ++i) {
        const JavaBptStore::Entry e = *JavaBptStore::Nth(i);
        if (e.line == at && DrSameFile(e.file, file)) removed = JavaBptStore::Remove(e.file, e.klass, e.line);
      }
      if (!removed) JavaBptStore::Add(file, klass, at);
      Trace("session: breakpoint %s at %s line %d for the next start", removed ? "removed" : "set", DrBase(file).c_str(), at);
      DrPendingChanged();
      return 1;
    }
    if (dr_javaEnded) {
      Trace("session: run to cursor refused: the java program has ended");
      MessageBeep(MB_ICONEXCLAMATION);
      return 0;
    }
    if (op == kOpRunToCursor) {
      // A temporary breakpoint at the caret line, unless one of the store's stops the program
      // there already, then a run to it.
      const JavaBptStore::Entry b{file, klass, static_cast<int32_t>(line)};
      if (!JavaBptStore::Has(file, b.line) && !DrJavaPlant(b, 1)) {
        Trace("session: run to cursor refused: no code at %s line %d", DrBase(file).c_str(), static_cast<int>(line));
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
      }
      Trace("session: debugger operation: run to line %d", static_cast<int>(line));
      DrJavaRunAsync(2);
      return 1;
    }
    // The line's entry of whatever class it was set for.
    const JavaBptStore::Entry* set = nullptr;
    for (size_t i = 0; !set && i < JavaBptStore::Count(); ++i)
      if (const JavaBptStore::Entry* e = JavaBptStore::Nth(i); e->line == line && DrSameFile(e->file, file)) set = e;
    if (set) {
      const JavaBptStore::Entry gone = *set;
      JavaBptStore::Remove(gone.file, gone.klass, gone.line);
      DrJavaUnplant(gone);
      Trace("session: breakpoint removed at %s line %d", DrBase(file).c_str(), static_cast<int>(line));
      DrPendingChanged();
      return 1;
    }
    const JavaBptStore::Entry b{file, klass, static_cast<int32_t>(line)};
    if (!DrJavaPlant(b)) {
      Trace("session: breakpoint refused: no class of %s", DrBase(file).c_str());
      MessageBeep(MB_ICONEXCLAMATION);
      return 0;
    }
    JavaBptStore::Add(b.file, b.klass, b.line);
    Trace("session: breakpoint set at %s line %d%s%s", DrBase(file).c_str(), static_cast<int>(line),
          klass.empty() ? "" : " in class ", klass.c_str());
    DrPendingChanged();
    return 1;
  }
  if (!::Session::Loaded() || g.running) return 0;
  const uint16_t module = static_cast<uint16_t>(key & 0xFFFF);
  const uint16_t file = static_cast<uint16_t>((key >> 16) & 0xFFFF);
  const std::string name = ::Session::SourceName(module, file);
  if (op == kOpToggleBreakpoint && dr_details) {
    // Set Breakpoint: the editor named the caret line; the details are asked for there.
    dr_details = false;
    return SetBreakpointAt(name, static_cast<uint16_t>(line)) ? 1 : 0;
  }
  if (op == kOpToggleBreakpoint) {
    bool ok = false;
    const bool set = Breakpoints::Toggle(name, static_cast<uint16_t>(line), &ok);
    if (!ok) {
      Trace("session: breakpoint refused: no code at line %d", static_cast<int>(line));
      MessageBeep(MB_ICONEXCLAMATION);
      return 0;
    }
    Trace("session: breakpoint %s at %s line %d", set ? "set" : "removed", DrBase(name).c_str(), static_cast<int>(line));
    DrBreakpointsChanged();
    return 1;
  }
  if (op == kOpSetBreakpoint) return SetBreakpointAt(name, static_cast<uint16_t>(line)) ? 1 : 0;
  if (op == kOpClearBreakpoints) {
    Breakpoints::DeleteAllCode();
    Trace("session: breakpoints cleared");
    DrBreakpointsChanged();
    return 1;
  }
  if (op == kOpRunToCursor) {
    uint32_t address = 0;
    if (!::Session::LineAddress(name, static_cast<uint16_t>(line), &address, nullptr)) {
      Trace("session: run to cursor refused: no code at line %d", static_cast<int>(line));
      MessageBeep(MB_ICONEXCLAMATION);
      return 0;
    }
    Trace("session: debugger operation: run to line %d", static_cast<int>(line));
    DrRunAsync([address] { return ::Session::RunTo(address); });
    return 1;
  }
  if (DrSourceLineCommand(module, file, op, line)) return 1;
  Trace("session: debugger line operation %d at line %d", static_cast<int>(op), static_cast<int>(line));
  return 0;
}

// The editor's Query Value (and Show Data in a Java session): the expression at the caret,
// evaluated with the caret's line as the current source position, its value shown as Evaluate
// Expression shows it. The key names the module and file, the extra argument the line.
intptr_t EvaluateAtLine(intptr_t text, intptr_t key, intptr_t line, intptr_t, intptr_t) {
  const char* expression = reinterpret_cast<const char*>(text);
  if (!expression || !*expression || g.running) {
    MessageBeep(MB_ICONASTERISK);
    return 0;
  }
  if (DrJavaFile(key)) {
    if (!dr_java) return 0;
    Trace("session: evaluate \"%s\" at line %d", expression, static_cast<int>(line));
    JavaDbg::EvaluateDialog(expression);
    return 1;
  }
  if (!::Session::Loaded()) return 0;
  dr_srcModule = static_cast<uint16_t>(key & 0xFFFF);
  dr_srcFile = static_cast<uint16_t>((key >> 16) & 0xFFFF);
  if (line > 0) CursorLine::Set(static_cast<uint16_t>(line));
  Trace("session: evaluate \"%s\" at line %d", expression, static_cast<int>(line));
  ExprEval::Text(expression);
  return 1;
}

// The editor's command for the source window (46 toggle breakpoint, 8 run to cursor).
bool DrSourceCommand(int code) {
  HWND source = SourceWindow();
  if (!source) return false;
  LiaisonWindowRecord record{6, source};
  PlugInDoCommand(code, &record);
  return true;
}

HWND SourceWindowNow() { return SourceWindow(); }

}  // namespace

HWND (*dr_finder)() = nullptr;
void SetSourceWindowFinder(HWND (*finder)()) { dr_finder = finder; }
HWND SourceWindow() {
  if (dr_source && IsWindow(dr_source)) return dr_source;
  return dr_finder ? dr_finder() : nullptr;
}
void SetSourceWindow(HWND window) { dr_source = window; }

// The editor's breakpoints set while no program is debugged (or in a Java session): the
// pending list {file, class, line}. A native start turns them into the session's breakpoints.
namespace {

const char* DrHostText(intptr_t text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// The list changed: the markers of the source windows and the breakpoint views show it.
void DrPendingChanged() {
  DrRepaintMarkers();
  ::ViewMgr::RefreshKinds(1u << 14);
  ::ViewMgr::FlushAndUpdate();
}

intptr_t AddPendingBreakpoint(intptr_t file, intptr_t text, intptr_t line, intptr_t, intptr_t) {
  const std::string path = DrHostText(file);
  if (path.empty() || line <= 0) return 0;
  JavaBptStore::Add(path, DrHostText(text), static_cast<int32_t>(line));
  Trace("session: pending breakpoint set at %s line %d", DrBase(path).c_str(), static_cast<int>(line));
  DrPendingChanged();
  return 1;
}

intptr_t HasPendingBreakpoint(intptr_t file, intptr_t line, intptr_t, intptr_t, intptr_t) {
  return JavaBptStore::Has(DrHostText(file), static_cast<int32_t>(line)) ? 1 : 0;
}

intptr_t RemovePendingBreakpoint(intptr_t file, intptr_t text, intptr_t line, intptr_t, intptr_t) {
  const std::string path = DrHostText(file);
  // The entry of that class, else the line's entry of any class (the editor may not know it).
  bool removed = JavaBptStore::Remove(path, DrHostText(text), static_cast<int32_t>(line));
  for (size_t i = 0; !removed && i < JavaBptStore::Count(); ++i) {
    const JavaBptStore::Entry* e = JavaBptStore::Nth(i);
    if (e->line == line && DrSameFile(e->file, path)) removed = JavaBptStore::Remove(e->file, e->klass, e->line);
  }
  if (removed) {
    Trace("session: pending breakpoint removed at %s line %d", DrBase(path).c_str(), static_cast<int>(line));
    DrPendingChanged();
  }
  return removed ? 1 : 0;
}

intptr_t ClearPendingBreakpoints(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  JavaBptStore::Clear();
  Trace("session: pending breakpoints cleared");
  DrPendingChanged();
  return 1;
}

// True while the list is the project's whole list of source-line breakpoints (read from its file,
// or taken back from the last session): a line breakpoint of the program's own breakpoint file
// that is not on it was taken away while no program ran.
bool dr_pendingWhole = false;

// The source file and line of a session breakpoint; false for one without a line or file.
bool DrLineOf(const Breakpoints::BreakRec& b, std::string* file) {
  if (!b.line) return false;
  const ::Session::Where w = ::Session::PositionOf(b.address);
  if (!w.module) return false;
  *file = DrSourcePath(w.module, w.file);
  return !file->empty();
}

// The session's source-line breakpoints as a run starts: a program that ends by itself takes its
// breakpoints and symbols along before the end is seen here.
std::vector<JavaBptStore::Entry> dr_lineMirror;

void DrMirrorLineBreakpoints() {
  if (dr_java || !::Session::Loaded()) return;
  dr_lineMirror.clear();
  for (const Breakpoints::BreakRec& b : Breakpoints::All()) {
    std::string file;
    if (DrLineOf(b, &file)) dr_lineMirror.push_back({file, "", b.line});
  }
}

void DrTakeRunMarkers() {
  dr_runMarkers.clear();
  if (dr_java || !::Session::Loaded()) return;
  for (const Breakpoints::BreakRec& b : Breakpoints::All()) {
    if (!b.module || !b.line) continue;
    const bool known = std::any_of(dr_runMarkers.begin(), dr_runMarkers.end(), [&b](const DrRunMarker& m) {
      return m.module == b.module && m.line == b.line;
    });
    if (!known) dr_runMarkers.push_back({b.module, b.line, DrMarkerOf(Breakpoints::AtLine(b.module, b.line))});
  }
}

// The session's source-line breakpoints go back to the list as the program ends, so that the
// source windows keep showing them and the project keeps them.
void DrTakeBackLineBreakpoints() {
  DrMirrorLineBreakpoints();
  // Breakpoints that are not to outlive the session (the breakpoint file turned off) go with it.
  if (!DbgOptions::Get().lastBpt) {
    dr_lineMirror.clear();
    return;
  }
  for (const JavaBptStore::Entry& e : dr_lineMirror) JavaBptStore::Add(e.file, e.klass, e.line);
  dr_lineMirror.clear();
  // With a project open the list is the project's (another program debugged without one keeps
  // its own breakpoint file whole).
  char project[MAX_PATH + 1] = {};
  GETPROJECTNAME(project);
  dr_pendingWhole = project[0] != 0;
}

void ApplyPendingBreakpoints() {
  if (dr_pendingWhole) {
    std::vector<uint32_t> gone;
    for (const Breakpoints::BreakRec& b : Breakpoints::All()) {
      std::string file;
      if (DrLineOf(b, &file) && !JavaBptStore::Has(file, b.line)) gone.push_back(b.address);
    }
    for (uint32_t address : gone) {
      const ::Session::Where w = ::Session::PositionOf(address);
      Trace("session: breakpoint at %s line %u dropped: taken away while no program ran", w.fileName.c_str(), w.line);
      Breakpoints::Remove(address);
    }
  }
  size_t placed = 0;
  JavaBptStore::Apply([&placed](const JavaBptStore::Entry& b) {
    uint32_t address = 0;
    uint16_t module = 0;
    if (b.line <= 0 || b.line > 0xFFFF ||
        !::Session::LineAddress(b.file, static_cast<uint16_t>(b.line), &address, &module)) {
      Trace("session: pending breakpoint at %s line %d not placed: no code there", DrBase(b.file).c_str(), b.line);
      return false;
    }
    if (!Breakpoints::At(address)) {
      Breakpoints::BreakRec r;
      r.module = module;
      r.address = address;
      r.line = static_cast<uint16_t>(b.line);
      if (Breakpoints::SetCode(r)) ++placed;
    }
    return true;
  });
  // The session keeps them from here on (and its breakpoint file with them).
  if (placed) Trace("session: %u pending breakpoints placed", static_cast<unsigned>(placed));
  JavaBptStore::Clear();
}

}  // namespace

void LoadProjectBreakpoints(const char* projectName) {
  // A Java session keeps its own list until it ends (it saves it then).
  if (dr_java || !projectName || !*projectName) return;
  const std::string file = JavaBptStore::FileName(projectName);
  const size_t had = JavaBptStore::Count();
  dr_pendingWhole = JavaBptStore::Load(file);
  if (JavaBptStore::Count())
    Trace("session: %u source breakpoints from %s", static_cast<unsigned>(JavaBptStore::Count()), DrBase(file).c_str());
  if (had || JavaBptStore::Count()) DrPendingChanged();
}

void SaveProjectBreakpoints() {
  if (dr_java) return;
  if (!JavaBptStore::Save()) Trace("session: source breakpoints not saved");
}

void InstallHostProcs(sHostRecord& r) {
  r.pfnAddWatch = AddPendingBreakpoint;
  r.pfnHasWatch = HasPendingBreakpoint;
  r.pfnRemoveWatch = RemovePendingBreakpoint;
  r.pfnClearWatches = ClearPendingBreakpoints;
  r.pfnLookUpDebugFile = LookUpDebugFile;
  r.pfnGetModuleSourceFile = GetModuleSourceFile;
  r.pfnGetLineMarker = GetLineMarker;
  r.pfnGetExecMarker = GetExecMarker;
  r.pfnDebugLineOperation = DebugLineOperation;
  r.pfnEvaluateAtLine = EvaluateAtLine;
  // After the breakpoint list changed: the margins, the breakpoint views, then every view.
  r.pfnRefreshBreakpointViews = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
    DrRepaintMarkers();
    ::ViewMgr::RefreshKinds(1u << 14);
    ViewMgr::FlushAndUpdate();
    return 0;
  };
}

void ReadDebuggerOptions() {
  // The command line's option part: after the program's name (quoted or not).
  std::string line = GetCommandLineA() ? GetCommandLineA() : "";
  size_t at = line.find_first_not_of(' ');
  if (at != std::string::npos && line[at] == '"') {
    const size_t close = line.find('"', at + 1);
    at = close == std::string::npos ? line.size() : close + 1;
  } else if (at != std::string::npos) {
    at = line.find(' ', at);
  }
  const std::string args = at == std::string::npos || at >= line.size() ? std::string() : line.substr(at);
  const char* env = getenv("QTDOPT");
  const std::string text = DbgOptions::OptionText(env ? env : "", args);
  std::vector<std::string> errors;
  DbgOptions::Init(text, &errors);
  if (text.empty()) return;
  const DbgOptions::Settings& s = DbgOptions::Get();
  Trace("session: debugger options \"%s\": speed code %u, symbol-file cache %u pages, breakpoint file %s", text.c_str(),
        s.speedCode, s.cacheKb / 4u, s.lastBpt ? "read" : "not read");
  for (const std::string& e : errors) {
    Trace("session: debugger option refused: %s", e.c_str());
    MessageBoxA(g.windowTable[0], e.c_str(), Edition::ProductCaption(), MB_OK | MB_ICONEXCLAMATION);
  }
}

void InstallKernelHost() {
  DbgLink::HostProcs h;
  h.closeLogo = [] {
    // The start-up logo window of the services, when it is still up.
    if (HWND logo = FindWindowA("Peerline IDE Logo Class", nullptr)) SendMessageA(logo, WM_CLOSE, 0, 0);
  };
  h.paintStatus = [](const std::string& text, int colour) {
    // Painted by the window's own thread only (the run-step thread's texts are traced).
    HWND main = g.windowTable[0];
    if (main && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId())
      atrium::TitleBar::PaintStatus(main, text.c_str(), 79, colour, ViewPaint::NewLook());
    else
      Trace("session: debugger status \"%s\"", text.c_str());
  };
  h.updateCaption = [] { atrium::TitleBar::Refresh(true); };
  h.shownStatus = [](int* colour) {
    if (colour) *colour = atrium::TitleBar::StatusColorShown();
    return atrium::TitleBar::StatusTextShown();
  };
  h.assertDialog = [](int code, const char* message) {
    Trace("session: debugger assertion %d: %s", code, message);
    MessageBoxA(g.windowTable[0], message, "Assertion", MB_OK | MB_ICONHAND);
  };
  // The native list of the debugger settings (its names kept until the next call).
  h.exceptionTable = [] {
    static std::vector<std::string> names;
    std::vector<DbgOptions::ExceptionEntry> table;
    const int was = ExcList::Selected();
    ExcList::Select(ExcList::kNative);
    names.clear();
    for (const ExcList::ExceptionEntry& e : ExcList::Get()) names.push_back(e.name);
    size_t k = 0;
    for (const ExcList::ExceptionEntry& e : ExcList::Get()) table.push_back({e.code, e.action, names[k++].c_str()});
    ExcList::Select(was);
    return table;
  };
  DbgLink::Install(std::move(h));
  // The program's modules go to the project window's list.
  ModTable::SetProjectModuleSink([](const ModTable::ProjectModule& m) {
    PrjModuleRec rec;
    rec.module = m.module;
    lstrcpynA(rec.source, m.source.c_str(), sizeof rec.source);
    lstrcpynA(rec.symbolFile, m.symbolFile.c_str(), sizeof rec.symbolFile);
    rec.absent = m.absent ? 1 : 0;
    ADDENTRYTOPRJMODLIST(&rec);
  });
}

void SetBreakpointDetails(HWND source, void (*send)(int code, HWND window)) {
  if (!::Session::Loaded() || g.running || !source) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  // The editor turns the caret line's breakpoint on (and names its line) when it has none; when it
  // has one, its toggle names the line. Either way the details open for that line.
  dr_details = true;
  send(44, source);
  if (dr_details) send(46, source);
  dr_details = false;
}

bool Loaded() { return dr_java || ::Session::Loaded(); }
const std::string& ProgramPath() { return ::Session::ProgramPath(); }
const std::string& LoadedProgram() { return dr_java ? dr_javaProgram : ::Session::ProgramPath(); }

bool (*dr_prompt)(HWND, std::string*) = nullptr;
void SetProgramPrompt(bool (*prompt)(HWND owner, std::string* path)) { dr_prompt = prompt; }

bool AskProgram(HWND owner, std::string* path) {
  if (dr_prompt) return dr_prompt(owner, path);
  char file[MAX_PATH] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "Programs (*.exe)\0*.exe\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Program Name";
  ofn.lpstrDefExt = "exe";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameA(&ofn)) return false;
  *path = file;
  return !path->empty();
}

bool Start(const std::string& path, const std::string& args) {
  DrSetHost();
  const bool restart = ::Session::Loaded();
  if (restart) {
    Trace("session: earlier program ended for the start");
    if (!dr_java) DrTakeBackLineBreakpoints();
  }
  HostLink::SetStateText("");
  // The shell's start settings: the views' name display options (714, 715).
  SymRead::UndecorateNames = Options::Live().classDisplay ? 1 : 0;
  SymRead::UndecorateFull = Options::Live().altClassDisplay ? 1 : 0;
  if (!::Session::LoadProgram(path, args)) {
    if (restart) End();
    Trace("session: program not loaded: %s", path.c_str());
    return false;
  }
  Trace("session: program loaded: %s, %u breakpoints from its breakpoint file", DrBase(path).c_str(),
        static_cast<unsigned>(Breakpoints::All().size()));
  ApplyPendingBreakpoints();
  DrMirrorLineBreakpoints();
  g.programLoaded = 1;
  g.debugActive = 1;
  // The register view shows the floating-point registers when the target has them (the first
  // byte of its description).
  uint8_t caps[7] = {};
  TargetRegs::GetTargetCaps(caps);
  RegWin::SetShowFloatingPoint(caps[0] != 0);
  if (!g.debugMode) ViewWin::NotifyDebugStart();
  DrApply(MenuState::DebugCommands(DrContext(), true));
  DrRunning(true);
  // With Debug Start-up Code the program stays at its entry (main keeps a breakpoint).
  DrAfter(::Session::RunToMain(DbgLive::Get().debugStartup != 0));
  return ::Session::Loaded();
}

void DrJavaStop();

bool StartJava(const std::string& classFile, const std::string& args) {
  // A program still loaded (standing, or ended) is stopped first: the editor hears that it
  // stopped, and hears of the new start below.
  if (dr_java) {
    Trace("session: earlier java program ended for the start");
    DrJavaStop();
    if (g.debugMode) EditDebugNotification(2);
  }
  HostLink::SetStateText("");
  // The error view shows the lines of this program only.
  ClearErrorView();
  dr_javaProgram = classFile;
  VERegisterInfoCallBack(DrJavaLine);
  Trace("session: java program %s", classFile.c_str());
  if (!args.empty()) Trace("session: java program arguments \"%s\"", args.c_str());
  if (const int set = VESetCurrentApp(classFile.c_str(), args.empty() ? nullptr : args.c_str(), nullptr); set != 0) {
    Trace("session: java program refused by the engine (%d)", set);
    return false;
  }
  VEStopRec stop{};
  const int code = VEStartApp(1, &stop);
  if (code != 3) {
    Trace("session: java program not started: %s (code %d)", classFile.c_str(), code);
    // The engine's lines (in the Output window) say why; the box says that it did not start.
    VERegisterInfoCallBack(nullptr);
    VEStopApp(1);
    // The class file as the project names it: relative to the project's folder (the current one).
    std::string shown = classFile;
    char here[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryA(sizeof here, here);
    if (n && n < sizeof here) {
      std::string dir = here;
      if (!dir.empty() && dir.back() != '\\') dir += '\\';
      if (shown.size() > dir.size() && lstrcmpiA(shown.substr(0, dir.size()).c_str(), dir.c_str()) == 0) shown = shown.substr(dir.size());
    }
    const std::string text = "Cannot start Java application \"" + shown + "\" for debugging";
    MessageBoxA(g.windowTable[0], text.c_str(), "Vantorix Tesk", MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
    return false;
  }
  dr_java = true;
  DrFindJavaRoot();
  Trace("session: java program loaded: %s", DrBase(classFile).c_str());
  // The project's Java breakpoints, from its ".JBP" file; those the engine cannot place go.
  char project[MAX_PATH + 1] = {};
  GETPROJECTNAME(project);
  if (project[0]) {
    const std::string store = JavaBptStore::FileName(project);
    // The breakpoints set before the start join those of the file.
    std::vector<JavaBptStore::Entry> pending;
    for (size_t i = 0; i < JavaBptStore::Count(); ++i) pending.push_back(*JavaBptStore::Nth(i));
    JavaBptStore::Load(store);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) JavaBptStore::Add(it->file, it->klass, it->line);
    Trace("session: %u java breakpoints from %s", static_cast<unsigned>(JavaBptStore::Count()), DrBase(store).c_str());
  }
  JavaBptStore::Apply([](const JavaBptStore::Entry& b) {
    if (DrJavaPlant(b)) return true;
    Trace("session: breakpoint at %s line %d not planted", DrBase(b.file).c_str(), b.line);
    return false;
  });
  g.programLoaded = 1;
  g.debugActive = 1;
  // Each start tells the editor that a Java program was started, a restart too.
  if (!g.debugMode)
    ViewWin::NotifyDebugStart(true);
  else
    EditDebugNotification(4);
  DrApply(MenuState::DebugCommands(DrContext(), true));
  HostLink::SetStateText("break");
  DrRunning(false);
  DrJavaShowPosition();
  return true;
}

namespace {

// Animation: after each step of an animation that still runs, timer 1 of the main window starts
// the next step when the animate delay is over; a step onto an enabled breakpoint, or a stop of
// another kind (a breakpoint, the break, an exception, the program's
// end), ends the animation there.
void DrAnimateAfter(const ::Session::StopInfo& stop) {
  if (!g.animating) return;
  if (stop.kind != ::Session::Stop::Step || !::Session::Loaded()) {
    g.animating = 0;
    Trace("session: animation over at a stop of another kind");
    return;
  }
  // A step that lands on an enabled breakpoint ends the animation there, as a run would stop.
  const ::Session::Where w = ::Session::Position();
  const Breakpoints::BreakRec* b = Breakpoints::At(w.eip);
  if (b && (b->flags & Breakpoints::kEnabled) && (b->flags & Breakpoints::kBreak)) {
    g.animating = 0;
    Trace("session: animation over at the breakpoint at line %u", b->line);
    HostLink::SetStateText("break");
    return;
  }
  const UINT delay = std::max<UINT>(1, DbgLive::Get().animateDelay);
  if (!g.windowTable[0] || !SetTimer(g.windowTable[0], 1, delay, nullptr)) {
    g.animating = 0;
    Trace("session: animation over: no timer");
  }
}

}  // namespace

void RunOver() {
  if (dr_javaAwaiting) {
    dr_javaAwaiting = false;
    DrJavaJoin();
    if (dr_java) DrJavaAfter(dr_javaCode);
    if (std::exchange(dr_javaFront, false) && g.windowTable[0]) SetForegroundWindow(g.windowTable[0]);
    if (dr_atStop) std::exchange(dr_atStop, nullptr)();
    return;
  }
  if (!dr_awaiting || RunStep::Busy()) return;  // a run given up by the program's end
  dr_awaiting = false;
  const ::Session::StopInfo stop = RunStep::Result();
  DrAfter(stop);
  if (dr_atStop) std::exchange(dr_atStop, nullptr)();
  DrAnimateAfter(stop);
}

void AnimateStep() {
  if (!g.animating || g.running || dr_awaiting || !::Session::Loaded()) return;
  // The idle work of the last stop (the project window's module list) is done before the next
  // step, also when the delay ran out before the program was idle.
  OnIdle();
  Trace("session: animation step");
  DrRunAsync(::Session::StepInto);
}

void StopAnimate() {
  // Stopping an animation that does not run does nothing.
  if (!g.animating) {
    Trace("session: stop animate: no animation runs");
    return;
  }
  Kernel::WriteMsg(175);
  g.animating = 0;
  g.animationStopped = 1;
  if (g.windowTable[0]) KillTimer(g.windowTable[0], 1);
  Trace("session: animation stopped");
}

void Break() {
  if (dr_java) {
    if (!g.running || !dr_javaAwaiting) {
      Trace("session: break refused: the program does not run");
      MessageBeep(MB_ICONEXCLAMATION);
      return;
    }
    Trace("session: debugger operation: break");
    // The engine takes the break once the run's request is out; a run just started may not have
    // sent it yet, so the break is asked again for a short while.
    int code = VEStopApp(0);
    for (DWORD start = GetTickCount(); code == 1 && (VEQueryStatus() & 2) && GetTickCount() - start < 2000; code = VEStopApp(0))
      Sleep(5);
    if (code != 0) {
      Trace("session: break refused by the java engine (%d)", code);
      MessageBeep(MB_ICONEXCLAMATION);
      return;
    }
    dr_javaFront = true;
    return;
  }
  if (!g.running || !RunStep::Busy()) {
    Trace("session: break refused: the program does not run");
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  Trace("session: debugger operation: break");
  ::Session::Break();
}

// The Java program stopped and its engine session ended: its breakpoints saved, its watches
// freed, the views without it.
void DrJavaStop() {
  if (!dr_java) return;
  {
    dr_java = false;
    dr_javaEnded = false;
    JavaDbg::SetEnded(false);
    if (!JavaBptStore::Save()) Trace("session: java breakpoints not saved");
    JavaDbg::SetStop("", 0);
    if (dr_javaAwaiting) {
      // The program runs: the engine ends its machine and the run answers that it ended.
      Trace("session: the java run stopped for the end");
      VEStopApp(1);
      DrJavaJoin();
      dr_javaAwaiting = dr_javaFront = false;
    }
    std::lock_guard<std::recursive_mutex> lock(JavaDbg::RunLock());
    JavaDbg::FreeWatches();
    VEStopApp(1);
    // The engine keeps its breakpoints from one start to the next: the next start places the
    // store's (a breakpoint taken away meanwhile stops the program no more).
    VEClearAllBpts();
    VERegisterInfoCallBack(nullptr);
    dr_javaExecFile.clear();
    dr_javaExecLine = 0;
    DrJavaViews();
  }
  // The program's lines go with it.
  ClearErrorView();
}

void End() {
  const bool native = !dr_java;
  DrJavaStop();
  const bool was = ::Session::Loaded() || g.programLoaded;
  if (RunStep::Busy()) Trace("session: the run stopped for the end");
  // Also after the program ended by itself: then they come from the list taken as its last run
  // started.
  if (native && was) DrTakeBackLineBreakpoints();
  ::Session::EndProgram();
  dr_awaiting = false;
  if (dr_atStop) std::exchange(dr_atStop, nullptr)();
  if (!was) return;
  Trace("session: debug session ended");
  SpyWin::SessionEnded();
  g.programLoaded = 0;
  g.debugActive = 0;
  g.running = 0;
  g.commandMode = 0;
  HostLink::SetStateText("");
  ShowExecPos(0, 0, "");
  DbgViews::AfterEnd();
  if (g.debugMode) ViewWin::NotifyDebugEnd();
  DrApply(MenuState::EditCommands(DrContext()));
  DrPendingChanged();
}

void SetEditingMenus() {
  DrApply(MenuState::EditCommands(DrContext()));
  if (g.menu && g.windowTable[0]) DrawMenuBar(g.windowTable[0]);
}

bool OnIdle() {
  if (!ModWin::RefillPending()) return false;
  ModWin::RefillProjectList();
  return true;
}

std::string ModuleStatus() {
  if (!g.programLoaded) return {};
  const ::ViewRec& modules = DbgViews::ModuleView();
  return ModWin::StatusText(modules.currentLine);
}

namespace {
// The native session stands stopped: the debugger's tables may be read.
bool DrStopped() { return ::Session::Loaded() && !dr_java && !g.running; }
}  // namespace

char ModuleBreakpointMarker(uint16_t module) {
  return DrStopped() && module ? BptWin::ModuleMarker(module, AsmWin::ExecAddress().offset) : ' ';
}
char ModuleCallMarker(uint16_t module) { return DrStopped() ? ModWin::Marker(module) : ' '; }
char ModuleSteppingMarker(uint16_t module) { return DrStopped() ? BptWin::SteppingMarker(module) : ' '; }
bool ModuleSteppable(uint16_t module) { return DrStopped() && module && ModTable::IsSteppable(module); }

void RedrawAfterProjectChange() {
  if (DrStopped()) ::ViewMgr::RefreshKinds((1u << 3) | (1u << 8) | (1u << 9));
  ::ViewMgr::FlushAndUpdate();
  HostLink::RedrawProjectModules();
}

bool RemoveAllBreakpoints() {
  if (g.running) {
    // The breakpoints stand planted in the running program: they go once it stops.
    Trace("session: breakpoints not removed: the program runs");
    MessageBeep(MB_ICONEXCLAMATION);
    return false;
  }
  if (dr_java) {
    // A Java session: the engine's breakpoints go with the list they were planted from.
    JavaBptStore::Clear();
    DrJavaUnplantUnlisted();
  } else if (::Session::Loaded()) {
    Breakpoints::DeleteAllCode();
  } else {
    JavaBptStore::Clear();
  }
  Trace("session: all breakpoints removed");
  DrPendingChanged();
  return true;
}

bool ReadBreakpointFile(const char* programPath) {
  if (!programPath || !*programPath) return false;
  const bool read = BptFile::Read(programPath);
  Trace("session: breakpoint file of %s %s", DrBase(programPath).c_str(), read ? "read" : "not read");
  return read;
}

bool RefillProjectModules() {
  if (!DrStopped()) return false;
  CLEARMODULELIST();
  SETMODULELISTREDRAW(0);
  ModTable::FillProjectModuleList();
  SETMODULELISTREDRAW(1);
  HostLink::RedrawProjectModules();
  return true;
}

void CloseSymbolFiles() { SymRead::SuspendFiles(); }
void ReopenSymbolFiles() { SymRead::ResumeFiles(); }

uint16_t AssociateSource(const char* path, uint16_t* startLine) {
  if (startLine) *startLine = 1;
  if (!path || !*path || dr_java || !::Session::Loaded()) return 0;
  // The base name: no drive or directory, no extension.
  auto base = [](const std::string& name) {
    std::string b = name.substr(name.find_last_of("\\/:") + 1);
    const size_t dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
  };
  const std::string want = base(path);
  if (want.empty()) return 0;
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
    const ModTable::SymModuleRec* rec = ModTable::Get(m);
    if (!rec || lstrcmpiA(base(rec->name).c_str(), want.c_str()) != 0) continue;
    CurSel::SelEntry e;
    e.kind = 2;
    e.module = m;
    CurSel::SetCurrent(5, e);
    if (startLine && rec->lastLine) *startLine = rec->lastLine;
    Trace("session: %s associated with module %u", DrBase(path).c_str(), static_cast<unsigned>(m));
    return m;
  }
  return 0;
}

bool RunModuleCommand(int code, uint16_t module) {
  const bool known = (code >= DbgViews::kModSource && code <= DbgViews::kModCodeAddress) ||
                     (code >= DbgViews::kModTraceOn && code <= DbgViews::kModTraceOnAll);
  if (!known || !DrStopped() || (module && module > ModTable::LastModule())) {
    Trace("session: module command %d refused: %s", code,
          !known ? "no such command" : !DrStopped() ? "no native program stopped" : "no such module");
    MessageBeep(MB_ICONEXCLAMATION);
    return false;
  }
  Trace("session: module command %d on module %u", code, static_cast<unsigned>(module));
  if (module) ::ViewMgr::SetViewLine(&DbgViews::ModuleView(), module);
  ViewCmdTable::Run(code);
  ::ViewMgr::FlushAndUpdate();
  HostLink::RedrawProjectModules();
  return true;
}

void Command(UINT id, std::function<void()> atStop) {
  auto over = [&atStop] {
    if (atStop) atStop();
  };
  if (id == 316) {
    Break();
    over();
    return;
  }
  if (id == 314) {
    StopAnimate();
    over();
    return;
  }
  if (dr_java && dr_javaEnded && id != 11103) {
    DrJavaRefuseEnded(id);
    over();
    return;
  }
  if (dr_java && !g.running && id == 309) {
    // Run to Cursor goes through the source window, which names its caret line.
    dr_atStop = std::move(atStop);
    if (!DrSourceCommand(8)) MessageBeep(MB_ICONEXCLAMATION);
    if (!dr_javaAwaiting && dr_atStop) std::exchange(dr_atStop, nullptr)();
    return;
  }
  if (dr_java && !g.running) {
    int mode = id == 304 ? 2 : id == 307 ? 4 : id == 308 ? 1 : id == 311 ? 3 : id == 312 ? 0 : id == 11103 ? -2 : -1;
    if (mode == -2) {
      if (!DrSourceCommand(46)) MessageBeep(MB_ICONEXCLAMATION);
    } else if (mode >= 0) {
      static const char* const kNames[] = {"step into", "step over", "go", "step out", "go until end"};
      Trace("session: debugger operation: %s", kNames[mode]);
      dr_atStop = std::move(atStop);
      DrJavaRunAsync(mode);
      return;
    } else {
      Trace("session: debugger operation %u", id - 301);
    }
    over();
    return;
  }
  if (!::Session::Loaded() || g.running) {
    Trace("session: command %u refused: %s", id, g.running ? "the program runs" : "no program loaded");
    MessageBeep(MB_ICONEXCLAMATION);
    over();
    return;
  }
  switch (id) {
    case 11103:
      if (!DrSourceCommand(46)) MessageBeep(MB_ICONEXCLAMATION);
      over();
      return;
    case 309:
      // Run to Cursor goes through the source window, which starts the run at its caret line.
      dr_atStop = std::move(atStop);
      if (!DrSourceCommand(8)) MessageBeep(MB_ICONEXCLAMATION);
      if (!dr_awaiting && dr_atStop) std::exchange(dr_atStop, nullptr)();
      return;
    default:
      break;
  }
  std::function<::Session::StopInfo()> run;
  int logged = 0;  // the run command's entry of the debugger's command log
  switch (id) {
    case 304: Trace("session: debugger operation: go"); run = ::Session::Go; logged = 63; break;
    case 307: Trace("session: debugger operation: go until end"); run = ::Session::GoUntilEnd; logged = 62; break;
    case 308: Trace("session: debugger operation: step over"); run = ::Session::StepOver; logged = 67; break;
    case 311: Trace("session: debugger operation: step out"); run = ::Session::StepOut; logged = 64; break;
    case 312: Trace("session: debugger operation: step into"); run = ::Session::StepInto; logged = 66; break;
    case 303: Trace("session: debugger operation: step instruction"); run = ::Session::StepInstructionInto; logged = 68; break;
    case 302: Trace("session: debugger operation: step instruction over"); run = ::Session::StepInstructionOver; logged = 69; break;
    case 313:
      // Animate: one step into the next statement after another, until a stop of another kind.
      Trace("session: debugger operation: animate");
      run = ::Session::StepInto;
      logged = 173;
      g.animating = 1;
      g.animationStopped = 0;
      break;
    default:
      Trace("session: debugger operation %u", id - 301);
      over();
      return;
  }
  Kernel::WriteMsg(logged);
  dr_atStop = std::move(atStop);
  DrRunAsync(std::move(run));
  if (!dr_awaiting && dr_atStop) std::exchange(dr_atStop, nullptr)();
}

void InstallBreakpointViewHost() {
  BptWin::Host h;
  h.showSource = [](uint32_t address) {
    const ::Session::Where w = ::Session::PositionOf(address);
    LiaisonWindowRecord record{};
    return w.line != 0 && w.module && ModuleOpenFile(static_cast<DWORD>(DrKey(w.module, w.file)), &record, w.line, 0) != 0;
  };
  h.details = [](uint32_t address) {
    uint32_t index = 0;
    ModTable::FindByAddr(dbg::FlatAddr(address), &index);
    const uint16_t m = static_cast<uint16_t>(index & 0xFFFF);
    const ::Session::Where w = ::Session::PositionOf(address);
    return DrBreakpointDetails(w.fileName, address, m < ModTable::kNone ? m : uint16_t(0), w.lineStart ? w.line : 0);
  };
  h.showView = [](int kind) {
    if (HWND w = WorkspaceViews::WindowOfKind(kind, 0)) {
      ShowWindow(w, SW_SHOW);
      SetActiveWindow(w);
    }
  };
  h.showPendingSource = [](const std::string& file, int32_t line) {
    char path[MAX_PATH];
    lstrcpynA(path, file.c_str(), sizeof path);
    PlugInOpenFileDlg(path, nullptr, line, 0);
  };
  h.pendingChanged = [] {
    Trace("session: pending breakpoints changed in the breakpoint view");
    if (dr_java && !g.running) DrJavaUnplantUnlisted();
    DrPendingChanged();
  };
  h.javaSession = [] { return dr_java; };
  BptWin::SetHost(h);
}

CmdWin::Host CommandLineHost() {
  CmdWin::Host h;
  h.sendCommand = [](unsigned id) { SendMessageA(g.windowTable[0], WM_COMMAND, id, 0); };
  h.programLoaded = [] { return g.programLoaded != 0 && ::Session::Loaded() && !g.running; };
  h.lineAddress = [](uint16_t line, dbg::TargetAddrRec* a) {
    const ::Session::Where w = ::Session::Position();
    uint32_t address = 0;
    if (w.fileName.empty() || !::Session::LineAddress(w.fileName, line, &address, nullptr)) return false;
    *a = dbg::FlatAddr(address);
    return true;
  };
  h.executionPosition = [] { return dbg::FlatAddr(::Session::Position().eip); };
  h.evalAddress = [](const std::string& text, uint16_t segment, dbg::TargetAddrRec* out) {
    uint32_t scope = 0;
    ExprSyms::SetScope(atrium::Session::SourceScope(&scope) ? scope : atrium::Session::FrameScope());
    Expr::Compiled compiled;
    if (!Expr::Compile(text, compiled)) return 1;
    return ExprPrompt::EvalAddress(compiled, segment, *out) ? 0 : 2;
  };
  auto moduleOf = [](uint32_t address) {
    uint32_t index = 0;
    ModTable::FindByAddr(dbg::FlatAddr(address), &index);
    const uint16_t m = static_cast<uint16_t>(index & 0xFFFF);
    return m < ModTable::kNone ? m : uint16_t(0);
  };
  h.addLineBreakpoint = [moduleOf](uint16_t line, dbg::TargetAddrRec a, uint16_t limit) {
    if (Breakpoints::At(a.offset)) return true;
    Breakpoints::BreakRec r;
    r.module = moduleOf(a.offset);
    r.address = a.offset;
    r.line = line;
    r.limit = limit;
    const bool ok = Breakpoints::SetCode(r);
    if (ok) Trace("session: breakpoint set at line %u, pass count %u (command line)", line, limit);
    return ok;
  };
  h.setBreakpointAt = [moduleOf](dbg::TargetAddrRec a) {
    if (Breakpoints::At(a.offset)) return true;
    Breakpoints::BreakRec r;
    r.module = moduleOf(a.offset);
    r.address = a.offset;
    const ::Session::Where w = ::Session::PositionOf(a.offset);
    r.line = w.lineStart ? w.line : 0;
    const bool ok = Breakpoints::SetCode(r);
    if (ok) Trace("session: breakpoint set at 0x%08X (command line)", a.offset);
    return ok;
  };
  h.clearBreakpoints = [] {
    Breakpoints::DeleteAllCode();
    Trace("session: breakpoints cleared (command line)");
  };
  h.enableBreakpoint = [](uint16_t n, bool on) {
    const auto& all = Breakpoints::All();
    if (n < 1 || n > all.size()) return false;
    return Breakpoints::SetEnabled(all[n - 1].address, on);
  };
  h.memoryAddress = [] { return ::MemWin::MemoryAddress(); };
  h.setMemoryAddress = [](dbg::TargetAddrRec a) { ::MemWin::SetAddress(a); };
  h.setAssemblyAddress = [](dbg::TargetAddrRec a) { ::AsmWin::SetAddress(a); };
  h.runTo = [](dbg::TargetAddrRec a) {
    const uint32_t address = a.offset;
    Trace("session: debugger operation: run to 0x%08X", address);
    DrRunAsync([address] { return ::Session::RunTo(address); });
  };
  auto open = [](uint16_t module, uint16_t file, uint16_t line) {
    // no window record: an empty one names no window and the bridge refuses it
    return module && ModuleOpenFile(static_cast<DWORD>(DrKey(module, file)), nullptr, line, 0) != 0;
  };
  h.showSourceLine = [open](uint16_t line) {
    const ::Session::Where w = ::Session::Position();
    open(w.module, w.file, line);
  };
  h.showSourceAt = [open](dbg::TargetAddrRec a) {
    const ::Session::Where w = ::Session::PositionOf(a.offset);
    return w.line != 0 && open(w.module, w.file, w.line);
  };
  h.rebuildViews = [](int kind) { ::ViewMgr::RefreshKinds(::BitSet::Make32({kind})); };
  h.breakpointsChanged = [] { DrBreakpointsChanged(); };
  h.flushViews = [] { ::ViewMgr::FlushAndUpdate(); };
  return h;
}

}  // namespace atrium::DebugRun
