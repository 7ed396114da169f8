// The dictionary's database file: stream layout, save and load, lazy members, incremental
// parsing by time stamp, dropped headers, damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "brdelta.h"
#include "brmodel.h"
#include "parser/brparser.h"
#include "storheap.h"
#include "pftest.h"
#include <sstream>
#include "pfi/paths.h"

namespace {

namespace fs = std::filesystem;

struct cDictRecorder : cBrMessageSink {
  std::vector<std::string> lines;
  void AddEntry(const char* text) override { lines.push_back(text); }
};

void DictWrite(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::vector<uint8_t> DictBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void DictPutBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Everything the dictionary holds, as text, members loaded.
std::string DictText(cBrDictionary& d) {
  std::string s;
  for (cBrFileData* f : d.Files())
    s += "file " + std::string(d.DisplayName(f).GetText()) + " " + std::to_string(f->id) + " " +
         std::to_string(f->implicit) + " " + std::to_string(f->status) + "\n";
  d.ForEachType([&](cBrType* t) {
    s += "class " + std::string(t->name.GetText()) + " " + (t->file ? d.DisplayName(t->file).GetText() : "-") +
         " " + std::to_string(t->classExtent.start) + " " + std::to_string(t->classExtent.length) + "\n";
    for (const cBrBase* b : t->bases) s += " base " + std::string(b->name.GetText()) + "\n";
    for (const cBrSymbol* m : t->GetMembers()) {
      s += " member " + std::string(m->text.GetText()) + " " + std::to_string(m->access) + " " +
           (m->file ? d.DisplayName(m->file).GetText() : "-") + " " + std::to_string(m->declarations.size()) + "\n";
    }
  });
  return s;
}

uint32_t DictRunLength(const std::vector<uint8_t>& b, uint32_t block) {
  size_t at = 8704 + 512 * static_cast<size_t>(block);
  return b[at] | (b[at + 1] << 8);
}

class Dictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::absolute(fs::path("dictcase") / ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    db = (dir / "x.bro").string();
  }
  void Source(const char* name, const std::string& text) { DictWrite(dir / name, text); }
  cBrFileData* Add(cBrDictionary& d, const char* name) {
    return d.AddFile(cStr((dir / name).lexically_normal().string().c_str()), 0);
  }
  // Creates the database, adds the files and parses them; the progress lines are checked.
  void ParseNew(cBrDictionary& d, cDictRecorder& rec, std::initializer_list<const char*> names,
                const std::vector<std::string>& lines) {
    d.messages = &rec;
    ASSERT_TRUE(d.Open(db.c_str(), 0));
    for (const char* name : names) Add(d, name);
    EXPECT_EQ(d.ParseAll(), 0u);
    EXPECT_EQ(rec.lines, lines);
  }
  // Makes the two-file database: a.cpp includes shape.h.
  void MakeBase() {
    Source("shape.h", "#define SIDE 4\nclass Shape { public: virtual int Area(int scale); int w; };\n");
    Source("a.cpp", "#include \"shape.h\"\nint Shape::Area(int scale) { return w * scale; }\n"
                    "class Circle : public Shape { int r; };\n");
    Source("b.cpp", "class Tracer { void Trace(); };\nvoid Tracer::Trace() {}\n");
    cBrDictionary d;
    cDictRecorder rec;
    ParseNew(d, rec, {"a.cpp", "b.cpp"}, {"Parsing a.cpp", "Parsing b.cpp"});
    saved = DictText(d);
    ASSERT_TRUE(d.Save());
    EXPECT_FALSE(d.IsModified());
    ASSERT_TRUE(d.Close());
  }
  void Decode(bool expectOk = true) {
    if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 (the database decoder's interpreter) is not installed";
    EXPECT_EQ(pftest::Run({"python3", BRDB_DECODER, db}).code == 0, expectOk) << db;
  }

  fs::path dir;
  std::string db;
  std::string saved;
};

TEST_F(Dictionary, EmptyDatabaseStreamsAndUnmodifiedSave) {
  cBrDictionary d;
  ASSERT_TRUE(d.Open(db.c_str(), 0));
  // Not modified: nothing is written, not even the streams.
  ASSERT_TRUE(d.Save());
  ASSERT_TRUE(d.Close());
  std::vector<uint8_t> before = DictBytes(db);
  EXPECT_EQ(before.size(), 8704u);
  ASSERT_TRUE(d.Open(db.c_str(), 1));
  ASSERT_TRUE(d.Load());
  ASSERT_TRUE(d.Save());
  ASSERT_TRUE(d.Close());
  EXPECT_EQ(DictBytes(db), before);

  ASSERT_TRUE(d.Open(db.c_str(), 1));
  ASSERT_TRUE(d.Load());
  d.SetModified();
  ASSERT_TRUE(d.Save());
  ASSERT_TRUE(d.Close());
  std::vector<uint8_t> b = DictBytes(db);
  uint32_t files = b[77] | (b[78] << 8) | (b[79] << 16) | (static_cast<uint32_t>(b[80]) << 24);
  uint32_t contents = b[81] | (b[82] << 8) | (b[83] << 16) | (static_cast<uint32_t>(b[84]) << 24);
  ASSERT_LT(files, 16u);
  ASSERT_LT(contents, 16u);
  // Run lengths count the 10-byte run head.
  EXPECT_EQ(DictRunLength(b, files), 10u + 16u);
  EXPECT_EQ(DictRunLength(b, contents), 10u + 14u);
  const uint8_t fileList[16] = {0x78, 0x89, 0x2D, 0x3C, 22, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8704 + 512 * files + 10, b.begin() + 8704 + 512 * files + 26),
            std::vector<uint8_t>(fileList, fileList + 16));
  Decode();
}

TEST_F(Dictionary, ClassTreeOrderPutsQualifiedNamesLast) {
  cBrDictionary d;
  for (const char* n : {"A", "B", "java.io.File", "C"}) d.FindOrCreateType(cStr(n), 2);
  std::vector<std::string> order;
  d.ForEachType([&](cBrType* t) { order.push_back(t->name.GetText()); });
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "java.io.File"}));
  EXPECT_EQ(d.FindOrCreateType(cStr("B"), 2), d.FindType("B"));
}

