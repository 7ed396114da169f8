// The "Edit" control (pf/edit.h).
//
// Rules beside those of the header:
//  - The formatting rectangle is the client area less the margins (EM_SETRECT replaces it); text is
//    clipped to it. Lines are tmHeight of the font apart; a single-line edit bordered by WS_BORDER or
//    WS_EX_CLIENTEDGE starts its text one pixel down.
//  - A multi-line edit wraps unless it has ES_AUTOHSCROLL or WS_HSCROLL; WS_VSCROLL lets it take
//    more lines than it shows, as ES_AUTOVSCROLL does.
//  - Selections show in the highlight colours while the edit has the focus, or always with
//    ES_NOHIDESEL. A read-only or disabled edit asks its parent with WM_CTLCOLORSTATIC, others with
//    WM_CTLCOLOREDIT; without an answer the colours are the controls' defaults.
//  - WM_GETDLGCODE answers DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS, with DLGC_WANTALLKEYS
//    for a multi-line edit, except when the dialog manager asks about Tab, Escape, or Enter without
//    ES_WANTRETURN (Ctrl+Enter always breaks the line): those the dialog keeps (focus moves, the
//    dialog cancels or presses its default button). Outside dialogs a multi-line edit takes Enter
//    and Tab itself.
//  - Word movement (Ctrl+arrows) and double-click words stop at spaces and tabs, or where the
//    program's word-break procedure says; wrapping breaks after spaces.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "pfi/control_look.h"
#include "pfi/edit_internal.h"
#include "pfi/window.h"

#ifndef DLGC_WANTARROWS
// Stand in where the included headers leave these flags undefined; the guard tests the first name
// for the whole group.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_WANTCHARS 0x0080
#endif
#ifndef WHEEL_DELTA
#define WHEEL_DELTA 120
#endif

namespace pf::ctl {
namespace {

// Counted in characters of the text. EM_LIMITTEXT replaces it for one edit, and SetText does not
// apply it.
constexpr DWORD kDefaultLimit = 32767;

// Tells RecordUndo how a change joins the undo level. Typing, Backspace and Delete may extend the
// change before them, kReplaceNoUndo drops the record, and the others start a new one.
enum class Op { kType, kBack, kDelete, kReplace, kReplaceNoUndo, kPaste, kCut, kClear };

// One level of undo: putting `deleted` back at `pos` in place of the `inserted` characters there
// reverses the last change.
struct Undo {
  // While false the other fields mean nothing. Typing "abc" at 4 gives pos 4, inserted 3 and an
  // empty deleted, so undoing takes three characters out at 4.
  bool valid = false;
  int pos = 0;
  int inserted = 0;
  std::string deleted;
};

// Line breaks are not counted here, because the loops that use this stay between the start and end
// of one line.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// How far a scroll-bar code moves a view now at `pos` (lines or pixels; `end`: the far end).
bool ScrollStep(WORD code, int thumb, int pos, int line, int page, int end, int* d) {
  // *d is written only when the result is true. The step may overshoot either end of the text,
  // since ScrollLines and ScrollX clamp it.
  switch (code) {
    case SB_LINEUP: *d = -line; return true;
    case SB_LINEDOWN: *d = line; return true;
    case SB_PAGEUP: *d = -page; return true;
    case SB_PAGEDOWN: *d = page; return true;
    case SB_TOP: *d = -pos; return true;
    case SB_BOTTOM: *d = end - pos; return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: *d = thumb - pos; return true;
  }
  return false;
}

// State and behaviour of one edit window. Offsets count characters of text_, and lines_ is a table
// derived from it, so each change of text_ must be followed by lines_.Changed or Relayout before
// anything asks for a line or a position. Input handlers change text through Replace, which
// records undo and ends in AfterChange, where the parent is told. Shared ownership lets the object
// outlive its window while a call is still running.
class Edit : public std::enable_shared_from_this<Edit> {
 public:
  explicit Edit(HWND h) : hwnd_(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);

 private:
  // Read from the window each time, so a style changed by the program counts at once. The
  // multi-line choice is the exception: multi_ is fixed in Create.
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  bool Password() const { return !multi_ && pwChar_ != 0; }
  int Len() const { return text_.size(); }
  // The anchor is the end that stays put and the caret the end that moves. Either may be the
  // greater, so code that needs an ordered range asks these two.
  int SelStart() const { return std::min(anchor_, caret_); }
  int SelEnd() const { return std::max(anchor_, caret_); }
  // Layout, hit testing and painting must all measure with the same table, or the caret would
  // drift from the characters drawn.
  const EditMetrics& M() const { return Password() ? pwMetrics_ : metrics_; }
  HFONT CurrentFont() const { return font_ ? font_ : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }
  LineLayout::Mode Mode() const {
    if (!multi_) return LineLayout::kSingle;
    return (Style() & (ES_AUTOHSCROLL | WS_HSCROLL)) ? LineLayout::kMulti : LineLayout::kWrap;
  }
  // At least 1, like VisibleLines, so that an empty formatting rectangle still gives the layout a
  // width and paging a step.
  int FmtWidth() const { return std::max(1, static_cast<int>(fmt_.right - fmt_.left)); }
  int VisibleLines() const { return std::max(1, static_cast<int>(fmt_.bottom - fmt_.top) / lineHeight_); }
  // The range is checked before at() is called, so any p may be passed. In a single-line edit the
  // pair is never treated as one unit.
  bool Crlf(int p) const { return multi_ && p >= 0 && p + 1 < Len() && text_.at(p) == '\r' && text_.at(p + 1) == '\n'; }

  void Create(const CREATESTRUCTA* cs);
  void LoadFont();
  void ApplyTabs();
  void DefaultRect();
  void Relayout();
  // A third of the average character width: 8 pixels give a margin of 2.
  int FontMargin() const { return std::max(1, avgWidth_ / 3); }

  // Geometry.
  int CaretLine() const;
  int AlignOffset(int line) const;
  POINT PosOf(int pos, bool caretDisplay) const;
  int HitTest(int x, int y, int* lineOut, bool* atEnd) const;

  // View.
  void ScrollCaret();
  void ClampView();
  int ScrollLines(int d);
  void ScrollX(int d);
  void UpdateScrollBars();
  int Thumb(int bar, WPARAM wp) const;
  void UpdateCaret();
  void Invalidate() { InvalidateRect(hwnd_, nullptr, FALSE); }

  // Changes.
  void Notify(WORD code);
  bool Replace(int s, int e, std::string ins, Op op);
  void RecordUndo(Op op, int s, const std::string& removed, int inserted, bool hadSelection);
  void AfterChange(bool sendChange);
  void SetText(std::string_view t, bool notify);
  bool DoUndo();
  void SetSel(int anchor, int caret);
  void Move(int pos, bool extend, bool atEnd = false);
  int FitMeasure() const;
  bool Fits(int before) const;

  // Clipboard.
  bool Copy();
  void Cut();
  void Paste();
  void Clear();

  // Keyboard.
  int CharLeft(int p) const;
  int CharRight(int p) const;
  int WordLeft(int p) const;
  int WordRight(int p) const;
  int LineMove(int p, int d) const;
  bool KeyDown(WPARAM vk);
  void Char(char c);
  LRESULT DlgCode(const MSG* m) const;

  void Paint();
  void PaintLine(HDC dc, int line, int y, bool showSel, COLORREF textColor);

