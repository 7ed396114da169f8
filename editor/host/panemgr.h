// The tree of a pane manager: leaves are panes, inner nodes split their rectangle between two
// children with a 5-pixel bar that the user drags. A stacked split puts its first child above
// the second; a side-by-side split puts it to the left.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ntfyhold.h"
#include "winutil.h"

class c3DStatusAccessory;
class cAgent;
class PlugViewDesc;
struct iColorScheme;

class cSplitNode;
class PlugView;

// What the nodes need of the manager that owns them: drawing a splitter bar on its window
// (solid, or inverted while it is dragged).
class cPaneOwner {
 public:
  virtual void DrawBar(const RECT& bar, bool invert) = 0;

 protected:
  ~cPaneOwner() = default;
};

class cPaneNode {
 public:
  explicit cPaneNode(cPaneOwner* owner) : m_owner(owner) {}
  cPaneNode(const cPaneNode&) = delete;
  cPaneNode& operator=(const cPaneNode&) = delete;
  // The parent must be cleared first.
  virtual ~cPaneNode();
  virtual void GetRect(RECT& out) = 0;
  virtual void SetRect(const RECT& rect, bool repaint) = 0;
  virtual cPaneNode* FindPaneOfView(PlugView* view) = 0;
  virtual cPaneNode* PaneAt(POINT p) = 0;
  // The pane whose view was activated last, its stamp not below `stamp`; updates `stamp`.
  virtual cPaneNode* MostRecentPane(uint32_t& stamp) = 0;
  virtual cSplitNode* SplitterAt(POINT p) = 0;
  virtual bool AccessoryClick(POINT p) = 0;
  virtual void ReplaceChild(cPaneNode* oldNode, cPaneNode* newNode) = 0;
  virtual cPaneNode* OtherChild(cPaneNode* child) = 0;
  // How far an adjacent bar may move: (minimum right, minimum bottom, maximum left, maximum top).
  virtual void GetLimits(RECT& out) = 0;
  virtual void Paint() = 0;
  virtual void Recalc(bool keepRatio) = 0;
  virtual void NotifyViews() = 0;

  cPaneOwner* Owner() const { return m_owner; }
  cPaneNode* Parent() const { return m_parent; }
  void SetParent(cPaneNode* parent) { m_parent = parent; }

 protected:
  // Takes a leaf out of the tree before it goes: its split is replaced by its sibling and
  // discarded, or, at the top, the tree becomes empty.
  void LeaveTree();

  cPaneOwner* m_owner;
  cPaneNode* m_parent = nullptr;
};

class cSplitNode : public cPaneNode {
 public:
  // Owns both children.
  ~cSplitNode() override;
  void GetRect(RECT& out) override { out = m_rect; }
  void SetRect(const RECT& rect, bool repaint) override;
  cPaneNode* FindPaneOfView(PlugView* view) override;
  cPaneNode* PaneAt(POINT p) override;
  cPaneNode* MostRecentPane(uint32_t& stamp) override;
  cSplitNode* SplitterAt(POINT p) override;
  bool AccessoryClick(POINT p) override;
  void ReplaceChild(cPaneNode* oldNode, cPaneNode* newNode) override;
  cPaneNode* OtherChild(cPaneNode* child) override;
  void GetLimits(RECT& out) override;
  void Paint() override;
  void Recalc(bool keepRatio) override;
  void NotifyViews() override;

  virtual void BeginDrag(POINT p);
  virtual void TrackTo(POINT p, int phase);
  virtual void EndDrag(POINT p);
  virtual void MoveBar(POINT p) = 0;
  // The children's rectangles at the current ratio; also places the bar.
  virtual void ComputeRects(RECT& first, RECT& second) = 0;
  virtual void UpdateRatio() = 0;
  virtual int IsStacked() = 0;

  const RECT& Bar() const { return m_bar; }
  double Ratio() const { return m_ratio; }
  cPaneNode* First() const { return m_first; }
  cPaneNode* Second() const { return m_second; }
  // Lets go of both children without destroying them.
  void Release();

 protected:
  cSplitNode(const RECT& rect, cPaneNode* first, cPaneNode* second);
  void Build();

  RECT m_rect{};
  RECT m_bar{};
  // The first child's minimum right and bottom, the second child's maximum left and top.
  RECT m_limits{};
  double m_ratio = 0.5;
  cPaneNode* m_first;
  cPaneNode* m_second;
};

class cStackSplit final : public cSplitNode {
 public:
  cStackSplit(const RECT& rect, cPaneNode* first, cPaneNode* second);
  void MoveBar(POINT p) override;
  void ComputeRects(RECT& first, RECT& second) override;
  void UpdateRatio() override;
  int IsStacked() override { return 1; }
};

class cSideSplit final : public cSplitNode {
 public:
  cSideSplit(const RECT& rect, cPaneNode* first, cPaneNode* second);
  void MoveBar(POINT p) override;
  void ComputeRects(RECT& first, RECT& second) override;
  void UpdateRatio() override;
  int IsStacked() override { return 0; }
};

