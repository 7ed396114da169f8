// stdio streams on Windows paths: pf_fopen, pf_fopen_private, pf_freopen, _fsopen, pf_remove,
// pf_rename, _unlink; the private folder of pf_private_folder; pf_host_path and pf_windows_path.
// A stream is a host FILE made with fopencookie over a layer file handle, so the platform's share
// modes hold between streams and handles; fclose anywhere closes the handle.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "pfi/crtfd.h"
#include "pfi/fileobj.h"

using namespace pf::files;

namespace pf::files {

bool ParseStreamMode(const char* mode, StreamMode& out) {
  if (!mode) return false;
  out = StreamMode();
  bool plus = false;
  char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') return false;
  bool exclusive = false;
  for (const char* p = mode + 1; *p && *p != ','; ++p) {
    switch (*p) {
      case '+': plus = true; break;
      case 'b': case 't': case 'c': case 'n': case 'N': case 'S': case 'R': case 'T': case 'e': break;
      case 'x': exclusive = true; break;
      case 'D': out.deleteOnClose = true; break;
      case ' ': break;
      default: return false;
    }
  }
  switch (kind) {
    case 'r':
      out.access = plus ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
      out.disposition = OPEN_EXISTING;
      out.hostMode = plus ? "r+" : "r";
      break;
    case 'w':
      out.access = plus ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
      out.disposition = exclusive ? CREATE_NEW : CREATE_ALWAYS;
      out.hostMode = plus ? "r+" : "w";
      break;
    default:
      out.access = plus ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
      out.disposition = OPEN_ALWAYS;
      out.append = true;
      out.hostMode = plus ? "a+" : "a";
      break;
  }
  return true;
}

DWORD ShareOfShflag(int shflag) {
  switch (shflag) {
    case _SH_DENYRW: return 0;
    case _SH_DENYWR: return FILE_SHARE_READ;
    case _SH_DENYRD: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}

}  // namespace pf::files

namespace {

struct Cookie {
  HANDLE handle;
  bool append;
};

// The cookies of the streams still open. The host library keeps a stream's cookie where the leak
// checker cannot see it, so a stream still open when the program ends (as the platform allows:
// its handles are closed by the system) would be reported as leaked; listed here, it is not.
std::mutex g_openCookiesLock;
std::unordered_set<Cookie*>& OpenCookies() {
  static auto* cookies = new std::unordered_set<Cookie*>;
  return *cookies;
}

ssize_t CookieRead(void* c, char* buf, size_t size) {
  auto* k = static_cast<Cookie*>(c);
  DWORD n = 0;
  DWORD want = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  if (!ReadFile(k->handle, buf, want, &n, nullptr)) {
    errno = WinToErrno(GetLastError());
    return -1;
  }
  return n;
}

ssize_t CookieWrite(void* c, const char* buf, size_t size) {
  auto* k = static_cast<Cookie*>(c);
  if (k->append) SetFilePointer(k->handle, 0, nullptr, FILE_END);
  DWORD n = 0;
  DWORD want = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  if (!WriteFile(k->handle, buf, want, &n, nullptr)) {
    errno = WinToErrno(GetLastError());
    return 0;  // the host stream takes 0 as the error
  }
  return n;
}

int CookieSeek(void* c, off64_t* offset, int whence) {
  auto* k = static_cast<Cookie*>(c);
  LARGE_INTEGER d, pos;
  d.QuadPart = *offset;
  DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
  if (!SetFilePointerEx(k->handle, d, &pos, method)) {
    errno = WinToErrno(GetLastError());
    return -1;
  }
  *offset = pos.QuadPart;
  return 0;
}

int CookieClose(void* c) {
  auto* k = static_cast<Cookie*>(c);
  BOOL ok = CloseHandle(k->handle);
  {
    std::lock_guard<std::mutex> g(g_openCookiesLock);
    OpenCookies().erase(k);
  }
  delete k;
  return ok ? 0 : EOF;
}

FILE* OpenStream(const char* path, const char* mode, DWORD share, bool ownerOnly = false) {
  StreamMode m;
  if (!path || !ParseStreamMode(mode, m)) {
    errno = EINVAL;
    return nullptr;
  }
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (m.deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0);
  HANDLE h = CreateFileOnHost(path, m.access, share, m.disposition, flags, ownerOnly);
  if (h == INVALID_HANDLE_VALUE) {
    errno = WinToErrno(GetLastError());
    return nullptr;
  }
  auto* cookie = new Cookie{h, m.append};
  cookie_io_functions_t io{CookieRead, CookieWrite, CookieSeek, CookieClose};
  FILE* f = fopencookie(cookie, m.hostMode, io);
  if (!f) {
    int e = errno;
    CloseHandle(h);
    delete cookie;
    errno = e;
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> g(g_openCookiesLock);
    OpenCookies().insert(cookie);
  }
  if (m.append) fseek(f, 0, SEEK_END);
  return f;
}

size_t CopyPathOut(const std::string& text, char* out, size_t size) {
  if (!out || text.size() >= size) {
    errno = ERANGE;
    return 0;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return text.size();
}

}  // namespace

extern "C" {

FILE* pf_fopen(const char* path, const char* mode) { return OpenStream(path, mode, FILE_SHARE_READ | FILE_SHARE_WRITE); }

FILE* _fsopen(const char* path, const char* mode, int shflag) { return OpenStream(path, mode, ShareOfShflag(shflag)); }

FILE* pf_fopen_private(const char* path, const char* mode) {
  return OpenStream(path, mode, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
}

int pf_private_folder(const char* folder, const char* name) {
  if (!folder || !name || !*name || std::strpbrk(name, "/\\:") || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0) {
    errno = EINVAL;
    return -1;
  }
  pf::HostPath hp;
  if (DWORD e = pf::ToHost(folder, hp)) {
    errno = WinToErrno(e);
    return -1;
  }
  struct stat st;
  if (!hp.exists || ::lstat(hp.host.c_str(), &st) != 0) {
    errno = ENOENT;
    return -1;
  }
  const uid_t me = ::geteuid();
  if (S_ISDIR(st.st_mode) && st.st_uid == me && (st.st_mode & 022) == 0) return 0;
  const std::string sub = hp.host + "/" + name;
  if (::mkdir(sub.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  // Made now or there before: either way it must be a real folder, the user's, closed to others.
  if (::lstat(sub.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode) || st.st_uid != me || (st.st_mode & 077) != 0) {
    errno = EACCES;
    return -1;
  }
  return 1;
}

size_t pf_host_path(const char* path, char* out, size_t size) {
  pf::HostPath hp;
  if (!path || !*path) {
    errno = EINVAL;
    return 0;
  }
  // A missing middle component still gives the name the file would have.
  const DWORD e = pf::ToHost(path, hp);
  if ((e && e != ERROR_PATH_NOT_FOUND) || hp.host.empty()) {
    errno = EINVAL;
    return 0;
  }
  return CopyPathOut(hp.host, out, size);
}

size_t pf_windows_path(const char* hostPath, char* out, size_t size) {
  if (!hostPath || hostPath[0] != '/') {
    errno = EINVAL;
    return 0;
  }
  return CopyPathOut(pf::ToWindows(hostPath), out, size);
}

// Reopening keeps the stream object, so the new file is opened by the host under its host name.
// FIXME: a reopened stream does not take part in the layer's share modes.
FILE* pf_freopen(const char* path, const char* mode, FILE* stream) {
  if (!path) return ::freopen(nullptr, mode, stream);
  StreamMode m;
  if (!ParseStreamMode(mode, m)) {
    errno = EINVAL;
    return nullptr;
  }
  pf::HostPath hp;
  if (DWORD e = pf::ToHost(path, hp)) {
    errno = WinToErrno(e);
    return nullptr;
  }
  std::string hostMode;
  for (const char* p = mode; *p && *p != ','; ++p) {
    if (std::strchr("rwa+bx", *p)) hostMode += *p;
  }
  return ::freopen(hp.host.c_str(), hostMode.c_str(), stream);
}

int _unlink(const char* path) {
  if (!DeleteFileA(path)) {
    errno = WinToErrno(GetLastError());
    return -1;
  }
  return 0;
}

int pf_remove(const char* path) { return _unlink(path); }

// The platform's rename never replaces an existing file and moves folders too.
int pf_rename(const char* oldName, const char* newName) {
  if (!oldName || !newName) {
    errno = EINVAL;
    return -1;
  }
  if (!MoveFileExA(oldName, newName, MOVEFILE_COPY_ALLOWED)) {
    errno = WinToErrno(GetLastError());
    return -1;
  }
  return 0;
}

}  // extern "C"
