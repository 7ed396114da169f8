// The key-capture window: its place on the screen and its loop over real key and mouse input.
#include <windows.h>

#include <gtest/gtest.h>

#include "appfw/app.h"
#include "keycapture.h"
#include "pfi/uidriver.h"

namespace {

class CKeyCaptureTestApp : public CWinApp {
 public:
  // The application object is a global, so it is constructed before any test runs and creates a
  // window.
  CKeyCaptureTestApp() : CWinApp("Key Capture Tests") {}
} g_app;

TEST(KeyCapture, TheWindowIsCentredAndKeptTenPixelsInsideTheScreen) {
  // Each case is centred first and then each axis is limited on its own. Around (512, 384) the
  // left is 512 - 100 = 412 and the top 384 - 26 = 358. At (1000, 20) the left is held at 1024 -
  // 10 - 200 = 814 and the top at 10.
  const CSize text(300, 13), screen(1024, 768);  // the window: 200 x 52
  struct Case {
    CPoint centre;
    CRect expected;
  } cases[] = {
      {{512, 384}, {412, 358, 612, 410}},
      {{0, 0}, {10, 10, 210, 62}},
      {{1024, 768}, {814, 706, 1014, 758}},
      {{1000, 20}, {814, 10, 1014, 62}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCapturePlacement(text, c.centre, screen), c.expected) << c.centre.x << "," << c.centre.y;
}

// Input the user types while the window runs (queued before it starts, read by its loop).
using pf::uidriver::Key;

class KeyCaptureLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr));
    ::SetForegroundWindow(owner_.m_hWnd);
    // Typed keys go to the window with the focus, so the owner takes it before any input is
    // queued.
    owner_.SetFocus();
    pf::uidriver::Pump();
  }
  void TearDown() override {
    owner_.DestroyWindow();
    pf::uidriver::Pump();
    // Drops the framework's temporary wrappers for window handles, so none outlives the destroyed
    // owner.
    CWnd::DeleteTempMap();
  }
  CWnd owner_;
};

TEST_F(KeyCaptureLoop, KeysGiveVirtualOrAsciiEntriesAndEscOrAClickCancels) {
  struct Case {
    const char* what;
    std::function<void()> input;
    tables::CaptureOutcome::What outcome;
    uint32_t key;
    uint8_t flags;
  } cases[] = {
      {"Ctrl+Shift+F5", [] { Key(VK_F5, pf::uidriver::kCtrl | pf::uidriver::kShift); }, tables::CaptureOutcome::Captured, 0x74,
       tables::kVirtKey | tables::kShift | tables::kControl},
      {"a lower-case letter", [] { Key('A'); }, tables::CaptureOutcome::Captured, 'A', tables::kVirtKey},
      {"the comma", [] { Key(VK_OEM_COMMA); }, tables::CaptureOutcome::Captured, ',', 0},
      {"Esc", [] { Key(VK_ESCAPE); }, tables::CaptureOutcome::Cancel, 0, 0},
      {"a click", [] { pf::uidriver::Click(POINT{150, 130}); },
       tables::CaptureOutcome::Cancel, 0, 0},
  };
  for (const Case& c : cases) {
    // The input has to come first, because RunKeyCapture returns only once it has an outcome.
    c.input();
    const tables::CaptureOutcome o = RunKeyCapture(&owner_, CPoint(200, 150));
    EXPECT_EQ(o.what, c.outcome) << c.what;
    EXPECT_EQ(o.key, c.key) << c.what;
    EXPECT_EQ(o.flags, c.flags) << c.what;
    // Whatever the outcome, the mouse capture must be released and the popup gone.
    EXPECT_EQ(::GetCapture(), nullptr) << c.what;
    EXPECT_EQ(::FindWindowA(nullptr, "GetKeyPopup"), nullptr) << c.what;
    // Handles messages left over from this case, so they cannot reach the next one's loop.
    pf::uidriver::Pump();
  }
}

}  // namespace
