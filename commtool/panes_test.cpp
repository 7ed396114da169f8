// The outline panes as the browser's panes use them: interfaces and notification sinks, the caret
// kept on its item across rebuilds, the row names, drags from the margin, the margin cursor, the
// context menu, activation, Enter and commands; the application's interfaces come from a test
// application object that records what it is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apphost.h"
#include "colors.h"
#include "panes_fixture.h"
#include "dbgutil.h"
#include "outlnpv.h"
#include "resblock.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"

namespace {

// What the application's pieces were asked, one line per call.
std::vector<std::string> g_paneCalls;

// An advise holder of the application (id 40) that keeps its sinks in order.
class PaneAppHolder : public iAppAdviseHolder {
 public:
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  // The counts are fixed, as in the other pieces held by PaneApp: the holder is a member and lives
  // as long as the fixture, whatever references are taken.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  // The sink is kept as a plain pointer without a reference, so a pane has to call Unadvise before
  // it goes.
  int32_t Advise(iNotifySink* sink) override {
    sinks.push_back(sink);
    return kQuillOk;
  }
  int32_t Unadvise(iNotifySink* sink) override {
    // Removes each entry equal to the sink; one that was never advised leaves the list as it is
    // and still gets kQuillOk.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    return kQuillOk;
  }
  int32_t BroadcastEvent(intptr_t, intptr_t, intptr_t) override { return kQuillOk; }
  int32_t Query() override { return kQuillOk; }
  int32_t BroadcastChange(uint32_t flags) override {
    // The loop runs over a copy, because a sink that advises or unadvises from within OnChange
    // would otherwise invalidate the iteration.
    std::vector<iNotifySink*> copy = sinks;
    for (iNotifySink* s : copy) s->OnChange(flags);
    return kQuillOk;
  }
  int32_t Collect(intptr_t, intptr_t, iNotifySet** out) override {
    *out = nullptr;
    return kQuillNotAvailable;
  }
  std::vector<iNotifySink*> sinks;
};

// A document's advise holder (id 42).
class PaneDocHolder : public iDocAdviseHolder {
 public:
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  // As in PaneAppHolder, no reference is taken; the tests read `sinks` directly to see who is
  // registered.
  int32_t Advise(iDocNotifySink* sink) override {
    sinks.push_back(sink);
    return kQuillOk;
  }
  int32_t Unadvise(iDocNotifySink* sink) override {
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    return kQuillOk;
  }
  int32_t BroadcastFirst(intptr_t, intptr_t) override { return kQuillOk; }
  int32_t BroadcastSecond(intptr_t, intptr_t) override { return kQuillOk; }
  int32_t BroadcastThird(intptr_t) override { return kQuillOk; }
  int32_t BroadcastFourth() override { return kQuillOk; }
  std::vector<iDocNotifySink*> sinks;
};

// The plug-in window manager (id 44): records registrations and drags.
class PaneWindows : public iPlugInWindows {
 public:
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t CreateWindowContext(uint32_t, HWND, PlugView*, iWindowContext** out) override {
    *out = nullptr;
    return kQuillNotAvailable;
  }
  const char* GetWindowClassName() override { return "Panes"; }
  // Returns at once without running a drag loop, so the pane goes through its whole drag within
  // one press. lastObject may already be deleted when a test looks at it: compare the pointer, but
  // do not call through it. A null effect is recorded as 0.
  int32_t DoDragDrop(iUnknown* data, iDropSource* source, uint32_t* effect, iShellDropTarget* shell) override {
    lastObject = data;
    lastSource = source;
    lastShell = shell;
    g_paneCalls.push_back("windows DoDragDrop effect " + std::to_string(effect ? *effect : 0));
    return kQuillOk;
  }
  // The target is kept so that a test can compare it with the pane's own drop target interface.
  int32_t RegisterWindow(HWND, iViewDropTarget* target) override {
    lastDropTarget = target;
    g_paneCalls.push_back("windows RegisterWindow");
    return kQuillOk;
  }
  int32_t UnregisterWindow(HWND) override {
    g_paneCalls.push_back("windows UnregisterWindow");
    return kQuillOk;
  }
  HWND GetMainWindow() override { return nullptr; }
  PlugView* OpenViewOfKind(iWindowSet*, uint32_t, const RECT*) override { return nullptr; }
  PlugView* OpenFileView(iWindowSet*, const cFileSpec*, const RECT*) override { return nullptr; }
  int32_t GetWorkArea(RECT*) override { return kQuillNotAvailable; }
  int32_t ShowCaptionStatus(const char*) override { return kQuillOk; }
  int32_t ShowWindowList() override { return kQuillOk; }
  int32_t IsDebugging() override { return 0; }
  void MakeUntitledSpec(cFileSpec*) override {}
  void Destroy() override {}
  int32_t FindDropTarget(HWND, iViewDropTarget** out) override {
    *out = nullptr;
    return kQuillNotAvailable;
  }
  iViewDropTarget* lastDropTarget = nullptr;
  iDropSource* lastSource = nullptr;
  iUnknown* lastObject = nullptr;
  iShellDropTarget* lastShell = nullptr;
};

// The executor (command target and commands).
class PaneExecutor : public iExecutor {
 public:
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  void SetFocusAgent(cAgent* agent) override {
    focus = agent;
    g_paneCalls.push_back("executor SetFocusAgent");
  }
  // Only the agent that holds the focus can clear it, so a late call from another agent leaves the
  // current one in place. The call is recorded either way, which is why closing a pane can log it
  // twice.
  void ClearFocusAgent(cAgent* agent) override {
    if (focus == agent) focus = nullptr;
    g_paneCalls.push_back("executor ClearFocusAgent");
  }
  // The recorded line carries the command id alone; `answer` lets a test choose whether the
  // command counts as handled.
  BOOL OnCmdMsg(UINT id, int, void*, void*) override {
    g_paneCalls.push_back("executor OnCmdMsg " + std::to_string(id));
    return answer;
  }
  int32_t RegisterVerbSet(cVerbSet*) override { return kQuillOk; }
  BOOL HidesVerb(uint16_t) override { return FALSE; }
  BOOL RunDeferredVerb() override { return FALSE; }
  int32_t ExecuteCommand(UINT) override { return kQuillOk; }
  using iExecutor::ExecuteCommand;
  int32_t ExecuteMacro(const char*) override { return kQuillOk; }
  uint32_t RunVerb(uint16_t, const char*, const char*) override { return 0; }
  cAgent* focus = nullptr;
  BOOL answer = FALSE;
};

// Stands in for the application: SetUp installs it with SetAppObject, and the pane then obtains
// its colours, advise holder, window manager and executor through QueryInterface.
class PaneApp : public iUnknown {
 public:
  // Four different colours, so that a mix-up shows. The one set by SetColor3, RGB(255, 255, 224),
  // is what the first test expects as the list's background.
  PaneApp() {
    scheme.SetColor4(RGB(0, 0, 128));
    scheme.SetColor3(RGB(255, 255, 224));
    scheme.SetColor5(RGB(255, 255, 0));
    scheme.SetColor6(RGB(0, 128, 0));
  }
  // Each pointer is cast to its interface before it is stored as void*, because the caller casts
  // it straight back to that interface. No reference is added, since the members' counts are
  // fixed.
  int32_t QueryInterface(uint16_t id, void** out) override {
    switch (id) {
      case kIidColorSchemeId: *out = static_cast<iColorScheme*>(&scheme); return CT_S_OK;
      case kIidAppAdviseHolderId: *out = static_cast<iAppAdviseHolder*>(&holder); return CT_S_OK;
      case kIidPlugInWindowsId: *out = static_cast<iPlugInWindows*>(&windows); return CT_S_OK;
      case kIidExecutor: *out = static_cast<iExecutor*>(&executor); return CT_S_OK;
      default: *out = nullptr; return CT_E_NOINTERFACE;
    }
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  // Members are initialised in declaration order, so the scheme receives `this` before the holder,
  // windows and executor are constructed.
  cColorScheme scheme{this};  // the list's colours: words 4, 3, 5 and 6
  PaneAppHolder holder;
  PaneWindows windows;
  PaneExecutor executor;
};

// The object a pane shows: it answers its advise holder (id 42).
class PaneSubject : public iUnknown {
 public:
  // Only the holder's id is answered. The holder has a fixed count of its own, so this leaves
  // `refs` unchanged.
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidDocAdviseHolder) {
      *out = static_cast<iDocAdviseHolder*>(&holder);
      return CT_S_OK;
    }
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  // Unlike the application's pieces this count is real, so a test can see whether the pane gave
  // its reference back: it must be 1 again at the end. Reaching 0 deletes nothing, as the fixture
  // owns the subject.
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  PaneDocHolder holder;
  int refs = 1;
};

// The agent a pane is linked under: it answers the subject request with its subject.
class PaneSource : public cAgent {
 public:
  explicit PaneSource(iUnknown* subject) : subject_(subject) {}
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  // The downcast holds because the map below pairs this handler with cSubjectRequestMsg's class
  // record. The reference added here belongs to the requester, which has to release it.
  int OnSubjectRequest(cAgentMessage* msg) {
    auto* request = static_cast<cSubjectRequestMsg*>(msg);
    request->subject = subject_;
    subject_->AddRef();
    return 1;
  }
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  iUnknown* subject_;
};
// The cast turns a PaneSource member pointer into the general handler type, which is valid as long
// as the handler is called on a PaneSource. The null pair ends the table.
const sAgentMapEntry PaneSource::entries[] = {
    {&cSubjectRequestMsg::classRecord, static_cast<tAgentHandler>(&PaneSource::OnSubjectRequest)},
    {nullptr, nullptr},
};
const sAgentMessageMap PaneSource::map = {&cAgent::rootMap, PaneSource::entries};

// The shell drop target a pane hands its drags (never called here).
class PaneShell : public iShellDropTarget {
 public:
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t Drop(iUnknown*, POINT, uint32_t*) override { return kQuillOk; }
  int32_t DragEnter(iUnknown*, POINT, uint32_t*) override { return kQuillOk; }
  int32_t DragOver(POINT, uint32_t*) override { return kQuillOk; }
  int32_t DragLeave() override { return kQuillOk; }
};

// The pane's frame: while a popup menu idles it notes where the menu is and closes it.
class PaneParent : public CWnd {
 public:
  // A popup menu runs its own message loop, so the click that opens it would not return until the
  // menu closes. Windows sends WM_ENTERIDLE to the menu's owner when that loop runs idle, and
  // ending the menu there lets the test go on.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) {
      // "#32768" is the system's window class for menus. EndMenu is called even when no such
      // window is found, so the loop still ends; only `menus` then stays unchanged.
      if (HWND popup = ::FindWindowA("#32768", nullptr)) {
        RECT r;
        ::GetWindowRect(popup, &r);
        // Takes the middle of the top edge: a menu from x 100 to 180 gives 140. For a menu centred
        // on the click this is the click's own x.
        menuAt = POINT{r.left + (r.right - r.left) / 2, r.top};
        ++menus;
      }
      ::EndMenu();
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  POINT menuAt{0, 0};
  int menus = 0;
};

std::vector<std::string> g_paneReports;
// Joins a report into one string, such as "No outline@outlnpv:68", so that a whole sequence can be
// compared at once.
void PaneReport(const char* text, const char* file, long line) {
  g_paneReports.push_back(std::string(text) + "@" + file + ":" + std::to_string(line));
}

// Gives all the rows the same isName value; a test that needs a mixture builds its Row list
// itself.
std::vector<cFixedRowsLevel::Row> PaneRows(std::initializer_list<const char*> texts, bool names = true) {
  std::vector<cFixedRowsLevel::Row> rows;
  for (const char* t : texts) rows.push_back({t, names});
  return rows;
}

class PaneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is made virtual before any window exists and is made real again as the last step
    // of TearDown.
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    g_paneCalls.clear();
    // The application object has to be in place before a pane opens, since opening registers the
    // pane with the holder and the window manager.
    SetAppObject(&app);
    // The window is really shown and activated, because the tests drive it with mouse and keyboard
    // input at screen positions.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Panes", WS_POPUP | WS_VISIBLE, 20, 20, 300, 260, nullptr, nullptr));
    ::SetActiveWindow(parent.m_hWnd);
    Pump();
  }
  void TearDown() override {
    ::ReleaseCapture();
    // The pane goes before its parent window and while the application object is still installed,
    // since its destruction calls the executor and the window manager. A test that has deleted the
    // pane itself leaves null here, which delete accepts.
    delete pane;
    pane = nullptr;
    parent.DestroyWindow();
    Pump();
    SetAppObject(nullptr);
    // Drops the temporary CWnd wrappers made for window handles during the test, so none carries
    // over to the next one.
    CWnd::DeleteTempMap();
    pf::clock::UseReal();
  }
  static void Pump() { pf::uidriver::Pump(); }
  // A pane of `rows` rows at (10, 10) of the parent, 200 by 160 pixels.
  void Open(cOutlineLevel* root) {
    // The root is a local of the test and is destroyed before TearDown deletes the pane, so each
    // test that calls Open ends by taking the outline out with SetOutline(nullptr).
    pane = new cRecordingPane;
    // The source is linked before the pane opens, because the subject's holder is expected to have
    // the pane's sink once Open is done.
    pane->AddSource(&source, 0);
    pane->SetMenuId(910);
    ASSERT_TRUE(pane->Open(&parent, root, &shell));
    list = pane->GetOutlineWnd();
    ASSERT_NE(list, nullptr);
    list->MoveWindow(10, 10, 200, 160);
    list->ShowWindow(SW_SHOW);  // the framework shows a view's window
    // Taking the focus makes the pane call the executor, so tests that compare g_paneCalls exactly
    // clear it after Open.
    list->SetFocus();
    Pump();
  }
  // Gives a point 4 pixels below the row's top edge. With rows 16 pixels high, At(3, 2) is the
  // list's client point (3, 36). The row is counted from the top of the window, so this fits only
  // while the list is not scrolled.
  POINT At(int x, int row) { return pf::uidriver::ClientPoint(list->m_hWnd, x, row * list->GetRowHeight() + 4); }

  PaneApp app;
  PaneSubject subject;
  PaneSource source{&subject};
  PaneShell shell;
  PaneParent parent;
  cRecordingPane* pane = nullptr;
  cOutlinePaneListBox* list = nullptr;
};

