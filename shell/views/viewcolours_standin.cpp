// Stands in for the debug session's view colours (see viewcolours.h) until the session keeps them.
#include "viewcolours.h"

namespace atrium::ViewColours {
namespace {
// Keeps a text colour, a window colour and a redraw count for each view kind in plain arrays, with
// no real view touched. Kinds outside 0 to 31 read as the defaults and are ignored when set.
constexpr int kVcKinds = 32;
COLORREF g_vcText[kVcKinds], g_vcWindow[kVcKinds];
int g_vcMarks[kVcKinds];
bool g_vcReady = false;
bool VcValid(int kind) { return kind >= 0 && kind < kVcKinds; }
void VcEnsure() {
  // Static arrays start as zero, which would make the windows black, so the first use fills in the
  // defaults.
  if (!g_vcReady) Reset();
}
}  // namespace

void Reset() {
  for (int k = 0; k < kVcKinds; ++k) {
    g_vcText[k] = RGB(0, 0, 0);
    g_vcWindow[k] = RGB(255, 255, 255);
    g_vcMarks[k] = 0;
  }
  g_vcReady = true;
}
COLORREF Text(int kind) {
  VcEnsure();
  return VcValid(kind) ? g_vcText[kind] : RGB(0, 0, 0);
}
COLORREF Window(int kind) {
  VcEnsure();
  return VcValid(kind) ? g_vcWindow[kind] : RGB(255, 255, 255);
}
void Set(int kind, COLORREF text, COLORREF window) {
  VcEnsure();
  if (!VcValid(kind)) return;
  g_vcText[kind] = text;
  g_vcWindow[kind] = window;
}
void MarkRedraw(int kind) {
  VcEnsure();
  // Only counts the request; nothing is repainted.
  if (VcValid(kind)) ++g_vcMarks[kind];
}
int RedrawMarks(int kind) {
  VcEnsure();
  return VcValid(kind) ? g_vcMarks[kind] : 0;
}
}  // namespace atrium::ViewColours
