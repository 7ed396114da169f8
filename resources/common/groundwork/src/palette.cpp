// The editor's floating palette.
#include <algorithm>

#include "groundwork/groundwork.h"

namespace {

// Runs small popup windows of bitmap buttons, one of which can be the current palette. Each
// palette enters a shared list when constructed and leaves it when destroyed; MakeCurrent walks
// that list to show one window and hide the others. Buttons sit on a grid whose neighbours overlap
// by one pixel, and sizing, drawing and hit testing share that pitch. A window starts at zero
// size, so buttons are set after Create. A click reaches the owner as WM_COMMAND.
std::vector<RE_CPaletteBar*>& PbAll() {
  static std::vector<RE_CPaletteBar*> all;
  return all;
}
RE_CPaletteBar* g_currentPalette = nullptr;
const char* const kPaletteClass = "RE_PaletteBar";

}  // namespace

BEGIN_MESSAGE_MAP(RE_CPaletteBar, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

RE_CPaletteBar::RE_CPaletteBar() { PbAll().push_back(this); }

RE_CPaletteBar::~RE_CPaletteBar() {
  if (g_currentPalette == this) g_currentPalette = nullptr;
  auto& all = PbAll();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (m_hBitmap) DeleteObject(m_hBitmap);
  if (m_hWnd) DestroyWindow();
}

BOOL RE_CPaletteBar::Create(CWnd* owner, int x, int y) {
  WNDCLASSA wc{};
  HINSTANCE instance = AfxGetInstanceHandle();
  if (!GetClassInfoA(instance, kPaletteClass, &wc)) {
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kPaletteClass;
    if (!RegisterClassA(&wc)) return FALSE;
  }
  m_pOwnerWnd = owner;
  return CreateEx(0, kPaletteClass, "PaletteBar", WS_POPUP, x, y, 0, 0, owner ? owner->m_hWnd : nullptr, nullptr);
}

BOOL RE_CPaletteBar::LoadBitmap(UINT id) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_BITMAP);
  HBITMAP bitmap = ::LoadBitmapA(module ? module : AfxGetResourceHandle(), MAKEINTRESOURCE(id));
  if (!bitmap) return FALSE;
  // The old bitmap goes only once the new one is loaded, so a failed load leaves the palette's
  // images as they were.
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hBitmap = bitmap;
  return TRUE;
}

void RE_CPaletteBar::SetButtons(const UINT* ids, int count, int columns) {
  // At least one column is kept, since GetItemRect and HitTest divide by this number.
  m_nColumns = columns > 0 ? columns : 1;
  m_ids.assign(ids, ids + (ids && count > 0 ? count : 0));
  Resize(GetCount());
}

CSize RE_CPaletteBar::CalcSize(int count) const {
  return CSize(kLeftMargin + kRightMargin + m_nColumns * (kButtonWidth - 1) + 1,
               kTopMargin + kBottomMargin + GetRows(count) * (kButtonHeight - 1) + 1);
}

void RE_CPaletteBar::Resize(int count) {
  if (!m_hWnd) return;
  CSize size = CalcSize(count);
  SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate();
}

CRect RE_CPaletteBar::GetItemRect(int index) const {
  const int left = kLeftMargin + (index % m_nColumns) * (kButtonWidth - 1);
  const int top = kTopMargin + (index / m_nColumns) * (kButtonHeight - 1);
  return CRect(left, top, left + kButtonWidth, top + kButtonHeight);
}

int RE_CPaletteBar::HitTest(int x, int y) const {
  if (x < kLeftMargin || x >= kLeftMargin + m_nColumns * (kButtonWidth - 1) + 1) return -1;
  if (y < kTopMargin || y >= kTopMargin + GetRows(GetCount()) * kButtonHeight) return -1;
  // The last column's right border pixel is that column's, not the first of the next row.
  const int column = std::min((x - kLeftMargin) / (kButtonWidth - 1), m_nColumns - 1);
  // With three columns, point (30, 95) gives column 27 / 22 = 1 and row 84 / 21 = 4, so index 13.
  // The count check below turns the empty places of a last row into -1.
  const int index = column + m_nColumns * ((y - kTopMargin) / (kButtonHeight - 1));
  return index < GetCount() ? index : -1;
}

void RE_CPaletteBar::ShowPaletteWindow(BOOL show) {
  if (m_hWnd) ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
  // Any call counts as placing the palette, even one that hides it; MakeCurrent shows only a
  // palette that has been placed.
  m_bPlaced = TRUE;
}

