// File searches: FindFirstFileA, FindNextFileA and FindClose over one folder of the host tree.
// The folder is listed once when the search starts; entries are sorted without regard to case
// (the order the platform's usual file system answers in), "." and ".." come first in every
// folder that is not a drive or share root, and each entry's data is read when it is handed out.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "pfi/filetime.h"
#include "pfi/handlecloses.h"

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
  if (pattern.size() > 2 && pattern[0] == '*' && pattern[1] == '.' &&
      pattern.find_first_of("*?.", 2) == std::string_view::npos) {
    // "*.ext": the star stops at the name's last dot, so the name ends in ".ext" (any case).
    const std::string_view ext = pattern.substr(1);
    if (name.size() < ext.size()) return false;
    const std::string_view tail = name.substr(name.size() - ext.size());
    for (size_t i = 0; i < ext.size(); ++i) {
      if (pf::AnsiToUpperChar(static_cast<unsigned char>(tail[i])) != pf::AnsiToUpperChar(static_cast<unsigned char>(ext[i])))
        return false;
    }
    return true;
  }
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

// One entry of a search: its host name (UTF-8, "." and ".." as they are) in the search's name
// buffer, and the listing's d_type of it (DT_UNKNOWN when the listing did not tell).
struct Entry {
  uint32_t offset;
  uint16_t size;
  unsigned char kind;
  bool ascii;  // the name is plain ASCII, so its ANSI form is itself
};

class FindObject : public pf::KObject {
 public:
  FindObject() : KObject(pf::KType::Find) {}
  ~FindObject() override {
    if (dirFd >= 0) ::close(dirFd);
  }
  std::string dirHost;
  int dirFd = -1;  // the folder, so that each entry is examined by one call relative to it
  std::string text;            // the names, each followed by a NUL
  std::vector<Entry> entries;  // in the order they are handed out
  bool namesOnly = false;      // FindExInfoNamesAndKinds
  std::atomic<size_t> next{0};  // the next entry to hand out; threads sharing a search take turns

  void Add(std::string_view name, unsigned char kind);
};

bool IsPlainAscii(const char* text, size_t size) {
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    any |= word;
  }
  for (; i < size; ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ULL) == 0;
}

void FindObject::Add(std::string_view name, unsigned char kind) {
  entries.push_back(Entry{static_cast<uint32_t>(text.size()), static_cast<uint16_t>(name.size()), kind,
                          IsPlainAscii(name.data(), name.size())});
  text.append(name);
  text.push_back('\0');
}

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

bool IsDots(const char* name, size_t size) {
  return name[0] == '.' && (size == 1 || (size == 2 && name[1] == '.'));
}

// The name of an entry into its zeroed record: a plain ASCII name reads the same in both; any
// other is converted.
void FillName(const char* hostName, size_t size, bool ascii, WIN32_FIND_DATAA* d) {
  if (ascii) {
    std::memcpy(d->cFileName, hostName, std::min<size_t>(size, MAX_PATH - 1));
    return;
  }
  std::string ansi = pf::Utf8ToAnsi(std::string_view(hostName, size));
  std::memcpy(d->cFileName, ansi.c_str(), std::min<size_t>(ansi.size(), MAX_PATH - 1));
}

inline FILETIME FileTimeOf(const struct statx_timestamp& t) {
  FILETIME ft = {0, 0};  // host times before 1601 read as the earliest time
  pf::FileTimeFromTimespec(timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)}, ft);
  return ft;
}