  HWND hwnd_;
  bool multi_ = false;
  GapBuffer text_;
  LineLayout lines_;
  EditMetrics metrics_, pwMetrics_;
  HFONT font_ = nullptr;
  int lineHeight_ = 16, avgWidth_ = 8;
  int leftMargin_ = 0, rightMargin_ = 0;
  // In client coordinates. Text is laid out to its width and clipped to it.
  RECT fmt_{0, 0, 1, 1};
  // Set once the program has given a rectangle of its own. Resizing and font changes then leave it
  // alone, until EM_SETMARGINS or a null EM_SETRECT brings the default back.
  bool fmtFixed_ = false;
  // Offsets from 0 to Len(); equal when nothing is selected.
  int anchor_ = 0, caret_ = 0;
  bool atEnd_ = false;  // the caret shows at the end of a wrapped line, not at the next line's start
  // The first line shown, and how many pixels the text is shifted left. ClampView keeps xoff_ at 0
  // while lines wrap.
  int top_ = 0, xoff_ = 0;
  DWORD limit_ = kDefaultLimit;
  bool modified_ = false;
  // Zero means the text shows as it is.
  char pwChar_ = 0;
  Undo undo_;
  bool grouping_ = false;  // typing goes on extending the last change
  EDITWORDBREAKPROCA wordBreak_ = nullptr;
  // Kept in dialog units rather than pixels, so that ApplyTabs can work them out again for a new
  // font.
  std::vector<int> tabsDlu_;
  bool tracking_ = false, focused_ = false;
  // The memory block behind EM_GETHANDLE and EM_SETHANDLE. It holds a copy: the edit works on
  // text_, and WM_NCDESTROY frees the block.
  HLOCAL handle_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Set-up

void Edit::Create(const CREATESTRUCTA* cs) {
  // The order counts. LoadFont measures the password character, so pwChar_ is set before it, and
  // SetText lays the text out, which needs both the metrics and the rectangle.
  DWORD st = Style();
  multi_ = (st & ES_MULTILINE) != 0;
  if (st & ES_PASSWORD) pwChar_ = multi_ ? 0 : '*';
  if (multi_) limit_ = kDefaultLimit;
  LoadFont();
  DefaultRect();
  std::string initial;
  // A window name may be a small integer in place of a pointer, and reading that as a string would
  // fault.
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) initial = cs->lpszName;
  SetText(initial, false);
}

// Measures the current font into lineHeight_, avgWidth_ and the width table. It does not lay the
// text out again, so a caller with text must follow it with Relayout.
void Edit::LoadFont() {
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, CurrentFont());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  INT w[256] = {};
  GetCharWidthA(dc, 0, 255, w);
  // The old font goes back before the DC is released, so the edit's font is not left selected in
  // it.
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  // Kept at 1 or more because line heights are divided by. The zeroed structure makes a failed
  // query end up here too.
  lineHeight_ = std::max(1, static_cast<int>(tm.tmHeight));
  avgWidth_ = std::max(1, static_cast<int>(tm.tmAveCharWidth));
  for (int i = 0; i < 256; ++i) metrics_.widths[i] = w[i];
  ApplyTabs();
}

void Edit::ApplyTabs() {
  // Tab stops are in dialog units of the edit's font: a quarter of the average character width.
  auto px = [&](int dlu) { return std::max(1, dlu * avgWidth_ / 4); };
  metrics_.expandTabs = multi_;
  metrics_.tabStops.clear();
  // The default stop: with an average width of 8, 32 units are 32 * 8 / 4 = 64 pixels, or eight
  // average characters.
  metrics_.tabWidth = px(32);
  // One value is a distance repeated along the line; several are separate stops, each at its own
  // place. With none set, the default width stays.
  if (tabsDlu_.size() == 1) {
    metrics_.tabWidth = px(tabsDlu_[0]);
  } else {
    for (int t : tabsDlu_) metrics_.tabStops.push_back(px(t));
  }
  // For a password every character gets the width of the one displayed, so caret positions and
  // clicks match the masked text and do not depend on the real letters. '*' stands in while no
  // password character is set.
  pwMetrics_ = metrics_;
  pwMetrics_.expandTabs = false;
  int pw = metrics_.widths[static_cast<unsigned char>(pwChar_ ? pwChar_ : '*')];
  for (int& w : pwMetrics_.widths) w = pw;
}

void Edit::DefaultRect() {
  RECT c;
  GetClientRect(hwnd_, &c);
  fmt_ = c;
  fmt_.left += leftMargin_;
  fmt_.right -= rightMargin_;
  if (!multi_ && ((Style() & WS_BORDER) || (GetWindowLongA(hwnd_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))) fmt_.top += 1;
  // Margins wider than the window would turn the rectangle inside out; it is made empty instead.
  if (fmt_.right < fmt_.left) fmt_.right = fmt_.left;
  if (fmt_.bottom < fmt_.top) fmt_.bottom = fmt_.top;
}

// Rebuilds the whole line table, for a new font, width, mode or text. Single edits use
// lines_.Changed instead. The view is clamped afterwards because there may be fewer lines than
// before.
void Edit::Relayout() {
  lines_.SetMode(Mode(), FmtWidth());
  lines_.Reset(text_, M());
  ClampView();
}

// ---------------------------------------------------------------------------------------------
// Geometry

int Edit::CaretLine() const {
  int line = lines_.LineOf(caret_);
  if (atEnd_ && line > 0 && lines_.start(line) == caret_ && lines_.end(line - 1, text_) == caret_) --line;
  return line;
}

int Edit::AlignOffset(int line) const {
  DWORD st = Style();
  int w = lines_.width(line), room = FmtWidth();
  // A line that fills the room or more starts at the left whatever the alignment, so that
  // scrolling reaches all of it.
  if (w >= room) return 0;
  if (st & ES_CENTER) return (room - w) / 2;
  if (st & ES_RIGHT) return room - w;
  return 0;
}

POINT Edit::PosOf(int pos, bool caretDisplay) const {
  // With caretDisplay the line comes from the caret and its atEnd_ flag, so pos must be caret_.
  // Without it, a position at a wrap counts as the start of the lower line.
  int line = caretDisplay ? CaretLine() : lines_.LineOf(pos);
  int x = fmt_.left - xoff_ + AlignOffset(line) + lines_.XOf(text_, M(), line, pos);
  int y = fmt_.top + (line - top_) * lineHeight_;
  return POINT{x, y};
}

int Edit::HitTest(int x, int y, int* lineOut, bool* atEnd) const {
  int line = 0;
  if (multi_) {
    int dy = y - static_cast<int>(fmt_.top);
    // Rounds down above the rectangle as well. With lines of 16, a dy of -1 gives -((1 + 15) / 16)
    // = -1, where plain division would give 0. A drag just above the text thus reaches the line
    // before top_ and scrolls to it.
    int rows = dy >= 0 ? dy / lineHeight_ : -((-dy + lineHeight_ - 1) / lineHeight_);
    line = std::clamp(top_ + rows, 0, lines_.count() - 1);
  }
  // Undoes the sums of PosOf: the window's x becomes a distance from the start of the line.
  int rel = x - (static_cast<int>(fmt_.left) - xoff_ + AlignOffset(line));
  int pos = lines_.PosAt(text_, M(), line, rel);
  if (lineOut) *lineOut = line;
  // The hit lies at a soft wrap when it equals the next line's start. The caller passes this on to
  // Move, so the caret stays on the line that was clicked.
  if (atEnd) *atEnd = line + 1 < lines_.count() && pos == lines_.start(line + 1);
  return pos;
}

// ---------------------------------------------------------------------------------------------
// View

void Edit::ClampView() {
  // The last page stays full: 10 lines with 4 visible allow a top_ of 6 at most.
  int maxTop = multi_ ? std::max(0, lines_.count() - VisibleLines()) : 0;
  top_ = std::clamp(top_, 0, maxTop);
  if (Mode() == LineLayout::kWrap) xoff_ = 0;
  xoff_ = std::max(0, xoff_);
}

void Edit::ScrollCaret() {
  int oldTop = top_, oldX = xoff_;
  int line = CaretLine();
  if (multi_) {
    int vis = VisibleLines();
    if (line < top_)
      top_ = line;
    else if (line >= top_ + vis)
      top_ = line - vis + 1;
  }
  if (Mode() != LineLayout::kWrap) {
    int x = AlignOffset(line) + lines_.XOf(text_, M(), line, caret_);
    int w = FmtWidth();
    // Sideways the view jumps so that a quarter of the width is spare, or each typed character
    // would scroll it. With a width of 200 and no offset, a caret at 250 gives 250 - 200 + 50 =
    // 100 and shows at 150.
    if (x < xoff_)
      xoff_ = std::max(0, x - w / 4);
    else if (x > xoff_ + w - 1)
      xoff_ = std::max(0, x - w + w / 4);
  }
  ClampView();
  if (top_ != oldTop || xoff_ != oldX) {
    Invalidate();
    UpdateScrollBars();
  }
}

// Returns the lines really moved, which may be fewer than asked near either end; EM_SCROLL reports
// that number.
int Edit::ScrollLines(int d) {
  if (!multi_) return 0;
  int old = top_;
  // Added in 64 bits because d may be any int from a program, and an int sum could overflow before
  // ClampView trims it.
  top_ = static_cast<int>(std::clamp<long long>(static_cast<long long>(top_) + d, INT_MIN, INT_MAX));
  ClampView();
  if (top_ != old) {
    Invalidate();
    UpdateScrollBars();
    UpdateCaret();
  }
  return top_ - old;
}

void Edit::ScrollX(int d) {
  if (Mode() == LineLayout::kWrap) return;
  int old = xoff_;
  // One average character past the longest line leaves room for a caret at its end.
  int most = std::max(0, lines_.maxWidth() - FmtWidth() + avgWidth_);
  // ScrollCaret may already have gone beyond `most`. The old offset then serves as the limit, so a
  // step to the right never throws the view back to the left.
  xoff_ = static_cast<int>(std::clamp<long long>(static_cast<long long>(xoff_) + d, 0, std::max(most, old)));
  if (xoff_ != old) {
    Invalidate();
    UpdateScrollBars();
    UpdateCaret();
  }
}

void Edit::UpdateScrollBars() {
#if __has_include("pf/scrollbar.h")
  DWORD st = Style();
  if (st & WS_VSCROLL) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The range is inclusive, and a bar stops at nMax - nPage + 1. Ten lines with 4 visible give 9
    // - 4 + 1 = 6, the same limit ClampView uses.
    si.nMax = std::max(0, lines_.count() - 1);
    si.nPage = static_cast<UINT>(VisibleLines());
    si.nPos = top_;
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
  }
  if (st & WS_HSCROLL) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // Stretched to cover the present view, so that the bar does not cut nPos down when xoff_ lies
    // past the longest line.
    si.nMax = std::max(lines_.maxWidth(), xoff_ + FmtWidth()) - 1;
    si.nPage = static_cast<UINT>(FmtWidth());
    si.nPos = xoff_;
    SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
  }
#endif
}

