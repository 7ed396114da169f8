// Tests of pluggable views, the window manager and the shared display and path services: the query protocol with ties, show-view
// messages by kind and mode, descriptors and their failure texts, floating creation with only the
// first window registered, the window registry and window contexts, untitled numbers, and the
// drag loop's start rules driven through real input on the virtual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "appagents.h"
#include "appdrop.h"
#include "brappobj.h"
#include "histlist.h"
#include "colors.h"
#include "errorman.h"
#include "openpath.h"
#include "optman.h"
#include "pftest.h"
#include "pvaccy.h"
#include "pv3daccy.h"
#include "pvwinset.h"
#include "edpdrag.h"
#include "resblock.h"
#include "filespec.h"
#include "pf/module.h"
#include "pfi/clock.h"
#include "pfi/msgbox_driver.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "panemgr.h"
#include "plugview.h"
#include "relay.h"
#include "testutil.h"
#include "winman.h"
#include "winutil.h"

namespace {

namespace ui = pf::uidriver;

// ---- the query protocol ----

struct QueryCase {
  const char* name;
  std::vector<int32_t> offers;  // one agent per offer, in order
  int answer;                   // index of the answering agent, -1 for none
};

const QueryCase kQueryCases[] = {
    {"nobody offers", {}, -1},
    {"one offer", {1}, 0},
    {"two at the same priority tie", {1, 1}, -1},
    {"a higher priority wins", {1, 2}, 1},
    {"a higher priority before a lower one", {2, 1}, 0},
    {"a tie at the top beats a lower single", {1, 2, 2}, -1},
    {"a single zero counts", {0}, 0},
    {"two zeros tie", {0, 0}, -1},
    {"negative offers are never taken", {-1}, -1},
    {"a negative after a positive changes nothing", {1, -5}, 0},
};

class RecordingAgent : public cAgent {
 public:
  int seen = 0;
  int OnQuery(cAgentMessage*) {
    ++seen;
    return 1;
  }
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry RecordingAgent::entries[] = {
    {&cQueryMsg::classRecord, static_cast<tAgentHandler>(&RecordingAgent::OnQuery)},
    {nullptr, nullptr},
};
const sAgentMessageMap RecordingAgent::map = {&cAgent::rootMap, RecordingAgent::entries};

TEST(QueryMsgTest, TheBestSingleOfferIsTheAnswerAndTheMessageGoesToIt) {
  for (const QueryCase& c : kQueryCases) {
    SCOPED_TRACE(c.name);
    std::vector<RecordingAgent> agents(c.offers.size());
    cQueryMsg query;
    for (size_t i = 0; i < c.offers.size(); ++i) query.Offer(&agents[i], c.offers[i]);
    cAgent* expected = c.answer < 0 ? nullptr : &agents[c.answer];
    EXPECT_EQ(query.GetAnswer(), expected);
    EXPECT_EQ(query.SendToAnswer(), expected);
    for (size_t i = 0; i < agents.size(); ++i) EXPECT_EQ(agents[i].seen, static_cast<int>(i) == c.answer ? 1 : 0);
  }
}

// ---- views ----

void PvDragKick();

LRESULT CALLBACK PvTestViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) PvDragKick();
  if (msg == WM_DESTROY) {
    if (auto* view = reinterpret_cast<PlugView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) view->DetachWindow();
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A drop target that records its calls ("enter 2", "over 1", "leave", "drop 2").
class RecordingTarget : public iViewDropTarget {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidDropTarget || id == kIidUnknown ? this : nullptr;
    return *out ? 0 : kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t DragEnter(iUnknown*, POINT, uint32_t* effect) override {
    calls.push_back("enter " + std::to_string(*effect));
    return 0;
  }
  int32_t DragOver(POINT, uint32_t* effect) override {
    calls.push_back("over " + std::to_string(*effect));
    if (answer >= 0) *effect = static_cast<uint32_t>(answer);
    return 0;
  }
  int32_t DragLeave() override {
    calls.push_back("leave");
    return 0;
  }
  int32_t Drop(iUnknown*, POINT, uint32_t* effect) override {
    calls.push_back("drop " + std::to_string(*effect));
    if (answer >= 0) *effect = static_cast<uint32_t>(answer);
    return 0;
  }
  int answer = -1;  // the effect over and drop answer (-1: the one they get)
  // The calls without repeated "over" lines.
  std::vector<std::string> Summary() const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (out.empty() || c != out.back() || c.rfind("over", 0) != 0) out.push_back(c);
    return out;
  }
  std::vector<std::string> calls;
};

// A concrete view: its window is a top-level or child window of its own class; it may answer a
// drop target.
class TestView : public PlugView {
 public:
  explicit TestView(uint32_t kind, bool dropTarget = false) : m_dropTarget(dropTarget) {
    sViewRecord r{0, 0, kind, 0};
    m_kind = r;
  }
  int CreateNormal(HWND parent) override {
    ++created;
    DWORD style = parent ? WS_CHILD : WS_OVERLAPPEDWINDOW;
    HWND w = CreateWindowExA(0, "PvTestView", "view", style, 100, 100, 400, 300, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    AttachWindow(w);
    return 0;
  }
  void OnFirstConnect() override { ++firstConnects; }
  void Refresh(int) override { ++refreshes; }
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidDropTarget && m_dropTarget) {
      *out = static_cast<iViewDropTarget*>(&target);
      return 0;
    }
    return PlugView::QueryInterface(id, out);
  }
  sViewRecord m_kind;
  bool m_dropTarget;
  RecordingTarget target;
  int created = 0, firstConnects = 0, refreshes = 0;
};

class ViewsTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PvTestViewProc;
    wc.lpszClassName = "PvTestView";
    RegisterClassA(&wc);
    app = new cBrowserAppObject(false);
    // The parent of the views: a borderless window over the whole screen, so that child and
    // screen coordinates agree.
    desk = CreateWindowExA(0, "PvTestView", "desk", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr, nullptr,
                           nullptr);
    SetActiveWindow(desk);
    windows = static_cast<cWindowManager*>(static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId)));
    windows->Release();
  }
  void TearDown() override {
    DestroyWindow(desk);
    delete app;
    ui::Pump();
  }
  // A view initialised from its record in the parent window, hidden.
  TestView* MakeView(uint32_t kind) {
    auto* v = new TestView(kind);
    EXPECT_EQ(v->Init(desk, &v->m_kind), 0);
    return v;
  }
  HWND desk = nullptr;
  cBrowserAppObject* app = nullptr;
  cWindowManager* windows = nullptr;
};

struct ShowCase {
  const char* name;
  uint32_t viewKind;
  bool visibleBefore;
  uint32_t mode;
  uint32_t flags;
  RECT rect;
  int handled;
  bool visibleAfter;
  bool focused;
  RECT placeAfter;  // window rectangle afterwards
};

const ShowCase kShowCases[] = {
    {"another kind is ignored", 6, false, 0, 0, {}, 0, false, false, {100, 100, 500, 400}},
    {"mode 0 shows and focuses a hidden view", 7, false, 0, 0, {}, 1, true, true, {100, 100, 500, 400}},
    {"mode 1 shows a hidden view with the focus", 7, false, 1, 0, {}, 1, true, true, {100, 100, 500, 400}},
    {"mode 1 leaves a visible view unfocused", 7, true, 1, 0, {}, 1, true, false, {100, 100, 500, 400}},
    {"mode 2 moves without showing", 7, false, 2, 2, {10, 20, 110, 220}, 1, false, false, {10, 20, 110, 220}},
    {"flag bit 0 alone does not move", 7, false, 2, 1, {10, 20, 110, 220}, 1, false, false, {100, 100, 500, 400}},
    {"a position keeps the size", 7, false, 2, 2, {40, 50, 0, 0}, 1, false, false, {40, 50, 440, 350}},
};

TEST_F(ViewsTest, ShowViewMessagesAreAnsweredByKindAndMode) {
  AssertCatcher reports;
  for (const ShowCase& c : kShowCases) {
    SCOPED_TRACE(c.name);
    TestView* view = MakeView(c.viewKind);
    HWND w = view->GetWindow();
    ASSERT_NE(w, nullptr);
    if (c.visibleBefore) ShowWindow(w, SW_SHOWNA);
    SetFocus(nullptr);
    RECT r = c.rect;
    cShowViewMsg msg;
    msg.kind = kViewClassEditor;
    msg.SetRequest({0, 0, c.mode, c.flags, &r, nullptr, 0});
    EXPECT_EQ(view->SendDown(&msg), c.handled);
    EXPECT_EQ(msg.status, c.handled ? 2u : 0u);
    EXPECT_EQ(msg.answer, c.handled ? view : nullptr);
    EXPECT_EQ(IsWindowVisible(w) != FALSE, c.visibleAfter);
    EXPECT_EQ(GetFocus() == w, c.focused);
    RECT now;
    GetWindowRect(w, &now);
    EXPECT_EQ(now.left, c.placeAfter.left);
    EXPECT_EQ(now.top, c.placeAfter.top);
    EXPECT_EQ(now.right, c.placeAfter.right);
    EXPECT_EQ(now.bottom, c.placeAfter.bottom);
    delete view;
    EXPECT_FALSE(IsWindow(w));  // the view destroyed the window it owned
  }
  for (auto& r : reports.reports()) ADD_FAILURE() << r.first << ":" << r.second;
}