TEST_F(PaneFixture, InterfacesSinksAndTheListsSetUp) {
  cFixedRowsLevel root(PaneRows({"alpha", "beta"}));
  Open(&root);
  // The sinks the holders were given are the pane's ids 39 and 41; 10 and 9 its own objects.
  void* appSink = nullptr;
  void* subjectSink = nullptr;
  void* target = nullptr;
  void* cursors = nullptr;
  EXPECT_EQ(pane->QueryInterface(kIidNotifySink, &appSink), CT_S_OK);
  EXPECT_EQ(pane->QueryInterface(kIidDocNotifySink, &subjectSink), CT_S_OK);
  EXPECT_EQ(pane->QueryInterface(kIidDropTarget, &target), CT_S_OK);
  EXPECT_EQ(pane->QueryInterface(kIidDragCursors, &cursors), CT_S_OK);
  ASSERT_EQ(app.holder.sinks.size(), 1u);
  ASSERT_EQ(subject.holder.sinks.size(), 1u);
  // The holder must have been given the very pointer QueryInterface answers, so the raw addresses
  // are compared; an object with several interfaces can have a different address for each.
  EXPECT_EQ(static_cast<void*>(app.holder.sinks[0]), appSink);
  EXPECT_EQ(static_cast<void*>(subject.holder.sinks[0]), subjectSink);
  EXPECT_NE(appSink, subjectSink);
  EXPECT_EQ(cursors, static_cast<iDropSource*>(pane->GetDragCursors()));
  EXPECT_EQ(static_cast<void*>(app.windows.lastDropTarget), target) << "the window is registered with the pane's drop target";
  // Gives back the references taken by the four successful queries above, so that they don't upset
  // the pane's count.
  for (void* p : {appSink, subjectSink, target, cursors}) static_cast<iUnknown*>(p)->Release();
  void* none = nullptr;
  EXPECT_EQ(pane->QueryInterface(77, &none), kQuillNotAvailable) << "other ids are the agent's: none";
  EXPECT_EQ(pane->GetSubject(), &subject);

  // The list: rows at least 16 pixels high, the colour scheme's background, the frame option.
  EXPECT_GE(list->GetRowHeight(), 16);
  EXPECT_EQ(list->GetFrameOption(), 1);
  // Masking and then comparing demands both bits; a plain non-zero test would pass with one of
  // them.
  EXPECT_EQ(list->GetStyle() & 0x808u, 0x808u);
  HDC dc = ::GetDC(list->m_hWnd);
  // Windows sends this message to a list box's parent to ask for its background brush. Sending it
  // by hand shows the colour without painting; the brush stays the property of whoever answered.
  auto brush = reinterpret_cast<HBRUSH>(parent.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                            reinterpret_cast<LPARAM>(list->m_hWnd)));
  ::ReleaseDC(list->m_hWnd, dc);
  LOGBRUSH lb{};
  ASSERT_TRUE(::GetObjectA(brush, sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, RGB(255, 255, 224));
  // Display settings changed: the scheme is applied again.
  app.scheme.SetColor3(RGB(240, 240, 255));
  // The broadcast reaches the pane through the sink it registered. The brush is then asked for
  // again, since the earlier handle may no longer be the one in use.
  app.holder.BroadcastChange(1);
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
  g_paneCalls.clear();
  g_paneReports.clear();
  // The hook is in place during the deletion, so anything reported while the pane is being
  // destroyed ends up in g_paneReports.
  LogHook old = SetLogHook(PaneReport);
  pane->SetOutline(nullptr);
  delete pane;
  // Keeps TearDown from deleting the pane a second time.
  pane = nullptr;
  SetLogHook(old);
  EXPECT_TRUE(app.holder.sinks.empty());
  EXPECT_TRUE(subject.holder.sinks.empty());
  EXPECT_EQ(g_paneCalls, (std::vector<std::string>{"executor ClearFocusAgent", "windows UnregisterWindow",
                                                   "executor ClearFocusAgent"}))
      << "the window loses the focus and leaves the window manager, then the view leaves the executor";
  EXPECT_TRUE(g_paneReports.empty()) << "the window left the view before the view went";
  EXPECT_EQ(app.executor.focus, nullptr);
  EXPECT_EQ(subject.refs, 1) << "the subject's reference is given back";
}