int Edit::Thumb(int bar, WPARAM wp) const {
  int thumb = HIWORD(wp);
#if __has_include("pf/scrollbar.h")
  // The message carries 16 bits: the bar knows the whole position of a thumb being dragged.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS;
  // A position of 70000 arrives as 4464, its low 16 bits. The bar's full value is taken only if
  // those bits agree; otherwise the message's own number stands, as when a program sends one
  // itself.
  if (GetScrollInfo(hwnd_, bar, &si) && (si.nTrackPos & 0xFFFF) == thumb) thumb = si.nTrackPos;
#endif
  return thumb;
}

void Edit::UpdateCaret() {
  // The system caret is shared between windows, so an edit without the focus must not move it.
  if (!focused_) return;
  POINT p = PosOf(caret_, true);
  SetCaretPos(p.x, p.y);
}

// ---------------------------------------------------------------------------------------------
// Changes

void Edit::Notify(WORD code) {
  // The message is sent, not posted: the parent runs before this returns and may change the text
  // or destroy the edit. Callers therefore put their state in order first.
  HWND parent = GetParent(hwnd_);
  if (!parent) return;
  WORD id = static_cast<WORD>(GetWindowLongA(hwnd_, GWL_ID));
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd_));
}

// The quantity that may not outgrow the rectangle: pixels for a single line, a count of lines for
// a multi-line edit, or 0 where scrolling makes room for everything.
int Edit::FitMeasure() const {
  DWORD st = Style();
  if (!multi_ && !(st & ES_AUTOHSCROLL)) return lines_.width(0);
  if (multi_ && !(st & (ES_AUTOVSCROLL | WS_VSCROLL))) return lines_.count();
  return 0;
}

bool Edit::Fits(int before) const {
  DWORD st = Style();
  int now = FitMeasure();
  // A change that does not make things bigger passes even if the text is already too large.
  // SetText can put 300 pixels into a width of 200, and deleting from that must still work.
  if (now <= before) return true;
  if (!multi_ && !(st & ES_AUTOHSCROLL)) return now <= FmtWidth();
  if (multi_ && !(st & (ES_AUTOVSCROLL | WS_VSCROLL))) return now * lineHeight_ <= fmt_.bottom - fmt_.top;
  return true;
}

// The way in for typing, deleting, the clipboard and EM_REPLACESEL: replaces the characters from s
// up to e with ins. Returns false if the change was not made. It does not look at ES_READONLY: the
// keyboard and clipboard callers do that, while EM_REPLACESEL writes to a read-only edit too.
bool Edit::Replace(int s, int e, std::string ins, Op op) {
  DWORD st = Style();
  if (st & ES_UPPERCASE)
    CharUpperBuffA(ins.data(), static_cast<DWORD>(ins.size()));
  else if (st & ES_LOWERCASE)
    CharLowerBuffA(ins.data(), static_cast<DWORD>(ins.size()));
  bool maxed = false;
  // What is being replaced gives its room back: a limit of 10, a text of 10 and 3 selected leave
  // 10 - 7 = 3. The sum is 64 bits wide since the limit may be 0xFFFFFFFF, and it goes below zero
  // when SetText stored more than the limit.
  long long room = static_cast<long long>(limit_) - (Len() - (e - s));
  if (static_cast<long long>(ins.size()) > room) {
    ins.resize(static_cast<size_t>(std::max(0LL, room)));
    if (!ins.empty() && ins.back() == '\r') ins.pop_back();  // never half a line break
    maxed = true;
    // Nothing fits and nothing is to be removed, so the parent is told and the text stays. With a
    // selection the work goes on, and the selected text is deleted.
    if (ins.empty() && s == e) {
      Notify(EN_MAXTEXT);
      return false;
    }
  }
  if (ins.empty() && s == e) return false;
  // Taken before the caret moves further down; RecordUndo needs to know how things stood before
  // the change.
  bool hadSelection = SelStart() != SelEnd();
  std::string removed = text_.Copy(s, e - s);
  int before = FitMeasure();
  int n = static_cast<int>(ins.size());
  try {
    text_.Erase(s, e - s);
    text_.Insert(s, ins);
    lines_.Changed(text_, M(), s, e - s, n);
  } catch (const std::bad_alloc&) {
    text_.Assign(text_.Text());
    Relayout();
    Notify(EN_ERRSPACE);
    return false;
  }
  // Whether the text fits is known only after layout, so the change is made first and taken back
  // here. Undo, caret and the modified flag have not been touched yet and need no restoring.
  if (!Fits(before)) {
    text_.Erase(s, n);
    text_.Insert(s, removed);
    lines_.Changed(text_, M(), s, n, static_cast<int>(removed.size()));
    Notify(EN_MAXTEXT);
    return false;
  }
  RecordUndo(op, s, removed, n, hadSelection);
  modified_ = true;
  // Drops the selection and leaves the caret after the new text.
  anchor_ = caret_ = s + n;
  atEnd_ = false;
  ClampView();
  ScrollCaret();
  UpdateScrollBars();
  // The notifications come last, when text, lines, caret and undo agree: EN_MAXTEXT if the text
  // was cut, then EN_UPDATE and EN_CHANGE from AfterChange.
  if (maxed) Notify(EN_MAXTEXT);
  AfterChange(true);
  return true;
}

