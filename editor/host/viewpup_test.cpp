// Tests of popup frames as a user meets them: a floating text view in its painted frame (class,
// icon, painting flags and metrics, system menu, menu bar, tool bar, layout), the menu-mnemonics
// option, F1 on a highlighted menu item, Alt-key menus handed to the environment's main window,
// deferred activation, owned frames following the frame, a vetoed close, and the tool bar's
// button lists.
#include "pf/module.h"
#include "edvwcmds.h"
#include <filesystem>
#include <fstream>
#include "edbuffer.h"
#include "relay.h"
#include "editpv.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appagents.h"
#include "apphost.h"
#include "bevel.h"
#include "brappcom.h"
#include "brappobj.h"
#include "browlfrm.h"
#include "brdocobj.h"
#include "brviews.h"
#include "classpv.h"
#include "hierpv.h"
#include "pfi/clock.h"
#include "pfi/uidriver_dialog.h"
#include "srcindex.h"
#include "errorman.h"
#include "dragdata.h"
#include "entdrag.h"
#include "filespec.h"
#include "srcloc.h"
#include "browmfrm.h"
#include "panemgr.h"
#include "plugview.h"
#include "pvwinset.h"
#include "verbexec.h"
#include "verbtset.h"
#include "pv3daccy.h"
#include "pfi/uidriver.h"
#include "pfi/version.h"
#include "resblock.h"
#include "testutil.h"
#include "viewpup.h"
#include "winman.h"
#include "pfi/paths.h"
#include "pftest.h"
#include "projpv.h"

namespace vptest {

namespace ui = pf::uidriver;

std::vector<std::string> g_vpKeys;         // keys the view window received
std::vector<WPARAM> g_vpMenuHelp;          // WM_POPUP_MENUHELP reaching a frame
std::vector<WPARAM> g_vpMainSysCommands;   // WM_SYSCOMMAND reaching the main window
WNDPROC g_vpFrameProc = nullptr;

LRESULT CALLBACK VpViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN) g_vpKeys.push_back("down " + std::to_string(wp));
  if (msg == WM_DESTROY) {
    if (auto* view = reinterpret_cast<PlugView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) view->DetachWindow();
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK VpMainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SYSCOMMAND) {
    g_vpMainSysCommands.push_back(wp);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK VpFrameSpy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_POPUP_MENUHELP) g_vpMenuHelp.push_back(wp);
  return CallWindowProcA(g_vpFrameProc, hwnd, msg, wp, lp);
}

class VpView : public PlugView {
 public:
  explicit VpView(uint32_t kind) { m_rec = sViewRecord{0, 1, kind, 0}; }
  int CreateNormal(HWND parent) override {
    HWND w = CreateWindowExA(0, "VpTestView", "view", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    AttachWindow(w);
    return 0;
  }
  int WantsDeferredActivation() override { return deferred; }
  int QueryActivate() override {
    ++activations;
    return 1;
  }
  void OnFirstConnect() override { ++firstConnects; }
  int OnQueryClose(cAgentMessage* msg) {
    if (veto) static_cast<cQueryCloseMsg*>(msg)->mayClose = 0;
    return 1;
  }
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

  sViewRecord m_rec;
  int deferred = 0, activations = 0, firstConnects = 0, veto = 0;
};
const sAgentMapEntry VpView::entries[] = {
    {&cQueryCloseMsg::classRecord, static_cast<tAgentHandler>(&VpView::OnQueryClose)},
    {nullptr, nullptr},
};
const sAgentMessageMap VpView::map = {&PlugView::map, VpView::entries};

std::vector<std::string> MenuTexts(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    out.push_back(GetMenuItemID(menu, i) == 0 && !text[0] ? "-" : text);
  }
  return out;
}

HICON ClassIcon(HWND window) {
  char cls[64];
  GetClassNameA(window, cls, sizeof cls);
  WNDCLASSA wc{};
  GetClassInfoA(CommtoolModule(), cls, &wc);
  return wc.hIcon;
}

class PopupFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = VpViewProc;
    wc.lpszClassName = "VpTestView";
    RegisterClassA(&wc);
    app = new cBrowserAppObject(false);
    SetPopupFrameFactory(cPopupFrame::MakeForView, cPopupFrame::FinishForView);
    g_vpKeys.clear();
    g_vpMenuHelp.clear();
    g_vpMainSysCommands.clear();
  }
  void TearDown() override {
    for (HWND f : frames)
      if (IsWindow(f)) DestroyWindow(f);
    SetPopupFrameFactory(nullptr);
    ui::Pump();
    delete app;
    CWnd::DeleteTempMap();
    ui::Pump();
  }
  // A floating view of the descriptor in its frame, shown at a place of its own.
  VpView* Float(PlugViewDesc& desc, uint32_t kind = kViewText) {
    auto* v = new VpView(kind);
    desc.AttachTo(v);
    EXPECT_EQ(v->Init(nullptr, &v->m_rec), 0);
    HWND f = v->GetWindow();
    frames.push_back(f);
    SetWindowPos(f, nullptr, 100, 80, 420, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    return v;
  }
  sEditorStateRecord* State() {
    auto* s = static_cast<iEditorState*>(GetAppInterface(kIidEditorState));
    sEditorStateRecord* r = s ? s->GetStateRecord() : nullptr;
    if (s) s->Release();
    return r;
  }

  cBrowserAppObject* app = nullptr;
  std::vector<HWND> frames;
};

TEST_F(PopupFrameTest, AFloatingTextViewGetsItsPaintedFrameMenusAndToolBar) {
  cPlugViewDescOf text{"Text", 6011, 12, 6011, nullptr, 216, [] { return static_cast<PlugView*>(nullptr); }};
  VpView* view = Float(text);
  HWND frame = view->GetWindow();
  ASSERT_TRUE(IsWindow(frame));
  cPopupFrame* pf = cPopupFrame::FromWindow(frame);
  ASSERT_NE(pf, nullptr);
  char cls[64];
  GetClassNameA(frame, cls, sizeof cls);
  EXPECT_STREQ(cls, "Pilvo WindowText");
  EXPECT_EQ(ClassIcon(frame), LoadIconA(CommtoolModule(), MAKEINTRESOURCEA(12)));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE)) & 0x800C0000u, 0x800C0000u);
  // The default system is of the three-dimensional look.
  EXPECT_EQ(CPNCGETSTYLE(frame), kPopupFrameFlags | kPopupFrameFlags3D);
  EXPECT_EQ(CPNCGETMETRIC(1, frame), 4u);
  EXPECT_EQ(CPNCGETMETRIC(3, frame), 12u);
  EXPECT_EQ(CPNCGETMETRIC(4, frame), 15u);
  EXPECT_EQ(GetParent(view->GetFirstWindow()), frame);
  EXPECT_EQ(pf->ViewWindow(), view->GetFirstWindow());

  std::vector<std::string> sys = MenuTexts(GetSystemMenu(frame, FALSE));
  ASSERT_GE(sys.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(sys.end() - 3, sys.end()),
            (std::vector<std::string>{"&Close", "-", "&Window List..."}));
  // The system's close item and what stood behind it go; the new items end the menu.
  EXPECT_EQ(sys, (std::vector<std::string>{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "-", "&Close", "-",
                                           "&Window List..."}));
  HMENU sysMenu = GetSystemMenu(frame, FALSE);
  EXPECT_EQ(GetMenuItemID(sysMenu, GetMenuItemCount(sysMenu) - 1), kPopupWindowListCommand);

  HMENU bar = cpNCGetMenu(frame);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(MenuTexts(bar), (std::vector<std::string>{"&File", "&Edit", "&Goto", "&Macro", "&New!"}));

  // The tool bar holds list 6011: eleven buttons and four separators, and the view lies below it,
  // above the status bar.
  ASSERT_NE(pf->ToolBar().m_hWnd, nullptr);
  EXPECT_EQ(pf->ToolBar().GetButtonCount(), 15);
  EXPECT_EQ(pf->ToolBar().GetItemID(0), 4296u);
  EXPECT_EQ(pf->ToolBar().GetItemID(3), 0u);
  RECT barRect, viewRect, client;
  GetWindowRect(pf->ToolBar().m_hWnd, &barRect);
  GetWindowRect(view->GetFirstWindow(), &viewRect);
  GetClientRect(frame, &client);
  EXPECT_GE(viewRect.top, barRect.bottom);
  // The window set puts the status bar along the bottom edge.
  pf->Accessory()->SetBarPosition(2);
  pf->Layout();
  GetWindowRect(view->GetFirstWindow(), &viewRect);
  const RECT area = pf->Accessory()->ClientArea();
  POINT topLeft{viewRect.left, viewRect.top};
  ScreenToClient(frame, &topLeft);
  EXPECT_EQ(topLeft.x, area.left);
  EXPECT_EQ(topLeft.y, area.top);
  EXPECT_LT(area.bottom, client.bottom) << "the status bar keeps its row";

  // The title goes to the caption; the picture is kept to look at.
  view->SetTitle("notes.txt");
  const int32_t widths[] = {40, 60, 0};
  view->Accessory()->SetFields(widths);
  view->SetStatusField("Ln 1", 0);
  view->SetStatusField("Col 1", 1);
  ShowWindow(frame, SW_SHOW);
  ui::Pump();
  char caption[64];
  GetWindowTextA(frame, caption, sizeof caption);
  EXPECT_STREQ(caption, "notes.txt");
  const char* env = std::getenv("QUILL_SNAPSHOTS");
  const std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
  mkdir(dir.c_str(), 0755);
  EXPECT_TRUE(ui::SnapshotWindow(frame, dir + "/text-frame.png"));

  // Closing the frame deletes the view with it.
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame));
}

// A text view whose agent answers the state queries of the frame's menus: Copy available and
// checked, Cut known but not available, everything else unknown.
class VpStateView : public VpView {
 public:
  VpStateView() : VpView(kViewText) {}
  int OnVerb(cAgentMessage* msg) {
    auto* request = static_cast<cVerbRequest*>(msg);
    if (request->kind != 3) return 0;
    ++queries;
    if (request->commandId == 57634) {
      request->result = 2;
      request->flags = 1;
    } else if (request->commandId == 57635) {
      request->result = 1;
    } else {
      return 0;
    }
    return 1;
  }
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
  int queries = 0;
};
const sAgentMapEntry VpStateView::entries[] = {
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&VpStateView::OnVerb)},
    {nullptr, nullptr},
};
const sAgentMessageMap VpStateView::map = {&VpView::map, VpStateView::entries};

TEST_F(PopupFrameTest, OpeningEachMenuOfATextFrameUpdatesItsItemsThroughTheView) {
  // The class library's item state (a CCmdUI on the stack, far above 4 GB on this build) reaches
  // the executor whole and as an item it can update: opening a menu used to end the program.
  cPlugViewDescOf text{"Text", 6011, 12, 6011, nullptr, 216, [] { return static_cast<PlugView*>(nullptr); }};
  auto* view = new VpStateView;
  text.AttachTo(view);
  ASSERT_EQ(view->Init(nullptr, &view->m_rec), 0);
  HWND frame = view->GetWindow();
  frames.push_back(frame);
  ShowWindow(frame, SW_SHOW);
  ui::Pump();
  HMENU bar = cpNCGetMenu(frame);
  ASSERT_NE(bar, nullptr);
  int popups = 0;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU popup = GetSubMenu(bar, i);
    if (!popup) continue;  // the menu-bar command New!
    ++popups;
    SendMessageA(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
  }
  EXPECT_EQ(popups, 4);
  EXPECT_GT(view->queries, 0);
  HMENU edit = GetSubMenu(bar, 1);
  const UINT copy = GetMenuState(edit, 57634, MF_BYCOMMAND);
  const UINT cut = GetMenuState(edit, 57635, MF_BYCOMMAND);
  EXPECT_EQ(copy & MF_GRAYED, 0u);
  EXPECT_NE(copy & MF_CHECKED, 0u);
  EXPECT_NE(cut & MF_GRAYED, 0u);
  char label[64] = "";
  GetMenuStringA(edit, 57634, label, sizeof label, MF_BYCOMMAND);
  EXPECT_STREQ(label, "&Copy") << "no key is bound to Copy here";
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame));
}

