// The Add Base dialog: a class list of the classes that may become a base of the command's classes
// (every class but those classes, their direct bases and the classes derived from them), with the
// access and virtualness of the new connection. The class picked there is handed to the command
// at OK; the command reads the access and the virtual box afterwards.
#include <windows.h>

#include "brdialogs.h"
#include "brdocobj.h"
#include "classcmd.h"
#include "classpv.h"
#include "dbgutil.h"
#include "pf/module.h"
#include "plugview.h"

namespace addbasdl_local {

enum : int {
  kTemplate = 20002,
  kPublic = 110,  // 110 + access - 1
  kVirtual = 122,
  kPlaceholder = 101,
  kAccessGroup = 201,
};

struct sAddBaseDialog {
  cAddBaseCmd* command = nullptr;
  cAgent* agent = nullptr;
  PlugView* view = nullptr;
  int access = 1;
  int virtualFlag = 0;
};

void Hide(HWND dialog, int id) { BrHideItem(dialog, id); }

BOOL Init(HWND dialog, sAddBaseDialog* d) {
  CheckRadioButton(dialog, kPublic, kPublic + 2, kPublic);
  PlugViewDesc* desc = PlugViewDesc::Find("Class");
  d->view = desc ? desc->CreateLinked(d->agent) : nullptr;
  if (!d->view) return TRUE;
  // A Java class takes neither an access nor a virtual base.
  // (A class's storage code is 0 for a Java class.)
  for (const tEntityHolder& c : d->command->Entities())
    if (c->GetKind() != 0 && c->GetStorage() == 0) {
      for (int id : {int(kVirtual), int(kPublic), kPublic + 1, kPublic + 2, int(kAccessGroup)}) Hide(dialog, id);
      break;
    }
  // Every class but the listed ones, their direct bases and the classes derived from them.
  const sBrTypeQueryOptions options{1, 1, 1, 1, 0, 1, 0};
  cListBaseCandidatesMsg candidates;
  candidates.classes = &d->command->Entities();
  candidates.options = &options;
  d->view->HandleMessage(&candidates);
  const sViewRecord record{1, 0, 0, 0};
  d->view->Init(dialog, &record);
  HWND placeholder = GetDlgItem(dialog, kPlaceholder);
  if (!placeholder) {
    AssertionFailed("pWndControl", "addbasdl", 90);
    return TRUE;
  }
  HWND window = d->view->GetWindow();
  if (!window) return TRUE;
  RECT r;
  GetWindowRect(placeholder, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_TABSTOP);
  d->view->MoveTo(r, 1);
  ShowWindow(window, SW_SHOW);
  return TRUE;
}

// The view's window goes first (it lets go of the view), then the view.
void DropView(sAddBaseDialog* d) {
  if (!d->view) return;
  if (HWND window = d->view->GetWindow()) DestroyWindow(window);
  delete d->view;
  d->view = nullptr;
}

void Ok(HWND dialog, sAddBaseDialog* d) {
  if (d->view) {
    // The embedded view, as the target, hands its selected class to the collecting command.
    cFindTargetMsg find;
    find.collector = d->command;
    d->view->SendDown(&find);
  }
  d->access = 1;
  for (int a = 1; a <= 3; ++a)
    if (IsDlgButtonChecked(dialog, kPublic + a - 1) == BST_CHECKED) d->access = a;
  d->virtualFlag = IsDlgButtonChecked(dialog, kVirtual) == BST_CHECKED ? 1 : 0;
  EndDialog(dialog, 1);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<sAddBaseDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      d = reinterpret_cast<sAddBaseDialog*>(lp);
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      return Init(dialog, d);
    case WM_COMMAND:
      if (!d) return FALSE;
      if (LOWORD(wp) == IDOK) {
        Ok(dialog, d);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (d) DropView(d);
      return FALSE;
  }
  return FALSE;
}

}  // namespace addbasdl_local

int RunAddBaseDialog(cAddBaseCmd* command, cAgent* agent) {
  using namespace addbasdl_local;
  sAddBaseDialog d;
  d.command = command;
  d.agent = agent;
  const INT_PTR result = BrRunDesktopDialog(kTemplate, &DialogProc, reinterpret_cast<LPARAM>(&d));
  // A dialog that ended without its window's destruction still lets its view go.
  DropView(&d);
  if (result != 1) return 0;
  command->access = d.access;
  command->virtualFlag = d.virtualFlag;
  return 1;
}
