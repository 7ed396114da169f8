// Tests of the makefile lexer: token kinds and texts per mode, line ends, include files and errors.
#include "test_capture.h"
#include "run.h"
#include "lexer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "macros.h"
#include "pftest.h"

namespace tinker {
namespace lexer_test {  // the file's helpers and tests keep their names to themselves
namespace {

// Runs the lexer over small makefile texts and compares the tokens it returns with expected
// strings. A fixture gives a test its own run, a lexer and a string that gathers diagnostics; Scan
// starts a text, and ScanRest renders the tokens up to the end of file, or 1000 of them, as one
// line that a single comparison can check. A fatal exit is turned into a FatalExit exception, so a
// test can go on after an error. The last test removes that routine and reads the kept error from
// the lexer itself.
struct FatalExit : std::runtime_error {
  explicit FatalExit(int code) : std::runtime_error("fatal"), code(code) {}
  int code;
};
// Throwing leaves the caller of the exit routine at once, so nothing after a fatal error runs, and
// the exit code travels in the exception for the test to check.
void ThrowOnExit(int code) { throw FatalExit(code); }

// Members are destroyed in reverse order: the lexer and the captured text go before the run scope,
// and the scope before the run it refers to. A new member that uses the run belongs below
// runScope_.
class LexerTest : public ::testing::Test {
 protected:
  // Each test has a run of its own, so that no table outlives it.
  tinker::Run run_;
  RunScope runScope_{run_};
  void SetUp() override {
    // The writer gets the address of the fixture's string as its context, so the string has to
    // live as long as messages can be written.
    SetDiagnosticWriter(Capture, &diagnostics);
    SetExitRoutine(ThrowOnExit);
  }
  // Token names of the whole text up to the end of file, with texts for the listed kinds.
  std::string Scan(const std::string& text) {
    lexer.StartText(text, "MAKEFILE");
    return ScanRest();
  }
  std::string ScanRest() {
    std::string out;
    // The bound of 1000 tokens turns a lexer that never reaches the end of file into a failed
    // comparison instead of a test that hangs.
    for (int guard = 0; guard < 1000; ++guard) {
      Token token = lexer.NextToken();
      if (!out.empty()) out += ' ';
      out += TokenKindName(token.kind);
      if (token.kind == EndOfFile) break;
      // Line ends and blanks are shown by kind alone and other tokens with their text, so "FOO =
      // 1" reads as MacroName[\nFOO =] Mstr[ 1] NewLine EndOfFile.
      if (token.kind != NewLine && token.kind != White) out += "[" + Shown(token.text) + "]";
    }
    return out;
  }
  static std::string Shown(const std::string& text) {
    std::string out;
    // A line end becomes a backslash and an n, which keeps a token on one line in the expected
    // strings. Backslashes are not escaped, so a real backslash followed by n looks the same.
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
  }
  Lexer lexer;
  std::string diagnostics;
};

// A name or directive at the start of a line carries the line end before it in its text, even on
// the first line, where the text has none: "FOO=1" starts with "\nFOO=". A number's kind follows
// its prefix: 1 is Inum, 017 is Onum and 0x1F is Hnum. A line of blanks between a and b gives the
// same tokens as an empty line.
TEST_F(LexerTest, LinesSplitIntoTokensByMode) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"FOO=1\n", "MacroName[\\nFOO=] Mstr[1] NewLine NewLine NewLine EndOfFile"},
      {"FOO = 1", "MacroName[\\nFOO =] Mstr[ 1] NewLine EndOfFile"},
      {"foo.obj : foo.c",
       "Targ1[\\nfoo] Dot[.] TargA[obj] White Colon[: ] Dep[foo.c] NewLine EndOfFile"},
      {" cl /c foo.c",
       "Command[ ] CmdTxt[c] CmdTxt[l] CmdWhite[ ] CmdTxt[/] CmdTxt[c] CmdWhite[ ] CmdTxt[f] CmdTxt[o] "
       "CmdTxt[o] CmdTxt[.] CmdTxt[c] NewLine EndOfFile"},
      {"$(T): x", "Targ1[\\n$(T)] Colon[: ] Dep[x] NewLine EndOfFile"},
      {"!if exist($(DIR)\\x) && defined(X)",
       "Bang[\\n!] If[if ] Exist[$(DIR)\\x)] And[&&] Defined[X)] NewLine EndOfFile"},
      {"!if 1", "Bang[\\n!] If[if ] Inum[1] NewLine EndOfFile"},
      {"!IF 1", "Bang[\\n!] If[IF ] Inum[1] NewLine EndOfFile"},
      {"!elseif 1", "Bang[\\n!] ElseIf[elseif ] Inum[1] NewLine EndOfFile"},
      {"!else  if 1", "Bang[\\n!] Else_If[else  if ] Inum[1] NewLine EndOfFile"},
      {"!elif 1", "Bang[\\n!] ElIf[elif ] Inum[1] NewLine EndOfFile"},
      {"!ifdef FOO", "Bang[\\n!] IfDef[ifdef ] Msym[FOO] NewLine EndOfFile"},
      {"!endif", "Bang[\\n!] EndIf[endif] NewLine EndOfFile"},
      {"!message hi $(X)",
       "Bang[\\n!] Message[message ] Text[hi ] Mmac2[$(] Msym[X] Mrpar[)] NewLine EndOfFile"},
      {"!if \"a b\" == [x] && defined(Y) || 0x1F != 017",
       "Bang[\\n!] If[if ] StrBeg[\"] Literal[a] White Literal[b] StrEnd[\"] Equ[==] Lbkt[[] Ctxt[x] "
       "Rbkt[]] And[&&] Defined[Y)] Or[||] Hnum[0x1F] Neq[!=] Onum[017] NewLine EndOfFile"},
      {".suffixes: .c .obj",
       "Suffixes[\\n.suffixes] Semi[: ] Dot[.] Arg[c] White Dot[.] Arg[obj] NewLine EndOfFile"},
      {".c.obj:", "Rule[\\n.c] Dot[.] ExtChar[obj] Colon[:] NewLine EndOfFile"},
      {".Sx.obj:", "Rule[\\n.S] ExtChar[x] Dot[.] ExtChar[obj] Colon[:] NewLine EndOfFile"},
      {"{src}.c.obj:",
       "Lbrace[\\n{] Spath[src] Rbrace2[}.] ExtChar[c] Dot[.] ExtChar[obj] Colon[:] NewLine EndOfFile"},
      {"V=a^#b\\#c$$d$@", "MacroName[\\nV=] Mstr[a] Mchr[#] Mstr[b] Mbsl2[\\#] Mstr[c] Mdlr[$$] Mstr[d] "
                          "Mmac1[$] M_Spc1[@] NewLine EndOfFile"},
      {"V=a # note", "MacroName[\\nV=] Mstr[a ] NewLine EndOfFile"},
      {"V=$(X:a=b)", "MacroName[\\nV=] Mmac2[$(] Msym[X] Msub[:] Mschr[a] Mequ[=] Mschr[b] Mrpar[)] "
                     "NewLine EndOfFile"},
      {"V=$(@F)", "MacroName[\\nV=] Mmac2[$(] M_Spc1[@] Mmod[F] Mrpar[)] NewLine EndOfFile"},
      {"V=a\\\n   b", "MacroName[\\nV=] Mstr[a] Mstr[b] NewLine EndOfFile"},
      {"# comment\nX=1", "NewLine MacroName[\\nX=] Mstr[1] NewLine EndOfFile"},
      {"a:\n\tcl ^#x $$ <<\ntext ^< $(Y)\n<<",
       "Targ1[\\na] Colon[:] NewLine Command[\t] CmdTxt[c] CmdTxt[l] CmdWhite[ ] Mchr[#] CmdTxt[x] "
       "CmdWhite[ ] Dlr[$$] CmdWhite[ ] InStart[<<] NewLine NewLine InTxt[text ] Mchr[<] InTxt[ ] "
       "Mmac2[$(] Msym[Y] Mrpar[)] NewLine NewLine InStop[<<] NewLine EndOfFile"},
      {"a: b ; cmd", "Targ1[\\na] Colon[: ] Dep[b] Semi[ ;] CmdWhite[ ] CmdTxt[c] CmdTxt[m] CmdTxt[d] "
                     "NewLine EndOfFile"},
      {"a: \"x y\" c;d", "Targ1[\\na] Colon[: ] Dep2[\"x y\"] White Dep[c;d] NewLine EndOfFile"},
      {"\"my file\": x", "Targ0[\\n\"my file] TargA[\"] Colon[: ] Dep[x] NewLine EndOfFile"},
      {"c:\\x.obj :: .\\y", "Targ3[\\nc:\\x] Dot[.] TargA[obj] White Colon2[:: ] Dep[.\\y] NewLine "
                            "EndOfFile"},
      {".\\x: y", "Targ2[\\n.\\x] Colon[: ] Dep[y] NewLine EndOfFile"},
      {"a\n\nb", "Targ1[\\na] NewLine NewLine NewLine Targ1[\\nb] NewLine EndOfFile"},
      {"a\n  \nb", "Targ1[\\na] NewLine NewLine NewLine Targ1[\\nb] NewLine EndOfFile"},
      {" !error oops", "Error2[\\n !error ] Text[oops] NewLine EndOfFile"},
  };
  // One lexer goes through the cases in turn, so each depends on StartText putting aside whatever
  // the text before it left behind.
  for (const Case& c : cases) {
    diagnostics.clear();
    try {
      EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
    } catch (const FatalExit&) {
      // ADD_FAILURE does not end the test, so the cases after a fatal error still run.
      ADD_FAILURE() << c.text << ": " << diagnostics;
    }
  }
}

