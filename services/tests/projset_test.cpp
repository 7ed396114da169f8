// The Project Settings dialog's rules: the Apply table's calls per change flag, the working
// option sets' copy and commit, the defines text as stored, the Target page's shared settings,
// type changes and change flags, and the defines a target requires.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fileopts.h"
#include "pfi/uidriver.h"
#include "pageboxes.h"
#include "pftest.h"
#include "projpage.h"
#include "projset.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace {

// Records the hook calls of one Apply run as text, in the order they come, so that a whole run can
// be compared with a single string. The lambdas made by Hooks hold this object's address: the
// object must stay where it is and outlive every use of the hooks.
struct Calls {
  std::vector<std::string> log;
  // Fills each hook the Apply table can reach at project level. The fileLevel hook stays unset
  // here; FileLevel::Ok further down adds it to a copy of these hooks.
  svc::projset::ApplyHooks Hooks() {
    svc::projset::ApplyHooks h;
    h.commit = [this] { log.push_back("commit"); };
    h.update = [this](unsigned bits) {
      // The prefix "update 0x" and at most eight hexadecimal digits fit into 40 characters. The
      // digits come out in upper case, which is why the expected texts say 0x1C and not 0x1c.
      char text[40];
      std::snprintf(text, sizeof text, "update 0x%X", bits);
      log.push_back(text);
    };
    h.querySave = [this] { log.push_back("save"); };
    h.regenerate = [this] { log.push_back("regenerate"); };
    // The flag goes into the text because the table depends on it: with 0x60000 it is 1, with
    // 0x40000 alone it is 0.
    h.rebuildRecommended = [this](int flag) { log.push_back("rebuild recommended " + std::to_string(flag)); };
    h.menus = [this](int step) { log.push_back("menus " + std::to_string(step)); };
    h.refresh = [this] { log.push_back("refresh"); };
    return h;
  }
  // An empty log gives an empty text, which is what the row without changes expects.
  std::string Joined() const {
    std::string all;
    for (const std::string& s : log) all += (all.empty() ? "" : ", ") + s;
    return all;
  }
};

// Each row gives the page change flags, whether Debug/Release was switched, the calls expected in
// order, and the flags Apply must answer. The answer equals the input in all rows but the switched
// one, where 0 becomes 0x84000000: the switch adds flags of its own, so a row without page changes
// still commits and rebuilds.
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
      {0x800, false, "commit, update 0x40, update 0x10, save, regenerate, save, menus 19", 0x800},      // The make pages; the Directories page: a compiler output directory, an include directory.
      {0x3000, false, "commit, update 0x14, update 0x10, save, regenerate, save, menus 19", 0x3000},
      {0x80000, false, "commit, update 0x10, update 0x124, save, regenerate, save, menus 19", 0x80000},
      {0x20000, false, "commit, update 0x10, update 0x5, regenerate, rebuild recommended 1, save, menus 19", 0x20000},
      // A directory change of bit 0x40000 alone regenerates and recommends no rebuild; beside an
      // include directory the rebuild stays recommended.
      {0x40000, false, "commit, update 0x10, update 0x5, regenerate, rebuild recommended 0, update 0x5, regenerate, save, menus 19",
       0x40000},
      {0x60000, false,
       "commit, update 0x10, update 0x5, regenerate, rebuild recommended 1, update 0x5, regenerate, save, menus 19", 0x60000},
  };
  // The module's state is reset before the switch mark is set, so that no row sees the mark of the
  // row before it.
  for (const Case& c : cases) {
    svc::projset::ResetForTests();
    svc::projset::SetOptionSetSwitched(c.switched);
    Calls calls;
    // The hooks point into calls, so the log is read only after Apply has returned and before
    // calls goes out of scope.
    EXPECT_EQ(svc::projset::ApplyProjectSettings(c.flags, calls.Hooks()), c.applied) << std::hex << c.flags;
    EXPECT_EQ(calls.Joined(), c.calls) << std::hex << c.flags;
  }
  // The last row's state must not reach the next test either.
  svc::projset::ResetForTests();
}

// Writes different values into the two sets, edits the working copy of the current one, and checks
// three moments: before the commit the project is unchanged, after it the debug set has the edits,
// and the release set still has its old values.
TEST(ProjectSettingsWorkingSets, EditsReachTheProjectOnlyAtCommit) {
  tagOPTION_SETS& sets = roster::Options();
  roster::Select(0);
  // Release (set 0) optimises for space, debug (set 1) for speed with its own defines; the
  // project manager keeps the current set in slot 0, so with debug current release is slot 1.
  sets.slot[0].opt.optimize.optimizeMode = 3;
  sets.slot[0].var.SetText(varopt::kDefines, "REL");
  // After this call slot 0 holds the debug set, so the same slot expression as above now writes to
  // the other set.
  roster::Select(1);
  sets.slot[0].opt.optimize.optimizeMode = 4;
  sets.slot[0].var.SetText(varopt::kDefines, "OLD");
  // The copies are taken from what the project holds at this moment, so both sets have to be
  // filled and the debug set selected before this call.
  ASSERT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
  // The pages edit the current set's pair (the debug set here).
  EXPECT_EQ(svc::projset::WorkingOpt()->optimize.optimizeMode, 4);
  EXPECT_STREQ(svc::projset::WorkingVarOpt()->Text(varopt::kDefines), "OLD");
  svc::projset::WorkingOpt()->optimize.optimizeMode = 0;
  svc::projset::WorkingVarOpt()->SetText(varopt::kDefines, "A B C=1");
  // The project's own record is read here while the working copy already says 0 and "A B C=1".
  // Equal values at this point would mean that the pages write straight into the project.
  EXPECT_EQ(sets.current->opt.optimize.optimizeMode, 4);
  EXPECT_STREQ(sets.current->var.Text(varopt::kDefines), "OLD");
  svc::projset::CommitWorkingOptionSets();
  EXPECT_EQ(sets.currentIndex, 1u);
  EXPECT_EQ(sets.current->opt.optimize.optimizeMode, 0);
  EXPECT_STREQ(sets.current->var.Text(varopt::kDefines), "A B C=1");
  // Selecting release brings back 3 and "REL": the commit wrote both sets, and the one that was
  // not edited came through unchanged.
  roster::Select(0);
  EXPECT_EQ(sets.current->opt.optimize.optimizeMode, 3);
  EXPECT_STREQ(sets.current->var.Text(varopt::kDefines), "REL");
  svc::projset::FreeWorkingOptionSets();
  // The options are shared by all tests of the process, so both sets go back to their defaults.
  // Set 0 comes last because the final Select decides which set is current for the next test, and
  // the tests expect release.
  for (int i : {1, 0}) {
    roster::Select(i);
    roster::ResetOpt(sets.current->opt, i == 1);
    roster::ResetVarOpt(sets.current->var, i == 1);
  }
}

// Commas, semicolons and runs of blanks all become one blank between entries, and blanks around an
// equals sign go. So "X=1;;Y =  2,Z" is stored as "X=1 Y=2 Z", while ",;" holds no entry and
// becomes empty. The blank inside the quotes of "a b" stays.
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
    // The text is rewritten in place, so it is first copied from the table's constant into a
    // writable buffer.
    svc::projset::NormalizeDefines(text);
    EXPECT_STREQ(text, c.stored) << c.typed;
  }
}

// The project's two sets reset to their defaults (release current) around a test.
struct FreshSets {
  FreshSets() { Reset(); }
  // The module's state goes first and the project's sets after it. Tests that leave their working
  // sets behind rely on this destructor, so a FreshSets has to be declared before the page or
  // file-level object using it, to be destroyed after it.
  ~FreshSets() {
    svc::projset::ResetForTests();
    Reset();
  }
  static void Reset() {
    tagOPTION_SETS& sets = roster::Options();
    // Release is selected last and so is the current set afterwards. The second argument of the
    // reset calls is true for set 1, which gets the debug defaults.
    for (int i : {1, 0}) {
      roster::Select(i);
      roster::ResetOpt(sets.current->opt, i == 1);
      roster::ResetVarOpt(sets.current->var, i == 1);
    }
  }
};

// A plain substring search: "_DEBUG" would also be found in "_DEBUGGER=2". Choose a text that
// cannot be part of another entry.
bool HasDefine(const tagALL_VAROPT* v, const char* text) { return std::strstr(v->Text(varopt::kDefines), text) != nullptr; }

// Sets the shared values in release only, goes to the debug set and back, and then expects them in
// the debug pair. The copying is done by WPO_SetCurrent, so without the switch at least the
// library flags, cleared in debug beforehand, would still differ.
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
  // Together these bits are 0x69. The debug set must end up with 0x29, which is 0x69 without bit 6
  // (0x40).
  release.libraryFlags = 0x40u | 0x8u | 0x1u | 0x20u;  // bits above 5 are each set's own
  release.projectHalf1 = 2;
  std::strcpy(release.java.javaText, "Main");
  WorkingSetOpt(1)->libraryFlags = 0;
  // To the debug set and back: the debug pair got the shared values, only the debug mark differs.
  EXPECT_FALSE(WPO_SetCurrent(true));
  // WPO_SetCurrent answers which set was edited before the call: false for the first switch and
  // true for the one back.
  EXPECT_TRUE(WPO_GetCurrent());
  // Pointers are compared here: the working record must be the debug copy itself and not a third
  // record.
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
  // The debug mark must not be copied with the shared values, or both sets would count as the same
  // kind.
  EXPECT_NE(debug.isDebugSet, release.isDebugSet);
  // The switch is remembered: Apply commits both sets and rebuilds everything.
  Calls calls;
  // No page flag is given and the edited set is release again, as at the start, yet the result is
  // the full rebuild: having switched at all is what counts.
  EXPECT_EQ(ApplyProjectSettings(0, calls.Hooks()), 0x84000000u);
}

// Changes the type once and expects the new type and its define in both working sets, then gives
// the same type again and expects nothing to be touched.
TEST(ProjectSettingsTarget, TypeChangeInReleaseReachesDebugWithItsPresets) {
  FreshSets fresh;
  using namespace svc::projset;
  ASSERT_EQ(CreateWorkingOptionSets(), 1);
  const int old = WorkingOpt()->targetType;
  // The default type has to differ from the new one, because a change to the same type does
  // nothing and the checks below would then prove nothing.
  ASSERT_NE(old, PTNTConsole);
  EXPECT_EQ(WPO_ChangeTarget(PTNTConsole), old);
  for (int i : {0, 1}) {
    EXPECT_EQ(WorkingSetOpt(i)->targetType, PTNTConsole) << i;
    EXPECT_TRUE(HasDefine(WorkingSetVarOpt(i), "_CONSOLE=1")) << i;
  }
  // Reaching the debug set must not leave it as the edited one.
  EXPECT_FALSE(WPO_GetCurrent());
  EXPECT_EQ(TargetChanges(), 0x80400001u);
  // The same type again re-applies nothing: a define removed by hand stays removed.
  REMOVEGIVENDEFINE(WorkingSetVarOpt(1), "=_CONSOLE");
  EXPECT_EQ(WPO_ChangeTarget(PTNTConsole), PTNTConsole);
  EXPECT_FALSE(HasDefine(WorkingSetVarOpt(1), "_CONSOLE"));
}

