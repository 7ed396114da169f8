// The file dialogs' rules on names: filters, patterns, typed names and the record's result fields.

#include "filename.h"

#include <cstring>

#include "pfi/wildcard.h"

namespace pf::comdlg {

// Walks the list string by string; each step skips the text and its NUL. "Text", "*.txt" and an
// empty string give one filter, and a null list gives none.
std::vector<Filter> ParseFilters(LPCSTR list) {
  std::vector<Filter> out;
  if (!list) return out;
  const char* p = list;
  while (*p) {
    Filter f;
    f.description = p;
    p += f.description.size() + 1;
    if (!*p) break;  // a description without its pattern ends the list
    f.patterns = p;
    p += f.patterns.size() + 1;
    out.push_back(std::move(f));
  }
  return out;
}

bool MatchesPatterns(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  // For "*.c;*.h", 7 characters long, the pieces run from 0 to 3 and from 4 to 7; start then
  // becomes 8 and the loop ends.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string one = patterns.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    while (!one.empty() && one.back() == ' ') one.pop_back();
    // Empty pieces are skipped, so an empty pattern list matches no name.
    if (!one.empty() && pf::files::MatchFileName(one, name)) return true;
    start = end + 1;
  }
  return false;
}

bool IsPattern(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Wildcards, colons and slashes are not in the set because whole paths and patterns are tested
// here too. The test for codes below 32 comes first and also catches NUL, which strchr would find
// as the string's end.
bool HasInvalidCharacters(const std::string& name) {
  for (unsigned char c : name)
    if (c < 32 || std::strchr("\"<>|", c)) return true;
  return false;
}

std::string ResolveTyped(const std::string& folder, const std::string& typed) {
  std::string t = typed;
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // The quotes must go before the character test, which would refuse them.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  if (t.empty() || HasInvalidCharacters(t)) return {};
  for (char& c : t)
    if (c == '/') c = '\\';
  std::string joined;
  bool hasDrive = t.size() >= 2 && t[1] == ':';
  if (hasDrive || (t.size() >= 2 && t[0] == '\\' && t[1] == '\\')) {
    joined = t;  // "X:\a", "X:a" (that drive's folder) or a network name
  } else if (t[0] == '\\') {
    // With folder "C:\src", "\top.c" becomes "C:" + "\top.c".
    joined = folder.substr(0, 2) + t;  // the root of the folder's drive
  } else {
    joined = folder;
    if (joined.empty() || joined.back() != '\\') joined += '\\';
    joined += t;
  }
  char buf[MAX_PATH];
  // Folds "." and ".." and completes "X:a" from that drive's current folder. The file need not
  // exist.
  DWORD n = GetFullPathNameA(joined.c_str(), sizeof buf, buf, nullptr);
  // When the buffer is too small the call answers the size it needs, so a result of sizeof buf or
  // more is a failure as well.
  if (n == 0 || n >= sizeof buf) return {};
  return std::string(buf, n);
}

void SplitPath(const std::string& full, std::string& folder, std::string& name) {
  size_t slash = full.find_last_of('\\');
  if (slash == std::string::npos) {
    folder.clear();
    name = full;
    return;
  }
  name = full.substr(slash + 1);
  folder = full.substr(0, slash);
  // "C:\b.c" is cut at index 2, which leaves "C:". Alone that would mean the drive's current
  // folder, not its root.
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';  // a drive's root keeps its backslash
}

std::string WithDefaultExtension(const std::string& full, LPCSTR defExt) {
  if (!defExt || !*defExt) return full;
  std::string folder, name;
  SplitPath(full, folder, name);
  // Only the name part counts, so the dot in "C:\a.d\b" does not stop the extension from being
  // added. A final dot does: "b." stays as typed.
  if (name.empty() || name.find('.') != std::string::npos) return full;
  return full + "." + defExt;
}

namespace {

// Offsets of the name and of its extension inside `full` as the record reports them.
void NameOffsets(const std::string& full, WORD& offset, WORD& extension) {
  size_t slash = full.find_last_of('\\');
  size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  offset = static_cast<WORD>(nameAt);
  size_t dot = full.find_last_of('.');
  if (dot == std::string::npos || dot < nameAt)
    extension = static_cast<WORD>(full.size());  // no extension: the terminator
  else if (dot + 1 == full.size())
    extension = 0;  // a name typed with a final '.'
  else
    extension = static_cast<WORD>(dot + 1);
}

// Stores the text whole or not at all. On failure the first two bytes receive the size needed with
// its NUL, capped at 65535, provided the buffer has room for them.
DWORD StoreText(OPENFILENAMEA& ofn, const std::string& text) {
  if (!ofn.lpstrFile || ofn.nMaxFile < text.size() + 1) {
    if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
      WORD need = static_cast<WORD>(text.size() + 1 > 0xFFFF ? 0xFFFF : text.size() + 1);
      std::memcpy(ofn.lpstrFile, &need, sizeof need);
    }
    return FNERR_BUFFERTOOSMALL;
  }
  std::memcpy(ofn.lpstrFile, text.c_str(), text.size() + 1);
  return 0;
}

// A long title is cut to fit and still ends in NUL: with nMaxFileTitle 8, "main.cpp" becomes
// "main.cp". The title is optional, so this is no error.
void StoreTitle(OPENFILENAMEA& ofn, const std::string& name) {
  if (!ofn.lpstrFileTitle || ofn.nMaxFileTitle == 0) return;
  size_t n = name.size() < ofn.nMaxFileTitle ? name.size() : ofn.nMaxFileTitle - 1;
  std::memcpy(ofn.lpstrFileTitle, name.data(), n);
  ofn.lpstrFileTitle[n] = '\0';
}

bool ExtensionDiffers(const std::string& name, LPCSTR defExt) {
  if (!defExt || !*defExt) return false;
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return false;  // no extension was typed
  return lstrcmpiA(name.substr(dot + 1).c_str(), defExt) != 0;
}

}  // namespace

