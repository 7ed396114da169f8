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
class cModalState : public tQuillComponent<iModalState> {
 public:
  explicit cModalState(MSG* current, const char* name = "modal state") : tQuillComponent(name, kIidModalState), m_msg(current) {}
  int32_t PreTranslate(MSG* msg) override;
  // Removes and handles one waiting message (1 when none waits); the quit message is put back, so
  // a loop that pumps here must look for it itself to end.
  int32_t PumpOne() override;
  int32_t BeginModal() override;
  int32_t EndModal() override;
  int32_t IsModal() override;
  static int Depth();

 protected:
  // The library-wide nesting count, shared by both modes' services.
  static int& DepthCount();

 private:
  MSG* m_msg;
};

namespace atrium {
struct sHostRecord;
}

// The modal state of the hosted mode: messages go through the main program's filter chain, and
// the main program's windows are disabled while the editor is modal. The count never goes below
// 0, so an unmatched end leaves the next modal phase disabling the windows again.
class cHostedModalState final : public cModalState {
 public:
  // `record` null: the host record the bridge keeps.
  cHostedModalState(MSG* current, const atrium::sHostRecord* record = nullptr);
  int32_t PreTranslate(MSG* msg) override;
  int32_t BeginModal() override;
  int32_t EndModal() override;

 private:
  const atrium::sHostRecord* m_record;
};
