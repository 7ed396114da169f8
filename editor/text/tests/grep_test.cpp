// Find in files: the file-names refusal and split, the plain line test against grep, the walker's
// rows against find with grep -l on a generated tree (a FIFO, a link loop, a dangling link, a link
// to a file and one to a directory among them), unsaved buffer text, the dialog's first opening
// and checks, and how Stop, Revert and a full result list end a search.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "edbuffer.h"
#include "edgrep.h"
#include "edgrepdlg.h"
#include "edgreplist.h"
#include "edgrepwin.h"
#include "linesrv.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "virtual_time.h"

namespace greptest {

// A host tool's output, in the C locale (its error output dropped).
std::string Tool(std::vector<std::string> argv) {
  pftest::RunOptions c;
  c.env = {"LC_ALL=C"};
  return pftest::Run(argv, c).out;
}

bool Have(const char* tool) { return pftest::HaveTool(tool); }

std::set<std::string> LinesSet(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.insert(line);
  return out;
}

TEST(FilePatterns, SplitsAtSeparatorsAndRefusesForbiddenCharacters) {
  std::vector<std::string> p;
  ASSERT_TRUE(SplitFilePatterns("a;b,c d", &p));
  EXPECT_EQ(p, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_TRUE(SplitFilePatterns("  *.cpp;;*.h  ", &p));
  EXPECT_EQ(p, (std::vector<std::string>{"*.cpp", "*.h"}));
  for (const char* bad : {"", "a/b", "x=y", "a+b", "a\tb", "\"a\"", "[a]", "a]", "<a", "a>", "a|b", " ;,"})
    EXPECT_FALSE(SplitFilePatterns(bad, &p)) << bad;
  std::string many;
  for (int i = 0; i < 20; ++i) many += "p" + std::to_string(i) + " ";
  ASSERT_TRUE(SplitFilePatterns(many, &p));
  EXPECT_EQ(p.size(), 16u);
  EXPECT_STREQ(kFilePatternRefusal, "Please enter one or more file patterns separated by ; , or space.");
}

// The stand-in line test agrees with grep -F, with -i and -w, line by line.
TEST(PlainLineMatcher, AgreesWithGrepOnGeneratedLines) {
  if (!Have("grep")) GTEST_SKIP() << "grep not installed";
  pftest::TempDir dir;
  std::mt19937 rng(7);
  const char* words[] = {"int", "Int", "int_x", "(int)", "count", "COUNT", "a", "aa", "x1", "_int", "int2", "INT;"};
  std::vector<std::string> lines;
  for (int i = 0; i < 400; ++i) {
    std::string l;
    int n = static_cast<int>(rng() % 6);
    for (int k = 0; k < n; ++k) {
      if (k) l += " .,(+"[rng() % 5];
      l += words[rng() % (sizeof words / sizeof *words)];
    }
    lines.push_back(l);
  }
  std::string text;
  for (auto& l : lines) text += l + "\n";
  std::string host = dir.write("lines.txt", text);
  for (const char* pattern : {"int", "count", "a", "aa", "INT", "t_x", "(int)", "x1 "}) {
    for (int flags = 0; flags < 4; ++flags) {
      const bool ic = flags & 1, ww = flags & 2;
      std::vector<std::string> cmd = {"grep", "-n", "-F"};
      if (ic) cmd.push_back("-i");
      if (ww) cmd.push_back("-w");
      cmd.insert(cmd.end(), {"-e", pattern, host});
      std::set<int> expected;
      for (const std::string& row : LinesSet(Tool(cmd)))
        expected.insert(std::stoi(row.substr(0, row.find(':'))));
      sSearchRequest request;
      request.pattern = pattern;
      request.ignoreCase = ic;
      request.wholeWords = ww;
      LineMatchFn m = MakeLineMatch(request, nullptr);
      ASSERT_TRUE(m);
      std::set<int> got;
      for (size_t i = 0; i < lines.size(); ++i) {
        uint32_t start = 0, length = 0;
        if (m(lines[i].data(), static_cast<uint32_t>(lines[i].size()), false, &start, &length)) {
          got.insert(static_cast<int>(i + 1));
          EXPECT_EQ(length, std::string(pattern).size());
        }
      }
      EXPECT_EQ(got, expected) << "pattern '" << pattern << "' ic " << ic << " ww " << ww;
    }
  }
}

class FindInFilesTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Plain files in three levels, names in mixed case; a read-only file; a hidden directory.
    dir.write("tree/main.cpp", "int main() {\n  return count;\n}\n");
    dir.write("tree/Util.CPP", "static int count_x = 0;\n");
    dir.write("tree/util.h", "extern int count;\n");
    dir.write("tree/notes.txt", "count the COUNT\n");
    dir.write("tree/abc.txt", "nothing here\n");
    dir.write("tree/x.cpp.bak", "int count;\n");
    dir.write("tree/sub/real.cpp", "// Count on it\nint Count;\n");
    dir.write("tree/sub/deep/more.cpp", "void f(int count);\n");
    dir.write("tree/sub/deep/empty.h", "");
    dir.write("tree/sub/deep/ro.cpp", "const int count = 1;\n");
    chmod(dir.host("tree/sub/deep/ro.cpp").c_str(), 0444);
    dir.write("tree/.cfg/inner.cpp", "count\n");
    dir.write("tree/long/a/b/c/d/leaf.h", "#define count 3\n");
    // What the walker must pass over or handle: a FIFO, a link loop, a dangling link, and links
    // to a file and to a directory.
    ASSERT_EQ(mkfifo(dir.host("tree/pipe.cpp").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir.host("tree/sub/pipe.h").c_str(), 0644), 0);
    ASSERT_EQ(symlink("..", dir.host("tree/sub/loop").c_str()), 0);
    ASSERT_EQ(symlink("../..", dir.host("tree/sub/deep/up").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.cpp", dir.host("tree/dead.cpp").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", dir.host("tree/sub/null.cpp").c_str()), 0);  // a device
    ASSERT_EQ(symlink("sub/real.cpp", dir.host("tree/link.cpp").c_str()), 0);
    ASSERT_EQ(symlink("sub/deep", dir.host("tree/alias").c_str()), 0);
  }
  void TearDown() override { chmod(dir.host("tree/sub/deep/ro.cpp").c_str(), 0644); }

