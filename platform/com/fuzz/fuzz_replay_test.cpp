// The compound-file reader's fuzz target replays its seed corpus and every input that ever made it fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzDocfile(const uint8_t* data, size_t size);

TEST(DocfileFuzzReplay, CompoundFileReader) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_COM_FUZZ_DIR "/docfile", PfFuzzDocfile).empty());
}

int PfFuzzTypelib(const uint8_t* data, size_t size);

TEST(TypelibFuzzReplay, TypeLibraryReader) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_COM_FUZZ_DIR "/typelib", PfFuzzTypelib).empty());
}
