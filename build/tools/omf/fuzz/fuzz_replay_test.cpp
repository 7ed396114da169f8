// The OMF tools' fuzz targets replay their seed corpora and every input that ever made them fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzOmfObject(const uint8_t* data, size_t size);
int PfFuzzLibrarian(const uint8_t* data, size_t size);
int PfFuzzPatcher(const uint8_t* data, size_t size);
int PfFuzzImplib(const uint8_t* data, size_t size);

TEST(OmfFuzzReplay, EveryTargetReplaysItsInputs) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(OMF_FUZZ_DIR "/object", PfFuzzOmfObject).empty());
  EXPECT_FALSE(pftest::ReplayFuzzFolder(OMF_FUZZ_DIR "/librarian", PfFuzzLibrarian).empty());
  EXPECT_FALSE(pftest::ReplayFuzzFolder(OMF_FUZZ_DIR "/patcher", PfFuzzPatcher).empty());
  EXPECT_FALSE(pftest::ReplayFuzzFolder(OMF_FUZZ_DIR "/implib", PfFuzzImplib).empty());
}
