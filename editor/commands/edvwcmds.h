// The source editor's edit commands: the Text verbs of the edit pane (motions, typing, deletions
// and undo on the current pane, with the block and marking rows of textverbs) and the edit-view
// verbs (Revert, Save, SaveAs and SaveAddAndParse through the source view, BufferOptions,
// InsertFile, NewWindow). The argument-taking BufferOptions runs directly from its fourteen values, or asks
// through the Current Buffer Options dialog and hands the values it chose to the macro recorder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "verbtset.h"

#include "edbuffer.h"  // kBufReadOnlySetByHand

// The fourteen values of BufferOptions, in the verb's argument order.
enum eBufferOptionValue : int {
  kBovTabWidth,
  kBovRightMargin,
  kBovWordWrap,
  kBovAutoIndent,
  kBovExpandTabs,
  kBovReadOnly,
  kBovKept,
  kBovReserved,
  kBovLanguage,
  kBovCheckDelimiters,
  kBovIndentAfterBrace,
  kBovCommentAlign,
  kBovCommentColumn,
  kBovCustomKeywords,
  kBovCount
};
struct sBufferOptionValues {
  int32_t v[kBovCount] = {};
};

// The buffer's options as the verb's values.
sBufferOptionValues GetBufferOptionValues(const cEditBuffer& buffer);
// Applies the values: tab width limited to 1..16, right margin to 1..512, the read-only and kept
// states (a changed read-only state raises kBufReadOnlySetByHand), the seven option flags (a
// flag of 2 leaves the buffer's own), the language with its keyword set (unknown ids leave the
// language), the comment column only with `applyColumn`; then repaints the buffer's panes.
void ApplyBufferOptionValues(cEditBuffer& buffer, const sBufferOptionValues& values, bool applyColumn);

// The file dialog InsertFile asks with (title "Insert File"): false when cancelled. By default
// the system's open dialog; the editor's file dialog or a test may put its own in place.
using InsertFileDialog = std::function<bool(std::string* chosen)>;
void SetInsertFileDialog(InsertFileDialog dialog);

// The handler tables of the pane verb set (RCDATA 204) and the edit-view verb set (RCDATA 205).
const sVerbHandler* EditorTextVerbHandlers();
const sVerbHandler* EditViewVerbHandlers();
