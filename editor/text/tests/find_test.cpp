// The Find and Replace commands on an edit pane: the direct forms a macro replays (Find
// "siiii", Replace "siiisii"), replace-all with its counts, undo records and progress after empty
// matches, restriction to the marked block, the confirmation walk, and the Find, Replace and
// Confirm Replacement dialogs answered as a user does. Snapshots of the dialogs go to
// $QUILLTEXT_SNAPSHOTS (default /tmp/quilltext-snapshots).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "edfind.h"
#include "editprompt.h"
#include "edpane.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"

namespace {

namespace ui = pf::uidriver;

class FindPrompts final : public iEditPrompts {
 public:
  FindPrompts() : m_previous(SetEditPrompts(this)) {}
  ~FindPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back("message: " + text); }
  bool AskYesNo(const std::string&) override { return false; }
  void Beep(UINT type) override { log.push_back("beep " + std::to_string(static_cast<int>(type))); }
  void PaneMessage(const std::string& text) override { log.push_back(text); }
  std::string Last() const { return log.empty() ? "" : log.back(); }
  std::vector<std::string> log;

 private:
  iEditPrompts* m_previous;
};

class FindView final : public iEditPaneView {
 public:
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

class Recorder final : public iFindRecorder {
 public:
  bool Active() override { return recording; }
  void Pause() override { ++pauses; }
  void Resume() override { ++resumes; }
  bool recording = false;
  int pauses = 0, resumes = 0;
};

std::string Snapshots() {
  const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
  std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quilltext-snapshots";
  mkdir(dir.c_str(), 0755);
  return dir;
}

class Find : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUndoLevels(300);
    FindSettings() = sFindSettings();
    PatternHistory().Clear();
    ReplaceHistory().Clear();
    ReplaceState() = sReplaceState();
    SetFindRecorder(&recorder);
    frame = CreateWindowExA(0, "STATIC", "Find test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 300, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  void TearDown() override {
    if (ConfirmWalkActive()) ConfirmCancel();
    SetFindRecorder(nullptr);
    pane.reset();
    DestroyWindow(frame);
  }

  void Open(const std::string& text) {
    buffer.EmptyContents();
    std::size_t at = 0;
    uint32_t line = 0;
    for (;;) {
      std::size_t end = text.find('\n', at);
      std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      ededit::InsertChars(buffer, line, 0, piece.data(), static_cast<uint32_t>(piece.size()));
      if (end == std::string::npos) break;
      ededit::SplitLine(buffer, line, static_cast<uint16_t>(piece.size()));
      ++line;
      at = end + 1;
    }
    buffer.Lines().Undo().Clear();
    buffer.SetModified(false);
    // A name of its own (no file of that name exists), so that the panes' untitled numbering of
    // other tests stays as it was.
    buffer.SetPath("C:\\nowhere\\find-test.txt");
    pane = std::make_unique<cEditPane>(&view, &buffer, frame);
    MoveWindow(pane->Window(), 0, 0, 480, 240, TRUE);
    ShowWindow(pane->Window(), SW_SHOW);
    SetFocus(pane->Window());
    pane->MakeCurrent();
    ui::Pump();
  }

  std::string Text() {
    std::string out;
    for (sLineRec* l = buffer.Lines().First(); l; l = l->next) out += l->Text() + (l->next ? "\n" : "");
    return out;
  }
  // Cursor and selection: "line:col" or "anchorline:col-line:col".
  std::string Where() {
    const cEditPaneState& s = pane->State();
    std::string cursor = std::to_string(s.cursorLine) + ":" + std::to_string(s.cursorCol);
    if (!s.selectionShown) return cursor;
    return std::to_string(s.anchorLine) + ":" + std::to_string(s.anchorCol) + "-" + cursor;
  }
  uint32_t Records(uint32_t kind) {
    uint32_t n = 0;
    for (sUndoRec* r = buffer.Lines().Undo().Newest(); r; r = r->older) n += r->kind == kind;
    return n;
  }
  bool RunFind(const std::string& pattern, int whole, int syntax, int ignore, int forward) {
    sFindArgs a{pattern, whole, syntax, ignore, forward};
    return FindCommand(&a);
  }
  bool RunReplace(const std::string& pattern, int whole, int syntax, int ignore, const std::string& with, int restrict,
                  int confirm) {
    sReplaceArgs a{pattern, whole, syntax, ignore, with, restrict, confirm};
    return ReplaceVerb(&a);
  }

