// What the pages of the options sheet share: the colour list's snapping, ordering and drawing,
// and the sheet's row of folder tabs (the tab buttons and the strip that keeps them in order).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apphost.h"

// The item value of a "(none)" entry of a colour list: never snapped or drawn as a colour.
constexpr COLORREF kColorNone = 0x010101;

// Each component to 0, 0x80, 0xC0 or 0xFF; one component at 0xC0 becomes 0xFF, two make the
// colour light grey.
COLORREF SnapColor(COLORREF color);
// The colour list's order: "(none)" first, then by the sum of the components, ties by blue,
// then green, then red, the larger first. Negative, 0 or positive.
int CompareColorItems(COLORREF a, COLORREF b);

// An owner-drawn combo box without strings whose items are colours (the dialog forwards
// WM_MEASUREITEM, WM_DRAWITEM and WM_COMPAREITEM to the static handlers).
class cColorComboBox {
 public:
  explicit cColorComboBox(HWND combo = nullptr) : m_combo(combo) {}
  void Attach(HWND combo) { m_combo = combo; }
  HWND Window() const { return m_combo; }
  void AddColor(COLORREF color);
  // The sixteen standard colours; the list's sorting decides the order shown.
  void FillStandardColors();
  // Snaps the colour (not kColorNone) and selects its item; false when no item has it.
  bool SelectColor(COLORREF color);
  // The selected colour, or -1 when nothing is selected.
  LONG GetSelectedColor() const;

  static void MeasureItem(MEASUREITEMSTRUCT* item) { item->itemHeight = 20; }
  static void DrawItem(const DRAWITEMSTRUCT* item);
  static int CompareItem(const COMPAREITEMSTRUCT* item) {
    return CompareColorItems(static_cast<COLORREF>(item->itemData1), static_cast<COLORREF>(item->itemData2));
  }

 private:
  HWND m_combo;
};

// The font list of the option pages: the eight built-in fonts and, after them, the named face
// chosen by the user (the custom entry).
class cFontComboBox {
 public:
  static constexpr int kCustomIndex = 8;
  explicit cFontComboBox(HWND combo = nullptr) : m_combo(combo) {}
  void Attach(HWND combo) { m_combo = combo; }
  // The built-in entries, with the font's kind selected (else entry 1); a named face becomes the
  // custom entry and is selected.
  void Fill(const cFontDesc* current);
  void SetCustom(const cFontDesc* font);
  // Nothing when nothing is selected.
  bool GetSelected(cFontDesc* font) const;

 private:
  HWND m_combo;
  cFontDesc m_custom;
};

// The "Custom..." buttons of the option pages: the font dialog (cFontPickDialog) owned by `owner`,
// starting from `font`, with fixed-pitch screen fonts of the ANSI set that exist, in sizes
// smallest..largest points. On OK `font` becomes the chosen named face; answers whether it did.
bool PickCustomFont(HWND owner, cFontDesc& font, int smallest, int largest);

class cTabButton;

// The tabs of the sheet in left-to-right order with the current one; the strip does not own
// the tabs.
class cTabStrip {
 public:
  explicit cTabStrip(HWND owner) : m_owner(owner) {}
  void SetOwner(HWND owner) { m_owner = owner; }
  void AddTab(cTabButton* tab);
  // Edge to edge from point.x, bottom edges at point.y, in the owner's client coordinates.
  void Layout(POINT point);
  // Makes the tab with that control id current and widens it (once, before any tab was).
  void SelectById(int controlId);
  void Select(cTabButton* tab);
  bool IsCurrent(const cTabButton* tab) const;
  bool IsFirst(const cTabButton* tab) const;
  // 1: directly left of the current tab; -1: directly right of it; 0 otherwise.
  int Relation(const cTabButton* tab) const;
  // The current tab's rectangle in its parent's client coordinates; false for an empty strip.
  bool GetCurrentRect(RECT* rect) const;
  cTabButton* Current() const;
  cTabButton* Previous() const;
  cTabButton* Next() const;
  // Repaints the two pixels of the owner just left of the first tab or right of the last one.
  void EraseGap(bool atStart);
  size_t Count() const { return m_tabs.size(); }
  cTabButton* At(size_t index) const { return index < m_tabs.size() ? m_tabs[index] : nullptr; }

 private:
  int IndexOf(const cTabButton* tab) const;

  int m_current = 0;
  HWND m_owner;
  std::vector<cTabButton*> m_tabs;
};

// An owner-drawn push button that paints itself as a folder tab; a press selects it on its strip
// and tells the parent at once, a release does nothing.
class cTabButton {
 public:
  cTabButton();
  ~cTabButton();
  cTabButton(const cTabButton&) = delete;
  cTabButton& operator=(const cTabButton&) = delete;

  // Takes over the button's window procedure.
  void Subclass(HWND button);
  HWND Window() const { return m_hwnd; }
  int ControlId() const { return m_hwnd ? GetDlgCtrlID(m_hwnd) : 0; }
  void SetStrip(cTabStrip* strip) { m_strip = strip; }
  cTabStrip* Strip() const { return m_strip; }
  // The pane id of the page behind the tab.
  void SetPaneId(int id) { m_paneId = id; }
  int PaneId() const { return m_paneId; }

  void PaintNormal(HDC dc) { Paint(dc, false); }
  void PaintCurrent(HDC dc) { Paint(dc, true); }
  // The parent's WM_DRAWITEM for this tab.
  void DrawItem(const DRAWITEMSTRUCT* item);
  // Two pixels left and four wider, or back; WS_TABSTOP with the wider form.
  void Widen(bool wider);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Paint(HDC dc, bool selected);

  HWND m_hwnd = nullptr;
  WNDPROC m_baseProc = nullptr;
  cTabStrip* m_strip = nullptr;
  int m_paneId = 0;
  HFONT m_normalFont = nullptr;
  HFONT m_currentFont = nullptr;
  HBRUSH m_faceBrush = nullptr;
  HPEN m_highlightPen = nullptr;
  HPEN m_shadowPen = nullptr;
};

constexpr COLORREF kTabFaceColor = 0xC0C0C0;

// What the pages' data exchange shares. A whole number read from an edit control: a text that is
// not one is refused with "Please enter an integer.", one outside lo..hi with "Please enter an
// integer between <lo> and <hi>."; either way the focus goes back to the field and false comes
// back.
bool GetIntField(HWND dlg, int id, int32_t lo, int32_t hi, int32_t* out);
// An unsigned whole number (any value of 32 bits), refused like the above when it is not one.
bool GetUnsignedField(HWND dlg, int id, uint32_t* out);
std::string GetFieldText(HWND dlg, int id);
void SetCheckBox(HWND dlg, int id, int32_t on);
int32_t GetCheckBox(HWND dlg, int id);
// The application's message box for the pages (the sheet's owner when the application has none).
int OptionMessageBox(HWND owner, const char* text, UINT type);
// A string of the library's string table (empty when missing).
std::string LoadOptionString(UINT id);
