// Macros with the real scripting kit: verbs called from a macro with their arguments, the ".mac"
// file formats, the macro manager's ids, order and manager file, and the application events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "appevents.h"
#include "dbgutil.h"
#include "unknown.h"
#include "ebwinit.h"
#include "keymgr.h"
#include "macroman.h"
#include "medit.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "pf/module.h"
#include "pfi/journal.h"
#include "pfi/uidriver.h"
#include "pftest.h"
#include "tests/scobtest.h"
#include "verbexec.h"

namespace {

struct McCalls {
  std::vector<std::string> lines;
  // Reads the arguments as the verb's signature gives them.
  static void Take(void* self, cVerbRequest* r) {
    std::string line = std::to_string(r->verbId) + ":";
    if (r->args) {
      const char* sig = r->verbId == 102 ? "s" : "siiiissiiiiiiiiiiiliiii";
      for (int i = 0; sig[i]; ++i) {
        if (sig[i] == 's') {
          cStr s;
          r->args->GetString(i, s);
          line += " " + std::string(static_cast<const char*>(s));
        } else {
          int v = 0;
          r->args->GetInt(i, v);
          line += " " + std::to_string(v);
        }
      }
    }
    static_cast<McCalls*>(self)->lines.push_back(line);
  }
};

class McVerbSet : public cVerbSet {
 public:
  McVerbSet(const sVerbHandler* handlers, McCalls* calls) : cVerbSet(201, pf::ThisModule(), handlers), m_calls(calls) {}
  void* GetHandlerObject() override { return m_calls; }

