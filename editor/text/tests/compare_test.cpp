// File compare: first differences against cmp and resync points against diff on a table of file
// pairs, the match rule's edge cases, the messages of a compare's start, the dialog's steps and
// the windows' rectangles.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "edbuffer.h"
#include "edcompare.h"
#include "edcompdlg.h"
#include "edcompwin.h"
#include "ededit.h"
#include "edfind.h"
#include "edpane.h"
#include "linesrv.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "virtual_time.h"

namespace comparetest {

std::string Tool(const std::vector<std::string>& argv) {
  pftest::RunOptions both;
  both.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, both).out;
}

bool Have(const char* tool) { return pftest::HaveTool(tool); }

// A compare window over a buffer: records the blocks it was asked to show.
class FakeWindow final : public iCompareWindow {
 public:
  explicit FakeWindow(cEditBuffer* b) : buffer(b) {}
  bool Exists() override { return alive; }
  cLineList* Lines() override { return &buffer->Lines(); }
  void ShowBlock(uint32_t line, uint32_t endLine, uint16_t endOffset) override {
    shown.push_back(std::to_string(line) + "-" + std::to_string(endLine) + ":" + std::to_string(endOffset));
  }
  void ClearBlock() override { shown.push_back("clear"); }
  cEditBuffer* buffer;
  bool alive = true;
  std::vector<std::string> shown;
};

class FakeHost final : public iCompareHost {
 public:
  void Message(const std::string& text, const char* caption, UINT) override {
    log.push_back(std::string(caption) + ": " + text);
  }
  cEditBuffer* ObtainBuffer(const cFileSpec& file) override {
    auto b = std::make_unique<cEditBuffer>();
    if (!b->LoadFromFile(file.GetPathPtr(), 0)) return nullptr;
    buffers.push_back(std::move(b));
    return buffers.back().get();
  }
  void ReleaseBuffer(cEditBuffer*) override {}
  bool FileExists(const cFileSpec& file) override { return file.Exists(); }
  void DesktopSize(int* w, int* h) override {
    *w = 1000;
    *h = 800;
  }
  iCompareWindow* OpenWindow(int, cEditBuffer* buffer, const RECT& rect, uint32_t line, uint32_t* index) override {
    windows.push_back(std::make_unique<FakeWindow>(buffer));
    rects.push_back(rect);
    uint32_t count = buffer->Lines().Count();
    *index = line < count ? line : (count ? count - 1 : 0);
    return windows.back().get();
  }
  void FocusWindow(iCompareWindow*) override {}
  bool DialogOpen() override { return dialog != nullptr; }
  void CloseDialog() override { dialog = nullptr; }
  void OpenDialog(cCompareRun* run) override { dialog = run; }

  std::vector<std::string> log;
  std::vector<std::unique_ptr<cEditBuffer>> buffers;
  std::vector<std::unique_ptr<FakeWindow>> windows;
  std::vector<RECT> rects;
  cCompareRun* dialog = nullptr;
};

std::string Numbered(int from, int to, const char* tag = "line") {
  std::string s;
  for (int i = from; i <= to; ++i) s += std::string(tag) + " " + std::to_string(i) + " of the text\n";
  return s;
}

// The folder the compare's screenshots go to (made when missing).
std::string SnapshotDir() {
  const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
  std::string shots = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quilltext-snapshots";
  mkdir(shots.c_str(), 0755);
  return shots;
}

class Compare : public ::testing::Test {
 protected:
  // Starts a compare of two texts; answers the host that saw it.
  std::unique_ptr<FakeHost> Start(const std::string& a, const std::string& b, uint32_t line1 = 1, uint32_t line2 = 1) {
    dir.write("a.txt", a);
    dir.write("b.txt", b);
    sCompareArgs args;
    args.file1.SetPath(dir.win("a.txt").c_str());
    args.file2.SetPath(dir.win("b.txt").c_str());
    args.line1 = line1;
    args.line2 = line2;
    args.layout = 1;
    auto host = std::make_unique<FakeHost>();
    StartCompare(args, *host, run);
    return host;
  }
  pftest::TempDir dir;
  cCompareRun run;
};

struct sPair {
  const char* name;
  std::string a, b;
};

