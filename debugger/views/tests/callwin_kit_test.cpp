// The call and thread views' native forms on the kit's program stopped under the emulator back
// end: the call chain of a stop three calls deep against gdb's backtrace on the same emulator, the
// views' commands on an outer call and the source markers of the calls' lines, the threads of a
// program with a second thread, freezing and thawing through the session's thread table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "asmwin.h"
#include "bptwin.h"
#include "modwin.h"
#include "callwin.h"
#include "cmdtable.h"
#include "datawin.h"
#include "kit_session.h"
#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "pftest.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "procwin.h"
#include "srcwin.h"
#include "sym/modtable.h"
#include "threadwin.h"
#include "viewhost.h"

namespace {

struct CallViewKit : ::testing::Test {
  pftest::TempDir dir;
  std::vector<std::unique_ptr<ViewRec>> views;
  std::vector<unsigned> sent;
  std::vector<std::pair<uint32_t, bool>> opened;
  std::string program;  // the kit's hello.exe in the test's folder
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    program = kitsession::Start(dir, "hello.exe");
    CallWin::SetNativeHost({[this](dbg::TargetAddrRec a, bool caller) {
                              opened.push_back({a.offset, caller});
                              return true;
                            },
                            [this](unsigned id) { sent.push_back(id); }});
    ThreadWin::SetCommandSender([this](unsigned id) { sent.push_back(id); });
    ProcWin::SetHost({[this](dbg::TargetAddrRec a) {
                        opened.push_back({a.offset, false});
                        return true;
                      },
                      [this](unsigned id) { sent.push_back(id); }});
  }
  void TearDown() override {
    Session::EndProgram();
    DbgViews::AfterEnd();  // the views forget the program, as at the end of a session
    CallWin::SetNativeHost({});
    ThreadWin::SetCommandSender({});
    ProcWin::SetHost({});
    ViewKinds::Reset();
  }
  ViewRec* Open(int kind) { return kitsession::OpenView(views, kind); }
  // Stops at a line and lets the views follow the stop.
  void StopAt(const char* file, uint16_t line) {
    bool ok = false;
    ASSERT_TRUE(Breakpoints::Toggle(file, line, &ok));
    ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
    CallWin::SetStopStatus(35);
    DbgViews::AfterStop();
  }
};

std::string CkPad(std::string s, size_t n) { return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' '); }

// gdb's backtrace of the kit's program at shapes.cpp line 12, on qemu-i386 with its debugging stub
// on a socket of the test's own: each frame's function and, from frame 1 on, its return address.
struct GdbFrame {
  std::string function;
  uint32_t pc = 0;
};
std::vector<GdbFrame> GdbBacktrace(pftest::TempDir& dir) {
  const std::string kit = KIT_DIR;
  const std::string perun = kit.substr(0, kit.rfind('/')) + "/pe-run";
  const std::string socket = dir.host("stub");
  const std::string script = dir.write("bt.gdb", "set pagination off\nset confirm off\nfile " + kit +
                                                      "/hello.exe\ntarget remote " + socket +
                                                      "\nbreak shapes.cpp:12\ncontinue\nbt\nkill\n");
  pftest::RunResult emulator, gdb;
  std::thread target([&] {
    emulator = pftest::Run({"qemu-i386", "-g", socket, perun, kit + "/hello.exe", "hello.exe"}, {.timeoutSeconds = 180});
  });
  if (pftest::WaitUntil([&] { return access(socket.c_str(), F_OK) == 0; }, 120))
    gdb = pftest::Run({"gdb", "-batch", "-nx", "-x", script}, {.timeoutSeconds = 120});
  target.join();
  std::vector<GdbFrame> frames;
  std::istringstream lines(gdb.out);
  for (std::string line; std::getline(lines, line);) {
    // "#0  D::g (this=..., x=0) at ..." or "#1  0x00401234 in kit_shapes (n=3) at ..."
    if (line.size() < 4 || line[0] != '#') continue;
    std::istringstream words(line.substr(line.find(' ')));
    GdbFrame f;
    std::string word;
    words >> word;
    if (word.rfind("0x", 0) == 0) {
      f.pc = uint32_t(std::stoul(word, nullptr, 16));
      words >> word >> word;  // "in", the function
    }
    f.function = word;
    frames.push_back(f);
  }
  return frames;
}

