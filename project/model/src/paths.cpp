// Path services of the project API: quoting, Java package helpers, file kinds, project and
// output names, qualification against the project directory, directory changes and file search.
// The common path algorithms (ReduceDots, AddFileSpec, ComputeAnchoredPath, Quote, ...) come from
// the common tools library linked into this library, which exports them under their names.
#include <windows.h>

#include <pf/crt.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fnamutil.h"
#include "roster.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace rpaths {

// Both setters keep the trailing backslash, and an empty string means no directory is known:
// QUALIFYFILENAME then passes null to the helper and RELATIVEBASE leaves its path as it is.
std::string g_projectDir;   // ends in '\'
std::string g_projectName;  // without directory and extension
// These three buffers hold the text returned by the directory getters below. A further call of the
// same getter overwrites the earlier result, so copy it if it must last.
char g_outputDir[260];
char g_pchDir[260];
char g_targetDir[260];

// The result points into name and includes the dot, which is why the lists below are written as
// ".CPP" and not "CPP".
const char* Ext(const char* name) { return name ? std::strrchr(name, '.') : nullptr; }

// The comparison ignores case. A null name or one without a dot matches no list, so a caller that
// negates the answer gets true for such names.
bool ExtIn(const char* name, std::initializer_list<const char*> list) {
  const char* dot = Ext(name);
  if (!dot) return false;
  for (const char* e : list)
    if (lstrcmpiA(dot, e) == 0) return true;
  return false;
}

// An empty text stays empty, because adding a backslash would turn "not set" into the root of the
// current drive.
std::string WithBackslash(std::string s) {
  if (!s.empty() && s.back() != '\\') s += '\\';
  return s;
}

// The second C run-time library: only from the system directory, never by bare name.
struct SecondRuntime {
  using PutEnv = int (*)(const char*);
  using StrDup = char* (*)(const char*);
  HMODULE module = nullptr;
  PutEnv putenv = [](const char*) { return 0; };
  StrDup strdup = [](const char*) -> char* { return nullptr; };
  SecondRuntime() {
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    // When the buffer is too small the call returns the size it needs instead of a copied length,
    // so both 0 and a large value mean dir is unusable.
    if (n == 0 || n >= sizeof dir) return;
    std::string path = std::string(dir) + "\\msvcrt20.dll";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    module = LoadLibraryA(path.c_str());
    if (!module) return;
    if (auto p = reinterpret_cast<PutEnv>(GetProcAddress(module, "_putenv"))) putenv = p;
    if (auto d = reinterpret_cast<StrDup>(GetProcAddress(module, "_strdup"))) strdup = d;
  }
  // After this the two function pointers lead into an unloaded module, so they must not be kept
  // beyond the life of the object.
  ~SecondRuntime() {
    if (module) FreeLibrary(module);
  }
};

// The library is loaded on the first call and stays loaded until the program's static objects are
// destroyed.
SecondRuntime& Runtime() {
  static SecondRuntime runtime;
  return runtime;
}

}  // namespace rpaths

namespace roster {

// Splits the path at its last backslash and the rest at its last dot: "C:\work\my.app.prj" gives
// the directory "C:\work\" and the name "my.app".
void SetProjectFile(const char* prjPath) {
  // A null or empty path closes the project: both texts are cleared and the open state is reset,
  // after which GETEXENAME yields an empty name.
  if (!prjPath || !*prjPath) {
    rpaths::g_projectDir.clear();
    rpaths::g_projectName.clear();
    SetProjectOpen(false);
    return;
  }
  std::string p = prjPath;
  std::size_t slash = p.find_last_of('\\');
  rpaths::g_projectDir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  // The dot is searched in the base name and not in the whole path, so a dot in a directory name
  // cannot cut the project name.
  std::size_t dot = base.find_last_of('.');
  rpaths::g_projectName = dot == std::string::npos ? base : base.substr(0, dot);
  SetProjectOpen(true);
}

// Replaces the directory alone; the project name and the open state stay as SetProjectFile left
// them.
void SetProjectDirectory(const char* dir) {
  rpaths::g_projectDir = dir ? dir : "";
  if (!rpaths::g_projectDir.empty() && rpaths::g_projectDir.back() != '\\') rpaths::g_projectDir += '\\';
}

int SecondRuntimePutEnv(const char* assignment) { return rpaths::Runtime().putenv(assignment); }
// Asking is enough to trigger the load if nothing has used the library yet.
bool SecondRuntimeLoaded() { return rpaths::Runtime().module != nullptr; }

}  // namespace roster

