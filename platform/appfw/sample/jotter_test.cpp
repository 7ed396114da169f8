// Jotter's scripted session: the sample runs under pfrun with testdata/jotter.pfs; the transcript
// must match testdata/jotter.transcript (PF_UPDATE_GOLDEN=1 writes it anew), the note it saved
// must hold what was typed, and the print job and the snapshots must have been written.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "pfi/gdi_internal.h"
#include "pftest.h"

namespace {

std::string JotterRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Window classes the library registers are named after their styles and handles; the transcript
// keeps them out so that it compares equal from run to run.
std::string JotterNormalise(const std::string& transcript) {
  return std::regex_replace(transcript, std::regex("Afx:[0-9a-f:]+"), "Afx:*");
}

std::vector<std::string> JotterLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Runs a session script in the folder and compares its transcript with the kept one of the same
// name (PF_UPDATE_GOLDEN=1 keeps the new one instead).
void JotterSessionIn(const pftest::TempDir& dir, const std::string& name) {
  std::string script = std::string(JOTTER_TESTDATA) + "/" + name + ".pfs";
  std::string out = dir.host("transcript.txt");
  std::string home = dir.host("home");
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.host().c_str()) != 0) _exit(126);
    setenv("PF_HOME", home.c_str(), 1);
    setenv("PF_CLOCK", "virtual", 1);
    execl(PFRUN_PATH, "pfrun", "--script", script.c_str(), "--transcript", out.c_str(), "--", JOTTER_PATH,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::string transcript = JotterNormalise(JotterRead(out));
  std::string golden = std::string(JOTTER_TESTDATA) + "/" + name + ".transcript";
  if (pftest::UpdatingGoldens()) {
    std::ofstream(golden, std::ios::binary) << transcript;
    return;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << transcript;
  std::vector<std::string> want = JotterLines(JotterRead(golden)), got = JotterLines(transcript);
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    std::string w = i < want.size() ? want[i] : "(end of the transcript)";
    std::string g = i < got.size() ? got[i] : "(end of the transcript)";
    if (w != g) {
      ADD_FAILURE() << name << ".transcript differs first at line " << i + 1 << ":\n  expected: " << w
                    << "\n  got:      " << g << "\nwhole transcript:\n" << transcript;
      break;
    }
  }
}

TEST(JotterSession, NewTypeSaveReopenSplitDialogsPrintAndExit) {
  pftest::TempDir dir;
  std::string home = dir.host("home");
  JotterSessionIn(dir, "jotter");

  // The note on disk is what was typed before it was saved, with CR LF line ends; the later
  // change was not saved (the question at exit was answered No).
  EXPECT_EQ(dir.read("note.txt"), "Hello, Jotter!\r\nThe second line.");
  for (const char* png : {"main.png", "split.png", "options.png", "properties.png", "print.png"}) {
    std::string data = dir.read(png);
    ASSERT_GT(data.size(), 8u) << png;
    EXPECT_EQ(data.substr(1, 3), "PNG") << png;
  }
  // One print job of one page, named after the note.
  std::string printed = home + "/printed";
  DIR* d = opendir(printed.c_str());
  ASSERT_NE(d, nullptr) << "no print job under " << printed;
  int jobs = 0;
  std::string job;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // ".", ".." and the spooler's own files
    ++jobs;
    job = name;
  }
  closedir(d);
  EXPECT_EQ(jobs, 1);
  EXPECT_NE(job.find("note.txt"), std::string::npos) << job;
  std::string page = JotterRead(printed + "/" + job + "/page-1.png");
  ASSERT_GT(page.size(), 8u);
  EXPECT_EQ(page.substr(1, 3), "PNG");
  EXPECT_TRUE(JotterRead(printed + "/" + job + "/page-2.png").empty());
}


// The folder of the (last listed) print job the printer wrote under `printed`, or "" when none.
std::string JotterPrintJob(const std::string& printed) {
  DIR* d = opendir(printed.c_str());
  if (!d) return "";
  std::string job;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') job = e->d_name;
  closedir(d);
  return job.empty() ? "" : printed + "/" + job;
}

// Closing the main window while a note prints ends the job unfinished and still ends the program
// (JotterSessionIn checks the exit code 0 and the transcript's end).
TEST(JotterSession, MainWindowClosedWhilePrintingEndsTheProgram) {
  pftest::TempDir dir;
  JotterSessionIn(dir, "jotter_print_close");
  if (pftest::UpdatingGoldens()) return;
  const std::string job = JotterPrintJob(dir.host("home") + "/printed");
  ASSERT_FALSE(job.empty()) << "no print job under " << dir.host("home") << "/printed";
  std::string log = JotterRead(job + "/job.log");
  EXPECT_NE(log.find("aborted after"), std::string::npos) << log;
}

// A line wider than the page prints on as many rows as it needs, all inside the half-inch margins:
// the page has ink in three row bands and none right of its right margin.
TEST(JotterSession, LongLinePrintsWithinTheMargins) {
  pftest::TempDir dir;
  JotterSessionIn(dir, "jotter_print_wrap");
  if (pftest::UpdatingGoldens()) return;
  const std::string job = JotterPrintJob(dir.host("home") + "/printed");
  ASSERT_FALSE(job.empty()) << "no print job under " << dir.host("home") << "/printed";
  const std::string bytes = JotterRead(job + "/page-1.png");
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(pf::gdi::DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), width, height, pixels));
  // The sheet at 300 dots per inch: the printable area starts a quarter inch in, the text half an
  // inch further; the right margin is as wide.
  ASSERT_EQ(width, 2550);
  const int rightMargin = width - 75 - 150;
  int bands = 0, inkRight = 0;
  bool inBand = false;
  for (int y = 0; y < height; ++y) {
    bool ink = false;
    for (int x = 0; x < width; ++x) {
      if ((pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == 0xFFFFFF) continue;
      ink = true;
      if (x > rightMargin) ++inkRight;
    }
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  EXPECT_EQ(bands, 3);
  EXPECT_EQ(inkRight, 0) << "ink right of the right margin";
}

TEST(JotterSession, DrawingInsertedEditedInPlaceSavedReopenedAndEditedAgain) {
  pftest::TempDir dir;
  JotterSessionIn(dir, "jotter_ole");
  for (const char* png : {"active.png", "drawn.png", "reopened.png"}) {
    std::string data = dir.read(png);
    ASSERT_GT(data.size(), 8u) << png;
    EXPECT_EQ(data.substr(1, 3), "PNG") << png;
  }
  // The note with its drawing is a compound file: the text in "Contents", the drawing's storage
  // with Inkpot's class and its own "Contents".
  std::string saved = dir.read("inked.txt");
  ASSERT_GT(saved.size(), 8u);
  EXPECT_EQ(saved.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  std::string py = pftest::PythonWith("olefile");
  if (py.empty()) GTEST_SKIP() << "python3-olefile is not installed: the saved note was not listed";
  const char* script =
      "import sys, olefile\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "for p in sorted(ole.listdir(streams=True, storages=True)):\n"
      "    n = '/'.join(p)\n"
      "    print(n, ole.getclsid(p) if ole.get_type(p) == olefile.STGTY_STORAGE else ole.get_size(p))\n";
  pftest::RunOptions listing;
  listing.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run({py, "-c", script, dir.host("inked.txt")}, listing);
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("Contents "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Embedding 1 6B1D2F40-57A1-4C3E-9E21-0F3A5C7D9B01"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Embedding 1/Contents "), std::string::npos) << r.out;
}

}  // namespace
