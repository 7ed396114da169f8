// The refresh after a run, the execution position, the stop texts, the display requests, the busy
// cursor and the views' line output (dbg/viewmgr.h).
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "dbg/kernel.h"
#include "dbg/numformat.h"
#include "dbg/viewmgr.h"
#include "dbg/win32dbg.h"
#include "dbgtext.h"

namespace ViewMgr {
namespace {

// Brings the views up to date after a run and turns their lines into characters. UpdateForRunState
// redraws the kinds that suit the program's state, marks more parts dirty, posts the execution
// position and flushes. Freeze and Thaw switch a view between its content and a one-line message,
// swapping its hit procedures as they go. Painting runs the view's output slots, while
// placeholders and formatted values leave through ViewOut's one character procedure. The installed
// hooks are optional, and an empty one is skipped.
std::function<void(uint32_t, uint32_t)> vr_post;
std::function<void()> vr_flush_request, vr_update_all;
std::function<bool(uint16_t*)> vr_call_line;
std::function<void(const std::string&)> vr_state_text;
// Holds for one call: ShowExecPosition clears it whether or not it made a difference.
bool vr_forced = false;
DisplayRequest vr_request;

constexpr uint32_t kVrShowExecLine = 0x83A, kVrShowStopPos = 0x83B;

// Indexed by stop code, so the order is fixed. Code 30, the protection fault, is the one StopText
// may replace with the exception's name.
const char* const kVrStopTexts[49] = {
    "normal", "warned", "stopped", "fatal", "HALTed", "CASE error", "stack overflow", "heap overflow",
    "function error", "overflow", "REAL overflow", "REAL underflow", "bad operand", "range error",
    "divide by zero", "nil pointer", "coroutine ends", "corrupted data", "file structure error",
    "illegal instruction", "illegal error code", "too many IO process", "term list full", "init list full",
    "no coprocessor 87", "dump failure", "LONGINT overflow", "module version error", "pointer error",
    "label error", "protection fault", "program ended", "floating point error", "DLL load",
    "Child process start", "breakpoint triggered", "line step", "return step", "procedure step",
    "statement step", "watchpoint triggered", "I/O breakpoint", "Interrupt breakpoint", "task wait",
    "break button", "bus trap", "watch dog", "snare trap", "parity error"};

ViewRec* VrFirst(int kind) {
  const auto& v = ViewKinds::Views(kind);
  return v.empty() ? nullptr : v.front();
}

// WriteString is given the last index, not the length: 8 for the nine characters of the note
// prefix. The refresh of kind 2 comes last so that it shows the finished line.
void VrEcho(const std::string& head, const std::function<void()>& body) {
  Kernel::WriteString(int(head.size()) - 1, head.c_str());
  body();
  RefreshKinds(1u << 2);
}

}  // namespace

// In these masks bit k stands for view kind k, as in OpenKinds.
uint32_t NoProgramMask() { return BitSet::Make32({2, 3, 4, 5, 6, 8, 10, 11, 12, 14, 15, 17}); }
uint32_t StoppedMask() { return BitSet::Make32({2, 4, 5, 6, 7, 8, 9, 10, 14, 16, 17, 18, 19}); }
// Contains all of StoppedMask, so a kind added there is redrawn here too.
uint32_t FullMask() { return StoppedMask() | BitSet::Make32({3, 11, 12, 15}); }

void RedrawIfCurrent() {
  uint32_t open = ViewKinds::OpenKinds();
  for (int k = 3; k < 32; ++k) {
    if (!(open & (1u << k))) continue;
    // The list is copied, so a redraw procedure that adds or removes views cannot invalidate this
    // loop.
    std::vector<ViewRec*> views = ViewKinds::Views(k);
    for (ViewRec* v : views) {
      if (!v->hasWindow) continue;
      // The view is current while its procedure runs, and the earlier one is put back afterwards.
      ViewRec* previous = ViewKinds::CurrentView();
      ViewKinds::SetCurrentView(v);
      if (v->redrawIfCurrent) v->redrawIfCurrent(*v);
      ViewKinds::SetCurrentView(previous);
    }
  }
}

void SetPostPosition(std::function<void(uint32_t, uint32_t)> proc) { vr_post = std::move(proc); }
void SetFlushProcs(std::function<void()> flushRequest, std::function<void()> updateAll) {
  vr_flush_request = std::move(flushRequest);
  vr_update_all = std::move(updateAll);
}
void SetCallLine(std::function<bool(uint16_t*)> proc) { vr_call_line = std::move(proc); }
void SetStateTextProc(std::function<void(const std::string&)> proc) { vr_state_text = std::move(proc); }

void ForceExecPosition() { vr_forced = true; }

void ShowExecPosition() {
  uint16_t line = 0;
  bool chain = vr_call_line && vr_call_line(&line);
  ViewRec* current = ViewKinds::CurrentView();
  if (chain && (vr_forced || (current && current->kind != 8))) {
    if (vr_post) vr_post(kVrShowExecLine, line ? line : 1);
  } else if (!dbg::JavaSession) {
    bool stepping = dbg::RunMode == 11 || dbg::RunMode == 12;
    if (vr_post) vr_post(kVrShowStopPos, stepping && chain ? line : 0);
  }
  vr_forced = false;
}

void FlushRequest() {
  if (vr_flush_request) vr_flush_request();
}
void FlushAndUpdate() {
  FlushRequest();
  if (vr_update_all) vr_update_all();
}

void UpdateForRunState(bool releaseJavaWait) {
  (void)releaseJavaWait;  // no Java debugging thread waits in this system
  if (!dbg::ProgramLoaded)
    RefreshKinds(NoProgramMask());
  else if (dbg::RunStatus == 0)
    RefreshKinds(FullMask());
  else
    RefreshKinds(StoppedMask());
  // These bits are added after the refresh because RefreshKinds sets dirty to 1 and would wipe
  // them. Just the first view of each kind is marked.
  if (ViewRec* v = VrFirst(14)) v->dirty |= 1u << 8;
  if (ViewRec* v = VrFirst(15)) v->dirty |= 1u << 8;
  if (ViewRec* v = VrFirst(3)) v->dirty |= 1u << 8 | 1u << 10;
  if (ViewRec* v = VrFirst(10)) v->dirty |= 1u << 8 | 1u << 10;
  if (ViewRec* v = VrFirst(4)) v->dirty |= 1u << 2;
  ShowExecPosition();
  FlushAndUpdate();
  if (dbg::RunStatus == 0 || dbg::RunStatus == 5) BusyCursor::Set(0);
}

const char* StopReasonText(int code) { return code >= 0 && code < 49 ? kVrStopTexts[code] : ""; }

std::string StopText(int code) {
  uint32_t ex = Win32Dbg::LastExceptionCode();
  char name[128] = {};
  if (code == 30 && ex && Win32Dbg::ExceptionName(ex, name, sizeof name)) {
    // Large enough: 127 characters of name, four of punctuation and prefix, eight hexadecimal
    // digits, the bracket and the terminator make 141.
    char text[160];
    snprintf(text, sizeof text, "%s (0x%x)", name, ex);
    return text;
  }
  return StopReasonText(code);
}

void ShowStopText(int code) {
  if (vr_state_text) vr_state_text(StopText(code));
}

// The view lists survive this. Views still listed are skipped by the refreshes until Add sets the
// bit of their kind again.
void ResetOpenKinds() { ViewKinds::ClearOpen(); }

namespace {
// One message per kind, shared by the views of that kind.
uint16_t vr_messages[32] = {};

std::function<void()> vr_repaint_markers;
const char* const kVrPlaceholders[24] = {
    "No call chain (loading)", "No call chain (terminating)", "No source for a PROCESS", "No source associated",
    "Source file not found", "No data in this function", "No global data in this module", "No global data",
    "No data context selected", "Data not loaded in memory", "Not enough memory", "No debug information",
    "Help file not found", "No threads", "No breakpoints defined", "No watchpoints defined",
    "No call chain (error)", "No modules", "No call chain", "", "No local data", "No local data (no call chain)",
    "No current class", "No classes in program"};
// The range test comes first because it keeps both the shift and the index into vr_messages within
// 32.
bool VrOpen(const ViewRec* v) { return v && v->kind > 0 && v->kind < 32 && (ViewKinds::OpenKinds() & (1u << v->kind)); }
}  // namespace

void ShowContent(ViewRec* view) {
  if (!VrOpen(view) || view->contentShown) return;
  view->contentShown = true;
  view->width = view->savedWidth;
}

void ShowMessage(ViewRec* view, uint16_t message) {
  if (!VrOpen(view)) return;
  vr_messages[view->kind] = message;
  // A view already showing a message takes the new text but skips the rest; otherwise the message
  // width of 31 would be saved over the content's width.
  if (!view->contentShown) return;
  view->lineCount = 1;
  view->firstLine = 1;
  view->seventh = 0;
  view->contentShown = false;
  view->savedWidth = view->width;
  view->width = 31;
}

void Freeze(ViewRec* view, uint16_t reason) {
  if (!VrOpen(view)) return;
  if (view->contentShown) {
    view->hits.savedWidth = view->width;
    view->hits.savedRowIsLine = std::move(view->hits.rowIsLine);
    view->hits.savedSelectRow = std::move(view->hits.selectRow);
    view->hits.savedRepaintCurrentRow = std::move(view->hits.repaintCurrentRow);
    view->hits.rowIsLine = [](ViewRec&, int) { return false; };
    view->hits.selectRow = [](ViewRec&, int) {};
    view->hits.repaintCurrentRow = [](ViewRec&) {};
  }
  // This comes last because it clears contentShown, which the test above reads.
  ShowMessage(view, reason);
}

void Thaw(ViewRec* view) {
  if (!VrOpen(view) || view->contentShown) return;
  ShowContent(view);
  // Overrides the width ShowContent has just set. ViewKinds::Add fills hits.savedWidth and not the
  // view's own savedWidth, so a new view gets its width from here.
  view->width = view->hits.savedWidth;
  view->hits.rowIsLine = view->hits.savedRowIsLine;
  view->hits.selectRow = view->hits.savedSelectRow;
  view->hits.repaintCurrentRow = view->hits.savedRepaintCurrentRow;
}

// A null view counts as not frozen.
bool IsFrozen(const ViewRec* view) { return view && !view->contentShown; }

void SetViewLine(ViewRec* view, uint16_t line) {
  if (!view) return;
  view->previousLine = view->currentLine;
  view->currentLine = line;
  // lastLine is set by PaintView; while it is still 0 the line count stands in.
  const uint16_t last = view->lastLine ? view->lastLine : view->lineCount;
  if (line < view->firstLine || line > last) {
    view->dirty |= 1u;
    EnsureVisible(*view);
  } else {
    view->dirty |= 1u << 4;
  }
}

void PaintView(ViewRec& view, int rows, const std::function<void(int)>& lineDone) {
  auto slot = [&](int n) {
    if (view.outputs.slot[n]) view.outputs.slot[n](view);
  };
  if (!view.contentShown) {
    char text[32] = {};
    DbgText::GetShortMessage(KindMessage(view.kind), 31, text);
    ViewOut::PutString(view.output, 30, text);
    if (lineDone) lineDone(1);
    return;
  }
  slot(ViewOutputTable::BeginPaint);
  const int first = view.firstLine ? view.firstLine : 1;
  const int last = std::min<int>(view.lineCount, first + rows - 1);
  for (int t = first; t <= last; ++t) {
    PaintLine(view, t);
    if (lineDone) lineDone(t);
  }
  // With no lines at all, last is 0 and below first, so first is stored and lastLine does not fall
  // back to 0.
  view.lastLine = uint16_t(std::max(first, last));
  slot(ViewOutputTable::EndPaint);
}

void PaintLine(ViewRec& view, int line) {
  if (!view.contentShown) {
    char text[32] = {};
    DbgText::GetShortMessage(KindMessage(view.kind), 31, text);
    ViewOut::PutString(view.output, 30, text);
    return;
  }
  // Must be set before the slots run: they receive just the view and have no other way to learn
  // the line.
  view.drawLine = uint16_t(line);
  // The order of this list is the order in which the parts of a line are written.
  for (int n : {ViewOutputTable::PartA, ViewOutputTable::PartB, ViewOutputTable::Marker, ViewOutputTable::Body})
    if (view.outputs.slot[n]) view.outputs.slot[n](view);
}

void PaintSlot(ViewRec& view, int slot) {
  if (view.contentShown && slot >= 0 && slot < ViewOutputTable::kSlots && view.outputs.slot[slot])
    view.outputs.slot[slot](view);
}

// The callback also runs when the view has no header slot, but not while a message is shown.
void PaintHeader(ViewRec& view, const std::function<void()>& done) {
  if (!view.contentShown) return;
  if (view.outputs.slot[ViewOutputTable::Header]) view.outputs.slot[ViewOutputTable::Header](view);
  if (done) done();
}

uint16_t KindMessage(int kind) { return kind > 0 && kind < 32 ? vr_messages[kind] : 0; }
const char* PlaceholderText(uint16_t message) { return message < 24 ? kVrPlaceholders[message] : ""; }


void MarkDirty(ViewRec* view, int bit) {
  if (view && bit >= 0 && bit < 16) view->dirty |= 1u << bit;
}
void MarkKindDirty(int kind, int bit) {
  for (ViewRec* v : ViewKinds::Views(kind)) MarkDirty(v, bit);
  // The markers are repainted even when no view of kind 6 is listed.
  if (kind == 6 && vr_repaint_markers) vr_repaint_markers();
}
void SetRepaintMarkers(std::function<void()> proc) { vr_repaint_markers = std::move(proc); }
bool HasSeveralViews(int kind) { return ViewKinds::Views(kind).size() > 1; }

const DisplayRequest& PendingRequest() { return vr_request; }

void RequestUpdate(bool error, int reason) {
  // Starting from an empty request keeps flags and the address of an earlier one from showing
  // through.
  vr_request = DisplayRequest{};
  vr_request.pending = true;
  vr_request.error = error;
  vr_request.reason = reason;
  // The reason is a message of the message table (not a command name).
  VrEcho(error ? "-- error: " : "-- note: ", [&] {
    char text[81] = {};
    DbgText::GetMessage(reason, 80, text);
    Kernel::WriteString(80, text);
    Kernel::WriteLn();
  });
}

void RequestShowAddr(dbg::TargetAddrRec addr) {
  vr_request = DisplayRequest{};
  vr_request.pending = true;
  vr_request.address = true;
  vr_request.addr = addr;
  VrEcho("-- address: ", [&] {
    char text[32];
    NumFormat::AddrToText(false, addr, 31, text);
    Kernel::WriteString(31, text);
    Kernel::WriteLn();
  });
}

void RequestShowText(bool error, uint16_t length, const char* text) {
  // length is the last index, so 4 allows five characters. strnlen stops there, and the text need
  // not be terminated.
  std::string copy(text, strnlen(text, length + 1u));
  // The text becomes the request's message, which the host shows (the status field).
  DbgText::SetCustomMessage(int(copy.size()), copy.c_str());
  vr_request = DisplayRequest{};
  vr_request.pending = true;
  vr_request.error = error;
  vr_request.reason = 35;
  VrEcho(error ? "-- error: " : "-- note: ", [&] {
    Kernel::WriteString(int(copy.size()) - 1, copy.c_str());
    Kernel::WriteLn();
  });
}

void ClearRequest() { vr_request = DisplayRequest{}; }

}  // namespace ViewMgr