 private:
  McCalls* m_calls;
};

constexpr sVerbHandler kMcHandlers[] = {
    {102, &McCalls::Take, nullptr}, {112, &McCalls::Take, nullptr}, {0, nullptr, nullptr}};

struct McMacros : ::testing::Test {
  McMacros() : set(kMcHandlers, &calls), kit(pftest::ProgramDir()), macros(dir.win("")) {
    executor.RegisterVerbSet(&set);
  }
  std::string Bytes(const char* file) { return dir.read(file); }
  // Compiles a macro body and runs it; false when it does not compile or does not run to its end.
  bool RunBody(const char* body) {
    auto* script = new cMacroScript;
    bool ran = script->SetSource(body, true) == 0 && script->Run(&executor);
    delete script;
    return ran;
  }
  pftest::TempDir dir;
  McCalls calls;
  McVerbSet set;
  cVerbExecutor executor;
  cScriptKitHolder kit;
  cMacroManager macros;
};

TEST_F(McMacros, AMacroCallsVerbsWithEveryParameterReachable) {
  auto* script = new cMacroScript;
  ASSERT_EQ(script->SetSource("\tOpenText \"a.cpp\"\r\n"
                              "\tGlobalSearch \"x\", 1, 2, 3, 4, \"y\", \"z\", 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, "
                              "18, 19, 20, 21, 22, 23\r\n",
                              true),
            0);
  EXPECT_TRUE(script->HasEntryPoint("main"));
  EXPECT_TRUE(script->IsRunnable());
  EXPECT_TRUE(script->Run(&executor));
  EXPECT_EQ(calls.lines, (std::vector<std::string>{
                             "102: a.cpp", "112: x 1 2 3 4 y z 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23"}));
  EXPECT_EQ(kit.GetStatus(), 0);
  delete script;
}

TEST_F(McMacros, SavingWritesFormat258AndTheOlderFormatsLoadAsTheyShould) {
  cMacroScript script;
  ASSERT_EQ(script.SetSource("\tOpenText \"b\"\r\n", true), 0);
  script.SetName("Beta");
  script.SetFileName("beta.mac");
  ASSERT_TRUE(script.Save(dir.win("").c_str(), true));
  std::string bytes = Bytes("beta.mac");
  const std::string source = "sub main()\r\n\tOpenText \"b\"\r\nend sub\r\n";
  ASSERT_GT(bytes.size(), 28 + source.size());
  auto u16 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  EXPECT_EQ(u16(0), 258);
  EXPECT_EQ(u32(14), source.size() + 1);
  EXPECT_EQ(u16(18), 4);
  EXPECT_EQ(bytes.substr(20, 4), "Beta");
  EXPECT_EQ(u32(24), kEntryMain);
  EXPECT_EQ(bytes.substr(28, source.size() + 1), source + std::string(1, '\0'));
  uint32_t image = u32(2) + u32(6) + u32(10);
  EXPECT_NE(u32(2), 0u);
  EXPECT_EQ(bytes.size(), 28 + source.size() + 1 + image);

  // Read back: runnable; the same source compiled anew gives the same image.
  cMacroScript again;
  again.SetFileName("beta.mac");
  ASSERT_TRUE(again.Load(dir.win("").c_str(), true));
  EXPECT_EQ(again.GetName(), "Beta");
  EXPECT_TRUE(again.IsRunnable());
  EXPECT_EQ(again.Source(), source);

  // Format 257: image before the source, no entry flags; not runnable until compiled again.
  std::string old = bytes.substr(0, 24) + bytes.substr(28 + source.size() + 1) + bytes.substr(28, source.size() + 1);
  old[0] = 1;
  old[1] = 1;
  dir.write("old.mac", old);
  cMacroScript oldScript;
  oldScript.SetFileName("old.mac");
  ASSERT_TRUE(oldScript.Load(dir.win("").c_str(), true));
  EXPECT_EQ(oldScript.Source(), source);
  EXPECT_FALSE(oldScript.IsRunnable());
  EXPECT_TRUE(oldScript.Compile());
  EXPECT_TRUE(oldScript.IsRunnable());

  // Format 259: source and flags, never the image.
  std::string later = bytes;
  later[0] = 3;
  dir.write("later.mac", later);
  cMacroScript laterScript;
  laterScript.SetFileName("later.mac");
  ASSERT_TRUE(laterScript.Load(dir.win("").c_str(), true));
  EXPECT_EQ(laterScript.Source(), source);
  EXPECT_TRUE(laterScript.HasEntryPoint("main"));
  EXPECT_FALSE(laterScript.IsRunnable());

  // Sizes beyond the file are refused.
  std::string lying = bytes;
  lying[17] = 0x7F;
  dir.write("lying.mac", lying);
  cMacroScript lyingScript;
  lyingScript.SetFileName("lying.mac");
  EXPECT_FALSE(lyingScript.Load(dir.win("").c_str(), true));
}

cMacroScript* McScript(const char* name, const char* file) {
  auto* s = new cMacroScript;
  s->SetSource("", true);
  s->SetName(name);
  s->SetFileName(file);
  return s;
}

TEST_F(McMacros, IdsRunFrom6198To6229AndTheManagerFileKeepsOrderAndMenuFlags) {
  std::vector<uint16_t> ids;
  for (int i = 0; i < 32; ++i) ids.push_back(macros.AddMacro(McScript(("m" + std::to_string(i)).c_str(), "x.mac"), false, true));
  EXPECT_EQ(ids.front(), 6198);
  EXPECT_EQ(ids.back(), 6229);
  cMacroScript* extra = McScript("extra", "extra.mac");
  EXPECT_EQ(macros.AddMacro(extra, false, true), 0);
  delete extra;
  // Without a default macro a removal lets the ids be renumbered in display order.
  EXPECT_TRUE(macros.RemoveMacro(6200));
  EXPECT_EQ(macros.AddMacro(McScript("late", "late.mac"), false, true), 6229);
  EXPECT_EQ(macros.FindMacroById(6200)->GetName(), "m3");
  EXPECT_EQ(macros.FindMacroById(6228)->GetName(), "m31");

  // A default macro and a hidden foo.mac.
  cMacroManager small(dir.win(""));
  small.ResetDefaultMacro();
  small.AddMacro(McScript("foo", "foo.mac"), false, false);
  ASSERT_TRUE(small.WriteManagerFile(dir.win("PILVO.MGR").c_str()));
  EXPECT_EQ(dir.read("PILVO.MGR"), "2\n0\n11\ndefault.mac\n1\n1\n7\nfoo.mac\n0\n-1\n");
  EXPECT_FALSE(small.RemoveMacro(1));
  EXPECT_FALSE(small.SetInMenuById(1, false));
}

TEST_F(McMacros, TheManagerFileOrderComesFirstThenTheRestOfTheFolder) {
  for (const char* name : {"a", "b", "c"}) {
    cMacroScript s;
    s.SetSource("", true);
    s.SetName(name);
    s.SetFileName((std::string(name) + ".mac").c_str());
    ASSERT_TRUE(s.Save(dir.win("").c_str(), true));
  }
  dir.write("PILVO.MGR", "2\n0\n5\nc.mac\n0\n1\n5\na.mac\n1\n-1\n");
  macros.ReadManagerFile(nullptr, false);
  macros.LoadMacros(nullptr, false, false);
  std::vector<std::string> order;
  for (size_t i = 1; i < macros.GetMacroOrder().size(); ++i)
    order.push_back(macros.FindMacroById(macros.GetMacroOrder()[i])->GetFileName());
  EXPECT_EQ(order, (std::vector<std::string>{"c.mac", "a.mac", "b.mac"}));
  EXPECT_FALSE(macros.IsInMenu(6198));
  EXPECT_TRUE(macros.IsInMenu(6200));
  // Damaged files load nothing.
  cMacroManager other(dir.win(""));
  for (const char* bad : {"3\n-1\n", "2\n1\n5\nc.mac\n1\n-1\n", "2\n0\n5\nc.m"}) {
    dir.write("bad.mgr", bad);
    EXPECT_FALSE(other.ReadManagerFile(dir.win("bad.mgr").c_str(), false)) << bad;
  }
  EXPECT_EQ(other.GetMacroCount(), 0);
}

TEST_F(McMacros, TheApplicationMacroReceivesTheEvents) {
  auto* app = new cMacroScript;
  ASSERT_EQ(app->SetSource("sub OnStart()\r\n\tOpenText \"start\"\r\nend sub\r\n"
                           "sub OnBackupFile(dir as string, file as string)\r\n\tOpenText dir & \"|\" & file\r\nend sub\r\n",
                           false),
            0);
  app->SetName("Application");
  app->SetFileName("app.mac");
  macros.AddMacro(app, false, true);
  cAppEvents events;
  EXPECT_EQ(events.OnStart(), 0);
  EXPECT_EQ(events.OnExit(), 1);  // no such sub
  EXPECT_EQ(events.OnBackupFile("C:\\src", "a.cpp"), 0);
  EXPECT_EQ(calls.lines, (std::vector<std::string>{"102: start", "102: C:\\src|a.cpp"}));
  // One string where two are needed.
  pf::uidriver::AnswerMessageBox("", "Bad script entry point", IDOK);
  cArgs one;
  one.AddString("only");
  EXPECT_FALSE(app->Run(&executor, "OnBackupFile", &one));
}

// The native objects' calls (tests/scobtest.cpp), as they report them.
std::vector<std::string> g_mcNative;

// The module's object and structure resources: kept or queued until the kit starts, then declared
// (the queue last first), afterwards declared at once; macros then compile against them.
TEST_F(McMacros, ModuleObjectsAndStructuresAreDeclaredWhenTheKitStartsAndAtOnceAfter) {
  ASSERT_NE(kit.GetStatus(), 0);
  scobtest::SetHooks({[](const std::string& line) { g_mcNative.push_back(line); }, &MemAlloc, &MemFree});
  const sScriptFactory* testFactories = scobtest::kTestFactories;
  const sScriptFactory* test2Factories = scobtest::kTest2Factories;
  EXPECT_TRUE(macros.RegisterObjectResource(pf::ThisModule(), 400, testFactories));
  EXPECT_FALSE(macros.RegisterObjectResource(pf::ThisModule(), 410, nullptr));
  // 421 redefines TESTSTRUCT with a first field without type: only the name is declared.
  EXPECT_TRUE(macros.RegisterStructResource(pf::ThisModule(), 421));
  EXPECT_TRUE(macros.RegisterStructResource(pf::ThisModule(), 420));
  EXPECT_EQ(macros.PendingStructResources(), 2u);
  EXPECT_FALSE(macros.GetStructTypeSet().FindStructDef("TESTSTRUCT"));

  ASSERT_EQ(kit.Start(), 0);
  EXPECT_EQ(macros.PendingStructResources(), 0u);
  // 420 went first, so the fieldless TESTSTRUCT of 421 is the one kept.
  const cScriptStructDef* broken = macros.GetStructTypeSet().FindStructDef("TESTSTRUCT");
  ASSERT_TRUE(broken);
  EXPECT_TRUE(broken->Members().empty());
  EXPECT_EQ(broken->Packing(), 4u);
  const cScriptStructDef* flags = macros.GetStructTypeSet().FindStructDef("TESTSTRUCT2");
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->Members().size(), 6u);

