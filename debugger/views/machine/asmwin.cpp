// The assembly view (asmwin.h).
#include "asmwin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/viewprocs.h"
#include "dbg/win32dbg.h"
#include "sym/disasm.h"
#include "sym/modtable.h"

namespace AsmWin {
namespace {
struct AwState {
  dbg::TargetAddrRec address = dbg::MakeAddr(dbg::AddrNil, 0, 0), previous = dbg::MakeAddr(dbg::AddrNil, 0, 0);
  dbg::TargetAddrRec first = dbg::MakeAddr(dbg::AddrHighest, 0, 0), end = dbg::MakeAddr(dbg::AddrHighest, 0, 0);
  std::vector<std::unique_ptr<AsmLineRec>> lines = std::vector<std::unique_ptr<AsmLineRec>>(kLines + 2);
  int lineCount = kLines + 1;
  bool codeBytes = false, pending = false;
  bool execSet = false;
  dbg::TargetAddrRec exec;
};
AwState aw;

bool AwHighest(const dbg::TargetAddrRec& a) { return a.tag == dbg::AddrHighest; }
uint32_t AwTop(const dbg::TargetAddrRec& a) { return a.tag == dbg::AddrFlat ? 0xFFFFFFFFu : 0xFFFFu; }
bool AwSame(const dbg::TargetAddrRec& a, const dbg::TargetAddrRec& b) {
  return a.tag == b.tag && a.offset == b.offset && (a.tag != dbg::AddrSegmented || a.segment == b.segment);
}
bool AwLessEq(const dbg::TargetAddrRec& a, const dbg::TargetAddrRec& b) {
  if (AwHighest(b)) return true;
  if (AwHighest(a)) return false;
  return a.segment == b.segment ? a.offset <= b.offset : a.segment < b.segment;
}

dbg::TargetAddrRec AwExec() {
  if (aw.execSet) return aw.exec;
  RegSetRec live;
  FpuBlockRec fpu;
  RegSetRec* r = dbg::ProgramLoaded && Win32Dbg::CurrentThreadId() != 0 &&
                         Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &live, &fpu)
                     ? &live
                     : TargetRegs::CurrentRegs();
  if (r) {
    if (aw.address.tag == dbg::AddrSegmented) return dbg::MakeAddr(dbg::AddrSegmented, r->cs.selector, r->eip & 0xFFFF);
    return dbg::FlatAddr(r->eip);
  }
  return dbg::MakeAddr(dbg::AddrNil, 0, 0);
}

void AwEmpty() {
  aw.first = aw.end = dbg::MakeAddr(dbg::AddrHighest, 0, 0);
  for (auto& l : aw.lines) l.reset();
}

void AwBuild(ViewRec& v, dbg::TargetAddrRec anchor) {
  aw.first = anchor;
  aw.first.offset = anchor.offset > 59 ? anchor.offset - 60 : 0;
  Disasm::SetListState(Disasm::LookUp);
  Disasm::BeginListing();
  for (auto& l : aw.lines) l.reset();
  dbg::TargetAddrRec at = aw.first;
  int endLine = 0;
  for (int n = 1; n <= kLines && !endLine; ++n) {
    auto line = std::make_unique<AsmLineRec>();
    uint16_t length = 0;
    char addrText[32] = {}, text[264] = {};
    Disasm::ListLine(at, &length, line->code, 16, addrText, 31, text, 260);
    line->address = at;
    line->length = uint8_t(length);
    if (length == 0) memset(line->code, 0, sizeof line->code);
    line->addressText = addrText;
    line->text = text;
    aw.lines[size_t(n)] = std::move(line);
    // Header and source lines of a mixed listing (length 0) share the address of their
    // instruction, which comes next.
    const uint64_t next = uint64_t(at.offset) + length;
    if (next > AwTop(at)) {
      endLine = n;
      break;
    }
    const uint32_t start = at.offset;
    at.offset = uint32_t(next);
    // An instruction of the lead-in running across the anchor: the anchor starts the next line.
    if (at.segment == anchor.segment && start < anchor.offset && anchor.offset < at.offset) at.offset = anchor.offset;
  }
  if (endLine) {
    aw.end = dbg::MakeAddr(dbg::AddrHighest, 0, 0);
    aw.lineCount = endLine + 1;
  } else {
    aw.end = aw.lines[kLines]->address;
    aw.lineCount = kLines + 1;
  }
  v.currentLine = uint16_t(std::max(1, LineOf(anchor)));
  Disasm::EndListing();
  // The modules of the lines.
  for (int n = 1; n <= kLines; ++n) {
    if (!aw.lines[size_t(n)]) continue;
    uint32_t index = 0;
    if (!dbg::JavaSession) ModTable::FindByAddr(aw.lines[size_t(n)]->address, &index);
    // The index holds the source file in its high word.
    const uint16_t module = uint16_t(index & 0xFFFF);
    aw.lines[size_t(n)]->module = module != ModTable::kNone ? module : 0;
  }
}

void AwPut(ViewRec& v, const std::string& s) {
  for (char c : s) ViewOut::PutChar(v.output, c);
}

void AwWriteLine(ViewRec& v) {
  const AsmLineRec* l = Line(v.drawLine);
  if (!l) return;
  AwPut(v, l->addressText.substr(0, 13));
  if (aw.codeBytes) {
    if (l->length == 0) {
      AwPut(v, std::string(24, ' '));
    } else if (Kernel::CheckCodeAccess(l->address, l->length) != 0) {
      std::string t = " invalid address";
      t.resize(16, ' ');
      AwPut(v, t);
    } else {
      char hex[4];
      for (int i = 0; i < l->length && i < 15; ++i) {
        snprintf(hex, sizeof hex, "%02X ", l->code[i]);
        AwPut(v, hex);
      }
      AwPut(v, std::string(size_t(l->length > 6 ? 3 : 24 - 3 * l->length), ' '));
    }
  } else {
    AwPut(v, "   ");
  }
  AwPut(v, l->text.substr(0, 80));
}

void AwWriteMarker(ViewRec& v) {
  const AsmLineRec* l = Line(v.drawLine);
  char c = ' ';
  if (l) {
    if (AwSame(l->address, AwExec()))
      c = kMarkExec;
    else if (AwSame(l->address, aw.previous))
      c = kMarkPrevious;
  }
  ViewOut::PutChar(v.output, c);
}

// The breakpoint column: an instruction with a code breakpoint, the stop's own when the program
// stands at it. Source and header lines of a mixed listing share their instruction's address and
// leave the column blank.
void AwWriteBreakMarker(ViewRec& v) {
  const AsmLineRec* l = Line(v.drawLine);
  char c = ' ';
  if (l && l->length != 0 && dbg::ProgramLoaded && !dbg::JavaSession && l->address.tag == dbg::AddrFlat &&
      Breakpoints::At(l->address.offset))
    c = AwSame(l->address, AwExec()) ? kMarkStopAtBreakpoint : kMarkBreakpoint;
  ViewOut::PutChar(v.output, c);
}

// A line's module while the module list still holds it: the lines are made again after the
// program's end, but the view can be painted before that, when the modules are gone already.
uint16_t AwLiveModule(const AsmLineRec* l) { return l->module <= ModTable::LastModule() ? l->module : 0; }

void AwWriteHeader(ViewRec& v) {
  const AsmLineRec* l = Line(v.currentLine);
  if (!l) return;
  std::string head = "Unknown procedure";
  if (const uint16_t module = AwLiveModule(l)) {
    if (const ModTable::SymModuleRec* m = ModTable::Get(module)) {
      // The file name without its folder: a full path would push the instruction out of sight.
      head = m->name.substr(m->name.find_last_of("/\\") + 1);
      uint32_t index = 0;
      uint16_t proc = ModTable::kNoProc;
      ModTable::FindProc(l->address, &index, &proc);
      if (proc != ModTable::kNoProc && uint16_t(index & 0xFFFF) == module)
        head += "." + ModTable::GetProcName(module, proc).substr(0, 32);
    }
  }
  // The instruction at the line's address (a source or header line shares its instruction's).
  uint16_t length = 0;
  char text[264] = {};
  Disasm::InstructionAt(l->address, &length, nullptr, 0, text, 260, false, nullptr, 0);
  AwPut(v, head + "     " + text);
}

void AwBeginPaint(ViewRec& v) {
  if (aw.pending && !ViewMgr::IsViewFrozen(&v)) {
    Rebuild(v);
    ViewMgr::EnsureVisible(v);
  }
}
}  // namespace

