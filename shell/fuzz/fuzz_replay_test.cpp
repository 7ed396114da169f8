// The configuration file's fuzz target replays its seed corpus and every input that ever made it
// fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzOptionsFile(const uint8_t* data, size_t size);

TEST(OptionsFuzzReplay, ConfigurationFile) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(ATRIUM_FUZZ_DIR "/options", PfFuzzOptionsFile).empty());
}
