// The call list's stack walk over a small target memory: where the first frame comes from at
// each code position, how the walk ends, the errors and the merge of outer entries.
#include "sym/calllist.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "dbg/win32dbg.h"
#include "sym/modtable.h"

namespace {

struct ClFatal : std::runtime_error {
  explicit ClFatal(const char* m) : std::runtime_error(m) {}
};

// Target memory: bytes by address; everything else unreadable.
std::map<uint32_t, uint8_t> g_mem;

void Put32(uint32_t a, uint32_t v) {
  for (int i = 0; i < 4; ++i) g_mem[a + i] = uint8_t(v >> (8 * i));
}
void PutCode(uint32_t a, std::vector<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) g_mem[a + uint32_t(i)] = bytes[i];
}
uint8_t Check(dbg::TargetAddrRec a, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!g_mem.count(a.offset + i)) return dbg::kAccessNone;
  return dbg::kAccessOk;
}

class CallChain : public ::testing::Test {
 protected:
  void SetUp() override {
    g_mem.clear();
    Kernel::Init();
    dbg::TargetOps.checkDataAccess = Check;
    dbg::TargetOps.checkCodeAccess = Check;
    dbg::TargetOps.readMem = [](dbg::TargetAddrRec a, void* d, uint32_t n) {
      auto* out = static_cast<uint8_t*>(d);
      for (uint32_t i = 0; i < n; ++i) out[i] = g_mem.count(a.offset + i) ? g_mem[a.offset + i] : 0;
    };
    Win32Dbg::SetFatalHandler([](int, const char* m) { throw ClFatal(m); });
    ModTable::Init();
    CallList::Reset();
  }
  void TearDown() override { Win32Dbg::SetFatalHandler(nullptr); }

  // A chain of frames: frame k at `frames[k]` holds the next frame's address and a return
  // address into code at 0x401000 + 0x100 * (k + 1). The last frame's saved pointer is 0.
  void MakeChain(const std::vector<uint32_t>& frames) {
    for (size_t k = 0; k < frames.size(); ++k) {
      Put32(frames[k], k + 1 < frames.size() ? frames[k + 1] : 0);
      const uint32_t ret = 0x401000 + 0x100 * uint32_t(k + 1);
      Put32(frames[k] + 4, ret);
      PutCode(ret, {0x90, 0x90});
    }
  }
  static CallList::ThreadState Thread(uint32_t eip, uint32_t ebp, uint32_t esp) {
    CallList::ThreadState t;
    t.codeAddr = dbg::FlatAddr(eip);
    t.stackAddr = dbg::FlatAddr(0);
    t.framePtr = ebp;
    t.stackPtr = esp;
    return t;
  }
  // The code addresses of the list, innermost first.
  static std::vector<uint32_t> Codes() {
    uint16_t first = 0;
    CallList::FirstIndex(&first);
    std::vector<uint32_t> out;
    for (uint16_t n = first; n <= CallList::kEntries; ++n) {
      dbg::TargetAddrRec a;
      CallList::GetCodeAddr(n, &a);
      out.push_back(a.offset);
    }
    return out;
  }
  static uint32_t FrameOf(uint16_t fromFirst) {
    uint16_t first = 0;
    CallList::FirstIndex(&first);
    dbg::TargetAddrRec a;
    CallList::GetFrameAddr(uint16_t(first + fromFirst), &a);
    return a.offset;
  }
};

TEST_F(CallChain, ClassesOfTheCodePosition) {
  struct Row {
    std::vector<uint8_t> bytes;
    uint8_t cls;
  } rows[] = {
      {{0x55, 0x8B}, 0}, {{0xC8, 0x00}, 0}, {{0xC3, 0x00}, 0}, {{0xC2, 0x04}, 0}, {{0xCB, 0x00}, 0},
      {{0xCA, 0x02}, 0}, {{0xCF, 0x00}, 0}, {{0x45, 0x55}, 0}, {{0x90, 0x45}, 0}, {{0x89, 0xE5}, 1},
      {{0x8B, 0xEC}, 1}, {{0x8B, 0xE5}, 2}, {{0x90, 0x55}, 2}, {{0x33, 0xC0}, 2},
  };
  for (const Row& r : rows) EXPECT_EQ(CallList::ClassifyCode(r.bytes.data()), r.cls) << int(r.bytes[0]) << " " << int(r.bytes[1]);
}

