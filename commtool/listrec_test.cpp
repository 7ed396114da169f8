// List records in stores, the argument-template formatting, the default string hash and the
// exact class test of typed objects.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "args.h"
#include "hashstr.h"
#include "listrec.h"
#include "testutil.h"
#include "typedobj.h"

namespace {

struct NumberNode : sDListNode {
  long value = 0;
};
struct NumberItem : cOListNode {
  explicit NumberItem(long v = 0) : value(v) {}
  long value;
};

int WriteNumber(cOStore& s, long v) { return s.WriteLong(v); }

std::vector<long> DListValues(const cDList& list) {
  std::vector<long> out;
  for (sDListNode* n = list.GetHead(); n; n = n->next) out.push_back(static_cast<NumberNode*>(n)->value);
  return out;
}

// Remove hands back the unlinked node, which is deleted as the NumberNode it was created as; the
// head moves on each time until the list is empty.
void FreeDList(cDList& list) {
  while (sDListNode* n = list.GetHead()) delete static_cast<NumberNode*>(list.Remove(n));
}

// Elements read before a failure remain in the list, so the caller frees it whatever the result.
int ReadNumbers(const std::string& bytes, cDList& list) {
  return ReadTextStore(bytes, [&](cITextFileStore& in) {
    return ReadDListRecord(
        in, list, [] { return new NumberNode; },
        [](cIStore& s, sDListNode* n) { return s.ReadLong(&static_cast<NumberNode*>(n)->value); },
        [](sDListNode* n) { delete static_cast<NumberNode*>(n); });
  });
}

TEST(ListRecordTest, DListRoundTripsAndEmptyListsAreTagAndEnd) {
  // Count 0 covers the record that holds only its tag, the closing -1 and the record end.
  for (int count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    cDList list;
    for (int i = 0; i < count; ++i) {
      auto* n = new NumberNode;
      n->value = 100 + i;
      list.AddTail(n);
    }
    std::string bytes = WriteTextStore([&](cOTextFileStore& out) {
      EXPECT_TRUE(WriteDListRecord(out, list, [](cOStore& s, sDListNode* n) { return WriteNumber(s, static_cast<NumberNode*>(n)->value); }));
    });
    cDList back;
    EXPECT_TRUE(ReadNumbers(bytes, back));
    EXPECT_EQ(DListValues(back), DListValues(list));
    FreeDList(list);
    FreeDList(back);
  }
}

TEST(ListRecordTest, IndicesOutOfSequenceStopTheReadKeepingWhatCameBefore) {
  std::string bytes = WriteTextStore([](cOTextFileStore& out) {
    out.BeginRecord("DLIST");
    // The pairs are 0 0, 1 10 and 3 30. The reader expects index 2 third and meets 3, so it stops
    // before making a node for the value 30.
    for (long index : {0L, 1L, 3L}) {
      out.WriteLong(index);
      out.WriteLong(index * 10);
    }
    out.WriteLong(-1);
    out.EndRecord();
  });
  cDList list;
  EXPECT_FALSE(ReadNumbers(bytes, list));
  // The two elements appended before the gap are kept; a failed read does not roll the list back.
  EXPECT_EQ(DListValues(list), (std::vector<long>{0, 10}));
  FreeDList(list);

  // The tag tells the kinds apart.
  cOList olist;
  // The same bytes carry the DLIST tag, so reading them as OLIST fails at BeginRecord, before any
  // node is made.
  int ok = ReadTextStore(bytes, [&](cITextFileStore& in) {
    return ReadOListRecord(
        in, olist, [] { return new NumberItem; },
        [](cIStore& s, cOListNode* n) { return s.ReadLong(&static_cast<NumberItem*>(n)->value); });
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(olist.GetCount(), 0);
}

TEST(ListRecordTest, OListRoundTripsInOrder) {
  cOList list;
  // Append adds at the tail, so the walk from First gives 7, 8, 9 and the record body is 0 7 1 8 2
  // 9 -1.
  for (long v : {7L, 8L, 9L}) list.Append(new NumberItem(v));
  std::string bytes = WriteTextStore([&](cOTextFileStore& out) {
    EXPECT_TRUE(WriteOListRecord(out, list, [](cOStore& s, cOListNode* n) { return WriteNumber(s, static_cast<NumberItem*>(n)->value); }));
  });
  cOList back;
  EXPECT_TRUE(ReadTextStore(bytes, [&](cITextFileStore& in) {
    return ReadOListRecord(
        in, back, [] { return new NumberItem; },
        [](cIStore& s, cOListNode* n) { return s.ReadLong(&static_cast<NumberItem*>(n)->value); });
  }));
  std::vector<long> values;
  for (cOListNode* n = back.First(); n; n = back.Next(n)) values.push_back(static_cast<NumberItem*>(n)->value);
  EXPECT_EQ(values, (std::vector<long>{7, 8, 9}));
}

TEST(FormatArgsTest, TemplatesTakeArgumentsByNumber) {
  cArgs args;
  args.AddString("a.cpp");
  args.AddInt(12);
  struct Case {
    const char* templ;
    const char* text;
  };
  // "%x%1" shows that an unknown character after "%" vanishes together with it, leaving "12". "%5"
  // names an argument that was not added and gives empty text.
  for (Case c : {Case{"%0(%1)", "a.cpp(12)"}, Case{"100%%", "100%"}, Case{"%x%1", "12"}, Case{"%5", ""},
                 Case{"plain", "plain"}}) {
    // Starting from "old" proves that the result replaces the earlier text instead of being
    // appended to it.
    cStr out("old");
    out.FormatArgs(c.templ, args);
    EXPECT_STREQ(out, c.text) << c.templ;
  }
  // A "%" at the very end has no character to select anything. It is dropped and reported once,
  // which the catcher counts.
  AssertCatcher reports;
  cStr out;
  out.FormatArgs("end%", args);
  EXPECT_STREQ(out, "end");
  EXPECT_EQ(reports.count(), 1u);
}

TEST(HashStringTest, DoublesAndAddsEachSignedCharacter) {
  EXPECT_EQ(HashString(""), 0u);
  EXPECT_EQ(HashString("ab"), static_cast<uint32_t>('a' * 2 + 'b'));
  // Case matters: "ab" gives 292 and "AB" gives 65 * 2 + 66 = 196.
  EXPECT_NE(HashString("ab"), HashString("AB"));
  // The byte 0xff counts as -1, not 255, so the hash wraps to the largest 32-bit value. Hashing
  // unsigned characters would change the result for every byte above 0x7f.
  EXPECT_EQ(HashString("\xff"), static_cast<uint32_t>(-1));
}

class BaseRecord : public cTypedObject {
  CT_DECLARE_TYPED_CLASS(BaseRecord)
};
CT_DEFINE_TYPED_CLASS(BaseRecord)
class DerivedRecord : public BaseRecord {
  // Without its own declaration the class would inherit GetClass from BaseRecord and report that
  // record.
  CT_DECLARE_TYPED_CLASS(DerivedRecord)
};
CT_DEFINE_TYPED_CLASS(DerivedRecord)

class UndoAction : public cTypedObject {
  CT_DECLARE_TYPED_CLASS(UndoAction)
 public:
  virtual int Apply() = 0;
};
// This class declares no record of its own, so the inherited GetClass still answers with the
// record of UndoAction.
class UndoActionImpl : public UndoAction {
 public:
  int Apply() override { return 42; }
};
// UndoAction is abstract and cannot be created itself, so its factory creates an UndoActionImpl
// and returns it as an UndoAction pointer.
CT_DEFINE_TYPED_CLASS_MAKING(UndoAction, UndoActionImpl)

TEST(TypedObjectTest, AnUndoActionMadeByItsFactoryReportsItsAbstractParent) {
  auto* made = static_cast<UndoAction*>(static_cast<cTypedObject*>(UndoAction::classRecord.factory()));
  EXPECT_EQ(made->GetClass(), &UndoAction::classRecord);
  // The exact match succeeds although the object is an UndoActionImpl, because IsKindOf compares
  // record addresses and not C++ types.
  EXPECT_EQ(made->IsKindOf(&UndoAction::classRecord), made);
  EXPECT_EQ(made->Apply(), 42);
  // The virtual destructor of cTypedObject lets the object be deleted through its abstract parent.
  delete made;
}

TEST(TypedObjectTest, KindIsTheExactClassAndTheFactoryMakesOne) {
  DerivedRecord d;
  EXPECT_EQ(d.IsKindOf(&DerivedRecord::classRecord), &d);
  // A base class record does not match a derived object: IsKindOf does not climb the inheritance
  // chain.
  EXPECT_EQ(d.IsKindOf(&BaseRecord::classRecord), nullptr);
  cTypedObject root;
  // The root's GetClass is null too, so comparing alone would call this a match; the null check on
  // the argument in IsKindOf prevents that.
  EXPECT_EQ(root.IsKindOf(nullptr), nullptr);
  cTypedObject* made = static_cast<cTypedObject*>(BaseRecord::classRecord.factory());
  EXPECT_EQ(made->GetClass(), &BaseRecord::classRecord);
  delete made;
}

}  // namespace
