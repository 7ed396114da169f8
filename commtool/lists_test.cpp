// The list windows through a parent of the class library that records every WM_DRAWITEM it
// reflects: the selection set's blocks, paging and scroll bars, keys, button tracking with
// auto-scroll and what is painted.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "appfw/gdi.h"
#include "appfw/window.h"
#include "dbgutil.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "vlistbox.h"

namespace {

using pf::uidriver::Pump;

struct DrawRecord {
  UINT id;
  UINT action;
  UINT state;
  RECT rc;
};

// The parent: a window of the class library, so the owner-draw messages are reflected to the
// list; every WM_DRAWITEM is recorded before it is reflected.
class RecordingParent : public CWnd {
 public:
  std::vector<DrawRecord> draws;
  std::function<void()> whileCaptured, onRelease;
  int deliveredInLoop = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 1) {
      if (whileCaptured) whileCaptured();
      return 0;
    }
    if (message == WM_USER + 2 || message == WM_USER + 3) {
      if (::GetCapture()) ++deliveredInLoop;
      if (message == WM_USER + 3 && onRelease) onRelease();
      return 0;
    }
    if (message == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      draws.push_back({dis->itemID, dis->itemAction, dis->itemState, dis->rcItem});
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A list that fills each row: white, or black when selected.
class PaintedList : public cVListBox {
 public:
  int drawn = 0;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    ++drawn;
    if (dis->itemAction & ODA_DRAWENTIRE) {
      HBRUSH b = (HBRUSH)GetStockObject((dis->itemState & ODS_SELECTED) ? BLACK_BRUSH : WHITE_BRUSH);
      FillRect(dis->hDC, &dis->rcItem, b);
    }
  }
};

std::vector<int> Selected(const cVListState& s) {
  std::vector<int> out(static_cast<size_t>(s.selectedCount) + 1);
  out.resize(static_cast<size_t>(s.CopySet(out.data(), static_cast<int>(out.size()))));
  return out;
}

std::vector<int> Range(int lo, int hi) {
  std::vector<int> v;
  for (int i = lo; i <= hi; ++i) v.push_back(i);
  return v;
}

std::vector<int> BlockCounts(const cVListState& s) {
  std::vector<int> v;
  for (const sVListSelBlock* b = s.selection; b; b = b->next) v.push_back(b->count);
  return v;
}

// Checks the chain's links both ways and that the rows ascend across it.
void ExpectChainSound(const cVListState& s) {
  const sVListSelBlock* prev = nullptr;
  int last = -1;
  int total = 0;
  for (const sVListSelBlock* b = s.selection; b; b = b->next) {
    EXPECT_EQ(b->prev, prev);
    for (int i = 0; i < b->count; ++i) {
      EXPECT_GT(b->rows[i], last);
      last = b->rows[i];
    }
    total += b->count;
    prev = b;
  }
  EXPECT_EQ(total, s.selectedCount);
}

// ---- the selection set on a list without a window ----

TEST(VListSelection, BlocksSplitAtTheFullSizeAndEmptyBlocksLeaveTheChain) {
  cVListBox list;
  cVListState& s = *list.GetState();
  s.rowCount = 1000;
  for (int r = 0; r < 257; ++r) s.AddToSet(r);
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{128, 129}));
  ExpectChainSound(s);
  sVListSelBlock* second = s.selection->next;
  for (int r = 0; r < 128; ++r) s.RemoveFromSet(r);
  EXPECT_EQ(s.selection, second) << "the emptied first block is freed and its successor comes first";
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{129}));
  EXPECT_EQ(s.selection->prev, nullptr);
  EXPECT_EQ(Selected(s), Range(128, 256));
  // The only block left keeps a count of 0 when its last row goes.
  for (int r = 128; r <= 256; ++r) s.RemoveFromSet(r);
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{0}));
  EXPECT_EQ(s.selectedCount, 0);
  s.RemoveFromSet(5);
  EXPECT_EQ(s.selectedCount, 0) << "never below 0";

  // A chain of three loses its last block cleanly.
  for (int r = 0; r <= 384; ++r) s.AddToSet(r);
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{128, 128, 129}));
  for (int r = 256; r <= 384; ++r) s.RemoveFromSet(r);
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{128, 128}));
  EXPECT_EQ(s.selection->next->next, nullptr);
  ExpectChainSound(s);
  // Adding after the loss goes to the new last block, not the freed one.
  s.AddToSet(900);
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{128, 129}));

  // Out-of-order inserts into full blocks land in the right half.
  s.EmptySet();
  for (int r = 0; r < 512; r += 2) s.AddToSet(r);  // one full block of 256 even rows
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{256}));
  s.AddToSet(3);
  s.AddToSet(401);
  s.AddToSet(401);
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{129, 129}));
  ExpectChainSound(s);
  EXPECT_TRUE(s.IsInSet(3) && s.IsInSet(401) && !s.IsInSet(5));
}

