// The compiler's message table: texts by number and the warning-to-message table.
#pragma once

namespace kiln {
extern const char* const kMessages[195];
extern const unsigned char kWarToMsg[44];
const char* MessageText(int n, bool toolBuild);
}  // namespace kiln