  // Rows as paths relative to the tree, with '/'.
  std::set<std::string> Relative(const cSearchResultsLevel& rows) {
    std::string root = dir.win("tree") + "\\";
    std::set<std::string> out;
    for (const cFileSpec& f : rows.Files()) {
      std::string p = f.GetPathPtr();
      EXPECT_EQ(_strnicmp(p.c_str(), root.c_str(), root.size()), 0) << p;
      p = p.substr(root.size());
      std::replace(p.begin(), p.end(), '\\', '/');
      out.insert(p);
    }
    return out;
  }

  pftest::TempDir dir;
};

struct sTreeCase {
  const char* fileNames;
  const char* pattern;
  bool ignoreCase, wholeWords, recurse;
  int readOnly;  // 0 must not be read-only, 1 must be, 2 either
  std::vector<std::string> findNames;
};

TEST_F(FindInFilesTree, RowsEqualFindWithGrepL) {
  if (!Have("find") || !Have("grep")) GTEST_SKIP() << "find or grep not installed";
  const std::vector<sTreeCase> cases = {
      {"*.cpp", "count", false, false, true, 2, {"*.cpp"}},
      {"*.cpp;*.h", "count", false, true, true, 2, {"*.cpp", "*.h"}},
      {"*.cpp,*.h *.txt", "COUNT", true, false, true, 2, {"*.cpp", "*.h", "*.txt"}},
      {"*.cpp *.h", "count", true, true, false, 2, {"*.cpp", "*.h"}},
      {"*.*", "", false, false, true, 2, {"*.*"}},
      {"*.cpp", "count", false, false, true, 1, {"*.cpp"}},
      {"*.cpp", "count", false, false, true, 0, {"*.cpp"}},
      {"a?c.*;leaf.h", "", false, false, true, 2, {"a?c.*", "leaf.h"}},
      {"*.h", "int", false, true, true, 2, {"*.h"}},
  };
  const std::string root = dir.host("tree");
  for (const sTreeCase& c : cases) {
    std::vector<std::string> cmd = {"find", "-L", root};
    if (!c.recurse) cmd.insert(cmd.end(), {"-maxdepth", "1"});
    cmd.insert(cmd.end(), {"-type", "f", "("});
    for (size_t i = 0; i < c.findNames.size(); ++i) {
      if (i) cmd.push_back("-o");
      cmd.insert(cmd.end(), {"-iname", c.findNames[i]});
    }
    cmd.push_back(")");
    if (c.readOnly == 1) cmd.insert(cmd.end(), {"!", "-perm", "-u+w"});
    if (c.readOnly == 0) cmd.insert(cmd.end(), {"-perm", "-u+w"});
    if (*c.pattern) {
      // Each file found goes to grep as an argument of its own (find starts it, no shell between).
      cmd.insert(cmd.end(), {"-exec", "grep", "-l", "-F"});
      if (c.ignoreCase) cmd.push_back("-i");
      if (c.wholeWords) cmd.push_back("-w");
      cmd.insert(cmd.end(), {"-e", c.pattern, "{}", "+"});
    } else {
      cmd.push_back("-print");
    }
    std::set<std::string> expected;
    for (const std::string& p : LinesSet(Tool(cmd))) expected.insert(p.substr(root.size() + 1));

    cFindInFilesWalker walker;
    cFilePath start((dir.win("tree") + "\\").c_str());
    walker.SetDirectory(start);
    walker.SetPatterns(c.fileNames, " ,;");
    walker.m_recurse = c.recurse;
    walker.m_readOnly = c.readOnly;
    sSearchRequest request;
    request.pattern = c.pattern;
    request.ignoreCase = c.ignoreCase;
    request.wholeWords = c.wholeWords;
    cSearchResultsLevel rows;
    cSearchProgress progress;
    sGlobalFindRun run = RunGlobalFind(request, kScopeCriteria, walker, nullptr, rows, progress);
    EXPECT_EQ(run.outcome, kSearchRunning);
    EXPECT_EQ(Relative(rows), expected) << c.fileNames << " / " << c.pattern;
    EXPECT_FALSE(expected.empty()) << c.fileNames << " / " << c.pattern;
    if (getenv("GREPTEST_SHOW")) {
      for (auto& e : expected) printf("%s ", e.c_str());
      printf("\n");
    }
    EXPECT_EQ(progress.FoundCount(), rows.RowCount());
    if (c.recurse) {
      EXPECT_GE(walker.LoopsSkipped(), 2u) << c.fileNames;
    }
    if (c.recurse && c.readOnly == 2 && std::string(c.fileNames) == "*.cpp") {
      EXPECT_GE(walker.OthersSkipped(), 3u) << "FIFO, dangling link, device";
    }
  }
  // The oracle really met the FIFOs and the loop (so the tree tests what it should).
  EXPECT_NE(Tool({"find", root, "-type", "p"}), "");
}

TEST_F(FindInFilesTree, OpenBuffersAreSearchedWithTheirUnsavedText) {
  const std::string abc = dir.win("tree\\abc.txt");
  const std::string main = dir.win("tree\\main.cpp");
  cEditBuffer* a = linesrv::OpenBuffer(abc);
  cEditBuffer* m = linesrv::OpenBuffer(main);
  ASSERT_TRUE(a && m);
  // abc.txt gains the word in the editor only; main.cpp loses it there. (Util.CPP holds
  // "count_x"; link.cpp leads to a file with "Count" only.)
  ASSERT_TRUE(a->Lines().SetText(a->Lines().First(), "a count here", 12));
  for (sLineRec* l = m->Lines().First(); l; l = l->next) m->Lines().SetText(l, "x", 1);
  cFindInFilesWalker walker;
  cFilePath start(dir.win("tree").c_str());
  walker.SetDirectory(start);
  walker.SetPatterns("*.txt *.cpp", " ,;");
  sSearchRequest request;
  request.pattern = "count";
  cSearchResultsLevel rows;
  cSearchProgress progress;
  RunGlobalFind(request, kScopeCriteria, walker, nullptr, rows, progress);
  EXPECT_EQ(Relative(rows), (std::set<std::string>{"Util.CPP", "abc.txt", "notes.txt"}));
  linesrv::ReleaseBuffer(a);
  linesrv::ReleaseBuffer(m);
}

