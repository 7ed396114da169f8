// Inside the window system: what menu painting, tracking and the test driver read of menus.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pf::user {

struct MenuItemView {
  UINT type = 0;   // MFT_* bits (MFT_SEPARATOR, MFT_BITMAP, MFT_OWNERDRAW, breaks, MFT_RIGHTJUSTIFY)
  UINT state = 0;  // MFS_* bits
  UINT id = 0;
  HMENU subMenu = nullptr;
  std::string text;  // with its '&' marks and any "\t" accelerator text
  HBITMAP bitmap = nullptr;
  ULONG_PTR data = 0;
};

// The items of a menu in order (empty for an unknown handle).
PFAPI std::vector<MenuItemView> MenuItems(HMENU menu);
// An owner-drawn item's size as WM_MEASUREITEM gave it (false until it was measured; an item
// that is replaced or changed is measured again).
bool MeasuredSize(HMENU menu, int index, SIZE& out);
void SetMeasuredSize(HMENU menu, int index, SIZE size);
// Answers whether DrawMenuBar asked for the window's bar to be repainted since the last call,
// and clears the request.
PFAPI bool TakeMenuBarRedraw(HWND hwnd);
// A window goes away: its menu and its copy of the system menu are destroyed.
void DestroyWindowMenus(HWND hwnd);
// Reads a menu template of `size` bytes; null when it is malformed.
PFAPI HMENU ParseMenuTemplate(const BYTE* data, size_t size);

// The command of the first entry of the table that the key message matches (the rules of
// TranslateAcceleratorA, without sending anything); false when none does or the table is unknown.
PFAPI bool MatchAccelerator(HACCEL table, const MSG& msg, WORD* cmd);

}  // namespace pf::user
