// View text output (see viewtext.h).
#include "viewtext.h"

#include "datawin.h"

namespace atrium::ViewText {

// Builds a view's text line one character at a time in a context the caller keeps between calls.
int CurrentTabWidth() { return DataWin::TabWidth(); }

void PutChar(LineContext& ctx, char ch) {
  constexpr int kMax = 255;
  if (ch == '\t') {
    int col = ctx.length;
    int width = ctx.tabWidth > 0 ? ctx.tabWidth : 1;
    // With a first tab column of 4 and a width of 8, a tab at column 2 goes to 4, at 6 to 12, and
    // at 12 to 20.
    int target = col < ctx.firstTabColumn ? ctx.firstTabColumn
                                          : ctx.firstTabColumn + ((col - ctx.firstTabColumn) / width + 1) * width;
    // Spaces that would reach 256 characters are not added.
    if (target > kMax) return;
    while (ctx.length < target) ctx.line[ctx.length++] = ' ';
    ctx.line[ctx.length] = '\0';
    return;
  }
  if (ctx.length < kMax) {
    ctx.line[ctx.length++] = ch;
  } else {
    ctx.line[kMax - 1] = ch;
  }
  ctx.line[ctx.length] = '\0';
}

}  // namespace atrium::ViewText