// A progress window whose user presses a button after some rows.
class PressingProgress : public cSearchProgress {
 public:
  PressingProgress(int button, uint32_t after) : m_button(button), m_after(after) {}
  void Pump() override {
    if (FoundCount() == m_after) m_button == 1 ? Stop() : Revert();
  }

 private:
  int m_button;
  uint32_t m_after;
};

TEST_F(FindInFilesTree, StopKeepsTheRowsAndRevertEmptiesThem) {
  for (int button : {1, 2}) {
    cFindInFilesWalker walker;
    cFilePath start(dir.win("tree").c_str());
    walker.SetDirectory(start);
    walker.SetPatterns("*.cpp", " ,;");
    walker.m_recurse = 1;
    sSearchRequest request;  // no pattern: every file named so
    cSearchResultsLevel rows;
    PressingProgress progress(button, 2);
    sGlobalFindRun run = RunGlobalFind(request, kScopeCriteria, walker, nullptr, rows, progress);
    EXPECT_EQ(run.filesSearched, 2u);
    if (button == 1) {
      EXPECT_EQ(run.outcome, kSearchHalted);
      EXPECT_EQ(progress.Caption(), "Halted Search");
      EXPECT_EQ(rows.RowCount(), 2u);
    } else {
      EXPECT_EQ(run.outcome, kSearchCancelled);
      EXPECT_EQ(progress.Caption(), "Cancelled Search");
      EXPECT_EQ(rows.RowCount(), 0u);
    }
    EXPECT_EQ(kStopSearch, 0);
  }
}

// "Searching:" as the walk goes: each file, and each sub-directory (with the name patterns) as
// the walk enters it, before any file in it; the start folder is never named, nor any folder
// without sub-directories on. The folders named are those `find` lists. A Stop given while the
// walk enters a folder ends the search before any file in it.
class NamingProgress : public cSearchProgress {
 public:
  std::vector<std::string> shown;  // each text of "Searching:", in order
  std::string stopAt;              // a Stop at the look after this text is shown
  void Pump() override {
    if (!stopAt.empty() && !shown.empty() && _stricmp(shown.back().c_str(), stopAt.c_str()) == 0) Stop();
  }

 protected:
  void Changed() override {
    if (!SearchingText().empty() && (shown.empty() || shown.back() != SearchingText())) shown.push_back(SearchingText());
  }
};

TEST(FindInFiles, SearchingNamesEachDirectoryAsTheWalkEntersIt) {
  if (!Have("find")) GTEST_SKIP() << "find not installed";
  pftest::TempDir dir;
  for (const char* f : {"top/one.cpp", "top/two.h", "top/a/three.cpp", "top/a/b/four.cpp", "top/a/b/five.h", "top/c/six.cpp",
                        "top/d/notes.txt"})
    dir.write(f, "text\n");
  const std::string root = dir.win("top") + "\\";
  std::set<std::string> folders;
  for (const std::string& p : LinesSet(Tool({"find", dir.host("top"), "-mindepth", "1", "-type", "d"}))) {
    std::string w = p.substr(dir.host("top").size() + 1);
    std::replace(w.begin(), w.end(), '/', '\\');
    folders.insert(w);
  }
  ASSERT_EQ(folders.size(), 4u);
  for (bool recurse : {true, false}) {
    SCOPED_TRACE(recurse ? "with sub-directories" : "without");
    cFindInFilesWalker walker;
    walker.SetDirectory(cFilePath(root.c_str()));
    walker.SetPatterns("*.cpp;*.h", " ,;");
    walker.m_recurse = recurse;
    sSearchRequest request;  // no pattern: every file named so
    cSearchResultsLevel rows;
    NamingProgress progress;
    RunGlobalFind(request, kScopeCriteria, walker, nullptr, rows, progress);
    std::set<std::string> named;
    std::string folder;  // the folder named last, relative to the start ("" for the start)
    for (const std::string& text : progress.shown) {
      ASSERT_EQ(_strnicmp(text.c_str(), root.c_str(), root.size()), 0) << text;
      const std::string rel = text.substr(root.size());
      const std::string suffix = "\\*.cpp *.h";
      if (rel.size() > suffix.size() && rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) == 0) {
        folder = rel.substr(0, rel.size() - suffix.size());
        named.insert(folder);
        continue;
      }
      // A file: in the folder named last.
      const size_t slash = rel.rfind('\\');
      EXPECT_EQ(slash == std::string::npos ? "" : rel.substr(0, slash), folder) << text;
    }
    EXPECT_EQ(named, recurse ? folders : std::set<std::string>{});
    EXPECT_EQ(rows.RowCount(), recurse ? 6u : 2u);
  }
  // Stopped as the walk enters a\b: its files are not searched, what came before stays.
  cFindInFilesWalker walker;
  walker.SetDirectory(cFilePath(root.c_str()));
  walker.SetPatterns("*.cpp *.h", " ,;");
  walker.m_recurse = 1;
  sSearchRequest request;
  cSearchResultsLevel rows;
  NamingProgress progress;
  progress.stopAt = root + "a\\b\\*.cpp *.h";
  sGlobalFindRun run = RunGlobalFind(request, kScopeCriteria, walker, nullptr, rows, progress);
  EXPECT_EQ(run.outcome, kSearchHalted);
  ASSERT_FALSE(progress.shown.empty());
  EXPECT_EQ(_stricmp(progress.shown.back().c_str(), progress.stopAt.c_str()), 0) << progress.shown.back();
  uint32_t filesShown = 0;
  for (const std::string& text : progress.shown) {
    if (text.find('*') != std::string::npos) continue;
    ++filesShown;
    EXPECT_EQ(text.find("\\b\\"), std::string::npos) << text;
  }
  EXPECT_GE(filesShown, 3u);  // one.cpp, two.h and a\three.cpp at least
  EXPECT_EQ(run.filesSearched, filesShown);
  EXPECT_EQ(rows.RowCount(), filesShown);
}

