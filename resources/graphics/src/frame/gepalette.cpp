// The graphics palette bar: the framework's tool buttons, then the colours area (foreground,
// background, and for icons and cursors the screen and inverse colours) and the grid of colour
// cells filled column by column. A left click on a cell makes its colour the foreground, a right
// click the background.
#include <algorithm>

#include "frame/geframe.h"

namespace {

// Fixed black and white, in cell order. EditColor refuses to open in two-colour mode, so this set
// can stay constant while the other two cannot.
const COLORREF kTwo[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
// Changed in place by EditColor, and shared by all bars in the module. GE_SaveColorSets does not
// write this set, so changes to it last only as long as the module stays loaded.
COLORREF g_eight[8] = {RGB(0, 0, 0),     RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
                            RGB(255, 0, 0),   RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};
// The order is the cell order of the grid: each run of four entries is one column from top to
// bottom, so entries 0 to 3 form the left column. GE_LoadColorSets overlays the profile's values,
// and EditColor replaces single entries.
COLORREF g_sixteen[16] = {RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),   RGB(0, 128, 128),
                          RGB(128, 0, 0),     RGB(128, 0, 128),   RGB(128, 128, 0), RGB(128, 128, 128),
                          RGB(192, 192, 192), RGB(0, 0, 255),     RGB(0, 255, 0),   RGB(0, 255, 255),
                          RGB(255, 0, 0),     RGB(255, 0, 255),   RGB(255, 255, 0), RGB(255, 255, 255)};

// The colour dialog's custom colours.
COLORREF g_custom[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                         RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                         RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                         RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

// The areas below the buttons, from the bar's top.
constexpr int kGap = 4, kColorsHeight = 16;

}  // namespace

// Any count other than 2 and 8 reads the sixteen-colour set. An index outside 0 to count - 1, such
// as the -1 a missed hit test returns, gives black instead of reading past a table.
COLORREF GE_PaletteColor(int count, int index) {
  if (index < 0 || index >= count) return RGB(0, 0, 0);
  if (count == 2) return kTwo[index];
  if (count == 8) return g_eight[index];
  return g_sixteen[index];
}

// The two sets treat a missing entry differently: a custom colour goes back to white, while a
// palette cell keeps the value it holds in memory now. Values are decimal COLORREFs with red in
// the low byte, so "255" is pure red and "16711680" pure blue. Without an application object
// nothing changes.
void GE_LoadColorSets() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < 16; ++i) {
    CString entry;
    entry.Format("Color %d", i);
    CString custom = app->GetProfileString("Custom colors", entry, "");
    g_custom[i] = custom.IsEmpty() ? RGB(255, 255, 255) : static_cast<COLORREF>(strtoul(custom, nullptr, 10));
    CString cell = app->GetProfileString("Color palette", entry, "");
    if (!cell.IsEmpty()) g_sixteen[i] = static_cast<COLORREF>(strtoul(cell, nullptr, 10));
  }
}

// Writes all sixteen entries of both sets, changed or not, in the decimal form GE_LoadColorSets
// parses. The entry names and section names must stay the same in both functions, or saved colours
// are no longer found.
void GE_SaveColorSets() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < 16; ++i) {
    CString entry, value;
    entry.Format("Color %d", i);
    value.Format("%lu", static_cast<unsigned long>(g_custom[i]));
    app->WriteProfileString("Custom colors", entry, value);
    value.Format("%lu", static_cast<unsigned long>(g_sixteen[i]));
    app->WriteProfileString("Color palette", entry, value);
  }
}

// The mask drops the high byte of the COLORREF, which GDI would otherwise read as a marker for a
// palette-relative or index colour. If the palette lookup fails, the masked colour itself comes
// back, so the caller gets a plain RGB value either way.
COLORREF GE_NearestDefaultColor(COLORREF color) {
  HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  PALETTEENTRY entry{};
  const UINT index = GetNearestPaletteIndex(palette, color & 0xFFFFFF);
  if (index == CLR_INVALID || GetPaletteEntries(palette, index, 1, &entry) != 1) return color & 0xFFFFFF;
  return RGB(entry.peRed, entry.peGreen, entry.peBlue);
}

BEGIN_MESSAGE_MAP(GE_CPaletteBar, RE_CPaletteBar)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDBLCLK()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_MEASUREITEM()
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

