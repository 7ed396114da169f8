// cFileSpec: kinds, components, full and relative forms, display names, file system questions,
// the DOS-style wildcard match and "FILESPEC" records.
#include "filespec.h"

#include <io.h>

#include <cctype>
#include <cstring>

#include "dbgutil.h"
#include "fnamutil.h"
#include "pathparts.h"
#include "store.h"

// Pairs one owned text with a kind that tells how to read it: none, a file path, an untitled
// document or a free name. The setters report a change from one kind to another and then go
// through Store, which replaces text and kind together; Clear goes back to none. Path methods work
// on the text as stored and reach the disk or the current directory just where a full form, a
// volume or a file is asked for. One base directory, shared by the whole process, serves the
// relative forms. A wrong kind is reported through AssertionFailed, after which many methods carry
// on.
static const char kSrcFilespec[] = "filespec.cpp";

namespace {
cFilePath& Base() {
  // Created on first use and not deleted, so specs built or destroyed with other static objects
  // can still reach it.
  static cFilePath* base = new cFilePath;
  return *base;
}
// Lower case as the C library's tolower gives it.
char LowerCtype(char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); }
}  // namespace

// Null or empty text leaves the kind at none, whereas the constructor that takes a kind stores an
// empty text under that kind.
cFileSpec::cFileSpec(const char* text) : m_path(nullptr), m_kind(kNone) {
  if (text && *text) Store(kFile, text);
}

cFileSpec::cFileSpec(int kind, const char* text) : m_path(nullptr), m_kind(kNone) {
  if (kind != kNone) Store(kind, text ? text : "");
}

cFileSpec::cFileSpec(const cFilePath& directory, const char* fileName) : m_path(nullptr), m_kind(kNone) {
  if (!fileName || !*fileName) AssertionFailed(nullptr, kSrcFilespec, 139);
  // Plain joining adds no separator; it relies on the directory text ending in '\'.
  cStr p(directory);
  p += fileName;
  Store(kFile, p);
}

cFileSpec::cFileSpec(const cFileSpec& other) : m_path(nullptr), m_kind(kNone) {
  m_kind = other.m_kind;
  m_path = other.m_path ? MemStrDup(other.m_path) : nullptr;
}

cFileSpec& cFileSpec::operator=(const cFileSpec& other) {
  if (&other == this) return *this;
  // The copy is taken before the old text is freed, and both objects end up owning separate
  // buffers.
  char* copy = other.m_path ? MemStrDup(other.m_path) : nullptr;
  MemFree(m_path);
  m_path = copy;
  m_kind = other.m_kind;
  return *this;
}

cFileSpec::~cFileSpec() { MemFree(m_path); }

void cFileSpec::Clear() {
  MemFree(m_path);
  m_path = nullptr;
  m_kind = kNone;
}

void cFileSpec::Store(int kind, const char* text) {
  // Duplicated before the old text is freed, so text may point into m_path, as the result of
  // GetFileNamePtr does.
  char* copy = MemStrDup(text ? text : "");
  MemFree(m_path);
  m_path = copy;
  m_kind = kind;
}

// Accepts a spec of kind none or of the kind about to be stored. It just reports; when the report
// returns, the caller stores the new kind all the same.
void cFileSpec::CheckKind(int kind, long line) {
  if (m_kind != kNone && m_kind != kind) AssertionFailed(nullptr, kSrcFilespec, line);
}

void cFileSpec::SetPath(const char* text) {
  CheckKind(kFile, 270);
  if (!text || !*text) AssertionFailed(nullptr, kSrcFilespec, 271);
  Store(kFile, text);
}

void cFileSpec::SetPath(const cFilePath& directory, const char* fileName) {
  CheckKind(kFile, 187);
  cStr p(directory);
  p += fileName;
  Store(kFile, p);
}

void cFileSpec::SetUntitled(int n) {
  CheckKind(kUntitled, 625);
  cStr t;
  t.Format("Untitled-%d", n);
  Store(kUntitled, t);
}

void cFileSpec::SetNamed(const char* text) {
  CheckKind(kNamed, 640);
  Store(kNamed, text);
}