// The progress window's buttons, pressed while the search runs (the click, posted once the first
// row is listed, goes through before the next file is searched).
TEST_F(FindInFilesTree, TheProgressWindowsButtonsEndTheSearch) {
  namespace ui = pf::uidriver;
  cVirtualTimeScope virtualTime;
  ASSERT_TRUE(pf::clock::IsVirtual());
  ui::Session session;
  for (int button : {IDCANCEL, 104}) {
    cSearchProgressWindow progress;
    ASSERT_TRUE(progress.Window());
    char text[256];
    GetDlgItemTextA(progress.Window(), 109, text, sizeof text);
    EXPECT_STREQ(text, "0");
    GetWindowTextA(progress.Window(), text, sizeof text);
    EXPECT_STREQ(text, "Search Progress");
    HWND b = GetDlgItem(progress.Window(), button);
    cFindInFilesWalker walker;
    cFilePath start(dir.win("tree").c_str());
    walker.SetDirectory(start);
    walker.SetPatterns("*.cpp *.h", " ,;");
    walker.m_recurse = 1;
    sSearchRequest request;
    request.pattern = "count";
    cSearchResultsLevel rows;
    rows.onRowAdded = [&](uint32_t row) {
      if (row == 0) PostMessageA(progress.Window(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(b));
    };
    sGlobalFindRun run = RunGlobalFind(request, kScopeCriteria, walker, nullptr, rows, progress);
    GetWindowTextA(progress.Window(), text, sizeof text);
    GetDlgItemTextA(progress.Window(), 108, text + 100, 100);
    EXPECT_STREQ(text + 100, "count");
    if (button == IDCANCEL) {
      EXPECT_STREQ(text, "Halted Search");
      EXPECT_EQ(run.outcome, kSearchHalted);
      EXPECT_EQ(rows.RowCount(), 1u);
      GetDlgItemTextA(progress.Window(), 109, text, sizeof text);
      EXPECT_STREQ(text, "1");
      // The file found, whole or with inner directories put as "\..." to fit the field.
      GetDlgItemTextA(progress.Window(), 106, text, sizeof text);
      const std::string found = rows.RowText(0), shown = text;
      const std::string name = found.substr(found.rfind('\\'));
      EXPECT_TRUE(shown == found || (shown.find("\\...") != std::string::npos && shown.size() >= name.size() &&
                                     shown.compare(shown.size() - name.size(), name.size(), name) == 0))
          << shown << " for " << found;
      const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
      std::string shots = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quilltext-snapshots";
      mkdir(shots.c_str(), 0755);
      ui::SnapshotWindow(progress.Window(), shots + "/search-progress.png");
    } else {
      EXPECT_STREQ(text, "Cancelled Search");
      EXPECT_EQ(run.outcome, kSearchCancelled);
      EXPECT_EQ(rows.RowCount(), 0u);
    }
  }
}

TEST(FindInFiles, AFullResultListHaltsTheSearchAndKeepsItsRows) {
  std::vector<cFileSpec> project;
  for (uint32_t i = 0; i < kMaxResultRows + 100; ++i) project.emplace_back(("c:\\p\\f" + std::to_string(i) + ".cpp").c_str());
  cFindInFilesWalker walker;
  sSearchRequest request;
  request.pattern = "*";
  request.patternSyntax = 1;  // lists the files only
  cSearchResultsLevel rows;
  cSearchProgress progress;
  sGlobalFindRun run = RunGlobalFind(request, kScopeProject, walker, &project, rows, progress);
  EXPECT_EQ(run.outcome, kSearchHalted);
  EXPECT_EQ(rows.RowCount(), kMaxResultRows);
  EXPECT_EQ(rows.RowText(0), "c:\\p\\f0.cpp");
  EXPECT_EQ(rows.RowText(static_cast<int32_t>(kMaxResultRows)), "?invalid row");
  EXPECT_EQ(rows.RowText(-1), "?invalid row");
  // The listed scope searches those rows again.
  request.pattern.clear();
  run = RunGlobalFind(request, kScopeListed, walker, nullptr, rows, progress);
  EXPECT_EQ(run.filesSearched, kMaxResultRows);
  EXPECT_EQ(run.outcome, kSearchRunning);
}

// An outline list that counts what the result level asks of it.
class CountingList final : public iOutlineOwner {
 public:
  void SelectRow(const sOutlineRowPos*, BOOL, int) override {}
  void ScrollCaretToTop() override {}
  void ScrollRowToTop(const sOutlineRowPos*) override {}
  void SetCaretRow(const sOutlineRowPos*) override {}
  void GetTopRow(sOutlineRowPos* out) override { *out = {0, 0}; }
  void SetRowMetrics(int, int) override {}
  void Reserved1(int, int) override {}
  void SetColumns(int, int) override {}
  void SetColumnWidth(int, int) override {}
  void Reserved2(int, int) override {}
  void RepaintAll() override { ++repaints; }
  void RefreshRow(const sOutlineRowPos*) override {}
  int GetRowCount() override { return rows; }
  void InsertRows(int count, int, WORD*) override { rows += count; }
  void DeleteRows(int count, int) override { rows -= count; }
  int IsRowSelected(const sOutlineRowPos*) override { return 0; }
  int GetSelection(sOutlineRowPos**) override { return 0; }
  int rows = 0, repaints = 0;
};

TEST(FindInFiles, TheResultLevelKeepsTheListsRows) {
  CountingList list;
  cSearchResultsLevel rows;
  cSearchResultsOutline level(&rows);
  list.SetOutline(&level);
  rows.AddResultRow(cFileSpec("c:\\a.cpp"));
  rows.AddResultRow(cFileSpec("c:\\b.cpp"));
  EXPECT_EQ(list.rows, 2);
  EXPECT_EQ(list.repaints, 1);  // from the second row on
  cStr text;
  sOutlineRowPos pos{1, 0};
  level.GetRowText(&pos, &text, 0);
  EXPECT_STREQ(text.GetText(), "c:\\b.cpp");
  pos.row = 5;
  level.GetRowText(&pos, &text, 0);
  EXPECT_STREQ(text.GetText(), "?invalid row");
  rows.Clear();
  EXPECT_EQ(list.rows, 0);
  list.SetOutline(nullptr);
}

class RecordingProject final : public iResultProject {
 public:
  bool IsBinaryFileExt(const char* e) override { return !_stricmp(e, ".exe") || !_stricmp(e, ".obj"); }
  bool IsSourceFileExt(const char* e) override { return !_stricmp(e, ".cpp") || !_stricmp(e, ".h"); }
  void AddFile(const std::string& path) override { log.push_back("add " + path); }
  bool NotifySourceFile(const std::string& path, bool isNew) override {
    log.push_back("notify " + path + (isNew ? " new" : ""));
    return true;
  }
  void CloseBatch() override { log.push_back("close"); }
  std::vector<std::string> log;
};

TEST(FindInFiles, VerbStatesAndAddingRowsToTheProject) {
  EXPECT_EQ(SearchVerbState(kVerbRefine, 0, 0, false), 2);
  EXPECT_EQ(SearchVerbState(kVerbShowFile, 0, 3, true), 1);
  EXPECT_EQ(SearchVerbState(kVerbShowFile, 1, 3, false), 2);
  EXPECT_EQ(SearchVerbState(kVerbAddAll, 0, 3, false), 1);
  EXPECT_EQ(SearchVerbState(kVerbAddSelected, 0, 0, true), 1);
  EXPECT_EQ(SearchVerbState(kVerbAddSelected, 0, 2, true), 2);
  cSearchResultsLevel rows;
  for (const char* p : {"c:\\a.exe", "c:\\b.obj"}) rows.AddResultRow(cFileSpec(p));
  RecordingProject project;
  EXPECT_EQ(AddResultsToProject(rows, nullptr, project), 0u);
  EXPECT_EQ(project.log, (std::vector<std::string>{"close"}));
  for (const char* p : {"c:\\m.cpp", "c:\\notes.txt", "c:\\u.h"}) rows.AddResultRow(cFileSpec(p));
  RecordingProject all;
  EXPECT_EQ(AddResultsToProject(rows, nullptr, all), 2u);
  EXPECT_EQ(all.log, (std::vector<std::string>{"add c:\\m.cpp", "notify c:\\m.cpp", "notify c:\\notes.txt", "add c:\\u.h",
                                                "notify c:\\u.h", "close"}));
  RecordingProject some;
  std::vector<int32_t> selected{4, 0, 9};
  EXPECT_EQ(AddResultsToProject(rows, &selected, some), 1u);
  EXPECT_EQ(some.log, (std::vector<std::string>{"add c:\\u.h", "notify c:\\u.h", "close"}));
}

TEST(FindInFiles, APatternTheEngineRefusesSearchesNothing) {
  SetLineMatchMaker([](const sSearchRequest&, std::string*) { return LineMatchFn(); });
  std::vector<cFileSpec> project{cFileSpec("c:\\a.cpp")};
  cFindInFilesWalker walker;
  sSearchRequest request;
  request.pattern = "%@";
  request.patternSyntax = 1;
  cSearchResultsLevel rows;
  cSearchProgress progress;
  sGlobalFindRun run = RunGlobalFind(request, kScopeProject, walker, &project, rows, progress);
  SetLineMatchMaker(nullptr);
  EXPECT_EQ(run.error, "Invalid pattern");
  EXPECT_EQ(run.filesSearched, 0u);
}

TEST(GlobalFindFields, FirstOpenSeedsTheHistoriesAndTheCurrentDirectory) {
  pftest::TempDir dir;
  dir.mkdir("work");
  char old[MAX_PATH];
  GetCurrentDirectoryA(sizeof old, old);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win("work").c_str()));
  char cur[MAX_PATH];
  GetCurrentDirectoryA(sizeof cur, cur);
  std::string current = cur;
  if (!(cFilePath::GetVolumeFlags(cur) & FS_CASE_SENSITIVE)) CharLowerBuffA(current.data(), static_cast<DWORD>(current.size()));

  GlobalFindFirstOpen() = true;
  sGlobalFindHistories h;
  cFindInFilesWalker walker;
  sGlobalFindFields f;
  LoadGlobalFindFields(f, walker, h);
  EXPECT_EQ(f.fileNames, "*.cpp");
  EXPECT_EQ(h.fileNames, (std::vector<std::string>{"*.cpp", "*.h", "*.cpp;*.h"}));
  EXPECT_EQ(f.directory, current);
  EXPECT_TRUE(f.includeSubdirectories);
  EXPECT_EQ(h.directories.back(), "c:\\");

  // "a/b" is refused; the first OK still clears the first-open flag.
  sSearchRequest request;
  std::string message;
  eGlobalFindField field;
  f.fileNames = "a/b";
  EXPECT_FALSE(SaveGlobalFindFields(f, walker, request, h, &message, &field));
  EXPECT_EQ(message, kFilePatternRefusal);
  EXPECT_EQ(field, kFieldFileNames);
  EXPECT_FALSE(GlobalFindFirstOpen());

  f.fileNames = "a;b,c d";
  f.pattern = "count";
  f.wholeWords = 1;
  ASSERT_TRUE(SaveGlobalFindFields(f, walker, request, h, &message, &field)) << message;
  cStr patterns;
  walker.GetPatterns(patterns);
  EXPECT_STREQ(patterns.GetText(), "a b c d");
  EXPECT_EQ(walker.m_recurse, 1);
  EXPECT_EQ(request.pattern, "count");
  EXPECT_EQ(request.wholeWords, 1u);
  EXPECT_EQ(h.fileNames.front(), "a;b,c d");
  EXPECT_EQ(h.patterns.front(), "count");

  // A later opening keeps the directory the user chose; "." is the current directory again.
  sGlobalFindFields again;
  again.directory = dir.win("");
  walker.m_recurse = 0;
  LoadGlobalFindFields(again, walker, h);
  EXPECT_EQ(again.directory, dir.win(""));
  EXPECT_FALSE(again.includeSubdirectories);
  EXPECT_EQ(again.fileNames, "a;b,c d");
  again.directory = ".";
  LoadGlobalFindFields(again, walker, h);
  EXPECT_EQ(again.directory, current);
  EXPECT_TRUE(again.includeSubdirectories);

  // Directories and criteria.
  again.directory = dir.win("missing");
  EXPECT_FALSE(SaveGlobalFindFields(again, walker, request, h, &message, &field));
  EXPECT_EQ(message, "Specified directory does not exist.");
  again.directory.clear();
  EXPECT_FALSE(SaveGlobalFindFields(again, walker, request, h, &message, &field));
  EXPECT_EQ(message, "");
  EXPECT_EQ(field, kFieldDirectory);
  again.directory = dir.win("work");
  again.dateRelation = 3;
  again.month = 5;
  again.day = 2;
  again.year = 79;
  EXPECT_FALSE(SaveGlobalFindFields(again, walker, request, h, &message, &field));
  EXPECT_EQ(message, "Please enter an integer between 80 and 99.");
  EXPECT_EQ(field, kFieldYear);
  again.scope = kScopeListed;  // the criteria are not checked outside their scope
  EXPECT_TRUE(SaveGlobalFindFields(again, walker, request, h, &message, &field)) << message;
  again.scope = kScopeCriteria;
  again.year = 96;
  again.timeRelation = 1;
  again.hour = 13;
  EXPECT_FALSE(SaveGlobalFindFields(again, walker, request, h, &message, &field));
  EXPECT_EQ(message, "Please enter an integer between 0 and 12.");
  again.hour24 = true;
  EXPECT_TRUE(SaveGlobalFindFields(again, walker, request, h, &message, &field)) << message;
  EXPECT_EQ(walker.m_24hour, 1);
  // A pattern the engine refuses keeps the dialog open.
  SetLineMatchMaker([](const sSearchRequest& r, std::string*) { return r.pattern == "%@" ? LineMatchFn() : EngineLineMatch(sSearchRequest{r.pattern, 0, 0, 0, 0}, nullptr); });
  again.pattern = "%@";
  again.patternSyntax = 1;
  EXPECT_FALSE(SaveGlobalFindFields(again, walker, request, h, &message, &field));
  EXPECT_EQ(message, "Invalid pattern");
  EXPECT_EQ(field, kFieldPattern);
  again.pattern = "*";  // lists the files only: nothing to compile
  EXPECT_TRUE(SaveGlobalFindFields(again, walker, request, h, &message, &field)) << message;
  SetLineMatchMaker(nullptr);
  SetCurrentDirectoryA(old);
  GlobalFindFirstOpen() = true;
}