TEST_F(PopupFrameTest, AMissingIconFallsBackAndTheSearchBarHasTwoButtons) {
  cPlugViewDescOf search{"Search", 0, 99, 6013, nullptr, 0, [] { return static_cast<PlugView*>(nullptr); }};
  VpView* view = Float(search, 7);
  HWND frame = view->GetWindow();
  EXPECT_EQ(ClassIcon(frame), LoadIconA(CommtoolModule(), MAKEINTRESOURCEA(19)));
  cPopupFrame* pf = cPopupFrame::FromWindow(frame);
  ASSERT_NE(pf, nullptr);
  EXPECT_EQ(cpNCGetMenu(frame), nullptr) << "no menu id: no menu bar";
  ASSERT_EQ(pf->ToolBar().GetButtonCount(), 3);
  EXPECT_EQ(pf->ToolBar().GetItemID(0), 4426u);
  EXPECT_EQ(pf->ToolBar().GetItemID(1), 0u);
  EXPECT_EQ(pf->ToolBar().GetItemID(2), 4429u);
  // The idle update leaves the buttons as the bar set them.
  SendMessageA(pf->ToolBar().m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_TRUE(SendMessageA(pf->ToolBar().m_hWnd, TB_ISBUTTONENABLED, 4426, 0));
  // A tool tip asks the help services for the command's text: none here, so it is empty.
  NMTTDISPINFOA tip{};
  tip.hdr.hwndFrom = pf->ToolBar().m_hWnd;
  tip.hdr.idFrom = 4426;
  tip.hdr.code = TTN_NEEDTEXTA;
  std::strcpy(tip.szText, "stale");
  SendMessageA(frame, WM_NOTIFY, 4426, reinterpret_cast<LPARAM>(&tip));
  EXPECT_STREQ(tip.szText, "");
  // A list that is not there leaves the buttons alone.
  EXPECT_EQ(pf->ToolBar().LoadButtons(6999), 0);
  EXPECT_EQ(pf->ToolBar().GetButtonCount(), 3);
  EXPECT_EQ(pf->ToolBar().LoadButtons(6011), 1);
  EXPECT_EQ(pf->ToolBar().GetButtonCount(), 15);
  // The help handler: 51 and 1 answer it; clicks in help mode pass on, nothing else does.
  void* out = nullptr;
  EXPECT_EQ(pf->ToolBar().HelpHandler().QueryInterface(51, &out), 0);
  EXPECT_EQ(out, &pf->ToolBar().HelpHandler());
  pf->ToolBar().HelpHandler().Release();
  EXPECT_NE(pf->ToolBar().HelpHandler().QueryInterface(52, &out), 0);
  EXPECT_EQ(out, nullptr);
  MSG down{nullptr, WM_LBUTTONDOWN, 0, 0, 0, {}}, key{nullptr, WM_KEYDOWN, 0, 0, 0, {}};
  EXPECT_EQ(pf->ToolBar().HelpHandler().OnHelpClick(&down, nullptr, nullptr), 2);
  EXPECT_EQ(pf->ToolBar().HelpHandler().OnHelpClick(&key, nullptr, nullptr), 0);
  // The help services hold the handler the bar registered its window with.
  EXPECT_EQ(pf->ToolBar().HelpHandler().RefCount(), 2u);
}

TEST_F(PopupFrameTest, MnemonicsFollowTheOptionAndOtherChangesLeaveTheMenuBar) {
  sEditorStateRecord* state = State();
  ASSERT_NE(state, nullptr);
  const int32_t saved = state->menuMnemonics;
  state->menuMnemonics = 0;
  cPlugViewDescOf text{"Text", 6011, 12, 0, nullptr, 216, [] { return static_cast<PlugView*>(nullptr); }};
  VpView* view = Float(text);
  HWND frame = view->GetWindow();
  cPopupFrame* pf = cPopupFrame::FromWindow(frame);
  const std::vector<std::string> plain{"File", "Edit", "Goto", "Macro", "New!"};
  const std::vector<std::string> marked{"&File", "&Edit", "&Goto", "&Macro", "&New!"};
  EXPECT_EQ(MenuTexts(cpNCGetMenu(frame)), plain);
  // The popups still open from the same items.
  HMENU file = GetSubMenu(cpNCGetMenu(frame), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemID(file, 0), 4296u);
  struct Step {
    int32_t option;
    uint32_t flags;
    std::vector<std::string> after;
  };
  const Step steps[] = {
      {1, 0x01, plain},   // not the menu flag: the bar stays
      {1, 0x20, marked},  // on: loaded again with mnemonics
      {0, 0x21, plain},   // off: stripped again
  };
  for (const Step& s : steps) {
    state->menuMnemonics = s.option;
    auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId));
    ASSERT_NE(holder, nullptr);
    holder->BroadcastChange(s.flags);
    holder->Release();
    EXPECT_EQ(MenuTexts(cpNCGetMenu(frame)), s.after) << "flags " << s.flags;
  }
  EXPECT_EQ(pf->RefCount(), 0u) << "the holder takes no reference";
  state->menuMnemonics = saved;
}

TEST_F(PopupFrameTest, F1OnAHighlightedItemAsksForItsHelpAndOtherwiseReachesTheView) {
  cPlugViewDescOf text{"Text", 6011, 12, 0, nullptr, 216, [] { return static_cast<PlugView*>(nullptr); }};
  VpView* view = Float(text);
  HWND frame = view->GetWindow();
  g_vpFrameProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(VpFrameSpy)));
  ShowWindow(frame, SW_SHOW);
  SetActiveWindow(frame);
  ui::Pump();
  cPopupFrame* pf = cPopupFrame::FromWindow(frame);
  ASSERT_EQ(cPopupFrame::ActiveFrame(), pf);
  EXPECT_EQ(pf->HasMenuHelpHook(), 1);
  EXPECT_EQ(GetFocus(), view->GetFirstWindow());

  // No item highlighted: F1 goes to the focused view window.
  ui::Key(VK_F1);
  ui::Pump();
  EXPECT_EQ(g_vpKeys, (std::vector<std::string>{"down 112"}));
  EXPECT_TRUE(g_vpMenuHelp.empty());

  // "&Save" highlighted in the File menu: the key is swallowed and the frame asked for its help.
  SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(57603, MF_STRING),
               reinterpret_cast<LPARAM>(GetSubMenu(cpNCGetMenu(frame), 0)));
  EXPECT_EQ(cPopupFrame::HighlightedItem(), 57603u);
  g_vpKeys.clear();
  ui::Key(VK_F1);
  ui::Pump();
  EXPECT_TRUE(g_vpKeys.empty());
  EXPECT_EQ(g_vpMenuHelp, (std::vector<WPARAM>{57603}));
  EXPECT_EQ(cPopupFrame::HighlightedItem(), 0u);

  // A closed menu forgets the item.
  SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(4296, MF_STRING), 1);
  SendMessageA(frame, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(cPopupFrame::HighlightedItem(), 0u);
  SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_vpFrameProc));
}

TEST_F(PopupFrameTest, AltMenusGoToTheMainWindowOrAreSwallowed) {
  cPlugViewDescOf text{"Text", 6011, 12, 0, nullptr, 216, [] { return static_cast<PlugView*>(nullptr); }};
  VpView* view = Float(text);
  HWND inside = view->GetFirstWindow();
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(inside, GWLP_WNDPROC)), PopupChildWndProc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(view->GetWindow(), GWLP_WNDPROC)), PopupChildWndProc);
  // Subclassing again records nothing twice: the window still answers through its old procedure.
  cPopupFrame::FromWindow(view->GetWindow())->SubclassChildren(nullptr);
  char title[16];
  GetWindowTextA(inside, title, sizeof title);
  EXPECT_STREQ(title, "view");

  // Without the environment's main window the key menu is swallowed.
  EXPECT_EQ(SendMessageA(inside, WM_SYSCOMMAND, SC_KEYMENU, 'f'), 1);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = VpMainProc;
  wc.lpszClassName = "Peerline Dbgr Class";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "Peerline Dbgr Class", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
  EXPECT_EQ(SendMessageA(inside, WM_SYSCOMMAND, SC_KEYMENU, 'f'), 1);
  EXPECT_EQ(g_vpMainSysCommands, (std::vector<WPARAM>{0x4321}));
  DestroyWindow(main);
}

