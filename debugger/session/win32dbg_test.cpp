// The debug-API layer against the scripted back end: starting, every event kind, break-in,
// termination, registers and threads, and the hardware and software watchpoints.
#include "dbg/win32dbg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/viewmgr.h"
#include "dbglink.h"
#include "pf/w32dbg_script.h"

namespace {

// Carries a fatal error out of the kernel as a C++ exception, so a test can catch it and look at
// its code and text. A null message becomes an empty string, because std::runtime_error must not
// be built from a null pointer.
struct FatalStop : std::runtime_error {
  int code;
  FatalStop(int c, const char* m) : std::runtime_error(m ? m : ""), code(c) {}
};

// gtest builds a new fixture object for each test, so the script and the start record are fresh.
// The debugger's own state is static and outlives the object, which is why SetUp resets the
// modules one by one before a test runs.
class Session : public ::testing::Test {
 protected:
  // Start hands over whatever script this points to at that moment. A test that starts a second
  // program therefore assigns a new Script first, and that one lacks the memory mapped in SetUp.
  std::shared_ptr<w32dbg::Script> s = std::make_shared<w32dbg::Script>();
  StopRec start{};

  void SetUp() override {
    Win32Dbg::Init();
    Win32Dbg::SetFatalHandler([](int code, const char* m) { throw FatalStop(code, m); });
    Kernel::Init();
    TraceBuf::Init();
    Watchpoints::Init();
    Threads::Clear();
    DbgLink::Calls().clear();
    DbgLink::SetExceptionTable({{0xC0000005u, 0, "Access violation"}});
    // Maps 0x400000 to 0x403FFF, which holds the entry point 0x401000, the scripted instructions
    // after it and the second thread's start at 0x402000.
    s->map(0x400000, 0x4000, w32dbg::SCRIPT_RWX);
  }
  void TearDown() override {
    // The debuggee ends while the throwing handler is still installed, and the static handler is
    // removed afterwards so that it does not reach the next test. A test whose program has already
    // gone has a null handle and skips this.
    if (Win32Dbg::CurrentProcessHandle()) Win32Dbg::TerminateDebuggee();
    Win32Dbg::SetFatalHandler(nullptr);
  }
  // Starts the program on the current script and returns the stop code, where 0 means the start
  // worked. The target globals and the memory access functions are set up on success alone, so a
  // failed start can be checked without them.
  int Start(const char* text = "/x prog a b") {
    w32dbg::UseScript(s);
    Win32Dbg::StartProgram(text, &start);
    if (start.stopCode == 0) {
      dbg::ProgramLoaded = true;
      dbg::TargetEnvKind = 3;
      TargetMem::InstallWin32();
    }
    return start.stopCode;
  }
  // Builds a zeroed event with fixed process and thread ids, so a test fills in just the fields
  // its event kind needs. The result is either queued in a script or passed straight to
  // ProcessDebugEvent.
  static w32dbg::DEBUG_EVENT Event(DWORD code) {
    w32dbg::DEBUG_EVENT ev{};
    ev.dwDebugEventCode = code;
    ev.dwProcessId = 0x1F0;
    ev.dwThreadId = 0x2A0;
    return ev;
  }
  // Picks the status messages out of the recorded link calls, in call order. The prefix "status 1
  // " is 9 characters long, so substr(9) leaves the bare text.
  std::vector<std::string> StatusTexts() {
    std::vector<std::string> out;
    for (const auto& c : DbgLink::Calls())
      if (c.rfind("status 1 ", 0) == 0) out.push_back(c.substr(9));
    return out;
  }
};

TEST_F(Session, StartBuildsTheCommandLineAndReportsTheLibrariesAndTheImage) {
  // The libraries load in this order, and the checks below expect the snapshot the other way
  // round, newest first. The status lines show the name in capitals while the snapshot keeps the
  // case it was reported in.
  s->dlls = {{"KERNEL32.DLL", 0x77F00000}, {"user32.dll", 0x77E00000}};
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(start.imageAddress, 0x400000u);
  EXPECT_STREQ(start.regs.name, "prog.EXE");
  EXPECT_EQ(Win32Dbg::LastCommandLine(), "prog.EXE a b");
  EXPECT_EQ(start.regs.eip, 0x401000u);
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Loading library KERNEL32.DLL...", "Loading library USER32.DLL..."}));
  DllSnapshot* snap = Win32Dbg::SnapshotDlls();
  ASSERT_EQ(snap->count, 2);
  EXPECT_STREQ(snap->entries[0].name, "user32.dll");
  EXPECT_EQ(snap->entries[0].imageAddress, 0x77E00000u);
  EXPECT_STREQ(snap->entries[1].name, "KERNEL32.DLL");
  Win32Dbg::FreeSnapshot(snap);
  Win32Dbg::FreeSnapshot(nullptr);
  uint32_t base = 0;
  // The lookup ignores case: the library was reported as "user32.dll". A name that is not loaded
  // gives 0, both as the result and in the out parameter.
  EXPECT_EQ(Win32Dbg::FindDllBase("User32.DLL", &base), 0x77E00000u);
  EXPECT_EQ(Win32Dbg::FindDllBase("GDI32.DLL", &base), 0u);
  EXPECT_EQ(base, 0u);
  // The loader's breakpoint keeps its eip: no context was written while starting.
  EXPECT_TRUE(s->contextsWritten(s->mainTid).empty());
}

TEST_F(Session, QuotedProgramPathsKeepTheirBlanksAndExtensionsAreKept) {
  // Options before the program name are dropped and those after it are passed on. The path is
  // stored without quotes, but the command line needs them again around the blank, with the added
  // extension inside: "my prog" becomes "my prog.EXE" in quotes.
  ASSERT_EQ(Start("/a /b \"my prog\" -v"), 0);
  EXPECT_EQ(Win32Dbg::ProgramPath(), "my prog.EXE");
  EXPECT_EQ(Win32Dbg::LastCommandLine(), "\"my prog.EXE\" -v");
  Win32Dbg::TerminateDebuggee();
  s = std::make_shared<w32dbg::Script>();
  ASSERT_EQ(Start("tool.com x"), 0);
  EXPECT_EQ(Win32Dbg::LastCommandLine(), "tool.com x");
}

TEST_F(Session, AFirstEventThatLoadsALibraryTakesTheRememberedImage) {
  // A fresh debugger has no image to take: the start fails.
  auto dllFirst = [](w32dbg::Script& sc) {
    // Turns off the script's usual start events, so that the library load queued below comes first
    // instead of the process creation.
    sc.startSequence = false;
    w32dbg::DEBUG_EVENT ev{};
    ev.dwDebugEventCode = LOAD_DLL_DEBUG_EVENT;
    ev.dwProcessId = sc.pid;
    ev.dwThreadId = sc.mainTid;
    ev.u.LoadDll.lpBaseOfDll = 0x10000000;
    ev.u.LoadDll.lpImageName = sc.placeName("NTDLL.DLL");
    sc.queueEvent(ev);
    // The copy keeps the process and thread ids. The exception part is then cleared because the
    // event's variants share storage, and the library fields would otherwise show through as
    // exception data.
    w32dbg::DEBUG_EVENT bp = ev;
    bp.dwDebugEventCode = EXCEPTION_DEBUG_EVENT;
    bp.u.Exception = {};
    bp.u.Exception.ExceptionRecord.ExceptionCode = EXCEPTION_BREAKPOINT;
    bp.u.Exception.dwFirstChance = 1;
    sc.queueEvent(bp);
  };
  // The three starts depend on their order. The first has no remembered image and fails with -1,
  // the second is a normal start that leaves 0x500000 behind, and the third begins with a library
  // at 0x10000000 yet reports 0x500000 as its image.
  ASSERT_EQ(Win32Dbg::RememberedImage(), 0u);
  dllFirst(*s);
  EXPECT_EQ(Start(), -1);
  Win32Dbg::TerminateDebuggee();

  s = std::make_shared<w32dbg::Script>();
  s->imageBase = 0x500000;
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(start.imageAddress, 0x500000u);
  Win32Dbg::TerminateDebuggee();

  s = std::make_shared<w32dbg::Script>();
  dllFirst(*s);
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(start.imageAddress, 0x500000u);
  DllSnapshot* snap = Win32Dbg::SnapshotDlls();
  ASSERT_EQ(snap->count, 1);
  EXPECT_STREQ(snap->entries[0].name, "NTDLL.DLL");
  Win32Dbg::FreeSnapshot(snap);
}

TEST_F(Session, LibraryNamesAreReadUpToUnreadableMemoryAndFromUnicode) {
  s->startSequence = false;
  // A name that ends 3 bytes before an unmapped page, and a wide name.
  s->map(0x600000, 0x1000, w32dbg::SCRIPT_READ);
  // The two letters sit at 0x600FFD and 0x600FFE, leaving 0x600FFF for the terminator, and
  // 0x601000 is unmapped. A reader that fetches a larger block at once runs into the unmapped page
  // and must still deliver "AB".
  s->pokeText(0x600FFD, "AB");
  uint32_t ptr = 0x600FFD;
  s->map(0x610000, 0x1000, w32dbg::SCRIPT_READ);
  // In a load event lpImageName is not the name's address but the address of a pointer to it, so
  // the pointer has to be placed in the debuggee's memory as well.
  s->poke(0x610000, &ptr, 4);
  auto ev = Event(CREATE_PROCESS_DEBUG_EVENT);
  ev.u.CreateProcessInfo.lpBaseOfImage = 0x400000;
  s->queueEvent(ev);
  auto dll = Event(LOAD_DLL_DEBUG_EVENT);
  dll.u.LoadDll.lpBaseOfDll = 0x20000000;
  dll.u.LoadDll.lpImageName = 0x610000;
  s->queueEvent(dll);
  dll.u.LoadDll.lpBaseOfDll = 0x30000000;
  dll.u.LoadDll.lpImageName = s->placeName("Wide\xE9.dll", true);
  dll.u.LoadDll.fUnicode = 1;
  s->queueEvent(dll);
  // No name at all: no record.
  dll.u.LoadDll.lpBaseOfDll = 0x40000000;
  dll.u.LoadDll.lpImageName = 0;
  s->queueEvent(dll);
  auto bp = Event(EXCEPTION_DEBUG_EVENT);
  bp.u.Exception.ExceptionRecord.ExceptionCode = EXCEPTION_BREAKPOINT;
  bp.u.Exception.dwFirstChance = 1;
  s->queueEvent(bp);
  ASSERT_EQ(Start(), 0);
  DllSnapshot* snap = Win32Dbg::SnapshotDlls();
  // Three libraries were loaded but the nameless one leaves no record. The wide name comes back as
  // single bytes, with 0xE9 intact, and stands first because it was loaded later.
  ASSERT_EQ(snap->count, 2);
  EXPECT_STREQ(snap->entries[0].name, "Wide\xE9.dll");
  EXPECT_STREQ(snap->entries[1].name, "AB");
  Win32Dbg::FreeSnapshot(snap);
}

// The processor reports a breakpoint with eip behind the one-byte 0xCC, here 0x401006. The
// debugger has to take one off, so the report must show 0x401005.
TEST_F(Session, ABreakpointAfterTheStartMovesEipBackOntoTheInstruction) {
  BYTE cc = 0xCC;
  s->poke(0x401005, &cc, 1);
  ASSERT_EQ(Start(), 0);
  StopRec rec;
  Win32Dbg::GoAndReport(&rec);
  EXPECT_EQ(rec.stopCode, -4);
  EXPECT_EQ(rec.regs.stopCode, -4);
  EXPECT_EQ(rec.regs.eip, 0x401005u);
  // A corrected value in the report is not enough: the thread's own context must be written too,
  // or the program would resume one byte into the instruction. The flags are compared with the
  // full CONTEXT_CONTROL mask because its processor bit is shared by the other context groups.
  bool written = false;
  for (const auto& c : s->contextsWritten(s->mainTid))
    if ((c.ContextFlags & CONTEXT_CONTROL) == CONTEXT_CONTROL && c.Eip == 0x401005) written = true;
  EXPECT_TRUE(written);
}

TEST_F(Session, PassedExceptionsContinueUnhandledAndSecondChancesStop) {
  // The second field of a table entry is the action: 1 passes a first-chance exception on to the
  // program, 0 stops at once. The access violation is thus passed on first and stops the run when
  // it returns as a second chance.
  DbgLink::SetExceptionTable({{0xC0000005u, 1, "Access violation"}, {0xC0000094u, 0, "Integer divide by zero"}});
  w32dbg::ScriptOp raise;
  raise.kind = w32dbg::ScriptOp::Raise;
  raise.code = 0xC0000005u;
  s->at(0x401002, raise);
  ASSERT_EQ(Start(), 0);
  s->calls.clear();
  EXPECT_EQ(Win32Dbg::Go(), -7);
  EXPECT_EQ(Win32Dbg::LastExceptionCode(), 0xC0000005u);
  // The first continue resumes from the start's breakpoint, the second hands the exception back as
  // not handled. The second-chance stop adds none, because the program stays halted there.
  auto cont = s->continues();
  ASSERT_EQ(cont.size(), 2u);
  EXPECT_EQ(cont[0], DBG_CONTINUE);
  EXPECT_EQ(cont[1], DBG_EXCEPTION_NOT_HANDLED);
  char name[64] = {};
  EXPECT_TRUE(Win32Dbg::ExceptionName(0xC0000094u, name, sizeof name));
  EXPECT_STREQ(name, "Integer divide by zero");
  EXPECT_FALSE(Win32Dbg::ExceptionName(0xC0000096u, name, sizeof name));
}

TEST_F(Session, ExceptionsOfTheTableTable) {
  // A row holds the exception code, the first-chance flag, the table's action, the expected return
  // code and the expected last exception. The third row has action 0 and is passed on all the
  // same, so for that code the table's action does not decide.
  struct Row {
    DWORD code;
    DWORD first;
    DWORD action;
    int stop;
    DWORD last;
  } rows[] = {
      {0xC0000005u, 1, 0, -7, 0xC0000005u},   // listed, stops
      {0xC0000005u, 0, 1, -7, 0xC0000005u},   // passed at first chance only
      {0xC0000139u, 1, 0, -144, 0},           // entry point not found is passed on
      {0xC0000094u, 1, 1, -144, 0},
  };
  for (const auto& r : rows) {
    DbgLink::SetExceptionTable({{r.code, r.action, "x"}});
    auto ev = Event(EXCEPTION_DEBUG_EVENT);
    ev.u.Exception.ExceptionRecord.ExceptionCode = r.code;
    ev.u.Exception.dwFirstChance = r.first;
    EXPECT_EQ(Win32Dbg::ProcessDebugEvent(&ev), r.stop) << std::hex << r.code;
    // The rows share the debugger's state. After the second row the last exception is 0xC0000005,
    // so the 0 expected in the third shows that a passed exception clears it instead of leaving
    // the old code behind.
    EXPECT_EQ(Win32Dbg::LastExceptionCode(), r.last);
    EXPECT_EQ(Win32Dbg::IsStopCode(r.stop), r.stop == -7);
  }
}

TEST_F(Session, DebugStringsAreCutAtTheBufferAndBecomeTraceLines) {
  // The text is 599 characters and a terminator, longer than the debug buffer. The line break at
  // positions 10 and 11 must turn into two blanks, so the six characters from position 8 read "xx
  // xx".
  std::string text(600, 'x');
  text[10] = '\r';
  text[11] = '\n';
  text[599] = 0;
  s->map(0x700000, 0x1000, w32dbg::SCRIPT_READ);
  s->poke(0x700000, text.data(), 600);
  w32dbg::ScriptOp out;
  out.kind = w32dbg::ScriptOp::DebugString;
  out.addr = 0x700000;
  out.code = 600;  // the string length
  s->at(0x401001, out);
  ASSERT_EQ(Start(), 0);

  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DbgTraceTest";
  RegisterClassA(&wc);
  // A real window is needed because the trace buffer announces a new line by a posted message,
  // which the test takes from the queue below.
  HWND trace = CreateWindowExA(0, "DbgTraceTest", "trace", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(trace, nullptr);
  TraceBuf::SetWindow(trace);

  EXPECT_EQ(Win32Dbg::Go(), -101);
  std::string got = Win32Dbg::DebugText();
  ASSERT_EQ(got.size(), 512u);
  EXPECT_EQ(got.substr(8, 6), "xx  xx");
  EXPECT_EQ(got.find_first_of("\r\n"), std::string::npos);
  LogView::AddDebugText();
  ASSERT_EQ(TraceBuf::Count(), 1);
  TraceEntry e;
  TraceBuf::SetView(0, TraceBuf::Newest(), 0);
  TraceBuf::GetEntry(0, &e);
  EXPECT_EQ(e.kind, 11);
  // The trace entry holds less than the debug buffer: of the 512 characters the first 259 are
  // kept.
  EXPECT_EQ(std::string(e.text), got.substr(0, 259));
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, trace, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  // The message packs the range of valid entries into lParam, the newest index in the high word
  // and the oldest in the low word.
  EXPECT_EQ(uint32_t(msg.lParam), (uint32_t(TraceBuf::Newest()) << 16) | TraceBuf::Oldest());
  // The trace buffer lets go of the window before it is destroyed, so that later lines are not
  // posted to a dead handle.
  TraceBuf::SetWindow(nullptr);
  DestroyWindow(trace);
}

TEST_F(Session, RipEventsAndUnknownEventsTable) {
  // Types 1 to 3 have a text of their own. 0 and 4 lie just outside that range and must give the
  // bare error code, without the semicolon.
  struct Row {
    DWORD type;
    const char* text;
  } rows[] = {
      {0, "RIP event: error code 0x5"},
      {1, "RIP event: error code 0x5; Invalid parameter - application failure"},
      {2, "RIP event: error code 0x5; Invalid parameter - application failure possible"},
      {3, "RIP event: error code 0x5; Invalid parameter - application recovered"},
      {4, "RIP event: error code 0x5"},
  };
  for (const auto& r : rows) {
    auto ev = Event(RIP_EVENT);
    ev.u.RipInfo.dwError = 5;
    ev.u.RipInfo.dwType = r.type;
    EXPECT_EQ(Win32Dbg::ProcessDebugEvent(&ev), -101);
    EXPECT_STREQ(Win32Dbg::DebugText(), r.text);
  }
  auto odd = Event(42);
  EXPECT_EQ(Win32Dbg::ProcessDebugEvent(&odd), -1);
  auto unload = Event(UNLOAD_DLL_DEBUG_EVENT);
  EXPECT_EQ(Win32Dbg::ProcessDebugEvent(&unload), -104);
}

TEST_F(Session, ThreadsComeAndGoAndTheTableFollows) {
  w32dbg::ScriptOp spawn;
  spawn.kind = w32dbg::ScriptOp::NewThread;
  spawn.code = 0x300;
  spawn.addr = 0x402000;
  s->at(0x401001, spawn);
  BYTE cc = 0xCC;
  // The breakpoint lies behind the instruction that creates the thread, so when Go returns the new
  // thread already exists and Rebuild can find it.
  s->poke(0x401003, &cc, 1);
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(Win32Dbg::Go(), -4);
  Threads::Rebuild();
  uint16_t count = 0;
  Threads::Count(&count);
  ASSERT_EQ(count, 2);
  RegSetRec* a = nullptr;
  RegSetRec* b = nullptr;
  Threads::GetThread(1, &a);
  Threads::GetThread(2, &b);
  // Each record names the next thread, the last one the first.
  EXPECT_EQ(a->nextThreadKey, b->threadKey);
  EXPECT_EQ(b->nextThreadKey, a->threadKey);
  uint16_t idx = 0;
  Threads::FindByKey(0x300, &idx);
  // Thread indexes begin at 1, and 0 means the key was not found.
  EXPECT_NE(idx, 0);
  EXPECT_EQ(Threads::Current(), [] {
    uint16_t i = 0;
    Threads::FindByKey(Win32Dbg::CurrentThreadId(), &i);
    return i;
  }());
  // With two threads, 3 is one past the end. GetThread treats that as a fatal error and does not
  // return a null record.
  EXPECT_THROW(Threads::GetThread(3, &a), FatalStop);
}

TEST_F(Session, RefreshRebuildsTheLocalTableOrRereadsTheCurrentThread) {
  w32dbg::ScriptOp spawn;
  spawn.kind = w32dbg::ScriptOp::NewThread;
  spawn.code = 0x300;
  spawn.addr = 0x402000;
  s->at(0x401001, spawn);
  BYTE cc = 0xCC;
  s->poke(0x401003, &cc, 1);
  ASSERT_EQ(Start(), 0);
  ViewKinds::Reset();
  int redraws = 0;
  ViewRec threads;
  threads.kind = 18;
  // Refresh is expected to redraw the views of kind 18, so this counter shows how often it ran to
  // its end. The view is a local variable, which is why ViewKinds is reset before the test
  // returns.
  threads.redraw = [&](ViewRec&) { ++redraws; };
  ViewKinds::Add(&threads);
  Threads::RebuildPosition();  // nothing installed yet
  EXPECT_EQ(redraws, 0);
  Threads::SetRebuildPositionProc(Threads::Refresh);
  EXPECT_EQ(Win32Dbg::Go(), -4);
  Threads::RebuildPosition();
  uint16_t count = 0;
  Threads::Count(&count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(redraws, 1);

  // A target without a thread list of its own: only the current thread is read again.
  dbg::TargetEnvKind = 1;
  std::vector<uint16_t> asked, askedFpu;
  dbg::TargetOps.getRegisters = [&](uint16_t t, RegSetRec* r) {
    asked.push_back(t);
    r->eip = 0x1234;
  };
  dbg::TargetOps.getFpuRegisters = [&](uint16_t t, FpuBlockRec*) { askedFpu.push_back(t); };
  Threads::Refresh();
  const uint16_t current = Threads::Current();
  // Exactly one request, for the current thread, proves that the other one was not read. Its
  // record is checked below too: it must not carry the marker value 0x1234.
  EXPECT_EQ(asked, std::vector<uint16_t>{current});
  EXPECT_EQ(askedFpu, std::vector<uint16_t>{current});  // the target has floating-point registers
  RegSetRec* r = nullptr;
  Threads::GetThread(current, &r);
  EXPECT_EQ(r->eip, 0x1234u);
  Threads::GetThread(current == 1 ? 2 : 1, &r);
  EXPECT_NE(r->eip, 0x1234u);
  Threads::Count(&count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(redraws, 2);
  Threads::SetRebuildPositionProc(nullptr);
  ViewKinds::Reset();
  dbg::TargetEnvKind = 3;
}

TEST_F(Session, TheThreadTableGrowsBySixteenAndStopsAt2048) {
  RegSetRec r;
  uint32_t info[2] = {0, 0};
  // With 16 records in the table the capacity is already 32, so the table grows before it is
  // completely full. Record 1 is read again after the 17th to show that growing keeps the earlier
  // entries.
  for (uint32_t i = 1; i <= 16; ++i) {
    r.threadKey = i;
    Threads::AddThread(&r, info, nullptr);
  }
  EXPECT_EQ(Threads::Capacity(), 32);
  r.threadKey = 17;
  Threads::AddThread(&r, info, nullptr);
  RegSetRec* first = nullptr;
  Threads::GetThread(1, &first);
  EXPECT_EQ(first->threadKey, 1u);
  for (uint32_t i = 18; i <= 2048; ++i) {
    r.threadKey = i;
    Threads::AddThread(&r, info, nullptr);
  }
  // A try block is used instead of EXPECT_THROW because the code and the message are checked as
  // well. The 2048th thread is still accepted, and the next call ends in the fatal error.
  try {
    Threads::AddThread(&r, info, nullptr);
    FAIL() << "the 2049th thread was taken";
  } catch (const FatalStop& f) {
    EXPECT_EQ(f.code, 16);
    EXPECT_STREQ(f.what(), "Too many threads");
  }
}

TEST_F(Session, StepsSetAndClearTheTrapFlag) {
  ASSERT_EQ(Start(), 0);
  StopRec rec;
  Win32Dbg::StepAndReport(&rec);
  EXPECT_EQ(rec.stopCode, -3);
  EXPECT_EQ(rec.regs.eip, 0x401001u);
  EXPECT_EQ(rec.regs.eflags & W32DBG_EFLAGS_TRAP, 0u);
  // The first context written sets the trap flag for the step, and the last one clears it again.
  // If the flag stayed set, the following Go would stop after one instruction.
  auto ctx = s->contextsWritten(s->mainTid);
  ASSERT_GE(ctx.size(), 2u);
  EXPECT_NE(ctx.front().EFlags & W32DBG_EFLAGS_TRAP, 0u);
  EXPECT_EQ(ctx.back().EFlags & W32DBG_EFLAGS_TRAP, 0u);
}

TEST_F(Session, RegistersWrittenBackReachTheThread) {
  ASSERT_EQ(Start(), 0);
  RegSetRec r;
  FpuBlockRec f;
  ASSERT_NE(Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &f), nullptr);
  r.eax = 0x12345678;
  r.ds.selector = 0x2B;
  ASSERT_TRUE(Win32Dbg::SetRegisters(&r));
  f.control = 0x37F;
  // Byte 79 is the last of the register area, eight registers of 10 bytes, so a copy that is too
  // short would be noticed here.
  f.regs[79] = 0x40;
  ASSERT_TRUE(Win32Dbg::SetFpuRegisters(r.handle, &f));
  EXPECT_EQ(s->registers(s->mainTid).Eax, 0x12345678u);
  EXPECT_EQ(s->registers(s->mainTid).SegDs, 0x2Bu);
  EXPECT_EQ(s->registers(s->mainTid).FloatSave.ControlWord, 0x37Fu);
  EXPECT_EQ(s->registers(s->mainTid).FloatSave.RegisterArea[79], 0x40);
  EXPECT_EQ(Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), 0x999, &r, &f), nullptr);
}

TEST_F(Session, BreakInFromAnotherThreadStopsARunningLoop) {
  // The main thread spins at 0x401010; a second thread is held by someone else.
  w32dbg::ScriptOp loop;
  loop.kind = w32dbg::ScriptOp::Nop;
  // The instruction names itself as its successor, so the program never leaves 0x401010 and the
  // run can end through the break-in alone.
  loop.next = 0x401010;
  s->at(0x401010, loop);
  s->registers(s->mainTid);
  ASSERT_EQ(Start(), 0);
  RegSetRec r;
  FpuBlockRec f;
  Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &f);
  r.eip = 0x401010;
  Win32Dbg::SetRegisters(&r);

