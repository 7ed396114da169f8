// The Text verbs that pass straight on to the current edit pane: their rows of the source
// editor's verb handler table.
#pragma once

#include "verbtset.h"

// Rows {verb id, execute, state}, ended by verb id 0.
const sVerbHandler* TextPaneVerbHandlers();
