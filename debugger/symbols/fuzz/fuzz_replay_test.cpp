// The symbol reader's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzSymbolFile(const uint8_t* data, size_t size);

TEST(SymbolFuzzReplay, CodeViewInProgramsAndDlls) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(DBGSYM_FUZZ_DIR "/symfile", PfFuzzSymbolFile).empty());
}
