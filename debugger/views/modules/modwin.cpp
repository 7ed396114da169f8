// The module view (modwin.h).
#include "modwin.h"

#include <cctype>

#include "asmwin.h"
#include "datawin.h"
#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "memwin.h"
#include "procwin.h"
#include "prompt.h"
#include "sym/calllist.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "viewhost.h"

namespace ModWin {
namespace {
constexpr uint16_t kLineWidth = 82;
constexpr uint16_t kEmptyList = 19;
constexpr int kNoteModuleNotFound = 7, kNoteFunctionNotFound = 12, kNoteNotLoaded = 79;
constexpr int kPromptModule = 0, kPromptFunction = 31;
constexpr size_t kPatternChars = 25;

// One instance, mw, is shared by the finds, the options and the list rebuild. Setup resets it all
// except the host.
struct MwState {
  Host host;
  std::string pattern;  // the module pattern and its occurrence count
  // The occurrence Find is asked for next; 0 makes the next find of the same text start over at
  // the first match.
  uint16_t patternCount = 0;
  std::string function;  // the function name, the module searched and the occurrence in it
  // Together with functionCount this is where the next function search resumes, so both must
  // change together.
  uint16_t functionModule = 1;
  uint16_t functionCount = 1;
  int lastFind = 0;  // 0 none, 1 function, 2 module
  bool options[3] = {};
  bool newList = false;
  // Rebuild only raises this flag; the project window's list is filled later, when
  // RefillProjectList finds it set.
  bool refill = false;
};
MwState mw;

// The module's record; null outside the list (the table treats an index past it as fatal).
const ModTable::SymModuleRec* MwRec(uint16_t module) {
  return module >= 1 && module <= ModTable::LastModule() ? ModTable::Get(module) : nullptr;
}

// The range test comes first, so IsAbsent is asked only about a module that is in the table.
bool MwLoaded(uint16_t module) { return module >= 1 && module <= ModTable::LastModule() && !ModTable::IsAbsent(module); }

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
// Only the last extension goes: "src\main.c" gives "main" and "a.b.c" gives "a.b".
std::string MwBaseName(const std::string& name) {
  const std::string file = name.substr(name.find_last_of("/\\") + 1);
  return file.substr(0, file.rfind('.'));
}

std::string MwFileName(uint16_t module) {
  const ModTable::SymModuleRec* m = MwRec(module);
  return m ? m->name.substr(m->name.find_last_of("/\\") + 1) : std::string();
}

std::string MwSymbolFile(uint16_t module) {
  const ModTable::SymModuleRec* m = MwRec(module);
  // The zeroed buffer makes the result an empty string for a module outside the list.
  char file[260] = {};
  if (m) SymRead::GetSymbolFileName(uint16_t(m->symbolFile), sizeof file, file);
  return file;
}

// A linear walk over the call list's used entries, FirstIndex() to kEntries inclusive. The module
// number is the low 16 bits of the value that GetModule fills in.
bool MwInCallList(uint16_t module) {
  for (uint16_t i = CallList::FirstIndex(); i <= CallList::kEntries; ++i) {
    uint32_t m = 0;
    CallList::GetModule(i, &m);
    if (uint16_t(m & 0xFFFF) == module) return true;
  }
  return false;
}

void MwPut(ViewRec& v, const std::string& text, uint16_t width) {
  ViewOut::PutPadded(v.output, 0xFFFF, text.c_str(), false, width);
}

// The commands act on the current view if it is a module view (kind 3), else on the first module
// view; null when there is none.
ViewRec* MwView() {
  ViewRec* v = ViewKinds::CurrentView();
  if (v && v->kind == 3) return v;
  const auto& views = ViewKinds::Views(3);
  return views.empty() ? nullptr : views.front();
}

// The module of the view's current line; 0 without one (and note 79 when a program is needed).
uint16_t MwCurrent(bool needProgram) {
  if (needProgram && !dbg::ProgramLoaded) {
    ViewMgr::RequestUpdate(false, kNoteNotLoaded);
    return 0;
  }
  ViewRec* v = MwView();
  const uint16_t n = v ? v->currentLine : 0;
  // The line is checked against the table as it is now, because the view's line count is only
  // brought up to date by Rebuild.
  return n >= 1 && n <= ModTable::LastModule() ? n : 0;
}

void MwSend(unsigned id) {
  if (mw.host.sendCommand) mw.host.sendCommand(id);
}

// Selection 5 is the one MwFindFunction saves and puts back, and one of the two that Rebuild pulls
// back when the list shrinks.
void MwSelectSource(uint16_t module) {
  CurSel::SelEntry e;
  e.kind = 2;
  e.module = module;
  CurSel::SetCurrent(5, e);
}

// The other views moved to module n: the data view (5), the source selection (6) and the
// assembly view (8) of the set; then the set is rebuilt.
void MwUpdateKinds(uint16_t n, uint32_t set) {
  if (!ModTable::LastModule()) return;
  if (set & (1u << 5)) {
    // the module's global data at its first line
    CurSel::SelEntry e;
    e.kind = 2;
    e.value = 1;
    e.module = n;
    CurSel::SetCurrent(4, e);
    DataWin::SelectGlobals(n);
  }
  if (set & (1u << 6)) MwSelectSource(n);
  if (set & (1u << 8)) {
    // An absent module raises the note and loses its assembly bit, so the assembly view keeps its
    // address and is not refreshed; the other kinds in the set still are.
    if (!MwLoaded(n)) {
      ViewMgr::RequestUpdate(false, kNoteNotLoaded);
      set &= ~(1u << 8);
    } else {
      dbg::TargetAddrRec start;
      if (ModTable::GetBaseAddr(n, &start)) AsmWin::SetAddress(start);
    }
  }
  // The refresh comes last so that the views rebuild from the selections and the address set
  // above.
  ViewMgr::RefreshKinds(set);
}

void MwHeader(ViewRec& v) {
  if (!v.contentShown) return;
  const std::string text = StatusText(v.currentLine);
  MwPut(v, text, uint16_t(text.size()));
}

void MwMarker(ViewRec& v) { ViewOut::PutChar(v.output, Marker(v.drawLine)); }

void MwBody(ViewRec& v) {
  const uint16_t n = v.drawLine;
  const ModTable::SymModuleRec* m = MwRec(n);
  if (!m) return;
  // An absent module stands between brackets and a loaded one between blanks, so the columns after
  // them start at the same place either way.
  const bool loaded = MwLoaded(n);
  ViewOut::PutChar(v.output, loaded ? ' ' : '[');
  MwPut(v, MwBaseName(m->name) + " " + KindText(m->language), 260);
  ViewOut::PutChar(v.output, loaded ? ' ' : ']');
  ViewOut::PutChar(v.output, ' ');
  MwPut(v, MwSymbolFile(n), 64);
}

// The prompt takes one character less than kPatternChars, 24. False means the user cancelled, and
// the callers then leave the stored text and counts alone.
bool MwAsk(int prompt, std::string* text) {
  bool accepted = false;
  Prompt::AskText(prompt, &accepted, int(kPatternChars) - 1, text);
  return accepted;
}

// Searches for the stored pattern (repeat) or a prompted one. With modules main.c and mem.c and
// the pattern "m*", the first find gives main.c, the second mem.c, and the third finds nothing,
// sets the count to 0 and shows the note; a fourth starts again at main.c.
void MwFindModule(bool repeat) {
  mw.lastFind = 2;
  std::string text = mw.pattern;
  if (!repeat && !MwAsk(kPromptModule, &text)) return;
  // With a program loaded the extension typed is dropped, so "main.c" searches for "main". Find
  // still matches it, as it also compares names without their extension.
  if (dbg::ProgramLoaded) text = text.substr(0, text.find('.'));
  text = text.substr(0, kPatternChars);
  // Typing the same text again moves on to the next match just as a repeat does; only another text
  // or a count of 0 starts at the first match.
  if (text == mw.pattern && mw.patternCount) ++mw.patternCount;
  else mw.pattern = text, mw.patternCount = 1;
  const uint16_t found = Find(text, mw.patternCount);
  if (!found) {
    mw.patternCount = 0;
    ViewMgr::RequestUpdate(false, kNoteModuleNotFound);
    return;
  }
  if (ViewRec* v = MwView()) ViewMgr::SetViewLine(v, found);
  if (mw.options[kSourceOnModuleFind]) {
    // Without a program the source selection stays as it is, but the source views are refreshed
    // all the same.
    if (dbg::ProgramLoaded) MwSelectSource(found);
    ViewMgr::RefreshKinds(1u << 6);
  }
  if (mw.options[kSelectSourceWindow] && mw.host.activateSource) mw.host.activateSource();
}

// The occurrence-th procedure of the module whose name matches; -1 when none.
int MwProcOf(uint16_t module, const std::string& name, uint16_t occurrence) {
  // Procedures count from 0 and occurrences from 1, which is why "none" has to be -1: 0 is a valid
  // procedure.
  uint16_t seen = 0;
  for (uint16_t p = 0; p < ModTable::GetProcCount(module); ++p)
    if (ProcWin::Matches(name, ModTable::GetProcName(module, p)) && ++seen == occurrence) return p;
  return -1;
}

// Walks the modules from the remembered position. If module 2 alone holds two matches, the first
// find stops there and leaves the count at 2, the next takes the second match and leaves 3, and
// the one after runs off the end, resets to module 1, occurrence 1, and shows the note.
void MwFindFunction(bool repeat) {
  mw.lastFind = 1;
  std::string text = mw.function;
  if (!repeat && !MwAsk(kPromptFunction, &text)) return;
  text = text.substr(0, kPatternChars);
  // Only a changed text moves the search back to the first module; the same text typed again
  // carries on from the last match.
  if (text != mw.function) mw.function = text, mw.functionModule = 1, mw.functionCount = 1;
  // The source selection as it stood before the search. It is put back on both ways out, except
  // when kSourceOnFunctionFind moves it to the found module.
  CurSel::SelEntry saved;
  const bool hadSelection = CurSel::GetCurrent(5, &saved);
  const uint16_t last = ModTable::LastModule();
  // The m >= 1 test also ends the loop if the 16-bit counter wraps to 0 after module 65535.
  for (uint16_t m = mw.functionModule; m >= 1 && m <= last; ++m) {
    // A module that is not loaded is passed over as if it had no match.
    const int proc = MwLoaded(m) ? MwProcOf(m, text, mw.functionCount) : -1;
    if (proc < 0) {
      // The count belongs to one module. Carried into the next one, it would skip that module's
      // first matches.
      mw.functionCount = 1;
      continue;
    }
    mw.functionModule = m;
    ++mw.functionCount;
    if (ViewRec* v = MwView()) ViewMgr::SetViewLine(v, m);
    if (mw.options[kSourceOnFunctionFind]) {
      MwSelectSource(m);
      ViewMgr::RefreshKinds(1u << 6);
      if (mw.host.openSource) mw.host.openSource(m);
      if (mw.options[kSelectSourceWindow] && mw.host.activateSource) mw.host.activateSource();
    } else if (hadSelection) {
      CurSel::SetCurrent(5, saved);
    }
    return;
  }
  mw.functionModule = 1;
  mw.functionCount = 1;
  if (hadSelection) CurSel::SetCurrent(5, saved);
  ViewMgr::RequestUpdate(false, kNoteFunctionNotFound);
}
}  // namespace

// A callback may be left empty: the code here tests each one before calling it.
void SetHost(Host host) { mw.host = std::move(host); }

// Values 0 to 7 index the table; a larger one falls back to "C" instead of reading past the end.
const char* KindText(uint8_t language) {
  static const char* const kinds[] = {"C", "MOD", "ASM", "PAS", "FOR", "BAS", "CPP", "CXX"};
  return language < 8 ? kinds[language] : "C";
}

char Marker(uint16_t module) {
  return dbg::ProgramLoaded && module && ModTable::LastModule() && MwInCallList(module) ? char(0x82) : ' ';
}

// With no project open, a program loaded, run state other than 3 and module src\main.c of language
// 0, the result is "Debugging File:main.c C (Symbols available) ". The file name is cut to 27
// characters, and a module outside the list leaves it empty.
std::string StatusText(uint16_t module) {
  const uint16_t last = ModTable::LastModule();
  std::string text = dbg::ProgramLoaded ? "Debugging " : "Editing ";
  const std::string project = mw.host.projectName ? mw.host.projectName() : std::string();
  if (!project.empty()) text += "Project:" + project + " ";
  text += "File:" + MwFileName(module).substr(0, 27);
  if (project.empty() && dbg::ProgramLoaded && last) {
    const ModTable::SymModuleRec* m = MwRec(module);
    if (m) text += std::string(" ") + KindText(m->language);
  }
  // The run state is tested first, so an ended program shows as ended whether or not symbols are
  // there.
  if (Session::RunState == 3) text += " (Program Ended) ";
  else if (!dbg::ProgramLoaded) text += " (No executable) ";
  else if (last) text += " (Symbols available) ";
  else text += " (No Symbols) ";
  return text;
}

// Modules and occurrences both count from 1, so 0 can stand for "no match". An occurrence of 0
// finds nothing, because seen is raised before it is compared.
uint16_t Find(const std::string& pattern, uint16_t occurrence) {
  uint16_t seen = 0;
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
    const std::string name = MwFileName(m);
    const size_t dot = name.rfind('.');
    // "main" fails against "main.c", since the lengths differ, but matches once the extension is
    // cut. A pattern that fits both forms, such as "*", still counts the module once.
    const bool match = ProcWin::Matches(pattern, name) || (dot != std::string::npos && ProcWin::Matches(pattern, name.substr(0, dot)));
    if (match && ++seen == occurrence) return m;
  }
  return 0;
}

