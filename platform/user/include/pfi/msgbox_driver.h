// The test driver's side of message boxes: answers given in advance, and what happens to a box
// nobody answered.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace pf::user {

// Works a box: gets its caption, text and type, answers the button (IDOK, IDYES, ...).
using MessageBoxWorker = std::function<int(const std::string& caption, const std::string& text, UINT type)>;

// The next message box answers `id` (IDOK, IDYES, ...) instead of its default button.
PFAPI void QueueMessageBoxAnswer(int id);
// An answer for the first box whose caption is `caption` (empty: any caption) and whose text
// contains `text` (empty: any text). Answers are tried in the order they were queued; each serves
// one box.
PFAPI void QueueMessageBoxAnswer(const std::string& caption, const std::string& text, int id);
PFAPI void QueueMessageBoxWorker(const std::string& caption, const std::string& text, MessageBoxWorker worker);
PFAPI void ClearMessageBoxAnswers();
// How many queued answers no box has used yet.
PFAPI int PendingMessageBoxAnswers();

// Called for a box no queued answer matches; its answer is the box's answer. Without one (the
// default), the box answers its default button.
PFAPI void SetUnansweredMessageBoxHandler(MessageBoxWorker handler);

// Shows a box as a window the user answers (the dialog manager puts one in place when it loads).
// It is used for a box no queued answer matches when the program runs on a display, or always
// with the setting PF_MSGBOX=window (PF_MSGBOX=headless: never); otherwise the unanswered
// handler or the default button answers as above.
using MessageBoxPresenter = std::function<int(HWND owner, const std::string& caption, const std::string& text, UINT type)>;
PFAPI void SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace pf::user