void Edit::RecordUndo(Op op, int s, const std::string& removed, int inserted, bool hadSelection) {
  int r = static_cast<int>(removed.size());
  // A key extends the record only if the last change was such a key, the caret has not been moved
  // since and no selection was replaced.
  bool extend = grouping_ && undo_.valid && !hadSelection;
  switch (op) {
    case Op::kType:
      // Joins when it starts where the last insertion ended: a record at 5 with 3 inserted takes a
      // character typed at 8 and then counts 4.
      if (extend && s == undo_.pos + undo_.inserted)
        undo_.inserted += inserted;
      else
        undo_ = Undo{true, s, inserted, removed};
      grouping_ = true;
      return;
    case Op::kBack:
      if (extend && s + r == undo_.pos + undo_.inserted) {
        // Backspace within freshly typed text just shortens it: "abc" becomes "ab" with 2
        // inserted, and undo has nothing to bring back.
        if (r <= undo_.inserted) {
          undo_.inserted -= r;
        } else {
          // Backspace went on past what was typed: the characters before it join the deleted text.
          undo_.deleted = removed.substr(0, static_cast<size_t>(r - undo_.inserted)) + undo_.deleted;
          // The record moves left with the caret. Erasing "b" at 4 and then "a" at 3 leaves pos 3
          // and deleted "ab", in reading order.
          undo_.pos = s;
          undo_.inserted = 0;
        }
      } else {
        undo_ = Undo{true, s, 0, removed};
      }
      grouping_ = true;
      return;
    case Op::kDelete:
      // Delete takes characters after the caret while the position stays, so they are added at the
      // end of the deleted text.
      if (extend && s == undo_.pos + undo_.inserted)
        undo_.deleted += removed;
      else
        undo_ = Undo{true, s, 0, removed};
      grouping_ = true;
      return;
    case Op::kReplaceNoUndo:
      // The older record is dropped too, since its offsets belong to the text before this change.
      undo_ = Undo{};
      grouping_ = false;
      return;
    default:
      undo_ = Undo{true, s, inserted, removed};
      grouping_ = false;
      return;
  }
}

namespace {

// Whether a window that paints over its children (no WS_CLIPCHILDREN) above `hwnd` still waits for
// a repaint over it: painted now, `hwnd` would be covered by it.
bool AnAncestorsRepaintIsDue(HWND hwnd) {
  // In screen coordinates, as GetWindowRect gives them; each ancestor's update rectangle is mapped
  // to the same system before the two are compared.
  RECT mine;
  GetWindowRect(hwnd, &mine);
  // Climbs while the current window is a child. A top-level window ends the walk, as nothing above
  // it paints over the edit.
  for (HWND cur = hwnd; GetWindowLongA(cur, GWL_STYLE) & WS_CHILD;) {
    HWND p = GetAncestor(cur, GA_PARENT);
    if (!p || p == GetDesktopWindow()) break;
    RECT due;
    // FALSE asks for the rectangle without sending an erase, so the question itself paints
    // nothing.
    if (!(GetWindowLongA(p, GWL_STYLE) & WS_CLIPCHILDREN) && GetUpdateRect(p, &due, FALSE)) {
      MapWindowPoints(p, nullptr, reinterpret_cast<POINT*>(&due), 2);
      RECT both;
      if (IntersectRect(&both, &due, &mine)) return true;
    }
    cur = p;
  }
  return false;
}

}  // namespace

void Edit::AfterChange(bool sendChange) {
  auto self = shared_from_this();  // a notified parent may destroy the edit
  Invalidate();
  Notify(EN_UPDATE);
  // `self` keeps the object alive, but the window may have gone during EN_UPDATE, and the calls
  // below need it.
  if (!IsWindow(hwnd_)) return;
  // The new text shows before EN_CHANGE, unless a parent's repaint that would cover it is due: then
  // it is painted after that repaint, in the queue's order (parents first).
  if (!AnAncestorsRepaintIsDue(hwnd_)) UpdateWindow(hwnd_);
  UpdateCaret();
  if (sendChange) Notify(EN_CHANGE);
}

// Replaces everything and forgets undo, selection, scrolling and the modified flag. With notify
// false the parent hears nothing, as for the initial text and EM_SETHANDLE.
void Edit::SetText(std::string_view t, bool notify) {
  std::string s(t);
  DWORD st = Style();
  if (st & ES_UPPERCASE)
    CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
  else if (st & ES_LOWERCASE)
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
  text_.Assign(s);
  anchor_ = caret_ = 0;
  atEnd_ = false;
  // Before Relayout, which clamps the view against the new lines.
  top_ = xoff_ = 0;
  undo_ = Undo{};
  grouping_ = false;
  modified_ = false;
  Relayout();
  UpdateScrollBars();
  if (notify) {
    // EN_UPDATE is sent in both kinds of edit, EN_CHANGE just for a single line.
    AfterChange(!multi_);
  } else {
    Invalidate();
    UpdateCaret();
  }
}

bool Edit::DoUndo() {
  if (!undo_.valid) return false;
  int pos = std::clamp(undo_.pos, 0, Len());
  int n = std::clamp(undo_.inserted, 0, Len() - pos);
  std::string back = undo_.deleted;
  std::string taken = text_.Copy(pos, n);
  text_.Erase(pos, n);
  text_.Insert(pos, back);
  lines_.Changed(text_, M(), pos, n, static_cast<int>(back.size()));
  // The record is turned round, so a second undo redoes the change. After "abc" typed at 2 is
  // undone, the record is pos 2, inserted 0, deleted "abc", and the next call puts it back.
  undo_ = Undo{true, pos, static_cast<int>(back.size()), taken};
  grouping_ = false;
  modified_ = true;
  // The text brought back is left selected.
  anchor_ = pos;
  caret_ = pos + static_cast<int>(back.size());
  atEnd_ = false;
  ClampView();
  ScrollCaret();
  UpdateScrollBars();
  AfterChange(true);
  return true;
}

// Sets both ends without scrolling the view. The anchor may lie after the caret, and that
// direction is kept.
void Edit::SetSel(int anchor, int caret) {
  auto fix = [&](int p) {
    p = std::clamp(p, 0, Len());
    if (multi_ && p > 0 && Crlf(p - 1)) --p;  // never between '\r' and '\n'
    return p;
  };
  anchor = fix(anchor);
  caret = fix(caret);
  // Done before the early return: setting the same position again still ends the run of typing
  // that one undo takes back.
  grouping_ = false;
  atEnd_ = false;
  if (anchor == anchor_ && caret == caret_) return;
  // The whole edit is repainted if there was a selection or there is one now. A bare caret move
  // needs no painting.
  bool redraw = SelStart() != SelEnd() || anchor != caret;
  anchor_ = anchor;
  caret_ = caret;
  if (redraw) Invalidate();
  UpdateCaret();
}

