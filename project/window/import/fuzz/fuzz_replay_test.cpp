// The makefile import's fuzz target replays its seed corpus and every input that ever made it
// fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzMakefileImport(const uint8_t* data, size_t size);

TEST(ImportFuzzReplay, Makefiles) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(IMPORT_FUZZ_DIR "/makefiles", PfFuzzMakefileImport).empty());
}
