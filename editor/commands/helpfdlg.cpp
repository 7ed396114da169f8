#include "helpfdlg.h"

#include "apphost.h"
#include "pf/commdlg.h"
#include "quillids.h"

namespace helpfdlg_local {

// The dialog running now (one at a time: the dialogs are modal) and its keyboard hook.
cHelpFileDialog* g_running = nullptr;
HHOOK g_hook = nullptr;
uint32_t g_context = 0;
HWND g_centerOver = nullptr;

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

LRESULT CALLBACK cHelpFileDialog::KeyHook(int code, WPARAM wp, LPARAM lp) {
  using namespace helpfdlg_local;
  // F1 pressed (not repeated, not released) shows the dialog's help.
  if (code == HC_ACTION && wp == VK_F1 && !(lp & (1L << 31)) && !(lp & (1L << 30)) && g_context) {
    if (auto* help = static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices))) {
      help->ShowHelp(g_context);
      help->Release();
    }
    return 1;
  }
  return CallNextHookEx(g_hook, code, wp, lp);
}

UINT_PTR CALLBACK cHelpFileDialog::DialogHook(HWND dlg, UINT msg, WPARAM, LPARAM) {
  using namespace helpfdlg_local;
  if (msg != WM_INITDIALOG || !g_centerOver) return 0;
  // Centred over the caller's window.
  HWND frame = GetParent(dlg) ? GetParent(dlg) : dlg;
  RECT over{}, own{};
  GetWindowRect(g_centerOver, &over);
  GetWindowRect(frame, &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  SetWindowPos(frame, nullptr, over.left + ((over.right - over.left) - w) / 2, over.top + ((over.bottom - over.top) - h) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

int cHelpFileDialog::DoModal() {
  using namespace helpfdlg_local;
  g_running = this;
  g_context = m_helpContext;
  g_centerOver = m_centerOver;
  g_hook = SetWindowsHookExA(WH_KEYBOARD, &cHelpFileDialog::KeyHook, nullptr, GetCurrentThreadId());
  if (m_centerOver) {
    m_ofn.Flags |= OFN_ENABLEHOOK;
    m_ofn.lpfnHook = &cHelpFileDialog::DialogHook;
  }
  const BOOL chosen = m_open ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  g_running = nullptr;
  g_context = 0;
  g_centerOver = nullptr;
  return chosen ? IDOK : IDCANCEL;
}
