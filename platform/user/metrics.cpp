// System metrics and parameters, and system colour changes.
//
// The sizes agree with what the window code itself uses: NonClientInsets for frames, captions,
// menu bars and scroll bars, the screen size, the input code's double-click rectangle and the
// default tracking sizes of WM_GETMINMAXINFO.
#include <windows.h>

#include <cstring>
#include <mutex>

#include "pfi/gdi_internal.h"
#include "pfi/services.h"
#include "remote.h"
#include "user_internal.h"

namespace pf::user {
namespace {

std::mutex g_metricsMu;
RECT g_work{};  // the whole screen until set

int CaptionOf(DWORD exStyle) {
  RECT r = NonClientInsets(WS_CAPTION, exStyle, false);
  return r.top - r.left;
}
int Caption() { return CaptionOf(0); }
int SmallCaption() { return CaptionOf(WS_EX_TOOLWINDOW); }
int Frame() { return NonClientInsets(WS_THICKFRAME, 0, false).left; }
int DialogFrame() { return NonClientInsets(WS_DLGFRAME, 0, false).left; }
int Border() { return NonClientInsets(WS_BORDER, 0, false).left; }
int MenuBar() { return NonClientInsets(0, 0, true).top; }
int VScroll() { return NonClientInsets(WS_VSCROLL, 0, false).right; }
int HScroll() { return NonClientInsets(WS_HSCROLL, 0, false).bottom; }

// The interface font every non-client text uses.
LOGFONTA SystemFont(LONG weight) {
  LOGFONTA lf{};
  lf.lfHeight = -11;  // 8 points at 96 dots per inch
  lf.lfWeight = weight;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  return lf;
}

// A work area within the screen and not empty.
bool ValidWorkArea(const RECT& r) {
  return r.left >= 0 && r.top >= 0 && r.right <= ScreenWidth() && r.bottom <= ScreenHeight() && r.left < r.right &&
         r.top < r.bottom;
}

}  // namespace

RECT WorkArea() {
  std::lock_guard<std::mutex> g(g_metricsMu);
  if (IsRectEmpty(&g_work)) return RECT{0, 0, ScreenWidth(), ScreenHeight()};
  return g_work;
}

int ScreenWidth() { return static_cast<int>(pf::gdi::ScreenExtent().cx); }
int ScreenHeight() { return static_cast<int>(pf::gdi::ScreenExtent().cy); }

}  // namespace pf::user

using namespace pf::user;

int WINAPI GetSystemMetrics(int index) {
  const RECT work = WorkArea();
  switch (index) {
    case SM_CXSCREEN: return ScreenWidth();
    case SM_CYSCREEN: return ScreenHeight();
    case SM_CXVSCROLL:
    case SM_CYVTHUMB:
    case SM_CYVSCROLL: return VScroll();
    case SM_CYHSCROLL:
    case SM_CXHTHUMB:
    case SM_CXHSCROLL: return HScroll();
    // The caption height counts the line under it, as the inset does.
    case SM_CYCAPTION: return Caption();
    case SM_CXBORDER:
    case SM_CYBORDER: return Border();
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return DialogFrame();
    case SM_CXFRAME:
    case SM_CYFRAME: return Frame();
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return MenuBar();
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top - Caption();
    case SM_MOUSEPRESENT: return 1;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return Caption() - 1;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return SmallCaption() - 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXMINSPACING:
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINSPACING:
    case SM_CYMINIMIZED: return 24;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return SmallCaption();
    case SM_ARRANGE: return 8;  // from the bottom-left corner, rightwards
    case SM_CXMAXTRACK: return ScreenWidth() + 12;
    case SM_CYMAXTRACK: return ScreenHeight() + 12;
    case SM_CXMAXIMIZED: return ScreenWidth() + 8;
    case SM_CYMAXIMIZED: return ScreenHeight() + 8;
    case SM_NETWORK: return 3;
    case SM_CXDRAG:
    case SM_CYDRAG: return 2;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CMETRICS: return SM_CMETRICS;
    // Everything else the layer has none of (no debug build, no pen, no double-byte system ...).
    default: return 0;
  }
}

