// Names of the program in expressions: the locals of the scope procedure found through the call
// list's frame, the scope module's globals, the search of every module with its caption statuses,
// pointers and elements through globals, assignments into the program's memory and calls of the
// program's procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbg/exprsupport.h"
#include "cexpr.h"
#include "dbglink.h"
#include "exprmachine.h"
#include "exprsyms.h"
#include "exprtestkit.h"
#include "interpass.h"
#include "sym/calllist.h"
#include "sym/expr.h"
#include "testvalue.h"

namespace {

using exprtest::AddGlobal;
using exprtest::AddLocal;
using exprtest::AddProc;
using exprtest::AddRecord;

// The CodeView type of a kind, and a near pointer to a kind.
uint16_t Kind(uint8_t kind) { return exprtest::KindType(kind); }
uint16_t PointerTo(uint8_t kind) { return exprtest::PointerType(exprtest::KindType(kind)); }

class ExprNames : public ::testing::Test {
 protected:
  exprtest::MemTarget target;

  void SetUp() override {
    exprtest::ClearProgram();
    CallList::Clear();
    DbgLink::Calls().clear();
    ExecHooks::Installed() = ExecHooks::Procs();
    ExecHooks::Calls().clear();
  }
  void TearDown() override {
    CurSel::Reset();
    exprtest::ClearProgram();
    CallList::Clear();
    ExecHooks::Installed() = ExecHooks::Procs();
    ExprSyms::SetScope(dbg::FlatAddr(0));
    dbg::TargetEnvKind = 0;
    dbg::ProcessorMode = 0;
  }

  // A 16-bit program stopped at 0017:1111 with its stack at 0047:8000; its symbols are a 16-bit
  // program's.
  void SixteenBitStop() {
    exprtest::Program().SixteenBit();
    dbg::TargetEnvKind = 1;
    dbg::ProcessorMode = 2;  // Windows in protected mode
    target.Regs().esp = 0x8000;
    target.Regs().ss.selector = 0x47;
    target.Regs().cs.selector = 0x17;
    target.Regs().eip = 0x1111;
  }

  std::string Eval(const std::string& text, uint8_t addrKind = 4) {
    exprtest::Ready();
    ExprSyms::SetCurrentModule(0, addrKind);
    CompiledExprRec* rec = nullptr;
    bool ok = false;
    Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
    if (!ok) return std::string("error: ") + Expr::LastError();
    exprtest::TestValue v;
    bool done = false;
    exprtest::Evaluate(rec, &v, &done);
    Expr::Free(&rec);
    if (!done) return std::string("run error: ") + ExprMachine::ErrorText();
    uint32_t low = uint32_t(v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | uint32_t(v.bytes[3]) << 24);
    char b[64];
    snprintf(b, sizeof b, "kind %d %u", v.kind, low);
    return b;
  }

  // Module "main.c" with procedure "count" (0x401000..0x401100) holding the local "n" at frame
  // offset -8 and the global "n" at 0x402000; the call list's entry for "count" has its frame at
  // 0x12FF00 and the scope is inside "count".
  void FlatProgram() {
    uint16_t m = exprtest::AddModule("main.c");
    uint16_t pn = AddProc(m, "count", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0x100, 7, 1);
    AddLocal(m, pn, "n", Kind(7), -8);
    AddGlobal(m, "n", Kind(7), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402000));
    CallList::Push(m, pn, dbg::MakeAddr(dbg::AddrFlat, 0x23, 0x12FF00));
    exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401010));
  }
};

TEST_F(ExprNames, LocalOfTheFrameShadowsTheGlobal) {
  FlatProgram();
  target.PutLong(0x23, 0x12FF00 - 8, 41);
  target.PutLong(0x2B, 0x402000, 7000);
  EXPECT_EQ(Eval("n"), "kind 7 41");
  EXPECT_EQ(Eval("::n"), "kind 7 7000");
  EXPECT_EQ(Eval("n + ::n"), "kind 7 7041");
  // An assignment writes the program's memory at the local's place, and only there.
  EXPECT_EQ(Eval("n = 12"), "kind 7 12");
  EXPECT_EQ(target.Long(0x23, 0x12FF00 - 8), 12u);
  EXPECT_EQ(target.Long(0x2B, 0x402000), 7000u);
  EXPECT_EQ(Eval("::n += 5"), "kind 7 7005");
  EXPECT_EQ(target.Long(0x2B, 0x402000), 7005u);
  EXPECT_EQ(target.Long(0x23, 0x12FF00 - 8), 12u);
}

TEST_F(ExprNames, LocalOutsideItsProcedureIsTheGlobal) {
  FlatProgram();
  target.PutLong(0x23, 0x12FF00 - 8, 41);
  target.PutLong(0x2B, 0x402000, 7000);
  // Code of no procedure: the locals are out of scope.
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401200));
  EXPECT_EQ(ExprSyms::ScopeProc(), 2072);
  EXPECT_EQ(Eval("n"), "kind 7 7000");
}

TEST_F(ExprNames, LocalWithoutItsFrameFailsWhenEvaluated) {
  FlatProgram();
  CallList::Clear();  // the procedure is not in the call chain
  std::string got = Eval("n");
  EXPECT_EQ(got.rfind("run error: ", 0), 0u) << got;
}

TEST_F(ExprNames, SearchOfEveryModuleShowsEachFileButTheLast) {
  exprtest::AddModule("a.c");
  exprtest::AddModule("b.c");
  uint16_t m3 = exprtest::AddModule("c.c");
  AddGlobal(m3, "total", Kind(6), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x405000));
  target.Put(0x2B, 0x405000, {0x34, 0x12});
  EXPECT_EQ(Eval("total"), "kind 6 4660");
  std::vector<std::string> statuses;
  for (const std::string& c : DbgLink::Calls())
    if (c.rfind("status ", 0) == 0) statuses.push_back(c);
  EXPECT_EQ(statuses, (std::vector<std::string>{"status 0 Searching a.c...", "status 0 Searching b.c...", "status 0 "}));
  EXPECT_EQ(DbgLink::StatusText(), "");

  // A name in no module: searched everywhere, then reported.
  DbgLink::Calls().clear();
  std::string got = Eval("missing");
  EXPECT_NE(got.find("Identifier Not Found"), std::string::npos) << got;
  EXPECT_EQ(DbgLink::StatusText(), "");
}

TEST_F(ExprNames, ScopeModuleIsSearchedBeforeTheOthers) {
  uint16_t m1 = exprtest::AddModule("a.c");
  uint16_t m2 = exprtest::AddModule("b.c");
  AddGlobal(m1, "x", Kind(6), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x405000));
  AddGlobal(m2, "x", Kind(6), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x406000));
  AddProc(m2, "main", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0x10);
  target.Put(0x2B, 0x405000, {1, 0});
  target.Put(0x2B, 0x406000, {2, 0});
  EXPECT_EQ(Eval("x"), "kind 6 1");
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401004));
  EXPECT_EQ(ExprSyms::ScopeModule(), m2);
  DbgLink::Calls().clear();
  EXPECT_EQ(Eval("x"), "kind 6 2");
  EXPECT_TRUE(DbgLink::Calls().empty());  // found in the scope module: no search
}

TEST_F(ExprNames, ElementsThroughAPointerGlobal) {
  uint16_t m = exprtest::AddModule("main.c");
  AddGlobal(m, "p", PointerTo(6), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402000));
  target.PutLong(0x2B, 0x402000, 0x403000);
  target.Put(0x2B, 0x403000, {0x11, 0x00, 0x22, 0x00, 0x33, 0x00, 0x44, 0x00});
  EXPECT_EQ(Eval("p[2]"), "kind 6 51");
  EXPECT_EQ(Eval("*(p + 3)"), "kind 6 68");
  EXPECT_EQ(Eval("p[1] = -2"), "kind 6 65534");
  EXPECT_EQ(target.Byte(0x2B, 0x403002), 0xFE);
  EXPECT_EQ(target.Byte(0x2B, 0x403003), 0xFF);
  EXPECT_EQ(target.Byte(0x2B, 0x403004), 0x33);  // the next element is left alone
  // A 16-bit index from a register.
  target.Regs().eax = 0xABCD0003;
  EXPECT_EQ(Eval("p[ax]"), "kind 6 68");
}

// Calls of the program's procedures, 16-bit: the procedure's return kind and calling convention
// come from its type; the simulated procedure records the stack it sees and answers DX:AX.
struct SimProc {
  exprtest::MemTarget* target = nullptr;
  uint32_t returnBytes = 2;
  uint32_t eax = 0, edx = 0;
  std::vector<uint16_t> wordsSeen;
  // It answers `answer` in EAX and its return takes `popped` bytes off the stack.
  SimProc(exprtest::MemTarget* t, uint32_t answer, uint32_t popped = 2)
      : target(t), returnBytes(popped), eax(answer) {}
  void Install() {
    ExecHooks::Installed().step = [this](ExecHooks::StopInfo* s) {
      target->Regs().eip += 1;
      s->kind = 1;
    };
    ExecHooks::Installed().go = [this](ExecHooks::StopInfo* s) {
      RegSetRec& r = target->Regs();
      wordsSeen.clear();
      for (uint32_t i = 0; i < 16; i += 2)
        wordsSeen.push_back(uint16_t(target->Byte(r.ss.selector, r.esp + i) | target->Byte(r.ss.selector, r.esp + i + 1) << 8));
      r.esp += returnBytes;
      r.eax = eax;
      r.edx = edx;
      s->kind = 2;
    };
    ExecHooks::Installed().insertBreak = [](dbg::TargetAddrRec, uint8_t* saved) { *saved = 0x55; };
    ExecHooks::Installed().removeBreak = [](dbg::TargetAddrRec, uint8_t) {};
  }
};

