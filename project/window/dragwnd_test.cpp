// Drag windows through the real input path: the bitmap drag's off-screen and direct paths leave
// the screen as it was, a release before any move still shows, hides and delivers once, and the
// stretch drag's outline (drawn twice to remove it) and its cursor confinement.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dragwnd.h"
#include "pfi/uidriver.h"

namespace dragwnd_test {

namespace ui = pf::uidriver;

// The owner: a popup painted with stripes that records what the drag tells it.
void DtStripes(HDC dc, RECT rc);

struct DtOwner {
  HWND hwnd = nullptr;
  std::vector<std::string> events;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<DtOwner*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && (m == dragwnd::DragObjectMessage() || m == dragwnd::DragOwnerMessage())) {
      auto* drag = reinterpret_cast<dragwnd::CDragWnd*>(l);
      std::string e = (m == dragwnd::DragObjectMessage() ? "obj " : "owner ") + std::to_string(w);
      if (m == dragwnd::DragObjectMessage() && w == dragwnd::kDrop) {
        POINT p = drag->GetScreenPoint();
        e += " at " + std::to_string(p.x) + "," + std::to_string(p.y);
        if (auto* b = dynamic_cast<dragwnd::CBitmapObject*>(drag->Payload())) e += " column " + std::to_string(b->column);
        if (auto* s = dynamic_cast<dragwnd::CStretchObject*>(drag->Payload())) e += " from " + std::to_string(s->startX);
      }
      self->events.push_back(e);
      return 0;
    }
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      DtStripes(dc, rc);
      EndPaint(h, &ps);
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  }
  DtOwner() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DragTestOwner";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "DragTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    UpdateWindow(hwnd);
    ui::Pump();
  }
  ~DtOwner() { DestroyWindow(hwnd); }
};

// Stripes, so that a piece put back at a wrong place shows.
void DtStripes(HDC dc, RECT rc) {
  for (int y = rc.top; y < rc.bottom; y += 3) {
    HBRUSH b = CreateSolidBrush(RGB((y * 7) & 255, 128, (y * 3) & 255));
    RECT band{rc.left, y, rc.right, y + 3};
    FillRect(dc, &band, b);
    DeleteObject(b);
  }
}

// The pixels of the screen (or of a window) in a rectangle.
std::vector<COLORREF> DtScreen(RECT r, HWND window = nullptr) {
  std::vector<COLORREF> out;
  HDC screen = GetDC(window);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(GetPixel(screen, x, y));
  ReleaseDC(window, screen);
  return out;
}

int DtCount(RECT r, COLORREF c) {
  int n = 0;
  for (COLORREF p : DtScreen(r)) n += p == c;
  return n;
}

HBITMAP DtRedImage(int w, int h) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, w, h);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, b);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, w, h};
  FillRect(mem, &all, red);
  DeleteObject(red);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return b;
}

const RECT kDtArea{0, 0, 320, 240};

void DtStripeScreen() {
  HDC screen = GetDC(nullptr);
  DtStripes(screen, RECT{0, 0, 320, 240});
  ReleaseDC(nullptr, screen);
}

