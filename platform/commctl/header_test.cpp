// Tests of the header control: items, hit testing, divider drags, clicks and reordering.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "pfi/cc2test.h"

namespace {

using namespace pf::uidriver;
using cc2test::Parent;

// Each test starts with a 360 by 20 header holding three items 100 pixels wide, so the edges lie
// at 100, 200 and 300 and the last 60 pixels are empty. Mouse input is driven through the helpers,
// and the results are read from the parent's recorded notifications and from the control itself.
class HeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hdr_ = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_HORZ, 30, 0, 360, 20,
                           parent_.hwnd, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(hdr_, nullptr);
    const char* names[] = {"Name", "Size", "Type"};
    for (int i = 0; i < 3; ++i) {
      HDITEMA it{};
      it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
      it.pszText = const_cast<char*>(names[i]);
      it.cxy = 100;
      it.fmt = HDF_STRING | HDF_LEFT;
      // The values 10, 11 and 12 differ from the indexes, so a test can tell the two apart.
      it.lParam = 10 + i;
      ASSERT_EQ(Header_InsertItem(hdr_, i, &it), i);
    }
    // Installed after the items are inserted. It records each header notification and refuses the
    // one chosen in refuse_.
    parent_.onNotify = [this](NMHDR* nm, LRESULT& answer) {
      // Notification codes are negative numbers held as unsigned, and the header range counts down
      // from HDN_FIRST to HDN_LAST, hence the reversed comparison. The cast to NMHEADERA is valid
      // only inside that range.
      if (nm->code <= HDN_FIRST && nm->code >= HDN_LAST) {
        auto* h = reinterpret_cast<NMHEADERA*>(nm);
        // Notifications without a width record -1, so widths_ and items_ stay in step.
        widths_.push_back(h->pitem && (h->pitem->mask & HDI_WIDTH) ? h->pitem->cxy : -1);
        items_.push_back(h->iItem);
      }
      if (nm->code == refuse_) {
        answer = TRUE;
        return true;
      }
      return false;
    };
    Pump();
  }

  int Width(int i) {
    HDITEMA it{};
    it.mask = HDI_WIDTH;
    Header_GetItem(hdr_, i, &it);
    return it.cxy;
  }

  Parent parent_;
  HWND hdr_ = nullptr;
  // The code to answer with TRUE; 0 matches no header notification.
  UINT refuse_ = 0;
  std::vector<int> widths_, items_;
};

TEST_F(HeaderTest, ItemsInsertGetSetDelete) {
  EXPECT_EQ(Header_GetItemCount(hdr_), 3);
  char buf[32];
  HDITEMA it{};
  it.mask = HDI_TEXT | HDI_LPARAM | HDI_WIDTH | HDI_ORDER;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  ASSERT_TRUE(Header_GetItem(hdr_, 1, &it));
  EXPECT_STREQ(buf, "Size");
  EXPECT_EQ(it.lParam, 11);
  EXPECT_EQ(it.iOrder, 1);

  // Inserting in the middle moves later items along.
  HDITEMA mid{};
  mid.mask = HDI_TEXT | HDI_WIDTH;
  mid.pszText = const_cast<char*>("Date");
  mid.cxy = 50;
  EXPECT_EQ(Header_InsertItem(hdr_, 1, &mid), 1);
  RECT r;
  ASSERT_TRUE(Header_GetItemRect(hdr_, 2, &r));
  // Item 2 is now the former item 1: 100 for the first item plus 50 for the new one puts its left
  // edge at 150.
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.right, 250);

  // A truncated text buffer stays terminated.
  char small[3];
  it.mask = HDI_TEXT;
  it.pszText = small;
  // Three bytes hold two characters and the terminator.
  it.cchTextMax = sizeof small;
  Header_GetItem(hdr_, 0, &it);
  EXPECT_STREQ(small, "Na");

  EXPECT_TRUE(Header_DeleteItem(hdr_, 1));
  EXPECT_FALSE(Header_DeleteItem(hdr_, 9));
  EXPECT_EQ(Header_GetItemCount(hdr_), 3);
  ASSERT_TRUE(Header_GetItemRect(hdr_, 2, &r));
  // With the 50-pixel item gone, two items of 100 precede item 2 again.
  EXPECT_EQ(r.left, 200);

  // HDM_SETITEM goes through HDN_ITEMCHANGING (refusable) and HDN_ITEMCHANGED.
  HDITEMA w{};
  w.mask = HDI_WIDTH;
  w.cxy = 40;
  refuse_ = HDN_ITEMCHANGINGA;
  EXPECT_FALSE(Header_SetItem(hdr_, 0, &w));
  EXPECT_EQ(Width(0), 100);
  refuse_ = 0;
  EXPECT_TRUE(Header_SetItem(hdr_, 0, &w));
  EXPECT_EQ(Width(0), 40);
  // The refused call sends only the first code and the accepted call sends both. The list also
  // shows that inserting and deleting send neither.
  EXPECT_EQ(parent_.Codes({HDN_ITEMCHANGINGA, HDN_ITEMCHANGEDA}),
            (std::vector<UINT>{HDN_ITEMCHANGINGA, HDN_ITEMCHANGINGA, HDN_ITEMCHANGEDA}));
}

