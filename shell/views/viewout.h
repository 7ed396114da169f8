// The text of the debugger views, as the painter asks for it: each view kind's header and lines.
// Until the debugger's view modules exist this is a stand-in (viewout_standin.cpp) that shows a
// few lines naming the view; the assembly view's lines carry the margin markers 132 to 134.
#pragma once

#include "viewtext.h"

namespace atrium::ViewOut {
int LineCount(int kind);
// Fills the context with line n (1-based) of the kind's view.
void Line(int kind, int n, ViewText::LineContext& ctx);
// The header line of the kind ("" for none).
void Header(int kind, ViewText::LineContext& ctx);
}  // namespace atrium::ViewOut