// Each row changes one setting of the working record and names the flags TargetChanges must
// report. The toggling rows work from the present value, for example type 3 when it is already 2,
// so the change is real whatever the default is. Rows that expect 0 name fields this page does not
// report.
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
    // Both sets go back to their defaults for every row, so that only the row's own change can be
    // reported.
    FreshSets fresh;
    ASSERT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
    c.change(*svc::projset::WorkingOpt());
    EXPECT_EQ(svc::projset::TargetChanges(), c.flags) << c.what;
  }
}

// Each row gives a type, the library flags, a character set and the debug mark, then the defines
// that must be there afterwards and those that must not.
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
    // The record starts zeroed, so the result depends only on the four fields set below.
    tagALL_OPT o{};
    tagALL_VAROPT v;
    // The Compiler page's form (blanks) and the project manager's (semicolons) together.
    v.SetText(varopt::kDefines, "KEEP=1 _USRDLL=1 OTHER;_MBCS=1");
    // _USRDLL and _MBCS are put in beforehand so that the rows listing them as absent prove a
    // removal, one after a blank and one after a semicolon. KEEP and OTHER belong to the user and
    // must survive every row.
    o.targetType = c.type;
    o.libraryFlags = c.uses;
    o.charSet = c.charSet;
    o.isDebugSet = c.debug ? 1 : 0;
    // The last argument is FALSE here, where only the defines are looked at; ClassLibraryPresets
    // below passes TRUE to get the stack size, exception and memory model presets as well.
    SetTargetRequiredValues(&o, &v, FALSE);
    const std::string defines = v.Text(varopt::kDefines);
    EXPECT_NE(defines.find("KEEP=1"), std::string::npos) << defines;
    EXPECT_NE(defines.find("OTHER"), std::string::npos) << defines;
    for (const char* d : c.present) EXPECT_NE(defines.find(d), std::string::npos) << c.type << ": " << defines << " lacks " << d;
    // Being a substring search, this also fails when an absent name turns up as part of a longer
    // define, so names added to the lists need checking against each other.
    for (const char* d : c.absent) EXPECT_EQ(defines.find(d), std::string::npos) << c.type << ": " << defines << " has " << d;
  }
}

// With the class library an NT program's stack text "4096,512" becomes "10240,512": the first
// number is raised and the part after the comma kept. For the Windows program "20000" stays as it
// is, while the memory model becomes 4. The last row shows that without library flag 1 all three
// values are left alone.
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
    // Bit 8 of the source flags holds the exception choice; it is expected for the NT program
    // only.
    EXPECT_EQ((o.source.sourceFlags & (1u << 8)) != 0, c.exceptions) << c.type;
    EXPECT_EQ(o.model.memoryModel, c.memoryModel) << c.type;
  }
}

// The language is read as hexadecimal and the code page as decimal. "0C04" gives 3076; "10C04"
// does not fit 16 bits and keeps the low ones, 0xC04; "xyz" gives 0. Leading blanks are skipped in
// both fields.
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
    // Set before the reading, because rows with "" or "abc" as the code page expect 437
    // afterwards, while " 0" is a number and stores 0.
    rc.rcCodePage = 437;
    svc::projset::ReadResourceNumbers(c.language, c.codePage, &rc);
    EXPECT_EQ(rc.rcLanguage, c.storedLanguage) << c.language;
    EXPECT_EQ(rc.rcCodePage, c.storedCodePage) << c.codePage;
    char line[8192];
    ComposeCommandLine(4, line);
    EXPECT_NE(std::string(line).find(c.switches), std::string::npos) << line;
    // Language 0x409 is the default and gets no switch. The search covers the whole line, so
    // nothing else in this composed line may contain "-l".
    if (c.storedLanguage == 0x409) {
      EXPECT_EQ(std::string(line).find("-l"), std::string::npos) << line;
    }
  }
}

// An option page of the Build tab made from the services' own template over the working record
// of the project's current set (the release set, of the type given); clicks go through the
// controls as a user's do; closing the page stores what it shows.
class OptionPage {
 public:
  // Type and preparation go into the project's record before the working sets are made from it;
  // done later they would not reach the page. The record is the current set's, so the caller needs
  // a FreshSets to have release current.
  OptionPage(const char* dlgTemplate, int type, void (*prepare)(tagALL_OPT&) = nullptr) {
    tagALL_OPT& o = roster::Options().current->opt;
    o.targetType = type;
    if (prepare) prepare(o);
    EXPECT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
    // Kept for the whole life of the object, because the page's procedure is asked again after its
    // window is gone.
    proc_ = svc::projset::OptionPageProc(dlgTemplate);
    EXPECT_NE(proc_, nullptr) << dlgTemplate;
    HINSTANCE services = GetModuleHandleA("concierge");
    EXPECT_NE(services, nullptr);
    // Created without WS_VISIBLE and never shown: it only serves as the parent of the page, so
    // that no window appears while the tests run.
    holder_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
    page_ = CreateDialogParamA(services, dlgTemplate, holder_, proc_, 0);
    EXPECT_NE(page_, nullptr) << dlgTemplate;
  }
  // Close has already destroyed the window and cleared the handle in most tests; the check keeps
  // it from being destroyed twice. The holder goes after the page it carries.
  ~OptionPage() {
    if (page_) DestroyWindow(page_);
    DestroyWindow(holder_);
  }
  HWND Window() const { return page_; }
  void Click(int id) const { SendMessageA(GetDlgItem(page_, id), BM_CLICK, 0, 0); }
  bool Checked(int id) const { return IsDlgButtonChecked(page_, id) == BST_CHECKED; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(page_, id)) != FALSE; }
  std::string Text(int id) const {
    char text[600] = "";
    GetDlgItemTextA(page_, id, text, sizeof text);
    return text;
  }
  // A drop-down list's choice as the user makes it: the list selects the item and notifies.
  void Choose(int list, int index) const {
    // CB_SETCURSEL sends no notification to the parent, so the page would not notice the choice
    // without the CBN_SELCHANGE sent on the next line.
    SendDlgItemMessageA(page_, list, CB_SETCURSEL, index, 0);
    SendMessageA(page_, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page_, list)));
  }
  int Selected(int list) const { return static_cast<int>(SendDlgItemMessageA(page_, list, CB_GETCURSEL, 0, 0)); }
  // The page goes (storing its copies); answers its change bits, asked as a page put away is.
  LRESULT Close() {
    // Destroying the window makes the page store its controls, so this has to come before the
    // question for changes. Afterwards the controls are gone, and Click, Checked or Text must not
    // be used any more.
    DestroyWindow(page_);
    page_ = nullptr;
    // Asked without a window, so the answer can only come from the copies the page has stored.
    return proc_(nullptr, WM_TD_ANYCHANGES, 0, 0);
  }
  // Ends the dialog with OK for the page and commits: answers the page's end answer.
  LRESULT EndOk() const { return proc_(nullptr, WM_TD_END, 1, 0); }
  static std::string Composed() {
    // The line is composed from the project's options, so the working copies must be committed
    // first.
    svc::projset::CommitWorkingOptionSets();
    // The blank at the end lets the last switch be searched for with a blank on either side, like
    // the others.
    return roster::ComposeText(1) + " ";
  }

 private:
  DLGPROC proc_ = nullptr;
  HWND holder_ = nullptr, page_ = nullptr;
};

// What the compiler gets after a page was used: switches present and absent, and the page's
// change bits.
struct PageCase {
  const char* what;
  const char* dlgTemplate;
  int type;
  // Runs on the project's record before the working copies are made. Null leaves the defaults of
  // the type.
  void (*prepare)(tagALL_OPT&);
  // What the user does on the open page. Null means that it is only opened and closed, which shows
  // whether opening alone counts as a change.
  void (*use)(const OptionPage&);
  std::vector<const char*> present, absent;
  LRESULT changes;
};

// For each row: open the page, use it, close it and compare its change bits, then commit and look
// for the switches in the compiler's line. Closing has to come before composing, since the
// controls are stored only then.
void RunPageCases(const std::vector<PageCase>& cases) {
  for (const PageCase& c : cases) {
    FreshSets fresh;
    OptionPage page(c.dlgTemplate, c.type, c.prepare);
    if (c.use) c.use(page);
    EXPECT_EQ(page.Close(), c.changes) << c.what;
    const std::string line = OptionPage::Composed();
    // The switch is searched for as a whole word, so "P" is not found in "-Pz" and "w" not in
    // "-w-". The same holds for the absent ones below.
    for (const char* s : c.present) EXPECT_NE(line.find(std::string(" -") + s + " "), std::string::npos) << c.what << ": " << line << " lacks " << s;
    for (const char* s : c.absent) EXPECT_EQ(line.find(std::string(" -") + s + " "), std::string::npos) << c.what << ": " << line << " has " << s;
  }
}

// The first two rows make the same click, button 705, and differ only by type: the DOS extended
// program gets mxw and the NT program mnw. All changes of this page are reported as 8.
TEST(ProjectSettingsPages, MemoryModelsComposeTheChosenModel) {
  RunPageCases({
      {"flat on a DOS extended program", "DLG_COMPMMODELOPTIONS", PTDOSXEXE, nullptr,
       [](const OptionPage& p) { p.Click(705); }, {"mxw"}, {"mnw"}, 8},
      {"flat on an NT program", "DLG_COMPMMODELOPTIONS", PTNTEXE, nullptr, [](const OptionPage& p) { p.Click(705); },
       {"mnw"}, {"mxw"}, 8},
      // Large, then SS != DS asked for by unchecking "Assume SS == DS", and DS reloaded.
      {"large with its data segment", "DLG_COMPMMODELOPTIONS", PTDOSEXE,
       [](tagALL_OPT& o) { o.model.memoryModel = 1; },
       [](const OptionPage& p) {
         // The box must still be checked after the large model is chosen, so that the next click
         // really unchecks it. Together the clicks build mluw: l for large, u for SS != DS and w
         // for the reloaded DS.
         p.Click(704);
         EXPECT_TRUE(p.Checked(720));
         p.Click(720);
         p.Click(721);
       },
       {"mluw"}, {"ms"}, 8},
      {"nothing changed", "DLG_COMPMMODELOPTIONS", PTWindowsEXE, nullptr, nullptr, {}, {}, 0},
  });
}

// The page is only opened here: greying must follow from the target type alone, without a click.
TEST(ProjectSettingsPages, MemoryModelsGreyByTargetType) {
  struct Case {
    int type;
    std::vector<int> disabled, enabled;
  } cases[] = {
      {PTWin95EXE, {700, 701, 702, 703, 704, 720, 721}, {705}},
      {PTWindowsEXE, {700, 705, 720, 721}, {701, 704}},
      {PTDOSEXE, {705}, {700, 704, 720, 721}},
      {PTLIB, {}, {700, 705, 720, 721}},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    OptionPage page("DLG_COMPMMODELOPTIONS", c.type);
    for (int id : c.disabled) EXPECT_FALSE(page.Enabled(id)) << c.type << " " << id;
    for (int id : c.enabled) EXPECT_TRUE(page.Enabled(id)) << c.type << " " << id;
  }
}

