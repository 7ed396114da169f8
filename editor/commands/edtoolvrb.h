// The source editor's search and tool verbs bound to their commands: Find and Replace with their
// direct forms and the repeat searches, Goto Function, Goto Line, Write Block, the bookmarks, brace
// matching, pane switching, File Compare, Print, Stamp and Page Setup. Each table is added to the rows of its verb set (the pane's 204,
// the edit view's 205, the buffer manager's 206).
#pragma once

#include <vector>

#include "verbtset.h"

std::vector<sVerbHandler> SearchPaneVerbRows();
std::vector<sVerbHandler> SearchViewVerbRows();
// The pane's debugger commands (2127-2131, 2134-2139).
std::vector<sVerbHandler> DebugPaneVerbRows();
std::vector<sVerbHandler> SearchBufferVerbRows();
