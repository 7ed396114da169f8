// Windows of the class library through its public headers: message maps with cracked handlers,
// command routing and command states, handle maps, reflection, the end of a window, data exchange
// with its messages, modal dialogs with idle kicks, the application object's idle work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appfw/app.h"
#include "appfw/commondialogs.h"
#include "appfw/propsheet.h"
#include "appfw/dataexchange.h"
#include "appfw/dialog.h"
#include "appfw/exception.h"
#include "appfw/gdi.h"
#include "appfw/menu.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"

namespace {

// Handlers append to this one log and the tests compare it as a whole, so an expected string fixes
// which handlers ran, how often and in what order. Creating a window logs too, which is why tests
// clear it after the setup.
std::vector<std::string> g_winLog;

void WinLog(const std::string& s) { g_winLog.push_back(s); }

// Entries are joined by single spaces with none in front, and an empty log gives an empty string.
// Tests use that to show that nothing ran.
std::string WinJoined() {
  std::string out;
  for (const std::string& s : g_winLog) out += (out.empty() ? "" : " ") + s;
  return out;
}

// The number of a registered message is known only at run time, so the message map names this
// variable instead of a constant. SetUp fills it before a test makes its windows.
UINT g_winRegistered = 0;

// A window that lists every kind of entry.
class CMapWnd : public CWnd {
public:
  // The window name may be null and is then logged as empty text. The base class result is passed
  // on because it decides whether creation continues.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    WinLog(std::string("create:") + (cs->lpszName ? cs->lpszName : ""));
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnSize(UINT type, int cx, int cy) { WinLog("size:" + std::to_string(type) + "," + std::to_string(cx) + "," + std::to_string(cy)); }
  afx_msg void OnLButtonDown(UINT flags, CPoint p) { WinLog("down:" + std::to_string(flags) + "@" + std::to_string(p.x) + "," + std::to_string(p.y)); }
  afx_msg void OnKeyDown(UINT ch, UINT rep, UINT flags) { WinLog("key:" + std::to_string(ch) + "," + std::to_string(rep) + "," + std::to_string(flags)); }
  afx_msg void OnTimer(UINT id) { WinLog("timer:" + std::to_string(id)); }
  // The return value travels back as the result of SendMessage, so 77 here and 88 below show which
  // handler answered.
  afx_msg LRESULT OnPrivate(WPARAM wp, LPARAM lp) { WinLog("private:" + std::to_string(wp) + "," + std::to_string(lp)); return 77; }
  afx_msg LRESULT OnRegistered(WPARAM wp, LPARAM) { WinLog("registered:" + std::to_string(wp)); return 88; }
  afx_msg void OnOpen() { WinLog("open"); }
  afx_msg void OnRange(UINT id) { WinLog("range:" + std::to_string(id)); }
  // The result says whether the command is finished: 4101 returns TRUE and ends there, while 4100
  // returns FALSE and is offered further along the route.
  afx_msg BOOL OnRangeEx(UINT id) { WinLog("ex:" + std::to_string(id)); return id == 4101; }
  // The state comes from a member, so a test can disable the command by setting m_openEnabled and
  // need not touch a menu.
  afx_msg void OnUpdateOpen(CCmdUI* ui) { ui->Enable(m_openEnabled); }
  // One handler serves the ids 4001 to 4003 and checks only 4002, telling them apart by the id in
  // the query.
  afx_msg void OnUpdateRange(CCmdUI* ui) { ui->SetCheck(ui->m_nID == 4002 ? 1 : 0); }
  afx_msg void OnClicked() { WinLog("clicked"); }
  afx_msg void OnChange() { WinLog("change"); }
  // What is stored in *result becomes the return value of WM_NOTIFY, hence the 5 the sender
  // expects.
  afx_msg void OnNotifyCode(NMHDR* hdr, LRESULT* result) { WinLog("notify:" + std::to_string(hdr->idFrom)); *result = 5; }
  afx_msg BOOL OnQueryEndSession() { WinLog("queryend"); return FALSE; }
  // This and the next handler throw out of a command, so the exception has to be caught by the
  // window's message handling and not by the caller.
  afx_msg void OnThrowUser() { AfxThrowUserException(); }
  afx_msg void OnThrowNotSupported() { AfxThrowNotSupportedException(); }