TEST_F(Dictionary, SaveAndLoadKeepFilesClassesAndReadMembersOnUse) {
  MakeBase();
  Decode();
  cBrDictionary d;
  ASSERT_TRUE(d.Open(db.c_str(), 1));
  ASSERT_TRUE(d.Load());
  // Only the two top-level streams are read at load.
  EXPECT_EQ(d.memberStreamsRead, 0);
  ASSERT_TRUE(d.FindType("Shape"));
  d.FindType("Shape")->GetMembers();
  EXPECT_EQ(d.memberStreamsRead, 1);
  EXPECT_EQ(DictText(d), saved);
  EXPECT_EQ(d.memberStreamsRead, 3);
  // The included header joined as an implicit file, its macro came back into the table.
  cBrFileData* h = d.FindFile((dir / "shape.h").string().c_str());
  ASSERT_TRUE(h);
  EXPECT_EQ(h->implicit, 1);
  EXPECT_TRUE(d.macros.Find("SIDE"));
  EXPECT_FALSE(d.IsModified());
  ASSERT_TRUE(d.Close());
}

TEST_F(Dictionary, OnlyTheChangedFileIsParsedAgain) {
  MakeBase();
  cBrDictionary d;
  cDictRecorder rec;
  d.messages = &rec;
  ASSERT_TRUE(d.Open(db.c_str(), 1));
  ASSERT_TRUE(d.Load());
  EXPECT_FALSE(d.AnyOutOfDate(false));
  uint32_t circleStream = d.FindType("Circle")->memberStream;
  uint32_t tracerStream = d.FindType("Tracer")->memberStream;
  // The file is edited outside: its time moves by 4 seconds (set, not waited for).
  Source("b.cpp", "class Tracer { void Trace(); int level; };\nvoid Tracer::Trace() {}\n");
  fs::path b = dir / "b.cpp";
  fs::last_write_time(b, fs::last_write_time(dir / "a.cpp") + std::chrono::seconds(4));
  EXPECT_TRUE(d.AnyOutOfDate(true));
  EXPECT_EQ(d.memberStreamsRead, 1);  // Tracer's only: its file named only it
  EXPECT_EQ(d.ParseAll(), 0u);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"Parsing b.cpp"}));
  ASSERT_TRUE(d.Save());
  EXPECT_EQ(d.FindType("Circle")->memberStream, circleStream);
  EXPECT_NE(d.FindType("Tracer")->memberStream, tracerStream);
  std::string now = DictText(d);
  EXPECT_NE(now.find("member int level 3"), std::string::npos);
  ASSERT_TRUE(d.Close());
  Decode();
  // Reloaded, nothing is out of date and the parse does nothing.
  cBrDictionary e;
  cDictRecorder rec2;
  e.messages = &rec2;
  ASSERT_TRUE(e.Open(db.c_str(), 1));
  ASSERT_TRUE(e.Load());
  EXPECT_EQ(e.ParseAll(), 0u);
  EXPECT_TRUE(rec2.lines.empty());
  EXPECT_EQ(DictText(e), now);
  e.busy = true;
  EXPECT_EQ(e.ParseAll(), 0x80000008u);
  e.busy = false;
}

