// Windows paths over the host file system: the drive table, current directories, UNC connections,
// case-insensitive resolution and the reverse mapping. The rules are listed in pfi/paths.h.
#include "pfi/paths.h"
#include "pf/hostpath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>

#include "pfi/config.h"

namespace pf {

// ---------------------------------------------------------------------------------------------
// State: drive table, connections and current directories.

namespace {

struct PathState {
  std::mutex lock;
  bool loaded = false;
  std::array<std::string, 26> drives;   // host folder per drive letter, no trailing '/' but "/"
  std::array<std::string, 26> remote;   // "\\SERVER\SHARE" for a drive that is a network connection
  std::array<std::string, 26> driveCwd;  // per-drive current directory (Windows form), empty = root
  std::map<std::pair<std::string, std::string>, std::string> connections;  // (SERVER, SHARE) -> host
  std::string cwd;                       // current directory, full Windows form
};

PathState& State() {
  static PathState* s = new PathState;
  return *s;
}

int DriveIndex(char c) {
  c = static_cast<char>(AnsiToUpperChar(static_cast<unsigned char>(c)));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

std::string TrimHostFolder(std::string f) {
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

std::string UpperAnsi(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(AnsiToUpperChar(static_cast<unsigned char>(c)));
  return r;
}

// Splits "\\server\share" (either separator, nothing after the share).
bool SplitUnc(const std::string& text, std::string& server, std::string& share) {
  if (text.size() < 5 || (text[0] != '\\' && text[0] != '/') || (text[1] != '\\' && text[1] != '/')) return false;
  size_t sep = text.find_first_of("\\/", 2);
  if (sep == std::string::npos || sep == 2) return false;
  std::string rest = text.substr(sep + 1);
  while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.pop_back();
  if (rest.empty() || rest.find_first_of("\\/") != std::string::npos) return false;
  server = text.substr(2, sep - 2);
  share = rest;
  return true;
}

// Reads the drive table: "X=/folder" (a drive), "X=\\SERVER\SHARE" (a drive that is a network
// connection) and "\\SERVER\SHARE=/folder" (a connection), separated by ';' or new lines.
void ParseDriveList(const std::string& text, PathState& s) {
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of(";\n", i);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(i, end - i);
    i = end + 1;
    while (!item.empty() && (item.back() == '\r' || item.back() == ' ')) item.pop_back();
    size_t eq = item.find('=');
    if (eq == std::string::npos || item.empty() || item[0] == '#') continue;
    std::string name = item.substr(0, eq);
    std::string value = item.substr(eq + 1);
    std::string server, share;
    if (SplitUnc(name, server, share)) {  // "\\SERVER\SHARE=/folder": a connection
      if (!value.empty()) s.connections[std::make_pair(UpperAnsi(server), UpperAnsi(share))] = TrimHostFolder(value);
      continue;
    }
    while (!name.empty() && name.back() == ':') name.pop_back();
    if (name.size() != 1 || DriveIndex(name[0]) < 0) continue;
    int d = DriveIndex(name[0]);
    s.drives[d].clear();
    s.remote[d].clear();
    if (SplitUnc(value, server, share)) {  // "N=\\SERVER\SHARE": the drive is that connection
      s.remote[d] = "\\\\" + server + "\\" + share;
    } else if (!value.empty()) {
      s.drives[d] = TrimHostFolder(value);
    }
  }
}

// The host folder of a drive: its own, or its connection's (empty when not mapped or connected).
std::string DriveHostLocked(const PathState& s, int d) {
  if (s.remote[d].empty()) return s.drives[d];
  std::string server, share;
  SplitUnc(s.remote[d], server, share);
  auto it = s.connections.find(std::make_pair(UpperAnsi(server), UpperAnsi(share)));
  return it == s.connections.end() ? std::string() : it->second;
}

std::string HostCwd() {
  std::string buf(4096, '\0');
  if (!getcwd(buf.data(), buf.size())) return "/";
  return std::string(buf.c_str());
}

std::string ToWindowsLocked(PathState& s, std::string_view hostPath);

void LoadLocked(PathState& s) {
  if (s.loaded) return;
  s.loaded = true;
  for (auto& d : s.drives) d.clear();
  for (auto& d : s.remote) d.clear();
  for (auto& d : s.driveCwd) d.clear();
  s.connections.clear();
  std::string env = Setting("PF_DRIVES");
  if (!env.empty()) {
    ParseDriveList(env, s);
  } else {
    std::string text;
    if (ReadHostFile(HomeDir() + "/drives", text)) ParseDriveList(text, s);
  }
  bool any = false;
  for (int i = 0; i < 26; ++i) any = any || !s.drives[i].empty() || !s.remote[i].empty();
  if (!any) s.drives[2] = "/";  // C: is the whole host tree
  s.cwd = ToWindowsLocked(s, HostCwd());
  int d = DriveIndex(s.cwd[0]);
  if (s.cwd.size() >= 2 && s.cwd[1] == ':' && d >= 0) s.driveCwd[d] = s.cwd;
}

// Lexical normalisation of a host path: absolute, no "." or "..", single slashes.
std::string NormalizeHost(std::string_view p) {
  std::string in(p);
  if (in.empty() || in[0] != '/') in = HostCwd() + "/" + in;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= in.size()) {
    size_t end = in.find('/', i);
    if (end == std::string::npos) end = in.size();
    std::string comp = in.substr(i, end - i);
    i = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(comp);
  }
  std::string out;
  for (auto& c : parts) out += "/" + c;
  return out.empty() ? "/" : out;
}

std::string ToWindowsLocked(PathState& s, std::string_view hostPath) {
  std::string h = NormalizeHost(hostPath);
  int best = -1;
  size_t bestLen = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string f = DriveHostLocked(s, i);
    if (f.empty()) continue;
    bool match = f == "/" || h == f || (h.size() > f.size() && h.compare(0, f.size(), f) == 0 && h[f.size()] == '/');
    size_t len = f == "/" ? 0 : f.size();
    if (match && (best < 0 || len > bestLen)) {
      best = i;
      bestLen = len;
    }
  }
  std::string rest;
  char letter;
  if (best < 0) {
    letter = 'Z';  // no drive holds the host root: Z: stands for it
    rest = h;
  } else {
    letter = static_cast<char>('A' + best);
    rest = bestLen == 0 ? h : h.substr(bestLen);
  }
  std::string out;
  out += letter;
  out += ':';
  std::string ansi = Utf8ToAnsi(rest);
  for (char c : ansi) out += c == '/' ? '\\' : c;
  if (out.size() == 2) out += '\\';
  return out;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Splits the components of `rest`, folding "." and "..", dropping trailing dots and blanks.
void FoldComponents(std::string_view rest, std::vector<std::string>& parts) {
  size_t i = 0;
  while (i < rest.size()) {
    size_t end = i;
    while (end < rest.size() && !IsSep(rest[end])) ++end;
    std::string comp(rest.substr(i, end - i));
    i = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    while (!comp.empty() && (comp.back() == '.' || comp.back() == ' ')) comp.pop_back();
    if (comp.empty()) continue;
    parts.push_back(std::move(comp));
  }
}

// Root of a full Windows path: "C:" or "\\server\share"; answers the length of the root text.
size_t RootLength(std::string_view full) {
  if (full.size() >= 2 && full[1] == ':') return 2;
  if (full.size() >= 2 && IsSep(full[0]) && IsSep(full[1])) {
    size_t i = 2;
    while (i < full.size() && !IsSep(full[i])) ++i;  // server
    if (i < full.size()) ++i;
    while (i < full.size() && !IsSep(full[i])) ++i;  // share
    return i;
  }
  return 0;
}

DWORD FullPathLocked(PathState& s, std::string_view in, std::string& out) {
  if (in.empty()) return ERROR_INVALID_NAME;
  std::string path(in);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  // "\\?\C:\..." and "\\.\C:\..." name the same file as the plain form.
  if (path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') &&
      path[3] == '\\') {
    path = path.substr(4);
    if (path.empty()) return ERROR_INVALID_NAME;
  }
  bool trailingSep = IsSep(path.back());
  std::string root;
  std::string rest;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    size_t r = RootLength(path);
    root = path.substr(0, r);
    size_t serverEnd = root.find('\\', 2);
    if (serverEnd == std::string::npos || serverEnd == 2 || serverEnd + 1 >= root.size()) {
      return ERROR_BAD_PATHNAME;  // "\\server" without a share
    }
    rest = path.substr(r);
  } else if (path.size() >= 2 && path[1] == ':') {
    if (DriveIndex(path[0]) < 0) return ERROR_INVALID_NAME;
    root = path.substr(0, 2);
    if (path.size() > 2 && IsSep(path[2])) {
      rest = path.substr(2);
    } else {
      // relative to that drive's current directory
      const std::string& dc = s.driveCwd[DriveIndex(path[0])];
      std::string base = dc.empty() ? std::string() : dc.substr(2);
      rest = base + "\\" + path.substr(2);
    }
  } else if (IsSep(path[0])) {
    root = s.cwd.substr(0, RootLength(s.cwd));
    rest = path;
  } else {
    size_t r = RootLength(s.cwd);
    root = s.cwd.substr(0, r);
    rest = s.cwd.substr(r) + "\\" + path;
  }
  std::vector<std::string> parts;
  FoldComponents(rest, parts);
  out = root;
  for (auto& p : parts) {
    out += '\\';
    out += p;
  }
  if (parts.empty()) {
    out += '\\';
  } else if (trailingSep) {
    out += '\\';
  }
  if (out.size() > MAX_PATH - 1) return ERROR_FILENAME_EXCED_RANGE;
  return 0;
}

bool BadNameChar(unsigned char c) {
  return c < 32 || c == '<' || c == '>' || c == '|' || c == '"' || c == '*' || c == '?' || c == ':';
}

bool IsNullDevice(std::string_view comp) {
  std::string_view base = comp.substr(0, comp.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return EqualNoCase(base, "NUL");
}

}  // namespace

bool IsPlainComponent(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  for (unsigned char c : name) {
    if (IsSep(static_cast<char>(c)) || BadNameChar(c)) return false;
  }
  return !IsNullDevice(name);
}

namespace {

// Directory listings for lookups without regard to case, keyed by host folder and checked against
// the folder's identity and modification time before each use.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec readAt{};  // when the folder was read
  long long marginNs = 0;  // how much later than the folder's time a read must be to see every change
  struct Entry {
    std::string name;  // the first host name in byte order among those equal without case
    unsigned char type = DT_UNKNOWN;
    unsigned names = 1;  // host names equal to it without case, itself included
  };
  // Upper-case ANSI name -> entry, sorted by name, one entry per name.
  std::vector<std::pair<std::string, Entry>> byUpper;
  // False while the folder has been searched only once: the first search reads the folder without
  // keeping it, so one lookup in a large folder costs no table.
  bool indexed = false;
  // The folder's time is that of this process's own last change, told while the listing was
  // current: trusted without the wait of one time step.
  bool ownChange = false;
};

std::mutex g_listingLock;
std::map<std::string, Listing>& Listings() {
  static auto* m = new std::map<std::string, Listing>;
  return *m;
}
constexpr size_t kMaxListings = 512;

std::string UpperAnsiName(const std::string& utf8) {
  std::string a = Utf8ToAnsi(utf8);
  for (char& c : a) c = static_cast<char>(AnsiToUpperChar(static_cast<unsigned char>(c)));
  return a;
}

// Whether a host name reads as `upper` (upper-case ANSI) without regard to case.
bool SameUpperAnsi(const char* utf8, const std::string& upper) {
  size_t i = 0;
  for (; utf8[i]; ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80) return UpperAnsiName(utf8) == upper;
    if (i >= upper.size() || static_cast<unsigned char>(upper[i]) != AnsiToUpperChar(c)) return false;
  }
  return i == upper.size();
}

