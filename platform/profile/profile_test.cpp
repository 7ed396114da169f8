// Profile files: reading rules, buffer rules, edits that keep the file's text, atomic replacement,
// WIN.INI and the Windows directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "pfi/config.h"
#include "pfi/paths.h"
#include "pftest.h"
#include "profile_internal.h"

namespace {

// Splits a double-NUL-terminated list.
std::vector<std::string> SplitList(const char* buf) {
  std::vector<std::string> out;
  // Each step skips an item and its NUL, and an item of length zero ends the walk:
  // "Main\0Other\0\0" advances by 5, then by 6, and stops on the last NUL. The buffer must
  // therefore end in two NULs, and a list that starts with a NUL gives an empty vector.
  for (const char* p = buf; *p; p += std::string(p).size() + 1) out.emplace_back(p);
  return out;
}

// Names come in the order readdir gives them, unsorted, so compare whole results only when one
// file is expected. A folder that cannot be opened gives an empty vector, the same as an empty
// folder.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    closedir(d);
  }
  return out;
}

// [Main] up to the next header holds ten entries under nine different keys, since dup and DUP are
// the same key. The list tests count on these numbers, so a line added here changes their expected
// values too.
const char kSample[] =
    "; a comment before any section\r\n"
    "stray=before sections\r\n"
    "[Main]\r\n"
    "  Name  =  Value with blanks   \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "OnlyOne=\"\r\n"
    "Empty=\r\n"
    "NoEquals line\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "; commented=yes\r\n"
    "Inner=a;b\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "k=v\r\n"
    "[main]\r\n"
    "late=never\r\n";

// Every test gets its own temporary folder. SetUp only builds the Windows path of sample.ini and
// does not create the file, so a test that reads it must write it first.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ini_ = dir_.win("sample.ini"); }
  std::string Get(const char* app, const char* key, const char* def, DWORD size = 256, DWORD* ret = nullptr) {
    // The buffer is eight bytes longer than the size passed on, and filled with '#' rather than
    // NULs.
    std::string buf(size + 8, '#');
    DWORD n = GetPrivateProfileStringA(app, key, def, buf.data(), size, ini_.c_str());
    if (ret) *ret = n;
    // The string is built from the returned length, not up to the first NUL, so a wrong return
    // value shows up as a wrong text.
    return std::string(buf.data(), n);
  }
  pftest::TempDir dir_;
  std::string ini_;
};

TEST_F(ProfileTest, ReadsValuesByThePlatformRules) {
  dir_.write("sample.ini", kSample);
  struct Case {
    const char* app;
    const char* key;
    const char* def;
    const char* want;
    bool found;
  } cases[] = {
      {"Main", "Name", "d", "Value with blanks", true},
      {"MAIN", "nAME", "d", "Value with blanks", true},
      {"Main", "Quoted", "d", "  spaced  ", true},
      {"Main", "Single", "d", "x", true},
      {"Main", "Mismatch", "d", "\"abc'", true},
      {"Main", "OnlyOne", "d", "\"", true},
      {"Main", "Empty", "d", "", true},
      {"Main", "NoEquals line", "d", "", true},
      {"Main", "dup", "d", "first", true},
      {"Main", "; commented", "d", "d", false},
      {"Main", "Inner", "d", "a;b", true},
      {"Other", "k", "d", "v", true},
      {" other ", " K ", "d", "v", true},
      {"Main", "late", "d", "d", false},  // only the first [main] is read
      {"Main", "stray", "d", "d", false},
      {"Missing", "x", "dflt   ", "dflt", false},
      {"Main", "missing", nullptr, "", false},
      {"Main", "missing", "  lead ", "  lead", false},
  };
  for (const Case& c : cases) {
    // Clears the error of the case before; otherwise an earlier miss would satisfy the
    // ERROR_FILE_NOT_FOUND check below.
    SetLastError(0);
    DWORD n = 0;
    EXPECT_EQ(Get(c.app, c.key, c.def, 256, &n), c.want) << c.app << "/" << c.key;
    EXPECT_EQ(n, strlen(c.want)) << c.key;
    // The error is checked for misses alone, because a value that is found leaves the last error
    // as it was.
    if (!c.found) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << c.key;
    }
  }
}

