// Windows paths over the host tree: full names, case-insensitive lookup, drives and connections.
#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "pf/hostpath.h"
#include "pfi/config.h"
#include "pfi/paths.h"
#include "pftest.h"

namespace {

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PF_DRIVES", ("C=/;D=" + tree.host()).c_str(), 1);
    pf::ResetPathsForTests();
    tree.write("a/File.TXT", "x");
    tree.write("a/Sub Dir/deep.c", "y");
    tree.mkdir("b");
  }
  void TearDown() override {
    setenv("PF_DRIVES", pftest::TestDrives().c_str(), 1);  // the test program's own table
    if (chdir((pftest::Tree() + "/pf-work").c_str()) != 0) ADD_FAILURE() << "cannot go back to the private tree";
    pf::ResetPathsForTests();
  }
  pftest::TempDir tree;
};

// Host programs come from the host's search path only (a Windows list or an empty one gives the
// usual folders), the named file passed over; class-path lists become host lists.
TEST_F(Paths, HostProgramsAndHostPathLists) {
  tree.write("bin1/tool", "#!/bin/sh\n");
  tree.write("bin2/tool", "#!/bin/sh\n");
  tree.write("bin2/plain", "not executable");
  chmod(tree.host("bin1/tool").c_str(), 0755);
  chmod(tree.host("bin2/tool").c_str(), 0755);
  const char* saved = std::getenv("PATH");
  const std::string keep = saved ? saved : "";
  setenv("PATH", ("relative:" + tree.host("bin1") + ":" + tree.host("bin2")).c_str(), 1);
  EXPECT_EQ(pf::FindHostProgram("tool"), tree.host("bin1/tool"));
  EXPECT_EQ(pf::FindHostProgram("tool", tree.host("bin1/tool")), tree.host("bin2/tool")) << "the first passed over";
  EXPECT_EQ(pf::FindHostProgram("plain"), "") << "not executable";
  setenv("PATH", "C:\\bin;D:\\tools", 1);
  EXPECT_EQ(pf::FindHostProgram("sh").rfind("/", 0), 0u) << "a Windows list: the usual folders";
  setenv("PATH", keep.c_str(), 1);

  EXPECT_EQ(pf::HostPathList("D:\\a;/usr/share/java/x.jar;;D:\\A\\SUB DIR"),
            tree.host("a") + ":/usr/share/java/x.jar:" + tree.host("a/Sub Dir"));
  EXPECT_EQ(pf::HostPathList(""), "");
}

TEST_F(Paths, FullNamesFollowTheCurrentDirectories) {
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\a"));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\tmp"));  // C: becomes current, D: keeps "D:\a"
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"x.c", "C:\\tmp\\x.c"},
      {"D:y.c", "D:\\a\\y.c"},
      {"D:..\\b", "D:\\b"},
      {"\\rel\\p", "C:\\rel\\p"},
      {"E:rel", "E:\\rel"},
      {"D:\\a\\.\\b\\..\\c", "D:\\a\\c"},
      {"D:/mixed\\seps/x", "D:\\mixed\\seps\\x"},
      {"D:\\a\\name.  ", "D:\\a\\name"},
      {"D:\\a\\dir\\", "D:\\a\\dir\\"},
      {"D:\\..\\..", "D:\\"},
      {"D:", "D:\\a"},
      {"\\\\srv\\share\\x\\..\\y", "\\\\srv\\share\\y"},
      {"\\\\?\\D:\\q", "D:\\q"},
      {"..", "C:\\"},
  };
  for (const Case& c : cases) {
    char buf[MAX_PATH];
    LPSTR part = nullptr;
    DWORD n = GetFullPathNameA(c.in, sizeof buf, buf, &part);
    ASSERT_EQ(n, strlen(c.out)) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
    const char* slash = strrchr(c.out, '\\');
    if (slash[1]) {
      EXPECT_STREQ(part, slash + 1) << c.in;
    } else {
      EXPECT_EQ(part, nullptr) << c.in;
    }
  }
}

