// The hierarchy view ("Boxes"): the classes of the document's database drawn as a graph, one box
// per class and one line per base link (hierlayout.h), in a window that scrolls. A click selects
// a box or a base link (Control adds or takes it away; boxes and links are never selected
// together) and tells the frame's other views the class selected; a right click selects the same
// way and opens the context menu (206) 10 pixels below the pointer on release. Typing a class
// name's first letters (each within a second of the last) selects the first class whose name
// starts so and brings it to the middle of the window, Tab the next such class, Backspace takes
// the last letter back, and a letter no class name goes on with beeps and is dropped; the other
// views learn the class one second after the last key (at once when the window loses the focus,
// never after a click, Enter or Escape). The pointer tells what a press would do: the up-arrow
// over a selected box or a selected link's base-end handle, the arrow over any other box or near
// a link, the crosshair elsewhere. A graph taller than the vertical bar's range (32767) scrolls
// with scaled bar positions; a drag held past the window's edge scrolls it one line a move. The
// graph is built again when the database is parsed again.
#pragma once

#include <string>
#include <vector>

#include "brentities.h"
#include "brwatch.h"
#include "hierlayout.h"
#include "optset.h"
#include "plugview.h"

class cBaseConnCommand;

class HierPV final : public PlugView {
 public:
  ~HierPV() override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int CreateNormal(HWND parent) override;
  // The graph is drawn from the parse information: when a source changed since its last parse,
  // the activation waits for a parse of what is out of date.
  int WantsDeferredActivation() override;
  int QueryActivate() override;
  void Refresh(int) override { Rebuild(); }
  void VisibilityChanged(int visible) override;

  void Rebuild();
  const sHierLayout& Layout() const { return m_layout; }
  // The selected boxes, in box order.
  std::vector<int> SelectedBoxes() const;
  // The selected base links, in line order.
  std::vector<int> SelectedLines() const;
  HWND Pane() const { return m_pane; }
  // The scroll position (graph units) and the largest vertical one.
  int ScrollY() const { return m_scrollY; }
  int LimitY() const { return m_limitY; }
  // Prints the graph, a page per tile when it is larger than a page (see hierlayout.h): the print
  // dialog, then the modeless "Printing" window with Cancel while the pages go out. A graph
  // without boxes prints nothing and shows no dialog. Answers whether pages were printed.
  bool Print();
  // The Print command (4203, and the standard print command 0xE107).
  int OnVerbRequest(cAgentMessage* msg);
  // A class command's target: the selected classes, in box order.
  int OnFindTarget(cAgentMessage* msg);
  // A base command's target: the base connections of the selected links, in line order.
  int OnFindLinkTarget(cAgentMessage* msg);
  // A class a command made: its box alone selected and brought into view.
  int OnShowClass(cAgentMessage* msg);
  // The source view and the member list that float beside the graph ("Popup Windows: Source"
  // and "Members" of the hierarchy's settings): each shown without activation when its option is
  // set (made when there is none), left hidden while the graph's window is; forced, a clear
  // option closes an open one. The view raises them, forced, when its window first shows and
  // after every change of the settings; both follow the graph's chosen class.
  void RaiseFloaters(bool force);
  // A change of the hierarchy's settings: the box font again (the graph laid out anew in it),
  // then the floaters, forced.
  void OptionsChanged();

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  static LRESULT CALLBACK PaneProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // The box font from the settings' font ("Arial", 8 points when it is unset).
  void ApplyFont();
  void Paint(HDC dc);
  // Draws the links, the boxes and the selected links above them in the DC's current mapping.
  void DrawGraph(HDC dc);
  void ClearGraph();
  void UpdateScrollBars();
  void Scroll(int bar, int code);
  void ScrollTo(int x, int y);
  int BoxAt(int x, int y) const;
  // The link nearest to the point within 6 pixels, or -1.
  int LineNear(int x, int y) const;
  // The selected link whose base-end handle lies at the point, or -1.
  int HandleAt(int x, int y) const;
  // A press at the point (in graph coordinates) with the mouse key bits.
  void MouseDown(int x, int y, WPARAM keys);
  void DoubleClick(int x, int y);
  void SetCursorAt(int x, int y);
  void Char(char ch);
  bool FindAndSelect(bool next);
  void SelectOnly(int box, bool centre);
  void DeselectAll();
  bool AnyBoxSelected() const;
  bool AnyLineSelected() const;
  // Tells the frame's other views the class when exactly one box is selected.
  void ReportSelection();
  // The one selected class opens in the Class Editor (made or brought up), which selects it.
  void ActivateSelection();
  void StartTypeAheadTimer();
  void StopTypeAhead();
  void TypeAheadTimer();

