// Where a scripted session (platform/script, started by PF_SCRIPT) meets the window system: the
// points at which a thread waits for messages, and the window events its transcript records.
// Without PF_SCRIPT each call is one flag test.
#pragma once

#include <windows.h>

#include <string>

namespace pf::user {

enum class WindowNote { Created, Shown, Hidden, Destroyed, DialogStarted, DialogEnded };

struct ScriptHooks {
  // The calling thread has nothing to retrieve and is about to wait up to `millis`: the session
  // runs its next steps and answers how long the wait may last (it is called again after it).
  DWORD (*idle)(DWORD millis);
  // A window event; `value` is the result of an ended dialog.
  void (*window)(WindowNote note, HWND hwnd, LONG_PTR value);
  // The calling thread looked for a message (PeekMessageA) and found none: a step that feeds its
  // input a piece at a time (a drag) may give the next piece now; answers whether it gave any.
  // Null: looks are left alone.
  bool (*look)() = nullptr;
};

// Installed by the session module when it starts (null: none).
PFAPI void SetScriptHooks(const ScriptHooks* hooks);

// Called by the queue's waits (GetMessageA, WaitMessage, MsgWaitForMultipleObjects); answers the
// wait to use instead of `millis`.
PFAPI DWORD ScriptIdle(DWORD millis);
// Called by PeekMessageA when it found nothing; answers whether the session queued more input, so
// that the look takes it.
PFAPI bool ScriptLook();
// Called where windows are created, shown, hidden and destroyed, and where modal dialogs start
// and end.
PFAPI void NoteWindow(WindowNote note, HWND hwnd, LONG_PTR value = 0);

// Starts the session once if PF_SCRIPT names a script: loads the session module (pfscript.so,
// beside this library) and lets it install its hooks. Called by the first wait, the first window
// and the first message box, so that a box shown before the program ever waits is answered too.
PFAPI void StartScript();

// What waits in a thread's queue (QS_* bits), without touching the bits GetQueueStatus reports as
// new (0 for a thread without a queue).
PFAPI DWORD PendingInput(DWORD threadId);

// PF_SCRIPT, PF_TRANSCRIPT, PF_SCRIPT_RESULT and PF_SCRIPT_TIMEOUT as they were when the layer was
// loaded. They are taken out of the environment then, so that programs this one starts do not run
// the script again.
PFAPI std::string ScriptSetting(const char* name);

}  // namespace pf::user
