// Painting: update regions, device contexts of windows, scrolling and the screen composition.
//
// Rules:
//  - A window's update region is a GDI region in its client coordinates. It needs painting while
//    the region is not empty, an internal paint was asked for or its frame was invalidated; the
//    Window record's needsPaint/update (the region's box)/eraseBackground mirror that for the queue.
//  - Invalidation reaches the children unless the window has WS_CLIPCHILDREN (RDW_ALLCHILDREN and
//    RDW_NOCHILDREN decide otherwise); hidden windows and windows with redraw off take none. A
//    child whose frame (border, caption, scroll bars) the spreading area covers has its frame
//    drawn again too (WM_NCPAINT), as RDW_FRAME asks for the window itself.
//  - A child that paints (BeginPaint) takes its update region out of the update regions of its
//    ancestors that do not clip their children, so an ancestor painted after it leaves it as drawn.
//  - A child hidden or moved away: its parent and the siblings that lay below it there (with their
//    children, whatever WS_CLIPCHILDREN says) take the uncovered area; the queue paints them in
//    z-order, a parent before its children.
//  - Every top-level window owns a surface the size of its window rectangle, new pixels in the
//    class background. A DC of a window paints into its root's surface with device (0, 0) at the
//    client (or window) origin, limited to what shows of it inside its ancestors' client areas,
//    less the children (WS_CLIPCHILDREN) and the siblings above it (WS_CLIPSIBLINGS). Nothing of a
//    hidden window, a window with redraw off or the window locked by LockWindowUpdate shows.
//  - CS_OWNDC windows keep one DC for their life (ReleaseDC does not delete it); every other DC
//    comes new from GetDC/GetDCEx/GetWindowDC/BeginPaint and goes with ReleaseDC/EndPaint.
//  - FIXME: a CS_OWNDC DC takes the window's new place only on the next GetDC or BeginPaint.
//  - The screen DC (GetDC(NULL)) draws on the screen surface, which the next composition repaints.
#include <algorithm>
#include <fstream>
#include <map>

#include "pfi/display.h"
#include "pfi/paint.h"
#include "pfi/window.h"
#include "user_internal.h"

using namespace pf::user;
using pf::gdi::Surface;
using pf::gdi::SurfaceRef;

namespace {

struct PaintRec {
  std::weak_ptr<Window> win;
  HRGN update = nullptr;  // client coordinates
  bool internal = false;
  bool frame = false;
  bool noRedraw = false;
  SurfaceRef surface;  // top-level windows only
  HDC ownDC = nullptr;
};

struct DcRec {
  HWND hwnd;
  bool own;
  HRGN visible;  // device coordinates, for scrolling
};

std::map<HWND, PaintRec>& Recs() {
  static auto* m = new std::map<HWND, PaintRec>;
  return *m;
}
std::map<HDC, DcRec>& Dcs() {
  static auto* m = new std::map<HDC, DcRec>;
  return *m;
}
HWND g_locked = nullptr;
// GetDC and BeginPaint: clip children and siblings as the window's styles say.
constexpr DWORD DCX_USESTYLE_INTERNAL = 0x80000000u;

HRGN EmptyRgn() { return CreateRectRgn(0, 0, 0, 0); }

// Under UserLock. Records of windows that went are dropped as they are met.
PaintRec& RecOf(const WindowRef& w) {
  auto& m = Recs();
  PaintRec& r = m[w->handle];
  if (r.win.lock() != w) {
    if (r.update) DeleteObject(r.update);
    if (r.ownDC) {
      Dcs().erase(r.ownDC);
      DeleteDC(r.ownDC);
    }
    r = PaintRec{};
    r.win = w;
    r.update = EmptyRgn();
    // A sweep of records whose windows went, so they do not pile up.
    for (auto it = m.begin(); it != m.end();) {
      if (it->second.win.expired()) {
        if (it->second.update) DeleteObject(it->second.update);
        if (it->second.ownDC) {
          Dcs().erase(it->second.ownDC);
          DeleteDC(it->second.ownDC);
        }
        it = m.erase(it);
      } else {
        ++it;
      }
    }
  }
  return r;
}

// Under UserLock: brings needsPaint and the box in line with the record; answers the change of
// the thread's count of windows that need painting.
int Sync(const WindowRef& w, PaintRec& r) {
  RECT box{};
  bool region = GetRgnBox(r.update, &box) != NULLREGION;
  bool needs = region || r.internal || r.frame;
  w->update = region ? box : RECT{};
  if (!needs) w->eraseBackground = false;
  if (needs == w->needsPaint) return 0;
  w->needsPaint = needs;
  return needs ? +1 : -1;
}

RECT ClientSize(const WindowRef& w) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// A window is drawn only while it and every ancestor are shown: a shown child of a hidden parent
// collects no update region, so it gets no WM_PAINT until its parent is shown (which repaints the
// whole tree).
bool Visible(const WindowRef& w) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (RecOf(w).noRedraw) return false;
  for (WindowRef cur = w; cur; cur = FindWindowRef(cur->parent)) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!cur->parent) break;
  }
  return true;
}