TEST_F(CallViewKit, CallChainListsTheCallsInnermostFirstAsGdbsBacktrace) {
  if (!pftest::HaveTool("gdb") || !pftest::HaveTool("qemu-i386")) GTEST_SKIP() << "gdb or qemu-i386 is not installed";
  const std::vector<GdbFrame> theirs = GdbBacktrace(dir);
  ASSERT_GE(theirs.size(), 3u) << "gdb's backtrace has fewer than three frames";

  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* view = Open(4);
  StopAt("shapes.cpp", 12);
  ASSERT_EQ(CallWin::NativeCount(), theirs.size());
  const std::vector<std::string> lines = ViewHost::Paint(*view, 40);
  ASSERT_EQ(lines.size(), theirs.size());
  for (uint16_t n = 1; n <= theirs.size(); ++n) {
    SCOPED_TRACE(theirs[n - 1].function);
    const uint16_t index = uint16_t(CallList::FirstIndex() + n - 1);
    uint32_t module = 0;
    CallList::GetModule(index, &module);
    std::string moduleName = ModTable::Get(uint16_t(module))->name;
    moduleName = moduleName.substr(moduleName.find_last_of("/\\") + 1);
    // gdb shows a member function's decorated name ("?g@D@@QAEHH@Z"), the view its class and name.
    std::string want = theirs[n - 1].function;
    if (want[0] == '?') {
      const size_t at = want.find('@'), end = want.find("@@");
      want = want.substr(at + 1, end - at - 1) + "::" + want.substr(1, at - 1);
    }
    const std::string ours = CallWin::NativeLine(n);
    EXPECT_EQ(ours, want);
    // The breakpoint column (blank on the current line, the first, and the stop at the breakpoint
    // hit last on the first two entries), the innermost call's marker, the call.
    EXPECT_EQ(view->currentLine, 1);
    EXPECT_EQ(lines[n - 1], std::string(1, n == 2 ? '\x89' : ' ') + std::string(1, n == 1 ? '\x82' : ' ') +
                                CkPad(ours, 20) + " " + CkPad(moduleName, 30));
    if (n > 1) {
      dbg::TargetAddrRec code;
      CallList::GetCodeAddr(index, &code);
      EXPECT_EQ(code.offset, theirs[n - 1].pc);
    }
  }
  EXPECT_EQ(ViewHost::Header(*view), "Status: breakpoint triggered");
}

TEST_F(CallViewKit, CommandsMoveTheViewsToTheCurrentLinesCall) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* calls = Open(4);
  ViewRec* data = Open(5);
  StopAt("shapes.cpp", 12);
  ASSERT_EQ(CallWin::NativeCount(), 3);
  // A new chain is painted.
  EXPECT_NE(calls->dirty, 0u);
  EXPECT_EQ(ViewHost::Header(*data), "D::g");
  // kit_shapes, the call of D::g: its source at its return address, its locals.
  ViewKinds::SetCurrentView(calls);
  calls->currentLine = 2;
  ViewCmdTable::Run(DbgViews::kCallSource);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].second);
  dbg::TargetAddrRec code;
  CallList::GetCodeAddr(uint16_t(CallList::FirstIndex() + 1), &code);
  EXPECT_EQ(opened[0].first, code.offset);
  ViewCmdTable::Run(DbgViews::kCallData);
  EXPECT_EQ(sent, std::vector<unsigned>{208});
  EXPECT_EQ(ViewHost::Header(*data), "kit_shapes");
  std::vector<std::string> locals = ViewHost::Paint(*data, 40);
  ASSERT_FALSE(locals.empty());
  EXPECT_NE(locals[0].find("n "), std::string::npos) << locals[0];
  EXPECT_NE(locals[0].find(" 3 "), std::string::npos) << locals[0];
  ViewCmdTable::Run(DbgViews::kCallAssembly);
  EXPECT_EQ(sent.back(), 205u);
  ViewMgr::ClearRequest();
  ViewCmdTable::Run(DbgViews::kCallCodeAddress);
  EXPECT_TRUE(ViewMgr::PendingRequest().address);
  EXPECT_EQ(ViewMgr::PendingRequest().addr.offset, code.offset);
  // The next stop shows the innermost call's data again.
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  DbgViews::AfterStop();
  EXPECT_EQ(ViewHost::Header(*data), "D::g");
  // The lines of the calls as the source markers ask for them: the stop's line is the innermost
  // call's, the call of D::g in kit_shapes (line 22) an outer call's.
  uint16_t file = 0, line = 0, column = 0;
  CallList::GetSourcePos(CallList::FirstIndex(), &file, &line, &column);
  uint32_t module = 0;
  CallList::GetModule(CallList::FirstIndex(), &module);
  EXPECT_EQ(line, 12);
  EXPECT_EQ(CallWin::CallOnLine(uint16_t(module), file, 12), 1);
  EXPECT_EQ(CallWin::CallOnLine(uint16_t(module), file, 22), 2);
  EXPECT_EQ(CallWin::CallOnLine(uint16_t(module), file, 21), 0);
  // The source window's markers: the stop's line, the outer call's line, a blank elsewhere.
  EXPECT_EQ(SrcWin::LineMarker(uint16_t(module), file, 12), '\x82');
  EXPECT_EQ(SrcWin::LineMarker(uint16_t(module), file, 22), '\x8B');
  EXPECT_EQ(SrcWin::LineMarker(uint16_t(module), file, 21), ' ');
  EXPECT_EQ(SrcWin::LineMarker(uint16_t(module + 1), file, 12), ' ');
}

