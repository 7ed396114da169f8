// The editor's fuzz targets (key files, macro files, the macro manager's file, options files)
// replay their seed corpora and every input that ever made one fail.
#include <gtest/gtest.h>

#include "pffuzz.h"

int PfFuzzKeyFile(const uint8_t* data, size_t size);
int PfFuzzMacroFile(const uint8_t* data, size_t size);
int PfFuzzMacroManagerFile(const uint8_t* data, size_t size);
int PfFuzzEditorOptionsFile(const uint8_t* data, size_t size);

TEST(QuillFuzzReplay, KeyFiles) { EXPECT_FALSE(pftest::ReplayFuzzFolder(QUILL_FUZZ_DIR "/keys", PfFuzzKeyFile).empty()); }
TEST(QuillFuzzReplay, MacroFiles) { EXPECT_FALSE(pftest::ReplayFuzzFolder(QUILL_FUZZ_DIR "/macros", PfFuzzMacroFile).empty()); }
TEST(QuillFuzzReplay, ManagerFiles) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(QUILL_FUZZ_DIR "/manager", PfFuzzMacroManagerFile).empty());
}
TEST(QuillFuzzReplay, OptionsFiles) {
  EXPECT_FALSE(pftest::ReplayFuzzFolder(QUILL_FUZZ_DIR "/options", PfFuzzEditorOptionsFile).empty());
}
