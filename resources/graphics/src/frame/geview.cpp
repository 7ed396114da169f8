// The graphics panes: the zoomed image 7 pixels from the corner with its frame and grids, the
// mouse's strokes, zoom per pane in the user's profile, and the static splitter of two panes.
#include <algorithm>
#include <cstdio>

#include "frame/geframe.h"

namespace {
// The margin leaves room on the left and top for the frame, 2 pixels out, and the canvas
// rectangle, 3 pixels out.
constexpr int kOrigin = 7;
// The message map uses kZoom1 and kZoom8 as the ends of its command range, so they must stay the
// lowest and the highest of these.
constexpr UINT kZoom1 = 38021, kZoom2 = 38023, kZoom4 = 38024, kZoom8 = 38025;
}  // namespace

IMPLEMENT_DYNCREATE(GE_CView, CScrollView)

BEGIN_MESSAGE_MAP(GE_CView, CScrollView)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_KEYDOWN()
  ON_WM_SETFOCUS()
  ON_WM_CANCELMODE()
  ON_WM_SETCURSOR()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_COMMAND_RANGE(kZoom1, kZoom8, OnZoom)
  ON_UPDATE_COMMAND_UI_RANGE(kZoom1, kZoom8, OnUpdateZoom)
END_MESSAGE_MAP()

BOOL GE_CView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CScrollView::PreCreateWindow(cs)) return FALSE;
  // The class gets no background brush, so OnEraseBkgnd has to paint the grey around the image.
  cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
  return TRUE;
}

int GE_CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CScrollView::OnCreate(lpcs) == -1) return -1;
  // The tools draw on the image's edit form while a view shows it.
  if (GE_CDocument* doc = GetGraphicsDocument())
    if (GE_CImage* im = doc->GetImage(); im && !im->IsDeviceForm()) im->ToDevice();
  return 0;
}

// A view without a splitter as its parent counts as the left pane, which also decides the profile
// entry its zoom is kept under.
BOOL GE_CView::IsRightPane() const {
  auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent());
  return splitter && splitter->GetPane(0, 1) == this;
}

void GE_CView::OnInitialUpdate() {
  GE_CDocument* doc = GetGraphicsDocument();
  int left = 1, right = 4;
  if (doc) doc->GetDefaultZooms(left, right);
  const bool rightPane = IsRightPane();
  // The stored zoom wins over the document's default, and without a document the defaults are 1
  // and 4. A stored value outside 1 to 32 is dropped for the default, which also keeps a zero from
  // reaching the divisions by m_nZoom.
  m_nZoom = AfxGetApp()->GetProfileInt(doc ? doc->GetPreferenceSection() : "Pref: Graphics View",
                                       rightPane ? "Zoom Factor, Right" : "Zoom Factor, Left", rightPane ? right : left);
  if (m_nZoom < 1 || m_nZoom > 32) m_nZoom = rightPane ? right : left;
  // The first column's ideal width: 25 dialog base width units.
  if (auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent()); splitter && !rightPane) {
    const int unit = LOWORD(GetDialogBaseUnits());
    splitter->SetColumnInfo(0, std::max(25 * unit, m_sizeZoomed.cx + 2 * kOrigin + 8), 10);
  }
  RecalcLayout();
  // Done again because RecalcLayout has just set m_sizeZoomed. With a base unit of 8, an image 32
  // wide at zoom 4 needs 128 + 14 + 8 = 150, so the minimum of 200 wins; one 64 wide needs 278.
  // SetColumnInfo only stores the width, and the splitter's RecalcLayout moves the panes.
  if (auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent()); splitter && !rightPane) {
    const int unit = LOWORD(GetDialogBaseUnits());
    splitter->SetColumnInfo(0, std::max(25 * unit, m_sizeZoomed.cx + 2 * kOrigin + 8), 10);
    splitter->RecalcLayout();
  }
  Invalidate();
}

// The layout must be recalculated before the repaint, since drawing and hit testing both read
// m_rectImage. The zoom is saved under the pane's own entry, where OnInitialUpdate finds it again.
void GE_CView::SetZoom(int zoom) {
  if (zoom == m_nZoom || zoom < 1) return;
  m_nZoom = zoom;
  RecalcLayout();
  Invalidate();
  if (GE_CDocument* doc = GetGraphicsDocument())
    AfxGetApp()->WriteProfileInt(doc->GetPreferenceSection(), IsRightPane() ? "Zoom Factor, Right" : "Zoom Factor, Left",
                                 zoom);
}

