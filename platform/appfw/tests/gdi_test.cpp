// Drawing wrappers: drawing into a memory context, selection answers, saved states, temporary
// wrappers freed at idle time, and menus.
#include <gtest/gtest.h>

#include "appfw/gdi.h"
#include "appfw/handlemap.h"
#include "appfw/menu.h"
#include "appfw/window.h"

namespace {

// A 40 x 30 bitmap selected into a memory context, white to start.
class GdiTestCanvas : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CDC screen;
    screen.Attach(::GetDC(nullptr));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 40, 30));
    ::ReleaseDC(nullptr, screen.Detach());
    oldBitmap = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 30, RGB(255, 255, 255));
  }
  void TearDown() override {
    dc.SelectObject(oldBitmap);
    AfxDeleteTempObjects();
  }
  CDC dc;
  CBitmap bitmap;
  CBitmap* oldBitmap = nullptr;
};

TEST_F(GdiTestCanvas, DrawsWithSelectedObjects) {
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CBrush blue(RGB(0, 0, 255));
  CPen* oldPen = dc.SelectObject(&red);
  CBrush* oldBrush = dc.SelectObject(&blue);
  ASSERT_NE(oldPen, nullptr);
  ASSERT_NE(oldBrush, nullptr);
  // Selecting again answers the program's own wrappers.
  EXPECT_EQ(dc.SelectObject(&red), &red);
  EXPECT_EQ(dc.GetCurrentBrush(), &blue);
  dc.Rectangle(2, 2, 12, 12);  // red frame, blue inside
  dc.MoveTo(0, 20);
  dc.LineTo(30, 20);
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(30, 20));
  dc.FillSolidRect(CRect(20, 2, 25, 7), RGB(0, 128, 0));
  dc.Draw3dRect(CRect(30, 2, 36, 8), RGB(255, 255, 0), RGB(0, 0, 0));
  dc.SetPixel(39, 29, RGB(1, 2, 3));

  struct Probe {
    int x, y;
    COLORREF expect;
  } probes[] = {
      {2, 2, RGB(255, 0, 0)},     {11, 11, RGB(255, 0, 0)},  {6, 6, RGB(0, 0, 255)},
      {12, 12, RGB(255, 255, 255)}, {15, 20, RGB(255, 0, 0)}, {30, 20, RGB(255, 255, 255)},
      {22, 4, RGB(0, 128, 0)},    {30, 2, RGB(255, 255, 0)}, {35, 7, RGB(0, 0, 0)},
      {33, 5, RGB(255, 255, 255)}, {39, 29, RGB(1, 2, 3)},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(dc.GetPixel(p.x, p.y), p.expect) << p.x << "," << p.y;
  }
  // The stock objects that were selected come back as wrappers and go back in.
  EXPECT_EQ(dc.SelectObject(oldPen), &red);
  EXPECT_EQ(dc.SelectObject(oldBrush), &blue);
}

TEST_F(GdiTestCanvas, SaveAndRestoreState) {
  dc.SetTextColor(RGB(10, 20, 30));
  dc.SetBkMode(OPAQUE);
  int saved = dc.SaveDC();
  ASSERT_NE(saved, 0);
  dc.SetTextColor(RGB(200, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  dc.SetViewportOrg(5, 5);
  CPoint p(0, 0);
  dc.LPtoDP(&p);
  EXPECT_EQ(p, CPoint(5, 5));
  EXPECT_TRUE(dc.RestoreDC(saved));
  EXPECT_EQ(dc.GetTextColor(), RGB(10, 20, 30));
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, 0));
  // Text extents grow with the text.
  CSize one = dc.GetTextExtent("W", 1);
  CSize three = dc.GetTextExtent(CString("WWW"));
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(three.cx, 3 * one.cx);
  EXPECT_EQ(three.cy, one.cy);
}