TEST_F(LexerTest, InactiveRegionIsSkippedInModeTwo) {
  lexer.StartText("!if 0\n!message x\n!if 1\n!endif\n!endif\n", "MAKEFILE");
  std::string tokens;
  // Four tokens take exactly the line "!if 0". The mode has to be pushed before the next token is
  // read, or "!message x" would be lexed as a live directive.
  for (int i = 0; i < 4; ++i) tokens += std::string(TokenKindName(lexer.NextToken().kind)) + " ";
  EXPECT_EQ(tokens, "Bang If Onum NewLine ");
  lexer.PushMode(2);  // the conditional found the region inactive
  // In skipped lines "!message x" is not recognised but split into BangDud[m] and
  // FC_NotSpace[essage x], while "!if" and "!endif" keep their own kinds, so that nesting can
  // still be followed.
  EXPECT_EQ(ScanRest(),
            // The nested "!if" leaves mode 2 at its line end; the conditional code pushes it again.
            "Bang[\\n!] BangDud[m] FC_NotSpace[essage x] FC_Space[\\n] Bang[\\n!] If[if ] Inum[1] NewLine "
            "Bang[\\n!] EndIf[endif] NewLine Bang[\\n!] EndIf[endif] NewLine NewLine NewLine EndOfFile");
  EXPECT_EQ(diagnostics, "");
}

