// The test driver's side of dialogs: modal dialogs answered by a worker queued in advance, a pump
// that drives modeless dialogs as a program's loop would, and a session that fails the test for a
// modal dialog nobody answered (the dialog ends with IDCANCEL instead of waiting for ever).
//
// Rules:
//  - A worker runs inside the dialog's modal loop the first time the loop's queue is empty (after
//    WM_INITDIALOG, the dialog shown and WM_ENTERIDLE sent to the owner). It works the live dialog
//    through messages and input (PumpDialogs delivers the input) and normally ends it, pressing a
//    button or calling EndDialog.
//  - Answers are matched on the caption (empty: any) or the template id (0: any) in the order they
//    were queued; each serves one dialog.
//  - Under a DialogSession, a modal dialog that goes idle with no answer, or whose worker returned
//    leaving it open, fails the test with its caption and ends with IDCANCEL; the session's end
//    fails for answers no dialog used.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace pf::uidriver {

using DialogWorker = std::function<void(HWND dlg)>;

void AnswerDialog(const std::string& caption, DialogWorker worker);
void AnswerDialog(int templateId, DialogWorker worker);

// Like Pump(), but each message of a dialog's window (or of its controls) goes through
// IsDialogMessageA of that dialog first, as a program's message loop does for modeless dialogs.
int PumpDialogs(int limit = 10000);

// Inside a worker: clicks a control of the dialog at its centre with the mouse and pumps.
void ClickItem(HWND dlg, int id);
// Types keys into the dialog (to the focus) and pumps.
void TypeKeys(const std::string& text);
// Presses a key (with modifiers, see uidriver.h) and pumps.
void PressKey(BYTE vk, UINT mods = 0);

class DialogSession {
 public:
  DialogSession();
  ~DialogSession();
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;
  // The captions of the dialogs seen without an answer.
  const std::vector<std::string>& Unanswered() const { return unanswered_; }

 private:
  std::vector<std::string> unanswered_;
};

}  // namespace pf::uidriver
