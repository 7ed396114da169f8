// Module-definition files: statements and their option changes, kept lines, every error, and
// the regenerated file's text.
#include <gtest/gtest.h>
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_files.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "pftest.h"

namespace roster_deffile_test {

using roster_test_files::Read;
using roster_test_files::Write;

// Messages caught by the hook, one string each. The vector outlives a test, so SetUp and Parse
// clear it.
std::vector<std::string>& View() {
  static std::vector<std::string> v;
  return v;
}

// Copies the texts of a linked list in order. A null head gives an empty vector, so a whole list
// can be compared in one check.
std::vector<std::string> Entries(DEFENTRY* e) {
  std::vector<std::string> out;
  for (; e; e = e->next) out.push_back(e->text);
  return out;
}

// Casts the const away so that a test can set flags directly in the live options, without a DEF
// statement for them.
tagALL_OPT& Opt() { return const_cast<tagALL_OPT&>(*static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())); }

// Each test starts with project P.PRJ, target type 2 and an empty message list. The hook and the
// project file are global state, so TearDown resets both.
class DefFile : public ::testing::Test {
 protected:
  void SetUp() override {
    roster::SetErrorViewHook([](const char* prefix, const char* file, int line, const char* text, int kind) {
      // Format: kind|prefix|file|line|text, with a null file shown as empty. The expected strings
      // in the tests follow it exactly.
      View().push_back(std::to_string(kind) + "|" + prefix + "|" + (file ? file : "") + "|" + std::to_string(line) + "|" + text);
    });
    View().clear();
    roster::SetProjectFile("C:\\w\\P.PRJ");
    SETPROJECTOPTIONS(2, 0);
  }
  void TearDown() override {
    roster::SetErrorViewHook(nullptr);
    roster::SetProjectFile(nullptr);
  }
  // Clears the messages after writing the file, so View holds only those of this parse. The result
  // is 1 even when the file has an error; getDefFileError tells the two apart.
  int Parse(const std::string& text) {
    Write("T.DEF", text);
    View().clear();
    return PARSEDEFFILE("T.DEF");
  }
};

TEST_F(DefFile, StatementsFillTheOptions) {
  ASSERT_EQ(Parse("; my module\nNAME Mod WINDOWAPI\nDESCRIPTION 'It''s fine' trailing\nSTUB \"S.EXE\"\n"
                  "STACKSIZE 8192 4096\nHEAPSIZE 0x400,512\nVERSION 3.10\nCODE PRELOAD MOVEABLE EXECUTEREAD SHARED\n"
                  "DATA READWRITE NONSHARED MULTIPLE\nSUBSYSTEM WINDOWS,4.0\nEXETYPE NT\n"),
            1);
  EXPECT_EQ(getDefFileError(), 0);
  EXPECT_EQ(DEFFILEFOUND(), 1);
  EXPECT_TRUE(View().empty());
  tagALL_VAROPT* v = GETPROJECTALLVAROPTIONS();
  EXPECT_STREQ(v->Text(varopt::kDefModuleName), "Mod");
  // The doubled quote doesn't end the text and is kept doubled; the word after the closing quote
  // is dropped.
  EXPECT_STREQ(v->Text(varopt::kDefDescription), "It''s fine");
  EXPECT_STREQ(v->Text(varopt::kDefStub), "S.EXE");
  // The two numbers were parted by a blank in the file and are stored with a comma. The second
  // parse below gives the comma itself and must end in the same text.
  EXPECT_STREQ(Opt().link.stackSize, "8192,4096");
  EXPECT_STREQ(Opt().def.heapSize, "0x400,512");
  EXPECT_STREQ(Opt().link.exeVersion, "3.10");
  // The words of one CODE statement add up in a single mask, here 0xC7.
  EXPECT_EQ(Opt().def.codeSegFlags, 0x82u | 0x1u | 0x4u | 0x40u);
  EXPECT_EQ(Opt().def.dataSegFlags, 0x180u);
  EXPECT_EQ(Opt().def.defAppKind, 0);
  EXPECT_EQ(Opt().targetType, 2);
  // Comment lines are kept with their semicolon and newline, unlike the export and import entries,
  // which are stored without a line end.
  EXPECT_EQ(Entries(roster::DefComments()), std::vector<std::string>{"; my module\n"});

  Parse("STACKSIZE 8192,4096\nVERSION 12345678901234.5\n");
  EXPECT_STREQ(Opt().link.stackSize, "8192,4096");
  // The version field keeps 13 characters: the 16 given are cut after the digit 3.
  EXPECT_STREQ(Opt().link.exeVersion, "1234567890123");
}

