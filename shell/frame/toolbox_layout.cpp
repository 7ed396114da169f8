// Toolbox records, button layout and dock geometry (see toolbox_layout.h).
#include "toolbox_layout.h"

#include <algorithm>
#include <cstring>

namespace atrium::Toolbox {
namespace {

// Turns toolbox placements into 72-byte records and back, works out where buttons sit inside a
// toolbox, and keeps the rectangles of the toolboxes docked along four edges. Nothing here moves a
// window: callers get rectangles and apply them. Init must run before docking, since it sets the
// extents the other dock methods read. Attach picks a row, inserts the toolbox, then runs
// LayoutDock and AdjustSideDocks, while Detach removes it and settles the docks again. Both note
// shifted ids in moved_, which TakeMoved hands over and empties.
void TlPut16(BYTE* at, int16_t v) {
  at[0] = static_cast<BYTE>(v & 0xFF);
  at[1] = static_cast<BYTE>((v >> 8) & 0xFF);
}
void TlPut32(BYTE* at, int32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
// The cast to 16 bits brings the sign back: bytes FF FF combine to 65535 and come out as -1.
int16_t TlGet16(const BYTE* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }
// The top byte is widened as unsigned because shifting a value of 0x80 or more by 24 would
// overflow a signed int.
int32_t TlGet32(const BYTE* at) {
  return static_cast<int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24));
}

// Docks 2 and 3 run top to bottom: their rectangles are handled with x and y exchanged, so that
// every dock is laid out as a horizontal one.
bool TlVertical(int side) { return side == DockLeft || side == DockRight; }
RECT TlCanon(int side, const RECT& r) { return TlVertical(side) ? RECT{r.top, r.left, r.bottom, r.right} : r; }
// Exchanging the axes twice gives the original, so the same function converts back: a left-dock
// slot {0, 50, 40, 300} becomes {50, 0, 300, 40} and returns unchanged.
RECT TlReal(int side, const RECT& r) { return TlCanon(side, r); }
void TlOffset(RECT& r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

}  // namespace

// Offsets are written out one by one, so the record doesn't depend on how the struct lies in
// memory; they must stay in step with ReadPlacement. Bytes 9 and 71 are stored as 0 whatever
// reserved9 and padding hold, while the other reserved bytes are carried through.
void WritePlacement(const ToolboxPlacement& p, BYTE out[kPlacementBytes]) {
  std::memset(out, 0, kPlacementBytes);
  TlPut16(out + 0, p.left);
  TlPut16(out + 2, p.top);
  TlPut16(out + 4, p.width);
  TlPut16(out + 6, p.height);
  out[8] = p.invisible;
  out[9] = 0;
  std::memcpy(out + 10, p.reserved10, 10);
  out[20] = p.reserved20;
  out[21] = p.reserved21;
  TlPut16(out + 22, p.dockable);
  TlPut32(out + 24, p.dock);
  TlPut16(out + 28, p.captionHeight);
  TlPut16(out + 30, p.sideMargin);
  TlPut16(out + 32, p.buttonHeight);
  TlPut16(out + 34, p.buttonWidth);
  TlPut32(out + 36, p.buttonSize);
  TlPut16(out + 40, p.labelHeight);
  TlPut16(out + 42, p.floatingWidth);
  TlPut16(out + 44, p.floatingHeight);
  TlPut16(out + 46, p.floatingLeft);
  TlPut16(out + 48, p.floatingTop);
  std::memcpy(out + 50, p.buttonVisible, kMaxButtons);
  out[70] = p.sameInEveryWorkspace;
  out[71] = 0;
}

// Values are taken as stored, without range checks. SizeOf clamps a stray buttonSize when it is
// used, and Attach refuses a dock outside 0 to 3.
ToolboxPlacement ReadPlacement(const BYTE in[kPlacementBytes]) {
  ToolboxPlacement p{};
  p.left = TlGet16(in + 0);
  p.top = TlGet16(in + 2);
  p.width = TlGet16(in + 4);
  p.height = TlGet16(in + 6);
  p.invisible = in[8];
  p.reserved9 = in[9];
  std::memcpy(p.reserved10, in + 10, 10);
  p.reserved20 = in[20];
  p.reserved21 = in[21];
  p.dockable = TlGet16(in + 22);
  p.dock = TlGet32(in + 24);
  p.captionHeight = TlGet16(in + 28);
  p.sideMargin = TlGet16(in + 30);
  p.buttonHeight = TlGet16(in + 32);
  p.buttonWidth = TlGet16(in + 34);
  p.buttonSize = TlGet32(in + 36);
  p.labelHeight = TlGet16(in + 40);
  p.floatingWidth = TlGet16(in + 42);
  p.floatingHeight = TlGet16(in + 44);
  p.floatingLeft = TlGet16(in + 46);
  p.floatingTop = TlGet16(in + 48);
  std::memcpy(p.buttonVisible, in + 50, kMaxButtons);
  p.sameInEveryWorkspace = in[70];
  p.padding = in[71];
  return p;
}

// The table rows follow the member order of ButtonSize, height before width: a medium bitmap
// button is 22 high and 24 wide. Sizes outside 0 to 2 take the nearest valid one.
ButtonSize SizeOf(int size, bool text) {
  static const ButtonSize kBitmap[3] = {{16, 16, 0}, {22, 24, 0}, {34, 34, 0}};
  static const ButtonSize kText[3] = {{14, 48, 9}, {18, 72, 14}, {25, 96, 22}};
  size = std::clamp(size, 0, 2);
  return text ? kText[size] : kBitmap[size];
}

// Size 1, state 'd' and base "open" give "MDOPEN". The casts to unsigned char are needed because
// toupper is undefined for negative char values.
std::string BitmapName(int size, char state, const std::string& base) {
  static const char kLetters[3] = {'S', 'M', 'L'};
  std::string name(1, kLetters[std::clamp(size, 0, 2)]);
  name += static_cast<char>(std::toupper(static_cast<unsigned char>(state)));
  for (char c : base) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Scales from the size still held in p.buttonSize, so that field may only be overwritten after
// both sizes are looked up. Going from small to medium bitmaps turns a width of 150 into 150 * 24
// / 16 = 225. The whole width is scaled, margins included, and fractions are dropped, so the
// result is an estimate rather than an exact button fit.
void ChangeButtonSize(ToolboxPlacement& p, int newSize, bool text) {
  ButtonSize o = SizeOf(p.buttonSize, text), n = SizeOf(newSize, text);
  if (o.width != 0) p.width = static_cast<int16_t>(p.width * n.width / o.width);
  if (o.height != 0) p.height = static_cast<int16_t>(p.height * n.height / o.height);
  p.buttonSize = newSize;
  p.buttonHeight = static_cast<int16_t>(n.height);
  p.buttonWidth = static_cast<int16_t>(n.width);
  p.labelHeight = static_cast<int16_t>(text ? n.labelHeight : 0);
}

// Places whole groups from left to right, starting a new row when one doesn't fit, and then fits
// the rectangle to the rows used. Neighbouring buttons share a one-pixel border, so each is w - 1
// after the last. The button width must be above 1, since w - 1 is also a divisor.
LayoutResult LayoutButtons(const LayoutInput& in, RECT rect) {
  LayoutResult out;
  const int h = in.buttonHeight, w = in.buttonWidth;
  const int bottomMargin = in.margin + 4 + in.labelHeight;
  const int inset = in.margin + 6;
  const int minWidth = w + 2 * inset;
  if (rect.right - rect.left < minWidth) {
    if (in.sizingLeft)
      rect.left = rect.right - minWidth;
    else
      rect.right = rect.left + minWidth;
  }
  const int minHeight = h + in.caption + bottomMargin + 4;
  if (rect.bottom - rect.top < minHeight) {
    if (in.sizingTop)
      rect.top = rect.bottom - minHeight;
    else
      rect.bottom = rect.top + minHeight;
  }
  const int rowLeft = rect.left + inset;
  const int rowWidth = rect.right - inset - rowLeft;
  // Inverse of groupWidth: with w = 24 and 100 pixels free, (100 - 24) / 23 + 1 = 4 buttons, which
  // take 4 * 23 + 1 = 93 pixels; a fifth would need 116.
  auto fitting = [w](int free) { return free - w < 0 ? 0 : (free - w) / (w - 1) + 1; };
  auto groupWidth = [w](int n) { return n * (w - 1) + 1; };

  out.positions.assign(in.buttons.size(), POINT{0, 0});
  int rowTop = rect.top + in.caption + 4;
  int x = rowLeft;
  bool rowHasButtons = false, newRowNext = false, anyVisible = false;
  int widest = rowLeft;
  const int count = static_cast<int>(in.buttons.size());
  int i = 0;
  while (i < count) {
    // The next group: up to a group break after at least one visible button.
    std::vector<int> group;
    int j = i;
    for (; j < count; ++j) {
      if (in.buttons[j].visible) group.push_back(j);
      // A break belongs after its button and counts even when that button is hidden. Breaks met
      // before the first visible button are passed over, so a fully hidden group leaves no gap.
      if (in.buttons[j].groupBreak && !group.empty()) {
        ++j;
        break;
      }
    }
    i = j;
    if (group.empty()) continue;
    anyVisible = true;
    // A group that was split over several rows shares its last row with no other group.
    if (newRowNext && rowHasButtons) {
      rowTop += h + 3;
      x = rowLeft;
      rowHasButtons = false;
    }
    newRowNext = false;
    const int n = static_cast<int>(group.size());
    const int gw = groupWidth(n);
    // A group that would cross the right inset moves to the next row as a whole; it is split only
    // if it is also too wide for an empty row.
    if (rowHasButtons && x + gw > rect.right - inset) {
      rowTop += h + 3;
      x = rowLeft;
      rowHasButtons = false;
    }
    if (x + gw <= rect.right - inset || rowHasButtons) {
      for (int k = 0; k < n; ++k) out.positions[group[k]] = POINT{x + k * (w - 1), rowTop};
      widest = std::max(widest, x + gw);
      x += gw + 4;
      rowHasButtons = true;
      continue;
    }
    // Wider than an empty row: split over touching rows.
    const int perRow = std::max(1, fitting(rowWidth));
    int k = 0;
    while (k < n) {
      // perRow is at least 1, so each pass places a button and the loop ends. Seven buttons at
      // four per row become rows of 4 and 3.
      int take = std::min(perRow, n - k);
      for (int m = 0; m < take; ++m) out.positions[group[k + m]] = POINT{x + m * (w - 1), rowTop};
      widest = std::max(widest, x + groupWidth(take));
      k += take;
      if (k < n) {
        // Rows of one split group overlap by a pixel to share a border, unlike the 3-pixel gap
        // between separate rows.
        rowTop += h - 1;
        x = rowLeft;
      } else {
        x += groupWidth(take) + 4;
      }
    }
    rowHasButtons = true;
    newRowNext = true;
  }
  // With no visible button, rowTop is still the first row, so this comes to the height of a
  // one-row toolbox.
  const int bottom = rowTop + h + bottomMargin;
  if (in.sizingTop)
    rect.top += bottom - rect.bottom;
  else
    rect.bottom = bottom;
  // Without visible buttons, widest is still rowLeft and the width would collapse to the two
  // insets, so the width is left alone.
  if (anyVisible) {
    int right = widest + inset;
    if (in.sizingLeft)
      rect.left -= right - rect.right;
    else
      rect.right = right;
  }
  out.rect = rect;
  return out;
}

// Without forWidth, starts from a very wide trial and narrows it by one button step at a time,
// keeping the last layout that passes the height check. The first trial is returned even if it
// doesn't pass. LayoutButtons works on a copy, so its trimming doesn't disturb the trial width.
LayoutResult FitRect(const LayoutInput& in, bool forWidth, RECT rect) {
  if (forWidth) return LayoutButtons(in, rect);
  LayoutInput sized = in;
  // The search varies the right edge, so the left one has to stay put whatever edge the caller is
  // sizing.
  sized.sizingLeft = false;
  sized.sizingTop = in.sizingTop;
  RECT trial = rect;
  trial.right = 16383;
  LayoutResult best = LayoutButtons(sized, trial);
  const int step = std::max(1, in.buttonWidth - 1);
  const int minRight = rect.left + in.buttonWidth + 2 * (in.margin + 6);
  while (trial.right - step >= minRight) {
    trial.right -= step;
    LayoutResult r = LayoutButtons(sized, trial);
    bool fits = in.sizingTop ? r.rect.top >= rect.top : r.rect.bottom <= rect.bottom;
    if (!fits) break;
    best = r;
  }
  return best;
}

// ---- Docks ----

void DockSet::Init(const RECT& mainWindow, const RECT& workArea) {
  main_ = mainWindow;
  work_ = workArea;
  for (Dock& d : docks_) d = Dock{};
  // Top and bottom come first because the default extents of the side docks are derived from
  // theirs.
  for (int s : {DockTop, DockBottom, DockLeft, DockRight}) {
    docks_[s].extent = DefaultExtent(s);
    docks_[s].extentValid = true;
  }
  moved_.clear();
}

RECT DockSet::DefaultExtent(int side) const {
  const Dock& top = docks_[DockTop];
  const Dock& bottom = docks_[DockBottom];
  switch (side) {
    case DockTop:
      return {main_.left, main_.bottom, main_.right, main_.bottom + 1};
    case DockBottom:
      return {work_.left, work_.bottom - 1, work_.right, work_.bottom};
    default: {
      int t = top.extentValid ? top.extent.bottom : main_.bottom + 1;
      // An empty top dock still has a one-pixel strip, and the side docks start level with it:
      // with the main window ending at 100 the strip is 100 to 101 and t becomes 100.
      if (top.count == 0) t -= 1;
      int b = bottom.extentValid ? bottom.extent.top : work_.bottom;
      if (bottom.count > 0) b -= 1;
      if (side == DockLeft) return {work_.left, t, work_.left + 1, b};
      return {work_.right - 1, t, work_.right, b};
    }
  }
}

// The current dock is tried first so that a toolbox touching two docks at a corner stays where it
// is. Otherwise the first hit in the order top, bottom, left, right wins. Empty docks can be hit
// too, through their one-pixel extent.
int DockSet::FindDockAt(const RECT& r, int current) const {
  RECT tmp;
  if (current >= 0 && current < DockNone && docks_[current].extentValid &&
      IntersectRect(&tmp, &docks_[current].extent, &r))
    return current;
  for (int s : {DockTop, DockBottom, DockLeft, DockRight})
    if (docks_[s].extentValid && IntersectRect(&tmp, &docks_[s].extent, &r)) return s;
  return DockNone;
}

// Side docks measure across the button's width, the others across its height. With one-pixel
// borders, a medium bitmap toolbox needs 22 + 2 + 8 = 32 in the top dock and 24 + 2 + 12 = 38 in
// the left one.
int DockSet::DockedDepth(int side, const ButtonSize& b, bool text) {
  if (TlVertical(side)) return b.width + 2 * GetSystemMetrics(SM_CXBORDER) + 12;
  return b.height + 2 * GetSystemMetrics(SM_CYBORDER) + 8 + (text ? b.labelHeight : 0);
}

// Relies on an id being in at most one dock, which Attach ensures by detaching it first.
int DockSet::DockOf(int id) const {
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < docks_[s].count; ++i)
      if (docks_[s].ids[i] == id) return s;
  return DockNone;
}

bool DockSet::SlotOf(int id, RECT* out) const {
  int s = DockOf(id);
  if (s == DockNone) return false;
  for (int i = 0; i < docks_[s].count; ++i)
    if (docks_[s].ids[i] == id) {
      if (out) *out = docks_[s].slots[i];
      return true;
    }
  return false;
}

// Keeps the list ordered by row, then by position along the row. A newcomer at exactly the place
// of an existing toolbox goes before it, and the stable sort in LayoutDock preserves that, so the
// older one gives way.
void DockSet::InsertInDock(int side, int id, const RECT& r) {
  Dock& d = docks_[side];
  if (d.count >= kMaxToolboxes) return;
  RECT c = TlCanon(side, r);
  int at = d.count;
  for (int i = 0; i < d.count; ++i) {
    RECT s = TlCanon(side, d.slots[i]);
    if (s.top > c.top || (s.top == c.top && s.left >= c.left)) {
      at = i;
      break;
    }
  }
  for (int i = d.count; i > at; --i) {
    d.ids[i] = d.ids[i - 1];
    d.slots[i] = d.slots[i - 1];
  }
  d.ids[at] = id;
  d.slots[at] = r;
  ++d.count;
}

bool DockSet::Attach(int side, int id, RECT rect, RECT* placed) {
  if (side < 0 || side >= DockNone) return false;
  // Leaving its own dock before the capacity check lets a toolbox be moved within a full dock.
  if (DockOf(id) == side) Detach(id);
  Dock& d = docks_[side];
  if (d.count >= kMaxToolboxes) return false;
  // Another dock is left only once there is room here, so a refused toolbox keeps its old slot.
  if (DockOf(id) != DockNone) Detach(id);
  // Read only after the detaching above, which can change this dock's extent.
  RECT e = TlCanon(side, d.extent);
  RECT c = TlCanon(side, rect);
  const int depth = c.bottom - c.top;
  // The rows in list order: start and depth.
  std::vector<std::pair<int, int>> rows;
  for (int i = 0; i < d.count; ++i) {
    RECT s = TlCanon(side, d.slots[i]);
    // Comparing with the last row alone is enough because the slots are kept in row order.
    if (rows.empty() || rows.back().first != s.top)
      rows.emplace_back(s.top, s.bottom - s.top);
    else
      rows.back().second = std::max(rows.back().second, static_cast<int>(s.bottom - s.top));
  }
  int start = e.top;
  bool placedInRow = false;
  for (const auto& [rs, rd] : rows) {
    // Take a row starting at 100 with depth 30. A top from 92 to 108 joins it. A toolbox of depth
    // 22 at 115 ends at 137 and still joins, but one of depth 23 goes on to 130, the start of the
    // next row or of a new last one. A top of 91 opens a new row at 100 and pushes this one
    // outward.
    if (c.top >= rs - 8 && c.top <= rs + 8) {
      start = rs;
      placedInRow = true;
      break;
    }
    if (c.top > rs && c.top + depth <= rs + rd + 7) {
      start = rs;
      placedInRow = true;
      break;
    }
    if (c.top < rs - 8) {
      // A new row here: every toolbox at or beyond it and the far edge move outward.
      for (int i = 0; i < d.count; ++i) {
        RECT s = TlCanon(side, d.slots[i]);
        if (s.top >= rs) {
          TlOffset(s, 0, depth);
          d.slots[i] = TlReal(side, s);
          moved_.push_back(d.ids[i]);
        }
      }
      e.bottom += depth;
      // Stored now because LayoutDock starts from the extent in the dock. For the bottom and right
      // docks, it also shifts the rows back to the work area's edge.
      d.extent = TlReal(side, e);
      start = rs;
      placedInRow = true;
      break;
    }
    start = rs + rd;
  }
  (void)placedInRow;
  c.bottom = start + depth;
  c.top = start;
  InsertInDock(side, id, TlReal(side, c));
  moved_.push_back(id);
  LayoutDock(side);
  AdjustSideDocks();
  // Asked for last, as the layout passes above may have shifted the new slot.
  if (placed) SlotOf(id, placed);
  return true;
}

// An unknown id is ignored. A dock that becomes empty gets its one-pixel default extent here,
// since LayoutDock returns early for an empty dock.
void DockSet::Detach(int id) {
  int side = DockOf(id);
  if (side == DockNone) return;
  Dock& d = docks_[side];
  int at = 0;
  while (at < d.count && d.ids[at] != id) ++at;
  for (int i = at; i + 1 < d.count; ++i) {
    d.ids[i] = d.ids[i + 1];
    d.slots[i] = d.slots[i + 1];
  }
  --d.count;
  if (d.count > 0)
    LayoutDock(side);
  else
    d.extent = DefaultExtent(side);
  AdjustSideDocks();
}

// Works on canonical copies: sorts the toolboxes into rows, stacks the rows without gaps, settles
// each row from left to right, and writes slots and extent back. A toolbox shifted on the way is
// noted in moved_ even if a later step returns it to its old place.
void DockSet::LayoutDock(int side) {
  Dock& d = docks_[side];
  if (d.count == 0) return;
  const bool keepOuter = side == DockBottom || side == DockRight;
  RECT e = TlCanon(side, d.extent);
  const int outer = side == DockBottom ? work_.bottom : side == DockRight ? work_.right : e.bottom;
  struct Entry {
    int id;
    RECT r;
    bool moved;
  };
  std::vector<Entry> all;
  for (int i = 0; i < d.count; ++i) all.push_back({d.ids[i], TlCanon(side, d.slots[i]), false});
  std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
    return a.r.top != b.r.top ? a.r.top < b.r.top : a.r.left < b.r.left;
  });
  if (keepOuter && all.front().r.top < e.top) e.top = all.front().r.top;
  // Rows by slot top.
  std::vector<std::vector<Entry>> rows;
  for (const Entry& en : all) {
    // Only exactly equal tops form a row, which is why Attach snaps a toolbox to the start of the
    // row it joins.
    if (rows.empty() || rows.back().front().r.top != en.r.top) rows.emplace_back();
    rows.back().push_back(en);
  }
  int expected = e.top;
  std::vector<Entry> result;
  for (size_t ri = 0; ri < rows.size(); ++ri) {
    std::vector<Entry>& row = rows[ri];
    int depth = 0;
    for (const Entry& en : row) depth = std::max(depth, static_cast<int>(en.r.bottom - en.r.top));
    std::vector<Entry> wrapped;
    int prevEnd = e.left;
    for (size_t k = 0; k < row.size(); ++k) {
      Entry& en = row[k];
      if (en.r.top != expected) {
        TlOffset(en.r, 0, expected - en.r.top);
        en.moved = true;
      }
      if (en.r.left < prevEnd) {
        TlOffset(en.r, prevEnd - en.r.left, 0);
        en.moved = true;
      }
      int limit = k + 1 < row.size() ? static_cast<int>(row[k + 1].r.left) : static_cast<int>(e.right);
      if (en.r.right > limit) {
        // Pulls back by the overhang, but no further than the free space before it. With prevEnd
        // 100, a toolbox at 150 to 250 and the next at 220, it moves 30 to 120 to 220. If the
        // space is too small, the next toolbox is pushed along in its own turn.
        int back = std::min(static_cast<int>(en.r.right) - limit, static_cast<int>(en.r.left) - prevEnd);
        if (back > 0) {
          TlOffset(en.r, -back, 0);
          en.moved = true;
        }
      }
      // Past the far edge (or reaching past it behind another toolbox): a new row below.
      if ((en.r.left >= e.right || (en.r.right > e.right && k > 0 && en.r.left > e.left)) && en.r.left > e.left) {
        wrapped.push_back(en);
        continue;
      }
      // Rows of mixed depth: every toolbox takes the row's depth.
      if (en.r.bottom - en.r.top != depth) {
        en.r.bottom = en.r.top + depth;
        en.moved = true;
      }
      prevEnd = en.r.right;
      result.push_back(en);
    }
    if (!wrapped.empty()) {
      for (Entry& en : wrapped) {
        // All wrapped toolboxes start at the dock's left edge; the next pass spreads them out
        // through the prevEnd check. One standing at that edge is never wrapped again, so every
        // new row keeps at least its first toolbox and the loop ends, even for a toolbox wider
        // than the dock.
        TlOffset(en.r, e.left - en.r.left, expected + depth - en.r.top);
        en.moved = true;
      }
      // The insertion can relocate the rows, so the reference row must not be used after it.
      rows.insert(rows.begin() + static_cast<long>(ri) + 1, wrapped);
    }
    expected += depth;
  }
  e.bottom = expected;
  if (keepOuter) {
    // Rows stacked from 970 to 1032 against an outer edge of 1000 shift by -32, to 938 to 1000, so
    // these docks grow inward.
    int shift = outer - e.bottom;
    TlOffset(e, 0, shift);
    if (shift != 0)
      for (Entry& en : result) {
        TlOffset(en.r, 0, shift);
        en.moved = true;
      }
  }
  d.extent = TlReal(side, e);
  d.count = 0;
  for (const Entry& en : result) {
    d.ids[d.count] = en.id;
    d.slots[d.count] = TlReal(side, en.r);
    ++d.count;
    if (en.moved) moved_.push_back(en.id);
  }
}

