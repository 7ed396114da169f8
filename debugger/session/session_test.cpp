// The debug session control on the test kit's program under the emulator back end: the start's
// refusals, line breakpoints, the source-line steps, the breakpoint file across two loads, and
// the breakpoint kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "dbg/dbgoptions.h"
#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/dlllist.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "nativestart.h"
#include "pftest.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/modtable.h"

namespace {

// A 16-bit word of a breakpoint file, low byte first.
void u16(std::string& o, uint16_t v) {
  o += char(v & 0xFF);
  o += char(v >> 8);
}

struct Seen {
  std::vector<std::string> errors, status, boxes, log, logLines;
};

class SessionKit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    nativestart::Start();
    Session::SetHost({[this](int, const std::string& t) { seen.errors.push_back(t); },
                      [this](const std::string& t) { seen.status.push_back(t); },
                      [this](const std::string& t) { seen.boxes.push_back(t); },
                      [this](const std::string& t) { seen.log.push_back(t); },
                      [this](const std::string& t) { seen.logLines.push_back(t); }});
    // The program in a folder of the test's own (its breakpoint file goes beside it); a name
    // with a blank, which is never split.
    std::ifstream in(std::string(KIT_DIR) + "/hello.exe", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    dir.write("my progs/hello.exe", bytes.str());
    program = dir.win("my progs\\hello.exe");
  }
  void TearDown() override { Session::EndProgram(); }

  pftest::TempDir dir;
  std::string program;
  Seen seen;
};

TEST_F(SessionKit, RefusesAMissingFileAndAFileThatIsNoWin32Program) {
  EXPECT_FALSE(Session::LoadProgram(dir.win("tp.exe"), ""));
  ASSERT_EQ(seen.errors.size(), 1u);
  EXPECT_EQ(seen.errors[0], "Executable \"" + [&] {
    std::string u = dir.win("TP.EXE");
    for (char& c : u) c = char(toupper(uint8_t(c)));
    return u;
  }() + "\" not found (try rebuilding project).");
  dir.write("notpe.exe", "MZ this is no program at all, only some text of some length for the header's fields..");
  dir.write("text.exe", "hello");
  EXPECT_EQ(Session::ExeKind(dir.win("notpe.exe")), 2);
  EXPECT_EQ(Session::ExeKind(dir.win("text.exe")), 0);
  EXPECT_EQ(Session::ExeKind(program), 4);
  // Every cut of the program is no Win32 program: its header's offset or signature lies beyond
  // the cut (or there is no header at all).
  {
    std::ifstream in(std::string(KIT_DIR) + "/hello.exe", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 0x40u);
    const uint32_t pe = uint8_t(whole[0x3C]) | uint8_t(whole[0x3D]) << 8;
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(0x3F), size_t(0x40), size_t(pe), size_t(pe + 1)}) {
      dir.write("cut.exe", whole.substr(0, n));
      EXPECT_EQ(Session::ExeKind(dir.win("cut.exe")), n >= 2 ? 2 : 0) << n;
    }
    dir.write("cut.exe", whole.substr(0, pe + 2));
    EXPECT_EQ(Session::ExeKind(dir.win("cut.exe")), 4);
  }
  EXPECT_FALSE(Session::LoadProgram(dir.win("notpe.exe"), ""));
  ASSERT_EQ(seen.errors.size(), 2u);
  EXPECT_EQ(seen.errors[1], "This debugger can only debug Win32 applications.");
  EXPECT_FALSE(Session::Loaded());
  EXPECT_FALSE(dbg::ProgramLoaded);
}

TEST_F(SessionKit, StopsAtALineBreakpointStepsIntoOverAndOutAndRunsToTheEnd) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  EXPECT_TRUE(Session::HasDebugInfo());
  ASSERT_FALSE(seen.status.empty());
  EXPECT_EQ(seen.status[0].rfind("Reading symbolic information: ", 0), 0u) << seen.status[0];
  EXPECT_TRUE(seen.boxes.empty());
  // No main in the kit's program: it stands at its entry.
  EXPECT_EQ(Session::RunToMain().kind, Session::Stop::Step);

  bool ok = false;
  EXPECT_TRUE(Breakpoints::Toggle("hello.c", 82, &ok));
  EXPECT_TRUE(ok);
  EXPECT_FALSE(Breakpoints::Toggle("HELLO.C", 28, &ok));  // a blank line has no code
  EXPECT_FALSE(ok);
  Session::StopInfo s = Session::Go();
  ASSERT_EQ(s.kind, Session::Stop::Breakpoint);
  Session::Where w = Session::Position();
  EXPECT_EQ(w.line, 82);
  EXPECT_EQ(w.proc, "start");

  // Into add (its first line), out to the caller, over the rest of line 82.
  s = Session::StepInto();
  ASSERT_EQ(s.kind, Session::Stop::Step);
  w = Session::Position();
  EXPECT_EQ(w.proc, "add");
  EXPECT_EQ(w.line, 29);
  s = Session::StepOver();
  EXPECT_EQ(Session::Position().line, 30);
  s = Session::StepOut();
  ASSERT_EQ(s.kind, Session::Stop::Step);
  w = Session::Position();
  EXPECT_EQ(w.proc, "start");
  EXPECT_EQ(w.line, 82);
  s = Session::StepOver();
  ASSERT_EQ(s.kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().line, 83);
  // Over a call into the system (the import thunk of OutputDebugStringA) stays in start.
  s = Session::StepOver();
  EXPECT_EQ(Session::Position().line, 84);
  EXPECT_EQ(Session::Position().proc, "start");
  ASSERT_FALSE(seen.log.empty());
  EXPECT_EQ(seen.log.back(), "hi");
  s = Session::Go();
  EXPECT_EQ(s.kind, Session::Stop::Ended);
  EXPECT_EQ(s.exitCode, 7u);
  EXPECT_FALSE(Session::Loaded());
}

