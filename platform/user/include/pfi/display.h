// The real display: the layer's screen shown in a window of an X server, with the server's
// keyboard, mouse and clipboard brought into the layer.
//
// Which display: PF_DISPLAY=x11 asks for the X back end, PF_DISPLAY=headless for none; unset, the X
// back end is used when DISPLAY is set. The back end is the module "pfx11.so" beside libpfuser.so,
// loaded on first need (a program that never draws a window never loads it), so programs that run
// headless never depend on X being installed. When it cannot be loaded or cannot reach the server
// the program says so once on standard error and goes on headless.
#pragma once

#include <windows.h>

namespace pf::user {

// What the window system tells the back end. Every call may come from any thread.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Something on the screen may have changed (a DC was released, a window moved). Cheap: the back
  // end composes and sends what changed on its own thread.
  virtual void Changed() = 0;
  // This process changed the layer's clipboard: its text is offered to the X server's programs.
  virtual void ClipboardChanged() = 0;
  // A program is about to look at the clipboard: text another X program copied is brought into the
  // layer's clipboard first.
  virtual void ClipboardWanted() = 0;
  // Waits up to `timeout` ms until everything changed so far has reached the X server.
  virtual bool Flush(DWORD timeout) = 0;
};

// The back end's entry point in the module: answers the started back end, or null with a message
// in `why` (at most `max` bytes) when it cannot start.
using DisplayStartFn = DisplayBackend* (*)(char* why, int max);
#define PF_DISPLAY_START_SYMBOL "pf_display_start"

// The display of this process: started on the first call when one is asked for; null headless.
PFAPI DisplayBackend* CurrentDisplay();
// The display if it was started already (never starts one).
PFAPI DisplayBackend* StartedDisplay();

}  // namespace pf::user
