// The "ListBox" control through its messages and the test driver's input.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/clock.h"
#include "listbox_fixture.h"
#include "pfi/uidriver.h"
#include "pftest.h"

namespace ui = pf::uidriver;

namespace listbox_test {

// Creates "ListBox" controls under a recording parent, drives them with messages and simulated
// input, then checks what the control answers and what the parent was told. ParentProc copies
// notifications and owner requests into the g_ vectors and takes its replies from g_compare,
// g_vkeyAnswer, g_measureHeight and g_listBrush. A test therefore sets those replies before the
// step that needs them, and clears the vectors between steps. SetUp empties the vectors for each
// test, and the fixture's helpers wrap the messages that add, read and click rows.
struct Note {
  int id;
  int code;
};
// The fields are copied out because the DRAWITEMSTRUCT is only good while its message is being
// handled.
struct Drawn {
  UINT item, action, state;
  RECT rc;
};

std::vector<Note> g_notes;
std::vector<MEASUREITEMSTRUCT> g_measured;
std::vector<Drawn> g_drawn;
std::vector<DELETEITEMSTRUCT> g_deleted;
std::vector<COMPAREITEMSTRUCT> g_compared;
std::vector<WPARAM> g_vkeys;
// Receives the two items' data and answers as WM_COMPAREITEM does: negative puts the first item
// ahead, positive behind, zero makes them equal.
std::function<int(ULONG_PTR, ULONG_PTR)> g_compare;
// Answers both key and character questions: -2 means the owner has dealt with it, -1 asks for the
// box's own handling, and zero or more is the row to go to.
std::function<LRESULT(WPARAM)> g_vkeyAnswer;
std::vector<HWND> g_ctlColor;
// SetUp leaves this alone, so a test that sets it has to put it back to null itself.
HBRUSH g_listBrush = nullptr;
// Read afresh at each WM_MEASUREITEM, so changing it between two additions gives rows of different
// heights.
UINT g_measureHeight = 20;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
      // Control notifications carry the control's handle in lp; menu and accelerator commands have
      // zero there and are not recorded. The code is taken as signed so that negative LBN_ values
      // compare equal to their constants.
      if (lp) g_notes.push_back(Note{LOWORD(wp), static_cast<short>(HIWORD(wp))});
      return 0;
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      mi->itemHeight = g_measureHeight + (mi->itemID == static_cast<UINT>(-1) ? 0 : 0);
      g_measured.push_back(*mi);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      g_drawn.push_back(Drawn{d->itemID, d->itemAction, d->itemState, d->rcItem});
      FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      return TRUE;
    }
    case WM_DELETEITEM: g_deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(lp)); return TRUE;
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
      g_compared.push_back(*c);
      // With no comparison set, any two items count as equal.
      return g_compare ? g_compare(c->itemData1, c->itemData2) : 0;
    }
    case WM_CTLCOLORLISTBOX:
      // Recorded before the brush is looked at, so the request is noted even when DefWindowProcA
      // supplies the brush.
      g_ctlColor.push_back(reinterpret_cast<HWND>(lp));
      if (g_listBrush) return reinterpret_cast<LRESULT>(g_listBrush);
      break;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      g_vkeys.push_back(wp);
      return g_vkeyAnswer ? g_vkeyAnswer(wp) : -1;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Keeps the order of arrival, so that one comparison checks which notifications came, how many and
// in what sequence.
std::vector<int> Codes() {
  std::vector<int> c;
  for (auto& n : g_notes) c.push_back(n.code);
  return c;
}

