// Tests of time stamps, the directory cache, the time-stamp tables, touch and the path search, on
// real temporary trees with chosen time stamps.
#include "file_times.h"
#include "run.h"

#include <gtest/gtest.h>

#include <set>
#include <windows.h>

#include "macros.h"
#include "pftest.h"
#include "test_run_end.h"

namespace tinker {
namespace {

constexpr uint16_t Date(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t Time(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

void SetStamp(const std::string& winName, uint16_t date, uint16_t time) {
  HANDLE file = CreateFileA(winName.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << winName;
  FILETIME lastWrite;
  ASSERT_TRUE(DosDateTimeToFileTime(date, time, &lastWrite));
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &lastWrite));
  CloseHandle(file);
}

FileStamp DiskStamp(const std::string& winName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  EXPECT_TRUE(GetFileAttributesExA(winName.c_str(), GetFileExInfoStandard, &data)) << winName;
  FileStamp stamp;
  WORD date = 0, time = 0;
  FileTimeToDosDateTime(&data.ftLastWriteTime, &date, &time);
  stamp.date = date;
  stamp.time = time;
  return stamp;
}

// Each test runs in a fresh tree as the current directory, with empty caches.
class FileTimesTest : public ::testing::Test {
 protected:
  // Each test has a run of its own, so that no table outlives it.
  tinker::Run run_;
  RunScope runScope_{run_};
  void SetUp() override {
    RememberStartDirectory();
    ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
  }
  void TearDown() override {
    RestoreStartDirectory();
  }
  void Write(const std::string& rel, uint16_t date, uint16_t time) {
    tree.write(rel, "x");
    SetStamp(tree.win(rel), date, time);
  }

  pftest::TempDir tree;
};

TEST(StampTest, ComparesDateFirstThenTimeUnsigned) {
  struct Case {
    FileStamp a, b;
    int expected;
  } cases[] = {
      {{Date(1995, 3, 1), Time(10, 0, 0)}, {Date(1995, 3, 1), Time(10, 0, 0)}, 0},
      {{Date(1995, 3, 1), Time(23, 0, 0)}, {Date(1995, 3, 2), Time(1, 0, 0)}, -1},
      {{Date(1995, 3, 1), Time(10, 0, 2)}, {Date(1995, 3, 1), Time(10, 0, 0)}, 1},
      {{0, 0}, {Date(1980, 1, 1), 0}, -1},
      {{kStampBuilt, kStampBuilt}, {Date(2100, 12, 31), Time(23, 59, 58)}, 1},
      {{0x8000, 0}, {0x7FFF, 0xFFFF}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStamps(c.a, c.b), c.expected);
    EXPECT_EQ(CompareStamps(c.b, c.a), -c.expected);
  }
}

TEST(StampTablesTest, ChoosesTableByExtensionAndHashesInCapitals) {
  struct Case {
    const char* name;
    size_t table;
  } tables[] = {
      {"A.OBJ", 0}, {"a.Obj", 0}, {"a.c", 2},     {"B.CPP", 2},    {"x.cxx", 2},   {"a.h", 1},
      {"a", 1},     {"a.objx", 1}, {"sub.c\\file", 1}, {"sub.obj\\f.c", 2}, {"a.", 1},
      {".obj", 0},  {"c:.obj", 0}, {"d:x.C", 2},  {"dir\\.c", 2}, {"a.bobj", 1}, {"a.obj.c", 2},
      {"x:c", 1},   {"sub.c/obj", 1}, {"aobj", 1}, {"c", 1},
  };
  for (const Case& c : tables) EXPECT_EQ(StampTables::TableOf(c.name), c.table) << c.name;

  struct HashCase {
    const char* name;
    size_t bucket;
  } hashes[] = {
      {"", 0}, {"A", 65}, {"a", 65}, {"AB", 196}, {"ab", 196}, {"ABC", (196 * 2 + 67) % 257},
  };
  for (const HashCase& c : hashes) EXPECT_EQ(StampTables::Bucket(c.name), c.bucket) << c.name;
  // Long names wrap in 32 bits rather than growing.
  std::string longName(40, 'A');
  uint32_t hash = 0;
  for (char ch : longName) hash = hash * 2 + static_cast<unsigned char>(ch);
  EXPECT_EQ(StampTables::Bucket(longName), hash % 257);

  StampTables tables_;
  tables_.Add({"a.obj", 1, 2, 0});
  tables_.Add({"A.OBJ", 3, 4, 0});  // same entry, replaced
  tables_.Add({"b.h", 5, 6, 0});
  tables_.Add({"c.c", 7, 8, 0});
  EXPECT_EQ(tables_.Count(), 3u);
  EXPECT_EQ(tables_.CountIn(0), 1u);
  EXPECT_EQ(tables_.CountIn(1), 1u);
  EXPECT_EQ(tables_.CountIn(2), 1u);
  ASSERT_NE(tables_.Find("a.OBJ"), nullptr);
  EXPECT_EQ(tables_.Find("a.OBJ")->time, 3);
  EXPECT_EQ(tables_.Find("nope.obj"), nullptr);
}

TEST_F(FileTimesTest, DirectoryCacheListsOncePerDirectoryAndExtension) {
  Write("SRC/A.C", Date(1994, 5, 6), Time(7, 8, 10));
  Write("SRC/B.C", Date(1994, 5, 7), Time(1, 2, 4));
  Write("SRC/X.H", Date(1994, 5, 8), Time(0, 0, 0));
  DirectoryCache& cache = Directories();

  EXPECT_TRUE(FileExists("SRC\\A.C"));
  ASSERT_EQ(cache.Patterns().Count(), 1u);
  EXPECT_EQ(cache.Patterns().KeyAt(0), "SRC\\*.C");
  // Both C files were entered with their stamps, relative, and nothing else.
  ASSERT_EQ(cache.Files().Count(), 2u);
  EXPECT_EQ(cache.Files().KeyAt(0), "SRC\\A.C");
  EXPECT_EQ(cache.Files().ValueAt(0).date, Date(1994, 5, 6));
  EXPECT_EQ(cache.Files().ValueAt(0).time, Time(7, 8, 10));
  EXPECT_EQ(cache.Files().ValueAt(1).date, Date(1994, 5, 7));

  struct Case {
    const char* name;
    bool exists;
    size_t patterns;
  } cases[] = {
      {"src\\a.c", true, 1},   // names differing in case share one entry
      {"SRC\\B.C", true, 1},
      {"SRC\\Z.C", false, 1},  // pattern read before: answered from memory
      {"SRC\\X.H", true, 2},
      {"SRC\\Y.H", false, 2},
      {"A.C", false, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
    EXPECT_EQ(cache.Patterns().Count(), c.patterns) << c.name;
  }
  EXPECT_EQ(cache.Files().Count(), 3u);

  // A file created later is only seen once the caches have been dropped.
  tree.write("SRC/Z.C", "x");
  EXPECT_FALSE(FileExists("SRC\\Z.C"));
  FlushDirectoryCache();
  EXPECT_EQ(cache.Files().Count(), 0u);
  EXPECT_EQ(cache.Patterns().Count(), 0u);
  EXPECT_TRUE(FileExists("SRC\\Z.C"));
}

// Files listed together get their own stamps, whether their write times fall in one two-second
// step, in the next or an earlier one, or on another day at the same hour.
TEST_F(FileTimesTest, AListingGivesEachFileTheStampOfItsOwnWriteTime) {
  FILETIME base;
  ASSERT_TRUE(DosDateTimeToFileTime(Date(1994, 5, 6), Time(7, 8, 10), &base));
  const int64_t second = 10000000, day = 86400 * second;
  struct Case {
    const char* name;
    int64_t after;  // 100 ns ticks after the base time
    uint16_t date, time;
  } cases[] = {
      {"A.C", 0, Date(1994, 5, 6), Time(7, 8, 10)},
      {"B.C", 2 * second - 1, Date(1994, 5, 6), Time(7, 8, 10)},
      {"C.C", 2 * second, Date(1994, 5, 6), Time(7, 8, 12)},
      {"D.C", 2 * second + 1, Date(1994, 5, 6), Time(7, 8, 12)},
      {"E.C", -1, Date(1994, 5, 6), Time(7, 8, 8)},
      {"F.C", day, Date(1994, 5, 7), Time(7, 8, 10)},
      {"G.C", day + 3 * second, Date(1994, 5, 7), Time(7, 8, 12)},
  };
  for (const Case& c : cases) {
    tree.write(c.name, "x");
    uint64_t ticks = (uint64_t{base.dwHighDateTime} << 32 | base.dwLowDateTime) + static_cast<uint64_t>(c.after);
    FILETIME lastWrite{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    HANDLE file = CreateFileA(tree.win(c.name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.name;
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &lastWrite));
    CloseHandle(file);
  }
  ASSERT_TRUE(FileExists("A.C"));
  for (const Case& c : cases) {
    const FileStamp* stamp = Directories().Files().Find(c.name);
    ASSERT_NE(stamp, nullptr) << c.name;
    EXPECT_EQ(stamp->date, c.date) << c.name;
    EXPECT_EQ(stamp->time, c.time) << c.name;
  }
}

// Within one two-second stamp step the last writes' own times tell two files apart: from the
// listings while they are held (no file is asked again), from the file system once they are
// dropped or when a name's directory has none.
TEST_F(FileTimesTest, WrittenAfterTellsFilesOfOneStampStepApart) {
  FILETIME base;
  ASSERT_TRUE(DosDateTimeToFileTime(Date(1994, 5, 6), Time(7, 8, 10), &base));
  auto writeAt = [&](const std::string& rel, int ms) {
    tree.write(rel, "x");
    uint64_t ticks = (uint64_t{base.dwHighDateTime} << 32 | base.dwLowDateTime) + uint64_t(ms) * 10000;
    FILETIME lastWrite{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    HANDLE file = CreateFileA(tree.win(rel).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << rel;
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &lastWrite));
    CloseHandle(file);
  };
  writeAt("src.c", 1500);
  writeAt("obj.obj", 200);
  writeAt("same.c", 200);
  writeAt("sub/late.c", 1900);
  const FileStamp step{Date(1994, 5, 6), Time(7, 8, 10)};
  ASSERT_EQ(CompareStamps(DiskStamp(tree.win("obj.obj")), step), 0);
  ASSERT_EQ(CompareStamps(DiskStamp(tree.win("sub/late.c")), step), 0);
  struct Case {
    const char* a;
    const char* b;
    bool after;
  } cases[] = {
      {"src.c", "obj.obj", true},
      {"obj.obj", "src.c", false},
      {"same.c", "obj.obj", false},  // the same moment
      {"SRC.C", "Obj.Obj", true},    // any case
      {"sub\\late.c", "src.c", true},
      {"src.c", "sub\\late.c", false},
      {"missing.c", "obj.obj", false},
      {"obj.obj", "missing.c", false},
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const Case& c : cases) EXPECT_EQ(WrittenAfter(c.a, step, c.b, step), c.after) << c.a << " after " << c.b;
  };
  check("no listing read");
  ASSERT_TRUE(FileExists("src.c"));
  check("the current directory's listing held, none of sub");
  ASSERT_TRUE(FileExists("sub\\late.c"));
  check("both listings held");
  // A stamp other than the one listed is not answered from the listing.
  const FileStamp other{Date(1994, 5, 6), Time(7, 8, 12)};
  writeAt("obj.obj", 1800);
  EXPECT_TRUE(WrittenAfter("src.c", step, "obj.obj", step)) << "the held listing answers";
  EXPECT_FALSE(WrittenAfter("src.c", other, "obj.obj", other)) << "the file system answers";
  FilesChanged();
  EXPECT_FALSE(WrittenAfter("src.c", step, "obj.obj", step)) << "the listing was dropped";
  // A target's ticks, asked for once for each dependent, are not kept past the drop of its
  // listing: with only the dependent's directory listed again, they come from the file system.
  ASSERT_EQ(Directories().Lists("", "obj.obj"), std::optional<bool>(true));
  ASSERT_EQ(Directories().Lists("sub\\", "late.c"), std::optional<bool>(true));
  EXPECT_TRUE(WrittenAfter("sub\\late.c", step, "obj.obj", step)) << "both listings held";
  writeAt("obj.obj", 1950);
  FilesChanged();
  ASSERT_EQ(Directories().Lists("sub\\", "late.c"), std::optional<bool>(true));
  EXPECT_FALSE(WrittenAfter("sub\\late.c", step, "obj.obj", step)) << "the target's ticks read again";
  // A name entered from a listing keeps its ticks only while that listing is held: written again
  // within the step, it is answered from the next listing of its directory.
  ASSERT_TRUE(FileExists("same.c"));
  EXPECT_FALSE(WrittenAfter("same.c", step, "obj.obj", step)) << "as entered";
  writeAt("same.c", 1990);
  FilesChanged();
  ASSERT_EQ(Directories().Lists("", "same.c"), std::optional<bool>(true));
  EXPECT_TRUE(WrittenAfter("same.c", step, "obj.obj", step)) << "as listed again";
}

// Patterns are answered from one listing of their directory: each gives what the platform's own
// match of that pattern gives, for names of every shape.
TEST_F(FileTimesTest, PatternsFromOneListingMatchLikeThePlatform) {
  const char* names[] = {"a.c", "B.C", "a.b.c", ".c", "noext", "a.cpp", "a.c.bak", "A.OBJ", "d.C9"};
  for (const char* name : names) Write(std::string("D/") + name, Date(1994, 5, 6), Time(7, 8, 10));
  const char* probes[] = {"D\\a.c", "D\\b.c",   "D\\A.B.C", "D\\.C",   "D\\noext", "D\\A.CPP",
                          "D\\a.c.bak", "D\\a.obj", "D\\z.c", "D\\d.c9", "D\\a.b",  "D\\a.cp"};
  for (const char* probe : probes) {
    std::string_view name(probe);
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('\\');
    std::string pattern = std::string(name.substr(0, slash + 1)) + "*" +
                          std::string(dot != std::string_view::npos && dot > slash ? name.substr(dot) : "");
    bool platform = false;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        platform = platform || CompareNoCase(std::string("D\\") + data.cFileName, name) == 0;
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    EXPECT_EQ(FileExists(probe), platform) << probe;
  }
  // What the make utility writes itself is seen by patterns read after it.
  EXPECT_FALSE(FileExists("D\\new.h"));
  tree.write("D/new.txt", "x");
  FilesChanged();
  EXPECT_TRUE(FileExists("D\\new.txt"));
}

TEST_F(FileTimesTest, ListsAnswersFromTheDirectorysListingWithoutEnteringNames) {
  for (const char* name : {"Tools.Ini", "a.c", "noext", "dir.x/inner.c"}) tree.write(std::string("D/") + name, "x");
  struct Probe {
    const char* file;
    bool listed;
  };
  const Probe probes[] = {{"TOOLS.INI", true}, {"tools.ini", true}, {"TOOLS", false}, {"TOOLS.IN", false},
                          {"TOOLS.INI.BAK", false}, {"A.C", true},  {"noext", true},  {"NOEXT.", false},
                          {"DIR.X", true}, {"inner.c", false}, {"missing.c", false}};
  for (const Probe& probe : probes)
    EXPECT_EQ(Directories().Lists("D\\", probe.file), std::optional<bool>(probe.listed)) << probe.file;
  // A directory that cannot be listed gives no answer: one that does not exist, or a file.
  EXPECT_EQ(Directories().Lists("NOSUCH\\", "TOOLS.INI"), std::nullopt);
  EXPECT_EQ(Directories().Lists("D\\a.c\\", "TOOLS.INI"), std::nullopt);
  // The names and patterns of the cache stay as they were.
  EXPECT_EQ(Directories().Files().Count(), 0u);
  EXPECT_EQ(Directories().Patterns().Count(), 0u);
  // One listing answers until files may have changed; the patterns read next come from it too.
  tree.write("D/new.ini", "x");
  EXPECT_EQ(Directories().Lists("D\\", "new.ini"), std::optional<bool>(false));
  EXPECT_FALSE(FileExists("D\\new.ini"));
  FilesChanged();
  EXPECT_EQ(Directories().Lists("D\\", "NEW.INI"), std::optional<bool>(true));
  EXPECT_TRUE(FileExists("D\\a.c"));
}

// The extensions a base name has are those its directory's listing shows and those of the names
// entered with it, also a name a wildcard pattern found on disk after the listing was read.
TEST_F(FileTimesTest, StemExtensionsHoldTheListedAndTheEnteredNames) {
  for (const char* dir : {"", "D/"})
    for (const char* name : {"one.c", "ONE.Obj", "one", "two.h"}) tree.write(std::string(dir) + name, "x");
  auto extensions = [](std::string_view prefix, std::string_view base) {
    std::set<std::string> found;
    for (std::string_view extension : Directories().StemExtensions(prefix, base)) {
      std::string folded(extension);
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      found.insert(folded);
    }
    return found;
  };
  for (const char* prefix : {"", "D\\"}) {
    EXPECT_EQ(extensions(prefix, "ONE"), (std::set<std::string>{".c", ".obj", ""})) << prefix;
    EXPECT_EQ(extensions(prefix, "two"), (std::set<std::string>{".h"})) << prefix;
    EXPECT_EQ(extensions(prefix, "three"), std::set<std::string>{}) << prefix;
  }
  // Written after the listings were read: a wildcard pattern reads the disk again and enters it.
  for (const char* dir : {"", "D/"}) tree.write(std::string(dir) + "three.obj", "x");
  // (The pattern itself names no file.)
  EXPECT_FALSE(FileExists("three.ob?"));
  EXPECT_FALSE(FileExists("D\\three.ob?"));
  ASSERT_NE(Directories().Known("three.obj"), nullptr);
  ASSERT_NE(Directories().Known("D\\three.obj"), nullptr);
  for (const char* prefix : {"", "D\\"}) {
    EXPECT_EQ(extensions(prefix, "three"), (std::set<std::string>{".obj"})) << prefix;
    EXPECT_EQ(extensions(prefix, "one"), (std::set<std::string>{".c", ".obj", ""})) << prefix;
  }
}

TEST_F(FileTimesTest, RefreshReadsOnlyTheTargetAgain) {
  Write("OUT/APP.EXE", Date(1990, 1, 1), Time(1, 0, 0));
  Write("OUT/OTHER.EXE", Date(1990, 1, 1), Time(1, 0, 0));
  Write("MAP/APP.MAP", Date(1990, 1, 1), Time(1, 0, 0));
  ASSERT_TRUE(FileExists("OUT\\APP.EXE"));
  ASSERT_TRUE(FileExists("MAP\\APP.MAP"));
  // The linker writes both files; only the target's own entry is read again.
  SetStamp(tree.win("OUT/APP.EXE"), Date(1999, 2, 2), Time(2, 0, 0));
  SetStamp(tree.win("OUT/OTHER.EXE"), Date(1998, 3, 3), Time(3, 0, 0));
  SetStamp(tree.win("MAP/APP.MAP"), Date(1999, 2, 2), Time(2, 0, 0));
  RefreshDirectoryOf("OUT\\APP.EXE");

  const FileStamp* target = Directories().Known("OUT\\APP.EXE");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->date, Date(1999, 2, 2));
  EXPECT_EQ(Directories().Known("OUT\\OTHER.EXE")->date, Date(1990, 1, 1));
  EXPECT_EQ(Directories().Known("MAP\\APP.MAP")->date, Date(1990, 1, 1));

  FlushDirectoryCache();
  ASSERT_TRUE(FileExists("MAP\\APP.MAP"));
  EXPECT_EQ(Directories().Known("MAP\\APP.MAP")->date, Date(1999, 2, 2));

  // A target whose listing was never read gets its whole listing read.
  Write("LIB/A.LIB", Date(1991, 1, 1), 0);
  Write("LIB/B.LIB", Date(1991, 1, 2), 0);
  RefreshDirectoryOf("LIB\\A.LIB");
  EXPECT_NE(Directories().Known("LIB\\B.LIB"), nullptr);
  EXPECT_FALSE(FileExists("LIB\\C.LIB"));  // that pattern counts as read
}

TEST_F(FileTimesTest, GetStampAndMarkBuilt) {
  Write("A.C", Date(1993, 3, 3), Time(3, 3, 4));
  Write("A.OBJ", Date(1993, 3, 4), Time(4, 4, 4));

  StampResult source = GetStamp("a.c", false);
  EXPECT_TRUE(source.found);
  EXPECT_EQ(source.date, Date(1993, 3, 3));
  EXPECT_EQ(source.time, Time(3, 3, 4));
  EXPECT_EQ(source.kind, kStampFromDisk);
  EXPECT_NE(Stamps().Find("A.C"), nullptr);  // remembered

  StampResult object = GetStamp("A.OBJ", true);
  EXPECT_TRUE(object.found);
  EXPECT_EQ(object.date, Date(1993, 3, 4));
  EXPECT_EQ(Stamps().Find("A.OBJ"), nullptr);  // a target is not remembered

  StampResult missing = GetStamp("NONE.OBJ", false);
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.date, 0);
  EXPECT_EQ(missing.time, 0);

  // Built in this run, not yet seen on disk: newer than anything.
  FlushDirectoryCache();
  MarkBuilt("NEW.EXE");
  StampResult built = GetStamp("NEW.EXE", true);
  EXPECT_TRUE(built.found);
  EXPECT_EQ(built.kind, kStampInvented);
  EXPECT_EQ(built.date, kStampBuilt);
  EXPECT_EQ(built.time, kStampBuilt);

  // An existing entry gets bit 1; the directory cache's stamp is copied when it knows the file.
  SetStamp(tree.win("A.C"), Date(2001, 1, 1), Time(1, 1, 2));
  ASSERT_TRUE(FileExists("A.C"));
  MarkBuilt("A.C");
  const StampEntry* entry = Stamps().Find("A.C");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, kStampBuiltThisRun);
  EXPECT_EQ(entry->date, Date(2001, 1, 1));
  EXPECT_EQ(entry->time, Time(1, 1, 2));
}

TEST_F(FileTimesTest, PreloadTakesHeadersAndSources) {
  Write("MAIN.H", Date(1992, 1, 1), 0);
  Write("MAIN.CPP", Date(1992, 1, 2), 0);
  Write("UTIL.C", Date(1992, 1, 3), 0);
  Write("MAIN.OBJ", Date(1992, 1, 4), 0);
  Write("INC1/ONE.H", Date(1992, 1, 5), 0);
  Write("INC2/TWO.H", Date(1992, 1, 6), 0);
  Write("INC2/TWO.C", Date(1992, 1, 6), 0);
  std::string include = tree.win("INC1") + "\\;.;" + tree.win("INC2");
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, include, "INCLUDE"));

  OrRaise(PreloadStamps());
  EXPECT_EQ(Stamps().CountIn(0), 0u);
  EXPECT_EQ(Stamps().CountIn(1), 3u);
  EXPECT_EQ(Stamps().CountIn(2), 2u);
  struct Case {
    std::string name;
    uint16_t date;
  } cases[] = {
      {"MAIN.H", Date(1992, 1, 1)},
      {"main.cpp", Date(1992, 1, 2)},
      {"UTIL.C", Date(1992, 1, 3)},
      {tree.win("INC1") + "\\ONE.H", Date(1992, 1, 5)},
      {tree.win("INC2") + "\\TWO.H", Date(1992, 1, 6)},
  };
  for (const Case& c : cases) {
    const StampEntry* entry = Stamps().Find(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->date, c.date) << c.name;
  }

  // With more than one entry already present, nothing is read.
  Stamps().Clear();
  Stamps().Add({"X.OBJ", 0, 0, 0});
  Stamps().Add({"Y.OBJ", 0, 0, 0});
  OrRaise(PreloadStamps());
  EXPECT_EQ(Stamps().Count(), 2u);
}