TEST_F(ProfileTest, ListsSectionsKeysAndLines) {
  dir_.write("sample.ini", kSample);
  char buf[512];
  DWORD n = GetPrivateProfileStringA(nullptr, "ignored", "d", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(SplitList(buf), (std::vector<std::string>{"Main", "Other"}));
  EXPECT_EQ(n, 11u);  // "Main\0Other\0" without the list's last NUL
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, ini_.c_str()), 11u);

  // KeyNames keeps an entry only when firstEntry points at its own index, so DUP drops out and the
  // spelling "dup" stays. The commented line never became an entry.
  n = GetPrivateProfileStringA("main", nullptr, "d", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(SplitList(buf), (std::vector<std::string>{"Name", "Quoted", "Single", "Mismatch", "OnlyOne", "Empty",
                                                      "NoEquals line", "dup", "Inner"}));
  // The length counts every item's own NUL but not the list's closing one, so both buf[n - 1] and
  // buf[n] are NUL.
  EXPECT_EQ(buf[n], '\0');
  EXPECT_EQ(buf[n - 1], '\0');

  n = GetPrivateProfileSectionA("Other", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(SplitList(buf), std::vector<std::string>{"k=v"});
  EXPECT_EQ(n, 4u);
  GetPrivateProfileSectionA("Main", buf, sizeof buf, ini_.c_str());
  std::vector<std::string> lines = SplitList(buf);
  // One more than the key list: SectionLines walks all entries, so DUP=second appears here
  // although no lookup by key ever returns it.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Name=Value with blanks");
  EXPECT_EQ(lines[1], "Quoted=\"  spaced  \"");  // the section's lines come as written
  EXPECT_EQ(lines[6], "NoEquals line");

  // A missing section or file lists nothing: two NULs and 0.
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(GetPrivateProfileStringA("Nope", nullptr, "d", buf, sizeof buf, ini_.c_str()), 0u);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '\0');
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "d", buf, sizeof buf, dir_.win("none.ini").c_str()), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// A value keeps size-1 characters, a list that does not fit keeps size-2. The section list
// "abc\0def\0" has 8 characters and needs 9 bytes with its closing NUL; at size 8 it is cut to the
// 6 characters "abc\0de", two NULs follow and the answer is 6. The expected strings are given
// explicit lengths because they contain NULs.
TEST_F(ProfileTest, CutsAnswersThatDoNotFit) {
  dir_.write("sample.ini", "[abc]\nk=hello\n[def]\nx=1\n");
  struct Case {
    const char* app;
    const char* key;
    DWORD size;
    DWORD ret;
    std::string bytes;  // the buffer's first ret+1 (value) or ret+2 (list) bytes
  } cases[] = {
      {"abc", "k", 6, 5, std::string("hello\0", 6)},
      {"abc", "k", 5, 4, std::string("hell\0", 5)},
      {"abc", "k", 3, 2, std::string("he\0", 3)},
      {"abc", "k", 1, 0, std::string("\0", 1)},
      {"abc", "missing", 4, 3, std::string("dfl\0", 4)},  // the default is cut the same way
      {nullptr, nullptr, 9, 8, std::string("abc\0def\0\0", 9)},
      {nullptr, nullptr, 8, 6, std::string("abc\0de\0\0", 8)},
      {nullptr, nullptr, 5, 3, std::string("abc\0\0", 5)},
      {nullptr, nullptr, 4, 2, std::string("ab\0\0", 4)},
      {nullptr, nullptr, 2, 0, std::string("\0\0", 2)},
      {"abc", nullptr, 2, 0, std::string("\0\0", 2)},
      {"abc", nullptr, 3, 2, std::string("k\0\0", 3)},
  };
  for (const Case& c : cases) {
    std::string buf(32, '#');
    DWORD n = GetPrivateProfileStringA(c.app, c.key, "dflt", buf.data(), c.size, ini_.c_str());
    EXPECT_EQ(n, c.ret) << (c.key ? c.key : "(list)") << " size " << c.size;
    EXPECT_EQ(buf.substr(0, c.bytes.size()), c.bytes) << "size " << c.size;
    // The first byte past the stated size must still hold the filler. The buffer has 32 bytes and
    // the largest size is 9, so this index stays inside it.
    EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer, size " << c.size;
  }
  char section[8];
  // The line "k=hello" with its NUL is 8 characters and the size is 6, so 4 characters and two
  // NULs are written.
  EXPECT_EQ(GetPrivateProfileSectionA("abc", section, 6, ini_.c_str()), 4u);
  EXPECT_EQ(std::string(section, 6), std::string("k=he\0\0", 6));
  EXPECT_EQ(GetPrivateProfileStringA("abc", "k", "d", nullptr, 10, ini_.c_str()), 0u);
}

