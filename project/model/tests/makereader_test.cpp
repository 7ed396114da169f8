// Options read back from makefiles: the logical lines, the macros applied in order, the target
// type words, switch lists that give back the options they were composed from, per-file
// records, nested makefiles, and the reports.
#include <gtest/gtest.h>
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileopts.h"
#include "test_files.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"

namespace roster_makereader_test {

using roster_test_files::Write;

// Makefiles written on the spot go through PARSEMAKE, and the tests then look at the current
// option set: its fields, its text lists and the switch strings composed from it. Error reports
// arrive in this list through the fixture's hook as prefix, file, line and text, so tests can
// count them as well as read them. SetUp empties the list and returns the options to one preset,
// because both outlive a test.
std::vector<std::string> g_errors;

// The current set is looked up on each call, because reading a makefile or choosing a preset can
// make the other slot current.
tagOPTION_SET& Cur() { return *roster::Options().current; }
std::string Compose(int kind) { return roster::ComposeText(kind); }

class MakeReader : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    roster::SetErrorViewHook([](const char* prefix, const char* file, int line, const char* text, int) {
      g_errors.push_back(std::string(prefix) + file + "(" + std::to_string(line) + "): " + text);
    });
    roster::SetStatusHook([](const char*, int) {});
    SETPROJECTOPTIONS(PTNTEXE, 0);
  }
  // Some tests create a project and others do not; the document and the project file are dropped
  // here in either case.
  void TearDown() override {
    roster::SetErrorViewHook(nullptr);
    roster::SetStatusHook(nullptr);
    roster::DestroyProjectDocument();
    roster::SetProjectFile(nullptr);
    roster::ClearPendingUpdate(~0u);
    SETPROJECTOPTIONS(PTNTEXE, 0);
  }
};

TEST_F(MakeReader, TargetTypeWordsAndTheSetTheyMakeCurrent) {
  struct Case {
    const char* text;
    int type, index;
  } cases[] = {
      {"APPTYPE = WINDOWS LIB\n", 12, 1},
      {"APPTYPE = WIN32 CONSOLE\n", 4, 1},
      {"APPTYPE = DOSX LIB\n", 15, 1},
      {"APPTYPE = DOS COM\n", 7, 1},
      {"APPTYPE = WINIO\n", 5, 1},
      {"VERSION = RELEASE\nAPPTYPE = WIN32 DLL\n", 3, 0},
      {"APPTYPE = JAVA APPLET\n", PTNTEXE, 0},  // not a C/C++ type: nothing changes
  };
  for (const Case& c : cases) {
    // Each case starts from set 0, so an index of 1 shows that a type word without VERSION selects
    // the other set, while VERSION = RELEASE selects set 0. The Java case keeps both starting
    // values.
    SETPROJECTOPTIONS(PTNTEXE, 0);
    Write("T.MAK", c.text);
    EXPECT_EQ(PARSEMAKE("T.MAK"), 0);
    EXPECT_EQ(Cur().opt.targetType, c.type) << c.text;
    EXPECT_EQ(GetCurrentOptionIndex(), c.index) << c.text;
    // Slot 1 is checked even where slot 0 is current: the release DLL case must leave type 3 in
    // both.
    EXPECT_EQ(roster::Options().slot[1].opt.targetType, c.type) << "both sets get the type: " << c.text;
  }
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(MakeReader, LinesCommentsContinuationsAndRepeatedMacros) {
  // CR LF and plain LF endings are mixed on purpose. The backslash joins -DSTRICT to the second
  // DEFINES, and the command line, the rules and the dot targets must pass without a report.
  Write("T.MAK",
        "# a comment line\r\n"
        "\r\n"
        "DEFINES = -DFIRST\r\n"
        "DEFINES = -D_DEBUG \\\r\n"
        "     -DSTRICT   # trailing comment\r\n"
        "RCDEFINES = -DR1\n"
        "RCDEFINES = -DR2\n"
        "\tcommand lines are ignored\n"
        ".C.OBJ:\n"
        "all: a b\n"
        ".SILENT\n"
        "INCLUDES = -I. -IC:\\inc -I\"C:\\my inc\"\n");
  PARSEMAKE("T.MAK");
  // The streamed text is evaluated only when the check fails, and then the list has a first
  // element, so front() is never called on an empty list.
  EXPECT_TRUE(g_errors.empty()) << g_errors.front();
  // Applied in order: DEFINES starts afresh each time, RCDEFINES keeps adding.
  EXPECT_STREQ(Cur().var.Text(varopt::kDefines), "_DEBUG; STRICT");
  EXPECT_STREQ(Cur().var.Text(varopt::kRcDefines), "R1; R2");
  std::string inc = Cur().var.Text(varopt::kIncludeDirs);
  // The quotes are gone and the folders are joined by semicolons. The search starts at a semicolon
  // because the text for the leading -I. is left open.
  EXPECT_NE(inc.find(";C:\\inc;C:\\my inc"), std::string::npos) << inc;
}

TEST_F(MakeReader, AGeneratedMakefileStopsAtItsFirstElseAfterTheHead) {
  CreateDirectoryA("gen", nullptr);
  char path[MAX_PATH] = "gen\\P";
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  // The project calls leave gen as the current folder, so the test steps up again before it names
  // the makefile by gen\P.MAK.
  SetCurrentDirectoryA("..");
  // Reports from creating and updating the project are dropped, so the count below covers the
  // reading alone.
  g_errors.clear();
  PARSEMAKE("gen\\P.MAK");
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "Error: makefile(8): unrecognized target '!ELSE'");
}

