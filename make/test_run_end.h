// For the make utility's tests and its fuzz target only: ending a whole run at its first error by
// a thrown RunEnd, caught where the test started the run. The library never throws it: every
// error it meets comes back as a value (diagnostics.h, pf/result.h).
#pragma once

#include <cstdarg>
#include <utility>

#include "diagnostics.h"
#include "pf/result.h"

namespace tinker {

// What Raise throws.
struct RunEnd {
  pf::Error error;
};

[[noreturn]] inline void Raise(pf::Error error) { throw RunEnd{std::move(error)}; }

// Raises the error of `result`, or answers its value.
template <class T>
T ValueOrRaise(pf::Result<T> result) {
  if (!result.ok()) Raise(std::move(result).error());
  return std::move(result).value();
}
template <class Result>
void OrRaise(Result result) {
  if (!result.ok()) Raise(std::move(result).error());
}

// Raises a fatal error: the message and the exit code FatalError would answer.
[[noreturn]] inline void Fatal(int number, int exitCode, ...) {
  va_list args;
  va_start(args, exitCode);
  pf::Error error = VFatalError(number, exitCode, args);
  va_end(args);
  Raise(std::move(error));
}
[[noreturn]] inline void OutOfMemory(int exitCode) { Raise(OutOfMemoryError(exitCode)); }

}  // namespace tinker