// The assembly view's steps: one instruction, over a call the whole call; and the mixed listing
// at the start of add: its header, its first source line, then its first instruction, the first
// two of length 0 so that the same address is asked again.
TEST_F(SessionKit, StepsByInstructionAndListsSourceLinesBetweenTheInstructions) {
  std::ifstream src(std::string(KIT_SOURCE_DIR) + "/hello.c", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(src, l);) lines.push_back(l.empty() || l.back() != '\r' ? l : l.substr(0, l.size() - 1));
  ASSERT_GT(lines.size(), 30u);
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  bool ok = false;
  Breakpoints::Toggle("hello.c", 82, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  // Line 82: mov [esp],2; mov [esp+4],3; call add; cmp eax,5 ...
  const uint32_t at = Session::Position().eip;
  ASSERT_EQ(Session::StepInstructionInto().kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().eip, at + 7);
  ASSERT_EQ(Session::StepInstructionOver().kind, Session::Stop::Step);
  const uint32_t call = Session::Position().eip;
  EXPECT_EQ(call, at + 15);
  ASSERT_EQ(Session::StepInstructionOver().kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().eip, call + 5);  // the call ran whole
  EXPECT_EQ(Session::Position().proc, "start");

  int opened = 0;
  Disasm::SourceFiles files;
  files.open = [&](std::string& name) -> void* {
    ++opened;
    return name.find("hello.c") != std::string::npos || name.find("HELLO.C") != std::string::npos ? &lines : nullptr;
  };
  files.getLine = [](void* h, int index) -> const char* {
    auto* v = static_cast<std::vector<std::string>*>(h);
    return index >= 0 && size_t(index) < v->size() ? (*v)[size_t(index)].c_str() : nullptr;
  };
  files.close = [](void*) {};
  Disasm::SetSourceFiles(files);
  Disasm::Options() = Disasm::kMixedSource;
  Disasm::SetListState(Disasm::LookUp);
  Disasm::BeginListing();
  const dbg::TargetAddrRec add = dbg::FlatAddr(0x401020);
  uint16_t length = 9;
  uint8_t code[16] = {};
  char address[32] = {}, text[264] = {};
  Disasm::ListLine(add, &length, code, 16, address, 31, text, 260);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(text, "add:");
  EXPECT_EQ(std::string(address), std::string(9, ' ') + "\x81");
  Disasm::ListLine(add, &length, code, 16, address, 31, text, 260);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(std::string(address), "      29 \x81");
  EXPECT_EQ(std::string(text), lines[28]);
  Disasm::ListLine(add, &length, code, 16, address, 31, text, 260);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(code[0], 0x55);
  EXPECT_EQ(std::string(text).substr(0, 4), "PUSH");
  EXPECT_EQ(std::string(address).substr(0, 8), "00401020");
  // The next address inside the line: only its instruction.
  Disasm::ListLine(dbg::FlatAddr(0x401021), &length, code, 16, address, 31, text, 260);
  EXPECT_GT(length, 0);
  Disasm::EndListing();
  EXPECT_EQ(opened, 1);
  // Without Source no file is opened and the instruction comes at once.
  Disasm::Options() = 0;
  Disasm::SetListState(Disasm::LookUp);
  Disasm::BeginListing();
  Disasm::ListLine(add, &length, code, 16, address, 31, text, 260);
  EXPECT_EQ(length, 1);
  Disasm::EndListing();
  EXPECT_EQ(opened, 1);
  Disasm::SetSourceFiles({});
}

// The mixed listing over the whole code of hello.c, listed as the assembly view lists (at most
// 100 lines a listing, each listing going on where the last ended): the source line numbers
// shown, and the addresses they stand before, are those of the line table llvm-dwarfdump reads in
// the object the program was linked from (its code at the start of the program's code section).
TEST_F(SessionKit, TheMixedListingsLineNumbersAgreeWithTheObjectsLineTable) {
  const std::string dwarfdump = "/usr/bin/llvm-dwarfdump-14";
  if (access(dwarfdump.c_str(), X_OK) != 0) GTEST_SKIP() << "llvm-dwarfdump-14 is missing (scripts/dev setup installs llvm-14)";
  pftest::RunResult dumped = pftest::Run({dwarfdump, "--debug-line", std::string(KIT_DIR) + "/hello.obj"});
  ASSERT_TRUE(dumped.ok());
  // "0xADDRESS LINE COLUMN ..." rows; the first row at an address counts, line 0 rows show nothing.
  std::map<uint32_t, uint16_t> want;
  uint32_t end = 0;
  std::istringstream rows(dumped.out);
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("0x", 0) != 0) continue;
    std::istringstream words(row);
    std::string address;
    unsigned line = 0;
    words >> address >> line;
    const uint32_t at = 0x401000 + uint32_t(std::stoul(address, nullptr, 16));
    if (row.find("end_sequence") != std::string::npos) {
      end = at;
      continue;
    }
    if (line && !want.count(at)) want[at] = uint16_t(line);
  }
  ASSERT_GT(want.size(), 20u);
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  Disasm::SourceFiles files;
  static char someLine[] = "(source)";
  files.open = [](std::string&) -> void* { return someLine; };
  files.getLine = [](void*, int) -> const char* { return someLine; };
  files.close = [](void*) {};
  Disasm::SetSourceFiles(files);
  Disasm::Options() = Disasm::kMixedSource;
  std::map<uint32_t, uint16_t> shown;
  dbg::TargetAddrRec at = dbg::FlatAddr(0x401000);
  while (at.offset < end) {
    Disasm::SetListState(Disasm::LookUp);
    Disasm::BeginListing();
    for (int n = 0; n < 100 && at.offset < end; ++n) {
      uint16_t length = 0;
      uint8_t code[16];
      char address[32] = {}, text[264] = {};
      Disasm::ListLine(at, &length, code, 16, address, 31, text, 260);
      const std::string column = address;
      if (length == 0 && column.find_first_not_of(' ') != std::string::npos && column[column.find_first_not_of(' ')] != '\x81') {
        // A listing that starts where the last one ended after a source line shows it again.
        if (n > 1 || !shown.count(at.offset)) {
          EXPECT_FALSE(shown.count(at.offset)) << std::hex << at.offset << ": a second source line";
        }
        shown[at.offset] = uint16_t(std::stoul(column));
        EXPECT_STREQ(text, someLine);
      }
      at.offset += length;
    }
    Disasm::EndListing();
  }
  Disasm::Options() = 0;
  Disasm::SetSourceFiles({});
  std::ostringstream differ;
  for (const auto& [a, line] : want)
    if (!shown.count(a) || shown[a] != line)
      differ << std::hex << a << std::dec << ": line " << line << ", shown " << (shown.count(a) ? shown[a] : 0) << "\n";
  for (const auto& [a, line] : shown)
    if (!want.count(a)) differ << std::hex << a << std::dec << ": shown " << line << ", not in the table\n";
  EXPECT_EQ(differ.str(), "");
  Session::EndProgram();
}

