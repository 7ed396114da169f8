// The verb executor: state before execution, the verbs withheld when hosted, the global search
// deferred while a parse runs, menu texts with key texts, and the host services' mode word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent.h"
#include "apphost.h"
#include "keymgr.h"
#include "pf/module.h"
#include "verbexec.h"
#include "yield.h"

namespace {

// Drives a cVerbExecutor against one small verb set and checks its result codes, its menu updates
// and the mode word of cModeHostServices. The set hands a VxCalls object to its static handlers as
// self, so a verb that really ran leaves its id in verbs, and an empty list shows that nothing was
// executed. VxApp registers itself as the application object and answers for the host services and
// the pane manager by id. The executor tests create one before they run a verb or update a menu;
// the host services tests use cModeHostServices directly.
struct VxCalls {
  std::vector<uint16_t> verbs;
  const char* stateText = nullptr;
  static void Take(void* self, cVerbRequest* r) { static_cast<VxCalls*>(self)->verbs.push_back(r->verbId); }
  // A result of 1 from the state handler marks the verb disabled: ExecuteVerb(105) then returns 1
  // and Take is not called.
  static void Disabled(void*, cVerbRequest* r) { r->result = 1; }
  static void Texted(void* self, cVerbRequest* r) {
    auto* calls = static_cast<VxCalls*>(self);
    if (calls->stateText) r->text = calls->stateText;
    // The flag ends up as the item's check state: 1 for verb 101 in the menu test, 0 where no
    // state handler sets it.
    r->flags = 1;
  }
};

class VxVerbSet : public cVerbSet {
 public:
  VxVerbSet(const sVerbHandler* handlers, VxCalls* calls) : cVerbSet(201, pf::ThisModule(), handlers), m_calls(calls) {}
  void* GetHandlerObject() override { return m_calls; }

 private:
  VxCalls* m_calls;
};

// A row holds the verb id, the run handler and the state handler, and the row with id 0 ends the
// table. Without a state handler a verb counts as enabled unless the executor withholds it.
constexpr sVerbHandler kVxHandlers[] = {{101, &VxCalls::Take, &VxCalls::Texted}, {104, &VxCalls::Take, nullptr},
                                        {105, &VxCalls::Take, &VxCalls::Disabled}, {112, &VxCalls::Take, nullptr},
                                        {0, nullptr, nullptr}};

// A pane manager in or out of context-help mode: a verb's help leaves the mode.
struct VxPanes : tQuillComponent<iHelpServices>, iContextHelpMode {
  VxPanes() : tQuillComponent("pane manager", kIidHelpServices) {}
  const char* GetHelpFile() override { return ""; }
  void SetEditorText(const char*) override {}
  BOOL FilterMessage(MSG*, BOOL) override { return FALSE; }
  bool IsContextHelpMode() override { return helpMode; }
  void ShowVerbHelp(uint16_t verbId) override {
    shown.push_back(verbId);
    helpMode = false;
  }
  bool helpMode = false;
  std::vector<uint16_t> shown;
};

// The least application object: host services by id, and the pane manager when one is given.
struct VxApp : iUnknown {
  // Registration happens in the constructor body, after host and panes are set, so the object can
  // already answer queries.
  explicit VxApp(bool hosted, VxPanes* panes = nullptr) : host(hosted), panes(panes) { SetAppObject(this); }
  ~VxApp() { SetAppObject(nullptr); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidHostServices) {
      *out = static_cast<iUnknown*>(&host);
      return kQuillOk;
    }
    if (id == kIidHelpServices && panes) {
      *out = static_cast<iUnknown*>(static_cast<iHelpServices*>(panes));
      return kQuillOk;
    }
    *out = nullptr;
    return kQuillUnknownId;
  }
  // The object lives on a test's stack, so the count is fixed and no Release may delete it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  cModeHostServices host;
  VxPanes* panes;
};

// A main agent with the browser parse service.
struct VxParse : iBrowserParse {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = this;
    return kQuillOk;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t CancelParse() override {
    events.push_back("cancel");
    return 0;
  }
  void UpdateDatabase(int32_t what) override { events.push_back("update " + std::to_string(what)); }
  std::vector<std::string> events;
};

struct VxMainAgent : cAgent {
  int32_t QueryInterface(uint16_t id, void** out) override {
    // The parse service is a member with a fixed count, so it is handed out without AddRef; other
    // ids go to the base agent.
    if (id == kIidBrowserParse) {
      *out = static_cast<iUnknown*>(&parse);
      return kQuillOk;
    }
    return cAgent::QueryInterface(id, out);
  }
  VxParse parse;
};

