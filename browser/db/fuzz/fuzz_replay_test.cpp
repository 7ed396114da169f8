// The browser parser's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"
#include "pfstack.h"

int PfFuzzBrowserParser(const uint8_t* data, size_t size);

// On the 1 MB stack the environment's parse runs on.
TEST(BrowserFuzzReplay, TokenizerPreprocessorAndParser) {
  bool replayed = false;
  ASSERT_TRUE(pftest::RunOnStack(pftest::kThreadStack, [&] {
    replayed = !pftest::ReplayFuzzFolder(BRDB_FUZZ_DIR "/parser", PfFuzzBrowserParser).empty();
  }));
  EXPECT_TRUE(replayed);
}
