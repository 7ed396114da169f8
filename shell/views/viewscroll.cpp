// View scroll bars (see viewscroll.h).
#include "viewscroll.h"

#include <algorithm>
#include <cstdlib>

#include "scrolling.h"
#include "viewcmds.h"
#include "dbg/viewprocs.h"
#include "viewkinds.h"
#include "viewout.h"
#include "viewpaint.h"
#include "wnclass.h"

namespace atrium::ViewWin {
namespace {

// Lays out a view's text area and its two scroll bars, and scrolls the text under them. The view
// record carries the state between calls: bar positions count from 1, topLine matches the vertical
// position, and firstColumn is the horizontal position less 1. A resize stores the text area
// first, then works out the ranges from it, and places the bars last, because placing reads the
// hidden marks that the ranges set. Scrolling shifts the pixels already drawn, updates the record,
// and then has the uncovered part painted.
int VsKind(HWND view) { return static_cast<int>(GetWindowWord(view, 0)); }

// The text and its font as the ranges see them.
ViewScroll::TextModel VsModel(HWND view, const ViewRec& rec) {
  const ViewFlags& f = WnClass::Flags();
  const int kind = rec.kind;
  ViewScroll::TextModel m;
  // Kinds 16 and 17 count as having text with neither a program nor a project; the source kind and
  // kinds 20 to 23 get no ranges whatever is loaded.
  const bool anyText = kind == 6 || kind == 16 || kind == 17 || f.programLoaded || f.projectOpen;
  m.hasRanges = anyText && kind != kKindSource && !(kind >= 20 && kind <= 23);
  m.lineCount = ViewOut::LineCount(&rec);
  m.longestLine = ViewOut::LongestLine(&rec);
  ViewPaint::FontMetrics fm = ViewPaint::MetricsOf(view);
  // Metrics of 0 are raised to 1, so that dividing by a cell size taken from the model stays
  // defined.
  m.charWidth = std::max(1, fm.charWidth);
  m.lineHeight = std::max(1, fm.lineHeight);
  return m;
}

// The state is stored even when there is no bar window; VsPlace and the scroll handlers go by
// notShown, not by the window's visibility.
void VsSetBar(HWND bar, ViewRec::ScrollBarState& state, int maximum, int position) {
  state.maximum = static_cast<WORD>(maximum);
  state.position = static_cast<WORD>(position);
  // A maximum of 1 leaves a single position, so there is nothing to scroll to and the bar goes.
  if (maximum <= 1) {
    state.notShown = 1;
    if (bar) ShowWindow(bar, SW_HIDE);
    return;
  }
  state.notShown = 0;
  if (bar) {
    SetScrollRange(bar, SB_CTL, 1, maximum, TRUE);
    SetScrollPos(bar, SB_CTL, position, TRUE);
  }
}

void VsPlace(HWND view, ViewRec& rec, int cw, int ch) {
  const int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
  const bool v = rec.vBar.notShown == 0, h = rec.hBar.notShown == 0;
  if (rec.vScroll) {
    if (v) {
      // With a client height of 200 and a bar height of 16, the vertical bar ends at 184 above a
      // horizontal bar, and at 199 without one.
      const int bottom = h ? ch - hh : ch - 1;
      SetWindowPos(rec.vScroll, nullptr, cw - 1 - vw, rec.textTop, vw, std::max(0, bottom - rec.textTop),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
      ShowWindow(rec.vScroll, SW_HIDE);
    }
  }
  if (rec.hScroll) {
    if (h) {
      const int width = v ? cw - 1 - vw : cw - 2;
      SetWindowPos(rec.hScroll, nullptr, 1, ch - 1 - hh, std::max(0, width), hh,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
      ShowWindow(rec.hScroll, SW_HIDE);
    }
  }
  (void)view;
}

RECT VsTextRect(const ViewRec& rec) {
  return RECT{rec.textLeft, rec.textTop, rec.textLeft + rec.textWidth, rec.textTop + rec.textHeight};
}

void VsRecomputeLastShown(HWND view, ViewRec& rec) {
  ViewPaint::FontMetrics fm = ViewPaint::MetricsOf(view);
  // Depends on topLine, textHeight and the line count, so it has to run again after a change to
  // one of them.
  rec.lastShown = ViewScroll::LastShownLine(ViewOut::LineCount(&rec), rec.topLine, rec.textHeight,
                                            std::max(1, fm.lineHeight));
}

}  // namespace

// Needs the view record to exist already. The bars are child windows, so they are destroyed
// together with the view.
void CreateScrollBars(HWND view) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec) return;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(view, GWLP_HINSTANCE));
  rec->vScroll = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, view, nullptr,
                                 instance, nullptr);
  rec->hScroll = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, view, nullptr,
                                 instance, nullptr);
}

