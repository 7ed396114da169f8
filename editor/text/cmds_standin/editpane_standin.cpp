/*
 * Appends each pane operation to a list as text, and holds one global pointer to the current pane,
 * null at first and not owned.
 */
#include "editpane_standin.h"

namespace editpane_standin_local {

cEditPaneStandin* g_current = nullptr;

}  // namespace editpane_standin_local

void cEditPaneStandin::Call(eComponent component, const char* operation) {
  // Indexed by eComponent, so the order must follow the enum.
  static const char* const kNames[] = {"selection", "display", "block"};
  calls.push_back(std::string(kNames[component]) + " " + operation);
}

cEditPaneStandin* GetCurEditPane() { return editpane_standin_local::g_current; }
void SetCurEditPane(cEditPaneStandin* pane) { editpane_standin_local::g_current = pane; }
