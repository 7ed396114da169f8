// What the pages of the options sheet share: the colour list and its drawing (see edoptbas.h).
#include "edoptbas.h"

#include "browapp.h"
#include "helpfdlg.h"
#include "nefont.h"
#include "pf/module.h"

#include <algorithm>
#include <cstring>

namespace edoptbas_local {

// Supplies shared parts of option pages: colour and font combo boxes, a strip of tab buttons
// painted by hand, and checked reading of number fields. Colours are reduced to a few levels per
// component before they are looked up in the list. The strip holds the index of the current tab; a
// click on a subclassed button goes to the strip, which resizes and repaints the tabs concerned,
// after which the parent gets a WM_COMMAND. The field readers show their own message and return
// focus to the refused field, so a page only has to stop when they return false.
uint8_t SnapComponent(uint8_t c) {
  if (c < 0x40) return 0;
  if (c <= 0xA0) return 0x80;
  if (c <= 0xE0) return 0xC0;
  return 0xFF;
}

// COLORREF keeps red in the low byte, so 0xFF0000 is blue and 0x0000FF is red.
constexpr COLORREF kStandardColors[16] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                                          0x00FFFF, 0xFFFFFF, 0x800000, 0x008000, 0x808000, 0x000080,
                                          0x800080, 0x008080, 0x808080, 0xC0C0C0};

HFONT TabFont(bool bold) {
  HDC screen = GetDC(nullptr);
  // Eight points in pixels; a negative height asks for character height without the internal
  // leading. At 96 dpi, 8 * 96 / 72 rounds to 11, so the height is -11.
  int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}

// The tab's rectangle in its parent's client coordinates.
RECT ParentRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  // Two points are mapped, turning both corners of the rectangle from screen to parent coordinates
  // at once.
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  // LineTo leaves out its end point, so callers pass one pixel more where the last one should be
  // drawn.
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

}  // namespace edoptbas_local

COLORREF SnapColor(COLORREF color) {
  uint8_t c[3] = {edoptbas_local::SnapComponent(GetRValue(color)), edoptbas_local::SnapComponent(GetGValue(color)),
                  edoptbas_local::SnapComponent(GetBValue(color))};
  // Level 0xC0 is kept only as a grey. A single one rises to 0xFF: (200, 20, 20) becomes (0xC0, 0,
  // 0) and then pure red. Two make the whole colour light grey: (200, 200, 90) ends as (0xC0,
  // 0xC0, 0xC0).
  int greys = static_cast<int>(std::count(c, c + 3, 0xC0));
  if (greys == 1) {
    for (uint8_t& v : c)
      if (v == 0xC0) v = 0xFF;
  } else if (greys == 2) {
    c[0] = c[1] = c[2] = 0xC0;
  }
  return RGB(c[0], c[1], c[2]);
}

int CompareColorItems(COLORREF a, COLORREF b) {
  if (a == b) return 0;
  if (a == kColorNone) return -1;
  if (b == kColorNone) return 1;
  int sumA = GetRValue(a) + GetGValue(a) + GetBValue(a);
  int sumB = GetRValue(b) + GetGValue(b) + GetBValue(b);
  // Darker colours come first, by the sum of the components, and kColorNone before them all. On
  // equal sums more blue wins, then more green, so the pure colours sort as blue, green, red.
  if (sumA != sumB) return sumA < sumB ? -1 : 1;
  if (GetBValue(a) != GetBValue(b)) return GetBValue(a) > GetBValue(b) ? -1 : 1;
  if (GetGValue(a) != GetGValue(b)) return GetGValue(a) > GetGValue(b) ? -1 : 1;
  return GetRValue(a) > GetRValue(b) ? -1 : 1;
}

// The colour itself is passed in place of a string pointer, so the combo has to be owner-drawn
// without CBS_HASSTRINGS. CB_GETITEMDATA then returns the colour.
void cColorComboBox::AddColor(COLORREF color) { SendMessageA(m_combo, CB_ADDSTRING, 0, static_cast<LPARAM>(color)); }

void cColorComboBox::FillStandardColors() {
  for (COLORREF c : edoptbas_local::kStandardColors) AddColor(c);
}