void cFileSpec::GetPath(cStr& out) const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 259);
  out = m_path ? m_path : "";
}

// The result points into m_path and lasts until the spec is changed or destroyed. The name starts
// after the last '\' or ':', so "C:a.txt" gives "a.txt" and "C:\dir\" gives an empty name.
const char* cFileSpec::GetFileNamePtr() const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 426);
  if (!m_path) return "";
  const char* leaf = m_path;
  for (const char* p = m_path; *p; ++p)
    if (*p == '\\' || *p == ':') leaf = p + 1;
  return leaf;
}

void cFileSpec::GetFileName(cStr& out) const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 462);
  out = GetFileNamePtr();
}

void cFileSpec::GetBaseName(cStr& out) const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 312);
  cPathParts parts(m_path ? m_path : "", 2);
  parts.GetName(out);
}

// Scans back from the end and stops at '\', so a dot in a directory name does not count. The dot
// is part of the result: "a.tar.gz" gives ".gz". A name with no dot, or with its last dot at the
// very end, gives the empty text at the end of m_path.
const char* cFileSpec::GetExtensionPtr() const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 371);
  if (!m_path) return "";
  size_t n = strlen(m_path);
  for (size_t i = n; i > 0; --i) {
    char c = m_path[i - 1];
    if (c == '\\') break;
    if (c == '.') return i == n ? m_path + n : m_path + i - 1;
  }
  return m_path + n;
}

void cFileSpec::GetExtension(cStr& out) const { out = GetExtensionPtr(); }

void cFileSpec::GetDirectory(cStr& out) const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 484);
  cPathParts parts(m_path ? m_path : "", 2);
  const cPathParts::Span& d = parts.Drive();
  const cPathParts::Span& dir = parts.Directory();
  out.Set(d.length + dir.length, d.length ? d.start : dir.start);
  // An empty directory stays empty: a '\' added to it would turn a plain file name into a path
  // from the root.
  if (!out.IsEmpty() && out[out.GetLength() - 1] != '\\' && out[out.GetLength() - 1] != '/') out += '\\';
}

bool cFileSpec::IsRelative() const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 287);
  if (!m_path) return false;
  // A drive letter alone makes a path count as not relative, so "C:a.txt" is not joined to a base
  // directory.
  return !(m_path[0] == '\\' || m_path[0] == '/' || (m_path[0] && m_path[1] == ':'));
}

bool cFileSpec::IsValid() const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 1133);
  return m_path && IsValidFileSpec(m_path);
}

bool cFileSpec::IsValidName(const char* text) { return IsValidFileSpec(text); }

// A null argument keeps the old component, while an empty one removes it. With "C:\a\b.txt" and
// just the name "c" given, the result is "C:\a\c.txt". The old parts are taken out first because
// Store frees the text they come from.
void cFileSpec::SetComponents(const char* drive, const char* directory, const char* name, const char* extension) {
  if (m_kind != kNone && m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 325);
  cStr oldDrive, oldDir, oldName, oldExt;
  if (m_path) {
    cPathParts parts(m_path, 2);
    parts.SplitPath(&oldDrive, &oldDir, &oldName, &oldExt);
  }
  cStr path(drive ? cStr(drive) : oldDrive);
  path += directory ? cStr(directory) : oldDir;
  path += name ? cStr(name) : oldName;
  // The dot is supplied for a new extension given without one, so "txt" and ".txt" have the same
  // effect.
  if (extension && *extension && *extension != '.') path += '.';
  path += extension ? cStr(extension) : oldExt;
  Store(kFile, path);
}

void cFileSpec::SetDirectory(const cFilePath& directory) {
  if (m_kind != kNone && m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 521);
  // The whole directory text goes in as the drive and the directory is emptied, which replaces
  // both old parts; the nulls keep name and extension.
  SetComponents(directory.GetText(), "", nullptr, nullptr);
}