class ListBoxTest : public lbtest::ParentFixture {
 protected:
  void SetUp() override {
    MakeParent("ListTestParent", ParentProc, "Lists", 20, 20, 400, 300);
    // Cleared after the parent exists, so that nothing from its creation counts in the test.
    Clear();
    g_compare = nullptr;
    g_vkeyAnswer = nullptr;
    g_measureHeight = 20;
  }
  void TearDown() override {
    // The parent goes first and takes its list boxes with it; the answer functions stay in place
    // until their last messages have been handled.
    ParentFixture::TearDown();
    g_compare = nullptr;
    g_vkeyAnswer = nullptr;
  }
  void Clear() {
    g_notes.clear();
    g_measured.clear();
    g_drawn.clear();
    g_deleted.clear();
    g_compared.clear();
    g_vkeys.clear();
    g_ctlColor.clear();
  }
  // For a child window the menu argument is the control id. The default 7 is what tests look for
  // in Note::id and CtlID. Without LBS_NOINTEGRALHEIGHT the box may end up lower than `h`, since
  // it is cut to whole rows.
  HWND Make(DWORD style, int w = 150, int h = 100, int id = 7) {
    HWND lb = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent_,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    EXPECT_TRUE(lb);
    ui::Pump();
    return lb;
  }
  void Add(HWND lb, std::initializer_list<const char*> items) {
    for (const char* s : items) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  // LB_GETTEXT takes no buffer size, so test strings must stay under 256 characters. The zeroed
  // buffer gives an empty string when the row does not exist.
  std::string Text(HWND lb, int i) {
    char buf[256] = {};
    SendMessageA(lb, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  std::vector<std::string> Texts(HWND lb) {
    std::vector<std::string> t;
    int n = static_cast<int>(SendMessageA(lb, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) t.push_back(Text(lb, i));
    return t;
  }
  // At most 64 rows are fetched. A single-selection box answers LB_ERR, which is negative and
  // becomes an empty list.
  std::vector<int> Selected(HWND lb) {
    int buf[64];
    int n = static_cast<int>(SendMessageA(lb, LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(buf)));
    return std::vector<int>(buf, buf + std::max(n, 0));
  }
  // The screen point in the middle of a row.
  POINT Row(HWND lb, int i) {
    RECT r;
    SendMessageA(lb, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    // The row's rectangle is in client coordinates: row 2 of 20-pixel rows spans 40 to 60, so the
    // point is at y = 50.
    return ui::ClientPoint(lb, 20, (r.top + r.bottom) / 2);
  }
  void ClickRow(HWND lb, int i, UINT mods = ui::kNone) {
    ui::Click(Row(lb, i), ui::kLeft, mods);
    ui::Pump();
  }
};

TEST_F(ListBoxTest, SortedBoxesInsertInOrderWithoutRegardToCase) {
  HWND lb = Make(LBS_SORT | LBS_NOTIFY);
  Add(lb, {"pear", "Banana", "apple", "Cherry", "banana2"});
  EXPECT_EQ((std::vector<std::string>{"apple", "Banana", "banana2", "Cherry", "pear"}), Texts(lb));
  EXPECT_EQ(1, SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("APPLE")));  // equal: after the first
  // An inserted string goes where it is told, sorted or not.
  EXPECT_EQ(0, SendMessageA(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zebra")));
  EXPECT_EQ("zebra", Text(lb, 0));
  // Seven rows stand here: the first five, "APPLE" and "zebra". Index 99 is past the end and
  // refused, whereas -1 appends and answers the new index 7.
  EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")));
  EXPECT_EQ(7, SendMessageA(lb, LB_INSERTSTRING, -1, reinterpret_cast<LPARAM>("end")));
  EXPECT_EQ(3, SendMessageA(lb, LB_GETTEXTLEN, 7, 0));
  EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_GETTEXTLEN, 8, 0));
  EXPECT_EQ(7, SendMessageA(lb, LB_DELETESTRING, 7, 0));  // answers the count left
  EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_DELETESTRING, 7, 0));
  EXPECT_TRUE(g_notes.empty());  // changes by messages are not notified
}

TEST_F(ListBoxTest, FindingIgnoresCaseAndWrapsFromTheStartIndex) {
  HWND lb = Make(0);
  Add(lb, {"alpha", "Beta", "ALPHA", "alphabet", "gamma"});
  // A search begins at the row after `start` and wraps round to end on `start` itself. From 2,
  // "Alpha" tries rows 3 and 4 and then matches row 0; from 0 it finds row 2 first. A start of -1
  // begins at the top.
  struct Case {
    UINT msg;
    int start;
    const char* key;
    LRESULT want;
  } cases[] = {
      {LB_FINDSTRINGEXACT, -1, "alpha", 0}, {LB_FINDSTRINGEXACT, 0, "alpha", 2}, {LB_FINDSTRINGEXACT, 2, "Alpha", 0},
      {LB_FINDSTRINGEXACT, -1, "BETA", 1},  {LB_FINDSTRINGEXACT, -1, "alph", LB_ERR},
      {LB_FINDSTRING, 2, "ALPH", 3},        {LB_FINDSTRING, 3, "alph", 0},   {LB_FINDSTRING, -1, "g", 4},
      {LB_FINDSTRING, -1, "delta", LB_ERR}, {LB_FINDSTRING, 99, "alpha", 0},  // a start past the end: from the top
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, SendMessageA(lb, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.key)))
        << c.key << " from " << c.start;
  // Selecting matches by prefix and without regard to case, so "b" lands on "Beta" in row 1.
  EXPECT_EQ(1, SendMessageA(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("b")));
  EXPECT_EQ(1, SendMessageA(lb, LB_GETCURSEL, 0, 0));
  // Item data is pointer-wide.
  LPARAM big = static_cast<LPARAM>(0x123456789ABCLL);
  EXPECT_EQ(LB_OKAY, SendMessageA(lb, LB_SETITEMDATA, 4, big));
  EXPECT_EQ(big, SendMessageA(lb, LB_GETITEMDATA, 4, 0));
  EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_SETITEMDATA, 5, big));
}

