// Blocks of an edit buffer: stream, line and column blocks, their text as it goes to the
// clipboard (CR LF line ends; every line of a column block ends with one), their size, and the
// clipboard commands with the editor's private format, which carries the select mode so that a
// copied column block pastes back column-wise while other programs' text pastes as a stream.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ededit.h"

// A normalised block: start before end. Stream and line blocks give byte offsets; a column
// block gives display columns (tabs expanded with the buffer's tab size).
struct sEditBlock {
  uint32_t startLine = 0;
  uint16_t startCol = 0;
  uint32_t endLine = 0;
  uint16_t endCol = 0;
  int32_t mode = kSelectStream;
};

namespace edblock {

// The name the private clipboard format is registered under, and its id.
constexpr const char* kClipFormatName = "PilvoEditClippingFormats";
UINT PrivateClipFormat();

// The byte offset of a display column on a line.
uint16_t ColumnToOffset(const sLineRec* line, uint32_t column, uint32_t tabSize);
// The block's text, and its exact length; virtualCursor pads column pieces to the full width.
std::string GetBlockText(cEditBuffer& buffer, const sEditBlock& block, bool virtualCursor = false);
uint32_t BlockSize(cEditBuffer& buffer, const sEditBlock& block, bool virtualCursor = false);
// Copies the block to the clipboard (CF_TEXT and the private format); null block: "No block
// marked" in the pane's message field. Answers the size copied with its terminating zero, 0 when
// nothing was copied.
uint32_t CopyBlock(cEditBuffer& buffer, const sEditBlock* block, HWND owner);
// Inserts text at the pane's cursor: kind 3 as lines, 4 as columns, anything else as a stream.
bool InsertText(cEditBuffer& buffer, cEditPaneState* pane, const std::string& text, int kind);
// Pastes the clipboard's text at the pane's cursor in the kind the private format gives.
bool Paste(cEditBuffer& buffer, cEditPaneState* pane, HWND owner);

}  // namespace edblock
