// dbgcheck as a user meets it: each scripted target with its commands gives the transcript kept in
// golden/ (PF_UPDATE_GOLDEN=1 writes them anew).
#include <gtest/gtest.h>

#include <regex>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

namespace {

std::string GoldenRead(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs dbgcheck, or dbgsym when the arguments start with "--dbgsym", with an environment setting
// when one is given.
std::string GoldenRun(const std::string& args, const std::string& setting = "") {
  const bool dbgsym = args.rfind("--dbgsym ", 0) == 0;
  std::vector<std::string> argv = pftest::Words(dbgsym ? args.substr(9) : args);
  argv.insert(argv.begin(), dbgsym ? DBGSYM_PATH : DBGCHECK_PATH);
  pftest::RunOptions options;
  options.err = pftest::RunOptions::kWithOut;
  if (!setting.empty()) options.env = {setting};
  const pftest::RunResult ran = pftest::Run(argv, options);
  return ran.out + "exit " + std::to_string(ran.code) + "\n";
}

class DbgcheckGolden : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(DbgcheckGolden, TranscriptMatches) {
  std::string data = std::string(TESTDATA_DIR) + "/";
  std::string name = GetParam().first;
  std::string script = GetParam().second;
  std::string args = "--script " + data + script + ".dbs --commands " + data + name + ".cmds";
  std::string got = GoldenRun(args);
  std::string golden = std::string(GOLDEN_DIR) + "/" + name + ".out";
  if (pftest::UpdatingGoldens()) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, GoldenRead(golden));
  // The debug-API layer has no branch of its own for the Windows 95 family: the same session
  // there gives the same transcript.
  EXPECT_EQ(GoldenRun(args, "PF_WINVER=95"), got);
}

INSTANTIATE_TEST_SUITE_P(Scripts, DbgcheckGolden,
                         ::testing::Values(std::make_pair("start", "start"), std::make_pair("events", "events"),
                                           std::make_pair("output", "output"), std::make_pair("watch", "watch"),
                                           std::make_pair("breakin", "breakin")),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(DbgcheckErrors, ABadCommandEndsTheRunNamingItsLine) {
  const struct {
    const char* commands;
    const char* error;
  } cases[] = {
      {"dlls\nfrob 1\ndlls\n", "(2): unknown verb \"frob\""},
      {"# a comment\n\nmem 0x401000\n", "(3): too few words for \"mem\"; usage: mem ADDR N"},
      {"trace\nkill now\n", "(2): too many words for \"kill\"; usage: kill"},
  };
  for (const auto& c : cases) {
    const std::string cmds = ::testing::TempDir() + "/dbgcheck-bad.cmds";
    std::ofstream(cmds, std::ios::binary) << c.commands;
    const std::string got = GoldenRun("--commands " + cmds);
    EXPECT_NE(got.find("-- error: " + cmds + c.error), std::string::npos) << got;
    EXPECT_NE(got.find("exit 1"), std::string::npos) << got;
    // Nothing after the bad line runs.
    EXPECT_EQ(got.find("> dlls", got.find("-- error: ")), std::string::npos) << got;
  }
}

TEST(DbgcheckErrors, ABadScriptLineIsNamedAndNothingRuns) {
  std::string bad = std::string(GOLDEN_DIR) + "/../testdata/bad.dbs";
  std::string got = GoldenRun("--script " + bad + " --commands /dev/null");
  EXPECT_NE(got.find("line 2: not a byte: XY"), std::string::npos) << got;
  EXPECT_NE(got.find("exit 2"), std::string::npos) << got;
}

}  // namespace

namespace {

// Replaces every occurrence of `from` by `to`.
std::string GoldenReplace(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// The test kit's folder by its Windows path (a leading '/' would be taken for a switch).
std::string GoldenKitDir() {
  std::string dir = "C:" + std::string(KIT_DIR);
  for (char& c : dir)
    if (c == '/') c = '\\';
  return dir;
}

TEST(DbgsymGolden, TheKitProgramsSymbolsAsTheDebuggerReadsThem) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  std::string exe = std::string(KIT_DIR) + "/hello.exe";
  std::string got = GoldenRun(std::string("--dbgsym ") + exe +
                              " --lines --find g_watched --find D::g --find nothing --public 1:840 --public 3:8"
                              " --public 1:841 --proc 0x401025 --proc 0x401000 --proc 0x500000 --proc 0x401845"
                              " --type D --type Base --type nothing");
  // Paths of this build and of the sources become fixed words.
  const std::string winKit = GoldenKitDir();
  got = GoldenReplace(got, winKit, "KIT");
  got = GoldenReplace(got, SOURCE_DIR, "SRC");
  std::string golden = std::string(GOLDEN_DIR) + "/dbgsym-hello.out";
  if (pftest::UpdatingGoldens()) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, GoldenRead(golden));
}

TEST(DbgcheckKit, BreakpointsByProcedureAndLineOnTheKitProgram) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const std::string winKit = GoldenKitDir();
  std::string cmds = ::testing::TempDir() + "/dbgcheck-kit.cmds";
  std::ofstream(cmds) << "start " << winKit << "\\hello.exe\n"
                      << "load\nbp D::g\nbp shapes.cpp:22\nbp shapes.cpp:22\nbp 9999\nbps\n"
                      << "go\ngo\ngo\nstep\ngo\nregs\nstep\nstep\nstep\nlocals\nkill\n";
  std::string got = GoldenRun("--commands " + cmds);
  got = GoldenReplace(got, winKit, "KIT");
  got = GoldenReplace(got, SOURCE_DIR, "SRC");
  got = std::regex_replace(got, std::regex("thread 0x[0-9A-F]+"), "thread T");
  // Registers other than the instruction pointer depend on the run.
  got = std::regex_replace(got, std::regex("(eax|ebx|ecx|edx|esi|edi|ebp|esp|eflags) 0x[0-9A-F]{8}"), "$1 X");
  std::string golden = std::string(GOLDEN_DIR) + "/kit-breakpoints.out";
  if (pftest::UpdatingGoldens()) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, GoldenRead(golden));
}

