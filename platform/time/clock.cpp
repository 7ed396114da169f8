// The clock: real host time or a virtual time that only tests move, the tick and performance
// counters, the current system and local time, and the listeners told when virtual time advances.
#include "pfi/clock.h"

#include <stdio.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "calendar.h"
#include "pfi/config.h"

namespace pf::clock {

namespace {

// Answers the time calls either from the host's clocks or from a virtual wall time and tick count
// held together under one lock. The time-reading calls first ask IsVirtual, which reads the
// environment setting once, then take the matching source. UseVirtual, UseVirtualLocal and UseReal
// use up that one-time read themselves, so the environment cannot later undo their choice. Advance
// moves both virtual values, releases their lock, then calls the listeners in id order under a
// second, recursive lock.
struct VirtualState {
  ULONGLONG ticks = kDefaultVirtualTicks;
  ULONGLONG fileTime = 0;
};

// Allocated on first use and never destroyed, so code that runs during process exit can still lock
// it.
std::mutex& StateLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
VirtualState g_state;  // guarded by StateLock()
std::atomic<bool> g_virtual{false};
std::once_flag g_fromEnvironment;

std::recursive_mutex& ListenerLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}
std::map<int, Listener>& Listeners() {
  static auto* l = new std::map<int, Listener>;
  return *l;
}
int g_nextListener = 1;  // guarded by ListenerLock()

ULONGLONG HostNs(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return ULONGLONG(ts.tv_sec) * 1'000'000'000ULL + ULONGLONG(ts.tv_nsec);
}

// Writes both values before raising the flag, under the lock, so a reader that sees virtual mode
// finds a complete state.
bool SetVirtual(ULONGLONG fileTime, ULONGLONG ticks) {
  std::lock_guard<std::mutex> g(StateLock());
  g_state.fileTime = fileTime;
  g_state.ticks = ticks;
  g_virtual.store(true);
  return true;
}

// "virtual" or "virtual:YYYY-MM-DDTHH:MM:SS" (UTC); anything else leaves the real clock.
void ReadEnvironment() {
  const std::string v = pf::Setting("PF_CLOCK");
  if (v.rfind("virtual", 0) != 0) return;
  SYSTEMTIME start = kDefaultVirtualStart;
  if (v.size() > 8 && v[7] == ':') {
    unsigned y, mo, d, h, mi, s;
    // Reading starts at index 8, just past the colon. Fewer than six numbers, or fields that fail
    // validation, leave the default start in place.
    if (sscanf(v.c_str() + 8, "%u-%u-%uT%u:%u:%u", &y, &mo, &d, &h, &mi, &s) == 6) {
      SYSTEMTIME st{WORD(y), WORD(mo), 0, WORD(d), WORD(h), WORD(mi), WORD(s), 0};
      ULONGLONG ignored;
      if (cal::FieldsToFileTime(st, ignored)) start = st;
    }
  }
  ULONGLONG ft = 0;
  cal::FieldsToFileTime(start, ft);
  SetVirtual(ft, kDefaultVirtualTicks);
}

void EnsureInitialised() { std::call_once(g_fromEnvironment, ReadEnvironment); }

}  // namespace

bool UseVirtual(const SYSTEMTIME& startUtc, ULONGLONG startTicks) {
  ULONGLONG ft;
  // Validation comes before the once-flag is used up, so a refused start changes nothing and the
  // environment setting can still apply.
  if (!cal::FieldsToFileTime(startUtc, ft)) return false;
  std::call_once(g_fromEnvironment, [] {});  // a test's choice wins over the environment
  return SetVirtual(ft, startTicks);
}

bool UseVirtualLocal(const SYSTEMTIME& startLocal, ULONGLONG startTicks) {
  ULONGLONG local;
  if (!cal::FieldsToFileTime(startLocal, local)) return false;
  tzset();
  const long long localSecs = (long long)(local / kFileTimePerSecond) - 11644473600LL;
  const long long utcSecs = cal::LocalToUtc(localSecs);
  // Shifting the original value, not the whole seconds, keeps the milliseconds. Five hours west of
  // UTC the difference is -18000 s; it wraps as unsigned, and subtracting it adds five hours.
  const ULONGLONG ft = local - ULONGLONG((localSecs - utcSecs) * (long long)kFileTimePerSecond);
  std::call_once(g_fromEnvironment, [] {});
  return SetVirtual(ft, startTicks);
}

void UseReal() {
  std::call_once(g_fromEnvironment, [] {});
  g_virtual.store(false);
}

bool IsVirtual() {
  EnsureInitialised();
  return g_virtual.load();
}

