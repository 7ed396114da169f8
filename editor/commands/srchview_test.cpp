// The search view's Global Find sequence with the real dialog and search: the request taken from
// the editor's find state or selection, the first search over the current directory, refining
// over the listed files, the dialog offered again while a search finds nothing, and a second
// search refused while one runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "edgrep.h"
#include "edgrepdlg.h"
#include "editprompt.h"
#include "edsearch.h"
#include "histlist.h"
#include "pftest.h"
#include "edgrepview.h"
#include "testutil.h"

namespace {

class FixedFindState final : public iEditorFindState {
 public:
  sEditorFindState Get() override { return state; }
  void Set(const sEditorFindState& s) override { state = s; }
  bool SelectedText(std::string* text) override {
    if (selection.empty()) return false;
    *text = selection;
    return true;
  }
  sEditorFindState state;
  std::string selection;
};

std::vector<std::string> RowNames(const cSearchResultsLevel& rows, const std::string& base) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < rows.RowCount(); ++i) {
    std::string text = rows.RowText(static_cast<int32_t>(i));
    names.push_back(text.compare(0, base.size(), base) == 0 ? text.substr(base.size()) : text);
  }
  return names;
}

// Keeps the messages the search shows instead of showing boxes.
class KeptPrompts final : public iEditPrompts {
 public:
  void Message(const std::string& text, UINT icon) override { messages.push_back({text, icon}); }
  bool AskYesNo(const std::string&) override { return false; }
  void Beep(UINT) override {}
  void PaneMessage(const std::string&) override {}
  std::vector<std::pair<std::string, UINT>> messages;
};

class SearchViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPrompts = SetEditPrompts(&prompts);
    GetCurrentDirectoryA(sizeof oldDir, oldDir);
    dir.write("a.cpp", "int needle;\n");
    dir.write("b.cpp", "int other;\n");
    dir.write("sub/c.cpp", "// needle and pin\n");
    dir.write("d.txt", "needle\n");
    SetCurrentDirectoryA(dir.win().c_str());
    GlobalFindFirstOpen() = true;
    SetFindState("needle", true, false, false);
  }
  void TearDown() override {
    SetEditPrompts(oldPrompts);
    SetCurrentDirectoryA(oldDir);
    GlobalFindFirstOpen() = true;
    for (int i = 0; i < kEditorHistoryCount; ++i) EditorHistory(static_cast<eEditorHistory>(i)).Assign({});
    FindSettings() = sFindSettings();
  }
  // A runner that opens the real dialog, lets a step change its boxes and presses OK, or Cancel
  // from the given call on.
  cGlobalSearch::DialogRunner Runner(std::function<void(cGlobalFindDialog&, int call)> step, int cancelFrom = 1000) {
    return [this, step, cancelFrom](cGlobalFindDialog& dialog, HWND owner) {
      int call = ++calls;
      seen.push_back(dialog.fields);
      if (!dialog.Create(owner)) return IDCANCEL;
      if (step) step(dialog, call);
      if (call >= cancelFrom)
        dialog.OnCancel();
      else
        dialog.OnOK();
      return dialog.Result();
    };
  }
  pftest::TempDir dir;
  char oldDir[MAX_PATH] = {};
  KeptPrompts prompts;
  iEditPrompts* oldPrompts = nullptr;
  int calls = 0;
  std::vector<sGlobalFindFields> seen;
};

