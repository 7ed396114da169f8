// The watch view's and the trace window's links to the debug session (watchpoints.h,
// tracering.h): the session's watchpoint list and trace buffer, the kernel's log, display requests
// and run state, the address prompt and the memory view's address.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/viewmgr.h"
#include "exprprompt.h"
#include "memwin.h"
#include "tracering.h"
#include "traceview.h"
#include "viewout.h"
#include "watchpoints.h"

namespace atrium {
namespace {
// The n-th watchpoint as the view reads it, rebuilt from the session's record at each look-up.
WatchpointRec g_slWatch;
// Granularity() answers from this copy without asking the session. It starts at 3 and changes only
// through SetGranularity.
int g_slGranularity = 3;
// The messages sent through DbgKernel, oldest first. They pile up, as do the update requests
// below, until ClearLog empties both lists together.
std::vector<std::string> g_slLog;
std::vector<std::pair<int, int>> g_slRequests;
// True from the start and after each MemoryViewAddr::Set; false from FreeExpr until the next Set.
bool g_slMemExpr = true;

dbg::TargetAddrRec SlAddr(const TaggedAddr& a) { return dbg::MakeAddr(a.tag, a.segment, a.offset); }
TaggedAddr SlTagged(const dbg::TargetAddrRec& a) {
  TaggedAddr t;
  t.tag = a.tag;
  t.segment = a.segment;
  t.offset = a.offset;
  return t;
}
}  // namespace

int Watchpoints::Count() { return std::max<int>(::Watchpoints::Count(), 0); }

// Walks the session's list from its first record, numbered 1, and answers null below 1 or past the
// end. The result points at the one shared g_slWatch, so the next successful look-up overwrites
// it: copy whatever must outlive that call.
const WatchpointRec* Watchpoints::Nth(int n) {
  if (n < 1) return nullptr;
  const WatchRec* w = ::Watchpoints::First();
  for (int i = 1; w && i < n; ++i) w = w->next;
  if (!w) return nullptr;
  g_slWatch = WatchpointRec{};
  if (w->expression[0]) {
    g_slWatch.text = w->expression;
  } else {
    // Without an expression the address stands in as hexadecimal without leading zeros: 0x403010
    // reads "403010".
    char text[16];
    std::snprintf(text, sizeof text, "%X", w->addr.offset);
    g_slWatch.text = text;
  }
  g_slWatch.marker = w->changed != 0;
  g_slWatch.start = SlTagged(w->addr);
  g_slWatch.size = w->size;
  // Hardware watchpoints and records without saved bytes leave this empty. Otherwise size bytes
  // are copied, so the session's buffer must hold at least that many.
  if (!w->hardware && w->saved) g_slWatch.saved.assign(w->saved, w->saved + w->size);
  return &g_slWatch;
}

// A size above 0xFFFF is answered with 0x1D before the session is asked, since the cast below
// would turn 0x10004 into 4. Otherwise result carries the session's own answer.
void Watchpoints::Set(TaggedAddr start, uint32_t size, int access, int options, const std::string& expression,
                      int* result) {
  // The session's records hold a 16-bit size: a larger range is one the debugger cannot watch.
  if (size > 0xFFFF) {
    *result = 0x1D;
    return;
  }
  uint8_t r = 0;
  ::Watchpoints::Set(SlAddr(start), static_cast<uint16_t>(size), static_cast<uint8_t>(access),
                     static_cast<uint8_t>(options), expression.c_str(), &r);
  *result = r;
}

// The first argument is ignored and the session gets 0 in its place. Removing the same single
// range twice answers 0, then 2.
void Watchpoints::RemoveRange(uint8_t, uint32_t offset, uint16_t segment, int* result) {
  uint8_t r = 0;
  ::Watchpoints::Remove(0, offset, segment, &r);
  *result = r;
}

void Watchpoints::RemoveExpr(const std::string&, int* result) { *result = 0; }
void Watchpoints::ClearAll() { ::Watchpoints::ClearAll(); }
void Watchpoints::SetGranularity(int g) {
  g_slGranularity = g;
  ::Watchpoints::SetGranularity(static_cast<uint8_t>(g));
}
int Watchpoints::Granularity() { return g_slGranularity; }

// Appends a copy of rec at the end of the session's list, which holds the new record from then on;
// nothing here frees it.
void Watchpoints::Add(const WatchpointRec& rec) {
  auto* w = new WatchRec;
  std::snprintf(w->expression, sizeof w->expression, "%s", rec.expression.c_str());
  w->addr = SlAddr(rec.start);
  // Clamped, not cut: 0x10004 becomes 0xFFFF, where the cast alone would give 4.
  w->size = static_cast<uint16_t>(std::min<uint32_t>(rec.size, 0xFFFF));
  w->changed = rec.marker ? 1 : 0;
  if (!rec.saved.empty()) {
    // The buffer is as long as the clamped size because Nth copies that many bytes from it.
    // Zero-filling covers a shorter rec.saved: with size 4 and two saved bytes, the last two are
    // 0.
    w->saved = new uint8_t[w->size]();
    std::copy_n(rec.saved.begin(), std::min<size_t>(rec.saved.size(), w->size), w->saved);
  }
  WatchRec* tail = ::Watchpoints::Last();
  ::Watchpoints::Append(w, &tail);
}

void DbgKernel::WriteMsg(int n) {
  g_slLog.push_back("message " + std::to_string(n));
  ::Kernel::WriteMsg(n);
}
void DbgKernel::WriteMsgNum(int n, int value) {
  g_slLog.push_back("message " + std::to_string(n) + " " + std::to_string(value));
  ::Kernel::WriteMsgNum(n, static_cast<uint16_t>(value));
}
const std::vector<std::string>& DbgKernel::LogLines() { return g_slLog; }
void DbgKernel::ClearLog() {
  g_slLog.clear();
  g_slRequests.clear();
}
int DbgKernel::TargetKind() { return dbg::RemoteKind; }
int DbgKernel::StateCode() { return dbg::RunStatus; }
// Kind 1 passes true to the view manager, any other kind false; the list keeps the kind as given.
void DbgKernel::RequestUpdate(int kind, int reason) {
  g_slRequests.emplace_back(kind, reason);
  ::ViewMgr::RequestUpdate(kind == 1, reason);
}
const std::vector<std::pair<int, int>>& DbgKernel::Requests() { return g_slRequests; }

// start and size are written only on success. A prompt that is not completed answers false without
// a report, an expression that gives no address reports 72 first.
bool AddressDialog::Ask(const std::string&, int, int, TaggedAddr* start, uint32_t* size) {
  // The address prompt: a pointer gives the address it holds, a 32-bit number a flat address; the
  // range is the four bytes there.
  Expr::Compiled c;
  if (!ExprPrompt::AskAddressExpr(c)) return false;
  dbg::TargetAddrRec a;
  if (!ExprPrompt::EvalAddress(c, ::MemWin::MemoryAddress().segment, a)) {
    ErrorView::Report(72);
    return false;
  }
  *start = SlTagged(a);
  *size = 4;
  return true;
}

void MemoryViewAddr::Set(TaggedAddr a) {
  ::MemWin::SetAddress(SlAddr(a));
  g_slMemExpr = true;
}
TaggedAddr MemoryViewAddr::Get() { return SlTagged(::MemWin::MemoryAddress()); }
void MemoryViewAddr::FreeExpr() { g_slMemExpr = false; }
bool MemoryViewAddr::HasExpr() { return g_slMemExpr; }

// The trace buffer: the view's lines (kind 16) are the buffer's, oldest first.
namespace {
constexpr int kSlTraceKind = 16;
// The range last given to SetView, kept so that SlEntry can put it back after reading a line.
int16_t g_slArgument = 0;
uint16_t g_slFirst = 0, g_slCurrent = 0;
int g_slWritten = 0;
std::string g_slKernelText;

bool SlEntry(int n, TraceEntry* out) {
  const int count = ::TraceBuf::Count();
  if (n < 1 || n > count) return false;
  // The newest line sits at Newest; the oldest held is count - 1 places before it.
  const int index = (::TraceBuf::Newest() - count + n + 1024 * 2) % 1024;
  ::TraceBuf::SetView(g_slArgument, 0, 0);
  ::TraceBuf::GetEntry(static_cast<uint16_t>(index), out);
  ::TraceBuf::SetView(g_slArgument, g_slFirst, g_slCurrent);
  return true;
}
// An empty buffer still counts as one line; SlTraceLine finds no entry for it and puts no text.
int SlTraceUpdate() { return std::max<int>(::TraceBuf::Count(), 1); }
void SlTraceLine(int n, ViewText::LineContext& ctx) {
  if (n >= 1 && n <= ::TraceBuf::Count()) ViewOut::PutText(ctx, ::TraceWin::LineText(n));
}
void SlTraceHeader(ViewText::LineContext& ctx) { ViewOut::PutText(ctx, ::TraceWin::HeaderText()); }

// The trace file's name: the common Save As dialog with the prompt's title and filter.
bool SlTraceFilePrompt(const std::string& title, const std::string& filter, std::string* path) {
  char file[MAX_PATH] = "";
  std::string filters = "Trace files (" + filter + ")";
  // The dialog expects label and pattern each ended by a null, then one more null to close the
  // list. The nulls are appended as characters because appending a C string would stop at the
  // first one.
  filters += '\0';
  filters += filter;
  filters += '\0';
  filters += '\0';
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filters.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = "log";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  // Cancelling and a dialog error both end here, with path left unchanged.
  if (!GetSaveFileNameA(&ofn)) return false;
  *path = file;
  return true;
}
}  // namespace

void TraceRing::Init() {
  ::TraceBuf::Init();
  ViewOut::Content c;
  c.update = SlTraceUpdate;
  c.header = SlTraceHeader;
  c.line = SlTraceLine;
  ViewOut::InstallContent(kSlTraceKind, c);
  ::TraceWin::SetFilePrompt(SlTraceFilePrompt);
}
// The length is held to 0 through 259 and null text becomes an empty string. Length 3 with "two
// and more" stores "two".
void TraceRing::Add(int kind, int length, const char* text) {
  ::TraceBuf::Add(static_cast<uint16_t>(kind), static_cast<uint16_t>(std::clamp(length, 0, 259)), text ? text : "");
}
void TraceRing::SetWindow(HWND window) { ::TraceBuf::SetWindow(window); }
void TraceRing::SetView(int count, uint16_t oldest, uint16_t newest) {
  g_slArgument = static_cast<int16_t>(count);
  g_slFirst = oldest;
  g_slCurrent = newest;
  ::TraceBuf::SetView(g_slArgument, g_slFirst, g_slCurrent);
}
bool TraceRing::HasPending() {
  int16_t argument = 0;
  return ::TraceBuf::HasPending(&argument);
}
void TraceRing::ConsumePending() { ::TraceBuf::ConsumePending(); }
int TraceRing::Count() { return ::TraceBuf::Count(); }
std::string TraceRing::Line(int n) {
  TraceEntry e;
  return SlEntry(n, &e) ? std::string(e.text) : std::string();
}
// Answers 0 for a line that is not held, just as Line answers an empty string.
int TraceRing::LineKind(int n) {
  TraceEntry e;
  return SlEntry(n, &e) ? e.kind : 0;
}

bool TraceFile::IsOpen() { return ::TraceWin::IsFileOpen(); }
bool TraceFile::IsPaused() { return ::TraceWin::IsPaused(); }
void TraceFile::SetOpen(bool open) {
  if (!open) ::TraceWin::CloseFile();
  g_slWritten = 0;
}
void TraceFile::SetOutputMode(int mode) { ::TraceWin::SetOutputMode(mode); }
// Adds one to the count per call that finds the file open and not paused, so LinesWritten counts
// such calls since the last SetOpen.
void TraceFile::WriteNew() {
  if (!::TraceWin::IsFileOpen() || ::TraceWin::IsPaused()) return;
  ::TraceWin::WriteNewest();
  ++g_slWritten;
}
int TraceFile::LinesWritten() { return g_slWritten; }

const std::string& DbgKernel::CurrentText() { return g_slKernelText; }
void DbgKernel::SetCurrentText(const std::string& text) { g_slKernelText = text; }

}  // namespace atrium
