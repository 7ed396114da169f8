// The command reader answers every error, and every end of the run its input asks for, as a value:
// the tool's entry reports it, nothing unwinds through the reader.
#include <functional>

#include "capture_io.h"
#include "command_reader.h"
#include "omf_fixture.h"
#include "pftest.h"

namespace {

using omf::CommandReader;

// Reads characters until the reader answers an error (at most `limit`); the characters read go to
// `seen`.
pf::Result<void> Drain(CommandReader& r, std::string& seen, int limit = 64) {
  // The limit stops a reader that goes on answering characters. Drain then returns success, which
  // the test's ASSERT_FALSE(done.ok()) reports as a failure instead of the test hanging.
  for (int i = 0; i < limit; ++i) {
    pf::Result<int> c = r.Next();
    if (!c) return std::move(c).error();
    seen += char(*c);
  }
  return {};
}

TEST(CommandReader, ErrorsAndEndsOfTheRunAreValues) {
  pftest::TempDir dir;
  dir.write("one.rsp", "x\n");
  const std::string rsp = dir.win("one.rsp"), missing = dir.win("nothere.rsp");
  struct Case {
    const char* what;
    CommandReader::ResponseEnd end;
    std::string text;  // the command line (after the "/" for a switch)
    std::vector<std::string> stdinLines;
    bool breakRaised;
    bool goOn;  // the host's answer to a warning
    // Drives the reader until it answers an error. A step that returns success fails its row.
    std::function<pf::Result<void>(CommandReader&, std::string& seen)> step;
    std::string seen;     // what was read before the error
    int code;             // the error's status
    std::string message;  // empty: the run ends with the status alone
    std::vector<std::string> warnings;
  };
  const auto kFollows = CommandReader::ResponseEnd::kEmptyLinesFollow;
  const auto kEnds = CommandReader::ResponseEnd::kInputEnds;
  // The wrapper supplies Drain's default limit, which a std::function of two arguments could not
  // do.
  auto drain = [](CommandReader& r, std::string& seen) { return Drain(r, seen); };
  auto open = [](std::string name) {
    // The name is captured by value because the step runs long after open() has returned and its
    // parameter is gone.
    return [name](CommandReader& r, std::string& seen) -> pf::Result<void> {
      PF_TRY(r.OpenResponseFile(name));
      return Drain(r, seen);
    };
  };
  auto aSwitch = [](CommandReader& r, std::string& seen) -> pf::Result<void> {
    CommandReader::Switches s;
    PF_TRY(r.ReadSwitch(s, [](const std::string& name) { return name == "own"; }));
    // Reached when the switch was accepted. A refused switch, or /? and /help, leaves through
    // PF_TRY above with `seen` still empty, so those rows expect "". For "pagesize:64," this gives
    // "page 64", then Drain adds the comma and the line end.
    seen = "page " + std::to_string(s.pageSize);
    return Drain(r, seen);
  };
  const char* kClosed = "The input ended without ';': the remaining prompts take their defaults.  ";
  // Also expected for 65536, which is a power of two above 16: the upper limit shares this
  // message.
  const char* kPageSize = "Pagesize must be >= 16 and a power of 2.  ";
  // The leading "\n" in many rows is the end of the empty command line, read before the next
  // source. In the second row that is followed by "a\n" from standard input, then by the ";\n" put
  // in for the missing input, and the next read ends the run with status 1. The break row reads
  // nothing, although "abc" is waiting.
  const Case cases[] = {
      {"a break", kFollows, "abc", {"a"}, true, true, drain, "", 1, "", {}},
      {"the end of the librarian's input, once taken as ';'", kFollows, "", {"a"}, false, true, drain, "\na\n;\n", 1,
       "", {kClosed}},
      {"the end of input when the warning asks to stop", kFollows, "", {}, false, false, drain, "\n", 1, "", {kClosed}},
      {"the end of the import-library maker's input", kEnds, "", {"a"}, false, true, drain, "\na\n", 1, "", {}},
      {"a response file's end, where the input ends", kEnds, "", {"a"}, false, true, open(rsp), "\nx\n", 1, "", {}},
      {"a response file's end, where empty lines follow: standard input is not read", kFollows, "", {"a"}, false,
       true, open(rsp), "\nx\n" + std::string(8, '\n'), 1,
       "The response file ended before the command line was complete.  ", {}},
      {"'@' without a name", kFollows, "", {}, false, true, open(""), "", 1,
       "'@' seen, expected a response-file's name.  ", {}},
      {"a response file that is not there", kFollows, "", {}, false, true, open(missing), "", 1,
       "Can't open '" + missing + "' for responses.   : No such file or directory", {}},
      {"/?", kEnds, "?", {}, false, true, aSwitch, "", 0, "", {}},
      {"/HELP", kEnds, "help", {}, false, true, aSwitch, "", 0, "", {}},
      {"an unknown switch", kEnds, "zap x", {}, false, true, aSwitch, "", 1, "Unknown switch '/zap' in command line.  ", {}},
      {"a page size that is no power of two", kEnds, "pagesize:24", {}, false, true, aSwitch, "", 1, kPageSize, {}},
      {"a page size too large", kEnds, "pagesize:65536", {}, false, true, aSwitch, "", 1, kPageSize, {}},
      {"a good page size: the character after it is read next", kEnds, "pagesize:64,", {}, false, true, aSwitch,
       "page 64,\n", 1, "", {}},
      {"the tool's own switch", kEnds, "own ", {}, false, true, aSwitch, "page 0 \n", 1, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    omftest::CaptureIo io;
    io.breakRaised = c.breakRaised;
    io.input.assign(c.stdinLines.begin(), c.stdinLines.end());
    omftest::ValueHost host;
    // With false, the warning is still recorded but no ';' is supplied: that row sees "\n" and
    // ends with status 1.
    host.goOn = c.goOn;
    CommandReader reader(io, host, c.end, false);
    reader.AppendText(c.text);
    std::string seen;
    pf::Result<void> done = c.step(reader, seen);
    // ASSERT rather than EXPECT, since the checks below need an error to look at. A failure here
    // also skips the remaining rows.
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(seen, c.seen);
    // Zero for /? and /help: a run that ends well still travels as an error value, told apart by
    // its status.
    EXPECT_EQ(done.error().code, c.code);
    EXPECT_EQ(done.error().message, c.message);
    // Compared as a whole list, so a row with {} also proves that no warning was given.
    EXPECT_EQ(host.warnings, c.warnings);
  }
}

}  // namespace
