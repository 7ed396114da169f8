// Brace and conditional matching over the raw text of a buffer's line list.
#include "edmatch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "ebundo.h"
#include "ededit.h"
#include "editprompt.h"
#include "edpane.h"

namespace edmatch {

namespace {

// Finds the partner of a bracket or of a preprocessor conditional and moves the pane's cursor
// there; for typed closers it aligns a brace with its opener's line and flashes the opener.
// MatchDelimiter goes to BracketMatch, which turns to ConditionalMatch when no bracket at or just
// left of the cursor was matched. TypeCloser runs FindOpener, then DoClosingBrace, then the typing
// itself, and FlashPosition last. Both bracket searches step an sWalk over the linked line records
// with their own depth count and quote state, so the pane's cursor stays put until a match is
// known.
constexpr char kCarriageReturn = 13;

// A walk position: a line and a byte offset; the offset equal to the line's length stands for
// its line end.
struct sWalk {
  sLineRec* line;
  uint16_t offset;

  char Char() const { return offset < line->used ? line->text[offset] : kCarriageReturn; }
  bool AtLineEnd() const { return offset >= line->used; }
  // The byte left of the position (a carriage return at offset 0).
  char Before() const { return offset == 0 ? kCarriageReturn : line->text[offset - 1]; }
  // A line of n bytes gives n + 1 positions, its bytes and then its line end. In "ab" the walk
  // goes from offset 1 to 2, the line end, and the next step reaches offset 0 of the following
  // line. At the buffer's end the answer is false and the position is unchanged.
  bool Forward() {
    if (offset < line->used) {
      ++offset;
      return true;
    }
    if (!line->next) return false;
    line = line->next;
    offset = 0;
    return true;
  }
  // Stepping back from offset 0 lands on the previous line's end, not on its last byte. Line ends
  // are thus seen in both directions, which lets BracketMatch reset its quote state there.
  bool Backward() {
    if (offset > 0) {
      --offset;
      return true;
    }
    if (!line->prev) return false;
    line = line->prev;
    offset = line->used;
    return true;
  }
};

char PartnerOf(char c) {
  switch (c) {
    case '{': return '}';
    case '}': return '{';
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    default: return 0;
  }
}

bool IsCloser(char c) { return c == '}' || c == ')' || c == ']'; }

// The quote rule both walks share: a quote not preceded by a backslash opens a literal when none
// is open and closes the open one of the same character.
bool TakeQuote(char c, char before, char* quote) {
  // The result says whether the byte was a quote character, not whether a literal is open; callers
  // read *quote for that. A quote of the other kind inside an open literal changes nothing, so the
  // apostrophe in "it's" neither closes nor opens one.
  if (c != '"' && c != '\'') return false;
  if (before == '\\') return true;
  if (*quote == 0) *quote = c;
  else if (*quote == c) *quote = 0;
  return true;
}

// Tabs advance to the next multiple of the tab size: with size 4, a tab at column 5 leads to 5 + 4
// - 1 = 8. Bytes past the line's end count one column apiece, so offset 5 on a tab followed by
// "ab" gives 4 + 1 + 1 + 2 = 8.
int32_t ColumnOf(const sLineRec* line, uint16_t offset, uint32_t tabSize) {
  if (tabSize < 1) tabSize = 1;
  int32_t col = 0;
  uint16_t i = 0;
  for (; i < offset && i < line->used; ++i) col = line->text[i] == '\t' ? col + tabSize - col % tabSize : col + 1;
  return col + (offset > line->used ? offset - line->used : 0);
}

uint32_t IndexOf(cLineList& lines, const sLineRec* line) {
  // The index stored in a record is a cached number, so the list brings its numbering up to date
  // before it is read.
  lines.EnsureIndexes();
  return line->index;
}

// Puts the pane's cursor on a line record and offset (column out of date) and shows it; a block
// being marked now reaches the new place.
void MoveCursor(cEditPane* pane, const sLineRec* line, uint16_t offset) {
  cEditBuffer* buffer = pane->Buffer();
  uint32_t index = IndexOf(buffer->Lines(), line);
  bool sameLine = index == pane->State().cursorLine;
  // Invalidate's mode 2 works from the cursor's row, so the old line has to be marked before
  // MoveCursorTo changes the position. With a marked block the selection may change over many
  // rows, hence mode 4. The repaint is deferred to the Update inside MoveCursorTo.
  if (!sameLine || pane->BlockMarked()) pane->Invalidate(pane->BlockMarked() ? 4 : 2, true, false, false);
  pane->State().displayStale = true;
  pane->MoveCursorTo(index, offset);
  pane->State().cursorDisplayCol = pane->CursorColumn();
  pane->State().displayStale = false;
}

// The recursion guard of the bracket match: not 0 while the match runs again from the byte left
// of the cursor.
int g_guard = 0;

// While empty, FlashPosition waits by polling the clock; when set, this function takes over the
// wait between the two inversions.
FlashWaiter g_flashWaiter;

bool ConditionalMatch(cEditPane* pane) {
  cEditBuffer* buffer = pane->Buffer();
  cLineList& lines = buffer->Lines();
  sLineRec* at = lines.LineAt(pane->State().cursorLine);
  if (!at) return false;
  int from = ClassifyLine(at);
  if (from == kNotConditional) return false;
  // The classes are bits, so a mask can name several targets. From #if or #elif the next #elif,
  // #else or #endif of the level matches, from #else the #endif, and from #endif the walk goes
  // back to the #if. Repeating the command therefore cycles through one conditional's lines.
  int mask = (from == kCondIf || from == kCondElif) ? (kCondElif | kCondElse | kCondEndif)
             : from == kCondElse                    ? kCondEndif
                                                    : kCondIf;
  bool backward = from == kCondEndif;
  // Counts the nested conditionals open between the start and the line looked at. From the first
  // line of "#if, #if, #endif, #endif" the inner #if makes it 1, the first #endif is passed over
  // and brings it back to 0, and the second #endif matches.
  int count = 0;
  for (sLineRec* l = backward ? at->prev : at->next; l; l = backward ? l->prev : l->next) {
    int k = ClassifyLine(l);
    if (k == kNotConditional) continue;
    if (!backward) {
      if (k != kCondIf) {
        // The match is tested before the count is lowered; the other way round, the #endif of a
        // nested conditional would reach 0 and be taken as the partner.
        if (count == 0 && (k & mask)) {
          ededit::RecordUndo(*buffer, &pane->State(), kUndoCursorMoved);
          MoveCursor(pane, l, static_cast<uint16_t>(DirectiveOffset(l)));
          return true;
        }
        if (k == kCondEndif) --count;
      } else {
        ++count;
      }
    } else {
      // Going back the roles are swapped: #endif opens a level and #if closes one. An #else or
      // #elif is not in the mask here and is passed over.
      if (k != kCondEndif) {
        if (count == 0 && (k & mask)) {
          ededit::RecordUndo(*buffer, &pane->State(), kUndoCursorMoved);
          MoveCursor(pane, l, static_cast<uint16_t>(DirectiveOffset(l)));
          return true;
        }
        if (k == kCondIf) --count;
      } else {
        ++count;
      }
    }
  }
  GetEditPrompts()->PaneMessage("No match found.");
  return false;
}

bool BracketMatch(cEditPane* pane) {
  cEditBuffer* buffer = pane->Buffer();
  cEditPaneState& state = pane->State();
  sLineRec* line = buffer->Lines().LineAt(state.cursorLine);
  if (!line) return false;
  // With the virtual cursor the column may lie past the line's end; it is then treated as the line
  // end, where no bracket stands.
  uint16_t offset = state.cursorCol > line->used ? line->used : state.cursorCol;
  char start = offset < line->used ? line->text[offset] : kCarriageReturn;
  char target = PartnerOf(start);
  if (!target) {
    // The nested call may look at its one byte only. Without this return it would step left again
    // and again and match a bracket far from the cursor.
    if (g_guard != 0) return false;
    bool matched = false;
    if (offset > 0) {
      // A bracket just left of the cursor is matched too.
      uint32_t savedLine = state.cursorLine;
      uint16_t savedCol = state.cursorCol;
      // The nested call reads its position from the pane's state, so the cursor is moved for the
      // duration of the call and put back when nothing matched. After a match MoveCursor has
      // already set the new place.
      state.cursorCol = static_cast<uint16_t>(offset - 1);
      state.displayStale = true;
      ++g_guard;
      matched = BracketMatch(pane);
      --g_guard;
      if (!matched) {
        state.cursorLine = savedLine;
        state.cursorCol = savedCol;
      }
    }
    if (matched) return true;
    // Conditionals come after both bracket attempts, so on a line such as "#if (x)" a cursor on
    // the parenthesis goes to its partner bracket and not to the #endif.
    if (line->used > 0 && DirectiveOffset(line) != -1) return ConditionalMatch(pane);
    return false;
  }
  if (InLiteral(line, offset) != 0) return false;
  // Recorded before the walk, while the state still holds the starting position, so that Undo can
  // bring the cursor back there.
  ededit::RecordUndo(*buffer, &state, kUndoCursorMoved);
  bool backward = IsCloser(start);
  int depth = 1;
  char quote = 0;
  sWalk walk{line, offset};
  for (;;) {
    if (!(backward ? walk.Backward() : walk.Forward())) {
      GetEditPrompts()->PaneMessage("No match found.");
      return false;
    }
    if (walk.AtLineEnd()) {
      // Literals do not continue over line ends.
      quote = 0;
      continue;
    }
    char c = walk.Char();
    if (TakeQuote(c, walk.Before(), &quote)) continue;
    if (quote == 0) {
      // Only the two characters of the starting pair count; other brackets between them are
      // ignored. From the first byte of "(a(b))" the depth goes 1, 2 at offset 2, 1 at offset 4
      // and 0 at offset 5, where the walk stops.
      if (c == start) ++depth;
      else if (c == target) --depth;
    }
    if (depth == 0) break;
  }
  MoveCursor(pane, walk.line, walk.offset);
  return true;
}

}  // namespace

// The byte at the offset itself is not examined. For a line holding just "a" in double quotes,
// offset 0 gives 0, offsets 1 and 2 give the quote, and offset 3 gives 0 again: the closing quote
// still counts as inside.
char InLiteral(const sLineRec* line, uint16_t offset) {
  if (!line) return 0;
  char quote = 0;
  uint16_t end = offset < line->used ? offset : line->used;
  for (uint16_t i = 0; i < end; ++i) {
    char c = line->text[i];
    if (c != '"' && c != '\'') continue;
    if (i > 0 && line->text[i - 1] == '\\') continue;
    if (quote == 0) quote = c;
    else if (quote == c) quote = 0;
  }
  return quote;
}

int DirectiveOffset(const sLineRec* line) {
  if (!line) return -1;
  uint16_t i = 0;
  while (i < line->used && (line->text[i] == ' ' || line->text[i] == '\t')) ++i;
  return i < line->used && line->text[i] == '#' ? i : -1;
}

int ClassifyLine(const sLineRec* line) {
  int hash = DirectiveOffset(line);
  if (hash < 0) return kNotConditional;
  if (hash + 1 >= line->used) return kNotConditional;
  char first = line->text[hash + 1];
  // Rejects lines such as #define before a token string is built, and also a '#' followed by a
  // blank. An #include passes this test and falls through to the last return.
  if (first != 'e' && first != 'i') return kNotConditional;
  std::string word;
  GetTokenAt(line, static_cast<uint16_t>(hash), &word, false);
  if (word == "if" || word == "ifdef" || word == "ifndef") return kCondIf;
  if (word == "endif") return kCondEndif;
  if (word == "else") return kCondElse;
  if (word == "elif") return kCondElif;
  return kNotConditional;
}

bool MatchDelimiter(cEditPane* pane) {
  if (!pane || !pane->Buffer()) return false;
  return BracketMatch(pane);
}

bool FindOpener(cEditPane* pane, char closer, int32_t* indentColumn, sLineRec** openerLine, uint16_t* openerOffset) {
  if (!pane || !pane->Buffer()) return false;
  cEditBuffer* buffer = pane->Buffer();
  if (buffer->Options().wordWrap) return false;
  if (!IsCloser(closer)) return false;
  char opener = PartnerOf(closer);
  cEditPaneState& state = pane->State();
  sLineRec* line = buffer->Lines().LineAt(state.cursorLine);
  if (!line) return false;
  if (InLiteral(line, state.cursorCol) != 0) return false;
  pane->Update();
  // The walk runs on a copy of the cursor: the pane's own cursor never moves.
  sWalk walk{line, state.cursorCol > line->used ? line->used : state.cursorCol};
  // Starts at 1 for the closer that is about to be typed and is not in the text yet. Typing ")"
  // after "f(a(b)" the walk meets ")" (2), "(" at offset 3 (1) and "(" at offset 1 (0), which is
  // the opener.
  int depth = 1;
  char quote = 0;
  bool found = false;
  if (walk.Backward()) {
    for (;;) {
      if (!walk.AtLineEnd()) {
        char c = walk.Char();
        if (!TakeQuote(c, walk.Before(), &quote) && quote == 0) {
          if (c == closer) ++depth;
          else if (c == opener) --depth;
        }
        if (depth == 0) {
          found = true;
          break;
        }
      }
      if (!walk.Backward()) break;
    }
  }
  if (!found) {
    // A missing opener is announced only while delimiter checking is on; otherwise the caller just
    // gets false.
    if (!buffer->Options().checkDelim) return false;
    GetEditPrompts()->Beep(MB_OK);
    GetEditPrompts()->PaneMessage(std::string("No matching ") + opener);
    return false;
  }
  if (openerLine) *openerLine = walk.line;
  if (openerOffset) *openerOffset = walk.offset;
  if (closer == '}' && indentColumn) {
    // Control characters and blanks both count as indentation. The cast to unsigned keeps bytes of
    // 128 and above, negative in a signed char, from being taken for blanks.
    uint16_t i = 0;
    while (i < walk.line->used && static_cast<unsigned char>(walk.line->text[i]) < 33) ++i;
    *indentColumn = ColumnOf(walk.line, i, buffer->TabSize());
  }
  return true;
}

void DoClosingBrace(cEditPane* pane, int32_t column) {
  if (!pane || !pane->Buffer() || pane->BlockMarked()) return;
  cEditBuffer* buffer = pane->Buffer();
  if (buffer->IsReadOnly()) return;
  cEditPaneState& state = pane->State();
  sLineRec* line = buffer->Lines().LineAt(state.cursorLine);
  if (!line) return;
  for (uint16_t i = 0; i < line->used; ++i)
    if (line->text[i] != ' ' && line->text[i] != '\t') return;
  uint32_t tab = buffer->TabSize();
  if (state.cursorCol > line->used) state.cursorCol = line->used;
  bool changed = false;
  buffer->Lines().Undo().SetGroup(NextUndoGroup());
  // Removes blanks from the right until the column is no longer passed. A tab can overshoot: with
  // tab size 8 and column 4, a line of one tab goes from column 8 to 0, and the loop below then
  // fills in four spaces.
  while (state.cursorCol > 0 && ColumnOf(line, state.cursorCol, tab) > column) {
    --state.cursorCol;
    ededit::RecordUndo(*buffer, &state, kUndoCharDeleted);
    buffer->Lines().DeleteRange(line, state.cursorCol, static_cast<uint16_t>(state.cursorCol + 1));
    changed = true;
  }
  while (ColumnOf(line, state.cursorCol, tab) < column) {
    ededit::RecordUndo(*buffer, &state, kUndoCharInserted);
    const char blank = ' ';
    // Leaving the loop on a refused insertion matters, since the column would otherwise never
    // grow. After a successful one the line record is looked up again instead of reusing the old
    // pointer.
    if (!ededit::InsertChars(*buffer, state.cursorLine, state.cursorCol, &blank, 1)) break;
    line = buffer->Lines().LineAt(state.cursorLine);
    ++state.cursorCol;
    changed = true;
  }
  if (changed) {
    buffer->NoteChange();
    state.cursorDisplayCol = pane->CursorColumn();
  }
}

void SetFlashWaiter(FlashWaiter waiter) { g_flashWaiter = std::move(waiter); }

void FlashPosition(cEditPane* pane, const sLineRec* line, uint16_t offset, DWORD ms) {
  if (!pane || !pane->Buffer() || !line || pane != cEditPane::Current() || !pane->Window()) return;
  uint32_t index = IndexOf(pane->Buffer()->Lines(), line);
  // Must come before the subtraction: the indexes are unsigned, and a line above the view would
  // wrap round to a huge row number.
  if (index < pane->TopLine()) return;
  uint32_t row = index - pane->TopLine();
  if (row >= static_cast<uint32_t>(std::max(1, pane->VisibleRows()))) return;
  int32_t column = ColumnOf(line, offset, pane->Buffer()->TabSize()) - pane->LeftColumn();
  if (column < 0 || column >= pane->VisibleColumns()) return;
  int cw = cEditPane::CharWidth(), lh = cEditPane::LineHeight();
  RECT cell{cEditPane::LeftMargin() + column * cw, static_cast<LONG>(row) * lh,
            cEditPane::LeftMargin() + (column + 1) * cw, static_cast<LONG>(row + 1) * lh};
  HDC dc = GetDC(pane->Window());
  // Inverting the same rectangle twice restores its pixels, so no repaint is needed afterwards;
  // the line and the view must already be drawn in their final state.
  InvertRect(dc, &cell);
  if (g_flashWaiter) {
    g_flashWaiter(pane, cell, ms);
  } else {
    // Polls the tick count; a tick count that stands still (virtual time) ends the wait after
    // the same time of the host's clock.
    DWORD start = GetTickCount();
    auto hostStart = std::chrono::steady_clock::now();
    while (GetTickCount() - start < ms &&
           std::chrono::steady_clock::now() - hostStart < std::chrono::milliseconds(ms)) {
    }
  }
  InvertRect(dc, &cell);
  ReleaseDC(pane->Window(), dc);
}

void TypeCloser(cEditPane* pane, char closer) {
  if (!pane || !pane->Buffer()) return;
  int32_t column = -1;
  sLineRec* openerLine = nullptr;
  uint16_t openerOffset = 0;
  // Typing over a marked block may take the opener's line away: then nothing flashes.
  bool hadBlock = pane->BlockMarked();
  bool found = FindOpener(pane, closer, &column, &openerLine, &openerOffset);
  cEditUndoList& undo = pane->Buffer()->Lines().Undo();
  uint32_t before = undo.RecordCount();
  if (found && closer == '}' && column >= 0) DoClosingBrace(pane, column);
  // The number of records DoClosingBrace added, which tells the code below how many older records
  // belong to the indentation.
  uint32_t indent = undo.RecordCount() - before;
  pane->TypeCharacter(closer);
  // TypeCharacter starts an undo group of its own. If four spaces were recorded under group 7 and
  // the brace under group 8, the four records are relabelled 8; UncountGroup then accounts for two
  // groups having become one. Nothing is merged when the typing left no record behind.
  if (indent && undo.RecordCount() > before + indent) {
    // The indentation and the brace are one action: one Undo takes both back.
    sUndoRec* r = undo.Newest();
    uint16_t typed = r->group;
    while (r && r->group == typed) r = r->older;
    uint16_t indented = r ? r->group : typed;
    uint32_t moved = 0;
    for (; r && moved < indent && r->group == indented; r = r->older, ++moved) r->group = typed;
    if (moved && indented != typed) undo.UncountGroup();
  }
  if (!found || hadBlock) return;
  // The pane is redrawn first, because FlashPosition works out the cell from the current top line
  // and left column and inverts what is on the screen.
  pane->Update();
  FlashPosition(pane, openerLine, openerOffset, kCloserFlashMs);
}

}  // namespace edmatch