// Fills the record for one entry; false when the entry has gone since the listing.
bool Fill(const FindObject& f, const Entry& e, WIN32_FIND_DATAA* d) {
  const char* hostName = f.text.data() + e.offset;
  const size_t size = e.size;
  const unsigned char kind = e.kind;
  const bool dots = IsDots(hostName, size);
  if (f.namesOnly && (kind == DT_REG || kind == DT_DIR || dots)) {
    // "." and ".." are folders by what they are.
    std::memset(d, 0, sizeof *d);
    d->dwFileAttributes = kind == DT_DIR || dots ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    FillName(hostName, size, e.ascii, d);
    return true;
  }
  // One call answers what the record holds, the birth time included; a link that leads nowhere
  // is described by itself.
  struct statx sx;
  const unsigned mask = f.namesOnly ? STATX_TYPE
                                    : STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
  bool done = false;
  const bool self = size == 1 && dots;
  if (f.dirFd >= 0) {
    const char* name = self ? "" : hostName;
    int flags = AT_STATX_SYNC_AS_STAT | (self ? AT_EMPTY_PATH : 0);
    done = ::statx(f.dirFd, name, flags, mask, &sx) == 0 ||
           ::statx(f.dirFd, name, flags | AT_SYMLINK_NOFOLLOW, mask, &sx) == 0;
  } else {
    const std::string& dirHost = f.dirHost;
    std::string_view n(hostName, size);
    std::string path = self ? dirHost : n == ".." ? dirHost + "/.." : (dirHost == "/" ? "" : dirHost) + "/" + std::string(n);
    done = ::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &sx) == 0 ||
           ::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, mask, &sx) == 0;
  }
  if (!done) return false;
  std::memset(d, 0, sizeof *d);
  const mode_t mode = sx.stx_mode;
  if (f.namesOnly) {
    d->dwFileAttributes = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : S_ISREG(mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
    FillName(hostName, size, e.ascii, d);
    return true;
  }
  // The attributes by the layer's rule (AttributesOf), from the mode alone.
  DWORD attributes = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (hostName[0] == '.' && size > 1 && !dots) attributes |= FILE_ATTRIBUTE_HIDDEN;
  d->dwFileAttributes = attributes;
  d->ftLastAccessTime = FileTimeOf(sx.stx_atime);
  d->ftLastWriteTime = FileTimeOf(sx.stx_mtime);
  d->ftCreationTime = (sx.stx_mask & STATX_BTIME) ? FileTimeOf(sx.stx_btime) : d->ftLastWriteTime;
  uint64_t bytes = S_ISREG(mode) ? static_cast<uint64_t>(sx.stx_size) : 0;
  d->nFileSizeHigh = static_cast<DWORD>(bytes >> 32);
  d->nFileSizeLow = static_cast<DWORD>(bytes);
  FillName(hostName, size, e.ascii, d);
  // No short names on this layer: cAlternateFileName stays empty, as for a name that fits 8.3.
  return true;
}

bool HandOut(FindObject& f, WIN32_FIND_DATAA* d) {
  const size_t count = f.entries.size();
  size_t i = f.next.load(std::memory_order_relaxed);
  for (;;) {
    // Each entry goes to one caller, also when threads share the search.
    do {
      if (i >= count) return false;
    } while (!f.next.compare_exchange_weak(i, i + 1, std::memory_order_relaxed));
    if (Fill(f, f.entries[i], d)) return true;
    i = f.next.load(std::memory_order_relaxed);
  }
}

// The folded (upper-case ANSI) form of a host name.
std::string UpperAnsi(std::string_view hostName) {
  std::string key = pf::Utf8ToAnsi(hostName);
  for (char& c : key) c = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(c)));
  return key;
}

// Compares the folded forms; in place while both names are plain ASCII.
int CompareUpper(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x | y) & 0x80) return UpperAnsi(a).compare(UpperAnsi(b));
    x = pf::AnsiToUpperChar(x);
    y = pf::AnsiToUpperChar(y);
    if (x != y) return x < y ? -1 : 1;
  }
  // The rest of the longer name, whatever it holds, makes its form the longer one.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The first eight bytes of a plain ASCII name in capitals, as a number in byte order (the name's
// end padded with zeros): eight bytes at once, each of 'a'..'z' losing its 0x20. Eight bytes from
// `name` on must be readable, whatever the name's size.
uint64_t AsciiHead(const char* name, size_t size) {
  static_assert(std::endian::native == std::endian::little);
  uint64_t x;
  std::memcpy(&x, name, 8);  // the bytes in memory order (little-endian)
  if (size < 8) x &= (uint64_t{1} << (8 * size)) - 1;
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  const uint64_t atLeastA = x + kOnes * (0x80 - 'a');  // no byte carries: each is below 0x80
  const uint64_t pastZ = x + kOnes * (0x80 - 'z' - 1);
  const uint64_t lower = atLeastA & ~pastZ & kOnes * 0x80;
  return __builtin_bswap64(x ^ (lower >> 2));
}

