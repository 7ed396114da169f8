// The print, print set-up and page set-up dialogs on the layer's printer, with the device-mode and
// device-name blocks programs keep between calls.
//
// Rules:
//  - hDevMode and hDevNames are movable global memory. The dialog reads them when given and
//    writes the choice back into them; missing ones are made (the program frees them).
//  - PD_RETURNDEFAULT answers the default printer's blocks without a dialog (both handles must
//    be null, else PDERR_RETDEFFAILURE); PD_RETURNDC / PD_RETURNIC make a device or information
//    context for the chosen printer and settings.
//  - Pages typed outside nMinPage..nMaxPage are refused with a message (the dialog stays open).
//  - The "Setup..." button runs the print set-up dialog over the print dialog.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "comdlg_internal.h"

namespace pf::comdlg {
namespace {

// ---- Device blocks --------------------------------------------------------------------------

bool EnsureBlocks(HGLOBAL& devMode, HGLOBAL& devNames) {
  // The handles are references into the program's record, so a block made here is stored there at
  // once and stays there even if the dialog is later cancelled. Handles that were passed in are
  // left alone.
  if (!devMode) devMode = pf::print::DefaultDevMode();
  if (!devNames) devNames = pf::print::DefaultDevNames();
  if (!devMode || !devNames) {
    SetError(CDERR_MEMALLOCFAILURE);
    return false;
  }
  return true;
}

// The three strings CreateDC needs, copied out of the device-names block so that it need not stay
// locked.
struct Names {
  std::string driver, device, port;
};

// Starts from the layer's own printer and replaces a name when the block holds a usable one. A
// null handle, or one that cannot be locked, gives the defaults.
Names ReadNames(HGLOBAL devNames) {
  Names n{pf::print::DriverName(), pf::print::PrinterName(), pf::print::PortName()};
  const auto* dn = static_cast<const DEVNAMES*>(devNames ? GlobalLock(devNames) : nullptr);
  if (!dn) return n;
  SIZE_T size = GlobalSize(devNames);
  const char* base = reinterpret_cast<const char*>(dn);
  auto at = [&](WORD off, std::string& out) {
    // An offset counts from the start of the block, so it must lie past the 8-byte header and
    // inside the block; offset 0 keeps the default name. strnlen stops at the end of the block
    // even when the string has no closing null.
    if (off >= sizeof(DEVNAMES) && off < size) out.assign(base + off, strnlen(base + off, size - off));
  };
  at(dn->wDriverOffset, n.driver);
  at(dn->wDeviceOffset, n.device);
  at(dn->wOutputOffset, n.port);
  GlobalUnlock(devNames);
  return n;
}

// The settings the dialogs show, read from and written to the device mode.
struct Settings {
  // These values stand when there is no device mode or when dmFields does not mark the member as
  // set.
  short orientation = DMORIENT_PORTRAIT;
  short paper = DMPAPER_LETTER;
  short copies = 1;
  bool collate = false;
};

// Takes over a member only if its dmFields bit is set, since the others may hold leftovers. A copy
// count of 0 or less also keeps the default of 1.
Settings ReadSettings(HGLOBAL devMode) {
  Settings s;
  const auto* dm = static_cast<const DEVMODEA*>(devMode ? GlobalLock(devMode) : nullptr);
  if (!dm) return s;
  if (dm->dmFields & DM_ORIENTATION) s.orientation = dm->dmOrientation;
  if (dm->dmFields & DM_PAPERSIZE) s.paper = dm->dmPaperSize;
  if ((dm->dmFields & DM_COPIES) && dm->dmCopies > 0) s.copies = dm->dmCopies;
  if (dm->dmFields & DM_COLLATE) s.collate = dm->dmCollate != 0;
  GlobalUnlock(devMode);
  return s;
}

// Writes the four settings together and leaves the rest of the device mode alone. Callers that
// change one setting must therefore start from ReadSettings, or they reset the others to their
// defaults.
void WriteSettings(HGLOBAL devMode, const Settings& s) {
  auto* dm = static_cast<DEVMODEA*>(devMode ? GlobalLock(devMode) : nullptr);
  if (!dm) return;
  dm->dmOrientation = s.orientation;
  dm->dmPaperSize = s.paper;
  dm->dmCopies = s.copies;
  dm->dmCollate = s.collate ? 1 : 0;
  // A driver ignores members whose bit is not set, so the bits must go with the values.
  dm->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE;
  GlobalUnlock(devMode);
}

// Opens the printer named in the device-names block with the settings of the device mode. The
// result belongs to the program; null is returned with the error set.
HDC MakeContext(HGLOBAL devMode, HGLOBAL devNames, bool informationOnly) {
  Names n = ReadNames(devNames);
  const auto* dm = static_cast<const DEVMODEA*>(devMode ? GlobalLock(devMode) : nullptr);
  HDC dc = informationOnly ? CreateICA(n.driver.c_str(), n.device.c_str(), n.port.c_str(), dm)
                           : CreateDCA(n.driver.c_str(), n.device.c_str(), n.port.c_str(), dm);
  // The lock lasts until the context exists, because dm points into the block.
  if (devMode) GlobalUnlock(devMode);
  if (!dc) SetError(PDERR_CREATEICFAILURE);
  return dc;
}

// Papers offered in the lists. PaperSize knows the measurements of these two alone, so a new row
// needs its size there as well.
const struct {
  short id;
  const char* name;
} kPapers[] = {{DMPAPER_LETTER, "Letter 8 1/2 x 11 in"}, {DMPAPER_A4, "A4 210 x 297 mm"}};

// Fills a paper list and selects the given paper, or the first row when that paper is not offered.
void FillPapers(HWND dlg, int id, short paper) {
  HWND combo = GetDlgItem(dlg, id);
  if (!combo) return;
  for (auto& p : kPapers) {
    LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
    // The paper's id travels as item data, so ChosenPaper does not depend on list positions. The
    // index must be the one CB_ADDSTRING returned, since a sorted combo may insert the row
    // elsewhere.
    SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), p.id);
    if (p.id == paper) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
  if (SendMessageA(combo, CB_GETCURSEL, 0, 0) < 0) SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// Turns the selection back into a paper id through the item data. With no selection the fallback
// stays, which callers set to the paper already in the device mode.
short ChosenPaper(HWND dlg, int id, short fallback) {
  int i = static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0));
  return i < 0 ? fallback : static_cast<short>(SendDlgItemMessageA(dlg, id, CB_GETITEMDATA, i, 0));
}

