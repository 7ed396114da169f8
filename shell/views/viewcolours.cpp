// The view kinds' colours (see viewcolours.h).
#include "viewcolours.h"

#include "colors.h"
#include "viewkinds.h"

namespace atrium::ViewColours {
namespace {
constexpr int kVcKinds = 32;
// The plain text foreground of the environment's colour set.
constexpr int kVcPlainText = 8;

struct VcState {
  bool textSet[kVcKinds] = {};
  COLORREF text[kVcKinds] = {};
  // The window colour of a kind none of whose views keeps a placement.
  COLORREF window[kVcKinds] = {};
  int marks[kVcKinds] = {};
  bool ready = false;
};
VcState g_vc;

bool VcValid(int kind) { return kind >= 0 && kind < kVcKinds; }
void VcEnsure() {
  if (!g_vc.ready) Reset();
}
// The first view of the kind that keeps a placement.
const ViewPlacement* VcPlaced(int kind) {
  for (ViewRec* rec = ViewKinds::FirstOfKind(kind); rec; rec = rec->next)
    if (rec->placement) return rec->placement;
  return nullptr;
}
}  // namespace

void Reset() {
  for (int k = 0; k < kVcKinds; ++k) {
    g_vc.textSet[k] = false;
    g_vc.text[k] = 0;
    g_vc.window[k] = kDefaultWindow;
    g_vc.marks[k] = 0;
  }
  g_vc.ready = true;
}

COLORREF Text(int kind) {
  VcEnsure();
  if (VcValid(kind) && g_vc.textSet[kind]) return g_vc.text[kind];
  return Colors::Get(kVcPlainText);
}

COLORREF Window(int kind) {
  VcEnsure();
  if (!VcValid(kind)) return kDefaultWindow;
  if (const ViewPlacement* p = VcPlaced(kind)) return static_cast<COLORREF>(p->colour);
  return g_vc.window[kind];
}

void Set(int kind, COLORREF text, COLORREF window) {
  VcEnsure();
  if (!VcValid(kind)) return;
  g_vc.textSet[kind] = true;
  g_vc.text[kind] = text;
  SetWindow(kind, window);
}

void SetWindow(int kind, COLORREF window) {
  VcEnsure();
  if (!VcValid(kind)) return;
  g_vc.window[kind] = window;
  for (ViewRec* rec = ViewKinds::FirstOfKind(kind); rec; rec = rec->next)
    if (rec->placement) rec->placement->colour = window;
}

void MarkRedraw(int kind) {
  VcEnsure();
  if (!VcValid(kind)) return;
  ++g_vc.marks[kind];
  for (ViewRec* rec = ViewKinds::FirstOfKind(kind); rec; rec = rec->next)
    if (rec->window && IsWindow(rec->window)) InvalidateRect(rec->window, nullptr, TRUE);
}

int RedrawMarks(int kind) {
  VcEnsure();
  return VcValid(kind) ? g_vc.marks[kind] : 0;
}
}  // namespace atrium::ViewColours