TEST_F(ExprNames, SixteenBitCallOfAProgramProcedure) {
  SixteenBitStop();
  uint16_t m = exprtest::AddModule("calc.c");
  // returns an int (kind 6) by the near C call (convention 1)
  AddProc(m, "mix", dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2000), 0x40, 6, 1);
  SimProc f(&target, 0xFFF9);
  f.Install();
  EXPECT_EQ(Eval("mix(3, 0x10)", 3), "kind 6 65529");
  // The procedure saw its return address, then the arguments first to last.
  ASSERT_EQ(f.wordsSeen.size(), 8u);
  EXPECT_EQ(f.wordsSeen[1], 3);
  EXPECT_EQ(f.wordsSeen[2], 0x10);
  EXPECT_EQ(target.Regs().esp, 0x8000u);
  EXPECT_EQ(target.Regs().eip, 0x1111u);
  std::vector<std::string> calls = ExecHooks::Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "unbreak 0017:00002000");

  // The result takes part in the rest of the expression.
  EXPECT_EQ(Eval("mix(1, 2) + 10", 3), "kind 6 3");

  // A long argument takes two words, the low word first.
  f.eax = 5;
  EXPECT_EQ(Eval("mix(0x12345678L)", 3), "kind 6 5");
  EXPECT_EQ(f.wordsSeen[1], 0x5678);
  EXPECT_EQ(f.wordsSeen[2], 0x1234);

  // A procedure returning a long answers DX:AX.
  AddProc(m, "big", dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2000), 0x40, 7, 1);
  f.eax = 0x0002;
  f.edx = 0x0001;
  EXPECT_EQ(Eval("big()", 3), "kind 7 65538");
}

// In a module whose memory model passes data pointers as offsets (unknown, small, medium) a pointer
// argument and a method's object go without their selector and count one word; in the other models
// (compact, large) they keep it and count two.
TEST_F(ExprNames, NearDataModulesPassAddressesAsOffsets) {
  SixteenBitStop();
  uint16_t m = exprtest::AddModule("near.cpp");
  // class Obj { int x; int get(int); }, get returning an int by the near C call
  uint16_t cls = exprtest::AddClass(m, "Obj", 2, {{"x", Kind(6), 0}}, {{"get", 6, 1, dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2100)}});
  AddProc(m, "take", dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2000), 0x40, 6, 1);
  AddGlobal(m, "g", Kind(6), dbg::MakeAddr(dbg::AddrSegmented, 0x2F, 0x3000));
  AddGlobal(m, "o", cls, dbg::MakeAddr(dbg::AddrSegmented, 0x2F, 0x3010));
  SimProc f(&target, 4);
  f.Install();
  // the module's compile flags for the memory models unknown (no flags), small, medium, compact
  // and large
  const std::pair<uint8_t, int32_t> models[] = {{0, -1}, {2, 0x000}, {3, 0x100}, {4, 0x020}, {5, 0x120}};
  for (const auto& [model, flags] : models) {
    bool nearData = model <= 3;
    exprtest::Program().CompileFlags(m, flags);
    exprtest::Scope(dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2010));
    EXPECT_EQ(ExprSyms::NearData(), nearData) << int(model);
    std::vector<uint16_t> want = nearData ? std::vector<uint16_t>{0x3000, 9} : std::vector<uint16_t>{0x3000, 0x2F, 9};
    EXPECT_EQ(Eval("take(&g, 9)", 3), "kind 6 4") << int(model);
    EXPECT_EQ(std::vector<uint16_t>(f.wordsSeen.begin() + 1, f.wordsSeen.begin() + 1 + want.size()), want) << int(model);
    EXPECT_EQ(target.Regs().esp, 0x8000u);
    want[0] = 0x3010;
    EXPECT_EQ(Eval("o.get(9)", 3), "kind 6 4") << int(model);
    EXPECT_EQ(std::vector<uint16_t>(f.wordsSeen.begin() + 1, f.wordsSeen.begin() + 1 + want.size()), want) << int(model);
    std::string code = exprtest::CompiledCode("o.get(9)", 3, 7);
    EXPECT_EQ(code.substr(code.size() - 11), nearData ? "00 02 00 1C" : "00 03 00 1C") << int(model) << ": " << code;
  }
}

// Records of 1, 2 or 4 bytes are compared as unsigned bytes, words and longs (loaded by their size
// and compared by the slot of that width) and passed to a procedure as their bytes; a record of
// another size stays a block comparison, and an assignment still moves the record's bytes.
TEST_F(ExprNames, SmallRecordsAreComparedAndPassedAsValues) {
  uint16_t m = exprtest::AddModule("small.c");
  struct Row {
    uint32_t size;
    const char* load;  // the load after each operand's address
    const char* lt;    // the code of "<"
    std::vector<uint8_t> a, b;
    const char* eq;    // a == b, a != b, a < b, a > b
  } rows[] = {
      {1, "05", "84", {0x05}, {0x80}, "0 1 1 0"},
      {2, "06", "85", {0x01, 0x02}, {0x03, 0x00}, "0 1 0 1"},
      {4, "07", "86", {0x00, 0x00, 0x00, 0x80}, {0xFF, 0xFF, 0xFF, 0x7F}, "0 1 0 1"},
      {3, "", "97", {1, 2, 3}, {1, 2, 4}, "0 1 1 1"},
  };
  uint32_t at = 0x402000;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size);
    uint16_t t = AddRecord(37, r.size, {{"f", Kind(3), 0}});
    std::string a = "a" + std::to_string(r.size), b = "b" + std::to_string(r.size);
    AddGlobal(m, a, t, dbg::MakeAddr(dbg::AddrFlat, 0x2B, at));
    target.Put(0x2B, at, r.a);
    AddGlobal(m, b, t, dbg::MakeAddr(dbg::AddrFlat, 0x2B, at + 0x10));
    target.Put(0x2B, at + 0x10, r.b);
    at += 0x20;
    std::string lt = exprtest::CompiledCode(a + " < " + b);
    if (*r.load) {
      EXPECT_EQ(lt.substr(21, 3), std::string(r.load) + " ") << lt;  // after the first address
      EXPECT_EQ(lt.substr(lt.size() - 5), std::string(r.load) + " " + r.lt) << lt;
    } else {
      EXPECT_EQ(lt.substr(lt.size() - 11), "00 03 00 97") << lt;
    }
    std::string got;
    for (const char* op : {" == ", " != ", " < ", " > "}) {
      std::string v = Eval(a + op + b);
      got += (got.empty() ? "" : " ") + v.substr(v.rfind(' ') + 1);
    }
    EXPECT_EQ(got, r.eq);
    // an assignment moves the bytes, the result is the record
    std::string copy = exprtest::CompiledCode(a + " = " + b);
    EXPECT_EQ(copy.substr(copy.size() - 11), "00 0" + std::to_string(r.size) + " 00 19") << copy;
  }

  // a 16-bit procedure gets a 2-byte record as one word (a 16-bit program of its own)
  exprtest::ClearProgram();
  SixteenBitStop();
  uint16_t t = AddRecord(37, 2, {{"lo", Kind(3), 0}, {"hi", Kind(3), 1}});
  uint16_t m16 = exprtest::AddModule("call.c");
  AddGlobal(m16, "pair", t, dbg::MakeAddr(dbg::AddrSegmented, 0x2F, 0x3000));
  ExprAddrKind = 3;  // the target's pages by selector
  target.Put(0x2F, 0x3000, {0x34, 0x12});
  AddProc(m16, "take", dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2000), 0x40, 6, 1);
  SimProc f(&target, 1);
  f.Install();
  EXPECT_EQ(Eval("take(pair, 7)", 3), "kind 6 1");
  EXPECT_EQ(f.wordsSeen[1], 0x1234);
  EXPECT_EQ(f.wordsSeen[2], 7);
  EXPECT_EQ(target.Regs().esp, 0x8000u);
}

TEST_F(ExprNames, NamesThatAreNotValues) {
  uint16_t m = exprtest::AddModule("calc.c");
  AddProc(m, "mix", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0, 6, 1);
  std::string got = Eval("mix = 1");
  EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
  got = Eval("3(1)", 3);
  EXPECT_NE(got.find("Not a function or procedure"), std::string::npos) << got;
  // Calls are 16-bit only.
  got = Eval("mix(1)");
  EXPECT_NE(got.find("Function calls not allowed"), std::string::npos) << got;
}