TEST_F(HeaderTest, HitTestTable) {
  struct Case {
    POINT pt;
    UINT flags;
    int item;
  } cases[] = {
      {{10, 5}, HHT_ONHEADER, 0},   {{98, 5}, HHT_ONDIVIDER, 0}, {{102, 5}, HHT_ONDIVIDER, 0},
      {{150, 5}, HHT_ONHEADER, 1},  {{299, 5}, HHT_ONDIVIDER, 2}, {{330, 5}, HHT_NOWHERE, -1},
      {{10, 30}, HHT_BELOW, -1},    {{400, 5}, HHT_TORIGHT, -1},
  };
  // The points cover both sides of a divider, the empty area after the last item (330 is inside
  // the client area but past 300), and points below and to the right of the window.
  for (const Case& c : cases) {
    HDHITTESTINFO ht{};
    ht.pt = c.pt;
    int r = static_cast<int>(SendMessageA(hdr_, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)));
    EXPECT_EQ(ht.flags, c.flags) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(ht.iItem, c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(r, c.item);
  }
  // A zero-width item is found at its open divider.
  HDITEMA w{};
  w.mask = HDI_WIDTH;
  w.cxy = 0;
  // Items 0 and 1 now share the edge at 100, so x = 102 could belong to either; the zero-width one
  // must win.
  Header_SetItem(hdr_, 1, &w);
  HDHITTESTINFO ht{};
  ht.pt = {102, 5};
  SendMessageA(hdr_, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
  EXPECT_EQ(ht.flags, static_cast<UINT>(HHT_ONDIVOPEN));
  EXPECT_EQ(ht.iItem, 1);
}

TEST_F(HeaderTest, DividerDragSendsTrackNotificationsAndSetsWidth) {
  parent_.notes.clear();
  // The press at 100 is on the divider of item 0, whose left edge is 0, so the final mouse
  // position is also the final width.
  cc2test::DragPumped(ClientPoint(hdr_, 100, 8), ClientPoint(hdr_, 160, 8), 3);
  Pump();
  std::vector<UINT> codes = parent_.Codes(
      {HDN_BEGINTRACKA, HDN_TRACKA, HDN_ENDTRACKA, HDN_ITEMCHANGINGA, HDN_ITEMCHANGEDA, HDN_ITEMCLICKA});
  // Only the first and the last three codes are checked by position; the HDN_TRACK messages
  // between them are counted separately. Without HDS_FULLDRAG the width changes once, after
  // HDN_ENDTRACK.
  ASSERT_GE(codes.size(), 5u);
  EXPECT_EQ(codes.front(), HDN_BEGINTRACKA);
  EXPECT_EQ(parent_.Count(HDN_TRACKA), 3);
  EXPECT_EQ(parent_.Count(HDN_ITEMCLICKA), 0);
  EXPECT_EQ(codes[codes.size() - 3], HDN_ENDTRACKA);
  EXPECT_EQ(codes[codes.size() - 2], HDN_ITEMCHANGINGA);
  EXPECT_EQ(codes.back(), HDN_ITEMCHANGEDA);
  EXPECT_EQ(widths_.back(), 160);
  EXPECT_EQ(items_.back(), 0);
  EXPECT_EQ(Width(0), 160);
  RECT r;
  Header_GetItemRect(hdr_, 1, &r);
  EXPECT_EQ(r.left, 160);
  // The capture taken at the press must be given back at the release.
  EXPECT_EQ(GetCapture(), nullptr);

  // Dragging left of the item's left edge makes it zero wide, never negative.
  cc2test::Later();
  cc2test::DragPumped(ClientPoint(hdr_, 160, 8), ClientPoint(hdr_, -15, 8), 2);
  Pump();
  // The mouse ends at -15 relative to the item's left edge, which is clamped to 0.
  EXPECT_EQ(Width(0), 0);
}

TEST_F(HeaderTest, RefusedBeginTrackLeavesTheWidth) {
  refuse_ = HDN_BEGINTRACKA;
  // x = 200 is the right edge of item 1. After the refusal the rest of the drag must go unnoticed,
  // with no tracking or end notification.
  cc2test::DragPumped(ClientPoint(hdr_, 200, 8), ClientPoint(hdr_, 260, 8), 2);
  Pump();
  EXPECT_EQ(parent_.Count(HDN_BEGINTRACKA), 1);
  EXPECT_EQ(parent_.Count(HDN_TRACKA), 0);
  EXPECT_EQ(parent_.Count(HDN_ENDTRACKA), 0);
  EXPECT_EQ(Width(1), 100);
}

TEST_F(HeaderTest, ClicksAndDoubleClicks) {
  Click(ClientPoint(hdr_, 150, 8));
  Pump();
  ASSERT_EQ(parent_.Count(HDN_ITEMCLICKA), 1);
  EXPECT_EQ(items_.back(), 1);
  cc2test::Later();

  // Pressed on one item and released outside it: no click.
  cc2test::DragPumped(ClientPoint(hdr_, 150, 8), ClientPoint(hdr_, 150, 60), 2);
  Pump();
  EXPECT_EQ(parent_.Count(HDN_ITEMCLICKA), 1);
  cc2test::Later();

  DoubleClick(ClientPoint(hdr_, 250, 8));
  Pump();
  EXPECT_EQ(parent_.Count(HDN_ITEMDBLCLICKA), 1);
  EXPECT_EQ(items_.back(), 2);
  cc2test::Later();

  // x = 101 lies past the edge at 100 but within its grab range, so the double click is reported
  // for the divider of item 0 and not for item 1.
  DoubleClick(ClientPoint(hdr_, 101, 8));
  Pump();
  EXPECT_EQ(parent_.Count(HDN_DIVIDERDBLCLICKA), 1);
  EXPECT_EQ(items_.back(), 0);
}

TEST_F(HeaderTest, LayoutPlacesTheHeaderAtTheTop) {
  RECT area{5, 10, 305, 210};
  WINDOWPOS wp{};
  HDLAYOUT l{&area, &wp};
  ASSERT_TRUE(Header_Layout(hdr_, &l));
  EXPECT_EQ(wp.x, 5);
  EXPECT_EQ(wp.y, 10);
  EXPECT_EQ(wp.cx, 300);
  EXPECT_GT(wp.cy, 10);
  // The layout must take exactly the header's height off the top of the area.
  EXPECT_EQ(area.top, 10 + wp.cy);

  // HDS_HIDDEN: laid out with no height.
  SetWindowLongA(hdr_, GWL_STYLE, GetWindowLongA(hdr_, GWL_STYLE) | HDS_HIDDEN);
  RECT area2{0, 0, 100, 100};
  HDLAYOUT l2{&area2, &wp};
  Header_Layout(hdr_, &l2);
  EXPECT_EQ(wp.cy, 0);
  EXPECT_EQ(area2.top, 0);
}

TEST_F(HeaderTest, DragDropReordersWithTheStyle) {
  // The style is added after creation; the control reads it when the mouse moves.
  SetWindowLongA(hdr_, GWL_STYLE, GetWindowLongA(hdr_, GWL_STYLE) | HDS_DRAGDROP);
  // 290 is past the middle of the last item at 250, so the drop position is 3, which becomes 2
  // once item 0 is taken out of the order.
  cc2test::DragPumped(ClientPoint(hdr_, 40, 8), ClientPoint(hdr_, 290, 8), 4);
  Pump();
  int order[3] = {};
  ASSERT_TRUE(SendMessageA(hdr_, HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 0);
  // A press that turned into a drag must not also count as a click.
  EXPECT_EQ(parent_.Count(HDN_ITEMCLICKA), 0);
  RECT r;
  Header_GetItemRect(hdr_, 0, &r);
  // Item 0 keeps its index but is now drawn last, after two items of 100.
  EXPECT_EQ(r.left, 200);
}

}  // namespace
