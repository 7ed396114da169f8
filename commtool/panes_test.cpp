// The outline panes as the browser's panes use them: interfaces and notification sinks, the caret
// kept on its item across rebuilds, the row names, drags from the margin, the margin cursor, the
// context menu, activation, Enter and commands; the application's interfaces come from a test
// application object that records what it is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apphost.h"
#include "brpane_standin.h"
#include "dbgutil.h"
#include "outlnpv.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"

namespace {

class PaneScheme : public iColorScheme {
 public:
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  COLORREF GetListTextColor() override { return RGB(0, 0, 128); }
  COLORREF GetListBackColor() override { return back; }
  COLORREF GetSelTextColor() override { return RGB(255, 255, 0); }
  COLORREF GetSelBackColor() override { return RGB(0, 128, 0); }
  COLORREF back = RGB(255, 255, 224);
};

class PaneApp : public iUnknown {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override {
    switch (id) {
      case kIidColorScheme: *out = static_cast<iColorScheme*>(&scheme); return CT_S_OK;
      case kIidAppAdviseHolder: *out = static_cast<iAdviseHolder*>(&holder); return CT_S_OK;
      case kIidPlugInWindows: *out = static_cast<iPlugInWindowManager*>(&windows); return CT_S_OK;
      default: *out = nullptr; return CT_E_NOINTERFACE;
    }
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  PaneScheme scheme;
  cAdviseHolderStandin holder;
  cPlugInWindowsStandin windows;
};

// The object a pane shows: it answers its advise holder (id 42).
class PaneSubject : public iUnknown {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidSubjectAdviseHolder) {
      *out = static_cast<iAdviseHolder*>(&holder);
      return CT_S_OK;
    }
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  cAdviseHolderStandin holder;
  int refs = 1;
};

std::vector<std::string> g_paneReports;
void PaneReport(const char* text, const char* file, long line) {
  g_paneReports.push_back(std::string(text) + "@" + file + ":" + std::to_string(line));
}

std::vector<cBrListLevel::Row> PaneRows(std::initializer_list<const char*> texts, bool names = true) {
  std::vector<cBrListLevel::Row> rows;
  for (const char* t : texts) rows.push_back({t, names});
  return rows;
}

class PaneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    PlugViewCalls().clear();
    SetAppObject(&app);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Panes", WS_POPUP | WS_VISIBLE, 20, 20, 300, 260, nullptr, nullptr));
    ::SetActiveWindow(parent.m_hWnd);
    Pump();
  }
  void TearDown() override {
    ::ReleaseCapture();
    if (pane) pane->Release();
    pane = nullptr;
    parent.DestroyWindow();
    Pump();
    SetAppObject(nullptr);
    CWnd::DeleteTempMap();
    pf::clock::UseReal();
  }
  static void Pump() { pf::uidriver::Pump(); }
  // A pane of `rows` rows at (10, 10) of the parent, 200 by 160 pixels.
  void Open(cOutlineLevel* root) {
    pane = new cBrPane;
    pane->SetSubjectForRequest(&subject);
    ASSERT_TRUE(pane->Open(&parent, root, 7));
    list = pane->GetOutlineWnd();
    ASSERT_NE(list, nullptr);
    list->MoveWindow(10, 10, 200, 160);
    list->ShowWindow(SW_SHOW);  // the framework shows a view's window
    list->SetFocus();
    Pump();
  }
  POINT At(int x, int row) { return pf::uidriver::ClientPoint(list->m_hWnd, x, row * list->GetRowHeight() + 4); }

  PaneApp app;
  PaneSubject subject;
  CWnd parent;
  cBrPane* pane = nullptr;
  cOutlinePaneListBox* list = nullptr;
};