// Returns the quote mark and not the quoted path, so the same result can be written before and
// after the path. An empty text means no quotes are needed.
const char* QuoteIfBlank(const char* path) { return path && std::strchr(path, ' ') ? "\"" : ""; }

// Answers 1 with the package name in buffer, 2 if other text comes first, 0 if the file holds
// nothing but comments and white space, 3 for bad arguments, 4 if memory runs out and 5 if the
// file cannot be read.
int ScanPackage(const char* fileName, char* buffer, int size) {
  if (!fileName || !buffer || size < 1) return 3;
  buffer[0] = '\0';
  HANDLE h = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 5;
  DWORD length = GetFileSize(h, nullptr);
  if (length == INVALID_FILE_SIZE) {
    CloseHandle(h);
    return 5;
  }
  std::vector<char> text;
  // The allocation may throw, and the open handle has no owner object, so it is closed here before
  // leaving.
  try {
    text.resize(static_cast<std::size_t>(length) + 1);
  } catch (...) {
    CloseHandle(h);
    return 4;
  }
  DWORD got = 0;
  BOOL ok = ReadFile(h, text.data(), length, &got, nullptr);
  CloseHandle(h);
  if (!ok || got != length) return 5;
  text[length] = '\0';
  // Tokens split at blanks and tabs only.
  std::vector<std::string> tokens;
  std::string cur;
  for (DWORD i = 0; i < length; ++i) {
    char c = text[i];
    // Line breaks stay inside the tokens because the scan below needs them to see where a //
    // comment ends.
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) tokens.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) tokens.push_back(cur);
  // The comment state lives outside the token loop, since a comment that contains blanks is spread
  // over several tokens.
  int depth = 0;
  bool lineComment = false;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const std::string& tok = tokens[t];
    for (std::size_t i = 0; i < tok.size(); ++i) {
      char c = tok[i];
      // Looking no further than the token is enough: a comment mark contains no blank, so it
      // cannot be split between two tokens.
      char n = i + 1 < tok.size() ? tok[i + 1] : '\0';
      if (lineComment) {
        if (c == '\n') lineComment = false;
        continue;
      }
      if (c == '/' && n == '*') {
        ++depth;
        ++i;
        continue;
      }
      if (c == '*' && n == '/') {
        if (depth > 0) --depth;
        ++i;
        continue;
      }
      if (depth > 0) continue;
      if (c == '/' && n == '/') {
        lineComment = true;
        ++i;
        continue;
      }
      if (c == '/' || c == '*' || c == '\n' || c == '\r') continue;
      // The rest of the token must be exactly the keyword; starting at i allows line breaks or a
      // closed comment directly before it. With "package a.b;" the next token is "a.b;", and the
      // text before the semicolon, "a.b", is the result.
      if ((c == 'p' || c == 'P') && lstrcmpiA(tok.substr(i).c_str(), "package") == 0 && t + 1 < tokens.size()) {
        const std::string& next = tokens[t + 1];
        std::size_t semi = next.find(';');
        if (semi != std::string::npos) {
          roster::CopyField(buffer, static_cast<std::size_t>(size), next.substr(0, semi).c_str());
          return 1;
        }
      }
      // The first character outside comments that does not begin such a statement settles the
      // matter, so a file that starts with "import" is not read any further.
      buffer[0] = '\0';
      return 2;
    }
  }
  return 0;
}