TEST_F(ViewsTest, NothingIsShownWhileTheMainWindowIsMinimized) {
  HWND main = CreateWindowExA(0, "PvTestView", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  windows->SetMainWindow(main);
  ShowWindow(main, SW_MINIMIZE);
  TestView* view = MakeView(kViewClassEditor);
  view->Show(1);
  EXPECT_FALSE(IsWindowVisible(view->GetWindow()));
  ShowWindow(main, SW_RESTORE);
  view->Show(1);
  EXPECT_TRUE(IsWindowVisible(view->GetWindow()));
  delete view;
  windows->SetMainWindow(nullptr);
  DestroyWindow(main);
}

TEST_F(ViewsTest, ConnectingCallsTheFirstConnectOnceAndRefreshesWithAWindow) {
  cPlugViewDescOf desc("PvTestConnect", 0, 0, 0, nullptr, 0, []() -> PlugView* { return new TestView(kViewText); });
  RecordingAgent source;
  auto* view = static_cast<TestView*>(desc.CreateLinked(&source));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDescriptor(), &desc);
  EXPECT_EQ(view->firstConnects, 1);
  EXPECT_EQ(view->IsConnected(), 1);
  EXPECT_EQ(view->refreshes, 0);  // no window yet
  view->CreateNormal(desk);
  EXPECT_EQ(view->refreshes, 1);  // attached after connecting
  cConnectMsg again;
  source.SendToSinks(&again);
  EXPECT_EQ(view->firstConnects, 1);
  EXPECT_EQ(view->refreshes, 2);
  EXPECT_STREQ(desc.KeyContext(), "PvTestConnect");  // the name when no context is given
  delete view;
}

TEST_F(ViewsTest, DescriptorsAreFoundByExactNameAndReportFailures) {
  AssertCatcher reports;
  struct Refusing : cPlugViewDescOf {
    using cPlugViewDescOf::cPlugViewDescOf;
    int CheckPrecondition() override { return reason; }
    int reason = 0;
  };
  Refusing a("PvAlpha", 6011, 12, 6013, "Text", 216, []() -> PlugView* { return new TestView(kViewText); });
  Refusing empty("", 0, 0, 0, nullptr, 0, nullptr);
  EXPECT_EQ(PlugViewDesc::Find("PvAlpha"), &a);
  EXPECT_EQ(PlugViewDesc::Find("pvalpha"), nullptr);
  EXPECT_EQ(PlugViewDesc::Find("PvAlph"), nullptr);
  EXPECT_EQ(PlugViewDesc::First(), &empty);  // the newest descriptor comes first
  EXPECT_STREQ(a.FailureText(0), "");
  EXPECT_STREQ(a.FailureText(1), "Unable to create PvAlpha.\nSystem, User or GDI Resource below 8%");
  EXPECT_STREQ(a.FailureText(2), "Unable to create PvAlpha.");
  EXPECT_STREQ(empty.FailureText(2), "Unable to create view.");

  // A failing precondition reports once, in a task-modal error box, and makes no view.
  a.reason = 1;
  UINT style = 0;
  std::string text;
  pf::user::QueueMessageBoxWorker("", "Unable to create", [&](const std::string&, const std::string& t, UINT type) {
    style = type;
    text = t;
    return IDOK;
  });
  EXPECT_EQ(a.CreateView(nullptr, nullptr), nullptr);
  EXPECT_EQ(style, static_cast<UINT>(MB_ICONHAND | MB_TASKMODAL));
  EXPECT_EQ(text, "Unable to create PvAlpha.\nSystem, User or GDI Resource below 8%");
  EXPECT_EQ(pf::user::PendingMessageBoxAnswers(), 0);
  a.reason = 0;
  // The menu and tool-bar ids are the descriptor's.
  sViewRecord record{0, 0, kViewText, 0};
  auto* view = static_cast<TestView*>(a.CreateView(desk, &record));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetMenuId(), 6011u);
  EXPECT_EQ(view->GetToolbarId(), 6013u);
  EXPECT_EQ(view->Record().kind, static_cast<uint32_t>(kViewText));
  delete view;
  for (auto& r : reports.reports()) ADD_FAILURE() << r.first << ":" << r.second;
}

HWND g_pvTestFrame = nullptr;