struct VxExecutor : ::testing::Test {
  VxExecutor() : set(kVxHandlers, &calls) { executor.RegisterVerbSet(&set); }
  // The member order matters: set keeps the address of calls, and executor, declared last, is
  // destroyed before the set registered with it.
  VxCalls calls;
  VxVerbSet set;
  cVerbExecutor executor;
};

TEST_F(VxExecutor, StateDecidesBeforeTheHandlerRunsAndCommandsFillInTheirVerb) {
  VxApp app(false);
  // The executor answers 2 when it took the verb, 1 when the verb is disabled or withheld, and 0
  // when no set has it.
  EXPECT_EQ(executor.ExecuteVerb(101, nullptr), 2u);
  EXPECT_EQ(executor.ExecuteVerb(105, nullptr), 1u);   // disabled: not run
  EXPECT_EQ(executor.ExecuteVerb(4242, nullptr), 0u);  // no set knows it
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(4397), nullptr), 2u);  // OpenProject's command
  EXPECT_EQ(calls.verbs, (std::vector<uint16_t>{101, 104}));
  EXPECT_TRUE(executor.IsVerbEnabled(101));
  EXPECT_FALSE(executor.IsVerbEnabled(105));
}

TEST_F(VxExecutor, InContextHelpModeAVerbShowsItsHelpInsteadOfRunning) {
  VxPanes panes;
  VxApp app(false, &panes);
  // Disabled 105 and unknown 4242 also expect 2, because the help mode is looked at before the
  // verb's set or state. A command is still translated first: 4397 shows the help for 104.
  struct {
    bool byCommand;
    uint16_t id;
    uint16_t helpFor;
  } const cases[] = {{false, 101, 101}, {false, 105, 105}, {true, 4397, 104}, {false, 4242, 4242}};
  for (const auto& c : cases) {
    // Showing help cleared the mode in the round before, so it is switched on again for each case.
    panes.helpMode = true;
    uint32_t result = c.byCommand ? executor.ExecuteCommand(c.id, nullptr) : executor.ExecuteVerb(c.id, nullptr);
    EXPECT_EQ(result, 2u) << c.id;
    ASSERT_FALSE(panes.shown.empty());
    EXPECT_EQ(panes.shown.back(), c.helpFor) << c.id;
  }
  EXPECT_TRUE(calls.verbs.empty());
  // Out of help mode the verb runs again.
  EXPECT_EQ(executor.ExecuteVerb(101, nullptr), 2u);
  EXPECT_EQ(calls.verbs, std::vector<uint16_t>{101});
  EXPECT_EQ(panes.shown.size(), 4u);
}

TEST_F(VxExecutor, HostedTheProjectVerbsAreWithheldByIdButNotByTheirCommand) {
  VxApp app(true);
  EXPECT_TRUE(executor.IsVerbWithheld(104));
  EXPECT_EQ(executor.ExecuteVerb(104, nullptr), 1u);
  EXPECT_TRUE(calls.verbs.empty());
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(4397), nullptr), 2u);
  EXPECT_EQ(calls.verbs, std::vector<uint16_t>{104});
  // Verb 104 has no state handler, so this false comes from the withholding alone.
  EXPECT_FALSE(executor.IsVerbEnabled(104));
}