  BOOL m_openEnabled = TRUE;
  DECLARE_MESSAGE_MAP()
};

// Each entry ties a message, command id or notification code to a member whose parameters fit that
// kind of entry. Range entries pass the id along, since one handler then serves several commands.
BEGIN_MESSAGE_MAP(CMapWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_TIMER()
  ON_WM_QUERYENDSESSION()
  ON_MESSAGE(WM_USER + 5, OnPrivate)
  ON_REGISTERED_MESSAGE(g_winRegistered, OnRegistered)
  ON_COMMAND(4000, OnOpen)
  ON_UPDATE_COMMAND_UI(4000, OnUpdateOpen)
  ON_COMMAND_RANGE(4001, 4003, OnRange)
  ON_UPDATE_COMMAND_UI_RANGE(4001, 4003, OnUpdateRange)
  ON_COMMAND_EX_RANGE(4100, 4101, OnRangeEx)
  ON_COMMAND(4200, OnThrowUser)
  ON_COMMAND(4201, OnThrowNotSupported)
  ON_BN_CLICKED(50, OnClicked)
  ON_CONTROL(EN_CHANGE, 51, OnChange)
  ON_NOTIFY(NM_CLICK, 52, OnNotifyCode)
END_MESSAGE_MAP()

// A window with the handlers whose parameters come in the forms the other messages do not use.
class CClipViewerWnd : public CWnd {
public:
  // The number of jobs is in the low word of lParam only: MAKELPARAM(4, 9) arrives as 4 and the 9
  // is dropped.
  afx_msg void OnSpoolerStatus(UINT status, UINT jobs) { WinLog("spooler:" + std::to_string(status) + "," + std::to_string(jobs)); }
  afx_msg void OnDevModeChange(LPTSTR device) { WinLog(std::string("devmode:") + device); }
  // The buffer belongs to the sender and max includes the terminator, so the bounded copy keeps
  // the write inside it.
  afx_msg void OnAskCbFormatName(UINT max, LPTSTR text) { WinLog("ask:" + std::to_string(max)); lstrcpynA(text, "Shape", static_cast<int>(max)); }
  // This handler receives raw window handles, so it compares with m_hWnd, while the clipboard
  // handlers below receive window objects. A null second handle means that no window follows in
  // the chain.
  afx_msg void OnChangeCbChain(HWND removed, HWND after) { WinLog(std::string("chain:") + (removed == m_hWnd ? "self" : "?") + "," + (after ? "?" : "none")); }
  // The handle in wParam is turned into an object before the call. For a window that has a
  // permanent object, this is that very object, so it can be compared with this.
  afx_msg void OnVScrollClipboard(CWnd* viewer, UINT code, UINT pos) { WinLog(std::string("vscroll:") + (viewer == this ? "self" : "?") + "," + std::to_string(code) + "," + std::to_string(pos)); }
  afx_msg void OnSizeClipboard(CWnd* viewer, HGLOBAL rect) { WinLog(std::string("sizeclip:") + (viewer == this ? "self" : "?") + "," + (rect ? "rect" : "none")); }
  // The device context arrives as a handle and is wrapped for the call; both the wrapper and the
  // handle inside it are checked.
  afx_msg void OnIconEraseBkgnd(CDC* dc) { WinLog(std::string("iconerase:") + (dc && dc->m_hDC ? "dc" : "none")); }
  afx_msg void OnTimeChange() { WinLog("time"); }
  afx_msg BOOL OnQueryOpen() { WinLog("queryopen"); return FALSE; }
  afx_msg void OnNcRButtonUp(UINT hit, CPoint p) { WinLog("ncrup:" + std::to_string(hit) + "@" + std::to_string(p.x) + "," + std::to_string(p.y)); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClipViewerWnd, CWnd)
  ON_WM_SPOOLERSTATUS()
  ON_WM_DEVMODECHANGE()
  ON_WM_ASKCBFORMATNAME()
  ON_WM_CHANGECBCHAIN()
  ON_WM_VSCROLLCLIPBOARD()
  ON_WM_SIZECLIPBOARD()
  ON_WM_ICONERASEBKGND()
  ON_WM_TIMECHANGE()
  ON_WM_QUERYOPEN()
  ON_WM_NCRBUTTONUP()
END_MESSAGE_MAP()

class WindowsTest : public ::testing::Test {
protected:
  // The log is global and survives from test to test, so it is cleared here. The message is
  // registered once and its number kept for the whole run.
  void SetUp() override {
    g_winLog.clear();
    if (!g_winRegistered) g_winRegistered = ::RegisterWindowMessageA("AppfwWindowsTest");
  }
  // Waiting messages are handled first, because handling them can make temporary window objects;
  // the temporary map is emptied after that.
  void TearDown() override {
    pf::uidriver::Pump();
    CWnd::DeleteTempMap();
  }
  // A popup needs no parent, so the owner may be left out. WS_VISIBLE matters to tests whose
  // behaviour depends on the window being shown.
  static BOOL MakePopup(CWnd& w, LPCTSTR title, HWND owner = nullptr) {
    return w.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, 10, 10, 200, 120, owner, nullptr);
  }
};

TEST_F(WindowsTest, MessageMapCracksEveryWindowMessageKind) {
  CMapWnd w;
  ASSERT_TRUE(MakePopup(w, "Map"));
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  // Creating a visible window has already sent messages such as WM_CREATE and WM_SIZE, so their
  // entries are dropped before the sends that are being checked.
  g_winLog.clear();
  w.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(300, 200));
  // Mouse coordinates are signed 16-bit halves of lParam. The -3 must be extended with its sign,
  // or it would be logged as 65533.
  w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 7));
  // The low word of lParam is the repeat count and the high word the flags, so 2 and 0x1E are
  // logged as 2 and 30; 'A' is 65.
  w.SendMessage(WM_KEYDOWN, 'A', MAKELPARAM(2, 0x1E));
  w.SendMessage(WM_TIMER, 9, 0);
  EXPECT_EQ(w.SendMessage(WM_USER + 5, 1, 2), 77);
  EXPECT_EQ(w.SendMessage(g_winRegistered, 3, 0), 88);
  EXPECT_EQ(w.SendMessage(WM_QUERYENDSESSION, 0, 0), 0);
  EXPECT_EQ(WinJoined(), "size:2,300,200 down:1@-3,7 key:65,2,30 timer:9 private:1,2 registered:3 queryend");
  w.DestroyWindow();
  // The object outlives its window, and a cleared handle shows that the two have been separated.
  EXPECT_EQ(w.m_hWnd, nullptr);
}

