// The engine's native exports called in this process on the kit's tp.exe under the emulator:
// refusals without a program, exceptions stopped at or passed on by the stop list, a break
// request into a running program, index-list clearing, thread suspension, a failed start.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "pf/hostpath.h"
#include "pftest.h"
#include "sleuth.h"

namespace native_test {

std::string Kit(const std::string& name) { return std::string(KIT_DIR) + "/" + name; }

class NativeEngine : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::string(KIT_DIR).size() || !std::ifstream(Kit("tp.exe"))) GTEST_SKIP() << "the test kit is not built";
    if (!pftest::HaveTool("qemu-i386") && !std::getenv("PF_QEMU_I386")) GTEST_SKIP() << "qemu-i386 is not installed";
    ASSERT_EQ(VEInitDebug(34), 0);
  }
  void TearDown() override {
    if (VEQueryStatus() & 1) VEStopApp(1);
    VEClearExceptionList();
  }
  // tp.exe started and stopped in main.
  void StartTp(const char* args) {
    ASSERT_EQ(VESetCurrentApp(pf::WindowsFileName(Kit("tp.exe")).c_str(), args, nullptr), 0);
    VEStopRec s{};
    ASSERT_EQ(VEStartApp(1, &s), 3);
  }
  uint32_t Global(const char* name) {
    VECallEntryRec* calls = nullptr;
    int n = 0;
    VEGetCallList(&calls, &n);
    if (!n) return 0;
    VEObjHandleRec ctx = *calls[0].context;
    VEDataItemRec* list = nullptr;
    uint32_t at = 0;
    if (VEGetGlobalDataList(&ctx, &list) == 0)
      for (VEDataItemRec* it = list; it; it = it->next)
        if (std::string(VEGetRefString(it->name)) == name) at = it->typeName;
    VEFreeDataList(&list);
    return at;
  }
  VESrcInfoRec* TpSource() {
    int n = 0;
    VESrcIndexRec* list = VEGetSrcInfoIndexList("TP.CPP", nullptr, &n);
    EXPECT_EQ(n, 1);
    VESrcInfoRec* rec = VENewSrcInfo();
    EXPECT_EQ(list ? VEGetSrcInfoOfIndex(&list->key, rec) : 1, 0);
    VEFreeSrcInfoIndexList(list);
    return rec;
  }
};

TEST_F(NativeEngine, RefusalsWithoutAProgram) {
  ASSERT_EQ(VESetCurrentApp(pf::WindowsFileName(Kit("tp.exe")).c_str(), "", nullptr), 0);
  uint8_t b[4];
  EXPECT_EQ(VEReadAppMemory(0x401000, b, 4), 15);
  EXPECT_EQ(VEWriteAppMemory(b, 0x401000, 4), 15);
  EXPECT_EQ(VESetDataBpt(0x403000, 4, 0, 1), 15);
  VEStopRec s{77, 77};
  EXPECT_EQ(VEGo(2, &s), 1);
  EXPECT_EQ(s.code, 77);  // untouched
  EXPECT_EQ(VERemoveExceptionEntry(0), 5);
  VEExceptionEntry e{0xC0000094u, nullptr, 0};
  EXPECT_EQ(VEModifyExceptionEntry(0, &e), 5);
  EXPECT_EQ(VEQueryStatus(), 0);
}

