// The drag frame (see dragframe.h).
#include "dragframe.h"

namespace atrium::DragFrame {
namespace {

// Keeps at most one XOR frame on the screen; Erase must repeat the remembered rectangle and shape
// exactly, or traces of the old frame would stay.
bool g_dfShown = false;
RECT g_dfRect{};
bool g_dfDoubled = false;

void DfXor(const RECT& r, bool doubled) {
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  DrawFocusRect(dc, &r);
  if (doubled) {
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    DrawFocusRect(dc, &inner);
  }
  ReleaseDC(nullptr, dc);
}

}  // namespace

void Draw(const RECT& r, bool doubled) {
  // An unchanged frame returns early, sparing an erase and redraw on each repeated call.
  if (g_dfShown && EqualRect(&r, &g_dfRect) && doubled == g_dfDoubled) return;
  Erase();
  DfXor(r, doubled);
  g_dfShown = true;
  g_dfRect = r;
  g_dfDoubled = doubled;
}

void Erase() {
  if (!g_dfShown) return;
  DfXor(g_dfRect, g_dfDoubled);
  g_dfShown = false;
}

bool Shown(RECT* out) {
  if (g_dfShown && out) *out = g_dfRect;
  return g_dfShown;
}

}  // namespace atrium::DragFrame