GE_CPaletteBar::GE_CPaletteBar(GE_CDocument* doc, BOOL screenColors, int depth) : m_pDoc(doc), m_bScreenColors(screenColors) {
  m_nColors = depth == 1 ? 2 : 16;
  // The sets as the user left them (another editor's module may have changed them since).
  GE_LoadColorSets();
}

// The drop target can be registered only once the window exists, so this follows the base's
// creation; returning -1 makes Windows give up creating the bar.
int GE_CPaletteBar::OnCreate(LPCREATESTRUCT lpcs) {
  if (RE_CPaletteBar::OnCreate(lpcs) == -1) return -1;
  SetWindowText("GE_CPaletteBar");
  m_dropTarget.Register(this);
  return 0;
}

// Revoked while the window handle is still valid, before the base handles the destruction.
void GE_CPaletteBar::OnDestroy() {
  m_dropTarget.Revoke();
  RE_CPaletteBar::OnDestroy();
}

// Draws straight onto the client area without waiting for a paint message, so the frame follows
// the drag at once. Repeated calls with the same state return early, which lets a drag handler
// call this on every move without flicker.
void GE_CPaletteBar::Highlight(BOOL on) {
  if (on == m_bHighlight) return;
  m_bHighlight = on;
  if (!m_hWnd) return;
  CClientDC dc(this);
  CRect r;
  GetClientRect(&r);
  CBrush frame(on ? RGB(0, 0, 0) : GetSysColor(COLOR_WINDOW));
  dc.FrameRect(&r, &frame);
  r.DeflateRect(1, 1);
  dc.FrameRect(&r, &frame);
  // The light frame only wipes the black one; the repaint then restores whatever parts of the bar
  // lay under those two pixels.
  if (!on) Invalidate(FALSE);
}

void GE_CPaletteBar::ColorDropped(COLORREF color) {
  if (m_pDoc) m_pDoc->SetForegroundColor(color);
}

// Switching to two colours also resets the document's foreground and background to black and
// white, because colours picked from a larger set may have no cell in the small grid. Switching to
// eight or sixteen keeps the current colours.
void GE_CPaletteBar::SetColorMode(int depth) {
  const int colors = depth == 1 ? 2 : depth == 3 ? 8 : 16;
  if (colors == m_nColors) return;
  m_nColors = colors;
  if (colors == 2 && m_pDoc) {
    m_pDoc->SetForegroundColor(RGB(0, 0, 0));
    m_pDoc->SetBackgroundColor(RGB(255, 255, 255));
  }
  RepaintColors();
}

COLORREF GE_CPaletteBar::GetCellColor(int index) const { return GE_PaletteColor(m_nColors, index); }

// Columns times rows must equal the colour count: 1 x 2, 2 x 4 or 4 x 4. The drawing and the hit
// test both compute column * rows + row from these, so a mismatch would leave colours unreachable
// or produce indices past the set.
int GE_CPaletteBar::GetGridColumns() const { return m_nColors == 2 ? 1 : m_nColors == 8 ? 2 : 4; }
int GE_CPaletteBar::GetGridRows() const { return m_nColors == 2 ? 2 : 4; }

// Neighbouring button rows share a one-pixel border, so each row adds kButtonHeight - 1 and the
// final + 1 closes the last edge. The other areas are placed from this rectangle in a chain, so
// moving it moves them all.
CRect GE_CPaletteBar::GetColorsRect() const {
  const int buttonsBottom = kTopMargin + GetRows(GetCount()) * (kButtonHeight - 1) + 1;
  const CSize size = CalcSize(GetCount());
  return CRect(kLeftMargin, buttonsBottom + kGap, size.cx - kRightMargin, buttonsBottom + kGap + kColorsHeight);
}

CRect GE_CPaletteBar::GetGridRect() const {
  const CRect colors = GetColorsRect();
  // Square: as high as it is wide.
  return CRect(colors.left, colors.bottom + kGap, colors.right, colors.bottom + kGap + colors.Width());
}

// The left half of the row under the grid. With a grid 48 wide, (48 - 4) / 2 = 22 pixels go to the
// pen, 4 are left free and the pattern starts at 26.
CRect GE_CPaletteBar::GetPenRect() const {
  const CRect grid = GetGridRect();
  return CRect(grid.left, grid.bottom + kGap, grid.left + (grid.Width() - 4) / 2, grid.bottom + kGap + 20);
}