  ui::Session session;
  FindPrompts prompts;
  FindView view;
  Recorder recorder;
  cEditBuffer buffer;
  HWND frame = nullptr;
  std::unique_ptr<cEditPane> pane;
};

TEST_F(Find, DirectFindSelectsMatchesAndReportsFailures) {
  Open("12abx");
  EXPECT_TRUE(RunFind("[~0-9]@x", 0, 1, 1, 1));
  EXPECT_EQ(Where(), "0:2-0:5");
  // Undo takes the cursor back to where the search started.
  pane->Undo();
  EXPECT_EQ(Where(), "0:0");
  Open("xabc");
  RunFind("%abc", 0, 1, 1, 1);
  EXPECT_EQ(prompts.Last(), "Pattern \"%abc\" not found");
  EXPECT_EQ(Where(), "0:0");
  // A pattern that does not compile searches nothing.
  for (const char* bad : {"%@", "<@", "[ab"}) {
    RunFind(bad, 0, 1, 1, 1);
    EXPECT_EQ(prompts.Last(), "Invalid pattern") << bad;
  }
  RunFind("", 0, 0, 1, 1);
  EXPECT_EQ(prompts.Last(), "No pattern");
  Open("x = int_x; (int) y");
  RunFind("int", 1, 0, 1, 1);
  EXPECT_EQ(Where(), "0:12-0:15");
  // A long pattern is shown cut to 40 characters and "..."; a '%' in it is no format.
  std::string longer = "%d%s%n" + std::string(50, 'q');
  RunFind(longer, 0, 0, 1, 1);
  EXPECT_EQ(prompts.Last(), "Pattern \"" + longer.substr(0, 40) + "...\" not found");
  EXPECT_EQ(PatternHistory().At(0), longer);
}

TEST_F(Find, FindAgainOverlapsAndBackwardNeverMatchesAtTheCursor) {
  Open("aaaa\nab ab");
  RunFind("aa", 0, 0, 1, 1);
  EXPECT_EQ(Where(), "0:0-0:2");
  FindAgain();
  EXPECT_EQ(Where(), "0:1-0:3");
  FindAgain();
  EXPECT_EQ(Where(), "0:2-0:4");
  FindAgain();
  EXPECT_EQ(prompts.Last(), "Pattern \"aa\" not found");
  EXPECT_EQ(Where(), "0:2");
  // Backward from the start of the second "ab": the match at the cursor is skipped.
  pane->MoveCursorTo(1, 3);
  RunFind("ab", 0, 0, 1, 0);
  EXPECT_EQ(Where(), "1:0-1:2");
  FindPrev();
  EXPECT_EQ(prompts.Last(), "Pattern \"ab\" not found");
  // FindNext takes the marked word as its pattern.
  pane->MoveCursorTo(1, 0);
  pane->MarkBlock(kSelectStream, 1, 0, 1, 2);
  FindNext();
  EXPECT_EQ(Where(), "1:3-1:5");
  EXPECT_STREQ(FindSettings().pattern, "ab");
}