// Where a child's client area lies in its parent's client coordinates.
POINT ChildClientOrigin(const WindowRef& c) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return POINT{c->window.left + c->client.left, c->window.top + c->client.top};
}

// Whether an area of the parent's client coordinates covers some of a child's frame (the part of
// its window rectangle outside its client area).
bool CoversFrame(const WindowRef& c, HRGN area) {
  RECT wr, cr;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    wr = c->window;
    cr = {c->window.left + c->client.left, c->window.top + c->client.top, c->window.left + c->client.right,
          c->window.top + c->client.bottom};
  }
  if (EqualRect(&wr, &cr)) return false;
  HRGN band = CreateRectRgnIndirect(&wr);
  HRGN inner = CreateRectRgnIndirect(&cr);
  CombineRgn(band, band, inner, RGN_DIFF);
  CombineRgn(band, band, area, RGN_AND);
  RECT box;
  bool covers = GetRgnBox(band, &box) != NULLREGION;
  DeleteObject(inner);
  DeleteObject(band);
  return covers;
}

void Redraw(const WindowRef& w, HRGN area, UINT flags) {
  bool invalidate = flags & (RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
  if (invalidate && !(flags & RDW_VALIDATE) && !Visible(w)) return;
  RECT c = ClientSize(w);
  HRGN a = CreateRectRgnIndirect(&c);
  if (area) CombineRgn(a, a, area, RGN_AND);
  int delta;
  DWORD style;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    PaintRec& r = RecOf(w);
    style = w->style;
    if (flags & RDW_INVALIDATE) {
      CombineRgn(r.update, r.update, a, RGN_OR);
      if (flags & RDW_ERASE) w->eraseBackground = true;
      if (flags & RDW_FRAME) r.frame = true;
    }
    if (flags & RDW_INTERNALPAINT) r.internal = true;
    if (flags & RDW_VALIDATE) {
      CombineRgn(r.update, r.update, a, RGN_DIFF);
      if (flags & RDW_NOFRAME) r.frame = false;
    }
    if (flags & RDW_NOERASE) w->eraseBackground = false;
    if (flags & RDW_NOINTERNALPAINT) r.internal = false;
    delta = Sync(w, r);
  }
  if (delta) PaintStateChanged(w->threadId, w->handle, delta);
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(style & WS_CLIPCHILDREN));
  if (children) {
    for (HWND ch : ChildrenOf(w->handle)) {
      WindowRef cw = FindWindowRef(ch);
      if (!cw) continue;
      POINT o = ChildClientOrigin(cw);
      UINT childFlags = flags & ~(RDW_INTERNALPAINT | RDW_NOINTERNALPAINT);
      // The child's frame lies in the parent's area too: where the area covers it, it is drawn
      // again with the child.
      if ((flags & RDW_INVALIDATE) && !(childFlags & RDW_FRAME) && CoversFrame(cw, a)) childFlags |= RDW_FRAME;
      HRGN ca = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(ca, a, nullptr, RGN_COPY);
      OffsetRgn(ca, -o.x, -o.y);
      Redraw(cw, ca, childFlags);
      DeleteObject(ca);
    }
  }
  DeleteObject(a);
}