void GE_CView::OnZoom(UINT id) {
  SetZoom(id == kZoom1 ? 1 : id == kZoom2 ? 2 : id == kZoom8 ? 8 : 4);
}

void GE_CView::OnUpdateZoom(CCmdUI* pCmdUI) {
  // A zoom without a command of its own, such as 6 from the profile, checks the item of zoom 4.
  const UINT current = m_nZoom == 1 ? kZoom1 : m_nZoom == 2 ? kZoom2 : m_nZoom == 8 ? kZoom8 : kZoom4;
  pCmdUI->SetCheck(pCmdUI->m_nID == current);
}

// Brings m_sizeImage, m_sizeZoomed and m_rectImage into step with the document, the zoom and the
// scroll position. It has to run after a change to any of these, or drawing and mouse positions go
// wrong. Without an image the sizes are zero, and OnDraw then paints nothing.
void GE_CView::RecalcLayout() {
  GE_CDocument* doc = GetGraphicsDocument();
  GE_CImage* im = doc ? doc->GetImage() : nullptr;
  m_sizeImage = im ? CSize(im->GetWidth(), im->GetHeight()) : CSize(0, 0);
  m_sizeZoomed = CSize(m_sizeImage.cx * m_nZoom, m_sizeImage.cy * m_nZoom);
  // The 20 extra pixels are the 7 before the image and 13 after it, enough for the canvas
  // rectangle's 3 and a handle's 5. The sizes are set before the scroll position is read, because
  // a smaller range can move that position.
  SetScrollSizes(MM_TEXT, CSize(m_sizeZoomed.cx + 20, m_sizeZoomed.cy + 20));
  const CPoint scroll = m_hWnd ? GetDeviceScrollPosition() : CPoint(0, 0);
  // The rectangle is in client coordinates. For an image 32 wide at zoom 4, scrolled by 10, it
  // runs from 7 - 10 = -3 to 125.
  m_rectImage = CRect(kOrigin, kOrigin, kOrigin + m_sizeZoomed.cx, kOrigin + m_sizeZoomed.cy);
  m_rectImage.OffsetRect(-scroll.x, -scroll.y);
}

// Gives the top left corner of the zoomed pixel. A pixel one past the last gives the image's right
// or bottom edge, which the callers use for exclusive corners.
CPoint GE_CView::ImageToView(CPoint pixel) const {
  return CPoint(pixel.x * m_nZoom + m_rectImage.left, pixel.y * m_nZoom + m_rectImage.top);
}

// Returns whether the point lies on the image, whatever `clamp` is. With `clamp` an outside point
// is moved to the nearest edge pixel; without it the result may be negative or past the end, as
// for a stroke dragged off the image.
BOOL GE_CView::ViewToImage(CPoint point, CPoint& pixel, BOOL clamp) const {
  const BOOL inside = point.x >= m_rectImage.left && point.x < m_rectImage.right && point.y >= m_rectImage.top &&
                      point.y < m_rectImage.bottom;
  auto axis = [&](int v, int origin, int end, int size) {
    if (clamp && !inside) {
      if (v < origin) return 0;
      if (v >= end) return std::max(size - 1, 0);
    }
    // With zoom 4 and the origin at 7, a point at 6 gives d = -1 and pixel -(4 / 4) = -1; at 2 it
    // gives d = -5 and -(8 / 4) = -2. Plain division would turn the first into pixel 0.
    const int d = v - origin;
    // Signed division rounding towards minus infinity, so that the pixel left of the image is -1.
    return d >= 0 ? d / m_nZoom : -((-d + m_nZoom - 1) / m_nZoom);
  };
  pixel.x = axis(point.x, m_rectImage.left, m_rectImage.right, m_sizeImage.cx);
  pixel.y = axis(point.y, m_rectImage.top, m_rectImage.bottom, m_sizeImage.cy);
  return inside;
}

void GE_CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  // The image rectangle holds the scroll position already: the view draws in client coordinates.
  CView::OnPrepareDC(pDC, pInfo);
}

// Runs only for repaints that ask for erasing; OnUpdate leaves it out where the image covers its
// old pixels anyway.
BOOL GE_CView::OnEraseBkgnd(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(192, 192, 192));
  return TRUE;
}

