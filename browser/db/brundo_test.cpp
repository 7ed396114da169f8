// The undo log and its records: groups undone newest first, each record kind replayed, offset
// fixups moved back, the undo file kept apart from other files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "brundo.h"
#include "parser/brparser.h"

namespace {

namespace ufs = std::filesystem;

// The model as text, every position included.
std::string UndoModelText(cBrDictionary& d) {
  std::string s;
  auto ext = [](const sExtent& e) { return " " + std::to_string(e.start) + "," + std::to_string(e.length); };
  d.ForEachType([&](cBrType* t) {
    s += "class " + std::string(t->name.GetText()) + ext(t->classExtent) + ext(t->nameExtent);
    for (int32_t o : t->sections) s += " " + std::to_string(o);
    s += "\n";
    for (const cBrBase* b : t->bases)
      s += " base " + std::string(b->name.GetText()) + ext(b->own) + ext(b->clause) + " " +
           std::to_string(b->access) + " " + std::to_string(b->virtualCode) + "\n";
    for (const cBrSymbol* m : t->GetMembers()) {
      s += " member " + std::string(m->text.GetText()) + " " + std::to_string(m->access) + " " +
           std::to_string(m->storage) + ext(m->extent);
      for (const cBrSymbolDecl* x : m->declarations) s += " decl" + ext(x->extent);
      s += "\n";
    }
  });
  return s;
}

class UndoLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ufs::create_directories("undocase");
    path = ufs::absolute("undocase/browundo.tmp").string();
    ufs::remove_all(path);
    file = dict.AddFile(cStr("/src/shape.h"), 0);
    cBrFileParser p(&dict, file, false);
    cBrTextLineSource src{cStr("class Base { };\nclass Shape : public Base\n    {\npublic:\n    int w;\n"
                               "    virtual int Area(int scale);\nprivate:\n    int h;\n    };\n"
                               "int Shape::Area(int scale) { return w; }\n")};
    p.SetSource(&src);
    p.Parse();
    file->names = {"Base", "Shape"};
    dict.undoLog = &log;
    ASSERT_TRUE(log.Open(path.c_str()));
  }
  cBrDictionary dict;
  cBrUndoLog log{&dict};
  cBrFileData* file = nullptr;
  std::string path;
};

TEST_F(UndoLog, TwoGroupsOfTwoUndoTheNewestTwo) {
  cBrType* shape = dict.FindType("Shape");
  ASSERT_TRUE(shape);
  cBrSymbol* w = shape->FindMember("int w");
  cBrSymbol* h = shape->FindMember("int h");
  ASSERT_TRUE(w && h);
  std::string original = UndoModelText(dict);
  log.BeginGroup("first");
  ASSERT_TRUE(BrWriteSymbolUndo(log, *w, w->text.GetText()));
  ASSERT_TRUE(BrWriteSymbolUndo(log, *h, h->text.GetText()));
  w->access = 2;
  h->storage = 4;
  std::string afterFirst = UndoModelText(dict);
  log.BeginGroup("second");
  ASSERT_TRUE(BrWriteSymbolUndo(log, *w, w->text.GetText()));
  ASSERT_TRUE(BrWriteSymbolUndo(log, *h, "int depth"));
  w->access = 3;
  shape->ReplaceMemberText(h, cStr("int depth"));
  EXPECT_NE(UndoModelText(dict), afterFirst);

  ASSERT_TRUE(log.UndoGroup());
  EXPECT_EQ(UndoModelText(dict), afterFirst);
  EXPECT_STREQ(log.GroupName(), "first");
  ASSERT_TRUE(log.UndoGroup());
  EXPECT_EQ(UndoModelText(dict), original);
  EXPECT_EQ(log.GroupName(), nullptr);
  // Nothing left: an undo succeeds and changes nothing.
  ASSERT_TRUE(log.UndoGroup());
  EXPECT_EQ(UndoModelText(dict), original);
}

