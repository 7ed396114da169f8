// The start-up launcher: its picture-file reader, the logo window in both modes (geometry, the
// frames and the logo's first pixel; PNG snapshots kept in pftest::SnapshotDir("porch")), and, run as the
// user meets it under a script, what it starts, with which arguments, and its refusals (transcripts
// kept in PORCH_GOLDEN_DIR; PF_UPDATE_GOLDEN=1 keeps new ones).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "porch.h"

// Tests the launcher in two ways. The PictureFile and LogoWindow tests call its functions in this
// process: ParseDib on a real logo and on spoilt copies, then ChooseLogo and CreateLogoWindow,
// with pixels read back from the window. The Launch tests instead copy the built launcher and its
// library into a temporary bin folder, run it under PFRUN_PATH with a script and judge the
// transcript. Window handles and folder names are replaced before a transcript is compared with
// the kept one, and the environment declared here is passed on to each spawned process.
extern char** environ;

namespace {

// A missing file gives a text rather than an empty string, so the waits below can tell a file that
// is not there yet from an empty one.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(missing)";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read or run at once.
void WriteHost(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void Put32(std::string& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A 24-bit picture of the logo's size: a blue-to-green ramp, bottom-up rows; its top-left pixel
// is pure red so that it tells the picture from the built-in bitmap.
std::string Picture(int w, int h) {
  // Rounds a row up to a multiple of four bytes: 519 * 3 = 1557 becomes 1560.
  int stride = (w * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header. Everything starts as zero, so the
  // fields not written below say no compression and no palette.
  std::string b(54 + static_cast<std::size_t>(stride * h), '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  Put32(b, 22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Row y = 0 goes last in the file, because a positive height means that the rows are stored
      // bottom-up.
      std::size_t at = 54 + static_cast<std::size_t>((h - 1 - y) * stride + x * 3);
      bool corner = x == 0 && y == 0;
      b[at] = static_cast<char>(corner ? 0 : 255 - x * 255 / w);  // blue
      b[at + 1] = static_cast<char>(corner ? 0 : y * 255 / h);    // green
      b[at + 2] = static_cast<char>(corner ? 255 : 40);           // red
    }
  return b;
}

TEST(PictureFile, ReadsTheLogoAndRefusesInconsistentFiles) {
  std::string logo = ReadHost(std::string(CREST_DIR) + "/idelogo.bmp");
  porch::sDib dib;
  ASSERT_TRUE(porch::ParseDib(logo, dib));
  EXPECT_EQ(dib.width, 519);
  EXPECT_EQ(dib.height, 150);
  EXPECT_EQ(dib.bitsPerPixel, 8);
  EXPECT_EQ(dib.colors, 256);
  EXPECT_EQ(dib.bits.size(), 520u * 150u);
  struct Broken {
    const char* what;
    std::size_t at;  // where to write, or npos to cut the file
    uint32_t value;
  };
  // Each row spoils a single property of the good file, so that a refusal can be put down to it.
  // For example, 300 palette entries exceed the limit of 256, and 151 rows need 520 bytes more
  // than the 150 rows do.
  const Broken kBroken[] = {
      {"not a bitmap file", 0, 0x00004D5A},
      {"header size past the file", 14, 0x10000000},
      {"header too small", 14, 12},
      {"300 palette entries", 46, 300},
      {"rows beyond the file", 22, 151},
      {"a width that overflows the rows", 18, 0x40000000},
      {"compressed", 30, BI_RLE8},
      {"16 bits per pixel", 28, (16u) | (0u << 16)},
      {"bits offset past the file", 10, 0x7FFFFFFF},
      {"zero height", 22, 0},
      {"cut short", std::string::npos, 0},
  };
  for (const Broken& c : kBroken) {
    std::string bad = logo;
    if (c.at == std::string::npos) {
      bad.resize(bad.size() - 100);
    } else if (c.at == 0) {
      bad[0] = 'M';
      bad[1] = 'Z';
    } else if (c.at == 28) {
      // The depth is a 16-bit field at 28; a 32-bit write would also reach into the compression
      // field at 30.
      bad[28] = 16;
      bad[29] = 0;
    } else {
      Put32(bad, c.at, c.value);
    }
    porch::sDib out;
    EXPECT_FALSE(porch::ParseDib(bad, out)) << c.what;
  }
}

struct LogoCase {
  // Names both the test case and its PNG, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* picture;  // "good", "bad" or none
  int bitsPerPixel;
  bool pictureMode;
};

class LogoWindow : public ::testing::TestWithParam<LogoCase> {};

TEST_P(LogoWindow, IsSizedFramedAndShowsTheChosenLogo) {
  const LogoCase& c = GetParam();
  pftest::TempDir dir;
  if (c.picture && std::strcmp(c.picture, "good") == 0) WriteHost(dir.host("QOVLOGO.DAT"), Picture(519, 150));
  // Cut to 3000 bytes, the headers are whole but the 234000 bytes of pixels are not, so ParseDib
  // refuses the file.
  if (c.picture && std::strcmp(c.picture, "bad") == 0) WriteHost(dir.host("QOVLOGO.DAT"), Picture(519, 150).substr(0, 3000));
  // The window procedure keeps a pointer to the logo, so it is static to outlive the window even
  // when an ASSERT leaves the test early. The assignment clears what the previous case left.
  static porch::sLogo logo;
  logo = porch::sLogo();
  ASSERT_TRUE(porch::ChooseLogo(dir.win("") + "\\", c.bitsPerPixel, logo));
  EXPECT_EQ(logo.pictureMode, c.pictureMode);
  EXPECT_EQ(logo.width, 519);
  EXPECT_EQ(logo.height, 150);
  HWND hwnd = porch::CreateLogoWindow(&logo);
  ASSERT_NE(hwnd, nullptr);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 526);
  EXPECT_EQ(r.bottom - r.top, 157);
  char cls[64] = {}, title[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  GetWindowTextA(hwnd, title, sizeof title);
  EXPECT_STREQ(cls, "Peerline IDE Startup Logo Class");
  EXPECT_STREQ(title, "Vantorix C++");
  std::string png = pftest::SnapshotDir("porch") + "/logo-" + c.name + ".png";
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(hwnd, png));
  HDC dc = GetDC(hwnd);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "the raised frame's top left";
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(128, 128, 128)) << "the sunken frame's top left";
  // The sunken frame starts at 3 and is 521 by 152, so its last pixel is at 3 + 520 = 523 and 3 +
  // 151 = 153.
  EXPECT_EQ(GetPixel(dc, 523, 153), RGB(255, 255, 255)) << "the sunken frame's bottom right";
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(192, 192, 192)) << "the background between the frames";
  COLORREF first = GetPixel(dc, 4, 4);
  if (c.pictureMode) {
    EXPECT_EQ(first, RGB(255, 0, 0)) << "the picture's top-left pixel";
  } else {
    ASSERT_NE(logo.memory, nullptr);
    EXPECT_EQ(first, GetPixel(logo.memory, 0, 0)) << "the bitmap's top-left pixel";
    EXPECT_EQ(first, RGB(8, 24, 80)) << "the logo's first colour";
  }
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
}

// The second case has a good picture file but only 4 bits per pixel, which must lead to the
// built-in bitmap.
const LogoCase kLogoCases[] = {
    {"picture", "good", 32, true},
    {"sixteen_colours", "good", 4, false},
    {"no_picture_file", nullptr, 32, false},
    {"bad_picture_file", "bad", 32, false},
};

INSTANTIATE_TEST_SUITE_P(Porch, LogoWindow, ::testing::ValuesIn(kLogoCases),
                         [](const ::testing::TestParamInfo<LogoCase>& info) { return std::string(info.param.name); });

// ---- The program as the user starts it ----

class Launch : public ::testing::Test {
 protected:
  pftest::TempDir dir;
  std::string bin;

