// The status events reported behind the view manager's flush, and the focus flip of the
// screen-flip option, through the window system.
#include <windows.h>

#include <gtest/gtest.h>

#include "caption.h"
#include "flipfocus.h"
#include "pfi/uidriver.h"
#include "statusevent.h"
#include "viewcmdtable.h"

namespace {

atrium::TitleBar::CaptionInput MainCaption() {
  atrium::TitleBar::CaptionInput in;
  in.product = "Main";
  return in;
}

using namespace atrium;

LRESULT CALLBACK SfPlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

HWND SfWindow(const char* title, int x) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = SfPlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StatusFlipTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  HWND w = CreateWindowA("StatusFlipTestWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 0, 600, 120, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
  pf::uidriver::Pump();
  return w;
}

TEST(StatusEvents, ReportedOnceByTheFlushWithTheirKind) {
  HWND main = SfWindow("Main", 0);
  TitleBar::Init();
  TitleBar::SetMainWindow(main);

  struct Case {
    uint8_t error, addressEvent;
    bool statusPainted;
    const char* box;  // the information box's text, or null
  };
  const Case cases[] = {
      {0, 0, true, nullptr},
      {1, 0, true, nullptr},
      {0, 1, false, "0040A010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.error * 2 + c.addressEvent));
    TitleBar::Update(main, MainCaption(), true);  // no status field shown
    pf::uidriver::Session boxes;
    bool answered = false;
    if (c.box)
      pf::uidriver::AnswerMessageBox("Address", c.box, [&](const std::string&, const std::string& text, UINT type) {
        answered = text == c.box && (type & MB_ICONINFORMATION) && (type & MB_TASKMODAL);
        return IDOK;
      });
    StatusEvent::Event& e = StatusEvent::Pending();
    e.pending = 1;
    e.error = c.error;
    e.addressEvent = c.addressEvent;
    e.address = 0x0040A010;
    e.messageNumber = 12;
    ViewMgr::FlushAndUpdate();
    pf::uidriver::Pump();
    EXPECT_EQ(TitleBar::RepaintPending(), c.statusPainted);
    EXPECT_EQ(answered, c.box != nullptr);
    EXPECT_TRUE(boxes.Unanswered().empty());
    // The three event bytes are cleared: a second flush reports nothing.
    EXPECT_EQ(e.pending | e.error | e.addressEvent, 0);
    TitleBar::Update(main, MainCaption(), true);
    ViewMgr::FlushAndUpdate();
    EXPECT_FALSE(TitleBar::RepaintPending());
  }
  DestroyWindow(main);
}

TEST(FocusFlip, TurningOnMovesOrRemembersTheFocus) {
  HWND first = SfWindow("First", 0);
  HWND second = SfWindow("Second", 620);
  FlipFocus::Init();
  uint8_t answer = 0;

  // Option clear: the active window is remembered, the focus left alone.
  FlipFocus::SetOption(false);
  SetActiveWindow(first);
  SetFocus(first);
  FlipFocus::Flip(&answer);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(FlipFocus::State());
  EXPECT_EQ(FlipFocus::Remembered(), first);
  EXPECT_EQ(GetFocus(), first);
  // Turning off changes nothing.
  SetActiveWindow(second);
  SetFocus(second);
  FlipFocus::Flip(&answer);
  EXPECT_FALSE(FlipFocus::State());
  EXPECT_EQ(GetFocus(), second);

  // Option set with the program-kind flag: the focus goes to the remembered window.
  FlipFocus::SetOption(true);
  FlipFocus::SetProgramKindFlag(true);
  FlipFocus::Flip(&answer);
  EXPECT_EQ(GetFocus(), first);
  FlipFocus::Flip(&answer);
  // Without the flag no window keeps the focus.
  FlipFocus::SetProgramKindFlag(false);
  FlipFocus::Flip(&answer);
  EXPECT_EQ(GetFocus(), nullptr);
  FlipFocus::Init();
  EXPECT_FALSE(FlipFocus::State());
  EXPECT_EQ(FlipFocus::Remembered(), nullptr);
  DestroyWindow(first);
  DestroyWindow(second);
}

}  // namespace