  struct Case {
    const char* what;
    const char* source;
    bool compiles;
  };
  const Case before[] = {
      {"object members", "\tDim o As TESTOBJECT\r\n\to.Message 1\r\n\tn = o.Count\r\n\to.TestDefault 1, 2\r\n", true},
      {"no such member", "\tDim o As TESTOBJECT\r\n\to.NoSuch 1\r\n", false},
      {"unread object", "\tDim p As TEST2OBJECT\r\n\tp.T2Message\r\n", false},
      {"unnamed fields stay undeclared", "\tDim u As TESTSTRUCT2\r\n\tu.ix = 1\r\n\tu.Bool2 = 1\r\n", true},
      {"fieldless structure", "\tDim t As TESTSTRUCT\r\n\tt.ix = 1\r\n", false},
  };
  for (const Case& c : before) {
    cMacroScript script;
    EXPECT_EQ(script.SetSource(c.source, true) == 0, c.compiles) << c.what;
  }

  // The object callback makes the native object, calls its members by place with their arguments
  // (optional ones 0) and gives it back when the macro ends.
  g_mcNative.clear();
  cMacroScript members;
  ASSERT_EQ(members.SetSource("\tDim o As New TESTOBJECT\r\n\to.Message 7\r\n\to.TestDefault 1, 2\r\n"
                              "\to.TestDefault 1, 2, 3, 4\r\n\to.Message o.Count\r\n\to.SetName \"nm\"\r\n",
                              true),
            0);
  EXPECT_TRUE(members.Run(&executor));
  EXPECT_EQ(g_mcNative, (std::vector<std::string>{"made 666", "Message 7", "TestDefault 1 2 0 0", "TestDefault 1 2 3 4",
                                                  "Count", "Message 5", "SetName nm", "deleted"}));