TEST(ProjectSettingsPages, CodeGenerationComposesItsSwitches) {
  RunPageCases({
      // An NT program's CPU list starts at 386: a stored 286 shows 386, and 88 cannot be chosen.
      {"CPU on NT", "DLG_COMPCODEGENOPTIONS", PTNTEXE, [](tagALL_OPT& o) { o.codeGen.targetCpu = 1; },
       [](const OptionPage& p) {
         // The stored CPU value 1 is not offered for an NT program, so the page moves to the first
         // item allowed, index 2.
         EXPECT_EQ(p.Selected(105), 2);
         p.Choose(105, 0);
         EXPECT_EQ(p.Selected(105), 2) << "a greyed item does not stay chosen";
         p.Choose(105, 4);
       },
       {"5"}, {"2", "3"}, 64},
      {"Stdcall after Pascal", "DLG_COMPCODEGENOPTIONS", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         // Both boxes are clicked and only the later one may stay checked. The next row does the
         // same in the other order, so neither choice has precedence.
         p.Click(773);
         p.Click(786);
         EXPECT_FALSE(p.Checked(773));
         EXPECT_TRUE(p.Checked(786));
       },
       {"Pz"}, {"P"}, 64},
      {"Pascal after Stdcall", "DLG_COMPCODEGENOPTIONS", PTWindowsEXE, nullptr,
       [](const OptionPage& p) {
         p.Click(786);
         p.Click(773);
         EXPECT_FALSE(p.Checked(786));
       },
       {"P"}, {"Pz"}, 64},
      {"fast floating point greys the in-line code", "DLG_COMPCODEGENOPTIONS", PTWindowsEXE, nullptr,
       [](const OptionPage& p) {
         // The two boxes exclude each other by greying. The second click on 770 takes it off
         // again, which is needed before 771 can be used; the result is therefore f and not ff.
         p.Click(770);
         EXPECT_FALSE(p.Enabled(771));
         p.Click(770);
         EXPECT_TRUE(p.Enabled(771));
         p.Click(771);
         EXPECT_FALSE(p.Enabled(770));
       },
       {"f"}, {"ff"}, 64},
      // A record with both floating-point bits loads with the in-line one only.
      {"both floating-point bits", "DLG_COMPCODEGENOPTIONS", PTWindowsEXE, [](tagALL_OPT& o) { o.codeGen.codeFlags |= 3u; },
       [](const OptionPage& p) { EXPECT_FALSE(p.Checked(770)); }, {"f"}, {"ff"}, 64},
      {"segment name, threshold and library", "DLG_COMPCODEGENOPTIONS", PTWindowsEXE, nullptr,
       [](const OptionPage& p) {
         // The segment name field follows its check box: grey until box 777 is checked.
         EXPECT_FALSE(p.Enabled(778));
         p.Click(777);
         EXPECT_TRUE(p.Enabled(778));
         SetDlgItemTextA(p.Window(), 778, "MYCODE");
         p.Click(782);
         // The threshold is held in 16 bits: 70000 - 65536 = 4464, which is the number in the
         // switch GT4464. The blank in front is skipped.
         SetDlgItemTextA(p.Window(), 783, " 70000");
         p.Click(103);
         SetDlgItemTextA(p.Window(), 104, "extra.lib");
       },
       {"NTMYCODE", "GT4464", "NLextra.lib"}, {}, 64},
      {"pointer validation is a debug option", "DLG_COMPCODEGENOPTIONS", PTWindowsEXE, nullptr,
       [](const OptionPage& p) { p.Click(558); }, {"gp"}, {}, 512},
      {"nothing changed", "DLG_COMPCODEGENOPTIONS", PTWindowsEXE, nullptr, nullptr, {}, {}, 0},
  });
}

TEST(ProjectSettingsPages, DataThresholdAsTyped) {
  struct Case {
    const char* text;
    uint16_t value;
  } cases[] = {{"100", 100}, {"  7", 7}, {"65537", 1}, {"abc", 0}, {"", 0}, {"-5", 0}};
  // Leading blanks are skipped and the value wraps at 16 bits, so 65537 gives 1. A text without a
  // number, an empty one and "-5" all give 0.
  for (const Case& c : cases) EXPECT_EQ(svc::projset::ReadDataThreshold(c.text), c.value) << c.text;
}

TEST(ProjectSettingsPages, OutputAndWarningsComposeTheirSwitches) {
  RunPageCases({
      {"listing, verbose, macros, assembly", "DLG_COMPOUTPUTOPTIONS", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         for (int id : {680, 678, 650, 653}) p.Click(id);
       },
       {"l", "v2", "e", "cod"}, {}, 128},
      // Selected without warnings 2 and 17: everything off, then each of them.
      {"selected warnings", "DLG_COMPWARNINGSOPTIONS", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         p.Click(671);
         EXPECT_TRUE(p.Enabled(691));
         // The list counts from 0: items 1 and 16 are the warnings 2 and 17, and the switches w2
         // and w17 turn off just these.
         SendDlgItemMessageA(p.Window(), 691, LB_SETSEL, FALSE, 1);
         SendDlgItemMessageA(p.Window(), 691, LB_SETSEL, FALSE, 16);
       },
       {"w-", "w2", "w17"}, {"w1", "w3", "w18", "w"}, 256},
      {"no warnings", "DLG_COMPWARNINGSOPTIONS", PTNTEXE, [](tagALL_OPT& o) { o.output.outputFlags |= 1u << 7; },
       [](const OptionPage& p) {
         // Bit 7 of the output flags is shown by box 656. Choosing no warnings clears and greys
         // it, so wx is not passed although the record had it.
         EXPECT_TRUE(p.Checked(656));
         p.Click(670);
         EXPECT_FALSE(p.Checked(656));
         EXPECT_FALSE(p.Enabled(656));
         EXPECT_FALSE(p.Enabled(691));
       },
       {"w"}, {"w-", "wx"}, 256},
  });
}

// Selecting all warnings must not overwrite the user's own selection: going from Selected to All
// and back has to show the same items as before.
TEST(ProjectSettingsPages, WarningsRememberTheSelectionAcrossAll) {
  FreshSets fresh;
  OptionPage page("DLG_COMPWARNINGSOPTIONS", PTNTEXE, [](tagALL_OPT& o) {
    o.output.warningMode = 2;
    // The mask has one bit for each warning, counted from 0 like the items of the list, so these
    // bits appear as items 0, 4 and 17.
    o.warningMask = (1u << 0) | (1u << 4) | (1u << 17);
  });
  auto selected = [&] {
    std::vector<int> items;
    // The list is asked item by item. LB_GETSEL answers a positive number for a selected item, 0
    // for another and -1 on an error, so an error does not count as selected.
    for (int i = 0; i < 18; ++i)
      if (SendDlgItemMessageA(page.Window(), 691, LB_GETSEL, i, 0) > 0) items.push_back(i);
    return items;
  };
  EXPECT_EQ(selected(), (std::vector<int>{0, 4, 17}));
  page.Click(672);
  EXPECT_EQ(selected().size(), 18u);
  EXPECT_FALSE(page.Enabled(691));
  page.Click(671);
  EXPECT_EQ(selected(), (std::vector<int>{0, 4, 17}));
}

// The description is built from a sentence for the level, followed by one paragraph for each extra
// box that is on. Taking box 557 off again must remove its paragraph and leave the other.
TEST(ProjectSettingsPages, DebugInformationDescribesTheLevelAndTurnsOnStackFrames) {
  FreshSets fresh;
  OptionPage page("DLG_COMPDEBINFO", PTNTEXE, [](tagALL_OPT& o) {
    o.debug.debugInfo = 0;
    o.debug.debugFlags = 0;
    // The stack frame bit is cleared beforehand, so the -S found at the end can only come from the
    // page turning it on.
    o.codeGen.codeFlags &= ~(1u << 4);
  });
  EXPECT_EQ(page.Text(558), "No debug information will be generated in object files when compiling");
  page.Click(600);
  page.Click(557);
  page.Click(556);
  EXPECT_TRUE(page.Checked(600));
  EXPECT_FALSE(page.Checked(602));
  EXPECT_EQ(page.Text(558), std::string(svc::projset::DebugDescription(4)) +
                                "\r\n\r\ntrace calls will be added to prolog and epilog code"
                                "\r\n\r\nall functions declared with file scope (that is, static) will be made global");
  page.Click(557);
  EXPECT_EQ(page.Text(558), std::string(svc::projset::DebugDescription(4)) +
                                "\r\n\r\nall functions declared with file scope (that is, static) will be made global");
  EXPECT_EQ(page.Close(), 512);
  // Closing the page reports the change and so does ending it with OK; the first question must not
  // use up the answer.
  EXPECT_EQ(page.EndOk(), 512);
  const std::string line = OptionPage::Composed();
  for (const char* s : {" -gh ", " -gg ", " -S "}) EXPECT_NE(line.find(s), std::string::npos) << line << " lacks " << s;
  // Box 557 was clicked twice and is off again, so its switch must be missing while those of the
  // other choices are there.
  EXPECT_EQ(line.find(" -gt "), std::string::npos) << line;
}

TEST(ProjectSettingsPages, HeaderFilesPrecompileAndCheckTheirDirectory) {
  RunPageCases({
      {"all headers", "DLG_COMPINCLUDEOPTIONS", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         // Taking all headers checks box 106 and greys it, so the user cannot take back what that
         // choice needs.
         p.Click(102);
         EXPECT_TRUE(p.Checked(106));
         EXPECT_FALSE(p.Enabled(106));
         EXPECT_FALSE(p.Enabled(107));
         EXPECT_FALSE(p.Enabled(104));
       },
       {"HX"}, {"H"}, 4},
      {"from a directory, headers once", "DLG_COMPINCLUDEOPTIONS", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         p.Click(106);
         // The directory has a blank in its name, so the switch must carry it in quotes: HD"pch
         // dir".
         SetDlgItemTextA(p.Window(), 107, "pch dir");
         p.Click(105);
       },
       {"H", "HO", "HD\"pch dir\""}, {"HX", "HO-"}, 4},
      {"specific header", "DLG_COMPINCLUDEOPTIONS", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         p.Click(103);
         EXPECT_TRUE(p.Enabled(104));
         EXPECT_TRUE(p.Checked(106));
         EXPECT_TRUE(p.Enabled(107));
       },
       {"H", "HO-"}, {"HX"}, 4},
  });
  // A directory in use must exist: the page refuses the end and says which directory.
  pftest::TempDir dir;
  dir.mkdir("pch");
  struct Case {
    std::string directory;
    bool use;
    LRESULT answer;
    std::string box;
  } cases[] = {
      {dir.win("missing"), true, 0, "Invalid directory: \"" + dir.win("missing") + "\""},
      {dir.win("missing"), false, 1, ""},
      {dir.win("pch"), true, 1, ""},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    OptionPage page("DLG_COMPINCLUDEOPTIONS", PTNTEXE);
    page.Click(102);
    // Button 102 checks and greys box 106. Button 101 has to come first to free the box again, and
    // only then can the click take it off.
    if (!c.use) page.Click(101), page.Click(106);
    SetDlgItemTextA(page.Window(), 107, c.directory.c_str());
    // The page must be closed before the end is asked for: the question below is put without a
    // window and reads the stored directory.
    page.Close();
    pf::uidriver::Session boxes;
    std::string shown;
    // An answer is registered only for rows that expect a box. For the others the driver reports
    // any box that comes.
    if (!c.box.empty())
      pf::uidriver::AnswerMessageBox("", "", [&](const std::string&, const std::string& text, UINT) {
        shown = text;
        return IDOK;
      });
    // 1 lets the dialog end and 0 keeps it open. A missing directory refuses only while it is in
    // use.
    EXPECT_EQ(svc::projset::OptionPageProc("DLG_COMPINCLUDEOPTIONS")(nullptr, WM_TD_QUERYEND, 0, 0), c.answer) << c.directory;
    EXPECT_EQ(shown, c.box);
  }
}

