// A file the user names for a view's output (the trace file, the spy log): asked through the
// host's file-name prompt, then created or truncated.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ViewFile {
// The host's file-name prompt: false when cancelled.
using Prompt = std::function<bool(const std::string& title, const std::string& filter, std::string* path)>;
// The file named, open for writing; INVALID_HANDLE_VALUE when the prompt was cancelled, the name
// was empty (note 54) or the file could not be made (error 52).
HANDLE AskAndCreate(const Prompt& prompt, const char* title, const char* filter, std::string* path);
}  // namespace ViewFile