// A procedure breakpoint stops at the procedure's first byte, before its frame exists: the
// arguments are read through the frame the procedure is about to make (its own, not the
// caller's), its locals are not stored yet; after the prologue both are read through EBP.
TEST(DbgcheckKit, LocalsAtAProceduresFirstByteUseItsOwnFrame) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const std::string winKit = GoldenKitDir();
  std::string cmds = ::testing::TempDir() + "/dbgcheck-kit-frame.cmds";
  std::ofstream(cmds) << "start " << winKit << "\\hello.exe\n"
                      << "load\nbp add\ngo\nlocals\nstep\nlocals\nstep\nstep\nlocals\nkill\n";
  std::string got = GoldenRun("--commands " + cmds);
  const size_t first = got.find("locals of add");
  ASSERT_NE(first, std::string::npos) << got;
  const std::string atStart = got.substr(first, got.find("> step", first) - first);
  EXPECT_NE(atStart.find("a int at"), std::string::npos) << atStart;
  EXPECT_NE(atStart.find("= 0x00000002"), std::string::npos) << atStart;
  EXPECT_NE(atStart.find("= 0x00000003"), std::string::npos) << atStart;
  EXPECT_NE(atStart.find("sum int (frame not set up yet)"), std::string::npos) << atStart;
  const size_t second = got.find("locals of add", first + 1);
  ASSERT_NE(second, std::string::npos) << got;
  EXPECT_NE(got.find("(frame not set up yet)", second), std::string::npos) << "after the push of EBP\n" << got;
  const size_t third = got.find("locals of add", second + 1);
  ASSERT_NE(third, std::string::npos) << got;
  const std::string after = got.substr(third);
  EXPECT_EQ(after.find("not set up"), std::string::npos) << after;
  EXPECT_NE(after.find("= 0x00000002"), std::string::npos) << after;
  EXPECT_NE(after.find("= 0x00000003"), std::string::npos) << after;
}

// The call chain of the kit's program at the first instruction of a procedure, after its
// prologue and two calls deep: each caller's line is that of its call.
TEST(DbgcheckKit, CallChainsOnTheKitProgram) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const std::string winKit = GoldenKitDir();
  std::string cmds = ::testing::TempDir() + "/dbgcheck-kit-calls.cmds";
  std::ofstream(cmds) << "start " << winKit << "\\hello.exe\n"
                      << "calls\nload\nbp add\nbp D::g\ngo\ncalls\nstep\ncalls\nstep\ncalls\nstep\ncalls\n"
                      << "go\ncalls\nstep\nstep\nstep\ncalls\nkill\n";
  std::string got = GoldenRun("--commands " + cmds);
  got = GoldenReplace(got, winKit, "KIT");
  got = GoldenReplace(got, SOURCE_DIR, "SRC");
  got = std::regex_replace(got, std::regex("thread 0x[0-9A-F]+"), "thread T");
  std::string golden = std::string(GOLDEN_DIR) + "/kit-calls.out";
  if (pftest::UpdatingGoldens()) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, GoldenRead(golden));
}