// WM_NCPAINT and WM_ERASEBKGND that are due, now.
void EraseNow(const WindowRef& w) {
  bool frame, erase;
  int delta;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    PaintRec& r = RecOf(w);
    frame = r.frame;
    r.frame = false;
    erase = w->eraseBackground;
    delta = Sync(w, r);
  }
  if (delta) PaintStateChanged(w->threadId, w->handle, delta);
  if (frame) SendMessageA(w->handle, WM_NCPAINT, 1, 0);
  if (erase && IsWindow(w->handle)) {
    HRGN u = EmptyRgn();
    GetUpdateRgn(w->handle, u, FALSE);
    HDC dc = GetDCEx(w->handle, u, DCX_INTERSECTRGN | DCX_USESTYLE_INTERNAL);
    DeleteObject(u);
    if (!dc) return;
    LRESULT done = SendMessageA(w->handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(w->handle, dc);
    if (done) {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      w->eraseBackground = false;
    }
  }
}

void UpdateNow(const WindowRef& w, bool eraseOnly, bool children) {
  if (w->threadId == GetCurrentThreadId() && w->needsPaint) {
    if (eraseOnly)
      EraseNow(w);
    else
      SendMessageA(w->handle, WM_PAINT, 0, 0);
  }
  if (!children) return;
  for (HWND c : ChildrenOf(w->handle))
    if (WindowRef cw = FindWindowRef(c)) UpdateNow(cw, eraseOnly, true);
}

// The top-level ancestor of a window (itself for a top-level window).
WindowRef RootOf(const WindowRef& w) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  WindowRef cur = w;
  while (cur && (cur->style & WS_CHILD) && cur->parent) {
    WindowRef p = FindWindowRef(cur->parent);
    if (!p) break;
    cur = p;
  }
  return cur;
}

void FillSurface(const SurfaceRef& s, const RECT& r, HBRUSH brush) {
  HDC dc = pf::gdi::CreateSurfaceDC(s, POINT{0, 0}, nullptr);
  FillRect(dc, &r, brush);
  DeleteDC(dc);
}

// A top-level window's pixels are kept for at most this many pixels across and down: a window
// made larger (a template or a program asking for tens of thousands of pixels) keeps its size,
// and what lies beyond is neither drawn nor shown, instead of reserving gigabytes.
constexpr int kMaxSurfaceSide = 4096;

// The surface of a top-level window at its current size: grown or shrunk in place (DCs keep
// pointing at it), the old pixels kept at the top-left, new ones in the class background.
SurfaceRef SurfaceOfTop(const WindowRef& top) {
  int width, height;
  SurfaceRef s;
  // The resize happens under the lock too: the display's composition reads surfaces under it.
  std::lock_guard<std::recursive_mutex> g(UserLock());
  {
    width = std::clamp(static_cast<int>(top->window.right - top->window.left), 0, kMaxSurfaceSide);
    height = std::clamp(static_cast<int>(top->window.bottom - top->window.top), 0, kMaxSurfaceSide);
    PaintRec& r = RecOf(top);
    if (!r.surface) r.surface = pf::gdi::NewSurface(0, 0, 0xFFFFFF);
    s = r.surface;
  }
  if (s->width == width && s->height == height) return s;
  int ow = s->width, oh = s->height;
  std::vector<uint32_t> store(static_cast<size_t>(width) * height, 0xFFFFFF);
  for (int y = 0; y < std::min(oh, height); ++y)
    std::copy(s->row(y), s->row(y) + std::min(ow, width), store.data() + static_cast<size_t>(y) * width);
  s->store.swap(store);
  s->width = width;
  s->height = height;
  s->bits = s->store.data();
  s->stride = width;
  if (HBRUSH b = ClassBackground(top->handle)) {
    if (width > ow) FillSurface(s, RECT{ow, 0, width, height}, b);
    if (height > oh) FillSurface(s, RECT{0, oh, std::min(ow, width), height}, b);
  }
  return s;
}

RECT ScreenRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

RECT ClientScreenRect(HWND h) {
  RECT c{};
  GetClientRect(h, &c);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  OffsetRect(&c, o.x, o.y);
  return c;
}

void SubtractRect(HRGN v, RECT r, POINT base) {
  OffsetRect(&r, -base.x, -base.y);
  HRGN x = CreateRectRgnIndirect(&r);
  CombineRgn(v, v, x, RGN_DIFF);
  DeleteObject(x);
}

bool LockedBy(const WindowRef& w) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  if (!g_locked) return false;
  HWND h = w->handle;
  while (h) {
    if (h == g_locked) return true;
    WindowRef c = FindWindowRef(h);
    if (!c || !(c->style & WS_CHILD)) break;
    h = c->parent;
  }
  return false;
}

