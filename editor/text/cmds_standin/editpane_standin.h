// Stand-in for the current edit pane, for the Text verbs whose operations the edit pane does not
// offer yet (showing tabs, the exclusive select mode), until the edit pane offers them: the pane
// that has the editing focus and its three components (selection mode, display, block), each
// recording the operations called on it.
#pragma once

#include <string>
#include <vector>

class cEditPaneStandin {
 public:
  enum eComponent { kSelectionMode, kDisplay, kBlock };
  // Records "<component> <operation>".
  void Call(eComponent component, const char* operation);
  std::vector<std::string> calls;
};

// The pane with the editing focus, or null.
cEditPaneStandin* GetCurEditPane();
void SetCurEditPane(cEditPaneStandin* pane);