TEST_F(GdiTestCanvas, ClippingLimitsDrawing) {
  CRgn clip;
  ASSERT_TRUE(clip.CreateRectRgn(0, 0, 10, 10));
  EXPECT_EQ(dc.SelectClipRgn(&clip), SIMPLEREGION);
  CRect box;
  dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 10, 10));
  dc.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(15, 15), CLR_INVALID);  // outside the clipping region
  EXPECT_TRUE(clip.PtInRegion(9, 9));
  EXPECT_FALSE(clip.PtInRegion(10, 10));
  dc.SelectClipRgn(nullptr);
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(15, 15), RGB(255, 255, 255));
}

TEST(GdiWrapperTest, TemporaryWrappersLastUntilIdle) {
  HPEN raw = ::CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  CGdiObject* temp = CGdiObject::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_TRUE(temp->IsKindOf(RUNTIME_CLASS(CPen)));  // made of the class that fits the handle
  EXPECT_EQ(CPen::FromHandle(raw), temp);            // the same wrapper until idle
  EXPECT_EQ(temp->m_hObject, raw);
  AfxDeleteTempObjects();
  // The handle outlives its temporary wrapper.
  EXPECT_EQ(::GetObjectType(raw), (DWORD)OBJ_PEN);
  // A permanent wrapper is found instead of a temporary one, and detaching forgets it.
  {
    CPen owner;
    owner.Attach(raw);
    EXPECT_EQ(CGdiObject::FromHandle(raw), &owner);
    EXPECT_EQ(owner.Detach(), raw);
  }
  EXPECT_EQ(::GetObjectType(raw), (DWORD)OBJ_PEN);
  {
    CPen owner;
    owner.Attach(raw);
  }  // an owning wrapper deletes its object
  EXPECT_EQ(::GetObjectType(raw), 0u);

  HDC memory = ::CreateCompatibleDC(nullptr);
  CDC* tempDC = CDC::FromHandle(memory);
  ASSERT_NE(tempDC, nullptr);
  EXPECT_EQ(tempDC->GetSafeHdc(), memory);
  EXPECT_EQ(CDC::FromHandle(memory), tempDC);
  AfxDeleteTempObjects();
  EXPECT_NE(::SaveDC(memory), 0);  // still alive
  ::DeleteDC(memory);
  EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);
}

TEST(GdiWrapperTest, FontsAndObjectsDescribeThemselves) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
  LOGFONT lf;
  ASSERT_GT(font.GetLogFont(&lf), 0);
  EXPECT_LT(lf.lfHeight, 0);  // a character height, for 10 points on the screen
  CBrush brush(HS_CROSS, RGB(0, 0, 0));
  LOGBRUSH lb;
  ASSERT_GT(brush.GetLogBrush(&lb), 0);
  EXPECT_EQ(lb.lbStyle, (UINT)BS_HATCHED);
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateBitmap(8, 4, 1, 1, nullptr));
  BITMAP bm;
  ASSERT_GT(bmp.GetBitmap(&bm), 0);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 4);
  EXPECT_TRUE(bmp.DeleteObject());
  EXPECT_FALSE(bmp.DeleteObject());
  EXPECT_EQ(bmp.m_hObject, nullptr);
}

