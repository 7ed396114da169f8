// Menus as data: the handle table, items, the window's menu and system menu, and menu templates.
//
// Menus live in their own table under their own lock, which is never held while a message is
// sent; the window's menu handle itself stays in the window's id field (top-level windows).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "pfi/menu.h"
#include "pfi/nonclient.h"
#include "user_internal.h"

namespace pf::user {
namespace {

// One entry of a menu. `sub` links to another menu by handle, and Destroy follows that link. The
// bitmap fields are handles the program supplied: they are stored and handed back, never deleted
// here.
struct Item {
  UINT type = 0;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;
  HBITMAP bitmap = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  ULONG_PTR data = 0;
  SIZE measured{-1, -1};  // an owner-drawn item's WM_MEASUREITEM answer, once asked
};

// Held by shared_ptr, so code that has looked a menu up can go on using its items even after
// Destroy has taken it out of the table. An item's position is its index in `items`.
struct Menu {
  bool popup = false;
  bool system = false;
  std::vector<Item> items;
};

// The menu tables live until the process is gone: a program's static objects (an application
// object holding menus, say) may destroy their menus after this library's statics would have been
// destroyed, so the tables are made once and never taken down.
std::recursive_mutex& MenuLock() {
  // The lock is recursive because functions that hold it call public ones that take it again:
  // GetSystemMenu holds it while NewSystemMenu runs CreatePopupMenu and AppendMenuA.
  static auto* m = new std::recursive_mutex;
  return *m;
}
std::map<uint32_t, std::shared_ptr<Menu>>& MenuTable() {
  static auto* t = new std::map<uint32_t, std::shared_ptr<Menu>>;
  return *t;
}
// Filled on demand by GetSystemMenu. An entry goes when the menu is reverted or DestroyWindowMenus
// runs for the window.
std::map<HWND, HMENU>& SystemMenus() {
  static auto* m = new std::map<HWND, HMENU>;
  return *m;
}
// Windows for which DrawMenuBar was called and TakeMenuBarRedraw has not yet answered. Being a
// set, it folds repeated calls for one window into a single request.
std::set<HWND>& RedrawRequests() {
  static auto* s = new std::set<HWND>;
  return *s;
}
// Menu handles count up from their own base, so that a stale handle is not soon another menu.
uint32_t g_nextMenu = 0x00A00004;

// The low 32 bits of the handle are the table key. The same value becomes the id of an item that
// opens a submenu through MF_POPUP.
uint32_t Key(HMENU h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

// The caller holds MenuLock. An unknown or null handle gives null and leaves the last error alone;
// FindOrFail is the variant for calls that must report it.
std::shared_ptr<Menu> Find(HMENU h) {
  auto it = MenuTable().find(Key(h));
  return it == MenuTable().end() ? nullptr : it->second;
}

std::shared_ptr<Menu> FindOrFail(HMENU h) {
  auto m = Find(h);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// Takes the lock itself, since CreateMenu and CreatePopupMenu call it directly. Handles advance by
// 4, so the first two menus are 0x00A00004 and 0x00A00008.
HMENU NewMenu(bool popup) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto m = std::make_shared<Menu>();
  m->popup = popup;
  HMENU h = reinterpret_cast<HMENU>(static_cast<uintptr_t>(g_nextMenu));
  g_nextMenu += 4;
  MenuTable()[Key(h)] = m;
  return h;
}

// Destroys a menu and all menus below it; the caller holds MenuLock. The entry leaves the table
// before the submenus are visited, so menus that link in a circle still end: the second visit
// finds nothing. The local `m` keeps the item list alive during the loop.
void Destroy(HMENU h) {
  auto it = MenuTable().find(Key(h));
  if (it == MenuTable().end()) return;
  auto m = it->second;
  MenuTable().erase(it);
  for (auto& item : m->items)
    if (item.sub) Destroy(item.sub);
}

// Where an item is: its menu and index.
struct Place {
  // Good only while MenuLock stays held and the item list is not changed, because `index` is a
  // plain position.
  std::shared_ptr<Menu> menu;
  HMENU handle = nullptr;
  size_t index = 0;
};

// Depth-first search by id, in item order. A submenu's contents are tried before the id of the
// item that opens it, and before later items, so the first hit in that order wins when ids repeat.
// The depth limit ends the search where menus link in a circle, since inserting refuses only a
// menu placed directly in itself.
bool FindCommand(HMENU h, UINT id, Place& out, int depth = 0) {
  auto m = Find(h);
  if (!m || depth > 64) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& item = m->items[i];
    if (item.sub && FindCommand(item.sub, id, out, depth + 1)) return true;
    if (item.id == id && !(item.type & MFT_SEPARATOR)) {
      // The menu recorded is the one that holds the item, which may lie several levels below the
      // one the search began with.
      out = {m, h, i};
      return true;
    }
  }
  return false;
}

// Turns the (item, by position or by command) pair of the public calls into a Place. A position
// counts only in `h` itself, from 0, so 3 fails in a menu of three items; a command id is also
// looked for in the submenus. Each failure sets the last error.
bool Locate(HMENU h, UINT item, bool byPosition, Place& out) {
  auto m = FindOrFail(h);
  if (!m) return false;
  if (byPosition) {
    if (item >= m->items.size()) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return false;
    }
    out = {m, h, item};
    return true;
  }
  if (FindCommand(h, item, out)) return true;
  SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return false;
}

// The flags word of AppendMenu and its kin, as an item's type and state.
bool ItemFromFlags(UINT flags, UINT_PTR id, LPCSTR text, Item& item) {
  // Only these bits are kept. MF_BYPOSITION and MF_POPUP direct the call and are not stored in the
  // item.
  item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP |
                       MFT_RIGHTORDER);
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  item.sub = nullptr;
  item.bitmap = nullptr;
  item.data = 0;
  item.text.clear();
  // With MF_POPUP the id argument carries a menu handle. A menu made by CreateMenu becomes a popup
  // once it is hung below an item.
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(id);
    if (!Find(sub)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    Find(sub)->popup = true;
    item.sub = sub;
    item.id = Key(sub);
  } else {
    item.id = static_cast<UINT>(id);
  }
  // The item's kind decides what `text` really is: ignored for a separator, a bitmap handle, the
  // program's own value for owner-draw, or a string. The order matters if several bits are set:
  // separator first, then bitmap, then owner-draw.
  if (item.type & MF_SEPARATOR) {
    item.id = item.sub ? item.id : 0;
  } else if (item.type & MF_BITMAP) {
    item.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPSTR>(text));
  } else if (item.type & MF_OWNERDRAW) {
    item.data = reinterpret_cast<ULONG_PTR>(text);
  } else if (text) {
    item.text = text;
  } else {
    // A null string makes a separator. FindCommand passes over separators, so such an item can be
    // reached only by position.
    item.type |= MF_SEPARATOR;
  }
  return true;
}

