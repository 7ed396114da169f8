// The Text verbs reach the current edit pane the same way from a key binding and from the menu:
// the block's clipboard operations, the marking modes, case changes, line copies, indenting and
// tab conversion and showing tabs on a real pane.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ededit.h"
#include "edbuffer.h"
#include "edpane.h"
#include "edstate.h"
#include "keymgr.h"
#include "linesrv.h"
#include "pf/module.h"
#include "pfi/uidriver.h"
#include "pftest.h"
#include "edtoolvrb.h"
#include "textverbs.h"
#include "verbexec.h"

namespace {

class TvTextSet : public cVerbSet {
 public:
  TvTextSet() : cVerbSet(204, pf::ThisModule(), TextPaneVerbHandlers()) {}
  void* GetHandlerObject() override { return this; }
};

struct TvView : iEditPaneView {
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

LRESULT CALLBACK TvProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETFOCUS) {
    if (HWND child = GetWindow(h, GW_CHILD)) SetFocus(child);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

std::string Clipboard() {
  std::string text;
  if (OpenClipboard(nullptr)) {
    HANDLE data = GetClipboardData(CF_TEXT);
    if (const char* p = data ? static_cast<const char*>(GlobalLock(data)) : nullptr) {
      text = p;
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  return text;
}

std::string FirstLine(cEditPane* pane) {
  sLineRec* first = pane->Buffer()->Lines().First();
  return first ? std::string(first->Text()) : std::string();
}

struct TvPanes : ::testing::Test {
  TvPanes() {
    EditorState().Reset();  // the editor-wide settings the block verbs read, as the editor starts
    executor.RegisterVerbSet(&set);
    keys.KeySet("Text", true)->AssignVerb({0x0243}, 2012);  // Ctrl+C: Copy
    keys.SetLocalKeySet("Text");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TvProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TvFrame";
    RegisterClassA(&wc);
    frame = CreateWindowExA(0, "TvFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            wc.hInstance, nullptr);
    cEditBuffer* buffer = linesrv::CreateBuffer(dir.win("a.txt"));
    pane = std::make_unique<cEditPane>(&view, buffer, frame);
    linesrv::ReleaseBuffer(buffer);
    ShowWindow(pane->Window(), SW_SHOW);
    SetFocus(pane->Window());
    pane->MakeCurrent();
    for (char c : std::string("hello world")) pane->TypeCharacter(c);
  }
  ~TvPanes() override {
    pane.reset();
    DestroyWindow(frame);
    UnregisterClassA("TvFrame", GetModuleHandleA(nullptr));
  }
  void PressKeys() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!keys.ProcessKeyMessage(&msg)) DispatchMessageA(&msg);
  }
  pftest::TempDir dir;
  TvTextSet set;
  cVerbExecutor executor;
  cKeyBindingManager keys;
  TvView view;
  HWND frame = nullptr;
  std::unique_ptr<cEditPane> pane;
};

TEST_F(TvPanes, TheBlockVerbsActOnTheCurrentPaneFromTheKeyAndFromTheMenu) {
  // Nothing marked: the block's verbs are not available.
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57634), nullptr), 1u);
  pane->MarkBlock(kSelectStream, 0, 0, 0, 5);
  pf::uidriver::Key('C', pf::uidriver::kCtrl);
  PressKeys();
  EXPECT_EQ(Clipboard(), "hello");
  // The menu's Cut takes the block out; Paste puts it back at the cursor.
  pane->MarkBlock(kSelectStream, 0, 5, 0, 11);
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57635), nullptr), 2u);
  EXPECT_EQ(FirstLine(pane.get()), "hello");
  EXPECT_EQ(Clipboard(), " world");
  EXPECT_FALSE(pane->BlockMarked());
  pane->MoveCursorTo(0, 0);
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57637), nullptr), 2u);
  EXPECT_EQ(FirstLine(pane.get()), " worldhello");
}

