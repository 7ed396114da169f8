// Screen work area and window placement (see workarea.h).
#include "workarea.h"

#include "childwin.h"

#include <cstring>

namespace atrium::Frame {
namespace {

// Works out which part of the desktop the system bars leave free and places windows by it.
// GetWorkArea measures afresh each time and refills the cache that the cached getter and the width
// and height functions read; ForgetWorkArea makes the next of those measure again. A separate
// remembered rectangle serves TrackWorkAreaChange, which reports how far the area has moved or
// grown since. Centring uses the main window and the whole screen, not the work area.
RECT g_waCache{};
bool g_waValid = false;
RECT g_waRemembered{};

}  // namespace

// Finds a bar's side from its position alone, so the order of the tests matters. On a 1024 by 768
// desktop a bar at (-2, -2, 1026, 28) is not on the left, since 1026 is beyond 1024, but ends
// above 768, so the top becomes 28. A bar at (-2, 740, 1026, 770) starts below the desktop's top
// and makes the bottom 740.
RECT ComputeWorkArea(const RECT& desktop, const RECT* t, const RECT* m) {
  RECT d = desktop;
  if (t) {
    // "At or below" in screen terms: the desktop's top is not above the bar's top.
    if (d.top >= t->top) {
      if (t->right < d.right) {  // on the left
        // A bar that lies wholly off the edge must not push the area's edge outwards.
        if (t->right > d.left) d.left = t->right;
      } else if (t->bottom < d.bottom) {  // at the top
        if (t->bottom > d.top) d.top = t->bottom;
      } else if (t->left < d.right) {  // on the right
        d.right = t->left;
      }
    } else if (t->top < d.bottom) {  // at the bottom
      d.bottom = t->top;
    }
  }
  // Works on what the task bar has left, so both bars are taken off when both are present.
  if (m && ((m->right - m->left) == 33 || (m->bottom - m->top) == 32)) {
    if (d.top >= m->top) {
      if (m->right >= d.right) {
        // A bar reaching both the right and the bottom edge stands on the right; one that stops
        // short of the bottom lies along the top.
        if (m->bottom >= d.bottom && m->left < d.right)
          d.right = m->left;
        else if (d.top < d.bottom)
          d.top = m->bottom;
      } else if (m->right > d.left) {
        d.left = m->right;
      }
    } else if (m->top < d.bottom) {
      d.bottom = m->top;
    }
  }
  return d;
}

HWND FindTaskbar() {
  DWORD v = GetVersion();
  // The major test is needed because the bytes are in reverse order of weight: 4.0 is 0x0004,
  // which is less than 0x5F02.
  WORD word = LOWORD(v);
  // Low byte the major version, high byte the minor one: 3.95 is 0x5F03.
  bool recent = LOBYTE(word) > 3 || word > 0x5F02;
  return recent ? FindWindowA("Shell_TrayWnd", nullptr) : nullptr;
}

void GetWorkArea(RECT* out) {
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  RECT tr, mr;
  const RECT* t = nullptr;
  const RECT* m = nullptr;
  if (HWND bar = FindTaskbar(); bar && GetWindowRect(bar, &tr)) t = &tr;
  if (HWND mom = FindWindowA("MOM Class", nullptr); mom && GetWindowRect(mom, &mr)) m = &mr;
  g_waCache = ComputeWorkArea(desktop, t, m);
  g_waValid = true;
  if (out) *out = g_waCache;
}

void MaxToWorkArea(HWND, MINMAXINFO* info) {
  if (!info) return;
  RECT free{};
  ChildWin::FreeClientRect(&free);
  // An empty rectangle would give the window a zero or negative maximised size.
  if (free.right <= free.left || free.bottom <= free.top) return;  // no main window: the defaults stand
  info->ptMaxSize = {free.right - free.left, free.bottom - free.top};
  info->ptMaxPosition = {free.left, free.top};
}

void GetCachedWorkArea(RECT* out) {
  if (!g_waValid) GetWorkArea(nullptr);
  if (out) *out = g_waCache;
}

int WorkAreaWidth() {
  RECT r;
  GetCachedWorkArea(&r);
  return r.right - r.left;
}

int WorkAreaHeight() {
  RECT r;
  GetCachedWorkArea(&r);
  return r.bottom - r.top;
}

void ForgetWorkArea() { g_waValid = false; }

// The remembered area starts as zeros, so the first call reports the whole area as a change unless
// one was set. The differences are written even when the answer is false. If a 28 pixel bar moves
// from the bottom to the top, dy is 28 and dheight 0.
bool TrackWorkAreaChange(int* dx, int* dy, int* dwidth, int* dheight, bool remember) {
  RECT now;
  GetWorkArea(&now);
  int x = now.left - g_waRemembered.left, y = now.top - g_waRemembered.top;
  int w = (now.right - now.left) - (g_waRemembered.right - g_waRemembered.left);
  int h = (now.bottom - now.top) - (g_waRemembered.bottom - g_waRemembered.top);
  if (dx) *dx = x;
  if (dy) *dy = y;
  if (dwidth) *dwidth = w;
  if (dheight) *dheight = h;
  if (x == 0 && y == 0 && w == 0 && h == 0) return false;
  if (remember) g_waRemembered = now;
  return true;
}

void GetRememberedWorkArea(int* left, int* top, int* right, int* bottom) {
  if (left) *left = g_waRemembered.left;
  if (top) *top = g_waRemembered.top;
  if (right) *right = g_waRemembered.right;
  if (bottom) *bottom = g_waRemembered.bottom;
}

void SetRememberedWorkArea(int left, int top, int right, int bottom) { g_waRemembered = {left, top, right, bottom}; }

// For a 300 pixel wide window on a main window from 100 to 900, left is 100 + 501 / 2 = 350 and
// right is 649, the last pixel inside.
RECT CenterOnRect(const RECT& mainRect, int screenWidth, int screenHeight, int width, int height) {
  int mw = mainRect.right - mainRect.left, mh = mainRect.bottom - mainRect.top;
  RECT r;
  if (screenHeight <= 200 || mw < width || mh < height) {
    r.left = (screenWidth - width) / 2;
    r.top = (screenHeight - height) / 2;
  } else {
    r.left = mainRect.left + (mw - width + 1) / 2;
    r.top = mainRect.top + (mh - height + 1) / 2;
  }
  r.right = r.left + width - 1;
  r.bottom = r.top + height - 1;
  return r;
}

void CenterOnMain(HWND mainWindow, int width, int height, RECT* out) {
  // Without a main window the rectangle stays empty, which is smaller than any positive size, so
  // CenterOnRect uses the screen.
  RECT mr{};
  if (mainWindow) GetWindowRect(mainWindow, &mr);
  *out = CenterOnRect(mr, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), width, height);
}

void CenterWindow(HWND mainWindow, HWND window) {
  RECT wr;
  if (!GetWindowRect(window, &wr)) return;
  RECT r;
  CenterOnMain(mainWindow, wr.right - wr.left, wr.bottom - wr.top, &r);
  SetWindowPos(window, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

bool IsOwnWindowClass(HWND window) {
  char name[129] = {};
  if (!GetClassNameA(window, name, 128)) return false;
  return std::strncmp(name, "Peerline", 8) == 0;
}

}  // namespace atrium::Frame