// Kind none gives an empty text and true, and untitled or free names come back unchanged with
// true. False is left for a file spec whose path is empty or cannot be completed.
bool cFileSpec::GetFullPath(cStr& out) const {
  switch (m_kind) {
    case kNone:
      out.Empty();
      return true;
    case kFile: {
      if (!m_path || !*m_path) {
        out.Empty();
        return false;
      }
      char* full = nullptr;
      // The "::" is needed because the member of the same name hides the library function.
      int ok = ::GetFullPath(&full, m_path);
      out = full ? full : "";
      MemFree(full);
      return ok != 0;
    }
    default:
      out = m_path ? m_path : "";
      return true;
  }
}

bool cFileSpec::MakeAbsolute() {
  if (m_kind != kFile) return true;
  cStr full;
  if (!GetFullPath(full)) return false;
  Store(kFile, full);
  return true;
}

// Anchors the spec's directory at the given one and puts the file name back on. When no directory
// is given or no relative form can be computed, the stored path is used instead, so the answer is
// true in each case.
bool cFileSpec::GetRelativeName(cStr& out, const cFilePath& directory) const {
  if (directory.IsEmpty()) {
    out = m_path ? m_path : "";
  } else {
    cStr dir;
    GetDirectory(dir);
    char* rel = nullptr;
    if (ComputeAnchoredPath(&rel, dir, directory) && rel) {
      out = rel;
      out += GetFileNamePtr();
    } else {
      out = m_path ? m_path : "";
    }
    MemFree(rel);
  }
  // Bit 8 means the volume does not keep case, or could not be asked, so the case of the name
  // carries no meaning.
  if (GetVolumeFlags() & 8) {
    char* b = out.GetBuffer(out.GetLength());
    for (int i = 0; i < out.GetLength(); ++i) b[i] = LowerCtype(b[i]);
  }
  return true;
}

// Without a base directory, or for a spec that is no file path, this acts as MakeAbsolute. When no
// relative form can be computed the path stays as it was and the answer is still true.
bool cFileSpec::MakeRelative() {
  if (m_kind != kFile || !m_path || Base().IsEmpty()) return MakeAbsolute();
  cStr dir;
  GetDirectory(dir);
  char* rel = nullptr;
  if (ComputeAnchoredPath(&rel, dir, Base()) && rel) {
    cStr p(rel);
    p += GetFileNamePtr();
    Store(kFile, p);
  }
  MemFree(rel);
  return true;
}

bool cFileSpec::MakeAbsoluteFromBase() {
  if (m_kind == kFile && m_path && IsRelative() && !Base().IsEmpty()) return ResolveAgainst(Base());
  return MakeAbsolute();
}

// Takes "sub\a.txt" against "C:\work\" by appending "sub\" to the directory and exchanging the
// spec's directory for the result, giving "C:\work\sub\a.txt". A bare file name has an empty
// directory, which Append accepts, so it lands in the directory itself. A path that is not
// relative goes straight to MakeAbsolute.
bool cFileSpec::ResolveAgainst(const cFilePath& directory) {
  if (m_kind != kFile) {
    AssertionFailed(nullptr, kSrcFilespec, 1306);
    return false;
  }
  if (m_path && IsRelative()) {
    cFilePath joined(directory);
    cStr own;
    GetDirectory(own);
    if (joined.Append(own)) SetDirectory(joined);
  }
  return MakeAbsolute();
}

bool cFileSpec::GetResolvedName(cStr& out, const cFilePath& directory) const {
  if (m_kind != kFile) {
    AssertionFailed(nullptr, kSrcFilespec, 1328);
    out.Empty();
    return false;
  }
  // Resolving changes a spec, so a copy is used. When that fails, out still receives the path the
  // copy holds.
  cFileSpec copy(*this);
  bool ok = copy.ResolveAgainst(directory);
  copy.GetPath(out);
  return ok;
}

// Affects every spec from then on: MakeRelative, MakeAbsoluteFromBase and form 2 of GetName read
// this one value.
void cFileSpec::SetBaseDirectory(const cFilePath& directory) { Base() = directory; }
const cFilePath& cFileSpec::GetBaseDirectory() { return Base(); }