// A prototype without parameter names and its definition are one member, also for members read
// back from the database file and parsed again after the definition's parameter was renamed.
TEST_F(Dictionary, APrototypeAndItsDefinitionStayOneMemberAcrossSaveAndReparse) {
  Source("sq.h", "int square(int);\nclass Box { public: int Scale(int); };\n");
  Source("sq.c", "#include \"sq.h\"\nint square(int n) { return n * n; }\nint Box::Scale(int by) { return by; }\n");
  {
    cBrDictionary d;
    cDictRecorder rec;
    ParseNew(d, rec, {"sq.c"}, {"Parsing sq.c"});
    ASSERT_TRUE(d.Save());
    ASSERT_TRUE(d.Close());
  }
  cBrDictionary d;
  cDictRecorder rec;
  d.messages = &rec;
  ASSERT_TRUE(d.Open(db.c_str(), 1));
  ASSERT_TRUE(d.Load());
  const std::string before = DictText(d);
  EXPECT_NE(before.find(" member int square(int n) 0 sq.c 1\n"), std::string::npos) << before;
  EXPECT_NE(before.find(" member int Scale(int by) 1 sq.c 1\n"), std::string::npos) << before;
  EXPECT_EQ(before.find("square(int)"), std::string::npos) << before;
  // The definitions are edited outside: the parse reads the source again, its header stays.
  Source("sq.c", "#include \"sq.h\"\nint square(int x) { return x * x; }\nint Box::Scale(int factor) { return factor; }\n");
  fs::last_write_time(dir / "sq.c", fs::last_write_time(dir / "sq.h") + std::chrono::seconds(4));
  EXPECT_TRUE(d.AnyOutOfDate(true));
  EXPECT_EQ(d.ParseAll(), 0u);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"Parsing sq.c"}));
  const std::string after = DictText(d);
  EXPECT_NE(after.find(" member int square(int x) 0 sq.c 1\n"), std::string::npos) << after;
  EXPECT_NE(after.find(" member int Scale(int factor) 1 sq.c 1\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("(int n)"), std::string::npos) << after;
  EXPECT_EQ(after.find("(int by)"), std::string::npos) << after;
  ASSERT_TRUE(d.Close());
}

TEST_F(Dictionary, VanishedHeaderIsDroppedAtLoad) {
  MakeBase();
  fs::remove_all(dir / "shape.h");
  cBrDictionary d;
  ASSERT_TRUE(d.Open(db.c_str(), 1));
  ASSERT_TRUE(d.Load());
  EXPECT_TRUE(d.filesRemoved);
  EXPECT_FALSE(d.FindFile((dir / "shape.h").string().c_str()));
  EXPECT_FALSE(d.macros.Find("SIDE"));
  // The class defined in the header goes; its member defined in a.cpp keeps it alive.
  cBrType* shape = d.FindType("Shape");
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->file, nullptr);
  ASSERT_EQ(shape->GetMembers().size(), 1u);
  EXPECT_STREQ(shape->GetMembers()[0]->text.GetText(), "int Area(int scale)");
  EXPECT_TRUE(d.IsModified());
  ASSERT_TRUE(d.Save());
  ASSERT_TRUE(d.Close());
  Decode();
}

