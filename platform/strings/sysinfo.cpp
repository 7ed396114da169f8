// System information, computer and user names, locale identifiers, debug output and beeps.
#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pfi/codepage.h"
#include "pfi/config.h"
#include "pfi/journal.h"

namespace {

// Answers the system's questions about machine, user and language with a mix of fixed values and
// facts from the host. Names come from a setting or the host, are brought into the form the API
// promises, and are then copied out under the caller's size. Debug text and beeps go to named
// journal channels, where tests can read them back; debug text can also go to stderr. Nothing is
// cached here, so each call works out its answer afresh.
constexpr LANGID kLangEnglishUS = 0x0409;

std::string HostComputerName() {
  char host[256] = {};
  // One byte less than the buffer is offered, so the zeroed last byte still ends the text if the
  // host name is cut.
  if (gethostname(host, sizeof(host) - 1) != 0) return "LOCALHOST";
  std::string name(host);
  // Only the part before the first dot is kept: "atlas.lan" gives "atlas". A name that starts with
  // a dot ends up empty and falls back to LOCALHOST.
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name.empty() ? "LOCALHOST" : name;
}

// A setting arrives as UTF-8; the name is Windows-1252 text.
std::string Utf8ToAnsiText(const std::string& utf8) {
  if (utf8.empty()) return utf8;
  // The first call only measures, in UTF-16 units. The length is passed explicitly, so no null is
  // counted.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), reinterpret_cast<LPWSTR>(wide.data()), n);
  // A surrogate pair is one character in 1252: the text may come out shorter than its UTF-16 form.
  std::string ansi(static_cast<size_t>(n), '\0');
  // One UTF-16 unit gives at most one byte here, so n bytes are enough. "pc" and an emoji make
  // four units but three bytes, "pc?", which is why the result is cut to len.
  int len = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()), n, ansi.data(), n, nullptr, nullptr);
  ansi.resize(static_cast<size_t>(len > 0 ? len : 0));
  return ansi;
}

// The fallback is decided after conversion, so a setting that converts to nothing also yields the
// host name. Both sources then get the same upper-casing and length limit.
std::string ComputerName() {
  std::string name = Utf8ToAnsiText(pf::Setting("PF_COMPUTERNAME"));
  if (name.empty()) name = HostComputerName();
  // The cast to unsigned char keeps bytes above 0x7F from turning negative. The mapping is byte
  // for byte and leaves the length alone.
  for (char& c : name) c = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(c)));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  return name;
}

std::string UserName() {
  passwd pw;
  passwd* found = nullptr;
  char buf[4096];
  // getpwuid_r returns 0 even when the user has no entry, so found must be tested too. The name
  // points into buf and is copied into the returned string before buf goes away.
  if (getpwuid_r(geteuid(), &pw, buf, sizeof(buf), &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  std::string env = pf::Setting("USER");
  if (env.empty()) env = pf::Setting("LOGNAME");
  return env;
}

}  // namespace

PF_BEGIN_C

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof(*info));
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf answers -1 on failure; at least one processor is reported.
  if (cpus < 1) cpus = 1;
  if (cpus > 32) cpus = 32;
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwPageSize = 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(0x00010000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(0x7FFEFFFF));
  // Sets one bit per processor: four give (1 << 4) - 1, or 0xF. The case of 32 stands apart
  // because shifting by the full width of a 32-bit DWORD_PTR is undefined.
  info->dwActiveProcessorMask = cpus == 32 ? 0xFFFFFFFFu : ((DWORD_PTR{1} << cpus) - 1);
  info->dwNumberOfProcessors = static_cast<DWORD>(cpus);
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 5;
  info->wProcessorRevision = 0;
}

// The size means different things on return. "ATLAS" in a 5-byte buffer fails and answers 6, the
// null included; in a 6-byte buffer it succeeds and answers 5, without the null.
BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string name = ComputerName();
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

// Unlike GetComputerNameA, the size counts the null on success as well, and a short buffer is
// reported as ERROR_INSUFFICIENT_BUFFER.
BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = UserName();
  // Cut before the size check, so that the size asked for matches what is later copied.
  if (name.size() > UNLEN) name.resize(UNLEN);
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

LANGID WINAPI GetSystemDefaultLangID(void) { return kLangEnglishUS; }
LANGID WINAPI GetUserDefaultLangID(void) { return kLangEnglishUS; }
// An LCID with the default sort order has the same number as its language identifier.
LCID WINAPI GetSystemDefaultLCID(void) { return kLangEnglishUS; }
LCID WINAPI GetUserDefaultLCID(void) { return kLangEnglishUS; }
LCID WINAPI GetThreadLocale(void) { return kLangEnglishUS; }

// The journal gets the text as passed in, in Windows-1252; only the stderr copy is converted to
// UTF-8.
void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  pf::Journal("debug", text);
  if (pf::Setting("PF_DEBUG_OUTPUT") == "stderr") {
    const std::string utf8 = pf::AnsiToUtf8(text);
    size_t done = 0;
    while (done < utf8.size()) {
      // write may take only part of the text or be interrupted by a signal, so the loop goes on
      // from done. Any other failure drops the rest silently, since the caller has no result to
      // look at.
      ssize_t n = ::write(STDERR_FILENO, utf8.data() + done, utf8.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
}

void WINAPI DebugBreak(void) {
  // No trap: nothing debugs the layer's programs, and a trap would end the process.
  pf::Journal("debugbreak", "");
}

BOOL WINAPI MessageBeep(UINT type) {
  pf::Journal("beep", std::to_string(type));
  return TRUE;
}

BOOL WINAPI Beep(DWORD freq, DWORD duration) {
  // Both limits are themselves accepted. A rejected tone leaves no journal entry.
  if (freq < 37 || freq > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pf::Journal("tone", std::to_string(freq) + " " + std::to_string(duration));
  return TRUE;
}

PF_END_C
