// Tests of the editor library's host parts in process: interfaces by id in both modes, interface
// clients, the modal state and the pump, the application's switches, message boxes and macro
// commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apphost.h"
#include "edvwcmds.h"
#include "edappcom.h"
#include "browcom.h"
#include "brdoccom.h"
#include "brappcom.h"
#include "agent.h"
#include "relay.h"
#include "textview_testkit.h"
#include "viewpup.h"
#include "appobj.h"
#include "brappobj.h"
#include "hostrec_testkit.h"
#include "appevents.h"
#include "keymgr.h"
#include "macroman.h"
#include "quillcomp.h"
#include "verbexec.h"
#include "browapp.h"
#include "pfi/journal.h"
#include "pfi/msgbox_driver.h"
#include "pfi/uidriver.h"
#include "errorman.h"
#include <ctl3d.h>

#include "displayhelp.h"
#include "eddlgs.h"
#include "edfiledlg.h"
#include "edsearch.h"
#include "filekinds.h"
#include "filelock.h"
#include "ntfyhold.h"
#include "optman.h"
#include "histlist.h"
#include "pf/module.h"
#include "pftest.h"
#include "linemarks.h"
#include "ededit.h"
#include "edbuffer.h"
#include "linesrv.h"
#include "pvaccy.h"
#include "selmem.h"
#include "testutil.h"
#include "verbtset.h"
#include "yield.h"

namespace {

// ---- interfaces by id ----

struct QiCase {
  uint16_t id;
  int32_t standalone;
  int32_t hosted;
};

constexpr int32_t kOk = 0;
constexpr int32_t kUnknown = static_cast<int32_t>(0x80000004u);

const QiCase kQiCases[] = {
    {1, kOk, kOk},   {3, kOk, kOk},   {4, kUnknown, kOk}, {6, kOk, kOk},   {7, kOk, kOk},   {13, kOk, kOk},
    {14, kOk, kOk},  {15, kOk, kOk},  {17, kOk, kOk},     {18, kOk, kOk},  {19, kOk, kOk},  {22, kOk, kOk},
    {23, kOk, kOk},  {24, kOk, kOk},  {27, kOk, kOk},     {28, kOk, kOk},  {32, kOk, kOk},  {33, kOk, kOk},
    {34, kOk, kOk},  {36, kOk, kOk},  {37, kOk, kOk},     {38, kOk, kOk},  {40, kOk, kOk},  {43, kOk, kOk},
    {44, kOk, kOk},  {46, kUnknown, kOk}, {47, kOk, kOk}, {48, kOk, kOk},  {50, kOk, kOk},  {52, kOk, kOk},
    {54, kOk, kOk},  {56, kOk, kOk},  {57, kOk, kOk},     {59, kOk, kOk},  {62, kOk, kOk},  {63, kOk, kOk},
};

int32_t ExpectedFor(uint16_t id, bool hosted) {
  for (const QiCase& c : kQiCases)
    if (c.id == id) return hosted ? c.hosted : c.standalone;
  return kUnknown;
}

void ReleaseBridgeInterfaces() {
  HMODULE bridge = GetModuleHandleA("liaison");
  auto destroy = bridge ? reinterpret_cast<void (*)()>(GetProcAddress(bridge, "DestroyLiaison")) : nullptr;
  if (destroy) destroy();
}

class QueryInterfaceTest : public testing::TestWithParam<bool> {};

TEST_P(QueryInterfaceTest, EveryIdAnswersAsItsModeSays) {
  bool hosted = GetParam();
  hostkit::cScope host;
  AssertCatcher reports;
  {
    cBrowserAppObject app(hosted);
    for (int id = 0; id <= 120; ++id) {
      SCOPED_TRACE("id " + std::to_string(id));
      void* out = reinterpret_cast<void*>(1);
      int32_t status = app.QueryInterface(static_cast<uint16_t>(id), &out);
      EXPECT_EQ(status, ExpectedFor(static_cast<uint16_t>(id), hosted));
      if (status == kOk) {
        ASSERT_NE(out, nullptr);
        static_cast<iUnknown*>(out)->Release();
      } else {
        EXPECT_EQ(out, nullptr);
      }
    }
    // Id 1 and the tear-off of 28 are the application object itself for counting.
    uint32_t before = app.RefCount();
    void* commands = GetAppInterface(28);
    EXPECT_EQ(app.RefCount(), before + 1);
    static_cast<iUnknown*>(commands)->Release();
    // The editor core's own lookup adds no reference; the application object adds exactly one.
    iUnknown* buffers = static_cast<iUnknown*>(GetAppInterface(32));
    ASSERT_NE(buffers, nullptr);
    uint32_t held = buffers->AddRef() - 1;
    buffers->Release();
    EXPECT_EQ(held, hosted ? 2u : 1u);  // hosted: the bridge holds one too
    buffers->Release();
    if (hosted) ReleaseBridgeInterfaces();
  }
  EXPECT_EQ(reports.count(), 0u);  // unknown ids, and 4 and 46 standalone, report nothing
  EXPECT_EQ(GetAppInterface(1), nullptr);  // the destroyed object is no longer registered
}

INSTANTIATE_TEST_SUITE_P(BothModes, QueryInterfaceTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Hosted" : "Standalone"; });

}  // namespace

// Takes one component field away and puts it back, as a component that was never built.
class cBrowserAppObjectProbe {
 public:
  template <class T>
  static void WithoutField(T*& field, const std::function<void()>& check) {
    T* kept = field;
    field = nullptr;
    check();
    field = kept;
  }
  static void ForEachField(cBrowserAppObject& app, const std::function<void(uint16_t, std::function<void(const std::function<void()>&)>)>& run) {
    auto each = [&](uint16_t id, auto*& field) {
      run(id, [&field](const std::function<void()>& check) { WithoutField(field, check); });
    };
    each(13, app.m_appWindowSet);
    each(44, app.m_windowManager);
    each(14, app.m_executor);
    each(28, app.m_appCommands);
    each(48, app.m_fileOpenPath);
    each(6, app.m_colorScheme);
    each(7, app.m_fontStyles);
    each(18, app.m_macros);
    each(22, app.m_recorder);
    each(19, app.m_scriptEngine);
    each(23, app.m_keyStates);
    each(17, app.m_appEvents);
    each(15, app.m_messages);
    each(24, app.m_sysOptions);
    each(40, app.m_adviseHolder);
    each(36, app.m_memberOptions);
    each(37, app.m_classOptions);
    each(38, app.m_hierOptions);
    each(34, app.m_confirmOptions);
    each(43, app.m_fileLocks);
    each(33, app.m_hostServices);
    each(50, app.m_helpServices);
    each(3, app.m_appAgent);
    each(52, app.m_modalState);
    each(59, app.m_classWizard);
    each(62, app.m_browserMarks);
    each(47, app.m_stdDirs);
  }
};

namespace {

// A known id whose component is missing is reported once at its source line and refused with
// 0x80000008; the ids the editor core answers do not depend on the object's fields, and 4 and 46
// without their components are unrecognised in standalone mode (no report).
TEST(QueryInterfaceTest, AKnownIdWithoutItsComponentIsAnUninitializedAggregate) {
  AssertCatcher reports;
  cBrowserAppObject app(false);
  cBrowserAppObjectProbe::ForEachField(app, [&](uint16_t id, std::function<void(const std::function<void()>&)> without) {
    SCOPED_TRACE("id " + std::to_string(id));
    without([&] {
      reports.clear();
      void* out = reinterpret_cast<void*>(1);
      EXPECT_EQ(app.QueryInterface(id, &out), static_cast<int32_t>(0x80000008u));
      EXPECT_EQ(out, nullptr);
      ASSERT_EQ(reports.count(), 1u);
      EXPECT_TRUE(reports.saw("brappobj", 426));
      EXPECT_EQ(GetAppInterface(id), nullptr);
    });
    // Put back, the id answers again with no report.
    reports.clear();
    void* out = nullptr;
    EXPECT_EQ(app.QueryInterface(id, &out), kOk);
    if (out) static_cast<iUnknown*>(out)->Release();
    EXPECT_EQ(reports.count(), 0u);
  });
  reports.clear();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(app.QueryInterface(4, &out), kUnknown);
  EXPECT_EQ(app.QueryInterface(46, &out), kUnknown);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(reports.count(), 0u);
}

// ---- interface clients ----

class CountingObject : public iUnknown {
 public:
  explicit CountingObject(uint16_t answers) : m_answers(answers) {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id != m_answers) {
      *out = nullptr;
      return kUnknown;
    }
    ++refs;
    *out = this;
    return kOk;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  int refs = 0;

 private:
  uint16_t m_answers;
};

class RecordingClient : public cAppClient {
 public:
  std::vector<std::string> events;
  void* first = nullptr;
  void* second = nullptr;
  CountingObject* source = nullptr;

 protected:
  void OnConnect() override { events.push_back(std::string("connect ") + (first ? "filled" : "empty")); }
  void OnDisconnect() override { events.push_back("disconnect refs=" + std::to_string(source->refs)); }
};

TEST(AppClientTest, FillsFromSourcesAndReleasesAfterOnDisconnect) {
  AssertCatcher reports;
  CountingObject source(9);
  RecordingClient client;
  client.source = &source;
  EXPECT_EQ(client.RequireInterface(&client.first, 9, &source), 0);
  EXPECT_EQ(client.RequireInterface(&client.second, 10, &source), 1);  // the source refuses
  client.Connect();
  EXPECT_EQ(client.first, &source);
  EXPECT_EQ(client.second, nullptr);
  EXPECT_EQ(source.refs, 1);
  client.Disconnect();
  EXPECT_EQ(client.first, nullptr);
  EXPECT_EQ(source.refs, 0);
  EXPECT_EQ(client.events, (std::vector<std::string>{"connect filled", "disconnect refs=1"}));
  EXPECT_EQ(reports.count(), 0u);
}

TEST(AppClientTest, MisuseIsReportedAndTheOperationGoesOn) {
  AssertCatcher reports;
  CountingObject source(9);
  void* holder = nullptr;
  cAppClient client;
  client.Connect();
  client.RequireInterface(&holder, 9, &source);
  EXPECT_TRUE(reports.saw("appobj", 140));
  client.Connect();
  EXPECT_TRUE(reports.saw("appobj", 74));
  EXPECT_EQ(holder, &source);
  client.Disconnect();
  EXPECT_EQ(source.refs, 0);
  reports.clear();
  client.Disconnect();
  EXPECT_TRUE(reports.saw("appobj", 103));
}

TEST(AppClientTest, DestroyedWhileConnectedReports) {
  AssertCatcher reports;
  CountingObject source(9);
  void* holder = nullptr;
  {
    cAppClient client;
    client.RequireInterface(&holder, 9, &source);
    client.Connect();
  }
  EXPECT_TRUE(reports.saw("appobj", 62));
}

// ---- modal state and pump ----

int g_setFocusSeen = 0;
int g_kickIdleSeen = 0;

LRESULT CALLBACK TestWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETFOCUS) ++g_setFocusSeen;
  if (msg == 0x036A) ++g_kickIdleSeen;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND MakeWindow(const char* cls, HWND owner, DWORD style) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TestWndProc;
  wc.lpszClassName = cls;
  RegisterClassA(&wc);
  return CreateWindowExA(0, cls, cls, WS_OVERLAPPED | style, 10, 10, 200, 100, owner, nullptr, nullptr, nullptr);
}

void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST(ModalStateTest, NestedPhasesDisableOwnedWindowsOnceAndTheLastEndActivates) {
  HWND top = MakeWindow("QtTop", nullptr, WS_VISIBLE);
  HWND minimized = MakeWindow("QtMin", top, WS_VISIBLE | WS_MINIMIZE);
  HWND owned = MakeWindow("QtOwned", top, WS_VISIBLE);
  HWND hidden = MakeWindow("QtHidden", top, 0);
  HWND debugger = MakeWindow("ZIRA21_DebuggerDialog", top, WS_VISIBLE);
  SetActiveWindow(top);
  g_yield.m_topWindow = top;
  MSG current = {};
  cModalState modal(&current);
  Drain();
  g_setFocusSeen = 0;

  modal.BeginModal();
  modal.BeginModal();
  EXPECT_EQ(modal.IsModal(), 1);
  EXPECT_FALSE(IsWindowEnabled(owned));
  EXPECT_FALSE(IsWindowEnabled(minimized));
  EXPECT_FALSE(IsWindowEnabled(top));  // the top window itself, as it is not the main window
  EXPECT_TRUE(IsWindowEnabled(hidden));
  EXPECT_TRUE(IsWindowEnabled(debugger));
  Drain();
  EXPECT_EQ(g_setFocusSeen, 1);  // once: the nested phase disables nothing again

  modal.EndModal();
  EXPECT_FALSE(IsWindowEnabled(owned));
  modal.EndModal();
  EXPECT_EQ(modal.IsModal(), 0);
  EXPECT_TRUE(IsWindowEnabled(owned));
  EXPECT_TRUE(IsWindowEnabled(top));
  EXPECT_EQ(GetActiveWindow(), owned);  // not the minimized one, not the debugger dialog

  // An end without a begin still enables and activates.
  EnableWindow(owned, FALSE);
  modal.EndModal();
  EXPECT_TRUE(IsWindowEnabled(owned));

  for (HWND w : {debugger, hidden, owned, minimized, top}) DestroyWindow(w);
  g_yield.m_topWindow = nullptr;
}