// The pairs: single changed, inserted or deleted blocks (each shorter than the resync window,
// with common text after them), appended and removed tails, identical texts.
std::vector<sPair> Pairs() {
  std::vector<sPair> p;
  const std::string base = Numbered(1, 120);
  p.push_back({"identical", base, base});
  p.push_back({"changed one", Numbered(1, 40) + "changed\n" + Numbered(42, 120), base});
  p.push_back({"changed five for three", Numbered(1, 9) + "x\ny\nz\n" + Numbered(15, 120), base});
  p.push_back({"inserted", Numbered(1, 60) + Numbered(1, 12, "new") + Numbered(61, 120), base});
  p.push_back({"deleted", Numbered(1, 60) + Numbered(75, 120), base});
  p.push_back({"inserted 49", base, Numbered(1, 30) + Numbered(1, 47, "extra") + Numbered(31, 120)});
  p.push_back({"first line", "other first\n" + Numbered(2, 120), base});
  p.push_back({"three appended", Numbered(1, 20), Numbered(1, 23)});
  p.push_back({"tail removed", Numbered(1, 23), Numbered(1, 20)});
  p.push_back({"no final line end", Numbered(1, 5) + "last", Numbered(1, 5) + "last\nmore\n"});
  return p;
}

// The first difference against cmp (line of the first differing byte, or the file at whose end
// it stopped), then, for a single block, the resync point diff's hunk gives and the end.
TEST_F(Compare, PositionsAgreeWithCmpAndDiff) {
  if (!Have("cmp") || !Have("diff")) GTEST_SKIP() << "cmp or diff not installed";
  const std::regex differ(R"(differ: (?:byte|char) \d+, line (\d+))");
  const std::regex eof(R"(EOF on (\S+))");
  const std::regex hunk(R"(^(\d+)(?:,(\d+))?([acd])(\d+)(?:,(\d+))?)");
  for (const sPair& pair : Pairs()) {
    SCOPED_TRACE(pair.name);
    auto host = Start(pair.a, pair.b);
    std::string cmp = Tool({"cmp", dir.host("a.txt"), dir.host("b.txt")});
    std::smatch m;
    if (cmp.empty()) {
      EXPECT_EQ(host->log, (std::vector<std::string>{"Compare: No differences found."}));
      EXPECT_EQ(host->dialog, nullptr);
      continue;
    }
    if (std::regex_search(cmp, m, eof)) {
      const std::string which = m[1].str().find("a.txt") != std::string::npos ? "1" : "2";
      EXPECT_EQ(host->log, (std::vector<std::string>{"Compare: Reached end of file " + which + "."})) << cmp;
      EXPECT_EQ(host->dialog, nullptr);
      continue;
    }
    ASSERT_TRUE(std::regex_search(cmp, m, differ)) << cmp;
    const std::string line = m[1];
    ASSERT_TRUE(host->log.empty()) << host->log.front();
    ASSERT_EQ(host->dialog, &run);
    EXPECT_EQ(run.MessageText(), "Files differ at line " + line);
    // The block of each window is the differing line.
    const uint32_t index = static_cast<uint32_t>(std::stoul(line) - 1);
    EXPECT_EQ(host->windows[0]->shown.back(), std::to_string(index) + "-" + std::to_string(index + 1) + ":0");

    std::string diff = Tool({"diff", dir.host("a.txt"), dir.host("b.txt")});
    ASSERT_TRUE(std::regex_search(diff, m, hunk)) << diff;
    const unsigned long l1 = std::stoul(m[1]), l2 = m[2].matched ? std::stoul(m[2]) : l1;
    const char op = m[3].str()[0];
    const unsigned long r1 = std::stoul(m[4]), r2 = m[5].matched ? std::stoul(m[5]) : r1;
    // The lines after the block, 1-based, in each file.
    unsigned long after1 = op == 'a' ? l1 + 1 : l2 + 1;
    unsigned long after2 = op == 'd' ? r1 + 1 : r2 + 1;
    cCompareDialogSteps steps(&run);
    std::string box;
    ASSERT_TRUE(steps.Press(&box)) << box;
    EXPECT_EQ(steps.State(), 1);
    EXPECT_STREQ(steps.ButtonText(), "&Next Difference");
    std::string expected = after1 == after2 ? "Match found at line " + std::to_string(after1)
                                            : "Match found at line " + std::to_string(after1) + " (" + std::to_string(after2) + ")";
    EXPECT_EQ(run.MessageText(), expected) << diff;
    EXPECT_EQ(host->windows[0]->shown.back(), std::to_string(after1 - 1) + "-" + std::to_string(after1 + 1) + ":0");
    EXPECT_EQ(host->windows[1]->shown.back(), std::to_string(after2 - 1) + "-" + std::to_string(after2 + 1) + ":0");
    EXPECT_FALSE(steps.Press(&box));
    EXPECT_EQ(box, "No more differences");
  }
}

