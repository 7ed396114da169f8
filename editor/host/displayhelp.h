// Dialog and display helpers of the editor library: the 3-D dialog look (a no-op from system
// version 4 on), the preloaded cursors and the screen metrics.
#pragma once

#include <windows.h>

class cCtl3dHelper {
 public:
  // `newShell`: whether the system is version 4 or later (the look is then the system's own).
  explicit cCtl3dHelper(bool newShell);
  ~cCtl3dHelper();
  cCtl3dHelper(const cCtl3dHelper&) = delete;
  cCtl3dHelper& operator=(const cCtl3dHelper&) = delete;
  bool Register(HINSTANCE module, bool strict);
  void SubclassDialog(HWND dialog);
  LRESULT Filter(bool& handled, HWND window, UINT message, WPARAM wp, LPARAM lp);
  bool IsRegistered() const { return m_module != nullptr; }
  bool AutoSubclass() const { return m_autoSubclass != 0; }
  // Whether the system reports major version 4 or later.
  static bool SystemIsNewShell();

 private:
  HINSTANCE m_module = nullptr;
  int m_autoSubclass = 0;
  bool m_newShell;
};

struct cStdCursors {
  HCURSOR appStarting, arrow, upArrow, cross, own742;
  void Load(HINSTANCE module);
};

struct cScreenMetrics {
  int logPixelsX = 96, logPixelsY = 96, width = 640, height = 480;
  void Refresh();
};
