// The module view on the kit's program: its lines and status header against the modules of the
// converted CodeView as winedump lists them (names and start addresses), the status header
// without a program, finding modules and functions, the Show commands and the language commands.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "dbg/exprsupport.h"
#include "dbg/fieldedit.h"
#include "kit_session.h"
#include "asmwin.h"
#include "cmdtable.h"
#include "memwin.h"
#include "modwin.h"
#include "prompt.h"
#include "sym/modtable.h"
#include "viewhost.h"

namespace {

struct ModuleViewKit : ::testing::Test {
  pftest::TempDir dir;
  std::vector<std::unique_ptr<ViewRec>> views;
  std::vector<unsigned> sent;
  std::vector<uint16_t> opened;
  std::vector<std::string> listCalls;
  std::string project;
  std::string program;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    program = kitsession::Start(dir, "hello.exe");
    // The module view has no road in the environment yet, so the views' set-up leaves kind 3 alone.
    ViewKinds::SetSetup(3, ModWin::Setup);
    ModWin::SetHost({[this] { return project; },
                     [this](uint16_t m) {
                       opened.push_back(m);
                       return true;
                     },
                     [this](unsigned id) { sent.push_back(id); }, [] {},
                     [this] { listCalls.push_back("clear"); },
                     [this](bool on) { listCalls.push_back(on ? "redraw on" : "redraw off"); }});
  }
  void TearDown() override {
    Session::EndProgram();
    DbgViews::AfterEnd();  // the views forget the program, as at the end of a session
    ModWin::SetHost({});
    FieldEdit::SetPromptProc(nullptr);
    ViewKinds::SetSetup(3, {});
    ViewKinds::Reset();
  }
  ViewRec* Open(int kind) { return kitsession::OpenView(views, kind); }
};

std::string MkPad(std::string s, size_t n) { return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' '); }

TEST_F(ModuleViewKit, ModulesAreTheCodeViewModulesWithTheirStartAddresses) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* view = Open(3);
  ASSERT_EQ(view->lineCount, 2);
  EXPECT_EQ(view->currentLine, 1);
  const std::vector<std::string> lines = ViewHost::Paint(*view, 10);
  ASSERT_EQ(lines.size(), 2u);
  // The 82 columns shown: marker, loaded, the base name and its kind (padded to 260 columns).
  EXPECT_EQ(lines[0].substr(0, 82), "  " + MkPad("hello C", 80));
  EXPECT_EQ(lines[1].substr(0, 82), "  " + MkPad("shapes CPP", 80));
  EXPECT_EQ(ViewHost::Header(*view), "Debugging File:hello.c C (Symbols available) ");
  view->currentLine = 2;
  project = "KIT";
  EXPECT_EQ(ViewHost::Header(*view), "Debugging Project:KIT File:shapes.cpp (Symbols available) ");
  // The project manager's list is refilled once after the list was built.
  ASSERT_TRUE(ModWin::RefillPending());
  ModWin::RefillProjectList();
  EXPECT_EQ(listCalls, (std::vector<std::string>{"clear", "redraw off", "redraw on"}));
  ModWin::RefillProjectList();
  EXPECT_EQ(listCalls.size(), 3u);

  if (!pftest::HaveTool("winedump")) GTEST_SKIP() << "winedump is not installed";
  // "Name: PATH" then "segment # 1: offset = [0x OFF]" of each sstModule, the offset into the
  // code section.
  const pftest::RunResult dump = pftest::Run({"winedump", "dump", "-j", "debug", dir.host("hello.exe")});
  const pftest::RunResult header = pftest::Run({"winedump", dir.host("hello.exe")});
  ASSERT_TRUE(dump.ok() && header.ok());
  std::smatch m;
  uint32_t codeBase = 0;
  if (std::regex_search(header.out, m, std::regex(R"(image base\s+0x([0-9a-f]+))")))
    codeBase = uint32_t(std::stoul(m[1], nullptr, 16));
  if (std::regex_search(header.out, m, std::regex(R"(base of code\s+0x([0-9a-f]+))")))
    codeBase += uint32_t(std::stoul(m[1], nullptr, 16));
  std::vector<std::pair<std::string, uint32_t>> theirs;
  const std::regex module(R"(Name:\s+\S*/([^/\s]+)\s+segment # 1: offset = \[0x\s*([0-9a-f]+)\])");
  for (auto it = std::sregex_iterator(dump.out.begin(), dump.out.end(), module); it != std::sregex_iterator(); ++it)
    theirs.push_back({(*it)[1], codeBase + uint32_t(std::stoul((*it)[2], nullptr, 16))});
  ASSERT_EQ(theirs.size(), 2u) << dump.out;
  for (uint16_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE(theirs[n - 1].first);
    EXPECT_EQ(lines[n - 1].substr(2, theirs[n - 1].first.rfind('.')), theirs[n - 1].first.substr(0, theirs[n - 1].first.rfind('.')));
    dbg::TargetAddrRec start;
    ASSERT_TRUE(ModTable::GetBaseAddr(n, &start));
    EXPECT_EQ(start.offset, theirs[n - 1].second);
  }
}

