// The profile (INI) functions over IniDocument: file name resolution, a cache of parsed files,
// the buffer rules of the answers, and serialised atomic writes.
//
// Answers follow the platform:
//  - one value: the text cut to nSize-1 characters and NUL-terminated; the answer is the length;
//  - lists (section names, key names, section lines): each item NUL-terminated, then one more NUL;
//    the answer is the length without the last NUL. When the list does not fit, the text is cut to
//    nSize-2 characters, two NULs follow, and the answer is nSize-2. Empty items are left out,
//    since they would end the list early.
//  - a missing file, section or key gives the default (NULL means ""), without its trailing
//    blanks, and sets ERROR_FILE_NOT_FOUND.
//  - one pair of matching single or double quotes around a value is removed (by the string and
//    integer readers; GetPrivateProfileSectionA gives the lines as they are, trimmed).
//  - key lists and section lists name each key or section once, in the spelling of its first
//    occurrence, as only that one is ever read.
//  - the parsed text of a file is cached by host path and checked against the file's stamp on
//    every call (see host_file.h for why a freshly changed file is read again).
//  - WritePrivateProfileStringA: a NULL key deletes the section (its header up to the next
//    header), a NULL value deletes the key's line; a changed key's line becomes "key=value" with
//    the file's spelling of the key; a new key goes after the section's last non-blank line; a new
//    section goes at the end, after a blank line. New lines take the file's line end (CR LF for a
//    new file). The file is replaced atomically; writers are serialised, in this process by a
//    mutex and between processes of the user by the lock file "profile.lock" in the layer home.
#include <windows.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "host_file.h"
#include "ini_document.h"
#include "pfi/config.h"
#include "pfi/paths.h"
#include "profile_internal.h"
#include "windows_dir.h"

namespace pf::profile {

namespace {

constexpr const char* kWinIni = "WIN.INI";
constexpr size_t kMaxCachedFiles = 128;

struct CachedFile {
  FileStamp stamp;
  bool settled = false;  // the stamp alone tells whether the file changed since it was read
  std::shared_ptr<const IniDocument> doc;
};

// Reads take the cache lock only to fetch a parsed document; writers hold the write lock for the
// whole read-modify-replace so that two threads never lose each other's change.
std::mutex g_cacheLock;
std::mutex g_writeLock;
ProcessLock g_writeFileLock;  // used under g_writeLock

// Holds both write locks for one edit.
class WriteSession {
 public:
  WriteSession() : guard_(g_writeLock) { g_writeFileLock.Acquire(HomeDir() + "/profile.lock"); }
  ~WriteSession() { g_writeFileLock.Release(); }
  WriteSession(const WriteSession&) = delete;
  WriteSession& operator=(const WriteSession&) = delete;

