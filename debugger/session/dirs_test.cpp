// Configuration directories chosen at start-up, the path parts and the command-line helpers.
#include "dbg/dirs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <windows.h>

#include "dbg/win32dbg.h"

namespace {

// Thrown by the handler the path test installs, so that a failed size check ends in the test
// instead of going on with the call.
struct Fatal : std::runtime_error {
  explicit Fatal(const char* m) : std::runtime_error(m) {}
};

// Gives each test a program directory of its own under the temporary directory, plus the real name
// of the Windows directory. The tests put files in both, and the module's state lasts from test to
// test, so both ends of a test clean up.
class ConfigDirs : public ::testing::Test {
 protected:
  std::string prog, win;
  char oldDir[MAX_PATH] = "";
  void SetUp() override {
    GetCurrentDirectoryA(sizeof oldDir, oldDir);
    char tmp[MAX_PATH], w[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    // The process id keeps runs at the same time out of each other's directory.
    prog = std::string(tmp) + "cfgdirs-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(prog.c_str(), nullptr);
    GetWindowsDirectoryA(w, sizeof w);
    win = w;
    // A leftover file in the Windows directory would change which directory is chosen, so both
    // places are emptied first.
    for (const char* f : {"QOV32.CFG", "QOV.INI", "QOVDEF.OPN", "QN.INI"}) {
      DeleteFileA((prog + "\\" + f).c_str());
      DeleteFileA((win + "\\" + f).c_str());
    }
    // Cleared after GetTempPathA, which itself looks at TMP; left set, it would hide the fallback
    // to the option-file directory.
    SetEnvironmentVariableA("TMP", nullptr);
    // DBG.EXE need not exist, as only the directory part of the path is used.
    Util::SetProgramPath((prog + "\\DBG.EXE").c_str());
  }
  void TearDown() override {
    // Leaves the program directory, which SetupDirectories has made current.
    SetCurrentDirectoryA(oldDir);
    Util::SetProgramPath(nullptr);
    Util::SetWritableProbe(nullptr);
    for (const char* f : {"QOV32.CFG", "QOV.INI", "QOVDEF.OPN"}) DeleteFileA((win + "\\" + f).c_str());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  static std::string Read(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    // A marker instead of an empty string, so that a missing file and an empty one can be told
    // apart.
    if (!f) return "<missing>";
    std::string s;
    for (int c; (c = fgetc(f)) != EOF;) s += char(c);
    fclose(f);
    return s;
  }
  static const std::string& Magic() {
    // The bytes are the two stamp words, low byte first, followed by filler that shows whether the
    // whole file is copied.
    static const std::string m("\x6D\x73\x93\x03rest", 8);  // 29549, 915
    return m;
  }
  struct Dirs {
    std::string cfg, ini, opn, temp;
  };
  static Dirs Current() {
    char a[Util::kDirSize], b[Util::kDirSize], c[Util::kDirSize], d[Util::kDirSize];
    Util::GetCfgDir(a), Util::GetIniDir(b), Util::GetOpnDir(c), Util::GetTempDir(d);
    return {a, b, c, d};
  }
};

TEST_F(ConfigDirs, WritableProgramDirectoryHoldingTheFilesIsUsed) {
  Write(prog + "\\QOV32.CFG", Magic());
  Write(prog + "\\QOV.INI", "[x]\n");
  Write(prog + "\\QOVDEF.OPN", "o");
  Write(prog + "\\QN.INI", "[Environment]\ntmp=\"C:\\My Temp\"\n");
  // Called again here so that the start directory is the one current now, not one recorded by an
  // earlier test.
  Util::AllocDirBuffers();
  Util::SetupDirectories();
  Dirs d = Current();
  char here[MAX_PATH];
  GetCurrentDirectoryA(sizeof here, here);
  EXPECT_EQ(std::string(here), prog);
  EXPECT_EQ(d.cfg, prog);
  EXPECT_EQ(d.ini, prog);
  EXPECT_EQ(d.opn, prog);
  EXPECT_EQ(d.temp, "C:\\My Temp");  // without the quotes
  char start[Util::kDirSize];
  Util::GetStartDir(start);
  EXPECT_EQ(std::string(start), std::string(oldDir));
  EXPECT_EQ(Read(prog + "\\QOV$$$.999"), "<missing>");  // the probe file is gone again

  // A file already in the Windows directory keeps that directory; a wrong option-file stamp does
  // not count. Without an INI entry the temporary directory is TMP, else the option-file directory.
  Write(win + "\\QOV.INI", "[y]\n");
  // The second word is 0x0394, 916 instead of 915, so this file must not hold the directory.
  Write(win + "\\QOV32.CFG", "\x6D\x73\x94\x03");
  // With the INI entry gone, TMP has its turn.
  DeleteFileA((prog + "\\QN.INI").c_str());
  SetEnvironmentVariableA("TMP", "C:\\T");
  Util::SetupDirectories();
  d = Current();
  EXPECT_EQ(d.ini, win);
  EXPECT_EQ(d.cfg, prog);
  EXPECT_EQ(d.temp, "C:\\T");
  SetEnvironmentVariableA("TMP", nullptr);
  Util::SetupDirectories();
  // With neither INI entry nor TMP, the option-file directory is used, here the program directory.
  EXPECT_EQ(Current().temp, prog);
}

TEST_F(ConfigDirs, ReadOnlyProgramDirectoryCopiesMissingFilesToTheWindowsDirectory) {
  Write(prog + "\\QOV32.CFG", Magic());
  Write(prog + "\\QOV.INI", "from program");
  Write(prog + "\\QOVDEF.OPN", "opn");
  Write(win + "\\QOV.INI", "already there");
  // The directory can really be written to; the replaced probe only makes the setup take the other
  // branch.
  Util::SetWritableProbe([] { return false; });
  Util::AllocDirBuffers();
  Util::SetupDirectories();
  Dirs d = Current();
  EXPECT_EQ(d.cfg, win);
  EXPECT_EQ(d.ini, win);
  EXPECT_EQ(d.opn, win);
  // No INI entry and no TMP, so it follows the option-file directory.
  EXPECT_EQ(d.temp, win);
  EXPECT_EQ(Read(win + "\\QOV32.CFG"), Magic());
  // A file already present is not overwritten.
  EXPECT_EQ(Read(win + "\\QOV.INI"), "already there");
  EXPECT_EQ(Read(win + "\\QOVDEF.OPN"), "opn");
  EXPECT_TRUE(Util::IsCfgFileIn(win.c_str()));
  // A missing source is reported as false.
  EXPECT_FALSE(Util::CopyFileToDir("NOSUCH.CFG", win.c_str()));
}

// The start-up takes its platform flags from the system the debugger runs on: the Windows 95
// family has both top bits of its version word set, Win32s only one, and is older than 3.95.
TEST_F(ConfigDirs, StartUpTakesThePlatformFlagsOfTheSystemItRunsOn) {
  const struct {
    const char* system;
    uint8_t platform;
    bool newShell;
  } cases[] = {{"NT", 2, true}, {"95", 1, true}, {"Win32s31", 2, false}, {"Win32sWfW", 2, false}};
  for (const auto& c : cases) {
    setenv("PF_WINVER", c.system, 1);
    // Both flags start from values the case does not expect, so the checks pass only if Init sets
    // them.
    Util::WinPlatform = 0;
    Util::NewShell = !c.newShell;
    Util::Init();
    EXPECT_EQ(Util::WinPlatform, c.platform) << c.system;
    EXPECT_EQ(Util::NewShell, c.newShell) << c.system;
    // Finding the directories does not depend on the system.
    EXPECT_EQ(Current().cfg, prog) << c.system;
    // Init made the program directory current; going back lets the next round start from the same
    // place.
    SetCurrentDirectoryA(oldDir);
  }
  unsetenv("PF_WINVER");
  // Sets the flags again without the variable, since they outlast this test.
  Util::SetPlatformFlags(GetVersion());
  EXPECT_EQ(Util::WinPlatform, 2);
}

TEST(PathParts, SplittingAndCommandLines) {
  // 261 bytes, because the 260 passed below is the last index and not the size.
  char src[261], dest[261];
  strcpy(src, "C:\\A\\B.EXE");
  Util::GetExtension(260, src, 260, dest);
  EXPECT_STREQ(src, "C:\\A\\B");
  EXPECT_STREQ(dest, ".EXE");
  // Filled again, as GetExtension has cut the extension off src.
  strcpy(src, "C:\\A\\B.EXE");
  Util::GetDrive(260, src, 260, dest);
  EXPECT_STREQ(dest, "C:\\A\\");
  EXPECT_STREQ(src, "B.EXE");
  strcpy(src, "C:\\A\\B.EXE");
  Util::GetBaseName(260, src, 260, dest);
  EXPECT_STREQ(dest, "B.EXE");
  EXPECT_STREQ(src, "C:\\A\\B.EXE");

  Win32Dbg::SetFatalHandler([](int, const char* m) { throw Fatal(m); });
  // Twenty bytes with last index 19 is below kDirSize and must be refused before anything is
  // written.
  char small[20];
  try {
    Util::GetBaseName(260, src, 19, small);
    ADD_FAILURE() << "no fatal error";
  } catch (const Fatal& e) {
    EXPECT_STREQ(e.what(), "Buffer size too small for GetBaseName");
  }
  Win32Dbg::SetFatalHandler(nullptr);

  const char* line = "\"a b\" c";
  char arg[64];
  int next = Util::NextArg(line, arg);
  EXPECT_STREQ(arg, "a b");
  EXPECT_EQ(line[next], 'c');
  // The tab, the control character and the two blanks at indexes 1 to 4 are all passed over, which
  // gives 5.
  next = Util::NextArg("x\t\x01  y", arg);
  EXPECT_STREQ(arg, "x");
  EXPECT_EQ(next, 5);

  int pos = -1;
  Util::SkipBlanksAndOptions("  /x /y:z prog", &pos);
  EXPECT_EQ(pos, 10);
  // The leading option is skipped and the arguments after the path are dropped from the text.
  char text[Util::kDirSize] = " /x C:\\W\\P.EXE a b";
  char dir[Util::kDirSize];
  Util::SplitProgramPath(text, dir);
  EXPECT_STREQ(text, "P.EXE");
  EXPECT_STREQ(dir, "C:\\W\\");
  // A network path keeps its two backslashes and gets no drive.
  strcpy(text, "\\\\BOX\\S\\Q.EXE");
  Util::SplitProgramPath(text, dir);
  EXPECT_STREQ(dir, "\\\\BOX\\S\\");
  strcpy(text, "\\W\\Q.EXE");
  Util::SplitProgramPath(text, dir);
  // The letter depends on where the test runs, so only what follows it is compared.
  EXPECT_EQ(std::string(dir).substr(1), ":\\W\\");  // the current drive
  strcpy(text, "C:\\W\\P.EXE");
  char ext[Util::kDirSize];
  Util::SplitExtension(text, ext);
  EXPECT_STREQ(ext, ".EXE");
  EXPECT_STREQ(text, "C:\\W\\P");

  // Quotes go wherever they stand, also several in a row at the end.
  char q[] = "\"C:\\x\"\"\"";
  Util::StripQuotes(q);
  EXPECT_STREQ(q, "C:\\x");
  EXPECT_TRUE(Util::IsBlank(0) && Util::IsBlank('\t') && Util::IsBlank(' '));
  EXPECT_FALSE(Util::IsBlank('a'));
}

TEST(PlatformFlags, VersionWords) {
  struct Case {
    // The low byte is the major version and the next one the minor: 0x5F03 is 3.95, the first 3.x
    // that counts as new, and 0x5A03 is 3.90, just short of it. One top bit alone must still give
    // platform 2.
    uint32_t version;
    uint8_t platform;
    bool newShell;
  } cases[] = {{0x05650004, 2, true},   // 4.0 NT
               {0xC3B60004, 1, true},   // 4.0, both top bits
               {0x80000004, 2, true},   // one top bit only
               {0x00005F03, 2, true},   // 3.95
               {0x00005A03, 2, false},  // 3.90
               {0x00000A03, 2, false}};
  for (const Case& c : cases) {
    Util::SetPlatformFlags(c.version);
    EXPECT_EQ(Util::WinPlatform, c.platform) << std::hex << c.version;
    EXPECT_EQ(Util::NewShell, c.newShell) << std::hex << c.version;
  }
}

}  // namespace
