// The option model: resets and presets per target type, selection, per-file synchronisation,
// the class-library adjustments, the derived defines, the define editor and the switch texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileopts.h"
#include "roster.h"
#include "roster_options.h"

namespace roster_options_test {

// Selecting a set swaps its contents into the current record, whose address stays the same, so a
// held reference shows the other set after SETCURRENTOPTIONINDEX.
tagALL_OPT& Cur() { return roster::Options().current->opt; }
tagALL_VAROPT& Var() { return roster::Options().current->var; }
std::string Defines() { return Var().Text(varopt::kDefines); }

// Each test starts from type 2 with set 0, the release set, current. The option model outlives a
// single test, so SetUp has to reset it before each one.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures nothing and reaches the list through a static function. It is in place
    // before the reset, so status texts of the reset are collected too.
    roster::SetStatusHook([](const char* t, int) { statusLines().push_back(t); });
    statusLines().clear();
    SETPROJECTOPTIONS(2, 0);
  }
  static std::vector<std::string>& statusLines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

TEST_F(Options, ConsoleTypeResetsBothSetsWithTheirDebugDifferences) {
  SETPROJECTOPTIONS(4, 0);
  EXPECT_EQ(GetCurrentOptionIndex(), 0);
  // The reset applies the type to both sets; its second argument picks the one left current, here
  // 0. Set 1 is the debug set, so the two differ in debugInfo.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    SETCURRENTOPTIONINDEX(i);
    EXPECT_EQ(Cur().targetType, 4);
    EXPECT_EQ(Cur().model.memoryModel, 11);
    EXPECT_NE(Defines().find("_CONSOLE=1"), std::string::npos);
    EXPECT_EQ(Cur().debug.debugInfo, i == 1 ? 3 : 0);
    EXPECT_EQ(Cur().isDebugSet, i);
  }
  EXPECT_EQ(SETCURRENTOPTIONINDEX(1), 1);  // already current: nothing swapped
}

TEST_F(Options, SelectingSwapsContentsAndKeepsTheCurrentAddress) {
  SETPROJECTOPTIONS(3, 1);
  Var().SetText(varopt::kOutputDir, "OUT");
  const void* address = GETPROJECTALLOPTIONS();
  // Raw bytes of both slots, taken before swapping there and back. The later memcmp sets slot 0's
  // opt against the first byte of this copy, which works only while opt is the first member of a
  // set.
  std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&roster::Options().slot[0]),
                                    reinterpret_cast<unsigned char*>(&roster::Options().slot[0]) + sizeof(tagOPTION_SET) * 2);
  // The return value is the index that was current before the call, here 1 from the reset. Set 0
  // never received the output directory, so its text is empty.
  EXPECT_EQ(SETCURRENTOPTIONINDEX(0), 1);
  EXPECT_EQ(Cur().isDebugSet, 0);
  EXPECT_STREQ(Var().Text(varopt::kOutputDir), "");
  EXPECT_EQ(GETPROJECTALLOPTIONS(), address);
  SETCURRENTOPTIONINDEX(1);
  EXPECT_STREQ(Var().Text(varopt::kOutputDir), "OUT");
  std::vector<unsigned char> after(reinterpret_cast<unsigned char*>(&roster::Options().slot[0]),
                                   reinterpret_cast<unsigned char*>(&roster::Options().slot[0]) + sizeof(tagOPTION_SET) * 2);
  // Compare the records and text bodies (the vtable pointers are the same by construction).
  EXPECT_EQ(std::memcmp(&roster::Options().slot[0].opt, before.data(), sizeof(tagALL_OPT)), 0);
  EXPECT_TRUE(before == after);
}

