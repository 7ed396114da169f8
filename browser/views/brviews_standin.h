// Stand-ins of the browser views until browser/views/ builds them: the class list ("Class"), the
// member list ("Member"), the hierarchy graph ("Boxes") and the error list ("Errors"), each a
// pluggable view whose window is a plain list of rows. The class, member and hierarchy views show
// no rows (there is no class data behind them yet); the error list shows the message manager's
// rows and follows its list-changed notices. Their descriptors are built by this module's static
// initialiser; the source views ("Text", "Source") are the source-text view's (textview_standin.h).
#pragma once

#include <string>
#include <vector>

#include "plugview.h"

// A browser view shown as a list box filling its window.
class cBrowserViewStandin : public PlugView {
 public:
  int CreateNormal(HWND parent) override;
  int QueryActivate() override { return 1; }
  void Refresh(int) override;
  // The rows the list shows.
  virtual std::vector<std::string> Rows() { return {}; }
  // The list box inside the view's window (null before CreateNormal).
  HWND List() const { return m_list; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND m_own = nullptr;
  HWND m_list = nullptr;
};

// The error list: the message manager's rows, refreshed when its list changes.
class cErrorViewStandin final : public cBrowserViewStandin {
 public:
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  std::vector<std::string> Rows() override;
  // Links the view under the message manager's agent, which sends it the list-changed notices.
  void OnFirstConnect() override;
  int OnListChanged(cAgentMessage* msg);

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};

// Makes sure the stand-in descriptors are part of the program (they register themselves).
void LinkBrowserViewStandins();
