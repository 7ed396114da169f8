// The key-capture window: a small popup asking for the key of an accelerator, centred on a point
// and kept 10 pixels inside the screen, that captures the mouse and reads messages until a key is
// captured or the capture is cancelled (Esc or a mouse button). The accelerator editor's Next
// Typed and the menu editor's Next Key... run it.
#pragma once

#include "groundwork/groundwork.h"
#include "tables/accel.h"

// The window's rectangle for a text of `text` pixels, centred on `centre` within `screen`.
CRect KeyCapturePlacement(CSize text, CPoint centre, CSize screen);
// Runs the window owned by `owner`; Captured with the key and flags, or Cancel.
tables::CaptureOutcome RunKeyCapture(CWnd* owner, CPoint centre);
