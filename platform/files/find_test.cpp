// The platform's wildcard rules, and searches over a real folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pfi/cp1252.h"
#include "pfi/paths.h"
#include "pfi/wildcard.h"
#include "pftest.h"

namespace {

TEST(Wildcards, PlatformRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "readme", true},          {"*", "a.b.c", true},
      {"*.*", "readme", true},        {"*.*", "main.c", true},
      {"*.", "readme", true},         {"*.", "main.c", false},
      {"*.c", "main.c", true},        {"*.c", "MAIN.C", true},
      {"*.c", "main.cpp", false},     {"*.c", "a.b.c", true},
      {"*.c", "c", false},            {"*.txt", "x.txt.bak", false},
      {"file?.txt", "file1.txt", true}, {"file?.txt", "file.txt", true},
      {"file?.txt", "file12.txt", false}, {"??.?", "a.c", true},
      {"??.?", "abc.c", false},       {"a?", "a", true},
      {"a?", "ab", true},             {"a?", "abc", false},
      {"a?c", "a.c", false},          {"*a*", "banana", true},
      {"b*a", "banana", true},        {"b*n", "banana", false},
      {"abc.", "abc", true},          {"readme", "README", true},
      {"*.TXT", "notes.txt", true},   {"\xC9t\xE9.*", "\xE9T\xC9.doc", true},
      {"*.*", ".", true},             {"*", "..", true},
      {"*.c", ".", false},            {"a*b?.x*", "aQQb.xyz", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::files::MatchFileName(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(Wildcards, ManyStarsAgainstALongNameAnswerAtOnce) {
  // Trying every split again for each star would take exponential time here.
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "*a";
  pattern += "*b";
  std::string name(200, 'a');
  EXPECT_FALSE(pf::files::MatchFileName(pattern, name));
  EXPECT_TRUE(pf::files::MatchFileName(pattern, name + "b"));
}

std::vector<std::string> FindAll(const std::string& spec, DWORD* error = nullptr) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(spec.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return out;
  }
  do {
    out.push_back(d.cFileName);
  } while (FindNextFileA(h, &d));
  if (error) *error = GetLastError();
  EXPECT_TRUE(FindClose(h));
  return out;
}

class FindTest : public testing::Test {
 protected:
  void SetUp() override {
    t.write("a/File.TXT", "12345");
    t.write("a/main.c", "");
    t.write("a/README", "");
    t.write("a/notes.txt.bak", "");
    t.mkdir("a/Sub");
  }
  pftest::TempDir t;
};

TEST_F(FindTest, ListsDotsFirstThenNamesInHostCaseSortedWithoutCase) {
  DWORD err = 0;
  auto all = FindAll(t.win("A\\*.*"), &err);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(all, (std::vector<std::string>{".", "..", "File.TXT", "main.c", "notes.txt.bak", "README", "Sub"}));
  EXPECT_EQ(FindAll(t.win("a\\*.")), (std::vector<std::string>{".", "..", "README", "Sub"}));
  EXPECT_EQ(FindAll(t.win("a\\*.txt")), (std::vector<std::string>{"File.TXT"}));
  EXPECT_EQ(FindAll(t.win("a\\file.txt")), (std::vector<std::string>{"File.TXT"}));
}

TEST_F(FindTest, RecordsCarryAttributesSizeAndTimes) {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(t.win("a\\FILE.*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "File.TXT");
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_NE(d.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_STREQ(d.cAlternateFileName, "");
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  FindClose(h);
  h = FindFirstFileA(t.win("a\\sub").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "Sub");
  EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

// The names-and-kinds level lists what the standard one lists, in its order, with only the kind
// of each entry: links followed, whatever is neither a folder nor a regular file told apart.
TEST_F(FindTest, NamesAndKindsListTheSameEntriesWithTheirKinds) {
  ASSERT_EQ(symlink("File.TXT", t.host("a/link.c").c_str()), 0);
  ASSERT_EQ(symlink("gone.c", t.host("a/dangling.c").c_str()), 0);
  ASSERT_EQ(symlink("Sub", t.host("a/linkdir").c_str()), 0);
  ASSERT_EQ(mkfifo(t.host("a/pipe.c").c_str(), 0600), 0);
  const std::string spec = t.win("A\\*.*");
  std::vector<std::pair<std::string, DWORD>> kinds;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileExA(spec.c_str(), FindExInfoNamesAndKinds, &d, FindExSearchNameMatch, nullptr, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    kinds.emplace_back(d.cFileName, d.dwFileAttributes);
    EXPECT_EQ(d.nFileSizeLow, 0u) << d.cFileName;
    EXPECT_EQ(d.ftLastWriteTime.dwHighDateTime, 0u) << d.cFileName;
  } while (FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  FindClose(h);
  const DWORD dir = FILE_ATTRIBUTE_DIRECTORY, file = FILE_ATTRIBUTE_NORMAL, other = FILE_ATTRIBUTE_DEVICE;
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, DWORD>>{{".", dir},
                                                               {"..", dir},
                                                               {"dangling.c", other},
                                                               {"File.TXT", file},
                                                               {"link.c", file},
                                                               {"linkdir", dir},
                                                               {"main.c", file},
                                                               {"notes.txt.bak", file},
                                                               {"pipe.c", other},
                                                               {"README", file},
                                                               {"Sub", dir}}));
  std::vector<std::string> names;
  for (const auto& k : kinds) names.push_back(k.first);
  EXPECT_EQ(names, FindAll(spec));
  // The standard and basic levels give the standard records; unknown levels, ops and flags are refused.
  h = FindFirstFileExA(t.win("a\\file.*").c_str(), FindExInfoBasic, &d, FindExSearchLimitToDirectories, nullptr,
                       FIND_FIRST_EX_LARGE_FETCH);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.nFileSizeLow, 5u);
  FindClose(h);
  struct {
    FINDEX_INFO_LEVELS level;
    FINDEX_SEARCH_OPS op;
    DWORD flags;
  } refused[] = {{FindExInfoMaxInfoLevel, FindExSearchNameMatch, 0},
                 {FindExInfoStandard, FindExSearchLimitToDevices, 0},
                 {FindExInfoStandard, FindExSearchNameMatch, FIND_FIRST_EX_CASE_SENSITIVE}};
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_EQ(FindFirstFileExA(spec.c_str(), r.level, &d, r.op, nullptr, r.flags), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(FindTest, DriveRootsHaveNoDotEntries) {
  pf::SetDrive('Q', t.host("a"));
  auto all = FindAll("Q:\\*");
  pf::SetDrive('Q', "");
  EXPECT_EQ(all, (std::vector<std::string>{"File.TXT", "main.c", "notes.txt.bak", "README", "Sub"}));
}

TEST_F(FindTest, Errors) {
  DWORD err = 0;
  EXPECT_TRUE(FindAll(t.win("a\\*.xyz"), &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(FindAll(t.win("nope\\*.*"), &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(FindAll(t.win("a\\"), &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  WIN32_FIND_DATAA d;
  EXPECT_EQ(FindFirstFileA(nullptr, &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Plain ASCII names and names beyond ASCII list together in the order of their upper-case ANSI
// forms (the host names breaking ties), each record named by its ANSI form, and patterns match
// those forms: the rule worked out here from the code page, name by name, for every pattern.
TEST(FindNames, AsciiAndOtherNamesFollowTheirAnsiForms) {
  pftest::TempDir t;
  const std::vector<std::string> names = {
      "b_x",         "B[x",          "abcdefgh1",   "ABCDEFGH0.c", "abcdefgh",    "zz",
      "Zeta.TXT",    "\xC3\xA9t\xC3\xA9.txt",     "\xC3\x89T\xC3\x89.c",       "e\xC3\xA9.c",
      "a",           "A~",           "a.C",         "x\xC5\x93.txt", "12345678901", "~tilde",
      "MiXeD.Txt",   "mixed.tx",     "@at",         "a`b"};
  for (const std::string& n : names) t.write("d/" + n, "");
  auto upper = [](const std::string& host) {
    std::string key = pf::Utf8ToAnsi(host);
    for (char& c : key) c = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(c)));
    return key;
  };
  for (const char* pattern : {"*", "*.*", "*.txt", "*.C", "a*", "?.*", "*e*", "\xC9*"}) {
    std::vector<std::string> expected;
    std::vector<std::string> hosts;
    for (const std::string& n : names)
      if (pf::files::MatchFileName(pattern, pf::Utf8ToAnsi(n))) hosts.push_back(n);
    std::sort(hosts.begin(), hosts.end(), [&](const std::string& a, const std::string& b) {
      std::string ka = upper(a), kb = upper(b);
      return ka != kb ? ka < kb : a < b;
    });
    if (pf::files::MatchFileName(pattern, ".")) expected.push_back(".");
    if (pf::files::MatchFileName(pattern, "..")) expected.push_back("..");
    for (const std::string& h : hosts) expected.push_back(pf::Utf8ToAnsi(h));
    EXPECT_EQ(FindAll(t.win("d\\") + pattern), expected) << pattern;
  }
}

}  // namespace
