// Stand-in window-message names (msgnames_standin.h).
#include "sym/msgnames_standin.h"

#include <cstring>
#include <string>

namespace MsgNames {
namespace {
// Finds a message number by whole or partial name in a short table of common messages, each entry
// carrying its own number instead of deriving it from a range. Lookup copies the wanted
// characters, then scans the table from the top and answers with the first match. It has the same
// signature as the Lookup in msgnames.cpp, so one program can link only one of them.
struct MnEntry {
  const char* name;
  uint16_t number;
};
// The order decides partial matches: "PAINT" reaches WM_PAINT before WM_NCPAINT. With fewer names
// the answer can differ from the full table's: "SIZE" gives 5 here, but 4 there for WM_SIZEWAIT.
const MnEntry kMnTable[] = {
    {"WM_NULL", 0x0000},        {"WM_CREATE", 0x0001},      {"WM_DESTROY", 0x0002},
    {"WM_MOVE", 0x0003},        {"WM_SIZE", 0x0005},        {"WM_ACTIVATE", 0x0006},
    {"WM_SETFOCUS", 0x0007},    {"WM_KILLFOCUS", 0x0008},   {"WM_ENABLE", 0x000A},
    {"WM_SETTEXT", 0x000C},     {"WM_GETTEXT", 0x000D},     {"WM_PAINT", 0x000F},
    {"WM_CLOSE", 0x0010},       {"WM_QUIT", 0x0012},        {"WM_ERASEBKGND", 0x0014},
    {"WM_SHOWWINDOW", 0x0018},  {"WM_SETCURSOR", 0x0020},   {"WM_NCCREATE", 0x0081},
    {"WM_NCDESTROY", 0x0082},   {"WM_NCPAINT", 0x0085},     {"WM_KEYDOWN", 0x0100},
    {"WM_KEYUP", 0x0101},       {"WM_CHAR", 0x0102},        {"WM_INITDIALOG", 0x0110},
    {"WM_COMMAND", 0x0111},     {"WM_SYSCOMMAND", 0x0112},  {"WM_TIMER", 0x0113},
    {"WM_HSCROLL", 0x0114},     {"WM_VSCROLL", 0x0115},     {"WM_MOUSEMOVE", 0x0200},
    {"WM_LBUTTONDOWN", 0x0201}, {"WM_LBUTTONUP", 0x0202},   {"WM_RBUTTONDOWN", 0x0204},
    {"WM_RBUTTONUP", 0x0205},   {"WM_CUT", 0x0300},         {"WM_COPY", 0x0301},
    {"WM_PASTE", 0x0302},       {"WM_USER", 0x0400},
};
}  // namespace

bool Lookup(bool exact, int high, const char* name, uint16_t* number) {
  std::string want;
  // high is inclusive, so a negative value takes nothing and the search fails below.
  for (int i = 0; name && i <= high && name[i]; ++i) want += name[i];
  if (want.empty()) return false;
  for (const MnEntry& e : kMnTable) {
    bool match = exact ? want == e.name : std::strstr(e.name, want.c_str()) != nullptr;
    if (match) {
      *number = e.number;
      return true;
    }
  }
  return false;
}
}  // namespace MsgNames
