// Tests of the hosted mode against a host of our own (hostrec_testkit.h): the main window's
// messages as the frame hook passes, defers or takes them (owner-draw, the resource editor's
// requests, the class-wizard command, the File and Window popups), hosted views made during the
// host's own creation request, the host kinds the editor refuses, the hosted window contexts, the
// debugger windows' drop target, and the hosted modal state and help mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apphost.h"
#include "brappobj.h"
#include "browlfrm.h"
#include "dbgutil.h"
#include "dragdata.h"
#include "errorman.h"
#include "helpsrv.h"
#include "hostrec_testkit.h"
#include "msappreq.h"
#include "mswinctx.h"
#include "plugview.h"
#include "pfi/uidriver.h"
#include "plugwin.h"
#include "pvwinset.h"
#include "verbexec.h"
#include "viewpup.h"
#include "yield.h"
#include "pftest.h"

namespace plugwintest {

using hostkit::g_host;

std::vector<std::string> g_pwReports;
void PwHook(const char* text, const char* file, long) {
  if (file && std::strcmp(file, "mswinman") != 0 && std::strcmp(file, "msappreq") != 0 && std::strcmp(file, "mswinctx") != 0)
    return;
  g_pwReports.push_back(text ? text : "");
}

void PwPump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The process the tests' environment started as its resource editor (0: none runs).
DWORD g_pwStartedEditor = 0;
DWORD PwStartedEditor() { return g_pwStartedEditor; }

size_t PwCount(const std::vector<UINT>& seen, UINT message) { return static_cast<size_t>(std::count(seen.begin(), seen.end(), message)); }

LRESULT CALLBACK PwViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    if (auto* view = reinterpret_cast<PlugView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) view->DetachWindow();
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A view that the class editor's descriptor makes here: a child window in its popup frame.
class PwView : public PlugView {
 public:
  int CreateNormal(HWND parent) override {
    HWND w = CreateWindowExA(0, "PwTestView", "view", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    AttachWindow(w);
    return 0;
  }
};

class HostedTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PwViewProc;
    wc.lpszClassName = "PwTestView";
    RegisterClassA(&wc);
    g_pwReports.clear();
    m_oldHook = SetLogHook(PwHook);
    // The tests send the resource editor's requests themselves: as the editor the environment started.
    g_pwStartedEditor = GetCurrentProcessId();
    cHostFrameHook::SetResourceEditorProcessSource(PwStartedEditor);
    app = new cBrowserAppObject(true);
    windows = static_cast<cPlugInWinMgr*>(static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId)));
    windows->Release();
    requests = static_cast<iAppRequests*>(GetAppInterface(kIidAppRequests));
    requests->Release();
    g_host.calls.clear();
    g_host.mainMessages.clear();
  }
  void TearDown() override {
    // Closing a frame deletes its view.
    for (HWND f : frames)
      if (IsWindow(f)) DestroyWindow(f);
    SetPopupFrameFactory(nullptr);
    HMODULE bridge = GetModuleHandleA("liaison");
    if (auto destroy = bridge ? reinterpret_cast<void (*)()>(GetProcAddress(bridge, "DestroyLiaison")) : nullptr) destroy();
    delete app;
    SetLogHook(m_oldHook);
    cHostFrameHook::SetResourceEditorProcessSource(nullptr);
  }
  iMessages* Messages() {
    auto* m = static_cast<iMessages*>(GetAppInterface(kIidMessages));
    m->Release();
    return m;
  }
  std::string LastMessage() {
    iMessages* m = Messages();
    if (m->GetCount() == 0) return "";
    cStr text;
    m->FormatEntry(m->GetCount() - 1, &text);
    return text.GetText();
  }
  LRESULT SendCopyData(WPARAM code, const void* data, DWORD size) {
    COPYDATASTRUCT cds{code, size, const_cast<void*>(data)};
    return SendMessageA(g_host.main, WM_COPYDATA, code, reinterpret_cast<LPARAM>(&cds));
  }

  hostkit::cScope host;
  LogHook m_oldHook = nullptr;
  cBrowserAppObject* app = nullptr;
  cPlugInWinMgr* windows = nullptr;
  iAppRequests* requests = nullptr;
  std::vector<HWND> frames;
};

