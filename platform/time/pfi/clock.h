// The layer's clock, for the layer's own libraries and tests: real or virtual time, the listeners
// that a timer implementation hooks onto, and FILETIME <-> host time helpers.
//
// Real mode (the default): ticks are milliseconds since the host booted (CLOCK_BOOTTIME), wall time
// is the host's UTC clock, the performance counter runs on CLOCK_MONOTONIC at 10 MHz.
//
// Virtual mode: nothing moves unless a test moves it. The clock holds a wall time (UTC) and a tick
// count; GetTickCount, GetTickCount64, timeGetTime, GetSystemTime, GetLocalTime,
// GetSystemTimeAsFileTime and QueryPerformanceCounter all answer from them. Advance(ms) moves both
// together and then tells every listener. SetSystemTime / SetLocalTime change the virtual wall time
// (not the ticks); in real mode they are refused with ERROR_PRIVILEGE_NOT_HELD and the machine's
// clock is never touched.
//
// Virtual mode is chosen either by a test (UseVirtual) or at start-up by the environment:
//   PF_CLOCK=virtual                          start at kDefaultVirtualStart
//   PF_CLOCK=virtual:2001-02-03T04:05:06      start at that UTC time
// Either way the tick count starts at kDefaultVirtualTicks, so that "ticks since the last event"
// arithmetic in the system's code starts from an ordinary non-zero value.
#pragma once

#include <time.h>
#include <windows.h>

#include "pfi/filetime.h"

#include <functional>

namespace pf::clock {

// 2000-01-03 09:00:00 UTC, a Monday.
constexpr SYSTEMTIME kDefaultVirtualStart = {2000, 1, 1, 3, 9, 0, 0, 0};
constexpr ULONGLONG kDefaultVirtualTicks = 10'000'000;  // about 2 hours 47 minutes after "boot"
constexpr LONGLONG kPerformanceFrequency = 10'000'000;  // counts per second, both modes

// Switches to virtual time starting at `startUtc` (fields validated as SystemTimeToFileTime does;
// false and no change when invalid). The tick count restarts at `startTicks`.
PFAPI bool UseVirtual(const SYSTEMTIME& startUtc, ULONGLONG startTicks = kDefaultVirtualTicks);
// The same, with the start given as local time in the process time zone.
PFAPI bool UseVirtualLocal(const SYSTEMTIME& startLocal, ULONGLONG startTicks = kDefaultVirtualTicks);
// Back to the host clocks. Listeners stay registered.
PFAPI void UseReal();
PFAPI bool IsVirtual();

// Moves virtual time forward by `ms` milliseconds and then calls the listeners with the new tick
// count, on the calling thread. False (and nothing happens) in real mode.
PFAPI bool Advance(ULONGLONG ms);
// Sets the virtual tick count (wall time unchanged), e.g. just below 2^32 to test the wrap of
// GetTickCount. Listeners are not called. False in real mode.
PFAPI bool SetTicks(ULONGLONG ticks);

// The current 64-bit tick count in milliseconds and wall time as FILETIME units (UTC, 100 ns since
// 1601), from whichever mode is active.
PFAPI ULONGLONG Ticks();
PFAPI ULONGLONG NowFileTime();

// Listeners of virtual time. Called after each Advance with the new tick count, while the listener
// list is locked: a listener may read the clock and add or remove listeners, but must not wait for
// another thread that does. Once RemoveListener returns, that listener is not running and will not
// be called again.
using Listener = std::function<void(ULONGLONG ticks)>;
PFAPI int AddListener(Listener fn);
PFAPI void RemoveListener(int id);

// FILETIME <-> host time (pfi/filetime.h of the core).
using pf::FileTimeFromTimespec;
using pf::kFileTimePerSecond;
using pf::kUnixEpochFileTime;
using pf::TimespecFromFileTime;
inline ULONGLONG ToU64(const FILETIME& ft) { return pf::FileTimeValue(ft); }
inline FILETIME FromU64(ULONGLONG v) { return pf::MakeFileTime(v); }

}  // namespace pf::clock
