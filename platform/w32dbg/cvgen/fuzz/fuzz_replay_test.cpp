// cvgen's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzCvgenImage(const uint8_t* data, size_t size);

TEST(CvgenFuzzReplay, ImagesAndTheirDwarf) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(CVGEN_FUZZ_DIR "/image", PfFuzzCvgenImage).empty());
}
