// Menu templates, normal and extended, read with the layer's byte reader: every read is checked
// against the end.
#include <windows.h>

#include <vector>

#include <pf/bytes.h>

#include "pfi/menu.h"

namespace pf::user {
namespace {

// A null-terminated UTF-16 string, as Windows-1252.
bool MenuString(pf::ByteReader& r, std::string& out) {
  std::u16string units = r.TerminatedString16();
  if (!r.ok()) return false;
  out.clear();
  if (units.empty()) return true;
  std::vector<WCHAR> w(units.begin(), units.end());
  int n = WideCharToMultiByte(1252, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(1252, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return true;
}

// The extended form's items start on a 4-byte boundary of the template.
bool AlignDword(pf::ByteReader& r) { return r.Skip((4 - r.position() % 4) % 4); }

constexpr int kMaxDepth = 32;

// Items of the normal form until the one flagged MF_END.
bool ReadItems(pf::ByteReader& r, HMENU menu, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    WORD flags = r.U16(), id = 0;
    if (!(flags & MF_POPUP)) id = r.U16();
    std::string text;
    if (!r.ok() || !MenuString(r, text)) return false;
    UINT itemFlags = flags & ~static_cast<UINT>(MF_END);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      if (!ReadItems(r, sub, depth + 1) ||
          !AppendMenuA(menu, itemFlags, reinterpret_cast<UINT_PTR>(sub), text.c_str())) {
        DestroyMenu(sub);
        return false;
      }
    } else if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && id == 0 && text.empty()) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      // Bitmap and owner-drawn items cannot carry their handle or data in a template.
      itemFlags &= ~static_cast<UINT>(MF_BITMAP | MF_OWNERDRAW);
      AppendMenuA(menu, itemFlags, id, (flags & MF_SEPARATOR) ? nullptr : text.c_str());
    }
    if (flags & MF_END) return true;
  }
}

// Items of the extended form: type, state, id, flags (0x80 last, 0x01 submenu), text, and for a
// submenu its help id and items.
bool ReadItemsEx(pf::ByteReader& r, HMENU menu, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    DWORD type = r.U32(), state = r.U32(), id = r.U32();
    WORD flags = r.U16();
    std::string text;
    if (!r.ok() || !MenuString(r, text) || !AlignDword(r)) return false;
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    mi.fType = type & ~static_cast<DWORD>(MFT_BITMAP | MFT_OWNERDRAW);
    mi.fState = state;
    mi.wID = id;
    if (!(type & MFT_SEPARATOR)) {
      mi.fMask |= MIIM_STRING;
      mi.dwTypeData = text.data();
    }
    HMENU sub = nullptr;
    if (flags & 0x01) {
      sub = CreatePopupMenu();
      r.U32();  // the submenu's help id
      if (!r.ok() || !ReadItemsEx(r, sub, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      mi.fMask |= MIIM_SUBMENU;
      mi.hSubMenu = sub;
    }
    if (!InsertMenuItemA(menu, static_cast<UINT>(-1), TRUE, &mi)) {
      if (sub) DestroyMenu(sub);
      return false;
    }
    if (flags & 0x80) return true;
  }
}

}  // namespace

HMENU ParseMenuTemplate(const BYTE* data, size_t size) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  pf::ByteReader r(data, size);
  WORD version = r.U16(), offset = r.U16();
  if (!r.ok() || version > 1 || !r.Skip(offset)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  bool ok = version == 0 ? ReadItems(r, menu, 0) : ReadItemsEx(r, menu, 0);
  if (!ok) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

}  // namespace pf::user

HMENU WINAPI LoadMenuIndirectA(const void* lpMenuTemplate) {
  // The caller gives no size: the template is trusted to end where its last item says.
  return pf::user::ParseMenuTemplate(static_cast<const BYTE*>(lpMenuTemplate), static_cast<size_t>(1) << 30);
}

HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
  HRSRC res = FindResourceA(reinterpret_cast<HMODULE>(hInstance), lpMenuName, RT_MENU);
  if (!res) return nullptr;
  HGLOBAL block = LoadResource(reinterpret_cast<HMODULE>(hInstance), res);
  if (!block) return nullptr;
  return pf::user::ParseMenuTemplate(static_cast<const BYTE*>(LockResource(block)),
                                     SizeofResource(reinterpret_cast<HMODULE>(hInstance), res));
}
