// The trace view and its option dialogs (see tracewin.h).
#include "tracewin.h"

#include <ctl3d.h>

#include <cstdio>
#include <cstdlib>

#include "caption.h"
#include "childwin.h"
#include "tracering.h"
#include "viewcmdtable.h"
#include "viewpaint.h"
#include "wnclass.h"
#include "workarea.h"

namespace atrium {
namespace {

// Runs the trace view's window procedure and edits the trace switches kept in two INI files. Open
// creates the window, resets the shared output state and then switches output on, in that order,
// because SetOutput does nothing until the monitor is ready. New-line notices arrive as WM_USER
// and set a pending flag that the timer turns into a repaint. Menu commands pass through
// TwBeforeCode, which can stop them, and then run by code through the command table. The dialogs
// edit a working copy that reaches the stored settings only on OK, and the command handler then
// writes those to disk.
TraceWin::OutputState g_twOut;
std::string g_twCaption = "Vantorixland C++";
// The OLE spy switch is read, and its menu item enabled, only while this is 0. Init yields 1 or 2,
// so 0 comes in through SetPlatformIndicator.
int g_twPlatform = 2;
int g_twPaints = 0;
// Outlives the view: a second RegisterClassA with the same name would fail, so reopening the view
// must not register again.
bool g_twClassRegistered = false;
std::string g_twStatus;

TraceOpts::MfcTrace g_toMfc;
TraceOpts::OleSpy g_toSpy;
TraceOpts::ProfileWriter g_toWriter = WritePrivateProfileStringA;
TraceOpts::MetricProc g_toMetric = GetSystemMetrics;

constexpr char kTwTitle[] = "Trace Messages";
constexpr char kTwMenu[] = "Trace";

// ---- The option dialogs ----

constexpr int kMfcFirstBox = 3001, kMfcBoxes = 6, kMfcEnable = 3020, kMfcRestore = 3021;
constexpr int kSpyFull = 4001, kSpyDump = 4002, kSpyEnable = 4020, kSpyRestore = 4021;
constexpr int kWinRestore = 2022;

struct ToWorking {
  int enabled = 0;
  unsigned flags = 0;
};
// One copy serves both the MFC and the spy dialog. That works because they are modal and each one
// reloads it in WM_INITDIALOG; Cancel simply abandons it.
ToWorking g_toWorking;

// What the three dialogs share: the modal state, the place on the main window, the 3-D look and
// the idle message for the main window. Answers true when the message was taken.
bool ToCommonMessage(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, INT_PTR* result) {
  // Setup and teardown cases answer false even though they did their work, so that the calling
  // dialog procedure still sees WM_INITDIALOG and can fill its own controls.
  switch (msg) {
    case WM_INITDIALOG:
      ChildWin::BeginModal(dlg);
      if (HWND main = ChildWin::MainWindow()) Frame::CenterWindow(main, dlg);
      Ctl3dRegister(GetModuleHandleA(nullptr));
      Ctl3dSubclassDlg(dlg, CTL3D_ALL);
      return false;
    case WM_DESTROY:
      // Balances the Ctl3dRegister and BeginModal of WM_INITDIALOG; a path that skipped this would
      // leave the main window's modal state set.
      Ctl3dUnregister(GetModuleHandleA(nullptr));
      ChildWin::EndModal();
      return false;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
      *result = reinterpret_cast<INT_PTR>(Ctl3dCtlColorEx(msg, wp, lp));
      // A dialog procedure returns the colour messages' brush directly, not through
      // DWLP_MSGRESULT. A null brush counts as not handled, which leaves the default colours.
      return *result != 0;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      // For these messages the real result must be stored in DWLP_MSGRESULT; the TRUE returned by
      // the procedure only says that it is there.
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, static_cast<LONG_PTR>(Ctl3dDlgFramePaint(dlg, msg, wp, lp)));
      *result = TRUE;
      return true;
    case WM_ENTERIDLE:
      if (HWND main = ChildWin::MainWindow()) SendMessageA(main, WM_ENTERIDLE, wp, lp);
      return false;
    default:
      return false;
  }
}

void ToCheck(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

void ToShowMfc(HWND dlg) {
  // Box i shows bit i, so flags 0x05 checks boxes 3001 and 3003. With tracing disabled the boxes
  // are greyed but keep showing their bits, so enabling it again loses nothing.
  for (int i = 0; i < kMfcBoxes; ++i) {
    ToCheck(dlg, kMfcFirstBox + i, (g_toWorking.flags >> i) & 1);
    EnableWindow(GetDlgItem(dlg, kMfcFirstBox + i), g_toWorking.enabled != 0);
  }
  ToCheck(dlg, kMfcEnable, g_toWorking.enabled != 0);
}

INT_PTR CALLBACK ToMfcProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = 0;
  if (ToCommonMessage(dlg, msg, wp, lp, &result)) return result;
  switch (msg) {
    case WM_INITDIALOG:
      g_toWorking = ToWorking{g_toMfc.enabled, g_toMfc.flags};
      ToShowMfc(dlg);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id >= kMfcFirstBox && id < kMfcFirstBox + kMfcBoxes) {
        // The working flags, not the button, hold the truth: the bit is flipped and the boxes are
        // redrawn from it. Id 3003 gives a shift of 2 and so flips mask 4.
        g_toWorking.flags ^= 1u << (id - kMfcFirstBox);
        ToShowMfc(dlg);
      } else if (id == kMfcEnable) {
        g_toWorking.enabled = g_toWorking.enabled ? 0 : 1;
        ToShowMfc(dlg);
      } else if (id == kMfcRestore) {
        // Restore goes back to the values the dialog opened with, since g_toMfc is not touched
        // before OK.
        g_toWorking = ToWorking{g_toMfc.enabled, g_toMfc.flags};
        ToShowMfc(dlg);
      } else if (id == IDOK) {
        g_toMfc.enabled = g_toWorking.enabled;
        // Only the six low bits can be toggled here; higher bits read from the file pass through
        // unchanged within the 16-bit field.
        g_toMfc.flags = static_cast<uint16_t>(g_toWorking.flags);
        EndDialog(dlg, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void ToShowSpy(HWND dlg) {
  // Bit 1 is full message information and bit 2 the message dump. CheckDlgButton sends no click
  // notification, so redrawing from within WM_COMMAND does not toggle the bits again.
  ToCheck(dlg, kSpyFull, g_toWorking.flags & 1);
  ToCheck(dlg, kSpyDump, g_toWorking.flags & 2);
  EnableWindow(GetDlgItem(dlg, kSpyFull), g_toWorking.enabled != 0);
  EnableWindow(GetDlgItem(dlg, kSpyDump), g_toWorking.enabled != 0);
  ToCheck(dlg, kSpyEnable, g_toWorking.enabled != 0);
}

INT_PTR CALLBACK ToSpyProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = 0;
  if (ToCommonMessage(dlg, msg, wp, lp, &result)) return result;
  switch (msg) {
    case WM_INITDIALOG:
      g_toWorking = ToWorking{g_toSpy.enabled, static_cast<unsigned>(g_toSpy.flags)};
      ToShowSpy(dlg);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == kSpyFull || id == kSpyDump) {
        g_toWorking.flags ^= id == kSpyFull ? 1u : 2u;
        ToShowSpy(dlg);
      } else if (id == kSpyEnable) {
        g_toWorking.enabled = g_toWorking.enabled ? 0 : 1;
        ToShowSpy(dlg);
      } else if (id == kSpyRestore) {
        g_toWorking = ToWorking{g_toSpy.enabled, static_cast<unsigned>(g_toSpy.flags)};
        ToShowSpy(dlg);
      } else if (id == IDOK) {
        // Changes memory only; writing the INI file is left to the command handler, which does it
        // after seeing IDOK.
        g_toSpy.enabled = g_toWorking.enabled;
        g_toSpy.flags = static_cast<int>(g_toWorking.flags);
        EndDialog(dlg, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The Windows options keep nothing of their own: the boxes start clear, Restore Settings changes
// nothing, OK and Cancel close.
INT_PTR CALLBACK ToWinProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = 0;
  if (ToCommonMessage(dlg, msg, wp, lp, &result)) return result;
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == IDOK || id == IDCANCEL) EndDialog(dlg, id);
      (void)kWinRestore;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

INT_PTR ToRun(HWND owner, const char* name, DLGPROC proc) {
  const INT_PTR answer = DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, proc, 0);
  // DialogBoxParamA returns -1 or 0 when the dialog cannot be created. Folding everything but IDOK
  // into IDCANCEL makes such a failure look like a cancel, so nothing is saved.
  return answer == IDOK ? IDOK : IDCANCEL;
}

void ToStatus(const char* text) {
  // The text is kept as well as painted, so LastStatus can report it later.
  g_twStatus = text;
  TitleBar::PaintStatus(ChildWin::MainWindow(), text, 79, 1, ViewPaint::NewLook());
}

unsigned ToReadNumber(const char* section, const char* key, const char* file) {
  char text[32] = {};
  GetPrivateProfileStringA(section, key, "0", text, sizeof text, file);
  // Base 0 lets the prefix choose the radix: "0x000F" and "15" both give 15, and so does "017" as
  // octal. A missing key reads as "0", and text that is not a number also gives 0.
  return static_cast<unsigned>(std::strtoul(text, nullptr, 0));
}

// ---- The view ----

// Marks the trace views for redraw with a reason; a command also invalidates them, new lines leave
// the painting to the throttle.
void TwMarkRedraw(BYTE reason, bool invalidate = true) {
  for (ViewRec* rec = ViewKinds::FirstOfKind(TraceWin::kKind); rec; rec = rec->next) {
    // Reasons are OR-ed in so that a redraw already due for another cause is not lost.
    rec->updateFlags[0] |= reason;
    if (invalidate && rec->window) InvalidateRect(rec->window, nullptr, FALSE);
  }
}

// The two menu items act as a radio pair: exactly one of them is checked after each call.
void TwCheckOutput(bool on) {
  if (HMENU menu = WnClass::KindMenu(TraceWin::kKind)) {
    CheckMenuItem(menu, TraceWin::kOutputOn, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, TraceWin::kOutputOff, MF_BYCOMMAND | (on ? MF_UNCHECKED : MF_CHECKED));
  }
}

void TwOnNewLines(HWND hwnd, WPARAM wp, LPARAM lp) {
  // With output off the notice is dropped before the view position, the trace file or the pending
  // state is touched.
  if (!g_twOut.toWindow) return;
  // wParam carries the first value and the two halves of lParam the others, so the sender has to
  // pack them in this way.
  TraceRing::SetView(static_cast<int>(wp), LOWORD(lp), HIWORD(lp));
  TwMarkRedraw(2, false);
  TraceFile::WriteNew();
  if (TraceRing::HasPending()) {
    // Without a timer no tick would ever do the painting, so the view is painted at once. With
    // one, the flag merges all notices between two ticks into a single repaint: ten notices within
    // 700 ms cost one paint.
    if (!g_twOut.timerRunning) {
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
    } else {
      g_twOut.repaintPending = true;
    }
    TraceRing::ConsumePending();
  }
}

void TwOnTimer(HWND hwnd) {
  if (!g_twOut.toWindow || !g_twOut.repaintPending) return;
  // Cleared before the repaint, so that a notice arriving during the update sets it again and is
  // served by the next tick.
  g_twOut.repaintPending = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  ViewMgr::FlushAndUpdate();
}

// The command before its code; false when the command ends there (a dialog cancelled, the Windows
// options without a debugging system).
bool TwBeforeCode(HWND hwnd, UINT id) {
  HWND main = ChildWin::MainWindow();
  switch (id) {
    case TraceWin::kOpenFile:
    case TraceWin::kCloseFile:
    case TraceWin::kPauseFile:
      TwMarkRedraw(2);
      return true;
    case TraceWin::kWinOptions:
      // SM_DEBUG is nonzero only when the debugging version of the Windows user library is
      // installed. The query goes through g_toMetric so that it can be replaced.
      if (g_toMetric(SM_DEBUG) == 0) {
        MessageBoxA(hwnd, "This command requires installed debugging Windows system binaries", g_twCaption.c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
        return false;
      }
      if (TraceOpts::RunWinDialog(main ? main : hwnd) != IDOK) return false;
      ToStatus("Windows tracing options are saved in WIN.INI file");
      return true;
    case TraceWin::kMfcOptions:
      // The file is read again each time, so the dialog shows edits made outside since the view
      // was opened. Cancel returns before the write and leaves the file as it was.
      TraceOpts::ReadMfcTrace();
      if (TraceOpts::RunMfcDialog(main ? main : hwnd) != IDOK) return false;
      TraceOpts::WriteMfcTrace();
      return true;
    case TraceWin::kOleOptions:
      TraceOpts::ReadOleSpy();
      if (TraceOpts::RunSpyDialog(main ? main : hwnd) != IDOK) return false;
      TraceOpts::WriteOleSpy();
      ToStatus("OLE LRPC tracing options are saved in OLETEST.INI file");
      return true;
    case TraceWin::kOutputOn:
      // The output state is switched before the redraw is requested, so the repaint already sees
      // the new mode.
      TraceWin::SetOutput(1);
      TwCheckOutput(true);
      TwMarkRedraw(2);
      return true;
    case TraceWin::kOutputOff:
      TraceWin::SetOutput(0);
      TwCheckOutput(false);
      TwMarkRedraw(2);
      return true;
    default:
      return true;
  }
}

// The command codes of 19850 to 19859.
constexpr int kTwCodes[] = {203, 204, 205, 206, 207, 208, 211, 212, 209, 210};

}  // namespace

// ---- TraceWin ----

void TraceWin::Init(const std::string& productCaption) {
  if (!productCaption.empty()) g_twCaption = productCaption;
  g_twStatus.clear();
  const DWORD version = GetVersion();
  // Both top bits must be set for 1: 0xC0000004 gives 1, while 0x80000000, with one bit, gives 2.
  g_twPlatform = (version & 0xC0000000u) == 0xC0000000u ? 1 : 2;
}

HWND TraceWin::Open(ViewPlacement* placement) {
  HWND hwnd = WnClass::CreateViewWindow(kKind, kTwMenu, kTwTitle, placement, TraceOpts::OnCommand);
  if (!hwnd) return nullptr;
  g_twPaints = 0;
  // Must come before SetOutput(1): it clears the old output state, stores the window the timer
  // will belong to and sets monitorReady. The reset also puts lastMode at 0, so mode 1 is not
  // taken for a repeat.
  TraceOpts::RegisterMonitorClass(hwnd);
  TraceRing::SetWindow(hwnd);
  SetOutput(1);
  TwCheckOutput(true);
  if (HMENU menu = WnClass::KindMenu(kKind)) EnableMenu(menu);
  return hwnd;
}

bool TraceWin::IsOwnCommand(UINT id) { return id >= kFirstCommand && id <= kLastCommand; }

void TraceWin::SetOutput(int mode) {
  // Repeating the current mode is a no-op, which keeps a second "on" from starting another timer.
  if (!g_twOut.monitorReady || mode == g_twOut.lastMode) return;
  // Reached when leaving window output for a mode other than 0 or 1. The inner call stops the
  // timer and clears the pending repaint, then the outer call records the new mode.
  if (mode != 0 && g_twOut.toWindow) SetOutput(0);
  if (mode == 1) {
    if (!g_twOut.timerRunning) {
      // If no timer can be had the user hears a beep, but output still goes on: timerRunning stays
      // false and TwOnNewLines then paints directly.
      if (SetTimer(g_twOut.window, kTimerId, kTickMs, nullptr))
        g_twOut.timerRunning = true;
      else
        MessageBeep(0);
    }
    g_twOut.toWindow = true;
  } else if (mode == 0) {
    g_twOut.toWindow = false;
    g_twOut.repaintPending = false;
    if (g_twOut.timerRunning) {
      KillTimer(g_twOut.window, kTimerId);
      g_twOut.timerRunning = false;
    }
  }
  g_twOut.lastMode = mode;
  TraceFile::SetOutputMode(mode);
}

void TraceWin::OnDestroy() {
  // Output has to stop while monitorReady and the window are still set; otherwise SetOutput would
  // return early and KillTimer would never run.
  if (g_twOut.monitorReady) SetOutput(0);
  TraceRing::SetWindow(nullptr);
  g_twOut.monitorReady = false;
  g_twOut.window = nullptr;
}

void TraceWin::AddText(int length, const char* text) {
  if (length <= 0 || !text) return;
  // The source need not end in a zero at the given length; the copy supplies the terminator that
  // c_str() hands on.
  const std::string copy(text, static_cast<size_t>(length));
  TraceRing::Add(11, static_cast<int>(copy.size()), copy.c_str());
}

void TraceWin::AddKernelText() {
  const std::string& text = DbgKernel::CurrentText();
  if (text.empty()) return;
  // The last character is left out, so "abc\n" is added as "abc". A text of one character gives
  // length 0, which AddText ignores.
  AddText(static_cast<int>(text.size()) - 1, text.c_str());
}

void TraceWin::EnableMenu(HMENU menu) {
  if (!menu) return;
  auto set = [menu](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  // Everything is enabled first and the file commands are then corrected, so this loop must stay
  // ahead of the calls that follow it.
  for (UINT id : {kOpenFile, kCloseFile, kPauseFile, kWinOptions, kMfcOptions, kClear, kOutputOn, kOutputOff})
    set(id, true);
  set(kOleOptions, g_twPlatform == 0);
  // Opening is offered only without an open trace file, closing and pausing only with one. The
  // pause mark also needs an open file, whatever IsPaused says.
  const bool open = TraceFile::IsOpen();
  set(kOpenFile, !open);
  set(kCloseFile, open);
  set(kPauseFile, open);
  CheckMenuItem(menu, kPauseFile, MF_BYCOMMAND | (open && TraceFile::IsPaused() ? MF_CHECKED : MF_UNCHECKED));
}

const TraceWin::OutputState& TraceWin::State() { return g_twOut; }
int TraceWin::PlatformIndicator() { return g_twPlatform; }
void TraceWin::SetPlatformIndicator(int value) { g_twPlatform = value; }
int TraceWin::PaintCount() { return g_twPaints; }

// ---- TraceOpts ----

TraceOpts::MfcTrace& TraceOpts::Mfc() { return g_toMfc; }
TraceOpts::OleSpy& TraceOpts::Spy() { return g_toSpy; }
// Passing null puts the system function back, so the pointer can be called without a check.
void TraceOpts::SetProfileWriter(ProfileWriter writer) { g_toWriter = writer ? writer : WritePrivateProfileStringA; }
void TraceOpts::SetMetricProc(MetricProc proc) { g_toMetric = proc ? proc : GetSystemMetrics; }
const std::string& TraceOpts::LastStatus() { return g_twStatus; }

bool TraceOpts::RegisterMonitorClass(HWND window) {
  // Starts from a fresh state on each call, so nothing from an earlier view, such as its timer
  // flag or last mode, carries over.
  g_twOut = TraceWin::OutputState{};
  g_twOut.window = window;
  ReadAll();
  if (!g_twClassRegistered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LrpcMonWndClass";
    // A failed registration leaves the flag false and is tried again at the next call; it does not
    // keep the monitor from becoming ready.
    g_twClassRegistered = RegisterClassA(&wc) != 0;
  }
  g_twOut.monitorReady = window != nullptr;
  return true;
}

void TraceOpts::ReadAll() {
  ReadMfcTrace();
  ReadOleSpy();
}

void TraceOpts::ReadMfcTrace() {
  g_toMfc.enabled = static_cast<int>(ToReadNumber(kMfcSection, "TraceEnabled", kMfcFile));
  g_toMfc.flags = static_cast<uint16_t>(ToReadNumber(kMfcSection, "TraceFlags", kMfcFile));
}

void TraceOpts::ReadOleSpy() {
  // The spy runs only on the platform it was made for; elsewhere its switch reads as off.
  g_toSpy.enabled = g_twPlatform == 0 ? static_cast<int>(ToReadNumber(kSpySection, "VtxLrpcSpyEnabled", kSpyFile)) : 0;
  // Keeps the two bits the dialog knows: 0x0007 in the file becomes 3. The flags are read even
  // when the platform forces the switch off.
  g_toSpy.flags = static_cast<int>(ToReadNumber(kSpySection, "VtxLrpcSpyFlags", kSpyFile)) & 3;
}

std::string TraceOpts::FlagsText(unsigned flags) {
  char text[8];
  // The mask guarantees four digits, so the text needs seven bytes with its terminator and fits:
  // 0x1002F becomes "0x002F".
  std::snprintf(text, sizeof text, "0x%04X", flags & 0xFFFFu);
  return text;
}

void TraceOpts::WriteMfcTrace() {
  // Nothing is written unless a view window has set up the monitor.
  if (!g_twOut.monitorReady) return;
  const std::string enabled = std::to_string(g_toMfc.enabled);
  g_toWriter(kMfcSection, "TraceEnabled", enabled.c_str(), kMfcFile);
  g_toWriter(kMfcSection, "TraceFlags", FlagsText(g_toMfc.flags).c_str(), kMfcFile);
  // With section, key and value all null, WritePrivateProfileStringA flushes its cached copy of
  // the file, so this call belongs after the two writes.
  g_toWriter(nullptr, nullptr, nullptr, kMfcFile);
}

void TraceOpts::WriteOleSpy() {
  if (!g_twOut.monitorReady) return;
  const std::string enabled = std::to_string(g_toSpy.enabled);
  g_toWriter(kSpySection, "VtxLrpcSpyEnabled", enabled.c_str(), kSpyFile);
  g_toWriter(kSpySection, "VtxLrpcSpyFlags", FlagsText(static_cast<unsigned>(g_toSpy.flags)).c_str(), kSpyFile);
  g_toWriter(nullptr, nullptr, nullptr, kSpyFile);
}

INT_PTR TraceOpts::RunMfcDialog(HWND owner) { return ToRun(owner, "DLG_TMFC_OPTIONS", ToMfcProc); }
INT_PTR TraceOpts::RunSpyDialog(HWND owner) { return ToRun(owner, "DLG_TOLELRPC_OPTIONS", ToSpyProc); }
INT_PTR TraceOpts::RunWinDialog(HWND owner) { return ToRun(owner, "DLG_TWIN_OPTIONS", ToWinProc); }

LRESULT CALLBACK TraceOpts::OnCommand(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND: {
      const UINT id = LOWORD(wp);
      // In help mode, and for ids outside 19850 to 19859, the message goes on to the general view
      // procedure. The range check also keeps the kTwCodes index within its ten entries.
      if (WnClass::Flags().helpMode || !TraceWin::IsOwnCommand(id)) break;
      if (!ViewKinds::IsLive(ViewKinds::FirstOfKind(TraceWin::kKind))) return 0;
      // A cancelled dialog ends the command here, before its code runs or the views are flushed.
      if (!TwBeforeCode(hwnd, id)) return 0;
      ViewCmdTable::Run(kTwCodes[id - TraceWin::kFirstCommand]);
      // The file commands change the header (a file dialog may have painted the view meanwhile).
      if (id == TraceWin::kOpenFile || id == TraceWin::kCloseFile || id == TraceWin::kPauseFile || id == TraceWin::kClear)
        TwMarkRedraw(2);
      ViewMgr::FlushAndUpdate();
      if (HMENU menu = WnClass::KindMenu(TraceWin::kKind)) TraceWin::EnableMenu(menu);
      return 0;
    }
    case WM_INITMENUPOPUP:
      // Refreshed just before a menu drops down, because the trace file's state may have changed
      // since the last command.
      if (HMENU menu = WnClass::KindMenu(TraceWin::kKind)) TraceWin::EnableMenu(menu);
      break;
    case WM_USER:
      TwOnNewLines(hwnd, wp, lp);
      return 0;
    case WM_TIMER:
      if (wp == TraceWin::kTimerId) {
        TwOnTimer(hwnd);
        return 0;
      }
      break;
    case WM_PAINT:
      // Only counted here; the painting itself is done by the general view procedure.
      ++g_twPaints;
      break;
    case WM_MOUSEMOVE:
      TitleBar::Refresh(false);
      break;
    case WM_DESTROY:
      // The check keeps another window using this procedure from shutting down the output of the
      // monitored one.
      if (hwnd == g_twOut.window) TraceWin::OnDestroy();
      break;
    default:
      break;
  }
  return WnClass::WndProc(hwnd, msg, wp, lp);
}

}  // namespace atrium
