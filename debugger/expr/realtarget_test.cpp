// The evaluator on a real 32-bit program: the test kit's program under the emulator back end,
// stopped at its loader breakpoint. A global found in its CodeView is stored into and read back,
// and register parts are read and stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "exprsyms.h"
#include "sym/expr.h"
#include "testvalue.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "pfi/paths.h"

namespace {

std::string RtProgram() {
  return pf::ToWindows(std::string(KIT_DIR) + "/hello.exe");
}

bool RtEval(const std::string& text, exprtest::TestValue* v, std::string* error) {
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  if (!ok) {
    *error = Expr::LastError();
    return false;
  }
  bool done = false;
  exprtest::Evaluate(rec, v, &done);
  Expr::Free(&rec);
  if (!done) *error = ExprMachine::ErrorText();
  return done;
}

uint32_t RtLong(const exprtest::TestValue& v) {
  return uint32_t(v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | uint32_t(v.bytes[3]) << 24);
}

TEST(RealTarget, GlobalAndRegisterPartsOfTheKitProgram) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  FileIO::Init();
  std::string exe = std::string(KIT_DIR) + "/hello.exe";
  uint16_t modules = 0;
  int result = -1;
  SymRead::OpenSymbolFile(int(exe.size()), exe.c_str(), 0, 1, 0, &modules, &result);
  ASSERT_EQ(result, 0);
  uint16_t seg = 0;
  uint32_t off = 0;
  int kind = -1;
  ASSERT_TRUE(SymRead::FindGlobalSymbol(0, "g_watched", &seg, &off, &kind));
  const uint32_t translated = SymRead::TranslateSegment(seg, off).offset;
  uint32_t addr = translated;
  if (addr < 0x400000) addr += 0x400000;

  Win32Dbg::Init();
  Kernel::Init();
  std::string cmd = RtProgram();
  StopRec start;
  Win32Dbg::StartProgram(cmd.c_str(), &start);
  ASSERT_EQ(start.stopCode, 0);
  dbg::ProgramLoaded = true;
  dbg::TargetEnvKind = 3;
  TargetMem::InstallWin32();
  Threads::Clear();
  Threads::Rebuild();
  ExprSyms::SetCurrentModule(0, 4);
  char text[64];
  exprtest::TestValue v;
  std::string error;
  snprintf(text, sizeof text, "*(int*)0x%X = 0x5A5A1234L", addr);
  ASSERT_TRUE(RtEval(text, &v, &error)) << error;
  uint8_t mem[4] = {};
  Kernel::ReadLong(dbg::FlatAddr(addr), mem);
  EXPECT_EQ(uint32_t(mem[0] | mem[1] << 8 | mem[2] << 16 | uint32_t(mem[3]) << 24), 0x5A5A1234u);
  snprintf(text, sizeof text, "*(int*)0x%X + 1", addr);
  ASSERT_TRUE(RtEval(text, &v, &error)) << error;
  EXPECT_EQ(RtLong(v), 0x5A5A1235u);
  {
    // The name in an expression: the global of the open symbol file with its type (int), read
    // and stored through its name.
    exprtest::TestValue g;
    std::string err;
    ASSERT_TRUE(RtEval("g_watched", &g, &err)) << err;
    EXPECT_EQ(g.kind, 8);
    EXPECT_EQ(RtLong(g), 0x5A5A1234u);
    ASSERT_TRUE(RtEval("g_watched = g_watched - 0x1234", &g, &err)) << err;
    Kernel::ReadLong(dbg::FlatAddr(addr), mem);
    EXPECT_EQ(uint32_t(mem[0] | mem[1] << 8 | mem[2] << 16 | uint32_t(mem[3]) << 24), 0x5A5A0000u);
  }
  SymRead::CloseAll();