TEST_F(CallChain, FramesAreFollowedUntilASavedFramePointerOfZero) {
  MakeChain({0x12F000, 0x12F100, 0x12F200});
  PutCode(0x400500, {0x33, 0xC0});  // inside the procedure: the frame pointer is its own
  uint16_t error = 99;
  CallList::Build(Thread(0x400500, 0x12F000, 0x12EFF0), &error);
  EXPECT_EQ(error, 0);
  // The last frame's saved pointer is 0: the walk ends with that frame, its return unread.
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x400500, 0x401100, 0x401200}));
  EXPECT_EQ(FrameOf(0), 0x12F000u);
  EXPECT_EQ(FrameOf(2), 0x12F200u);
  uint16_t proc = 0, line = 1;
  CallList::GetProc(64, &proc);
  CallList::GetLine(64, &line);
  EXPECT_EQ(proc, ModTable::kNoProc);
  EXPECT_EQ(line, 0);  // no module: no source position
}

TEST_F(CallChain, AtTheFirstInstructionAndAtTheMoveTheCallerIsStillListed) {
  MakeChain({0x12F100, 0x12F200});
  // At the push of bp: the return address is at sp, the frame pointer is still the caller's.
  PutCode(0x400500, {0x55, 0x8B, 0xEC});
  Put32(0x12F000, 0x401050);
  PutCode(0x401050, {0x90, 0x90});
  uint16_t error = 99;
  CallList::Build(Thread(0x400500, 0x12F100, 0x12F000), &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x400500, 0x401050, 0x401100}));
  EXPECT_EQ(FrameOf(0), 0x12EFFCu);  // where the frame pointer will stand after the prologue
  EXPECT_EQ(FrameOf(1), 0x12F100u);

  // At the move of sp into bp: the pushed frame pointer is at sp, the return address above it.
  g_mem.erase(0x12F000);
  PutCode(0x400501, {0x8B, 0xEC});
  Put32(0x12EFFC, 0x12F100);
  Put32(0x12F000, 0x401050);
  CallList::Build(Thread(0x400501, 0x12F100, 0x12EFFC), &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x400501, 0x401050, 0x401100}));
  EXPECT_EQ(FrameOf(0), 0x12EFFCu);
}

TEST_F(CallChain, ErrorsOfTheWalk) {
  uint16_t error = 0;
  // A saved frame pointer that does not climb the stack: error 9, the frames found are kept.
  PutCode(0x400500, {0x33, 0xC0});
  Put32(0x12F000, 0x12EF00);
  Put32(0x12F004, 0x401100);
  CallList::Build(Thread(0x400500, 0x12F000, 0x12EFF0), &error);
  EXPECT_EQ(error, CallList::kInvalidChain);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x400500}));
  // An unreadable frame: error 9.
  CallList::Build(Thread(0x400500, 0x500000, 0x12EFF0), &error);
  EXPECT_EQ(error, CallList::kInvalidChain);
  // A frame pointer of 0: nothing to list, error 8, and the list stays as it was.
  CallList::Build(Thread(0x400500, 0, 0x12EFF0), &error);
  EXPECT_EQ(error, CallList::kCannotBuild);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x400500}));
  // A stop kind without a call list.
  CallList::ThreadState t = Thread(0x400500, 0x12F000, 0x12EFF0);
  t.stopKind = 16;
  CallList::Build(t, &error);
  EXPECT_EQ(error, CallList::kCannotBuild);
  // A return address that is not code drops that entry and ends the walk.
  g_mem.clear();
  PutCode(0x400500, {0x33, 0xC0});
  Put32(0x12F000, 0x12F100);
  Put32(0x12F004, 0x666000);
  Put32(0x12F100, 0);
  CallList::Build(Thread(0x400500, 0x12F000, 0x12EFF0), &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x400500}));
}

