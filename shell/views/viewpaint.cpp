// View painting (see viewpaint.h).
#include "viewpaint.h"

#include "classwin.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "autohelp.h"
#include "scrolling.h"
#include "viewcolours.h"
#include "viewkinds.h"
#include "viewcmds.h"
#include "viewmenu.h"
#include "viewout.h"
#include "dbg/viewprocs.h"
#include "viewscroll.h"
#include "wnclass.h"

namespace atrium::ViewPaint {
namespace {

// Borrowed, not copied: the table must outlive its use here. While it is null, VpFontOf falls back
// to the system's fixed font and OnPaint draws the markers without a marker font.
const ViewFontEntry* g_vpFonts = nullptr;
// The kinds whose lines begin with marker columns (the module view has two), and how many.
int VpMarkerColumns(int kind) {
  switch (kind) {
    // The assembly, call and procedure views: a breakpoint column and their stop (or call) column.
    case 3: case 4: case 8: case 10: return 2;
    case 18: return 1;
    default: return 0;
  }
}
// The number of the current update round. UpdateView stamps it into each record it handles and
// skips a record that already carries it, so a new round needs NextSerial first.
WORD g_vpSerial = 1;
// One bit per kind, 1 << kind, for views that painted the running message instead of their lines;
// kind 8 sets 0x100. OnPaint sets the bits, ProgramStopped takes them and repaints those kinds.
DWORD g_vpPending = 0;
int g_vpLook = -1;  // -1: from the platform identity

struct VpMetrics {
  HFONT font;
  int lineHeight, charWidth, descent;
};

// The device context is used only for measuring the fallback font, whose previous font is put
// back. A window without a record or placement takes slot 2. The returned font belongs to the
// table or is a stock object, so callers must not delete it.
VpMetrics VpFontOf(HWND window, HDC dc) {
  ViewRec* rec = ViewKinds::GetViewRec(window);
  int slot = rec && rec->placement ? rec->placement->fontSlot : 2;
  // A slot past the table (a damaged workspace entry) takes the medium font.
  if (slot < 0 || slot >= kViewFontCount) slot = 2;
  if (g_vpFonts && g_vpFonts[slot].font)
    return {g_vpFonts[slot].font, g_vpFonts[slot].lineHeight, g_vpFonts[slot].averageWidth, g_vpFonts[slot].descent};
  HFONT f = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
  TEXTMETRICA tm{};
  HGDIOBJ old = SelectObject(dc, f);
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return {f, static_cast<int>(tm.tmHeight + tm.tmExternalLeading + 1), static_cast<int>(tm.tmAveCharWidth),
          static_cast<int>(tm.tmDescent)};
}

// Kinds 14, 16 and 17 are in both lists and so paint in each state. Kinds 3 and 5 paint without a
// program but still wait while one runs.
bool VpKindPaintsUnloaded(int kind) { return kind == 3 || kind == 5 || kind == 14 || kind == 16 || kind == 17; }
bool VpKindPaintsWhileRunning(int kind) { return kind == 14 || kind == 16 || kind == 17; }
// The program runs: a run command's run goes on (the editing loop goes on serving the windows
// meanwhile), or the loop runs in debugging mode.
bool VpProgramRuns(const ViewFlags& f) { return f.programLoaded && (f.running || !f.editingLoop); }

// A menu text as the strip shows it: '&' marks the mnemonic, "&&" is a literal '&', a trailing
// '!' marks a command on the strip itself.
std::string VpStripText(const char* text, int* mnemonic) {
  // The mnemonic is an index into the returned text, not the stored one: "E&xit!" gives "Exit" and
  // 1, "A&&B" gives "A&B" and -1. With several marks the last one wins, and a lone '&' at the end
  // is dropped.
  std::string out;
  *mnemonic = -1;
  for (const char* p = text; *p; ++p) {
    if (*p == '&') {
      if (p[1] == '&') {
        out += '&';
        ++p;
      } else if (p[1]) {
        *mnemonic = static_cast<int>(out.size());
      }
      continue;
    }
    // What follows a tab is left out, so a '!' is recognised only when it stands directly before
    // the tab or at the end.
    if (*p == '\t') break;
    out += *p;
  }
  if (!out.empty() && out.back() == '!') out.pop_back();
  return out;
}

void VpTitle(HWND window, HDC dc, const RECT& client) {
  PaintTitleBand(window, dc, RECT{0, 0, client.right, kTitleHeight}, GetActiveWindow() == window);
}

void VpStrip(HWND window, HDC dc, const RECT& client) {
  const int top = kTitleHeight, bottom = kLayoutHeight + 11;
  RECT band{0, top, client.right, bottom};
  HBRUSH bandBrush = CreateSolidBrush(ViewMenu::StripColour(0));
  FillRect(dc, &band, bandBrush);
  DeleteObject(bandBrush);
  // The menu button with its small arrow.
  RECT button{0, top, 18, bottom};
  const ViewMenu::Tracking* tracking = ViewMenu::Current();
  const bool buttonDown = tracking && tracking->view == window && tracking->selected == -1;
  DrawEdge(dc, &button, buttonDown ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  POINT arrow[3] = {{5, top + 6}, {13, top + 6}, {9, top + 10}};
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Polygon(dc, arrow, 3);
  SelectObject(dc, oldBrush);
  HGDIOBJ oldFont = SelectObject(dc, ViewMenu::StripFont());
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The items start right of the 18-pixel button, each after a gap of 6. A first text 20 pixels
  // wide runs from 25 to 45, and the next one starts at 51.
  int x = 19;
  if (HMENU menu = WnClass::KindMenu(static_cast<int>(GetWindowWord(window, 0)))) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count && i < 30; ++i) {
      // The limit of 50 includes the terminating null, so at most 49 characters arrive, the same
      // limit as ViewMenu::kMaxText.
      char raw[64] = {};
      GetMenuStringA(menu, static_cast<UINT>(i), raw, 50, MF_BYPOSITION);
      int mnemonic = -1;
      std::string text = VpStripText(raw, &mnemonic);
      const bool grey = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0;
      x += 6;
      const ViewMenu::Tracking* t = ViewMenu::Current();
      const bool selected = t && t->view == window && t->selected == i;
      SIZE extent{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      if (selected) {
        // Three pixels on each side are half the gap between items, so the highlights of
        // neighbours meet without covering each other's text.
        RECT hi{x - 3, top + 1, x + extent.cx + 3, bottom - 1};
        HBRUSH highlight = CreateSolidBrush(ViewMenu::StripColour(3));
        FillRect(dc, &hi, highlight);
        DeleteObject(highlight);
      }
      SetTextColor(dc, ViewMenu::StripColour(selected ? 4 : grey ? 2 : 1));
      TextOutA(dc, x, top + 1, text.c_str(), static_cast<int>(text.size()));
      SIZE size{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
      if (mnemonic >= 0) {
        // The underline is placed by measuring the text before the mnemonic and then the letter
        // itself, since the strip font is proportional. This needs the strip font still selected.
        SIZE before{}, one{};
        GetTextExtentPoint32A(dc, text.c_str(), mnemonic, &before);
        GetTextExtentPoint32A(dc, text.c_str() + mnemonic, 1, &one);
        RECT underline{x + before.cx, top + 1 + tm.tmAscent + 1, x + before.cx + one.cx, top + 2 + tm.tmAscent + 1};
        FillRect(dc, &underline, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      x += size.cx;
    }
  }
  SelectObject(dc, oldFont);
  RECT line{0, bottom - 1, client.right, bottom};
  FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Where the lines are drawn: inside the frame, clear of the scroll bars that show.
RECT VpTextClip(HWND window, const ViewRec* rec) {
  RECT client;
  GetClientRect(window, &client);
  RECT clip{6, 0, client.right - 6, client.bottom - 5};
  // The record's text area dates from the last layout and may be wider than the client area is
  // now; the smaller edge counts, so lines never run over the frame.
  if (rec && rec->vBar.notShown == 0) clip.right = std::min<LONG>(clip.right, rec->textLeft + rec->textWidth);
  if (rec && rec->hBar.notShown == 0) clip.bottom = std::min<LONG>(clip.bottom, rec->textTop + rec->textHeight);
  return clip;
}

// Inverts a line's rectangle within the text area.
void VpInvertLine(HWND window, HDC dc, const ViewRec* rec, int line) {
  // Inverting is its own undo: a second call on the same unscrolled line restores it. A line
  // scrolled out of the text area has no intersection and is left alone.
  RECT r = LineRect(window, line), clip = VpTextClip(window, rec), shown;
  if (IntersectRect(&shown, &r, &clip)) InvertRect(dc, &shown);
}

}  // namespace

void SetFontTable(const ViewFontEntry* table) { g_vpFonts = table; }

void PaintTitleBand(HWND window, HDC dc, const RECT& band, bool active) {
  char title[160] = {};
  GetWindowTextA(window, title, sizeof title);
  const bool newLook = NewLook();
  HBRUSH brush = CreateSolidBrush(active ? (newLook ? RGB(0, 0, 128) : RGB(0, 0, 255)) : RGB(128, 128, 128));
  FillRect(dc, &band, brush);
  DeleteObject(brush);
  // The close box: at the right end in the new look, at the left in the old one.
  const int width = band.right - band.left;
  // CloseBox counts from the band's own left edge, so the box must be moved to where the band lies
  // in the window.
  RECT box = CloseBox(width);
  OffsetRect(&box, band.left, band.top);
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SIZE size{};
  const int n = static_cast<int>(std::strlen(title));
  GetTextExtentPoint32A(dc, title, n, &size);
  // The new look starts the title at the left, the old one centres it. The clip below keeps a long
  // title off the close box: in a band 200 wide it is 2 to 187 with the box at 189, or 13 to 199
  // with the box ending at 10.
  const int x = band.left + (newLook ? 3 : (width - size.cx) / 2);
  RECT clip{band.left + (newLook ? 2 : 13), band.top, band.left + (newLook ? width - 13 : width - 1), band.bottom};
  ExtTextOutA(dc, x, band.top + (kTitleHeight - size.cy) / 2, ETO_CLIPPED, &clip, title, n, nullptr);
  SelectObject(dc, old);
}

void PaintTitle(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  VpTitle(window, dc, client);
}

// The box is 9 pixels square. Painting takes its place from here, so a hit test must use the same
// rectangle to agree with what is drawn.
RECT CloseBox(int width) { return NewLook() ? RECT{width - 11, 1, width - 2, 10} : RECT{1, 1, 10, 10}; }

// The low byte of GetVersion's low word is the major version, 4 for Windows 95 and NT 4.0. Once
// SetNewLook has been called, its choice replaces this test.
bool NewLook() {
  if (g_vpLook >= 0) return g_vpLook == 1;
  return LOBYTE(LOWORD(GetVersion())) >= 4;
}
void SetNewLook(bool on) { g_vpLook = on ? 1 : 0; }

WORD GlobalSerial() { return g_vpSerial; }
void NextSerial() { ++g_vpSerial; }
DWORD PendingKinds() { return g_vpPending; }

// Asked by the text side as well as by OnPaint: ViewOut gives empty lines and headers while this
// is true and keeps the longest line measured before.
bool WaitsForStop(int kind) { return VpProgramRuns(WnClass::Flags()) && !VpKindPaintsWhileRunning(kind); }

RECT LineRect(HWND window, int line) {
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  VpMetrics m = VpFontOf(window, dc);
  ReleaseDC(window, dc);
  ViewRec* rec = ViewKinds::GetViewRec(window);
  const int top = rec ? rec->topLine : 1;
  const int y = ViewScroll::TextTop(m.lineHeight) + 1 + (line - top) * m.lineHeight;
  return RECT{6, y, client.right - 6, y + m.lineHeight};
}

// Paints the title and the menu strip only; the column header above the lines comes from
// DrawHeader.
void PaintHeader(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  VpTitle(window, dc, client);
  VpStrip(window, dc, client);
}

const ViewFontEntry* FontTable() { return g_vpFonts; }

void DrawHeader(HDC dc, HWND window, const RECT& update) {
  const ViewFlags& f = WnClass::Flags();
  const int kind = static_cast<int>(GetWindowWord(window, 0));
  const bool always = kind == 14 || kind == 16 || kind == 17;
  // Kinds 14, 16 and 17 show their header in each state. The others need a live view and a
  // debugged program that stands still, as their header comes from the debugger's view node unless
  // content is installed.
  if (!always && !(f.debugMode && f.editingLoop && !f.running && ViewKinds::IsLive(ViewKinds::GetViewRec(window)))) return;
  ViewText::LineContext header;
  ViewOut::Header(ViewKinds::GetViewRec(window), header);
  if (header.length <= 0) return;
  const int y = kLayoutHeight + 17;
  // The narrower clip region must not outlast the header, or the lines OnPaint draws next would be
  // cut by it too.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, 6, y, update.right - 6, update.bottom);
  const COLORREF old = SetTextColor(dc, RGB(0, 0, 128));
  TextOutA(dc, 8, y, header.line, header.length);
  SetTextColor(dc, old);
  RestoreDC(dc, saved);
}

// Paints from the outside in: background, title, strip and frame first, then the clip is narrowed
// for the text. What the text area shows depends on the program's state: nothing, the running
// message, or header and lines. It also refreshes the record's last shown line, which clicks and
// inversion rely on.
void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  const int kind = static_cast<int>(GetWindowWord(window, 0));
  if (IsIconic(window)) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
    // The early way out needs its EndPaint too; without it the paint started above would never be
    // closed.
    EndPaint(window, &ps);
    return;
  }
  HBRUSH windowBrush = CreateSolidBrush(ViewColours::Window(kind));
  // The background is filled here because UpdateView invalidates without erasing; otherwise old
  // text would show through the new, which is drawn transparently.
  FillRect(dc, &ps.rcPaint, windowBrush);
  DeleteObject(windowBrush);
  VpTitle(window, dc, client);
  VpStrip(window, dc, client);
  VpMetrics m = VpFontOf(window, dc);
  const int textTop = ViewScroll::TextTop(m.lineHeight) + 1;
  RECT frame{5, textTop - 1, client.right - 5, client.bottom - 5};
  FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  const ViewFlags& f = WnClass::Flags();
  HGDIOBJ oldFont = SelectObject(dc, m.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ViewColours::Text(kind));
  ViewRec* rec = ViewKinds::GetViewRec(window);
  // The lines stay inside the frame, clear of the scroll bars.
  const RECT textClip = VpTextClip(window, rec);
  IntersectClipRect(dc, textClip.left, textClip.top, textClip.right, textClip.bottom);
  if (!f.programLoaded && !VpKindPaintsUnloaded(kind)) {
    // Nothing to show without a program.
  } else if (WaitsForStop(kind)) {
    static const char kRunning[] = "Executing application...";
    TextOutA(dc, 6, textTop, kRunning, sizeof kRunning - 1);
    // Remembers that the kind still owes its lines, so ProgramStopped can repaint it. The range
    // check keeps the shift within the 32 bits.
    if (kind > 0 && kind < 32) g_vpPending |= 1u << kind;
  } else {
    DrawHeader(dc, window, ps.rcPaint);
    const int top = rec ? rec->topLine : 1;
    const int count = ViewOut::LineCount(rec);
    // The last line shown follows the content as it is painted: the content may have changed since
    // the last layout (a data view level entered with more lines than the one before), and clicks
    // and the current line's inversion go by it.
    if (rec) rec->lastShown = ViewScroll::LastShownLine(count, top, rec->textHeight, std::max(1, m.lineHeight));
    const int markerColumns = VpMarkerColumns(kind);
    // The view fonts hold the markers' shapes; the system's fixed font has none.
    const HFONT markerFont = g_vpFonts ? m.font : nullptr;
    // One context serves both the begin and the end call around the lines, while each line gets a
    // fresh one of its own.
    ViewText::LineContext around;
    ViewOut::BeginPaint(rec, around);
    for (int n = top; n <= count; ++n) {
      const int y = textTop + (n - top) * m.lineHeight;
      if (y > client.bottom - 6) break;
      ViewText::LineContext ctx;
      ViewOut::Line(rec, n, ctx);
      const char* text = ctx.line;
      int length = ctx.length;
      int x = 6;
      // Columns left of the first shown column are scrolled out of view.
      const int skip = rec ? std::min(rec->firstColumn, length) : 0;
      text += skip;
      length -= skip;
      // The margin markers of the views with marker columns.
      for (int k = 0; k < markerColumns && skip == 0 && length > 0; ++k) {
        x = MarkerText(dc, x, y, m.charWidth, text[0], markerFont, m.lineHeight, kind == 8);
        ++text;
        --length;
      }
      TextOutA(dc, x, y, text, length);
    }
    ViewOut::EndPaint(rec, around);
    if (rec && rec->currentLine >= top && rec->currentLine <= count) {
      // The inversion must come after the lines, as it flips the pixels already there. UpdateView
      // and MoveCurrentLine count on the current line being inverted on the screen.
      RECT r = LineRect(window, rec->currentLine);
      InvertRect(dc, &r);
    }
  }
  // The font is shared with other windows, so it has to leave this device context before the paint
  // ends.
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

FontMetrics MetricsOf(HWND window) {
  HDC dc = GetDC(window);
  VpMetrics m = VpFontOf(window, dc);
  ReleaseDC(window, dc);
  return FontMetrics{m.font, m.lineHeight, m.charWidth, m.descent};
}

// Brings one view up to date at the lowest cost its update flags allow, and returns what was done.
// A view already handled in this round, or a frozen one, keeps its flags for later.
UpdatePlan UpdateView(HWND window) {
  UpdatePlan plan;
  ViewRec* rec = ViewKinds::GetViewRec(window);
  if (!rec || rec->updateSerial == g_vpSerial || ViewWin::IsFrozenProc(rec)) {
    plan.nothing = true;
    return plan;
  }
  const BYTE a = rec->updateFlags[0], b = rec->updateFlags[1];
  RECT client;
  GetClientRect(window, &client);
  RECT below{0, kLayoutHeight + 12, client.right, client.bottom};
  // The tests go from strongest to weakest: bit 0x01 repaints all even when 0x10 is also set, and
  // 0x10 alone tries to move only the inverted line.
  if (a & 0x01) {
    // The text may have grown or shrunk: the bars follow it before the repaint.
    if (rec->kind != 24) ViewWin::LayoutScrollBars(window, client.right, client.bottom);
    InvalidateRect(window, &below, FALSE);
    plan.whole = true;
  } else if (a & 0x10) {
    RECT probe = LineRect(window, rec->currentLine);
    const bool visible = rec->currentLine >= rec->topLine && probe.bottom <= client.bottom - 5;
    if (visible) {
      HDC dc = GetDC(window);
      VpInvertLine(window, dc, rec, rec->previousLine);
      VpInvertLine(window, dc, rec, rec->currentLine);
      ReleaseDC(window, dc);
      plan.inverted = true;
      plan.oldLine = rec->previousLine;
      plan.newLine = rec->currentLine;
    } else {
      InvalidateRect(window, &below, FALSE);
      plan.whole = true;
    }
  } else if ((a & 0xAE) || (b & 0x0F)) {
    InvalidateRect(window, &below, FALSE);
    plan.whole = true;
  }
  rec->updateFlags[0] = rec->updateFlags[1] = 0;
  // The next move of the inversion starts from the line shown now, so this must follow the
  // inverting above.
  rec->previousLine = rec->currentLine;
  rec->updateSerial = g_vpSerial;
  return plan;
}

void ProgramStopped() {
  // The bits are taken and cleared before the views are invalidated. All views of a marked kind
  // are repainted, not just the one that set its bit.
  const DWORD pending = g_vpPending;
  g_vpPending = 0;
  for (int kind = 1; kind < 32; ++kind) {
    if (!(pending & (1u << kind))) continue;
    for (ViewRec* r = ViewKinds::FirstOfKind(kind); r; r = r->next) InvalidateRect(r->window, nullptr, TRUE);
  }
}

// Runs one update round over the views of kinds 2 to 24, leaving out 3, 11 and 12. UpdateWindow
// paints at once, so while the program runs OnPaint may set pending bits during the loop, and they
// must survive its end.
void UpdateAll(void (*repaintMarkers)()) {
  AutoHelp::HideTip();
  // Once the program stands, the views that showed the run are painted afresh with the rest.
  const bool runs = VpProgramRuns(WnClass::Flags());
  if (!runs) ProgramStopped();
  bool markersDone = false;
  // The class windows redraw themselves: the list when the class information changed, the tree.
  ClassWin::Refresh(ClassWin::kKindNames);
  ClassWin::Refresh(ClassWin::kKindBrowser);
  for (int kind = 2; kind <= 24; ++kind) {
    if (kind == 3 || kind == 11 || kind == 12) continue;
    for (ViewRec* r = ViewKinds::FirstOfKind(kind); r; r = r->next) {
      if (kind == kKindSource) {
        // One call serves all source views, so it is made at the first of them and not repeated
        // for the others.
        if (!markersDone && repaintMarkers) repaintMarkers();
        markersDone = true;
        continue;
      }
      if (!r->window) continue;
      UpdateView(r->window);
      UpdateWindow(r->window);
    }
  }
  // While it runs they keep waiting for the stop.
  if (!runs) g_vpPending = 0;
}

namespace {
// The part of first..last the view shows; empty (first > last) when none is shown.
void VpShownRange(HWND window, int& first, int& last) {
  const ViewRec* rec = ViewKinds::GetViewRec(window);
  if (!rec) {
    first = 1;
    last = 0;
    return;
  }
  first = std::max(first, rec->topLine);
  last = std::min(last, rec->lastShown);
}
}  // namespace

// Calling this twice for the same lines restores them, so callers must know whether a line is
// inverted already. Lines outside the view are dropped.
void InvertLines(HWND window, int first, int last) {
  VpShownRange(window, first, last);
  if (first > last) return;
  const ViewRec* rec = ViewKinds::GetViewRec(window);
  HDC dc = GetDC(window);
  for (int line = first; line <= last; ++line) VpInvertLine(window, dc, rec, line);
  ReleaseDC(window, dc);
}

void InvalidateLines(HWND window, int first, int last) {
  VpShownRange(window, first, last);
  if (first > last) return;
  RECT top = LineRect(window, first), bottom = LineRect(window, last);
  // The lines are contiguous and of equal width, so one rectangle from the first to the last
  // covers them all.
  RECT r{top.left, top.top, bottom.right, bottom.bottom};
  InvalidateRect(window, &r, TRUE);
}

void InvalidateText(HWND window) {
  const int kind = static_cast<int>(GetWindowWord(window, 0));
  if (kind != 3 && kind != 6 && kind != 7 && kind != 8 && kind != 14) return;
  const ViewRec* rec = ViewKinds::GetViewRec(window);
  if (!rec) return;
  // This is the band between the menu strip and the first line, where DrawHeader writes; the lines
  // themselves are not touched.
  const int top = kLayoutHeight + 13, bottom = rec->textTop - 1;
  if (bottom <= top) return;
  RECT r{rec->textLeft, top, rec->textLeft + rec->textWidth, bottom};
  InvalidateRect(window, &r, TRUE);
}

// Draws one marker character and returns where the next column starts: always one full cell on,
// whatever the width of the glyph. The character is taken as unsigned, since 132 would compare as
// negative in a signed char.
int MarkerText(HDC dc, int x, int y, int charWidth, char ch, HFONT markerFont, int lineHeight, bool red) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (markerFont && c >= 0x82 && c <= 0x8B) {
    HGDIOBJ old = SelectObject(dc, markerFont);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Centres the glyph in its cell: a cell 12 wide and a font 8 wide give an offset of 2. A font
    // larger than the cell starts at the cell's edge instead of left of it.
    const int dx = std::max(0, (charWidth - static_cast<int>(tm.tmAveCharWidth)) / 2);
    const int dy = std::max(0, (lineHeight - static_cast<int>(tm.tmHeight)) / 2);
    const COLORREF oldColour = red && c >= 132 && c <= 134 ? SetTextColor(dc, RGB(255, 0, 0)) : GetTextColor(dc);
    TextOutA(dc, x + dx, y + dy, &ch, 1);
    SetTextColor(dc, oldColour);
    SelectObject(dc, old);
  } else if (red && c >= 132 && c <= 134) {
    const COLORREF old = SetTextColor(dc, RGB(255, 0, 0));
    TextOutA(dc, x, y, &ch, 1);
    SetTextColor(dc, old);
  } else {
    TextOutA(dc, x, y, &ch, 1);
  }
  return x + charWidth;
}

void InvertCells(HWND window, int firstColumn, int firstLine, int lastColumn, int lastLine) {
  ViewRec* rec = ViewKinds::GetViewRec(window);
  if (!rec || lastLine < firstLine || lastColumn < firstColumn) return;
  HDC dc = GetDC(window);
  const VpMetrics m = VpFontOf(window, dc);
  const RECT top = LineRect(window, firstLine);
  // Both ends are included: columns 2 to 4 at 8 pixels each cover 16 to 40 from the text's left
  // edge, three cells.
  RECT r{top.left + firstColumn * m.charWidth, top.top, top.left + (lastColumn + 1) * m.charWidth,
         top.top + (lastLine - firstLine + 1) * m.lineHeight};
  const RECT clip = VpTextClip(window, rec);
  RECT shown;
  if (IntersectRect(&shown, &r, &clip)) InvertRect(dc, &shown);
  ReleaseDC(window, dc);
}

void MoveCurrentLine(void* view, int line) {
  auto* rec = static_cast<ViewRec*>(view);
  if (!rec || !rec->window) return;
  line = std::max(1, std::min(line, std::max(1, ViewOut::LineCount(rec))));
  const int old = rec->currentLine;
  if (line == old) return;
  rec->currentLine = line;
  // Both fields are set because the screen is corrected right here. A later UpdateView with bit
  // 0x10 then inverts the same line twice, which changes nothing.
  rec->previousLine = line;
  if (line >= rec->topLine && line <= rec->lastShown) {
    // The old line is turned back only if it shows; then the new one is inverted, with no repaint
    // of the text.
    if (old >= rec->topLine && old <= rec->lastShown) InvertLines(rec->window, old, old);
    InvertLines(rec->window, line, line);
    return;
  }
  const int top = rec->topLine;
  ViewWin::EnsureVisible(rec->window, line, 0);
  // The view scrolled (or could not): its lines are painted again around the new current line.
  if (rec->topLine == top) InvalidateLines(rec->window, rec->topLine, rec->lastShown);
}

void StepCurrentLine(void* view, int n) {
  auto* rec = static_cast<ViewRec*>(view);
  if (rec) MoveCurrentLine(rec, rec->currentLine + n);
}

void RedrawCurrentLine(void* view) {
  auto* rec = static_cast<ViewRec*>(view);
  // Only asks for a repaint; OnPaint draws the line anew and inverts it again. Nothing happens
  // when the current line is scrolled out of view.
  if (rec && rec->window) InvalidateLines(rec->window, rec->currentLine, rec->currentLine);
}

// Gives the view manager the three procedures through which it moves and redraws a current line on
// the screen. They take the view as an untyped pointer, which must be the shell's ViewRec and not
// the debugger's type of the same name.
void ModuleInit() {
  ::ViewMgr::CurrentLineProcs procs;
  procs.move = MoveCurrentLine;
  procs.step = StepCurrentLine;
  procs.redraw = RedrawCurrentLine;
  ::ViewMgr::SetCurrentLineProcs(procs);
}

}  // namespace atrium::ViewPaint
