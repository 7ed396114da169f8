// Stand-in for the debugger's view texts (see viewout.h). Replaced by the view modules' own.
#include <cstdio>

#include "viewout.h"

namespace atrium::ViewOut {
namespace {
void VoPut(ViewText::LineContext& ctx, const char* text) {
  ctx.length = 0;
  ctx.line[0] = '\0';
  for (const char* p = text; *p; ++p) ViewText::PutChar(ctx, *p);
}
}  // namespace

int LineCount(int kind) { return kind == 8 ? 12 : 6; }

void Line(int kind, int n, ViewText::LineContext& ctx) {
  char text[128];
  if (kind == 8) {
    // Margin markers: 132 a breakpoint, 133 the current instruction, 134 both.
    const char marker = n == 3 ? static_cast<char>(132) : n == 5 ? static_cast<char>(133) : ' ';
    std::snprintf(text, sizeof text, "%c 0040:%04X\tmov\teax,[ebp+%d]", marker, 0x1000 + 3 * n, 4 * n);
  } else {
    std::snprintf(text, sizeof text, "line %d\tof view kind %d", n, kind);
  }
  VoPut(ctx, text);
}

void Header(int kind, ViewText::LineContext& ctx) { VoPut(ctx, kind == 14 ? "Module\tLine\tCondition" : ""); }
}  // namespace atrium::ViewOut