TEST_F(ExprNames, ModuleAndWindowMessageNames) {
  uint16_t m1 = exprtest::AddModule("src\\start.c");
  uint16_t m2 = exprtest::AddModule("tally.c");
  // a program's own name comes before the message's in the scope module
  AddGlobal(m2, "WM_TIMER", Kind(6), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x405000));
  target.Put(0x2B, 0x405000, {0x07, 0x00});
  EXPECT_EQ(Eval("WM_PAINT"), "kind 5 15");
  EXPECT_EQ(Eval("WM_COMMAND + 1"), "kind 8 274");  // an int of the 32-bit program
  EXPECT_TRUE(DbgLink::Calls().empty());  // found before the search of every module
  std::string got = Eval("WM_PAIN");     // exact names only
  EXPECT_NE(got.find("Identifier Not Found"), std::string::npos) << got;
  // A module's name is found but is not a value.
  got = Eval("START");
  EXPECT_NE(got.find("Identifier not a value"), std::string::npos) << got;
  ExprSymRec s;
  ASSERT_TRUE(ExprSyms::FindGlobal("tally", &s));
  EXPECT_EQ(s.symClass, 6);
  EXPECT_EQ(s.moduleNumber, m2);
  ASSERT_TRUE(ExprSyms::FindGlobal("start", &s));
  EXPECT_EQ(s.moduleNumber, m1);
  // Inside the module that defines it, the program's WM_TIMER wins; user messages have no name.
  AddProc(m2, "main", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0x10);
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401004));
  EXPECT_EQ(Eval("WM_TIMER"), "kind 6 7");
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x409000));
  EXPECT_EQ(Eval("WM_TIMER"), "kind 5 275");
  got = Eval("WM_USER");
  EXPECT_NE(got.find("Identifier Not Found"), std::string::npos) << got;
}

TEST_F(ExprNames, OperatorFunctionsOfAClass) {
  SixteenBitStop();
  uint16_t m = exprtest::AddModule("vec.cpp");
  // class Vec { int x, y; int operator+(...); int operator-(...); } and a structure of 4 bytes
  uint16_t vec = exprtest::AddClass(m, "Vec", 4, {{"x", Kind(6), 0}, {"y", Kind(6), 2}},
                                    {{"operator+", 6, 1, dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2000)},
                                     {"operator-", 6, 1, dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2100)}});
  uint16_t rec = AddRecord(37, 4);
  AddGlobal(m, "a", vec, dbg::MakeAddr(dbg::AddrSegmented, 0x2F, 0x3000));
  AddGlobal(m, "b", vec, dbg::MakeAddr(dbg::AddrSegmented, 0x2F, 0x3010));
  AddGlobal(m, "r", rec, dbg::MakeAddr(dbg::AddrSegmented, 0x2F, 0x3020));

  exprtest::Ready();
  ExprSyms::SetCurrentModule(7, 3);
  ExprSyms::BeginParse();
  ExprMachine::InitInterpass();
  ExprMachine::InitCode();
  ASSERT_TRUE(ExprSyms::ParseByLanguage("a+b"));
  std::string codes;
  for (uint16_t n = 1; n <= Interpass::Count(); ++n) {
    InterpassNode node;
    Interpass::Get(n, &node);
    codes += (codes.empty() ? "" : " ") + std::to_string(node.code);
  }
  ExprMachine::FreeCode();
  ExprSyms::EndParse();
  ExprMachine::FreeInterpass();
  EXPECT_EQ(codes, "30 30 91 30 73 72");

  SimProc f(&target, 77);
  f.Install();
  EXPECT_EQ(Eval("a+b", 3), "kind 6 77");
  // The function got the object's address first (offset, selector), then the right operand's.
  ASSERT_EQ(f.wordsSeen.size(), 8u);
  EXPECT_EQ(f.wordsSeen[1], 0x3000);
  EXPECT_EQ(f.wordsSeen[2], 0x2F);
  EXPECT_EQ(f.wordsSeen[3], 0x3010);
  EXPECT_EQ(ExecHooks::Calls().back(), "unbreak 0017:00002000");
  EXPECT_EQ(target.Regs().esp, 0x8000u);
  f.eax = 5;
  EXPECT_EQ(Eval("-b", 3), "kind 6 5");
  EXPECT_EQ(f.wordsSeen[1], 0x3010);
  EXPECT_EQ(ExecHooks::Calls().back(), "unbreak 0017:00002100");
  std::string got = Eval("a*b", 3);
  EXPECT_NE(got.find("No Overloaded operator"), std::string::npos) << got;
  got = Eval("a+r", 3);  // objects of different types
  EXPECT_NE(got.find("Type incompatibility"), std::string::npos) << got;
  got = Eval("r+r", 3);  // a structure has no operator functions
  EXPECT_NE(got.find("Type incompatibility"), std::string::npos) << got;
}

TEST_F(ExprNames, ModulaTwoCallInAFlatProgram) {
  target.Regs().esp = 0x12FE00;
  target.Regs().eip = 0x401111;
  target.Regs().eax = 0x11112222;
  target.Regs().ebx = 0x33334444;
  uint16_t m = exprtest::AddModule("mathlib.mod");
  AddProc(m, "Scale", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x402000), 0x40, 7, 1);
  AddGlobal(m, "total", Kind(7), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x405000));
  target.PutLong(0x2B, 0x405000, 1000);
  SimProc f(&target, 0x00012345, 4);
  f.Install();
  exprtest::Ready();
  ExprSyms::SetCurrentModule(1, 4);
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  const std::string text = "Scale(EAX, EBX) + total";
  Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  ASSERT_TRUE(ok) << Expr::LastError();
  exprtest::TestValue v;
  bool done = false;
  exprtest::Evaluate(rec, &v, &done);
  Expr::Free(&rec);
  ASSERT_TRUE(done) << ExprMachine::ErrorText();
  EXPECT_EQ(v.kind, 7);
  EXPECT_EQ(uint32_t(v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | uint32_t(v.bytes[3]) << 24), 0x00012345u + 1000u);
  // A Modula-2 procedure takes its first argument pushed first: the last lies nearest the return
  // address.
  ASSERT_EQ(f.wordsSeen.size(), 8u);
  EXPECT_EQ(f.wordsSeen[2] | uint32_t(f.wordsSeen[3]) << 16, 0x33334444u);
  EXPECT_EQ(f.wordsSeen[4] | uint32_t(f.wordsSeen[5]) << 16, 0x11112222u);
  EXPECT_EQ(target.Regs().esp, 0x12FE00u);
  EXPECT_EQ(target.Regs().eip, 0x401111u);
  EXPECT_EQ(ExecHooks::Calls().back(), "unbreak 0000:00402000");  // the flat image's address
}

TEST_F(ExprNames, ModuleOfTheCallViewsEntryBeforeEveryModule) {
  exprtest::AddModule("a.c");
  exprtest::AddModule("b.c");
  uint16_t m3 = exprtest::AddModule("c.c");
  exprtest::AddModule("d.c");
  AddGlobal(m3, "depth", Kind(6), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x405000));
  target.Put(0x2B, 0x405000, {0x2A, 0x00});
  CurSel::SelEntry e;
  e.kind = 1;
  e.module = m3;
  CurSel::SetCurrent(4, e);
  EXPECT_EQ(Eval("depth"), "kind 6 42");
  EXPECT_TRUE(DbgLink::Calls().empty());  // no search of every module
  CurSel::Reset();
  EXPECT_EQ(Eval("depth"), "kind 6 42");
  EXPECT_FALSE(DbgLink::Calls().empty());
}

TEST_F(ExprNames, InAMethodTheNewestCallerWithoutThisLendsItsLocals) {
  uint16_t cls = AddRecord(65, 4, {{"m", Kind(6), 0}});
  uint16_t m = exprtest::AddModule("main.cpp");
  uint16_t mainProc = AddProc(m, "main", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0x100);
  AddLocal(m, mainProc, "argc", Kind(7), 8);
  uint16_t method = AddProc(m, "run", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401200), 0x100);
  AddLocal(m, method, "this", exprtest::PointerType(cls), 8);
  CallList::Push(m, mainProc, dbg::MakeAddr(dbg::AddrFlat, 0x23, 0x12FF00));
  CallList::Push(0, 2072, dbg::MakeAddr(dbg::AddrFlat, 0x23, 0x12FE80));  // code without symbols
  CallList::Push(m, method, dbg::MakeAddr(dbg::AddrFlat, 0x23, 0x12FE00));
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401210));
  target.PutLong(0x23, 0x12FF08, 3);
  EXPECT_EQ(Eval("argc"), "kind 7 3");
  EXPECT_EQ(Eval("argc = 4"), "kind 7 4");
  EXPECT_EQ(target.Long(0x23, 0x12FF08), 4u);
  // Outside any procedure the call chain lends nothing.
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x409000));
  std::string got = Eval("argc");
  EXPECT_NE(got.find("Identifier Not Found"), std::string::npos) << got;
}

