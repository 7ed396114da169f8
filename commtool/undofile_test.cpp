// Tests of the undo file: written and read back through one stream, and kept to its owner.
#include "undofile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "hashset.h"
#include "testutil.h"

TEST(UndoFile, OpensEmptyWritesAndReadsBackThroughOneStream) {
  pftest::TempDir t;
  cUndoFile u(nullptr);
  cFileSpec name(t.win("browundo.tmp").c_str());
  ASSERT_EQ(u.Open(name), 1);
  u.Writer().BeginRecord("UNDO");
  u.Writer().WriteInt(3);
  u.Writer().EndRecord();
  u.Writer().Flush();
  int v = 0;
  ASSERT_TRUE(u.Reader().Seek(0));
  EXPECT_EQ(u.Reader().BeginRecord("UNDO"), 1);
  EXPECT_EQ(u.Reader().ReadInt(&v), 1);
  EXPECT_EQ(v, 3);
  int slot = 7;
  u.Positions().InsertAt(&slot, 0);
  ASSERT_EQ(u.Open(name), 1);  // the first file is closed and deleted, a new empty one made
  EXPECT_EQ(t.read("browundo.tmp"), "");
  EXPECT_EQ(u.Positions().GetCount(), 0u);
  u.Close();
  EXPECT_FALSE(t.exists("browundo.tmp"));
  EXPECT_EQ(u.GetFile().GetKind(), 0);
}

TEST(UndoFile, AFileThatIsNotOursIsLeftAlone) {
  pftest::TempDir t;
  t.write("browundo.tmp", "someone else's");
  cUndoFile u(nullptr);
  ASSERT_EQ(u.Open(cFileSpec(t.win("browundo.tmp").c_str())), 1);
  EXPECT_STRNE(u.GetFile().GetPathPtr(), t.win("browundo.tmp").c_str());
  u.Close();
  EXPECT_EQ(t.read("browundo.tmp"), "someone else's");
  cUndoFile bad(nullptr);
  EXPECT_EQ(bad.Open(cFileSpec(t.win("missing\\browundo.tmp").c_str())), 0);
  EXPECT_EQ(bad.GetStream(), nullptr);
  EXPECT_EQ(bad.Writer().IsOK(), 0);
  EXPECT_EQ(bad.Reader().IsOK(), 0);
}

// The file holds the user's source text: nobody but its owner may read it, whatever the process's
// file creation mask, the fresh name taken beside a foreign file included.
TEST(UndoFile, OnlyItsOwnerCanReadIt) {
  namespace fs = std::filesystem;
  pftest::TempDir t;
  t.write("browundo.tmp", "someone else's");
  mode_t oldMask = umask(0);
  cUndoFile first(nullptr), second(nullptr);
  ASSERT_EQ(first.Open(cFileSpec(t.win("mine.tmp").c_str())), 1);
  ASSERT_EQ(second.Open(cFileSpec(t.win("browundo.tmp").c_str())), 1);
  umask(oldMask);
  EXPECT_EQ(fs::status(t.host("mine.tmp")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  size_t made = 0;
  for (const auto& e : fs::directory_iterator(t.host()))
    if (e.path().filename() != "browundo.tmp" && e.path().filename() != "mine.tmp") {
      made++;
      EXPECT_EQ(e.status().permissions(), fs::perms::owner_read | fs::perms::owner_write) << e.path();
    }
  EXPECT_EQ(made, 1u);
  EXPECT_EQ(t.read("browundo.tmp"), "someone else's");
}
