// cCommonDlgHelp: F1 help for one of the system's common dialogs (open and save file, print, font).
// Those dialogs run their own message loops, so the editor's help handling never sees F1 in them:
// while such a dialog is up, a keyboard hook of the thread turns F1 into a help request to the help
// services (application interface 50) for the dialog, which was registered with them under its
// help context. A procedure chained in front of the dialog's own hook procedure takes the
// registration and the keyboard hook down when the dialog window is destroyed. One such dialog is
// active at a time.
#pragma once

#include <windows.h>

#include <cstdint>

class cCommonDlgHelp {
 public:
  using HookProc = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

  // hookField: the hook-procedure field of the dialog's system record (its lpfnHook); the
  // procedure standing there is called after this one. context -1: no help registered (F1 is
  // still hooked). A second help object while one is active is an internal error.
  cCommonDlgHelp(HookProc* hookField, int32_t context);
  ~cCommonDlgHelp();
  cCommonDlgHelp(const cCommonDlgHelp&) = delete;
  cCommonDlgHelp& operator=(const cCommonDlgHelp&) = delete;

  // From the dialog's initialisation, its window existing: the keyboard hook, and the dialog's
  // registration with the help services under the help context.
  void Install(HWND dialog);

  int32_t Context() const { return m_context; }
  void SetContext(int32_t context) { m_context = context; }
  // The help object of the dialog up now, or null.
  static cCommonDlgHelp* Active();

 private:
  static LRESULT CALLBACK KeyboardHook(int code, WPARAM key, LPARAM data);
  static UINT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wp, LPARAM lp);
  void TakeDown();

  int32_t m_context;
  HookProc* m_hookField;
};