// The kit's program run by the debugger on the emulator, one scenario a start: the image with
// KERNEL32.DLL; a 0xCC written into its code stops with eip moved back onto it; OutputDebugStringA
// from the main thread and from a second thread reaches the trace buffer; a DLL loaded and freed
// comes and goes in the list; a division by zero stops at its first chance and, continued, again
// (the division runs again), while passed on at first chance it stops at the second, after which
// its code comes back as the exit code; a hardware watchpoint on a counter stops at the store; a
// break-in stops the looping program; each end brings its exit code back.
TEST(DbgcheckKit, TheKitProgramsScenariosUnderTheDebugger) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const std::string winKit = GoldenKitDir();
  const std::string prog = winKit + "\\hello.exe";
  std::string cmds = ::testing::TempDir() + "/dbgcheck-kit-run.cmds";
  // add at 0x401020 (push ebp), g_watched at 0x403008.
  std::ofstream(cmds) << "start " << prog << "\n"
                      << "dlls\nthreads\nmem 0x400000 2\nmem 0x401020 1\npoke 0x401020 CC\ngo\nregs\nmem 0x401020 1\n"
                      << "poke 0x401020 55\ngo\ntrace\ngo\ngo\n"
                      << "start " << prog << " threads\ngo\nthreads\ntrace\ngo\n"
                      << "start " << prog << " dll\ngo\ndlls\ngo\ndlls\ngo\n"
                      << "start " << prog << " div\ngo\ngo\n"
                      << "exception 0xC0000094 1 Integer divide by zero\n"
                      << "start " << prog << " div\ngo\ngo\n"
                      << "start " << prog << " loop\nwatch 0x403008 4 write\ngo\nwatches\nmem 0x403008 4\n"
                      << "unwatch 0x403008\nbreakin\ngo\nkill\nthreads\nquit\n";
  std::string got = GoldenRun("--commands " + cmds);
  got = GoldenReplace(got, winKit, "KIT");
  // The emulator's own words on the program's fault and the program's own greeting, both written
  // straight to the output while dbgcheck's lines wait in its buffer.
  got = std::regex_replace(got, std::regex("qemu: [^\n]*\n"), "");
  got = GoldenReplace(got, "hello\n", "");
  got = std::regex_replace(got, std::regex("thread 0x[0-9A-F]+"), "thread T");
  // A thread that runs on while another reports stands anywhere.
  got = std::regex_replace(got, std::regex("(thread T) eip 0x[0-9A-F]{8} priority"), "$1 eip X priority");
  got = std::regex_replace(got, std::regex("(eax|ebx|ecx|edx|esi|edi|ebp|esp|eflags) 0x[0-9A-F]{8}"), "$1 X");
  std::string golden = std::string(GOLDEN_DIR) + "/kit-run.out";
  if (pftest::UpdatingGoldens()) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, GoldenRead(golden));
}

// The condition of a conditional mnemonic in one spelling ("JNBE" and "ja" both "A").
std::string GoldenCondition(std::string m, size_t at) {
  static const std::pair<const char*, const char*> kSame[] = {
      {"Z", "E"},   {"NZ", "NE"}, {"NB", "AE"}, {"NC", "AE"}, {"NAE", "B"}, {"C", "B"},  {"NBE", "A"},
      {"NA", "BE"}, {"NL", "GE"}, {"NGE", "L"}, {"NLE", "G"}, {"NG", "LE"}, {"PE", "P"}, {"PO", "NP"}};
  std::string c = m.substr(at);
  for (const auto& [from, to] : kSame)
    if (c == from) c = to;
  return m.substr(0, at) + c;
}