TEST_F(Paths, BufferAndLengthRules) {
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\a"));
  char small[4];
  EXPECT_EQ(GetFullPathNameA("D:\\a\\b", sizeof small, small, nullptr), 7u) << "needed size with NUL";
  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 5u);
  char buf[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 4u);
  EXPECT_STREQ(buf, "D:\\a");
  std::string longName = "D:\\" + std::string(300, 'x');
  SetLastError(0);
  EXPECT_EQ(GetFullPathNameA(longName.c_str(), sizeof buf, buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(GetFullPathNameA("", sizeof buf, buf, nullptr), 0u);
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\missing"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\a\\File.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(Paths, LookupIgnoresCaseAndNewNamesKeepTheirCase) {
  pf::HostPath hp;
  ASSERT_EQ(pf::ToHost("D:\\A\\FILE.txt", hp), 0u);
  EXPECT_TRUE(hp.exists);
  EXPECT_EQ(hp.host, tree.host("a/File.TXT"));
  ASSERT_EQ(pf::ToHost("d:/a/sub dir/DEEP.C", hp), 0u);
  EXPECT_EQ(hp.host, tree.host("a/Sub Dir/deep.c"));
  ASSERT_EQ(pf::ToHost("D:\\A\\New.Txt", hp), 0u);
  EXPECT_FALSE(hp.exists);
  EXPECT_TRUE(hp.parentExists);
  EXPECT_EQ(hp.host, tree.host("a/New.Txt"));
  EXPECT_EQ(pf::ToHost("D:\\nowhere\\x.c", hp), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(hp.parentExists);
  EXPECT_EQ(pf::ToHost("D:\\a\\File.TXT\\x", hp), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(pf::ToHost("D:\\a\\x?y", hp), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(pf::ToHost("Q:\\x", hp), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_EQ(pf::ToHost("D:\\b\\nul.txt", hp), 0u);
  EXPECT_TRUE(hp.isDevice);
  EXPECT_EQ(hp.host, "/dev/null");
}

TEST_F(Paths, TwoHostNamesDifferingInCaseResolveToTheFirst) {
  tree.write("b/read.me", "1");
  tree.write("b/READ.ME", "2");
  pf::HostPath hp;
  ASSERT_EQ(pf::ToHost("D:\\b\\Read.Me", hp), 0u);
  EXPECT_EQ(hp.host, tree.host("b/READ.ME"));
  ASSERT_EQ(pf::ToHost("D:\\b\\read.me", hp), 0u);
  EXPECT_EQ(hp.host, tree.host("b/read.me")) << "the exact name wins";
}

TEST_F(Paths, LookupsWithoutCaseSeeChangesToTheFolder) {
  // Age the folder so that its listing is kept between lookups, then change it.
  tree.write("old/Keep.TXT", "1");
  tree.write("old/Gone.TXT", "2");
  timespec past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.host("old").c_str(), past, 0), 0);
  pf::HostPath hp;
  ASSERT_EQ(pf::ToHost("D:\\OLD\\gone.txt", hp), 0u);
  EXPECT_TRUE(hp.exists);
  ASSERT_EQ(std::remove(tree.host("old/Gone.TXT").c_str()), 0);
  ASSERT_EQ(pf::ToHost("D:\\OLD\\gone.txt", hp), 0u);
  EXPECT_FALSE(hp.exists) << "a removed name is not found from an old listing";
  tree.write("old/Fresh.TXT", "3");
  ASSERT_EQ(pf::ToHost("D:\\old\\FRESH.txt", hp), 0u);
  EXPECT_TRUE(hp.exists);
  EXPECT_EQ(hp.host, tree.host("old/Fresh.TXT"));
  ASSERT_EQ(pf::ToHost("d:\\OLD\\KEEP.txt", hp), 0u);
  EXPECT_EQ(hp.host, tree.host("old/Keep.TXT"));
}

// A large folder just written, as a build or an import leaves it: its listing is read once and
// kept, yet names made or removed by this program or by others, in any case, are seen at once.
TEST_F(Paths, LookupsInAFolderJustWrittenSeeEveryChange) {
  constexpr int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i) tree.write("big/Src" + std::to_string(i) + ".Cpp", "");
  pf::HostPath hp;
  for (int i = 0; i < kFiles; i += 97) {
    std::string n = std::to_string(i);
    ASSERT_EQ(pf::ToHost("D:\\BIG\\sRC" + n + ".cPP", hp), 0u);
    EXPECT_TRUE(hp.exists) << n;
    EXPECT_EQ(hp.host, tree.host("big/Src" + n + ".Cpp"));
    ASSERT_EQ(pf::ToHost("D:\\big\\src" + n + ".h", hp), 0u);
    EXPECT_FALSE(hp.exists) << n;
  }
  struct Step {
    const char* hostName;  // the host name made by others (the program makes the name it is given)
    const char* asked;     // the Windows name looked up afterwards
    bool remove;           // the name found is removed
    bool byProgram;        // made under the name the layer answers, as the program's own files are
  } steps[] = {
      {"big/New.H", "D:\\BIG\\NEW.h", false, false},       {"big/New.H", "D:\\big\\new.H", true, false},
      {"big/Mine.Obj", "D:\\big\\MINE.OBJ", false, true},  {"big/Mine.Obj", "d:\\Big\\mine.obj", true, true},
      {"big/Src7.Cpp", "D:\\BIG\\src7.CPP", true, false},  {"big/SRC7.CPP", "D:\\big\\src7.cpp", false, false},
      {"big/Again.H", "D:\\BIG\\again.h", false, false},   {"big/Again.H", "D:\\BIG\\AGAIN.H", true, true},
  };
  // A name added in the same tick as the folder's last change leaves the folder's time as it was.
  // The folder's time is set ahead so that its listing is surely read within that tick.
  timespec ahead[2] = {{time(nullptr) + 10, 0}, {time(nullptr) + 10, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.host("big").c_str(), ahead, 0), 0);
  struct stat before;
  ASSERT_EQ(stat(tree.host("big").c_str(), &before), 0);
  ASSERT_EQ(pf::ToHost("D:\\BIG\\SAME.TICK", hp), 0u);
  ASSERT_FALSE(hp.exists);
  tree.write("big/Same.Tick", "");
  timespec same[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.host("big").c_str(), same, 0), 0);
  ASSERT_EQ(pf::ToHost("D:\\BIG\\SAME.TICK", hp), 0u);
  EXPECT_TRUE(hp.exists) << "a listing read in the folder's last tick is read again";
  for (int round = 0; round < 3; ++round) {
    for (const Step& st : steps) {
      SCOPED_TRACE(std::string(st.asked) + (st.remove ? " removed" : " made") + " round " + std::to_string(round));
      // Ask once before the change so that the folder's listing is the one kept.
      ASSERT_EQ(pf::ToHost(st.asked, hp), 0u);
      ASSERT_EQ(hp.exists, st.remove);
      std::string made = st.byProgram ? hp.host : tree.host(st.hostName);
      if (st.remove) {
        ASSERT_EQ(std::remove(hp.host.c_str()), 0);  // the name the layer found
      } else {
        std::FILE* f = std::fopen(made.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
      }
      ASSERT_EQ(pf::ToHost(st.asked, hp), 0u);
      EXPECT_EQ(hp.exists, !st.remove);
      if (!st.remove) {
        EXPECT_EQ(hp.host, made);
      }
    }
    // Again on an old folder, whose listing is trusted without reading it again.
    timespec past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.host("big").c_str(), past, 0), 0);
  }
}