// The nodes of a compilation in their order, by code ("30 74 89 80 3 8"), with the literal values of
// word and long constants.
std::string NodeCodes(const std::string& text) {
  exprtest::Ready();
  ExprSyms::SetCurrentModule(0, 4);
  ExprSyms::BeginParse();
  ExprMachine::InitInterpass();
  ExprMachine::InitCode();
  if (!ExprSyms::ParseByLanguage(text.c_str())) return "not parsed";
  std::string out;
  for (uint16_t n = 1; n <= Interpass::Count(); ++n) {
    InterpassNode node;
    Interpass::Get(n, &node);
    if (!out.empty()) out += " ";
    out += std::to_string(node.code);
    if (node.code == 74 || node.code == 75) out += "=" + std::to_string(node.word);
    if (node.code == 80 || node.code == 81) out += "=" + std::to_string(node.value32);
  }
  ExprMachine::FreeCode();
  ExprSyms::EndParse();
  ExprMachine::FreeInterpass();
  return out;
}

TEST_F(ExprNames, PointerStepsAreScaledByTheTargetSize) {
  uint16_t m = exprtest::AddModule("main.c");
  AddGlobal(m, "p", PointerTo(7),  // to 32-bit integers
            dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402000));
  std::string nodes = NodeCodes("p+1");
  // p, 1, its conversion, the scale 4, the product, the sum
  EXPECT_EQ(nodes.substr(0, 3), "30 ");
  std::vector<std::string> codes;
  for (size_t i = 0, j; i < nodes.size(); i = j + 1) {
    j = nodes.find(' ', i);
    if (j == std::string::npos) j = nodes.size();
    codes.push_back(nodes.substr(i, j - i));
  }
  ASSERT_EQ(codes.size(), 6u) << nodes;
  EXPECT_EQ(codes[2], "89") << nodes;
  EXPECT_NE(codes[3].find("=4"), std::string::npos) << nodes;
  EXPECT_EQ(codes[4], "3") << nodes;
  EXPECT_EQ(codes[5], "8") << nodes;
  target.PutLong(0x2B, 0x402000, 0x403000);
  target.PutLong(0x2B, 0x403004, 99);
  EXPECT_EQ(Eval("*(p+1)"), "kind 7 99");
}

// Based pointers reach the target through their base: a pointer based on its own segment reads in
// the segment it lies in, one based on a segment in that segment, one based on a value at its
// offset from the value's address (the value, a 16:16 pointer, read when the type is).
TEST_F(ExprNames, BasedPointersReachTheirTargetThroughTheBase) {
  uint16_t m = exprtest::AddModule("based.c");
  // the base of "bval": the variable bbase at 0x402100 holding 002B:3000
  target.Put(0x2B, 0x402100, {0x00, 0x30, 0x2B, 0x00});
  const uint16_t farLong = uint16_t(0x0200 | Kind(7));
  struct Row {
    const char* name;
    CvWrite::Bytes pointer;  // the pointer type record
    uint32_t offset;      // the pointer's value
    uint16_t targetSel;   // where it points
    uint32_t targetOff;
  } rows[] = {
      // based on itself (pointer type 9), on segment 0x53 (3), on the value of bbase (4), on a
      // type (8: on nothing), each to an unsigned long
      {"bself", CvWrite::Bytes().u16(0x0002).u16(9).u16(Kind(7)), 0x1234, 0x2B, 0x1234},
      {"bseg", CvWrite::Bytes().u16(0x0002).u16(3).u16(Kind(7)).u16(0x53), 0x20, 0x53, 0x20},
      {"bval", CvWrite::Bytes().u16(0x0002).u16(4).u16(Kind(7)).u16(17).u16(0x0201).u32(0x402100).u16(1).u16(farLong).name("bbase"),
       0x10, 0x2B, 0x3010},
      {"bnone", CvWrite::Bytes().u16(0x0002).u16(8).u16(Kind(7)).u16(0), 0x40, 0, 0x40},
  };
  uint32_t at = 0x402000, value = 100;
  for (const Row& r : rows) {
    AddGlobal(m, r.name, exprtest::Program().Type(r.pointer), dbg::MakeAddr(dbg::AddrFlat, 0x2B, at));
    target.PutLong(0x2B, at, r.offset);
    target.PutLong(r.targetSel, r.targetOff, value);
    at += 0x10;
    ++value;
  }
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401010));
  EXPECT_EQ(Eval("*bself"), "kind 7 100");
  EXPECT_EQ(Eval("*bseg"), "kind 7 101");
  EXPECT_EQ(Eval("*bval"), "kind 7 102");
  EXPECT_EQ(Eval("*bnone"), "kind 7 103");
  EXPECT_EQ(Eval("bval[1] = 7"), "kind 7 7");
  EXPECT_EQ(target.Long(0x2B, 0x3014), 7u);
}

// A scope address outside every module takes its module from the source view's selection: a
// module entry names it, a call-chain entry gives the module of that call-list entry. Inside a
// module's procedure the module holding the address stays, whatever the selection.
TEST_F(ExprNames, ScopeOutsideProceduresTakesTheSourceViewsModule) {
  uint16_t first = exprtest::AddModule("first.c"), second = exprtest::AddModule("second.c");
  AddGlobal(first, "g", Kind(7), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402000));
  AddGlobal(second, "g", Kind(7), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402010));
  AddProc(first, "stub", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0x100);
  target.PutLong(0x2B, 0x402000, 1);
  target.PutLong(0x2B, 0x402010, 2);
  CallList::Push(second, 1, dbg::MakeAddr(dbg::AddrFlat, 0x23, 0x12FF00));
  struct Row {
    uint32_t scope;
    uint8_t selKind;  // 0 none, 1 call-chain entry 1, 2 module entry
    uint16_t selModule;
    const char* want;
    uint16_t proc;    // the scope's procedure
  } rows[] = {
      {0x500000, 0, 0, "kind 7 1", 2072},  // the every-module search: the first module's
      {0x500000, 2, second, "kind 7 2", 2072},
      {0x500000, 1, 0, "kind 7 2", 2072},
      {0x401010, 0, 0, "kind 7 1", 0},  // in "stub" of the first module
      {0x401010, 2, second, "kind 7 1", 0},
  };
  for (const Row& r : rows) {
    CurSel::Reset();
    if (r.selKind) {
      CurSel::SelEntry e;
      e.kind = r.selKind;
      e.module = r.selModule;
      e.value = r.selKind == 1 ? CallList::FirstIndex() : 0;
      CurSel::SetCurrent(5, e);
    }
    exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, r.scope));
    EXPECT_EQ(ExprSyms::ScopeProc(), r.proc) << r.scope << " " << int(r.selKind);
    EXPECT_EQ(Eval("g"), r.want) << r.scope << " " << int(r.selKind);
  }
}

// A structure "pair" of 6 bytes: x, a 16-bit int at 0, and y, a long at 2. Globals s1 (0x402000),
// s2 (0x402010), pp pointing to s2 (0x402020), and the local "loc" of "main" at frame offset -16.
class ExprRecords : public ExprNames {
 protected:
  uint16_t pair = 0;
  void SetUp() override {
    ExprNames::SetUp();
    pair = AddRecord(37, 6, {{"x", Kind(6), 0}, {"y", Kind(7), 2}});
    uint16_t m = exprtest::AddModule("main.c");
    AddGlobal(m, "s1", pair, dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402000));
    AddGlobal(m, "s2", pair, dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402010));
    AddGlobal(m, "pp", exprtest::PointerType(pair), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x402020));
    uint16_t pn = AddProc(m, "main", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0x100);
    AddLocal(m, pn, "loc", pair, -16);
    CallList::Push(m, pn, dbg::MakeAddr(dbg::AddrFlat, 0x23, 0x12FF00));
    exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401010));
    target.Put(0x2B, 0x402000, {0x05, 0x00, 0x78, 0x56, 0x34, 0x12, 0xEE});
    target.Put(0x2B, 0x402010, {0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0xDD});
    target.Put(0x2B, 0x402016, {0x09, 0x00, 0x02, 0x00, 0x00, 0x00});
    target.PutLong(0x2B, 0x402020, 0x402010);
    target.Put(0x23, 0x12FF00 - 16, {0x0B, 0x00, 0x44, 0x33, 0x22, 0x11});
  }
  std::string Code(const std::string& text) { return exprtest::CompiledCode(text); }
};

TEST_F(ExprRecords, MembersOfGlobalsLocalsAndPointers) {
  EXPECT_EQ(Eval("s1.x"), "kind 6 5");
  EXPECT_EQ(Eval("s1.y"), "kind 7 305419896");
  EXPECT_EQ(Eval("pp->x"), "kind 6 7");
  EXPECT_EQ(Eval("(*pp).y"), "kind 7 1");
  EXPECT_EQ(Eval("loc.y"), "kind 7 287454020");
  EXPECT_EQ(Eval("loc.x + s1.x"), "kind 8 16");
  // Elements and steps of a pointer to records move by the record's size.
  EXPECT_EQ(Eval("pp[1].x"), "kind 6 9");
  EXPECT_EQ(Eval("(pp + 1)->y"), "kind 7 2");
  EXPECT_EQ(Eval("sizeof(s1)"), "kind 5 6");
  // Assignments to members write only the member's bytes.
  EXPECT_EQ(Eval("s1.x = 300"), "kind 6 300");
  EXPECT_EQ(target.Long(0x2B, 0x402000), 0x5678012Cu);
  EXPECT_EQ(Eval("pp->y = -1"), "kind 7 4294967295");
  EXPECT_EQ(target.Long(0x2B, 0x402012), 0xFFFFFFFFu);
  EXPECT_EQ(target.Byte(0x2B, 0x402016), 0x09);
}