TEST_F(HostedTest, TheMainWindowIsSubclassedAndOwnerDrawGoesStraightToItsProcedure) {
  ASSERT_NE(windows->FrameHook(), nullptr);
  EXPECT_EQ(windows->GetMainWindow(), g_host.main);
  EXPECT_NE(GetWindowLongPtrA(g_host.main, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(hostkit::MainProc));
  DRAWITEMSTRUCT draw{};
  MEASUREITEMSTRUCT measure{};
  EXPECT_EQ(SendMessageA(g_host.main, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), 77);
  EXPECT_EQ(SendMessageA(g_host.main, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 77);
  EXPECT_EQ(PwCount(g_host.mainMessages, WM_DRAWITEM), 1u);
  EXPECT_EQ(PwCount(g_host.mainMessages, WM_MEASUREITEM), 1u);
  // Shutting the editor down gives the main window its own procedure back.
  delete app;
  app = nullptr;
  EXPECT_EQ(GetWindowLongPtrA(g_host.main, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(hostkit::MainProc));
  app = new cBrowserAppObject(true);
}

TEST_F(HostedTest, ResourceEditorRequestsAreCheckedCopiedAndCarriedOutAfterTheSend) {
  const unsigned char good[] = {0x6D, 0x73, 0x67, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x02, 0x00, 0x61, 0x2E, 0x63, 0x70, 0x70, 0x00};
  const uint32_t before = Messages()->GetCount();
  SendCopyData(5, good, sizeof good);
  // Nothing happens inside the send; the host's procedure still sees the message.
  EXPECT_EQ(Messages()->GetCount(), before);
  EXPECT_EQ(PwCount(g_host.mainMessages, WM_COPYDATA), 1u);
  EXPECT_EQ(windows->FrameHook()->PendingRequests(), 1u);
  PwPump();
  EXPECT_EQ(windows->FrameHook()->PendingRequests(), 0u);
  ASSERT_EQ(Messages()->GetCount(), before + 1);
  EXPECT_EQ(LastMessage(), "Error: a.cpp(42): msg");

  // Blocks that are not well formed are dropped whole; code 6 is not the editor's; all reach the
  // host.
  struct BadCase {
    const char* what;
    WPARAM code;
    std::vector<unsigned char> block;
  };
  const BadCase bad[] = {
      {"code 5 text without its NUL", 5, {'m', 's', 'g'}},
      {"code 5 cut inside the numbers", 5, {'m', 0, 0x2A, 0, 0, 0, 2}},
      {"code 5 file without its NUL", 5, {'m', 0, 0x2A, 0, 0, 0, 2, 0, 'a'}},
      {"code 4 without a NUL", 4, {'h', 'i'}},
      {"code 1 with one text", 1, {'A', 0}},
      {"code 6", 6, {'x', 0}},
      {"code 0", 0, {'x', 0}},
  };
  g_host.mainMessages.clear();
  for (const BadCase& c : bad) {
    SCOPED_TRACE(c.what);
    SendCopyData(c.code, c.block.data(), static_cast<DWORD>(c.block.size()));
    EXPECT_EQ(windows->FrameHook()->PendingRequests(), 0u);
  }
  EXPECT_EQ(PwCount(g_host.mainMessages, WM_COPYDATA), std::size(bad));
  PwPump();
  EXPECT_EQ(Messages()->GetCount(), before + 1);

  // Code 4: a plain message; the numbers of code 5 need no alignment.
  const char note[] = "plain";
  SendCopyData(4, note, sizeof note);
  PwPump();
  EXPECT_EQ(LastMessage(), "plain");

  // A posted token the hook did not hand out does nothing (and reads no memory).
  PostMessageA(g_host.main, PilvoCopyDataMessage(), 5, 12345);
  PostMessageA(g_host.main, PilvoCopyDataMessage(), 4, reinterpret_cast<LPARAM>(note));
  PwPump();
  EXPECT_EQ(Messages()->GetCount(), before + 2);
}

TEST_F(HostedTest, ResourceEditorRequestsAreTakenOnlyFromTheEditorTheEnvironmentStarted) {
  const unsigned char good[] = {0x6D, 0x73, 0x67, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x02, 0x00, 0x61, 0x2E, 0x63, 0x70, 0x70, 0x00};
  const uint32_t before = Messages()->GetCount();
  // No resource editor started, or another program than the one started: dropped, while the
  // host's procedure still sees the message.
  struct Case {
    const char* what;
    DWORD started;
  };
  const Case refused[] = {{"no resource editor started", 0}, {"another process started", GetCurrentProcessId() + 1}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    g_pwStartedEditor = c.started;
    g_host.mainMessages.clear();
    SendCopyData(5, good, sizeof good);
    SendCopyData(3, nullptr, 0);
    EXPECT_EQ(windows->FrameHook()->PendingRequests(), 0u);
    EXPECT_EQ(PwCount(g_host.mainMessages, WM_COPYDATA), 2u);
    PwPump();
    EXPECT_EQ(Messages()->GetCount(), before);
  }
  // The started editor's request is taken.
  g_pwStartedEditor = GetCurrentProcessId();
  SendCopyData(5, good, sizeof good);
  EXPECT_EQ(windows->FrameHook()->PendingRequests(), 1u);
  PwPump();
  ASSERT_EQ(Messages()->GetCount(), before + 1);
  EXPECT_EQ(LastMessage(), "Error: a.cpp(42): msg");
  // Without a source the services' answer counts, and without the services nobody is the editor.
  cHostFrameHook::SetResourceEditorProcessSource(nullptr);
  if (!GetModuleHandleA("concierge")) {
    EXPECT_EQ(cHostFrameHook::StartedResourceEditorProcess(), 0u);
  }
}

TEST_F(HostedTest, RequestBlocksReadAsTheirCodesSay) {
  cHostFrameHook::sCopyRequest r;
  const char two[] = "A\0B";
  ASSERT_TRUE(cHostFrameHook::ReadCopyRequest(2, two, sizeof two, &r));
  EXPECT_EQ(r.a, "A");
  EXPECT_EQ(r.b, "B");
  EXPECT_TRUE(cHostFrameHook::ReadCopyRequest(3, nullptr, 0, &r));  // no block
  const unsigned char five[] = {'t', 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 'f', 0};
  ASSERT_TRUE(cHostFrameHook::ReadCopyRequest(5, five + 0, sizeof five, &r));
  EXPECT_EQ(r.line, -1);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.file, "f");
  EXPECT_FALSE(cHostFrameHook::ReadCopyRequest(5, five, sizeof five - 1, &r));
  EXPECT_FALSE(cHostFrameHook::ReadCopyRequest(4, nullptr, 0, &r));
}

TEST_F(HostedTest, CommandsOtherThanTheEditorsStayTheHosts) {
  // (The class-wizard tool command 861 running Hookwright is seen in the hosted golden run, where
  // the application's command routing exists.)
  g_host.mainMessages.clear();
  SendMessageA(g_host.main, WM_COMMAND, 5000, 0);
  SendMessageA(g_host.main, WM_COMMAND, 4274, 0);  // the editor's own id is not the host's tool
  SendMessageA(g_host.main, WM_COMMAND, 4353, 0);
  SendMessageA(g_host.main, WM_COMMAND, 4367, 0);
  EXPECT_EQ(PwCount(g_host.mainMessages, WM_COMMAND), 4u);
}

TEST_F(HostedTest, TheFileAndWindowPopupsGetTheirMergePositions) {
  struct MenuCase {
    const char* what;
    std::vector<UINT> ids;
    int position;
    bool windowMenu;
  };
  const MenuCase cases[] = {
      {"File menu without recent files", {1050, 1051, 1052}, 3, false},
      {"File menu with recent files", {1050, 1051, 0, 4354, 4355}, 2, false},
      {"Window menu with buffer windows", {227, 228, 4358}, 1, true},
      {"Window menu without", {227}, 1, true},
      {"another popup", {500, 4354}, -1, false},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    HMENU popup = CreatePopupMenu();
    for (UINT id : c.ids) AppendMenuA(popup, id ? MF_STRING : MF_SEPARATOR, id, "item");
    bool windowMenu = !c.windowMenu;
    EXPECT_EQ(cHostFrameHook::MergePosition(popup, &windowMenu), c.position);
    if (c.position >= 0) {
      EXPECT_EQ(windowMenu, c.windowMenu);
    }
    // The popup as the main window opens it: the host's items before the position stay, the
    // editor's own list follows them (a separator, then its commands).
    SendMessageA(g_host.main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    const int kept = c.position >= 0 ? c.position : static_cast<int>(c.ids.size());
    ASSERT_GE(GetMenuItemCount(popup), kept);
    for (int i = 0; i < kept; ++i) EXPECT_EQ(GetMenuItemID(popup, i), c.ids[static_cast<size_t>(i)]);
    const UINT low = c.windowMenu ? 4358 : 4354, high = c.windowMenu ? 4366 : 4357;
    for (int i = kept; c.position >= 0 && i < GetMenuItemCount(popup); ++i) {
      const UINT id = GetMenuItemID(popup, i);
      EXPECT_TRUE(i == kept ? id == 0 : id >= low && id <= high) << i << ": " << id;
    }
    if (c.position < 0) {
      EXPECT_EQ(GetMenuItemCount(popup), kept);
    }
    DestroyMenu(popup);
  }
  EXPECT_EQ(PwCount(g_host.mainMessages, WM_INITMENUPOPUP), std::size(cases));
}

TEST_F(HostedTest, AClassEditorIsBuiltDuringTheHostsCreationRequestInAHostedFrame) {
  cPlugViewDescOf classFrame{"ClassFrame", 0, 10, 0, nullptr, 241, []() -> PlugView* { return new PwView; }};
  SetPopupFrameFactory(cPopupFrame::MakeForView, cPopupFrame::FinishForView);
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  set->Release();
  const RECT place{40, 50, 440, 350};
  PlugView* view = windows->OpenViewOfKind(set, kViewClassEditor, &place);
  ASSERT_NE(view, nullptr);
  HWND frame = view->GetWindow();
  frames.push_back(frame);
  // The host made the record, asked the editor for the window and got it attached and made the
  // current view; shown, the frame is activated and tells the host so again.
  const std::vector<std::string> expected = {"create debug view 20", "attach 20", "activate", "activate", "toolbox"};
  EXPECT_EQ(g_host.calls, expected);
  EXPECT_EQ(g_host.madeWindow, frame);
  char name[128] = {};
  GetClassNameA(frame, name, sizeof name);
  EXPECT_STREQ(name, "Peerline Plug-In Pilvo WindowClassFrame");
  EXPECT_TRUE(IsWindowVisible(frame));
  RECT at{};
  GetWindowRect(frame, &at);
  EXPECT_EQ(at.left, 40);
  EXPECT_EQ(at.top, 50);
  // A picture of the hosted frame to look at (QUILL_SNAPSHOTS names the folder).
  pf::uidriver::Pump();
  const char* env = std::getenv("QUILL_SNAPSHOTS");
  const std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
  mkdir(dir.c_str(), 0755);
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(frame, dir + "/hosted-class-frame.png"));
  // The placement asked for went into the host's record; the record points at it; nothing is
  // left pending.
  EXPECT_EQ(g_host.info.x, 40);
  EXPECT_EQ(g_host.info.y, 50);
  EXPECT_EQ(g_host.info.width, 400);
  EXPECT_EQ(g_host.info.height, 300);
  EXPECT_EQ(g_host.viewRecord.viewInfo, &g_host.info);
  EXPECT_EQ(g_host.viewRecord.attachLink, nullptr);
  EXPECT_EQ(windows->PendingInfo(), nullptr);
  EXPECT_EQ(windows->PendingPlacement(), nullptr);
  EXPECT_TRUE(g_pwReports.empty()) << g_pwReports.front();
  // The host finds the editor's window and its context through the requests.
  HWND owner = nullptr;
  EXPECT_EQ(requests->OwnedWindow(view->GetWindow(), &owner), kQuillOk);
  EXPECT_EQ(owner, frame);
  iUnknown* context = requests->WindowContext(frame, kIidWindowContext);
  ASSERT_NE(context, nullptr);
  context->Release();
  EXPECT_EQ(requests->WindowContext(g_host.main, kIidWindowContext), nullptr);

  // A kind the host does not show goes to the window set without the host.
  g_host.calls.clear();
  EXPECT_EQ(windows->OpenViewOfKind(set, 5, &place), nullptr);
  EXPECT_TRUE(g_host.calls.empty());
}

TEST_F(HostedTest, TheEditorsFramesGoBeforeTheMainWindowTheyBelongTo) {
  cPlugViewDescOf classFrame{"ClassFrame", 0, 10, 0, nullptr, 241, []() -> PlugView* { return new PwView; }};
  SetPopupFrameFactory(cPopupFrame::MakeForView, cPopupFrame::FinishForView);
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  set->Release();
  const RECT place{40, 50, 440, 350};
  PlugView* view = windows->OpenViewOfKind(set, kViewClassEditor, &place);
  ASSERT_NE(view, nullptr);
  HWND frame = view->GetWindow();
  frames.push_back(frame);
  ASSERT_TRUE(IsWindow(frame));
  // The main window's destruction: the frame is gone by the time its own WM_DESTROY is done.
  SendMessageA(g_host.main, WM_DESTROY, 0, 0);
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_TRUE(IsWindow(g_host.main));
}

TEST_F(HostedTest, TheMessageViewIsTheHostsKindOneViewAndListsTheMessages) {
  ClassFrameDescriptor();
  SetPopupFrameFactory(cPopupFrame::MakeForView, cPopupFrame::FinishForView);
  iMessages* m = Messages();
  m->Clear();
  sMessageEntry first;
  first.text = "first";
  m->AddMessage(first, 0);
  // Armed, the next message shows the message view: the main program is asked for its kind-1
  // view and the editor builds it during that call, in a hosted frame.
  m->ArmAutoShow(0, 1);
  sMessageEntry second;
  second.text = "second";
  m->AddMessage(second, 1);
  ASSERT_GE(g_host.calls.size(), 2u);
  EXPECT_EQ(g_host.calls[0], "create debug view 1");
  EXPECT_EQ(g_host.calls[1], "attach 1");
  HWND frame = g_host.madeWindow;
  ASSERT_NE(frame, nullptr);
  frames.push_back(frame);
  char name[128] = {};
  GetClassNameA(frame, name, sizeof name);
  EXPECT_STREQ(name, "Peerline Plug-In Pilvo WindowErrors");
  GetWindowTextA(frame, name, sizeof name);
  EXPECT_STREQ(name, "Output");
  EXPECT_TRUE(IsWindowVisible(frame));
  HWND view = FindWindowExA(frame, nullptr, "Pilvo Error List", nullptr);
  ASSERT_NE(view, nullptr);
  HWND list = FindWindowExA(view, nullptr, "ListBox", nullptr);
  ASSERT_NE(list, nullptr);
  auto rows = [&] {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[256] = {};
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      out.emplace_back(text);
    }
    return out;
  };
  EXPECT_EQ(rows(), (std::vector<std::string>{"first", "second"}));
  // Armed again, the view that is there answers: the main program is not asked again, and the
  // new message is listed.
  g_host.calls.clear();
  m->ArmAutoShow(0, 1);
  sMessageEntry third;
  third.text = "third";
  m->AddMessage(third, 1);
  for (const std::string& c : g_host.calls) EXPECT_EQ(c.rfind("create debug view", 0), std::string::npos) << c;
  EXPECT_EQ(rows(), (std::vector<std::string>{"first", "second", "third"}));
  // Closing the message view keeps it, hidden, and the main program keeps its record; clearing
  // the list empties it.
  g_host.calls.clear();
  SendMessageA(frame, WM_CLOSE, 0, 0);
  PwPump();
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_FALSE(IsWindowVisible(frame));
  for (const std::string& c : g_host.calls) EXPECT_EQ(c.rfind("remove", 0), std::string::npos) << c;
  m->Clear();
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(g_pwReports.empty()) << g_pwReports.front();
}

TEST_F(HostedTest, HostKindsTheEditorDoesNotKnowAreRefusedAndLeaveNothingPending) {
  struct KindCase {
    uint8_t kind;
    std::vector<std::string> reports;
  };
  const KindCase cases[] = {
      {99, {"Invalid window type", "Window information not cleared"}},
      {0, {"Invalid window type", "Window information not cleared"}},
      // The two plug-in kinds, asked for by the host while no document is open.
      {kHostKindPlugIn1, {"No document window set"}},
      {kHostKindPlugIn2, {"No document window set"}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    g_pwReports.clear();
    sHostViewInfo info{};
    info.hostKind = c.kind;
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(requests->CreateView(&info, &window), kQuillFailed);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(g_pwReports, c.reports);
    EXPECT_EQ(windows->PendingInfo(), nullptr);
  }
}

// A window set of the test's own that records which file a hosted source view is asked for.
class PwNameSet final : public cWindowSet {
 public:
  using cWindowSet::cWindowSet;
  PlugView* CreateTextView(const cFileSpec* file, const RECT*) override {
    asked.push_back(std::to_string(file->GetKind()) + " " + (file->GetPathPtr() ? file->GetPathPtr() : ""));
    return nullptr;
  }
  std::vector<std::string> asked;
};

TEST_F(HostedTest, SourceViewsAreAskedOfTheHostByFileAndUntitledNumber) {
  PwNameSet set(app);
  struct FileCase {
    cFileSpec spec;
    const char* hostCall;  // what the host is asked
    const char* asked;     // the file the editor then builds the view for (kind, text)
  };
  cFileSpec untitled;
  untitled.SetUntitled(4);
  const FileCase cases[] = {
      {cFileSpec(cFileSpec::kFile, "C:\\SRC\\A.CPP"), "open source view \"C:\\SRC\\A.CPP\" placed", "1 C:\\SRC\\A.CPP"},
      // An untitled file is handed over beside the host call, which names none.
      {untitled, "open source view \"\" placed", "2 Untitled-4"},
      // The name the host hands back: "UNTITLED-" and a number is that untitled file, in capitals
      // only.
      {cFileSpec(cFileSpec::kFile, "UNTITLED-3"), "open source view \"UNTITLED-3\" placed", "2 Untitled-3"},
      {cFileSpec(cFileSpec::kFile, "untitled-3"), "open source view \"untitled-3\" placed", "1 untitled-3"},
  };
  const RECT place{1, 2, 11, 22};
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.asked);
    g_host.calls.clear();
    EXPECT_EQ(windows->OpenFileView(&set, &c.spec, &place), nullptr);
    ASSERT_FALSE(g_host.calls.empty());
    EXPECT_EQ(g_host.calls[0], c.hostCall);
    ASSERT_FALSE(set.asked.empty());
    EXPECT_EQ(set.asked.back(), c.asked);
    EXPECT_EQ(g_host.info.width, 10);
    EXPECT_EQ(g_host.info.height, 20);
  }
  EXPECT_TRUE(g_pwReports.empty()) << g_pwReports.front();
}

