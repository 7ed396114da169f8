// The watch view's and the trace window's links to the debug session: what the views read is the
// session's own watchpoint list and trace buffer.
#include <gtest/gtest.h>

#include <string>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "tracering.h"
#include "watchpoints.h"

namespace {

// The trace view's lines run oldest first however far the session's ring has turned, and reading
// them leaves the trace window's view of the buffer as it was.
TEST(StoreLinkTrace, LinesOldestFirstAcrossTheRingsTurn) {
  struct Case {
    int added;
    int held;
    int oldest;  // the number of the first line held
  };
  for (const Case& c : {Case{1, 1, 1}, Case{3, 3, 1}, Case{1023, 1023, 1}, Case{1024, 1024, 1}, Case{1030, 1024, 7},
                        Case{2050, 1024, 1027}}) {
    atrium::TraceRing::Init();
    for (int i = 1; i <= c.added; ++i) {
      const std::string text = "line " + std::to_string(i);
      ::TraceBuf::Add(uint16_t(i % 2 ? 11 : 12), uint16_t(text.size()), text.c_str());
    }
    SCOPED_TRACE(c.added);
    ASSERT_EQ(atrium::TraceRing::Count(), c.held);
    atrium::TraceRing::SetView(c.held, ::TraceBuf::Oldest(), ::TraceBuf::Newest());
    EXPECT_EQ(atrium::TraceRing::Line(1), "line " + std::to_string(c.oldest));
    EXPECT_EQ(atrium::TraceRing::Line(c.held), "line " + std::to_string(c.added));
    EXPECT_EQ(atrium::TraceRing::LineKind(c.held), c.added % 2 ? 11 : 12);
    EXPECT_EQ(atrium::TraceRing::Line(c.held + 1), "");
    EXPECT_EQ(atrium::TraceRing::Line(0), "");
    TraceEntry current;
    ::TraceBuf::GetCurrent(&current);
    EXPECT_STREQ(current.text, ("line " + std::to_string(c.added)).c_str());
  }
}

TEST(StoreLinkTrace, PendingLinesAreTheSessions) {
  atrium::TraceRing::Init();
  EXPECT_FALSE(atrium::TraceRing::HasPending());
  ::TraceBuf::Add(11, 5, "hello");
  atrium::TraceRing::Add(11, 3, "two and more");
  EXPECT_EQ(atrium::TraceRing::Line(2), "two");
  ASSERT_TRUE(atrium::TraceRing::HasPending());
  atrium::TraceRing::ConsumePending();
  atrium::TraceRing::ConsumePending();
  EXPECT_FALSE(atrium::TraceRing::HasPending());
}

WatchRec* NewWatch(uint32_t offset, uint16_t size, const char* expression, bool changed) {
  auto* w = new WatchRec;
  w->addr = dbg::FlatAddr(offset);
  w->size = size;
  std::snprintf(w->expression, sizeof w->expression, "%s", expression);
  w->changed = changed ? 1 : 0;
  w->saved = new uint8_t[size];
  for (uint16_t i = 0; i < size; ++i) w->saved[i] = uint8_t(0xA0 + i);
  WatchRec* tail = ::Watchpoints::Last();
  ::Watchpoints::Append(w, &tail);
  return w;
}

// The view's records are the session's, in the session's order; removing and clearing change
// the session's list.
TEST(StoreLinkWatch, TheViewReadsAndChangesTheSessionsList) {
  Kernel::Init();
  ::Watchpoints::Init();
  NewWatch(0x403000, 4, "counter", false);
  NewWatch(0x403010, 2, "", true);
  ASSERT_EQ(atrium::Watchpoints::Count(), 2);
  const atrium::WatchpointRec* first = atrium::Watchpoints::Nth(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "counter");
  EXPECT_EQ(first->start.offset, 0x403000u);
  EXPECT_EQ(first->size, 4u);
  EXPECT_FALSE(first->marker);
  EXPECT_EQ(first->saved, (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3}));
  const atrium::WatchpointRec* second = atrium::Watchpoints::Nth(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->text, "403010");  // no expression: the address
  EXPECT_TRUE(second->marker);
  EXPECT_EQ(atrium::Watchpoints::Nth(3), nullptr);
  EXPECT_EQ(atrium::Watchpoints::Nth(0), nullptr);

  int result = -1;
  atrium::Watchpoints::RemoveRange(4, 0x403000, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(::Watchpoints::Count(), 1);
  atrium::Watchpoints::RemoveRange(4, 0x403000, 0, &result);
  EXPECT_EQ(result, 2);
  atrium::Watchpoints::ClearAll();
  EXPECT_EQ(::Watchpoints::Count(), 0);
  EXPECT_EQ(atrium::Watchpoints::Nth(1), nullptr);
}

// Set passes the session's answer on (the watched bytes copied from the target) and never cuts a
// range down to the session's 16-bit size.
TEST(StoreLinkWatch, SetAnswersAsTheSessionDoes) {
  Kernel::Init();
  ::Watchpoints::Init();
  // A target whose memory below 0x500000 reads as the address's low byte; above it nothing reads.
  dbg::ProgramLoaded = true;
  dbg::TargetOps.checkDataAccess = [](dbg::TargetAddrRec a, uint32_t n) {
    return a.offset + n <= 0x500000 ? dbg::kAccessOk : dbg::kAccessNone;
  };
  dbg::TargetOps.readMem = [](dbg::TargetAddrRec a, void* dest, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) static_cast<uint8_t*>(dest)[i] = uint8_t(a.offset + i);
  };
  struct Case {
    uint32_t offset, size;
    int result, count;
  };
  for (const Case& c : {Case{0x403010, 4, 0, 1}, Case{0x600000, 4, 23, 1}, Case{0x403020, 0, 23, 1},
                        Case{0x403020, 0x10004, 0x1D, 1}, Case{0x403030, 2, 0, 2}}) {
    int result = -1;
    atrium::TaggedAddr a;
    a.offset = c.offset;
    atrium::Watchpoints::Set(a, c.size, 2, 2, "", &result);
    EXPECT_EQ(result, c.result) << c.offset << " " << c.size;
    EXPECT_EQ(atrium::Watchpoints::Count(), c.count) << c.offset << " " << c.size;
  }
  const atrium::WatchpointRec* first = atrium::Watchpoints::Nth(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->saved, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
  ::Watchpoints::Init();
  dbg::ProgramLoaded = false;
  Kernel::Init();
}

}  // namespace
