// The Text verbs that pass straight on to the current edit pane: their rows of the source
// editor's verb handler table. The block's clipboard operations and the marking modes act on the
// edit pane; the rest still reach the stand-in pane until the edit pane offers them.
#pragma once

#include "verbtset.h"

// Rows {verb id, execute, state}, ended by verb id 0.
const sVerbHandler* TextPaneVerbHandlers();