TEST_F(PopupFrameTest, DeferredActivationOwnedFramesAndAVetoedClose) {
  cPlugViewDescOf text{"Text", 6011, 12, 0, nullptr, 216, [] { return static_cast<PlugView*>(nullptr); }};
  VpView* view = Float(text);
  HWND frame = view->GetWindow();
  // A sizeable frame owned by this one, and a fixed one that is left alone.
  HWND owned = CreateWindowExA(0, "VpTestView", "owned", WS_POPUP | WS_THICKFRAME, 0, 0, 50, 50, frame, nullptr,
                               nullptr, nullptr);
  HWND fixed = CreateWindowExA(0, "VpTestView", "fixed", WS_POPUP, 0, 0, 50, 50, frame, nullptr, nullptr, nullptr);
  ShowWindow(frame, SW_SHOW);
  ui::Pump();
  EXPECT_TRUE(IsWindowVisible(owned));
  EXPECT_FALSE(IsWindowVisible(fixed));
  EXPECT_EQ(view->firstConnects, 1);
  ShowWindow(frame, SW_HIDE);
  ui::Pump();
  EXPECT_FALSE(IsWindowVisible(owned));
  ShowWindow(frame, SW_SHOW);
  ui::Pump();
  EXPECT_TRUE(IsWindowVisible(owned));
  EXPECT_EQ(view->firstConnects, 1) << "the connect message goes once";

  // A view that wants a deferred activation: the click is eaten and the view asked afterwards.
  view->deferred = 1;
  EXPECT_EQ(SendMessageA(frame, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATEANDEAT);
  const int before = view->activations;
  ui::Pump();
  EXPECT_EQ(view->activations, before + 1);
  EXPECT_EQ(GetFocus(), view->GetFirstWindow());
  view->deferred = 0;
  EXPECT_NE(SendMessageA(frame, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATEANDEAT);
  // Activated (by a dialog that closed, say) while the view wants a deferred activation: once the
  // view agrees, the frame's command target is the executor's, as with an activation at once.
  SetActiveWindow(frame);
  ui::Pump();
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  ASSERT_NE(executor, nullptr);
  cAgent* target = executor->GetFocusAgent();
  ASSERT_NE(target, nullptr);
  executor->ClearFocusAgent(target);
  ASSERT_EQ(executor->GetFocusAgent(), nullptr);
  view->deferred = 1;
  SendMessageA(frame, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(executor->GetFocusAgent(), nullptr) << "not before the view agrees";
  ui::Pump();
  EXPECT_EQ(executor->GetFocusAgent(), target);
  view->deferred = 0;
  executor->Release();

  // An agent that refuses keeps the frame open; once it agrees the frame goes.
  view->veto = 1;
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(frame));
  view->veto = 0;
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(PopupFrameTest, TheStandaloneMainFrameSitsAtZeroSizeAndTheLauncherShowsItsBigButtons) {
  auto* main = new cBrowserMainFrame;
  ASSERT_TRUE(main->CreateMain("Browser/Editor"));
  HWND mainWindow = main->m_hWnd;
  frames.push_back(mainWindow);
  char cls[64];
  GetClassNameA(mainWindow, cls, sizeof cls);
  EXPECT_STREQ(cls, "PilvoMainWindow");
  RECT r;
  GetWindowRect(mainWindow, &r);
  EXPECT_EQ(r.left, 512);
  EXPECT_EQ(r.top, 384);
  EXPECT_EQ(r.right - r.left, 1);
  EXPECT_EQ(r.bottom - r.top, 1);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE)) & 0xFFFF0000u, 0x84090000u);
  main->ActivateFrame();
  GetWindowRect(mainWindow, &r);
  EXPECT_EQ(r.left, 512);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 0);
  EXPECT_TRUE(IsWindowVisible(mainWindow)) << "standalone: shown, at zero size";

  // Commands the frame carries out answer zero; one nobody takes answers 1.
  EXPECT_EQ(SendMessageA(mainWindow, WM_COMMAND, 4100, 0), 1);

  sEditorStateRecord* state = State();
  ASSERT_NE(state, nullptr);
  const int32_t saved = state->menuMnemonics;
  for (int32_t mnemonics : {1, 0}) {
    state->menuMnemonics = mnemonics;
    auto* launcher = new cLauncher;
    ASSERT_TRUE(launcher->CreateLauncher(main));
    HWND lw = launcher->m_hWnd;
    frames.push_back(lw);
    char title[64];
    GetWindowTextA(lw, title, sizeof title);
    EXPECT_STREQ(title, "Vantorixland C++ Editor/Browser");
    GetWindowRect(lw, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 350);
    EXPECT_EQ(r.bottom, 97);
    EXPECT_EQ(GetWindow(lw, GW_OWNER), mainWindow);
    EXPECT_EQ(MenuTexts(GetMenu(lw)), mnemonics ? (std::vector<std::string>{"&File", "&Macro", "&Help"})
                                                 : (std::vector<std::string>{"File", "Macro", "Help"}));
    cSmartBar& bar = launcher->ToolBar();
    ASSERT_EQ(bar.GetButtonCount(), 6);
    const UINT ids[] = {4271, 4267, 4269, 4296, 4270, 4272};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(bar.GetItemID(i), ids[i]);
      RECT b;
      bar.GetItemRect(i, &b);
      EXPECT_EQ(b.right - b.left, 54) << i;
      EXPECT_EQ(b.bottom - b.top, 54) << i;
    }
    GetWindowRect(bar.m_hWnd, &r);
    EXPECT_EQ(r.bottom - r.top, 57);
    ui::Pump();
    if (mnemonics) {
      const char* env = std::getenv("QUILL_SNAPSHOTS");
      const std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
      mkdir(dir.c_str(), 0755);
      EXPECT_TRUE(ui::SnapshotWindow(lw, dir + "/launcher.png"));
    }
    DestroyWindow(lw);
  }
  state->menuMnemonics = saved;
  // Closing a standalone main frame ends the loop.
  SendMessageA(mainWindow, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(mainWindow));
  MSG quit;
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(PopupFrameTest, TheSplashShowsItsPictureAndTextsAndGoesWhenDisabled) {
  HWND slot = nullptr;
  auto* splash = new cSplashWindow(&slot);
  ASSERT_TRUE(splash->CreateSplash());
  HWND w = slot;
  ASSERT_TRUE(IsWindow(w));
  frames.push_back(w);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 340);
  EXPECT_EQ(r.bottom - r.top, 240);
  EXPECT_EQ(r.left, (1024 - 340) / 2);
  EXPECT_EQ(r.top, (768 - 240) / 2);
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION, 0);
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  ui::Pump();
  // The large line is red from (25, 160), the small ones white from (25, 193) and (25, 207).
  HDC dc = GetDC(w);
  auto count = [&](COLORREF c, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 25; x < 200; ++x) n += GetPixel(dc, x, y) == c;
    return n;
  };
  EXPECT_GT(count(RGB(255, 0, 0), 160, 185), 20);
  EXPECT_GT(count(RGB(255, 255, 255), 193, 205), 10);
  EXPECT_GT(count(RGB(255, 255, 255), 207, 219), 10);
  EXPECT_EQ(count(RGB(255, 0, 0), 193, 219), 0);
  ReleaseDC(w, dc);
  const char* env = std::getenv("QUILL_SNAPSHOTS");
  const std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
  mkdir(dir.c_str(), 0755);
  EXPECT_TRUE(ui::SnapshotWindow(w, dir + "/splash.png"));
  // Disabling it (as a message box disables the application's windows) takes it away.
  EnableWindow(w, FALSE);
  EXPECT_EQ(slot, nullptr);
  EXPECT_FALSE(IsWindow(w));
}

// Runs an application verb (kind 1, or 3 for its state) and answers the request's result.
uint32_t VpRunVerb(cVerbSet& set, uint16_t verb, uint32_t kind = 1) {
  cVerbRequest request;
  request.kind = kind;
  request.verbId = verb;
  set.Process(&request, &set);
  return request.result;
}

std::string VpClipboard() {
  std::string out = "(none)";
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    out = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

TEST_F(PopupFrameTest, ApplicationVerbsCopyAndWalkTheErrorsCloseTheFocusedFrameAndExit) {
  cVerbSet set(201, CommtoolModule(), AppVerbHandlers());
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  ASSERT_NE(messages, nullptr);
  messages->Clear();
  // No rows: an empty text on the clipboard.
  EXPECT_EQ(VpRunVerb(set, 123), 2u);
  EXPECT_EQ(VpClipboard(), "");
  sMessageEntry e;
  e.text = "msg";
  e.kind = 2;
  e.location.SetFile(cFileSpec(cFileSpec::kFile, "a.cpp"));
  e.location.SetLine(42);
  messages->AddMessage(e, 0);
  sMessageEntry plain;
  plain.text = "done";
  messages->AddMessage(plain, 0);
  EXPECT_EQ(VpRunVerb(set, 123), 2u);
  EXPECT_EQ(VpClipboard(), "Error: a.cpp(42): msg\r\ndone\r\n");
  EXPECT_EQ(VpRunVerb(set, 124), 2u);
  EXPECT_EQ(messages->GetCount(), 0u);
  messages->Release();
  // FocusView takes its number and does nothing; PrintSetup shows the printer set-up (cancelled
  // here); a verb the table does not know is unknown.
  EXPECT_EQ(VpRunVerb(set, 126), 2u);
  {
    ui::DialogSession session;
    bool printSetupShown = false;
    ui::AnswerDialog("Print Setup", [&](HWND dlg) {
      printSetupShown = true;
      ui::ClickItem(dlg, IDCANCEL);
    });
    EXPECT_EQ(VpRunVerb(set, 106), 2u);
    EXPECT_TRUE(printSetupShown);
  }
  EXPECT_EQ(VpRunVerb(set, 108), 0u);
  // The stand-alone window manager has no window list.
  EXPECT_EQ(VpRunVerb(set, 148), 1u);
  // CancelBackground (Stop!) is live only while work runs that it stops: a parse or a build.
  {
    auto* host = static_cast<cModeHostServices*>(static_cast<iHostServices*>(GetAppInterface(kIidHostServices)));
    ASSERT_NE(host, nullptr);
    const struct {
      uint32_t mode;
      uint32_t state;
    } cases[] = {{0, 1}, {kModeParsing, 2}, {kModeBuilding, 2}, {kModeCancellableWork, 1}};
    for (const auto& c : cases) {
      host->SetMode(c.mode);
      EXPECT_EQ(VpRunVerb(set, 146, 3), c.state) << "mode " << c.mode;
      host->ClearMode(c.mode);
    }
    host->Release();
  }

  // CloseWindow closes the popup frame around the focus, and is enabled only inside a window the
  // main frame holds.
  cPlugViewDescOf text{"Text", 6011, 12, 0, nullptr, 216, [] { return static_cast<PlugView*>(nullptr); }};
  VpView* view = Float(text);
  HWND frame = view->GetWindow();
  ShowWindow(frame, SW_SHOW);
  SetActiveWindow(frame);
  SetFocus(view->GetFirstWindow());
  ui::Pump();
  EXPECT_EQ(VpRunVerb(set, 147, 3), 1u) << "the frame has no owner here";
  EXPECT_EQ(VpRunVerb(set, 147), 2u);
  ui::Pump();
  EXPECT_FALSE(IsWindow(frame));

  // ExitApp closes the main window unless a sink objects.
  auto* main = new cBrowserMainFrame;
  ASSERT_TRUE(main->CreateMain("Browser/Editor"));
  HWND mainWindow = main->m_hWnd;
  frames.push_back(mainWindow);
  auto* windows = static_cast<cWindowManager*>(static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId)));
  ASSERT_NE(windows, nullptr);
  windows->SetMainWindow(mainWindow);
  EXPECT_EQ(VpRunVerb(set, 141), 2u);
  ui::Pump();
  EXPECT_FALSE(IsWindow(mainWindow));
  windows->SetMainWindow(nullptr);
  windows->Release();
  MSG quit;
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// An agent below the class frame that answers every verb request it gets.
struct VpStateAnswerer : cAgent {
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnVerb(cAgentMessage* m) {
    ++seen;
    static_cast<cVerbRequest*>(m)->result = 2;
    return 1;
  }
  int seen = 0;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry VpStateAnswerer::entries[] = {
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&VpStateAnswerer::OnVerb)}, {nullptr, nullptr}};
const sAgentMessageMap VpStateAnswerer::map = {&cAgent::rootMap, VpStateAnswerer::entries};

// A file of the test's own, named as the editor names files.
std::string VpWriteFile(const char* name, const std::string& text) {
  const std::filesystem::path host = std::filesystem::temp_directory_path() / name;
  std::ofstream(host, std::ios::binary) << text;
  return pf::ToWindows(host.string());
}

TEST_F(PopupFrameTest, TheClassFramesSourcePaneShowsWhatItsOtherPanesAskForThroughTheRelay) {
  ClassFrameDescriptor();
  const std::string path = VpWriteFile("vp_relay.cpp", "one\r\ntwo\r\nthree\r\nfour\r\n");
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  ASSERT_NE(set, nullptr);
  PlugView* view = set->CreateView(kViewClassEditor, nullptr);
  set->Release();
  ASSERT_NE(view, nullptr);
  frames.push_back(view->GetWindow());
  auto* classFrame = dynamic_cast<cClassFrameView*>(view);
  ASSERT_NE(classFrame, nullptr);
  auto* stack = dynamic_cast<cStackSplit*>(classFrame->Root());
  ASSERT_NE(stack, nullptr);
  auto* classes = dynamic_cast<cViewPane*>(dynamic_cast<cSideSplit*>(stack->First())->First());
  auto* source = dynamic_cast<EditPV*>(dynamic_cast<cViewPane*>(stack->Second())->View());
  ASSERT_TRUE(classes && source && source->Pane());
  // The source pane starts on an empty untitled text.
  EXPECT_TRUE(source->Pane()->Buffer()->Path().empty());

  // The class list asks for a place of the file: the relay brings it down to the source pane,
  // which shows the file with the caret on the line.
  cSrcLocation at;
  at.SetFile(cFileSpec(cFileSpec::kFile, path.c_str()));
  at.SetLine(3);
  cLocationRequestMsg request;
  request.code = 1;
  request.location = &at;
  EXPECT_EQ(classes->View()->SendUp(&request), 1);
  ASSERT_NE(source->Pane()->Buffer(), nullptr);
  EXPECT_EQ(lstrcmpiA(source->Pane()->Buffer()->Path().c_str(), path.c_str()), 0);
  EXPECT_EQ(source->Pane()->State().cursorLine, 2u);

  // A message's place: its text in the status line, the caret on its line.
  sMessageEntry entry;
  entry.text = "Error: vp_relay.cpp(2): msg";
  entry.location.SetFile(cFileSpec(cFileSpec::kFile, path.c_str()));
  entry.location.SetLine(2);
  cMessageLocationRequestMsg message;
  message.code = 1;
  message.entry = &entry;
  EXPECT_EQ(classes->View()->SendUp(&message), 1);
  EXPECT_EQ(source->Pane()->State().cursorLine, 1u);

  // A request of another code is not relayed: the caret stays.
  at.SetLine(4);
  request.code = 0;
  classes->View()->SendUp(&request);
  EXPECT_EQ(source->Pane()->State().cursorLine, 1u);

  // A state query of an editor verb while the focus is elsewhere: known, not available; a run is
  // not taken.
  cVerbSet textVerbs(204, pf::ThisModule(), EditorTextVerbHandlers());
  cVerbSet bufferVerbs(205, pf::ThisModule(), EditViewVerbHandlers());
  SetFocus(nullptr);
  cVerbRequest query;
  query.kind = 3;
  query.commandId = 57634;  // Copy
  EXPECT_EQ(source->HandleMessage(&query), 1);
  EXPECT_EQ(query.result, 1u);
  cVerbRequest run;
  run.kind = 1;
  run.commandId = 57634;
  EXPECT_EQ(source->HandleMessage(&run), 0);
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "vp_relay.cpp", ignored);
}

