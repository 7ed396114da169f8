// The view tests' trace ring, trace file and kernel text (see tracering.h): the lines kept in
// memory, shown as the trace view's lines.
#include "tracering.h"

#include <algorithm>
#include <vector>

#include "viewout.h"

namespace atrium {
namespace {

// Keeps trace lines in a fixed ring of TraceRing::kCapacity entries and lends them to the view
// output as a content source. Init empties the ring and installs the two callbacks; Add stores a
// line, moves the indices and posts a message to the window if one is set; Line and LineKind turn
// a 1-based number into a slot. The counters are shared globals, which the trace file functions
// read too.
struct TrEntry {
  int kind = 0;
  std::string text;
};
std::vector<TrEntry> g_trEntries(TraceRing::kCapacity);
int g_trCount = 0, g_trOldest = 0, g_trNewest = 0, g_trPending = 0, g_trTotal = 0, g_trWritten = 0;
HWND g_trWindow = nullptr;
bool g_trFileOpen = false;
std::string g_trKernelText;

constexpr int kTrKind = 16;

// An empty ring still reports one line, for which TrLine then writes nothing.
int TrUpdate() { return std::max(g_trCount, 1); }
void TrLine(int n, ViewText::LineContext& ctx) {
  if (n >= 1 && n <= g_trCount) ViewOut::PutText(ctx, TraceRing::Line(n));
}

}  // namespace

void TraceRing::Init() {
  g_trEntries.assign(kCapacity, TrEntry{});
  g_trCount = g_trOldest = g_trNewest = g_trPending = g_trTotal = g_trWritten = 0;
  ViewOut::Content c;
  c.update = TrUpdate;
  c.line = TrLine;
  ViewOut::InstallContent(kTrKind, c);
}

void TraceRing::Add(int kind, int length, const char* text) {
  ++g_trTotal;
  ++g_trPending;
  if (g_trCount == kCapacity)
    g_trOldest = (g_trOldest + 1) % kCapacity;
  else
    ++g_trCount;
  // The first line stays in slot 0, the second goes to slot 1. In a full ring the newest index
  // wraps onto the slot that the oldest index has just left.
  if (g_trCount > 1 || g_trTotal > 1) g_trNewest = (g_trNewest + 1) % kCapacity;
  if (g_trCount == 1) g_trOldest = g_trNewest;
  TrEntry& e = g_trEntries[static_cast<size_t>(g_trNewest)];
  e.kind = kind;
  e.text.assign(text ? text : "", static_cast<size_t>(std::clamp(length, 0, 259)));
  // The low word carries the oldest slot, the high word the newest.
  if (g_trWindow)
    PostMessageA(g_trWindow, WM_USER, static_cast<WPARAM>(g_trCount),
                 static_cast<LPARAM>((static_cast<uint32_t>(g_trNewest) << 16) | static_cast<uint32_t>(g_trOldest)));
}

void TraceRing::SetWindow(HWND window) { g_trWindow = window; }
void TraceRing::SetView(int, uint16_t, uint16_t) {}
bool TraceRing::HasPending() { return g_trPending > 0; }
void TraceRing::ConsumePending() {
  if (g_trPending) --g_trPending;
}
int TraceRing::Count() { return g_trCount; }
std::string TraceRing::Line(int n) {
  if (n < 1 || n > g_trCount) return "";
  return g_trEntries[static_cast<size_t>((g_trOldest + n - 1) % kCapacity)].text;
}
int TraceRing::LineKind(int n) {
  if (n < 1 || n > g_trCount) return 0;
  return g_trEntries[static_cast<size_t>((g_trOldest + n - 1) % kCapacity)].kind;
}

bool TraceFile::IsOpen() { return g_trFileOpen; }
bool TraceFile::IsPaused() { return false; }
void TraceFile::SetOutputMode(int) {}
// Opening or closing counts the lines added so far as written.
void TraceFile::SetOpen(bool open) {
  g_trFileOpen = open;
  g_trWritten = g_trTotal;
}
void TraceFile::WriteNew() {
  if (g_trFileOpen) g_trWritten = g_trTotal;
}
int TraceFile::LinesWritten() { return g_trWritten; }

const std::string& DbgKernel::CurrentText() { return g_trKernelText; }
void DbgKernel::SetCurrentText(const std::string& text) { g_trKernelText = text; }

}  // namespace atrium