TEST_F(HostedTest, CaptionStatusWindowListWorkAreaAndDebuggingComeFromTheHost) {
  windows->ShowCaptionStatus("Building");
  windows->ShowCaptionStatus("");
  windows->ShowCaptionStatus(nullptr);
  const std::vector<std::string> expected = {"status \"Building\" 1", "caption", "caption"};
  EXPECT_EQ(g_host.calls, expected);
  RECT area{};
  EXPECT_EQ(windows->GetWorkArea(&area), kQuillOk);
  EXPECT_EQ(area.top, 40);
  EXPECT_EQ(area.bottom, 700);
  EXPECT_EQ(windows->IsDebugging(), 0);
  g_host.debugging = 1;
  EXPECT_EQ(windows->IsDebugging(), 1);
  g_host.mainMessages.clear();
  windows->ShowWindowList();
  EXPECT_EQ(PwCount(g_host.mainMessages, WM_COMMAND), 1u);
}

TEST_F(HostedTest, HostedContextsKeepTheHostsRecordAndLetTheHostRemoveTheWindow) {
  HWND w = CreateWindowExA(0, "PwTestView", "hosted", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  sHostViewInfo info{};
  sHostViewRecord record{};
  record.viewInfo = &info;
  uint8_t kind = kHostKindPlugIn1;
  sHostRecordHandle handle{&record, &kind};
  auto* context = new cHostedWindowContext(kViewClassEditor, w, nullptr, windows, &handle);
  context->AddRef();
  EXPECT_EQ(windows->FindContext(w), context);
  // The frame stub answers for id 5.
  void* stub = nullptr;
  ASSERT_EQ(context->QueryInterface(kIidHostFrameStub, &stub), kQuillOk);
  EXPECT_EQ(static_cast<iHostFrameStub*>(stub)->Stub3(0), 1);
  EXPECT_EQ(static_cast<iHostFrameStub*>(stub)->Stub4(0), kQuillNotAvailable);
  static_cast<iUnknown*>(stub)->Release();

  EXPECT_EQ(context->OnMoveSize(0), 0);
  EXPECT_EQ(info.x, 30);
  EXPECT_EQ(info.y, 40);
  EXPECT_EQ(info.width, 200);
  EXPECT_EQ(info.height, 100);
  EXPECT_EQ(context->OnMinimizing(0), 1);  // hidden, kept by the host
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(info.invisible, 1);
  context->OnVisibility(1);
  EXPECT_EQ(info.invisible, 0);

  struct PlaceCase {
    RECT in, out;
    int32_t answer;
  };
  const PlaceCase places[] = {
      {{kHostUnsetPosition, kHostUnsetPosition, 0, 0}, {5, 6, 75, 86}, 0},
      {{kHostUnsetPosition, 0, 9, 9}, {kHostUnsetPosition, 0, 9, 9}, 1},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 1},
  };
  for (const PlaceCase& p : places) {
    RECT r = p.in;
    EXPECT_EQ(context->PlaceWindow(&r), p.answer);
    EXPECT_TRUE(EqualRect(&r, &p.out));
  }
  g_host.calls.clear();
  context->OnActivation(1);
  EXPECT_EQ(context->OnClosing(0), 0);
  EXPECT_EQ(context->OnClosing(0), 0);  // closed once only
  const std::vector<std::string> expected = {"activate", "remove 20"};
  EXPECT_EQ(g_host.calls, expected);
  EXPECT_EQ(windows->FindContext(w), nullptr);
  context->OnMoveSize(0);  // the record is forgotten: nothing written
  context->Release();

  // The message view is kept (hidden) however often it is closed.
  auto* messages = new cHostedWindowContext(kViewErrors, w, nullptr, windows, &handle);
  messages->AddRef();
  g_host.calls.clear();
  ShowWindow(w, SW_SHOW);
  EXPECT_EQ(messages->OnClosing(0), 1);
  EXPECT_EQ(messages->OnClosing(0), 1);
  EXPECT_TRUE(g_host.calls.empty());
  EXPECT_FALSE(IsWindowVisible(w));
  messages->Release();
  EXPECT_EQ(windows->FindContext(w), nullptr);

  // A context that outlives the editor's window manager forgets it and asks the host nothing.
  auto* late = new cHostedWindowContext(kViewClassEditor, w, nullptr, windows, &handle);
  late->AddRef();
  delete app;
  app = nullptr;
  g_host.calls.clear();
  EXPECT_EQ(late->OnClosing(0), 0);
  late->OnActivation(1);
  late->Release();
  EXPECT_TRUE(g_host.calls.empty());
  app = new cBrowserAppObject(true);
  DestroyWindow(w);
  EXPECT_TRUE(g_pwReports.empty()) << g_pwReports.front();
}

