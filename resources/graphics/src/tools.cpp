// The drawing tools, the pixel snapshots and the stroke.
#include "easel/tools.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kBrushWhereSet = 0x00E20746;  // the brush where the source is set, else the destination
// Destination AND NOT source: clears the destination where the source is set and leaves the rest
// alone.
constexpr DWORD kMaskAndNotSource = 0x00220326;

// Takes two corners in any order. Both belong to the result, so a single point gives right == left
// and still means one pixel.
RECT Normalised(POINT a, POINT b) {
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// UnionRect can't stand in for this: it ignores rectangles without width or height, and here those
// still hold pixels.
RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// A monochrome bitmap of w x h whose set pixels are those `set` answers true for.
HBITMAP MonoShape(int w, int h, bool (*set)(int, int, int, int)) {
  // CreateBitmap expects each row padded to 16 bits and the leftmost pixel in the highest bit. A
  // width of 10 gives (10+15)/16*2 = 2 bytes per row, and pixel 9 is bit 0x40 of the second byte.
  std::vector<uint8_t> bits((size_t)((w + 15) / 16 * 2) * h, 0);
  int stride = (w + 15) / 16 * 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (set(x, y, w, h)) bits[(size_t)y * stride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
  return CreateBitmap(w, h, 1, 1, bits.data());
}

// The spray patterns: distinct pixels scattered over a disc, the same every time.
HBITMAP Spray(int w, int h, int count) {
  std::vector<uint8_t> on((size_t)w * h, 0);
  // The seed depends only on the size and the count, which makes the pattern repeatable.
  uint32_t seed = (uint32_t)(w * 131 + h * 17 + count);
  int placed = 0;
  double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  // Draws points until `count` different ones lie in the disc, so `count` must not exceed the
  // pixels the disc holds or the loop never ends. The 10x10 disc holds 80 and 25 are asked for.
  while (placed < count) {
    seed = seed * 1103515245u + 12345u;
    // The upper half of the seed is used because the low bits of such a generator repeat after
    // short periods.
    int x = (int)((seed >> 16) % (uint32_t)w);
    seed = seed * 1103515245u + 12345u;
    int y = (int)((seed >> 16) % (uint32_t)h);
    // Scaled so that the disc has radius 1. In a 10x10 pattern the corner (0,0) gives -0.9 on both
    // axes, a sum of 1.62, and is rejected.
    double dx = (x - cx) / (w / 2.0), dy = (y - cy) / (h / 2.0);
    if (dx * dx + dy * dy > 1.0 || on[(size_t)y * w + x]) continue;
    on[(size_t)y * w + x] = 1;
    ++placed;
  }
  int stride = (w + 15) / 16 * 2;
  std::vector<uint8_t> bits((size_t)stride * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (on[(size_t)y * w + x]) bits[(size_t)y * stride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
  return CreateBitmap(w, h, 1, 1, bits.data());
}

// A diagonal two pixels wide that climbs to the right: row 1 has columns 5 and 6, row 6 has
// columns 0 and 1.
bool Rising8(int x, int y, int, int) { return y >= 1 && y <= 6 && (x == 6 - y || x == 7 - y); }
// Three pixels wide and cut off at columns 0 and 8: row 5 has columns 3 to 5, while row 1 keeps
// only 7 and 8.
bool Rising10(int x, int y, int, int) { return y >= 1 && y <= 9 && x >= std::max(0, 8 - y) && x <= std::min(8, 10 - y); }
bool Rising12(int x, int y, int, int) {
  return y >= 1 && y <= 11 && x >= std::max(0, 10 - y) && x <= std::min(10, 12 - y);
}
// Mirrors a rising shape left to right by reading it at column w-1-x.
template <bool (*R)(int, int, int, int)>
bool Falling(int x, int y, int w, int h) { return R(w - 1 - x, y, w, h); }

// `Widths` lists the row widths from row `First` downwards, each an even number because it is
// split in half around the middle. Disc<2, 2, 4, 4, 2> in a width of 8 sets columns 3 to 4 in row
// 2 and 2 to 5 in row 3.
template <int First, int... Widths>
bool Disc(int x, int y, int w, int) {
  constexpr int widths[] = {Widths...};
  int row = y - First;
  if (row < 0 || row >= (int)sizeof...(Widths)) return false;
  int half = widths[row] / 2;
  return x >= w / 2 - half && x < w / 2 + half;
}

// Both ends are included, so Square<2, 5> is four pixels wide and high.
template <int From, int To>
bool Square(int x, int y, int, int) { return x >= From && x <= To && y >= From && y <= To; }

// For the eraser's shapes, of which only the size is used; the eraser fills a rectangle and never
// copies their pixels.
bool Nothing(int, int, int, int) { return false; }

struct ToolObjects {
  HPEN pen;
  HBRUSH brush;
};

}  // namespace

// The caller owns the new bitmap and has to delete it. An unknown id gives null.
HBITMAP GE_CreateToolShape(int id) {
  switch (id) {
    case 1301: return Spray(10, 10, 25);
    case 1302: return Spray(15, 13, 58);
    case 1303: return Spray(12, 12, 44);
    case 1304: return MonoShape(8, 8, Rising8);
    case 1308: return MonoShape(10, 10, Rising10);
    case 1309: return MonoShape(12, 12, Rising12);
    case 1310: return MonoShape(8, 8, Falling<Rising8>);
    case 1311: return MonoShape(10, 10, Falling<Rising10>);
    case 1312: return MonoShape(12, 12, Falling<Rising12>);
    case 1313: return MonoShape(8, 8, Disc<2, 2, 4, 4, 2>);
    case 1314: return MonoShape(10, 10, Disc<2, 2, 4, 6, 6, 4, 2>);
    case 1315: return MonoShape(12, 12, Disc<2, 4, 6, 8, 8, 8, 8, 6, 4>);
    case 1305: return MonoShape(8, 8, Square<2, 5>);
    case 1306: return MonoShape(10, 10, Square<2, 7>);
    case 1307: return MonoShape(12, 12, Square<2, 9>);
    case 1337: return MonoShape(4, 4, Nothing);
    case 1338: return MonoShape(6, 6, Nothing);
    case 1339: return MonoShape(8, 8, Nothing);
    case 1340: return MonoShape(10, 10, Nothing);
    default: return nullptr;
  }
}

// ---- the base ----

CDrawingTool::CDrawingTool(UINT nameId, UINT cursorId, std::vector<int> shapes)
    : nameId_(nameId), cursorId_(cursorId), shapes_(std::move(shapes)) {
  // A tool without shapes keeps a null `shape_`, and BeginTrack then makes no shape DC for it.
  if (!shapes_.empty()) shape_ = GE_CreateToolShape(shapes_[0]);
}

CDrawingTool::~CDrawingTool() {
  // The DC still exists only if the tool goes away in the middle of a stroke. The shape has to be
  // taken out of it first, since GDI doesn't delete a bitmap that is selected.
  if (shapeDC_) {
    SelectObject(shapeDC_, savedShape_);
    DeleteDC(shapeDC_);
  }
  if (shape_) DeleteObject(shape_);
}

// An index out of range leaves the current shape as it is.
void CDrawingTool::SelectShape(int index) {
  if (index < 0 || index >= (int)shapes_.size()) return;
  if (shape_) DeleteObject(shape_);
  shape_ = GE_CreateToolShape(shapes_[(size_t)index]);
  selectedShape_ = index;
}

SIZE CDrawingTool::ShapeSize() const {
  BITMAP bm{};
  if (!shape_ || !GetObject(shape_, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

void CDrawingTool::SetDrawingOptions(const LOGPEN& pen, const LOGBRUSH& brush, COLORREF foreground,
                                     COLORREF background) {
  pen_ = pen;
  brush_ = brush;
  foreground_ = foreground;
  background_ = background;
}

void CDrawingTool::SwapColors() {
  std::swap(foreground_, background_);
  pen_.lopnColor = foreground_;
  // Two calls bring the colours back, which GE_CStroke relies on. With black in front, white
  // behind and a white brush, the first call makes the pen white and the brush black; the second
  // makes the pen black and the brush white again.
  brush_.lbColor = brush_.lbColor == foreground_ ? background_ : foreground_;  // foreground_ is the old background
}

// Without `oneLarger` the last column and row are part of the rectangle, as for reporting changes.
// GDI's shape calls leave out the right and bottom edge, so drawing needs the larger one: points
// (2,3) and (5,3) give right 5, bottom 3, or 6 and 4.
RECT CDrawingTool::GetTrackRect(BOOL oneLarger) const {
  RECT r = Normalised(start_, current_);
  if (oneLarger) {
    ++r.right;
    ++r.bottom;
  }
  return r;
}

// Splits each colour into a picture part (index 0) and a mask part (index 1) and selects a pen and
// a brush for each into its DC. Each call has to be followed by DeleteDrawingObjects.
void CDrawingTool::CreateDrawingObjects(GE_CImage& image) {
  COLORREF penColors[2], brushColors[2], back[2];
  GE_SplitColor(pen_.lopnColor, &penColors[0], &penColors[1]);
  GE_SplitColor(brush_.lbColor, &brushColors[0], &brushColors[1]);
  GE_SplitColor(background_, &back[0], &back[1]);
  HDC dcs[2] = {image.GetImageDC(), image.GetMaskDC()};
  for (int i = 0; i < 2; ++i) {
    LOGPEN p = pen_;
    p.lopnColor = penColors[i];
    LOGBRUSH b = brush_;
    b.lbColor = brushColors[i];
    pens_[i] = CreatePenIndirect(&p);
    brushes_[i] = CreateBrushIndirect(&b);
    // The brush origin takes effect when the brush is next selected, hence the order: unrealize,
    // set the origin, select. The origin comes from the start point modulo 8, the size of a brush
    // pattern.
    UnrealizeObject(brushes_[i]);
    if (!dcs[i]) continue;
    SetBrushOrgEx(dcs[i], start_.x % 8, start_.y % 8, nullptr);
    SelectObject(dcs[i], pens_[i]);
    SelectObject(dcs[i], brushes_[i]);
    SetROP2(dcs[i], R2_COPYPEN);
    SetBkMode(dcs[i], OPAQUE);
    SetBkColor(dcs[i], back[i]);
  }
}

// Stock objects replace the tool's pens and brushes first, because GDI doesn't delete what is
// still selected in a DC.
void CDrawingTool::DeleteDrawingObjects(GE_CImage& image) {
  for (HDC dc : {image.GetImageDC(), image.GetMaskDC()}) {
    if (!dc) continue;
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
  }
  for (int i = 0; i < 2; ++i) {
    if (pens_[i]) DeleteObject(pens_[i]);
    if (brushes_[i]) DeleteObject(brushes_[i]);
    pens_[i] = nullptr;
    brushes_[i] = nullptr;
  }
}

// Answers with GE_TRACK flags that tell GE_CStroke what to do next; the base asks for nothing
// special. Overrides call it first, as it sets the points and the shape DC they work with.
UINT CDrawingTool::BeginTrack(GE_CImage& image, POINT point, RECT*) {
  active_ = firstMove_ = TRUE;
  start_ = current_ = point;
  if (shape_) {
    shapeDC_ = CreateCompatibleDC(image.GetImageDC());
    savedShape_ = SelectObject(shapeDC_, shape_);
  }
  for (HDC dc : {image.GetImageDC(), image.GetMaskDC()}) {
    if (!dc) continue;
    SetROP2(dc, R2_COPYPEN);
    // Black text on white makes a monochrome source arrive as black where clear and white where
    // set, which the brush-where-set copy depends on.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
  }
  return 0;
}

// Feedback is drawn with XOR, so drawing it again at the old point erases it. `current_` may
// therefore change only between the two calls. Nothing is drawn while both points are equal, and
// the tests here and in EndTrack must agree on that.
BOOL CDrawingTool::TrackTo(GE_CImage& image, POINT point, RECT* changed) {
  if (Same(point, current_)) return FALSE;
  firstMove_ = FALSE;
  RECT old = GetTrackRect(FALSE);
  if (!Same(start_, current_)) DrawFeedback(image);
  current_ = point;
  if (!Same(start_, current_)) DrawFeedback(image);
  *changed = Union(old, GetTrackRect(FALSE));
  return TRUE;
}

void CDrawingTool::EndTrack(GE_CImage& image) {
  // Removes the last feedback, so that Apply finds the picture as it was before tracking.
  if (!Same(start_, current_)) DrawFeedback(image);
  active_ = FALSE;
  if (shapeDC_) {
    // Frees `shape_` from the DC, so that SelectShape can delete it later; the null pointer tells
    // the destructor that nothing is left to do.
    SelectObject(shapeDC_, savedShape_);
    DeleteDC(shapeDC_);
    shapeDC_ = nullptr;
  }
}

// FALSE means that no further area changed. The pencil and the brushes keep this version, having
// drawn everything in TrackTo.
BOOL CDrawingTool::Apply(GE_CImage&, RECT*) { return FALSE; }
void CDrawingTool::DrawFeedback(GE_CImage&) {}

// ---- shapes ----

CShapeDrawingTool::CShapeDrawingTool(Kind kind, BOOL filled)
    : CDrawingTool(kind == kRect ? 1508 : kind == kRoundRect ? 1509 : 1504,
                   kind == kRect ? 1326 : kind == kRoundRect ? 1328 : 1327),
      kind_(kind),
      filled_(filled) {}

void CShapeDrawingTool::Draw(HDC dc, const RECT& r) {
  switch (kind_) {
    case kRect: Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
    case kRoundRect: RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5); break;
    case kEllipse: Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
  }
}

// A white pen with XOR inverts the outline, and the null brush keeps the inside out of it. Only
// the picture is touched, so the mask needs no repair afterwards.
void CShapeDrawingTool::DrawFeedback(GE_CImage& image) {
  HDC dc = image.GetImageDC();
  HGDIOBJ op = SelectObject(dc, GetStockObject(WHITE_PEN)), ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
  int rop = SetROP2(dc, R2_XORPEN);
  Draw(dc, GetTrackRect(TRUE));
  SetROP2(dc, rop);
  SelectObject(dc, op);
  SelectObject(dc, ob);
}

BOOL CShapeDrawingTool::Apply(GE_CImage& image, RECT* changed) {
  *changed = GetTrackRect(FALSE);
  CreateDrawingObjects(image);
  RECT r = GetTrackRect(TRUE);
  for (HDC dc : {image.GetImageDC(), image.GetMaskDC()}) {
    if (!dc) continue;
    // An outline tool swaps the brush made above for the null brush, in the picture and the mask
    // alike; DeleteDrawingObjects still frees the one made.
    if (!filled_) SelectObject(dc, GetStockObject(NULL_BRUSH));
    Draw(dc, r);
  }
  DeleteDrawingObjects(image);
  return TRUE;
}

// ---- line ----

CLineDrawingTool::CLineDrawingTool() : CDrawingTool(1506, 1329) {}

void CLineDrawingTool::DrawFeedback(GE_CImage& image) {
  HDC dc = image.GetImageDC();
  HGDIOBJ op = SelectObject(dc, GetStockObject(WHITE_PEN));
  int rop = SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, start_.x, start_.y, nullptr);
  LineTo(dc, current_.x, current_.y);
  // LineTo leaves out its end point, so that pixel is inverted by hand. Doing it twice restores
  // it, like the rest of the feedback.
  SetPixel(dc, current_.x, current_.y, GetPixel(dc, current_.x, current_.y) ^ 0xFFFFFF);
  SetROP2(dc, rop);
  SelectObject(dc, op);
}

BOOL CLineDrawingTool::Apply(GE_CImage& image, RECT* changed) {
  CreateDrawingObjects(image);
  COLORREF parts[2];
  GE_SplitColor(foreground_, &parts[0], &parts[1]);
  HDC dcs[2] = {image.GetImageDC(), image.GetMaskDC()};
  for (int i = 0; i < 2; ++i) {
    if (!dcs[i]) continue;
    SetBkMode(dcs[i], TRANSPARENT);
    MoveToEx(dcs[i], start_.x, start_.y, nullptr);
    LineTo(dcs[i], current_.x, current_.y);
    // Sets the end pixel LineTo leaves out, with the picture part or the mask part of the colour.
    SetPixel(dcs[i], current_.x, current_.y, parts[i]);
  }
  DeleteDrawingObjects(image);
  RECT r = Normalised(start_, current_);
  // The reported area grows by the pen width on each side: a line from (2,2) to (5,2) with width 1
  // reports (1,1) to (6,3).
  int w = std::max<int>(1, pen_.lopnWidth.x);
  InflateRect(&r, w, w);
  *changed = r;
  return TRUE;
}

// ---- pencil ----

CPencilDrawingTool::CPencilDrawingTool() : CDrawingTool(1507, 1317) {}

UINT CPencilDrawingTool::BeginTrack(GE_CImage& image, POINT point, RECT* changed) {
  CDrawingTool::BeginTrack(image, point, changed);
  // Makes the stroke call TrackTo at once with the same point, so a click without a move leaves a
  // pixel.
  return GE_TRACK_AT_PRESS;
}

BOOL CPencilDrawingTool::TrackTo(GE_CImage& image, POINT point, RECT* changed) {
  // `firstMove_` lets that call at the press through although the point equals `start_`; later
  // repeats of a point do nothing.
  if (!firstMove_ && Same(point, start_)) return FALSE;
  firstMove_ = FALSE;
  COLORREF parts[2];
  GE_SplitColor(foreground_, &parts[0], &parts[1]);
  HDC dcs[2] = {image.GetImageDC(), image.GetMaskDC()};
  for (int i = 0; i < 2; ++i) {
    HDC dc = dcs[i];
    if (!dc) continue;
    SetBkMode(dc, OPAQUE);
    if (!Same(point, start_)) {
      if (HPEN pen = CreatePen(PS_SOLID, 1, parts[i])) {
        SelectObject(dc, pen);
        MoveToEx(dc, start_.x, start_.y, nullptr);
        LineTo(dc, point.x, point.y);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
      }
    }
    // Covers the end point that LineTo omits, and is all that gets drawn when the press is a
    // single point.
    SetPixel(dc, point.x, point.y, parts[i]);
  }
  *changed = Normalised(start_, point);
  // The next segment starts where this one ended, so the stroke stays connected. Equal points also
  // keep EndTrack from drawing feedback.
  start_ = current_ = point;
  return TRUE;
}

// ---- brush and airbrush ----

CBrushDrawingTool::CBrushDrawingTool()
    : CDrawingTool(1503, 1332, {1304, 1308, 1309, 1310, 1311, 1312, 1313, 1314, 1315, 1305, 1306, 1307}) {}

CBrushDrawingTool::CBrushDrawingTool(UINT nameId, UINT cursorId, std::vector<int> shapes)
    : CDrawingTool(nameId, cursorId, std::move(shapes)) {}

UINT CBrushDrawingTool::BeginTrack(GE_CImage& image, POINT point, RECT* changed) {
  CDrawingTool::BeginTrack(image, point, changed);
  return GE_TRACK_AT_PRESS;
}

// Sets up the picture DC for Stamp and chooses how the mask changes. The screen colour is black
// and the inverse colour white, each with the mask set through SRCPAINT; another colour is painted
// as it is and clears the mask. EndStamp has to follow.
DWORD CBrushDrawingTool::PrepareStamp(GE_CImage& image) {
  COLORREF a = foreground_ == GE_SCREEN_COLOR ? RGB(0, 0, 0) : foreground_ == GE_INVERSE_COLOR ? RGB(255, 255, 255) : foreground_;
  maskRop_ = foreground_ == GE_SCREEN_COLOR || foreground_ == GE_INVERSE_COLOR ? SRCPAINT : kMaskAndNotSource;
  image_ = &image;
  HDC dc = image.GetImageDC();
  stampBrush_ = CreateSolidBrush(a);
  savedBrush_ = SelectObject(dc, stampBrush_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  return maskRop_;
}

void CBrushDrawingTool::EndStamp(GE_CImage& image) {
  // The brush has to leave the DC before it can be deleted. Clearing `image_` turns a later Stamp
  // into a no-op.
  SelectObject(image.GetImageDC(), savedBrush_);
  DeleteObject(stampBrush_);
  stampBrush_ = nullptr;
  image_ = nullptr;
}

void CBrushDrawingTool::Stamp(int x, int y) {
  if (!image_ || !shapeDC_) return;
  SIZE s = ShapeSize();
  // The shape is centred on the point: one 8 pixels wide stamped at x = 20 covers columns 16 to
  // 23.
  BitBlt(image_->GetImageDC(), x - s.cx / 2, y - s.cy / 2, s.cx, s.cy, shapeDC_, 0, 0, kBrushWhereSet);
  if (HDC m = image_->GetMaskDC()) BitBlt(m, x - s.cx / 2, y - s.cy / 2, s.cx, s.cy, shapeDC_, 0, 0, maskRop_);
}

namespace {
// LineDDA takes a plain function, so the tool travels in the LPARAM.
void CALLBACK GE_BrushStampProc(int x, int y, LPARAM data) { reinterpret_cast<CBrushDrawingTool*>(data)->Stamp(x, y); }
}  // namespace

BOOL CBrushDrawingTool::TrackTo(GE_CImage& image, POINT point, RECT* changed) {
  if (!firstMove_ && Same(point, start_)) return FALSE;
  firstMove_ = FALSE;
  PrepareStamp(image);
  // LineDDA leaves out the last point, which the next segment then stamps as its first. With equal
  // ends it would call nothing, so the press stamps directly.
  if (!Same(point, start_)) LineDDA(start_.x, start_.y, point.x, point.y, GE_BrushStampProc, (LPARAM)this);
  else Stamp(point.x, point.y);
  EndStamp(image);
  SIZE s = ShapeSize();
  // The area is widened by the shape at both ends. An 8x8 shape drawn from (10,10) to (20,10)
  // reports left 6, top 6, right 24 and bottom 14.
  RECT r = Normalised(start_, point);
  *changed = RECT{r.left - s.cx / 2, r.top - s.cy / 2, r.right - s.cx / 2 + s.cx, r.bottom - s.cy / 2 + s.cy};
  start_ = current_ = point;
  return TRUE;
}

CAirbrushDrawingTool::CAirbrushDrawingTool() : CBrushDrawingTool(1502, 1316, {1301, 1302, 1303}) {}

BOOL CAirbrushDrawingTool::TrackTo(GE_CImage& image, POINT point, RECT* changed) {
  if (!firstMove_ && Same(point, start_)) return FALSE;
  firstMove_ = FALSE;
  PrepareStamp(image);
  // One puff for each new point and none in between, so a fast pointer leaves gaps, unlike the
  // brush.
  Stamp(point.x, point.y);
  EndStamp(image);
  SIZE s = ShapeSize();
  *changed = RECT{point.x - s.cx / 2, point.y - s.cy / 2, point.x - s.cx / 2 + s.cx, point.y - s.cy / 2 + s.cy};
  start_ = current_ = point;
  return TRUE;
}

// ---- eraser ----

CEraserTool::CEraserTool() : CDrawingTool(1505, 1331, {1337, 1338, 1339, 1340}) { SelectShape(0); }

void CEraserTool::SelectShape(int index) {
  CDrawingTool::SelectShape(index);
  SIZE s = ShapeSize();
  // The size is remembered only if the shape could be made. The constructor selects shape 0 once
  // more through this override, because the base constructor has set the shape but not `size_`.
  if (s.cx) size_ = s;
}

UINT CEraserTool::BeginTrack(GE_CImage& image, POINT point, RECT* changed) {
  CDrawingTool::BeginTrack(image, point, changed);
  return GE_TRACK_AT_PRESS;
}

// `p` is the top left corner, moved so that the whole square stays inside: with a 10 pixel eraser
// on a width of 32, x = 30 becomes 22. The inner max keeps the upper bound from going negative
// when the image is smaller than the eraser, as std::clamp needs low <= high.
POINT CEraserTool::Clamp(const GE_CImage& image, POINT p) const {
  return POINT{std::clamp<LONG>(p.x, 0, std::max<LONG>(0, image.GetWidth() - size_.cx)),
               std::clamp<LONG>(p.y, 0, std::max<LONG>(0, image.GetHeight() - size_.cy))};
}

void CEraserTool::Erase(GE_CImage& image, POINT p, COLORREF picture, COLORREF mask) {
  POINT q = Clamp(image, p);
  RECT r{q.x, q.y, q.x + size_.cx, q.y + size_.cy};
  HBRUSH b = CreateSolidBrush(picture);
  FillRect(image.GetImageDC(), &r, b);
  DeleteObject(b);
  if (HDC m = image.GetMaskDC()) {
    b = CreateSolidBrush(mask);
    FillRect(m, &r, b);
    DeleteObject(b);
  }
}

BOOL CEraserTool::TrackTo(GE_CImage& image, POINT point, RECT* changed) {
  if (!firstMove_ && Same(point, start_)) return FALSE;
  firstMove_ = FALSE;
  COLORREF pc, mc;
  GE_SplitColor(background_, &pc, &mc);
  // The square at the old place gets the background colour, then a black one is drawn at the new
  // place to show the eraser. At the press both are the same place and the black square remains.
  Erase(image, start_, pc, mc);
  Erase(image, point, RGB(0, 0, 0), RGB(0, 0, 0));
  RECT r = Normalised(Clamp(image, start_), Clamp(image, point));
  *changed = RECT{r.left, r.top, r.right + size_.cx, r.bottom + size_.cy};
  start_ = current_ = point;
  return TRUE;
}

BOOL CEraserTool::Apply(GE_CImage& image, RECT* changed) {
  COLORREF pc, mc;
  GE_SplitColor(background_, &pc, &mc);
  // The last square is still black at this point and gets the background colour only now, so a
  // stroke isn't complete without Apply.
  Erase(image, start_, pc, mc);
  POINT q = Clamp(image, start_);
  *changed = RECT{q.x, q.y, q.x + size_.cx, q.y + size_.cy};
  return TRUE;
}

// ---- flood fill ----

CFillTool::CFillTool() : CDrawingTool(1516, 1319) {}

namespace {

// A monochrome work bitmap with its own DC. It can't be copied, since two owners would delete the
// same handles; its pixels are undefined until something is copied in.
struct Mono {
  HBITMAP bm = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  Mono(int w, int h) {
    bm = CreateBitmap(w, h, 1, 1, nullptr);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
  }
  ~Mono() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  Mono(const Mono&) = delete;
  Mono& operator=(const Mono&) = delete;
};

// Pixels of `target` in the colour `ref` become white in `into`.
void CopyFor(Mono& into, HDC target, COLORREF ref, int w, int h) {
  // When a colour bitmap is copied to a monochrome one, GDI sets the pixels that equal the
  // source's background colour and clears the others.
  COLORREF old = SetBkColor(target, ref);
  BitBlt(into.dc, 0, 0, w, h, target, 0, 0, SRCCOPY);
  SetBkColor(target, old);
}

// Paints `color` into `target` where `region` is set.
void PaintWhere(HDC target, const Mono& region, COLORREF color, int w, int h) {
  HBRUSH b = CreateSolidBrush(color);
  HGDIOBJ ob = SelectObject(target, b);
  SetROP2(target, R2_COPYPEN);
  COLORREF tc = SetTextColor(target, RGB(0, 0, 0)), bc = SetBkColor(target, RGB(255, 255, 255));
  BitBlt(target, 0, 0, w, h, region.dc, 0, 0, kBrushWhereSet);
  SetTextColor(target, tc);
  SetBkColor(target, bc);
  SelectObject(target, ob);
  DeleteObject(b);
}

void Fill(HDC dc, int x, int y, COLORREF surface, COLORREF brush) {
  HBRUSH b = CreateSolidBrush(brush);
  HGDIOBJ ob = SelectObject(dc, b);
  ExtFloodFill(dc, x, y, surface, FLOODFILLSURFACE);
  SelectObject(dc, ob);
  DeleteObject(b);
}

}  // namespace

// Does the whole fill at the press and returns GE_TRACK_COMPLETE, so the stroke ends at once. It
// reports the full image as changed, whatever the size of the filled area.
UINT CFillTool::BeginTrack(GE_CImage& image, POINT point, RECT* changed) {
  CDrawingTool::BeginTrack(image, point, changed);
  const int w = image.GetWidth(), h = image.GetHeight();
  *changed = RECT{0, 0, w - 1, h - 1};
  HDC pic = image.GetImageDC(), mask = image.GetMaskDC();
  const COLORREF c = GetPixel(pic, point.x, point.y) & 0xFFFFFF;
  COLORREF pc, mc;
  GE_SplitColor(foreground_, &pc, &mc);
  COLORREF f = pc;
  // With a palette the picture is filled by entry number, so the pixels get exactly the nearest
  // entry.
  if (HPALETTE pal = image.GetPalette()) f = PALETTEINDEX(GetNearestPaletteIndex(pal, pc));
  if (!mask) {
    // 0x02000000 marks a PALETTERGB value, which GDI matches against the palette of the DC.
    Fill(pic, point.x, point.y, 0x02000000 | c, f);
    return GE_TRACK_COMPLETE | GE_TRACK_RECT_VALID;
  }
  const COLORREF m = GetPixel(mask, point.x, point.y) & 0xFFFFFF;
  // The picture colour compares as the DC shows it (a palette colour resolved to its entry).
  const bool samePicture = c == (GetNearestColor(pic, pc) & 0xFFFFFF), sameMask = m == mc;
  if (samePicture && sameMask) return GE_TRACK_COMPLETE | GE_TRACK_RECT_VALID;
  // A set mask gives a meaning to black and white pixels only, so for another colour the area is
  // found by flooding one plane.
  if (c != RGB(0, 0, 0) && c != RGB(255, 255, 255)) {
    if (samePicture) {
      Fill(mask, point.x, point.y, m, mc);
    } else if (!sameMask) {
      // Both planes have to change, but the mask alone doesn't show the area. `r` holds the pixels
      // of colour c before the fill and `again` those left after it, so their XOR is the filled
      // area.
      Mono r(w, h), again(w, h);
      CopyFor(r, pic, c, w, h);
      Fill(pic, point.x, point.y, 0x02000000 | c, f);
      CopyFor(again, pic, c, w, h);
      BitBlt(r.dc, 0, 0, w, h, again.dc, 0, 0, SRCINVERT);  // exactly the changed pixels
      PaintWhere(mask, r, mc, w, h);
    } else {
      Fill(pic, point.x, point.y, 0x02000000 | c, f);
    }
    return GE_TRACK_COMPLETE | GE_TRACK_RECT_VALID;
  }
  // Black or white: the pixel may be transparent or inverting; fill what has both the same
  // picture colour and the same mask value and is connected to the point.
  Mono P(w, h), M(w, h);
  CopyFor(P, pic, c, w, h);
  CopyFor(M, mask, m, w, h);
  // Between two monochrome bitmaps BitBlt copies the bits and ignores the background colour. The
  // copy is therefore inverted if the chosen point didn't come out set.
  if (image.GetBitDepth() == 1) {
    if ((GetPixel(P.dc, point.x, point.y) & 0xFFFFFF) != RGB(255, 255, 255)) PatBlt(P.dc, 0, 0, w, h, DSTINVERT);
    if ((GetPixel(M.dc, point.x, point.y) & 0xFFFFFF) != RGB(255, 255, 255)) PatBlt(M.dc, 0, 0, w, h, DSTINVERT);
  }
  // P keeps the pixels that match in both planes, and M remembers them. Flooding P from the point
  // clears the connected ones, and the XOR leaves just those: 1101 filled from the left becomes
  // 0001, and with 1101 that gives 1100.
  BitBlt(P.dc, 0, 0, w, h, M.dc, 0, 0, SRCAND);
  BitBlt(M.dc, 0, 0, w, h, P.dc, 0, 0, SRCCOPY);
  Fill(P.dc, point.x, point.y, RGB(255, 255, 255), RGB(0, 0, 0));
  BitBlt(P.dc, 0, 0, w, h, M.dc, 0, 0, SRCINVERT);
  if (!samePicture) PaintWhere(pic, P, f, w, h);
  if (!sameMask) PaintWhere(mask, P, mc, w, h);
  return GE_TRACK_COMPLETE | GE_TRACK_RECT_VALID;
}

// ---- eye dropper and selection ----

CEyeDropTool::CEyeDropTool() : CDrawingTool(0, 1320) {}

UINT CEyeDropTool::BeginTrack(GE_CImage& image, POINT point, RECT* changed) {
  CDrawingTool::BeginTrack(image, point, changed);
  COLORREF c = GetPixel(image.GetImageDC(), point.x, point.y) & 0xFFFFFF;
  picked_ = c;
  if (HDC m = image.GetMaskDC()) {
    // Under a set mask the pixel has no colour of its own: black is picked as the screen colour,
    // anything else as the inverse colour. The palette is consulted only for images without a
    // mask.
    if ((GetPixel(m, point.x, point.y) & 0xFFFFFF) == RGB(255, 255, 255))
      picked_ = c != RGB(0, 0, 0) ? GE_INVERSE_COLOR : GE_SCREEN_COLOR;
  } else if (HPALETTE pal = image.GetPalette()) {
    picked_ = PALETTEINDEX(GetNearestPaletteIndex(pal, c));
  }
  return GE_TRACK_COMPLETE;
}

CSelectionTool::CSelectionTool() : CDrawingTool(1518, 1330) {}

UINT CSelectionTool::BeginTrack(GE_CImage& image, POINT point, RECT* changed) {
  CDrawingTool::BeginTrack(image, point, changed);
  // Asks the stroke to keep later points inside the image, so the selection can't reach beyond it.
  return GE_TRACK_CLAMP;
}

// Draws nothing and only reports the selected rectangle, last row and column included.
BOOL CSelectionTool::Apply(GE_CImage&, RECT* changed) {
  *changed = GetTrackRect(FALSE);
  return TRUE;
}

void CSelectionTool::DrawFeedback(GE_CImage& image) {
  HDC dc = image.GetImageDC();
  HGDIOBJ op = SelectObject(dc, GetStockObject(WHITE_PEN)), ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
  int rop = SetROP2(dc, R2_XORPEN);
  RECT r = GetTrackRect(TRUE);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SetROP2(dc, rop);
  SelectObject(dc, op);
  SelectObject(dc, ob);
}

// ---- the table ----

namespace {
// The table of the process's tools, made on first use and deleted with the library.
struct ToolTable {
  // The index is the command minus 38001. Slot 5, for 38006, is left null.
  std::array<std::unique_ptr<CDrawingTool>, 15> tools;
  ToolTable() {
    auto& t = tools;
    t[0] = std::make_unique<CSelectionTool>();
    t[1] = std::make_unique<CBrushDrawingTool>();
    t[2] = std::make_unique<CEraserTool>();
    t[3] = std::make_unique<CEyeDropTool>();
    t[4] = std::make_unique<CLineDrawingTool>();
    t[6] = std::make_unique<CShapeDrawingTool>(CShapeDrawingTool::kEllipse, FALSE);
    t[7] = std::make_unique<CShapeDrawingTool>(CShapeDrawingTool::kEllipse, TRUE);
    t[8] = std::make_unique<CFillTool>();
    t[9] = std::make_unique<CPencilDrawingTool>();
    t[10] = std::make_unique<CShapeDrawingTool>(CShapeDrawingTool::kRect, FALSE);
    t[11] = std::make_unique<CShapeDrawingTool>(CShapeDrawingTool::kRect, TRUE);
    t[12] = std::make_unique<CShapeDrawingTool>(CShapeDrawingTool::kRoundRect, FALSE);
    t[13] = std::make_unique<CShapeDrawingTool>(CShapeDrawingTool::kRoundRect, TRUE);
    t[14] = std::make_unique<CAirbrushDrawingTool>();
  }
};
}  // namespace

// The tools belong to the table and must not be deleted by the caller. They are shared, so colours
// and points left from one stroke are still there at the next. A command out of range gives null.
CDrawingTool* GE_GetTool(UINT command) {
  static ToolTable table;
  if (command < 38001 || command > 38015) return nullptr;
  return table.tools[command - 38001].get();  // 38006, the text tool, comes with the document
}

// ---- snapshots ----

void GR_BitmapSnapshot::Save(HBITMAP bitmap) {
  // Cleared first, so a bitmap that GetObject can't describe leaves an empty snapshot rather than
  // the sizes of an earlier one.
  record_ = BITMAP{};
  GetObject(bitmap, sizeof record_, &record_);
  // For a monochrome bitmap of 10x10 this is 2 bytes times 10 rows times 1 plane, 20 bytes.
  bits_.assign((size_t)record_.bmWidthBytes * record_.bmHeight * record_.bmPlanes, 0);
  if (!bits_.empty()) GetBitmapBits(bitmap, (LONG)bits_.size(), bits_.data());
}

void GR_BitmapSnapshot::Restore(HBITMAP& bitmap) const {
  BITMAP now{};
  GetObject(bitmap, sizeof now, &now);
  // Records compare field by field: the bits pointer is no part of a device bitmap's state.
  bool same = now.bmType == record_.bmType && now.bmWidth == record_.bmWidth && now.bmHeight == record_.bmHeight &&
              now.bmWidthBytes == record_.bmWidthBytes && now.bmPlanes == record_.bmPlanes &&
              now.bmBitsPixel == record_.bmBitsPixel;
  // With the same format the bits are written in place and the handle stays valid. Otherwise the
  // bitmap is deleted and a new one stored through the reference, so copies of the old handle must
  // not be used afterwards.
  if (same) {
    SetBitmapBits(bitmap, (DWORD)bits_.size(), bits_.data());
    return;
  }
  DeleteObject(bitmap);
  bitmap = CreateBitmap(record_.bmWidth, record_.bmHeight, record_.bmPlanes, record_.bmBitsPixel, bits_.data());
}

void GE_ImageSnapshot::Save(GE_CImage& image) {
  picture.Save(image.GetImageBitmap());
  if (image.GetMaskBitmap()) mask.Save(image.GetMaskBitmap());
}

void GE_ImageSnapshot::Restore(GE_CImage& image) const {
  // Restore may replace a bitmap, so it works on the handles the image lends to this callback. The
  // mask is written back only if the image has one now and one was saved.
  image.ChangeDeviceBitmaps([&](HBITMAP& p, HBITMAP& m) {
    if (!picture.IsEmpty()) picture.Restore(p);
    if (m && !mask.IsEmpty()) mask.Restore(m);
  });
}

POINT GE_ConstrainPoint(POINT anchor, POINT point, bool shift) {
  if (!shift) return point;
  // The longer direction wins and a tie goes to the vertical. From anchor (10,10), the point
  // (20,13) becomes (20,10) and (13,13) becomes (10,13).
  if (std::abs(point.y - anchor.y) < std::abs(point.x - anchor.x)) point.y = anchor.y;
  else point.x = anchor.x;
  return point;
}

// ---- the stroke ----

void GE_CStroke::Add(const RECT& r) {
  // A right edge left of the left edge marks the empty area that Press starts with. It has to be
  // replaced, not united, or the corner (0,0) would be part of every change.
  if (changed_.right < changed_.left) changed_ = r;
  else changed_ = Union(changed_, r);
}

// Starts the tool and, if its flags ask for it, tracks the first point or finishes the stroke at
// once. The right button draws with the two colours exchanged; since the tools are shared, each
// way a stroke ends has to swap them back.
void GE_CStroke::Press(POINT point, bool rightButton) {
  swapped_ = rightButton;
  if (rightButton) tool_.SwapColors();
  // Taken before BeginTrack, because the fill tool already changes the pixels there.
  if (tool_.ChangesImage()) before_.Save(image_);
  changed_ = RECT{0, 0, -1, -1};
  RECT r{0, 0, -1, -1};
  flags_ = tool_.BeginTrack(image_, point, &r);
  if (flags_ & GE_TRACK_RECT_VALID) Add(r);
  if (flags_ & GE_TRACK_AT_PRESS) {
    RECT t{0, 0, -1, -1};
    if (tool_.TrackTo(image_, point, &t)) Add(t);
  }
  anchor_ = last_ = point;
  active_ = true;
  // The same steps as in Release, for tools that have nothing to track.
  if (flags_ & GE_TRACK_COMPLETE) {
    tool_.EndTrack(image_);
    RECT a{0, 0, -1, -1};
    if (tool_.Apply(image_, &a)) Add(a);
    active_ = false;
    if (swapped_) tool_.SwapColors();
  }
}

void GE_CStroke::Move(POINT point, bool shift) {
  if (!active_) return;
  if (flags_ & GE_TRACK_CLAMP) {
    point.x = std::clamp<LONG>(point.x, 0, image_.GetWidth() - 1);
    point.y = std::clamp<LONG>(point.y, 0, image_.GetHeight() - 1);
  }
  // The anchor, not the previous point, fixes the line along which Shift holds the stroke.
  point = GE_ConstrainPoint(anchor_, point, shift);
  last_ = point;
  RECT r{0, 0, -1, -1};
  if (tool_.TrackTo(image_, point, &r)) Add(r);
}

void GE_CStroke::ShiftPressed() {
  // Shift pressed during a stroke constrains from the last point reached instead of from the
  // press, so what has been drawn so far keeps its course.
  if (active_) anchor_ = last_;
}

void GE_CStroke::Release() {
  if (!active_) return;
  // EndTrack has to run before Apply: it erases the XOR feedback, which over the final drawing
  // would invert it instead.
  tool_.EndTrack(image_);
  RECT r{0, 0, -1, -1};
  if (tool_.Apply(image_, &r)) Add(r);
  active_ = false;
  if (swapped_) tool_.SwapColors();
}

void GE_CStroke::Cancel() {
  if (!active_) return;
  tool_.EndTrack(image_);
  // The snapshot exists only for tools that change the image, hence the same test as in Press. It
  // also removes what the pencil, brushes and eraser drew while tracking.
  if (tool_.ChangesImage()) before_.Restore(image_);
  active_ = false;
  if (swapped_) tool_.SwapColors();
}