TEST_F(VxExecutor, TheGlobalSearchWaitsForTheParseThenRunsAndUpdatesTheDatabase) {
  VxApp app(false);
  VxMainAgent main;
  executor.SetMainAgent(&main);
  app.host.SetMode(kModeParsing | kModeCancellableWork);
  // The result is 2 although the handler has not run: the executor cancels the parse and keeps 112
  // as the pending verb.
  EXPECT_EQ(executor.ExecuteVerb(112, nullptr), 2u);
  EXPECT_EQ(main.parse.events, std::vector<std::string>{"cancel"});
  EXPECT_EQ(executor.PendingVerb(), 112);
  EXPECT_FALSE(executor.RunPendingVerb());  // still parsing
  // Only the parsing bit is cleared; cancellable work stays set and does not hold the pending verb
  // back.
  app.host.ClearMode(kModeParsing);
  EXPECT_EQ(app.host.GetMode(), kModeCancellableWork);
  EXPECT_TRUE(calls.verbs.empty());
  EXPECT_TRUE(executor.RunPendingVerb());
  EXPECT_EQ(calls.verbs, std::vector<uint16_t>{112});
  EXPECT_EQ(main.parse.events, (std::vector<std::string>{"cancel", "update 0"}));
  // The first successful run used up the pending verb.
  EXPECT_FALSE(executor.RunPendingVerb());
  // The executor belongs to the fixture and outlives this local agent, so it must let go of the
  // pointer here.
  executor.ClearMainAgent(&main);
  MSG msg;
  // Empties the thread's message queue, so that nothing posted during this test reaches a later
  // one.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(VxHostServices, InterruptSetsTheCancelFlagOnlyWhileWorkRuns) {
  cModeHostServices host(false);
  // The flag is shared by the whole program, so it is reset before the test and again after it.
  BackgroundWorkCancelFlag() = 0;
  host.Interrupt();
  EXPECT_EQ(BackgroundWorkCancelFlag(), 0);
  host.SetMode(kModeCancellableWork);
  host.Interrupt();
  EXPECT_EQ(BackgroundWorkCancelFlag(), 1);
  BackgroundWorkCancelFlag() = 0;
  EXPECT_FALSE(host.IsHosted());
}

// Stop during a parse reaches the parse, which looks at the pump's suspend flag between its
// steps; other work leaves the pump dispatching.
TEST(VxHostServices, InterruptStopsARunningParseThroughThePump) {
  const struct {
    uint32_t mode;
    int suspended;
  } cases[] = {{0, 0}, {kModeCancellableWork, 0}, {kModeParsing, 1}, {kModeParsing | kModeCancellableWork, 1}};
  for (const auto& c : cases) {
    cModeHostServices host(false);
    host.SetMode(c.mode);
    g_yield.m_suspend = 0;
    host.Interrupt();
    EXPECT_EQ(g_yield.m_suspend, c.suspended) << "mode " << c.mode;
    g_yield.m_suspend = 0;
  }
  // The cases with cancellable work left the shared flag set.
  BackgroundWorkCancelFlag() = 0;
  EXPECT_TRUE(cModeHostServices(true).IsHosted());
}

// A menu item as the command routing updates it.
struct VxItem : cCmdUI {
  void Enable(bool on) override { enabled = on ? 1 : 0; }
  void SetCheck(int state) override { check = state; }
  bool IsMenuItem() const override { return true; }
  std::string GetMenuText() const override { return text; }
  void SetMenuText(const std::string& t) override { text = t; }
  std::string text;
  // -1 means that the executor never made the call, which tells an untouched item from one set to
  // 0.
  int enabled = -1;
  int check = -1;
};

TEST_F(VxExecutor, MenuItemsShowTheHandlersTextAndTheBoundKey) {
  VxApp app(false);
  cKeyBindingManager keys;
  const uint8_t names[] = {0x11, 0, 'C', 't', 'r', 'l', '+', 0, 0x70, 0, 'F', '1', 0, 0x73, 0, 'F', '4', 0, 0, 0};
  KeyNames().Load(names, sizeof names);
  keys.GlobalSet()->AssignVerb({0x0270}, 101);
  calls.stateText = "<text>";
  // The old key text after the tab is dropped even when no verb answers: "Other\tF4" becomes
  // "Other". A new one is added only for a bound verb, so "New\tF9" gets the handler's text and
  // Ctrl+F1.
  struct Case {
    UINT command;
    const char* before;
    const char* after;
    int enabled;
    int check;
    BOOL routed;
  } cases[] = {
      {4296, "New\tF9", "<text>\tCtrl+F1", 1, 1, TRUE},  // NewText, bound to Ctrl+F1
      {4397, "Word\tF4", "Word", 1, 0, TRUE},          // OpenProject, unbound
      {4242, "Other\tF4", "Other", -1, 0, FALSE},      // no verb: neither enabled nor disabled
      {4270, "Err", "Err", 0, 0, TRUE},                // OpenError: disabled
  };
  for (const Case& c : cases) {
    VxItem item;
    item.text = c.before;
    EXPECT_EQ(executor.OnCmdMsg(c.command, -1, &item, nullptr), c.routed) << c.command;
    EXPECT_EQ(item.text, c.after);
    EXPECT_EQ(item.enabled, c.enabled) << c.command;
    EXPECT_EQ(item.check, c.check) << c.command;
  }
  // Updating the items asked only for state; no run handler was called.
  EXPECT_TRUE(calls.verbs.empty());
}

}  // namespace