TEST_F(TvPanes, PasteWantsTextOnTheClipboard) {
  // An empty clipboard: Paste is not available (its menu item grey) and the text stays as it is.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  const std::string before = FirstLine(pane.get());
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57637), nullptr), 1u);
  EXPECT_EQ(executor.ExecuteVerb(2060, nullptr), 1u);
  EXPECT_EQ(FirstLine(pane.get()), before);
  // Text copied there: Paste is available again and inserts it.
  pane->MarkBlock(kSelectStream, 0, 0, 0, 5);
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57634), nullptr), 2u);
  pane->MoveCursorTo(0, 0);
  EXPECT_EQ(executor.ExecuteCommand(static_cast<uint16_t>(57637), nullptr), 2u);
  EXPECT_EQ(FirstLine(pane.get()), before.substr(0, 5) + before);
}

TEST_F(TvPanes, CopyAndCutWithoutABlockTakeTheLineOnlyWhileTheOptionIsOn) {
  struct Restore {
    int32_t was = EditPaneOptions().cutCopyLine;
    ~Restore() { EditPaneOptions().cutCopyLine = was; }
  } restore;
  const struct {
    uint16_t command;
    int32_t option;
    uint32_t answer;
    const char* clipboard;
    const char* line;
  } cases[] = {
      {57634, 0, 1, "", "hello world"},             // Copy, option off: not available
      {57635, 0, 1, "", "hello world"},             // Cut, option off: not available
      {57634, 1, 2, "hello world", "hello world"},  // Copy takes the cursor line (the last: no line end)
      {57635, 1, 2, "hello world", ""},             // Cut takes it out
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    pane->UnmarkBlock(false);
    EditPaneOptions().cutCopyLine = c.option;
    EXPECT_EQ(executor.ExecuteCommand(c.command, nullptr), c.answer) << c.command << " " << c.option;
    EXPECT_EQ(Clipboard(), c.clipboard) << c.command << " " << c.option;
    EXPECT_EQ(FirstLine(pane.get()), c.line) << c.command << " " << c.option;
  }
}

// The pane's search and tool verbs (Print among them) in a verb set of their own.
class TvToolSet : public cVerbSet {
 public:
  TvToolSet() : cVerbSet(204, pf::ThisModule(), Rows()) {}
  void* GetHandlerObject() override { return this; }
  static const sVerbHandler* Rows() {
    static const std::vector<sVerbHandler> rows = [] {
      std::vector<sVerbHandler> r = SearchPaneVerbRows();
      r.push_back({0, nullptr, nullptr});
      return r;
    }();
    return rows.data();
  }
};

TEST_F(TvPanes, PrintWantsTextInThePane) {
  TvToolSet tools;
  cVerbExecutor toolExecutor;
  toolExecutor.RegisterVerbSet(&tools);
  const auto printState = [&toolExecutor] {
    cVerbRequest state;
    state.kind = 3;
    state.verbId = 2004;
    toolExecutor.QueryCommandState(0, &state);
    return state.result;
  };
  EXPECT_EQ(printState(), 2);  // "hello world"
  pane->MarkBlock(kSelectStream, 0, 0, 0, 11);
  ASSERT_TRUE(pane->DeleteBlock());
  ASSERT_EQ(FirstLine(pane.get()), "");
  EXPECT_EQ(printState(), 1);  // nothing to print
  pane->TypeCharacter('x');
  EXPECT_EQ(printState(), 2);
}

