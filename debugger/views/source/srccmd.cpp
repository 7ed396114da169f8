// The source windows' debugger commands (srccmd.h).
#include "srccmd.h"

#include <algorithm>
#include <cctype>

#include "asmwin.h"
#include "datawin.h"
#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "memwin.h"
#include "prompt.h"
#include "sym/calllist.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace {
// Notes (the message table).
constexpr int kNoteFileNotFound = 8, kNoteNoStatement = 9, kNoteNotValid = 10, kNoteFunctionNotFound = 12,
              kNoteStringNotFound = 61, kNoteModuleNotLoaded = 76, kNoteUseFindString = 78;
// Prompts.
constexpr int kPromptFunction = 1, kPromptStatement = 4, kPromptLine = 22, kPromptSearch = 30;
// Log entries (the command names).
constexpr int kLogFindFunction = 7, kLogJump = 137, kLogFindLine = 147, kLogFindString = 148, kLogOpenFile = 188;
constexpr size_t kTextHigh = 79;  // the strings keep 80 characters; a line is read to 79

enum class Find { None, Function, Line, String };

struct State {
  SrcCmd::Host host;
  uint16_t cursor = 0;
  std::string search, function;
  uint16_t occurrence = 0;
  uint16_t lastLine = 1;
  Find last = Find::None;
} sc;

void ScNote(int n) { ViewMgr::RequestUpdate(true, n); }

bool ScAskNumber(int prompt, uint16_t* value) {
  if (sc.host.askNumber) return sc.host.askNumber(prompt, value);
  bool accepted = false;
  Prompt::AskNumber(prompt, 0, &accepted, value);
  return accepted;
}

bool ScAskText(int prompt, std::string* text) {
  if (sc.host.askText) return sc.host.askText(prompt, text);
  bool accepted = false;
  Prompt::AskText(prompt, &accepted, int(kTextHigh), text);
  return accepted;
}

bool ScView() { return sc.host.hasView && sc.host.hasView(); }
bool ScLoaded() { return sc.host.programLoaded && sc.host.programLoaded(); }
void ScSend(unsigned id) {
  if (sc.host.sendCommand) sc.host.sendCommand(id);
}

// The cursor line's statement address, after the module check of Show Assembly and Show Code
// Address (the note when the module is not loaded).
bool ScStatement(dbg::TargetAddrRec* a, bool needModule) {
  if (!ScLoaded()) return false;
  if (needModule && !(sc.host.moduleLoaded && sc.host.moduleLoaded())) {
    ScNote(kNoteModuleNotLoaded);
    return false;
  }
  uint16_t n = 0;
  return CursorLine::StatementAddr(&n, a);
}

// A file name without its folder (either slash).
std::string ScBase(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ScUpper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The failure table of a pattern: f[i] the length of the longest proper border of pattern[0..i].
std::vector<size_t> ScFailure(const std::string& p) {
  std::vector<size_t> f(p.size(), 0);
  for (size_t i = 1, k = 0; i < p.size(); ++i) {
    while (k && p[i] != p[k]) k = f[k - 1];
    if (p[i] == p[k]) ++k;
    f[i] = k;
  }
  return f;
}

bool ScMatch(const std::string& text, const std::string& p, const std::vector<size_t>& f) {
  for (size_t i = 0, k = 0; i < text.size(); ++i) {
    while (k && text[i] != p[k]) k = f[k - 1];
    if (text[i] == p[k] && ++k == p.size()) return true;
  }
  return false;
}

void ScFindString() {
  uint16_t line = sc.host.currentLine ? sc.host.currentLine() : 0;
  if (SrcView::FindString(sc.search, &line, sc.host.lineText) != 0) {
    ScNote(kNoteStringNotFound);
    return;
  }
  if (sc.host.showLine) sc.host.showLine(line);
}

void ScGoToLine() {
  uint16_t line = sc.lastLine ? sc.lastLine : 1;
  const uint16_t count = sc.host.lineCount ? sc.host.lineCount() : 0;
  if (count && line > count) line = count;
  if (sc.host.showLine) sc.host.showLine(line);
}

void ScFindFunction(bool next) {
  sc.occurrence = next ? uint16_t(sc.occurrence + 1) : 1;
  uint16_t line = 0;
  const int r = sc.host.findProcedure ? sc.host.findProcedure(sc.function, sc.occurrence, &line) : 1;
  if (r != 0) {
    ScNote(kNoteFunctionNotFound);
    return;
  }
  if (sc.host.showLine) sc.host.showLine(line);
}
}  // namespace

