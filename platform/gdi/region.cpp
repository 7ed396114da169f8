// Rectangle-list regions in y-x banded canonical form, their combination, and the region calls.
#include <algorithm>
#include <cstring>

#include "objects.h"

namespace pf::gdi {

// Corners may come in any order, so (10, 5, 2, 8) gives one band 5..8 with xs {2, 10}. A rectangle
// without width or height gives a region with no bands, which is the form of the empty region
// throughout.
Region Region::FromRect(int l, int t, int r, int b) {
  Region g;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) return g;
  g.bands.push_back({t, b, {l, r}});
  return g;
}

namespace {

// The intervals of a region over the band [y0, y1), which lies inside one of its bands or none.
const std::vector<int>* IntervalsOver(const Region& g, size_t& cursor, int y0) {
  while (cursor < g.bands.size() && g.bands[cursor].bottom <= y0) ++cursor;
  // The cursor only moves forward, so calls that share one must pass ascending y0. Null means that
  // y0 falls in a gap or outside all bands.
  if (cursor < g.bands.size() && g.bands[cursor].top <= y0) return &g.bands[cursor].xs;
  return nullptr;
}

bool Keep(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Sweeps both sorted edge lists from left to right, flipping an inside flag at each edge, and
// emits an edge only where the combined membership changes. {0, 10} and {5, 15} under RGN_XOR give
// {0, 5, 10, 15}. A null row counts as empty.
std::vector<int> CombineRows(const std::vector<int>* a, const std::vector<int>* b, int mode) {
  static const std::vector<int> none;
  const std::vector<int>& A = a ? *a : none;
  const std::vector<int>& B = b ? *b : none;
  std::vector<int> out;
  size_t i = 0, j = 0;
  bool inA = false, inB = false, in = false;
  while (i < A.size() || j < B.size()) {
    int x;
    if (j >= B.size() || (i < A.size() && A[i] <= B[j])) x = A[i];
    else x = B[j];
    // Every edge at x is consumed in both lists before Keep is asked, so {0, 5} or-ed with {5, 9}
    // sees no change at 5 and yields {0, 9}.
    while (i < A.size() && A[i] == x) { inA = !inA; ++i; }
    while (j < B.size() && B[j] == x) { inB = !inB; ++j; }
    bool now = Keep(mode, inA, inB);
    if (now != in) {
      if (!out.empty() && out.back() == x) out.pop_back();  // touching pieces join
      else out.push_back(x);
      in = now;
    }
  }
  return out;
}

}  // namespace

// All tops and bottoms of both operands cut the plane into strips inside which neither operand
// changes, so one row combination per strip is enough.
Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  std::vector<int> ys;
  ys.reserve((a.bands.size() + b.bands.size()) * 2);
  for (auto& bd : a.bands) { ys.push_back(bd.top); ys.push_back(bd.bottom); }
  for (auto& bd : b.bands) { ys.push_back(bd.top); ys.push_back(bd.bottom); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  size_t ca = 0, cb = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    int y0 = ys[k], y1 = ys[k + 1];
    auto row = CombineRows(IntervalsOver(a, ca, y0), IntervalsOver(b, cb, y0), mode);
    // An empty strip becomes a gap between bands; a band with empty xs would break box(), which
    // takes the front and back of each.
    if (row.empty()) continue;
    // A strip that touches the previous band and has the same intervals extends it: 0..5 and 5..9
    // with equal xs become 0..9. operator== depends on this.
    if (!out.bands.empty() && out.bands.back().bottom == y0 && out.bands.back().xs == row) {
      out.bands.back().bottom = y1;
    } else {
      out.bands.push_back({y0, y1, std::move(row)});
    }
  }
  return out;
}

// Bands are sorted, so top and bottom come from the first and last; left and right need a pass
// over all of them.
RECT Region::box() const {
  RECT r{0, 0, 0, 0};
  if (bands.empty()) return r;
  r.top = bands.front().top;
  r.bottom = bands.back().bottom;
  r.left = bands.front().xs.front();
  r.right = bands.front().xs.back();
  for (auto& b : bands) {
    r.left = std::min<LONG>(r.left, b.xs.front());
    r.right = std::max<LONG>(r.right, b.xs.back());
  }
  return r;
}

int Region::kind() const {
  if (bands.empty()) return NULLREGION;
  if (bands.size() == 1 && bands[0].xs.size() == 2) return SIMPLEREGION;
  return COMPLEXREGION;
}

void Region::offset(int dx, int dy) {
  for (auto& b : bands) {
    b.top += dy;
    b.bottom += dy;
    for (int& x : b.xs) x += dx;
  }
}