// Set next statement: at the entry the program is made to go on at add's first instruction; the
// stop's position follows, the next instruction step starts there, and without a program nothing
// is set. Run to main with the start-up setting leaves a program without main at its entry.
TEST_F(SessionKit, SetNextStatementMovesTheExecutionPoint) {
  EXPECT_FALSE(Session::SetProgramCounter(0x401020));
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  const uint32_t entry = Session::Position().eip;
  EXPECT_EQ(Session::RunToMain(true).kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().eip, entry);
  EXPECT_TRUE(Breakpoints::All().empty());
  ASSERT_TRUE(Session::SetProgramCounter(0x401020));
  Session::Where w = Session::Position();
  EXPECT_EQ(w.eip, 0x401020u);
  EXPECT_EQ(w.proc, "add");
  EXPECT_EQ(w.line, 29);
  // PUSH EBP, then MOV EBP,ESP: the step ran from the new point.
  ASSERT_EQ(Session::StepInstructionInto().kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().eip, 0x401021u);
  Session::EndProgram();
}

TEST_F(SessionKit, TheBreakpointFileKeepsTheBreakpointsForTheNextLoadUnlessItsReadIsSuppressed) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("hello.c", 30, &ok));
  const uint32_t at = Breakpoints::All()[0].address;
  Session::EndProgram();
  EXPECT_FALSE(Session::Loaded());
  const std::string file = dir.read("my progs/hello.BPT");
  ASSERT_GE(file.size(), 5u);
  EXPECT_EQ(file.substr(0, 3), std::string("\x6D\x73\x0C", 3));

  // A second start while the first program is alive ends it first, and reads the file.
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ASSERT_EQ(Breakpoints::All().size(), 1u);
  EXPECT_EQ(Breakpoints::All()[0].address, at);
  EXPECT_EQ(Breakpoints::All()[0].line, 30);
  Session::StopInfo s = Session::Go();
  ASSERT_EQ(s.kind, Session::Stop::Breakpoint);
  EXPECT_EQ(Session::Position().line, 30);
  Session::EndProgram();

  ASSERT_TRUE(Session::LoadProgram(program, "", false));
  EXPECT_TRUE(Breakpoints::All().empty());
  Session::EndProgram();
  // The file was still written at the end (now without breakpoints).
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  EXPECT_TRUE(Breakpoints::All().empty());
}

