// The common controls and image lists.
#include "appfw/commctrls.h"

#include <cstring>

#include "appfw/gdi.h"
#include "appfw/handlemap.h"
#include "appfw/modulestate.h"

// Wraps the platform's image lists in objects and fills in the message structures for tool tip,
// status bar, tool bar, tab, list and tree controls. An image list object owns the handle it
// holds: creation goes through Attach, which records the pair in a per-thread map, and destruction
// goes through Detach, which removes it again. The control methods keep no state of their own.
// They build a zeroed structure, mark the valid fields in its mask, send it to the window and
// return what the control answers.
IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)
IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

// ---- Image lists ----

namespace {

// Tells the handle map how to make and empty the wrappers it creates for handles that have no
// object. The handle is stored directly, not with Attach, so a temporary is never recorded as the
// permanent owner.
struct CctlImageListTraits {
  static CImageList* NewTemporary(HIMAGELIST h) {
    auto* p = new CImageList;
    p->m_hImageList = h;
    return p;
  }
  // The destructor destroys whatever handle the object still holds. Clearing it first lets a
  // temporary be deleted without taking the real image list with it.
  static void ClearTemporary(CImageList* p) { p->m_hImageList = nullptr; }
};

using CctlImageListMap = CHandleMap<CImageList, HIMAGELIST, CctlImageListTraits>;

// Each thread has its own map, so a list attached on one thread is not found by a lookup on
// another.
CctlImageListMap& CctlImageLists() {
  thread_local CctlImageListMap map;
  return map;
}

}  // namespace

CImageList::CImageList() : m_hImageList(nullptr) {}

CImageList::~CImageList() { DeleteImageList(); }

CImageList* PASCAL CImageList::FromHandle(HIMAGELIST hImageList) { return CctlImageLists().FromHandle(hImageList); }
CImageList* PASCAL CImageList::FromHandlePermanent(HIMAGELIST hImageList) {
  return CctlImageLists().LookupPermanent(hImageList);
}

// A null handle is refused and leaves the object unchanged. The Create methods rely on this: a
// failed platform call yields null and so comes back as FALSE.
BOOL CImageList::Attach(HIMAGELIST hImageList) {
  if (!hImageList) return FALSE;
  m_hImageList = hImageList;
  CctlImageLists().SetPermanent(hImageList, this);
  return TRUE;
}

// Gives the handle up to the caller, who must then destroy it. The map entry goes too, so later
// lookups no longer lead to this object.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  if (h) CctlImageLists().RemoveHandle(h, this);
  m_hImageList = nullptr;
  return h;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  // Looks for the module that really contains the bitmap; if none is found, the default resource
  // module is tried and the load itself reports the failure.
  HINSTANCE h = AfxFindResourceHandle(MAKEINTRESOURCE(nBitmapID), RT_BITMAP);
  return Attach(::ImageList_LoadImageA(h ? h : AfxGetResourceHandle(), MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask,
                                       IMAGE_BITMAP, 0));
}

BOOL CImageList::DeleteImageList() {
  // Detaching comes before destroying, so the map never holds an entry for a dead handle whose
  // value the platform may reuse. An empty object returns FALSE, which makes the call harmless in
  // the destructor and when repeated.
  HIMAGELIST h = Detach();
  return h ? ::ImageList_Destroy(h) : FALSE;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  // The platform copies the pixels, so both bitmaps stay the caller's. The result is the index of
  // the first new image, or -1 on failure; a null mask is allowed.
  return ::ImageList_Add(m_hImageList, (HBITMAP)pbmImage->GetSafeHandle(), pbmMask ? (HBITMAP)pbmMask->GetSafeHandle() : nullptr);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  return ::ImageList_AddMasked(m_hImageList, (HBITMAP)pbmImage->GetSafeHandle(), crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
  return ::ImageList_Replace(m_hImageList, nImage, (HBITMAP)pbmImage->GetSafeHandle(),
                             pbmMask ? (HBITMAP)pbmMask->GetSafeHandle() : nullptr);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
  return ::ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
}

// ---- Tool tips ----

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  return CWnd::CreateEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), nullptr);
}

