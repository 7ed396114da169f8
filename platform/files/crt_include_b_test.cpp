// <windows.h> included before <cstdio> and the platform's <direct.h> and <io.h>.
#include <windows.h>

#include <cstdio>
#include <direct.h>
#include <io.h>
#include <tchar.h>

#include <gtest/gtest.h>

#include "pftest.h"

TEST(CrtNames, WindowsHeaderBeforeCstdioAndOldNames) {
  pftest::TempDir t;
  char saved[MAX_PATH];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(mkdir(t.win("Made").c_str()), 0);
  ASSERT_EQ(chdir(t.win("MADE").c_str()), 0);
  char cwd[MAX_PATH];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), t.win("MADE"));  // the current directory as it was named
  FILE* f = fopen("rel.txt", "w");  // relative to the Windows current directory
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(t.exists("Made/rel.txt"));
  EXPECT_EQ(access("REL.TXT", 0), 0);
  EXPECT_EQ(unlink("rel.txt"), 0);
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(rmdir(t.win("made").c_str()), 0);
  EXPECT_EQ(_tcsicmp(_T("abc"), _T("ABC")), 0);
}