// For "C:\src\com\app\X.java" and "com.app" there are 2 levels, the root becomes "c:\src" and the
// tail "com\app" equals the package, so the answer is 2. The root is in lower case because it is
// cut from the lowered path.
int PackageRootDirectory(const char* filePath, const char* packageName, char* root) {
  // Clearing comes before the argument checks so that the early failures leave an empty root
  // behind.
  if (root) root[0] = '\0';
  if (!filePath || !packageName || !*filePath || !*packageName || !root) return 1;
  std::string pkg = packageName, path = filePath;
  // Dots become backslashes and both texts are lowered, so package and directory can be compared
  // directly and without regard to case.
  for (char& c : pkg) c = c == '.' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int levels = 1;
  for (std::size_t i = 1; i < pkg.size(); ++i)
    if (pkg[i] == '\\') ++levels;
  std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return 1;
  std::string dir = path.substr(0, slash);
  int passed = 0;
  std::size_t cut = std::string::npos;
  // Counts backslashes from the end until one per package level is passed. The walk stops at index
  // 1, so a root that is found has at least one character.
  for (std::size_t i = dir.size(); i-- > 1;) {
    if (dir[i] == '\\' && ++passed == levels) {
      cut = i;
      break;
    }
  }
  if (cut == std::string::npos) return 1;
  std::string rootText = dir.substr(0, cut);
  std::string tail = dir.substr(cut + 1);
  while (!tail.empty() && tail.back() == '\\') tail.pop_back();
  // The root is handed out even when the directories do not match the package; the answer 1 with a
  // filled root means just that, and 1 with an empty root means none was found.
  roster::CopyField(root, 260, rootText.c_str());
  return tail == pkg ? 2 : 1;
}

// The list is wider than compiler input: it takes in headers, make files, batch files and resource
// scripts as well. ISACOMPILERINPUTFILE is the narrower test.
int ISASOURCEFILE(const char* n) {
  return rpaths::ExtIn(n, {".CPP", ".CXX", ".CP", ".C", ".H", ".HPP", ".HXX", ".EXP", ".MAK", ".DLG", ".RC", ".MOD", ".BAT", ".ASM", ".JAVA"});
}
int ISACOMPILERINPUTFILE(const char* n) { return rpaths::ExtIn(n, {".CPP", ".CXX", ".CC", ".CP", ".C", ".ASM", ".JAVA"}); }
int ISAHEADERFILE(const char* n) { return rpaths::ExtIn(n, {".H", ".HPP", ".HP", ".HXX"}); }
int ISACOMPILEROUTPUTFILE(const char* n) { return rpaths::ExtIn(n, {".OBJ", ".CLASS"}); }
int ISBINRESOURCEITEM(const char* n) { return rpaths::ExtIn(n, {".RES", ".CUR", ".BMP", ".ICO", ".FNT"}); }
int ISSRCRESOURCEITEM(const char* n) { return rpaths::ExtIn(n, {".DLG", ".RC", ".RC2"}); }
// Decides by exclusion, so an unknown extension, a name without one and even null count as
// editable.
int ISANEDITABLEFILE(const char* n) {
  return !rpaths::ExtIn(n, {".PRJ", ".COM", ".EXE", ".OBJ", ".LIB", ".DLL", ".ICO", ".RES", ".CUR", ".BMP", ".CLASS"});
}
// Kinds without a word of their own, such as ".FNT", give an empty text and not null.
const char* RESKIND(const char* n) {
  if (rpaths::ExtIn(n, {".ICO"})) return "icon";
  if (rpaths::ExtIn(n, {".CUR"})) return "cursor";
  if (rpaths::ExtIn(n, {".BMP"})) return "bitmap";
  if (rpaths::ExtIn(n, {".DLG"})) return "dialog";
  return "";
}

