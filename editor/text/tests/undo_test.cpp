// Editing primitives and undo: every kind of record reversed, groups, the undo levels, the
// modified state coming back, read-only buffers, and refused over-long lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ededit.h"
#include "editprompt.h"

namespace {

// Installs itself as the prompt handler for its lifetime and keeps the handler it displaced, which
// the destructor puts back. Messages, beeps and pane messages land in one log in call order, so a
// test can check both their text and their sequence. Yes/no questions get the answer no and leave
// no trace in the log.
class UndoPrompts final : public iEditPrompts {
 public:
  UndoPrompts() : m_previous(SetEditPrompts(this)) {}
  ~UndoPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back("message: " + text); }
  bool AskYesNo(const std::string&) override { return false; }
  void Beep(UINT) override { log.push_back("beep"); }
  void PaneMessage(const std::string& text) override { log.push_back("pane: " + text); }
  std::vector<std::string> log;

 private:
  iEditPrompts* m_previous;
};

// Joins the lines with "|" between neighbours and none after the last, so an empty last line shows
// as a trailing "|": lines "a" and "" give "a|". Test texts should not contain "|" themselves, or
// a line break could not be told from text.
std::string TextOf(cEditBuffer& b) {
  std::string out;
  for (sLineRec* l = b.Lines().First(); l; l = l->next) out += l->Text() + (l->next ? "|" : "");
  return out;
}

// Fills the buffer through the line list instead of the editing calls, so the set-up itself leaves
// no undo records and no modified state for the tests to trip over. The vector must hold at least
// one line, because lines[0] goes into the line that remains after EmptyContents and only the rest
// are appended.
void SetLines(cEditBuffer& b, const std::vector<std::string>& lines) {
  b.EmptyContents();
  cLineList& list = b.Lines();
  list.SetText(list.First(), lines[0].data(), static_cast<uint32_t>(lines[0].size()));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    sLineRec* l = list.NewLine();
    list.SetText(l, lines[i].data(), static_cast<uint32_t>(lines[i].size()));
    list.Append(l);
  }
}

// The undo level is shared by all buffers, and some tests lower it to 0, 2 or 3, so it is set to
// 300 both before and after each test. The prompts member is declared before the buffer and is
// therefore destroyed after it, which keeps the log installed while the buffer goes away.
class Undo : public ::testing::Test {
 protected:
  void SetUp() override { SetUndoLevels(300); }
  void TearDown() override { SetUndoLevels(300); }
  UndoPrompts prompts;
  cEditBuffer buffer;
  cEditPaneState pane;
};

TEST_F(Undo, TypingIsUndoneCharacterByCharacterUntilUnmodified) {
  for (char c : std::string("hello")) ASSERT_TRUE(ededit::TypeChar(buffer, &pane, c));
  EXPECT_EQ(TextOf(buffer), "hello");
  EXPECT_EQ(pane.cursorCol, 5);
  EXPECT_TRUE(buffer.IsModified());
  // Each typed character forms its own group, so five characters need five undos.
  EXPECT_EQ(buffer.Lines().Undo().GroupCount(), 5u);
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "hell");
  EXPECT_EQ(pane.cursorCol, 4);
  EXPECT_TRUE(buffer.IsModified());
  // One of the five groups is already undone; these four empty the line and bring back the
  // unmodified state. The log must still be empty then, as only an undo with no group left beeps
  // and reports.
  for (int i = 0; i < 4; ++i) ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "");
  EXPECT_FALSE(buffer.IsModified());
  EXPECT_TRUE(prompts.log.empty());
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(prompts.log, (std::vector<std::string>{"beep", "pane: Nothing left to undo"}));
}

TEST_F(Undo, UndoLevelsKeepTheNewestGroups) {
  SetUndoLevels(3);
  for (char c : std::string("abcd")) ededit::TypeChar(buffer, &pane, c);
  EXPECT_EQ(buffer.Lines().Undo().GroupCount(), 3u);
  EXPECT_EQ(buffer.Lines().Undo().RecordCount(), 3u);
  // With room for three groups, typing "abcd" drops the group of 'a' and keeps those of 'b', 'c'
  // and 'd'. Three undos therefore stop at "a", and a fourth finds nothing.
  for (int i = 0; i < 3; ++i) ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "a");
  EXPECT_TRUE(prompts.log.empty());
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "a");
  EXPECT_EQ(prompts.log.back(), "pane: Nothing left to undo");
  // Levels 0: nothing is recorded and Undo does nothing.
  SetUndoLevels(0);
  // A new buffer starts without records, so the count of 0 below can only come from the level and
  // not from what the first buffer still holds.
  cEditBuffer other;
  cEditPaneState p;
  ededit::TypeChar(other, &p, 'z');
  EXPECT_EQ(other.Lines().Undo().RecordCount(), 0u);
}

