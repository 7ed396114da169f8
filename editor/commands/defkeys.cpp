// The standard key bindings of the default key file (see defkeys.h).
#include "defkeys.h"

#include <windows.h>

#include "keymgr.h"
#include "verbtset.h"

namespace defkeys_local {

// Key codes are built at compile time by OR-ing modifier flags onto a Windows virtual-key code.
// Letters can be given as character literals because the virtual-key code of a letter is its
// uppercase ASCII value, so Ctrl('C') is 0x43 with kKeyCtrl set; a lowercase literal would name a
// different key.
constexpr tKeyCode Vk(UINT vk) { return static_cast<tKeyCode>(vk); }
constexpr tKeyCode Shift(UINT vk) { return static_cast<tKeyCode>(vk | kKeyShift); }
constexpr tKeyCode Ctrl(UINT vk) { return static_cast<tKeyCode>(vk | kKeyCtrl); }
constexpr tKeyCode CtrlShift(UINT vk) { return static_cast<tKeyCode>(vk | kKeyCtrl | kKeyShift); }
constexpr tKeyCode Alt(UINT vk) { return static_cast<tKeyCode>(vk | kKeyAlt); }

// The verb of a category and name among the loaded verb tables; 0 when none has it.
uint16_t FindVerb(const std::string& category, const std::string& name, std::string* foundCategory) {
  // The lookup uses category and name joined without a separator, so "Text" and "Enter" are sought
  // as "TextEnter", compared case-sensitively.
  const std::string full = category + name;
  for (cVerbSet* set = cVerbSet::First(); set; set = set->Next()) {
    uint16_t found = 0;
    set->Enumerate([&](uint16_t verbId, const cStr& fullName, const char*, int) {
      // Testing found first keeps the earliest match in the set, since the callback goes on being
      // called for later verbs. Id 0 serves as "not found yet".
      if (!found && full == static_cast<const char*>(fullName)) found = verbId;
    });
    if (found) {
      cStr cat;
      // The category is read back from the set that owns the verb, because the joined name can't
      // show where the category ends. The output is written only on a match.
      set->GetCategory(found, &cat);
      *foundCategory = static_cast<const char*>(cat);
      return found;
    }
  }
  return 0;
}

}  // namespace defkeys_local

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Each row gives the keys, the verb's category and its name; a verb may have several
// rows, as Copy has for Ctrl+C and Ctrl+Insert.
const std::vector<sStandardBinding>& StandardKeyBindings() {
  using namespace defkeys_local;
  static const std::vector<sStandardBinding> table = {
      // Editing keys.
      {{Vk(VK_RETURN)}, "Text", "Enter"},
      {{Vk(VK_BACK)}, "Text", "Backspace"},
      {{Vk(VK_DELETE)}, "Text", "Delete"},
      {{Vk(VK_TAB)}, "Text", "IndentOrTab"},
      {{Shift(VK_TAB)}, "Text", "UnindentOrBackTab"},
      {{Vk(VK_INSERT)}, "Text", "ToggleInsert"},
      // The cursor keys: plain, marking with Shift, by words and scrolling with Ctrl.
      {{Vk(VK_LEFT)}, "Text", "CursorLeft"},
      {{Vk(VK_RIGHT)}, "Text", "CursorRight"},
      {{Vk(VK_UP)}, "Text", "CursorUp"},
      {{Vk(VK_DOWN)}, "Text", "CursorDown"},
      {{Shift(VK_LEFT)}, "Text", "SelectCharLeft"},
      {{Shift(VK_RIGHT)}, "Text", "SelectCharRight"},
      {{Shift(VK_UP)}, "Text", "SelectLineUp"},
      {{Shift(VK_DOWN)}, "Text", "SelectLineDown"},
      {{Ctrl(VK_LEFT)}, "Text", "WordLeft"},
      {{Ctrl(VK_RIGHT)}, "Text", "WordRight"},
      {{CtrlShift(VK_LEFT)}, "Text", "SelectWordLeft"},
      {{CtrlShift(VK_RIGHT)}, "Text", "SelectWordRight"},
      {{Ctrl(VK_UP)}, "Text", "WindowDown"},
      {{Ctrl(VK_DOWN)}, "Text", "WindowUp"},
      // Lines, pages and the buffer.
      {{Vk(VK_HOME)}, "Text", "BeginningOfLine"},
      {{Vk(VK_END)}, "Text", "EndOfLine"},
      {{Shift(VK_HOME)}, "Text", "SelectToBol"},
      {{Shift(VK_END)}, "Text", "SelectToEol"},
      {{Ctrl(VK_HOME)}, "Text", "BeginningOfBuffer"},
      {{Ctrl(VK_END)}, "Text", "EndOfBuffer"},
      {{CtrlShift(VK_HOME)}, "Text", "SelectToTop"},
      {{CtrlShift(VK_END)}, "Text", "SelectToEnd"},
      {{Vk(VK_PRIOR)}, "Text", "PageUp"},
      {{Vk(VK_NEXT)}, "Text", "PageDown"},
      {{Shift(VK_PRIOR)}, "Text", "SelectPageUp"},
      {{Shift(VK_NEXT)}, "Text", "SelectPageDown"},
      {{Ctrl(VK_PRIOR)}, "Text", "TopOfWindow"},
      {{Ctrl(VK_NEXT)}, "Text", "BottomOfWindow"},
      // The clipboard and undo.
      {{Ctrl('C')}, "Text", "Copy"},
      {{Ctrl(VK_INSERT)}, "Text", "Copy"},
      {{Ctrl('X')}, "Text", "Cut"},
      {{Shift(VK_DELETE)}, "Text", "Cut"},
      {{Ctrl('V')}, "Text", "Paste"},
      {{Shift(VK_INSERT)}, "Text", "Paste"},
      {{Ctrl('Z')}, "Text", "Undo"},
      {{Alt(VK_BACK)}, "Text", "Undo"},
      {{Ctrl('A')}, "Text", "SelectAll"},
      // Saving and searching.
      {{Ctrl('S')}, "Text", "Save"},
      {{Ctrl('F')}, "Text", "Find"},
      {{Vk(VK_F3)}, "Text", "FindAgain"},
      {{Shift(VK_F3)}, "Text", "FindPrev"},
      {{Ctrl('H')}, "Text", "Replace"},
      {{Ctrl('G')}, "Text", "GotoLine"},
      // The debugger's breakpoint key in a source window.
      {{Vk(VK_F9)}, "Text", "DebugToggleBreakpoint"},
  };
  return table;
}

// Resolves each row to a verb id by name, so the verb tables must be loaded before the call. It
// stops at the first row that fails, and rows bound before it stay bound. The error pointer may be
// null.
bool BindStandardKeys(cKeyBindingManager& keys, std::string* error) {
  for (const sStandardBinding& b : StandardKeyBindings()) {
    std::string category;
    const uint16_t verb = defkeys_local::FindVerb(b.category, b.verb, &category);
    if (!verb) {
      if (error) *error = std::string("no verb ") + b.category + b.verb + " in the verb tables";
      return false;
    }
    // Guards against a match on the joined text alone: "Text" with "Enter" and "TextE" with "nter"
    // both give "TextEnter".
    if (category != b.category) {
      if (error) *error = std::string("the verb ") + b.verb + " is of the category \"" + category + "\"";
      return false;
    }
    // A verb with an empty category goes to the global set, any other to the key set named after
    // its category; the rows above all use "Text".
    cStateKeySet* set = category.empty() ? keys.GlobalSet() : keys.KeySet(category.c_str(), true);
    if (!set || !set->AssignVerb(b.keys, verb)) {
      if (error) *error = std::string("the keys of ") + b.verb + " are bound twice";
      return false;
    }
  }
  return true;
}