  int result = 0;
  // Go blocks until the program stops, so it runs on a thread of its own while this one breaks in.
  // The result is read after join, which makes the write in the other thread visible here.
  std::thread runStep([&] { result = Win32Dbg::Go(); });
  Win32Dbg::BreakIn();
  runStep.join();
  EXPECT_EQ(result, -4);
  Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &f);
  // The break-in patches a breakpoint into the loop. Afterwards eip must point at 0x401010 again,
  // the original byte must be back and the suspend count must be 0, or the loop could not go on as
  // before.
  EXPECT_EQ(r.eip, 0x401010u);
  // The patch is gone again.
  EXPECT_EQ(s->peek(0x401010, 1)[0], 0x00);
  EXPECT_EQ(s->threads[s->mainTid].suspend, 0u);
  bool posted = false;
  for (const auto& c : s->calls) posted |= c.what == "suspend";
  EXPECT_TRUE(posted);
}

TEST_F(Session, BreakInLeavesThreadsSuspendedBySomeoneElseSuspended) {
  w32dbg::ScriptOp spawn;
  spawn.kind = w32dbg::ScriptOp::NewThread;
  spawn.code = 0x300;
  spawn.addr = 0x402000;
  s->at(0x401001, spawn);
  BYTE cc = 0xCC;
  s->poke(0x401003, &cc, 1);
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(Win32Dbg::Go(), -4);
  Threads::Rebuild();
  uint16_t idx = 0;
  Threads::FindByKey(0x300, &idx);
  RegSetRec* other = nullptr;
  Threads::GetThread(idx, &other);
  // This raises the thread's suspend count to 1 before the break-in. BreakIn has to undo its own
  // suspensions and no more, so the count must still be 1 afterwards while the main thread is back
  // at 0.
  Win32Dbg::SuspendThreadRec(other);
  Win32Dbg::BreakIn();
  EXPECT_EQ(s->threads[0x300].suspend, 1u);
  EXPECT_EQ(s->threads[s->mainTid].suspend, 0u);
  // The next run meets the patch in the main thread and takes it out.
  EXPECT_EQ(Win32Dbg::Go(), -4);
  Win32Dbg::ResumeThreadRec(other);
  EXPECT_EQ(s->threads[0x300].suspend, 0u);
}

