// cFilePath: directory texts ending in '\', their arithmetic, file system questions and the
// file and sub-directory enumerations.
#include "filepath.h"

#include <direct.h>
#include <io.h>

#include <cstring>

#include "dbgutil.h"
#include "filespec.h"
#include "fnamutil.h"
#include "pathparts.h"

// Keeps a directory as text that Set closes with '\', so that a file name or a search pattern can
// be appended to it directly. Questions to the file system first complete the text through
// GetFullPath, whose buffer is copied and handed to MemFree. The enumerations share Search, while
// the open handle and the kind of search live in the caller's sPathFindState. A First call starts
// a search and Next calls continue it; a caller that stops before the end must call EndFind, or
// the handle stays open.
static const char kSrcFilepath[] = "filepath.cpp";

cFilePath::cFilePath(const cFileSpec& spec) { SetFromFileSpec(spec.GetPathPtr() ? spec.GetPathPtr() : ""); }

void cFilePath::Set(const char* text) {
  if (!text) FatalAssertion("pPath", kSrcFilepath, 40);
  cStr::operator=(text);
  if (!IsEmpty() && (*this)[GetLength() - 1] != '\\') cStr::Append('\\');
}

void cFilePath::SetFromFileSpec(const char* specPath) {
  if (!specPath) FatalAssertion("pFileSpec", kSrcFilepath, 55);
  cPathParts parts(specPath, 2);
  const cPathParts::Span& d = parts.Drive();
  const cPathParts::Span& dir = parts.Directory();
  cStr text;
  // Drive and directory are copied as one run, so the directory must follow the drive directly in
  // the same buffer. For "C:\work\a.txt", a drive of 2 and a directory of 6 characters give the 8
  // characters "C:\work\".
  text.Set(d.length + dir.length, d.length ? d.start : dir.start);
  Set(text);
}

int cFilePath::Append(const char* relative) {
  if (!relative || !*relative) return 1;
  // A rooted text or one with a drive cannot continue this path; it is refused and the path stays
  // as it was.
  if (relative[0] == '\\' || (relative[0] && relative[1] == ':')) return 0;
  // The work is done on a copy, so a failure in ReduceDots leaves this path unchanged.
  cStr joined(*this);
  joined += relative;
  char* b = joined.GetBuffer(joined.GetLength());
  int ok = ReduceDots(b);
  joined.ReleaseBuffer(-1, joined.GetCapacity() + 1);
  if (!ok) return 0;
  cStr::operator=(joined);
  return 1;
}

int cFilePath::MakeFull() {
  char* full = nullptr;
  int ok = GetFullPath(&full, GetText());
  if (ok && full) cStr::operator=(full);
  // Runs on failure too, since the buffer belongs to this method whatever GetFullPath answered.
  MemFree(full);
  return ok ? 1 : 0;
}

int cFilePath::MakeAbsolute(const cFilePath& base) {
  if (!IsEmpty() && (*this)[0] != '\\' && !(GetLength() >= 2 && (*this)[1] == ':')) {
    cFilePath joined(base);
    // If the join is refused, the text goes to MakeFull as it stands, without the base.
    if (joined.Append(GetText())) *this = joined;
  }
  return MakeFull();
}

// Compares the completed forms byte for byte, so a difference in case that GetFullPath leaves in
// place makes them different. If either cannot be completed the answer is 0.
int cFilePath::IsSame(const cFilePath& other) const {
  char* a = nullptr;
  char* b = nullptr;
  int okA = GetFullPath(&a, GetText());
  int okB = GetFullPath(&b, other.GetText());
  int same = okA && okB && a && b && strcmp(a, b) == 0;
  MemFree(a);
  MemFree(b);
  return same;
}

// Gives the form the C library calls want: "C:\work\" becomes "C:\work", and the root "C:\"
// becomes "C:", which Exists has to extend again. On a 0 answer out may already have been changed.
int cFilePath::FullDirectoryWithoutSeparator(cStr& out) const {
  char* full = nullptr;
  int ok = GetFullPath(&full, GetText());
  if (ok && full) out = full;
  MemFree(full);
  if (!ok || out.GetLength() < 2) return 0;
  char last = out[out.GetLength() - 1];
  if (last != '\\' && last != '/') AssertionFailed(nullptr, kSrcFilepath, 150);
  out.Delete(out.GetLength() - 1, 1);
  return 1;
}

int cFilePath::Exists() const {
  cStr dir;
  if (!FullDirectoryWithoutSeparator(dir)) return 0;
  // A bare "X:" would name the drive's current directory, which may be gone: ask about its root.
  if (dir.GetLength() == 2 && dir[1] == ':') dir += '\\';
  return _access(dir, 0) == 0;
}

int cFilePath::Create() const {
  cStr dir;
  if (!FullDirectoryWithoutSeparator(dir)) return 0;
  // _mkdir makes just the last component, so the parent must exist; a directory that is already
  // there also answers 0.
  return _mkdir(dir) == 0;
}