TEST(ModalStateTest, PumpOneDropsTheIdleMessageAndAnswersOneWhenEmpty) {
  HWND w = MakeWindow("QtPump", nullptr, 0);
  Drain();
  MSG current = {};
  cModalState modal(&current);
  g_kickIdleSeen = 0;
  PostMessageA(w, 0x036A, 0, 0);
  EXPECT_EQ(modal.PumpOne(), 0);
  EXPECT_EQ(current.message, 0x036Au);
  EXPECT_EQ(g_kickIdleSeen, 0);
  EXPECT_EQ(modal.PumpOne(), 1);
  DestroyWindow(w);
}

// A drag or a parse pumps here: the quit it takes is put back for the program's own loop.
TEST(ModalStateTest, PumpOnePutsTheQuitBack) {
  Drain();
  cModalState modal(nullptr);
  PostQuitMessage(9);
  EXPECT_EQ(modal.PumpOne(), 0);
  MSG quit{};
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 9u);
  EXPECT_EQ(modal.PumpOne(), 1);
}

TEST(PumpTest, SuspendedPumpDispatchesNothingAndAQuitIsReportedAndKept) {
  HWND w = MakeWindow("QtPump2", nullptr, 0);
  Drain();
  AssertCatcher reports;
  g_kickIdleSeen = 0;
  PostMessageA(w, 0x036A, 0, 0);
  g_yield.m_suspend = 1;
  EXPECT_TRUE(g_yield.Pump());
  EXPECT_EQ(g_kickIdleSeen, 0);
  g_yield.m_suspend = 0;
  EXPECT_TRUE(g_yield.Pump());
  EXPECT_EQ(g_kickIdleSeen, 1);
  MSG peek;
  EXPECT_FALSE(PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));  // the pump never waits

  PostQuitMessage(3);
  EXPECT_FALSE(g_yield.Pump());
  EXPECT_TRUE(reports.saw("yield", 25));
  MSG quit;
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(quit.wParam, 3u);
  DestroyWindow(w);
}

int g_paintsSeen = 0;
LRESULT CALLBACK PaintWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wp, lp);
  ++g_paintsSeen;
  if (GetWindowLongPtrA(hwnd, GWLP_USERDATA)) {  // a well-behaved window validates itself
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
  }
  return 0;
}

TEST(PumpTest, PaintPumpDispatchesPendingPaintsAndStopsAtAWindowThatNeverValidates) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PaintWndProc;
  wc.lpszClassName = "QtPaint";
  RegisterClassA(&wc);
  HWND good = CreateWindowExA(0, "QtPaint", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND stubborn = CreateWindowExA(0, "QtPaint", "", WS_OVERLAPPED | WS_VISIBLE, 60, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(good, GWLP_USERDATA, 1);
  SetWindowLongPtrA(stubborn, GWLP_USERDATA, 1);
  Drain();
  HWND w = MakeWindow("QtPaintOther", nullptr, 0);
  g_kickIdleSeen = 0;
  PostMessageA(w, 0x036A, 0, 0);

  // Validating windows: each painted once, and the other messages left waiting.
  InvalidateRect(good, nullptr, FALSE);
  g_paintsSeen = 0;
  cYield::PumpPaintMessages();
  EXPECT_EQ(g_paintsSeen, 1);
  EXPECT_EQ(g_kickIdleSeen, 0);
  MSG peek;
  EXPECT_FALSE(PeekMessageA(&peek, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));

  // A window that never validates is asked again and again, but the pump comes back.
  SetWindowLongPtrA(stubborn, GWLP_USERDATA, 0);
  InvalidateRect(stubborn, nullptr, FALSE);
  g_paintsSeen = 0;
  cYield::PumpPaintMessages();
  EXPECT_EQ(g_paintsSeen, 256);
  SetWindowLongPtrA(stubborn, GWLP_USERDATA, 1);
  Drain();
  EXPECT_EQ(g_kickIdleSeen, 1);
  for (HWND x : {w, stubborn, good}) DestroyWindow(x);
}

// ---- agents ----

class PingMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(PingMsg)
 public:
  std::vector<std::string> seen;
};
QUILL_DEFINE_MSG_CLASS(PingMsg)

class DerivedPingMsg : public PingMsg {
  QUILL_DECLARE_MSG_CLASS(DerivedPingMsg)
};
QUILL_DEFINE_MSG_CLASS(DerivedPingMsg)

int g_agentsDeleted = 0;

class NamedAgent : public cAgent {
 public:
  NamedAgent(std::string n, bool takes = false, bool upRelay = false, bool downRelay = false)
      : name(std::move(n)), takes(takes) {
    m_upRelay = upRelay;
    m_downRelay = downRelay;
  }
  ~NamedAgent() override { ++g_agentsDeleted; }
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnPing(cAgentMessage* m) {
    static_cast<PingMsg*>(m)->seen.push_back(name);
    return takes ? 1 : 0;
  }
  std::string name;
  bool takes;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry NamedAgent::entries[] = {{&PingMsg::classRecord, static_cast<tAgentHandler>(&NamedAgent::OnPing)},
                                              {nullptr, nullptr}};
const sAgentMessageMap NamedAgent::map = {&cAgent::rootMap, NamedAgent::entries};

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// A view below a window set; the set has two sources (app added first, then doc with AddSource,
// so doc comes first); app has the message manager above it.
struct AgentGraph {
  NamedAgent manager{"manager"}, app{"app"}, doc{"doc"}, set{"set"}, view{"view"}, other{"other"};
  AgentGraph() {
    app.AddSource(&manager, 0);
    set.AddSource(&app, 0);
    set.AddSource(&doc, 0);
    view.AddSource(&set, 0);
    other.AddSource(&set, 0);
  }
};

TEST(AgentTest, TheFiveOrdersOfferMessagesAsTheyShould) {
  struct OrderCase {
    const char* order;
    const char* expected;
  };
  const OrderCase cases[] = {
      {"up from view", "view set doc app manager"},
      {"sources first from view", "doc manager app set view"},
      {"down from set", "set other view"},
      {"to sinks of set", "other view"},
      {"handle at app", "app"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.order);
    AgentGraph g;
    PingMsg m;
    std::string order = c.order;
    int r = order == "up from view"              ? g.view.SendUp(&m)
            : order == "sources first from view" ? g.view.SendToSourcesFirst(&m)
            : order == "down from set"           ? g.set.SendDown(&m)
            : order == "to sinks of set"         ? g.set.SendToSinks(&m)
                                                 : g.app.HandleMessage(&m);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Joined(m.seen), c.expected);
    EXPECT_EQ(m.origin, order == "down from set" || order == "to sinks of set" ? static_cast<cAgent*>(&g.set)
                        : order == "handle at app"                            ? static_cast<cAgent*>(&g.app)
                                                                              : static_cast<cAgent*>(&g.view));
  }
}

TEST(AgentTest, FirstTakerStopsRelaysPassOnAndClassesMatchExactly) {
  AgentGraph g;
  g.doc.takes = true;
  PingMsg m;
  EXPECT_EQ(g.view.SendUp(&m), 1);
  EXPECT_EQ(Joined(m.seen), "view set doc");

  NamedAgent relay("relay", false, true, true), below("below"), above("above");
  relay.AddSource(&above, 0);
  below.AddSource(&relay, 0);
  PingMsg up, down;
  below.SendUp(&up);
  EXPECT_EQ(Joined(up.seen), "below above");
  above.SendDown(&down);
  EXPECT_EQ(Joined(down.seen), "above below");

  // A derived message class is not its base class for maps or IsKindOf.
  DerivedPingMsg d;
  EXPECT_EQ(g.view.SendUp(&d), 0);
  EXPECT_TRUE(d.seen.empty());
  EXPECT_EQ(d.IsKindOf(&PingMsg::classRecord), nullptr);
  EXPECT_EQ(d.IsKindOf(&DerivedPingMsg::classRecord), &d);
  void* made = DerivedPingMsg::classRecord.factory();
  EXPECT_EQ(static_cast<cAgentMessage*>(made)->GetClass(), &DerivedPingMsg::classRecord);
  // Messages have no virtual destructor: end the object as its own class.
  auto* typed = static_cast<DerivedPingMsg*>(made);
  typed->~DerivedPingMsg();
  ::operator delete(typed);
}

// ---- the relay agent ----