void Setup(ViewRec& view) {
  if (dbg::JavaSession) return;
  AwEmpty();
  aw.pending = false;
  view.lineCount = kLines + 1;
  view.firstLine = 1;
  view.lastLine = 1;
  view.bodyStart = 0;
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::BeginPaint] = AwBeginPaint;
  view.outputs.slot[ViewOutputTable::Header] = AwWriteHeader;
  view.outputs.slot[ViewOutputTable::PartB] = AwWriteBreakMarker;
  view.outputs.slot[ViewOutputTable::Marker] = AwWriteMarker;
  view.outputs.slot[ViewOutputTable::Body] = AwWriteLine;
}

void Rebuild(ViewRec& view) {
  aw.pending = true;
  if (!dbg::ProgramLoaded) {
    ViewMgr::Freeze(&view, 19);
    return;
  }
  if (aw.address.tag == dbg::AddrNil) {
    ViewMgr::Thaw(&view);
    return;
  }
  aw.pending = false;
  if (!AwHighest(aw.first) && AwLessEq(aw.first, aw.address) && AwLessEq(aw.address, aw.end)) {
    ViewMgr::Thaw(&view);
    view.previousLine = view.currentLine;
    view.currentLine = uint16_t(std::max(1, LineOf(aw.address)));
    view.dirty |= 1u << 2 | 1u << 4 | 1u << 8 | 1u << 10;
    return;
  }
  const int height = view.lastLine >= view.firstLine ? view.lastLine - view.firstLine + 1 : 1;
  ViewMgr::Freeze(&view, 4);
  const uint8_t cursor = BusyCursor::Set(1);
  AwBuild(view, aw.address);
  BusyCursor::Set(cursor);
  ViewMgr::Thaw(&view);
  view.lineCount = uint16_t(std::max(aw.lineCount, height));
  view.firstLine = 1;
  view.lastLine = uint16_t(height);
  view.dirty |= 1u;
}