std::string VpRect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// The project editor of a document: one pane filling the frame less the pane margin, the Project
// view in it listing the document's files; a double click on a file opens it in a text window
// with the caret on its first line; the list follows the files the document gains.
TEST_F(PopupFrameTest, TheProjectEditorListsTheDocumentsFilesAndOpensTheOneDoubleClicked) {
  ProjectFrameDescriptor();
  LinkProjectView();
  const std::string first = VpWriteFile("vp_proj_a.cpp", "int a;\r\nint b;\r\n");
  const std::string second = VpWriteFile("vp_proj_b.cpp", "int c;\r\n");
  const std::string third = VpWriteFile("vp_proj_c.cpp", "int d;\r\n");
  // The files are named relative to the base directory, the folder they are in.
  const cFilePath base = cFileSpec::GetBaseDirectory();
  cFileSpec::SetBaseDirectory(cFilePath(pf::ToWindows(std::filesystem::temp_directory_path().string()).c_str()));
  auto* doc = new cBrowserDocObject;
  doc->SourceIndex()->Dictionary().AddFile(cStr(first.c_str()), 0);
  doc->SourceIndex()->Dictionary().AddFile(cStr(second.c_str()), 0);
  doc->SourceIndex()->FinishChange();

  // The document's Open Project Editor: a view of kind 9 of the document's window set.
  cShowViewMsg show;
  show.kind = kViewProject;
  doc->WindowSet()->GetAgent()->HandleMessage(&show);
  auto* frame = dynamic_cast<cProjectFrameView*>(static_cast<PlugView*>(show.answer));
  ASSERT_NE(frame, nullptr);
  frames.push_back(frame->GetWindow());
  EXPECT_EQ(frame->GetDescriptor(), PlugViewDesc::Find("ProjectFrame"));
  auto* pane = dynamic_cast<cViewPane*>(frame->Root());
  ASSERT_NE(pane, nullptr);
  auto* project = dynamic_cast<ProjPV*>(pane->View());
  ASSERT_NE(project, nullptr);
  RECT area{}, paneRect{};
  frame->GetRect(area);
  pane->GetRect(paneRect);
  EXPECT_EQ(VpRect(paneRect), VpRect(area));
  RECT client{};
  GetClientRect(frame->Window(), &client);
  EXPECT_EQ(VpRect(area), VpRect(RECT{4, 4, client.right - 4, client.bottom - 4}));
  auto rows = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < project->RowCount(); ++i) {
      cStr text;
      project->RowText(i, &text);
      out.push_back(static_cast<const char*>(text));
    }
    return out;
  };
  const std::vector<std::string> two{"vp_proj_a.cpp", "vp_proj_b.cpp"};
  EXPECT_EQ(rows(), two);

  // A second file joins: the list shows it once the document finished the change.
  doc->SourceIndex()->Dictionary().AddFile(cStr(third.c_str()), 0);
  doc->SourceIndex()->FinishChange();
  const std::vector<std::string> three{"vp_proj_a.cpp", "vp_proj_b.cpp", "vp_proj_c.cpp"};
  EXPECT_EQ(rows(), three);

  // The user double-clicks the second file.
  ShowWindow(frame->GetWindow(), SW_SHOWNORMAL);
  ui::Pump();
  EXPECT_EQ(project->GetListBox()->GetRowCount(), 3);
  // A picture of the frame to look at (QUILL_SNAPSHOTS names the folder).
  {
    const char* env = std::getenv("QUILL_SNAPSHOTS");
    const std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
    mkdir(dir.c_str(), 0755);
    EXPECT_TRUE(ui::SnapshotWindow(frame->GetWindow(), dir + "/project-frame.png"));
  }
  HWND list = project->GetOutlineWnd()->m_hWnd;
  ui::DoubleClick(ui::ClientPoint(list, 40, 16 + 8));
  ui::Pump();
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  ASSERT_NE(set, nullptr);
  // The text window showing the file answers for it.
  const cFileSpec spec(cFileSpec::kFile, second.c_str());
  cShowSourceMsg find;
  find.file = &spec;
  find.existingOnly = 1;
  EXPECT_EQ(set->ShowSource(&find), kQuillOk);
  auto* opened = dynamic_cast<EditPV*>(static_cast<PlugView*>(find.answer));
  set->Release();
  ASSERT_NE(opened, nullptr);
  frames.push_back(opened->GetWindow());
  EXPECT_EQ(opened->Pane()->State().cursorLine, 0u);

  DestroyWindow(frame->GetWindow());
  ui::Pump();
  delete doc;
  cFileSpec::SetBaseDirectory(base);
  std::error_code ignored;
  for (const char* name : {"vp_proj_a.cpp", "vp_proj_b.cpp", "vp_proj_c.cpp"})
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / name, ignored);
}

// The rows of a browser list as "depth:text".
std::vector<std::string> VpRows(const cBrowserListPV* view) {
  std::vector<std::string> out;
  for (const sBrListRow& row : view->Rows()) out.push_back(std::to_string(row.depth) + ":" + row.text);
  return out;
}

// The user picks a row of a browser list: selected (a click), or chosen (a double click).
void VpPickRow(cBrowserListPV* view, const std::string& text, WORD how) {
  for (size_t i = 0; i < view->Rows().size(); ++i)
    if (view->Rows()[i].text == text) {
      SendMessageA(view->List(), LB_SETCURSEL, i, 0);
      SendMessageA(GetParent(view->List()), WM_COMMAND, MAKEWPARAM(0, how), reinterpret_cast<LPARAM>(view->List()));
      return;
    }
  ADD_FAILURE() << "no row " << text;
}

TEST_F(PopupFrameTest, TheClassFramesListsShowTheParsedClassesAndMembersAndTheSourceOfAChosenMember) {
  ClassFrameDescriptor();
  const std::string header = VpWriteFile(
      "vp_shapes.h",
      "class Shape {\r\npublic:\r\n  Shape();\r\n  virtual double Area() const;\r\n  int id;\r\nprotected:\r\n  void Touch();\r\n"
      "  int touched;\r\nprivate:\r\n  typedef int Count;\r\n  Count count;\r\n};\r\nclass Named {\r\npublic:\r\n"
      "  const char* Name() const;\r\n};\r\nclass Circle : public Shape {\r\npublic:\r\n  double Area() const;\r\n"
      "  double radius;\r\n};\r\nclass Square : public Shape {\r\npublic:\r\n  double Area() const;\r\n};\r\n"
      "class Label : public Shape, public Named {\r\npublic:\r\n  void Draw();\r\n};\r\n");
  const std::string source = VpWriteFile("vp_shapes.cpp", "#include \"vp_shapes.h\"\r\nvoid Label::Draw() { Touch(); }\r\n");
  // A browser document whose database parsed the files; its window set makes the frame.
  auto* doc = new cBrowserDocObject;
  cBrDictionary& dict = doc->SourceIndex()->Dictionary();
  dict.AddFile(cStr(source.c_str()), 0);
  dict.ParseAll();
  int parsedClasses = 0;
  for (cBrType* t = dict.FirstType(); t; t = cBrDictionary::NextType(t)) ++parsedClasses;
  ASSERT_GE(parsedClasses, 5) << "the files were not parsed";
  PlugView* view = doc->WindowSet()->CreateView(kViewClassEditor, nullptr);
  ASSERT_NE(view, nullptr);
  frames.push_back(view->GetWindow());
  auto* classFrame = dynamic_cast<cClassFrameView*>(view);
  ASSERT_NE(classFrame, nullptr);
  auto* stack = dynamic_cast<cStackSplit*>(classFrame->Root());
  auto* side = dynamic_cast<cSideSplit*>(stack->First());
  auto* classes = dynamic_cast<ClassPV*>(dynamic_cast<cViewPane*>(side->First())->View());
  auto* members = dynamic_cast<MemberPV*>(dynamic_cast<cViewPane*>(side->Second())->View());
  auto* text = dynamic_cast<EditPV*>(dynamic_cast<cViewPane*>(stack->Second())->View());
  ASSERT_TRUE(classes && members && text);

  classes->Refresh(1);
  EXPECT_EQ(VpRows(classes), (std::vector<std::string>{"0:Circle", "0:Label", "0:Named", "0:Shape", "0:Square"}));
  // As a tree: a class under each of its bases (Label twice).
  classes->SetOrder(1);
  classes->Rebuild();
  EXPECT_EQ(VpRows(classes),
            (std::vector<std::string>{"0:Named", "1:Label", "0:Shape", "1:Circle", "1:Label", "1:Square"}));
  classes->SetOrder(2);
  classes->Rebuild();
  EXPECT_EQ(VpRows(classes), (std::vector<std::string>{"0:Default Package", "1:Circle", "1:Label", "1:Named", "1:Shape",
                                                       "1:Square"}));

  // A class row dragged: the database places a class by the extent of its declaration (no line
  // number), so the drag offers its header as a file, and its name; never a file and line.
  for (const sBrListRow& row : classes->Rows()) {
    if (row.text != "Square" || !row.entity) continue;
    cEntityDragData drag(row.entity, false);
    EXPECT_TRUE(drag.CanProvide(kDragFormatFile));
    EXPECT_TRUE(drag.CanProvide(kDragFormatName));
    EXPECT_FALSE(drag.CanProvide(kDragFormatFileLine));
    std::unique_ptr<sDragRecord> place = drag.GetData(kDragFormatFile);
    auto* file = dynamic_cast<sFileDragRecord*>(place.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(lstrcmpiA(file->file.GetPathPtr(), header.c_str()), 0) << file->file.GetPathPtr();
    std::unique_ptr<sDragRecord> name = drag.GetData(kDragFormatName);
    ASSERT_NE(dynamic_cast<sNameDragRecord*>(name.get()), nullptr);
    EXPECT_STREQ(static_cast<sNameDragRecord*>(name.get())->name.GetText(), "Square");
  }

  // A class picked in the list: its members by access, then by kind (the typedef never data).
  members->SetOrder(0);
  VpPickRow(classes, "Shape", LBN_SELCHANGE);
  const std::vector<std::string> byAccess = VpRows(members);
  ASSERT_FALSE(byAccess.empty());
  EXPECT_EQ(byAccess.front(), "0:Public:");
  auto at = [&](const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) - rows.begin();
  };
  EXPECT_LT(at(byAccess, "0:Public:"), at(byAccess, "0:Protected:"));
  EXPECT_LT(at(byAccess, "0:Protected:"), at(byAccess, "0:Private:"));
  EXPECT_LT(at(byAccess, "0:Private:"), static_cast<long>(byAccess.size()));
  members->SetOrder(1);
  members->Rebuild();
  const std::vector<std::string> byKind = VpRows(members);
  const long functions = at(byKind, "0:Functions:"), data = at(byKind, "0:Data:"), typedefs = at(byKind, "0:Typedefs:");
  EXPECT_LT(functions, data);
  EXPECT_LT(data, typedefs);
  ASSERT_LT(typedefs, static_cast<long>(byKind.size()));
  // The typedef is under "Typedefs:" alone.
  EXPECT_EQ(static_cast<long>(byKind.size()) - typedefs, 2);
  EXPECT_NE(byKind.back().find("Count"), std::string::npos);

  // A double click on a member: the source pane shows its declaration's line.
  std::string member;
  for (const sBrListRow& row : members->Rows())
    if (row.entity && row.text.find("Touch") != std::string::npos) member = row.text;
  ASSERT_FALSE(member.empty());
  VpPickRow(members, member, LBN_DBLCLK);
  ASSERT_NE(text->Pane()->Buffer(), nullptr);
  EXPECT_EQ(lstrcmpiA(text->Pane()->Buffer()->Path().c_str(), header.c_str()), 0);
  EXPECT_EQ(text->Pane()->State().cursorLine, 6u);
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "vp_shapes.h", ignored);
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "vp_shapes.cpp", ignored);
  DestroyWindow(view->GetWindow());
  ui::Pump();
  delete doc;
}