TEST_F(Paths, ReverseMappingPrefersTheLongestDrive) {
  EXPECT_EQ(pf::ToWindows(tree.host("a/File.TXT")), "D:\\a\\File.TXT");
  EXPECT_EQ(pf::ToWindows(tree.host()), "D:\\");
  EXPECT_EQ(pf::ToWindows("/usr/lib/../bin"), "C:\\usr\\bin");
  EXPECT_EQ(pf::ToWindows("/"), "C:\\");
  EXPECT_EQ(pf::DriveMask(), (1u << 2) | (1u << 3));
  pf::SetDrive('C', "");
  EXPECT_EQ(pf::ToWindows("/usr"), "Z:\\usr") << "the host root always has a name";
}

TEST_F(Paths, ConnectionsNameSharesWithoutCase) {
  pf::SetConnection("BuildBox", "Src", tree.host("a"));
  pf::HostPath hp;
  ASSERT_EQ(pf::ToHost("\\\\buildbox\\SRC\\file.txt", hp), 0u);
  EXPECT_EQ(hp.host, tree.host("a/File.TXT"));
  EXPECT_EQ(pf::ToHost("\\\\other\\src\\x", hp), static_cast<DWORD>(ERROR_BAD_NETPATH));
  ASSERT_TRUE(SetCurrentDirectoryA("\\\\BuildBox\\Src\\Sub Dir"));
  char buf[MAX_PATH];
  GetFullPathNameA("\\top.c", sizeof buf, buf, nullptr);
  EXPECT_STREQ(buf, "\\\\BuildBox\\Src\\top.c");
}