void SetAddress(dbg::TargetAddrRec a) {
  aw.previous = aw.address;
  aw.address = a;
  ViewMgr::RefreshKinds(1u << 8);
}
dbg::TargetAddrRec Address() { return aw.address; }
void FollowExecution() {
  const dbg::TargetAddrRec exec = AwExec();
  if (exec.tag == dbg::AddrNil) return;
  aw.previous = aw.address;
  aw.address = exec;
}
dbg::TargetAddrRec ExecAddress() { return AwExec(); }

void SetExecAddress(dbg::TargetAddrRec a) {
  aw.exec = a;
  aw.execSet = true;
}
void ToggleCodeBytes() {
  if (!dbg::ProgramLoaded) return;
  Kernel::WriteMsg(180);
  aw.codeBytes = !aw.codeBytes;
  for (ViewRec* v : ViewKinds::Views(8)) v->dirty |= 1u;
}
bool CodeBytes() { return aw.codeBytes; }

void ToggleDisplayFlag(int bit) {
  if (!dbg::ProgramLoaded || bit < 0 || bit > 1) return;
  Kernel::WriteMsg(bit == 0 ? 49 : 50);
  Disasm::Options() ^= uint8_t(1u << bit);
  AwEmpty();
  ViewMgr::RefreshKinds(1u << 8);
}
uint8_t DisplayFlags() { return Disasm::Options(); }

bool SetAddressCommand(dbg::TargetAddrRec a) {
  const char invalid[] = "Invalid address";
  if (!dbg::ProgramLoaded) return false;
  if (Kernel::CheckCodeAccess(a, 1) != 0) {
    ViewMgr::RequestShowText(true, sizeof invalid - 2, invalid);
    return false;
  }
  SetAddress(a);
  return true;
}

const AsmLineRec* Line(int n) { return n >= 1 && n <= kLines ? aw.lines[size_t(n)].get() : nullptr; }
int LineCount() { return aw.lineCount; }

int LineOf(dbg::TargetAddrRec a) {
  int found = 0;
  for (int n = 1; n <= kLines; ++n) {
    const AsmLineRec* l = Line(n);
    if (!l || !AwLessEq(l->address, a)) break;
    found = n;
  }
  while (found > 1 && AwSame(Line(found)->address, Line(found - 1)->address)) --found;
  return found;
}

bool GetLine(int n, dbg::TargetAddrRec* address, uint16_t* module) {
  const AsmLineRec* l = Line(n);
  if (!l) {
    *module = 0;
    return false;
  }
  *address = l->address;
  *module = AwLiveModule(l);
  return true;
}

void MoveCursor(ViewRec& view, int cursorLine) {
  if (cursorLine != 1 && cursorLine != kLines) return;
  dbg::TargetAddrRec anchor;
  if (cursorLine == 1) {
    anchor = aw.first;
  } else {
    const AsmLineRec* top = Line(view.firstLine);
    if (!top) return;
    dbg::TargetAddrRec probe = top->address;
    if (uint64_t(probe.offset) + 60 > AwTop(probe)) {
      anchor = probe;
    } else {
      probe.offset += 60;
      const int n = std::max(1, LineOf(probe) - 1);
      anchor = Line(n) ? Line(n)->address : top->address;
    }
  }
  if (AwSame(anchor, aw.address)) return;
  const AsmLineRec* cursor = Line(cursorLine);
  const dbg::TargetAddrRec under = cursor ? cursor->address : anchor;
  const int oldAnchorLine = LineOf(anchor);
  const int height = view.lastLine >= view.firstLine ? view.lastLine - view.firstLine : 0;
  const int oldFirst = view.firstLine;
  AwEmpty();
  aw.address = anchor;
  Rebuild(view);
  const int d = LineOf(anchor) - oldAnchorLine;
  view.currentLine = uint16_t(std::clamp(cursorLine + d, 1, kLines));
  view.firstLine = uint16_t(std::clamp(oldFirst + d, 1, kLines));
  view.lastLine = uint16_t(view.firstLine + height);
  (void)under;
  view.dirty |= 1u;
}
}  // namespace AsmWin
