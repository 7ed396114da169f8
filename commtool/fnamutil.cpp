// Path utilities on Windows path texts: '\' separators, drive letters, \\server names.
#include "fnamutil.h"

#include <direct.h>

#include <cctype>
#include <cstring>

#include "dbgutil.h"
#include "str.h"

// Builds, checks and shortens Windows path texts without asking whether the files exist.
// GetFullPath and AddFileSpec run their joined text through ReduceDots, which folds dot components
// in place and whose answer doubles as the validity test. ComputeAnchoredPath builds on both to
// express one path relative to another. Functions with a result parameter hand over a heap block
// that can be set even when they answer 0, so the caller releases it with freeMe in either case.
// Names that are not full depend on the process's current drive and directories.
static const char kSrcFnamutil[] = "fnamutil.cpp";

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Lower case of A-Z only; every other byte is kept.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char* Dup(const char* text) {
  char* p = MemStrDup(text ? text : "");
  return p;
}

char* Join(const char* a, const char* b, const char* c) {
  size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  char* p = static_cast<char*>(MemAlloc(la + lb + lc + 1));
  if (!p) return nullptr;
  memcpy(p, a, la);
  memcpy(p + la, b, lb);
  // The extra byte copies the terminator of the last part.
  memcpy(p + la + lb, c, lc + 1);
  return p;
}

}  // namespace