// A folder's time moves in the file system's steps: a local file system with times finer than a
// second stamps a change with the kernel's clock tick (a few milliseconds at most), others may keep
// two-second or server times. A name added in the same step as the folder's last change leaves its
// time alone, so a listing is trusted only when it was read more than one step after that change.
long long TimeMarginNs(int dirFd, const struct stat& dirSt) {
  constexpr long long kCoarse = 2'000'000'000LL;
  constexpr long long kFine = 50'000'000LL;
  if (dirSt.st_mtim.tv_nsec == 0) return kCoarse;  // whole seconds: perhaps the file system's step
  struct statfs fs;
  if (fstatfs(dirFd, &fs) != 0) return kCoarse;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x01021994UL:  // tmpfs
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x794C7630UL:  // overlay
    case 0xF2F52010UL:  // f2fs
      return kFine;
    default:
      return kCoarse;
  }
}

long long NsBetween(const timespec& from, const timespec& to) {
  return (static_cast<long long>(to.tv_sec) - from.tv_sec) * 1'000'000'000LL + (to.tv_nsec - from.tv_nsec);
}

bool ListingFresh(const Listing& l, const struct stat& dirSt) {
  return l.dev == dirSt.st_dev && l.ino == dirSt.st_ino && l.mtime.tv_sec == dirSt.st_mtim.tv_sec &&
         l.mtime.tv_nsec == dirSt.st_mtim.tv_nsec && (l.ownChange || NsBetween(l.mtime, l.readAt) > l.marginNs);
}