TEST_F(MakeReader, SwitchListsGiveBackTheOptionsTheyWereComposedFrom) {
  // kinds and names run in parallel: the text of kinds[i] is written under names[i], so 6 goes
  // with DEBUGGERFLAGS and 10 with LIBFLAGS. A new pair also means raising the 7 in the array and
  // loops below.
  const int kinds[] = {1, 2, 3, 4, 6, 8, 10};
  const char* const names[] = {"CFLAGS", "LFLAGS", "MFLAGS", "RESFLAGS", "DEBUGGERFLAGS", "VCSFLAGS", "LIBFLAGS"};
  struct Setup {
    int type, index;
    // This alters the set after its preset is loaded. The two empty functions send the presets
    // through unchanged.
    void (*change)(tagOPTION_SET&);
  } setups[] = {
      {PTNTEXE, 0, [](tagOPTION_SET&) {}},
      {PTNTEXE, 1, [](tagOPTION_SET&) {}},
      {PTNTDLL, 0, [](tagOPTION_SET& s) {
         // Or-ing keeps the preset's bits and adds bits 0, 3 and 8, which is 0x109; fields set
         // with a plain = below do not depend on the preset.
         s.opt.source.sourceFlags |= 1u | 8u | (1u << 8);
         s.opt.source.prototypeMode = 2;
         s.opt.source.intlCharSet = 2;
         s.opt.source.charBehavior = 2;
         s.opt.codeGen.codeFlags |= (1u << 4) | (1u << 8) | (1u << 12);
         s.opt.codeGen.structAlign = 1;
         s.opt.codeGen.targetCpu = 4;
         s.opt.output.warningMode = 2;
         // 0x3FFFF has bits 0 to 17 set; taking out bits 2 and 9 (0x204) leaves 0x3FDFB, so the
         // list has to carry two exceptions.
         s.opt.warningMask = 0x3FFFFu & ~((1u << 2) | (1u << 9));
         s.opt.output.verboseLevel = 2;
         s.opt.optimize.optimizeMode = 1;
         s.opt.optimize.optimizeFlags = (1u << 0) | (1u << 5) | (1u << 9) | (1u << 11);
         s.opt.debug.debugFlags = 3;
         s.opt.link.linkFlags |= 1u | (1u << 3) | (1u << 16);
         s.opt.link.linkFlags2 |= (1u << 2) | (1u << 12);
         std::strcpy(s.opt.link.entryPoint, "MyEntry");
         std::strcpy(s.opt.link.baseAddress, "0x10000000");
         s.opt.make.makeMode = 1;
         // The blank matters: the value must survive being composed into a switch list and split
         // again as one argument. The listing name below does the same for the resource switches.
         s.var.SetText(varopt::kMakeCommand, "make it");
         s.var.SetText(varopt::kMakeDirectory, "C:\\work");
         s.opt.make.yieldMode = 2;
         s.opt.make.reportMode = 3;
         s.opt.make.makeFlags = 1u | 4u | 16u;
         s.opt.rc.rcFlags = (1u << 1) | (1u << 3) | (1u << 6);
         s.var.SetText(varopt::kRcListing, "out list.txt");
         s.opt.rc.rcIntlCharSet = 3;
         s.opt.rc.rcCodePage = 1252;
         s.opt.rc.rcLanguage = 0x407;
         s.opt.debugger.dbgDisplay = 2;
         s.opt.debugger.dbgConnection = 1;
         s.opt.debugger.dbgBaud = 6;
         s.opt.debugger.dbgPort = 1;
         s.opt.debugger.dbgStartup = 1;
         s.opt.debugger.dbgLoadSymbols = 1;
         s.opt.vcsLinear = 1;
         s.opt.vcsFlags = 1u | 4u | 64u;
         s.opt.lib.libFlags = 1u | 4u;
         s.opt.lib.libPageSize = 64;
       }},
      {PTNTLIB, 1, [](tagOPTION_SET& s) {
         s.opt.model.memoryModel = 4;
         s.opt.model.modelFlags = 5;
         s.opt.output.warningMode = 0;
         s.opt.optimize.optimizeMode = 3;
         s.opt.optimize.optimizeFlags &= ~(1u << 13);
         s.opt.codeGen.codeFlags |= (1u << 9) | (1u << 11);
         s.opt.codeGen.dataThreshold = 512;
         s.var.SetText(varopt::kCodeSegment, "MYCODE");
         s.opt.debugger.dbgConnection = 2;
         // Eight bytes are the seven letters of REMOTE1 and the closing zero.
         std::memcpy(s.opt.debugger.dbgNode, "REMOTE1", 8);
         s.opt.debugger.dbgDllMode = 1;
       }},
  };
  for (const Setup& setup : setups) {
    SETPROJECTOPTIONS(setup.type, setup.index);
    setup.change(Cur());
    std::string mak, before[7];
    for (int i = 0; i < 7; ++i) {
      before[i] = Compose(kinds[i]);
      // The tab before the equals sign and the blank before the line end are no part of the value,
      // so the reader has to trim both.
      mak += std::string(names[i]) + "\t= " + before[i] + " \r\n";
    }
    Write("R.MAK", mak);
    // Loading the preset again wipes the changes, so the texts can match only if PARSEMAKE
    // restored them from the file.
    SETPROJECTOPTIONS(setup.type, setup.index);
    PARSEMAKE("R.MAK");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Compose(kinds[i]), before[i]) << names[i] << " of type " << setup.type;
  }
  EXPECT_TRUE(g_errors.empty()) << g_errors.front();
}