std::string PrinterLine(const Names& n) { return n.device + " on " + n.port; }

// ---- Print set-up ---------------------------------------------------------------------------

struct SetupDialog {
  // Both handles are borrowed from the record given to RunSetup. The choice is written into the
  // device-mode block itself, so the program's handles stay the same.
  HGLOBAL devMode = nullptr;
  HGLOBAL devNames = nullptr;
  Hook hook = nullptr;
  // Address of the PRINTDLG record, handed to the hook at WM_INITDIALOG and to the owner with the
  // help message.
  LPARAM hookParam = 0;
  // The program's window when set-up is opened directly, or the dialog whose button opened it.
  HWND owner = nullptr;
  bool showHelp = false;
};

// Shows the printer, orientation and paper, and stores them on OK. Cancel leaves the device mode
// untouched.
INT_PTR CALLBACK SetupDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  SetupDialog* s = static_cast<SetupDialog*>(msg == WM_INITDIALOG ? reinterpret_cast<void*>(lp) : StateOf(dlg));
  if (!s) return FALSE;
  if (msg == WM_INITDIALOG) {
    AttachState(dlg, s);
    Names n = ReadNames(s->devNames);
    Settings st = ReadSettings(s->devMode);
    SetDlgItemTextA(dlg, stc1, PrinterLine(n).c_str());
    // The list holds the one printer named by the device-names block, so it offers no other
    // choice.
    if (HWND printers = GetDlgItem(dlg, cmb1)) {
      SendMessageA(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrinterLine(n).c_str()));
      SendMessageA(printers, CB_SETCURSEL, 0, 0);
    }
    CheckRadioButton(dlg, rad3, rad4, rad3);
    CheckRadioButton(dlg, rad1, rad2, st.orientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
    FillPapers(dlg, cmb2, st.paper);
    if (HWND source = GetDlgItem(dlg, cmb3)) {
      SendMessageA(source, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Automatically Select"));
      SendMessageA(source, CB_SETCURSEL, 0, 0);
    }
    ShowItem(dlg, psh1, false);  // the printer has no options of its own
    if (!s->showHelp) ShowItem(dlg, pshHelp, false);
    CenterOnOwner(dlg, s->owner);
    // Called last, so the hook finds the controls filled; its answer decides who sets the focus.
    if (s->hook) return static_cast<INT_PTR>(CallHook(s->hook, dlg, WM_INITDIALOG, wp, s->hookParam));
    return TRUE;
  }
  if (s->hook && CallHook(s->hook, dlg, msg, wp, lp)) return TRUE;
  if (msg == WM_COMMAND) {
    switch (LOWORD(wp)) {
      case IDOK: {
        // Read again before writing so that copies and collation, which this dialog does not show,
        // come back unchanged.
        Settings st = ReadSettings(s->devMode);
        st.orientation = IsDlgButtonChecked(dlg, rad2) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        st.paper = ChosenPaper(dlg, cmb2, st.paper);
        WriteSettings(s->devMode, st);
        EndDialog(dlg, TRUE);
        return TRUE;
      }
      case IDCANCEL:
        EndDialog(dlg, FALSE);
        return TRUE;
      case pshHelp:
        if (s->owner) SendMessageA(s->owner, HelpMessage(), reinterpret_cast<WPARAM>(dlg), s->hookParam);
        return TRUE;
    }
  }
  if (msg == WM_NCDESTROY) DetachState(dlg);
  return FALSE;
}