void SplitHostPath(const std::string& hostPath, std::string& dir, std::string& name) {
  size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = hostPath;
    return;
  }
  dir = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
  name = hostPath.substr(slash + 1);
}

// Answers the entry's host name and its type (DT_UNKNOWN when the listing could not tell).
// `known` is the folder's state when the caller has just read it.
bool LookupListing(const std::string& dir, const std::string& upper, std::string& found, unsigned char& type,
                   bool rescan, const struct stat* known) {
  struct stat dirSt;
  if (known) {
    dirSt = *known;
  } else if (stat(dir.c_str(), &dirSt) != 0) {
    return false;
  }
  std::lock_guard<std::mutex> g(g_listingLock);
  auto& all = Listings();
  auto it = all.find(dir);
  bool fresh = !rescan && it != all.end() && ListingFresh(it->second, dirSt);
  if (!fresh || !it->second.indexed) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    if (!fresh) {
      // Searched once: remember the folder's state only, and compare names as they are read.
      Listing l;
      l.dev = dirSt.st_dev;
      l.ino = dirSt.st_ino;
      l.mtime = dirSt.st_mtim;
      clock_gettime(CLOCK_REALTIME, &l.readAt);
      l.marginNs = TimeMarginNs(dirfd(d), dirSt);
      bool hit = false;
      while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        if (!SameUpperAnsi(n, upper)) continue;
        if (hit && found <= n) continue;  // the first in byte order
        hit = true;
        found = n;
        type = e->d_type == DT_LNK ? static_cast<unsigned char>(DT_UNKNOWN) : e->d_type;
      }
      closedir(d);
      if (all.size() >= kMaxListings) all.clear();
      all.insert_or_assign(dir, std::move(l));
      return hit;
    }
    Listing l;
    l.dev = dirSt.st_dev;
    l.ino = dirSt.st_ino;
    l.mtime = dirSt.st_mtim;
    clock_gettime(CLOCK_REALTIME, &l.readAt);
    l.marginNs = TimeMarginNs(dirfd(d), dirSt);
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      unsigned char t = e->d_type == DT_LNK ? static_cast<unsigned char>(DT_UNKNOWN) : e->d_type;  // a link: its target decides
      std::string upper = UpperAnsiName(n);
      l.byUpper.emplace_back(std::move(upper), Listing::Entry{std::move(n), t});
    }
    closedir(d);
    l.indexed = true;
    // Of names equal without case, the first in byte order stands for them.
    std::sort(l.byUpper.begin(), l.byUpper.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
    });
    size_t kept = 0;
    for (size_t i = 0; i < l.byUpper.size(); ++i) {
      if (kept && l.byUpper[kept - 1].first == l.byUpper[i].first) {
        ++l.byUpper[kept - 1].second.names;
        continue;
      }
      if (kept != i) l.byUpper[kept] = std::move(l.byUpper[i]);
      ++kept;
    }
    l.byUpper.resize(kept);
    // A folder already trusted at this time stays trusted when it is read again.
    l.ownChange = fresh && it->second.ownChange;
    if (all.size() >= kMaxListings) all.clear();
    it = all.insert_or_assign(dir, std::move(l)).first;
  }
  const auto& entries = it->second.byUpper;
  auto hit = std::lower_bound(entries.begin(), entries.end(), upper,
                              [](const auto& entry, const std::string& key) { return entry.first < key; });
  if (hit == entries.end() || hit->first != upper) return false;
  found = hit->second.name;
  type = hit->second.type;
  return true;
}

