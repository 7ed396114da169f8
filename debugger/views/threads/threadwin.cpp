// The thread view (threadwin.h).
#include "threadwin.h"

#include <cstdio>

#include "callwin.h"
#include "datawin.h"
#include "dbg/kernel.h"
#include "viewhost.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "sym/calllist.h"
#include "sym/modtable.h"

namespace ThreadWin {
namespace {
// Draws the thread view and carries out its commands in two forms, with TwJava choosing between
// them. Rebuild settles the line count and, in the Java form, stores the engine's list in tw.list,
// which the marker and body drawing then read; the native form reads the Threads store while it
// draws. The commands act on the thread of the view's current line and then have the dependent
// view kinds rebuilt. Lines count from 1 throughout, while the Java list is indexed from 0.
constexpr uint16_t kNoThreads = 13;
constexpr uint16_t kEmptyLine = 19;  // the placeholder of no text: what stays after the program's end
constexpr uint16_t kLineWidth = 64;

struct TwState {
  JavaSource source;
  JavaThreads list;
  std::function<void(unsigned)> send;
};
TwState tw;

bool TwJava() { return tw.source.active && tw.source.threads && tw.source.active(); }

void TwPut(ViewRec& v, const std::string& text, size_t width) {
  ViewOut::PutPadded(v.output, 0xFFFF, text.c_str(), false, static_cast<uint16_t>(width));
}

uint16_t TwCount() {
  uint16_t n = 0;
  if (dbg::ProgramLoaded) Threads::Count(&n);
  return n;
}

// Null for a line outside 1 to the thread count, and for any line without a program, so callers
// that draw must test the result.
const ThreadRec* TwThread(uint16_t n) {
  if (n < 1 || n > TwCount()) return nullptr;
  RegSetRec* regs = nullptr;
  return Threads::GetThread(n, &regs);
}

void TwHeader(ViewRec& v) {
  const std::string text =
      TwJava() ? " description                              status" : "    id     stat    prty      esp       eip";
  TwPut(v, text, text.size());
}

void TwMarker(ViewRec& v) {
  if (TwJava()) {
    ViewOut::PutChar(v.output, int(v.drawLine) - 1 == tw.list.current ? char(0x82) : ' ');
    return;
  }
  const ThreadRec* t = TwThread(v.drawLine);
  ViewOut::PutChar(v.output, t && t->regs.threadKey == Win32Dbg::CurrentThreadId() ? char(0x82) : ' ');
}

void TwNativeBody(ViewRec& v) {
  const ThreadRec* t = TwThread(v.drawLine);
  if (!t) return;
  char text[32];
  // 8 + 3 + 5 + 8 = 24 characters and the NUL fit in text. Both state words are padded to five
  // characters to keep the priority column in place.
  std::snprintf(text, sizeof text, "%08X   %s%08X", unsigned(t->regs.threadKey), t->suspended ? "Frz  " : "Thw  ",
                unsigned(t->priority));
  ViewOut::PutString(v.output, 0xFFFF, text);
  const uint8_t kind = ModTable::CurrentAddrKind();
  ViewOut::PutAddr(v.output, dbg::MakeAddr(kind, t->regs.ss.selector, t->regs.esp), 10);
  ViewOut::PutAddr(v.output, dbg::MakeAddr(kind, t->regs.cs.selector, t->regs.eip), 10);
}

void TwBody(ViewRec& v) {
  if (!TwJava()) return TwNativeBody(v);
  if (v.drawLine < 1 || v.drawLine > tw.list.threads.size()) return;
  const JavaThread& t = tw.list.threads[v.drawLine - 1];
  TwPut(v, t.name, 40);
  ViewOut::PutChar(v.output, ' ');
  TwPut(v, t.group, 20);
}
}  // namespace

namespace {
// The current thread view's current thread (0 without a program or threads).
uint16_t TwCurrentLine() {
  if (!dbg::ProgramLoaded || TwJava()) return 0;
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || v->kind != 18) {
    const auto& views = ViewKinds::Views(18);
    v = views.empty() ? nullptr : views.front();
  }
  const uint16_t n = v ? v->currentLine : 1;
  return TwThread(n) ? n : 0;
}

// The Java form's Show: the session shows the current line's thread, then the call, data, source
// and memory views are rebuilt and the view shown.
void TwJavaShow(unsigned view) {
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || v->kind != 18) {
    const auto& views = ViewKinds::Views(18);
    v = views.empty() ? nullptr : views.front();
  }
  const uint16_t n = v ? v->currentLine : 1;
  // The session is asked last, with the index from 0, and only for a line within the list. If it
  // refuses, no view is rebuilt and no command is sent.
  if (n < 1 || n > tw.list.threads.size() || !tw.source.show || !tw.source.show(size_t(n - 1))) return;
  ViewMgr::RefreshKinds(BitSet::Make32({4, 5, 6, 7}));
  if (view && tw.send) tw.send(view);
}