TEST_F(LexerTest, LineNumbersCountFileLineEnds) {
  lexer.StartText("a\nb\n", "MAKEFILE");
  EXPECT_EQ(lexer.NextToken().kind, Targ1);
  EXPECT_EQ(lexer.Line(), 1);
  EXPECT_EQ(lexer.NextToken().kind, NewLine);
  EXPECT_EQ(lexer.Line(), 2);
  // The line number rose when the NewLine token was read. The line end at the front of this token
  // is the same one and is not counted again.
  EXPECT_EQ(lexer.NextToken().text, "\nb");
  EXPECT_EQ(lexer.Line(), 2);
}

// A makefile is read whole and its carriage returns dropped wherever they stand, so that it lexes
// as the same text without them: small files, a return at either end, and files many times larger
// than one read of the stream.
TEST_F(LexerTest, MakefileFromDiskLexesAsItsTextWithoutCarriageReturns) {
  std::string longValue;
  // 12000 pieces of 8 characters make a single line of 96000, with a carriage return in every
  // eighth place.
  for (int i = 0; i < 12000; ++i) longValue += "abcdefg\r";
  std::string manyLines;
  for (int i = 0; i < 20000; ++i) manyLines += "V" + std::to_string(i) + "=x\r\n";
  const std::vector<std::string> files = {
      "A=1\r\nB=2\r\n",
      "\rA=1\rB=2\r",
      "\r\n\r\nall: a.obj\r\n\tbuild $@\r\n\r",
      "LONG=" + longValue + "\r\nB=2\r\n",
      manyLines + "LAST=end\r\n",
      "",
  };
  pftest::TempDir dir;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    std::string without;
    for (char c : files[i])
      if (c != '\r') without += c;
    std::string name = "m" + std::to_string(i) + ".mak";
    dir.write(name, files[i]);
    std::string fromDisk, fromText;
    try {
      // StartFile can give an error or answer false. Both are checked, and the assertion stops the
      // test before tokens are read from a file that was not started.
      pf::Result<bool> started = lexer.StartFile(dir.win(name));
      ASSERT_TRUE(started && *started) << diagnostics;
      fromDisk = ScanRest();
      // Both scans use the same lexer, so the file has to be read out before Scan starts the text.
      fromText = Scan(without);
    } catch (const FatalExit&) {
      FAIL() << diagnostics;
    }
    EXPECT_EQ(fromDisk, fromText);
  }
  // The loop compares two outputs of the lexer with each other; this scan compares one with a
  // result written out by hand. It also starts a file right after a text.
  pf::Result<bool> again = lexer.StartFile(dir.win("m0.mak"));
  ASSERT_TRUE(again && *again) << diagnostics;
  EXPECT_EQ(ScanRest(), "MacroName[\\nA=] Mstr[1] NewLine MacroName[\\nB=] Mstr[2] NewLine NewLine NewLine EndOfFile");
}

