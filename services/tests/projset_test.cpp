// The Project Settings dialog's rules: the Apply table's calls per change flag, the working
// option sets' copy and commit, the defines text as stored, the Target page's shared settings,
// type changes and change flags, and the defines a target requires.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "projset.h"
#include "roster_options.h"
#include "tabdlg.h"

namespace {

struct Calls {
  std::vector<std::string> log;
  svc::projset::ApplyHooks Hooks() {
    svc::projset::ApplyHooks h;
    h.commit = [this] { log.push_back("commit"); };
    h.update = [this](unsigned bits) {
      char text[40];
      std::snprintf(text, sizeof text, "update 0x%X", bits);
      log.push_back(text);
    };
    h.querySave = [this] { log.push_back("save"); };
    h.regenerate = [this] { log.push_back("regenerate"); };
    h.menus = [this](int step) { log.push_back("menus " + std::to_string(step)); };
    h.refresh = [this] { log.push_back("refresh"); };
    return h;
  }
  std::string Joined() const {
    std::string all;
    for (const std::string& s : log) all += (all.empty() ? "" : ", ") + s;
    return all;
  }
};

TEST(ProjectSettingsApply, CallsInTableOrderPerFlag) {
  struct Case {
    unsigned flags;
    bool switched;
    const char* calls;
    unsigned applied;
  } cases[] = {
      // Nothing changed and the set not switched: nothing is written or regenerated.
      {0, false, "", 0},
      // The Compiler page (change bit 2): the compiler switches and the dependencies.
      {0x2, false, "commit, update 0x10, update 0x4, save, regenerate, save, menus 19", 0x2},
      // The Code Optimizations page (16).
      {0x10, false, "commit, update 0x10, save, regenerate, save, menus 19", 0x10},
      // Options changed and everything to be rebuilt.
      {0x80000001, false, "commit, update 0x1C, save, menus 5, regenerate, save, menus 19", 0x80000001},
      // A new target type: everything rebuilt and the module-definition file made again.
      {0x80400001, false, "commit, update 0x1C, save, menus 5, update 0x13, save, regenerate, save, menus 19", 0x80400001},
      // Debug/Release switched with no page changed: both sets committed, a full rebuild.
      {0, true, "commit, update 0x1C, save, menus 5, regenerate, save, menus 19", 0x84000000},
      // A redraw of the project window comes last.
      {0x40000010, false, "commit, update 0x10, save, regenerate, save, menus 19, refresh", 0x40000010},
      // Step 9 (0x4) turns the regeneration off again.
      {0x4, false, "commit, update 0x1C, update 0x10, save, regenerate, save, menus 19", 0x4},
      {0x800, false, "commit, update 0x40, update 0x10, save, regenerate, save, menus 19", 0x800},
  };
  for (const Case& c : cases) {
    svc::projset::ResetForTests();
    svc::projset::SetOptionSetSwitched(c.switched);
    Calls calls;
    EXPECT_EQ(svc::projset::ApplyProjectSettings(c.flags, calls.Hooks()), c.applied) << std::hex << c.flags;
    EXPECT_EQ(calls.Joined(), c.calls) << std::hex << c.flags;
  }
  svc::projset::ResetForTests();
}

TEST(ProjectSettingsWorkingSets, EditsReachTheProjectOnlyAtCommit) {
  tagOPTION_SETS& sets = roster::Options();
  roster::Select(0);
  // Release (set 0) optimises for space, debug (set 1) for speed with its own defines; the
  // project manager keeps the current set in slot 0, so with debug current release is slot 1.
  sets.slot[0].opt.optimize.optimizeMode = 3;
  sets.slot[0].var.SetText(varopt::kDefines, "REL");
  roster::Select(1);
  sets.slot[0].opt.optimize.optimizeMode = 4;
  sets.slot[0].var.SetText(varopt::kDefines, "OLD");
  ASSERT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
  // The pages edit the current set's pair (the debug set here).
  EXPECT_EQ(svc::projset::WorkingOpt()->optimize.optimizeMode, 4);
  EXPECT_STREQ(svc::projset::WorkingVarOpt()->Text(varopt::kDefines), "OLD");
  svc::projset::WorkingOpt()->optimize.optimizeMode = 0;
  svc::projset::WorkingVarOpt()->SetText(varopt::kDefines, "A B C=1");
  EXPECT_EQ(sets.current->opt.optimize.optimizeMode, 4);
  EXPECT_STREQ(sets.current->var.Text(varopt::kDefines), "OLD");
  svc::projset::CommitWorkingOptionSets();
  EXPECT_EQ(sets.currentIndex, 1u);
  EXPECT_EQ(sets.current->opt.optimize.optimizeMode, 0);
  EXPECT_STREQ(sets.current->var.Text(varopt::kDefines), "A B C=1");
  roster::Select(0);
  EXPECT_EQ(sets.current->opt.optimize.optimizeMode, 3);
  EXPECT_STREQ(sets.current->var.Text(varopt::kDefines), "REL");
  svc::projset::FreeWorkingOptionSets();
  for (int i : {1, 0}) {
    roster::Select(i);
    roster::ResetOpt(sets.current->opt, i == 1);
    roster::ResetVarOpt(sets.current->var, i == 1);
  }
}

TEST(ProjectSettingsDefines, NormalizedAsStored) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"A,B; C = 1", "A B C=1"},
      {"  A   B  ", "A B"},
      {"X=1;;Y =  2,Z", "X=1 Y=2 Z"},
      {"", ""},
      {",;", ""},
      {"NAME= \"a b\"", "NAME=\"a b\""},
  };
  for (const Case& c : cases) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", c.typed);
    svc::projset::NormalizeDefines(text);
    EXPECT_STREQ(text, c.stored) << c.typed;
  }
}

