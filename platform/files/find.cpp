// File searches: FindFirstFileA, FindNextFileA and FindClose over one folder of the host tree.
// The folder is listed once when the search starts; entries are sorted without regard to case
// (the order the platform's usual file system answers in), "." and ".." come first in every
// folder that is not a drive or share root, and each entry's data is read when it is handed out.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pfi/fileobj.h"
#include "pfi/wildcard.h"

using namespace pf::files;

namespace pf::files {

namespace {

// Pattern elements after the platform's translation of "*", "?" and ".".
enum : int { kStar = 0x100, kDosStar, kDosQm, kDosDot };

// Answers are remembered by (pattern position, name position), so patterns with many stars stay
// quadratic at worst instead of trying every split again.
struct Matcher {
  const std::vector<int>& p;
  std::string_view n;
  size_t lastDot;
  std::vector<signed char> memo;  // -1 unknown, 0 no, 1 yes

  bool operator()(size_t pi, size_t ni) {
    signed char& m = memo[pi * (n.size() + 1) + ni];
    if (m < 0) m = Match(pi, ni) ? 1 : 0;
    return m == 1;
  }
  bool Match(size_t pi, size_t ni);
};

bool Matcher::Match(size_t pi, size_t ni) {
  while (pi < p.size()) {
    int c = p[pi];
    if (c == kStar) {
      for (size_t k = ni; k <= n.size(); ++k) {
        if ((*this)(pi + 1, k)) return true;
      }
      return false;
    }
    if (c == kDosStar) {
      // Up to, not past, the name's last dot (the whole rest when no dot follows).
      size_t limit = (lastDot != std::string_view::npos && lastDot >= ni) ? lastDot : n.size();
      for (size_t k = ni; k <= limit; ++k) {
        if ((*this)(pi + 1, k)) return true;
      }
      return false;
    }
    if (c == kDosQm) {
      if (ni == n.size() || n[ni] == '.') {
        while (pi < p.size() && p[pi] == kDosQm) ++pi;  // matches nothing at a dot or the end
        continue;
      }
      ++pi;
      ++ni;
      continue;
    }
    if (c == kDosDot) {
      if (ni == n.size()) {
        ++pi;
        continue;
      }
      if (n[ni] != '.') return false;
      ++pi;
      ++ni;
      continue;
    }
    if (ni == n.size()) return false;
    if (pf::AnsiToUpperChar(static_cast<unsigned char>(n[ni])) != pf::AnsiToUpperChar(static_cast<unsigned char>(c))) return false;
    ++pi;
    ++ni;
  }
  return ni == n.size();
}

}  // namespace

bool MatchFileName(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  std::vector<int> p;
  for (size_t i = 0; i < pattern.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '*') {
      p.push_back(next == '.' ? kDosStar : kStar);
    } else if (c == '?') {
      p.push_back(kDosQm);
    } else if (c == '.' && (next == '\0' || next == '?' || next == '*')) {
      p.push_back(kDosDot);
    } else {
      p.push_back(c);
    }
  }
  Matcher m{p, name, name.rfind('.'), std::vector<signed char>((p.size() + 1) * (name.size() + 1), -1)};
  return m(0, 0);
}

}  // namespace pf::files

