// Tests of the list view: columns, sorting, selection, display callbacks, hit testing and
// notifications.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pfi/cc2test.h"

namespace {

using namespace pf::uidriver;
using cc2test::Parent;

// Drives a list-view window with messages and simulated mouse and keyboard input, then checks its
// answers, the notifications its parent received and some painted pixels. Most tests create the
// control with Make under parent_, fill it with Columns, Add and Sub, and read it back through
// TextOf, Labels and Selected. Notifications pile up in parent_.notes, so a test clears them
// before a step whose count must stand alone. A handler in parent_.onNotify can fill in the
// notification's structure, or set the answer and return true to decide the result. Simulated
// input is followed by Pump before its effects are checked.
class ListViewTest : public ::testing::Test {
 protected:
  // A failed creation is recorded with EXPECT_NE and the null handle is still returned, because
  // the fatal ASSERT macros only work in functions returning void.
  HWND Make(DWORD style, int w = 300, int h = 200) {
    HWND lv = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent_.hwnd,
                              reinterpret_cast<HMENU>(100), nullptr, nullptr);
    EXPECT_NE(lv, nullptr);
    return lv;
  }
  // The widths put the column edges at x = 0, 100, 160 and 240. Tests that click or hit-test at
  // fixed x positions depend on these numbers, so changing a width means changing them too.
  void Columns(HWND lv) {
    const char* names[] = {"Name", "Size", "Kind"};
    int widths[] = {100, 60, 80};
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNA c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      c.pszText = const_cast<char*>(names[i]);
      c.cx = widths[i];
      c.fmt = i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      c.iSubItem = i;
      ASSERT_EQ(ListView_InsertColumn(lv, i, &c), i);
    }
  }
  // The default index lies far past the end, which makes the control append the item. The return
  // value is the index the item really got, or -1 on failure.
  int Add(HWND lv, const char* text, LPARAM param, int at = 1 << 20) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = at;
    it.pszText = const_cast<char*>(text);
    it.lParam = param;
    return ListView_InsertItem(lv, &it);
  }
  void Sub(HWND lv, int i, int sub, const char* text) { ListView_SetItemText(lv, i, sub, const_cast<char*>(text)); }
  std::string TextOf(HWND lv, int i, int sub = 0) {
    char buf[128] = {};
    ListView_GetItemText(lv, i, sub, buf, sizeof buf);
    return buf;
  }
  // The middle of an item's label on the screen.
  POINT At(HWND lv, int i, int code = LVIR_LABEL) {
    RECT r{};
    // LVM_GETITEMRECT reads the wanted part of the item from left on entry and then overwrites it
    // with the rectangle's real left edge, so the code has to be set before each call.
    r.left = code;
    SendMessageA(lv, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    return ClientPoint(lv, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  std::vector<int> Selected(HWND lv) {
    std::vector<int> out;
    // The search starts after the given index, so -1 includes item 0 and passing back the last hit
    // moves on to the next one. A result of -1 ends the loop.
    for (int i = ListView_GetNextItem(lv, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(lv, i, LVNI_SELECTED))
      out.push_back(i);
    return out;
  }
  std::vector<std::string> Labels(HWND lv) {
    std::vector<std::string> out;
    for (int i = 0; i < ListView_GetItemCount(lv); ++i) out.push_back(TextOf(lv, i));
    return out;
  }
  // Selection changes as "item:+" / "item:-" from LVN_ITEMCHANGED.
  std::vector<std::string> SelChanges() {
    std::vector<std::string> out;
    for (const cc2test::Note& n : parent_.notes) {
      if (n.code != LVN_ITEMCHANGED) continue;
      auto* nm = reinterpret_cast<const NMLISTVIEW*>(n.raw.data());
      // The exclusive or keeps only changes of the selected bit. An item going from no state to
      // selected and focused gives "2:+" for item 2, while a change of focus alone adds nothing.
      if ((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED)
        out.push_back(std::to_string(nm->iItem) + ((nm->uNewState & LVIS_SELECTED) ? ":+" : ":-"));
    }
    return out;
  }

  Parent parent_;
};

// Columns, header and sub-item texts have to stay in step through insertion, resizing and
// deletion, so each change made through the list view is also checked on the header control.
TEST_F(ListViewTest, ReportColumnsAndSubItems) {
  HWND lv = Make(LVS_REPORT);
  Columns(lv);
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(Header_GetItemCount(header), 3);
  EXPECT_TRUE(IsWindowVisible(header));

  EXPECT_EQ(Add(lv, "alpha.c", 1), 0);
  EXPECT_EQ(Add(lv, "beta.h", 2), 1);
  Sub(lv, 0, 1, "1200");
  Sub(lv, 0, 2, "C source");
  Sub(lv, 1, 2, "Header");
  EXPECT_EQ(TextOf(lv, 0, 1), "1200");
  EXPECT_EQ(TextOf(lv, 1, 2), "Header");
  // This cell was never given a text, and such a sub-item reads back as an empty string.
  EXPECT_EQ(TextOf(lv, 1, 1), "");

  LVCOLUMNA c{};
  char buf[32];
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  c.pszText = buf;
  c.cchTextMax = sizeof buf;
  ASSERT_TRUE(SendMessageA(lv, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&c)));
  EXPECT_STREQ(buf, "Size");
  EXPECT_EQ(c.cx, 60);
  EXPECT_EQ(c.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);

  // Auto-sizing follows the widest text; the header follows the column.
  ASSERT_TRUE(ListView_SetColumnWidth(lv, 2, LVSCW_AUTOSIZE));
  int w = ListView_GetColumnWidth(lv, 2);
  int textW = static_cast<int>(SendMessageA(lv, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>("C source")));
  EXPECT_GT(w, textW);
  // The column is the text plus some padding. The 30-pixel allowance leaves the exact padding open
  // but still catches a column sized from something much wider.
  EXPECT_LT(w, textW + 30);
  HDITEMA hi{};
  hi.mask = HDI_WIDTH;
  Header_GetItem(header, 2, &hi);
  EXPECT_EQ(hi.cxy, w);

  // Deleting a column takes its sub-item texts with it.
  ASSERT_TRUE(SendMessageA(lv, LVM_DELETECOLUMN, 1, 0));
  // Column 2 has moved down to index 1, so its text must now be found there in place of the
  // deleted "1200".
  EXPECT_EQ(TextOf(lv, 0, 1), "C source");
  EXPECT_EQ(Header_GetItemCount(header), 2);

  // LVS_NOCOLUMNHEADER hides the header; rows start at the top.
  HWND bare = Make(LVS_REPORT | LVS_NOCOLUMNHEADER);
  Columns(bare);
  Add(bare, "x", 0);
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(bare, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 0);
  EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(SendMessageA(bare, LVM_GETHEADER, 0, 0))));
}

// The direction is 1 or -1 and flips the order: for 3 and 1 the comparison gives 1, and with -1 it
// becomes -1, so 3 sorts first. Comparing instead of subtracting avoids overflow when an LPARAM
// difference is narrowed to int.
int CALLBACK ByParam(LPARAM a, LPARAM b, LPARAM direction) {
  return static_cast<int>(direction * (a < b ? -1 : a > b ? 1 : 0));
}

TEST_F(ListViewTest, SortItemsWithACallbackKeepsFocusOnTheItem) {
  HWND lv = Make(LVS_REPORT);
  Columns(lv);
  const char* names[] = {"c", "a", "d", "b"};
  LPARAM params[] = {3, 1, 4, 2};
  for (int i = 0; i < 4; ++i) Add(lv, names[i], params[i]);
  // Item 2 is "d" with parameter 4, the largest. Its focus and selection must travel with it, to
  // index 3 in ascending order and to index 0 in descending order.
  ListView_SetItemState(lv, 2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  ASSERT_TRUE(ListView_SortItems(lv, ByParam, 1));
  EXPECT_EQ(Labels(lv), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 3);
  ListView_SortItems(lv, ByParam, -1);
  EXPECT_EQ(Labels(lv), (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_EQ(Selected(lv), (std::vector<int>{0}));
}

// The mixed case matters: "Banana" belongs between "apple" and "cherry" only when case is ignored,
// since a plain byte comparison would put the capital B first. Without a sort style the items keep
// the order in which they were added.
TEST_F(ListViewTest, SortedStylesInsertInOrder) {
  struct Case {
    DWORD style;
    std::vector<std::string> expect;
  } cases[] = {
      {LVS_SORTASCENDING, {"apple", "Banana", "cherry"}},
      {LVS_SORTDESCENDING, {"cherry", "Banana", "apple"}},
      {0, {"cherry", "apple", "Banana"}},
  };
  for (const Case& c : cases) {
    HWND lv = Make(LVS_REPORT | c.style);
    Columns(lv);
    Add(lv, "cherry", 0);
    Add(lv, "apple", 0);
    Add(lv, "Banana", 0);
    EXPECT_EQ(Labels(lv), c.expect) << c.style;
    DestroyWindow(lv);
  }
}

// The steps build on one another, because each click or key starts from the selection, focus and
// anchor left by the one before. Reordering them changes the expected lists.
TEST_F(ListViewTest, MouseAndKeyboardSelectionWithRefusals) {
  HWND lv = Make(LVS_REPORT | LVS_SHOWSELALWAYS);
  Columns(lv);
  for (int i = 0; i < 6; ++i) Add(lv, ("item " + std::to_string(i)).c_str(), i);
  Pump();
  // Creating and filling the control has already sent notifications; dropping them makes the
  // counts below reflect the mouse and keyboard input.
  parent_.notes.clear();

  Click(At(lv, 1));
  Pump();
  EXPECT_EQ(Selected(lv), (std::vector<int>{1}));
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 1);
  EXPECT_EQ(GetFocus(), lv);
  EXPECT_EQ(parent_.Count(NM_CLICK), 1);
  EXPECT_EQ(parent_.Count(NM_SETFOCUS), 1);

  Click(At(lv, 3), kLeft, kCtrl);
  Pump();
  EXPECT_EQ(Selected(lv), (std::vector<int>{1, 3}));

  Click(At(lv, 4), kLeft, kShift);  // from the anchor (3) to 4
  Pump();
  EXPECT_EQ(Selected(lv), (std::vector<int>{3, 4}));

  Click(At(lv, 3), kLeft, kCtrl);  // toggles off
  Pump();
  EXPECT_EQ(Selected(lv), (std::vector<int>{4}));

  Key(VK_DOWN);  // from the focus, which the last click left on 3
  Pump();
  EXPECT_EQ(Selected(lv), (std::vector<int>{4}));
  // Down moves the focus from 4 to 5 and makes 5 the anchor. The two shifted Ups then stretch the
  // range to 4 and to 3, which gives 3, 4 and 5.
  Key(VK_DOWN);
  Key(VK_UP, kShift);
  Key(VK_UP, kShift);
  Pump();
  EXPECT_EQ(Selected(lv), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(ListView_GetSelectedCount(lv), 3u);
  Key(VK_HOME);
  Pump();
  EXPECT_EQ(Selected(lv), (std::vector<int>{0}));
  EXPECT_GE(parent_.Count(LVN_KEYDOWN), 4);

  // The parent refuses to let item 2 be selected: a click leaves the selection elsewhere.
  parent_.onNotify = [](NMHDR* nm, LRESULT& answer) {
    auto* lvn = reinterpret_cast<NMLISTVIEW*>(nm);
    // Only the change that would select item 2 is vetoed. The removal of the selection from item 0
    // must still pass, or the list would not end up empty.
    if (nm->code == LVN_ITEMCHANGING && lvn->iItem == 2 && (lvn->uNewState & LVIS_SELECTED)) {
      answer = TRUE;
      return true;
    }
    return false;
  };
  parent_.notes.clear();
  Click(At(lv, 2));
  Pump();
  EXPECT_EQ(Selected(lv), std::vector<int>{});
  // Home had left item 0 selected. The click deselects it and the veto stops item 2, so there is
  // one recorded change and no "2:+". Both attempts were announced beforehand with
  // LVN_ITEMCHANGING, hence at least two of those.
  EXPECT_EQ(SelChanges(), (std::vector<std::string>{"0:-"}));
  EXPECT_GE(parent_.Count(LVN_ITEMCHANGING), 2);

  // Clicking below the items clears the selection.
  parent_.onNotify = nullptr;
  // Nothing is selected after the refused click, so item 5 is selected first; otherwise the empty
  // result at the end would prove nothing. The point at y = 190 is near the bottom of the
  // 200-pixel window, below the six rows.
  Click(At(lv, 5));
  Pump();
  Click(ClientPoint(lv, 50, 190));
  Pump();
  EXPECT_EQ(Selected(lv), std::vector<int>{});
}

// Ctrl and Shift must not extend the selection under LVS_SINGLESEL: the clicks move it from 0 to 2
// and then to 3.
TEST_F(ListViewTest, SingleSelectionKeepsOneItem) {
  HWND lv = Make(LVS_LIST | LVS_SINGLESEL);
  for (int i = 0; i < 4; ++i) Add(lv, ("n" + std::to_string(i)).c_str(), i);
  Click(At(lv, 0));
  Click(At(lv, 2), kLeft, kCtrl);
  Click(At(lv, 3), kLeft, kShift);
  Pump();
  EXPECT_EQ(Selected(lv), (std::vector<int>{3}));
  // The rule also holds for a state set by message: selecting item 1 takes the selection away from
  // item 3.
  ListView_SetItemState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(lv), (std::vector<int>{1}));
}

TEST_F(ListViewTest, DisplayInfoCallbacksSupplyTextAndImages) {
  HWND lv = Make(LVS_REPORT);
  Columns(lv);
  // Counts the requests per sub-item. Key 100 matches no column here and is used by the second
  // handler to count its own calls.
  std::map<int, int> asked;
  parent_.onNotify = [&](NMHDR* nm, LRESULT&) {
    if (nm->code != LVN_GETDISPINFOA) return false;
    auto* di = reinterpret_cast<NMLVDISPINFOA*>(nm);
    ++asked[di->item.iSubItem];
    if (di->item.mask & LVIF_TEXT) {
      // The text encodes who asked, so a mixed-up item or column shows at once: parameter 42 and
      // sub-item 2 give "cb42.2".
      std::string s = "cb" + std::to_string(di->item.lParam) + "." + std::to_string(di->item.iSubItem);
      // lstrcpynA stops at the size the control announced and counts the terminator in it, so a
      // longer text is cut instead of running past the buffer.
      lstrcpynA(di->item.pszText, s.c_str(), di->item.cchTextMax);
    }
    if (di->item.mask & LVIF_IMAGE) di->item.iImage = 7;
    return false;
  };
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  it.pszText = LPSTR_TEXTCALLBACKA;
  it.iImage = I_IMAGECALLBACK;
  it.lParam = 42;
  ASSERT_EQ(ListView_InsertItem(lv, &it), 0);
  ListView_SetItemText(lv, 0, 2, LPSTR_TEXTCALLBACKA);
  EXPECT_EQ(TextOf(lv, 0), "cb42.0");
  EXPECT_EQ(TextOf(lv, 0, 2), "cb42.2");
  LVITEMA get{};
  get.mask = LVIF_IMAGE;
  get.iItem = 0;
  ASSERT_TRUE(ListView_GetItem(lv, &get));
  EXPECT_EQ(get.iImage, 7);

  // Painting asks too.
  asked.clear();
  // UpdateWindow paints before it returns once the window is invalid, so the requests can be
  // counted without pumping messages.
  InvalidateRect(lv, nullptr, TRUE);
  UpdateWindow(lv);
  // Columns 0 and 2 hold callback texts. Column 1 was left unset, so no expectation is placed on
  // it.
  EXPECT_GE(asked[0], 1);
  EXPECT_GE(asked[2], 1);

  // LVIF_DI_SETITEM keeps the answer: the parent is not asked again.
  parent_.onNotify = [&](NMHDR* nm, LRESULT&) {
    if (nm->code != LVN_GETDISPINFOA) return false;
    auto* di = reinterpret_cast<NMLVDISPINFOA*>(nm);
    ++asked[100];
    lstrcpynA(di->item.pszText, "kept", di->item.cchTextMax);
    di->item.mask |= LVIF_DI_SETITEM;
    return false;
  };
  asked.clear();
  // The first read asks the parent and stores "kept" in the item; the second is served from the
  // stored text, which leaves the count at 1.
  EXPECT_EQ(TextOf(lv, 0), "kept");
  EXPECT_EQ(TextOf(lv, 0), "kept");
  EXPECT_EQ(asked[100], 1);
}

TEST_F(ListViewTest, HitTestingInReportView) {
  HWND lv = Make(LVS_REPORT);
  Columns(lv);
  for (int i = 0; i < 3; ++i) Add(lv, "entry", i);
  RECT r1{};
  r1.left = LVIR_BOUNDS;
  SendMessageA(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  // The middle of row 1 keeps y clear of the row's edges, so in the cases that use it x alone
  // decides the result.
  int midY = (r1.top + r1.bottom) / 2;
  // The columns end at x = 240, so 270 is beyond them yet inside the 300-pixel window and counts
  // as nowhere. In the same way y = 180 is empty space inside the window, while y = 250 is past
  // its 200-pixel height and is reported as below.
  struct Case {
    POINT pt;
    int item;
    UINT flags;
  } cases[] = {
      {{10, midY}, 1, LVHT_ONITEMLABEL},
      {{150, midY}, 1, LVHT_ONITEMLABEL},  // a sub-item's cell
      {{270, midY}, -1, LVHT_NOWHERE},     // right of the last column
      {{10, 180}, -1, LVHT_NOWHERE},       // below the items
      {{10, 250}, -1, LVHT_BELOW},
      {{-5, midY}, -1, LVHT_TOLEFT},
  };
  for (const Case& c : cases) {
    LVHITTESTINFO ht{};
    ht.pt = c.pt;
    EXPECT_EQ(ListView_HitTest(lv, &ht), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(ht.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
}

TEST_F(ListViewTest, InsertDeleteNotifications) {
  HWND lv = Make(LVS_REPORT);
  Columns(lv);
  Add(lv, "a", 10);
  Add(lv, "b", 11);
  Add(lv, "c", 12);
  EXPECT_EQ(parent_.Count(LVN_INSERTITEM), 3);
  ASSERT_TRUE(ListView_DeleteItem(lv, 1));
  // The parameter identifies the deleted item by its own data: 11 belongs to "b", so the
  // notification must describe the item as it was before removal.
  EXPECT_EQ(parent_.Last<NMLISTVIEW>(LVN_DELETEITEM).lParam, 11);
  EXPECT_EQ(Labels(lv), (std::vector<std::string>{"a", "c"}));

  // Answering LVN_DELETEALLITEMS with TRUE spares the per-item notifications.
  parent_.notes.clear();
  // With no handler answering, the control announces the whole deletion once and then reports each
  // of the two remaining items.
  ListView_DeleteAllItems(lv);
  EXPECT_EQ(parent_.Count(LVN_DELETEALLITEMS), 1);
  EXPECT_EQ(parent_.Count(LVN_DELETEITEM), 2);
  Add(lv, "x", 0);
  Add(lv, "y", 0);
  parent_.notes.clear();
  parent_.onNotify = [](NMHDR* nm, LRESULT& a) {
    a = TRUE;
    // The answer is set for every notification but claimed only for LVN_DELETEALLITEMS, so the
    // others keep their usual result.
    return nm->code == LVN_DELETEALLITEMS;
  };
  ListView_DeleteAllItems(lv);
  EXPECT_EQ(parent_.Count(LVN_DELETEITEM), 0);
  EXPECT_EQ(ListView_GetItemCount(lv), 0);
}

// A search begins after the start index and ignores case. LVFI_STRING needs the whole label, so
// "main" finds nothing, while the partial "ma" matches items 0, 1 and 3. Starting from 3 there is
// nothing left, unless LVFI_WRAP carries the search round to item 0.
TEST_F(ListViewTest, FindAndNextItem) {
  HWND lv = Make(LVS_LIST);
  const char* names[] = {"main.c", "Makefile", "util.c", "main.h"};
  // Parameters run from 100 to 103, so a search for 103 finds item 3 and one for 99 finds nothing.
  for (int i = 0; i < 4; ++i) Add(lv, names[i], 100 + i);
  struct Case {
    UINT flags;
    const char* text;
    LPARAM param;
    int start;
    int expect;
  } cases[] = {
      {LVFI_STRING, "UTIL.C", 0, -1, 2},    {LVFI_STRING, "main", 0, -1, -1},
      {LVFI_PARTIAL, "ma", 0, -1, 0},       {LVFI_PARTIAL, "ma", 0, 0, 1},
      {LVFI_PARTIAL, "ma", 0, 3, -1},       {LVFI_PARTIAL | LVFI_WRAP, "ma", 0, 3, 0},
      {LVFI_PARAM, nullptr, 103, -1, 3},    {LVFI_PARAM, nullptr, 99, -1, -1},
  };
  for (const Case& c : cases) {
    LVFINDINFOA fi{};
    fi.flags = c.flags;
    fi.psz = c.text;
    fi.lParam = c.param;
    EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, c.start, reinterpret_cast<LPARAM>(&fi)), c.expect)
        << (c.text ? c.text : "param") << " from " << c.start;
  }
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_ALL), 0);
  EXPECT_EQ(ListView_GetNextItem(lv, 3, LVNI_ALL), -1);
  ListView_SetItemState(lv, 2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);
  // In this list view the items run down the column, so the neighbour below item 0 is 1 and the
  // one above item 1 is 0.
  EXPECT_EQ(ListView_GetNextItem(lv, 0, LVNI_BELOW), 1);
  EXPECT_EQ(ListView_GetNextItem(lv, 1, LVNI_ABOVE), 0);
}

TEST_F(ListViewTest, ColumnClickThroughTheHeader) {
  HWND lv = Make(LVS_REPORT);
  Columns(lv);
  Add(lv, "a", 0);
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  Pump();
  // x = 130 falls inside column 1, which spans 100 to 160, and stays well away from the dividers,
  // where a press would start a resize.
  Click(ClientPoint(header, 130, 5));
  Pump();
  ASSERT_EQ(parent_.Count(LVN_COLUMNCLICK), 1);
  EXPECT_EQ(parent_.Last<NMLISTVIEW>(LVN_COLUMNCLICK).iSubItem, 1);
  // Dragging the header's divider resizes the column.
  cc2test::DragPumped(ClientPoint(header, 100, 5), ClientPoint(header, 140, 5), 2);
  Pump();
  // The divider at x = 100 moved 40 pixels to the right, so column 0 grew from 100 to 140.
  EXPECT_EQ(ListView_GetColumnWidth(lv, 0), 140);
  EXPECT_GE(parent_.Count(HDN_ENDTRACKA), 1);
}

TEST_F(ListViewTest, DragDoubleClickRightClickAndReturn) {
  HWND lv = Make(LVS_REPORT);
  Columns(lv);
  for (int i = 0; i < 3; ++i) Add(lv, "row", i);
  Pump();
  POINT p = At(lv, 0);
  // The pointer travels 30 pixels across and 40 down with the button held, enough to count as a
  // drag. The same press must then not be reported as a click too.
  cc2test::DragPumped(p, POINT{p.x + 30, p.y + 40}, 4);
  Pump();
  ASSERT_EQ(parent_.Count(LVN_BEGINDRAG), 1);
  EXPECT_EQ(parent_.Last<NMLISTVIEW>(LVN_BEGINDRAG).iItem, 0);
  EXPECT_EQ(parent_.Count(NM_CLICK), 0);

  cc2test::Later();
  DoubleClick(At(lv, 1));
  Pump();
  EXPECT_EQ(parent_.Count(NM_DBLCLK), 1);
  cc2test::Later();
  Click(At(lv, 2), kRight);
  Pump();
  EXPECT_EQ(parent_.Count(NM_RCLICK), 1);
  // A right click selects the row under it as well as sending NM_RCLICK.
  EXPECT_EQ(Selected(lv), (std::vector<int>{2}));
  Key(VK_RETURN);
  Pump();
  EXPECT_EQ(parent_.Count(NM_RETURN), 1);
}

TEST_F(ListViewTest, LabelEditing) {
  WNDCLASSA wc;
  // Label editing creates a window of class "Edit", so where that class isn't registered the test
  // is skipped rather than failed.
  if (!GetClassInfoA(nullptr, "Edit", &wc)) GTEST_SKIP() << "no Edit class yet";
  HWND lv = Make(LVS_REPORT | LVS_EDITLABELS);
  Columns(lv);
  Add(lv, "old", 0);
  Add(lv, "other", 1);
  bool accept = true;
  std::string seen;
  parent_.onNotify = [&](NMHDR* nm, LRESULT& a) {
    if (nm->code == LVN_ENDLABELEDITA) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(nm);
      // A cancelled edit arrives with a null text, and building a std::string from null is
      // undefined, so it is replaced by a visible marker.
      seen = di->item.pszText ? di->item.pszText : "(null)";
      // For LVN_ENDLABELEDITA the answer decides whether the new text is kept. The variable is
      // captured by reference, so a later change to it alters the reply without a new handler.
      a = accept;
      return true;
    }
    return false;
  };
  HWND e = ListView_EditLabel(lv, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ListView_GetEditControl(lv), e);
  EXPECT_EQ(parent_.Count(LVN_BEGINLABELEDITA), 1);
  SetWindowTextA(e, "renamed");
  // The editor takes the focus when it opens, so the key goes to the edit and not to the list
  // view.
  Key(VK_RETURN);
  Pump();
  EXPECT_EQ(seen, "renamed");
  EXPECT_EQ(TextOf(lv, 0), "renamed");
  EXPECT_EQ(ListView_GetEditControl(lv), nullptr);
  EXPECT_FALSE(IsWindow(e));

  // Esc cancels: the parent hears a null text and nothing changes.
  e = ListView_EditLabel(lv, 1);
  ASSERT_NE(e, nullptr);
  SetWindowTextA(e, "nope");
  Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(seen, "(null)");
  EXPECT_EQ(TextOf(lv, 1), "other");

  // The parent may refuse the new text.
  accept = false;
  e = ListView_EditLabel(lv, 1);
  SetWindowTextA(e, "refused");
  Key(VK_RETURN);
  Pump();
  EXPECT_EQ(TextOf(lv, 1), "other");

  // A second click on the label of the focused item starts editing once the double-click time
  // has passed without a second click.
  Click(At(lv, 1));
  cc2test::Later();
  EXPECT_EQ(ListView_GetEditControl(lv), nullptr);
  Click(At(lv, 1));
  Pump();
  // The second click must not open the editor at once, since it could still turn into a double
  // click. Moving the clock 10 ms past the double-click time lets the wait run out.
  EXPECT_EQ(ListView_GetEditControl(lv), nullptr);
  Advance(GetDoubleClickTime() + 10);
  ASSERT_NE(ListView_GetEditControl(lv), nullptr);
  Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(ListView_GetEditControl(lv), nullptr);
}

TEST_F(ListViewTest, IconViewsPlaceAndArrange) {
  HWND lv = Make(LVS_ICON | LVS_AUTOARRANGE, 300, 200);
  for (int i = 0; i < 5; ++i) Add(lv, "icon", i);
  POINT p0{}, p1{};
  SendMessageA(lv, LVM_GETITEMPOSITION, 0, reinterpret_cast<LPARAM>(&p0));
  SendMessageA(lv, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&p1));
  // Automatic arrangement fills a row from left to right, so the first two icons share their y and
  // the second lies further right.
  EXPECT_EQ(p0.y, p1.y);
  EXPECT_GT(p1.x, p0.x);

  HWND free = Make(LVS_SMALLICON);
  for (int i = 0; i < 3; ++i) Add(free, "s", i);
  // Without automatic arrangement the item must stay at exactly the position it is given.
  ASSERT_TRUE(SendMessageA(free, LVM_SETITEMPOSITION, 2, MAKELPARAM(150, 120)));
  POINT p{};
  SendMessageA(free, LVM_GETITEMPOSITION, 2, reinterpret_cast<LPARAM>(&p));
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 120);
  LVHITTESTINFO ht{};
  // The point is aimed at the label: a few pixels in from the item's left edge plus half the
  // text's width, and slightly below its top.
  ht.pt = POINT{p.x + 4 + static_cast<int>(SendMessageA(free, LVM_GETSTRINGWIDTHA, 0, (LPARAM) "s")) / 2, p.y + 5};
  EXPECT_EQ(ListView_HitTest(free, &ht), 2);
  RECT vr{};
  ASSERT_TRUE(SendMessageA(free, LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&vr)));
  EXPECT_GE(vr.bottom, 120);
  ASSERT_TRUE(SendMessageA(free, LVM_ARRANGE, LVA_DEFAULT, 0));
  SendMessageA(free, LVM_GETITEMPOSITION, 2, reinterpret_cast<LPARAM>(&p));
  // Three small items fit in one row, so arranging brings the moved item back from y = 120 to the
  // top.
  EXPECT_EQ(p.y, 0);
  POINT origin{};
  EXPECT_TRUE(SendMessageA(free, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin)));
  HWND report = Make(LVS_REPORT);
  // The view origin exists only in the icon views, so the same message has to fail in report view.
  EXPECT_FALSE(SendMessageA(report, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin)));
}

