// The wizard as a user works it, through scripted sessions (tests/wizard/NAME.pfs): what it showed
// is compared with the kept transcript, and what it wrote and handed over with what it should.
#include <gtest/gtest.h>

#include <windows.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pfi/gdi_internal.h"
#include "pftest.h"
#include "receiver.h"

extern char** environ;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the wizard with the script; answers pfrun's exit code and keeps the transcript, with the
// test's folder named "<dir>".
int RunWizard(const pftest::TempDir& dir, const std::string& script, const std::vector<std::string>& args,
              std::string* transcript) {
  std::vector<std::string> argv = {PFRUN_PATH, "--script", std::string(SPROUT_TESTDATA) + "/wizard/" + script + ".pfs",
                                   "--transcript", dir.host(script + ".txt"), "--timeout", "30000", "--", SPROUT_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, o);
  std::string text = ReadText(dir.host(script + ".txt"));
  for (const std::string& form : {dir.win(), dir.win().substr(0, 2) + std::regex_replace(dir.win().substr(2), std::regex("\\\\"), "\\\\")}) {
    for (size_t at = 0; (at = text.find(form, at)) != std::string::npos;) text.replace(at, form.size(), "<dir>");
  }
  *transcript = text;
  if (r.code != 0) ADD_FAILURE() << r.out << "\n" << text;
  return r.code;
}

TEST(SproutWizard, PagesRefuseWhatTheyCannotTake) {
  pftest::TempDir dir;
  std::string transcript;
  RunWizard(dir, "refusals", {"/PROJECTNAME:" + dir.win("Hello")}, &transcript);
  pftest::ExpectGolden(transcript, std::string(SPROUT_TESTDATA) + "/wizard/refusals.transcript");
  // Nothing was generated.
  EXPECT_FALSE(dir.exists("Hello.prj"));
  EXPECT_FALSE(dir.exists("hello.cpp"));
}

TEST(SproutWizard, AProjectNameInAFolderThatIsNotThereIsIgnored) {
  pftest::TempDir dir;
  std::string transcript;
  RunWizard(dir, "command_line", {"/PROJECTNAME:" + dir.win("nothere\\Hello")}, &transcript);
  pftest::ExpectGolden(transcript, std::string(SPROUT_TESTDATA) + "/wizard/command_line.transcript");
}

TEST(SproutWizard, AProjectNameInAFolderWithABlankIsTaken) {
  pftest::TempDir dir;
  dir.mkdir("my work");
  std::string transcript;
  RunWizard(dir, "folder_with_blank", {"/PROJECTNAME:" + dir.win("my work\\Hello")}, &transcript);
  pftest::ExpectGolden(transcript, std::string(SPROUT_TESTDATA) + "/wizard/folder_with_blank.transcript");
}

// The share of a window picture's pixels inside (left, top)-(right, bottom) that are white.
double WhiteShare(const std::string& png, int left, int top, int right, int bottom) {
  std::ifstream f(png, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  if (!pf::gdi::DecodePng(bytes, width, height, pixels)) return -1;
  int white = 0, all = 0;
  for (int y = top; y < std::min(bottom, height); ++y)
    for (int x = left; x < std::min(right, width); ++x) {
      white += (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == 0xFFFFFF;
      ++all;
    }
  return all ? static_cast<double>(white) / all : -1;
}

TEST(SproutWizard, EveryPageShowsItsControls) {
  pftest::TempDir dir;
  std::string transcript;
  ASSERT_EQ(RunWizard(dir, "pages", {"/PROJECTNAME:" + dir.win("Hello")}, &transcript), 0);
  // The step list, on every page at the same place: a white box with the steps' names in it.
  for (const char* shot : {"page1.png", "page2.png", "page3.png", "page4.png", "page5.png", "page6.png", "again1.png"})
    EXPECT_GT(WhiteShare(dir.host(shot), 16, 52, 134, 160), 0.5) << shot << " does not show the step list";
}

// The receiver stands in for the environment's main window.
TEST(SproutWizard, AFileRenamedOnPage5IsTheFileGeneratedInANewFolder) {
  pftest::TempDir dir;
  dir.mkdir("work");
  pid_t pid = -1;
  HWND window = sprouttest::StartReceiver(dir, "record.txt", &pid);
  ASSERT_NE(window, nullptr);
  std::string transcript;
  RunWizard(dir, "rename_file", {"/PROJECTNAME:" + dir.win("work\\Hello")}, &transcript);
  sprouttest::StopReceiver(window, pid);
  pftest::ExpectGolden(transcript, std::string(SPROUT_TESTDATA) + "/wizard/rename_file.transcript");
  EXPECT_TRUE(dir.exists("work/made/SDIAPP/main.cpp"));
  EXPECT_FALSE(dir.exists("work/made/SDIAPP/hello.cpp"));
  EXPECT_NE(ReadText(dir.host("work/made/SDIAPP/Hello.prj")).find("0 0 0 0 0 \"main.cpp\" \"\""), std::string::npos);
  const std::string record = std::regex_replace(ReadText(dir.host("record.txt")), std::regex(" atom=[0-9]+"), "");
  const std::string base = dir.win("work\\made\\SDIAPP\\Hello");
  EXPECT_NE(record.find("0x825 wParam=0x302 text=\"" + base + ".opn\" -> 1\n0x802 wParam=0x0 text=\"" + base + ".prj\" -> 1"),
            std::string::npos)
      << record;
}

}  // namespace
