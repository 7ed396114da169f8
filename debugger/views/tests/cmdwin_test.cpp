// The command line interpreter over a recording host: each line's result, its text and what it
// asked of the program.
#include "cmdwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the debugger behind the interpreter: the closures from Host() answer from fixed
// rules and append what they were asked to calls, in order, so a test can compare the whole
// sequence as one text. They capture this, so a recorder has to stay alive and in place while
// commands run against its host.
struct Recorder {
  bool loaded = true;
  // Picks the form of the execution position: 00401234 when true, 001F:1234 when false. It is read
  // at the time of the call, so a test can switch it without installing the host again.
  bool flat = true;
  std::vector<std::string> calls;
  dbg::TargetAddrRec memory = dbg::FlatAddr(0x403000);

  // The tag decides the text: a segmented address gives two groups of four hex digits, as
  // 1000:0020, any other eight digits of the offset alone, as 0040100C. The expected strings
  // depend on this padding.
  static std::string Addr(dbg::TargetAddrRec a) {
    char b[32];
    if (a.tag == dbg::AddrSegmented) snprintf(b, sizeof b, "%04X:%04X", a.segment, a.offset);
    else snprintf(b, sizeof b, "%08X", a.offset);
    return b;
  }
  CmdWin::Host Host() {
    CmdWin::Host h;
    h.sendCommand = [this](unsigned id) { calls.push_back("command " + std::to_string(id)); };
    h.programLoaded = [this] { return loaded; };
    h.lineAddress = [this](uint16_t line, dbg::TargetAddrRec* a) {
      if (line == 7) return false;  // a line without code
      *a = dbg::FlatAddr(0x401000 + line);
      return true;
    };
    h.executionPosition = [this] { return flat ? dbg::FlatAddr(0x401234) : dbg::MakeAddr(dbg::AddrSegmented, 0x1F, 0x1234); };
    // The result selects the error text: 1 becomes "cannot evaluate address expression", 2
    // "invalid address", and 0 means that out was filled. The text is recorded before the outcome
    // is chosen, so failing expressions appear in the expected requests too.
    h.evalAddress = [this](const std::string& text, uint16_t, dbg::TargetAddrRec* out) {
      calls.push_back("evaluate \"" + text + "\"");
      if (text.find("bad") != std::string::npos) return 1;
      if (text.find("nowhere") != std::string::npos) return 2;
      *out = dbg::FlatAddr(0x405000);
      return 0;
    };
    h.addLineBreakpoint = [this](uint16_t line, dbg::TargetAddrRec a, uint16_t limit) {
      calls.push_back("breakpoint line " + std::to_string(line) + " at " + Addr(a) + " limit " + std::to_string(limit));
      return true;
    };
    h.setBreakpointAt = [this](dbg::TargetAddrRec a) {
      calls.push_back("breakpoint at " + Addr(a));
      return true;
    };
    h.clearBreakpoints = [this] { calls.push_back("clear breakpoints"); };
    // Numbers up to 3 count as existing breakpoints. A refused number is still recorded, which is
    // why "BE 9" expects "enable 9" along with its error, but no markers or rebuild after it.
    h.enableBreakpoint = [this](uint16_t n, bool on) {
      calls.push_back(std::string(on ? "enable " : "disable ") + std::to_string(n));
      return n <= 3;
    };
    h.memoryAddress = [this] { return memory; };
    h.setMemoryAddress = [this](dbg::TargetAddrRec a) { calls.push_back("memory at " + Addr(a)); };
    h.setAssemblyAddress = [this](dbg::TargetAddrRec a) { calls.push_back("assembly at " + Addr(a)); };
    h.runTo = [this](dbg::TargetAddrRec a) { calls.push_back("run to " + Addr(a)); };
    h.showSourceLine = [this](uint16_t line) { calls.push_back("source line " + std::to_string(line)); };
    // Offset 0x9999 plays an address without source: the command then ends in an error and the
    // request for command 216 does not follow.
    h.showSourceAt = [this](dbg::TargetAddrRec a) {
      calls.push_back("source at " + Addr(a));
      return a.offset != 0x9999;
    };
    h.rebuildViews = [this](int kind) { calls.push_back("rebuild " + std::to_string(kind)); };
    h.breakpointsChanged = [this] { calls.push_back("markers"); };
    // Left out of the record, so the expected sequences say nothing about when views are flushed.
    h.flushViews = [] {};
    return h;
  }
};

// An empty list gives an empty string, which is how a row states that nothing was asked of the
// program.
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : "; ") + s;
  return out;
}