// One mnemonic in a common spelling: upper case, conditions spelt one way, and the few names
// the two disassemblers spell apart.
std::string GoldenMnemonic(std::string m) {
  for (char& c : m) c = char(toupper(uint8_t(c)));
  if (m == "REPZ") return "REPE";
  if (m == "REPNZ") return "REPNE";
  if (m == "INT3") return "INT";
  if (m.size() > 1 && m[0] == 'J' && m != "JMP" && m != "JCXZ" && m != "JECXZ") return GoldenCondition(m, 1);
  if (m.size() > 3 && m.compare(0, 3, "SET") == 0) return GoldenCondition(m, 3);
  if (m.size() > 4 && m.compare(0, 4, "CMOV") == 0) return GoldenCondition(m, 4);
  return m;
}

// The whole code section of the kit's program, instruction by instruction, as objdump reads it
// from the file and as the debugger reads it from the running program: the same instruction
// boundaries and the same mnemonics.
TEST(DbgcheckKit, DisassemblyAgreesWithObjdumpOverTheKitProgram) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  std::string exe = std::string(KIT_DIR) + "/hello.exe";
  if (!pftest::HaveTool("objdump")) GTEST_SKIP() << "objdump is not installed";
  std::istringstream listing(pftest::Run({"objdump", "-d", "-M", "intel", exe}).out);
  std::vector<std::pair<uint32_t, std::string>> want;
  std::regex row("^ +([0-9a-f]+):\\t([0-9a-f ]+)\\t([a-z0-9()]+)");
  for (std::string line; std::getline(listing, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) want.emplace_back(uint32_t(std::stoul(m[1].str(), nullptr, 16)), m[3].str());
  }
  if (want.empty()) GTEST_SKIP() << "objdump cannot read the kit's program";
  const std::string winKit = GoldenKitDir();
  std::string cmds = ::testing::TempDir() + "/dbgcheck-kit-disasm.cmds";
  std::ofstream(cmds) << "start " << winKit << "\\hello.exe\n"
                      << "disasm 0x" << std::hex << want.front().first << " " << std::dec << want.size() << "\nkill\n";
  std::string got = GoldenRun("--no-echo --commands " + cmds);
  std::istringstream lines(got);
  std::vector<std::pair<uint32_t, std::string>> have;
  std::regex ours("^([0-9A-F]{8}) [0-9A-F?]+ +([A-Z0-9?]+)");
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (std::regex_search(l, m, ours)) have.emplace_back(uint32_t(std::stoul(m[1].str(), nullptr, 16)), m[2].str());
  }
  ASSERT_EQ(have.size(), want.size()) << got;
  size_t compared = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(have[i].first, want[i].first) << "instruction " << i << " (" << want[i].second << ")";
    std::string theirs = GoldenMnemonic(want[i].second), mine = GoldenMnemonic(have[i].second);
    if (theirs == "(BAD)") {
      EXPECT_EQ(mine.substr(0, 3), "???") << std::hex << want[i].first;
      continue;
    }
    // objdump names string instructions without their size letter, and PUSHA/POPA without "D".
    EXPECT_TRUE(mine == theirs || mine.compare(0, theirs.size(), theirs) == 0)
        << std::hex << want[i].first << ": " << have[i].second << " against " << want[i].second;
    ++compared;
  }
  EXPECT_GT(compared, 100u);
}

// A listing with the module table's names: calls and jumps name their procedure, frame offsets
// the procedure's locals and arguments.
TEST(DbgcheckKit, DisassemblyNamesTargetsOnceSymbolsAreLoaded) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const std::string winKit = GoldenKitDir();
  std::string cmds = ::testing::TempDir() + "/dbgcheck-kit-disasm2.cmds";
  std::ofstream(cmds) << "start " << winKit << "\\hello.exe\n"
                      << "disasm 0x401000 8\nload\ndisasm 0x401000 8\ndisasm 0x4014E5 6\ndisasm 0x401846 5\ndisasm 0x7FFF0000 1\nkill\n";
  std::string got = GoldenRun("--commands " + cmds);
  got = GoldenReplace(got, winKit, "KIT");
  got = GoldenReplace(got, SOURCE_DIR, "SRC");
  std::string golden = std::string(GOLDEN_DIR) + "/kit-disasm.out";
  if (pftest::UpdatingGoldens()) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, GoldenRead(golden));
}