void Setup(ViewRec& view) {
  DbgViews::ListLayout(view, kLineWidth);
  view.bodyStart = 2;
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = MwHeader;
  view.outputs.slot[ViewOutputTable::Marker] = MwMarker;
  view.outputs.slot[ViewOutputTable::Body] = MwBody;
  mw.pattern.clear();
  mw.function.clear();
  mw.patternCount = 0;
  mw.functionModule = 1;
  mw.functionCount = 1;
  mw.lastFind = 0;
  for (bool& o : mw.options) o = false;
  mw.refill = false;
  // The host is left alone here: its callbacks outlast a new view.
  mw.newList = true;
}

// Keeps one line per module, so a line number is also a module index; MwBody, MwCurrent and both
// finds depend on that.
void Rebuild(ViewRec& view) {
  const uint16_t n = ModTable::LastModule();
  if (!n) {
    if (mw.host.clearModuleList) mw.host.clearModuleList();
    if (mw.host.setModuleListRedraw) mw.host.setModuleListRedraw(true);
    // The line count is left as it was, so the next rebuild with modules compares against the list
    // from before it emptied.
    if (view.contentShown) ViewMgr::Freeze(&view, kEmptyList);
    mw.refill = true;
    return;
  }
  ViewMgr::Thaw(&view);
  // An open project without a program takes the short branch below, which changes only the view's
  // lines and leaves the refill flag and the selections alone.
  const bool projectOpen = mw.host.projectName && !mw.host.projectName().empty();
  if (!projectOpen || dbg::ProgramLoaded) {
    if (n >= view.lineCount) {
      if (mw.newList) {
        mw.newList = false;
        view.currentLine = 1;
      } else if (n > view.lineCount) {
        view.currentLine = uint16_t(view.lineCount + 1);
        MwSelectSource(view.currentLine);
      }
      // An equal count refills as well, since the number of modules does not show whether they are
      // the same ones.
      mw.refill = true;
      view.lineCount = n;
    } else {
      // the list shrank: the selection and the selections past the list move to its last module
      view.lineCount = n;
      view.currentLine = n;
      CurSel::SelEntry e;
      for (int selector : {4, 5})
        if (CurSel::GetCurrent(selector, &e) && e.module > n) {
          e.module = n;
          CurSel::SetCurrent(selector, e);
        }
      mw.refill = true;
    }
  } else {
    if (n > view.lineCount) view.currentLine = 1;
    view.lineCount = n;
  }
  // Catches a current line left outside the new list, including 0.
  if (view.currentLine < 1 || view.currentLine > view.lineCount) view.currentLine = 1;
  view.dirty |= 1u;
}

