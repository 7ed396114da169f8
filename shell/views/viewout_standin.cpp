// Stand-in for the debugger's view texts (see viewout.h). Replaced by the view modules' own.
#include <cstdio>
#include <string>

#include "atrium/standin.h"
#include "viewout.h"

namespace atrium::ViewOut {
namespace {
Content g_voContent[32];

// Kinds outside 0 to 31 give null, so callers can pass a kind unchecked. Only the update pointer
// decides: a content with a line procedure but no update counts as not installed.
const Content* VoInstalled(int kind) {
  if (kind < 0 || kind >= 32 || !g_voContent[kind].update) return nullptr;
  return &g_voContent[kind];
}

// Empties the context first, so nothing it held before stays in front of the text. Tabs go through
// PutChar like the other characters.
void VoPut(ViewText::LineContext& ctx, const char* text) {
  ctx.length = 0;
  ctx.line[0] = '\0';
  for (const char* p = text; *p; ++p) ViewText::PutChar(ctx, *p);
}

// The word and the kind are joined by a dot: the line count of kind 8 is asked for as "lines.8".
long VoAnswer(const char* what, int kind, long dflt) {
  return standin::Answer("viewout", (std::string(what) + "." + std::to_string(kind)).c_str(), dflt);
}

void VoPad(int kind, ViewText::LineContext& ctx) {
  // With a pad of 40, a shorter line is filled with dots until its length reaches 40; a longer one
  // stays as it is. The 250 stops larger pads.
  const long pad = VoAnswer("pad", kind, 0);
  while (ctx.length < pad && ctx.length < 250) ViewText::PutChar(ctx, '.');
}
}  // namespace

void InstallContent(int kind, const Content& content) {
  if (kind >= 0 && kind < 32) g_voContent[kind] = content;
}
void RemoveContent(int kind) {
  if (kind >= 0 && kind < 32) g_voContent[kind] = Content{};
}
int NumberKind(int kind) { return static_cast<int>(VoAnswer("numbers", kind, 2)); }
void PutText(ViewText::LineContext& ctx, const std::string& text) {
  for (char c : text) ViewText::PutChar(ctx, c);
}

int LineCount(int kind) {
  if (const Content* c = VoInstalled(kind)) return c->update();
  return static_cast<int>(VoAnswer("lines", kind, kind == 8 ? 12 : 6)); }

void Line(int kind, int n, ViewText::LineContext& ctx) {
  if (const Content* c = VoInstalled(kind)) {
    ctx.length = 0;
    ctx.line[0] = '\0';
    if (c->marker) ViewText::PutChar(ctx, c->marker(n));
    if (c->line) c->line(n, ctx);
    return;
  }
  char text[128];
  if (kind == 8) {
    // Margin markers: 132 a breakpoint, 133 the current instruction, 134 both.
    const char marker = n == 3 ? static_cast<char>(132) : n == 5 ? static_cast<char>(133) : ' ';
    // For n = 3 this gives marker 132, offset 1009 (0x1000 + 9) and [ebp+12]. The marker and the
    // blank after it fill the two marker columns the painter takes off for kind 8.
    std::snprintf(text, sizeof text, "%c 0040:%04X\tmov\teax,[ebp+%d]", marker, 0x1000 + 3 * n, 4 * n);
  } else {
    std::snprintf(text, sizeof text, "line %d\tof view kind %d", n, kind);
  }
  VoPut(ctx, text);
  VoPad(kind, ctx);
}

int LongestLine(int kind) {
  int longest = 0;
  const int count = LineCount(kind);
  for (int n = 1; n <= count; ++n) {
    ViewText::LineContext ctx;
    Line(kind, n, ctx);
    if (ctx.length > longest) longest = ctx.length;
  }
  return longest;
}

void Header(int kind, ViewText::LineContext& ctx) {
  if (const Content* c = VoInstalled(kind)) {
    ctx.length = 0;
    ctx.line[0] = '\0';
    if (c->header) c->header(ctx);
    return;
  }
  VoPut(ctx, kind == 14 ? "Module\tLine\tCondition" : ""); }

// Lines count from 1, so the answer 0 refuses none; another answer refuses just that line,
// whatever the column.
bool AcceptsLine(int kind, int line, int) { return VoAnswer("refuse", kind, 0) != line; }

void Select(int kind, int row, int column) {
  standin::Log("viewout", "Select kind=%d row=%d column=%d", kind, row, column);
}
}  // namespace atrium::ViewOut
