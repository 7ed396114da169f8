// The call view (callwin.h).
#include "callwin.h"

#include <cstdio>

#include "datawin.h"
#include "dbg/kernel.h"
#include "viewhost.h"
#include "dbgtext.h"
#include "asmwin.h"
#include "bptwin.h"
#include "memwin.h"
#include "sym/calllist.h"
#include "sym/modtable.h"

namespace CallWin {
namespace {
constexpr uint16_t kNoCallChain = 18;
constexpr uint16_t kEmptyLine = 19;  // the placeholder of no text: what stays after the program's end
constexpr uint16_t kLineWidth = 60;
constexpr char kMarker = char(0x82);

// The Java form draws from calls, a copy taken at the last Rebuild; the native form reads CallList
// afresh and leaves calls empty. The two status values serve the native header alone.
struct CwState {
  JavaSource source;
  NativeHost host;
  std::vector<JavaCall> calls;
  int stopStatus = 0;
  uint16_t chainStatus = 0;
};
CwState cw;

// Both callbacks must be set, and active is asked anew each time, so the view can change form from
// one call to the next.
bool CwJava() { return cw.source.active && cw.source.chain && cw.source.active(); }

void CwPut(ViewRec& v, const std::string& text, uint16_t width) {
  ViewOut::PutPadded(v.output, 0xFFFF, text.c_str(), false, static_cast<uint16_t>(width));
}

// The list index of call n (1 the innermost); 0 when the list has no such call.
uint16_t CwIndex(uint16_t n) {
  const uint16_t first = CallList::FirstIndex();
  // The calls fill the end of the list, from FirstIndex, the innermost, up to kEntries; a first
  // index above kEntries means an empty list. If kEntries were 100 and FirstIndex 98, calls 1 to 3
  // would be entries 98 to 100 and call 4 would give 0.
  if (n < 1 || first > CallList::kEntries || n > CallList::kEntries - first + 1) return 0;
  return uint16_t(first + n - 1);
}

std::string CwProcText(uint16_t index) {
  // Twenty characters and the ending zero. A name that is empty or all blanks counts as no name
  // for CwBody and NativeLine.
  char name[21] = {};
  CallList::GetName(index, 20, name);
  return name;
}

std::string CwModuleText(uint16_t index) {
  uint32_t module = 0;
  CallList::GetModule(index, &module);
  const ModTable::SymModuleRec* m = ModTable::Get(uint16_t(module & 0xFFFF));
  if (!m) return {};
  // the module's name without the folder its compilation named
  return m->name.substr(m->name.find_last_of("/\\") + 1, 20);
}

void CwHeader(ViewRec& v) {
  if (!v.contentShown) return;
  if (CwJava()) {
    const std::string text = " method               class                          pc";
    CwPut(v, text, uint16_t(text.size()));
    return;
  }
  if (!dbg::ProgramLoaded) return;
  const std::string text = StatusText(cw.stopStatus, cw.chainStatus);
  CwPut(v, text, uint16_t(text.size()));
}

void CwJavaBody(ViewRec& v) {
  // The lines may outnumber the calls after SetJavaSource cleared them, so the line is checked
  // against the copy.
  if (v.drawLine < 1 || v.drawLine > cw.calls.size()) return;
  const JavaCall& c = cw.calls[v.drawLine - 1];
  if (c.method.empty()) return;
  CwPut(v, c.method, 20);
  ViewOut::PutChar(v.output, ' ');
  CwPut(v, c.className, 30);
  ViewOut::PutChar(v.output, ' ');
  ViewOut::PutAddr(v.output, dbg::MakeAddr(dbg::AddrFlat, 0, c.codeAddress), 8);
}

void CwBody(ViewRec& v) {
  if (CwJava()) return CwJavaBody(v);
  const uint16_t index = CwIndex(v.drawLine);
  if (!dbg::ProgramLoaded || !index) return;
  const std::string proc = CwProcText(index);
  // A call without a name is shown by its code address instead, and then no module is named.
  if (proc.find_first_not_of(' ') != std::string::npos) {
    CwPut(v, proc, 20);
    ViewOut::PutChar(v.output, ' ');
    CwPut(v, CwModuleText(index), 30);
    return;
  }
  dbg::TargetAddrRec code;
  CallList::GetCodeAddr(index, &code);
  ViewOut::PutString(v.output, 0xFFFF, "PROCEDURE AT ");
  ViewOut::PutAddr(v.output, code, 0);
}

void CwNativeRebuild(ViewRec& view) {
  if (!dbg::ProgramLoaded) {
    ViewMgr::Freeze(&view, kNoCallChain);
    return;
  }
  ViewMgr::Thaw(&view);
  // The lines are counted only while the content is shown; a view still on its placeholder keeps
  // its line count and current line.
  if (view.contentShown) {
    view.lineCount = NativeCount();
    view.currentLine = 1;
    // A new stop shows the innermost call's data and source again.
    if (view.lineCount) DataWin::SelectCall(1);
    // a list that kept its calls since the last look needs no repaint
    view.dirty = CallList::ChangedSinceBuild(true) ? 0 : 1;
  }
}

// The current call view's current call: its list index (0 without a program or a call).
uint16_t CwCurrentIndex(uint16_t* n) {
  if (!dbg::ProgramLoaded) return 0;
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || v->kind != 4) {
    const auto& views = ViewKinds::Views(4);
    v = views.empty() ? nullptr : views.front();
  }
  // Without a call view the innermost call is taken. The number is written even when the list has
  // no such call, so callers go by the returned index; n may be null.
  const uint16_t line = v ? v->currentLine : 1;
  if (n) *n = line;
  return CwIndex(line);
}

// The current call view's current Java call: its index in the calls shown (false without one).
bool CwJavaCurrent(size_t* i) {
  if (!CwJava()) return false;
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || v->kind != 4) {
    const auto& views = ViewKinds::Views(4);
    v = views.empty() ? nullptr : views.front();
  }
  const uint16_t line = v ? v->currentLine : 1;
  // The range is that of the calls last drawn, which is empty while the program runs. Lines count
  // from 1, the index given out from 0.
  if (line < 1 || line > cw.calls.size()) return false;
  *i = size_t(line - 1);
  return true;
}

