// The platform's wildcard rules, and searches over a real folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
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
      {"*.c", ".c", true},            {"*.c", "..", false},
      {"*.c", "x.c.c", true},         {"*.c", "x.cc", false},
      {"*.ini", "a.b.INI", true},     {"*.ini", "a.ini.", false},
      {"*.in", "a.ini", false},       {"*.ini", "ini", false},
      {"*.ini", "x.ini ", false},     {"*.e\xE9", "x.E\xC9", true},
  };
  // EXPECT rather than ASSERT: a failing row is reported with its pattern and name, and the rows
  // after it still run.
  for (const Case& c : cases) {
    EXPECT_EQ(pf::files::MatchFileName(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

TEST(Wildcards, ManyStarsAgainstALongNameAnswerAtOnce) {
  // Trying every split again for each star would take exponential time here.
  std::string pattern;
  // With the final "*b" this makes 62 pattern elements. Against 200 characters the matcher's memo
  // has 63 * 201 = 12663 cells, and each is worked out at most once.
  for (int i = 0; i < 30; ++i) pattern += "*a";
  pattern += "*b";
  std::string name(200, 'a');
  // The name holds no 'b', so no split can succeed and the search cannot end early on a lucky
  // match.
  EXPECT_FALSE(pf::files::MatchFileName(pattern, name));
  // The thirty "*a" pairs can be met by the first 30 letters; the last star then takes the other
  // 170 and 'b' meets the appended letter.
  EXPECT_TRUE(pf::files::MatchFileName(pattern, name + "b"));
}

// Collects the names a search hands out, in order. `error`, when given, receives the code that
// ended the search: ERROR_NO_MORE_FILES after a full listing, or the reason why the search could
// not start. An empty result therefore means that FindFirstFileA failed.
std::vector<std::string> FindAll(const std::string& spec, DWORD* error = nullptr) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(spec.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return out;
  }
  // The body runs before the first FindNextFileA because FindFirstFileA has already filled `d`
  // with the first entry.
  do {
    out.push_back(d.cFileName);
  } while (FindNextFileA(h, &d));
  // Read before FindClose, which may set the thread's last error itself.
  if (error) *error = GetLastError();
  EXPECT_TRUE(FindClose(h));
  return out;
}

class FindTest : public testing::Test {
 protected:
  // The names cover mixed case, an empty file, no extension, two extensions and a folder. The five
  // bytes in File.TXT are what the size checks look for.
  void SetUp() override {
    t.write("a/File.TXT", "12345");
    t.write("a/main.c", "");
    t.write("a/README", "");
    t.write("a/notes.txt.bak", "");
    t.mkdir("a/Sub");
  }
  // The framework builds a new fixture object for each test, so the links and the pipe that one
  // test adds go into that test's own TempDir object.
  pftest::TempDir t;
};

TEST_F(FindTest, ListsDotsFirstThenNamesInHostCaseSortedWithoutCase) {
  DWORD err = 0;
  // The folder on the host is "a"; asking for "A" checks that the folder part is found without
  // regard to case too.
  auto all = FindAll(t.win("A\\*.*"), &err);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_NO_MORE_FILES));
  // Plain byte order would put README and Sub ahead of main.c, as capitals sort below small
  // letters. Folding gives FILE, MAIN, NOTES, README, SUB.
  EXPECT_EQ(all, (std::vector<std::string>{".", "..", "File.TXT", "main.c", "notes.txt.bak", "README", "Sub"}));
  // "*." selects names without a dot, yet also both dot entries: in ".." the star takes the first
  // dot and the pattern's own dot takes the last.
  EXPECT_EQ(FindAll(t.win("a\\*.")), (std::vector<std::string>{".", "..", "README", "Sub"}));
  EXPECT_EQ(FindAll(t.win("a\\*.txt")), (std::vector<std::string>{"File.TXT"}));
  // Without a wildcard the folder is not listed. The name is resolved to one host entry, which
  // keeps its host spelling, and no dot entries are added.
  EXPECT_EQ(FindAll(t.win("a\\file.txt")), (std::vector<std::string>{"File.TXT"}));
}

