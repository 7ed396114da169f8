// The message pump while the editor works, the disabling of the top window's owned windows
// during modal phases, the choice of the window to activate afterwards, and the modal-state
// service (interface 52) built on it.
#pragma once

#include <windows.h>

#include "appobj.h"
#include "quillcomp.h"

class cYield {
 public:
  // While set, Pump returns at once without dispatching.
  int m_suspend;
  // The window the window manager names as the top window; none: the application's main window.
  HWND m_topWindow;

  bool Pump();
  static void PumpPaintMessages();
  bool RunModalLoop(int* done);
  void SetModalDisabled(bool disable);
  static bool IsOwnedBy(HWND window, HWND owner);
  HWND FindActivatableWindow(HWND exclude);
  void ActivateNext(HWND exclude);
  void ShowOwnedWindows(bool hide, HWND owner = nullptr);
  HWND GetTopWindow() const;
};

// The one pump of the library (zeroed at load; nothing to construct).
extern cYield g_yield;

// The enumeration callbacks (exported by number as 16 to 19).
BOOL CALLBACK YieldDisableProc(HWND window, LPARAM disable);
BOOL CALLBACK YieldActivatableProc(HWND window, LPARAM search);
BOOL CALLBACK YieldHideProc(HWND window, LPARAM owner);
BOOL CALLBACK YieldShowProc(HWND window, LPARAM owner);

// The standalone modal-state service. The nesting count is library-wide.
class cModalState final : public tQuillComponent<iModalState> {
 public:
  explicit cModalState(MSG* current) : tQuillComponent("modal state", kIidModalState), m_msg(current) {}
  int32_t PreTranslate(MSG* msg) override;
  int32_t PumpOne() override;
  int32_t BeginModal() override;
  int32_t EndModal() override;
  int32_t IsModal() override;
  static int Depth();

 private:
  MSG* m_msg;
};