TEST_F(ListBoxTest, OwnerSortedBoxAsksTheOwnerForTheOrder) {
  // The owner orders by item data, largest first.
  g_compare = [](ULONG_PTR a, ULONG_PTR b) { return a > b ? -1 : a < b ? 1 : 0; };
  // Without LBS_HASSTRINGS the lParam of LB_ADDSTRING is stored as the item's data, not read as a
  // pointer to text.
  HWND lb = Make(LBS_OWNERDRAWFIXED | LBS_SORT);
  for (ULONG_PTR v : {5, 1, 9, 3, 7}) SendMessageA(lb, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
  std::vector<ULONG_PTR> order;
  for (int i = 0; i < 5; ++i) order.push_back(static_cast<ULONG_PTR>(SendMessageA(lb, LB_GETITEMDATA, i, 0)));
  EXPECT_EQ((std::vector<ULONG_PTR>{9, 7, 5, 3, 1}), order);
  // The first item, 5, has nothing to be compared with; the first question comes when 1 is added.
  ASSERT_FALSE(g_compared.empty());
  EXPECT_EQ(static_cast<UINT>(ODT_LISTBOX), g_compared[0].CtlType);
  EXPECT_EQ(7u, g_compared[0].CtlID);
  EXPECT_EQ(lb, g_compared[0].hwndItem);
  EXPECT_EQ(1u, g_compared[0].itemData1);  // the new item first
  // Without strings, LB_GETTEXT answers the item data; finding compares it.
  ULONG_PTR data = 0;
  EXPECT_EQ(static_cast<LRESULT>(sizeof data), SendMessageA(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&data)));
  EXPECT_EQ(7u, data);
  // The order is 9, 7, 5, 3, 1, so the value 3 is found at index 3.
  EXPECT_EQ(3, SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 3));

  // Removal, reset and destruction tell the owner of every item that goes.
  SendMessageA(lb, LB_DELETESTRING, 0, 0);
  ASSERT_EQ(1u, g_deleted.size());
  EXPECT_EQ(9u, g_deleted[0].itemData);
  EXPECT_EQ(0u, g_deleted[0].itemID);
  SendMessageA(lb, LB_RESETCONTENT, 0, 0);
  // One from the single deletion and four from the reset.
  EXPECT_EQ(5u, g_deleted.size());
  SendMessageA(lb, LB_ADDSTRING, 0, 42);
  g_deleted.clear();
  DestroyWindow(lb);
  ASSERT_EQ(1u, g_deleted.size());
  EXPECT_EQ(42u, g_deleted[0].itemData);
}