// The program loads the kit's DLL: with the ask-for-DLL setting on the run stops there, says which
// DLL came and reads its debug information, and the program runs on to the end; with it off the
// load passes by.
TEST_F(SessionKit, ALoadedDllStopsTheRunWhenTheAskForDllSettingIsOn) {
  std::ifstream in(std::string(KIT_DIR) + "/kitdll.dll", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  ASSERT_FALSE(bytes.str().empty());
  dir.write("my progs/kitdll.dll", bytes.str());
  const bool saved = DbgOptions::Get().askDll;
  for (const bool ask : {true, false}) {
    SCOPED_TRACE(ask ? "ask for DLLs" : "no asking");
    DbgOptions::Get().askDll = ask;
    ASSERT_TRUE(Session::LoadProgram(program, "dll"));
    // The DLL's lines are unknown before the program loads it.
    bool ok = false;
    EXPECT_FALSE(Breakpoints::Toggle("kitdll.c", 4, &ok));
    Session::StopInfo s = Session::Go();
    if (ask) {
      ASSERT_EQ(s.kind, Session::Stop::DllLoaded);
      EXPECT_EQ(s.note, "KITDLL: loaded");
      EXPECT_TRUE(Session::Loaded());
      // Its debug information was read: a line of the DLL takes a breakpoint, where the next Go
      // stops, in the DLL's procedure.
      ASSERT_TRUE(Breakpoints::Toggle("kitdll.c", 4, &ok));
      ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
      EXPECT_EQ(Session::Position().proc, "kit_add");
      EXPECT_EQ(Session::Position().line, 4);
      s = Session::Go();
    }
    ASSERT_EQ(s.kind, Session::Stop::Ended) << s.note;
    // The program checks the DLL's function: it ends with 7, or with 1 when the DLL failed it.
    EXPECT_EQ(s.exitCode, 7u);
  }
  DbgOptions::Get().askDll = saved;
}

// A DLL the debugging options name is read when the program starts: its lines take breakpoints
// before the program loads it (the run does not stop for the load, asking is off), the
// breakpoint acts in the DLL once it is there, and when the DLL goes its record stays, not in
// memory, with its breakpoint kept and no longer planted.
TEST_F(SessionKit, ADllNamedByTheOptionsTakesBreakpointsBeforeItIsLoadedAndKeepsThemWhenItGoes) {
  std::ifstream in(std::string(KIT_DIR) + "/kitdll.dll", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  ASSERT_FALSE(bytes.str().empty());
  dir.write("my progs/kitdll.dll", bytes.str());
  DbgOptions::Settings saved = DbgOptions::Get();
  DbgOptions::Get().askDll = false;
  DbgOptions::Get().allDlls = false;
  DbgOptions::Get().dlls = {"KITDLL.DLL", "NOSUCH.DLL", "HELLO.EXE"};
  ASSERT_TRUE(Session::LoadProgram(program, "dll"));
  auto kitdll = []() -> const DllList::LoadedModuleRec* {
    for (const auto* r : DllList::Records())
      if (DllList::BaseName(r->fileName) == "KITDLL") return r;
    return nullptr;
  };
  // The missing file and the program itself were left out.
  ASSERT_EQ(DllList::Records().size(), 1u);
  ASSERT_NE(kitdll(), nullptr);
  EXPECT_TRUE(kitdll()->loaded);
  EXPECT_TRUE(kitdll()->notInMemory);
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("kitdll.c", 4, &ok));
  ASSERT_TRUE(Breakpoints::Toggle("hello.c", 86, &ok));
  Session::StopInfo s = Session::Go();
  ASSERT_EQ(s.kind, Session::Stop::Breakpoint) << s.note;
  EXPECT_EQ(Session::Position().proc, "kit_add");
  EXPECT_EQ(Session::Position().line, 4);
  ASSERT_NE(kitdll(), nullptr);
  EXPECT_FALSE(kitdll()->notInMemory);
  EXPECT_NE(kitdll()->image, 0u);
  // After FreeLibrary: the record is there, not in memory, and the DLL's breakpoint is kept.
  s = Session::Go();
  ASSERT_EQ(s.kind, Session::Stop::Breakpoint) << s.note;
  EXPECT_EQ(Session::Position().line, 86);
  ASSERT_NE(kitdll(), nullptr);
  EXPECT_TRUE(kitdll()->notInMemory);
  EXPECT_EQ(kitdll()->image, 0u);
  EXPECT_EQ(Breakpoints::All().size(), 2u);
  s = Session::Go();
  ASSERT_EQ(s.kind, Session::Stop::Ended) << s.note;
  EXPECT_EQ(s.exitCode, 7u);
  DbgOptions::Get() = saved;
}

TEST_F(SessionKit, ACountedBreakpointActsFromItsLimitOnAndALogOnlyOneLetsTheProgramRun) {
  ASSERT_TRUE(Session::LoadProgram(program, "bench"));
  uint32_t addr = 0;
  uint16_t module = 0;
  ASSERT_TRUE(Session::LineAddress("hello.c", 27, &addr, &module));
  Breakpoints::BreakRec counted;
  counted.module = module;
  counted.address = addr;
  counted.line = 27;
  counted.limit = 3;
  ASSERT_TRUE(Breakpoints::SetCode(counted));
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  EXPECT_EQ(Breakpoints::All()[0].hits, 3);
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  EXPECT_EQ(Breakpoints::All()[0].hits, 4);
  Breakpoints::DeleteAllCode();
  Breakpoints::BreakRec log = counted;
  log.limit = 0;
  log.flags = Breakpoints::kLog;
  log.logText = "marked";
  ASSERT_TRUE(Breakpoints::SetCode(log));
  Session::StopInfo s = Session::Go();
  EXPECT_EQ(s.kind, Session::Stop::Ended);
  // 10,000 calls, four of them stopped at or passed before the log-only breakpoint was set; the
  // texts are the debugger's log lines, not debug texts of the program.
  EXPECT_EQ(seen.logLines.size(), 10000u - 4u);
  EXPECT_EQ(seen.logLines.back(), "-- marked");
  EXPECT_EQ(std::count(seen.log.begin(), seen.log.end(), "-- marked"), 0);
}

// A breakpoint file from elsewhere: its texts are kept up to 255 characters, and a file that ends
// inside a record gives no breakpoints at all.
TEST_F(SessionKit, TheBreakpointFilesTextsAreBoundedAndACutFileIsRefused) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  const uint16_t size = uint16_t(ModTable::GetTotalSize(1) & 0xFFFF);
  const bool steppable = ModTable::IsSteppable(1);
  Session::EndProgram();
  std::string f("\x6D\x73\x0C", 3);
  u16(f, 1);                  // one module record
  f += '\0';                  // by number
  u16(f, 1);                  // module 1
  u16(f, 1);                  // source-file part
  f += char(steppable ? 1 : 0);
  u16(f, size);
  u16(f, 1);                  // one entry
  u16(f, 30);                 // line 30
  u16(f, 0);                  // limit
  f += std::string(1000, 'c') + '\0';  // condition
  f += '\0';                  // action
  f += std::string(300, 'l') + '\0';   // log text
  f += char(Breakpoints::kLog);
  u16(f, 0);
  dir.write("my progs/hello.BPT", f);
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ASSERT_EQ(Breakpoints::All().size(), 1u);
  EXPECT_EQ(Breakpoints::All()[0].line, 30);
  EXPECT_EQ(Breakpoints::All()[0].condition, std::string(255, 'c'));
  EXPECT_EQ(Breakpoints::All()[0].logText, std::string(255, 'l'));
  Session::EndProgram();
  // Written back, the log text keeps 80 characters.
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ASSERT_EQ(Breakpoints::All().size(), 1u);
  EXPECT_EQ(Breakpoints::All()[0].logText, std::string(80, 'l'));
  Session::EndProgram();
  dir.write("my progs/hello.BPT", f.substr(0, f.size() - 40));
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  EXPECT_TRUE(Breakpoints::All().empty());
}