namespace BusyCursor {
namespace {
uint8_t bc_state = 0;
// States other than 0 and 1 leave the cursor shape as it is.
void BcShow(uint8_t s) {
  if (s == 0) SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  if (s == 1) SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
}
}  // namespace
// Returns the earlier state, so a caller can set busy and later pass the result back.
uint8_t Set(uint8_t state) {
  uint8_t previous = bc_state;
  bc_state = state;
  BcShow(state);
  return previous;
}
// Shows the shape for the stored state again without changing it; states other than 1 give the
// arrow.
void Restore() { BcShow(bc_state == 1 ? 1 : 0); }
uint8_t State() { return bc_state; }
}  // namespace BusyCursor

namespace ViewOut {
namespace {
CharProc vo_char;
void* vo_kernel_context = nullptr;

// Aligns to the right and does not cut: 42 in width 6 gets four blanks before it, and in width 1
// is still written whole.
void VoWidth(void* context, const std::string& text, uint16_t width) {
  for (size_t i = text.size(); i < width; ++i) PutChar(context, ' ');
  for (char c : text) PutChar(context, c);
}
}  // namespace

void SetCharProc(CharProc proc) { vo_char = std::move(proc); }
CharProc CurrentCharProc() { return vo_char; }
void PutChar(void* context, char c) {
  if (vo_char) vo_char(context, c);
}
// high is the last index allowed, so 30 writes up to 31 characters; a terminator ends the text
// earlier.
void PutString(void* context, uint16_t high, const char* text) {
  for (uint32_t i = 0; i <= high && text[i]; ++i) PutChar(context, text[i]);
}
// Unlike VoWidth this cuts to the width: breakpoint in width 5 gives break. A shorter text is
// filled with blanks, before it when right is set and after it otherwise.
void PutPadded(void* context, uint16_t high, const char* text, bool right, uint16_t width) {
  uint32_t len = 0;
  while (len <= high && text[len] && len < width) ++len;
  if (right)
    for (uint32_t i = len; i < width; ++i) PutChar(context, ' ');
  for (uint32_t i = 0; i < len; ++i) PutChar(context, text[i]);
  if (!right)
    for (uint32_t i = len; i < width; ++i) PutChar(context, ' ');
}
void PutFill(void* context, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) PutChar(context, char(127));
}
void PutCard(void* context, uint16_t value, uint16_t width) { VoWidth(context, std::to_string(value), width); }
void PutByte(void* context, uint8_t value, int kind, uint16_t width) {
  char text[40];
  NumFormat::ByteToText(kind, false, value, 39, text);
  VoWidth(context, text, width);
}
void PutWord(void* context, uint16_t value, int kind, uint16_t width) {
  char text[40];
  NumFormat::WordToText(kind, false, value, 39, text);
  VoWidth(context, text, width);
}
void PutLongAt(void* context, const uint8_t* four, int kind, uint16_t width) {
  char text[48];
  NumFormat::LongToText(kind, false, four, 0, 47, text);
  VoWidth(context, text, width);
}
void PutLong(void* context, uint32_t value, int kind, uint16_t width) {
  // Low byte first, whatever the host's order: 0x12345678 becomes 78 56 34 12.
  uint8_t four[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  PutLongAt(context, four, kind, width);
}
void PutAddr(void* context, dbg::TargetAddrRec a, uint16_t width) {
  char text[32];
  NumFormat::AddrToText(false, a, 31, text);
  VoWidth(context, text, width);
}
// Kept here because the kernel's putChar passes just a character, while PutChar also needs a
// context.
void SetKernelContext(void* context) { vo_kernel_context = context; }
void KernelPutChar(uint32_t ch) { PutChar(vo_kernel_context, char(ch & 0xFF)); }
// Routes the kernel's character output into the same procedure the views use, so SetCharProc
// redirects both.
void Init() { dbg::TargetOps.putChar = KernelPutChar; }
}  // namespace ViewOut