TEST_F(Session, TerminationDrainsTheEventsUpToTheProcessEnd) {
  ASSERT_EQ(Start(), 0);
  s->calls.clear();
  Win32Dbg::TerminateDebuggee();
  ASSERT_FALSE(s->calls.empty());
  EXPECT_EQ(s->calls.front().what, "terminate");
  EXPECT_EQ(Win32Dbg::Processes(), nullptr);
  EXPECT_EQ(Win32Dbg::CurrentProcessHandle(), nullptr);
  // Without a process the snapshot is still an object, with a count of 0, and it has to be freed
  // like any other.
  DllSnapshot* snap = Win32Dbg::SnapshotDlls();
  EXPECT_EQ(snap->count, 0);
  Win32Dbg::FreeSnapshot(snap);
}

TEST_F(Session, TheProgramsOwnEndIsAStop) {
  w32dbg::ScriptOp end;
  end.kind = w32dbg::ScriptOp::ExitProcess;
  end.code = 7;
  s->at(0x401001, end);
  ASSERT_EQ(Start(), 0);
  // The end is reported as -6. The exit code 7 is not part of the result, and the process record
  // is gone without a call to TerminateDebuggee.
  EXPECT_EQ(Win32Dbg::Go(), -6);
  EXPECT_EQ(Win32Dbg::Processes(), nullptr);
}