// The thread of line n becomes the selected one, its call chain the call list; then the kinds
// are rebuilt and the view shown.
void TwShow(int log, uint32_t kinds, unsigned view) {
  if (TwJava()) return TwJavaShow(view);
  const uint16_t n = TwCurrentLine();
  if (!n) return;
  Kernel::WriteMsgNum(log, n);
  const ThreadRec* t = TwThread(n);
  // Selection and call chain are set before RefreshKinds, because the views rebuilt there are
  // meant to show this thread.
  Threads::SetSelectedByKey(t->regs.threadKey);
  uint16_t error = 0;
  CallList::BuildFromRegisters(t->regs.eip, t->regs.ebp, t->regs.esp, &error);
  CallWin::SetChainStatus(error);
  // Call 1 is selected only if the chain has calls and kind 5 is among the kinds to rebuild:
  // ShowAll and ShowData include it, ShowSource and ShowCallChain do not.
  if (CallWin::NativeCount() && (kinds & (1u << 5))) DataWin::SelectCall(1);
  ViewMgr::RefreshKinds(kinds);
  // A view of 0 means there is no command to send, as in ShowAll and ShowSource.
  if (view && tw.send) tw.send(view);
}

// Suspends (freeze) or resumes (thaw) the thread of the current line, or every other thread, and
// reads the table again.
void TwSuspend(bool freeze, bool others) {
  const uint16_t n = TwCurrentLine();
  if (!n) return;
  const uint32_t key = TwThread(n)->regs.threadKey;
  const uint16_t count = TwCount();
  // The register records are copied out, so the suspend and resume loop does not lean on pointers
  // into the thread table.
  std::vector<RegSetRec> targets;
  for (uint16_t i = 1; i <= count; ++i) {
    const ThreadRec* t = TwThread(i);
    // The first test picks the current line's thread, or with others set every thread but that
    // one. The second drops threads already in the wanted state: a suspended thread under freeze
    // gives true != true, so it is not suspended a second time.
    if ((t->regs.threadKey == key) != others && (t->suspended != 0) != freeze) targets.push_back(t->regs);
  }
  for (const RegSetRec& r : targets) freeze ? Win32Dbg::SuspendThreadRec(&r) : Win32Dbg::ResumeThreadRec(&r);
  AfterStop();
  // AfterStop has just selected the program's current thread; this puts the selection back on the
  // thread of the command's line.
  Threads::SetSelectedByKey(key);
  ViewMgr::RefreshKinds(1u << 18);
}
}  // namespace

void AfterStop() {
  if (!dbg::ProgramLoaded || TwJava()) return;
  // The table is read again before the current and selected threads are set, so that both are set
  // in the new table.
  Threads::Rebuild();
  Threads::SetCurrentByKey(Win32Dbg::CurrentThreadId());
  Threads::SetSelectedByKey(Win32Dbg::CurrentThreadId());
}

void ShowAll() { TwShow(56, BitSet::Make32({4, 5, 6, 7, 8, 9}), 0); }
void ShowSource() { TwShow(58, BitSet::Make32({4, 6, 8, 9}), 0); }
void ShowData() { TwShow(59, BitSet::Make32({4, 5, 7, 9}), 208); }
void ShowCallChain() { TwShow(57, BitSet::Make32({4, 9}), 207); }
void Freeze() { TwSuspend(true, false); }
void Thaw() { TwSuspend(false, false); }
void FreezeOthers() { TwSuspend(true, true); }
void ThawOthers() { TwSuspend(false, true); }
void SetCommandSender(std::function<void(unsigned)> send) { tw.send = std::move(send); }

void SetJavaSource(JavaSource source) {
  tw.source = std::move(source);
  // Forget the old session's threads, so they are not drawn and an "unchanged" answer from the new
  // source cannot pass for a list already shown.
  tw.list = {};
}

void Setup(ViewRec& view) {
  DbgViews::ListLayout(view, kLineWidth);
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = TwHeader;
  view.outputs.slot[ViewOutputTable::Marker] = TwMarker;
  view.outputs.slot[ViewOutputTable::Body] = TwBody;
}

void Rebuild(ViewRec& view) {
  if (!TwJava()) {
    // With the Java list emptied, a later return to the Java form fails the unchanged test below
    // and is painted.
    tw.list = {};
    const uint16_t count = TwCount();
    if (count) {
      ViewMgr::Thaw(&view);
      view.lineCount = count;
      if (view.currentLine < 1) view.currentLine = 1;
      if (view.currentLine > count) view.currentLine = count;
      view.dirty = 1;
    } else if (view.contentShown) {
      ViewMgr::Freeze(&view, kNoThreads);
    } else {
      view.dirty = 0;
    }
    return;
  }
  JavaThreads list = tw.source.threads();
  // Only codes 0 and 3 bring a list. For the rest the stored list is dropped too, so the next list
  // is painted even if it comes with code 3.
  if (list.ended || (list.code != 0 && list.code != 3)) {
    tw.list = {};
    ViewMgr::Freeze(&view, list.ended ? kEmptyLine : kNoThreads);
    return;
  }
  ViewMgr::Thaw(&view);
  // An unchanged list on a view that shows it already is not painted again.
  if (list.code == 3 && !list.threads.empty() && view.lineCount == list.threads.size() &&
      tw.list.threads.size() == list.threads.size()) {
    view.dirty = 0;
    return;
  }
  tw.list = std::move(list);
  if (view.lineCount != tw.list.threads.size()) {
    view.currentLine = 1;
    view.lineCount = uint16_t(tw.list.threads.size());
  }
  view.dirty = 1;
}
}  // namespace ThreadWin
