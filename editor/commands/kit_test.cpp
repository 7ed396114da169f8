// The scripting-kit holder: the kit's libraries loaded by full path on first use, the engine
// started once, a missing library leaving the editor working with wrappers that answer 0 and a
// binding that is tried again on the next use.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ebwinit.h"
#include "pftest.h"

namespace {

void KtkCopyKit(const pftest::TempDir& dir, const char* file) {
  std::filesystem::copy_file(pftest::ProgramDir() + "/" + file, dir.host(file));
}

// A kit bound once stays loaded with its process-wide tables until the process ends: the copy this
// case binds from a folder of its own would stand beside the program's for every later case, so the
// case runs in a process of its own.
TEST(KtkScriptKit, AMissingLibraryLeavesTheWrappersAtZeroAndTheNextUseTriesAgain) {
  if (pftest::RanInAFreshProcess()) return;
  pftest::TempDir dir;
  cScriptKitHolder kit(dir.win());
  EXPECT_EQ(KitCall<ebHPROTO>(kKitProtoBegin), 0u);
  EXPECT_FALSE(kit.IsStarted());
  EXPECT_EQ(kit.GetStatus(), -1);
  // The dispatcher alone is not enough: the binding fails as a whole.
  KtkCopyKit(dir, "libvodovo21.so");
  EXPECT_EQ(kit.Start(), -1);
  EXPECT_FALSE(kit.IsStarted());
  // With both libraries the next use binds and starts the engine.
  KtkCopyKit(dir, "zadize21.so");
  ebHPROTO table = KitCall<ebHPROTO>(kKitProtoBegin);
  EXPECT_NE(table, 0u);
  EXPECT_TRUE(kit.IsStarted());
  EXPECT_EQ(kit.GetStatus(), 0);
  EXPECT_NE(kit.GetInstance(), 0u);
  EXPECT_NE(KitEntry(kKitDebugger), nullptr);
  // The error callback is installed on the instance.
  EXPECT_NE(KitCall<LONG_PTR>(kKitSendMessage, static_cast<ebHANDLE>(kit.GetInstance()),
                              static_cast<UINT>(ebMSG_GETERRORCALLBACK), static_cast<WPARAM>(0), static_cast<LPARAM>(0)),
            0);
  void* block = nullptr;
  EXPECT_TRUE(KitCall<BOOL>(kKitProtoEnd, table, &block, static_cast<DWORD>(0)));
  KitCallVoid(kKitFreePtr, block);
}

TEST(KtkScriptKit, AHolderThatNeverStartedLoadsNothingAndWrappersWithoutAHolderAnswerZero) {
  {
    cScriptKitHolder kit(pftest::ProgramDir());
    EXPECT_FALSE(kit.IsStarted());
  }
  EXPECT_EQ(TheScriptKit(), nullptr);
  EXPECT_EQ(KitEntry(kKitInit), nullptr);
  EXPECT_EQ(KitCall<ebHPROTO>(kKitProtoBegin), 0u);
}

TEST(KtkScriptKit, EachHolderEndsTheInstanceItStartedAndTheEarlierHolderRunsAgain) {
  auto first = std::make_unique<cScriptKitHolder>(pftest::ProgramDir());
  ASSERT_EQ(first->Start(), 0);
  {
    // A later holder is the running one; the first one's instance is still live.
    cScriptKitHolder second(pftest::ProgramDir());
    EXPECT_EQ(TheScriptKit(), &second);
    EXPECT_EQ(second.Start(), 1);
    EXPECT_NE(second.GetInstance(), first->GetInstance());
  }
  // The first holder is the running one again, its table still bound.
  EXPECT_EQ(TheScriptKit(), first.get());
  EXPECT_NE(KitCall<ebHPROTO>(kKitProtoBegin), 0u);
  // A holder made before the first one goes: the first one's instance was ended with it.
  cScriptKitHolder third(pftest::ProgramDir());
  first.reset();
  EXPECT_EQ(TheScriptKit(), &third);
  EXPECT_EQ(third.Start(), 0);
}

}  // namespace