// The second half of Rebuild: it does nothing unless a rebuild asked for it. Redraw is switched
// off while the entries are added and on again afterwards.
void RefillProjectList() {
  if (!mw.refill) return;
  if (mw.host.clearModuleList) mw.host.clearModuleList();
  if (mw.host.setModuleListRedraw) mw.host.setModuleListRedraw(false);
  ModTable::FillProjectModuleList();
  if (mw.host.setModuleListRedraw) mw.host.setModuleListRedraw(true);
  mw.refill = false;
}

bool RefillPending() { return mw.refill; }

void ToggleOption(Option option) {
  // The log numbers follow the order of the Option values, which also index mw.options; a new
  // option needs both a number after 152 and room in that array.
  Kernel::WriteMsg(150 + int(option));
  mw.options[option] = !mw.options[option];
}

bool OptionOn(Option option) { return mw.options[option]; }

void FindModule() {
  Kernel::WriteMsg(36);
  ViewMgr::RefreshKinds(1u << 2);
  MwFindModule(false);
}

void FindFunction() {
  Kernel::WriteMsg(149);
  MwFindFunction(false);
}

// Repeats whichever find ran last without a prompt; before the first find it does nothing.
void FindNext() {
  if (mw.lastFind == 2) MwFindModule(true);
  else if (mw.lastFind == 1) MwFindFunction(true);
}

