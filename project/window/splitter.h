// The project window's static splitter: one row, two columns (the project tree, then the file
// view), each pane in a sunken border, a bar between them the user drags. While the bar is
// dragged an inverted tracker follows the mouse across both panes; releasing the button gives the
// left column the width up to the tracker, Escape (or losing the mouse) leaves it as it was.
#pragma once

#include <windows.h>

namespace prjwin {

// The geometry of the splitter: the left column keeps its ideal width, the right one takes the
// rest; every pane sits inside a border, the bar is the gap between the two bordered panes.
struct PFAPI SplitLayout {
  static constexpr int kBorder = 2;  // the sunken border around each pane
  static constexpr int kGap = 7;     // from the left pane's right edge to the right pane's left one
  int ideal = 120;                   // the left column's width as last set
  int min = 0;                       // narrower than this the left column shows nothing
  // The panes' rectangles for a client area of `width` x `height`.
  RECT Pane(int col, int width, int height) const;
  // The bar's rectangle (the gap between the panes, full height).
  RECT Bar(int width, int height) const;
  // Whether a point of the client area is on the bar.
  bool OnBar(POINT pt, int width, int height) const;
  // The left column's width when the tracker's left edge is at `x`.
  int WidthForTracker(int x) const;
  // Where the tracker's left edge is when the mouse is at `x` (kept inside the client area).
  static int TrackerLeft(int x, int width);
};

class PFAPI SplitterWnd {
 public:
  static constexpr UINT kId = 0xE900;
  static constexpr UINT kFirstPaneId = 0xE900;  // pane (0, col) has id kFirstPaneId + col
  SplitterWnd() = default;
  ~SplitterWnd();
  SplitterWnd(const SplitterWnd&) = delete;
  SplitterWnd& operator=(const SplitterWnd&) = delete;

  // A child of `parent` filling `rect` (style child and visible, id 0xE900).
  HWND Create(HWND parent, const RECT& rect);
  // Puts a window made as the splitter's child into column `col` (0 or 1) and lays them out.
  void SetPane(int col, HWND pane);
  HWND Pane(int col) const { return col == 0 || col == 1 ? panes_[col] : nullptr; }
  HWND Window() const { return hwnd_; }
  // The left column's width (as set; the shown one is smaller when the window is narrow).
  int ColumnWidth() const { return layout_.ideal; }
  void SetColumnWidth(int width);
  void RecalcLayout();
  bool Tracking() const { return tracking_; }
  // The tracker's rectangle while tracking (client coordinates).
  RECT TrackerRect() const { return tracker_; }

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT On(UINT, WPARAM, LPARAM);
  void Invert(const RECT& r);
  void StartTracking(POINT pt);
  void MoveTracker(int x);
  void StopTracking(bool accept);
  HWND hwnd_ = nullptr;
  HWND panes_[2] = {nullptr, nullptr};
  HWND focusBefore_ = nullptr;
  SplitLayout layout_;
  bool tracking_ = false;
  int grab_ = 0;  // the mouse's distance from the tracker's left edge
  RECT tracker_{};
};

}  // namespace prjwin
