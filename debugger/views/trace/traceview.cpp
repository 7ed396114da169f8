// The message trace view's texts and the trace file (traceview.h).
#include "traceview.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "dbg/stores.h"
#include "filemake.h"
#include "ringview.h"

namespace TraceWin {
namespace {
// Turns the trace buffer's messages into numbered lines for the trace view and appends the newest
// one to a trace file while one is open and not paused. LineText and WriteNewest both go through
// TwEntry and TwLine, so window and file get the same text. The handle in tw decides whether a
// file counts as open, and CloseFile resets it together with the path and the pause flag.
struct TwState {
  int mode = 1;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string path;
  bool paused = false;
  FilePrompt prompt;
};
TwState tw;
constexpr size_t kLineMax = 259;

std::string TwLine(const TraceEntry& e) {
  char number[16];
  snprintf(number, sizeof number, "[%05u]  ", unsigned(e.serial));
  std::string line = number;
  line += e.text;
  // The limit includes the number: serial 7 gives "[00007]  ", 9 characters, which leaves 250 for
  // the text.
  if (line.size() > kLineMax) line.resize(kLineMax);
  return line;
}

// The buffer's n-th message held (1 the oldest).
bool TwEntry(int n, TraceEntry* out) {
  const int count = TraceBuf::Count();
  if (n < 1 || n > count) return false;
  // The newest message sits at Newest; the oldest held is count - 1 places before it.
  TraceBuf::EntryAt(uint16_t((TraceBuf::Newest() - count + n + 1024 * 2) % 1024), out);
  return true;
}

void TwCloseAtExit() { CloseFile(); }
}  // namespace

// Returns true when the mode was already the one asked for.
bool SetOutputMode(int mode) {
  const bool same = tw.mode == mode;
  tw.mode = mode;
  return same;
}
int OutputMode() { return tw.mode; }

std::string HeaderText() {
  if (tw.mode == 1) {
    std::string h = "Output to window";
    if (tw.file != INVALID_HANDLE_VALUE)
      h += ", File: " + tw.path + (tw.paused ? " (paused)" : "");
    else
      h += " only";
    return h;
  }
  // Modes 2 to 4 fall through to an empty header.
  if (tw.mode == 0 || tw.mode > 4) return "No output ";
  return "";
}

std::string LineText(int n) {
  TraceEntry e;
  return TwEntry(n, &e) ? TwLine(e) : std::string();
}

void Rebuild(ViewRec& view) {
  int16_t pending = 0;
  const int count = TraceBuf::Count();
  RingView::Rebuild(view, count, count > 0 && TraceBuf::HasPending(&pending));
}

void WriteNewest() {
  if (tw.file == INVALID_HANDLE_VALUE || tw.paused) return;
  TraceEntry e;
  // n equal to the count is the newest message; an empty buffer gives 0, which TwEntry refuses.
  if (!TwEntry(TraceBuf::Count(), &e)) return;
  const std::string out = TwLine(e) + "\r\n";
  DWORD written = 0;
  WriteFile(tw.file, out.data(), DWORD(out.size()), &written, nullptr);
}

bool IsFileOpen() { return tw.file != INVALID_HANDLE_VALUE; }
bool IsPaused() { return tw.paused; }
const std::string& FilePath() { return tw.path; }

void OpenFile() {
  static std::once_flag atExit;
  // Registered once, however many files are opened. tw is built before this, so the exit call runs
  // before tw is destroyed.
  std::call_once(atExit, [] { std::atexit(TwCloseAtExit); });
  // The old file is closed before the prompt, so if no new handle comes back, no file is open.
  CloseFile();
  tw.paused = false;
  std::string path;
  HANDLE h = ViewFile::AskAndCreate(tw.prompt, "Message Trace File Name", "*.log", &path);
  if (h == INVALID_HANDLE_VALUE) return;
  tw.file = h;
  tw.path = path;
}

void CloseFile() {
  if (tw.file != INVALID_HANDLE_VALUE) CloseHandle(tw.file);
  tw.file = INVALID_HANDLE_VALUE;
  tw.path.clear();
  tw.paused = false;
}

void PauseFile() {
  if (tw.file != INVALID_HANDLE_VALUE) tw.paused = !tw.paused;
}

void Clear() {
  // Only the buffer is emptied; an open trace file stays open and keeps its lines.
  TraceBuf::Reset();
  ViewMgr::RefreshKinds(1u << 16);
}

void SetFilePrompt(FilePrompt prompt) { tw.prompt = std::move(prompt); }
}  // namespace TraceWin
