// The colour dialog: 48 basic colours, 16 custom colours, and (opened full) a hue and saturation
// field, a luminosity bar and the colour as hue/saturation/luminosity and red/green/blue numbers.
//
// Rules:
//  - The template's COLOR_BOX1, COLOR_CUSTOM1, COLOR_RAINBOW, COLOR_LUMSCROLL and COLOR_CURRENT
//    controls are hidden and only give the places the dialog paints and takes clicks in.
//  - Hue runs 0-239, saturation and luminosity 0-240, as the numbers the user types.
//  - OK asks the hook through "commdlg_ColorOK" (non-zero: stay open); "commdlg_SetRGBColor" sent
//    to the dialog with a colour in lParam makes it the current one.

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "comdlg_ids.h"
#include "comdlg_internal.h"

namespace pf::comdlg {
namespace {

// Runs the modal colour dialog. RunColorDialog checks the caller's record, picks a template and
// hands a ColorDialog on its own stack to ColorDialogProc, which keeps it attached to the window
// until WM_NCDESTROY. Clicks, drags and typed numbers all end in SetColor, which stores the
// colour, refreshes the edits and asks for a repaint. Colours are worked on in copies, and this
// code writes them to the caller's record on OK alone.
constexpr COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};
// 8 by 6 must match the 48 entries of kBasic, and 8 by 2 the 16 custom colours, since cell indexes
// go straight into those arrays.
constexpr int kBasicColumns = 8, kBasicRows = 6, kCustomRows = 2;
// Hue is a circle of 240 steps, so 240 would be 0 again and the top value is 239. Saturation and
// luminosity are plain scales that include 240.
constexpr int kHueMax = 239, kSatMax = 240, kLumMax = 240;

// current and hue, sat, lum describe the same colour but are stored side by side, because RGB
// cannot give back every HSL triple: black has no hue or saturation of its own.
struct ColorDialog {
  CHOOSECOLORA* cc = nullptr;
  Hook hook = nullptr;
  HWND dlg = nullptr;
  COLORREF current = 0;
  COLORREF custom[16] = {};
  // -1 means that no basic colour is marked.
  int basicSel = -1;
  // The custom cell that the next COLOR_ADD fills, 0 to 15.
  int customSel = 0;
  int hue = 0, sat = 0, lum = 0;
  bool full = false;
  bool updating = false;  // the edits are being set by the dialog
  int tracking = 0;       // 1: the hue field, 2: the luminosity bar
  // Made at the first full painting and kept until WM_NCDESTROY.
  HBITMAP rainbow = nullptr;
};

// ---- Colour models ------------------------------------------------------------------------

int HueToValue(int n1, int n2, int hue) {
  // n1, n2 and the result on a 0-240 scale; hue on 0-239.
  if (hue < 0) hue += kHueMax + 1;
  // One turn is enough, because HslToRgb passes a hue moved by at most 80 steps either way.
  if (hue > kHueMax) hue -= kHueMax + 1;
  // The first 40 steps climb from n1 to n2, and adding 20 before dividing by 40 rounds. With n1 0,
  // n2 240 and hue 20 this is (4800 + 20) / 40 = 120. The value then stays at n2 up to step 120,
  // falls until step 160 and rests at n1.
  if (hue < (kHueMax + 1) / 6) return n1 + ((n2 - n1) * hue + (kHueMax + 1) / 12) / ((kHueMax + 1) / 6);
  if (hue < (kHueMax + 1) / 2) return n2;
  if (hue < ((kHueMax + 1) * 2) / 3)
    return n1 + ((n2 - n1) * (((kHueMax + 1) * 2) / 3 - hue) + (kHueMax + 1) / 12) / ((kHueMax + 1) / 6);
  return n1;
}

// The three channels read the same curve a third of the circle (80 steps) apart. For hue 0,
// saturation 240, luminosity 120, m2 is 240 and m1 is 0; red reads step 80 and gets 240, green
// reads step 0 and blue step 160, both getting 0. The result is RGB(255, 0, 0).
COLORREF HslToRgb(int hue, int sat, int lum) {
  int r, g, b;
  if (sat == 0) {
    r = g = b = (lum * 255) / kLumMax;
  } else {
    int m2 = lum <= kLumMax / 2 ? (lum * (kSatMax + sat) + kSatMax / 2) / kSatMax
                                : lum + sat - ((lum * sat) + kSatMax / 2) / kSatMax;
    int m1 = 2 * lum - m2;
    r = (HueToValue(m1, m2, hue + (kHueMax + 1) / 3) * 255 + kLumMax / 2) / kLumMax;
    g = (HueToValue(m1, m2, hue) * 255 + kLumMax / 2) / kLumMax;
    b = (HueToValue(m1, m2, hue - (kHueMax + 1) / 3) * 255 + kLumMax / 2) / kLumMax;
  }
  // ColorFromHsl passes its numbers on unlimited, and RGB keeps just the low byte of a channel, so
  // a value out of range would wrap without this.
  auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
  return RGB(clamp(r), clamp(g), clamp(b));
}

void RgbToHsl(COLORREF c, int& hue, int& sat, int& lum) {
  double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2, s = 0, h = 0;
  // A grey has no spread between the channels; skipping it leaves hue and saturation at 0 and
  // avoids dividing by zero for black and white.
  if (mx != mn) {
    double d = mx - mn;
    s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // h counts sixths of the circle, starting at 0, 2 or 4 for red, green or blue as the largest
    // channel. Pure blue gives 4 / 6, which is hue 160.
    if (mx == r)
      h = (g - b) / d;
    else if (mx == g)
      h = 2 + (b - r) / d;
    else
      h = 4 + (r - g) / d;
    h /= 6;
    // Reds that lean to blue come out negative and move up a full turn: RGB(255, 0, 128) gives
    // about -0.084, then 0.916, which is hue 220.
    if (h < 0) h += 1;
  }
  // Rounding can reach 240, which is the same hue as 0. RGB(255, 0, 1) comes to about 239.84,
  // rounds to 240, and the remainder makes it 0.
  hue = static_cast<int>(std::lround(h * (kHueMax + 1))) % (kHueMax + 1);
  sat = static_cast<int>(std::lround(s * kSatMax));
  lum = static_cast<int>(std::lround(l * kLumMax));
}

// ---- Places -------------------------------------------------------------------------------

RECT Place(HWND dlg, int id) {
  // A hidden control still has its rectangle, which is moved from screen to client coordinates as
  // two points. A control absent from the template gives an empty rectangle, which no click can
  // hit.
  RECT r{};
  if (HWND item = GetDlgItem(dlg, id)) {
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

RECT Cell(const RECT& area, int columns, int rows, int index) {
  // Whole-pixel cells, less a margin of 2 on each side. In an area 100 wide with 8 columns w is
  // 12, so cell 1 runs from 14 to 22 and the last 4 pixels stay unused.
  int w = (area.right - area.left) / columns, h = (area.bottom - area.top) / rows;
  int col = index % columns, row = index / columns;
  RECT r{area.left + col * w + 2, area.top + row * h + 2, area.left + (col + 1) * w - 2, area.top + (row + 1) * h - 2};
  return r;
}

// The counterpart of Cell, except that the margins count as part of the cell.
int CellAt(const RECT& area, int columns, int rows, POINT p) {
  if (!PtInRect(&area, p)) return -1;
  int w = (area.right - area.left) / columns, h = (area.bottom - area.top) / rows;
  // An area smaller than its grid would otherwise cause a division by zero.
  if (w <= 0 || h <= 0) return -1;
  int col = (p.x - area.left) / w, row = (p.y - area.top) / h;
  // Points in the strip left over by the division are refused: 97 in an area 100 wide gives column
  // 8, which does not exist.
  if (col >= columns || row >= rows) return -1;
  return row * columns + col;
}

// ---- State changes ------------------------------------------------------------------------

void SetNumber(ColorDialog& s, int id, int v) { SetDlgItemInt(s.dlg, id, static_cast<UINT>(v), FALSE); }

void ShowNumbers(ColorDialog& s) {
  // Setting an edit's text sends EN_CHANGE at once. The flag makes OnNumberChanged ignore it, so
  // numbers written by the dialog are not taken for typing.
  s.updating = true;
  SetNumber(s, COLOR_HUE, s.hue);
  SetNumber(s, COLOR_SAT, s.sat);
  SetNumber(s, COLOR_LUM, s.lum);
  SetNumber(s, COLOR_RED, GetRValue(s.current));
  SetNumber(s, COLOR_GREEN, GetGValue(s.current));
  SetNumber(s, COLOR_BLUE, GetBValue(s.current));
  s.updating = false;
}

void SetColor(ColorDialog& s, COLORREF c, bool fromHsl = false) {
  s.current = c & 0x00FFFFFF;
  // When the colour was made from HSL, the numbers are kept as chosen. Computing them back would
  // lose them: dragging luminosity to 0 gives black, and hue and saturation would drop to 0.
  if (!fromHsl) RgbToHsl(s.current, s.hue, s.sat, s.lum);
  ShowNumbers(s);
  // No erase is asked for, because painting covers its own areas and this runs at each step of a
  // drag.
  InvalidateRect(s.dlg, nullptr, FALSE);
}

void SetHsl(ColorDialog& s, int hue, int sat, int lum) {
  // Limited before converting, and ShowNumbers writes the result back, so a typed hue of 999
  // becomes 239 in the edit too.
  s.hue = std::clamp(hue, 0, kHueMax);
  s.sat = std::clamp(sat, 0, kSatMax);
  s.lum = std::clamp(lum, 0, kLumMax);
  SetColor(s, HslToRgb(s.hue, s.sat, s.lum), true);
}

// Makes the dialog's client area `duWidth` dialog units wide (the frame stays as it is).
void SetClientWidth(ColorDialog& s, int duWidth) {
  // Dialog units depend on the dialog's font, so MapDialogRect turns them into pixels. The
  // difference between window and client width is then added for the frame.
  RECT units{0, 0, duWidth, 0};
  MapDialogRect(s.dlg, &units);
  RECT win{}, client{};
  GetWindowRect(s.dlg, &win);
  GetClientRect(s.dlg, &client);
  int frame = (win.right - win.left) - (client.right - client.left);
  SetWindowPos(s.dlg, nullptr, 0, 0, units.right + frame, win.bottom - win.top, SWP_NOMOVE | SWP_NOZORDER);
}

// The mix button is disabled because the dialog does not fold up again once it is full. The
// numbers are enabled here since Collapse turned them off.
void OpenFull(ColorDialog& s) {
  s.full = true;
  SetClientWidth(s, 298);
  EnableWindow(GetDlgItem(s.dlg, COLOR_MIX), FALSE);
  for (int id : {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_ADD})
    EnableWindow(GetDlgItem(s.dlg, id), TRUE);
  InvalidateRect(s.dlg, nullptr, TRUE);
}

// The controls beyond the narrowed edge are disabled as well, or the Tab key could still move to
// edits that cannot be seen. full is already false when Init calls this.
void Collapse(ColorDialog& s) {
  SetClientWidth(s, 150);
  for (int id : {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_ADD})
    EnableWindow(GetDlgItem(s.dlg, id), FALSE);
}

// ---- Painting -----------------------------------------------------------------------------

void PaintCell(HDC dc, RECT r, COLORREF c, bool selected) {
  // The edge takes 2 pixels, which the fill leaves free. The selection frame lies 2 pixels outside
  // r, in the margin that Cell keeps.
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  RECT in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &in, b);
  DeleteObject(b);
  if (selected) {
    RECT f{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    FrameRect(dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

HBITMAP MakeRainbow(HDC dc, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes row 0 the top one, matching the y used below.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) return bmp;
  auto* px = static_cast<DWORD*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Hue grows to the right and saturation falls from 240 at the top to 0 at the bottom, at
      // luminosity 120. The max keeps a bitmap one pixel wide or high from dividing by zero.
      COLORREF c = HslToRgb(x * kHueMax / std::max(1, w - 1), kSatMax - y * kSatMax / std::max(1, h - 1), kLumMax / 2);
      // A 32-bit DIB pixel has red in bits 16 to 23, where a COLORREF has blue, so the channels
      // are put in place one by one.
      px[y * w + x] = (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
    }
  return bmp;
}

void Paint(ColorDialog& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(s.dlg, &ps);
  RECT basic = Place(s.dlg, COLOR_BOX1);
  for (int i = 0; i < 48; ++i) PaintCell(dc, Cell(basic, kBasicColumns, kBasicRows, i), kBasic[i], i == s.basicSel);
  RECT custom = Place(s.dlg, COLOR_CUSTOM1);
  for (int i = 0; i < 16; ++i) PaintCell(dc, Cell(custom, kBasicColumns, kCustomRows, i), s.custom[i], i == s.customSel);
  if (s.full) {
    RECT rb = Place(s.dlg, COLOR_RAINBOW);
    int w = rb.right - rb.left, h = rb.bottom - rb.top;
    // The field does not depend on the current colour, so one bitmap serves all later paintings.
    if (!s.rainbow && w > 0 && h > 0) s.rainbow = MakeRainbow(dc, w, h);
    if (s.rainbow) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, s.rainbow);
      BitBlt(dc, rb.left, rb.top, w, h, mem, 0, 0, SRCCOPY);
      // The bitmap has to be out of the memory DC before it can be deleted later on.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    // The cross at the current hue and saturation.
    int cx = rb.left + s.hue * (w - 1) / kHueMax, cy = rb.top + (kSatMax - s.sat) * (h - 1) / kSatMax;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // LineTo leaves out its end point, so each arm is 4 pixels long and the middle stays open to
    // show the colour underneath.
    MoveToEx(dc, cx - 6, cy, nullptr);
    LineTo(dc, cx - 2, cy);
    MoveToEx(dc, cx + 3, cy, nullptr);
    LineTo(dc, cx + 7, cy);
    MoveToEx(dc, cx, cy - 6, nullptr);
    LineTo(dc, cx, cy - 2);
    MoveToEx(dc, cx, cy + 3, nullptr);
    LineTo(dc, cx, cy + 7);
    // The luminosity bar for this hue and saturation, and its arrow.
    RECT lb = Place(s.dlg, COLOR_LUMSCROLL);
    int lh = lb.bottom - lb.top;
    for (int y = 0; y < lh; ++y) {
      HBRUSH b = CreateSolidBrush(HslToRgb(s.hue, s.sat, kLumMax - y * kLumMax / std::max(1, lh - 1)));
      RECT row{lb.left, lb.top + y, lb.right, lb.top + y + 1};
      FillRect(dc, &row, b);
      DeleteObject(b);
    }
    RECT arrowArea{lb.right + 1, lb.top - 4, lb.right + 9, lb.bottom + 4};
    // The arrow's strip is cleared by hand, since SetColor repaints without erasing and old arrows
    // would remain.
    FillRect(dc, &arrowArea, GetSysColorBrush(COLOR_BTNFACE));
    // The inverse of the mapping in TrackPoint: luminosity 240 is the top row and 0 the bottom
    // one.
    int ay = lb.top + (kLumMax - s.lum) * (lh - 1) / kLumMax;
    // Five columns, 1, 3, 5, 7 and 9 pixels high, form an arrow pointing left at the bar. At
    // either end it reaches 4 pixels past the bar, which the cleared strip allows for.
    for (int i = 0; i < 5; ++i) {
      MoveToEx(dc, lb.right + 2 + i, ay - i, nullptr);
      LineTo(dc, lb.right + 2 + i, ay + i + 1);
    }
    SelectObject(dc, oldPen);
    RECT cur = Place(s.dlg, COLOR_CURRENT);
    DrawEdge(dc, &cur, EDGE_SUNKEN, BF_RECT);
    RECT in{cur.left + 2, cur.top + 2, cur.right - 2, cur.bottom - 2};
    HBRUSH b = CreateSolidBrush(s.current);
    FillRect(dc, &in, b);
    DeleteObject(b);
  }
  EndPaint(s.dlg, &ps);
}

// ---- Input --------------------------------------------------------------------------------

void TrackPoint(ColorDialog& s, POINT p) {
  if (s.tracking == 1) {
    RECT rb = Place(s.dlg, COLOR_RAINBOW);
    int w = std::max(1, static_cast<int>(rb.right - rb.left - 1)), h = std::max(1, static_cast<int>(rb.bottom - rb.top - 1));
    // A drag that leaves the field sticks to its nearest edge. In a field 101 pixels wide w is
    // 100, so x 50 gives hue 50 * 239 / 100 = 119.
    int x = std::clamp(static_cast<int>(p.x - rb.left), 0, w), y = std::clamp(static_cast<int>(p.y - rb.top), 0, h);
    SetHsl(s, x * kHueMax / w, kSatMax - y * kSatMax / h, s.lum);
  } else if (s.tracking == 2) {
    RECT lb = Place(s.dlg, COLOR_LUMSCROLL);
    int h = std::max(1, static_cast<int>(lb.bottom - lb.top - 1));
    int y = std::clamp(static_cast<int>(p.y - lb.top), 0, h);
    SetHsl(s, s.hue, s.sat, kLumMax - y * kLumMax / h);
  }
}

void OnClick(ColorDialog& s, POINT p) {
  int i = CellAt(Place(s.dlg, COLOR_BOX1), kBasicColumns, kBasicRows, p);
  if (i >= 0) {
    s.basicSel = i;
    SetColor(s, kBasic[i]);
    return;
  }
  i = CellAt(Place(s.dlg, COLOR_CUSTOM1), kBasicColumns, kCustomRows, p);
  if (i >= 0) {
    s.customSel = i;
    s.basicSel = -1;
    SetColor(s, s.custom[i]);
    return;
  }
  // While the dialog is folded, the field and the bar lie outside the visible part and take no
  // clicks.
  if (!s.full) return;
  RECT rb = Place(s.dlg, COLOR_RAINBOW), lb = Place(s.dlg, COLOR_LUMSCROLL);
  // The bar's target is widened to take in the arrow beside it.
  lb.right += 10;
  if (PtInRect(&rb, p))
    s.tracking = 1;
  else if (PtInRect(&lb, p))
    s.tracking = 2;
  else
    return;
  s.basicSel = -1;
  // With the capture, moves and the button's release still arrive when the mouse is outside the
  // dialog. TrackPoint then applies the first point without waiting for a move.
  SetCapture(s.dlg);
  TrackPoint(s, p);
}

void OnNumberChanged(ColorDialog& s, int id) {
  if (s.updating) return;
  BOOL ok = FALSE;
  int v = static_cast<int>(GetDlgItemInt(s.dlg, id, &ok, FALSE));
  // An emptied edit is no number and leaves the colour alone, so the user can clear it and type
  // anew.
  if (!ok) return;
  s.updating = true;
  switch (id) {
    case COLOR_HUE: SetHsl(s, v, s.sat, s.lum); break;
    case COLOR_SAT: SetHsl(s, s.hue, v, s.lum); break;
    case COLOR_LUM: SetHsl(s, s.hue, s.sat, v); break;
    // RGB keeps the low byte, so without the limit 300 would become 44 instead of 255.
    case COLOR_RED: SetColor(s, RGB(std::min(v, 255), GetGValue(s.current), GetBValue(s.current))); break;
    case COLOR_GREEN: SetColor(s, RGB(GetRValue(s.current), std::min(v, 255), GetBValue(s.current))); break;
    case COLOR_BLUE: SetColor(s, RGB(GetRValue(s.current), GetGValue(s.current), std::min(v, 255))); break;
  }
  s.updating = false;
}

void Init(ColorDialog& s) {
  CHOOSECOLORA& cc = *s.cc;
  if (cc.lpCustColors)
    for (int i = 0; i < 16; ++i) s.custom[i] = cc.lpCustColors[i];
  else
    for (auto& c : s.custom) c = RGB(255, 255, 255);
  COLORREF start = (cc.Flags & CC_RGBINIT) ? cc.rgbResult : RGB(0, 0, 0);
  // The first match is marked: RGB(64, 0, 64) stands at both 38 and 46, and 38 is chosen.
  for (int i = 0; i < 48; ++i)
    if (kBasic[i] == (start & 0x00FFFFFF)) {
      s.basicSel = i;
      break;
    }
  for (int id : {COLOR_BOX1, COLOR_CUSTOM1, COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_CURRENT})
    if (HWND item = GetDlgItem(s.dlg, id)) ShowWindow(item, SW_HIDE);
  if (!(cc.Flags & CC_SHOWHELP)) ShowItem(s.dlg, pshHelp, false);
  SetColor(s, start);
  // CC_PREVENTFULLOPEN wins when both flags are given, and it also disables the button that opens
  // the full form.
  if ((cc.Flags & CC_FULLOPEN) && !(cc.Flags & CC_PREVENTFULLOPEN)) {
    OpenFull(s);
  } else {
    Collapse(s);
    if (cc.Flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(s.dlg, COLOR_MIX), FALSE);
  }
  // Centred last, because OpenFull and Collapse change the width.
  CenterOnOwner(s.dlg, cc.hwndOwner);
}

INT_PTR CALLBACK ColorDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_INITDIALOG brings the state in lParam; later messages find it attached to the window.
  // Messages that come earlier have no state and are left to the default handling.
  ColorDialog* s = static_cast<ColorDialog*>(msg == WM_INITDIALOG ? reinterpret_cast<void*>(lp) : StateOf(dlg));
  if (!s) return FALSE;
  if (msg == WM_INITDIALOG) {
    s->dlg = dlg;
    AttachState(dlg, s);
    Init(*s);
    // The hook is called after Init, so it sees a finished dialog, and it receives the caller's
    // record instead of the internal state.
    if (s->hook) return static_cast<INT_PTR>(CallHook(s->hook, dlg, WM_INITDIALOG, wp, reinterpret_cast<LPARAM>(s->cc)));
    return TRUE;
  }
  // The hook sees other messages first, and a non-zero answer keeps them from the code below.
  if (s->hook && CallHook(s->hook, dlg, msg, wp, lp)) return TRUE;
  if (msg == SetRgbMessage()) {
    s->basicSel = -1;
    SetColor(*s, static_cast<COLORREF>(lp));
    return TRUE;
  }
  switch (msg) {
    case WM_PAINT:
      Paint(*s);
      return TRUE;
    case WM_LBUTTONDOWN:
      // The casts keep the sign, since coordinates left of or above the client area are negative
      // during a captured drag.
      OnClick(*s, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      return TRUE;
    case WM_MOUSEMOVE:
      if (s->tracking) TrackPoint(*s, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      return TRUE;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = 0;
        ReleaseCapture();
      }
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case IDOK: {
          if (s->hook && CallHook(s->hook, dlg, ColorOkMessage(), 0, reinterpret_cast<LPARAM>(s->cc))) return TRUE;
          s->cc->rgbResult = s->current;
          if (s->cc->lpCustColors)
            for (int i = 0; i < 16; ++i) s->cc->lpCustColors[i] = s->custom[i];
          EndDialog(dlg, TRUE);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, FALSE);
          return TRUE;
        case pshHelp:
          if (s->cc->hwndOwner)
            SendMessageA(s->cc->hwndOwner, HelpMessage(), reinterpret_cast<WPARAM>(dlg), reinterpret_cast<LPARAM>(s->cc));
          return TRUE;
        case COLOR_MIX:
          OpenFull(*s);
          SetFocus(GetDlgItem(dlg, COLOR_HUE));
          return TRUE;
        case COLOR_ADD:
          s->custom[s->customSel] = s->current;
          // Moves to the next cell so that repeated adds fill the row in turn; after 15 it starts
          // again at 0.
          s->customSel = (s->customSel + 1) % 16;
          InvalidateRect(dlg, nullptr, FALSE);
          return TRUE;
        case COLOR_HUE:
        case COLOR_SAT:
        case COLOR_LUM:
        case COLOR_RED:
        case COLOR_GREEN:
        case COLOR_BLUE:
          if (code == EN_CHANGE) OnNumberChanged(*s, id);
          return TRUE;
      }
      break;
    }
    case WM_NCDESTROY:
      if (s->rainbow) DeleteObject(s->rainbow);
      s->rainbow = nullptr;
      DetachState(dlg);
      break;
  }
  return FALSE;
}

}  // namespace

BOOL RunColorDialog(LPCHOOSECOLORA cc) {
  // This comes before any other use of cc, and its arguments test cc themselves, so a null pointer
  // is not followed here.
  if (!CheckRecord(cc != nullptr, cc ? cc->lStructSize : 0, CHOOSECOLOR_SIZE_32, sizeof(CHOOSECOLORA),
                   cc && (cc->Flags & CC_ENABLEHOOK), cc && cc->lpfnHook))
    return FALSE;
  ColorDialog s;
  s.cc = cc;
  s.hook = (cc->Flags & CC_ENABLEHOOK) ? cc->lpfnHook : nullptr;
  const DLGTEMPLATE* tmpl = ChooseTemplate((cc->Flags & CC_ENABLETEMPLATE) != 0, (cc->Flags & CC_ENABLETEMPLATEHANDLE) != 0,
                                           reinterpret_cast<HINSTANCE>(cc->hInstance), cc->lpTemplateName, kColorTemplate);
  if (!tmpl) return FALSE;
  // The dialog works on s by pointer, so s must live until RunDialog returns. A result other than
  // TRUE, such as the FALSE from Cancel, is reported as FALSE.
  return RunDialog(cc->hwndOwner, tmpl, ColorDialogProc, &s) == TRUE;
}

// The arguments are expected in the dialog's ranges, hue 0 to 239 and the others 0 to 240;
// SetHsl's limits do not apply here.
COLORREF ColorFromHsl(int hue, int sat, int lum) { return HslToRgb(hue, sat, lum); }
void HslFromColor(COLORREF c, int& hue, int& sat, int& lum) { RgbToHsl(c, hue, sat, lum); }

}  // namespace pf::comdlg

extern "C" PFAPI BOOL WINAPI ChooseColorA(LPCHOOSECOLORA cc) { return pf::comdlg::RunColorDialog(cc); }