// The store numbers its breakpoints module by module and each module's by address, whatever order
// they were set in; a source line with a disabled and an enabled breakpoint answers the enabled one.
TEST(BreakpointStore, NumbersByModuleThenAddressAndALineAnswersItsEnabledBreakpoint) {
  Breakpoints::DeleteAllCode();
  const struct {
    uint16_t module;
    uint32_t address;
    uint16_t line;
  } set[] = {{2, 0x2000, 20}, {2, 0x1000, 10}, {1, 0x5000, 50}, {2, 0x3000, 10}};
  for (const auto& each : set) {
    Breakpoints::BreakRec r;
    r.module = each.module;
    r.address = each.address;
    r.line = each.line;
    ASSERT_TRUE(Breakpoints::SetCode(r));
  }
  std::vector<uint32_t> order;
  for (const Breakpoints::BreakRec& b : Breakpoints::All()) order.push_back(b.address);
  EXPECT_EQ(order, (std::vector<uint32_t>{0x5000, 0x1000, 0x2000, 0x3000}));
  ASSERT_TRUE(Breakpoints::SetEnabled(0x1000, false));
  ASSERT_NE(Breakpoints::AtLine(2, 10), nullptr);
  EXPECT_EQ(Breakpoints::AtLine(2, 10)->address, 0x3000u);
  ASSERT_TRUE(Breakpoints::SetEnabled(0x3000, false));
  ASSERT_NE(Breakpoints::AtLine(2, 10), nullptr);
  EXPECT_EQ(Breakpoints::AtLine(2, 10)->address, 0x1000u);
  EXPECT_EQ(Breakpoints::AtLine(1, 10), nullptr);
  Breakpoints::DeleteAllCode();
  EXPECT_EQ(Breakpoints::AtLine(2, 20), nullptr);
}