TEST_F(LexerTest, IncludeFilesNestAndReturn) {
  pftest::TempDir dir;
  dir.mkdir("inc");
  dir.write("inc/win.mak", "W=1");
  // Neither file ends with a line end, so the expected tokens also show that the end of an
  // included file closes its last line with a NewLine.
  dir.write("sub.mak", "!include <win.mak>\nS=2");
  std::string sub = dir.win("sub.mak");
  // The value comes before the name in this call. INCLUDE names the directory inc, where win.mak
  // lies, one level below sub.mak.
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, dir.win("inc"), "INCLUDE"));
  std::string main = "include " + sub + "\nM=3\n";
  std::string tokens;
  try {
    tokens = Scan(main);
  } catch (const FatalExit&) {
    FAIL() << diagnostics;
  }
  // An include without "!" is Include2 and has the line end in its text; one after a Bang is
  // Include1. The included file's tokens follow the include token directly, with no NewLine of the
  // including line between them.
  EXPECT_EQ(tokens,
            "Include2[\\ninclude " + Shown(sub) +
                "] Bang[\\n!] Include1[include <win.mak>] MacroName[\\nW=] Mstr[1] NewLine NewLine "
                "MacroName[\\nS=] Mstr[2] NewLine NewLine MacroName[\\nM=] Mstr[3] NewLine NewLine NewLine "
                "EndOfFile");
  EXPECT_EQ(lexer.FileName(), "MAKEFILE");
  EXPECT_EQ(lexer.IncludeDepth(), 0u);
}