TEST_F(Undo, EnterBackspaceAndDeleteComeBack) {
  SetLines(buffer, {"abcdef", "ghi"});
  pane.cursorCol = 3;
  // Splits "abcdef" at column 3 and leaves the cursor at the start of "def", which is where
  // Backspace must stand to join the two lines again.
  ASSERT_TRUE(ededit::Enter(buffer, &pane));
  EXPECT_EQ(TextOf(buffer), "abc|def|ghi");
  EXPECT_EQ(pane.cursorLine, 1u);
  ASSERT_TRUE(ededit::Backspace(buffer, &pane));  // joins again as a new action
  EXPECT_EQ(TextOf(buffer), "abcdef|ghi");
  // Column 6 is the end of "abcdef", where there is no character to delete, so DeleteChar takes
  // the line break and pulls up "ghi".
  pane.cursorCol = 6;
  ASSERT_TRUE(ededit::DeleteChar(buffer, &pane));  // joins with "ghi"
  EXPECT_EQ(TextOf(buffer), "abcdefghi");
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "abcdef|ghi");
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "abc|def|ghi");
  EXPECT_EQ(pane.cursorLine, 1u);
  EXPECT_EQ(pane.cursorCol, 0);
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "abcdef|ghi");
  EXPECT_EQ(pane.cursorLine, 0u);
  EXPECT_EQ(pane.cursorCol, 3);
  EXPECT_FALSE(buffer.IsModified());
}

TEST_F(Undo, EnterIndentsLikeTheLineAndAfterABrace) {
  sFileTypeOptions options;
  options.autoIndent = 1;
  options.indentAfterBrace = 1;
  buffer.ImportRecord(options);
  SetLines(buffer, {"  if (a) {  ", "  x;"});
  // The line is 12 bytes long, so the cursor stands after the two trailing blanks. The brace still
  // counts as the end of the line for the extra indent.
  pane.cursorCol = 12;
  ASSERT_TRUE(ededit::Enter(buffer, &pane));
  EXPECT_EQ(TextOf(buffer), "  if (a) {  |  \t|  x;");
  // The new line takes the two leading spaces of the old one plus one tab for the brace, which
  // makes three characters, and the cursor goes behind them.
  EXPECT_EQ(pane.cursorCol, 3);
  // The line being left is now "  \t" and has no brace, so its indent is copied as it is and no
  // second tab is added.
  ASSERT_TRUE(ededit::Enter(buffer, &pane));
  EXPECT_EQ(TextOf(buffer), "  if (a) {  |  \t|  \t|  x;");
  ededit::UndoGroup(buffer, &pane);
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "  if (a) {  |  x;");
  EXPECT_EQ(pane.cursorLine, 0u);
  EXPECT_EQ(pane.cursorCol, 12);
  // Without auto-indent the new line starts empty; expanded tabs indent with spaces.
  options.autoIndent = 0;
  options.expandTabs = 1;
  options.tabSize = 4;
  buffer.ImportRecord(options);
  ASSERT_TRUE(ededit::Enter(buffer, &pane));
  EXPECT_EQ(TextOf(buffer), "  if (a) {  |    |  x;");
  options.indentAfterBrace = 0;
  buffer.ImportRecord(options);
  // Column 4 is the end of "  x;". With both indent options off, Enter adds an empty last line,
  // seen as the trailing "|" in the expected text.
  pane.cursorLine = 2;
  pane.cursorCol = 4;
  ASSERT_TRUE(ededit::Enter(buffer, &pane));
  EXPECT_EQ(TextOf(buffer), "  if (a) {  |    |  x;|");
}

