// The watch view's contents and commands (see watchview.h).
#include "watchview.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "viewcmdtable.h"
#include "viewkinds.h"
#include "viewout.h"
#include "wnclass.h"

namespace atrium {
namespace {

// Supplies the watch view's text and carries out its menu commands. Init installs the callbacks
// and command procedures, after which Update sets the line count and Line, Marker and Header
// produce the rows from the debugger's watchpoints. The current line is kept both in g_wvState and
// in the first view record, so code that uses it pulls it from the record first, and Update pushes
// its correction back. Commands that change watchpoints invalidate the view instead of drawing.
// The deferred refresh of all view kinds also lives here.
WatchView::State g_wvState;
std::string g_wvGranularityName = "Procedure";
int g_wvThawReason = 0;

const char* const kWvGranularityNames[] = {"Assembly", "Statement", "Procedure"};

bool WvDebugging() { return WnClass::Flags().debugMode; }

// The current line lives in the view window's record while the window exists.
void WvPullCurrentLine() {
  // If no view window exists, the line last stored in the state stays in use.
  if (ViewRec* rec = ViewKinds::FirstOfKind(WatchView::kKind)) g_wvState.currentLine = rec->currentLine;
}
void WvPushCurrentLine() {
  if (ViewRec* rec = ViewKinds::FirstOfKind(WatchView::kKind)) rec->currentLine = g_wvState.currentLine;
}

void WvRedrawKind(int kind) {
  for (ViewRec* rec = ViewKinds::FirstOfKind(kind); rec; rec = rec->next)
    if (rec->window) InvalidateRect(rec->window, nullptr, TRUE);
}

std::string WvNumber(uint32_t value, int numberKind, int hexDigits) {
  char text[16];
  // Only hexadecimal is padded with zeros: 10 with two digits gives "0A", while any other number
  // kind gives plain "10" and ignores hexDigits.
  if (numberKind == 2)
    std::snprintf(text, sizeof text, "%0*X", hexDigits, value);
  else
    std::snprintf(text, sizeof text, "%u", value);
  return text;
}

const WatchpointRec* WvCurrent() {
  // Pulled first so that the command acts on the line now selected in the window. Callers must
  // handle null, which means that no watchpoint matches the line.
  WvPullCurrentLine();
  return Watchpoints::Nth(g_wvState.currentLine);
}

void WvShowMemory() { WatchView::ShowMemory(); }
void WvSetWatch() { WatchView::SetWatch(); }
void WvClearWatch() { WatchView::ClearWatch(); }
void WvClearAll() { WatchView::ClearAll(); }
void WvAssembly() { WatchView::SetGranularity(1); }
void WvStatement() { WatchView::SetGranularity(2); }
void WvProcedure() { WatchView::SetGranularity(3); }

// The watch view's command codes, in the order of its command procedures.
constexpr int kWvFirstCode = 172;

}  // namespace

WatchView::State& WatchView::GetState() { return g_wvState; }
const std::string& WatchView::GranularityName() { return g_wvGranularityName; }
int WatchView::LastThawReason() { return g_wvThawReason; }

std::string WatchView::AddrText(const TaggedAddr& a, int numberKind, int width) {
  // Tag 3 is shown as segment and offset, the offset cut to 16 bits: segment 0x1F and offset 0x20
  // give "001F:0020" in hexadecimal. Other tags show the full 32-bit offset without a segment.
  std::string text = a.tag == 3 ? WvNumber(a.segment, numberKind, 4) + ":" + WvNumber(a.offset & 0xFFFF, numberKind, 4)
                                : WvNumber(a.offset, numberKind, 8);
  // Pads but never cuts, so a text longer than the width is returned whole.
  if (static_cast<int>(text.size()) < width) text.append(static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

void WatchView::Init(bool withoutViews) {
  if (withoutViews) return;
  g_wvState = State{};
  g_wvState.lineCount = 0;
  g_wvState.currentLine = 0;
  g_wvState.width = kLineWidth;
  g_wvState.firstLine = 1;
  ViewOut::Content c;
  c.update = Update;
  c.header = Header;
  c.line = Line;
  c.marker = Marker;
  ViewOut::InstallContent(kKind, c);
  void (*const procs[])() = {WvShowMemory, WvSetWatch, WvClearWatch, WvClearAll, WvAssembly, WvStatement, WvProcedure};
  // Codes 172 to 178 follow the order of the array, so moving an entry would attach it to another
  // command.
  for (int i = 0; i < 7; ++i) ViewCmdTable::Install(kWvFirstCode + i, procs[i]);
  // Set directly and not through WatchView::SetGranularity, which would also write a message and
  // invalidate the view.
  Watchpoints::SetGranularity(3);
  g_wvGranularityName = "Procedure";
  // Thawing a view that is not frozen changes nothing but the reason it keeps.
  g_wvThawReason = 15;
}

void WatchView::Uninstall() {
  ViewOut::RemoveContent(kKind);
  for (int i = 0; i < 7; ++i) ViewCmdTable::Install(kWvFirstCode + i, nullptr);
}

int WatchView::Update() {
  WvPullCurrentLine();
  // The old count is needed below to tell whether the current line was the last one.
  const int before = g_wvState.lineCount;
  int count = WvDebugging() ? Watchpoints::Count() : 0;
  if (count == 0) {
    // No watchpoints: one empty line.
    if (g_wvState.frozen) {
      // The first update after the last watchpoint goes thaws the view and records reason 19; a
      // later update that still finds none clears kindSet instead.
      g_wvState.frozen = false;
      g_wvThawReason = 19;
    } else {
      g_wvState.kindSet = 0;
    }
    count = 1;
  } else if (!g_wvState.frozen) {
    g_wvState.frozen = true;
  }
  if (g_wvState.frozen) {
    if (count == 1)
      g_wvState.currentLine = 1;
    else if (g_wvState.currentLine == before)
      g_wvState.currentLine = count;
  }
  g_wvState.lineCount = count;
  WvPushCurrentLine();
  return count;
}

void WatchView::Header(ViewText::LineContext& ctx) {
  if (!WvDebugging() || DbgKernel::TargetKind() == 2) return;
  // The whole name: cut to eight characters "Statement" and "Procedure" would lose their last letter.
  ViewOut::PutText(ctx, "Granularity: ");
  ViewOut::PutText(ctx, g_wvGranularityName);
}

void WatchView::Line(int n, ViewText::LineContext& ctx) {
  if (!WvDebugging()) return;
  if (Watchpoints::Count() == 0) return;  // the one empty line
  const WatchpointRec* w = Watchpoints::Nth(n);
  if (!w) {
    ViewOut::PutText(ctx, "Internal Error: Unknown Watchpoint");
    return;
  }
  if (w->isExpression) {
    // An expression watch has no address range to format, so its row ends here.
    ViewOut::PutText(ctx, " eval   ");
    return;
  }
  const int numbers = ViewOut::NumberKind(kKind);
  std::string text = w->text;
  if (text.size() < 9) text.append(9 - text.size(), ' ');
  text += "  [";
  text += AddrText(w->start, numbers, 9);
  text += "..";
  // Size 0 is treated as 1, which keeps the inclusive end from falling below the start. Offset
  // 0x1000 with size 4 ends at 0x1003.
  const uint32_t size = std::max<uint32_t>(w->size, 1);
  const uint32_t end = w->start.offset + size - 1;
  text += w->start.tag == 3 ? WvNumber(end & 0xFFFF, numbers, 4) : WvNumber(end, numbers, 8);
  text += "]   ";
  if (!w->saved.empty()) {
    // Size 4 shows min(3, 8) + 1 = 4 values and size 20 shows nine. The loop also stops at the end
    // of the saved bytes, which may be fewer.
    const size_t shown = std::min<size_t>({static_cast<size_t>(size - 1), size_t{8}}) + 1;
    for (size_t i = 0; i < shown && i < w->saved.size(); ++i) {
      if (i) text += ' ';
      text += WvNumber(w->saved[i], numbers, 2);
    }
  }
  ViewOut::PutText(ctx, text);
}

char WatchView::Marker(int n) {
  if (!WvDebugging()) return ' ';
  const WatchpointRec* w = Watchpoints::Nth(n);
  return w && w->marker ? '#' : ' ';
}

void WatchView::ClearWatch() {
  const WatchpointRec* w = WvCurrent();
  if (!w) return;
  // The message names the line, so it is written while the watchpoint still exists.
  DbgKernel::WriteMsgNum(75, g_wvState.currentLine);
  int result = 0;
  if (w->isExpression) {
    // Copied before the removal, because w points at the record about to be removed and its string
    // could vanish during the call.
    const std::string expression = w->expression;
    Watchpoints::RemoveExpr(expression, &result);
  } else {
    const TaggedAddr a = w->start;
    Watchpoints::RemoveRange(a.tag, a.offset, a.segment, &result);
  }
  WvRedrawKind(kKind);
}

void WatchView::ClearAll() {
  DbgKernel::WriteMsg(76);
  Watchpoints::ClearAll();
  WvRedrawKind(kKind);
}

void WatchView::SetWatch() {
  TaggedAddr start;
  uint32_t size = 0;
  // Leaving the dialog without an address changes nothing.
  if (!AddressDialog::Ask("", 2, 2, &start, &size)) return;
  int result = 0;
  Watchpoints::Set(start, size, 2, 2, "", &result);
  // Two result codes are reported through an update request with their own numbers, 68 and 69.
  // Only 0, success, repaints the list.
  if (result == 0x1C)
    DbgKernel::RequestUpdate(1, 68);
  else if (result == 0x1D)
    DbgKernel::RequestUpdate(1, 69);
  else if (result == 0)
    WvRedrawKind(kKind);
}

void WatchView::SetGranularity(int g) {
  if (g < 1 || g > 3) return;
  // Granularities 1 to 3 map to messages 77 to 79, and the name table is indexed from 0: 2 writes
  // message 78 and shows "Statement".
  DbgKernel::WriteMsg(76 + g);
  Watchpoints::SetGranularity(g);
  g_wvGranularityName = kWvGranularityNames[g - 1];
  // The header's row is repainted.
  for (ViewRec* rec = ViewKinds::FirstOfKind(kKind); rec; rec = rec->next) {
    rec->updateFlags[0] |= 1;
    if (rec->window) InvalidateRect(rec->window, nullptr, FALSE);
  }
}

void WatchView::ShowMemory() {
  const WatchpointRec* w = WvCurrent();
  // An expression watch is left out because its record is not used as an address range.
  if (!w || w->isExpression) return;
  DbgKernel::WriteMsgNum(80, g_wvState.currentLine);
  // The address is stored before the command is sent: SendMessageA returns only after the main
  // window has handled 212, so the new address must already be in place.
  MemoryViewAddr::Set(w->start);
  MemoryViewAddr::FreeExpr();
  WvRedrawKind(7);
  if (HWND main = WnClass::MainWindow()) SendMessageA(main, WM_COMMAND, 212, 0);
}

bool Views::DeferredRefresh() {
  const ViewFlags& f = WnClass::Flags();
  const int state = DbgKernel::StateCode();
  // Work is done only with a program loaded, outside command mode and in states 3 to 15; otherwise
  // the caller learns from false that nothing was refreshed.
  if (!f.programLoaded || f.commandMode || state < 3 || state > 15) return false;
  // Finds the highest kind that has a view, which bounds the marking loop. With no views it stays
  // 0 and the loop is skipped, but the flush still runs and the answer is true.
  int highest = 0;
  for (int kind = 2; kind < 25; ++kind)
    if (ViewKinds::FirstOfKind(kind)) highest = kind;
  for (int kind = 2; kind <= highest; ++kind) {
    if (kind == 11 || kind == 12 || kind == 17) continue;
    for (ViewRec* rec = ViewKinds::FirstOfKind(kind); rec; rec = rec->next) {
      rec->updateFlags[0] |= 1;
      if (rec->window) InvalidateRect(rec->window, nullptr, FALSE);
    }
  }
  // Called once after the marking, so the views are updated together and not one by one.
  ViewMgr::FlushAndUpdate();
  return true;
}

}  // namespace atrium
