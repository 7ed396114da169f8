// The project commands over a real browser document and its database: the whole-project parse
// with its questions and its run ("Parsing", the parse bit, "Parse Completed"), the cancel of a
// running parse from the parse's own message pump, the refusals while the environment is busy,
// the checks before a view shows or a command writes parse information, and the entry commands
// on selected files.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apphost.h"
#include "brappobj.h"
#include "brdocobj.h"
#include "brlist.h"
#include "errorman.h"
#include "histlist.h"
#include "optset.h"
#include "parsesession.h"
#include "addfilesdlg.h"
#include "args.h"
#include "pfi/journal.h"
#include "pfi/paths.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "projcmds.h"
#include "tests/brdoc_fixture.h"
#include "srcindex.h"

namespace projcmdstest {

namespace dfs = std::filesystem;
namespace ui = pf::uidriver;

constexpr int32_t kRefused = static_cast<int32_t>(0x80000008u);

using brdocfixture::ClassText;
using brdocfixture::WinPath;
using ProjectCommands = brdocfixture::BrowserDocument;

TEST_F(ProjectCommands, ANeverParsedProjectIsParsedWholeWithoutAQuestionInOneRun) {
  Add("a.cpp", ClassText("A"));
  Add("b.cpp", ClassText("B"));
  Lines();
  ui::DialogSession session;
  EXPECT_EQ(project->ParseProject(0), kQuillOk);
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_TRUE(Parsed("a.cpp"));
  EXPECT_TRUE(Parsed("b.cpp"));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Parsing a.cpp", "Parsing b.cpp", "Parse Completed"}));
  // The run is over: no parse bit, an empty status pane.
  EXPECT_EQ(host->GetMode(), 0u);
  EXPECT_STREQ(messages->GetStatus(1), "");
  EXPECT_NE(doc->SourceIndex()->Dictionary().FindType("B"), nullptr);
}

TEST_F(ProjectCommands, ChangedSettingsAskWhetherToStartOver) {
  struct Case {
    int answer;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // Cancel parses nothing; No parses what is out of date; Yes everything from scratch.
      {IDCANCEL, {}},
      {IDNO, {"Parsing b.cpp", "Parse Completed"}},
      {IDYES, {"Parsing a.cpp", "Parsing b.cpp", "Parse Completed"}},
  };
  Add("a.cpp", ClassText("A"));
  Add("b.cpp", ClassText("B"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_EQ(project->ParseProject(0), kQuillOk);
    Touch("b.cpp");
    ChangeSettings();
    Lines();
    int asked = 0;
    ui::AnswerMessageBox("Browser", "Project settings have changed.  Reparse all?",
                         [&](const std::string&, const std::string&, UINT type) {
                           ++asked;
                           EXPECT_EQ(type & 0x0F, static_cast<UINT>(MB_YESNOCANCEL));
                           return c.answer;
                         });
    EXPECT_EQ(project->ParseProject(0), kQuillOk);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(Parsed("b.cpp"), c.answer != IDCANCEL);
    // The question is asked once per change of the settings; a cancel leaves them changed.
    if (c.answer == IDCANCEL) {
      ui::AnswerMessageBox("Browser", "Project settings have changed.  Reparse all?", IDNO);
      EXPECT_EQ(project->ParseProject(0), kQuillOk);
    }
  }
}

TEST_F(ProjectCommands, WhileTheEnvironmentIsBusyTheChangingCommandsAreRefused) {
  Add("a.cpp", ClassText("A"));
  ui::DialogSession session;
  for (uint32_t bit : {kModeParsing, kModeBuilding}) {
    SCOPED_TRACE(bit);
    host->SetMode(bit);
    EXPECT_EQ(project->ParseProject(0), kRefused);
    EXPECT_EQ(project->DiscardParseInfo(0), kRefused);
    EXPECT_EQ(project->CheckFileParse(WinPath(temp / "a.cpp").c_str()), kRefused);
    host->ClearMode(bit);
  }
  EXPECT_FALSE(Parsed("a.cpp"));
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(session.Unanswered().empty());
}

// Posted before a parse, its message reaches the window from the parse's own message pump.
LRESULT CALLBACK CancelOnMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) {
    auto* project = reinterpret_cast<iProjectCommands*>(lp);
    auto* status = reinterpret_cast<std::string*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    EXPECT_EQ(project->CancelParse(), kQuillOk);
    auto* messages = static_cast<iMessages*>(static_cast<iUnknown*>(GetAppInterface(kIidMessages)));
    *status = messages->GetStatus(1);
    messages->Release();
    return 0;
  }
  return DefWindowProcA(window, msg, wp, lp);
}

