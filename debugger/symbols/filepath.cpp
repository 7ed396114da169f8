// File search and file kinds: see sym/filepath.h.
#include "sym/filepath.h"

#include <cstdlib>
#include <cstring>
#include <io.h>
#include <string>
#include <windows.h>

#include "dbg/kernel.h"
#include "cexpr_env.h"

namespace FilePath {

namespace {

// Finds files along semicolon-separated directory lists, either opening them or testing that they
// exist. Texts come in as a highest index and a pointer; Bounded turns such a pair into a string
// and Store writes a result back, cut to fit. NextDir takes one entry at a time off the front of a
// list it changes, so the searches run it on their own copy. FindFile tries several places in turn
// and logs the outcome, and FindByKind calls it with SearchDirs and the extension of a file kind.
// MemBlock at the end is a table of memory procedures over the C heap.
const char* const kKinds[] = {"EXE", "DLL", "COM", "MOD", "C",  "ASM", "DEF",
                              "PAS", "FOR", "BAS", "KED", "CPP", "CXX"};

void (*g_cursorHook)(bool) = nullptr;

// high is the index of the last character, so up to high + 1 characters are taken, fewer if a zero
// comes first. A high of 3 takes all of "MAIN"; -1 or a null pointer gives an empty string.
std::string Bounded(int high, const char* s) {
  if (!s || high < 0) return std::string();
  return std::string(s, strnlen(s, size_t(high) + 1));
}

// Here outHigh is the last index of the buffer, which the terminator may need: an outHigh of 3
// stores at most three characters and the zero. A null buffer or negative outHigh stores nothing.
void Store(int outHigh, char* out, const std::string& s) {
  if (!out || outHigh < 0) return;
  size_t n = s.size() < size_t(outHigh) ? s.size() : size_t(outHigh);
  memcpy(out, s.data(), n);
  out[n] = 0;
}

std::string Env(const char* variable) {
  char buf[4096];
  // GetEnv answers true when the variable is not set, so that case gives an empty list.
  if (CExpr::GetEnv(variable, sizeof buf - 1, buf)) return std::string();
  return buf;
}

// On success the caller owns the open record and has to close it.
bool TryOpen(const std::string& path, FileIO::FileRec** file) {
  bool ok = false;
  FileIO::Open(file, int(path.size()) - 1, path.c_str(), false, &ok);
  return ok;
}

// Along a directory list: the first directory where the name opens.
bool OpenAlong(const std::string& name, const std::string& list, std::string* path, FileIO::FileRec** file) {
  char dirs[4096];
  Store(sizeof dirs - 1, dirs, list);
  char dir[1024];
  while (NextDir(sizeof dir - 1, dir, sizeof dirs - 1, dirs)) {
    std::string p = dir;
    // A bare drive such as "C:" gets no backslash, which would turn the drive's current directory
    // into its root. back() is valid because NextDir answers true only for an entry that is not
    // empty.
    if (p.back() != '\\' && p.back() != ':') p += '\\';
    p += name;
    if (TryOpen(p, file)) {
      *path = p;
      return true;
    }
  }
  return false;
}

}  // namespace

char SearchDirs[81] = "";

// Kinds run from 0 (EXE) to 12 (CXX); any other number gives an empty extension.
const char* KindExtension(int kind) { return kind >= 0 && kind < 13 ? kKinds[kind] : ""; }

void ClearSearchDirs() { SearchDirs[0] = 0; }
void SetSearchDirs(const char* dirs) { Store(80, SearchDirs, dirs ? dirs : ""); }
void SetCursorHook(void (*hook)(bool)) { g_cursorHook = hook; }

// Skips leading semicolons, copies the entry up to the next one and writes the rest back into
// list. From ";;C:\A;;C:\BB;" it takes "C:\A" and leaves ";;C:\BB;". An entry too long for out is
// cut there but still leaves the list whole. False means that no entry was left.
bool NextDir(int outHigh, char* out, int listHigh, char* list) {
  std::string l = Bounded(listHigh, list);
  size_t start = l.find_first_not_of(';');
  if (start == std::string::npos) start = l.size();
  size_t end = l.find(';', start);
  if (end == std::string::npos) end = l.size();
  std::string entry = l.substr(start, end - start);
  Store(outHigh, out, entry);
  Store(listHigh, list, l.substr(end));
  return !entry.empty();
}

void SearchList(int nameHigh, const char* name, int listHigh, const char* list, int outHigh, char* out,
                bool* found) {
  std::string n = Bounded(nameHigh, name);
  // Puts the current directory ahead of the list, so it is searched even when the list is empty.
  std::string dirs = ".\\;" + Bounded(listHigh, list);
  char buf[4096];
  Store(sizeof buf - 1, buf, dirs);
  char dir[1024];
  *found = false;
  while (NextDir(sizeof dir - 1, dir, sizeof buf - 1, buf)) {
    std::string p = dir;
    if (p.back() != '\\' && p.back() != ':') p += '\\';
    p += n;
    // Mode 0 asks only for existence, so a directory of that name counts too.
    if (_access(p.c_str(), 0) == 0) {
      Store(outHigh, out, p);
      *found = true;
      return;
    }
  }
  Store(outHigh, out, "");
}

void SearchEnvPath(int nameHigh, const char* name, const char* variable, int outHigh, char* out,
                   bool* found) {
  std::string list = Env(variable);
  SearchList(nameHigh, name, int(list.size()) - 1, list.c_str(), outHigh, out, found);
}

// Looks for a dot in the last four characters only, and not at index 0: "AB.CDE" has an extension,
// "ABCDE.FGHI" and ".AB" have none.
bool HasExtension(int high, const char* name) {
  std::string n = Bounded(high, name);
  if (n.size() <= 2) return false;
  for (size_t i = n.size() >= 4 ? n.size() - 4 : 0; i < n.size(); ++i)
    if (i > 0 && n[i] == '.') return true;
  return false;
}

// On false *pos keeps its old value.
bool LastBackslash(const char* name, int* pos) {
  const char* p = name ? strrchr(name, '\\') : nullptr;
  if (!p) return false;
  *pos = int(p - name);
  return true;
}

// The order is: the name with its own directory or with dirs before it, the bare name, DPATH, the
// running program's directory, PATH. The first file that opens wins and stays open in *file for
// the caller to close.
void FindFile(int labelHigh, const char* label, int dirsHigh, const char* dirs, int nameHigh,
              const char* name, int extHigh, const char* ext, int outHigh, char* out,
              FileIO::FileRec** file, bool cursor, bool* found) {
  std::string n = Bounded(nameHigh, name);
  if (!HasExtension(int(n.size()) - 1, n.c_str())) n += "." + Bounded(extHigh, ext);
  std::string d = Bounded(dirsHigh, dirs);
  // dirs goes straight before the name with no separator added: ";C:\B\" and "X.C" give
  // "C:\B\X.C".
  if (!d.empty() && d[0] == ';') d.erase(0, 1);
  std::string first;
  int cut = 0;
  if (LastBackslash(n.c_str(), &cut)) {
    first = n;
    // From here on only the bare name is used, so a wrong directory in the name does not stop the
    // later places from being tried.
    n = n.substr(size_t(cut) + 1);
  } else {
    first = d + n;
  }
  *file = nullptr;
  std::string path;
  bool ok = false;
  if (TryOpen(first, file)) {
    path = first, ok = true;
  } else if (TryOpen(n, file)) {
    path = n, ok = true;
  } else if (OpenAlong(n, Env("DPATH"), &path, file)) {
    ok = true;
  } else {
    // Starts empty so that a failed call leaves no backslash to find and this place is skipped.
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    int at = 0;
    if (LastBackslash(self, &at)) {
      std::string p = std::string(self, size_t(at)) + "\\" + n;
      if (TryOpen(p, file)) path = p, ok = true;
    }
    if (!ok && OpenAlong(n, Env("PATH"), &path, file)) ok = true;
  }
  if (!ok) {
    *file = nullptr;
    path.clear();
    if (cursor && g_cursorHook) {
      g_cursorHook(true);
      g_cursorHook(false);
    }
  }
  *found = ok;
  Store(outHigh, out, path);
  Kernel::WriteString(2, "-- ");
  std::string l = Bounded(labelHigh, label);
  // Pads the label to 22 characters so that the colons of successive log lines stand in one
  // column.
  Kernel::WritePadded(int(l.size()) - 1, l.c_str(), 22);
  Kernel::WriteString(2, " : ");
  if (ok)
    Kernel::WriteString(int(path.size()) - 1, path.c_str());
  else
    Kernel::WriteString(13, "File not found");
  Kernel::WriteLn();
}

void FindByKind(int nameHigh, const char* name, int kind, int outHigh, char* out, FileIO::FileRec** file,
                bool* found) {
  std::string ext = KindExtension(kind);
  std::string label = ext + " file of " + Bounded(nameHigh, name);
  FindFile(int(label.size()) - 1, label.c_str(), 80, SearchDirs, nameHigh, name, int(ext.size()) - 1,
           ext.c_str(), outHigh, out, file, false, found);
}

// Tests by opening, so a file that cannot be opened for reading counts as missing.
bool Exists(int high, const char* name) {
  std::string n = Bounded(high, name);
  FileIO::FileRec* f = nullptr;
  if (!TryOpen(n, &f)) return false;
  bool ok = false;
  FileIO::Close(f, &ok);
  return true;
}

bool ExistsOnPath(int high, const char* name) {
  std::string n = Bounded(high, name);
  // An empty name counts as present.
  if (n.empty()) return true;
  if (Exists(int(n.size()) - 1, n.c_str())) return true;
  char out[MAX_PATH];
  bool found = false;
  SearchEnvPath(int(n.size()) - 1, n.c_str(), "PATH", sizeof out - 1, out, &found);
  if (found) return true;
  SearchEnvPath(int(n.size()) - 1, n.c_str(), "DPATH", sizeof out - 1, out, &found);
  return found;
}

}  // namespace FilePath

namespace MemBlock {

namespace {

// The block is zeroed, and a size of 0 still asks for one byte so that a null result means
// failure.
void* Allocate(uint32_t size) { return calloc(1, size ? size : 1); }
// Takes the address of the caller's pointer and clears it, so freeing through the same holder
// twice does nothing the second time.
void Free(void** holder) {
  if (!holder) return;
  free(*holder);
  *holder = nullptr;
}
bool Check(void*) { return true; }
// Heap blocks do not move, so locking just hands back the same pointer.
void* Lock(void* block) { return block; }
void Unlock(void*) {}
void Nothing() {}

// Init fills this table and has to run before anything is called through Installed.
Procs g_procs{};

}  // namespace

void Init() { g_procs = Procs{Allocate, Free, Check, Lock, Unlock, Nothing, Nothing, Nothing}; }
const Procs& Installed() { return g_procs; }

}  // namespace MemBlock