TEST_F(Dictionary, DeviceIncludeReturnsAndParsesTheRest) {
  Source("z.cpp", "#include \"/dev/zero\"\n#include \"missing.h\"\nclass After { int a; };\n");
  cBrDictionary d;
  ASSERT_TRUE(d.Open(db.c_str(), 0));
  Add(d, "z.cpp");
  EXPECT_EQ(d.ParseAll(), 0u);
  EXPECT_TRUE(d.FindType("After"));
  EXPECT_EQ(d.Files().size(), 1u);
  ASSERT_TRUE(d.Close());
}

TEST_F(Dictionary, DamagedFilesFailTheLoadCleanly) {
  MakeBase();
  std::vector<uint8_t> good = DictBytes(db);
  // Another magic in the contents stream.
  {
    std::vector<uint8_t> b = good;
    uint32_t contents = b[81] | (b[82] << 8) | (b[83] << 16) | (static_cast<uint32_t>(b[84]) << 24);
    b[8704 + 512 * contents + 10] ^= 0xFF;
    DictPutBytes(db, b);
    cBrDictionary d;
    ASSERT_TRUE(d.Open(db.c_str(), 1));
    EXPECT_FALSE(d.Load());
  }
  // Cut files and random damage: the load answers, and reading members never crashes.
  std::mt19937 rng(41);
  for (int round = 0; round < 120; round++) {
    std::vector<uint8_t> b = good;
    if (round % 3 == 0) {
      b.resize(8704 + rng() % (b.size() - 8704));
    } else if (round % 3 == 1 && round % 2 == 0) {
      // Damage anywhere, the header's roots and the map included.
      for (int i = 0; i < 4; i++) b[77 + rng() % (b.size() - 77)] = static_cast<uint8_t>(rng());
    } else {
      int flips = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < flips; i++) b[8704 + rng() % (b.size() - 8704)] = static_cast<uint8_t>(rng());
    }
    DictPutBytes(db, b);
    cBrDictionary d;
    if (!d.Open(db.c_str(), 1)) continue;
    if (d.Load(false)) d.ForEachType([](cBrType* t) { t->GetMembers(); });
  }
}

// A save that cannot write keeps the modified flag and says so; the file stays as it was.
TEST_F(Dictionary, FailedSaveKeepsTheModifiedFlag) {
  MakeBase();
  std::vector<uint8_t> before = DictBytes(db);
  cBrDictionary d;
  ASSERT_TRUE(d.Open(db.c_str(), 3));
  ASSERT_TRUE(d.Load(false));
  d.FindType("Tracer")->GetMembers();
  d.FindType("Tracer")->AddMember(cStr("int extra"), 4, 5);
  d.SetModified();
  EXPECT_FALSE(d.Save());
  EXPECT_TRUE(d.IsModified());
  d.store->Close(true);
  EXPECT_EQ(DictBytes(db), before);
}