// ---- Print ----------------------------------------------------------------------------------

struct PrintDialog {
  // The program's record; it is read at start-up and written in OnPrintOk.
  PRINTDLGA* pd = nullptr;
  Hook hook = nullptr;
};

// Opens the print set-up dialog for a record and returns true if it was closed with OK. Used for
// PD_PRINTSETUP, for the print dialog's set-up button and for the page set-up dialog's printer
// button.
bool RunSetup(PRINTDLGA& pd, HWND owner) {
  SetupDialog s;
  s.devMode = pd.hDevMode;
  s.devNames = pd.hDevNames;
  s.hook = (pd.Flags & PD_ENABLESETUPHOOK) ? pd.lpfnSetupHook : nullptr;
  s.hookParam = reinterpret_cast<LPARAM>(&pd);
  s.owner = owner;
  s.showHelp = (pd.Flags & PD_SHOWHELP) != 0;
  const DLGTEMPLATE* tmpl;
  // With a template handle, the handle takes the place of the instance and there is no resource
  // name.
  if (pd.Flags & PD_ENABLESETUPTEMPLATEHANDLE)
    tmpl = ChooseTemplate(false, true, reinterpret_cast<HINSTANCE>(pd.hSetupTemplate), nullptr, PRNSETUPDLGORD);
  else
    tmpl = ChooseTemplate((pd.Flags & PD_ENABLESETUPTEMPLATE) != 0, false, pd.hInstance, pd.lpSetupTemplateName, PRNSETUPDLGORD);
  if (!tmpl) return false;
  return RunDialog(owner, tmpl, SetupDialogProc, &s) == TRUE;
}

// Reads an unsigned number. Empty or non-numeric text returns false and sets out to 0, so a caller
// that wants to keep its earlier value must restore it. A number too large for int turns negative
// and then fails the callers' lower limits.
bool ReadPage(HWND dlg, int id, int& out) {
  BOOL ok = FALSE;
  UINT v = GetDlgItemInt(dlg, id, &ok, FALSE);
  out = static_cast<int>(v);
  return ok != FALSE;
}

