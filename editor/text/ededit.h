// Editing an edit buffer by line index and column: the character, line and stream primitives
// that typing, blocks and undo use, the pane state they read and move, recording of undo records
// and undoing by groups.
#pragma once

#include <cstdint>
#include <string>

#include "edbuffer.h"

// Select modes of a pane: none (a block marked without a mode, by Shift and a motion or click,
// is a stream block like the normal mode's), normal and exclusive stream blocks, lines, columns.
constexpr int32_t kSelectStream = 0;
constexpr int32_t kSelectNormal = 1;
constexpr int32_t kSelectExclusive = 2;
constexpr int32_t kSelectLine = 3;
constexpr int32_t kSelectColumn = 4;

// The cursor and selection of one pane, as editing and undo see them.
struct cEditPaneState {
  uint32_t cursorLine = 0;
  uint16_t cursorCol = 0;
  int32_t cursorDisplayCol = 0;
  bool displayStale = false;
  bool hasAnchor = false;
  uint32_t anchorLine = 0;
  uint16_t anchorCol = 0;
  int32_t anchorDisplayCol = 0;
  bool selectionShown = false;
  int32_t selectMode = kSelectStream;
  // Set when a select mode was toggled on with Brief-compatible selection: motions then extend
  // the block and only a forced unmark removes it.
  bool sticky = false;
  // Bit 0: this pane switched the editor-wide virtual cursor on when it entered the column mode.
  uint32_t modeFlags = 0;
  bool caretOn = true;
  // Set while the pane keeps a position saved for a reload: nothing is recorded then.
  bool holdsReloadPosition = false;
};

namespace ededit {

// The line at an index, or null.
sLineRec* Line(cEditBuffer& buffer, uint32_t index);

// Primitives; each answers false and changes nothing when the edit would take a line past
// 65535 bytes ("Line too long" in the pane's message field) or memory ran out. A column past
// the end of a line is reached by padding the line with spaces.
bool InsertChars(cEditBuffer& buffer, uint32_t line, uint16_t col, const char* text, uint32_t n);
bool SplitLine(cEditBuffer& buffer, uint32_t line, uint16_t col);
bool JoinWithNext(cEditBuffer& buffer, uint32_t line);
bool Overwrite(cEditBuffer& buffer, uint32_t line, uint16_t col, char c);
// Inserts text whose lines are separated by '\n' as a stream; *endLine/*endCol receive the
// position after it.
bool InsertStream(cEditBuffer& buffer, uint32_t line, uint16_t col, const std::string& text, uint32_t* endLine = nullptr,
                  uint16_t* endCol = nullptr);
// Inserts each '\n'-separated piece at the same column of successive lines.
bool InsertColumn(cEditBuffer& buffer, uint32_t line, uint16_t col, const std::string& text);
// Deletes count characters forward, a line end counting as one; stops at the end of the buffer.
void DeleteForward(cEditBuffer& buffer, uint32_t line, uint16_t col, uint32_t count);
// The text of count characters forward ('\n' for each line end).
std::string TextForward(cEditBuffer& buffer, uint32_t line, uint16_t col, uint32_t count);

// Records one change made by the pane (kind 0 empties the list).
void RecordUndo(cEditBuffer& buffer, const cEditPaneState* pane, uint32_t kind, const char* text = nullptr,
                uint32_t textLength = 0, uint32_t extra = 0);
// Undoes the newest group / record.
void UndoGroup(cEditBuffer& buffer, cEditPaneState* pane);
void UndoRecord(cEditBuffer& buffer, cEditPaneState* pane);

// User actions with their undo records, each starting a new group: a typed character, Enter, the
// Delete key and Backspace at the pane's cursor.
bool TypeChar(cEditBuffer& buffer, cEditPaneState* pane, char c);
bool Enter(cEditBuffer& buffer, cEditPaneState* pane);
bool DeleteChar(cEditBuffer& buffer, cEditPaneState* pane);
bool Backspace(cEditBuffer& buffer, cEditPaneState* pane);

}  // namespace ededit