bool cColorComboBox::SelectColor(COLORREF color) {
  // kColorNone is a marker and not a colour, so snapping would turn it into something the search
  // cannot match.
  if (color != kColorNone) color = SnapColor(color);
  int count = static_cast<int>(SendMessageA(m_combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (static_cast<COLORREF>(SendMessageA(m_combo, CB_GETITEMDATA, i, 0)) == color) {
      SendMessageA(m_combo, CB_SETCURSEL, i, 0);
      return true;
    }
  }
  // A colour that is not in the list leaves the former selection in place.
  return false;
}

LONG cColorComboBox::GetSelectedColor() const {
  LRESULT sel = SendMessageA(m_combo, CB_GETCURSEL, 0, 0);
  if (sel < 0) return -1;
  return static_cast<LONG>(SendMessageA(m_combo, CB_GETITEMDATA, sel, 0));
}

void cColorComboBox::DrawItem(const DRAWITEMSTRUCT* item) {
  // An empty combo asks for item -1, for which there is nothing to draw.
  if (static_cast<int>(item->itemID) < 0) return;
  RECT r = item->rcItem;
  COLORREF d = static_cast<COLORREF>(item->itemData);
  HDC dc = item->hDC;
  if (d == kColorNone) {
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, 0x000000);
    SetBkColor(dc, 0xFFFFFF);
    const char text[] = "(none)";
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, 6, &extent);
    int x = (r.left + r.right) / 2 - extent.cx / 2;
    int y = (r.top + r.bottom) / 2 - extent.cy / 2;
    TextOutA(dc, x, y, text, 6);
  } else if (item->itemAction & ODA_DRAWENTIRE) {
    HBRUSH brush = CreateSolidBrush(d);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // The "(none)" entry is painted whole on each request and has no selection frame.
  if (d == kColorNone) return;
  bool full = (item->itemAction & ODA_DRAWENTIRE) != 0;
  bool selChange = (item->itemAction & ODA_SELECT) != 0;
  if ((item->itemState & ODS_SELECTED) && (full || selChange)) {
    // The frame takes the inverse colour to stand out from the fill: red (255, 0, 0) gets a cyan
    // frame (0, 255, 255).
    HBRUSH frame = CreateSolidBrush(RGB(255 - GetRValue(d), 255 - GetGValue(d), 255 - GetBValue(d)));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
  } else if (!(item->itemState & ODS_SELECTED) && selChange) {
    // Losing the selection redraws only the frame, in the item's own colour, which wipes it out
    // without a new fill.
    HBRUSH frame = CreateSolidBrush(d);
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
  }
}

// ---- the font list ----

namespace edoptbas_local {
// A name's position is also the font kind: Fill selects by kind and GetSelected hands the position
// back as the kind. The order must therefore follow the kinds of cFontDesc.
const char* const kFontNames[cFontComboBox::kCustomIndex] = {"Vantorix Tiny",  "Vantorix Small", "Vantorix Medium",
                                                            "Vantorix Large", "Vantorix Huge",  "System Fixed",
                                                            "System ANSI",    "System OEM"};
}  // namespace edoptbas_local

void cFontComboBox::Fill(const cFontDesc* current) {
  SendMessageA(m_combo, CB_RESETCONTENT, 0, 0);
  for (const char* name : edoptbas_local::kFontNames) SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  int kind = current ? current->GetKind() : -1;
  // Without a font, or with a kind outside the fixed names, entry 1 is selected. A named font with
  // a face then replaces that choice through SetCustom.
  SendMessageA(m_combo, CB_SETCURSEL, kind >= 0 && kind < kCustomIndex ? kind : 1, 0);
  if (current && kind == cFontDesc::kNamed) {
    cStr face;
    current->GetFace(face);
    if (!face.IsEmpty()) SetCustom(current);
  }
}

bool PickCustomFont(HWND owner, cFontDesc& font, int smallest, int largest) {
  // The logical font of the current font for the screen (TrueType precision, proof quality).
  LOGFONTA lf{};
  FontDescToScreen(font, &lf);
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  cFontPickDialog dialog(lf, CF_SCREENFONTS | CF_ANSIONLY | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST, nullptr, owner);
  dialog.SetSizeLimits(smallest, largest);
  if (dialog.DoModal() != IDOK) return false;
  cFontDesc chosen;
  FontDescFromLogFont(chosen, dialog.LogFont());
  // A point size reported by the dialog overrides the one derived from the logical font. The
  // caller's font is assigned only after OK, so a cancel leaves it unchanged.
  if (dialog.PointSize() > 0) chosen.SetSize(dialog.PointSize());
  font = chosen;
  return true;
}