TEST_F(Session, HardwareWatchpointsArmEveryThreadAndAreZeroedAfterOtherStops) {
  w32dbg::ScriptOp spawn;
  spawn.kind = w32dbg::ScriptOp::NewThread;
  spawn.code = 0x300;
  spawn.addr = 0x402000;
  s->at(0x401001, spawn);
  BYTE cc = 0xCC;
  // The first breakpoint stops the program once the second thread exists, so the watchpoints are
  // armed for both. The second one supplies a stop that is not a watchpoint hit.
  s->poke(0x401003, &cc, 1);
  s->poke(0x401006, &cc, 1);
  s->map(0x10000000, 0x1000, w32dbg::SCRIPT_READ | w32dbg::SCRIPT_WRITE);
  ASSERT_EQ(Start(), 0);
  ASSERT_EQ(Win32Dbg::Go(), -4);
  uint8_t r = 0xFF;
  Watchpoints::Set(dbg::FlatAddr(0x10000000), 4, 1, 0, "a", &r);
  ASSERT_EQ(r, 0);
  Watchpoints::Set(dbg::FlatAddr(0x10000010), 4, 1, 0, "b", &r);
  Watchpoints::Set(dbg::FlatAddr(0x10000020), 4, 1, 0, "c", &r);
  // Taking out the middle watchpoint leaves a gap: "a" stays in slot 0 and "c" in slot 2, without
  // moving up.
  Watchpoints::Remove(0, 0x10000010, 0, &r);
  ASSERT_EQ(r, 0);
  Watchpoints::ApplyDebugRegisters(true);
  // In 0x0D0D0211 bits 0 and 4 enable slots 0 and 2, and bit 9 asks for exact data breakpoints.
  // Each 0xD describes one slot: access 01 for writes and length 11 for 4 bytes. The empty nibble
  // between them belongs to the freed slot 1.
  EXPECT_EQ(Win32Dbg::KeptDebugRegs().dr7, 0x0D0D0211u);
  s->calls.clear();
  EXPECT_EQ(Win32Dbg::Go(), -4);
  for (DWORD tid : {s->mainTid, DWORD(0x300)}) {
    auto ctx = s->contextsWritten(tid);
    std::vector<w32dbg::CONTEXT> dr;
    for (const auto& c : ctx)
      if (c.ContextFlags == CONTEXT_DEBUG_REGISTERS) dr.push_back(c);
    // Two debug-register writes are expected per thread: one arms the slots before the run, the
    // other zeroes them after a stop that was not a hit.
    ASSERT_EQ(dr.size(), 2u) << tid;
    EXPECT_EQ(dr[0].Dr0, 0x10000000u);
    EXPECT_EQ(dr[0].Dr2, 0x10000020u);
    EXPECT_EQ(dr[0].Dr6, 0u);
    EXPECT_EQ(dr[0].Dr7, 0x0D0D0211u);
    EXPECT_EQ(dr[1].Dr0, 0u);
    EXPECT_EQ(dr[1].Dr7, 0u);
  }
}

