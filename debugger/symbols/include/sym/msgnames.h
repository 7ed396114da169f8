// Window-message names: the name of a message number (the message spy, breakpoints on messages)
// and the number of a name or of part of one (expressions).
#pragma once

#include <cstdint>
#include <string>

namespace MsgNames {
// The name of a message: a name of the table for the numbers it covers ("WM_???? 0x0025" for the
// gaps it names so), "WM_USER" and "WM_USER+0006" from 1024 on, else "#" and 4 hexadecimal digits.
// At most len characters of it go into out.
void GetName(uint16_t message, size_t len, std::string* out);
// The number of a name (the characters up to index high). Exact: the whole name must match;
// otherwise a name containing the text matches. The first match in table order wins; user
// messages have no name in the table.
bool Lookup(bool exact, int high, const char* name, uint16_t* number);
}  // namespace MsgNames
