// cHelpFileDialog: the common file dialog as the editor's option pages and the find-in-files
// dialog run it: F1 while it is up shows the help of its help context (cCommonDlgHelp), it is
// centred over a window of the caller's when one is given, and it may run on a template of the
// editor's own (the classic dialog, not the Explorer one).
// cFontPickDialog: the common font dialog behind the option pages' "Custom..." buttons, with the
// same F1 help (context 20032) and centring.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class cHelpFileDialog {
 public:
  // Open (or save) dialog with the default extension, the initial file name, the OFN flags, the
  // filter ("Text|*.txt||" form, or null) and the owner.
  cHelpFileDialog(bool open, const char* defaultExt, const char* fileName, DWORD flags, const char* filter, HWND parent);
  cHelpFileDialog(const cHelpFileDialog&) = delete;
  cHelpFileDialog& operator=(const cHelpFileDialog&) = delete;

  // -1 (the default): no help registered for the dialog; F1 is hooked all the same.
  void SetHelpContext(int32_t context) { m_helpContext = context; }
  void SetCenterOver(HWND window) { m_centerOver = window; }
  // The dialog's template: a resource of the module (OFN_ENABLETEMPLATE).
  void SetTemplate(HINSTANCE module, const char* name);
  OPENFILENAMEA& Ofn() { return m_ofn; }
  // IDOK when a file was chosen, IDCANCEL otherwise.
  int DoModal();
  // The chosen path.
  std::string PathName() const { return m_file; }

 private:
  OPENFILENAMEA m_ofn{};
  bool m_open;
  char m_file[MAX_PATH * 2] = "";
  std::string m_filter;
  std::string m_defaultExt;
  int32_t m_helpContext = -1;
  HWND m_centerOver = nullptr;
};

class cFontPickDialog {
 public:
  // The dialog starts from `initial`, with the CHOOSEFONT flags (CF_INITTOLOGFONTSTRUCT and the
  // hook are added), the printer's context for printer fonts (or null) and the owner.
  cFontPickDialog(const LOGFONTA& initial, DWORD flags, HDC printer, HWND parent, HWND centerOver = nullptr);
  cFontPickDialog(const cFontPickDialog&) = delete;
  cFontPickDialog& operator=(const cFontPickDialog&) = delete;

  // The sizes offered, in points (CF_LIMITSIZE).
  void SetSizeLimits(int smallest, int largest);
  // IDOK when a font was chosen, IDCANCEL otherwise.
  int DoModal();
  // The chosen font, and its size in points.
  const LOGFONTA& LogFont() const { return m_font; }
  int PointSize() const { return m_cf.iPointSize / 10; }

 private:
  CHOOSEFONTA m_cf{};
  LOGFONTA m_font{};
  HWND m_centerOver = nullptr;
};