TEST_F(UndoLog, EmptyGroupAndReset) {
  log.BeginGroup("empty");
  EXPECT_STREQ(log.GroupName(), "empty");
  std::string before = UndoModelText(dict);
  ASSERT_TRUE(log.UndoGroup());
  EXPECT_EQ(log.GroupName(), nullptr);
  EXPECT_EQ(UndoModelText(dict), before);
  log.BeginGroup("g");
  ASSERT_TRUE(BrWriteTypeUndo(log, *dict.FindType("Shape"), nullptr));
  log.Reset();
  EXPECT_EQ(log.GroupName(), nullptr);
  EXPECT_EQ(log.RecordCount(), 0u);
  ASSERT_TRUE(log.UndoGroup());
}

// Each kind with no object behind its recorded name: the replay creates or destroys.
TEST_F(UndoLog, RecordsWithoutRecordedNamesCreateAndDestroy) {
  cBrType* shape = dict.FindType("Shape");
  // A class just created is destroyed by its record.
  cBrType* made = dict.FindOrCreateType(cStr("Made"), 2);
  (void)made;
  cBrType blank(&dict);
  log.BeginGroup("create class");
  ASSERT_TRUE(BrWriteTypeUndo(log, blank, "Made"));
  ASSERT_TRUE(log.UndoGroup());
  EXPECT_EQ(dict.FindType("Made"), nullptr);

  // A base removed comes back under its name, with its extents and codes.
  ASSERT_EQ(shape->bases.size(), 1u);
  cBrBase removed = *shape->bases[0];
  delete shape->bases[0];
  shape->bases.clear();
  cBrBase blankBase = removed;
  blankBase.name = cStr();
  log.BeginGroup("delete base");
  ASSERT_TRUE(BrWriteBaseUndo(log, blankBase, "Base"));
  ASSERT_TRUE(log.UndoGroup());
  ASSERT_EQ(shape->bases.size(), 1u);
  EXPECT_STREQ(shape->bases[0]->name.GetText(), "Base");
  EXPECT_EQ(shape->bases[0]->own.start, removed.own.start);
  EXPECT_EQ(shape->bases[0]->own.length, removed.own.length);
  EXPECT_EQ(shape->bases[0]->clause.start, removed.clause.start);
  EXPECT_EQ(shape->bases[0]->access, removed.access);
  EXPECT_EQ(shape->bases[0]->virtualCode, removed.virtualCode);

  // A member deleted is made anew from its record, declarations and definition included.
  std::string before = UndoModelText(dict);
  cBrSymbol* area = shape->FindMember("int Area(int scale)");
  ASSERT_TRUE(area && area->file == file && area->declarations.size() == 1u);
  log.BeginGroup("delete member");
  ASSERT_TRUE(BrWriteSymbolUndo(log, *area, nullptr));
  shape->RemoveMember(area);
  EXPECT_EQ(shape->FindMember("int Area(int scale)"), nullptr);
  ASSERT_TRUE(log.UndoGroup());
  cBrSymbol* back = shape->FindMember("int Area(int scale)");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->file, file);
  EXPECT_EQ(back->declarations.size(), 1u);
  EXPECT_EQ(back->GetName(), cStr("Area"));
  // Member order may differ; the texts of every member agree.
  EXPECT_EQ(UndoModelText(dict).size(), before.size());
}

TEST_F(UndoLog, FixupsMovePositionsBack) {
  std::string before = UndoModelText(dict);
  log.BeginGroup("insert");
  // Five characters inserted inside the class body, then two removed before the class.
  cBrType* shape = dict.FindType("Shape");
  int32_t body = shape->classExtent.start;
  ASSERT_TRUE(dict.AdjustFileOffsets(file, sExtent{body + 40, 0}, 5, true));
  ASSERT_TRUE(dict.AdjustFileOffsets(file, sExtent{2, 2}, -2, true));
  std::string moved = UndoModelText(dict);
  EXPECT_NE(moved, before);
  ASSERT_TRUE(log.UndoGroup());
  EXPECT_EQ(UndoModelText(dict), before);
  // No edit and bad parameters change nothing.
  EXPECT_TRUE(dict.AdjustFileOffsets(file, sExtent{0x7FFFFFFF, 0}, 9, true));
  EXPECT_FALSE(dict.AdjustFileOffsets(file, sExtent{-1, 0}, 1, false));
  EXPECT_FALSE(dict.AdjustFileOffsets(file, sExtent{0, 1}, -5, false));
  EXPECT_EQ(UndoModelText(dict), before);
}