// Finds the entry of `dir` named `nameUtf8` without regard to case, the exact name first, and
// tells whether it is a directory. `dirSt`, when given, is the folder's state just read by a caller
// that has found no entry of the exact name.
bool FindNoCase(const std::string& dir, const std::string& nameUtf8, std::string& found, bool& isDir,
                const struct stat* dirSt = nullptr) {
  struct stat st;
  std::string prefix = dir == "/" ? std::string() : dir;
  std::string exact = prefix + "/" + nameUtf8;
  if (!dirSt && lstat(exact.c_str(), &st) == 0) {
    found = nameUtf8;
    isDir = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && stat(exact.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    return true;
  }
  std::string upper = UpperAnsiName(nameUtf8);
  for (int attempt = 0; attempt < 2; ++attempt) {
    unsigned char type = DT_UNKNOWN;
    if (!LookupListing(dir, upper, found, type, attempt > 0, attempt == 0 ? dirSt : nullptr)) return false;
    if (type != DT_UNKNOWN) {  // a listing just checked against its folder's time: no need to look again
      isDir = type == DT_DIR;
      return true;
    }
    std::string p = prefix + "/" + found;
    if (stat(p.c_str(), &st) == 0 || lstat(p.c_str(), &st) == 0) {
      isDir = S_ISDIR(st.st_mode);
      return true;
    }
  }
  return false;
}

}  // namespace

