// Inside the frame painting library: the per-window frame state, the library-wide defaults and
// cells, and the functions the library's parts share.
#pragma once

#include <windows.h>

#include <cstdint>

#include "bevel.h"

namespace bevel {

constexpr int kDefaults = 34;
constexpr int kMaxItems = 16;
constexpr uint16_t kNoSelection = 0xFFFF;
constexpr uint16_t kSystemBox = 0x1000;
constexpr const char* kStateProp = "ClassInfoProp";

// Item and system-box state words: low byte 1 normal, 2 open, 4 selected; high byte exit marks.
constexpr uint16_t kNormal = 1, kOpen = 2, kSelected = 4;
constexpr uint16_t kMarkEsc = 0x8000, kMarkAlt = 0x4000, kMarkMouse = 0x2000, kMarkLeft = 0x1000,
                   kMarkRight = 0x0800, kMarkMnemonic = 0x8000;

struct MenuBarItem {
  RECT rect;
  int16_t textOffset;
  uint16_t state;
  char mnemonic;
  HBITMAP bitmaps[2];  // normal, selected (bitmap items)
};

// One registered window's frame state, in the order of its fields.
struct NcFrameState {
  HWND hwnd;
  HMENU keptMenu;
  UINT savedBlink;          // 0: nothing saved
  uint16_t mouseMoved;
  uint16_t altGr;
  WNDPROC prevProc;
  WNDPROC prevMdiProc;
  uint16_t laidOut;
  uint16_t paintSuppressed;
  DWORD style;              // the library style
  DWORD sbarStyle;
  LONG metrics[8];
  uint16_t activation;      // 2 active, 1 inactive
  uint16_t current;         // item position, kSystemBox, kNoSelection
  HMENU trackedPopup;
  uint16_t inMenuLoop;      // a menu loop of the window system runs for the window (a popup menu of its own)
  uint16_t keyboardHook;    // bit 15: the Alt-alone mark
  uint16_t menuActive;
  HWND modalDialog;
  HWND childSysMenu;
  HWND mdiClient;
  uint16_t sysBoxState;
  int16_t pressedButton;
  int16_t trackedItem;
  uint16_t buttonStates[4];
  NcPaintQuery query;
  HBRUSH ansBrush;
  HBITMAP ansBitmap;
  HBITMAP sysBoxBitmap;     // recoloured for the menu colour; owned
  HFONT ansFont;
  HFONT menuFont;
  COLORREF ansColor;
  HDC paintDC;
  RECT rcWindow, rcClient, rcCaption, rcOuter, rcInner, rcCorner[4];
  RECT rcButton[4];         // screen
  RECT placement[4];        // relative to the window: x, y, width, height (left, top, right, bottom)
  RECT rcMenu;
  uint16_t itemCount;
  MenuBarItem items[kMaxItems];
  HWND scrollWnd[2];        // vertical, horizontal
  RECT rcVScroll, rcHScroll, rcSizeBox;
  uint16_t sysInMenuBar;
  RECT rcSysBox, rcSysImage;
  RECT offOrigin;
  uint16_t offScreen;
  uint16_t textWidth, textLength;
};

// Library-wide state.
struct Globals {
  LONG count = 0;
  HINSTANCE instance = nullptr;
  int menuHeight = 0, separatorHeight = 0, screenHeight = 0, screenWidth = 0, borderWidth = 0;
  DWORD defaults[kDefaults] = {};
  HWND keyboardWnd = nullptr;
  HHOOK keyboardHook = nullptr;
  HWND filterWnd = nullptr;
  HHOOK filterHook = nullptr;
  HWND getMsgWnd = nullptr;
  HHOOK getMsgHook = nullptr;
  bool itemHasPopup = false;
  int painting = 0;
};
Globals& G();

NcFrameState* StateOf(HWND hwnd);

// 32-bit handle values of the defaults table.
template <typename H>
H AsHandle(DWORD v) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(v));
}
template <typename H>
DWORD HandleValue(H h) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
}
inline HBRUSH DefBrush(int i) { return AsHandle<HBRUSH>(G().defaults[i]); }
inline HBITMAP DefBitmap(int i) { return AsHandle<HBITMAP>(G().defaults[i]); }
inline HFONT DefFont(int i) { return AsHandle<HFONT>(G().defaults[i]); }

// The window-style test: the flags count when the window has them or the library style says so.
bool HasStyle(const NcFrameState* st, DWORD flags);
bool HasCaption(const NcFrameState* st);
DWORD WinStyle(const NcFrameState* st);
bool IsMdiChild(const NcFrameState* st);
bool HasMenuItems(const NcFrameState* st);

// The paint query: fills the query, sends NCM_QUERYPAINT and puts defaults in the answers left
// at their initial values.
void Query(NcFrameState* st, uint16_t kind, uint16_t part, uint16_t subKind, uint16_t item, uint16_t state);

// Geometry (bevel_frame.cpp).
void Layout(NcFrameState* st, const RECT& proposed);
void ForceFrame(HWND hwnd);
LRESULT CallPrev(WNDPROC prev, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Painting (bevel_paint.cpp).
void PaintNonClient(NcFrameState* st, HRGN update);
void PaintCaption(NcFrameState* st, HDC dc);
void PaintFrame(NcFrameState* st, HDC dc);
void PaintButton(NcFrameState* st, int index);
void PaintSysBox(NcFrameState* st);
int DrawSysBox(NcFrameState* st, HDC dc, int x, int y);
void FillColor(HDC dc, int l, int t, int r, int b, COLORREF c);
void Outline(NcFrameState* st, HDC dc, RECT r, HBRUSH brush);
void Edge(NcFrameState* st, HDC dc, RECT r, COLORREF first, COLORREF second);
HBITMAP RecolourSysBox(HBITMAP source);
void MeasureCaption(NcFrameState* st, HFONT font);
// A window-relative rectangle from a screen one (or the off-screen origin while it is set).
RECT Local(const NcFrameState* st, const RECT& screen);

// Menu bar (bevel_menu.cpp).
void LayoutMenuBar(NcFrameState* st);
void PaintMenuBar(NcFrameState* st, HDC dc);
int EndMenuMode(NcFrameState* st);
void RestoreBlink(NcFrameState* st);
void StopBlink(NcFrameState* st);
bool OpenByKeyboard(NcFrameState* st, WPARAM prevCaller, int c);
bool MenuKeys(NcFrameState* st, UINT key);
void MouseInBar(NcFrameState* st, POINT screen);
void ButtonUpInBar(NcFrameState* st, POINT screen);
void OpenMenuItem(NcFrameState* st, HMENU popup, int pos);
void ShowSystemMenu(NcFrameState* st);
void InstallKeyboardHook(NcFrameState* st);
void RemoveKeyboardHook(NcFrameState* st);
bool NewShell();
struct PopupPlace {
  int x, y, width, height;
};
PopupPlace PlacePopup(NcFrameState* st, HMENU m, const RECT& r);

// Scroll bars (bevel_scroll.cpp).
void CreateScrollWindows(NcFrameState* st);
void LayoutScrollBars(NcFrameState* st);
void MoveScrollWindows(NcFrameState* st);
void RaiseScrollWindows(NcFrameState* st);

}  // namespace bevel