TEST_F(Options, PresetsPerTargetType) {
  // Expected values after a reset, alike in both sets. Stack and heap texts are padded with blanks
  // to thirteen characters, "4096" plus nine blanks for instance, and the comparison counts those
  // blanks; the base address is not padded.
  struct Case {
    int type;
    int model, align, cpu;
    const char *stack, *base, *heap;
    int prologMode, prologGeneration;
    uint32_t prologFlags;
  };
  const Case cases[] = {
      {0, 4, 1, 2, "4096         ", "1048576", "4096         ", 0, 0, 0x160},
      {1, 4, 1, 2, "4096         ", "1048576", "4096         ", 1, 0, 0x1E6},
      {3, 11, 3, 2, "1048576,4096 ", "268435456", "1048576,4096 ", 1, 0, 0x180},
      {4, 11, 3, 2, "1048576,4096 ", "4194304", "1048576,4096 ", 0, 0, 0x100},
      {5, 1, 1, 2, "8192         ", "4194304", "4096         ", 0, 0, 0x160},
      {6, 1, 1, 2, "4096         ", "4194304", "4096         ", 5, 3, 0x020},
      {7, 0, 1, 2, "4096         ", "4194304", "4096         ", 5, 3, 0x020},
      {8, 8, 2, 2, "4096         ", "4194304", "4096         ", 5, 3, 0x020},
      {12, 1, 1, 2, "4096         ", "1048576", "4096         ", 0, 0, 0x160},
      {13, 11, 3, 2, "1048576,4096 ", "4194304", "1048576,4096 ", 5, 3, 0x162},
      {24, 11, 3, 2, "4096         ", "4194304", "4096         ", 0, 0, 0x160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SETPROJECTOPTIONS(c.type, 0);
    for (int i = 0; i < 2; ++i) {
      SETCURRENTOPTIONINDEX(i);
      EXPECT_EQ(Cur().targetType, c.type);
      EXPECT_EQ(Cur().model.memoryModel, c.model);
      EXPECT_EQ(Cur().codeGen.structAlign, c.align);
      EXPECT_EQ(Cur().codeGen.targetCpu, c.cpu);
      EXPECT_STREQ(Cur().link.stackSize, c.stack);
      EXPECT_STREQ(Cur().link.baseAddress, c.base);
      EXPECT_STREQ(Cur().def.heapSize, c.heap);
      EXPECT_EQ(Cur().prolog.prologMode, c.prologMode);
      EXPECT_EQ(Cur().prolog.prologGeneration, c.prologGeneration);
      EXPECT_EQ(Cur().prolog.prologFlags, c.prologFlags);
      EXPECT_STREQ(Cur().link.exeVersion, c.type == 2 ? "1.0" : "");
    }
  }
  // The Windows 3.1 console-style type gets its own define and export-free definition values.
  SETPROJECTOPTIONS(5, 0);
  // The whole text is compared, so any further define in this preset fails the test.
  EXPECT_EQ(Defines(), "_WINIO=1");
  EXPECT_EQ(Cur().def.codeSegMode, 2);
  EXPECT_EQ(Cur().def.dataInstance, 2);
}

TEST_F(Options, ClassLibraryAdjustsAlsoWhenTheTypeStays) {
  SETPROJECTOPTIONS(2, 0);
  Cur().libraryFlags = 1;
  std::strcpy(Cur().link.stackSize, "4096,4096");
  // The type is 2 before and after, yet the class-library adjustments must still run. The first
  // stack number is raised from 4096 to 10240 and the part after the comma is kept.
  ALTERGIVENPROJECTOPTIONS(2, &Cur());
  EXPECT_STREQ(Cur().link.stackSize, "10240,4096");
  EXPECT_TRUE(Cur().source.sourceFlags & (1u << 8));  // exception handling for 32-bit targets
  EXPECT_FALSE(Cur().link.linkFlags & (1u << 12));    // set, then cleared again for 32-bit targets
  // To a Windows 3.1 executable: medium model 4, the blank-padded stack raised.
  ALTERGIVENPROJECTOPTIONS(0, &Cur());
  EXPECT_EQ(Cur().model.memoryModel, 4);
  // The type 0 preset supplies a padded "4096"; raising it leaves "10240" with neither the padding
  // nor a second number.
  EXPECT_STREQ(Cur().link.stackSize, "10240");
  EXPECT_TRUE(Cur().link.linkFlags & (1u << 12));
  // Cleared by hand, so that the bit found after the next call can only come from that call.
  Cur().source.sourceFlags = 0;
  ALTERGIVENPROJECTOPTIONS(2, &Cur());
  EXPECT_TRUE(Cur().source.sourceFlags & (1u << 8));
  // A large enough stack stays as it is.
  std::strcpy(Cur().link.stackSize, "20000,4096");
  // 20000 is above the 10240 that the adjustment asks for, so the text keeps both of its numbers.
  ALTERGIVENPROJECTOPTIONS(2, &Cur());
  EXPECT_STREQ(Cur().link.stackSize, "20000,4096");
}

// A type change ends with the switches of the type chosen last, whatever types were passed on the
// way (the Target tab applies every entry its list is stepped through).
TEST_F(Options, TypeChangesEndWithTheLastTypesLinkerSwitches) {
  // The linker flag that a DLL type passed on the way must not leave behind in an executable or
  // console type.
  constexpr uint32_t kSegmentOrder = 1u << 10;
  struct Case {
    std::vector<int> path;
    bool segmentOrder;
  };
  const Case cases[] = {
      {{0, 2, 3, 13, 4}, false},  // Windows 3.1 executable to NT console, the list stepped through
      {{3, 4}, false},            // NT DLL to NT console
      {{3, 2}, false},            // NT DLL to NT executable
      {{17, 19}, false},          // Windows 95 DLL to Windows 95 console
      {{21, 20}, false},          // Win32s DLL to Win32s executable
      {{4, 3}, true},             // NT console to NT DLL: the DLL presets' switch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    SETPROJECTOPTIONS(c.path.front(), 0);
    // The first type is applied as a reset, the others as changes on top of it. In the path 0, 2,
    // 3, 13, 4 the DLL type 3 lies midway, and its segment-order bit has to be gone at the end.
    for (size_t i = 1; i < c.path.size(); ++i) ALTERPROJECTOPTIONS(c.path[i], 0);
    for (int i = 0; i < 2; ++i) {
      SETCURRENTOPTIONINDEX(i);
      EXPECT_EQ(Cur().targetType, c.path.back());
      EXPECT_EQ((Cur().link.linkFlags & kSegmentOrder) != 0, c.segmentOrder);
      // Type 0 presets model 4, so finding 11 after the first path shows that the model was
      // replaced along with the flags.
      EXPECT_EQ(Cur().model.memoryModel, 11);
      EXPECT_STREQ(Cur().link.segmentAlign, "512");
      EXPECT_FALSE(Cur().link.linkFlags2 & (1u << 13));  // no 16-bit linker switch
    }
  }
}

TEST_F(Options, DerivedDefines) {
  SETPROJECTOPTIONS(2, 0);
  // The flag goes into both slots because UPDATEVARIABLEOPTIONS derives the defines of both sets
  // and leaves the selection at set 0. The debug set gets the same two entries behind its own
  // _DEBUG=1.
  for (auto& s : roster::Options().slot) s.opt.libraryFlags = 1;
  UPDATEVARIABLEOPTIONS();
  EXPECT_EQ(GetCurrentOptionIndex(), 0);
  EXPECT_EQ(Defines(), "_X86_=1; _MT=1");
  SETCURRENTOPTIONINDEX(1);
  EXPECT_EQ(Defines(), "_DEBUG=1; _X86_=1; _MT=1");
  // Running it again replaces the valued entries: removing an entry keeps the ';' before it, so
  // the next entry follows without a blank.
  UPDATEVARIABLEOPTIONS();
  EXPECT_EQ(Defines(), "_DEBUG=1;_X86_=1; _MT=1");

  SETPROJECTOPTIONS(1, 0);
  // 0x11 is bit 0, as above, plus bit 4. For type 1 this brings the two _AFX defines instead of
  // _X86_ and _MT, and moves the prolog mode from its preset 1 to 5.
  for (auto& s : roster::Options().slot) s.opt.libraryFlags = 0x11;
  UPDATEVARIABLEOPTIONS();
  EXPECT_EQ(Defines(), "_WINDLL=1;_AFXCTL=1; _AFXDLL=1");
  EXPECT_TRUE(Cur().codeGen.libraryRefs & 4u);
  EXPECT_EQ(Cur().prolog.prologMode, 5);

  SETPROJECTOPTIONS(2, 0);
  // The reset has dropped the library flags set above, so _X86_ and _MT are absent and the
  // character set alone adds a define.
  Cur().charSet = 2;
  UPDATEVARIABLEOPTIONS();
  EXPECT_EQ(Defines(), "_UNICODE=1");
}

TEST_F(Options, DefineEditor) {
  struct Case {
    const char *text, *name, *result;
    int removed;
  };
  // A leading '=' limits the removal to entries with a value: "=_DEBUG" spares the bare _DEBUG,
  // while "=_MT" takes out "_MT = 1" with its blanks. Names match as a whole, so _MT leaves _MTX
  // alone. Duplicates go in one call: "A=1; A=2; B" becomes "B", and the result is 1, not a count.
  const Case removals[] = {
      {"A; _DEBUG=1; B", "_DEBUG", "A;B", 1},
      {"_DEBUG=1", "DEBUG", "_DEBUG=1", 0},
      {"_DEBUG; X=1", "=_DEBUG", "_DEBUG; X=1", 0},
      {"_DEBUG; X=1", "_DEBUG", "X=1", 1},
      {"X=1;_MT = 1;Y", "=_MT", "X=1;Y", 1},
      {"_MTX=1", "_MT", "_MTX=1", 0},
      {"A", "", "A", 0},
      {"A=1; A=2; B", "A", "B", 1},
  };
  for (const Case& c : removals) {
    SCOPED_TRACE(c.text);
    // The text is edited in place, so the literal is copied to a writable buffer first.
    char buf[300];
    std::strcpy(buf, c.text);
    EXPECT_EQ(RemoveGivenDefineStr(buf, c.name), c.removed);
    EXPECT_STREQ(buf, c.result);
  }
  struct Add {
    const char *before, *add, *after;
  };
  // The separator is "; ", but nothing is put in when the text is empty or already ends with ';'.
  // A text that contains the addition anywhere counts as having it: "AX=12" contains "X=1" and
  // stays unchanged.
  const Add adds[] = {{"", "X=1", "X=1"}, {"A", "X=1", "A; X=1"}, {"A;", "X=1", "A;X=1"}, {"AX=12", "X=1", "AX=12"}};
  for (const Add& a : adds) {
    SCOPED_TRACE(a.before);
    Var().SetText(varopt::kDefines, a.before);
    ADDGIVENDEFINE(&Var(), a.add);
    EXPECT_EQ(Defines(), a.after);
  }
  // A define that does not fit is reported and leaves the text as it was, without a separator.
  std::string full(250, 'D');
  Var().SetText(varopt::kDefines, full.c_str());
  // The 250 characters, the separator "; " and the eight of LONGER=1 come to 260 before the
  // terminator, more than the field takes.
  ADDGIVENDEFINE(&Var(), "LONGER=1");
  EXPECT_EQ(Defines(), full);
  // This ends the test when no status text arrived, because back() on an empty vector is
  // undefined.
  ASSERT_FALSE(statusLines().empty());
  EXPECT_NE(statusLines().back().find("LONGER=1"), std::string::npos);
}

TEST_F(Options, PerFileRecordsFollowIntoTheOtherSet) {
  SETPROJECTOPTIONS(2, 0);
  sFileLevelOptions* rec = AddNewFileLevelOptionsStruct("A.CPP");
  ASSERT_NE(rec, nullptr);
  rec->number = 3;
  // Selecting this way carries the record for A.CPP into set 1. It becomes a separate record: the
  // number is copied, but the debug settings come from set 1, hence 3 and not 0.
  roster::SelectSynced(1);
  // The lookup ignores case; the record was added as A.CPP.
  sFileLevelOptions* other = FindFileLevelOptionsStruct("a.cpp");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, rec);
  EXPECT_EQ(other->number, 3);
  EXPECT_EQ(other->debug.debugInfo, 3);  // starts from its own set's options
  EXPECT_EQ(other->mark, 0u);
  roster::SelectSynced(0);
  // The record keeps its address while the other set is selected and after coming back.
  EXPECT_EQ(FindFileLevelOptionsStruct("A.CPP"), rec);
  EXPECT_TRUE(RemoveFileLevelOptionsStruct("A.CPP"));
  // A removal affects the current set alone, so the copy in set 1 has to be removed separately.
  SETCURRENTOPTIONINDEX(1);
  EXPECT_TRUE(RemoveFileLevelOptionsStruct("A.CPP"));
  SETCURRENTOPTIONINDEX(0);
}

