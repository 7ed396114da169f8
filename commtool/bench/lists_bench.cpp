// Speed of the list windows' models against the standard library on the same work: a virtual
// list of a million rows (its block selection set against a sorted std::set<int>) and an outline
// of 100,000 root rows with 10,000 expanded rows of 10 children (its levels against a flattened
// std::vector of rows). Run: PF_HOME=$(mktemp -d) out/bin/commtool_lists_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

#include "bench_compare.h"
#include "appfw/window.h"
#include "outline.h"
#include "vlistbox.h"

namespace {

using bench_compare::Compare;
using bench_compare::Now;

class CountingList : public cVListBox {
 public:
  long drawn = 0;
  void DrawItem(LPDRAWITEMSTRUCT) override { ++drawn; }
};

class BenchLevel : public cOutlineLevel {};

void ListBench() {
  const int n = 1000000;
  CWnd parent;
  parent.CreateEx(0, nullptr, "Bench", WS_POPUP | WS_VISIBLE, 0, 0, 400, 800, nullptr, nullptr);
  CountingList list;
  list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 800}, &parent, 1);
  list.SetRowHeight(0, 20);
  list.SendMessage(WM_SETREDRAW, FALSE);
  for (int i = 0; i < n; ++i) list.InsertRow(-1);
  list.SendMessage(WM_SETREDRAW, TRUE);
  cVListState& s = *list.GetState();
  std::set<int> set;

  Compare(
      "shift-select 0 .. 999,999",
      [&] {
        s.Select(0, TRUE, FALSE, FALSE);
        s.ExtendSelection(n - 1);
        s.ClearDirtyRows();
      },
      [&] {
        for (int r = 0; r < n; ++r) set.insert(r);
      });
  Compare(
      "ctrl-toggle every third row",
      [&] {
        for (int r = 0; r < n; r += 3) s.Select(r, TRUE, TRUE, FALSE);
        s.ClearDirtyRows();
      },
      [&] {
        for (int r = 0; r < n; r += 3)
          if (!set.erase(r)) set.insert(r);
      });
  // 300,000 rows selected, then a row inserted near the top.
  s.EmptySet();
  set.clear();
  for (int r = 0; r < 300000; ++r) {
    s.AddToSet(r * 3);
    set.insert(r * 3);
  }
  s.ClearDirtyRows();
  Compare(
      "insert a row near the top, 300,000 selected",
      [&] { list.InsertRow(10); },
      [&] {
        std::set<int> shifted;
        for (int r : set) shifted.insert(shifted.end(), r >= 10 ? r + 1 : r);
        set.swap(shifted);
      });
  std::vector<int> out(static_cast<size_t>(s.selectedCount));
  std::vector<int> outStd;
  Compare(
      "copy the selection (GetSelItems)",
      [&] { list.GetSelItems(static_cast<int>(out.size()), out.data()); },
      [&] { outStd.assign(set.begin(), set.end()); });
  if (out != outStd) std::printf("selections differ!\n");

  // Painting: a caret move repaints its marked rows only; a full repaint sends every page row.
  list.SetFocus();
  s.caretRow = 100;
  s.topRow = 90;
  const int moves = 2000;
  long markedDrawn = 0, fullDrawn = 0;
  Compare(
      "paint after a caret move (marked) / a full page",
      [&] {
        list.drawn = 0;
        for (int i = 0; i < moves; ++i) list.SendMessage(WM_KEYDOWN, (i & 1) ? VK_UP : VK_DOWN, 0);
        markedDrawn = list.drawn;
      },
      [&] {
        list.drawn = 0;
        for (int i = 0; i < moves; ++i) {
          s.ClearDirtyRows();
          list.PaintRows(nullptr);
        }
        fullDrawn = list.drawn;
      });
  std::printf("rows drawn per paint: %.1f after a caret move, %.1f for a full page of %d\n",
              static_cast<double>(markedDrawn) / moves, static_cast<double>(fullDrawn) / moves, s.pageRows);
  list.DestroyWindow();
  parent.DestroyWindow();
}

void OutlineBench() {
  const int rootRows = 100000, expanded = 10000, childRows = 10;
  BenchLevel root;
  root.InsertRows(rootRows, 0);
  for (int i = 0; i < expanded; ++i) {
    BenchLevel* child = new BenchLevel;
    child->InsertRows(childRows, 0);
    root.AttachChild(i * (rootRows / expanded), child);
  }
  const int total = root.GetTotalRows();
  // The flattened form: one entry per list row naming its level (0 = root) and level row.
  struct Flat {
    int level, row;
  };
  std::vector<Flat> flat;
  flat.reserve(static_cast<size_t>(total) + 2000);
  for (int r = 0; r < rootRows; ++r) {
    flat.push_back({0, r});
    if (r % (rootRows / expanded) == 0)
      for (int c = 0; c < childRows; ++c) flat.push_back({r / (rootRows / expanded) + 1, c});
  }
  long sum = 0, sumStd = 0;
  Compare(
      "ToAbsoluteRow of every root row",
      [&] {
        for (int r = 0; r < rootRows; r += 1) sum += root.ToAbsoluteRow(r);
      },
      [&] {
        // The flattened form keeps no reverse map: a scan that meets the rows in order.
        int next = 0;
        for (int i = 0; i < static_cast<int>(flat.size()); ++i)
          if (flat[static_cast<size_t>(i)].level == 0 && flat[static_cast<size_t>(i)].row == next) {
            sumStd += i;
            ++next;
          }
      });
  if (sum != sumStd) std::printf("absolute rows differ!\n");
  long found = 0, foundStd = 0;
  Compare(
      "FindRow of every list row",
      [&] {
        cOutlineLevel* level = nullptr;
        for (int r = 0; r < total; ++r) found += root.FindRow(r, &level);
      },
      [&] {
        for (int r = 0; r < total; ++r) foundStd += flat[static_cast<size_t>(r)].row;
      });
  if (found != foundStd) std::printf("found rows differ!\n");
  Compare(
      "insert and delete a row near the top, 1,000 times",
      [&] {
        for (int i = 0; i < 1000; ++i) {
          root.InsertRows(1, 5);
          root.DeleteRows(1, 5);
        }
      },
      [&] {
        for (int i = 0; i < 1000; ++i) {
          flat.insert(flat.begin() + 5, Flat{0, 5});
          for (size_t k = 6; k < flat.size(); ++k)
            if (flat[k].level == 0) ++flat[k].row;
          flat.erase(flat.begin() + 5);
          for (size_t k = 5; k < flat.size(); ++k)
            if (flat[k].level == 0) --flat[k].row;
        }
      });
}

}  // namespace

int main() {
  ListBench();
  OutlineBench();
  bench_compare::PrintRows(52);
  return 0;
}