// Random adds, removals, toggles and shifts against a sorted set of the same rows: the chain
// stays one ascending sequence whatever block a walk starts from.
TEST(VListSelection, AgreesWithASortedSetUnderMixedChanges) {
  cVListBox list;
  cVListState& s = *list.GetState();
  s.rowCount = 5000;
  std::set<int> model;
  unsigned seed = 12345;
  auto next = [&seed](int bound) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(bound));
  };
  for (int step = 0; step < 8000; ++step) {
    int row = next(3000);
    switch (next(8)) {
      case 0:
      case 1:
      case 2:
        s.AddToSet(row);
        model.insert(row);
        break;
      case 3:
      case 4:
        s.RemoveFromSet(row);
        model.erase(row);
        break;
      case 5:
        s.Select(row, TRUE, TRUE, FALSE);
        if (!model.erase(row)) model.insert(row);
        break;
      case 6: {  // a row inserted before `row`: later rows move up by one
        s.ShiftRows(row, 1);
        std::set<int> shifted;
        for (int r : model) shifted.insert(r >= row ? r + 1 : r);
        model.swap(shifted);
        break;
      }
      default:
        EXPECT_EQ(s.IsInSet(row), model.count(row) == 1) << "step " << step;
        break;
    }
  }
  EXPECT_EQ(Selected(s), std::vector<int>(model.begin(), model.end()));
  ExpectChainSound(s);
}

TEST(VListSelection, ClicksWithCtrlAndShiftAndTheSingleMode) {
  cVListBox list;
  cVListState& s = *list.GetState();
  s.rowCount = 50;
  struct Step {
    int row;
    BOOL select, ctrl, shift;
    std::vector<int> expected;
  } steps[] = {
      {2, TRUE, TRUE, FALSE, {2}},
      {9, TRUE, TRUE, FALSE, {2, 9}},
      {5, TRUE, FALSE, TRUE, {2, 5, 6, 7, 8, 9}},
      {11, TRUE, FALSE, TRUE, {2, 9, 10, 11}},
      {3, TRUE, FALSE, TRUE, {2, 3, 4, 5, 6, 7, 8, 9}},
      {9, TRUE, FALSE, TRUE, {2, 9}},
      {2, TRUE, TRUE, FALSE, {9}},   // Ctrl toggles off
      {60, TRUE, FALSE, FALSE, {9}},  // beyond the rows: ignored
      {-1, TRUE, FALSE, FALSE, {9}},
      {9, FALSE, FALSE, FALSE, {}},
      {20, TRUE, FALSE, FALSE, {20}},
      {12, TRUE, FALSE, FALSE, {12}},  // a plain click leaves only the row
  };
  for (const Step& st : steps) {
    s.Select(st.row, st.select, st.ctrl, st.shift);
    EXPECT_EQ(Selected(s), st.expected) << "after row " << st.row;
    EXPECT_EQ(s.selectedCount, static_cast<int>(st.expected.size()));
  }

  s.selectionMode = 2;
  s.EmptySet();
  s.Select(7, TRUE, FALSE, FALSE);
  s.Select(4, TRUE, TRUE, TRUE);
  EXPECT_EQ(Selected(s), (std::vector<int>{4}));
  s.Select(3, FALSE, FALSE, FALSE);
  EXPECT_EQ(Selected(s), (std::vector<int>{4}));
  s.Select(4, FALSE, FALSE, FALSE);
  EXPECT_TRUE(Selected(s).empty());

  // Another mode selects nothing.
  s.selectionMode = 0;
  s.Select(4, TRUE, FALSE, FALSE);
  EXPECT_TRUE(Selected(s).empty());
}