// The breakpoint file is outside bytes: a file cut anywhere, or one whose counts promise more
// records than it holds, is refused whole (nothing of it is taken), as are other files.
TEST(BreakpointFile, RefusesEveryCutAndEveryFileThatIsNotOne) {
  pftest::TempDir dir;
  const std::string program = dir.win("prog.exe");
  const bool wasEnabled = BptFile::ReadEnabled();
  BptFile::SetReadEnabled(true);
  std::string f("\x6D\x73\x0C", 3);
  u16(f, 2);                         // two module records
  f += '\x01';                       // by name
  f += "kitdll.dll";
  f += '\0';
  u16(f, 1);                         // one entry
  u16(f, 0);                         // at an address: module, file, procedure, offset
  u16(f, 2);
  u16(f, 1);
  u16(f, 7);
  u16(f, 0x1000);
  u16(f, 0x0040);
  u16(f, 3);                         // limit
  f += std::string(400, 'c') + '\0';  // condition, longer than is kept
  f += std::string("a\0", 2);         // action
  f += '\0';                         // log text
  f += '\x01';                       // flags
  u16(f, 0);                         // message
  f += '\0';                         // by number
  u16(f, 1);                         // module 1
  u16(f, 1);                         // part
  f += '\x01';                       // steppable
  u16(f, 120);                       // size
  u16(f, 0);                         // no entries
  dir.write("prog.BPT", f);
  ASSERT_TRUE(BptFile::Read(program));
  for (size_t n = 0; n < f.size(); ++n) {
    dir.write("prog.BPT", f.substr(0, n));
    EXPECT_FALSE(BptFile::Read(program)) << "cut after " << n << " bytes";
  }
  struct Case {
    const char* what;
    size_t at;
    char byte;
  };
  const Case kNotOnes[] = {
      {"another signature", 0, '\x6E'},
      {"another version", 2, '\x0B'},
      {"more module records than it holds", 3, '\x03'},
      {"more entries than the record holds", 17, '\x02'},
  };
  for (const Case& c : kNotOnes) {
    std::string g = f;
    g[c.at] = c.byte;
    dir.write("prog.BPT", g);
    EXPECT_FALSE(BptFile::Read(program)) << c.what;
  }
  dir.write("prog.BPT", std::string(4096, '\xFF'));
  EXPECT_FALSE(BptFile::Read(program));
  // No file at all is no breakpoint file either.
  EXPECT_FALSE(BptFile::Read(dir.win("other.exe")));
  BptFile::SetReadEnabled(wasEnabled);
}

TEST_F(SessionKit, ABreakpointForOneThreadLetsTheOthersPass) {
  for (const bool mainOnly : {true, false}) {
    // The first run's end wrote its breakpoint to the file: the second does not read it.
    ASSERT_TRUE(Session::LoadProgram(program, "threads", false));
    uint32_t addr = 0;
    uint16_t module = 0;
    ASSERT_TRUE(Session::LineAddress("hello.c", 39, &addr, &module));  // in worker
    Breakpoints::BreakRec b;
    b.module = module;
    b.address = addr;
    b.line = 39;
    b.thread = mainOnly ? Win32Dbg::CurrentThreadId() : 0;
    ASSERT_TRUE(Breakpoints::SetCode(b));
    Session::StopInfo s = Session::Go();
    if (mainOnly) {
      EXPECT_EQ(s.kind, Session::Stop::Ended);
      EXPECT_EQ(s.exitCode, 7u);
    } else {
      ASSERT_EQ(s.kind, Session::Stop::Breakpoint);
      EXPECT_EQ(Session::Position().proc, "worker");
      Session::EndProgram();
    }
    Breakpoints::DeleteAllCode();
  }
}

}  // namespace

namespace {

// A run on the run-step thread, waited for; the stop it ended with.
Session::StopInfo RunOnThread(std::function<Session::StopInfo()> run, bool breakIt = false) {
  std::mutex m;
  std::condition_variable cv;
  bool over = false;
  EXPECT_TRUE(RunStep::Release(std::move(run), [&] {
    std::lock_guard<std::mutex> g(m);
    over = true;
    cv.notify_all();
  }));
  if (breakIt) Session::Break();
  std::unique_lock<std::mutex> g(m);
  cv.wait(g, [&] { return over; });
  EXPECT_FALSE(RunStep::Busy());
  return RunStep::Result();
}

}  // namespace

