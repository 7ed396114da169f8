// CMenu over the platform's menu functions.
#include "appfw/menu.h"

#include "appfw/gdi.h"
#include "appfw/handlemap.h"

namespace {
// Wraps menu handles in CMenu objects and hands menu operations on to the platform's functions. A
// map per thread ties handles to wrappers: Attach enters a wrapper as the permanent one, Detach
// takes it out, and FromHandle asks the map, which uses these two hooks for temporary wrappers.
// The create and load members go through Attach, so a null handle from the platform comes back as
// FALSE. The destructor destroys the menu a wrapper still holds, so a menu that must live on has
// to be detached first.
struct MenuTraits {
  static CMenu* NewTemporary(HMENU h) {
    CMenu* p = new CMenu;
    p->m_hMenu = h;
    return p;
  }
  // With the handle nulled, ~CMenu finds nothing to destroy, so deleting a temporary wrapper
  // leaves the real menu alive.
  static void ClearTemporary(CMenu* p) { p->m_hMenu = nullptr; }
};

using MenuMap = CHandleMap<CMenu, HMENU, MenuTraits>;

MenuMap& MenuHandles() {
  // Wrappers are known only to the thread that made them, and DeleteTempMap clears the calling
  // thread's map alone.
  thread_local MenuMap map;
  return map;
}
}  // namespace

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::CMenu() : m_hMenu(nullptr) {}

CMenu::~CMenu() { DestroyMenu(); }

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) { return MenuHandles().FromHandle(hMenu); }

void PASCAL CMenu::DeleteTempMap() { MenuHandles().DeleteTemp(); }

BOOL CMenu::Attach(HMENU hMenu) {
  // Null is refused before the held menu is touched, so a failed create or load leaves the wrapper
  // with its earlier menu.
  if (hMenu == nullptr) {
    return FALSE;
  }
  // A wrapper that still holds a menu lets it go first (the menu may belong to a window).
  if (m_hMenu != nullptr) {
    Detach();
  }
  m_hMenu = hMenu;
  MenuHandles().SetPermanent(hMenu, this);
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h != nullptr) {
    MenuHandles().RemoveHandle(h, this);
  }
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }

BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
  HINSTANCE h = AfxFindResourceModule(lpszResourceName, RT_MENU);
  // No module of the chain has it: ask the program's module (never the system's own images).
  if (h == nullptr) h = ::GetModuleHandleA(nullptr);
  return Attach(::LoadMenuA(h, lpszResourceName));
}

// The id travels inside the pointer value: 128 becomes a pointer equal to 128, which resource
// functions read as an ordinal and do not dereference.
BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEA(nIDResource)); }

BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) { return Attach(::LoadMenuIndirectA(lpMenuTemplate)); }

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) {
    return FALSE;
  }
  // Detach runs first, so the map has dropped the handle before the platform destroys it and may
  // give the same value to a new menu.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
  // Under MF_BITMAP the platform reads the last argument as a bitmap handle and not as text, hence
  // the cast.
  return ::AppendMenuA(m_hMenu, nFlags | MF_BITMAP, nIDNewItem, (LPCSTR)(pBmp == nullptr ? nullptr : pBmp->m_hObject));
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
  return ::InsertMenuA(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem, (LPCSTR)(pBmp == nullptr ? nullptr : pBmp->m_hObject));
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
  return ::ModifyMenuA(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem, (LPCSTR)(pBmp == nullptr ? nullptr : pBmp->m_hObject));
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return (UINT)::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return (UINT)::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
  return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) { return ::SetMenuDefaultItem(m_hMenu, uItem, (UINT)fByPos); }

UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) { return ::GetMenuDefaultItem(m_hMenu, (UINT)fByPos, gmdiFlags); }

// The platform's -1 for a failure becomes 0xFFFFFFFF here, so test for (UINT)-1 before using the
// count as a loop bound.
UINT CMenu::GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }

UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The length first, then the text into a buffer of that size.
  int n = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
  // An item without text and a failed lookup end alike: an empty string and 0.
  if (n <= 0) {
    rString.Empty();
    return 0;
  }
  // The limit counts the terminator: a text of 5 characters asks for a buffer of 5 and passes 6.
  n = ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBuffer(n), n + 1, nFlags);
  rString.ReleaseBuffer(n < 0 ? 0 : n);
  return n;
}

BOOL CMenu::GetMenuItemInfo(UINT nIDItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
  return ::GetMenuItemInfoA(m_hMenu, nIDItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::SetMenuItemInfo(UINT nIDItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
  return ::SetMenuItemInfoA(m_hMenu, nIDItem, fByPos, lpMenuItemInfo);
}

CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
