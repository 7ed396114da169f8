// The painted-frame base: style entries and their order, shared bitmaps and ownership, the
// any-item key, metrics applied at registration, and the frame answering the library's queries.
#include <gtest/gtest.h>
#include <windows.h>

#include "appfw/app.h"
#include "mswinman.h"
#include "pfi/gdi_internal.h"
#include "pfi/uidriver.h"

namespace {

// Exercises the painter first without a window and then inside a real frame. The first two tests
// build cFramePainter with a null owner, so they see just the stored entries, metrics and flags;
// the last follows a frame from creation through painting to destruction. Bitmaps come from one
// helper, and a second one tells whether a handle still exists, which is how the tests observe who
// deleted what.
class cPaintedTestApp : public CWinApp {
 public:
  cPaintedTestApp() : CWinApp("Painted Frame Tests") {}
};

HBITMAP Bitmap(COLORREF c) {
  HDC screen = GetDC(nullptr);
  // Made from the screen DC, since a fresh memory DC holds a monochrome bitmap and a bitmap
  // compatible with it would lose the colour.
  HBITMAP b = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  RECT r{0, 0, 4, 4};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &r, br);
  DeleteObject(br);
  // The bitmap must leave the DC before it is returned, as GDI does not delete a bitmap that is
  // still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

bool Alive(HGDIOBJ o) {
  BITMAP bm{};
  // GetObject answers 0 for a handle that has been deleted.
  return GetObjectA(o, sizeof bm, &bm) != 0;
}

class PaintedFrame : public ::testing::Test {
 protected:
  void TearDown() override {
    // Pending messages run first, as handling them may still create temporary window objects for
    // the next call to clear.
    pf::uidriver::Pump();
    CWnd::DeleteTempMap();
  }
};

TEST_F(PaintedFrame, EntriesShareABitmapOwnedOnceAndPassOwnershipOn) {
  // Counted before the bitmap exists, so the later comparison catches both a leak and an object
  // that was not given back.
  const size_t objects = pf::gdi::ObjectCount();
  HBITMAP shared = Bitmap(RGB(1, 2, 3));
  {
    cFramePainter p(nullptr, 0);
    // Kind 2 | 4 expands to the two values 2 and 4, while 0x8000 gives the single value 0 in the
    // other fields: two keys in all.
    p.SetBitmap(sNcStyleKey{2 | 4, 0x8000, 0x8000, 0, 0x8000}, shared);
    ASSERT_EQ(p.Entries().size(), 2u);
    EXPECT_EQ(p.Entries()[0].key.kind, 2);
    EXPECT_EQ(p.Entries()[1].key.kind, 4);
    EXPECT_EQ(p.Entries()[0].bitmap, shared);
    EXPECT_EQ(p.Entries()[1].bitmap, shared);
    // Store marks the first key it writes as the owner, here kind 2; the other entry merely shares
    // the handle.
    EXPECT_EQ(p.Entries()[0].owned, 4u);
    EXPECT_EQ(p.Entries()[1].owned, 0u);
  }
  EXPECT_FALSE(Alive(shared)) << "deleted with the painter";
  EXPECT_EQ(pf::gdi::ObjectCount(), objects) << "and only once";

  HBITMAP first = Bitmap(RGB(1, 2, 3)), second = Bitmap(RGB(4, 5, 6));
  {
    cFramePainter p(nullptr, 0);
    p.SetBitmap(sNcStyleKey{2 | 4, 0, 0, 0, 0}, first);
    // Entry 2 owns first at this point. SetValue finds the same handle in entry 4 and hands the
    // ownership bit over instead of deleting the bitmap.
    p.SetBitmap(sNcStyleKey{2, 0, 0, 0, 0}, second);
    ASSERT_EQ(p.Entries().size(), 2u);
    EXPECT_EQ(p.Entries()[0].bitmap, second);
    EXPECT_EQ(p.Entries()[1].bitmap, first);
    EXPECT_EQ(p.Entries()[1].owned, 4u) << "ownership passed to the second entry";
    EXPECT_TRUE(Alive(first));
    // Replacing the last holder's bitmap deletes it.
    HBITMAP third = Bitmap(RGB(7, 8, 9));
    p.SetBitmap(sNcStyleKey{4, 0, 0, 0, 0}, third);
    // The handle value cannot have been reused, because third was created while first still
    // existed.
    EXPECT_FALSE(Alive(first));
  }
  EXPECT_EQ(pf::gdi::ObjectCount(), objects);
}

TEST_F(PaintedFrame, KeysSortAndAnyItemMatchesEveryItem) {
  cFramePainter p(nullptr, 0);
  // Kinds 8 and 512, parts 0, states 1 and 2: four keys in order kind, part, sub-kind, state.
  p.SetBitmap(sNcStyleKey{8 | 512, 0, 0, 0x8000, 1 | 2}, Bitmap(RGB(0, 0, 0)));
  ASSERT_EQ(p.Entries().size(), 4u);
  const uint16_t order[4][2] = {{8, 1}, {8, 2}, {512, 1}, {512, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.Entries()[i].key.kind, order[i][0]);
    EXPECT_EQ(p.Entries()[i].key.state, order[i][1]);
    // The item is stored as given and not expanded as a bit set, so 0x8000 survives here where
    // another field would turn it into 0.
    EXPECT_EQ(p.Entries()[i].key.item, 0x8000);
  }
  struct Cmp {
    sNcStyleKey a, b;
    int sign;
  } cmps[] = {
      {{512, 0, 0, 5, 1}, {512, 0, 0, 0x8000, 1}, 0},
      {{512, 0, 0, 0x8000, 1}, {512, 0, 0, 7, 1}, 0},
      {{512, 0, 0, 3, 1}, {512, 0, 0, 4, 1}, -1},
      {{512, 0, 0, 9, 1}, {512, 0, 0, 1, 2}, -1},  // state before item
      {{8, 0, 0x400, 0, 1}, {8, 1, 0, 0, 1}, -1},  // part before sub-kind
      {{0x8000, 0, 0, 0, 0}, {8, 0, 0, 0, 0}, 1},  // unsigned
  };
  for (const Cmp& c : cmps) {
    int r = CompareNcStyleKeys(c.a, c.b);
    // Reduces the answer to -1, 0 or 1, so the test relies on its sign alone.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  // Fonts are copies; the caller keeps its own.
  CFont font;
  LOGFONTA lf{};
  lf.lfHeight = 13;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  p.SetFont(sNcStyleKey{256, 1, 0, 0, 0}, &font);
  auto it = std::find_if(p.Entries().begin(), p.Entries().end(), [](const sNcStyleEntry& e) { return e.key.kind == 256; });
  ASSERT_NE(it, p.Entries().end());
  EXPECT_NE(it->font, static_cast<HFONT>(font.GetSafeHandle()));
  EXPECT_EQ(it->owned, 2u);
  EXPECT_EQ(p.SetMetric(8, 3), BEVEL_OUT_OF_RANGE);
  // With no window, SetMetric answers from its own store: unset at first, then the 20 from this
  // call.
  EXPECT_EQ(p.SetMetric(3, 20), cFramePainter::kUnset);
  EXPECT_EQ(p.SetMetric(3, 21), 20u);
  EXPECT_EQ(p.AddRegisterFlags(0x10), 0x10u);
  EXPECT_EQ(p.AddRegisterFlags(0x01), 0x11u);
  EXPECT_EQ(p.GetRegisterFlags(), 0x11u);
}

TEST_F(PaintedFrame, TheFrameRegistersAppliesItsMetricsAndAnswersQueries) {
  cPaintedTestApp app;
  auto* frame = new cPaintedFrameWnd(0x01);
  cFramePainter* p = frame->GetPainter();
  EXPECT_EQ(p->SetMetric(3, 25), cFramePainter::kUnset) << "no window yet";
  // The caption of the active frame and the bitmap of menu item 5 come from the painter.
  HBITMAP item = Bitmap(RGB(0, 200, 0));
  // States 1 | 2 make two entries sharing the bitmap, and the first of them owns it.
  p->SetBitmap(sNcStyleKey{512, 0x8000, 0x8000, 0x8000, 1 | 2}, item);
  ASSERT_TRUE(frame->Create(nullptr, "Painted", WS_OVERLAPPEDWINDOW, CRect(50, 50, 350, 250)));
  HWND w = frame->GetSafeHwnd();
  EXPECT_EQ(CPNCGETSTYLE(w), 0x01u) << "registered at creation";
  EXPECT_EQ(CPNCGETMETRIC(3, w), 25u) << "the metric set before the window exists";
  EXPECT_EQ(CPNCGETMETRIC(1, w), CPNCGETDEFAULT(7) + 1) << "no other metric changes";
  EXPECT_EQ(CPNCGETMETRIC(0, w), CPNCGETDEFAULT(4));
  EXPECT_EQ(CPNCGETSBARSTYLE(w), 0u);
  EXPECT_EQ(p->SetMetric(3, 22), 25u) << "the library's previous value";
  SendMessageA(w, NCM_QUERYPAINT, reinterpret_cast<WPARAM>(w), 0);  // no query record: ignored
  // The library's queries reach the painter through the frame's message map: a bitmap item of
  // the menu bar shows the bitmap stored for any item.
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_BITMAP, 1, reinterpret_cast<LPCSTR>(item));
  cpNCSetMenu(w, menu);
  frame->ShowWindow(SW_SHOW);
  pf::uidriver::Pump();
  // A wParam of 1 asks for the whole non-client area to be painted, not just a region.
  SendMessageA(w, WM_NCPAINT, 1, 0);
  const int fw = static_cast<int>(CPNCGETMETRIC(1, w)), ch = static_cast<int>(CPNCGETMETRIC(3, w));
  HDC dc = GetWindowDC(w);
  // Takes a point one pixel inside the menu bar, below the frame and caption. With metric 3 at 22,
  // y is fw + 23.
  EXPECT_EQ(GetPixel(dc, fw + 1, fw + ch + 1), RGB(0, 200, 0));
  ReleaseDC(w, dc);
  EXPECT_TRUE(Alive(item));
  // Deletes the painter through OnNcDestroy, so p must not be used after this.
  frame->DestroyWindow();
  pf::uidriver::Pump();
  EXPECT_EQ(CPNCGETSTYLE(w), BEVEL_NOT_REGISTERED);
  EXPECT_FALSE(Alive(item)) << "the painter went with the window and took its bitmap";
}

}  // namespace