TEST(DbgsymGolden, MissingFilesAndFilesWithoutCodeView) {
  std::string got = GoldenRun(std::string("--dbgsym ") + TESTDATA_DIR + "/start.dbs");
  EXPECT_NE(got.find("status 4 format 0 modules 0"), std::string::npos) << got;
  got = GoldenRun(std::string("--dbgsym ") + TESTDATA_DIR + "/no-such-file.exe");
  EXPECT_NE(got.find("status 1"), std::string::npos) << got;
  EXPECT_NE(got.find("exit 1"), std::string::npos) << got;
}

}  // namespace

namespace {

// dbgcheck started with an argument vector on a commands file; its transcript with this build's
// paths and the run's thread ids as fixed words.
std::string KitSession(const std::string& program, const std::string& name, const std::string& commands) {
  pftest::TempDir tree;
  const std::string winKit = GoldenKitDir();
  std::string cmds = tree.write(name + ".cmds", "start " + winKit + "\\" + program + "\n" + commands);
  pftest::RunOptions o;
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run({DBGCHECK_PATH, "--commands", cmds}, o);
  std::string got = r.out + "exit " + std::to_string(r.code) + "\n";
  got = GoldenReplace(got, winKit, "KIT");
  got = GoldenReplace(got, SOURCE_DIR, "SRC");
  return std::regex_replace(got, std::regex("thread 0x[0-9A-F]+"), "thread T");
}

std::string FramesSession(const std::string& name, const std::string& commands) {
  return KitSession("frames.exe", name, commands);
}

// Compares with the golden transcript of that name (PF_UPDATE_GOLDEN=1 writes it anew).
void FramesGolden(const std::string& got, const std::string& name) {
  const std::string golden = std::string(GOLDEN_DIR) + "/" + name;
  if (pftest::UpdatingGoldens()) std::ofstream(golden, std::ios::binary) << got;
  pftest::ExpectGolden(got, golden);
}

// The program built without a frame pointer: a function whose double and over-aligned array make
// the compiler realign its stack (arguments below EBP, locals counted from ESP), one with a double
// local, one addressed through ESP alone (at its first byte its locals are not there yet) and one
// whose parameter stays in ECX. Every local is listed with its value.
TEST(DbgcheckKit, LocalsOfFramesAddressedThroughTheStackPointer) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  std::string got = FramesSession("frames-locals",
                                  "load\nbp frames.c:19\nbp frames.c:27\nbp counted\nbp frames.c:34\nbp x87_twice\n"
                                  "go\nlocals\ngo\nlocals\ngo\nlocals\ngo\nlocals\ngo\nlocals\ngo\n");
  FramesGolden(got, "kit-frames-locals.out");
}

// The optimiser's x87 code for a P6 as the disassembler lists it, function by function (the
// instruction counts are llvm-objdump's): FUCOMI, FUCOMIP, FCMOVcc, FXCH, FCHS, FABS, FILD, SETA.
TEST(DbgcheckKit, DisassemblyOfCompiledX87Code) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  std::string got = FramesSession("frames-x87",
                                  "load\ndisasm 0x4012B0 2\ndisasm 0x4012C0 6\ndisasm 0x4012D0 7\ndisasm 0x4012F0 10\n"
                                  "disasm 0x401310 7\ndisasm 0x401330 7\ndisasm 0x401350 8\ndisasm 0x401370 4\nkill\n");
  FramesGolden(got, "kit-x87-disasm.out");
}

// The C++ program's data at its entry (the frame not set up yet) and at a line past the
// assignments: each local's type text and value text, character pointers as addresses and as
// strings; the object of a class with a virtual base opens into the inherited b (once), v and its
// own d, and member paths reach single members; the array opens into its elements and an index
// reaches one, the character pointer into the character it points to.
TEST(DbgcheckKit, DataOfTheCurrentCallAndThePartsOfAnObject) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  std::string got = KitSession("objects.exe", "objects-data",
                               "load\nbp objects.cpp:50\ndata\ngo\ndata\nstrings on\ndata\ndata d\ndata d.b\n"
                               "data d.v\ndata flags\ndata flags.high\ndata d.x\ndata nothing\ndata squares\n"
                               "data squares[3]\ndata squares[10]\ndata greeting\ndata r.x\nkill\ndata\n");
  FramesGolden(got, "kit-objects-data.out");
}

