// F1 help for the system's common dialogs (see comdlgf1.h).
#include "comdlgf1.h"

#include "apphost.h"
#include "dbgutil.h"
#include "quillids.h"

namespace comdlgf1_local {

constexpr char kSource[] = "comdlgf1";
// The one active dialog: its help object, the procedure that stood in its hook field, the help
// services taken for it, its window once initialised and the keyboard hook.
cCommonDlgHelp* g_active = nullptr;
cCommonDlgHelp::HookProc g_previous = nullptr;
iHelpServices* g_help = nullptr;
HWND g_dialog = nullptr;
HHOOK g_keyboard = nullptr;

}  // namespace comdlgf1_local

cCommonDlgHelp::cCommonDlgHelp(HookProc* hookField, int32_t context) : m_context(context), m_hookField(hookField) {
  using namespace comdlgf1_local;
  auto* help = static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices));
  if (g_active || g_help) AssertionFailed("A common dialog's help is active already", kSource, 31);
  g_active = this;
  g_previous = m_hookField ? *m_hookField : nullptr;
  if (m_hookField) *m_hookField = &cCommonDlgHelp::DialogProc;
  if (g_help) g_help->Release();
  g_help = help;
  g_dialog = nullptr;
}

cCommonDlgHelp::~cCommonDlgHelp() {
  using namespace comdlgf1_local;
  if (g_active != this) {
    AssertionFailed("The common dialog's help is not the active one", kSource, 46);
    return;
  }
  TakeDown();
  if (m_hookField) *m_hookField = g_previous;
  g_previous = nullptr;
  g_active = nullptr;
  if (g_help) g_help->Release();
  g_help = nullptr;
}

cCommonDlgHelp* cCommonDlgHelp::Active() { return comdlgf1_local::g_active; }

void cCommonDlgHelp::Install(HWND dialog) {
  using namespace comdlgf1_local;
  if (g_active != this) return;
  g_dialog = dialog;
  if (g_keyboard) AssertionFailed("The common dialog's keyboard hook is installed already", kSource, 64);
  else g_keyboard = SetWindowsHookExA(WH_KEYBOARD, &cCommonDlgHelp::KeyboardHook, nullptr, GetCurrentThreadId());
  if (g_help && m_context != -1) g_help->RegisterWindow(dialog, m_context, 2, nullptr);
}

void cCommonDlgHelp::TakeDown() {
  using namespace comdlgf1_local;
  if (g_dialog && g_help) g_help->UnregisterWindow(g_dialog);
  g_dialog = nullptr;
  if (g_keyboard) UnhookWindowsHookEx(g_keyboard);
  g_keyboard = nullptr;
}

LRESULT CALLBACK cCommonDlgHelp::KeyboardHook(int code, WPARAM key, LPARAM data) {
  using namespace comdlgf1_local;
  // F1 pressed afresh (not repeated, not released, without Alt): the help of the dialog, unless
  // the help services leave it.
  if (g_help && g_dialog && code >= 0 && code != HC_NOREMOVE && key == VK_F1 && (data & 0xE0000000) == 0 &&
      g_help->HandleHelpKeyFor(g_dialog, VK_F1))
    return 0;
  return CallNextHookEx(g_keyboard, code, key, data);
}

UINT_PTR CALLBACK cCommonDlgHelp::DialogProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  using namespace comdlgf1_local;
  // The dialog itself, or the child dialog an Explorer-style dialog hands its hook.
  if (message == WM_DESTROY && g_dialog && (window == g_dialog || GetParent(window) == g_dialog)) {
    HookProc previous = g_previous;
    if (g_active) g_active->TakeDown();
    return previous ? previous(window, message, wp, lp) : 0;
  }
  return g_previous ? g_previous(window, message, wp, lp) : 0;
}
