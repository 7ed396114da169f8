// cRect: the rectangle value over the layer's rectangle calls.
#include "rect.h"

#include "apphost.h"
#include "store.h"

bool cRect::Assign(const RECT& r) { return ::CopyRect(this, &r) != FALSE; }

void cRect::SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }

void cRect::SetEmpty() { ::SetRectEmpty(this); }

bool cRect::IsEmpty() const { return ::IsRectEmpty(this) != FALSE; }

bool cRect::PtInRect(POINT p) const { return ::PtInRect(this, p) != FALSE; }

void cRect::Inflate(int dx, int dy) { ::InflateRect(this, dx, dy); }

void cRect::Offset(POINT p) { ::OffsetRect(this, p.x, p.y); }

// The layer's calls read both sources before writing the destination, so a source may be this
// rectangle itself (the &= and |= forms).
bool cRect::Intersect(const RECT& a, const RECT& b) { return ::IntersectRect(this, &a, &b) != FALSE; }

bool cRect::Union(const RECT& a, const RECT& b) { return ::UnionRect(this, &a, &b) != FALSE; }

bool cRect::operator==(const RECT& r) const { return ::EqualRect(this, &r) != FALSE; }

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