FolderChange BeginFolderChange(const std::string& hostPath) {
  FolderChange c;
  SplitHostPath(hostPath, c.dir, c.name);
  if (c.dir.empty() || c.name.empty()) return c;
  {
    std::lock_guard<std::mutex> g(g_listingLock);
    if (Listings().find(c.dir) == Listings().end()) return c;  // nothing kept: nothing to follow
  }
  struct stat st;
  if (stat(c.dir.c_str(), &st) != 0) return c;
  std::lock_guard<std::mutex> g(g_listingLock);
  auto it = Listings().find(c.dir);
  // A listing read in the folder's last time step is followed too: a name someone else added in
  // that same step, after the reading and before this change, waits for the folder's next change
  // by someone else (on kernels that stamp a change after a look at the folder with a finer time,
  // there is no such step).
  if (it == Listings().end()) return c;
  const Listing& l = it->second;
  if (l.dev != st.st_dev || l.ino != st.st_ino || l.mtime.tv_sec != st.st_mtim.tv_sec ||
      l.mtime.tv_nsec != st.st_mtim.tv_nsec)
    return c;
  c.tracked = true;
  c.dev = static_cast<long long>(st.st_dev);
  c.ino = static_cast<long long>(st.st_ino);
  c.mtimeSec = st.st_mtim.tv_sec;
  c.mtimeNsec = st.st_mtim.tv_nsec;
  return c;
}

namespace {

// Follows one entry's change in an indexed listing; false when the listing cannot tell the result.
bool FollowEntry(Listing& l, const std::string& name, bool present, unsigned char type) {
  std::string upper = UpperAnsiName(name);
  auto& entries = l.byUpper;
  auto hit = std::lower_bound(entries.begin(), entries.end(), upper,
                              [](const auto& entry, const std::string& key) { return entry.first < key; });
  bool same = hit != entries.end() && hit->first == upper;
  unsigned char t = type == DT_LNK ? static_cast<unsigned char>(DT_UNKNOWN) : type;
  if (present) {
    if (!same) {
      entries.insert(hit, {upper, Listing::Entry{name, t, 1}});
    } else if (hit->second.name == name) {
      hit->second.type = t;  // made again under the same name
    } else {
      ++hit->second.names;
      if (name < hit->second.name) hit->second = Listing::Entry{name, t, hit->second.names};
    }
  } else if (same) {
    if (hit->second.names == 1 && hit->second.name == name) {
      entries.erase(hit);
    } else if (hit->second.name == name) {
      return false;  // which of its fellows stands for them now only a new reading can tell
    } else {
      --hit->second.names;
    }
  }
  return true;
}

// Ends a change: `gone` (when not empty) is no longer there, `made` (when not empty) is there now.
void EndChange(const FolderChange& c, const std::string& gone, const std::string& made, unsigned char type) {
  if (!c.tracked) return;
  struct stat st;
  bool statted = stat(c.dir.c_str(), &st) == 0;
  std::lock_guard<std::mutex> g(g_listingLock);
  auto& all = Listings();
  auto it = all.find(c.dir);
  if (it == all.end()) return;
  Listing& l = it->second;
  // Someone else read or changed the folder meanwhile, or it is gone: the listing is read again.
  if (!statted || static_cast<long long>(l.dev) != c.dev || static_cast<long long>(l.ino) != c.ino ||
      l.mtime.tv_sec != c.mtimeSec || l.mtime.tv_nsec != c.mtimeNsec || st.st_dev != l.dev || st.st_ino != l.ino) {
    all.erase(it);
    return;
  }
  // When the folder's time did not move (the change failed, or came in the same time step) the
  // listing keeps its trust as it was.
  const bool moved = st.st_mtim.tv_sec != l.mtime.tv_sec || st.st_mtim.tv_nsec != l.mtime.tv_nsec;
  if (l.indexed && ((!gone.empty() && !FollowEntry(l, gone, false, type)) ||
                    (!made.empty() && !FollowEntry(l, made, true, type)))) {
    all.erase(it);
    return;
  }
  if (!moved) return;
  l.mtime = st.st_mtim;
  l.ownChange = true;
}

}  // namespace