// A database that finds no more room for its blocks (a full disk: the map may not grow past its
// first range here) is refused: the save says the file is full, frees what it wrote, and the file
// keeps its earlier contents; once there is room again the same session saves everything.
TEST_F(Dictionary, ASaveThatDoesNotFitKeepsTheEarlierFile) {
  MakeBase();
  std::string many;
  for (int i = 0; i < 100; i++)
    many += "class Many" + std::to_string(i) + " { int a" + std::to_string(i) + "; void f(); };\n";
  Source("many.cpp", many);
  const std::vector<uint8_t> before = DictBytes(db);
  ASSERT_GE(before.size(), 8704u);
  // Takes every free block but the last `left`, as a database near its limit has them.
  auto fill = [](cStoreHeap& heap, uint32_t left) {
    std::vector<std::pair<uint32_t, uint32_t>> taken;
    for (uint32_t n : {64u, 1u})
      for (uint32_t b; (b = heap.AllocateRun(n)) != kBrNoBlock;) taken.push_back({b, n});
    std::sort(taken.begin(), taken.end());
    while (left > 0 && !taken.empty()) {
      auto& [first, n] = taken.back();
      const uint32_t give = std::min(left, n);
      heap.FreeBlocks(first + n - give, give);
      left -= give;
      if ((n -= give) == 0) taken.pop_back();
    }
    heap.full = false;
    return taken;
  };
  for (bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "room again in the same session" : "closed after the refusal");
    cBrDictionary d;
    ASSERT_TRUE(d.Open(db.c_str(), 1));
    ASSERT_TRUE(d.Load(false));
    d.store->blockLimit = d.store->Map().BlockCount();
    const std::vector<uint32_t> mapAtLoad = d.store->Map().Words();
    Add(d, "many.cpp");
    EXPECT_EQ(d.ParseAll(), 0u);
    // Room for about 60 member streams: the save fails part of the way through them.
    const auto taken = fill(*d.store, 128);
    EXPECT_FALSE(d.Save());
    EXPECT_TRUE(d.SaveFull());
    EXPECT_TRUE(d.IsModified());
    for (const auto& [first, n] : taken) d.store->FreeBlocks(first, n);
    EXPECT_EQ(d.store->Map().Words(), mapAtLoad) << "the refused save left blocks taken";
    if (retry) {
      ASSERT_TRUE(d.Save());
      EXPECT_FALSE(d.SaveFull());
    }
    ASSERT_TRUE(d.Close());
    // The header and the map; the refused streams went to blocks the map still has free.
    std::vector<uint8_t> after(8704);
    {
      std::ifstream in(db, std::ios::binary);
      in.read(reinterpret_cast<char*>(after.data()), static_cast<std::streamsize>(after.size()));
      after.resize(static_cast<size_t>(in.gcount()));
    }
    cBrDictionary again;
    ASSERT_TRUE(again.Open(db.c_str(), 3));
    ASSERT_TRUE(again.Load(false));
    if (!retry) {
      ASSERT_EQ(after.size(), 8704u);
      EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin())) << "header or map changed";
      EXPECT_EQ(DictText(again), saved);
    } else {
      for (int i : {0, 59, 99}) {
        cBrType* t = again.FindType(("Many" + std::to_string(i)).c_str());
        ASSERT_TRUE(t) << i;
        EXPECT_EQ(t->GetMembers().size(), 2u) << i;
      }
      EXPECT_TRUE(again.FindType("Tracer"));
      Decode();
    }
    again.Close();
  }
}

// Included files are found beside the including file (quoted names only), then along the search
// path, whose relative entries count from the database's directory; a system directory's files
// give their macros but no classes.
TEST_F(Dictionary, IncludesAreFoundAlongTheSearchPath) {
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "inc");
  fs::create_directories(dir / "sys");
  Source("src/a.cpp", "#include <lib.h>\n#include \"dup.h\"\n#include \"far.h\"\n#include <alone.h>\n"
                      "#include <sys.h>\nclass SYS_NAME { int w; };\n");
  Source("src/alone.h", "class Alone { };\n");
  Source("src/dup.h", "class DupNear { };\n");
  Source("inc/dup.h", "class DupFar { };\n");
  Source("inc/lib.h", "class Lib { };\n");
  Source("inc/far.h", "class Far { };\n");
  Source("sys/sys.h", "#define SYS_NAME Widget\nclass Sys { };\n");
  cBrDictionary d;
  cDictRecorder rec;
  d.includePath = {"inc", (dir / "sys").string()};
  d.systemIncludePath = {"sys"};
  ParseNew(d, rec, {"src/a.cpp"}, {"Parsing src\\a.cpp"});
  std::vector<std::string> classes;
  d.ForEachType([&](cBrType* t) {
    if (!t->IsGlobalScope()) classes.push_back(t->name.GetText());
  });
  EXPECT_EQ(classes, (std::vector<std::string>{"DupNear", "Far", "Lib", "Widget"}));
  std::vector<std::string> files;
  for (cBrFileData* f : d.Files()) files.push_back(d.DisplayName(f).GetText());
  EXPECT_EQ(files, (std::vector<std::string>{"inc\\far.h", "inc\\lib.h", "src\\a.cpp", "src\\dup.h", "sys\\sys.h"}));
  d.Close();
}

