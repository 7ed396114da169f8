// Outlines: the level arithmetic and the owner's inserts and deletes, the owner base's find and
// type-ahead, and the outline list box's columns, fonts, colours, frames and row operations,
// shown through a parent of the class library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appfw/gdi.h"
#include "appfw/window.h"
#include "dbgutil.h"
#include "outline.h"
#include "pfi/clock.h"
#include "pfi/journal.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"

namespace {

using pf::uidriver::Pump;

// A level whose rows are texts; it records the flags and rectangles it is drawn with and the
// clicks it gets.
class TextLevel : public cOutlineLevel {
 public:
  // No owner is attached yet, so InsertRows only raises the level's counts; the list learns of the
  // rows when the level is attached.
  explicit TextLevel(std::vector<std::string> texts) : texts_(std::move(texts)) { InsertRows(static_cast<int>(texts_.size()), 0); }
  // A row without a text leaves the caller's string as it was, so callers that reuse a string must
  // empty it first.
  void GetDisplayText(const sOutlineRowPos* pos, int, cStr* text) override {
    if (pos->row >= 0 && pos->row < static_cast<int>(texts_.size())) *text = texts_[static_cast<size_t>(pos->row)].c_str();
  }
  void DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags) override {
    // The call is recorded and then passed on, so the rows really are painted and the picture and
    // pixel checks still hold. A row split into columns leaves one record per column.
    draws.push_back({pos->row, flags, *rect});
    cOutlineLevel::DrawRow(dc, pos, rect, flags);
  }
  void RowClicked(const sOutlineRowPos* pos, WORD keys, POINT* pt) override {
    // The tests compare these strings whole: the level's own row, the key flags, then the point
    // inside the row, as in "click 0 0 @40,5".
    clicks.push_back("click " + std::to_string(pos->row) + " " + std::to_string(keys) + " @" + std::to_string(pt->x) + "," + std::to_string(pt->y));
  }
  void RowDoubleClicked(const sOutlineRowPos* pos, WORD, POINT*) override { clicks.push_back("double " + std::to_string(pos->row)); }
  void RowSelected(const sOutlineRowPos* pos, WORD flags) override {
    clicks.push_back("current " + std::to_string(pos->row) + " " + std::to_string(flags));
  }
  struct Draw {
    int row;
    UINT flags;
    RECT rc;
  };
  std::vector<Draw> draws;
  std::vector<std::string> clicks;

 private:
  std::vector<std::string> texts_;
};

// Numbers the texts from 0, so Texts("r", 5) gives r0 to r4 and a text names its own row.
std::vector<std::string> Texts(const char* stem, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(std::string(stem) + std::to_string(i));
  return v;
}

// An owner that only records what the levels ask of it.
class RecordingOwner : public iOutlineOwner {
 public:
  std::vector<std::string> log;
  // Kept up to date by InsertRows and DeleteRows below, so that GetRowCount answers as a real list
  // would.
  int rows = 0;
  void SelectRow(const sOutlineRowPos* pos, BOOL add, int) override { log.push_back("select " + std::to_string(pos->row) + (add ? " add" : "")); }
  void ScrollCaretToTop() override { log.push_back("caret-top"); }
  void ScrollRowToTop(const sOutlineRowPos* pos) override { log.push_back("top " + std::to_string(pos->row)); }
  void SetCaretRow(const sOutlineRowPos* pos) override { log.push_back("caret " + std::to_string(pos->row)); }
  void GetTopRow(sOutlineRowPos* out) override { *out = {0, 0}; }
  void SetRowMetrics(int, int) override {}
  void Reserved1(int, int) override {}
  void SetColumns(int, int) override {}
  void SetColumnWidth(int, int) override {}
  void Reserved2(int, int) override {}
  void RepaintAll() override {}
  void RefreshRow(const sOutlineRowPos* pos) override { log.push_back("refresh " + std::to_string(pos->row)); }
  int GetRowCount() override { return rows; }
  void InsertRows(int count, int at, WORD*) override {
    rows += count;
    log.push_back("insert " + std::to_string(count) + " at " + std::to_string(at));
  }
  void DeleteRows(int count, int at) override {
    // The count is cut to the rows that exist, as the list box does, while the log keeps the
    // numbers exactly as the level passed them.
    if (at < rows) rows -= std::min(count, rows - at);
    log.push_back("delete " + std::to_string(count) + " at " + std::to_string(at));
  }
  int IsRowSelected(const sOutlineRowPos*) override { return 0; }
  int GetSelection(sOutlineRowPos**) override { return 0; }
};

// Assertion reports seen through the log hook, as "file:line".
std::vector<std::string> g_reports;
// The file and line are those handed to CT_ASSERT, not a position in the source, so the expected
// entries look like "outlevel:58".
void RecordReport(const char*, const char* file, long line) { g_reports.push_back(std::string(file) + ":" + std::to_string(line)); }

