// The common dialogs' shared machinery: extended errors, templates, running the modal dialog.

#include "comdlg_internal.h"

namespace pf::comdlg {
namespace {

// Keeps the extended error per thread and gives the dialogs their common steps. A dialog first has
// its record checked, which clears the error, then picks a template, then runs it modally with a
// state pointer that arrives in WM_INITDIALOG. The state is then kept as a window property, so the
// dialog procedure can find it from the window handle alone. The steps that can refuse a call
// leave a code behind for CommDlgExtendedError to read on the same thread.
thread_local DWORD t_error = 0;
// Its value is never used; its address lies inside this module, which lets OwnModule find the
// module without knowing its file name.
int g_anchor;
const char kStateProp[] = "pf.comdlg.state";

}  // namespace

void SetError(DWORD code) { t_error = code; }

HMODULE OwnModule() {
  static const HMODULE self = [] {
    HMODULE h = nullptr;
    // UNCHANGED_REFCOUNT takes no reference on the module, so the cached handle needs no matching
    // FreeLibrary.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&g_anchor), &h))
      h = nullptr;
    return h;
  }();
  return self;
}

// A template handle wins over a named template when both are asked for; the named and built-in
// cases differ just in module and id, then share the resource lookup.
const DLGTEMPLATE* ChooseTemplate(bool custom, bool customHandle, HINSTANCE instance, LPCSTR name, int ownId) {
  if (customHandle) {
    // The instance member holds a memory block with the template.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(instance);
    const void* p = block ? GlobalLock(block) : nullptr;
    if (!p) {
      SetError(CDERR_NOTEMPLATE);
      return nullptr;
    }
    // Memory blocks from GlobalAlloc stay put while locked; the dialog reads it at creation.
    GlobalUnlock(block);
    return static_cast<const DLGTEMPLATE*>(p);
  }
  HMODULE module = OwnModule();
  LPCSTR id = MAKEINTRESOURCEA(ownId);
  if (custom) {
    if (!instance) {
      SetError(CDERR_NOHINSTANCE);
      return nullptr;
    }
    if (!name) {
      SetError(CDERR_NOTEMPLATE);
      return nullptr;
    }
    module = instance;
    id = name;
  }
  HRSRC res = FindResourceA(module, id, RT_DIALOG);
  if (!res) {
    // A failed lookup blames the program's resource for a custom template, but counts as a missing
    // template for a built-in one.
    SetError(custom ? CDERR_FINDRESFAILURE : CDERR_NOTEMPLATE);
    return nullptr;
  }
  HGLOBAL loaded = LoadResource(module, res);
  if (!loaded) {
    SetError(CDERR_LOADRESFAILURE);
    return nullptr;
  }
  const void* p = LockResource(loaded);
  if (!p) {
    SetError(CDERR_LOCKRESFAILURE);
    return nullptr;
  }
  return static_cast<const DLGTEMPLATE*>(p);
}

INT_PTR RunDialog(HWND owner, const DLGTEMPLATE* tmpl, DLGPROC proc, void* state) {
  INT_PTR r = DialogBoxIndirectParamA(OwnModule(), tmpl, owner, proc, reinterpret_cast<LPARAM>(state));
  if (r == -1) SetError(CDERR_DIALOGFAILURE);
  return r;
}

void AttachState(HWND dlg, void* state) { SetPropA(dlg, kStateProp, static_cast<HANDLE>(state)); }

void* StateOf(HWND dlg) { return GetPropA(dlg, kStateProp); }

void DetachState(HWND dlg) { RemovePropA(dlg, kStateProp); }

bool CheckRecord(bool present, DWORD sizeWord, DWORD size32, DWORD ownSize, bool hookAsked, bool hookGiven) {
  SetError(0);
  // The record may have either of two sizes, so programs built with the 32-bit layout pass as well
  // as those using the native one.
  if (!present || (sizeWord != size32 && sizeWord != ownSize)) {
    SetError(CDERR_STRUCTSIZE);
    return false;
  }
  if (hookAsked && !hookGiven) {
    SetError(CDERR_NOHOOK);
    return false;
  }
  return true;
}

void CenterOnOwner(HWND dlg, HWND owner) {
  RECT area{};
  if (owner && IsWindow(owner) && IsWindowVisible(owner))
    GetWindowRect(owner, &area);
  else
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT r{};
  GetWindowRect(dlg, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // An owner spanning 100 to 500 and a dialog 200 wide give x = 100 + (400 - 200) / 2 = 200.
  int x = area.left + ((area.right - area.left) - w) / 2;
  int y = area.top + ((area.bottom - area.top) - h) / 2;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  if (x + w > work.right) x = work.right - w;
  if (y + h > work.bottom) y = work.bottom - h;
  // Left and top are clamped last, so a dialog larger than the work area keeps its top left corner
  // in view.
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string ItemText(HWND dlg, int id) {
  HWND item = GetDlgItem(dlg, id);
  if (!item) return {};
  int n = GetWindowTextLengthA(item);
  // The extra character takes the terminating null: "b.c" needs 4, and the resize cuts it back to
  // 3.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(item, s.data(), n + 1);
  s.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return s;
}

void ShowItem(HWND dlg, int id, bool show) {
  if (HWND item = GetDlgItem(dlg, id)) {
    ShowWindow(item, show ? SW_SHOWNA : SW_HIDE);
    // A control that is hidden but still enabled could answer its accelerator key, so both states
    // change together.
    EnableWindow(item, show);
  }
}

UINT FileOkMessage() {
  static const UINT m = RegisterWindowMessageA(FILEOKSTRINGA);
  return m;
}
UINT SelChangeMessage() {
  static const UINT m = RegisterWindowMessageA(LBSELCHSTRINGA);
  return m;
}
UINT ShareViolationMessage() {
  static const UINT m = RegisterWindowMessageA(SHAREVISTRINGA);
  return m;
}
UINT HelpMessage() {
  static const UINT m = RegisterWindowMessageA(HELPMSGSTRINGA);
  return m;
}
UINT ColorOkMessage() {
  static const UINT m = RegisterWindowMessageA(COLOROKSTRINGA);
  return m;
}
UINT SetRgbMessage() {
  static const UINT m = RegisterWindowMessageA(SETRGBSTRINGA);
  return m;
}

}  // namespace pf::comdlg

extern "C" PFAPI DWORD WINAPI CommDlgExtendedError(void) { return pf::comdlg::t_error; }