TEST_F(ViewsTest, AFloatingViewLivesInItsFrameAndOnlyItsOwnWindowIsRegistered) {
  SetPopupFrameFactory([](PlugView*, HWND parent) {
    g_pvTestFrame = CreateWindowExA(0, "PvTestView", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, parent, nullptr,
                                    nullptr, nullptr);
    return g_pvTestFrame;
  });
  auto* view = new TestView(kViewText, true);
  sViewRecord record{0, 1, kViewText, 0};
  ASSERT_EQ(view->Init(nullptr, &record), 0);
  HWND own = view->GetFirstWindow();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(view->GetWindow(), g_pvTestFrame);
  EXPECT_EQ(GetParent(own), g_pvTestFrame);
  EXPECT_TRUE(GetWindowLongA(own, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(view->GetRegisteredWindow(), own);
  iViewDropTarget* found = nullptr;
  EXPECT_EQ(windows->FindDropTarget(own, &found), 1);
  EXPECT_EQ(found, &view->target);
  EXPECT_EQ(windows->FindDropTarget(g_pvTestFrame, &found), 0);
  view->UnregisterWindow();
  EXPECT_EQ(windows->FindDropTarget(own, &found), 0);
  EXPECT_EQ(view->GetRegisteredWindow(), nullptr);
  SetPopupFrameFactory(nullptr);
  delete view;
  EXPECT_FALSE(IsWindow(g_pvTestFrame));
}

TEST_F(ViewsTest, ActivationStampsCountUpAndTheViewInterfaceForwards) {
  TestView* a = MakeView(kViewText);
  TestView* b = MakeView(kViewSource);
  a->OnActivateView(1);
  b->OnActivateView(1);
  EXPECT_LT(a->ActivationStamp(), b->ActivationStamp());
  EXPECT_EQ(b->ActivationStamp(), PlugViewActivationCounter());
  a->OnActivateView(0);
  void* out = nullptr;
  ASSERT_EQ(a->QueryInterface(kIidViewInterface, &out), 0);
  auto* iface = static_cast<iViewInterface*>(out);
  sViewRecord r{};
  iface->GetViewRecord(&r);
  EXPECT_EQ(r.kind, static_cast<uint32_t>(kViewText));
  iface->Release();
  delete a;
  delete b;
}


// ---- colours, font styles and the file-open path ----

TEST(ColorSchemeTest, StartingWordsSlotsAndOptions) {
  cBrowserAppObject app(false);
  auto* colors = static_cast<iColorScheme*>(GetAppInterface(kIidColorSchemeId));
  auto* styles = static_cast<iFontStyles*>(GetAppInterface(kIidFontStyles));
  auto* options = static_cast<iOptionManager*>(GetAppInterface(kIidSysOptions));
  ASSERT_NE(colors, nullptr);
  ASSERT_NE(styles, nullptr);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(colors->GetColor3(), 0xC0C0C0u);
  EXPECT_EQ(colors->GetColor10(), 0x010101u);
  EXPECT_EQ(colors->GetColor13(), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(colors->GetColor14(), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(colors->GetColor15(), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(colors->GetColor16(), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(colors->GetColor17(), 0xFFFFFFu);
  EXPECT_EQ(colors->GetColor18(), 0x808080u);
  // Word 17 starts as word 5 but does not follow it.
  EXPECT_EQ(colors->SetColor5(0x123456), 0x123456u);
  EXPECT_EQ(colors->GetColor17(), 0xFFFFFFu);

  // Other modules call by slot: 5 reads word 3, 37 word 17, 19 and 36 move all eighteen words.
  void* const* slots = *reinterpret_cast<void* const* const*>(colors);
  using GetCall = COLORREF (*)(iColorScheme*);
  using AllCall = void (*)(iColorScheme*, COLORREF*);
  using SetAllCall = void (*)(iColorScheme*, const COLORREF*);
  EXPECT_EQ(reinterpret_cast<GetCall>(slots[5])(colors), 0xC0C0C0u);
  EXPECT_EQ(reinterpret_cast<GetCall>(slots[37])(colors), 0xFFFFFFu);
  COLORREF all[kColorWords + 1];
  all[kColorWords] = 0xDEAD;
  reinterpret_cast<AllCall>(slots[19])(colors, all);
  EXPECT_EQ(all[kColorWords], 0xDEADu);  // exactly eighteen words
  EXPECT_EQ(all[12], GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < kColorWords; ++i) all[i] = static_cast<COLORREF>(i + 1);
  reinterpret_cast<SetAllCall>(slots[36])(colors, all);
  EXPECT_EQ(colors->GetColor16(), 16u);
  EXPECT_EQ(colors->GetColor18(), 18u);

  // The option words are the scheme's: key 903 is the background, 911 word 6 and 912 word 5.
  struct { uint16_t key; COLORREF (iColorScheme::*get)(); } bound[] = {
      {903, &iColorScheme::GetColor3}, {911, &iColorScheme::GetColor6}, {912, &iColorScheme::GetColor5},
      {913, &iColorScheme::GetColor17}, {914, &iColorScheme::GetColor18}};
  for (auto& b : bound) {
    SCOPED_TRACE(b.key);
    int32_t kind = 0;
    EXPECT_NE(options->GetOption(OptionId(9, b.key), &kind, nullptr, nullptr), nullptr);
    EXPECT_EQ(kind, kOptHex);
    uint32_t v = 0xABC000u + b.key;
    options->SetOption(OptionId(9, b.key), &v);
    EXPECT_EQ((colors->*b.get)(), v);
  }
  int32_t kind = 0;
  EXPECT_EQ(options->GetOption(OptionId(9, 915), &kind, nullptr, nullptr), nullptr);  // the system colours are no options

  uint32_t style = 3;
  options->SetOption(OptionId(10, 1003), &style);
  EXPECT_EQ(styles->GetStyle3(), 3u);
  EXPECT_EQ(styles->GetStyle1(), 0u);
  uint32_t words[kFontStyleWords + 1];
  words[kFontStyleWords] = 77;
  using StyleAllCall = void (*)(iFontStyles*, uint32_t*);
  reinterpret_cast<StyleAllCall>((*reinterpret_cast<void* const* const*>(styles))[8])(styles, words);
  EXPECT_EQ(words[2], 3u);
  EXPECT_EQ(words[kFontStyleWords], 77u);
  options->Release();
  styles->Release();
  colors->Release();
}

std::string g_opProjectFile;

class FileOpenPathTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"proj/a.h", "user/a.h", "user/b.h", "extra/c.h", "here/d.h", "user/d.h"}) t.write(f, f);
    app = new cBrowserAppObject(false);
    path = static_cast<iFileOpenPath*>(GetAppInterface(kIidFileOpenPath));
    path->SetUserPath((" " + t.win("user") + " ; " + t.win("none")).c_str());
    g_opProjectFile = t.win("proj\\p.prj");
    cFileOpenPath::SetProjectFileSource([](cStr* out) {
      *out = g_opProjectFile.c_str();
      return true;
    });
  }
  void TearDown() override {
    cFileOpenPath::SetProjectFileSource(nullptr);
    path->Release();
    delete app;
  }
  // Finds the name; answers the found path, or "-" when not found.
  std::string Find(const std::string& name, uint32_t flags = 0) {
    cFileSpec spec(name.c_str());
    if (path->FindFile(&spec, flags) != 0) return "-";
    cStr full;
    spec.GetFullPath(full);
    return static_cast<const char*>(full);
  }
  pftest::TempDir t;
  cBrowserAppObject* app = nullptr;
  iFileOpenPath* path = nullptr;
};

TEST_F(FileOpenPathTest, FilesAreFoundInTheOrderOfThePaths) {
  AssertCatcher reports;
  // An absolute name that exists is taken as it is; one that does not is looked for by its name.
  EXPECT_EQ(Find(t.win("extra\\c.h")), t.win("extra\\c.h"));
  EXPECT_EQ(Find(t.win("gone\\b.h")), t.win("user\\b.h"));
  EXPECT_EQ(Find("c.h"), "-");
  path->AddDirectory(t.win("extra").c_str());
  EXPECT_EQ(Find("c.h"), t.win("extra\\c.h"));
  // A relative name present in the current directory is searched only with flag bit 0.
  SetCurrentDirectoryA(t.win("here").c_str());
  EXPECT_EQ(Find("d.h"), t.win("here\\d.h"));
  EXPECT_EQ(Find("d.h", 1), t.win("user\\d.h"));
  // A bound project's directory comes first; binding forgets the added directories.
  EXPECT_EQ(Find("a.h"), t.win("user\\a.h"));
  EXPECT_EQ(path->SetProject(2), 0);
  EXPECT_EQ(Find("a.h"), t.win("proj\\a.h"));
  EXPECT_EQ(Find("c.h"), "-");
  EXPECT_EQ(reports.count(), 0u);
  path->SetProject(2);  // bound twice: reported, and it goes on
  EXPECT_TRUE(reports.saw("openpath", 201));
  EXPECT_EQ(path->SetProject(0), 0);
  EXPECT_EQ(Find("a.h"), t.win("user\\a.h"));
  // The user path text is handed out as a copy.
  char* text = nullptr;
  path->GetUserPath(&text);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find(t.win("user")), std::string::npos);
  MemFree(text);
}

TEST_F(FileOpenPathTest, TheLibraryPathFollowsThePlatformUnlessAProjectIsBound) {
  // The class-library directories lie beside the program folder; only existing ones count.
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string bin(module);
  bin = bin.substr(0, bin.rfind('\\'));
  std::string up = bin.substr(0, bin.rfind('\\'));
  std::string made = up + "\\mfc\\src\\16-bit";
  bool existed = GetFileAttributesA(made.c_str()) != INVALID_FILE_ATTRIBUTES;
  CreateDirectoryA((up + "\\mfc").c_str(), nullptr);
  CreateDirectoryA((up + "\\mfc\\src").c_str(), nullptr);
  CreateDirectoryA(made.c_str(), nullptr);
  auto* open = static_cast<cFileOpenPath*>(path);
  EXPECT_EQ(path->SetPlatform(1), 0);
  ASSERT_EQ(open->LibraryPath().GetCount(), 1u) << made;
  cFilePath expected(made.c_str());
  EXPECT_TRUE(open->LibraryPath().Contains(expected));
  EXPECT_EQ(path->SetPlatform(0), 0);
  EXPECT_EQ(open->LibraryPath().GetCount(), 0u);
  // While bound, the platform is only kept; unbinding builds with the kept value.
  path->SetProject(1);
  EXPECT_EQ(open->LibraryPath().GetCount(), 1u);
  path->SetPlatform(2);
  EXPECT_EQ(open->LibraryPath().GetCount(), 1u);
  path->SetPlatform(1);
  path->SetProject(0);
  EXPECT_EQ(open->LibraryPath().GetCount(), 1u);
  if (!existed) {
    RemoveDirectoryA(made.c_str());
    RemoveDirectoryA((up + "\\mfc\\src").c_str());
    RemoveDirectoryA((up + "\\mfc").c_str());
  }
}


// ---- window sets ----

// A floating view of the window-set tests: its window goes inside the popup frame the test's
// factory makes; it carries a status accessory.
class SetView : public TestView {
 public:
  SetView() : TestView(0), accessory(this) { SetStatusAccessory(&accessory); }
  cStatusAccessory accessory;
};

// A text view that records how a message list's entry reaches it: as a bare place, or as the
// entry (its place and its text for the status line).
class EntryRecorder : public SetView {
 public:
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnGoto(cAgentMessage* m) {
    // (Opening the file goes to its start: that place has no line.)
    const cSrcLocation* l = static_cast<cGotoLocationMsg*>(m)->location;
    if (l && l->GetLine()) seen.push_back("place " + std::to_string(l->GetLine()));
    return 0;
  }
  int OnEntry(cAgentMessage* m) {
    const sMessageEntry* e = static_cast<cShowMessageMsg*>(m)->entry;
    seen.push_back(e ? "entry " + std::to_string(e->location.GetLine()) + " " + static_cast<const char*>(e->text) : "entry none");
    return 0;
  }
  static std::vector<std::string> seen;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
std::vector<std::string> EntryRecorder::seen;
const sAgentMapEntry EntryRecorder::entries[] = {
    {&cGotoLocationMsg::classRecord, static_cast<tAgentHandler>(&EntryRecorder::OnGoto)},
    {&cShowMessageMsg::classRecord, static_cast<tAgentHandler>(&EntryRecorder::OnEntry)},
    {nullptr, nullptr}};
const sAgentMessageMap EntryRecorder::map = {&PlugView::map, EntryRecorder::entries};

HWND PvSetFrameFactory(PlugView*, HWND parent) {
  return CreateWindowExA(0, "PvTestView", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, parent, nullptr, nullptr, nullptr);
}

class WindowSetTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    SetPopupFrameFactory(PvSetFrameFactory);
    set = static_cast<cWindowSet*>(static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet)));
    set->Release();
    cWindowSet::ResetCascade();
  }
  void TearDown() override {
    for (PlugView* v : made) delete v;
    SetPopupFrameFactory(nullptr);
    ViewsTest::TearDown();
  }
  static PlugView* Make() { return recordEntries ? new EntryRecorder : new SetView; }
  static inline bool recordEntries = false;
  // Shows a view of the kind; answers the status.
  uint32_t Show(uint16_t kind, uint32_t createNew, uint32_t existingOnly, int32_t* result) {
    cShowViewMsg msg;
    msg.kind = kind;
    msg.SetRequest({createNew, existingOnly, 1, 0, nullptr, nullptr, 0});
    *result = set->ShowView(&msg);
    if (msg.status == 1) made.push_back(msg.answer);
    last = msg.answer;
    return msg.status;
  }
  RECT FrameRect(PlugView* v) {
    RECT r{};
    GetWindowRect(v->GetWindow(), &r);
    return r;
  }
  cPlugViewDescOf classFrame{"ClassFrame", 6001, 10, 6001, nullptr, 241, Make};
  cPlugViewDescOf errors{"Errors", 6014, 13, 0, nullptr, 238, Make};
  cPlugViewDescOf text{"Text", 6011, 12, 6011, nullptr, 216, Make};
  cWindowSet* set = nullptr;
  PlugView* last = nullptr;
  std::vector<PlugView*> made;
};

