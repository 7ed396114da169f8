// Stand-in of the hierarchy graph ("Boxes") until browser/views/ builds it: a pluggable view whose
// window is a plain list of rows, showing none. Its descriptor is built by this module's static
// initialiser; the class and member lists ("Class", "Member") are classpv.h's, the error list
// ("Errors") is errorpv.h's, the source views ("Text", "Source") are the source view's (editpv.h).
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
  // A row double-clicked (or chosen with Return).
  virtual void Choose(int) {}
  // The list box inside the view's window (null before CreateNormal).
  HWND List() const { return m_list; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND m_own = nullptr;
  HWND m_list = nullptr;
};

// Makes sure the stand-in descriptors are part of the program (they register themselves).
void LinkBrowserViewStandins();
