// SearchPathA and the directories a file is looked for in when no path is given.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pfi/config.h"
#include "pfi/fileobj.h"
#include "pfi/search.h"

namespace pf::files {

namespace {

// Resolves a file name to a full Windows path by trying an ordered list of folders. SearchPathA
// takes that list from its path argument or, when this is null, from DefaultSearchDirs, and
// FindInDirs stops at the first folder that has the name. Names starting with a drive or a slash
// bypass the list and are checked directly. An empty result string means not found throughout.
std::string ProgramFolderWin() {
  char buf[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string s(buf, static_cast<size_t>(n));
  return ToWindows(s.substr(0, s.rfind('/')));
}

// PATH may be a Windows list ("C:\bin;D:\tools") or, as the host hands it to us, a host list
// ("/usr/bin:/bin"); both are read.
void AddPathList(std::vector<std::string>& out) {
  const char* v = getenv("PATH");
  if (!v || !*v) return;
  std::string s(v);
  // A Windows list must not be split at ':', or "C:\bin" would break into "C" and "\bin".
  bool hostList = s[0] == '/' && s.find(';') == std::string::npos;
  char sep = hostList ? ':' : ';';
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find(sep, i);
    if (j == std::string::npos) j = s.size();
    std::string item = s.substr(i, j - i);
    if (!item.empty()) out.push_back(hostList ? ToWindows(item) : Utf8ToAnsi(item));
    i = j + 1;
  }
}

}  // namespace

std::vector<std::string> DefaultSearchDirs() {
  std::vector<std::string> dirs;
  std::string prog = ProgramFolderWin();
  if (!prog.empty()) dirs.push_back(prog);
  dirs.push_back(CurrentDir());
  std::string win = ToWindows(WindowsDirHost());
  dirs.push_back(win + "\\system");
  dirs.push_back(win);
  AddPathList(dirs);
  return dirs;
}

bool HasPathPart(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

bool FindInDirs(const std::vector<std::string>& dirs, const std::string& name, std::string& found) {
  for (const std::string& d : dirs) {
    std::string candidate = d;
    if (!candidate.empty() && candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
    candidate += name;
    HostPath hp;
    if (ToHost(candidate, hp) == 0 && hp.exists) {
      std::string full;
      // A candidate whose full path can't be formed doesn't end the search, and found stays
      // untouched.
      if (FullWindowsPath(candidate, full) == 0) {
        found = full;
        return true;
      }
    }
  }
  return false;
}

}  // namespace pf::files

extern "C" {

DWORD WINAPI SearchPathA(LPCSTR path, LPCSTR file, LPCSTR ext, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name(file);
  // Only the last part decides about the extension: "my.dir\prog" with ".exe" still becomes
  // "my.dir\prog.exe".
  std::string lastPart = name.substr(name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1);
  if (ext && *ext && lastPart.find('.') == std::string::npos) name += ext;
  std::string found;
  // "C:a.txt" counts as absolute here, while "sub\a.txt" is tried under each folder.
  bool absolute = name.size() >= 2 && (name[1] == ':' || name[0] == '\\' || name[0] == '/');
  if (absolute) {
    pf::HostPath hp;
    if (pf::ToHost(name, hp) == 0 && hp.exists) pf::FullWindowsPath(name, found);
  } else {
    std::vector<std::string> dirs;
    // An empty but non-null path yields no folders, so the search fails instead of using the
    // defaults.
    if (path) {
      std::string p(path);
      size_t i = 0;
      while (i <= p.size()) {
        size_t j = p.find(';', i);
        if (j == std::string::npos) j = p.size();
        if (j > i) dirs.push_back(p.substr(i, j - i));
        i = j + 1;
      }
    } else {
      dirs = pf::files::DefaultSearchDirs();
    }
    pf::files::FindInDirs(dirs, name, found);
  }
  if (found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  DWORD n = pf::files::CopyOut(found, size, buffer);
  // When the result doesn't fit, filePart keeps the null set on entry. For "C:\bin\a.txt" it
  // becomes buffer + 7.
  if (filePart && n < size) {
    size_t last = found.find_last_of('\\');
    *filePart = buffer + (last == std::string::npos ? 0 : last + 1);
  }
  return n;
}

}  // extern "C"