class FakeEditorFind final : public iEditorFindState {
 public:
  sEditorFindState Get() override { return state; }
  void Set(const sEditorFindState& s) override {
    state = s;
    ++sets;
  }
  bool SelectedText(std::string* text) override {
    if (selection.empty()) return false;
    *text = selection;
    return true;
  }
  sEditorFindState state;
  std::string selection;
  int sets = 0;
};

TEST(SearchRequest, ExchangeWithTheEditorsFindState) {
  FakeEditorFind editor;
  editor.state = {"count", true, true, false};
  sSearchRequest r;
  InitFromEditorFind(r, editor);
  EXPECT_EQ(r.pattern, "count");
  EXPECT_EQ(r.ignoreCase, 1u);
  EXPECT_EQ(r.wholeWords, 1u);
  EXPECT_EQ(r.patternTaken, 1u);
  // A request that took a pattern and holds a match-all one keeps it.
  r.pattern = "*";
  r.patternSyntax = 1;
  InitFromEditorFind(r, editor);
  EXPECT_EQ(r.pattern, "*");
  SaveToEditor(r, editor);
  EXPECT_EQ(editor.sets, 0);
  // A real one is replaced by the editor's again.
  r.pattern = "x";
  InitFromEditorFind(r, editor);
  EXPECT_EQ(r.pattern, "count");
  editor.selection = std::string(257, 'a');
  TakeSelection(r, editor);
  EXPECT_EQ(r.pattern, "count");
  editor.selection = "word";
  TakeSelection(r, editor);
  EXPECT_EQ(r.pattern, "word");
  SaveToEditor(r, editor);
  EXPECT_EQ(editor.sets, 1);
  EXPECT_EQ(editor.state.pattern, "word");
  EXPECT_TRUE(editor.state.ignoreCase);
}

