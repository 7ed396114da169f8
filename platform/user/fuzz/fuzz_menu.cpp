// Fuzz target: menu templates over any bytes (both forms); a menu that reads is walked and destroyed.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "pfi/menu.h"

namespace {
void FuzzWalkMenu(HMENU menu, int depth) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[256];
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (HMENU sub = GetSubMenu(menu, i); sub && depth < 64) FuzzWalkMenu(sub, depth + 1);
  }
}
}  // namespace

int PfFuzzMenuTemplate(const uint8_t* data, size_t size) {
  if (HMENU menu = pf::user::ParseMenuTemplate(data, size)) {
    FuzzWalkMenu(menu, 0);
    DestroyMenu(menu);
  }
  return 0;
}