void ComputeScrollRanges(HWND view) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec) return;
  const ViewScroll::TextModel m = VsModel(view, *rec);
  // Both bars are only marked here; their windows are hidden when VsPlace next runs. The old
  // positions stay in the record.
  if (!m.hasRanges) {
    rec->hBar.notShown = rec->vBar.notShown = 1;
    return;
  }
  const int hMax = ViewScroll::HorizontalMaximum(m, rec->textWidth, rec->textHeight);
  // A position beyond a shrunken range is pulled back: position 9 with a maximum of 4 becomes 4,
  // and firstColumn becomes 3.
  const int hPos = std::clamp(static_cast<int>(rec->hBar.position), 1, hMax);
  rec->firstColumn = hPos - 1;
  VsSetBar(rec->hScroll, rec->hBar, hMax, hPos);
  const int vMax = ViewScroll::VerticalMaximum(m, rec->textHeight);
  // The vertical position is taken from topLine, not from the bar's stored position, so a caller
  // that moves the view has to set topLine.
  const int vPos = std::clamp(rec->topLine, 1, vMax);
  VsSetBar(rec->vScroll, rec->vBar, vMax, vPos);
  rec->topLine = vPos;
  VsRecomputeLastShown(view, *rec);
}

void LayoutScrollBars(HWND view, int cw, int ch) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec) return;
  const int kind = rec->kind;
  if (kind == 3 || kind == kKindSource || kind == 13) return;
  const ViewScroll::TextModel m = VsModel(view, *rec);
  const int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
  const int top = ViewScroll::TextTop(m.lineHeight) + 1;
  const ViewScroll::BarLayout b = ViewScroll::ChooseBars(m, cw, ch, top, vw, hh);
  rec->textLeft = 6;
  rec->textTop = static_cast<int16_t>(top);
  rec->textWidth = static_cast<int16_t>(b.textWidth);
  rec->textHeight = static_cast<int16_t>(b.textHeight);
  // The ranges read the text area just stored, and VsPlace reads the hidden marks they set, so
  // these steps keep this order.
  ComputeScrollRanges(view);
  VsPlace(view, *rec, cw, ch);
}

void OnSizeMove(HWND view, bool iconic, bool sized, int cw, int ch) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec) return;
  // Minimising leaves the text area as it was. The area set here stands for the kinds that
  // LayoutScrollBars leaves alone and for kind 24; for the others the layout replaces its size.
  if (sized && !iconic) {
    ViewPaint::FontMetrics fm = ViewPaint::MetricsOf(view);
    const int top = ViewScroll::TextTop(fm.lineHeight) + 1;
    rec->textLeft = 6;
    rec->textWidth = static_cast<int16_t>(cw - 12);
    rec->textTop = static_cast<int16_t>(top);
    rec->textHeight = static_cast<int16_t>(std::max(0, ch - 6 - top));
    if (VsKind(view) != 24) LayoutScrollBars(view, cw, ch);
  }
  const ViewFlags& f = WnClass::Flags();
  if (f.programLoaded && !f.running) VsRecomputeLastShown(view, *rec);
}

