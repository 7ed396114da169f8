// The procedure view (procwin.h).
#include "procwin.h"

#include <cctype>
#include <cstdio>

#include "asmwin.h"
#include "bptwin.h"
#include "callwin.h"
#include "datawin.h"
#include "dbg/kernel.h"
#include "dbg/session.h"
#include "viewhost.h"
#include "memwin.h"
#include "prompt.h"
#include "sym/calllist.h"
#include "sym/modtable.h"

namespace ProcWin {
namespace {
// The sum of the column widths PwBody writes: 25 + 10 + 10 + 2 + 16 = 63.
constexpr uint16_t kLineWidth = 63;
constexpr uint16_t kEmptyList = 19;
constexpr int kNoteModuleNotFound = 7, kNoteFunctionNotFound = 12, kErrorNotInChain = 62, kNoteNotLoaded = 79;
constexpr int kPromptModule = 0, kPromptFunction = 1;

struct PwState {
  Host host;
  bool currentOnly = false;
  // The module listed in the current-module form, 0 for none. Entry reads lines from this and not
  // from the table's current module, so the list changes only when Rebuild does.
  uint16_t remembered = 0;
  // The line count after the last rebuild, by which the next one judges whether the full list
  // changed.
  uint16_t lastCount = 0;
  std::string findText[2];  // function, module
  // Indexed like findText by the find's kind minus 1, so function and module searches each keep
  // their own place.
  uint16_t occurrences[2] = {};
  int lastFind = 0;  // 0 none, 1 function, 2 module
  // Set only while ShowAll runs; PwLog and PwSend stay silent meanwhile.
  bool showAll = false;
};
PwState pw;

// The module the current-module form lists: the one the views are set to, else the one the
// program stands in.
uint16_t PwCurrentModule() {
  if (const uint16_t m = ModTable::CurrentModule()) return m;
  const uint16_t first = CallList::FirstIndex();
  // A first index past kEntries means the call list is empty, so there is no module to take from
  // it.
  if (!dbg::ProgramLoaded || first > CallList::kEntries) return 0;
  uint32_t module = 0;
  CallList::GetModule(first, &module);
  return uint16_t(module & 0xFFFF);
}

uint16_t PwTotal() {
  // Summed in 32 bits so that many modules cannot wrap the total, then capped: 40000 procedures
  // give 32767 lines.
  uint32_t total = 0;
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) total += ModTable::GetProcCount(m);
  return uint16_t(total > 32767 ? 32767 : total);
}

std::string PwFileName(uint16_t module) {
  const ModTable::SymModuleRec* m = ModTable::Get(module);
  if (!m) return {};
  return m->name.substr(m->name.find_last_of("/\\\\") + 1);
}

void PwPut(ViewRec& v, const std::string& text, uint16_t width) {
  ViewOut::PutPadded(v.output, 0xFFFF, text.c_str(), false, width);
}

// The call of the call chain that runs the procedure (1 the innermost), 0 none.
uint16_t PwCallOf(uint16_t module, uint16_t proc) {
  // The used entries end at kEntries, so the call number counts from the first used one: with
  // first at 5, a match at 6 is call 2. For a recursive procedure the innermost call is returned.
  const uint16_t first = CallList::FirstIndex();
  for (uint16_t i = first; i <= CallList::kEntries && dbg::ProgramLoaded; ++i) {
    uint32_t m = 0;
    uint16_t p = 0;
    CallList::GetModule(i, &m);
    CallList::GetProc(i, &p);
    if (uint16_t(m & 0xFFFF) == module && p == proc) return uint16_t(i - first + 1);
  }
  return 0;
}

void PwHeader(ViewRec& v) {
  if (!v.contentShown) return;
  const std::string text = "      Procedure            Module     Address     Type";
  PwPut(v, text, uint16_t(text.size()));
}

void PwMarker(ViewRec& v) {
  uint16_t module = 0, proc = 0;
  const bool called = Entry(v.drawLine, &module, &proc) && PwCallOf(module, proc) != 0;
  ViewOut::PutChar(v.output, called ? char(0x82) : ' ');
}

// The breakpoint column before the marker.
void PwBreakMarker(ViewRec& v) {
  uint16_t module = 0, proc = 0;
  const bool listed = Entry(v.drawLine, &module, &proc);
  ViewOut::PutChar(v.output, listed ? BptWin::ProcedureMarker(module, proc, AsmWin::ExecAddress().offset) : ' ');
}

// The address column is filled with blanks when no program is loaded, which keeps the type column
// in place.
void PwBody(ViewRec& v) {
  uint16_t module = 0, proc = 0;
  if (!Entry(v.drawLine, &module, &proc)) return;
  PwPut(v, ShownName(ModTable::GetProcName(module, proc)), 25);
  PwPut(v, PwFileName(module).substr(0, 10), 10);
  if (dbg::ProgramLoaded) ViewOut::PutAddr(v.output, ModTable::GetProcStart(module, proc), 10);
  else ViewOut::PutPadded(v.output, 0xFFFF, "", false, 10);
  ViewOut::PutString(v.output, 0xFFFF, "  ");
  PwPut(v, CallingForm(ModTable::GetProcKind(module, proc)), 16);
}

// The current procedure view's current procedure; false (and message 79 when `loaded` is asked
// for) without one.
bool PwCurrent(uint16_t* line, uint16_t* module, uint16_t* proc, bool needProgram) {
  if (needProgram && !dbg::ProgramLoaded) {
    ViewMgr::RequestUpdate(false, kNoteNotLoaded);
    return false;
  }
  ViewRec* v = ViewKinds::CurrentView();
  // A procedure view that is not current still serves: the first one of the kind is used.
  if (!v || v->kind != 10) {
    const auto& views = ViewKinds::Views(10);
    v = views.empty() ? nullptr : views.front();
  }
  if (!v) return false;
  *line = v->currentLine;
  // Entry leaves module and proc untouched when it fails, so callers must test the result before
  // using them.
  return Entry(*line, module, proc);
}

void PwLog(int name, uint16_t line) {
  if (!pw.showAll) Kernel::WriteMsgNum(name, line);
}

void PwSend(unsigned id) {
  if (!pw.showAll && pw.host.sendCommand) pw.host.sendCommand(id);
}

// Kind 1 searches function names and kind 2 module names. Only the module search insists on a
// loaded program here.
void PwFind(int kind, bool repeat) {
  const bool byModule = kind == 2;
  if (byModule && !dbg::ProgramLoaded) {
    ViewMgr::RequestUpdate(false, kNoteNotLoaded);
    return;
  }
  // The last text is what the prompt starts from and what a repeat searches for.
  std::string text = pw.findText[kind - 1];
  pw.lastFind = kind;
  if (!repeat) {
    bool accepted = false;
    Prompt::AskText(byModule ? kPromptModule : kPromptFunction, &accepted, 80, &text);
    if (!accepted) return;
  }
  Kernel::WriteMsg(byModule ? 176 : 162);
  uint16_t& count = pw.occurrences[kind - 1];
  // The same text again, typed or repeated, goes on to the next match; a different text starts at
  // the first.
  if (text == pw.findText[kind - 1] && count) ++count;
  else pw.findText[kind - 1] = text, count = 1;
  const uint16_t line = Find(text, byModule, count);
  if (!line) {
    ViewMgr::RequestUpdate(false, byModule ? kNoteModuleNotFound : kNoteFunctionNotFound);
    return;
  }
  const auto& views = ViewKinds::Views(10);
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || v->kind != 10) v = views.empty() ? nullptr : views.front();
  if (v) ViewMgr::SetViewLine(v, line);
}
}  // namespace