// The path of keys and mouse: unlike SetSel it scrolls the caret into view. With extend the anchor
// stays, so the selection grows or shrinks from there.
void Edit::Move(int pos, bool extend, bool atEnd) {
  int oldA = anchor_, oldC = caret_;
  caret_ = std::clamp(pos, 0, Len());
  if (!extend) anchor_ = caret_;
  atEnd_ = atEnd;
  grouping_ = false;
  ScrollCaret();
  if (oldA != oldC || anchor_ != caret_ || oldC != caret_) Invalidate();
  UpdateCaret();
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool Edit::Copy() {
  int s = SelStart(), e = SelEnd();
  // Masked text never reaches the clipboard.
  if (s == e || Password()) return false;
  if (!OpenClipboard(hwnd_)) return false;
  EmptyClipboard();
  std::string t = text_.Copy(s, e - s);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, t.size() + 1);
  bool ok = false;
  if (h) {
    char* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, t.c_str(), t.size() + 1);
    GlobalUnlock(h);
    ok = SetClipboardData(CF_TEXT, h) != nullptr;
    // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
    // after a failure it is still ours.
    if (!ok) GlobalFree(h);
  }
  CloseClipboard();
  return ok;
}

void Edit::Cut() {
  if (ReadOnly() || Password()) return;
  // The text is removed only after it has reached the clipboard, so a clipboard that cannot be
  // opened costs nothing.
  if (Copy()) Replace(SelStart(), SelEnd(), std::string(), Op::kCut);
}

void Edit::Paste() {
  if (ReadOnly()) return;
  if (!OpenClipboard(hwnd_)) return;
  std::string t;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      // The length is bounded by the block's size, in case another program left out the
      // terminating zero.
      t.assign(p, strnlen(p, GlobalSize(h)));
      GlobalUnlock(h);
    }
  }
  // Closed before Replace, whose notifications run the parent's code, which may want the clipboard
  // itself.
  CloseClipboard();
  if (!multi_) t = t.substr(0, t.find_first_of("\r\n"));  // a single line takes the first line
  // An empty text still goes on when something is selected: pasting it then deletes the selection.
  if (t.empty() && SelStart() == SelEnd()) return;
  Replace(SelStart(), SelEnd(), t, Op::kPaste);
}

void Edit::Clear() {
  if (ReadOnly() || SelStart() == SelEnd()) return;
  Replace(SelStart(), SelEnd(), std::string(), Op::kClear);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

int Edit::CharLeft(int p) const {
  // A line break counts as one step, so the caret does not land between '\r' and '\n'.
  if (p >= 2 && Crlf(p - 2)) return p - 2;
  return std::max(0, p - 1);
}

int Edit::CharRight(int p) const {
  if (Crlf(p)) return p + 2;
  return std::min(Len(), p + 1);
}

int Edit::WordLeft(int p) const {
  int line = lines_.LineOf(p), ls = lines_.start(line);
  if (p == ls) return line > 0 ? lines_.end(line - 1, text_) : 0;
  if (wordBreak_) {
    int le = lines_.end(line, text_);
    std::string t = text_.Copy(ls, le - ls);
    // The procedure sees a copy of this one line, with offsets from the line's start. Its answer
    // is clamped, so a wrong one cannot lead outside the line.
    return ls + std::clamp(wordBreak_(t.data(), p - ls, le - ls, WB_LEFT), 0, le - ls);
  }
  while (p > ls && IsSpace(text_.at(p - 1))) --p;
  while (p > ls && !IsSpace(text_.at(p - 1))) --p;
  return p;
}

// Skips the rest of the word and then the blanks after it: in "one  two" it goes from 0 to 5. At
// the end of a line it passes to the start of the next.
int Edit::WordRight(int p) const {
  int line = lines_.LineOf(p), le = lines_.end(line, text_);
  if (p >= le) return line + 1 < lines_.count() ? lines_.start(line + 1) : Len();
  if (wordBreak_) {
    int ls = lines_.start(line);
    std::string t = text_.Copy(ls, le - ls);
    // The lower bound is p itself, so the program's answer can never move the caret backwards.
    return ls + std::clamp(wordBreak_(t.data(), p - ls, le - ls, WB_RIGHT), p - ls, le - ls);
  }
  while (p < le && !IsSpace(text_.at(p))) ++p;
  while (p < le && IsSpace(text_.at(p))) ++p;
  return p;
}

// Keeps the distance from the left edge, not the character count, and allows for each line's own
// alignment. The starting line is the caret's, so p must be caret_.
int Edit::LineMove(int p, int d) const {
  int line = CaretLine();
  int x = AlignOffset(line) + lines_.XOf(text_, M(), line, p);
  int to = std::clamp(line + d, 0, lines_.count() - 1);
  return lines_.PosAt(text_, M(), to, x - AlignOffset(to));
}

bool Edit::KeyDown(WPARAM vk) {
  // GetKeyState is negative while the key is held down.
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (vk) {
    case VK_LEFT: Move(ctrl ? WordLeft(caret_) : CharLeft(caret_), shift); return true;
    case VK_RIGHT: Move(ctrl ? WordRight(caret_) : CharRight(caret_), shift); return true;
    case VK_UP:
      if (multi_)
        Move(LineMove(caret_, -1), shift);
      else
        Move(CharLeft(caret_), shift);
      return true;
    case VK_DOWN:
      if (multi_)
        Move(LineMove(caret_, 1), shift);
      else
        Move(CharRight(caret_), shift);
      return true;
    case VK_HOME:
      Move(ctrl ? 0 : lines_.start(CaretLine()), shift);
      return true;
    case VK_END: {
      if (ctrl) {
        Move(Len(), shift);
      } else {
        int line = CaretLine();
        int e = lines_.end(line, text_);
        // The last argument is true at a soft wrap: the caret then shows at the end of this line,
        // though its offset is also the next line's start.
        Move(e, shift, line + 1 < lines_.count() && e == lines_.start(line + 1));
      }
      return true;
    }
    case VK_PRIOR:
    case VK_NEXT: {
      if (!multi_) return true;
      int d = (vk == VK_PRIOR ? -1 : 1) * VisibleLines();
      // The view goes by a page before the caret does, so the caret keeps its row. Move by itself
      // would scroll just far enough to show the target.
      int target = LineMove(caret_, d);
      ScrollLines(d);
      Move(target, shift);
      return true;
    }
    case VK_DELETE:
      if (shift) {
        Cut();
      } else if (!ReadOnly()) {
        if (SelStart() != SelEnd())
          Replace(SelStart(), SelEnd(), std::string(), Op::kDelete);
        else if (caret_ < Len())
          Replace(caret_, CharRight(caret_), std::string(), Op::kDelete);
      }
      return true;
    case VK_INSERT:
      if (ctrl)
        Copy();
      else if (shift)
        Paste();
      return true;
  }
  return false;
}

void Edit::Char(char c) {
  // Ctrl with a letter arrives as that letter's place in the alphabet: C is 0x03, V 0x16, X 0x18,
  // Z 0x1A. Copying works in a read-only edit; Paste and Cut check for that themselves.
  switch (c) {
    case 0x03: Copy(); return;
    case 0x16: Paste(); return;
    case 0x18: Cut(); return;
    case 0x1A:
      if (!ReadOnly()) DoUndo();
      return;
    case 0x08:
      if (ReadOnly()) {
        MessageBeep(MB_OK);
      } else if (SelStart() != SelEnd()) {
        Replace(SelStart(), SelEnd(), std::string(), Op::kBack);
      } else if (caret_ > 0) {
        Replace(CharLeft(caret_), caret_, std::string(), Op::kBack);
      }
      return;
    case '\r':
    case '\n':
      if (!multi_) return;
      if (ReadOnly()) {
        MessageBeep(MB_OK);
        return;
      }
      // Stored as a pair, whichever of the two characters came in, since layout and caret movement
      // look for "\r\n".
      Replace(SelStart(), SelEnd(), "\r\n", Op::kType);
      return;
    case '\t':
      if (!multi_) return;
      if (ReadOnly()) {
        MessageBeep(MB_OK);
        return;
      }
      Replace(SelStart(), SelEnd(), "\t", Op::kType);
      return;
  }
  // Other control codes are not text. The cast keeps accented letters, which are negative as
  // signed char and would fall under 0x20.
  if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return;
  // ES_NUMBER filters typing here; pasted text does not pass through this test.
  if (ReadOnly() || ((Style() & ES_NUMBER) && !(c >= '0' && c <= '9'))) {
    MessageBeep(MB_OK);
    return;
  }
  Replace(SelStart(), SelEnd(), std::string(1, c), Op::kType);
}

LRESULT Edit::DlgCode(const MSG* m) const {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!multi_) return code;
  code |= DLGC_WANTALLKEYS;
  // m is null when the caller asks in general and not about one message; then the edit claims all
  // keys.
  if (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR)) {
    bool down = m->message == WM_KEYDOWN;
    WPARAM k = m->wParam;
    // A key-down message carries a virtual key and WM_CHAR a character, so each key is tested in
    // both forms.
    bool tab = down ? k == VK_TAB : k == '\t';
    bool esc = down ? k == VK_ESCAPE : k == 0x1B;
    // Ctrl+Enter breaks the line even without ES_WANTRETURN.
    bool enter = (down ? k == VK_RETURN : k == '\r') && GetKeyState(VK_CONTROL) >= 0;
    if (tab || esc || (enter && !(Style() & ES_WANTRETURN))) code &= ~DLGC_WANTALLKEYS;
  }
  return code;
}