  void SetUp() override {
    // The launcher looks for the main program beside itself, so each test gets a folder of its
    // own. The main program is left out here and copied by the tests that need it; without it the
    // launch fails.
    bin = dir.host("bin");
    mkdir(bin.c_str(), 0755);
    Copy(PORCH_PATH, bin + "/porch");
    Copy(CREST_PATH, bin + "/libcrest.so");
  }
  static void Copy(const std::string& from, const std::string& to) {
    WriteHost(to, ReadHost(from));
    // A newly written file has no execute permission.
    chmod(to.c_str(), 0755);
  }
  pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.push_back(*e);
    envText.insert(envText.end(), env.begin(), env.end());
    // The pointers are taken only once the strings are all in place: a vector that grows moves its
    // strings, which could leave earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The transcript and files of a run as kept: the test folder as @WORK@ (also in its escaped form
  // inside quotes), the logo window's handle as <handle>.
  std::string Kept(std::string text) const {
    auto replaceAll = [&text](const std::string& from, const std::string& to) {
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    std::string win = dir.win(), escaped;
    for (char c : win) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    replaceAll(escaped, "@WORK@");
    replaceAll(win, "@WORK@");
    for (std::size_t at = text.find("/NOLOGO:"); at != std::string::npos; at = text.find("/NOLOGO:", at + 1)) {
      // 8 is the length of "/NOLOGO:". The digits after it can differ from run to run, and when
      // they reach the end of the text, the find answers npos.
      std::size_t end = text.find_first_not_of("0123456789", at + 8);
      text.replace(at + 8, (end == std::string::npos ? text.size() : end) - at - 8, "<handle>");
    }
    return text;
  }
  void ExpectGolden(const std::string& name, const std::string& got) const {
    pftest::ExpectGolden(Kept(got), std::string(PORCH_GOLDEN_DIR) + "/" + name + ".golden");
  }
  // Runs the launcher under a script; answers its transcript.
  std::string RunPorch(const std::string& steps, std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    WriteHost(dir.host("steps.pfs"), steps);
    std::vector<std::string> all = {PFRUN_PATH, "--script", dir.host("steps.pfs"), "--transcript", dir.host("transcript.txt"),
                                    "--", bin + "/porch"};
    all.insert(all.end(), args.begin(), args.end());
    Wait(Spawn(all, env));
    return ReadHost(dir.host("transcript.txt"));
  }
};

TEST_F(Launch, StartsTheMainProgramWithTheLogoHandleAndItsOwnArguments) {
  Copy(FAKE_ATRIUM_PATH, bin + "/atrium");
  // The argument with a space shows whether the quoting keeps it in one piece.
  std::string shown = RunPorch("", {"C:\\work\\demo.prj", "two words", "/X"});
  EXPECT_NE(shown.find("create <Peerline IDE Startup Logo Class> \"Vantorix C++\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("hide <Peerline IDE Startup Logo Class>"), std::string::npos) << shown;
  EXPECT_NE(shown.find("exit 0"), std::string::npos) << shown;
  // The fake program writes its file only after the logo has gone, so the launcher may have ended
  // before the file is there.
  pftest::WaitUntil([&] { return ReadHost(bin + "/argv.txt") != "(missing)"; });
  std::string argv = ReadHost(bin + "/argv.txt");
  std::istringstream lines(argv);
  std::string nologo, a1, a2, a3, extra;
  std::getline(lines, nologo);
  std::getline(lines, a1);
  std::getline(lines, a2);
  std::getline(lines, a3);
  EXPECT_EQ(nologo.rfind("/NOLOGO:", 0), 0u) << argv;
  EXPECT_GT(std::strtoul(nologo.c_str() + 8, nullptr, 10), 0ul) << argv;
  EXPECT_EQ(nologo.find_first_not_of("0123456789", 8), std::string::npos) << "a decimal handle: " << argv;
  EXPECT_EQ(a1, "C:\\work\\demo.prj");
  EXPECT_EQ(a2, "two words");
  EXPECT_EQ(a3, "/X");
  std::string during, after;
  std::getline(lines, during);
  std::getline(lines, after);
  EXPECT_EQ(during, "logo while starting: up") << argv;
  EXPECT_EQ(after, "logo after the first wait: gone") << argv;
  EXPECT_FALSE(std::getline(lines, extra)) << argv;
  ExpectGolden("launch", "transcript:\n" + shown + "argv.txt of the started program:\n" + argv);
}

TEST_F(Launch, WithoutTheMainProgramItSaysSo) {
  std::string shown = RunPorch("answer box \"Vantorix C++\" OK\n", {});
  // The missing program gives system error 2, which StartMainProgram returns unchanged and OnStart
  // prints in hexadecimal.
  EXPECT_NE(shown.find("box \"Vantorix C++\" \"Kelm load failed (0x2).\" MB_OK|MB_ICONHAND -> IDOK"), std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("process "), std::string::npos) << shown;
  ExpectGolden("missing", shown);
}

TEST_F(Launch, RefusesAnOlderSystem) {
  std::string shown = RunPorch("answer box \"Vantorix C++\" OK\n", {}, {"PF_WINVER=Win32s31"});
  EXPECT_NE(shown.find("box \"Vantorix C++\" \"Vantorix C++ requires Windows NT or Windows 95.\" MB_OK|MB_ICONHAND -> IDOK"),
            std::string::npos)
      << shown;
  // The version is checked before the logo is chosen, so no window may appear.
  EXPECT_EQ(shown.find("create <Peerline IDE Startup Logo Class>"), std::string::npos) << shown;
  EXPECT_NE(shown.find("exit 0"), std::string::npos) << shown;
  ExpectGolden("oldsystem", shown);
}

TEST_F(Launch, BringsARunningEnvironmentForwardInsteadOfStartingAnother) {
  // The main program is there and could be started, so a missing argv.txt tells that it was not.
  Copy(FAKE_ATRIUM_PATH, bin + "/atrium");
  pid_t receiver = Spawn({RECEIVER_PATH, dir.win("record.txt"), "Vantorix C++", "--minimised"});
  // Closes the receiver's window and collects its process on each way out of the test, a failed
  // ASSERT included.
  struct Closer {
    pid_t pid;
    ~Closer() {
      if (HWND w = FindWindowA("Peerline Dbgr Class", nullptr)) PostMessageA(w, WM_CLOSE, 0, 0);
      waitpid(pid, nullptr, 0);
    }
  } closer{receiver};
  // Without a window to find, the launcher would start the main program instead, so the test waits
  // until the receiver has recorded its own.
  pftest::WaitUntil([&] { return ReadHost(dir.host("record.txt")).find("window ") != std::string::npos; });
  ASSERT_NE(ReadHost(dir.host("record.txt")).find("minimised\n"), std::string::npos) << ReadHost(dir.host("record.txt"));
  std::string shown = RunPorch("", {"x.prj"});
  EXPECT_EQ(shown.find("process "), std::string::npos) << "nothing is started:\n" << shown;
  EXPECT_NE(shown.find("destroy <Peerline IDE Startup Logo Class>"), std::string::npos) << shown;
  EXPECT_EQ(ReadHost(bin + "/argv.txt"), "(missing)");
  std::string record;
  // The receiver records these changes in its own process, so they can turn up after the launcher
  // has ended.
  pftest::WaitUntil([&] {
    record = ReadHost(dir.host("record.txt"));
    return record.find("restored\n") != std::string::npos && record.find("activated\n") != std::string::npos;
  });
  std::string after = record.substr(record.find("window "));
  EXPECT_NE(after.find("restored\n"), std::string::npos) << record;
  EXPECT_NE(after.find("activated\n"), std::string::npos) << record;
  std::string states = record;  // without the receiver's own "window N" line
  std::size_t at = states.find("window ");
  states.erase(at, states.find('\n', at) + 1 - at);
  ExpectGolden("forward", "transcript:\n" + shown + "the running environment's window:\n" + states +
                              "argv.txt: " + ReadHost(bin + "/argv.txt") + "\n");
}

}  // namespace