TEST_F(DefFile, KeptLines) {
  ASSERT_EQ(Parse("EXPORTS\n  MyFunc @5 NONAME\n  Table DATA\n  Other=Real @7 RESIDENTNAME 2\n"
                  "IMPORTS\n  internal=MODULE.entry\n  MODULE.5\n"
                  "SEGMENTS\n  _TEXT CLASS CODE PRELOAD\n  _DATA CLASS DATA READONLY\n  _BSS CLASS 'BSS' SHARED\n"
                  "SECTIONS\n  .data SHARED\n"),
            1);
  EXPECT_EQ(getDefFileError(), 0) << (View().empty() ? "" : View().back());
  // The entry for Table loses its DATA word, while ordinals, NONAME and RESIDENTNAME stay in the
  // text.
  EXPECT_EQ(Entries(GETEXTMODULELIST()), (std::vector<std::string>{"MyFunc @5 NONAME", "Table", "Other=Real @7 RESIDENTNAME 2"}));
  EXPECT_EQ(Entries(GETINTMODULELIST()), (std::vector<std::string>{"internal=MODULE.entry", "MODULE.5"}));
  // Segment and section entries start with a blank, which the comparison must include.
  EXPECT_EQ(Entries(roster::DefSegments()), (std::vector<std::string>{" _TEXT CLASS CODE PRELOAD", " _DATA CLASS DATA READONLY", " _BSS CLASS BSS"}));
  // (a quoted class name runs to the last quote of its line: what follows it there is dropped));
  EXPECT_EQ(Entries(roster::DefSections()), (std::vector<std::string>{" .data SHARED"}));
  // The current entry is the last one read. Freeing the list must clear this pointer as well as
  // the head, or it would point to freed memory.
  EXPECT_STREQ(GETCURREXTMODULE()->text, "Other=Real @7 RESIDENTNAME 2");
  FREEDEFEXPLIST();
  EXPECT_EQ(GETEXTMODULELIST(), nullptr);
  EXPECT_EQ(GETCURREXTMODULE(), nullptr);
}

// The statement decides the target: LIBRARY turns type 0 into 1 and 2 into 3, NAME turns 3 back
// into 2, and EXETYPE DOS turns 2 into 6.
TEST_F(DefFile, TargetChangesAreReportedOnce) {
  SETPROJECTOPTIONS(0, 0);
  ASSERT_EQ(Parse("LIBRARY MyDll INITGLOBAL PRIVATELIB\n"), 1);
  EXPECT_EQ(GETPROJECTTYPE(), 1);
  EXPECT_EQ(View(), std::vector<std::string>{"1|||0|Project settings modified by DEF file."});
  EXPECT_EQ(Opt().def.defLibFlags & 6u, 6u);
  SETPROJECTOPTIONS(2, 0);
  Parse("LIBRARY X\n");
  EXPECT_EQ(GETPROJECTTYPE(), 3);
  SETPROJECTOPTIONS(3, 0);
  Parse("NAME X\n");
  EXPECT_EQ(GETPROJECTTYPE(), 2);
  SETPROJECTOPTIONS(2, 0);
  Parse("EXETYPE DOS\n");
  EXPECT_EQ(GETPROJECTTYPE(), 6);
  Parse("EXETYPE OS1\n");
  // An unsupported EXETYPE is only a warning: it is reported with its line, but the error number
  // stays 0.
  EXPECT_EQ(View(), std::vector<std::string>{"2|Warning: |T.DEF|1|Unsupported entry."});
  EXPECT_EQ(getDefFileError(), 0);
  // A Java project has no DEF file.
  SETPROJECTOPTIONS(24, 0);
  EXPECT_EQ(Parse("NAME X\n"), 0);
  EXPECT_EQ(PARSEDEFFILE("MISSING.DEF"), 0);
}