void GE_CView::OnDraw(CDC* pDC) {
  if (m_sizeImage.cx <= 0 || m_sizeImage.cy <= 0) return;
  // The frame: black just outside, white two pixels out on the right and bottom, grey on the
  // left and top.
  CRect frame = m_rectImage;
  // One pixel of inflation puts the one pixel wide frame around the image without covering any of
  // it.
  frame.InflateRect(1, 1);
  CBrush black(RGB(0, 0, 0));
  pDC->FrameRect(&frame, &black);
  const CRect& r = m_rectImage;
  // With the image's right edge at 135, the black frame takes column 135 and the white line column
  // 136. White is drawn last and so takes the top right and bottom left corners.
  pDC->FillSolidRect(r.left - 2, r.top - 2, r.Width() + 4, 1, RGB(128, 128, 128));
  pDC->FillSolidRect(r.left - 2, r.top - 2, 1, r.Height() + 4, RGB(128, 128, 128));
  pDC->FillSolidRect(r.left - 2, r.bottom + 1, r.Width() + 4, 1, RGB(255, 255, 255));
  pDC->FillSolidRect(r.right + 1, r.top - 2, 1, r.Height() + 4, RGB(255, 255, 255));

  CRect clip;
  // Only the image pixels under the area to repaint are drawn. `first` and `last` are both
  // inclusive, hence the - 1 on the clip box's exclusive corner; a clip box beside the image still
  // yields an edge pixel.
  pDC->GetClipBox(&clip);
  CPoint first, last;
  ViewToImage(clip.TopLeft(), first, TRUE);
  ViewToImage(CPoint(clip.right - 1, clip.bottom - 1), last, TRUE);
  first.x = std::clamp<int>(first.x, 0, m_sizeImage.cx - 1);
  first.y = std::clamp<int>(first.y, 0, m_sizeImage.cy - 1);
  last.x = std::clamp<int>(last.x, 0, m_sizeImage.cx - 1);
  last.y = std::clamp<int>(last.y, 0, m_sizeImage.cy - 1);
  DrawImagePart(pDC, first, last);
  CRectTracker tracker;
  // Drawn after the image so that the tracker lies on top. During a stretch it shows the dragged
  // outline, as the selection itself changes only at the end.
  if (GetSelectionTracker(tracker)) {
    if (m_nTracking == 5) tracker.m_rect = m_rectResize;
    tracker.Draw(pDC);
  } else {
    // The canvas tracker's handles (black squares), and while one is dragged the new outline.
    const CRect canvas = m_nTracking == 4 ? m_rectResize : GetCanvasRect();
    GE_CDocument* doc = GetGraphicsDocument();
    for (int hit : {CRectTracker::hitBottomRight, CRectTracker::hitRight, CRectTracker::hitBottom})
      if (doc && doc->IsResizeHandle(hit)) {
        const CRect handle = GetCanvasHandle(canvas, hit);
        pDC->FillSolidRect(&handle, RGB(0, 0, 0));
      }
    if (m_nTracking == 4) {
      CBrush black(RGB(0, 0, 0));
      pDC->FrameRect(&m_rectResize, &black);
    }
  }
}

namespace {
constexpr int kHandle = 5;
}

// The 3 pixels on each side are the 6 that CanvasSizeOf takes off and OnMouseMove adds back, so
// the three must change together.
CRect GE_CView::GetCanvasRect() const {
  CRect r = m_rectImage;
  r.InflateRect(3, 3);
  return r;
}

CRect GE_CView::GetCanvasHandle(const CRect& canvas, int hit) const {
  // The handles lie just outside the canvas rectangle, centred on its sides. With a canvas from 4
  // to 138 the middle is 71, and the right handle covers rows 69 to 73.
  const int midY = (canvas.top + canvas.bottom) / 2 - kHandle / 2, midX = (canvas.left + canvas.right) / 2 - kHandle / 2;
  switch (hit) {
    case CRectTracker::hitRight: return CRect(canvas.right, midY, canvas.right + kHandle, midY + kHandle);
    case CRectTracker::hitBottom: return CRect(midX, canvas.bottom, midX + kHandle, canvas.bottom + kHandle);
    case CRectTracker::hitBottomRight:
      return CRect(canvas.right, canvas.bottom, canvas.right + kHandle, canvas.bottom + kHandle);
    default: return CRect(0, 0, 0, 0);
  }
}