TEST_F(TvPanes, MarkingModesToggleAndShowTabsFlips) {
  const struct {
    uint16_t verb;
    int32_t mode;
  } modes[] = {{2095, kSelectNormal}, {2099, kSelectExclusive}, {2097, kSelectLine}, {2098, kSelectColumn}};
  for (const auto& m : modes) {
    EXPECT_EQ(executor.ExecuteVerb(m.verb, nullptr), 2u) << m.verb;
    EXPECT_TRUE(pane->BlockMarked()) << m.verb;
    EXPECT_EQ(pane->State().selectMode, m.mode) << m.verb;
    EXPECT_EQ(executor.ExecuteVerb(m.verb, nullptr), 2u) << m.verb;
    EXPECT_FALSE(pane->BlockMarked()) << m.verb;
    EXPECT_EQ(pane->State().selectMode, kSelectStream) << m.verb;
  }
  // Another mode while marked switches to it; ClearSelect ends it.
  executor.ExecuteVerb(2095, nullptr);
  executor.ExecuteVerb(2098, nullptr);
  EXPECT_EQ(pane->State().selectMode, kSelectColumn);
  EXPECT_TRUE(pane->BlockMarked());
  executor.ExecuteVerb(2100, nullptr);
  EXPECT_FALSE(pane->BlockMarked());

  bool before = cEditPane::TabsVisible();
  EXPECT_EQ(executor.ExecuteVerb(2076, nullptr), 2u);
  EXPECT_NE(cEditPane::TabsVisible(), before);
  EXPECT_EQ(executor.ExecuteVerb(2076, nullptr), 2u);
  EXPECT_EQ(cEditPane::TabsVisible(), before);
}

std::vector<std::string> AllLines(cEditPane* pane) {
  std::vector<std::string> out;
  for (sLineRec* l = pane->Buffer()->Lines().First(); l; l = l->next) out.push_back(l->Text());
  return out;
}

// Undoes groups until the buffer shows `lines` again (at most `limit` groups).
bool UndoesTo(cEditPane* pane, const std::vector<std::string>& lines, int limit) {
  for (int i = 0; i < limit && AllLines(pane) != lines; ++i) pane->Undo();
  return AllLines(pane) == lines;
}

using Lines = std::vector<std::string>;

// One run of a line-shaping verb: the text before, the cursor line, and what it leaves.
struct sShapeCase {
  const char* what;
  Lines before;
  uint32_t line;
  Lines after;
  uint32_t cursorLine;
  uint16_t cursorOffset;
};

// Puts the case's text in the pane, runs the verb with the cursor on the case's line at `column`,
// and checks the lines and the cursor it leaves and that the change undoes to the text before.
void ExpectShape(cVerbExecutor& executor, cEditPane* pane, uint16_t verb, uint16_t column, const sShapeCase& c) {
  SCOPED_TRACE(c.what);
  pane->SelectAll();
  pane->DeleteBlock();
  std::string text;
  for (size_t i = 0; i < c.before.size(); ++i) text += (i ? "\n" : "") + c.before[i];
  pane->InsertTextAtCursor(text);
  ASSERT_EQ(AllLines(pane), c.before);
  pane->MoveCursorTo(c.line, column);
  EXPECT_EQ(executor.ExecuteVerb(verb, nullptr), 2u);
  EXPECT_EQ(AllLines(pane), c.after);
  EXPECT_EQ(pane->State().cursorLine, c.cursorLine);
  EXPECT_EQ(pane->State().cursorCol, c.cursorOffset);
  EXPECT_TRUE(UndoesTo(pane, c.before, 2));
}

