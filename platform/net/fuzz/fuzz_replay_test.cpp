// The session frames' fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzSessionFrames(const uint8_t* data, size_t size);

TEST(NetFuzzReplay, SessionFrames) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PFNET_FUZZ_DIR "/frames", PfFuzzSessionFrames).empty());
}