TEST_F(ProjectCommands, ACancelDuringTheParseStopsItBeforeTheNextFile) {
  // Idle, there is nothing to cancel.
  EXPECT_EQ(project->CancelParse(), 1);
  Add("a.cpp", ClassText("A"));
  Add("b.cpp", ClassText("B"));
  Add("c.cpp", ClassText("C"));
  WNDCLASSA wc{};
  wc.lpfnWndProc = CancelOnMessage;
  wc.lpszClassName = "projcmds-cancel";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "projcmds-cancel", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::string status;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&status));
  ui::Pump();
  Lines();
  PostMessageA(window, WM_APP, 0, reinterpret_cast<LPARAM>(project));
  EXPECT_EQ(project->ParseProject(0), kQuillOk);
  EXPECT_EQ(status, "Cancelling");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Parsing a.cpp", "Parse Cancelled"}));
  EXPECT_FALSE(Parsed("b.cpp"));
  EXPECT_FALSE(ParseCancelRequested());
  EXPECT_EQ(host->GetMode(), 0u);
  // A new parse starts at once and runs to its end.
  EXPECT_EQ(project->ParseProject(0), kQuillOk);
  std::vector<std::string> after = Lines();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), "Parse Completed");
  EXPECT_TRUE(Parsed("a.cpp") && Parsed("b.cpp") && Parsed("c.cpp"));
  DestroyWindow(window);
}

TEST_F(ProjectCommands, AFileIsCheckedBeforeACommandWritesIntoIt) {
  Add("a.cpp", ClassText("A"));
  ASSERT_EQ(project->ParseProject(0), kQuillOk);
  std::ofstream(temp / "new.h") << ClassText("N");
  const std::string question = "Parse info for this file is out of date. Reparse?";
  {
    ui::DialogSession session;
    // A file that does not exist yet and a current one are written without a question.
    EXPECT_EQ(project->CheckFileParse(WinPath(temp / "none.h").c_str()), kQuillOk);
    EXPECT_EQ(project->CheckFileParse(WinPath(temp / "a.cpp").c_str()), kQuillOk);
    EXPECT_TRUE(session.Unanswered().empty());
  }
  // A file the database does not know: No stops the command; Yes adds and parses it.
  ui::AnswerMessageBox("Browser", question, IDNO);
  EXPECT_EQ(project->CheckFileParse(WinPath(temp / "new.h").c_str()), 1);
  EXPECT_EQ(doc->SourceIndex()->Dictionary().FindFile(WinPath(temp / "new.h").c_str()), nullptr);
  ui::AnswerMessageBox("Browser", question, IDYES);
  EXPECT_EQ(project->CheckFileParse(WinPath(temp / "new.h").c_str()), kQuillOk);
  EXPECT_TRUE(Parsed("new.h"));
  EXPECT_NE(doc->SourceIndex()->Dictionary().FindType("N"), nullptr);
  // A file changed on disk (the application tells the database) is asked about too.
  Touch("a.cpp");
  doc->SourceIndex()->Index().OnFileEvent(WinPath(temp / "a.cpp").c_str(), kBrFileChanged);
  ui::AnswerMessageBox("Browser", question, IDYES);
  EXPECT_EQ(project->CheckFileParse(WinPath(temp / "a.cpp").c_str()), kQuillOk);
  EXPECT_TRUE(Parsed("a.cpp"));
}

TEST_F(ProjectCommands, TheViewsCheckTheParseInformationBeforeTheyShowIt) {
  Add("a.cpp", ClassText("A"));
  ASSERT_EQ(project->ParseProject(0), kQuillOk);
  ui::DialogSession session;
  EXPECT_EQ(project->CheckParseInfo(1), kQuillOk);
  Touch("a.cpp");
  Lines();
  // Asked only: out of date, nothing parsed.
  EXPECT_EQ(project->CheckParseInfo(0), 1);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(project->CheckParseInfo(1), kQuillOk);
  EXPECT_TRUE(Parsed("a.cpp"));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Parsing a.cpp", "Parse Completed"}));
  // During a parse the check answers at once.
  Touch("a.cpp");
  host->SetMode(kModeParsing);
  EXPECT_EQ(project->CheckParseInfo(0), kQuillOk);
  host->ClearMode(kModeParsing);
  EXPECT_TRUE(session.Unanswered().empty());
}

