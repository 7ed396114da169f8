// The project tree as a user meets it: double-clicks expand and collapse, Delete on the top
// project asks the main window to close it; a PNG snapshot of the expanded tree.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "projectdoc.h"
#include "pftest.h"
#include "roster.h"
#include "roster_options.h"
#include "treeview.h"

namespace treeview_test {

namespace ui = pf::uidriver;

std::vector<WPARAM> g_tvCommands;
LRESULT CALLBACK TvMainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) g_tvCommands.push_back(w);
  return DefWindowProcA(h, m, w, l);
}

class TreeViewUi : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool virtualClock = pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart);
    ASSERT_TRUE(virtualClock);
    WNDCLASSA wc{};
    wc.lpfnWndProc = TvMainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Peerline Dbgr Class";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, "Peerline Dbgr Class", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Another case of this program may have registered the class with a procedure of its own.
    SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TvMainProc));
    roster::SetMainWindow(main);
    g_tvCommands.clear();
    doc = roster::CreateProjectDocument();
    doc->OnNewDocument();
    CPrjNamedItem* p = Group(doc->root, "C:\\w\\HELLO.PRJ");
    (new CPrjFileItem("C:\\w\\hello.c"))->AttachToParent(p, false);
    Group(p, "C:\\w\\ui\\UI.PRJ");
    CPrjNamedItem* lib = Group(p, "C:\\w\\lib\\LIB.PRJ");
    Group(lib, "C:\\w\\lib\\IO.PRJ");
    Group(Group(lib, "C:\\w\\lib\\NET.PRJ"), "C:\\w\\lib\\SOCK.PRJ");
    Group(p, "C:\\w\\tools\\TOOLS.PRJ");
    frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 220, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tree.Create(frame, RECT{0, 0, 220, 200}), nullptr);
    tree.Fill(doc);
    ui::Pump();
    ui::Advance(2000);
  }
  void TearDown() override {
    DestroyWindow(frame);
    DestroyWindow(main);
    roster::SetMainWindow(nullptr);
    roster::DestroyProjectDocument();
    ui::Pump();
  }
  CPrjNamedItem* Group(CPrjNamedItem* parent, const char* name) {
    auto* g = new CPrjNamedItem(name);
    g->AttachToParent(parent, false);
    return g;
  }
  void DoubleClickRow(int row) {
    POINT pt = ui::ClientPoint(tree.List(), 60, row * tree.RowHeight() + tree.RowHeight() / 2);
    for (int i = 0; i < 2; ++i) {
      ui::MouseDown(pt);
      ui::Pump();
      ui::MouseUp(pt);
      ui::Pump();
    }
    ui::Advance(2000);
  }
  ui::Session session;
  HWND main = nullptr, frame = nullptr;
  CProjectmDoc* doc = nullptr;
  prjwin::TreeView tree;
};

TEST_F(TreeViewUi, ExpandCollapseAndDelete) {
  EXPECT_EQ(tree.RowNames(), "HELLO.PRJ ");
  DoubleClickRow(0);
  EXPECT_EQ(tree.RowNames(), "HELLO.PRJ UI.PRJ LIB.PRJ TOOLS.PRJ ");
  DoubleClickRow(2);
  DoubleClickRow(4);
  EXPECT_EQ(tree.RowNames(), "HELLO.PRJ UI.PRJ LIB.PRJ IO.PRJ NET.PRJ SOCK.PRJ TOOLS.PRJ ");
  SendMessageA(tree.List(), LB_SETCURSEL, 2, 0);
  ui::SnapshotWindow(tree.Window(), pftest::SnapshotDir("roster_window") + "/tree-expanded.png");
  // Collapsing the top takes every row below; expanding again shows its direct sub-groups only.
  DoubleClickRow(0);
  EXPECT_EQ(tree.RowNames(), "HELLO.PRJ ");
  DoubleClickRow(0);
  EXPECT_EQ(tree.RowNames(), "HELLO.PRJ UI.PRJ LIB.PRJ TOOLS.PRJ ");
  // Delete on a sub-project sends nothing; on the top project the main window gets 5150.
  ui::Click(ui::ClientPoint(tree.List(), 60, 1 * tree.RowHeight() + 3));
  ui::Key(VK_DELETE);
  ui::Pump();
  EXPECT_TRUE(g_tvCommands.empty());
  ui::Advance(2000);
  ui::Click(ui::ClientPoint(tree.List(), 60, 3));
  ui::Key(VK_DELETE);
  ui::Pump();
  EXPECT_EQ(g_tvCommands, std::vector<WPARAM>{prjwin::TreeView::kCloseProjectCommand});
}

}  // namespace treeview_test