// Drag data offering a source position.
class PwDragData final : public iDragData {
 public:
  PwDragData(const char* file, int32_t line) : m_file(file), m_line(line) {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidDragData || id == kIidUnknown ? static_cast<iDragData*>(this) : nullptr;
    return *out ? kQuillOk : kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  BOOL HasFormat(int format) override { return format == kDragFormatFileLine; }
  std::unique_ptr<sDragRecord> GetData(int format) override {
    if (format != kDragFormatFileLine) return nullptr;
    auto place = std::make_unique<sFileLineDragRecord>();
    place->format = kDragFormatFileLine;
    place->file = cFileSpec(cFileSpec::kFile, m_file);
    place->line = static_cast<uint32_t>(m_line);
    return place;
  }

 private:
  const char* m_file;
  int32_t m_line;
};

std::vector<std::string> g_pwBreakpoints;
intptr_t PwAddBreakpoint(intptr_t file, intptr_t, intptr_t line, intptr_t, intptr_t) {
  g_pwBreakpoints.push_back(std::string(reinterpret_cast<const char*>(file)) + ":" + std::to_string(line));
  return 1;
}

TEST_F(HostedTest, DebuggerWindowsTakeDroppedSourcePositionsByTheirKind) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Peerline Debugger Child Windows";
  RegisterClassA(&wc);
  HWND debuggerWindow = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "PwTestView", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  g_host.record.pfnAddWatch = PwAddBreakpoint;
  g_pwBreakpoints.clear();
  iViewDropTarget* target = nullptr;
  EXPECT_EQ(windows->FindDropTarget(other, &target), 0);
  ASSERT_EQ(windows->FindDropTarget(debuggerWindow, &target), 1);
  ASSERT_NE(target, nullptr);
  PwDragData data("C:\\SRC\\A.CPP", 12);
  struct KindCase {
    uint8_t kind;
    uint32_t over;
  };
  for (KindCase c : {KindCase{kHostKindRegisters, 0}, KindCase{kHostKindBreakpoints, 2}, KindCase{kHostKindAssembly, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    g_host.viewKind = c.kind;
    ASSERT_EQ(windows->FindDropTarget(debuggerWindow, &target), 1);
    uint32_t effect = 2;
    target->DragEnter(&data, POINT{1, 1}, &effect);
    target->DragOver(POINT{2, 2}, &effect);
    EXPECT_EQ(effect, c.over);
    target->DragLeave();
  }
  // Dropped on the breakpoint view while no program runs: a pending breakpoint at the line.
  g_host.viewKind = kHostKindBreakpoints;
  windows->FindDropTarget(debuggerWindow, &target);
  uint32_t effect = 2;
  target->DragEnter(&data, POINT{1, 1}, &effect);
  EXPECT_EQ(target->Drop(&data, POINT{1, 1}, &effect), kQuillOk);
  EXPECT_EQ(effect, 2u);
  EXPECT_EQ(g_pwBreakpoints, std::vector<std::string>{"C:\\SRC\\A.CPP:12"});
  EXPECT_EQ(cDebugWindowDropTarget::CommandForHostKind(kHostKindData), 4503u);
  EXPECT_EQ(cDebugWindowDropTarget::CommandForHostKind(kHostKindMemory), 4502u);
  EXPECT_EQ(cDebugWindowDropTarget::CommandForHostKind(kHostKindProcedure), 4501u);
  EXPECT_EQ(cDebugWindowDropTarget::CommandForHostKind(kHostKindRegisters), 0u);
  DestroyWindow(debuggerWindow);
  DestroyWindow(other);
}

TEST_F(HostedTest, ModalPhasesDisableTheHostsWindowsAndTheCountNeverGoesBelowZero) {
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  modal->Release();
  g_host.calls.clear();
  modal->BeginModal();
  modal->BeginModal();
  modal->EndModal();
  modal->EndModal();
  EXPECT_EQ(g_host.calls, (std::vector<std::string>{"enable 0", "enable 1"}));
  // An unmatched end: the next phase still disables the windows.
  g_host.calls.clear();
  modal->EndModal();
  EXPECT_EQ(modal->IsModal(), 0);
  modal->BeginModal();
  EXPECT_EQ(modal->IsModal(), 1);
  modal->EndModal();
  EXPECT_EQ(g_host.calls, (std::vector<std::string>{"enable 1", "enable 0", "enable 1"}));
  // Pre-translation is the host's filter chain: 0 when the host took the message.
  MSG taken{};
  taken.message = WM_USER + 7;
  MSG left{};
  left.message = WM_USER + 8;
  EXPECT_EQ(modal->PreTranslate(&taken), 0);
  EXPECT_EQ(modal->PreTranslate(&left), 1);
}

TEST_F(HostedTest, TheModeWordIsTheHostsAndInterruptStopsItsBuildOrTheEditorsWork) {
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  host->Release();
  EXPECT_TRUE(host->IsHosted());
  host->SetMode(kModeParsing | 8);
  EXPECT_EQ(g_host.mode, static_cast<int>(kModeParsing | 8));
  host->ClearMode(8);
  EXPECT_EQ(host->GetMode(), kModeParsing);
  host->ClearMode(~0u);

  // Interrupt by the host's mode word: a build is the host's to stop, the editor's own work (1, 2)
  // gets the cancel flag unless the editor's pump is suspended; other bits stop nothing.
  struct Case {
    const char* what;
    int mode;
    int suspended;
    bool stopsBuild;
    int cancel;
  };
  const Case cases[] = {
      {"nothing runs", 0, 0, false, 0},
      {"a build", 4, 0, true, 0},
      {"a parse", 1, 0, false, 1},
      {"cancellable work", 2, 0, false, 1},
      {"a build and a parse", 5, 0, true, 1},
      {"a parse while the pump is suspended", 1, 1, false, 0},
      {"a build while the pump is suspended", 4, 1, true, 0},
      {"another bit only", 8, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_host.calls.clear();
    g_host.mode = c.mode;
    g_yield.m_suspend = c.suspended;
    BackgroundWorkCancelFlag() = 0;
    host->Interrupt();
    EXPECT_EQ(g_host.calls, c.stopsBuild ? std::vector<std::string>{"stop build"} : std::vector<std::string>{});
    EXPECT_EQ(BackgroundWorkCancelFlag(), c.cancel);
  }
  g_yield.m_suspend = 0;
  g_host.mode = 0;
  BackgroundWorkCancelFlag() = 0;
}

TEST_F(HostedTest, HelpModeIsTheHosts) {
  auto* help = static_cast<cHostedHelpServices*>(static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices)));
  help->Release();
  g_host.calls.clear();
  EXPECT_FALSE(help->IsInHelpMode());
  help->EnterHelpMode();
  EXPECT_TRUE(help->IsInHelpMode());
  SetFocus(nullptr);
  help->LeaveHelpMode();
  EXPECT_FALSE(help->IsInHelpMode());
  EXPECT_EQ(g_host.calls, (std::vector<std::string>{"enter help mode", "leave help mode main"}));
}

TEST_F(HostedTest, ProjectServicesGoToTheHost) {
  auto* project = static_cast<iProjectServices*>(GetAppInterface(kIidProjectServices));
  ASSERT_NE(project, nullptr);
  project->Release();
  EXPECT_EQ(project->GetProjectOptionWord(), 1);  // no callback in this host
  g_host.mainMessages.clear();
  project->BuildFile("A.CPP");
  EXPECT_EQ(PwCount(g_host.mainMessages, 0x811), 1u);
}

}  // namespace plugwintest