TEST_F(ProjectCommands, TheEntryCommandsWorkOnTheSelectedFilesInTheirOrder) {
  Add("a.cpp", ClassText("A"));
  Add("b.cpp", ClassText("B"));
  Add("c.cpp", ClassText("C"));
  iProjectEntry* entries[] = {Entry("c.cpp"), Entry("a.cpp"), Entry("b.cpp")};
  for (iProjectEntry* e : entries) ASSERT_NE(e, nullptr);
  Lines();
  ApplyProjectEntries(doc->SourceIndex(), kEntryParse, entries, 3);
  // One run; only a whole-project parse says it completed.
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Parsed("a.cpp") && Parsed("b.cpp") && Parsed("c.cpp"));
  EXPECT_STREQ(messages->GetStatus(1), "");
  EXPECT_EQ(host->GetMode(), 0u);
  // Unparsing drops the undo history first and the parse results of each file.
  ASSERT_EQ(doc->SourceIndex()->BeginUndoGroup("Edit"), 0u);
  ApplyProjectEntries(doc->SourceIndex(), kEntryUnparse, entries, 2);
  EXPECT_EQ(doc->SourceIndex()->GetUndoName(), nullptr);
  EXPECT_FALSE(Parsed("c.cpp"));
  EXPECT_FALSE(Parsed("a.cpp"));
  EXPECT_TRUE(Parsed("b.cpp"));
  ApplyProjectEntries(doc->SourceIndex(), kEntryRemove, entries + 2, 1);
  EXPECT_EQ(doc->SourceIndex()->Dictionary().FindFile(WinPath(temp / "b.cpp").c_str()), nullptr);
  for (iProjectEntry* e : entries) e->Release();
}

// The Add Project Files dialog over the document: what it adds, when it stays open, and what it
// leaves for the verb to record.
class AddProjectFiles : public ProjectCommands {
 protected:
  // The dialog opens in the current folder: the test's own.
  void SetUp() override {
    ProjectCommands::SetUp();
    SetCurrentDirectoryA(pf::ToWindows(temp.string()).c_str());
  }
  void Write(const std::string& name) { std::ofstream(temp / name) << ClassText("C" + std::to_string(++written)); }
  // The name the layer gives the file (the dialog shows its folder in lower case; file names
  // compare without case).
  std::string Win(const std::string& name) {
    std::string path = pf::ToWindows((temp / name).string());
    CharLowerBuffA(path.data(), static_cast<DWORD>(path.size()));
    return path;
  }
  bool Known(const std::string& name) {
    iSrcFileList* files = nullptr;
    if (doc->SourceIndex()->GetFileSet(&files) != 0 || !files) return false;
    iProjectEntry* entry = nullptr;
    files->FindFile(cFileSpec(cFileSpec::kFile, Win(name).c_str()), &entry);
    files->Release();
    if (entry) entry->Release();
    return entry != nullptr;
  }
  bool ParsedHere(const std::string& name) {
    cBrFileData* f = doc->SourceIndex()->Dictionary().FindFile(Win(name).c_str());
    if (!f) return false;
    doc->SourceIndex()->Dictionary().CheckStamp(f);
    return f->status == kBrFileCurrent;
  }
  static std::string Lower(std::string text) {
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
  }
  // Runs the verb's dialog with `worker`; the recorded path and parse option come back.
  std::pair<std::string, int> Run(const ui::DialogWorker& worker) {
    ui::AnswerDialog("Add Project Files", worker);
    cArgs args;
    project->AddFiles(&args, 1);
    cStr path;
    int parse = -1;
    args.GetString(0, path);
    args.GetInt(1, parse);
    return {path.GetText() ? path.GetText() : "", parse};
  }
  static void Name(HWND dialog, const std::string& text) { SetDlgItemTextA(dialog, 1152, text.c_str()); }
  int written = 0;
};

TEST_F(AddProjectFiles, AddTakesEveryNamedFileAndStaysOpenUntilDone) {
  Write("a.cpp");
  Write("my file.cpp");
  ui::DialogSession session;
  bool stayed = false, addedInside = false;
  const auto recorded = Run([&](HWND dialog) {
    Name(dialog, "a.cpp \"my file.cpp\"");
    ui::ClickItem(dialog, 101);
    stayed = IsWindow(dialog) && IsWindowVisible(dialog);
    addedInside = Known("a.cpp") && Known("my file.cpp");
    ui::ClickItem(dialog, IDCANCEL);  // "Done"
  });
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(addedInside);
  // The first file added is what a macro records; Done asks for no parse.
  EXPECT_EQ(Lower(recorded.first), Win("a.cpp"));
  EXPECT_EQ(recorded.second, 0);
  EXPECT_FALSE(ParsedHere("a.cpp"));
  const std::vector<std::string> history = EditorHistory(kHistoryProjectAddFiles).Items();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(Lower(history.front()), Win("a.cpp"));
  // The next time the name box offers the history, newest first.
  std::string offered;
  Run([&](HWND dialog) {
    char text[MAX_PATH] = {};
    if (SendDlgItemMessageA(dialog, 1152, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)) != CB_ERR) offered = text;
    ui::ClickItem(dialog, IDCANCEL);
  });
  EXPECT_EQ(Lower(offered), Win("a.cpp"));
}