namespace {

bool SetInt(PVOID out, int value) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *static_cast<int*>(out) = value;
  return true;
}

void TellTopLevel(UINT msg, WPARAM wp, LPARAM lp) {
  for (HWND h : TopLevelWindows()) SendMessageA(h, msg, wp, lp);
}

}  // namespace

BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, PVOID pv, UINT winIni) {
  switch (action) {
    case SPI_GETBEEP:
    case SPI_GETICONTITLEWRAP:
      return SetInt(pv, TRUE);
    case SPI_GETSCREENSAVEACTIVE:
    case SPI_GETMENUDROPALIGNMENT:
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETSHOWSOUNDS:
    case SPI_GETKEYBOARDPREF:
    case SPI_GETSCREENREADER:
    case SPI_GETFONTSMOOTHING:
    case SPI_GETSCREENSAVETIMEOUT:
      return SetInt(pv, 0);
    case SPI_GETFASTTASKSWITCH: return SetInt(pv, TRUE);
    case SPI_GETBORDER: return SetInt(pv, 1);
    case SPI_GETKEYBOARDDELAY: return SetInt(pv, 1);     // 0 (shortest) to 3
    case SPI_GETKEYBOARDSPEED: return SetInt(pv, 31);    // 0 (slowest) to 31
    case SPI_GETWHEELSCROLLLINES: return SetInt(pv, 3);
    case SPI_ICONHORIZONTALSPACING:
    case SPI_ICONVERTICALSPACING:
      // Only the query form (a place for the answer); the spacing itself stays fixed.
      return SetInt(pv, 75);
    case SPI_GETMOUSE: {
      if (!pv) break;
      int* m = static_cast<int*>(pv);
      m[0] = 6;   // first threshold
      m[1] = 10;  // second threshold
      m[2] = 1;   // acceleration
      return TRUE;
    }
    case SPI_GETWORKAREA: {
      if (!pv) break;
      RECT shared;  // the user's other programs may have set it (any program may send anything)
      if (SharedWorkArea(shared) && ValidWorkArea(shared)) {
        std::lock_guard<std::mutex> g(g_metricsMu);
        g_work = shared;
      }
      *static_cast<RECT*>(pv) = WorkArea();
      return TRUE;
    }
    case SPI_SETWORKAREA: {
      if (!pv) break;
      RECT r = *static_cast<const RECT*>(pv);
      if (!ValidWorkArea(r)) break;
      {
        std::lock_guard<std::mutex> g(g_metricsMu);
        g_work = r;
      }
      PublishWorkArea(r);
      if (winIni & SPIF_SENDCHANGE) TellTopLevel(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
      return TRUE;
    }
    case SPI_GETICONTITLELOGFONT: {
      if (!pv || (uiParam != 0 && uiParam != sizeof(LOGFONTA))) break;
      *static_cast<LOGFONTA*>(pv) = SystemFont(FW_NORMAL);
      return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(pv);
      if (!m || m->cbSize != PF_NONCLIENTMETRICSA_SIZE) break;
      m->iBorderWidth = 1;
      m->iScrollWidth = VScroll();
      m->iScrollHeight = HScroll();
      m->iCaptionWidth = Caption() - 1;
      m->iCaptionHeight = Caption() - 1;
      m->lfCaptionFont = SystemFont(FW_BOLD);
      m->iSmCaptionWidth = SmallCaption() - 1;
      m->iSmCaptionHeight = SmallCaption() - 1;
      m->lfSmCaptionFont = SystemFont(FW_BOLD);
      m->iMenuWidth = MenuBar() - 1;
      m->iMenuHeight = MenuBar() - 1;
      m->lfMenuFont = SystemFont(FW_NORMAL);
      m->lfStatusFont = SystemFont(FW_NORMAL);
      m->lfMessageFont = SystemFont(FW_NORMAL);
      return TRUE;
    }
    default: break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL WINAPI SetSysColors(int count, const INT* elements, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!elements || !colors))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < count; ++i)
    if (elements[i] < 0 || elements[i] > COLOR_INFOBK) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  for (int i = 0; i < count; ++i) pf::gdi::SetSysColorValue(elements[i], colors[i]);
  TellTopLevel(WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}