// One expected switch text. The kind picks the tool: 1 compiler, 2 linker, 3 make, 4 resource
// compiler, 5 precompiled-header pass, 6 debugger, 8 version control, 10 librarian. The setup is a
// plain function pointer, so the lambdas in the table can't capture anything.
struct SwitchCase {
  const char* what;
  int kind;
  void (*setup)();
  const char* text;
};

TEST_F(Options, SwitchTexts) {
  const SwitchCase cases[] = {
      {"release defaults of type 2", 1, [] {}, " -mn -o+time -WA -3 -a8 -c"},
      {"debug set", 1, [] { SETCURRENTOPTIONINDEX(1); }, " -mn -C -WA -S -3 -a8 -c -gf"},
      {"selected warnings", 1, [] { Cur().output.warningMode = 2; Cur().warningMask = 0x3FFFE; }, " -mn -o+time -WA -3 -a8 -c -w- -w1"},
      {"model letters", 1, [] { Cur().model.modelFlags = 7; }, " -mniuw -o+time -WA -3 -a8 -c"},
      {"templates", 1,
       [] {
         Cur().source.sourceFlags = 1u << 6;
         // The list is split at blanks, but not inside angle brackets: the blank in "list<int> >"
         // stays, which gives two switches, each in quotes.
         Var().SetText(varopt::kTemplates, "vector<list<int> > max(int,int)");
       },
       " \"-XIvector<list<int> >\" \"-XImax(int,int)\" -mn -o+time -WA -3 -a8 -c"},
      {"header with a blank", 1,
       [] {
         Cur().source.sourceFlags = 1u << 5;
         Var().SetText(varopt::kIncludeHeader, "my head.h");
       },
       " -HI\"my head.h\" -mn -o+time -WA -3 -a8 -c"},
      {"custom 16-bit prolog", 1,
       [] {
         // Changing targetType alone leaves the other type 2 presets in place, so -mn, -3 and -a8
         // remain while -WA gives way to the prolog's switches.
         Cur().targetType = 0;
         Cur().prolog = {5, 0, 1, 0x1A3};
       },
       " -mn -o+time -Wrdfet -D_WINDOWS -D_WINDLL -3 -a8 -c"},
      {"java", 1, [] { Cur().targetType = 24; Cur().debug.debugInfo = 1; Cur().output.verboseLevel = 2; }, " -g -O -verbose"},
      {"linker of an NT DLL, wide", 2,
       [] {
         SETPROJECTOPTIONS(3, 0);
         // The wide character set does not change the entry point of a DLL; for the executable in
         // the next case it selects wWinMainCRTStartup.
         Cur().charSet = 2;
       },
       " /NOI /DO /DE /E /PACKF /XN /NT /ENTRY:_DllMainCRTStartup /BAS:268435456 /A:512 /IMPL:$(TARGETDIR)\\$$QOV$$.LIB"},
      {"linker of an NT exe, wide", 2, [] { Cur().charSet = 2; },
       " /NOI /DE /E /PACKF /NT /ENTRY:wWinMainCRTStartup /VERS:1.0 /BAS:4194304 /A:512"},
      {"linker of a DOS COM program", 2, [] { SETPROJECTOPTIONS(7, 0); }, " /DE /E /PACKF /T"},
      {"librarian defaults", 10, [] {}, " /C"},
      {"librarian page and flags", 10, [] { Cur().lib.libFlags = 4; Cur().lib.libPageSize = 32; }, " /C /NOI /N /P:32"},
      {"make defaults", 3, [] {}, " -IDE -FILEYIELD -FILEREPORT -TRACK"},
      {"make never carries a password", 3, [] { std::strcpy(Cur().make.remotePassword, "secret"); }, " -IDE -FILEYIELD -FILEREPORT -TRACK"},
      {"resource compiler defaults", 4, [] {}, " -32"},
      {"resource compiler language", 4, [] { Cur().rc.rcFlags = 0x42; Cur().rc.rcLanguage = 0x407; Var().SetText(varopt::kRcListing, "a b.lst"); },
       " -w- -x -u -n\"a b.lst\" -32 -l407"},
      {"debugger on a serial line", 6, [] { Cur().debugger.dbgConnection = 1; Cur().debugger.dbgPort = 1; }, " -SERIAL -SPEED:9600 -COM:2"},
      {"version control", 8, [] { Cur().vcsLinear = 1; Cur().vcsFlags = 0x41; }, " -LINEAR -YES -MERGEPLOCK"},
      {"precompiled-header pass", 5, [] { Cur().output.outputFlags = 2; }, " -H"},
      {"kind 7", 7, [] {}, ""},
      {"kind 11", 11, [] {}, ""},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset comes before the setup, since one case's changes would otherwise reach the next.
    SETPROJECTOPTIONS(2, 0);
    c.setup();
    char buffer[8192];
    // The filler makes a missing terminator visible: even for kinds 7 and 11, which have no
    // switches, the composer must write an empty string itself.
    std::memset(buffer, 'x', sizeof buffer);
    ComposeCommandLine(c.kind, buffer);
    EXPECT_STREQ(buffer, c.text);
  }
}

}  // namespace roster_options_test
