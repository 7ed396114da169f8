// The trace lines as the trace view sees them: the debug session's trace buffer (a ring of 1024
// lines that posts WM_USER to its window for each line it takes: wParam the lines held, lParam
// the newest position in the high word and the oldest in the low word), the debugger views' trace
// file, and the debugger kernel's current text. The program's are the debug session's buffer
// (views/storelink.cpp), whose lines the trace view shows (kind 16); the view tests link a ring of
// their own (tests/tracering_fake.cpp). The program's trace file is the debugger views' (debugger/views/trace); the fake's is a flag and a
// count of lines written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace atrium {

namespace TraceRing {
constexpr int kCapacity = 1024;
// Empties the ring and installs the trace view's lines.
void Init();
void Add(int kind, int length, const char* text);
// The window told of each new line (null: none).
void SetWindow(HWND window);
// The view's line range as the trace view hands it back.
void SetView(int count, uint16_t oldest, uint16_t newest);
bool HasPending();
void ConsumePending();
int Count();
// The n-th line held (1 the oldest) and its kind.
std::string Line(int n);
int LineKind(int n);
}  // namespace TraceRing

namespace TraceFile {
bool IsOpen();
bool IsPaused();
void SetOpen(bool open);
// The output mode the trace view's header tells (1 to the window, 0 none).
void SetOutputMode(int mode);
// Writes the lines not written yet when the file is open.
void WriteNew();
int LinesWritten();
}  // namespace TraceFile

namespace DbgKernel {
// The text the kernel holds (a trace line ends with its line feed).
const std::string& CurrentText();
void SetCurrentText(const std::string& text);
}  // namespace DbgKernel

}  // namespace atrium
