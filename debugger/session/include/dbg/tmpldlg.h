// The field-table dialogs: the debugger's small dialogs (expression entry, code, I/O port and
// interrupt breakpoints, watchpoints, the file box) run by one dialog procedure from a table of
// fields the requester fills. The dialog shows the fields' values; OK writes the edited values
// back into the same table, Cancel leaves it as it was.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/addr.h"

namespace TemplateDlg {

enum Kind : int { kExpression = 0, kCodeBreakpoint = 1, kPortBreakpoint = 2, kIntBreakpoint = 3, kWatchpoint = 4, kFileBox = 5 };

// One entry of the field table: the value the control with the identifier shows and gets back
// (a text, a 16-bit number, an address or a check byte, as the control is), and the procedure a
// radio button's click calls with the request's context.
struct DlgField {
  uint16_t lead = 0;
  std::string* text = nullptr;
  uint16_t number = 0;
  dbg::TargetAddrRec address;
  uint8_t check = 0;
  std::function<void(void* context)> onClick;
  uint16_t id = 0;
};

// A request: the context, six words and a last word that belong to the requester, the dialog kind
// in the high half of the kind word, and the field table.
struct DlgRequest {
  void* context = nullptr;
  uint16_t words[6] = {};
  uint32_t kindWord = 0;
  uint16_t count = 0;
  DlgField* fields = nullptr;
  uint16_t last = 0;
  int DialogKind() const { return int(kindWord >> 16); }
};

// What the dialogs need of the shell: the module holding the templates, the main window they are
// centred over and run above, and the start and end of the shell's modal state.
struct Host {
  HINSTANCE resources = nullptr;
  HWND mainWindow = nullptr;
  std::function<void(HWND dialog)> beginModal;
  std::function<void()> endModal;
};
void SetHost(Host host);

// The procedure variable requesters pass their request through, and its empty companion; Init
// installs SetRequest and the companion.
using RequestProc = std::function<void(void* context, const uint16_t words[6], uint32_t kindWord, uint16_t count,
                                       DlgField* fields, uint16_t last)>;
extern RequestProc requestProc;
extern std::function<void()> companionProc;
void Init();

void SetRequest(void* context, const uint16_t words[6], uint32_t kindWord, uint16_t count, DlgField* fields,
                uint16_t last);
const DlgRequest& Request();
// The field of a control: the first with the identifier, or the first entry for an unknown one
// (null in an empty table).
DlgField* Lookup(uint16_t id);
// The template of a dialog kind ("" for a kind without one).
const char* TemplateName(int kind);

// Runs the request's dialog modally over the main window, then activates the window that was
// active before.
void Show();
// Tells the shell the modal dialog closes and ends it with the result (IDOK or IDCANCEL).
void End(HWND dialog, INT_PTR result);
// 2 after a dialog ended with OK, 3 after one was cancelled (0 before the first).
uint8_t ResultStatus();

}  // namespace TemplateDlg