int cFilePath::SetCurrent() const {
  const char* t = GetText();
  bool hasDrive = t[0] && t[1] == ':';
  const char* rest = hasDrive ? t + 2 : t;
  if (!*rest) {
    if (!hasDrive) return 1;
    // Clearing bit 0x20 turns a small letter into a capital; _chdrive counts from 1 for A, so 'c'
    // becomes 'C' and gives 3.
    char letter = static_cast<char>(t[0] & ~0x20);
    return _chdrive(letter - 'A' + 1) == 0;
  }
  // Drive and directory are entered together: selecting the drive alone would first try to
  // return to that drive's last directory, which may be gone.
  cStr dir(t);
  // The closing '\' is dropped except from a root: "\" and "C:\" need it to mean the root, hence
  // the limits 1 and 3.
  if (dir.GetLength() > (hasDrive ? 3 : 1) && dir[dir.GetLength() - 1] == '\\') dir.Delete(dir.GetLength() - 1, 1);
  return SetCurrentDirectoryA(dir) ? 1 : 0;
}

// Answers bit 1 for case preserved, 2 for case sensitive, 4 for Unicode names on disk, and 8 when
// neither of the first two holds or the volume cannot be asked. cFileSpec takes bit 8 as the sign
// to show names in small letters.
uint32_t cFilePath::GetVolumeFlags(const char* path) {
  cStr root;
  if (path && path[0] && path[1] == ':') {
    root.Set(2, path);
    root += '\\';
  } else if (path && path[0] == '\\' && path[1] == '\\') {
    // \\server\share\ is the root of a network path.
    const char* p = path + 2;
    const char* s1 = strchr(p, '\\');
    const char* s2 = s1 ? strchr(s1 + 1, '\\') : nullptr;
    if (!s1) return 8;
    // For "\\srv\share\dir", s2 is the '\' after "share", so "\\srv\share" is copied; without s2
    // the whole text is. GetVolumeInformationA requires the closing '\' added next.
    root.Set(static_cast<int>((s2 ? s2 : s1 + strlen(s1)) - path), path);
    root += '\\';
  } else {
    char* full = nullptr;
    int ok = GetFullPath(&full, path && *path ? path : ".");
    if (ok && full && full[0] && full[1] == ':') {
      root.Set(2, full);
      root += '\\';
    }
    MemFree(full);
    if (root.IsEmpty()) return 8;
  }
  DWORD flags = 0;
  if (!GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) || flags == 0) return 8;
  uint32_t result = 0;
  if (flags & FS_CASE_IS_PRESERVED) result |= 1;
  if (flags & FS_CASE_SENSITIVE) result |= 2;
  if (flags & FS_UNICODE_STORED_ON_DISK) result |= 4;
  if (!(result & 3)) result |= 8;
  return result;
}

void cFilePath::EndFind(sPathFindState& state) {
  if (state.handle) FindClose(state.handle);
  state.handle = nullptr;
  state.kind = 0;
}

// The shared search loop: entries of the other kind (and "." and "..") are passed over.
int cFilePath::Search(sPathFindState& state, bool first, int kind, cStr& name) const {
  WIN32_FIND_DATAA data;
  bool have;
  if (first) {
    if (state.handle && !FindClose(state.handle)) return 0;
    state.handle = nullptr;
    state.kind = 0;
    cStr pattern(*this);
    pattern += "*.*";
    HANDLE h = FindFirstFileA(pattern, &data);
    have = h != INVALID_HANDLE_VALUE;
    state.handle = have ? h : nullptr;
  } else {
    have = FindNextFileA(state.handle, &data) != 0;
  }
  while (have) {
    bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool dots = strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0;
    if ((kind == 1 && !isDir) || (kind == 2 && isDir && !dots)) {
      state.kind = kind;
      name = data.cFileName;
      return 1;
    }
    have = FindNextFileA(state.handle, &data) != 0;
  }
  EndFind(state);
  return 0;
}

int cFilePath::FindFirst(cFileSpec& out, sPathFindState& state) const {
  cStr name;
  if (!Search(state, true, 1, name)) return 0;
  // Clearing first resets the kind, since SetPath reports a spec that holds another kind than a
  // file.
  out.Clear();
  out.SetPath(*this, name);
  return 1;
}

int cFilePath::FindNext(cFileSpec& out, sPathFindState& state) const {
  // A state begun by FindFirstDir has kind 2 and is caught here as well; the restart closes its
  // handle.
  if (state.kind != 1) {
    AssertionFailed("Must FindFirst before FindNext using cFilePath", kSrcFilepath, 260);
    return FindFirst(out, state);
  }
  cStr name;
  if (!Search(state, false, 1, name)) return 0;
  out.Clear();
  out.SetPath(*this, name);
  return 1;
}

int cFilePath::FindFirstDir(cFilePath& out, sPathFindState& state) const {
  cStr name;
  if (!Search(state, true, 2, name)) return 0;
  cStr p(*this);
  p += name;
  // Set adds the closing '\', so the directory found can itself be searched at once.
  out.Set(p);
  return 1;
}

int cFilePath::FindNextDir(cFilePath& out, sPathFindState& state) const {
  if (state.kind != 2) {
    AssertionFailed("Must FindFirst before FindNext using cFilePath", kSrcFilepath, 290);
    return FindFirstDir(out, state);
  }
  cStr name;
  if (!Search(state, false, 2, name)) return 0;
  cStr p(*this);
  p += name;
  out.Set(p);
  return 1;
}