TEST(VListSelection, SwitchingToSingleModeKeepsOnlyTheCaretRow) {
  cVListBox list;
  cVListState& s = *list.GetState();
  s.rowCount = 600;
  for (int r = 0; r < 600; ++r) s.AddToSet(r);
  s.caretRow = 42;
  list.SetSelectionMode(2, FALSE, FALSE);
  EXPECT_EQ(Selected(s), (std::vector<int>{42}));
  EXPECT_EQ(BlockCounts(s), (std::vector<int>{1}));
}

// ---- windows ----

class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Lists", WS_POPUP | WS_VISIBLE, 40, 40, 320, 240, nullptr, nullptr));
    ::SetActiveWindow(parent.m_hWnd);
    Pump();
  }
  void TearDown() override {
    ::ReleaseCapture();
    if (list.m_hWnd) list.DestroyWindow();
    parent.DestroyWindow();
    Pump();
    CWnd::DeleteTempMap();
    pf::clock::UseReal();
  }
  // A list at (10, 10) of the parent, rows of 20 pixels, client 100 pixels high: a page of 5.
  void MakeList(int rows, int width = 200) {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 10 + width, 110}, &parent, 77));
    list.SetRowHeight(0, 20);
    ::SendMessageA(list.m_hWnd, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < rows; ++i) list.InsertRow(-1);
    ::SendMessageA(list.m_hWnd, WM_SETREDRAW, TRUE, 0);
    list.SetFocus();
    list.UpdateWindow();
    Pump();
    parent.draws.clear();
  }
  POINT RowPoint(int pageIndex, int x = 20) { return pf::uidriver::ClientPoint(list.m_hWnd, x, pageIndex * 20 + 10); }
  std::vector<int> Sel() { return Selected(*list.GetState()); }
  std::vector<UINT> DrawnIds() {
    std::vector<UINT> v;
    for (const DrawRecord& d : parent.draws) v.push_back(d.id);
    return v;
  }
  RecordingParent parent;
  PaintedList list;
};