// Returns a CRectTracker hit code or -1, since 0 is a valid code there. With a selection the
// canvas has no handles: OnDraw shows the selection's tracker instead.
int GE_CView::HitCanvasHandle(CPoint point) const {
  GE_CDocument* doc = GetGraphicsDocument();
  if (!doc || doc->GetSelection() || m_sizeImage.cx <= 0) return -1;
  const CRect canvas = GetCanvasRect();
  for (int hit : {CRectTracker::hitBottomRight, CRectTracker::hitRight, CRectTracker::hitBottom})
    if (doc->IsResizeHandle(hit) && GetCanvasHandle(canvas, hit).PtInRect(point)) return hit;
  return -1;
}

// Turns a dragged canvas rectangle into an image size, rounded down to whole pixels and held
// within the document's limits. At zoom 4 a width of 137 gives 131 / 4 = 32 and a width of 138
// gives 33. The caller must have checked that there is a document.
CSize GE_CView::CanvasSizeOf(const CRect& tracker) const {
  CSize smallest, largest;
  GetGraphicsDocument()->GetSizeLimits(smallest, largest);
  return CSize(std::clamp<int>((tracker.Width() - 6) / m_nZoom, smallest.cx, largest.cx),
               std::clamp<int>((tracker.Height() - 6) / m_nZoom, smallest.cy, largest.cy));
}

BOOL GE_CView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest == HTCLIENT) {
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    // While the canvas is being resized, the dragged handle keeps its cursor even when the mouse
    // is away from it.
    const int hit = m_nTracking == 4 ? m_nResizeHandle : HitCanvasHandle(point);
    if (hit >= 0) {
      SetCursor(LoadCursorA(nullptr, hit == CRectTracker::hitRight    ? IDC_SIZEWE
                                     : hit == CRectTracker::hitBottom ? IDC_SIZENS
                                                                      : IDC_SIZENWSE));
      return TRUE;
    }
    // Over the image, the tool's own cursor.
    CPoint pixel;
    HCURSOR tool = GetGraphicsDocument()->GetToolCursor();
    if (tool != nullptr && m_nTracking != 4 && ViewToImage(point, pixel, FALSE)) {
      SetCursor(tool);
      return TRUE;
    }
  }
  return CScrollView::OnSetCursor(pWnd, nHitTest, message);
}

// Built afresh from the selection's image coordinates on each call, so it follows zoom and
// scrolling. Without a selection it returns FALSE and leaves the tracker as it was.
BOOL GE_CView::GetSelectionTracker(CRectTracker& tracker) const {
  GE_CDocument* doc = GetGraphicsDocument();
  CImageSelection* sel = doc ? doc->GetSelection() : nullptr;
  if (!sel) return FALSE;
  const CRect r = sel->GetRect();
  tracker.m_rect = CRect(ImageToView(r.TopLeft()), ImageToView(r.BottomRight()));
  tracker.m_nStyle = CRectTracker::hatchedBorder | CRectTracker::resizeOutside;
  return TRUE;
}

void GE_CView::DrawImagePart(CDC* pDC, CPoint first, CPoint last) {
  GE_CDocument* doc = GetGraphicsDocument();
  GE_CImage* im = doc ? doc->GetImage() : nullptr;
  if (!im || !im->IsDeviceForm()) return;
  const CPoint a = ImageToView(first);
  // `last` is inclusive, so the destination ends where the next pixel would begin.
  const CPoint b = ImageToView(CPoint(last.x + 1, last.y + 1));
  const CRect destination(a, b);
  const CSize pixels(last.x - first.x + 1, last.y - first.y + 1);
  HPALETTE oldPalette = nullptr;
  // The image's palette has to be selected and realized before the blits for its colours to be
  // matched; the old one goes back at the end.
  if (im->GetPalette()) {
    oldPalette = SelectPalette(pDC->GetSafeHdc(), im->GetPalette(), TRUE);
    RealizePalette(pDC->GetSafeHdc());
  }
  // Grid lines are one pixel wide, so they are drawn only from zoom 4 up, where three pixels of
  // each image pixel stay visible.
  const bool grid = m_nZoom > 3 && doc->IsPixelGridOn();
  if (grid || im->HasMask()) {
    // Drawn off screen and copied, so that the grid and the mask never flicker through.
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap buffer;
    buffer.CreateCompatibleBitmap(pDC, destination.Width(), destination.Height());
    CBitmap* old = memory.SelectObject(&buffer);
    if (im->GetPalette()) SelectPalette(memory.GetSafeHdc(), im->GetPalette(), TRUE);
    // The buffer holds just this part, so the destination starts at 0, 0 while `first` still names
    // the source pixel.
    DrawImageScaled(&memory, CRect(CPoint(0, 0), destination.Size()), first, pixels);
    pDC->BitBlt(destination.left, destination.top, destination.Width(), destination.Height(), &memory, 0, 0, SRCCOPY);
    // The buffer is destroyed before the memory DC, and GDI does not delete a bitmap that is still
    // selected into a DC.
    memory.SelectObject(old);
  } else {
    DrawImageScaled(pDC, destination, first, pixels);
  }
  if (oldPalette) SelectPalette(pDC->GetSafeHdc(), oldPalette, TRUE);
}

