// The shell's small dialogs (see shelldialogs.h).
#include "shelldialogs.h"

#include <cstring>
#include <memory>

#include "childwin.h"
#include "dbg/viewmgr.h"
#include "statusevent.h"
#include "dbg/viewprocs.h"
#include "workarea.h"

namespace atrium {
namespace {

// Set while the input box or the Debugger Interface dialog runs.
bool g_sdModalActive = false;

// Scope guard around a modal run. It saves the flag's earlier value rather than clearing it at the
// end, so a dialog run from inside another one leaves the flag set when it closes.
struct SdModalFlag {
  bool was = g_sdModalActive;
  SdModalFlag() { g_sdModalActive = true; }
  ~SdModalFlag() { g_sdModalActive = was; }
};

// What SdInputProc works on. It lives on the stack of Ask, which outlasts the dialog because
// DialogBoxParamA returns only after the dialog has ended.
struct SdInput {
  std::string prompt, captured;
  InputBox::CharProc proc;
  bool java;
};

void SdCaption(HWND dlg, bool java) { SetWindowTextA(dlg, java ? "Vantorix Tesk" : "Vantorixland C++"); }

// Hands the answer to the character procedure one character at a time. Nothing is reported through
// the dialog's result, which is 0 for OK and Cancel alike.
INT_PTR CALLBACK SdInputProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG stores the pointer, since Windows sends some messages to a dialog
  // before that one.
  auto* in = reinterpret_cast<SdInput*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      in = reinterpret_cast<SdInput*>(lp);
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      SdCaption(dlg, in->java);
      SetDlgItemTextA(dlg, 12050, in->prompt.c_str());
      // 128 is also the size of the capture buffer, so captured text fits the edit whole.
      SendDlgItemMessageA(dlg, 12051, EM_LIMITTEXT, 128, 0);
      SetDlgItemTextA(dlg, 12051, in->captured.c_str());
      Frame::CenterWindow(ChildWin::MainWindow(), dlg);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        char text[130] = {};
        // The count of 129 includes the closing null, so at most 128 characters are read.
        GetDlgItemTextA(dlg, 12051, text, 129);
        std::string answer = text;
        // An empty answer is handed over as one blank.
        if (answer.empty()) answer = " ";
        if (answer.size() > 128) answer.resize(128);
        if (in && in->proc) {
          // For "ab" the procedure gets ('a', 0), ('b', 1) and then (13, 2): the position sent
          // with 13 is the answer's length.
          for (size_t i = 0; i < answer.size(); ++i) in->proc(answer[i], static_cast<int>(i));
          in->proc(13, static_cast<int>(answer.size()));
        }
        EndDialog(dlg, 0);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        // A cancelled box sends a single 27 at position 0 and none of the edit's text.
        if (in && in->proc) in->proc(27, 0);
        EndDialog(dlg, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

struct SdOutput {
  std::string a, b;
  bool java;
};

// Fills both fields once from the strings passed in and keeps no pointer to them, so later
// messages need no stored state. Closing by OK or by Cancel gives the same result.
INT_PTR CALLBACK SdOutputProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* out = reinterpret_cast<SdOutput*>(lp);
    SdCaption(dlg, out->java);
    SetDlgItemTextA(dlg, 12060, out->a.c_str());
    SetDlgItemTextA(dlg, 12061, out->b.c_str());
    Frame::CenterWindow(ChildWin::MainWindow(), dlg);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  return FALSE;
}

// `values` is the working copy that the buttons change; `target` is the caller's record, written
// only on OK, so Cancel leaves the caller's settings as they were.
struct SdInterface {
  UiDlg::InterfaceSettings values;
  UiDlg::InterfaceSettings* target;
  bool forced;
};

// Redraws the controls from the values. Dual monitor is shown ticked and can be changed only in
// text mode, and a forced project type leaves window-hosted as the one choice.
void SdInterfaceShow(HWND dlg, const UiDlg::InterfaceSettings& v, bool forced) {
  CheckDlgButton(dlg, 101, v.windowHosted ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, 102, v.windowHosted ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dlg, 103, !v.windowHosted && v.dualMonitor ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dlg, 103), !v.windowHosted && !forced);
  EnableWindow(GetDlgItem(dlg, 102), !forced);
}

INT_PTR CALLBACK SdInterfaceProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<SdInterface*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      s = reinterpret_cast<SdInterface*>(lp);
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      // A forced type overrides the stored settings before they are first shown, so OK without a
      // click stores the forced values.
      if (s->forced) {
        s->values.windowHosted = true;
        s->values.textMode = false;
        s->values.dualMonitor = false;
      }
      SdInterfaceShow(dlg, s->values, s->forced);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case 101:
          // dualMonitor keeps its value here although its box is shown unticked, so going back to
          // text mode brings the tick back.
          s->values.windowHosted = true;
          s->values.textMode = false;
          SdInterfaceShow(dlg, s->values, s->forced);
          return TRUE;
        case 102:
          s->values.windowHosted = false;
          s->values.textMode = true;
          SdInterfaceShow(dlg, s->values, s->forced);
          return TRUE;
        case 103:
          s->values.dualMonitor = !s->values.dualMonitor;
          return TRUE;
        case IDOK:
          *s->target = s->values;
          // Ends the modal state that ShowInterfaceDialog began. Both ways out do this before
          // EndDialog, so the caller must not do it again after a normal run.
          ChildWin::EndModal();
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          ChildWin::EndModal();
          EndDialog(dlg, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

// The prompt is cut to 255 characters. The answer reaches the caller only through `proc`, called
// while the dialog is still open.
int InputBox::Ask(HWND owner, const std::string& prompt, const std::string& captured, CharProc proc,
                  bool javaEdition) {
  SdInput in{prompt.substr(0, 255), captured, proc, javaEdition};
  SdModalFlag modal;
  DialogBoxParamA(GetModuleHandleA(nullptr), "INDLGBOX", owner, SdInputProc, reinterpret_cast<LPARAM>(&in));
  return 0;
}

namespace {
struct SdRequest {
  // Also the mark of a pending request: the other functions take a null pointer to mean that there
  // is none.
  std::unique_ptr<char[]> prompt;  // 256 bytes while a request lasts
  int number = 0;
  InputBox::CharProc proc = nullptr;
};
SdRequest g_sdRequest;

// The capture buffer: while capture is on, the view output's characters land here (the first 128
// are kept) instead of going to the procedure that was installed, which capture off puts back.
struct SdCapture {
  char text[128] = {};
  int length = 0;
  bool on = false;
  ::ViewOut::CharProc saved;
};
SdCapture g_sdCapture;

// Stores characters without a closing null. The length stops at 128, and further characters are
// dropped without notice.
void SdCaptureChar(void*, char c) {
  if (g_sdCapture.length < static_cast<int>(sizeof g_sdCapture.text)) g_sdCapture.text[g_sdCapture.length++] = c;
}
}  // namespace

// A second Begin without End replaces the request and frees the earlier text. The new buffer
// starts zeroed, so PromptText gives an empty string until Ask fills it.
void InputBox::Begin(int promptNumber, CharProc proc) {
  g_sdRequest.prompt = std::make_unique<char[]>(256);
  g_sdRequest.number = promptNumber;
  g_sdRequest.proc = proc;
}

// The prompt number is left standing, but Ask looks at the prompt buffer first and does not use
// the number without one.
void InputBox::End() {
  g_sdRequest.prompt.reset();
  g_sdRequest.proc = nullptr;
}

int InputBox::Ask(HWND owner, bool javaEdition) {
  if (!g_sdRequest.prompt) return 0;
  // 255 characters and the closing null fill the 256-byte buffer exactly.
  const std::string text = StatusEvent::PromptText(g_sdRequest.number).substr(0, 255);
  std::memcpy(g_sdRequest.prompt.get(), text.c_str(), text.size() + 1);
  return Ask(owner, g_sdRequest.prompt.get(), CapturedText(), g_sdRequest.proc, javaEdition);
}

void InputBox::Capture(bool on) {
  if (on) {
    // Turned on again while on, the procedure remembered first stays the one to put back.
    if (!g_sdCapture.on) g_sdCapture.saved = ::ViewOut::CurrentCharProc();
    g_sdCapture.on = true;
    g_sdCapture.length = 0;
    std::memset(g_sdCapture.text, 0, sizeof g_sdCapture.text);
    ::ViewOut::SetCharProc(SdCaptureChar);
  } else if (g_sdCapture.on) {
    // Only a capture that is on gets here, so a stray "off" cannot install an empty procedure.
    // Text and length are left alone for CapturedText.
    g_sdCapture.on = false;
    ::ViewOut::SetCharProc(std::move(g_sdCapture.saved));
    g_sdCapture.saved = nullptr;
  }
}

// Built from the length, because a full buffer of 128 characters has no closing null.
std::string InputBox::CapturedText() { return std::string(g_sdCapture.text, g_sdCapture.length); }

const char* InputBox::PromptText() { return g_sdRequest.prompt.get(); }

void InputBox::ModuleInit() { ::InputRequest::Install(InputBox::Begin, InputBox::End); }

bool UiDlg::ModalDialogActive() { return g_sdModalActive; }

int UiDlg::ShowOutputDialog(HWND owner, const std::string& text1, const std::string& text2, bool javaEdition) {
  SdOutput out{text1, text2, javaEdition};
  DialogBoxParamA(GetModuleHandleA(nullptr), "OUTDLGBOX", owner, SdOutputProc, reinterpret_cast<LPARAM>(&out));
  return IDOK;
}

// The type counts only while a project is open: type 6 gives true with a project and false without
// one.
bool UiDlg::ForcedWindowHosted(bool projectOpen, int type) {
  if (!projectOpen) return false;
  switch (type) {
    case 2:
    case 3:
    case 6:
    case 8:
    case 16:
    case 17:
    case 20:
    case 21:
      return true;
    default:
      return false;
  }
}

bool UiDlg::ShowInterfaceDialog(HWND owner, InterfaceSettings& settings, bool projectOpen, int projectType,
                                bool sessionActive) {
  if (sessionActive) return false;
  // The settings are copied for editing, and their address goes along for OK to write to.
  SdInterface s{settings, &settings, ForcedWindowHosted(projectOpen, projectType)};
  SdModalFlag modal;
  ChildWin::BeginModal(nullptr);
  INT_PTR r =
      DialogBoxParamA(GetModuleHandleA(nullptr), "DEBOUI", owner, SdInterfaceProc, reinterpret_cast<LPARAM>(&s));
  // -1 means the dialog could not be created, so no button handler ran and the modal state has to
  // be ended here.
  if (r == -1) ChildWin::EndModal();
  return r == IDOK;
}

}  // namespace atrium