// What of a window shows in its root's surface (surface coordinates) and where its device origin
// lies there.
HRGN VisibleArea(const WindowRef& w, bool windowArea, bool clipChildren, bool clipSiblings, bool ignoreLock,
                 POINT& origin) {
  WindowRef top = RootOf(w);
  RECT tr = ScreenRect(top->handle);
  POINT base{tr.left, tr.top};
  RECT own = windowArea ? ScreenRect(w->handle) : ClientScreenRect(w->handle);
  origin = POINT{own.left - base.x, own.top - base.y};
  OffsetRect(&own, -base.x, -base.y);
  HRGN v = CreateRectRgnIndirect(&own);
  RECT all{0, 0, tr.right - tr.left, tr.bottom - tr.top};
  HRGN a = CreateRectRgnIndirect(&all);
  CombineRgn(v, v, a, RGN_AND);
  DeleteObject(a);
  bool shows = true;
  WindowRef cur = w;
  while (cur) {
    DWORD style;
    HWND parent;
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      style = cur->style;
      parent = (style & WS_CHILD) ? cur->parent : nullptr;
      if (!(style & WS_VISIBLE) || RecOf(cur).noRedraw) shows = false;
    }
    if (!parent) break;
    WindowRef p = FindWindowRef(parent);
    if (!p) break;
    RECT pc = ClientScreenRect(parent);
    OffsetRect(&pc, -base.x, -base.y);
    HRGN pr = CreateRectRgnIndirect(&pc);
    CombineRgn(v, v, pr, RGN_AND);
    DeleteObject(pr);
    if (cur == w ? clipSiblings : (style & WS_CLIPSIBLINGS) != 0) {
      for (HWND s : ChildrenOf(parent)) {
        if (s == cur->handle) break;
        if (IsWindowVisible(s)) SubtractRect(v, ScreenRect(s), base);
      }
    }
    cur = p;
  }
  if (clipChildren)
    for (HWND c : ChildrenOf(w->handle))
      if (IsWindowVisible(c)) SubtractRect(v, ScreenRect(c), base);
  if (!shows || (!ignoreLock && LockedBy(w))) SetRectRgn(v, 0, 0, 0, 0);
  return v;
}

HDC MakeDC(HWND hwnd, HRGN clip, DWORD flags) {
  if (!hwnd) {
    HDC dc = pf::gdi::CreateSurfaceDC(pf::gdi::ScreenSurface(), POINT{0, 0}, nullptr);
    std::lock_guard<std::recursive_mutex> g(UserLock());
    Dcs()[dc] = DcRec{nullptr, false, nullptr};
    return dc;
  }
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  DWORD style;
  UINT clsStyle;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    style = w->style;
    clsStyle = w->cls->style;
  }
  bool window = flags & DCX_WINDOW;
  bool clipChildren = flags & DCX_CLIPCHILDREN, clipSiblings = flags & DCX_CLIPSIBLINGS;
  if (flags & DCX_USESTYLE_INTERNAL) {
    clipChildren = (style & WS_CLIPCHILDREN) != 0;
    clipSiblings = (style & WS_CLIPSIBLINGS) != 0;
  }
  SurfaceRef s = SurfaceOfTop(RootOf(w));
  POINT origin;
  // DCX_LOCKWINDOWUPDATE: the caller that locked the window draws in it (tracking feedback).
  HRGN v = VisibleArea(w, window, clipChildren, clipSiblings, (flags & DCX_LOCKWINDOWUPDATE) != 0, origin);
  auto combine = [&](HRGN r, int mode) {
    HRGN x = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(x, r, nullptr, RGN_COPY);
    OffsetRgn(x, origin.x, origin.y);
    CombineRgn(v, v, x, mode);
    DeleteObject(x);
  };
  if (clip && (flags & DCX_INTERSECTRGN)) combine(clip, RGN_AND);
  if (clip && (flags & DCX_EXCLUDERGN)) combine(clip, RGN_DIFF);
  if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
    HRGN u = EmptyRgn();
    GetUpdateRgn(hwnd, u, FALSE);
    if (window) {
      POINT c{0, 0};
      ClientToScreen(hwnd, &c);
      RECT wr = ScreenRect(hwnd);
      OffsetRgn(u, c.x - wr.left, c.y - wr.top);
    }
    combine(u, (flags & DCX_INTERSECTUPDATE) ? RGN_AND : RGN_DIFF);
    DeleteObject(u);
    if (flags & DCX_VALIDATE) ValidateRgn(hwnd, nullptr);
  }
  HRGN device = EmptyRgn();
  CombineRgn(device, v, nullptr, RGN_COPY);
  OffsetRgn(device, -origin.x, -origin.y);
  std::lock_guard<std::recursive_mutex> g(UserLock());
  PaintRec& r = RecOf(w);
  bool own = (clsStyle & CS_OWNDC) && !window && !(flags & DCX_CACHE);
  HDC dc;
  if (own && r.ownDC) {
    dc = r.ownDC;
    pf::gdi::SetSurfaceDCArea(dc, origin, v);
    DcRec& d = Dcs()[dc];
    if (d.visible) DeleteObject(d.visible);
    d.visible = device;
  } else {
    dc = pf::gdi::CreateSurfaceDC(s, origin, v);
    Dcs()[dc] = DcRec{hwnd, own, device};
    if (own) r.ownDC = dc;
  }
  DeleteObject(v);
  return dc;
}