void GE_CView::DrawImageScaled(CDC* pDC, const CRect& destination, CPoint first, CSize pixels) {
  GE_CDocument* doc = GetGraphicsDocument();
  GE_CImage* im = doc->GetImage();
  HDC dc = pDC->GetSafeHdc();
  // GDI draws a monochrome source's 0 bits in the text colour and its 1 bits in the background
  // colour, so black and white let such a mask work as an AND mask.
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, OPAQUE);
  // Keeps enlarged pixels as solid blocks of their own colour instead of blending neighbours.
  SetStretchBltMode(dc, COLORONCOLOR);
  auto blit = [&](HDC source, DWORD rop) {
    if (m_nZoom == 1)
      BitBlt(dc, destination.left, destination.top, pixels.cx, pixels.cy, source, first.x, first.y, rop);
    else
      StretchBlt(dc, destination.left, destination.top, destination.Width(), destination.Height(), source, first.x,
                 first.y, pixels.cx, pixels.cy, rop);
  };
  if (im->HasMask() && im->GetMaskDC()) {
    // The order matters. The AND keeps the screen colour where the mask is white and clears it to
    // black where the mask is black; the XOR then puts the image's colours into the black areas.
    // On the kept areas black image pixels show the screen colour and others invert it.
    pDC->FillSolidRect(&destination, GE_GetDisplayColor(GE_SCREEN_COLOR));
    blit(im->GetMaskDC(), SRCAND);
    blit(im->GetImageDC(), SRCINVERT);
  } else {
    blit(im->GetImageDC(), SRCCOPY);
  }
  // Tested again here because an image with a mask comes through the buffer at any zoom.
  if (m_nZoom <= 3 || !doc->IsPixelGridOn()) return;
  const CSize button = doc->GetButtonGridSize();
  const bool buttons = doc->IsButtonGridOn();
  HBRUSH grey = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
  HGDIOBJ oldBrush = SelectObject(dc, grey);
  for (int i = 0; i <= pixels.cx; ++i) {
    const int x = destination.left + i * m_nZoom;
    // The column counts from the image's edge, not from the part drawn, so button lines stay put
    // in partial repaints. With buttons 16 wide and a part starting at column 10, the blue line
    // comes at i = 6.
    const int column = first.x + i;
    if (buttons && button.cx > 0 && column % button.cx == 0)
      pDC->FillSolidRect(x, destination.top, 1, destination.Height(), RGB(0, 0, 255));
    else
      PatBlt(dc, x, destination.top, 1, destination.Height(), PATCOPY);
  }
  for (int j = 0; j <= pixels.cy; ++j) {
    const int y = destination.top + j * m_nZoom;
    const int row = first.y + j;
    if (buttons && button.cy > 0 && row % button.cy == 0)
      pDC->FillSolidRect(destination.left, y, destination.Width(), 1, RGB(0, 0, 255));
    else
      PatBlt(dc, destination.left, y, destination.Width(), 1, PATCOPY);
  }
  // The brush is a stock object: it is taken out of the DC but never deleted.
  SelectObject(dc, oldBrush);
}

void GE_CView::OnUpdate(CView*, LPARAM lHint, CObject*) {
  // GE_HINT_NOW is a flag combined with the hint proper, so it is taken off before the
  // comparisons.
  const bool now = (lHint & GE_HINT_NOW) != 0;
  const LPARAM hint = lHint & ~GE_HINT_NOW;
  if (hint == GE_HINT_LAYOUT || hint == GE_HINT_IMAGE) {
    const CSize before = m_sizeImage;
    RecalcLayout();
    // The background is erased only when the image may cover a different area; otherwise the new
    // image simply overpaints the old one without flicker.
    Invalidate(hint == GE_HINT_LAYOUT || before != m_sizeImage);
  } else if (hint == GE_HINT_SELECTION) {
    // The tracker and the canvas handles reach outside the image, so the whole pane is erased.
    Invalidate(TRUE);
  } else if (hint == GE_HINT_PIXELS || hint == GE_HINT_GRIDS) {
    CRect r = m_rectImage;
    r.InflateRect(1, 1);
    InvalidateRect(&r, FALSE);
  } else {
    Invalidate();
  }
  // Paints at once instead of waiting for the message queue to run empty.
  if (now) UpdateWindow();
}

