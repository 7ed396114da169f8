// Global atoms and registered names shared between processes through the desktop service.
#include <windows.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "deskfixture.h"
#include "pfi/desk.h"

namespace {

using desktest::RunProbe;
using Lines = std::vector<std::string>;

class GlobalAtoms : public desktest::DeskTest {};

// The road of an outside tool's message: the sender adds the atom, the receiver reads it during
// the send, the sender deletes it afterwards and the receiver can no longer name it.
TEST_F(GlobalAtoms, SenderAddsReceiverReadsSenderDeletes) {
  const std::string path = "C:\\Work\\Demo\\Demo.prj";
  ATOM a = GlobalAddAtomA(path.c_str());
  ASSERT_GE(a, 0xC000) << GetLastError();
  std::string n = std::to_string(a);
  EXPECT_EQ(RunProbe({"get", n, "find", "c:\\work\\demo\\DEMO.PRJ"}),
            (Lines{std::to_string(path.size()) + " 0 " + path, n + " 0"}));
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(RunProbe({"get", n, "find", path}), (Lines{"0 6", "0 2"}));
}

TEST_F(GlobalAtoms, OutliveTheProcessThatAddedThem) {
  Lines added = RunProbe({"add", "Left By A Tool"});
  ASSERT_EQ(added.size(), 1u);
  ATOM a = static_cast<ATOM>(std::stoul(added[0]));
  ASSERT_GE(a, 0xC000);
  char buf[64];
  ASSERT_EQ(GlobalGetAtomNameA(a, buf, sizeof buf), 14u);
  EXPECT_STREQ(buf, "Left By A Tool");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomA("Left By A Tool"), 0);
}

TEST_F(GlobalAtoms, RegisteredNamesAgreeBetweenProcesses) {
  UINT n = pf::desk::RegisterName("PilvoCopyData");
  ASSERT_GE(n, 0xC000u) << GetLastError();
  std::string s = std::to_string(n);
  // Same number in any case in another process; the name keeps the first spelling; a delete does
  // not take a registered number away.
  EXPECT_EQ(RunProbe({"register", "PILVOCOPYDATA", "get", s, "delete", s, "register", "pilvocopydata"}),
            (Lines{s + " 0", "13 0 PilvoCopyData", "0 0", s + " 0"}));
  EXPECT_EQ(pf::desk::RegisterName("pilvoCOPYdata"), n);
  EXPECT_EQ(GlobalFindAtomA("PilvoCopyData"), n);  // one string table with the global atoms
  EXPECT_NE(pf::desk::RegisterName("BrowserStackTrace"), n);

  const std::string tooLong(256, 'm');
  struct Case {
    const char* name;
    DWORD error;
  } bad[] = {{nullptr, ERROR_INVALID_PARAMETER},
             {"", ERROR_INVALID_NAME},
             {"#12", ERROR_INVALID_PARAMETER},
             {tooLong.c_str(), ERROR_INVALID_PARAMETER}};
  for (const Case& c : bad) {
    SetLastError(0);
    EXPECT_EQ(pf::desk::RegisterName(c.name), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(GlobalAtoms, ThreadsShareOneConnection) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  std::vector<std::thread> threads;
  std::vector<ATOM> own(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &own] {
      std::string mine = "thread " + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        ATOM a = GlobalAddAtomA("shared by all");
        ATOM b = GlobalAddAtomA(mine.c_str());
        if (a == 0 || b == 0) return;
        own[static_cast<size_t>(t)] = b;
      }
    });
  }
  for (auto& th : threads) th.join();
  ATOM shared = GlobalFindAtomA("shared by all");
  ASSERT_NE(shared, 0);
  for (int t = 0; t < kThreads; ++t) {
    char buf[32];
    ASSERT_NE(own[static_cast<size_t>(t)], 0);
    GlobalGetAtomNameA(own[static_cast<size_t>(t)], buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "thread " + std::to_string(t));
  }
  // Every add counted: exactly kThreads * kRounds deletes empty it.
  for (int i = 0; i < kThreads * kRounds; ++i) ASSERT_EQ(GlobalDeleteAtom(shared), 0) << i;
  EXPECT_EQ(GlobalFindAtomA("shared by all"), 0);
}

TEST_F(GlobalAtoms, ADesktopOfItsOwnNeedsNoService) {
  setenv("PF_DESKTOP", "none", 1);
  pf::desk::ResetForTests();
  ATOM a = GlobalAddAtomA("private");
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(pf::desk::RegisterName("private"), a);
  EXPECT_EQ(pf::desk::ServicePid(), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  struct stat st;
  EXPECT_NE(stat(desktop().c_str(), &st), 0);  // nothing was created for a service
  // Another process of its own does not see it.
  EXPECT_EQ(RunProbe({"find", "private"}), (Lines{"0 2"}));
}

}  // namespace