bool CwJavaSource() {
  size_t i = 0;
  return CwJavaCurrent(&i) && cw.source.showSource && cw.source.showSource(i);
}

bool CwJavaData() {
  size_t i = 0;
  // The refresh below is reached only when the host could show the data; a refusal leaves the data
  // view as it was.
  if (!CwJavaCurrent(&i) || !cw.source.showData || !cw.source.showData(i)) return false;
  ViewMgr::RefreshKinds(1u << 5);
  return true;
}

void CwSend(unsigned id) {
  if (cw.host.sendCommand) cw.host.sendCommand(id);
}

bool CwOpenSource(uint16_t index, uint16_t n) {
  dbg::TargetAddrRec code;
  CallList::GetCodeAddr(index, &code);
  // The second argument tells the host whether this is an outer call (n above 1) or the innermost
  // one.
  return cw.host.showSource && cw.host.showSource(code, n > 1);
}

// The views of a set of kinds follow call n: the data view's call, the assembly address.
void CwUpdateKinds(uint16_t index, uint16_t n, uint32_t kinds) {
  // Bit k of the mask stands for view kind k. The call and the address are set before
  // RefreshKinds, so the views redraw with the new ones. Other kinds are just refreshed: the mask
  // of ShowSource (6, 8, 10) moves the assembly address but leaves the data view's call alone.
  if (kinds & (1u << 5)) DataWin::SelectCall(n);
  if (kinds & (1u << 8)) {
    dbg::TargetAddrRec code;
    CallList::GetCodeAddr(index, &code);
    AsmWin::SetAddress(code);
  }
  ViewMgr::RefreshKinds(kinds);
}

}  // namespace

void SetJavaSource(JavaSource source) {
  cw.source = std::move(source);
  // The old calls belong to the former source, and their indexes would be passed to the new one's
  // callbacks.
  cw.calls.clear();
}
void SetNativeHost(NativeHost host) { cw.host = std::move(host); }
void SetStopStatus(int status) { cw.stopStatus = status; }
void SetChainStatus(uint16_t code) { cw.chainStatus = code; }

