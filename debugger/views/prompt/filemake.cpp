// A file the user names for a view's output (filemake.h).
#include "filemake.h"

#include "dbg/viewmgr.h"

namespace ViewFile {
namespace {
constexpr int kNoteNoFile = 54, kErrorCannotOpen = 52;
}

HANDLE AskAndCreate(const Prompt& prompt, const char* title, const char* filter, std::string* path) {
  path->clear();
  if (!prompt || !prompt(title, filter, path)) return INVALID_HANDLE_VALUE;
  if (path->empty()) {
    ViewMgr::RequestUpdate(false, kNoteNoFile);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = CreateFileA(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) ViewMgr::RequestUpdate(true, kErrorCannotOpen);
  return h;
}
}  // namespace ViewFile
