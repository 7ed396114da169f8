// clang's diagnostic lines as the environment's messages, a table of lines to messages.
#include <gtest/gtest.h>

#include <string>

#include "cctools/diagnostics.h"

namespace cctools {
namespace {

// Gives each kind of path a visibly different result, so the expected file also shows which
// characters the parser cut out as the path. A path not known here comes back in brackets: "/a
// b/c:d.c" becomes "[/a b/c:d.c]".
std::string MapPath(std::string_view p) {
  if (p == "/work/proj/hello.c" || p == "hello.c") return "HELLO.C";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // 15 is the length of "/work/proj/inc/" and must change with it.
  if (p.rfind("/work/proj/inc/", 0) == 0) return "C:\\proj\\inc\\" + std::string(p.substr(15));
  return "[" + std::string(p) + "]";
}

TEST(DiagnosticsTest, ClangLinesBecomeMessages) {
  struct Case {
    const char* line;
    tToolMsgType type;
    const char* file;
    // The underscore keeps it apart from the input line above; -1 stands for a message with no
    // place in a source.
    long line_;
    const char* text;
    const char* shown;  // the message list's form
  };
  // The rows fix where a line is cut: the column may be missing, a colon inside the path does not
  // end it, and only the first severity word is taken off, so a later "error:" stays in the text.
  const Case cases[] = {
      {"hello.c:2:27: error: expected expression", eMsgError, "HELLO.C", 2, "expected expression",
       "HELLO.C(2) : error expected expression"},
      {"/work/proj/hello.c:3:19: warning: unused variable 'y' [-Wunused-variable]", eMsgWarning, "HELLO.C", 3,
       "unused variable 'y' [-Wunused-variable]", "HELLO.C(3) : warning unused variable 'y' [-Wunused-variable]"},
      {"/work/proj/inc/a.h:10:1: fatal error: 'b.h' file not found", eMsgFatalError, "C:\\proj\\inc\\a.h", 10,
       "'b.h' file not found", "C:\\proj\\inc\\a.h(10) : fatal error 'b.h' file not found"},
      {"hello.c:7: error: no column", eMsgError, "HELLO.C", 7, "no column", "HELLO.C(7) : error no column"},
      {"hello.c:5:3: note: previous definition is here", eMsgContinue, "HELLO.C", 5, "previous definition is here",
       "HELLO.C(5) : note previous definition is here"},
      {"clang: error: no such file or directory: 'x.c'", eMsgError, "", -1, "no such file or directory: 'x.c'",
       "error no such file or directory: 'x.c'"},
      {"/usr/bin/clang-14: error: unable to execute command", eMsgError, "", -1, "unable to execute command",
       "error unable to execute command"},
      {"error: unable to open output file 'a.o': 'Permission denied'", eMsgError, "", -1,
       "unable to open output file 'a.o': 'Permission denied'",
       "error unable to open output file 'a.o': 'Permission denied'"},
      {"In file included from hello.c:1:", eMsgContinue, "HELLO.C", 1, "In file included from here",
       "HELLO.C(1) : note In file included from here"},
      {"a weird line: of text", eMsgContinue, "", -1, "a weird line: of text", "a weird line: of text"},
      {"/a b/c:d.c:4:2: error: colons in a path", eMsgError, "[/a b/c:d.c]", 4, "colons in a path",
       "[/a b/c:d.c](4) : error colons in a path"},
      {"hello.c:9:1: error: the text: error: inside", eMsgError, "HELLO.C", 9, "the text: error: inside",
       "HELLO.C(9) : error the text: error: inside"},
  };
  for (const Case& c : cases) {
    auto d = ParseDiagnosticLine(c.line, MapPath);
    // ASSERT, because the optional is dereferenced below; a failure here ends the test and leaves
    // the later rows unrun.
    ASSERT_TRUE(d.has_value()) << c.line;
    EXPECT_EQ(d->type, c.type) << c.line;
    EXPECT_EQ(d->file, c.file) << c.line;
    EXPECT_EQ(d->line, c.line_) << c.line;
    EXPECT_EQ(d->text, c.text) << c.line;
    EXPECT_EQ(FormatDiagnostic(*d), c.shown) << c.line;
  }
}

TEST(DiagnosticsTest, CountsAndEmptyLinesGiveNothing) {
  // Counts must be recognised as such: other unknown text, like "a weird line: of text" above,
  // does become a message.
  for (const char* line : {"", "\r", "1 warning and 1 error generated.", "2 errors generated.", "1 warning generated."})
    EXPECT_FALSE(ParseDiagnosticLine(line, MapPath).has_value()) << line;
}

}  // namespace
}  // namespace cctools
