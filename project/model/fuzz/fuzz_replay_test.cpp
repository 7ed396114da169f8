// The project manager's fuzz targets replay their seed corpora and every input that ever made one
// fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

// These repeat the definitions in the target files by hand; a parameter type changed on one side
// only shows up as an unresolved symbol at link time.
int PfFuzzProjectFile(const uint8_t* data, size_t size);
int PfFuzzOptionFile(const uint8_t* data, size_t size);
int PfFuzzDependencyFile(const uint8_t* data, size_t size);
int PfFuzzModuleDefinitionFile(const uint8_t* data, size_t size);
int PfFuzzProjectMakefile(const uint8_t* data, size_t size);

// An empty replay result fails the test. ROSTER_FUZZ_DIR must be a string literal, since "/prj" is
// joined to it at compile time.
TEST(RosterFuzzReplay, ProjectFile) { EXPECT_FALSE(pftest::ReplayFuzzFolder(ROSTER_FUZZ_DIR "/prj", PfFuzzProjectFile).empty()); }
// A reread mismatch in this target calls abort, which ends the whole test process, not just this
// test.
TEST(RosterFuzzReplay, OptionFile) { EXPECT_FALSE(pftest::ReplayFuzzFolder(ROSTER_FUZZ_DIR "/opn", PfFuzzOptionFile).empty()); }
TEST(RosterFuzzReplay, DependencyFile) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(ROSTER_FUZZ_DIR "/dpd", PfFuzzDependencyFile).empty());
}
TEST(RosterFuzzReplay, ModuleDefinitionFile) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(ROSTER_FUZZ_DIR "/def", PfFuzzModuleDefinitionFile).empty());
}
TEST(RosterFuzzReplay, Makefile) { EXPECT_FALSE(pftest::ReplayFuzzFolder(ROSTER_FUZZ_DIR "/mak", PfFuzzProjectMakefile).empty()); }