TEST_F(ListBoxTest, OwnerDrawnFixedRowsAreMeasuredOnceAndDrawnWhenVisible) {
  HWND lb = Make(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 150, 100);
  // Fixed rows share one height, so the question comes during creation, before there are any
  // items, and adding rows does not repeat it.
  ASSERT_EQ(1u, g_measured.size());
  EXPECT_EQ(static_cast<UINT>(ODT_LISTBOX), g_measured[0].CtlType);
  EXPECT_EQ(20, SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0));
  for (int i = 0; i < 12; ++i) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("row" + std::to_string(i)).c_str()));
  EXPECT_EQ(1u, g_measured.size());
  EXPECT_EQ("row2", Text(lb, 2));  // no LBS_SORT: the order they came in
  g_drawn.clear();
  InvalidateRect(lb, nullptr, TRUE);
  UpdateWindow(lb);
  ASSERT_EQ(5u, g_drawn.size());  // 100 pixels of 20-pixel rows
  for (UINT i = 0; i < 5; ++i) {
    EXPECT_EQ(i, g_drawn[i].item);
    EXPECT_EQ(static_cast<UINT>(ODA_DRAWENTIRE), g_drawn[i].action);
    EXPECT_EQ(static_cast<LONG>(20 * i), g_drawn[i].rc.top);
  }
  // A click redraws the row that changed with ODA_SELECT and ODS_SELECTED.
  g_drawn.clear();
  ClickRow(lb, 2);
  // The click may redraw other rows too, so the loop looks for one matching record instead of
  // checking the whole list.
  bool selectDrawn = false;
  for (auto& d : g_drawn)
    if (d.item == 2 && d.action == ODA_SELECT && (d.state & ODS_SELECTED)) selectDrawn = true;
  EXPECT_TRUE(selectDrawn);
  EXPECT_EQ(LB_OKAY, SendMessageA(lb, LB_SETITEMHEIGHT, 0, 25));
  EXPECT_EQ(25, SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0));
  // Row heights are limited to 255 pixels.
  EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_SETITEMHEIGHT, 0, 300));
}