// A view below a frame: records each command it is sent, with what it carries.
class CommandRecorder : public cAgent {
 public:
  explicit CommandRecorder(std::string n) : name(std::move(n)) {}
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnObject(cAgentMessage* m) {
    const char* kind = m->GetClass() == &cSelectObjectMsg::classRecord     ? "select"
                       : m->GetClass() == &cShowObjectTextMsg::classRecord ? "text"
                       : m->GetClass() == &cShowItemMsg::classRecord       ? "item"
                                                                           : "symbol";
    iUnknown* object = m->GetClass() == &cSelectObjectMsg::classRecord
                           ? static_cast<cSelectObjectMsg*>(m)->object.Get()
                           : static_cast<iUnknown*>(static_cast<cObjectCommandMsg<2, iLocatedObject>*>(m)->object.Get());
    Seen(m, std::string(kind) + (object == carried ? " object" : " other"));
    return 0;
  }
  int OnGoto(cAgentMessage* m) {
    const cSrcLocation* l = static_cast<cGotoLocationMsg*>(m)->location;
    Seen(m, l ? std::string("goto ") + l->GetPath() + ":" + std::to_string(l->GetLine()) : "goto none");
    return 0;
  }
  int OnMessage(cAgentMessage* m) {
    const sMessageEntry* e = static_cast<cShowMessageMsg*>(m)->entry;
    Seen(m, e ? std::string("message ") + static_cast<const char*>(e->text) : "message none");
    return 0;
  }
  void Seen(cAgentMessage* m, const std::string& what) {
    log.push_back(name + " " + what + (m->origin == origin ? "" : " (origin lost)"));
  }
  std::string name;
  iUnknown* carried = nullptr;
  cAgent* origin = nullptr;
  std::vector<std::string> log;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry CommandRecorder::entries[] = {
    {&cSelectObjectMsg::classRecord, static_cast<tAgentHandler>(&CommandRecorder::OnObject)},
    {&cShowObjectTextMsg::classRecord, static_cast<tAgentHandler>(&CommandRecorder::OnObject)},
    {&cShowItemMsg::classRecord, static_cast<tAgentHandler>(&CommandRecorder::OnObject)},
    {&cShowSymbolMsg::classRecord, static_cast<tAgentHandler>(&CommandRecorder::OnObject)},
    {&cGotoLocationMsg::classRecord, static_cast<tAgentHandler>(&CommandRecorder::OnGoto)},
    {&cShowMessageMsg::classRecord, static_cast<tAgentHandler>(&CommandRecorder::OnMessage)},
    {nullptr, nullptr}};
const sAgentMessageMap CommandRecorder::map = {&cAgent::rootMap, CommandRecorder::entries};

// An object that names its file and location, counting its references.
struct LocatedFileObject final : iLocatedObject, iFileObject {
  int32_t QueryInterface(uint16_t, void**) override { return static_cast<int32_t>(0x80000001); }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  int32_t GetSrcLocation(cSrcLocation*) override { return 0; }
  int32_t GetFileSpec(cFileSpec* out) override {
    out->SetPath("C:\\SRC\\A.CPP");
    return 1;
  }
  uint32_t refs = 0;
};

TEST(RelayAgentTest, SevenRequestsFromOneViewComeDownToEveryViewAsCommands) {
  // The relay above a frame agent with two views, below the frame's window set.
  NamedAgent above("above");
  cRelayAgent relay;
  cAgent frame;
  CommandRecorder left("left"), right("right");
  relay.AddSource(&above, 0);
  frame.AddSource(&relay, 0);
  left.AddSource(&frame, 0);
  right.AddSource(&frame, 0);
  LocatedFileObject object;
  left.carried = right.carried = static_cast<iLocatedObject*>(&object);
  cSrcLocation location;
  cFileSpec file;
  file.SetPath("C:\\SRC\\B.CPP");
  location.SetFile(file);
  location.SetLine(42);
  sMessageEntry entry;
  entry.text = "Error: b.cpp(42): msg";

  struct Case {
    const char* request;
    uint32_t code;
    const char* command;  // null: not relayed
  };
  const Case cases[] = {
      {"select", 0, "select object"},    {"select", 2, "select object"},   {"select", 1, nullptr},
      {"text", 1, "text object"},        {"text", 0, nullptr},             {"item", 1, "item object"},
      {"item", 2, nullptr},              {"symbol", 1, "symbol object"},   {"symbol", 0, nullptr},
      {"location", 1, "goto C:\\SRC\\B.CPP:42"},                           {"location", 0, nullptr},
      {"message", 1, "message Error: b.cpp(42): msg"},                     {"message", 3, nullptr},
      {"file", 1, "goto C:\\SRC\\A.CPP:1"},                                {"file", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " code " + std::to_string(c.code));
    left.log.clear();
    right.log.clear();
    left.origin = right.origin = &left;
    const std::string r = c.request;
    cSelectObjectRequestMsg select;
    cShowObjectTextRequestMsg text;
    cShowItemRequestMsg item;
    cShowSymbolRequestMsg symbol;
    cLocationRequestMsg at;
    cMessageLocationRequestMsg message;
    cFileRequestMsg named;
    select.object.Set(static_cast<iLocatedObject*>(&object));
    text.object.Set(&object);
    item.object.Set(&object);
    symbol.object.Set(&object);
    named.object.Set(&object);
    at.location = &location;
    message.entry = &entry;
    cQueryIfaceMsg* m = r == "select"     ? static_cast<cQueryIfaceMsg*>(&select)
                        : r == "text"     ? &text
                        : r == "item"     ? &item
                        : r == "symbol"   ? &symbol
                        : r == "location" ? &at
                        : r == "message"  ? static_cast<cQueryIfaceMsg*>(&message)
                                          : &named;
    m->code = c.code;
    EXPECT_EQ(left.SendUp(m), c.command ? 1 : 0);
    if (c.command) {
      EXPECT_EQ(Joined(left.log), std::string("left ") + c.command);
      EXPECT_EQ(Joined(right.log), std::string("right ") + c.command);
    } else {
      // Not relayed: the request goes on up.
      EXPECT_TRUE(left.log.empty());
      EXPECT_TRUE(right.log.empty());
    }
  }
  // The commands let their objects go; the requests theirs.
  EXPECT_EQ(object.refs, 0u);
}

TEST(AgentTest, AppendSourceKeepsTheEarlierSourceFirst) {
  NamedAgent a("a"), b("b"), sink("sink", false, true);
  sink.AppendSource(&a, 0);
  sink.AppendSource(&b, 0);
  PingMsg m;
  sink.SendUp(&m);
  EXPECT_EQ(Joined(m.seen), "a b");
}

TEST(AgentTest, QueryAllSinksIsDepthFirstWithEachAgentAfterItsSinks) {
  struct AnsweringAgent : cAgent {
    AnsweringAgent(std::vector<std::string>* log, std::string n, bool answers) : log(log), name(n), answers(answers) {}
    int32_t QueryInterface(uint16_t id, void** out) override {
      log->push_back(name);
      if (id == 77 && answers) {
        *out = this;
        return kQuillOk;
      }
      return cAgent::QueryInterface(id, out);
    }
    std::vector<std::string>* log;
    std::string name;
    bool answers;
  };
  std::vector<std::string> log;
  AnsweringAgent root(&log, "root", false), first(&log, "first", false), firstChild(&log, "firstChild", false),
      second(&log, "second", true);
  // Sinks in the root's list: first, then second (AppendSource keeps the order).
  first.AppendSource(&root, 0);
  second.AppendSource(&root, 0);
  firstChild.AppendSource(&first, 0);
  void* out = nullptr;
  EXPECT_EQ(root.QueryAllSinks(77, &out), kQuillOk);
  EXPECT_EQ(out, &second);
  EXPECT_EQ(Joined(log), "firstChild first second");
  log.clear();
  EXPECT_EQ(root.QueryAllSinks(78, &out), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(Joined(log), "firstChild first second root");
}

TEST(AgentTest, OwningLinksDestroyTheOwnedEndOnly) {
  AssertCatcher reports;
  g_agentsDeleted = 0;
  auto* source = new NamedAgent("source");
  auto* ownedSink = new NamedAgent("owned");
  ownedSink->AddSource(source, kAgentOwnsSink);
  delete source;
  EXPECT_EQ(g_agentsDeleted, 2);  // the source and the sink it owns

  g_agentsDeleted = 0;
  {
    NamedAgent sink("sink");
    auto* ownedByItsSink = new NamedAgent("source2");
    sink.AddSource(ownedByItsSink, kAgentOwnedBySink);
    delete ownedByItsSink;
    EXPECT_EQ(g_agentsDeleted, 1);  // flag 2 does not make the source delete its sink
  }
  g_agentsDeleted = 0;
  auto* sink3 = new NamedAgent("sink3");
  auto* source3 = new NamedAgent("source3");
  sink3->AddSource(source3, kAgentOwnedBySink);
  delete sink3;
  EXPECT_EQ(g_agentsDeleted, 2);  // the sink and the source it owns
  EXPECT_EQ(reports.count(), 0u);
}

// ---- verb sets ----

struct VerbSets {
  static constexpr uint32_t kIds[8] = {200, 201, 203, 204, 205, 206, 207, 208};
  VerbSets() {
    for (uint32_t id : kIds) sets.push_back(std::make_unique<cVerbSet>(id, pf::ThisModule(), nullptr));
  }
  size_t Enumerated() {
    size_t n = 0;
    for (auto& s : sets) s->Enumerate([&](uint16_t, const cStr&, const char*, int) { ++n; });
    return n;
  }
  cVerbSet* Holding(uint16_t verb) {
    for (auto& s : sets)
      if (s->FindByVerb(verb)) return s.get();
    return nullptr;
  }
  std::vector<std::unique_ptr<cVerbSet>> sets;
};

TEST(VerbSetTest, TheTablesHoldAllVerbsAndHostedModeWithholdsTwelve) {
  VerbSets v;
  EXPECT_EQ(v.Enumerated(), 232u);  // no executor: nothing withheld
  {
    cBrowserAppObject app(false);
    EXPECT_EQ(v.Enumerated(), 232u);
  }
  {
    hostkit::cScope host;
    cBrowserAppObject app(true);
    EXPECT_EQ(v.Enumerated(), 220u);
    std::vector<uint16_t> shown;
    for (auto& s : v.sets) s->Enumerate([&](uint16_t id, const cStr&, const char*, int) { shown.push_back(id); });
    for (uint16_t hidden : {111, 103, 104, 114, 13, 14, 15, 22, 201, 205, 206, 207})
      EXPECT_EQ(std::count(shown.begin(), shown.end(), hidden), 0) << hidden;
    ReleaseBridgeInterfaces();
  }
  // Every verb: one set, a full name, and its command id leading back to it.
  size_t withCommand = 0;
  for (auto& s : v.sets) {
    s->Enumerate([&](uint16_t id, const cStr& full, const char*, int) {
      EXPECT_EQ(v.Holding(id), s.get()) << id;
      EXPECT_FALSE(full.IsEmpty());
      const sVerbEntry* e = s->FindByVerb(id);
      if (e->commandId) {
        ++withCommand;
        for (auto& other : v.sets) EXPECT_EQ(other->GetVerbIdForCommand(e->commandId), other == s ? id : 0);
      }
    });
  }
  EXPECT_EQ(withCommand, 132u);  // the verbs with a menu command
}

TEST(VerbSetTest, LookUpsAnswerAsTheRecordsSay) {
  VerbSets v;
  struct NameCase {
    uint16_t verb;
    const char* full;
  };
  for (NameCase c : {NameCase{7, "ClassEditAttributes"}, NameCase{11, "MemberEditAttributes"}, NameCase{13, "ProjectUnparseEntry"},
                     NameCase{201, "ProjectAddFile"}, NameCase{202, "UpdateAll"}, NameCase{2501, "HierarchyPrint"},
                     NameCase{2004, "TextPrint"}, NameCase{2602, "SearchShowFile"}, NameCase{111, "AppAbout"}}) {
    cStr full("unchanged");
    ASSERT_NE(v.Holding(c.verb), nullptr) << c.verb;
    EXPECT_EQ(v.Holding(c.verb)->GetFullName(c.verb, &full), 1);
    EXPECT_STREQ(full, c.full);
  }
  cVerbSet* app = v.sets[1].get();
  cStr out("unchanged");
  EXPECT_EQ(app->GetFullName(7, &out), 0);
  EXPECT_STREQ(out, "unchanged");
  EXPECT_EQ(v.sets[0]->GetVerbIdForCommand(4208), 11);
  // Verb 23 has no command id: found by verb id only.
  ASSERT_NE(v.sets[0]->FindByVerb(23), nullptr);
  EXPECT_EQ(v.sets[0]->FindByVerb(23)->commandId, 0);
  EXPECT_EQ(v.sets[0]->FindByCommand(0), nullptr);
  int flag = -1;
  EXPECT_STREQ(app->GetArgSignature(112, &flag), "siiiissiiiiiiiiiiiliiii");
  EXPECT_EQ(flag, 0);
  EXPECT_STREQ(app->GetArgSignature(101, &flag), "");
  EXPECT_EQ(app->GetArgSignature(9999, &flag), nullptr);
  EXPECT_EQ(v.sets[3]->GetVerbNumber(2132), 21052);
  EXPECT_EQ(v.sets[3]->GetVerbNumber(2005), 0);
  EXPECT_EQ(app->GetDescription(109, &out), 1);
  EXPECT_STREQ(out, "Play default macro");
  EXPECT_EQ(app->GetDescription(126, &out), 0);
}

TEST(VerbSetTest, TheHostedModeListHasItsExactBytes) {
  HRSRC res = FindResourceA(pf::ThisModule(), MAKEINTRESOURCEA(209), RT_RCDATA);
  ASSERT_NE(res, nullptr);
  const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(pf::ThisModule(), res)));
  std::vector<uint8_t> bytes(data, data + SizeofResource(pf::ThisModule(), res));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x6F, 0, 0x67, 0, 0x68, 0, 0x72, 0, 0x0D, 0, 0x0E, 0, 0x0F, 0, 0x16, 0, 0xC9,
                                         0, 0xCD, 0, 0xCE, 0, 0xCF, 0, 0xFF, 0xFF}));
}

// The text window's menu (6011) and the source pane's (6012) hold the commands their views give,
// popup by popup, and every item but the frame's Using Help reaches a verb with a handler (none
// does nothing).
TEST(VerbSetTest, TheTextMenusHoldTheirCommandsAndEachHasAHandler) {
  const sVerbHandler* handlers[8] = {ClassBrowserVerbHandlers(), AppVerbHandlers(), DocumentVerbHandlers(),
                                     EditorTextVerbHandlers(),   EditViewVerbHandlers(), BufferVerbHandlers(),
                                     nullptr,                    nullptr};
  std::vector<std::unique_ptr<cVerbSet>> sets;
  for (size_t i = 0; i < 8; ++i) sets.push_back(std::make_unique<cVerbSet>(VerbSets::kIds[i], pf::ThisModule(), handlers[i]));
  const struct {
    int menu;
    std::vector<std::pair<std::string, std::vector<UINT>>> popups;  // a name of "" is a menu-bar command
  } menus[] = {
      {6011,
       {{"&File", {4296, 4297, 4313, 4273, 57603, 57604, 4308, 4367, 4307, 4299, 4306, 4310, 57605, 57607}},
        {"&Edit", {57643, 57635, 57634, 57637, 57632, 57636, 57640, 4332, 4331, 57641, 4272, 4316, 4381}},
        {"&Goto", {4346, 4349, 4348, 4347, 4350}},
        {"&Macro", {6098, 6099, 6101}},
        {"", {4298}}}},
      {6012,
       {{"&Edit", {57643, 57635, 57634, 57637, 57632, 57636, 57640, 4332, 4331, 57641, 4381}},
        {"&Goto", {4346, 4348, 4347, 4350}}}},
  };
  for (const auto& m : menus) {
    HMENU bar = LoadMenuA(pf::ThisModule(), MAKEINTRESOURCEA(m.menu));
    ASSERT_NE(bar, nullptr) << m.menu;
    ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(m.popups.size())) << m.menu;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      char name[64] = {};
      GetMenuStringA(bar, static_cast<UINT>(i), name, sizeof name, MF_BYPOSITION);
      std::vector<UINT> ids;
      if (HMENU popup = GetSubMenu(bar, i)) {
        for (int k = 0; k < GetMenuItemCount(popup); ++k)
          if (UINT id = GetMenuItemID(popup, k); id != 0) ids.push_back(id);  // separators left out
      } else {
        name[0] = 0;
        ids.push_back(GetMenuItemID(bar, i));
      }
      EXPECT_EQ(name, m.popups[size_t(i)].first) << m.menu << " popup " << i;
      EXPECT_EQ(ids, m.popups[size_t(i)].second) << m.menu << " " << name;
      for (UINT id : ids) {
        if (id == 57667) continue;  // Using Help: the frame's help command, no verb
        const sVerbEntry* found = nullptr;
        for (auto& set : sets)
          if (const sVerbEntry* e = set->FindByCommand(static_cast<uint16_t>(id))) found = e;
        ASSERT_NE(found, nullptr) << m.menu << ": command " << id << " is no verb's";
        EXPECT_NE(found->execute, nullptr) << m.menu << ": command " << id << " (" << found->name << ") has no handler";
      }
    }
    DestroyMenu(bar);
  }
}