void HScroll(HWND view, int thumb, int code) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec || rec->hBar.notShown) return;
  const int position = rec->hBar.position;
  int to = position;
  switch (code) {
    case SB_LINELEFT:
      to = position - 1;
      break;
    case SB_LINERIGHT:
      to = position + 1;
      break;
    case SB_PAGELEFT:
      to = position - 5;
      break;
    case SB_PAGERIGHT:
      to = position + 5;
      break;
    case SB_THUMBTRACK:
      to = thumb;
      break;
    default:
      break;
  }
  // A page left from position 3 asks for -2 and stops at 1.
  to = std::clamp(to, 1, std::max(1, static_cast<int>(rec->hBar.maximum)));
  const int move = to - position;
  // The text has already followed the thumb through SB_THUMBTRACK, so the release only sets the
  // bar to the recorded position.
  if (code == SB_THUMBPOSITION) {
    if (rec->hScroll) SetScrollPos(rec->hScroll, SB_CTL, position, TRUE);
    return;
  }
  if (move == 0) return;
  ViewPaint::FontMetrics fm = ViewPaint::MetricsOf(view);
  RECT area = VsTextRect(*rec);
  // Moving right shifts the pixels left: 2 columns of 8 pixels scroll by -16.
  ScrollWindowEx(view, -move * fm.charWidth, 0, &area, &area, nullptr, nullptr, 0);
  rec->hBar.position = static_cast<WORD>(to);
  // During a drag the bar is left to the user's thumb; the SB_THUMBPOSITION that ends the drag
  // sets it.
  if (code != SB_THUMBTRACK && rec->hScroll) SetScrollPos(rec->hScroll, SB_CTL, to, TRUE);
  rec->firstColumn = to - 1;
  InvalidateRect(view, &area, FALSE);
  UpdateWindow(view);
}

void VScroll(HWND view, int thumb, int code) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec || rec->vBar.notShown) return;
  ViewPaint::FontMetrics fm = ViewPaint::MetricsOf(view);
  const int lh = std::max(1, fm.lineHeight);
  // A text height of 200 with a descent of 3 and lines of 16 gives a page of 197 / 16 = 12 lines.
  const int page = std::max(1, (rec->textHeight - fm.descent) / lh);
  const int position = rec->vBar.position;
  if (code == SB_THUMBPOSITION) {
    if (rec->vScroll) SetScrollPos(rec->vScroll, SB_CTL, position, TRUE);
    return;
  }
  const int to = ViewScroll::ScrollTo(code, thumb, position, rec->vBar.maximum, page);
  const int move = to - position;
  if (move == 0) return;
  const int shown = std::max(0, rec->lastShown - rec->topLine + 1);
  RECT client;
  GetClientRect(view, &client);
  // A move by at least the number of shown lines leaves no drawn line to reuse, so the whole area
  // is painted.
  if (std::abs(move) >= shown) {
    RECT whole{rec->textLeft, rec->textTop, rec->textLeft + rec->textWidth,
               client.bottom - 5 - (rec->hBar.notShown ? 0 : GetSystemMetrics(SM_CYHSCROLL))};
    InvalidateRect(view, &whole, FALSE);
  } else {
    // The shown lines move; the strip they leave free is painted anew.
    RECT lines{rec->textLeft, rec->textTop, rec->textLeft + rec->textWidth, rec->textTop + shown * lh};
    ScrollWindowEx(view, 0, -move * lh, &lines, &lines, nullptr, nullptr, 0);
    RECT strip = lines;
    // With ten lines of 16 pixels from y 27 to 187, moving down 2 lines frees 155 to 187 at the
    // bottom, and moving up 2 lines frees 27 to 59 at the top.
    if (move > 0)
      strip.top = lines.bottom - move * lh;
    else
      strip.bottom = lines.top - move * lh;
    InvalidateRect(view, &strip, FALSE);
  }
  rec->vBar.position = static_cast<WORD>(to);
  if (code != SB_THUMBTRACK && rec->vScroll) SetScrollPos(rec->vScroll, SB_CTL, to, TRUE);
  // topLine and lastShown must be current before UpdateWindow, which paints at once.
  rec->topLine = to;
  VsRecomputeLastShown(view, *rec);
  UpdateWindow(view);
}