namespace {

// The kit's endless loop (its argument "loop") run on the run-step thread: the caller's thread stays
// free and Break stops the program in the loop, again after a second Go; a source-line step of the
// loop's line is broken too; a second run is refused while one goes on; ending the program while
// it runs breaks it first.
TEST_F(SessionKit, TheRunStepThreadRunsTheProgramAndBreakStopsItWhereItRuns) {
  ASSERT_TRUE(Session::LoadProgram(program, "loop"));
  ASSERT_EQ(Session::RunToMain().kind, Session::Stop::Step);
  // First into the loop (a break asked for before the run goes free stops where it stands).
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("hello.c", 66, &ok));
  ASSERT_EQ(RunOnThread(Session::Go).kind, Session::Stop::Breakpoint);
  ASSERT_FALSE(Breakpoints::Toggle("hello.c", 66, &ok));
  for (int round = 0; round < 2; ++round) {
    Session::StopInfo s = RunOnThread(Session::Go, true);
    ASSERT_EQ(s.kind, Session::Stop::Break) << "round " << round;
    const Session::Where w = Session::Position();
    EXPECT_EQ(w.proc, "start");
    EXPECT_EQ(w.line, 66) << "the loop's line";
  }
  // Step Over of the loop's line never ends by itself (the loop has no end): Break ends it.
  Session::StopInfo s = RunOnThread(Session::StepOver, true);
  EXPECT_EQ(s.kind, Session::Stop::Break);
  EXPECT_EQ(Session::Position().line, 66);
  // No break asked for: a run while one is in hand is refused.
  ASSERT_TRUE(RunStep::Release(Session::Go, nullptr));
  EXPECT_FALSE(RunStep::Release(Session::Go, nullptr));
  EXPECT_TRUE(RunStep::Busy());
  Session::EndProgram();
  EXPECT_FALSE(RunStep::Busy());
  EXPECT_FALSE(Session::Loaded());
  EXPECT_EQ(Win32Dbg::Processes(), nullptr);
}

// A run that ends by itself comes back the same way; a Break after the end changes nothing.
TEST_F(SessionKit, ARunOnTheRunStepThreadThatEndsByItselfGivesTheEnd) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  Session::StopInfo s = RunOnThread(Session::Go);
  EXPECT_EQ(s.kind, Session::Stop::Ended);
  EXPECT_EQ(s.exitCode, 7u);
  Session::Break();
  EXPECT_FALSE(Session::Loaded());
}

}  // namespace

namespace {

// Conditions: compiled at the breakpoint's address, evaluated at each hit before it is counted;
// globals and the procedure's own parameters (through the call list's frame); with a limit the
// hits counted are those where the condition holds. A text that does not compile is refused with
// the compiler's message and leaves the breakpoint as it was; one that cannot be evaluated stops
// the program and says why.
TEST_F(SessionKit, ABreakpointsConditionDecidesItsHitsAndItsCountCountsOnlyTrueOnes) {
  ASSERT_TRUE(Session::LoadProgram(program, "bench"));
  uint32_t marked = 0;
  uint16_t module = 0;
  ASSERT_TRUE(Session::LineAddress("hello.c", 27, &marked, &module));
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("hello.c", 27, &ok));
  std::string error;
  ASSERT_TRUE(Breakpoints::SetCondition(marked, "g_calls == 3", 0, &error)) << error;
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  EXPECT_EQ(Breakpoints::All()[0].hits, 1);
  // g_calls counts the calls made before this one: the fourth call stands here.
  ASSERT_TRUE(Breakpoints::SetCondition(marked, "g_calls >= 10", 3, &error)) << error;
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  EXPECT_EQ(Breakpoints::All()[0].hits, 3);  // g_calls 10, 11, 12
  // Refused texts: the breakpoint keeps its condition and limit.
  for (const char* bad : {"g_calls ==", "no_such_name + 1", "g_calls = = 2"}) {
    error.clear();
    EXPECT_FALSE(Breakpoints::SetCondition(marked, bad, 1, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_EQ(Breakpoints::All()[0].condition, "g_calls >= 10") << bad;
    EXPECT_EQ(Breakpoints::All()[0].limit, 3) << bad;
  }
  // A run error (a division by zero): the program stops at the hit with the reason.
  ASSERT_TRUE(Breakpoints::SetCondition(marked, "100 / (g_calls - g_calls) == 1", 0, &error)) << error;
  Session::StopInfo s = Session::Go();
  ASSERT_EQ(s.kind, Session::Stop::Breakpoint);
  EXPECT_EQ(s.message, "The breakpoint's condition \"100 / (g_calls - g_calls) == 1\" could not be evaluated: Divide by zero");
  // No condition any more: every hit acts.
  ASSERT_TRUE(Breakpoints::SetCondition(marked, "", 0, &error));
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  EXPECT_TRUE(Session::Go().message.empty());
}

// A parameter of the procedure the breakpoint stands in: add(2, 3) runs once in the default run.
TEST_F(SessionKit, AConditionReadsTheProceduresParametersInItsFrame) {
  for (const auto& [condition, stops] : std::vector<std::pair<std::string, bool>>{{"a == 2 && b == 3", true}, {"b == 4", false}}) {
    ASSERT_TRUE(Session::LoadProgram(program, ""));
    Breakpoints::DeleteAllCode();  // the breakpoint file of the round before
    bool ok = false;
    ASSERT_TRUE(Breakpoints::Toggle("hello.c", 30, &ok));
    std::string error;
    ASSERT_TRUE(Breakpoints::SetCondition(Breakpoints::All()[0].address, condition, 0, &error)) << error;
    Session::StopInfo s = Session::Go();
    EXPECT_EQ(s.kind, stops ? Session::Stop::Breakpoint : Session::Stop::Ended) << condition << " " << s.message;
    if (stops) {
      EXPECT_EQ(Session::Position().line, 30);
    }
    Session::EndProgram();
  }
}

}  // namespace

namespace {

// The first address of a source line (where a breakpoint at it is planted) against an independent
// reader of the program's DWARF line table: the lowest is_stmt row of that line of hello.c.
TEST_F(SessionKit, LineAddressesAgreeWithTheDwarfLineTable) {
  if (!pftest::HaveTool("llvm-dwarfdump-14")) GTEST_SKIP() << "llvm-dwarfdump-14 is not installed";
  const pftest::RunResult dump = pftest::Run({"llvm-dwarfdump-14", "--debug-line", std::string(KIT_DIR) + "/hello.exe"});
  ASSERT_TRUE(dump.ok());
  std::istringstream in(dump.out);
  std::map<int, uint32_t> first;
  bool helloUnit = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("debug_line[", 0) == 0) helloUnit = false;
    if (line.find("file_names[  1]") != std::string::npos) {
      std::string name;
      std::getline(in, name);
      helloUnit = name.find("hello.c\"") != std::string::npos;
      continue;
    }
    if (!helloUnit || line.rfind("0x", 0) != 0 || line.find("is_stmt") == std::string::npos) continue;
    std::istringstream row(line);
    std::string address;
    int number = 0, column = 0, file = 0;
    row >> address >> number >> column >> file;
    if (file != 1 || number == 0) continue;
    const uint32_t a = uint32_t(std::stoul(address, nullptr, 16));
    if (!first.count(number) || a < first[number]) first[number] = a;
  }
  ASSERT_GT(first.size(), 20u);
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  for (int line : {10, 11, 27, 29, 30, 31, 49, 50, 66, 79, 82, 83, 84}) {
    ASSERT_TRUE(first.count(line)) << line;
    uint32_t address = 0;
    ASSERT_TRUE(Session::LineAddress("hello.c", uint16_t(line), &address, nullptr)) << line;
    EXPECT_EQ(address, first[line]) << "line " << line;
  }
}

}  // namespace