// A browser document whose database parsed the file (and what it includes).
cBrowserDocObject* VpParsedDocument(const std::string& source) {
  auto* doc = new cBrowserDocObject;
  cBrDictionary& dict = doc->SourceIndex()->Dictionary();
  dict.AddFile(cStr(source.c_str()), 0);
  dict.ParseAll();
  return doc;
}

// The document's hierarchy view (its frame kept for the fixture to close), its graph built.
HierPV* VpOpenHierarchy(cBrowserDocObject* doc, std::vector<HWND>& frames) {
  PlugView* view = doc->WindowSet()->CreateView(kViewHierarchy, nullptr);
  if (!view) return nullptr;
  frames.push_back(view->GetWindow());
  auto* hier = dynamic_cast<HierPV*>(view);
  if (hier) hier->Rebuild();
  return hier;
}

// A parsed file of `count` classes of no base ("C10000", ...: the prefix and 10000 on) and the
// hierarchy view of its document (*doc, for the case to delete).
HierPV* VpOpenClassesHierarchy(const char* file, const char* prefix, int count, cBrowserDocObject** doc,
                               std::vector<HWND>& frames) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string("class ") + prefix + std::to_string(10000 + i) + " {};\r\n";
  *doc = VpParsedDocument(VpWriteFile(file, text));
  return VpOpenHierarchy(*doc, frames);
}

// The class list against ctags on a header written for the test: alphabetically it lists the
// classes and structs `ctags -x` lists; as a tree each class's ancestors (the rows it stands under)
// and descendants (the rows under it) are those ctags' `inherits` fields give.
TEST_F(PopupFrameTest, TheClassListAgreesWithCtags) {
  if (!pftest::HaveTool("ctags") || !pftest::HaveTool("python3")) GTEST_SKIP() << "ctags or python3 missing";
  ClassFrameDescriptor();
  const std::string text =
      "class Base {\r\npublic:\r\n  virtual ~Base();\r\n  void Run();\r\n};\r\n"
      "struct Point { int x; int y; };\r\n"
      "class Mixin {\r\nprotected:\r\n  int flags;\r\n};\r\n"
      "class Middle : public Base {\r\npublic:\r\n  void Step();\r\n};\r\n"
      "class Leaf : public Middle, protected Mixin {\r\n  Point at;\r\n};\r\n"
      "class Other : public Base {\r\n};\r\n"
      "class Deep : public Leaf, public Other {\r\n};\r\n"
      "class Alone {\r\n  void Nothing();\r\n};\r\n";
  const std::string header = VpWriteFile("vp_ctags.h", text);
  const std::string source = VpWriteFile("vp_ctags.cpp", "#include \"vp_ctags.h\"\r\nvoid Base::Run() {}\r\n");
  const std::string hostHeader = (std::filesystem::temp_directory_path() / "vp_ctags.h").string();
  const pftest::RunResult oracle =
      pftest::Run({"python3", std::string(BRVIEWS_TESTS_DIR) + "/ctags_classes.py", hostHeader});
  ASSERT_TRUE(oracle.ok()) << oracle.out;
  std::vector<std::string> expectedClasses, expectedTrees;
  {
    std::istringstream lines(oracle.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("class ", 0) == 0) expectedClasses.push_back("0:" + line.substr(6));
      if (line.rfind("tree ", 0) == 0) expectedTrees.push_back(line.substr(5));
    }
  }
  ASSERT_GE(expectedClasses.size(), 8u) << oracle.out;

  auto* doc = VpParsedDocument(source);
  PlugView* view = doc->WindowSet()->CreateView(kViewClassEditor, nullptr);
  ASSERT_NE(view, nullptr);
  frames.push_back(view->GetWindow());
  // The frame's class list: the first pane of its upper side-by-side split.
  auto* classFrame = dynamic_cast<cClassFrameView*>(view);
  ASSERT_NE(classFrame, nullptr);
  auto* side = dynamic_cast<cSideSplit*>(dynamic_cast<cStackSplit*>(classFrame->Root())->First());
  auto* classes = dynamic_cast<ClassPV*>(dynamic_cast<cViewPane*>(side->First())->View());
  ASSERT_NE(classes, nullptr);
  classes->Refresh(1);
  EXPECT_EQ(VpRows(classes), expectedClasses);

  // The tree: a row's ancestors are the rows above it at each smaller depth.
  classes->SetOrder(1);
  classes->Rebuild();
  std::map<std::string, std::set<std::string>> ancestors, descendants;
  std::vector<std::string> path;
  for (const sBrListRow& row : classes->Rows()) {
    path.resize(static_cast<size_t>(row.depth));
    ancestors[row.text];
    descendants[row.text];
    for (const std::string& above : path) {
      ancestors[row.text].insert(above);
      descendants[above].insert(row.text);
    }
    path.push_back(row.text);
  }
  auto joined = [](const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
    return out.empty() ? std::string("-") : out;
  };
  std::vector<std::string> trees;
  for (const auto& [name, anc] : ancestors)
    trees.push_back(name + " anc=" + joined(anc) + " desc=" + joined(descendants[name]));
  EXPECT_EQ(trees, expectedTrees);
  DestroyWindow(view->GetWindow());
  ui::Pump();
  delete doc;
}

// Counts the class reports a view sends to its sources.
struct VpClassReports : cAgent {
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnSelect(cAgentMessage* msg) {
    auto* request = static_cast<cSelectObjectRequestMsg*>(msg);
    cStr name;
    if (auto* e = static_cast<iBrowserEntity*>(request->object.Get())) e->GetName(&name);
    names.emplace_back(name.GetText() ? name.GetText() : "");
    return 0;
  }
  std::vector<std::string> names;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry VpClassReports::entries[] = {
    {&cSelectObjectRequestMsg::classRecord, static_cast<tAgentHandler>(&VpClassReports::OnSelect)}, {nullptr, nullptr}};
const sAgentMessageMap VpClassReports::map = {&cAgent::rootMap, VpClassReports::entries};

// Type-ahead in the hierarchy graph on the test clock: the other views learn the class found one
// second after the last key, once; at once when the graph loses the focus; never after Escape or
// a click, and after Enter only the report Enter makes itself.
TEST_F(PopupFrameTest, TheHierarchyReportsTypedClassesASecondAfterTheLastKey) {
  const std::string source = VpWriteFile("vp_hier.cpp", "class Shape {};\r\nclass Square : public Shape {};\r\n"
                                                        "class Circle : public Shape {};\r\nclass Cube : public Square {};\r\n");
  auto* doc = VpParsedDocument(source);
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  struct RealAgain {
    ~RealAgain() { pf::clock::UseReal(); }
  } realAgain;  // the test clock ends with the case, however it ends
  HierPV* hier = VpOpenHierarchy(doc, frames);
  ASSERT_NE(hier, nullptr);
  PlugView* view = hier;
  ASSERT_EQ(hier->Layout().boxes.size(), 4u);
  VpClassReports reports;
  hier->AddSource(&reports, 0);
  HWND pane = hier->Pane();
  HWND elsewhere = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);

  struct Step {
    const char* keys;  // characters typed; '!' a click on empty space, '~' the focus taken away
    int waitMs;        // then the test clock moves on so far
    std::vector<std::string> reported;  // the reports since the case began
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case kCases[] = {
      {"a pause after the last key reports once", {{"s", 999, {}}, {"", 1, {"Shape"}}, {"", 3000, {"Shape"}}}},
      {"each key restarts the second", {{"c", 800, {}}, {"u", 800, {}}, {"", 200, {"Cube"}}}},
      {"Tab goes on to the next match", {{"s\t", 1000, {"Square"}}}},
      {"a miss keeps the class found", {{"cz", 1000, {"Circle"}}}},
      {"Escape cancels the report", {{"s\x1b", 3000, {}}}},
      {"Enter reports at once and nothing follows", {{"s\r", 0, {"Shape"}}, {"", 3000, {"Shape"}}}},
      {"a click cancels the report", {{"s!", 3000, {}}}},
      {"losing the focus reports at once", {{"c~", 0, {"Circle"}}, {"", 3000, {"Circle"}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SetFocus(pane);
    ui::Pump();
    pf::clock::Advance(5000);  // a new name
    ui::Pump();
    reports.names.clear();
    for (const Step& step : c.steps) {
      for (const char* k = step.keys; *k; ++k) {
        if (*k == '!')
          SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(600, 400));
        else if (*k == '~')
          SetFocus(elsewhere);
        else
          SendMessageA(pane, WM_CHAR, static_cast<unsigned char>(*k), 0);
      }
      if (step.waitMs) pf::clock::Advance(static_cast<ULONGLONG>(step.waitMs));
      ui::Pump();
      EXPECT_EQ(reports.names, step.reported) << "after \"" << step.keys << "\" and " << step.waitMs << " ms";
    }
    // Enter also activates the class: the Class Editor comes up for it (closed with the case).
    HWND classEditor = FindWindowA(nullptr, "Class Editor");
    EXPECT_EQ(classEditor != nullptr, std::strchr(c.steps.front().keys, '\r') != nullptr);
    if (classEditor) {
      DestroyWindow(classEditor);
      ui::Pump();
    }
  }
  DestroyWindow(elsewhere);
  DestroyWindow(view->GetWindow());
  ui::Pump();
  delete doc;
}

// The global scope "::" of a source with a global function has a box of its own in the graph, a
// root that no base connection touches: a press on it selects it and tells the other views, and
// a link dragged from it onto a class connects nothing.
TEST_F(PopupFrameTest, TheGlobalScopeHasABoxOfItsOwnThatNoLinkStartsFrom) {
  const char* text = "int Total(int a) { return a; }\r\nclass Shape {};\r\nclass Square : public Shape {};\r\n";
  const std::string source = VpWriteFile("vp_global.cpp", text);
  auto* doc = VpParsedDocument(source);
  HierPV* hier = VpOpenHierarchy(doc, frames);
  ASSERT_NE(hier, nullptr);
  PlugView* view = hier;
  std::vector<std::string> names;
  for (const sHierBox& b : hier->Layout().boxes) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"::", "Shape", "Square"}));
  ASSERT_EQ(hier->Layout().lines.size(), 1u);
  EXPECT_NE(hier->Layout().lines[0].base, 0);
  EXPECT_NE(hier->Layout().lines[0].derived, 0);
  VpClassReports reports;
  hier->AddSource(&reports, 0);
  HWND pane = hier->Pane();
  const sHierBox global = hier->Layout().boxes[0], square = hier->Layout().boxes[2];
  const LPARAM from = MAKELPARAM((global.left + global.right) / 2, (global.top + global.bottom) / 2);
  const LPARAM to = MAKELPARAM((square.left + square.right) / 2, (square.top + square.bottom) / 2);
  SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, from);
  EXPECT_EQ(hier->SelectedBoxes(), std::vector<int>{0});
  EXPECT_EQ(reports.names, std::vector<std::string>{"::"});
  SendMessageA(pane, WM_MOUSEMOVE, MK_LBUTTON, to);
  SendMessageA(pane, WM_LBUTTONUP, 0, to);
  ui::Pump();
  EXPECT_EQ(hier->Layout().lines.size(), 1u);
  std::ifstream in(std::filesystem::temp_directory_path() / "vp_global.cpp", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  DestroyWindow(view->GetWindow());
  ui::Pump();
  delete doc;
}