TEST_F(ListViewTest, ScrollingAndVisibility) {
  HWND lv = Make(LVS_REPORT, 300, 120);
  Columns(lv);
  for (int i = 0; i < 40; ++i) Add(lv, ("line " + std::to_string(i)).c_str(), i);
  int per = static_cast<int>(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  EXPECT_GT(per, 2);
  EXPECT_LT(per, 10);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
  ASSERT_TRUE(ListView_EnsureVisible(lv, 30, FALSE));
  // Scrolling stops as soon as row 30 is the last full row. With 6 rows per page the top index is
  // 30 - 6 + 1 = 25.
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 30 - per + 1);
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(lv, LVM_GETITEMRECT, 30, reinterpret_cast<LPARAM>(&r));
  RECT c;
  GetClientRect(lv, &c);
  EXPECT_LE(r.bottom, c.bottom);
  int rowH = r.bottom - r.top;
  // Report view takes the vertical distance in pixels, so three rows back is three row heights;
  // with 6 rows per page the top goes from 25 to 22.
  SendMessageA(lv, LVM_SCROLL, 0, -3 * rowH);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 30 - per + 1 - 3);
  SetFocus(lv);
  Key(VK_END);
  Pump();
  // End brings the last row to the bottom of the page: with 40 items and 6 per page the top index
  // is 34.
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 40 - per);
  SendMessageA(lv, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListViewTest, OwnerDataAsksForEverything) {
  HWND lv = Make(LVS_REPORT | LVS_OWNERDATA);
  Columns(lv);
  // The control stores no item texts in this mode, so the handler makes each one from the index,
  // and item 999 reads "virtual 999".
  parent_.onNotify = [](NMHDR* nm, LRESULT&) {
    if (nm->code != LVN_GETDISPINFOA) return false;
    auto* di = reinterpret_cast<NMLVDISPINFOA*>(nm);
    if (di->item.mask & LVIF_TEXT)
      lstrcpynA(di->item.pszText, ("virtual " + std::to_string(di->item.iItem)).c_str(), di->item.cchTextMax);
    return false;
  };
  SendMessageA(lv, LVM_SETITEMCOUNT, 1000, 0);
  EXPECT_EQ(ListView_GetItemCount(lv), 1000);
  EXPECT_EQ(TextOf(lv, 999), "virtual 999");
  // Selection is remembered by the control itself: the handler supplies no state, yet the search
  // still finds item 500.
  ListView_SetItemState(lv, 500, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 500);
  ListView_EnsureVisible(lv, 700, FALSE);
  EXPECT_GT(SendMessageA(lv, LVM_GETTOPINDEX, 0, 0), 600);
}