// What the linker gets after a linker page was used: the composed switches present and absent,
// the page's change bits (-1: not asked), and controls the page greys.
struct LinkerCase {
  const char* what;
  const char* dlgTemplate;
  int type;
  void (*prepare)(tagALL_OPT&);
  void (*use)(const OptionPage&);
  std::vector<const char*> present, absent;
  // A row that puts -1 here leaves the change bits unchecked and is judged by its switches alone.
  LRESULT changes;
  // Compared right after opening, before the row's clicks. The empty default lets rows leave it
  // out.
  std::vector<int> disabled = {};
};

TEST(ProjectSettingsPages, LinkerPagesComposeTheLinkersSwitches) {
  const std::vector<LinkerCase> cases = {
      {"an NT Unicode program's default entry point", "DLG_LINKEROPTIONS", PTNTEXE,
       [](tagALL_OPT& o) {
         // With character set 2 and no entry point stored, the composer must choose the wide
         // start-up routine; the plain one is listed as absent.
         o.charSet = 2;
         o.link.entryPoint[0] = 0;
       },
       nullptr, {"/ENTRY:wWinMainCRTStartup"}, {"/ENTRY:WinMainCRTStartup"}, -1, {262, 263, 215, 255, 211}},
      {"export by ordinal, an alignment and an entry point typed", "DLG_LINKEROPTIONS", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         p.Click(227);
         SetDlgItemTextA(p.Window(), 201, "4096");
         SetDlgItemTextA(p.Window(), 258, "Start");
       },
       {"/BYO", "/A:4096", "/ENTRY:Start", "/NT"}, {"/A:512"}, 0x400},
      // Neither export radio set: the page chooses upper case, which is a change of its own.
      {"the exports' case chosen on opening", "DLG_LINKEROPTIONS", PTWindowsEXE,
       [](tagALL_OPT& o) { o.link.linkFlags2 &= ~((1u << 12) | (1u << 13)); }, nullptr, {"/XU"}, {"/XN", "/ENTRY"}, 0x400,
       {258, 259, 218}},
      // A DLL makes its import library by default; the box takes it away.
      {"a DLL's import library", "DLG_LINKEROPTIONS", PTNTDLL, nullptr, nullptr, {"/IMPL:$(TARGETDIR)\\$$QOV$$.LIB"}, {}, -1},
      {"a DLL without its import library", "DLG_LINKEROPTIONS", PTNTDLL, nullptr,
       [](const OptionPage& p) {
         p.Click(218);
         EXPECT_FALSE(p.Enabled(233));
       },
       {}, {"/IMPL"}, 0x400},
      {"a DOS program loses what it cannot have", "DLG_LINKEROPTIONS", PTDOSEXE,
       [](tagALL_OPT& o) {
         // These values are planted in the record although a DOS program cannot have them. Opening
         // the page drops them, which is why 0x400 is reported although nothing is clicked.
         o.link.linkFlags |= (1u << 12) | (1u << 16);
         lstrcpyA(o.link.segmentAlign, "16");
         lstrcpyA(o.link.baseAddress, "0x1000");
       },
       nullptr, {}, {"/A:", "/BAS:", "/IMPL", "/XU"}, 0x400, {215, 218, 224, 225, 201, 200, 260, 261}},
      {"a page size", "DLG_LINKEROPTIONS", PTNTDLL, nullptr,
       [](const OptionPage& p) {
         p.Click(233);
         EXPECT_TRUE(p.Enabled(234));
         // Blanks and a plus sign in front are accepted and the reading stops at the first letter,
         // so this text gives 4096.
         SetDlgItemTextA(p.Window(), 234, "  +4096xyz");
       },
       {"/PAG:4096"}, {}, 0x400},
      {"a segment map with a cross reference sorted by name", "DLG_LINKEROPTIONS2", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         EXPECT_TRUE(p.Checked(245));
         EXPECT_TRUE(p.Checked(250)) << "opening with no map chooses the sort by name";
         // The map is turned on before the cross reference is asked for, as the row for no map
         // below shows box 251 grey without one.
         p.Click(246);
         p.Click(251);
       },
       {"/M", "/X"}, {"/M:ADDRESS", "/DET"}, 0x400, {239, 230, 212, 223}},
      {"a detailed map sorted by address with groups", "DLG_LINKEROPTIONS2", PTNTEXE, nullptr,
       [](const OptionPage& p) {
         p.Click(247);
         p.Click(249);
         p.Click(248);
       },
       {"/M:ADDRESS :GROUP", "/DET"}, {"/X"}, 0x400},
      {"no map clears the map's options", "DLG_LINKEROPTIONS2", PTNTEXE,
       [](tagALL_OPT& o) { o.link.linkFlags |= (1u << 3) | (1u << 4) | (1u << 1) | (1u << 17); },
       [](const OptionPage& p) {
         EXPECT_TRUE(p.Checked(246));
         // The record came with map options set. Choosing no map greys them and must also take
         // their switches out of the line, not merely hide them.
         p.Click(245);
         for (int id : {251, 252, 248, 249, 250}) EXPECT_FALSE(p.Enabled(id)) << id;
       },
       {}, {"/M", "/X", "/L"}, 0x400},
      {"a Windows 3.1 program's packing", "DLG_LINKEROPTIONS2", PTWindowsEXE,
       [](tagALL_OPT& o) { o.link.linkFlags2 &= ~(1u << 11); },
       [](const OptionPage& p) {
         p.Click(212);
         EXPECT_TRUE(p.Enabled(221));
         SetDlgItemTextA(p.Window(), 221, "8000");
         p.Click(239);
       },
       {"/PAC:8000", "/WI"}, {"/PACKD"}, 0x400},
  };
  for (const LinkerCase& c : cases) {
    FreshSets fresh;
    OptionPage page(c.dlgTemplate, c.type, c.prepare);
    // Checked before the row's clicks, since these may grey or free further controls.
    for (int id : c.disabled) EXPECT_FALSE(page.Enabled(id)) << c.what << ": " << id;
    if (c.use) c.use(page);
    const LRESULT changes = page.Close();
    if (c.changes >= 0) {
      EXPECT_EQ(changes, c.changes) << c.what;
    }
    // The linker's line, like the compiler's, is composed from the project's options and not from
    // the working copies.
    svc::projset::CommitWorkingOptionSets();
    const std::string line = roster::ComposeText(2) + " ";
    for (const char* sw : c.present) EXPECT_NE(line.find(std::string(" ") + sw + " "), std::string::npos) << c.what << ": " << line;
    // Only the start of an absent switch is matched, unlike the present ones: "/IMPL" also rules
    // out "/IMPL:" with any name, and "/M" rules out "/M:ADDRESS".
    for (const char* sw : c.absent) EXPECT_EQ(line.find(std::string(" ") + sw), std::string::npos) << c.what << ": " << line;
  }
}

// Each box of the linker pages stands for its switch of the linker's command line: checking it
// changes exactly that switch (the composer and the pages agree).
TEST(ProjectSettingsPages, EachLinkerBoxTogglesItsSwitch) {
  struct Case {
    const char* dlgTemplate;
    int type;
    int box;
    // Every switch that comes or goes is listed. Box 260 has two because one of /XN and /XU
    // replaces the other; an empty set means that the box must not change the line.
    std::set<std::string> toggled;
  } cases[] = {
      {"DLG_LINKEROPTIONS", PTNTEXE, 216, {"/CO"}},      {"DLG_LINKEROPTIONS", PTNTEXE, 209, {"/NOD"}},
      {"DLG_LINKEROPTIONS", PTNTEXE, 210, {"/NOI"}},     {"DLG_LINKEROPTIONS", PTNTEXE, 213, {"/DO"}},
      {"DLG_LINKEROPTIONS", PTNTEXE, 214, {"/NON"}},     {"DLG_LINKEROPTIONS", PTNTEXE, 227, {"/BYO"}},
      {"DLG_LINKEROPTIONS", PTNTEXE, 228, {"/DE"}},      {"DLG_LINKEROPTIONS", PTNTEXE, 237, {"/WARND"}},
      {"DLG_LINKEROPTIONS", PTNTEXE, 256, {"/IMPD"}},    {"DLG_LINKEROPTIONS", PTNTEXE, 257, {"/NONA"}},
      {"DLG_LINKEROPTIONS", PTNTEXE, 235, {}},  // segments are not reordered for a 32-bit program
      {"DLG_LINKEROPTIONS", PTNTEXE, 260, {"/XN", "/XU"}},
      {"DLG_LINKEROPTIONS", PTWindowsEXE, 211, {"/F"}},  {"DLG_LINKEROPTIONS", PTWindowsEXE, 235, {"/REO"}},
      {"DLG_LINKEROPTIONS", PTWindowsEXE, 255, {"/FI"}},
      {"DLG_LINKEROPTIONS2", PTWindowsEXE, 239, {"/WI"}}, {"DLG_LINKEROPTIONS2", PTWindowsEXE, 230, {"/E"}},
      {"DLG_LINKEROPTIONS2", PTWindowsEXE, 232, {"/PACKF", "/NOPACKF"}},
      {"DLG_LINKEROPTIONS2", PTWindowsEXE, 246, {"/M"}},
  };
  // Makes the linker's words for a page opened afresh, with one box clicked or, for box 0, with
  // none. The line is split at blanks, so a switch that itself holds a blank would count as two
  // words.
  auto switches = [](int type, const char* dlgTemplate, int box) {
    FreshSets fresh;
    OptionPage page(dlgTemplate, type);
    if (box) page.Click(box);
    page.Close();
    svc::projset::CommitWorkingOptionSets();
    std::set<std::string> words;
    std::istringstream line(roster::ComposeText(2));
    for (std::string w; line >> w;) words.insert(w);
    return words;
  };
  for (const Case& c : cases) {
    const std::set<std::string> before = switches(c.type, c.dlgTemplate, 0), after = switches(c.type, c.dlgTemplate, c.box);
    std::set<std::string> changed;
    // Keeps the words found in only one of the two lines, whether the box added or removed them.
    // The algorithm needs sorted input, which std::set provides.
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(changed, changed.end()));
    EXPECT_EQ(changed, c.toggled) << c.dlgTemplate << " " << c.box;
  }
}

