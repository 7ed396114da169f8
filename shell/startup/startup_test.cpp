// Start-up without windows: the compiler settings file's environment section, the chain tables and
// the host records with their receivers' checks.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "concierge.h"
#include "liaison.h"
#include "pfi/journal.h"
#include "pftest.h"
#include "childwin.h"
#include "dbg/session.h"
#include "roster.h"
#include "shell.h"
#include "sym/fileio.h"
#include "sym/symread.h"
#include "viewcmdtable.h"

namespace {

std::string Env(const char* name) {
  char buf[4096];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return "<unset>";
  return std::string(buf, n);
}

struct IniCase {
  const char* what;
  const char* file;  // the text of qn.ini
  const char* name;  // the variable looked at afterwards
  const char* expected;  // its value, "<unset>" for none; "@DIR" stands for the file's folder
};

class CompilerIni : public ::testing::TestWithParam<IniCase> {};

TEST_P(CompilerIni, EnvironmentAfterReading) {
  const IniCase& c = GetParam();
  SetEnvironmentVariableA("ATR_INHERITED", "a%X%b%Y%c");
  SetEnvironmentVariableA("ATR_SECTION", "Environment");
  pftest::TempDir dir;
  dir.write("qn.ini", c.file);
  std::string program = dir.win("atrium.exe");
  atrium::Startup::ReadSettingsFile(program.c_str(), "qn.ini");
  std::string want = c.expected;
  if (want == "@DIR") want = program.substr(0, program.size() - std::strlen("\\atrium.exe"));
  EXPECT_EQ(Env(c.name), want) << c.what;
  SetEnvironmentVariableA(c.name, nullptr);
}

const IniCase kIniCases[] = {
    {"blanks around the name, '=' and the value; the name upper-cased", "[Environment]\n   lower1 \t=  some value  \n",
     "LOWER1", "some value"},
    {"an inherited value has its %...% pairs removed", "[Environment]\nV2=%ATR_INHERITED%\n", "V2", "abc"},
    {"%@p% in any case is the file's folder without a trailing backslash", "[Environment]\nV3=%@p%\n", "V3", "@DIR"},
    {"an unset variable expands to nothing, a lone '%' stays", "[Environment]\nV4=x%ATR_NOT_SET%y%z\n", "V4", "xy%z"},
    {"a longer letter run does not open the section", "[Environments]\nV5=1\n", "V5", "<unset>"},
    {"blanks inside the header and text behind ']' are allowed", "[  environment  ] trailing text\nV6=1\n", "V6", "1"},
    {"entries before the first header are ignored", "V7=1\n[Environment]\n", "V7", "<unset>"},
    {"another section closes it", "[Environment]\n[Other]\nV8=1\n", "V8", "<unset>"},
    {"a second header opens it again", "[Environment]\n[Other]\n[ENVIRONMENT]\nV9=2\n", "V9", "2"},
    {"a last line without line feed is processed", "[Environment]\nV10=last", "V10", "last"},
    {"Ctrl-Z ends the file", "[Environment]\nV11=before\x1aV12=after\n", "V11", "before"},
    {"nothing behind Ctrl-Z is read", "[Environment]\nV11=before\x1a\nV12=after\n", "V12", "<unset>"},
    {"carriage returns are dropped", "[Environment]\r\nV13=crlf\r\n", "V13", "crlf"},
    {"the line is expanded before the section test", "[%ATR_SECTION%]\nV14=yes\n", "V14", "yes"},
    {"comment lines are ignored", "[Environment]\n; V15=no\n  ;V15=no\n", "V15", "<unset>"},
    {"the value keeps its inner blanks and its case", "[Environment]\nv16=Mixed Case Value\n", "V16", "Mixed Case Value"},
};
INSTANTIATE_TEST_SUITE_P(Cases, CompilerIni, ::testing::ValuesIn(kIniCases));

TEST(CompilerIniFile, LongLinesAndNulBytesAndMissingFile) {
  pftest::TempDir dir;
  std::string value(350, 'v');
  std::string text = "[Environment]\nLONG1=" + value + "\nNUL1=a";
  text.push_back('\0');
  text += "b\n";
  dir.write("qn.ini", text);
  atrium::Startup::ReadSettingsFile(dir.win("x.exe").c_str(), "qn.ini");
  EXPECT_EQ(Env("LONG1"), value);
  EXPECT_EQ(Env("NUL1"), "ab");
  // No file: the environment stays and reading goes on.
  EXPECT_EQ(atrium::Startup::ReadEnvironmentSection(dir.win("missing.ini").c_str()), 1);
}

TEST(CompilerIniFile, JoinPathRule) {
  struct {
    const char *dir, *name, *want;
  } cases[] = {{"", "qn.ini", "qn.ini"}, {nullptr, "qn.ini", "qn.ini"}, {"C:\\A", "qn.ini", "C:\\A\\qn.ini"},
               {"C:\\A\\", "qn.ini", "C:\\A\\qn.ini"}, {"C:", "qn.ini", "C:qn.ini"}, {"/x/", "qn.ini", "/x/qn.ini"}};
  for (auto& c : cases) {
    char* p = atrium::Startup::JoinPath(c.dir, c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, c.want);
    std::free(p);
  }
}

TEST(ModuleChain, TablesHoldEveryRowOnceInOrder) {
  const auto& base = atrium::Chain::BaseRows();
  const auto& main = atrium::Chain::MainRows();
  ASSERT_EQ(base.size(), 41u);
  ASSERT_EQ(main.size(), 65u);
  std::set<std::string> names;
  for (const auto& r : base) EXPECT_TRUE(names.insert(std::string("b:") + r.name).second) << r.name;
  for (const auto& r : main) EXPECT_TRUE(names.insert(std::string("m:") + r.name).second) << r.name;
  // The rows that do the shell's own work sit at their places.
  EXPECT_EQ(base[2].init, &atrium::HostLink::InitProjectManager);
  EXPECT_EQ(base[3].init, &atrium::HostLink::ClearModeFlags);
  EXPECT_EQ(base[4].init, &atrium::HostLink::InitEditorBridge);
  EXPECT_EQ(base[5].init, &atrium::HostLink::RegisterWithBridge);
  EXPECT_EQ(main[1].init, &atrium::Startup::InitBaseModules);
  EXPECT_EQ(main[3].init, &atrium::HostLink::ModuleInit);
  EXPECT_EQ(main[4].init, &atrium::MainLoop::ModuleInit);
  EXPECT_EQ(main[19].init, &atrium::MainWnd::Init);
}

// Every slot of a record: non-zero except the slots the interface keeps zero.
template <class Record>
void ExpectSlots(const Record& r, int size, const std::set<int>& zeros, const char* what) {
  for (int off = 4; off < size; off += 4) {
    uintptr_t v = atrium::SlotAt(r, static_cast<std::size_t>(off));
    if (zeros.count(off))
      EXPECT_EQ(v, 0u) << what << " offset " << off;
    else
      EXPECT_NE(v, 0u) << what << " offset " << off;
  }
}

TEST(HostRecords, SlotsSignaturesAndSizes) {
  using namespace atrium;
  HostLink::InitProjectManager();
  HostLink::InitEditorBridge();
  g.windowTable[0] = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  HostLink::StartServices();
  g.windowTable[0] = nullptr;

  const PROJECTHOSTINFO& p = HostLink::projectHostInfo;
  EXPECT_EQ(p.bSignature, 15);
  EXPECT_EQ(p.bReserved, 0);
  EXPECT_EQ(p.cbSize, 124);
  EXPECT_EQ(*p.pwVersion, 12);
  EXPECT_EQ(*p.pwLayoutHeight, 16);
  ExpectSlots(p, 124, {4}, "PROJECTHOSTINFO");  // the main window arrives later

  const sHostRecord& h = HostLink::hostRecord;
  EXPECT_EQ(h.bSignature, ';');
  EXPECT_EQ(h.cbSize, 192);
  EXPECT_EQ(*h.pwVersion, 12);
  EXPECT_EQ(h.phwndMain, &g.windowTable[0]);
  EXPECT_EQ(h.pfnAddFileToProject, reinterpret_cast<FARPROC>(&ADDFILETOPROJECTLIST));
  EXPECT_EQ(h.pfnGetMode, reinterpret_cast<FARPROC>(&GetKelmMode));
  EXPECT_EQ(h.pfnStopBuildClient, reinterpret_cast<FARPROC>(&StopBuildClient));
  EXPECT_EQ(h.pfnHostPreTranslate, &MainLoop::ModalFilter);
  EXPECT_EQ(GetDbInfo2(), &h);  // the bridge kept it for the editor
  ExpectSlots(h, 192, {}, "sHostRecord");

  const sIDEServices& s = HostLink::ideServices;
  EXPECT_EQ(s.bSignature, 'E');
  EXPECT_EQ(s.cbSize, 172);
  EXPECT_EQ(*s.pdwStartWord, 0u);
  EXPECT_EQ(s.phCurrentAccel, &g.currentAccel);
  EXPECT_EQ(s.pfnModalFilter, &MainLoop::ModalFilter);
  ExpectSlots(s, 172, {24, 40, 44, 92, 104, 116, 148}, "sIDEServices");

  // The slot table: interface offset 4 + 4n is struct byte 8 + 8n.
  EXPECT_EQ(SlotAt(h, 164), reinterpret_cast<uintptr_t>(&MainLoop::ModalFilter));
  EXPECT_EQ(SlotAt(s, 112), reinterpret_cast<uintptr_t>(&g.currentAccel));
}

TEST(HostRecords, HelpServiceAndSourceAssociation) {
  using namespace atrium;
  HostLink::InitProjectManager();
  HostLink::InitEditorBridge();
  HostLink::StartServices();
  HostProc help = HostLink::projectHostInfo.pfnShellService;
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(HostLink::ideServices.pfnShellService, help);
  g.helpMode = 0;
  EXPECT_EQ(help(2, 0, 0, 0, 0), 1);
  EXPECT_EQ(help(1, 0, 0, 0, 0), 1);
  EXPECT_EQ(help(0, 0, VK_ESCAPE, 0, 0), 1);  // Esc leaves context-help mode
  EXPECT_EQ(help(1, 0, 0, 0, 0), 0);
  EXPECT_EQ(help(0, 0, 'A', 0, 0), 0);  // not a help key
  EXPECT_EQ(help(9, 0, 0, 0, 0), 0);
  EXPECT_EQ(help(-1, 0, 0, 0, 0), 0);
  // A menu or dialog gone idle asks for help only while F1 (or the Help key) is held down.
  BYTE keys[256] = {};
  for (BYTE held : {BYTE{0}, BYTE{VK_F1}, BYTE{VK_HELP}, BYTE{VK_F2}}) {
    std::memset(keys, 0, sizeof keys);
    if (held) keys[held] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(help(7, 0, 0, 0, 0), held == VK_F1 || held == VK_HELP ? 1 : 0) << int(held);
  }
  std::memset(keys, 0, sizeof keys);
  SetKeyboardState(keys);
  // Outside debugging mode an association answers 1 and leaves the record alone.
  BYTE record[64];
  std::memset(record, 0x5A, sizeof record);
  g.debugMode = 0;
  EXPECT_EQ(HostLink::hostRecord.pfnCreateAssociation(reinterpret_cast<intptr_t>("C:\\src\\main.c"),
                                                      reinterpret_cast<intptr_t>(record), 0, 0, 0),
            1);
  for (BYTE b : record) EXPECT_EQ(b, 0x5A);
}

// The debugger entries: the editor's operation by index reaches the shell's table (an index
// outside it runs nothing), a flush brings the views up to date, and an evaluation without a
// program or without a text evaluates nothing.
TEST(HostRecords, DebuggerEntriesReachTheOperationsAndTheViews) {
  using namespace atrium;
  HostLink::InitProjectManager();
  HostLink::InitEditorBridge();
  {
    HostProc op = HostLink::hostRecord.pfnDebugOperation;  // the project window's runs its module commands
    ASSERT_NE(op, nullptr);
    DebugOps::Clear();
    const struct {
      intptr_t index, answer;
    } cases[] = {{0, 1}, {130, 1}, {255, 1}, {256, 0}, {-1, 0}};
    std::vector<int> want;
    for (const auto& c : cases) {
      EXPECT_EQ(op(0, c.index, 0, 0, 0), c.answer) << c.index;
      if (c.answer) want.push_back(static_cast<int>(c.index));
    }
    EXPECT_EQ(DebugOps::Journal(), want);
  }
  for (HostProc flush : {HostLink::hostRecord.pfnFlushViews, HostLink::hostRecord.pfnRefreshBreakpointViews,
                         HostLink::projectHostInfo.pfnFlushViews}) {
    ASSERT_NE(flush, nullptr);
    ViewCmdTable::Clear();
    flush(0, 0, 0, 0, 0);
    EXPECT_EQ(ViewMgr::FlushCount(), 1);
  }
  HostProc evaluate = HostLink::hostRecord.pfnEvaluateAtLine;
  ASSERT_NE(evaluate, nullptr);
  for (const char* text : {static_cast<const char*>(nullptr), "", "a"})
    EXPECT_EQ(evaluate(reinterpret_cast<intptr_t>(text), 0x00010001, 30, 0, 0), 0) << (text ? text : "null");
}

// The services' modal states: a begin disables the main window's other windows (the dialog
// excepted) and the matching end enables exactly those again; an end the services did not begin
// (a dialog that ends at OK and again when it is destroyed) leaves the shell's own modal state be.
TEST(HostRecords, ServicesModalStatesNestInsideTheShells) {
  using namespace atrium;
  HostLink::StartServices();
  const sIDEServices& s = HostLink::ideServices;
  HWND main = CreateWindowExA(0, "STATIC", "main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  ChildWin::Init(main, nullptr);
  HWND view = CreateWindowExA(0, "STATIC", "view", WS_POPUP, 0, 0, 50, 50, main, nullptr, nullptr, nullptr);
  HWND dialog = CreateWindowExA(0, "STATIC", "dialog", WS_POPUP, 0, 0, 50, 50, main, nullptr, nullptr, nullptr);
  HWND off = CreateWindowExA(0, "STATIC", "off", WS_POPUP | WS_DISABLED, 0, 0, 50, 50, main, nullptr, nullptr, nullptr);
  ASSERT_TRUE(view && dialog && off);
  const auto state = [&] {
    return std::string(IsWindowEnabled(view) ? "view on" : "view off") +
           (IsWindowEnabled(dialog) ? ", dialog on" : ", dialog off") + (ChildWin::InModal() ? ", modal" : "");
  };
  // Each step: who acts, then what the windows show.
  const struct {
    const char* step;
    const char* want;
  } steps[] = {
      {"services end with nothing open", "view on, dialog on"},
      {"services begin for the dialog", "view off, dialog on, modal"},
      {"services end", "view on, dialog on"},
      {"shell begin", "view off, dialog off, modal"},
      {"services begin for the dialog", "view off, dialog off, modal"},
      {"services end", "view off, dialog off, modal"},
      {"services end", "view off, dialog off, modal"},
      {"shell end", "view on, dialog on"},
  };
  for (const auto& st : steps) {
    const std::string step = st.step;
    if (step == "services begin for the dialog") s.pfnDisableForModal(reinterpret_cast<intptr_t>(dialog), 0, 0, 0, 0);
    if (step.rfind("services end", 0) == 0) s.pfnEnableAfterModal(reinterpret_cast<intptr_t>(dialog), 0, 0, 0, 0);
    if (step == "shell begin") ChildWin::BeginModal(nullptr);
    if (step == "shell end") ChildWin::EndModal();
    EXPECT_EQ(state(), st.want) << step;
  }
  EXPECT_FALSE(IsWindowEnabled(off));  // never enabled by an end: no begin disabled it
  for (HWND w : {off, dialog, view, main}) DestroyWindow(w);
  ChildWin::Init(nullptr, nullptr);
}

// The services' debugger entries without a program: Remove All Breakpoints empties the source
// windows' pending list (not while a program runs), a program's breakpoint file is read when it is
// one, the module list is not filled (its path buffer comes back unchanged), an
// association or a file shown needs a path and a module, and the symbol files close and reopen at
// their places.
TEST(HostRecords, ServicesDebuggerEntriesWithoutAProgram) {
  using namespace atrium;
  HostLink::InitEditorBridge();
  HostLink::StartServices();
  const sIDEServices& s = HostLink::ideServices;
  const sHostRecord& h = HostLink::hostRecord;
  const char* file = "C:\\src\\main.c";
  const auto at = [](const char* text) { return reinterpret_cast<intptr_t>(text); };
  ASSERT_EQ(h.pfnAddWatch(at(file), at(""), 12, 0, 0), 1);
  ASSERT_EQ(h.pfnAddWatch(at(file), at(""), 30, 0, 0), 1);
  EXPECT_EQ(h.pfnHasWatch(at(file), 12, 0, 0, 0), 1);
  g.running = 1;  // a running program keeps them (the bell sounds)
  EXPECT_EQ(s.pfnRemoveAllBreakpoints(0, 0, 0, 0, 0), 0);
  EXPECT_EQ(h.pfnHasWatch(at(file), 30, 0, 0, 0), 1);
  g.running = 0;
  EXPECT_EQ(s.pfnRemoveAllBreakpoints(0, 0, 0, 0, 0), 1);
  for (intptr_t line : {12, 30}) EXPECT_EQ(h.pfnHasWatch(at(file), line, 0, 0, 0), 0) << line;

  char path[260] = "C:\\work\\demo.prj";
  EXPECT_EQ(s.pfnFillModuleList(0, reinterpret_cast<intptr_t>(path), 0, 0, 0), 0);
  EXPECT_STREQ(path, "C:\\work\\demo.prj");
  EXPECT_EQ(s.pfnFillModuleList(0, 0, 0, 0, 0), 0);

  const struct {
    const char* path;
    BYTE debugMode;
    intptr_t association, shown;
  } cases[] = {
      {"C:\\src\\main.c", 0, 1, -1},  // nothing to associate outside debugging mode
      {"C:\\src\\main.c", 1, 0, -1},  // no program: no module bears the name
      {"main", 1, 0, -1},
      {"", 1, 0, 0},                  // an empty path shows nothing
      {nullptr, 1, 0, 0},
  };
  for (const auto& c : cases) {
    g.debugMode = c.debugMode;
    EXPECT_EQ(h.pfnCreateAssociation(at(c.path), 0, 0, 0, 0), c.association) << (c.path ? c.path : "null");
    if (c.shown >= 0) EXPECT_EQ(s.pfnShowFileInSource(at(c.path), 0, 0, 0, 0), c.shown) << (c.path ? c.path : "null");
  }
  g.debugMode = 0;

  pftest::TempDir dir;
  // A program's breakpoint file, named after the program with ".BPT": read when it is one.
  dir.write("prog.BPT", std::string("\x6D\x73\x0C\x00\x00", 5));  // no module records
  dir.write("junk.BPT", "not breakpoints");
  const bool wasEnabled = BptFile::ReadEnabled();
  BptFile::SetReadEnabled(true);
  const struct {
    std::string program;
    intptr_t answer;
  } files[] = {{dir.win("prog.exe"), 1}, {dir.win("junk.exe"), 0}, {dir.win("none.exe"), 0}, {"", 0}};
  for (const auto& f : files)
    EXPECT_EQ(s.pfnReadBreakpointFile(at(f.program.c_str()), 0, 0, 0, 0), f.answer) << f.program;
  EXPECT_EQ(s.pfnReadBreakpointFile(0, 0, 0, 0, 0), 0);
  BptFile::SetReadEnabled(false);  // the breakpoint file turned off: nothing is read
  EXPECT_EQ(s.pfnReadBreakpointFile(at(files[0].program.c_str()), 0, 0, 0, 0), 0);
  BptFile::SetReadEnabled(wasEnabled);

  dir.write("plain.bin", std::string(200, 'x'));
  const std::string name = dir.win("plain.bin");
  FileIO::Init();
  uint16_t modules = 0;
  int result = -1;
  SymRead::OpenSymbolFile(static_cast<int>(name.size()), name.c_str(), 0, 7, 0, &modules, &result);
  ASSERT_EQ(result, 4);  // opened, without debug information
  SymRead::SeekCurrent(40);
  s.pfnCloseSymbolFiles(0, 0, 0, 0, 0);
  EXPECT_EQ(SymRead::CurrentFile(), nullptr);
  s.pfnReopenSymbolFiles(0, 0, 0, 0, 0);
  ASSERT_NE(SymRead::CurrentFile(), nullptr);
  EXPECT_EQ(SymRead::CurrentPos(), 40u);
  SymRead::CloseAll();
  // The Views toolbox entries do nothing before the toolbox exists.
  EXPECT_EQ(s.pfnSetViewsButton(6, 0, 1, 0, 0), 0);
  EXPECT_EQ(h.pfnRepaintToolbox(0, 0, 0, 0, 0), 0);
}

TEST(HostRecords, ReceiversCheckSignatureAndSizeOnly) {
  using namespace atrium;
  HostLink::InitProjectManager();
  PROJECTHOSTINFO p = HostLink::projectHostInfo;
  p.bSignature = 16;
  EXPECT_EQ(INITPROJECTDLL(&p), 0);
  p = HostLink::projectHostInfo;
  p.cbSize = 128;
  EXPECT_EQ(INITPROJECTDLL(&p), 0);
  static WORD otherVersion = 13;
  p = HostLink::projectHostInfo;
  p.pwVersion = &otherVersion;
  EXPECT_EQ(INITPROJECTDLL(&p), 1);  // nobody compares the version word
  EXPECT_EQ(INITPROJECTDLL(&HostLink::projectHostInfo), 1);

  HostLink::InitEditorBridge();
  sHostRecord h = HostLink::hostRecord;
  h.bSignature = ':';
  EXPECT_EQ(InitLiaison(&h), 1);
  h = HostLink::hostRecord;
  h.cbSize = 188;
  EXPECT_EQ(InitLiaison(&h), 1);
  EXPECT_EQ(InitLiaison(&HostLink::hostRecord), 0);

  pf::ClearJournal("msgbox");
  sIDEServices s = HostLink::ideServices;
  s.bSignature = 'F';
  StartIDE(&s);
  s.bSignature = 'E';
  s.cbSize = 170;
  StartIDE(&s);
  auto boxes = pf::JournalEntries("msgbox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Error|Invalid version of concierge.DLL|2010");  // task-modal (0x2000), stop icon (0x10)
  EXPECT_EQ(boxes[1], "Error (bad size)|Invalid version of concierge.DLL|2010");
}

TEST(Partners, ProjectWindowHandleArrivesWithTheMainWindow) {
  using namespace atrium;
  HostLink::InitProjectManager();
  EXPECT_EQ(HostLink::projectHostInfo.hwndMain, nullptr);
  HWND fake = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4321));
  EXPECT_EQ(INITPROJECTAFTERPARENTCREATE(fake), 1);
  EXPECT_EQ(HostLink::projectHostInfo.hwndMain, fake);
  EXPECT_EQ(INITPROJECTAFTERPARENTCREATE(nullptr), 0);
}

}  // namespace