extern "C" {

// A drive letter alone is not enough: c:\x is full, but c:x still depends on the current directory
// of drive C.
int IsFullPath(const char* path) {
  if (!path) return 0;
  if (path[0] == '\\' && path[1] == '\\') return 1;
  return path[0] && path[1] == ':' && path[2] == '\\' && IsLetter(path[0]);
}

// Null and empty count as relative. A colon in second place rules it out, so c:x answers 0 here
// but 1 from IsDriveRelativePath.
int IsRelativePath(const char* path) {
  if (!path || !*path) return 1;
  return path[0] != '\\' && path[1] != ':';
}

int IsDriveRelativePath(const char* path) {
  if (!path || !*path) return 1;
  if (path[0] == '\\') return 0;
  return !(IsLetter(path[0]) && path[1] == ':' && path[2] == '\\');
}

int IsRootPath(const char* path) { return path && path[0] == '\\' && path[1] != '\\'; }

// Rewrites the text in place with a read and a write pointer; the result is no longer than the
// input, so no room is needed. Components are folded only when their closing separator is written,
// so a final .. without one stays. Answers 0 for forbidden characters, a bad drive letter or a
// climb above a fixed root, but the text is rewritten even then.
int ReduceDots(char* path) {
  if (!path) return 0;
  bool valid = true;
  char* work = path;
  if (path[0] && path[1] == ':') {
    if (!IsLetter(path[0])) valid = false;
    work = path + 2;
  } else if (path[0] == '\\' && path[1] == '\\') {
    // The server name stays outside the work area, so a .. step cannot remove it.
    char* q = path + 2;
    while (*q && *q != '\\' && *q != '/') ++q;
    work = q;
  }
  if (!*work) return valid;
  size_t inLength = strlen(path);
  // Noted before the loop, which overwrites the text it is read from.
  bool endedWithSep = path[inLength - 1] == '\\' || path[inLength - 1] == '/';
  bool above = false;
  char* r = work;
  char* w = work;
  while (*r) {
    char c = *r++;
    if (c == '/') c = '\\';
    if (strchr("\"<>|*?", c)) valid = false;
    *w++ = c;
    if (c != '\\' || w - work < 2 || w[-2] != '.') continue;
    char* dot = w - 2;
    auto startsComponent = [&](char* at) { return at == work || at[-1] == '\\' || at[-1] == ':'; };
    // Example: in d:\src\..\x.c the write pointer goes back to the s of src when the separator
    // after .. arrives, and x.c is then written there, giving d:\x.c.
    if (dot > work && dot[-1] == '.' && startsComponent(dot - 1)) {
      char* dd = dot - 1;
      char* sep = dd - 1;  // the separator before "..", when there is one
      char* s = sep;
      while (dd > work && s > work && s[-1] != '\\') --s;
      // Either the step opens the work area or only a root separator stands before it. Moving the
      // work area past it keeps a later .. from removing this one, so ..\..\x stays whole.
      if (dd == work || s == sep) {
        // Nothing to climb over: the step stays and the work area begins after it.
        work = w;
        above = true;
      } else {
        w = s;
      }
    } else if (startsComponent(dot)) {
      w = dot;
    }
  }
  if (endedWithSep && (w == path || w[-1] != '\\')) {
    *w++ = '.';
    *w++ = '\\';
  }
  *w = 0;
  CT_ASSERT(strlen(path) == static_cast<size_t>(w - path), kSrcFnamutil, 419, nullptr);
  if (!valid) return 0;
  // A leading .. is acceptable in ..\x or c:..\x, where a current directory lies above, but not in
  // c:\..\x.
  if (above) return IsDriveRelativePath(path);
  return 1;
}

int IsValidFileSpec(const char* path) {
  if (!path || !*path) return 0;
  size_t n = strlen(path);
  // ReduceDots edits its argument, so the check works on a copy; the length limit of 260 applies
  // to the text as given.
  char* copy = Dup(path);
  if (!copy) return 0;
  int ok = ReduceDots(copy);
  MemFree(copy);
  return ok && n < 261;
}

int IsValidFilePath(const char* path) {
  if (!path || !*path) return 0;
  size_t n = strlen(path);
  if (path[n - 1] == '\\') return IsValidFileSpec(path);
  // With a closing separator the last component is folded and checked as well, so c:\.. is
  // refused.
  char* withSep = Join(path, "\\", "");
  if (!withSep) return 0;
  int ok = IsValidFileSpec(withSep);
  MemFree(withSep);
  return ok;
}

// Completes a name from the current drive and directory. An empty name gives an empty text and
// answers 1.
int GetFullPath(char** result, const char* name) {
  *result = nullptr;
  if (!name || !*name) {
    *result = Dup("");
    return 1;
  }
  bool ok = true;
  char* text = nullptr;
  if (IsFullPath(name)) {
    text = Dup(name);
  } else if (name[0] == '\\') {
    // _getdrive counts from 1 for drive A, hence the minus one.
    char drive[3] = {static_cast<char>('A' + _getdrive() - 1), ':', 0};
    text = Join(drive, name, "");
  } else {
    int driveNumber;
    const char* rest = name;
    if (name[0] && name[1] == ':') {
      if (!IsLetter(name[0])) ok = false;
      // Clearing bit 0x20 turns a small letter into a capital: c becomes C, which gives drive 3.
      driveNumber = (name[0] & ~0x20) - 'A' + 1;
      rest = name + 2;
      // IsFullPath has already taken names such as c:\x, so only a drive that is not a letter gets
      // here, with ok already false.
      if (rest[0] == '\\') AssertionFailed(nullptr, kSrcFnamutil, 162);
    } else {
      driveNumber = _getdrive();
    }
    // The whole buffer for the directory: a room cut to the name's length failed short names
    // in deep folders.
    char dir[262];
    if (ok && driveNumber >= 1 && driveNumber <= 26 && _getdcwd(driveNumber, dir, 261)) {
      size_t n = strlen(dir);
      // _getdcwd ends a root directory with a separator but other directories without one.
      text = Join(dir, (n && dir[n - 1] == '\\') ? "" : "\\", rest);
    } else {
      *result = Dup(rest);
      return 0;
    }
  }
  if (!text) {
    *result = Dup("");
    return 0;
  }
  *result = text;
  // The result is already handed over, so the caller gets the reduced text even if it proves
  // invalid.
  int reduced = ReduceDots(text);
  return ok && reduced;
}

int AddFileSpec(char** result, const char* name, const char* directory) {
  if (!name) name = "";
  if (!directory) directory = "";
  if (!*name && !*directory) {
    *result = Dup("");
    return 0;
  }
  char* text;
  if (IsFullPath(name)) {
    text = Dup(name);
  } else {
    size_t n = strlen(directory);
    text = Join(directory, (n && directory[n - 1] != '\\') ? "\\" : "", name);
  }
  *result = text;
  if (!text) return 0;
  return ReduceDots(text);
}

// A name with a single leading separator keeps only the drive of the directory: \x with c:\proj
// gives c:\x. Otherwise the validity answer of AddFileSpec is dropped and only a missing text
// counts as failure.
int AddFilename(char** result, const char* name, const char* directory) {
  if (!name) name = "";
  if (!directory) directory = "";
  if (IsRootPath(name)) {
    const char* after = SkipDriveSpec(directory);
    size_t n = after ? static_cast<size_t>(after - directory) : 0;
    char* text = static_cast<char*>(MemAlloc(n + strlen(name) + 1));
    *result = text;
    if (!text) return 0;
    memcpy(text, directory, n);
    strcpy(text + n, name);
    return 1;
  }
  AddFileSpec(result, name, directory);
  return *result != nullptr;
}

// Answers a pointer into the given text, just after the colon or after the server name and its
// separator, or null when there is neither.
const char* SkipDriveSpec(const char* path) {
  if (!path || !*path) return nullptr;
  if (path[0] == '\\' && path[1] == '\\') {
    const char* p = path + 2;
    while (*p && *p != '\\') ++p;
    return *p ? p + 1 : p;
  }
  if (path[0] == '\\') return nullptr;
  const char* colon = strchr(path, ':');
  return colon ? colon + 1 : nullptr;
}

int ComputeAnchoredPath(char** result, const char* path, const char* anchor) {
  *result = nullptr;
  if (!path) path = "";
  if (!anchor) anchor = "";
  char* joined = nullptr;
  if (IsRelativePath(path)) {
    AddFileSpec(&joined, path, anchor);
    if (!joined) return 0;
    path = joined;
  }
  char* full = nullptr;
  char* fullAnchor = nullptr;
  int okPath = GetFullPath(&full, path);
  int okAnchor = GetFullPath(&fullAnchor, anchor);
  // path may point into joined, so the block is released only after GetFullPath has made its own
  // copy.
  MemFree(joined);
  if (!okPath || !okAnchor || !full || !fullAnchor) {
    MemFree(full);
    MemFree(fullAnchor);
    return 0;
  }
  cStr p(full), a(fullAnchor);
  MemFree(full);
  MemFree(fullAnchor);
  // Closing both texts lets whole components be compared. For c:\src\app\main.c and the anchor
  // c:\src\lib the result is ..\app\main.c\, with that separator still at its end.
  EnsureTrailingBackslash(p);
  EnsureTrailingBackslash(a);
  int common = 0;
  int lastSep = -1;
  while (common < p.GetLength() && common < a.GetLength() && LowerAscii(p[common]) == LowerAscii(a[common])) {
    if (p[common] == '\\') lastSep = common;
    ++common;
  }
  // Without a shared separator, as between two drives, the full path is handed over, and 0 tells
  // the caller that it is not relative.
  if (lastSep < 0) {
    *result = MemStrDup(p);
    return 0;
  }
  // A mismatch inside a component never counts: the common part ends after its last '\'.
  common = lastSep + 1;
  cStr rel;
  for (int i = common; i < a.GetLength(); ++i)
    if (a[i] == '\\') rel += "..\\";
  rel += p.GetText() + common;
  *result = MemStrDup(rel);
  return *result != nullptr;
}

// Replaces the middle of a long path with dots and then applies the case mode, also to a path that
// was short enough. Width 0 means no limit. The result is no longer than the source, so a
// destination of that length plus terminator is enough.
char* CondensePathStr(const char* source, char* destination, int width, int caseMode, int driveOnly) {
  if (!source || !destination) return nullptr;
  int len = static_cast<int>(strlen(source));
  bool hasDrive = len >= 2 && source[1] == ':';
  cStr out;
  bool unchanged = width == 0 || (driveOnly && !hasDrive) || len <= width;
  int headEnd = 0, tailStart = 0;
  if (!unchanged) {
    const char* firstSep = strchr(source, '\\');
    headEnd = firstSep ? static_cast<int>(firstSep - source) : len;
    const char* lastSep = strrchr(source, '\\');
    tailStart = (lastSep && lastSep[1]) ? static_cast<int>(lastSep - source) : len;
    // The inserted separator and dots take four characters, so cutting out four or fewer would
    // save nothing.
    if (tailStart <= headEnd + 4) unchanged = true;
  }
  if (unchanged) {
    out = source;
  } else {
    // Grow the tail leftwards while the result is shorter than the width, never into the four
    // characters after the head.
    while (headEnd + 4 + (len - tailStart) < width && tailStart - 1 > headEnd + 4) --tailStart;
    out.Set(headEnd, source);
    out += "\\...";
    out += source + tailStart;
  }
  if (caseMode == kCondenseLower || caseMode == kCondenseUpper) {
    char* b = out.GetBuffer(out.GetLength());
    for (int i = 0; i < out.GetLength(); ++i)
      b[i] = caseMode == kCondenseLower ? static_cast<char>(tolower(static_cast<unsigned char>(b[i])))
                                        : static_cast<char>(toupper(static_cast<unsigned char>(b[i])));
  }
  // The result was built apart, so source and destination may be the same buffer.
  memmove(destination, out.GetText(), static_cast<size_t>(out.GetLength()) + 1);
  return destination;
}

// Text without a space, or null, comes back as the same pointer. Otherwise the answer lies in one
// static buffer, which the next quoting call overwrites, so it must be used or copied before that.
const char* Quote(const char* text) {
  static char buffer[264];
  if (!text || !strchr(text, ' ')) return text;
  size_t n = strlen(text);
  // 260 characters, two quotes and the terminator take 263 of the 264 bytes; longer text is cut.
  if (n > 260) n = 260;
  buffer[0] = '"';
  memcpy(buffer + 1, text, n);
  buffer[n + 1] = '"';
  buffer[n + 2] = 0;
  return buffer;
}

void freeMe(void* block) { MemFree(block); }

}  // extern "C"

cStr& CondensePathStr(cStr& path, int width, int caseMode, int driveOnly) {
  cStr copy(path);
  char* b = copy.GetBuffer(copy.GetLength());
  CondensePathStr(path.GetText(), b, width, caseMode, driveOnly);
  copy.ReleaseBuffer(-1, copy.GetCapacity() + 1);
  path = copy;
  return path;
}

void EnsureTrailingBackslash(cStr& path) {
  if (path.IsEmpty())
    path = ".\\";
  else if (path[path.GetLength() - 1] != '\\')
    path += '\\';
}