// ---------------------------------------------------------------------------------------------
// Painting

void Edit::PaintLine(HDC dc, int line, int y, bool showSel, COLORREF textColor) {
  int ls = lines_.start(line), le = lines_.end(line, text_);
  std::string s = text_.Copy(ls, le - ls);
  if (Password()) std::fill(s.begin(), s.end(), pwChar_);
  const EditMetrics& m = M();
  int x0 = static_cast<int>(fmt_.left) - xoff_ + AlignOffset(line);
  // The selection cut to this line, counted from its start. Both ends are 0 when it is not to be
  // shown, and then nothing counts as selected.
  int selA = showSel ? std::clamp(SelStart(), ls, le) - ls : 0;
  int selB = showSel ? std::clamp(SelEnd(), ls, le) - ls : 0;
  HBRUSH hi = GetSysColorBrush(COLOR_HIGHLIGHT);
  COLORREF hiText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  int n = static_cast<int>(s.size());
  int x = 0;
  // Draws in runs that share one look: with "cd" of "abcdef" selected they are "ab", "cd" and
  // "ef". An expanded tab is a run of its own, as its width depends on where it begins.
  for (int i = 0; i < n;) {
    bool sel = i >= selA && i < selB;
    int runX = x, j = i;
    if (s[i] == '\t' && m.expandTabs) {
      x = m.Advance(x, '\t');
      j = i + 1;
    } else {
      while (j < n && !(s[j] == '\t' && m.expandTabs) && ((j >= selA && j < selB) == sel)) {
        x = m.Advance(x, static_cast<unsigned char>(s[j]));
        ++j;
      }
    }
    // Runs go from left to right, so nothing after this one can be visible. Runs left of the
    // rectangle are skipped below, but x has already moved past them.
    if (x0 + runX > fmt_.right) break;
    if (x0 + x >= fmt_.left) {
      if (sel) {
        RECT r{x0 + runX, y, x0 + x, y + lineHeight_};
        FillRect(dc, &r, hi);
      }
      // An expanded tab has no glyph to draw; if selected it shows as a bar of highlight.
      if (s[i] != '\t' || !m.expandTabs) {
        SetTextColor(dc, sel ? hiText : textColor);
        TextOutA(dc, x0 + runX, y, s.data() + i, j - i);
      }
    }
    i = j;
  }
}

