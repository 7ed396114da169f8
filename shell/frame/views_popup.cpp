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

constexpr int kVpPictureWidth = 48, kVpPictureHeight = 32;

HWND g_vpFirst = nullptr;
int g_vpKind = 0;
HBITMAP g_vpPicture = nullptr;

int VpKindOf(int id) { return StandardToolboxes::ViewsButtonKind(id); }

// The kind's picture: a small framed card with the kind's name.
HBITMAP VpPicture(int kind) {
  if (g_vpPicture) return g_vpPicture;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  g_vpPicture = CreateCompatibleBitmap(screen, kVpPictureWidth, kVpPictureHeight);
  HGDIOBJ old = SelectObject(mem, g_vpPicture);
  RECT r{0, 0, kVpPictureWidth, kVpPictureHeight};
  FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(mem, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  for (const auto& b : DebugToolbox::ViewsButtons())
    if (b.viewKind == kind) {
      SetBkMode(mem, TRANSPARENT);
      DrawTextA(mem, b.tip, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      break;
    }
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return g_vpPicture;
}

HWND VpWindow(int n) { return WorkspaceViews::WindowOfKind(g_vpKind, n); }

void VpPictureSelected(HWND button, UINT id, const DRAWITEMSTRUCT& dis) {
  POINT origin{};
  GetDCOrgEx(dis.hDC, &origin);
  const RECT item{origin.x + dis.rcItem.left, origin.y + dis.rcItem.top,
                  origin.x + dis.rcItem.right + 1, origin.y + dis.rcItem.bottom + 1};
  HWND window = VpWindow(static_cast<int>(id));
  if (!window) return;
  POINT cursor;
  GetCursorPos(&cursor);
  if (PtInRect(&item, cursor)) {
    // Onto the picture with the mouse: the button drags that window.
    PostMessageA(button, WM_LBUTTONDOWN, 0, 0);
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
  DestroyMenu(popup);
  g_vpFirst = nullptr;
}

bool DrawItem(HWND button, UINT msg, WPARAM wp, LPARAM lp) {
  if (wp != 0) return false;
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    mis->itemWidth = static_cast<UINT>(std::max(1, kVpPictureWidth - GetSystemMetrics(SM_CXMENUCHECK) - 2));
    mis->itemHeight = kVpPictureHeight - 2;
    return true;
  }
  if (msg == WM_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    if (dis->itemAction & ODA_DRAWENTIRE) {
      HBITMAP picture = reinterpret_cast<HBITMAP>(dis->itemData);
      HDC mem = CreateCompatibleDC(dis->hDC);
      HGDIOBJ old = SelectObject(mem, picture);
      BitBlt(dis->hDC, dis->rcItem.left, dis->rcItem.top, kVpPictureWidth, kVpPictureHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    if ((dis->itemAction & ODA_SELECT) && (dis->itemState & ODS_SELECTED)) VpPictureSelected(button, dis->itemID, *dis);
    return true;
  }
  return false;
}

void FreePictures() {
  if (g_vpPicture) DeleteObject(g_vpPicture);
  g_vpPicture = nullptr;
}

}  // namespace atrium::ViewsToolbox