TEST_F(WindowsTest, MessageMapCracksTheClipboardViewersAndTheRarerMessages) {
  CClipViewerWnd w;
  ASSERT_TRUE(MakePopup(w, "Viewer"));
  g_winLog.clear();
  HWND self = w.m_hWnd;
  w.SendMessage(WM_SPOOLERSTATUS, 1, MAKELPARAM(4, 9));
  // The handler takes a writable text pointer, so the name is kept in an array and not passed as a
  // literal.
  char device[] = "Printer";
  w.SendMessage(WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(device));
  char name[16] = {};
  // wParam gives the size of the buffer, 16, and the handler writes its answer into name, which is
  // checked at the end.
  w.SendMessage(WM_ASKCBFORMATNAME, sizeof name, reinterpret_cast<LPARAM>(name));
  w.SendMessage(WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(self), 0);
  // The scroll code is in the low word and the position in the high word; SB_THUMBPOSITION is 4,
  // so the entry ends in "4,12".
  w.SendMessage(WM_VSCROLLCLIPBOARD, reinterpret_cast<WPARAM>(self), MAKELPARAM(SB_THUMBPOSITION, 12));
  RECT r{0, 0, 10, 10};
  // The handler checks only whether it was given something, so the address of a local rectangle is
  // enough for the handle parameter.
  w.SendMessage(WM_SIZECLIPBOARD, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(&r));
  HDC dc = ::GetDC(self);
  w.SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ::ReleaseDC(self, dc);
  w.SendMessage(WM_TIMECHANGE, 0, 0);
  EXPECT_EQ(w.SendMessage(WM_QUERYOPEN, 0, 0), 0);
  // HTCAPTION is 2 and comes through as the hit code, apart from the point, which is unpacked from
  // lParam.
  w.SendMessage(WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(40, 20));
  EXPECT_EQ(WinJoined(), "spooler:1,4 devmode:Printer ask:16 chain:self,none vscroll:self,4,12 sizeclip:self,rect "
                         "iconerase:dc time queryopen ncrup:2@40,20");
  EXPECT_STREQ(name, "Shape");
  w.DestroyWindow();
}

TEST_F(WindowsTest, CommandsRangesControlsAndNotificationsReachTheirHandlers) {
  CMapWnd w;
  ASSERT_TRUE(MakePopup(w, "Commands"));
  // For a child window the menu parameter carries the control id, here 50 and below 51, which the
  // map entries for notifications use.
  HWND button = ::CreateWindowExA(0, "BUTTON", "B", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, w.m_hWnd, (HMENU)50, nullptr, nullptr);
  HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 30, 40, 20, w.m_hWnd, (HMENU)51, nullptr, nullptr);
  g_winLog.clear();
  w.SendMessage(WM_COMMAND, 4000, 0);
  w.SendMessage(WM_COMMAND, 4002, 0);
  w.SendMessage(WM_COMMAND, MAKEWPARAM(4003, 1), 0);  // an accelerator
  w.SendMessage(WM_COMMAND, 4100, 0);
  // A control's notification has its code in the high word, its id in the low word and its window
  // handle in lParam. The zero handle in the sends above marks them as menu or accelerator
  // commands.
  w.SendMessage(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), (LPARAM)button);
  w.SendMessage(WM_COMMAND, MAKEWPARAM(51, EN_CHANGE), (LPARAM)edit);
  w.SendMessage(WM_COMMAND, MAKEWPARAM(51, EN_UPDATE), (LPARAM)edit);  // nobody's
  // NM_CLICK is negative and the code field is unsigned, hence the cast. The button's own id is
  // changed to 52 next, so that window and header agree.
  NMHDR hdr{button, 52, (UINT)NM_CLICK};
  ::SetWindowLongA(button, GWL_ID, 52);
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 52, (LPARAM)&hdr), 5);
  EXPECT_EQ(WinJoined(), "open range:4002 range:4003 ex:4100 clicked change notify:52");

  // A command whose state is disabled does not run from a menu or an accelerator.
  g_winLog.clear();
  // Before running a command the window asks its update handler for the state, so this member
  // alone is enough to stop 4000.
  w.m_openEnabled = FALSE;
  w.SendMessage(WM_COMMAND, 4000, 0);
  EXPECT_EQ(WinJoined(), "");

  // Looking for a handler answers the record without running it.
  AFX_CMDHANDLERINFO info{nullptr, nullptr};
  // A non-null info record makes this a lookup: it is filled with the target that would run the
  // command, and the range handler does not log.
  EXPECT_TRUE(w.OnCmdMsg(4001, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &w);
  EXPECT_FALSE(w.OnCmdMsg(4999, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(WinJoined(), "");
}

// Routing: a target passes what it does not handle on to the next one, in order.
class CRouteTarget : public CCmdTarget {
public:
  // The next target is only pointed to, not owned, so it has to outlive this object. A null
  // pointer ends the chain.
  CRouteTarget(const char* name, CCmdTarget* next) : m_name(name), m_next(next) {}
  // Only commands that are to run are logged; lookups and state queries pass silently. The
  // target's own message map is tried first through the base class, then the next target is asked,
  // and FALSE comes back when the chain ends without a handler.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) override {
    if (nCode == CN_COMMAND && !pInfo) WinLog(m_name);
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pInfo)) return TRUE;
    return m_next && m_next->OnCmdMsg(nID, nCode, pExtra, pInfo);
  }
  afx_msg void OnSave() { WinLog(std::string("save@") + m_name); }
  // ContinueRouting makes the query count as unanswered, so OnCmdMsg goes on to the next target.
  // Otherwise Enable answers it and the route ends here.
  afx_msg void OnUpdateSave(CCmdUI* ui) {
    WinLog(std::string("ui@") + m_name);
    if (m_pass) ui->ContinueRouting(); else ui->Enable(TRUE);
  }
  const char* m_name;
  CCmdTarget* m_next;
  bool m_pass = false;
  DECLARE_MESSAGE_MAP()
};

// Only this class has entries for the save command. A plain CRouteTarget has an empty map and so
// passes everything on.
class CRouteHandler : public CRouteTarget {
public:
  using CRouteTarget::CRouteTarget;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRouteTarget, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CRouteHandler, CRouteTarget)
  ON_COMMAND(ID_FILE_SAVE, OnSave)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateSave)
END_MESSAGE_MAP()

