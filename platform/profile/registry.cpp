// The registry functions: predefined roots, a table of key handles, and two hives kept in memory
// and in files of the layer home's "registry" folder (format in reg_tree.h).
//
// Rules chosen here:
//  - Hives: "machine.reg" holds HKEY_LOCAL_MACHINE, "users.reg" holds HKEY_USERS. The other
//    roots are fixed keys inside them (see pf/registry.h); those keys and their parents always
//    exist and cannot be deleted.
//  - Every change is written at once (temporary file + rename), so the files are always whole and
//    another process sees the change on its next call. Before each call the hive file's stamp is
//    compared with the version in memory and the hive is read again when it changed; a lock file
//    ("registry/.lock", flock) makes each call's read-modify-write atomic between processes.
//  - A key handle names its key by path, so a handle whose key was deleted (here or by another
//    process) answers ERROR_KEY_DELETED. Handle values are small multiples of 4 from this table.
//  - A hive file that is not a whole hive (edited by hand) is renamed to "<name>.bad" and the
//    hive starts empty, rather than being overwritten on the next change.
//  - Access rights of handles are checked: reading values needs KEY_QUERY_VALUE, changing them
//    KEY_SET_VALUE, creating subkeys KEY_CREATE_SUB_KEY, enumerating subkeys KEY_ENUMERATE_SUB_KEYS.
//  - Subkey paths: components separated by '\'; one trailing '\' is allowed; a leading '\' or an
//    empty component is ERROR_BAD_PATHNAME; a new component longer than 255 characters is
//    ERROR_INVALID_PARAMETER.
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "host_file.h"
#include "pfi/config.h"
#include "pfi/paths.h"
#include "profile_internal.h"
#include "reg_tree.h"