TEST(OutlineLevels, RowArithmeticAndTheOwnersInsertsAndDeletes) {
  RecordingOwner owner;
  TextLevel* root = new TextLevel(Texts("r", 5));
  owner.SetOutline(root);
  // SetOutline empties the list before it inserts the new tree, which is why a delete of 0 rows
  // shows up even on an empty owner.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"delete 0 at 0", "insert 5 at 0"}));
  owner.log.clear();
  TextLevel* child = new TextLevel(Texts("c", 3));
  root->AttachChild(1, child);
  // The child's rows start right below row 1, at absolute row 2.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"insert 3 at 2"}));
  EXPECT_EQ(root->ToAbsoluteRow(2), 5);
  EXPECT_EQ(child->ToAbsoluteRow(0), 2);
  EXPECT_EQ(root->GetTotalRows(), 8);
  EXPECT_EQ(child->GetDepth(), 1);
  struct Case {
    int absolute;
    cOutlineLevel* level;
    // Row 1 is the one the child hangs under and still belongs to the root. Rows 2 to 4 are the
    // child's, and row 5 is root row 2 with the 3 child rows taken off.
    int row;
  } cases[] = {{0, root, 0}, {1, root, 1}, {2, child, 0}, {4, child, 2}, {5, root, 2}, {7, root, 4}};
  for (const Case& c : cases) {
    cOutlineLevel* level = nullptr;
    EXPECT_EQ(root->FindRow(c.absolute, &level), c.row) << c.absolute;
    EXPECT_EQ(level, c.level) << c.absolute;
  }
  // Inserting above the child moves it down.
  owner.log.clear();
  // The child moves from row 1 to row 3 along with its row. The insert is reported at 0 because no
  // child lies above that point.
  root->InsertRows(2, 0);
  EXPECT_EQ(child->GetParentRow(), 3);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"insert 2 at 0"}));
  // Rows 0 and 1 go; the child under row 3 lies past them and moves back up by 2.
  root->DeleteRows(2, 0);
  EXPECT_EQ(child->GetParentRow(), 1);

  // Attaching over an existing child: its rows go first, then the new ones come.
  owner.log.clear();
  TextLevel* second = new TextLevel(Texts("d", 2));
  root->AttachChild(1, second);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"delete 3 at 2", "insert 2 at 2"}));
  EXPECT_EQ(root->GetTotalRows(), 7);
  EXPECT_EQ(root->FindChild(1), second);

  // The cascade: A (3 rows) under 1 and B (2 rows) under 4; deleting rows 1 and 2 destroys A
  // once and moves B up.
  delete root->DetachChild(1);
  TextLevel* a = new TextLevel(Texts("a", 3));
  TextLevel* b = new TextLevel(Texts("b", 2));
  // B is attached first although it hangs lower, so A has to be sorted in ahead of it.
  root->AttachChild(4, b);
  root->AttachChild(1, a);
  EXPECT_EQ(root->GetTotalRows(), 10);
  owner.log.clear();
  root->DeleteRows(2, 1);
  // A's destructor takes its 3 rows off first. Only then are root rows 1 and 2 next to each other,
  // so that one delete at 1 removes both.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"delete 3 at 2", "delete 2 at 1"}));
  EXPECT_EQ(root->GetRowCount(), 3);
  EXPECT_EQ(root->GetTotalRows(), 5);
  EXPECT_EQ(b->GetParentRow(), 2);
  EXPECT_EQ(root->FindChild(2), b);
  EXPECT_EQ(owner.GetRowCount(), 5);

  // Deleting past the end is cut to the level's rows; rows beyond it change nothing.
  owner.log.clear();
  // The root has 3 rows left, so the count of 10 is cut to 1. B's rows start at absolute 3, just
  // below row 2.
  root->DeleteRows(10, 2);  // row 2 holds B: it goes with its rows
  EXPECT_EQ(owner.log, (std::vector<std::string>{"delete 2 at 3", "delete 1 at 2"}));
  EXPECT_EQ(root->GetRowCount(), 2);
  owner.log.clear();
  // Row 2 equals the row count and so is already past the end; the owner must not be called at
  // all.
  root->DeleteRows(1, 2);
  EXPECT_TRUE(owner.log.empty());

  // Detached, a tree has no owner; the owner forgets a root it is given no more.
  owner.SetOutline(nullptr);
  EXPECT_EQ(root->GetOwner(), nullptr);
  EXPECT_EQ(owner.GetOutline(), nullptr);
  // Deleted only after the owner has let go of it, so tearing down the tree sends nothing to the
  // owner.
  delete root;
}