TEST_F(NativeEngine, AStartThatFailsSaysWhy) {
  ASSERT_EQ(VESetCurrentApp(pf::WindowsFileName(Kit("missing.exe")).c_str(), "", nullptr), 0);
  VEStopRec s{};
  EXPECT_EQ(VEStartApp(1, &s), 1);
  EXPECT_EQ(s.code, 1);
  EXPECT_EQ(s.detail, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(VEQueryStatus(), 0);
}

// A division by zero stops with its code at the first chance; with the stop list's entry of
// action 1 the first chance goes to the program, and the second chance stops.
TEST_F(NativeEngine, ExceptionsStopOrArePassedOn) {
  struct Case {
    bool listed;
    int secondGo;  // what the next go gives
  } cases[] = {{false, 5}, {true, 7}};
  for (const Case& c : cases) {
    VEClearExceptionList();
    if (c.listed) {
      VEExceptionEntry other{0xC0000005u, nullptr, 0}, div{0xC0000094u, nullptr, 0};
      ASSERT_EQ(VEAddExceptionEntry(&other), 0);
      ASSERT_EQ(VEAddExceptionEntry(&div), 0);
      VEExceptionEntry named{0xC0000094u, "Integer Divide by Zero", 1};
      ASSERT_EQ(VEModifyExceptionEntry(1, &named), 0);
      ASSERT_EQ(VERemoveExceptionEntry(0), 0);
      EXPECT_EQ(VERemoveExceptionEntry(1), 5);
    }
    StartTp("div");
    VEStopRec s{};
    EXPECT_EQ(VEGo(2, &s), 5) << c.listed;
    EXPECT_EQ(uint32_t(s.detail), 0xC0000094u);
    // Unlisted, continuing runs the division again; listed, the second chance ends the program.
    EXPECT_EQ(VEGo(2, &s), c.secondGo) << c.listed;
    VEStopApp(1);
  }
}

// VEStopApp(0) while a go runs: break instructions planted at the thread's instruction, the go
// stops with 6; the loop ended by writing its flag, the program runs to its end.
TEST_F(NativeEngine, BreakRequestStopsARunningProgram) {
  StartTp("loop");
  const uint32_t flag = Global("g_stop");
  ASSERT_NE(flag, 0u);
  std::atomic<int> code{-1};
  std::thread run([&] {
    VEStopRec s{};
    code = VEGo(2, &s);
  });
  ASSERT_TRUE(pftest::WaitUntil([] { return (VEQueryStatus() & 2) != 0; }));
  // Asked again until the go stops: a request while the break instructions are planted leaves
  // them (they are restored at the stop, not left in the program's code).
  ASSERT_TRUE(pftest::WaitUntil([&] {
    VEStopApp(0);
    return code != -1;
  }));
  run.join();
  EXPECT_EQ(code, 6);
  const int one = 1;
  ASSERT_EQ(VEWriteAppMemory(&one, flag, 4), 0);
  VEStopRec s{};
  EXPECT_EQ(VEGo(2, &s), 7);
}

// Clearing by index list: [1, 3] of five takes the second and the fourth; an index beyond the
// list ends the walk with 5 after what came before it.
TEST_F(NativeEngine, ClearingAnIndexList) {
  StartTp("");
  VESrcInfoRec* rec = TpSource();
  for (int line : {24, 25, 29, 30, 36}) ASSERT_EQ(VESetSrcBpt(0, rec, line, 1, 0), 0) << line;
  EXPECT_EQ(VESetSrcBpt(0, rec, 27, 1, 0), 1);  // a line without code
  VEBptEntryRec* b = nullptr;
  int n = 0;
  ASSERT_EQ(VEGetBptList(&b, &n), 0);
  ASSERT_EQ(n, 5);
  const uint32_t a0 = b[0].address, a2 = b[2].address, a4 = b[4].address, a3 = b[3].address;
  const int first[] = {1, 3};
  EXPECT_EQ(VEClearBptIndexList(first, 2), 0);
  EXPECT_EQ(VEClearBptIndexList(first, 2), 4);  // the list changed since it was fetched
  ASSERT_EQ(VEGetBptList(&b, &n), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(b[0].address, a0);
  EXPECT_EQ(b[1].address, a2);
  EXPECT_EQ(b[2].address, a4);
  ASSERT_EQ(VEGetBptList(&b, &n), 3);  // unchanged
  const int beyond[] = {1, 7};
  EXPECT_EQ(VEClearBptIndexList(beyond, 2), 5);
  ASSERT_EQ(VEGetBptList(&b, &n), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(b[1].address, a4);
  (void)a3;
  VEFreeSrcInfo(rec);
}

// Thread list: unchanged until a thread's state changes; a suspension shows in the count.
TEST_F(NativeEngine, ThreadListAndSuspension) {
  StartTp("");
  VEThreadEntryRec* t = nullptr;
  int n = 0, cur = -1;
  ASSERT_EQ(VEGetThreadList(&t, &n, &cur), 0);
  ASSERT_EQ(n, 1);  // the transport's helper is not listed
  EXPECT_EQ(cur, 0);
  EXPECT_EQ(t[0].group, 0u);
  EXPECT_EQ(VEGetThreadList(&t, &n, &cur), 3);
  ASSERT_EQ(VESetThreadMode(0, 0), 0);
  EXPECT_EQ(VESetThreadMode(0, 1), 4);  // the list changed
  ASSERT_EQ(VEGetThreadList(&t, &n, &cur), 0);
  EXPECT_EQ(t[0].group, 1u);
  ASSERT_EQ(VESetThreadMode(0, 1), 0);
  ASSERT_EQ(VEGetThreadList(&t, &n, &cur), 0);
  EXPECT_EQ(t[0].group, 0u);
  EXPECT_EQ(VESetThreadMode(5, 1), 5);
}

// Calls into the stopped program through its part of the transport: a DLL loaded (its symbols
// then found by the engine), a missing one answering the program's last error, a procedure by
// name and by ordinal; the program then runs on as if nothing had happened.
TEST_F(NativeEngine, CallsIntoTheProgram) {
  uint32_t module = 1, error = 1, address = 1;
  ASSERT_EQ(VESetCurrentApp(pf::WindowsFileName(Kit("tp.exe")).c_str(), "", nullptr), 0);
  EXPECT_EQ(VELoadLibraryInApp("kitdll.dll", &module, &error), 17);  // nothing loaded
  StartTp("");
  EXPECT_EQ(VELoadLibraryInApp("missing.dll", &module, &error), 1);
  EXPECT_EQ(module, 0u);
  EXPECT_EQ(error, 126u);  // ERROR_MOD_NOT_FOUND
  int n = 0;
  EXPECT_EQ(VEGetSrcInfoIndexList("kitdll.c", nullptr, &n), nullptr);
  ASSERT_EQ(VELoadLibraryInApp("kitdll.dll", &module, &error), 0);
  EXPECT_NE(module, 0u);
  VESrcIndexRec* list = VEGetSrcInfoIndexList("kitdll.c", nullptr, &n);
  EXPECT_EQ(n, 1);
  VEFreeSrcInfoIndexList(list);
  EXPECT_EQ(VEGetProcAddressInApp(module, "kit_add", &address, &error), 0);
  EXPECT_NE(address, 0u);
  EXPECT_EQ(VEGetProcAddressInApp(module, reinterpret_cast<const char*>(uintptr_t(5)), &address, &error), 1);
  EXPECT_EQ(error, 127u);  // the runner finds no export by ordinal
  VEStopRec s{};
  EXPECT_EQ(VEGo(2, &s), 7);
}

}  // namespace native_test
