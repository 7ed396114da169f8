// The message trace view's texts and the trace file (view kind 16): the trace messages the program
// being debugged sends, numbered ("[00007]  " and the text), under a header that tells where the
// output goes; each new message also goes to the trace file while one is open and not paused. The
// messages themselves are the debug session's trace buffer's (TraceBuf); the view's window and its
// output options are the shell's.
#pragma once

#include <functional>
#include <string>

#include "dbg/viewmgr.h"

namespace TraceWin {
// The output mode: 1 output to the window, 0 no output, 2 to 4 the class library's debug options.
// Answers true when it was already set.
bool SetOutputMode(int mode);
int OutputMode();
// The header while the view is active: "Output to window" with ", File: " and the path (and
// " (paused)") or " only"; "No output " in mode 0 or above 4; nothing in modes 2 to 4.
std::string HeaderText();
// The trace line of message n of the buffer (1 the oldest held).
std::string LineText(int n);
// Rebuilds a trace view's line count and current line from the buffer's pending messages.
void Rebuild(ViewRec& view);
// Writes the newest trace message to the trace file when one is open and not paused.
void WriteNewest();
bool IsFileOpen();
bool IsPaused();
const std::string& FilePath();
// The commands: Open Trace File... (asks through the host's file-name prompt, title "Message Trace
// File Name", filter "*.log"), Close Trace File, Pause Trace File, Clear!.
void OpenFile();
void CloseFile();
void PauseFile();
void Clear();
// The file-name prompt: false when cancelled.
using FilePrompt = std::function<bool(const std::string& title, const std::string& filter, std::string* path)>;
void SetFilePrompt(FilePrompt prompt);
}  // namespace TraceWin