// The pointer over the graph tells what a press would do: the up-arrow over a selected box, the
// arrow over another box or beside a link, the crosshair over empty space; a press beside a link
// selects the link, and a Control press on a box then changes nothing (boxes and links are never
// selected together).
TEST_F(PopupFrameTest, TheHierarchyPointerAndPressesFollowTheItemUnderThem) {
  const std::string source = VpWriteFile("vp_point.cpp", "class Shape {};\r\nclass Square : public Shape {};\r\n");
  auto* doc = VpParsedDocument(source);
  HierPV* hier = VpOpenHierarchy(doc, frames);
  ASSERT_NE(hier, nullptr);
  PlugView* view = hier;
  ASSERT_EQ(hier->Layout().boxes.size(), 2u);
  ASSERT_EQ(hier->Layout().lines.size(), 1u);
  HWND pane = hier->Pane();
  const sHierBox shape = hier->Layout().boxes[0], square = hier->Layout().boxes[1];
  const sHierLine link = hier->Layout().lines[0];
  // Square selected by a press in its middle.
  auto press = [&](int x, int y, WPARAM keys) { SendMessageA(pane, WM_LBUTTONDOWN, keys, MAKELPARAM(x, y)); };
  press((square.left + square.right) / 2, (square.top + square.bottom) / 2, MK_LBUTTON);
  ASSERT_EQ(hier->SelectedBoxes(), std::vector<int>{1});
  struct Case {
    const char* what;
    int x, y;
    LPCSTR shape;
  };
  const Case kCases[] = {
      {"a selected box", (square.left + square.right) / 2, (square.top + square.bottom) / 2, IDC_UPARROW},
      {"another box", (shape.left + shape.right) / 2, (shape.top + shape.bottom) / 2, IDC_ARROW},
      {"beside the link", (link.x1 + link.x2) / 2, (link.y1 + link.y2) / 2 + 2, IDC_ARROW},
      {"empty space", square.right + 40, square.bottom + 80, IDC_CROSS},
  };
  for (const Case& c : kCases) {
    POINT at{c.x, c.y};
    ClientToScreen(pane, &at);
    SetCursorPos(at.x, at.y);
    SendMessageA(pane, WM_SETCURSOR, reinterpret_cast<WPARAM>(pane), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.shape)) << c.what;
  }
  // A press beside the link takes it instead of the box; Control on a box then keeps the link.
  press((link.x1 + link.x2) / 2, (link.y1 + link.y2) / 2 + 2, MK_LBUTTON);
  EXPECT_TRUE(hier->SelectedBoxes().empty());
  EXPECT_EQ(hier->SelectedLines(), std::vector<int>{0});
  press((shape.left + shape.right) / 2, (shape.top + shape.bottom) / 2, MK_LBUTTON | MK_CONTROL);
  EXPECT_TRUE(hier->SelectedBoxes().empty());
  EXPECT_EQ(hier->SelectedLines(), std::vector<int>{0});
  // Shift changes nothing; a right press on empty space keeps the selection, a left one clears it.
  press((shape.left + shape.right) / 2, (shape.top + shape.bottom) / 2, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(hier->SelectedLines(), std::vector<int>{0});
  SendMessageA(pane, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(square.right + 40, square.bottom + 80));
  EXPECT_EQ(hier->SelectedLines(), std::vector<int>{0});
  press(square.right + 40, square.bottom + 80, MK_LBUTTON);
  EXPECT_TRUE(hier->SelectedLines().empty());
  EXPECT_TRUE(hier->SelectedBoxes().empty());
  DestroyWindow(view->GetWindow());
  ui::Pump();
  delete doc;
}

// A graph taller than the vertical bar's range: the bar runs 0..32767 with scaled positions, its
// bottom reads back as the graph's limit, and a line down is one class-box cell (50 and the gap).
TEST_F(PopupFrameTest, TheHierarchyScrollsATallGraphWithScaledBarPositions) {
  cBrowserDocObject* doc = nullptr;
  HierPV* hier = VpOpenClassesHierarchy("vp_tall.cpp", "C", 1500, &doc, frames);
  ASSERT_NE(hier, nullptr);
  PlugView* view = hier;
  HWND pane = hier->Pane();
  ASSERT_GT(hier->LimitY(), 32767) << "the graph is not taller than the bar's range";
  int low = 0, high = 0;
  GetScrollRange(pane, SB_VERT, &low, &high);
  EXPECT_EQ(high, 32767);
  SendMessageA(pane, WM_VSCROLL, SB_LINEDOWN, 0);
  const int line = hier->ScrollY();
  EXPECT_GT(line, 50);
  EXPECT_LT(line, 80);
  EXPECT_EQ(GetScrollPos(pane, SB_VERT), HierBarFromPosition(line, hier->LimitY()));
  SendMessageA(pane, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(hier->ScrollY(), hier->LimitY());
  EXPECT_EQ(GetScrollPos(pane, SB_VERT), 32767);
  EXPECT_EQ(HierPositionFromBar(GetScrollPos(pane, SB_VERT), hier->LimitY()), hier->LimitY());
  SendMessageA(pane, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(hier->ScrollY(), 0);
  EXPECT_EQ(GetScrollPos(pane, SB_VERT), 0);
  DestroyWindow(view->GetWindow());
  ui::Pump();
  delete doc;
}

// A link drag held past the window's edge scrolls the graph one line per move (down, then up
// again; not sideways while the graph is no wider than the window), and whatever the scrolls,
// the window shows the graph with exactly one rubber band: the same pixels as a full repaint of
// it. A move inside the window never scrolls; Escape ends the drag, and no trace of the band is
// left.
TEST_F(PopupFrameTest, AHierarchyDragPastTheEdgeScrollsALineAMoveAndLeavesNoTrace) {
  cBrowserDocObject* doc = nullptr;
  HierPV* hier = VpOpenClassesHierarchy("vp_autoscroll.cpp", "K", 40, &doc, frames);
  ASSERT_NE(hier, nullptr);
  PlugView* view = hier;
  HWND pane = hier->Pane();
  ShowWindow(view->GetWindow(), SW_SHOW);
  ui::Pump();
  RECT client{};
  GetClientRect(pane, &client);
  ASSERT_GT(client.bottom, 100);
  ASSERT_GT(hier->LimitY(), 10 * 60) << "the graph is not tall enough to scroll ten lines";
  const sHierBox first = hier->Layout().boxes[0];
  SendMessageA(pane, WM_VSCROLL, SB_LINEDOWN, 0);
  const int line = hier->ScrollY();
  SendMessageA(pane, WM_VSCROLL, SB_TOP, 0);
  ASSERT_GT(line, 50);
  auto pixels = [&] {
    std::vector<COLORREF> out;
    HDC dc = GetDC(pane);
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(pane, dc);
    return out;
  };
  auto repainted = [&] {
    InvalidateRect(pane, nullptr, TRUE);
    UpdateWindow(pane);
    return pixels();
  };
  auto move = [&](int x, int y) {
    SendMessageA(pane, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    UpdateWindow(pane);
  };
  SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((first.left + first.right) / 2, (first.top + first.bottom) / 2));
  ASSERT_EQ(GetCapture(), pane);
  struct Step {
    const char* what;
    int x, y;  // client coordinates of the move
    int lines;  // the scroll position afterwards, in lines
  };
  const int below = client.bottom + 20, right = client.right + 20;
  const Step kSteps[] = {
      {"out of the box", first.right + 30, first.bottom + 20, 0},
      {"past the bottom", 60, below, 1},
      {"again", 70, below, 2},
      {"and again", 80, below + 40, 3},
      {"inside", 90, client.bottom / 2, 3},
      {"past the right edge and the bottom", right, below, 4},
      {"past the top", 90, -10, 3},
      {"above and to the left", -10, -30, 2},
      {"inside again", 40, 40, 2},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.what);
    move(s.x, s.y);
    EXPECT_EQ(hier->ScrollY(), s.lines * line);
    const std::vector<COLORREF> shown = pixels();
    EXPECT_EQ(shown, repainted()) << "the window does not show one band over the graph";
  }
  // The band is there: the pixels differ from the graph's once the drag is over. Escape ends
  // it: no capture, no command (a drop on empty space would ask for a derived class).
  const std::vector<COLORREF> withBand = pixels();
  SendMessageA(pane, WM_KEYDOWN, VK_ESCAPE, 0);
  UpdateWindow(pane);
  ASSERT_NE(GetCapture(), pane) << "Escape did not end the drag";
  const std::vector<COLORREF> after = pixels();
  EXPECT_NE(withBand, after);
  EXPECT_EQ(after, repainted()) << "the band left a trace";
  EXPECT_EQ(hier->ScrollY(), 2 * line);
  SendMessageA(pane, WM_LBUTTONUP, 0, MAKELPARAM(40, 40));
  ui::Pump();
  EXPECT_EQ(after, pixels()) << "the release after Escape did something";
  DestroyWindow(view->GetWindow());
  ui::Pump();
  delete doc;
}

TEST_F(PopupFrameTest, TheClassFrameTilesClassesAndMembersAboveTheSourceAndPassesStateQueriesOn) {
  ClassFrameDescriptor();
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  ASSERT_NE(set, nullptr);
  PlugView* view = set->CreateView(kViewClassEditor, nullptr);
  set->Release();
  ASSERT_NE(view, nullptr);
  HWND frame = view->GetWindow();
  frames.push_back(frame);
  auto* classFrame = dynamic_cast<cClassFrameView*>(view);
  ASSERT_NE(classFrame, nullptr);
  EXPECT_EQ(view->GetDescriptor(), PlugViewDesc::Find("ClassFrame"));
  char name[128] = {};
  GetClassNameA(frame, name, sizeof name);
  EXPECT_STREQ(name, "Pilvo WindowClassFrame");
  // The frame's menu bar and tool bar are the kind's.
  EXPECT_EQ(view->GetMenuId(), 6001u);
  EXPECT_EQ(view->GetToolbarId(), 6001u);
  // The class editor's place: (W/8, H/3, W, H).
  RECT r{};
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, 128);
  EXPECT_EQ(r.top, 256);
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.bottom, 768);
  // The manager's window is the view's own; the three panes: classes and members side by side
  // above the source, their bars at the top and the source's at the bottom.
  EXPECT_EQ(view->GetFirstWindow(), classFrame->Window());
  auto* stack = dynamic_cast<cStackSplit*>(classFrame->Root());
  ASSERT_NE(stack, nullptr);
  auto* side = dynamic_cast<cSideSplit*>(stack->First());
  ASSERT_NE(side, nullptr);
  auto* classes = dynamic_cast<cViewPane*>(side->First());
  auto* members = dynamic_cast<cViewPane*>(side->Second());
  auto* source = dynamic_cast<cViewPane*>(stack->Second());
  ASSERT_TRUE(classes && members && source);
  struct {
    cViewPane* pane;
    const char* descriptor;
    const char* title;
    int bar;
  } const panes[] = {{classes, "Class", "Classes", 1}, {members, "Member", "Members", 1}, {source, "Source", "Source", 2}};
  for (const auto& p : panes) {
    SCOPED_TRACE(p.title);
    EXPECT_STREQ(p.pane->View()->GetDescriptor()->Name(), p.descriptor);
    EXPECT_STREQ(p.pane->Accessory()->Title(), p.title);
    EXPECT_EQ(p.pane->Accessory()->BarPosition(), p.bar);
    // Shown in their frame (which the window set leaves hidden for its caller to show).
    EXPECT_TRUE(GetWindowLongA(p.pane->View()->GetWindow(), GWL_STYLE) & WS_VISIBLE);
  }
  // Halves: the source below, the classes and the members half the width each above it.
  RECT area;
  classFrame->GetRect(area);
  RECT top, bottom, left, right;
  side->GetRect(top);
  source->GetRect(bottom);
  classes->GetRect(left);
  members->GetRect(right);
  EXPECT_DOUBLE_EQ(stack->Ratio(), 0.5);
  EXPECT_DOUBLE_EQ(side->Ratio(), 0.5);
  // The 5-pixel bars sit on the middle lines (two pixels before them, three after).
  EXPECT_NEAR(top.bottom - top.top, bottom.bottom - bottom.top, 2);
  EXPECT_NEAR(left.right - left.left, right.right - right.left, 2);
  EXPECT_EQ(bottom.bottom, area.bottom);
  EXPECT_EQ(left.left, area.left);
  EXPECT_EQ(right.right, area.right);
  // State queries reach the views inside; execution requests are not the frame's to pass on.
  VpStateAnswerer inner;
  inner.AddSource(classFrame, 0);
  cVerbRequest state;
  state.kind = 3;
  EXPECT_EQ(classFrame->OnVerbRequest(&state), 1);
  EXPECT_EQ(state.result, 2u);
  cVerbRequest execute;
  execute.kind = 1;
  EXPECT_EQ(classFrame->OnVerbRequest(&execute), 0);
  EXPECT_EQ(inner.seen, 1);
  // The project is not busy: the frame activates at once; while a parse runs, the cursor over it
  // is the arrow with the hourglass, and none otherwise.
  EXPECT_EQ(classFrame->WantsDeferredActivation(), 0);
  EXPECT_EQ(classFrame->QueryActivate(), 1);
  auto* host = static_cast<cModeHostServices*>(static_cast<iHostServices*>(GetAppInterface(kIidHostServices)));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(classFrame->CursorOperation(), 0);
  host->SetMode(kModeParsing);
  EXPECT_NE(classFrame->CursorOperation(), 0);
  EXPECT_EQ(classFrame->Cursor(), LoadCursorA(nullptr, IDC_APPSTARTING));
  host->SetMode(kModeCancellableWork);
  EXPECT_EQ(classFrame->CursorOperation(), 0) << "other work besides the parse";
  host->ClearMode(kModeParsing | kModeCancellableWork);
  host->Release();
  // A picture of the class frame to look at (QUILL_SNAPSHOTS names the folder).
  ShowWindow(frame, SW_SHOW);
  ui::Pump();
  const char* env = std::getenv("QUILL_SNAPSHOTS");
  const std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
  mkdir(dir.c_str(), 0755);
  EXPECT_TRUE(ui::SnapshotWindow(frame, dir + "/class-frame.png"));
  // Closing the frame takes the panes and their views with it, without a report.
  AssertCatcher reports;
  SendMessageA(frame, WM_CLOSE, 0, 0);
  ui::Pump();
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(reports.count(), 0u) << reports.reports().front().first;
}