// Reads the folder's names that match `pattern` into `f`, sorted by their folded form, then by
// themselves. The first eight bytes of each folded form, as a number in byte order, decide most
// comparisons; the whole forms are compared only for names that share those.
DWORD ListFolder(int fd, const std::string& pattern, FindObject& f) {
  struct Key {
    uint64_t head;
    uint32_t index;
  };
  std::vector<Key> keys;
  std::vector<Entry> found;
  const bool everything = pattern == "*" || pattern == "*.*";
  constexpr size_t kBufferSize = 32768;
  // Eight bytes more, so that the head of the last name can be read as one word.
  std::unique_ptr<char[]> buffer(new char[kBufferSize + 8]);
  std::memset(buffer.get() + kBufferSize, 0, 8);
  for (;;) {
    long got = ::syscall(SYS_getdents64, fd, buffer.get(), kBufferSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ErrnoToWin(errno);
    }
    if (got == 0) break;
    if (keys.empty()) {
      // Room for what the first read holds (at most this many entries came); more grows as usual.
      const size_t more = static_cast<size_t>(got) / 24;
      keys.reserve(more);
      found.reserve(more);
      f.text.reserve(f.text.size() + static_cast<size_t>(got));
    }
    for (long at = 0; at < got;) {
      const auto* ent = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
      at += ent->d_reclen;
      const char* n = ent->d_name;
      const size_t size = std::strlen(n);
      if (IsDots(n, size)) continue;
      uint64_t head = 0;
      const bool ascii = IsPlainAscii(n, size);
      if (ascii) {
        // The usual name: its ANSI form is itself, in capitals by the ASCII rule.
        if (!everything && !MatchFileName(pattern, std::string_view(n, size))) continue;
        head = AsciiHead(n, size);
      } else {
        std::string ansi = pf::Utf8ToAnsi(n);
        if (!everything && !MatchFileName(pattern, ansi)) continue;
        for (size_t k = 0; k < 8; ++k)
          head = head << 8 | (k < ansi.size() ? pf::AnsiToUpperChar(static_cast<unsigned char>(ansi[k])) : 0u);
      }
      keys.push_back(Key{head, static_cast<uint32_t>(found.size())});
      found.push_back(Entry{static_cast<uint32_t>(f.text.size()), static_cast<uint16_t>(size), ent->d_type, ascii});
      f.text.append(n, size + 1);
    }
  }
  const char* text = f.text.data();
  auto before = [&](const Key& a, const Key& b) {
    if (a.head != b.head) return a.head < b.head;
    const Entry& x = found[a.index];
    const Entry& y = found[b.index];
    std::string_view nx(text + x.offset, x.size), ny(text + y.offset, y.size);
    int c = CompareUpper(nx, ny);
    return c != 0 ? c < 0 : nx < ny;
  };
  std::sort(keys.begin(), keys.end(), before);
  f.entries.reserve(f.entries.size() + keys.size());
  for (const Key& k : keys) f.entries.push_back(found[k.index]);
  return NO_ERROR;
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
  if (!HasWildcards(pattern)) {
    f->dirFd = ::open(hd.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A plain name: the one entry it resolves to, found without regard to case.
    pf::HostPath hp;
    std::string whole = (dir == "." ? std::string() : dir) + pattern;
    if (!pf::ToHost(whole, hp) && hp.exists && !hp.isDevice) f->Add(BaseName(hp.host), DT_UNKNOWN);
  } else {
    std::string full;
    pf::FullWindowsPath(dir, full);
    // One descriptor both lists the folder and examines its entries.
    f->dirFd = ::open(hd.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (f->dirFd < 0) {
      SetLastError(ErrnoToWin(errno));
      return INVALID_HANDLE_VALUE;
    }
    if (!IsRoot(full)) {
      if (MatchFileName(pattern, ".")) f->Add(".", DT_UNKNOWN);
      if (MatchFileName(pattern, "..")) f->Add("..", DT_UNKNOWN);
    }
    if (DWORD listed = ListFolder(f->dirFd, pattern, *f)) {
      SetLastError(listed);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (!HandOut(*f, data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(NO_ERROR);
  return pf::AddHandle(f);
}

// The search this thread went on with last: a listing's FindNextFileA calls look their handle up
// once, while no handle is closed anywhere. The reference held keeps the search alive for a call
// that races with its FindClose on another thread.
struct LastSearch {
  HANDLE handle = nullptr;
  uint64_t closes = 0;
  pf::KRef object;
};
thread_local LastSearch t_lastSearch;

FindObject* ResolveSearch(HANDLE h) {
  LastSearch& last = t_lastSearch;
  const uint64_t closes = pf::HandleCloses();
  if (last.object && last.handle == h && last.closes == closes) return static_cast<FindObject*>(last.object.get());
  pf::KRef found = pf::LookupHandle(h);
  if (!found || found->type() != pf::KType::Find) {
    if (last.closes != closes) last = LastSearch{};  // nothing held that may have been closed
    return nullptr;
  }
  last = LastSearch{h, closes, std::move(found)};
  return static_cast<FindObject*>(last.object.get());
}

}  // namespace

extern "C" {

BOOL WINAPI FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  FindObject* f = ResolveSearch(h);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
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
  if (t_lastSearch.object == f) t_lastSearch = LastSearch{};  // the folder is let go of now
  return TRUE;
}

}  // extern "C"