  // Now the kit runs: both go to it at once.
  EXPECT_TRUE(macros.RegisterObjectResource(pf::ThisModule(), 410, test2Factories));
  EXPECT_TRUE(macros.RegisterStructResource(pf::ThisModule(), 420));
  EXPECT_EQ(macros.PendingStructResources(), 0u);
  EXPECT_FALSE(macros.RegisterStructResource(pf::ThisModule(), 0));
  EXPECT_FALSE(macros.RegisterStructResource(pf::ThisModule(), 499));
  cMacroScript object2;
  EXPECT_EQ(object2.SetSource("\tDim p As TEST2OBJECT\r\n\tp.T2Message\r\n", true), 0);
  auto* script = new cMacroScript;
  ASSERT_EQ(script->SetSource("\tDim t As TESTSTRUCT\r\n\tt.sval = \"abc\"\r\n\tt.lval = 70000\r\n"
                              "\tOpenText t.sval\r\n",
                              true),
            0);
  EXPECT_TRUE(script->Run(&executor));
  EXPECT_EQ(calls.lines, (std::vector<std::string>{"102: abc"}));
  delete script;
}

// Members take numbers, texts, by-reference values and structures and give their results back:
// the native object sees what the macro passed, and the macro sees what the object returned or
// changed (a structure converted to its native layout and written back member by member).
TEST_F(McMacros, MembersTakeNumbersTextsReferencesAndStructuresAndGiveResultsBack) {
  g_mcNative.clear();
  scobtest::SetHooks({[](const std::string& line) { g_mcNative.push_back(line); }, &MemAlloc, &MemFree});
  ASSERT_TRUE(macros.RegisterObjectResource(pf::ThisModule(), 400, scobtest::kTestFactories));
  ASSERT_TRUE(macros.RegisterStructResource(pf::ThisModule(), 420));
  ASSERT_EQ(kit.Start(), 0);
  EXPECT_TRUE(RunBody("\tDim o As New TESTOBJECT\r\n\tDim a As Long, b As Long, s As String, t As TESTSTRUCT\r\n"
                      "\to.SetName \"nm\"\r\n"
                      "\tOpenText o.GetName() & \"|\" & o.AddTwo(2, 40) & \"|\" & o.Concat(\"-x\") & \"|\" & o.Echo\r\n"
                      "\to.SetLong 70000\r\n\ta = 1\r\n\tb = -2\r\n\to.Swap a, b\r\n"
                      "\ts = \"ab\"\r\n\to.Twice s\r\n"
                      "\tOpenText a & \" \" & b & \" \" & s & \" \" & o.GetLong\r\n"
                      "\tt.ix = 10\r\n\tt.iy = -3\r\n\tt.lval = 123456\r\n\tt.sval = \"s\"\r\n"
                      "\to.TestStruct t\r\n\to.TestStruct t\r\n"
                      "\tOpenText t.ix & \" \" & t.iy & \" \" & t.lval & \" \" & t.sval\r\n"));
  EXPECT_EQ(g_mcNative, (std::vector<std::string>{"made 666", "SetName nm", "GetName", "AddTwo 2 40", "Concat \"-x\"",
                                                  "Echo", "SetLong 70000", "Swap 1 -2", "Twice \"ab\"", "GetLong",
                                                  "TestStruct 10 -3 123456 \"s\"", "TestStruct 11 -6 124456 \"s?\"",
                                                  "deleted"}));
  EXPECT_EQ(calls.lines, (std::vector<std::string>{"102: nm|42|nm-x|echo nm", "102: -2 1 abab 70000",
                                                   "102: 12 -12 125456 s??"}));
}

