// The expression interface over the evaluator: compile once, evaluate into a value record by the
// result's value class, test for truth, free.
#include <gtest/gtest.h>

#include <string>

#include "exprsyms.h"
#include "exprtestkit.h"
#include "sym/expr.h"
#include "sym/symread.h"

namespace {

class ExprEntry : public ::testing::Test {
 protected:
  exprtest::MemTarget target;

  void SetUp() override {
    exprtest::ClearProgram();
    Expr::UseC();
    ExprSyms::SetCurrentModule(0, 4);
  }
  void TearDown() override {
    exprtest::ClearProgram();
    ExprSyms::SetScope(dbg::FlatAddr(0));
    Expr::SetMenuCheck(nullptr);
    Expr::UseC();
  }

  CompiledExprRec* Compile(const std::string& text) {
    exprtest::Ready();
    CompiledExprRec* rec = nullptr;
    bool ok = false;
    Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
    EXPECT_TRUE(ok) << text << ": " << Expr::LastError();
    return rec;
  }
  bool IsTrue(const std::string& text) {
    CompiledExprRec* rec = Compile(text);
    bool t = Expr::IsTrue(rec);
    Expr::Free(&rec);
    return t;
  }
};

TEST_F(ExprEntry, TruthOfConditionsByTheirValueClass) {
  // Module "main.c" with the globals p (a pointer) and zero (an int).
  uint16_t m = exprtest::AddModule("main.c");
  exprtest::AddGlobal(m, "p", exprtest::PointerType(exprtest::KindType(8)), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402000));
  exprtest::AddGlobal(m, "zero", exprtest::KindType(8), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402020));
  target.PutLong(0x2B, 0x402020, 0);
  struct Case {
    const char* text;
    uint32_t pointer;  // what p holds
    bool want;
  } cases[] = {
      {"0x10000", 0, true},  // a 32-bit integer with only bit 16 set
      {"0", 0, false},
      {"1.0", 0, true},
      {"0.0", 0, false},
      {"1 == 1", 0, true},  // a one-byte truth value
      {"1 == 2", 0, false},
      {"p", 0x403000, true},  // a flat pointer: its offset decides
      {"p", 0, false},
      {"1 / zero", 0, false},  // the run fails: false
  };
  for (const Case& c : cases) {
    target.PutLong(0x2B, 0x402000, c.pointer);
    EXPECT_EQ(IsTrue(c.text), c.want) << c.text << " with p = " << c.pointer;
  }
}

TEST_F(ExprEntry, AddressTruthNeedsSegmentAndOffsetUnlessFlat) {
  struct Case {
    uint8_t tag;
    uint16_t segment;
    uint32_t offset;
    bool want;
  } cases[] = {
      {dbg::AddrSegmented, 0x47, 0x10, true},
      {dbg::AddrSegmented, 0, 0x10, false},
      {dbg::AddrSegmented, 0x47, 0, false},
      {dbg::AddrFlat, 0, 0x401000, true},  // flat: the selector beside the offset is no part of it
      {dbg::AddrFlat, 0x2B, 0, false},
  };
  for (uint8_t cls : {7, 8, 9, 13, 14, 33})
    for (const Case& c : cases) {
      ValueFmt::ValueRec v;
      v.valueClass = cls;
      v.target = dbg::MakeAddr(c.tag, c.segment, c.offset);
      EXPECT_EQ(Expr::Truth(v), c.want) << int(cls) << " " << c.segment << ":" << c.offset;
    }
  // records, arrays and strings are never true, whatever they hold
  ValueFmt::ValueRec record;
  record.valueClass = 21;
  record.target = dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402000);
  record.value = 1;
  EXPECT_FALSE(Expr::Truth(record));
}