TEST(CommandLine, EachLineGivesItsResultTextAndRequests) {
  struct Case {
    const char* line;
    bool loaded;
    int result;
    const char* text;
    const char* requests;
  };
  // The rows also fix how numbers are read: 12a holds a hex letter and becomes 0000012A, 401000
  // becomes 00061E68, both halves of 1000:20 are hex, and FF, which starts with a letter, goes to
  // the evaluator. An unknown command is reported as such even with no program loaded, so the name
  // is checked first.
  const Case cases[] = {
      {"FOO", false, 1, "Error: unrecognized command", ""},
      {"BL", false, 1, "Error: no application loaded", ""},
      {"HELP", false, 3, "", ""},
      {"?", true, 3, "", ""},
      {"CLS", false, 4, "", ""},
      {"BC 5", true, 1, "Error: extra characters at end of command", ""},
      {"BC *", true, 0, "", "clear breakpoints; markers; rebuild 14"},
      {"BC", true, 1, "Error: value expected", ""},
      {"BP .12,3", true, 0, "", "breakpoint line 12 at 0040100C limit 3; markers; rebuild 14"},
      {"BP .12,", true, 1, "Error: limit value expected", ""},
      {"BP .7", true, 1, "Error: no statement in specified line", ""},
      {"BP .x", true, 1, "Error: line number expected", ""},
      {"BP FF", true, 0, "", "evaluate \"FF\"; breakpoint at 00405000; markers; rebuild 14"},
      {"BP BL", true, 0, "", "evaluate \"BL\"; breakpoint at 00405000; markers; rebuild 14"},
      {"BP main,2", true, 0, "", "evaluate \"main\"; breakpoint at 00405000; markers; rebuild 14"},
      {"BP ,2", true, 1, "Error: expression expected", ""},
      {"BP 0x401000", true, 0, "", "breakpoint at 00401000; markers; rebuild 14"},
      {"BP 401000", true, 0, "", "breakpoint at 00061E68; markers; rebuild 14"},  // all digits: decimal
      {"BP . x", true, 1, "Error: line number expected", ""},
      {"BP .", true, 0, "", "breakpoint at 00401234; markers; rebuild 14"},
      {"BP bad", true, 1, "Error: cannot evaluate address expression", "evaluate \"bad\""},
      {"BP nowhere", true, 1, "Error: invalid address", "evaluate \"nowhere\""},
      {"BD 2", true, 0, "", "disable 2; markers; rebuild 14"},
      {"BE 9", true, 1, "Error: bad parameter", "enable 9"},
      {"BD x", true, 1, "Error: value expected", ""},
      {"G", true, 2, "", "command 304"},
      {"G .", true, 2, "", "run to 00401234"},
      {"G .20", true, 2, "", "run to 00401014"},
      {"G .20 x", true, 1, "Error: extra characters at end of command", ""},
      {"P", true, 2, "", "command 308"},
      {"T", true, 2, "", "command 312"},
      {"Q", true, 5, "", ""},
      {"K", true, 0, "", "command 207"},
      {"K x", true, 1, "Error: extra characters at end of command", ""},
      {"DB 1000:20", true, 0, "", "memory at 1000:0020; command 212; command 16003; rebuild 7"},
      {"DB 0x1000:20", true, 0, "", "memory at 1000:0020; command 212; command 16003; rebuild 7"},
      {"DW 40301a", true, 0, "", "memory at 0040301A; command 212; command 16004; rebuild 7"},
      {"DD", true, 0, "", "command 212; command 16011; rebuild 7"},
      {"DA &buffer[2]", true, 0, "", "evaluate \"&buffer[2]\"; memory at 00405000; command 212; command 16002; rebuild 7"},
      {"DB 4294967296", true, 1, "Error: number out of range", ""},
      {"DB 12a", true, 0, "", "memory at 0000012A; command 212; command 16003; rebuild 7"},
      {"U .20", true, 0, "", "assembly at 00401014; command 205; rebuild 8"},
      {"U", true, 0, "", "command 205"},
      {"V .20", true, 0, "", "source line 20; command 216"},
      {"V .", true, 0, "", "source at 00401234; command 216"},
      {"V 0x9999", true, 1, "Error: no source information", "source at 00009999"},
      {".", true, 0, "", "command 13004"},
      {"R", true, 0, "", "command 215"},
      {"L", true, 2, "", "command 101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new recorder for every row keeps one line's requests out of the next row's comparison.
    Recorder r;
    r.loaded = c.loaded;
    CmdWin::SetHost(r.Host());
    CmdWin::Init();
    std::string out;
    // The cast lets the table hold plain numbers; 0, 1 and 2 are the values that the next test
    // names kDone, kError and kRunning.
    EXPECT_EQ(int(CmdWin::Execute(c.line, &out)), c.result);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(Join(r.calls), c.requests);
  }
  // Drops the closures, which still point to the last row's recorder after its scope has ended.
  CmdWin::SetHost({});
}

// The step mode follows SA and SS (and U and V): P and T then step by instructions or lines; a
// segmented program's plain numbers are offsets in the code segment, at most 0xFFFF.
TEST(CommandLine, StepModeAndSegmentedOffsets) {
  Recorder r;
  CmdWin::SetHost(r.Host());
  CmdWin::Init();
  std::string out;
  EXPECT_EQ(CmdWin::Execute("SA", &out), CmdWin::kDone);
  EXPECT_EQ(CmdWin::Execute("P", &out), CmdWin::kRunning);
  EXPECT_EQ(CmdWin::Execute("T", &out), CmdWin::kRunning);
  EXPECT_EQ(CmdWin::Execute("SS", &out), CmdWin::kDone);
  EXPECT_EQ(CmdWin::Execute("P", &out), CmdWin::kRunning);
  // The same P gives command 302 after SA and 308 after SS, so the mode has to survive from one
  // Execute to the next; Init is therefore called once, before the first command.
  EXPECT_EQ(Join(r.calls), "command 205; command 302; command 303; command 216; command 308");
  r.calls.clear();
  r.flat = false;
  // The segment 001F comes from the execution position, the offset from the typed number.
  EXPECT_EQ(CmdWin::Execute("BP 234a", &out), CmdWin::kDone);
  // 70000 is above 65535 and is refused before the host is asked, so the record below holds just
  // the first breakpoint.
  EXPECT_EQ(CmdWin::Execute("BP 70000", &out), CmdWin::kError);
  EXPECT_EQ(out, "Error: invalid address");
  EXPECT_EQ(Join(r.calls), "breakpoint at 001F:234A; markers; rebuild 14");
  CmdWin::SetHost({});
}

}  // namespace
