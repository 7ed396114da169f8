#include "undofile.h"

#include <gtest/gtest.h>

#include "brstores.h"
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

TEST(BinaryStores, SameWidthsInMemoryAndInAFile) {
  cOStringStore out;
  out.BeginRecord("HASHSET");
  out.WriteInt(70000);
  out.WriteLong(-2);
  out.WriteString("ab", 2, 1);
  uint16_t w[2] = {1, 0xBEEF};
  out.WriteWords(w, 2, 1);
  out.EndRecord();
  const cStr& text = out.GetText();
  EXPECT_EQ(text.GetLength(), 1 + 7 + 1 + 2 + 4 + 4 + 2 + 4 + 4 + 1);
  cIStringStore in(text);
  int i;
  long l;
  char s[3] = {0};
  uint16_t w2[2];
  EXPECT_EQ(in.BeginRecord("HASHSET"), 1);
  EXPECT_EQ(in.ReadInt(&i), 1);
  EXPECT_EQ(i, 4464);
  EXPECT_EQ(in.ReadLong(&l), 1);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(in.ReadString(s, 2, 1), 1);
  EXPECT_STREQ(s, "ab");
  EXPECT_EQ(in.ReadWords(w2, 2, 1), 1);
  EXPECT_EQ(w2[1], 0xBEEF);
  EXPECT_EQ(in.EndRecord(), 1);
  EXPECT_EQ(in.FoundEOF(), 1);
  cIStringStore wrong(text);
  EXPECT_EQ(wrong.BeginRecord("hashset"), 0);
  AssertCatcher ac;
  EXPECT_EQ(out.Seek(0), 0);
  EXPECT_EQ(ac.count(), 1u);

  pftest::TempDir t;
  cOBinaryStore f;
  ASSERT_EQ(f.Open(t.win("db.bro").c_str()), 1);
  f.WriteRaw(text.GetText(), text.GetLength());
  f.Close();
  cIBinaryStore g;
  ASSERT_EQ(g.Open(t.win("db.bro").c_str()), 1);
  EXPECT_EQ(g.BeginRecord("HASHSET"), 1);
  EXPECT_EQ(g.ReadInt(&i), 1);
  EXPECT_EQ(i, 4464);
}
