// The "Search Progress" window of find in files: the file being searched (102, after
// "Searching:"), the pattern (108, after "For:"), the last file found (106, after "Found:"), the
// count (109, after "Count:"), "&Stop" (2) and "&Revert" (104). It takes the focus when it opens
// and lets queued messages through after each row, so that its buttons work while the search
// runs.
//
// The "SearchProgress" view of the browser (browser/views/progpv.h) holds it; the file names are
// shortened to fit their fields.
#pragma once

#include <windows.h>

#include "edgrep.h"

class cSearchProgressWindow : public cSearchProgress {
 public:
  explicit cSearchProgressWindow(HWND owner = nullptr);
  ~cSearchProgressWindow() override;
  cSearchProgressWindow(const cSearchProgressWindow&) = delete;
  cSearchProgressWindow& operator=(const cSearchProgressWindow&) = delete;

  HWND Window() const { return m_hwnd; }
  // Lets the queued messages through once.
  void Pump() override;

 protected:
  void Changed() override;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND m_hwnd = nullptr;
};
