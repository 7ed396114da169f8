// The "ComboBox" control: its list, the drop-down worked by mouse and keyboard, its messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pfi/clock.h"
#include "listbox_fixture.h"
#include "pfi/uidriver.h"

namespace ui = pf::uidriver;

namespace combobox_test {

// Runs real ComboBox windows under a parent that records what the control sends it, then compares
// the recorded order, the control's answers and the window rectangles with expected values.
// ParentProc and the fixture share the namespace-level vectors and g_combo: SetUp empties the
// vectors, and Make stores the box under test and drops the notifications caused by filling it. A
// test acts by mouse, keyboard or message, pumps, and then usually compares g_codes as a whole, so
// it clears g_codes between steps whose notifications must be told apart.
std::vector<int> g_codes;
std::vector<DRAWITEMSTRUCT> g_drawn;
std::vector<MEASUREITEMSTRUCT> g_measured;
std::vector<DELETEITEMSTRUCT> g_deleted;
HWND g_combo = nullptr;

// Codes are kept only for the window stored in g_combo, so those sent while CreateWindowExA is
// still running are missed. Owner-draw requests have no such filter, which lets the measure
// requests made during creation be recorded.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
      // The code is the high word of wParam. The cast to short keeps a negative code such as
      // CBN_ERRSPACE at -1 instead of 65535.
      if (lp && reinterpret_cast<HWND>(lp) == g_combo) g_codes.push_back(static_cast<short>(HIWORD(wp)));
      return 0;
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // Filled in before the copy is stored, and the same for the field and the rows; the
      // owner-draw test reads this 18 back through CB_GETITEMHEIGHT.
      mi->itemHeight = 18;
      g_measured.push_back(*mi);
      return TRUE;
    }
    // The structure belongs to the sender and lasts only for the call, so a copy is kept. Its
    // identifying fields can be compared later, but its device context must not be drawn on.
    case WM_DRAWITEM: g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp)); return TRUE;
    case WM_DELETEITEM: g_deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(lp)); return TRUE;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class ComboTest : public lbtest::ParentFixture {
 protected:
  void SetUp() override {
    MakeParent("ComboTestParent", ParentProc, "Combos", 40, 40, 400, 300);
    // Cleared after the parent exists, so neither an earlier test nor the creation of the parent
    // leaves entries behind.
    g_codes.clear();
    g_drawn.clear();
    g_measured.clear();
    g_deleted.clear();
  }
  void TearDown() override {
    ParentFixture::TearDown();
    // Forgotten last, so ParentProc can still compare handles during the base teardown; what it
    // records then is cleared by the next SetUp.
    g_combo = nullptr;
  }
  // Adds the items in the order given. h is the whole height passed to the window: for the
  // drop-down styles it covers field and list, so a box made with 120 shows a field under 40 high,
  // while a simple box stays 120 high. Each call replaces g_combo, and with it the box that the
  // helpers and ParentProc look at.
  HWND Make(DWORD style, std::initializer_list<const char*> items = {}, int h = 120) {
    // For a child window the menu argument is its identifier; the owner-draw test expects this 33
    // as CtlID.
    g_combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 20, 20, 150, h, parent_,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(33)), nullptr, nullptr);
    EXPECT_TRUE(g_combo);
    for (const char* s : items) SendMessageA(g_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    ui::Pump();
    g_codes.clear();
    return g_combo;
  }
  // A simple box has its list as a child, found by the first search; a drop-down list is found
  // among the top-level windows. The second search cannot tell two drop-down boxes of the same
  // parent apart, so keep one alive at a time. Returns null when there is no list.
  HWND List() {
    if (HWND child = FindWindowExA(g_combo, nullptr, "ComboLBox", nullptr)) return child;
    // The drop-down list is a top-level window, owned by the combo box's top-level window.
    for (auto& w : ui::WindowTree())
      if (w.className == "ComboLBox" && w.depth == 0 && GetWindow(w.hwnd, GW_OWNER) == parent_) return w.hwnd;
    return nullptr;
  }
  std::string Text() {
    char buf[128] = {};
    GetWindowTextA(g_combo, buf, sizeof buf);
    return buf;
  }
  // A point 8 pixels in from the right edge and halfway down: a box spanning x 60 to 210 gives x
  // 202. It hits the button only for styles whose window is just the field.
  POINT ButtonPoint() {
    RECT w;
    GetWindowRect(g_combo, &w);
    return POINT{w.right - 8, (w.top + w.bottom) / 2};
  }
  // Takes the middle of the row's rectangle, which is in the list's client coordinates. i is an
  // item index, so the row must be scrolled into view for the point to fall inside the list.
  POINT ListRow(int i) {
    HWND l = List();
    RECT r;
    SendMessageA(l, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    return ui::ClientPoint(l, 10, (r.top + r.bottom) / 2);
  }
};