TEST_F(WindowSetTest, ViewsAreMadeOnceByKindAndPlacedByKind) {
  AssertCatcher reports;
  int32_t result = 0;
  EXPECT_EQ(Show(kViewClassEditor, 0, 0, &result), 1u);  // made
  EXPECT_EQ(result, 0);
  PlugView* editor = last;
  ASSERT_NE(editor, nullptr);
  RECT r = FrameRect(editor);
  EXPECT_EQ(r.left, 128);
  EXPECT_EQ(r.top, 256);
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.bottom, 768);
  EXPECT_STREQ(static_cast<SetView*>(editor)->accessory.Title(), "Class Editor");
  EXPECT_EQ(static_cast<SetView*>(editor)->accessory.Framed(), 0);
  EXPECT_TRUE(IsWindowVisible(editor->GetWindow()));
  EXPECT_EQ(editor->IsConnected(), 1);

  EXPECT_EQ(Show(kViewClassEditor, 0, 0, &result), 2u);  // the existing one answers
  EXPECT_EQ(last, editor);
  EXPECT_EQ(Show(kViewClassEditor, 1, 0, &result), 1u);  // create new: a second one
  EXPECT_NE(last, editor);

  EXPECT_EQ(Show(kViewErrors, 0, 1, &result), 0u);  // existing only, none there
  EXPECT_EQ(result, kQuillFailed);
  EXPECT_EQ(Show(kViewErrors, 0, 0, &result), 1u);
  r = FrameRect(last);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 256);
  EXPECT_EQ(r.right, 391);
  EXPECT_EQ(r.bottom, 768 - GetSystemMetrics(SM_CYICON));
  EXPECT_STREQ(static_cast<SetView*>(last)->accessory.Title(), "Output");
  EXPECT_EQ(static_cast<SetView*>(last)->accessory.BarPosition(), 2);

  EXPECT_EQ(Show(kViewImplementors, 0, 1, &result), 0u);  // existing only: none is made
  EXPECT_EQ(result, kQuillFailed);
  EXPECT_EQ(Show(99, 0, 0, &result), 0u);
  EXPECT_EQ(result, kQuillFailed);

  // The enumerator walks the set's views that answer an id.
  iUnknown* e = set->Enumerate(kIidViewInterface);
  auto* walk = static_cast<cWindowEnumerator*>(e);
  int n = 0;
  for (iUnknown* v = walk->First(); v; v = walk->Next()) {
    ++n;
    v->Release();
  }
  EXPECT_EQ(n, 3);
  EXPECT_EQ(walk->Release(), 0u);
  // A destroyed view leaves the set.
  delete made.back();
  made.pop_back();
  EXPECT_EQ(set->Views().size(), 2u);
  EXPECT_EQ(reports.count(), 0u);
}

TEST_F(WindowSetTest, AnArmedMessageListShowsTheMessageViewOnceAtTheLowerLeft) {
  auto* messages = static_cast<cMessageManager*>(static_cast<iMessages*>(GetAppInterface(kIidMessages)));
  ASSERT_NE(messages, nullptr);
  messages->Release();
  int32_t result = 0;
  sMessageEntry entry;
  entry.text = "one";
  auto add = [&](int allowShow) {
    messages->AddMessage(entry, allowShow);
    // The message view as the window set holds it, if it exists (looked up without showing it).
    cShowViewMsg find;
    find.kind = kViewErrors;
    find.SetRequest({0, 1, 2, 0, nullptr, nullptr, 0});
    result = set->ShowView(&find);
    return find.status == 2 ? find.answer : nullptr;
  };
  // Window rectangles are bounded by the screen the application knows.
  struct ScreenOf1024 {
    int saved[2] = {ScreenSize[0], ScreenSize[1]};
    ScreenOf1024() {
      ScreenSize[0] = 1024;
      ScreenSize[1] = 768;
    }
    ~ScreenOf1024() {
      ScreenSize[0] = saved[0];
      ScreenSize[1] = saved[1];
    }
  } screen;
  messages->SetAutoShow(0);
  EXPECT_EQ(messages->ArmAutoShow(0, 0), 0);
  EXPECT_EQ(add(1), nullptr);  // the option off and no force: not armed
  EXPECT_EQ(messages->ArmAutoShow(0, 1), 0);
  EXPECT_EQ(add(0), nullptr);  // a message that may not show keeps it armed
  PlugView* view = add(1);
  ASSERT_NE(view, nullptr);
  made.push_back(view);
  RECT r = FrameRect(view);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 768 / 3);
  EXPECT_EQ(r.right, 2 * 1024 / 3 + 50);
  EXPECT_EQ(r.bottom, 768 - GetSystemMetrics(SM_CYICON));
  EXPECT_TRUE(IsWindowVisible(view->GetWindow()));
  // Disarmed: a hidden view stays hidden for the next message.
  ShowWindow(view->GetWindow(), SW_HIDE);
  EXPECT_EQ(add(1), view);
  EXPECT_FALSE(IsWindowVisible(view->GetWindow()));
  EXPECT_EQ(messages->GetCount(), 4u);
  messages->SetAutoShow(1);
}

// Go to First, Next, Previous and Current Error show the entry in its file's text view as a
// double click on its row does: the place and the text for the status line.
TEST_F(WindowSetTest, TheErrorWalkShowsEachEntryWithItsText) {
  pftest::TempDir dir;
  dir.write("a.cpp", std::string(30, '\n'));
  const std::string path = dir.win("a.cpp");
  auto* messages = static_cast<cMessageManager*>(static_cast<iMessages*>(GetAppInterface(kIidMessages)));
  ASSERT_NE(messages, nullptr);
  messages->Release();
  messages->SetAutoShow(0);
  recordEntries = true;
  EntryRecorder::seen.clear();
  auto entry = [&path](const char* text, long line) {
    sMessageEntry e;
    e.text = text;
    e.kind = 2;
    if (line) {
      e.location.SetFile(cFileSpec(cFileSpec::kFile, path.c_str()));
      e.location.SetLine(line);
    }
    return e;
  };
  messages->AddMessage(entry("compiling", 0), 0);
  messages->AddMessage(entry("expected ';'", 11), 0);
  messages->AddMessage(entry("unknown name", 20), 0);
  messages->FirstMessage();
  messages->NextMessage();
  messages->PreviousMessage();
  messages->ShowCurrentMessage();
  recordEntries = false;
  EXPECT_EQ(EntryRecorder::seen, (std::vector<std::string>{"entry 11 expected ';'", "entry 20 unknown name",
                                                           "entry 11 expected ';'", "entry 11 expected ';'"}));
  messages->Clear();
  messages->SetAutoShow(1);
}