TEST_F(WindowsTest, RoutingOrderAndContinueRouting) {
  // The chain is built from its end, because each target needs the address of the next. A command
  // entering at the view goes through document, template and frame to the application.
  CRouteHandler app("app", nullptr);
  CRouteTarget frame("frame", &app);
  CRouteHandler tmpl("template", &frame);
  CRouteTarget doc("document", &tmpl);
  CRouteTarget view("view", &doc);
  EXPECT_TRUE(view.OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
  // The template handles the command, so frame and app are never asked, although app has a handler
  // as well.
  EXPECT_EQ(WinJoined(), "view document template save@template");

  // An update handler that lets the query go on: the next target in the order answers it.
  g_winLog.clear();
  // With m_pass set the template logs its query and lets it go on; the frame has no entry, so app
  // gives the answer.
  tmpl.m_pass = true;
  CCmdUI ui;
  ui.m_nID = ID_FILE_SAVE;
  EXPECT_TRUE(ui.DoUpdate(&view, TRUE));
  EXPECT_EQ(WinJoined(), "ui@template ui@app");
}

TEST_F(WindowsTest, MenuItemsTakeTheirStateFromUpdateHandlersAtInitMenuPopup) {
  CMapWnd w;
  ASSERT_TRUE(MakePopup(w, "Menus"));
  CMenu menu;
  ASSERT_TRUE(menu.Attach(::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCE(3200))));
  // The first popup of the loaded menu is used, and its first three items are given ids that
  // CMapWnd has update handlers for. The item at position 4 keeps an id without one.
  HMENU file = ::GetSubMenu(menu.m_hMenu, 0);
  ::ModifyMenuA(file, 0, MF_BYPOSITION | MF_STRING, 4000, "&Open");
  ::ModifyMenuA(file, 1, MF_BYPOSITION | MF_STRING, 4002, "Two");
  ::ModifyMenuA(file, 2, MF_BYPOSITION | MF_STRING, 4003, "Three");
  w.m_openEnabled = FALSE;
  // This is what the system sends just before a popup opens: the window goes through its items and
  // asks for the state of each. The FALSE in the high word says that it is not the window menu.
  w.SendMessage(WM_INITMENUPOPUP, (WPARAM)file, MAKELPARAM(0, FALSE));
  EXPECT_TRUE(::GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(::GetMenuState(file, 1, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(::GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);
  // Without update handlers (and without disabling) nothing changes.
  EXPECT_FALSE(::GetMenuState(file, 4, MF_BYPOSITION) & MF_GRAYED);

  // Disabling what has no handler: a frame's way.
  w.m_openEnabled = TRUE;
  // TRUE also disables items for which no handler is found. That grays position 4, which the
  // message above had left alone.
  w.UpdateMenuCmdUI(CMenu::FromHandle(file), TRUE);
  EXPECT_FALSE(::GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(::GetMenuState(file, 4, MF_BYPOSITION) & MF_GRAYED);
  // The menu was never given to a window, which would have freed it, so the test has to destroy
  // it.
  menu.DestroyMenu();
}

TEST_F(WindowsTest, SetTextOfAMenuItemAndOfAWindow) {
  HMENU popup = ::CreatePopupMenu();
  ::AppendMenuA(popup, MF_STRING, 100, "Undo");
  CCmdUI ui;
  // With a menu and an index set, SetText changes that menu item. The second half of the test sets
  // m_pOther instead, and the same calls then act on a window.
  ui.m_pMenu = CMenu::FromHandle(popup);
  ui.m_nIndex = 0;
  ui.m_nID = 100;
  ui.SetText("Undo Typing");
  char text[64] = {};
  ::GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Undo Typing");
  ::DestroyMenu(popup);

  CWnd w;
  ASSERT_TRUE(MakePopup(w, "Old"));
  CCmdUI other;
  other.m_pOther = &w;
  other.SetText("New");
  other.Enable(FALSE);
  CString now;
  w.GetWindowText(now);
  EXPECT_STREQ((LPCTSTR)now, "New");
  EXPECT_FALSE(w.IsWindowEnabled());
}

TEST_F(WindowsTest, HandleMapsTemporaryAndPermanentObjects) {
  // The window is made directly through the platform, so no permanent object belongs to its
  // handle.
  HWND plain = ::CreateWindowExA(0, "STATIC", "plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  // FromHandle makes a temporary object on first use and returns the same one while it lasts. Such
  // a pointer must not be kept, because idle work frees these objects.
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(plain), temp);
  EXPECT_EQ(temp->m_hWnd, plain);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

  CWnd attached;
  ASSERT_TRUE(attached.Attach(plain));
  // Once an object is attached, the permanent map answers for the handle and the temporary object
  // is no longer returned.
  EXPECT_EQ(CWnd::FromHandle(plain), &attached);
  // Detach gives the handle back and leaves the window alive, so the test still has to destroy it.
  EXPECT_EQ(attached.Detach(), plain);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  ::DestroyWindow(plain);
}

// A control class that handles its own notifications (reflection).
class COwnButton : public CWnd {
public:
  // The parent passes a control's message here before handling it itself. TRUE means that the
  // control has dealt with it. Other messages go to the base class, which looks for reflected
  // entries in this class's message map.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
      WinLog("draw:" + std::to_string(dis->itemID));
      return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
  afx_msg void OnReflectedClick() { WinLog("own-click"); }
  // The member has this fixed name because the map macro refers to it. Returning a brush answers
  // the message; a stock brush belongs to the system and is not deleted.
  afx_msg HBRUSH CtlColor(CDC*, UINT nCtlColor) {
    WinLog("own-color:" + std::to_string(nCtlColor));
    return (HBRUSH)::GetStockObject(WHITE_BRUSH);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnButton, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedClick)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST_F(WindowsTest, ChildNotificationsAreReflectedToTheControlsClassFirst) {
  // The parent has its own handler for clicks of control 50, so the log can tell which of the two
  // took the click.
  CMapWnd parent;
  ASSERT_TRUE(MakePopup(parent, "Parent"));
  HWND button = ::CreateWindowExA(0, "BUTTON", "B", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 20, 20, parent.m_hWnd,
                                  (HMENU)50, nullptr, nullptr);
  COwnButton own;
  // The existing button is found by its id in the parent and bound to the object, which from then
  // on receives the button's messages first.
  ASSERT_TRUE(own.SubclassDlgItem(50, &parent));
  EXPECT_EQ(CWnd::FromHandlePermanent(button), &own);
  g_winLog.clear();
  // The control's class takes the click: the parent's ON_BN_CLICKED does not run.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), (LPARAM)button);
  // The message is sent by hand, so the structure is filled as the system would do it; hwndItem
  // names the control that is to draw.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = 50;
  dis.itemID = 7;
  dis.hwndItem = button;
  EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 50, (LPARAM)&dis), TRUE);
  HDC dc = ::GetDC(button);
  EXPECT_EQ(parent.SendMessage(WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)button), (LRESULT)::GetStockObject(WHITE_BRUSH));
  ::ReleaseDC(button, dc);
  // There is no "clicked" from the parent in the log. The 3 is CTLCOLOR_BTN, the kind of control
  // derived from WM_CTLCOLORBTN.
  EXPECT_EQ(WinJoined(), "own-click draw:7 own-color:3");

  // Messages the control sent go to the subclassed control's own procedure as before.
  EXPECT_EQ(own.SendMessage(BM_GETCHECK), BST_UNCHECKED);
  // Unsubclassing returns the handle and ends the reflection, so the same click now reaches the
  // parent's handler.
  EXPECT_EQ(own.UnsubclassWindow(), button);
  g_winLog.clear();
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), (LPARAM)button);
  EXPECT_EQ(WinJoined(), "clicked");
}