TEST_F(ComboTest, DropDownListWorkedByMouse) {
  HWND cb = Make(CBS_DROPDOWNLIST, {"red", "green", "blue", "cyan"});
  RECT w;
  GetWindowRect(cb, &w);
  int fieldHeight = w.bottom - w.top;
  EXPECT_LT(fieldHeight, 40);  // the window is the field; the list drops below it
  // Selecting by message sends no notification, which is why g_codes must still be empty below.
  SendMessageA(cb, CB_SETCURSEL, 0, 0);
  EXPECT_EQ("red", Text());
  EXPECT_TRUE(g_codes.empty());

  ui::Click(ButtonPoint());
  ui::Pump();
  // The click moves the focus to the box before the list drops, so CBN_SETFOCUS comes first.
  EXPECT_EQ((std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN}), g_codes);
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = List();
  ASSERT_TRUE(list);
  EXPECT_TRUE(IsWindowVisible(list));
  // The dropped list holds the mouse capture, so it also hears of clicks outside itself; the
  // cancel further down depends on that.
  EXPECT_EQ(list, GetCapture());
  RECT lr, dropped;
  GetWindowRect(list, &lr);
  EXPECT_EQ(w.bottom, lr.top);
  EXPECT_EQ(CB_OKAY, SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)));
  // Only the bottom of the temporary rectangle is used: the dropped rectangle runs from the
  // field's top to the list's bottom.
  EXPECT_EQ((RECT{w.left, w.top, lr.right, lr.bottom}).bottom, dropped.bottom);
  EXPECT_EQ(w.top, dropped.top);
  EXPECT_EQ(lr.left, dropped.left);

  g_codes.clear();
  ui::MouseMove(ListRow(2));  // hover highlights
  ui::Click(ListRow(2));
  ui::Pump();
  // The exact comparison also shows that hovering reports nothing: only the click gives a change,
  // an accepted end and then the close.
  EXPECT_EQ((std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}), g_codes);
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(2, SendMessageA(cb, CB_GETCURSEL, 0, 0));
  EXPECT_EQ("blue", Text());
  EXPECT_EQ(nullptr, GetCapture());

  // Dropped again, then a click outside cancels and keeps the selection.
  pf::clock::Advance(1000);
  // The clock was advanced by 1000 first, which sets this click apart in time from the ones before
  // it.
  ui::Click(ButtonPoint());
  ui::Pump();
  ui::MouseMove(ListRow(0));
  ui::Pump();
  g_codes.clear();
  POINT outside = ui::ClientPoint(parent_, 350, 250);
  ui::Click(outside);
  ui::Pump();
  EXPECT_EQ((std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}), g_codes);
  // Row 0 was only highlighted by the mouse, and a highlight that is cancelled does not become the
  // selection.
  EXPECT_EQ(2, SendMessageA(cb, CB_GETCURSEL, 0, 0));
}

