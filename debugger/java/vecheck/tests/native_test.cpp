// The engine's native exports called in this process on the kit's tp.exe under the emulator:
// refusals without a program, exceptions stopped at or passed on by the stop list, a break
// request into a running program, index-list clearing, thread suspension, a failed start, linked
// functions and expressions, line steps over and into calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// Line steps from a breakpoint, each case a fresh start: a step over runs every call the line
// makes, direct (tp.cpp's twice) or through the object's virtual-function table (virt.cpp's
// shape->area() and shape->sides(), calls through memory), and stops on the next line; a step
// into the same line stops in the callee's first line.
TEST_F(NativeEngine, LineStepsOverAndIntoCalls) {
  struct Case {
    const char* image;
    const char* source;
    int line;
    int mode;  // 0 step into, 1 step over
    const char* function;
    int stopLine;
  };
  const Case cases[] = {
      {"tp.exe", "tp.cpp", 38, 1, "main", 37},
      {"tp.exe", "tp.cpp", 38, 0, "twice", 23},
      {"virt.exe", "virt.cpp", 25, 1, "measure", 26},
      {"virt.exe", "virt.cpp", 25, 0, "Square::area", 20},
      {"virt.exe", "virt.cpp", 26, 1, "main", 36},
      {"virt.exe", "virt.cpp", 26, 0, "Square::sides", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + ":" + std::to_string(c.line) + (c.mode ? " over" : " into"));
    if (!std::ifstream(Kit(c.image))) GTEST_SKIP() << c.image << " is not built";
    ASSERT_EQ(VESetCurrentApp(pf::WindowsFileName(Kit(c.image)).c_str(), "", nullptr), 0);
    VEStopRec stop{};
    ASSERT_EQ(VEStartApp(1, &stop), 3);
    int n = 0;
    VESrcIndexRec* list = VEGetSrcInfoIndexList(c.source, nullptr, &n);
    ASSERT_EQ(n, 1);
    VESrcInfoRec* rec = VENewSrcInfo();
    ASSERT_EQ(VEGetSrcInfoOfIndex(&list->key, rec), 0);
    VEFreeSrcInfoIndexList(list);
    ASSERT_EQ(VESetSrcBpt(0, rec, c.line, 1, 0), 0);
    ASSERT_EQ(VEGo(2, &stop), 3);
    ASSERT_EQ(VEGo(c.mode, &stop), 2);
    VECallEntryRec* calls = nullptr;
    int count = 0;
    VEGetCallList(&calls, &count);
    ASSERT_GE(count, 1);
    EXPECT_EQ(std::string(VEGetRefString(calls[0].method)), c.function);
    int line = 0, linked = 0;
    EXPECT_EQ(VEGetSrcInfoFromCall(0, rec, &line, &linked), 0);
    EXPECT_EQ(line, c.stopLine);
    VEFreeSrcInfo(rec);
    VEStopApp(1);
  }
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

// Memory reads and break requests from another thread without pause (a view that keeps reading
// while the program runs, and Break): every go after a break first steps off the break
// instruction's place, so reads keep breaking in just as a step has been let go, while the
// program's parked helper thread waits. Each go still stops with 6, and the program ends when its
// flag is written.
TEST_F(NativeEngine, ReadsAndBreaksRightAtEachGosFirstStep) {
  StartTp("loop");
  const uint32_t flag = Global("g_stop");
  ASSERT_NE(flag, 0u);
  std::atomic<bool> done{false};
  std::thread breaker([&] {
    uint32_t word = 0;
    while (!done) {
      VEReadAppMemory(flag, &word, 4);
      VEStopApp(0);
    }
  });
  for (int round = 0; round < 25; ++round) {
    VEStopRec s{};
    const int code = VEGo(2, &s);
    if (code != 6) {
      ADD_FAILURE() << "round " << round << ": " << code;
      break;
    }
  }
  done = true;
  breaker.join();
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
  // By ordinal: kit_add is the DLL's one export, ordinal 1; there is no 5.
  uint32_t byOrdinal = 0;
  EXPECT_EQ(VEGetProcAddressInApp(module, reinterpret_cast<const char*>(uintptr_t(1)), &byOrdinal, &error), 0);
  EXPECT_EQ(byOrdinal, address);
  EXPECT_EQ(VEGetProcAddressInApp(module, reinterpret_cast<const char*>(uintptr_t(5)), &address, &error), 1);
  EXPECT_EQ(error, 127u);
  VEStopRec s{};
  EXPECT_EQ(VEGo(2, &s), 7);
}

// Objects assembled with nasm (-f obj -g) into the test's own folder and linked into tp.exe.
// Their symbols segment holds what the object says of itself: a procedure record of `proc`
// (length 16) and a user-defined type `udt` of type `type`.
std::vector<char> Object(pftest::TempDir& dir, const std::string& code, const std::string& proc,
                         const std::string& udt = "", int type = 0) {
  std::string src = "segment _TEXT public align=16 class=CODE use32\n" + code + "\nsegment DEBSYM class=DEBSYM use32\ndd 1\n";
  if (!proc.empty())
    src += "dw 36 + " + std::to_string(proc.size()) + ", 0x0205\ndd 0, 0, 0, 16, 0, 16, 0\ndw 0, 0\ndb 0, " +
           std::to_string(proc.size()) + ", \"" + proc + "\"\ndw 2, 6\n";
  if (!udt.empty())
    src += "dw 5 + " + std::to_string(udt.size()) + ", 4, " + std::to_string(type) + "\ndb " +
           std::to_string(udt.size()) + ", \"" + udt + "\"\n";
  dir.write("o.asm", src);
  pftest::RunResult r = pftest::Run({"nasm", "-f", "obj", "-g", "-o", dir.host("o.obj"), dir.host("o.asm")},
                                    {.err = pftest::RunOptions::kWithOut});
  EXPECT_EQ(r.code, 0) << r.out;
  std::ifstream f(dir.host("o.obj"), std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

VEObjHandleRec* Link(const std::vector<char>& object, const char* name) {
  VEObjHandleRec* h = nullptr;
  EXPECT_EQ(VELinkObj(object.data(), int(object.size()), name, &h), 0) << name;
  return h;
}

// What VEAddFunction and VEEvaluate refuse, and what they take: a linked function listed once
// under a new name, an expression's value in the program.
TEST_F(NativeEngine, LinkedFunctionsAndExpressions) {
  if (!pftest::HaveTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  pftest::TempDir dir;
  StartTp("");
  VESrcInfoRec* tp = TpSource();
  VEObjHandleRec empty{};
  EXPECT_EQ(VEAddFunction(nullptr, tp), 8);
  EXPECT_EQ(VEAddFunction(&empty, tp), 8);
  VEExprResultRec r{};
  EXPECT_EQ(VEEvaluate(nullptr, 0, &r), 1);
  EXPECT_EQ(VEEvaluate(&empty, 0, &r), 8);

  struct Case {
    const char* what;
    std::string code, proc, udt;
    int type;
    const char* name;
    int add, evaluate;
  } cases[] = {
      {"a function the program has", "global twice\ntwice: ret", "twice", "", 0, "a", 10, 11},
      {"a function without a procedure record", "global lone\nlone: ret", "", "", 0, "b", 1, 11},
      {"an expression without a type of its name", "mov byte [esi], 1\nint3", "", "other", 0x70, "c", 6, 12},
      {"an expression linked without a name", "mov byte [esi], 1\nint3", "", "", 0x70, "", 6, 11},
  };
  for (const Case& c : cases) {
    VEObjHandleRec* h = Link(Object(dir, c.code, c.proc, c.udt, c.type), c.name);
    ASSERT_TRUE(h) << c.what;
    EXPECT_EQ(VEAddFunction(h, tp), c.add) << c.what;
    EXPECT_EQ(VEEvaluate(h, 0, &r), c.evaluate) << c.what;
    VEFreeObjHandle(&h);
  }

  // A new function is listed once, and objects linked after it may call it; a patched one is
  // not added.
  const std::vector<char> caller = Object(dir, "extern fresh\nglobal user\nuser: call fresh\nret", "user");
  VEObjHandleRec* none = nullptr;
  EXPECT_EQ(VELinkObj(caller.data(), int(caller.size()), "user", &none), 1);
  EXPECT_EQ(none, nullptr);
  VEObjHandleRec* fresh = Link(Object(dir, "global fresh\nfresh: ret", "fresh"), "fresh");
  EXPECT_EQ(VEAddFunction(fresh, nullptr), 1);
  EXPECT_EQ(VEAddFunction(fresh, tp), 0);
  EXPECT_EQ(VEAddFunction(fresh, tp), 10);
  VEObjHandleRec* user = Link(caller, "user");
  ASSERT_TRUE(user);
  uint8_t call[5] = {};
  ASSERT_EQ(VEReadAppMemory(user->w[10], call, 5), 0);
  int32_t rel = 0;
  memcpy(&rel, call + 1, 4);
  EXPECT_EQ(call[0], 0xE8);
  EXPECT_EQ(user->w[10] + 5 + uint32_t(rel), fresh->w[10]);
  VEFreeObjHandle(&user);
  VEFreeObjHandle(&fresh);
  VEObjHandleRec* twice = Link(Object(dir, "global twice\ntwice: mov eax, [esp+4]\nret", "twice"), "twice1");
  ASSERT_EQ(VEPatchFunction(twice, 1, "tp.exe"), 0);
  EXPECT_EQ(VEAddFunction(twice, tp), 1);

  // An expression: the value it stores at ESI (a char of 0x5A), read back at the result's
  // address; a second evaluation keeps its result area.
  VEObjHandleRec* e = Link(Object(dir, "mov byte [esi], 0x5A\nint3", "", "e", 0x70), "e");
  ASSERT_EQ(VEEvaluate(e, 0, &r), 0);
  EXPECT_EQ(r.type, 0x70u);
  EXPECT_EQ(r.handle, nullptr);
  const uint32_t area = r.typeName;
  uint8_t value = 0;
  ASSERT_EQ(VEReadAppMemory(area, &value, 1), 0);
  EXPECT_EQ(value, 0x5A);
  VEFreeExprResult(&r);
  ASSERT_EQ(VEEvaluate(e, 0, &r), 0);
  EXPECT_EQ(r.typeName, area);
  VEFreeExprResult(&r);
  VEFreeObjHandle(&e);

  // The program runs on through the patched function: every total is the argument itself.
  VEStopRec s{};
  EXPECT_EQ(VEGo(2, &s), 7);
  VEFreeObjHandle(&twice);
  VEFreeSrcInfo(tp);
}

// A breakpoint that was in place at the old function's entry when it was patched reads the jump
// as its original byte: the run goes through the linked code at each of its stops.
TEST_F(NativeEngine, BreakpointAtAPatchedEntry) {
  if (!pftest::HaveTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  pftest::TempDir dir;
  StartTp("");
  VESrcInfoRec* tp = TpSource();
  ASSERT_EQ(VESetSrcBpt(0, tp, 23, 1, 0), 0);
  VEStopRec s{};
  ASSERT_EQ(VEGo(2, &s), 3);  // the first call, stopped at twice's entry
  VEObjHandleRec* h = Link(Object(dir, "global twice\ntwice: mov eax, [esp+4]\nlea eax, [eax+eax*8]\nret", "twice"), "nine");
  ASSERT_EQ(VEPatchFunction(h, 1, "tp.exe"), 0);
  EXPECT_EQ(VEGo(2, &s), 3);  // the second call stops at the jump
  EXPECT_EQ(VEGo(2, &s), 3);
  VEClearAllBpts();
  ASSERT_EQ(VESetSrcBpt(0, tp, 40, 1, 0), 0);
  ASSERT_EQ(VEGo(2, &s), 3);
  int total = 0;
  ASSERT_EQ(VEReadAppMemory(Global("g_total"), &total, 4), 0);
  EXPECT_EQ(total, 27);  // 0 + 9 + 18
  EXPECT_EQ(VEGo(2, &s), 7);
  VEFreeObjHandle(&h);
  VEFreeSrcInfo(tp);
}

}  // namespace native_test
