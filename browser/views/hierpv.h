// The hierarchy view ("Boxes"): the classes of the document's database drawn as a graph, one box
// per class and one line per base link (hierlayout.h), in a window that scrolls. A click selects
// a box (Control adds or takes it away) and tells the frame's other views the class selected;
// typing a class name's first letters (each within a second of the last) selects the first class
// whose name starts so and brings it to the middle of the window, Tab the next such class, and a
// name no class starts with beeps. The graph is built again when the database is parsed again.
#pragma once

#include <string>
#include <vector>

#include "brentity_standin.h"
#include "brwatch.h"
#include "hierlayout.h"
#include "plugview.h"

class HierPV final : public PlugView {
 public:
  ~HierPV() override;
  int CreateNormal(HWND parent) override;
  int QueryActivate() override { return 1; }
  void Refresh(int) override { Rebuild(); }

  void Rebuild();
  const sHierLayout& Layout() const { return m_layout; }
  // The selected boxes, in box order.
  std::vector<int> SelectedBoxes() const;
  HWND Pane() const { return m_pane; }

 private:
  static LRESULT CALLBACK PaneProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Paint(HDC dc);
  void ClearGraph();
  void UpdateScrollBars();
  void Scroll(int bar, int code);
  void ScrollTo(int x, int y);
  int BoxAt(int x, int y) const;
  void Click(int x, int y, bool control);
  void TypeAhead(char ch, DWORD time);
  void SelectOnly(int box, bool centre);
  void TellSelection();

  HWND m_pane = nullptr;
  HFONT m_font = nullptr;
  sHierLayout m_layout;
  std::vector<iBrowserEntity*> m_entities;  // one per box, each with a reference
  std::vector<char> m_selected;
  int m_scrollX = 0, m_scrollY = 0;
  std::string m_typed;
  DWORD m_typedAt = 0;
  int m_lastFound = -1;
  cBrReparseWatch m_watch{[this] { Rebuild(); }};
};

// Makes sure the "Boxes" descriptor is part of the program (it registers itself).
void LinkHierarchyView();