TEST_F(Find, ReplaceAllCountsUndoesAndMakesProgressAfterEmptyMatches) {
  Open("a\nb\nc");
  EXPECT_TRUE(RunReplace("$", 0, 1, 1, ";", 0, 0));
  EXPECT_EQ(Text(), "a;\nb;\nc");
  EXPECT_EQ(prompts.Last(), "2 occurrences changed");
  EXPECT_EQ(Where(), "0:0");
  EXPECT_TRUE(buffer.IsModified());
  pane->Undo();
  EXPECT_EQ(Text(), "a\nb\nc");

  Open("aaaa");
  RunReplace("aa", 0, 0, 1, "a", 0, 0);
  EXPECT_EQ(Text(), "aa");
  EXPECT_EQ(prompts.Last(), "2 occurrences changed");
  EXPECT_EQ(Records(kUndoTextReplaced), 2u);
  pane->Undo();
  EXPECT_EQ(Text(), "aaaa");

  Open("ab ab\nab");
  RunReplace("ab", 0, 0, 1, "cd", 0, 0);
  EXPECT_EQ(Text(), "cd cd\ncd");
  pane->Undo();
  EXPECT_EQ(Text(), "ab ab\nab");

  Open("xx aaa");
  pane->MoveCursorTo(0, 3);
  RunReplace("a", 0, 0, 1, "b", 0, 0);
  EXPECT_EQ(Text(), "xx bbb");
  EXPECT_EQ(prompts.Last(), "3 occurrences changed");
  EXPECT_EQ(Records(kUndoTextReplaced), 3u);
  EXPECT_EQ(Where(), "0:3");

  // Empty matches: the pass steps on after each one and ends.
  Open("abc\nd");
  RunReplace("x@", 0, 1, 1, "-", 0, 0);
  EXPECT_EQ(Text(), "-a-b-c-\n-d");
  Open("abc\nd");
  RunReplace("x@", 0, 1, 1, "", 0, 0);
  EXPECT_EQ(Text(), "abc\nd");
  RunReplace("*", 0, 1, 1, "<&>", 0, 0);
  EXPECT_EQ(Text(), "<&>\n<&>");

  Open("one");
  RunReplace("zz", 0, 0, 1, "y", 0, 0);
  EXPECT_EQ(prompts.Last(), "Pattern \"zz\" not found");
  RunReplace("", 0, 0, 1, "y", 0, 0);
  EXPECT_EQ(prompts.Last(), "No pattern");
  buffer.SetFlag(kBufReadOnly, true);
  prompts.log.clear();
  RunReplace("one", 0, 0, 1, "two", 0, 0);
  EXPECT_EQ(Text(), "one");
  EXPECT_EQ(prompts.Last(), "beep -1");
}

TEST_F(Find, RestrictKeepsToTheBlockAndTheBlockComesBack) {
  Open("a a a a\na");
  pane->MarkBlock(kSelectStream, 0, 0, 0, 3);
  RunReplace("a", 0, 0, 1, "bb", 1, 0);
  // The block's end follows the longer replacements on its line.
  EXPECT_EQ(Text(), "bb bb a a\na");
  EXPECT_EQ(prompts.Last(), "2 occurrences changed");
  EXPECT_EQ(Where(), "0:0-0:5");
  // Restrict without a block works on the rest of the buffer.
  Open("a a\na");
  pane->MoveCursorTo(0, 1);
  RunReplace("a", 0, 0, 1, "c", 1, 0);
  EXPECT_EQ(Text(), "a c\nc");
}

TEST_F(Find, TheConfirmWalkAsksForEachOccurrence) {
  Open("a a a\na");
  RunReplace("a", 0, 0, 1, "b", 0, 1);
  ASSERT_TRUE(ConfirmWalkActive());
  EXPECT_EQ(recorder.pauses, 1);
  EXPECT_EQ(ConfirmQuestion(), "Replace this occurrence?");
  EXPECT_EQ(Where(), "0:0-0:1");
  ui::Pump();
  ui::SnapshotWindow(ConfirmWindow(), Snapshots() + "/find-confirm.png");
  ui::ClickItem(ConfirmWindow(), 6);  // &Yes
  EXPECT_EQ(Where(), "0:2-0:3");
  ui::ClickItem(ConfirmWindow(), 7);  // &No
  EXPECT_EQ(Where(), "0:4-0:5");
  ConfirmYes();
  EXPECT_EQ(Where(), "1:0-1:1");
  ConfirmYes();
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(Text(), "b a b\nb");
  EXPECT_EQ(prompts.Last(), "3 occurrences changed");
  EXPECT_EQ(recorder.resumes, 1);
  pane->Undo();
  EXPECT_EQ(Text(), "a a a\na");

  // Nothing replaced: "No more occurrences".
  Open("a a");
  RunReplace("a", 0, 0, 1, "b", 0, 1);
  ConfirmNo();
  ConfirmNo();
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(prompts.Last(), "No more occurrences");
  EXPECT_EQ(Text(), "a a");

  // Turning "&Confirm" off asks "Replace all?"; Yes replaces the rest.
  Open("a a a");
  RunReplace("a", 0, 0, 1, "b", 0, 1);
  ConfirmNo();
  ui::ClickItem(ConfirmWindow(), 512);
  EXPECT_EQ(ConfirmQuestion(), "Replace all?");
  ConfirmYes();
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(Text(), "a b b");

  // Empty matches walk on too; Cancel ends the walk.
  Open("ab");
  RunReplace("x@", 0, 1, 1, "", 0, 1);
  for (int i = 0; i < 10 && ConfirmWalkActive(); ++i) ConfirmYes();
  EXPECT_FALSE(ConfirmWalkActive());
  Open("aaa");
  RunReplace("a", 0, 0, 1, "b", 0, 1);
  ConfirmYes();
  ui::ClickItem(ConfirmWindow(), IDCANCEL);
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(Text(), "baa");

  // A pattern that is not there: the message and nothing else.
  Open("xyz");
  pane->MarkBlock(kSelectStream, 0, 0, 0, 2);
  RunReplace("q", 0, 0, 1, "b", 0, 1);
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(prompts.Last(), "Pattern \"q\" not found");
  EXPECT_EQ(Where(), "0:0-0:2");
}