TEST_F(CallViewKit, ThreadsAreListedFrozenAndThawedThroughTheThreadTable) {
  ASSERT_TRUE(Session::LoadProgram(program, "threads"));
  ViewRec* threads = Open(18);
  EXPECT_EQ(ViewHost::Header(*threads), "    id     stat    prty      esp       eip");
  StopAt("hello.c", 39);
  // The emulator stops only the thread that reported: main goes on from creating the worker into
  // its wait meanwhile, and until it gets there its registers are those of the system call that
  // created the worker (no frame of the program to return to). The table is read again until main
  // waits inside the system's code with its frame pointer at the program's frame.
  ASSERT_TRUE(pftest::WaitUntil([] {
    DbgViews::AfterStop();
    uint16_t count = 0;
    Threads::Count(&count);
    for (uint16_t i = 1; i <= count; ++i) {
      RegSetRec* r = nullptr;
      const ThreadRec* t = Threads::GetThread(i, &r);
      if (t->regs.threadKey == Win32Dbg::CurrentThreadId()) continue;
      uint32_t module = 0;
      ModTable::FindByAddr(dbg::FlatAddr(r->eip), &module);
      return module == 0 && r->ebp > r->esp && r->ebp - r->esp < 0x10000;
    }
    return false;
  })) << "main never reached its wait";
  ASSERT_EQ(threads->lineCount, 2);
  std::vector<std::string> lines = ViewHost::Paint(*threads, 40);
  ASSERT_EQ(lines.size(), 2u);
  // The worker stopped at the breakpoint; main waits for it.
  int stopped = -1;
  for (int i = 0; i < 2; ++i) {
    RegSetRec* regs = nullptr;
    const ThreadRec* t = Threads::GetThread(uint16_t(i + 1), &regs);
    char want[80];
    std::snprintf(want, sizeof want, "%c%08X   Thw  %08X  %08X  %08X", t->regs.threadKey == Win32Dbg::CurrentThreadId() ? 0x82 : ' ',
                  unsigned(t->regs.threadKey), unsigned(t->priority), unsigned(t->regs.esp), unsigned(t->regs.eip));
    EXPECT_EQ(lines[i], want);
    if (lines[i][0] == '\x82') stopped = i + 1;
  }
  ASSERT_NE(stopped, -1);
  const uint16_t other = stopped == 1 ? 2 : 1;
  ViewKinds::SetCurrentView(threads);
  threads->currentLine = other;
  ViewCmdTable::Run(DbgViews::kThreadFreeze);
  lines = ViewHost::Paint(*threads, 40);
  EXPECT_EQ(lines[other - 1].substr(9, 8), "   Frz  ");
  EXPECT_EQ(lines[stopped - 1].substr(9, 8), "   Thw  ");
  ViewCmdTable::Run(DbgViews::kThreadThaw);
  lines = ViewHost::Paint(*threads, 40);
  EXPECT_EQ(lines[other - 1].substr(9, 8), "   Thw  ");
  // Freeze Others from the stopped thread's line freezes the waiting one; Thaw Others thaws it.
  threads->currentLine = uint16_t(stopped);
  ViewCmdTable::Run(DbgViews::kThreadFreezeOthers);
  EXPECT_EQ(ViewHost::Paint(*threads, 40)[other - 1].substr(9, 8), "   Frz  ");
  ViewCmdTable::Run(DbgViews::kThreadThawOthers);
  EXPECT_EQ(ViewHost::Paint(*threads, 40)[other - 1].substr(9, 8), "   Thw  ");
  // Call Chain on the waiting thread: the call list is its own, the call view shown.
  threads->currentLine = other;
  ViewCmdTable::Run(DbgViews::kThreadCalls);
  EXPECT_EQ(sent.back(), 207u);
  EXPECT_EQ(Threads::Selected(), other);
  // (it waits inside the system's code, where the walk has no frames of the program to follow)
  RegSetRec* r = nullptr;
  Threads::GetThread(other, &r);
  ASSERT_GE(CallWin::NativeCount(), 1);
  dbg::TargetAddrRec code;
  CallList::GetCodeAddr(CallList::FirstIndex(), &code);
  EXPECT_EQ(code.offset, r->eip);
  // Thawed, the program runs to its end.
  EXPECT_EQ(Session::GoUntilEnd().kind, Session::Stop::Ended);
  DbgViews::AfterEnd();
  lines = ViewHost::Paint(*threads, 40);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "No threads");
}