bool LineKeys(HWND view, UINT key) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec) return false;
  switch (key) {
    case VK_HOME:
    case VK_END:
      // Home and End act as a thumb drag to the first or last position, followed by its release,
      // which sets the bar. The current line stays where it is.
      VScroll(view, key == VK_HOME ? 1 : rec->vBar.maximum, SB_THUMBTRACK);
      VScroll(view, 0, SB_THUMBPOSITION);
      InvalidateRect(view, nullptr, FALSE);
      return true;
    case VK_UP:
    case VK_DOWN:
      break;
    default:
      return false;
  }
  const int count = ViewOut::LineCount(rec);
  ViewScroll::LineMove m;
  if (key == VK_UP) {
    m = ViewScroll::LineUp(rec->currentLine, rec->topLine, rec->lastShown);
  } else {
    const bool refused =
        !ViewOut::AcceptsLine(rec, rec->currentLine + 1, rec->currentColumn);
    m = ViewScroll::LineDown(rec->currentLine, rec->topLine, rec->lastShown, count, refused);
  }
  if (!m.moves) return true;
  if (m.scroll) VScroll(view, 0, m.scroll < 0 ? SB_LINEUP : SB_LINEDOWN);
  rec->currentLine = m.newLine;
  InvalidateRect(view, nullptr, FALSE);
  ViewOut::Select(rec, rec->headerRows + m.newLine - rec->topLine,
                  std::max(0, rec->currentColumn - rec->firstColumn));
  return true;
}

void EnsureVisible(HWND view, int target, DWORD requests) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec || rec->kind == 11 || rec->kind == 12) return;
  // With bit 4 set, a target that is current or already shown moves nothing; without it the view
  // is recentred even then.
  if (requests & (1u << 4)) {
    if (target == rec->currentLine || (target >= rec->topLine && target <= rec->lastShown)) return;
  }
  // Bit 12 forbids the recentring, also for a target outside the shown lines.
  if (requests & (1u << 12)) return;
  ViewPaint::FontMetrics fm = ViewPaint::MetricsOf(view);
  const int count = ViewOut::LineCount(rec);
  const int shown = ViewScroll::ShownLines(rec->textHeight, fm.descent, fm.lineHeight);
  const int top = ViewScroll::RecentredTopLine(target, count, shown);
  const int before = rec->topLine;
  rec->topLine = top;
  rec->lastShown = std::min(count, top + shown - 1);
  if (top != before) {
    RECT client;
    GetClientRect(view, &client);
    rec->vBar.position = static_cast<WORD>(top);
    // The layout sets the ranges again, which clamps the new topLine and refreshes lastShown and
    // the bars.
    LayoutScrollBars(view, client.right, client.bottom);
    InvalidateRect(view, nullptr, FALSE);
  }
}

void EnsureVisibleProc(void* view) {
  auto* rec = static_cast<ViewRec*>(view);
  if (!rec || !rec->window || rec->kind == 11 || rec->kind == 12) return;
  if (rec->requests & (1u << 4)) {
    const int target = rec->targetLine;
    if (target == rec->currentLine || (target >= rec->topLine && target <= rec->lastShown)) return;
    // Reducing the set to bit 0 drops bits 4 and 12, so the call below goes on to recentre.
    rec->requests = 1u << 0;
  }
  EnsureVisible(rec->window, rec->targetLine, rec->requests);
}

bool IsFrozenProc(void* view) {
  const auto* rec = static_cast<const ViewRec*>(view);
  return rec && rec->placement && rec->placement->iconic != 0;
}

// Both procedures cast their argument to ViewRec without a check, so the view manager must hand
// them view records.
void InstallViewProcs() {
  ::ViewMgr::SetEnsureVisibleProc(EnsureVisibleProc);
  ::ViewMgr::SetIsViewFrozenProc(IsFrozenProc);
}

}  // namespace atrium::ViewWin