// A drop-down combo box resized from outside keeps its field's height: the height given is how far
// the list drops (the whole height, field included); one no taller than the field leaves the list
// as it was. The window below the field stays reachable.
TEST_F(ComboTest, ResizingADropDownKeepsTheFieldAndSetsHowFarTheListDrops) {
  struct Case {
    DWORD style;
    int height;       // given by SetWindowPos, or 0 to give the window's own height
    int listBottom;   // the dropped list's bottom, below the field's top
  };
  const char* rows[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  for (DWORD style : {static_cast<DWORD>(CBS_DROPDOWNLIST), static_cast<DWORD>(CBS_DROPDOWN)}) {
    // CBS_NOINTEGRALHEIGHT stops the list from being trimmed to whole rows; otherwise its bottom
    // would not land exactly on 90 or 150.
    HWND cb = Make(style | CBS_NOINTEGRALHEIGHT, {}, 200);
    for (const char* r : rows) SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
    RECT w;
    GetWindowRect(cb, &w);
    const int field = w.bottom - w.top;
    // The cases share one window and depend on their order. 90 sets the drop to 90; giving the
    // field's own height leaves it at 90; 150 changes it; half the field's height leaves it at
    // 150.
    for (Case c : {Case{style, 90, 90}, Case{style, 0, 90}, Case{style, 150, 150}, Case{style, field / 2, 150}}) {
      SCOPED_TRACE(testing::Message() << "style " << c.style << " height " << c.height);
      SetWindowPos(cb, nullptr, 0, 0, 150, c.height ? c.height : field, SWP_NOMOVE | SWP_NOZORDER);
      GetWindowRect(cb, &w);
      EXPECT_EQ(field, w.bottom - w.top);
      RECT dropped{};
      SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
      SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
      SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
      // The expected bottom is counted from the field's top: with the top at 100 and listBottom 90
      // the list must end at 190.
      EXPECT_EQ(w.top + c.listBottom, dropped.bottom);
    }
    DestroyWindow(cb);
  }
}

TEST_F(ComboTest, DropDownListWorkedByKeyboard) {
  HWND cb = Make(CBS_DROPDOWNLIST, {"alpha", "beta", "gamma", "delta"});
  SetFocus(cb);
  ui::Pump();
  g_codes.clear();
  // Closed: arrows move the selection and report it.
  ui::Key(VK_DOWN);
  ui::Pump();
  // Nothing is selected after filling, so the first Down goes from no selection to index 0.
  EXPECT_EQ(0, SendMessageA(cb, CB_GETCURSEL, 0, 0));  // sorted? no: "alpha" first as added
  ui::Key(VK_DOWN);
  ui::Pump();
  EXPECT_EQ(1, SendMessageA(cb, CB_GETCURSEL, 0, 0));
  EXPECT_EQ((std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE}), g_codes);
  // A typed letter selects the item that starts with it, here moving from index 1 to index 3.
  ui::Type("d");
  ui::Pump();
  EXPECT_EQ("delta", Text());
  g_codes.clear();
  // F4 drops, Down moves, Enter chooses.
  ui::Key(VK_F4);
  ui::Pump();
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  ui::Key(VK_UP);
  ui::Key(VK_RETURN);
  ui::Pump();
  // Up moved from index 3 to 2 and reported the change while the list was still open; Enter then
  // added only the accepted end and the close.
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}), g_codes);
  EXPECT_EQ("gamma", Text());
  g_codes.clear();
  // Alt+Down drops, Esc cancels: the selection goes back.
  ui::Key(VK_DOWN, ui::kAlt);
  ui::Pump();
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  ui::Key(VK_HOME);
  ui::Key(VK_ESCAPE);
  ui::Pump();
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  // Home had moved the selection from 2 to 0; Escape restores the index held when the list
  // dropped.
  EXPECT_EQ(2, SendMessageA(cb, CB_GETCURSEL, 0, 0));
  EXPECT_EQ("gamma", Text());
  // Asserted rather than expected, because the index size() - 2 below would be out of range on a
  // shorter vector.
  ASSERT_GE(g_codes.size(), 3u);
  EXPECT_EQ(CBN_DROPDOWN, g_codes.front());
  EXPECT_EQ(CBN_SELENDCANCEL, g_codes[g_codes.size() - 2]);
  EXPECT_EQ(CBN_CLOSEUP, g_codes.back());
  // Home had reported "alpha": the parent hears of the way back too.
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}), g_codes);
  // The extended interface: Down drops, F4 does nothing.
  SendMessageA(cb, CB_SETEXTENDEDUI, TRUE, 0);
  EXPECT_TRUE(SendMessageA(cb, CB_GETEXTENDEDUI, 0, 0));
  ui::Key(VK_F4);
  ui::Pump();
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  ui::Key(VK_DOWN);
  ui::Pump();
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
}