TEST_F(Find, TheWalkKeepsToTheBlockAndOutlivesItsPane) {
  // Restricted: the first match may end at the block's end, later ones must end before it.
  Open("a a a");
  pane->MarkBlock(kSelectStream, 0, 0, 0, 3);
  RunReplace("a", 0, 0, 1, "b", 1, 1);
  EXPECT_EQ(Where(), "0:0-0:1");
  ConfirmYes();
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(Text(), "b a a");
  EXPECT_EQ(prompts.Last(), "1 occurrence changed");
  EXPECT_EQ(Where(), "0:0-0:3");
  // A match the user stretched over two lines before answering goes as one occurrence.
  Open("a x\ny a");
  RunReplace("a", 0, 0, 1, "Q", 0, 1);
  pane->MarkBlock(kSelectStream, 0, 0, 1, 1);
  ConfirmYes();
  EXPECT_EQ(Text(), "Q a");
  EXPECT_EQ(Where(), "0:2-0:3");
  ConfirmCancel();
  pane->Undo();
  EXPECT_EQ(Text(), "a x\ny a");
  // The pane going away ends the walk without touching it.
  Open("a a");
  RunReplace("a", 0, 0, 1, "b", 0, 1);
  ASSERT_TRUE(ConfirmWalkActive());
  pane.reset();
  ConfirmYes();
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(ModelessSlotWindow(), nullptr);
  EXPECT_EQ(recorder.pauses, recorder.resumes);
}