// The procedure view's procedures, all modules in module order, against the symbol table of the
// program's image (llvm-nm): every procedure's start address carries a global code symbol of the
// procedure's name (a C name with its leading underscore, a member function decorated); and
// against the converted CodeView symbols as winedump lists them (names and addresses). The ones
// of the call chain are marked; Find, Current Module and the Show commands.
TEST_F(CallViewKit, ProceduresAreTheImagesCodeSymbols) {
  if (!pftest::HaveTool("llvm-nm")) GTEST_SKIP() << "llvm-nm is not installed";
  const pftest::RunResult nm = pftest::Run({"llvm-nm", "--defined-only", dir.host("hello.exe")});
  ASSERT_TRUE(nm.ok()) << nm.out;
  std::multimap<uint32_t, std::string> symbols;
  std::istringstream in(nm.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string address, kind, name;
    if (words >> address >> kind >> name && (kind == "T" || kind == "t"))
      symbols.insert({uint32_t(std::stoul(address, nullptr, 16)), name});
  }
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* procs = Open(10);
  StopAt("shapes.cpp", 12);
  EXPECT_EQ(ViewHost::Header(*procs), "      Procedure            Module     Address     Type");
  const std::vector<std::string> lines = ViewHost::Paint(*procs, 400);
  ASSERT_GE(lines.size(), 8u);
  ASSERT_EQ(lines.size(), procs->lineCount);
  int marked = 0;
  for (uint16_t n = 1; n <= lines.size(); ++n) {
    uint16_t module = 0, proc = 0;
    ASSERT_TRUE(ProcWin::Entry(n, &module, &proc));
    const std::string& name = ModTable::GetProcName(module, proc);
    const uint32_t start = ModTable::GetProcStart(module, proc).offset;
    const std::string& line = lines[n - 1];
    SCOPED_TRACE(line);
    char address[16];
    std::snprintf(address, sizeof address, "  %08X", start);
    // The breakpoint column: the program stands at the breakpoint in D::g; no other holds one.
    EXPECT_EQ(line[0], name == "D::g" ? '\x89' : ' ');
    EXPECT_EQ(line.substr(2, 25), CkPad(ProcWin::ShownName(name), 25));
    EXPECT_EQ(line.substr(37, 10), address);
    marked += line[1] == '\x82';
    bool found = false;
    const auto range = symbols.equal_range(start);
    for (auto it = range.first; it != range.second; ++it) {
      std::string theirs = it->second;
      if (theirs.rfind("??0", 0) == 0) {  // a constructor: "??0D@@..." is D::D
        const std::string cls = theirs.substr(3, theirs.find("@@") - 3);
        theirs = cls + "::" + cls;
      } else if (theirs[0] == '?') {
        const size_t at = theirs.find('@'), end = theirs.find("@@");
        theirs = theirs.substr(at + 1, end - at - 1) + "::" + theirs.substr(1, at - 1);
      } else if (theirs[0] == '_') {
        theirs = theirs.substr(1, theirs.find('@') - 1);
      }
      found |= theirs == name;
    }
    EXPECT_TRUE(found) << name << " has no code symbol at its start address";
  }
  // D::g, kit_shapes and start have frames in the call chain.
  EXPECT_EQ(marked, 3);
  // The same procedures with the same addresses in the CodeView symbols as winedump reads them:
  // "Global-Proc V1: 'name' (0001:offset#size)", the offset into the code section.
  if (pftest::HaveTool("winedump")) {
    const pftest::RunResult dump = pftest::Run({"winedump", "dump", "-j", "debug", dir.host("hello.exe")});
    const pftest::RunResult header = pftest::Run({"winedump", dir.host("hello.exe")});
    std::smatch m;
    const std::string head = header.out;
    uint32_t codeBase = 0;
    if (std::regex_search(head, m, std::regex(R"(image base\s+0x([0-9a-f]+))")))
      codeBase = uint32_t(std::stoul(m[1], nullptr, 16));
    if (std::regex_search(head, m, std::regex(R"(base of code\s+0x([0-9a-f]+))")))
      codeBase += uint32_t(std::stoul(m[1], nullptr, 16));
    std::map<std::string, uint32_t> theirs;
    const std::regex proc(R"((Global|Local)-Proc V1: '([^']*)' \(0001:([0-9a-f]+)#)");
    const std::string text = dump.out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), proc); it != std::sregex_iterator(); ++it)
      theirs[(*it)[2]] = codeBase + uint32_t(std::stoul((*it)[3], nullptr, 16));
    ASSERT_EQ(theirs.size(), lines.size()) << dump.out;
    for (uint16_t n = 1; n <= lines.size(); ++n) {
      uint16_t module = 0, proc = 0;
      ASSERT_TRUE(ProcWin::Entry(n, &module, &proc));
      const std::string& name = ModTable::GetProcName(module, proc);
      ASSERT_TRUE(theirs.count(name)) << name;
      EXPECT_EQ(theirs[name], ModTable::GetProcStart(module, proc).offset) << name;
    }
  }
  // The second procedure whose name starts with "kit" or "d"; Current Module lists shapes.cpp's.
  const uint16_t divide = ProcWin::Find("DIV*", false, 1);
  ASSERT_NE(divide, 0);
  uint16_t module = 0, proc = 0;
  ASSERT_TRUE(ProcWin::Entry(divide, &module, &proc));
  EXPECT_EQ(ModTable::GetProcName(module, proc), "divide");
  EXPECT_EQ(ProcWin::Find("divide", false, 2), 0);
  EXPECT_NE(ProcWin::Find("shapes", true, 1), 0);
  ViewKinds::SetCurrentView(procs);
  ViewCmdTable::Run(DbgViews::kProcCurrentModule);
  uint32_t innermost = 0;
  CallList::GetModule(CallList::FirstIndex(), &innermost);
  EXPECT_EQ(procs->lineCount, ModTable::GetProcCount(uint16_t(innermost)));
  ASSERT_TRUE(ProcWin::Entry(1, &module, &proc));
  EXPECT_EQ(module, uint16_t(innermost));
  ViewCmdTable::Run(DbgViews::kProcAllModules);
  EXPECT_EQ(procs->lineCount, lines.size());
  // Show Local Data on a procedure without a frame is refused; on kit_shapes the data view shows
  // its locals.
  procs->currentLine = divide;
  ViewMgr::ClearRequest();
  ViewCmdTable::Run(DbgViews::kProcLocalData);
  EXPECT_TRUE(ViewMgr::PendingRequest().error);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 62);
  ViewRec* data = Open(5);
  procs->currentLine = ProcWin::Find("kit_shapes", false, 1);
  ASSERT_NE(procs->currentLine, 0);
  ViewKinds::SetCurrentView(procs);
  ViewCmdTable::Run(DbgViews::kProcLocalData);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), 208u);
  EXPECT_EQ(ViewHost::Header(*data), "kit_shapes");
  // Show All: its source at the procedure's start, its data and its assembly, no window brought
  // forward.
  sent.clear();
  ViewCmdTable::Run(DbgViews::kProcAll);
  ASSERT_TRUE(ProcWin::Entry(procs->currentLine, &module, &proc));
  const uint32_t start = ModTable::GetProcStart(module, proc).offset;
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().first, start);
  EXPECT_EQ(AsmWin::Address().offset, start);
  EXPECT_TRUE(sent.empty());
  // Show Global Data on divide (off the call chain): the data view shows its module's globals;
  // Show All on it shows them as well, without an error; Show Local Data goes back to a call.
  auto shown = [&] {
    std::string text;
    for (const std::string& l : ViewHost::Paint(*data, 30)) text += l + "\n";
    return text;
  };
  procs->currentLine = divide;
  ViewKinds::SetCurrentView(procs);
  ViewCmdTable::Run(DbgViews::kProcGlobalData);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), 208u);
  EXPECT_NE(shown().find("g_watched"), std::string::npos) << shown();
  EXPECT_EQ(shown().find("obj"), std::string::npos) << shown();
  procs->currentLine = ProcWin::Find("kit_shapes", false, 1);
  ViewKinds::SetCurrentView(procs);
  ViewCmdTable::Run(DbgViews::kProcLocalData);
  EXPECT_EQ(ViewHost::Header(*data), "kit_shapes");
  EXPECT_NE(shown().find("obj"), std::string::npos) << shown();
  EXPECT_EQ(shown().find("g_watched"), std::string::npos) << shown();
  procs->currentLine = divide;
  ViewKinds::SetCurrentView(procs);
  ViewMgr::ClearRequest();
  ViewCmdTable::Run(DbgViews::kProcAll);
  EXPECT_FALSE(ViewMgr::PendingRequest().error);
  EXPECT_NE(shown().find("g_watched"), std::string::npos) << shown();
}