// An image list of one solid colour per image.
HIMAGELIST SolidImages(int size, std::vector<COLORREF> colours) {
  HIMAGELIST il = ImageList_Create(size, size, ILC_COLOR24, static_cast<int>(colours.size()), 1);
  HDC screen = GetDC(nullptr);
  for (COLORREF c : colours) {
    HBITMAP bm = CreateCompatibleBitmap(screen, size, size);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT r{0, 0, size, size};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(mem, &r, b);
    DeleteObject(b);
    // The bitmap has to leave the memory DC before ImageList_Add, which can't use a bitmap that is
    // still selected into one.
    SelectObject(mem, old);
    DeleteDC(mem);
    ImageList_Add(il, bm, nullptr);
    // ImageList_Add copies the pixels, so the source bitmap can be deleted straight away.
    DeleteObject(bm);
  }
  ReleaseDC(nullptr, screen);
  return il;
}

TEST_F(ListViewTest, ImagesAreDrawnFromTheViewsList) {
  HIMAGELIST small = SolidImages(16, {RGB(255, 0, 0), RGB(0, 0, 255)});
  HIMAGELIST big = SolidImages(32, {RGB(0, 160, 0)});
  HWND lv = Make(LVS_REPORT);
  Columns(lv);
  // The message returns the list set before, which is null the first time.
  EXPECT_EQ(ListView_SetImageList(lv, small, LVSIL_SMALL), nullptr);
  ListView_SetImageList(lv, big, LVSIL_NORMAL);
  EXPECT_EQ(ListView_GetImageList(lv, LVSIL_SMALL), small);
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.pszText = const_cast<char*>("with image");
  it.iImage = 1;
  ListView_InsertItem(lv, &it);
  UpdateWindow(lv);
  RECT icon{};
  icon.left = LVIR_ICON;
  SendMessageA(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
  HDC dc = GetDC(lv);
  // Image 1 of the small list is blue, and 8 pixels in is the middle of a 16-pixel image, clear of
  // its edges.
  EXPECT_EQ(GetPixel(dc, icon.left + 8, (icon.top + icon.bottom) / 2), RGB(0, 0, 255));
  ReleaseDC(lv, dc);

  // The icon view draws from the normal list.
  SetWindowLongA(lv, GWL_STYLE, (GetWindowLongA(lv, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_ICON);
  it.iItem = 0;
  it.mask = LVIF_IMAGE;
  // The normal list holds a single image, so the index has to go from 1 to 0 before the icon view
  // can draw it.
  it.iImage = 0;
  ListView_SetItem(lv, &it);
  UpdateWindow(lv);
  icon.left = LVIR_ICON;
  SendMessageA(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
  dc = GetDC(lv);
  EXPECT_EQ(GetPixel(dc, icon.left + 16, icon.top + 16), RGB(0, 160, 0));
  ReleaseDC(lv, dc);
  DestroyWindow(lv);
  ImageList_Destroy(small);
  ImageList_Destroy(big);
}

TEST_F(ListViewTest, ReportViewSnapshot) {
  // This test needs a parent large enough for the whole control: it starts at 10,10 and measures
  // 330 by 170, which leaves a 20-pixel margin at the right and bottom.
  Parent big(360, 200);
  HWND lv = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS,
                            10, 10, 330, 170, big.hwnd, reinterpret_cast<HMENU>(5), nullptr, nullptr);
  Columns(lv);
  const char* rows[][3] = {{"main.cpp", "12 KB", "C++ source"},
                           {"main.h", "2 KB", "Header"},
                           {"resource.rc", "4 KB", "Resource script"},
                           {"project.mak", "1 KB", "Make file"}};
  for (int i = 0; i < 4; ++i) {
    Add(lv, rows[i][0], i);
    Sub(lv, i, 1, rows[i][1]);
    Sub(lv, i, 2, rows[i][2]);
  }
  // Applied to the last column, this width setting stretches it over the rest of the control.
  ListView_SetColumnWidth(lv, 2, LVSCW_AUTOSIZE_USEHEADER);
  // The selection is drawn in the highlight colour while the control has the focus, so the focus
  // must be set before the snapshot and the pixel checks.
  SetFocus(lv);
  ListView_SetItemState(lv, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  std::string path = cc2test::Snapshot(big.hwnd, "listview_report");
  // The selected row's label is drawn in the highlight colour.
  RECT r{};
  r.left = LVIR_LABEL;
  SendMessageA(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  HDC dc = GetDC(lv);
  // The point sits close to the label's top right corner, away from the letters. Twenty pixels
  // past the label the background must be plain again, because only the label is highlighted and
  // not the full row.
  EXPECT_EQ(GetPixel(dc, r.right - 3, r.top + 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, r.right + 20, r.top + 2), GetSysColor(COLOR_WINDOW));
  ReleaseDC(lv, dc);
}

}  // namespace
