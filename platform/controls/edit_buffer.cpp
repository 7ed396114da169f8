// The edit control's text buffer and line layout (pfi/edit_internal.h).
#include <algorithm>
#include <cstring>

#include "pfi/edit_internal.h"

namespace pf::ctl {

void GapBuffer::MoveGap(int pos) {
  if (pos == gapStart_) return;
  int gap = gapEnd_ - gapStart_;
  if (pos < gapStart_) {
    // Bytes [pos, gapStart) go to the gap's far end.
    std::memmove(buf_.data() + pos + gap, buf_.data() + pos, static_cast<size_t>(gapStart_ - pos));
  } else {
    std::memmove(buf_.data() + gapStart_, buf_.data() + gapEnd_, static_cast<size_t>(pos - gapStart_));
  }
  gapStart_ = pos;
  gapEnd_ = pos + gap;
}

void GapBuffer::Insert(int pos, std::string_view s) {
  if (s.empty()) return;
  int n = static_cast<int>(s.size());
  MoveGap(pos);
  if (gapEnd_ - gapStart_ < n) {
    // Grow by at least half again, so that a run of insertions costs amortised constant time.
    int len = size();
    int gap = std::max(n + 64, len / 2);
    int tail = static_cast<int>(buf_.size()) - gapEnd_;
    std::vector<char> grown(static_cast<size_t>(len + gap));
    // A buffer never grown has no storage yet: no copies from a null pointer.
    if (gapStart_ > 0) std::memcpy(grown.data(), buf_.data(), static_cast<size_t>(gapStart_));
    if (tail > 0) std::memcpy(grown.data() + gapStart_ + gap, buf_.data() + gapEnd_, static_cast<size_t>(tail));
    buf_.swap(grown);
    gapEnd_ = gapStart_ + gap;
  }
  std::memcpy(buf_.data() + gapStart_, s.data(), static_cast<size_t>(n));
  gapStart_ += n;
}

void GapBuffer::Erase(int pos, int n) {
  if (n <= 0) return;
  MoveGap(pos);
  gapEnd_ += n;
}

std::string GapBuffer::Copy(int pos, int n) const {
  std::string out;
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  int first = std::clamp(gapStart_ - pos, 0, n);  // bytes before the gap
  if (first) std::memcpy(out.data(), buf_.data() + pos, static_cast<size_t>(first));
  if (n > first)
    std::memcpy(out.data() + first, buf_.data() + pos + first + (gapEnd_ - gapStart_), static_cast<size_t>(n - first));
  return out;
}

void GapBuffer::Assign(std::string_view s) {
  int gap = 64 + static_cast<int>(s.size()) / 8;
  buf_.assign(s.size() + static_cast<size_t>(gap), 0);
  if (!s.empty()) std::memcpy(buf_.data() + gap, s.data(), s.size());
  gapStart_ = 0;
  gapEnd_ = gap;
}

int EditMetrics::Advance(int x, unsigned char c) const {
  if (c != '\t' || !expandTabs) return x + widths[c];
  for (int t : tabStops)
    if (t > x) return t;
  int base = tabStops.empty() ? 0 : tabStops.back();
  int step = tabWidth > 0 ? tabWidth : 1;
  return base + ((x - base) / step + 1) * step;
}

int LineLayout::LayOutLine(const GapBuffer& text, const EditMetrics& m, int s, int* width) const {
  const int n = text.size();
  int x = 0;
  if (mode_ == kSingle) {
    for (int i = s; i < n; ++i) x = m.Advance(x, static_cast<unsigned char>(text.at(i)));
    *width = x;
    return -1;
  }
  int lastBreak = -1, breakX = 0;
  for (int i = s; i < n; ++i) {
    char c = text.at(i);
    if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n') {
      *width = x;
      return i + 2;
    }
    int nx = m.Advance(x, static_cast<unsigned char>(c));
    if (mode_ == kWrap) {
      if (c == ' ' || c == '\t') {
        // Spaces hang past the edge; the line may break after them.
        x = nx;
        lastBreak = i + 1;
        breakX = x;
        continue;
      }
      if (nx > wrapWidth_ && i > s) {
        if (lastBreak > s) {
          *width = breakX;
          return lastBreak;
        }
        *width = x;
        return i;  // a word wider than the line breaks anywhere
      }
    }
    x = nx;
  }
  *width = x;
  return -1;
}

