// The machine-exception guard: faults inside a guarded call come back as the system's exception
// codes with the faulting address, the call after a fault works, and guards nest.
#include "pf/machguard.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

volatile int g_zero = 0;
volatile int g_sink = 0;

// The faults are meant: the sanitizers' own checks must not stop them first.
__attribute__((no_sanitize_undefined)) void GuardTouchNull(void*) {
  volatile int* p = nullptr;
  g_sink = *p;
}
__attribute__((no_sanitize_undefined)) void GuardDivide(void*) { g_sink = 10 / g_zero; }
void GuardIllegal(void*) { std::raise(SIGILL); }
void GuardFine(void* arg) { *static_cast<int*>(arg) = 42; }

void GuardInner(void* arg) {
  pf::machguard::Fault inner;
  bool done = pf::machguard::Run(&GuardTouchNull, nullptr, &inner);
  *static_cast<uint32_t*>(arg) = done ? 0 : inner.code;
}

TEST(MachineGuard, FaultsComeBackAsExceptionCodes) {
  struct Case {
    void (*fn)(void*);
    uint32_t code;
  } cases[] = {{&GuardTouchNull, 0xC0000005u}, {&GuardDivide, 0xC0000094u}};
  for (const Case& c : cases) {
    pf::machguard::Fault f;
    EXPECT_FALSE(pf::machguard::Run(c.fn, nullptr, &f));
    EXPECT_EQ(f.code, c.code);
    EXPECT_NE(f.address, 0u);
  }
  // A raised SIGILL carries no instruction cause: it still ends the call as an illegal instruction.
  pf::machguard::Fault f;
  EXPECT_FALSE(pf::machguard::Run(&GuardIllegal, nullptr, &f));
  EXPECT_EQ(f.code, 0xC000001Du);

  int value = 0;
  EXPECT_TRUE(pf::machguard::Run(&GuardFine, &value, &f));
  EXPECT_EQ(value, 42);

  // The innermost guard catches; the outer call returns normally.
  uint32_t innerCode = 0;
  EXPECT_TRUE(pf::machguard::Run(&GuardInner, &innerCode, &f));
  EXPECT_EQ(innerCode, 0xC0000005u);
}

}  // namespace
