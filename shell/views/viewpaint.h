// Painting of the debugger views: the title strip (in the new or the old look), the menu strip,
// the header and the text lines with the current line inverted, "Executing application..." while
// the program runs, and the partial repaint of a view by its update flags and serial.
#pragma once

#include <windows.h>

#include "atrium/hostrec.h"

namespace atrium::ViewPaint {

constexpr int kTitleHeight = 12;
constexpr int kLayoutHeight = 16;

// The view font table the views draw in and take their metrics from (null: the system's fixed
// font).
void SetFontTable(const ViewFontEntry* table);
// The look of the title strips: new (version 4 and later) or old.
bool NewLook();
void SetNewLook(bool on);
// The close box of a view's title strip for a client width: 9 x 9 at (R - 11, 1) in the new look,
// at (1, 1) in the old one.
RECT CloseBox(int width);

WORD GlobalSerial();
void NextSerial();
// The kinds (bit per kind) whose views repaint when the program stops.
DWORD PendingKinds();
// While the program runs (a run command's run goes on, or the message loop runs in debugging
// mode) the views of every kind but the breakpoint, trace and spy views (14, 16, 17) show
// "Executing application..." and read nothing of the program until it stops.
bool WaitsForStop(int kind);

void OnPaint(HWND window);
// The title strip of a window (its text, the close box) across the top of its client area.
void PaintTitle(HWND window, HDC dc);
// The same strip in a band of another window (a floating toolbox's), active or not.
void PaintTitleBand(HWND window, HDC dc, const RECT& band, bool active);
// The title strip and the menu strip below it (a view that paints its own area below them).
void PaintHeader(HWND window, HDC dc);
// The header line of a view (dark blue, below the strip), painted only in a debug session while
// the view's content is live and the editing loop runs, and for the breakpoint, trace and spy
// views at any time; clipped to the update rectangle less the right margin.
void DrawHeader(HDC dc, HWND window, const RECT& update);
// The view font table (null until the fonts are loaded).
const ViewFontEntry* FontTable();

// What UpdateView did.
struct UpdatePlan {
  bool nothing = false;  // already current
  bool whole = false;  // the client area below the strips was invalidated
  bool inverted = false;  // the old and new current lines were inverted
  int oldLine = 0, newLine = 0;
};
UpdatePlan UpdateView(HWND window);
// The program stopped: the views that waited repaint whole.
void ProgramStopped();
// After a change of the debugger's state: a showing tip goes, every view of kinds 2 to 24 is
// brought up to date and repainted (source views once through `repaintMarkers`, which lets the
// editor repaint its margin markers; the project and class windows keep their own refresh), and
// no kind waits for the stop any more.
void UpdateAll(void (*repaintMarkers)());

// The metrics of the view's font slot.
struct FontMetrics {
  HFONT font;
  int lineHeight, charWidth, descent;
};
FontMetrics MetricsOf(HWND window);

// The rectangle of a text line of the view (client coordinates).
RECT LineRect(HWND window, int line);
// The shown lines first to last (clipped to the shown ones) inverted in place, or invalidated for
// the next paint.
void InvertLines(HWND window, int first, int last);
void InvalidateLines(HWND window, int first, int last);
// The header strip of a module, source, memory, assembly or breakpoint view (kinds 3, 6, 7, 8 and
// 14), whose header follows the current line, invalidated for the next paint; other kinds are left
// alone.
void InvalidateText(HWND window);
// Inverts the text cells from (first column, first line) to (last column, last line), columns
// counted from the first shown column (0-based) and lines as the view numbers them; only the
// shown part inside the text area is drawn.
void InvertCells(HWND window, int firstColumn, int firstLine, int lastColumn, int lastLine);
// Draws the first character of a line at (x, y): a margin marker (codes 132 to 134) in pure
// red, any other character in the text colour. Answers the x after it.
// A line marker of the debugger (codes 0x82 to 0x8B) is drawn with the marker font when one is
// given (the view font of the view's slot, whose glyphs are the markers' shapes), centred in the
// character cell of the line's height; without `red` (the views other than the assembly view)
// the codes 132 to 134 keep the text colour too.
int MarkerText(HDC dc, int x, int y, int charWidth, char ch, HFONT markerFont = nullptr, int lineHeight = 0,
               bool red = true);

// The view manager's current-line procedures for a view record (a `ViewRec`). A move within the
// shown lines inverts the old and the new line only; a move outside them recentres the view on the
// new line and repaints it. The line stays within the view's text.
void MoveCurrentLine(void* view, int line);
void StepCurrentLine(void* view, int n);
// Repaints the current line (the paint inverts it again).
void RedrawCurrentLine(void* view);
// Installs the three as the view manager's current-line procedures.
void ModuleInit();

}  // namespace atrium::ViewPaint