void cFontComboBox::SetCustom(const cFontDesc* font) {
  if (font && font->GetKind() == cFontDesc::kNamed) {
    // The former custom entry goes first, so there is at most one and the new one lands at
    // kCustomIndex. This needs a combo that does not sort.
    if (SendMessageA(m_combo, CB_GETCOUNT, 0, 0) > kCustomIndex) SendMessageA(m_combo, CB_DELETESTRING, kCustomIndex, 0);
    m_custom = *font;
    cStr face;
    font->GetFace(face);
    SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(face)));
    SendMessageA(m_combo, CB_SETCURSEL, kCustomIndex, 0);
  } else if (SendMessageA(m_combo, CB_GETCOUNT, 0, 0) > kCustomIndex) {
    SendMessageA(m_combo, CB_DELETESTRING, kCustomIndex, 0);
  }
}

bool cFontComboBox::GetSelected(cFontDesc* font) const {
  LRESULT sel = SendMessageA(m_combo, CB_GETCURSEL, 0, 0);
  // Without a selection the caller's font is not touched.
  if (sel < 0) return false;
  if (sel == kCustomIndex) {
    *font = m_custom;
  } else {
    font->Set(static_cast<int32_t>(sel), "", 10, 0, 0);
  }
  return true;
}

// ---- the tab strip ----

int cTabStrip::IndexOf(const cTabButton* tab) const {
  for (size_t i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i] == tab) return static_cast<int>(i);
  return -1;
}

void cTabStrip::AddTab(cTabButton* tab) {
  // The order of these calls sets the order on screen and decides which tabs are neighbours.
  if (!tab) return;
  m_tabs.push_back(tab);
  tab->SetStrip(this);
}

