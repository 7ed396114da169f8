// Test content for the shell's view windows: a kind's views given lines by a set-up of the view
// manager, and views frozen or thawed, as the debugger's view modules do it.
#pragma once

namespace viewtest {
// The views of `kind` made from now on show `lines` lines ("line N<TAB>of view kind K", padded
// with dots to `pad` columns); the hit test refuses line `refuse` (0: none).
void UseContent(int kind, int lines, int pad = 0, int refuse = 0);
void NoContent(int kind);
// Freezes (reason 8) or thaws every view of a kind.
void SetKindLive(int kind, bool live);
}  // namespace viewtest

namespace viewtest {
// The test kit's program (hello.exe in kitDir) started under the emulator back end and stopped at
// its breakpoint in `add` (0x401020); the debugger views' set-ups installed, the assembly view at
// the stop and the memory view at the program's read-only data. False when it does not stop there.
bool StopKitProgram(const char* kitDir);
// Rebuilds every open view.
void RefreshViews();
// Ends the kit program and takes back what StopKitProgram put in place for the debugger views
// (their set-ups, commands, operations and module view); nothing when none was started.
void EndKitProgram();
// Ends the kit program when it goes: a test that stops early leaves nothing behind either.
struct KitProgramEnd {
  ~KitProgramEnd() { EndKitProgram(); }
};
// The memory view's element format (0 to 10).
void MemoryFormat(int format);
}  // namespace viewtest