TEST_F(DefFile, EveryErrorEndsTheRead) {
  // The line counts from 1 within the text of the case, before the common lines are put in front.
  struct Case {
    const char* text;
    int error;
    const char* token;
    int line;
  };
  // The token [EOF] stands where the text ended while a value was still expected; the line is then
  // that of the unfinished statement. An unclosed quote is reported with its opening quote.
  const Case cases[] = {
      {"DATA CONFORMING\n", 72, "CONFORMING", 1},
      {"CODE READONLY\n", 71, "READONLY", 1},
      {"\nSTACKSIZE X\n", 75, "X", 2},
      {"HEAPSIZE\n", 76, "[EOF]", 1},
      {"CODE SINGLE\n", 77, "SINGLE", 1},
      {"BOGUS\n", 80, "BOGUS", 1},
      {"EXETYPE NONE\n", 80, "NONE", 1},
      {"DESCRIPTION 'open\n", 81, "'open", 1},
      {"SUBSYSTEM WINDOWS,4\n", 101, "[EOF]", 1},
      {"SUBSYSTEM OTHER\n", 101, "OTHER", 1},
      {"NAME X BASE 5\n", 102, "5", 1},
      {"STACKSIZE 1,\n", 103, "[EOF]", 1},
      {"VERSION 1.\n", 106, "[EOF]", 1},
      {"EXETYPE OS2 2\n", 116, "2", 1},
      {"NAME A\nLIBRARY B\n", 121, "LIBRARY", 2},
      {"VIRTUAL DEVICE X\n", 122, "VIRTUAL", 1},
      // Errors met while a statement still holds its entry (it was used after it was freed).
      {"SEGMENTS\n _TEXT CLASS CODE\n _BSS CLASS 'BSS\n", 81, "'BSS", 3},
      {"SEGMENTS\n _TEXT 'open\n", 81, "'open", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Sets the type again for each case, since a statement read before the error may have changed
    // it.
    SETPROJECTOPTIONS(2, 0);
    // These lines fill the comment and export lists before the failing statement, so the null
    // checks below prove that the error released them.
    ASSERT_EQ(Parse(std::string("; kept\nEXPORTS A @1\nDESCRIPTION 'x'\n") + c.text), 1);
    EXPECT_EQ(getDefFileError(), c.error);
    EXPECT_EQ(DEFFILEFOUND(), 0);
    EXPECT_EQ(GETEXTMODULELIST(), nullptr);
    EXPECT_EQ(roster::DefComments(), nullptr);
    EXPECT_EQ(roster::DefSegments(), nullptr);
    ASSERT_FALSE(View().empty());
    std::string expected = "2|Error: |T.DEF|" + std::to_string(c.line + 3) + "| error " + std::to_string(c.error) + ", token:\"" + c.token + "\".";
    EXPECT_EQ(View().back(), expected);
  }
  // After an error the writer leaves the user's file alone.
  Write("KEEP.DEF", "user text");
  // Relies on the error left by the last case; a successful parse in between would take away what
  // this checks.
  EXPECT_FALSE(roster::WriteModuleDefinitionFile("KEEP.DEF"));
  EXPECT_EQ(Read("KEEP.DEF"), "user text");
}

TEST_F(DefFile, WrittenFilePerTargetType) {
  ASSERT_EQ(Parse("; top comment\nNAME App\nSECTIONS\n .data SHARED\nEXPORTS\n WndProc @1\n"), 1);
  ASSERT_TRUE(roster::WriteModuleDefinitionFile("OUT.DEF"));
  // The file is rebuilt from the options in a fixed statement order with CRLF line ends.
  // Statements missing from the input, such as VERSION and STACKSIZE, appear with default values.
  EXPECT_EQ(Read("OUT.DEF"),
            "; top comment\r\n\r\n"
            "NAME\t\t\"App\"\r\n\r\nDESCRIPTION\t'P'\r\n"
            "\r\nEXETYPE\t\tNT\r\n\r\nSUBSYSTEM\tWINDOWS\r\n"
            "\r\nSTUB\t\t'WINSTUB.EXE'\r\n"
            "\r\nVERSION\t\t1.0\r\n"
            "\r\nCODE\t\t EXECUTE READ\r\n"
            "\r\nDATA\t\t READ WRITE\r\n"
            "\r\nSTACKSIZE\t4096         \r\n"
            "\r\nHEAPSIZE\t4096         \r\n"
            "\r\nSECTIONS\r\n\t\t \".data\" SHARED\r\n"
            "\r\nEXPORTS\r\n\t\tWndProc @1\r\n");
  // A Windows 3.1 DLL with its module flags and both segment words.
  SETPROJECTOPTIONS(1, 0);
  // LIBRARY without a name: the written file falls back to P, the project's name. This parse also
  // replaces the earlier one, so no old comment, section or export may show up below.
  Parse("LIBRARY\n");
  Opt().def.defLibFlags = 0x1Au;  // global initialisation, process init and term
  ASSERT_TRUE(roster::WriteModuleDefinitionFile("DLL.DEF"));
  EXPECT_EQ(Read("DLL.DEF"),
            "LIBRARY\t\t\"P\" PROCESSINIT PROCESSTERM INITGLOBAL \r\n\r\nDESCRIPTION\t'P'\r\n"
            "\r\nEXETYPE\t\tWINDOWS\r\n\r\nREALMODE\r\n"
            "\r\nSTUB\t\t'WINSTUB.EXE'\r\n"
            "\r\nCODE\t\t LOADONCALL  FIXED  NOIOPL  NONCONFORMING  NONDISCARDABLE  EXECUTEREAD\r\n"
            "\r\nDATA\t\t SHARED SINGLE  LOADONCALL  FIXED  NOIOPL  NONDISCARDABLE  READWRITE\r\n"
            "\r\nHEAPSIZE\t4096         \r\n");
  // A read-only DEF file is never overwritten.
  Write("RO.DEF", "mine");
  SetFileAttributesA("RO.DEF", FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(roster::WriteModuleDefinitionFile("RO.DEF"));
  EXPECT_EQ(Read("RO.DEF"), "mine");
  // Makes the file writable again, so that a later run in the same directory can write it.
  SetFileAttributesA("RO.DEF", FILE_ATTRIBUTE_NORMAL);
}

}  // namespace roster_deffile_test

namespace roster_deffile_test {

// The output of a host program (stdout and stderr), and its exit status.
std::string RunCommand(const std::vector<std::string>& argv, int* status) {
  pftest::RunOptions both;
  // Joins stderr to the captured output, so the tool's complaints show in the failure messages and
  // in the search for errors.
  both.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, both);
  *status = r.code;
  return r.out;
}

// The cross tools' import-library maker reads the DEF files written for every 32-bit Windows
// target. It knows no EXETYPE, SUBSYSTEM or STUB statement and no application type after NAME
// (they are the outside linker's), so those are left out of the copy it reads; every other line
// goes to it as written.
TEST_F(DefFile, TheCrossToolsImportLibraryMakerAcceptsTheWrittenFiles) {
  int status = 0;
  // A missing tool skips the test instead of failing it.
  if (!pftest::HaveTool("i686-w64-mingw32-dlltool")) GTEST_SKIP() << "i686-w64-mingw32-dlltool is not installed (scripts/dev setup installs it)";
  const int kWin32Types[] = {2, 3, 4, 16, 17, 19, 20, 21, 23};
  for (int type : kWin32Types) {
    SCOPED_TRACE("target type " + std::to_string(type));
    SETPROJECTOPTIONS(type, 0);
    ASSERT_EQ(Parse("; kept comment\nSECTIONS\n .shared SHARED\nEXPORTS\n WndProc @1\n DoIt = Inner @2 NONAME\n Table CONSTANT\n"), 1);
    // The text has no CODE statement, so the flag is set by hand to bring the word it stands for
    // into the written file.
    Opt().def.codeSegFlags |= 0x40u;
    ASSERT_TRUE(roster::WriteModuleDefinitionFile("X.DEF"));
    std::string text = Read("X.DEF"), kept;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      // The line keeps its newline, and a last line without one runs to the end of the text, so
      // the loop always moves forward.
      end = end == std::string::npos ? text.size() : end + 1;
      std::string line = text.substr(at, end - at);
      at = end;
      // rfind with position 0 can match only at the start, which makes it a test for the line's
      // first word.
      if (line.rfind("EXETYPE", 0) == 0 || line.rfind("SUBSYSTEM", 0) == 0 || line.rfind("STUB", 0) == 0) continue;
      if (line.rfind("NAME", 0) == 0)
        for (const char* word : {" WINDOWAPI", " NOTWINDOWCOMPAT"})
          if (std::size_t w = line.find(word); w != std::string::npos) line.erase(w, std::strlen(word));
      // Unlike the skipped statements, a NAME line is kept and loses only its application type.
      kept += line;
    }
    // Makes sure the filter left the exports in, so that the tool's success means something.
    EXPECT_NE(kept.find("EXPORTS"), std::string::npos);
    Write("X_TOOL.DEF", kept);
    // Removes the library of the previous round, which could otherwise hide that the tool wrote
    // none.
    std::remove("x_tool.a");
    std::string out = RunCommand({"i686-w64-mingw32-dlltool", "-d", "X_TOOL.DEF", "-l", "x_tool.a"}, &status);
    EXPECT_EQ(status, 0) << out;
    // Matches both "Error" and "error", which catches a complaint even when the exit status is 0.
    EXPECT_EQ(out.find("rror"), std::string::npos) << out << "\n" << kept;
    std::string lib = Read("x_tool.a");
    // 32-bit x86 C symbols carry a leading underscore. DoIt must be found too, although NONAME
    // exports it by number only.
    EXPECT_NE(lib.find("_WndProc"), std::string::npos);
    EXPECT_NE(lib.find("_DoIt"), std::string::npos);
    EXPECT_NE(lib.find("_Table"), std::string::npos);
  }
  std::remove("x_tool.a");
}

}  // namespace roster_deffile_test
