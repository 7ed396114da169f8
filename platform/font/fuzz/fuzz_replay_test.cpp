// The font file reader's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzFontFile(const uint8_t* data, size_t size);

TEST(FontFuzzReplay, FontFileReader) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_FONT_FUZZ_DIR "/fontfile", PfFuzzFontFile).empty());
}
