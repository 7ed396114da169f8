// The debug-API layer on a real 32-bit program: the test kit's program under the emulator back end.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "dbglink.h"
#include "pfi/paths.h"

namespace {

// The kit's program by its Windows path (a leading '/' would be taken for a switch).
std::string RpProgram(const char* args) {
  return pf::ToWindows(std::string(KIT_DIR) + "/hello.exe") + args;
}

TEST(RealProgram, StartsStopsAtAPlantedBreakpointReportsItsOutputAndItsExitCode) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  Win32Dbg::Init();
  Kernel::Init();
  TraceBuf::Init();
  DbgLink::Calls().clear();
  std::string cmd = RpProgram("");
  StopRec start;
  Win32Dbg::StartProgram(cmd.c_str(), &start);
  ASSERT_EQ(start.stopCode, 0);
  EXPECT_EQ(start.imageAddress, 0x400000u);
  uint32_t base = 0;
  EXPECT_NE(Win32Dbg::FindDllBase("kernel32.dll", &base), 0u);
  EXPECT_EQ(DbgLink::StatusText(), "Loading library KERNEL32.DLL...");
  // Session::LoadProgram sets this state in a normal start; the test drives Win32Dbg directly and
  // has to set it itself.
  dbg::ProgramLoaded = true;
  dbg::TargetEnvKind = 3;
  TargetMem::InstallWin32();

  // `add` starts at 0x401020 with push ebp (0x55).
  const dbg::TargetAddrRec add = dbg::FlatAddr(0x401020);
  uint8_t saved = 0;
  MemBreak::Insert(add, &saved);
  EXPECT_EQ(saved, 0x55);
  StopRec rec;
  Win32Dbg::GoAndReport(&rec);
  // -4 is a breakpoint stop, reported with eip on the patched byte and not behind it.
  ASSERT_EQ(rec.stopCode, -4);
  EXPECT_EQ(rec.regs.eip, 0x401020u);
  // The saved byte goes back before the program runs on, since eip still points at it and the next
  // Go must execute the real push ebp.
  MemBreak::Remove(add, saved);
  uint16_t cell = 0;
  Kernel::ReadByte(add, &cell);
  EXPECT_EQ(cell, 0x55);

  EXPECT_EQ(Win32Dbg::Go(), -101);
  EXPECT_STREQ(Win32Dbg::DebugText(), "hi");
  LogView::AddDebugText();
  EXPECT_EQ(TraceBuf::Count(), 1);
  // -6 is the end of the process, whose exit code stays readable afterwards.
  EXPECT_EQ(Win32Dbg::Go(), -6);
  EXPECT_EQ(Win32Dbg::LastExitCode(), 7u);
  EXPECT_EQ(Win32Dbg::Processes(), nullptr);
  // The flag is global and would otherwise carry over into later tests.
  dbg::ProgramLoaded = false;
}

TEST(RealProgram, ABreakInStopsARunningLoopAndKillingItDrainsItsEvents) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  Win32Dbg::Init();
  std::string cmd = RpProgram(" loop");
  StopRec start;
  Win32Dbg::StartProgram(cmd.c_str(), &start);
  ASSERT_EQ(start.stopCode, 0);
  int result = 0;
  // Go blocks until a stop, so it gets its own thread while this one asks for the break.
  std::thread runStep([&] { result = Win32Dbg::Go(); });
  Win32Dbg::BreakIn();
  // Joining first makes the worker's write to result visible before it is checked.
  runStep.join();
  EXPECT_EQ(result, -4);
  Win32Dbg::TerminateDebuggee();
  EXPECT_EQ(Win32Dbg::Processes(), nullptr);
  EXPECT_EQ(Win32Dbg::CurrentProcessHandle(), nullptr);
}

}  // namespace
