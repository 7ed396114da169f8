// cHelpFileDialog: the common file dialog as the editor's option pages and the find-in-files
// dialog run it: F1 while it is up shows the help of its help context (cCommonDlgHelp), it is
// centred over a window of the caller's when one is given, and it may run on a template of the
// editor's own (the classic dialog, not the Explorer one).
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
  static UINT_PTR CALLBACK DialogHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

  OPENFILENAMEA m_ofn{};
  bool m_open;
  char m_file[MAX_PATH * 2] = "";
  std::string m_filter;
  std::string m_defaultExt;
  int32_t m_helpContext = -1;
  HWND m_centerOver = nullptr;
};