// The assembly view's header at a stop in the kit's program: the module by its file name (the
// symbols name it by its full path), the procedure, and the whole instruction of the current line,
// so that the operands are not pushed out of the window by a long folder.
TEST_F(CallViewKit, AssemblyHeaderNamesTheFileProcedureAndWholeInstruction) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* code = Open(8);
  code->lastLine = 30;
  StopAt("hello.c", 30);
  ViewMgr::RefreshKinds(1u << 8);
  const AsmWin::AsmLineRec* line = AsmWin::Line(code->currentLine);
  ASSERT_NE(line, nullptr);
  uint16_t length = 0;
  char text[264] = {};
  Disasm::InstructionAt(line->address, &length, nullptr, 0, text, 260, false, nullptr, 0);
  ASSERT_NE(std::string(text).find(','), std::string::npos) << text;  // an instruction with operands
  EXPECT_EQ(ViewHost::Header(*code), std::string("hello.c.add     ") + text);
}

// The assembly view's breakpoint column on the kit's program: the instruction the program stopped
// at by its breakpoint carries the stop-at-breakpoint marker before the execution marker, the
// first instruction of another line with a breakpoint the breakpoint marker, other lines (and the
// source lines of the mixed listing, which share their instruction's address) none; taking the
// breakpoint away clears its marker.
// Away from the breakpoint (one line stepped on in D::g) the views mark where breakpoints lie: the
// call whose procedure holds one, the procedure, its module; at the breakpoint the stop itself.
TEST_F(CallViewKit, BreakpointColumnsOfTheCallProcedureAndModuleViews) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* calls = Open(4);
  ViewRec* procs = Open(10);
  StopAt("shapes.cpp", 12);
  uint32_t withFile = 0;  // the module, its source file in the high word
  uint16_t proc = 0;
  CallList::GetModule(CallList::FirstIndex(), &withFile);
  const uint16_t module = uint16_t(withFile & 0xFFFF);
  CallList::GetProc(CallList::FirstIndex(), &proc);
  const uint32_t stop = AsmWin::ExecAddress().offset;
  uint16_t other = 0;
  ModTable::FindByName("hello.c", &other);
  struct Case {
    const char* what;
    char procedure, module, entry1, entry2, entry2Current;
  } cases[] = {
      {"at the breakpoint", '\x89', '\x89', '\x89', '\x89', ' '},
      {"a line on", '\x84', '\x86', '\x86', ' ', ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.procedure == '\x84') {
      ASSERT_EQ(Session::StepOver().kind, Session::Stop::Step);
      DbgViews::AfterStop();
    }
    const uint32_t exec = AsmWin::ExecAddress().offset;
    EXPECT_EQ(exec == stop, c.procedure == '\x89');
    EXPECT_EQ(BptWin::ProcedureMarker(module, proc, exec), c.procedure);
    EXPECT_EQ(BptWin::ModuleMarker(module, exec), c.module);
    if (other && other != module) {
      EXPECT_EQ(BptWin::ModuleMarker(other, exec), ' ');
    }
    EXPECT_EQ(BptWin::CallMarker(1, false, module, proc, exec), c.entry1);
    EXPECT_EQ(BptWin::CallMarker(1, true, module, proc, exec), ' ');
    uint32_t outerModule = 0;
    uint16_t outerProc = 0;
    CallList::GetModule(uint16_t(CallList::FirstIndex() + 1), &outerModule);
    CallList::GetProc(uint16_t(CallList::FirstIndex() + 1), &outerProc);
    EXPECT_EQ(BptWin::CallMarker(2, false, uint16_t(outerModule), outerProc, exec), c.entry2);
    EXPECT_EQ(BptWin::CallMarker(2, true, uint16_t(outerModule), outerProc, exec), c.entry2Current);
    // As the views paint them: the innermost call's line (the current one) and D::g's.
    const std::vector<std::string> chain = ViewHost::Paint(*calls, 10);
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0].substr(0, 2), std::string(" \x82"));
    EXPECT_EQ(chain[1][0], c.entry2);
    const std::vector<std::string> lines = ViewHost::Paint(*procs, 400);
    for (uint16_t n = 1; n <= lines.size(); ++n) {
      uint16_t m = 0, p = 0;
      ASSERT_TRUE(ProcWin::Entry(n, &m, &p));
      EXPECT_EQ(lines[n - 1][0], m == module && p == proc ? c.procedure : ' ') << lines[n - 1];
    }
  }
  // The module view's second column follows the stepping switch of the module.
  EXPECT_EQ(BptWin::SteppingMarker(module), ModTable::IsSteppable(module) ? '\x88' : ' ');
  EXPECT_EQ(BptWin::SteppingMarker(0), ' ');
  // The module view's marker column: the innermost call's module is in the call chain; no module
  // number is none.
  EXPECT_EQ(ModWin::Marker(module), '\x82');
  EXPECT_EQ(ModWin::Marker(0), ' ');
}