TEST_F(Compare, StartLinesSingleEqualLinesAndLongInserts) {
  // Start lines 10 and 12, the texts equal from there but for one line.
  std::string a = Numbered(1, 30);
  std::string b = "pre 1\npre 2\n" + Numbered(1, 14) + "changed\n" + Numbered(16, 30);
  auto host = Start(a, b, 10, 12);
  EXPECT_EQ(run.MessageText(), "Files differ at line 15 (17)");

  // A single equal line between two changes is no match; the match comes after the second.
  a = Numbered(1, 10) + "A1\nsame\nA2\n" + Numbered(14, 30);
  b = Numbered(1, 10) + "B1\nsame\nB2\n" + Numbered(14, 30);
  host = Start(a, b);
  EXPECT_EQ(run.MessageText(), "Files differ at line 11");
  cCompareDialogSteps steps(&run);
  std::string box;
  ASSERT_TRUE(steps.Press(&box));
  EXPECT_EQ(run.MessageText(), "Match found at line 14");

  // Two equal last lines are a match; one equal last line is not.
  host = Start("x\nq\nr\n", "y\nq\nr\n");
  cCompareDialogSteps ends(&run);
  ASSERT_TRUE(ends.Press(&box));
  EXPECT_EQ(run.MessageText(), "Match found at line 2");
  EXPECT_EQ(host->windows[0]->shown.back(), "1-2:1");
  host = Start("x\nr\n", "y\nr\n");
  cCompareDialogSteps one(&run);
  EXPECT_FALSE(one.Press(&box));
  EXPECT_EQ(box, "No match found");

  // An inserted block of more than 50 lines.
  host = Start(Numbered(1, 100), Numbered(1, 40) + Numbered(1, 51, "inserted") + Numbered(41, 100));
  EXPECT_EQ(run.MessageText(), "Files differ at line 41");
  cCompareDialogSteps wide(&run);
  EXPECT_FALSE(wide.Press(&box));
  EXPECT_EQ(box, "No match found");
  // Exactly 50 still resynchronises.
  host = Start(Numbered(1, 100), Numbered(1, 40) + Numbered(1, 49, "inserted") + Numbered(41, 100));
  cCompareDialogSteps close(&run);
  EXPECT_TRUE(close.Press(&box)) << box;
  EXPECT_EQ(run.MessageText(), "Match found at line 41 (90)");

  // After a match the next difference can be the end of one file.
  host = Start(Numbered(1, 10) + "a\n" + Numbered(12, 20), Numbered(1, 10) + "b\n" + Numbered(12, 25));
  cCompareDialogSteps tail(&run);
  ASSERT_TRUE(tail.Press(&box));
  EXPECT_FALSE(tail.Press(&box));
  EXPECT_EQ(box, "Reached end of file 1.");

  // A window closed under the run: the step answers as if the texts agreed.
  host = Start(Numbered(1, 10) + "a\n" + Numbered(12, 20), Numbered(1, 10) + "b\n" + Numbered(12, 20));
  host->windows[1]->alive = false;
  cCompareDialogSteps gone(&run);
  EXPECT_FALSE(gone.Press(&box));
  EXPECT_EQ(box, "No match found");
}

