// The Text verbs that pass straight on to the current edit pane: their rows of the source
// editor's verb handler table. The block's clipboard operations, the marking modes, case changes,
// line copies, indenting, tab conversion, SwapMark, the deletions of a line, of the rest of a
// line and of words, splitting a line, the tab motions, the word-wrap switch, the alignment of a
// line comment and the reflow of a paragraph act on the edit pane; showing tabs and the exclusive select mode still reach the stand-in pane until the edit
// pane offers them.
#pragma once

#include "verbtset.h"

// Rows {verb id, execute, state}, ended by verb id 0.
const sVerbHandler* TextPaneVerbHandlers();
