// The profile and hive readers' fuzz targets replay their seed corpus and every input that ever
// made them fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzIni(const uint8_t* data, size_t size);
int PfFuzzHive(const uint8_t* data, size_t size);

TEST(ProfileFuzzReplay, IniAndHiveReaders) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_PROFILE_FUZZ_DIR "/ini", PfFuzzIni).empty());
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PF_PROFILE_FUZZ_DIR "/hive", PfFuzzHive).empty());
}