void EndFolderChange(const FolderChange& c, bool present, unsigned char type) {
  EndChange(c, present ? std::string() : c.name, present ? c.name : std::string(), type);
}

void EndFolderMove(const FolderChange& c, bool moved, const std::string& newName, unsigned char type) {
  if (moved) EndChange(c, c.name, newName, type);
  else EndChange(c, std::string(), std::string(), type);
}

DWORD FullWindowsPath(std::string_view in, std::string& out) {
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  return FullPathLocked(s, in, out);
}

namespace {

// ToHost; with `asGiven`, only the host path the name gives with the case it is given, the file
// system not looked at.
DWORD MapToHost(std::string_view winPath, HostPath& out, bool asGiven) {
  out = HostPath();
  std::string full;
  std::string rootHost;
  {
    PathState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    LoadLocked(s);
    if (DWORD e = FullPathLocked(s, winPath, full)) return e;
    out.windows = full;
    size_t r = RootLength(full);
    if (full[1] == ':') {
      rootHost = DriveHostLocked(s, DriveIndex(full[0]));
      if (rootHost.empty()) return ERROR_PATH_NOT_FOUND;
    } else {
      std::string root = full.substr(2, r - 2);
      size_t sep = root.find('\\');
      auto key = std::make_pair(UpperAnsi(root.substr(0, sep)), UpperAnsi(root.substr(sep + 1)));
      auto it = s.connections.find(key);
      if (it == s.connections.end()) return ERROR_BAD_NETPATH;
      rootHost = it->second;
    }
  }
  std::vector<std::string> parts;
  FoldComponents(full.substr(RootLength(full)), parts);
  for (auto& p : parts) {
    for (unsigned char c : p) {
      if (BadNameChar(c)) return ERROR_INVALID_NAME;
    }
  }
  if (!parts.empty() && IsNullDevice(parts.back())) {
    out.host = "/dev/null";
    out.exists = out.parentExists = out.isDevice = true;
    return 0;
  }
  if (asGiven) {
    std::string exact = rootHost == "/" ? std::string() : rootHost;
    for (auto& p : parts) {
      exact += '/';
      exact += AnsiToUtf8(p);
    }
    out.host = exact.empty() ? std::string("/") : std::move(exact);
    return 0;
  }
  struct stat st;
  // Fast path: the name exists with the case it is given, or only its last component is new.
  if (!parts.empty()) {
    std::string exact = rootHost == "/" ? std::string() : rootHost;
    size_t parentLen = 0;
    for (auto& p : parts) {
      parentLen = exact.size();
      exact += "/" + AnsiToUtf8(p);
    }
    if (lstat(exact.c_str(), &st) == 0) {  // present, a link to nothing included
      out.host = exact;
      out.exists = out.parentExists = true;
      if (!S_ISLNK(st.st_mode)) {
        out.statKnown = true;
        out.st = st;
      }
      return 0;
    }
    std::string parent = parentLen ? exact.substr(0, parentLen) : std::string("/");
    if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string found;
      bool isDir = false;
      std::string leaf = exact.substr(parentLen + 1);
      out.parentExists = true;
      if (FindNoCase(parent, leaf, found, isDir, &st)) {
        out.host = (parent == "/" ? std::string() : parent) + "/" + found;
        out.exists = true;
      } else {
        out.host = exact;
      }
      return 0;
    }
  }
  std::string host = rootHost;
  bool present = stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  DWORD err = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string comp = AnsiToUtf8(parts[i]);
    bool last = i + 1 == parts.size();
    std::string found;
    bool isDir = false;
    if (present && FindNoCase(host, comp, found, isDir)) {
      host = (host == "/" ? "" : host) + "/" + found;
      if (!last) {
        present = isDir;
        if (!present) err = ERROR_PATH_NOT_FOUND;
      }
    } else {
      if (!last) err = ERROR_PATH_NOT_FOUND;
      if (last) out.parentExists = present;
      present = false;
      host = (host == "/" ? "" : host) + "/" + comp;
    }
    if (last && present) out.parentExists = true;
  }
  if (parts.empty()) {
    out.parentExists = present;
  }
  out.host = host;
  out.exists = present;
  return err;
}

}  // namespace

