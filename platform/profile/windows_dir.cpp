// The Windows directory and its system folder, in their Windows form.
#include <windows.h>

#include "windows_dir.h"

#include <cstring>
#include <mutex>
#include <string>

#include "pfi/config.h"
#include "pfi/paths.h"

namespace pf::profile {

std::string WindowsDirWin() {
  // Finding the folder creates it and maps it to a drive, which costs a few system calls; the
  // answer only changes with PF_WINDIR (or the home, which tests change).
  static std::mutex lock;
  static auto* setting = new std::string();
  static auto* home = new std::string();
  static auto* answer = new std::string();
  std::string now = Setting("PF_WINDIR");
  std::lock_guard<std::mutex> g(lock);
  if (answer->empty() || now != *setting || HomeDir() != *home) {
    *answer = ToWindows(WindowsDirHost());
    *setting = now;
    *home = HomeDir();
  }
  return *answer;
}

}  // namespace pf::profile

namespace {

// The length without NUL when the text fits; else the size needed with the NUL, nothing written.
UINT CopyOut(const std::string& text, UINT size, LPSTR buffer) {
  if (!buffer || size <= text.size()) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

std::string WindowsDir() { return pf::profile::WindowsDirWin(); }

}  // namespace

extern "C" {

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyOut(WindowsDir(), size, buffer); }

UINT WINAPI GetSystemWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyOut(WindowsDir(), size, buffer); }

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  std::string dir = WindowsDir();
  if (dir.back() != '\\') dir += '\\';
  return CopyOut(dir + "system", size, buffer);
}

}  // extern "C"
