// Stand-in for the window-message name table until the message spy's name module is built: the
// common window messages by name and number.
#pragma once

#include <cstdint>

namespace MsgNames {
// The number of a window-message name (the characters up to index high). Exact: the whole name
// must match; otherwise a name containing the text matches. The first match in table order wins.
bool Lookup(bool exact, int high, const char* name, uint16_t* number);
}  // namespace MsgNames