// Objects that own themselves end with their windows.
int g_winDeleted = 0;
class CSelfOwned : public CWnd {
public:
  ~CSelfOwned() override { g_winDeleted++; }
  // This is the last call made for a window, so the object may delete itself here. It must have
  // been made with new, and nothing may use its members afterwards.
  void PostNcDestroy() override { delete this; }
  // The entry is logged before the base class call, because that call leads to PostNcDestroy and
  // the object no longer exists when it returns.
  afx_msg void OnNcDestroy() {
    WinLog("ncdestroy");
    CWnd::OnNcDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfOwned, CWnd)
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

TEST_F(WindowsTest, PostNcDestroyEndsSelfOwnedObjectsWithTheirWindows) {
  g_winDeleted = 0;
  CWnd parent;
  ASSERT_TRUE(MakePopup(parent, "Owner"));
  auto* child = new CSelfOwned;
  ASSERT_TRUE(child->Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 9));
  // The handle is copied while the object still exists; after the parent is destroyed, child
  // points to a deleted object and only h may be used.
  HWND h = child->m_hWnd;
  EXPECT_EQ(::GetDlgCtrlID(h), 9);
  // The parent goes, and its child with it: the child's object deletes itself.
  parent.DestroyWindow();
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(g_winDeleted, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(WinJoined(), "ncdestroy");

  // A window that cannot be made leaves no object behind either.
  class CRefuses : public CSelfOwned {
  public:
    // Returning FALSE stops the creation before there is a window, yet the clean-up still calls
    // PostNcDestroy.
    BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
  };
  auto* refused = new CRefuses;
  EXPECT_FALSE(refused->CreateEx(0, nullptr, "no", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  // The count goes from 1 to 2 because the refused object deleted itself within CreateEx. The
  // pointer refused must not be used after that call.
  EXPECT_EQ(g_winDeleted, 2);
}

// An application object for the tests that need one (idle work, message boxes).
class CWinTestApp : public CWinApp {
public:
  // The name given here is the caption that the message box test looks for.
  CWinTestApp() : CWinApp("Window Tests") {}
};

class CIdleChild : public CWnd {
public:
  // wParam is 1 when commands without a handler are to be disabled. The handler only logs it, and
  // both the main window and the bar use this class.
  afx_msg LRESULT OnIdleUpdate(WPARAM wp, LPARAM) {
    WinLog("idle-update:" + std::to_string(wp));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CIdleChild, CWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

TEST_F(WindowsTest, IdleWorkUpdatesTheMainWindowsBarsThenFreesTemporaries) {
  CWinTestApp app;
  CIdleChild main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  CIdleChild bar;
  ASSERT_TRUE(bar.Create(nullptr, "bar", WS_VISIBLE, CRect(0, 0, 50, 10), &main, AFX_IDW_TOOLBAR));
  // Idle work starts from this pointer, so it has to be set before OnIdle is called.
  app.m_pMainWnd = &main;
  HWND plain = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, main.m_hWnd, nullptr, nullptr, nullptr);
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);

  g_winLog.clear();
  // The argument counts the idle rounds since the last message. Round 0 updates the windows and
  // returns TRUE to ask for another round; round 1 frees the temporary objects and has nothing
  // left to do.
  EXPECT_TRUE(app.OnIdle(0));
  // One entry comes from the main window and one from the bar below it. The static control has no
  // such handler and adds nothing.
  EXPECT_EQ(WinJoined(), "idle-update:1 idle-update:1");
  EXPECT_FALSE(app.OnIdle(1));
  // The temporary object went at idle; a new one is made on demand.
  CWnd* again = CWnd::FromHandle(plain);
  // Only the handle is checked and not the address, since a new object may land where the freed
  // one was.
  EXPECT_EQ(again->m_hWnd, plain);

  // A hidden main window gets no idle updates.
  g_winLog.clear();
  main.ShowWindow(SW_HIDE);
  app.OnIdle(0);
  EXPECT_EQ(WinJoined(), "");
  // The windows are declared after app and so are destroyed before it; the pointer is cleared to
  // keep app from referring to a window that is gone.
  app.m_pMainWnd = nullptr;
}

TEST_F(WindowsTest, UncaughtExceptionsOfCommandsEndAtTheWindowWithTheStandardBox) {
  CWinTestApp app;
  CMapWnd w;
  ASSERT_TRUE(MakePopup(w, "Throws"));
  pf::uidriver::Session session;
  std::vector<std::string> boxes;
  // The answer is registered before the commands are sent, because a message box holds up
  // SendMessage until somebody answers it.
  pf::uidriver::AnswerMessageBox("", "", [&](const std::string& caption, const std::string& text, UINT) {
    boxes.push_back(caption + "|" + text);
    return IDOK;
  });
  // A user exception is silent: the user was told already.
  w.SendMessage(WM_COMMAND, 4201, 0);
  w.SendMessage(WM_COMMAND, 4200, 0);
  // Two commands threw but only one box appeared: 4201 is reported, and the user exception of 4200
  // is not.
  ASSERT_EQ(boxes.size(), 1u);
  // The caption "Window Tests" and the separator make 13 characters, so the next check shows that
  // the box also had a text.
  EXPECT_EQ(boxes[0].substr(0, 13), "Window Tests|");
  EXPECT_GT(boxes[0].size(), 13u);
}

// ---- Dialogs ----

enum { kIdcCount = 3010, kIdcSize, kIdcByte, kIdcRatio, kIdcName, kIdcCheck, kIdcRadio1, kIdcRadio2, kIdcRadio3, kIdcCombo, kIdcList };

class CExchangeDialog : public CDialog {
public:
  explicit CExchangeDialog(CWnd* parent) : CDialog(3001, parent) {}
  // These starting values lie within the limits checked below, so an untouched dialog can be
  // closed with OK.
  int m_count = 5;
  UINT m_size = 12;
  BYTE m_byte = 7;
  double m_ratio = 0.5;
  CString m_name = "abc";
  int m_check = 1;
  int m_radio = 2;
  CString m_combo = "Beta";
  int m_list = 1;
  // The lists are filled before the base class runs, because it copies the members into the
  // controls, and "Beta" and index 1 can only be selected once the items are there.
  BOOL OnInitDialog() override {
    for (const char* s : {"Alpha", "Beta", "Gamma"}) {
      SendDlgItemMessage(kIdcCombo, CB_ADDSTRING, 0, (LPARAM)s);
      SendDlgItemMessage(kIdcList, LB_ADDSTRING, 0, (LPARAM)s);
    }
    return CDialog::OnInitDialog();
  }
  // The same calls run in both directions, and pDX says whether members go to controls or come
  // back. Each range check has to follow the exchange of its own control directly, since a failure
  // puts the focus on the control exchanged last.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kIdcCount, m_count);
    DDV_MinMaxInt(pDX, m_count, 1, 10);
    DDX_Text(pDX, kIdcSize, m_size);
    DDX_Text(pDX, kIdcByte, m_byte);
    DDX_Text(pDX, kIdcRatio, m_ratio);
    DDV_MinMaxDouble(pDX, m_ratio, 0.0, 1.0);
    DDX_Text(pDX, kIdcName, m_name);
    DDV_MaxChars(pDX, m_name, 5);
    DDX_Check(pDX, kIdcCheck, m_check);
    // Only the first button of the group is named and the member is an index from 0, so the value
    // 2 stands for the third button.
    DDX_Radio(pDX, kIdcRadio1, m_radio);
    DDX_CBString(pDX, kIdcCombo, m_combo);
    DDX_LBIndex(pDX, kIdcList, m_list);
  }
};

// The result is cut at 255 characters, and a control that does not exist gives an empty string.
std::string WinItemText(HWND dlg, int id) {
  char buf[256] = {};
  ::GetDlgItemTextA(dlg, id, buf, sizeof buf);
  return buf;
}

TEST_F(WindowsTest, DataExchangeFillsTheControlsAndReadsThemBack) {
  CWinTestApp app;
  CWnd owner;
  ASSERT_TRUE(MakePopup(owner, "Owner"));
  pf::uidriver::DialogSession session;
  std::vector<std::string> seen;
  // The answer must be registered before DoModal, which does not return until the dialog closes.
  // The function runs while the dialog is open: it notes what the controls show, changes them and
  // presses OK.
  pf::uidriver::AnswerDialog(3001, [&](HWND dlg) {
    seen = {WinItemText(dlg, kIdcCount), WinItemText(dlg, kIdcSize), WinItemText(dlg, kIdcByte), WinItemText(dlg, kIdcRatio),
            WinItemText(dlg, kIdcName), WinItemText(dlg, kIdcCombo)};
    EXPECT_EQ(::IsDlgButtonChecked(dlg, kIdcCheck), 1u);
    EXPECT_EQ(::IsDlgButtonChecked(dlg, kIdcRadio3), 1u);
    EXPECT_EQ(::SendDlgItemMessageA(dlg, kIdcList, LB_GETCURSEL, 0, 0), 1);
    ::SetDlgItemTextA(dlg, kIdcCount, " 9 ");
    ::SetDlgItemTextA(dlg, kIdcName, "xyz");
    ::CheckDlgButton(dlg, kIdcCheck, 0);
    ::CheckRadioButton(dlg, kIdcRadio1, kIdcRadio3, kIdcRadio1);
    ::SendDlgItemMessageA(dlg, kIdcCombo, CB_SETCURSEL, 2, 0);
    ::SendDlgItemMessageA(dlg, kIdcList, LB_SETCURSEL, 0, 0);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  CExchangeDialog dlg(&owner);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // These are the members' starting values as text, which shows the way from members to controls;
  // the checks after it show the way back.
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "12", "7", "0.5", "abc", "Beta"}));
  // The text was entered as " 9 ", so spaces around a number are accepted.
  EXPECT_EQ(dlg.m_count, 9);
  EXPECT_STREQ((LPCTSTR)dlg.m_name, "xyz");
  EXPECT_EQ(dlg.m_check, 0);
  EXPECT_EQ(dlg.m_radio, 0);
  // Entry 2 of the combo box was selected, and counting from 0 that is "Gamma".
  EXPECT_STREQ((LPCTSTR)dlg.m_combo, "Gamma");
  EXPECT_EQ(dlg.m_list, 0);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(WindowsTest, EachValidationFailureShowsItsMessageAndFocusesTheControl) {
  // Each row spoils a single control and leaves the others valid, so the message can only come
  // from that control. A text may fail by its form, like "abc", or by its range, like 42 for a
  // limit of 10.
  struct Case {
    int id;
    const char* bad;
    const char* message;
  } cases[] = {
      {kIdcCount, "abc", "Please enter an integer."},
      {kIdcCount, "42", "Please enter an integer between 1 and 10."},
      {kIdcSize, "-3", "Please enter a positive integer."},
      {kIdcByte, "300", "Please enter an integer between 0 and 255."},
      {kIdcRatio, "x", "Please enter a number."},
      {kIdcRatio, "2.5", "Please enter a number between 0 and 1."},
      {kIdcName, "toolong", "Please enter no more than 5 characters."},
  };
  CWinTestApp app;
  CWnd owner;
  ASSERT_TRUE(MakePopup(owner, "Owner"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Both sessions live for one round of the loop, so the answers registered for one row are gone
    // before the next begins.
    pf::uidriver::Session boxSession;
    pf::uidriver::DialogSession dialogSession;
    std::string shown;
    HWND focusAfter = nullptr, control = nullptr;
    std::string good;
    pf::uidriver::AnswerDialog(3001, [&](HWND dlg) {
      control = ::GetDlgItem(dlg, c.id);
      // The valid text is kept so that it can be put back after the failure; without that the
      // second OK would fail as well and the dialog would stay open.
      good = WinItemText(dlg, c.id);
      ::SetDlgItemTextA(dlg, c.id, c.bad);
      // The box opens inside the OK command, so its answer has to be in place before that command
      // is sent.
      pf::uidriver::AnswerMessageBox("", "", [&](const std::string&, const std::string& text, UINT) {
        shown = text;
        return IDOK;
      });
      ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      // The dialog stays open, the failed control has the focus.
      focusAfter = ::GetFocus();
      EXPECT_TRUE(::IsWindow(dlg));
      ::SetDlgItemTextA(dlg, c.id, good.c_str());
      ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    CExchangeDialog dlg(&owner);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, c.message);
    // The handles are taken while the dialog is open and only compared afterwards, when the
    // windows no longer exist.
    EXPECT_EQ(focusAfter, control);
  }
}

class CKickDialog : public CDialog {
public:
  CKickDialog(CWnd* parent) : CDialog(3002, parent) {}
  // FALSE tells the dialog's loop that no more idle work is wanted until further messages have
  // been handled.
  afx_msg LRESULT OnKickIdle(WPARAM wp, LPARAM) {
    m_kicks++;
    EXPECT_EQ(wp, (WPARAM)MSGF_DIALOGBOX);
    return FALSE;
  }
  int m_kicks = 0;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKickDialog, CDialog)
  ON_WM_INITDIALOG()
  ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

TEST_F(WindowsTest, ModalDialogsGetKickIdleWhenTheirLoopRunsEmpty) {
  CWinTestApp app;
  CWnd owner;
  ASSERT_TRUE(MakePopup(owner, "Owner"));
  pf::uidriver::DialogSession session;
  // The start value cannot be a count, so it would show that the answering function never ran.
  int kicksSeen = -1;
  bool ownerDisabled = false;
  CKickDialog dlg(&owner);
  pf::uidriver::AnswerDialog("Idle", [&](HWND h) {
    // The count is read before the dialog is told to close, so it includes only the kicks sent
    // while it was open.
    kicksSeen = dlg.m_kicks;
    ownerDisabled = !owner.IsWindowEnabled();
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &dlg);
    pf::uidriver::ClickItem(h, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_GE(kicksSeen, 1);
  // The owner's state was noted from inside the dialog. It is disabled while the dialog runs and
  // enabled again when DoModal returns.
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(WindowsTest, StringsComeFromTheProgramThenTheLibrary) {
  CString s;
  ASSERT_TRUE(s.LoadString(3101));
  EXPECT_STREQ((LPCTSTR)s, "The program's own text");
  ASSERT_TRUE(s.LoadString(AFX_IDS_IDLEMESSAGE));
  EXPECT_STREQ((LPCTSTR)s, "Ready");
  ASSERT_TRUE(s.LoadString(AFX_IDP_PARSE_INT_RANGE));
  // Loading gives the raw text; %1 and %2 are filled in only when a message is formatted.
  EXPECT_STREQ((LPCTSTR)s, "Please enter an integer between %1 and %2.");
  EXPECT_FALSE(s.LoadString(3999));
  DWORD size = 0;
  // String resources are stored in blocks of 16, and the block number is id / 16 + 1. For example,
  // string 3101 is in block 194, as entry 13.
  EXPECT_NE(AfxFindLibraryResource(MAKEINTRESOURCE(AFX_IDS_IDLEMESSAGE / 16 + 1), RT_STRING, &size), nullptr);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(3001), RT_DIALOG), ::GetModuleHandleA(nullptr));
  // The library's strings are not found through a module handle, so this search gives null
  // although AfxFindLibraryResource finds the same block.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(AFX_IDS_IDLEMESSAGE / 16 + 1), RT_STRING), nullptr);
}

// ---- Property sheets ----

class CGeneralPage : public CPropertyPage {
public:
  CGeneralPage() : CPropertyPage(3003) {}
  int m_level = 3;
  int m_applied = 0;
  // Leaving the page and pressing OK both run this exchange, so a value outside 1 to 9 stops
  // either one.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 3030, m_level);
    DDV_MinMaxInt(pDX, m_level, 1, 9);
  }
  BOOL OnApply() override {
    m_applied++;
    return CPropertyPage::OnApply();
  }
};

class CAdvancedPage : public CPropertyPage {
public:
  CAdvancedPage() : CPropertyPage(3004) {}
  int m_fast = 0;
  int m_entered = 0;
  void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, 3031, m_fast); }
  // Activations are counted, so the test can tell a page switch that was refused from one that
  // took place.
  BOOL OnSetActive() override {
    m_entered++;
    return CPropertyPage::OnSetActive();
  }
};

TEST_F(WindowsTest, PropertySheetPagesExchangeTheirDataAndAPageThatFailsKeepsTheFocus) {
  CWinTestApp app;
  CWnd owner;
  ASSERT_TRUE(MakePopup(owner, "Owner"));
  // The sheet keeps pointers to its pages, so they are declared before it and are still there when
  // it is destroyed.
  CGeneralPage general;
  CAdvancedPage advanced;
  CPropertySheet sheet("Settings", &owner);
  sheet.AddPage(&general);
  sheet.AddPage(&advanced);
  EXPECT_EQ(sheet.GetPageCount(), 2);
  pf::uidriver::Session boxes;
  pf::uidriver::DialogSession dialogs;
  std::string shown;
  bool stayed = false;
  pf::uidriver::AnswerDialog("Settings", [&](HWND h) {
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &sheet);
    // The first page has its window as soon as the sheet is open. The other page's handle is used
    // only after the switch to it.
    ASSERT_NE(general.m_hWnd, nullptr);
    EXPECT_EQ(WinItemText(general.m_hWnd, 3030), "3");
    ::SetDlgItemTextA(general.m_hWnd, 3030, "12");
    pf::uidriver::AnswerMessageBox("", "", [&](const std::string&, const std::string& text, UINT) {
      shown = text;
      return IDOK;
    });
    // Leaving the page checks it: the bad value keeps the page.
    ::SendMessageA(h, PSM_SETCURSEL, 1, 0);
    // The text 12 fails the page's range check, so the request to change pages leaves the first
    // page active.
    stayed = sheet.GetActivePage() == &general;
    ::SetDlgItemTextA(general.m_hWnd, 3030, "7");
    ::SendMessageA(h, PSM_SETCURSEL, 1, 0);
    EXPECT_EQ(sheet.GetActivePage(), &advanced);
    ::CheckDlgButton(advanced.m_hWnd, 3031, 1);
    pf::uidriver::ClickItem(h, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(shown, "Please enter an integer between 1 and 9.");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(general.m_level, 7);
  EXPECT_EQ(advanced.m_fast, 1);
  // Only the OK applies the page. The two attempts to leave it checked the data without calling
  // OnApply.
  EXPECT_EQ(general.m_applied, 1);
  // The refused switch did not activate the second page, so just the successful one is counted.
  EXPECT_EQ(advanced.m_entered, 1);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
}

// ---- Common dialogs ----

class CCheckedSaveDialog : public CFileDialog {
public:
  // FALSE asks for the save form of the dialog, and "txt" is added to names typed without an
  // extension. The filter lists pairs of description and pattern separated by bars, with two bars
  // at the end.
  CCheckedSaveDialog(CWnd* parent) : CFileDialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", parent) {}
  int m_asked = 0;
  // A nonzero result refuses the name and keeps the dialog open. The counter is raised first, so
  // the first call sees 1 and refuses, and the second sees 2 and accepts.
  BOOL OnFileNameOK() override {
    // The first name offered is refused, as a program's check would.
    return ++m_asked == 1;
  }
};

TEST_F(WindowsTest, FileDialogHookAsksTheObjectBeforeTheNameIsTaken) {
  CWinTestApp app;
  CWnd owner;
  ASSERT_TRUE(MakePopup(owner, "Owner"));
  pf::uidriver::DialogSession dialogs;
  CCheckedSaveDialog dlg(&owner);
  bool attached = false, stillOpen = false;
  pf::uidriver::AnswerDialog("Save As", [&](HWND h) {
    // The dialog's window belongs to the platform, yet its handle leads to this object; that link
    // lets the hook call OnFileNameOK.
    attached = CWnd::FromHandlePermanent(h) == &dlg;
    ::SetDlgItemTextA(h, 0x480, "notes");
    ::SendMessageA(h, WM_COMMAND, IDOK, 0);
    // This is noted between the two attempts, since the refused name must not have closed the
    // dialog.
    stillOpen = ::IsWindow(h) != FALSE;
    ::SetDlgItemTextA(h, 0x480, "notes2");
    ::SendMessageA(h, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(attached);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dlg.m_asked, 2);
  // Only "notes2" was typed, so the extension in the result comes from the default given to the
  // constructor. The title is the same name without it.
  EXPECT_STREQ((LPCTSTR)dlg.GetFileName(), "notes2.txt");
  EXPECT_STREQ((LPCTSTR)dlg.GetFileExt(), "txt");
  EXPECT_STREQ((LPCTSTR)dlg.GetFileTitle(), "notes2");
}

}  // namespace