// Checks pages and copies first and touches the record after that, so a refused entry leaves the
// program's values alone and the dialog open.
bool OnPrintOk(PrintDialog& s, HWND dlg) {
  PRINTDLGA& pd = *s.pd;
  DWORD range = IsDlgButtonChecked(dlg, rad2) == BST_CHECKED   ? PD_SELECTION
                : IsDlgButtonChecked(dlg, rad3) == BST_CHECKED ? PD_PAGENUMS
                                                               : PD_ALLPAGES;
  // For a range other than pages, the numbers the program passed in go back unchanged.
  int from = pd.nFromPage, to = pd.nToPage;
  if (range == PD_PAGENUMS) {
    bool okFrom = ReadPage(dlg, edt1, from), okTo = ReadPage(dlg, edt2, to);
    // An empty "to" box means a single page: from 5 with nothing after it prints 5 to 5.
    if (!okTo) to = from;
    int lo = pd.nMinPage, hi = pd.nMaxPage;
    if (!okFrom || from < lo || from > hi || to < lo || to > hi || to < from) {
      char text[160];
      wsprintfA(text, "This value is not within the page range.\nEnter a number between %d and %d.", lo, hi);
      MessageBoxA(dlg, text, "Print", MB_OK | MB_ICONEXCLAMATION);
      // Moves to the box that needs correcting. With pages 1 to 10 allowed, 3 to 12 goes to edt2,
      // while 0 to 5 goes to edt1.
      SetFocus(GetDlgItem(dlg, okFrom && from >= lo && from <= hi ? edt2 : edt1));
      return false;
    }
  }
  // Used when a program's own template has no copies box; a count of 0 is taken as 1.
  int copies = pd.nCopies ? pd.nCopies : 1;
  if (GetDlgItem(dlg, edt3)) {
    // The upper limit also keeps the count within the short of the device mode and the WORD of the
    // record.
    if (!ReadPage(dlg, edt3, copies) || copies < 1 || copies > 9999) {
      MessageBoxA(dlg, "The number of copies must be between 1 and 9999.", "Print", MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(dlg, edt3));
      return false;
    }
  }
  bool collate = IsDlgButtonChecked(dlg, chx2) == BST_CHECKED;
  // The old answers are cleared first, because the flags are both input and output. PD_ALLPAGES is
  // 0, so that choice shows as neither PD_SELECTION nor PD_PAGENUMS being set.
  pd.Flags &= ~static_cast<DWORD>(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE | PD_COLLATE);
  pd.Flags |= range;
  if (IsDlgButtonChecked(dlg, chx1) == BST_CHECKED) pd.Flags |= PD_PRINTTOFILE;
  pd.nFromPage = static_cast<WORD>(from);
  pd.nToPage = static_cast<WORD>(to);
  // Read at this point rather than kept from start-up, because the set-up button may have changed
  // paper or orientation while the dialog was open.
  Settings st = ReadSettings(pd.hDevMode);
  // With this flag the device does the copying: 3 copies go into the device mode and nCopies
  // becomes 1, so the program does not repeat them. Without it, 3 goes into nCopies and the
  // program has to print the copies itself.
  if (pd.Flags & PD_USEDEVMODECOPIES) {
    st.copies = static_cast<short>(copies);
    st.collate = collate;
    pd.nCopies = 1;
  } else {
    pd.nCopies = static_cast<WORD>(copies);
    if (collate) pd.Flags |= PD_COLLATE;
  }
  WriteSettings(pd.hDevMode, st);
  return true;
}