TEST_F(ModuleViewKit, StatusHeaderWithoutAProgram) {
  ModTable::Init();
  ViewRec* view = Open(3);
  view->contentShown = true;
  EXPECT_EQ(ModWin::StatusText(1), "Editing File: (No executable) ");
  project = "APP";
  EXPECT_EQ(ModWin::StatusText(1), "Editing Project:APP File: (No executable) ");
}

TEST_F(ModuleViewKit, FindModuleAndFunctionWithPatternsAndOptions) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* view = Open(3);
  std::vector<std::string> answers;
  std::vector<int> prompts;
  FieldEdit::SetPromptProc([&](int p, const std::string&, std::string* answer) {
    prompts.push_back(p);
    if (answers.empty()) return false;
    *answer = answers.front();
    answers.erase(answers.begin());
    return true;
  });
  const struct {
    const char* pattern;
    uint16_t line;  // the module found; 0 none (the line stays)
  } finds[] = {{"SHAPES.CPP", 2}, {"hello.obj", 1}, {"sh*", 2}, {"h?llo", 1}, {"nothing", 0}, {"shape", 0}};
  for (const auto& f : finds) {
    SCOPED_TRACE(f.pattern);
    view->currentLine = 1;
    answers = {f.pattern};
    ModWin::FindModule();
    if (f.line) EXPECT_EQ(view->currentLine, f.line);
    else EXPECT_EQ(view->currentLine, 1);
  }
  // "*" and Next walk the modules one occurrence after the other.
  answers = {"*"};
  ModWin::FindModule();
  EXPECT_EQ(view->currentLine, 1);
  ModWin::FindNext();
  EXPECT_EQ(view->currentLine, 2);
  // With the option on, the module found becomes the source selection.
  ModWin::ToggleOption(ModWin::kSourceOnModuleFind);
  EXPECT_TRUE(ModWin::OptionOn(ModWin::kSourceOnModuleFind));
  answers = {"shapes"};
  ModWin::FindModule();
  CurSel::SelEntry sel;
  ASSERT_TRUE(CurSel::GetCurrent(5, &sel));
  EXPECT_EQ(sel.module, 2);
  // Functions: found in their module, the source opened only with the option on.
  answers = {"divide"};
  ModWin::FindFunction();
  EXPECT_EQ(view->currentLine, 1);
  EXPECT_TRUE(opened.empty());
  ModWin::ToggleOption(ModWin::kSourceOnFunctionFind);
  answers = {"kit_shapes"};
  ModWin::FindFunction();
  EXPECT_EQ(view->currentLine, 2);
  EXPECT_EQ(opened, (std::vector<uint16_t>{2}));
  // Module finds ask prompt 0, function finds prompt 31; Next asks nothing.
  EXPECT_EQ(prompts.front(), 0);
  EXPECT_EQ(prompts.back(), 31);
  EXPECT_EQ(prompts.size(), 10u);
}