DWORD ToHost(std::string_view winPath, HostPath& out) { return MapToHost(winPath, out, false); }

DWORD ToHostAsGiven(std::string_view winPath, HostPath& out) { return MapToHost(winPath, out, true); }

std::string ToHostOrEmpty(std::string_view winPath) {
  HostPath hp;
  if (DWORD e = ToHost(winPath, hp)) {
    SetLastError(e);
    return std::string();
  }
  return hp.host;
}

std::string HostFileName(std::string_view winPath) {
  HostPath hp;
  DWORD e = ToHost(winPath, hp);
  return e == 0 || e == ERROR_PATH_NOT_FOUND ? hp.host : std::string();
}

std::string WindowsFileName(std::string_view hostPath) { return ToWindows(hostPath); }

std::string ToWindows(std::string_view hostPath) {
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  return ToWindowsLocked(s, hostPath);
}

void SetDrive(char letter, const std::string& hostFolder) {
  int d = DriveIndex(letter);
  if (d < 0) return;
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  s.drives[d] = hostFolder.empty() ? std::string() : TrimHostFolder(hostFolder);
  s.remote[d].clear();
  s.driveCwd[d].clear();
}

std::string DriveFolder(char letter) {
  int d = DriveIndex(letter);
  if (d < 0) return std::string();
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  return DriveHostLocked(s, d);
}

void SetRemoteDrive(char letter, const std::string& uncName) {
  int d = DriveIndex(letter);
  if (d < 0) return;
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  std::string server, share;
  s.drives[d].clear();
  s.remote[d] = SplitUnc(uncName, server, share) ? "\\\\" + server + "\\" + share : std::string();
  s.driveCwd[d].clear();
}

std::string DriveRemoteName(char letter) {
  int d = DriveIndex(letter);
  if (d < 0) return std::string();
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  return s.remote[d];
}

DWORD DriveMask() {
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  DWORD m = 0;
  for (int i = 0; i < 26; ++i) {
    if (!s.drives[i].empty() || !s.remote[i].empty()) m |= 1u << i;
  }
  return m;
}

void SetConnection(const std::string& server, const std::string& share, const std::string& hostFolder) {
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  auto key = std::make_pair(UpperAnsi(server), UpperAnsi(share));
  if (hostFolder.empty()) {
    s.connections.erase(key);
  } else {
    s.connections[key] = TrimHostFolder(hostFolder);
  }
}

std::string ConnectionFolder(const std::string& server, const std::string& share) {
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  auto it = s.connections.find(std::make_pair(UpperAnsi(server), UpperAnsi(share)));
  return it == s.connections.end() ? std::string() : it->second;
}