TEST_F(Find, ReplaceClosesTheModelessWindowFirst) {
  Open("abc");
  HWND other = CreateWindowExA(0, "STATIC", "Compare", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  bool closed = false;
  SetModelessSlot(other, [&] {
    closed = true;
    DestroyWindow(other);
  });
  RunReplace("b", 0, 0, 1, "B", 0, 1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(ModelessSlotWindow(), ConfirmWindow());
  // A second Replace closes the walk the same way.
  RunReplace("c", 0, 0, 1, "C", 0, 0);
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(Text(), "abC");
}

TEST_F(Find, TheDialogsStoreWhatTheUserChose) {
  Open("one two one\nTWO");
  bool sawSelection = false;
  ui::AnswerDialog("Find", [&](HWND dlg) {
    char text[64] = {};
    GetDlgItemTextA(dlg, 501, text, sizeof text);
    sawSelection = std::string(text) == "";
    ui::TypeKeys("two");
    ui::ClickItem(dlg, 502);  // case matters from now on
    ui::SnapshotWindow(dlg, Snapshots() + "/find-dialog.png");
    ui::ClickItem(dlg, IDOK);
  });
  sFindArgs chosen;
  EXPECT_TRUE(FindCommand(nullptr, &chosen));
  EXPECT_TRUE(sawSelection);
  EXPECT_EQ(Where(), "0:4-0:7");
  EXPECT_EQ(chosen.pattern, "two");
  EXPECT_EQ(chosen.ignoreCase, 0);
  EXPECT_EQ(chosen.forward, 1);
  // Previous searches backward; the newest pattern is offered.
  ui::AnswerDialog("Find", [&](HWND dlg) {
    char text[64] = {};
    GetDlgItemTextA(dlg, 501, text, sizeof text);
    EXPECT_STREQ(text, "two");
    ui::ClickItem(dlg, 505);
  });
  pane->UnmarkBlock(false);
  pane->MoveCursorTo(1, 3);
  EXPECT_TRUE(FindCommand(nullptr, &chosen));
  EXPECT_EQ(chosen.forward, 0);
  EXPECT_EQ(Where(), "0:4-0:7");
  // A block within one line seeds the pattern; Cancel stores nothing.
  pane->UnmarkBlock(false);
  pane->MarkBlock(kSelectStream, 0, 8, 0, 11);
  std::string seeded;
  ui::AnswerDialog("Find", [&](HWND dlg) {
    char text[64] = {};
    GetDlgItemTextA(dlg, 501, text, sizeof text);
    seeded = text;
    ui::ClickItem(dlg, IDCANCEL);
  });
  EXPECT_FALSE(FindCommand(nullptr, &chosen));
  EXPECT_EQ(seeded, "one");
  EXPECT_STREQ(FindSettings().pattern, "two");

  // Replace while recording: "Cannot Confirm", disabled, and every occurrence goes at once.
  recorder.recording = true;
  pane->UnmarkBlock(false);
  pane->MoveCursorTo(0, 0);
  std::string confirmText;
  bool confirmEnabled = true, restrictEnabled = true;
  ui::AnswerDialog("Replace", [&](HWND dlg) {
    char text[64] = {};
    GetDlgItemTextA(dlg, 512, text, sizeof text);
    confirmText = text;
    confirmEnabled = IsWindowEnabled(GetDlgItem(dlg, 512));
    restrictEnabled = IsWindowEnabled(GetDlgItem(dlg, 511));
    SetDlgItemTextA(dlg, 501, "one");
    SetDlgItemTextA(dlg, 510, "1");
    ui::SnapshotWindow(dlg, Snapshots() + "/replace-dialog.png");
    ui::ClickItem(dlg, IDOK);
  });
  sReplaceArgs replaced;
  EXPECT_TRUE(ReplaceVerb(nullptr, &replaced));
  EXPECT_EQ(confirmText, "Cannot Confirm");
  EXPECT_FALSE(confirmEnabled);
  EXPECT_FALSE(restrictEnabled);
  EXPECT_FALSE(ConfirmWalkActive());
  EXPECT_EQ(Text(), "1 two 1\nTWO");
  EXPECT_EQ(replaced.pattern, "one");
  EXPECT_EQ(replaced.replacement, "1");
  EXPECT_EQ(replaced.confirm, 0);
  EXPECT_EQ(ReplaceHistory().At(0), "1");
  // The recorded values replay without a dialog.
  Open("one one");
  EXPECT_TRUE(ReplaceVerb(&replaced));
  EXPECT_EQ(Text(), "1 1");
  EXPECT_EQ(prompts.Last(), "2 occurrences changed");
}

TEST_F(Find, TheSwitchesAndHistoriesPersistInTheOptionsFile) {
  pftest::TempDir dir;
  std::string ini = dir.win("quill.ini");
  SetFindOptionsFile(ini);
  Open("Alpha beta");
  RunFind("beta", 0, 1, 0, 0);
  RunReplace("Alpha", 0, 0, 1, "gamma", 0, 0);
  EXPECT_EQ(GetPrivateProfileIntA("Text Editor", "FindExact", 9, ini.c_str()), 0);
  EXPECT_EQ(GetPrivateProfileIntA("Text Editor", "FindMagic", 9, ini.c_str()), 0);
  EXPECT_EQ(GetPrivateProfileIntA("Text Editor", "FindDirection", 9, ini.c_str()), 0);
  char item[64] = {};
  GetPrivateProfileStringA("HistorySearchPattern", "Item1", "", item, sizeof item, ini.c_str());
  EXPECT_STREQ(item, "beta");
  GetPrivateProfileStringA("HistoryReplaceString", "Item0", "", item, sizeof item, ini.c_str());
  EXPECT_STREQ(item, "gamma");
  // Naming the file again reads them back.
  FindSettings() = sFindSettings();
  PatternHistory().Clear();
  WritePrivateProfileStringA("Text Editor", "FindMagic", "1", ini.c_str());
  SetFindOptionsFile(ini);
  EXPECT_EQ(FindSettings().patternSyntax, 1u);
  EXPECT_EQ(PatternHistory().At(0), "Alpha");
  EXPECT_EQ(PatternHistory().At(1), "beta");
  SetFindOptionsFile("");
}

}  // namespace