// The project's two sets reset to their defaults (release current) around a test.
struct FreshSets {
  FreshSets() { Reset(); }
  ~FreshSets() {
    svc::projset::ResetForTests();
    Reset();
  }
  static void Reset() {
    tagOPTION_SETS& sets = roster::Options();
    for (int i : {1, 0}) {
      roster::Select(i);
      roster::ResetOpt(sets.current->opt, i == 1);
      roster::ResetVarOpt(sets.current->var, i == 1);
    }
  }
};

bool HasDefine(const tagALL_VAROPT* v, const char* text) { return std::strstr(v->Text(varopt::kDefines), text) != nullptr; }

TEST(ProjectSettingsTarget, SharedSettingsFollowTheEditedSetAndOnlyDebugSetDiffers) {
  FreshSets fresh;
  using namespace svc::projset;
  ASSERT_EQ(CreateWorkingOptionSets(), 1);
  ASSERT_FALSE(WPO_GetCurrent());
  tagALL_OPT& release = *WorkingSetOpt(0);
  release.buildable = 0;
  release.autoParse = 0;
  release.parseSystemFiles = 0;
  release.charSet = 2;
  release.libraryFlags = 0x40u | 0x8u | 0x1u | 0x20u;  // bits above 5 are each set's own
  release.projectHalf1 = 2;
  std::strcpy(release.java.javaText, "Main");
  WorkingSetOpt(1)->libraryFlags = 0;
  // To the debug set and back: the debug pair got the shared values, only the debug mark differs.
  EXPECT_FALSE(WPO_SetCurrent(true));
  EXPECT_TRUE(WPO_GetCurrent());
  EXPECT_EQ(WorkingOpt(), WorkingSetOpt(1));
  EXPECT_TRUE(WPO_SetCurrent(false));
  const tagALL_OPT& debug = *WorkingSetOpt(1);
  EXPECT_EQ(debug.buildable, 0);
  EXPECT_EQ(debug.autoParse, 0);
  EXPECT_EQ(debug.parseSystemFiles, 0);
  EXPECT_EQ(debug.charSet, 2);
  EXPECT_EQ(debug.libraryFlags, 0x29u);
  EXPECT_EQ(debug.projectHalf1, 2);
  EXPECT_STREQ(debug.java.javaText, "Main");
  EXPECT_NE(debug.isDebugSet, release.isDebugSet);
  // The switch is remembered: Apply commits both sets and rebuilds everything.
  Calls calls;
  EXPECT_EQ(ApplyProjectSettings(0, calls.Hooks()), 0x84000000u);
}