void SetHost(Host host) { pw.host = std::move(host); }

// The second blank after "_far" lines its calling convention up with those after "_near". A kind
// not listed gives an empty column.
const char* CallingForm(uint8_t kind) {
  switch (kind) {
    case 0: return "far";
    case 1: return "near";
    case 3: return "external";
    case 6: return "_far  _cdecl";
    case 7: return "_near _cdecl";
    case 8: return "_far  _pascal";
    case 9: return "_near _pascal";
    case 10: return "_far  _fastcall";
    case 11: return "_near _fastcall";
    case 17: return "_interrupt";
    default: return "";
  }
}

// Fits PwBody's 25-character column: a name of 22 or more characters becomes its first 21 plus
// "... ", which is 25. A 21-character name stays whole.
std::string ShownName(const std::string& name) { return name.size() >= 22 ? name.substr(0, 21) + "... " : name; }

// Case is ignored, '?' stands for one character and '*' accepts whatever is left, so nothing after
// a '*' is compared: "ma*x" matches "main". Without a '*' the lengths must agree: "ma" does not
// match "main". The module view's finds use these rules too.
bool Matches(const std::string& pattern, const std::string& name) {
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    // Tested before the name's length, so that "main*" also matches "main" itself.
    if (pattern[i] == '*') return true;
    if (i >= name.size()) return false;
    // The casts are needed because toupper is undefined for negative values, which a plain char
    // above 127 may have.
    if (pattern[i] != '?' && std::toupper(static_cast<unsigned char>(pattern[i])) !=
                                 std::toupper(static_cast<unsigned char>(name[i])))
      return false;
  }
  return i == name.size();
}

