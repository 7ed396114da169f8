// The build network's packet target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzBuildPackets(const uint8_t* data, size_t size);

TEST(NetwireFuzzReplay, PacketsAndControlRecords) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(NETWIRE_FUZZ_DIR "/packets", PfFuzzBuildPackets).empty());
}