// Case changes: the block's letters one way or both, the letter under the cursor without a block
// (the cursor staying), column blocks refused; one undo group each; a read-only buffer unchanged.
TEST_F(TvPanes, CaseChangesActOnTheBlockOrTheLetterUnderTheCursor) {
  pane->MarkBlock(kSelectStream, 0, 0, 0, 5);
  EXPECT_EQ(executor.ExecuteVerb(2089, nullptr), 2u);  // Uppercase
  EXPECT_EQ(FirstLine(pane.get()), "HELLO world");
  pane->MarkBlock(kSelectStream, 0, 3, 0, 8);
  EXPECT_EQ(executor.ExecuteVerb(2011, nullptr), 2u);  // ChangeCase
  EXPECT_EQ(FirstLine(pane.get()), "HELlo WOrld");
  pane->UnmarkBlock(true);
  pane->MoveCursorTo(0, 0);
  EXPECT_EQ(executor.ExecuteVerb(2056, nullptr), 2u);  // Lowercase, no block
  EXPECT_EQ(FirstLine(pane.get()), "hELlo WOrld");
  EXPECT_EQ(pane->State().cursorCol, 0u);
  pane->Undo();
  EXPECT_EQ(FirstLine(pane.get()), "HELlo WOrld");
  pane->Undo();
  EXPECT_EQ(FirstLine(pane.get()), "HELLO world");
  pane->MarkBlock(kSelectColumn, 0, 0, 0, 4);
  EXPECT_EQ(executor.ExecuteVerb(2089, nullptr), 1u);  // not for a column block
  EXPECT_EQ(executor.ExecuteVerb(2101, nullptr), 1u);
  pane->UnmarkBlock(true);
  pane->Buffer()->SetFlag(kBufReadOnly, true);
  pane->MarkBlock(kSelectStream, 0, 0, 0, 11);
  EXPECT_EQ(executor.ExecuteVerb(2056, nullptr), 2u);
  EXPECT_EQ(FirstLine(pane.get()), "HELLO world");
  pane->Buffer()->SetFlag(kBufReadOnly, false);
}

// Line copies: CopyLine puts the line and its CR LF on the clipboard; DupLine doubles the line
// wherever the cursor stands in it (the last line too) and leaves the cursor's column on the
// lower copy; CutLine takes the line out; each undoes in one step.
TEST_F(TvPanes, LineCopiesDoubleAndCutTheCursorLine) {
  pane->BufferEnd();
  pane->InsertTextAtCursor("\n\tone\n  two\nthree");
  const Lines start = {"hello world", "\tone", "  two", "three"};
  ASSERT_EQ(AllLines(pane.get()), start);
  pane->MoveCursorTo(1, 2);
  EXPECT_EQ(executor.ExecuteVerb(2014, nullptr), 2u);  // CopyLine
  EXPECT_EQ(Clipboard(), "\tone\r\n");
  EXPECT_EQ(AllLines(pane.get()), start);

  pane->MoveCursorTo(2, 1);
  EXPECT_EQ(executor.ExecuteVerb(2038, nullptr), 2u);  // DupLine
  EXPECT_EQ(AllLines(pane.get()), (Lines{"hello world", "\tone", "  two", "  two", "three"}));
  EXPECT_EQ(pane->State().cursorLine, 3u);
  EXPECT_EQ(pane->State().cursorCol, 1u);
  EXPECT_EQ(Clipboard(), "  two\r\n");
  pane->MoveCursorTo(4, 3);
  EXPECT_EQ(executor.ExecuteVerb(2038, nullptr), 2u);
  EXPECT_EQ(AllLines(pane.get()), (Lines{"hello world", "\tone", "  two", "  two", "three", "three"}));
  EXPECT_EQ(pane->State().cursorLine, 5u);
  EXPECT_TRUE(UndoesTo(pane.get(), start, 2));

  pane->MoveCursorTo(0, 4);
  EXPECT_EQ(executor.ExecuteVerb(2021, nullptr), 2u);  // CutLine
  EXPECT_EQ(Clipboard(), "hello world\r\n");
  EXPECT_EQ(AllLines(pane.get()), (Lines{"\tone", "  two", "three"}));
  EXPECT_FALSE(pane->BlockMarked());
  EXPECT_TRUE(UndoesTo(pane.get(), start, 1));
}