void ShowSource() {
  // The module is taken before Rebuild, which can move the current line, so the source shown is
  // the one the user stood on.
  const uint16_t n = MwCurrent(false);
  if (!n) return;
  Kernel::WriteMsgNum(29, n);
  if (mw.host.openSource) mw.host.openSource(n);
  if (ViewRec* v = MwView()) Rebuild(*v);
  MwUpdateKinds(n, 1u << 6);
}

void ShowAll() {
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  Kernel::WriteMsgNum(28, n);
  if (mw.host.openSource) mw.host.openSource(n);
  // MwUpdateKinds prepares the data and assembly views; the procedure view (10) is only refreshed.
  MwUpdateKinds(n, (1u << 5) | (1u << 8) | (1u << 10));
}

void ShowGlobalData() {
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  Kernel::WriteMsgNum(30, n);
  MwUpdateKinds(n, 1u << 5);
  MwSend(208);
}

void ShowAssembly() {
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  Kernel::WriteMsgNum(27, n);
  MwUpdateKinds(n, 1u << 8);
  // For an absent module MwUpdateKinds has already shown the note, so the assembly window is not
  // asked for.
  if (MwLoaded(n)) MwSend(205);
}

void ShowCodeAddress() {
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  Kernel::WriteMsgNum(179, n);
  dbg::TargetAddrRec start;
  if (ModTable::GetBaseAddr(n, &start)) ViewMgr::RequestShowAddr(start);
}