TEST_F(Session, AHardwareHitStopsWith14KeepsTheRegistersAndNamesTheSlot) {
  s->map(0x10000000, 0x1000, w32dbg::SCRIPT_READ | w32dbg::SCRIPT_WRITE);
  w32dbg::ScriptOp store;
  store.kind = w32dbg::ScriptOp::Store;
  // The single byte at 0x10000022 lies inside the second range, 0x10000020 to 0x10000023. That
  // watchpoint holds slot 1, so bit 1 of the debug status is set and the low four bits read 0x2.
  store.addr = 0x10000022;
  store.bytes = {1};
  s->at(0x401002, store);
  ASSERT_EQ(Start(), 0);
  uint8_t r = 0xFF;
  Watchpoints::Set(dbg::FlatAddr(0x10000000), 4, 1, 0, "a", &r);
  Watchpoints::Set(dbg::FlatAddr(0x10000020), 4, 1, 0, "c", &r);
  Watchpoints::ApplyDebugRegisters(true);
  s->calls.clear();
  EXPECT_EQ(Win32Dbg::Go(), -14);
  EXPECT_EQ(Win32Dbg::DebugStatus() & 0xF, 0x2u);
  Watchpoints::MarkHits();
  WatchRec* a = Watchpoints::First();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(a->changed, 0);
  EXPECT_EQ(a->next->changed, 1);
  // Unlike after other stops, a hit leaves the debug registers armed, so no write with a zero Dr7
  // may appear.
  int zeroed = 0;
  for (const auto& c : s->contextsWritten(s->mainTid))
    if (c.ContextFlags == CONTEXT_DEBUG_REGISTERS && c.Dr7 == 0) ++zeroed;
  EXPECT_EQ(zeroed, 0);
}