TEST_F(ListBoxTest, OwnerDrawnVariableRowsAreMeasuredEach) {
  HWND lb = Make(LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS);
  g_measured.clear();
  // Each height has to be in place before its row is added, because a variable-height box asks
  // about a row when it is inserted.
  for (UINT h : {10u, 30u, 15u}) {
    g_measureHeight = h;
    SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  }
  ASSERT_EQ(3u, g_measured.size());
  EXPECT_EQ(2u, g_measured[2].itemID);
  EXPECT_EQ(30, SendMessageA(lb, LB_GETITEMHEIGHT, 1, 0));
  RECT r;
  SendMessageA(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  // The rows above are 10 and 30 pixels high, so row 2 starts at 40 and, being 15 high, ends at
  // 55.
  EXPECT_EQ(40, r.top);
  EXPECT_EQ(55, r.bottom);
}

TEST_F(ListBoxTest, MultipleSelectionByMouseAndKeyboard) {
  HWND lb = Make(LBS_MULTIPLESEL | LBS_NOTIFY);
  Add(lb, {"a", "b", "c", "d", "e"});
  ClickRow(lb, 1);
  ClickRow(lb, 3);
  EXPECT_EQ((std::vector<int>{1, 3}), Selected(lb));
  ClickRow(lb, 1);  // toggles
  EXPECT_EQ((std::vector<int>{3}), Selected(lb));
  // The last click left the caret on row 1; Down takes it to row 2, and Space then selects that
  // row beside row 3.
  ui::Key(VK_DOWN);  // the caret moves, the selection stays
  ui::Key(VK_SPACE);
  ui::Pump();
  EXPECT_EQ((std::vector<int>{2, 3}), Selected(lb));
  EXPECT_EQ(2, SendMessageA(lb, LB_GETSELCOUNT, 0, 0));
  EXPECT_EQ(2, SendMessageA(lb, LB_GETCARETINDEX, 0, 0));
  EXPECT_EQ(LB_ERR, SendMessageA(lb, LB_SETCURSEL, 1, 0));  // single-selection only
  // Index -1 applies the change to every row.
  SendMessageA(lb, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(5, SendMessageA(lb, LB_GETSELCOUNT, 0, 0));
  // First 3 and last 1 clear rows 1 to 3, which leaves 0 and 4 of the five selected.
  SendMessageA(lb, LB_SELITEMRANGEEX, 3, 1);  // backwards: deselects
  EXPECT_EQ((std::vector<int>{0, 4}), Selected(lb));
  SendMessageA(lb, LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 3));
  EXPECT_EQ((std::vector<int>{0, 2, 3, 4}), Selected(lb));
  EXPECT_EQ(1, SendMessageA(lb, LB_GETSEL, 2, 0));
  EXPECT_EQ(0, SendMessageA(lb, LB_GETSEL, 1, 0));
}

TEST_F(ListBoxTest, ExtendedSelectionWithShiftAndCtrl) {
  HWND lb = Make(LBS_EXTENDEDSEL | LBS_NOTIFY);
  Add(lb, {"a", "b", "c", "d", "e", "f"});
  ClickRow(lb, 1);
  // The plain click on row 1 set the anchor. Shift selects from the anchor to the clicked row and
  // leaves the anchor where it is.
  ClickRow(lb, 4, ui::kShift);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Selected(lb));
  EXPECT_EQ(1, SendMessageA(lb, LB_GETANCHORINDEX, 0, 0));
  ClickRow(lb, 2, ui::kCtrl);
  EXPECT_EQ((std::vector<int>{1, 3, 4}), Selected(lb));
  ClickRow(lb, 0);  // a plain click selects only that row
  EXPECT_EQ((std::vector<int>{0}), Selected(lb));
  // Row 0 is the anchor after the plain click, so two Shift+Down steps extend the selection from 0
  // to 2.
  ui::Key(VK_DOWN, ui::kShift);
  ui::Key(VK_DOWN, ui::kShift);
  ui::Pump();
  EXPECT_EQ((std::vector<int>{0, 1, 2}), Selected(lb));
  ui::Key(VK_END);
  ui::Pump();
  EXPECT_EQ((std::vector<int>{5}), Selected(lb));
  // A drag selects the range it covers.
  ui::Drag(Row(lb, 1), Row(lb, 3));
  ui::Pump();
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Selected(lb));
  // The box captures the mouse for the drag and must have let go once the button is up.
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(ListBoxTest, ClicksAndKeysNotifySelectionChangesAndDoubleClicks) {
  HWND lb = Make(LBS_NOTIFY);
  Add(lb, {"one", "two", "three", "four", "bat", "ball"});
  // Focus is given before the clicks so that LBN_SETFOCUS does not mix with the notifications
  // checked later.
  SetFocus(lb);
  ui::Pump();
  EXPECT_EQ((std::vector<int>{LBN_SETFOCUS}), Codes());
  g_notes.clear();
  ClickRow(lb, 1);
  EXPECT_EQ((std::vector<int>{LBN_SELCHANGE}), Codes());
  EXPECT_EQ(7, g_notes[0].id);
  g_notes.clear();
  pf::clock::Advance(1000);  // past the double-click time
  ClickRow(lb, 1);           // no change: nothing
  EXPECT_TRUE(g_notes.empty());
  pf::clock::Advance(1000);
  // The first press moves the selection to row 2 and the second reports the double click, hence
  // two codes in this order.
  ui::DoubleClick(Row(lb, 2));
  ui::Pump();
  EXPECT_EQ((std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}), Codes());
  g_notes.clear();
  ui::Key(VK_UP);
  ui::Pump();
  EXPECT_EQ(1, SendMessageA(lb, LB_GETCURSEL, 0, 0));
  EXPECT_EQ((std::vector<int>{LBN_SELCHANGE}), Codes());
  // A letter goes to the next row that starts with it.
  ui::Type("b");
  ui::Pump();
  // The search goes on from row 1 and meets "bat" in row 4. The second "b" starts after that row
  // and finds "ball" in row 5.
  EXPECT_EQ(4, SendMessageA(lb, LB_GETCURSEL, 0, 0));
  ui::Type("b");
  ui::Pump();
  EXPECT_EQ(5, SendMessageA(lb, LB_GETCURSEL, 0, 0));
  g_notes.clear();
  SendMessageA(lb, LB_SETCURSEL, 0, 0);
  EXPECT_TRUE(g_notes.empty());
  SetFocus(parent_);
  ui::Pump();
  EXPECT_EQ((std::vector<int>{LBN_KILLFOCUS}), Codes());
  EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTCHARS, SendMessageA(lb, WM_GETDLGCODE, 0, 0));
}