const Band* Region::bandAt(int y) const {
  // Finds the first band whose bottom lies below y. With bands 0..5 and 8..10, y = 5 finds the
  // second, whose top is past 5, so the answer is null.
  auto it = std::upper_bound(bands.begin(), bands.end(), y, [](int v, const Band& b) { return v < b.bottom; });
  if (it == bands.end() || it->top > y) return nullptr;
  return &*it;
}

bool Region::contains(int x, int y) const {
  const Band* b = bandAt(y);
  if (!b) return false;
  for (size_t i = 0; i + 1 < b->xs.size(); i += 2)
    if (x >= b->xs[i] && x < b->xs[i + 1]) return true;
  return false;
}

// The comparisons are strict, so a rectangle that merely shares an edge does not count. r must
// have ordered sides.
bool Region::intersects(const RECT& r) const {
  for (auto& b : bands) {
    if (b.bottom <= r.top || b.top >= r.bottom) continue;
    for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
      if (b.xs[i] < r.right && b.xs[i + 1] > r.left) return true;
  }
  return false;
}

std::vector<RECT> Region::rects() const {
  std::vector<RECT> out;
  for (auto& b : bands)
    for (size_t i = 0; i + 1 < b.xs.size(); i += 2) out.push_back({b.xs[i], b.top, b.xs[i + 1], b.bottom});
  return out;
}

// Comparing band by band is enough because equal areas have the same banded form.
bool Region::operator==(const Region& o) const {
  if (bands.size() != o.bands.size()) return false;
  for (size_t i = 0; i < bands.size(); ++i)
    if (bands[i].top != o.bands[i].top || bands[i].bottom != o.bands[i].bottom || bands[i].xs != o.bands[i].xs)
      return false;
  return true;
}

}  // namespace pf::gdi

using namespace pf::gdi;

namespace {
std::shared_ptr<RegionObj> Rgn(HRGN h) {
  auto r = Lookup<RegionObj>(h, GType::Region);
  if (!r) SetLastError(ERROR_INVALID_HANDLE);
  return r;
}
}  // namespace

PF_BEGIN_C

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  auto r = std::make_shared<RegionObj>();
  r->rgn = Region::FromRect(x1, y1, x2, y2);
  return (HRGN)AddObject(r);
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) return nullptr;
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto r = Rgn(hrgn);
  if (!r) return FALSE;
  r->rgn = Region::FromRect(left, top, right, bottom);
  return TRUE;
}

// The result is complete before it is assigned, so the destination may also be a source. With
// RGN_COPY, hrgnSrc2 is not looked up and may be null.
int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  auto d = Rgn(hrgnDst);
  auto a = Rgn(hrgnSrc1);
  if (!d || !a || iMode < RGN_AND || iMode > RGN_COPY) return ERROR;
  if (iMode == RGN_COPY) {
    d->rgn = a->rgn;
    return d->rgn.kind();
  }
  auto b = Rgn(hrgnSrc2);
  if (!b) return ERROR;
  d->rgn = Region::Combine(a->rgn, b->rgn, iMode);
  return d->rgn.kind();
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  auto r = Rgn(hrgn);
  if (!r) return ERROR;
  r->rgn.offset(x, y);
  return r->rgn.kind();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  auto r = Rgn(hrgn);
  return r && r->rgn.contains(x, y);
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
  auto r = Rgn(hrgn);
  if (!r || !lprect) return FALSE;
  RECT q = *lprect;
  // intersects() needs ordered sides, while callers may pass them swapped.
  if (q.left > q.right) std::swap(q.left, q.right);
  if (q.top > q.bottom) std::swap(q.top, q.bottom);
  return r->rgn.intersects(q);
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto r = Rgn(hrgn);
  if (!r || !lprc) return ERROR;
  *lprc = r->rgn.box();
  return r->rgn.kind();
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = Rgn(hrgn1);
  auto b = Rgn(hrgn2);
  if (!a || !b) return ERROR;
  return a->rgn == b->rgn;
}

// A null buffer asks for the size needed: two rectangles take a 32-byte header plus 2 * 16, so 64.
// A buffer that is too small gets 0 and is left untouched.
DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  auto r = Rgn(hrgn);
  if (!r) return 0;
  auto rects = r->rgn.rects();
  DWORD need = (DWORD)(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!lpRgnData) return need;
  if (nCount < need) return 0;
  lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
  lpRgnData->rdh.iType = RDH_RECTANGLES;
  lpRgnData->rdh.nCount = (DWORD)rects.size();
  lpRgnData->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
  lpRgnData->rdh.rcBound = r->rgn.box();
  if (!rects.empty()) std::memcpy(lpRgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return need;
}

PF_END_C
