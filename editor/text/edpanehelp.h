// F1 in an edit pane: the pane's help handler, registered with the help services (interface 50)
// for the pane's window, looks the identifier at the cursor up in the keyword help files.
#pragma once

#include <windows.h>

#include <string>

#include "quillids.h"

class cEditPane;

class cEditPaneHelpClient final : public iHelpHandler {
 public:
  // Made with the pane once its window exists; registers that window with the help services when
  // the application has them. The pane holds the one reference it answers.
  static cEditPaneHelpClient* Create(cEditPane* pane);

  // The pane's window goes: the registration is removed and the pane forgotten (again: nothing).
  void Detach();

  // Interfaces 51 and 1 (with a new reference); others: null and 0x80000001.
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  // F1: 2 (not handled) without an identifier, 3 once the identifier went to the keyword help.
  int32_t OnHelpKey(const MSG*, HWND, int32_t*) override { return SupplyHelpTopic(); }
  int32_t OnHelpClick(const MSG*, HWND, int32_t*) override { return 0; }
  int32_t SupplyHelpTopic();

  // The identifier F1 asks about: at the cursor, or at the anchor when a block is marked and the
  // anchor lies before the cursor; empty when there is none.
  static std::string HelpTopicOf(const cEditPane& pane);

 private:
  explicit cEditPaneHelpClient(cEditPane* pane) : m_pane(pane) {}
  ~cEditPaneHelpClient() = default;

  cEditPane* m_pane;
  HWND m_window = nullptr;  // the registration's key
  uint32_t m_refs = 1;
};
