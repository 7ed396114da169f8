// The process environment. The host environment (environ, setenv, unsetenv) is the only store, so
// getenv and the layer always agree; the layer serialises its own access with one lock.
//
// Rules:
//  - Names compare without regard to case, as on the platform: an exact match wins, else the first
//    case-insensitive match in the host environment's order.
//  - Setting a name that exists in another case changes that variable (its name keeps the old case),
//    so that there is never a second variable differing only in case made by the layer.
//  - Removing a name removes every variable that matches it without regard to case.
//  - Names are refused (ERROR_INVALID_PARAMETER) when empty or containing '=': the host environment
//    cannot hold the platform's hidden "=C:" entries.
#include "environment_internal.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "pfi/paths.h"


namespace pf {

std::mutex& EnvLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

namespace {

// Host name (UTF-8) of the variable that `ansiName` names, or empty when there is none. Lock held.
std::string FindHostName(std::string_view ansiName) {
  std::string exact = AnsiToUtf8(ansiName);
  if (getenv(exact.c_str())) return exact;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = strchr(*e, '=');
    if (!eq) continue;
    std::string hostName(*e, eq - *e);
    if (EqualNoCase(Utf8ToAnsi(hostName), ansiName)) return hostName;
  }
  return std::string();
}

void RemoveAllLocked(std::string_view ansiName) {
  for (;;) {
    std::string h = FindHostName(ansiName);
    if (h.empty() || unsetenv(h.c_str()) != 0) return;
  }
}

}  // namespace

bool ValidEnvName(const char* name) { return name && *name && !strchr(name, '='); }

bool SetEnvLocked(const char* name, const char* value) {
  if (!value) {
    RemoveAllLocked(name);
    return true;
  }
  std::string h = FindHostName(name);
  if (h.empty()) h = AnsiToUtf8(name);
  return setenv(h.c_str(), AnsiToUtf8(value).c_str(), 1) == 0;
}

bool LookupEnv(std::string_view name, std::string& ansiValue) {
  std::lock_guard<std::mutex> g(EnvLock());
  std::string h = FindHostName(name);
  if (h.empty()) return false;
  const char* v = getenv(h.c_str());
  if (!v) return false;
  ansiValue = Utf8ToAnsi(v);
  return true;
}

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> out;
  {
    std::lock_guard<std::mutex> g(EnvLock());
    for (char** e = environ; e && *e; ++e) {
      if (strchr(*e, '=')) out.push_back(Utf8ToAnsi(*e));
    }
  }
  SortEnvironment(out);
  return out;
}

void SortEnvironment(std::vector<std::string>& entries) {
  // The platform keeps its block ordered by the upper-case names; equal names keep their order.
  // Each name's key is worked out once, not at every comparison.
  struct Keyed {
    std::string key;
    size_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& s = entries[i];
    std::string k = s.substr(0, s.find('=', 1));
    for (char& c : k) c = static_cast<char>(AnsiToUpperChar(static_cast<unsigned char>(c)));
    keyed.push_back({std::move(k), i});
  }
  // Byte order of unsigned characters is what std::string's compare gives.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.index < b.index;
  });
  std::vector<std::string> sorted;
  sorted.reserve(entries.size());
  for (Keyed& k : keyed) sorted.push_back(std::move(entries[k.index]));
  entries = std::move(sorted);
}

std::string ExpandEnvironment(std::string_view src) {
  std::string out;
  size_t i = 0;
  while (i < src.size()) {
    char c = src[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    size_t close = src.find('%', i + 1);
    if (close == std::string_view::npos) {  // a lone '%' is plain text
      out.append(src.substr(i));
      break;
    }
    std::string_view name = src.substr(i + 1, close - i - 1);
    std::string value;
    if (!name.empty() && LookupEnv(name, value)) {
      out += value;
    } else {
      out.append(src.substr(i, close - i + 1));  // unknown names stay as written, '%' included
    }
    i = close + 1;
  }
  return out;
}

}  // namespace pf

namespace {

// Blocks handed out by GetEnvironmentStringsA, so that FreeEnvironmentStringsA refuses other pointers.
std::mutex g_blockLock;
std::set<char*>& Blocks() {
  static std::set<char*>* s = new std::set<char*>;
  return *s;
}

}  // namespace

extern "C" {

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  if (!pf::LookupEnv(name, value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  if (!buffer) size = 0;
  if (value.size() >= size) return static_cast<DWORD>(value.size() + 1);  // size needed, NUL included
  memcpy(buffer, value.c_str(), value.size() + 1);
  if (value.empty()) SetLastError(ERROR_SUCCESS);  // lets a caller tell "empty" from "missing"
  return static_cast<DWORD>(value.size());
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!pf::ValidEnvName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(pf::EnvLock());
  if (!pf::SetEnvLocked(name, value)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

LPCH WINAPI GetEnvironmentStringsA(void) {
  std::vector<std::string> entries = pf::EnvironmentEntries();
  size_t total = 1;
  for (auto& e : entries) total += e.size() + 1;
  if (entries.empty()) total = 2;
  char* block = static_cast<char*>(malloc(total));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  char* p = block;
  for (auto& e : entries) {
    memcpy(p, e.c_str(), e.size() + 1);
    p += e.size() + 1;
  }
  *p = '\0';
  if (entries.empty()) p[1] = '\0';
  std::lock_guard<std::mutex> g(g_blockLock);
  Blocks().insert(block);
  return block;
}

LPCH WINAPI GetEnvironmentStrings(void) { return GetEnvironmentStringsA(); }

BOOL WINAPI FreeEnvironmentStringsA(LPCH block) {
  {
    std::lock_guard<std::mutex> g(g_blockLock);
    if (!block || Blocks().erase(block) == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  free(block);
  return TRUE;
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string out = pf::ExpandEnvironment(src);
  DWORD need = static_cast<DWORD>(out.size() + 1);
  if (dst && size >= need) {
    memcpy(dst, out.c_str(), need);
  } else if (dst && size > 0) {
    // Too small: the caller learns the size; the buffer holds as much as fits, terminated.
    memcpy(dst, out.data(), size - 1);
    dst[size - 1] = '\0';
  }
  return need;
}

int __cdecl _putenv(const char* text) {
  const char* eq = text ? strchr(text, '=') : nullptr;
  if (!eq || eq == text) return -1;
  std::string name(text, eq - text);
  const char* value = eq + 1;
  if (!pf::ValidEnvName(name.c_str())) return -1;
  std::lock_guard<std::mutex> g(pf::EnvLock());
  return pf::SetEnvLocked(name.c_str(), *value ? value : nullptr) ? 0 : -1;
}

}  // extern "C"
