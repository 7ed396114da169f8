// The column model of the project window's multi-column file list: which columns are shown, in
// which order, how wide each is and which one the list is sorted by. The file list box draws its
// rows from it, the header strip changes it as the user drags, sizes, hides and re-sorts columns,
// and the file view keeps it in the environment INI file.
#pragma once

#include <pf/export.h>

#include <string>
#include <vector>

class PFAPI ColumnLayout {
 public:
  // Results of HitTest.
  static constexpr int kLeftOfOrigin = -2;
  static constexpr int kNoColumn = -3;
  // Results of OrderAt outside the columns.
  static constexpr int kBeforeFirst = -1;
  static constexpr int kAfterLast = 1000;

  // Releases the arrays; the sort column is kept.
  void Free();
  // `count` columns of `width` units each, in natural order, all shown.
  void Init(int count, int width);
  // Rebuilds the display positions, start offsets and visible flags from the order.
  void Recalc();
  // Moves a shown column to a display position, or shows a hidden one there (appended when the
  // position lies past the shown columns).
  void MoveColumn(int column, int position);
  // Stores a display position (-1 hidden) without recalculating.
  void SetOrder(int column, int position);
  void SetWidth(int column, int width);
  void SetWidthPixels(int column, int pixels);
  void HideColumn(int column);
  // The column at pixel x: kLeftOfOrigin, a column, or kNoColumn.
  int HitTest(int x) const;
  // The display position at pixel x: kBeforeFirst, a position, or kAfterLast.
  int OrderAt(int x) const;

  int Count() const { return count_; }
  int Width(int column) const { return Valid(column) ? widths_[column] : 0; }
  int Order(int column) const { return Valid(column) ? order_[column] : -1; }
  int Start(int column) const { return Valid(column) ? start_[column] : -1; }
  bool Visible(int column) const { return Valid(column) && visible_[column] != 0; }
  const int* VisibleFlags() const { return visible_.data(); }
  int VisibleCount() const { return visibleCount_; }
  // The column shown at a display position (0 .. VisibleCount() - 1), else -1.
  int ColumnAt(int position) const {
    return position >= 0 && position < visibleCount_ ? display_[position] : -1;
  }
  // Left and right pixel edges of a shown column.
  int LeftEdge(int column) const { return origin_ + unit_ * Start(column); }
  int RightEdge(int column) const { return LeftEdge(column) + unit_ * Width(column); }

  int sortColumn = 1;
  void SetOrigin(int pixels) { origin_ = pixels; }
  int Origin() const { return origin_; }
  void SetUnit(int pixels) { unit_ = pixels > 0 ? pixels : 1; }
  int Unit() const { return unit_; }

  // Every width (or every order value) as decimal numbers each followed by one blank.
  std::string WidthsText() const;
  std::string OrderText() const;
  // Reads one number per column from `text` into the widths (SetWidth) or the order (SetOrder);
  // a text holding fewer numbers than there are columns is replaced by `fallback` as a whole.
  void ReadWidths(const std::string& text, const std::string& fallback);
  void ReadOrder(const std::string& text, const std::string& fallback);

 private:
  bool Valid(int column) const { return column >= 0 && column < count_; }
  int count_ = 0;
  std::vector<int> widths_, order_, display_, start_, visible_;
  int visibleCount_ = 0;
  int origin_ = 0;
  int unit_ = 1;
};