// Must follow a change to the top or bottom dock, whose extents set the ends of the side docks.
// Only the ends change; the depth stays. An empty dock's one-pixel strip is covered by the side
// docks.
void DockSet::AdjustSideDocks() {
  const Dock& top = docks_[DockTop];
  const Dock& bottom = docks_[DockBottom];
  for (int s : {DockLeft, DockRight}) {
    Dock& d = docks_[s];
    d.extent.top = top.extent.bottom - (top.count == 0 ? 1 : 0);
    d.extent.bottom = bottom.extent.top + (bottom.count == 0 ? 1 : 0);
    for (int i = 0; i < d.count; ++i) {
      // A side dock's toolboxes stay between the top and bottom docks.
      RECT& r = d.slots[i];
      if (r.top < d.extent.top) {
        TlOffset(r, 0, d.extent.top - r.top);
        moved_.push_back(d.ids[i]);
      }
    }
  }
}

void DockSet::MainWindowMoved(const RECT& mainWindow, const RECT& workArea) {
  main_ = mainWindow;
  work_ = workArea;
  // Top and bottom are settled first, because the side docks' defaults are computed from their new
  // extents.
  for (int s : {DockTop, DockBottom, DockLeft, DockRight}) {
    Dock& d = docks_[s];
    RECT want = DefaultExtent(s);
    if (d.count == 0) {
      d.extent = want;
      continue;
    }
    // Keep the dock's depth, move its inner edge to the default place.
    RECT c = TlCanon(s, d.extent), w = TlCanon(s, want);
    // Bottom and right docks are aligned by their outer edge, the others by their inner one. If
    // the main window's bottom goes from 100 to 140, a top dock at 100 to 132 moves to 140 to 172.
    int dy = (s == DockBottom || s == DockRight) ? w.bottom - c.bottom : w.top - c.top;
    RECT moved{w.left, c.top + dy, w.right, c.bottom + dy};
    if (moved.left != c.left || moved.top != c.top || moved.right != c.right || moved.bottom != c.bottom) {
      for (int i = 0; i < d.count; ++i) {
        RECT sr = TlCanon(s, d.slots[i]);
        TlOffset(sr, 0, dy);
        d.slots[i] = TlReal(s, sr);
      }
      d.extent = TlReal(s, moved);
      // The dock may have become shorter, so its rows have to be wrapped and pulled back again.
      LayoutDock(s);
    }
  }
  AdjustSideDocks();
}

// The one-pixel corrections make empty side docks cost nothing: a left strip from 0 to 1 gives a
// left edge of 0. Until Init has marked the extents valid, the answer is a rectangle at the origin
// with the work area's size.
RECT DockSet::FreeClientRect() const {
  for (const Dock& d : docks_)
    if (!d.extentValid) return {0, 0, work_.right - work_.left, work_.bottom - work_.top};
  return {docks_[DockLeft].extent.right - 1, docks_[DockTop].extent.bottom, docks_[DockRight].extent.left + 1,
          docks_[DockBottom].extent.top};
}

// Several steps can note the same toolbox, so repeats are dropped and the order of first mention
// is kept. The list is emptied, so a second call without changes in between returns nothing.
std::vector<int> DockSet::TakeMoved() {
  std::vector<int> out;
  for (int id : moved_)
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  moved_.clear();
  return out;
}

}  // namespace atrium::Toolbox