void LineLayout::Settle(int upTo) {
  if (from_ >= upTo) return;
  int last = std::min(upTo, count());
  for (int i = from_; i < last; ++i) starts_[i] += delta_;
  from_ = upTo;
  if (from_ >= count()) {
    from_ = 1 << 30;
    delta_ = 0;
  }
}

void LineLayout::ShiftFrom(int line, int d) {
  if (d == 0 || line >= count()) return;
  if (from_ >= count()) {
    from_ = line;
    delta_ = d;
  } else if (line <= from_) {
    for (int i = line; i < from_; ++i) starts_[i] += d;
    delta_ += d;
  } else {
    Settle(line);
    if (from_ >= count()) {
      from_ = line;
      delta_ = d;
    } else {
      delta_ += d;
    }
  }
}

void LineLayout::Reset(const GapBuffer& text, const EditMetrics& m) {
  starts_.assign(1, 0);
  widths_.clear();
  from_ = 1 << 30;
  delta_ = 0;
  maxWidth_ = 0;
  int s = 0;
  for (;;) {
    int w;
    int next = LayOutLine(text, m, s, &w);
    widths_.push_back(w);
    maxWidth_ = std::max(maxWidth_, w);
    if (next < 0) break;
    starts_.push_back(next);
    s = next;
  }
}

void LineLayout::Changed(const GapBuffer& text, const EditMetrics& m, int pos, int removed, int inserted) {
  if (mode_ == kSingle) {
    Reset(text, m);
    return;
  }
  int L = LineOf(pos);
  // In wrapped text the first word of the changed line may now fit on the line before.
  if (mode_ == kWrap && L > 0) {
    int s = start(L);
    if (!(s >= 2 && text.at(s - 2) == '\r' && text.at(s - 1) == '\n')) --L;
  }
  // Old lines wholly after the removed range keep their text: shift them.
  int j = L + 1;
  {
    int lo = L + 1, hi = count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (start(mid) > pos + removed)
        hi = mid;
      else
        lo = mid + 1;
    }
    j = lo;
  }
  ShiftFrom(j, inserted - removed);

  std::vector<int> newStarts, newWidths;
  int s = start(L);
  int k = j;
  for (;;) {
    int w;
    int next = LayOutLine(text, m, s, &w);
    newWidths.push_back(w);
    if (next < 0) {
      k = count();
      break;
    }
    while (k < count() && start(k) < next) ++k;
    if (k < count() && start(k) == next) break;  // met the old layout again
    newStarts.push_back(next);
    s = next;
  }
  // Lines L+1 .. k-1 are replaced by newStarts, widths of L .. k-1 by newWidths.
  Settle(k);
  int oldCount = count();
  starts_.erase(starts_.begin() + L + 1, starts_.begin() + k);
  starts_.insert(starts_.begin() + L + 1, newStarts.begin(), newStarts.end());
  widths_.erase(widths_.begin() + L, widths_.begin() + k);
  widths_.insert(widths_.begin() + L, newWidths.begin(), newWidths.end());
  if (from_ < (1 << 30)) from_ += count() - oldCount;
  for (int w : newWidths) maxWidth_ = std::max(maxWidth_, w);
}

int LineLayout::end(int line, const GapBuffer& text) const {
  if (line + 1 >= count()) return text.size();
  int next = start(line + 1);
  if (next >= 2 && text.at(next - 2) == '\r' && text.at(next - 1) == '\n') return next - 2;
  return next;
}

int LineLayout::LineOf(int pos) const {
  int lo = 0, hi = count();  // the last line whose start <= pos
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (start(mid) <= pos)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

int LineLayout::XOf(const GapBuffer& text, const EditMetrics& m, int line, int pos) const {
  int s = start(line), e = end(line, text);
  pos = std::clamp(pos, s, e);
  int x = 0;
  for (int i = s; i < pos; ++i) x = m.Advance(x, static_cast<unsigned char>(text.at(i)));
  return x;
}

int LineLayout::PosAt(const GapBuffer& text, const EditMetrics& m, int line, int x) const {
  int s = start(line), e = end(line, text);
  int cx = 0;
  for (int i = s; i < e; ++i) {
    int nx = m.Advance(cx, static_cast<unsigned char>(text.at(i)));
    if (x < (cx + nx + 1) / 2) return i;
    cx = nx;
  }
  // A soft-wrapped line ends where the next begins: stay before this line's last character.
  if (line + 1 < count() && e == start(line + 1) && e > s) return e - 1;
  return e;
}

}  // namespace pf::ctl