TEST_F(WindowSetTest, TextWindowsCascadeByTheCaptionHeight) {
  const int step = GetSystemMetrics(SM_CYCAPTION);
  const RECT area{1024 / 20, 768 / 20, 1024 - 1024 / 20, 768 - 768 / 20};
  const int h = (area.bottom - area.top) * 4 / 5;
  std::vector<RECT> places;
  for (int i = 0; i < 12; ++i) {
    cShowSourceMsg msg;
    msg.SetRequest({1, 0, 1, 0, nullptr, nullptr, 0});
    ASSERT_EQ(set->ShowSource(&msg), 0);
    ASSERT_NE(msg.answer, nullptr);
    made.push_back(msg.answer);
    places.push_back(FrameRect(msg.answer));
  }
  EXPECT_EQ(places[0].left, area.left);
  EXPECT_EQ(places[0].top, area.top);
  EXPECT_EQ(places[0].right - places[0].left, (area.right - area.left) * 4 / 5);
  EXPECT_EQ(places[0].bottom - places[0].top, h);
  // Each next one a caption lower and to the right, until the next would reach the bottom.
  int back = 0;
  for (size_t i = 1; i < places.size() && !back; ++i) {
    if (places[i].top == area.top) {
      back = static_cast<int>(i);
      EXPECT_GE(places[i - 1].bottom + step, area.bottom);
    } else {
      EXPECT_EQ(places[i].top, places[i - 1].top + step);
      EXPECT_EQ(places[i].left, places[i - 1].left + step);
    }
  }
  int expectedBack = 1;
  while (area.top + h + expectedBack * step < area.bottom) ++expectedBack;
  EXPECT_EQ(back, expectedBack);
  if (step == 18) {
    EXPECT_EQ(back, 8);  // the 9th window is back at the corner
  }
}


// ---- the application's agents ----

// A view below the window set that records the open-file commands reaching it (none should).
class OpenRecorder : public cAgent {
 public:
  std::vector<std::string> opened;
  int OnOpen(cAgentMessage* msg) {
    auto* c = static_cast<cOpenFileCommandMsg*>(msg);
    cStr path;
    c->file->GetFullPath(path);
    opened.push_back(static_cast<const char*>(path));
    return 0;
  }
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry OpenRecorder::entries[] = {
    {&cOpenFileCommandMsg::classRecord, static_cast<tAgentHandler>(&OpenRecorder::OnOpen)},
    {nullptr, nullptr},
};
const sAgentMessageMap OpenRecorder::map = {&cAgent::rootMap, OpenRecorder::entries};

TEST(AppAgentsTest, OpenFileRequestsReachTheWindowSetAndTheRecentFilesOnceEach) {
  pftest::TempDir t;
  t.write("a.cpp", "a");
  t.write("b.cpp", "b");
  cBrowserAppObject app(false);
  auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
  ASSERT_NE(set, nullptr);
  OpenRecorder view;
  view.AddSource(set->GetAgent(), 0);
  // The request comes up from a view below the window set: the set's agent passes it to the
  // frame agent above it.
  cFileSpec a(t.win("a.cpp").c_str()), b(t.win("b.cpp").c_str());
  cHistoryList& recent = RecentFiles();
  int before = recent.GetCount();
  for (const cFileSpec* f : {&a, &b, &a}) {
    cOpenFileRequestMsg request;
    request.code = 1;
    request.file = f;
    EXPECT_EQ(view.SendUp(&request), 1);
  }
  cOpenFileRequestMsg other;
  other.code = 2;
  other.file = &a;
  EXPECT_EQ(view.SendUp(&other), 0);
  // The command sent down stops at the window set's agent, which hands it to the file's own text
  // window alone: the other views below the set never see it.
  EXPECT_TRUE(view.opened.empty());
  cStr top, second;
  recent.GetText(top, 0);
  recent.GetText(second, 1);
  cStr fullA, fullB;
  a.GetFullPath(fullA);
  b.GetFullPath(fullB);
  EXPECT_EQ(_stricmp(top, fullA), 0);
  EXPECT_EQ(_stricmp(second, fullB), 0);
  EXPECT_LE(recent.GetCount(), std::max(before, 0) + 2);
  set->Release();
}

TEST(AppAgentsTest, AVerbRequestNobodyTakesIsNotHandled) {
  cBrowserAppObject app(false);
  auto* agent = static_cast<cAgent*>(static_cast<iUnknown*>(GetAppInterface(kIidAgent)));
  ASSERT_NE(agent, nullptr);
  cVerbRequest request;
  request.kind = 3;
  request.verbId = 60000;  // no verb set knows it, and there is no command target
  EXPECT_EQ(agent->HandleMessage(&request), 0);
  EXPECT_EQ(request.result, 0u);
  agent->Release();
}

// ---- the window manager ----

TEST_F(ViewsTest, TheRegistryContextsAndUntitledNumbers) {
  AssertCatcher reports;
  RecordingTarget t1, t2;
  HWND w1 = CreateWindowExA(0, "PvTestView", "1", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND w2 = CreateWindowExA(0, "PvTestView", "2", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  windows->RegisterWindow(w1, &t1);
  windows->RegisterWindow(w2, &t2);
  windows->RegisterWindow(w1, &t2);  // replaces
  iViewDropTarget* found = nullptr;
  EXPECT_EQ(windows->FindDropTarget(w1, &found), 1);
  EXPECT_EQ(found, &t2);
  EXPECT_EQ(windows->UnregisterWindow(w1), 0);
  EXPECT_EQ(windows->FindDropTarget(w1, &found), 0);
  EXPECT_EQ(windows->FindDropTarget(w2, &found), 1);
  EXPECT_EQ(reports.count(), 0u);
  windows->UnregisterWindow(w1);
  EXPECT_TRUE(reports.saw("winman", 126));
  windows->UnregisterWindow(nullptr);
  EXPECT_TRUE(reports.saw("winman", 120));
  windows->UnregisterWindow(w2);
  DestroyWindow(w1);
  DestroyWindow(w2);

  EXPECT_STREQ(windows->GetWindowClassName(), "Pilvo Window");
  EXPECT_EQ(windows->ShowCaptionStatus("x"), kQuillNotAvailable);
  EXPECT_EQ(windows->ShowWindowList(), kQuillNotAvailable);
  EXPECT_EQ(windows->IsDebugging(), 0);
  RECT work{};
  EXPECT_EQ(windows->GetWorkArea(&work), 0);
  EXPECT_EQ(work.right, GetSystemMetrics(SM_CXFULLSCREEN));
  EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION));

  // Untitled files are numbered for the whole run.
  cFileSpec first, second;
  windows->MakeUntitledSpec(&first);
  windows->MakeUntitledSpec(&second);
  cStr a, b;
  EXPECT_EQ(first.GetKind(), cFileSpec::kUntitled);
  a = first.GetPathPtr();
  b = second.GetPathPtr();
  int n1 = 0, n2 = 0;
  ASSERT_EQ(sscanf(a, "Untitled-%d", &n1), 1) << static_cast<const char*>(a);
  ASSERT_EQ(sscanf(b, "Untitled-%d", &n2), 1) << static_cast<const char*>(b);
  EXPECT_EQ(n2, n1 + 1);

  // A context answers 45 and 1, keeps the window where it is and goes with its last reference.
  TestView* view = MakeView(kViewSearch);
  view->CreateWindowContext(view->GetWindow());
  iWindowContext* context = view->WindowContext();
  ASSERT_NE(context, nullptr);
  void* out = nullptr;
  EXPECT_EQ(context->QueryInterface(45, &out), 0);
  EXPECT_EQ(out, context);
  context->Release();
  EXPECT_EQ(context->QueryInterface(12345, &out), kQuillNotAvailable);
  EXPECT_EQ(out, nullptr);
  RECT r{1, 2, 3, 4};
  EXPECT_EQ(context->PlaceWindow(&r), kQuillNotAvailable);
  EXPECT_EQ(static_cast<cWindowContext*>(context)->Kind(), static_cast<uint32_t>(kViewSearch));
  EXPECT_EQ(context->GetViewInterface(kIidViewInterface, &out), 0);
  EXPECT_NE(out, nullptr);
  static_cast<iUnknown*>(out)->Release();
  delete view;  // releases the context
}

// ---- the drag loop ----

// The steps of a drag run one at a time as the loop pumps. Posted messages come before input, so
// the next step is posted only once the input a step made has been taken: when a test window
// receives it (the capture window gets every mouse message).
std::vector<std::function<void()>> g_dragSteps;
size_t g_dragNext = 0;
HWND g_dragStepper = nullptr;
bool g_dragPosted = false;
constexpr UINT kDragStepMsg = WM_APP + 7;

bool PvInputPending() { return HIWORD(GetQueueStatus(QS_INPUT)) != 0; }

void PvDragKick() {
  if (!g_dragStepper || g_dragPosted || g_dragNext >= g_dragSteps.size() || PvInputPending()) return;
  g_dragPosted = true;
  PostMessageA(g_dragStepper, kDragStepMsg, 0, 0);
}

LRESULT CALLBACK PvDragStepProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kDragStepMsg) {
    g_dragPosted = false;
    if (g_dragNext < g_dragSteps.size()) g_dragSteps[g_dragNext++]();
    PvDragKick();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

struct DragCase {
  const char* name;
  int dx, dy;       // the pointer's move while the button is down
  ULONGLONG holdMs;  // clock advance while the button is down
  bool escape;
  int32_t result;
  uint32_t effect;
  std::vector<std::string> calls;
  bool quit = false;  // the program's quit message comes instead of the release
};

const DragCase kDragCases[] = {
    {"a click is no drag", 0, 0, 0, false, 1, 0, {}},
    {"three pixels right start it", 3, 0, 0, false, 0, 2, {"enter 3", "over 2", "drop 2"}},
    {"three pixels down start it", 0, 3, 0, false, 0, 2, {"enter 3", "over 2", "drop 2"}},
    {"three pixels left do not", -3, 0, 0, false, 1, 0, {}},
    {"three pixels up do not", 0, -3, 0, false, 1, 0, {}},
    {"holding still 332 ms is no drag", 0, 0, 332, false, 1, 0, {}},
    {"holding still 333 ms starts it", 0, 0, 333, false, 0, 2, {"enter 3", "over 2", "drop 2"}},
    {"escape ends it without a leave", 10, 0, 0, true, 0, 0, {"enter 3", "over 2"}},
    {"a quit ends it without a drop", 10, 0, 0, false, 0, 0, {"enter 3", "over 2"}, true},
    {"a quit before it started ends the watch", 0, 0, 0, false, 1, 0, {}, true},
};

class DragTest : public ViewsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    ViewsTest::SetUp();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PvDragStepProc;
    wc.lpszClassName = "PvDragStep";
    RegisterClassA(&wc);
    stepper = CreateWindowExA(0, "PvDragStep", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_dragStepper = stepper;
    main = CreateWindowExA(0, "PvTestView", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                           nullptr, nullptr);
    targetWindow = CreateWindowExA(0, "PvTestView", "target", WS_POPUP | WS_VISIBLE, 300, 300, 200, 150, nullptr,
                                   nullptr, nullptr, nullptr);
    windows->SetMainWindow(main);
    ui::Pump();
  }
  void TearDown() override {
    windows->SetMainWindow(nullptr);
    DestroyWindow(targetWindow);
    DestroyWindow(main);
    g_dragStepper = nullptr;
    DestroyWindow(stepper);
    ViewsTest::TearDown();
    pf::clock::UseReal();
  }
  HWND stepper = nullptr, main = nullptr, targetWindow = nullptr;
};