// FORMOBJECT (resource 440 of the test program): its members read the native blocks of their
// structures by the offsets of the structure definitions and change every member.
struct iMcForms : iUnknown {
  virtual void Flags(uint8_t** data) = 0;  // 3
  virtual void Forms(uint8_t** data) = 0;  // 4
};
struct McForms final : iMcForms {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override {
    if (--refs) return refs;
    delete this;
    return 0;
  }
  static const sScriptStructMember& Member(const char* structName, size_t k) {
    return TheMacroManager()->GetStructTypeSet().FindStructDef(structName)->Members()[k];
  }
  template <class T>
  static T& At(uint8_t* block, const char* structName, size_t k) {
    return *reinterpret_cast<T*>(block + Member(structName, k).offset);
  }
  void Flags(uint8_t** data) override {
    uint8_t* b = *data;
    uint32_t& unit = At<uint32_t>(b, "TESTSTRUCT2", 3);
    uint32_t bit1 = 1u << Member("TESTSTRUCT2", 3).sharedIndex, bit2 = 1u << Member("TESTSTRUCT2", 4).sharedIndex;
    g_mcNative.push_back("Flags " + std::to_string(At<int32_t>(b, "TESTSTRUCT2", 0)) + " " +
                         std::to_string(At<int32_t>(b, "TESTSTRUCT2", 1)) + " " +
                         std::to_string(At<int32_t>(b, "TESTSTRUCT2", 2)) + " " + std::to_string((unit & bit1) != 0) +
                         std::to_string((unit & bit2) != 0) + " " + std::to_string(At<int32_t>(b, "TESTSTRUCT2", 5)));
    At<int32_t>(b, "TESTSTRUCT2", 2) = 30;
    unit = (unit & ~bit1) | bit2;
    At<int32_t>(b, "TESTSTRUCT2", 5) = 40;
  }
  void Forms(uint8_t** data) override {
    uint8_t* b = *data;
    g_mcNative.push_back("Forms " + std::to_string(At<uint16_t>(b, "FORMSTRUCT", 0)) + " " +
                         std::to_string(*At<int32_t*>(b, "FORMSTRUCT", 1)) + " " +
                         std::to_string(*At<uint32_t*>(b, "FORMSTRUCT", 2)) + " " + At<const char*>(b, "FORMSTRUCT", 3));
    At<uint16_t>(b, "FORMSTRUCT", 0) = 1;
    *At<int32_t*>(b, "FORMSTRUCT", 1) = 6;
    *At<uint32_t*>(b, "FORMSTRUCT", 2) = 8;
    static const char kOther[] = "zz";
    At<const char*>(b, "FORMSTRUCT", 3) = kOther;
  }
  uint32_t refs = 0;
};
void* McMakeForms(uint32_t) { return static_cast<iUnknown*>(new McForms); }

// Structure members by their passing forms: "!" members go both ways (one-flag members as bits
// of their shared unit), "&" members through a cell that is written back, plain and "*" members
// and plain texts only towards the object; unnamed fields take their place and read 0.
TEST_F(McMacros, StructureMembersGoToTheObjectAndBackAsTheirFormsSay) {
  g_mcNative.clear();
  const sScriptFactory forms[] = {{888, &McMakeForms}, {0, nullptr}};
  ASSERT_TRUE(macros.RegisterObjectResource(pf::ThisModule(), 440, forms));
  ASSERT_TRUE(macros.RegisterStructResource(pf::ThisModule(), 420));
  ASSERT_TRUE(macros.RegisterStructResource(pf::ThisModule(), 441));
  ASSERT_EQ(kit.Start(), 0);
  EXPECT_TRUE(RunBody("\tDim f As New FORMOBJECT\r\n\tDim u As TESTSTRUCT2, g As FORMSTRUCT\r\n"
                      "\tu.ix = 3\r\n\tu.Bool1 = True\r\n\tu.Bool2 = False\r\n\tu.iy = -4\r\n\tf.Flags u\r\n"
                      "\tOpenText u.ix & \" \" & u.Bool1 & \" \" & u.Bool2 & \" \" & u.iy\r\n"
                      "\tg.w = 300\r\n\tg.ri = 5\r\n\tg.pl = 70000\r\n\tg.cs = \"abc\"\r\n\tf.Forms g\r\n"
                      "\tOpenText g.w & \" \" & g.ri & \" \" & g.pl & \" \" & g.cs\r\n"));
  EXPECT_EQ(g_mcNative, (std::vector<std::string>{"Flags 0 0 3 10 -4", "Forms 300 5 70000 abc"}));
  EXPECT_EQ(calls.lines, (std::vector<std::string>{"102: 30 0 -1 40", "102: 300 6 70000 abc"}));
}

