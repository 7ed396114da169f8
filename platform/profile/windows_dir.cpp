// The Windows directory and its system folder, in their Windows form.
#include <windows.h>

#include <cstring>
#include <string>

#include "pfi/config.h"
#include "pfi/paths.h"

namespace {

// The length without NUL when the text fits; else the size needed with the NUL, nothing written.
UINT CopyOut(const std::string& text, UINT size, LPSTR buffer) {
  if (!buffer || size <= text.size()) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

std::string WindowsDir() { return pf::ToWindows(pf::WindowsDirHost()); }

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