TEST_F(CallViewKit, AssemblyBreakpointColumnMarksTheBreakpoints) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* code = Open(8);
  code->lastLine = 100;
  StopAt("hello.c", 30);
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("hello.c", 31, &ok));
  uint32_t at31 = 0;
  uint16_t module = 0;
  ASSERT_TRUE(Session::LineAddress("hello.c", 31, &at31, &module));
  ViewMgr::RefreshKinds(1u << 8);
  auto markers = [&] {
    std::map<uint32_t, std::string> byAddress;
    const std::vector<std::string> lines = ViewHost::Paint(*code, 100);
    for (int n = 1; n <= int(lines.size()) && n <= AsmWin::kLines; ++n) {
      const AsmWin::AsmLineRec* l = AsmWin::Line(n);
      if (!l || l->length == 0 || lines[size_t(n - 1)].size() < 2) continue;
      byAddress[l->address.offset] = lines[size_t(n - 1)].substr(0, 2);
    }
    return byAddress;
  };
  const uint32_t eip = AsmWin::Line(code->currentLine)->address.offset;
  std::map<uint32_t, std::string> m = markers();
  ASSERT_TRUE(m.count(eip) && m.count(at31));
  EXPECT_EQ(m[eip], std::string(1, AsmWin::kMarkStopAtBreakpoint) + AsmWin::kMarkExec);
  EXPECT_EQ(m[at31], std::string(1, AsmWin::kMarkBreakpoint) + " ");
  int marked = 0;
  for (const auto& [address, two] : m) marked += two[0] != ' ';
  EXPECT_EQ(marked, 2);
  ASSERT_FALSE(Breakpoints::Toggle("hello.c", 31, &ok));
  m = markers();
  EXPECT_EQ(m[at31], "  ");
}

}  // namespace