// "hex" and "HEX" are one key whose first entry wins, so both read 0x1F, which is 31, and never
// 0XfF. A leading zero does not mean octal: "010" is 10. An empty value counts as missing and
// gives the default 99, while "abc" is present and reads as 0.
TEST_F(ProfileTest, ReadsIntegers) {
  dir_.write("sample.ini",
             "[n]\nplain=42\nneg=-17\nhex=0x1F\nHEX=0XfF\ntrail=12abc\nword=abc\nquoted=\"7\"\nempty=\nplus=+5\n"
             "zero=010\nhexneg=-0x10\n");
  struct Case {
    const char* key;
    UINT want;
  } cases[] = {
      {"plain", 42},        {"neg", static_cast<UINT>(-17)}, {"hex", 31},   {"HEX", 31},
      {"trail", 12},        {"word", 0},                     {"quoted", 7}, {"empty", 99},
      {"missing", 99},      {"plus", 5},                     {"zero", 10},  {"hexneg", static_cast<UINT>(-16)},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileIntA("n", c.key, 99, ini_.c_str()), c.want) << c.key;
  EXPECT_EQ(GetPrivateProfileIntA("n", "plain", 99, dir_.win("none.ini").c_str()), 99u);
  // The default passes through UINT unchanged, so a negative one comes back intact after the cast
  // to INT.
  EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("x", "y", -3, ini_.c_str())), -3);
}

// Every edit starts from the same text; untouched lines must keep their bytes.
TEST_F(ProfileTest, EditsKeepTheRestOfTheFile) {
  // The "; keep" after the value of a is part of that value, not a comment, so setting a replaces
  // it as well. The blank line before [Two] belongs to [One]: a new key goes above it, and
  // deleting [One] removes it.
  const std::string original =
      "; header comment\r\n"
      "[One]\r\n"
      "  a = 1   ; keep\r\n"
      "b=2\r\n"
      "\r\n"
      "[Two]\r\n"
      "c=3\r\n";
  // A null value deletes the key, and a null key deletes the section whatever the value is. `want`
  // is the whole file after the edit, so a change to any other line fails the case.
  struct Case {
    const char* app;
    const char* key;
    const char* value;
    std::string want;
  } cases[] = {
      {"One", "b", "20", "; header comment\r\n[One]\r\n  a = 1   ; keep\r\nb=20\r\n\r\n[Two]\r\nc=3\r\n"},
      {"one", "A", "9", "; header comment\r\n[One]\r\na=9\r\nb=2\r\n\r\n[Two]\r\nc=3\r\n"},
      {"One", "new", "x", "; header comment\r\n[One]\r\n  a = 1   ; keep\r\nb=2\r\nnew=x\r\n\r\n[Two]\r\nc=3\r\n"},
      {"Three", "k", "v", original + "\r\n[Three]\r\nk=v\r\n"},
      {"Two", "c", nullptr, "; header comment\r\n[One]\r\n  a = 1   ; keep\r\nb=2\r\n\r\n[Two]\r\n"},
      {"TWO", nullptr, nullptr, "; header comment\r\n[One]\r\n  a = 1   ; keep\r\nb=2\r\n\r\n"},
      {"One", nullptr, "ignored", "; header comment\r\n[Two]\r\nc=3\r\n"},
      {"One", "missing", nullptr, original},
      {"Nope", nullptr, nullptr, original},
  };
  for (const Case& c : cases) {
    // Each case starts from a freshly written file, so the cases do not depend on their order.
    dir_.write("edit.ini", original);
    // Deleting a key or section that is not there also answers TRUE: EditFile takes "nothing
    // changed" as success and leaves the file alone.
    EXPECT_TRUE(WritePrivateProfileStringA(c.app, c.key, c.value, dir_.win("edit.ini").c_str()));
    EXPECT_EQ(dir_.read("edit.ini"), c.want) << c.app << "/" << (c.key ? c.key : "(null)");
  }
}

TEST_F(ProfileTest, WritesFollowTheFilesLineEnds) {
  dir_.write("lf.ini", "[s]\na=1");  // LF ends and no end on the last line
  ASSERT_TRUE(WritePrivateProfileStringA("s", "b", "2", dir_.win("lf.ini").c_str()));
  // The old last line had no end and must be given one, or the new entry would run on as "a=1b=2".
  // Both ends are LF, taken from the file rather than the CR LF of new files.
  EXPECT_EQ(dir_.read("lf.ini"), "[s]\na=1\nb=2\n");
}