// The dialog as a user meets it: the first opening's boxes, the refusal of "a/b", the scope
// switching the criteria off, a date relation switching the date boxes on, and OK.
TEST(GlobalFindDialogTest, FirstOpenRefusalAndOK) {
  namespace ui = pf::uidriver;
  cVirtualTimeScope virtualTime;
  ASSERT_TRUE(pf::clock::IsVirtual());
  pftest::TempDir dir;
  dir.mkdir("work");
  char old[MAX_PATH];
  GetCurrentDirectoryA(sizeof old, old);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win("work").c_str()));
  char cur[MAX_PATH];
  GetCurrentDirectoryA(sizeof cur, cur);
  std::string current = cur;
  if (!(cFilePath::GetVolumeFlags(cur) & FS_CASE_SENSITIVE)) CharLowerBuffA(current.data(), static_cast<DWORD>(current.size()));
  GlobalFindFirstOpen() = true;
  ui::Session session;
  sGlobalFindHistories histories;
  cFindInFilesWalker walker;
  cGlobalFindDialog dialog(&walker, &histories);
  dialog.fields.pattern = "count";
  ASSERT_TRUE(dialog.Create(nullptr));
  ui::Pump();
  HWND d = dialog.Window();
  char text[512];
  GetWindowTextA(d, text, sizeof text);
  EXPECT_STREQ(text, "Global Find");
  GetDlgItemTextA(d, 520, text, sizeof text);
  EXPECT_STREQ(text, "*.cpp");
  EXPECT_EQ(SendMessageA(GetDlgItem(d, 520), CB_GETCOUNT, 0, 0), 3);
  GetDlgItemTextA(d, 521, text, sizeof text);
  EXPECT_EQ(std::string(text), current);
  GetDlgItemTextA(d, 501, text, sizeof text);
  EXPECT_STREQ(text, "count");
  EXPECT_EQ(IsDlgButtonChecked(d, 538), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(d, 530), static_cast<UINT>(BST_CHECKED));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 529)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 528)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 520)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 532)));
  EXPECT_EQ(IsDlgButtonChecked(d, 523), static_cast<UINT>(BST_INDETERMINATE));
  // A date relation switches the date boxes on.
  SendMessageA(GetDlgItem(d, 526), CB_SETCURSEL, 3, 0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(526, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, 526)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 532)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 535)));
  const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
  std::string shots = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quilltext-snapshots";
  mkdir(shots.c_str(), 0755);
  ui::Pump();
  ui::SnapshotWindow(d, shots + "/global-find.png");
  SendMessageA(GetDlgItem(d, 526), CB_SETCURSEL, 0, 0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(526, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, 526)));

  // "a/b" is refused and the dialog stays with the focus on the file names.
  SetDlgItemTextA(d, 520, "a/b");
  ui::AnswerMessageBox("Error", kFilePatternRefusal, IDOK);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
  EXPECT_EQ(dialog.Result(), 0);
  EXPECT_TRUE(GetFocus() == GetDlgItem(d, 520) || IsChild(GetDlgItem(d, 520), GetFocus()));
  // Another scope switches the criteria off.
  CheckRadioButton(d, 528, 530, 529);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(529, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 529)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 520)));
  CheckRadioButton(d, 528, 530, 530);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(530, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 530)));
  SetDlgItemTextA(d, 520, "*.cpp;*.h");
  CheckDlgButton(d, 503, BST_CHECKED);
  CheckDlgButton(d, 523, BST_UNCHECKED);
  ui::Click(ui::ClientPoint(GetDlgItem(d, IDOK), 5, 5));
  ui::Pump();
  EXPECT_EQ(dialog.Result(), IDOK);
  EXPECT_EQ(dialog.request.pattern, "count");
  EXPECT_EQ(dialog.request.wholeWords, 1u);
  EXPECT_EQ(walker.m_readOnly, 0);
  EXPECT_EQ(walker.m_recurse, 1);
  cStr patterns;
  walker.GetPatterns(patterns);
  EXPECT_STREQ(patterns.GetText(), "*.cpp *.h");
  EXPECT_FALSE(GlobalFindFirstOpen());
  EXPECT_EQ(histories.fileNames.front(), "*.cpp;*.h");
  SetCurrentDirectoryA(old);
  GlobalFindFirstOpen() = true;
}