// Every view kind's menu and frame icon are in the library's resources, the member views' too
// (the floating Member view: menu 6006 and icon 20; Implementors: menu 203), each menu item a
// command of the view's verbs.
TEST(VerbSetTest, EveryViewKindHasItsMenuAndIcon) {
  const struct {
    int menu, icon;
  } kinds[] = {{6001, 10}, {6002, 11}, {6011, 12}, {6012, 12}, {6014, 13}, {6006, 20}, {203, 20}};
  for (const auto& k : kinds) {
    HMENU menu = LoadMenuA(pf::ThisModule(), MAKEINTRESOURCEA(k.menu));
    EXPECT_NE(menu, nullptr) << k.menu;
    if (menu) DestroyMenu(menu);
    EXPECT_NE(FindResourceA(pf::ThisModule(), MAKEINTRESOURCEA(k.icon), RT_GROUP_ICON), nullptr) << k.icon;
  }
  HMENU member = LoadMenuA(pf::ThisModule(), MAKEINTRESOURCEA(6006));
  ASSERT_NE(member, nullptr);
  HMENU popup = GetSubMenu(member, 0);
  ASSERT_NE(popup, nullptr);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(popup); ++i) ids.push_back(GetMenuItemID(popup, i));
  EXPECT_EQ(ids, (std::vector<UINT>{4206, 4207, 4208, 4209, 4385}));
  DestroyMenu(member);
}

struct VerbHandlerObject {
  std::vector<std::string> calls;
  static void Run(void* self, cVerbRequest* r) {
    static_cast<VerbHandlerObject*>(self)->calls.push_back("run " + std::to_string(r->verbId));
  }
  static void Refuse(void* self, cVerbRequest* r) {
    static_cast<VerbHandlerObject*>(self)->calls.push_back("refuse " + std::to_string(r->verbId));
    r->result = 1;
  }
  static void State(void* self, cVerbRequest* r) {
    static_cast<VerbHandlerObject*>(self)->calls.push_back("state " + std::to_string(r->verbId));
  }
};

class HandledVerbSet : public cVerbSet {
 public:
  explicit HandledVerbSet(const sVerbHandler* table) : cVerbSet(200, pf::ThisModule(), table) {}
  void* GetHandlerObject() override { return &object; }
  VerbHandlerObject object;
};

TEST(VerbSetTest, DispatchRunsHandlersAndReportsItsThreeResults) {
  const sVerbHandler table[] = {{2, &VerbHandlerObject::Run, &VerbHandlerObject::State},
                                {4, &VerbHandlerObject::Refuse, nullptr},
                                {999, &VerbHandlerObject::Run, nullptr},  // no such verb: ignored
                                {0, nullptr, nullptr}};
  HandledVerbSet set(table);
  struct DispatchCase {
    uint32_t kind;
    uint16_t verb, command;
    int answer;
    uint32_t result;
    uint16_t filledVerb, filledCommand;
    const char* call;
  };
  const DispatchCase cases[] = {
      {1, 2, 0, 1, 2, 2, 4197, "run 2"},
      {2, 0, 4197, 1, 2, 2, 4197, "run 2"},
      {3, 2, 0, 1, 2, 2, 4197, "state 2"},
      {3, 4, 0, 1, 2, 4, 4200, ""},          // no state handler: enabled
      {1, 4, 0, 1, 1, 4, 4200, "refuse 4"},  // the handler reports failure
      {1, 3, 0, 1, 1, 3, 4196, ""},          // known, no handler: not available
      {1, 999, 0, 0, 0, 999, 0, ""},         // unknown to the set
      {1, 0, 1, 0, 0, 0, 1, ""},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.verb) + "/" + std::to_string(c.command));
    set.object.calls.clear();
    cVerbRequest r;
    r.kind = c.kind;
    r.verbId = c.verb;
    r.commandId = c.command;
    EXPECT_EQ(set.Dispatch(&r), c.answer);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.verbId, c.filledVerb);
    EXPECT_EQ(r.commandId, c.filledCommand);
    EXPECT_EQ(Joined(set.object.calls), c.call);
  }
  // Without a handler object nothing runs.
  cVerbSet bare(200, pf::ThisModule(), table);
  cVerbRequest r;
  r.kind = 1;
  r.verbId = 2;
  EXPECT_EQ(bare.Dispatch(&r), 0);
}

struct ArgCapture {
  std::vector<std::string> calls;
  static void Take(void* self, cVerbRequest* r) {
    std::string line = std::to_string(r->verbId) + ":";
    for (int i = 0; r->args && i < r->args->GetCount(); ++i) {
      cStr text;
      int number = 0;
      if (r->args->GetString(i, text))
        line += " s=" + std::string(static_cast<const char*>(text));
      else if (r->args->GetInt(i, number))
        line += " i=" + std::to_string(number);
    }
    static_cast<ArgCapture*>(self)->calls.push_back(line);
  }
};

class CapturingAppVerbSet : public cVerbSet {
 public:
  explicit CapturingAppVerbSet(const sVerbHandler* table) : cVerbSet(201, pf::ThisModule(), table) {}
  void* GetHandlerObject() override { return &object; }
  ArgCapture object;
};

TEST(VerbSetTest, TheExecutorRunsVerbsByIdOrNameTakingTextsAsTheSignatureSays) {
  const sVerbHandler table[] = {{112, &ArgCapture::Take, nullptr}, {111, &ArgCapture::Take, nullptr}, {0, nullptr, nullptr}};
  CapturingAppVerbSet set(table);
  cVerbExecutor executor;
  executor.RegisterVerbSet(&set);
  // Verb 112 takes a text, then numbers; texts beyond what was given are not invented.
  EXPECT_EQ(executor.RunVerb(112, nullptr, "a b|7|-3"), 2u);
  EXPECT_EQ(executor.RunVerb(0, "AppAbout", "ignored|words"), 2u);  // takes nothing
  EXPECT_EQ(executor.RunVerb(112, nullptr, ""), 2u);
  EXPECT_EQ(executor.RunVerb(0, "NoSuchVerb", "x"), 0u);
  EXPECT_EQ(executor.RunVerb(4242, nullptr, nullptr), 0u);
  // Known to the set but without a handler: not available.
  EXPECT_EQ(executor.RunVerb(101, nullptr, nullptr), 1u);
  EXPECT_EQ(set.object.calls, (std::vector<std::string>{"112: s=a b i=7 i=-3", "111:", "112:"}));
}

// ---- file locks ----

struct RecordingSink : cNotifySinkBase {
  int32_t OnEvent(intptr_t a, intptr_t b, intptr_t c) override {
    events.push_back(std::to_string(c) + " " + std::to_string(a) + " " + reinterpret_cast<const char*>(b));
    return kOk;
  }
  std::vector<std::string> events;
};

struct HolderApp : iUnknown {
  HolderApp() { holder.Advise(&sink); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == 40) {
      ++holderRefs;
      *out = static_cast<iUnknown*>(&holder);
      return kOk;
    }
    *out = nullptr;
    return kUnknown;
  }
  uint32_t AddRef() override { return ++holderRefs; }
  uint32_t Release() override { return --holderRefs; }
  cNotifyHolder holder{this};
  RecordingSink sink;
  int holderRefs = 0;
};

class FileLockTest : public testing::Test {
 protected:
  void SetUp() override { SetAppObject(&app); }
  void TearDown() override { SetAppObject(nullptr); }
  HolderApp app;
};

TEST_F(FileLockTest, CountedLocksAnnounceFirstLockAndLastUnlock) {
  AssertCatcher reports;
  {
    cFileLockTable locks(&app);
    cFileSpec a(cFileSpec::kFile, "C:\\src\\a.cpp");
    cFileSpec sameOtherCase(cFileSpec::kFile, "c:\\SRC\\A.CPP");
    cFileSpec b(cFileSpec::kFile, "C:\\src\\b.cpp");
    EXPECT_EQ(locks.Lock(a, 1), 0);
    EXPECT_EQ(locks.Lock(sameOtherCase, 1), 0);  // the same file, whatever the letter case
    int mode = -1;
    EXPECT_EQ(locks.GetLockMode(a, &mode), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(locks.Unlock(a), 0);
    EXPECT_TRUE(locks.IsLocked(sameOtherCase));
    EXPECT_EQ(locks.Unlock(a), 0);
    EXPECT_FALSE(locks.IsLocked(a));
    EXPECT_EQ(app.sink.events, (std::vector<std::string>{"4 1 C:\\src\\a.cpp", "5 1 C:\\src\\a.cpp"}));

    locks.Lock(b, 1);
    locks.Lock(b, 3);
    EXPECT_EQ(locks.GetLockMode(b, &mode), 0);
    EXPECT_EQ(mode, 2);  // mixed modes
    EXPECT_EQ(locks.GetLockMode(a, &mode), 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(reports.count(), 0u);

    EXPECT_EQ(locks.Unlock(a), static_cast<int32_t>(0x80000008u));
    EXPECT_TRUE(reports.saw("filelock", 115));
    cFileSpec untitled(cFileSpec::kUntitled, "Untitled-1");
    reports.clear();
    EXPECT_FALSE(locks.IsLocked(untitled));
    EXPECT_EQ(reports.count(), 0u);
    locks.Lock(untitled, 1);
    EXPECT_TRUE(reports.saw("filelock", 80));
    EXPECT_FALSE(locks.IsLocked(untitled));  // untitled files are never locked
    EXPECT_EQ(app.holderRefs, 1);
  }
  EXPECT_EQ(app.holderRefs, 0);  // the table lets its holder go
}

// ---- notification holders ----

struct ScriptedSink : cNotifySinkBase {
  ScriptedSink(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  uint16_t GetVersion() override { return version; }
  int32_t OnEvent(intptr_t, intptr_t, intptr_t) override {
    log->push_back(name);
    if (leave && holder->Unadvise(leave) == kOk) log->push_back("-" + static_cast<ScriptedSink*>(leave)->name);
    return kOk;
  }
  int32_t OnQuery() override {
    log->push_back(name);
    return queryAnswer;
  }
  int32_t OnChange(uint32_t) override {
    log->push_back(name);
    return kOk;
  }
  int32_t OnCollect(intptr_t, intptr_t, iUnknown** out) override {
    *out = answer;
    if (answer) answer->AddRef();  // handed out with one reference
    return answer ? kOk : static_cast<int32_t>(0x80000001u);
  }
  std::vector<std::string>* log;
  std::string name;
  uint16_t version = 3;
  int32_t queryAnswer = 0;
  iNotifySink* leave = nullptr;
  cNotifyHolder* holder = nullptr;
  iUnknown* answer = nullptr;
};

struct CountedAnswer : iNotifySet {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kUnknown;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  int32_t Broadcast(intptr_t a, intptr_t) override {
    heard += static_cast<int>(a);
    return kOk;
  }
  int refs = 0;
  int heard = 0;
};

std::string Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return Joined(v);
}

TEST(NotifyHolderTest, AdviseBroadcastAndSinksLeavingMidway) {
  AssertCatcher reports;
  HolderApp outer;
  cNotifyHolder holder(&outer);
  std::vector<std::string> log;
  ScriptedSink a(&log, "a"), b(&log, "b"), c(&log, "c");
  EXPECT_EQ(holder.Advise(&a), 0);
  EXPECT_EQ(holder.Advise(&a), static_cast<int32_t>(0x80000008u));
  EXPECT_TRUE(reports.saw("ntfyhold", 60));
  holder.Advise(&b);
  holder.Advise(&c);
  holder.BroadcastEvent(1, 2, 3);
  EXPECT_EQ(Sorted(log), "a b c");  // each once, though a was advised twice
  // Each sink unadvises another while it is called: nobody is called after leaving.
  a.holder = b.holder = c.holder = &holder;
  a.leave = &b;
  b.leave = &c;
  c.leave = &a;
  log.clear();
  holder.BroadcastEvent(1, 2, 3);
  ASSERT_FALSE(log.empty());
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i][0] != '-') continue;
    for (size_t j = i + 1; j < log.size(); ++j) EXPECT_NE(log[j], log[i].substr(1)) << Joined(log);
  }
  reports.clear();
  ScriptedSink stranger(&log, "x");
  EXPECT_EQ(holder.Unadvise(&stranger), static_cast<int32_t>(0x80000008u));
  EXPECT_TRUE(reports.saw("ntfyhold", 75));
  EXPECT_EQ(a.RefCount(), 0u);  // the holder takes no references
}