void cTabStrip::Layout(POINT point) {
  int x = point.x;
  for (cTabButton* tab : m_tabs) {
    RECT r = edoptbas_local::ParentRect(tab->Window());
    int w = r.right - r.left, h = r.bottom - r.top;
    // The point marks the bottom left corner of the strip. With (10, 40) and tabs 60 and 50 wide
    // and 20 high, the tabs start at x 10 and 70, both with top 20. A widened tab would push the
    // later ones 4 pixels right.
    SetWindowPos(tab->Window(), nullptr, x, point.y - h, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    x += w;
  }
}

void cTabStrip::SelectById(int controlId) {
  for (size_t i = 0; i < m_tabs.size(); ++i) {
    if (m_tabs[i]->ControlId() == controlId) {
      m_current = static_cast<int>(i);
      // Nothing is painted and no former tab is narrowed here, unlike in Select.
      m_tabs[i]->Widen(true);
      return;
    }
  }
}

void cTabStrip::Select(cTabButton* tab) {
  if (IsCurrent(tab)) return;
  int index = IndexOf(tab);
  if (index < 0) return;
  int former = m_current;
  // Set before any painting, because the paint code asks the strip which tab is current and which
  // ones are its neighbours.
  m_current = index;
  if (former >= 0 && former < static_cast<int>(m_tabs.size())) {
    cTabButton* old = m_tabs[former];
    // The old tab is narrowed first, so that EraseGap below works from its normal rectangle.
    old->Widen(false);
    old->PaintNormal(nullptr);
    if (former == 0)
      EraseGap(true);
    else if (former == static_cast<int>(m_tabs.size()) - 1)
      EraseGap(false);
    // The old tab had covered two pixels of each neighbour, so these are repainted, except the one
    // about to become current. Going from tab 0 to tab 2 repaints tab 1 here.
    if (former > 0 && former - 1 != index) m_tabs[former - 1]->PaintNormal(nullptr);
    if (former + 1 < static_cast<int>(m_tabs.size()) && former + 1 != index) m_tabs[former + 1]->PaintNormal(nullptr);
  }
  tab->Widen(true);
  tab->PaintCurrent(nullptr);
}

bool cTabStrip::IsCurrent(const cTabButton* tab) const {
  return !m_tabs.empty() && m_current < static_cast<int>(m_tabs.size()) && m_tabs[m_current] == tab;
}

bool cTabStrip::IsFirst(const cTabButton* tab) const { return !m_tabs.empty() && m_tabs[0] == tab; }

int cTabStrip::Relation(const cTabButton* tab) const {
  int index = IndexOf(tab);
  // An unknown tab has to leave here: its index -1 would otherwise equal m_current - 1 when the
  // first tab is current.
  if (index < 0) return 0;
  if (index == m_current - 1) return 1;
  if (index == m_current + 1) return -1;
  return 0;
}

bool cTabStrip::GetCurrentRect(RECT* rect) const {
  cTabButton* tab = Current();
  if (!tab) return false;
  *rect = edoptbas_local::ParentRect(tab->Window());
  return true;
}

cTabButton* cTabStrip::Current() const { return At(static_cast<size_t>(m_current)); }
cTabButton* cTabStrip::Previous() const { return m_current > 0 ? At(static_cast<size_t>(m_current - 1)) : nullptr; }
cTabButton* cTabStrip::Next() const { return At(static_cast<size_t>(m_current + 1)); }

void cTabStrip::EraseGap(bool atStart) {
  if (m_tabs.empty() || !m_owner) return;
  RECT tab = edoptbas_local::ParentRect((atStart ? m_tabs.front() : m_tabs.back())->Window());
  // Covers the two pixels by which a widened end tab reached past the strip, where no neighbour
  // repaints them. The rectangle is in the coordinates of the tabs' parent, so m_owner must be
  // that parent.
  RECT gap = atStart ? RECT{tab.left - 2, tab.top, tab.left, tab.bottom} : RECT{tab.right, tab.top, tab.right + 2, tab.bottom};
  HDC dc = GetDC(m_owner);
  HBRUSH face = CreateSolidBrush(kTabFaceColor);
  FillRect(dc, &gap, face);
  DeleteObject(face);
  ReleaseDC(m_owner, dc);
}

// ---- the tab buttons ----

cTabButton::cTabButton()
    : m_normalFont(edoptbas_local::TabFont(false)),
      m_currentFont(edoptbas_local::TabFont(true)),
      m_faceBrush(CreateSolidBrush(kTabFaceColor)),
      m_highlightPen(CreatePen(PS_SOLID, 0, 0xFFFFFF)),
      m_shadowPen(CreatePen(PS_SOLID, 0, 0x808080)) {}

cTabButton::~cTabButton() {
  // The window may already be gone. If it still lives, it gets its own procedure back before the
  // object disappears, so later messages do not reach a dead pointer.
  if (m_hwnd && IsWindow(m_hwnd)) {
    SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_baseProc));
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
  }
  DeleteObject(m_normalFont);
  DeleteObject(m_currentFont);
  DeleteObject(m_faceBrush);
  DeleteObject(m_highlightPen);
  DeleteObject(m_shadowPen);
}

void cTabButton::Subclass(HWND button) {
  m_hwnd = button;
  // The pointer is stored before the procedure is swapped, so Proc finds its object from the first
  // message on. The button's user data belongs to this class from then on.
  SetWindowLongPtrA(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_baseProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

LRESULT CALLBACK cTabButton::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<cTabButton*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (self->m_strip) {
        // Selecting comes before the focus change: the old tab then gets WM_KILLFOCUS when it is
        // no longer current and paints itself as normal. The parent is told last, when the strip
        // is up to date.
        self->m_strip->Select(self);
        SetFocus(hwnd);
        SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), 0), reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, since Paint fills the button itself and a separate erase
      // would flicker.
      return 1;
    case WM_SETFOCUS:
      self->PaintCurrent(nullptr);
      return 0;
    case WM_KILLFOCUS:
      if (self->m_strip && self->m_strip->IsCurrent(self))
        self->PaintCurrent(nullptr);
      else
        self->PaintNormal(nullptr);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_BUTTON;
    default:
      break;
  }
  return CallWindowProcA(self->m_baseProc, hwnd, msg, wp, lp);
}