bool Advance(ULONGLONG ms) {
  if (!IsVirtual()) return false;
  ULONGLONG ticks;
  {
    // This lock must be released before the listeners run: it is not recursive, and a listener
    // that reads the clock takes it again.
    std::lock_guard<std::mutex> g(StateLock());
    g_state.ticks += ms;
    g_state.fileTime += ms * 10000ULL;
    ticks = g_state.ticks;
  }
  std::lock_guard<std::recursive_mutex> g(ListenerLock());
  // Walk by id, each call on a copy: a listener may add or remove listeners (itself too) while it runs.
  std::map<int, Listener>& all = Listeners();
  // Ids only grow, so upper_bound finds the next listener even if this one erased itself. A
  // listener added during the walk gets a higher id and is called in the same Advance.
  for (auto it = all.begin(); it != all.end();) {
    const int id = it->first;
    Listener fn = it->second;
    fn(ticks);
    it = all.upper_bound(id);
  }
  return true;
}

bool SetTicks(ULONGLONG ticks) {
  if (!IsVirtual()) return false;
  std::lock_guard<std::mutex> g(StateLock());
  g_state.ticks = ticks;
  return true;
}

ULONGLONG Ticks() {
  if (IsVirtual()) {
    std::lock_guard<std::mutex> g(StateLock());
    return g_state.ticks;
  }
  // CLOCK_BOOTTIME keeps counting while the machine is suspended, unlike the CLOCK_MONOTONIC used
  // by the performance counter.
  return HostNs(CLOCK_BOOTTIME) / 1'000'000ULL;
}

ULONGLONG NowFileTime() {
  if (IsVirtual()) {
    std::lock_guard<std::mutex> g(StateLock());
    return g_state.fileTime;
  }
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  FILETIME ft;
  return FileTimeFromTimespec(ts, ft) ? ToU64(ft) : 0;
}

// Sets the virtual wall time; refused on the real clock.
static BOOL SetWallTime(ULONGLONG fileTime) {
  if (!IsVirtual()) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(StateLock());
  g_state.fileTime = fileTime;
  return TRUE;
}

int AddListener(Listener fn) {
  std::lock_guard<std::recursive_mutex> g(ListenerLock());
  const int id = g_nextListener++;
  Listeners()[id] = std::move(fn);
  return id;
}

// Waits for an Advance running on another thread to finish its calls. An unknown id is ignored.
void RemoveListener(int id) {
  std::lock_guard<std::recursive_mutex> g(ListenerLock());
  Listeners().erase(id);
}

}  // namespace pf::clock

using namespace pf::clock;

PF_BEGIN_C

DWORD WINAPI GetTickCount(void) { return DWORD(Ticks()); }
ULONGLONG WINAPI GetTickCount64(void) { return Ticks(); }
// Keeps the low 32 bits, so it wraps about every 49.7 days: tick 0x100000063 reads as 99.
DWORD WINAPI timeGetTime(void) { return DWORD(Ticks()); }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static_assert(kPerformanceFrequency == 10'000'000, "counts are 100 ns");
  if (IsVirtual()) {
    // One millisecond is 10,000 counts at 10 MHz, so tick 5000 reads as 50,000,000. SetTicks
    // therefore moves this counter too, while setting the wall time does not.
    lpPerformanceCount->QuadPart = LONGLONG(Ticks() * 10000ULL);
  } else {
    lpPerformanceCount->QuadPart = LONGLONG(HostNs(CLOCK_MONOTONIC) / 100ULL);
  }
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpFrequency->QuadPart = kPerformanceFrequency;
  return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = FromU64(NowFileTime());
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  FILETIME ft = FromU64(NowFileTime());
  FileTimeToSystemTime(&ft, lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  FILETIME utc = FromU64(NowFileTime()), local;
  // The caller's structure is written only if both conversions succeed.
  if (FileTimeToLocalFileTime(&utc, &local)) FileTimeToSystemTime(&local, lpSystemTime);
}

BOOL WINAPI SetSystemTime(const SYSTEMTIME* lpSystemTime) {
  FILETIME ft;
  // Fields are checked before the mode, so a bad date reports ERROR_INVALID_PARAMETER even on the
  // real clock.
  if (!lpSystemTime || !SystemTimeToFileTime(lpSystemTime, &ft)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SetWallTime(ToU64(ft));
}

BOOL WINAPI SetLocalTime(const SYSTEMTIME* lpSystemTime) {
  FILETIME local, utc;
  if (!lpSystemTime || !SystemTimeToFileTime(lpSystemTime, &local) || !LocalFileTimeToFileTime(&local, &utc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SetWallTime(ToU64(utc));
}

PF_END_C