TEST(MenuWrapperTest, BuildsQueriesAndChangesItems) {
  CMenu bar;
  ASSERT_TRUE(bar.CreateMenu());
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, 101, "&Open");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, 103, "E&xit");
  popup.InsertMenu(1, MF_BYPOSITION | MF_STRING, 102, "&Save");
  HMENU hPopup = popup.Detach();  // the bar owns it from here on
  bar.AppendMenu(MF_POPUP, (UINT_PTR)hPopup, "&File");

  EXPECT_EQ(bar.GetMenuItemCount(), 1u);
  CMenu* file = bar.GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->m_hMenu, hPopup);
  EXPECT_EQ(file->GetMenuItemCount(), 4u);
  UINT ids[4];
  for (int i = 0; i < 4; ++i) ids[i] = file->GetMenuItemID(i);
  EXPECT_EQ(ids[0], 101u);
  EXPECT_EQ(ids[1], 102u);
  EXPECT_EQ(ids[2], 0u);
  EXPECT_EQ(ids[3], 103u);
  CString text;
  EXPECT_EQ(file->GetMenuString(102, text, MF_BYCOMMAND), 5);
  EXPECT_STREQ(text, "&Save");
  EXPECT_EQ(bar.GetMenuString(0, text, MF_BYPOSITION), 5);
  EXPECT_STREQ(text, "&File");

  EXPECT_EQ(file->EnableMenuItem(101, MF_GRAYED), (UINT)MF_ENABLED);
  EXPECT_EQ(file->CheckMenuItem(103, MF_CHECKED), (UINT)MF_UNCHECKED);
  EXPECT_TRUE(file->GetMenuState(101, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(file->GetMenuState(103, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(file->CheckMenuItem(999, MF_CHECKED), (UINT)-1);
  EXPECT_TRUE(file->ModifyMenu(102, MF_BYCOMMAND | MF_STRING, 104, "Save &As"));
  EXPECT_EQ(file->GetMenuItemID(1), 104u);
  EXPECT_TRUE(file->DeleteMenu(2, MF_BYPOSITION));
  EXPECT_EQ(file->GetMenuItemCount(), 3u);
  AfxDeleteTempObjects();  // the temporary wrapper goes, the menu stays
  EXPECT_TRUE(::IsMenu(hPopup));
  EXPECT_TRUE(bar.DestroyMenu());
  EXPECT_FALSE(::IsMenu(hPopup));
}

TEST(MenuWrapperTest, LoadsFromTheResources) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(1100));
  ASSERT_EQ(menu.GetMenuItemCount(), 2u);
  CMenu* edit = menu.GetSubMenu(1);
  ASSERT_NE(edit, nullptr);
  CString text;
  edit->GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Undo\tCtrl+Z");
  EXPECT_EQ(edit->GetMenuItemID(0), 1111u);
  CMenu missing;
  EXPECT_FALSE(missing.LoadMenu(1199));
  EXPECT_EQ(missing.m_hMenu, nullptr);
}

}  // namespace

namespace {

// A plain top-level window of the platform's static class, 60 x 40 client pixels.
class GdiTestWindow : public ::testing::Test {
protected:
  void SetUp() override {
    hwnd = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override {
    ::DestroyWindow(hwnd);
    CWnd::DeleteTempMap();
    AfxDeleteTempObjects();
  }
  HWND hwnd = nullptr;
};

TEST_F(GdiTestWindow, WindowContextsOwnTheirContextForTheirLifetime) {
  CWnd* pWnd = CWnd::FromHandle(hwnd);
  HDC seen = nullptr;
  {
    CClientDC dc(pWnd);
    seen = dc.m_hDC;
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(dc.GetWindow(), pWnd);
    EXPECT_EQ(CDC::FromHandle(seen), &dc);  // the object is the context's own wrapper
    dc.FillSolidRect(0, 0, 60, 40, RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(30, 20), RGB(0, 255, 0));
  }
  // Released with the object: the handle no longer has a permanent wrapper.
  CDC* after = CDC::FromHandle(seen);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->m_hDC, seen);
  AfxDeleteTempObjects();

  ::InvalidateRect(hwnd, nullptr, FALSE);
  RECT update;
  EXPECT_TRUE(::GetUpdateRect(hwnd, &update, FALSE));
  {
    CPaintDC paint(pWnd);
    EXPECT_EQ(paint.m_hWnd, hwnd);
    EXPECT_EQ(CRect(paint.m_ps.rcPaint), CRect(0, 0, 60, 40));
  }
  // EndPaint validated the window.
  EXPECT_FALSE(::GetUpdateRect(hwnd, &update, FALSE));
  {
    CWindowDC whole(pWnd);
    EXPECT_NE(whole.GetSafeHdc(), nullptr);
  }
}

}  // namespace

namespace {

TEST(GdiWrapperTest, LoadsBitmapsFromTheResources) {
  CBitmap bmp;
  ASSERT_TRUE(bmp.LoadBitmap(1200));
  BITMAP bm;
  ASSERT_GT(bmp.GetBitmap(&bm), 0);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 2);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap* old = dc.SelectObject(&bmp);
  // The file's rows are bottom-up: blue and white on top, red and green below.
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(0, 1), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 255, 0));
  dc.SelectObject(old);
  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap(1299));
  AfxDeleteTempObjects();
}

}  // namespace
