// pe-run's image checks on the kit's program made hostile one field at a time: each is refused
// with its reason (the runner once followed such fields into a segmentation fault), and the
// program itself passes. The fuzz target's corpus and findings are replayed here too.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pffuzz.h"

extern "C" {
#include "peimage.h"
}

// Tests the image checks from three sides. PeCheck runs the header, copy and directory steps on a
// file in memory, and a table of patches expects the exact reason for each damaged field. A second
// test starts the real runner under the emulator and looks for the reason in its error output. The
// last one feeds stored files through the fuzz target declared here. Tests whose program or
// emulator is not available are skipped.
int PfFuzzPeImage(const uint8_t* data, size_t size);

namespace {

// Answers null when both checks pass, else the first reason. The image buffer can be made only
// after the headers hold, because its size comes from them.
const char* PeCheck(const std::vector<unsigned char>& f) {
  pe_layout l{};
  if (const char* why = pe_readHeaders(f.data(), static_cast<unsigned>(f.size()), &l)) return why;
  std::vector<unsigned char> img(l.size, 0);
  pe_copySections(f.data(), static_cast<unsigned>(f.size()), &l, img.data());
  return pe_checkDirectories(img.data(), &l);
}

// Writes the lowest byte first, as PE fields are stored: 0x200 becomes 00 02 00 00.
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

TEST(PeImageChecks, HostileFieldsOfARealProgramAreRefusedWithTheirReason) {
#ifndef PF_W32DBG_KIT_DIR
  GTEST_SKIP() << "the test kit is not built (clang and lld missing)";
#else
  std::ifstream in(std::string(PF_W32DBG_KIT_DIR) + "/hello.exe", std::ios::binary);
  const std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(image.size(), 0x400u);
  // The unpatched program has to pass, or a refusal below would prove nothing about the patched
  // field.
  ASSERT_EQ(PeCheck(image), nullptr);
  // The optional header is taken as 224 bytes: 96 of fixed fields and 16 directories of 8 bytes.
  // The section table follows it.
  const uint32_t pe = image[0x3C] | image[0x3D] << 8, opt = pe + 0x18, dirs = opt + 96, sec = opt + 224;
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer; each gets the same four
    // file offsets and uses the ones it needs.
    void (*patch)(std::vector<unsigned char>&, uint32_t pe, uint32_t opt, uint32_t dirs, uint32_t sec);
    const char* reason;
  } cases[] = {
      {"import directory far outside", [](auto& b, uint32_t, uint32_t, uint32_t d, uint32_t) { Put32(b, d + 8, 0x7FFF0000u); },
       "the import directory lies outside the image"},
      {"relocations past the image", [](auto& b, uint32_t, uint32_t, uint32_t d, uint32_t) { Put32(b, d + 40, 0x1000); Put32(b, d + 44, 0x7FFFFFFFu); },
       "the relocations lie outside the image"},
      {"65,535 sections", [](auto& b, uint32_t p, uint32_t, uint32_t, uint32_t) { Put16(b, p + 6, 0xFFFF); },
       "the section count is out of range"},
      {"a section copy that wraps", [](auto& b, uint32_t, uint32_t, uint32_t, uint32_t s) { Put32(b, s + 20, 0xFFFFFF00u); Put32(b, s + 16, 0x200); },
       "a section's bytes lie past the end of the file"},
      {"a section beyond the image", [](auto& b, uint32_t, uint32_t, uint32_t, uint32_t s) { Put32(b, s + 12, 0xFFFFF000u); },
       "a section lies outside the image"},
      {"PE header past the end", [](auto& b, uint32_t, uint32_t, uint32_t, uint32_t) { Put32(b, 0x3C, 0xFFFFFFF0u); },
       "the PE header lies past the end of the file"},
      {"an image size of 4 GB", [](auto& b, uint32_t, uint32_t o, uint32_t, uint32_t) { Put32(b, o + 56, 0xFFFFF000u); },
       "the image size is out of range"},
      {"too many data directories", [](auto& b, uint32_t, uint32_t o, uint32_t, uint32_t) { Put32(b, o + 92, 0x10000); },
       "the data directories do not fit the optional header"},
      {"the entry point outside", [](auto& b, uint32_t, uint32_t o, uint32_t, uint32_t) { Put32(b, o + 16, 0x7FFFFFFFu); },
       "the entry point lies outside the image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that one patch does not show up in the next.
    std::vector<unsigned char> b = image;
    c.patch(b, pe, opt, dirs, sec);
    // The wrapping section copy shows why the checks add in 64 bits: 0xFFFFFF00 + 0x200 would be
    // 0x100 in 32 bits and look as if it lay inside the file.
    const char* why = PeCheck(b);
    // Stops here on null, so that the comparison below has a text to work on.
    ASSERT_NE(why, nullptr);
    EXPECT_STREQ(why, c.reason);
  }
#endif
}

// The runner itself refuses such a file with the system's message and an exit code, before any of
// it runs (it once ended with a segmentation fault and no message).
TEST(PeImageChecks, TheRunnerRefusesAHostileImageWithAMessage) {
#ifndef PF_PERUN_PATH
  GTEST_SKIP() << "pe-run is not built (clang and lld missing)";
#else
  const std::string qemu = "/usr/bin/qemu-i386";
  if (access(qemu.c_str(), X_OK) != 0) GTEST_SKIP() << "qemu-i386 is missing";
  const std::string image = std::string(PERUN_FUZZ_DIR) + "/image/findings/import-directory-past-image.exe";
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's error output goes into the pipe, and its copy of the reading end is closed.
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  std::vector<std::string> args = {qemu, PF_PERUN_PATH, image, "hostile.exe"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, qemu.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  // While the parent held the writing end open, the read loop below would not see the end of the
  // output.
  close(err[1]);
  std::string text;
  char buf[512];
  // The pipe is drained before waitpid; waiting first could block both sides if the child filled
  // the pipe.
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // An exit code, even a failing one, is wanted here; an end by a signal would mean that the
  // runner crashed on the file.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(text.find("not a valid Win32 application (the import directory lies outside the image)"), std::string::npos)
      << text;
#endif
}

TEST(PeImageChecks, FuzzCorpusAndFindingsReplay) {
  // The test fails when the replay gives an empty answer.
  EXPECT_FALSE(pftest::ReplayFuzzFolder(PERUN_FUZZ_DIR "/image", PfFuzzPeImage).empty());
}

}  // namespace
