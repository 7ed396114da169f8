// The Views toolbox's window-list popup (see views_popup.h).
#include "views_popup.h"

#include <algorithm>

#include "debugtoolbox.h"
#include "childwin.h"
#include "concierge.h"
#include "standard_toolboxes.h"
#include "toolboxwin.h"
#include "workspace_views.h"

namespace atrium::ViewsToolbox {
namespace {

// Builds and runs a popup menu listing the windows of one kind, with an owner-drawn picture in a
// sub-menu under each title. CornerAction leads to WindowListPopup, which stores the kind in
// g_vpKind and then waits in TrackPopupMenu while DrawItem answers the menu's measure and draw
// messages. A selection is noticed during drawing: the item's id is the window's index, and
// g_vpKind turns it back into a window. Pictures are made on first use and cached per kind until
// FreePictures.
constexpr int kVpCardWidth = 48, kVpCardHeight = 32;

HWND g_vpFirst = nullptr;
int g_vpKind = 0;
// The popup picture of each kind: the Source and Data buttons' medium bitmaps ("MUSRC",
// "MUDATA"), a plug-in view's from its palette descriptor (not ours to delete), else a small
// framed card with the kind's name.
HBITMAP g_vpPictures[25] = {};
// True where FreePictures must delete the bitmap, false for a plug-in's picture, which is only
// borrowed.
bool g_vpOwned[25] = {};

int VpKindOf(int id) { return StandardToolboxes::ViewsButtonKind(id); }

// The bitmap is made for the screen's DC because one made for the fresh memory DC would be
// monochrome. The caption is the tip of the first Views button of this kind; a kind without such a
// button gets an empty framed card. The caller owns the result.
HBITMAP VpCard(int kind) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP card = CreateCompatibleBitmap(screen, kVpCardWidth, kVpCardHeight);
  HGDIOBJ old = SelectObject(mem, card);
  RECT r{0, 0, kVpCardWidth, kVpCardHeight};
  FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(mem, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  for (const auto& b : DebugToolbox::ViewsButtons())
    if (b.viewKind == kind) {
      SetBkMode(mem, TRANSPARENT);
      DrawTextA(mem, b.tip, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
  // The card must leave this DC before it is returned: a bitmap can be selected into only one DC
  // at a time, and DrawItem selects it into its own.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return card;
}

HBITMAP VpPicture(int kind) {
  if (kind < 0 || kind > 24) return nullptr;
  if (g_vpPictures[kind]) return g_vpPictures[kind];
  HBITMAP picture = nullptr;
  bool owned = true;
  if (kind >= 20 && kind <= 23) {
    picture = StandardToolboxes::PlugInPicture(kind);
    owned = false;
  } else if (kind == 5 || kind == 6) {
    picture = LoadBitmapA(GetModuleHandleA(nullptr), kind == 6 ? "MUSRC" : "MUDATA");
  }
  // A plug-in without a picture or a failed load ends up here too. Ownership is set again because
  // the card is ours even for kinds 20 to 23.
  if (!picture) {
    picture = VpCard(kind);
    owned = true;
  }
  g_vpPictures[kind] = picture;
  g_vpOwned[kind] = owned;
  return picture;
}

SIZE VpPictureSize(HBITMAP picture) {
  BITMAP bm{};
  if (!picture || !GetObjectA(picture, sizeof bm, &bm)) return SIZE{kVpCardWidth, kVpCardHeight};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

HWND VpWindow(int n) { return WorkspaceViews::WindowOfKind(g_vpKind, n); }

void VpPictureSelected(HWND button, UINT id, const DRAWITEMSTRUCT& dis) {
  POINT origin{};
  GetDCOrgEx(dis.hDC, &origin);
  // The item's rectangle is relative to the menu's DC, so the DC's origin is added before
  // comparing with the cursor's screen position. The extra 1 takes in the right and bottom edges,
  // which PtInRect leaves out.
  const RECT item{origin.x + dis.rcItem.left, origin.y + dis.rcItem.top,
                  origin.x + dis.rcItem.right + 1, origin.y + dis.rcItem.bottom + 1};
  HWND window = VpWindow(static_cast<int>(id));
  if (!window) return;
  POINT cursor;
  GetCursorPos(&cursor);
  if (PtInRect(&item, cursor)) {
    // Onto the picture with the mouse: the button drags that window.
    PostMessageA(button, WM_LBUTTONDOWN, 0, 0);
    // Queued behind the press, so the drag is already started when its data is replaced by this
    // window's index.
    PostMessageA(button, ToolboxWin::kMsgSetDragData, reinterpret_cast<WPARAM>(window), static_cast<LPARAM>(id));
  } else {
    ChildWin::ShowPlaced(window, SW_SHOWNORMAL);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

}  // namespace

std::string ShortTitle(const std::string& title, size_t limit) {
  char text[130] = {};
  lstrcpynA(text, title.c_str(), sizeof text);
  NormalizeGivenPath(text, static_cast<int>(limit));
  return text;
}

// Indexes start at 0, so asking for window 1 tests for a second window; a kind with a single
// window has no corner action.
bool HasCornerAction(int id) {
  const int kind = VpKindOf(id);
  return kind != 0 && WorkspaceViews::WindowOfKind(kind, 1) != nullptr;
}

void CornerAction(HWND button, int id, UINT msg) { WindowListPopup(VpKindOf(id), msg, button); }

void WindowListPopup(int kind, UINT msg, HWND button) {
  g_vpKind = kind;
  g_vpFirst = WorkspaceViews::WindowOfKind(kind, 0);
  HMENU popup = CreatePopupMenu();
  HWND main = ChildWin::MainWindow();
  HDC dc = GetDC(main);
  const int oldMode = SetMapMode(dc, MM_TEXT);
  int widest = 0;
  for (int n = 0; HWND w = WorkspaceViews::WindowOfKind(kind, n); ++n) {
    char title[129] = {};
    GetWindowTextA(w, title, sizeof title);
    const std::string shown = ShortTitle(title, 40);
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_OWNERDRAW, static_cast<UINT_PTR>(n), reinterpret_cast<LPCSTR>(VpPicture(kind)));
    AppendMenuA(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), shown.c_str());
    SIZE size{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  SetMapMode(dc, oldMode);
  ReleaseDC(main, dc);
  POINT cursor;
  GetCursorPos(&cursor);
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  UINT flags;
  int x;
  // Centres the menu roughly on the cursor, turned to the side with room. On a 1024 pixel screen
  // with titles 200 wide, a cursor at 700 gives 934, so the menu's left edge goes to 600; a cursor
  // at 900 gives 1134, so its right edge goes to 1000.
  if (cursor.x + widest + 34 < screen) {
    flags = TPM_LEFTALIGN;
    x = cursor.x - widest / 2;
    if (x <= 0) x = 3;
  } else {
    flags = TPM_RIGHTALIGN;
    x = cursor.x + widest / 2;
    if (x >= screen) x = screen - 3;
  }
  if (msg == WM_RBUTTONDOWN) flags |= TPM_RIGHTBUTTON;
  TrackPopupMenu(popup, flags, x, cursor.y, 0, button, nullptr);
  // This destroys the attached sub-menus as well; the pictures are only item data and stay in the
  // cache.
  DestroyMenu(popup);
  g_vpFirst = nullptr;
}

bool DrawItem(HWND button, UINT msg, WPARAM wp, LPARAM lp) {
  // In both messages wParam is 0 when a menu sent them and a control's id otherwise.
  if (wp != 0) return false;
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    const SIZE size = VpPictureSize(reinterpret_cast<HBITMAP>(mis->itemData));
    // The system adds the check mark's width to an owner-drawn menu item, so it is taken off here;
    // the lower limit of 1 keeps the unsigned size from wrapping.
    mis->itemWidth = static_cast<UINT>(std::max(1, static_cast<int>(size.cx) - GetSystemMetrics(SM_CXMENUCHECK) - 2));
    mis->itemHeight = static_cast<UINT>(std::max(1, static_cast<int>(size.cy) - 2));
    return true;
  }
  if (msg == WM_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    if (dis->itemAction & ODA_DRAWENTIRE) {
      HBITMAP picture = reinterpret_cast<HBITMAP>(dis->itemData);
      HDC mem = CreateCompatibleDC(dis->hDC);
      HGDIOBJ old = SelectObject(mem, picture);
      const SIZE size = VpPictureSize(picture);
      BitBlt(dis->hDC, dis->rcItem.left, dis->rcItem.top, size.cx, size.cy, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    // ODA_SELECT also arrives when the highlight leaves an item, so the state must say that it is
    // now selected.
    if ((dis->itemAction & ODA_SELECT) && (dis->itemState & ODS_SELECTED)) VpPictureSelected(button, dis->itemID, *dis);
    return true;
  }
  return false;
}

void FreePictures() {
  for (int k = 0; k < 25; ++k) {
    if (g_vpPictures[k] && g_vpOwned[k]) DeleteObject(g_vpPictures[k]);
    g_vpPictures[k] = nullptr;
    g_vpOwned[k] = false;
  }
}

}  // namespace atrium::ViewsToolbox
