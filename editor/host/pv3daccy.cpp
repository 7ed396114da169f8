// The self-drawn status accessory: a one-line bar along an edge of its view (see pv3daccy.h).
#include "pv3daccy.h"

#include <cstring>
#include <utility>

#include "apphost.h"
#include "colors.h"
#include "dbgutil.h"
#include "quillids.h"

namespace {

constexpr char kAccessoryModule[] = "pv3daccy";
constexpr int kFieldGap = 6;

RECT Widened(const RECT& r) { return RECT{r.left - 2, r.top - 1, r.right + 2, r.bottom + 1}; }

}  // namespace

c3DStatusAccessory::c3DStatusAccessory(HWND frame, void* view, iColorScheme* scheme)
    : cStatusAccessory(view), m_frame(frame), m_scheme(scheme) {
  m_textHeight = MeasureHeight(nullptr);
  if (m_scheme) {
    m_scheme->AddRef();
  } else {
    m_scheme = static_cast<iColorScheme*>(GetAppInterface(kIidColorSchemeId));
    if (!m_scheme) AssertionFailed("No colour scheme", kAccessoryModule, __LINE__);
  }
}

c3DStatusAccessory::~c3DStatusAccessory() {
  if (m_font) DeleteObject(m_font);
  if (m_scheme) m_scheme->Release();
}

int c3DStatusAccessory::MeasureHeight(HFONT font) const {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

void c3DStatusAccessory::SetFont(HFONT font) {
  if (m_font && m_font != font) DeleteObject(m_font);
  m_font = font;
  m_textHeight = MeasureHeight(font);
  m_dirty = true;
}

void c3DStatusAccessory::SetFrameRect(const RECT& rect) {
  m_frameRect = rect;
  m_dirty = true;
}

void c3DStatusAccessory::Layout() {
  if (!m_dirty) return;
  if (BarPosition() == 0) AssertionFailed("Status bar without a position", kAccessoryModule, __LINE__);
  m_bar = m_frameRect;
  if (BarPosition() == 2)
    m_bar.top = m_bar.bottom - BarHeight();
  else if (BarPosition() == 1)
    m_bar.bottom = m_bar.top + BarHeight();
  m_inner = RECT{m_bar.left + 2, m_bar.top + 1, m_bar.right - 2, m_bar.bottom - 1};
  m_dirty = false;
}

void c3DStatusAccessory::OnFieldsReplaced() {
  int32_t offset = 0;
  for (int i = FieldCount(); i-- > 0;) {
    const int32_t left = offset - FieldWidth(i);
    SetFieldLeft(i, left);
    offset = left - kFieldGap;
  }
}

RECT c3DStatusAccessory::BarRect() {
  Layout();
  return m_bar;
}

RECT c3DStatusAccessory::InnerRect() {
  Layout();
  return m_inner;
}

RECT c3DStatusAccessory::FieldRect(int index) {
  Layout();
  if (index < 0 || index >= FieldCount()) return RECT{0, 0, 0, 0};
  const int left = m_inner.right + FieldLeft(index);
  return RECT{left, m_inner.top, left + FieldWidth(index), m_inner.bottom};
}

RECT c3DStatusAccessory::TitleRect() {
  Layout();
  RECT r = m_inner;
  if (FieldCount() > 0) r.right = m_inner.right + FieldLeft(0) - kFieldGap;
  return r;
}

RECT c3DStatusAccessory::ClientArea() const {
  RECT r = m_frameRect;
  if (BarPosition() == 2)
    r.bottom -= BarHeight();
  else if (BarPosition() == 1)
    r.top += BarHeight();
  return r;
}

RECT c3DStatusAccessory::ViewArea() const {
  RECT r = ClientArea();
  if (Framed()) InflateRect(&r, -1, -1);
  return r;
}

void c3DStatusAccessory::DrawText(HDC dc, const RECT& r, const char* text) {
  // An empty text is drawn as a blank so that the box is cleared.
  const char* t = text && *text ? text : " ";
  ExtTextOutA(dc, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, t, static_cast<UINT>(strlen(t)), nullptr);
}

void c3DStatusAccessory::DrawEdge3D(HDC dc, const RECT& r, int kind) {
  COLORREF first, second;
  if (kind < 2) {
    first = m_scheme ? m_scheme->GetColor2() : 0xFFFFFF;
    second = m_scheme ? m_scheme->GetColor1() : 0x808080;
  } else {
    first = m_scheme ? m_scheme->GetColor15() : GetSysColor(COLOR_BTNHIGHLIGHT);
    second = m_scheme ? m_scheme->GetColor16() : GetSysColor(COLOR_BTNSHADOW);
  }
  // Sunken: the light colour at the bottom and right, the dark one at the top and left.
  if (kind == 1 || kind == 3) std::swap(first, second);
  HBRUSH topLeft = CreateSolidBrush(second);
  HBRUSH bottomRight = CreateSolidBrush(first);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HGDIOBJ old = SelectObject(dc, topLeft);
  PatBlt(dc, r.left, r.top, w, 1, PATCOPY);
  PatBlt(dc, r.left, r.top, 1, h, PATCOPY);
  SelectObject(dc, bottomRight);
  PatBlt(dc, r.left - 1, r.bottom - 1, w + 1, 1, PATCOPY);
  PatBlt(dc, r.right - 1, r.top - 1, 1, h + 1, PATCOPY);
  SelectObject(dc, old);
  DeleteObject(topLeft);
  DeleteObject(bottomRight);
}

void c3DStatusAccessory::Paint(HDC dc) {
  HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
  if (Framed()) DrawEdge3D(dc, ClientArea(), 0);
  if (BarPosition() != 0) {
    Layout();
    const COLORREF face = m_scheme ? m_scheme->GetColor14() : GetSysColor(COLOR_BTNFACE);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, face);
    HBRUSH fill = CreateSolidBrush(face);
    FillRect(dc, &m_bar, fill);
    DeleteObject(fill);
    SetTextColor(dc, m_scheme ? m_scheme->GetColor13() : GetSysColor(COLOR_BTNTEXT));
    const RECT title = TitleRect();
    DrawText(dc, title, m_captionMode || !Prompt().IsEmpty() ? Prompt() : Title());
    DrawEdge3D(dc, Widened(title), 2);
    for (int i = 0; i < FieldCount(); ++i) {
      const RECT f = FieldRect(i);
      DrawText(dc, f, FieldText(i));
      DrawEdge3D(dc, Widened(f), 2);
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
}

void c3DStatusAccessory::OnTextChanged(int kind, const char* text, int index) {
  if (kind == kTitle && m_captionMode) {
    if (m_frame) SetWindowTextA(m_frame, text);
    return;
  }
  if (BarPosition() == 0 || !m_frame) return;
  Layout();
  RECT r;
  if (kind == kField) {
    r = FieldRect(index);
  } else {
    // The title waits while a prompt is shown.
    if (kind == kTitle && !Prompt().IsEmpty()) return;
    r = TitleRect();
  }
  HDC dc = GetDC(m_frame);
  HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
  const COLORREF oldBk = SetBkColor(dc, m_scheme ? m_scheme->GetColor14() : GetSysColor(COLOR_BTNFACE));
  const COLORREF oldText = SetTextColor(dc, m_scheme ? m_scheme->GetColor13() : GetSysColor(COLOR_BTNTEXT));
  DrawText(dc, r, text);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(m_frame, dc);
}