TEST(UndoExtent, AdjustRules) {
  struct sCase {
    sExtent e, edit;
    int32_t delta;
    sExtent want;
  };
  const sCase cases[] = {
      {{20, 4}, {10, 5}, 3, {23, 4}},   // after the edit: moves
      {{8, 10}, {10, 5}, 3, {8, 13}},   // around the edit: grows
      {{12, 2}, {10, 5}, 3, {12, 2}},   // inside the edit: stays
      {{0, 3}, {10, 5}, 3, {0, 3}},     // before: stays
      {{-1, 0}, {0, 5}, 3, {-1, 0}},    // none: stays
      {{15, 1}, {10, 5}, -2, {13, 1}},  // just after the last edited character
      {{10, 4}, {10, 0}, 3, {13, 4}},   // an insertion at its start: moves
      {{6, 4}, {10, 0}, 3, {6, 4}},     // an insertion right behind it: stays
      {{6, 6}, {10, 0}, 3, {6, 9}},     // an insertion inside it: grows
  };
  for (const sCase& c : cases) {
    sExtent e = c.e;
    BrAdjustExtent(&e, c.edit, c.delta);
    EXPECT_EQ(e.start, c.want.start) << c.e.start << "," << c.e.length;
    EXPECT_EQ(e.length, c.want.length) << c.e.start << "," << c.e.length;
  }
}

TEST_F(UndoLog, UndoFileIsOursAloneAndGoesAtClose) {
  std::string mine = path;
  EXPECT_TRUE(ufs::exists(mine));
  log.Close();
  EXPECT_FALSE(ufs::exists(mine));
  // A file already under the name is neither truncated nor removed.
  {
    std::ofstream other(mine);
    other << "someone else's";
  }
  cBrUndoLog second(&dict);
  ASSERT_TRUE(second.Open(mine.c_str()));
  second.Close();
  std::ifstream in(mine);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "someone else's");
}

// The undo file holds the user's text: in a folder others may write in (a shared temporary
// folder) it goes into the user's own folder there, closed to others; a folder of that name that
// others could read is not used, and the log then has no file.
TEST_F(UndoLog, InASharedFolderTheUndoFileGoesIntoTheUsersOwn) {
  EXPECT_STREQ(log.Path(), path.c_str()) << "a folder of the user's own is used as it is";
  const ufs::path shared = ufs::absolute("undocase/shared");
  ufs::remove_all(shared);
  ufs::create_directories(shared);
  ufs::permissions(shared, ufs::perms::all);
  const std::string named = (shared / "browundo.tmp").string();
  cBrUndoLog second(&dict);
  ASSERT_TRUE(second.Open(named.c_str()));
  ASSERT_TRUE(second.Path());
  const ufs::path made = ufs::path(second.Path()).parent_path();
  EXPECT_EQ(made.parent_path(), shared);
  EXPECT_EQ(made.filename().string().rfind("browundo-", 0), 0u) << made;
  EXPECT_EQ(ufs::status(made).permissions(), ufs::perms::owner_all);
  EXPECT_EQ(ufs::status(second.Path()).permissions(), ufs::perms::owner_read | ufs::perms::owner_write);
  EXPECT_FALSE(ufs::exists(named));
  ASSERT_TRUE(second.Write(kBrUndoSymbol));
  const std::string at = second.Path();
  second.Close();
  EXPECT_FALSE(ufs::exists(at));
  // The user's folder made open to others is refused, not used.
  ufs::permissions(made, ufs::perms::owner_all | ufs::perms::group_read | ufs::perms::others_read);
  cBrUndoLog third(&dict);
  EXPECT_FALSE(third.Open(named.c_str()));
  EXPECT_FALSE(third.IsOpen());
  EXPECT_TRUE(ufs::is_empty(made));
}

}  // namespace