TEST_F(ExprRecords, BlockComparisonAndAssignment) {
  std::string eq = Code("s1 == s2");
  EXPECT_EQ(eq.substr(eq.size() - 11), "00 06 00 96") << eq;
  std::string lt = Code("s1 < s2");
  EXPECT_EQ(lt.substr(lt.size() - 11), "00 06 00 97") << lt;
  EXPECT_EQ(Eval("s1 == s2"), "kind 17 0");
  EXPECT_EQ(Eval("s1 != s2"), "kind 17 1");
  // The copy moves the record's 6 bytes and nothing after them.
  Eval("s1 = s2");
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(target.Byte(0x2B, 0x402000 + i), target.Byte(0x2B, 0x402010 + i)) << i;
  EXPECT_EQ(target.Byte(0x2B, 0x402006), 0xEE);
  EXPECT_EQ(Eval("s1 == s2"), "kind 17 1");
  EXPECT_EQ(Eval("s1 == *pp"), "kind 17 1");
  EXPECT_EQ(Eval("s1 < s2"), "kind 17 0");
  Eval("loc = s1");
  EXPECT_EQ(target.Long(0x23, 0x12FF00 - 16), 0x00010007u);
}

TEST_F(ExprRecords, MemberErrors) {
  std::string got = Eval("s1.z");
  EXPECT_NE(got.find("Identifier Not Found"), std::string::npos) << got;
  got = Eval("eax.x");
  EXPECT_NE(got.find("Not a Record"), std::string::npos) << got;
  got = Eval("s1->x");
  EXPECT_NE(got.find("Not a Pointer"), std::string::npos) << got;
  got = Eval("s1 + 1");
  EXPECT_NE(got.find("Type incompatibility"), std::string::npos) << got;
  got = Eval("s1 = 1");
  EXPECT_NE(got.find("Type incompatibility"), std::string::npos) << got;
  got = Eval("s1.");
  EXPECT_NE(got.find("Identifier Expected"), std::string::npos) << got;
}


TEST_F(ExprRecords, MembersOfTheCurrentObjectThroughThis) {
  uint16_t cls = AddRecord(65, 8, {{"m", Kind(6), 0}, {"k", Kind(7), 4}});
  uint16_t mod = exprtest::AddModule("counter.cpp");
  AddGlobal(mod, "m", Kind(6), dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x405000));
  uint16_t pn = AddProc(mod, "bump", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401800), 0x40);
  AddLocal(mod, pn, "this", exprtest::PointerType(cls), 8);
  CallList::Push(mod, pn, dbg::MakeAddr(dbg::AddrFlat, 0x23, 0x12FE00));
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401810));
  target.PutLong(0x23, 0x12FE08, 0x406000);  // this
  target.Put(0x2B, 0x406000, {0x21, 0x00, 0, 0, 0x10, 0x00, 0x00, 0x00});
  target.Put(0x2B, 0x405000, {0x63, 0x00});
  EXPECT_EQ(NodeCodes("m"), "30 29 30 26");
  EXPECT_EQ(Eval("m"), "kind 6 33");
  EXPECT_EQ(Eval("k + m"), "kind 7 49");
  EXPECT_EQ(Eval("this->k"), "kind 7 16");
  EXPECT_EQ(Eval("::m"), "kind 6 99");  // the module's global, not the member
  EXPECT_EQ(Eval("k = 5"), "kind 7 5");
  EXPECT_EQ(target.Long(0x2B, 0x406004), 5u);
  // Outside the method the name is the global again.
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401900));
  EXPECT_EQ(Eval("m"), "kind 6 99");
}

TEST_F(ExprRecords, BitFieldMembers) {
  // a bit field of 3 bits at bit 5 of an unsigned long
  uint16_t bits = exprtest::Program().Type(CvWrite::Bytes().u16(0x0206).u8(3).u8(5).u16(Kind(7)));
  uint16_t flags = AddRecord(37, 4, {{"f", bits, 0}});
  AddGlobal(1, "fl", flags, dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x404000));
  target.PutLong(0x2B, 0x404000, 0xFFFFFFA0u);  // bits 5..7 hold 5
  std::string code = Code("fl.f");
  // LoadLong, 24, Shl, 29, Shr
  const std::string tailCode = "07 00 18 00 AC 00 1D 00 B5";
  ASSERT_GE(code.size(), tailCode.size());
  EXPECT_EQ(code.substr(code.size() - tailCode.size()), tailCode) << code;
  EXPECT_EQ(Eval("fl.f"), "kind 43 5");
  EXPECT_EQ(Eval("fl.f = 2"), "kind 43 2");
  EXPECT_EQ(target.Long(0x2B, 0x404000), 0xFFFFFF40u);  // only bits 5..7 changed

  // a field of 4 bits at bit 8 of an int (signed) goes up again and comes down by the signed
  // shift, keeping its sign: 1101 is -3
  uint16_t signedBits = exprtest::Program().Type(CvWrite::Bytes().u16(0x0206).u8(4).u8(8).u16(0x0074));
  uint16_t wide = AddRecord(37, 4, {{"s", signedBits, 0}});
  AddGlobal(1, "sf", wide, dbg::MakeAddr(dbg::AddrFlat, 0x2B, 0x404010));
  target.PutLong(0x2B, 0x404010, 0xFFFFFDFFu);
  code = Code("sf.s");
  const std::string signedTail = "07 00 14 00 AC 00 1C 00 B5 00 1C 00 AC 00 1C 00 AF";
  ASSERT_GE(code.size(), signedTail.size());
  EXPECT_EQ(code.substr(code.size() - signedTail.size()), signedTail) << code;
  EXPECT_EQ(Eval("sf.s"), "kind 43 4294967293");
  EXPECT_EQ(Eval("sf.s + 1"), "kind 8 4294967294");
  EXPECT_EQ(Eval("sf.s = 5"), "kind 43 5");
  EXPECT_EQ(target.Long(0x2B, 0x404010), 0xFFFFF5FFu);
}

TEST_F(ExprRecords, ModulaTwoAndPascalFieldsAndPointers) {
  // the same program, read as a Modula-2 and as a Pascal module
  for (uint8_t language : {uint8_t(1), uint8_t(3)}) {
    exprtest::Ready();
    ExprSyms::SetCurrentModule(language, 4);
    auto eval = [&](const std::string& text) {
      CompiledExprRec* rec = nullptr;
      bool ok = false;
      Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
      if (!ok) return std::string("error: ") + Expr::LastError();
      exprtest::TestValue v;
      bool done = false;
      exprtest::Evaluate(rec, &v, &done);
      Expr::Free(&rec);
      if (!done) return std::string("run error: ") + ExprMachine::ErrorText();
      uint32_t low = uint32_t(v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | uint32_t(v.bytes[3]) << 24);
      return "kind " + std::to_string(v.kind) + " " + std::to_string(low);
    };
    EXPECT_EQ(eval("s1.y"), "kind 7 305419896") << int(language);
    EXPECT_EQ(eval("pp^.x"), "kind 6 7") << int(language);
    EXPECT_EQ(eval("loc.y"), "kind 7 287454020") << int(language);
    std::string got = eval("s1.z");
    EXPECT_NE(got.find("Identifier Not Found"), std::string::npos) << got;
    got = eval("pp.x");  // a pointer is not a record
    EXPECT_NE(got.find("Structured Type Expected"), std::string::npos) << got;
  }
  exprtest::Ready();
  ExprSyms::SetCurrentModule(1, 4);
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  const std::string text = "s1.x := 12";
  Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  ASSERT_TRUE(ok) << Expr::LastError();
  exprtest::TestValue v;
  bool done = false;
  exprtest::Evaluate(rec, &v, &done);
  Expr::Free(&rec);
  ASSERT_TRUE(done);
  EXPECT_EQ(target.Long(0x2B, 0x402000), 0x5678000Cu);
}

}  // namespace