// Sorting ignores case, so the list is Apple 0, fig 1, pear 2. The table runs in order on one box:
// CB_SELECTSTRING chooses fig, so the next CB_GETCURSEL answers 1, and deleting Apple returns the
// 2 items left.
TEST_F(ComboTest, MessagesReachTheList) {
  HWND cb = Make(CBS_DROPDOWNLIST | CBS_SORT, {"pear", "Apple", "fig"});
  // A wp of -1 makes a search start at the first item. A want of -99 is no real answer: it marks a
  // message whose result need only be positive.
  struct Case {
    UINT msg;
    WPARAM wp;
    const char* s;
    LRESULT want;
  } cases[] = {
      {CB_GETCOUNT, 0, nullptr, 3},
      {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "APPLE", 0},
      {CB_FINDSTRING, static_cast<WPARAM>(-1), "PE", 2},
      {CB_FINDSTRING, static_cast<WPARAM>(-1), "kiwi", CB_ERR},
      {CB_GETLBTEXTLEN, 1, nullptr, 3},
      {CB_GETCURSEL, 0, nullptr, CB_ERR},
      {CB_SELECTSTRING, static_cast<WPARAM>(-1), "f", 1},
      {CB_GETCURSEL, 0, nullptr, 1},
      {CB_LIMITTEXT, 5, nullptr, CB_ERR},  // no edit
      {CB_DELETESTRING, 0, nullptr, 2},
      {CB_GETITEMHEIGHT, 0, nullptr, -99},  // checked below
  };
  for (const Case& c : cases) {
    LRESULT r = SendMessageA(cb, c.msg, c.wp, reinterpret_cast<LPARAM>(c.s));
    if (c.want != -99) EXPECT_EQ(c.want, r) << std::hex << c.msg;
    else EXPECT_GT(r, 0);
  }
  char buf[16] = {};
  // With Apple gone fig has moved to index 0, and the selection moved with it, so the box's text
  // is fig as well.
  SendMessageA(cb, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ("fig", buf);
  EXPECT_EQ("fig", Text());
  // Needs more than 32 bits, so where LPARAM has 64 bits the round trip fails if item data is cut
  // to a DWORD.
  LPARAM big = static_cast<LPARAM>(0x7766554433LL);
  SendMessageA(cb, CB_SETITEMDATA, 1, big);
  EXPECT_EQ(big, SendMessageA(cb, CB_GETITEMDATA, 1, 0));
  EXPECT_EQ(200, SendMessageA(cb, CB_SETDROPPEDWIDTH, 200, 0));
  EXPECT_EQ(200, SendMessageA(cb, CB_GETDROPPEDWIDTH, 0, 0));
  // Without an edit, setting the text selects the item that matches it whole, ignoring case: PEAR
  // finds pear at index 1, while kiwi matches nothing and gives CB_ERR.
  EXPECT_TRUE(SendMessageA(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("PEAR")));
  EXPECT_EQ(1, SendMessageA(cb, CB_GETCURSEL, 0, 0));
  EXPECT_EQ(CB_ERR, SendMessageA(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("kiwi")));
  SendMessageA(cb, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(0, SendMessageA(cb, CB_GETCOUNT, 0, 0));
  EXPECT_EQ("", Text());
  EXPECT_TRUE(g_codes.empty());  // nothing the user did
}

TEST_F(ComboTest, DropDownWithEditTypesAndPicks) {
  HWND cb = Make(CBS_DROPDOWN | CBS_AUTOHSCROLL, {"one", "two", "three"});
  HWND edit = GetWindow(cb, GW_CHILD);
  char cls[16] = {};
  GetClassNameA(edit, cls, sizeof cls);
  ASSERT_STREQ("Edit", cls);
  SetFocus(cb);
  ui::Pump();
  EXPECT_EQ(edit, GetFocus());
  // The box passes the focus on to its edit, yet the parent hears of one focus change only.
  EXPECT_EQ((std::vector<int>{CBN_SETFOCUS}), g_codes);
  g_codes.clear();
  ui::Type("tw");
  ui::Pump();
  EXPECT_EQ("tw", Text());
  ASSERT_GE(g_codes.size(), 2u);
  // The update notice comes before the change notice for a typed character; only the first pair is
  // checked.
  EXPECT_EQ(CBN_EDITUPDATE, g_codes[0]);
  EXPECT_EQ(CBN_EDITCHANGE, g_codes[1]);
  g_codes.clear();
  // Alt+Down in the edit drops the list; a click picks an item into the edit.
  ui::Key(VK_DOWN, ui::kAlt);
  ui::Pump();
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  ui::Click(ListRow(1));
  ui::Pump();
  EXPECT_EQ("two", Text());
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}), g_codes);
  // The low word is the start and the high word the end, so 1 and 3 select the "wo" of "two".
  EXPECT_EQ(TRUE, SendMessageA(cb, CB_SETEDITSEL, 0, MAKELPARAM(1, 3)));
  DWORD start = 0, end = 0;
  SendMessageA(cb, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(1u, start);
  EXPECT_EQ(3u, end);
  // This succeeds because there is an edit to limit; the same message to a box without one gives
  // CB_ERR in MessagesReachTheList.
  EXPECT_EQ(TRUE, SendMessageA(cb, CB_LIMITTEXT, 4, 0));
  g_codes.clear();
  SetFocus(parent_);
  ui::Pump();
  EXPECT_EQ((std::vector<int>{CBN_KILLFOCUS}), g_codes);
}