TEST_F(ListFixture, ScrollNeedsBarsAndHitTests) {
  MakeList(5);
  cVListState& s = *list.GetState();
  EXPECT_EQ(s.pageRows, 5);
  // Exactly a page of rows already needs the bar: the last page row may be cut off.
  BOOL v = FALSE, h = FALSE;
  s.ComputeScrollNeeds(&v, &h);
  EXPECT_TRUE(v);
  EXPECT_FALSE(h);
  EXPECT_TRUE(s.vertShown);
  int lo = -1, hi = -1;
  ::GetScrollRange(list.m_hWnd, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
  // Change reports: shown once, then no change, then removed.
  BOOL vc = TRUE, hc = TRUE;
  s.UpdateScrollBars(&vc, &hc);
  EXPECT_FALSE(vc);
  EXPECT_FALSE(hc);
  list.DeleteRow(0);
  list.DeleteRow(0);
  EXPECT_FALSE(s.vertShown);
  s.UpdateScrollBars(&vc, nullptr);
  EXPECT_FALSE(vc);
  // A wide content brings the horizontal bar, whose height shortens the page.
  list.SetHorizontalExtent(600);
  EXPECT_TRUE(s.horzShown);
  ::GetScrollRange(list.m_hWnd, SB_HORZ, &lo, &hi);
  RECT client;
  list.GetClientRect(&client);
  EXPECT_EQ(hi, 600 - client.right);
  list.SetMinHorizontalExtent(-5);
  EXPECT_EQ(s.minContentWidth, 0);

  // Hit tests in screen coordinates: truncation toward zero makes a point just above the top
  // edge row 0.
  RECT wr;
  list.GetWindowRect(&wr);
  struct Case {
    int dy;
    int expected;
  } cases[] = {{0, 0}, {-5, 0}, {-19, 0}, {-20, -2}, {-45, -2}, {39, 1}, {59, 2}, {60, -1}, {400, -1}};
  for (const Case& c : cases) EXPECT_EQ(s.HitTest(wr.top + c.dy), c.expected) << c.dy;

  // Marks outside the page make no array.
  s.topRow = 0;
  s.MarkRowDirty(-1);
  s.MarkRowDirty(s.pageRows);
  s.MarkRowDirty(100);
  EXPECT_EQ(s.marks, nullptr);
  s.MarkRowDirty(1);
  ASSERT_NE(s.marks, nullptr);
  EXPECT_EQ(s.markCount, s.pageRows);
  EXPECT_TRUE(s.IsMarked(1));
  EXPECT_FALSE(s.IsMarked(0));
  s.ClearDirtyRows();
}

TEST_F(ListFixture, KeysMoveTheCaretAsTheTableSays) {
  MakeList(20);
  cVListState& s = *list.GetState();
  ASSERT_EQ(s.pageRows, 5);
  ASSERT_TRUE(s.vertShown);
  UINT selChange = VListSelChangeMessage();
  pf::uidriver::Trace trace;
  struct Case {
    BYTE key;
    int caretBefore, topBefore;
    int caret, top;
  } cases[] = {
      {VK_PRIOR, 7, 5, 5, 5},    // to the top row, no scroll
      {VK_PRIOR, 5, 5, 0, 0},    // then a page
      {VK_NEXT, 0, 0, 5, 5},     // the caret becomes the top row
      {VK_NEXT, 15, 14, 19, 16}, // near the end: the last row, clamped
      {VK_HOME, 12, 10, 0, 0},
      {VK_END, 0, 0, 19, 16},    // the last row is the last fully visible one
      {VK_DOWN, 2, 0, 3, 0},
      {VK_DOWN, 3, 0, 4, 1},     // onto the cut-off row: one more scroll
      {VK_UP, 3, 3, 2, 2},
      {VK_LEFT, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    s.caretRow = c.caretBefore;
    s.topRow = c.topBefore;
    s.UpdateScrollBars(nullptr, nullptr);
    trace.Clear();
    pf::uidriver::Key(c.key);
    Pump();
    EXPECT_EQ(s.caretRow, c.caret) << "key " << int(c.key) << " from " << c.caretBefore;
    EXPECT_EQ(s.topRow, c.top) << "key " << int(c.key) << " from " << c.caretBefore;
    if (c.caret != c.caretBefore) {
      EXPECT_EQ(Sel(), (std::vector<int>{c.caret}));
    }
    int notes = 0;
    for (const auto& e : trace.Entries())
      if (e.hwnd == list.m_hWnd && e.msg == selChange) ++notes;
    EXPECT_EQ(notes, c.caret == c.caretBefore ? 0 : 1) << "key " << int(c.key);
  }
  // Down on the last row with the bar shown and top + page = count: one more scroll, no move.
  s.caretRow = 19;
  s.topRow = 15;
  s.UpdateScrollBars(nullptr, nullptr);
  pf::uidriver::Key(VK_DOWN);
  Pump();
  EXPECT_EQ(s.caretRow, 19);
  EXPECT_EQ(s.topRow, 16);
  EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_VERT), 16);
  // Shift extends from the anchor.
  s.caretRow = 3;
  s.topRow = 0;
  list.SetSel(3, TRUE);
  s.Select(3, TRUE, FALSE, FALSE);
  pf::uidriver::Key(VK_DOWN, pf::uidriver::kShift);
  pf::uidriver::Key(VK_DOWN, pf::uidriver::kShift);
  Pump();
  EXPECT_EQ(Sel(), Range(3, 5));
  // Space makes the caret row the one selected row.
  pf::uidriver::Key(VK_SPACE);
  Pump();
  EXPECT_EQ(Sel(), (std::vector<int>{5}));
}

