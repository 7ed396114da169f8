// The dialog manager's side for whoever works modal dialogs from outside (the test driver and the
// scripted sessions): answers given in advance, and what happens to a dialog nobody answered.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace pf::ctl {

// True for a window the dialog manager made (or that runs DefDlgProcA over dialog state).
PFAPI bool IsDialogWindow(HWND hwnd);

// Works a live modal dialog: sets texts, presses buttons, and normally ends it.
using DialogWorker = std::function<void(HWND dlg)>;

// An answer for the first modal dialog whose caption is `caption` (empty: any) or whose template
// is `templateId` (0: any). Each answer serves one dialog, tried in the order queued.
PFAPI void QueueDialogWorker(const std::string& caption, int templateId, DialogWorker worker);
PFAPI void ClearDialogWorkers();
PFAPI int PendingDialogWorkers();

// Called when a modal dialog's loop goes idle with nobody to work it (no answer matched, or the
// answer returned leaving the dialog open): `caption` and `templateId` say which. Without a
// handler (the default) the loop waits for messages as usual; with one, the handler runs and the
// dialog ends with IDCANCEL if it is still open.
using UnansweredDialogHandler = std::function<void(HWND dlg, const std::string& caption, int templateId, bool worked)>;
PFAPI void SetUnansweredDialogHandler(UnansweredDialogHandler handler);

// What a modal loop does when its queue is empty, for the dialog it runs: DialogBox's own loop,
// and a program's loop over a dialog it made modeless and runs modally itself. kWorked: an answer
// worked the dialog (`worked` says one did already: no further answer is matched); kUnanswered:
// the unanswered handler ran and the loop ends the dialog as cancelled; kNone: wait for messages.
enum class IdleWork { kNone, kWorked, kUnanswered };
PFAPI IdleWork WorkIdleDialog(HWND dlg, bool worked);

}  // namespace pf::ctl