TEST(ProjectSettingsTarget, TypeChangeInReleaseReachesDebugWithItsPresets) {
  FreshSets fresh;
  using namespace svc::projset;
  ASSERT_EQ(CreateWorkingOptionSets(), 1);
  const int old = WorkingOpt()->targetType;
  ASSERT_NE(old, PTNTConsole);
  EXPECT_EQ(WPO_ChangeTarget(PTNTConsole), old);
  for (int i : {0, 1}) {
    EXPECT_EQ(WorkingSetOpt(i)->targetType, PTNTConsole) << i;
    EXPECT_TRUE(HasDefine(WorkingSetVarOpt(i), "_CONSOLE=1")) << i;
  }
  EXPECT_FALSE(WPO_GetCurrent());
  EXPECT_EQ(TargetChanges(), 0x80400001u);
  // The same type again re-applies nothing: a define removed by hand stays removed.
  REMOVEGIVENDEFINE(WorkingSetVarOpt(1), "=_CONSOLE");
  EXPECT_EQ(WPO_ChangeTarget(PTNTConsole), PTNTConsole);
  EXPECT_FALSE(HasDefine(WorkingSetVarOpt(1), "_CONSOLE"));
}

TEST(ProjectSettingsTarget, ChangeFlagsPerSetting) {
  struct Case {
    const char* what;
    void (*change)(tagALL_OPT&);
    unsigned flags;
  } cases[] = {
      {"nothing", [](tagALL_OPT&) {}, 0},
      {"type", [](tagALL_OPT& o) { o.targetType = o.targetType == 2 ? 3 : 2; }, 0x80400001u},
      {"platform", [](tagALL_OPT& o) { o.projectHalf1 ^= 1; }, 0x90000000u},
      {"target entry", [](tagALL_OPT& o) { o.projectHalf2 ^= 1; }, 0},
      {"class library", [](tagALL_OPT& o) { o.libraryFlags ^= 1u; }, 0x80000001u},
      {"ODBC", [](tagALL_OPT& o) { o.libraryFlags ^= 0x20u; }, 0x80000001u},
      {"bit 3 of the target word", [](tagALL_OPT& o) { o.libraryFlags ^= 0x8u; }, 0},
      {"buildable", [](tagALL_OPT& o) { o.buildable = !o.buildable; }, 0x80000001u},
      {"character type", [](tagALL_OPT& o) { o.charSet = o.charSet == 1 ? 2 : 1; }, 0x80000001u},
      {"parse", [](tagALL_OPT& o) { o.autoParse = !o.autoParse; }, 0x1u},
      {"system files", [](tagALL_OPT& o) { o.parseSystemFiles = !o.parseSystemFiles; }, 0x1u},
      {"main class", [](tagALL_OPT& o) { std::strcpy(o.java.javaText, "App"); }, 0x40000001u},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    ASSERT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
    c.change(*svc::projset::WorkingOpt());
    EXPECT_EQ(svc::projset::TargetChanges(), c.flags) << c.what;
  }
}

