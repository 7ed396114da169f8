// The Project Settings dialog's rules: the Apply table's calls per change flag, the working
// option sets' copy and commit, and the defines text as stored.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "projset.h"
#include "roster_options.h"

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

}  // namespace