TEST_F(PaneFixture, RebuildsKeepTheCaretOnItsItemOrItsRow) {
  cFixedRowsLevel root(PaneRows({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}));
  Open(&root);
  int page = list->GetPageSize();
  // The list must have more rows than fit, or it could not scroll to row 3. At 160 pixels high,
  // with rows of at least 16, it shows ten whole rows at most.
  ASSERT_LT(page, 16);
  list->SetTopIndex(3);
  list->SetCaretIndex(5, FALSE);  // "f", two rows below the top
  // The item moves: the caret follows it and keeps its distance from the top.
  pane->Rebuild([&] { root.SetRows(PaneRows({"a", "b", "c", "d", "e", "g", "h", "f", "i", "j", "k", "l", "m", "n", "o", "p"})); });
  EXPECT_EQ(list->GetCaretIndex(), 7);
  // "f" was at row 5 with row 3 on top, a distance of 2. It is now at row 7, so the top becomes 7
  // - 2 = 5.
  EXPECT_EQ(list->GetTopIndex(), 5);
  EXPECT_EQ(list->GetSelCount(), 0) << "with nothing selected only the caret moves";
  EXPECT_FALSE(pane->IsRowActionPending());
  // The item goes: the caret stays on its row number, selected, at the same distance.
  pane->Rebuild([&] { root.SetRows(PaneRows({"a", "b", "c", "d", "e", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"})); });
  // Without "f" there is no item to find, so row 7, which now holds "i", gets the caret. The
  // distance is still 2 and the top remains 5.
  EXPECT_EQ(list->GetCaretIndex(), 7);
  EXPECT_EQ(list->GetTopIndex(), 5);
  EXPECT_EQ(list->GetSel(7), 1);
  // With a selection the found item gets the caret only.
  list->SetCaretIndex(9, FALSE);  // "k"
  // "k" moves from row 9 to row 0. Its distance from the top was 9 - 5 = 4, which would put the
  // top at -4, so it is held at 0.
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
  // With nothing remembered the refresh has no item to look for and leaves the caret where it was
  // just put.
  pane->RefreshFromLevel();
  EXPECT_EQ(list->GetCaretIndex(), 2);
  pane->SetOutline(nullptr);
}

TEST_F(PaneFixture, CollectRowsTakesNameRowsThatAreNotExpanded) {
  cFixedRowsLevel root({{"CMain", true}, {"Globals", false}, {"CView", true}, {"CDoc", true}});
  Open(&root);
  // The child hangs under "CView" and adds two rows, so the outline reads CMain, Globals, CView,
  // OnDraw, (none), CDoc: 4 + 2 = 6 rows.
  root.AttachChild(2, new cFixedRowsLevel({{"OnDraw", true}, {"(none)", false}}));
  ASSERT_EQ(pane->GetRowCount(), 6);
  pane->CollectRows();
  const cMemberSelection& names = pane->GetNames();
  EXPECT_EQ(names.GetCount(), 3);
  for (const char* n : {"CMain", "OnDraw", "CDoc"}) EXPECT_TRUE(names.Contains(n)) << n;
  // "Globals" and "(none)" are missing because they are not name rows, "CView" because it is
  // expanded and its child's rows are collected instead.
  for (const char* n : {"Globals", "CView", "(none)"}) EXPECT_FALSE(names.Contains(n)) << n;
  cOutlineLevel* level = nullptr;
  // Row 4 of the whole outline is "(none)". The child's rows start at 3, so the answer is 4 - 3 =
  // 1 within the child level.
  EXPECT_EQ(pane->GetRowLevel(4, &level), 1);
  EXPECT_EQ(level, root.FindChild(2));
  EXPECT_EQ(pane->GetOutline(), &root);
  pane->SetOutline(nullptr);
}

TEST_F(PaneFixture, PressesInTheMarginDragAndShiftOrCtrlNever) {
  cFixedRowsLevel root(PaneRows({"r0", "r1", "r2", "r3", "r4"}));
  Open(&root);
  g_paneCalls.clear();
  // x 3 lies within the 6-pixel margin at the left, where a plain press starts a drag.
  pf::uidriver::Click(At(3, 2));
  Pump();
  // The release entry shows that the pane gave up the object's only reference once DoDragDrop had
  // returned.
  EXPECT_EQ(pane->events, (std::vector<std::string>{"BeginDrag 2 margin", "drag object released"}));
  EXPECT_EQ(g_paneCalls, (std::vector<std::string>{"windows DoDragDrop effect 1"}));
  EXPECT_EQ(app.windows.lastShell, &shell) << "the pane's drag data goes with the drag";
  EXPECT_EQ(app.windows.lastSource, static_cast<iDropSource*>(pane->GetDragCursors()));
  EXPECT_NE(app.windows.lastObject, nullptr);
  EXPECT_EQ(list->GetSel(2), 1);
  // The drag ended inside the press, so neither the dragging state nor the mouse capture may be
  // left behind.
  EXPECT_FALSE(pane->IsDragging());
  EXPECT_EQ(::GetCapture(), nullptr);
  // With Shift or Ctrl the press is an ordinary click.
  pane->events.clear();
  // The drag's press on row 2 left the anchor there, so Shift selects rows 2, 3 and 4, and Ctrl
  // then adds row 0 without dropping them.
  pf::uidriver::Click(At(3, 4), pf::uidriver::kLeft, pf::uidriver::kShift);
  pf::uidriver::Click(At(3, 0), pf::uidriver::kLeft, pf::uidriver::kCtrl);
  Pump();
  EXPECT_TRUE(pane->events.empty());
  EXPECT_EQ(list->GetSelCount(), 4) << "Shift from 2 to 4, then Ctrl on 0";
  // Away from the margin the row's own hit test lets the list handle the press.
  pf::uidriver::Click(At(30, 1));
  Pump();
  EXPECT_TRUE(pane->events.empty());
  // Only the last entry is compared, because drawing and the earlier presses are recorded in the
  // same list.
  EXPECT_EQ(root.events.back(), "click 1 0 x30");
  // Without a drag object the press is handled as a click too.
  pane->offerDrag = false;
  // The pane is still asked for an object. It answers null, so there is no release entry, and the
  // press selects row 3 alone.
  pf::uidriver::Click(At(2, 3));
  Pump();
  EXPECT_EQ(pane->events, (std::vector<std::string>{"BeginDrag 3 margin"}));
  EXPECT_EQ(list->GetSel(3), 1);
  EXPECT_EQ(list->GetSelCount(), 1);
  // g_paneCalls has not been cleared since the first drag, so its single entry is still that one.
  EXPECT_EQ(g_paneCalls.size(), 1u) << "no second drag";
  // The drag's cursors: without cursors of its own the pane shows the arrow while a drop would be
  // taken and the library's no-drop cursor while it would not.
  EXPECT_EQ(pane->GetDragCursors()->GiveFeedback(1), kQuillOk);
  EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_ARROW));
  pane->GetDragCursors()->GiveFeedback(0);
  EXPECT_EQ(::GetCursor(), NoDropCursor());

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
  cFixedRowsLevel root(PaneRows({"r0", "r1", "r2"}));
  Open(&root);
  g_paneCalls.clear();
  POINT p = At(20, 1);
  // The click returns only because PaneParent closes the menu while it idles, noting its position
  // first.
  pf::uidriver::Click(p, pf::uidriver::kRight);
  Pump();
  ASSERT_EQ(parent.menus, 1) << "the pane's menu was shown";
  EXPECT_EQ(parent.menuAt.x, p.x);
  EXPECT_EQ(parent.menuAt.y, p.y + 10) << "10 pixels below the point";
  g_paneCalls.clear();
  ::SetFocus(parent.m_hWnd);
  // The focus goes to the parent and back, so that the list loses and regains it. This produces
  // the clear and set pair expected below, and Enter then goes to the list.
  list->SetFocus();
  pf::uidriver::Key(VK_RETURN);
  Pump();
  EXPECT_EQ(g_paneCalls, (std::vector<std::string>{"executor ClearFocusAgent", "executor SetFocusAgent"}));
  EXPECT_EQ(app.executor.focus, pane) << "the active pane is the command target";
  // The right click at x 20 must not have asked for a drag, so "enter" is the only entry.
  EXPECT_EQ(pane->events, (std::vector<std::string>{"enter"}));
  g_paneCalls.clear();
  // With the executor answering TRUE the command is handled at the first call, so exactly one
  // entry is expected.
  app.executor.answer = TRUE;
  // The high word of wParam and lParam are both 0, as for a menu choice, not a control's
  // notification.
  list->SendMessage(WM_COMMAND, 33001, 0);
  EXPECT_EQ(g_paneCalls, (std::vector<std::string>{"executor OnCmdMsg 33001"}));
  pane->SetOutline(nullptr);
}

TEST(PaneWithoutWindow, CallsThatNeedTheListReport) {
  g_paneReports.clear();
  LogHook old = SetLogHook(PaneReport);
  cRecordingPane* pane = new cRecordingPane;
  // An invalid pointer other than null, so the next check can tell that GetRowLevel really cleared
  // it. It must not be dereferenced.
  cOutlineLevel* level = reinterpret_cast<cOutlineLevel*>(1);
  EXPECT_EQ(pane->GetRowLevel(3, &level), 0);
  EXPECT_EQ(level, nullptr);
  pane->SetOutline(nullptr);
  EXPECT_EQ(pane->GetOutline(), nullptr);
  EXPECT_EQ(pane->GetRowCount(), 0);
  pane->CollectRows();
  pane->BeginRowAction();
  EXPECT_FALSE(pane->IsRowActionPending());
  delete pane;
  // The hook is put back only after the deletion, so a report from the destructor would show up in
  // the comparison as well.
  SetLogHook(old);
  // Just three of the calls above report; the others quietly give null, 0 or FALSE, or do nothing.
  // The expected strings contain source line numbers, so they change when the reporting lines
  // move.
  EXPECT_EQ(g_paneReports,
            (std::vector<std::string>{"No outline@outlnpv:68", "No outline@outlnpv:122", "No outline@outlnpv:138"}));
}

}  // namespace
