// GetVersion / GetVersionExA over the configured platform identity.
#include "pfi/version.h"

#include <atomic>
#include <cstring>

#include "pfi/config.h"

namespace pf {

namespace {

// -1: no override; else a WinVer value.
std::atomic<int> g_override{-1};

// One record serves both version calls, so they cannot disagree about an identity. The build
// appears twice because GetVersion packs it with platform bits while GetVersionExA gives it a
// field of its own.
struct Identity {
  DWORD major, minor;
  DWORD build;       // GetVersionExA's dwBuildNumber
  WORD highWord;     // GetVersion's high word (platform bits and build)
  DWORD platformId;
};

// Both Win32s identities share one answer, and a value outside the enum counts as NT.
Identity IdentityOf(WinVer v) {
  switch (v) {
    case WinVer::Win95:
      // The Windows 95 family keeps major and minor in the high word of dwBuildNumber.
      return {4, 0, 0x04000000u | 950u, static_cast<WORD>(0xC000 | 950), VER_PLATFORM_WIN32_WINDOWS};
    case WinVer::Win32s31:
    case WinVer::Win32sWfW:
      return {3, 10, 0, 0x8000, VER_PLATFORM_WIN32s};
    case WinVer::NT:
    default:
      return {4, 0, 1381, 1381, VER_PLATFORM_WIN32_NT};
  }
}

bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded, so the result does not depend on the locale.
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// On false, out keeps its old value.
bool ParseWinVer(std::string_view text, WinVer& out) {
  static const struct {
    const char* name;
    WinVer v;
  } kNames[] = {{"NT", WinVer::NT}, {"95", WinVer::Win95}, {"Win32s31", WinVer::Win32s31}, {"Win32sWfW", WinVer::Win32sWfW}};
  for (const auto& n : kNames) {
    if (EqualNoCaseAscii(text, n.name)) {
      out = n.v;
      return true;
    }
  }
  return false;
}

WinVer CurrentWinVer() {
  // Loaded once, so a change by another thread between the test and the cast cannot slip in.
  int o = g_override.load();
  if (o >= 0) return static_cast<WinVer>(o);
  WinVer v = WinVer::NT;
  if (!ParseWinVer(Setting("PF_WINVER"), v)) v = WinVer::NT;
  return v;
}

void SetWinVerForTests(WinVer v) { g_override.store(static_cast<int>(v)); }
void ClearWinVerForTests() { g_override.store(-1); }

}  // namespace pf

PF_BEGIN_C

DWORD WINAPI GetVersion(void) {
  const auto id = pf::IdentityOf(pf::CurrentWinVer());
  // For Windows 95 the high word is 0xC000 | 950 = 0xC3B6 and the low word is minor 0 above major
  // 4, which makes 0xC3B60004.
  return (static_cast<DWORD>(id.highWord) << 16) | (id.minor << 8) | id.major;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Read once and used for both the size check and the answer, so the two belong to the same
  // identity.
  const pf::WinVer v = pf::CurrentWinVer();
  const DWORD size = info->dwOSVersionInfoSize;
  // The larger structure is accepted for NT only; under the other identities its size is an error.
  const bool extended = size == sizeof(OSVERSIONINFOEXA) && v == pf::WinVer::NT;
  if (size != sizeof(OSVERSIONINFOA) && !extended) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const auto id = pf::IdentityOf(v);
  // Clears what the caller declared but skips the leading size field, which stays as the caller
  // set it.
  std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  info->dwMajorVersion = id.major;
  info->dwMinorVersion = id.minor;
  info->dwBuildNumber = id.build;
  info->dwPlatformId = id.platformId;
  // No service pack: szCSDVersion stays empty.
  if (extended) reinterpret_cast<LPOSVERSIONINFOEXA>(info)->wProductType = VER_NT_WORKSTATION;
  return TRUE;
}

PF_END_C
