// What the common dialogs share: the extended error, the library's own module (its templates),
// template choice for custom templates, and calling a program's hook procedure.
#pragma once

#include <windows.h>
#include <dlgs.h>

#include <string>

namespace pf::comdlg {

// The extended error of the calling thread's last common dialog (0: none, or cancelled).
void SetError(DWORD code);

// The module that carries the layer's own dialog templates.
HMODULE OwnModule();

// Picks the template of a dialog: the program's own (by name in `instance`, or a memory block
// given as a handle) when asked for by the flags, else ours named `ownId`. On failure sets the
// extended error and answers null.
const DLGTEMPLATE* ChooseTemplate(bool custom, bool customHandle, HINSTANCE instance, LPCSTR name, int ownId);

// Runs a modal dialog on a template with `proc`; `state` reaches WM_INITDIALOG. Answers the
// dialog's result, or -1 (with CDERR_DIALOGFAILURE) when it could not be made.
INT_PTR RunDialog(HWND owner, const DLGTEMPLATE* tmpl, DLGPROC proc, void* state);

// The state of a running dialog, kept in a window property of the dialog (detached at
// WM_NCDESTROY).
void AttachState(HWND dlg, void* state);
void* StateOf(HWND dlg);
void DetachState(HWND dlg);

// The checks every dialog makes of the program's record first: a size word the dialog knows (the
// 32-bit record's or ours), and a hook procedure when the flags ask for one. Sets the extended
// error (cleared first) and answers false when the record is refused.
bool CheckRecord(bool present, DWORD sizeWord, DWORD size32, DWORD ownSize, bool hookAsked, bool hookGiven);

// A program's hook procedure: called first for every message; a non-zero answer means handled.
using Hook = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
inline UINT_PTR CallHook(Hook hook, HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return hook ? hook(dlg, msg, wp, lp) : 0;
}

// Moves a dialog to the middle of its owner (or of the work area), as the dialogs open.
void CenterOnOwner(HWND dlg, HWND owner);

// Text of a control (empty when the control is not in the template).
std::string ItemText(HWND dlg, int id);

// Shows or hides a control that a custom template may leave out.
void ShowItem(HWND dlg, int id, bool show);

// Registered message numbers (one per name for every program of the user).
UINT FileOkMessage();
UINT SelChangeMessage();
UINT ShareViolationMessage();
UINT HelpMessage();
UINT ColorOkMessage();
UINT SetRgbMessage();

// Template ids of our own dialogs that have no public ordinal.
constexpr int kColorTemplate = 10;

}  // namespace pf::comdlg

namespace pf::comdlg {
// The colour dialog's colour models (hue 0-239, saturation and luminosity 0-240).
PFAPI COLORREF ColorFromHsl(int hue, int sat, int lum);
PFAPI void HslFromColor(COLORREF c, int& hue, int& sat, int& lum);
}  // namespace pf::comdlg
