// Inside the first half of the common controls: class registration and small drawing helpers the
// tool bar, status bar, tab control, track bar and the others share.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

#include "pfi/cc2common.h"

namespace pf::cc1 {

using pf::cc2::CopyOut;
using pf::cc2::FontOr;
using pf::cc2::Notify;
using pf::cc2::RegisterControlClass;
using pf::cc2::Self;

// Each control file registers its class; all of them run when the library loads.
void RegisterImageLists();
void RegisterToolbar();
void RegisterStatusBar();
void RegisterTooltips();
void RegisterProgress();
void RegisterUpDown();
void RegisterTrackbar();
void RegisterHotKey();
void RegisterAnimate();
void RegisterTabControl();

// The library's standard button pictures (IDB_STD_* and IDB_VIEW_* of HINST_COMMCTRL): a strip of
// `count` images `size` pixels square on light grey (RGB(192, 192, 192), the mask colour).
HBITMAP StandardBitmap(UINT_PTR id, int* count, int* size);
// A bitmap resource of a module as a device-dependent bitmap (null when missing or malformed).
HBITMAP LoadBitmapResource(HINSTANCE module, LPCSTR name);

// The window's text as a string.
std::string WindowText(HWND hwnd);

// The control object lives in the window's first extra word from WM_NCCREATE to WM_NCDESTROY.
// The procedure holds it through Attach's answer for the length of the call: a parent that
// destroys the control from inside a notification frees the object only once the outermost call
// of the control's procedure returns, so the code after the notification still finds it.
namespace detail {
struct Life {
  int depth = 0;
  void (*free)(void*) = nullptr;  // set by Detach while a call holds the object
};
// A window's procedure runs on the window's thread only.
inline thread_local std::map<const void*, Life> t_lives;
}  // namespace detail

template <class T>
class Held {
 public:
  explicit Held(T* self) : self_(self) {
    if (self_) ++detail::t_lives[self_].depth;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (!self_) return;
    auto it = detail::t_lives.find(self_);
    if (--it->second.depth > 0) return;
    void (*free)(void*) = it->second.free;
    detail::t_lives.erase(it);
    if (free) free(self_);
  }
  operator T*() const { return self_; }
  T* operator->() const { return self_; }

 private:
  T* self_;
};

template <class T>
Held<T> Attach(HWND hwnd, UINT msg) {
  T* self = Self<T>(hwnd);
  if (msg == WM_NCCREATE && !self) {
    self = new T();
    self->hwnd = hwnd;
    SetWindowLongA(hwnd, 0, reinterpret_cast<LONG_PTR>(self));
  }
  return Held<T>(self);
}
template <class T>
void Detach(HWND hwnd) {
  T* self = Self<T>(hwnd);
  SetWindowLongA(hwnd, 0, 0);
  if (!self) return;
  auto it = detail::t_lives.find(self);
  if (it == detail::t_lives.end()) {
    delete self;
    return;
  }
  it->second.free = [](void* p) { delete static_cast<T*>(p); };
}

// WM_PAINT: `paint(dc)` between BeginPaint and EndPaint; answers 0.
template <class F>
LRESULT Painted(HWND hwnd, F paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// A colour message (CCM_SETBKCOLOR and the like): stores the new colour, repaints, answers the old.
inline LRESULT SwapColor(HWND hwnd, COLORREF& slot, LPARAM lp) {
  COLORREF old = slot;
  slot = static_cast<COLORREF>(lp);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

// A filled rectangle in a system colour.
void FillSys(HDC dc, const RECT& r, int color);
// Text in the control's font with `flags` (DT_*), transparent background, in a system colour.
void DrawSysText(HDC dc, HFONT font, const std::string& text, RECT r, UINT flags, int color);

}  // namespace pf::cc1
