// The writers' common protocol: one writer per record while it is held, equal values writing
// neither undo records nor text, pending changes written when the writer goes, and splice
// records putting a file back byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "brwriter.h"
#include "linesrv.h"
#include "parser/brparser.h"
#include "pftest.h"

namespace {

class Writers : public ::testing::Test {
 protected:
  void SetUp() override {
    header = dir.write("w.h", kText);
    ASSERT_TRUE(log.Open(dir.host("undo.txt").c_str()));
    cBrFileData* f = dict.AddFile(cStr(header.c_str()), 0);
    ASSERT_TRUE(dict.ParseFile(f, false));
    type = dict.FindType("W");
    ASSERT_NE(type, nullptr);
    index.messages = [this](int id, const std::string&) { messages.push_back(id); };
  }
  void TearDown() override { log.Close(); }
  cBrSymbol* Member(const char* name) {
    for (cBrSymbol* s : type->GetMembers())
      if (strcmp(s->GetName().GetText(), name) == 0) return s;
    return nullptr;
  }
  // Runs `calls` on a member's writer: they leave no undo record, and once the writer has gone
  // no buffer is open and the header is as it was.
  void ExpectNothingWritten(const char* member, const std::function<void(cBrSymbolWriter*)>& calls) {
    {
      cBrHold<cBrSymbolWriter> w(index.GetSymbolWriter(Member(member)));
      const size_t before = log.RecordCount();
      calls(w.Get());
      EXPECT_EQ(log.RecordCount(), before);
    }
    EXPECT_EQ(linesrv::OpenBufferCount(), 0);
    EXPECT_EQ(dir.read("w.h"), kText);
  }

  static constexpr const char* kText = "class W\n{\npublic:\n    virtual int f();\n    int g;\n};\n";
  pftest::TempDir dir;
  std::string header;
  cBrDictionary dict;
  cBrUndoLog log{&dict};
  cBrWriterIndex index{&dict, &log, nullptr};
  cBrType* type = nullptr;
  std::vector<int> messages;
};

TEST_F(Writers, OneWriterPerRecordWhileHeld) {
  cBrSymbol* f = Member("f");
  ASSERT_NE(f, nullptr);
  cBrHold<cBrSymbolWriter> first(index.GetSymbolWriter(f));
  cBrHold<cBrSymbolWriter> second(index.GetSymbolWriter(f));
  EXPECT_EQ(first.Get(), second.Get());
  cBrHold<cBrTypeWriter> a(index.GetTypeWriter(type));
  cBrHold<cBrTypeWriter> b(index.GetTypeWriter(type));
  EXPECT_EQ(a.Get(), b.Get());
  void* self = nullptr;
  EXPECT_EQ(a->QueryInterface(1, &self), 0);
  EXPECT_EQ(self, a.Get());
  a->Release();
  second.Reset();
  b.Reset();
  // Once every holder has gone a new writer is made.
  EXPECT_NE(index.FindCachedWriter(f), nullptr);
  first.Reset();
  EXPECT_EQ(index.FindCachedWriter(f), nullptr);
}

TEST_F(Writers, EqualValuesWriteNothing) {
  ExpectNothingWritten("f", [](cBrSymbolWriter* w) {
    EXPECT_EQ(w->SetStorage(2), kBrwOk);
    EXPECT_EQ(w->SetAccess(1), kBrwOk);
    EXPECT_EQ(w->SetInline(1), kBrwOk);
    EXPECT_EQ(w->Commit(), kBrwOk);
  });
  EXPECT_TRUE(messages.empty());
}

TEST_F(Writers, PendingChangesAreWrittenWhenTheWriterGoesAndUndoneByteForByte) {
  log.BeginGroup("storage");
  {
    cBrHold<cBrSymbolWriter> w(index.GetSymbolWriter(Member("f")));
    ASSERT_EQ(w->SetStorage(3), kBrwOk);
    cBrHold<cBrSymbolWriter> g(index.GetSymbolWriter(Member("g")));
    ASSERT_EQ(g->SetStorage(4), kBrwOk);
    EXPECT_EQ(dir.read("w.h"), kText);
  }
  EXPECT_EQ(dir.read("w.h"), "class W\n{\npublic:\n    virtual int f() = 0;\n    static int g;\n};\n");
  EXPECT_EQ(Member("f")->storage, 3);
  ASSERT_TRUE(log.UndoGroup());
  EXPECT_EQ(dir.read("w.h"), kText);
  EXPECT_EQ(Member("f")->storage, 2);
  EXPECT_EQ(Member("g")->storage, 0);
}

TEST_F(Writers, RefusalsChangeNothing) {
  ExpectNothingWritten("g", [](cBrSymbolWriter* w) {
    // Inline is for functions only; storage codes beyond friend are out of range.
    EXPECT_EQ(w->SetInline(2), kBrwRefused);
    EXPECT_EQ(w->SetStorage(6), kBrwRefused);
    EXPECT_EQ(w->SetDeclaration(""), kBrwRefused);
    EXPECT_EQ(w->SetDeclaration("int a, b"), kBrwBadDeclaration);
  });
  EXPECT_EQ(messages, (std::vector<int>{3409, 3403, 3402}));
}

}  // namespace
