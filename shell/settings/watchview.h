// The watch view's contents (view kind 15): the line count, the header with the check granularity,
// one line and one marker per watchpoint, and the seven command procedures of its menu and double
// click (show in memory, set, clear, clear all, the three granularities). The module body installs
// them into the view kind's records; the watchpoints themselves are the debugger's.
// Also the deferred refresh of the views on the main window's timer 3.
#pragma once

#include <cstdint>
#include <string>

#include "viewtext.h"
#include "watchpoints.h"

namespace atrium {

namespace WatchView {
constexpr int kKind = 15;
constexpr int kLineWidth = 52;

// The view's state record.
struct State {
  int lineCount = 0;
  int currentLine = 0;
  int width = kLineWidth;
  int firstLine = 1;
  bool frozen = false;
  uint32_t kindSet = 0;
};
State& GetState();

// The module body: the state, the procedures installed, granularity 3 ("Procedure"), the view
// thawed with reason 15. Nothing when the debugger runs without views.
void Init(bool withoutViews = false);
// Takes the procedures out again (the view kind shows nothing of its own).
void Uninstall();

int Update();
void Header(ViewText::LineContext& ctx);
void Line(int n, ViewText::LineContext& ctx);
char Marker(int n);

void ShowMemory();
void SetWatch();
void ClearWatch();
void ClearAll();
void SetGranularity(int g);

// The granularity name ("Assembly", "Statement", "Procedure").
const std::string& GranularityName();
// The last thaw reason (0: none since Init).
int LastThawReason();

// The text of a tagged address in a number format (2 hexadecimal, 5 decimal), padded to `width`.
std::string AddrText(const TaggedAddr& a, int numberKind, int width);
}  // namespace WatchView

namespace Views {
// The main window's one-shot timer 3: while a program is loaded, the debugger is not ready for
// commands and its state code is 3 to 15, every view of the kinds from 2 up (but 11, 12 and 17) is
// marked dirty and the views are flushed and updated. Answers whether it refreshed.
bool DeferredRefresh();
}  // namespace Views

}  // namespace atrium
