// How the property pages show an element's styles and how a click on a page control changes them:
// the style tables' page controls first, then the rules of the kinds whose controls stand for
// more than one bit.
#include "paneler/model.h"
#include "paneler/styles.h"

namespace paneler {

namespace {

// The caption value is the border and dialog frame bits together, so a title bar is present only
// when both are set; testing for a nonzero result would take a plain border for a caption.
constexpr uint32_t kChild = 0x40000000U, kPopup = 0x80000000U, kCaption = 0x00C00000U, kBorder = 0x00800000U,
                   kDlgFrame = 0x00400000U, kThickFrame = 0x00040000U, kSysMenu = 0x00080000U,
                   kMinimizeBox = 0x00020000U, kMaximizeBox = 0x00010000U, kExModalFrame = 0x00000001U;

// The pointer goes into the vector and is good only until the next entry is added.
PageCheck* FindCheck(PageStyleView& v, int id) {
  for (PageCheck& c : v.checks)
    if (c.id == id) return &c;
  return nullptr;
}

// Keeps one entry per id. A later call replaces an earlier one, which is how the kind rules
// override what the tables said.
void SetCheck(PageStyleView& v, int id, bool checked, bool enabled) {
  if (PageCheck* c = FindCheck(v, id)) {
    *c = {id, checked, enabled};
  } else {
    v.checks.push_back({id, checked, enabled});
  }
}

void SetChoice(PageStyleView& v, int comboId, int itemId, bool enabled) {
  for (PageChoice& c : v.choices)
    if (c.comboId == comboId) {
      c = {comboId, itemId, enabled};
      return;
    }
  v.choices.push_back({comboId, itemId, enabled});
}

// A table ends at an entry of kind 0. A group is a head entry followed by its members, and only
// the head knows how the members' bits are read.
void TableView(const StyleTableEntry* table, uint32_t style, PageStyleView& v) {
  for (const StyleTableEntry* e = table; e->kind != 0; ++e) {
    switch (e->kind) {
      case kStyleBit:
      case kStyleDefaultOn:
        if (e->page > 0) SetCheck(v, e->page, (style & e->bits) != 0, true);
        break;
      case kStyleRadioGroup:
      case kStyleOptionGroup: {
        uint32_t mask;
        bool holdsZero;
        const int count = GetGroupMask(e, mask, holdsZero);
        // In a group head the low word of the bits marks the group as optional and the high word
        // carries the combo box id. An optional group with none of its bits set is shown disabled,
        // unless GetGroupMask reports that it holds zero.
        const bool optional = (e->bits & 0xFFFF) != 0;
        const bool enabled = !optional || (style & mask) != 0 || holdsZero;
        int selected = 0;
        for (int i = 1; i <= count; ++i) {
          const bool match = (style & mask) == e[i].bits;
          if (e->kind == kStyleRadioGroup) {
            if (e[i].page > 0) SetCheck(v, e[i].page, enabled && match, enabled);
          } else if (match && selected == 0) {
            // The first matching member is kept if several have the same bits.
            selected = e[i].page;
          }
        }
        if (e->kind == kStyleOptionGroup) SetChoice(v, static_cast<int>(e->bits >> 16), enabled ? selected : 0, enabled);
        // Steps over the members, which would otherwise be read as entries of their own.
        e += count;
        break;
      }
      default:
        break;
    }
  }
}

// The style changes only when the id is found. A group member ignores the checked state: picking
// it clears the group's mask and sets the member's bits.
bool TableCommand(const StyleTableEntry* table, int id, bool checked, uint32_t& style) {
  for (const StyleTableEntry* e = table; e->kind != 0; ++e) {
    switch (e->kind) {
      case kStyleBit:
      case kStyleDefaultOn:
        if (e->page == id) {
          style = checked ? (style | e->bits) : (style & ~e->bits);
          return true;
        }
        break;
      case kStyleRadioGroup:
      case kStyleOptionGroup: {
        uint32_t mask;
        bool holdsZero;
        const int count = GetGroupMask(e, mask, holdsZero);
        for (int i = 1; i <= count; ++i)
          if (e[i].page == id) {
            style = (style & ~mask) | e[i].bits;
            return true;
          }
        e += count;
        break;
      }
      default:
        break;
    }
  }
  return false;
}

// A dialog's styles as the caption boxes allow them: a child has no minimize or maximize box, a
// dialog without the whole caption no system menu.
uint32_t NormalDialogStyle(uint32_t style) {
  if (style & kChild) style &= ~(kMinimizeBox | kMaximizeBox);
  // Both caption bits are needed: 0x00880000 has only the border one and becomes 0x00800000.
  if ((style & kCaption) != kCaption) style &= ~kSysMenu;
  return style;
}

}  // namespace

const PageCheck* PageStyleView::Check(int id) const {
  for (const PageCheck& c : checks)
    if (c.id == id) return &c;
  return nullptr;
}

const PageChoice* PageStyleView::Choice(int comboId) const {
  for (const PageChoice& c : choices)
    if (c.comboId == comboId) return &c;
  return nullptr;
}

// The order matters: common table, then the kind's own table, then the kind rules, each overriding
// the one before for the same id. No template gives an empty view.
PageStyleView PageStylesOf(const CControlTemplate* kind, uint32_t style, uint32_t exStyle) {
  PageStyleView v;
  if (!kind) return v;
  if (kind->usesCommonStyles()) TableView(kCommonStyles, style, v);
  TableView(kind->table(), style, v);
  const uint32_t type = style & 0xF;
  switch (kind->kind()) {
    case Kind::Dialog: {
      // The first match wins, from modal frame over thick frame to border. A style of 0x00C40000
      // without the modal bit has border bits too, yet shows 12039.
      const int frame = (exStyle & kExModalFrame) ? 12041 : (style & kThickFrame) ? 12039 : (style & kBorder) ? 12037 : 12063;
      SetChoice(v, 12097, frame, true);
      const bool title = (style & kCaption) == kCaption;
      SetCheck(v, 12004, title, (style & kBorder) != 0 || (exStyle & kExModalFrame) != 0);
      SetCheck(v, 12003, (style & kSysMenu) != 0, title);
      const bool boxes = title && !(style & kChild);
      SetCheck(v, 12001, (style & kMinimizeBox) != 0, boxes);
      SetCheck(v, 12002, (style & kMaximizeBox) != 0, boxes);
      break;
    }
    case Kind::PushButton:
      SetCheck(v, 12025, type == 0xB, true);
      // An owner-draw button cannot also be the default button, as both are values of the same
      // type field.
      if (type == 0xB) SetCheck(v, 12023, false, false);
      break;
    case Kind::CheckBox:
      // The type packs two choices into one number: 2 plain, 3 automatic, 5 three-state, 6 both.
      // ApplyPageCommand packs them again the same way.
      SetCheck(v, 12013, type == 3 || type == 6, true);
      SetCheck(v, 12015, type == 5 || type == 6, true);
      break;
    case Kind::RadioButton:
      SetCheck(v, 12013, type == 9, true);
      break;
    case Kind::Edit:
      // Bit 0x4 is the multiline style. Without it the alignment list is emptied and the scrolling
      // boxes are off; with it the password box is.
      if (style & 0x4) {
        SetCheck(v, 12018, false, false);
        const uint32_t align = style & 0x3;
        SetChoice(v, 12094, align == 0 ? 12055 : align == 1 ? 12056 : 12057, true);
      } else {
        SetChoice(v, 12094, 0, false);
        for (int id : {12040, 12049, 12038}) SetCheck(v, id, false, false);
      }
      break;
    case Kind::TabControl: {
      // Forced icon and label alignment only for fixed-width tabs.
      const bool fixed = (style & 0x0400) != 0;
      SetCheck(v, 12171, fixed && (style & 0x0010) != 0, fixed);
      SetCheck(v, 12172, fixed && (style & 0x0020) != 0, fixed);
      break;
    }
    case Kind::ListBox:
    case Kind::ComboBox: {
      const uint32_t strings = kind->kind() == Kind::ListBox ? 0x40 : 0x200;
      // Either owner-draw bit will do. Without one the strings box shows unchecked, even if its
      // bit is set.
      const bool owner = (style & 0x30) != 0;
      SetCheck(v, 12012, owner && (style & strings) != 0, owner);
      break;
    }
    default:
      break;
  }
  return v;
}

bool ApplyPageCommand(const CControlTemplate* kind, int id, bool checked, uint32_t& style, uint32_t& exStyle) {
  if (!kind) return false;
  const uint32_t type = style & 0xF;
  // All work is done on copies, so an unhandled id leaves the caller's styles untouched.
  uint32_t s = style, x = exStyle;
  bool handled = false;
  switch (kind->kind()) {
    case Kind::Dialog: {
      const bool title = (s & kCaption) == kCaption;
      switch (id) {
        case 12063:
          x &= ~kExModalFrame;
          // Removes caption, system menu, thick frame and both size boxes in one go.
          s &= ~0x00CF0000U;
          handled = true;
          break;
        case 12037:
          x &= ~kExModalFrame;
          s = (s & ~0x00C40000U) | kBorder;
          handled = true;
          break;
        case 12039:
          x &= ~kExModalFrame;
          s = (s & ~kBorder) | kBorder | kThickFrame;
          handled = true;
          break;
        case 12041:
          x |= kExModalFrame;
          // The modal frame also turns a child into a popup.
          s = ((s & ~0x00C40000U) & ~kChild) | kPopup;
          handled = true;
          break;
        case 12004:
          // Unchecking removes just the dialog frame bit: 0x00C00000 becomes 0x00800000, so the
          // border stays and the frame choice is still 12037.
          s = checked ? (s | kCaption) : (s & ~kDlgFrame);
          handled = true;
          break;
        default:
          break;
      }
      // The frame cases clear the caption bits, so a title that was there before is put back; the
      // choice without a frame drops it for good.
      if (handled && id != 12004 && id != 12063 && title) s |= kCaption;
      if (!handled) handled = TableCommand(kind->table(), id, checked, s);
      // Runs after table commands as well, since one of them may have changed a bit that the boxes
      // depend on.
      if (handled) s = NormalDialogStyle(s);
      break;
    }
    case Kind::PushButton:
      if (id == 12025) {
        s = (s & ~0xFU) | (checked ? 0xBU : 0U);
        handled = true;
      }
      break;
    case Kind::CheckBox:
      if (id == 12013 || id == 12015) {
        // The clicked box takes its new state and the other is read from the current type: type 3
        // with 12015 checked gives 6.
        const bool autoBox = id == 12013 ? checked : (type == 3 || type == 6);
        const bool three = id == 12015 ? checked : (type == 5 || type == 6);
        s = (s & ~0xFU) | (autoBox ? (three ? 6U : 3U) : (three ? 5U : 2U));
        handled = true;
      }
      break;
    case Kind::RadioButton:
      if (id == 12013) {
        s = (s & ~0xFU) | (checked ? 9U : 4U);
        handled = true;
      }
      break;
    default:
      break;
  }
  if (!handled) {
    // The common styles are tried only when the kind's own table does not know the id.
    handled = TableCommand(kind->table(), id, checked, s) ||
              (kind->usesCommonStyles() && TableCommand(kCommonStyles, id, checked, s));
    if (handled && kind->kind() == Kind::Edit) {
      // Upper and lower case exclude each other; a single-line edit has no scroll bars, vertical
      // auto-scroll or alignment, a multiline one no password.
      if (id == 12043 && checked) s &= ~0x10U;
      if (id == 12050 && checked) s &= ~0x8U;
      // Applied after every handled edit command, so switching multiline off cleans up at once:
      // 0x00200044 loses 0x4, then 0x00200040 goes too.
      if (!(s & 0x4)) s &= ~0x00300043U;
      else s &= ~0x20U;
    }
    if (handled && kind->kind() == Kind::TabControl && (id == 13047 || id == 13049)) s &= ~0x0030U;
    if (handled && (kind->kind() == Kind::ListBox || kind->kind() == Kind::ComboBox) && id == 12034)
      s &= ~(kind->kind() == Kind::ListBox ? 0x40U : 0x200U);
  }
  if (!handled) return false;
  style = s;
  exStyle = x;
  return true;
}

}  // namespace paneler