void Edit::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  HGDIOBJ oldFont = SelectObject(dc, CurrentFont());
  bool disabled = !IsWindowEnabled(hwnd_);
  bool grey = disabled || ReadOnly();
  // Fills the whole client area, margins included, so it comes before the clipping to the
  // formatting rectangle. The parent may set a text colour in the DC while it answers, which is
  // why the colour is read on the next line and not before.
  FillRect(dc, &client, ControlColor(hwnd_, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT));
  COLORREF textColor = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, fmt_.left, fmt_.top, fmt_.right, fmt_.bottom);
  bool showSel = SelStart() != SelEnd() && (focused_ || (Style() & ES_NOHIDESEL));
  int first = multi_ ? top_ : 0;
  // One line beyond the full ones, for a line partly visible at the bottom; clipping cuts it off.
  int last = multi_ ? std::min(lines_.count() - 1, top_ + VisibleLines()) : 0;
  for (int line = first; line <= last; ++line)
    PaintLine(dc, line, static_cast<int>(fmt_.top) + (line - top_) * lineHeight_, showSel, textColor);
  SelectObject(dc, oldFont);
  EndPaint(hwnd_, &ps);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT Edit::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: Create(reinterpret_cast<const CREATESTRUCTA*>(lp)); return 0;
    case WM_NCDESTROY:
      if (handle_) LocalFree(handle_);
      handle_ = nullptr;
      return DefWindowProcA(hwnd_, msg, wp, lp);
    case WM_GETDLGCODE: return DlgCode(reinterpret_cast<const MSG*>(lp));

    case WM_SETTEXT: SetText(lp ? reinterpret_cast<const char*>(lp) : "", true); return TRUE;
    case WM_GETTEXT: {
      if (!wp || !lp) return 0;
      // Room is kept for the terminator: a buffer of 5 gets 4 characters and a zero. The
      // comparison is made in WPARAM, before a huge size could turn negative as an int.
      int n = static_cast<int>(std::min<WPARAM>(static_cast<WPARAM>(Len()), wp - 1));  // wp: any buffer size
      std::string t = text_.Copy(0, n);
      std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), static_cast<size_t>(n) + 1);
      return n;
    }
    case WM_GETTEXTLENGTH: return Len();

    case WM_SETFONT: {
      font_ = reinterpret_cast<HFONT>(wp);
      LoadFont();
      // A new font resets both margins to its own default, including any set earlier with
      // EM_SETMARGINS.
      leftMargin_ = rightMargin_ = FontMargin();
      if (!fmtFixed_) DefaultRect();
      Relayout();
      ScrollCaret();
      UpdateScrollBars();
      if (focused_) {
        // A caret's height is fixed when it is made, so a new line height needs a new caret.
        DestroyCaret();
        CreateCaret(hwnd_, nullptr, 1, lineHeight_);
        UpdateCaret();
        ShowCaret(hwnd_);
      }
      if (LOWORD(lp)) Invalidate();
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);

    case WM_SIZE:
      if (!fmtFixed_) DefaultRect();
      Relayout();
      UpdateScrollBars();
      Invalidate();
      UpdateCaret();
      return 0;
    case WM_STYLECHANGED:
      // Style bits decide whether lines wrap, so the lines are worked out again.
      Relayout();
      UpdateScrollBars();
      Invalidate();
      return 0;
    case WM_ENABLE: Invalidate(); return 0;

    case WM_SETFOCUS:
      // Set before UpdateCaret, which does nothing for an edit without the focus.
      focused_ = true;
      CreateCaret(hwnd_, nullptr, 1, lineHeight_);
      UpdateCaret();
      ShowCaret(hwnd_);
      if (SelStart() != SelEnd()) Invalidate();
      Notify(EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      grouping_ = false;
      HideCaret(hwnd_);
      DestroyCaret();
      if (SelStart() != SelEnd()) Invalidate();
      Notify(EN_KILLFOCUS);
      return 0;

    case WM_KEYDOWN:
      if (KeyDown(wp)) return 0;
      return DefWindowProcA(hwnd_, msg, wp, lp);
    case WM_CHAR: Char(static_cast<char>(wp)); return 0;

    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd_) SetFocus(hwnd_);
      bool atEnd = false;
      // The casts to short keep the sign: coordinates are negative when the mouse is captured and
      // left of or above the window.
      int p = HitTest(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), nullptr, &atEnd);
      Move(p, (wp & MK_SHIFT) != 0, atEnd);
      tracking_ = true;
      SetCapture(hwnd_);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (tracking_ && GetCapture() == hwnd_) {
        bool atEnd = false;
        int p = HitTest(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), nullptr, &atEnd);
        if (p != caret_) Move(p, true, atEnd);
      }
      return 0;
    case WM_LBUTTONUP:
      if (tracking_) {
        // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED back to this procedure at
        // once.
        tracking_ = false;
        if (GetCapture() == hwnd_) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: tracking_ = false; return 0;
    case WM_LBUTTONDBLCLK: {
      int p = HitTest(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), nullptr, nullptr);
      int line = lines_.LineOf(p), ls = lines_.start(line), le = lines_.end(line, text_);
      int s = p;
      if (wordBreak_) {
        // Starts one character further on, so that a click on a word's first letter finds that
        // word and not the one before.
        s = WordLeft(std::min(p + 1, le));
      } else {
        while (s > ls && !IsSpace(text_.at(s - 1))) --s;
      }
      Move(s, false);
      // WordRight takes the blanks with it: a double click on "one" in "one two" selects "one ",
      // from 0 to 4.
      Move(WordRight(s), true);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      if (!multi_) return 0;
      // Three lines a notch, with the sign turned: a wheel value of 120, away from the user, gives
      // -3 and moves the view up.
      int d = -static_cast<short>(HIWORD(wp)) / WHEEL_DELTA * 3;
      Notify(EN_VSCROLL);
      ScrollLines(d);
      return 0;
    }

    case WM_VSCROLL: {
      int d;
      if (!multi_ || !ScrollStep(LOWORD(wp), Thumb(SB_VERT, wp), top_, 1, VisibleLines(), lines_.count(), &d))
        return 0;
      Notify(EN_VSCROLL);
      ScrollLines(d);
      return 0;
    }
    case WM_HSCROLL: {
      int d;
      if (!ScrollStep(LOWORD(wp), Thumb(SB_HORZ, wp), xoff_, avgWidth_, FmtWidth(), lines_.maxWidth(), &d))
        return 0;
      Notify(EN_HSCROLL);
      ScrollX(d);
      return 0;
    }

    case WM_ERASEBKGND: return 1;  // WM_PAINT fills with the colour the parent answers
    case WM_PAINT: Paint(); return 0;

    case WM_COPY: Copy(); return 0;
    case WM_CUT: Cut(); return 0;
    case WM_PASTE: Paste(); return 0;
    case WM_CLEAR: Clear(); return 0;
    case WM_UNDO:
    case EM_UNDO: {
      bool done = DoUndo();
      return multi_ ? done : TRUE;
    }

    case EM_GETSEL: {
      DWORD s = static_cast<DWORD>(SelStart()), e = static_cast<DWORD>(SelEnd());
      if (wp) *reinterpret_cast<DWORD*>(wp) = s;
      if (lp) *reinterpret_cast<DWORD*>(lp) = e;
      // The answer has 16 bits for each end, so larger offsets give -1; the two pointers still
      // receive the full values.
      if (s > 0xFFFF || e > 0xFFFF) return -1;
      return MAKELONG(s, e);
    }
    case EM_SETSEL: {
      int s = static_cast<int>(wp), e = static_cast<int>(lp);
      // -1 as the start keeps the caret and drops the selection; any other out-of-range value
      // (the end's -1 among them) means the end of the text.
      if (s == -1)
        SetSel(caret_, caret_);
      else
        SetSel(s < 0 ? Len() : s, e < 0 ? Len() : e);
      return TRUE;
    }
    case EM_REPLACESEL: {
      std::string t = lp ? reinterpret_cast<const char*>(lp) : "";
      // With wp zero the undo record goes even if Replace refused the text.
      if (!Replace(SelStart(), SelEnd(), t, wp ? Op::kReplace : Op::kReplaceNoUndo) && !wp) undo_ = Undo{};
      return 0;
    }
    case EM_LIMITTEXT: {
      DWORD n = static_cast<DWORD>(wp);
      if (n == 0) n = multi_ ? 0xFFFFFFFFu : 0x7FFFFFFEu;
      if (!multi_) n = std::min(n, 0x7FFFFFFEu);
      limit_ = n;
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(limit_);
    case EM_SCROLLCARET: ScrollCaret(); UpdateCaret(); return TRUE;
    case EM_GETLINECOUNT: return multi_ ? lines_.count() : 1;
    case EM_LINEINDEX: {
      int l = static_cast<int>(wp);
      if (l == -1) l = CaretLine();
      if (l < 0 || l >= lines_.count()) return -1;
      return lines_.start(l);
    }
    case EM_LINELENGTH: {
      int i = static_cast<int>(wp);
      if (i == -1) {
        int s = SelStart(), e = SelEnd();
        int ls = lines_.LineOf(s), le = lines_.LineOf(e);
        // The characters on the selection's lines that are not selected: in "hello world" with 2
        // to 5 selected, 2 before and 6 after give 8.
        return (s - lines_.start(ls)) + (lines_.end(le, text_) - e);
      }
      if (i < 0 || i > Len()) return 0;
      int l = lines_.LineOf(i);
      return lines_.end(l, text_) - lines_.start(l);
    }
    case EM_LINEFROMCHAR: {
      int i = static_cast<int>(wp);
      if (i == -1) return SelStart() != SelEnd() ? lines_.LineOf(SelStart()) : CaretLine();
      return lines_.LineOf(std::clamp(i, 0, Len()));
    }
    case EM_GETLINE: {
      if (!lp) return 0;
      int l = multi_ ? static_cast<int>(wp) : 0;
      if (l < 0 || l >= lines_.count()) return 0;
      WORD room;
      // The buffer's first word holds its size on the way in. It is copied out because the buffer
      // need not be aligned, and before the text overwrites it. No terminator is added to the
      // line.
      std::memcpy(&room, reinterpret_cast<void*>(lp), sizeof room);
      int s = lines_.start(l);
      int n = std::min(static_cast<int>(room), lines_.end(l, text_) - s);
      std::string t = text_.Copy(s, n);
      std::memcpy(reinterpret_cast<char*>(lp), t.data(), static_cast<size_t>(n));
      return n;
    }
    case EM_GETFIRSTVISIBLELINE:
      if (multi_) return top_;
      // A single line reports its first visible character, found by a hit test at the rectangle's
      // left edge.
      return HitTest(fmt_.left, fmt_.top, nullptr, nullptr);
    case EM_GETTHUMB: return multi_ ? top_ : 0;
    case EM_LINESCROLL:
      if (!multi_) return FALSE;
      // Counts from a program: any int, reckoned wide before they become pixels.
      ScrollX(static_cast<int>(std::clamp<long long>(static_cast<long long>(static_cast<int>(wp)) * avgWidth_, INT_MIN, INT_MAX)));
      ScrollLines(static_cast<int>(lp));
      return TRUE;
    case EM_SCROLL: {
      int d;
      // Line and page steps only, the codes up to SB_PAGEDOWN. ScrollStep does not use the thumb
      // or the end for those, hence the zeros.
      if (!multi_ || wp > SB_PAGEDOWN || !ScrollStep(static_cast<WORD>(wp), 0, top_, 1, VisibleLines(), 0, &d))
        return FALSE;
      int moved = ScrollLines(d);
      return MAKELRESULT(static_cast<WORD>(static_cast<short>(moved)), TRUE);
    }

    case EM_CANUNDO: return undo_.valid;
    case EM_EMPTYUNDOBUFFER: undo_ = Undo{}; grouping_ = false; return 0;
    case EM_GETMODIFY: return modified_;
    case EM_SETMODIFY: modified_ = wp != 0; return 0;
    case EM_SETREADONLY: {
      DWORD st = Style();
      SetWindowLongA(hwnd_, GWL_STYLE, wp ? (st | ES_READONLY) : (st & ~static_cast<DWORD>(ES_READONLY)));
      Invalidate();
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      if (multi_) return 0;
      pwChar_ = static_cast<char>(wp);
      DWORD st = Style();
      SetWindowLongA(hwnd_, GWL_STYLE, pwChar_ ? (st | ES_PASSWORD) : (st & ~static_cast<DWORD>(ES_PASSWORD)));
      // The password character's width must be known before the line is laid out again.
      ApplyTabs();
      Relayout();
      Invalidate();
      UpdateCaret();
      return 0;
    }
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(pwChar_);
    case EM_SETTABSTOPS: {
      if (!multi_) return FALSE;
      tabsDlu_.clear();
      const int* t = reinterpret_cast<const int*>(lp);
      for (WPARAM i = 0; t && i < wp; ++i) tabsDlu_.push_back(std::max(1, t[i]));
      ApplyTabs();
      Relayout();
      Invalidate();
      UpdateCaret();
      return TRUE;
    }
    case EM_SETMARGINS: {
      int l = LOWORD(lp), r = HIWORD(lp);
      if (wp & EC_LEFTMARGIN) leftMargin_ = l == EC_USEFONTINFO ? FontMargin() : l;
      if (wp & EC_RIGHTMARGIN) rightMargin_ = r == EC_USEFONTINFO ? FontMargin() : r;
      // Compared as a whole value and placed last, so it overrides what the two single-bit tests
      // have just set.
      if (wp == EC_USEFONTINFO) leftMargin_ = rightMargin_ = FontMargin();
      fmtFixed_ = false;
      DefaultRect();
      Relayout();
      ScrollCaret();
      Invalidate();
      UpdateCaret();
      return 0;
    }
    case EM_GETMARGINS: return MAKELONG(leftMargin_, rightMargin_);
    case EM_GETRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = fmt_;
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lp) {
        fmt_ = *reinterpret_cast<const RECT*>(lp);
        fmtFixed_ = true;
      } else {
        fmtFixed_ = false;
        DefaultRect();
      }
      Relayout();
      UpdateScrollBars();
      // EM_SETRECTNP differs just in leaving the repaint to the program.
      if (msg == EM_SETRECT) Invalidate();
      UpdateCaret();
      return 0;
    case EM_POSFROMCHAR: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= Len()) return -1;
      POINT p = PosOf(i, false);
      return MAKELONG(static_cast<WORD>(static_cast<short>(p.x)), static_cast<WORD>(static_cast<short>(p.y)));
    }
    case EM_CHARFROMPOS: {
      int line = 0;
      int p = HitTest(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), &line, nullptr);
      return MAKELONG(static_cast<WORD>(p), static_cast<WORD>(line));
    }
    case EM_FMTLINES: return wp != 0;  // soft line breaks are never put into the text
    case EM_GETHANDLE: {
      int n = Len();
      // handle_ is replaced only after success: a failed LocalReAlloc leaves the old block valid,
      // and that one is answered instead.
      HLOCAL h = handle_ ? LocalReAlloc(handle_, static_cast<SIZE_T>(n) + 1, LMEM_MOVEABLE)
                         : LocalAlloc(LMEM_MOVEABLE, static_cast<SIZE_T>(n) + 1);
      if (!h) {
        Notify(EN_ERRSPACE);
        return reinterpret_cast<LRESULT>(handle_);
      }
      handle_ = h;
      std::string t = text_.Text();
      if (char* p = static_cast<char*>(LocalLock(h))) {
        std::memcpy(p, t.c_str(), t.size() + 1);
        LocalUnlock(h);
      }
      return reinterpret_cast<LRESULT>(h);
    }
    case EM_SETHANDLE: {
      HLOCAL h = reinterpret_cast<HLOCAL>(wp);
      if (!h) return 0;
      std::string t;
      if (const char* p = static_cast<const char*>(LocalLock(h))) {
        // Copied into text_, with the block's size as the bound. Later writes to the block are not
        // seen until EM_SETHANDLE is sent again.
        t.assign(p, strnlen(p, LocalSize(h)));
        LocalUnlock(h);
      }
      handle_ = h;  // the edit's buffer now: the program frees the one it had before
      SetText(t, false);
      return 0;
    }
    case EM_SETWORDBREAKPROC: wordBreak_ = reinterpret_cast<EDITWORDBREAKPROCA>(lp); return 0;
    case EM_GETWORDBREAKPROC: return reinterpret_cast<LRESULT>(wordBreak_);
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