// Turns a line, counted from 1, into a module and a procedure counted from 0. False means the line
// lies outside the list.
bool Entry(uint16_t line, uint16_t* module, uint16_t* proc) {
  if (line < 1) return false;
  if (pw.currentOnly) {
    const uint16_t m = pw.remembered;
    if (!m || line > ModTable::GetProcCount(m)) return false;
    *module = m;
    *proc = uint16_t(line - 1);
    return true;
  }
  uint32_t n = line;
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
    const uint16_t count = ModTable::GetProcCount(m);
    if (n <= count) {
      *module = m;
      *proc = uint16_t(n - 1);
      return true;
    }
    n -= count;
  }
  return false;
}

// Walks the listed lines until Entry fails, so in the current-module form only that module is
// searched. A module search also counts lines: a matching module with three procedures yields
// three occurrences.
uint16_t Find(const std::string& pattern, bool byModule, uint16_t occurrence) {
  uint16_t seen = 0;
  uint16_t module = 0, proc = 0;
  for (uint16_t line = 1; Entry(line, &module, &proc); ++line) {
    std::string name = byModule ? PwFileName(module) : ModTable::GetProcName(module, proc);
    // a module's name matches without its extension too
    const size_t dot = name.rfind('.');
    const bool match = Matches(pattern, name) || (byModule && dot != std::string::npos && Matches(pattern, name.substr(0, dot)));
    if (match && ++seen == occurrence) return line;
  }
  return 0;
}

void Setup(ViewRec& view) {
  DbgViews::ListLayout(view, kLineWidth);
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = PwHeader;
  view.outputs.slot[ViewOutputTable::PartB] = PwBreakMarker;
  view.outputs.slot[ViewOutputTable::Marker] = PwMarker;
  view.outputs.slot[ViewOutputTable::Body] = PwBody;
  // The find state starts afresh with a new view, while the list form chosen by the user and the
  // host are kept.
  pw.findText[0].clear();
  pw.findText[1].clear();
  pw.occurrences[0] = pw.occurrences[1] = 0;
  pw.lastFind = 0;
  pw.showAll = false;
}