TEST(DragWindows, BitmapDragPathsLeaveTheScreenAsItWas) {
  ui::Session session;
  DtOwner owner;
  DtStripeScreen();
  const std::vector<COLORREF> before = DtScreen(kDtArea);
  const COLORREF red = RGB(255, 0, 0);
  ASSERT_EQ(DtCount(kDtArea, red), 0);
  ui::MouseMove({50, 50});
  ui::MouseDown({50, 50});
  ui::Pump();
  auto* drag = new dragwnd::CBitmapDrag();
  drag->image = DtRedImage(20, 10);
  drag->Create(owner.hwnd, 2, 5, 5);
  ui::Pump();
  // Shown at the cursor before any move: exactly the image's rectangle.
  EXPECT_EQ(DtCount(RECT{45, 45, 65, 55}, red), 200);
  EXPECT_EQ(DtCount(kDtArea, red), 200);
  // A small move (the rectangles overlap): the off-screen path.
  ui::MouseMove({53, 52});
  ui::Pump();
  EXPECT_EQ(DtCount(RECT{48, 47, 68, 57}, red), 200);
  EXPECT_EQ(DtCount(kDtArea, red), 200);
  // A jump farther than the image: the direct path.
  ui::MouseMove({150, 120});
  ui::Pump();
  EXPECT_EQ(DtCount(RECT{145, 115, 165, 125}, red), 200);
  EXPECT_EQ(DtCount(kDtArea, red), 200);
  ui::MouseUp({150, 120});
  ui::Pump();
  EXPECT_EQ(DtScreen(kDtArea), before);
  // The owner heard of the release and took the drop once.
  EXPECT_EQ(owner.events, (std::vector<std::string>{"owner 3", "obj 2 at 150,120 column 2"}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(DragWindows, ReleaseBeforeAnyMove) {
  ui::Session session;
  DtOwner owner;
  DtStripeScreen();
  const std::vector<COLORREF> before = DtScreen(kDtArea);
  ui::MouseMove({80, 60});
  ui::MouseDown({80, 60});
  ui::Pump();
  auto* drag = new dragwnd::CBitmapDrag();
  drag->image = DtRedImage(16, 8);
  drag->Create(owner.hwnd, 4, 0, 0);
  // Released before the window's first show was dispatched.
  ui::MouseUp({80, 60});
  ui::Pump();
  EXPECT_EQ(DtScreen(kDtArea), before);
  EXPECT_EQ(owner.events, (std::vector<std::string>{"owner 3", "obj 2 at 80,60 column 4"}));
}

TEST(DragWindows, StretchOutlineAndConfinement) {
  ui::Session session;
  DtOwner owner;
  const std::vector<COLORREF> before = DtScreen(kDtArea, owner.hwnd);
  ui::MouseMove({100, 20});
  ui::MouseDown({100, 20});
  ui::Pump();
  auto* drag = new dragwnd::CStretchDrag();
  drag->Create(owner.hwnd, 1, 60, 100, 20);
  ui::Pump();
  // The cursor is kept right of the column's left edge inside the owner.
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_EQ(clip.left, 60);
  EXPECT_EQ(clip.right, 320);
  EXPECT_EQ(clip.bottom, 240);
  // The outline from the column's left edge to the cursor changes the screen there.
  // (XOR with green, frame-wide lines inside the rectangle 60..100.)
  std::vector<COLORREF> shown = DtScreen(kDtArea, owner.hwnd);
  EXPECT_NE(shown, before);
  const int frame = GetSystemMetrics(SM_CXFRAME);
  auto xorGreen = [](COLORREF c) { return RGB(GetRValue(c), GetGValue(c) ^ 255, GetBValue(c)); };
  EXPECT_EQ(DtScreen(RECT{60, 100, 61, 101}, owner.hwnd)[0], xorGreen(before[100 * 320 + 60]));
  EXPECT_EQ(DtScreen(RECT{99, 100, 100, 101}, owner.hwnd)[0], xorGreen(before[100 * 320 + 99]));
  EXPECT_EQ(DtScreen(RECT{60 + frame, 100, 61 + frame, 101}, owner.hwnd)[0], before[100 * 320 + 60 + frame]);
  EXPECT_EQ(DtScreen(RECT{100, 100, 101, 101}, owner.hwnd)[0], before[100 * 320 + 100]);
  ui::MouseMove({140, 30});
  ui::Pump();
  std::vector<COLORREF> moved = DtScreen(kDtArea, owner.hwnd);
  EXPECT_EQ(moved[100 * 320 + 99], before[100 * 320 + 99]);  // the old right edge is gone
  EXPECT_EQ(moved[100 * 320 + 139], xorGreen(before[100 * 320 + 139]));
  ui::MouseUp({140, 30});
  ui::Pump();
  // Drawn twice, the outline is gone; the drop went to the owner; the cursor is free again.
  EXPECT_EQ(DtScreen(kDtArea, owner.hwnd), before);
  EXPECT_EQ(owner.events, (std::vector<std::string>{"owner 3", "obj 2 at 140,30 from 100"}));
  GetClipCursor(&clip);
  EXPECT_GT(clip.right - clip.left, 320);
}

TEST(DragWindows, AMoveWithoutTheButtonEndsTheDragAndFreesTheCursor) {
  ui::Session session;
  DtOwner owner;
  const std::vector<COLORREF> before = DtScreen(kDtArea);
  ui::MouseMove({100, 20});
  ui::MouseDown({100, 20});
  ui::Pump();
  auto* drag = new dragwnd::CStretchDrag();
  drag->Create(owner.hwnd, 1, 60, 100, 20);
  ui::Pump();
  ui::MouseUp({100, 20});  // goes to the drag window: a normal end
  ui::Pump();
  EXPECT_EQ(owner.events.size(), 2u);
  owner.events.clear();
  // A second drag ended by a move without the button: no drop, no notification, cursor free.
  ui::MouseDown({100, 20});
  ui::Pump();
  drag = new dragwnd::CStretchDrag();
  drag->Create(owner.hwnd, 1, 60, 100, 20);
  ui::Pump();
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_EQ(clip.left, 60);
  PostMessageA(FindWindowA("ProjectDragWindow", nullptr), WM_MOUSEMOVE, 0, MAKELPARAM(120, 20));
  ui::Pump();
  EXPECT_TRUE(owner.events.empty());
  EXPECT_EQ(FindWindowA("ProjectDragWindow", nullptr), nullptr);
  GetClipCursor(&clip);
  EXPECT_GT(clip.right - clip.left, 320);
  ui::MouseUp({120, 20});
  ui::Pump();
  (void)before;
}

}  // namespace dragwnd_test
