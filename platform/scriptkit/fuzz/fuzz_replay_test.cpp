// The compiler's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"
#include "pftest.h"

int PfFuzzScriptCompile(const uint8_t* data, size_t size);

// The target keeps one kit instance live for every input it is given, as a fuzzer's loop wants; a
// live instance changes what a later start answers (a second one starts with status 4), so the
// replay runs in a process of its own.
TEST(KitFuzzReplay, Compiler) {
  if (pftest::RanInAFreshProcess()) return;
  EXPECT_FALSE(pftest::ReplayFuzzFolder(KIT_FUZZ_DIR "/compile", PfFuzzScriptCompile).empty());
}