// ---- the mouse ----

void GE_CView::TrackPress(CPoint point, int button) {
  GE_CDocument* doc = GetGraphicsDocument();
  CPoint pixel;
  if (!doc || !ViewToImage(point, pixel, FALSE)) return;
  // m_nTracking says what the mouse is doing: 0 nothing, 1 a left button stroke, 2 a right button
  // stroke, 3 moving the selection, 4 resizing the canvas, 5 stretching the selection.
  m_nTracking = button;
  SetCapture();
  doc->BeginStroke(pixel, button == 2);
  // The document may leave no stroke active after the press; the capture and the tracking state
  // are then undone at once.
  if (!doc->IsStrokeActive()) {
    m_nTracking = 0;
    if (GetCapture() == this) ReleaseCapture();
  }
}

// Ends what the mouse was doing: `finish` a stroke's release (or a move's end), else the stroke
// given up and the image put back.
void GE_CView::EndTracking(CPoint point, bool finish) {
  const int tracking = m_nTracking;
  // Takes in the release point as a last move. This has to come before m_nTracking is cleared,
  // since OnMouseMove ignores the mouse without it.
  if (finish) OnMouseMove(0, point);
  m_nTracking = 0;
  if (GetCapture() == this) ReleaseCapture();
  GE_CDocument* doc = GetGraphicsDocument();
  if (!doc) return;
  if (tracking == 5) {
    m_nResizeHandle = -1;
    CPoint a, b;
    // The outline goes back to image pixels, with 1 added for the exclusive corner. At zoom 4 with
    // the image at 7, an outline from 15 to 31 gives pixels 2 and 5, so the new rectangle runs
    // from 2 to 6.
    ViewToImage(m_rectResize.TopLeft(), a, TRUE);
    ViewToImage(CPoint(m_rectResize.right - 1, m_rectResize.bottom - 1), b, TRUE);
    if (finish) doc->StretchSelection(CRect(a.x, a.y, b.x + 1, b.y + 1), m_bStretchKeepsOld);
    Invalidate();
  } else if (tracking == 4) {
    const CSize size = CanvasSizeOf(m_rectResize);
    m_nResizeHandle = -1;
    // A drag that ends at the old size changes nothing in the document; the repaint just removes
    // the outline.
    if (finish && size != m_sizeImage)
      doc->Resize(size.cx, size.cy);
    else
      Invalidate();
  } else if (tracking == 3) {
    // A selection that was pressed but not moved reports no edit.
    if (doc->GetSelection() && doc->GetSelection()->m_bMoved) doc->ImageEdited(GE_HINT_SELECTION);
  } else if (finish) {
    doc->EndStroke();
  } else {
    doc->CancelStroke();
  }
}

void GE_CView::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  // The other button during a stroke gives it up and puts the image back.
  if (m_nTracking == 2) return EndTracking(point, false);
  // A press during any other drag is ignored, so m_nTracking and the capture keep belonging to the
  // first one.
  if (m_nTracking) return;
  GE_CDocument* doc = GetGraphicsDocument();
  // A press on an allowed handle of the canvas drags the image's new size.
  if (const int hit = HitCanvasHandle(point); hit >= 0) {
    m_nResizeHandle = hit;
    m_rectResize = GetCanvasRect();
    m_nTracking = 4;
    m_ptGrab = point;
    SetCapture();
    return;
  }
  // A press on a handle of the selection's tracker stretches the selection (its old place kept
  // with Ctrl held); inside it moves it (a copy with Ctrl held).
  CRectTracker tracker;
  if (doc && GetSelectionTracker(tracker)) {
    const int hit = tracker.HitTest(point);
    // The eight handles have the codes from hitTopLeft to hitLeft; the inside, hitMiddle, comes
    // after them and a miss is -1.
    if (hit >= CRectTracker::hitTopLeft && hit <= CRectTracker::hitLeft) {
      // Ctrl is read at the press and kept for EndTracking, so letting it go during the drag makes
      // no difference.
      m_bStretchKeepsOld = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
      m_nResizeHandle = hit;
      m_rectResize = tracker.m_rect;
      m_ptGrab = point;
      m_nTracking = 5;
      SetCapture();
      return;
    }
  }
  if (doc && GetSelectionTracker(tracker) && tracker.HitTest(point) == CRectTracker::hitMiddle) {
    CPoint pixel;
    ViewToImage(point, pixel, FALSE);
    // The grab point is kept in image pixels here, relative to the selection's corner. A selection
    // at 10 grabbed at 12 gives 2, and with the mouse at pixel 20 OnMouseMove places it at 18.
    m_ptGrab = pixel - doc->GetSelection()->GetPosition();
    m_nTracking = 3;
    SetCapture();
    doc->BeginMoveSelection((GetKeyState(VK_CONTROL) & 0x8000) != 0);
    return;
  }
  TrackPress(point, 1);
}