// The visible area of a DC in device coordinates (null: the whole surface), a new region.
HRGN DcVisible(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  auto it = Dcs().find(dc);
  if (it == Dcs().end() || !it->second.visible) return nullptr;
  HRGN r = EmptyRgn();
  CombineRgn(r, it->second.visible, nullptr, RGN_COPY);
  return r;
}

HRGN RectRgn(const RECT& r) { return CreateRectRgnIndirect(&r); }

// A child paints `area` (its client coordinates) before its ancestors: an ancestor that does not
// clip its children leaves that part alone, so that painting it later does not cover what the
// child has just drawn.
void ParentsLeave(const WindowRef& child, HRGN area) {
  HRGN part = EmptyRgn();
  CombineRgn(part, area, nullptr, RGN_COPY);
  for (WindowRef cur = child;;) {
    WindowRef p;
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      if (!(cur->style & WS_CHILD) || !cur->parent) break;
      p = FindWindowRef(cur->parent);
    }
    if (!p) break;
    const POINT o = ChildClientOrigin(cur);
    OffsetRgn(part, o.x, o.y);
    int delta = 0;
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      if (!(p->style & WS_CLIPCHILDREN)) {
        PaintRec& r = RecOf(p);
        CombineRgn(r.update, r.update, part, RGN_DIFF);
        delta = Sync(p, r);
      }
    }
    if (delta) PaintStateChanged(p->threadId, p->handle, delta);
    cur = p;
  }
  DeleteObject(part);
}

}  // namespace

namespace pf::user {

HBRUSH ClassBackground(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return nullptr;
  HBRUSH b;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    b = w->cls->background;
  }
  auto v = reinterpret_cast<uintptr_t>(b);
  // COLOR_x + 1 stands for the system colour's brush.
  if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
  return b;
}

void InvalidateWindowTree(HWND hwnd) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void InvalidateUncovered(HWND child, const RECT& area) {
  WindowRef w = FindWindowRef(child);
  HWND parent;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    parent = w && (w->style & WS_CHILD) ? w->parent : nullptr;
  }
  if (!parent) return;
  // The parent's own part; a parent that does not clip its children paints over all of them
  // there, so they all take the area too.
  InvalidateRect(parent, &area, TRUE);
  // The siblings that lay below the child there, with their children: their pixels showed the
  // child, whatever the parent's or their own WS_CLIPCHILDREN.
  HRGN uncovered = RectRgn(area);
  if (IsWindowVisible(child)) {  // moved: where it lies now it covers them still
    RECT now;
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      now = w->window;
    }
    HRGN cover = RectRgn(now);
    CombineRgn(uncovered, uncovered, cover, RGN_DIFF);
    DeleteObject(cover);
  }
  bool below = false;
  for (HWND s : ChildrenOf(parent)) {
    if (s == child) {
      below = true;
      continue;
    }
    WindowRef sw = below ? FindWindowRef(s) : nullptr;
    if (!sw) continue;
    RECT sr;
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      sr = sw->window;
    }
    HRGN own = RectRgn(sr);
    if (CombineRgn(own, own, uncovered, RGN_AND) != NULLREGION) {
      UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;
      if (CoversFrame(sw, own)) flags |= RDW_FRAME;
      const POINT o = ChildClientOrigin(sw);
      OffsetRgn(own, -o.x, -o.y);
      Redraw(sw, own, flags);
    }
    DeleteObject(own);
  }
  DeleteObject(uncovered);
}

