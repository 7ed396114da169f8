// The style tables of every kind of dialog element, in the order the script writer walks them.
#include "paneler/styles.h"

#include <cstdio>

namespace paneler {

// Turns the style word of a dialog element into the expression a resource script prints, such as
// "WS_CHILD | WS_TABSTOP", driven wholly by tables. Each table is walked from its first entry to
// the all-zero one that ends it, and a name that is printed takes its bits out of a shared
// remainder, so the order of entries decides who gets overlapping bits. StyleNames walks the
// kind's own table first, then on request this common one, and prints what is left in hexadecimal.
// An option group is a header followed by its members, of which at most one is printed.
const StyleTableEntry kCommonStyles[] = {
  {kStyleBit, 0x40000000U, "WS_CHILD", -1},
  {kStyleDefaultOn, 0x10000000U, "WS_VISIBLE", 12009},
  {kStyleBit, 0x08000000U, "WS_DISABLED", 12008},
  {kStyleBit, 0x00100000U, "WS_HSCROLL", 12038},
  {kStyleBit, 0x00200000U, "WS_VSCROLL", 12040},
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {kStyleBit, 0x00010000U, "WS_TABSTOP", 12011},
  {kStyleBit, 0x00020000U, "WS_GROUP", 12010},
  {0, 0, nullptr, 0},
};

// Walked without the common table, because 0x00010000 and 0x00020000 are the maximize and minimize
// boxes here but WS_TABSTOP and WS_GROUP there. WS_CAPTION (0x00C00000) has to stand before
// WS_BORDER, which is one of its two bits; the other way round a caption would print as WS_BORDER
// and leave 0x00400000 over. The closing group has the mask 0xC0000000: 0x80C80080 ends in
// WS_POPUP, and a style with both top bits clear ends in WS_OVERLAPPED.
const StyleTableEntry kDialogStyles[] = {
  {kStyleBit, 0x00000001U, "DS_ABSALIGN", 12083},
  {kStyleBit, 0x00000002U, "DS_SYSMODAL", 12006},
  {kStyleBit, 0x00000020U, "DS_LOCALEDIT", 12007},
  {kStyleBit, 0x00000080U, "DS_MODALFRAME", 0},
  {kStyleBit, 0x00000100U, "DS_NOIDLEMSG", 12005},
  {kStyleBit, 0x00000004U, "0x0004", 0},
  {kStyleBit, 0x00000200U, "DS_SETFOREGROUND", 12103},
  {kStyleBit, 0x00000008U, "DS_FIXEDSYS", 12104},
  {kStyleBit, 0x00000010U, "DS_NOFAILCREATE", 12105},
  {kStyleBit, 0x00000400U, "DS_CONTROL", 12106},
  {kStyleBit, 0x00000800U, "DS_CENTER", 12056},
  {kStyleBit, 0x00001000U, "DS_CENTERMOUSE", 12058},
  {kStyleBit, 0x00002000U, "DS_CONTEXTHELP", 12060},
  {kStyleBit, 0x04000000U, "WS_CLIPSIBLINGS", 12044},
  {kStyleBit, 0x02000000U, "WS_CLIPCHILDREN", 12046},
  {kStyleBit, 0x00C00000U, "WS_CAPTION", 0},
  {kStyleBit, 0x00800000U, "WS_BORDER", 0},
  {kStyleBit, 0x00040000U, "WS_THICKFRAME", 0},
  {kStyleBit, 0x00100000U, "WS_HSCROLL", 12038},
  {kStyleBit, 0x00200000U, "WS_VSCROLL", 12040},
  {kStyleBit, 0x00010000U, "WS_MAXIMIZEBOX", 12002},
  {kStyleBit, 0x00020000U, "WS_MINIMIZEBOX", 12001},
  {kStyleBit, 0x00080000U, "WS_SYSMENU", 12003},
  {kStyleBit, 0x10000000U, "WS_VISIBLE", 12009},
  {kStyleBit, 0x08000000U, "WS_DISABLED", 12008},
  {kStyleOptionGroup, 0x2F400001U, nullptr, 0},
  {kStyleMember, 0x40000000U, "WS_CHILD", 12064},
  {kStyleMember, 0x00000000U, "WS_OVERLAPPED", 12065},
  {kStyleMember, 0x80000000U, "WS_POPUP", 12067},
  {0, 0, nullptr, 0},
};

// Single bits without a group or a default-on entry, so the order here only sets the order of the
// names. A bit with no entry, such as 0x00000200, reaches the hexadecimal rest.
const StyleTableEntry kExStyles[] = {
  {kStyleBit, 0x00000001U, "WS_EX_DLGMODALFRAME", -1},
  {kStyleBit, 0x00000004U, "WS_EX_NOPARENTNOTIFY", -1},
  {kStyleBit, 0x00000008U, "WS_EX_TOPMOST", -1},
  {kStyleBit, 0x00000010U, "WS_EX_ACCEPTFILES", -1},
  {kStyleBit, 0x00000020U, "WS_EX_TRANSPARENT", -1},
  {0, 0, nullptr, 0},
};

// The members together give the mask 0x0F and are compared as whole numbers, so 7 is SS_BLACKFRAME
// although it contains the bits of SS_ICON (3). No member is 0: a type of 0 prints nothing, and
// 0x0E stays for the hexadecimal rest.
const StyleTableEntry kPictureStyles[] = {
  {kStyleOptionGroup, 0x2F3D0000U, nullptr, 0},
  {kStyleMember, 0x00000004U, "SS_BLACKRECT", 12080},
  {kStyleMember, 0x00000005U, "SS_GRAYRECT", 12081},
  {kStyleMember, 0x00000006U, "SS_WHITERECT", 12082},
  {kStyleMember, 0x00000007U, "SS_BLACKFRAME", 12077},
  {kStyleMember, 0x00000008U, "SS_GRAYFRAME", 12078},
  {kStyleMember, 0x00000009U, "SS_WHITEFRAME", 12079},
  {kStyleMember, 0x00000003U, "SS_ICON", 12084},
  {0, 0, nullptr, 0},
};

// The type group also has the mask 0x0F, but its zero member has a real name, so SS_LEFT is
// printed when the low four bits are clear.
const StyleTableEntry kStaticStyles[] = {
  {kStyleBit, 0x00000080U, "SS_NOPREFIX", 12014},
  {kStyleOptionGroup, 0x2F3C0000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "SS_LEFT", 12055},
  {kStyleMember, 0x00000001U, "SS_CENTER", 12056},
  {kStyleMember, 0x00000002U, "SS_RIGHT", 12057},
  {kStyleMember, 0x0000000CU, "SS_LEFTNOWORDWRAP", 12016},
  {kStyleMember, 0x0000000BU, "SS_SIMPLE", 12052},
  {0, 0, nullptr, 0},
};

// With the common table, 0x10810080 gives "ES_AUTOHSCROLL | ES_LEFT | WS_BORDER | WS_TABSTOP": the
// alignment group (mask 3) names the value 0 as well.
const StyleTableEntry kEditStyles[] = {
  {kStyleBit, 0x00000080U, "ES_AUTOHSCROLL", 12048},
  {kStyleBit, 0x00000040U, "ES_AUTOVSCROLL", 12049},
  {kStyleBit, 0x00000010U, "ES_LOWERCASE", 12050},
  {kStyleBit, 0x00000004U, "ES_MULTILINE", 12017},
  {kStyleBit, 0x00000100U, "ES_NOHIDESEL", 12059},
  {kStyleBit, 0x00000400U, "ES_OEMCONVERT", 12045},
  {kStyleBit, 0x00000020U, "ES_PASSWORD", 12018},
  {kStyleBit, 0x00000800U, "ES_READONLY", 12062},
  {kStyleBit, 0x00000008U, "ES_UPPERCASE", 12043},
  {kStyleBit, 0x00001000U, "ES_WANTRETURN", 12061},
  {kStyleOptionGroup, 0x2F3E0001U, nullptr, 0},
  {kStyleMember, 0x00000000U, "ES_LEFT", 12055},
  {kStyleMember, 0x00000001U, "ES_CENTER", 12056},
  {kStyleMember, 0x00000002U, "ES_RIGHT", 12057},
  {0, 0, nullptr, 0},
};

// The value 7 is matched only when all three low bits are set; a lower type number does not count
// as a group box.
const StyleTableEntry kGroupBoxStyles[] = {
  {kStyleBit, 0x00000007U, "BS_GROUPBOX", -1},
  {0, 0, nullptr, 0},
};

// BS_OWNERDRAW (0x0B) contains the bit of BS_DEFPUSHBUTTON (0x01) and must come first. In the
// reverse order 0x0B would print as BS_DEFPUSHBUTTON with 0x0000000A left over.
const StyleTableEntry kPushButtonStyles[] = {
  {kStyleBit, 0x0000000BU, "BS_OWNERDRAW", 0},
  {kStyleBit, 0x00000001U, "BS_DEFPUSHBUTTON", 12023},
  {0, 0, nullptr, 0},
};

// The types 5, 6 and 3 have two bits each and none contains another, so each exact value finds its
// own name whatever their order.
const StyleTableEntry kCheckBoxStyles[] = {
  {kStyleBit, 0x00000020U, "BS_LEFTTEXT", 12026},
  {kStyleBit, 0x00000005U, "BS_3STATE", 0},
  {kStyleBit, 0x00000006U, "BS_AUTO3STATE", 0},
  {kStyleBit, 0x00000003U, "BS_AUTOCHECKBOX", 0},
  {0, 0, nullptr, 0},
};

const StyleTableEntry kRadioButtonStyles[] = {
  {kStyleBit, 0x00000020U, "BS_LEFTTEXT", 12026},
  {kStyleBit, 0x00000009U, "BS_AUTORADIOBUTTON", 0},
  {0, 0, nullptr, 0},
};

// The two groups have the masks 0x30 and 0x808. Their members named "0" mark the value as known
// without printing it: 0x18 gives "LBS_OWNERDRAWFIXED | LBS_MULTIPLESEL", 0 gives no group name,
// and 0x30, which no member has, stays in hexadecimal.
const StyleTableEntry kListBoxStyles[] = {
  {kStyleBit, 0x00001000U, "LBS_DISABLENOSCROLL", 12066},
  {kStyleBit, 0x00000040U, "LBS_HASSTRINGS", 12012},
  {kStyleBit, 0x00000200U, "LBS_MULTICOLUMN", 12029},
  {kStyleBit, 0x00000100U, "LBS_NOINTEGRALHEIGHT", 12028},
  {kStyleBit, 0x00000004U, "LBS_NOREDRAW", 12042},
  {kStyleBit, 0x00000001U, "LBS_NOTIFY", 12032},
  {kStyleBit, 0x00000002U, "LBS_SORT", 12027},
  {kStyleBit, 0x00000080U, "LBS_USETABSTOPS", 12036},
  {kStyleBit, 0x00000400U, "LBS_WANTKEYBOARDINPUT", 12047},
  {kStyleOptionGroup, 0x2F3A0000U, nullptr, 0},
  {kStyleMember, 0x00000010U, "LBS_OWNERDRAWFIXED", 12035},
  {kStyleMember, 0x00000020U, "LBS_OWNERDRAWVARIABLE", 12051},
  {kStyleMember, 0x00000000U, "0", 12034},
  {kStyleOptionGroup, 0x2F3F0000U, nullptr, 0},
  {kStyleMember, 0x00000008U, "LBS_MULTIPLESEL", 12031},
  {kStyleMember, 0x00000800U, "LBS_EXTENDEDSEL", 12033},
  {kStyleMember, 0x00000000U, "0", 12030},
  {0, 0, nullptr, 0},
};

// The list type has to be a group, since 3 is a value of its own: as plain bits it would print
// CBS_SIMPLE | CBS_DROPDOWN instead of CBS_DROPDOWNLIST. That group has no zero member, so a type
// of 0 prints nothing.
const StyleTableEntry kComboBoxStyles[] = {
  {kStyleBit, 0x00000040U, "CBS_AUTOHSCROLL", 12048},
  {kStyleBit, 0x00000800U, "CBS_DISABLENOSCROLL", 12066},
  {kStyleBit, 0x00000200U, "CBS_HASSTRINGS", 12012},
  {kStyleBit, 0x00000400U, "CBS_NOINTEGRALHEIGHT", 12028},
  {kStyleBit, 0x00000080U, "CBS_OEMCONVERT", 12045},
  {kStyleBit, 0x00000100U, "CBS_SORT", 12027},
  {kStyleOptionGroup, 0x2F3A0000U, nullptr, 0},
  {kStyleMember, 0x00000010U, "CBS_OWNERDRAWFIXED", 12035},
  {kStyleMember, 0x00000020U, "CBS_OWNERDRAWVARIABLE", 12051},
  {kStyleMember, 0x00000000U, "0", 12034},
  {kStyleOptionGroup, 0x2F390000U, nullptr, 0},
  {kStyleMember, 0x00000001U, "CBS_SIMPLE", 12052},
  {kStyleMember, 0x00000002U, "CBS_DROPDOWN", 12053},
  {kStyleMember, 0x00000003U, "CBS_DROPDOWNLIST", 12054},
  {0, 0, nullptr, 0},
};

// The group stands before the plain bit, which puts the alignment first: a value of 3 gives
// "SBS_TOPALIGN | SBS_VERT".
const StyleTableEntry kVScrollStyles[] = {
  {kStyleOptionGroup, 0x2F3B0000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 12063},
  {kStyleMember, 0x00000002U, "SBS_TOPALIGN", 12055},
  {kStyleMember, 0x00000004U, "SBS_BOTTOMALIGN", 12057},
  {kStyleBit, 0x00000001U, "SBS_VERT", -1},
  {0, 0, nullptr, 0},
};

// SBS_HORZ has no bits, so its test succeeds for any style and the name is printed each time this
// table is walked.
const StyleTableEntry kHScrollStyles[] = {
  {kStyleOptionGroup, 0x2F3B0000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 12063},
  {kStyleMember, 0x00000002U, "SBS_LEFTALIGN", 12055},
  {kStyleMember, 0x00000004U, "SBS_RIGHTALIGN", 12057},
  {kStyleBit, 0x00000000U, "SBS_HORZ", -1},
  {0, 0, nullptr, 0},
};

// Names that are hexadecimal text go into the output as they stand, so the result is still an
// expression of numbers and names joined by "|".
const StyleTableEntry kAnimateStyles[] = {
  {kStyleBit, 0x00000001U, "0x0001", 12128},
  {kStyleBit, 0x00000002U, "0x0002", 12130},
  {kStyleBit, 0x00000004U, "0x0004", 12129},
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {0, 0, nullptr, 0},
};

const StyleTableEntry kTreeViewStyles[] = {
  {kStyleBit, 0x00000001U, "0x0001", 12130},
  {kStyleBit, 0x00000002U, "0x0002", 12131},
  {kStyleBit, 0x00000004U, "0x0004", 12132},
  {kStyleBit, 0x00000008U, "0x0008", 12133},
  {kStyleBit, 0x00000010U, "0x0010", 12134},
  {kStyleBit, 0x00000020U, "0x0020", 12136},
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {0, 0, nullptr, 0},
};

// WS_BORDER is in the common table too. This pass takes the bit out of the remainder first, so it
// is printed once, ahead of the common names.
const StyleTableEntry kHotKeyStyles[] = {
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {0, 0, nullptr, 0},
};

// The groups have the masks 0x0C and 0x02. When both are 0 neither prints anything, as both zero
// members are named "0".
const StyleTableEntry kTrackBarStyles[] = {
  {kStyleBit, 0x00000001U, "0x0001", 12137},
  {kStyleBit, 0x00000020U, "0x0020", 12138},
  {kStyleBit, 0x00000010U, "0x0010", 12139},
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {kStyleOptionGroup, 0x2F6D0000U, nullptr, 0},
  {kStyleMember, 0x00000008U, "0x0008", 13024},
  {kStyleMember, 0x00000004U, "0x0004", 13025},
  {kStyleMember, 0x00000000U, "0", 13026},
  {kStyleOptionGroup, 0x2F6E0000U, nullptr, 0},
  {kStyleMember, 0x00000002U, "0x0002", 13028},
  {kStyleMember, 0x00000000U, "0", 13027},
  {0, 0, nullptr, 0},
};

const StyleTableEntry kProgressStyles[] = {
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {0, 0, nullptr, 0},
};

// The second group shares its header value with the track bar's, but the zero member carries 13028
// here and 13027 there, so the rows cannot be copied from one table to the other.
const StyleTableEntry kUpDownStyles[] = {
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {kStyleBit, 0x00000020U, "0x0020", 12145},
  {kStyleBit, 0x00000010U, "0x0010", 12146},
  {kStyleBit, 0x00000002U, "0x0002", 12147},
  {kStyleBit, 0x00000001U, "0x0001", 12148},
  {kStyleBit, 0x00000080U, "0x0080", 12150},
  {kStyleOptionGroup, 0x2F700000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 13029},
  {kStyleMember, 0x00000004U, "0x0004", 13031},
  {kStyleMember, 0x00000008U, "0x0008", 13030},
  {kStyleOptionGroup, 0x2F6E0000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 13028},
  {kStyleMember, 0x00000040U, "0x0040", 13027},
  {0, 0, nullptr, 0},
};

// The plain entry of value 0 always matches and prints "0", so 0x10800000 gives "WS_BORDER | 0"
// with the common table. In the last group 0x0C00 needs a member of its own, because a group
// prints one name at most; that name is itself a two-part expression.
const StyleTableEntry kListViewStyles[] = {
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {kStyleBit, 0x00000100U, "0x0100", 12156},
  {kStyleBit, 0x00000004U, "0x0004", 12157},
  {kStyleBit, 0x00000040U, "0x0040", 12158},
  {kStyleBit, 0x00000080U, "0x0080", 12159},
  {kStyleBit, 0x00000200U, "0x0200", 12152},
  {kStyleBit, 0x00000000U, "0", 12160},
  {kStyleBit, 0x00002000U, "0x2000", 12161},
  {kStyleBit, 0x00004000U, "0x4000", 12153},
  {kStyleBit, 0x00008000U, "0x8000", 12154},
  {kStyleOptionGroup, 0x2F850000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 13043},
  {kStyleMember, 0x00000010U, "0x0010", 13044},
  {kStyleMember, 0x00000020U, "0x0020", 13045},
  {kStyleOptionGroup, 0x32E80000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 13033},
  {kStyleMember, 0x00000001U, "0x0001", 13036},
  {kStyleMember, 0x00000002U, "0x0002", 13034},
  {kStyleMember, 0x00000003U, "0x0003", 13035},
  {kStyleOptionGroup, 0x32ED0000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 13038},
  {kStyleMember, 0x00000800U, "0x0800", 13040},
  {kStyleMember, 0x00000400U, "0x400", 13039},
  {kStyleMember, 0x00000C00U, "0x800 |0x400", 13041},
  {0, 0, nullptr, 0},
};

// The second group's mask is 0x9000, two bits that are not neighbours. A style with both set
// matches no member and stays in the remainder.
const StyleTableEntry kTabControlStyles[] = {
  {kStyleBit, 0x00800000U, "WS_BORDER", 12037},
  {kStyleBit, 0x00000100U, "0x0100", 12166},
  {kStyleBit, 0x00004000U, "0x4000", 12167},
  {kStyleBit, 0x00000040U, "0x0040", 12168},
  {kStyleBit, 0x00000200U, "0x0200", 12169},
  {kStyleBit, 0x00002000U, "0x2000", 12170},
  {kStyleBit, 0x00000010U, "0x0010", 12171},
  {kStyleBit, 0x00000020U, "0x0020", 12172},
  {kStyleOptionGroup, 0x32F60000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 13047},
  {kStyleMember, 0x00000400U, "0x0400", 13048},
  {kStyleMember, 0x00000800U, "0x0800", 13049},
  {kStyleOptionGroup, 0x32FA0000U, nullptr, 0},
  {kStyleMember, 0x00000000U, "0", 13051},
  {kStyleMember, 0x00001000U, "0x1000", 13052},
  {kStyleMember, 0x00008000U, "0x8000", 13053},
  {0, 0, nullptr, 0},
};

// Only the end marker: a style walked here keeps all its bits for the common table and the
// hexadecimal rest, as 0x10004000 gives "0x00004000".
const StyleTableEntry kUserStyles[] = {
  {0, 0, nullptr, 0},
};

const StyleTableEntry kCustomStyles[] = {
  {0, 0, nullptr, 0},
};

// Derives a group's mask from the members that follow its header, so a new member widens the mask
// by itself. The count ends at the first entry of another kind, which the end marker guarantees.
// The header's own bits are not part of the mask; their high word is a number such as 12090, not a
// style.
int GetGroupMask(const StyleTableEntry* header, uint32_t& mask, bool& holdsZero) {
  mask = 0;
  holdsZero = false;
  int count = 0;
  for (const StyleTableEntry* e = header + 1; e->kind == kStyleMember; ++e, ++count) {
    mask |= e->bits;
    if (e->bits == 0) holdsZero = true;
  }
  return count;
}

namespace {

// The flag, not the length of the string, decides on the separator, and it is carried from table
// to table so that names of the common table join on correctly.
void Join(std::string& out, bool& written, const char* text) {
  if (written) out += " | ";
  out += text;
  written = true;
}

}  // namespace

// Appends the names of one table and removes their bits from the remainder, which the caller
// passes on to the next table. What no entry recognises is left in it untouched.
void WriteNamesFromTable(std::string& out, uint32_t& remaining, const StyleTableEntry* table, bool& written) {
  for (const StyleTableEntry* e = table; e->kind != 0; ++e) {
    switch (e->kind) {
      case kStyleBit:
        // All bits of the entry must still be there, so an entry of several bits never matches in
        // part, and one of value 0 always matches.
        if ((remaining & e->bits) == e->bits) {
          Join(out, written, e->name);
          remaining &= ~e->bits;
        }
        break;
      case kStyleDefaultOn:
        // Only the absence of a default-on style is worth printing: without 0x10000000 the script
        // gets "NOT WS_VISIBLE".
        if ((remaining & e->bits) != e->bits) {
          if (written) out += " | ";
          out += "NOT ";
          out += e->name;
          written = true;
        }
        // Cleared in both cases, or a visible element would end with 0x10000000 in its hexadecimal
        // rest.
        remaining &= ~e->bits;
        break;
      case kStyleRadioGroup:
      case kStyleOptionGroup: {
        uint32_t mask;
        bool holdsZero;
        int count = GetGroupMask(e, mask, holdsZero);
        uint32_t value = remaining & mask;
        for (int i = 1; i <= count; ++i) {
          const StyleTableEntry& m = e[i];
          // The whole group value must be equal. With the mask 0x30 the value 0x30 matches neither
          // 0x10 nor 0x20, so the bits stay and are printed as a number instead of vanishing.
          if (m.bits != value) continue;
          if (std::string_view(m.name) != "0") Join(out, written, m.name);
          remaining &= ~mask;
          break;
        }
        // Lands on the last member; the loop's own step then moves to the entry after the group. A
        // group without members adds 0.
        e += count;
        break;
      }
      default:
        break;
    }
  }
}

// The kind's table goes first because it gives control-specific names and order; the common table
// sees only the bits that are left.
std::string StyleNames(uint32_t style, const StyleTableEntry* table, bool useCommon) {
  std::string out;
  uint32_t remaining = style;
  bool written = false;
  WriteNamesFromTable(out, remaining, table, written);
  if (useCommon) WriteNamesFromTable(out, remaining, kCommonStyles, written);
  if (remaining) {
    char buf[16];
    // The text is ten characters and a terminator, which fits the buffer; the cast matches the "l"
    // of the format on platforms where uint32_t is not a long.
    std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(remaining));
    Join(out, written, buf);
  } else if (!written) {
    // Keeps the script's style field from being empty: a visible push button of type 0 gives "0",
    // since WS_VISIBLE is implied.
    out = "0";
  }
  return out;
}

// For example 0x00000209 gives "WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | 0x00000200".
std::string ExStyleNames(uint32_t exStyle) { return StyleNames(exStyle, kExStyles, false); }

}  // namespace paneler