TEST_F(Paths, DrivesThatAreConnections) {
  setenv("PF_DRIVES", ("C=/;D=" + tree.host() + ";N=\\\\Build\\Src;\\\\BUILD\\src=" + tree.host("a")).c_str(), 1);
  pf::ResetPathsForTests();
  EXPECT_EQ(pf::DriveRemoteName('n'), "\\\\Build\\Src");
  EXPECT_EQ(pf::DriveRemoteName('D'), "");
  EXPECT_EQ(pf::DriveFolder('N'), tree.host("a"));
  pf::HostPath hp;
  ASSERT_EQ(pf::ToHost("N:\\file.txt", hp), 0u);
  EXPECT_EQ(hp.host, tree.host("a/File.TXT"));
  ASSERT_EQ(pf::ToHost("\\\\build\\SRC\\file.txt", hp), 0u);
  EXPECT_EQ(hp.host, tree.host("a/File.TXT"));
  EXPECT_EQ(pf::ToWindows(tree.host("a/File.TXT")), "N:\\File.TXT");
  EXPECT_NE(pf::DriveMask() & (1u << ('N' - 'A')), 0u);
  pf::SetConnection("Build", "Src", "");
  EXPECT_EQ(pf::DriveFolder('N'), "") << "a drive whose connection is gone has no folder";
  EXPECT_EQ(pf::ToHost("N:\\file.txt", hp), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(PathText, Cp1252AndUtf8RoundTrip) {
  std::string ansi = "caf\xE9 \x80 \x9A\xFF";
  std::string utf8 = pf::AnsiToUtf8(ansi);
  EXPECT_EQ(utf8, "caf\xC3\xA9 \xE2\x82\xAC \xC5\xA1\xC3\xBF");
  EXPECT_EQ(pf::Utf8ToAnsi(utf8), ansi);
  EXPECT_EQ(pf::Utf8ToAnsi("\xE4\xB8\xAD"), "?") << "no cp1252 form";
  EXPECT_TRUE(pf::EqualNoCase("caf\xE9", "CAF\xC9"));
  EXPECT_EQ(pf::AnsiToUpperChar(0xDF), 0xDF);
}

TEST(ModuleNames, WindowsNamesMapToHostFiles) {
  using V = std::vector<std::string>;
  EXPECT_EQ(pf::ModuleHostNames("conch.DLL", false), (V{"conch.so", "libconch.so"}));
  EXPECT_EQ(pf::ModuleHostNames("C:\\bin\\quill", false), (V{"quill.so", "libquill.so"}));
  EXPECT_EQ(pf::ModuleHostNames("sprout.EXE", true), (V{"sprout", "sprout.EXE"}));
  EXPECT_EQ(pf::ModuleHostNames("tinker", true), (V{"tinker"}));
  EXPECT_EQ(pf::ModuleHostNames("libx.so", false), (V{"libx.so"}));
}

// A layer home that does not exist yet is made, folders on the way included, and the drive table
// comes from its "drives" file when PF_DRIVES is unset; a home without the file has C: alone.
TEST(LayerHome, FreshHomeIsMadeAndItsDriveFileRead) {
  pftest::TempDir tree;
  tree.mkdir("data");
  struct Case {
    const char* what;
    const char* home;        // below the tree
    const char* drivesFile;  // nullptr: none
    char letter;
    std::string folder;  // what the letter maps to
  };
  const Case cases[] = {
      {"three folders to make, lines with CR LF", "h1/a/b", "D=%T/data\r\n# note\r\nE=/\r\n", 'D', tree.host("data")},
      {"the home exists, items separated by ';'", "h1/a/b", "E=/;D=%T/data", 'D', tree.host("data")},
      {"no drive file", "h2", nullptr, 'C', "/"},
      {"an empty drive file", "h3/x", "", 'C', "/"},
  };
  const char* oldHome = std::getenv("PF_HOME");
  std::string savedHome = oldHome ? oldHome : "";
  std::string savedDrives = pftest::TestDrives();
  unsetenv("PF_DRIVES");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string home = tree.host(c.home);
    if (c.drivesFile) {
      std::string text = c.drivesFile;
      for (size_t at; (at = text.find("%T")) != std::string::npos;) text.replace(at, 2, tree.host());
      tree.write(std::string(c.home) + "/drives", text);
    }
    setenv("PF_HOME", home.c_str(), 1);
    pf::ResetConfigForTests();
    pf::ResetPathsForTests();
    EXPECT_EQ(pf::HomeDir(), home);
    struct stat st;
    ASSERT_EQ(stat(home.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(pf::DriveFolder(c.letter), c.folder);
    if (c.letter != 'C') EXPECT_EQ(pf::DriveFolder('C'), "") << "the file's table replaces the default";
  }
  setenv("PF_HOME", savedHome.c_str(), 1);
  setenv("PF_DRIVES", savedDrives.c_str(), 1);
  pf::ResetConfigForTests();
  pf::ResetPathsForTests();
}

}  // namespace