TEST_F(FindTest, RecordsCarryAttributesSizeAndTimes) {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(t.win("a\\FILE.*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "File.TXT");
  EXPECT_EQ(d.nFileSizeLow, 5u);
  // Compared for equality, so a stray read-only or hidden bit would fail here as well.
  EXPECT_EQ(d.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // One unit of the high word is 2^32 steps of 100 ns, about seven minutes, so a present-day time
  // cannot leave it zero.
  EXPECT_NE(d.ftLastWriteTime.dwHighDateTime, 0u);
  EXPECT_STREQ(d.cAlternateFileName, "");
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  FindClose(h);
  // A folder named without a wildcard is itself the one entry found; its contents are not listed.
  h = FindFirstFileA(t.win("a\\sub").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(d.cFileName, "Sub");
  EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

// The names-and-kinds level lists what the standard one lists, in its order, with only the kind
// of each entry: links followed, whatever is neither a folder nor a regular file told apart.
TEST_F(FindTest, NamesAndKindsListTheSameEntriesWithTheirKinds) {
  // Link targets are relative to the link's own folder, so "File.TXT" means a/File.TXT.
  ASSERT_EQ(symlink("File.TXT", t.host("a/link.c").c_str()), 0);
  // Nothing called gone.c exists. Following the link fails, the second statx describes the link
  // itself, and that is neither a folder nor a regular file, hence FILE_ATTRIBUTE_DEVICE below.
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
    // File.TXT holds five bytes, so zero here shows that this level leaves the size out and does
    // not merely meet empty files.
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
  // The kinds are dropped so that the names and their order can be compared with the standard
  // level's listing.
  std::vector<std::string> names;
  for (const auto& k : kinds) names.push_back(k.first);
  EXPECT_EQ(names, FindAll(spec));
  // The standard and basic levels give the standard records; unknown levels, ops and flags are refused.
  h = FindFirstFileExA(t.win("a\\file.*").c_str(), FindExInfoBasic, &d, FindExSearchLimitToDirectories, nullptr,
                       FIND_FIRST_EX_LARGE_FETCH);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The basic level fills in the size like the standard one. The limit-to-directories operation is
  // accepted but does not filter: the entry returned is a regular file.
  EXPECT_EQ(d.nFileSizeLow, 5u);
  FindClose(h);
  struct {
    FINDEX_INFO_LEVELS level;
    FINDEX_SEARCH_OPS op;
    DWORD flags;
  } refused[] = {{FindExInfoMaxInfoLevel, FindExSearchNameMatch, 0},
                 {FindExInfoStandard, FindExSearchLimitToDevices, 0},
                 {FindExInfoStandard, FindExSearchNameMatch, FIND_FIRST_EX_CASE_SENSITIVE}};
  // Each row differs from an accepted call in one argument, so a refusal can be put down to that
  // argument.
  for (const auto& r : refused) {
    // Clears the code left by the previous row, which would otherwise satisfy the check even if
    // this call set nothing.
    SetLastError(0);
    EXPECT_EQ(FindFirstFileExA(spec.c_str(), r.level, &d, r.op, nullptr, r.flags), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(FindTest, DriveRootsHaveNoDotEntries) {
  // Maps the drive to the folder that other tests list with dot entries, so what differs here is
  // that "Q:\" is a root.
  pf::SetDrive('Q', t.host("a"));
  auto all = FindAll("Q:\\*");
  pf::SetDrive('Q', "");
  EXPECT_EQ(all, (std::vector<std::string>{"File.TXT", "main.c", "notes.txt.bak", "README", "Sub"}));
}

TEST_F(FindTest, Errors) {
  DWORD err = 0;
  // The dot entries do not match "*.xyz" either, so there is nothing to hand out first. That is
  // ERROR_FILE_NOT_FOUND; ERROR_NO_MORE_FILES is kept for a search that had started.
  EXPECT_TRUE(FindAll(t.win("a\\*.xyz"), &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(FindAll(t.win("nope\\*.*"), &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A trailing separator leaves an empty pattern, which is refused before the folder is looked up.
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
  // '@', '[', '_' and '`' lie just outside the letter ranges, where folding eight bytes at a time
  // could go wrong. The three names beginning with "abcdefgh" share their first eight folded
  // bytes, so the whole names must decide. Names with accents take two host bytes for a character
  // that is one ANSI byte.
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
    // std::string compares bytes as unsigned, so a folded 0xC9 sorts after all ASCII, as in the
    // search's own keys.
    std::sort(hosts.begin(), hosts.end(), [&](const std::string& a, const std::string& b) {
      std::string ka = upper(a), kb = upper(b);
      return ka != kb ? ka < kb : a < b;
    });
    // The dot entries must pass the pattern like other names ("*e*" drops both), but they stay
    // outside the sort.
    if (pf::files::MatchFileName(pattern, ".")) expected.push_back(".");
    if (pf::files::MatchFileName(pattern, "..")) expected.push_back("..");
    for (const std::string& h : hosts) expected.push_back(pf::Utf8ToAnsi(h));
    EXPECT_EQ(FindAll(t.win("d\\") + pattern), expected) << pattern;
  }
}

// Every field of every record of a larger folder against the host's own facts, worked out here
// from stat: names sharing long beginnings, long names, case twins, read-only and hidden files, a
// folder, links (live and dangling), a pipe, a size past 4 GB and set times. Fields the layer does
// not fill stay zero, the name's tail included.
TEST(FindRecords, EveryFieldFollowsTheHostEntry) {
  pftest::TempDir t;
  std::vector<std::string> names;
  // 7 and 300 share no factor, so i * 7 % 300 gives each number from 0 to 299 once, in scattered
  // order. i = 215 gives 1505 % 300 = 5 and, as 215 % 3 is 2, the name t5.obj that is used below.
  for (int i = 0; i < 300; ++i) names.push_back("t" + std::to_string(i * 7 % 300) + (i % 3 ? ".obj" : ".c"));
  for (const char* n : {"abcdefgh.c", "ABCDEFGH.obj", "abcdefghij", "AbCdEfGhIjKlMnOpQrStUv.txt",
                        "abcdefghijklmnopqrstuv.TXT", "Twin", "tWIN", ".hidden", "ro.txt", "big.bin"})
    names.push_back(n);
  for (const std::string& n : names) t.write("d/" + n, std::string(n.size() % 5, 'x'));
  t.mkdir("d/Folder");
  ASSERT_EQ(chmod(t.host("d/ro.txt").c_str(), 0444), 0);
  // Sets the length without writing the data. 5 GiB + 3 splits into a high word of 1 and a low
  // word of 0x40000003.
  ASSERT_EQ(truncate(t.host("d/big.bin").c_str(), (5LL << 30) + 3), 0);
  // Access time first, then write time, as utimensat takes them. Both nanosecond counts are
  // multiples of 100, so nothing is lost in 100 ns units.
  const timespec times[2] = {{1000000000, 123456700}, {1200000000, 987654300}};
  ASSERT_EQ(utimensat(AT_FDCWD, t.host("d/t5.obj").c_str(), times, 0), 0);
  ASSERT_EQ(symlink("ro.txt", t.host("d/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("gone", t.host("d/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(t.host("d/pipe").c_str(), 0600), 0);
  // Added after the loop that writes files, since these four are made in other ways; the expected
  // order still needs them.
  names.insert(names.end(), {"Folder", "link.txt", "dangling", "pipe"});

  // Moves the epoch from 1970 back to 1601 (11644473600 seconds) and counts in 100 ns steps,
  // returned as low and high words.
  auto fileTime = [](const struct statx_timestamp& ts) {
    uint64_t v = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ULL) * 10000000ULL + ts.tv_nsec / 100;
    return std::make_pair(static_cast<DWORD>(v), static_cast<DWORD>(v >> 32));
  };
  auto upper = [](const std::string& n) {
    std::string k = n;
    for (char& c : k) c = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(c)));
    return k;
  };
  std::vector<std::string> order = names;
  std::sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    return upper(a) != upper(b) ? upper(a) < upper(b) : a < b;
  });
  order.insert(order.begin(), {".", ".."});

  WIN32_FIND_DATAA d;
  // Filled with a non-zero byte so that a field the search fails to write shows up; this is
  // repeated before each further call.
  std::memset(&d, 0x5A, sizeof d);
  HANDLE h = FindFirstFileA((t.win("d\\") + "*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  size_t at = 0;
  do {
    // Stops before reading past `order` if too many records come; the count after the loop catches
    // too few.
    ASSERT_LT(at, order.size());
    const std::string& n = order[at++];
    SCOPED_TRACE(n);
    EXPECT_STREQ(d.cFileName, n.c_str());
    const std::string host = n == "." ? t.host("d") : t.host("d/" + n);
    struct statx sx;
    // Follows links first and falls back to the link itself, the same two steps the search takes,
    // so "dangling" is compared with its own facts.
    ASSERT_TRUE(statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0 ||
                statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0);
    DWORD attributes = S_ISDIR(sx.stx_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(sx.stx_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (n.size() > 1 && n[0] == '.' && n != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    EXPECT_EQ(d.dwFileAttributes, attributes);
    const uint64_t size = S_ISREG(sx.stx_mode) ? sx.stx_size : 0;
    EXPECT_EQ(d.nFileSizeLow, static_cast<DWORD>(size));
    EXPECT_EQ(d.nFileSizeHigh, static_cast<DWORD>(size >> 32));
    auto w = fileTime(sx.stx_mtime), a = fileTime(sx.stx_atime);
    auto c = (sx.stx_mask & STATX_BTIME) ? fileTime(sx.stx_btime) : w;
    EXPECT_EQ(std::make_pair(d.ftLastWriteTime.dwLowDateTime, d.ftLastWriteTime.dwHighDateTime), w);
    // Following a link reads it, which may move its own access time: links are left out there.
    if (n != "dangling" && n != "link.txt")
      EXPECT_EQ(std::make_pair(d.ftLastAccessTime.dwLowDateTime, d.ftLastAccessTime.dwHighDateTime), a);
    EXPECT_EQ(std::make_pair(d.ftCreationTime.dwLowDateTime, d.ftCreationTime.dwHighDateTime), c);
    EXPECT_EQ(d.dwReserved0, 0u);
    EXPECT_EQ(d.dwReserved1, 0u);
    // Counts the zeros from the end of the name to the end of the array: a four-letter name must
    // leave 256.
    EXPECT_EQ(std::count(d.cFileName + n.size(), d.cFileName + MAX_PATH, '\0'), MAX_PATH - static_cast<long>(n.size()));
    EXPECT_EQ(std::count(d.cAlternateFileName, d.cAlternateFileName + 14, '\0'), 14);
    // Checks the conversion against fixed words, apart from the lambda: (1200000000 + 11644473600)
    // * 10^7 + 9876543 = 128444736009876543.
    if (n == "t5.obj") EXPECT_EQ(w, std::make_pair(static_cast<DWORD>(0x8F23343F), static_cast<DWORD>(0x1C853CE)));
    std::memset(&d, 0x5A, sizeof d);
  } while (FindNextFileA(h, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(at, order.size());
  EXPECT_TRUE(FindClose(h));
  // A closed search is no handle any more.
  EXPECT_FALSE(FindNextFileA(h, &d));
  // FindNextFileA remembers this thread's last search, so this also shows that the remembered one
  // is not used after the close.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(h));
}

// Threads sharing one search each take entries of their own: together they see every entry once.
TEST(FindRecords, ThreadsSharingASearchTakeEachEntryOnce) {
  pftest::TempDir t;
  std::set<std::string> expected = {".", ".."};
  for (int i = 0; i < 400; ++i) {
    t.write("d/f" + std::to_string(i), "");
    expected.insert("f" + std::to_string(i));
  }
  WIN32_FIND_DATAA first;
  HANDLE h = FindFirstFileA((t.win("d\\") + "*").c_str(), &first);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<std::string> seen[4];
  std::vector<std::thread> threads;
  for (auto& mine : seen) {
    // The handle is copied and the vector is taken by reference. Each thread appends to its own
    // element of `seen`, so no lock is needed, and the join below comes before the reads.
    threads.emplace_back([h, &mine] {
      WIN32_FIND_DATAA d;
      while (FindNextFileA(h, &d)) mine.emplace_back(d.cFileName);
    });
  }
  for (auto& th : threads) th.join();
  // The search's order: the dots, then the names in capitals (all plain here).
  std::vector<std::string> order(expected.begin(), expected.end());
  // The set already holds "." and ".." in front, as '.' sorts below 'f'; the sort starts after
  // them.
  std::sort(order.begin() + 2, order.end(), [](const std::string& a, const std::string& b) {
    std::string ka = a, kb = b;
    for (char& c : ka) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (char& c : kb) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return ka != kb ? ka < kb : a < b;
  });
  auto place = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  // A multiset, because a set would hide an entry handed out twice. The entry taken by
  // FindFirstFileA counts as well.
  std::multiset<std::string> all = {first.cFileName};
  for (const auto& mine : seen) {
    all.insert(mine.begin(), mine.end());
    // The shared position only moves forward, so one thread's entries rise in the search's order,
    // though with gaps where other threads took theirs.
    for (size_t i = 1; i < mine.size(); ++i) EXPECT_LT(place(mine[i - 1]), place(mine[i])) << mine[i];
  }
  EXPECT_EQ(all, std::multiset<std::string>(expected.begin(), expected.end()));
  FindClose(h);
}

}  // namespace