TEST_F(ListBoxTest, KeyboardInputGoesToTheOwnerFirst) {
  HWND lb = Make(LBS_WANTKEYBOARDINPUT);
  Add(lb, {"a", "b", "c", "d", "e", "f"});
  SendMessageA(lb, LB_SETCURSEL, 1, 0);
  SetFocus(lb);
  ui::Pump();
  g_vkeyAnswer = [](WPARAM wp) -> LRESULT {
    switch (LOWORD(wp)) {
      case VK_DOWN: return -2;  // handled by the owner
      case VK_NEXT: return 4;   // go to row 4
      default: return -1;       // the list box's own handling
    }
  };
  ui::Key(VK_DOWN);
  ui::Pump();
  // The answer -2 keeps the box from moving, so the selection is still the row set by
  // LB_SETCURSEL.
  EXPECT_EQ(1, SendMessageA(lb, LB_GETCURSEL, 0, 0));
  ASSERT_EQ(1u, g_vkeys.size());
  EXPECT_EQ(VK_DOWN, LOWORD(g_vkeys[0]));
  EXPECT_EQ(1, HIWORD(g_vkeys[0]));  // the caret
  ui::Key(VK_NEXT);
  ui::Pump();
  EXPECT_EQ(4, SendMessageA(lb, LB_GETCURSEL, 0, 0));
  ui::Key(VK_HOME);
  ui::Pump();
  EXPECT_EQ(0, SendMessageA(lb, LB_GETCURSEL, 0, 0));
  EXPECT_EQ(3u, g_vkeys.size());
}

TEST_F(ListBoxTest, OwnerDrawnBoxWithoutStringsAsksForCharacters) {
  HWND lb = Make(LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT);
  for (int i = 0; i < 5; ++i) SendMessageA(lb, LB_ADDSTRING, 0, 100 + i);
  SetFocus(lb);
  ui::Pump();
  // The same function answers for key codes and characters. Pressing the C key asks with the code
  // of 'C', which does not match, so only the character message leads to row 3.
  g_vkeyAnswer = [](WPARAM wp) -> LRESULT { return LOWORD(wp) == 'c' ? 3 : -1; };
  ui::Type("c");
  ui::Pump();
  EXPECT_EQ(3, SendMessageA(lb, LB_GETCURSEL, 0, 0));
  bool sawChar = false;
  for (WPARAM w : g_vkeys) sawChar |= LOWORD(w) == 'c';
  EXPECT_TRUE(sawChar);
}