// Java classes named by a file join the set and are parsed in a later pass of the same bulk parse.
TEST_F(Dictionary, JavaImportsAreParsedInALaterPass) {
  fs::create_directories(dir / "p");
  fs::create_directories(dir / "java" / "util");
  Source("p/C.java", "package p;\nimport java.util.*;\nclass C extends Vector { int x; }\n");
  Source("p/E.java", "package p;\nimport java.util.Stack;\nclass E extends Stack { }\n");
  Source("java/util/Vector.java", "package java.util;\npublic class Vector { public int size() { return 0; } }\n");
  Source("java/util/Stack.java", "package java.util;\npublic class Stack extends Vector { }\n");
  cBrDictionary d;
  cDictRecorder rec;
  ParseNew(d, rec, {"p/C.java", "p/E.java"}, {"Parsing p\\C.java", "Parsing p\\E.java", "Parsing imports"});
  ASSERT_TRUE(d.FindType("p.C"));
  EXPECT_STREQ(d.FindType("p.C")->bases[0]->name.GetText(), "java.util.Vector");
  ASSERT_TRUE(d.FindType("java.util.Stack"));
  EXPECT_TRUE(d.FindType("java.util.Vector"));
  cBrFileData* v = d.FindFile((dir / "java/util/Vector.java").string().c_str());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->implicit, 1);
  EXPECT_EQ(v->status, kBrFileCurrent);
  ASSERT_TRUE(d.Close());
}

// Included and imported files are kept under absolute names even when they were reached through
// relative ones (a file added by a relative name, a relative Java source path), so that a saved
// database finds them again from its own folder.
TEST_F(Dictionary, IncludedAndImportedFilesGetAbsoluteNames) {
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / "inc");
  fs::create_directories(dir / "src" / "java" / "util");
  Source("inc/shape.h", "#define SIDE 4\nclass Shape { int w; };\n");
  Source("sub/a.cpp", "#include \"../inc/shape.h\"\nclass Circle : public Shape { int r; };\n");
  Source("p.java", "import java.util.Vector;\nclass C extends Vector { int x; }\n");
  Source("src/java/util/Vector.java", "package java.util;\npublic class Vector { public int size() { return 0; } }\n");
  // (The files by the Windows names of the layer's drive table: the names relative ones come to.)
  const std::string header = pf::ToWindows((dir / "inc/shape.h").string());
  const std::string vector = pf::ToWindows((dir / "src/java/util/Vector.java").string());
  const std::string winDb = pf::ToWindows(db);
  {
    cBrDictionary d;
    ASSERT_TRUE(d.Open(winDb.c_str(), 0));
    d.javaSourcePath.push_back(fs::relative(dir / "src").string());
    d.AddFile(cStr(fs::relative(dir / "sub/a.cpp").string().c_str()), 0);
    Add(d, "p.java");
    EXPECT_EQ(d.ParseAll(), 0u);
    std::vector<std::string> implicitNames;
    for (cBrFileData* f : d.Files())
      if (f->implicit) implicitNames.push_back(f->name.GetText());
    EXPECT_EQ(implicitNames, (std::vector<std::string>{BrFullFileName(header.c_str()), BrFullFileName(vector.c_str())}))
        << DictText(d);
    ASSERT_TRUE(d.FindType("java.util.Vector"));
    ASSERT_TRUE(d.Save());
    ASSERT_TRUE(d.Close());
  }
  cBrDictionary again;
  ASSERT_TRUE(again.Open(winDb.c_str(), 1));
  ASSERT_TRUE(again.Load(true));
  ASSERT_TRUE(again.FindFile(header.c_str()));
  ASSERT_TRUE(again.FindFile(vector.c_str()));
  EXPECT_STREQ(again.DisplayName(again.FindFile(vector.c_str())).GetText(), "src\\java\\util\\Vector.java");
  EXPECT_TRUE(again.FindType("java.util.Vector"));
  ASSERT_TRUE(again.Close());
}

// A chain of headers each including the next, deeper than any parse nests: every header is
// parsed once, the deepest ones after the outer parse, and nothing overflows the stack.
TEST_F(Dictionary, DeepIncludeChainsAreParsedWithoutOverflow) {
  const int depth = 600;
  for (int i = 0; i < depth; i++) {
    std::string next = i + 1 < depth ? "#include \"h" + std::to_string(i + 1) + ".h\"\n" : "";
    Source(("h" + std::to_string(i) + ".h").c_str(), next + "class K" + std::to_string(i) + " { int v; };\n");
  }
  Source("top.cpp", "#include \"h0.h\"\nclass Top : public K0 { };\n");
  cBrDictionary d;
  cDictRecorder rec;
  ParseNew(d, rec, {"top.cpp"}, {"Parsing top.cpp"});
  EXPECT_EQ(d.Files().size(), static_cast<size_t>(depth) + 1);
  for (cBrFileData* f : d.Files()) EXPECT_EQ(f->status, kBrFileCurrent) << f->name.GetText();
  for (int i = 0; i < depth; i++) EXPECT_TRUE(d.FindType(("K" + std::to_string(i)).c_str())) << i;
  ASSERT_TRUE(d.Close());
}