void cTabButton::DrawItem(const DRAWITEMSTRUCT* item) {
  // Focus changes are painted from Proc, so only requests for the whole item are served here.
  if ((item->itemAction & ODA_DRAWENTIRE) && m_strip) Paint(item->hDC, m_strip->IsCurrent(this));
}

void cTabButton::Widen(bool wider) {
  RECT r = edoptbas_local::ParentRect(m_hwnd);
  // The tab grows by two pixels on each side: left 70 and width 50 become 68 and 54. Narrowing
  // undoes exactly this, so the calls have to come in pairs or the tab drifts.
  int dx = wider ? -2 : 2, dw = wider ? 4 : -4;
  SetWindowPos(m_hwnd, nullptr, r.left + dx, r.top, r.right - r.left + dw, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  LONG style = GetWindowLongA(m_hwnd, GWL_STYLE);
  // Only a widened tab keeps WS_TABSTOP, so the Tab key stops at the current tab and passes over
  // the narrowed ones.
  SetWindowLongA(m_hwnd, GWL_STYLE, wider ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
}

void cTabButton::Paint(HDC given, bool selected) {
  if (!m_strip || !m_hwnd) return;
  using edoptbas_local::Line;
  HDC dc = given ? given : GetDC(m_hwnd);
  HDC parentDc = GetDC(GetParent(m_hwnd));
  COLORREF textColor = GetTextColor(parentDc);
  ReleaseDC(GetParent(m_hwnd), parentDc);
  // Saves the clip region, the colours and the selected objects, so that one RestoreDC at the end
  // puts all of them back.
  int saved = SaveDC(dc);
  RECT r{};
  GetClientRect(m_hwnd, &r);
  // The two pixels that the widened current tab covers stay untouched.
  if (!selected) {
    int relation = m_strip->Relation(this);
    if (relation == -1) IntersectClipRect(dc, r.left + 2, r.top, r.right, r.bottom);
    if (relation == 1) IntersectClipRect(dc, r.left, r.top, r.right - 2, r.bottom);
  }
  FillRect(dc, &r, m_faceBrush);
  r.right -= 1;
  // Other tabs start two pixels lower, which makes the current one look raised.
  if (!selected) r.top += 2;
  SelectObject(dc, m_highlightPen);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top + 3);
  LineTo(dc, r.left + 2, r.top + 1);
  LineTo(dc, r.right - 1, r.top + 1);
  SelectObject(dc, m_shadowPen);
  Line(dc, r.right - 1, r.top + 3, r.right - 1, r.bottom + 1);
  SetPixel(dc, r.right - 1, r.top + 2, 0x000000);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  Line(dc, r.right, r.top + 3, r.right, r.bottom + 1);
  RECT t{r.left + 1, r.top + 3, r.right - 1, r.bottom - 1};
  HPEN facePen = CreatePen(PS_SOLID, 0, kTabFaceColor);
  SelectObject(dc, selected ? facePen : m_highlightPen);
  Line(dc, r.right - 1, r.bottom, r.left, r.bottom);
  SelectObject(dc, selected ? m_currentFont : m_normalFont);
  char text[64] = {};
  // Captions are cut to 63 characters by the buffer.
  int length = GetWindowTextA(m_hwnd, text, sizeof text);
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, length, &extent);
  // The text is aligned on its baseline, so half the text height is added to the middle. A normal
  // tab 20 high has t from 5 to 19; with a text height of 13 this gives 5 + 7 + 6 - 1 = 17.
  int y = t.top + (t.bottom - t.top) / 2 + extent.cy / 2 - 1;
  if (selected) y -= 2;
  if (selected && !m_strip->IsFirst(this)) {
    SelectObject(dc, facePen);
    Line(dc, r.left - 1, r.bottom - 1, r.left - 1, r.top + 1);
  }
  SetTextColor(dc, textColor);
  SetBkColor(dc, kTabFaceColor);
  SetBkMode(dc, OPAQUE);
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  ExtTextOutA(dc, (t.left + t.right) / 2, y, ETO_CLIPPED | ETO_OPAQUE, &t, text, static_cast<UINT>(length), nullptr);
  if (GetFocus() == m_hwnd) {
    RECT f{t.left + 2, t.top + 1, t.right - 2, t.bottom - 1};
    // DrawFocusRect inverts pixels and a second call would erase the frame; the opaque text output
    // just before gives it a fresh ground.
    DrawFocusRect(dc, &f);
  }
  // Has to precede the deletion of facePen, because a pen still selected into a DC must not be
  // deleted.
  RestoreDC(dc, saved);
  DeleteObject(facePen);
  if (!given) ReleaseDC(m_hwnd, dc);
}