namespace {

class FindObject : public pf::KObject {
 public:
  FindObject() : KObject(pf::KType::Find) {}
  ~FindObject() override {
    if (dirFd >= 0) ::close(dirFd);
  }
  std::mutex lock;
  std::string dirHost;
  int dirFd = -1;  // the folder, so that each entry is examined by one call relative to it
  std::vector<std::string> names;  // host names (UTF-8); "." and ".." as they are
  std::vector<unsigned char> kinds;  // the listing's d_type of each name, DT_UNKNOWN when not listed
  bool namesOnly = false;          // FindExInfoNamesAndKinds
  size_t next = 0;
};

bool IsRoot(const std::string& fullWin) {
  if (fullWin.size() <= 3 && fullWin.size() >= 2 && fullWin[1] == ':') return true;
  if (fullWin.size() > 2 && fullWin[0] == '\\' && fullWin[1] == '\\') {
    size_t server = fullWin.find('\\', 2);
    if (server == std::string::npos) return true;
    size_t share = fullWin.find('\\', server + 1);
    return share == std::string::npos || share + 1 == fullWin.size();
  }
  return false;
}

// The name of an entry into its record.
bool IsPlainAscii(const char* text, size_t size) {
  unsigned char any = 0;
  for (size_t i = 0; i < size; ++i) any |= static_cast<unsigned char>(text[i]);
  return any < 0x80;
}

// A plain ASCII name reads the same in both; any other is converted.
void FillName(const std::string& hostName, WIN32_FIND_DATAA* d) {
  if (IsPlainAscii(hostName.data(), hostName.size())) {
    std::memcpy(d->cFileName, hostName.data(), std::min<size_t>(hostName.size(), MAX_PATH - 1));
    return;
  }
  std::string ansi = pf::Utf8ToAnsi(hostName);
  std::memcpy(d->cFileName, ansi.c_str(), std::min<size_t>(ansi.size(), MAX_PATH - 1));
}

// Fills the record for one entry; false when the entry has gone since the listing.
bool Fill(const FindObject& f, const std::string& hostName, unsigned char kind, WIN32_FIND_DATAA* d) {
  if (f.namesOnly && (kind == DT_REG || kind == DT_DIR) && hostName != "." && hostName != "..") {
    std::memset(d, 0, sizeof *d);
    d->dwFileAttributes = kind == DT_DIR ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    FillName(hostName, d);
    return true;
  }
  // One call answers the times, the birth time included; a link that leads nowhere is described
  // by itself.
  struct statx sx;
  const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  bool done = false;
  if (f.dirFd >= 0) {
    const char* name = hostName == "." ? "" : hostName.c_str();
    int flags = AT_STATX_SYNC_AS_STAT | (hostName == "." ? AT_EMPTY_PATH : 0);
    done = ::statx(f.dirFd, name, flags, mask, &sx) == 0 ||
           ::statx(f.dirFd, name, flags | AT_SYMLINK_NOFOLLOW, mask, &sx) == 0;
  } else {
    const std::string& dirHost = f.dirHost;
    std::string path = hostName == "." ? dirHost : hostName == ".." ? dirHost + "/.." : (dirHost == "/" ? "" : dirHost) + "/" + hostName;
    done = ::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &sx) == 0 ||
           ::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, mask, &sx) == 0;
  }
  if (!done) return false;
  struct stat st {};
  st.st_mode = sx.stx_mode;
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_atim = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
  st.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
  struct timespec birth = st.st_mtim;
  if (sx.stx_mask & STATX_BTIME) birth = {static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
  std::memset(d, 0, sizeof *d);
  if (f.namesOnly) {
    d->dwFileAttributes = S_ISDIR(st.st_mode)   ? FILE_ATTRIBUTE_DIRECTORY
                          : S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL
                                                : FILE_ATTRIBUTE_DEVICE;
    FillName(hostName, d);
    return true;
  }
  d->dwFileAttributes = AttributesOf(st, hostName);
  d->ftCreationTime = ToFileTime(birth);
  d->ftLastAccessTime = ToFileTime(st.st_atim);
  d->ftLastWriteTime = ToFileTime(st.st_mtim);
  uint64_t size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(size);
  FillName(hostName, d);
  // No short names on this layer: cAlternateFileName stays empty, as for a name that fits 8.3.
  return true;
}

bool HandOut(FindObject& f, WIN32_FIND_DATAA* d) {
  while (f.next < f.names.size()) {
    const size_t i = f.next++;
    if (Fill(f, f.names[i], i < f.kinds.size() ? f.kinds[i] : static_cast<unsigned char>(DT_UNKNOWN), d)) return true;
  }
  return false;
}


}  // namespace

namespace {
HANDLE FindFirst(LPCSTR spec, LPWIN32_FIND_DATAA data, bool namesOnly);
}

