// The resource compiler's fuzz targets replay their seed corpora and every input that ever made
// them fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzResourceScript(const uint8_t* data, size_t size);
int PfFuzzResFile(const uint8_t* data, size_t size);

TEST(KilnFuzzReplay, EveryTargetReplaysItsInputs) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(KILN_FUZZ_DIR "/script", PfFuzzResourceScript).empty());
  EXPECT_FALSE(pftest::ReplayFuzzFolder(KILN_FUZZ_DIR "/resfile", PfFuzzResFile).empty());
}