// Start-up fills the controls from the record, OK goes through OnPrintOk, and the window closes
// only when that accepts the input.
INT_PTR CALLBACK PrintDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  PrintDialog* s = static_cast<PrintDialog*>(msg == WM_INITDIALOG ? reinterpret_cast<void*>(lp) : StateOf(dlg));
  if (!s) return FALSE;
  PRINTDLGA& pd = *s->pd;
  if (msg == WM_INITDIALOG) {
    AttachState(dlg, s);
    SetDlgItemTextA(dlg, stc1, PrinterLine(ReadNames(pd.hDevNames)).c_str());
    // If the program sets both flags, the selection wins over the page range.
    int radio = (pd.Flags & PD_SELECTION) ? rad2 : (pd.Flags & PD_PAGENUMS) ? rad3 : rad1;
    CheckRadioButton(dlg, rad1, rad3, radio);
    if (pd.Flags & PD_NOSELECTION) EnableWindow(GetDlgItem(dlg, rad2), FALSE);
    if (pd.Flags & PD_NOPAGENUMS)
      for (int id : {rad3, edt1, edt2, stc2, stc3}) EnableWindow(GetDlgItem(dlg, id), FALSE);
    SetDlgItemInt(dlg, edt1, pd.nFromPage, FALSE);
    SetDlgItemInt(dlg, edt2, pd.nToPage, FALSE);
    Settings st = ReadSettings(pd.hDevMode);
    // The flag decides where copies and collation are read from, matching the place OnPrintOk
    // writes them to.
    bool devCopies = (pd.Flags & PD_USEDEVMODECOPIES) != 0;
    SetDlgItemInt(dlg, edt3, devCopies ? st.copies : (pd.nCopies ? pd.nCopies : 1), FALSE);
    CheckDlgButton(dlg, chx2, (devCopies ? st.collate : (pd.Flags & PD_COLLATE) != 0) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, chx1, (pd.Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
    if (pd.Flags & PD_HIDEPRINTTOFILE) ShowItem(dlg, chx1, false);
    if (pd.Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(dlg, chx1), FALSE);
    if (HWND quality = GetDlgItem(dlg, cmb1)) {
      SendMessageA(quality, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("300 dpi"));
      SendMessageA(quality, CB_SETCURSEL, 0, 0);
    }
    if (!(pd.Flags & PD_SHOWHELP)) ShowItem(dlg, pshHelp, false);
    CenterOnOwner(dlg, pd.hwndOwner);
    if (s->hook) return static_cast<INT_PTR>(CallHook(s->hook, dlg, WM_INITDIALOG, wp, reinterpret_cast<LPARAM>(&pd)));
    return TRUE;
  }
  // A nonzero answer from the hook keeps the message from the code below.
  if (s->hook && CallHook(s->hook, dlg, msg, wp, lp)) return TRUE;
  if (msg == WM_COMMAND) {
    int id = LOWORD(wp), code = HIWORD(wp);
    switch (id) {
      case IDOK:
        if (OnPrintOk(*s, dlg)) EndDialog(dlg, TRUE);
        return TRUE;
      case IDCANCEL:
        EndDialog(dlg, FALSE);
        return TRUE;
      case psh1:
        // This dialog is the owner, so it stays blocked while set-up runs. After OK the printer
        // line is read afresh from the block.
        if (RunSetup(pd, dlg)) SetDlgItemTextA(dlg, stc1, PrinterLine(ReadNames(pd.hDevNames)).c_str());
        return TRUE;
      case pshHelp:
        if (pd.hwndOwner) SendMessageA(pd.hwndOwner, HelpMessage(), reinterpret_cast<WPARAM>(dlg), reinterpret_cast<LPARAM>(&pd));
        return TRUE;
      // Filling the boxes at start-up sends EN_CHANGE too. The focus test ignores that, so the
      // program's initial choice of range is kept.
      case edt1:
      case edt2:
        // Typing a page number chooses the page range.
        if (code == EN_CHANGE && GetFocus() == GetDlgItem(dlg, id)) CheckRadioButton(dlg, rad1, rad3, rad3);
        return TRUE;
    }
  }
  if (msg == WM_NCDESTROY) DetachState(dlg);
  return FALSE;
}

// Handles three requests: the defaults without a dialog, print set-up alone, or the print dialog.
// A context is made at the end for whichever one succeeded.
BOOL RunPrintDialog(LPPRINTDLGA pd) {
  // The hook check is switched off here because this record has two hooks; both are tested below,
  // on the path that opens a dialog.
  if (!CheckRecord(pd != nullptr, pd ? pd->lStructSize : 0, PRINTDLG_SIZE_32, sizeof(PRINTDLGA), false, true))
    return FALSE;
  if (pd->Flags & PD_RETURNDEFAULT) {
    if (pd->hDevMode || pd->hDevNames) {
      SetError(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    if (!EnsureBlocks(pd->hDevMode, pd->hDevNames)) return FALSE;
  } else {
    if (((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) || ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook)) {
      SetError(CDERR_NOHOOK);
      return FALSE;
    }
    // Made before a dialog opens, so the dialog procedures have blocks to read from and write to.
    if (!EnsureBlocks(pd->hDevMode, pd->hDevNames)) return FALSE;
    bool ok;
    // Set-up on its own has the program's window as owner and uses the set-up hook and template,
    // not those of the print dialog.
    if (pd->Flags & PD_PRINTSETUP) {
      ok = RunSetup(*pd, pd->hwndOwner);
    } else {
      PrintDialog s;
      s.pd = pd;
      s.hook = (pd->Flags & PD_ENABLEPRINTHOOK) ? pd->lpfnPrintHook : nullptr;
      const DLGTEMPLATE* tmpl;
      if (pd->Flags & PD_ENABLEPRINTTEMPLATEHANDLE)
        tmpl = ChooseTemplate(false, true, reinterpret_cast<HINSTANCE>(pd->hPrintTemplate), nullptr, PRINTDLGORD);
      else
        tmpl = ChooseTemplate((pd->Flags & PD_ENABLEPRINTTEMPLATE) != 0, false, pd->hInstance, pd->lpPrintTemplateName, PRINTDLGORD);
      if (!tmpl) return FALSE;
      ok = RunDialog(pd->hwndOwner, tmpl, PrintDialogProc, &s) == TRUE;
    }
    if (!ok) return FALSE;
  }
  // This comes last so that the context is opened with the settings just chosen.
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // When both flags are set, PD_RETURNDC wins and a device context is made.
    pd->hDC = MakeContext(pd->hDevMode, pd->hDevNames, !(pd->Flags & PD_RETURNDC));
    if (!pd->hDC) return FALSE;
  }
  return TRUE;
}

// ---- Page set-up ----------------------------------------------------------------------------

struct PageSetupDialog {
  // The program's record. Margins and paper size are stored in it on OK.
  PAGESETUPDLGA* psd = nullptr;
  Hook hook = nullptr;
  bool metric = false;  // hundredths of millimetres, else thousandths of inches
};

// The sheet in the dialog's units.
POINT PaperSize(short paper, short orientation, bool metric) {
  // Starts with the unit each paper is defined in, A4 in millimetres and Letter in inches; the two
  // lines below replace it when the other unit is wanted. A paper other than A4 is measured as
  // Letter.
  POINT p = paper == DMPAPER_A4 ? POINT{21000, 29700} : POINT{8500, 11000};
  if (metric && paper != DMPAPER_A4) p = POINT{21590, 27940};
  if (!metric && paper == DMPAPER_A4) p = POINT{8268, 11693};
  // Landscape turns the sheet: Letter in thousandths of an inch becomes 11000 by 8500.
  if (orientation == DMORIENT_LANDSCAPE) std::swap(p.x, p.y);
  return p;
}

// Turns a stored measure into box text; ParseUnits does the reverse.
std::string Units(LONG v, bool metric) {
  // Shown in inches or millimetres with two decimals.
  LONG scale = metric ? 100 : 1000;
  // The part beyond two decimals is cut, not rounded: 1255 thousandths show as 1.25, and 2500
  // hundredths of a millimetre as 25.00.
  LONG whole = v / scale, frac = (v % scale) * 100 / scale;
  char buf[32];
  // The padding matters: 1050 has the fraction 5 and must show as 1.05, not 1.5.
  wsprintfA(buf, "%ld.%02ld", static_cast<long>(whole), static_cast<long>(frac < 0 ? -frac : frac));
  return buf;
}

// Reads a decimal number into the dialog's unit. Spaces and inch marks are skipped, while another
// sign, a second point or text without digits is refused. A minus is refused too, so no margin
// comes out negative. The output is set only on success.
bool ParseUnits(const std::string& text, bool metric, LONG& out) {
  LONG scale = metric ? 100 : 1000;
  LONG whole = 0, frac = 0, fracScale = 1;
  bool any = false, dot = false;
  for (char c : text) {
    if (c == ' ' || c == '"') continue;
    if (c == '.' && !dot) {
      dot = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    if (!dot) {
      whole = whole * 10 + (c - '0');
      // The limit keeps whole * scale at 100,000,000 or below, which fits a LONG.
      if (whole > 100000) return false;
    } else if (fracScale < 1000) {
      // Three decimals are kept; later digits must still be digits but do not count, so "1.2345"
      // reads as 1.234.
      frac = frac * 10 + (c - '0');
      fracScale *= 10;
    }
  }
  if (!any) return false;
  // In inches "1.25" has whole 1, frac 25 and fracScale 100, which gives 1000 + 25 * 1000 / 100 =
  // 1250.
  out = whole * scale + frac * scale / fracScale;
  return true;
}

// Start-up shows the device mode's paper and orientation and the record's margins. OK checks the
// margins against the chosen sheet before storing anything.
INT_PTR CALLBACK PageSetupDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  PageSetupDialog* s = static_cast<PageSetupDialog*>(msg == WM_INITDIALOG ? reinterpret_cast<void*>(lp) : StateOf(dlg));
  if (!s) return FALSE;
  PAGESETUPDLGA& psd = *s->psd;
  if (msg == WM_INITDIALOG) {
    AttachState(dlg, s);
    Settings st = ReadSettings(psd.hDevMode);
    FillPapers(dlg, cmb2, st.paper);
    CheckRadioButton(dlg, rad1, rad2, st.orientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
    SetDlgItemTextA(dlg, edt4, Units(psd.rtMargin.left, s->metric).c_str());
    SetDlgItemTextA(dlg, edt5, Units(psd.rtMargin.top, s->metric).c_str());
    SetDlgItemTextA(dlg, edt6, Units(psd.rtMargin.right, s->metric).c_str());
    SetDlgItemTextA(dlg, edt7, Units(psd.rtMargin.bottom, s->metric).c_str());
    // Disabled controls keep their contents, so OK still reads the values that start-up put there.
    if (psd.Flags & PSD_DISABLEMARGINS)
      for (int id : {edt4, edt5, edt6, edt7}) EnableWindow(GetDlgItem(dlg, id), FALSE);
    if (psd.Flags & PSD_DISABLEORIENTATION)
      for (int id : {rad1, rad2}) EnableWindow(GetDlgItem(dlg, id), FALSE);
    if (psd.Flags & PSD_DISABLEPAPER) EnableWindow(GetDlgItem(dlg, cmb2), FALSE);
    if (psd.Flags & PSD_DISABLEPRINTER) EnableWindow(GetDlgItem(dlg, psh3), FALSE);
    if (!(psd.Flags & PSD_SHOWHELP)) ShowItem(dlg, pshHelp, false);
    CenterOnOwner(dlg, psd.hwndOwner);
    if (s->hook) return static_cast<INT_PTR>(CallHook(s->hook, dlg, WM_INITDIALOG, wp, reinterpret_cast<LPARAM>(&psd)));
    return TRUE;
  }
  if (s->hook && CallHook(s->hook, dlg, msg, wp, lp)) return TRUE;
  if (msg == WM_COMMAND) {
    switch (LOWORD(wp)) {
      case IDOK: {
        // Collected in a local rectangle, so a bad entry in a later box leaves the program's
        // margins as they were.
        RECT m{};
        const int ids[4] = {edt4, edt5, edt6, edt7};
        // Must stay in the same order as ids, since the loop pairs them by index.
        LONG* fields[4] = {&m.left, &m.top, &m.right, &m.bottom};
        for (int i = 0; i < 4; ++i) {
          if (!ParseUnits(ItemText(dlg, ids[i]), s->metric, *fields[i])) {
            MessageBoxA(dlg, "The margins must be numbers.", "Page Setup", MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dlg, ids[i]));
            return TRUE;
          }
        }
        Settings st = ReadSettings(psd.hDevMode);
        st.orientation = IsDlgButtonChecked(dlg, rad2) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        st.paper = ChosenPaper(dlg, cmb2, st.paper);
        // Measured after orientation and paper are known, so the margins are compared with the
        // sheet as it will lie.
        POINT paper = PaperSize(st.paper, st.orientation, s->metric);
        // Margins that just use up the sheet are refused as well: on upright Letter, 4000 + 4500
        // reaches the width of 8500 and leaves no room to print.
        if (m.left + m.right >= paper.x || m.top + m.bottom >= paper.y) {
          MessageBoxA(dlg, "The margins overlap or fall off the paper.\nEnter smaller margins.", "Page Setup",
                      MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        // A margin below the program's minimum is raised without a message: with a minimum of 250,
        // an entry of 100 becomes 250.
        if (psd.Flags & PSD_MINMARGINS) {
          m.left = std::max(m.left, psd.rtMinMargin.left);
          m.top = std::max(m.top, psd.rtMinMargin.top);
          m.right = std::max(m.right, psd.rtMinMargin.right);
          m.bottom = std::max(m.bottom, psd.rtMinMargin.bottom);
        }
        psd.rtMargin = m;
        psd.ptPaperSize = paper;
        WriteSettings(psd.hDevMode, st);
        EndDialog(dlg, TRUE);
        return TRUE;
      }
      case IDCANCEL:
        EndDialog(dlg, FALSE);
        return TRUE;
      case psh3: {
        // A temporary record that shares the two handles. Its flags are zero, so set-up runs with
        // the standard template, no hook and no help button.
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.hDevMode = psd.hDevMode;
        pd.hDevNames = psd.hDevNames;
        RunSetup(pd, dlg);
        return TRUE;
      }
      case pshHelp:
        if (psd.hwndOwner) SendMessageA(psd.hwndOwner, HelpMessage(), reinterpret_cast<WPARAM>(dlg), reinterpret_cast<LPARAM>(&psd));
        return TRUE;
    }
  }
  if (msg == WM_NCDESTROY) DetachState(dlg);
  return FALSE;
}

// Prepares the record, then either answers with the defaults or opens the dialog. The state is on
// this stack, so it lasts for as long as the dialog runs.
BOOL RunPageSetupDialog(LPPAGESETUPDLGA psd) {
  if (!CheckRecord(psd != nullptr, psd ? psd->lStructSize : 0, PAGESETUPDLG_SIZE_32, sizeof(PAGESETUPDLGA),
                   psd && (psd->Flags & PSD_ENABLEPAGESETUPHOOK), psd && psd->lpfnPageSetupHook))
    return FALSE;
  // Defaults are given only into a record with no blocks; existing ones would otherwise be
  // mistaken for the default printer's.
  if ((psd->Flags & PSD_RETURNDEFAULT) && (psd->hDevMode || psd->hDevNames)) {
    SetError(PDERR_RETDEFFAILURE);
    return FALSE;
  }
  if (!EnsureBlocks(psd->hDevMode, psd->hDevNames)) return FALSE;
  PageSetupDialog s;
  s.psd = psd;
  // Thousandths of an inch are used unless the program asks for hundredths of a millimetre. The
  // choice covers margins, minimum margins and paper size alike.
  s.metric = (psd->Flags & PSD_INHUNDREDTHSOFMILLIMETERS) != 0;
  s.hook = (psd->Flags & PSD_ENABLEPAGESETUPHOOK) ? psd->lpfnPageSetupHook : nullptr;
  Settings st = ReadSettings(psd->hDevMode);
  // Without PSD_MARGINS the record's margins do not count as input and are overwritten. This
  // happens before the dialog opens, so the defaults stay in the record even after Cancel.
  if (!(psd->Flags & PSD_MARGINS)) {
    LONG m = s.metric ? 2500 : 1000;  // 25 mm or 1 inch
    psd->rtMargin = RECT{m, m, m, m};
  }
  // Returns the blocks, the margins and the default sheet's size without showing a window.
  if (psd->Flags & PSD_RETURNDEFAULT) {
    psd->ptPaperSize = PaperSize(st.paper, st.orientation, s.metric);
    return TRUE;
  }
  const DLGTEMPLATE* tmpl;
  if (psd->Flags & PSD_ENABLEPAGESETUPTEMPLATEHANDLE)
    tmpl = ChooseTemplate(false, true, reinterpret_cast<HINSTANCE>(psd->hPageSetupTemplate), nullptr, PAGESETUPDLGORD);
  else
    tmpl = ChooseTemplate((psd->Flags & PSD_ENABLEPAGESETUPTEMPLATE) != 0, false, psd->hInstance, psd->lpPageSetupTemplateName,
                          PAGESETUPDLGORD);
  if (!tmpl) return FALSE;
  return RunDialog(psd->hwndOwner, tmpl, PageSetupDialogProc, &s) == TRUE;
}

}  // namespace
}  // namespace pf::comdlg

extern "C" PFAPI BOOL WINAPI PrintDlgA(LPPRINTDLGA pd) { return pf::comdlg::RunPrintDialog(pd); }
extern "C" PFAPI BOOL WINAPI PageSetupDlgA(LPPAGESETUPDLGA psd) { return pf::comdlg::RunPageSetupDialog(psd); }