 private:
  std::lock_guard<std::mutex> guard_;
};

std::unordered_map<std::string, CachedFile>& Cache() {
  static auto* cache = new std::unordered_map<std::string, CachedFile>();
  return *cache;
}

const std::shared_ptr<const IniDocument>& EmptyDocument() {
  static auto* empty = new std::shared_ptr<const IniDocument>(std::make_shared<IniDocument>());
  return *empty;
}

struct Target {
  std::string host;
  bool device = false;  // NUL: reads see an empty file, writes go nowhere
};

// A name without any folder part names a file in the Windows directory.
DWORD Resolve(LPCSTR fileName, Target& t) {
  std::string name = fileName ? fileName : kWinIni;
  if (name.empty()) return ERROR_INVALID_NAME;
  if (name.find_first_of("\\/:") == std::string::npos) name = WindowsDirWin() + "\\" + name;
  HostPath hp;
  if (DWORD e = ToHost(name, hp)) return e;
  t.host = hp.host;
  t.device = hp.isDevice;
  return 0;
}

void Remember(const std::string& host, const FileStamp& stamp, long long seenAtNs,
              std::shared_ptr<const IniDocument> doc) {
  std::lock_guard<std::mutex> g(g_cacheLock);
  auto& cache = Cache();
  if (cache.size() >= kMaxCachedFiles && !cache.count(host)) cache.clear();
  cache[host] = CachedFile{stamp, StampSettled(stamp, seenAtNs), std::move(doc)};
}

// The parsed file; `err` is 0, or the reason the file could not be read (the answer is then an
// empty document).
std::shared_ptr<const IniDocument> Load(const Target& t, DWORD& err) {
  err = 0;
  if (t.device) return EmptyDocument();
  FileStamp now = StampPath(t.host);
  if (!now.exists) {
    err = ERROR_FILE_NOT_FOUND;
    return EmptyDocument();
  }
  {
    std::lock_guard<std::mutex> g(g_cacheLock);
    auto it = Cache().find(t.host);
    // A file changed moments before it was read is read again until its stamp can be trusted.
    if (it != Cache().end() && it->second.settled && it->second.stamp == now) return it->second.doc;
  }
  std::string text;
  FileStamp read;
  long long seen = NowNs();
  if ((err = ReadWholeFile(t.host, text, read)) != 0) return EmptyDocument();
  auto doc = std::make_shared<const IniDocument>(text);
  Remember(t.host, read, seen, doc);
  return doc;
}

std::shared_ptr<const IniDocument> LoadName(LPCSTR fileName, DWORD& err) {
  Target t;
  if ((err = Resolve(fileName, t)) != 0) return EmptyDocument();
  return Load(t, err);
}

std::string_view Unquote(std::string_view v) {
  bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
  return quoted ? v.substr(1, v.size() - 2) : v;
}

DWORD CopyValue(std::string_view v, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  v.copy(buf, n);
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

DWORD CopyList(const std::vector<std::string>& items, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  std::string joined;
  for (const std::string& s : items) {
    if (s.empty()) continue;
    joined += s;
    joined += '\0';
  }
  if (joined.empty()) {
    buf[0] = '\0';
    if (size > 1) buf[1] = '\0';
    return 0;
  }
  if (joined.size() + 1 <= size) {
    joined.copy(buf, joined.size());
    buf[joined.size()] = '\0';
    return static_cast<DWORD>(joined.size());
  }
  if (size < 2) {
    buf[0] = '\0';
    return 0;
  }
  joined.copy(buf, size - 2);
  buf[size - 2] = '\0';
  buf[size - 1] = '\0';
  return size - 2;
}

std::vector<std::string> KeyNames(const IniSection& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.entries.size(); ++i) {
    auto it = s.firstEntry.find(UpperName(s.entries[i].key));
    if (it != s.firstEntry.end() && it->second == i) out.push_back(s.entries[i].key);
  }
  return out;
}

std::vector<std::string> SectionLines(const IniSection& s) {
  std::vector<std::string> out;
  for (const IniEntry& e : s.entries) out.push_back(e.hasEquals ? e.key + "=" + e.value : e.key);
  return out;
}

DWORD UseDefault(LPCSTR def, LPSTR buf, DWORD size) {
  std::string_view d = def ? def : "";
  while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyValue(d, buf, size);
}

// The integer reading of a profile value: blanks, an optional sign, then "0x" and hex digits or
// decimal digits; reading stops at the first other character ("12abc" is 12, "abc" is 0). Overflow
// wraps as 32-bit arithmetic. A negative value comes back as its 32-bit two's complement, which
// callers read as an int: that is what the platform does, though its documentation says 0.
UINT ParseProfileInt(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  UINT value = 0;
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    for (i += 2; i < v.size(); ++i) {
      char c = v[i];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) break;
      value = value * 16 + static_cast<UINT>(d);
    }
  } else {
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) value = value * 10 + static_cast<UINT>(v[i] - '0');
  }
  return negative ? 0u - value : value;
}

