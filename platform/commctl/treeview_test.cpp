// Tests of the tree view: insertion, expanding, selection, navigation, hit testing, sorting and
// callbacks.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pfi/cc2test.h"

namespace {

using namespace pf::uidriver;
using cc2test::Parent;

// Drives a real tree view window with messages, macros and simulated mouse and keyboard input,
// then checks the tree, the selection and the notifications it sent. Each test creates its control
// under parent_, which records notifications in notes and lets onNotify answer them. Sample()
// builds a fixed tree and keeps its handles in the fixture's fields, while TextOf(), Children()
// and VisibleRows() read the control back as text for comparison. Clicks and key presses are
// followed by Pump() before their effects are checked, and notes is cleared where a count must
// start from zero.
class TreeViewTest : public ::testing::Test {
 protected:
  // A style passed in replaces the default set and is not added to it, so
  // Make(TVS_DISABLEDRAGDROP) gives a tree without buttons or lines. The hit test points rely on
  // the default 240 by 200 size.
  HWND Make(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, int w = 240,
            int h = 200) {
    // For a child window the menu argument carries the control ID, here 200.
    HWND tv = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent_.hwnd,
                              reinterpret_cast<HMENU>(200), nullptr, nullptr);
    EXPECT_NE(tv, nullptr);
    return tv;
  }
  // Returns null when the control refuses the insertion. The param value is what a
  // TVM_SORTCHILDRENCB callback later receives for the item.
  HTREEITEM Add(HWND tv, HTREEITEM parent, const char* text, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    TVINSERTSTRUCTA is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = const_cast<char*>(text);
    is.item.lParam = param;
    return TreeView_InsertItem(tv, &is);
  }
  // Returns "(none)" when the control rejects the handle, which keeps a dead or null item distinct
  // from one whose text is empty. Text beyond 63 characters would be cut to fit the buffer.
  std::string TextOf(HWND tv, HTREEITEM h) {
    char buf[64] = {};
    TVITEMA it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    if (!TreeView_GetItem(tv, &it)) return "(none)";
    return buf;
  }
  std::vector<std::string> Children(HWND tv, HTREEITEM parent) {
    std::vector<std::string> out;
    // TVI_ROOT is a marker and not the handle of an item, so the top level is reached through the
    // first root item and its siblings.
    HTREEITEM c = parent == TVI_ROOT ? TreeView_GetRoot(tv) : TreeView_GetChild(tv, parent);
    for (; c; c = TreeView_GetNextSibling(tv, c)) out.push_back(TextOf(tv, c));
    return out;
  }
  // Lists rows from the one at the top of the window downwards, skipping items under closed
  // parents. In a scrolled tree the rows above the top are left out.
  std::vector<std::string> VisibleRows(HWND tv) {
    std::vector<std::string> out;
    for (HTREEITEM h = TreeView_GetNextItem(tv, nullptr, TVGN_FIRSTVISIBLE); h;
         h = TreeView_GetNextItem(tv, h, TVGN_NEXTVISIBLE))
      out.push_back(TextOf(tv, h));
    return out;
  }
  bool IsExpanded(HWND tv, HTREEITEM h) {
    // Zeroing the struct makes a failed query read as not expanded.
    TVITEMA it{};
    it.mask = TVIF_STATE;
    it.hItem = h;
    it.stateMask = TVIS_EXPANDED;
    TreeView_GetItem(tv, &it);
    return (it.state & TVIS_EXPANDED) != 0;
  }
  // Gives the centre of the item's text, not of the whole row, because the last macro argument is
  // TRUE. The item must not be hidden under a closed parent, or it has no rectangle and the
  // expectation fails.
  POINT LabelPoint(HWND tv, HTREEITEM h) {
    RECT r{};
    EXPECT_TRUE(TreeView_GetItemRect(tv, h, &r, TRUE));
    return ClientPoint(tv, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // A small tree: Project { Sources { main.c, util.c }, Headers { util.h } }, Notes.
  void Sample(HWND tv) {
    project_ = Add(tv, TVI_ROOT, "Project");
    sources_ = Add(tv, project_, "Sources");
    mainc_ = Add(tv, sources_, "main.c");
    utilc_ = Add(tv, sources_, "util.c");
    headers_ = Add(tv, project_, "Headers");
    utilh_ = Add(tv, headers_, "util.h");
    notes_ = Add(tv, TVI_ROOT, "Notes");
  }

  Parent parent_;
  // Null until Sample() runs; googletest builds a new fixture for each test, so no handle carries
  // over.
  HTREEITEM project_{}, sources_{}, mainc_{}, utilc_{}, headers_{}, utilh_{}, notes_{};
};

TEST_F(TreeViewTest, InsertionOrderTable) {
  HWND tv = Make();
  HTREEITEM b = Add(tv, TVI_ROOT, "b");
  Add(tv, TVI_ROOT, "d");
  Add(tv, TVI_ROOT, "a", TVI_FIRST);
  Add(tv, TVI_ROOT, "c", b);  // after b
  Add(tv, TVI_ROOT, "e", TVI_LAST);
  EXPECT_EQ(Children(tv, TVI_ROOT), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

  // TVI_SORT compares text without regard to case, so "Apple" comes before "banana". It compares
  // characters and not numbers: "b10" sorts before "b2" because '1' is less than '2'.
  struct Case {
    std::vector<const char*> insert;
    std::vector<std::string> expect;
  } sorted[] = {
      {{"pear", "Apple", "fig", "banana"}, {"Apple", "banana", "fig", "pear"}},
      {{"b2", "b10", "b1"}, {"b1", "b10", "b2"}},
      {{"same", "Same", "SAME"}, {"same", "Same", "SAME"}},  // equal texts keep their order
  };
  for (const Case& c : sorted) {
    // A new parent for each case keeps the sorted groups apart.
    HTREEITEM parent = Add(tv, TVI_ROOT, "sorted");
    for (const char* t : c.insert) Add(tv, parent, t, TVI_SORT);
    EXPECT_EQ(Children(tv, parent), c.expect);
  }
  // Five letters, three parents named "sorted" and their 4 + 3 + 3 children make 18 items; the
  // count covers children of closed parents too.
  EXPECT_EQ(TreeView_GetCount(tv), 5u + 4 + 3 + 3 + 3);

  // A parent that is not an item of this tree is refused.
  EXPECT_EQ(Add(tv, reinterpret_cast<HTREEITEM>(0x7777), "x"), nullptr);
}

TEST_F(TreeViewTest, ExpandAndCollapseWithRefusableNotifications) {
  HWND tv = Make();
  Sample(tv);
  EXPECT_EQ(VisibleRows(tv), (std::vector<std::string>{"Project", "Notes"}));
  ASSERT_TRUE(TreeView_Expand(tv, project_, TVE_EXPAND));
  EXPECT_EQ(VisibleRows(tv), (std::vector<std::string>{"Project", "Sources", "Headers", "Notes"}));
  EXPECT_EQ(parent_.Codes({TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}),
            (std::vector<UINT>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
  const NMTREEVIEWA& nm = parent_.Last<NMTREEVIEWA>(TVN_ITEMEXPANDEDA);
  EXPECT_EQ(nm.action, static_cast<UINT>(TVE_EXPAND));
  EXPECT_EQ(nm.itemNew.hItem, project_);

  // The parent refuses: Sources stays closed, whether asked by message or by the mouse.
  parent_.onNotify = [this](NMHDR* n, LRESULT& a) {
    // A nonzero answer to TVN_ITEMEXPANDING forbids the change. The handler returns true only for
    // Sources, so that is the one item it refuses.
    a = TRUE;
    return n->code == TVN_ITEMEXPANDINGA && reinterpret_cast<NMTREEVIEWA*>(n)->itemNew.hItem == sources_;
  };
  EXPECT_FALSE(TreeView_Expand(tv, sources_, TVE_EXPAND));
  EXPECT_FALSE(IsExpanded(tv, sources_));
  RECT r{};
  TreeView_GetItemRect(tv, sources_, &r, TRUE);
  int indent = static_cast<int>(SendMessageA(tv, TVM_GETINDENT, 0, 0));
  // The button sits in the indent column just left of the label, so half an indent back from the
  // label hits its middle. With an indent of 20 the point is 10 pixels left of the text.
  POINT button = ClientPoint(tv, r.left - indent / 2, (r.top + r.bottom) / 2);
  Pump();
  Click(button);
  Pump();
  EXPECT_FALSE(IsExpanded(tv, sources_));
  parent_.onNotify = nullptr;
  cc2test::Later();

  // The button toggles; a double click on the label toggles too.
  Click(button);
  Pump();
  EXPECT_TRUE(IsExpanded(tv, sources_));
  EXPECT_EQ(VisibleRows(tv), (std::vector<std::string>{"Project", "Sources", "main.c", "util.c", "Headers", "Notes"}));
  // Windows joins two quick clicks at nearly the same place into a double click, so separate
  // clicks need time between them.
  cc2test::Later();
  DoubleClick(LabelPoint(tv, sources_));
  Pump();
  EXPECT_FALSE(IsExpanded(tv, sources_));
  EXPECT_EQ(parent_.Count(NM_DBLCLK), 1);

  // Once expanded, TVM_EXPAND no longer notifies; the keyboard always does.
  parent_.notes.clear();
  // Project already has TVIS_EXPANDEDONCE from the first expansion, so this close and reopen by
  // message stays silent and leaves the item open for the steps below.
  TreeView_Expand(tv, project_, TVE_COLLAPSE);
  TreeView_Expand(tv, project_, TVE_EXPAND);
  EXPECT_EQ(parent_.Count(TVN_ITEMEXPANDINGA), 0);
  TreeView_SelectItem(tv, headers_);
  // Key presses go to the window with the focus, so the tree must have it first.
  SetFocus(tv);
  Key(VK_RIGHT);
  Pump();
  EXPECT_TRUE(IsExpanded(tv, headers_));
  EXPECT_EQ(parent_.Count(TVN_ITEMEXPANDINGA), 1);

  // Collapsing over the selection moves it to the collapsed item.
  TreeView_SelectItem(tv, utilh_);
  // The selected util.h is two levels down. The selection goes to Project, the item being closed,
  // and not to Headers, which gets hidden as well.
  TreeView_Expand(tv, project_, TVE_COLLAPSE);
  EXPECT_EQ(TreeView_GetSelection(tv), project_);

  // An item without children has nothing to expand.
  EXPECT_FALSE(TreeView_Expand(tv, notes_, TVE_EXPAND));
}

TEST_F(TreeViewTest, SelectionChangesAreRefusableAndSayHow) {
  HWND tv = Make();
  Sample(tv);
  TreeView_Expand(tv, project_, TVE_EXPAND);
  Pump();
  parent_.notes.clear();
  ASSERT_TRUE(TreeView_SelectItem(tv, sources_));
  EXPECT_EQ(parent_.Codes({TVN_SELCHANGINGA, TVN_SELCHANGEDA}), (std::vector<UINT>{TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
  // The action field tells the parent what caused the change: TVC_UNKNOWN for a message from the
  // program, TVC_BYMOUSE for a click and TVC_BYKEYBOARD for a key.
  EXPECT_EQ(parent_.Last<NMTREEVIEWA>(TVN_SELCHANGEDA).action, static_cast<UINT>(TVC_UNKNOWN));
  EXPECT_EQ(parent_.Last<NMTREEVIEWA>(TVN_SELCHANGEDA).itemNew.hItem, sources_);

  Click(LabelPoint(tv, headers_));
  Pump();
  EXPECT_EQ(TreeView_GetSelection(tv), headers_);
  const NMTREEVIEWA& byMouse = parent_.Last<NMTREEVIEWA>(TVN_SELCHANGEDA);
  EXPECT_EQ(byMouse.action, static_cast<UINT>(TVC_BYMOUSE));
  EXPECT_EQ(byMouse.itemOld.hItem, sources_);
  EXPECT_EQ(parent_.Count(NM_CLICK), 1);

  Key(VK_UP);
  Pump();
  EXPECT_EQ(TreeView_GetSelection(tv), sources_);
  EXPECT_EQ(parent_.Last<NMTREEVIEWA>(TVN_SELCHANGEDA).action, static_cast<UINT>(TVC_BYKEYBOARD));

  // Answering TRUE to TVN_SELCHANGING keeps the old selection. The refusal is tried with a key,
  // which would otherwise move to Headers, and with a message, which then returns FALSE.
  parent_.onNotify = [](NMHDR* n, LRESULT& a) {
    a = TRUE;
    return n->code == TVN_SELCHANGINGA;
  };
  Key(VK_DOWN);
  Pump();
  EXPECT_EQ(TreeView_GetSelection(tv), sources_);
  EXPECT_FALSE(TreeView_SelectItem(tv, notes_));
  parent_.onNotify = nullptr;

  // Selecting a hidden item opens its parents.
  ASSERT_TRUE(TreeView_SelectItem(tv, utilh_));
  EXPECT_TRUE(IsExpanded(tv, headers_));
  TVITEMA it{};
  it.mask = TVIF_STATE;
  it.hItem = utilh_;
  it.stateMask = TVIS_SELECTED;
  TreeView_GetItem(tv, &it);
  EXPECT_TRUE(it.state & TVIS_SELECTED);

  // Deleting the selected item moves the selection to a neighbour.
  TreeView_DeleteItem(tv, utilh_);
  // util.h was the only child of Headers, so there is no sibling to take the selection and it
  // falls to the parent.
  EXPECT_EQ(TreeView_GetSelection(tv), headers_);
  EXPECT_GE(parent_.Count(TVN_DELETEITEMA), 1);
}

TEST_F(TreeViewTest, NavigationKeys) {
  HWND tv = Make();
  Sample(tv);
  TreeView_SelectItem(tv, project_);
  SetFocus(tv);
  // The steps build on each other, so their order matters. Right opens a closed item and, on an
  // open one, moves to its first child; Left goes from a leaf to its parent and closes an open
  // item. Page Down reaches Notes because all four rows fit in one page, and Backspace leaves
  // Notes selected because a root item has no parent.
  struct Step {
    BYTE vk;
    const char* selected;
    std::vector<std::string> rows;
  } steps[] = {
      {VK_RIGHT, "Project", {"Project", "Sources", "Headers", "Notes"}},
      {VK_RIGHT, "Sources", {"Project", "Sources", "Headers", "Notes"}},
      {VK_MULTIPLY, "Sources", {"Project", "Sources", "main.c", "util.c", "Headers", "Notes"}},
      {VK_DOWN, "main.c", {"Project", "Sources", "main.c", "util.c", "Headers", "Notes"}},
      {VK_LEFT, "Sources", {"Project", "Sources", "main.c", "util.c", "Headers", "Notes"}},
      {VK_LEFT, "Sources", {"Project", "Sources", "Headers", "Notes"}},
      {VK_END, "Notes", {"Project", "Sources", "Headers", "Notes"}},
      {VK_HOME, "Project", {"Project", "Sources", "Headers", "Notes"}},
      {VK_SUBTRACT, "Project", {"Project", "Notes"}},
      {VK_ADD, "Project", {"Project", "Sources", "Headers", "Notes"}},
      {VK_NEXT, "Notes", {"Project", "Sources", "Headers", "Notes"}},
      {VK_BACK, "Notes", {"Project", "Sources", "Headers", "Notes"}},
  };
  for (const Step& s : steps) {
    Key(s.vk);
    Pump();
    EXPECT_EQ(TextOf(tv, TreeView_GetSelection(tv)), s.selected) << "key " << int(s.vk);
    EXPECT_EQ(VisibleRows(tv), s.rows) << "key " << int(s.vk);
  }
  // Typing a letter finds the next visible item starting with it.
  Type("h");
  Pump();
  // Notes is the last row, so the search has to wrap past the end to reach Headers.
  EXPECT_EQ(TextOf(tv, TreeView_GetSelection(tv)), "Headers");
  // This is a lower bound because the typed letter can add a key notification to those of the
  // twelve steps.
  EXPECT_GE(parent_.Count(TVN_KEYDOWN), static_cast<int>(std::size(steps)));
  Key(VK_RETURN);
  Pump();
  EXPECT_EQ(parent_.Count(NM_RETURN), 1);
}

TEST_F(TreeViewTest, NextItemRelations) {
  HWND tv = Make();
  Sample(tv);
  // Nothing is expanded here. Child, sibling and parent relations ignore that, but the visible
  // ones skip closed branches, so Notes directly follows Project. The caret is null because
  // nothing has been selected.
  struct Case {
    HTREEITEM from;
    UINT code;
    HTREEITEM expect;
  } cases[] = {
      {nullptr, TVGN_ROOT, project_},  {project_, TVGN_CHILD, sources_}, {sources_, TVGN_NEXT, headers_},
      {headers_, TVGN_NEXT, nullptr},  {headers_, TVGN_PREVIOUS, sources_}, {utilh_, TVGN_PARENT, headers_},
      {project_, TVGN_PARENT, nullptr}, {project_, TVGN_NEXTVISIBLE, notes_}, {notes_, TVGN_PREVIOUSVISIBLE, project_},
      {nullptr, TVGN_FIRSTVISIBLE, project_}, {nullptr, TVGN_CARET, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TreeView_GetNextItem(tv, c.from, c.code), c.expect) << TextOf(tv, c.from) << " code " << c.code;
  // The drop highlight is kept apart from the selection, which must stay empty.
  TreeView_Select(tv, notes_, TVGN_DROPHILITE);
  EXPECT_EQ(TreeView_GetNextItem(tv, nullptr, TVGN_DROPHILITE), notes_);
  EXPECT_EQ(TreeView_GetSelection(tv), nullptr);
}

TEST_F(TreeViewTest, HitTesting) {
  HWND tv = Make();
  Sample(tv);
  TreeView_Expand(tv, project_, TVE_EXPAND);
  RECT label{};
  TreeView_GetItemRect(tv, sources_, &label, TRUE);
  int mid = (label.top + label.bottom) / 2;
  int indent = static_cast<int>(SendMessageA(tv, TVM_GETINDENT, 0, 0));
  // Points are in client coordinates of the 240 by 200 control. The four open rows end well above
  // y = 190, so that point is inside the window but on no item, while y = 260 and x = 300 lie
  // outside it. At x = 2 the point falls in the column of the root level, left of the button of
  // Sources.
  struct Case {
    POINT pt;
    HTREEITEM item;
    UINT flags;
  } cases[] = {
      {{label.left + 3, mid}, sources_, TVHT_ONITEMLABEL},
      {{label.right + 10, mid}, sources_, TVHT_ONITEMRIGHT},
      {{label.left - indent / 2, mid}, sources_, TVHT_ONITEMBUTTON},
      {{2, mid}, sources_, TVHT_ONITEMINDENT},
      {{10, 190}, nullptr, TVHT_NOWHERE},
      {{10, 260}, nullptr, TVHT_BELOW},
      {{300, mid}, nullptr, TVHT_TORIGHT},
  };
  for (const Case& c : cases) {
    TVHITTESTINFO ht{};
    ht.pt = c.pt;
    EXPECT_EQ(TreeView_HitTest(tv, &ht), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(ht.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
  // Items hidden under a collapsed parent have no rectangle.
  RECT r{};
  // FALSE asks for the whole row instead of the text; main.c has neither while Sources is closed.
  EXPECT_FALSE(TreeView_GetItemRect(tv, mainc_, &r, FALSE));
}

// Orders by falling item parameter: for 1 and 4 the result is 3, which is positive, so 1 goes
// after 4. The difference has to fit in an int to keep its sign, as it does for these small
// values.
int CALLBACK Reverse(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

TEST_F(TreeViewTest, SortingChildren) {
  HWND tv = Make();
  HTREEITEM p = Add(tv, TVI_ROOT, "p");
  Add(tv, p, "delta", TVI_LAST, 4);
  Add(tv, p, "Alpha", TVI_LAST, 1);
  HTREEITEM c = Add(tv, p, "charlie", TVI_LAST, 3);
  // These grandchildren go in out of order to show whether a sort reaches below the direct
  // children.
  Add(tv, c, "z", TVI_LAST, 9);
  Add(tv, c, "y", TVI_LAST, 8);
  Add(tv, p, "bravo", TVI_LAST, 2);
  ASSERT_TRUE(SendMessageA(tv, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(p)));
  EXPECT_EQ(Children(tv, p), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
  EXPECT_EQ(Children(tv, c), (std::vector<std::string>{"z", "y"}));
  // TRUE in wParam makes the sort go down into the branches, so z and y now change places; the
  // FALSE above left them alone.
  SendMessageA(tv, TVM_SORTCHILDREN, TRUE, reinterpret_cast<LPARAM>(p));
  EXPECT_EQ(Children(tv, c), (std::vector<std::string>{"y", "z"}));
  // The callback sees the parameters given to Add(), not the texts, so 4, 3, 2, 1 yields delta,
  // charlie, bravo, Alpha.
  TVSORTCB cb{p, Reverse, 0};
  ASSERT_TRUE(SendMessageA(tv, TVM_SORTCHILDRENCB, FALSE, reinterpret_cast<LPARAM>(&cb)));
  EXPECT_EQ(Children(tv, p), (std::vector<std::string>{"delta", "charlie", "bravo", "Alpha"}));
}

TEST_F(TreeViewTest, CallbacksForTextAndChildren) {
  HWND tv = Make();
  int asked = 0;
  // Captured by reference, because the handler is installed before the item exists. It stays null
  // until the insertion returns.
  HTREEITEM lazy = nullptr;
  parent_.onNotify = [&](NMHDR* n, LRESULT&) {
    if (n->code == TVN_GETDISPINFOA) {
      auto* di = reinterpret_cast<NMTVDISPINFOA*>(n);
      ++asked;
      // The text is copied into the buffer supplied with the notification, cut to its size and
      // always terminated.
      if (di->item.mask & TVIF_TEXT) lstrcpynA(di->item.pszText, "from parent", di->item.cchTextMax);
      // Claiming a child makes the item expandable although none has been inserted yet.
      if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = 1;
    }
    if (n->code == TVN_ITEMEXPANDINGA) {
      // Children are filled in only when the item opens.
      auto* nm = reinterpret_cast<NMTREEVIEWA*>(n);
      // The check for an existing child keeps a second expansion from adding "filled" again.
      if (nm->itemNew.hItem == lazy && !TreeView_GetChild(tv, lazy)) {
        TVINSERTSTRUCTA is{};
        is.hParent = lazy;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT;
        is.item.pszText = const_cast<char*>("filled");
        TreeView_InsertItem(tv, &is);
      }
    }
    // Returning false leaves the expansion allowed.
    return false;
  };
  TVINSERTSTRUCTA is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  is.item.pszText = LPSTR_TEXTCALLBACKA;
  is.item.cChildren = I_CHILDRENCALLBACK;
  lazy = TreeView_InsertItem(tv, &is);
  EXPECT_EQ(TextOf(tv, lazy), "from parent");
  // A minimum only, since the control may ask for the text again whenever it needs it.
  EXPECT_GE(asked, 1);
  // Succeeds because the child is inserted during TVN_ITEMEXPANDING, before the control opens the
  // item.
  ASSERT_TRUE(TreeView_Expand(tv, lazy, TVE_EXPAND));
  EXPECT_EQ(TextOf(tv, TreeView_GetChild(tv, lazy)), "filled");
  TVITEMA it{};
  it.mask = TVIF_CHILDREN;
  it.hItem = lazy;
  TreeView_GetItem(tv, &it);
  // Reading the item back gives the callback marker as stored, not the 1 that the parent answers.
  EXPECT_EQ(it.cChildren, I_CHILDRENCALLBACK);
}

TEST_F(TreeViewTest, DeleteRootClearsAndNotifiesEveryItem) {
  HWND tv = Make();
  Sample(tv);
  TreeView_SelectItem(tv, mainc_);
  parent_.notes.clear();
  ASSERT_TRUE(TreeView_DeleteAllItems(tv));
  // One notification for each of the seven items from Sample(), nested ones included.
  EXPECT_EQ(parent_.Count(TVN_DELETEITEMA), 7);
  EXPECT_EQ(TreeView_GetCount(tv), 0u);
  EXPECT_EQ(TreeView_GetRoot(tv), nullptr);
  EXPECT_EQ(TreeView_GetSelection(tv), nullptr);
  // A deleted item's handle no longer works.
  EXPECT_FALSE(TreeView_Expand(tv, project_, TVE_EXPAND));
  EXPECT_EQ(TextOf(tv, project_), "(none)");
}

TEST_F(TreeViewTest, DragAndRightClick) {
  HWND tv = Make();
  Sample(tv);
  Pump();
  POINT p = LabelPoint(tv, notes_);
  // The move of 20 by 30 pixels is well beyond the usual system drag threshold of a few pixels, so
  // it counts as a drag and not as a click.
  cc2test::DragPumped(p, POINT{p.x + 20, p.y + 30}, 3);
  ASSERT_EQ(parent_.Count(TVN_BEGINDRAGA), 1);
  EXPECT_EQ(parent_.Last<NMTREEVIEWA>(TVN_BEGINDRAGA).itemNew.hItem, notes_);
  cc2test::Later();
  cc2test::DragPumped(LabelPoint(tv, project_), POINT{p.x + 20, p.y + 30}, 3, kRight);
  EXPECT_EQ(parent_.Count(TVN_BEGINRDRAGA), 1);
  cc2test::Later();
  // With no movement the right button gives NM_RCLICK in place of a drag.
  Click(LabelPoint(tv, project_), kRight);
  Pump();
  EXPECT_EQ(parent_.Count(NM_RCLICK), 1);

  HWND noDrag = Make(TVS_DISABLEDRAGDROP);
  HTREEITEM only = Add(noDrag, TVI_ROOT, "only");
  Pump();
  cc2test::Later();
  POINT q = LabelPoint(noDrag, only);
  cc2test::DragPumped(q, POINT{q.x + 30, q.y + 30}, 3);
  // Both controls report to the same parent, so the count is still 1 from the first tree; a drag
  // begun in this one would make it 2.
  EXPECT_EQ(parent_.Count(TVN_BEGINDRAGA), 1);
}

TEST_F(TreeViewTest, LabelEditing) {
  WNDCLASSA wc;
  if (!GetClassInfoA(nullptr, "Edit", &wc)) GTEST_SKIP() << "no Edit class yet";
  HWND tv = Make(TVS_EDITLABELS | TVS_HASLINES);
  Sample(tv);
  std::string seen;
  parent_.onNotify = [&](NMHDR* n, LRESULT& a) {
    if (n->code != TVN_ENDLABELEDITA) return false;
    auto* di = reinterpret_cast<NMTVDISPINFOA*>(n);
    // The text pointer is null when editing was cancelled, so it is tested before a string is made
    // from it.
    seen = di->item.pszText ? di->item.pszText : "(null)";
    // TRUE accepts the new label; without it the control would keep the old text.
    a = TRUE;
    return true;
  };
  HWND e = reinterpret_cast<HWND>(SendMessageA(tv, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(notes_)));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(tv, TVM_GETEDITCONTROL, 0, 0)), e);
  SetWindowTextA(e, "Journal");
  // FALSE in wParam ends the edit and offers the text to the parent; TRUE, used further down,
  // cancels it.
  ASSERT_TRUE(SendMessageA(tv, TVM_ENDEDITLABELNOW, FALSE, 0));
  EXPECT_EQ(seen, "Journal");
  EXPECT_EQ(TextOf(tv, notes_), "Journal");
  e = reinterpret_cast<HWND>(SendMessageA(tv, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(notes_)));
  ASSERT_NE(e, nullptr);
  SetWindowTextA(e, "dropped");
  SendMessageA(tv, TVM_ENDEDITLABELNOW, TRUE, 0);
  EXPECT_EQ(seen, "(null)");
  // The handler still answers TRUE after a cancel, but there is no new text to accept, so the
  // earlier label remains.
  EXPECT_EQ(TextOf(tv, notes_), "Journal");
}

TEST_F(TreeViewTest, ScrollsToKeepTheSelectionVisible) {
  HWND tv = Make(TVS_HASLINES, 200, 80);
  std::vector<HTREEITEM> items;
  // The temporary string lives until Add() returns, which is long enough because the control keeps
  // its own copy of the text.
  for (int i = 0; i < 30; ++i) items.push_back(Add(tv, TVI_ROOT, ("row " + std::to_string(i)).c_str()));
  int visible = static_cast<int>(SendMessageA(tv, TVM_GETVISIBLECOUNT, 0, 0));
  EXPECT_GT(visible, 2);
  TreeView_SelectItem(tv, items[20]);
  HTREEITEM first = TreeView_GetNextItem(tv, nullptr, TVGN_FIRSTVISIBLE);
  // Scrolling down stops as soon as the selected row is the last full one. With 5 visible rows the
  // top is 20 - 5 + 1 = 16, showing rows 16 to 20.
  EXPECT_EQ(first, items[20 - visible + 1]);
  TreeView_EnsureVisible(tv, items[2]);
  // Row 2 lies above the window, so the shortest scroll puts it at the top.
  EXPECT_EQ(TreeView_GetNextItem(tv, nullptr, TVGN_FIRSTVISIBLE), items[2]);
  // With TVGN_FIRSTVISIBLE this call scrolls the item to the top and does not select it.
  TreeView_Select(tv, items[10], TVGN_FIRSTVISIBLE);
  EXPECT_EQ(TreeView_GetNextItem(tv, nullptr, TVGN_FIRSTVISIBLE), items[10]);
  SendMessageA(tv, TVM_SETINDENT, 30, 0);
  EXPECT_EQ(SendMessageA(tv, TVM_GETINDENT, 0, 0), 30);
}

TEST_F(TreeViewTest, Snapshot) {
  HWND tv = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                            WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                            10, 10, 220, 170, parent_.hwnd, reinterpret_cast<HMENU>(3), nullptr, nullptr);
  Sample(tv);
  TreeView_Expand(tv, project_, TVE_EXPAND);
  TreeView_Expand(tv, sources_, TVE_EXPAND);
  TreeView_SelectItem(tv, utilc_);
  // The selection is drawn in COLOR_HIGHLIGHT only while the tree has the focus; otherwise
  // TVS_SHOWSELALWAYS shows it in another colour and the pixel check below would fail.
  SetFocus(tv);
  cc2test::Snapshot(parent_.hwnd, "treeview");
  RECT r{};
  TreeView_GetItemRect(tv, utilc_, &r, TRUE);
  HDC dc = GetDC(tv);
  // One pixel in from the corner of the label lies on the selection background and clear of the
  // letters.
  EXPECT_EQ(GetPixel(dc, r.left + 1, r.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  ReleaseDC(tv, dc);
}

}  // namespace