// The current-module form rebuilds only when the module changes; the full form compares totals.
// Both leave lineCount agreeing with what Entry can resolve.
void Rebuild(ViewRec& view) {
  if (pw.currentOnly) {
    const uint16_t m = PwCurrentModule();
    if (!m || m > ModTable::LastModule()) {
      ViewMgr::Freeze(&view, kEmptyList);
      view.lineCount = 0;
      // With 0 remembered, Entry finds no line, and the next valid module counts as a change.
      pw.remembered = 0;
    } else if (m == pw.remembered) {
      // The same module is still listed, so the request for a full redraw is withdrawn and the
      // current line stays.
      view.dirty &= ~1u;
    } else {
      ViewMgr::Thaw(&view);
      pw.remembered = m;
      view.currentLine = 1;
      view.lineCount = ModTable::GetProcCount(m);
      view.dirty |= 1u;
    }
  } else {
    ViewMgr::Thaw(&view);
    view.lineCount = PwTotal();
    // With an unchanged, nonzero total the assignment replaces the pending marks by bit 4 alone;
    // otherwise the full redraw bit is added to them.
    if (view.lineCount == pw.lastCount && view.lineCount) view.dirty = 1u << 4;
    else view.dirty |= 1u;
    if (view.currentLine < 1 || view.currentLine > view.lineCount) view.currentLine = 1;
    // Forgetting the module makes a later switch to the current-module form build its list again.
    pw.remembered = 0;
  }
  pw.lastCount = view.lineCount;
}

void FindFunction() { PwFind(1, false); }
void FindModule() { PwFind(2, false); }
void FindNext() {
  // Repeating needs a loaded program for both kinds, although a first function search does not.
  if (!dbg::ProgramLoaded) {
    ViewMgr::RequestUpdate(false, kNoteNotLoaded);
    return;
  }
  if (pw.lastFind) PwFind(pw.lastFind, true);
}

void ShowSource() {
  uint16_t line = 0, module = 0, proc = 0;
  if (!PwCurrent(&line, &module, &proc, false)) return;
  PwLog(157, line);
  // Making the procedure's module current also decides what the current-module form lists at its
  // next rebuild.
  ModTable::SetCurrentModule(module);
  if (pw.host.showSource) pw.host.showSource(ModTable::GetProcStart(module, proc));
}

void ShowLocalData() {
  uint16_t line = 0, module = 0, proc = 0;
  if (!PwCurrent(&line, &module, &proc, true)) return;
  PwLog(158, line);
  // Local data needs a frame, so the procedure must be in the call chain. The number found counts
  // from the innermost call.
  const uint16_t call = PwCallOf(module, proc);
  if (!call) {
    // Within Show All a procedure without a frame shows its module's global data instead.
    if (pw.showAll) {
      DataWin::SelectGlobals(module);
      ViewMgr::RefreshKinds(1u << 5);
    } else {
      ViewMgr::RequestUpdate(true, kErrorNotInChain);
    }
    return;
  }
  DataWin::SelectCall(call);
  ViewMgr::RefreshKinds(1u << 5);
  PwSend(208);
}

void ShowGlobalData() {
  uint16_t line = 0, module = 0, proc = 0;
  if (!PwCurrent(&line, &module, &proc, true)) return;
  PwLog(159, line);
  DataWin::SelectGlobals(module);
  ViewMgr::RefreshKinds(1u << 5);
  PwSend(208);
}

void ShowAssembly() {
  uint16_t line = 0, module = 0, proc = 0;
  if (!PwCurrent(&line, &module, &proc, true)) return;
  PwLog(160, line);
  AsmWin::SetAddress(ModTable::GetProcStart(module, proc));
  ViewMgr::RefreshKinds(1u << 8);
  PwSend(205);
}

void ShowAll() {
  uint16_t line = 0, module = 0, proc = 0;
  if (!PwCurrent(&line, &module, &proc, false)) return;
  Kernel::WriteMsgNum(161, line);
  // Silences the messages and window commands of the steps below, which message 161 stands for. It
  // must be cleared before returning, or the later commands would stay silent as well.
  pw.showAll = true;
  ShowSource();
  // Source can be shown without a program, but the other two would only raise the not-loaded note.
  if (dbg::ProgramLoaded) {
    ShowLocalData();
    ShowAssembly();
  }
  pw.showAll = false;
}