// The notices of one operation: each first change at once, the collected ones at the flush.
TEST(ChangeNotices, FirstChangesAtOnceCollectedOnesAtTheFlush) {
  struct sCase {
    const char* name;
    void (*run)(cBrDelta&, cBrType*);
    std::vector<std::string> before, after;
  };
  const sCase cases[] = {
      {"two type changes",
       [](cBrDelta& d, cBrType* t) {
         d.TypeChanged(t);
         d.TypeChanged(t);
       },
       {"change 1 0", "type 1 C"},
       {"type 0 C", "change 0 0", "end"}},
      {"nothing", [](cBrDelta&, cBrType*) {}, {}, {}},
      {"type then hierarchy",
       [](cBrDelta& d, cBrType* t) {
         d.TypeChanged(t);
         d.HierarchyChanged();
       },
       {"change 1 0", "type 1 C", "hierarchy 1"},
       {"hierarchy 0", "change 0 0", "end"}},
      {"parse state alone", [](cBrDelta& d, cBrType*) { d.ParseStateChanged(); }, {}, {"change 0 3", "end"}},
      {"file text and files",
       [](cBrDelta& d, cBrType*) {
         d.FileTextChanged(nullptr);
         d.FilesChanged();
         d.FilesChanged();
       },
       {"change 1 0", "change 1 1"},
       {"change 0 0", "change 0 1", "end"}},
  };
  for (const sCase& c : cases) {
    cBrDictionary dict;
    cBrType* t = dict.FindOrCreateType(cStr("C"), 2);
    cBrRecordingNotify notify;
    cBrDelta delta(&dict, &notify);
    c.run(delta, t);
    EXPECT_EQ(notify.lines, c.before) << c.name;
    notify.lines.clear();
    delta.Flush();
    EXPECT_EQ(notify.lines, c.after) << c.name;
    // A flush right after sends nothing more.
    notify.lines.clear();
    delta.Flush();
    EXPECT_TRUE(notify.lines.empty()) << c.name;
  }
}

TEST_F(Dictionary, ABulkParseSendsOneBatchOfNotices) {
  Source("a.cpp", "class A { int a; };\n");
  cBrDictionary d;
  cBrRecordingNotify notify;
  cBrDelta delta(&d, &notify);
  d.sink = &delta;
  ASSERT_TRUE(d.Open(db.c_str(), 0));
  Add(d, "a.cpp");
  EXPECT_EQ(d.ParseAll(), 0u);
  EXPECT_EQ(notify.lines, (std::vector<std::string>{"change 1 0", "change 1 1"}));
  notify.lines.clear();
  delta.Flush();
  EXPECT_EQ(notify.lines, (std::vector<std::string>{"change 0 0", "change 0 1", "change 0 3", "end"}));
  ASSERT_TRUE(d.Close());
}

std::vector<std::string> DictPredefined(const cBrDictionary& d) {
  std::vector<std::string> out;
  for (cBrPPSymbol* m = d.Predefined().First(); m; m = d.Predefined().Next(m)) {
    std::string body = m->body.GetText();
    if (!body.empty() && body.back() == ' ') body.pop_back();
    out.push_back(body == "1" ? std::string(m->name.GetText()) : std::string(m->name.GetText()) + "=" + body);
  }
  return out;
}