// Drags a split's bar: the inverted bar follows the mouse and the split is laid out anew where
// the button is released.
class cSplitterTracker final : public cDragTracker {
 public:
  explicit cSplitterTracker(cSplitNode* split) : m_split(split) {}
  void BeginDrag(POINT p, int) override { m_split->BeginDrag(p); }
  void DragChanged(POINT p, int, int) override { m_split->TrackTo(p, 3); }
  void EndDrag(POINT p, int) override { m_split->EndDrag(p); }

 private:
  cSplitNode* m_split;
};

// A pane keeps at least 30 pixels each way, and vertically its status bar of height barHeight.
RECT PaneLimits(const RECT& pane, int barHeight);

class cPaneManager;

// A leaf of the tree: one view with its status bar.
class cViewPane final : public cPaneNode {
 public:
  // Takes the view; its window is made later by the manager.
  cViewPane(cPaneManager* manager, PlugView* view);
  // Deletes the view and the status bar and closes the tree up.
  ~cViewPane() override;
  void GetRect(RECT& out) override { out = m_rect; }
  void SetRect(const RECT& rect, bool repaint) override;
  cPaneNode* FindPaneOfView(PlugView* view) override { return view == m_view ? this : nullptr; }
  cPaneNode* PaneAt(POINT p) override { return PtInRect(&m_rect, p) ? this : nullptr; }
  cPaneNode* MostRecentPane(uint32_t& stamp) override;
  cSplitNode* SplitterAt(POINT) override { return nullptr; }
  bool AccessoryClick(POINT p) override;
  void ReplaceChild(cPaneNode*, cPaneNode*) override {}
  cPaneNode* OtherChild(cPaneNode*) override { return nullptr; }
  void GetLimits(RECT& out) override;
  void Paint() override;
  void Recalc(bool) override {}
  void NotifyViews() override;
  // From the given window's client coordinates into the view window's.
  void ConvertPoint(HWND from, POINT& p);
  void Show();

  void SetTitle(const char* text);
  void SetBarPosition(bool bottom);
  PlugView* View() const { return m_view; }
  c3DStatusAccessory* Accessory() const { return m_accessory; }

 private:
  cPaneManager* m_manager;
  PlugView* m_view;
  RECT m_rect{};
  c3DStatusAccessory* m_accessory;
};

// Tiles a window with the panes of its tree: a 4-pixel margin, the bars and the status bars are
// drawn by the manager's own child window, which takes the bar drags.
class cPaneManager : public cPaneNode, public cPaneOwner {
 public:
  cPaneManager();
  ~cPaneManager() override;

  bool CreatePaneWindow(HWND parent, UINT id);
  HWND Window() const { return m_window; }
  cViewPane* NewPane(PlugViewDesc* descriptor, cAgent* agent);
  // The frame view whose window the manager's window is (at most one); its window is detached
  // from it when the manager's window goes.
  void AttachFrameView(PlugView* view);
  cPaneNode* Root() const { return m_root; }
  iNotifySink* Sink() { return &m_sink; }

  void GetRect(RECT& out) override;
  void SetRect(const RECT& rect, bool repaint) override;
  cPaneNode* FindPaneOfView(PlugView* view) override { return m_root ? m_root->FindPaneOfView(view) : nullptr; }
  cPaneNode* PaneAt(POINT p) override { return m_root ? m_root->PaneAt(p) : nullptr; }
  cPaneNode* MostRecentPane(uint32_t& stamp) override;
  cSplitNode* SplitterAt(POINT p) override { return m_root ? m_root->SplitterAt(p) : nullptr; }
  // The mouse press: a status bar's, or the start of a bar drag.
  bool AccessoryClick(POINT p) override;
  void ReplaceChild(cPaneNode* oldNode, cPaneNode* newNode) override;
  cPaneNode* OtherChild(cPaneNode*) override { return nullptr; }
  void GetLimits(RECT& out) override;
  void Paint() override;
  void Recalc(bool keepRatio) override;
  void NotifyViews() override {
    if (m_root) m_root->NotifyViews();
  }
  void DrawBar(const RECT& bar, bool invert) override;
  // The device context to draw the status bars on: the paint context during a paint.
  HDC PaneDC(bool* release);

 private:
  // Hears the application's change notifications: a change of bit 0 (colours) repaints.
  class cSink final : public cNotifySinkBase {
   public:
    explicit cSink(cPaneManager* manager) : m_manager(manager) {}
    int32_t OnChange(uint32_t flags) override;

   private:
    cPaneManager* m_manager;
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);

  cSink m_sink{this};
  cPaneNode* m_root = nullptr;
  HWND m_window = nullptr;
  iColorScheme* m_scheme;
  HCURSOR m_sideCursor;
  HCURSOR m_stackCursor;
  HDC m_paintDC = nullptr;
  PlugView* m_frameView = nullptr;
};