// The combo box paints around its children, never over them: an edit that painted its new text at
// once (as an edit does) keeps it when the combo box's own repaint, asked for earlier, comes after.
// Before, the field was filled over the edit and its text was gone until the edit painted again.
TEST_F(ComboTest, TheFieldsRepaintLeavesItsChildrenDrawn) {
  struct Case {
    DWORD style;
    const char* what;
  };
  for (const Case& k : {Case{CBS_DROPDOWN | CBS_AUTOHSCROLL, "drop-down"}, Case{CBS_SIMPLE, "simple"}}) {
    HWND cb = Make(k.style, {"one", "two", "three"});
    HWND edit = FindWindowExA(cb, nullptr, "Edit", nullptr);
    ASSERT_TRUE(edit) << k.what;
    ui::Pump();
    // The order is the point of the test: the box is made invalid first, the edit gets its text
    // second, and the pump then lets the box's pending repaint come last.
    InvalidateRect(cb, nullptr, TRUE);
    SetWindowTextA(cb, "WWWWWW");
    ui::Pump();
    RECT r;
    GetClientRect(edit, &r);
    HDC dc = GetDC(edit);
    // Counts the pixels of the edit that have the text colour. The wide letters give far more than
    // 20, while a field filled over them leaves hardly any.
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT)) ++ink;
    ReleaseDC(edit, dc);
    EXPECT_GT(ink, 20) << k.what << ": the edit's text was painted over";
    if (k.style == CBS_SIMPLE) {
      // The simple box's list shows its rows under the field.
      HWND list = List();
      ASSERT_TRUE(list);
      // The same order for the list: the box is invalid, the list paints at once, and the box's
      // repaint follows.
      InvalidateRect(cb, nullptr, TRUE);
      UpdateWindow(list);
      ui::Pump();
      GetClientRect(list, &r);
      dc = GetDC(list);
      ink = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          if (GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT)) ++ink;
      ReleaseDC(list, dc);
      EXPECT_GT(ink, 20) << "the simple box's list was painted over";
    }
    DestroyWindow(cb);
    ui::Pump();
  }
}