void ValidateWindowTree(HWND hwnd) {
  if (WindowRef w = FindWindowRef(hwnd))
    Redraw(w, nullptr, RDW_VALIDATE | RDW_NOERASE | RDW_NOFRAME | RDW_NOINTERNALPAINT | RDW_ALLCHILDREN);
}

void SetWindowRedraw(HWND hwnd, bool on) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  std::lock_guard<std::recursive_mutex> g(UserLock());
  RecOf(w).noRedraw = !on;
}

SurfaceRef WindowSurface(HWND hwnd, RECT* windowInSurface) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return nullptr;
  WindowRef top = RootOf(w);
  SurfaceRef s = SurfaceOfTop(top);
  if (windowInSurface) {
    RECT tr = ScreenRect(top->handle), wr = ScreenRect(hwnd);
    OffsetRect(&wr, -tr.left, -tr.top);
    *windowInSurface = wr;
  }
  return s;
}

void InvertCarets(HWND top, Surface& picture, int dx, int dy) {
  for (const CaretState& c : ShownCarets()) {
    WindowRef w = FindWindowRef(c.hwnd);
    if (!w || RootOf(w)->handle != top) continue;
    DWORD style;
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      style = w->style;
    }
    POINT origin;
    HRGN shows = VisibleArea(w, false, (style & WS_CLIPCHILDREN) != 0, (style & WS_CLIPSIBLINGS) != 0, false, origin);
    // Only the caret's pixels that lie in the picture are looked at, whatever size it was given.
    const int left = origin.x + dx, topY = origin.y + dy;
    const int x0 = std::max(c.pos.x, -left), x1 = std::min(c.pos.x + c.width, picture.width - left);
    const int y0 = std::max(c.pos.y, -topY), y1 = std::min(c.pos.y + c.height, picture.height - topY);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (PtInRegion(shows, origin.x + x, origin.y + y)) picture.row(topY + y)[left + x] ^= 0xFFFFFF;
    DeleteObject(shows);
  }
}

SurfaceRef ComposeScreen() {
  SurfaceRef screen = pf::gdi::ScreenSurface();
  RECT all{0, 0, screen->width, screen->height};
  FillSurface(screen, all, GetSysColorBrush(COLOR_BACKGROUND));
  std::vector<HWND> tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (!IsWindowVisible(*it) || IsIconic(*it)) continue;
    WindowRef w = FindWindowRef(*it);
    if (!w) continue;
    SurfaceRef s = SurfaceOfTop(w);
    RECT r = ScreenRect(*it);
    pf::gdi::Composite(*screen, r.left, r.top, *s, RECT{0, 0, s->width, s->height}, nullptr);
    InvertCarets(*it, *screen, r.left, r.top);
  }
  return screen;
}

namespace {
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}
}  // namespace

bool SnapshotScreen(const std::string& hostPath) {
  SurfaceRef s = ComposeScreen();
  return WriteFile(hostPath, pf::gdi::EncodePng(*s));
}

bool SnapshotWindow(HWND hwnd, const std::string& hostPath) {
  RECT r;
  SurfaceRef s = WindowSurface(hwnd, &r);
  if (!s) return false;
  RECT all{0, 0, s->width, s->height};
  IntersectRect(&r, &r, &all);
  if (IsRectEmpty(&r)) return false;
  // The carets go into a copy of the picture.
  SurfaceRef shown = pf::gdi::NewSurface(s->width, s->height);
  pf::gdi::Composite(*shown, 0, 0, *s, all, nullptr);
  InvertCarets(RootOf(FindWindowRef(hwnd))->handle, *shown, 0, 0);
  return WriteFile(hostPath, pf::gdi::EncodePng(*shown, &r));
}

}  // namespace pf::user