struct DocSink : cDocNotifySinkBase {
  DocSink(std::vector<std::string>* log, std::string name, uint16_t version = 2)
      : log(log), name(std::move(name)), version(version) {}
  uint16_t GetVersion() override { return version; }
  int32_t OnFirst(intptr_t a, intptr_t b) override { return Note("first", a, b); }
  int32_t OnSecond(intptr_t a, intptr_t b) override { return Note("second", a, b); }
  int32_t OnThird(intptr_t a) override {
    Note("third", a, 0);
    if (holder) holder->Unadvise(this);  // leaves while it is called
    return kQuillOk;
  }
  int32_t OnFourth() override { return Note("fourth", 0, 0); }
  int32_t Note(const char* what, intptr_t a, intptr_t b) {
    log->push_back(name + " " + what + " " + std::to_string(a) + " " + std::to_string(b));
    return 5;  // what a sink answers does not become the broadcast's answer
  }
  std::vector<std::string>* log;
  std::string name;
  uint16_t version;
  cDocNotifyHolder* holder = nullptr;
};

TEST(NotifyHolderTest, TheDocumentHolderCallsEachSinkAndTheLastOnlyFromVersionTwo) {
  AssertCatcher reports;
  HolderApp outer;
  cDocNotifyHolder holder(&outer);
  std::vector<std::string> log;
  DocSink older(&log, "old", 1), newer(&log, "new");
  EXPECT_EQ(holder.Advise(&older), 0);
  EXPECT_EQ(holder.Advise(&newer), 0);
  EXPECT_EQ(holder.Advise(&newer), kQuillFailed);
  EXPECT_TRUE(reports.saw("ntfyhold", 160));
  EXPECT_EQ(holder.BroadcastFirst(1, 2), 0);
  EXPECT_EQ(holder.BroadcastSecond(3, 4), 0);
  EXPECT_EQ(holder.BroadcastFourth(), 0);
  EXPECT_EQ(Sorted(log), "new first 1 2 new fourth 0 0 new second 3 4 old first 1 2 old second 3 4");
  // Both leave during the third broadcast; each is still called once.
  log.clear();
  older.holder = newer.holder = &holder;
  EXPECT_EQ(holder.BroadcastThird(7), 0);
  EXPECT_EQ(Sorted(log), "new third 7 0 old third 7 0");
  log.clear();
  holder.BroadcastFirst(1, 1);
  EXPECT_TRUE(log.empty());
  reports.clear();
  EXPECT_EQ(holder.Unadvise(&older), kQuillFailed);
  EXPECT_TRUE(reports.saw("ntfyhold", 175));
  EXPECT_EQ(newer.RefCount(), 0u);  // the holder takes no references
  // Its own identity is the document's: the outer object answers.
  void* out = nullptr;
  EXPECT_EQ(holder.QueryInterface(40, &out), 0);
  EXPECT_EQ(out, static_cast<iUnknown*>(&outer.holder));
  EXPECT_EQ(outer.holderRefs, 1);
  DocSink probe(&log, "p");
  EXPECT_EQ(probe.QueryInterface(kIidDocNotifySink, &out), 0);
  EXPECT_EQ(out, static_cast<iDocNotifySink*>(&probe));
  EXPECT_EQ(probe.QueryInterface(kIidNotifySink, &out), kQuillNotAvailable);
  EXPECT_EQ(out, nullptr);
}

TEST(NotifyHolderTest, OtherModulesReachTheApplicationHolderBySlot) {
  // Slots 3 (Advise), 4 (Unadvise) and 7 (BroadcastChange) as a caller without the class sees them.
  HolderApp outer;
  iAppAdviseHolder* holder = &outer.holder;
  void* const* slots = *reinterpret_cast<void* const* const*>(holder);
  using SinkCall = int32_t (*)(iAppAdviseHolder*, iNotifySink*);
  using ChangeCall = int32_t (*)(iAppAdviseHolder*, uint32_t);
  struct ChangeSink : cNotifySinkBase {
    int32_t OnChange(uint32_t flags) override {
      seen.push_back(flags);
      return kQuillOk;
    }
    std::vector<uint32_t> seen;
  } sink;
  EXPECT_EQ(reinterpret_cast<SinkCall>(slots[3])(holder, &sink), 0);
  EXPECT_EQ(reinterpret_cast<ChangeCall>(slots[7])(holder, 0x20), 0);
  EXPECT_EQ(reinterpret_cast<SinkCall>(slots[4])(holder, &sink), 0);
  holder->BroadcastChange(0x40);
  EXPECT_EQ(sink.seen, std::vector<uint32_t>{0x20});
}

// Other modules call the application's interfaces by slot number, without the classes: the slots
// the tables give reach the operations of those names.
TEST(InterfaceSlotTest, TablesAreReachedByTheirSlotNumbers) {
  AssertCatcher reports;
  cBrowserAppObject app(false);
  auto slotsOf = [](void* object) { return *reinterpret_cast<void* const* const*>(object); };

  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  ASSERT_NE(messages, nullptr);
  void* const* m = slotsOf(messages);
  using SetStatusCall = int32_t (*)(iMessages*, int, const char*);
  using GetStatusCall = const char* (*)(iMessages*, int);
  using SetAutoCall = void (*)(iMessages*, int);
  using GetIntCall = int (*)(iMessages*);
  using CountCall = uint32_t (*)(iMessages*);
  EXPECT_EQ(reinterpret_cast<SetStatusCall>(m[3])(messages, 1, "ready"), 0);
  EXPECT_STREQ(reinterpret_cast<GetStatusCall>(m[4])(messages, 1), "ready");
  reinterpret_cast<SetAutoCall>(m[10])(messages, 0);
  EXPECT_EQ(reinterpret_cast<GetIntCall>(m[9])(messages), 0);
  EXPECT_EQ(messages->GetAutoShow(), 0);
  reinterpret_cast<SetAutoCall>(m[10])(messages, 1);
  EXPECT_EQ(reinterpret_cast<CountCall>(m[12])(messages), messages->GetCount());
  // Slot 15 answers the previous routing mode (1 at the start).
  using RoutingCall = int (*)(iMessages*, int);
  EXPECT_EQ(reinterpret_cast<RoutingCall>(m[15])(messages, 0), 1);
  EXPECT_EQ(messages->SetRouting(1), 0);
  messages->Release();

  auto* keys = static_cast<iKeyStates*>(GetAppInterface(kIidKeyStates));
  ASSERT_NE(keys, nullptr);
  using KeyNameCall = const char* (*)(iKeyStates*);
  EXPECT_EQ(reinterpret_cast<KeyNameCall>(slotsOf(keys)[3])(keys), keys->GetKeyFileName());
  keys->Release();

  // The file opens in a text window, a floating view.
  SetPopupFrameFactory(cPopupFrame::MakeForView, cPopupFrame::FinishForView);
  auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  ASSERT_NE(buffers, nullptr);
  using OpenCall = int32_t (*)(iBufferCommands*, const char*, uint32_t, int32_t, HWND);
  EXPECT_EQ(reinterpret_cast<OpenCall>(slotsOf(buffers)[4])(buffers, "a.cpp", 0x767, -1, nullptr), 0);
  buffers->Release();
  int panes = 0;
  linesrv::ForEachShared([&](cEditBuffer* b) { panes += cEditPane::PaneCountOf(b); });
  EXPECT_EQ(panes, 1);
  CloseTextWindows();
  SetPopupFrameFactory(nullptr);
  for (auto& r : reports.reports()) ADD_FAILURE() << r.first << ":" << r.second;
  EXPECT_EQ(reports.count(), 0u);
}

// Option 220 is the message manager's auto-show field once Init has run (the application object
// runs it at construction): a value set through the system options reaches the manager.
TEST(MessageManagerTest, InitRegistersTheAutoShowOption) {
  cBrowserAppObject app(false);
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  auto* options = static_cast<iOptionManager*>(GetAppInterface(kIidSysOptions));
  ASSERT_NE(messages, nullptr);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(messages->GetAutoShow(), 1);
  int32_t kind = -1, state = 0, extra = 0;
  EXPECT_NE(options->GetOption(OptionId(0, 220), &kind, &state, &extra), nullptr);
  EXPECT_EQ(kind, kOptInt);
  int32_t off = 0;
  EXPECT_EQ(options->SetOption(OptionId(0, 220), &off), 1);
  EXPECT_EQ(messages->GetAutoShow(), 0);
  EXPECT_EQ(messages->ArmAutoShow(0, 0), 0);
  EXPECT_EQ(messages->ArmAutoShow(0, 1), 0);  // armed stayed 0 with the option off; force arms
  EXPECT_EQ(messages->ArmAutoShow(0, 0), 1);
  options->Release();
  messages->Release();
}

TEST(NotifyHolderTest, QueryChangeAndCollect) {
  AssertCatcher reports;
  HolderApp outer;
  cNotifyHolder holder(&outer);
  EXPECT_EQ(holder.Query(), 0);
  std::vector<std::string> log;
  ScriptedSink objecting(&log, "objecting"), old(&log, "old");
  objecting.queryAnswer = 5;
  old.version = 1;
  holder.Advise(&objecting);
  EXPECT_EQ(holder.Query(), 1);
  objecting.queryAnswer = -1;
  EXPECT_EQ(holder.Query(), static_cast<int32_t>(0x80000008u));
  holder.Advise(&old);
  log.clear();
  holder.BroadcastChange(0xFFFFFFFFu);
  EXPECT_EQ(Joined(log), "objecting");  // version 1 sinks hear no changes

  iNotifySet* set = reinterpret_cast<iNotifySet*>(1);
  EXPECT_EQ(holder.Collect(1, 2, &set), 0);
  EXPECT_EQ(set, nullptr);  // nobody answered: no set
  CountedAnswer answer;
  objecting.answer = &answer;
  old.answer = &answer;  // the same answer twice is kept once
  EXPECT_EQ(holder.Collect(1, 2, &set), 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(answer.refs, 1);  // the set's own reference
  EXPECT_TRUE(reports.saw("ntfyhold", 140));
  set->Broadcast(7, 0);
  EXPECT_EQ(answer.heard, 7);
  set->Release();
  EXPECT_EQ(answer.refs, 0);  // the set gives its reference back
}

// ---- history lists ----

std::string HistoryText(cHistoryList& h) {
  std::string out;
  for (int i = 0; i < h.GetCount(); ++i) out += (i ? "," : "") + std::string(static_cast<const char*>(h.GetAtChecked(i)));
  return out;
}

TEST(HistoryListTest, AddsMoveRepeatsToTheFrontAndDropTheOldest) {
  struct HistCase {
    bool caseSensitive;
    std::vector<std::pair<std::string, int>> adds;
    const char* expected;
  };
  const HistCase cases[] = {
      {true, {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}, {"g", 0}, {"h", 0}, {"i", 0}, {"j", 0}, {"k", 0}},
       "k,j,i,h,g,f,e,d,c,b"},
      {false, {{"one", 0}, {"two", 0}, {"Three", 0}, {"four", 0}, {"THREE", 0}}, "THREE,four,two,one"},
      {true, {{"one", 0}, {"two", 0}, {"Three", 0}, {"four", 0}, {"THREE", 0}}, "THREE,four,Three,two,one"},
      {true, {{"a", 0}, {"", 0}, {"b", 10}, {"c", -1}}, "a"},
      {true, {{"a", 0}, {"b", 5}}, "a,b"},  // beyond the filled entries: right after them
      {true, {{"a", 0}, {"b", 0}, {"c", 1}}, "b,c,a"},
      {true, {{"a", 0}, {"b", 0}, {"a", 1}}, "b,a"},
  };
  for (const HistCase& c : cases) {
    SCOPED_TRACE(c.expected);
    cHistoryList h(10, c.caseSensitive);
    for (const auto& [text, pos] : c.adds) h.AddText(text.c_str(), pos);
    EXPECT_EQ(HistoryText(h), c.expected);
  }
}