std::string StatusText(int status, uint16_t chainStatus) {
  std::string text = "Status: ";
  // The reason table is asked only for 0 to 48; other values get the fixed text.
  text += status >= 0 && status <= 48 ? ViewMgr::StopReasonText(status) : "error in status";
  // Other codes add nothing, and neither does an empty table entry. Code 8, for example, appends
  // entry 4 after a comma.
  if (chainStatus >= 7 && chainStatus <= 10) {
    // the build errors 7 to 10 are the message table's entries 3 to 6
    char message[32] = {};
    DbgText::GetMessage(chainStatus - 4, 31, message);
    if (message[0]) text += std::string(", ") + message;
  }
  return text;
}

const std::vector<JavaCall>& Calls() { return cw.calls; }

uint16_t NativeCount() {
  if (!dbg::ProgramLoaded) return 0;
  const uint16_t first = CallList::FirstIndex();
  // Both ends are included, so a first index equal to kEntries is one call, not none.
  return first > CallList::kEntries ? 0 : uint16_t(CallList::kEntries - first + 1);
}

std::string NativeLine(uint16_t n) {
  const uint16_t index = CwIndex(n);
  if (!dbg::ProgramLoaded || !index) return {};
  std::string proc = CwProcText(index);
  if (proc.find_first_not_of(' ') == std::string::npos) {
    dbg::TargetAddrRec code;
    CallList::GetCodeAddr(index, &code);
    char text[32];
    // Eight hex digits make this 21 characters, well within the buffer.
    std::snprintf(text, sizeof text, "PROCEDURE AT %08X", code.offset);
    return text;
  }
  return proc;
}

// Searches outward from the innermost call and returns the first match, so of a recursive
// procedure's calls on one line the innermost wins. The result is a call number from 1; 0 means
// none.
uint16_t CallOnLine(uint16_t module, uint16_t file, uint16_t line) {
  const uint16_t count = NativeCount();
  for (uint16_t n = 1; n <= count && line; ++n) {
    const uint16_t index = CwIndex(n);
    uint32_t m = 0;
    CallList::GetModule(index, &m);
    uint16_t f = 0, l = 0, column = 0;
    CallList::GetSourcePos(index, &f, &l, &column);
    // File 0 on either side means the file is not known; then module and line decide alone.
    if (uint16_t(m & 0xFFFF) == module && l == line && (f == file || !f || !file)) return n;
  }
  return 0;
}

void Setup(ViewRec& view) {
  DbgViews::ListLayout(view, kLineWidth);
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = CwHeader;
  // The execution marker stands at the innermost call, where the program stopped.
  view.outputs.slot[ViewOutputTable::Marker] = [](ViewRec& v) {
    const bool calls = CwJava() ? !cw.calls.empty() : NativeCount() > 0;
    ViewOut::PutChar(v.output, v.drawLine == 1 && calls ? kMarker : ' ');
  };
  // The breakpoint column before it (native calls only: a Java call's line has none).
  view.outputs.slot[ViewOutputTable::PartB] = [](ViewRec& v) {
    if (CwJava()) return;
    char c = ' ';
    if (const uint16_t index = CwIndex(v.drawLine)) {
      uint32_t module = 0;
      uint16_t proc = 0;
      CallList::GetModule(index, &module);
      CallList::GetProc(index, &proc);
      // Being the current line is passed along because CallMarker leaves that line blank. The
      // execution address lets it tell whether the program stands at the breakpoint hit last.
      c = BptWin::CallMarker(v.drawLine, v.drawLine == v.currentLine, uint16_t(module & 0xFFFF), proc,
                             AsmWin::ExecAddress().offset);
    }
    ViewOut::PutChar(v.output, c);
  };
  view.outputs.slot[ViewOutputTable::Body] = CwBody;
}