namespace pf::profile {

namespace {

enum { kMachine = 0, kUsers = 1, kHiveCount = 2 };
constexpr const char* kHiveFiles[kHiveCount] = {"machine.reg", "users.reg"};
constexpr size_t kMaxKeyNameLength = 255;

struct Predefined {
  DWORD value;
  int hive;
  std::vector<std::string> path;
};

const std::vector<Predefined>& PredefinedKeys() {
  static const auto* keys = new std::vector<Predefined>{
      {0x80000000, kMachine, {"Software", "Classes"}},
      {0x80000001, kUsers, {".DEFAULT"}},
      {0x80000002, kMachine, {}},
      {0x80000003, kUsers, {}},
      {0x80000005, kMachine, {"System", "CurrentControlSet", "Hardware Profiles", "Current"}},
  };
  return *keys;
}

struct Hive {
  std::unique_ptr<RegKey> root;
  FileStamp stamp;         // the file's version that `root` reflects
  long long seenAtNs = 0;  // when that stamp was taken
  std::string writeId;     // the id on its first line
  bool loaded = false;
};

struct KeyRef {
  int hive = 0;
  std::vector<std::string> path;  // from the hive's root, in the keys' own case
  REGSAM access = 0;
};

struct State {
  std::mutex lock;
  Hive hives[kHiveCount];
  std::unordered_map<DWORD, KeyRef> handles;
  DWORD next = 0x100;
  std::string folder;
  ProcessLock fileLock;
};

State& S() {
  static auto* s = new State();
  return *s;
}

const std::string& Folder(State& s) {
  if (s.folder.empty()) {
    s.folder = HomeDir() + "/registry";
    ::mkdir(s.folder.c_str(), 0700);
  }
  return s.folder;
}

std::string HivePath(State& s, int hive) { return Folder(s) + "/" + kHiveFiles[hive]; }

// Holds the process lock and the cross-process lock file for one call.
class Session {
 public:
  Session() : s_(S()), guard_(s_.lock) { s_.fileLock.Acquire(Folder(s_) + "/.lock"); }
  ~Session() { s_.fileLock.Release(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  State& state() { return s_; }

 private:
  State& s_;
  std::lock_guard<std::mutex> guard_;
};

RegKey* Walk(RegKey* k, const std::vector<std::string>& path, size_t count) {
  for (size_t i = 0; i < count && k; ++i) k = k->FindSub(path[i]);
  return k;
}

void EnsurePredefinedKeys(int hive, RegKey& root) {
  for (const Predefined& p : PredefinedKeys()) {
    if (p.hive != hive) continue;
    RegKey* k = &root;
    for (const std::string& c : p.path) {
      RegKey* sub = k->FindSub(c);
      k = sub ? sub : k->AddSub(c);
    }
  }
}

// Brings the hive in memory up to date with its file. A file that exists but cannot be read
// answers its error and leaves the hive as it was: an empty stand-in would be written over the
// file by the next change.
DWORD Refresh(State& s, int hive) {
  Hive& h = s.hives[hive];
  std::string path = HivePath(s, hive);
  long long seen = NowNs();
  FileStamp now = StampPath(path);
  if (h.loaded && now == h.stamp) {
    if (!now.exists || StampSettled(now, h.seenAtNs)) return 0;
    if (HiveWriteId(ReadPrefix(path, 128)) == h.writeId) return 0;
  }
  auto root = std::make_unique<RegKey>();
  std::string id;
  if (now.exists) {
    std::string text;
    FileStamp read;
    DWORD e = ReadWholeFile(path, text, read);
    if (e != 0 && e != ERROR_FILE_NOT_FOUND) {
      h.loaded = false;
      return e;
    }
    if (e == ERROR_FILE_NOT_FOUND) {
      now = FileStamp();  // removed since it was looked at
    } else if (ParseHive(text, *root, id)) {
      now = read;
    } else {
      ::rename(path.c_str(), (path + ".bad").c_str());
      root = std::make_unique<RegKey>();
      now = FileStamp();
      id.clear();
    }
  }
  EnsurePredefinedKeys(hive, *root);
  h.root = std::move(root);
  h.stamp = now;
  h.seenAtNs = seen;
  h.writeId = id;
  h.loaded = true;
  return 0;
}

DWORD Save(State& s, int hive) {
  Hive& h = s.hives[hive];
  FileStamp stamp;
  std::string id = NewWriteId();
  long long seen = NowNs();
  if (DWORD e = ReplaceFileAtomically(HivePath(s, hive), SerializeHive(*h.root, id), &stamp)) {
    h.loaded = false;  // the change did not reach the file: the next call reads the file again
    return e;
  }
  h.stamp = stamp;
  h.seenAtNs = seen;
  h.writeId = id;
  return 0;
}

bool IsPredefinedValue(DWORD v) { return v >= 0x80000000 && v <= 0x80000006; }

DWORD Describe(State& s, HKEY h, KeyRef& ref) {
  auto raw = reinterpret_cast<uintptr_t>(h);
  DWORD v = static_cast<DWORD>(raw);
  if (IsPredefinedValue(v)) {
    // Accept the value zero- or sign-extended, as code built either way passes it.
    if (sizeof(uintptr_t) > 4 && (raw >> 31 >> 1) != 0 && (raw >> 31 >> 1) != 0xFFFFFFFFu) return ERROR_INVALID_HANDLE;
    for (const Predefined& p : PredefinedKeys()) {
      if (p.value == v) {
        ref.hive = p.hive;
        ref.path = p.path;
        ref.access = KEY_ALL_ACCESS;
        return 0;
      }
    }
    return ERROR_INVALID_HANDLE;  // performance data and dynamic data are not kept
  }
  if (raw != v) return ERROR_INVALID_HANDLE;
  auto it = s.handles.find(v);
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  ref = it->second;
  return 0;
}

// Resolves a handle to its key, checking the rights `need`.
DWORD OpenNode(State& s, HKEY h, REGSAM need, KeyRef& ref, RegKey*& node) {
  if (DWORD e = Describe(s, h, ref)) return e;
  if ((ref.access & need) != need) return ERROR_ACCESS_DENIED;
  if (DWORD e = Refresh(s, ref.hive)) return e;
  node = Walk(s.hives[ref.hive].root.get(), ref.path, ref.path.size());
  return node ? 0 : ERROR_KEY_DELETED;
}

DWORD ParseSubKey(LPCSTR sub, bool creating, std::vector<std::string>& parts) {
  parts.clear();
  if (!sub || !*sub) return 0;
  std::string_view p(sub);
  if (p.front() == '\\') return ERROR_BAD_PATHNAME;
  if (p.back() == '\\') p.remove_suffix(1);
  size_t i = 0;
  while (i <= p.size()) {
    size_t sep = p.find('\\', i);
    if (sep == std::string_view::npos) sep = p.size();
    std::string_view c = p.substr(i, sep - i);
    if (c.empty()) return ERROR_BAD_PATHNAME;
    if (creating && c.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts.emplace_back(c);
    i = sep + 1;
  }
  return 0;
}

REGSAM MapAccess(REGSAM sam) {
  REGSAM a = sam & 0x00FFFFFF;
  if (sam & (MAXIMUM_ALLOWED | GENERIC_ALL)) a |= KEY_ALL_ACCESS;
  if (sam & GENERIC_READ) a |= KEY_READ;
  if (sam & GENERIC_WRITE) a |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) a |= KEY_EXECUTE;
  return a;
}

HKEY NewHandle(State& s, KeyRef ref) {
  DWORD v;
  do {
    v = s.next;
    s.next = s.next + 4 >= 0x40000000 ? 0x100 : s.next + 4;
  } while (s.handles.count(v));
  s.handles.emplace(v, std::move(ref));
  return reinterpret_cast<HKEY>(static_cast<uintptr_t>(v));
}

bool IsProtected(int hive, const std::vector<std::string>& path) {
  for (const Predefined& p : PredefinedKeys()) {
    if (p.hive != hive || path.size() > p.path.size()) continue;
    bool prefix = true;
    for (size_t i = 0; i < path.size() && prefix; ++i) prefix = EqualNoCase(path[i], p.path[i]);
    if (prefix) return true;
  }
  return false;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The platform's data rules: a null buffer asks the size; a buffer too small answers
// ERROR_MORE_DATA with the size needed; sizes count the bytes stored (a string's NUL included).
LSTATUS CopyData(DWORD type, const std::string& bytes, LPDWORD lpType, LPBYTE data, LPDWORD cb) {
  DWORD size = static_cast<DWORD>(bytes.size());
  if (lpType) *lpType = type;
  if (!data) {
    if (cb) *cb = size;
    return ERROR_SUCCESS;
  }
  if (*cb < size) {
    *cb = size;
    return ERROR_MORE_DATA;
  }
  if (size) std::memcpy(data, bytes.data(), size);
  // A string stored without its NUL still reads as a terminated string when there is room.
  if (IsStringType(type) && size < *cb && (size == 0 || bytes.back() != '\0')) data[size] = 0;
  *cb = size;
  return ERROR_SUCCESS;
}

// Copies a name with the enumeration rule: the count is the buffer size in characters with the NUL
// going in, the length without it coming out.
LSTATUS CopyName(const std::string& name, LPSTR buf, LPDWORD cch) {
  if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
  std::memcpy(buf, name.c_str(), name.size() + 1);
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

void ToFileTime(ULONGLONG t, PFILETIME ft) {
  if (!ft) return;
  ft->dwLowDateTime = static_cast<DWORD>(t);
  ft->dwHighDateTime = static_cast<DWORD>(t >> 32);
}

}  // namespace

void ResetRegistryForTests() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.handles.clear();
  for (Hive& h : s.hives) h = Hive();
  s.fileLock.Forget();
  s.folder.clear();
}

std::string RegistryFolderForTests() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  return Folder(s);
}

}  // namespace pf::profile

using namespace pf::profile;

extern "C" {

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Session ses;
  State& s = ses.state();
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(s, hKey, 0, ref, node)) return static_cast<LSTATUS>(e);
  std::vector<std::string> parts;
  if (DWORD e = ParseSubKey(lpSubKey, false, parts)) return static_cast<LSTATUS>(e);
  for (const std::string& p : parts) {
    node = node->FindSub(p);
    if (!node) return ERROR_FILE_NOT_FOUND;
    ref.path.push_back(node->name);
  }
  ref.access = MapAccess(samDesired);
  *phkResult = NewHandle(s, std::move(ref));
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  if (!lpSubKey || !*lpSubKey) {
    // The platform answers the handle it was given.
    Session ses;
    KeyRef ref;
    RegKey* node = nullptr;
    if (DWORD e = OpenNode(ses.state(), hKey, 0, ref, node)) return static_cast<LSTATUS>(e);
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                               LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  // FIXME: REG_OPTION_VOLATILE keys are kept like the others; nothing removes them at the end of
  // the session.
  (void)dwOptions;
  Session ses;
  State& s = ses.state();
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(s, hKey, 0, ref, node)) return static_cast<LSTATUS>(e);
  std::vector<std::string> parts;
  if (DWORD e = ParseSubKey(lpSubKey, true, parts)) return static_cast<LSTATUS>(e);
  bool created = false;
  for (const std::string& p : parts) {
    RegKey* sub = node->FindSub(p);
    if (!sub) {
      if (!(ref.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      node->lastWrite = RegNow();
      sub = node->AddSub(p);
      created = true;
    }
    ref.path.push_back(sub->name);
    node = sub;
  }
  if (created) {
    if (lpClass) node->className = lpClass;
    if (DWORD e = Save(s, ref.hive)) return static_cast<LSTATUS>(e);
  }
  ref.access = MapAccess(samDesired);
  *phkResult = NewHandle(s, std::move(ref));
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!lpSubKey || !*lpSubKey) return RegOpenKeyA(hKey, nullptr, phkResult);
  return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                         nullptr);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  auto raw = reinterpret_cast<uintptr_t>(hKey);
  if (IsPredefinedValue(static_cast<DWORD>(raw))) return ERROR_SUCCESS;
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (raw != static_cast<DWORD>(raw) || !s.handles.erase(static_cast<DWORD>(raw))) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  // Every change is already in its hive file; only the handle is checked.
  Session ses;
  KeyRef ref;
  RegKey* node = nullptr;
  return static_cast<LSTATUS>(OpenNode(ses.state(), hKey, 0, ref, node));
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  Session ses;
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(ses.state(), hKey, KEY_QUERY_VALUE, ref, node)) return static_cast<LSTATUS>(e);
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  RegValue* v = node->FindValue(lpValueName ? lpValueName : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  return CopyData(v->type, v->data, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  std::vector<std::string> parts;
  if (DWORD e = ParseSubKey(lpSubKey, false, parts)) return static_cast<LSTATUS>(e);
  Session ses;
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(ses.state(), hKey, parts.empty() ? KEY_QUERY_VALUE : 0, ref, node)) {
    return static_cast<LSTATUS>(e);
  }
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  for (const std::string& p : parts) {
    node = node->FindSub(p);
    if (!node) return ERROR_FILE_NOT_FOUND;
  }
  // A key without a default value answers an empty text, as the platform's oldest form does.
  static const std::string kEmpty(1, '\0');
  RegValue* v = node->FindValue("");
  DWORD count = lpcbData && *lpcbData > 0 ? static_cast<DWORD>(*lpcbData) : 0;
  LSTATUS r = CopyData(v ? v->type : REG_SZ, v ? v->data : kEmpty, nullptr, reinterpret_cast<LPBYTE>(lpData),
                       lpcbData ? &count : nullptr);
  if (lpcbData) *lpcbData = static_cast<LONG>(count);
  return r;
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  Session ses;
  State& s = ses.state();
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(s, hKey, KEY_SET_VALUE, ref, node)) return static_cast<LSTATUS>(e);
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  std::string name = lpValueName ? lpValueName : "";
  std::string bytes = cbData ? std::string(reinterpret_cast<const char*>(lpData), cbData) : std::string();
  RegValue* v = node->FindValue(name);
  if (v && v->type == dwType && v->data == bytes) return ERROR_SUCCESS;
  if (v) {
    v->type = dwType;
    v->data = std::move(bytes);
  } else {
    node->values.push_back(RegValue{std::move(name), dwType, std::move(bytes)});
  }
  node->lastWrite = RegNow();
  return static_cast<LSTATUS>(Save(s, ref.hive));
}

