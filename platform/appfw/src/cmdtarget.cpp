// Command targets: message-map lookup, command dispatch and the command-state object.
#include "appfw/cmdtarget.h"

#include "appfw/menu.h"
#include "appfw/window.h"

// Routes command, update and notification messages to handlers found in static message maps, and
// lets those handlers set the state of menu items and controls. OnCmdMsg splits the code,
// FindMessageEntry searches the maps from derived to base, and AfxDispatchCmdMsg calls the handler
// by its signature or only records it. CCmdUI travels the same path as the extra argument:
// DoUpdate sends it through OnCmdMsg, and the handler calls back into Enable, SetCheck or SetText.
// AfxUpdateMenuCmdUI repeats this for a whole pop-up with one shared CCmdUI, so per-item fields
// must be reset between items.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

// Root of the map chain: the null base-map function ends the outer loop of FindMessageEntry, and
// the lone AfxSig_end entry ends the inner one.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// The first match wins, so a derived map overrides its base and an earlier entry hides a later
// one. The ID range is inclusive: an entry for 100 to 104 accepts 104, and a single-ID entry needs
// both bounds equal.
const AFX_MSGMAP_ENTRY* PASCAL CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID) {
  for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
      // A registered message gets its number at run time, so the static entry holds a pointer that
      // is read at lookup.
      UINT msg = e->pnRegistered ? *e->pnRegistered : e->nMessage;
      if (msg == nMsg && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
    }
  }
  return nullptr;
}

BOOL AFXAPI AfxDispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT_PTR nSig,
                              AFX_CMDHANDLERINFO* pHandlerInfo) {
  // With a handler record the call is only a query: the target and handler are stored and nothing
  // runs.
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = pTarget;
    pHandlerInfo->pmf = pfn;
    return TRUE;
  }
  // Only the notification cases may read through this pointer; for the other signatures pExtra can
  // be a CCmdUI or null.
  AFX_NOTIFY* notify = static_cast<AFX_NOTIFY*>(pExtra);
  // nSig must match the handler's real signature, since the casts below rely on it alone. Handlers
  // returning void count as handled; those returning BOOL decide for themselves.
  switch (nSig) {
    case AfxSigCmd_v:
      (pTarget->*pfn)();
      return TRUE;
    case AfxSigCmd_b:
      return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)()>(pfn))();
    case AfxSigCmd_RANGE:
      (pTarget->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(pfn))(nID);
      return TRUE;
    case AfxSigCmd_EX:
      return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT)>(pfn))(nID);
    case AfxSigCmdUI: {
      CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
      // Cleared before each call because the object is reused; the handler counts as having
      // handled the update unless it calls ContinueRouting.
      ui->m_bContinueRouting = FALSE;
      (pTarget->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(pfn))(ui);
      return !ui->m_bContinueRouting;
    }
    case AfxSigNotify_v:
      (pTarget->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR, notify->pResult);
      return TRUE;
    case AfxSigNotify_b:
      return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR, notify->pResult);
    case AfxSigNotify_RANGE:
      (pTarget->*reinterpret_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, notify->pNMHDR,
                                                                                        notify->pResult);
      return TRUE;
    case AfxSigNotify_EX:
      return (pTarget->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, notify->pNMHDR,
                                                                                              notify->pResult);
    default:
      (void)nCode;
      return FALSE;
  }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Commands and updates come as WM_COMMAND entries; notifications carry their message in the
  // high word of the code (WM_NOTIFY, or a reflected message).
  UINT nMsg = 0;
  UINT code = static_cast<UINT>(nCode);
  // The update code is matched whole. Others are split: 0x004E0005 becomes message WM_NOTIFY with
  // code 5, while a plain command has a zero high word and falls back to WM_COMMAND below.
  if (code != CN_UPDATE_COMMAND_UI) {
    nMsg = HIWORD(code);
    code = LOWORD(code);
  }
  if (nMsg == 0) nMsg = WM_COMMAND;
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), nMsg, code, nID);
  if (!e) return FALSE;
  // A state query of a command handler that is not an update handler: answered by the caller
  // through the handler record, so a query never runs a command.
  if (code == CN_UPDATE_COMMAND_UI && e->nSig != AfxSigCmdUI) return FALSE;
  return AfxDispatchCmdMsg(this, nID, nCode, e->pfn, pExtra, e->nSig, pHandlerInfo);
}

void CCmdTarget::BeginWaitCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }
void CCmdTarget::EndWaitCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW)); }
void CCmdTarget::RestoreWaitCursor() { ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }

// ---- CCmdUI ----

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(nullptr), m_pSubMenu(nullptr), m_pParentMenu(nullptr), m_pOther(nullptr),
      m_bEnableChanged(FALSE), m_bContinueRouting(FALSE), m_nIndexMax(0) {}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu) {
    if (m_pSubMenu) return;  // pop-ups are enabled by their items
    ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    HWND h = m_pOther->GetSafeHwnd();
    // Disabling the focus window would leave the keyboard nowhere: move the focus on first.
    if (!bOn && ::GetFocus() == h) {
      HWND parent = ::GetParent(h);
      if (parent) ::SendMessageA(parent, WM_NEXTDLGCTL, 0, FALSE);
    }
    ::EnableWindow(h, bOn);
  }
  // Tells DoUpdate that the enabled state has been decided, so its automatic choice does not
  // overwrite it.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    HWND h = m_pOther->GetSafeHwnd();
    // BM_SETCHECK only has meaning for buttons, so the control is asked for its kind first.
    if (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) ::SendMessageA(h, BM_SETCHECK, (WPARAM)nCheck, 0);
  }
}

void CCmdUI::SetRadio(BOOL bOn) {
  // Menus show a radio item as a check mark.
  SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    HMENU h = m_pMenu->m_hMenu;
    UINT state = ::GetMenuState(h, m_nIndex, MF_BYPOSITION);
    // ModifyMenuA replaces all the flags, so checked and grayed bits are carried over while the
    // old type bits are dropped for MF_STRING.
    state &= ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP | 0xFF00);
    ::ModifyMenuA(h, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  } else if (m_pOther) {
    HWND h = m_pOther->GetSafeHwnd();
    char cur[512] = {};
    ::GetWindowTextA(h, cur, sizeof cur);
    // Unchanged text is not set again, which avoids a needless repaint.
    if (lstrcmpA(cur, lpszText ? lpszText : "") != 0) ::SetWindowTextA(h, lpszText ? lpszText : "");
  }
}

void CCmdUI::ContinueRouting() { m_bContinueRouting = TRUE; }

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and the like
  // Reset per item, or an Enable call made for the previous item would suppress the automatic
  // choice for this one.
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
  // No handler called Enable, so the item is enabled only if a command handler exists. The
  // non-null record makes this second OnCmdMsg a query that does not run the command.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info;
    info.pTarget = nullptr;
    info.pmf = nullptr;
    BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(hasHandler);
  }
  return handled;
}

void AFXAPI AfxUpdateMenuCmdUI(HMENU hPopup, CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!hPopup || !pTarget) return;
  CMenu* pMenu = CMenu::FromHandle(hPopup);
  CCmdUI state;
  state.m_pMenu = pMenu;
  state.m_nIndexMax = (UINT)::GetMenuItemCount(hPopup);
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
    state.m_nID = ::GetMenuItemID(hPopup, (int)state.m_nIndex);
    if (state.m_nID == 0) continue;  // separator
    if (state.m_nID == (UINT)-1) {
      // A nested pop-up: its first item stands for it; it is enabled when that command is.
      HMENU sub = ::GetSubMenu(hPopup, (int)state.m_nIndex);
      if (!sub) continue;
      UINT first = ::GetMenuItemID(sub, 0);
      if (first == 0 || first == (UINT)-1) continue;
      state.m_pSubMenu = CMenu::FromHandle(sub);
      state.m_nID = first;
      state.DoUpdate(pTarget, FALSE);
      // Must be cleared, because Enable, SetCheck and SetText do nothing while it is set.
      state.m_pSubMenu = nullptr;
    } else {
      state.m_pSubMenu = nullptr;
      state.DoUpdate(pTarget, bDisableIfNoHndler && state.m_nID < 0xF000);
    }
    // An update handler may add or remove items: follow the menu as it is now.
    UINT count = (UINT)::GetMenuItemCount(hPopup);
    // Step back by the number of items removed, then past items still carrying the current ID.
    // With 5 items, if the handler at index 2 deletes its own item, the index drops to 1 and the
    // loop's increment lands on 2, the item that moved up.
    if (count < state.m_nIndexMax) {
      state.m_nIndex -= (state.m_nIndexMax - count);
      while (state.m_nIndex < count && ::GetMenuItemID(hPopup, (int)state.m_nIndex) == state.m_nID) state.m_nIndex++;
    }
    state.m_nIndexMax = count;
  }
}
