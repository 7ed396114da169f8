// The file list's column model (columnlayout.h).
#include "columnlayout.h"

#include <cstdlib>

namespace columnlayout {
// Reads up to `count` decimal integers; false when fewer are present.
bool ReadNumbers(const std::string& text, int count, std::vector<int>& out) {
  out.clear();
  const char* p = text.c_str();
  while (static_cast<int>(out.size()) < count) {
    char* end = nullptr;
    // strtol skips leading blanks and leaves end at p when it finds no number, which is how a text
    // that is too short is noticed. Numbers past `count` are not read.
    long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    out.push_back(static_cast<int>(v));
    p = end;
  }
  return true;
}
}  // namespace columnlayout

void ColumnLayout::Free() {
  widths_.clear();
  order_.clear();
  display_.clear();
  start_.clear();
  visible_.clear();
  count_ = visibleCount_ = 0;
}

void ColumnLayout::Init(int count, int width) {
  Free();
  if (count < 0) count = 0;
  count_ = count;
  widths_.assign(count, width);
  order_.resize(count);
  for (int i = 0; i < count; ++i) order_[i] = i;
  display_.assign(count, -1);
  start_.assign(count, -1);
  visible_.assign(count, 0);
  Recalc();
}

// order_ maps a column to its position and display_ is the inverse; start_ holds offsets in width
// units, not pixels. With widths 10, 20, 30 and order 2, 0, 1, display_ becomes 1, 2, 0 and the
// starts of columns 0 to 2 become 50, 0, 20.
void ColumnLayout::Recalc() {
  visibleCount_ = 0;
  // A stored order may come from a settings file: positions out of range count as hidden, and a
  // position given twice leaves a gap that is skipped.
  display_.assign(count_, -1);
  start_.assign(count_, -1);
  for (int c = 0; c < count_; ++c) {
    if (order_[c] < 0 || order_[c] >= count_) {
      order_[c] = -1;
      visible_[c] = 0;
      start_[c] = -1;
    } else {
      visible_[c] = 1;
      display_[order_[c]] = c;
      ++visibleCount_;
    }
  }
  int sum = 0;
  for (int p = 0; p < visibleCount_; ++p) {
    int c = display_[p];
    if (c < 0) continue;
    start_[c] = sum;
    sum += widths_[c];
  }
}

// The columns between the old and the new place shift by one to fill the gap: moving from 3 to 1
// sends 1 and 2 to 2 and 3, moving from 1 to 3 sends 2 and 3 to 1 and 2. Hidden columns hold -1,
// which none of the shifts matches.
void ColumnLayout::MoveColumn(int column, int position) {
  if (!Valid(column)) return;
  if (position < 0) position = 0;
  int old = order_[column];
  if (old < 0) {
    if (position >= visibleCount_) {
      order_[column] = visibleCount_;
    } else {
      for (int c = 0; c < count_; ++c)
        if (order_[c] >= position) ++order_[c];
      order_[column] = position;
    }
  } else if (position < old) {
    for (int c = 0; c < count_; ++c)
      if (order_[c] >= position && order_[c] < old) ++order_[c];
    order_[column] = position;
  } else if (position > old) {
    if (position > visibleCount_ - 1) position = visibleCount_ - 1;
    for (int c = 0; c < count_; ++c)
      if (order_[c] > old && order_[c] <= position) --order_[c];
    order_[column] = position;
  }
  Recalc();
}

// Start offsets and visible flags keep their old values until Recalc runs, directly or through
// SetWidth, so ReadOrder can store a whole order before it is evaluated.
void ColumnLayout::SetOrder(int column, int position) {
  if (Valid(column)) order_[column] = position;
}

void ColumnLayout::SetWidth(int column, int width) {
  if (!Valid(column)) return;
  widths_[column] = width < 1 ? 1 : width;
  Recalc();
}

// Rounds to the nearest unit: with a unit of 8, 19 pixels give 2 and 20 pixels give 3.
void ColumnLayout::SetWidthPixels(int column, int pixels) { SetWidth(column, (unit_ / 2 + pixels) / unit_); }

void ColumnLayout::HideColumn(int column) {
  if (!Valid(column) || order_[column] < 0) return;
  int old = order_[column];
  order_[column] = -1;
  for (int c = 0; c < count_; ++c)
    if (order_[c] > old) --order_[c];
  Recalc();
}

// A column includes its left edge but not its right one, so a pixel on a shared border belongs to
// the column on the right.
int ColumnLayout::HitTest(int x) const {
  if (x < origin_) return kLeftOfOrigin;
  for (int c = 0; c < count_; ++c) {
    if (!visible_[c]) continue;
    int left = LeftEdge(c);
    if (left <= x && x < left + unit_ * widths_[c]) return c;
  }
  return kNoColumn;
}

int ColumnLayout::OrderAt(int x) const {
  int c = HitTest(x);
  if (c == kLeftOfOrigin) return kBeforeFirst;
  if (c == kNoColumn) return kAfterLast;
  return order_[c];
}

std::string ColumnLayout::WidthsText() const {
  std::string s;
  for (int w : widths_) s += std::to_string(w) + ' ';
  return s;
}

std::string ColumnLayout::OrderText() const {
  std::string s;
  for (int o : order_) s += std::to_string(o) + ' ';
  return s;
}

// When both texts are too short the widths stay as they are; SetWidth raises a value below 1 to 1.
void ColumnLayout::ReadWidths(const std::string& text, const std::string& fallback) {
  std::vector<int> v;
  if (!columnlayout::ReadNumbers(text, count_, v) && !columnlayout::ReadNumbers(fallback, count_, v)) return;
  for (int c = 0; c < count_; ++c) SetWidth(c, v[c]);
}

void ColumnLayout::ReadOrder(const std::string& text, const std::string& fallback) {
  std::vector<int> v;
  if (!columnlayout::ReadNumbers(text, count_, v) && !columnlayout::ReadNumbers(fallback, count_, v)) return;
  for (int c = 0; c < count_; ++c) SetOrder(c, v[c]);
}
