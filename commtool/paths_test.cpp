// Tests of the path helpers: dot steps, predicates, joins, shortening and splitting.
#include <gtest/gtest.h>


#include <cstring>
#include <string>

#include "dbgutil.h"
#include "fnamutil.h"
#include "pathparts.h"
#include "str.h"
#include "testutil.h"

// Runs the path helpers on fixed strings and, for full paths, inside a temporary folder that is
// made the current directory. The table tests send each row through the call and compare the text
// it leaves, and where there is one the verdict, printing the row's input on failure. Helpers that
// answer through a char** leave a block there even when they return 0, so the tests free it before
// the pointer is used again. The full-path cases depend on the current directory and must follow
// the _chdir before them.
TEST(ReduceDots, FoldsStepsAndJudgesTheResult) {
  struct Case {
    const char* in;
    const char* out;
    int valid;
  } cases[] = {
      {"a\\b\\..\\c", "a\\c", 1},
      {"c:\\x\\.\\y", "c:\\x\\y", 1},
      {"..\\a", "..\\a", 1},
      {"a\\..\\..\\b", "..\\b", 1},
      {"c:\\a\\b\\..\\..\\..\\x", "c:\\..\\x", 0},
      {"a/b/c", "a\\b\\c", 1},
      {"\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b", 1},
      {".\\a", "a", 1},
      {"a\\..\\", ".\\", 1},
      {"a\\..", "a\\..", 1},
      {"c:\\a\\*.c", "c:\\a\\*.c", 0},
      {"1:\\x", "1:\\x", 0},
      {"a.\\b", "a.\\b", 1},
      {"c:\\a\\\\b", "c:\\a\\\\b", 1},
      {"", "", 1},
  };
  for (const Case& c : cases) {
    char buf[64];
    // ReduceDots rewrites its argument in place, so the literal needs a writable copy. In
    // "a\..\..\b" the first ".." cancels "a" and the second has nothing left to cancel, giving
    // "..\b"; under a drive such a leftover makes the verdict 0, yet the text is still reduced.
    strcpy(buf, c.in);
    EXPECT_EQ(ReduceDots(buf), c.valid) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(PathTests, Predicates) {
  EXPECT_FALSE(IsFullPath("\\x"));
  EXPECT_FALSE(IsFullPath("c:x"));
  EXPECT_TRUE(IsFullPath("\\\\s"));
  EXPECT_TRUE(IsFullPath("c:\\"));
  EXPECT_TRUE(IsRelativePath(""));
  EXPECT_TRUE(IsRelativePath("a\\b"));
  EXPECT_FALSE(IsRelativePath("c:a"));
  EXPECT_TRUE(IsDriveRelativePath("c:a"));
  EXPECT_FALSE(IsDriveRelativePath("c:\\a"));
  EXPECT_TRUE(IsRootPath("\\a"));
  EXPECT_FALSE(IsRootPath("\\\\a"));
  EXPECT_TRUE(IsValidFileSpec("c:\\a\\b.c"));
  EXPECT_FALSE(IsValidFileSpec(""));
  // At 261 characters the name is one longer than MAX_PATH, which is 260.
  EXPECT_FALSE(IsValidFileSpec(std::string(261, 'a').c_str()));
  EXPECT_TRUE(IsValidFilePath("c:\\a"));
  EXPECT_FALSE(IsValidFilePath(""));
  EXPECT_STREQ(SkipDriveSpec("c:\\x"), "\\x");
  // For a network path the server and the backslash after it are skipped, so the rest has no
  // leading backslash, unlike the drive form above.
  EXPECT_STREQ(SkipDriveSpec("\\\\srv\\share\\x"), "share\\x");
  EXPECT_EQ(SkipDriveSpec("\\x"), nullptr);
  EXPECT_EQ(SkipDriveSpec("abc"), nullptr);
  EXPECT_STREQ(Quote("abc"), "abc");
  EXPECT_STREQ(Quote("a b"), "\"a b\"");
  cStr e;
  // An empty path becomes ".\" and not "\", which would mean the root of the drive.
  EnsureTrailingBackslash(e);
  EXPECT_STREQ(e, ".\\");
  e = "c:\\x";
  EnsureTrailingBackslash(e);
  EXPECT_STREQ(e, "c:\\x\\");
}

TEST(PathJoins, FullPathsAndJoins) {
  pftest::TempDir t;
  std::string dir = t.win();
  ASSERT_EQ(_chdir(dir.c_str()), 0);
  char* r = nullptr;
  EXPECT_EQ(GetFullPath(&r, "sub\\..\\a.c"), 1);
  EXPECT_EQ(std::string(r), dir + "\\a.c");
  MemFree(r);
  // Empty input succeeds with an empty string; it does not turn into the current directory.
  EXPECT_EQ(GetFullPath(&r, ""), 1);
  EXPECT_STREQ(r, "");
  MemFree(r);
  EXPECT_EQ(GetFullPath(&r, "c:\\a\\..\\..\\x"), 0);
  MemFree(r);
  // A short name in a folder far longer than the name.
  std::string deep = dir + "\\" + std::string(60, 'd') + "\\" + std::string(60, 'e');
  // _mkdir creates one level at a time, so the parent comes first. The two folders add 122
  // characters to a three-character name, which a buffer sized from the input could not hold.
  ASSERT_EQ(_mkdir((dir + "\\" + std::string(60, 'd')).c_str()), 0);
  ASSERT_EQ(_mkdir(deep.c_str()), 0);
  ASSERT_EQ(_chdir(deep.c_str()), 0);
  EXPECT_EQ(GetFullPath(&r, "a.c"), 1);
  EXPECT_EQ(std::string(r), deep + "\\a.c");
  MemFree(r);
  ASSERT_EQ(_chdir(dir.c_str()), 0);
  EXPECT_EQ(GetFullPath(&r, "\\x\\y"), 1);
  // A rooted path takes the drive of the current directory; that letter depends on the machine, so
  // the comparison starts after it.
  EXPECT_EQ(std::string(r).substr(1), ":\\x\\y");
  MemFree(r);
  EXPECT_EQ(AddFileSpec(&r, "b.c", "c:\\a"), 1);
  EXPECT_STREQ(r, "c:\\a\\b.c");
  MemFree(r);
  EXPECT_EQ(AddFileSpec(&r, "d:\\q.c", "c:\\a"), 1);
  EXPECT_STREQ(r, "d:\\q.c");
  MemFree(r);
  EXPECT_EQ(AddFileSpec(&r, "", ""), 0);
  EXPECT_STREQ(r, "");
  MemFree(r);
  // A rooted name replaces the folders of the base and keeps its drive: "c:\a\b" contributes "c:"
  // alone.
  EXPECT_EQ(AddFilename(&r, "\\root\\x.c", "c:\\a\\b"), 1);
  EXPECT_STREQ(r, "c:\\root\\x.c");
  MemFree(r);
  EXPECT_EQ(AddFilename(&r, "x\\..\\y.c", "c:\\a"), 1);
  EXPECT_STREQ(r, "c:\\a\\y.c");
  freeMe(r);
}

TEST(PathJoins, AnchoredPaths) {
  char* r = nullptr;
  EXPECT_EQ(ComputeAnchoredPath(&r, "c:\\src\\app", "c:\\src\\lib"), 1);
  EXPECT_STREQ(r, "..\\app\\");
  MemFree(r);
  // No relative path leads from one drive to another, so the call returns 0 and gives the target
  // back with a trailing backslash.
  EXPECT_EQ(ComputeAnchoredPath(&r, "c:\\src\\app", "d:\\x"), 0);
  EXPECT_STREQ(r, "c:\\src\\app\\");
  MemFree(r);
  // Folders are matched without regard to case, while the result keeps the target's own spelling.
  EXPECT_EQ(ComputeAnchoredPath(&r, "C:\\SRC\\app\\deep", "c:\\src"), 1);
  EXPECT_STREQ(r, "app\\deep\\");
  MemFree(r);
  EXPECT_EQ(ComputeAnchoredPath(&r, "c:\\srcx\\a", "c:\\src"), 1);  // a mismatch inside a component
  EXPECT_STREQ(r, "..\\srcx\\a\\");
  MemFree(r);
  EXPECT_EQ(ComputeAnchoredPath(&r, "lib", "c:\\src"), 1);
  EXPECT_STREQ(r, "lib\\");
  MemFree(r);
}

TEST(CondensePathStr, ShortensAroundTheMiddle) {
  struct Case {
    const char* in;
    int width, caseMode, driveOnly;
    const char* out;
  } cases[] = {
      {"C:\\aaa\\bbb\\ccc\\file.txt", 20, 0, 0, "C:\\...b\\ccc\\file.txt"},
      {"C:\\aaa\\bbb\\ccc\\file.txt", 5, 0, 0, "C:\\...\\file.txt"},
      {"C:\\a\\b", 5, 0, 0, "C:\\a\\b"},
      {"C:\\aaa\\bbb\\ccc\\file.txt", 0, 0, 0, "C:\\aaa\\bbb\\ccc\\file.txt"},
      {"aaa\\bbb\\ccc\\file.txt", 5, 0, 1, "aaa\\bbb\\ccc\\file.txt"},
      {"C:\\aaa\\bbb\\ccc\\file.txt", 5, 1, 0, "c:\\...\\file.txt"},
      {"C:\\aaa\\bbb\\ccc\\file.txt", 5, 2, 0, "C:\\...\\FILE.TXT"},
      {"short", 20, 0, 0, "short"},
  };
  for (const Case& c : cases) {
    char out[64];
    // At width 20 the first row comes out at exactly 20 characters. At width 5 the drive and file
    // name are kept although they need 15, and width 0 turns shortening off.
    EXPECT_STREQ(CondensePathStr(c.in, out, c.width, c.caseMode, c.driveOnly), c.out) << c.in << " " << c.width;
    cStr s(c.in);
    EXPECT_STREQ(CondensePathStr(s, c.width, c.caseMode, c.driveOnly), c.out);
  }
  EXPECT_EQ(CondensePathStr(nullptr, nullptr, 5, 0, 0), nullptr);
}

TEST(PathParts, SplitTable) {
  struct Case {
    const char* in;
    int mode;
    const char *drive, *dir, *name, *ext;
  } cases[] = {
      {"c:\\src\\main.cpp", 2, "c:", "\\src\\", "main", ".cpp"},
      {"main", 2, "", "", "main", ""},
      {"c:\\src\\..", 2, "c:", "\\src\\..", "", ""},
      {"c:name.txt", 2, "c:", "", "name", ".txt"},
      {"a.b\\c", 2, "", "a.b\\", "c", ""},
      {"  x\\y.z", 0, "", "x\\", "y", ".z"},
      {"", 2, "", "", "", ""},
      {"a/b.c", 2, "", "a/", "b", ".c"},
      {".", 2, "", ".", "", ""},
  };
  for (const Case& c : cases) {
    cPathParts p(c.in, c.mode);
    cStr d, dir, n, e;
    // A last component of "." or ".." goes to the directory part, so "c:\src\.." has neither name
    // nor extension. A dot before the last separator, as in "a.b\c", starts no extension either.
    EXPECT_TRUE(p.SplitPath(&d, &dir, &n, &e));
    EXPECT_STREQ(d, c.drive) << c.in;
    EXPECT_STREQ(dir, c.dir) << c.in;
    EXPECT_STREQ(n, c.name) << c.in;
    EXPECT_STREQ(e, c.ext) << c.in;
  }
  cStr n("x");
  // The string starts as "x" to show that a failed GetName also clears it.
  EXPECT_FALSE(cPathParts("c:\\d\\", 2).GetName(n));
  EXPECT_TRUE(n.IsEmpty());
}