TEST_F(MakeReader, PerFileCompilerOptionsAndDefines) {
  std::string cflags = Compose(1);
  // The suffix _3 ties the three lines together. The switches come before the file name, so the
  // reader meets them before it knows which file they belong to.
  Write("T.MAK",
        "CFLAGS_3 = -mn -o+space -WA -3 -a4 -c -gf\n"
        "CFILENAME_3 = C:\\w\\ONE.CPP\n"
        "DEFINES_3 = -DONE -DTWO=2\n");
  PARSEMAKE("T.MAK");
  sFileLevelOptions* r = FindFileLevelOptionsStruct("C:\\w\\ONE.CPP");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->number, 3);
  EXPECT_EQ(r->mark, 0u);
  EXPECT_EQ(r->optimize.optimizeMode, 3);
  // The field holds a code and not the number in the switch: -a4 ends up as 2.
  EXPECT_EQ(r->codeGen.structAlign, 2);
  EXPECT_EQ(r->debug.debugInfo, 3);
  EXPECT_STREQ(r->textOptions->Text(varopt::kDefines), "ONE; TWO=2");
  // The set itself is as it was.
  EXPECT_EQ(Compose(1), cflags);
  EXPECT_EQ(Cur().fileOptions, r);
  // The record hangs on the option set, so it is removed here to keep it out of later tests; r
  // must not be used after this.
  RemoveFileLevelOptionsStruct("C:\\w\\ONE.CPP");
}