TEST_F(ListFixture, PaintingSendsOnlyTheMarkedRowsWithTheirStates) {
  MakeList(20);
  cVListState& s = *list.GetState();
  list.SetSel(1, TRUE);
  list.SetSel(2, TRUE);
  list.SetSel(4, TRUE);
  s.caretRow = 2;
  parent.draws.clear();
  list.UpdateWindow();
  // A full paint: every page row, then the focus pass of the caret row.
  std::vector<UINT> full{0, 1, 2, 3, 4, 2};
  EXPECT_EQ(DrawnIds(), full);
  std::vector<UINT> states;
  for (const DrawRecord& d : parent.draws) states.push_back(d.state);
  EXPECT_EQ(states, (std::vector<UINT>{ODS_FOCUS, ODS_SELECTED | ODS_FOCUS, ODS_SELECTED | ODS_FOCUS | kVListJoined,
                                       ODS_FOCUS, ODS_SELECTED | ODS_FOCUS, ODS_FOCUS}));
  EXPECT_EQ(parent.draws.back().action, static_cast<UINT>(ODA_FOCUS));
  EXPECT_EQ(parent.draws[3].rc.top, 60);
  EXPECT_EQ(parent.draws[3].rc.bottom, 80);

  // A caret move repaints only the rows it changed.
  parent.draws.clear();
  pf::uidriver::Key(VK_DOWN);
  Pump();
  std::vector<UINT> ids = DrawnIds();
  EXPECT_EQ(ids, (std::vector<UINT>{1, 2, 3, 4, 3})) << "old selection 1, 2, 4, the old and new caret, focus";

  // Without the focus: no focus bits and no focus pass; grid mode frames every row.
  ::SetFocus(parent.m_hWnd);
  Pump();
  list.SetSelectionMode(1, TRUE, FALSE);
  parent.draws.clear();
  list.Invalidate(FALSE);
  list.UpdateWindow();
  states.clear();
  for (const DrawRecord& d : parent.draws) states.push_back(d.state);
  EXPECT_EQ(states, (std::vector<UINT>{ODS_SELECTED, ODS_SELECTED | kVListJoined, ODS_SELECTED | kVListJoined,
                                       ODS_SELECTED | kVListJoined, ODS_SELECTED | kVListJoined}));
}

TEST_F(ListFixture, EmptyListsAndRedrawOff) {
  MakeList(0);
  parent.draws.clear();
  list.PaintRows(nullptr);
  ASSERT_EQ(parent.draws.size(), 1u);
  EXPECT_EQ(parent.draws[0].id, static_cast<UINT>(-1));
  EXPECT_EQ(parent.draws[0].action, static_cast<UINT>(ODA_FOCUS));
  EXPECT_EQ(parent.draws[0].state, static_cast<UINT>(ODS_FOCUS));
  EXPECT_EQ(parent.draws[0].rc.top, 0);
  EXPECT_EQ(parent.draws[0].rc.bottom, 20);
  // The blank area takes the background the list was given.
  HDC dc = ::GetDC(parent.m_hWnd);
  COLORREF blank = ::GetPixel(dc, 50, 60);
  ::ReleaseDC(parent.m_hWnd, dc);
  EXPECT_NE(blank, CLR_INVALID);

  parent.draws.clear();
  ::SendMessageA(list.m_hWnd, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 1000; ++i) list.InsertRow(-1);
  Pump();
  EXPECT_TRUE(parent.draws.empty());
  EXPECT_EQ(list.GetCount(), 1000);
  ::SendMessageA(list.m_hWnd, WM_SETREDRAW, TRUE, 0);
  list.Invalidate(FALSE);
  list.UpdateWindow();
  EXPECT_EQ(parent.draws.size(), 6u) << "a page of rows and the focus pass";
}