RE_CPaletteBar* RE_CPaletteBar::GetCurrent() { return g_currentPalette; }

void RE_CPaletteBar::MakeCurrent(RE_CPaletteBar* palette) {
  if (palette == g_currentPalette) return;
  g_currentPalette = palette;
  for (RE_CPaletteBar* p : PbAll()) {
    if (!p->m_hWnd) continue;
    p->ShowWindow(p == palette && p->m_bPlaced ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
}

CPoint RE_CPaletteBar::FirstPlacement(const CRect& mainView, CSize size, CSize screen) {
  CRect r(CPoint(mainView.right + 25, mainView.top + 15), size);
  if (r.left < 0) r.OffsetRect(-r.left, 0);
  if (r.top < 0) r.OffsetRect(0, -r.top);
  // A right edge of 1077 on a screen 1024 wide moves the palette by 1024 - 10 - 1077 = -63,
  // leaving it ten pixels inside the edge.
  if (r.right > screen.cx) r.OffsetRect(screen.cx - 10 - r.right, 0);
  if (r.bottom > screen.cy) r.OffsetRect(0, screen.cy - 10 - r.bottom);
  return r.TopLeft();
}

BOOL RE_CPaletteBar::OnEraseBkgnd(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(192, 192, 192));
  return TRUE;
}

void RE_CPaletteBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CBrush frame(GetSysColor(COLOR_WINDOWFRAME));
  dc.FrameRect(&client, &frame);
  CRect strip(client.left, client.top, client.right, client.top + 9);
  dc.FrameRect(&strip, &frame);
  strip.DeflateRect(1, 1);
  dc.FillSolidRect(&strip, GetSysColor(COLOR_ACTIVECAPTION));
  CDC images;
  images.CreateCompatibleDC(&dc);
  HGDIOBJ old = m_hBitmap ? ::SelectObject(images.GetSafeHdc(), m_hBitmap) : nullptr;
  CBrush edge(RGB(0, 0, 0));
  for (int i = 0; i < GetCount(); ++i) {
    CRect b = GetItemRect(i);
    dc.FrameRect(&b, &edge);
    CRect face = b;
    face.DeflateRect(1, 1);
    dc.FillSolidRect(&face, i == m_nPressed ? RGB(128, 128, 128) : RGB(192, 192, 192));
    // The bitmap is one row of 16 by 15 images, so button i takes its picture from x = i * 16.
    if (m_hBitmap)
      dc.BitBlt(b.left + (kButtonWidth - 16) / 2, b.top + (kButtonHeight - 15) / 2, 16, 15, &images, i * 16, 0, SRCCOPY);
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back before `images` ends.
  if (old) ::SelectObject(images.GetSafeHdc(), old);
}

void RE_CPaletteBar::OnLButtonDown(UINT, CPoint point) {
  if (point.y <= kTopMargin) {
    // The caption strip moves the palette.
    m_bDragging = TRUE;
    m_grab = point;
    SetCapture();
    return;
  }
  m_nPressed = HitTest(point.x, point.y);
  if (m_nPressed >= 0) {
    SetCapture();
    Invalidate();
  }
}

void RE_CPaletteBar::OnLButtonUp(UINT, CPoint point) {
  if (GetCapture() == this) ReleaseCapture();
  if (m_bDragging) {
    m_bDragging = FALSE;
    CPoint screen = point;
    ClientToScreen(&screen);
    // The window moves once, on release. Grabbed at (5, 4) with its corner at (100, 100) and
    // released at client point (45, 24), it goes to (145 - 5, 124 - 4) = (140, 120).
    SetWindowPos(nullptr, screen.x - m_grab.x, screen.y - m_grab.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNOACTIVATE);
    return;
  }
  // The index is kept in a local because the member is cleared for the repaint; a release over
  // another button sends no command.
  const int pressed = m_nPressed;
  m_nPressed = -1;
  Invalidate();
  if (pressed >= 0 && HitTest(point.x, point.y) == pressed && m_pOwnerWnd && m_pOwnerWnd->m_hWnd)
    m_pOwnerWnd->SendMessage(WM_COMMAND, m_ids[static_cast<size_t>(pressed)]);
}

// The click is still delivered, but the palette does not take activation from the window being
// edited.
int RE_CPaletteBar::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }
