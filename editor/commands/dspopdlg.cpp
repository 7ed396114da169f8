// The Display page of the options sheet: colours and font styles of the source display (see
// edpages.h).
#include "edpages.h"

#include "colors.h"
#include "dbgutil.h"

namespace dspopdlg_local {

// The colour lists: control id, colour word of the scheme (1-18), whether "(none)" is offered.
struct sColorList {
  int id;
  int word;
  bool none;
};
// In the order the page stores them: comments, preprocessor, error, keywords, custom keywords,
// current line, selection text and background, the four window colours, execution line.
constexpr sColorList kColorLists[14] = {
    {101, 8, true},   {103, 11, true},  {100, 7, true},   {102, 9, true},   {104, 12, true},
    {105, 10, true},  {115, 5, false},  {116, 6, false},  {106, 4, false},  {107, 3, false},
    {108, 2, false},  {109, 1, false},  {122, 17, true},  {123, 18, true},
};
// The style lists: control id and style word (1-5), in the order the page stores them.
struct sStyleList {
  int id;
  int word;
};
constexpr sStyleList kStyleLists[5] = {{110, 1}, {111, 2}, {112, 4}, {113, 5}, {114, 3}};
// The window colours the host environment owns when the editor is hosted.
constexpr int kWindowColorControls[] = {106, 107, 108, 109, 118, 119, 120, 121, 117};

bool Hosted() {
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  if (!host) return false;
  bool hosted = host->IsHosted() != FALSE;
  host->Release();
  return hosted;
}

}  // namespace dspopdlg_local

cDisplayOptionsPage::cDisplayOptionsPage() : cOptionPage(20025, 20025) {}

void cDisplayOptionsPage::OnInitDialog() {
  using namespace dspopdlg_local;
  HWND dlg = Window();
  auto* scheme = static_cast<iColorScheme*>(GetAppInterface(kIidColorSchemeId));
  if (!scheme) AssertionFailed("No colour scheme", "dspopdlg", 104);
  COLORREF words[kColorWords] = {};
  if (scheme) {
    scheme->GetAll(words);
    scheme->Release();
  }
  for (int i = 0; i < 14; ++i) {
    m_colors[i].Attach(GetDlgItem(dlg, kColorLists[i].id));
    // The lists were made before the page could answer their measuring.
    SendDlgItemMessageA(dlg, kColorLists[i].id, CB_SETITEMHEIGHT, 0, 20);
    m_colors[i].FillStandardColors();
    if (kColorLists[i].none) m_colors[i].AddColor(kColorNone);
    if (scheme) m_colors[i].SelectColor(words[kColorLists[i].word - 1]);
  }
  uint32_t styles[kFontStyleWords] = {};
  if (auto* fonts = static_cast<iFontStyles*>(GetAppInterface(kIidFontStyles))) {
    fonts->GetAll(styles);
    fonts->Release();
  }
  for (const sStyleList& s : kStyleLists) {
    HWND list = GetDlgItem(dlg, s.id);
    int select = 0;
    for (int i = 0; i < 4; ++i) {
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFontStyleNames[i].text));
      if (kFontStyleNames[i].value == styles[s.word - 1]) select = i;
    }
    SendMessageA(list, CB_SETCURSEL, select, 0);
  }
  if (Hosted())
    for (int id : kWindowColorControls) ShowWindow(GetDlgItem(dlg, id), SW_HIDE);
}

INT_PTR cDisplayOptionsPage::OnMessage(UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case WM_MEASUREITEM:
      cColorComboBox::MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      return TRUE;
    case WM_DRAWITEM:
      cColorComboBox::DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_COMPAREITEM:
      // The dialog manager hands the procedure's answer back as the comparison.
      return cColorComboBox::CompareItem(reinterpret_cast<const COMPAREITEMSTRUCT*>(lp));
    default:
      return FALSE;
  }
}

bool cDisplayOptionsPage::ValidateData() {
  using namespace dspopdlg_local;
  HWND dlg = Window();
  if (!dlg) return true;
  auto* scheme = static_cast<iColorScheme*>(GetAppInterface(kIidColorSchemeId));
  if (!scheme) return true;
  COLORREF words[kColorWords] = {};
  scheme->GetAll(words);
  for (int i = 0; i < 14; ++i) {
    LONG chosen = m_colors[i].GetSelectedColor();
    if (chosen != -1) words[kColorLists[i].word - 1] = static_cast<COLORREF>(chosen);
  }
  scheme->SetAll(words);
  scheme->Release();
  auto* fonts = static_cast<iFontStyles*>(GetAppInterface(kIidFontStyles));
  if (!fonts) return true;
  uint32_t styles[kFontStyleWords] = {};
  fonts->GetAll(styles);
  for (const sStyleList& s : kStyleLists) {
    int at = static_cast<int>(SendDlgItemMessageA(dlg, s.id, CB_GETCURSEL, 0, 0));
    if (at >= 0 && at < 4) styles[s.word - 1] = kFontStyleNames[at].value;
  }
  fonts->SetAll(styles);
  fonts->Release();
  if (auto* advise = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {
    advise->BroadcastChange(static_cast<uint32_t>(-1));
    advise->Release();
  }
  return true;
}
