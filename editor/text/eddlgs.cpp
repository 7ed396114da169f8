// The editor's Goto Line and Page Setup dialogs (see eddlgs.h).
#include "eddlgs.h"

#include <commdlg.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "edbuffer.h"
#include "edfiledlg.h"
#include "editprompt.h"
#include "edpane.h"
#include "edsearch.h"
#include "optman.h"
#include "pf/module.h"
#include "pf/print.h"
#include "winutil.h"

namespace eddlgs_local {

constexpr int kGotoTemplate = 20037;
constexpr int kGotoLine = 600;
constexpr int kSetupTemplate = 20055;
constexpr int kHeader = 800, kFooter = 801, kLeft = 802, kTop = 803, kRight = 804, kBottom = 805;
constexpr int kFontButton = 806, kPrinterButton = 807;
constexpr int kTemplateMax = 127;
constexpr double kMarginMax = 30;

int g_twipsPerUnit = 0;
// The custom filter as the option manager keeps it.
char g_customFilterText[128] = {};

std::string FieldText(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// A refused field: the message, then the focus back on the field with its text selected.
bool Refuse(HWND dlg, int id, const std::string& text) {
  GetEditPrompts()->Message(text, MB_ICONEXCLAMATION);
  HWND field = GetDlgItem(dlg, id);
  SetFocus(field);
  SendMessageA(field, EM_SETSEL, 0, -1);
  return false;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A whole number of 32 bits with optional blanks around it and an optional sign.
bool ParseInt(const std::string& text, int32_t* out) {
  const char* p = text.c_str();
  while (Blank(*p)) ++p;
  if (!*p) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  while (Blank(*end)) ++end;
  if (*end) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool ParseDouble(const std::string& text, double* out) {
  const char* p = text.c_str();
  while (Blank(*p)) ++p;
  if (!*p) return false;
  char* end = nullptr;
  double v = std::strtod(p, &end);
  if (end == p || !std::isfinite(v)) return false;
  while (Blank(*end)) ++end;
  if (*end) return false;
  *out = v;
  return true;
}

}  // namespace eddlgs_local

namespace eddlgs {

using namespace eddlgs_local;

int TwipsPerUnit() {
  if (!g_twipsPerUnit) g_twipsPerUnit = GetProfileIntA("intl", "iMeasure", 1) ? 1440 : 567;
  return g_twipsPerUnit;
}

void ForgetMeasureUnit() { g_twipsPerUnit = 0; }

double TwipsToUnits(int32_t twips) { return static_cast<double>(twips) / TwipsPerUnit(); }

int32_t UnitsToTwips(double units) { return static_cast<int32_t>(units * TwipsPerUnit()); }

std::string FormatUnits(double units) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", units);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

void RegisterToolOptions(iOptionManager* options) {
  if (!options) return;
  RegisterFindOptions(options);
  edprint::RegisterPageOptions(options);
  constexpr uint16_t kSectionId = 11;
  ToolOptionsWriting();
  options->RegisterTextOption(OptionId(kSectionId, 1521), g_customFilterText, static_cast<int32_t>(sizeof g_customFilterText));
  options->RegisterIntOption(OptionId(kSectionId, 1522), &edfiledlg::LastFilter());
}

void ToolOptionsRead() { edfiledlg::CustomFilter() = g_customFilterText; }

void ToolOptionsWriting() {
  std::memset(g_customFilterText, 0, sizeof g_customFilterText);
  const std::string& text = edfiledlg::CustomFilter();
  std::memcpy(g_customFilterText, text.data(), std::min(text.size(), sizeof g_customFilterText - 1));
}

int32_t& RememberedGotoLine() {
  static int32_t line = 1;
  return line;
}

int GoToLineNumber(cEditPane* pane, int32_t index, uint32_t flags, HWND parent) {
  if (!pane || !pane->Buffer()) return 0;
  if (index == -1 || (flags & 8)) {
    if (index != -1) RememberedGotoLine() = index + 1;
    cGotoLineDialog dialog(&RememberedGotoLine());
    if (dialog.DoModal(parent) != 1 || RememberedGotoLine() == 0) return 0;
    index = RememberedGotoLine() - 1;
  }
  if (index < 0) index = 0;
  uint32_t count = pane->Buffer()->Lines().Count();
  uint32_t line = count ? std::min(static_cast<uint32_t>(index), count - 1) : 0;
  if (pane->State().cursorLine != line) pane->MoveCursorTo(line, 0);
  return 1;
}

}  // namespace eddlgs

INT_PTR cGotoLineDialog::DoModal(HWND parent) {
  return DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(eddlgs_local::kGotoTemplate),
                         parent ? parent : GetDesktopWindow(), &Proc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK cGotoLineDialog::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  using namespace eddlgs_local;
  auto* self = reinterpret_cast<cGotoLineDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      self = reinterpret_cast<cGotoLineDialog*>(lp);
      int32_t line = *self->m_line < 1 ? 1 : *self->m_line;
      SetDlgItemTextA(dlg, kGotoLine, std::to_string(line).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (!self) return FALSE;
      if (LOWORD(wp) == IDOK) {
        int32_t line = 0;
        if (!ParseInt(FieldText(dlg, kGotoLine), &line)) {
          Refuse(dlg, kGotoLine, "Please enter an integer.");
          return TRUE;
        }
        *self->m_line = line < 1 ? 1 : line;
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 2);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

cPageSetupDialog::cPageSetupDialog(sPageSettings* settings) : m_settings(settings) {
  header = settings->header;
  footer = settings->footer;
  bottom = eddlgs::TwipsToUnits(settings->bottom);
  left = eddlgs::TwipsToUnits(settings->left);
  right = eddlgs::TwipsToUnits(settings->right);
  top = eddlgs::TwipsToUnits(settings->top);
  m_font = settings->font;
}

INT_PTR cPageSetupDialog::DoModal(HWND parent) {
  return DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(eddlgs_local::kSetupTemplate),
                         parent ? parent : GetDesktopWindow(), &Proc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK cPageSetupDialog::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  using namespace eddlgs_local;
  auto* self = reinterpret_cast<cPageSetupDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      reinterpret_cast<cPageSetupDialog*>(lp)->OnInit(dlg);
      return TRUE;
    case WM_COMMAND:
      if (!self) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK:
          if (self->OnOk(dlg)) EndDialog(dlg, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, 2);
          return TRUE;
        case kFontButton:
          if (HIWORD(wp) == BN_CLICKED) self->OnFont(dlg);
          return TRUE;
        case kPrinterButton:
          if (HIWORD(wp) == BN_CLICKED) edprint::RunPrintSetup(dlg);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

void cPageSetupDialog::OnInit(HWND dlg) {
  using namespace eddlgs_local;
  SendDlgItemMessageA(dlg, kHeader, EM_LIMITTEXT, kTemplateMax, 0);
  SendDlgItemMessageA(dlg, kFooter, EM_LIMITTEXT, kTemplateMax, 0);
  SetDlgItemTextA(dlg, kHeader, header.substr(0, kTemplateMax).c_str());
  SetDlgItemTextA(dlg, kFooter, footer.substr(0, kTemplateMax).c_str());
  const int ids[4] = {kLeft, kTop, kRight, kBottom};
  const double values[4] = {left, top, right, bottom};
  for (int i = 0; i < 4; ++i) {
    m_shown[i] = eddlgs::FormatUnits(values[i]);
    SetDlgItemTextA(dlg, ids[i], m_shown[i].c_str());
  }
}

bool cPageSetupDialog::OnOk(HWND dlg) {
  using namespace eddlgs_local;
  std::string h = FieldText(dlg, kHeader).substr(0, kTemplateMax);
  std::string f = FieldText(dlg, kFooter).substr(0, kTemplateMax);
  const int ids[4] = {kLeft, kTop, kRight, kBottom};
  int32_t* twips[4] = {&m_settings->left, &m_settings->top, &m_settings->right, &m_settings->bottom};
  double* fields[4] = {&left, &top, &right, &bottom};
  double values[4];
  bool kept[4];
  for (int i = 0; i < 4; ++i) {
    std::string text = FieldText(dlg, ids[i]);
    if (!ParseDouble(text, &values[i])) return Refuse(dlg, ids[i], "Please enter a number.");
    if (values[i] < 0 || values[i] > kMarginMax) return Refuse(dlg, ids[i], "Please enter a number between 0 and 30.");
    kept[i] = text == m_shown[i];
  }
  header = h;
  footer = f;
  edprint::SetTemplate(m_settings->header, h);
  edprint::SetTemplate(m_settings->footer, f);
  // Stored bottom, left, right, top; a margin shown rounded and left alone keeps its exact twips.
  for (int i : {3, 0, 2, 1}) {
    if (!kept[i]) {
      *fields[i] = values[i];
      *twips[i] = eddlgs::UnitsToTwips(values[i]);
    }
  }
  m_settings->font = m_font;
  return true;
}

void cPageSetupDialog::OnFont(HWND dlg) {
  HDC dc = edprint::CreateChosenPrinterDC();
  if (!dc) {
    GetEditPrompts()->Message("Failed to locate printer device.", MB_ICONEXCLAMATION);
    return;
  }
  cFontDesc font = m_font;
  if (font.GetKind() != cFontDesc::kNamed) font.Set(cFontDesc::kNamed, "Courier New", 8, 0, 1);
  LOGFONTA lf = edprint::LogFontForDC(font, dc);
  // The font dialog reads and writes heights in the screen's units.
  HDC screen = GetDC(nullptr);
  int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  lf.lfHeight = -MulDiv(font.GetSize(), screenDpi, 72);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = dlg;
  cf.hDC = dc;
  cf.lpLogFont = &lf;
  cf.Flags = CF_PRINTERFONTS | CF_ANSIONLY | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST | CF_LIMITSIZE |
             CF_INITTOLOGFONTSTRUCT;
  cf.nSizeMin = 2;
  cf.nSizeMax = 72;
  if (ChooseFontA(&cf)) {
    int points = cf.iPointSize > 0 ? (cf.iPointSize + 5) / 10 : MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 72, screenDpi);
    lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    m_font = edprint::FontFromLogFont(lf, dc);
  }
  DeleteDC(dc);
}

void cPathComboBox::MeasureItem(MEASUREITEMSTRUCT* item) {
  if (!m_itemHeight) {
    // The box asks while it is being made, before it is attached: the screen's context then.
    HDC dc = GetDC(m_combo);
    if (!dc) {
      item->itemHeight = 1;
      return;
    }
    HFONT font = m_combo ? reinterpret_cast<HFONT>(SendMessageA(m_combo, WM_GETFONT, 0, 0)) : nullptr;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(m_combo, dc);
    m_itemHeight = tm.tmHeight > 0 ? tm.tmHeight : 1;
  }
  item->itemHeight = static_cast<UINT>(m_itemHeight);
}

std::string cPathComboBox::ItemText(UINT index, ULONG_PTR data) const {
  if (m_combo && (GetWindowLongA(m_combo, GWL_STYLE) & CBS_HASSTRINGS)) {
    int n = static_cast<int>(SendMessageA(m_combo, CB_GETLBTEXTLEN, index, 0));
    if (n < 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    SendMessageA(m_combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
  }
  const char* text = reinterpret_cast<const char*>(data);
  return text ? text : "";
}

void cPathComboBox::DrawItem(const DRAWITEMSTRUCT* item) {
  if (item->CtlType != ODT_COMBOBOX || item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int columns = tm.tmAveCharWidth > 0 ? (r.right - r.left) / tm.tmAveCharWidth : 0;
    cStr text(ItemText(item->itemID, item->itemData).c_str());
    CompactPath(text, columns, 0, 0);
    const char* shown = text.GetText() ? text.GetText() : "";
    ExtTextOutA(dc, r.left, r.top, ETO_OPAQUE, &r, shown, static_cast<UINT>(std::strlen(shown)), nullptr);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
  }
  if ((item->itemAction & (ODA_FOCUS | ODA_DRAWENTIRE)) && (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &r);
}

int cPathComboBox::CompareItem(const COMPAREITEMSTRUCT* item) const {
  std::string a = ItemText(item->itemID1, item->itemData1), b = ItemText(item->itemID2, item->itemData2);
  int c = std::strcmp(a.c_str(), b.c_str());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