PF_BEGIN_C

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  if (!hwnd) {
    for (HWND t : TopLevelWindows()) RedrawWindow(t, rect, rgn, flags);
    return TRUE;
  }
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HRGN area = nullptr;
  if (rgn) {
    area = EmptyRgn();
    CombineRgn(area, rgn, nullptr, RGN_COPY);
  } else if (rect) {
    area = RectRgn(*rect);
  }
  Redraw(w, area, flags);
  if (area) DeleteObject(area);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    bool children = (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN);
    UpdateNow(w, !(flags & RDW_UPDATENOW), children);
  }
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  return RedrawWindow(hwnd, r, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* r) {
  if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return RedrawWindow(hwnd, r, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL WINAPI ValidateRgn(HWND hwnd, HRGN rgn) {
  if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

int WINAPI GetUpdateRgn(HWND hwnd, HRGN out, BOOL erase) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w || !out) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return ERROR;
  }
  if (erase) EraseNow(w);
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return CombineRgn(out, RecOf(w).update, nullptr, RGN_COPY);
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT r, BOOL erase) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (erase) EraseNow(w);
  RECT box{};
  bool some;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    some = GetRgnBox(RecOf(w).update, &box) != NULLREGION;
  }
  if (r) *r = some ? box : RECT{};
  return some;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  UpdateNow(w, false, true);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w || !ps) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool frame;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    PaintRec& r = RecOf(w);
    frame = r.frame;
    r.frame = false;
  }
  if (frame) SendMessageA(hwnd, WM_NCPAINT, 1, 0);
  if (!IsWindow(hwnd)) return nullptr;
  HRGN u = EmptyRgn();
  bool erase;
  int delta;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    PaintRec& r = RecOf(w);
    std::swap(u, r.update);
    r.internal = false;
    erase = w->eraseBackground;
    w->eraseBackground = false;
    delta = Sync(w, r);
  }
  if (delta) PaintStateChanged(w->threadId, w->handle, delta);
  ParentsLeave(w, u);
  *ps = PAINTSTRUCT{};
  HDC dc = MakeDC(hwnd, nullptr, DCX_USESTYLE_INTERNAL);
  if (!dc) {
    DeleteObject(u);
    return nullptr;
  }
  SelectClipRgn(dc, u);
  GetRgnBox(u, &ps->rcPaint);
  DeleteObject(u);
  ps->hdc = dc;
  if (erase) ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  bool own;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    auto it = Dcs().find(ps->hdc);
    own = it != Dcs().end() && it->second.own;
  }
  if (own) SelectClipRgn(ps->hdc, nullptr);
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) { return MakeDC(hwnd, nullptr, DCX_USESTYLE_INTERNAL); }

HDC WINAPI GetDCEx(HWND hwnd, HRGN clip, DWORD flags) { return MakeDC(hwnd, clip, flags & ~DCX_USESTYLE_INTERNAL); }

HDC WINAPI GetWindowDC(HWND hwnd) { return MakeDC(hwnd, nullptr, DCX_WINDOW | DCX_USESTYLE_INTERNAL); }

int WINAPI ReleaseDC(HWND, HDC dc) {
  HRGN vis = nullptr;
  bool own;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    auto it = Dcs().find(dc);
    if (it == Dcs().end()) return 0;
    own = it->second.own;
    if (!own) {
      vis = it->second.visible;
      Dcs().erase(it);
    }
  }
  if (DisplayBackend* display = CurrentDisplay()) display->Changed();  // what was drawn shows
  if (own) return 1;
  if (vis) DeleteObject(vis);
  DeleteDC(dc);
  return 1;
}

HWND WINAPI WindowFromDC(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(UserLock());
  auto it = Dcs().find(dc);
  return it == Dcs().end() ? nullptr : it->second.hwnd;
}

