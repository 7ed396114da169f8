// Brace and conditional matching: the partner of a bracket (string and character literals
// skipped, comments not known, so brackets inside comments count) or of a preprocessor
// conditional line (#if/#ifdef/#ifndef, #elif, #else, #endif, nesting kept), for the
// MatchDelimiter command; and for typing, the opener of a typed closer, which re-indents a typed
// "}" to its opener's line and flashes the opener.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "udeline.h"

class cEditPane;

namespace edmatch {

// Directive classes of a line.
constexpr int kNotConditional = 0;
constexpr int kCondIf = 1;  // #if, #ifdef, #ifndef
constexpr int kCondElif = 2;
constexpr int kCondElse = 4;
constexpr int kCondEndif = 8;

// How long the opener of a typed closer flashes, in milliseconds.
constexpr DWORD kCloserFlashMs = 60;

// The quote character of the literal an offset of a line stands in ('"' or '\''), or 0: the line
// is scanned from its start; a quote opens a literal when none is open and closes the open one of
// the same character, except right after a backslash (a run of backslashes counts like one).
char InLiteral(const sLineRec* line, uint16_t offset);
// The offset of the '#' that starts a directive line (after blanks and tabs), or -1.
int DirectiveOffset(const sLineRec* line);
// The conditional class of a line: "#" straight followed by if/ifdef/ifndef, elif, else or endif
// (case-sensitive); anything else is 0.
int ClassifyLine(const sLineRec* line);

// The MatchDelimiter command on a pane: from a bracket (under the cursor, or just before it) to
// its partner, else from a conditional line to the next one of its level. Answers whether the
// cursor moved; "No match found." in the message field when the walk reached the buffer's edge.
bool MatchDelimiter(cEditPane* pane);

// The opener of a closer ('}', ')' or ']') about to be typed at the pane's cursor. Answers false
// silently with word wrap on, inside a literal or for another character; false with an MB_OK beep
// and "No matching (" (the opener) when there is none. Found: *openerLine / *openerOffset give
// the opener and, for '}', *indentColumn the column of the first non-blank of the opener's line
// (otherwise it is left alone). The cursor ends where it began.
bool FindOpener(cEditPane* pane, char closer, int32_t* indentColumn, sLineRec** openerLine, uint16_t* openerOffset);

// Indents a "}" about to be typed on an otherwise blank cursor line to a column: blanks are taken
// away or spaces typed (one undo group); nothing while a block is marked or on a line with text.
void DoClosingBrace(cEditPane* pane, int32_t column);

// Inverts the character cell of a position in the pane for a while and back; nothing when the
// position is not on the visible rows and columns.
void FlashPosition(cEditPane* pane, const sLineRec* line, uint16_t offset, DWORD ms);

// Typing a closer with "&Check Delimiters" on: looks for the opener, re-indents a "}", types the
// character, updates the pane and flashes the opener. The character is typed in every case.
void TypeCloser(cEditPane* pane, char closer);

// What the flash does while the cell is inverted: by default it polls the tick count for the
// duration. A test puts its own in place (null: back to the default).
using FlashWaiter = std::function<void(cEditPane* pane, const RECT& cell, DWORD ms)>;
void SetFlashWaiter(FlashWaiter waiter);

}  // namespace edmatch
