// The window-message name table and its ranges of message numbers.
#include "sym/msgnames.h"

#include <cstdio>
#include <cstring>

namespace MsgNames {
namespace {

// The names, in the order the ranges below index them (at most 20 characters each).
const char* const kMnNames[181] = {
    "WM_NULL", "WM_CREATE", "WM_DESTROY", "WM_MOVE", "WM_SIZEWAIT", "WM_SIZE", "WM_ACTIVATE",
    "WM_SETFOCUS", "WM_KILLFOCUS", "WM_SETVISIBLE", "WM_ENABLE", "WM_SETREDRAW", "WM_SETTEXT",
    "WM_GETTEXT", "WM_GETTEXTLENGTH", "WM_PAINT", "WM_CLOSE", "WM_QUERYENDSESSION", "WM_QUIT",
    "WM_QUERYOPEN", "WM_ERASEBKGND", "WM_SYSCOLORCHANGE", "WM_ENDSESSION", "WM_SYSTEMERROR",
    "WM_SHOWWINDOW", "WM_CTLCOLOR", "WM_WININICHANGE", "WM_DEVMODECHANGE", "WM_ACTIVATEAPP",
    "WM_FONTCHANGE", "WM_TIMECHANGE", "WM_CANCELMODE", "WM_SETCURSOR", "WM_MOUSEACTIVATE",
    "WM_CHILDACTIVATE", "WM_QUEUESYNC", "WM_GETMINMAXINFO", "WM_???? 0x0025", "WM_PAINTICON",
    "WM_ICONERASEBKGND", "WM_NEXTDLGCTL", "WM_???? 0x0029", "WM_SPOOLERSTATUS", "WM_DRAWITEM",
    "WM_MEASUREITEM", "WM_DELETEITEM", "WM_VKEYTOITEM", "WM_CHARTOITEM", "WM_SETFONT", "WM_GETFONT",
    "WM_???? 0x0032", "WM_???? 0x0033", "WM_???? 0x0034", "WM_ISACTIVEICON", "WM_???? 0x0036",
    "WM_QUERYDRAGICON", "WM_???? 0x0038", "WM_COMPAREITEM", "WM_???? 0x003A", "WM_???? 0x003B",
    "WM_???? 0x003C", "WM_???? 0x003D", "WM_???? 0x003E", "WM_???? 0x003F", "WM_???? 0x0040",
    "WM_COMPACTING", "WM_NCCREATE", "WM_NCDESTROY", "WM_NCCALCSIZE", "WM_NCHITTEST", "WM_NCPAINT",
    "WM_NCACTIVATE", "WM_GETDLGCODE", "WM_SYNCPAINT", "WM_NCMOUSEMOVE", "WM_NCLBUTTONDOWN",
    "WM_NCLBUTTONUP", "WM_NCLBUTTONDBLCLK", "WM_NCRBUTTONDOWN", "WM_NCRBUTTONUP",
    "WM_NCRBUTTONDBLCLK", "WM_NCMBUTTONDOWN", "WM_NCMBUTTONUP", "WM_NCMBUTTONDBLCLK", "WM_KEYDOWN",
    "WM_KEYUP", "WM_CHAR", "WM_DEADCHAR", "WM_SYSKEYDOWN", "WM_SYSKEYUP", "WM_SYSCHAR",
    "WM_SYSDEADCHAR", "WM_KEYLAST", "WM_INITDIALOG", "WM_COMMAND", "WM_SYSCOMMAND", "WM_TIMER",
    "WM_HSCROLL", "WM_VSCROLL", "WM_INITMENU", "WM_INITMENUPOPUP", "WM_???? 0x0118",
    "WM_???? 0x0119", "WM_???? 0x011A", "WM_???? 0x011B", "WM_???? 0x011C", "WM_???? 0x011D",
    "WM_???? 0x011E", "WM_MENUSELECT", "WM_MENUCHAR", "WM_ENTERIDLE", "WM_MOUSEMOVE",
    "WM_LBUTTONDOWN", "WM_LBUTTONUP", "WM_LBUTTONDBLCLK", "WM_RBUTTONDOWN", "WM_RBUTTONUP",
    "WM_RBUTTONDBLCLK", "WM_MBUTTONDOWN", "WM_MBUTTONUP", "WM_MBUTTONDBLCLK", "WM_PARENTNOTIFY",
    "WM_ENTERMENULOOP", "WM_EXITMENULOOP", "WM_???? 0x0213", "WM_???? 0x0214", "WM_???? 0x0215",
    "WM_???? 0x0216", "WM_???? 0x0217", "WM_???? 0x0218", "WM_???? 0x0219", "WM_???? 0x021A",
    "WM_???? 0x021B", "WM_???? 0x021C", "WM_???? 0x021D", "WM_???? 0x021E", "WM_???? 0x021F",
    "WM_MDICREATE", "WM_MDIDESTROY", "WM_MDIACTIVATE", "WM_MDIRESTORE", "WM_MDINEXT",
    "WM_MDIMAXIMIZE", "WM_MDITILE", "WM_MDICASCADE", "WM_MDIICONARRAN", "WM_MDIGETACTIVE",
    "WM_???? 0x022A", "WM_???? 0x022B", "WM_???? 0x022C", "WM_???? 0x022D", "WM_???? 0x022E",
    "WM_???? 0x022F", "WM_MDISETMENU", "WM_CUT", "WM_COPY", "WM_PASTE", "WM_CLEAR", "WM_UNDO",
    "WM_RENDERFORMAT", "WM_RENDERALLFORMATS", "WM_DESTROYCLIPBOARD", "WM_DRAWCLIPBOARD",
    "WM_PAINTCLIPBOARD", "WM_VSCROLLCLIPBOARD", "WM_SIZECLIPBOARD", "WM_ASKCBFORMATNAME",
    "WM_CHANGECBCHAIN", "WM_HSCROLLCLIPBOARD", "WM_QUERYNEWPALETTE", "WM_PALETTEISCHANGING",
    "WM_PALETTECHANGED", "WM_DDE_INITIATE", "WM_DDE_TERMINATE", "WM_DDE_ADVISE", "WM_DDE_UNADVISE",
    "WM_DDE_ACK", "WM_DDE_DATA", "WM_DDE_REQUEST", "WM_DDE_POKE", "WM_DDE_EXECUTE",
};

// A run of consecutive messages and the names that belong to them, one each.
struct MnRange {
  uint8_t category;
  // Both ends are inclusive. A range must span as many messages as names, because GetName and
  // Lookup convert between the two by plain offset: 129 to 136 is eight messages, and 66 to 73 is
  // eight names.
  uint16_t firstMessage, lastMessage;
  // Indexes into kMnNames. Eight bits reach index 255, and the last name now sits at 180.
  uint8_t firstName, lastName;
};
// The ranges ascend and don't overlap, and their name indexes run on without a hole. Inserting a
// name therefore shifts firstName and lastName of every later range. Numbers between ranges, such
// as 66 to 128, have no name.
const MnRange kMnRanges[] = {
    {1, 0, 65, 0, 65},       {7, 129, 136, 66, 73},   {7, 160, 169, 74, 83},  {2, 256, 264, 84, 92},
    {3, 272, 289, 93, 110},  {0, 512, 521, 111, 120}, {3, 528, 560, 121, 153}, {4, 768, 782, 154, 168},
    {1, 783, 785, 169, 171}, {5, 992, 1000, 172, 180},
};
// Numbers below this one go through the ranges. This one and those above it are named by their
// distance from it.
constexpr uint16_t kMnUser = 1024;

}  // namespace

// Replaces *out with the table name, a "#" and four hex digits for a number in a gap, or
// "WM_USER+" and the hex distance, then cuts the result to len characters.
void GetName(uint16_t message, size_t len, std::string* out) {
  char text[24];
  const char* name = nullptr;
  if (message < kMnUser) {
    for (const MnRange& r : kMnRanges) {
      if (message >= r.firstMessage && message <= r.lastMessage) {
        // Message 133 lies in the range starting at 129 with name 66, so it takes name 66 + 4 =
        // 70, "WM_NCPAINT".
        name = kMnNames[r.firstName + (message - r.firstMessage)];
        break;
      }
    }
    if (!name) std::snprintf(text, sizeof text, "#%04X", unsigned(message));
  } else if (message == kMnUser) {
    name = "WM_USER";
  } else {
    // The longest text is 12 characters, as in "WM_USER+FBFF" for 0xFFFF, so it fits the buffer
    // with its terminator.
    std::snprintf(text, sizeof text, "WM_USER+%04X", unsigned(message - kMnUser));
  }
  // A null name means that one of the snprintf calls filled text; otherwise text is uninitialised
  // and must not be read.
  out->assign(name ? name : text);
  if (out->size() > len) out->resize(len);
}

// The reverse of GetName for table names only: "WM_USER" and the "#" forms are not found. Matching
// is case-sensitive, and *number is written only on success.
bool Lookup(bool exact, int high, const char* name, uint16_t* number) {
  std::string want;
  // high is the index of the last character to use, not a length: 7 takes up to eight characters.
  // A null name or a negative high leaves want empty.
  for (int i = 0; name && i <= high && name[i]; ++i) want += name[i];
  // strstr finds an empty string in any name, so without this test an empty partial search would
  // answer message 0.
  if (want.empty()) return false;
  for (const MnRange& r : kMnRanges) {
    for (int k = r.firstName; k <= r.lastName; ++k) {
      const char* n = kMnNames[k];
      // A partial name may match anywhere, and the lowest message number wins because the ranges
      // ascend: "PAINT" gives 15 for WM_PAINT, not 38 for WM_PAINTICON.
      if (exact ? want == n : std::strstr(n, want.c_str()) != nullptr) {
        *number = uint16_t(k - r.firstName + r.firstMessage);
        return true;
      }
    }
  }
  return false;
}

}  // namespace MsgNames
