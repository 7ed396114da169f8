// Inside the edit control: the text buffer and the line layout, kept apart from the window so that
// they can be tested alone.
//
// The text is a gap buffer: edits near the last one move only the bytes between them. The layout
// keeps the start of every shown line; a change lays out again only from the changed line until
// the new line starts meet the old ones (shifted by the change), and the shift of the following
// starts is applied lazily, so typing costs work near the caret, not over the whole text.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace pf::ctl {

class PFAPI GapBuffer {
 public:
  int size() const { return static_cast<int>(buf_.size()) - (gapEnd_ - gapStart_); }
  char at(int i) const { return i < gapStart_ ? buf_[i] : buf_[i + (gapEnd_ - gapStart_)]; }
  void Insert(int pos, std::string_view s);
  void Erase(int pos, int n);
  std::string Copy(int pos, int n) const;
  std::string Text() const { return Copy(0, size()); }
  void Assign(std::string_view s);

 private:
  void MoveGap(int pos);
  std::vector<char> buf_;
  int gapStart_ = 0, gapEnd_ = 0;
};

// What the layout measures with: advance widths of the 256 characters and the tab stops.
struct PFAPI EditMetrics {
  int widths[256] = {};
  std::vector<int> tabStops;  // pixels from the line's left edge, ascending
  int tabWidth = 32;          // beyond the last stop (or without stops): every tabWidth pixels
  bool expandTabs = false;    // multi-line edits only
  int Advance(int x, unsigned char c) const;
};

class PFAPI LineLayout {
 public:
  enum Mode { kSingle, kMulti, kWrap };
  void SetMode(Mode m, int wrapWidth) {
    mode_ = m;
    wrapWidth_ = wrapWidth < 1 ? 1 : wrapWidth;
  }
  Mode mode() const { return mode_; }

  // Lays out the whole text.
  void Reset(const GapBuffer& text, const EditMetrics& m);
  // After `removed` characters at `pos` were replaced by `inserted` characters.
  void Changed(const GapBuffer& text, const EditMetrics& m, int pos, int removed, int inserted);

  int count() const { return static_cast<int>(starts_.size()); }
  int start(int line) const { return starts_[line] + (line >= from_ ? delta_ : 0); }
  // Where the line's characters end (before its "\r\n", if it has one).
  int end(int line, const GapBuffer& text) const;
  // The line holding a character position (a position where a line starts belongs to that line).
  int LineOf(int pos) const;
  int width(int line) const { return widths_[line]; }
  int maxWidth() const { return maxWidth_; }

  // Pixels from the line's left edge to position `pos` of the line.
  int XOf(const GapBuffer& text, const EditMetrics& m, int line, int pos) const;
  // The position of the line nearest to x (never inside the line's "\r\n").
  int PosAt(const GapBuffer& text, const EditMetrics& m, int line, int x) const;

 private:
  // Lays out one line from `s`: answers where the next line starts (-1: the text ends) and its width.
  int LayOutLine(const GapBuffer& text, const EditMetrics& m, int s, int* width) const;
  void ShiftFrom(int line, int d);
  void Settle(int upTo);  // applies the pending shift to lines below upTo

  Mode mode_ = kSingle;
  int wrapWidth_ = 1;
  std::vector<int> starts_{0};
  std::vector<int> widths_{0};
  int from_ = 1 << 30;  // lines from here on are owed delta_
  int delta_ = 0;
  int maxWidth_ = 0;
};

}  // namespace pf::ctl