// A new text window as the File menu's New makes it, and the view in it.
EditPV* VpNewTextView() {
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  if (!set) return nullptr;
  cShowSourceMsg msg;
  msg.createNew = 1;
  set->ShowSource(&msg);
  set->Release();
  return dynamic_cast<EditPV*>(static_cast<PlugView*>(msg.answer));
}

TEST_F(PopupFrameTest, TheEnvironmentsEndAsksEachTextViewAboutItsChangesAndCancelKeepsThem) {
  EditPV* view = VpNewTextView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Pane(), nullptr);
  frames.push_back(GetAncestor(view->Pane()->Window(), GA_ROOT));
  cEditBuffer* typed = view->Pane()->Buffer();
  for (char c : std::string("int x;")) view->Pane()->TypeCharacter(c);
  ASSERT_TRUE(typed->IsModified());
  // An untouched second text window asks nothing.
  EditPV* empty = VpNewTextView();
  ASSERT_NE(empty, nullptr);
  frames.push_back(GetAncestor(empty->Pane()->Window(), GA_ROOT));
  std::vector<std::string> asked;
  int answer = IDCANCEL;
  ui::Session session;
  auto worker = [&](const std::string&, const std::string& text, UINT) {
    asked.push_back(text);
    return answer;
  };
  ui::AnswerMessageBox("Source", "", worker);
  std::vector<cEditBuffer*> declined;
  EXPECT_FALSE(EditPV::QueryCloseAll(&declined)) << "Cancel keeps the environment";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "File " + typed->DisplayName() + " has changed. Save changes?");
  EXPECT_TRUE(typed->IsModified());
  EXPECT_TRUE(declined.empty());
  // No: the exit may go on, and the buffer is among those the user let go.
  answer = IDNO;
  ui::AnswerMessageBox("Source", "", worker);
  EXPECT_TRUE(EditPV::QueryCloseAll(&declined));
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_EQ(declined.size(), 1u);
  EXPECT_EQ(declined[0], typed);
  EXPECT_TRUE(session.Unanswered().empty());
}

TEST_F(PopupFrameTest, AskingForAnExistingSourceViewUsesUpNoUntitledNumber) {
  EditPV* first = VpNewTextView();
  ASSERT_NE(first, nullptr);
  frames.push_back(GetAncestor(first->Pane()->Window(), GA_ROOT));
  const int number = first->Pane()->Buffer()->UntitledNumber();
  ASSERT_GT(number, 0);
  // Only an existing view may answer: none does, and no number goes.
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  ASSERT_NE(set, nullptr);
  cShowSourceMsg existing;
  existing.existingOnly = 1;
  set->ShowSource(&existing);
  set->Release();
  EXPECT_EQ(existing.answer, nullptr);
  EditPV* second = VpNewTextView();
  ASSERT_NE(second, nullptr);
  frames.push_back(GetAncestor(second->Pane()->Window(), GA_ROOT));
  EXPECT_EQ(second->Pane()->Buffer()->UntitledNumber(), number + 1);
}

// Three files, the first two shown in text windows of their own, and the application's window
// set that routes a file's requests to its own window.
class WindowSetRoutingTest : public PopupFrameTest {
 protected:
  void SetUp() override {
    PopupFrameTest::SetUp();
    dir.write("a.cpp", "int a;\r\n");
    dir.write("b.cpp", "int b1;\r\nint b2;\r\nint b3;\r\n");
    dir.write("c.cpp", "int c1;\r\nint c2;\r\n");
    set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
    ASSERT_NE(set, nullptr);
    a = Open("a.cpp");
    b = Open("b.cpp");
    ASSERT_TRUE(a && b && a->Pane() && b->Pane() && a != b);
  }
  void TearDown() override {
    if (set) set->Release();
    PopupFrameTest::TearDown();
  }
  // The file's text window as the window set finds or makes it.
  EditPV* Open(const std::string& name) {
    const cFileSpec file(cFileSpec::kFile, dir.win(name).c_str());
    cShowSourceMsg show;
    show.file = &file;
    if (set->ShowSource(&show) != kQuillOk) return nullptr;
    auto* view = dynamic_cast<EditPV*>(static_cast<PlugView*>(show.answer));
    if (view && view->Pane()) frames.push_back(GetAncestor(view->Pane()->Window(), GA_ROOT));
    return view;
  }

  pftest::TempDir dir;
  iWindowSet* set = nullptr;
  EditPV* a = nullptr;
  EditPV* b = nullptr;
};

// A place of a file asked for from a view of the application's window set (a double click on a
// build message, a go-to-location): the relay sends the command down, where the window set hands
// it to the text window of that file alone, found or made; the other text windows keep their own
// files.
TEST_F(WindowSetRoutingTest, APlaceOfAFileGoesToThatFilesOwnTextWindow) {
  struct Case {
    const char* what;
    bool message;  // a message entry's place, else a location
    const char* file;
    long line;
  };
  const Case cases[] = {
      {"a message of the other window's file", true, "b.cpp", 3},
      {"a location of the other window's file", false, "b.cpp", 2},
      {"a message of a file no window shows", true, "c.cpp", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sMessageEntry entry;
    entry.text = "missing ';'";
    entry.location.SetFile(cFileSpec(cFileSpec::kFile, dir.win(c.file).c_str()));
    entry.location.SetLine(c.line);
    int taken = 0;
    if (c.message) {
      cMessageLocationRequestMsg request;
      request.code = 1;
      request.entry = &entry;
      taken = a->SendToSourcesFirst(&request);
    } else {
      cLocationRequestMsg request;
      request.code = 1;
      request.location = &entry.location;
      taken = a->SendToSourcesFirst(&request);
    }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(a->Pane()->Buffer()->Path(), dir.win("a.cpp")) << "the asking window keeps its file";
    EXPECT_EQ(b->Pane()->Buffer()->Path(), dir.win("b.cpp"));
    EditPV* shown = Open(c.file);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Pane()->Buffer()->Path(), dir.win(c.file));
    EXPECT_EQ(shown->Pane()->State().cursorLine, static_cast<uint32_t>(c.line - 1));
  }
}

// A search result's file opened (the open-file request a result row sends up): the application
// frame agent sends the command down, where the window set hands it to that file's own text
// window, found or made; the other text windows keep their files, and the file heads the recent
// files.
TEST_F(WindowSetRoutingTest, AFileOpenedFromASearchResultGoesToThatFilesOwnTextWindow) {
  auto* windows = dynamic_cast<cWindowSet*>(set);
  ASSERT_NE(windows, nullptr);
  const size_t viewsBefore = windows->Views().size();
  struct Case {
    const char* what;
    const char* file;
    size_t newViews;
  };
  const Case cases[] = {
      {"the other window's file", "b.cpp", 0},
      {"a file no window shows", "c.cpp", 1},
      {"that file again", "c.cpp", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cFileSpec file(cFileSpec::kFile, dir.win(c.file).c_str());
    cOpenFileRequestMsg request;
    request.code = 1;
    request.file = &file;
    EXPECT_EQ(a->SendUp(&request), 1);
    EXPECT_EQ(a->Pane()->Buffer()->Path(), dir.win("a.cpp")) << "the asking window keeps its file";
    EXPECT_EQ(b->Pane()->Buffer()->Path(), dir.win("b.cpp"));
    EXPECT_EQ(windows->Views().size(), viewsBefore + c.newViews);
    EditPV* shown = Open(c.file);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Pane()->Buffer()->Path(), dir.win(c.file));
    cStr top, full;
    RecentFiles().GetText(top, 0);
    file.GetFullPath(full);
    EXPECT_EQ(_stricmp(top, full), 0);
  }
}

