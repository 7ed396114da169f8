// The dialog manager's own record of each dialog (dialog*.cpp only).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace pf::ctl {

struct DialogState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  bool ownFont = false;
  SIZE base{0, 0};
  DWORD templateStyle = 0;
  int templateId = 0;
  std::string caption;
  int defId = 0;
  HWND focus = nullptr;  // the control that had (or gets) the focus
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND ownerDisabled = nullptr;  // the owner a modal loop disabled
};

std::shared_ptr<DialogState> FindState(HWND hwnd);
HWND CreateDialogFromTemplate(HINSTANCE inst, const BYTE* data, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                              bool modal, int templateId);
INT_PTR RunModal(HWND hwnd);
// IsDialogMessageA's work; `hooks`: call the WH_MSGFILTER hooks first.
bool DialogMessage(HWND dlg, MSG* msg, bool hooks);

}  // namespace pf::ctl