TEST_F(DragTest, TheDragStartsOnlyOutsideTheSquareOrAfterTheDelay) {
  const POINT p{400, 375};
  for (const DragCase& c : kDragCases) {
    SCOPED_TRACE(c.name);
    RecordingTarget target;
    windows->RegisterWindow(targetWindow, &target);
    ui::MouseMove(p);
    ui::Pump();
    ui::MouseDown(p);
    POINT to{p.x + c.dx, p.y + c.dy};
    g_dragSteps.clear();
    g_dragNext = 0;
    if (c.dx || c.dy) g_dragSteps.push_back([to] { ui::MouseMove(to); });
    if (c.holdMs) g_dragSteps.push_back([&c] { pf::clock::Advance(c.holdMs); });
    // A few rounds of the loop at the place reached.
    for (int i = 0; i < 3; ++i) g_dragSteps.push_back([] {});
    if (c.escape)
      g_dragSteps.push_back([] { ui::KeyDown(VK_ESCAPE); });
    else if (c.quit)
      g_dragSteps.push_back([] { PostQuitMessage(5); });
    else
      g_dragSteps.push_back([to] { ui::MouseUp(to); });
    g_dragPosted = true;
    PostMessageA(stepper, kDragStepMsg, 0, 0);
    uint32_t effect = 3;  // copy and move allowed
    int32_t result = windows->DoDragDrop(nullptr, nullptr, &effect, nullptr);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(target.Summary(), c.calls);
    EXPECT_EQ(GetCapture(), nullptr);
    if (c.quit) {
      // The quit is left for the program's own loop, with its code.
      MSG quit{};
      EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
      EXPECT_EQ(quit.wParam, 5u);
      ui::MouseUp(to);
    }
    if (c.escape) {
      ui::KeyUp(VK_ESCAPE);
      ui::MouseUp(to);
    }
    g_dragSteps.clear();
    ui::Pump();
    windows->UnregisterWindow(targetWindow);
  }
}

// A drag from the press point to a point well inside the target window, with Control held from
// before the press when asked; `during` runs a few rounds after the move, before the release.
void PlanDrag(POINT from, POINT to, bool ctrl, std::function<void()> during = {}) {
  if (ctrl) ui::KeyDown(VK_CONTROL);
  ui::MouseMove(from);
  ui::Pump();
  ui::MouseDown(from);
  g_dragSteps.clear();
  g_dragNext = 0;
  g_dragSteps.push_back([to] { ui::MouseMove(to); });
  for (int i = 0; i < 3; ++i) g_dragSteps.push_back([] {});
  if (during) g_dragSteps.push_back(during);
  g_dragSteps.push_back([to] { ui::MouseUp(to); });
  g_dragPosted = true;
  PostMessageA(g_dragStepper, kDragStepMsg, 0, 0);
}

struct AllowedCase {
  const char* name;
  uint32_t allowed;
  bool ctrl;
  int answer;  // the target's answer (-1: what it gets)
  uint32_t effect;
  std::vector<std::string> calls;
};

TEST_F(DragTest, TheEffectStaysWithinWhatTheSourceAllows) {
  const AllowedCase cases[] = {
      {"copy only, without Control: a copy", 1, false, -1, 1, {"enter 1", "over 1", "drop 1"}},
      {"move only, with Control: a move", 2, true, -1, 2, {"enter 2", "over 2", "drop 2"}},
      {"both, with Control: a copy", 3, true, -1, 1, {"enter 3", "over 1", "drop 1"}},
      {"copy only, the target answering move: none", 1, false, 2, 0, {"enter 1", "over 1", "drop 0"}},
      {"move only, the target answering both: the move", 2, false, 3, 2, {"enter 2", "over 2", "drop 2"}},
  };
  for (const AllowedCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTarget target;
    target.answer = c.answer;
    windows->RegisterWindow(targetWindow, &target);
    PlanDrag({400, 375}, {420, 380}, c.ctrl);
    uint32_t effect = c.allowed;
    EXPECT_EQ(windows->DoDragDrop(nullptr, nullptr, &effect, nullptr), kQuillOk);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(target.Summary(), c.calls);
    if (c.ctrl) ui::KeyUp(VK_CONTROL);
    g_dragSteps.clear();
    ui::Pump();
    windows->UnregisterWindow(targetWindow);
  }
}

// The edit panes' drags show the editor library's cursors: 740 for a move, 741 for a copy (and
// alone for text that only copies), 743 for a debugging drag that only moves.
TEST_F(DragTest, APaneDragShowsTheEditorsCursors) {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  for (int id : {740, 741, 743}) {
    SCOPED_TRACE(id);
    EXPECT_NE(LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(id)), nullptr);
    EXPECT_NE(edpdrag::cPaneDropSource::Load(id), arrow);
  }
  // The library's other cursors: no-drop, the two splitter bars, its own, context help.
  for (int id : {667, 668, 669, 742, 800}) {
    SCOPED_TRACE(id);
    EXPECT_NE(LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(id)), nullptr);
  }
  EXPECT_EQ(NoDropCursor(), LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(667)));
  edpdrag::cPaneDropSource refused(740, 741);
  refused.GiveFeedback(0);
  EXPECT_EQ(GetCursor(), NoDropCursor());
  struct Case {
    const char* name;
    int move, copy;
    uint32_t allowed;
    bool ctrl;
    int shown;
  } cases[] = {
      {"text moved", 740, 741, 3, false, 740},
      {"text copied with Control", 740, 741, 3, true, 741},
      {"a read-only file's text, which only copies", 741, 741, 1, false, 741},
      {"a debugging drag, which only moves, with Control", 743, 0, 2, true, 743},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTarget target;
    windows->RegisterWindow(targetWindow, &target);
    HCURSOR during = nullptr;
    PlanDrag({400, 375}, {420, 380}, c.ctrl, [&during] { during = GetCursor(); });
    edpdrag::cPaneDropSource source(c.move, c.copy);
    uint32_t effect = c.allowed;
    EXPECT_EQ(windows->DoDragDrop(nullptr, &source, &effect, nullptr), kQuillOk);
    EXPECT_EQ(during, edpdrag::cPaneDropSource::Load(c.shown));
    if (c.ctrl) ui::KeyUp(VK_CONTROL);
    g_dragSteps.clear();
    ui::Pump();
    windows->UnregisterWindow(targetWindow);
  }
}