// Each kind: the change made after recording it, and the text before it; undoing gives the
// text back.
// Consecutive records that save the same text hold it once; the text stays while any record
// holds it, also when the group that saved it first is dropped by the undo levels.
TEST_F(Undo, ASharedSavedTextOutlivesTheGroupThatSavedItFirst) {
  // Three replacements follow, so the third one pushes out the first group, which is the one that
  // saved the text first.
  SetUndoLevels(2);
  SetLines(buffer, {"12345678 12345678 12345678"});
  cEditUndoList& list = buffer.Lines().Undo();
  for (uint16_t col : {0, 9, 18}) {
    list.SetGroup(NextUndoGroup());
    pane.cursorLine = 0;
    pane.cursorCol = col;
    // The first 8 is the length of the saved text, the second the length of what replaces it; undo
    // needs the latter to know how much to take out before putting the old text back. The columns
    // 0, 9 and 18 are the starts of the three words.
    ededit::RecordUndo(buffer, &pane, kUndoTextReplaced, "12345678", 8, 8);
    ededit::DeleteForward(buffer, 0, col, 8);
    ASSERT_TRUE(ededit::InsertChars(buffer, 0, col, "abcdefgh", 8));
    // Texts made meanwhile may take any block the heap has free.
    sLineRec* scratch = buffer.Lines().NewLine();
    ASSERT_TRUE(buffer.Lines().SetText(scratch, "xxxxxxxxxxxx", 12));
    buffer.Lines().InsertAfter(buffer.Lines().First(), scratch);
    buffer.Lines().RemoveLine(scratch);
  }
  ASSERT_EQ(list.RecordCount(), 2u);
  // Compares the pointers, not the characters: both remaining records must hold the very same
  // copy.
  EXPECT_EQ(list.Newest()->text.Get(), list.Oldest()->text.Get());
  EXPECT_EQ(TextOf(buffer), "abcdefgh abcdefgh abcdefgh");
  // Two undos restore the words at columns 18 and 9. The word at column 0 stays "abcdefgh" because
  // its group was dropped.
  ededit::UndoGroup(buffer, &pane);
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "abcdefgh 12345678 12345678");
  EXPECT_EQ(list.RecordCount(), 0u);
  // Different texts are saved apart, and one with a zero byte is never shared.
  list.SetGroup(NextUndoGroup());
  // "ab" is a prefix of "abc", so a comparison that ignored the lengths would wrongly share them.
  ededit::RecordUndo(buffer, &pane, kUndoTextReplaced, "ab", 2, 2);
  ededit::RecordUndo(buffer, &pane, kUndoTextReplaced, "abc", 3, 3);
  ededit::RecordUndo(buffer, &pane, kUndoTextReplaced, "a\0", 2, 2);
  ededit::RecordUndo(buffer, &pane, kUndoTextReplaced, "a\0", 2, 2);
  ASSERT_EQ(list.RecordCount(), 4u);
  std::vector<const char*> texts;
  // Collects the records' own pointers, oldest first, so that sharing can be judged by address.
  // They are borrowed and stay usable only while the records hold their texts.
  for (sUndoRec* r = list.Oldest(); r; r = r->newer) texts.push_back(r->text);
  EXPECT_STREQ(texts[0], "ab");
  EXPECT_STREQ(texts[1], "abc");
  EXPECT_NE(texts[2], texts[3]);
  EXPECT_STREQ(texts[3], "a");
}