TEST(OutlineLevels, SelectAndRefreshNeedAnOwner) {
  g_reports.clear();
  LogHook old = SetLogHook(RecordReport);
  TextLevel level(Texts("x", 3));
  sOutlineRowPos pos{1, 0};
  level.SelectRow(&pos, FALSE, 0);
  level.RefreshRows(&pos);
  // The old hook goes back before the comparison, so a failing check below cannot leave the
  // recorder installed for other tests.
  SetLogHook(old);
  EXPECT_EQ(g_reports, (std::vector<std::string>{"outlevel:58", "outlevel:77"}));
  RecordingOwner owner;
  TextLevel* root = new TextLevel(Texts("r", 4));
  owner.SetOutline(root);
  root->AttachChild(0, new TextLevel(Texts("c", 2)));
  owner.log.clear();
  sOutlineRowPos third{3, 0};
  root->SelectRow(&third, TRUE, 0);
  root->RefreshRows(&third);
  // The two child rows under row 0 push root row 3 to absolute row 5, and both calls must
  // translate it the same way.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"select 5 add", "refresh 5"}));
  owner.SetOutline(nullptr);
  delete root;
}

// Drawing a level's row on a bitmap: the text's indent by depth and the frame's lines by flag.
TEST(OutlineLevels, TextIndentAndFrameLines) {
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // The bitmap is made from the screen's context. One made from the fresh memory context would be
  // monochrome, and the colours could not be told apart.
  HBITMAP bmp = ::CreateCompatibleBitmap(screen, 60, 20);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ oldBmp = ::SelectObject(dc, bmp);
  CDC* cdc = CDC::FromHandle(dc);
  RECT rc{0, 0, 60, 20};
  // Fills the whole bitmap white through the opaque text background, and leaves white as the
  // background colour for the drawing that follows.
  auto clear = [&] {
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rc, "", 0, nullptr);
  };
  auto black = [&](int x, int y) { return ::GetPixel(dc, x, y) == RGB(0, 0, 0); };

  RecordingOwner owner;
  TextLevel* root = new TextLevel(Texts("r", 1));
  owner.SetOutline(root);
  TextLevel* child = new TextLevel({"WWW"});
  root->AttachChild(0, child);
  clear();
  ::SetTextColor(dc, RGB(0, 0, 0));
  sOutlineRowPos pos{0, 0};
  child->DrawRow(cdc, &pos, &rc, 0);
  int leftmost = -1;
  // Scans column by column from the left, so the first black pixel found is the left edge of the
  // text.
  for (int x = 0; x < 60 && leftmost < 0; ++x)
    for (int y = 0; y < 20; ++y)
      if (black(x, y)) {
        leftmost = x;
        break;
      }
  // The indent is 3 + 10 * 1 = 13. The two pixels of slack allow for the gap a font may leave to
  // the left of its first glyph.
  EXPECT_GE(leftmost, 13) << "depth 1 starts its text 13 pixels in";
  EXPECT_LE(leftmost, 15);

  // Frames by flag: which edges are drawn (top, left, bottom, right).
  TextLevel empty({""});
  struct Case {
    UINT flags;
    bool top, left, bottom, right;
  } cases[] = {{0, false, false, false, false}, {1, true, true, true, true}, {2, true, true, true, true},
               {2 | 4, false, true, true, true}, {2 | 8, true, false, true, true}, {1 | 4 | 8, false, false, true, true}};
  // DrawRow draws its lines with whatever pen the context holds, so the caller has to choose it;
  // the list box does the same in DrawItem.
  HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  for (const Case& c : cases) {
    clear();
    empty.DrawRow(cdc, &pos, &rc, c.flags);
    // The samples sit at the middle of each edge, away from the corners, where two lines meet and
    // one could hide the absence of the other. In a 60 by 20 rectangle the last column is 59 and
    // the last row 19.
    EXPECT_EQ(black(30, 0), c.top) << c.flags;
    EXPECT_EQ(black(0, 10), c.left) << c.flags;
    EXPECT_EQ(black(30, 19), c.bottom) << c.flags;
    EXPECT_EQ(black(59, 10), c.right) << c.flags;
    EXPECT_FALSE(black(30, 10)) << "a hollow frame";
  }
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBmp);
  ::DeleteObject(bmp);
  ::DeleteDC(dc);
  owner.SetOutline(nullptr);
  delete root;
}

// ---- the owner base ----

