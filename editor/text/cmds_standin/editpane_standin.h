// Stand-in for the current edit pane, for the Text verbs whose operations the edit pane does not
// offer yet (case changes, indenting, tabs and spaces, line copies, showing tabs): the pane that
// has the editing focus and its three components (selection mode, display, block), each
// recording the operations called on it, and the editor's state rule for the pane's verbs.
#pragma once

#include <string>
#include <vector>

class cEditPaneStandin {
 public:
  enum eComponent { kSelectionMode, kDisplay, kBlock };
  // Records "<component> <operation>".
  void Call(eComponent component, const char* operation);
  std::vector<std::string> calls;
  // Whether the pane enables its verbs (the source editor's state handlers decide this).
  bool enabled = true;
};

// The pane with the editing focus, or null.
cEditPaneStandin* GetCurEditPane();
void SetCurEditPane(cEditPaneStandin* pane);
