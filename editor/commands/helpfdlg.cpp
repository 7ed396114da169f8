// The common file and font dialogs as the option pages and find-in-files use them (see helpfdlg.h).
#include "helpfdlg.h"

#include "comdlgf1.h"
#include "pf/commdlg.h"

namespace helpfdlg_local {

constexpr int32_t kFontDialogHelp = 20032;

// The window the running dialog centres over (the dialogs are modal: one at a time).
HWND g_centerOver = nullptr;

// The hook of both dialogs: at their initialisation the F1 help, then the placement over the
// caller's window.
UINT_PTR CALLBACK DialogHook(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return 0;
  // The dialog window: the hook's own window, or its parent for the child an Explorer-style
  // dialog hands its hook.
  HWND frame = (GetWindowLongA(dlg, GWL_STYLE) & WS_CHILD) && GetParent(dlg) ? GetParent(dlg) : dlg;
  if (cCommonDlgHelp* help = cCommonDlgHelp::Active()) help->Install(frame);
  if (!g_centerOver) return 0;
  RECT over{}, own{};
  GetWindowRect(g_centerOver, &over);
  GetWindowRect(frame, &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  SetWindowPos(frame, nullptr, over.left + ((over.right - over.left) - w) / 2, over.top + ((over.bottom - over.top) - h) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

// Runs a common dialog with that hook in its record's hook field and, chained in front of it for
// the run, the F1 help of the help context.
template <typename Run>
BOOL RunHooked(cCommonDlgHelp::HookProc* hookField, int32_t context, HWND centerOver, Run run) {
  g_centerOver = centerOver;
  *hookField = &DialogHook;
  BOOL chosen;
  {
    cCommonDlgHelp help(hookField, context);
    chosen = run();
  }
  g_centerOver = nullptr;
  return chosen;
}

}  // namespace helpfdlg_local

cHelpFileDialog::cHelpFileDialog(bool open, const char* defaultExt, const char* fileName, DWORD flags,
                                 const char* filter, HWND parent)
    : m_open(open) {
  if (fileName) lstrcpynA(m_file, fileName, sizeof m_file);
  if (defaultExt) m_defaultExt = defaultExt;
  if (filter) {
    // "Text|*.txt||" becomes the dialog's zero-separated list.
    m_filter = filter;
    for (char& c : m_filter)
      if (c == '|') c = '\0';
  }
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = parent;
  m_ofn.lpstrFile = m_file;
  m_ofn.nMaxFile = sizeof m_file;
  m_ofn.lpstrFilter = filter ? m_filter.c_str() : nullptr;
  m_ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
  m_ofn.Flags = flags;
}

void cHelpFileDialog::SetTemplate(HINSTANCE module, const char* name) {
  m_ofn.hInstance = module;
  m_ofn.lpTemplateName = name;
  m_ofn.Flags |= OFN_ENABLETEMPLATE;
}

int cHelpFileDialog::DoModal() {
  m_ofn.Flags |= OFN_ENABLEHOOK;
  BOOL chosen = helpfdlg_local::RunHooked(&m_ofn.lpfnHook, m_helpContext, m_centerOver, [this] {
    return m_open ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  });
  return chosen ? IDOK : IDCANCEL;
}

cFontPickDialog::cFontPickDialog(const LOGFONTA& initial, DWORD flags, HDC printer, HWND parent, HWND centerOver)
    : m_font(initial), m_centerOver(centerOver) {
  m_cf.lStructSize = sizeof m_cf;
  m_cf.hwndOwner = parent;
  m_cf.hDC = printer;
  m_cf.lpLogFont = &m_font;
  m_cf.Flags = flags | CF_INITTOLOGFONTSTRUCT;
}

void cFontPickDialog::SetSizeLimits(int smallest, int largest) {
  m_cf.nSizeMin = smallest;
  m_cf.nSizeMax = largest;
  m_cf.Flags |= CF_LIMITSIZE;
}

int cFontPickDialog::DoModal() {
  m_cf.Flags |= CF_ENABLEHOOK;
  BOOL chosen = helpfdlg_local::RunHooked(&m_cf.lpfnHook, helpfdlg_local::kFontDialogHelp, m_centerOver,
                                          [this] { return ChooseFontA(&m_cf); });
  return chosen ? IDOK : IDCANCEL;
}