// The highest number accepted is 65530; 65531 is refused. An alignment of 0 is refused too, but "
// 0" passes. A text that is no number, such as "x1", is refused, while an empty field is allowed.
TEST(ProjectSettingsPages, LinkerPagesRefuseBadNumbers) {
  struct Case {
    const char* dlgTemplate;
    int id;
    const char* typed;
    const char* box;  // null: accepted
  } cases[] = {
      {"DLG_LINKEROPTIONS", 234, "65530", nullptr},
      {"DLG_LINKEROPTIONS", 234, "65531", "Invalid page size specified"},
      {"DLG_LINKEROPTIONS", 234, "70000", "Invalid page size specified"},
      {"DLG_LINKEROPTIONS", 201, "0", "Invalid alignment specified"},
      {"DLG_LINKEROPTIONS", 201, " 0", nullptr},  // a text after a blank counts as empty
      {"DLG_LINKEROPTIONS", 201, "65530", nullptr},
      {"DLG_LINKEROPTIONS2", 222, "65531", "Invalid pack data size specified"},
      {"DLG_LINKEROPTIONS2", 221, "x1", "Invalid pack code size specified"},
      {"DLG_LINKEROPTIONS2", 221, "", nullptr},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    // "DLG_LINKEROPTIONS" has 17 characters, so index 17 is the ending NUL for the first page and
    // '2' for the second. The first page is thus opened for an NT DLL and the second for a Windows
    // program.
    OptionPage page(c.dlgTemplate, c.dlgTemplate[17] ? PTWindowsEXE : PTNTDLL);
    // Each of these number fields belongs to a box, which is clicked before the number is typed.
    // The alignment field, 201, has none.
    if (c.id == 234) page.Click(233);
    if (c.id == 221) page.Click(212);
    if (c.id == 222) page.Click(223);
    SetDlgItemTextA(page.Window(), c.id, c.typed);
    page.Close();
    LRESULT answer = 0;
    // The expected text doubles as the flag whether a box is expected: a null pointer turns into
    // false.
    const std::string shown = pagetest::BoxShownBy(c.box, [&] { answer = svc::projset::OptionPageProc(c.dlgTemplate)(nullptr, WM_TD_QUERYEND, 0, 0); });
    EXPECT_EQ(answer, c.box ? 0 : 1) << c.typed;
    EXPECT_EQ(shown, c.box ? c.box : "") << c.typed;
  }
}

TEST(ProjectSettingsPages, MakePagesChooseTheMakeAndCheckTheirDirectories) {
  // An outside makefile greys the environment's make, all but the link order and the system
  // includes; back to the own make, the distributed build's fields follow its box.
  {
    FreshSets fresh;
    // Bit 0 of the make flags is set beforehand, so the page opens with that option on.
    OptionPage page("DLG_MAKEOPT", PTNTEXE, [](tagALL_OPT& o) { o.make.makeFlags |= 1u; });
    EXPECT_NE(GetWindowLongA(GetDlgItem(page.Window(), 733), GWL_STYLE) & ES_PASSWORD, 0) << "the password is masked";
    EXPECT_FALSE(page.Enabled(726)) << "no ordered build items";
    page.Click(711);
    for (int id : {717, 725, 718, 721, 720, 719, 726, 731, 729, 730, 733, 734, 732, 728, 727}) EXPECT_FALSE(page.Enabled(id)) << id;
    EXPECT_TRUE(page.Enabled(735));
    EXPECT_TRUE(page.Enabled(741));
    // Coming back to the own make frees its fields, but not those of the distributed build, which
    // stay grey until box 731 is checked.
    page.Click(710);
    EXPECT_TRUE(page.Enabled(725));
    for (int id : {729, 730, 733, 734, 732}) EXPECT_FALSE(page.Enabled(id)) << id;
    page.Click(731);
    for (int id : {729, 730, 733, 734, 732}) EXPECT_TRUE(page.Enabled(id)) << id;
    page.Click(721);
    // All choices of this page are reported with this one value, whichever of them was changed.
    EXPECT_EQ(page.Close(), 0x3000);
    svc::projset::CommitWorkingOptionSets();
    EXPECT_EQ(roster::Options().current->opt.make.makeMode, 0);
    EXPECT_EQ(roster::Options().current->opt.make.yieldMode, 0);
    EXPECT_NE(roster::Options().current->opt.make.makeFlags & 2u, 0u);
  }
  // A multitasking value without a button keeps its value until one is clicked.
  {
    FreshSets fresh;
    OptionPage page("DLG_MAKEOPT", PTNTEXE, [](tagALL_OPT& o) { o.make.yieldMode = 1; });
    // The stored value 1 has no button, so none is checked. Closing must then report no change, or
    // merely opening the page would replace the value.
    for (int id : {719, 720, 721}) EXPECT_FALSE(page.Checked(id)) << id;
    EXPECT_EQ(page.Close(), 0);
  }
  // The distributed build's directory is checked only while the distributed build is on; the
  // outside make's initial directory always.
  pftest::TempDir dir;
  dir.mkdir("farm");
  struct Case {
    const char* dlgTemplate;
    int field;
    std::string directory;
    bool fanout;
    // A format for the message, with the directory put in below; null means that no box may come.
    const char* box;
  } cases[] = {
      {"DLG_MAKEOPT", 730, dir.win("missing"), true, "Invalid directory: \"%s\""},
      {"DLG_MAKEOPT", 730, dir.win("missing"), false, nullptr},
      {"DLG_MAKEOPT", 730, dir.win("farm"), true, nullptr},
      {"DLG_MAKEOPT2", 714, dir.win("missing"), false, "Invalid directory: \"%s\""},
      {"DLG_MAKEOPT2", 714, "", false, nullptr},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    OptionPage page(c.dlgTemplate, PTNTEXE);
    // Without this click the distributed build stays off, and the same missing directory must then
    // be accepted.
    if (c.fanout) page.Click(731);
    SetDlgItemTextA(page.Window(), c.field, c.directory.c_str());
    page.Close();
    LRESULT answer = 0;
    const std::string shown = pagetest::BoxShownBy(c.box, [&] { answer = svc::projset::OptionPageProc(c.dlgTemplate)(nullptr, WM_TD_QUERYEND, 0, 0); });
    char expected[600] = "";
    if (c.box) std::snprintf(expected, sizeof expected, c.box, c.directory.c_str());
    EXPECT_EQ(answer, c.box ? 0 : 1) << c.directory;
    EXPECT_EQ(shown, expected);
    // Ends the page with Cancel (2), so that what the row typed does not stay pending for the next
    // one.
    svc::projset::OptionPageProc(c.dlgTemplate)(nullptr, WM_TD_END, 2, 0);
  }
}

TEST(ProjectSettingsPages, ExternalMakeStoresTheCommandLineWhole) {
  FreshSets fresh;
  OptionPage page("DLG_MAKEOPT2", PTNTEXE);
  EXPECT_FALSE(page.Enabled(713)) << "the own make greys the outside make's fields";
  page.Click(711);
  EXPECT_TRUE(page.Enabled(713));
  // One character of the room is left for the ending NUL, so the command below has the greatest
  // length that can be stored.
  const int room = roster::Options().current->var.TextRoom(varopt::kMakeCommand) - 1;
  // The filling runs through the alphabet instead of repeating one letter, so that a lost or
  // shifted character would show in the comparison.
  std::string command = "make -f big.mak ";
  while (static_cast<int>(command.size()) < room) command += static_cast<char>('a' + command.size() % 26);
  SetDlgItemTextA(page.Window(), 713, command.c_str());
  SetDlgItemTextA(page.Window(), 714, "C:\\");
  EXPECT_EQ(page.Close(), 0x3000);
  // Called for the commit it makes: the comparisons after it read the project's record.
  EXPECT_EQ(OptionPage::Composed().empty(), false);
  EXPECT_EQ(std::string(roster::Options().current->var.Text(varopt::kMakeCommand)), command);
  EXPECT_EQ(roster::Options().current->opt.make.makeMode, 1);
}

// The password typed on the Make page goes only to the per-user store, at OK: never into the
// option set, and not at all with Cancel.
TEST(ProjectSettingsPages, MakePagePasswordReachesOnlyThePerUserStore) {
  // Cancel (2) runs first and must leave the store empty; OK (1) must then store all 31
  // characters.
  for (WPARAM end : {WPARAM{2}, WPARAM{1}}) {
    FreshSets fresh;
    roster::StorePassword("");
    OptionPage page("DLG_MAKEOPT", PTNTEXE);
    const std::string typed(31, 'p');
    // The field takes as many characters as are typed here, so the longest possible password is
    // tried.
    EXPECT_EQ(SendDlgItemMessageA(page.Window(), 733, EM_GETLIMITTEXT, 0, 0), 31);
    SetDlgItemTextA(page.Window(), 733, typed.c_str());
    EXPECT_EQ(page.Close(), 0x3000);
    svc::projset::OptionPageProc("DLG_MAKEOPT")(nullptr, WM_TD_END, end, 0);
    EXPECT_EQ(roster::PasswordLength(), end == 1 ? 31u : 0u) << end;
    svc::projset::CommitWorkingOptionSets();
    // Checked after the commit in both rounds: not even the first character may have reached the
    // project's record.
    EXPECT_EQ(roster::Options().current->opt.make.remotePassword[0], '\0');
  }
  // The store lies outside the option sets, so FreshSets does not reset it and it has to be
  // emptied here.
  roster::StorePassword("");
}

TEST(ProjectSettingsPages, DirectoriesOfferToCreateAMissingOutputDirectory) {
  pftest::TempDir dir;
  struct Case {
    const char* typed;
    int button;  // the answer to "Create directory"; 0: not asked
    LRESULT answer;
    const char* made;  // a directory there afterwards, or null
  } cases[] = {
      {"out\\a\\b", IDOK, 1, "out/a/b"},
      {"gone\\x", IDCANCEL, 0, nullptr},
      {".", 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    // The typed directories are relative, so they are looked for and made below the temporary
    // directory.
    ASSERT_TRUE(SetCurrentDirectoryA(dir.win().c_str()));
    OptionPage page(MAKEINTRESOURCEA(100), PTNTEXE);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page.Window(), 281))) << "Compute is for Java projects";
    SetDlgItemTextA(page.Window(), 253, c.typed);
    const LRESULT changes = page.Close();
    EXPECT_EQ(changes, 0x80000) << c.typed;
    LRESULT answer = 0;
    // The button also tells whether a question is expected: 0 turns into false, while IDOK and
    // IDCANCEL are not zero.
    const std::string asked = pagetest::BoxShownBy(c.button, [&] { answer = DirectorMsgProc(nullptr, WM_TD_QUERYEND, 0, 0); }, c.button);
    // Creating the directory lets the dialog end, and refusing keeps it open. "." exists already,
    // so it passes without a question.
    EXPECT_EQ(answer, c.answer) << c.typed;
    EXPECT_EQ(asked, c.button ? std::string("Create directory: \"") + c.typed + "\"?" : "");
    if (c.made) {
      // One OK must make the whole path: neither "out" nor "out/a" exists before.
      EXPECT_TRUE(dir.exists(c.made)) << c.made;
    }
    if (!c.made) {
      EXPECT_FALSE(dir.exists("gone"));
    }
  }
}