TEST(OutlineOwner, FindRowByItsFlags) {
  RecordingOwner owner;
  TextLevel* root = new TextLevel({"alpha", "Main", "MAIN", "mainly", "beta"});
  owner.SetOutline(root);
  root->AttachChild(1, new TextLevel({"main.c", "Main"}));
  // Rows: 0 alpha, 1 Main, 2 main.c, 3 Main, 4 MAIN, 5 mainly, 6 beta.
  struct Case {
    const char* text;
    UINT flags;
    BOOL found;
    std::vector<std::string> log;
  } cases[] = {
      {"Main", kFindCaseSensitive, TRUE, {"select 1", "caret-top"}},
      {"Main", kFindCaseSensitive | kFindAfterLast, TRUE, {"select 3", "caret-top"}},
      {"Main", kFindCaseSensitive | kFindAfterLast, FALSE, {}},
      {"main", 0, TRUE, {"select 1", "caret-top"}},
      {"MAIN", kFindAfterLast, TRUE, {"select 3", "caret-top"}},
      {"main", kFindPrefix | kFindAfterLast, TRUE, {"select 4", "caret-top"}},
      {"main", kFindPrefix | kFindCaseSensitive, TRUE, {"select 2", "caret-top"}},
      {"mainl", kFindPrefix | kFindAddToSelection, TRUE, {"select 5 add", "caret-top"}},
      {"be", kFindPrefix | kFindNoScroll, TRUE, {"select 6"}},
      {"alpha", kFindCaretOnly, TRUE, {"caret 0", "top 0"}},
      {"alpha", kFindCaretOnly | kFindNoScroll, TRUE, {"caret 0"}},
      {"gamma", 0, FALSE, {}},
  };
  // The cases share one owner and must stay in order, because kFindAfterLast goes on from the row
  // the case before it found. The first two find rows 1 and 3 and the third finds nothing after 3.
  // The fourth starts over at row 1, and the fifth goes on from there, passes main.c because it is
  // no whole match, and stops at 3.
  for (const Case& c : cases) {
    owner.log.clear();
    EXPECT_EQ(owner.FindRow(c.text, c.flags), c.found) << c.text << " " << c.flags;
    EXPECT_EQ(owner.log, c.log) << c.text << " " << c.flags;
  }
  // The last hit was "alpha" in row 0, and the search for "gamma" after it must not change that.
  EXPECT_EQ(owner.GetLastFound().row, 0) << "a miss keeps the last found row";

  // A row no level owns ends the search with a report.
  g_reports.clear();
  LogHook old = SetLogHook(RecordReport);
  owner.SetOutline(nullptr);
  // Makes the owner claim rows although it has no root, which the search can run into but no level
  // can answer for.
  owner.rows = 3;
  EXPECT_FALSE(owner.FindRow("x", 0));
  SetLogHook(old);
  EXPECT_EQ(g_reports, (std::vector<std::string>{"outline:249"}));
  delete root;
}

TEST(OutlineOwner, SettingAnOutlineCountsExpandedRows) {
  RecordingOwner owner;
  TextLevel* root = new TextLevel(Texts("r", 12));
  // The children are attached while the tree has no owner, so their depth and owner have to be
  // passed down when the root is set.
  for (int row : {2, 5, 9}) root->AttachChild(row, new TextLevel(Texts("c", 4)));
  owner.SetOutline(root);
  // 12 root rows and 3 times 4 child rows arrive as a single insert of 24.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"delete 0 at 0", "insert 24 at 0"}));
  EXPECT_EQ(root->FirstChild()->GetDepth(), 1);
  EXPECT_EQ(root->FirstChild()->GetOwner(), &owner);
  cOutlineLevel* level = nullptr;
  // The first child hangs under row 2, so absolute row 4 is its row 4 - 2 - 1 = 1.
  EXPECT_EQ(owner.GetOutlineRow(4, &level), 1);
  EXPECT_EQ(level, root->FirstChild());
  owner.SetOutline(nullptr);
  // Without a root the row comes back unchanged and the level pointer is set to null, although it
  // still held a child from the call above.
  EXPECT_EQ(owner.GetOutlineRow(4, &level), 4);
  EXPECT_EQ(level, nullptr);
  // Routing without a root does nothing.
  sOutlineRowPos pos{0, 0};
  POINT pt{1, 1};
  owner.RowClicked(&pos, 0, &pt);
  EXPECT_TRUE(root->clicks.empty());
  delete root;
}

// ---- the outline list box in a window ----