// The flags GetMenuState answers for an item.
UINT StateWord(const Item& item) {
  // For an item with a submenu the second byte holds the submenu's item count, so the upper flag
  // bits are cut off first. A plain item opening a menu of three gives 0x10 | 0x300 = 0x310. The
  // count is kept modulo 256.
  UINT v = item.type | item.state;
  if (item.sub) {
    auto sub = Find(item.sub);
    v = (v & 0xFF) | MF_POPUP | ((sub ? static_cast<UINT>(sub->items.size()) & 0xFF : 0) << 8);
  }
  return v;
}

// Position -1 means the end even without MF_BYPOSITION, and a position past the end is clamped: 9
// in a menu of three items inserts at index 3. By command, the new item goes in front of the one
// found, in whichever submenu holds it.
bool InsertAt(HMENU h, UINT position, bool byPosition, Item item) {
  auto m = FindOrFail(h);
  if (!m) return false;
  if (byPosition || position == static_cast<UINT>(-1)) {
    size_t at = std::min<size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return true;
  }
  Place p;
  if (!Locate(h, position, false, p)) return false;
  p.menu->items.insert(p.menu->items.begin() + static_cast<std::ptrdiff_t>(p.index), std::move(item));
  return true;
}

// The 32-bit layout of MENUITEMINFOA: eleven 4-byte fields without hbmpItem, twelve with it. Both
// are accepted whatever the layout of this build.
constexpr UINT kSizeNoBitmap32 = 44;
constexpr UINT kSize32 = 48;

