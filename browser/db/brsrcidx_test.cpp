// The source index: loading and saving the database with the project options kept in it, the
// search paths, the lists it hands out (refused while the database is busy), the undo groups and
// the file events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brsrcidx.h"
#include "storheap.h"

namespace {

namespace sfs = std::filesystem;

class SourceIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = sfs::absolute(sfs::path("srcidxcase") / ::testing::UnitTest::GetInstance()->current_test_info()->name());
    sfs::remove_all(dir);
    sfs::create_directories(dir);
    db = (dir / "x.bro").string();
    Write("a.h", "class A { int a; };\nclass B : public A { };\nclass C : public B { };\nclass D { };\n");
  }
  void Write(const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  std::string Path(const char* name) const { return (dir / name).string(); }
  void ParseA(cBrDictionary& d) {
    d.AddFile(cStr(Path("a.h").c_str()), 0);
    ASSERT_EQ(d.ParseAll(), 0u);
  }
  std::vector<std::string> Names(iEntityList* list) {
    std::vector<std::string> names;
    for (long i = 0; list && i < list->GetCount(); i++) {
      iUnknown* row = nullptr;
      if (!list->GetAt(i, &row) || !row) continue;
      auto* entity = static_cast<iBrowserEntity*>(row);
      cStr name;
      entity->GetName(&name);
      names.push_back(name.GetText());
      row->Release();
    }
    return names;
  }

  sfs::path dir;
  std::string db;
};

// A path recorded without loading makes the file at the first save; the project options go into
// the file's options record and come back with the next load; a save without a path writes nothing.
TEST_F(SourceIndex, LoadAndSaveKeepTheDatabaseAndItsProjectOptions) {
  cNoOuter outer;
  {
    cBrDictionary d;
    cBrUndoLog log(&d);
    cBrWriterIndex writers(&d, &log, nullptr);
    cBrSourceIndex index(&d, &log, &writers, nullptr);
    EXPECT_EQ(index.Save(), kBrIndexOk);
    EXPECT_FALSE(sfs::exists(db));
    cPrjOptMan options(&outer);
    int32_t level = 3;
    options.RegisterIntOption(OptionId(15, 1502), &level);
    options.SetOptionState(OptionId(15, 1502), 1);
    index.projectOptions = &options;
    std::vector<std::string> told;
    index.wizardPathChanged = [&](const char* path) { told.push_back(path); };
    ASSERT_EQ(index.Load(db.c_str(), 0), kBrIndexOk);
    EXPECT_EQ(index.GetPath(), db);
    EXPECT_FALSE(sfs::exists(db));
    ParseA(d);
    level = 7;
    options.SetChanged(1);
    EXPECT_TRUE(index.IsModified());
    ASSERT_EQ(index.Save(), kBrIndexOk);
    EXPECT_FALSE(index.IsModified());
    EXPECT_EQ(told, (std::vector<std::string>{db}));
    index.projectOptions = nullptr;
  }
  cBrDictionary d;
  cBrUndoLog log(&d);
  cBrWriterIndex writers(&d, &log, nullptr);
  cBrSourceIndex index(&d, &log, &writers, nullptr);
  cPrjOptMan options(&outer);
  int32_t level = 0;
  options.RegisterIntOption(OptionId(15, 1502), &level);
  index.projectOptions = &options;
  ASSERT_EQ(index.Load(db.c_str(), 1), kBrIndexOk);
  EXPECT_EQ(level, 7);
  EXPECT_FALSE(index.IsModified());
  EXPECT_NE(d.FindType("C"), nullptr);
  ASSERT_NE(d.store, nullptr);
  EXPECT_NE(d.store->HeaderLong(kBrHeaderOptions), kBrNoBlock);
  // Saved again with other options: the old record's blocks are freed, the map agrees with the
  // runs the three roots reach.
  level = 9;
  options.SetChanged(1);
  ASSERT_EQ(index.Close(), kBrIndexOk);
  index.projectOptions = nullptr;
  if (system("python3 -c 1 >/dev/null 2>&1") == 0) {
    const std::string cmd = std::string("python3 ") + BRDB_DECODER + " " + db + " >/dev/null";
    EXPECT_EQ(system(cmd.c_str()), 0) << db;
  }
}

// A file that is not a database leaves an empty database and is refused; it stays untouched,
// since the refused path is not kept for a later save to write over.
TEST_F(SourceIndex, ADamagedFileLeavesAnEmptyDatabase) {
  Write("x.bro", std::string(9000, 'x'));
  cBrDictionary d;
  cBrUndoLog log(&d);
  cBrWriterIndex writers(&d, &log, nullptr);
  {
    cBrSourceIndex index(&d, &log, &writers, nullptr);
    ParseA(d);
    EXPECT_EQ(index.Load(db.c_str(), 1), kBrIndexFailed);
    EXPECT_EQ(d.FindType("A"), nullptr);
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(index.Load(nullptr, 1), kBrIndexOk);
  }
  std::ifstream in(db, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), std::string(9000, 'x'));
}