TEST(HistoryListTest, RemoveIndexChecksAndComboBoxFilling) {
  AssertCatcher reports;
  cHistoryList h(3, false);
  h.AddText("Gamma", 0);
  h.AddText("beta", 0);
  h.AddText("alpha", 0);
  h.RemoveAt(1);
  EXPECT_EQ(HistoryText(h), "alpha,Gamma");
  h.RemoveAt(5);
  EXPECT_EQ(h.GetCount(), 2);
  EXPECT_EQ(h.GetAt(3), nullptr);
  EXPECT_TRUE(reports.saw("histlist", 32));
  cStr out("x");
  h.GetText(out, 2);
  EXPECT_STREQ(out, "");
  cHistoryList zero(0, true);
  EXPECT_TRUE(reports.saw("histlist", 18));

  HWND combo = CreateWindowExA(0, "ComboBox", "", CBS_DROPDOWN | WS_CHILD, 0, 0, 100, 100,
                               CreateWindowExA(0, "Static", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
                               nullptr, nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  h.FillComboBox(combo);
  char item[32] = {};
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "gamma");  // a list without regard to case fills lower-case copies
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  h.FillList(combo);
  SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Gamma");
  SetWindowTextA(combo, "delta");
  EXPECT_TRUE(h.AddFromWindow(combo, 0));
  EXPECT_EQ(HistoryText(h), "delta,alpha,Gamma");
  DestroyWindow(GetParent(combo));
}

// The editor-wide history set and the find, page and file-dialog settings live in the options
// file: what it holds is read into them at start-up and what they hold is written at exit.
TEST(EditorHistorySetTest, ListsAndToolSettingsAreReadFromAndWrittenToTheOptionsFile) {
  cNoOuter outer;
  EXPECT_EQ(HistoryOptionId(kHistoryTextFiles, 0), 0x100c8u);
  EXPECT_EQ(HistoryOptionId(kHistoryFindDirectories, 3), 0x600cbu);
  EXPECT_EQ(HistoryOptionId(kHistoryProjects, 9), 0x800d1u);
  pftest::TempDir dir;
  dir.write("quill.ini",
            "[HistorySearchPattern]\r\nItem0 = Alpha\r\nItem1 = beta\r\n"
            "[HistoryCompareFile]\r\nItem0 = c:\\one.txt\r\n"
            "[HistoryFileFindFileSpec]\r\nItem0 = *.h\r\n"
            "[HistoryFileFindDirectory]\r\nItem0 = c:\\src\r\nItem1 = c:\\\r\n"
            "[HistoryProject]\r\nItem0 = c:\\p\\main.prj\r\n"
            "[Text Editor]\r\nFindExact = 1\r\nFindMagic = 1\r\nFindDirection = 0\r\nPageHeader = [%f]\r\n"
            "PageMargLeft = 1440\r\nOpenFileCustomFilter = *.txt\r\nOpenFileLastFilter = 3\r\n");
  {
    cSysOptMan options(&outer, dir.win("quill.ini").c_str());
    RegisterTextHistories(&options);
    RegisterFindHistories(&options);
    RegisterProjectHistories(&options);
    eddlgs::RegisterToolOptions(&options);
    int32_t kind = 0;
    options.GetOption(HistoryOptionId(kHistoryFindFileNames, 9), &kind, nullptr, nullptr);
    EXPECT_EQ(kind, kOptString);
    options.GetOption(HistoryOptionId(kHistoryProjectAddFiles, 0), &kind, nullptr, nullptr);
    EXPECT_EQ(kind, kOptString);
    options.Load(0, nullptr);
    eddlgs::ToolOptionsRead();

    EXPECT_EQ(PatternHistory().Items(), (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_EQ(EditorHistory(kHistoryCompareFiles).Items(), (std::vector<std::string>{"c:\\one.txt"}));
    EXPECT_EQ(EditorHistory(kHistoryFindFileNames).Items(), (std::vector<std::string>{"*.h"}));
    EXPECT_EQ(EditorHistory(kHistoryFindDirectories).Items(), (std::vector<std::string>{"c:\\src", "c:\\"}));
    EXPECT_EQ(EditorHistory(kHistoryProjects).Items(), (std::vector<std::string>{"c:\\p\\main.prj"}));
    EXPECT_EQ(FindSettings().exact, 1u);
    EXPECT_EQ(FindSettings().patternSyntax, 1u);
    EXPECT_EQ(FindSettings().backward, 0u);
    EXPECT_STREQ(edprint::PageSettings().header, "[%f]");
    EXPECT_STREQ(edprint::PageSettings().footer, "[Page %p]");  // not in the file: the default stays
    EXPECT_EQ(edprint::PageSettings().left, 1440);
    EXPECT_EQ(edprint::PageSettings().top, 720);
    EXPECT_EQ(edfiledlg::CustomFilter(), "*.txt");
    EXPECT_EQ(edfiledlg::LastFilter(), 3);

    // The lists compare without case: "ALPHA" replaces "Alpha" at the front.
    PatternHistory().Add("ALPHA");
    ReplaceHistory().Add("b");
    EditorHistory(kHistoryFindFileNames).AddText("*.cpp", 0);
    EditorHistory(kHistoryProjectAddFiles).AddText("c:\\p\\new.cpp", 0);
    FindSettings().exact = 0;
    FindSettings().backward = 1;
    edprint::SetTemplate(edprint::PageSettings().footer, "- %p -");
    edprint::PageSettings().bottom = 567;
    edfiledlg::CustomFilter() = "*.rc2";
    edfiledlg::LastFilter() = 0;
    eddlgs::ToolOptionsWriting();
    ASSERT_EQ(options.Save(nullptr), 1);
  }
  const std::string text = dir.read("quill.ini");
  for (const char* part :
       {"[HistorySearchPattern]\r\nItem0 = ALPHA\r\nItem1 = beta\r\nItem2 = \r\n",
        "[HistoryReplaceString]\r\nItem0 = b\r\nItem1 = \r\n", "[HistoryCompareFile]\r\nItem0 = c:\\one.txt\r\n",
        "[HistoryFileFindFileSpec]\r\nItem0 = *.cpp\r\nItem1 = *.h\r\nItem2 = \r\n",
        "[HistoryFileFindDirectory]\r\nItem0 = c:\\src\r\nItem1 = c:\\\r\n",
        "[HistoryProjAddFile]\r\nItem0 = c:\\p\\new.cpp\r\n", "[HistoryProject]\r\nItem0 = c:\\p\\main.prj\r\n",
        "FindExact = 0\r\nFindMagic = 1\r\nFindDirection = 1\r\n",
        "PageHeader = [%f]\r\nPageFooter = - %p -\r\nPageMargLeft = 1440\r\nPageMargRight = 0\r\nPageMargTop = 720\r\n"
        "PageMargBottom = 567\r\n",
        "OpenFileCustomFilter = *.rc2\r\nOpenFileLastFilter = 0\r\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  // The other tests of this program start from empty lists and the defaults.
  for (int i = 0; i < kEditorHistoryCount; ++i) EditorHistory(static_cast<eEditorHistory>(i)).Assign({});
  FindSettings() = sFindSettings();
  edprint::PageSettings() = sPageSettings();
  edfiledlg::CustomFilter().clear();
  edfiledlg::LastFilter() = 1;
}

// ---- the message manager ----

sMessageEntry Entry(const char* text, int kind = 0, const char* file = "", long line = 0) {
  sMessageEntry e;
  e.text = text;
  e.kind = kind;
  if (*file) e.location.SetFile(cFileSpec(cFileSpec::kFile, file));
  if (line) e.location.SetLine(line);
  return e;
}

TEST(MessageRingTest, AddsAroundTheWrapKeepTheNewest2000) {
  cMessageRing ring(2000);
  for (int i = 0; i < 2001; ++i) ring.Add(Entry(std::to_string(i).c_str()));
  EXPECT_EQ(ring.GetCount(), 2000u);
  EXPECT_EQ(ring.TakeDroppedCount(), 1u);
  EXPECT_EQ(ring.TakeDroppedCount(), 0u);
  EXPECT_STREQ(ring.At(0)->text, "1");
  EXPECT_STREQ(ring.At(1999)->text, "2000");
  for (int i = 2001; i < 4500; ++i) ring.Add(Entry(std::to_string(i).c_str()));
  EXPECT_EQ(ring.GetCount(), 2000u);
  EXPECT_EQ(ring.TakeDroppedCount(), 2499u);
  EXPECT_STREQ(ring.At(0)->text, "2500");
  EXPECT_STREQ(ring.At(1999)->text, "4499");
  ring.Reset(false);
  ring.Add(Entry("again"));
  EXPECT_EQ(ring.GetCount(), 1u);
  EXPECT_STREQ(ring.At(0)->text, "again");
}

TEST(MessageManagerTest, FormatEntryOfEachKind) {
  cMessageManager m;
  struct FormatCase {
    sMessageEntry entry;
    const char* text;
  };
  const FormatCase cases[] = {
      {Entry("x", 2, "a.cpp", 12), "Error: a.cpp(12): x"},
      {Entry("careful", 1, "b.h"), "Warning: b.h: careful"},
      {Entry("stop", 3), "Fatal Error: stop"},
      {Entry("plain"), "plain"},
      {Entry("odd kind", 7), "odd kind"},
      {Entry("at", 0, "c.cpp", 3), "c.cpp(3): at"},
  };
  for (const FormatCase& c : cases) m.AddMessage(c.entry, 0);
  cStr out;
  for (uint32_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(m.FormatEntry(i, &out), 0);
    EXPECT_STREQ(out, cases[i].text);
  }
  EXPECT_EQ(m.FormatEntry(99, &out), 0);
  EXPECT_STREQ(out, "?invalid row");
  sMessageEntry e;
  EXPECT_EQ(m.GetEntry(99, &e, 0), static_cast<int32_t>(0x80000003u));
}

struct StatusRecorder : iStatusListener {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kUnknown;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  void OnStatusNotify(int value) override { seen.push_back("notify " + std::to_string(value)); }
  void OnStatusText(int field, const char* text) override {
    seen.push_back(std::to_string(field) + " " + text);
    if (removeOnText) manager->RemoveStatusListener(this);
  }
  std::vector<std::string> seen;
  bool removeOnText = false;
  cMessageManager* manager = nullptr;
};

TEST(MessageManagerTest, StatusFieldsAndListeners) {
  AssertCatcher reports;
  cMessageManager m;
  StatusRecorder first, leaving, last;
  leaving.removeOnText = true;
  leaving.manager = &m;
  EXPECT_EQ(m.AddStatusListener(&first), 0);
  EXPECT_EQ(m.AddStatusListener(&leaving), 0);
  EXPECT_EQ(m.AddStatusListener(&last), 0);
  EXPECT_EQ(m.AddStatusListener(&first), static_cast<int32_t>(0x80000008u));
  EXPECT_EQ(m.SetStatus(1, "Parsing"), 0);
  EXPECT_STREQ(m.GetStatus(1), "Parsing");
  // A listener that leaves while it hears the change does not make the others miss it.
  EXPECT_EQ(first.seen, std::vector<std::string>{"1 Parsing"});
  EXPECT_EQ(leaving.seen, std::vector<std::string>{"1 Parsing"});
  EXPECT_EQ(last.seen, std::vector<std::string>{"1 Parsing"});
  reports.clear();
  EXPECT_EQ(m.SetStatus(3, "no"), static_cast<int32_t>(0x80000003u));
  EXPECT_TRUE(reports.saw("errorman", 120));
  EXPECT_EQ(first.seen.size(), 1u);
  m.SetStatus(0, nullptr);
  EXPECT_STREQ(m.GetStatus(0), "");
  m.NotifyStatusListeners(5);
  EXPECT_EQ(last.seen.back(), "notify 5");
  EXPECT_EQ(leaving.seen.size(), 1u);
  EXPECT_EQ(m.RemoveStatusListener(&leaving), static_cast<int32_t>(0x80000008u));
}

TEST(MessageManagerTest, RoutingModesOfSignals) {
  cMessageManager m;
  auto send = [&](uint32_t templateId, uint32_t kind, const char* arg) {
    cSignalMsg s;
    s.templateId = templateId;
    s.kind = kind;
    s.args.AddString(arg);
    return PostSignal(&s);
  };
  EXPECT_EQ(send(3002, 2, "to the view"), 1);  // mode 1: handed to the message view
  EXPECT_EQ(m.GetCount(), 0u);
  EXPECT_EQ(m.SetRouting(2), 1);
  send(3002, 2, "first");
  send(3002, 2, "second");
  sMessageEntry pending;
  EXPECT_EQ(m.GetPendingMessage(&pending), 0);
  EXPECT_STREQ(pending.text, "File not found: first");
  EXPECT_EQ(pending.number, 3002);
  EXPECT_EQ(m.GetCount(), 0u);
  EXPECT_EQ(m.SetRouting(0), 2);
  EXPECT_EQ(m.GetPendingMessage(&pending), 1);
  send(3003, 2, "a?.cpp");
  ASSERT_EQ(m.GetCount(), 1u);
  cStr out;
  m.FormatEntry(0, &out);
  EXPECT_STREQ(out, "Error: Invalid file name: a?.cpp");
  cSrcLocation where;
  where.SetFile(cFileSpec(cFileSpec::kFile, "a.cpp"));
  where.SetLine(12);
  cLocatedNoKindSignalMsg located;
  located.templateId = 3001;
  located.args.AddString("x");
  located.location = &where;
  EXPECT_EQ(PostSignal(&located), 1);  // located signals without kind are listed in every mode
  ASSERT_EQ(m.GetCount(), 2u);
  m.FormatEntry(1, &out);
  EXPECT_STREQ(out, "a.cpp(12): x");
  EXPECT_STREQ(cSignalMsg::GetSeverityText(7), "");
  EXPECT_STREQ(cSignalMsg::GetSeverityText(3), "Fatal Error");
  m.Clear();
  EXPECT_EQ(m.GetCount(), 0u);
}

TEST(SignalTest, ASignalPostedWithoutAMessageManagerIsDropped) {
  cSignalMsg s;
  s.templateId = 3001;
  EXPECT_EQ(PostSignal(&s), 0);
  cStr out;
  s.args.AddString("100%% sure");
  s.Format(out);
  EXPECT_STREQ(out, "100%% sure");  // the argument's text is not a template
}

TEST(MessageManagerTest, EntriesFollowEditsOfTheirFile) {
  cBrowserAppObject app(false);
  cMessageManager& m = *static_cast<cMessageManager*>(static_cast<iMessages*>(GetAppInterface(15)));
  m.Release();
  auto* marks = static_cast<iLineMarkerService*>(GetAppInterface(62));
  ASSERT_NE(marks, nullptr);
  marks->Release();
  m.AddMessage(Entry("x", 2, "a.cpp", 12), 0);
  m.AddMessage(Entry("y", 2, "b.cpp", 12), 0);
  m.AddMessage(Entry("z", 2, "a.cpp", 5), 0);
  iMarkedFile* a = marks->FindFile(cFileSpec(cFileSpec::kFile, "A.CPP"));
  ASSERT_NE(a, nullptr);
  a->Shift(1, 9, 3, 0);        // three lines inserted above line 10 (index 9) of a.cpp
  a->RemoveLines(1, 2, 4, 0);  // lines 3-6 removed: line 5 goes to the line before them
  a->Release();
  cStr out;
  m.FormatEntry(0, &out);
  EXPECT_STREQ(out, "Error: a.cpp(11): x");
  m.FormatEntry(1, &out);
  EXPECT_STREQ(out, "Error: b.cpp(12): y");  // another file keeps its line
  m.FormatEntry(2, &out);
  EXPECT_STREQ(out, "Error: a.cpp(2): z");
  marks->Rename(cFileSpec(cFileSpec::kFile, "b.cpp"), cFileSpec(cFileSpec::kFile, "c.cpp"));
  m.FormatEntry(1, &out);
  EXPECT_STREQ(out, "Error: c.cpp(12): y");
  // The entries' markers go with the entries.
  m.Clear();
  EXPECT_EQ(LineMarkerFileCount(marks), 0);
}

// The editor's buffers and the message list share the application's line marker service: lines
// typed above an error move its entry; saving makes the new line the saved one, and a buffer
// closed without saving puts the entry back on the line of the last save.
TEST(MessageManagerTest, EntriesFollowTheEditorsBuffer) {
  pftest::TempDir dir;
  dir.write("e.cpp", "int a;\nint b;\nint c;\nint d;\n");
  cBrowserAppObject app(false);
  cMessageManager& m = *static_cast<cMessageManager*>(static_cast<iMessages*>(GetAppInterface(15)));
  m.Release();
  std::string path = dir.win("e.cpp");
  m.AddMessage(Entry("bad", 2, path.c_str(), 3), 0);
  cEditBuffer* b = linesrv::OpenBuffer(path);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 3; ++i) ededit::SplitLine(*b, 0, 0);  // three lines above the error
  cStr out;
  m.FormatEntry(0, &out);
  EXPECT_STREQ(out, ("Error: " + path + "(6): bad").c_str());
  ededit::JoinWithNext(*b, 0);  // one of them away again
  m.FormatEntry(0, &out);
  EXPECT_STREQ(out, ("Error: " + path + "(5): bad").c_str());
  linesrv::ReleaseBuffer(b);  // closed unsaved: the line of the last save
  m.FormatEntry(0, &out);
  EXPECT_STREQ(out, ("Error: " + path + "(3): bad").c_str());
  m.Clear();
}

TEST(MessageManagerTest, NavigationSkipsEntriesWithoutAFileAndWraps) {
  cMessageManager m;
  m.AddMessage(Entry("with file", 2, "a.cpp", 1), 0);
  m.AddMessage(Entry("no file"), 0);
  m.AddMessage(Entry("no file either"), 0);
  m.FirstMessage();
  EXPECT_EQ(m.CurrentIndex(), 0);
  m.NextMessage();  // the only entry with a file is the current one: it stays
  EXPECT_EQ(m.CurrentIndex(), 0);
  m.AddMessage(Entry("second file", 1, "b.cpp", 9), 0);
  m.NextMessage();
  EXPECT_EQ(m.CurrentIndex(), 3);
  m.NextMessage();
  EXPECT_EQ(m.CurrentIndex(), 0);  // wrapped
  m.PreviousMessage();
  EXPECT_EQ(m.CurrentIndex(), 3);
}

// Records the rows the error walk makes current, as the error list selects them.
class CurrentRowRecorder : public cAgent {
 public:
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnChanged(cAgentMessage* m) {
    auto* changed = static_cast<cListChangedMsg*>(m);
    if (changed->code == 3) rows.push_back(changed->row);
    return 0;
  }
  std::vector<int> rows;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry CurrentRowRecorder::entries[] = {
    {&cListChangedMsg::classRecord, static_cast<tAgentHandler>(&CurrentRowRecorder::OnChanged)}, {nullptr, nullptr}};
const sAgentMessageMap CurrentRowRecorder::map = {&cAgent::rootMap, CurrentRowRecorder::entries};

// Each step of the walk tells the list which row it stands on; a step with no error to go to
// rings the bell instead and moves nothing; the row chosen by the user is where the walk goes on.
TEST(MessageManagerTest, TheErrorWalkSelectsItsRowOrRingsTheBell) {
  struct Step {
    const char* what;
    int32_t (cMessageManager::*walk)();
    int row;  // the row made current, -1 for the bell
  };
  const Step withErrors[] = {
      {"Top", &cMessageManager::FirstMessage, 1},   {"Next", &cMessageManager::NextMessage, 3},
      {"Next wraps", &cMessageManager::NextMessage, 1}, {"Previous wraps", &cMessageManager::PreviousMessage, 3},
      {"Current", &cMessageManager::ShowCurrentMessage, 3},
  };
  cMessageManager m;
  CurrentRowRecorder list;
  list.AddSource(m.Agent(), 0);
  const auto run = [&](const Step& step) {
    list.rows.clear();
    pf::ClearJournal("beep");
    (m.*step.walk)();
    if (step.row < 0) {
      EXPECT_TRUE(list.rows.empty()) << step.what;
      EXPECT_EQ(pf::JournalEntries("beep").size(), 1u) << step.what;
    } else {
      EXPECT_EQ(list.rows, std::vector<int>{step.row}) << step.what;
      EXPECT_TRUE(pf::JournalEntries("beep").empty()) << step.what;
    }
  };
  for (const Step& step : {Step{"Next on an empty list", &cMessageManager::NextMessage, -1},
                           Step{"Previous on an empty list", &cMessageManager::PreviousMessage, -1},
                           Step{"Current on an empty list", &cMessageManager::ShowCurrentMessage, -1}})
    run(step);
  m.AddMessage(Entry("command line"), 0);
  m.AddMessage(Entry("first", 2, "a.cpp", 2), 0);
  m.AddMessage(Entry("Errors: 2"), 0);
  m.AddMessage(Entry("second", 2, "a.cpp", 7), 0);
  run({"Current on the command line", &cMessageManager::ShowCurrentMessage, -1});
  for (const Step& step : withErrors) run(step);
  m.SetCurrent(1);  // a double click on the first error's row
  run({"Next after the chosen row", &cMessageManager::NextMessage, 3});
  m.SetCurrent(9);  // no such row: the walk stays
  run({"Current", &cMessageManager::ShowCurrentMessage, 3});
  m.Clear();
}

TEST(MessageManagerTest, LogLinesBecomeLocatedEntriesAlsoFromOtherThreads) {
  cMessageManager m;
  m.InstallLogHook();
  LogMessage("on this thread", "x.cpp", 4);
  ASSERT_EQ(m.GetCount(), 1u);
  cStr out;
  m.FormatEntry(0, &out);
  EXPECT_STREQ(out, "x.cpp(4): on this thread");
  std::thread other([] { LogMessage("from a worker", "y.cpp", 8); });
  other.join();
  EXPECT_EQ(m.GetCount(), 1u);  // waits for the user-interface thread
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, MessageManagerPostedMessage());
  m.TakePostedLogLines();
  ASSERT_EQ(m.GetCount(), 2u);
  m.FormatEntry(1, &out);
  EXPECT_STREQ(out, "y.cpp(8): from a worker");
}

// ---- file kinds, file copy, undo records ----

TEST(FileKindsTest, ExtensionsAreComparedWithoutCaseAndWhole) {
  struct KindCase {
    const char* ext;
    int binary, source;
  };
  for (KindCase c : {KindCase{".exe", 1, 0}, KindCase{".EXE", 1, 0}, KindCase{".Exe", 1, 0}, KindCase{".exe ", 0, 0},
                     KindCase{".pdb", 1, 0}, KindCase{".JAVA", 0, 1}, KindCase{".cc", 0, 0}, KindCase{".h", 0, 1},
                     KindCase{"", 0, 0}, KindCase{".c", 0, 1}}) {
    EXPECT_EQ(IsBinaryFileExt(c.ext), c.binary) << c.ext;
    EXPECT_EQ(IsSourceFileExt(c.ext), c.source) << c.ext;
  }
}

// Refuses the next block of each of the sizes it is given, in their order, and passes every other
// request on (the whole process allocates through it while it is installed).
class RefusingAllocator : public iDllAllocator {
 public:
  RefusingAllocator(iDllAllocator* base, std::vector<size_t> refused) : m_base(base), m_refused(std::move(refused)) {}
  int32_t QueryInterface(uint16_t id, void** out) override { return m_base->QueryInterface(id, out); }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  void* Alloc(size_t size) override {
    if (!m_refused.empty() && size == m_refused.front()) {
      m_refused.erase(m_refused.begin());
      return nullptr;
    }
    if (size >= 128 && size <= 16384 && (size & (size - 1)) == 0) lastGiven = size;
    return m_base->Alloc(size);
  }
  void* Realloc(void* b, size_t size) override { return m_base->Realloc(b, size); }
  void Free(void* b) override { m_base->Free(b); }
  size_t Size(void* b) override { return m_base->Size(b); }
  size_t lastGiven = 0;

 private:
  iDllAllocator* m_base;
  std::vector<size_t> m_refused;
};

TEST(FileCopyTest, CopiesBytesWithItsModeAndLeavesNothingAfterAFailure) {
  pftest::TempDir t;
  std::string data;
  for (int i = 0; i < 40000; ++i) data += static_cast<char>(i * 7);
  t.write("src.bin", data);
  t.write("empty.txt", "");
  EXPECT_EQ(CopyFileTo(t.win("src.bin").c_str(), t.win("copy.bin").c_str()), 1);
  EXPECT_EQ(t.read("copy.bin"), data);
  struct stat st {};
  ASSERT_EQ(stat(t.host("copy.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(CopyFileTo(t.win("empty.txt").c_str(), t.win("empty.bak").c_str()), 1);
  EXPECT_EQ(t.read("empty.bak"), "");

  // No source: nothing made. No folder for the destination: nothing made either.
  EXPECT_EQ(CopyFileTo(t.win("missing.txt").c_str(), t.win("never.txt").c_str()), 0);
  EXPECT_NE(stat(t.host("never.txt").c_str(), &st), 0);
  EXPECT_EQ(CopyFileTo(t.win("src.bin").c_str(), t.win("nofolder\\x.bin").c_str()), 0);

  iDllAllocator* base = GetAllocator();
  RefusingAllocator tight(base, {16384, 8192});
  SetAllocator(&tight);
  int small = CopyFileTo(t.win("src.bin").c_str(), t.win("small.bin").c_str());
  SetAllocator(base);
  EXPECT_EQ(small, 1);
  EXPECT_EQ(tight.lastGiven, 4096u);
  EXPECT_EQ(t.read("small.bin"), data);

  std::vector<size_t> all;
  for (size_t s = 16384; s >= 128; s /= 2) all.push_back(s);
  RefusingAllocator none(base, all);
  SetAllocator(&none);
  int failed = CopyFileTo(t.win("src.bin").c_str(), t.win("nomemory.bin").c_str());
  SetAllocator(base);
  EXPECT_EQ(failed, 0);
  EXPECT_NE(stat(t.host("nomemory.bin").c_str(), &st), 0);  // the destination is gone again
}

struct TestUndoPool : iUndoPool {
  sUndoRecord* AllocRecord() override { return refuse ? nullptr : new sUndoRecord{}; }
  void FreeRecordBlock(sUndoRecord* r) override {
    freedGroups.push_back(r->group);
    delete r;
  }
  void FreeText(char* text, uint16_t length) override {
    textLengths.push_back(length);
    delete[] text;
  }
  bool refuse = false;
  std::vector<int> freedGroups;
  std::vector<int> textLengths;
};

TEST(UndoListTest, TrimGroupsDropsWholeOldestGroups) {
  TestUndoPool pool;
  cUndoList list(&pool);
  for (uint16_t g : {5, 5, 6, 7}) {
    sUndoRecord* r = list.NewRecord();
    r->group = g;
    r->text = nullptr;
  }
  list.Oldest()->text = new char[4]{'a', 'b', 'c', 0};
  list.SetGroupCount(3);
  list.TrimGroups(1);
  EXPECT_EQ(pool.freedGroups, (std::vector<int>{5, 5, 6}));
  EXPECT_EQ(pool.textLengths, std::vector<int>{3});
  ASSERT_EQ(list.RecordCount(), 1u);
  EXPECT_EQ(list.Oldest(), list.Newest());
  EXPECT_EQ(list.Oldest()->group, 7);
  EXPECT_EQ(list.Oldest()->older, nullptr);
  pool.refuse = true;
  EXPECT_EQ(list.NewRecord(), nullptr);
  EXPECT_EQ(list.RecordCount(), 1u);
  pool.refuse = false;
  sUndoRecord* popped = list.PopNewest();
  EXPECT_EQ(list.RecordCount(), 0u);
  EXPECT_EQ(list.Oldest(), nullptr);
  list.FreeRecord(popped);
  list.SetGroupCount(2);  // more groups than records: the list ends empty
  list.Clear();
  EXPECT_EQ(list.GroupCount(), 0u);
  EXPECT_EQ(list.Newest(), nullptr);
}

// ---- small helpers ----

TEST(SourceLocationTest, SettersClearWhatComesAfterThemAndCopiesAreWhole) {
  cSrcLocation loc;
  EXPECT_FALSE(loc.HasFile());
  loc.SetFile(cFileSpec(cFileSpec::kFile, "a.cpp"));
  loc.SetLine(12);
  loc.SetColumn(4);
  EXPECT_EQ(loc.GetLine(), 12);
  EXPECT_TRUE(loc.HasColumn());
  loc.SetExtentLine(20);  // a line clears the column
  EXPECT_FALSE(loc.HasColumn());
  EXPECT_EQ(loc.GetMode(), cSrcLocation::kModeExtentLine);
  loc.SetFile(cFileSpec(cFileSpec::kFile, "b.cpp"));  // a file clears the line
  EXPECT_EQ(loc.GetMode(), cSrcLocation::kModeNone);
  EXPECT_EQ(loc.GetLine(), 0);
  cSrcLocation copy;
  {
    cSrcLocation source(loc);
    source.SetLine(3);
    copy = source;
  }
  EXPECT_STREQ(copy.GetPath(), "b.cpp");
  EXPECT_EQ(copy.GetLine(), 3);
}

TEST(MemberSelectionTest, NamesAreKeptOnceAndClearEmptiesAll) {
  cMemberSelection sel;
  sel.SetName("Draw");
  sel.SetName("Draw");
  EXPECT_EQ(sel.GetCount(), 1);
  sel.SetName("Move");
  EXPECT_STREQ(sel.Current(), "Move");
  EXPECT_EQ(sel.Contains("Draw"), 1);
  EXPECT_EQ(sel.Contains("draw"), 0);
  std::vector<std::string> seen;
  int cursor = 0;
  for (const char* n = sel.First(cursor); n; n = sel.Next(cursor)) seen.push_back(n);
  EXPECT_EQ(Sorted(seen), "Draw Move");
  sel.Clear();
  EXPECT_EQ(sel.GetCount(), 0);
  EXPECT_STREQ(sel.Current(), "");
  EXPECT_EQ(sel.First(cursor), nullptr);
}

TEST(Ctl3dHelperTest, NewShellDoesNothingAndOlderSystemsRegisterOnce) {
  HINSTANCE self = pf::ThisModule();
  {
    cCtl3dHelper modern(true);
    EXPECT_TRUE(modern.Register(self, false));
    EXPECT_FALSE(modern.IsRegistered());
    bool handled = true;
    EXPECT_EQ(modern.Filter(handled, nullptr, WM_CTLCOLORDLG, 0, 0), 0);
    EXPECT_FALSE(handled);
  }
  {
    cCtl3dHelper old(false);
    EXPECT_FALSE(old.Register(nullptr, false));
    EXPECT_TRUE(old.Register(self, false));
    EXPECT_TRUE(old.IsRegistered());
    EXPECT_FALSE(old.Register(self, false));  // one module only
    EXPECT_TRUE(Ctl3dEnabled());
    bool handled = false;
    old.Filter(handled, nullptr, WM_CTLCOLORDLG, 0, 0);
    EXPECT_TRUE(handled);
    old.Filter(handled, nullptr, WM_PAINT, 0, 0);
    EXPECT_FALSE(handled);
  }
  EXPECT_FALSE(Ctl3dEnabled());  // the helper unregistered at its end
}

class RecordingAccessory : public cStatusAccessory {
 public:
  RecordingAccessory() : cStatusAccessory(nullptr) {}
  void OnTextChanged(int kind, const char* text, int index) override {
    calls.push_back(std::to_string(kind) + ":" + text + ":" + std::to_string(index));
  }
  void OnFieldsReplaced() override { calls.push_back("fields"); }
  std::vector<std::string> calls;
};

TEST(StatusAccessoryTest, ChangesAreAnnouncedOnceAndFieldsReplacedWhole) {
  AssertCatcher reports;
  RecordingAccessory acc;
  acc.SetTitle("Class Editor");
  acc.SetTitle("Class Editor");
  acc.SetPrompt(nullptr);  // the same as the empty prompt: nothing to announce
  acc.SetPrompt("Ready");
  const int32_t widths[] = {40, 60, 0};
  acc.SetFields(widths);
  acc.SetField("Ln 1", 0);
  acc.SetField("Ln 1", 0);
  EXPECT_EQ(acc.calls, (std::vector<std::string>{"0:Class Editor:0", "2:Ready:0", "fields", "1:Ln 1:0"}));
  const int32_t three[] = {10, 20, 30, 0};
  acc.SetFields(three);
  EXPECT_EQ(acc.FieldCount(), 3);
  EXPECT_STREQ(acc.FieldText(0), "");  // nothing of the first set is left
  EXPECT_EQ(acc.FieldWidth(2), 30);
  acc.calls.clear();
  const int32_t none[] = {0};
  acc.SetFields(none);
  EXPECT_TRUE(acc.calls.empty());
  EXPECT_EQ(acc.FieldCount(), 0);
  acc.SetField("x", 0);
  EXPECT_TRUE(reports.saw("pvaccy", 61));
  acc.SetField(nullptr, 0);
  EXPECT_TRUE(reports.saw("pvaccy", 60));
  EXPECT_EQ(acc.BarPosition(), 0);
  EXPECT_EQ(acc.Framed(), 1);
}

// ---- the library's exports ----

TEST(QuillExportsTest, LoadingRunsNothingAndTheStubsAnswerTheirConstants) {
  size_t windowsBefore = pf::uidriver::WindowTree().size();
  HMODULE quill = LoadLibraryA("quill.dll");
  ASSERT_NE(quill, nullptr);
  EXPECT_EQ(pf::uidriver::WindowTree().size(), windowsBefore);  // no window at load
  for (int ordinal : {1, 2, 3, 4, 8, 15, 16, 17, 18, 19, 20, 108})
    EXPECT_NE(GetProcAddress(quill, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  EXPECT_EQ(GetProcAddress(quill, "BrowserInit"), nullptr);  // by number only
  using Stub = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
  struct StubCase {
    int ordinal;
    intptr_t answer;  // kFirst: the first argument
  };
  constexpr intptr_t kFirst = -12345;
  const StubCase cases[] = {{20, 0}, {22, 1}, {60, 2}, {66, 256}, {44, 0xFFFF}, {82, -1}, {90, -1}, {29, 51},
                            {103, 51}, {28, kFirst}, {108, kFirst}, {107, 0}, {81, 1}, {64, 51}, {74, kFirst}};
  for (const StubCase& c : cases) {
    auto stub = reinterpret_cast<Stub>(GetProcAddress(quill, MAKEINTRESOURCEA(c.ordinal)));
    ASSERT_NE(stub, nullptr) << c.ordinal;
    // The stubs answer 32-bit values, as the exports of a 32-bit library do.
    int32_t got = static_cast<int32_t>(stub(777, 2, 3, 4, 5));
    EXPECT_EQ(got, c.answer == kFirst ? 777 : c.answer) << c.ordinal;
  }
  char buffer[4] = {'x', 'y', 0, 0};
  auto zeroFirst = reinterpret_cast<char* (*)(char*, intptr_t)>(GetProcAddress(quill, MAKEINTRESOURCEA(46)));
  EXPECT_EQ(zeroFirst(buffer, 0), buffer);
  EXPECT_EQ(buffer[0], 0);
  buffer[0] = 'x';
  auto zeroSecond = reinterpret_cast<intptr_t (*)(intptr_t, char*, intptr_t)>(GetProcAddress(quill, MAKEINTRESOURCEA(57)));
  EXPECT_EQ(zeroSecond(1, buffer, 0), 0);
  EXPECT_EQ(buffer[0], 0);
  auto instance = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(quill, MAKEINTRESOURCEA(56)));
  EXPECT_EQ(instance(), quill);
  // Idle and pre-translation before start-up answer no.
  auto idle = reinterpret_cast<BOOL (*)(LONG)>(GetProcAddress(quill, MAKEINTRESOURCEA(2)));
  EXPECT_FALSE(idle(1));
  FreeLibrary(quill);
}

// ---- the application ----

struct SwitchCase {
  const char* text;
  int splash, trace, hotdump, hosted;
};

TEST(BrowserAppTest, SwitchesAreWholeCaseSensitiveWords) {
  const SwitchCase cases[] = {
      {"", 1, 0, 0, 0},
      {"/nosplash", 0, 0, 0, 0},
      {"/hotdump /trace", 1, 1, 1, 0},
      {"/trace /dbwin", 1, 2, 0, 0},
      {"  /kelm\t", 1, 0, 0, 1},
      {"/KELM /NoSplash /kelmx /nosplash2", 1, 0, 0, 0},
      {"x/kelm", 1, 0, 0, 0},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.text);
    cBrowserApp app;
    app.ParseSwitches(c.text);
    EXPECT_EQ(app.SplashWanted(), c.splash != 0);
    EXPECT_EQ(app.TraceMode(), c.trace);
    EXPECT_EQ(app.StackTraceKey(), c.hotdump != 0);
    EXPECT_EQ(app.IsHosted(), c.hosted != 0);
  }
}

TEST(BrowserAppTest, MessageBoxesGetAnIconByTheirButtonsAndTheHelpContext) {
  struct BoxCase {
    UINT type;
    UINT shown;
  };
  const BoxCase cases[] = {
      {MB_OK, MB_OK | MB_ICONEXCLAMATION},
      {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
      {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
      {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
      {MB_RETRYCANCEL, MB_RETRYCANCEL},
      {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
      {MB_OK | MB_ICONHAND, MB_OK | MB_ICONHAND},
  };
  cBrowserApp app;
  for (const BoxCase& c : cases) {
    UINT seen = 0;
    uint32_t context = 0;
    pf::user::QueueMessageBoxWorker("", "prompt", [&](const std::string& caption, const std::string&, UINT type) {
      seen = type;
      context = app.HelpContext();
      EXPECT_EQ(caption, "quill");
      return IDOK;
    });
    app.DoMessageBox("prompt", c.type, 7);
    EXPECT_EQ(seen, c.shown | MB_SETFOREGROUND) << std::hex << c.type;
    EXPECT_EQ(context, 0x30007u);
    EXPECT_EQ(app.HelpContext(), 0u);
  }
}

TEST(BrowserAppTest, MacroCommandWithAZeroHandlerTargetIsEnabledWithoutRunning) {
  cBrowserApp app;
  sCmdHandlerInfo query = {nullptr, nullptr};
  EXPECT_TRUE(app.OnCmdMsg(6198, 0, nullptr, &query));
  EXPECT_TRUE(app.OnCmdMsg(6229, 0, nullptr, &query));
  EXPECT_FALSE(app.OnCmdMsg(6197, 0, nullptr, &query));  // below the macros: no executor to route to
  EXPECT_FALSE(app.OnCmdMsg(6230, 0, nullptr, &query));
}

}  // namespace