bool InfoSizeOk(UINT cb) {
  return cb == kSizeNoBitmap32 || cb == kSize32 || cb == sizeof(MENUITEMINFOA) ||
         cb == offsetof(MENUITEMINFOA, hbmpItem);
}
// The shorter sizes end before hbmpItem, so that field may be read or written only when this
// answers true.
bool InfoHasBitmap(UINT cb) { return cb == kSize32 || cb == sizeof(MENUITEMINFOA); }

// Applies the fields of a MENUITEMINFOA to an item (the menu lock held).
bool ApplyInfo(Item& item, const MENUITEMINFOA& mi) {
  // The submenu is handled first because it holds the only failure: returning here leaves the item
  // untouched. A null hSubMenu detaches the submenu, and the one replaced is not destroyed, unlike
  // in ModifyMenuA.
  if (mi.fMask & MIIM_SUBMENU) {
    if (mi.hSubMenu && !Find(mi.hSubMenu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    item.sub = mi.hSubMenu;
    if (item.sub) Find(item.sub)->popup = true;
  }
  // MIIM_TYPE replaces type and content together. The old bitmap and text are cleared first, and
  // dwTypeData is then read as a bitmap handle or a string according to fType.
  if (mi.fMask & MIIM_TYPE) {
    item.type = mi.fType;
    item.bitmap = nullptr;
    item.text.clear();
    if (mi.fType & MFT_BITMAP)
      item.bitmap = reinterpret_cast<HBITMAP>(mi.dwTypeData);
    else if (!(mi.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && mi.dwTypeData)
      item.text = mi.dwTypeData;
  }
  // MIIM_FTYPE sets the type without content, so the bitmap bit stays as the item had it: type
  // MFT_BITMAP with fType MFT_RADIOCHECK becomes both bits together.
  if (mi.fMask & MIIM_FTYPE) item.type = (item.type & MFT_BITMAP) | (mi.fType & ~static_cast<UINT>(MFT_BITMAP));
  if (mi.fMask & MIIM_STRING) {
    item.text = mi.dwTypeData ? mi.dwTypeData : "";
    // Giving text ends the separator and owner-draw kinds, for which GetMenuStringA would answer
    // no text.
    item.type &= ~static_cast<UINT>(MFT_SEPARATOR | MFT_OWNERDRAW);
  }
  if ((mi.fMask & MIIM_BITMAP) && InfoHasBitmap(mi.cbSize)) item.bitmap = mi.hbmpItem;
  if (mi.fMask & MIIM_STATE) item.state = mi.fState;
  if (mi.fMask & MIIM_ID) item.id = mi.wID;
  if (mi.fMask & MIIM_CHECKMARKS) {
    item.checked = mi.hbmpChecked;
    item.unchecked = mi.hbmpUnchecked;
  }
  if (mi.fMask & MIIM_DATA) item.data = mi.dwItemData;
  // These fields can change how large an item is drawn, so the stored measurement is dropped and
  // MeasuredSize answers false again. State, id, submenu and check mark changes keep it.
  if (mi.fMask & (MIIM_TYPE | MIIM_FTYPE | MIIM_STRING | MIIM_BITMAP | MIIM_DATA)) item.measured = {-1, -1};
  return true;
}

// The system menu's standard items.
HMENU NewSystemMenu() {
  // Built through the public calls, with the SC_ commands as item ids, so a program can find and
  // change these items by command.
  HMENU h = CreatePopupMenu();
  AppendMenuA(h, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(h, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(h, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(h, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(h, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(h, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(h, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Find(h)->system = true;
  return h;
}

}  // namespace

// The list is built under the lock and returned by value, so callers need not hold MenuLock while
// they walk it. Entries keep menu order, which makes an entry's index the position MeasuredSize
// and SetMeasuredSize expect. An unknown handle gives an empty list.
std::vector<MenuItemView> MenuItems(HMENU menu) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  std::vector<MenuItemView> out;
  auto m = Find(menu);
  if (!m) return out;
  for (const Item& i : m->items) out.push_back({i.type, i.state, i.id, i.sub, i.text, i.bitmap, i.data});
  return out;
}

bool MeasuredSize(HMENU menu, int index, SIZE& out) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto m = Find(menu);
  if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return false;
  const Item& i = m->items[static_cast<size_t>(index)];
  // A negative width marks an item not yet measured; a width of 0 counts as an answer.
  if (i.measured.cx < 0) return false;
  out = i.measured;
  return true;
}

// An index that no longer fits is ignored: no lock is held while a message is sent, so the menu
// may have shrunk since the caller read it.
void SetMeasuredSize(HMENU menu, int index, SIZE size) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto m = Find(menu);
  if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
  m->items[static_cast<size_t>(index)].measured = size;
}

// Asking also clears the request, so two DrawMenuBar calls in a row yield one true answer, then
// false.
bool TakeMenuBarRedraw(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  return RedrawRequests().erase(hwnd) != 0;
}

// Takes the two locks one after the other, never nested: the menu handle is read and cleared under
// UserLock, and the menus are destroyed under MenuLock. A child window's id field is not treated
// as a menu.
void DestroyWindowMenus(HWND hwnd) {
  HMENU menu = nullptr;
  if (WindowRef w = FindWindowRef(hwnd)) {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (!(w->style & WS_CHILD)) {
      menu = reinterpret_cast<HMENU>(w->id);
      w->id = 0;
    }
  }
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  // This part runs even if the window can no longer be found, so the tables keep no entry for its
  // handle.
  if (menu) Destroy(menu);
  auto it = SystemMenus().find(hwnd);
  if (it != SystemMenus().end()) {
    Destroy(it->second);
    SystemMenus().erase(it);
  }
  RedrawRequests().erase(hwnd);
}

}  // namespace pf::user

using namespace pf::user;

HMENU WINAPI CreateMenu(void) { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }

// Submenus go too. An item elsewhere that names this menu keeps the handle, for which Find then
// answers null.
BOOL WINAPI DestroyMenu(HMENU hMenu) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  if (!FindOrFail(hMenu)) return FALSE;
  Destroy(hMenu);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  return Find(hMenu) != nullptr;
}

// Position -1 is the largest UINT, which InsertAt clamps to the end of the list.
BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  return InsertMenuA(hMenu, static_cast<UINT>(-1), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Item item;
  // The target menu is checked first, so that a bad handle fails before ItemFromFlags marks the
  // submenu as a popup.
  if (!FindOrFail(hMenu) || !ItemFromFlags(uFlags, uIDNewItem, lpNewItem, item)) return FALSE;
  if (item.sub == hMenu) {  // a menu cannot open itself
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return InsertAt(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, std::move(item));
}

BOOL WINAPI InsertMenuItemA(HMENU hMenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmi) {
  // cbSize is checked before other fields are read, since it tells how much of the structure the
  // caller provides.
  if (!lpmi || !InfoSizeOk(lpmi->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  if (!FindOrFail(hMenu)) return FALSE;
  // Starts from a default item, so fields not named in fMask stay zero or empty.
  Item it;
  if (!ApplyInfo(it, *lpmi)) return FALSE;
  if (it.sub == hMenu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return InsertAt(hMenu, item, fByPosition != 0, std::move(it));
}

// Builds a new item instead of editing the old one: type, state, id and content all come from the
// arguments, the measurement starts over, and only the check mark bitmaps are carried across.
BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Place p;
  if (!Locate(hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0, p)) return FALSE;
  Item item;
  if (!ItemFromFlags(uFlags, uIDNewItem, lpNewItem, item)) return FALSE;
  // Compared with the menu that holds the item, not with hMnu, because a search by command may
  // have ended in a submenu.
  if (item.sub == p.handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Item& old = p.menu->items[p.index];
  // The old submenu is destroyed unless the new item opens the same one. It must be noted before
  // the assignment below overwrites it.
  HMENU replaced = old.sub && old.sub != item.sub ? old.sub : nullptr;
  item.checked = old.checked;
  item.unchecked = old.unchecked;
  old = std::move(item);
  if (replaced) Destroy(replaced);
  return TRUE;
}

// Common part of DeleteMenu and RemoveMenu. RemoveMenu leaves the submenu in the table, so the
// program can hang it elsewhere or must destroy it itself. The handle is read before the erase,
// which ends the item's life.
static BOOL TakeOut(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroySub) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Place p;
  if (!Locate(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, p)) return FALSE;
  HMENU sub = p.menu->items[p.index].sub;
  p.menu->items.erase(p.menu->items.begin() + static_cast<std::ptrdiff_t>(p.index));
  if (destroySub && sub) Destroy(sub);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return TakeOut(hMenu, uPosition, uFlags, true); }
BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return TakeOut(hMenu, uPosition, uFlags, false); }

// Replaces both bits at once and answers their former value. A grayed item given MF_DISABLED
// answers MF_GRAYED and ends up only disabled; neither bit in uEnable enables it. An item not
// found gives -1.
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Place p;
  if (!Locate(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0, p)) return static_cast<BOOL>(-1);
  Item& item = p.menu->items[p.index];
  UINT old = item.state & (MF_GRAYED | MF_DISABLED);
  item.state = (item.state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

// Answers the former check state, MF_CHECKED or 0, and -1 if there is no such item.
DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Place p;
  if (!Locate(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0, p)) return static_cast<DWORD>(-1);
  Item& item = p.menu->items[p.index];
  DWORD old = item.state & MF_CHECKED;
  item.state = (item.state & ~static_cast<UINT>(MF_CHECKED)) | (uCheck & MF_CHECKED);
  return old;
}

BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  bool byPos = (flags & MF_BYPOSITION) != 0;
  Place p;
  // By command, `first` serves to find the menu that holds the group, which may be a submenu. By
  // position, the group lies in hmenu itself.
  if (!Locate(hmenu, byPos ? check : first, byPos, p)) return FALSE;
  if (!byPos) {
    // The group is the items of the menu that holds `first`, by their ids.
    bool found = false;
    for (Item& item : p.menu->items) {
      // Items need not be adjacent: each one in this menu with an id from first to last belongs to
      // the group, except separators and items that open submenus.
      if (item.sub || (item.type & MFT_SEPARATOR) || item.id < first || item.id > last) continue;
      if (item.id == check) {
        item.state |= MF_CHECKED;
        item.type |= MFT_RADIOCHECK;
        found = true;
      } else {
        // Only the check goes; the radio mark style stays on an item that was chosen before.
        item.state &= ~static_cast<UINT>(MF_CHECKED);
      }
    }
    return found;
  }
  // The range is checked before any item changes. With six items, first 2, last 4 and check 3,
  // item 3 gains the mark and items 2 and 4 lose it.
  if (first > last || last >= p.menu->items.size() || check < first || check > last) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (UINT i = first; i <= last; ++i) {
    Item& item = p.menu->items[i];
    if (i == check) {
      item.state |= MF_CHECKED;
      item.type |= MFT_RADIOCHECK;
    } else {
      item.state &= ~static_cast<UINT>(MF_CHECKED);
    }
  }
  return TRUE;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Place p;
  if (!Locate(hMenu, uId, (uFlags & MF_BYPOSITION) != 0, p)) return static_cast<UINT>(-1);
  return StateWord(p.menu->items[p.index]);
}

int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Place p;
  if (!Locate(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0, p)) return 0;
  const Item& item = p.menu->items[p.index];
  if (item.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) {
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  // Without a usable buffer the answer is the text's length, not counting the terminating zero, so
  // a caller can size its buffer.
  if (!lpString || cchMax <= 0) return static_cast<int>(item.text.size());
  return CopyText(item.text, lpString, cchMax);
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto m = FindOrFail(hMenu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// An item that opens a submenu answers -1 although it has a stored id. The last error is not set
// here.
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto m = Find(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
  const Item& item = m->items[static_cast<size_t>(nPos)];
  return item.sub ? static_cast<UINT>(-1) : item.id;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto m = Find(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(nPos)].sub;
}

BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA mi) {
  if (!mi || !InfoSizeOk(mi->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Place p;
  if (!Locate(hmenu, item, fByPosition != 0, p)) return FALSE;
  const Item& it = p.menu->items[p.index];
  // cch goes both ways: on entry the buffer's size, on return the count from CopyText, or the full
  // length if no buffer was given. The size is capped at 0x7FFFFFFF so that it stays positive as
  // an int.
  auto copyText = [&] {
    if (mi->dwTypeData && mi->cch > 0) {
      int n = CopyText(it.text, mi->dwTypeData, static_cast<int>(std::min<UINT>(mi->cch, 0x7FFFFFFF)));
      mi->cch = static_cast<UINT>(n);
    } else {
      mi->cch = static_cast<UINT>(it.text.size());
    }
  };
  if (mi->fMask & MIIM_TYPE) {
    mi->fType = it.type;
    if (it.type & MFT_BITMAP) {
      // The bitmap handle itself is placed in the pointer field; nothing is written to the
      // caller's buffer.
      mi->dwTypeData = reinterpret_cast<LPSTR>(it.bitmap);
      mi->cch = 0;
    } else if (it.type & (MFT_SEPARATOR | MFT_OWNERDRAW)) {
      mi->cch = 0;
    } else {
      copyText();
    }
  }
  if (mi->fMask & MIIM_FTYPE) mi->fType = it.type;
  // Skipped when MIIM_TYPE was also asked for: that step has already rewritten cch, which a second
  // copy would take for the buffer's size.
  if ((mi->fMask & MIIM_STRING) && !(mi->fMask & MIIM_TYPE)) {
    if (it.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) {
      if (mi->dwTypeData && mi->cch > 0) mi->dwTypeData[0] = 0;
      mi->cch = 0;
    } else {
      copyText();
    }
  }
  if ((mi->fMask & MIIM_BITMAP) && InfoHasBitmap(mi->cbSize)) mi->hbmpItem = it.bitmap;
  if (mi->fMask & MIIM_STATE) mi->fState = it.state;
  if (mi->fMask & MIIM_ID) mi->wID = it.id;
  if (mi->fMask & MIIM_SUBMENU) mi->hSubMenu = it.sub;
  if (mi->fMask & MIIM_CHECKMARKS) {
    mi->hbmpChecked = it.checked;
    mi->hbmpUnchecked = it.unchecked;
  }
  if (mi->fMask & MIIM_DATA) mi->dwItemData = it.data;
  return TRUE;
}

BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA mi) {
  if (!mi || !InfoSizeOk(mi->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  Place p;
  if (!Locate(hmenu, item, fByPosition != 0, p)) return FALSE;
  if ((mi->fMask & MIIM_SUBMENU) && mi->hSubMenu == p.handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The change is made on a copy and stored only on success. A submenu replaced this way stays in
  // the table, and the program still has to destroy it.
  Item changed = p.menu->items[p.index];
  if (!ApplyInfo(changed, *mi)) return FALSE;
  p.menu->items[p.index] = std::move(changed);
  return TRUE;
}

BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto m = FindOrFail(hMenu);
  if (!m) return FALSE;
  // An index equal to the item count means no item. For uItem -1 it stays so, and the last loop
  // just clears the default from every item. Unlike Locate, this looks only at the menu's own
  // items, not at submenus.
  size_t target = m->items.size();
  if (uItem != static_cast<UINT>(-1)) {
    if (fByPos) {
      target = uItem;
    } else {
      for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].id == uItem && !(m->items[i].type & MFT_SEPARATOR)) {
          target = i;
          break;
        }
    }
    if (target >= m->items.size()) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
  }
  // Setting one and clearing the rest keeps at most one default in the menu.
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (i == target)
      m->items[i].state |= MFS_DEFAULT;
    else
      m->items[i].state &= ~static_cast<UINT>(MFS_DEFAULT);
  }
  return TRUE;
}

// The first item marked default decides. With GMDI_GOINTOPOPUPS its submenu is asked first, and
// the item itself is the answer if that has no default. A position found in a submenu counts
// within that submenu.
UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags) {
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto m = FindOrFail(hMenu);
  if (!m) return static_cast<UINT>(-1);
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& item = m->items[i];
    if (!(item.state & MFS_DEFAULT)) continue;
    // A grayed default ends the search with -1 unless the caller accepts disabled items.
    if ((item.state & MFS_GRAYED) && !(gmdiFlags & GMDI_USEDISABLED)) return static_cast<UINT>(-1);
    if (item.sub && (gmdiFlags & GMDI_GOINTOPOPUPS)) {
      UINT inner = GetMenuDefaultItem(item.sub, fByPos, gmdiFlags);
      if (inner != static_cast<UINT>(-1)) return inner;
    }
    return fByPos ? static_cast<UINT>(i) : item.id;
  }
  return static_cast<UINT>(-1);
}

LONG WINAPI GetMenuCheckMarkDimensions(void) {
  // The check mark cell of the layer's fixed menu metrics.
  return MAKELONG(13, 13);
}

// A null hMenu takes the bar away. The window's former menu is not destroyed; it remains the
// program's to reuse or destroy.
BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
  WindowRef w = FindWindowRef(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // IsMenu takes and releases MenuLock before UserLock is taken, so the two are not nested.
  if (hMenu && !IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  {
    // The block releases UserLock before SetWindowPos, which can send messages to the window.
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (w->style & WS_CHILD) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    w->id = reinterpret_cast<LONG_PTR>(hMenu);
  }
  // The bar's height changes the client area.
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  DrawMenuBar(hWnd);
  return TRUE;
}

HMENU WINAPI GetMenu(HWND hWnd) {
  WindowRef w = FindWindowRef(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (w->style & WS_CHILD) return nullptr;
  return reinterpret_cast<HMENU>(w->id);
}

// The request is recorded before PaintMenuBar is called, and MenuLock is released in between.
BOOL WINAPI DrawMenuBar(HWND hWnd) {
  if (!FindWindowRef(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> g(MenuLock());
    RedrawRequests().insert(hWnd);
  }
  PaintMenuBar(hWnd);
  return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
  WindowRef w = FindWindowRef(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (!(w->style & WS_SYSMENU)) return nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(MenuLock());
  auto it = SystemMenus().find(hWnd);
  // Reverting only drops the window's copy and answers null. The next call without bRevert builds
  // a fresh standard menu.
  if (bRevert) {
    if (it != SystemMenus().end()) {
      Destroy(it->second);
      SystemMenus().erase(it);
    }
    return nullptr;
  }
  // The handle is looked up again because the program may have passed it to DestroyMenu; a new
  // menu then takes its place in the table.
  if (it != SystemMenus().end() && Find(it->second)) return it->second;
  HMENU h = NewSystemMenu();
  SystemMenus()[hWnd] = h;
  return h;
}