void ShowMemory() {
  uint16_t line = 0, module = 0, proc = 0;
  if (!PwCurrent(&line, &module, &proc, true)) return;
  MemWin::SetAddress(ModTable::GetProcStart(module, proc));
  ViewMgr::RefreshKinds(1u << 7);
  PwSend(212);
}

void CurrentModuleOnly() {
  Kernel::WriteMsg(186);
  if (pw.currentOnly) return;
  pw.currentOnly = true;
  // Clearing the remembered module makes Rebuild take the unchanged module as new; otherwise it
  // would withdraw the redraw and keep the full list's lines.
  pw.remembered = 0;
  ViewMgr::RefreshKinds(1u << 10);
}

void AllModules() {
  Kernel::WriteMsg(187);
  if (!pw.currentOnly) return;
  pw.currentOnly = false;
  ViewMgr::RefreshKinds(1u << 10);
}

bool CurrentModuleMode() { return pw.currentOnly; }
namespace {
// The procedure, breakpoint, call, module, assembly and source views show the breakpoints anew.
void PwBreakpointsChanged(int bit) {
  // Only the first procedure view gets the caller's bit: 9 after a change at one procedure, 10
  // after a change to many.
  if (const auto& views = ViewKinds::Views(10); !views.empty()) ViewMgr::MarkDirty(views.front(), bit);
  for (int kind : {14, 4, 6, 8, 3}) ViewMgr::MarkKindDirty(kind, 10);
  ViewMgr::RefreshKinds(1u << 14 | 1u << 10 | 1u << 8);
}

// Breakpoints are kept by offset, so only the offset of the start address goes into the record.
// False means none was set.
bool PwSetAtStart(uint16_t module, uint16_t proc) {
  Breakpoints::BreakRec r;
  r.module = module;
  r.address = ModTable::GetProcStart(module, proc).offset;
  return Breakpoints::SetCode(r);
}
}  // namespace

void SetBreakpoint() {
  uint16_t line = 0, module = 0, proc = 0;
  if (!PwCurrent(&line, &module, &proc, true)) return;
  Kernel::WriteMsgNum(163, line);
  // The views are updated only if Details reports true.
  if (BptWin::Details(ModTable::GetProcStart(module, proc).offset)) PwBreakpointsChanged(9);
}

void ToggleBreakpoint() {
  uint16_t line = 0, module = 0, proc = 0;
  if (!PwCurrent(&line, &module, &proc, true)) return;
  Kernel::WriteMsgNum(164, line);
  // Removal is tried first and its failure means there was no breakpoint, so one is set instead.
  // If that fails too, nothing changed and the views are left alone.
  if (!Breakpoints::Remove(ModTable::GetProcStart(module, proc).offset) && !PwSetAtStart(module, proc)) return;
  PwBreakpointsChanged(9);
}

void ClearAllBreakpoints() {
  if (!dbg::ProgramLoaded) return;
  Kernel::WriteMsg(165);
  Breakpoints::DeleteAllCode();
  PwBreakpointsChanged(10);
}

void BreakpointsAtAll(bool on) {
  if (!dbg::ProgramLoaded) return;
  const auto& views = ViewKinds::Views(10);
  // The view's own count limits the work to what is listed, so in the current-module form the
  // other modules are not touched. Without a view the total over the modules is used, and lines
  // Entry rejects are skipped.
  const uint16_t count = views.empty() ? PwTotal() : views.front()->lineCount;
  for (uint16_t n = 1; n <= count; ++n) {
    uint16_t module = 0, proc = 0;
    if (!Entry(n, &module, &proc)) continue;
    if (on) {
      // A procedure that already has a breakpoint at its start keeps it. One that cannot be set
      // does not stop the rest.
      if (!Breakpoints::At(ModTable::GetProcStart(module, proc).offset)) PwSetAtStart(module, proc);
    } else {
      Breakpoints::Remove(ModTable::GetProcStart(module, proc).offset);
    }
  }
  // Updated once after the loop, not for each procedure.
  PwBreakpointsChanged(10);
}

}  // namespace ProcWin