TEST(TargetRequiredValues, DefinesByTypeAndChoices) {
  struct Case {
    int type;
    uint32_t uses;
    uint16_t charSet;
    bool debug;
    std::vector<const char*> present, absent;
  } cases[] = {
      // An NT DLL with the class library and OCX.
      {PTNTDLL, 0x1u | 0x10u, 0, true, {"_X86_=1", "_MT=1", "_AFXDLL=1", "_AFXCTL=1", "_DEBUG=1"}, {"_USRDLL", "_AFXEXT"}},
      {PTNTDLL, 0x1u | 0x10u, 0, false, {"_AFXDLL=1", "_AFXCTL=1"}, {"_DEBUG"}},
      // Its DLL form without OCX is an extension DLL; neither gives a user DLL.
      {PTNTDLL, 0x1u | 0x2u, 0, false, {"_AFXEXT=1"}, {"_AFXDLL", "_USRDLL"}},
      {PTNTDLL, 0x1u, 0, false, {"_WINDLL=1", "_USRDLL=1"}, {"_AFXDLL"}},
      // A Windows DLL without the class library gets only the OCX define.
      {PTWindowsDLL, 0x10u, 0, false, {"_AFXCTL=1"}, {"_WINDLL", "_USRDLL", "_X86_", "_DLL"}},
      {PTWindowsDLL, 0x1u | 0x2u, 0, false, {"_WINDLL=1", "_DLL=1", "_AFXDLL=1"}, {"_USRDLL", "_X86_"}},
      {PTDOSEXE, 0x1u, 0, false, {"_DOS=1"}, {"_X86_"}},
      {PTNTEXE, 0, 1, false, {"_MBCS=1"}, {"_UNICODE", "_X86_"}},
      {PTNTEXE, 0, 2, false, {"_UNICODE=1"}, {"_MBCS"}},
  };
  for (const Case& c : cases) {
    tagALL_OPT o{};
    tagALL_VAROPT v;
    // The Compiler page's form (blanks) and the project manager's (semicolons) together.
    v.SetText(varopt::kDefines, "KEEP=1 _USRDLL=1 OTHER;_MBCS=1");
    o.targetType = c.type;
    o.libraryFlags = c.uses;
    o.charSet = c.charSet;
    o.isDebugSet = c.debug ? 1 : 0;
    SetTargetRequiredValues(&o, &v, FALSE);
    const std::string defines = v.Text(varopt::kDefines);
    EXPECT_NE(defines.find("KEEP=1"), std::string::npos) << defines;
    EXPECT_NE(defines.find("OTHER"), std::string::npos) << defines;
    for (const char* d : c.present) EXPECT_NE(defines.find(d), std::string::npos) << c.type << ": " << defines << " lacks " << d;
    for (const char* d : c.absent) EXPECT_EQ(defines.find(d), std::string::npos) << c.type << ": " << defines << " has " << d;
  }
}

TEST(TargetRequiredValues, ClassLibraryPresets) {
  struct Case {
    int type;
    uint32_t uses;
    const char* stackBefore;
    const char* stackAfter;
    bool exceptions;
    int memoryModel;
  } cases[] = {
      {PTNTEXE, 0x1u, "4096,512", "10240,512", true, 0},
      {PTWindowsEXE, 0x1u, "20000", "20000", false, 4},
      // Without the class library nothing is preset.
      {PTWindowsEXE, 0, "4096", "4096", false, 0},
  };
  for (const Case& c : cases) {
    tagALL_OPT o{};
    tagALL_VAROPT v;
    o.targetType = c.type;
    o.libraryFlags = c.uses;
    std::strcpy(o.link.stackSize, c.stackBefore);
    SetTargetRequiredValues(&o, &v, TRUE);
    EXPECT_STREQ(o.link.stackSize, c.stackAfter) << c.type;
    EXPECT_EQ((o.source.sourceFlags & (1u << 8)) != 0, c.exceptions) << c.type;
    EXPECT_EQ(o.model.memoryModel, c.memoryModel) << c.type;
  }
}

TEST(ProjectSettingsResources, NumbersAsTypedReachTheResourceCompilersSwitches) {
  struct Case {
    const char* language;
    const char* codePage;
    uint16_t storedLanguage;
    int32_t storedCodePage;
    const char* switches;  // what the composed line holds (without its language and code page when default)
  } cases[] = {
      {"0C04", "1252", 3076, 1252, "-c1252 -lc04"},
      {"xyz", "", 0, 437, "-c437 -l0"},
      {" 409", "abc", 0x409, 437, "-c437"},
      {"10C04", " 0", 0xC04, 0, "-lc04"},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    tagRC_OPT& rc = roster::Options().current->opt.rc;
    rc.rcCodePage = 437;
    svc::projset::ReadResourceNumbers(c.language, c.codePage, &rc);
    EXPECT_EQ(rc.rcLanguage, c.storedLanguage) << c.language;
    EXPECT_EQ(rc.rcCodePage, c.storedCodePage) << c.codePage;
    char line[8192];
    ComposeCommandLine(4, line);
    EXPECT_NE(std::string(line).find(c.switches), std::string::npos) << line;
    if (c.storedLanguage == 0x409) EXPECT_EQ(std::string(line).find("-l"), std::string::npos) << line;
  }
}

}  // namespace
