// The test driver's side of dialogs.
#include "pfi/uidriver_dialog.h"

#include "pfi/dialog_workers.h"
#include "pfi/uidriver.h"

namespace pf::uidriver {

// Queues answers for modal dialogs, by caption or template id, and delivers test input through a
// message loop that knows about dialogs. The input helpers inject and then call PumpDialogs, so
// their effects have been dispatched when they return. DialogSession brackets a test: it starts
// with an empty queue, reports unanswered dialogs while it lives and unused answers at its end.
void AnswerDialog(const std::string& caption, DialogWorker worker) {
  pf::ctl::QueueDialogWorker(caption, 0, std::move(worker));
}

void AnswerDialog(int templateId, DialogWorker worker) {
  pf::ctl::QueueDialogWorker("", templateId, std::move(worker));
}

int PumpDialogs(int limit) {
  int n = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // PeekMessageA has already removed the quit message, so it is posted again for the loop
      // outside.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // Thread messages have no window and go straight to normal dispatch.
    HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
    // A sub-dialog inside a dialog answers for itself only when it is the outermost one.
    bool done = root && pf::ctl::IsDialogWindow(root) && IsDialogMessageA(root, &m);
    if (!done) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (++n >= limit) {
      Failure() << "the queue did not empty after " << limit << " messages (last " << MessageName(m.message)
                    << ")";
      break;
    }
  }
  return n;
}

void ClickItem(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    Failure() << "the dialog has no control " << id;
    return;
  }
  RECT r;
  GetClientRect(c, &r);
  Click(ClientPoint(c, r.right / 2, r.bottom / 2));
  PumpDialogs();
}

void TypeKeys(const std::string& text) {
  Type(text);
  PumpDialogs();
}

void PressKey(BYTE vk, UINT mods) {
  Key(vk, mods);
  PumpDialogs();
}

DialogSession::DialogSession() {
  // Drops answers left by an earlier test.
  pf::ctl::ClearDialogWorkers();
  pf::ctl::SetUnansweredDialogHandler([this](HWND, const std::string& caption, int templateId, bool worked) {
    unanswered_.push_back(caption);
    if (worked)
      Failure() << "the answer to the dialog \"" << caption << "\" (template " << templateId
                    << ") left it open";
    else
      Failure() << "a dialog nobody answered: caption \"" << caption << "\" (template " << templateId << ")";
  });
}

DialogSession::~DialogSession() {
  // The handler captures this, so it must be gone before the object is.
  pf::ctl::SetUnansweredDialogHandler(nullptr);
  int left = pf::ctl::PendingDialogWorkers();
  if (left) Failure() << left << " dialog answer(s) no dialog used";
  pf::ctl::ClearDialogWorkers();
}

}  // namespace pf::uidriver