// Indenting: a tab on every line of the block (not the line the block ends at offset 0 of, not
// empty lines), spaces with "Expand Tabs"; unindenting takes one tab or up to a tab width of
// spaces; without a block the tab goes in at the cursor and back-tab moves to the previous stop.
TEST_F(TvPanes, IndentingTheBlockAndTabsAtTheCursor) {
  pane->BufferEnd();
  pane->InsertTextAtCursor("\n\n\t  two\n     three\nfour");
  const Lines start = {"hello world", "", "\t  two", "     three", "four"};
  ASSERT_EQ(AllLines(pane.get()), start);
  EXPECT_EQ(executor.ExecuteVerb(2055, nullptr), 1u);  // IndentBlock without a block
  pane->MarkBlock(kSelectStream, 0, 0, 4, 0);
  EXPECT_EQ(executor.ExecuteVerb(2055, nullptr), 2u);
  EXPECT_EQ(AllLines(pane.get()), (Lines{"\thello world", "", "\t\t  two", "\t     three", "four"}));
  EXPECT_EQ(executor.ExecuteVerb(2087, nullptr), 2u);  // UnindentBlock
  EXPECT_EQ(AllLines(pane.get()), start);
  EXPECT_EQ(executor.ExecuteVerb(2087, nullptr), 2u);  // the tab, then five spaces of eight
  EXPECT_EQ(AllLines(pane.get()), (Lines{"hello world", "", "  two", "three", "four"}));
  EXPECT_TRUE(UndoesTo(pane.get(), start, 1));

  sFileTypeOptions o = pane->Buffer()->Options();
  o.expandTabs = 1;
  o.tabSize = 4;
  pane->Buffer()->ImportRecord(o);
  pane->MarkBlock(kSelectLine, 3, 0, 4, 0);
  EXPECT_EQ(executor.ExecuteVerb(2120, nullptr), 2u);  // IndentOrTab with a block
  EXPECT_EQ(AllLines(pane.get()), (Lines{"hello world", "", "\t  two", "         three", "    four"}));
  pane->UnmarkBlock(true);
  pane->MoveCursorTo(0, 5);
  EXPECT_EQ(executor.ExecuteVerb(2120, nullptr), 2u);  // spaces to the next stop: column 8
  EXPECT_EQ(FirstLine(pane.get()), "hello    world");
  EXPECT_EQ(pane->State().cursorCol, 8u);
  pane->MoveCursorTo(0, 7);
  EXPECT_EQ(executor.ExecuteVerb(2121, nullptr), 2u);  // back-tab: to column 4, nothing deleted
  EXPECT_EQ(pane->State().cursorCol, 4u);
  EXPECT_EQ(FirstLine(pane.get()), "hello    world");
}

// Tab conversion on every line without a block (with the block's lines made a line block
// otherwise), undone to the exact text even where the line mixed tabs and spaces; the file then
// saved byte for byte.
TEST_F(TvPanes, TabConversionUndoesExactlyAndSavesByteForByte) {
  sFileTypeOptions o = pane->Buffer()->Options();
  o.tabSize = 4;
  pane->Buffer()->ImportRecord(o);
  pane->BufferEnd();
  pane->InsertTextAtCursor("\n\tone\n    two\n  \tthree");
  const Lines start = {"hello world", "\tone", "    two", "  \tthree"};
  ASSERT_EQ(AllLines(pane.get()), start);
  EXPECT_EQ(executor.ExecuteVerb(2101, nullptr), 2u);  // TabsToSpaces
  EXPECT_EQ(AllLines(pane.get()), (Lines{"hello world", "    one", "    two", "    three"}));
  EXPECT_TRUE(UndoesTo(pane.get(), start, 1));
  pane->MarkBlock(kSelectStream, 2, 1, 3, 1);
  EXPECT_EQ(executor.ExecuteVerb(2102, nullptr), 2u);  // SpacesToTabs on lines 3 and 4
  EXPECT_EQ(pane->State().selectMode, kSelectLine);
  const Lines converted = AllLines(pane.get());
  EXPECT_EQ(converted[1], "\tone");
  EXPECT_EQ(converted[2], "\ttwo");
  EXPECT_TRUE(pane->Save());
  EXPECT_EQ(dir.read("a.txt"), converted[0] + "\r\n" + converted[1] + "\r\n" + converted[2] + "\r\n" + converted[3]);
}