TEST_F(LexerTest, IncludedFileLinesAndReturnLine) {
  pftest::TempDir dir;
  dir.write("sub.mak", "A=1\nB=2");
  std::string sub = dir.win("sub.mak");
  lexer.StartText("!include \"" + sub + "\"\nX=1\nY=2\n", "MAKEFILE");
  EXPECT_EQ(lexer.NextToken().kind, Bang);
  EXPECT_EQ(lexer.NextToken().kind, Include1);
  // The include token has already switched files: the name is that of sub.mak before a token of it
  // is read.
  EXPECT_EQ(lexer.FileName(), sub);
  EXPECT_EQ(lexer.NextToken().text, "\nA=");
  EXPECT_EQ(lexer.Line(), 1);
  // The loop passes over the rest of sub.mak. Its assertion ends the test at the end of file,
  // after which the awaited text could not come.
  Token token;
  while ((token = lexer.NextToken()).text != "\nX=") ASSERT_NE(token.kind, EndOfFile);
  EXPECT_EQ(lexer.FileName(), "MAKEFILE");
  EXPECT_EQ(lexer.Line(), 2);
}

TEST_F(LexerTest, EveryTokenLeavesItsFileAndLineAsTheMessageLocation) {
  pftest::TempDir dir;
  dir.write("sub.mak", "A=1\nB=2");
  std::string sub = dir.win("sub.mak");
  lexer.StartText("a: b c\n!include " + sub + "\nX=1\n", "MAKEFILE");
  // FormatWarning returns the message with the current makefile location in it, so calling it
  // after a token shows which location the lexer left.
  auto location = [] { return FormatWarning(MsgText, "here"); };
  EXPECT_EQ(lexer.NextToken().kind, Targ1);
  EXPECT_EQ(location(), "TINKER warning: MAKEFILE(1): here\n");
  // Set elsewhere in between, the location is the lexer's again after its next token, even one
  // on the same line.
  SetMakefileLocation("OTHER.MAK", 9);
  EXPECT_EQ(lexer.NextToken().kind, Colon);
  EXPECT_EQ(location(), "TINKER warning: MAKEFILE(1): here\n");
  ClearMakefileLocation();
  EXPECT_EQ(lexer.NextToken().kind, Dep);
  EXPECT_EQ(location(), "TINKER warning: MAKEFILE(1): here\n");
  Token token;
  while ((token = lexer.NextToken()).text != "\nA=") ASSERT_NE(token.kind, EndOfFile);
  EXPECT_EQ(location(), "TINKER warning: " + sub + "(1): here\n");
  while ((token = lexer.NextToken()).text != "\nX=") ASSERT_NE(token.kind, EndOfFile);
  EXPECT_EQ(location(), "TINKER warning: MAKEFILE(3): here\n");
}

TEST_F(LexerTest, InactiveRegionIncludesNothing) {
  // The include tokens still come back, but the file, which does not exist, is not opened. In an
  // active region the same directive is an error, as ErrorsAreFatal checks.
  lexer.regionActive = [] { return false; };
  EXPECT_EQ(Scan("include nothere.mak\n!include nothere.mak"),
            "Include2[\\ninclude nothere.mak] NewLine Bang[\\n!] Include1[include nothere.mak] NewLine EndOfFile");
  EXPECT_EQ(diagnostics, "");
}

TEST_F(LexerTest, TokenTextIsCutAt1999Characters) {
  lexer.StartText("V=" + std::string(3000, 'x'), "MAKEFILE");
  EXPECT_EQ(lexer.NextToken().kind, MacroName);
  Token value = lexer.NextToken();
  EXPECT_EQ(value.kind, Mstr);
  // Of the 3000 characters 1999 are kept, and the NewLine after them shows that the other 1001 are
  // dropped, not returned as a second Mstr.
  EXPECT_EQ(value.text, std::string(1999, 'x'));
  EXPECT_EQ(lexer.NextToken().kind, NewLine);
}