TEST(ParseTarget, PredefinedMacrosFollowTheTarget) {
  struct sRow {
    sParseTarget target;
    const char* defines;
    std::vector<std::string> want;
  };
  const std::vector<std::string> closing = {"__QN__=0x700", "__Ztq__=0x700", "__FPCE__"};
  auto with = [&](std::vector<std::string> v) {
    v.insert(v.end(), closing.begin(), closing.end());
    return v;
  };
  const sRow rows[] = {
      {{}, "A;B=1; C", {"A", "B", "C"}},
      {{0, 6, 4, 0, 0, 0, 0, 0},
       nullptr,
       with({"_WINDLL", "__NT__", "_WIN32", "_WINDOWS", "__INTSIZE=4", "_M_IX86", "_M_IX86_=400", "__I86__=4",
             "_M_I286", "M_I286"})},
      {{2, 3, 1, 0, 0, 0, 0, 0},
       nullptr,
       with({"_WINDOWS", "_MSDOS", "MSDOS", "__INTSIZE=2", "__I86__=0", "M_I8086", "_M_I8086", "__DEFALIGN=2",
             "_M_I86SM", "M_I86SM", "__SMALL__"})},
      {{5, 2, 3, 1, 1, 1, 1, 1},
       "X=2",
       with({"X=2", "DOS386", "_MSDOS", "MSDOS", "__INTSIZE=4", "_M_IX86", "_M_IX86_=300", "__I86__=3", "_M_I286",
             "M_I286", "_CHAR_UNSIGNED", "__FPCE__IEEE__", "__INLINE_8087", "__STDC__", "__DEFALIGN=2", "_M_I86LM",
             "M_I86LM", "__LARGE__", "_DLL", "_MT"})},
      {{0, 7, 0, 0, 0, 0, 0, 0}, nullptr, with({"_MSDOS", "MSDOS", "__INTSIZE=2"})},
  };
  for (const sRow& r : rows) {
    cBrDictionary d;
    EXPECT_EQ(BrSetParseTarget(d, r.target, r.defines), 0u);
    EXPECT_EQ(DictPredefined(d), r.want) << r.target.kind;
    EXPECT_EQ(d.targetKind, static_cast<int>(r.target.kind));
    // Every entry is in the macro table with its value, as the C preprocessor reads the same
    // definitions given on its command line.
    if (!pftest::HaveTool("cpp")) GTEST_SKIP() << "no C preprocessor (cpp) to compare with";
    std::vector<std::string> argv = {"cpp", "-dM", "-undef"};
    for (const std::string& e : r.want) argv.push_back("-D" + e);
    argv.push_back("/dev/null");
    pftest::RunResult macros = pftest::Run(argv);
    if (macros.code != 0) continue;
    std::istringstream macroLines(macros.out);
    char line[512];
    int seen = 0;
    for (std::string text; std::getline(macroLines, text);) {
      snprintf(line, sizeof line, "%s", text.c_str());
      char name[128], value[256] = "";
      if (sscanf(line, "#define %127s %255[^\n]", name, value) < 1) continue;
      // Only the listed entries: the preprocessor also reports its own built-in names.
      cBrPPSymbol* m = d.macros.Find(name);
      bool listed = false;
      for (cBrPPSymbol* e = d.Predefined().First(); e; e = d.Predefined().Next(e)) listed = listed || e == m;
      if (!listed) continue;
      std::string body = m->body.GetText();
      if (!body.empty()) body.pop_back();
      EXPECT_EQ(body, std::string(value)) << name;
      seen++;
    }
    EXPECT_EQ(seen, static_cast<int>(r.want.size()));
  }
}

TEST(ParseTarget, ItemsReplaceAndSurviveClear) {
  cBrDictionary d;
  EXPECT_TRUE(d.AddPredefined("  ONE"));
  EXPECT_STREQ(d.macros.Find("ONE")->body.GetText(), "1 ");
  EXPECT_TRUE(d.AddPredefined("ONE = 2"));
  EXPECT_EQ(DictPredefined(d), (std::vector<std::string>{"ONE=2"}));
  EXPECT_FALSE(d.AddPredefined("=3"));
  EXPECT_FALSE(d.AddPredefined("   "));
  d.Clear();
  ASSERT_TRUE(d.macros.Find("ONE"));
  EXPECT_STREQ(d.macros.Find("ONE")->body.GetText(), "2 ");
  // A file's definition of the same name replaces it; the list lets go of the old one.
  cBrFileData* f = d.AddFile(cStr("t.h"));
  {
    cBrFileParser p(&d, f, false);
    cBrTextLineSource src{cStr("#define ONE 7\nint x;\n")};
    p.SetSource(&src);
    p.Parse();
  }
  EXPECT_TRUE(DictPredefined(d).empty());
  EXPECT_STREQ(d.macros.Find("ONE")->body.GetText(), "7 ");
  d.ClearPredefined();
  EXPECT_TRUE(d.macros.Find("ONE"));
}

}  // namespace