// Starts each row from the same record, clicks in the order given and compares what is stored.
// Flags start at 0x160; the presets change them, for instance to 0x1E6 for the Windows 3.1 DLL by
// adding 0x86, and to 0x180 for the NT DLL by dropping 0x60 and adding 0x80.
TEST(ProjectSettingsPages, PrologPresetsAndChoices) {
  struct Case {
    const char* what;
    int type;
    std::vector<int> clicks;
    int32_t mode, generation, style;
    uint32_t flags;
    std::vector<const char*> present;  // in the compiler's line
  } cases[] = {
      {"DLL defaults of a Windows 3.1 DLL", PTWindowsDLL, {1001}, 1, 0, 1, 0x1E6, {"WD"}},
      {"DLL defaults of an NT DLL", PTNTDLL, {1001}, 1, 0, 0, 0x180, {"WD"}},
      // Saving DS while only exported functions get prologs: every far function gets one.
      {"save/restore DS leaves export-only", PTWindowsEXE, {1000, 1006, 1013}, 5, 1, 3, 0x160, {"Wvtx", "D_WINDOWS"}},
      {"a box after a preset makes it custom", PTWindowsEXE, {1002, 1016}, 5, 1, 2, 0x17A, {"Waebmtx"}},
      {"no prologs", PTWindowsEXE, {1009}, 5, 3, 0, 0x160, {"D_WINDOWS"}},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    OptionPage page("DLG_COMPPROLOGEPILOG", c.type, [](tagALL_OPT& o) { o.prolog = tagPROLOG_OPT{0, 0, 0, 0x160}; });
    for (int id : c.clicks) page.Click(id);
    // Picks the row whose name begins with "s", the save/restore one, where export-only prologs
    // must no longer be offered. A new row beginning with that letter would be checked as well.
    if (c.what[0] == 's') {
      EXPECT_FALSE(page.Enabled(1006)) << c.what;
    }
    // Mode 5 is the custom choice. Its button must be the one shown, even where the clicks began
    // with a preset such as 1002.
    if (c.mode == 5) {
      EXPECT_TRUE(page.Checked(1005)) << c.what;
    }
    page.Close();
    // Read from the working record, which has the values once the page is closed; the commit
    // follows with Composed.
    const tagPROLOG_OPT& p = svc::projset::WorkingOpt()->prolog;
    EXPECT_EQ(p.prologMode, c.mode) << c.what;
    EXPECT_EQ(p.prologGeneration, c.generation) << c.what;
    EXPECT_EQ(p.prologStyle, c.style) << c.what;
    EXPECT_EQ(p.prologFlags, c.flags) << c.what << std::hex << " 0x" << p.prologFlags;
    const std::string line = OptionPage::Composed();
    for (const char* sw : c.present) EXPECT_NE(line.find(std::string(" -") + sw + " "), std::string::npos) << c.what << ": " << line;
  }
  // A DOS program's page is all grey; a Win32s program shows no generation or style.
  {
    FreshSets fresh;
    OptionPage page("DLG_COMPPROLOGEPILOG", PTDOSEXE);
    for (int id = 1000; id <= 1022; ++id) EXPECT_FALSE(page.Enabled(id)) << id;
  }
  {
    FreshSets fresh;
    OptionPage page("DLG_COMPPROLOGEPILOG", PTWin32sEXE);
    for (int id = 1006; id <= 1013; ++id) EXPECT_FALSE(page.Checked(id)) << id;
    EXPECT_TRUE(page.Enabled(1000));
    EXPECT_FALSE(page.Enabled(1002));
  }
}

// The page size is read like the other numbers: blanks in front are skipped and "32x" gives 32.
// "pages" gives 0, which is still passed as /P:0, and "-1" wraps to 4294967295. Only 16, the
// default, is left out of the line.
TEST(ProjectSettingsPages, LibrarianComposesItsSwitches) {
  struct Case {
    int type;
    const char* pageSize;
    bool clickIgnoreCase;
    uint32_t storedSize;
    std::vector<const char*> present, absent;
  } cases[] = {
      {PTNTLIB, "16", false, 16, {"/C"}, {"/P:", "/NOI"}},
      {PTNTLIB, "  64", false, 64, {"/P:64"}, {}},
      {PTNTLIB, "pages", false, 0, {"/P:0"}, {}},
      {PTNTLIB, "-1", false, 4294967295u, {"/P:4294967295"}, {}},
      {PTDOSLIB, "32x", true, 32, {"/P:32", "/NOI"}, {}},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    OptionPage page("DLG_LIBOPT", c.type, [](tagALL_OPT& o) {
      // With this flag set box 101 opens unchecked and /NOI is missing; the last row clicks the
      // box and expects the switch.
      o.lib.libFlags |= 1u << 1;
      o.lib.libPageSize = 16;
    });
    EXPECT_FALSE(page.Checked(101));
    if (c.clickIgnoreCase) page.Click(101);
    SetDlgItemTextA(page.Window(), 103, c.pageSize);
    page.Close();
    EXPECT_EQ(svc::projset::WorkingOpt()->lib.libPageSize, c.storedSize) << c.pageSize;
    svc::projset::CommitWorkingOptionSets();
    const std::string line = roster::ComposeText(10) + " ";
    for (const char* sw : c.present) EXPECT_NE(line.find(std::string(" ") + sw + " "), std::string::npos) << line;
    for (const char* sw : c.absent) EXPECT_EQ(line.find(std::string(" ") + sw), std::string::npos) << line;
  }
  // Other targets show the values grey.
  FreshSets fresh;
  OptionPage page("DLG_LIBOPT", PTNTEXE);
  for (int id : {101, 102, 103, 104}) EXPECT_FALSE(page.Enabled(id)) << id;
}