TEST_F(ListFixture, RowOperationsKeepTheSelectionOnItsRows) {
  MakeList(30);
  cVListState& s = *list.GetState();
  list.SetSel(5, TRUE);
  list.SetSel(9, TRUE);
  EXPECT_EQ(list.InsertRow(5), 5);
  EXPECT_EQ(Sel(), (std::vector<int>{6, 10}));
  EXPECT_EQ(list.InsertRow(32), -1);
  EXPECT_EQ(list.InsertRow(-2), -1);
  EXPECT_EQ(list.GetCount(), 31);
  // Deleting above the top keeps the same rows in view.
  list.SetTopIndex(10);
  EXPECT_EQ(list.DeleteRow(2), 30);
  EXPECT_EQ(s.topRow, 9);
  EXPECT_EQ(Sel(), (std::vector<int>{5, 9}));
  EXPECT_EQ(list.DeleteRow(5), 29);
  EXPECT_EQ(Sel(), (std::vector<int>{8}));
  EXPECT_EQ(list.DeleteRow(29), -1);
  // Caret and top.
  EXPECT_EQ(list.SetCaretIndex(20, TRUE), 0);
  EXPECT_EQ(s.topRow, 16) << "a row below the page becomes the last page row";
  EXPECT_EQ(list.SetCaretIndex(3, TRUE), 0);
  EXPECT_EQ(s.topRow, 3);
  EXPECT_EQ(list.SetCaretIndex(29, FALSE), -1);
  EXPECT_EQ(list.SetTopIndex(3), 0);
  EXPECT_EQ(list.SetTopIndex(-1), -1);
  RECT rc;
  EXPECT_EQ(list.GetItemRect(2, &rc), -1);
  EXPECT_EQ(list.GetItemRect(4, &rc), 0);
  EXPECT_EQ(rc.top, 20);
  EXPECT_EQ(rc.bottom, 40);
  // Selection operations.
  EXPECT_EQ(list.SelItemRange(TRUE, 12, 10), 0);
  EXPECT_EQ(Sel(), (std::vector<int>{8, 10, 11, 12}));
  EXPECT_EQ(list.SelItemRange(TRUE, 29, 40), -1);
  EXPECT_EQ(list.SelItemRange(TRUE, 27, 40), 0);
  EXPECT_EQ(Sel(), (std::vector<int>{8, 10, 11, 12, 27, 28})) << "no row past the last joins";
  EXPECT_EQ(list.GetSel(28), 1);
  EXPECT_EQ(list.GetSel(29), -1);
  EXPECT_EQ(list.SetSel(-1, FALSE), 0);
  EXPECT_EQ(list.GetCurSel(), -1);
  EXPECT_EQ(list.SetSel(-1, TRUE), 0);
  EXPECT_EQ(list.GetSelCount(), 29);
  EXPECT_EQ(list.GetCaretIndex(), 28);
  int items[40];
  EXPECT_EQ(list.GetSelItems(3, items), 3);
  EXPECT_EQ(items[2], 2);
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetSelCount(), 0);
  EXPECT_EQ(list.GetCaretIndex(), 28) << "the caret keeps its value";
  // Row height sets the horizontal step once.
  list.SetRowHeight(0, 40);
  EXPECT_EQ(s.horzStep, 16);
  cVListBox fresh;
  fresh.SetRowHeight(0, 40);
  EXPECT_EQ(fresh.GetState()->horzStep, 32);
}

TEST_F(ListFixture, ClicksAndRightClicksSelectAsListsDo) {
  MakeList(20);
  cVListState& s = *list.GetState();
  pf::uidriver::Click(RowPoint(1));
  Pump();
  EXPECT_EQ(Sel(), (std::vector<int>{1}));
  pf::uidriver::Click(RowPoint(3), pf::uidriver::kLeft, pf::uidriver::kShift);
  Pump();
  EXPECT_EQ(Sel(), Range(1, 3));
  pf::uidriver::Click(RowPoint(2), pf::uidriver::kRight);
  Pump();
  EXPECT_EQ(Sel(), Range(1, 3)) << "a right click on a selected row keeps the selection";
  EXPECT_EQ(s.caretRow, 2);
  pf::uidriver::Click(RowPoint(4), pf::uidriver::kRight);
  Pump();
  EXPECT_EQ(Sel(), (std::vector<int>{4}));
  pf::uidriver::Click(RowPoint(0), pf::uidriver::kLeft, pf::uidriver::kCtrl);
  Pump();
  EXPECT_EQ(Sel(), (std::vector<int>{0, 4}));
  EXPECT_EQ(::GetCapture(), nullptr);
}

