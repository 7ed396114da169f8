// The source index: loading and saving the database with the project options kept in it, the
// search paths, the lists it hands out (refused while the database is busy), the undo groups and
// the file events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "brsrcidx.h"
#include "storheap.h"
#include "pftest.h"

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

// A dictionary with its undo log and writers, and the source index over all three (declared in
// that order, so that they go in the reverse one).
struct IndexOverWriters {
  cBrDictionary d;
  cBrUndoLog log{&d};
  cBrWriterIndex writers{&d, &log, nullptr};
  cBrSourceIndex index{&d, &log, &writers, nullptr};
};

// A path recorded without loading makes the file at the first save; the project options go into
// the file's options record and come back with the next load; a save without a path writes nothing.
TEST_F(SourceIndex, LoadAndSaveKeepTheDatabaseAndItsProjectOptions) {
  cNoOuter outer;
  {
    IndexOverWriters stack;
    auto& [d, log, writers, index] = stack;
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
  IndexOverWriters stack;
  auto& [d, log, writers, index] = stack;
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
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 (the database decoder's interpreter) is not installed";
  EXPECT_EQ(pftest::Run({"python3", BRDB_DECODER, db}).code, 0) << db;
}

// Every class of a database file with the texts of its members, read whole by a fresh load.
std::map<std::string, std::vector<std::string>> ClassesIn(const std::string& file, int32_t* level) {
  std::map<std::string, std::vector<std::string>> classes;
  cNoOuter outer;
  cBrDictionary d;
  cBrSourceIndex index(&d, nullptr, nullptr, nullptr);
  cPrjOptMan options(&outer);
  options.RegisterIntOption(OptionId(15, 1502), level);
  index.projectOptions = &options;
  if (index.Load(file.c_str(), 1) != kBrIndexOk) return classes;
  index.projectOptions = nullptr;
  for (cBrType* t = d.FirstType(); t; t = cBrDictionary::NextType(t)) {
    std::vector<std::string>& members = classes[t->name.GetText()];
    for (const cBrSymbol* s : t->GetMembers()) members.push_back(s->text.GetText());
  }
  index.Load(nullptr, 1);
  return classes;
}

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Save As of a database loaded from its file, whose members were never read: the new file holds
// every class with all its members and the options record, the old file stays byte for byte as
// it was (also when the database changes and is saved after), and a name that cannot be made is
// refused with the database still on its old file.
TEST_F(SourceIndex, SaveAsWritesEverythingIntoTheNewFileAndLeavesTheOldOne) {
  Write("b.h", "class E : public D { public: void f(); int g; };\nint global(int);\n");
  Write("c.h", "class F { char h; };\n");
  cNoOuter outer;
  {
    cBrDictionary d;
    cBrSourceIndex index(&d, nullptr, nullptr, nullptr);
    cPrjOptMan options(&outer);
    int32_t level = 5;
    options.RegisterIntOption(OptionId(15, 1502), &level);
    options.SetOptionState(OptionId(15, 1502), 1);
    options.SetChanged(1);
    index.projectOptions = &options;
    ASSERT_EQ(index.Load(db.c_str(), 0), kBrIndexOk);
    ParseA(d);
    d.AddFile(cStr(Path("b.h").c_str()), 0);
    ASSERT_EQ(d.ParseAll(), 0u);
    ASSERT_EQ(index.Close(), kBrIndexOk);
    index.projectOptions = nullptr;
  }
  int32_t level = 0;
  const auto before = ClassesIn(db, &level);
  ASSERT_EQ(level, 5);
  ASSERT_EQ(before.at("A"), (std::vector<std::string>{"int a"}));
  ASSERT_EQ(before.at("E").size(), 2u);
  const std::string oldBytes = Bytes(db);
  const std::string copy = Path("copy.bro");
  {
    cBrDictionary d;
    cBrSourceIndex index(&d, nullptr, nullptr, nullptr);
    ASSERT_EQ(index.Load(db.c_str(), 1), kBrIndexOk);
    ASSERT_FALSE(d.FindType("E")->membersLoaded);
    EXPECT_EQ(index.SaveAs((dir / "no" / "such" / "x.bro").string().c_str()), kBrIndexFailed);
    EXPECT_EQ(index.GetPath(), db);
    ASSERT_EQ(index.SaveAs(copy.c_str()), kBrIndexOk);
    EXPECT_EQ(index.GetPath(), copy);
    EXPECT_EQ(Bytes(db), oldBytes);
    // Later changes go into the new file only.
    d.AddFile(cStr(Path("c.h").c_str()), 0);
    ASSERT_EQ(d.ParseAll(), 0u);
    ASSERT_EQ(index.Close(), kBrIndexOk);
  }
  EXPECT_EQ(Bytes(db), oldBytes);
  auto after = before;
  after["F"] = {"char h"};
  level = 0;
  EXPECT_EQ(ClassesIn(copy, &level), after);
  EXPECT_EQ(level, 5);
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 (the database decoder's interpreter) is not installed";
  EXPECT_EQ(pftest::Run({"python3", BRDB_DECODER, copy}).code, 0) << copy;
}

// A file that is not a database leaves an empty database and is refused; it stays untouched,
// since the refused path is not kept for a later save to write over.
TEST_F(SourceIndex, ADamagedFileLeavesAnEmptyDatabase) {
  Write("x.bro", std::string(9000, 'x'));
  {
    IndexOverWriters stack;
    auto& [d, log, writers, index] = stack;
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
  IndexOverWriters stack;
  auto& [d, log, writers, index] = stack;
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

// The parsed a.h in a dictionary of its own, with a source index over it alone (no undo log, no
// writers): what the file events act on.
class SourceIndexFileEvents : public SourceIndex {
 protected:
  void SetUp() override {
    SourceIndex::SetUp();
    ParseA(d);
    f = d.FindFile(Path("a.h").c_str());
    ASSERT_NE(f, nullptr);
  }
  cBrDictionary d;
  cBrSourceIndex index{&d, nullptr, nullptr, nullptr};
  cBrFileData* f = nullptr;
};

// File events: a change on disk marks a parsed file out of date; a save from a buffer that keeps
// its parse only refreshes the time stamp; other codes and unknown files change nothing.
TEST_F(SourceIndexFileEvents, FileEventsMarkFilesOutOfDate) {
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

// A save from a buffer that keeps its parse still brings a parse when the user changed the text
// (a change outside the writers), also when a parse read the file from disk meanwhile; a change
// the writers made keeps the parse, and so does a later save with no change since.
TEST_F(SourceIndexFileEvents, SavedUserChangesAreParsedAgain) {
  index.bufferKeepsParse = [](const char*) { return true; };
  const std::string path = Path("a.h");
  struct sCase {
    const char* what;
    int writerSplicing;  // the change comes from the writers
    bool parsedBetween;  // a parse of the disk's text comes between the change and the save
    int afterSave;
  } cases[] = {{"user change", 0, false, kBrFileOutOfDate},
               {"user change, parse of the disk's text", 0, true, kBrFileOutOfDate},
               {"writers' change", 1, false, kBrFileCurrent}};
  for (const sCase& c : cases) {
    f->status = kBrFileCurrent;
    d.writerSplicing = c.writerSplicing;
    index.OnFileEvent(path.c_str(), kBrFileChanged);
    d.writerSplicing = 0;
    EXPECT_EQ(f->status, c.writerSplicing ? kBrFileCurrent : kBrFileOutOfDate) << c.what;
    if (c.parsedBetween) f->status = kBrFileCurrent;
    index.OnFileEvent(path.c_str(), kBrFileSaved);
    EXPECT_EQ(f->status, c.afterSave) << c.what;
    // Saved again without a change: the parse made after the save stays.
    f->status = kBrFileCurrent;
    index.OnFileEvent(path.c_str(), kBrFileSaved);
    EXPECT_EQ(f->status, kBrFileCurrent) << c.what;
  }
  // Changes dropped unsaved (the buffer reverted) leave nothing for a later save.
  f->status = kBrFileCurrent;
  index.OnFileEvent(path.c_str(), kBrFileChanged);
  index.OnFileEvent(path.c_str(), kBrFileReverted);
  f->status = kBrFileCurrent;
  index.OnFileEvent(path.c_str(), kBrFileSaved);
  EXPECT_EQ(f->status, kBrFileCurrent);
}

// The database keeps the system's Windows names of its files: however a file is named to it (the
// host's spelling, forward slashes, "." and "..", another case), it is the one record under its
// full Windows name, and a file event or a change listener naming the file that way reaches it.
// Names that lead to no regular file (a device) are never read.
TEST_F(SourceIndex, FilesAreKeptUnderTheirWindowsNames) {
  IndexOverWriters stack;
  auto& [d, log, writers, index] = stack;
  ASSERT_EQ(index.Load(db.c_str(), 0), kBrIndexOk);
  cBrFileData* f = d.AddFile(cStr(Path("a.h").c_str()), 0);
  ASSERT_TRUE(f);
  ASSERT_EQ(d.ParseAll(), 0u);
  char win[MAX_PATH * 4];
  ASSERT_GT(GetFullPathNameA(Path("a.h").c_str(), sizeof win, win, nullptr), 0u);
  const std::string full = win;
  ASSERT_EQ(full.find('/'), std::string::npos);
  ASSERT_EQ(full[1], ':');
  EXPECT_EQ(std::string(f->name.GetText()), full);
  std::string upper = full, slashes = full, dotted = full;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  for (char& c : slashes)
    if (c == '\\') c = '/';
  dotted.insert(dotted.rfind('\\'), "\\.\\sub\\..");
  for (const std::string& name : {Path("a.h"), full, upper, slashes, dotted}) {
    EXPECT_EQ(d.FindFile(name.c_str()), f) << name;
    EXPECT_EQ(d.AddFile(cStr(name.c_str()), 0), f) << name;
    EXPECT_TRUE(index.HasFile(name.c_str())) << name;
    f->status = kBrFileCurrent;
    index.OnFileEvent(name.c_str(), kBrFileChanged);
    EXPECT_EQ(f->status, kBrFileOutOfDate) << name;
  }
  EXPECT_EQ(d.Files().size(), 1u);
  // The places of the file move when its text changes under the name the editor gives it.
  ASSERT_EQ(d.ParseAll(), 0u);
  cBrType* b = d.FindType("B");
  ASSERT_TRUE(b);
  const int32_t start = b->classExtent.start;
  EXPECT_TRUE(index.OnFileTextChanged(upper.c_str(), 0, 0, 3));
  EXPECT_EQ(b->classExtent.start, start + 3);
  EXPECT_FALSE(index.OnFileTextChanged(Path("other.h").c_str(), 0, 0, 3));
  // A device is no source: its include gives nothing and the parse ends.
  Write("dev.h", "#include \"/dev/zero\"\n#include \"/dev/null\"\nclass Dev { };\n");
  d.includePath = {"."};
  d.AddFile(cStr(Path("dev.h").c_str()), 0);
  ASSERT_EQ(d.ParseAll(), 0u);
  EXPECT_TRUE(d.FindType("Dev"));
  EXPECT_FALSE(d.FindFile("/dev/zero"));
  EXPECT_EQ(d.Files().size(), 2u);
  // Saved and read again, the names are the same Windows names (stored relative to the database).
  ASSERT_EQ(index.Save(), kBrIndexOk);
  ASSERT_EQ(index.Load(db.c_str(), 1), kBrIndexOk);
  cBrFileData* again = d.FindFile(upper.c_str());
  ASSERT_TRUE(again);
  EXPECT_EQ(std::string(again->name.GetText()), full);
}

}  // namespace