// Expressions evaluated at stops of the kit's programs, as Evaluate Expression shows them: a 64-bit
// integer local read and stored whole, a signed bit field sign-extended, records, objects and
// arrays as the address they stand at (the data command's addresses), a character pointer stepped
// by "++" and "--" before and after (the program's string read through it), and the operators the
// evaluator refuses on a 64-bit integer. Integer texts agree with printf's.
TEST(DbgcheckKit, ExpressionsAtStopsOfTheKitsPrograms) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const std::string wide = KitSession("tp.exe", "tp-eval",
                                      "load\nbp tp.cpp:30\ngo\neval w\neval a\neval b\neval w = w\neval w\n"
                                      "eval w + 1\neval -w\nkill\n");
  const std::string objects = KitSession("objects.exe", "objects-eval",
                                         "load\nbp objects.cpp:50\ngo\neval flags.high\neval flags.low\n"
                                         "eval d\neval squares\neval flags\neval squares[9]\ndata\nkill\n");
  const std::string chars = KitSession("hello.exe", "hello-eval",
                                       "load\nbp hello.c:10\ngo\neval b\neval *b\neval ++b\neval *b\neval b++\n"
                                       "eval *b\neval b--\neval --b\neval *b\nkill\n");
  FramesGolden(wide + objects + chars, "kit-eval.out");

  // the printf oracle: tp.cpp's wide(6, 7) computes (long long)6 * 100000 + 7
  char want[64];
  snprintf(want, sizeof want, "\neval w: %lld\n", static_cast<long long>(6) * 100000 + 7);
  EXPECT_NE(wide.find(want), std::string::npos) << wide;
  EXPECT_NE(wide.find("\neval w = w: " + std::string(want + 9)), std::string::npos) << wide;
  snprintf(want, sizeof want, "\neval flags.high: %d\n", -3);
  EXPECT_NE(objects.find(want), std::string::npos) << objects;
  snprintf(want, sizeof want, "\neval squares[9]: %d\n", 9 * 9);
  EXPECT_NE(objects.find(want), std::string::npos) << objects;
  // a record and an array stand where the data tree places them
  for (const char* name : {"d", "squares", "flags"}) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(objects, m, std::regex(std::string("\n  ") + name + " : [^\n]* at 0x([0-9A-F]{8})")))
        << name << "\n" << objects;
    EXPECT_NE(objects.find(std::string("\neval ") + name + ": " + m[1].str() + "h\n"), std::string::npos)
        << name << "\n" << objects;
  }
  // the character pointer: "div" read through it while it steps back and forth
  std::smatch p;
  ASSERT_TRUE(std::regex_search(chars, p, std::regex("\neval b: ([0-9A-F]{8})h\n"))) << chars;
  const unsigned long at = std::stoul(p[1], nullptr, 16);
  auto addr = [](unsigned long a) {
    char t[16];
    snprintf(t, sizeof t, "%08lXh", a);
    return std::string(t);
  };
  const std::string steps[] = {"eval *b: 'd'", "eval ++b: " + addr(at + 1), "eval *b: 'i'", "eval b++: " + addr(at + 1),
                               "eval *b: 'v'", "eval b--: " + addr(at + 2), "eval --b: " + addr(at),
                               "eval *b: 'd'"};
  size_t from = 0;
  for (const std::string& step : steps) {
    const size_t found = chars.find("\n" + step + "\n", from);
    EXPECT_NE(found, std::string::npos) << step << "\n" << chars;
    if (found != std::string::npos) from = found + 1;
  }
}

