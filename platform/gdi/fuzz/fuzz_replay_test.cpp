// The picture readers' fuzz targets replay their seed corpus and every input that ever made them fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzBmp(const uint8_t* data, size_t size);
int PfFuzzIconFile(const uint8_t* data, size_t size);
int PfFuzzPng(const uint8_t* data, size_t size);

TEST(GdiFuzzReplay, PictureReaders) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_GDI_FUZZ_DIR "/bmp", PfFuzzBmp).empty());
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_GDI_FUZZ_DIR "/icon", PfFuzzIconFile).empty());
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_GDI_FUZZ_DIR "/png", PfFuzzPng).empty());
}