BOOL WINAPI ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect) {
  RECT box;
  if (GetClipBox(dc, &box) == ERROR) return FALSE;
  HRGN vis = DcVisible(dc);
  RECT s = scroll ? *scroll : clip ? *clip : box;
  RECT c = clip ? *clip : s;
  if (!clip && !scroll && vis) GetRgnBox(vis, &s), c = s;
  int width = s.right - s.left, height = s.bottom - s.top;
  if (width > 0 && height > 0 && (dx || dy)) {
    // Through a copy, so that overlapping source and destination do not smear.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, width, height, dc, s.left, s.top, SRCCOPY);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, c.left, c.top, c.right, c.bottom);
    BitBlt(dc, s.left + dx, s.top + dy, width, height, mem, 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
  }
  // What is left to paint: the part of the clip the scrolled pixels left, and where pixels that
  // could not be seen (clipped or covered) came to.
  HRGN sc = RectRgn(s), cr = RectRgn(c), u = EmptyRgn();
  CombineRgn(sc, sc, cr, RGN_AND);
  HRGN moved = EmptyRgn();
  CombineRgn(moved, sc, nullptr, RGN_COPY);
  OffsetRgn(moved, dx, dy);
  CombineRgn(u, sc, moved, RGN_DIFF);
  if (vis) {
    HRGN hidden = EmptyRgn();
    CombineRgn(hidden, sc, vis, RGN_DIFF);
    OffsetRgn(hidden, dx, dy);
    CombineRgn(hidden, hidden, cr, RGN_AND);
    CombineRgn(hidden, hidden, vis, RGN_AND);
    CombineRgn(u, u, hidden, RGN_OR);
    DeleteObject(hidden);
    DeleteObject(vis);
  }
  if (update) CombineRgn(update, u, nullptr, RGN_COPY);
  if (updateRect) GetRgnBox(u, updateRect);
  DeleteObject(moved);
  DeleteObject(u);
  DeleteObject(sc);
  DeleteObject(cr);
  return TRUE;
}

int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                          LPRECT updateRect, UINT flags) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR;
  }
  RECT client = ClientSize(w);
  RECT s = scroll ? *scroll : client, c = clip ? *clip : client;
  IntersectRect(&s, &s, &client);
  IntersectRect(&c, &c, &client);
  HRGN u = EmptyRgn();
  HDC dc = MakeDC(hwnd, nullptr, DCX_CACHE | DCX_CLIPCHILDREN);
  if (dc) {
    ScrollDC(dc, dx, dy, &s, &c, u, nullptr);
    ReleaseDC(hwnd, dc);
  }
  // The part of the pending update inside the scrolled area moves with the pixels.
  int delta = 0;
  {
    HRGN sc = RectRgn(s), cr = RectRgn(c), inside = EmptyRgn();
    CombineRgn(sc, sc, cr, RGN_AND);
    std::lock_guard<std::recursive_mutex> g(UserLock());
    PaintRec& r = RecOf(w);
    if (CombineRgn(inside, r.update, sc, RGN_AND) != NULLREGION) {
      CombineRgn(r.update, r.update, inside, RGN_DIFF);
      OffsetRgn(inside, dx, dy);
      CombineRgn(inside, inside, cr, RGN_AND);
      CombineRgn(r.update, r.update, inside, RGN_OR);
      CombineRgn(u, u, inside, RGN_OR);
      delta = Sync(w, r);
    }
    DeleteObject(inside);
    DeleteObject(sc);
    DeleteObject(cr);
  }
  if (delta) PaintStateChanged(w->threadId, w->handle, delta);
  if (flags & SW_SCROLLCHILDREN) {
    for (HWND ch : ChildrenOf(hwnd)) {
      WindowRef cw = FindWindowRef(ch);
      if (!cw) continue;
      RECT wr;
      {
        std::lock_guard<std::recursive_mutex> g(UserLock());
        wr = cw->window;
      }
      RECT hit;
      if (scroll && !IntersectRect(&hit, &wr, &s)) continue;
      SetWindowPos(ch, nullptr, wr.left + dx, wr.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (flags & SW_INVALIDATE)
    RedrawWindow(hwnd, nullptr, u, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                                       ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0));
  if (update) CombineRgn(update, u, nullptr, RGN_COPY);
  RECT box{};
  int kind = GetRgnBox(u, &box);
  if (updateRect) *updateRect = box;
  DeleteObject(u);
  return kind;
}

BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip) {
  UINT flags = SW_INVALIDATE | SW_ERASE | (rect ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, rect, clip, nullptr, nullptr, flags) != ERROR;
}

BOOL WINAPI LockWindowUpdate(HWND hwnd) {
  HWND prev;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (hwnd && g_locked && g_locked != hwnd) return FALSE;
    if (hwnd && !FindWindowRef(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    prev = g_locked;
    g_locked = hwnd;
  }
  // FIXME: what was drawn while locked is not collected; the whole window repaints on unlock.
  if (!hwnd && prev && IsWindow(prev))
    RedrawWindow(prev, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

PF_END_C