DWORD StoreResult(OPENFILENAMEA& ofn, const std::string& full) {
  // The path goes first; if it does not fit, the offsets, title and flag stay as they were.
  if (DWORD e = StoreText(ofn, full)) return e;
  NameOffsets(full, ofn.nFileOffset, ofn.nFileExtension);
  std::string folder, name;
  SplitPath(full, folder, name);
  StoreTitle(ofn, name);
  if (ExtensionDiffers(name, ofn.lpstrDefExt))
    ofn.Flags |= OFN_EXTENSIONDIFFERENT;
  else
    ofn.Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT);
  return 0;
}

DWORD StoreMultiResult(OPENFILENAMEA& ofn, const std::string& folder, const std::vector<std::string>& names) {
  if (names.size() == 1) {
    // A single name may contain spaces, as the full-path form has no separators to confuse with
    // them.
    std::string full = folder;
    if (full.empty() || full.back() != '\\') full += '\\';
    return StoreResult(ofn, full + names[0]);
  }
  std::string text = folder;
  for (auto& n : names) text += " " + n;
  if (DWORD e = StoreText(ofn, text)) return e;
  // Skips the folder and the one space after it: "C:\src a.c b.c" gives 6 + 1 = 7.
  ofn.nFileOffset = static_cast<WORD>(folder.size() + 1);
  ofn.nFileExtension = 0;
  if (!names.empty()) StoreTitle(ofn, names[0]);
  return 0;
}

short FileTitle(const std::string& path, LPSTR title, WORD max) {
  if (path.empty() || HasInvalidCharacters(path) || path.find_first_of("*?") != std::string::npos) return -1;
  // The colon counts as a separator too, so "C:name.txt" gives "name.txt".
  size_t cut = path.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.empty()) return -1;
  // The answer includes the NUL: 9 for "name.txt". The title buffer is left alone.
  if (!title || max < name.size() + 1) return static_cast<short>(name.size() + 1);
  std::memcpy(title, name.c_str(), name.size() + 1);
  return 0;
}

}  // namespace pf::comdlg

// A null path is treated as an empty one and answers -1.
extern "C" PFAPI short WINAPI GetFileTitleA(LPCSTR file, LPSTR title, WORD max) {
  return pf::comdlg::FileTitle(file ? file : "", title, max);
}
