// The file dialogs' rules on names, without the dialog: filter lists, patterns, what a typed name
// means in a folder, and how a chosen name goes back into the program's record.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pf::comdlg {

struct Filter {
  std::string description;
  std::string patterns;  // "*.c;*.h"
};

// A filter list: pairs of NUL-terminated strings ended by an empty one. A pair without its
// pattern ends the list.
PFAPI std::vector<Filter> ParseFilters(LPCSTR list);

// Whether a file name matches one of the ';'-separated DOS patterns (case does not count).
PFAPI bool MatchesPatterns(const std::string& patterns, const std::string& name);

// Whether the text holds a wildcard, so that the name box sets a pattern instead of naming a file.
PFAPI bool IsPattern(const std::string& text);

// The folder a typed text is relative to, joined with it: "X:\a", "\a" (root of the folder's
// drive), "X:a" (that drive's current folder) and plain relative names are all resolved;
// "." and ".." fold. Answers the full path in Windows form, or "" when it is not a valid name.
PFAPI std::string ResolveTyped(const std::string& folder, const std::string& typed);

// Splits a full path at its last backslash ("C:\a\b.c" -> "C:\a", "b.c"; "C:\b.c" -> "C:\", "b.c").
PFAPI void SplitPath(const std::string& full, std::string& folder, std::string& name);

// Characters a file name may not hold.
PFAPI bool HasInvalidCharacters(const std::string& name);

// Appends ".ext" when the name part has no extension (a name ending in '.' keeps none).
PFAPI std::string WithDefaultExtension(const std::string& full, LPCSTR defExt);

// Writes the chosen path into the record: lpstrFile, nFileOffset, nFileExtension, lpstrFileTitle
// and OFN_EXTENSIONDIFFERENT. Answers 0, or FNERR_BUFFERTOOSMALL (the first word of lpstrFile
// then holds the size needed) when the buffer is too small.
PFAPI DWORD StoreResult(OPENFILENAMEA& ofn, const std::string& full);

// The old form of a multiple choice: "folder name1 name2" (space-separated), with nFileOffset at
// the first name. One name gives the ordinary full path.
PFAPI DWORD StoreMultiResult(OPENFILENAMEA& ofn, const std::string& folder, const std::vector<std::string>& names);

// The file-name part of a path, for GetFileTitleA: answers 0, the size needed when `max` is too
// small, or -1 for an invalid name.
PFAPI short FileTitle(const std::string& path, LPSTR title, WORD max);

}  // namespace pf::comdlg