TEST_F(ListBoxTest, TheListScrollsWithItsOwnScrollBar) {
  HWND lb = Make(WS_VSCROLL | LBS_NOTIFY, 150, 5 * 16 + 4);
  int ih = static_cast<int>(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0));
  RECT c;
  GetClientRect(lb, &c);
  EXPECT_EQ(0, c.bottom % ih);  // integral height
  for (int i = 0; i < 20; ++i) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item" + std::to_string(100 + i)).c_str()));
  EXPECT_TRUE(GetWindowLongA(lb, GWL_STYLE) & WS_VSCROLL);  // shown once there is something to scroll
  // Read again because the scroll bar, now shown, takes its width from the client area.
  GetClientRect(lb, &c);
  int rows = c.bottom / ih;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(lb, SB_VERT, &si));
  // The range is given in row indexes, so twenty rows run from 0 to 19, and the page is the number
  // of rows in view.
  EXPECT_EQ(19, si.nMax);
  EXPECT_EQ(static_cast<UINT>(rows), si.nPage);
  // The down arrow of the bar: one row.
  RECT w;
  GetWindowRect(lb, &w);
  POINT o{0, 0};
  ClientToScreen(lb, &o);
  // The bar lies just right of the client area; 8 pixels in and 4 up from the bottom is on its
  // down arrow.
  POINT down{o.x + c.right + 8, o.y + c.bottom - 4};
  ui::Click(down);
  ui::Pump();
  EXPECT_EQ(1, SendMessageA(lb, LB_GETTOPINDEX, 0, 0));
  EXPECT_EQ(1, GetScrollPos(lb, SB_VERT));
  // The thumb dragged to the end.
  ui::Drag(POINT{o.x + c.right + 8, o.y + 16 + 4}, POINT{o.x + c.right + 8, o.y + c.bottom + 40}, 1);
  ui::Pump();
  // The furthest top row is the one that still fills the page: with 5 rows in view it is 20 - 5 =
  // 15.
  EXPECT_EQ(20 - rows, SendMessageA(lb, LB_GETTOPINDEX, 0, 0));
  // Keys bring the caret into view.
  SetFocus(lb);
  ui::Key(VK_HOME);
  ui::Pump();
  EXPECT_EQ(0, SendMessageA(lb, LB_GETTOPINDEX, 0, 0));
  ui::Key(VK_END);
  ui::Pump();
  EXPECT_EQ(20 - rows, SendMessageA(lb, LB_GETTOPINDEX, 0, 0));
  EXPECT_EQ(LB_OKAY, SendMessageA(lb, LB_SETTOPINDEX, 3, 0));
  EXPECT_EQ(3, GetScrollPos(lb, SB_VERT));
}