class OutlineParent : public CWnd {
 public:
  std::vector<UINT> drawIds;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM) drawIds.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemID);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class OutlineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Type-ahead depends on elapsed time, so the clock is a virtual one that moves when a test
    // advances it.
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Outline", WS_POPUP | WS_VISIBLE, 30, 30, 340, 200, nullptr, nullptr));
    ::SetActiveWindow(parent.m_hWnd);
    Pump();
  }
  void TearDown() override {
    ::ReleaseCapture();
    // The list goes while its parent window still exists. The levels on a test's stack are gone by
    // now, which is why the tests detach them with SetOutline(nullptr) before they end.
    list.reset();
    parent.DestroyWindow();
    Pump();
    CWnd::DeleteTempMap();
    pf::clock::UseReal();
  }
  void MakeList(int mode, BOOL grid, BOOL sunken, RECT rc = RECT{10, 10, 310, 170}) {
    // A second call within a test destroys the earlier list and its window.
    list = std::make_unique<cOutlineListBox>(mode, grid, sunken);
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE, rc, &parent, 91));
    // A fixed height of 16 makes the pixel positions in the tests predictable: row n starts at 16
    // * n while the list is not scrolled.
    list->SetRowHeight(0, 16);
  }
  // The parent's picture against its golden file (PF_UPDATE_GOLDEN=1 writes the golden files).
  void Snapshot(const char* name) {
    std::string path = tmp.host(name);
    ASSERT_TRUE(pf::uidriver::SnapshotWindow(parent.m_hWnd, path));
    std::string golden = std::string(LISTS_GOLDEN_DIR) + "/" + name;
    auto slurp = [](const std::string& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    if (pftest::UpdatingGoldens()) {
      std::ofstream(golden, std::ios::binary) << slurp(path);
      return;
    }
    // Compared inside EXPECT_TRUE so that a mismatch prints the file name and not the raw bytes of
    // both pictures.
    EXPECT_TRUE(slurp(path) == slurp(golden)) << name << " differs from its golden picture (see " << path << ")";
  }
  pftest::TempDir tmp;
  OutlineParent parent;
  std::unique_ptr<cOutlineListBox> list;
};