// ---- data exchange of the pages ----

std::string LoadOptionString(UINT id) {
  char text[512] = {};
  int n = LoadStringA(pf::ThisModule(), id, text, sizeof text);
  // A string missing from the resources gives an empty result, which the field readers replace by
  // a built-in English text.
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

int OptionMessageBox(HWND owner, const char* text, UINT type) {
  // With an application object its own box is used and the owner is ignored.
  if (cBrowserApp* app = TheBrowserApp()) return app->DoMessageBox(text, type, 0);
  return MessageBoxA(owner, text, nullptr, type);
}

std::string GetFieldText(HWND dlg, int id) {
  HWND field = GetDlgItem(dlg, id);
  int length = field ? GetWindowTextLengthA(field) : 0;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (field) GetWindowTextA(field, text.data(), length + 1);
  // The reported length may exceed the text actually copied, so the string is cut at its
  // terminator. A missing control gives an empty string.
  text.resize(strlen(text.c_str()));
  return text;
}

void SetCheckBox(HWND dlg, int id, int32_t on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
// A mixed box counts as not checked.
int32_t GetCheckBox(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0; }

namespace edoptbas_local {

// The number of a field's text: blanks around it allowed, a sign only when `allowSign`.
bool ParseWhole(const std::string& text, bool allowSign, long long* out) {
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  bool negative = false;
  if (i < n && allowSign && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Reached with nothing left for empty text, blanks alone or a lone sign, all of which are
  // refused.
  if (i == n) return false;
  long long value = 0;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so the value cannot overflow however long the text is. Larger
    // numbers fail here as not an integer, before the caller's range test.
    if (value > 0xFFFFFFFFLL) return false;
  }
  *out = negative ? -value : value;
  return true;
}

void RefuseField(HWND dlg, int id, const std::string& message) {
  OptionMessageBox(dlg, message.c_str(), MB_OK | MB_ICONEXCLAMATION);
  HWND field = GetDlgItem(dlg, id);
  // The focus is set after the message box has closed, and selecting all the text lets the next
  // key replace the wrong entry.
  SetFocus(field);
  SendMessageA(field, EM_SETSEL, 0, -1);
}

std::string NotAnInteger() {
  std::string text = LoadOptionString(61712);
  return text.empty() ? "Please enter an integer." : text;
}

}  // namespace edoptbas_local

bool GetIntField(HWND dlg, int id, int32_t lo, int32_t hi, int32_t* out) {
  long long value = 0;
  if (!edoptbas_local::ParseWhole(GetFieldText(dlg, id), true, &value)) {
    edoptbas_local::RefuseField(dlg, id, edoptbas_local::NotAnInteger());
    return false;
  }
  // Compared as long long before narrowing, so 3000000000 is refused for its range and does not
  // wrap to a negative number.
  if (value < lo || value > hi) {
    std::string text = LoadOptionString(61714);
    if (text.empty()) text = "Please enter an integer between %1 and %2.";
    // Puts the bounds into the message: with 1 and 16 the built-in text ends in "between 1 and
    // 16." A translated text may have the marks in either order or leave one out.
    for (auto [mark, bound] : {std::pair<const char*, int32_t>{"%1", lo}, {"%2", hi}}) {
      size_t at = text.find(mark);
      if (at != std::string::npos) text.replace(at, 2, std::to_string(bound));
    }
    edoptbas_local::RefuseField(dlg, id, text);
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

bool GetUnsignedField(HWND dlg, int id, uint32_t* out) {
  long long value = 0;
  // Signs are not allowed, so "-1" is refused. ParseWhole stops at 0xFFFFFFFF, so the cast below
  // loses nothing and no range test is needed.
  if (!edoptbas_local::ParseWhole(GetFieldText(dlg, id), false, &value)) {
    edoptbas_local::RefuseField(dlg, id, edoptbas_local::NotAnInteger());
    return false;
  }
  *out = static_cast<uint32_t>(value);
  return true;
}