// Applies `edit` to the file's current text and replaces the file when the text changed.
// `createIfMissing` is false for deletions, which leave a missing file missing.
template <class Edit>
BOOL EditFile(LPCSTR fileName, bool createIfMissing, Edit edit) {
  Target t;
  if (DWORD e = Resolve(fileName, t)) {
    SetLastError(e);
    return FALSE;
  }
  if (t.device) return TRUE;
  WriteSession w;
  DWORD err = 0;
  std::shared_ptr<const IniDocument> current = Load(t, err);
  if (err == ERROR_FILE_NOT_FOUND) {
    if (!createIfMissing) return TRUE;
  } else if (err) {
    SetLastError(err);
    return FALSE;
  }
  auto doc = std::make_shared<IniDocument>(*current);
  if (!edit(*doc)) return TRUE;  // nothing changed: the file stays as it is
  FileStamp stamp;
  long long seen = NowNs();
  if (DWORD e = ReplaceFileAtomically(t.host, doc->Text(), &stamp)) {
    SetLastError(e);
    return FALSE;
  }
  Remember(t.host, stamp, seen, std::move(doc));
  return TRUE;
}

}  // namespace

void ClearProfileCacheForTests() {
  {
    std::lock_guard<std::mutex> g(g_cacheLock);
    Cache().clear();
  }
  std::lock_guard<std::mutex> w(g_writeLock);
  g_writeFileLock.Forget();
}

}  // namespace pf::profile

using namespace pf::profile;

extern "C" {

DWORD WINAPI GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file) {
  if (!buf || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD err = 0;
  auto doc = LoadName(file, err);
  if (!app) {
    if (err) SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyList(doc->SectionNames(), buf, size);
  }
  if (!key) {
    const IniSection* s = doc->FindSection(app);
    if (!s) SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyList(s ? KeyNames(*s) : std::vector<std::string>(), buf, size);
  }
  const IniEntry* e = doc->FindEntry(app, key);
  if (!e) return UseDefault(def, buf, size);
  return CopyValue(Unquote(e->value), buf, size);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR app, LPCSTR key, INT def, LPCSTR file) {
  if (!app || !key) return static_cast<UINT>(def);
  DWORD err = 0;
  auto doc = LoadName(file, err);
  const IniEntry* e = doc->FindEntry(app, key);
  std::string_view v = e ? Unquote(e->value) : std::string_view();
  if (v.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return static_cast<UINT>(def);
  }
  return ParseProfileInt(v);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR app, LPSTR buf, DWORD size, LPCSTR file) {
  if (!buf || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!app) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return CopyList({}, buf, size);
  }
  DWORD err = 0;
  auto doc = LoadName(file, err);
  const IniSection* s = doc->FindSection(app);
  if (!s) SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyList(s ? SectionLines(*s) : std::vector<std::string>(), buf, size);
}

DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR buf, DWORD size, LPCSTR file) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, size, file);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!app && !key && !value) {
    // The platform's request to flush its profile cache; it answers FALSE after flushing.
    ClearProfileCacheForTests();
    return FALSE;
  }
  if (!app) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!key) return EditFile(file, false, [&](IniDocument& d) { return d.DeleteSection(app); });
  if (!value) return EditFile(file, false, [&](IniDocument& d) { return d.DeleteKey(app, key); });
  return EditFile(file, true, [&](IniDocument& d) { return d.SetValue(app, key, value); });
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR app, LPCSTR lines, LPCSTR file) {
  if (!app) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!lines) return EditFile(file, false, [&](IniDocument& d) { return d.DeleteSection(app); });
  std::vector<std::string> body;
  for (const char* p = lines; *p; p += std::char_traits<char>::length(p) + 1) body.emplace_back(p);
  return EditFile(file, true, [&](IniDocument& d) { return d.ReplaceSection(app, body); });
}

DWORD WINAPI GetProfileStringA(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size) {
  return GetPrivateProfileStringA(app, key, def, buf, size, kWinIni);
}

UINT WINAPI GetProfileIntA(LPCSTR app, LPCSTR key, INT def) { return GetPrivateProfileIntA(app, key, def, kWinIni); }

BOOL WINAPI WriteProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileStringA(app, key, value, kWinIni);
}

DWORD WINAPI GetProfileSectionA(LPCSTR app, LPSTR buf, DWORD size) {
  return GetPrivateProfileSectionA(app, buf, size, kWinIni);
}

BOOL WINAPI WriteProfileSectionA(LPCSTR app, LPCSTR lines) { return WritePrivateProfileSectionA(app, lines, kWinIni); }

}  // extern "C"