// The new extension brings its own dot, since copying starts at the old one: "main.cpp" with
// ".obj" becomes "main.obj". A name without a dot is left alone.
void REPLACEEXT(char* name, const char* ext) {
  char* dot = name ? std::strrchr(name, '.') : nullptr;
  if (!dot || !ext) return;
  // The extension replaces the old one in place: the caller's buffer holds a path of 260.
  std::size_t room = 260 - static_cast<std::size_t>(dot - name);
  // With the dot at offset 250, for example, 10 bytes remain for the extension and its terminator.
  roster::CopyField(dot, room, ext);
}

// Cuts the name at its last dot and returns what followed: "a.obj" becomes "a" and the result is
// "obj". The result lies in the same buffer.
char* RemoveFileExtension(char* name) {
  if (!name) return name;
  char* dot = std::strrchr(name, '.');
  // Pointing at the terminator gives an empty extension, so the caller can read it without a null
  // test.
  if (!dot) return name + std::strlen(name);
  *dot = '\0';
  return dot + 1;
}

const char* STARTOF(const char* path) { return path; }
const char* BASEOF(const char* path) {
  if (!path) return path;
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// The answer is 1 on every path, even for null arguments, so it tells the caller nothing. The
// buffer must hold 260 bytes.
int QUALIFYFILENAME(const char* name, char* buffer) {
  if (!name || !buffer) return 1;
  const std::string& dir = rpaths::g_projectDir;
  // One leading backslash means the root of a drive, taken from the project directory: "\inc\a.h"
  // with a project on D becomes "D:\inc\a.h". Two backslashes begin a network name, which goes to
  // the helper below.
  if (name[0] == '\\' && name[1] != '\\') {
    char drive = dir.size() > 1 && dir[1] == ':' ? dir[0] : 'C';
    std::string out = std::string(1, drive) + ":" + name;
    roster::CopyField(buffer, 260, out.c_str());
    return 1;
  }
  char* full = nullptr;
  if (AddFileSpec(&full, name, dir.empty() ? nullptr : dir.c_str()) && full)
    roster::CopyField(buffer, 260, full);
  else
    roster::CopyField(buffer, 260, name);
  // A failed composition may still hand back a text (an empty name and directory give "").
  if (full) freeMe(full);
  return 1;
}

// Rewrites the path in place and needs a buffer of 260 bytes. Relative paths, and paths given
// while no project directory is known, come back unchanged.
char* RELATIVEBASE(char* path) {
  if (!path || !*path) return path;
  // The third character is read after the second proved to be a colon, so a one-letter path is not
  // read past its end.
  bool absolute = (path[1] == ':' && path[2] == '\\') || path[0] == '\\';
  if (!absolute || rpaths::g_projectDir.empty()) return path;
  bool hadSlash = path[std::strlen(path) - 1] == '\\';
  char* rel = nullptr;
  // The helper may hand back a text even when it answers failure; it is freed either way.
  int ok = ComputeAnchoredPath(&rel, path, rpaths::g_projectDir.c_str());
  std::string r = ok && rel ? rel : "";
  if (rel) freeMe(rel);
  // If no relative form is found the absolute path stays. A trailing backslash is dropped unless
  // the caller's path had one too.
  if (ok && !r.empty()) {
    if (!hadSlash && r.back() == '\\') r.pop_back();
    roster::CopyField(path, 260, r.c_str());
  }
  return path;
}

int CHDRIVEANDDIR(const char* path) {
  if (!path || !*path) return 0;
  std::string p = path;
  if (p.size() >= 2 && p[1] == ':') {
    // _chdrive counts drives from 1, so 'C' becomes 3.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    if (letter < 'A' || letter > 'Z') return 0;
    if (_chdrive(letter - 'A' + 1) != 0) return 0;
  }
  // Windows reads "D:" as the current directory on that drive, and the added backslash makes it
  // the root. The length test in the other branch keeps "C:\" from losing its backslash.
  if (p.size() == 2 && p[1] == ':') p += '\\';
  else if (p.size() > 3 && p.back() == '\\') p.pop_back();
  return SetCurrentDirectoryA(p.c_str()) ? 1 : 0;
}

// Looks in the current directory, beside the "concierge" module, along three path variables and in
// the Windows directory; the first hit wins. The buffer is written on success alone.
int FINDFILE(const char* name, char* buffer) {
  if (!name || !buffer || !*name) return 0;
  // 259 characters and the terminator fill the 260 bytes of the result, so a longer candidate
  // counts as not found.
  auto exists = [](const std::string& c) { return c.size() <= 259 && GetFileAttributesA(c.c_str()) != INVALID_FILE_ATTRIBUTES; };
  auto found = [&](const std::string& c) {
    roster::CopyField(buffer, 260, c.c_str());
    return 1;
  };
  char cwd[MAX_PATH];
  if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES && GetCurrentDirectoryA(sizeof cwd, cwd)) {
    std::string c = rpaths::WithBackslash(cwd) + name;
    if (c.size() <= 259) return found(c);
  }
  // This finds the module if it is already loaded; it neither loads it nor adds a reference, so
  // there is nothing to release.
  if (HMODULE services = GetModuleHandleA("concierge")) {
    char mod[MAX_PATH];
    DWORD n = GetModuleFileNameA(services, mod, sizeof mod);
    if (n && n < sizeof mod) {
      std::string dir = mod;
      dir = dir.substr(0, dir.find_last_of('\\') + 1);
      if (exists(dir + name)) return found(dir + name);
    }
  }
  for (const char* var : {"PATH", "DPATH", "LIBPATH"}) {
    char value[4096];
    DWORD n = GetEnvironmentVariableA(var, value, sizeof value);
    // As this leaves the function, the Windows directory is tried only if all three variables are
    // non-empty and shorter than 4096 characters.
    if (n == 0 || n >= sizeof value) return 0;  // the search ends at the first undefined variable
    std::string list(value, n);
    std::size_t at = 0;
    // The last entry has no semicolon, so end becomes the list size and at moves one beyond it,
    // which ends the loop. Empty entries are skipped.
    while (at <= list.size()) {
      std::size_t end = list.find(';', at);
      if (end == std::string::npos) end = list.size();
      std::string entry = list.substr(at, end - at);
      if (!entry.empty() && exists(rpaths::WithBackslash(entry) + name)) return found(rpaths::WithBackslash(entry) + name);
      at = end + 1;
    }
  }
  char win[MAX_PATH];
  if (GetWindowsDirectoryA(win, sizeof win)) {
    std::string c = rpaths::WithBackslash(win) + name;
    if (exists(c)) return found(c);
  }
  return 0;
}

