// The search progress view ("SearchProgress"): the small floating window that shows how a global
// search goes (the file being searched, the text searched for, the last file found and how many
// were found) and lets the user stop it ("&Stop": what was found stays) or undo it ("&Revert").
// The window inside it is find in files' "Search Progress" pane (editor/text/edgrepwin.h). The
// search view (searchpv.h) makes it from its descriptor when a search starts, feeds it, asks it
// between files how the search is to end and deletes it afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "edgrepwin.h"
#include "plugview.h"

class ProgPV final : public PlugView {
 public:
  ProgPV() = default;
  ~ProgPV() override;
  ProgPV(const ProgPV&) = delete;
  ProgPV& operator=(const ProgPV&) = delete;

  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  // The view lives in a popup only: its window is the pane's, owned by `owner`.
  int CreateFloating(HWND owner) override;

  // What the search tells it and asks of it (null before the window exists).
  cSearchProgress* Progress() { return m_pane.get(); }
  HWND PaneWindow() const { return m_pane ? m_pane->Window() : nullptr; }
  void SetPattern(const char* text);
  void ShowItem(const cFileSpec& file);
  void CountFound(const cFileSpec& file);
  void SetScope(const char* text);
  // 0 while the search may go on, 1 after "&Stop", 0x80000007 after "&Revert".
  int32_t GetEndState() const;

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  std::unique_ptr<cSearchProgressWindow> m_pane;
};

// Makes sure the "SearchProgress" descriptor is part of the program (it registers itself).
void LinkSearchProgressView();