TEST_F(Undo, EveryKindIsReversed) {
  using Change = std::function<void(cEditBuffer&, cEditPaneState&)>;
  // One row per case: the record kind, the starting lines, the cursor position to record, the edit
  // to make and the text expected after it.
  struct {
    uint32_t kind;
    std::vector<std::string> lines;
    uint32_t line;
    uint16_t col;
    Change change;
    const char* changed;
  } cases[] = {
      {kUndoCursorMoved, {"abc"}, 0, 1, [](cEditBuffer&, cEditPaneState& p) { p.cursorCol = 3; }, "abc"},
      {kUndoCharInserted, {"abc"}, 0, 1, [](cEditBuffer& b, cEditPaneState&) { ededit::InsertChars(b, 0, 1, "X", 1); }, "aXbc"},
      {kUndoCharDeleted, {"abc"}, 0, 1, [](cEditBuffer& b, cEditPaneState&) { ededit::DeleteForward(b, 0, 1, 1); }, "ac"},
      {kUndoTextInserted, {"abc", "d"}, 0, 2, [](cEditBuffer& b, cEditPaneState&) { ededit::InsertStream(b, 0, 2, "12\n34"); }, "ab12|34c|d"},
      {kUndoSplitIndented, {"  abcd"}, 0, 4,
       [](cEditBuffer& b, cEditPaneState&) {
         // The split gives "  ab" and "cd"; the two spaces then added are the indent that undo
         // must remove before joining the lines, hence the extra value of 2 for this kind.
         ededit::SplitLine(b, 0, 4);
         ededit::InsertChars(b, 1, 0, "  ", 2);
       },
       "  ab|  cd"},
      {kUndoLinesJoined, {"ab", "cd"}, 0, 2, [](cEditBuffer& b, cEditPaneState&) { ededit::JoinWithNext(b, 0); }, "abcd"},
      {kUndoNoChange, {"ab"}, 0, 0, [](cEditBuffer&, cEditPaneState&) {}, "ab"},
      {kUndoLineSplit, {"abcd"}, 0, 1, [](cEditBuffer& b, cEditPaneState&) { ededit::SplitLine(b, 0, 1); }, "a|bcd"},
      {kUndoCharOverwritten, {"abc"}, 0, 1, [](cEditBuffer& b, cEditPaneState&) { ededit::Overwrite(b, 0, 1, 'Z'); }, "aZc"},
      {kUndoCharOverwritten, {"abc"}, 0, 3, [](cEditBuffer& b, cEditPaneState&) { ededit::Overwrite(b, 0, 3, 'Z'); }, "abcZ"},
      {kUndoLineBreak, {"abcd", "e"}, 0, 2, [](cEditBuffer& b, cEditPaneState&) { ededit::SplitLine(b, 0, 2); }, "ab|cd|e"},
      {kUndoTabsExpanded, {"\tx"}, 0, 0, [](cEditBuffer& b, cEditPaneState&) { b.Lines().ExpandTabs(b.Lines().First(), 8); }, "        x"},
      {kUndoTabsCompressed, {"        x"}, 0, 0, [](cEditBuffer& b, cEditPaneState&) { b.Lines().CompressTabs(b.Lines().First(), 8); }, "\tx"},
  };
  for (auto& c : cases) {
    SetLines(buffer, c.lines);
    std::string before = TextOf(buffer);
    cEditPaneState p;
    p.cursorLine = c.line;
    p.cursorCol = c.col;
    // A fresh group for each case makes the single UndoGroup call below reverse this case alone.
    buffer.Lines().Undo().SetGroup(NextUndoGroup());
    // For inserted text this is its length with the line break counted as one: "12\n34" is 5. For
    // an indented split it is the length of the indent.
    uint32_t extra = c.kind == kUndoTextInserted ? 5 : c.kind == kUndoSplitIndented ? 2 : 0;
    // Must come before the change. No text is passed, so a deleted or overwritten character can
    // only be picked up from the buffer while it is still there, and the cursor to return to is
    // taken from the pane.
    ededit::RecordUndo(buffer, &p, c.kind, nullptr, 0, extra);
    c.change(buffer, p);
    // The primitives are called directly here, so the change is noted by hand; undo then has to
    // bring the unmodified state back.
    buffer.NoteChange();
    EXPECT_EQ(TextOf(buffer), c.changed) << "kind " << c.kind;
    ededit::UndoGroup(buffer, &p);
    EXPECT_EQ(TextOf(buffer), before) << "kind " << c.kind;
    EXPECT_EQ(p.cursorLine, c.line);
    EXPECT_EQ(p.cursorCol, c.col);
    EXPECT_FALSE(buffer.IsModified()) << "kind " << c.kind;
  }
  // Kinds that carry a saved text: a deleted stream block, a column block and a line block, and
  // replaced text.
  struct {
    int32_t mode;
    uint32_t anchorLine;
    uint16_t anchorCol;
    uint32_t line;
    uint16_t col;
    std::string text;
    std::function<void(cEditBuffer&)> remove;
  } blocks[] = {
      {kSelectStream, 0, 1, 1, 2, "bcd\nde", [](cEditBuffer& b) { ededit::DeleteForward(b, 0, 1, 6); }},
      {kSelectColumn, 0, 1, 2, 3, "bc\nef\nij\n",
       [](cEditBuffer& b) {
         for (uint32_t i = 0; i < 3; ++i) ededit::DeleteForward(b, i, 1, 2);
       }},
      {kSelectLine, 1, 0, 2, 0, "defg\nhijk\n", [](cEditBuffer& b) { ededit::DeleteForward(b, 1, 0, 10); }},
  };
  for (auto& c : blocks) {
    SetLines(buffer, {"abcd", "defg", "hijk", "end"});
    cEditPaneState p;
    p.cursorLine = c.line;
    p.cursorCol = c.col;
    p.hasAnchor = true;
    p.anchorLine = c.anchorLine;
    p.anchorCol = c.anchorCol;
    p.selectionShown = true;
    p.selectMode = c.mode;
    buffer.Lines().Undo().SetGroup(NextUndoGroup());
    ededit::RecordUndo(buffer, &p, kUndoBlockDeleted, c.text.data(), static_cast<uint32_t>(c.text.size()));
    c.remove(buffer);
    // Hides the selection, so that the check after the undo shows it was brought back and not
    // merely left alone.
    p.selectionShown = false;
    ededit::UndoGroup(buffer, &p);
    EXPECT_EQ(TextOf(buffer), "abcd|defg|hijk|end") << "mode " << c.mode;
    EXPECT_TRUE(p.selectionShown);
    EXPECT_EQ(p.selectMode, c.mode);
    EXPECT_EQ(p.anchorLine, c.anchorLine);
  }
  SetLines(buffer, {"one two"});
  cEditPaneState p;
  p.cursorCol = 4;
  buffer.Lines().Undo().SetGroup(NextUndoGroup());
  // Three bytes are saved and five replace them: undo takes "three" out at column 4 and puts "two"
  // back.
  ededit::RecordUndo(buffer, &p, kUndoTextReplaced, "two", 3, 5);
  ededit::DeleteForward(buffer, 0, 4, 3);
  ededit::InsertChars(buffer, 0, 4, "three", 5);
  ededit::UndoGroup(buffer, &p);
  EXPECT_EQ(TextOf(buffer), "one two");
}