LSTATUS WINAPI RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
  if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (DWORD e = ParseSubKey(lpSubKey, true, parts)) return static_cast<LSTATUS>(e);
  Session ses;
  State& s = ses.state();
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(s, hKey, parts.empty() ? KEY_SET_VALUE : 0, ref, node)) return static_cast<LSTATUS>(e);
  for (const std::string& p : parts) {
    RegKey* sub = node->FindSub(p);
    if (!sub) {
      if (!(ref.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      node->lastWrite = RegNow();
      sub = node->AddSub(p);
    }
    node = sub;
  }
  // The length comes from the text; the platform ignores cbData here.
  std::string bytes(lpData, std::strlen(lpData) + 1);
  if (RegValue* v = node->FindValue("")) {
    v->type = REG_SZ;
    v->data = std::move(bytes);
  } else {
    node->values.push_back(RegValue{"", REG_SZ, std::move(bytes)});
  }
  node->lastWrite = RegNow();
  return static_cast<LSTATUS>(Save(s, ref.hive));
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                             LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  Session ses;
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(ses.state(), hKey, KEY_ENUMERATE_SUB_KEYS, ref, node)) return static_cast<LSTATUS>(e);
  if (!lpName || !lpcchName || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  if (dwIndex >= node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  const RegKey& k = *node->subkeys[dwIndex];
  if (k.name.size() + 1 > *lpcchName || (lpClass && k.className.size() + 1 > *lpcchClass)) return ERROR_MORE_DATA;
  CopyName(k.name, lpName, lpcchName);
  if (lpClass) {
    CopyName(k.className, lpClass, lpcchClass);
  } else if (lpcchClass) {
    *lpcchClass = static_cast<DWORD>(k.className.size());
  }
  ToFileTime(k.lastWrite, lpftLastWriteTime);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  DWORD count = cchName;
  return RegEnumKeyExA(hKey, dwIndex, lpName, &count, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  Session ses;
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(ses.state(), hKey, KEY_QUERY_VALUE, ref, node)) return static_cast<LSTATUS>(e);
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  if (dwIndex >= node->values.size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& v = node->values[dwIndex];
  if (LSTATUS r = CopyName(v.name, lpValueName, lpcchValueName)) return r;
  return CopyData(v.type, v.data, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                                LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                PFILETIME lpftLastWriteTime) {
  Session ses;
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(ses.state(), hKey, KEY_QUERY_VALUE, ref, node)) return static_cast<LSTATUS>(e);
  if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
  size_t maxSub = 0, maxClass = 0, maxName = 0, maxData = 0;
  for (const auto& k : node->subkeys) {
    maxSub = std::max(maxSub, k->name.size());
    maxClass = std::max(maxClass, k->className.size());
  }
  for (const RegValue& v : node->values) {
    maxName = std::max(maxName, v.name.size());
    maxData = std::max(maxData, v.data.size());
  }
  LSTATUS r = ERROR_SUCCESS;
  if (lpClass) {
    if (node->className.size() + 1 > *lpcchClass) {
      *lpcchClass = static_cast<DWORD>(node->className.size());
      r = ERROR_MORE_DATA;
    } else {
      CopyName(node->className, lpClass, lpcchClass);
    }
  } else if (lpcchClass) {
    *lpcchClass = static_cast<DWORD>(node->className.size());
  }
  if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(node->subkeys.size());
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSub);
  if (lpcbMaxClassLen) *lpcbMaxClassLen = static_cast<DWORD>(maxClass);
  if (lpcValues) *lpcValues = static_cast<DWORD>(node->values.size());
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
  if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;  // keys carry no security descriptors here
  ToFileTime(node->lastWrite, lpftLastWriteTime);
  return r;
}

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  Session ses;
  State& s = ses.state();
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(s, hKey, 0, ref, node)) return static_cast<LSTATUS>(e);
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (DWORD e = ParseSubKey(lpSubKey, false, parts)) return static_cast<LSTATUS>(e);
  for (const std::string& p : parts) {
    node = node->FindSub(p);
    if (!node) return ERROR_FILE_NOT_FOUND;
    ref.path.push_back(node->name);
  }
  // The hive roots and the keys behind the other predefined roots stay; so does a key with
  // subkeys, which the platform refuses to delete in one call.
  if (IsProtected(ref.hive, ref.path) || !node->subkeys.empty()) return ERROR_ACCESS_DENIED;
  RegKey* parent = Walk(s.hives[ref.hive].root.get(), ref.path, ref.path.size() - 1);
  parent->RemoveSub(ref.path.back());
  parent->lastWrite = RegNow();
  return static_cast<LSTATUS>(Save(s, ref.hive));
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  Session ses;
  State& s = ses.state();
  KeyRef ref;
  RegKey* node = nullptr;
  if (DWORD e = OpenNode(s, hKey, KEY_SET_VALUE, ref, node)) return static_cast<LSTATUS>(e);
  if (!node->RemoveValue(lpValueName ? lpValueName : "")) return ERROR_FILE_NOT_FOUND;
  node->lastWrite = RegNow();
  return static_cast<LSTATUS>(Save(s, ref.hive));
}

}  // extern "C"
