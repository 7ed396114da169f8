// The text of the debugger views, as the painter asks for it: each view kind's header and lines.
// A kind's view node (the current view of the kind, else its first) writes them through the views'
// character output in the view manager's painting order; a frozen view shows its reason. A kind
// whose shell module installed its content procedures (InstallContent) shows what they give: the
// marker in the first column, then the line.
#pragma once

#include <string>

#include "viewkinds.h"
#include "viewtext.h"

namespace atrium::ViewOut {
// The content procedures of a view kind: the line count, the header, a line and its marker.
struct Content {
  int (*update)() = nullptr;
  void (*header)(ViewText::LineContext& ctx) = nullptr;
  void (*line)(int n, ViewText::LineContext& ctx) = nullptr;
  char (*marker)(int n) = nullptr;
  // The hit test (null: every line is accepted).
  bool (*accepts)(int line, int column) = nullptr;
};
void InstallContent(int kind, const Content& content);
void RemoveContent(int kind);
// The kind's number format: 2 hexadecimal, 5 unsigned decimal.
int NumberKind(int kind);
void SetNumberKind(int kind, int numberKind);
// Puts a text at the end of a line.
void PutText(ViewText::LineContext& ctx, const std::string& text);
int LineCount(int kind);
// The kind's begin- and end-paint procedures, around the lines of one paint.
void BeginPaint(int kind, ViewText::LineContext& ctx);
void EndPaint(int kind, ViewText::LineContext& ctx);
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
// The same for one view window's record: its own node writes its lines (a kind with installed
// content procedures shows those).
int LineCount(const ViewRec* rec);
int LongestLine(const ViewRec* rec);
void Line(const ViewRec* rec, int n, ViewText::LineContext& ctx);
void Header(const ViewRec* rec, ViewText::LineContext& ctx);
void BeginPaint(const ViewRec* rec, ViewText::LineContext& ctx);
void EndPaint(const ViewRec* rec, ViewText::LineContext& ctx);
bool AcceptsLine(const ViewRec* rec, int line, int column);
void Select(const ViewRec* rec, int row, int column);
}  // namespace atrium::ViewOut