// Files of a megabyte and more are seen in place, the lines of their load blocks made only when
// reached, and equal blocks passed over by their bytes: the compare says what it says of the
// same files read into memory, wherever the difference lies, and so does the next match.
TEST_F(Compare, LargeFilesSeenInPlaceCompareAsWhenRead) {
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (int i = 0; bytes < 1300000; ++i) {
    lines.push_back("int value_" + std::to_string(i) + " = step(" + std::string(static_cast<size_t>(i % 53), 'x') + ");");
    bytes += lines.back().size() + 2;
  }
  auto text = [](const std::vector<std::string>& from, const char* eol) {
    std::string s;
    for (const std::string& l : from) s += l + eol;
    return s;
  };
  const std::string base = text(lines, "\r\n");
  const size_t n = lines.size();
  auto changed = [&](std::initializer_list<std::pair<size_t, std::string>> at) {
    std::vector<std::string> l = lines;
    for (auto& [n, with] : at) l[n] = with;
    return text(l, "\r\n");
  };
  std::vector<std::string> inserted = lines;
  inserted.insert(inserted.begin() + static_cast<long>(n * 3 / 5), {"new one", "new two"});
  std::vector<std::string> longer = lines;
  longer[n / 2] += "x";
  struct {
    const char* what;
    std::string a, b;
    uint32_t line1 = 1, line2 = 1;
  } cases[] = {
      {"identical", base, base},
      {"the same lines with LF ends", base, text(lines, "\n")},
      {"one line changed in the middle", base, changed({{n / 2 + 11, "changed"}})},
      {"changes on lines either side of many places", base, changed({{n / 5, "a"}, {n / 5 + 1, "b"}})},
      {"the first line changed", base, changed({{0, "first"}})},
      {"a line near the end changed", base, changed({{n - 3, "late"}})},
      {"a line one byte longer", base, text(longer, "\r\n")},
      {"two lines inserted", base, text(inserted, "\r\n")},
      {"three lines appended", base, base + "one\r\ntwo\r\nthree\r\n"},
      {"start lines in the middle", base, "pre\r\n" + changed({{n * 4 / 5, "later"}}), static_cast<uint32_t>(n / 3), static_cast<uint32_t>(n / 3 + 1)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> said[2];
    for (int read = 0; read < 2; ++read) {
      cEditBuffer::SetInPlaceLoadsFrom(read ? UINT64_MAX : 1u << 20);
      auto host = Start(c.a, c.b, c.line1, c.line2);
      ASSERT_EQ(host->buffers.size(), 2u);
      EXPECT_EQ(host->buffers[0]->Lines().Heap().FileViewMapped(), read == 0);
      std::vector<std::string>& out = said[read];
      out = host->log;
      out.push_back(run.MessageText());
      for (auto& w : host->windows) out.insert(out.end(), w->shown.begin(), w->shown.end());
      if (host->dialog) {
        cCompareDialogSteps steps(&run);
        std::string box;
        out.push_back(steps.Press(&box) ? run.MessageText() : box);
        for (auto& w : host->windows) out.insert(out.end(), w->shown.begin(), w->shown.end());
      }
    }
    cEditBuffer::SetInPlaceLoadsFrom(1u << 20);
    EXPECT_EQ(said[0], said[1]);
  }
}

TEST_F(Compare, StartMessagesAndRectangles) {
  // The same file under another case of its name: no windows at all.
  dir.write("same.txt", "x\n");
  sCompareArgs args;
  args.file1.SetPath(dir.win("same.txt").c_str());
  std::string upper = dir.win("same.txt");
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  args.file2.SetPath(upper.c_str());
  FakeHost host;
  StartCompare(args, host, run);
  EXPECT_EQ(host.log, (std::vector<std::string>{"Compare: No differences found."}));
  EXPECT_TRUE(host.windows.empty());

  args.file2.SetPath(dir.win("missing.txt").c_str());
  FakeHost missing;
  StartCompare(args, missing, run);
  EXPECT_EQ(missing.log, (std::vector<std::string>{"Compare: " + dir.win("missing.txt") + " does not exist."}));

  // Identical files: both windows open, then the message and no dialog.
  auto same = Start("a\nb\n", "a\nb\n");
  EXPECT_EQ(same->windows.size(), 2u);
  EXPECT_EQ(same->log, (std::vector<std::string>{"Compare: No differences found."}));
  EXPECT_EQ(same->dialog, nullptr);

  // Layout 1 on the 1000-pixel desktop: columns 50 to 475 and 476 to 950.
  auto side = Start("a\n", "b\n");
  ASSERT_EQ(side->rects.size(), 2u);
  EXPECT_EQ(side->rects[0].left, 50);
  EXPECT_EQ(side->rects[0].right, 475);
  EXPECT_EQ(side->rects[1].left, 476);
  EXPECT_EQ(side->rects[1].right, 950);
  EXPECT_EQ(side->rects[0].top, 40);
  EXPECT_EQ(side->rects[0].bottom, 760);
  RECT r1, r2;
  ComparePaneRectangles(1000, 800, 0, &r1, &r2);
  EXPECT_EQ(r1.left, 50);
  EXPECT_EQ(r1.top, 40);
  EXPECT_EQ(r1.right, 950);
  EXPECT_EQ(r1.bottom, 380);
  EXPECT_EQ(r2.top, 381);
  EXPECT_EQ(r2.bottom, 760);
}

TEST(CompareFilesFields, HistoryNamesLinesAndRefusals) {
  // An empty history shows empty boxes; one entry shows in both.
  std::vector<std::string> history;
  sCompareFilesFields f;
  LoadCompareFilesFields(f, history);
  EXPECT_EQ(f.name1, "");
  EXPECT_EQ(f.name2, "");
  history = {"c:\\only.cpp"};
  LoadCompareFilesFields(f, history);
  EXPECT_EQ(f.name1, "c:\\only.cpp");
  EXPECT_EQ(f.name2, "c:\\only.cpp");
  // A preset name shows the first entry that begins with it.
  history = {"c:\\src\\main.cpp", "c:\\src\\util.cpp", "c:\\other.h"};
  sCompareFilesFields g;
  g.name1 = "c:\\src\\u";
  LoadCompareFilesFields(g, history);
  EXPECT_EQ(g.name1, "c:\\src\\util.cpp");
  EXPECT_EQ(g.name2, "c:\\src\\util.cpp");
  g.name1 = "d:\\x";
  LoadCompareFilesFields(g, history);
  EXPECT_EQ(g.name1, "d:\\x");

  pftest::TempDir dir;
  dir.write("a.txt", "a\n");
  dir.write("b.txt", "b\n");
  std::string message;
  eCompareFilesField field;
  sCompareArgs args;
  sCompareFilesFields h;
  h.line1 = "x";
  EXPECT_FALSE(SaveCompareFilesFields(h, history, &args, &message, &field));
  EXPECT_EQ(message, "Please enter a positive integer.");
  EXPECT_EQ(field, kCompareFieldLine1);
  h.line1 = "-3";
  EXPECT_FALSE(SaveCompareFilesFields(h, history, &args, &message, &field));
  h.line1 = "0";
  h.line2 = " 12 ";
  EXPECT_FALSE(SaveCompareFilesFields(h, history, &args, &message, &field));
  EXPECT_EQ(message, "A filename is required");
  h.name1 = dir.win("a.txt");
  h.name2 = dir.win("missing.txt");
  EXPECT_FALSE(SaveCompareFilesFields(h, history, &args, &message, &field));
  EXPECT_EQ(message, "Unable to open " + dir.win("missing.txt"));
  EXPECT_EQ(field, kCompareFieldName2);
  // Both names went into the history, file 1 the newest.
  EXPECT_EQ(history[0], dir.win("a.txt"));
  EXPECT_EQ(history[1], dir.win("missing.txt"));
  h.name2 = dir.win("b.txt");
  h.orientation = 1;
  ASSERT_TRUE(SaveCompareFilesFields(h, history, &args, &message, &field)) << message;
  EXPECT_EQ(args.line1, 1u);
  EXPECT_EQ(args.line2, 12u);
  EXPECT_EQ(args.layout, 1);
  EXPECT_EQ(h.line1, "1");
  EXPECT_EQ(_stricmp(args.file2.GetPathPtr(), dir.win("b.txt").c_str()), 0);
  EXPECT_EQ(CompareFieldsFromArgs(args).line2, "12");
}

TEST(CompareFilesDialogTest, HistoryBoxesRefusalAndOK) {
  namespace ui = pf::uidriver;
  cVirtualTimeScope virtualTime;
  ASSERT_TRUE(pf::clock::IsVirtual());
  pftest::TempDir dir;
  dir.write("a.txt", "a\n");
  dir.write("b.txt", "b\n");
  ui::Session session;
  std::vector<std::string> history{dir.win("b.txt"), dir.win("gone.txt")};
  cCompareFilesDialog dialog(&history);
  ASSERT_TRUE(dialog.Create(nullptr));
  ui::Pump();
  HWND d = dialog.Window();
  char text[512];
  GetWindowTextA(d, text, sizeof text);
  EXPECT_STREQ(text, "Compare Files");
  GetDlgItemTextA(d, 700, text, sizeof text);
  EXPECT_EQ(std::string(text), dir.win("b.txt"));
  GetDlgItemTextA(d, 701, text, sizeof text);
  EXPECT_EQ(std::string(text), dir.win("gone.txt"));
  GetDlgItemTextA(d, 704, text, sizeof text);
  EXPECT_STREQ(text, "1");
  EXPECT_EQ(IsDlgButtonChecked(d, 706), static_cast<UINT>(BST_CHECKED));
  const std::string shots = SnapshotDir();
  ui::SnapshotWindow(d, shots + "/compare-files.png");
  // File 2 does not exist: the box, and the dialog stays.
  SetDlgItemTextA(d, 704, "0");
  ui::AnswerMessageBox("Error", "Unable to open " + dir.win("gone.txt"), IDOK);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
  EXPECT_EQ(dialog.Result(), 0);
  SetDlgItemTextA(d, 700, dir.win("a.txt").c_str());
  SetDlgItemTextA(d, 701, dir.win("b.txt").c_str());
  CheckRadioButton(d, 706, 707, 707);
  ui::Click(ui::ClientPoint(GetDlgItem(d, IDOK), 5, 5));
  ui::Pump();
  EXPECT_EQ(dialog.Result(), IDOK);
  EXPECT_EQ(dialog.args.line1, 1u);
  EXPECT_EQ(dialog.args.layout, 1);
  EXPECT_EQ(_stricmp(dialog.args.file1.GetPathPtr(), dir.win("a.txt").c_str()), 0);
  EXPECT_EQ(history.front(), dir.win("a.txt"));
}

TEST(CompareLines, EqualityIsLengthAndBytes) {
  char a[] = "abc", b[] = "abd", c[] = "ab";
  sLineRec la{}, lb{}, lc{}, ld{};
  la.text = a, la.used = 3;
  lb.text = b, lb.used = 3;
  lc.text = c, lc.used = 2;
  ld.text = a, ld.used = 2;
  EXPECT_TRUE(CompareLinesEqual(nullptr, nullptr));
  EXPECT_FALSE(CompareLinesEqual(&la, nullptr));
  EXPECT_FALSE(CompareLinesEqual(&la, &lb));
  EXPECT_FALSE(CompareLinesEqual(&la, &lc));
  EXPECT_TRUE(CompareLinesEqual(&lc, &ld));
}

// A compare in the real windows, under the test clock, with the message boxes it may raise
// answered by the session.
class CompareWindowsTest : public ::testing::Test {
 protected:
  // Writes the two files and names them as the compare's files.
  void Files(const char* name1, const std::string& text1, const char* name2, const std::string& text2) {
    dir.write(name1, text1);
    dir.write(name2, text2);
    args.file1.SetPath(dir.win(name1).c_str());
    args.file2.SetPath(dir.win(name2).c_str());
  }
  cVirtualTimeScope virtualTime;
  pftest::TempDir dir;
  pf::uidriver::Session session;
  sCompareArgs args;
};

// The compare as a user meets it: two windows in their rectangles with the blocks marked, the
// floating dialog stepping from difference to match and on, its closing boxes, and a compare
// window closed under a run.
TEST_F(CompareWindowsTest, WindowsBlocksAndTheDialog) {
  namespace ui = pf::uidriver;
  ASSERT_TRUE(pf::clock::IsVirtual());
  Files("one.cpp", Numbered(1, 60), "two.cpp", Numbered(1, 40) + "int changed;\nint more;\n" + Numbered(42, 60));
  args.layout = 1;
  cCompareRun run;
  int paused = 0;
  SetCompareRecorderHooks([&] { ++paused; }, [&] { --paused; });
  {
    cCompareWindows host;
    StartCompare(args, host, run);
    ui::Pump();
    ASSERT_TRUE(host.Dialog());
    EXPECT_EQ(paused, 1);
    ASSERT_TRUE(host.Frame(1) && host.Frame(2));
    int w = 0, h = 0;
    host.DesktopSize(&w, &h);
    RECT expected1, expected2, got1, got2;
    ComparePaneRectangles(w, h, 1, &expected1, &expected2);
    GetWindowRect(host.Frame(1), &got1);
    GetWindowRect(host.Frame(2), &got2);
    EXPECT_EQ(got1.left, expected1.left);
    EXPECT_EQ(got1.right, expected1.right);
    EXPECT_EQ(got2.left, expected2.left);
    EXPECT_EQ(got2.bottom, expected2.bottom);
    char text[128];
    GetDlgItemTextA(host.Dialog(), 811, text, sizeof text);
    EXPECT_STREQ(text, "Files differ at line 41");
    GetDlgItemTextA(host.Dialog(), 810, text, sizeof text);
    EXPECT_STREQ(text, "&Next Match");
    GetWindowTextA(host.Dialog(), text, sizeof text);
    EXPECT_STREQ(text, "Compare");
    EXPECT_TRUE(GetWindowLongA(host.Dialog(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    const cEditPaneState& s1 = host.Pane(1)->State();
    EXPECT_TRUE(s1.selectionShown);
    EXPECT_EQ(s1.cursorLine, 40u);
    EXPECT_EQ(s1.anchorLine, 41u);
    sEditBlock block;
    ASSERT_TRUE(host.Pane(2)->GetBlock(&block));
    EXPECT_EQ(block.startLine, 40u);
    EXPECT_EQ(block.endLine, 41u);

    // The user clicks "&Next Match".
    HWND button = GetDlgItem(host.Dialog(), 810);
    RECT br;
    GetWindowRect(button, &br);
    ui::Click(POINT{(br.left + br.right) / 2, (br.top + br.bottom) / 2});
    ui::Pump();
    GetDlgItemTextA(host.Dialog(), 811, text, sizeof text);
    EXPECT_STREQ(text, "Match found at line 42 (43)");
    GetDlgItemTextA(host.Dialog(), 810, text, sizeof text);
    EXPECT_STREQ(text, "&Next Difference");
    EXPECT_EQ(host.Pane(2)->State().cursorLine, 42u);
    const std::string shots = SnapshotDir();
    ui::SnapshotScreen(shots + "/compare.png");

    // "&Next Difference": none left; the box, then the dialog closes and the blocks go.
    ui::AnswerMessageBox("Compare", "No more differences", IDOK);
    SendMessageA(button, BM_CLICK, 0, 0);
    ui::Pump();
    EXPECT_FALSE(host.Dialog());
    EXPECT_EQ(paused, 0);
    EXPECT_FALSE(host.Pane(1)->State().selectionShown);
    EXPECT_FALSE(host.Pane(2)->State().selectionShown);
    EXPECT_TRUE(IsWindow(host.Frame(1)));

    // The dialog holds the editor's one modeless slot: a window there before it (a confirmation
    // walk) is closed when it opens, and closing the slot, as Replace does, closes the dialog and
    // takes the blocks away.
    HWND walk = CreateWindowExA(0, "STATIC", "Confirm Replacement", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    bool walkClosed = false;
    SetModelessSlot(walk, [&] {
      walkClosed = true;
      DestroyWindow(walk);
    });
    StartCompare(args, host, run);
    ui::Pump();
    ASSERT_TRUE(host.Dialog());
    EXPECT_TRUE(walkClosed);
    EXPECT_EQ(ModelessSlotWindow(), host.Dialog());
    CloseModelessSlot();
    EXPECT_FALSE(host.Dialog());
    EXPECT_EQ(ModelessSlotWindow(), nullptr);
    EXPECT_EQ(paused, 0);
    EXPECT_FALSE(host.Pane(1)->State().selectionShown);

    // A new compare; closing one of its windows closes the dialog and clears the other block.
    StartCompare(args, host, run);
    ui::Pump();
    ASSERT_TRUE(host.Dialog());
    cEditPane* other = host.Pane(1);
    DestroyWindow(host.Frame(2));
    ui::Pump();
    EXPECT_FALSE(host.Dialog());
    EXPECT_FALSE(other->State().selectionShown);
    EXPECT_EQ(ModelessSlotWindow(), nullptr);

    // A FIFO named as file 2 is refused, not waited on.
    ASSERT_EQ(mkfifo(dir.host("pipe.cpp").c_str(), 0644), 0);
    sCompareArgs piped = args;
    piped.file2.SetPath(dir.win("pipe.cpp").c_str());
    ui::AnswerMessageBox("Compare", dir.win("pipe.cpp") + " could not be opened.", IDOK);
    StartCompare(piped, host, run);
    ui::Pump();
    EXPECT_FALSE(host.Dialog());
  }
  SetCompareRecorderHooks(nullptr, nullptr);
  EXPECT_EQ(paused, 0);
  EXPECT_TRUE(session.Unanswered().empty()) << session.Unanswered().front();
}

// Two files of over a megabyte that differ near their ends, in the compare's own windows: the
// difference is shown at once in both, the blocks of lines passed over never made, and the next
// match follows it.
TEST_F(CompareWindowsTest, LargeFilesShowADifferenceNearTheirEnds) {
  namespace ui = pf::uidriver;
  const int lines = 60000, changed = lines - lines / 100;
  Files("one.cpp", Numbered(1, lines), "two.cpp",
        Numbered(1, changed - 1) + "int changed;\n" + Numbered(changed + 1, lines));
  cCompareRun run;
  {
    cCompareWindows host;
    StartCompare(args, host, run);
    ui::Pump();
    ASSERT_TRUE(host.Dialog());
    char text[128];
    GetDlgItemTextA(host.Dialog(), 811, text, sizeof text);
    EXPECT_EQ(std::string(text), "Files differ at line " + std::to_string(changed));
    for (int side = 1; side <= 2; ++side) {
      cEditBuffer* buffer = host.Pane(side)->Buffer();
      ASSERT_NE(buffer, nullptr);
      EXPECT_TRUE(buffer->Lines().Heap().FileViewMapped());
      EXPECT_GT(buffer->Lines().PendingLines(), static_cast<uint32_t>(lines / 2)) << side;
      EXPECT_EQ(host.Pane(side)->State().cursorLine, static_cast<uint32_t>(changed - 1));
      EXPECT_EQ(ededit::Line(*buffer, changed - 1)->Text(), side == 1 ? "line " + std::to_string(changed) + " of the text" : "int changed;");
    }
    const std::string shots = SnapshotDir();
    ui::SnapshotScreen(shots + "/compare-large.png");
    HWND button = GetDlgItem(host.Dialog(), 810);
    SendMessageA(button, BM_CLICK, 0, 0);
    ui::Pump();
    GetDlgItemTextA(host.Dialog(), 811, text, sizeof text);
    EXPECT_EQ(std::string(text), "Match found at line " + std::to_string(changed + 1));
    ui::AnswerMessageBox("Compare", "No more differences", IDOK);
    SendMessageA(button, BM_CLICK, 0, 0);
    ui::Pump();
    EXPECT_FALSE(host.Dialog());
  }
  EXPECT_TRUE(session.Unanswered().empty()) << session.Unanswered().front();
}

// The editor ends while a compare is shown: its dialog and both windows go, and the buffers the
// windows loaded are let go with them.
TEST_F(CompareWindowsTest, TheEditorsEndClosesTheDialogAndTheWindows) {
  namespace ui = pf::uidriver;
  Files("left.cpp", Numbered(1, 10), "right.cpp", Numbered(1, 4) + "int changed;\n" + Numbered(6, 10));
  args.layout = 1;
  RunFileCompare(args);
  ui::Pump();
  ASSERT_TRUE(CompareDialogOpen());
  HWND frames[2] = {CompareWindows().Frame(1), CompareWindows().Frame(2)};
  ASSERT_TRUE(frames[0] && frames[1]);
  ASSERT_TRUE(linesrv::FindBuffer(dir.win("left.cpp").c_str()));
  CloseCompareWindows();
  ui::Pump();
  EXPECT_FALSE(CompareDialogOpen());
  EXPECT_FALSE(IsWindow(frames[0]));
  EXPECT_FALSE(IsWindow(frames[1]));
  EXPECT_FALSE(CompareWindows().Frame(1));
  EXPECT_FALSE(CompareWindows().Frame(2));
  EXPECT_FALSE(linesrv::FindBuffer(dir.win("left.cpp").c_str()));
  EXPECT_FALSE(linesrv::FindBuffer(dir.win("right.cpp").c_str()));
  // Closing again, with nothing open, does nothing.
  CloseCompareWindows();
  EXPECT_TRUE(session.Unanswered().empty()) << session.Unanswered().front();
}

}  // namespace comparetest