extern "C" {

HANDLE WINAPI FindFirstFileA(LPCSTR spec, LPWIN32_FIND_DATAA data) { return FindFirst(spec, data, false); }

HANDLE WINAPI FindFirstFileExA(LPCSTR spec, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op, LPVOID filter,
                               DWORD flags) {
  const bool known = level == FindExInfoStandard || level == FindExInfoBasic || level == FindExInfoNamesAndKinds;
  if (!known || (op != FindExSearchNameMatch && op != FindExSearchLimitToDirectories) || filter ||
      (flags & ~static_cast<DWORD>(FIND_FIRST_EX_LARGE_FETCH))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirst(spec, static_cast<LPWIN32_FIND_DATAA>(data), level == FindExInfoNamesAndKinds);
}

}  // extern "C"

namespace {

HANDLE FindFirst(LPCSTR spec, LPWIN32_FIND_DATAA data, bool namesOnly) {
  if (!spec || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string s(spec);
  if (s.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  size_t sep = s.find_last_of("\\/");
  std::string dir;
  std::string pattern;
  if (sep != std::string::npos) {
    dir = s.substr(0, sep + 1);
    pattern = s.substr(sep + 1);
  } else if (s.size() >= 2 && s[1] == ':') {
    dir = s.substr(0, 2);
    pattern = s.substr(2);
  } else {
    dir.assign(1, '.');
    pattern = s;
  }
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (unsigned char c : pattern) {
    if (c < 32 || c == '<' || c == '>' || c == '|' || c == '"' || c == ':') {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  }
  pf::HostPath hd;
  DWORD e = pf::ToHost(dir, hd);
  struct stat st;
  if (!e && (!hd.exists || ::stat(hd.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) e = ERROR_PATH_NOT_FOUND;
  if (e) {
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_shared<FindObject>();
  f->namesOnly = namesOnly;
  f->dirHost = hd.host;
  f->dirFd = ::open(hd.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (!HasWildcards(pattern)) {
    // A plain name: the one entry it resolves to, found without regard to case.
    pf::HostPath hp;
    std::string whole = (dir == "." ? std::string() : dir) + pattern;
    if (!pf::ToHost(whole, hp) && hp.exists && !hp.isDevice) f->names.push_back(std::string(BaseName(hp.host)));
  } else {
    std::string full;
    pf::FullWindowsPath(dir, full);
    DIR* d = opendir(hd.host.c_str());
    if (!d) {
      SetLastError(ErrnoToWin(errno));
      return INVALID_HANDLE_VALUE;
    }
    // Host names, sorted by their upper-case ANSI form, then by themselves. The first eight bytes
    // of each form, as a number in byte order, decide most comparisons; the whole forms are worked
    // out only for names that share those.
    std::vector<std::string> found;
    std::vector<unsigned char> kinds;
    std::vector<uint64_t> heads;
    bool everything = pattern == "*" || pattern == "*.*";
    while (dirent* ent = readdir(d)) {
      const char* n = ent->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      const size_t size = std::strlen(n);
      uint64_t head = 0;
      if (IsPlainAscii(n, size)) {
        // The usual name: its ANSI form is itself, in capitals by the ASCII rule.
        if (!everything && !MatchFileName(pattern, std::string_view(n, size))) continue;
        for (size_t k = 0; k < 8; ++k) {
          unsigned c = k < size ? static_cast<unsigned char>(n[k]) : 0u;
          head = head << 8 | (c >= 'a' && c <= 'z' ? c - 32 : c);
        }
      } else {
        std::string ansi = pf::Utf8ToAnsi(n);
        if (!everything && !MatchFileName(pattern, ansi)) continue;
        for (size_t k = 0; k < 8; ++k)
          head = head << 8 | (k < ansi.size() ? pf::AnsiToUpperChar(static_cast<unsigned char>(ansi[k])) : 0u);
      }
      heads.push_back(head);
      found.emplace_back(n, size);
      kinds.push_back(ent->d_type);
    }
    closedir(d);
    auto upper = [](const std::string& hostName) {
      std::string key = pf::Utf8ToAnsi(hostName);
      for (char& c : key) c = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(c)));
      return key;
    };
    // Compares the upper-case ANSI forms; in place while both names are plain ASCII.
    auto compareUpper = [&upper](const std::string& a, const std::string& b) {
      size_t common = std::min(a.size(), b.size());
      for (size_t i = 0; i < common; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if ((x | y) & 0x80) return upper(a).compare(upper(b));
        x = pf::AnsiToUpperChar(x);
        y = pf::AnsiToUpperChar(y);
        if (x != y) return x < y ? -1 : 1;
      }
      // The rest of the longer name, whatever it holds, makes its form the longer one.
      return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    };
    std::vector<uint32_t> order(found.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      if (heads[a] != heads[b]) return heads[a] < heads[b];
      int c = compareUpper(found[a], found[b]);
      return c != 0 ? c < 0 : found[a] < found[b];
    });
    // Into that order in place, one cycle of the permutation at a time.
    constexpr uint32_t kPlaced = 0xFFFFFFFF;
    for (size_t start = 0; start < order.size(); ++start) {
      if (order[start] == kPlaced || order[start] == start) continue;
      std::string held = std::move(found[start]);
      unsigned char heldKind = kinds[start];
      size_t at = start;
      for (;;) {
        size_t from = order[at];
        order[at] = kPlaced;
        if (from == start) {
          found[at] = std::move(held);
          kinds[at] = heldKind;
          break;
        }
        found[at] = std::move(found[from]);
        kinds[at] = kinds[from];
        at = from;
      }
    }
    if (!IsRoot(full)) {
      if (MatchFileName(pattern, "..")) {
        found.insert(found.begin(), "..");
        kinds.insert(kinds.begin(), DT_UNKNOWN);
      }
      if (MatchFileName(pattern, ".")) {
        found.insert(found.begin(), ".");
        kinds.insert(kinds.begin(), DT_UNKNOWN);
      }
    }
    f->names = std::move(found);
    f->kinds = std::move(kinds);
  }
  if (!HandOut(*f, data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(NO_ERROR);
  return pf::AddHandle(f);
}

}  // namespace

extern "C" {

BOOL WINAPI FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  auto f = pf::LookupAs<FindObject>(h, pf::KType::Find);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(f->lock);
  if (!HandOut(*f, data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE h) {
  auto f = pf::LookupAs<FindObject>(h, pf::KType::Find);
  if (!f || !pf::CloseHandleSlot(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