// Text for display, not for opening files, since the case may be altered. Form 0 is the full path,
// 1 the file name, 2 relative to the base directory, and any other value relative to the current
// directory. Kinds other than files return their text untouched.
void cFileSpec::GetName(cStr& out, int form) const {
  if (m_kind == kNone) {
    out = "<unknown or anonymous>";
    return;
  }
  if (m_kind == kUntitled || m_kind == kNamed) {
    if (!m_path) {
      AssertionFailed(nullptr, kSrcFilespec, 836);
      out = "<NULL>";
      return;
    }
    out = m_path;
    return;
  }
  if (m_kind != kFile) {
    AssertionFailed("Bad file spec name detected", kSrcFilespec, 848);
    out = "<bad_name>";
    return;
  }
  if (!m_path) {
    AssertionFailed("NULL named filespec", kSrcFilespec, 829);
    out = "<NULL>";
    return;
  }
  switch (form) {
    case 0:
      if (!GetFullPath(out)) out = m_path;
      break;
    case 1:
      out = GetFileNamePtr();
      break;
    case 2:
      GetRelativeName(out, Base());
      break;
    default:
      GetRelativeName(out, cFilePath("."));
      break;
  }
  char* b = out.GetBuffer(out.GetLength());
  int n = out.GetLength();
  if (GetVolumeFlags() & 8) {
    for (int i = 0; i < n; ++i) b[i] = LowerCtype(b[i]);
    return;
  }
  // Components in capitals only (or without letters) are shown in small letters.
  int start = 0;
  for (int i = 0; i <= n; ++i) {
    // The turn with i equal to n closes the last component, which has no '\' after it.
    // "C:\WORK\ReadMe.TXT" becomes "c:\work\ReadMe.TXT": the last part has small letters and is
    // kept whole.
    if (i == n || b[i] == '\\') {
      bool small = false;
      for (int k = start; k < i; ++k)
        if (b[k] >= 'a' && b[k] <= 'z') small = true;
      if (!small)
        for (int k = start; k < i; ++k) b[k] = LowerCtype(b[k]);
      start = i + 1;
    }
  }
}

void cFileSpec::GetShortName(cStr& out, int width) const {
  GetName(out, 0);
  if (m_kind == kFile && !out.IsEmpty() && width >= 1) CondensePathStr(out, width, 0, 0);
}

bool cFileSpec::Exists() const { return m_kind == kFile && m_path && _access(m_path, 0) == 0; }

bool cFileSpec::Remove() const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 551);
  return m_path && DeleteFileA(m_path);
}

uint32_t cFileSpec::GetDosDateTime() const {
  if (m_kind != kFile) AssertionFailed(nullptr, kSrcFilespec, 563);
  // FindFirstFileA would take wildcards as a search and give the time of whichever file came
  // first.
  if (!m_path || strpbrk(m_path, "*?")) return 0;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(m_path, &data);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FindClose(h);
  FILETIME local;
  WORD date, time;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) return 0;
  if (!FileTimeToDosDateTime(&local, &date, &time)) return 0;
  // With the date in the upper half, later times compare as greater numbers. 1 January 2020,
  // 12:30:10 local time has date 0x5021 and time 0x63C5, giving 0x502163C5. Zero stands for
  // failure.
  return (static_cast<uint32_t>(date) << 16) | time;
}

bool cFileSpec::Attribute(DWORD bit) const {
  if (m_kind == kNone) return false;
  DWORD a = GetFileAttributesA(m_path ? m_path : "");
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    // A missing file has no attribute set, but any other error, such as denied access, answers
    // true whichever bit was asked for.
    return !(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND);
  }
  return (a & bit) != 0;
}

bool cFileSpec::IsArchive() const {
  // A spec of kind none counts as archive here, where Attribute would answer false.
  if (m_kind == kNone) return true;
  return Attribute(FILE_ATTRIBUTE_ARCHIVE);
}

uint32_t cFileSpec::GetVolumeFlags() const { return cFilePath::GetVolumeFlags(m_path ? m_path : ""); }

bool cFileSpec::Matches(const char* pattern) const {
  if (m_kind != kFile || !m_path || !pattern) return false;
  return WildcardMatch(GetFileNamePtr(), pattern);
}