TEST_F(SearchViewTest, FirstSearchThenRefineOverTheListedFiles) {
  cGlobalSearch view;
  HWND main = CreateWindowExA(0, "STATIC", "Main", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  view.SetMainWindow(main);
  view.SetDialogRunner(Runner(nullptr));
  ASSERT_TRUE(view.GlobalFind(false));
  ASSERT_EQ(calls, 1);
  // The dialog opened with the editor's pattern and options, on the criteria, without results.
  EXPECT_EQ(seen[0].pattern, "needle");
  EXPECT_EQ(seen[0].ignoreCase, 1u);
  EXPECT_EQ(seen[0].scope, kScopeCriteria);
  EXPECT_FALSE(seen[0].resultsExist);
  EXPECT_FALSE(seen[0].projectAvailable);
  // The first opening searched "*.cpp" in the current directory and below.
  const std::string base = dir.win() + "\\";
  EXPECT_EQ(RowNames(view.Results(), base), (std::vector<std::string>{"a.cpp", "sub\\c.cpp"}));
  EXPECT_EQ(view.LastRun().outcome, kSearchRunning);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_FALSE(view.Searching());
  EXPECT_EQ(EditorHistory(kHistoryFindFileNames).Items().front(), "*.cpp");
  EXPECT_EQ(EditorHistory(kHistorySearchPatterns).Items().front(), "needle");

  // Refine: the dialog opens on the listed files; "pin" is in one of them only.
  view.SetDialogRunner(Runner([](cGlobalFindDialog& d, int) { SetDlgItemTextA(d.Window(), 501, "pin"); }));
  ASSERT_TRUE(view.GlobalFind(true));
  EXPECT_EQ(seen[1].scope, kScopeListed);
  EXPECT_TRUE(seen[1].resultsExist);
  EXPECT_EQ(RowNames(view.Results(), base), (std::vector<std::string>{"sub\\c.cpp"}));
  // The pattern became the editor's find pattern, so the repeat searches find it.
  EXPECT_EQ(GetFindStatePattern(), "pin");
  EXPECT_EQ(view.Scope(), kScopeListed);
  DestroyWindow(main);
}

TEST_F(SearchViewTest, NothingFoundOffersTheDialogAgainUntilCancel) {
  cGlobalSearch view;
  view.SetDialogRunner(Runner([](cGlobalFindDialog& d, int) { SetDlgItemTextA(d.Window(), 501, "absent"); }, 3));
  EXPECT_FALSE(view.GlobalFind(false));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(view.Results().RowCount(), 0u);
  // The second opening kept the criteria scope and the pattern the user typed.
  EXPECT_EQ(seen[1].scope, kScopeCriteria);
  EXPECT_EQ(seen[1].pattern, "absent");
  // Each search that found nothing said so before the dialog came again.
  using Shown = std::vector<std::pair<std::string, UINT>>;
  const std::pair<std::string, UINT> absent{"Pattern \"absent\" not found in any file", MB_ICONINFORMATION};
  EXPECT_EQ(prompts.messages, (Shown{absent, absent}));
  // Without a pattern the files themselves are what is looked for.
  prompts.messages.clear();
  calls = 0;
  view.SetDialogRunner(Runner([](cGlobalFindDialog& d, int) {
    SetDlgItemTextA(d.Window(), 501, "");
    SetDlgItemTextA(d.Window(), 520, "*.none");
  }, 2));
  EXPECT_FALSE(view.GlobalFind(false));
  EXPECT_EQ(prompts.messages, (Shown{{"No file matches the criteria", MB_ICONINFORMATION}}));
}

TEST_F(SearchViewTest, ACancelledFindHandsTheActivationBackToTheWindowItWasAskedFrom) {
  // The main window owns the dialog; the user asks from a window of its own (a text window) or
  // from the main window itself. After a search that finds nothing and a cancel, or a cancel at
  // once, that window is active again.
  HWND main = CreateWindowExA(0, "STATIC", "Main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  HWND text = CreateWindowExA(0, "STATIC", "Text", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 200, 100, main,
                              nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "STATIC", "Other", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 200, 100, main,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(main && text && other);
  struct Case {
    HWND from;
    int cancelFrom;  // 1: cancelled at once; 2: after a search that found nothing
  };
  for (const Case& c : {Case{text, 1}, Case{text, 2}, Case{main, 1}, Case{main, 2}}) {
    SCOPED_TRACE(testing::Message() << (c.from == text ? "text" : "main") << " window, cancel from " << c.cancelFrom);
    cGlobalSearch view;
    view.SetMainWindow(main);
    auto inner = Runner([](cGlobalFindDialog& d, int) { SetDlgItemTextA(d.Window(), 501, "absent"); }, c.cancelFrom);
    // The dialog's going leaves the activation with another window.
    view.SetDialogRunner([&, inner](cGlobalFindDialog& dialog, HWND owner) {
      int result = inner(dialog, owner);
      SetActiveWindow(other);
      return result;
    });
    SetActiveWindow(c.from);
    ASSERT_EQ(GetActiveWindow(), c.from);
    calls = 0;
    EXPECT_FALSE(view.GlobalFind(false));
    EXPECT_EQ(calls, c.cancelFrom);
    EXPECT_EQ(GetActiveWindow(), c.from);
  }
  DestroyWindow(other);
  DestroyWindow(text);
  DestroyWindow(main);
}

TEST_F(SearchViewTest, TheSelectionIsTakenUnlessTheViewHasTheFocus) {
  FixedFindState editor;
  editor.state = {"count", false, true, false};
  editor.selection = "needle";
  cGlobalSearch view;
  view.SetEditorFindState(&editor);
  view.SetDialogRunner(Runner(nullptr, 1));
  view.GlobalFind(false);
  EXPECT_EQ(seen.back().pattern, "needle");
  bool own = true;
  view.SetOwnFocus([&] { return own; });
  view.GlobalFind(false);
  EXPECT_EQ(seen.back().pattern, "count");
  EXPECT_EQ(seen.back().wholeWords, 1u);
}

TEST_F(SearchViewTest, ASecondSearchWhileOneRunsIsRefused) {
  AssertCatcher reports;
  cGlobalSearch view;
  bool inner = true;
  view.SetProjectFiles([&](std::vector<cFileSpec>* files) {
    files->push_back(cFileSpec((dir.win() + "\\a.cpp").c_str()));
    // The project's files are fetched while the search runs.
    if (view.Searching()) inner = view.GlobalFind(false);
    return true;
  });
  view.SetDialogRunner(Runner([](cGlobalFindDialog& d, int) {
    CheckRadioButton(d.Window(), 528, 530, 528);
  }));
  ASSERT_TRUE(view.GlobalFind(false));
  EXPECT_TRUE(seen[0].projectAvailable);
  EXPECT_EQ(view.Scope(), kScopeProject);
  EXPECT_FALSE(inner);
  EXPECT_EQ(reports.count(), 1u);
  EXPECT_EQ(view.Results().RowCount(), 1u);
}

// The interactive command records the 23 arguments of the search that ran, and they replay it
// without the dialog; a later search that lists nothing brings the previous rows back.
TEST_F(SearchViewTest, RecordedArgumentsReplayTheSearchAndEmptySearchesRestoreTheRows) {
  cGlobalSearch view;
  view.SetDialogRunner(Runner(nullptr));
  cArgs recorded;
  ASSERT_TRUE(view.GlobalSearch(nullptr, &recorded));
  ASSERT_EQ(recorded.GetCount(), 23);
  cStr text;
  recorded.GetString(0, text);
  EXPECT_STREQ(text.GetText(), "needle");
  recorded.GetString(5, text);
  EXPECT_EQ(std::string(text.GetText()), dir.win() + "\\");  // a folder path ends in its separator
  recorded.GetString(6, text);
  EXPECT_STREQ(text.GetText(), "*.cpp");
  int value = -1;
  recorded.GetInt(1, value);
  EXPECT_EQ(value, 1);  // ignore case
  recorded.GetInt(4, value);
  EXPECT_EQ(value, kScopeCriteria);
  recorded.GetInt(7, value);
  EXPECT_EQ(value, 1);  // sub-directories
  recorded.GetInt(19, value);
  EXPECT_EQ(value, 2);  // read-only: either
  const std::string base = dir.win() + "\\";
  const std::vector<std::string> found{"a.cpp", "sub\\c.cpp"};
  EXPECT_EQ(RowNames(view.Results(), base), found);

  // The replay in a view of its own, without a dialog: the same rows.
  cGlobalSearch replay;
  int asked = 0;
  replay.SetDialogRunner([&](cGlobalFindDialog&, HWND) {
    ++asked;
    return IDCANCEL;
  });
  EXPECT_TRUE(replay.GlobalSearch(&recorded));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(RowNames(replay.Results(), base), found);
  // Without sub-directories and with "*.txt" only d.txt.
  cArgs edited;
  for (int i = 0; i < 23; ++i) {
    if (i == 0 || i == 5 || i == 6) {
      recorded.GetString(i, text);
      edited.AddString(i == 6 ? "*.txt" : text.GetText());
    } else {
      recorded.GetInt(i, value);
      edited.AddInt(i == 7 ? 0 : value);
    }
  }
  EXPECT_TRUE(replay.GlobalSearch(&edited));
  EXPECT_EQ(RowNames(replay.Results(), base), (std::vector<std::string>{"d.txt"}));

  // A search that lists nothing, then Cancel: the previous rows and request come back.
  view.SetDialogRunner(Runner([](cGlobalFindDialog& d, int) { SetDlgItemTextA(d.Window(), 501, "absent"); }, 2));
  cArgs none;
  EXPECT_FALSE(view.GlobalSearch(nullptr, &none));
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(RowNames(view.Results(), base), found);
  EXPECT_EQ(view.Request().pattern, "needle");
}

// The 23 arguments of a recorded search over one directory's "*.cpp" files (no sub-directories,
// no date or attribute filters).
void RecordedSearch(cArgs& args, const std::string& pattern, int ignoreCase, int wholeWords, int scope,
                    const std::string& directory) {
  args.AddString(pattern.c_str());
  args.AddInt(ignoreCase);
  args.AddInt(0);
  args.AddInt(wholeWords);
  args.AddInt(scope);
  args.AddString(directory.c_str());
  args.AddString("*.cpp");
  for (int i = 7; i <= 17; ++i) args.AddInt(0);
  args.AddLong(0);
  for (int i = 19; i <= 22; ++i) args.AddInt(2);
}

std::set<std::string> Names(const cSearchResultsLevel& rows) {
  std::set<std::string> names;
  for (uint32_t i = 0; i < rows.RowCount(); ++i) {
    const std::string text = rows.RowText(static_cast<int32_t>(i));
    names.insert(text.substr(text.find_last_of('\\') + 1));
  }
  return names;
}

// A recorded search lists what `grep -l` lists on the same files (whole words: -w, ignoring
// case: -i), and every file of the scope for an empty pattern; scope 2 without listed files runs
// over the directory.
TEST_F(SearchViewTest, RecordedSearchesListWhatGrepLists) {
  if (!pftest::HaveTool("grep")) GTEST_SKIP() << "grep is not installed";
  dir.write("w/plain.cpp", "int foo;\n");
  dir.write("w/joined.cpp", "int foobar;\n");
  dir.write("w/upper.cpp", "int FOO = 1;\n");
  dir.write("w/member.cpp", "s.foo();\n");
  dir.write("w/none.cpp", "int bar;\n");
  dir.write("w/foo.txt", "foo\n");
  dir.write("w/deeper/inner.cpp", "foo\n");
  std::vector<std::string> cpp;
  for (const auto& entry : std::filesystem::directory_iterator(dir.host("w")))
    if (entry.is_regular_file() && entry.path().extension() == ".cpp") cpp.push_back(entry.path().string());
  std::sort(cpp.begin(), cpp.end());
  struct Case {
    const char* pattern;
    int ignoreCase, wholeWords, scope;
    std::vector<std::string> grepFlags;  // none: every file
  };
  const Case cases[] = {
      {"", 0, 0, 3, {}},
      {"foo", 0, 1, 3, {"-lw"}},
      {"foo", 0, 0, 3, {"-l"}},
      {"foo", 1, 1, 3, {"-liw"}},
      {"foo", 0, 1, 2, {"-lw"}},  // nothing listed before: the directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " scope " + std::to_string(c.scope));
    std::set<std::string> expected;
    if (c.grepFlags.empty()) {
      for (const std::string& file : cpp) expected.insert(std::filesystem::path(file).filename().string());
    } else {
      std::vector<std::string> argv{"grep"};
      argv.insert(argv.end(), c.grepFlags.begin(), c.grepFlags.end());
      argv.push_back(c.pattern);
      argv.insert(argv.end(), cpp.begin(), cpp.end());
      const pftest::RunResult grep = pftest::Run(argv);
      ASSERT_LE(grep.code, 1);
      size_t at = 0;
      while (at < grep.out.size()) {
        const size_t end = grep.out.find('\n', at);
        const std::string line = grep.out.substr(at, end - at);
        if (!line.empty()) expected.insert(std::filesystem::path(line).filename().string());
        at = end == std::string::npos ? grep.out.size() : end + 1;
      }
    }
    cGlobalSearch view;
    std::vector<uint32_t> busy;
    uint32_t word = 0;
    cGlobalSearch::sBusyWord hooks;
    hooks.get = [&] { return word; };
    hooks.set = [&](uint32_t bits) { busy.push_back(word |= bits); };
    hooks.clear = [&](uint32_t bits) { busy.push_back(word &= ~bits); };
    view.SetBusyWord(hooks);
    int firstFound = 0;
    view.SetFirstFound([&] { ++firstFound; });
    cArgs args;
    RecordedSearch(args, c.pattern, c.ignoreCase, c.wholeWords, c.scope, dir.win("w"));
    EXPECT_EQ(view.GlobalSearch(&args), !expected.empty());
    EXPECT_EQ(Names(view.Results()), expected);
    EXPECT_EQ(view.Scope(), kScopeCriteria);
    EXPECT_EQ(view.LastAnswer(), expected.empty() ? kSearchRunNothing : kSearchRunFound);
    EXPECT_EQ(view.LastEndState(), kSearchEndRan);
    EXPECT_EQ(busy, (std::vector<uint32_t>{2u, 0u})) << "busy bit 2 while the search runs";
    EXPECT_EQ(firstFound, expected.empty() ? 0 : 1) << "the view shows once per search";
  }
}

TEST_F(SearchViewTest, ASearchWhileTheBusyBitIsSetIsRefused) {
  AssertCatcher reports;
  cGlobalSearch view;
  cGlobalSearch::sBusyWord hooks;
  hooks.get = [] { return cGlobalSearch::kBusySearching; };
  bool touched = false;
  hooks.set = [&](uint32_t) { touched = true; };
  hooks.clear = [&](uint32_t) { touched = true; };
  view.SetBusyWord(hooks);
  cArgs args;
  RecordedSearch(args, "needle", 0, 0, 3, dir.win());
  EXPECT_FALSE(view.GlobalSearch(&args));
  EXPECT_EQ(view.LastAnswer(), kSearchRunRefused);
  EXPECT_EQ(static_cast<uint32_t>(view.LastAnswer()), 0x8000FFFFu);
  EXPECT_EQ(reports.count(), 1u);
  EXPECT_FALSE(touched) << "the running search's bit is left alone";
  EXPECT_EQ(view.Results().RowCount(), 0u);
}

}  // namespace
