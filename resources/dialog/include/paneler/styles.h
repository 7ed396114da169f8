// Window-style knowledge of the dialog editor as data: one table per kind of element, each entry a
// bit or a group of values with its resource-script name and the property-page control that
// stands for it. The script writer prints style names from these tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paneler {

enum StyleEntryKind : uint32_t {
  kStyleBit = 1,          // independent bit(s): applies when all its bits are set
  kStyleRadioGroup = 2,   // header of a group of exclusive values shown as radio buttons
  kStyleOptionGroup = 3,  // header of a group shown as an option combo box
  kStyleMember = 4,       // one value of the group above
  kStyleDefaultOn = 5,    // a bit normally set: printed as "NOT name" when clear
};

// A table ends with an all-zero entry. A group header keeps its combo box id in the high word of
// `bits` and an "optional" flag in the low word.
struct StyleTableEntry {
  uint32_t kind;
  uint32_t bits;
  const char* name;
  int32_t page;
};

extern const StyleTableEntry kCommonStyles[];
extern const StyleTableEntry kExStyles[];
extern const StyleTableEntry kDialogStyles[];
extern const StyleTableEntry kPictureStyles[];
extern const StyleTableEntry kStaticStyles[];
extern const StyleTableEntry kEditStyles[];
extern const StyleTableEntry kGroupBoxStyles[];
extern const StyleTableEntry kPushButtonStyles[];
extern const StyleTableEntry kCheckBoxStyles[];
extern const StyleTableEntry kRadioButtonStyles[];
extern const StyleTableEntry kListBoxStyles[];
extern const StyleTableEntry kComboBoxStyles[];
extern const StyleTableEntry kVScrollStyles[];
extern const StyleTableEntry kHScrollStyles[];
extern const StyleTableEntry kAnimateStyles[];
extern const StyleTableEntry kTreeViewStyles[];
extern const StyleTableEntry kHotKeyStyles[];
extern const StyleTableEntry kTrackBarStyles[];
extern const StyleTableEntry kProgressStyles[];
extern const StyleTableEntry kUpDownStyles[];
extern const StyleTableEntry kListViewStyles[];
extern const StyleTableEntry kTabControlStyles[];
extern const StyleTableEntry kUserStyles[];
extern const StyleTableEntry kCustomStyles[];

// The mask of the group whose header is `header` (the OR of its members' values); `holdsZero` is
// set when a member's value is 0. Answers the number of members.
int GetGroupMask(const StyleTableEntry* header, uint32_t& mask, bool& holdsZero);

// Appends the names of the bits of `remaining` that `table` names to `out`, joined by " | ", and
// takes them out of `remaining`; `written` tells whether anything was written before and after.
// A default-on entry is printed "NOT name" only when its bit is clear; a group member named "0"
// is not printed; a group value that no member names stays in `remaining`.
void WriteNamesFromTable(std::string& out, uint32_t& remaining, const StyleTableEntry* table, bool& written);

// The whole style field: the kind's table, then (with `useCommon`) the common window styles, then
// the rest as one "0x%08lX"; "0" when nothing was written and nothing remains.
std::string StyleNames(uint32_t style, const StyleTableEntry* table, bool useCommon);
// The extended styles: the same walk over the extended-style table.
std::string ExStyleNames(uint32_t exStyle);

}  // namespace paneler

namespace paneler {

class CControlTemplate;

// What a property page shows of an element's styles: each check box with its state, and each
// option combo box with the item it selects.
struct PageCheck {
  int id;
  bool checked;
  bool enabled;
};
struct PageChoice {
  int comboId;
  int itemId;  // 0 when no member matches
  bool enabled;
};
struct PageStyleView {
  std::vector<PageCheck> checks;
  std::vector<PageChoice> choices;
  const PageCheck* Check(int id) const;
  const PageChoice* Choice(int comboId) const;
};

// The page controls of an element of this kind with these styles: the kind's table and (where the
// kind uses them) the common styles, then the kind's own rules (a dialog's frame and caption
// boxes, a push button's owner draw, a check box's Auto and 3 State, an edit's multiline boxes).
PageStyleView PageStylesOf(const CControlTemplate* kind, uint32_t style, uint32_t exStyle);

// A click on page control `id` (`checked`: the state the control reports now): the new styles.
// False when no entry and no rule of the kind takes the control; the styles are then unchanged.
bool ApplyPageCommand(const CControlTemplate* kind, int id, bool checked, uint32_t& style, uint32_t& exStyle);

}  // namespace paneler