void GE_CView::OnRButtonDown(UINT, CPoint point) {
  SetFocus();
  if (m_nTracking == 1) return EndTracking(point, false);
  if (m_nTracking) return;
  GE_CDocument* doc = GetGraphicsDocument();
  CPoint pixel;
  // With tool 38001, or off the image, the right button opens the menu; otherwise it draws a
  // stroke of its own.
  if (doc && doc->GetCurrentTool() != 38001 && ViewToImage(point, pixel, FALSE)) {
    TrackPress(point, 2);
    return;
  }
  // The context menu: the first popup of menu 1318.
  CMenu menu;
  if (!menu.LoadMenu(1318)) return;
  // The popup belongs to `menu` and lives only as long as it does.
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  // Its commands go to this pane first (the zoom is the pane's), then to the document.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void GE_CView::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_nTracking) return;
  CPoint pixel;
  ViewToImage(point, pixel, FALSE);
  GE_CDocument* doc = GetGraphicsDocument();
  if (!doc) return;
  if (m_nTracking == 5) {
    // The dragged handle's sides follow the mouse, snapped to whole pixels.
    CRectTracker tracker;
    if (!GetSelectionTracker(tracker)) return;
    // Each move starts again from the selection's own rectangle and adds the whole distance from
    // the press, so no error builds up over many moves.
    CRect r = tracker.m_rect;
    const int dx = point.x - m_ptGrab.x, dy = point.y - m_ptGrab.y;
    const int h = m_nResizeHandle;
    if (h == CRectTracker::hitTopLeft || h == CRectTracker::hitBottomLeft || h == CRectTracker::hitLeft) r.left += dx;
    if (h == CRectTracker::hitTopRight || h == CRectTracker::hitBottomRight || h == CRectTracker::hitRight) r.right += dx;
    if (h == CRectTracker::hitTopLeft || h == CRectTracker::hitTopRight || h == CRectTracker::hitTop) r.top += dy;
    if (h == CRectTracker::hitBottomLeft || h == CRectTracker::hitBottomRight || h == CRectTracker::hitBottom) r.bottom += dy;
    // A side dragged past the opposite one swaps with it. The outline stays in view coordinates;
    // EndTracking turns it into whole image pixels.
    r.NormalizeRect();
    if (r != m_rectResize) {
      m_rectResize = r;
      Invalidate();
      UpdateWindow();
    }
  } else if (m_nTracking == 4) {
    // The tracker's right and bottom follow the mouse, snapped to whole pixels.
    CRect r = GetCanvasRect();
    // Excluding the other side's handle lets the corner handle move both sides.
    if (m_nResizeHandle != CRectTracker::hitBottom) r.right += point.x - m_ptGrab.x;
    if (m_nResizeHandle != CRectTracker::hitRight) r.bottom += point.y - m_ptGrab.y;
    const CSize size = CanvasSizeOf(r);
    // The outline is rebuilt from the rounded and limited size, so it moves in steps of the zoom:
    // 33 pixels at zoom 4 give 4 * 33 + 6 = 138.
    r.right = r.left + m_nZoom * size.cx + 6;
    r.bottom = r.top + m_nZoom * size.cy + 6;
    if (r != m_rectResize) {
      m_rectResize = r;
      Invalidate();
      UpdateWindow();
    }
  } else if (m_nTracking == 3)
    doc->MoveSelectionTo(pixel - m_ptGrab);
  else
    doc->MoveStroke(pixel, (nFlags & MK_SHIFT) != 0);
}

void GE_CView::OnLButtonUp(UINT, CPoint point) {
  // States 1 and 3 to 5 all begin with the left button; state 2 is left to OnRButtonUp.
  if (m_nTracking == 1 || m_nTracking >= 3) EndTracking(point, true);
}

void GE_CView::OnRButtonUp(UINT, CPoint point) {
  if (m_nTracking == 2) EndTracking(point, true);
}