// The list starts with twelve built-in names, and the option files of the current directory
// follow. Saving is possible only into a file, so the button follows the kind of entry selected.
TEST(ProjectSettingsOptionSets, ListsTheNamedSetsThenTheFilesAndSavesOnlyFiles) {
  pftest::TempDir dir;
  dir.write("one.opn", "x");
  // The page looks for files in the current directory, so this has to happen before it is opened.
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win().c_str()));
  FreshSets fresh;
  OptionPage page("DLG_PROJOPTEDIT", PTNTEXE, [](tagALL_OPT& o) { o.debug.debugInfo = 0; });
  HWND list = GetDlgItem(page.Window(), 1120);
  ASSERT_GE(SendMessageA(list, LB_GETCOUNT, 0, 0), 13);
  const char* named[] = {"Release Windows EXE", "Release Windows DLL", "Release Win32 EXE", "Release Win32 DLL",
                         "Release Win32 Console", "Release DOS EXE", "Debug Windows EXE", "Debug Windows DLL",
                         "Debug Win32 EXE", "Debug Win32 DLL", "Debug Win32 Console", "Debug DOS EXE"};
  char text[300];
  for (int i = 0; i < 12; ++i) {
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, named[i]);
  }
  const LRESULT file = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("one.opn"));
  EXPECT_GE(file, 12);
  EXPECT_EQ(page.Text(1045), "Release Win32 EXE") << "the label of the release set of an NT program";
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(page.Enabled(1092)) << "a named set cannot be saved into";
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(file), 0);
  // LB_SETCURSEL notifies nobody, so the page learns of the new selection only through this
  // message.
  SendMessageA(page.Window(), WM_COMMAND, MAKEWPARAM(1120, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  EXPECT_TRUE(page.Enabled(1092));
  // A full path is matched by its file name without regard to case, but only when it lies in the
  // directory given. The same name from another directory gives -1.
  EXPECT_EQ(svc::projset::FindOptionSetEntry(list, "C:\\prj\\ONE.OPN", "C:\\prj\\"), file);
  EXPECT_EQ(svc::projset::FindOptionSetEntry(list, "C:\\other\\one.opn", "C:\\prj\\"), -1);
  page.Close();
}

TEST(ProjectSettingsOptionSets, LoadingANamedSetMakesItCurrentWithItsTypesPresets) {
  FreshSets fresh;
  std::vector<std::string> statuses;
  roster::SetStatusHook(nullptr);
  {
    OptionPage page("DLG_PROJOPTEDIT", PTWindowsEXE);
    HWND list = GetDlgItem(page.Window(), 1120);
    SendMessageA(list, LB_SETCURSEL, 10, 0);  // "Debug Win32 Console"
    // The button changes the label at once, while the set itself is loaded by LoadOptionSet below.
    SendMessageA(page.Window(), WM_COMMAND, MAKEWPARAM(1091, BN_CLICKED), 0);
    EXPECT_EQ(page.Text(1045), "Debug Win32 Console");
    page.Close();
  }
  // The set is loaded after the page and its working copies are gone, so the choice made with the
  // button must outlive both.
  svc::projset::FreeWorkingOptionSets();
  svc::projset::LoadOptionSet();
  EXPECT_EQ(roster::Options().currentIndex, 1u);
  EXPECT_EQ(roster::Options().current->opt.targetType, PTNTConsole);
  EXPECT_EQ(roster::Options().slot[1].opt.targetType, PTNTConsole) << "both sets take the type";
}

TEST(ProjectSettingsOptionSets, CopiesBetweenDebugAndReleaseKeepEachSetsDebugWord) {
  FreshSets fresh;
  ASSERT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
  // Four entries that look alike: "_DEBUG=1", a longer name, a bare "_DEBUG" behind a semicolon
  // and plain words. They show whether the removal compares whole names.
  svc::projset::WorkingSetVarOpt(1)->SetText(varopt::kDefines, "_DEBUG=1 KEEP _DEBUGGER=2;_DEBUG ALSO");
  svc::projset::WorkingSetOpt(1)->optimize.optimizeMode = 4;
  const uint16_t releaseWord = svc::projset::WorkingSetOpt(0)->isDebugSet;
  const uint16_t debugWord = svc::projset::WorkingSetOpt(1)->isDebugSet;
  // True copies from debug to release, false from release to debug.
  svc::projset::CopyOptionSection(true);
  EXPECT_EQ(svc::projset::WorkingSetOpt(0)->optimize.optimizeMode, 4);
  // Only "_DEBUG" with a value goes; the entries after it stay.
  EXPECT_STREQ(svc::projset::WorkingSetVarOpt(0)->Text(varopt::kDefines), "KEEP _DEBUGGER=2;_DEBUG ALSO");
  EXPECT_EQ(svc::projset::WorkingSetOpt(0)->isDebugSet, releaseWord);
  svc::projset::WorkingSetVarOpt(0)->SetText(varopt::kDefines, "REL");
  svc::projset::CopyOptionSection(false);
  // The release text was only "REL", so the define must be added again when the options go into
  // the debug set.
  EXPECT_NE(std::string(svc::projset::WorkingSetVarOpt(1)->Text(varopt::kDefines)).find("_DEBUG=1"), std::string::npos);
  EXPECT_EQ(svc::projset::WorkingSetOpt(1)->isDebugSet, debugWord);
  svc::projset::FreeWorkingOptionSets();
}

// A copy between the sections is a change of the options the dialog's OK must give the project:
// the Option Sets page reports it (a full rebuild when the copy wrote over the edited set), once.
TEST(ProjectSettingsOptionSets, CopiesBetweenTheSectionsAreReportedAsChanges) {
  struct Case {
    // Used as two bits, which is why 3 makes both copies.
    int copies;  // 0 none, 1 to release, 2 to debug, 3 both
    WPARAM end;  // 1 OK, 2 Cancel
    LRESULT anyChanges, endChanges;
  } cases[] = {
      {0, 1, 0, 0}, {1, 1, 0x80000001, 0x80000001}, {2, 1, 0x1, 0x1}, {3, 1, 0x80000001, 0x80000001}, {1, 2, 0x80000001, 0},
  };
  const DLGPROC page = svc::projset::OptionPageProc("DLG_PROJOPTEDIT");
  ASSERT_NE(page, nullptr);
  for (const Case& c : cases) {
    FreshSets fresh;
    ASSERT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
    ASSERT_FALSE(svc::projset::WPO_GetCurrent()) << "the release set is edited";
    if (c.copies & 1) svc::projset::CopyOptionSection(true);
    if (c.copies & 2) svc::projset::CopyOptionSection(false);
    // The procedure is called without a page ever having been opened: the copies are remembered
    // outside the window.
    EXPECT_EQ(page(nullptr, WM_TD_ANYCHANGES, 0, 0), c.anyChanges) << c.copies;
    EXPECT_EQ(page(nullptr, WM_TD_END, c.end, 0), c.endChanges) << c.copies << " end " << c.end;
    // The first end cleared the mark. Without that a later OK would ask for the same rebuild
    // again.
    EXPECT_EQ(page(nullptr, WM_TD_END, 1, 0), 0) << "the copies were reported once";
    svc::projset::FreeWorkingOptionSets();
  }
}

TEST(ProjectSettingsPages, DirectoriesShowAJavaProjectsClassPath) {
  struct Case {
    const char* stored;
    const char* environment;  // null: CLASSPATH not set
    const char* shown;
  } cases[] = {
      {"", "C:\\java\\classes", "C:\\java\\classes"},
      {"", nullptr, ""},
      {"C:\\mine", "C:\\java\\classes", "C:\\mine"},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    // A Java project keeps its class path in the place of the include directories.
    roster::Options().current->var.SetText(varopt::kIncludeDirs, c.stored);
    // A null value removes the variable, so the second row really runs without CLASSPATH.
    SetEnvironmentVariableA("CLASSPATH", c.environment);
    OptionPage page(MAKEINTRESOURCEA(100), PTJAVAAPPLICATION);
    // The stored path wins; the environment is used only when nothing is stored.
    EXPECT_EQ(page.Text(251), c.shown);
    EXPECT_EQ(page.Text(280), "Cl&ass Path:");
    for (int id : {278, 252, 279, 254}) EXPECT_FALSE(page.Enabled(id)) << id;
  }
  // The environment belongs to the whole process, so the variable must not stay behind for later
  // tests.
  SetEnvironmentVariableA("CLASSPATH", nullptr);
}

// The include field shares its row with the Compute button only where that button is shown (a
// Java project's class path); elsewhere it is as wide as the fields below it.
TEST(ProjectSettingsPages, DirectoriesIncludeFieldIsAsWideAsTheOthersWithoutTheComputeButton) {
  const struct {
    int type;
    bool compute;
  } cases[] = {{PTNTEXE, false}, {PTNTConsole, false}, {PTNTLIB, false}, {PTJAVAAPPLICATION, true}, {PTJAVAAPPLET, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    FreshSets fresh;
    OptionPage page(MAKEINTRESOURCEA(100), c.type);
    auto width = [&](int id) {
      RECT r{};
      GetWindowRect(GetDlgItem(page.Window(), id), &r);
      return r.right - r.left;
    };
    // The style bit is read because IsWindowVisible also asks whether the parent windows are
    // visible, and the holder is never shown.
    EXPECT_EQ((GetWindowLongA(GetDlgItem(page.Window(), 281), GWL_STYLE) & WS_VISIBLE) != 0, c.compute);
    // Field 252 is the measure for all the others, whatever size the font gives the dialog.
    for (int id : {253, 254, 256, 257}) EXPECT_EQ(width(id), width(252)) << id;
    if (c.compute) {
      RECT include{}, compute{};
      GetWindowRect(GetDlgItem(page.Window(), 251), &include);
      GetWindowRect(GetDlgItem(page.Window(), 281), &compute);
      EXPECT_LT(include.right, compute.left) << "the class path ends before the button";
    } else {
      EXPECT_EQ(width(251), width(252));
    }
  }
}

}  // namespace

namespace {

// File-level mode over the given files (release set current): records begun as the dialog's
// Build tab begins them, ended as the dialog ends.
struct FileLevel {
  // The files have to be named before the working sets are made, so that the work starts in
  // file-level mode.
  explicit FileLevel(const std::vector<std::string>& files) {
    svc::projset::SetFileLevelFiles(files);
    EXPECT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
  }
  // Takes the steps back in reverse order, the pending work without applying it. The empty file
  // list ends file-level mode, which would otherwise stay on for later tests.
  ~FileLevel() {
    svc::projset::EndFileLevelWork(false);
    svc::projset::FreeWorkingOptionSets();
    svc::projset::SetFileLevelFiles({});
    // Each option set has its own list of file records, so both are selected in turn. Release
    // comes last and stays current.
    for (int i : {1, 0}) {
      roster::Select(i);
      FreeFileLevelOptionsList();
    }
  }
  // Looks only in the set that is current at the time of the call.
  static sFileLevelOptions* Record(const std::string& name) { return FindFileLevelOptionsStruct(name.c_str()); }
  // Ends the dialog with OK: the pages' change bits applied, the file-level part included.
  static void Ok(unsigned flags) {
    Calls calls;
    svc::projset::ApplyHooks hooks = calls.Hooks();
    // The calls are not compared here; this hook is the one that matters, as it writes the working
    // record to the files.
    hooks.fileLevel = [] { svc::projset::ApplyFileLevel(nullptr); };
    svc::projset::ApplyProjectSettings(flags, hooks);
  }
};

TEST(ProjectSettingsFileLevel, ARecordMadeForAFileGoesAgainWhenItStaysTheProjects) {
  FreshSets fresh;
  roster::Options().current->var.SetText(varopt::kDefines, "PROJECT=1");
  {
    FileLevel level({"A.CPP"});
    ASSERT_TRUE(svc::projset::BeginFileLevelWork());
    sFileLevelOptions* made = FileLevel::Record("A.CPP");
    ASSERT_NE(made, nullptr);
    // A new record starts as a copy of the project's options, so making it must not count as a
    // difference.
    EXPECT_STREQ(made->textOptions->Text(varopt::kDefines), "PROJECT=1");
    EXPECT_FALSE(svc::projset::FileLevelDiffersFromProject(made));
    // The pages show the file's options: the project's.
    EXPECT_STREQ(svc::projset::FileLevelWorking()->textOptions->Text(varopt::kDefines), "PROJECT=1");
    FileLevel::Ok(0);
  }
  EXPECT_EQ(FileLevel::Record("A.CPP"), nullptr) << "OK without changes: the file inherits again";
  roster::Select(1);
  EXPECT_EQ(FileLevel::Record("A.CPP"), nullptr);
  roster::Select(0);
}

TEST(ProjectSettingsFileLevel, TheCompilerPagesEditTheFilesRecordAndOkWritesItToEverySelectedFile) {
  FreshSets fresh;
  FileLevel level({"A.CPP", "B.CPP"});
  // Neither file has a record yet; they both take the project's options and are therefore alike.
  ASSERT_FALSE(svc::projset::FileLevelDiffersBetweenFiles());
  ASSERT_TRUE(svc::projset::BeginFileLevelWork());
  HINSTANCE services = GetModuleHandleA("concierge");
  HWND holder = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
  DLGPROC compiler = svc::projset::OptionPageProc("DLG_COMPSRCOPTIONS");
  HWND page = CreateDialogParamA(services, "DLG_COMPSRCOPTIONS", holder, compiler, 0);
  ASSERT_NE(page, nullptr);
  // Exceptions and run-time types are the project's business.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 626)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 627)));
  SetDlgItemTextA(page, 625, "ONLY_HERE");
  // The page stores its fields when it goes, so the typed define reaches the working record before
  // the end is asked for below.
  DestroyWindow(page);
  DestroyWindow(holder);
  const LRESULT changes = compiler(nullptr, WM_TD_END, 1, 0);
  EXPECT_EQ(changes, 2);
  FileLevel::Ok(static_cast<unsigned>(changes));
  // Only one working record was edited, but OK must write it to each selected file, making the
  // records that are missing.
  for (const char* name : {"A.CPP", "B.CPP"}) {
    ASSERT_NE(FileLevel::Record(name), nullptr) << name;
    EXPECT_STREQ(FileLevel::Record(name)->textOptions->Text(varopt::kDefines), "ONLY_HERE") << name;
  }
  EXPECT_STREQ(roster::Options().current->var.Text(varopt::kDefines), roster::Options().slot[0].var.Text(varopt::kDefines));
  // The define belongs to the files alone and must not get into the project's own options.
  EXPECT_EQ(std::string(roster::Options().current->var.Text(varopt::kDefines)).find("ONLY_HERE"), std::string::npos);
}

// A file with a record differs from one without, even if no text is set. Between two records the
// defines are compared with regard to case, as "x" and "X" are different macros, while the include
// file is a file name and "a.h" equals "A.H".
TEST(ProjectSettingsFileLevel, SelectedFilesDifferByTheirRecords) {
  struct Case {
    const char* what;
    bool firstHasRecord, secondHasRecord;
    int text;
    const char* first;
    const char* second;
    bool differ;
  } cases[] = {
      {"neither has a record", false, false, varopt::kDefines, "", "", false},
      {"only the second has one", false, true, varopt::kDefines, "", "", true},
      {"equal records", true, true, varopt::kDefines, "X", "X", false},
      {"defines differ by letter case", true, true, varopt::kDefines, "x", "X", true},
      {"include file differs by letter case", true, true, varopt::kIncludeHeader, "a.h", "A.H", false},
      {"include file differs", true, true, varopt::kIncludeHeader, "a.h", "b.h", true},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    FileLevel level({"A.CPP", "B.CPP"});
    if (c.firstHasRecord) AddNewFileLevelOptionsStruct("A.CPP")->textOptions->SetText(c.text, c.first);
    if (c.secondHasRecord) AddNewFileLevelOptionsStruct("B.CPP")->textOptions->SetText(c.text, c.second);
    EXPECT_EQ(svc::projset::FileLevelDiffersBetweenFiles(), c.differ) << c.what;
  }
  // One block differing is enough.
  FreshSets fresh;
  FileLevel level({"A.CPP", "B.CPP"});
  AddNewFileLevelOptionsStruct("A.CPP")->optimize.optimizeMode = 3;
  AddNewFileLevelOptionsStruct("B.CPP")->optimize.optimizeMode = 4;
  EXPECT_TRUE(svc::projset::FileLevelDiffersBetweenFiles());
  pf::uidriver::Session boxes;
  std::string asked;
  pf::uidriver::AnswerMessageBox("", "", [&](const std::string&, const std::string& text, UINT) {
    asked = text;
    // Cancel must answer 0. The message names the first selected file, whose options would be used
    // for all.
    return IDCANCEL;
  });
  EXPECT_EQ(svc::projset::ConfirmFileLevelDifferences(nullptr), 0);
  EXPECT_EQ(asked,
            "There are differences between the file level options of the selected files. Only \"A.CPP\"'s options will "
            "be used, all others will be ignored and overwritten.");
}

// The question comes only when the options really changed and an object file exists. Yes deletes
// the file and No leaves it, but the changed options are kept either way.
TEST(ProjectSettingsFileLevel, ChangedOptionsOfferToDeleteTheObjectFiles) {
  struct Case {
    bool objectExists;
    bool changed;
    int answer;  // 0: no question expected
    bool objectLeft;
  } cases[] = {
      {true, true, IDYES, false},
      {true, true, IDNO, true},
      {true, false, 0, true},
      {false, true, 0, false},
  };
  for (const Case& c : cases) {
    FreshSets fresh;
    pftest::TempDir dir;
    const std::string a = dir.win("A.CPP"), b = dir.win("B.CPP");
    // The object file lies beside the source, with the extension replaced. Only A's is ever made;
    // that B has none must not matter.
    EXPECT_EQ(svc::projset::ObjectFileOf(a.c_str()), dir.win("A.obj"));
    if (c.objectExists) dir.write("A.obj", "object");
    FileLevel level({a, b});
    ASSERT_TRUE(svc::projset::BeginFileLevelWork());
    if (c.changed) svc::projset::FileLevelWorking()->optimize.optimizeMode = 3;
    pf::uidriver::Session boxes;
    std::string asked;
    if (c.answer)
      pf::uidriver::AnswerMessageBox("Notice", "", [&](const std::string&, const std::string& text, UINT) {
        asked = text;
        return c.answer;
      });
    // Bit 16 is given in every row, also where nothing was changed. The question must therefore
    // depend on comparing the records and not on the flag.
    FileLevel::Ok(16);
    if (c.answer) {
      EXPECT_EQ(asked, "The File level options have changed.  Would you like the OBJ files to be deleted?");
    }
    EXPECT_EQ(dir.exists("A.obj"), c.objectLeft) << c.answer;
    // Changed options stay the files' own; unchanged ones go.
    EXPECT_EQ(FileLevel::Record(a) != nullptr, c.changed);
  }
}

}  // namespace

namespace {

TEST(ProjectSettingsPages, JavaCompilerComposesTheJavaSwitches) {
  // Sets every option the page shows to a known state, so that each click below turns one on.
  // Optimisation works the other way round: with bit 13 set its box is unchecked.
  auto plain = [](tagALL_OPT& o) {
    o.debug.debugInfo = 0;
    o.output.warningMode = 1;
    o.output.verboseLevel = 0;
    o.optimize.optimizeFlags |= 1u << 13;
    o.project.projectFlags &= ~1u;
  };
  RunPageCases({
      {"debug information, no warnings, optimised, verbose", "DLG_COMPJAVAOPTIONS", PTJAVAAPPLICATION, plain,
       [](const OptionPage& p) {
         EXPECT_FALSE(p.Checked(103));
         for (int id : {101, 102, 103, 104}) p.Click(id);
       },
       {"g", "nowarn", "O", "verbose"}, {}, 1022},
      {"nothing asked for", "DLG_COMPJAVAOPTIONS", PTJAVAAPPLET, plain, nullptr, {}, {"g", "nowarn", "O", "verbose"}, 0},
  });
  // The outside compiler is a project choice of its own.
  FreshSets fresh;
  OptionPage page("DLG_COMPJAVAOPTIONS", PTJAVAAPPLICATION, plain);
  EXPECT_TRUE(page.Checked(106));
  page.Click(105);
  EXPECT_EQ(page.Close(), 1022);
  // Bit 0 holds the outside compiler: it was cleared at the start, when button 106 was checked,
  // and clicking 105 sets it.
  EXPECT_EQ(svc::projset::WorkingOpt()->project.projectFlags & 1u, 1u);
}

TEST(ProjectSettingsPages, InterpreterEditsAnApplicationsOptionsOnly) {
  auto sized = [](tagALL_OPT& o) {
    std::strcpy(o.java.javaStack, "400k");
    std::strcpy(o.java.javaMaxHeap, "64m");
    // Clears the seven low flags and sets only bit 6, leaving the bits above them as they were.
    // Box 3022 shows this bit.
    o.java.javaFlags = (o.java.javaFlags & ~0x7Fu) | (1u << 6);
  };
  {
    FreshSets fresh;
    OptionPage page("DLG_INTPOPTIONS", PTJAVAAPPLICATION, sized);
    EXPECT_TRUE(page.Enabled(3012));
    EXPECT_EQ(page.Text(3014), "64m");
    EXPECT_TRUE(page.Checked(3022));
    SetDlgItemTextA(page.Window(), 3012, "800k");
    page.Click(3021);
    page.Click(3002);
    EXPECT_EQ(page.Close(), 0x20000000);
    const tagJAVA_OPT& j = svc::projset::WorkingOpt()->java;
    EXPECT_STREQ(j.javaStack, "800k");
    // The click on 3021 sets bit 5 and must clear bit 6, since the verification choices exclude
    // each other; bit 1 comes from box 3002.
    EXPECT_EQ(j.javaFlags & 0x7Fu, (1u << 5) | (1u << 1)) << "one verification choice";
  }
  {
    // An applet's page shows the defaults greyed and stores them.
    FreshSets fresh;
    OptionPage page("DLG_INTPOPTIONS", PTJAVAAPPLET, sized);
    EXPECT_FALSE(page.Enabled(3012));
    EXPECT_FALSE(page.Enabled(3021));
    EXPECT_EQ(page.Text(3014), "16m");
    EXPECT_TRUE(page.Checked(3020));
    // Closing an applet's page writes the defaults shown, so the stored "64m" is replaced by "16m"
    // without the user having typed anything.
    page.Close();
    EXPECT_STREQ(svc::projset::WorkingOpt()->java.javaMaxHeap, "16m");
  }
  {
    // Sizes compare without regard to case.
    FreshSets fresh;
    OptionPage page("DLG_INTPOPTIONS", PTJAVAAPPLICATION, sized);
    SetDlgItemTextA(page.Window(), 3014, "64M");
    EXPECT_EQ(page.Close(), 0);
  }
}

}  // namespace

namespace {

TEST(ProjectSettingsPages, CodeOptimizationsDeriveTheChoiceFromTheBoxes) {
  FreshSets fresh;
  OptionPage page("DLG_COMPOPTIMIZATION", PTNTEXE);
  // Checks the optimisation boxes as a group: 820 turns them all on, and the choice shown
  // afterwards follows from which of them are still on.
  page.Click(820);
  EXPECT_TRUE(page.Checked(820));
  page.Click(805);
  EXPECT_TRUE(page.Checked(823)) << "one box off: Custom";
  page.Click(805);
  EXPECT_TRUE(page.Checked(820)) << "all boxes on again: Space, as chosen";
  // Each click toggles a box. All eleven are on at this point, so the loop turns every one of them
  // off.
  for (int id = 800; id <= 810; ++id) page.Click(id);
  EXPECT_TRUE(page.Checked(822)) << "no box on: None";
  page.Click(800);
  EXPECT_TRUE(page.Checked(823));
  EXPECT_EQ(page.Close(), 16);
  const std::string line = OptionPage::Composed();
  // Only box 800 is on at the end, so the line holds its single switch and not the one for space,
  // although that was the first choice.
  EXPECT_NE(line.find(" -o+cnp "), std::string::npos) << line;
  EXPECT_EQ(line.find(" -o+space "), std::string::npos) << line;
}

// The platform and target names are the code page's (1252) text: iconv reads each of them, and the
// Java platform's is "Java" with the registered sign.
TEST(TargetNames, AreCodePage1252Text) {
  if (!pftest::HaveTool("iconv")) GTEST_SKIP() << "iconv is not installed";
  pftest::TempDir dir;
  std::string names;
  for (int os = 0; os < MAX_OS_BUTTONS; ++os) names += std::string(PlatformButtonText(os)) + "\n";
  // Every target is asked for twice, with and without Java, since the text may depend on it.
  for (int target = 0; target < MAX_TARGET_BUTTONS; ++target)
    for (int java : {0, 1}) names += std::string(TargetButtonText(target, java)) + "\n";
  const std::string file = dir.write("names.txt", names);
  pftest::RunOptions options;
  const pftest::RunResult run = pftest::Run({"iconv", "-f", "CP1252", "-t", "UTF-8", file}, options);
  // The conversion fails on a byte that code page 1252 does not define, so the exit code covers
  // all the names at once.
  ASSERT_EQ(run.code, 0) << "not code page 1252 text: " << names;
  // The Java platform is the first name written. Its registered sign is the single byte AE in code
  // page 1252 and becomes C2 AE in UTF-8.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Java\xC2\xAE");
  EXPECT_NE(run.out.find("Windows 95\n"), std::string::npos) << run.out;
}

}  // namespace

namespace {

// Gives a file two options of its own, shows them on the page, and then inherits. The field on
// screen, the working record and, after OK, the list of records must all be back with the project.
TEST(ProjectSettingsFileLevel, InheritFromProjectResetsTheShownPageAndTheRecord) {
  FreshSets fresh;
  roster::Options().current->var.SetText(varopt::kDefines, "PROJECT=1");
  FileLevel level({"A.CPP"});
  sFileLevelOptions* own = AddNewFileLevelOptionsStruct("A.CPP");
  // Starting from the project's options means that the record differs only by the two values set
  // next.
  svc::projset::InitFileLevelFromProject(own);
  own->textOptions->SetText(varopt::kDefines, "OWN=1");
  own->optimize.optimizeMode = 3;
  ASSERT_TRUE(svc::projset::BeginFileLevelWork());
  HWND holder = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
  DLGPROC compiler = svc::projset::OptionPageProc("DLG_COMPSRCOPTIONS");
  HWND page = CreateDialogParamA(GetModuleHandleA("concierge"), "DLG_COMPSRCOPTIONS", holder, compiler, 0);
  ASSERT_NE(page, nullptr);
  char text[256] = "";
  GetDlgItemTextA(page, 625, text, sizeof text);
  EXPECT_STREQ(text, "OWN=1");
  // The tab data ends in an array of tabs, so the size for two of them is computed. The zeroed
  // memory leaves every field that is not set below at null.
  TABDLG* pages = static_cast<TABDLG*>(std::calloc(1, TABDLG_SIZE(2)));
  pages->maxTabs = 2;
  pages->numTabs = 2;
  pages->curSel = 0;
  // Only the first tab has a window. The second is known by its procedure alone, like a page that
  // is not shown.
  pages->hwndSubDlg = page;
  pages->tabInfo[0].dlgProc = compiler;
  pages->tabInfo[1].dlgProc = svc::projset::OptionPageProc("DLG_COMPOPTIMIZATION");
  svc::projset::InheritFromProject(pages);
  GetDlgItemTextA(page, 625, text, sizeof text);
  EXPECT_STREQ(text, "PROJECT=1") << "the shown page at once";
  DestroyWindow(page);
  DestroyWindow(holder);
  std::free(pages);
  // Checked after the page is destroyed, because it stores its fields on going and would bring the
  // old define back if it still showed it.
  EXPECT_FALSE(svc::projset::FileLevelDiffersFromProject(svc::projset::FileLevelWorking()));
  // OK: the file takes the project's options again.
  FileLevel::Ok(static_cast<unsigned>(compiler(nullptr, WM_TD_END, 1, 0)) | 16);
  // The record now equals the project's options, so OK removes it and the file inherits again.
  EXPECT_EQ(FileLevel::Record("A.CPP"), nullptr);
}

}  // namespace
