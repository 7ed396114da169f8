// The compiler's numbered message texts and the warning table.
#include "messages.h"

namespace kiln {

// Expands the lists of messages.h into the text array and the warning-to-message table, and looks
// both up with range checks.
const char* const kMessages[MessageCount] = {
#define KILN_MESSAGE_TEXT(name, text) text,
    KILN_MESSAGES(KILN_MESSAGE_TEXT)
#undef KILN_MESSAGE_TEXT
};

namespace {
struct WarningTable {
  unsigned char msg[kWarningCount] = {};
  constexpr WarningTable() {
#define KILN_WARNING_ENTRY(name, number) msg[number] = Msg##name;
    KILN_WARNINGS(KILN_WARNING_ENTRY)
#undef KILN_WARNING_ENTRY
  }
};
// The table stores message numbers as unsigned char, so 255 is the highest it can hold.
static_assert(MessageCount <= 256, "message numbers fit the warning table");
constexpr WarningTable kWarnings;
}  // namespace

// Numbers without a row stay 0 from the initializer.
int WarningMessage(int warnum) { return warnum < 0 || warnum >= kWarningCount ? 0 : kWarnings.msg[warnum]; }

const char* MessageText(int n, bool toolBuild) {
  // These two wordings replace the table's text for tool builds only.
  if (toolBuild && n == MsgExpectedFileVersion) return "expected integers seperated by commas to follow FILEVERSION keyword";
  if (toolBuild && n == MsgExpectedProductVersion) return "expected integers seperated by commas to follow PRODUCTVERSION keyword";
  if (n < 0 || n >= MessageCount) return "";
  return kMessages[n];
}

}  // namespace kiln