TEST_F(Session, WatchpointSlotsTable) {
  HwWatch::Init();
  // The rows build on each other. The first takes slots 0 to 2, because a slot must be aligned to
  // its length: 0x1001 for one byte, 0x1002 for two, 0x1004 for one. The second takes slot 3, and
  // the third finds nothing and gets 0x1C with an empty mask.
  struct Row {
    uint32_t offset;
    uint16_t size;
    uint8_t result;
    uint8_t mask;
  } rows[] = {
      {0x1001, 4, 0, 0x7},   // 1 + 2 + 1 bytes
      {0x2000, 2, 0, 0x8},   // one slot
      {0x3000, 4, 0x1C, 0},  // none left
  };
  for (const auto& r : rows) {
    uint8_t mask = 0xFF;
    EXPECT_EQ(HwWatch::Assign(dbg::FlatAddr(r.offset), r.size, 1, &mask), r.result) << r.offset;
    EXPECT_EQ(mask, r.mask) << r.offset;
  }
  EXPECT_EQ(HwWatch::GetSlot(0).linear, 0x1001u);
  EXPECT_EQ(HwWatch::GetSlot(1).linear, 0x1002u);
  EXPECT_EQ(HwWatch::GetSlot(1).lengthCode, 1);
  EXPECT_EQ(HwWatch::GetSlot(2).linear, 0x1004u);
  HwWatch::FreeSlots(0x7);
  EXPECT_NE(HwWatch::ActiveFlag(), 0u);
  // Three slots free: an odd 4-byte range needs three, an even one at 2 mod 4 two.
  uint8_t mask = 0;
  // 0x4002 splits into two words, at 0x4002 and 0x4004, which take slots 0 and 1. With slot 3
  // still held from before, slot 2 is the one left.
  EXPECT_EQ(HwWatch::Assign(dbg::FlatAddr(0x4002), 4, 0, &mask), 0);
  EXPECT_EQ(mask, 0x3);
  EXPECT_EQ(HwWatch::GetSlot(0).accessCode, 3);  // a read watch is read-or-write
  // Three slots are needed and one is free. The refusal must not keep that one, so FreeCount is
  // still 1. A size of 5 gets a code of its own, 0x1D, and two bytes across 0x1004 need two slots
  // and fail as well.
  EXPECT_EQ(HwWatch::Assign(dbg::FlatAddr(0x1001), 4, 1, &mask), 0x1C);
  EXPECT_EQ(HwWatch::FreeCount(), 1);
  EXPECT_EQ(HwWatch::Assign(dbg::FlatAddr(0x1000), 5, 1, &mask), 0x1D);
  EXPECT_EQ(HwWatch::Assign(dbg::FlatAddr(0x1003), 2, 1, &mask), 0x1C);
  HwWatch::FreeSlots(0xF);
  EXPECT_EQ(HwWatch::ActiveFlag(), 0u);
  EXPECT_EQ(HwWatch::FreeCount(), 4);
}