namespace CursorLine {
void Set(uint16_t line) { sc.cursor = line; }
uint16_t Get() { return sc.cursor; }

int AskStatement(uint16_t* statement) {
  *statement = 0;
  const size_t count = sc.host.statements ? sc.host.statements(sc.cursor).size() : 0;
  if (count == 0) {
    ScNote(kNoteNoStatement);
    return 0;
  }
  if (count == 1) {
    *statement = 1;
    return 1;
  }
  uint16_t n = 1;
  if (!ScAskNumber(kPromptStatement, &n)) return 0;
  *statement = uint16_t(std::clamp<size_t>(n, 1, count));
  return 1;
}

bool StatementAddr(uint16_t* statement, dbg::TargetAddrRec* address) {
  *address = dbg::MakeAddr(dbg::AddrInvalid, 0, 0);
  if (!AskStatement(statement)) return false;
  const std::vector<dbg::TargetAddrRec> all = sc.host.statements(sc.cursor);
  if (*statement > all.size()) return false;
  *address = all[*statement - 1];
  return true;
}
}  // namespace CursorLine

namespace SrcView {
int FindString(std::string_view pattern, uint16_t* line, const LineText& text) {
  if (pattern.empty() || !text) return 2;
  const std::string p = ScUpper(pattern.substr(0, kTextHigh));
  const std::vector<size_t> f = ScFailure(p);
  std::string s;
  for (uint32_t n = uint32_t(*line) + 1; n <= 0xFFFF && text(uint16_t(n), &s); ++n) {
    if (s.size() > kTextHigh) s.resize(kTextHigh);
    if (s.size() < p.size()) continue;
    if (ScMatch(ScUpper(s), p, f)) {
      *line = uint16_t(n);
      return 0;
    }
  }
  return 2;
}

std::vector<dbg::TargetAddrRec> LineStatements(uint16_t module, const std::string& file, uint16_t line) {
  std::vector<dbg::TargetAddrRec> all;
  const std::string want = ScUpper(ScBase(file));
  std::vector<SymRead::LineRow> rows = SymRead::ModuleLines(module);
  std::stable_sort(rows.begin(), rows.end(), [](const SymRead::LineRow& a, const SymRead::LineRow& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.offset < b.offset;
  });
  // The rows hold segment:offset as linked; the module's segments say where the code now lies.
  const ModTable::SymModuleRec* m = ModTable::Get(module);
  if (!m) return all;
  const int64_t moved = m->segments.empty() ? 0 : int64_t(m->segments[0].start.offset) - int64_t(m->segments[0].readStart.offset);
  bool inLine = false;
  uint16_t segment = 0;
  for (const SymRead::LineRow& r : rows) {
    const bool ours = r.line == line && ScUpper(ScBase(r.file)) == want;
    if (ours && (!inLine || r.segment != segment)) {
      if (m->addrKind == dbg::AddrFlat)
        all.push_back(dbg::FlatAddr(uint32_t(int64_t(SymRead::TranslateSegment(r.segment, r.offset).offset) + moved)));
      else
        all.push_back(dbg::MakeAddr(m->addrKind, r.segment, r.offset));
    }
    inLine = ours;
    segment = r.segment;
  }
  return all;
}
}  // namespace SrcView