TEST_F(TvPanes, SwapMarkExchangesTheCursorAndTheAnchor) {
  pane->MarkBlock(kSelectStream, 0, 2, 0, 7);
  EXPECT_EQ(executor.ExecuteVerb(2126, nullptr), 2u);
  EXPECT_EQ(pane->State().cursorCol, 2u);
  EXPECT_EQ(pane->State().anchorCol, 7u);
  EXPECT_TRUE(pane->BlockMarked());
  pane->CopyBlock();
  EXPECT_EQ(Clipboard(), "llo w");
}

// The deletions, splitting a line, the tab motions and the word-wrap switch, each on the text
// "hello world" / "\tone two" / "three" from a cursor place: the lines and the cursor after the
// verb, and one undo step back to the start (the cursor motion TabLeft changes no text).
TEST_F(TvPanes, DeletionsSplitAndTabMotionsActAtTheCursorAndUndoInOneStep) {
  pane->BufferEnd();
  pane->InsertTextAtCursor("\n\tone two\nthree");
  const Lines start = {"hello world", "\tone two", "three"};
  ASSERT_EQ(AllLines(pane.get()), start);
  struct Case {
    const char* what;
    uint16_t verb;
    uint32_t line;
    uint16_t offset;
    Lines after;
    uint32_t cursorLine;
    uint16_t cursorOffset;
  } cases[] = {
      {"DeleteLine in the middle of a line", 2024, 1, 3, {"hello world", "three"}, 1, 0},
      {"DeleteLine on the last line empties it", 2024, 2, 2, {"hello world", "\tone two", ""}, 2, 0},
      {"DeleteToEol", 2025, 0, 5, {"hello", "\tone two", "three"}, 0, 5},
      {"DeleteToEol at the line end", 2025, 0, 11, start, 0, 11},
      {"DeleteWordLeft from inside a word", 2026, 0, 8, {"hello rld", "\tone two", "three"}, 0, 6},
      {"DeleteWordLeft at a line start joins", 2026, 2, 0, {"hello world", "\tone twothree"}, 1, 8},
      {"DeleteWordRight takes the word and its blank", 2027, 1, 1, {"hello world", "\ttwo", "three"}, 1, 1},
      {"SplitLine keeps the cursor on the first half", 2077, 0, 5, {"hello", " world", "\tone two", "three"}, 0, 5},
      {"TabRight puts a tab in", 2079, 2, 2, {"hello world", "\tone two", "th\tree"}, 2, 3},
      {"TabLeft only moves", 2078, 0, 10, start, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pane->UnmarkBlock(true);
    pane->MoveCursorTo(c.line, c.offset);
    EXPECT_EQ(executor.ExecuteVerb(c.verb, nullptr), 2u);
    EXPECT_EQ(AllLines(pane.get()), c.after);
    EXPECT_EQ(pane->State().cursorLine, c.cursorLine);
    EXPECT_EQ(pane->State().cursorCol, c.cursorOffset);
    EXPECT_FALSE(pane->BlockMarked());
    EXPECT_TRUE(UndoesTo(pane.get(), start, c.after == start ? 0 : 1));
  }
  // The word-wrap switch flips the buffer's option and back.
  const int32_t wrap = pane->Buffer()->Options().wordWrap;
  EXPECT_EQ(executor.ExecuteVerb(2084, nullptr), 2u);
  EXPECT_NE(pane->Buffer()->Options().wordWrap != 0, wrap != 0);
  EXPECT_EQ(executor.ExecuteVerb(2084, nullptr), 2u);
  EXPECT_EQ(pane->Buffer()->Options().wordWrap != 0, wrap != 0);
  // A read-only buffer keeps its text.
  pane->Buffer()->SetFlag(kBufReadOnly, true);
  pane->MoveCursorTo(0, 0);
  executor.ExecuteVerb(2024, nullptr);
  executor.ExecuteVerb(2077, nullptr);
  EXPECT_EQ(AllLines(pane.get()), start);
  pane->Buffer()->SetFlag(kBufReadOnly, false);
}

// A line comment goes to the buffer's comment column (here 9, the target column 8): blanks before
// it are taken away, or spaces put in; code reaching past the column leaves the comment directly
// behind it; the search starts at the cursor line and goes down; on the column the cursor goes to
// the line end; with column 0, or no comment below the cursor, nothing changes.
TEST_F(TvPanes, AlignCommentMovesTheLineCommentToTheCommentColumn) {
  sFileTypeOptions o = pane->Buffer()->Options();
  o.commentColumn = 9;
  pane->Buffer()->ImportRecord(o);
  const sShapeCase cases[] = {
      {"blanks taken away", {"x = 1;   // c"}, 0, {"x = 1;  // c"}, 0, 12},
      {"spaces put in", {"a // c"}, 0, {"a       // c"}, 0, 12},
      {"a tab counts to its stop", {"ab\t\t// c"}, 0, {"ab\t// c"}, 0, 7},
      {"code past the column", {"long_code_here; // c"}, 0, {"long_code_here;// c"}, 0, 15},
      {"the next line's comment", {"plain", "y; // d"}, 0, {"plain", "y;      // d"}, 1, 12},
      {"no comment below the cursor", {"// c", "plain"}, 1, {"// c", "plain"}, 1, 2},
  };
  for (const sShapeCase& c : cases) ExpectShape(executor, pane.get(), 2044, 2, c);
  o.commentColumn = 0;
  pane->Buffer()->ImportRecord(o);
  pane->MoveCursorTo(0, 0);
  EXPECT_EQ(executor.ExecuteVerb(2044, nullptr), 2u);
  EXPECT_EQ(AllLines(pane.get()), (Lines{"// c", "plain"}));
}

// The paragraph at the cursor flows to the right margin (here 20, then 12): short lines take the
// next one with a space between, wide ones break at the last word start before the margin (the
// blank staying behind); the cursor ends at the paragraph's end, or on the empty line after it;
// the paragraph above an empty cursor line is the one reflowed; a line comment is aligned
// instead; margin 0 changes nothing.
TEST_F(TvPanes, WrapParaReflowsTheParagraphToTheRightMargin) {
  const struct {
    int32_t margin, commentColumn;
    sShapeCase shape;
  } cases[] = {
      {20, 0, {"lines joined, then broken", {"one two", "three four", "five"}, 1, {"one two three four ", "five"}, 1, 4}},
      {12, 0, {"a wide line broken twice", {"aaa bbb ccc ddd eee fff ggg"}, 0, {"aaa bbb ", "ccc ddd ", "eee fff ggg"}, 2, 11}},
      {20, 0, {"up to the empty line", {"ab", "cd", "", "ef"}, 1, {"ab cd", "", "ef"}, 1, 0}},
      {20, 0, {"from an empty line the paragraph above", {"ab", "cd", "", "ef"}, 2, {"ab cd", "", "ef"}, 1, 0}},
      {5, 0, {"one long word stays", {"abcdefgh", "ij"}, 0, {"abcdefgh", "ij"}, 1, 2}},
      {20, 9, {"a line comment is aligned", {"x = 1;   // c", "next"}, 0, {"x = 1;  // c", "next"}, 0, 12}},
      {0, 0, {"margin 0", {"one", "two"}, 0, {"one", "two"}, 0, 0}},
  };
  for (const auto& c : cases) {
    sFileTypeOptions o = pane->Buffer()->Options();
    o.rightMargin = c.margin;
    o.commentColumn = c.commentColumn;
    pane->Buffer()->ImportRecord(o);
    ExpectShape(executor, pane.get(), 2094, 0, c.shape);
  }
}

}  // namespace
