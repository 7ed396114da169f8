// The text of the debugger views, as the painter asks for it: each view kind's header and lines.
// Until the debugger's view modules exist this is a stand-in (viewout_standin.cpp) that shows a
// few lines naming the view; the assembly view's lines carry the margin markers 132 to 134.
// ATRIUM_STANDIN "viewout.lines.<kind>=N" sets a kind's line count, "viewout.pad.<kind>=N" pads
// every line to N columns, "viewout.refuse.<kind>=L" makes the hit test refuse line L; selects
// are logged ("viewout: Select kind=K row=R column=C"). A kind whose view module installed its
// content procedures (InstallContent) shows what they give: the marker in the first column, then
// the line. "viewout.numbers.<kind>=5" shows the kind's numbers in decimal (hexadecimal otherwise).
#pragma once

#include <string>

#include "viewtext.h"

namespace atrium::ViewOut {
// The content procedures of a view kind: the line count, the header, a line and its marker.
struct Content {
  int (*update)() = nullptr;
  void (*header)(ViewText::LineContext& ctx) = nullptr;
  void (*line)(int n, ViewText::LineContext& ctx) = nullptr;
  char (*marker)(int n) = nullptr;
};
void InstallContent(int kind, const Content& content);
void RemoveContent(int kind);
// The kind's number format: 2 hexadecimal, 5 unsigned decimal.
int NumberKind(int kind);
// Puts a text at the end of a line.
void PutText(ViewText::LineContext& ctx, const std::string& text);
int LineCount(int kind);
// The longest line of the kind's view, in columns.
int LongestLine(int kind);
// Fills the context with line n (1-based) of the kind's view.
void Line(int kind, int n, ViewText::LineContext& ctx);
// The header line of the kind ("" for none).
void Header(int kind, ViewText::LineContext& ctx);
// The kind's hit test: false when line `line` cannot be selected at `column`.
bool AcceptsLine(int kind, int line, int column);
// The kind's select procedure, called with the screen row and column of the new current place.
void Select(int kind, int row, int column);
}  // namespace atrium::ViewOut