TEST_F(ModuleViewKit, ShowCommandsAndLanguages) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* view = Open(3);
  view->currentLine = 2;
  ModWin::ShowFunctions();
  EXPECT_EQ(ModTable::CurrentModule(), 2);
  ModWin::ShowAssembly();
  ModWin::ShowGlobalData();
  ModWin::ShowMemory();
  EXPECT_EQ(sent, (std::vector<unsigned>{217, 205, 208, 212}));
  // Global Data makes the module's globals the data selection.
  CurSel::SelEntry data;
  ASSERT_TRUE(CurSel::GetCurrent(4, &data));
  EXPECT_EQ(data.module, 2);
  EXPECT_EQ(data.value, 1u);
  // Memory and Assembly go to the module's start address.
  dbg::TargetAddrRec start;
  ASSERT_TRUE(ModTable::GetBaseAddr(2, &start));
  EXPECT_EQ(MemWin::MemoryAddress().offset, start.offset);
  EXPECT_EQ(AsmWin::Address().offset, start.offset);
  ModWin::ShowSource();
  EXPECT_EQ(opened, (std::vector<uint16_t>{2}));
  const struct {
    uint8_t language;
    const char* kind;
  } languages[] = {{3, "PAS"}, {1, "MOD"}, {2, "ASM"}, {4, "FOR"}, {5, "BAS"}, {0, "C"}};
  for (const auto& l : languages) {
    view->dirty = 0;
    ModWin::SetLanguage(l.language);
    EXPECT_EQ(view->dirty & 0x8Cu, 0x8Cu);
    EXPECT_EQ(ViewHost::Paint(*view, 10)[1].substr(2, 10), MkPad(std::string("shapes ") + l.kind, 10));
  }
  // No modules left: the view is frozen and the project manager's list emptied.
  ModTable::Init();
  listCalls.clear();
  view->redraw(*view);
  EXPECT_FALSE(view->contentShown);
  EXPECT_EQ(listCalls, (std::vector<std::string>{"clear", "redraw on"}));
  EXPECT_TRUE(ModWin::RefillPending());
}

// The project window runs the module view's commands by their codes in the view command table, on
// the module view's current line: the Show commands, and tracing (stepping may enter a module) of
// one module or of all. Tracing leaves the module list as it is.
TEST_F(ModuleViewKit, CommandCodesShowAndTraceTheCurrentModule) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  DbgViews::InstallCommands();
  ViewRec* view = Open(3);
  view->currentLine = 2;
  ASSERT_TRUE(ViewCmdTable::Run(DbgViews::kModAssembly));
  ASSERT_TRUE(ViewCmdTable::Run(DbgViews::kModGlobalData));
  ASSERT_TRUE(ViewCmdTable::Run(DbgViews::kModFunctions));
  ASSERT_TRUE(ViewCmdTable::Run(DbgViews::kModSource));
  EXPECT_EQ(sent, (std::vector<unsigned>{205, 208, 217}));
  EXPECT_EQ(opened, (std::vector<uint16_t>{2}));
  listCalls.clear();
  const uint32_t dirty = view->dirty;
  const struct {
    int code;
    bool first, second;  // steppable afterwards
  } steps[] = {{DbgViews::kModTraceOnAll, true, true},   {DbgViews::kModTraceOff, true, false},
               {DbgViews::kModTraceOffAll, false, false}, {DbgViews::kModTraceOn, false, true},
               {DbgViews::kModTraceOff, false, false},    {DbgViews::kModTraceOnAll, true, true}};
  for (const auto& step : steps) {
    ASSERT_TRUE(ViewCmdTable::Run(step.code)) << step.code;
    EXPECT_EQ(ModTable::IsSteppable(1), step.first) << step.code;
    EXPECT_EQ(ModTable::IsSteppable(2), step.second) << step.code;
  }
  EXPECT_EQ(view->dirty, dirty);
  EXPECT_TRUE(listCalls.empty());
}

// Global Data of hello.exe's second module, then the program ends and objects.exe (one module)
// is debugged: its data view shows the stop's locals, not the ended program's module.
TEST_F(ModuleViewKit, GlobalDataOfAModuleEndsWithItsProgram) {
  ASSERT_TRUE(Session::LoadProgram(program, ""));
  ViewRec* view = Open(3);
  view->currentLine = 2;
  ModWin::ShowGlobalData();
  ASSERT_EQ(sent, std::vector<unsigned>{208});
  Session::EndProgram();
  DbgViews::AfterEnd();
  ASSERT_TRUE(kitsession::Load(dir, "objects.exe"));
  bool ok = false;
  ASSERT_TRUE(Breakpoints::Toggle("objects.cpp", 44, &ok));
  ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
  DbgViews::AfterStop();
  ViewRec* data = Open(5);
  EXPECT_TRUE(data->contentShown);
  EXPECT_EQ(ViewHost::Header(*data), "start");
}

}  // namespace
