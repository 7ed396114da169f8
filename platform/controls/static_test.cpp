// The "Static" class: icons and bitmaps from resources, rectangles and frames, prefixes,
// notifications and the control colour.
#include "dialog_fixture.h"

using namespace dlgtest;
using pf::uidriver::PumpDialogs;

namespace {

// Fixture that keeps a modeless dialog made from IDD_STATICS open for the length of one test. Its
// dialog procedure logs WM_COMMAND messages in commands_ and, once a test has set brush_, hands
// that brush to statics that ask for their colours.
class Statics : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The lambda captures this and reads brush_ and commands_, so the dialog must be gone before
    // the fixture is; TearDown sees to that.
    box_.proc = [this](HWND, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
      // Windows packs the control id in the low word and the notification code in the high word,
      // so a logged pair reads {id, code}.
      if (m == WM_COMMAND) commands_.emplace_back(LOWORD(wp), HIWORD(wp));
      if (m == WM_CTLCOLORSTATIC && brush_) return reinterpret_cast<INT_PTR>(brush_);
      return m == WM_INITDIALOG;
    };
    // WM_INITDIALOG arrives during this call, so box_.proc has to be filled in first.
    dlg_ = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_STATICS), owner_, Thunk, ProcParam(&box_));
    ASSERT_TRUE(dlg_);
    PumpDialogs();
  }
  void TearDown() override {
    // The window goes before the brush, which it may still be painting with.
    DestroyWindow(dlg_);
    if (brush_) DeleteObject(brush_);
    DialogTest::TearDown();
  }
  HWND Item(int id) { return GetDlgItem(dlg_, id); }

  ProcBox box_;
  HWND dlg_ = nullptr;
  HBRUSH brush_ = nullptr;
  std::vector<std::pair<int, int>> commands_;
};

TEST_F(Statics, IconsAndBitmapsComeFromTheResourcesTheTemplateNames) {
  HWND icon = Item(IDC_PICTURE), bitmap = Item(IDC_PICTURE_BMP);
  ASSERT_TRUE(icon && bitmap);
  EXPECT_TRUE(SendMessageA(icon, STM_GETICON, 0, 0));
  EXPECT_TRUE(SendMessageA(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0));
  RECT r;
  GetClientRect(icon, &r);
  EXPECT_EQ(r.right, 32);
  EXPECT_EQ(r.bottom, 32);
  GetClientRect(bitmap, &r);
  EXPECT_EQ(r.right, 16);
  EXPECT_EQ(r.bottom, 16);
  EXPECT_EQ(PixelAt(icon, 16, 16), RGB(255, 0, 0));          // the disc
  EXPECT_EQ(PixelAt(icon, 0, 0), GetSysColor(COLOR_3DFACE));  // through the mask
  EXPECT_EQ(PixelAt(bitmap, 2, 2), RGB(255, 255, 0));  // rows are stored bottom-up
  EXPECT_EQ(PixelAt(bitmap, 12, 2), RGB(0, 0, 255));
  // STM_SETICON answers the old icon; an icon static ignores STM_SETIMAGE of a bitmap.
  HICON old = reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0));
  // A copy has its own handle, so the STM_GETICON below can tell it from the icon that was there
  // before.
  HICON copy = CopyIcon(old);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(copy), 0)), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)), copy);
  EXPECT_EQ(SendMessageA(icon, STM_SETIMAGE, IMAGE_BITMAP, 0), 0);
}

TEST_F(Statics, RectanglesFramesAndEdgesPaintInTheirColours) {
  EXPECT_EQ(PixelAt(Item(IDC_RECT), 5, 5), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(PixelAt(Item(IDC_FRAME), 0, 0), GetSysColor(COLOR_BACKGROUND));
  // Same grey as the dialog face: a frame colours its border and leaves the inside unfilled.
  EXPECT_EQ(PixelAt(Item(IDC_FRAME), 5, 5), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(PixelAt(Item(IDC_ETCHED), 5, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(PixelAt(Item(IDC_ETCHED), 5, 1), GetSysColor(COLOR_3DHILIGHT));
  HWND sunken = Item(IDC_SUNKEN);
  EXPECT_TRUE(GetWindowLongA(sunken, GWL_EXSTYLE) & WS_EX_STATICEDGE);
  // WS_EX_STATICEDGE draws its border outside the client area, so the pixel has to come from a
  // window DC.
  HDC dc = GetWindowDC(sunken);
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_3DSHADOW));
  ReleaseDC(sunken, dc);
}

TEST_F(Statics, TextDrawsOnTheParentsBrushAndPrefixesAreKeptWithNoPrefix) {
  brush_ = CreateSolidBrush(RGB(0, 255, 0));
  HWND text = Item(IDC_CENTER);
  // SetUp has already pumped messages while brush_ was null, so the text must be painted again to
  // pick up the green brush.
  InvalidateRect(text, nullptr, TRUE);
  RECT r;
  GetClientRect(text, &r);
  EXPECT_EQ(PixelAt(text, 0, r.bottom - 1), RGB(0, 255, 0));
  // Ink somewhere in the middle of the centred text, none at its left edge.
  bool ink = false;
  // Scans the middle half of the control and stops at the first text pixel; a width of 100 gives
  // columns 25 to 74.
  for (int x = r.right / 4; x < r.right * 3 / 4 && !ink; ++x)
    for (int y = 0; y < r.bottom && !ink; ++y) ink = PixelAt(text, x, y) == GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_TRUE(ink);
  EXPECT_EQ(SendMessageA(text, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  char buf[32];
  GetDlgItemTextA(dlg_, IDC_NOPREFIX, buf, sizeof buf);
  EXPECT_STREQ(buf, "A&&B &no prefix");
}

TEST_F(Statics, OnlyNotifyStaticsTakeClicks) {
  HWND notify = Item(IDC_NOTIFY), plain = Item(IDC_CENTER);
  POINT p = pf::uidriver::ClientPoint(plain, 5, 5);
  // A static without SS_NOTIFY answers hit tests as transparent, so the point belongs to the
  // dialog beneath it.
  EXPECT_EQ(WindowFromPoint(p), dlg_);
  p = pf::uidriver::ClientPoint(notify, 5, 5);
  EXPECT_EQ(WindowFromPoint(p), notify);
  pf::uidriver::DoubleClick(p);
  PumpDialogs();
  EnableWindow(notify, FALSE);
  EnableWindow(notify, TRUE);
  // The order counts: the first press gives STN_CLICKED, the second STN_DBLCLK, and only then do
  // the two EnableWindow calls add theirs.
  std::vector<std::pair<int, int>> want{{IDC_NOTIFY, STN_CLICKED},
                                        {IDC_NOTIFY, STN_DBLCLK},
                                        {IDC_NOTIFY, STN_DISABLE},
                                        {IDC_NOTIFY, STN_ENABLE}};
  EXPECT_EQ(commands_, want);
}

}  // namespace
