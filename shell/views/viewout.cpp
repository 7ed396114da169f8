// The debugger views' text as the painter asks for it (viewout.h): the kind's view node writes its
// lines through the views' character output into the painter's line, in the view manager's order.
#include <algorithm>

#include "viewout.h"

#include "dbg/viewmgr.h"
#include "viewkinds.h"
#include "viewpaint.h"

namespace atrium::ViewOut {
namespace {
Content g_voContent[32];
int g_voNumbers[32] = {};

const Content* VoInstalled(int kind) {
  if (kind < 0 || kind >= 32 || !g_voContent[kind].update) return nullptr;
  return &g_voContent[kind];
}

// The record whose node paints the kind: the current view when it is of the kind, else the first.
ViewRec* VoRecord(int kind) {
  ViewRec* current = ViewKinds::CurrentView();
  if (current && current->kind == kind && current->node) return current;
  ViewRec* first = ViewKinds::FirstOfKind(kind);
  return first && first->node ? first : nullptr;
}

::ViewRec& VoNode(const ViewRec* rec) { return *static_cast<::ViewRec*>(rec->node); }

// While a node writes into the painter's line, the views' character output is the shell's: the
// line with its tab stops.
struct VoOutput {
  ::ViewOut::CharProc previous = ::ViewOut::CurrentCharProc();
  VoOutput() {
    ::ViewOut::SetCharProc([](void* context, char c) {
      if (context) ViewText::PutChar(*static_cast<ViewText::LineContext*>(context), c);
    });
  }
  ~VoOutput() { ::ViewOut::SetCharProc(previous); }
};

void VoClear(ViewText::LineContext& ctx) {
  ctx.length = 0;
  ctx.line[0] = '\0';
}
}  // namespace

void InstallContent(int kind, const Content& content) {
  if (kind >= 0 && kind < 32) g_voContent[kind] = content;
}
void RemoveContent(int kind) {
  if (kind >= 0 && kind < 32) g_voContent[kind] = Content{};
}
int NumberKind(int kind) { return kind >= 0 && kind < 32 && g_voNumbers[kind] ? g_voNumbers[kind] : 2; }
void SetNumberKind(int kind, int numberKind) {
  if (kind >= 0 && kind < 32) g_voNumbers[kind] = numberKind;
}
void PutText(ViewText::LineContext& ctx, const std::string& text) {
  for (char c : text) ViewText::PutChar(ctx, c);
}

int LineCount(const ViewRec* rec) {
  if (!rec) return 0;
  if (const Content* c = VoInstalled(rec->kind)) return c->update();
  if (!rec->node) return 0;
  return VoNode(rec).contentShown ? VoNode(rec).lineCount : 1;
}

void Line(const ViewRec* rec, int n, ViewText::LineContext& ctx) {
  VoClear(ctx);
  if (!rec || ViewPaint::WaitsForStop(rec->kind)) return;
  if (const Content* c = VoInstalled(rec->kind)) {
    if (c->marker) ViewText::PutChar(ctx, c->marker(n));
    if (c->line) c->line(n, ctx);
    return;
  }
  if (!rec->node) return;
  VoOutput output;
  VoNode(rec).output = &ctx;
  ::ViewMgr::PaintLine(VoNode(rec), n);
  VoNode(rec).output = nullptr;
}

namespace {
void VoSlot(const ViewRec* rec, int slot, ViewText::LineContext& ctx) {
  if (!rec || !rec->node || VoInstalled(rec->kind) || ViewPaint::WaitsForStop(rec->kind)) return;
  VoOutput output;
  VoNode(rec).output = &ctx;
  ::ViewMgr::PaintSlot(VoNode(rec), slot);
  VoNode(rec).output = nullptr;
}
}  // namespace

void BeginPaint(const ViewRec* rec, ViewText::LineContext& ctx) { VoSlot(rec, ::ViewOutputTable::BeginPaint, ctx); }
void EndPaint(const ViewRec* rec, ViewText::LineContext& ctx) { VoSlot(rec, ::ViewOutputTable::EndPaint, ctx); }

int LongestLine(const ViewRec* rec) {
  // The horizontal range follows the first lines: each line of a memory or assembly view reads
  // the program's memory, and such a view has thousands of lines of one width.
  constexpr int kLinesMeasured = 256;
  if (!rec) return 0;
  if (ViewPaint::WaitsForStop(rec->kind)) return rec->longestLine;
  int longest = 0;
  const int count = std::min(LineCount(rec), kLinesMeasured);
  for (int n = 1; n <= count; ++n) {
    ViewText::LineContext ctx;
    Line(rec, n, ctx);
    if (ctx.length > longest) longest = ctx.length;
  }
  rec->longestLine = longest;
  return longest;
}

void Header(const ViewRec* rec, ViewText::LineContext& ctx) {
  VoClear(ctx);
  if (!rec || ViewPaint::WaitsForStop(rec->kind)) return;
  if (const Content* c = VoInstalled(rec->kind)) {
    if (c->header) c->header(ctx);
    return;
  }
  if (!rec->node) return;
  VoOutput output;
  VoNode(rec).output = &ctx;
  ::ViewMgr::PaintHeader(VoNode(rec), nullptr);
  VoNode(rec).output = nullptr;
}

bool AcceptsLine(const ViewRec* rec, int line, int column) {
  if (!rec) return true;
  if (const Content* c = VoInstalled(rec->kind)) return !c->accepts || c->accepts(line, column);
  if (!rec->node) return true;
  ::ViewRec& node = VoNode(rec);
  return !node.hits.rowIsLine || node.hits.rowIsLine(node, line - node.firstLine);
}

void Select(const ViewRec* rec, int, int column) {
  if (!rec || !rec->node || VoInstalled(rec->kind)) return;
  ::ViewRec& node = VoNode(rec);
  if (node.hits.selectRow) node.hits.selectRow(node, rec->currentLine - node.firstLine);
  node.selStart = uint16_t(column);
}

// By kind: the kind's current view, else its first.
int LineCount(int kind) {
  if (const Content* c = VoInstalled(kind)) return c->update();
  return LineCount(VoRecord(kind));
}
void Line(int kind, int n, ViewText::LineContext& ctx) {
  if (VoInstalled(kind)) {
    ViewRec probe;
    probe.kind = kind;
    Line(&probe, n, ctx);
    return;
  }
  Line(VoRecord(kind), n, ctx);
}
void BeginPaint(int kind, ViewText::LineContext& ctx) { BeginPaint(VoRecord(kind), ctx); }
void EndPaint(int kind, ViewText::LineContext& ctx) { EndPaint(VoRecord(kind), ctx); }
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
  if (VoInstalled(kind)) {
    ViewRec probe;
    probe.kind = kind;
    Header(&probe, ctx);
    return;
  }
  Header(VoRecord(kind), ctx);
}
bool AcceptsLine(int kind, int line, int column) {
  if (const Content* c = VoInstalled(kind)) return !c->accepts || c->accepts(line, column);
  return AcceptsLine(VoRecord(kind), line, column);
}
void Select(int kind, int row, int column) { Select(VoRecord(kind), row, column); }
}  // namespace atrium::ViewOut
