// The font dialog: faces of the layer's fonts, styles, the sizes each face is designed in,
// effects and colour, and a sample drawn in the chosen font.
//
// Rules:
//  - Faces are the layer's bitmap fonts (built-in families and fonts added by programs); each
//    offers the point sizes of its designs at 96 dots per inch. A size typed in the size box is
//    taken as it is (the font is then realised at the nearest design).
//  - CF_LIMITSIZE keeps the size inside nSizeMin..nSizeMax (a message, the dialog stays open).
//  - OK fills lpLogFont, iPointSize (tenths of a point), rgbColors (with CF_EFFECTS), nFontType
//    and lpszStyle (with CF_USESTYLE). WM_CHOOSEFONT_GETLOGFONT answers the current choice.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comdlg_internal.h"
#include "pfi/fontface.h"

namespace pf::comdlg {
namespace {

// One row of the colour list: the text shown in cmb4 and the colour it stands for.
struct NamedColor {
  const char* name;
  COLORREF color;
};
// Init adds the rows to cmb4 in this order, and ChosenColor uses the selected list index as a row
// number, so the combo must keep the order of insertion. Both functions also count to a literal
// 16, which has to follow the number of rows.
constexpr NamedColor kColors[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},   {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},     {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)}, {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},     {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};
// The index of a style is also a bit mask: bit 0 is italic and bit 1 is bold, so 3 is "Bold
// Italic". Current, Init and OnOk test these bits; reordering the names would break them.
const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
// At this resolution 72 points are 96 pixels, so 12 points are 16 pixels.
constexpr int kDpi = 96;

// State of one open dialog. It lives on the stack of RunFontDialog, reaches the dialog procedure
// through the WM_INITDIALOG parameter and is found again through StateOf.
struct FontDialog {
  // The program's own record, not a copy. The choice is stored into it by OnOk once the input has
  // passed its checks.
  CHOOSEFONTA* cf = nullptr;
  // Null unless the program set CF_ENABLEHOOK.
  Hook hook = nullptr;
  // Set at WM_INITDIALOG before Init runs, since the helpers reach their controls through it.
  HWND dlg = nullptr;
  // Filled before the dialog opens, already filtered by CF_FIXEDPITCHONLY; an empty list stops the
  // dialog from opening.
  std::vector<std::string> faces;
  // Owned here: UpdateSample replaces it and WM_NCDESTROY deletes the last one.
  HFONT sample = nullptr;
};

// Prefers the text of the selected list item and falls back to the control's own text when nothing
// is selected. A missing control gives an empty string.
std::string ComboText(HWND dlg, int id) {
  HWND combo = GetDlgItem(dlg, id);
  if (!combo) return {};
  int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  if (sel >= 0) {
    int len = static_cast<int>(SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0));
    // CB_GETLBTEXT also writes a closing null, so the buffer gets one character more than the text
    // and the resize below drops it. A CB_ERR length (-1) is treated as 0.
    std::string t(static_cast<size_t>(len > 0 ? len : 0) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(len > 0 ? len : 0));
    return t;
  }
  return ItemText(dlg, id);
}

// Realises the face at the request's default size and looks at the low pitch bit. As with
// TMPF_FIXED_PITCH in TEXTMETRIC, the sense is inverted: a clear bit means fixed pitch.
bool IsFixedPitch(const std::string& face) {
  pf::font::Request r;
  r.faceName = face;
  return (pf::font::Realize(r)->metrics().pitchAndFamily & 1) == 0;
}

// Point sizes a face is designed in.
std::vector<int> PointSizes(const std::string& face) {
  std::vector<int> points;
  for (int h : pf::font::DesignHeights(face)) {
    pf::font::Request r;
    r.faceName = face;
    r.height = h;
    const auto& m = pf::font::Realize(r)->metrics();
    // Point size measures the character height without internal leading. A cell 16 pixels high
    // with 3 of leading gives 13 * 72 / 96 = 9.75, which MulDiv rounds to 10.
    int pt = MulDiv(m.height - m.internalLeading, 72, kDpi);
    // Two designs can round to the same point size, so a repeated value is dropped.
    if (pt > 0 && std::find(points.begin(), points.end(), pt) == points.end()) points.push_back(pt);
  }
  std::sort(points.begin(), points.end());
  return points;
}