TEST_F(FileTimesTest, TouchSetsTheCurrentTimeInHalvedSeconds) {
  Write("T.OBJ", Date(1985, 6, 7), Time(8, 9, 10));
  auto now = [] {
    SYSTEMTIME st;
    GetSystemTime(&st);
    return FileStamp{Date(st.wYear, st.wMonth, st.wDay), Time(st.wHour, st.wMinute, st.wSecond)};
  };
  FileStamp before = now();
  ASSERT_TRUE(TouchFile(tree.win("T.OBJ")));
  FileStamp after = now();
  FileStamp touched = DiskStamp(tree.win("T.OBJ"));
  EXPECT_GE(CompareStamps(touched, before), 0);
  EXPECT_LE(CompareStamps(touched, after), 0);
  // The last-write time itself lands on an even second.
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(tree.win("T.OBJ").c_str(), GetFileExInfoStandard, &data));
  SYSTEMTIME written;
  ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &written));
  EXPECT_EQ(written.wSecond % 2, 0);
  EXPECT_EQ(written.wMilliseconds, 0);

  EXPECT_FALSE(TouchFile(tree.win("MISSING.OBJ")));
  EXPECT_FALSE(tree.exists("MISSING.OBJ"));
}

TEST_F(FileTimesTest, FindFileOnPath) {
  tree.write("WORK/LOCAL.INI", "x");
  tree.write("WORK/SUB/DEEP.H", "x");
  tree.write("INC/A.H", "x");
  tree.write("P1/TOOLS.INI", "x");
  tree.write("P2/TOOLS.INI", "x");
  tree.write("P2/ONLY2.INI", "x");
  tree.write("BIN/QN.INI", "x");
  tree.write("BIN/LOCAL.INI", "x");
  tree.mkdir("P1/DIRNAME.INI");
  tree.write("P2/DIRNAME.INI", "x");
  ASSERT_TRUE(SetCurrentDirectoryA(tree.win("WORK").c_str()));
  std::string root = tree.win();
  std::string work = root + "\\WORK";
  std::string drive = root.substr(0, 2);
  std::string rootRest = root.substr(2);
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, root + "\\P1;" + root + "\\P2\\", "PATH"));
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceEnvironment, root + "\\INC", "INCLUDE"));

  struct Case {
    const char* variable;
    std::string name;
    std::optional<std::string> expected;
  } cases[] = {
      {nullptr, "local.ini", work + "\\LOCAL.INI"},
      {nullptr, "tools.ini", root + "\\P1\\TOOLS.INI"},
      {"PATH", "only2.ini", root + "\\P2\\ONLY2.INI"},
      {nullptr, "dirname.ini", root + "\\P2\\DIRNAME.INI"},  // a directory is not the file
      {nullptr, "nowhere.ini", std::nullopt},
      {"INCLUDE", "a.h", root + "\\INC\\A.H"},
      {"INCLUDE", "tools.ini", std::nullopt},
      {"UNDEFINED", "local.ini", work + "\\LOCAL.INI"},
      {nullptr, "..\\INC\\A.H", root + "\\INC\\A.H"},
      {nullptr, ".\\LOCAL.INI", work + "\\LOCAL.INI"},
      {nullptr, "SUB\\DEEP.H", work + "\\SUB\\DEEP.H"},
      {nullptr, "INC\\A.H", std::nullopt},  // not searched along the path
      {nullptr, rootRest + "\\INC\\A.H", root + "\\INC\\A.H"},
      {nullptr, drive + "LOCAL.INI", work + "\\LOCAL.INI"},
      {nullptr, root + "\\P2\\ONLY2.INI", root + "\\P2\\ONLY2.INI"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> expected;
    if (c.expected) {
      expected = *c.expected;
      for (char& ch : *expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    EXPECT_EQ(ValueOrRaise(FindFileOnPath(c.variable, c.name)), expected) << c.name;
  }

  // The program's own directory comes first, but only for an absolute program path.
  SetProgramPath(root + "\\BIN\\TINKER.EXE");
  std::string bin = root + "\\BIN\\LOCAL.INI";
  for (char& ch : bin) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(ValueOrRaise(FindFileOnPath(nullptr, "local.ini")), bin);
  SetProgramPath("..\\BIN\\TINKER.EXE");
  EXPECT_EQ(ValueOrRaise(FindFileOnPath(nullptr, "qn.ini")), std::nullopt);
}

TEST_F(FileTimesTest, StartUpHelpers) {
  tree.mkdir("A/B");
  std::string root = tree.win();
  EXPECT_EQ(CurrentDriveLetter(), std::toupper(static_cast<unsigned char>(root[0])));
  EXPECT_EQ(CompareNoCase(CurrentDirectoryWithoutDrive(), root.substr(3)), 0);
  RememberStartDirectory();
  ASSERT_TRUE(SetCurrentDirectoryA(tree.win("A\\B").c_str()));
  EXPECT_EQ(CompareNoCase(CurrentDirectoryWithoutDrive(), root.substr(3) + "\\A\\B"), 0);
  RestoreStartDirectory();
  EXPECT_EQ(CompareNoCase(CurrentDirectoryWithoutDrive(), root.substr(3)), 0);
}

}  // namespace
}  // namespace tinker
