// Lines, shapes, rectangle and region fills, pixels and flood fill.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "objects.h"

namespace pf::gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Sp turns a logical point into a surface pixel: toDevice first, then the DC's own origin on the
// surface. The drawing helpers below work in surface coordinates, so an entry point has to convert
// exactly once before calling them.
POINT Sp(const DCObj& dc, int x, int y) {
  POINT p = dc.toDevice(x, y);
  p.x += dc.origin.x;
  p.y += dc.origin.y;
  return p;
}

// ---- pens ----
struct Stroker {
  // Stroker holds the state of one stroke. It reads the pen, colours, raster operation and clip
  // once, when it is built, so it must not outlive a change to any of them. Its dash position
  // carries over from one line() call to the next.
  DCObj& dc;
  Surface* t;
  uint32_t color, gap;
  int rop2;
  bool drawGaps;
  int width;        // device pixels; <= 1 is a cosmetic one-pixel pen
  std::vector<int> dashes;  // on, off, on, off ... in pixels; empty: solid
  // An even dashIdx is a drawn stretch and an odd one a gap, which is why the list must have an
  // even length. dashLeft counts the pixels still to come in the current stretch.
  int dashIdx = 0, dashLeft = 0;
  bool simpleClip = false;
  RECT box{};

  Stroker(DCObj& d, const PenObj& pen) : dc(d), t(d.target()) {
    color = dc.pixel(pen.color);
    gap = dc.pixel(dc.s.bk);
    rop2 = dc.s.rop2;
    drawGaps = dc.s.bkMode == OPAQUE;
    bool geometric = pen.ext && (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC;
    // An extended pen that is not geometric stays one pixel wide whatever the mapping; other pens
    // scale their width by the x scale. The next line raises a width that scales to 0 back to 1.
    width = (pen.ext && !geometric) ? 1 : dc.scaleX(pen.width);
    if (width < 1) width = 1;
    switch (pen.dashStyle()) {
      case PS_DASH: dashes = {18, 6}; break;
      case PS_DOT: dashes = {3, 3}; break;
      case PS_DASHDOT: dashes = {9, 6, 3, 6}; break;
      case PS_DASHDOTDOT: dashes = {9, 3, 3, 3, 3, 3}; break;
      case PS_ALTERNATE: dashes = {1, 1}; break;
      case PS_USERSTYLE:
        // Entries are raised to at least 1, so each stretch uses up a step and the period that
        // skipDashes divides by cannot be zero. An empty user style leaves the list empty, which
        // means solid.
        for (DWORD v : pen.userStyle) dashes.push_back(std::max(1, (int)v));
        if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        break;
      default: break;
    }
    // Dashes exist only for one-pixel pens. wide() draws solid spans and never looks at the
    // pattern, so a wider pen drops it here.
    if (width > 1) dashes.clear();
    if (!dashes.empty()) dashLeft = dashes[0];
    const Region& c = dc.effectiveClip();
    // When the clip is a single rectangle its box is the whole clip, so plot() can test four edges
    // and write to the surface row directly. For other clip kinds plot() goes through PixelRop2.
    if (c.kind() == SIMPLEREGION) {
      simpleClip = true;
      box = c.box();
    }
  }

  void plot(int x, int y, uint32_t c) {
    if (simpleClip) {
      // The box is half-open: left and top are inside, right and bottom are outside. This test
      // must come before the row access, because nothing else bounds x and y on this path.
      if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return;
      uint32_t* p = t->row(y) + x;
      *p = rop2 == R2_COPYPEN ? c : rop2 == R2_XORPEN ? (*p ^ c) & 0xFFFFFF : Rop2(rop2, c, *p);
      return;
    }
    PixelRop2(dc, x, y, c, rop2);
  }

  // Plots one step of a line and moves the dash pattern on by one, even when the pixel is clipped
  // or falls in a gap. Gaps are painted in the background colour only in OPAQUE mode. With dashes
  // {3, 3} three pixels take the pen colour, the next three are gap, then the pattern repeats.
  void dot(int x, int y) {
    if (dashes.empty()) return plot(x, y, color);
    bool on = (dashIdx % 2) == 0;
    if (on) plot(x, y, color);
    else if (drawGaps) plot(x, y, gap);
    if (--dashLeft <= 0) {
      dashIdx = (dashIdx + 1) % (int)dashes.size();
      dashLeft = dashes[(size_t)dashIdx];
    }
  }

  // The steps [i0, i1) of an n-step line that can reach the clip box (with a margin): lines far
  // outside the surface cost nothing.
  void stepRange(POINT a, POINT b, int n, long long& i0, long long& i1) {
    i0 = 0;
    i1 = n;
    RECT cb = dc.effectiveClip().box();
    // Parametric clipping: t runs from 0 at a to 1 at b, and each box edge can only raise t0 or
    // lower t1. If they cross, the line misses the box.
    double t0 = 0, t1 = 1;
    double x0 = a.x, y0 = a.y, vx = b.x - a.x, vy = b.y - a.y;
    auto edge = [&](double p, double q) {
      // A p of zero means the line runs parallel to this edge, so it is either wholly inside it (q
      // >= 0) or wholly outside. Handling it first also avoids the division by zero.
      if (p == 0) return q >= 0;
      double r = q / p;
      if (p < 0) {
        if (r > t1) return false;
        if (r > t0) t0 = r;
      } else {
        if (r < t0) return false;
        if (r < t1) t1 = r;
      }
      return true;
    };
    double l = cb.left - 2, t = cb.top - 2, r = cb.right + 2, bt = cb.bottom + 2;
    if (!edge(-vx, x0 - l) || !edge(vx, r - x0) || !edge(-vy, y0 - t) || !edge(vy, bt - y0)) {
      i1 = 0;
      return;
    }
    // The two extra steps at each end absorb rounding; plot() still clips exactly. For a
    // horizontal line of 1024 steps from x = 0 and a box from 258 to 510, the margin gives 256 and
    // 512, so t0 = 0.25, t1 = 0.5 and the range becomes [254, 514).
    i0 = std::max<long long>(0, (long long)std::floor(t0 * n) - 2);
    i1 = std::min<long long>(n, (long long)std::ceil(t1 * n) + 2);
  }

  // Moves the dash state as if dot() had been called `steps` times, so the advance here must stay
  // the same as in dot(). Whole periods bring the state back to where it was, so only the
  // remainder is walked: with {18, 6} the period is 24, and 1000 steps need just 16.
  void skipDashes(long long steps) {
    if (dashes.empty() || steps <= 0) return;
    long long period = 0;
    for (int d : dashes) period += d;
    steps %= period;
    while (steps-- > 0)
      if (--dashLeft <= 0) {
        dashIdx = (dashIdx + 1) % (int)dashes.size();
        dashLeft = dashes[(size_t)dashIdx];
      }
  }

  // One-pixel line from a to b, b itself left out. Step i of the major axis moves the minor
  // axis k(i) = ceil((i * minor - major / 2) / major) times, which lets the walk start anywhere.
  void thin(POINT a, POINT b) {
    long long dx = std::abs((long long)b.x - a.x), dy = std::abs((long long)b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    bool xMajor = dx >= dy;
    long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // With major 0 both ends are the same pixel, and since b is left out nothing is drawn.
    // Returning here also protects the divisions by major further down.
    if (major == 0) return;
    long long i0, i1;
    stepRange(a, b, (int)std::min<long long>(major, 0x7fffffff), i0, i1);
    skipDashes(i0);
    // The line misses the clip, but its steps still count for the pattern, so that the next
    // segment of a polyline starts in the right phase.
    if (i0 >= i1) {
      skipDashes(major - i0);
      return;
    }
    auto minorSteps = [&](long long i) {
      long long num = i * minor - major / 2;
      return num <= 0 ? 0 : (num + major - 1) / major;
    };
    long long k = minorSteps(i0);
    // Rebuilds the error term the loop would hold on reaching step i0. From (0,0) to (5,2), major
    // is 5 and err starts at 2; starting at step 2 gives k = 1 and err = 2 - 4 + 5 = 3, just as if
    // steps 0 and 1 had been walked. The pixels are (0,0), (1,0), (2,1), (3,1), (4,2).
    long long err = major / 2 - i0 * minor + k * major;
    // Positions are kept in 64 bits while walking and narrowed only when a pixel is plotted.
    long long x = a.x, y = a.y;
    if (xMajor) {
      x += sx * i0;
      y += sy * k;
    } else {
      y += sy * i0;
      x += sx * k;
    }
    for (long long i = i0; i < i1; ++i) {
      dot((int)x, (int)y);
      if (xMajor) x += sx; else y += sy;
      err -= minor;
      if (err < 0) {
        if (xMajor) y += sy; else x += sx;
        err += major;
      }
    }
    // Counts the steps beyond the clipped range, so the pattern has moved by exactly `major` steps
    // whichever part was visible.
    skipDashes(major - i1);
  }

  // A wide line: the segment swept by a disc of the pen's width (round ends), each pixel once.
  void wide(POINT a, POINT b) {
    double r = width / 2.0;
    int y0 = (int)std::floor(std::min(a.y, b.y) - r), y1 = (int)std::ceil(std::max(a.y, b.y) + r);
    RECT cb = dc.effectiveClip().box();
    y0 = std::max<int>(y0, cb.top);
    y1 = std::min<int>(y1, cb.bottom);
    double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
    double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
    // For each row, tests pixel centres against the nearest point of the segment. The swept shape
    // is convex, so its pixels in a row are contiguous and the smallest and largest hit describe
    // them fully. One span per row also means a raster operation such as XOR touches a pixel once
    // per segment.
    for (int y = y0; y <= y1; ++y) {
      double py = y + 0.5;
      int lo = 1 << 30, hi = -(1 << 30);
      int xa = (int)std::floor(std::min(a.x, b.x) - r), xb = (int)std::ceil(std::max(a.x, b.x) + r);
      // The search is limited to the clip box plus a pixel on each side, so a huge line costs no
      // more than the visible area.
      xa = std::max<int>(xa, cb.left - 1);
      xb = std::min<int>(xb, cb.right);
      for (int x = xa; x <= xb; ++x) {
        double px = x + 0.5;
        // tt is the projection of the pixel centre onto the segment; clamping it to 0..1 produces
        // the round ends. A segment of zero length uses tt = 0 and comes out as a plain disc.
        double tt = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0;
        tt = std::clamp(tt, 0.0, 1.0);
        double qx = ax + tt * vx - px, qy = ay + tt * vy - py;
        if (qx * qx + qy * qy <= r * r) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
      }
      if (lo <= hi) SpanSolid(dc, y, lo, hi + 1, color, rop2);
    }
  }

  void line(POINT a, POINT b) {
    // plot() uses the target without checking it, so this is the place where a DC without a
    // surface is turned away.
    if (!t) return;
    if (width <= 1) thin(a, b);
    else wide(a, b);
  }
};

bool NullPen(const DCObj& dc) { return !dc.s.pen || dc.s.pen->dashStyle() == PS_NULL; }

// One Stroker serves all the segments, so dashes run on around the corners. Thin segments leave
// out their last pixel and the next one starts on it, so a joint is plotted once, which matters
// for XOR. The very last point stays undrawn unless the caller closes the figure.
void PolyLineSurface(DCObj& dc, const std::vector<POINT>& pts) {
  if (NullPen(dc) || pts.size() < 2) return;
  Stroker st(dc, *dc.s.pen);
  for (size_t i = 0; i + 1 < pts.size(); ++i) st.line(pts[i], pts[i + 1]);
}

// ---- shapes as per-row extents ----
struct Rows {
  int top = 0;
  std::vector<int> lo, hi;  // inclusive pixel range per row; lo > hi: empty
  int bottom() const { return top + (int)lo.size(); }
  // L() and R() index without a check, so has() must be true for a row before they are used. It is
  // false both outside the stored rows and for a row with lo > hi.
  bool has(int y) const { return y >= top && y < bottom() && lo[(size_t)(y - top)] <= hi[(size_t)(y - top)]; }
  int L(int y) const { return lo[(size_t)(y - top)]; }
  int R(int y) const { return hi[(size_t)(y - top)]; }
};

void EllipseRow(double cx, double cy, double a, double b, int y, int& lo, int& hi) {
  double dy = (y + 0.5) - cy;
  if (a <= 0 || b <= 0 || std::fabs(dy) > b) {
    lo = 1;
    hi = 0;
    return;
  }
  double hw = a * std::sqrt(std::max(0.0, 1.0 - (dy / b) * (dy / b)));
  lo = (int)std::ceil(cx - hw - 0.5);
  hi = (int)std::floor(cx + hw - 0.5);
}

// Rows are made only for [ylo, yhi): the part of the figure the clip lets through, plus one row
// each way for the outline rule.
Rows EllipseRows(const RECT& r, int ylo, int yhi) {
  Rows rows;
  // Rows start at the clipped top and not at r.top, while the centre and radii still come from the
  // whole box, so clipping does not change the curve.
  rows.top = std::max<int>(r.top, ylo);
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
  for (int y = rows.top; y < std::min<int>(r.bottom, yhi); ++y) {
    int lo, hi;
    EllipseRow(cx, cy, a, b, y, lo, hi);
    rows.lo.push_back(lo);
    rows.hi.push_back(hi);
  }
  return rows;
}

Rows RectRows(const RECT& r, int ylo, int yhi) {
  Rows rows;
  rows.top = std::max<int>(r.top, ylo);
  for (int y = rows.top; y < std::min<int>(r.bottom, yhi); ++y) {
    rows.lo.push_back(r.left);
    rows.hi.push_back(r.right - 1);
  }
  return rows;
}

Rows RoundRows(const RECT& r, int ew, int eh, int ylo, int yhi) {
  int W = r.right - r.left, H = r.bottom - r.top;
  // Corner diameters may come in negative and are limited to the size of the box. At one pixel or
  // less there is no curve left and the figure is a plain rectangle.
  ew = std::min(std::abs(ew), W);
  eh = std::min(std::abs(eh), H);
  if (ew <= 1 || eh <= 1) return RectRows(r, ylo, yhi);
  Rows rows;
  rows.top = std::max<int>(r.top, ylo);
  // The corners are quarters of the ellipse in the top-left ew x eh box.
  double ccx = r.left + ew / 2.0, ccy = r.top + eh / 2.0, ca = ew / 2.0, cb = eh / 2.0;
  int half = eh / 2;
  for (int y = rows.top; y < std::min<int>(r.bottom, yhi); ++y) {
    int lo = r.left, hi = r.right - 1;
    int cy = -1;
    if (y < r.top + half) cy = y;
    else if (y >= r.bottom - (eh - half)) cy = y - (r.bottom - eh) + r.top;
    if (cy >= 0) {
      int clo, chi;
      EllipseRow(ccx, ccy, ca, cb, cy, clo, chi);
      if (clo <= chi) {
        // Only the left end of the ellipse row is used: its distance from the left edge is applied
        // to both sides, which keeps the corners mirror images.
        int inset = clo - r.left;
        lo = r.left + inset;
        hi = r.right - 1 - inset;
      } else {
        lo = 1;
        hi = 0;
      }
    }
    rows.lo.push_back(lo);
    rows.hi.push_back(hi);
  }
  return rows;
}

// The inside of a one-pixel outline: pixels whose four neighbours are all in the shape.
Rows InsideOf(const Rows& s) {
  Rows in;
  in.top = s.top;
  for (int y = s.top; y < s.bottom(); ++y) {
    int lo = 1, hi = 0;
    // The first and last stored rows lack a neighbour and so have no inside. This is why DrawShape
    // asks for one row more than the clip on each side: the wrong-looking edge row then falls
    // outside the visible part.
    if (s.has(y) && s.has(y - 1) && s.has(y + 1)) {
      // The row's own range loses one pixel at each end, and the ranges above and below cut it
      // further, so on a curve the outline stays closed. A 10 by 10 rectangle at 0 leaves columns
      // and rows 1 to 8.
      lo = std::max({s.L(y - 1), s.L(y + 1), s.L(y) + 1});
      hi = std::min({s.R(y - 1), s.R(y + 1), s.R(y) - 1});
    }
    in.lo.push_back(lo);
    in.hi.push_back(hi);
  }
  return in;
}

// Fills `shape` minus `hole`, pixel by pixel when a filter decides (arcs and pies), else as spans.
template <class Paint>
void PaintRows(const Rows& shape, const Rows* hole, Paint&& paint) {
  // paint receives half-open ranges [a, e), while Rows stores inclusive ends, hence the + 1. A
  // hole splits a row into at most a left and a right piece; a hole that misses the row leaves it
  // whole.
  for (int y = shape.top; y < shape.bottom(); ++y) {
    if (!shape.has(y)) continue;
    int lo = shape.L(y), hi = shape.R(y);
    if (hole && hole->has(y) && hole->L(y) <= hi && hole->R(y) >= lo) {
      if (hole->L(y) > lo) paint(y, lo, hole->L(y));
      if (hole->R(y) < hi) paint(y, hole->R(y) + 1, hi + 1);
    } else {
      paint(y, lo, hi + 1);
    }
  }
}

struct ShapePen {
  bool null = true;
  bool inside = false;
  int width = 1;
  uint32_t color = 0;
  bool styled = false;
};

// Boils the DC's pen down to what closed shapes need, with the same width rules as Stroker.
// `styled` is set only for one-pixel pens, because wide ones have no dash pattern.
ShapePen PenFor(DCObj& dc) {
  ShapePen p;
  if (NullPen(dc)) return p;
  p.null = false;
  p.inside = dc.s.pen->dashStyle() == PS_INSIDEFRAME;
  p.width = std::max(1, dc.scaleX(dc.s.pen->width));
  if (dc.s.pen->ext && (dc.s.pen->style & PS_TYPE_MASK) != PS_GEOMETRIC) p.width = 1;
  p.color = dc.pixel(dc.s.pen->color);
  int ds = dc.s.pen->dashStyle();
  p.styled = p.width == 1 && ds != PS_SOLID && ds != PS_INSIDEFRAME;
  return p;
}

enum class Kind { Rect, Round, Ellipse };

Rows MakeRows(Kind k, const RECT& r, int ew, int eh, int ylo, int yhi) {
  switch (k) {
    case Kind::Rect: return RectRows(r, ylo, yhi);
    case Kind::Round: return RoundRows(r, ew, eh, ylo, yhi);
    default: return EllipseRows(r, ylo, yhi);
  }
}

// Draws a closed shape: the inside with the brush, the outline with the pen, each pixel once.
// The filters (null: every pixel) keep only part of the figure (arcs, pies and chords).
using PointFilter = std::function<bool(int, int)>;

void DrawShape(DCObj& dc, Kind kind, RECT box, int ew, int eh, bool fill, const PointFilter* keepOutline,
               const PointFilter* keepInside) {
  // The box may arrive with its corners swapped, for example from a mirrored mapping, and the row
  // makers need left <= right and top <= bottom.
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  ShapePen pen = PenFor(dc);
  RealBrush brush = fill ? Realize(dc, dc.s.brush.get()) : RealBrush();
  int rop2 = dc.s.rop2;
  RECT cb = dc.effectiveClip().box();
  int ylo = cb.top - 1, yhi = cb.bottom + 1;
  auto fillRow = [&](int y, int a, int e) {
    if (!keepInside) return SpanBrush(dc, y, a, e, brush, rop2);
    for (int x = a; x < e; ++x)
      if ((*keepInside)(x, y)) SpanBrush(dc, y, x, x + 1, brush, rop2);
  };
  if (pen.null) {
    // Without a pen the figure is one pixel smaller to the right and below.
    RECT in{box.left, box.top, box.right - 1, box.bottom - 1};
    if (!brush.null) PaintRows(MakeRows(kind, in, ew, eh, ylo, yhi), nullptr, fillRow);
    return;
  }
  RECT outer = box;
  int w = pen.width;
  // A wide pen is centred on the outline, so the figure grows by about half the width. For a box
  // from 10 to 20 and width 3, outer runs from 9 to 21 and the inner box from 12 to 18, so the
  // band covers 9 to 11 and 18 to 20. A PS_INSIDEFRAME pen skips this and stays within the box.
  if (w > 1 && !pen.inside) {
    outer.left -= w / 2;
    outer.top -= w / 2;
    outer.right += (w - 1) / 2;
    outer.bottom += (w - 1) / 2;
  }
  Rows shape = MakeRows(kind, outer, ew, eh, ylo, yhi);
  Rows inner;
  if (w == 1) {
    inner = InsideOf(shape);
  } else {
    RECT ib{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    // When the pen is as thick as the figure nothing is left inside: `inner` stays without rows,
    // no brush is used and the pen covers the whole shape.
    if (ib.right <= ib.left || ib.bottom <= ib.top) inner.top = outer.top;
    else inner = MakeRows(kind, ib, std::max(0, ew - 2 * w), std::max(0, eh - 2 * w), ylo, yhi);
  }
  // The brush fills only `inner` and the pen only the rest, so no pixel goes through the raster
  // operation twice.
  if (!brush.null) PaintRows(inner, nullptr, fillRow);
  // A dashed rectangle is traced as a closed polyline, so that the pattern runs around the
  // corners. The right and bottom edges are exclusive, hence the - 1, and the fifth point returns
  // to the start so that all four sides are complete.
  if (pen.styled && kind == Kind::Rect) {
    std::vector<POINT> pts{{outer.left, outer.top},
                           {outer.right - 1, outer.top},
                           {outer.right - 1, outer.bottom - 1},
                           {outer.left, outer.bottom - 1},
                           {outer.left, outer.top}};
    PolyLineSurface(dc, pts);
    return;
  }
  // FIXME: dotted and dashed outlines of ellipses and rounded rectangles are drawn solid.
  PaintRows(shape, &inner, [&](int y, int a, int e) {
    if (!keepOutline) return SpanSolid(dc, y, a, e, pen.color, rop2);
    for (int x = a; x < e; ++x)
      if ((*keepOutline)(x, y)) PixelRop2(dc, x, y, pen.color, rop2);
  });
}



struct Span {
  int y, a, e;
};

// Pixels kept by an angle range: from the start radial counter-clockwise to the end radial.
struct AngleRange {
  double cx, cy, a0, span;
  bool in(int x, int y) const {
    // Surface y grows downwards, so it is negated to make angles grow counter-clockwise. Adding 4
    // * kPi keeps the argument of fmod positive, which puts d in the range from 0 to a full turn.
    // With a start at 0 and a span of a quarter turn, a pixel straight to the left has d = pi and
    // is dropped.
    double ang = std::atan2(-((y + 0.5) - cy), (x + 0.5) - cx);
    double d = std::fmod(ang - a0 + 4 * kPi, 2 * kPi);
    return d <= span + 1e-9;
  }
};

AngleRange MakeRange(const RECT& box, POINT s, POINT e) {
  AngleRange r;
  r.cx = (box.left + box.right) / 2.0;
  r.cy = (box.top + box.bottom) / 2.0;
  r.a0 = std::atan2(-(s.y - r.cy), s.x - r.cx);
  double a1 = std::atan2(-(e.y - r.cy), e.x - r.cx);
  r.span = std::fmod(a1 - r.a0 + 4 * kPi, 2 * kPi);
  // Start and end radials in the same direction give a span of zero, which is taken as the
  // complete ellipse and not as nothing.
  if (r.span < 1e-9) r.span = 2 * kPi;
  return r;
}

POINT OnEllipse(const RECT& box, POINT toward) {
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double a = (box.right - box.left) / 2.0, b = (box.bottom - box.top) / 2.0;
  double ang = std::atan2(-(toward.y - cy), toward.x - cx);
  return POINT{(LONG)std::lround(cx + a * std::cos(ang) - 0.5), (LONG)std::lround(cy - b * std::sin(ang) - 0.5)};
}

enum class ArcKind { Arc, Pie, Chord };

void DrawArcFamily(HDC hdc, ArcKind k, int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  DcAccess dc(hdc);
  if (!dc) return;
  RECT box = LogicalRectToSurface(*dc, l, t, r, b);
  POINT s = Sp(*dc, x3, y3), e = Sp(*dc, x4, y4);
  AngleRange range = MakeRange(box, s, e);
  POINT ps = OnEllipse(box, s), pe = OnEllipse(box, e);
  // The chord: pixels on the arc's side of the line from the start point to the end point.
  double mx = range.cx + std::cos(range.a0 + range.span / 2), my = range.cy - std::sin(range.a0 + range.span / 2);
  // The sign of this cross product tells on which side of the line ps-pe a point lies. Comparing
  // it with the sign for the middle of the arc selects the chord's side; a product of zero keeps
  // the pixels on the line itself.
  auto side = [&](double x, double y) { return (pe.x - ps.x) * (y - ps.y) - (pe.y - ps.y) * (x - ps.x); };
  double arcSide = side(mx, my);
  auto keepArc = [&](int x, int y) { return range.in(x, y); };
  auto keepInside = [&](int x, int y) {
    if (k == ArcKind::Pie) return range.in(x, y);
    return side(x, y) * arcSide >= 0;
  };
  // DrawShape takes pointers to std::function, so the lambdas need named objects that live until
  // the call returns.
  PointFilter ka = keepArc, ki = keepInside;
  if (k == ArcKind::Arc) {
    DrawShape(*dc, Kind::Ellipse, box, 0, 0, false, &ka, &ki);
    return;
  }
  DrawShape(*dc, Kind::Ellipse, box, 0, 0, true, &ka, &ki);
  // The curved outline is already drawn; the straight edges follow here, two through the centre
  // for a pie and one for a chord. They go through PolyLineSurface and so follow the pen's width
  // and dashes.
  if (!NullPen(*dc)) {
    std::vector<POINT> pts;
    if (k == ArcKind::Pie) {
      POINT c{(LONG)std::lround(range.cx - 0.5), (LONG)std::lround(range.cy - 0.5)};
      pts = {pe, c, ps};
    } else {
      pts = {pe, ps};
    }
    PolyLineSurface(*dc, pts);
  }
}

// ---- polygons ----
void FillPolygons(DCObj& dc, const std::vector<std::vector<POINT>>& polys, const RealBrush& brush) {
  if (brush.null) return;
  int ymin = 1 << 30, ymax = -(1 << 30);
  for (auto& p : polys)
    for (auto& q : p) {
      ymin = std::min<int>(ymin, q.y);
      ymax = std::max<int>(ymax, q.y);
    }
  RECT cb = dc.effectiveClip().box();
  // Only the rows inside the clip are scanned. With no points at all ymin stays above ymax and the
  // loop does not run.
  ymin = std::max<int>(ymin, cb.top);
  ymax = std::min<int>(ymax, cb.bottom);
  bool winding = dc.s.polyFill == WINDING;
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  for (int y = ymin; y < ymax; ++y) {
    // Rows are sampled at pixel centres. Vertices have whole coordinates, so a sample never hits
    // one, and an edge is either crossed or not.
    double sy = y + 0.5;
    xs.clear();
    for (auto& p : polys) {
      size_t n = p.size();
      for (size_t i = 0; i < n; ++i) {
        // The modulo joins the last point to the first, so a polygon is closed for filling even
        // when the caller did not repeat its first point.
        POINT a = p[i], b = p[(i + 1) % n];
        if (a.y == b.y) continue;
        int dir = b.y > a.y ? 1 : -1;
        double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
        if (sy < lo || sy >= hi) continue;
        double x = a.x + (sy - a.y) * (double)(b.x - a.x) / (double)(b.y - a.y);
        xs.push_back({x, dir});
      }
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& u, const Cross& v) { return u.x < v.x; });
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // In winding mode the directions of the edges passed so far are summed, and a sum other than
      // zero is inside. In alternate mode every second gap between sorted crossings is inside. All
      // polygons share one crossing list, so one of them can cut a hole into another.
      wind += xs[i].dir;
      bool inside = winding ? wind != 0 : (i % 2) == 0;
      if (!inside) continue;
      // A pixel is filled when its centre lies between the crossings, the left one included.
      // Crossings at 10 and 20 give ceil(9.5) = 10 and ceil(19.5) = 20, so pixels 10 to 19; shapes
      // sharing an edge neither overlap nor leave a gap.
      int a = (int)std::ceil(xs[i].x - 0.5), e = (int)std::ceil(xs[i + 1].x - 0.5);
      if (a < e) SpanBrush(dc, y, a, e, brush, dc.s.rop2);
    }
  }
}

// ---- rectangle helpers of the user interface ----
void FillLogicalRect(DCObj& dc, const RECT& lr, const RealBrush& b, int rop2) {
  RECT r = LogicalRectToSurface(dc, lr.left, lr.top, lr.right, lr.bottom);
  FillSurfaceRect(dc, r, b, rop2);
}

RealBrush SolidReal(uint32_t c) {
  RealBrush b;
  b.null = false;
  b.solid = true;
  b.color = c;
  return b;
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

PF_BEGIN_C

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  DcAccess dc(hdc);
  if (!dc) return FALSE;
  dc.readOnly();
  if (lppt) *lppt = dc->s.cur;
  // The current position is kept in logical units and converted only when a line is drawn, so a
  // mapping change in between affects where the line starts.
  dc->s.cur = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DcAccess dc(hdc);
  if (!dc) return FALSE;
  if (!NullPen(*dc)) {
    // Each call builds its own Stroker, so a dash pattern starts afresh with every LineTo, unlike
    // in Polyline.
    Stroker st(*dc, *dc->s.pen);
    st.line(Sp(*dc, dc->s.cur.x, dc->s.cur.y), Sp(*dc, x, y));
  }
  // The position moves even when the pen is null and nothing was drawn.
  dc->s.cur = {x, y};
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  DcAccess dc(hdc);
  if (!dc || !apt || cpt < 2) return FALSE;
  std::vector<POINT> pts;
  for (int i = 0; i < cpt; ++i) pts.push_back(Sp(*dc, apt[i].x, apt[i].y));
  PolyLineSurface(*dc, pts);
  return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  DcAccess dc(hdc);
  if (!dc || !apt) return FALSE;
  // The current position becomes the first point, so even a single given point makes a segment.
  // With cpt 0 nothing is drawn, the position stays put and the call still succeeds.
  std::vector<POINT> pts{Sp(*dc, dc->s.cur.x, dc->s.cur.y)};
  for (DWORD i = 0; i < cpt; ++i) pts.push_back(Sp(*dc, apt[i].x, apt[i].y));
  PolyLineSurface(*dc, pts);
  if (cpt) dc->s.cur = apt[cpt - 1];
  return TRUE;
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  DcAccess dc(hdc);
  if (!dc || !apt || !asz || csz <= 0) return FALSE;
  std::vector<std::vector<POINT>> polys;
  const POINT* p = apt;
  for (int k = 0; k < csz; ++k) {
    // All polygons are collected and checked before the first pixel is drawn, so a bad count fails
    // without leaving a partial picture.
    if (asz[k] < 2) return FALSE;
    std::vector<POINT> poly;
    for (int i = 0; i < asz[k]; ++i) poly.push_back(Sp(*dc, p[i].x, p[i].y));
    p += asz[k];
    polys.push_back(std::move(poly));
  }
  FillPolygons(*dc, polys, Realize(*dc, dc->s.brush.get()));
  for (auto& poly : polys) {
    // Repeating the first point draws the closing edge. A thin line leaves out its last pixel, so
    // the start point is not plotted a second time.
    poly.push_back(poly.front());
    PolyLineSurface(*dc, poly);
  }
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  INT n = cpt;
  return PolyPolygon(hdc, apt, &n, 1);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DcAccess dc(hdc);
  if (!dc) return FALSE;
  RECT box = LogicalRectToSurface(*dc, left, top, right, bottom);
  DrawShape(*dc, Kind::Rect, box, 0, 0, true, nullptr, nullptr);
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  DcAccess dc(hdc);
  if (!dc) return FALSE;
  RECT box = LogicalRectToSurface(*dc, left, top, right, bottom);
  DrawShape(*dc, Kind::Round, box, dc->scaleX(width), dc->scaleY(height), true, nullptr, nullptr);
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DcAccess dc(hdc);
  if (!dc) return FALSE;
  RECT box = LogicalRectToSurface(*dc, left, top, right, bottom);
  DrawShape(*dc, Kind::Ellipse, box, 0, 0, true, nullptr, nullptr);
  return TRUE;
}

BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  // DrawArcFamily returns nothing, so a bad handle has to be caught here for the caller to learn
  // of it. Pie and Chord do the same.
  if (!Lookup<DCObj>(hdc, GType::DC)) return FALSE;
  DrawArcFamily(hdc, ArcKind::Arc, x1, y1, x2, y2, x3, y3, x4, y4);
  return TRUE;
}

BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int xr1, int yr1, int xr2, int yr2) {
  if (!Lookup<DCObj>(hdc, GType::DC)) return FALSE;
  DrawArcFamily(hdc, ArcKind::Pie, l, t, r, b, xr1, yr1, xr2, yr2);
  return TRUE;
}

BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (!Lookup<DCObj>(hdc, GType::DC)) return FALSE;
  DrawArcFamily(hdc, ArcKind::Chord, x1, y1, x2, y2, x3, y3, x4, y4);
  return TRUE;
}

BOOL WINAPI LineDDA(int xStart, int yStart, int xEnd, int yEnd, LINEDDAPROC lpProc, LPARAM data) {
  if (!lpProc) return FALSE;
  int dx = std::abs(xEnd - xStart), dy = std::abs(yEnd - yStart);
  int sx = xStart < xEnd ? 1 : -1, sy = yStart < yEnd ? 1 : -1;
  int x = xStart, y = yStart;
  if (dx >= dy) {
    // The same error walk as in Stroker::thin, without clipping: the callback gets every point
    // except the end point, and equal ends produce no call at all.
    int err = dx / 2;
    for (int i = 0; i < dx; ++i) {
      lpProc(x, y, data);
      x += sx;
      err -= dy;
      if (err < 0) { y += sy; err += dx; }
    }
  } else {
    int err = dy / 2;
    for (int i = 0; i < dy; ++i) {
      lpProc(x, y, data);
      y += sy;
      err -= dx;
      if (err < 0) { x += sx; err += dy; }
    }
  }
  return TRUE;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  DcAccess dc(hDC);
  auto b = BrushFromHandle(hbr);
  if (!dc || !lprc || !b) return 0;
  // An empty or inverted rectangle counts as success with nothing drawn; 0 is kept for a bad DC,
  // rectangle pointer or brush.
  if (lprc->right <= lprc->left || lprc->bottom <= lprc->top) return 1;
  FillLogicalRect(*dc, *lprc, Realize(*dc, b.get()), R2_COPYPEN);
  return 1;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  DcAccess dc(hDC);
  auto b = BrushFromHandle(hbr);
  if (!dc || !lprc || !b) return 0;
  if (lprc->right <= lprc->left || lprc->bottom <= lprc->top) return 1;
  RealBrush rb = Realize(*dc, b.get());
  RECT r = LogicalRectToSurface(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
  // The frame is built after conversion to surface coordinates, so it is one pixel thick whatever
  // the mapping scale.
  Region frame = Region::Combine(Region::FromRect(r.left, r.top, r.right, r.bottom),
                                 Region::FromRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), RGN_DIFF);
  FillRegion(*dc, frame, rb, R2_COPYPEN);
  return 1;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
  DcAccess dc(hDC);
  if (!dc || !lprc) return FALSE;
  // R2_NOT looks only at the destination, so the brush colour has no effect; the brush just has to
  // be a real one. InvertRgn does the same.
  FillLogicalRect(*dc, *lprc, SolidReal(0), R2_NOT);
  return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
  DcAccess dc(hDC);
  if (!dc || !lprc) return FALSE;
  RECT r = LogicalRectToSurface(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // Every other pixel of the frame inverted: drawing it twice restores the picture.
  auto inv = [&](int x, int y) {
    // The checkerboard is counted from the DC's origin, so the pattern stays with the window
    // contents if the origin moves on the surface, and a second call hits the same pixels.
    if (((x - dc->origin.x) + (y - dc->origin.y)) % 2 == 0) PixelRop2(*dc, x, y, 0, R2_NOT);
  };
  for (int x = r.left; x < r.right; ++x) {
    inv(x, r.top);
    // Each frame pixel must be inverted once, as a second time would undo it. That is why a frame
    // one pixel high or wide skips its far side and the vertical loop leaves out the corner rows.
    if (r.bottom - 1 > r.top) inv(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    inv(r.left, y);
    if (r.right - 1 > r.left) inv(r.right - 1, y);
  }
  return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  DcAccess dc(hdc);
  if (!dc || !qrc) return FALSE;
  RECT r = *qrc;
  bool soft = grfFlags & BF_SOFT, flat = grfFlags & BF_FLAT, mono = grfFlags & BF_MONO;
  struct Ring {
    int tl, br;
  };
  // Rings run from the outside in, at most one outer and one inner, each with one colour for top
  // and left and another for bottom and right.
  std::vector<Ring> rings;
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (mono) {
    if (outer) rings.push_back({COLOR_WINDOWFRAME, COLOR_WINDOWFRAME});
    if (inner) rings.push_back({COLOR_WINDOW, COLOR_WINDOW});
  } else if (flat) {
    if (outer) rings.push_back({COLOR_BTNSHADOW, COLOR_BTNSHADOW});
    if (inner) rings.push_back({COLOR_BTNFACE, COLOR_BTNFACE});
  } else {
    if (outer == BDR_RAISEDOUTER) rings.push_back({soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW});
    else if (outer == BDR_SUNKENOUTER) rings.push_back({soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT});
    if (inner == BDR_RAISEDINNER) rings.push_back({soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW});
    else if (inner == BDR_SUNKENINNER) rings.push_back({soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT});
  }
  for (const Ring& ring : rings) {
    if (r.right <= r.left || r.bottom <= r.top) break;
    RealBrush tl = SolidReal(dc->pixel(SysColor(ring.tl))), br = SolidReal(dc->pixel(SysColor(ring.br)));
    if (grfFlags & BF_TOP) FillLogicalRect(*dc, RECT{r.left, r.top, r.right, r.top + 1}, tl, R2_COPYPEN);
    if (grfFlags & BF_LEFT) FillLogicalRect(*dc, RECT{r.left, r.top, r.left + 1, r.bottom}, tl, R2_COPYPEN);
    // Bottom and right are painted after top and left, so they own the top-right and bottom-left
    // corners they share.
    if (grfFlags & BF_BOTTOM) FillLogicalRect(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br, R2_COPYPEN);
    if (grfFlags & BF_RIGHT) FillLogicalRect(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br, R2_COPYPEN);
    // Only sides that were drawn shrink the rectangle, so the next ring, the BF_MIDDLE fill and
    // the BF_ADJUST result all reach up to a side that was not asked for.
    if (grfFlags & BF_LEFT) ++r.left;
    if (grfFlags & BF_TOP) ++r.top;
    if (grfFlags & BF_RIGHT) --r.right;
    if (grfFlags & BF_BOTTOM) --r.bottom;
  }
  if ((grfFlags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
    FillLogicalRect(*dc, r, SolidReal(dc->pixel(SysColor(mono ? COLOR_WINDOW : COLOR_BTNFACE))), R2_COPYPEN);
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DcAccess dc(hdc);
  if (!dc) return CLR_INVALID;
  POINT p = Sp(*dc, x, y);
  if (!dc->effectiveClip().contains(p.x, p.y)) return CLR_INVALID;
  uint32_t px = dc->pixel(color);
  dc->target()->row(p.y)[p.x] = px;
  // Returns the colour as converted back from the stored pixel, which need not equal the one
  // passed in.
  return ToColor(px);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DcAccess dc(hdc);
  if (!dc) return CLR_INVALID;
  dc.readOnly();
  POINT p = Sp(*dc, x, y);
  if (!dc->effectiveClip().contains(p.x, p.y)) return CLR_INVALID;
  return ToColor(dc->target()->row(p.y)[p.x] & 0xFFFFFF);
}

BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
  DcAccess dc(hdc);
  if (!dc) return FALSE;
  POINT p = Sp(*dc, x, y);
  const Region& clip = dc->effectiveClip();
  if (!clip.contains(p.x, p.y)) return FALSE;
  Surface* t = dc->target();
  uint32_t ref = dc->pixel(color);
  // FLOODFILLSURFACE spreads over pixels that have the given colour; otherwise the colour is a
  // border and the fill spreads over everything else.
  bool surface = type == FLOODFILLSURFACE;
  auto fillable = [&](int xx, int yy) {
    uint32_t v = t->row(yy)[xx] & 0xFFFFFF;
    return surface ? v == ref : v != ref;
  };
  if (!fillable(p.x, p.y)) return FALSE;
  RECT box = clip.box();
  int bw = box.right - box.left;
  std::vector<uint8_t> seen((size_t)bw * (size_t)(box.bottom - box.top), 0);
  auto mark = [&](int xx, int yy) -> uint8_t& { return seen[(size_t)(yy - box.top) * bw + (size_t)(xx - box.left)]; };
  // The clip test comes first because it keeps the `seen` index and the surface read within
  // bounds.
  auto ok = [&](int xx, int yy) { return clip.contains(xx, yy) && !mark(xx, yy) && fillable(xx, yy); };
  std::vector<Span> runs;
  std::vector<POINT> stack{p};
  while (!stack.empty()) {
    POINT q = stack.back();
    stack.pop_back();
    // A seed can be reached from more than one run, so it is tested again when taken off the
    // stack.
    if (!ok(q.x, q.y)) continue;
    int a = q.x, e = q.x;
    while (a - 1 >= box.left && ok(a - 1, q.y)) --a;
    while (e + 1 < box.right && ok(e + 1, q.y)) ++e;
    for (int xx = a; xx <= e; ++xx) mark(xx, q.y) = 1;
    // Runs are only recorded here and painted at the end. Painting during the search would change
    // the pixels that fillable() reads. The scan uses an inclusive e, Span an exclusive one.
    runs.push_back({q.y, a, e + 1});
    for (int ny : {q.y - 1, q.y + 1}) {
      if (ny < box.top || ny >= box.bottom) continue;
      bool prev = false;
      for (int xx = a; xx <= e; ++xx) {
        bool o = ok(xx, ny);
        // One seed per unbroken stretch is enough, since the run is widened to both sides when the
        // seed is taken.
        if (o && !prev) stack.push_back({xx, ny});
        prev = o;
      }
    }
  }
  RealBrush b = Realize(*dc, dc->s.brush.get());
  for (const Span& s : runs) SpanBrush(*dc, s.y, s.a, s.e, b, R2_COPYPEN);
  return TRUE;
}

BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  DcAccess dc(hdc);
  auto r = Lookup<RegionObj>(hrgn, GType::Region);
  auto b = BrushFromHandle(hbr);
  if (!dc || !r || !b) return FALSE;
  FillRegion(*dc, DeviceToSurface(*dc, r->rgn), Realize(*dc, b.get()), R2_COPYPEN);
  return TRUE;
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  DcAccess dc(hdc);
  auto r = Lookup<RegionObj>(hrgn, GType::Region);
  if (!dc || !r) return FALSE;
  // Uses the DC's brush and raster operation, while FillRgn takes a brush from the caller and
  // always copies.
  FillRegion(*dc, DeviceToSurface(*dc, r->rgn), Realize(*dc, dc->s.brush.get()), dc->s.rop2);
  return TRUE;
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
  DcAccess dc(hdc);
  auto r = Lookup<RegionObj>(hrgn, GType::Region);
  if (!dc || !r) return FALSE;
  FillRegion(*dc, DeviceToSurface(*dc, r->rgn), SolidReal(0), R2_NOT);
  return TRUE;
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  DcAccess dc(hdc);
  auto r = Lookup<RegionObj>(hrgn, GType::Region);
  auto b = BrushFromHandle(hbr);
  if (!dc || !r || !b) return FALSE;
  // The frame is the region less the region shrunk by w and h: the part within (w, h) of the edge.
  const Region& g = r->rgn;
  Region shrunk = g;
  // Intersecting the copies shifted by -w to w keeps the pixels whose neighbours up to w away on
  // both sides are in the region. With w = 1, columns 0 to 9 shrink to 1 to 8. The second loop
  // does the same vertically; diagonal shifts are not tried.
  for (int dx = -w; dx <= w; ++dx) {
    Region moved = g;
    moved.offset(dx, 0);
    shrunk = Region::Combine(shrunk, moved, RGN_AND);
  }
  for (int dy = -h; dy <= h; ++dy) {
    Region moved = g;
    moved.offset(0, dy);
    shrunk = Region::Combine(shrunk, moved, RGN_AND);
  }
  Region frame = Region::Combine(g, shrunk, RGN_DIFF);
  FillRegion(*dc, DeviceToSurface(*dc, frame), Realize(*dc, b.get()), R2_COPYPEN);
  return TRUE;
}

// ---- rectangles ----

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (!lprc) return FALSE;
  *lprc = {xLeft, yTop, xRight, yBottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (!lprcDst || !lprcSrc) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

// A null pointer counts as empty, as does a rectangle with swapped edges.
BOOL WINAPI IsRectEmpty(const RECT* lprc) { return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top; }

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  // Compares coordinates only, so two empty rectangles at different places are not equal.
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
  return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // The result is built in a local first, so d may be the same rectangle as a or b. Rectangles
  // that merely touch have no common area and give an empty result and FALSE.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}

BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(d);
    return FALSE;
  }
  // An empty rectangle is ignored, so that its coordinates do not stretch the union.
  if (ea) { *d = *b; return TRUE; }
  if (eb) { *d = *a; return TRUE; }
  *d = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
        std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL WINAPI SubtractRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  RECT r = *a, i;
  if (IsRectEmpty(a)) {
    SetRectEmpty(d);
    return FALSE;
  }
  if (IntersectRect(&i, a, b)) {
    // Only a piece that leaves a rectangle is taken away.
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *d = r;
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  return TRUE;
}

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // The product is formed in 64 bits, so it cannot overflow before the division.
  long long v = (long long)nNumber * nNumerator;
  long long d = nDenominator;
  if (d < 0) { v = -v; d = -d; }
  // Adding half the divisor rounds to nearest, with halves going away from zero: 7 * 1 / 2 gives 4
  // and -7 * 1 / 2 gives -4. A result of -1 can also mean a zero divisor or a quotient that does
  // not fit an int.
  long long q = v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d);
  if (q > 0x7fffffffLL || q < -0x7fffffffLL - 1) return -1;
  return (int)q;
}

PF_END_C