TEST_F(MakeReader, NestedMakefilesAreBoundedAndACycleIsRefused) {
  // A.MAK includes B.MAK, which includes A.MAK again; only that second entry is refused.
  Write("A.MAK", "DEFINES = -DA\ninclude B.MAK\nRCDEFINES = -DAFTER\n");
  Write("B.MAK", "RCDEFINES = -DB\ninclude A.MAK\n");
  PARSEMAKE("A.MAK");
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("includes itself"), std::string::npos) << g_errors[0];
  // B before AFTER shows that the nested file is read at the place of its include, and that A.MAK
  // goes on to its third line after the refusal.
  EXPECT_STREQ(Cur().var.Text(varopt::kRcDefines), "B; AFTER");
  EXPECT_STREQ(Cur().var.Text(varopt::kDefines), "A");
  // A chain deeper than the reader follows stops with one report.
  for (int i = 0; i < 40; ++i)
    Write(("N" + std::to_string(i) + ".MAK").c_str(), "include N" + std::to_string(i + 1) + ".MAK\n");
  // The report of the cycle is dropped first. N0 to N39 exist and N40 does not, so the limit has
  // to strike within the chain, and a single report shows that the levels above add none of their
  // own.
  g_errors.clear();
  PARSEMAKE("N0.MAK");
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("nested too deeply"), std::string::npos) << g_errors[0];
}

TEST_F(MakeReader, AMakePasswordNeverEntersTheOptions) {
  Write("T.MAK", "MFLAGS = -IDE -PASSWORD:secret99 -TRACK\n");
  PARSEMAKE("T.MAK");
  EXPECT_EQ(Cur().opt.make.remotePassword[0], '\0');
  EXPECT_EQ(Cur().opt.make.makeFlags & 1u, 1u);
  // The composed text is searched too, because that is what would be written into a makefile.
  EXPECT_EQ(Compose(3).find("secret99"), std::string::npos);
}

TEST_F(MakeReader, OptionFilesAndUnreadableNames) {
  std::string cflags = Compose(1);
  ASSERT_EQ(SAVEPROJECTOPTIONS("SAVED.OPN"), 1);
  SETPROJECTOPTIONS(PTDOSEXE, 0);
  // The DOS preset must compose differently, otherwise the equality after reading the option file
  // back would prove nothing.
  ASSERT_NE(Compose(1), cflags);
  PARSEMAKE("SAVED.OPN");
  EXPECT_EQ(Compose(1), cflags);
  // Neither a lone dash nor a missing file changes the options or raises a report.
  PARSEMAKE("-");
  PARSEMAKE("NOSUCH.MAK");
  EXPECT_EQ(Compose(1), cflags);
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(MakeReader, AnOlderMakefileRewritesTheProject) {
  CreateDirectoryA("old", nullptr);
  char path[MAX_PATH] = "old\\P";
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  // The project's folder is still current here, so OLD.MAK lands beside P.MAK. Its ORIGIN_VER line
  // marks it as coming from an older version.
  Write("OLD.MAK", "ORIGIN_VER = Version 6.10\nAPPTYPE = WIN32 EXE\n");
  PARSEMAKE("OLD.MAK");
  std::vector<std::string> order = roster::LastUpdateOrder();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "P.MAK");
  EXPECT_EQ(NEEDTOUPDATEPROJECT(), 0);
  SetCurrentDirectoryA("..");
}

}  // namespace roster_makereader_test
