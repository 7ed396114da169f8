// Tests of the animation control: playing on the clock, with start and stop reported.
#include "commctl1_fixture.h"

#include <string>

namespace {

namespace drv = pf::uidriver;
using cc1test::Controls;

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A clip of `frames` frames of 32 x 24 pixels, 100 ms each: only the headers the control reads.
std::string Clip(uint32_t frames) {
  std::string avih;
  Put32(avih, 100000);  // microseconds per frame
  for (int i = 0; i < 3; ++i) Put32(avih, 0);
  Put32(avih, frames);
  for (int i = 0; i < 3; ++i) Put32(avih, 0);
  Put32(avih, 32);
  Put32(avih, 24);
  for (int i = 0; i < 4; ++i) Put32(avih, 0);
  std::string hdrl = "hdrlavih";
  Put32(hdrl, static_cast<uint32_t>(avih.size()));
  hdrl += avih;
  std::string body = "AVI LIST";
  Put32(body, static_cast<uint32_t>(hdrl.size()));
  body += hdrl;
  std::string riff = "RIFF";
  Put32(riff, static_cast<uint32_t>(body.size()));
  return riff + body;
}

TEST_F(Controls, AnimationPlaysOnTheClockAndReportsStartAndStop) {
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  pftest::TempDir dir;
  dir.write("clip.avi", Clip(3));
  dir.write("bad.avi", "not a clip");
  HWND an = Make(ANIMATE_CLASSA, 0, 10, 10, 100, 100, 30);
  ASSERT_TRUE(an);
  EXPECT_FALSE(Animate_Open(an, dir.win("bad.avi").c_str()));
  ASSERT_TRUE(Animate_Open(an, dir.win("clip.avi").c_str()));
  RECT r;
  GetClientRect(an, &r);
  EXPECT_EQ(r.right, 32);  // sized to the clip without ACS_CENTER
  ASSERT_TRUE(Animate_Play(an, 0, -1, 2));
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{ACN_START}));
  // Two times three frames: five frame steps, then the end on the sixth.
  for (int i = 0; i < 5; ++i) drv::Advance(100);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{ACN_START}));
  drv::Advance(100);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{ACN_START, ACN_STOP}));
  (void)Animate_Play(an, 0, -1, -1);
  (void)Animate_Stop(an);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{ACN_START, ACN_STOP, ACN_START, ACN_STOP}));
  EXPECT_TRUE(Animate_Close(an));
  EXPECT_FALSE(Animate_Play(an, 0, -1, 1));
  pf::clock::UseReal();
}

}  // namespace