TEST_F(ExprEntry, EmptyTextsFailuresAndFreeing) {
  CompiledExprRec* rec = reinterpret_cast<CompiledExprRec*>(&rec);  // not left as it was
  bool ok = false;
  Expr::Compile(-1, "", &ok, &rec);
  EXPECT_TRUE(ok);
  EXPECT_EQ(rec, nullptr);

  Expr::Compile(4, "1 + )", &ok, &rec);
  EXPECT_FALSE(ok);
  EXPECT_EQ(rec, nullptr);
  EXPECT_STRNE(Expr::LastError(), "");

  // the text stops at the bound and is kept with the record
  Expr::Compile(2, "123456", &ok, &rec);
  ASSERT_TRUE(ok && rec);
  EXPECT_STREQ(rec->text, "123");
  ValueFmt::ValueRec v;
  v.where = dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x1234);
  Expr::Evaluate(rec, &ok, &v);
  ASSERT_TRUE(ok);
  EXPECT_EQ(v.value, 123u);
  EXPECT_EQ(v.invalid, 0);
  EXPECT_EQ(v.where.offset, 0x1234u);  // fields the class does not use keep what they held
  Expr::Free(&rec);
  EXPECT_EQ(rec, nullptr);
  Expr::Free(&rec);  // nothing to free

  // a failed run leaves the value record as it was
  uint16_t m = exprtest::AddModule("main.c");
  exprtest::AddGlobal(m, "zero", exprtest::KindType(8), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402020));
  target.PutLong(0x2B, 0x402020, 0);
  rec = Compile("1 / zero");
  ValueFmt::ValueRec kept;
  kept.value = 77;
  kept.invalid = 9;
  Expr::Evaluate(rec, &ok, &kept);
  EXPECT_FALSE(ok);
  EXPECT_EQ(kept.value, 77u);
  EXPECT_EQ(kept.invalid, 9);
  Expr::Free(&rec);
}

TEST_F(ExprEntry, AProcedureResultStaysAProcedureValue) {
  uint16_t m = exprtest::AddModule("main.c");
  exprtest::AddProc(m, "count", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0x100, 7, 1);
  CompiledExprRec* rec = Compile("count");
  ASSERT_NE(rec, nullptr);
  for (int i = 0; i < 2; ++i) {
    ValueFmt::ValueRec v;
    bool ok = false;
    Expr::Evaluate(rec, &ok, &v);
    ASSERT_TRUE(ok) << i;
    EXPECT_EQ(v.valueClass, 9) << i;
    EXPECT_EQ(rec->resultType.kind, 30) << i;
    EXPECT_EQ(v.target.offset, 0x401000u) << i;
  }
  Expr::Free(&rec);
}

TEST_F(ExprEntry, AnEnumerationCarriesItsFieldListForItsName) {
  uint16_t m = exprtest::AddModule("main.c");
  // enum Shade { kDark = 1, kLight = 2 } over a long
  uint16_t constants = exprtest::Program().Type(CvWrite::Bytes()
                                                    .u16(0x0204)
                                                    .u16(0x0403).u16(3).u16(1).name("kDark").pad()
                                                    .u16(0x0403).u16(3).u16(2).name("kLight").pad());
  uint16_t shade = exprtest::Program().Type(CvWrite::Bytes().u16(0x0007).u16(2).u16(0x0012).u16(constants).u16(0).name("Shade"));
  exprtest::AddGlobal(m, "shade", shade, dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402000));
  target.PutLong(0x2B, 0x402000, 2);
  CompiledExprRec* rec = Compile("shade");
  ASSERT_NE(rec, nullptr);
  ValueFmt::ValueRec v;
  v.fieldListPos = 7;
  bool ok = false;
  Expr::Evaluate(rec, &ok, &v);
  Expr::Free(&rec);
  ASSERT_TRUE(ok);
  EXPECT_EQ(v.valueClass, 6);
  EXPECT_EQ(v.value, 2u);
  uint32_t constantsAt = 0;  // where its constants are named
  SymRead::TypePosition(constants, &constantsAt);
  EXPECT_NE(constantsAt, 0u);
  EXPECT_EQ(v.fieldListPos, constantsAt);
  EXPECT_EQ(v.module, 0);
}

TEST_F(ExprEntry, SyntaxChoiceChecksItsMenuCommand) {
  static std::string checks;
  checks.clear();
  Expr::SetMenuCheck([](int command, bool checked) {
    if (checked) checks += std::to_string(command) + " ";
  });
  Expr::UseModula2();
  EXPECT_EQ(Expr::Syntax(), 1);
  Expr::UsePascal();
  EXPECT_EQ(Expr::Syntax(), 3);
  EXPECT_EQ(ExprSyms::CurrentLanguage(), 3);
  Expr::UseC();
  EXPECT_EQ(Expr::Syntax(), 0);
  EXPECT_EQ(checks, "402 403 401 ");
}

}  // namespace
