// Module names and the search for a module's file.
#include "search.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "module_table.h"
#include "pfi/config.h"
#include "pfi/paths.h"

namespace pf::mod {

namespace {

// Platform libraries that the system loads by names that are ours under other names. The row
// below is exercised by the tests; the platform's own libraries join as they come into being.
struct Alias {
  const char* from;              // stem, compared without case
  const char* to;                // Windows name loaded instead
  const char* absent = nullptr;  // a setting that, when "1", makes the name fail to load
};
constexpr Alias kAliases[] = {
    {"pfmodalias", "pfmodtest_a.DLL"},
    // The 3-D controls library and the variant of it that programs load by name.
    {"ctl3d32", "pflook3d.DLL"},
    {"qnt3d32", "pflook3d.DLL"},
    // The component runtime, and the class library's 8-bit layer over automation. PF_NO_OLE=1
    // takes both away, for the tests of programs that must live without them.
    {"ole32", "pfcom.DLL", "PF_NO_OLE"},
    {"mfcans32", "pfoleansi.DLL", "PF_NO_OLE"},
};

bool IsRegularFile(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string HostDir(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

void AddDir(std::vector<std::string>& dirs, const std::string& win) {
  if (win.empty()) return;
  for (const auto& d : dirs) {
    if (EqualNoCase(d, win)) return;
  }
  dirs.push_back(win);
}

void AddHostDir(std::vector<std::string>& dirs, const std::string& host) {
  if (!host.empty()) AddDir(dirs, ToWindows(host));
}

// PATH as the system's code sets it holds Windows folders separated by ';'; as inherited from the
// host it holds host folders separated by ':'.
void AddPathDirs(std::vector<std::string>& dirs) {
  std::string path = Setting("PATH");
  if (path.empty()) return;
  bool hostForm = path.find(';') == std::string::npos && path[0] == '/';
  char sep = hostForm ? ':' : ';';
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(sep, start);
    if (end == std::string::npos) end = path.size();
    std::string item = path.substr(start, end - start);
    if (!item.empty()) {
      if (hostForm) {
        AddHostDir(dirs, item);
      } else {
        AddDir(dirs, item);
      }
    }
    start = end + 1;
  }
}

std::vector<std::string> SearchDirs(const void* caller) {
  std::vector<std::string> dirs;
  if (link_map* map = MapOfAddress(caller)) AddHostDir(dirs, HostDir(HostPathOfMap(map)));
  AddHostDir(dirs, HostDir(Program()->hostPath));
  std::string windows = WindowsDirHost();
  AddHostDir(dirs, windows + "/system");
  AddHostDir(dirs, windows);
  AddDir(dirs, CurrentDir());
  AddPathDirs(dirs);
  return dirs;
}

std::string FindIn(const std::string& winPrefix, const std::vector<std::string>& candidates) {
  for (const auto& c : candidates) {
    HostPath hp;
    if (ToHost(winPrefix + c, hp) == 0 && hp.exists && !hp.isDevice && IsRegularFile(hp.host)) return hp.host;
  }
  return std::string();
}

}  // namespace

std::string BaseName(std::string_view path) {
  size_t sep = path.find_last_of("\\/:");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

bool HasPath(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

std::string Stem(std::string_view baseName) {
  std::string s(baseName);
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  size_t dot = s.rfind('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

bool HostFileHasStem(std::string_view hostPath, std::string_view stem) {
  std::string base = BaseName(hostPath);
  size_t so = base.find(".so");
  while (so != std::string::npos && !(so + 3 == base.size() || base[so + 3] == '.')) so = base.find(".so", so + 1);
  if (so != std::string::npos) {
    base.resize(so);
  } else {
    base = Stem(base);
  }
  if (base.empty()) return false;
  if (EqualNoCase(base, stem)) return true;
  return base.size() > 3 && base.compare(0, 3, "lib") == 0 && EqualNoCase(std::string_view(base).substr(3), stem);
}

namespace {
const Alias* AliasOf(std::string_view name) {
  if (HasPath(name)) return nullptr;
  std::string stem = Stem(BaseName(name));
  for (const auto& a : kAliases) {
    if (EqualNoCase(stem, a.from)) return &a;
  }
  return nullptr;
}
}  // namespace

std::string AliasFor(std::string_view name) {
  const Alias* a = AliasOf(name);
  return a ? a->to : std::string();
}

std::string FindModuleFile(std::string_view name, const void* caller) {
  if (const Alias* alias = AliasOf(name)) {
    if (alias->absent && Setting(alias->absent) == "1") return std::string();
    // An aliased name is one of the layer's own libraries: it is taken from the layer's folder
    // only, never from a folder a search would also reach (the current one, the program's).
    link_map* self = MapOfAddress(reinterpret_cast<const void*>(&FindModuleFile));
    std::string dir = self ? HostDir(HostPathOfMap(self)) : std::string();
    if (dir.empty()) return std::string();
    std::string prefix = ToWindows(dir);
    if (prefix.empty()) return std::string();
    if (prefix.back() != '\\') prefix += '\\';
    return FindIn(prefix, ModuleHostNames(BaseName(alias->to), false));
  }
  std::string base = BaseName(name);
  if (base.empty()) return std::string();
  std::vector<std::string> candidates = ModuleHostNames(base, false);
  if (HasPath(name)) return FindIn(std::string(name.substr(0, name.size() - base.size())), candidates);
  for (const auto& dir : SearchDirs(caller)) {
    std::string prefix = dir;
    if (prefix.back() != '\\') prefix += '\\';
    std::string found = FindIn(prefix, candidates);
    if (!found.empty()) return found;
  }
  return std::string();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace pf::mod