TEST_F(OutlineFixture, ColumnsFontsAndRowOperations) {
  MakeList(1, FALSE, FALSE);
  cOutlineListBox& l = *list;
  l.SetColumns(1, 0);
  EXPECT_EQ(l.GetColumnCount(), 0) << "one column stores no width";
  l.SetColumns(3, 0);
  l.SetColumnWidth(1, 120);
  // Index 2 is the third column, which has no stored width, so this call is ignored and the count
  // stays at 2.
  l.SetColumnWidth(2, 50);
  EXPECT_EQ(l.GetColumnCount(), 2);
  EXPECT_EQ(l.GetColumnWidth(0), 30);
  EXPECT_EQ(l.GetColumnWidth(1), 120);

  TextLevel root({"one", "two"});
  l.SetOutline(&root);
  // Drops whatever was drawn while the outline was being set, so the first three records are the
  // three cells of row 0.
  root.draws.clear();
  l.SetFocus();
  l.UpdateWindow();
  Pump();
  ASSERT_GE(root.draws.size(), 3u);
  RECT client;
  l.GetClientRect(&client);
  EXPECT_EQ(root.draws[0].rc.left, 0);
  EXPECT_EQ(root.draws[0].rc.right, 30);
  // The second cell starts at 30 and is 120 wide; the third runs on to the client edge.
  EXPECT_EQ(root.draws[1].rc.right, 150);
  EXPECT_EQ(root.draws[2].rc.right, client.right);

  // Fonts: 13-pixel text with a minimum of 20 gives 20-pixel rows, with 0 gives 16.
  CFont* font = new CFont;
  ASSERT_TRUE(font->CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Serif"));
  // The minimum has to be set before SetFont, which is where the row height is worked out: 13 + 3
  // = 16 is raised to 20.
  l.SetMinRowHeight(20);
  EXPECT_EQ(l.SetFont(font), nullptr);
  EXPECT_EQ(l.GetRowHeight(), 20);
  l.SetMinRowHeight(0);
  CFont* again = new CFont;
  ASSERT_TRUE(again->CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Serif"));
  CFont* previous = l.SetFont(again);
  EXPECT_EQ(previous, font) << "the previous font goes back to the caller";
  // Only the replaced font is freed here; the second one stays with the list, whose destructor
  // deletes it.
  delete previous;
  EXPECT_EQ(l.GetRowHeight(), 16);
  l.SetOutline(nullptr);

  // Row operations on their own: deletes through ResetContent or row by row, appends.
  for (int i = 0; i < 5; ++i) l.InsertRow(-1);
  l.SetSel(2, TRUE);
  // All rows are covered, so this takes the ResetContent path, and the selection set on row 2 has
  // to vanish with them.
  l.DeleteRows(5, 0);
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.GetSelCount(), 0);
  l.InsertRows(5, 0, nullptr);
  // The range 3 to 13 is cut to the 5 rows there are, so two rows go and three stay.
  l.DeleteRows(10, 3);
  EXPECT_EQ(l.GetCount(), 3);
  // Row 3 is just past the last row, so nothing is deleted.
  l.DeleteRows(1, 3);
  EXPECT_EQ(l.GetCount(), 3);
  l.InsertRows(7, 3, nullptr);
  l.SetSel(8, TRUE);
  // A position beyond the end means append: the list grows from 10 rows to 13 and the selected row
  // 8 keeps its number.
  l.InsertRows(3, 100, nullptr);
  EXPECT_EQ(l.GetCount(), 13);
  EXPECT_EQ(l.GetSel(8), 1) << "appended rows leave the selection alone";
  l.InsertRows(2, 0, nullptr);
  // Two rows inserted at the top push the selected row from 8 to 10.
  EXPECT_EQ(l.GetSel(10), 1);

  // Selections as positions.
  l.SetSel(3, TRUE);
  EXPECT_EQ(l.GetSelection(nullptr), 2);
  sOutlineRowPos* positions = nullptr;
  EXPECT_EQ(l.GetSelection(&positions), 2);
  ASSERT_NE(positions, nullptr);
  EXPECT_EQ(positions[0].row, 3);
  // The row numbers are first written as plain integers over the front of this same array, so a
  // zero here shows that spreading them out left nothing behind.
  EXPECT_EQ(positions[0].extra, 0);
  EXPECT_EQ(positions[1].row, 10);
  EXPECT_EQ(positions[1].extra, 0);
  delete[] positions;
  sOutlineRowPos row3{3, 0};
  EXPECT_EQ(l.IsRowSelected(&row3), 1);

  // The three checks report and go on.
  g_reports.clear();
  LogHook old = SetLogHook(RecordReport);
  l.DeleteRows(-1, 0);
  sOutlineRowPos past{50, 0};
  EXPECT_EQ(l.IsRowSelected(&past), -1);
  // Makes the stored count disagree with the selection on purpose, to reach the check in
  // GetSelection; it is put back below so the list stays consistent.
  l.GetState()->selectedCount += 1;  // a count the set does not hold
  positions = nullptr;
  l.GetSelection(&positions);
  delete[] positions;
  l.GetState()->selectedCount -= 1;
  SetLogHook(old);
  EXPECT_EQ(g_reports, (std::vector<std::string>{"outlbox:621", "outlbox:690", "outlbox:667"}));
  // None of the three reported calls may have changed the rows: 13 plus the 2 inserted at the top.
  EXPECT_EQ(l.GetCount(), 15);
}

TEST_F(OutlineFixture, RowFlagsAndColoursByFocusGridAndFrame) {
  MakeList(1, FALSE, FALSE);
  TextLevel root(Texts("row ", 6));
  list->SetOutline(&root);
  list->SetColumns(2, 0);
  list->SetSel(1, TRUE);
  list->SetSel(2, TRUE);
  list->SetFocus();
  Pump();
  root.draws.clear();
  list->Invalidate(FALSE);
  list->UpdateWindow();
  // Two columns per row: (row, flags) of the first column of each row.
  auto firstColumns = [&] {
    std::vector<std::pair<int, UINT>> v;
    // With two columns each row leaves two records, so every second one is a first column.
    for (size_t i = 0; i < root.draws.size(); i += 2) v.push_back({root.draws[i].row, root.draws[i].flags});
    return v;
  };
  using V = std::vector<std::pair<int, UINT>>;
  // With the focus both selected rows get flag 1, the filled look, whether or not they touch.
  EXPECT_EQ(firstColumns(), (V{{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}}));
  Snapshot("outline-columns-focus.png");
  root.draws.clear();
  ::SetFocus(parent.m_hWnd);
  Pump();
  list->UpdateWindow();
  // Without the focus row 1 has a full frame (2). Row 2 is joined to it and gets 6, which leaves
  // out the top line between the two.
  EXPECT_EQ(firstColumns(), (V{{0, 0}, {1, 2}, {2, 6}, {3, 0}, {4, 0}, {5, 0}}));
  Snapshot("outline-columns-nofocus.png");
  list->SetOutline(nullptr);

  // Single selection, grid and a sunken frame: every row framed, later columns joined on the left.
  MakeList(2, TRUE, TRUE);
  TextLevel grid(Texts("item ", 4));
  list->SetOutline(&grid);
  list->SetColumns(2, 0);
  list->SetColumnWidth(0, 60);
  list->SetSel(2, TRUE);
  ::SetFocus(parent.m_hWnd);
  Pump();
  grid.draws.clear();
  // The parent is repainted as well because the sunken frame is drawn on it, outside the list's
  // own window.
  parent.Invalidate(TRUE);
  parent.UpdateWindow();
  list->UpdateWindow();
  // 4 rows of 2 columns make 8 records.
  ASSERT_GE(grid.draws.size(), 8u);
  std::vector<UINT> flags;
  for (const auto& d : grid.draws) flags.push_back(d.flags);
  // Row 0: 8 + 4 + 2; later rows joined: 8 + 6; second columns add 8 (left line open).
  EXPECT_EQ(flags, (std::vector<UINT>{14, 22, 14, 22, 14, 22, 14, 22}));
  RECT wr;
  list->GetWindowRect(&wr);
  EXPECT_EQ(wr.right - wr.left, 300 - 4) << "the list sits 2 pixels inside its rectangle";
  Snapshot("outline-grid-sunken.png");
  // The frame's pixels on the parent: dark grey at the top-left, white at the bottom-right.
  HDC dc = ::GetDC(parent.m_hWnd);
  EXPECT_EQ(::GetPixel(dc, 10, 50), RGB(128, 128, 128));
  EXPECT_EQ(::GetPixel(dc, 11, 50), RGB(0, 0, 0));
  EXPECT_EQ(::GetPixel(dc, 310, 50), RGB(255, 255, 255));
  EXPECT_EQ(::GetPixel(dc, 309, 50), RGB(192, 192, 192));
  ::ReleaseDC(parent.m_hWnd, dc);
  list->SetOutline(nullptr);
}

TEST_F(OutlineFixture, InsertedRowsRaiseTheWidestWidth) {
  MakeList(1, FALSE, FALSE);
  TextLevel root({"a", "a much longer text", "mid text"});
  list->SetOutline(&root);
  // No font was set on the list, so it measures with the context's default font, and a plain
  // context gives the same widths.
  HDC dc = ::GetDC(list->m_hWnd);
  SIZE longest{0, 0};
  ::GetTextExtentPoint32A(dc, "a much longer text", 18, &longest);
  ::ReleaseDC(list->m_hWnd, dc);
  WORD widest = 5;
  // The list is called directly, so it gains 3 rows that the level does not count. The lookup
  // still finds root rows 0 to 2 under the new numbers.
  list->InsertRows(3, 0, &widest);  // the list's rows 0 .. 2 are measured by the texts of their level rows
  EXPECT_EQ(widest, longest.cx);
  WORD wide = 5000;
  // The appended row is number 6, for which the level has no text, so its measured width cannot
  // exceed 5000.
  list->InsertRows(1, 100, &wide);
  EXPECT_EQ(wide, 5000) << "never lowered";
  // 3 rows from the outline, 3 inserted at the top and 1 appended.
  EXPECT_EQ(list->GetCount(), 7);
  list->SetOutline(nullptr);
}

TEST_F(OutlineFixture, SelectedRowsTakeTheSelectedColoursOnlyWithTheFocus) {
  MakeList(1, FALSE, FALSE);
  TextLevel root(Texts("row ", 4));
  list->SetOutline(&root);
  const COLORREF text = RGB(0, 0, 128), back = RGB(255, 255, 224), selText = RGB(255, 255, 0), selBack = RGB(0, 128, 0);
  list->SetColors(text, back, selText, selBack);
  list->SetSel(1, TRUE);
  // Moves the caret away from rows 0 and 1, so that a focus rectangle cannot disturb the pixels
  // sampled there.
  list->SetCaretIndex(3, FALSE);
  list->SetFocus();
  Pump();
  list->Invalidate(FALSE);
  list->UpdateWindow();
  auto pixel = [&](int x, int y) {
    HDC dc = ::GetDC(list->m_hWnd);
    COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(list->m_hWnd, dc);
    return c;
  };
  // x = 250 lies to the right of the short text, and 16 + 8 is the middle of row 1, so the sample
  // hits plain background.
  EXPECT_EQ(pixel(250, 16 + 8), selBack) << "a selected row with the focus: the selected background";
  EXPECT_EQ(pixel(250, 8), back);
  // The 4 rows end at y = 64, so no row paints this pixel.
  EXPECT_EQ(pixel(250, 120), back) << "the blank area below the rows";
  ::SetFocus(parent.m_hWnd);
  Pump();
  list->UpdateWindow();
  EXPECT_EQ(pixel(250, 16 + 8), back) << "without the focus: the normal background";
  // Row 1 covers y = 16 to 31. Its frame runs along the first and last pixel lines inside the row.
  EXPECT_EQ(pixel(250, 16), selBack) << "framed in the selected background colour (top line)";
  EXPECT_EQ(pixel(250, 31), selBack) << "bottom line";
  EXPECT_EQ(pixel(0, 24), selBack) << "left line";
  list->SetOutline(nullptr);
}

TEST_F(OutlineFixture, ExpandedLevelsClicksAndSelectionChanges) {
  MakeList(1, FALSE, FALSE);
  TextLevel root({"Classes", "Functions", "Variables"});
  TextLevel* members = new TextLevel({"CMain", "CView", "CDoc"});
  root.AttachChild(0, members);
  TextLevel* inner = new TextLevel({"OnDraw", "OnSize"});
  members->AttachChild(1, inner);
  list->SetOutline(&root);
  // 3 root rows, 3 members and 2 inner rows. From the top they are Classes, CMain, CView, OnDraw,
  // OnSize, CDoc, Functions, Variables.
  EXPECT_EQ(list->GetCount(), 8);
  list->SetFocus();
  Pump();
  list->Invalidate(FALSE);
  list->UpdateWindow();
  Snapshot("outline-expanded.png");
  // A click goes to the owning level with the point inside the row.
  pf::uidriver::Click(pf::uidriver::ClientPoint(list->m_hWnd, 40, 3 * 16 + 5));
  Pump();
  // List row 3 is the inner level's row 0. It starts at y = 48, so the click at 53 arrives as 5.
  EXPECT_EQ(inner->clicks, (std::vector<std::string>{"click 0 0 @40,5"}));
  // A key move tells the level its row became the current one.
  pf::uidriver::Key(VK_DOWN);
  Pump();
  // The caret moves to list row 4, which is row 1 of the inner level; the level is told its own
  // row number.
  EXPECT_EQ(inner->clicks.back(), "current 1 0");
  pf::uidriver::DoubleClick(pf::uidriver::ClientPoint(list->m_hWnd, 40, 6 * 16 + 5));
  Pump();
  EXPECT_EQ(root.clicks, (std::vector<std::string>{"click 1 0 @40,5", "double 1", "click 1 0 @40,5"}))
      << "the first release, the double click, the second release";
  // Collapsing the members removes their rows and those of their child.
  delete root.DetachChild(0);
  EXPECT_EQ(list->GetCount(), 3);
  list->SetOutline(nullptr);
}

TEST_F(OutlineFixture, TypeAheadOnTheVirtualClock) {
  MakeList(1, FALSE, FALSE, RECT{10, 10, 310, 58});  // a page of 3 rows
  TextLevel root({"apple", "Abacus", "abc", "banana", "abd", "cherry"});
  list->SetOutline(&root);
  list->EnableTypeAhead(TRUE);
  list->SetFocus();
  Pump();
  pf::ClearJournal("beep");
  auto caret = [&] { return list->GetCaretIndex(); };
  pf::uidriver::Type("ab");
  Pump();
  // The rows starting with "ab" in either case are 1, 2 and 4, and the Tab presses below step
  // through them in that order.
  EXPECT_EQ(caret(), 1) << "case-insensitive prefix ab";
  EXPECT_EQ(list->GetSelCount(), 1);
  EXPECT_EQ(list->GetTopIndex(), 1) << "the found row becomes the top row";
  pf::uidriver::Key(VK_TAB);
  Pump();
  EXPECT_EQ(caret(), 2);
  pf::uidriver::Key(VK_TAB);
  Pump();
  EXPECT_EQ(caret(), 4);
  pf::uidriver::Key(VK_TAB);
  Pump();
  EXPECT_EQ(caret(), 4) << "no wrap";
  EXPECT_EQ(pf::JournalEntries("beep"), (std::vector<std::string>{"4294967295"}));
  pf::uidriver::Type("x");
  Pump();
  // No row starts with "abx", so the prefix stays "ab", the caret does not move, and a second beep
  // is logged.
  EXPECT_EQ(std::string(list->GetTypedPrefix()), "ab") << "a miss drops the character";
  EXPECT_EQ(pf::JournalEntries("beep").size(), 2u);
  pf::uidriver::Key(VK_BACK);
  Pump();
  EXPECT_EQ(std::string(list->GetTypedPrefix()), "a");
  // The shorter prefix is searched from the top again, so "apple" in row 0 wins over the row the
  // caret was on.
  EXPECT_EQ(caret(), 0);
  // This and the Advance by 1000 below test both sides of the limit: 1001 ms starts a new prefix,
  // 1000 ms still extends the old one.
  pf::uidriver::Advance(1001);
  pf::uidriver::Type("c");
  Pump();
  EXPECT_EQ(std::string(list->GetTypedPrefix()), "c") << "a pause over a second starts anew";
  EXPECT_EQ(caret(), 5);
  pf::uidriver::Advance(1000);
  pf::uidriver::Type("h");
  Pump();
  EXPECT_EQ(std::string(list->GetTypedPrefix()), "ch") << "exactly a second still continues";
  pf::uidriver::Key(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(list->GetTypedPrefix().IsEmpty());
  pf::uidriver::Type("ba");
  pf::uidriver::Key('C', pf::uidriver::kCtrl);
  Pump();
  EXPECT_TRUE(list->GetTypedPrefix().IsEmpty());
  // Typing "ba" had moved the caret to "banana"; Ctrl+C drops the prefix but leaves the caret
  // there.
  EXPECT_EQ(caret(), 3);
  // Off, the characters go to the default processing.
  list->EnableTypeAhead(FALSE);
  // With type-ahead still on, this would have moved the caret to "apple" in row 0.
  pf::uidriver::Type("a");
  Pump();
  EXPECT_EQ(caret(), 3);
  list->SetOutline(nullptr);
}

}  // namespace