TEST_F(DragTest, WithoutAMainWindowNothingIsCaptured) {
  AssertCatcher reports;
  windows->SetMainWindow(nullptr);
  uint32_t effect = 3;
  EXPECT_EQ(windows->DoDragDrop(nullptr, nullptr, &effect, nullptr), kQuillFailed);
  EXPECT_TRUE(reports.saw("winman", 212));
  EXPECT_EQ(GetCapture(), nullptr);
}

class RecordingTracker : public cDragTracker {
 public:
  void BeginDrag(POINT p, int) override { calls.push_back("begin " + Pt(p)); }
  void DragChanged(POINT p, int, int) override { calls.push_back("changed " + Pt(p)); }
  void DragMoved(POINT p, int, int) override { calls.push_back("moved " + Pt(p)); }
  void EndDrag(POINT p, int) override { calls.push_back("end " + Pt(p)); }
  void Cancel() override { calls.push_back("cancel"); }
  static std::string Pt(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  std::vector<std::string> calls;
};

TEST_F(DragTest, ATrackerReportsClientPointsAndChangesOnlyWhenThePointMoves) {
  struct sCase {
    const char* name;
    std::vector<POINT> moves;  // posted to the target window, in its client coordinates
    std::vector<std::string> calls;
    bool quit = false;  // the program's quit message comes instead of the release
  } cases[] = {
      {"no move", {}, {"begin 10,20", "end 10,20"}},
      // The program ends during the drag: it is given up, with no end where it was.
      {"a quit", {{40, 30}}, {"begin 10,20", "moved 40,30", "changed 40,30", "cancel"}, true},
      {"the same point three times",
       {{40, 30}, {40, 30}, {40, 30}},
       {"begin 10,20", "moved 40,30", "changed 40,30", "moved 40,30", "moved 40,30", "end 40,30"}},
      {"back to the start", {{11, 20}, {10, 20}}, {"begin 10,20", "moved 11,20", "changed 11,20", "moved 10,20",
                                                   "changed 10,20", "end 10,20"}},
  };
  // The target's client area starts at its window's top-left corner (300, 300).
  const POINT p{310, 320};
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui::MouseMove(p);
    ui::MouseDown(p);
    ui::Pump();
    g_dragSteps.clear();
    g_dragNext = 0;
    for (POINT m : c.moves)
      g_dragSteps.push_back([this, m] { PostMessageA(targetWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m.x, m.y)); });
    if (c.quit)
      g_dragSteps.push_back([] { PostQuitMessage(4); });
    else
      g_dragSteps.push_back([p] { ui::MouseUp(p); });
    g_dragPosted = true;
    PostMessageA(stepper, kDragStepMsg, 0, 0);
    RecordingTracker tracker;
    tracker.Track(targetWindow);
    EXPECT_EQ(tracker.calls, c.calls);
    EXPECT_EQ(GetCapture(), nullptr);
    if (c.quit) {
      MSG quit{};
      EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
      EXPECT_EQ(quit.wParam, 4u);
      ui::MouseUp(p);
    }
    g_dragSteps.clear();
    ui::Pump();
  }
}

TEST(CompactPathTest, InnerDirectoriesGiveWayToTheEllipsis) {
  struct sCase {
    const char* path;
    int max, caseMode, drive;
    const char* result;
  } cases[] = {
      // Whole directories only: "three" does not fit in 16, a piece of it is no directory.
      {"C:\\one\\two\\three\\file.c", 16, 0, 1, "C:\\...\\file.c"},
      {"C:\\one\\two\\three\\file.c", 19, 0, 1, "C:\\...\\three\\file.c"},
      {"C:\\one\\two\\three\\file.c", 22, 0, 1, "C:\\...\\three\\file.c"},
      {"C:\\one\\two\\three\\file.c", 13, 0, 1, "C:\\...\\file.c"},
      {"C:\\one\\two\\three\\file.c", 10, 0, 1, "C:\\...\\file.c"},
      {"C:\\one\\two\\three\\file.c", 40, 0, 1, "C:\\one\\two\\three\\file.c"},
      {"C:\\one\\two\\three\\file.c", 0, 0, 1, "C:\\one\\two\\three\\file.c"},
      {"C:\\file.c", 5, 0, 1, "C:\\file.c"},
      {"nofolders.c", 5, 0, 0, "nofolders.c"},
      {"\\one\\two\\three\\file.c", 10, 0, 1, "\\one\\two\\three\\file.c"},
      {"\\one\\two\\three\\file.c", 10, 0, 0, "\\...\\file.c"},
      {"C:\\ab\\file.txt", 10, 0, 1, "C:\\ab\\file.txt"},
      {"C:\\abc\\file.txt", 10, 0, 1, "C:\\...\\file.txt"},
      {"C:\\One\\Two\\Three\\File.c", 13, 1, 1, "c:\\...\\file.c"},
      {"C:\\One\\Two\\Three\\File.c", 13, 2, 1, "C:\\...\\FILE.C"},
      {"", 3, 0, 0, ""},
  };
  for (const sCase& c : cases) {
    cStr path(c.path);
    cStr& same = CompactPath(path, c.max, c.caseMode, c.drive);
    EXPECT_EQ(&same, &path);
    EXPECT_STREQ(static_cast<const char*>(path), c.result) << c.path << " max " << c.max;
  }
}

TEST(CenterWindowTest, TheWindowIsCentredAcrossAndItsTopScaledToTwoThirds) {
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 5, 5, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  CenterWindowOver(w, nullptr);
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, screen.right / 2 - 100);
  EXPECT_EQ(r.top, ((screen.bottom / 2 - 50) * 66) / 100);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 100);
  CenterWindowOver(nullptr, nullptr);  // nothing to move
  DestroyWindow(w);
}