void ShowFunctions() {
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  // This must come before the refresh: in its current-module form the procedure view asks the
  // table for the current module when it rebuilds.
  ModTable::SetCurrentModule(n);
  ViewMgr::RefreshKinds(1u << 10);
  MwSend(217);
}

void ShowMemory() {
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  dbg::TargetAddrRec start;
  if (!ModTable::GetBaseAddr(n, &start)) return;
  MemWin::SetAddress(start);
  ViewMgr::RefreshKinds(1u << 7);
  MwSend(212);
}

// Tracing a module lets stepping enter it. The module list keeps its lines (a rebuild would refill
// the project window's list and lose its selection): the host draws the markers again.
void EnableTrace() {
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  Kernel::WriteMsgNum(37, n);
  ModTable::SetSteppable(n, true);
}

void DisableTrace() {
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  Kernel::WriteMsgNum(38, n);
  ModTable::SetSteppable(n, false);
}

void SetAllTraces(bool on) {
  if (!dbg::ProgramLoaded) {
    ViewMgr::RequestUpdate(false, kNoteNotLoaded);
    return;
  }
  Kernel::WriteMsg(on ? 177 : 39);
  for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) ModTable::SetSteppable(m, on);
}

void SetLanguage(uint8_t language) {
  static const int kLog[] = {31, 32, 33, 34, 154, 153};
  // Guards the index into kLog, which has six entries: language 4 logs 154, and 6 or 7 are refused
  // although KindText can show them.
  if (language > 5) return;
  const uint16_t n = MwCurrent(true);
  if (!n) return;
  Kernel::WriteMsgNum(kLog[language], n);
  ModTable::SetLanguage(n, language);
  // Only the affected parts are marked for redraw. The modules are the same, so the list is not
  // rebuilt.
  if (ViewRec* v = MwView()) v->dirty |= (1u << 2) | (1u << 7) | (1u << 3);
  if (ViewRec* d = ViewKinds::CurrentView(); d && d->kind == 5) d->dirty |= (1u << 2) | (1u << 1);
}
}  // namespace ModWin