TEST_F(PaneFixture, InterfacesSinksAndTheListsSetUp) {
  cBrListLevel root(PaneRows({"alpha", "beta"}));
  Open(&root);
  // The sinks the holders were given are the pane's ids 39 and 41; 10 and 9 its own objects.
  void* appSink = nullptr;
  void* subjectSink = nullptr;
  void* target = nullptr;
  void* cursors = nullptr;
  EXPECT_EQ(pane->QueryInterface(kIidAppSink, &appSink), CT_S_OK);
  EXPECT_EQ(pane->QueryInterface(kIidSubjectSink, &subjectSink), CT_S_OK);
  EXPECT_EQ(pane->QueryInterface(kIidDropTarget, &target), CT_S_OK);
  EXPECT_EQ(pane->QueryInterface(kIidDragCursors, &cursors), CT_S_OK);
  ASSERT_EQ(app.holder.sinks.size(), 1u);
  ASSERT_EQ(subject.holder.sinks.size(), 1u);
  EXPECT_EQ(app.holder.sinks[0], appSink);
  EXPECT_EQ(subject.holder.sinks[0], subjectSink);
  EXPECT_NE(appSink, subjectSink);
  EXPECT_EQ(cursors, pane->GetDragCursors());
  EXPECT_EQ(app.windows.lastDropTarget, target) << "the window is registered with the pane's drop target";
  for (void* p : {appSink, subjectSink, target, cursors}) static_cast<iUnknown*>(p)->Release();
  void* none = nullptr;
  EXPECT_EQ(pane->QueryInterface(77, &none), CT_E_NOINTERFACE);
  EXPECT_EQ(pane->GetSubject(), &subject);

  // The list: rows at least 16 pixels high, the colour scheme's background, the frame option.
  EXPECT_GE(list->GetRowHeight(), 16);
  EXPECT_EQ(list->GetFrameOption(), 1);
  EXPECT_EQ(list->GetStyle() & 0x808u, 0x808u);
  HDC dc = ::GetDC(list->m_hWnd);
  auto brush = reinterpret_cast<HBRUSH>(parent.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(list->m_hWnd)));
  ::ReleaseDC(list->m_hWnd, dc);
  LOGBRUSH lb{};
  ASSERT_TRUE(::GetObjectA(brush, sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, RGB(255, 255, 224));
  // Display settings changed: the scheme is applied again.
  app.scheme.back = RGB(240, 240, 255);
  app.holder.Notify(1);
  dc = ::GetDC(list->m_hWnd);
  brush = reinterpret_cast<HBRUSH>(parent.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(list->m_hWnd)));
  ::ReleaseDC(list->m_hWnd, dc);
  ASSERT_TRUE(::GetObjectA(brush, sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, RGB(240, 240, 255));
  cStr text;
  pane->GetViewText(0, &text);
  EXPECT_STREQ(text, "Browser pane");

  // The end: both sinks leave their holders, the window leaves the window manager and the view.
  PlugViewCalls().clear();
  pane->SetOutline(nullptr);
  pane->Release();
  pane = nullptr;
  EXPECT_TRUE(app.holder.sinks.empty());
  EXPECT_TRUE(subject.holder.sinks.empty());
  EXPECT_EQ(PlugViewCalls(), (std::vector<std::string>{"DetachWindow", "OnActivateView 0", "UnregisterWindow",
                                                       "windows UnregisterWindow"}))
      << "the window leaves the view, loses the focus and leaves the window manager";
  EXPECT_EQ(subject.refs, 1) << "the subject's reference is given back";
}