TEST_F(Session, SoftwareWatchpointsSeeTheFirstChangedByteAndKeepTheRest) {
  s->map(0x10000000, 0x1000, w32dbg::SCRIPT_READ | w32dbg::SCRIPT_WRITE);
  s->poke(0x10000000, "\x01\x02\x03\x04", 4);
  ASSERT_EQ(Start(), 0);
  uint8_t r = 0xFF;
  Watchpoints::Set(dbg::FlatAddr(0x10000000), 4, 1, 2, "v", &r);
  ASSERT_EQ(r, 0);
  // The granularity is 1 while a software watchpoint exists and returns to 0 when the last one is
  // removed.
  EXPECT_EQ(dbg::WatchGranularity, 1);
  // The same range again changes nothing; an unreadable one is refused.
  Watchpoints::Set(dbg::FlatAddr(0x10000000), 2, 1, 2, "v", &r);
  EXPECT_EQ(Watchpoints::Count(), 1);
  Watchpoints::Set(dbg::FlatAddr(0x20000000), 4, 1, 2, "w", &r);
  EXPECT_EQ(r, 23);
  EXPECT_FALSE(Watchpoints::CheckChanged());
  // Bytes 2 and 3 change together. The check must save both new values, not just the first
  // difference, or the next check would report the same write again.
  s->poke(0x10000002, "\x33\x44", 2);
  EXPECT_TRUE(Watchpoints::CheckChanged());
  WatchRec* w = Watchpoints::First();
  EXPECT_EQ(w->changed, 1);
  EXPECT_EQ(std::vector<uint8_t>(w->saved, w->saved + 4), (std::vector<uint8_t>{1, 2, 0x33, 0x44}));
  EXPECT_FALSE(Watchpoints::CheckChanged());
  Watchpoints::Remove(0, 0x10000000, 0, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(dbg::WatchGranularity, 0);
  // Nothing is left at this address, so a second removal answers 2.
  Watchpoints::Remove(0, 0x10000000, 0, &r);
  EXPECT_EQ(r, 2);
}

TEST(WatchList, AppendAndUnlinkKeepHeadTailAndCount) {
  Watchpoints::Init();
  // Builds list records on the heap, each with its own saved bytes. This test has no fixture, so
  // it resets the list itself.
  auto make = [](uint32_t offset) {
    auto* w = new WatchRec;
    w->addr = dbg::FlatAddr(offset);
    w->saved = new uint8_t[2]{1, 2};
    return w;
  };
  auto offsets = [] {
    std::vector<uint32_t> out;
    for (WatchRec* w = Watchpoints::First(); w; w = w->next) out.push_back(w->addr.offset);
    return out;
  };
  WatchRec* tail = nullptr;
  WatchRec* a = make(0x10);
  WatchRec* b = make(0x20);
  WatchRec* c = make(0x30);
  for (WatchRec* w : {a, b, c}) Watchpoints::Append(w, &tail);
  EXPECT_EQ(tail, c);
  EXPECT_EQ(Watchpoints::Count(), 3);
  EXPECT_EQ(offsets(), (std::vector<uint32_t>{0x10, 0x20, 0x30}));
  // The tail goes: the tail moves back to the one before it.
  Watchpoints::Unlink(c, b, &tail);
  EXPECT_EQ(tail, b);
  // The head goes: the next becomes the first.
  Watchpoints::Unlink(a, nullptr, &tail);
  EXPECT_EQ(offsets(), (std::vector<uint32_t>{0x20}));
  EXPECT_EQ(Watchpoints::Count(), 1);
  Watchpoints::Append(make(0x40), &tail);
  EXPECT_EQ(offsets(), (std::vector<uint32_t>{0x20, 0x40}));
  Watchpoints::Unlink(b, nullptr, &tail);
  Watchpoints::Unlink(tail, nullptr, &tail);
  // The count at 0 empties the list.
  EXPECT_EQ(Watchpoints::Count(), 0);
  EXPECT_EQ(Watchpoints::First(), nullptr);
  EXPECT_EQ(tail, nullptr);
}

TEST(DebugThread, RequestsFromTwoThreadsInTurnAreServedInOrder) {
  // The requests of a start and of runs are made from a thread that is not the one that started
  // the debug-API thread; a break-in comes from a third.
  Win32Dbg::Init();
  auto s = std::make_shared<w32dbg::Script>();
  s->map(0x400000, 0x2000, w32dbg::SCRIPT_RWX);
  BYTE cc = 0xCC;
  s->poke(0x401004, &cc, 1);
  StopRec rec{};
  std::thread runStep([&] {
    w32dbg::UseScript(s);
    Win32Dbg::StartProgram("prog", &rec);
    // The start's stop code is kept if it failed. Otherwise the run's result replaces it, so one
    // field tells how far the thread got.
    if (rec.stopCode == 0) rec.stopCode = static_cast<int16_t>(Win32Dbg::Go());
  });
  runStep.join();
  EXPECT_EQ(rec.stopCode, -4);
  // The program already stands at its breakpoint, so this break-in meets a halted debuggee. The
  // termination from the next thread must still work after it. Each thread is joined before the
  // next begins, which fixes the order of the requests.
  std::thread ui([] { Win32Dbg::BreakIn(); });
  ui.join();
  std::thread runStep2([] { Win32Dbg::TerminateDebuggee(); });
  runStep2.join();
  EXPECT_EQ(Win32Dbg::Processes(), nullptr);
}

TEST(FatalErrors, GoThroughTheHandlerAfterTheAssertionDialog) {
  DbgLink::Calls().clear();
  Win32Dbg::SetFatalHandler([](int code, const char* m) { throw FatalStop(code, m); });
  EXPECT_THROW(Win32Dbg::Require(false, 13, " ===> Read in file : DOS error code 13"), FatalStop);
  // A condition that holds returns at once and adds no link call, so the count of 2 below comes
  // from the failed one alone: the logo is closed first, then the assertion is shown.
  Win32Dbg::Require(true, 1, "never");
  ASSERT_EQ(DbgLink::Calls().size(), 2u);
  EXPECT_EQ(DbgLink::Calls()[0], "logo close");
  EXPECT_EQ(DbgLink::Calls()[1], "assert 13  ===> Read in file : DOS error code 13");
  Win32Dbg::SetFatalHandler(nullptr);
}

// The program's handler ends the program; without one, or when it comes back, the kernel does not
// end the process but hands the failure to its caller.
TEST(FatalErrors, WithoutAnEndingHandlerReachTheCaller) {
  for (const bool handler : {false, true}) {
    int seen = 0;
    // This handler returns, so FatalError must go on and throw FatalFailure itself. It refers to
    // the local variable seen, and therefore has to be removed before the loop pass ends.
    if (handler) Win32Dbg::SetFatalHandler([&seen](int code, const char*) { seen = code; });
    try {
      Win32Dbg::FatalError(32, "broken");
      // ADD_FAILURE lets the test go on, so the handler is still removed below. FAIL would leave
      // the function with it installed.
      ADD_FAILURE() << "FatalError came back";
    } catch (const Win32Dbg::FatalFailure& failure) {
      EXPECT_EQ(failure.code, 32);
    }
    EXPECT_EQ(seen, handler ? 32 : 0);
    Win32Dbg::SetFatalHandler(nullptr);
  }
}

TEST_F(Session, AccessChecksProbeTheFirstAndLastByteOfTheRange) {
  s->map(0x500000, 0x1000, w32dbg::SCRIPT_READ);  // 0x501000 on is not mapped
  ASSERT_EQ(Start(), 0);
  EXPECT_FALSE(TargetMem::CacheEnabled());  // the local target probes every time
  struct Row {
    uint32_t addr, size;
    uint8_t answer;
  };
  // An answer of 0 means accessible, 4 means not. Four bytes from 0x500FFC end at 0x500FFF and
  // pass, while from 0x500FFD they end at 0x501000 and fail. The code check gives the same
  // answers, even for the page mapped for reading only.
  const Row rows[] = {
      {0x500FFC, 4, 0},
      {0x500FFD, 4, 4},  // the last byte lies on the unmapped page
      {0x501000, 1, 4},
      {0x400000, 0x4000, 0},
      {0x400000, 0x4001, 4},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Kernel::CheckDataAccess(dbg::FlatAddr(r.addr), r.size), r.answer) << std::hex << r.addr;
    EXPECT_EQ(Kernel::CheckCodeAccess(dbg::FlatAddr(r.addr), r.size), r.answer) << std::hex << r.addr;
  }
  // A nil address answers 1 without reading the program.
  size_t reads = 0;
  for (const auto& c : s->calls) reads += c.what == "read";
  dbg::TargetAddrRec nil;
  TargetArith::SetNil(nil);
  EXPECT_EQ(Kernel::CheckDataAccess(nil, 4), 1);
  size_t after = 0;
  for (const auto& c : s->calls) after += c.what == "read";
  EXPECT_EQ(after, reads);
}

}  // namespace