namespace SrcCmd {
void SetHost(Host host) {
  sc.host = std::move(host);
  Reset();
}

void Reset() {
  sc.search.clear();
  sc.function.clear();
  sc.occurrence = 0;
  sc.lastLine = 1;
  sc.last = Find::None;
}

void FindFunction(bool repeating) {
  if (!ScView()) return;
  if (!sc.host.showsModule || !sc.host.showsModule()) {
    ScNote(kNoteNotValid);
    return;
  }
  if (!sc.host.moduleLoaded || !sc.host.moduleLoaded()) {
    ScNote(kNoteUseFindString);
    return;
  }
  Kernel::WriteMsg(kLogFindFunction);
  bool next = repeating;
  if (!repeating) {
    std::string name = sc.function;
    if (!ScAskText(kPromptFunction, &name) || name.empty()) return;
    if (name.size() > kTextHigh) name.resize(kTextHigh);
    next = name == sc.function;  // the same name again: its next occurrence
    sc.function = name;
  }
  sc.last = Find::Function;
  ScFindFunction(next);
}

void GoToLine(bool repeating) {
  if (!ScView()) return;
  Kernel::WriteMsg(kLogFindLine);
  if (!repeating) {
    uint16_t line = sc.lastLine;
    if (!ScAskNumber(kPromptLine, &line)) return;
    sc.lastLine = line ? line : 1;
  }
  sc.last = Find::Line;
  ScGoToLine();
}

void FindString(bool repeating) {
  if (!ScView()) return;
  Kernel::WriteMsg(kLogFindString);
  if (!repeating || sc.search.empty()) {
    std::string text = sc.search;
    if (!ScAskText(kPromptSearch, &text) || text.empty()) return;
    if (text.size() > kTextHigh) text.resize(kTextHigh);
    sc.search = text;
  }
  sc.last = Find::String;
  ScFindString();
}

void FindNext() {
  switch (sc.last) {
    case Find::Function: FindFunction(true); break;
    case Find::Line: GoToLine(true); break;
    case Find::String: FindString(true); break;
    case Find::None: ViewMgr::RequestUpdate(true, kNoteNotValid); break;
  }
}

void OpenFile() {
  if (!sc.host.askFile || !sc.host.openFile) return;
  const std::string filter = sc.host.fileFilter ? sc.host.fileFilter() : std::string("*.*");
  std::string path;
  if (!sc.host.askFile("File Name", filter, &path) || path.empty()) return;
  Kernel::WriteMsgStr(kLogOpenFile, int(path.size()), path.c_str());
  if (sc.host.openFile(path) == 2) ScNote(kNoteFileNotFound);
}

void ShowAssembly() {
  dbg::TargetAddrRec a;
  if (!ScStatement(&a, true)) return;
  AsmWin::SetAddress(a);
  ViewMgr::RefreshKinds(1u << 8);
  ScSend(205);
}

void ShowCodeAddress() {
  dbg::TargetAddrRec a;
  if (!ScStatement(&a, true)) return;
  ViewMgr::RequestShowAddr(a);
}

void ShowMemory() {
  dbg::TargetAddrRec a;
  if (!ScStatement(&a, false)) return;
  MemWin::SetAddress(a);
  ViewMgr::RefreshKinds(1u << 7);
  ScSend(212);
}

void ShowFunctions() {
  if (!ScLoaded()) return;
  if (const uint16_t m = sc.host.module ? sc.host.module() : 0) ModTable::SetCurrentModule(m);
  ViewMgr::RefreshKinds(1u << 10);
  ScSend(217);
}

void ShowData() {
  if (!ScLoaded()) return;
  dbg::TargetAddrRec a;
  uint16_t n = 0;
  if (CursorLine::StatementAddr(&n, &a)) {
    uint32_t index = 0;
    uint16_t proc = ModTable::kNoProc;
    ModTable::FindProc(a, &index, &proc);
    const uint16_t module = uint16_t(index & 0xFFFF);
    // The procedure's frame in the call chain gives the locals to show; a procedure without one
    // shows its module's static data.
    const uint16_t first = CallList::FirstIndex();
    bool inChain = false;
    for (uint16_t i = first; i <= CallList::kEntries && proc != ModTable::kNoProc; ++i) {
      if (CallList::GetModule(i) == module && CallList::GetProc(i) == proc) {
        DataWin::SelectCall(uint16_t(i - first + 1));
        inChain = true;
        break;
      }
    }
    if (!inChain && module && proc != ModTable::kNoProc) DataWin::SelectGlobals(module);
  }
  ViewMgr::RefreshKinds(1u << 5);
  ScSend(208);
}

void SetNextStatement() {
  dbg::TargetAddrRec a;
  if (!ScStatement(&a, false)) return;
  if (!sc.host.setProgramCounter || !sc.host.setProgramCounter(a.offset)) return;
  Kernel::WriteMsgAddr(kLogJump, a);
  AsmWin::FollowExecution();
  ViewMgr::RefreshKinds(1u << 3 | 1u << 4 | 1u << 8 | 1u << 9 | 1u << 14);
  ViewMgr::MarkKindDirty(6, 10);
}
}  // namespace SrcCmd