// Builds the identity by which the control knows a tool. Adding, deleting and updating all use it,
// so the same window and id must be given each time or the tool is not found.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
  memset(&ti, 0, sizeof ti);
  ti.cbSize = sizeof ti;
  HWND h = pWnd->GetSafeHwnd();
  // Id 0 makes the whole window the tool: its handle serves as the id and its parent receives the
  // notifications. With any other id the tool is an area inside the window itself.
  if (nIDTool == 0) {
    ti.hwnd = ::GetParent(h);
    ti.uFlags = TTF_IDISHWND;
    ti.uId = (UINT_PTR)h;
  } else {
    ti.hwnd = h;
    ti.uFlags = 0;
    ti.uId = nIDTool;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // An area tool without a rectangle covers the client area as it is now; a later resize does not
  // change it. A whole-window tool needs no rectangle.
  if (lpRectTool) ti.rect = *lpRectTool;
  else if (nIDTool) ::GetClientRect(pWnd->GetSafeHwnd(), &ti.rect);
  ti.lpszText = const_cast<LPTSTR>(lpszText);
  // Lets the control watch the window's mouse messages itself; otherwise the program would have to
  // relay them.
  ti.uFlags |= TTF_SUBCLASS;
  return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  CString text;
  text.LoadString(nIDText);
  // The control copies the text while handling the message, so the local string may go away on
  // return.
  return AddTool(pWnd, (LPCTSTR)text, lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  SendMessage(TTM_DELTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPTSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

// ---- Status bar and tool bar controls ----

CString CStatusBarCtrl::GetText(int nPane, int* pType) const {
  // The answer packs two values: the low word is the text length and the high word the drawing
  // type. The length is asked first to size the buffer.
  int n = LOWORD(::SendMessageA(m_hWnd, SB_GETTEXTLENGTHA, (WPARAM)nPane, 0));
  CString s;
  DWORD r = (DWORD)::SendMessageA(m_hWnd, SB_GETTEXTA, (WPARAM)nPane, (LPARAM)s.GetBufferSetLength(n));
  s.ReleaseBuffer();
  if (pType) *pType = HIWORD(r);
  return s;
}

int CStatusBarCtrl::GetTextLength(int nPane, int* pType) const {
  DWORD r = (DWORD)::SendMessageA(m_hWnd, SB_GETTEXTLENGTHA, (WPARAM)nPane, 0);
  if (pType) *pType = HIWORD(r);
  return LOWORD(r);
}

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CWnd::Create(TOOLBARCLASSNAMEA, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  // The control has to know the structure size before any button or bitmap is added, so this
  // follows creation at once.
  SetButtonStructSize(sizeof(TBBUTTON));
  return TRUE;
}

int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID) {
  TBADDBITMAP ab{};
  HINSTANCE h = AfxFindResourceHandle(MAKEINTRESOURCE(nBitmapID), RT_BITMAP);
  ab.hInst = h ? h : AfxGetResourceHandle();
  ab.nID = nBitmapID;
  // Returns the index of the first image added, or -1. nNumButtons is the number of button images
  // in the bitmap.
  return (int)SendMessage(TB_ADDBITMAP, (WPARAM)nNumButtons, (LPARAM)&ab);
}

// ---- Tabs, lists and trees ----

BOOL CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  return InsertItem(nItem, &item);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  LVITEM item{};
  // A negative nImage means no image: the field is still filled in below, but without its mask bit
  // the control ignores it.
  item.mask = LVIF_TEXT | (nImage >= 0 ? LVIF_IMAGE : 0);
  item.iItem = nItem;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Grows the buffer until the whole text fits.
  for (int size = 256;; size *= 2) {
    // Starts at 256 characters and doubles. A result of size - 1 may have been cut, so it is read
    // again: a text of exactly 255 characters takes a second pass with 512. At 65536 the text is
    // returned as it is, which ends the loop.
    CString s;
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.cchTextMax = size;
    item.pszText = s.GetBuffer(size);
    int n = (int)::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
    s.ReleaseBuffer(n);
    if (n < size - 1 || size >= 0x10000) return s;
  }
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  LVITEM item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPTSTR>(lpszText);
  return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  // The result is not checked; since the structure starts zeroed, an item that can't be read gives
  // 0, the same as an item whose data is 0.
  GetItem(&item);
  return (DWORD_PTR)item.lParam;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = (LPARAM)dwData;
  return SetItem(&item);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM item{};
  item.state = nState;
  // Only the state bits set in nMask change. Selecting an item, for instance, needs the selected
  // bit in both nState and nMask.
  item.stateMask = nMask;
  return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN col{};
  col.mask = LVCF_TEXT | LVCF_FMT;
  col.fmt = nFormat;
  col.pszText = const_cast<LPTSTR>(lpszColumnHeading);
  // A width or subitem of -1 means not given, so its mask bit stays off and the control uses its
  // default.
  if (nWidth != -1) {
    col.mask |= LVCF_WIDTH;
    col.cx = nWidth;
  }
  if (nSubItem != -1) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &col);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // Text beyond 1023 characters is cut to fit. The buffer starts zeroed, so a failed read returns
  // an empty string.
  char buf[1024] = {};
  TVITEM item{};
  item.mask = TVIF_TEXT;
  item.hItem = hItem;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  GetItem(&item);
  return CString(buf);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
  TVITEM item{};
  item.mask = TVIF_TEXT;
  item.hItem = hItem;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEM item{};
  item.mask = TVIF_PARAM;
  item.hItem = hItem;
  GetItem(&item);
  return (DWORD_PTR)item.lParam;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  TVITEM item{};
  item.mask = TVIF_PARAM;
  item.hItem = hItem;
  item.lParam = (LPARAM)dwData;
  return SetItem(&item);
}

// Asks for a real first child, so an item that merely shows an expand button without having
// children counts as childless.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const { return GetChildItem(hItem) != nullptr; }

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCT ins{};
  ins.hParent = hParent;
  ins.hInsertAfter = hInsertAfter;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<LPTSTR>(lpszItem);
  return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCT ins{};
  ins.hParent = hParent;
  ins.hInsertAfter = hInsertAfter;
  // The normal and the selected image are separate fields; pass the same index twice for an icon
  // that should not change on selection.
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<LPTSTR>(lpszItem);
  ins.item.iImage = nImage;
  ins.item.iSelectedImage = nSelectedImage;
  return InsertItem(&ins);
}
