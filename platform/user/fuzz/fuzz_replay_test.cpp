// The menu template reader's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzMenuTemplate(const uint8_t* data, size_t size);

TEST(MenuFuzzReplay, TemplateReader) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_USER_FUZZ_DIR "/menu", PfFuzzMenuTemplate).empty());
}