DWORD SetCurrentDir(std::string_view winPath) {
  HostPath hp;
  if (DWORD e = ToHost(winPath, hp)) return e == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : e;
  struct stat st;
  if (!hp.exists || stat(hp.host.c_str(), &st) != 0) return hp.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  if (!S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
  if (chdir(hp.host.c_str()) != 0) return ERROR_ACCESS_DENIED;
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  std::string full;
  if (DWORD e = FullPathLocked(s, winPath, full)) return e;
  if (full.size() > RootLength(full) + 1 && full.back() == '\\') full.pop_back();
  s.cwd = full;
  if (full[1] == ':') s.driveCwd[DriveIndex(full[0])] = full;
  return 0;
}

std::string CurrentDir() {
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  return s.cwd;
}

std::string CurrentDirOfDrive(char letter) {
  int d = DriveIndex(letter);
  if (d < 0) return std::string();
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  LoadLocked(s);
  if (!s.driveCwd[d].empty()) return s.driveCwd[d];
  return std::string(1, static_cast<char>('A' + d)) + ":\\";
}

void ResetPathsForTests() {
  PathState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.loaded = false;
  LoadLocked(s);
}

std::vector<std::string> ModuleHostNames(std::string_view winBaseName, bool program) {
  std::string name(winBaseName);
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  while (!name.empty() && name.back() == '.') name.pop_back();  // "name." means no extension
  size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : UpperAnsi(name.substr(dot + 1));
  std::vector<std::string> out;
  if (ext == "SO") {
    out.push_back(name);
  } else if (ext == "DLL" || ext == "DRV" || ext == "OCX" || ext == "CPL" || ext == "VXD" || ext == "386" ||
             (ext.empty() && !program)) {
    out.push_back(base + ".so");
    out.push_back("lib" + base + ".so");
  } else if (ext == "EXE" || ext == "COM") {
    out.push_back(base);
    out.push_back(name);
  } else {
    out.push_back(name);
  }
  return out;
}

// ---- Host programs

namespace {

bool PfExecutableFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool PfSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::string FindHostProgram(std::string_view name, const std::string& except) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "";
  // A Windows list (";") is the environment's, not the host's: the host's usual folders serve then.
  if (all.empty() || all.find(';') != std::string::npos) all = "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const std::string dir = all.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/" + std::string(name);
      if (PfExecutableFile(candidate) && !PfSameFile(candidate, except)) return candidate;
    }
    start = end + 1;
  }
  return "";
}

std::string FindJdkTool(std::string_view name, const std::string& except) {
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
    std::string tool = std::string(home) + "/bin/" + std::string(name);
    if (PfExecutableFile(tool) && !PfSameFile(tool, except)) return tool;
  }
  return FindHostProgram(name, except);
}

std::string JdkToolEnvironment() {
  static const char kEnvironment[] = "LANG=C.UTF-8\0LC_ALL=C.UTF-8\0PATH=/usr/bin:/bin\0";
  std::string environment(kEnvironment, sizeof kEnvironment);
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
    environment.pop_back();
    environment += std::string("JAVA_HOME=") + home + '\0' + '\0';
  }
  return environment;
}

std::string HostPathList(std::string_view list) {
  std::string out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string entry(list.substr(start, end - start));
    if (!entry.empty()) {
      if (entry[0] != '/') {
        HostPath hp;
        if (ToHost(entry, hp) == 0 || !hp.host.empty()) entry = hp.host;
      }
      if (!out.empty()) out += ':';
      out += entry;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace pf

// ---------------------------------------------------------------------------------------------
// The public functions.

namespace {

// Copies `text` out with the platform's buffer rule: the length without NUL when it fits, else the
// size needed with the NUL (and nothing written).
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer) {
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

extern "C" {

DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string full;
  if (DWORD e = pf::FullWindowsPath(name, full)) {
    SetLastError(e);
    return 0;
  }
  DWORD n = CopyOut(full, size, buffer);
  if (filePart && buffer && n < size) {
    size_t last = full.find_last_of('\\');
    *filePart = (last == std::string::npos || last + 1 == full.size()) ? nullptr : buffer + last + 1;
  } else if (filePart) {
    *filePart = nullptr;
  }
  return n;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) { return CopyOut(pf::CurrentDir(), size, buffer); }

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (DWORD e = pf::SetCurrentDir(path)) {
    SetLastError(e);
    return FALSE;
  }
  return TRUE;
}

// This layer has no short names (as a volume with short-name generation switched off): both
// answer the existing path as it is given.
static DWORD SameExistingPath(LPCSTR in, LPSTR out, DWORD size) {
  if (!in) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  pf::HostPath hp;
  DWORD e = pf::ToHost(in, hp);
  if (e || !hp.exists) {
    SetLastError(e ? e : (hp.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND));
    return 0;
  }
  std::string text(in);
  if (out == in) return size > text.size() ? static_cast<DWORD>(text.size()) : static_cast<DWORD>(text.size() + 1);
  return CopyOut(text, size, out);
}

DWORD WINAPI GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
  return SameExistingPath(longPath, shortPath, size);
}

DWORD WINAPI GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size) {
  return SameExistingPath(shortPath, longPath, size);
}

}  // extern "C"