// Seconds as _stat reports them; 0 stands for a file that cannot be queried.
DWORD GETTIMESTAMP(const char* path) {
  struct _stat st;
  if (!path || _stat(path, &st) != 0) return 0;
  return static_cast<DWORD>(st.st_mtime);
}

// Opening is stricter than asking for attributes: a directory, or a file this process may not
// read, gives 0.
int FileReallyExists(const char* path) {
  if (!path || !*path) return 0;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

// CREATE_ALWAYS empties an existing file and creates a missing one, so 1 does not prove that the
// file was there. With share mode 0 the call fails while someone else has the file open.
int SetFileLengthToZero(const char* path) {
  if (!path || !*path) return 0;
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

void GETPROJECTNAME(char* out) {
  if (out) roster::CopyField(out, 260, rpaths::g_projectName.c_str());
}
// The pointer refers to the live string and is good until the project file or directory is set
// again.
const char* GETPROJECTDIRECTORY(void) { return rpaths::g_projectDir.c_str(); }

// Gives the option text as stored plus a backslash. It is not qualified against the project
// directory, unlike the result of GetTargetDirectory.
const char* GETOUTPUTDIRECTORY(void) {
  std::string d = GETPROJECTALLVAROPTIONS()->Text(varopt::kOutputDir);
  roster::CopyField(rpaths::g_outputDir, sizeof rpaths::g_outputDir, rpaths::WithBackslash(d).c_str());
  return rpaths::g_outputDir;
}

const char* GETPRECOMPHEADERDIRECTORY(void) {
  const tagALL_OPT* o = static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
  std::string d = GETPROJECTALLVAROPTIONS()->Text(varopt::kPchDirectory);
  // Bit 0 switches the directory on; while it is clear the stored text is ignored and the result
  // is empty.
  if (!(o->output.outputFlags & 1u)) d.clear();
  roster::CopyField(rpaths::g_pchDir, sizeof rpaths::g_pchDir, rpaths::WithBackslash(d).c_str());
  return rpaths::g_pchDir;
}

// Leading blanks are cut, an empty text falls back to the project directory, and the rest is
// qualified: "\out" with a project on D gives "D:\out\".
const char* GetTargetDirectory(void) {
  std::string d = GETPROJECTALLVAROPTIONS()->Text(varopt::kTargetDir);
  std::size_t first = d.find_first_not_of(" \t");
  d = first == std::string::npos ? std::string() : d.substr(first);
  if (d.empty()) d = rpaths::g_projectDir;
  char q[260];
  QUALIFYFILENAME(d.c_str(), q);
  roster::CopyField(rpaths::g_targetDir, sizeof rpaths::g_targetDir, rpaths::WithBackslash(q).c_str());
  return rpaths::g_targetDir;
}

namespace rpaths {
// The getters below clear their buffer and then call this for the types they handle, so an
// unhandled type leaves an empty name.
void Named(char* out, const char* ext) {
  std::string s = std::string(GetTargetDirectory()) + g_projectName + ext;
  roster::CopyField(out, 260, s.c_str());
}
bool ExeType(int t) { return t == 0 || t == 2 || t == 4 || t == 5 || t == 10 || t == 16 || t == 19 || t == 20 || t == 23; }
}  // namespace rpaths

void GETEXENAME(char* out) {
  if (!out) return;
  out[0] = '\0';
  if (!roster::ProjectOpen()) return;
  const tagALL_OPT* o = static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
  int t = o->targetType;
  // Types 6 and 8 count as .EXE here unless the memory model is 0; for that model GETEXEORCOMNAME
  // gives the .COM name.
  if (rpaths::ExeType(t) || ((t == 6 || t == 8) && o->model.memoryModel != 0)) rpaths::Named(out, ".EXE");
}

void GETDLLNAME(char* out) {
  if (!out) return;
  out[0] = '\0';
  int t = GETPROJECTTYPE();
  if (t == 1 || t == 3 || t == 11 || t == 17 || t == 21) rpaths::Named(out, ".DLL");
}

void GETEXEORCOMNAME(char* out) {
  if (!out) return;
  out[0] = '\0';
  const tagALL_OPT* o = static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS());
  int t = o->targetType;
  bool dos = t == 6 || t == 7 || t == 8;
  if (dos && o->model.memoryModel == 0)
    rpaths::Named(out, ".COM");
  else if (dos || rpaths::ExeType(t))
    rpaths::Named(out, ".EXE");
}

int ISDLLPROJECT(void) { return ptype::IsDll(GETPROJECTTYPE()); }
int ISWIN32PROJECT(void) { return ptype::IsWin32Program(GETPROJECTTYPE()); }
int ISWINPROJECT(void) {
  int t = GETPROJECTTYPE();
  return t == 0 || t == 1 || t == 5;
}
int ISDOSPROJECT(void) { return ptype::IsDos(GETPROJECTTYPE()); }
// Set 0 is the release set and set 1 the debug set, the same order in which UPDATEVARIABLEOPTIONS
// derives the defines.
void SETRELEASEBUILD(int release) { roster::SelectSynced(release ? 0 : 1); }
// The index is 0 or 1, so subtracting it from 1 gives the other set.
void SWITCHPROJECTSET(void) { roster::Select(1 - GetCurrentOptionIndex()); }
