// AutoHelp tips (see autohelp.h).
#include "autohelp.h"

#include "workarea.h"

namespace atrium::AutoHelp {
namespace {

// Shows a small text window for a button on which the mouse rests. Arm starts a timer on the
// button, AhOnDelay turns its tick into ShowTip, and FilterMessage turns most other activity into
// Cancel, which stops the timer, hides the tip and starts the reset timer. All of them share the
// globals below, so there is one tip and one armed button at a time. RegisterClass has to succeed
// before ShowTip can create its window.
HWND g_ahTip = nullptr;
HWND g_ahButton = nullptr;
HWND g_ahResetWindow = nullptr;
UINT_PTR g_ahReset = 0;
UINT g_ahDelay = 1500;
bool g_ahRegistered = false, g_ahPressed = false, g_ahActive = true;
std::string g_ahText;

std::string AhDefaultText(HWND button) {
  char buf[256] = {};
  GetWindowTextA(button, buf, sizeof buf);
  return buf;
}
HWND AhDefaultOwner(HWND button) { return GetParent(button); }
std::string (*g_ahTextOf)(HWND) = AhDefaultText;
HWND (*g_ahOwnerOf)(HWND) = AhDefaultOwner;

void CALLBACK AhOnReset(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  if (g_ahReset == id) {
    g_ahReset = 0;
    g_ahResetWindow = nullptr;
  }
  if (!g_ahTip) g_ahDelay = 1500;
}

void CALLBACK AhOnDelay(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  // The reset may have been set on another button, hence the remembered window. Stopping it lets
  // the 4000 ms start afresh when this tip is hidden.
  if (g_ahReset) {
    KillTimer(g_ahResetWindow, g_ahReset);
    g_ahReset = 0;
    g_ahResetWindow = nullptr;
  }
  if (hwnd == g_ahButton) ShowTip(g_ahTextOf(hwnd), g_ahOwnerOf(hwnd), true);
}

LRESULT CALLBACK AhWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // The class has no background brush and WM_PAINT fills the ground itself, so erasing is
    // reported as done.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH brush = CreateSolidBrush(RGB(255, 255, 128));
      FillRect(dc, &ps.rcPaint, brush);
      DeleteObject(brush);
      HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
      SetBkMode(dc, TRANSPARENT);
      char text[256] = {};
      int n = GetWindowTextA(hwnd, text, sizeof text);
      TextOutA(dc, 2, 0, text, n);
      SelectObject(dc, old);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace

bool RegisterClass(HINSTANCE instance) {
  if (g_ahRegistered) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = AhWndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  g_ahRegistered = RegisterClassA(&wc) != 0;
  return g_ahRegistered;
}

void UnregisterClass(HINSTANCE instance) {
  if (g_ahRegistered) UnregisterClassA(kClassName, instance);
  g_ahRegistered = false;
}

void SetTipSource(std::string (*textOf)(HWND), HWND (*ownerOf)(HWND)) {
  g_ahTextOf = textOf ? textOf : AhDefaultText;
  g_ahOwnerOf = ownerOf ? ownerOf : AhDefaultOwner;
}

void SetButtonPressed(bool pressed) { g_ahPressed = pressed; }
void SetAppActive(bool active) { g_ahActive = active; }

// Button and capture are taken only once the timer runs. The capture keeps mouse moves coming to
// the button after the cursor has left it. Arming the same button again restarts its delay, as the
// timer id is the same.
void Arm(HWND button) {
  if (g_ahPressed || !g_ahActive || !button) return;
  if (SetTimer(button, kDelayTimer, g_ahDelay, AhOnDelay)) {
    g_ahButton = button;
    SetCapture(button);
  }
}

void Cancel() {
  if (g_ahPressed || !g_ahButton) return;
  HWND button = g_ahButton;
  KillTimer(button, kDelayTimer);
  // Another window may have taken the capture since Arm; it must keep it.
  if (GetCapture() == button) ReleaseCapture();
  if (HideTip()) {
    g_ahReset = SetTimer(button, kResetTimer, 4000, AhOnReset);
    g_ahResetWindow = g_ahReset ? button : nullptr;
  }
  g_ahButton = nullptr;
}

// With a cursor 32 high at (100,100) and a tip of 80 by 17, the tip starts at (98,118). A work
// area ending at 140 is too low (118 + 17 + 6 = 141), so the tip goes above the button. One ending
// at 150 on the right moves x back by 34 to 64.
RECT PlaceTip(POINT cursor, SIZE size, const RECT& button, const RECT& work, int cursorHeight) {
  int x = cursor.x - 2;
  int y = cursor.y - 3 + cursorHeight * 2 / 3;
  if (y + size.cy + 6 > work.bottom) y = button.top - size.cy;
  if (x + size.cx + 6 > work.right) x -= x + size.cx + 6 - work.right;
  return RECT{x, y, x + size.cx, y + size.cy};
}

bool ShowTip(const std::string& text, HWND owner, bool fromTimer) {
  if (g_ahTip) return false;
  if (fromTimer && !g_ahButton) return false;
  SIZE extent{0, 0};
  if (HDC dc = GetDC(owner)) {
    if (HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT))) {
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      SelectObject(dc, old);
    }
    ReleaseDC(owner, dc);
  }
  // The text plus 3 across, grown by the frame of a bordered popup and by the border once more.
  const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  SIZE size{extent.cx + 3 + 2 * bx + 2 * bx, extent.cy + 2 * by + 2 * by};
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without an armed button the cursor's point stands in for the button's rectangle.
  RECT buttonRect{cursor.x, cursor.y, cursor.x, cursor.y};
  if (g_ahButton) GetWindowRect(g_ahButton, &buttonRect);
  RECT work;
  Frame::GetCachedWorkArea(&work);
  RECT r = PlaceTip(cursor, size, buttonRect, work, GetSystemMetrics(SM_CYCURSOR));
  g_ahText = text;
  g_ahTip = CreateWindowExA(0, kClassName, text.c_str(), WS_POPUP | WS_DISABLED | WS_BORDER, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr,
                            const_cast<char*>(g_ahText.c_str()));
  if (!g_ahTip) return false;
  ShowWindow(g_ahTip, SW_SHOWNOACTIVATE);
  return true;
}

bool HideTip() {
  if (!g_ahTip) return false;
  DestroyWindow(g_ahTip);
  g_ahTip = nullptr;
  g_ahDelay = 300;
  return true;
}

// While a button is armed, messages below 1024 that are not listed end the tip or its delay; 513,
// for example, does.
void FilterMessage(UINT msg) {
  if (g_ahPressed || !g_ahButton || !g_ahActive) return;
  if (msg >= 1024) return;
  switch (msg) {
    case 15:
    case 70:
    case 132:
    case 275:
    case 278:
    case 279:
    case 280:
    case 512:
    case 867:
      return;
    default:
      Cancel();
  }
}

HWND TipWindow() { return g_ahTip; }
HWND TipButton() { return g_ahButton; }
UINT Delay() { return g_ahDelay; }

}  // namespace atrium::AutoHelp