void Rebuild(ViewRec& view) {
  if (!CwJava()) {
    // Keeps Calls() from returning the Java calls of an earlier session in the native form.
    cw.calls.clear();
    CwNativeRebuild(view);
    return;
  }
  // Thawing comes first, and the state then decides whether to freeze again; the other way round
  // would undo the freeze.
  ViewMgr::Thaw(&view);
  JavaChain chain = cw.source.chain();
  // Calls delivered in a state other than stopped are dropped, so the commands cannot act on a
  // chain that is no longer current.
  cw.calls = chain.state == JavaState::Stopped ? std::move(chain.calls) : std::vector<JavaCall>{};
  if (chain.state == JavaState::Running) ViewMgr::Freeze(&view, kNoCallChain);
  if (chain.state == JavaState::Ended) ViewMgr::Freeze(&view, kEmptyLine);
  if (view.contentShown) view.lineCount = uint16_t(cw.calls.size());
  view.currentLine = 1;
  view.dirty = 1;
}

void ShowSource() {
  if (CwJava()) {
    CwJavaSource();
    return;
  }
  uint16_t n = 0;
  // Index 0 means no program or no such call, and the command then does nothing, not even write
  // its message.
  if (const uint16_t index = CwCurrentIndex(&n)) {
    Kernel::WriteMsgNum(42, n);
    CwOpenSource(index, n);
    CwUpdateKinds(index, n, 1u << 6 | 1u << 8 | 1u << 10);
  }
}

void ShowData() {
  if (CwJava()) {
    CwJavaData();
    return;
  }
  uint16_t n = 0;
  if (const uint16_t index = CwCurrentIndex(&n)) {
    Kernel::WriteMsgNum(43, n);
    // Selects the call in the data view through bit 5, so this must come before the command that
    // is sent next.
    CwUpdateKinds(index, n, 1u << 5 | 1u << 7);
    CwSend(208);
  }
}

void ShowFunctions() {
  if (CwJava()) return;
  uint16_t n = 0;
  if (const uint16_t index = CwCurrentIndex(&n)) {
    uint32_t module = 0;
    CallList::GetModule(index, &module);
    // Set before the refresh, so that the views of kind 10 redraw with the call's module as the
    // current one.
    ModTable::SetCurrentModule(uint16_t(module & 0xFFFF));
    ViewMgr::RefreshKinds(1u << 10);
    CwSend(217);
  }
}

void ShowAll() {
  if (CwJava()) {
    // The two halves are independent: the data is still shown when the host has no source for the
    // call.
    CwJavaSource();
    CwJavaData();
    return;
  }
  uint16_t n = 0;
  if (const uint16_t index = CwCurrentIndex(&n)) {
    Kernel::WriteMsgNum(41, n);
    CwOpenSource(index, n);
    uint32_t module = 0;
    CallList::GetModule(index, &module);
    ModTable::SetCurrentModule(uint16_t(module & 0xFFFF));
    // Covers the kinds of ShowSource and ShowData together, but sends no command to the host,
    // unlike ShowData.
    CwUpdateKinds(index, n, 1u << 5 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 10);
  }
}

void ShowAssembly() {
  if (CwJava()) return;
  uint16_t n = 0;
  if (const uint16_t index = CwCurrentIndex(&n)) {
    Kernel::WriteMsgNum(40, n);
    CwUpdateKinds(index, n, 1u << 8);
    CwSend(205);
  }
}

void ShowCodeAddress() {
  if (CwJava()) {
    size_t i = 0;
    if (CwJavaCurrent(&i)) ViewMgr::RequestShowAddr(dbg::MakeAddr(dbg::AddrFlat, 0, cw.calls[i].codeAddress));
    return;
  }
  uint16_t n = 0;
  if (const uint16_t index = CwCurrentIndex(&n)) {
    Kernel::WriteMsgNum(178, n);
    dbg::TargetAddrRec code;
    CallList::GetCodeAddr(index, &code);
    ViewMgr::RequestShowAddr(code);
  }
}

void ShowMemory() {
  if (CwJava()) return;
  // The call's number is not needed, as no message is written. The memory view is given the frame
  // address, not the code address.
  if (const uint16_t index = CwCurrentIndex(nullptr)) {
    dbg::TargetAddrRec frame;
    CallList::GetFrameAddr(index, &frame);
    MemWin::SetAddress(frame);
    ViewMgr::RefreshKinds(1u << 7);
    CwSend(212);
  }
}
}  // namespace CallWin