  // The link drag: a press on a box (with Control the other selected classes too) that leaves the
  // box draws a line from each dragged class to the pointer; a drop on a class that may take them
  // makes them its bases, on empty space a new class derived from them, on the dragged classes,
  // a class derived from one directly or one of their ancestors nothing (a beep). Escape cancels
  // either drag.
  void DragPress(int box, WPARAM keys, const std::vector<int>& selectedBefore);
  // A move of the captured pointer (client coordinates): beyond the window's edge the graph
  // scrolls a line towards it (the band hidden first and shown again after), and the band's end
  // is kept inside the window.
  void TrackMove(int x, int y);
  // The band's phases: hidden before a scroll, shown again after it, moved with the pointer.
  enum { kBandHide = 1, kBandShow = 2, kBandMove = 3 };
  void DragMove(int x, int y, int phase);
  // The rubber band in inverted pixels (drawn twice at one place it leaves the window as it was),
  // in the DC given (its mapping the window's) or straight on the window.
  void DrawBand(HDC dc);
  void InvertBand();
  void DragDrop(int x, int y);
  // Ends the drag; a relink drag that did not replace its links gives them back selected.
  void DragEnd(bool restore = true);
  bool DragAcceptable(int box) const;
  // The relink drag: a press on a selected link's base-end handle moves the base end of every
  // selected link; a drop on a class that may become their base (not the links' derived classes,
  // their direct bases and derived classes or any of their descendants) gives the connections
  // that class as their base (asked first), anywhere else puts the links back.
  void RelinkPress(int x, int y);
  void RelinkDrop(int x, int y);
  // Hands the derived class's connection that `line` stands for to `into`.
  void CollectConnection(int line, cBaseConnCommand* into);
  struct sLinkDrag {
    bool pressed = false, active = false;
    bool shown = false;  // the band is on the screen
    bool relink = false;
    std::vector<int> lines;  // the relinked lines
    int startBox = -1;
    std::vector<int> dragged;
    std::vector<char> excluded;
    int target = -1;
    bool highlighted = false;
    POINT at{};
  };
  sLinkDrag m_drag;

  // Hears the shared hierarchy settings change.
  struct sOptionsSink final : iOptionSetSink {
    HierPV* view = nullptr;
    int32_t QueryInterface(uint16_t, void** out) override {
      *out = nullptr;
      return kQuillUnknownId;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void OnChange(iOptionSet*, uint16_t, uint32_t) override { view->OptionsChanged(); }
  };
  sOptionsSink m_optionsSink;
  iOptionSet* m_options = nullptr;
  bool m_floatersRaised = false;

  HWND m_pane = nullptr;
  HFONT m_font = nullptr;
  sHierLayout m_layout;
  std::vector<iBrowserEntity*> m_entities;  // one per box, each with a reference
  std::vector<char> m_selected;
  std::vector<char> m_lineSelected;
  int m_scrollX = 0, m_scrollY = 0;
  int m_limitY = 0;  // the largest vertical scroll position
  int m_spacingY = 10;  // the row gap: half the height of an "A" of the box font
  std::string m_typed;
  DWORD m_typedAt = 0;  // when the type-ahead timer last started; 0 after it stopped
  UINT_PTR m_timer = 0;
  int m_lastFound = -1;
  cBrReparseWatch m_watch{[this] { Rebuild(); }};
};

// Makes sure the "Boxes" descriptor is part of the program (it registers itself).
void LinkHierarchyView();