namespace {

// A global of every type kind the load, store and conversion tables name that a CodeView file
// gives, in module "kinds.c": "v<kind>" (the enumeration "v32" over a byte, the bit field "v43"
// 3 bits wide at bit 5), "vfar" and "vnear" pointers to 16-bit integers, far and near, and the
// based pointers "vbased0" to "vbased3". The kinds without a CodeView form (the ascii kinds 20 to
// 22, the unsigned byte, word and long 23 to 25, the bitset 26, ADDRESS 29, proc 30, PROCESS 31
// and 44) reach the evaluator from no symbol file, so the tables leave them out; a far pointer is
// far only in a segmented program.
class ExprKindTables : public ExprNames {
 protected:
  void SetUp() override {
    ExprNames::SetUp();
    uint16_t m = exprtest::AddModule("kinds.c");
    uint32_t at = 0x402000;
    auto add = [&](const std::string& name, uint16_t t) {
      AddGlobal(m, name, t, dbg::MakeAddr(dbg::AddrFlat, 0x2B, at));
      at += 0x10;
    };
    CvWrite::ProgramFile& p = exprtest::Program();
    for (uint8_t k : {3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17, 18, 19, 27, 48}) add("v" + std::to_string(k), Kind(k));
    uint16_t constants = p.Type(CvWrite::Bytes().u16(0x0204).u16(0x0403).u16(3).u16(1).name("one").pad());
    add("v32", p.Type(CvWrite::Bytes().u16(0x0007).u16(1).u16(Kind(3)).u16(constants).u16(0).name("E")));
    add("v43", p.Type(CvWrite::Bytes().u16(0x0206).u8(3).u8(5).u16(Kind(7))));
    add("vfar", uint16_t(0x0200 | Kind(6)));
    add("vnear", uint16_t(0x0100 | Kind(6)));
    // based pointers: on nothing (on a type), on their own segment, on segment 0x37, on the
    // address 0x47:0x100 (the value of "vbase")
    target.Put(0x2B, 0x402F00, {0x00, 0x01, 0x47, 0x00});
    add("vbased0", p.Type(CvWrite::Bytes().u16(0x0002).u16(8).u16(Kind(6)).u16(0)));
    add("vbased1", p.Type(CvWrite::Bytes().u16(0x0002).u16(9).u16(Kind(6))));
    add("vbased2", p.Type(CvWrite::Bytes().u16(0x0002).u16(3).u16(Kind(6)).u16(0x37)));
    add("vbased3", p.Type(CvWrite::Bytes().u16(0x0002).u16(4).u16(Kind(6)).u16(17).u16(0x0201).u32(0x402F00).u16(1)
                              .u16(0x0200 | Kind(6)).name("vbase")));
    // a procedure returning an int
    AddProc(m, "fn", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401000), 0x100, 6, 1);
    exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401010));
  }
  std::string Code(const std::string& text, uint8_t addrKind, uint8_t language = 0) {
    return exprtest::CompiledCode(text, addrKind, language);
  }
  // The result kind of a compilation ("kind 12"), or its message alone.
  std::string Result(const std::string& text, uint8_t language = 0, uint8_t addrKind = 4) {
    exprtest::Ready();
    ExprSyms::SetCurrentModule(language, addrKind);
    CompiledExprRec* rec = nullptr;
    bool ok = false;
    Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
    if (!ok) {
      std::string e = Expr::LastError();
      size_t at = e.find(" : ");
      return at == std::string::npos ? e : e.substr(at + 3);
    }
    std::string out = rec ? "kind " + std::to_string(rec->resultType.kind) : "no code";
    Expr::Free(&rec);
    return out;
  }
  // The code of a global's value after its address literal (5 bytes segmented, 7 flat).
  std::string AfterAddress(const std::string& code, uint8_t addrKind) {
    size_t skip = (addrKind == 3 ? 5 : 7) * 3;
    if (code.rfind("02 ", 0) != 0 || code.size() + 1 < skip) return "no address: " + code;
    return code.size() < skip ? "" : code.substr(skip);
  }
};