// ---------------------------------------------------------------------------------------------
// The class

std::mutex& EditsLock() {
  // Never freed, like the map below, so a message that arrives while the program's statics are
  // being destroyed still finds both.
  static auto* m = new std::mutex;
  return *m;
}
std::map<HWND, std::shared_ptr<Edit>>& Edits() {
  static auto* m = new std::map<HWND, std::shared_ptr<Edit>>;
  return *m;
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  std::shared_ptr<Edit> e;
  {
    // Held for the lookup alone. Proc sends messages that can come back to EditProc on the same
    // thread, and a std::mutex locked twice there would hang.
    std::lock_guard<std::mutex> g(EditsLock());
    auto it = Edits().find(h);
    if (it != Edits().end()) {
      e = it->second;
    } else if (msg == WM_NCCREATE) {
      // The object is made with the window's first creation message. Messages for a window without
      // one, such as those before WM_NCCREATE, go to the default procedure.
      e = std::make_shared<Edit>(h);
      Edits()[h] = e;
    }
  }
  if (!e) return DefWindowProcA(h, msg, wp, lp);
  // The local `e` keeps the object alive through this call, even if a message nested in it
  // destroys the window and erases the map entry.
  LRESULT r = e->Proc(msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    std::lock_guard<std::mutex> g(EditsLock());
    Edits().erase(h);
  }
  return r;
}

// Registers the class while the program's statics are being set up, so "Edit" exists without any
// call to this code.
const ATOM g_editClass = [] {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // Without this style Windows would send no WM_LBUTTONDBLCLK, and word selection would not work.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EditProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
  wc.lpszClassName = "Edit";
  return pf::user::RegisterSystemClass(wc);
}();

}  // namespace
}  // namespace pf::ctl