TEST_F(ComboTest, SimpleBoxShowsItsListAndReportsEachChoice) {
  HWND cb = Make(CBS_SIMPLE, {"a1", "b2", "c3"}, 120);
  HWND list = List();
  ASSERT_TRUE(list);
  EXPECT_EQ(cb, GetParent(list));
  EXPECT_TRUE(IsWindowVisible(list));
  RECT w;
  GetWindowRect(cb, &w);
  EXPECT_EQ(120, w.bottom - w.top);  // a simple box keeps its height
  ui::Click(ListRow(1));
  ui::Pump();
  EXPECT_EQ("b2", Text());
  ASSERT_GE(g_codes.size(), 2u);
  // A simple box has no list to close: the accepted end comes before the change, the reverse of a
  // drop-down, and no CBN_CLOSEUP follows.
  EXPECT_EQ(CBN_SELENDOK, g_codes[g_codes.size() - 2]);
  EXPECT_EQ(CBN_SELCHANGE, g_codes.back());
  g_codes.clear();
  pf::clock::Advance(1000);
  ui::DoubleClick(ListRow(2));
  ui::Pump();
  EXPECT_EQ(CBN_DBLCLK, g_codes.back());
  EXPECT_EQ("c3", Text());
  RECT r, lr;
  SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
  GetWindowRect(list, &lr);
  // For a simple box the dropped rectangle is the list alone; for a drop-down it also takes in the
  // field.
  EXPECT_TRUE(EqualRect(&r, &lr));
}

TEST_F(ComboTest, OwnerDrawnComboTellsTheParent) {
  HWND cb = Make(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  // These requests come while the window is being created, and Make clears only g_codes, so they
  // are still here.
  ASSERT_GE(g_measured.size(), 2u);  // the field and the list's rows
  for (auto& m : g_measured) {
    EXPECT_EQ(static_cast<UINT>(ODT_COMBOBOX), m.CtlType);
    EXPECT_EQ(33u, m.CtlID);
  }
  EXPECT_EQ(static_cast<UINT>(-1), g_measured[0].itemID);
  EXPECT_EQ(18, SendMessageA(cb, CB_GETITEMHEIGHT, 0, 0));
  // Index -1 asks for the height of the field, index 0 for that of a list row.
  EXPECT_EQ(18, SendMessageA(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("y"));
  SendMessageA(cb, CB_SETCURSEL, 1, 0);
  g_drawn.clear();
  InvalidateRect(cb, nullptr, TRUE);
  // Paints at once, so g_drawn is filled without pumping.
  UpdateWindow(cb);
  ASSERT_FALSE(g_drawn.empty());
  EXPECT_EQ(1u, g_drawn.back().itemID);
  // ODS_COMBOBOXEDIT marks the selected item drawn in the field; a row drawn in the list lacks it.
  EXPECT_TRUE(g_drawn.back().itemState & ODS_COMBOBOXEDIT);
  EXPECT_EQ(cb, g_drawn.back().hwndItem);
  ui::Click(ButtonPoint());
  ui::Pump();
  UpdateWindow(List());
  // Set by a draw request for a row of the list, which carries the box's type and identifier but
  // not the field flag.
  bool listRow = false;
  for (auto& d : g_drawn) listRow |= !(d.itemState & ODS_COMBOBOXEDIT) && d.CtlType == ODT_COMBOBOX && d.CtlID == 33;
  EXPECT_TRUE(listRow);
  SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
  SendMessageA(cb, CB_DELETESTRING, 0, 0);
  ASSERT_EQ(1u, g_deleted.size());
  EXPECT_EQ(static_cast<UINT>(ODT_COMBOBOX), g_deleted[0].CtlType);
  // The deletion is reported in the name of the combo box, not of its inner list.
  EXPECT_EQ(cb, g_deleted[0].hwndItem);
}

}  // namespace combobox_test
