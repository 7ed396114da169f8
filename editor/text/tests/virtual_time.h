// Virtual time for the length of one test: the clock is switched to virtual time when it is real
// and switched back when the scope ends, so that the tests run after it in the same program meet
// the host clock again (file times and the names made from them move on).
#pragma once

#include "pfi/clock.h"

class cVirtualTimeScope {
 public:
  cVirtualTimeScope()
      : m_switched(!pf::clock::IsVirtual() && pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart)) {}
  ~cVirtualTimeScope() {
    if (m_switched) pf::clock::UseReal();
  }
  cVirtualTimeScope(const cVirtualTimeScope&) = delete;
  cVirtualTimeScope& operator=(const cVirtualTimeScope&) = delete;

 private:
  bool m_switched;
};
