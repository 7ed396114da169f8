// The dialog template reader's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzDialogTemplate(const uint8_t* data, size_t size);

TEST(DialogFuzzReplay, TemplateReaderAndDialogs) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_CTL_FUZZ_DIR "/dialog", PfFuzzDialogTemplate).empty());
}
