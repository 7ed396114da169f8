// Temporary files: GetTempPathA and GetTempFileNameA.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pfi/config.h"
#include "pfi/fileobj.h"

using namespace pf::files;

namespace {

// The Windows form of a folder named by an environment value: a Windows path as it is, or a host
// path (a value starting with '/' that exists on the host) in its Windows form.
std::string FolderFromEnv(const char* name) {
  const char* v = getenv(name);
  if (!v || !*v) return std::string();
  struct stat st;
  if (v[0] == '/' && ::stat(v, &st) == 0) return pf::ToWindows(v);
  std::string full;
  if (pf::FullWindowsPath(pf::Utf8ToAnsi(v), full)) return std::string();
  return full;
}

}  // namespace

extern "C" {

// TMP, then TEMP, else the layer's per-user folder "temp" in its home (made on first use).
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
  std::string dir = FolderFromEnv("TMP");
  if (dir.empty()) dir = FolderFromEnv("TEMP");
  if (dir.empty()) {
    std::string host = pf::HomeDir() + "/temp";
    ::mkdir(host.c_str(), 0700);
    dir = pf::ToWindows(host);
  }
  for (char& c : dir) {
    if (c == '/') c = '\\';
  }
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return CopyOut(dir, size, buffer);
}

UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!path || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  pf::HostPath hp;
  struct stat st;
  DWORD e = pf::ToHost(path, hp);
  if (e || !hp.exists || ::stat(hp.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::string dir(path);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto nameFor = [&](unsigned v) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", v & 0xFFFFu);
    return dir + pre + hex + ".TMP";
  };
  unique &= 0xFFFFu;
  if (unique != 0) {
    std::string name = nameFor(unique);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return unique;
  }
  // Start from the clock and count up until a name is free; the file is created to claim it.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned start = static_cast<unsigned>((now.tv_nsec / 1000) ^ now.tv_sec ^ getpid()) & 0xFFFFu;
  for (unsigned i = 0; i < 0x10000u; ++i) {
    unsigned v = (start + i) & 0xFFFFu;
    if (v == 0) continue;
    std::string name = nameFor(v);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      std::memcpy(out, name.c_str(), name.size() + 1);
      SetLastError(NO_ERROR);
      return v;
    }
    DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_SHARING_VIOLATION) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // extern "C"
