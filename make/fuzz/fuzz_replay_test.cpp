// The make utility's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzMakefile(const uint8_t* data, size_t size);

TEST(MakeFuzzReplay, MakefileReaderAndBuildWalk) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(TINKER_FUZZ_DIR "/makefile", PfFuzzMakefile).empty());
}