// Orders by kind number first, then by text, ignoring case for file paths. Texts are compared as
// stored, so a relative and a full spelling of one file differ unless both are made absolute
// first.
int cFileSpec::Compare(const cFileSpec& other) const {
  if (m_kind != other.m_kind) return m_kind - other.m_kind;
  if (m_kind == kNone) return 0;
  const char* a = m_path ? m_path : "";
  const char* b = other.m_path ? other.m_path : "";
  return m_kind == kFile ? _stricmp(a, b) : strcmp(a, b);
}

bool cFileSpec::operator==(const cFileSpec& other) const {
  if (m_kind != other.m_kind) return false;
  if (m_kind == kNone) return true;
  return _stricmp(m_path ? m_path : "", other.m_path ? other.m_path : "") == 0;
}

// The record holds the kind and, unless that is none, the text. Read takes them in the same order,
// so both must change together.
int cFileSpec::Write(cOStore& store) const {
  if (!store.BeginRecord("FILESPEC")) return 0;
  if (!store.WriteInt(m_kind)) return 0;
  if (m_kind != kNone) {
    const char* p = m_path ? m_path : "";
    if (!store.WriteString(p, static_cast<int>(strlen(p)), 1)) return 0;
  }
  return store.EndRecord();
}

int cFileSpec::Read(cIStore& store) {
  int kind;
  if (!store.BeginRecord("FILESPEC") || !store.ReadInt(&kind)) return 0;
  // A failure before this point leaves the spec as it was; a failure while reading the text leaves
  // it cleared.
  Clear();
  if (kind != kNone) {
    cStr text;
    if (!text.Read(store)) return 0;
    Store(kind, text);
  }
  return store.EndRecord();
}

// Compares name n with pattern p, ignoring case, one character at a time, and calls itself only
// for a '*' that has more pattern after it. Both must end together, apart from the cases for '*'
// and '.' below.
bool WildcardMatch(const char* n, const char* p) {
  for (;;) {
    char pc = LowerCtype(*p);
    if (pc == 0) return *n == 0;
    if (pc == '?') {
      if (!*n) return false;
      ++n;
      ++p;
      continue;
    }
    if (pc == '*') {
      // A closing '*' takes whatever is left, dots and an empty rest included.
      if (p[1] == 0) return true;
      if (!*n) return false;
      // Each place up to the first '.' is tried, never the end of the name.
      for (const char* q = n;;) {
        // For "main.cpp" and "*.cpp" the rest ".cpp" is tried at m, a, i, n and then at the dot,
        // where it matches. Because the search stops at the first dot, "a.b.c" does not match
        // "*.c"; and as the end of the name is not tried, "readme" does not match "*.*".
        if (WildcardMatch(q, p + 1)) return true;
        if (*q == '.') return false;
        ++q;
        if (!*q) return false;
      }
    }
    if (pc == '.') {
      // A name that ends where the pattern has a dot matches, so "readme" is found by "readme.*".
      if (!*n) return true;
      if (*n != '.') return false;
      ++n;
      ++p;
      continue;
    }
    if (pc == '[') {
      const char* close = strchr(p + 1, ']');
      if (!close || !*n) return false;
      char c = LowerCtype(*n);
      bool hit = false;
      for (const char* s = p + 1; s < close;) {
        char m = LowerCtype(*s);
        // Three characters form a range when the '-' has a character on both sides inside the
        // brackets. A '-' at the start or the end stands for itself, so "[a-c-]" takes a, b, c and
        // '-'.
        if (s + 2 < close && s[1] == '-' && !(s == p + 1 && m == '-')) {
          if (c >= m && c <= LowerCtype(s[2])) hit = true;
          s += 3;
        } else {
          if (c == m) hit = true;
          ++s;
        }
      }
      if (!hit) return false;
      ++n;
      p = close + 1;
      continue;
    }
    // At the end of the name this compares zero with a pattern character and fails, so n does not
    // run past the end.
    if (LowerCtype(*n) != pc) return false;
    ++n;
    ++p;
  }
}
