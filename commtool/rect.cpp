// cRect: the Win32 rectangle rules. FIXME: computed here until the layer's window area offers
// CopyRect, IntersectRect, UnionRect and the rest; the results are the same.
#include "rect.h"

#include "apphost.h"
#include "store.h"

bool cRect::Assign(const RECT& r) {
  left = r.left;
  top = r.top;
  right = r.right;
  bottom = r.bottom;
  return true;
}

void cRect::SetRect(int l, int t, int r, int b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
}

void cRect::Inflate(int dx, int dy) {
  left -= dx;
  right += dx;
  top -= dy;
  bottom += dy;
}

void cRect::Offset(POINT p) {
  left += p.x;
  right += p.x;
  top += p.y;
  bottom += p.y;
}

bool cRect::Intersect(const RECT& a, const RECT& b) {
  cRect r(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
          a.bottom < b.bottom ? a.bottom : b.bottom);
  if (r.IsEmpty()) {
    SetEmpty();
    return false;
  }
  *this = r;
  return true;
}

bool cRect::Union(const RECT& a, const RECT& b) {
  cRect ra(a), rb(b);
  if (ra.IsEmpty() && rb.IsEmpty()) {
    SetEmpty();
    return false;
  }
  if (ra.IsEmpty()) return Assign(rb);
  if (rb.IsEmpty()) return Assign(ra);
  SetRect(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
          a.bottom > b.bottom ? a.bottom : b.bottom);
  return true;
}

// Coordinates travel as the store's 16-bit integers.
int WritePoint(cOStore& store, const POINT& p) { return store.WriteInt(p.x) && store.WriteInt(p.y); }

int ReadPoint(cIStore& store, POINT& p) {
  int x, y;
  if (!store.ReadInt(&x) || !store.ReadInt(&y)) return 0;
  p.x = x;
  p.y = y;
  return 1;
}

void NormalizeWindowRect(RECT& r) {
  const int w = ScreenSize[0], h = ScreenSize[1];
  if (r.bottom == 0) r.bottom = r.top + h / 3 < h ? r.top + h / 3 : h;
  if (r.right == 0) r.right = r.left + w / 3 < w ? r.left + w / 3 : w;
  if (r.bottom - r.top < h / 3) r.top = r.bottom - h / 3;
  if (r.right - r.left < w / 3) r.left = r.right - w / 3;
  if (r.right > w) r.right = w;
  if (r.bottom > h) r.bottom = h;
}