  RegSetRec regs;
  FpuBlockRec fpu;
  ASSERT_NE(Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &regs, &fpu), nullptr);
  ASSERT_TRUE(RtEval("esp", &v, &error)) << error;
  EXPECT_EQ(RtLong(v), regs.esp);
  ASSERT_TRUE(RtEval("ah = 0x5A", &v, &error)) << error;
  RegSetRec after;
  Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &after, &fpu);
  EXPECT_EQ(after.eax, (regs.eax & 0xFFFF00FFu) | 0x5A00u);
  EXPECT_EQ(after.ebx, regs.ebx);
  ASSERT_TRUE(RtEval("ah", &v, &error)) << error;
  EXPECT_EQ(v.bytes[0], 0x5A);
  Win32Dbg::KillDebuggee();
  dbg::ProgramLoaded = false;
  Threads::Clear();
}

// A function of the kit's program called from a Modula-2 expression (calls are made in flat
// programs from Modula-2 only): the arguments (32-bit constants, "L") really pushed on the thread's
// stack in the C order, the function's module in the module table being a C module; the program
// run until the function returns to its entry, the result taken from EAX and every register as
// before the call; a function that faults fails with "Protection fault", its registers restored,
// and the program can be called again.
TEST(RealTarget, CallsFunctionsOfTheKitProgram) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  FileIO::Init();
  std::string exe = std::string(KIT_DIR) + "/hello.exe";
  uint16_t modules = 0;
  int result = -1;
  SymRead::OpenSymbolFile(int(exe.size()), exe.c_str(), 0, 1, 0, &modules, &result);
  ASSERT_EQ(result, 0);
  // The kernel first: loading the module table reports through its output.
  Win32Dbg::Init();
  Kernel::Init();
  ModTable::Init();
  ModTable::LoadSymbols(1, modules, nullptr);

  std::string cmd = RtProgram();
  StopRec start;
  Win32Dbg::StartProgram(cmd.c_str(), &start);
  ASSERT_EQ(start.stopCode, 0);
  dbg::ProgramLoaded = true;
  dbg::TargetEnvKind = 3;
  TargetMem::InstallWin32();
  Threads::Clear();
  Threads::Rebuild();
  ExprSyms::SetCurrentModule(1, 4);
  RegSetRec before, after;
  FpuBlockRec fpu;
  ASSERT_NE(Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &before, &fpu), nullptr);
  auto sameRegisters = [&](const char* what) {
    Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &after, &fpu);
    EXPECT_EQ(after.eip, before.eip) << what;
    EXPECT_EQ(after.esp, before.esp) << what;
    EXPECT_EQ(after.ebp, before.ebp) << what;
    EXPECT_EQ(after.eax, before.eax) << what;
    EXPECT_EQ(after.ecx, before.ecx) << what;
    EXPECT_EQ(after.edx, before.edx) << what;
    EXPECT_EQ(after.eflags, before.eflags) << what;
  };

  struct Case {
    const char* text;
    uint32_t want;
  } cases[] = {
      {"add(2L, 3L)", 5},
      {"divide(12L, 4L)", 3},  // the C order: 12 is the first argument
      {"add(divide(100L, 5L), 1L) * 2L", 42},
  };
  for (const Case& c : cases) {
    exprtest::TestValue v;
    std::string error;
    ASSERT_TRUE(RtEval(c.text, &v, &error)) << c.text << ": " << error;
    EXPECT_EQ(RtLong(v), c.want) << c.text;
    sameRegisters(c.text);
  }

  // the result stored into the program's global
  exprtest::TestValue v;
  std::string error;
  ASSERT_TRUE(RtEval("g_watched := add(40L, 2L)", &v, &error)) << error;
  ASSERT_TRUE(RtEval("g_watched", &v, &error)) << error;
  EXPECT_EQ(RtLong(v), 42u);
  sameRegisters("g_watched := add(40L, 2L)");

  // a division by zero in the program
  EXPECT_FALSE(RtEval("divide(1L, 0L)", &v, &error));
  EXPECT_EQ(error, "Protection fault");
  sameRegisters("divide(1L, 0L)");
  ASSERT_TRUE(RtEval("add(7L, 8L)", &v, &error)) << error;
  EXPECT_EQ(RtLong(v), 15u);
  sameRegisters("add(7, 8) after the fault");

  SymRead::CloseAll();
  ModTable::Init();
  Win32Dbg::KillDebuggee();
  dbg::ProgramLoaded = false;
  Threads::Clear();
}

}  // namespace
