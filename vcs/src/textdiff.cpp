// Line differences (the greedy shortest-edit search over diagonals, with the common head and
// tail taken off first) and the three-way merge built on them.
#include "textdiff.h"

#include <algorithm>

namespace vcslib {

// Compares texts line by line and merges two edited versions of a base. Lines are views into the
// given texts with their newline kept, so the texts must outlive them, and a missing final newline
// counts as a difference. DiffLines turns an edit script into hunks, zero-based half-open ranges
// in both texts. NormalDiff prints the hunks, while Merge3 compares the base with each side and
// walks both hunk lists together.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    out.push_back(text.substr(start, end - start));
    start = end;
  }
  return out;
}

namespace {

using Lines = std::vector<std::string_view>;

// The edit of a[lo..] against b[lo..] without their common head and tail: 'M' match, 'D' delete
// from a, 'I' insert from b, in order.
std::string EditScript(const Lines& a, const Lines& b, size_t aLo, size_t aHi, size_t bLo, size_t bHi) {
  const int n = int(aHi - aLo), m = int(bHi - bLo);
  const int max = n + m;
  // v[off + k] is the furthest x reached on diagonal k = x - y. The spare slots let k - 1 and k +
  // 1 be read at the outermost diagonals.
  std::vector<int> v(2 * size_t(max) + 3, 0);
  const int off = max + 1;
  std::vector<std::vector<int>> trace;  // V before step d, for k in [-d, d]
  int found = -1;
  for (int d = 0; d <= max && found < 0; ++d) {
    trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
    for (int k = -d; k <= d; k += 2) {
      // Reaches diagonal k from k + 1 by an insertion, which keeps x, or from k - 1 by a deletion,
      // which adds one; the further start wins and a tie goes to the deletion.
      int x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1] : v[off + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && a[aLo + x] == b[bLo + y]) ++x, ++y;
      v[off + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  std::string ops;
  int x = n, y = m;
  for (int d = found; d > 0; --d) {
    const std::vector<int>& pv = trace[d];
    auto at = [&](int k) { return pv[k + d]; };
    int k = x - y;
    // Must repeat the choice of the forward search, ties included, or the walk back leaves the
    // path that was found. Run on A, B against B, the search ends at d = 1; the walk back notes M,
    // then D, and reversing gives "DM".
    bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    int pk = down ? k + 1 : k - 1;
    int px = at(pk), py = px - pk;
    int mx = down ? px : px + 1, my = down ? py + 1 : py;
    while (x > mx && y > my) ops += 'M', --x, --y;
    ops += down ? 'I' : 'D';
    x = px, y = py;
  }
  while (x > 0 && y > 0) ops += 'M', --x, --y;
  std::reverse(ops.begin(), ops.end());
  return ops;
}

std::string Range(size_t first, size_t last) {  // 1-based, inclusive
  return first == last ? std::to_string(first) : std::to_string(first) + "," + std::to_string(last);
}

void AppendLines(std::string& out, const char* mark, const Lines& lines, size_t lo, size_t hi) {
  for (size_t i = lo; i < hi; ++i) {
    out += mark;
    out.append(lines[i]);
    // Only a text's last line can lack its newline; the marker shows that and keeps the report's
    // next line separate.
    if (lines[i].empty() || lines[i].back() != '\n') out += "\n\\ No newline at end of file\n";
  }
}

void AppendText(std::string& out, const Lines& lines, size_t lo, size_t hi) {
  for (size_t i = lo; i < hi; ++i) out.append(lines[i]);
}

}  // namespace

std::vector<Hunk> DiffLines(const Lines& a, const Lines& b) {
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // The tail stops at the head, so no line is counted in both. For x, x against x the head takes
  // one line and the hunk deletes the second.
  size_t aHi = a.size(), bHi = b.size();
  while (aHi > head && bHi > head && a[aHi - 1] == b[bHi - 1]) --aHi, --bHi;
  const std::string ops = EditScript(a, b, head, aHi, head, bHi);
  std::vector<Hunk> hunks;
  size_t i = head, j = head;
  for (size_t p = 0; p < ops.size();) {
    if (ops[p] == 'M') {
      ++i, ++j, ++p;
      continue;
    }
    // Neighbouring deletions and insertions form one hunk, so at least one matching line lies
    // between two hunks.
    Hunk h{i, i, j, j};
    while (p < ops.size() && ops[p] != 'M') {
      if (ops[p] == 'D') ++i;
      else ++j;
      ++p;
    }
    h.a1 = i, h.b1 = j;
    hunks.push_back(h);
  }
  return hunks;
}

std::string NormalDiff(std::string_view oldText, std::string_view newText) {
  const Lines a = SplitLines(oldText), b = SplitLines(newText);
  std::string out;
  for (const Hunk& h : DiffLines(a, b)) {
    // An insertion names the old line it follows: a0 = a1 = 2 with new lines [2, 4) prints
    // "2a3,4".
    if (h.a0 == h.a1) {
      out += std::to_string(h.a0) + "a" + Range(h.b0 + 1, h.b1) + "\n";
      AppendLines(out, "> ", b, h.b0, h.b1);
    } else if (h.b0 == h.b1) {
      out += Range(h.a0 + 1, h.a1) + "d" + std::to_string(h.b0) + "\n";
      AppendLines(out, "< ", a, h.a0, h.a1);
    } else {
      out += Range(h.a0 + 1, h.a1) + "c" + Range(h.b0 + 1, h.b1) + "\n";
      AppendLines(out, "< ", a, h.a0, h.a1);
      out += "---\n";
      AppendLines(out, "> ", b, h.b0, h.b1);
    }
  }
  return out;
}

std::string Merge3(std::string_view mine, std::string_view base, std::string_view theirs, std::string_view mineLabel,
                   std::string_view theirsLabel, int* conflicts) {
  const Lines o = SplitLines(base), a = SplitLines(mine), b = SplitLines(theirs);
  const std::vector<Hunk> ha = DiffLines(o, a), hb = DiffLines(o, b);
  std::string out;
  int conflictCount = 0;
  size_t ia = 0, ib = 0;  // next hunk of each side
  // Added to a base line number, these give the same place in each side.
  long deltaA = 0, deltaB = 0;  // line offsets of each side before the next hunk
  size_t pos = 0;  // next base line not yet written
  while (ia < ha.size() || ib < hb.size()) {
    // A group: hunks of either side whose base ranges overlap or touch.
    bool fromA = ib >= hb.size() || (ia < ha.size() && ha[ia].a0 <= hb[ib].a0);
    size_t lo = fromA ? ha[ia].a0 : hb[ib].a0, hi = fromA ? ha[ia].a1 : hb[ib].a1;
    size_t ea = ia, eb = ib;
    if (fromA) ++ea;
    else ++eb;
    // Repeats because a hunk from one side can raise `hi` far enough to take in another from the
    // other side.
    for (bool grown = true; grown;) {
      grown = false;
      while (ea < ha.size() && ha[ea].a0 <= hi) hi = std::max(hi, ha[ea++].a1), grown = true;
      while (eb < hb.size() && hb[eb].a0 <= hi) hi = std::max(hi, hb[eb++].a1), grown = true;
    }
    AppendText(out, o, pos, lo);
    // Each side's lines over [lo, hi).
    auto side = [&](const std::vector<Hunk>& hs, size_t first, size_t last, long& delta, size_t& sLo, size_t& sHi) {
      // The start uses the offset before this group and the end the offset after it, so the order
      // matters. A hunk turning 1 base line into 3 adds 2.
      sLo = size_t(long(lo) + delta);
      for (size_t h = first; h < last; ++h) delta += long(hs[h].b1 - hs[h].b0) - long(hs[h].a1 - hs[h].a0);
      sHi = size_t(long(hi) + delta);
    };
    size_t aLo, aHi, bLo, bHi;
    side(ha, ia, ea, deltaA, aLo, aHi);
    side(hb, ib, eb, deltaB, bLo, bHi);
    const bool changedA = ea > ia, changedB = eb > ib;
    // The same change made on both sides is written once and is no conflict.
    bool same = aHi - aLo == bHi - bLo;
    for (size_t k = 0; same && k < aHi - aLo; ++k) same = a[aLo + k] == b[bLo + k];
    if (!changedB || same) {
      AppendText(out, a, aLo, aHi);
    } else if (!changedA) {
      AppendText(out, b, bLo, bHi);
    } else {
      ++conflictCount;
      auto closeLine = [&] {
        // A side's last line may have no newline, and the marker after it needs its own line.
        if (!out.empty() && out.back() != '\n') out += '\n';
      };
      out += "<<<<<<< ";
      out.append(mineLabel);
      out += '\n';
      AppendText(out, a, aLo, aHi);
      closeLine();
      out += "=======\n";
      AppendText(out, b, bLo, bHi);
      closeLine();
      out += ">>>>>>> ";
      out.append(theirsLabel);
      out += '\n';
    }
    pos = hi;
    ia = ea, ib = eb;
  }
  AppendText(out, o, pos, o.size());
  if (conflicts) *conflicts = conflictCount;
  return out;
}

}  // namespace vcslib