TEST(GlobalFindFields, HistoriesKeepTenEntriesEachOnce) {
  std::vector<std::string> h;
  for (int i = 0; i < 12; ++i) AddToHistory(h, "p" + std::to_string(i), true);
  EXPECT_EQ(h.size(), 10u);
  EXPECT_EQ(h.front(), "p11");
  AddToHistory(h, "P5", true);
  EXPECT_EQ(h.front(), "P5");
  EXPECT_EQ(std::count_if(h.begin(), h.end(), [](const std::string& s) { return _stricmp(s.c_str(), "p5") == 0; }), 1);
  EXPECT_EQ(h.size(), 10u);
}

// A buffer holds the engine's match when one of its lines does: one search of the whole buffer
// (which passes lines in runs) answers as each line tested alone does, on a loaded file of several
// load blocks with lines edited out of their block, for matches on one line, on none, and on the
// last line alone (where an empty match at its end does not count).
TEST(GrepBuffer, TheBufferTestAgreesWithEachLineAlone) {
  pftest::TempDir dir;
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "\tint v" + std::to_string(i) + " = x * 3 + y; // step " + std::to_string(i) + "\r\n";
  text += "int last_word(void)";  // no line end: the last line holds it
  {
    std::ofstream f(dir.host("big.cpp"), std::ios::binary);
    f << text;
  }
  cEditBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromFile(dir.win("big.cpp"), 0));
  sLineRec* edited = buffer.Lines().LineAt(4000);
  buffer.Lines().SetText(edited, "moved_word here", 15);
  const struct {
    const char* pattern;
    uint32_t ignoreCase, wholeWords, patternSyntax;
    bool holds;
  } cases[] = {
      {"moved_word", 0, 0, 0, true},      {"MOVED_WORD", 1, 0, 0, true},
      {"last_word", 0, 1, 0, true},       {"step 5999", 0, 0, 0, true},
      {"step 6000", 0, 0, 0, false},      {"%int last_[a-z]@(", 0, 0, 1, true},
      {"nowhere_at_all", 1, 0, 0, false}, {"(void)$", 0, 0, 1, true},
      {"$", 0, 0, 1, true},               {"v4000 ", 0, 0, 0, false},  // its old text still stands in the block
      {"V3999 =", 1, 0, 0, true},
  };
  for (const auto& c : cases) {
    LineMatchFn engine = EngineLineMatch(sSearchRequest{c.pattern, c.ignoreCase, c.wholeWords, c.patternSyntax, 0}, nullptr);
    ASSERT_TRUE(engine) << c.pattern;
    // The same test behind another function: the buffer is tested line by line.
    LineMatchFn perLine = [engine](const char* t, uint32_t used, bool last, uint32_t* start, uint32_t* length) {
      return engine(t, used, last, start, length);
    };
    EXPECT_EQ(BufferHoldsMatch(buffer, engine), c.holds) << c.pattern;
    EXPECT_EQ(BufferHoldsMatch(buffer, perLine), c.holds) << c.pattern;
  }
  // On a buffer of one line, an empty match at its end is none either way.
  cEditBuffer one;
  LineMatchFn end = EngineLineMatch(sSearchRequest{"$", 0, 0, 1, 0}, nullptr);
  EXPECT_FALSE(BufferHoldsMatch(one, end));
  EXPECT_TRUE(BufferHoldsMatch(buffer, end));
}

