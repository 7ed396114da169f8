// Tests of the progress bar: range, position and steps, up to the int limits.
#include "commctl1_fixture.h"

namespace {

using cc1test::Controls;

TEST_F(Controls, ProgressRangePositionAndSteps) {
  HWND pb = Make(PROGRESS_CLASSA, 0, 10, 10, 200, 20, 5);
  ASSERT_TRUE(pb);
  EXPECT_EQ(SendMessageA(pb, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageA(pb, PBM_SETPOS, 45, 0), 0);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 45);
  EXPECT_EQ(SendMessageA(pb, PBM_SETPOS, 80, 0), 45);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 50);  // clamped
  EXPECT_EQ(SendMessageA(pb, PBM_DELTAPOS, static_cast<WPARAM>(-20), 0), 50);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 30);
  EXPECT_EQ(SendMessageA(pb, PBM_SETSTEP, 15, 0), 10);
  EXPECT_EQ(SendMessageA(pb, PBM_STEPIT, 0, 0), 30);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 45);
  SendMessageA(pb, PBM_STEPIT, 0, 0);  // past the end starts over
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 10);
  SendMessageA(pb, PBM_SETRANGE32, 1000, 70000);
  PBRANGE r{};
  EXPECT_EQ(SendMessageA(pb, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 1000);
  EXPECT_EQ(r.iHigh, 70000);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 1000);
}

}  // namespace

namespace {

// A 32-bit range as large as a file's size: steps and moves near its end stay within it.
TEST_F(Controls, ProgressRangesReachingTheIntLimits) {
  HWND pb = Make(PROGRESS_CLASSA, 0, 10, 10, 200, 20, 5);
  ASSERT_TRUE(pb);
  SendMessageA(pb, PBM_SETRANGE32, 0, 0x7FFFFFFF);
  SendMessageA(pb, PBM_SETPOS, 0x7FFFFFF0, 0);
  SendMessageA(pb, PBM_DELTAPOS, 0x7FFFFFFF, 0);
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 0x7FFFFFFF);
  SendMessageA(pb, PBM_SETSTEP, 0x40000000, 0);
  SendMessageA(pb, PBM_STEPIT, 0, 0);  // past the end: starts over
  EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 0x40000000);
  SendMessageA(pb, PBM_SETRANGE32, static_cast<WPARAM>(-0x7FFFFFFF - 1), 0x7FFFFFFF);
  SendMessageA(pb, PBM_SETPOS, 0, 0);
  InvalidateRect(pb, nullptr, TRUE);
  UpdateWindow(pb);
  SendMessageA(pb, PBM_DELTAPOS, static_cast<WPARAM>(-0x7FFFFFFF - 1), 0);
  SendMessageA(pb, PBM_DELTAPOS, static_cast<WPARAM>(-0x7FFFFFFF - 1), 0);
  EXPECT_EQ(static_cast<int>(SendMessageA(pb, PBM_GETPOS, 0, 0)), -0x7FFFFFFF - 1);
}

}  // namespace