// Ends at the grid's right edge, so it takes the spare pixel of an odd width: with 49 the pen gets
// 22 pixels and the pattern 23.
CRect GE_CPaletteBar::GetPatternRect() const {
  const CRect grid = GetGridRect();
  return CRect(grid.left + (grid.Width() - 4) / 2 + 4, grid.bottom + kGap, grid.right, grid.bottom + kGap + 20);
}

// The 28 is the pen row's kGap of 4, its height of 20 and another 4 below it. Changing the height
// of the pen and pattern boxes means changing this offset too.
CRect GE_CPaletteBar::GetOptionsRect() const {
  const CRect grid = GetGridRect();
  return CRect(grid.left, grid.bottom + 28, grid.right, grid.bottom + 28 + 24);
}

// Measured from the top of the colours area to the bottom of the options, plus one kGap for the
// space between the buttons and the colours. For a grid 48 wide that is 16 + 4 + 48 + 28 + 24 + 4
// = 124.
int GE_CPaletteBar::GetExtraHeight() const { return GetOptionsRect().bottom - GetColorsRect().top + kGap; }

void GE_CPaletteBar::SetPenSetting(int pen) {
  m_nPen = pen;
  if (m_hWnd) InvalidateRect(GetPenRect(), FALSE);
}

void GE_CPaletteBar::SetPatternSetting(int pattern) {
  m_nPattern = pattern;
  if (m_hWnd) InvalidateRect(GetPatternRect(), FALSE);
}

// A setting above 1000 is a GDI pen style plus 1000: 1001 gives PS_DASH and 1004 PS_DASHDOTDOT.
// These get width 1 because GDI draws such pens as solid lines when they are wider. Plain widths
// use PS_INSIDEFRAME, which keeps a thick outline within the shape's bounding rectangle.
LOGPEN GE_CPaletteBar::GetPen(COLORREF foreground) const {
  LOGPEN pen{};
  if (m_nPen > 1000) {
    pen.lopnStyle = static_cast<UINT>(m_nPen - 1000);
    pen.lopnWidth = {1, 1};
  } else {
    pen.lopnStyle = PS_INSIDEFRAME;
    pen.lopnWidth = {m_nPen, m_nPen};
  }
  pen.lopnColor = foreground;
  return pen;
}

// The test is for a negative value because 0 is a real hatch style, HS_HORIZONTAL.
LOGBRUSH GE_CPaletteBar::GetBrush(COLORREF foreground, COLORREF background) const {
  if (m_nPattern < 0) return LOGBRUSH{BS_SOLID, background, 0};
  return LOGBRUSH{BS_HATCHED, foreground, static_cast<ULONG_PTR>(m_nPattern)};
}

// Past the PtInRect test the grid cannot be empty, so the divisions are by non-zero sizes. In a 48
// x 48 grid of sixteen colours, a point 30 right and 13 down gives column 30 * 4 / 48 = 2 and row
// 13 * 4 / 48 = 1, so cell 2 * 4 + 1 = 9.
int GE_CPaletteBar::HitColorCell(CPoint point) const {
  const CRect grid = GetGridRect();
  if (!grid.PtInRect(point)) return -1;
  const int columns = GetGridColumns(), rows = GetGridRows();
  const int column = std::min((point.x - grid.left) * columns / grid.Width(), columns - 1);
  const int row = std::min((point.y - grid.top) * rows / grid.Height(), rows - 1);
  // Filled column by column, each column top to bottom.
  return column * rows + row;
}

int GE_CPaletteBar::HitColorsArea(CPoint point) const {
  const CRect area = GetColorsRect();
  if (!area.PtInRect(point)) return -1;
  // Four cells with three 2-pixel gaps: a width of 48 gives cells of 10 at a pitch of 12. A gap
  // counts as part of the cell on its left, and pixels left over from the division can yield index
  // 4, which is rejected.
  const int cell = (area.Width() - 6) / 4;
  const int index = (point.x - area.left) / (cell + 2);
  if (index > 3) return -1;
  // Without the screen colours only the two middle places are drawn, so places 1 and 2 stand for
  // foreground and background and the outer ones hit nothing. DrawColorAreas uses the same places.
  if (!m_bScreenColors) return index == 1 ? 0 : index == 2 ? 1 : -1;
  return index;
}

