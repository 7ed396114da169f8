// The breakpoint view (bptwin.h).
#include "bptwin.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "asmwin.h"
#include "dbg/javabpt.h"
#include "dbg/kernel.h"
#include "dbg/numformat.h"
#include "dbg/session.h"
#include "sym/modtable.h"

namespace BptWin {
namespace {
constexpr uint16_t kBwWidth = 120;
constexpr uint16_t kBwEmpty = 19;       // the placeholder of no breakpoints: an empty line
constexpr int kBwNotCode = 60;          // "Not Code breakpoint"
constexpr char kBwLastHit = char(137), kBwOn = char(136), kBwOff = char(138);

// State shared by the whole view: AfterStop writes lastHit, BwBody and BwStopBreakpoint read it.
// The host's callbacks may be unset, so each is tested before it is called. haveLastHit keeps the
// initial 0 from matching a breakpoint at address 0.
struct BwState {
  Host host;
  uint32_t lastHit = 0;
  bool haveLastHit = false;
} bw;

// The result is exactly width characters long, which keeps the columns of a line in place. Cutting
// comes first, so width - t.size() cannot go below zero. A 10-character "[00401000]" at width 12
// with right set gets two blanks before it.
std::string BwFit(const std::string& text, size_t width, bool right = false) {
  std::string t = text.substr(0, width);
  const std::string pad(width - t.size(), ' ');
  return right ? pad + t : t + pad;
}

std::string BwBaseName(const std::string& path) {
  // Both separators count. A path without one is returned whole, and one that ends in a separator
  // gives an empty name.
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The module's file name and, when the address lies in one of its procedures, "." and the
// procedure's name; `found` tells whether a procedure was named.
std::string BwModuleProc(uint16_t module, uint32_t address, bool* found) {
  std::string text = BwBaseName(ModTable::GetFileName(module));
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  ModTable::FindProc(dbg::FlatAddr(address), &index, &proc);
  *found = false;
  // The lookup goes by address alone and may land in another module, so the low 16 bits of index
  // must equal the module asked for. Otherwise a foreign procedure would be put behind this file's
  // name.
  if (proc != ModTable::kNoProc && uint16_t(index & 0xFFFF) == module) {
    const std::string& name = ModTable::GetProcName(module, proc);
    if (!name.empty()) {
      text += "." + name;
      *found = true;
    }
  }
  return text;
}

std::string BwLocation(const Breakpoints::BreakRec& b) {
  if (!b.module) return "unknown module";
  bool found = false;
  std::string text = BwModuleProc(b.module, b.address, &found);
  // A long name becomes 17 characters and "...", 20 in all, so ":1234" still fits the 25 columns
  // LineText gives the location.
  if (text.size() > 17) text = text.substr(0, 17) + "...";
  if (b.line) text += ":" + std::to_string(b.line);
  return text;
}

// The view the command is for: the current view when it is a breakpoint view, else the first.
ViewRec* BwView() {
  ViewRec* current = ViewKinds::CurrentView();
  if (current && current->kind == 14) return current;
  const std::vector<ViewRec*> views = ViewKinds::Views(14);
  return views.empty() ? nullptr : views.front();
}

// The current line's breakpoint and its number; null when there is none.
const Breakpoints::BreakRec* BwCurrent(uint16_t* n) {
  ViewRec* v = BwView();
  const auto& all = Breakpoints::All();
  if (!v || !v->contentShown || v->currentLine < 1 || v->currentLine > all.size()) return nullptr;
  *n = v->currentLine;
  return &all[v->currentLine - 1];
}


void BwHeader(ViewRec& v) {
  if (!v.contentShown) return;
  const std::string text = HeaderText();
  // One less than the length is passed, so the text must not be empty or the value would wrap to
  // 0xFFFF. The header, LineText and PendingLineText have fixed columns and meet this.
  ViewOut::PutString(v.output, uint16_t(text.size() - 1), text.c_str());
}

// Whether the view lists the source breakpoints of the store: no program is loaded, or the one
// loaded is a Java program (whose breakpoints the store holds).
bool BwListsStore() { return !dbg::ProgramLoaded || (bw.host.javaSession && bw.host.javaSession()); }

// The pending entry of the current line (no program loaded); null when there is none.
const JavaBptStore::Entry* BwPending(uint16_t* n) {
  ViewRec* v = BwView();
  if (!BwListsStore() || !v || !v->contentShown || v->currentLine < 1) return nullptr;
  *n = v->currentLine;
  // There is no upper bound test here: a line past the end relies on Nth giving null. The number
  // is already written by then, so it counts only with a non-null result.
  return JavaBptStore::Nth(v->currentLine - 1u);
}

void BwPendingChanged() {
  if (bw.host.pendingChanged) bw.host.pendingChanged();
  ViewMgr::RefreshKinds(1u << 14);
}

// Draws one line, v.drawLine, from the live list rather than from a copy made by Rebuild. The list
// may have shrunk since the lines were counted, so the line is checked again here.
void BwBody(ViewRec& v) {
  if (BwListsStore()) {
    const JavaBptStore::Entry* e = v.contentShown && v.drawLine >= 1 ? JavaBptStore::Nth(v.drawLine - 1u) : nullptr;
    if (!e) return;
    const std::string text = PendingLineText(e->file, e->line);
    ViewOut::PutString(v.output, uint16_t(text.size() - 1), text.c_str());
    return;
  }
  const auto& all = Breakpoints::All();
  if (!v.contentShown || v.drawLine < 1 || v.drawLine > all.size()) return;
  const Breakpoints::BreakRec& b = all[v.drawLine - 1];
  const std::string text = LineText(b, bw.haveLastHit && bw.lastHit == b.address);
  ViewOut::PutString(v.output, uint16_t(text.size() - 1), text.c_str());
}
}  // namespace

std::string DialogLocation(uint16_t module, uint32_t address) {
  bool found = false;
  std::string text = module ? BwModuleProc(module, address, &found) : std::string();
  // Unlike BwLocation, a file name alone is not enough: without a procedure the result is
  // "(unknown)", also for module 0.
  if (!found) return "(unknown)";
  if (text.size() > 32) text = text.substr(0, 32) + "...";
  return text;
}

std::string HeaderText() {
  return "Location                      Address   Count/Limit Act Condition           Action Expr.        Log String";
}

// Columns counted from 0: marks 0 and 1, location 2, address 27, count 40, act 52, condition 56,
// action 76, log text 96, ending at 116 of the 120 wide view. The labels of HeaderText stand over
// these positions, and PendingLineText fills the same widths, so change the three together.
std::string LineText(const Breakpoints::BreakRec& b, bool lastHit) {
  std::string line;
  line += lastHit ? kBwLastHit : ' ';
  line += (b.flags & Breakpoints::kEnabled) ? kBwOn : kBwOff;
  line += BwFit(BwLocation(b), 25);
  char address[32];
  NumFormat::AddrToText(false, dbg::FlatAddr(b.address), 31, address);
  line += BwFit("[" + std::string(address) + "]", 12, true);
  line += ' ';
  std::string count;
  // A limit of 0 or 1 leaves the column blank. Hits 3 of limit 10 give "    3/10", padded to 12.
  // Two ten-digit numbers, the slash and the end byte take 22 of the 24 bytes.
  if (b.limit > 1) {
    char text[24];
    snprintf(text, sizeof text, "%5u/%u", unsigned(b.hits), unsigned(b.limit));
    count = text;
  }
  line += BwFit(count, 12);
  // The letters have fixed places, so a breakpoint that only logs shows " L  ", not "L   ".
  std::string act = "    ";
  if (b.flags & Breakpoints::kBreak) act[0] = 'B';
  if (b.flags & Breakpoints::kLog) act[1] = 'L';
  line += act;
  // Cutting to 18 in a column of 20 leaves two blanks before the next column, however long the
  // text is.
  line += BwFit(b.condition.substr(0, 18), 20);
  // The store keeps no evaluate flag: an action is shown when it has a text.
  line += BwFit(b.action.substr(0, 18), 20);
  line += BwFit((b.flags & Breakpoints::kLog) ? b.logText.substr(0, 18) : std::string(), 20);
  return line;
}

std::string PendingLineText(const std::string& file, int32_t line) {
  std::string text;
  text += ' ';
  text += kBwOn;
  text += BwFit(BwBaseName(file) + ":" + std::to_string(line), 25);
  text += std::string(12, ' ');
  text += ' ';
  text += std::string(12, ' ');
  // A pending entry is drawn as enabled and breaking, with blanks for the address and count and
  // for the three text columns.
  text += "B   ";
  text += std::string(60, ' ');
  return text;
}

void SetHost(Host host) { bw.host = std::move(host); }

// To be called after a change to the loaded program's breakpoints. Kinds are bits in the mask: 14
// is this view and 8 the one ShowAssembly opens. Changes to the store go through BwPendingChanged
// instead, which also tells the host.
void Changed() {
  ViewMgr::RefreshKinds(1u << 14 | 1u << 8);
  ViewMgr::MarkKindDirty(6, 0);
}

void Setup(ViewRec& view) {
  view.lineCount = 0;
  view.currentLine = 1;
  view.width = kBwWidth;
  view.savedWidth = kBwWidth;
  view.hits.savedWidth = kBwWidth;
  view.selStart = 0;
  view.selWidth = kBwWidth;
  view.bodyStart = 0;
  // Rebuild settles the line count and the current line; the two output procedures below then
  // supply the text.
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = BwHeader;
  view.outputs.slot[ViewOutputTable::Body] = BwBody;
}

void Rebuild(ViewRec& view) {
  const size_t listed = BwListsStore() ? JavaBptStore::Count() : Breakpoints::All().size();
  // The view counts lines in 16 bits. Without the limit, 70000 entries would wrap to 4464; with
  // it, the first 65535 are listed.
  const uint16_t count = uint16_t(std::min<size_t>(listed, 0xFFFF));
  if (count == 0) {
    if (view.contentShown)
      ViewMgr::ShowMessage(&view, kBwEmpty);
    else
      view.dirty = 0;
    view.lineCount = 1;
    return;
  }
  const bool wasLast = view.currentLine == view.lineCount;
  if (!view.contentShown) ViewMgr::ShowContent(&view);
  view.lineCount = count;
  // A current line that was the last stays on the last; one line puts it on 1.
  if (wasLast || view.currentLine > count) view.currentLine = count;
  if (count == 1) view.currentLine = 1;
  view.dirty = 1;
}

void AfterStop(uint32_t eip) {
  // A stop elsewhere leaves the earlier address in place. The markers compare it with the
  // execution address, so an old hit marks nothing while the program stands somewhere else.
  if (Breakpoints::At(eip)) {
    bw.lastHit = eip;
    bw.haveLastHit = true;
  }
}

namespace {
constexpr char kBwMarkStop = char(0x89), kBwMarkHolds = char(0x86), kBwMarkBreakpoint = char(0x84),
               kBwMarkStepping = char(0x88);

// The program stands at the breakpoint hit last.
const Breakpoints::BreakRec* BwStopBreakpoint(uint32_t exec) {
  if (!dbg::ProgramLoaded || dbg::JavaSession || !bw.haveLastHit || bw.lastHit != exec) return nullptr;
  // Looked up again because the breakpoint may have been deleted since the stop; then there is no
  // stop mark.
  return Breakpoints::At(exec);
}

bool BwInProc(const Breakpoints::BreakRec& b, uint16_t module, uint16_t proc) {
  if (b.module != module) return false;
  uint16_t found = ModTable::kNoProc;
  ModTable::FindProcInModule(dbg::MakeAddr(dbg::AddrFlat, 0, b.address), module, &found);
  // The second test keeps a breakpoint outside any procedure from matching a caller that itself
  // passes kNoProc.
  return found == proc && proc != ModTable::kNoProc;
}

// Disabled breakpoints count too, since the flags are not looked at. The list is walked on each
// call.
bool BwProcHolds(uint16_t module, uint16_t proc) {
  if (!dbg::ProgramLoaded || dbg::JavaSession) return false;
  for (const Breakpoints::BreakRec& b : Breakpoints::All())
    if (BwInProc(b, module, proc)) return true;
  return false;
}
}  // namespace

char ProcedureMarker(uint16_t module, uint16_t proc, uint32_t exec) {
  const Breakpoints::BreakRec* stop = BwStopBreakpoint(exec);
  // The stop mark goes before the plain one, as the procedure holding the stop breakpoint would
  // qualify for both.
  if (stop && BwInProc(*stop, module, proc)) return kBwMarkStop;
  return BwProcHolds(module, proc) ? kBwMarkBreakpoint : ' ';
}

char CallMarker(int entry, bool currentLine, uint16_t module, uint16_t proc, uint32_t exec) {
  if (currentLine) return ' ';
  // Entries up to 2 get the stop mark without a look at their module or procedure; deeper calls
  // are judged by the breakpoints they hold.
  if (entry <= 2 && BwStopBreakpoint(exec)) return kBwMarkStop;
  return BwProcHolds(module, proc) ? kBwMarkHolds : ' ';
}

char ModuleMarker(uint16_t module, uint32_t exec) {
  if (const Breakpoints::BreakRec* stop = BwStopBreakpoint(exec); stop && stop->module == module) return kBwMarkStop;
  if (!dbg::ProgramLoaded || dbg::JavaSession) return ' ';
  for (const Breakpoints::BreakRec& b : Breakpoints::All())
    if (b.module == module) return kBwMarkHolds;
  return ' ';
}

char SteppingMarker(uint16_t module) {
  return dbg::ProgramLoaded && !dbg::JavaSession && module && ModTable::IsSteppable(module) ? kBwMarkStepping : ' ';
}

void ShowSource() {
  uint16_t n = 0;
  if (const JavaBptStore::Entry* e = BwPending(&n)) {
    Kernel::WriteMsgNum(82, n);
    if (bw.host.showPendingSource) bw.host.showPendingSource(e->file, e->line);
    return;
  }
  const Breakpoints::BreakRec* b = BwCurrent(&n);
  if (!b) return;
  if (!b->line) {
    ViewMgr::RequestUpdate(true, kBwNotCode);
    return;
  }
  Kernel::WriteMsgNum(82, n);
  if (bw.host.showSource) bw.host.showSource(b->address);
}

void ShowAssembly() {
  uint16_t n = 0;
  const Breakpoints::BreakRec* b = BwCurrent(&n);
  if (!b) return;
  Kernel::WriteMsgNum(83, n);
  AsmWin::SetAddress(dbg::FlatAddr(b->address));
  ViewMgr::RefreshKinds(1u << 8);
  if (bw.host.showView) bw.host.showView(8);
}

void Delete() {
  uint16_t n = 0;
  if (const JavaBptStore::Entry* e = BwPending(&n)) {
    // A copy is needed because Remove takes away the entry e points to while its fields are still
    // the arguments.
    const JavaBptStore::Entry gone = *e;
    if (!JavaBptStore::Remove(gone.file, gone.klass, gone.line)) return;
    Kernel::WriteMsgNum(84, n);
    BwPendingChanged();
    return;
  }
  const Breakpoints::BreakRec* b = BwCurrent(&n);
  // The address is passed before the removal, and b is not used after it.
  if (!b || !Breakpoints::Remove(b->address)) return;
  Kernel::WriteMsgNum(84, n);
  Changed();
}

void DeleteAll() {
  if (BwListsStore()) {
    if (!JavaBptStore::Count()) return;
    Kernel::WriteMsg(85);
    JavaBptStore::Clear();
    BwPendingChanged();
    return;
  }
  Kernel::WriteMsg(85);
  Breakpoints::DeleteAllCode();
  Changed();
}

void Enable() {
  uint16_t n = 0;
  const Breakpoints::BreakRec* b = BwCurrent(&n);
  if (!b) return;
  Kernel::WriteMsgNum(181, n);
  // The message is written first, but the views are refreshed only when SetEnabled reports
  // success.
  if (Breakpoints::SetEnabled(b->address, true)) Changed();
}

void Disable() {
  uint16_t n = 0;
  const Breakpoints::BreakRec* b = BwCurrent(&n);
  if (!b) return;
  Kernel::WriteMsgNum(182, n);
  if (Breakpoints::SetEnabled(b->address, false)) Changed();
}

bool Details(uint32_t address) { return dbg::ProgramLoaded && bw.host.details && bw.host.details(address); }

// The message and refresh follow only when the host's details call returns true; a false result
// leaves the views alone.
void SetAt(uint32_t address) {
  if (!dbg::ProgramLoaded || !bw.host.details || !bw.host.details(address)) return;
  Kernel::WriteMsgAddr(144, dbg::FlatAddr(address));
  Changed();
}

bool EditCurrent() {
  uint16_t n = 0;
  const Breakpoints::BreakRec* b = BwCurrent(&n);
  if (!b) return false;
  SetAt(b->address);
  // True means there was a breakpoint to edit, not that the edit was accepted.
  return true;
}

}  // namespace BptWin