// The typed load of each kind (value of a global after its address): bytes LoadByte, words
// LoadWord, longs and floats LoadLong, address-sized LoadLong segmented and LoadFarPtr flat,
// doubles and the 64-bit integers LoadQuad, long doubles LoadTen, a bit field shifted into place, far pointers as
// address-sized values, near pointers their offset completed with a selector.
TEST_F(ExprKindTables, LoadOfEveryKind) {
  struct Row {
    const char* name;
    const char* segmented;
    const char* flat;
  } rows[] = {
      {"v3", "05", "05"},   {"v4", "05", "05"},   {"v17", "05", "05"},
      {"v32", "05", "05"},  {"v5", "06", "06"},   {"v6", "06", "06"},
      {"v18", "06", "06"},
      {"v48", "06", "06"},  {"v7", "07", "07"},   {"v8", "07", "07"},
      {"v11", "07", "07"},  {"v19", "07", "07"},
      {"v12", "09", "09"},  {"v13", "0A", "0A"},
      {"v9", "09", "09"},
      {"v43", "07 00 18 00 AC 00 1D 00 B5", "07 00 18 00 AC 00 1D 00 B5"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(AfterAddress(Code(r.name, 3), 3), r.segmented) << r.name;
    EXPECT_EQ(AfterAddress(Code(r.name, 4), 4), r.flat) << r.name;
  }
  // a far pointer (of a segmented program) as an address-sized value
  EXPECT_EQ(AfterAddress(Code("vfar", 3), 3), "07");
  // a near pointer: its offset by the program's width, then a selector word joins it
  EXPECT_EQ(AfterAddress(Code("vnear", 3), 3).substr(0, 5), "06 00") << Code("vnear", 3);
  EXPECT_EQ(AfterAddress(Code("vnear", 4), 4).substr(0, 5), "07 00") << Code("vnear", 4);
}

// Based pointers: the offset read by the program's width and joined to the base: a zero selector,
// the selector of the pointer's own place (a copy of the place gives the offset), a fixed segment,
// or added to the base address (16-bit Add segmented, AddrAdd of an offset address flat).
TEST_F(ExprKindTables, LoadOfBasedPointers) {
  struct Row {
    const char* name;
    const char* segmented;
    const char* flat;
  } rows[] = {
      {"vbased0", "06 00 00 00 BE", "07 00 00 00 C8 C8"},
      {"vbased1", "C4 06 BE CA", "C5 07 BF CA CA"},
      {"vbased2", "06 00 37 00 BE", "07 00 37 00 C8 C8"},
      {"vbased3", "06 02 47 00 00 01 C8 2E", "02 47 00 00 01 00 00 C0 07 00 00 00 C8 C8 DE"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(AfterAddress(Code(r.name, 3), 3), r.segmented) << r.name;
    EXPECT_EQ(AfterAddress(Code(r.name, 4), 4), r.flat) << r.name;
  }
  // stored as near pointers are: the offset alone
  EXPECT_EQ(Code("vbased1 = vbased1", 4).substr(Code("vbased1 = vbased1", 4).size() - 2), "11");
}

// The typed store of each kind, as an assignment of the global to itself ends: StoreByte,
// StoreWord, StoreLong (floats too), StoreLong segmented and StoreFarPtr flat for address-sized
// kinds and far pointers, StorePtr for near ones, StoreQuad (doubles and 64-bit integers), StoreTen, StoreBits with the width
// and the position, and the block move of the type's size for any other kind; then the register
// targets: StoreByteReg, StoreWordReg, StoreLongReg, StoreFpuReg (a long double converted first).
TEST_F(ExprKindTables, StoreOfEveryKind) {
  struct Row {
    const char* name;
    const char* segmented;
    const char* flat;
  } rows[] = {
      {"v3", "0B", "0B"},   {"v4", "0B", "0B"},   {"v17", "0B", "0B"},
      {"v32", "0B", "0B"},  {"v5", "0F", "0F"},   {"v6", "0F", "0F"},
      {"v18", "0F", "0F"},
      {"v48", "0F", "0F"},  {"v7", "13", "13"},   {"v8", "13", "13"},
      {"v19", "13", "13"},  {"v27", "13", "13"},
      {"v11", "13 D2", "13 D2"},  // the stored float, widened as every float result
      {"v12", "16", "16"},
      {"v13", "17", "17"},  {"v43", "00 03 00 00 05 00 0D", "00 03 00 00 05 00 0D"},
      {"vnear", "11", "11"}, {"v9", "16", "16"},  // a 64-bit integer's value, as a double's
  };
  for (const Row& r : rows) {
    std::string text = std::string(r.name) + " = " + r.name;
    for (uint8_t addrKind : {uint8_t(3), uint8_t(4)}) {
      std::string code = Code(text, addrKind);
      std::string want = addrKind == 3 ? r.segmented : r.flat;
      ASSERT_GE(code.size(), want.size()) << text << ": " << code;
      EXPECT_EQ(code.substr(code.size() - want.size()), want) << text << " " << int(addrKind) << ": " << code;
    }
  }
  std::string farStore = Code("vfar = vfar", 3);  // a far pointer of a segmented program
  EXPECT_EQ(farStore.substr(farStore.size() - 2), "13") << farStore;
  EXPECT_EQ(Code("al = 1", 4), "00 20 00 00 00 00 00 01 00 BE CA 0C");
  EXPECT_EQ(Code("ax = 1", 4), "00 18 00 00 00 00 00 01 00 BE CA 10");
  EXPECT_EQ(Code("eax = 1L", 4), "00 00 00 00 00 00 00 01 00 14");
  EXPECT_EQ(Code("fp0 = 1.0", 4), "00 10 00 00 F0 3F 00 00 00 00 00 00 00 00 00 18");
}

// Conversions by casts: for each source kind and each target group the code that follows the
// source's load. Sources by group: unsigned bytes 3, 17, 23, 32; the signed byte 4; unsigned words
// 5, 24, 26; the signed word 6; longs 7, 43, 44; the signed long 8; address-sized 29, 30 and the
// near pointer; float 11, double 12, long double 13. A real becomes a byte as it becomes a word.
TEST_F(ExprKindTables, ConversionOfEveryGroup) {
  struct Row {
    const char* source;
    const char* toDouble;
    const char* toLong;
    const char* toWord;
    const char* toByte;
  } rows[] = {
      {"v3", "CE D7", "CE D1", "CE", ""},        {"v17", "CE D7", "CE D1", "CE", ""},
      {"v32", "CE D7", "CE D1", "CE", ""},
      {"v4", "CF D6", "CF D0", "CF", ""},        {"v5", "D7", "D1", "", ""},
      {"v6", "D6", "D0", "", ""},                {"v7", "D8", "", "BE CA", "BE CA"},
      {"v43", "D8", "", "BE CA", "BE CA"},
      {"v8", "D9", "", "BE CA", "BE CA"},        {"v11", "D2", "D2 DB", "D2 DA", "D2 DA"},
      {"v12", "", "DB", "DA", "DA"},             {"v13", "D5", "D5 DB", "D5 DA", "D5 DA"},
  };
  auto join = [](std::string a, const std::string& b) {
    if (b.empty()) return a;
    return a.empty() ? b : a + " " + b;
  };
  const Row signedByte = *std::find_if(std::begin(rows), std::end(rows), [](const Row& r) { return std::string(r.source) == "v4"; });
  for (Row r : rows) {
    for (uint8_t addrKind : {uint8_t(3), uint8_t(4)}) {
      // A 32-bit program's plain char is signed: it converts as the signed byte does.
      if (std::string(r.source) == "v3" && addrKind == 4) {
        r.toDouble = signedByte.toDouble, r.toLong = signedByte.toLong, r.toWord = signedByte.toWord;
      } else if (std::string(r.source) == "v3") {
        r = rows[0];
      }
      std::string load = Code(r.source, addrKind);
      auto conv = [&](const char* type) { return Code(std::string("(") + type + ")" + r.source, addrKind); };
      std::string at = std::string(r.source) + " " + std::to_string(addrKind);
      EXPECT_EQ(conv("double"), join(load, r.toDouble)) << at;
      // float and long double: the double conversion, then to the other real form; a float
      // result is widened to double as every float result is
      std::string real = r.toDouble;
      if (std::string(r.source) == "v11") EXPECT_EQ(conv("float"), join(load, "D2")) << at;
      else EXPECT_EQ(conv("float"), join(load, std::string(r.source) == "v12" ? "D4 D2" : join(real, "D4 D2"))) << at;
      if (std::string(r.source) == "v13") EXPECT_EQ(conv("long double"), load) << at;
      else EXPECT_EQ(conv("long double"), join(load, std::string(r.source) == "v12" ? "D3" : join(real, "D3"))) << at;
      EXPECT_EQ(conv("long"), join(load, r.toLong)) << at;
      EXPECT_EQ(conv("unsigned long"), join(load, r.toLong)) << at;
      EXPECT_EQ(conv("short"), join(load, r.toWord)) << at;
      EXPECT_EQ(conv("unsigned short"), join(load, r.toWord)) << at;
      EXPECT_EQ(conv("char"), join(load, r.toByte)) << at;
      EXPECT_EQ(conv("unsigned char"), join(load, r.toByte)) << at;
      // to a pointer: as to a long in a segmented program; in a flat one a long, a word or a byte
      // source gets a zero selector brought below its offset, a real source its long first
      if (addrKind == 3) {
        EXPECT_EQ(conv("char*"), join(load, r.toLong)) << at;
      } else {
        EXPECT_EQ(conv("char*"), join(load, join(r.toLong, "00 00 00 C8 C8"))) << at;
      }
    }
  }
  // address-sized sources: segmented as longs; flat, the selector is dropped first
  for (const char* source : {"vnear"}) {
    std::string seg = Code(source, 3), flat = Code(source, 4);
    auto conv = [&](const char* type, uint8_t addrKind) {
      return Code(std::string("(") + type + ")" + source, addrKind);
    };
    EXPECT_EQ(conv("double", 3), seg + " D8") << source;
    EXPECT_EQ(conv("double", 4), flat + " C8 CA D8") << source;
    EXPECT_EQ(conv("long", 3), seg) << source;
    EXPECT_EQ(conv("long", 4), flat + " C8 CA") << source;
    EXPECT_EQ(conv("short", 3), seg + " BE CA") << source;
    EXPECT_EQ(conv("short", 4), flat + " C8 C8 CA CA") << source;
    EXPECT_EQ(conv("char", 3), seg + " BE CA") << source;
    EXPECT_EQ(conv("char", 4), flat + " C8 C8 CA CA") << source;
    EXPECT_EQ(conv("char*", 3), seg) << source;
    EXPECT_EQ(conv("char*", 4), flat) << source;
  }
}

}  // namespace

namespace {

// The C operand checks, row by row: what each operator accepts and what it refuses with which
// message. Scalars are the kinds 3 to 29 but the bitset 26 and the 64-bit integers 9 and 10 (no
// 64-bit arithmetic in the machine), enumerations, bit fields and pointers;
// assignments take sources and targets of the assignable kinds or of one same kind.
TEST_F(ExprKindTables, COperandChecks) {
  const char* const ti = "Type incompatibility";
  struct Row {
    const char* text;
    const char* want;
  } rows[] = {
      // "!", unary "+", "-", "~": a scalar operand
      {"!v9", ti}, {"+v9", ti}, {"-v9", ti}, {"~v9", ti}, {"~v43", "kind 43"},
      // the address of a constant or a register
      // (a constant has no place: the grammar refuses it first)
      {"&5", "Lvalue Expected"}, {"&ax", "Not addressable type"}, {"&v3", "kind 29"},
      // binary operators: both operands scalar
      {"v9 && 1", ti}, {"1 || v9", ti}, {"v9 * 2", ti}, {"2 / v9", ti}, {"v9 % 2", ti}, {"v9 + 1", ti},
      {"1 - v9", ti}, {"v9 > 1", ti}, {"1 >= v9", ti}, {"1 < v9", ti}, {"v9 >> 1", ti}, {"1 << v9", ti},
      {"v9 ^ 1", ti}, {"1 & v9", ti}, {"v9 | 1", ti}, {"vnear + 1", "kind 36"}, {"v43 * v32", "kind 32"},
      // equality and compound assignments: scalars, and no postfix step on the left
      {"v9 == 1", ti}, {"1 != v9", ti}, {"v9 += 1", ti}, {"v5 -= v9", ti}, {"v5 *= 2", "kind 5"},
      {"v5++ == 1", "Lvalue Expected"}, {"v5-- != 1", "Lvalue Expected"},
      // assignment: the source assignable to the target
      {"v17 = 1", ti}, {"v5 = v9", ti},
      {"v9 = v9", "kind 9"}, {"v3 = v13", "kind 3"},
      {"vnear = v7", "kind 36"},
      // segment:offset: both parts word- or long-sized
      {"v3:1", ti}, {"1:v12", ti}, {"v5:v8", "kind 29"}, {"ds:vnear", "kind 29"},
      // sizeof: a sizeable type
      {"sizeof(long double)", "Not sizeable type"}, {"sizeof v13", "Not sizeable type"},
      {"sizeof v9", "Not sizeable type"},
      {"sizeof v43", "Not sizeable type"},
      {"sizeof v32", "kind 5"}, {"sizeof vnear", "kind 5"},
      // increments: no postfix step operand (the grammar refuses it first)
      {"++v5", "kind 5"}, {"v8--", "kind 8"},
      // and a scalar operand (a 64-bit integer has no step)
      {"++v9", ti}, {"v9--", ti},
      // elements: a 32-bit or 16-bit integer index of a pointer
      {"vnear[al]", ti}, {"vnear[v12]", ti}, {"vnear[v5]", "kind 6"},
      {"vnear[v8]", "kind 6"}, {"v5[1]", ti}, {"(&v5)[1]", ti},
      // members: of a structure, union or class only
      {"v5.x", "Not a Record"},
      // indirection: through a pointer or an ADDRESS
      {"*v5", "Not a Pointer"}, {"*v8", "Not a Pointer"}, {"*vnear", "kind 6"}, {"*vfar", "kind 6"},
  };
  for (const Row& r : rows) EXPECT_EQ(Result(r.text), r.want) << r.text;
  // calls (16-bit programs): a procedure type gives a 16-bit int; anything else is no function
  EXPECT_EQ(Result("fn()", 0, 3), "kind 6");
  EXPECT_EQ(Result("v5()", 0, 3), "Not a function or procedure");
  EXPECT_EQ(Result("vnear()", 0, 3), "Not a function or procedure");
}

// The C result types of a 32-bit program, as its compiler has them: a real wins (the longer one),
// narrower integers are promoted to int, unsigned int wins over int, and the two sides of a
// comparison or of the conditional meet in their common type.
TEST_F(ExprKindTables, CResultTypesOfA32BitProgram) {
  struct Row {
    const char* text;
    const char* kind;
  } rows[] = {
      {"v12 + v13", "kind 13"}, {"v13 + v12", "kind 13"}, {"v13 + v6", "kind 13"}, {"v7 + v8", "kind 7"},
      {"v8 + v7", "kind 7"},    {"v5 + v6", "kind 8"},    {"v6 + v5", "kind 8"},   {"v11 + v6", "kind 12"},
      {"v3 * v4", "kind 8"},    {"v6 & v5", "kind 8"},    {"v5 | v3", "kind 8"},   {"v4 ^ v6", "kind 8"},
      {"&v5 - v8", "kind 29"},  {"1 ? v5 : v8", "kind 8"}, {"1 ? v12 : v8", "kind 12"},
      {"0 ? v6 : v11", "kind 12"},
      // what does not balance keeps its rules: assignments and shifts take the left type
      {"v5 /= v12", "kind 5"},  {"v3 >> v7", "kind 3"},  {"v6 < v12", "kind 17"},
  };
  for (const Row& r : rows) EXPECT_EQ(Result(r.text, 0, 4), r.kind) << r.text;
  auto join = [&](std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
  };
  // a comparison converts whichever side is not of the common type
  EXPECT_EQ(Code("v12 < v6", 4), join({Code("v12", 4), Code("(double)v6", 4), "88"}));
  EXPECT_EQ(Code("v6 < v12", 4), join({Code("(double)v6", 4), Code("v12", 4), "88"}));
}

// The C result types of a 16-bit program, row by row, with the conversions placed as the check
// places them: on the left operand under the right one, or on the right operand.
TEST_F(ExprKindTables, CResultTypes) {
  struct Row {
    const char* text;
    const char* kind;
  } rows[] = {
      // the balance of arithmetic operands: doubles first, then long doubles, then 32-bit
      // unsigned, addresses and pointers, then 32-bit signed, else the right operand's type
      {"v12 + v13", "kind 12"}, {"v13 + v12", "kind 12"}, {"v13 + v6", "kind 13"},
      {"v6 + v13", "kind 13"},  {"v7 + v8", "kind 7"},    {"v8 + v7", "kind 7"},
      {"v8 + v5", "kind 8"},    {"v5 + v8", "kind 8"},    {"v5 + v6", "kind 6"},
      {"v6 + v5", "kind 5"},    {"v11 + v6", "kind 6"},   {"v6 + v11", "kind 12"},
      {"v3 * v4", "kind 4"},    {"v6 & v5", "kind 5"},
      {"v5 | v3", "kind 3"},    {"v4 ^ v6", "kind 6"},    {"&v5 - v8", "kind 29"},
      // compound assignments and "=": the left operand's type
      {"v8 += v6", "kind 8"},   {"v5 /= v12", "kind 5"},  {"v3 = v8", "kind 3"},
      {"v6 <<= v8", "kind 6"},  {"v7 >>= 1", "kind 7"},
      // shifts: the left operand's type
      {"v8 << v8", "kind 8"},   {"v3 >> v7", "kind 3"},
      // comparisons and logical operators: the 8-bit boolean
      {"v6 < v12", "kind 17"},  {"v12 == v6", "kind 17"}, {"v5 && v8", "kind 17"},
      {"v12 || 0", "kind 17"},  {"!v8", "kind 17"},
      // unary minus: unsigned kinds made signed
      {"-v5", "kind 6"},  {"-v3", "kind 4"},  {"-v7", "kind 8"},  {"-v4", "kind 4"},
      {"-v6", "kind 6"},  {"-v8", "kind 8"},  {"-v11", "kind 12"}, {"-v12", "kind 12"},
      {"-v13", "Type incompatibility"}, {"-v9", "Type incompatibility"},
      {"-v17", "Type incompatibility"}, {"-&v5", "Type incompatibility"},
      {"-vnear", "Type incompatibility"},
      // indirection: the pointer's target; through an ADDRESS the type whose address was taken
      {"*vnear", "kind 6"}, {"*&v12", "kind 12"}, {"*&v3", "kind 3"},
      // casts, addresses, members, identity, steps, "~", the conditional, sizeof, elements
      {"(char)v8", "kind 3"}, {"(unsigned long)v3", "kind 7"}, {"&v5", "kind 29"},
      {"1:2", "kind 29"}, {"+v8", "kind 8"}, {"++v5", "kind 5"}, {"v8--", "kind 8"},
      {"~v7", "kind 7"}, {"1 ? v5 : v8", "kind 8"}, {"sizeof v12", "kind 5"},
      {"vnear[1]", "kind 6"},
  };
  for (const Row& r : rows) EXPECT_EQ(Result(r.text, 0, 3), r.kind) << r.text;

  // where the conversions go: on the left operand (below the right one) or on the right
  auto join = [&](std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
  };
  EXPECT_EQ(Code("v6 + v12", 3), join({Code("(double)v6", 3), Code("v12", 3), "31"}));
  EXPECT_EQ(Code("v12 + v6", 3), join({Code("v12", 3), Code("(double)v6", 3), "31"}));
  EXPECT_EQ(Code("v6 < v12", 3), join({Code("(double)v6", 3), Code("v12", 3), "88"}));
  EXPECT_EQ(Code("v12 < v6", 3), join({Code("(short)v12", 3), Code("v6", 3), "8B"}));
  EXPECT_EQ(Code("v8 << v8", 4), join({Code("v8", 4), Code("(short)v8", 4), "A6"}));
  EXPECT_EQ(Code("v8 << v6", 4), join({Code("v8", 4), Code("v6", 4), "A6"}));
  std::string add = Code("v8 += v6", 4);
  EXPECT_EQ(add.substr(add.size() - 8), "D0 2F 13") << add;  // the right operand made long
}

// The Modula-2 and Pascal type check, row by row.
TEST_F(ExprKindTables, ModulaTwoAndPascalTypeCheck) {
  const char* const ti = "Type incompatibility";
  struct Row {
    uint8_t language;  // 1 Modula-2, 3 Pascal
    const char* text;
    const char* want;
  } rows[] = {
      // "+", "-", NOT: an arithmetic operand
      {1, "NOT v5", "kind 17"},
      {1, "-v5", "kind 6"}, {1, "-v3", "kind 4"}, {1, "-v7", "kind 8"},
      {1, "-v12", "kind 12"}, {1, "-v13", ti}, {1, "-v17", ti},
      // AND, OR: booleans
      {1, "TRUE AND v5", ti}, {1, "v17 OR TRUE", "kind 17"}, {3, "TRUE & FALSE", "kind 17"},
      // arithmetic and ordering: the left arithmetic, the right compatible with it
      {1, "v5 + v6", "kind 5"}, {1, "v5 + v7", ti}, {1, "v7 - v8", "kind 7"},
      {1, "v8 DIV v7", "kind 8"}, {1, "v12 / v12", "kind 12"},
      {1, "v5 < v6", "kind 17"},
      {1, "v12 + v11", ti},
      // "=", "<>", ":=": compatible operands
      {3, "v5 # v6", "kind 17"},
      {1, "v7 := v5", ti},
      // segment:offset: both compatible with CARDINAL
      {1, "v5:v6", "kind 29"}, {1, "v7:1", ti}, {3, "1:v8", ti},
      // SIZE: a sizeable kind
      {1, "SIZE(v13)", "Not sizeable type"}, {1, "SIZE(v9)", "Not sizeable type"},
      {1, "SIZE(v43)", "Not sizeable type"}, {1, "SIZE(v5)", "kind 5"},
      // ADR; "^" through a pointer or an ADDRESS
      {1, "ADR(v5)", "kind 29"}, {3, "ADR(v12)", "kind 29"}, {1, "v5^", "Structured Type Expected"},
      {1, "vnear^", "kind 6"},
      // calls: a procedure type gives INTEGER
      {1, "fn()", "kind 6"}, {1, "v5()", "Not a function or procedure"},
      // an ADDRESS (ADR) and a bitset (a set constructor) as operands
      {1, "-ADR(v5)", ti}, {1, "ADR(v5) > vnear", "kind 17"}, {1, "ADR(v5) = vnear", "kind 17"},
      {1, "vnear = fn", ti}, {1, "-{1}", ti}, {1, "+{1}", ti}, {1, "NOT {1}", ti}, {1, "{1} + {2}", ti},
      {1, "{1} = {1}", "kind 17"}, {1, "{1} <> v5", ti}, {1, "SIZE({1})", "kind 5"},
      // type transfers: the same size
      {1, "INTEGER(v5)", "kind 6"}, {1, "INTEGER(v8)", ti}, {3, "INTEGER4(v7)", "kind 8"},
      // set constructors: elements and bounds compatible with CARDINAL
      {1, "{v5}", "kind 26"}, {1, "{v12}", ti}, {1, "{1..v7}", ti}, {1, "{v3..4}", ti},
      // IN, SHL, SHR
      {1, "1 IN {1}", "kind 17"}, {3, "v8 SHL 1", "kind 8"}, {3, "v5 SHR v8", "kind 5"},
  };
  for (const Row& r : rows) EXPECT_EQ(Result(r.text, r.language), r.want) << int(r.language) << " " << r.text;
}

}  // namespace
