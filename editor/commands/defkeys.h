// The standard key bindings the environment ships in its default key file: the editing keys
// (Return, Backspace, Delete, Tab, Insert), the cursor keys with and without Shift and Ctrl, Home,
// End, Page Up and Page Down, the clipboard and undo keys, the search keys and F9 (the breakpoint
// on the caret's line while debugging), each bound to the text verb that does its work. The
// bindings name their verbs by category and name; the verb tables say which verb that is and
// which key set takes it.
#pragma once

#include <string>
#include <vector>

#include "keyset.h"

class cKeyBindingManager;

struct sStandardBinding {
  tKeySequence keys;
  const char* category;
  const char* verb;
};

// The table, in the order the file lists the bindings.
const std::vector<sStandardBinding>& StandardKeyBindings();

// Binds every entry of the table in the manager's key sets, finding each verb in the verb tables
// that are loaded (cVerbSet::First() on); false with a message naming the first entry whose verb
// is missing or whose category differs from the table's.
bool BindStandardKeys(cKeyBindingManager& keys, std::string* error);