// Reposted button-ups reach the list after its loop.
class UpCountingList : public PaintedList {
 public:
  int ups = 0;
  afx_msg void OnLButtonUp(UINT, CPoint) { ++ups; }
  // The press asks the parent (by a posted message, which the list's loop delivers) to go on.
  afx_msg void OnLButtonDown(UINT flags, CPoint point) {
    GetParent()->PostMessage(WM_USER + 1);
    cVListBox::OnLButtonDown(flags, point);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(UpCountingList, PaintedList)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST_F(ListFixture, DraggingBelowTheWindowScrollsAndExtendsFromTheAnchor) {
  UpCountingList own;
  ASSERT_TRUE(own.Create(WS_CHILD | WS_VISIBLE, RECT{10, 120, 210, 220}, &parent, 78));
  own.SetRowHeight(0, 20);
  for (int i = 0; i < 40; ++i) own.InsertRow(-1);
  own.SetFocus();
  Pump();
  cVListState& s = *own.GetState();
  POINT start = pf::uidriver::ClientPoint(own.m_hWnd, 20, 30);  // row 1
  POINT below = pf::uidriver::ClientPoint(own.m_hWnd, 20, 130);
  // Input is routed when it is made: the moves and the release are made once the list's loop
  // holds the capture, from a message the loop delivers to the parent.
  parent.whileCaptured = [&] {
    pf::uidriver::MouseMove(pf::uidriver::ClientPoint(own.m_hWnd, 20, 70));  // row 3 by dragging
    pf::uidriver::MouseMove(below);
    for (int i = 0; i < 6; ++i) parent.PostMessage(WM_USER + 2);  // passes of the loop below the window
    parent.PostMessage(WM_USER + 3);
  };
  parent.onRelease = [&] { pf::uidriver::MouseUp(below); };
  pf::uidriver::MouseDown(start);
  Pump();
  EXPECT_EQ(s.anchorRow, 1);
  EXPECT_GT(s.topRow, 0) << "auto-scrolled";
  EXPECT_EQ(Selected(s), Range(1, s.caretRow)) << "extended from the anchor";
  EXPECT_GT(s.caretRow, 4);
  EXPECT_EQ(s.caretRow, s.topRow + s.pageRows - 1) << "each pass moves the caret and the page one row";
  EXPECT_EQ(parent.deliveredInLoop, 7) << "every other message is delivered during the loop";
  EXPECT_EQ(own.ups, 1) << "the button-up is posted back after the loop";
  EXPECT_EQ(::GetCapture(), nullptr);
  own.DestroyWindow();
}

TEST_F(ListFixture, DraggingAboveTheWindowScrollsBackAndExtendsFromTheAnchor) {
  UpCountingList own;
  ASSERT_TRUE(own.Create(WS_CHILD | WS_VISIBLE, RECT{10, 120, 210, 220}, &parent, 79));
  own.SetRowHeight(0, 20);
  for (int i = 0; i < 40; ++i) own.InsertRow(-1);
  own.SetTopIndex(10);
  own.SetFocus();
  Pump();
  cVListState& s = *own.GetState();
  POINT start = pf::uidriver::ClientPoint(own.m_hWnd, 20, 50);  // page row 2: row 12
  POINT above = pf::uidriver::ClientPoint(own.m_hWnd, 20, -30);
  parent.whileCaptured = [&] {
    pf::uidriver::MouseMove(above);
    for (int i = 0; i < 4; ++i) parent.PostMessage(WM_USER + 2);
    parent.PostMessage(WM_USER + 3);
  };
  parent.onRelease = [&] { pf::uidriver::MouseUp(above); };
  pf::uidriver::MouseDown(start);
  Pump();
  EXPECT_EQ(s.anchorRow, 12);
  EXPECT_LT(s.topRow, 10) << "auto-scrolled back";
  EXPECT_LT(s.caretRow, 10);
  EXPECT_EQ(s.caretRow, s.topRow) << "each pass moves the caret and the page one row up";
  EXPECT_EQ(Selected(s), Range(s.caretRow, 12)) << "extended from the anchor upward";
  EXPECT_EQ(s.rangeStart, s.caretRow);
  EXPECT_EQ(s.rangeEnd, 12);
  EXPECT_EQ(own.ups, 1);
  own.DestroyWindow();
}

TEST_F(ListFixture, ScrollingByTheBarsCodes) {
  MakeList(30);
  cVListState& s = *list.GetState();
  struct VCase {
    UINT code;
    UINT pos;
    int topBefore, top;
  } vcases[] = {{SB_LINEDOWN, 0, 0, 1}, {SB_LINEUP, 0, 1, 0},   {SB_LINEUP, 0, 0, 0},     {SB_PAGEDOWN, 0, 2, 7},
                {SB_PAGEUP, 0, 3, 0},   {SB_THUMBTRACK, 12, 0, 12}, {SB_TOP, 0, 9, 0},     {SB_PAGEDOWN, 0, 24, 26},
                {SB_LINEDOWN, 0, 26, 26}, {SB_BOTTOM, 0, 4, 4},   {SB_THUMBPOSITION, 20, 4, 4}};
  for (const VCase& c : vcases) {
    s.topRow = c.topBefore;
    s.UpdateScrollBars(nullptr, nullptr);
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, c.pos), 0);
    EXPECT_EQ(s.topRow, c.top) << "code " << c.code << " from " << c.topBefore;
  }
  // Horizontal: steps of the row height times 0.8 (16), pages of ten steps, within 0 .. maximum.
  list.SetHorizontalExtent(400);
  int lo = 0, hi = 0;
  ::GetScrollRange(list.m_hWnd, SB_HORZ, &lo, &hi);
  ASSERT_GT(hi, 200);
  struct HCase {
    UINT code;
    UINT pos;
    int before, after;
  } hcases[] = {{SB_LINERIGHT, 0, 0, 16}, {SB_LINELEFT, 0, 10, 0},  {SB_PAGERIGHT, 0, 0, 160}, {SB_PAGERIGHT, 0, hi - 20, hi},
                {SB_PAGELEFT, 0, 100, 0},  {SB_THUMBTRACK, 77, 0, 77}, {SB_RIGHT, 0, 0, hi},  {SB_LEFT, 0, 50, 0},
                {SB_LINERIGHT, 0, hi, hi}, {SB_ENDSCROLL, 0, 30, 30}};
  for (const HCase& c : hcases) {
    ::SetScrollPos(list.m_hWnd, SB_HORZ, c.before, FALSE);
    list.SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, c.pos), 0);
    EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_HORZ), c.after) << "code " << c.code << " from " << c.before;
  }
  // Rows are drawn across the scrolled-in width.
  ::SetScrollPos(list.m_hWnd, SB_HORZ, 40, FALSE);
  parent.draws.clear();
  s.ClearDirtyRows();
  list.PaintRows(nullptr);
  RECT client;
  list.GetClientRect(&client);
  ASSERT_FALSE(parent.draws.empty());
  EXPECT_EQ(parent.draws[0].rc.right, client.right + 40);
}