TEST_F(AddProjectFiles, OkAddsWhenEveryNameIsThereAndParsesAsTheBoxSays) {
  struct Case {
    std::string names;  // {dir} stands for the folder's full path
    int button;
    bool parse;
    std::vector<std::string> added;
    bool parsed;
  };
  const Case cases[] = {
      {"a.cpp b.cpp", IDOK, true, {"a.cpp", "b.cpp"}, true},
      {"a.cpp b.cpp", IDOK, false, {"a.cpp", "b.cpp"}, false},
      {"{dir}\\b.cpp", IDOK, false, {"b.cpp"}, false},
      // One missing or wrong name adds nothing; the dialog stays until Done, which asks for no
      // parse even with the box checked.
      {"a.cpp gone.cpp", IDOK, true, {}, false},
      {"a.cpp gone.cpp", 101, true, {}, false},
      {"a.cpp a|b.cpp", 101, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names + (c.parse ? " parse" : ""));
    TearDown();
    SetUp();
    Write("a.cpp");
    Write("b.cpp");
    std::string names = c.names;
    if (names.rfind("{dir}", 0) == 0) names = pf::ToWindows(temp.string()) + names.substr(5);
    ui::DialogSession session;
    bool stayed = false;
    const auto recorded = Run([&](HWND dialog) {
      Name(dialog, names);
      if (!c.parse) ui::ClickItem(dialog, 102);
      ui::ClickItem(dialog, c.button);
      stayed = IsWindow(dialog) && IsWindowVisible(dialog);
      if (stayed) ui::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_TRUE(session.Unanswered().empty());
    EXPECT_EQ(stayed, c.added.empty());
    for (const char* name : {"a.cpp", "b.cpp"})
      EXPECT_EQ(Known(name), std::find(c.added.begin(), c.added.end(), name) != c.added.end()) << name;
    EXPECT_EQ(Lower(recorded.first), c.added.empty() ? "" : Win(c.added.front()));
    EXPECT_EQ(recorded.second, c.parsed ? 1 : 0);
    EXPECT_EQ(ParsedHere("a.cpp"), c.parsed);
  }
}

TEST_F(AddProjectFiles, SelectAllNamesEveryListedFileAndBeepsOnAnEmptyFolder) {
  Write("a.cpp");
  Write("my file.cpp");
  Write("notes.txt");  // not a source file: not listed
  dfs::create_directories(temp / "empty");
  ui::DialogSession session;
  std::string boxed, chosen;
  size_t beepsInEmpty = 0;
  Run([&](HWND dialog) {
    Name(dialog, pf::ToWindows((temp / "empty").string()));
    ui::ClickItem(dialog, IDOK);  // a folder: the dialog opens it
    pf::ClearJournal("beep");
    ui::ClickItem(dialog, 104);
    beepsInEmpty = pf::JournalEntries("beep").size();
    Name(dialog, pf::ToWindows(temp.string()));
    ui::ClickItem(dialog, IDOK);
    // A name with a blank chosen in the list comes into the box in quotes.
    char text[256] = {};
    HWND list = GetDlgItem(dialog, 1120);
    SendMessageA(list, LB_SETSEL, TRUE, 1);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1120, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    GetDlgItemTextA(dialog, 1152, text, sizeof text);
    chosen = text;
    ui::ClickItem(dialog, 104);
    GetDlgItemTextA(dialog, 1152, text, sizeof text);
    boxed = text;
    ui::ClickItem(dialog, IDOK);
  });
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_EQ(beepsInEmpty, 1u);
  EXPECT_EQ(chosen, "\"my file.cpp\"");
  EXPECT_EQ(boxed, "a.cpp \"my file.cpp\"");
  EXPECT_TRUE(Known("a.cpp"));
  EXPECT_TRUE(Known("my file.cpp"));
  EXPECT_FALSE(Known("notes.txt"));
}

TEST(AddProjectFilesNames, BlanksSeparateNamesOutsideQuotes) {
  using V = std::vector<std::string>;
  EXPECT_EQ(cAddProjectFilesDlg::SplitNames("a.cpp  b.cpp "), (V{"a.cpp", "b.cpp"}));
  EXPECT_EQ(cAddProjectFilesDlg::SplitNames("\"my file.cpp\" c:\\x\\b.cpp"), (V{"my file.cpp", "c:\\x\\b.cpp"}));
  EXPECT_EQ(cAddProjectFilesDlg::SplitNames(""), V{});
  EXPECT_EQ(cAddProjectFilesDlg::QuoteName("my file.cpp"), "\"my file.cpp\"");
  EXPECT_EQ(cAddProjectFilesDlg::QuoteName("a.cpp"), "a.cpp");
}

}  // namespace projcmdstest