TEST_F(CallChain, SixtyFiveFramesGiveErrorTenWithSixtyFour) {
  std::vector<uint32_t> frames;
  for (uint32_t k = 0; k < 65; ++k) frames.push_back(0x120000 + 0x40 * k);
  MakeChain(frames);
  PutCode(0x400500, {0x33, 0xC0});
  uint16_t error = 0;
  CallList::Build(Thread(0x400500, frames[0], frames[0] - 0x10), &error);
  EXPECT_EQ(error, CallList::kTooLong);
  EXPECT_EQ(Codes().size(), 64u);
  uint16_t first = 0;
  CallList::FirstIndex(&first);
  EXPECT_EQ(first, 1);
  // Frames stay readable through the 1024-byte stack cache across its refills.
  EXPECT_EQ(Codes()[63], 0x401000u + 0x100 * 63);
}

TEST_F(CallChain, OuterEntriesAreKeptAndOnlyTheInnermostChanges) {
  MakeChain({0x12F000, 0x12F100, 0x12F200});
  PutCode(0x400500, {0x33, 0xC0, 0x33, 0xC0});
  uint16_t error = 0;
  CallList::Build(Thread(0x400500, 0x12F000, 0x12EFF0), &error);
  EXPECT_FALSE(CallList::ChangedSinceBuild(false));
  // The next stop in the same procedure and frames: one entry copied, the rest kept.
  CallList::Build(Thread(0x400502, 0x12F000, 0x12EFF0), &error);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x400502, 0x401100, 0x401200}));
  EXPECT_TRUE(CallList::ChangedSinceBuild(false));
  // Asked with query: the byte once after the build, true afterwards.
  CallList::Build(Thread(0x400500, 0x12F100, 0x12EFF0), &error);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x400500, 0x401200}));
  EXPECT_FALSE(CallList::ChangedSinceBuild(true));
  EXPECT_TRUE(CallList::ChangedSinceBuild(true));
}

TEST_F(CallChain, TheExecutionPositionTakesTheInnermostCallsLine) {
  std::vector<std::pair<uint32_t, uint32_t>> posted;
  ViewMgr::SetPostPosition([&](uint32_t message, uint32_t line) { posted.push_back({message, line}); });
  dbg::RunMode = 11;  // stepping
  ViewMgr::ShowExecPosition();  // no call chain: the stop position without a line
  MakeChain({0x12F000});
  PutCode(0x400500, {0x33, 0xC0});
  uint16_t error = 0;
  CallList::Build(Thread(0x400500, 0x12F000, 0x12EFF0), &error);
  ViewMgr::ForceExecPosition();
  ViewMgr::ShowExecPosition();  // a chain: its innermost line (0 here: no module), shown as line 1
  ViewMgr::SetPostPosition(nullptr);
  dbg::RunMode = 0;
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0], std::make_pair(0x83Bu, 0u));
  EXPECT_EQ(posted[1], std::make_pair(0x83Au, 1u));
}

TEST_F(CallChain, AnIndexOutsideTheListIsFatal) {
  uint16_t proc = 0;
  EXPECT_THROW(CallList::GetProc(64, &proc), ClFatal);  // the list is empty
  MakeChain({0x12F000});
  PutCode(0x400500, {0x33, 0xC0});
  uint16_t error = 0;
  CallList::Build(Thread(0x400500, 0x12F000, 0x12EFF0), &error);
  EXPECT_NO_THROW(CallList::GetProc(64, &proc));
  EXPECT_THROW(CallList::GetProc(62, &proc), ClFatal);
  EXPECT_THROW(CallList::GetProc(65, &proc), ClFatal);
}

}  // namespace