TEST_F(ListBoxTest, ColumnsExtentAndTabStops) {
  HWND mc = Make(LBS_MULTICOLUMN | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 200, 80);
  int ih = static_cast<int>(SendMessageA(mc, LB_GETITEMHEIGHT, 0, 0));
  SendMessageA(mc, LB_SETCOLUMNWIDTH, 50, 0);
  for (int i = 0; i < 30; ++i) SendMessageA(mc, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  RECT c;
  GetClientRect(mc, &c);
  // Rows fill a column downwards before the next column starts, so item per + 2 is the third row
  // of the second column, at left 50 and top 2 * ih.
  int per = c.bottom / ih;
  RECT r;
  SendMessageA(mc, LB_GETITEMRECT, per + 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(50, r.left);
  EXPECT_EQ(2 * ih, r.top);
  LRESULT hit = SendMessageA(mc, LB_ITEMFROMPOINT, 0, MAKELPARAM(60, 2 * ih + 1));
  EXPECT_EQ(per + 2, LOWORD(hit));
  // A zero high word says that the point was inside the client area.
  EXPECT_EQ(0, HIWORD(hit));
  EXPECT_TRUE(GetWindowLongA(mc, GWL_STYLE) & WS_HSCROLL);

  HWND wide = Make(WS_HSCROLL | LBS_USETABSTOPS, 100, 60);
  SendMessageA(wide, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a\tb"));
  EXPECT_FALSE(GetWindowLongA(wide, GWL_STYLE) & WS_HSCROLL);  // nothing to scroll yet
  // An extent of 400 exceeds the 100-pixel box, which is what brings up the horizontal bar.
  SendMessageA(wide, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_EQ(400, SendMessageA(wide, LB_GETHORIZONTALEXTENT, 0, 0));
  EXPECT_TRUE(GetWindowLongA(wide, GWL_STYLE) & WS_HSCROLL);
  int tabs[] = {40};
  EXPECT_TRUE(SendMessageA(wide, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs)));
  // Tab stops are refused by a box made without LBS_USETABSTOPS.
  HWND plain = Make(0);
  EXPECT_FALSE(SendMessageA(plain, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs)));
}

TEST_F(ListBoxTest, PaintingAsksTheParentsBrushAndWaitsForRedraw) {
  // Set before the box is made, since Make pumps messages and the box may ask for its brush then.
  g_listBrush = CreateSolidBrush(RGB(255, 240, 200));
  HWND lb = Make(LBS_NOINTEGRALHEIGHT, 150, 100);
  Add(lb, {"a", "b"});
  UpdateWindow(lb);
  EXPECT_FALSE(g_ctlColor.empty());
  EXPECT_EQ(lb, g_ctlColor.front());
  HDC dc = GetDC(lb);
  EXPECT_EQ(RGB(255, 240, 200), GetPixel(dc, 100, 90));  // below the rows: the parent's brush
  ReleaseDC(lb, dc);

  // With redraw off nothing is drawn; turned on, the box paints again.
  HWND od = Make(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 150, 100, 8);
  SendMessageA(od, WM_SETREDRAW, FALSE, 0);
  g_drawn.clear();
  Add(od, {"x", "y", "z"});
  UpdateWindow(od);
  EXPECT_TRUE(g_drawn.empty());
  SendMessageA(od, WM_SETREDRAW, TRUE, 0);
  UpdateWindow(od);
  // One whole-box paint draws the three rows once each; the additions left no drawing of their own
  // behind.
  EXPECT_EQ(3u, g_drawn.size());
  // The box goes before the brush it paints with is deleted.
  DestroyWindow(lb);
  DeleteObject(g_listBrush);
  g_listBrush = nullptr;
}

TEST_F(ListBoxTest, DirectoryListing) {
  pftest::TempDir dir;
  dir.write("b.txt", "x");
  dir.write("a.c", "x");
  dir.mkdir("sub");
  HWND lb = Make(LBS_SORT);
  std::string spec = dir.win("*.*");
  // DDL_DIRECTORY adds directories, in brackets, to the ordinary files. The answer is the index of
  // the last name added, so zero or more means success.
  LRESULT last = SendMessageA(lb, LB_DIR, DDL_DIRECTORY, reinterpret_cast<LPARAM>(spec.c_str()));
  EXPECT_GE(last, 0);
  EXPECT_EQ((std::vector<std::string>{"[..]", "[sub]", "a.c", "b.txt"}), Texts(lb));
  SendMessageA(lb, LB_RESETCONTENT, 0, 0);
  // Attribute 0 lists ordinary files only, and the pattern leaves just "b.txt".
  SendMessageA(lb, LB_DIR, 0, reinterpret_cast<LPARAM>(dir.win("*.txt").c_str()));
  EXPECT_EQ((std::vector<std::string>{"b.txt"}), Texts(lb));
}

}  // namespace listbox_test
