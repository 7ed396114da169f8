// Window helpers: control texts, paths fitted to a control, 3-D frames, the disabling guard.
#include <gtest/gtest.h>

#include <string>

#include "sundries/windows.h"

namespace {

// A top-level window of the class library with one static control (id 100) in the given font.
struct Host {
  CWnd frame;
  HWND control = nullptr;
  HFONT font = nullptr;
  explicit Host(int width) {
    EXPECT_TRUE(frame.CreateEx(0, "STATIC", "host", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr));
    control = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, width, 20, frame.GetSafeHwnd(),
                              reinterpret_cast<HMENU>(100), nullptr, nullptr);
    font = CreateFontA(-11, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ~Host() {
    frame.DestroyWindow();
    DeleteObject(font);
  }
  int Width(const std::string& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return s.cx;
  }
};

TEST(WindowHelpers, ControlTextAndFittedPaths) {
  const std::string path = "C:\\PROJECTS\\SAMPLES\\DIALOGS\\NAME.RC";
  struct Case {
    std::string fitsIn;  // the control is as wide as this text
    std::string result;
  } cases[] = {
      {path, path},  // fits already: unchanged
      {"C:\\...SAMPLES\\DIALOGS\\NAME.RC", "C:\\...SAMPLES\\DIALOGS\\NAME.RC"},
      {"C:\\...DIALOGS\\NAME.RC", "C:\\...DIALOGS\\NAME.RC"},
      {"C:\\...NAME.RC", "C:\\...NAME.RC"},
      {"C:", "C:\\...NAME.RC"},  // nothing more to take out
  };
  for (const Case& c : cases) {
    Host probe(10);
    Host host(probe.Width(c.fitsIn));
    CString fitted = path.c_str();
    RU_FitPathToControl(&host.frame, 100, fitted);
    EXPECT_EQ(std::string(fitted), c.result) << c.fitsIn;
  }
  Host host(100);
  CString text = "stale";
  EXPECT_EQ(RU_GetDlgItemText(&host.frame, 100, text), 0);
  EXPECT_EQ(std::string(text), "");
  SetWindowTextA(host.control, "Caption");
  EXPECT_EQ(RU_GetDlgItemText(&host.frame, 100, text), 7);
  EXPECT_EQ(std::string(text), "Caption");
  EXPECT_EQ(RU_GetDlgItemText(&host.frame, 999, text), 0);
}

TEST(WindowHelpers, ThreeDFrames) {
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), grey = RGB(128, 128, 128),
                 light = RGB(192, 192, 192), blue = RGB(0, 0, 255);
  struct Case {
    UINT flags;
    // pixels at the outer top-left, inner top-left, inner bottom-right, outer bottom-right corner
    // rows of a 20 x 20 frame at (10, 10), and one just outside it
    COLORREF outer, inner, innerEnd, outerEnd, outside;
  } cases[] = {
      {RU_FRAME_RAISED | RU_FRAME_DOUBLE, grey, white, grey, black, blue},
      {RU_FRAME_DOUBLE, grey, black, light, white, blue},
      {RU_FRAME_RAISED, grey, blue, grey, blue, blue},
      {RU_FRAME_RAISED | RU_FRAME_DOUBLE | RU_FRAME_OUTSIDE, blue, blue, blue, blue, grey},
  };
  for (const Case& c : cases) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all = {0, 0, 40, 40};
    HBRUSH fill = CreateSolidBrush(blue);
    FillRect(mem, &all, fill);
    DeleteObject(fill);
    CDC dc;
    dc.Attach(mem);
    RECT r = {10, 10, 30, 30};
    RU_Draw3DFrame(&dc, &r, c.flags);
    // Outside frames start one or two pixels further out: the probes are taken inside the top
    // edge (x 15) at rows 10, 11 and inside the left edge at the bottom-right rows 28, 29.
    EXPECT_EQ(GetPixel(mem, 15, 10), c.outer) << c.flags;
    EXPECT_EQ(GetPixel(mem, 15, 11), c.inner) << c.flags;
    EXPECT_EQ(GetPixel(mem, 15, 28), c.innerEnd) << c.flags;
    EXPECT_EQ(GetPixel(mem, 15, 29), c.outerEnd) << c.flags;
    EXPECT_EQ(GetPixel(mem, 15, 8), c.outside) << c.flags;
    dc.Detach();
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
  }
}

TEST(WindowHelpers, NestedDisablingEnablesAtTheOutermostEnable) {
  CWnd ours;
  ASSERT_TRUE(ours.CreateEx(0, "STATIC", "ours", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  HWND foreign = CreateWindowExA(0, "STATIC", "foreign", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  CWnd already;
  ASSERT_TRUE(already.CreateEx(0, "STATIC", "off", WS_POPUP | WS_DISABLED, 0, 0, 50, 50, nullptr, nullptr));
  RU_CDisableWindows guard;
  guard.Disable();
  EXPECT_FALSE(IsWindowEnabled(ours.GetSafeHwnd()));
  EXPECT_TRUE(IsWindowEnabled(foreign)) << "a window the class library does not know is left alone";
  guard.Disable();
  guard.Enable();
  EXPECT_FALSE(IsWindowEnabled(ours.GetSafeHwnd())) << "still inside the outer pair";
  guard.Enable();
  EXPECT_TRUE(IsWindowEnabled(ours.GetSafeHwnd()));
  EXPECT_FALSE(IsWindowEnabled(already.GetSafeHwnd())) << "a window that was disabled stays so";
  guard.Enable();  // one too many: nothing happens
  EXPECT_TRUE(IsWindowEnabled(ours.GetSafeHwnd()));
  DestroyWindow(foreign);
  ours.DestroyWindow();
  already.DestroyWindow();
}

}  // namespace