void GE_CView::OnCancelMode() {
  CScrollView::OnCancelMode();
  // The point is not used when `finish` is false.
  if (m_nTracking) EndTracking(CPoint(0, 0), false);
}

void GE_CView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_TAB) {
    // Tab goes to the splitter's other pane.
    if (auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent())) {
      CWnd* other = splitter->GetPane(0, IsRightPane() ? 0 : 1);
      if (other) other->SetFocus();
      return;
    }
  }
  // Bit 0x4000 is set when the key was already down, so the key's automatic repeats do not move
  // the anchor.
  if (nChar == VK_SHIFT && !(nFlags & 0x4000) && m_nTracking) {
    // A first press of Shift during a stroke: the point reached so far anchors the constraint.
    if (GE_CDocument* doc = GetGraphicsDocument()) doc->ShiftPressed();
    return;
  }
  CScrollView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void GE_CView::OnSetFocus(CWnd* pOld) {
  CScrollView::OnSetFocus(pOld);
  // Tells the splitter which pane has the keyboard, which its own OnSetFocus depends on.
  if (auto* splitter = dynamic_cast<GE_CSplitterWnd*>(GetParent())) splitter->NotePaneFocus(this);
}

void GE_CView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  CScrollView::OnHScroll(nSBCode, nPos, pScrollBar);
  // m_rectImage includes the scroll position, so it is stale once the base class has scrolled. The
  // whole pane is repainted from the new rectangle.
  RecalcLayout();
  Invalidate();
}

void GE_CView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  CScrollView::OnVScroll(nSBCode, nPos, pScrollBar);
  RecalcLayout();
  Invalidate();
}

// ---- the splitter ----

BEGIN_MESSAGE_MAP(GE_CSplitterWnd, CSplitterWnd)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void GE_CSplitterWnd::OnSetFocus(CWnd*) {
  // The remembered pane may be gone by now, so the handle must still be a window inside this
  // splitter. Otherwise the left pane gets the focus.
  if (m_hWndFocus && ::IsWindow(m_hWndFocus) && ::IsChild(m_hWnd, m_hWndFocus)) {
    ::SetFocus(m_hWndFocus);
    return;
  }
  if (CWnd* first = GetPane(0, 0)) first->SetFocus();
}

IMPLEMENT_DYNCREATE(GE_CSplitterView, CView)

BEGIN_MESSAGE_MAP(GE_CSplitterView, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int GE_CSplitterView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  // The splitter's window must exist before the panes can be created in it.
  if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return -1;
  CCreateContext context;
  // Through the context the new panes are attached to this view's document.
  context.m_pCurrentDoc = GetDocument();
  context.m_pNewDocTemplate = GetDocument() ? GetDocument()->GetDocTemplate() : nullptr;
  CRuntimeClass* left = RUNTIME_CLASS(GE_CView);
  CRuntimeClass* right = RUNTIME_CLASS(GE_CView);
  // The document may replace either pane's class; GE_CView stands for both otherwise.
  if (auto* doc = DYNAMIC_DOWNCAST(GE_CDocument, GetDocument())) doc->GetPaneClasses(left, right);
  if (!m_wndSplitter.CreateView(0, 0, left, CSize(0, 0), &context) ||
      !m_wndSplitter.CreateView(0, 1, right, CSize(0, 0), &context))
    return -1;
  return 0;
}

// Returns null for a pane whose class, chosen by the document, is not a GE_CView.
GE_CView* GE_CSplitterView::GetPane(int column) const {
  return DYNAMIC_DOWNCAST(GE_CView, m_wndSplitter.GetPane(0, column));
}

void GE_CSplitterView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  // The panes are reached by message because they need not be GE_CViews. The left one goes first
  // and sets the first column's width.
  for (int column = 0; column < 2; ++column)
    if (CWnd* pane = m_wndSplitter.GetPane(0, column)) pane->SendMessage(WM_INITIALUPDATE);
}

void GE_CSplitterView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A size message can come before OnCreate has made the splitter.
  if (m_wndSplitter.m_hWnd) m_wndSplitter.MoveWindow(0, 0, cx, cy);
}

void GE_CSplitterView::OnSetFocus(CWnd*) {
  if (m_wndSplitter.m_hWnd) m_wndSplitter.SetFocus();
}

// The splitter fills the whole client area, so erasing behind it would only flicker.
BOOL GE_CSplitterView::OnEraseBkgnd(CDC*) { return TRUE; }