// The main frame's handling of the kit's help requests: the manager's help file with the
// command and data each request gives; a keyword address from another thread is never read.
struct McHelpFrame {
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == cMacroManager::GetHelpMessage()) {
      manager->ShowScriptHelp(hwnd, wp, lp);
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  static cMacroManager* manager;
};
cMacroManager* McHelpFrame::manager = nullptr;

TEST_F(McMacros, KitHelpRequestsReachTheHelpFileAndAKeywordOnlyFromThisThread) {
  EXPECT_EQ(cMacroManager::GetHelpMessage(), RegisterWindowMessageA("ZIRA21_DebugHelp"));
  struct {
    int kind, value;
    uint16_t context;
  } const topics[] = {{1, 0, 20600},   {2, 0, 20602},   {200, 0, 20601}, {305, 0, 20608}, {403, 0, 20617},
                      {507, 0, 20626}, {601, 0, 20629}, {31, 0, 20628},  {42, 0, 20611},  {44, 1, 20599},
                      {44, 147, 20630}, {44, 150, 0},   {6, 0, 0},       {46, 0, 0},      {999, 0, 0}};
  for (const auto& t : topics) EXPECT_EQ(cMacroManager::MapHelpTopic(t.kind, t.value), t.context) << t.kind;

  macros.SetHelpFile("C:\\HELP\\MACROS.HLP");
  McHelpFrame::manager = &macros;
  WNDCLASSA wc{};
  wc.lpfnWndProc = &McHelpFrame::Proc;
  wc.hInstance = pf::ThisModule();
  wc.lpszClassName = "McHelpFrame";
  RegisterClassA(&wc);
  HWND frame = CreateWindowA("McHelpFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  pf::ClearJournal("help");
  static const char keyword[] = "MsgBox";
  UINT help = cMacroManager::GetHelpMessage();
  SendMessageA(frame, help, 46, reinterpret_cast<LPARAM>(keyword));
  SendMessageA(frame, help, 305, 0);
  SendMessageA(frame, help, 49, 0);
  SendMessageA(frame, help, 44, 2);
  SendMessageA(frame, help, 6, 0);
  // From another thread the keyword request is refused; other kinds still show help.
  std::thread other([&] {
    SendMessageA(frame, help, 46, reinterpret_cast<LPARAM>(keyword));
    SendMessageA(frame, help, 1, 0);
  });
  while (other.joinable()) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    if (pf::JournalEntries("help").size() >= 7) other.join();
  }
  EXPECT_EQ(pf::JournalEntries("help"),
            (std::vector<std::string>{"C:\\HELP\\MACROS.HLP|101|MsgBox", "C:\\HELP\\MACROS.HLP|1|5080",
                                      "C:\\HELP\\MACROS.HLP|1|5077", "C:\\HELP\\MACROS.HLP|3|0",
                                      "C:\\HELP\\MACROS.HLP|102|Search()", "C:\\HELP\\MACROS.HLP|3|0",
                                      "C:\\HELP\\MACROS.HLP|1|5078"}));
  DestroyWindow(frame);
  UnregisterClassA("McHelpFrame", pf::ThisModule());
  McHelpFrame::manager = nullptr;
}