// Both path setters fill a pair of lists (C and C++, Java) from entries split at ';' and ',',
// the standard directories after them with the flag.
TEST_F(SourceIndex, PathTextsFillTheirPairOfLists) {
  cBrDictionary d;
  cBrSourceIndex index(&d, nullptr, nullptr, nullptr);
  index.standardIncludePath = [] { return std::string("/std/inc"); };
  index.standardJavaPath = [] { return std::string("/std/java;/std/jre"); };
  using tList = std::vector<std::string>;
  index.SetIncludePath(" inc ; ../lib,more ", 0);
  EXPECT_EQ(d.includePath, (tList{"inc", "../lib", "more"}));
  EXPECT_EQ(d.javaSourcePath, (tList{"inc", "../lib", "more"}));
  index.SetIncludePath("inc", 1);
  EXPECT_EQ(d.includePath, (tList{"inc", "/std/inc"}));
  EXPECT_EQ(d.javaSourcePath, (tList{"inc", "/std/java", "/std/jre"}));
  index.SetSecondIncludePath("sys", 1);
  EXPECT_EQ(d.systemIncludePath, (tList{"sys", "/std/inc"}));
  EXPECT_EQ(d.javaSystemPath, (tList{"sys", "/std/java", "/std/jre"}));
  EXPECT_EQ(d.includePath, (tList{"inc", "/std/inc"})) << "the other pair stays";
}

// The lists: every class, the hierarchy's roots, a hierarchy query; none while the database is busy.
TEST_F(SourceIndex, ListsAndQueriesAreRefusedWhileBusy) {
  cBrDictionary d;
  cBrUndoLog log(&d);
  cBrWriterIndex writers(&d, &log, nullptr);
  cBrSourceIndex index(&d, &log, &writers, nullptr);
  ParseA(d);
  iEntityList* list = nullptr;
  ASSERT_EQ(index.QueryTypeList(0, &list), kBrIndexOk);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "C", "D"}));
  list->Release();
  ASSERT_EQ(index.QueryTypeList(1, &list), kBrIndexOk);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "D"}));
  list->Release();
  EXPECT_EQ(index.QueryTypeList(2, &list), kBrIndexUnsupported);
  sBrTypeQueryOptions derived;
  derived.collectDerived = 1;
  derived.walkDerived = 1;
  ASSERT_EQ(index.QueryHierarchy({"A"}, &list, derived), kBrIndexOk);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "C"}));
  list->Release();
  d.busy = true;
  list = reinterpret_cast<iEntityList*>(&d);
  EXPECT_EQ(index.QueryTypeList(0, &list), kBrIndexFailed);
  EXPECT_EQ(list, nullptr);
  list = reinterpret_cast<iEntityList*>(&d);
  EXPECT_EQ(index.QueryAllTypes(&list), kBrIndexFailed);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(index.QueryHierarchy({"A"}, &list, derived), kBrIndexFailed);
  d.busy = false;
  EXPECT_TRUE(index.IsNotTargetKind7());
  d.targetKind = 7;
  EXPECT_FALSE(index.IsNotTargetKind7());
}

// File events: a change on disk marks a parsed file out of date; a save from a buffer that keeps
// its parse only refreshes the time stamp; other codes and unknown files change nothing.
TEST_F(SourceIndex, FileEventsMarkFilesOutOfDate) {
  cBrDictionary d;
  cBrSourceIndex index(&d, nullptr, nullptr, nullptr);
  ParseA(d);
  cBrFileData* f = d.FindFile(Path("a.h").c_str());
  ASSERT_NE(f, nullptr);
  bool keeps = true;
  index.bufferKeepsParse = [&](const char*) { return keeps; };
  struct sCase {
    int code;
    bool keeps;
    int status;
  } cases[] = {{2, false, kBrFileCurrent}, {4, false, kBrFileCurrent}, {0, true, kBrFileCurrent},
               {0, false, kBrFileOutOfDate}, {1, false, kBrFileOutOfDate}, {3, false, kBrFileOutOfDate}};
  for (const sCase& c : cases) {
    f->status = kBrFileCurrent;
    f->stamp = 1;
    keeps = c.keeps;
    index.OnFileEvent(Path("a.h").c_str(), c.code);
    EXPECT_EQ(f->status, c.status) << c.code << " " << c.keeps;
    EXPECT_EQ(f->stamp != 1, c.code == 0 && c.keeps) << c.code << " " << c.keeps;
  }
  index.OnFileEvent(Path("other.h").c_str(), 1);
}

}  // namespace
