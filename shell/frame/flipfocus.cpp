// The focus flip (see flipfocus.h).
#include "flipfocus.h"

namespace atrium::FlipFocus {
namespace {
// Toggles a flag on each Flip and touches focus or the remembered window only when it turns on.
bool g_ffState = false;
bool g_ffOption = true;
bool g_ffProgramKind = false;
HWND g_ffRemembered = nullptr;
}  // namespace

void Init() {
  g_ffState = false;
  g_ffOption = true;
  g_ffProgramKind = false;
  g_ffRemembered = nullptr;
}

void SetOption(bool on) { g_ffOption = on; }
void SetProgramKindFlag(bool on) { g_ffProgramKind = on; }

void Flip(uint8_t* out) {
  g_ffState = !g_ffState;
  if (g_ffState) {
    if (g_ffOption) {
      // A null window leaves the thread without keyboard focus, so keystrokes are dropped until
      // focus is set again.
      SetFocus(g_ffProgramKind ? g_ffRemembered : nullptr);
    } else {
      g_ffRemembered = GetActiveWindow();
    }
  }
  if (out) *out = 1;
}

bool State() { return g_ffState; }
HWND Remembered() { return g_ffRemembered; }

}  // namespace atrium::FlipFocus