// The organizer's lines as the list box shows them.
std::vector<std::string> McLines(HWND organizer) {
  std::vector<std::string> lines;
  for (int i = 0, n = static_cast<int>(SendDlgItemMessageA(organizer, 101, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    char text[128] = {};
    SendDlgItemMessageA(organizer, 101, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    lines.push_back(text);
  }
  return lines;
}

void McSelectLine(HWND organizer, int line) {
  SendDlgItemMessageA(organizer, 101, LB_SETCURSEL, line, 0);
  SendMessageA(organizer, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(organizer, 101)));
}

void McOrderStep(HWND organizer, int code) {
  SendMessageA(organizer, WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(GetDlgItem(organizer, 115)));
}

std::string McText(HWND dlg, int id) {
  char text[128] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

TEST_F(McMacros, TheOrganizerMovesShowsRenamesClonesEditsAndDeletesMacros) {
  macros.ResetDefaultMacro();
  for (const char* name : {"a", "b", "c"}) {
    cMacroScript s;
    s.SetSource("", true);
    s.SetName(name);
    s.SetFileName((std::string(name) + ".mac").c_str());
    ASSERT_TRUE(s.Save(dir.win("").c_str(), true));
  }
  pf::uidriver::DialogSession session;
  // The files in the folder join the list when the organizer opens.
  macros.OpenOrganizer(0);
  ASSERT_TRUE(macros.IsOrganizerOpen());
  HWND w = macros.Organizer()->Window();
  ASSERT_TRUE(w);
  EXPECT_EQ(McLines(w), (std::vector<std::string>{"<Default>", "a", "b", "c"}));
  // The default macro: in the menu for good, neither renamed, moved nor deleted.
  EXPECT_EQ(IsDlgButtonChecked(w, 105), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 105)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 109)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 107)));
  McOrderStep(w, SB_LINEDOWN);
  EXPECT_EQ(McLines(w)[0], "<Default>");

  // "a" cannot pass the default macro; down it goes, in the manager's order too.
  McSelectLine(w, 1);
  EXPECT_EQ(McText(w, 102), "a");
  EXPECT_EQ(McText(w, 103), "a.mac");
  McOrderStep(w, SB_LINEUP);
  EXPECT_EQ(McLines(w), (std::vector<std::string>{"<Default>", "a", "b", "c"}));
  McOrderStep(w, SB_LINEDOWN);
  EXPECT_EQ(McLines(w), (std::vector<std::string>{"<Default>", "b", "a", "c"}));
  EXPECT_EQ(macros.Organizer()->Current(), 2);
  std::vector<std::string> order;
  for (uint16_t id : macros.GetMacroOrder()) order.push_back(macros.FindMacroById(id)->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"<Default>", "b", "a", "c"}));
  uint16_t aId = macros.GetMacroOrder()[2];
  bool inMenu = macros.IsInMenu(aId);
  pf::uidriver::ClickItem(w, 105);
  EXPECT_EQ(macros.IsInMenu(aId), !inMenu);
  if (const char* keep = getenv("QUILLCMDS_SNAPSHOTS")) pf::uidriver::SnapshotWindow(w, std::string(keep) + "/organizer.png");

  // Rename "a" to "Alpha" in alpha.mac.
  pf::uidriver::AnswerDialog("Rename/Clone Script", [&](HWND dlg) {
    SetFocus(GetDlgItem(dlg, 100));
    SendDlgItemMessageA(dlg, 100, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    pf::uidriver::TypeKeys("Alpha");
    SetFocus(GetDlgItem(dlg, 101));
    SendDlgItemMessageA(dlg, 101, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    pf::uidriver::TypeKeys("alpha");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  pf::uidriver::ClickItem(w, 109);
  EXPECT_EQ(McLines(w), (std::vector<std::string>{"<Default>", "b", "Alpha", "c"}));
  EXPECT_EQ(McText(w, 103), "alpha.mac");
  EXPECT_TRUE(dir.exists("alpha.mac"));
  EXPECT_FALSE(dir.exists("a.mac"));

  // Clone "Alpha": the copy is the new last line and is saved at once.
  pf::uidriver::AnswerDialog("Rename/Clone Script", [&](HWND dlg) {
    SetFocus(GetDlgItem(dlg, 100));
    pf::uidriver::TypeKeys("Twin");
    SetFocus(GetDlgItem(dlg, 101));
    pf::uidriver::TypeKeys("twin");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  pf::uidriver::ClickItem(w, 111);
  EXPECT_EQ(McLines(w), (std::vector<std::string>{"<Default>", "b", "Alpha", "c", "Twin"}));
  EXPECT_EQ(macros.Organizer()->Current(), 4);
  EXPECT_TRUE(dir.exists("twin.mac"));

  // Edit "Twin" in the kit's debugger: the changed script is saved.
  std::string debuggerStatus;
  pf::uidriver::AnswerDialog("Macro Debugger", [&](HWND dlg) {
    SetDlgItemTextA(dlg, 701, "sub main()\r\n\tx = 3\r\nend sub\r\n");
    pf::uidriver::ClickItem(dlg, IDOK);
    debuggerStatus = McText(dlg, 702);
  });
  pf::uidriver::ClickItem(w, 108);
  EXPECT_NE(dir.read("twin.mac").find("x = 3"), std::string::npos) << debuggerStatus;

  // Deleting the last line selects the new last one; No keeps the macro.
  pf::uidriver::AnswerMessageBox("", "Are you sure you want to delete this script?", IDNO);
  pf::uidriver::ClickItem(w, 107);
  EXPECT_EQ(McLines(w).size(), 5u);
  pf::uidriver::AnswerMessageBox("", "Are you sure you want to delete this script?", IDYES);
  pf::uidriver::ClickItem(w, 107);
  EXPECT_EQ(McLines(w), (std::vector<std::string>{"<Default>", "b", "Alpha", "c"}));
  EXPECT_EQ(macros.Organizer()->Current(), 3);
  EXPECT_EQ(McText(w, 102), "c");
  EXPECT_FALSE(dir.exists("twin.mac"));
  EXPECT_EQ(macros.FindMacroByName("Twin"), nullptr);

  // Opening again brings the same organizer forward.
  cMacroOrganizer* first = macros.Organizer();
  macros.OpenOrganizer(0);
  EXPECT_EQ(macros.Organizer(), first);

  // Closed while the debugger is open: the organizer lives until the debugger returns.
  McSelectLine(w, 1);
  bool aliveInEdit = false;
  pf::uidriver::AnswerDialog("Macro Debugger", [&](HWND dlg) {
    pf::uidriver::ClickItem(w, IDCANCEL);
    aliveInEdit = macros.IsOrganizerOpen() && !IsWindow(w);
    SetDlgItemTextA(dlg, 701, "sub main()\r\n\ty = 9\r\nend sub\r\n");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  pf::uidriver::ClickItem(w, 108);
  EXPECT_TRUE(aliveInEdit);
  EXPECT_FALSE(macros.IsOrganizerOpen());
  EXPECT_NE(dir.read("b.mac").find("y = 9"), std::string::npos);
  EXPECT_TRUE(session.Unanswered().empty());
}

}  // namespace

namespace {

// A menu item as the command routing updates it.
struct McItem : cCmdUI {
  void Enable(bool on) override { enabled = on ? 1 : 0; }
  void SetCheck(int) override {}
  bool IsMenuItem() const override { return true; }
  std::string GetMenuText() const override { return {}; }
  void SetMenuText(const std::string&) override {}
  int enabled = -1;
};

TEST_F(McMacros, MacroMenusListTheShownMacrosAndTheirCommandsRunThemThroughTheExecutor) {
  cKeyBindingManager keys;
  macros.ResetDefaultMacro();
  auto* shown = new cMacroScript;
  ASSERT_EQ(shown->SetSource("\tOpenText \"t.c\"\r\n", true), 0);
  shown->SetName("Twice");
  shown->SetFileName("twice.mac");
  ASSERT_EQ(macros.AddMacro(shown, false, true), 6198);
  ASSERT_EQ(macros.AddMacro(McScript("hidden", "hidden.mac"), false, false), 6199);

  // The menu a frame fills through the interface: its fixed items, a separator, the shown macro.
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 6098, "&Record Macro");
  AppendMenuA(menu, MF_STRING, 6099, "&Play Macro");
  AppendMenuA(menu, MF_STRING, 6230, "stale");
  static_cast<iMacroManager&>(macros).InsertMacroList(menu, 2);
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuItemID(menu, 3), 6198u);
  char text[64] = {};
  GetMenuStringA(menu, 3, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Twice");
  DestroyMenu(menu);

  // The command: enabled, handled, and the macro runs; ids without macro are not the macros'.
  McItem item;
  EXPECT_TRUE(executor.OnCmdMsg(6198, -1, &item, nullptr));
  EXPECT_EQ(item.enabled, 1);
  void* probe[2] = {nullptr, nullptr};
  EXPECT_TRUE(executor.OnCmdMsg(6198, 0, nullptr, probe));
  EXPECT_TRUE(calls.lines.empty());
  EXPECT_TRUE(executor.OnCmdMsg(6198, 0, nullptr, nullptr));
  EXPECT_EQ(calls.lines, std::vector<std::string>{"102: t.c"});
  for (UINT other : {6197u, 6200u, 6230u}) EXPECT_FALSE(executor.OnCmdMsg(other, 0, nullptr, nullptr)) << other;
  EXPECT_EQ(calls.lines.size(), 1u);
}

}  // namespace
