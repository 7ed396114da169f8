// Windows paths over the host tree: full names, case-insensitive lookup, drives and connections.
#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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
    unsetenv("PF_DRIVES");
    chdir("/");
    pf::ResetPathsForTests();
  }
  pftest::TempDir tree;
};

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

}  // namespace