// Searches from the top of the list (-1) and selects the item it finds. The result is negative
// when nothing matches, and the callers use that to fall back.
int SelectString(HWND dlg, int id, const std::string& text) {
  return static_cast<int>(SendDlgItemMessageA(dlg, id, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
}

// Rebuilds the size list for the face now selected in cmb1, so the face must be selected first. A
// positive keepPoints is restored afterwards; otherwise the first size is selected.
void FillSizes(FontDialog& s, int keepPoints) {
  HWND sizes = GetDlgItem(s.dlg, cmb3);
  if (!sizes) return;
  SendMessageA(sizes, CB_RESETCONTENT, 0, 0);
  for (int pt : PointSizes(ComboText(s.dlg, cmb1))) {
    // This only keeps designs outside the limits out of the list. A typed size can still break
    // them, so OnOk tests again.
    if ((s.cf->Flags & CF_LIMITSIZE) && (pt < s.cf->nSizeMin || pt > s.cf->nSizeMax)) continue;
    std::string t = std::to_string(pt);
    SendMessageA(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  if (keepPoints > 0) {
    std::string t = std::to_string(keepPoints);
    // A size that is not in the list is put into the box as text, so changing the face does not
    // lose it.
    if (SelectString(s.dlg, cmb3, t) < 0) SetDlgItemTextA(s.dlg, cmb3, t.c_str());
  } else {
    SendMessageA(sizes, CB_SETCURSEL, 0, 0);
  }
}

// Reads the leading digits and ignores what follows: "12pt" gives 12 and "10.5" gives 10. Text
// that does not start with a digit gives 0, which OnOk refuses.
int ChosenPoints(FontDialog& s) {
  // The size box's own text: a size typed there, or the list's choice, which the box shows.
  std::string t = ItemText(s.dlg, cmb3);
  if (t.empty()) t = ComboText(s.dlg, cmb3);
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    // Stopping once the value passes 1000 keeps it from overflowing on a long run of digits:
    // "99999" stops at 9999.
    if (v > 1000) break;
  }
  return v;
}

// Index into kStyles; no selection counts as Regular.
int ChosenStyle(FontDialog& s) {
  int i = static_cast<int>(SendDlgItemMessageA(s.dlg, cmb2, CB_GETCURSEL, 0, 0));
  return i < 0 ? 0 : i;
}

// Without a selection the colour the program passed in is kept.
COLORREF ChosenColor(FontDialog& s) {
  int i = static_cast<int>(SendDlgItemMessageA(s.dlg, cmb4, CB_GETCURSEL, 0, 0));
  return i >= 0 && i < 16 ? kColors[i].color : s.cf->rgbColors;
}

// Builds the LOGFONT from the controls as they stand. The sample, OnOk and
// WM_CHOOSEFONT_GETLOGFONT share it, so what is shown and what is returned agree.
void Current(FontDialog& s, LOGFONTA& lf) {
  lf = LOGFONTA{};
  int pt = ChosenPoints(s);
  int style = ChosenStyle(s);
  // A negative height asks for character height rather than cell height, which matches the way
  // PointSizes counts. 12 points become -16 and 10 points become -13. Without a usable size the
  // sample is drawn at 8 points, -11.
  lf.lfHeight = -MulDiv(pt > 0 ? pt : 8, kDpi, 72);
  lf.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style & 1) ? 1 : 0;
  lf.lfUnderline = IsDlgButtonChecked(s.dlg, chx2) == BST_CHECKED;
  lf.lfStrikeOut = IsDlgButtonChecked(s.dlg, chx1) == BST_CHECKED;
  lf.lfCharSet = ANSI_CHARSET;
  std::string face = ComboText(s.dlg, cmb1);
  // lstrcpynA cuts a longer name to LF_FACESIZE - 1 characters and still ends it with a null.
  lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  lf.lfPitchAndFamily = static_cast<BYTE>(IsFixedPitch(face) ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS));
}

// Called after Init has filled the controls and after later changes to them. It makes the new font
// and invalidates the sample frame; the drawing itself waits for WM_PAINT.
void UpdateSample(FontDialog& s) {
  LOGFONTA lf;
  Current(s, lf);
  // The old font can be deleted here because PaintSample takes it out of the device context before
  // it returns.
  if (s.sample) DeleteObject(s.sample);
  s.sample = CreateFontIndirectA(&lf);
  HWND group = GetDlgItem(s.dlg, grp2);
  RECT r{};
  if (group) {
    GetWindowRect(group, &r);
    // GetWindowRect answers in screen coordinates, while InvalidateRect needs them relative to the
    // dialog. The rectangle is converted as two points.
    MapWindowPoints(nullptr, s.dlg, reinterpret_cast<POINT*>(&r), 2);
  }
  InvalidateRect(s.dlg, &r, TRUE);
  std::string note = ComboText(s.dlg, cmb1).empty() ? "" : "This is a screen font. The printer uses the closest matching font.";
  SetDlgItemTextA(s.dlg, stc6, note.c_str());
}

// Draws the sample where stc5 lies. That control is hidden by Init and serves as a source of
// position and text. BeginPaint and EndPaint run even when there is nothing to draw, because
// without them the area stays invalid and WM_PAINT keeps coming.
void PaintSample(FontDialog& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(s.dlg, &ps);
  HWND place = GetDlgItem(s.dlg, stc5);
  if (place && s.sample) {
    RECT r{};
    GetWindowRect(place, &r);
    MapWindowPoints(nullptr, s.dlg, reinterpret_cast<POINT*>(&r), 2);
    HRGN clip = CreateRectRgnIndirect(&r);
    // Keeps a large font from drawing over the neighbouring controls. SelectClipRgn works with a
    // copy of the region, so this one still has to be deleted below.
    SelectClipRgn(dc, clip);
    HGDIOBJ old = SelectObject(dc, s.sample);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, (s.cf->Flags & CF_EFFECTS) ? ChosenColor(s) : GetSysColor(COLOR_WINDOWTEXT));
    std::string text = ItemText(s.dlg, stc5);
    DrawTextA(dc, text.empty() ? "AaBbYyZz" : text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font must leave the device context before UpdateSample or WM_NCDESTROY deletes it.
    SelectObject(dc, old);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
  }
  EndPaint(s.dlg, &ps);
}

// The order matters: lists are filled before anything is selected in them, the face is selected
// before FillSizes reads it, and UpdateSample comes after the controls it reads.
void Init(FontDialog& s) {
  CHOOSEFONTA& cf = *s.cf;
  if (HWND faces = GetDlgItem(s.dlg, cmb1))
    for (auto& f : s.faces) SendMessageA(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  if (HWND styles = GetDlgItem(s.dlg, cmb2))
    for (auto* st : kStyles) SendMessageA(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(st));
  if (HWND colors = GetDlgItem(s.dlg, cmb4))
    for (auto& c : kColors) SendMessageA(colors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
  int points = 0, style = 0;
  std::string face = s.faces.empty() ? std::string() : s.faces[0];
  if ((cf.Flags & CF_INITTOLOGFONTSTRUCT) && cf.lpLogFont) {
    const LOGFONTA& lf = *cf.lpLogFont;
    if (lf.lfFaceName[0]) face = lf.lfFaceName;
    // Either sign is accepted and both are converted alike: -13 gives 13 * 72 / 96, rounded to 10
    // points. A height of 0 leaves points at 0, and FillSizes then picks the first size.
    int h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    if (h) points = MulDiv(h, 72, kDpi);
    style = (lf.lfItalic ? 1 : 0) | (lf.lfWeight >= FW_SEMIBOLD ? 2 : 0);
    CheckDlgButton(s.dlg, chx1, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s.dlg, chx2, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
  }
  // A style name overrides the style taken from the LOGFONT. The comparison ignores case, and an
  // unknown name changes nothing.
  if ((cf.Flags & CF_USESTYLE) && cf.lpszStyle)
    for (int i = 0; i < 4; ++i)
      if (lstrcmpiA(cf.lpszStyle, kStyles[i]) == 0) style = i;
  // A face that is not in the list gives way to the first one.
  if (SelectString(s.dlg, cmb1, face) < 0) SendDlgItemMessageA(s.dlg, cmb1, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageA(s.dlg, cmb2, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
  FillSizes(s, points);
  int colorIndex = 0;
  // The mask drops the top byte, which is not part of the RGB value. With no equal row the index
  // stays at 0, Black.
  for (int i = 0; i < 16; ++i)
    if (kColors[i].color == (cf.rgbColors & 0x00FFFFFF)) colorIndex = i;
  SendDlgItemMessageA(s.dlg, cmb4, CB_SETCURSEL, static_cast<WPARAM>(colorIndex), 0);
  if (!(cf.Flags & CF_EFFECTS))
    for (int id : {grp1, chx1, chx2, stc4, cmb4}) ShowItem(s.dlg, id, false);
  if (!(cf.Flags & CF_APPLY)) ShowItem(s.dlg, psh3, false);
  if (!(cf.Flags & CF_SHOWHELP)) ShowItem(s.dlg, pshHelp, false);
  // The control would otherwise paint its own text over the sample.
  if (HWND place = GetDlgItem(s.dlg, stc5)) ShowWindow(place, SW_HIDE);
  UpdateSample(s);
  CenterOnOwner(s.dlg, cf.hwndOwner);
}

// Runs its checks before storing anything, so a false result leaves the program's record as it was
// and the dialog open.
bool OnOk(FontDialog& s) {
  CHOOSEFONTA& cf = *s.cf;
  int pt = ChosenPoints(s);
  std::string caption = "Font";
  if (ComboText(s.dlg, cmb1).empty() && !(cf.Flags & CF_NOFACESEL)) {
    MessageBoxA(s.dlg, "There is no font with that name.\nChoose a font from the list of fonts.", caption.c_str(), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (pt <= 0) {
    MessageBoxA(s.dlg, "Size must be a number.", caption.c_str(), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if ((cf.Flags & CF_LIMITSIZE) && (pt < cf.nSizeMin || pt > cf.nSizeMax)) {
    char text[128];
    wsprintfA(text, "Size must be between %d and %d points.", cf.nSizeMin, cf.nSizeMax);
    MessageBoxA(s.dlg, text, caption.c_str(), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  LOGFONTA lf;
  // From here on the input is accepted and the record is filled in.
  Current(s, lf);
  if (cf.lpLogFont) *cf.lpLogFont = lf;
  cf.iPointSize = pt * 10;
  if (cf.Flags & CF_EFFECTS) cf.rgbColors = ChosenColor(s);
  int style = ChosenStyle(s);
  // REGULAR_FONTTYPE is set when neither bit is; Bold Italic sets both the bold and the italic
  // type.
  cf.nFontType = static_cast<WORD>(SCREEN_FONTTYPE | ((style & 2) ? BOLD_FONTTYPE : 0) | ((style & 1) ? ITALIC_FONTTYPE : 0) |
                                   (style == 0 ? REGULAR_FONTTYPE : 0));
  // The program's buffer must hold the longest name, "Bold Italic", which takes 12 bytes with its
  // null.
  if ((cf.Flags & CF_USESTYLE) && cf.lpszStyle) lstrcpyA(cf.lpszStyle, kStyles[style]);
  return true;
}

INT_PTR CALLBACK FontDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  FontDialog* s = static_cast<FontDialog*>(msg == WM_INITDIALOG ? reinterpret_cast<void*>(lp) : StateOf(dlg));
  // Messages that arrive before WM_INITDIALOG find no state and are left to the default handling.
  if (!s) return FALSE;
  if (msg == WM_INITDIALOG) {
    s->dlg = dlg;
    AttachState(dlg, s);
    Init(*s);
    // The hook runs after Init, so it sees filled controls and can change them. Its result is
    // returned as it is, because for WM_INITDIALOG it decides whether the system sets the focus.
    if (s->hook) return static_cast<INT_PTR>(CallHook(s->hook, dlg, WM_INITDIALOG, wp, reinterpret_cast<LPARAM>(s->cf)));
    return TRUE;
  }
  // After start-up the hook sees a message first, and a nonzero answer ends its handling here.
  if (s->hook && CallHook(s->hook, dlg, msg, wp, lp)) return TRUE;
  switch (msg) {
    case WM_CHOOSEFONT_GETLOGFONT:
      if (lp) Current(*s, *reinterpret_cast<LOGFONTA*>(lp));
      return TRUE;
    case WM_PAINT:
      PaintSample(*s);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case IDOK:
          if (OnOk(*s)) EndDialog(dlg, TRUE);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, FALSE);
          return TRUE;
        case pshHelp:
          if (s->cf->hwndOwner)
            SendMessageA(s->cf->hwndOwner, HelpMessage(), reinterpret_cast<WPARAM>(dlg), reinterpret_cast<LPARAM>(s->cf));
          return TRUE;
        case cmb1:
          if (code == CBN_SELCHANGE) {
            // The size is read as an argument, before FillSizes empties the list and the box with
            // it.
            FillSizes(*s, ChosenPoints(*s));
            UpdateSample(*s);
          }
          return TRUE;
        case cmb2:
        case cmb3:
        case cmb4:
          // CBN_EDITCHANGE follows typing in the size box, CBN_SELCHANGE a choice from a list.
          if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) UpdateSample(*s);
          return TRUE;
        case chx1:
        case chx2:
          if (code == BN_CLICKED) UpdateSample(*s);
          return TRUE;
      }
      break;
    }
    case WM_NCDESTROY:
      if (s->sample) DeleteObject(s->sample);
      s->sample = nullptr;
      // The state belongs to RunFontDialog's stack, so the window must let go of it before that
      // function returns.
      DetachState(dlg);
      break;
  }
  return FALSE;
}

}  // namespace

BOOL RunFontDialog(LPCHOOSEFONTA cf) {
  // The arguments are worked out before CheckRecord runs, so each one guards against a null record
  // itself.
  if (!CheckRecord(cf != nullptr, cf ? cf->lStructSize : 0, CHOOSEFONT_SIZE_32, sizeof(CHOOSEFONTA),
                   cf && (cf->Flags & CF_ENABLEHOOK), cf && cf->lpfnHook))
    return FALSE;
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    SetError(CFERR_MAXLESSTHANMIN);
    return FALSE;
  }
  FontDialog s;
  s.cf = cf;
  s.hook = (cf->Flags & CF_ENABLEHOOK) ? cf->lpfnHook : nullptr;
  for (auto& f : pf::font::FaceNames()) {
    if ((cf->Flags & CF_FIXEDPITCHONLY) && !IsFixedPitch(f)) continue;
    s.faces.push_back(f);
  }
  // The program must ask for screen fonts, printer fonts or both; asking for neither is reported
  // like an empty list.
  if (!(cf->Flags & (CF_SCREENFONTS | CF_PRINTERFONTS)) || s.faces.empty()) {
    SetError(CFERR_NOFONTS);
    return FALSE;
  }
  const DLGTEMPLATE* tmpl = ChooseTemplate((cf->Flags & CF_ENABLETEMPLATE) != 0, (cf->Flags & CF_ENABLETEMPLATEHANDLE) != 0,
                                           cf->hInstance, cf->lpTemplateName, FONTDLGORD);
  if (!tmpl) return FALSE;
  // TRUE comes from OK alone; another result, such as Cancel, is answered with FALSE.
  return RunDialog(cf->hwndOwner, tmpl, FontDialogProc, &s) == TRUE;
}

}  // namespace pf::comdlg

extern "C" PFAPI BOOL WINAPI ChooseFontA(LPCHOOSEFONTA cf) { return pf::comdlg::RunFontDialog(cf); }