TEST_F(PaneFixture, RebuildsKeepTheCaretOnItsItemOrItsRow) {
  cBrListLevel root(PaneRows({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}));
  Open(&root);
  int page = list->GetPageSize();
  ASSERT_LT(page, 16);
  list->SetTopIndex(3);
  list->SetCaretIndex(5, FALSE);  // "f", two rows below the top
  // The item moves: the caret follows it and keeps its distance from the top.
  pane->Rebuild([&] { root.SetRows(PaneRows({"a", "b", "c", "d", "e", "g", "h", "f", "i", "j", "k", "l", "m", "n", "o", "p"})); });
  EXPECT_EQ(list->GetCaretIndex(), 7);
  EXPECT_EQ(list->GetTopIndex(), 5);
  EXPECT_EQ(list->GetSelCount(), 0) << "with nothing selected only the caret moves";
  EXPECT_FALSE(pane->IsRowActionPending());
  // The item goes: the caret stays on its row number, selected, at the same distance.
  pane->Rebuild([&] { root.SetRows(PaneRows({"a", "b", "c", "d", "e", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"})); });
  EXPECT_EQ(list->GetCaretIndex(), 7);
  EXPECT_EQ(list->GetTopIndex(), 5);
  EXPECT_EQ(list->GetSel(7), 1);
  // With a selection the found item gets the caret only.
  list->SetCaretIndex(9, FALSE);  // "k"
  pane->Rebuild([&] { root.SetRows(PaneRows({"k", "a", "b", "c", "d", "e", "g", "h", "i", "j", "l", "m", "n", "o", "p"})); });
  EXPECT_EQ(list->GetCaretIndex(), 0);
  EXPECT_EQ(list->GetTopIndex(), 0) << "never above the first row";
  // A second BeginRowAction before the refresh changes nothing.
  list->SetCaretIndex(2, FALSE);
  pane->BeginRowAction();
  list->SetCaretIndex(4, FALSE);
  pane->BeginRowAction();
  pane->RefreshFromLevel();
  EXPECT_EQ(list->GetCaretIndex(), 2) << "the first remembered item (b) wins";
  // An invalid row is not remembered.
  root.SetRows(PaneRows({"a", "?invalid row", "c"}));
  list->SetCaretIndex(1, FALSE);
  pane->BeginRowAction();
  EXPECT_FALSE(pane->IsRowActionPending());
  list->SetCaretIndex(2, FALSE);
  pane->RefreshFromLevel();
  EXPECT_EQ(list->GetCaretIndex(), 2);
  pane->SetOutline(nullptr);
}

TEST_F(PaneFixture, CollectRowsTakesNameRowsThatAreNotExpanded) {
  cBrListLevel root({{"CMain", true}, {"Globals", false}, {"CView", true}, {"CDoc", true}});
  Open(&root);
  root.AttachChild(2, new cBrListLevel({{"OnDraw", true}, {"(none)", false}}));
  ASSERT_EQ(pane->GetRowCount(), 6);
  pane->CollectRows();
  const cMemberSelection& names = pane->GetNames();
  EXPECT_EQ(names.GetCount(), 3);
  for (const char* n : {"CMain", "OnDraw", "CDoc"}) EXPECT_TRUE(names.Contains(n)) << n;
  for (const char* n : {"Globals", "CView", "(none)"}) EXPECT_FALSE(names.Contains(n)) << n;
  cOutlineLevel* level = nullptr;
  EXPECT_EQ(pane->GetRowLevel(4, &level), 1);
  EXPECT_EQ(level, root.FindChild(2));
  EXPECT_EQ(pane->GetOutline(), &root);
  pane->SetOutline(nullptr);
}

TEST_F(PaneFixture, PressesInTheMarginDragAndShiftOrCtrlNever) {
  cBrListLevel root(PaneRows({"r0", "r1", "r2", "r3", "r4"}));
  Open(&root);
  PlugViewCalls().clear();
  pf::uidriver::Click(At(3, 2));
  Pump();
  EXPECT_EQ(pane->events, (std::vector<std::string>{"BeginDrag 2 margin", "drag object released"}));
  EXPECT_EQ(PlugViewCalls(), (std::vector<std::string>{"windows DragObject flag 1 data 7"}));
  EXPECT_EQ(app.windows.lastCursors, pane->GetDragCursors());
  EXPECT_NE(app.windows.lastObject, nullptr);
  EXPECT_EQ(list->GetSel(2), 1);
  EXPECT_FALSE(pane->IsDragging());
  EXPECT_EQ(::GetCapture(), nullptr);
  // With Shift or Ctrl the press is an ordinary click.
  pane->events.clear();
  pf::uidriver::Click(At(3, 4), pf::uidriver::kLeft, pf::uidriver::kShift);
  pf::uidriver::Click(At(3, 0), pf::uidriver::kLeft, pf::uidriver::kCtrl);
  Pump();
  EXPECT_TRUE(pane->events.empty());
  EXPECT_EQ(list->GetSelCount(), 4) << "Shift from 2 to 4, then Ctrl on 0";
  // Away from the margin the row's own hit test lets the list handle the press.
  pf::uidriver::Click(At(30, 1));
  Pump();
  EXPECT_TRUE(pane->events.empty());
  EXPECT_EQ(root.events.back(), "click 1 0 x30");
  // Without a drag object the press is handled as a click too.
  pane->offerDrag = false;
  pf::uidriver::Click(At(2, 3));
  Pump();
  EXPECT_EQ(pane->events, (std::vector<std::string>{"BeginDrag 3 margin"}));
  EXPECT_EQ(list->GetSel(3), 1);
  EXPECT_EQ(list->GetSelCount(), 1);
  EXPECT_EQ(PlugViewCalls().size(), 1u) << "no second drag";

  // The margin cursor over the left 6 pixels only.
  pf::uidriver::MouseMove(At(3, 1));
  Pump();
  EXPECT_EQ(::GetCursor(), AppCursors::Margin());
  pf::uidriver::MouseMove(At(40, 1));
  Pump();
  EXPECT_NE(::GetCursor(), AppCursors::Margin());
  pane->SetOutline(nullptr);
}

TEST_F(PaneFixture, ContextMenuActivationEnterAndCommands) {
  cBrListLevel root(PaneRows({"r0", "r1", "r2"}));
  Open(&root);
  PlugViewCalls().clear();
  POINT p = At(20, 1);
  pf::uidriver::Click(p, pf::uidriver::kRight);
  Pump();
  ASSERT_FALSE(PlugViewCalls().empty());
  EXPECT_EQ(PlugViewCalls().back(), "TrackContextMenu " + std::to_string(p.x) + "," + std::to_string(p.y + 10) + " 0");
  PlugViewCalls().clear();
  ::SetFocus(parent.m_hWnd);
  list->SetFocus();
  pf::uidriver::Key(VK_RETURN);
  Pump();
  EXPECT_EQ(PlugViewCalls(), (std::vector<std::string>{"OnActivateView 0", "OnActivateView 1"}));
  EXPECT_EQ(pane->events, (std::vector<std::string>{"enter"}));
  PlugViewCalls().clear();
  pane->SetVerbAnswer(TRUE);
  list->SendMessage(WM_COMMAND, 33001, 0);
  EXPECT_EQ(PlugViewCalls(), (std::vector<std::string>{"ExecuteVerb 33001"}));
  pane->SetOutline(nullptr);
}

TEST(PaneWithoutWindow, CallsThatNeedTheListReport) {
  g_paneReports.clear();
  LogHook old = SetLogHook(PaneReport);
  cBrPane* pane = new cBrPane;
  cOutlineLevel* level = reinterpret_cast<cOutlineLevel*>(1);
  EXPECT_EQ(pane->GetRowLevel(3, &level), 0);
  EXPECT_EQ(level, nullptr);
  pane->SetOutline(nullptr);
  EXPECT_EQ(pane->GetOutline(), nullptr);
  EXPECT_EQ(pane->GetRowCount(), 0);
  pane->CollectRows();
  pane->BeginRowAction();
  EXPECT_FALSE(pane->IsRowActionPending());
  pane->Release();
  SetLogHook(old);
  EXPECT_EQ(g_paneReports,
            (std::vector<std::string>{"No outline@outlnpv:68", "No outline@outlnpv:122", "No outline@outlnpv:138"}));
}

}  // namespace
