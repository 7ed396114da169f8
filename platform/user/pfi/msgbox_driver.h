// The test driver's side of message boxes: answers given in advance.
#pragma once

#include <windows.h>

namespace pf::user {

// The next message box answers `id` (IDOK, IDYES, ...) instead of its default button.
PFAPI void QueueMessageBoxAnswer(int id);
PFAPI void ClearMessageBoxAnswers();

}  // namespace pf::user