// Every member's place in the object, as the data command finds it through the virtual-base
// table, agrees with the compiler's own record layout of the class.
TEST(DbgcheckKit, ObjectPartsAgreeWithTheCompilersRecordLayout) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  if (std::string(CLANG).empty()) GTEST_SKIP() << "clang is not installed";
  pftest::RunOptions o;
  o.err = pftest::RunOptions::kWithOut;
  const pftest::RunResult layout =
      pftest::Run({CLANG, "--target=i686-pc-windows-msvc", "-ffreestanding", "-fsyntax-only", "-Xclang",
                   "-fdump-record-layouts", std::string(SOURCE_DIR) + "/platform/w32dbg/kit/objects.cpp"},
                  o);
  ASSERT_EQ(layout.code, 0) << layout.out;
  // The dump of struct D: "  12 |     int b" lines, offsets from the start of D.
  const size_t at = layout.out.find("| struct D\n");
  ASSERT_NE(at, std::string::npos) << layout.out;
  const std::string dump = layout.out.substr(at, layout.out.find("sizeof=", at) - at);
  std::map<std::string, long> want;
  const std::regex member(R"(\n\s*(\d+) \|\s+int (\w+))");
  for (auto it = std::sregex_iterator(dump.begin(), dump.end(), member); it != std::sregex_iterator(); ++it)
    want[(*it)[2]] = std::stol((*it)[1]);
  ASSERT_EQ(want.size(), 3u) << dump;

  const std::string got = KitSession("objects.exe", "objects-layout", "load\nbp objects.cpp:50\ngo\ndata d\nkill\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(got, m, std::regex(R"(\nd : struct D at 0x([0-9A-F]{8}))"))) << got;
  const long object = std::stol(m[1], nullptr, 16);
  std::map<std::string, long> found;
  const std::regex part(R"(\n  \w+::(\w+) : int at 0x([0-9A-F]{8}))");
  for (auto it = std::sregex_iterator(got.begin(), got.end(), part); it != std::sregex_iterator(); ++it)
    found[(*it)[1]] = std::stol((*it)[2], nullptr, 16) - object;
  EXPECT_EQ(found, want) << got;
}


// The kit's other objects the same way: the class with a virtual base of shapes.cpp (hello.exe
// stopped in kit_shapes) and the linked structures of linked.cpp (their pointer members too):
// every member's place in the object as the data command finds it agrees with the compiler's
// record layout.
TEST(DbgcheckKit, TheKitsOtherObjectsAgreeWithTheCompilersRecordLayouts) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  if (std::string(CLANG).empty()) GTEST_SKIP() << "clang is not installed";
  const struct {
    const char* program;
    const char* source;
    const char* stop;
    const char* object;
    const char* record;
  } cases[] = {
      {"hello.exe", "shapes.cpp", "shapes.cpp:22", "obj", "D"},
      {"linked.exe", "linked.cpp", "linked.cpp:54", "first", "Node"},
      {"linked.exe", "linked.cpp", "linked.cpp:54", "top", "Tree"},
      {"linked.exe", "linked.cpp", "linked.cpp:54", "where", "Point"},
  };
  for (const auto& c : cases) {
    pftest::RunOptions o;
    o.err = pftest::RunOptions::kWithOut;
    const pftest::RunResult layout =
        pftest::Run({CLANG, "--target=i686-pc-windows-msvc", "-ffreestanding", "-fsyntax-only", "-Xclang",
                     "-fdump-record-layouts", std::string(SOURCE_DIR) + "/platform/w32dbg/kit/" + c.source},
                    o);
    ASSERT_EQ(layout.code, 0) << layout.out;
    // "  4 |   struct Node * next": a member's offset and its name, the record's own head line
    // (one blank after the bar) and the lines of bases and table pointers (in parentheses) aside
    const size_t at = layout.out.find(std::string("| struct ") + c.record + "\n");
    ASSERT_NE(at, std::string::npos) << c.record << "\n" << layout.out;
    const std::string dump = layout.out.substr(at, layout.out.find("sizeof=", at) - at);
    std::map<std::string, long> want;
    const std::regex member(R"(\n\s*(\d+) \|   \s*[^\n(]*?(\w+)(?=\n))");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), member); it != std::sregex_iterator(); ++it)
      want[(*it)[2]] = std::stol((*it)[1]);
    ASSERT_FALSE(want.empty()) << dump;

    const std::string got = KitSession(c.program, std::string("layout-") + c.object,
                                       std::string("load\nbp ") + c.stop + "\ngo\ndata " + c.object + "\nkill\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(got, m, std::regex(std::string("\n") + c.object + " : struct " + c.record +
                                                     " at 0x([0-9A-F]{8})")))
        << got;
    const long object = std::stol(m[1], nullptr, 16);
    std::map<std::string, long> found;
    const std::regex part(R"(\n  \w+::(\w+) : [^\n]* at 0x([0-9A-F]{8}))");
    for (auto it = std::sregex_iterator(got.begin(), got.end(), part); it != std::sregex_iterator(); ++it)
      found[(*it)[1]] = std::stol((*it)[2], nullptr, 16) - object;
    EXPECT_EQ(found, want) << c.object << "\n" << got;
  }
}
}  // namespace