// The source view's locations: a location opens its file with the caret on its line; another
// line of the same file moves only the caret (the pane's pending repaint covers the caret's lines,
// not the pane); a location in another file first asks about the changes of the text shown here
// alone (Cancel stays, No goes on), and asks nothing while another view shows the same text.
TEST_F(PopupFrameTest, TheSourceViewGoesToLocationsAndAsksBeforeLeavingItsChanges) {
  pftest::TempDir dir;
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += "int v" + std::to_string(i) + ";\r\n";
  dir.write("a.cpp", lines);
  dir.write("b.cpp", "int b;\r\n");
  EditPV* view = VpNewTextView();
  ASSERT_NE(view, nullptr);
  cEditPane* pane = view->Pane();
  frames.push_back(GetAncestor(pane->Window(), GA_ROOT));
  auto at = [&](const std::string& name, long line) {
    cSrcLocation location;
    location.SetFile(cFileSpec(cFileSpec::kFile, dir.win(name).c_str()));
    if (line) location.SetLine(line);
    return location;
  };
  ASSERT_TRUE(view->ShowLocation(at("a.cpp", 12)));
  EXPECT_EQ(pane->Buffer()->Path(), dir.win("a.cpp"));
  EXPECT_EQ(pane->State().cursorLine, 11u);
  ui::Pump();
  UpdateWindow(pane->Window());
  RECT before{};
  EXPECT_FALSE(GetUpdateRect(pane->Window(), &before, FALSE)) << before.top << " " << before.bottom;
  ASSERT_TRUE(view->ShowLocation(at("a.cpp", 14)));
  EXPECT_EQ(pane->State().cursorLine, 13u);
  RECT client{}, pending{};
  GetClientRect(pane->Window(), &client);
  GetUpdateRect(pane->Window(), &pending, FALSE);
  EXPECT_LT(pending.bottom - pending.top, client.bottom - client.top) << "only the caret's lines repaint";

  pane->TypeCharacter('x');
  ASSERT_TRUE(pane->Buffer()->IsModified());
  std::vector<std::string> asked;
  int answer = IDCANCEL;
  auto worker = [&](const std::string&, const std::string& text, UINT type) {
    asked.push_back(text);
    EXPECT_EQ(type & 0xF, static_cast<UINT>(MB_YESNOCANCEL));
    return answer;
  };
  {
    ui::Session session;
    ui::AnswerMessageBox("Source", "", worker);
    EXPECT_FALSE(view->ShowLocation(at("b.cpp", 1)));
    EXPECT_EQ(pane->Buffer()->Path(), dir.win("a.cpp")) << "Cancel keeps the text";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "File " + dir.win("a.cpp") + " has changed. Save changes?");
    EXPECT_TRUE(session.Unanswered().empty());
  }
  // Another view on the same text: nothing is asked, the view goes on to the other file.
  EditPV* other = VpNewTextView();
  ASSERT_NE(other, nullptr);
  frames.push_back(GetAncestor(other->Pane()->Window(), GA_ROOT));
  ASSERT_TRUE(other->ShowLocation(at("a.cpp", 1)));
  ASSERT_EQ(other->Pane()->Buffer(), pane->Buffer());
  ASSERT_TRUE(view->ShowLocation(at("b.cpp", 1)));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(pane->Buffer()->Path(), dir.win("b.cpp"));
  // Shown alone again, the changed text asks; No leaves it unsaved and goes on.
  {
    ui::Session session;
    answer = IDNO;
    ui::AnswerMessageBox("Source", "", worker);
    EXPECT_TRUE(other->ShowLocation(at("b.cpp", 1)));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(other->Pane()->Buffer()->Path(), dir.win("b.cpp"));
    EXPECT_EQ(dir.read("a.cpp"), lines);
  }
}

// What the source view answers besides locations: a save of a text that is not modified says so
// and saves nothing; the execution marker is set on a line of the view's own file and taken away
// by one of another file; the word at the caret answers the word query; a stand-alone view lets
// its container close; the tool bar of a view that is not hosted is its descriptor's.
TEST_F(PopupFrameTest, TheSourceViewSavesMarksTheExecutionLineAndAnswersTheWordAtTheCaret) {
  pftest::TempDir dir;
  dir.write("w.cpp", "int alpha = beta;\r\nint gamma;\r\n");
  EditPV* view = VpNewTextView();
  ASSERT_NE(view, nullptr);
  frames.push_back(GetAncestor(view->Pane()->Window(), GA_ROOT));
  cSrcLocation location;
  const cFileSpec file(cFileSpec::kFile, dir.win("w.cpp").c_str());
  location.SetFile(file);
  location.SetLine(1);
  ASSERT_TRUE(view->ShowLocation(location));
  char shown[256] = {};
  EXPECT_FALSE(view->Save(false));
  SendMessageA(GetParent(view->Pane()->Window()), EditPV::FieldsMessage(), sizeof shown, reinterpret_cast<LPARAM>(shown));
  EXPECT_NE(std::string(shown).find("\tBuffer not modified"), std::string::npos) << "[" << shown << "]";
  view->Pane()->TypeCharacter('/');
  EXPECT_TRUE(view->Save(false));
  SendMessageA(GetParent(view->Pane()->Window()), EditPV::FieldsMessage(), sizeof shown, reinterpret_cast<LPARAM>(shown));
  EXPECT_NE(std::string(shown).find("\tSaved " + dir.win("w.cpp")), std::string::npos) << shown;
  EXPECT_EQ(dir.read("w.cpp"), "/int alpha = beta;\r\nint gamma;\r\n");

  EXPECT_EQ(view->SetExecPosition(file, 2, 0), 1);
  EXPECT_EQ(view->ExecLine(), 2u);
  EXPECT_EQ(view->SetExecPosition(cFileSpec(cFileSpec::kFile, dir.win("other.cpp").c_str()), 1, 0), 0);
  EXPECT_EQ(view->ExecLine(), 0u);

  view->Pane()->MoveCursorTo(0, 7);
  cQueryWordMsg query;
  view->HandleMessage(&query);
  EXPECT_EQ(query.GetAnswer(), view);
  cQueryWordMsg word;
  word.execute = 1;
  EXPECT_EQ(view->HandleMessage(&word), 1);
  EXPECT_EQ(word.text, "alpha");
  EXPECT_EQ(word.success, 1);

  int out = -1;
  EXPECT_EQ(view->QueryContainerClose(&out), 1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(view->GetToolbarId(), 6011u);
}

// Drag data of a file, or of a file and a line, as a drop target asks it.
class VpFileDrag final : public iDragData {
 public:
  VpFileDrag(std::string path, int32_t line) : m_path(std::move(path)), m_line(line) {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidDragData ? static_cast<iDragData*>(this) : nullptr;
    return *out ? kQuillOk : kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  BOOL HasFormat(int format) override { return format == (m_line ? kDragFormatFileLine : kDragFormatFile); }
  std::unique_ptr<sDragRecord> GetData(int format) override {
    if (!HasFormat(format)) return nullptr;
    if (m_line) {
      auto place = std::make_unique<sFileLineDragRecord>();
      place->format = kDragFormatFileLine;
      place->file = cFileSpec(cFileSpec::kFile, m_path.c_str());
      place->line = static_cast<uint32_t>(m_line);
      return place;
    }
    auto file = std::make_unique<sFileDragRecord>();
    file->format = kDragFormatFile;
    file->file = cFileSpec(cFileSpec::kFile, m_path.c_str());
    return file;
  }

 private:
  std::string m_path;
  int32_t m_line;
};

// A file dropped on a stand-alone text window opens there (a file with a line at the line); the
// effects other than copy and move drop nothing.
TEST_F(PopupFrameTest, AFileDroppedOnATextWindowOpensInIt) {
  pftest::TempDir dir;
  dir.write("d.cpp", "one\r\ntwo\r\nthree\r\n");
  EditPV* view = VpNewTextView();
  ASSERT_NE(view, nullptr);
  frames.push_back(GetAncestor(view->Pane()->Window(), GA_ROOT));
  auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  ASSERT_NE(windows, nullptr);
  iViewDropTarget* target = nullptr;
  // The pane's window is registered with the window manager (1: found).
  ASSERT_EQ(windows->FindDropTarget(view->Pane()->Window(), &target), 1);
  ASSERT_NE(target, nullptr);
  windows->Release();
  VpFileDrag withLine(dir.win("d.cpp"), 3);
  uint32_t effect = 4;
  target->DragEnter(&withLine, POINT{10, 10}, &effect);
  EXPECT_EQ(effect, 0u);
  target->Drop(&withLine, POINT{10, 10}, &effect);
  EXPECT_TRUE(view->Pane()->Buffer()->Path().empty()) << "effect 4 drops nothing";
  effect = 1;
  target->DragEnter(&withLine, POINT{10, 10}, &effect);
  EXPECT_EQ(effect, 1u);
  target->Drop(&withLine, POINT{10, 10}, &effect);
  EXPECT_EQ(view->Pane()->Buffer()->Path(), dir.win("d.cpp"));
  EXPECT_EQ(view->Pane()->State().cursorLine, 2u);
  VpFileDrag file(dir.win("d.cpp"), 0);
  view->Pane()->MoveCursorTo(1, 0);
  effect = 2;
  target->DragEnter(&file, POINT{10, 10}, &effect);
  EXPECT_EQ(effect, 2u);
  target->Drop(&file, POINT{10, 10}, &effect);
  EXPECT_EQ(view->Pane()->State().cursorLine, 1u) << "the file alone keeps the caret";
}

TEST(PopupFrameClassTest, HostedFramesHaveTheirOwnClassNames) {
  for (bool hosted : {false, true}) {
    auto* app = new cBrowserAppObject(hosted);
    auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
    ASSERT_NE(windows, nullptr);
    EXPECT_STREQ(windows->GetWindowClassName(), hosted ? "Peerline Plug-In Pilvo Window" : "Pilvo Window");
    windows->Release();
    delete app;
  }
}

struct BranchCase {
  const char* winver;
  DWORD flags;
  COLORREF buttonCorner;  // the top left pixel of the caption's system button
  LONG menuWeight;
};

TEST_F(PopupFrameTest, BothSystemVersionBranchesPaintTheirOwnLook) {
  const BranchCase cases[] = {
      {"nt", kPopupFrameFlags | kPopupFrameFlags3D, RGB(255, 255, 255), 400},
      {"95", kPopupFrameFlags | kPopupFrameFlags3D, RGB(255, 255, 255), 400},  // also major version 4
      {"Win32s31", kPopupFrameFlags, RGB(192, 192, 192), 700},
  };
  cPlugViewDescOf text{"Text", 6011, 12, 0, nullptr, 216, [] { return static_cast<PlugView*>(nullptr); }};
  for (const BranchCase& c : cases) {
    setenv("PF_WINVER", c.winver, 1);
    pf::ClearWinVerForTests();
    VpView* view = Float(text);
    HWND frame = view->GetWindow();
    cPopupFrame* pf = cPopupFrame::FromWindow(frame);
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(CPNCGETSTYLE(frame), c.flags) << c.winver;
    HBITMAP systemUp = nullptr;
    HFONT menuFont = nullptr;
    for (const sNcStyleEntry& e : pf->GetPainter()->Entries()) {
      if (e.key.kind == 0x800 && e.key.state == 1 && e.bitmap) systemUp = e.bitmap;
      if (e.key.kind == 0x100 && e.key.part == 1 && e.font) menuFont = e.font;
    }
    ASSERT_NE(systemUp, nullptr) << c.winver;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, systemUp);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.buttonCorner) << c.winver;
    SelectObject(dc, old);
    DeleteDC(dc);
    ASSERT_NE(menuFont, nullptr) << c.winver;
    LOGFONTA lf{};
    GetObjectA(menuFont, sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, c.menuWeight) << c.winver;
    DestroyWindow(frame);
  }
  unsetenv("PF_WINVER");
  pf::ClearWinVerForTests();
}

struct LookCase {
  DWORD version;
  bool look3d;
};

TEST(PopupFrameLookTest, TheThreeDimensionalLookFromVersion395) {
  const LookCase cases[] = {{0x0004, true}, {0x0005, true}, {0x5F03, true}, {0x5E03, false}, {0x0A03, false},
                            {0x0003, false}, {0x0A03 | 0x80000000u, false}};
  for (const LookCase& c : cases) EXPECT_EQ(PopupFrameLooks3D(c.version), c.look3d) << std::hex << c.version;
}

}  // namespace vptest