// A plain parent (not of the class library) reflects nothing: no row is drawn, and the blank area
// takes the brush the parent itself answers.
LRESULT CALLBACK PlainParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CTLCOLORLISTBOX) return reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH));
  return ::DefWindowProcA(h, m, w, l);
}

TEST(VListPlainParent, DrawsNoRowsAndTakesTheParentsBackground) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainParentProc;
  wc.lpszClassName = "VListPlainParent";
  ASSERT_NE(::RegisterClassA(&wc), 0);
  HWND plain = ::CreateWindowExA(0, "VListPlainParent", "Plain", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
  ASSERT_TRUE(plain);
  {
    PaintedList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 110}, CWnd::FromHandle(plain), 5));
    list.SetRowHeight(0, 20);
    list.InsertRow(-1);
    list.InsertRow(-1);
    list.GetState()->ClearDirtyRows();
    list.PaintRows(nullptr);
    EXPECT_EQ(list.drawn, 0);
    HDC dc = ::GetDC(list.m_hWnd);
    EXPECT_EQ(::GetPixel(dc, 50, 70), RGB(0, 0, 0)) << "below the two rows";
    ::ReleaseDC(list.m_hWnd, dc);
    list.DestroyWindow();
  }
  ::DestroyWindow(plain);
  CWnd::DeleteTempMap();
}

}  // namespace