// A file is passed over when its bytes lack what every match holds, without making its lines:
// the file test answers as it does when the whole file is loaded into lines and searched, for
// text files small and large, a binary file (searched as its dump), text behind a Ctrl-Z, a word
// cut by a line end, case-blind and pattern searches.
HANDLE OpenFolder(const std::string& name) {
  return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

TEST(GrepFiles, PassingOverAFileAnswersAsLoadingIt) {
  pftest::TempDir dir;
  std::string binary;
  for (int i = 0; i < 600; ++i) binary += static_cast<char>(i % 32 == 10 ? 1 : i % 32);  // no line feed
  std::string large;
  while (large.size() < 70000) large += "\tint v = x * 3 + y; // step\r\n";
  // Files of just the size a first block holds (32767 bytes) and of one byte more, the word last.
  auto sized = [](size_t n, const std::string& tail) { return std::string(n - tail.size() - 2, 'x') + "\r\n" + tail; };
  const struct {
    const char* name;
    std::string text;
    const char* pattern;
    uint32_t ignoreCase, patternSyntax;
    bool holds;
  } cases[] = {
      {"word.cpp", "int a;\r\n\tcall(needle_word);\r\n}\r\n", "needle_word", 0, 0, true},
      {"none.cpp", "int a;\r\n\tcall(other_word);\r\n}\r\n", "needle_word", 0, 0, false},
      {"empty.cpp", "", "needle_word", 0, 0, false},
      {"case.cpp", "call(NEEDLE_Word);\n", "needle_word", 1, 0, true},
      {"cut.cpp", "call(needle\r\n_word);\r\n", "needle_word", 0, 0, false},
      {"ended.cpp", "int a;\r\n\x1a" "call(needle_word);\r\n", "needle_word", 0, 0, false},
      {"zero.cpp", std::string("int\0a;\ncall(needle_word);\n", 25), "needle_word", 0, 0, true},
      {"pattern.cpp", "call(needle_word);\n", "need[a-z]e_wo", 0, 1, true},
      {"nopattern.cpp", "call(needle_word);\n", "need[0-9]e_wo", 0, 1, false},
      {"large.cpp", large + "call(needle_word);\r\n", "needle_word", 0, 0, true},
      {"largenone.cpp", large, "needle_word", 0, 0, false},
      {"block.cpp", sized(32767, "needle_word"), "needle_word", 0, 0, true},
      {"blocknone.cpp", sized(32767, "other_word!"), "needle_word", 0, 0, false},
      {"blockplus.cpp", sized(32768, "needle_word"), "needle_word", 0, 0, true},
      {"blockplusnone.cpp", sized(32768, "other_word!"), "needle_word", 0, 0, false},
      {"binary.dat", binary, "03 04 05", 0, 0, true},  // only its dump holds the text
      {"binarynone.dat", binary, "needle_word", 0, 0, false},
  };
  HANDLE folder = OpenFolder(dir.win());
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  for (const auto& c : cases) {
    {
      std::ofstream f(dir.host(c.name), std::ios::binary);
      f << c.text;
    }
    LineMatchFn engine = EngineLineMatch(sSearchRequest{c.pattern, c.ignoreCase, 0, c.patternSyntax, 0}, nullptr);
    ASSERT_TRUE(engine) << c.pattern;
    LineMatchFn perLine = [engine](const char* t, uint32_t used, bool last, uint32_t* start, uint32_t* length) {
      return engine(t, used, last, start, length);
    };
    const std::string win = dir.win(c.name);
    const cFileSpec spec(cFileSpec::kFile, win.c_str());
    cFileTextTest passing(engine), loading(perLine);
    EXPECT_EQ(passing.Matches(spec, true), c.holds) << c.name;
    EXPECT_EQ(loading.Matches(spec, true), c.holds) << c.name;
    // Opened in its folder as the walker opens it (a short file read with the open).
    EXPECT_EQ(passing.Matches(spec, true, folder, c.name), c.holds) << c.name << " in its folder";
    EXPECT_EQ(loading.Matches(spec, true, folder, c.name), c.holds) << c.name << " in its folder";
  }
  CloseHandle(folder);
}

// Another handle's locked regions: one past a file's end leaves the file searched as ever, one
// over its text keeps it from being read (the load refuses it too).
TEST(GrepFiles, LockedRegionsOfAnotherHandle) {
  pftest::TempDir dir;
  for (const char* name : {"past.cpp", "over.cpp"}) {
    std::ofstream f(dir.host(name), std::ios::binary);
    f << "int a;\r\n\tcall(needle_word);\r\n}\r\n";
  }
  HANDLE past = CreateFileA(dir.win("past.cpp").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE over = CreateFileA(dir.win("over.cpp").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(past, INVALID_HANDLE_VALUE);
  ASSERT_NE(over, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(past, 4000, 0, 100, 0));
  ASSERT_TRUE(LockFile(over, 0, 0, 10, 0));
  LineMatchFn engine = EngineLineMatch(sSearchRequest{"needle_word", 0, 0, 0, 0}, nullptr);
  ASSERT_TRUE(engine);
  LineMatchFn perLine = [engine](const char* t, uint32_t used, bool last, uint32_t* start, uint32_t* length) {
    return engine(t, used, last, start, length);
  };
  for (const char* name : {"past.cpp", "over.cpp"}) {
    const std::string win = dir.win(name);
    const cFileSpec spec(cFileSpec::kFile, win.c_str());
    cFileTextTest passing(engine), loading(perLine);
    const bool expected = std::string(name) == "past.cpp";
    EXPECT_EQ(passing.Matches(spec, true), expected) << name;
    EXPECT_EQ(loading.Matches(spec, true), expected) << name;
    HANDLE folder = OpenFolder(dir.win());
    EXPECT_EQ(passing.Matches(spec, true, folder, name), expected) << name << " in its folder";
    EXPECT_EQ(loading.Matches(spec, true, folder, name), expected) << name << " in its folder";
    CloseHandle(folder);
  }
  UnlockFile(past, 4000, 0, 100, 0);
  UnlockFile(over, 0, 0, 10, 0);
  CloseHandle(past);
  CloseHandle(over);
}

}  // namespace greptest