void GE_CPaletteBar::OnWindowPosChanging(WINDOWPOS* pos) {
  // The base sizes the bar for its buttons; the colour areas go below them.
  if (!(pos->flags & SWP_NOSIZE)) {
    // Windows sends this message before it applies the size, so changing cy here changes the real
    // height. Height is added only when the request equals the bare button height; a request that
    // already includes the colour areas passes unchanged and does not grow again.
    const CSize base = CalcSize(GetCount());
    if (pos->cy == base.cy) pos->cy = base.cy + GetExtraHeight();
  }
}

// The areas run from the colours down to the options, and the extra 2 pixels take in the sunken
// edges drawn just outside them.
void GE_CPaletteBar::RepaintColors() {
  if (!m_hWnd) return;
  CRect r = GetColorsRect();
  r.bottom = GetOptionsRect().bottom;
  r.InflateRect(2, 2);
  InvalidateRect(&r, FALSE);
}

void GE_CPaletteBar::OnPaint() {
  // The base paints the caption strip and the buttons (and validates the window); the colour
  // areas follow on a client DC.
  RE_CPaletteBar::OnPaint();
  CClientDC dc(this);
  DrawColorAreas(&dc);
}

// Repaints all the areas from the bar's and the document's current state. Without a document it
// shows black on white and no tool shape.
void GE_CPaletteBar::DrawColorAreas(CDC* pDC) {
  // The rectangle is a copy grown by one pixel, so the edges lie outside the area and the fills
  // that follow do not cover them.
  auto sunken = [&](CRect r) {
    r.InflateRect(1, 1);
    pDC->FillSolidRect(r.left, r.top, r.Width(), 1, RGB(128, 128, 128));
    pDC->FillSolidRect(r.left, r.top, 1, r.Height(), RGB(128, 128, 128));
    pDC->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, RGB(255, 255, 255));
    pDC->FillSolidRect(r.right - 1, r.top, 1, r.Height(), RGB(255, 255, 255));
  };
  const CRect area = GetColorsRect();
  const CRect grid = GetGridRect();
  for (const CRect& r : {area, grid, GetPenRect(), GetPatternRect(), GetOptionsRect()}) sunken(r);
  pDC->FillSolidRect(&area, RGB(192, 192, 192));

  // The colours area: foreground, background (and the screen and inverse colours).
  const int cell = (area.Width() - 6) / 4;
  // Indexed by place from left to right, which must agree with HitColorsArea or a click would land
  // on a different colour than the one shown.
  COLORREF cells[4] = {0, 0, 0, 0};
  bool used[4] = {false, false, false, false};
  const COLORREF fg = m_pDoc ? m_pDoc->GetForegroundColor() : RGB(0, 0, 0);
  const COLORREF bg = m_pDoc ? m_pDoc->GetBackgroundColor() : RGB(255, 255, 255);
  if (m_bScreenColors) {
    cells[0] = fg, cells[1] = bg, cells[2] = GE_SCREEN_COLOR, cells[3] = GE_INVERSE_COLOR;
    used[0] = used[1] = used[2] = used[3] = true;
  } else {
    cells[1] = fg, cells[2] = bg;
    used[1] = used[2] = true;
  }
  CBrush black(RGB(0, 0, 0));
  for (int i = 0; i < 4; ++i) {
    if (!used[i]) continue;
    CRect c(area.left + i * (cell + 2), area.top, area.left + i * (cell + 2) + cell, area.bottom);
    c.DeflateRect(1, 1);
    pDC->FrameRect(&c, &black);
    CRect inside = c;
    inside.DeflateRect(1, 1);
    // The screen and inverse colours are special values, so they are turned into something
    // displayable for the fill, while the test below compares the original value.
    const COLORREF shown = GE_GetDisplayColor(cells[i]);
    pDC->FillSolidRect(&inside, shown);
    if (cells[i] == GE_SCREEN_COLOR || cells[i] == GE_INVERSE_COLOR) {
      // The screen and inverse colours: a white corner over the display colour.
      pDC->FillSolidRect(inside.left, inside.top, inside.Width() / 2, inside.Height() / 2,
                         cells[i] == GE_SCREEN_COLOR ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
  }

  // The grid, column by column.
  const int columns = GetGridColumns(), rows = GetGridRows();
  for (int column = 0; column < columns; ++column)
    for (int row = 0; row < rows; ++row) {
      // Multiplying before dividing spreads the remainder over the cells and leaves no gaps: a
      // width of 50 in four columns has edges at 0, 12, 25, 37 and 50.
      const int left = grid.left + column * grid.Width() / columns;
      const int right = grid.left + (column + 1) * grid.Width() / columns;
      const int top = grid.top + row * grid.Height() / rows;
      const int bottom = grid.top + (row + 1) * grid.Height() / rows;
      pDC->FillSolidRect(left, top, right - left, bottom - top, GetCellColor(column * rows + row));
    }

  // The pen, the pattern, and the current tool's shape.
  const CRect pen = GetPenRect(), pattern = GetPatternRect(), options = GetOptionsRect();
  pDC->FillSolidRect(&pen, RGB(255, 255, 255));
  DrawPen(pDC, pen, m_nPen);
  DrawPattern(pDC, pattern, m_nPattern);
  pDC->FillSolidRect(&options, GetSysColor(COLOR_BTNFACE));
  if (CDrawingTool* tool = m_pDoc ? GE_GetTool(m_pDoc->GetCurrentTool()) : nullptr)
    if (!tool->GetShapes().empty()) DrawShape(pDC, options, tool->GetShapes()[static_cast<size_t>(tool->GetSelectedShape())]);
}

// The sample is always black, not the foreground colour, and the caller paints the background. A
// solid width is drawn as a bar centred in height: in an area 20 high, width 6 starts at (20 - 6)
// / 2 = 7. Transparent mode leaves the gaps of a dashed line unpainted.
void GE_CPaletteBar::DrawPen(CDC* pDC, const CRect& area, int pen) {
  if (pen > 1000) {
    CPen styled(pen - 1000, 1, RGB(0, 0, 0));
    CPen* old = pDC->SelectObject(&styled);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const int y = (area.top + area.bottom) / 2;
    pDC->MoveTo(area.left + 2, y);
    pDC->LineTo(area.right - 2, y);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(old);
  } else {
    const int top = (area.top + area.bottom - pen) / 2;
    pDC->FillSolidRect(area.left + 4, top, area.Width() - 8, pen, RGB(0, 0, 0));
  }
}

// A solid fill is shown as a black box whatever the background colour is. For a hatch, transparent
// mode keeps the white between the lines; in opaque mode GDI would fill it with the DC's
// background colour.
void GE_CPaletteBar::DrawPattern(CDC* pDC, const CRect& area, int pattern) {
  pDC->FillSolidRect(&area, RGB(255, 255, 255));
  if (pattern < 0) {
    pDC->FillSolidRect(&area, RGB(0, 0, 0));
    return;
  }
  CBrush hatch(pattern, RGB(0, 0, 0));
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  pDC->FillRect(&area, &hatch);
  pDC->SetBkMode(oldMode);
}

// The bitmap belongs to this function once created, so it is deleted here, after being selected
// out of the memory DC; GDI does not delete a bitmap that is still selected.
void GE_CPaletteBar::DrawShape(CDC* pDC, const CRect& area, int shapeId) {
  HBITMAP shape = GE_CreateToolShape(shapeId);
  if (!shape) return;
  BITMAP bm{};
  GetObject(shape, sizeof bm, &bm);
  HDC source = CreateCompatibleDC(pDC->GetSafeHdc());
  HGDIOBJ old = SelectObject(source, shape);
  // A set bit paints black over the area's face.
  const COLORREF oldText = pDC->SetTextColor(GetSysColor(COLOR_BTNFACE)), oldBack = pDC->SetBkColor(RGB(0, 0, 0));
  // When a monochrome bitmap is copied to a colour DC, its 0 bits take the text colour and its 1
  // bits the background colour, which is why those two were set first and are put back afterwards.
  BitBlt(pDC->GetSafeHdc(), area.left + (area.Width() - bm.bmWidth) / 2, area.top + (area.Height() - bm.bmHeight) / 2,
         bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
  pDC->SetTextColor(oldText);
  pDC->SetBkColor(oldBack);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(shape);
}

// ---- the popups of patterns, pens and shapes ----

namespace {
// An item's position here is also its offset from kPatternFirst in the menu. The lengths 7 and 10
// of these two tables are repeated in OpenMenu and OnDrawItem, so adding an entry means changing
// those too.
const int kPatterns[7] = {-1, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS, HS_FDIAGONAL, HS_HORIZONTAL, HS_VERTICAL};
const int kPens[10] = {1, 2, 3, 4, 5, 6, 1001, 1002, 1003, 1004};
// OnDrawItem tells the three menus apart by command id alone, so the ranges must not meet:
// patterns use 40000 to 40006, pens 41000 to 41009, and shapes everything from 45000.
constexpr UINT kPatternFirst = 40000, kPenFirst = 41000, kShapeFirst = 45000;
}  // namespace

// Runs the popup to its end and applies the choice before returning. The items carry no text;
// while the menu is open Windows asks this window to measure and draw them through OnMeasureItem
// and OnDrawItem.
void GE_CPaletteBar::OpenMenu(int kind, CPoint point, bool rightButton) {
  CDrawingTool* tool = m_pDoc ? GE_GetTool(m_pDoc->GetCurrentTool()) : nullptr;
  const int count = kind == 1 ? 7 : kind == 2 ? 10 : tool ? static_cast<int>(tool->GetShapes().size()) : 0;
  if (count == 0) return;  // a tool without shapes has no menu
  const UINT first = kind == 1 ? kPatternFirst : kind == 2 ? kPenFirst : kShapeFirst;
  CMenu popup;
  if (!popup.CreatePopupMenu()) return;
  for (int i = 0; i < count; ++i) popup.AppendMenu(MF_OWNERDRAW, first + static_cast<UINT>(i), static_cast<LPCTSTR>(nullptr));
  CPoint screen = point;
  ClientToScreen(&screen);
  m_nMenu = kind;
  // TPM_RETURNCMD makes the call return the chosen id instead of posting a command. A dismissed
  // menu returns 0, which lies below every range and ends the function with the settings
  // untouched.
  const UINT chosen = popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | (rightButton ? TPM_RIGHTBUTTON : 0), screen.x,
                                           screen.y, this);
  m_nMenu = 0;
  if (chosen < first || chosen >= first + static_cast<UINT>(count)) return;
  const int index = static_cast<int>(chosen - first);
  if (kind == 1) SetPatternSetting(kPatterns[index]);
  if (kind == 2) SetPenSetting(kPens[index]);
  if (kind == 3 && tool) {
    tool->SelectShape(index);
    InvalidateRect(GetOptionsRect(), FALSE);
  }
  // The tool takes the new pen, pattern or shape.
  if (m_pDoc) m_pDoc->PrepareCurrentTool();
}

void GE_CPaletteBar::OnMeasureItem(int, LPMEASUREITEMSTRUCT item) {
  if (item->CtlType != ODT_MENU) return;
  item->itemWidth = 50;
  item->itemHeight = 25;
}

// Works out what to draw from the item's id. The selected item gets a black frame and the others a
// sunken one, both one pixel outside the content.
void GE_CPaletteBar::OnDrawItem(int, LPDRAWITEMSTRUCT item) {
  if (item->CtlType != ODT_MENU) return;
  CDC* pDC = CDC::FromHandle(item->hDC);
  CRect r(item->rcItem);
  pDC->FillSolidRect(&r, RGB(192, 192, 192));
  CRect content = r;
  content.DeflateRect(5, 3);
  if (item->itemState & ODS_SELECTED) {
    CBrush black(RGB(0, 0, 0));
    CRect frame = content;
    frame.InflateRect(1, 1);
    pDC->FrameRect(&frame, &black);
  } else {
    CRect frame = content;
    frame.InflateRect(1, 1);
    pDC->Draw3dRect(&frame, RGB(128, 128, 128), RGB(255, 255, 255));
  }
  const UINT id = item->itemID;
  if (id >= kPatternFirst && id < kPatternFirst + 7) {
    DrawPattern(pDC, content, kPatterns[id - kPatternFirst]);
  } else if (id >= kPenFirst && id < kPenFirst + 10) {
    pDC->FillSolidRect(&content, RGB(192, 192, 192));
    DrawPen(pDC, content, kPens[id - kPenFirst]);
  } else if (id >= kShapeFirst) {
    CDrawingTool* tool = m_pDoc ? GE_GetTool(m_pDoc->GetCurrentTool()) : nullptr;
    // The tool is looked up again for each item, so the index is checked against its shape list
    // before use.
    const size_t index = id - kShapeFirst;
    if (tool && index < tool->GetShapes().size()) DrawShape(pDC, content, tool->GetShapes()[index]);
  }
}

// The grid is tried first, then the special colours. A click on the foreground or background
// sample itself, areas 0 and 1, changes nothing.
void GE_CPaletteBar::ColorClick(CPoint point, bool right) {
  if (!m_pDoc) return;
  const int cell = HitColorCell(point);
  COLORREF chosen = 0;
  if (cell >= 0) {
    chosen = GetCellColor(cell);
  } else {
    const int area = HitColorsArea(point);
    if (area != 2 && area != 3) return;
    chosen = area == 2 ? GE_SCREEN_COLOR : GE_INVERSE_COLOR;
  }
  if (right)
    m_pDoc->SetBackgroundColor(chosen);
  else
    m_pDoc->SetForegroundColor(chosen);
}

// Clicks on the colour areas stop here, even those ColorClick ignores; only points outside all the
// added areas reach the base with its tool buttons.
void GE_CPaletteBar::OnLButtonDown(UINT nFlags, CPoint point) {
  if (HitColorCell(point) >= 0 || HitColorsArea(point) >= 0) {
    ColorClick(point, false);
    return;
  }
  if (GetPatternRect().PtInRect(point)) return OpenMenu(1, point, false);
  if (GetPenRect().PtInRect(point)) return OpenMenu(2, point, false);
  if (GetOptionsRect().PtInRect(point)) return OpenMenu(3, point, false);
  RE_CPaletteBar::OnLButtonDown(nFlags, point);
}

void GE_CPaletteBar::OnRButtonDown(UINT, CPoint point) {
  if (HitColorCell(point) >= 0 || HitColorsArea(point) >= 0) return ColorClick(point, true);
  if (GetPatternRect().PtInRect(point)) return OpenMenu(1, point, true);
  if (GetPenRect().PtInRect(point)) return OpenMenu(2, point, true);
  if (GetOptionsRect().PtInRect(point)) return OpenMenu(3, point, true);
}

// Windows sends the first click of a double click as an ordinary button press, so the cell's old
// colour has already become the foreground by the time the dialog opens, and it stays so if the
// dialog is cancelled.
void GE_CPaletteBar::OnLButtonDblClk(UINT, CPoint point) {
  if (HitTest(point.x, point.y) < 0) EditColor(false, point);
}

void GE_CPaletteBar::OnRButtonDblClk(UINT, CPoint point) { EditColor(true, point); }

// Edits a grid cell or the screen colour; the inverse colour and the foreground and background
// samples are left alone. The cell index found before the dialog is used again afterwards to store
// the result.
void GE_CPaletteBar::EditColor(bool background, CPoint point) {
  if (m_nColors == 2 || !m_pDoc) return;
  const int cell = HitColorCell(point);
  const bool screen = cell < 0 && m_bScreenColors && HitColorsArea(point) == 2;
  if (cell < 0 && !screen) return;
  const COLORREF current = screen ? GE_GetDisplayColor(GE_SCREEN_COLOR) : GetCellColor(cell);
  CColorDialog dialog(current, CC_RGBINIT | CC_FULLOPEN, this);
  // The dialog works directly on g_custom, so custom colours the user defines end up in the array
  // that GE_SaveColorSets writes.
  dialog.m_cc.lpCustColors = g_custom;
  dialog.m_cc.Flags &= ~static_cast<DWORD>(CC_SHOWHELP);
  if (dialog.DoModal() != IDOK) return;
  // The nearest colour of the system's default palette.
  const COLORREF chosen = GE_NearestDefaultColor(dialog.GetColor());
  if (screen) {
    // Only the screen colour's display value changes; the document's foreground and background
    // stay as they were.
    GE_SetScreenColor(chosen);
  } else {
    (m_nColors == 8 ? g_eight : g_sixteen)[cell] = chosen;
    if (background)
      m_pDoc->SetBackgroundColor(chosen);
    else
      m_pDoc->SetForegroundColor(chosen);
  }
  GE_SaveColorSets();
  RepaintColors();
  // The two hints combine to 0x404: the 0x400 flag shares no bits with the hint numbers, so a view
  // can separate them again.
  m_pDoc->UpdatePanes(GE_HINT_IMAGE | GE_HINT_NOW);
}
