// The editor's Goto Line and Page Setup dialogs. Each only collects and checks values; the
// command that runs it acts on them. Page Setup shows the margins in the user's unit (inches,
// or centimetres when the "intl" section's "iMeasure" is 0) and stores them in twips.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "edprint.h"

class cEditPane;

namespace eddlgs {

// Twips per unit of measurement: 1440 (inches) or 567 (centimetres), read once per run.
int TwipsPerUnit();
// For tests: the next TwipsPerUnit reads the profile again.
void ForgetMeasureUnit();
double TwipsToUnits(int32_t twips);
// Truncated, as the settings keep whole twips.
int32_t UnitsToTwips(double units);
// A margin as the dialog shows it: at most two decimals, without trailing zeros ("2.54", "0.5").
std::string FormatUnits(double units);

// The line number last entered in Goto Line (editor-wide, 1 at start).
int32_t& RememberedGotoLine();
// The pane's go-to-line-number operation: with index -1 or flag 8 the Goto Line dialog asks for
// the number (index + 1 remembered first when one was given); Cancel or 0 answers 0. Else the
// cursor goes to the start of that line (index = number - 1) unless it is on it already; 1.
int GoToLineNumber(cEditPane* pane, int32_t index, uint32_t flags, HWND parent = nullptr);

// The settings of the editor's find, page and file dialogs in the application's options file
// (section "Text Editor"): the find switches, the page settings, "OpenFileCustomFilter" and
// "OpenFileLastFilter". Register them before the file is read; after reading call
// ToolOptionsRead, before writing ToolOptionsWriting (the custom filter is kept in a text the
// option manager reads and writes).
void RegisterToolOptions(iOptionManager* options);
void ToolOptionsRead();
void ToolOptionsWriting();

}  // namespace eddlgs

// "Goto Line" (20037): the line number the caller remembers (at least 1 when shown); OK takes an
// integer ("Please enter an integer." otherwise) and raises values below 1 to 1.
class cGotoLineDialog {
 public:
  explicit cGotoLineDialog(int32_t* remembered) : m_line(remembered) {}
  // 1 for OK, 2 for Cancel.
  INT_PTR DoModal(HWND parent = nullptr);

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  int32_t* m_line;
};

// "Page Setup" (20055): header and footer templates (127 characters at most) and the four
// margins, 0 to 30 units each; "Fo&nt..." picks the printer font among the default printer's
// fixed-pitch fonts and "&Printer..." runs the print set-up. OK stores into the settings.
class cPageSetupDialog {
 public:
  explicit cPageSetupDialog(sPageSettings* settings);
  INT_PTR DoModal(HWND parent = nullptr);

  // The fields as the dialog holds them.
  std::string header, footer;
  double bottom = 0, left = 0, right = 0, top = 0;

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
  void OnInit(HWND dlg);
  bool OnOk(HWND dlg);
  void OnFont(HWND dlg);
  sPageSettings* m_settings;
  cFontDesc m_font;
  // The margin texts as shown: a text left as it was keeps its twips exactly.
  std::string m_shown[4];
};

// An owner-drawn combo box of file paths for the browser's dialogs: items drawn in the window or
// highlight colours with their inner directories shortened to "\..." to fit, sorted by a plain
// byte comparison of their texts. The dialog forwards WM_MEASUREITEM, WM_DRAWITEM and
// WM_COMPAREITEM of the box here.
class cPathComboBox {
 public:
  explicit cPathComboBox(HWND combo = nullptr) : m_combo(combo) {}
  void Attach(HWND combo) { m_combo = combo; }
  HWND Window() const { return m_combo; }
  // The height of the box's font, measured once (1 without a device context).
  void MeasureItem(MEASUREITEMSTRUCT* item);
  void DrawItem(const DRAWITEMSTRUCT* item);
  int CompareItem(const COMPAREITEMSTRUCT* item) const;
  // An item's text (the box's own strings, or the text its item data points to).
  std::string ItemText(UINT index, ULONG_PTR data) const;

 private:
  HWND m_combo;
  int m_itemHeight = 0;
};