TEST_F(Undo, GroupsComeFromOneSequenceForAllBuffers) {
  cEditBuffer other;
  cEditPaneState otherPane;
  ededit::TypeChar(buffer, &pane, 'a');
  ededit::TypeChar(other, &otherPane, 'b');
  ededit::TypeChar(buffer, &pane, 'c');
  uint16_t g1 = buffer.Lines().Undo().Oldest()->group;
  uint16_t g2 = other.Lines().Undo().Newest()->group;
  uint16_t g3 = buffer.Lines().Undo().Newest()->group;
  // The sum is computed as int, so it is cast back to 16 bits to wrap as the group field does;
  // otherwise 65535 + 1 would be compared as 65536.
  EXPECT_EQ(static_cast<uint16_t>(g1 + 1), g2);
  EXPECT_EQ(static_cast<uint16_t>(g2 + 1), g3);
  // Backspace moves and deletes in one group: one Undo reverses both.
  ededit::Backspace(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "a");
  // Two records from typing and two from Backspace; the latter share a group, so one undo leaves
  // two groups.
  EXPECT_EQ(buffer.Lines().Undo().RecordCount(), 4u);
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "ac");
  EXPECT_EQ(pane.cursorCol, 2);
  EXPECT_EQ(buffer.Lines().Undo().GroupCount(), 2u);
}

TEST_F(Undo, ReadOnlyBuffersUndoOnlyCursorMoves) {
  SetLines(buffer, {"abc"});
  ededit::TypeChar(buffer, &pane, 'x');
  buffer.SetFlag(kBufReadOnly, true);
  EXPECT_FALSE(ededit::TypeChar(buffer, &pane, 'y'));
  // The newest record is the typed 'x', a text change, so undo is refused with the second beep and
  // the text stays "xabc".
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(TextOf(buffer), "xabc");
  EXPECT_EQ(prompts.log, (std::vector<std::string>{"beep", "beep"}));
  buffer.Lines().Undo().SetGroup(NextUndoGroup());
  // The record takes the column at the time of the call, so 3 is set before recording and 0 after
  // it; undo must return to 3 although the buffer is still read-only.
  pane.cursorCol = 3;
  ededit::RecordUndo(buffer, &pane, kUndoCursorMoved);
  pane.cursorCol = 0;
  ededit::UndoGroup(buffer, &pane);
  EXPECT_EQ(pane.cursorCol, 3);
}

TEST_F(Undo, LinesPast65535BytesAreRefused) {
  // 65535 is the largest length a 16-bit count can hold, so one more byte would not fit.
  std::string full(65535, 'w');
  SetLines(buffer, {full, "x"});
  pane.cursorCol = 10;
  EXPECT_FALSE(ededit::TypeChar(buffer, &pane, 'q'));
  EXPECT_EQ(prompts.log, std::vector<std::string>{"pane: Line too long"});
  EXPECT_EQ(buffer.Lines().First()->used, 65535);
  EXPECT_EQ(buffer.Lines().Undo().RecordCount(), 0u);
  // The join would need 65535 + 1 bytes.
  EXPECT_FALSE(ededit::JoinWithNext(buffer, 0));
  // The second inserted line would run into the existing "x" and reach 65536 bytes. The whole
  // insertion is refused, so the short first piece "a" must not be left behind either.
  EXPECT_FALSE(ededit::InsertStream(buffer, 1, 0, "a\n" + full));
  EXPECT_EQ(TextOf(buffer), full + "|x");
  EXPECT_FALSE(buffer.IsModified());
}

}  // namespace