std::string R3(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST_F(ViewsTest, TheStatusBarSitsOnItsEdgeWithTheFieldsRightAligned) {
  c3DStatusAccessory accessory(nullptr, nullptr);
  const int bh = accessory.BarHeight();
  ASSERT_GT(bh, 1);
  const int32_t widths[] = {40, 60, 0};
  accessory.SetFields(widths);
  EXPECT_EQ(accessory.FieldLeft(0), -106);
  EXPECT_EQ(accessory.FieldLeft(1), -60);
  accessory.SetFrameRect({0, 0, 300, 200});
  struct sCase {
    int position;
    RECT bar, client;
  } cases[] = {
      {2, {0, 200 - bh, 300, 200}, {0, 0, 300, 200 - bh}},
      {1, {0, 0, 300, bh}, {0, bh, 300, 200}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.position);
    accessory.SetBarPosition(c.position);
    accessory.SetFrameRect({0, 0, 300, 200});
    const RECT bar = accessory.BarRect();
    EXPECT_EQ(R3(bar), R3(c.bar));
    EXPECT_EQ(R3(accessory.InnerRect()), R3(RECT{2, bar.top + 1, 298, bar.bottom - 1}));
    EXPECT_EQ(R3(accessory.FieldRect(0)), R3(RECT{192, bar.top + 1, 232, bar.bottom - 1}));
    EXPECT_EQ(R3(accessory.FieldRect(1)), R3(RECT{238, bar.top + 1, 298, bar.bottom - 1}));
    EXPECT_EQ(R3(accessory.TitleRect()), R3(RECT{2, bar.top + 1, 186, bar.bottom - 1}));
    EXPECT_EQ(R3(accessory.ClientArea()), R3(c.client));
    RECT view = c.client;
    InflateRect(&view, -1, -1);
    EXPECT_EQ(R3(accessory.ViewArea()), R3(view));
  }
  accessory.SetFramed(0);
  EXPECT_EQ(R3(accessory.ViewArea()), R3(accessory.ClientArea()));
  accessory.SetBarPosition(0);
  EXPECT_EQ(R3(accessory.ClientArea()), "0,0,300,200");
  EXPECT_EQ(accessory.Click(10, 10), 0);
}

TEST_F(ViewsTest, TheStatusBarPaintsSunkenBoxesAndTheTitleCanGoToTheCaption) {
  HWND frame = CreateWindowExA(0, "PvTestView", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  c3DStatusAccessory accessory(frame, nullptr);
  const int32_t widths[] = {40, 60, 0};
  accessory.SetFields(widths);
  accessory.SetBarPosition(2);
  accessory.SetFrameRect({0, 0, 300, 200});
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH white = CreateSolidBrush(0x00FFFFFF);
  RECT all{0, 0, 300, 200};
  FillRect(dc, &all, white);
  DeleteObject(white);
  accessory.Paint(dc);
  auto* scheme = static_cast<iColorScheme*>(GetAppInterface(kIidColorSchemeId));
  ASSERT_NE(scheme, nullptr);
  const RECT field = accessory.FieldRect(1);
  const RECT bar = accessory.BarRect();
  // The widened field box: dark top-left, light bottom-right; the gap between boxes is the face.
  EXPECT_EQ(GetPixel(dc, field.left - 2, field.top - 1), scheme->GetColor16());
  EXPECT_EQ(GetPixel(dc, field.right + 1, field.bottom), scheme->GetColor15());
  EXPECT_EQ(GetPixel(dc, field.left - 4, bar.top + bar.bottom / 2 - bar.top / 2), scheme->GetColor14());
  // The client area's sunken frame: its top-left corner in the settable shadow colour.
  EXPECT_EQ(GetPixel(dc, 0, 0), scheme->GetColor1());
  EXPECT_EQ(GetPixel(dc, 299, accessory.ClientArea().bottom - 1), scheme->GetColor2());
  scheme->Release();
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);

  accessory.SetCaptionMode(true);
  accessory.SetTitle("Classes");
  char caption[32] = {};
  GetWindowTextA(frame, caption, sizeof caption);
  EXPECT_STREQ(caption, "Classes");
  DestroyWindow(frame);
}

TEST_F(ViewsTest, TheClassFrameTreeTilesTheManagerWindowAndKeepsItsRatiosOnResize) {
  cPaneManager manager;
  ASSERT_TRUE(manager.CreatePaneWindow(desk, 1));
  MoveWindow(manager.Window(), 0, 0, 408, 413, TRUE);
  auto pane = [&](const char* title, bool bottom) {
    auto* view = new TestView(kViewText);
    auto* p = new cViewPane(&manager, view);
    view->Init(manager.Window(), nullptr);
    p->SetTitle(title);
    p->SetBarPosition(bottom);
    return p;
  };
  cViewPane* classes = pane("Classes", false);
  cViewPane* members = pane("Members", false);
  cViewPane* source = pane("Source", true);
  RECT area;
  manager.GetRect(area);
  EXPECT_EQ(R3(area), "4,4,404,409");
  auto* top = new cSideSplit({4, 4, 404, 205}, classes, members);
  auto* stack = new cStackSplit(area, top, source);
  manager.ReplaceChild(nullptr, stack);
  manager.Recalc(true);
  const int bh = classes->Accessory()->BarHeight();
  auto windowOf = [](cViewPane* p) {
    RECT r;
    GetWindowRect(p->View()->GetWindow(), &r);
    return R3(r);
  };
  EXPECT_EQ(R3(stack->Bar()), "4,205,404,210");
  EXPECT_EQ(R3(top->Bar()), "202,4,207,205");
  // The views lie inside their panes, a pixel in from the status bar and the other edges.
  EXPECT_EQ(windowOf(classes), R3(RECT{5, 5 + bh, 201, 204}));
  EXPECT_EQ(windowOf(members), R3(RECT{208, 5 + bh, 403, 204}));
  EXPECT_EQ(windowOf(source), R3(RECT{5, 211, 403, 408 - bh}));
  EXPECT_EQ(manager.PaneAt({300, 300}), source);
  EXPECT_EQ(manager.SplitterAt({100, 207}), stack);
  // A picture of the frame to look at (QUILL_SNAPSHOTS names the folder).
  const int32_t widths[] = {40, 60, 0};
  source->Accessory()->SetFields(widths);
  source->Accessory()->SetField("Ln 12", 0);
  source->Accessory()->SetField("Col 4", 1);
  InvalidateRect(manager.Window(), nullptr, TRUE);
  ui::Pump();
  const char* env = std::getenv("QUILL_SNAPSHOTS");
  const std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
  mkdir(dir.c_str(), 0755);
  EXPECT_TRUE(ui::SnapshotWindow(manager.Window(), dir + "/split-frame.png"));
  uint32_t stamp = 99;
  EXPECT_EQ(manager.MostRecentPane(stamp), source);  // no view activated: the last pane
  // A wider window keeps the halves.
  MoveWindow(manager.Window(), 0, 0, 808, 413, TRUE);
  EXPECT_EQ(R3(top->Bar()), "402,4,407,205");
  EXPECT_EQ(windowOf(members), R3(RECT{408, 5 + bh, 803, 204}));
  // Colour changes repaint the frame; other changes do not.
  ui::Pump();
  auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId));
  ASSERT_NE(holder, nullptr);
  RECT dirty{};
  holder->BroadcastChange(2);
  EXPECT_FALSE(GetUpdateRect(manager.Window(), &dirty, FALSE));
  holder->BroadcastChange(1);
  EXPECT_TRUE(GetUpdateRect(manager.Window(), &dirty, FALSE));
  holder->Release();
  // Closing a pane gives its place to its sibling.
  delete members;
  EXPECT_EQ(stack->First(), classes);
  EXPECT_EQ(classes->Parent(), stack);
}

}  // namespace

// ---- the scrolling drop target ----

namespace {

std::vector<std::string> g_pvScrolls;
LRESULT CALLBACK PvScrollProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HSCROLL || msg == WM_VSCROLL)
    g_pvScrolls.push_back(std::string(msg == WM_HSCROLL ? "h" : "v") + (wp == SB_LINEUP ? " up" : " down"));
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A view's drop target that accepts everything, scrolling its window.
class PvScrollingTarget final : public cScrollingDropTarget {
 public:
  explicit PvScrollingTarget(HWND window) {
    m_window = window;
    m_autoScroll = true;
  }
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = this;
    return kQuillOk;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t DragEnter(iUnknown* data, POINT point, uint32_t* effect) override {
    cScrollingDropTarget::DragEnter(data, point, effect);
    m_accepting = true;
    *effect = 2;
    return kQuillOk;
  }
};

}  // namespace

// A drag resting in an edge band scrolls one line after 200 ms, then every 50 ms; another band
// starts the delay again; a corner is its vertical band; outside the bands nothing scrolls.
TEST(ScrollingDropTarget, EdgeBandsScrollAfterTheDelayThenRepeat) {
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PvScrollProc;
  wc.lpszClassName = "PvScrollView";
  RegisterClassA(&wc);
  // Client area (0,0)-(200,100) at screen (100,100).
  HWND view = CreateWindowExA(0, "PvScrollView", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  PvScrollingTarget target(view);
  uint32_t effect = 3;
  target.DragEnter(nullptr, POINT{150, 150}, &effect);
  struct Step {
    ULONGLONG advance;  // ms before the move
    POINT client;
    int32_t zone;
    const char* scrolled;  // what the step sent, "" nothing
  };
  const Step steps[] = {
      {0, {100, 50}, 0, ""},         // the middle
      {0, {5, 50}, 1, ""},           // 5 px inside the left edge: the delay starts
      {150, {5, 50}, 1, ""},         // not yet 200 ms
      {60, {6, 50}, 1, "h up"},      // 210 ms in the band
      {30, {6, 50}, 1, ""},          // 30 ms after the scroll
      {30, {6, 50}, 1, "h up"},      // 60 ms: every 50 ms from here
      {0, {100, 3}, 3, ""},          // the top band: the delay starts again
      {100, {100, 3}, 3, ""},
      {110, {100, 3}, 3, "v up"},
      {0, {195, 95}, 4, ""},         // the bottom-right corner is the bottom band
      {201, {195, 95}, 4, "v down"},
      {0, {194, 50}, 2, ""},         // right band
      {201, {194, 50}, 2, "h down"},
      {0, {188, 50}, 0, ""},         // just inside the bands
      {300, {250, 50}, 0, ""},       // outside the window
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.client.x) + "," + std::to_string(s.client.y));
    pf::clock::Advance(s.advance);
    g_pvScrolls.clear();
    effect = 2;
    EXPECT_EQ(target.DragOver(POINT{100 + s.client.x, 100 + s.client.y}, &effect), kQuillOk);
    EXPECT_EQ(target.Zone(), s.zone);
    EXPECT_EQ(effect, 2u);
    std::string sent;
    for (const std::string& one : g_pvScrolls) sent += one;
    EXPECT_EQ(sent, s.scrolled);
  }
  EXPECT_EQ(target.DragLeave(), kQuillOk);
  EXPECT_EQ(target.Zone(), 0);
  DestroyWindow(view);
  pf::clock::UseReal();
}