namespace {

// The stops of break, step, next, finish and next against gdb on the same program in the same
// emulator (qemu-i386 with its debugging stub on a socket of the test's own). A line breakpoint,
// the return to the caller and the step over to the next line stop where gdb stops. Step Into
// stops at the callee's first line, its first byte, where gdb skips the procedure's prologue: so
// the session's step into lands on the procedure's start (gdb's address of add) and its step over
// from there on the line where gdb's step stopped.
TEST_F(SessionKit, BreakStepNextAndFinishStopWhereGdbStops) {
  if (!pftest::HaveTool("gdb") || !pftest::HaveTool("qemu-i386")) GTEST_SKIP() << "gdb or qemu-i386 is not installed";
  const std::string kit = KIT_DIR;
  const std::string perun = kit.substr(0, kit.rfind('/')) + "/pe-run";
  const std::string socket = dir.host("stub");
  const std::string script = dir.write("stops.gdb",
                                       "set pagination off\nset confirm off\nfile " + kit + "/hello.exe\ntarget remote " +
                                           socket +
                                           "\nbreak hello.c:82\ncontinue\nprintf \"break %x\\n\", $pc\nstep\n"
                                           "printf \"step %x\\n\", $pc\nnext\nfinish\nprintf \"finish %x\\n\", $pc\nnext\n"
                                           "printf \"next %x\\n\", $pc\nprintf \"add %x\\n\", &add\nkill\n");
  pftest::RunResult emulator;
  std::thread target([&] {
    emulator = pftest::Run({"qemu-i386", "-g", socket, perun, kit + "/hello.exe", "hello.exe"}, {.timeoutSeconds = 180});
  });
  // The stub listens once its socket is there (a stub that never comes ends at its time bound).
  pftest::RunResult gdb;
  if (pftest::WaitUntil([&] { return access(socket.c_str(), F_OK) == 0; }, 120))
    gdb = pftest::Run({"gdb", "-batch", "-nx", "-x", script}, {.timeoutSeconds = 120});
  target.join();
  ASSERT_TRUE(gdb.ok()) << "gdb did not run through its script:\n" << gdb.out;
  std::map<std::string, uint32_t> theirs;
  std::istringstream lines(gdb.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, hex;
    if (words >> name >> hex && hex.find_first_not_of("0123456789abcdef") == std::string::npos)
      theirs[name] = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
  }
  for (const char* name : {"break", "step", "finish", "next", "add"})
    ASSERT_TRUE(theirs.count(name)) << name << " missing in gdb's answer:\n" << gdb.out;

  ASSERT_TRUE(Session::LoadProgram(program, ""));
  Session::RunToMain();
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("hello.c", 82, &ok));
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  EXPECT_EQ(Session::Position().eip, theirs["break"]);
  ASSERT_EQ(Session::StepInto().kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().eip, theirs["add"]);
  EXPECT_EQ(Session::PositionOf(theirs["step"]).proc, "add");
  ASSERT_EQ(Session::StepOver().kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().eip, theirs["step"]);
  ASSERT_EQ(Session::StepOut().kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().eip, theirs["finish"]);
  ASSERT_EQ(Session::StepOver().kind, Session::Stop::Step);
  EXPECT_EQ(Session::Position().eip, theirs["next"]);
}

}  // namespace