TEST_F(LexerTest, ErrorsAreFatal) {
  struct Case {
    const char* text;
    // Pushes made ahead of the push and pop below. 31 of them and that one more make 32 in a row,
    // which overflows the mode stack.
    int pushes;
    const char* message;
  } cases[] = {
      {"\x01", 0, "invalid token ('\n\x01')"},
      {"!include nothere.mak", 0, "can't open include file nothere.mak"},
      {"!include <nothere.mak>", 0, "can't open include file nothere.mak"},
      {"", 31, "Mode stack overflow  ('')"},
      // Neither a macro reference nor a string goes on past the end of its line.
      {"X = $(\nY = 1\n", 0, "invalid token ('\n')"},
      {"!IF \"abc\n!ENDIF\n", 0, "invalid token ('\n')"},
  };
  for (const Case& c : cases) {
    diagnostics.clear();
    lexer.StartText(c.text, "MAKEFILE");
    bool ended = false;
    try {
      for (int i = 0; i < c.pushes; ++i) lexer.PushMode(0);
      lexer.PushMode(0);
      // With room on the stack the pair leaves the mode as it was, so the cases without pushes
      // read their tokens as if neither call had been made.
      lexer.PopMode();
      for (int i = 0; i < 10; ++i) lexer.NextToken();
    } catch (const FatalExit& exit) {
      ended = true;
      EXPECT_EQ(exit.code, kExitFatal);
    }
    EXPECT_TRUE(ended) << c.text;
    EXPECT_NE(diagnostics.find(c.message), std::string::npos) << diagnostics;
  }
  diagnostics.clear();
  lexer.StartText("", "MAKEFILE");
  // Nothing has been pushed since StartText, so the first pop underflows. The diagnostics are not
  // cleared before SetMode, so they are searched for each message, not compared whole.
  EXPECT_THROW(lexer.PopMode(), FatalExit);
  EXPECT_NE(diagnostics.find("Mode stack underflow  ('')"), std::string::npos) << diagnostics;
  EXPECT_THROW(lexer.SetMode(22), FatalExit);
  EXPECT_NE(diagnostics.find("Invalid automaton mode = 22  ('')"), std::string::npos) << diagnostics;
}

// An error is the lexer's value, not the end of the process: it is kept, written nowhere, and
// every token after it is Invalid with nothing more read, not even an include.
TEST_F(LexerTest, FirstErrorIsKeptAndEndsTheTokens) {
  // Without the throwing routine an error comes back to the caller, and the test has to ask the
  // lexer for it.
  SetExitRoutine(nullptr);
  struct Case {
    const char* text;
    int pushes;  // modes pushed before the first token
    const char* message;
  } cases[] = {
      {"A = 1\n\x01\n!include nothere.mak\n", 0, "MAKEFILE(2): invalid token ('\n\x01')"},
      {"X = $(\n!include nothere.mak\n", 0, "MAKEFILE(2): invalid token ('\n')"},
      {"!include nothere.mak\nA = 1\n", 0, "MAKEFILE(1): can't open include file nothere.mak"},
      {"A = 1\n", 32, "Mode stack overflow  ('')"},
  };
  for (const Case& c : cases) {
    diagnostics.clear();
    lexer.StartText(c.text, "MAKEFILE");
    for (int i = 0; i < c.pushes; ++i) lexer.PushMode(kModeLineStart);
    // The count limits the loop to 100 tokens. With 32 pushes the lexer has failed before its
    // first token, so the loop reads none.
    int tokens = 0;
    while (!lexer.Failed() && tokens < 100 && lexer.NextToken().kind != EndOfFile) ++tokens;
    ASSERT_TRUE(lexer.Failed()) << c.text;
    EXPECT_EQ(lexer.Failure().code, kExitFatal) << c.text;
    EXPECT_NE(lexer.Failure().message.find(c.message), std::string::npos) << lexer.Failure().message;
    EXPECT_FALSE(lexer.Status().ok());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lexer.NextToken().kind, Invalid) << c.text;
    EXPECT_EQ(lexer.IncludeDepth(), 0u) << c.text;
    EXPECT_EQ(diagnostics, "") << c.text;
  }
}

}  // namespace
}  // namespace lexer_test
}  // namespace tinker