TEST_F(ProfileTest, CreatesFilesAndSectionsButNotFolders) {
  std::string fresh = dir_.win("fresh.ini");
  EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, fresh.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, fresh.c_str()));
  EXPECT_FALSE(dir_.exists("fresh.ini"));  // deleting from a missing file creates nothing
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", fresh.c_str()));
  // The first section of a new file has no blank line before it, unlike a section appended to
  // existing text.
  EXPECT_EQ(dir_.read("fresh.ini"), "[S]\r\nk=v\r\n");

  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", dir_.win("no\\such\\dir.ini").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // A null section is an error here because the key and value are set; with all three null the
  // call would be the cache flush, which answers FALSE without setting this error.
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", fresh.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", "NUL"));  // the null device takes anything
}

TEST_F(ProfileTest, SectionWritesReplaceTheWholeSection) {
  dir_.write("s.ini", "[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  std::string f = dir_.win("s.ini");
  // The literal's own terminating NUL follows the written one and makes the empty item that ends
  // the list.
  ASSERT_TRUE(WritePrivateProfileSectionA("a", "p=1\0q=2\0", f.c_str()));
  // The comment line inside the section is replaced along with the entries. The header keeps the
  // file's spelling "[A]" though the call says "a", and the blank line before [B] survives.
  EXPECT_EQ(dir_.read("s.ini"), "[A]\r\np=1\r\nq=2\r\n\r\n[B]\r\nz=3\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionA("C", "r=4\0", f.c_str()));
  char buf[64];
  EXPECT_EQ(GetPrivateProfileStringA("C", "r", "", buf, sizeof buf, f.c_str()), 1u);
  EXPECT_STREQ(buf, "4");
  ASSERT_TRUE(WritePrivateProfileSectionA("A", nullptr, f.c_str()));
  // Deleting [A] takes its trailing blank line too; the one before [C] was added when that section
  // was appended.
  EXPECT_EQ(dir_.read("s.ini"), "[B]\r\nz=3\r\n\r\n[C]\r\nr=4\r\n");
}

TEST_F(ProfileTest, ReplacesFilesAtomically) {
  dir_.write("a.ini", "[s]\r\nk=old\r\n");
  std::string f = dir_.win("a.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "new", f.c_str()));
  EXPECT_EQ(FilesIn(dir_.host()), std::vector<std::string>{"a.ini"});  // no temporary file stays

  pf::profile::FailNextWritesForTests(1);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "lost", f.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
  EXPECT_EQ(dir_.read("a.ini"), "[s]\r\nk=new\r\n");
  EXPECT_EQ(FilesIn(dir_.host()), std::vector<std::string>{"a.ini"});
  // EditFile edits a copy and caches it only after the replacement succeeded, so a failed write
  // must not leave "lost" visible to readers.
  char buf[16];
  GetPrivateProfileStringA("s", "k", "", buf, sizeof buf, f.c_str());
  EXPECT_STREQ(buf, "new");
}

TEST_F(ProfileTest, SeesChangesMadeBehindItsBack) {
  dir_.write("c.ini", "[s]\nk=one\n");
  std::string f = dir_.win("c.ini");
  char buf[16];
  GetPrivateProfileStringA("s", "k", "", buf, sizeof buf, f.c_str());
  EXPECT_STREQ(buf, "one");
  dir_.write("c.ini", "[s]\nk=two\n");  // same size, rewritten in place
  // The size cannot reveal this change. Load uses a cached document only when its stamp was
  // settled at reading time, so a file changed just before it was read is read again.
  GetPrivateProfileStringA("s", "k", "", buf, sizeof buf, f.c_str());
  EXPECT_STREQ(buf, "two");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
  std::string f = dir_.win("busy.ini");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop goes on changing it; `f` can be a reference
    // because the threads are joined before it goes out of scope.
    threads.emplace_back([t, &f] {
      for (int i = 0; i < 20; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        WritePrivateProfileStringA("s", key.c_str(), "v", f.c_str());
      }
    });
  }
  // The threads must be finished before fork: a child gets only the calling thread, and a mutex
  // held by another thread would stay locked in it forever.
  for (auto& th : threads) th.join();
  // Two other processes at once.
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < 15; ++i) {
        std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
        // The write stands before && so that it still runs after an earlier failure.
        ok = WritePrivateProfileStringA("s", key.c_str(), "v", f.c_str()) && ok;
      }
      // _exit ends the child without running destructors or returning to the test runner, so it
      // neither cleans up the folder the parent still uses nor runs the remaining tests.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  char buf[4096];
  GetPrivateProfileStringA("s", nullptr, "", buf, sizeof buf, f.c_str());
  // 4 threads with 20 keys and 2 processes with 15 keys make 80 + 30 = 110. All keys differ, so a
  // smaller count means that one writer overwrote another's change.
  EXPECT_EQ(SplitList(buf).size(), 110u);
}

TEST_F(ProfileTest, BareNamesAndWinIniLiveInTheWindowsDirectory) {
  std::string windir = pf::WindowsDirHost();
  ASSERT_TRUE(WriteProfileStringA("intl", "sShortDate", "dd.MM.yyyy"));
  char buf[64];
  EXPECT_EQ(GetProfileStringA("INTL", "sshortdate", "mm-dd-yy", buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "dd.MM.yyyy");
  GetProfileStringA("intl", "sTime", ":", buf, sizeof buf);
  EXPECT_STREQ(buf, ":");
  EXPECT_EQ(GetProfileIntA("intl", "iTime", 0), 0u);
  ASSERT_TRUE(WriteProfileStringA("intl", "iTime", "1"));
  EXPECT_EQ(GetProfileIntA("intl", "iTime", 0), 1u);
  std::string text;
  {
    FILE* fp = fopen((windir + "/WIN.INI").c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    char tmp[256];
    size_t n = fread(tmp, 1, sizeof tmp, fp);
    fclose(fp);
    text.assign(tmp, n);
  }
  // The exact comparison needs a WIN.INI that did not exist before this test. The names read in
  // other cases above leave the spelling of the first write in place.
  EXPECT_EQ(text, "[intl]\r\nsShortDate=dd.MM.yyyy\r\niTime=1\r\n");
  ASSERT_TRUE(WriteProfileSectionA("Windows", "InPlaceBorderWidth=6\0"));
  // "InPlaceBorderWidth=6" is 20 characters, and its NUL makes 21.
  EXPECT_EQ(GetProfileSectionA("windows", buf, sizeof buf), 21u);
  // The bare lower-case name must reach the same WIN.INI; the default 4 differs from the stored 6,
  // so a missed file would show.
  EXPECT_EQ(GetPrivateProfileIntA("Windows", "InPlaceBorderWidth", 4, "win.ini"), 6u);

  ASSERT_TRUE(WritePrivateProfileStringA("x", "y", "z", "bare.ini"));
  EXPECT_EQ(access((windir + "/bare.ini").c_str(), F_OK), 0);
}

TEST_F(ProfileTest, RelativePathsUseTheCurrentDirectory) {
  std::string before = pf::CurrentDir();
  // The name used below contains a backslash, so Resolve does not put the Windows directory before
  // it and the current directory decides.
  ASSERT_EQ(pf::SetCurrentDir(dir_.win()), 0u);
  EXPECT_TRUE(WritePrivateProfileStringA("Environment", "tmp", "C:\\TEMP", ".\\QN.INI"));
  // The current directory belongs to the whole process, so it is put back before the result is
  // checked.
  pf::SetCurrentDir(before);
  EXPECT_EQ(dir_.read("QN.INI"), "[Environment]\r\ntmp=C:\\TEMP\r\n");
}

TEST(WindowsDirectory, AnswersTheWindowsFormWithTheBufferRules) {
  std::string want = pf::ToWindows(pf::WindowsDirHost());
  char buf[MAX_PATH];
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  EXPECT_EQ(n, want.size());
  EXPECT_EQ(std::string(buf), want);
  EXPECT_EQ(GetSystemWindowsDirectoryA(buf, sizeof buf), want.size());

  memset(buf, '#', sizeof buf);
  EXPECT_EQ(GetWindowsDirectoryA(buf, n), n + 1);  // no room for the NUL: the size needed
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), n + 1);
  // One byte more than the length is the smallest buffer that works; the answer then excludes the
  // NUL again.
  EXPECT_EQ(GetWindowsDirectoryA(buf, n + 1), n);

  n = GetSystemDirectoryA(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), want + "\\system");
  pf::HostPath hp;
  // The system directory must exist on the host, not merely be named in the answer.
  EXPECT_EQ(pf::ToHost(buf, hp), 0u);
  EXPECT_TRUE(hp.exists);
}

TEST(WindowsDirectory, FollowsTheSetting) {
  pftest::TempDir other;
  // The variable must take effect at the next call, even if the directory was already asked for
  // earlier in this process.
  setenv("PF_WINDIR", other.host().c_str(), 1);
  char buf[MAX_PATH];
  GetWindowsDirectoryA(buf, sizeof buf);
  std::string got = buf;
  ASSERT_TRUE(WriteProfileStringA("s", "k", "v"));
  unsetenv("PF_WINDIR");
  EXPECT_EQ(got, other.win());
  EXPECT_TRUE(other.exists("WIN.INI"));
  // The test creates neither WIN.INI nor this folder; both come from the calls made while the
  // setting was in force.
  EXPECT_TRUE(other.exists("system"));
}

}  // namespace
