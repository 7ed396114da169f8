// dbgcheck's commands (checkcmds.h):
//   start TEXT            start a program ("/x prog a b"): stop code, image, command line (a
//                         program still loaded is ended first)
//   go | step             run or single-step to the next stop
//   regs                  registers of the current thread
//   mem ADDR N            N bytes of memory
//   poke ADDR HH ...      write bytes
//   dlls                  the loaded DLLs, newest first
//   threads               the thread table rebuilt from the program
//   watch ADDR SIZE [read|write|rw|exec] [soft]   set a watchpoint; shows the debug registers
//   unwatch ADDR          remove it
//   watches               the watchpoints and whether they changed
//   breakin               stop a running program from another thread (planted now when stopped)
//   kill                  terminate the program and drain its events
//   trace                 the trace buffer
//   asked                 what the scripted back end was asked (and forgets it)
//   calls                 the call chain of the current thread, innermost first: code and frame
//                         address, module, procedure and source line of each call
//   status                the caption's status texts so far
//   exception CODE ACTION [NAME...]   add an entry to the debugger settings' exception table
//                         (action 1: a first chance goes on to the program unseen)
//   load [FILE]           read the program's symbols (the started program's file when none is given)
//                         into the module table, moved to the program's image address
//   bp PROC | [FILE:]LINE plant a breakpoint at a procedure or at the first code of a source line;
//                         a stop there names the module, procedure and line, and the next go steps
//                         over it and plants it again
//   bps                   the breakpoints
//   disasm ADDR N         N instructions from ADDR: address, code bytes and assembly text (with
//                         the procedure names of the module table once symbols are loaded)
//   locals                the variables of the procedure the program stands in, with their values
//   data [PATH]           the data of the current call (the innermost entry of the call chain) as
//                         a data tree: each variable's name, type text, address and value text;
//                         with a path of names and indices ("d", "d.b", "squares[3]") the level it
//                         reaches (an object's parts: inherited members first, each virtual base
//                         once, then its own; an array's first elements), or the value at its end
//   strings on|off        the data command shows character pointers as strings, or as addresses
//   eval TEXT             a C expression evaluated in the scope of the current call (its locals in
//                         that call's frame): the value text Evaluate Expression shows, or the
//                         evaluator's error
//   quit
#include "checkcmds.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "dbglink.h"
#include "pfi/hostkit.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/expr.h"
#include "exprsyms.h"
#include "sym/modtable.h"
#include "sym/datatree.h"
#include "sym/objparts.h"
#include "sym/symread.h"
#include "sym/typeinfo.h"
#include "sym/valuefmt.h"

namespace dbgcheck {
namespace {

using pf::hostkit::Call;
using pf::hostkit::ScriptNumber;

std::ostream* cc_out = nullptr;

void CcLine(const std::string& s) {
  Kernel::WriteString(int(s.size()) - 1, s.c_str());
  Kernel::WriteLn();
}
std::string CcHex(uint32_t v, int digits = 8) {
  char b[16];
  snprintf(b, sizeof b, "0x%0*X", digits, v);
  return b;
}

const char* CcStopName(int code) {
  switch (code) {
    case 0: return "started";
    case -1: return "failed";
    case -3: return "step";
    case -4: return "breakpoint";
    case -6: return "process ended";
    case -7: return "exception";
    case -8: return "DLL loaded";
    case -11: return "trap";
    case -14: return "watchpoint";
    case -101: return "debug text";
    case -104: return "DLL unloaded";
    default: return "other";
  }
}

struct CcBreak {
  uint32_t addr;
  uint8_t saved;
  std::string where;
};

struct CcSession {
  Options opt;
  bool loaded = false;
  std::vector<std::string> statusSeen;
  uint32_t image = 0;
  std::string programPath;
  bool symbols = false;
  std::vector<CcBreak> breaks;
  std::vector<DbgOptions::ExceptionEntry> exceptionTable;
  std::vector<std::string> exceptionNames;

  const CcBreak* BreakAt(uint32_t a) const {
    for (const auto& b : breaks)
      if (b.addr == a) return &b;
    return nullptr;
  }

  // The module, procedure and line of an address, from the module table.
  std::string Place(uint32_t a) {
    if (!symbols) return "";
    uint32_t index = 0;
    uint16_t proc = ModTable::kNoProc;
    ModTable::FindProc(dbg::FlatAddr(a), &index, &proc);
    uint16_t m = uint16_t(index & 0xFFFF);
    if (m == 0 || m >= ModTable::kNone) return "";
    std::string text = "in " + ModTable::Get(m)->name;
    if (proc != ModTable::kNoProc) text += " " + ModTable::GetProcName(m, proc);
    uint16_t file = 0, line = 0;
    dbg::TargetAddrRec exact;
    if (SymRead::UseModule(m)) {
      SymRead::FindLineByAddr(dbg::FlatAddr(a), &file, &line, &exact);
      if (line) text += " line " + std::to_string(line);
    }
    return text;
  }

  // Where a breakpoint goes: a procedure by name, or a line of a source file (FILE:LINE, or LINE
  // in the first module's main file).
  bool Resolve(const std::string& where, uint32_t* addr) {
    size_t colon = where.rfind(':');
    std::string file = colon == std::string::npos ? "" : where.substr(0, colon);
    std::string lineText = colon == std::string::npos ? where : where.substr(colon + 1);
    uint32_t line = 0;
    if (ScriptNumber(lineText, &line) && line > 0 && line < 65536) {
      for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
        if (!SymRead::UseModule(m)) continue;
        for (uint16_t f = 1; f <= SymRead::LineFileCount(); ++f) {
          std::string name = SymRead::LineFileName(f);
          std::string want = file;
          for (char& c : want) c = char(toupper(uint8_t(c)));
          bool fits = want.empty() ? f == SymRead::MainFile()
                                   : name.size() >= want.size() && name.compare(name.size() - want.size(), want.size(), want) == 0;
          if (!fits) continue;
          dbg::TargetAddrRec a;
          SymRead::FindAddrByLine(f, uint16_t(line), &a);
          if (a.offset != 0xFFFFFFFFu) {
            *addr = a.offset;
            return true;
          }
        }
        if (file.empty()) break;
      }
      return false;
    }
    for (uint16_t m = 1; m <= ModTable::LastModule(); ++m)
      for (const auto& p : ModTable::Get(m)->procs)
        if (p.name == where) {
          *addr = p.start.offset;
          return true;
        }
    return false;
  }

  void AfterStop(const StopRec& rec) {
    int code = rec.stopCode;
    std::string line = "stop " + std::to_string(code) + " (" + CcStopName(code) + ")";
    if (code != -6 && code != -1) line += " eip " + CcHex(rec.regs.eip) + " thread " + CcHex(rec.regs.threadKey, 0);
    CcLine(line);
    if (code == -4 && BreakAt(rec.regs.eip)) {
      std::string place = Place(rec.regs.eip);
      CcLine("at breakpoint " + BreakAt(rec.regs.eip)->where + (place.empty() ? "" : " " + place));
    }
    if (code == -7) CcLine("exception " + CcHex(Win32Dbg::LastExceptionCode()));
    if (code == -6) CcLine("exit code " + std::to_string(Win32Dbg::LastExitCode()));
    if (code == -8 && rec.regs.name) CcLine("dll " + std::string(rec.regs.name) + " at " + CcHex(rec.regs.imageAddress));
    if (code == -101) {
      LogView::AddDebugText();
      CcLine("debug text: " + std::string(Win32Dbg::DebugText()));
    }
    if (code == -14) {
      Watchpoints::MarkHits();
      CcLine("dr6 " + CcHex(Win32Dbg::DebugStatus()));
    }
    if (code == -3 || code == -11) {
      if (Watchpoints::CheckChanged()) CcLine("watched memory changed");
    }
    if (code == -6) {
      loaded = false;
      dbg::ProgramLoaded = false;
      Threads::Clear();
    } else if (loaded) {
      Threads::Rebuild();
    }
  }

  void ShowWatchRegs() {
    const DebugRegBlock& b = Win32Dbg::KeptDebugRegs();
    CcLine("debug registers: active " + std::to_string(b.active & 0xFF) + " dr0 " + CcHex(b.dr[0]) + " dr1 " +
           CcHex(b.dr[1]) + " dr2 " + CcHex(b.dr[2]) + " dr3 " + CcHex(b.dr[3]) + " dr7 " + CcHex(b.dr7));
  }

  // The call list of the current thread, built from its registers with the planted breakpoints'
  // own bytes in place (the walk reads the code at each address).
  // Builds the call chain of the current thread from its registers (the breakpoints taken out of
  // the code while the walk reads it); the chain's error, or kCannotBuild without registers.
  uint16_t BuildCallChain(RegSetRec* r) {
    FpuBlockRec fpu;
    if (!Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), r, &fpu))
      return CallList::kCannotBuild;
    for (const auto& b : breaks) MemBreak::Remove(dbg::FlatAddr(b.addr), b.saved);
    uint16_t error = 0;
    CallList::BuildFromRegisters(r->eip, r->ebp, r->esp, &error);
    for (auto& b : breaks) MemBreak::Insert(dbg::FlatAddr(b.addr), &b.saved);
    return error;
  }

  void ShowCallChain() {
    RegSetRec r;
    FpuBlockRec fpu;
    if (!Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &fpu)) {
      CcLine("-- error: no registers");
      return;
    }
    const uint16_t error = BuildCallChain(&r);
    if (error) CcLine("call chain error " + std::to_string(error) + ": " + CcCallError(error));
    uint16_t first = CallList::kEmpty;
    CallList::FirstIndex(&first);
    if (error == CallList::kCannotBuild) return;
    for (uint16_t n = first; n <= CallList::kEntries; ++n) {
      dbg::TargetAddrRec code, frame;
      CallList::GetCodeAddr(n, &code);
      CallList::GetFrameAddr(n, &frame);
      uint32_t module = 0;
      uint16_t proc = 0, file = 0, line = 0, column = 0;
      CallList::GetModule(n, &module);
      CallList::GetProc(n, &proc);
      CallList::GetSourcePos(n, &file, &line, &column);
      char name[260] = {};
      CallList::GetName(n, sizeof name - 1, name);
      std::string text = std::to_string(n - first + 1) + ": " + CcHex(code.offset) + " frame " + CcHex(frame.offset);
      const uint16_t m = uint16_t(module & 0xFFFF);
      if (m && m < ModTable::kNone) {
        text += " in " + ModTable::Get(m)->name;
        if (name[0]) text += " " + std::string(name);
        if (line) text += " line " + std::to_string(line) + " (file " + std::to_string(file) + ")";
      } else {
        text += " (no module)";
      }
      CcLine(text);
    }
  }

  // Whether the procedure is stopped in its prologue, its locals not stored yet (the byte at its
  // start read with the breakpoints taken out).
  bool InPrologue(const ModTable::ProcEntryRec& rec, const RegSetRec& r, uint32_t* frame) {
    for (const auto& b : breaks) MemBreak::Remove(dbg::FlatAddr(b.addr), b.saved);
    uint16_t b0 = 0;
    Kernel::ReadByte(dbg::FlatAddr(rec.start.offset), &b0);
    for (auto& b : breaks) MemBreak::Insert(dbg::FlatAddr(b.addr), &b.saved);
    return DataTree::PrologueFrame(rec.start.offset, uint8_t(b0), r.eip, r.esp, frame);
  }

  // One line of the data command: the node's name, type text, address and value text.
  std::string DataLine(const std::string& indent, const std::string& name, const SymRead::DataNodeRec& node,
                       bool notSetUp) {
    std::string type;
    ValueFmt::TypeText(node, &type);
    std::string text = indent + name + " : " + type;
    if (notSetUp) return text + " (frame not set up yet)";
    if (node.addrUnknown) return text + " (address not known)";
    ValueFmt::ValueRec v;
    ValueFmt::GetNodeValue(node, 1, &v);
    if (!node.inRegister && node.addr.tag != dbg::AddrInvalid) text += " at " + CcHex(node.addr.offset);
    std::string value;
    ValueFmt::FormatValue(v, 80, &value);
    const size_t lead = value.find_first_not_of(' ');
    value = lead == std::string::npos ? "" : value.substr(lead);
    return value.empty() ? text : text + " = " + value;
  }

  // The steps of a data path: member names after "." and element indices in brackets
  // ("d.b", "squares[3]", "list.next").
  static std::vector<std::string> DataPath(const std::string& text) {
    std::vector<std::string> path;
    std::string part;
    for (char ch : text) {
      if (ch == '.' || ch == '[') {
        if (!part.empty()) path.push_back(part);
        part = ch == '[' ? "[" : "";
      } else {
        part += ch;
        if (ch == ']') path.push_back(part), part.clear();
      }
    }
    if (!part.empty()) path.push_back(part);
    return path;
  }

  // The node of the current level named by a step: a member's own name or an element's "[i]";
  // the last match, as a class's own member hides an inherited one.
  static uint16_t FindNode(const DataTree::Tree& tree, const std::string& step) {
    const DataTree::Level& top = tree.Top();
    DataTree::Node node;
    if (step.front() == '[') {
      for (uint32_t n = 1; n <= top.count; ++n)
        if (tree.GetNode(uint16_t(n), &node) && node.name == step) return uint16_t(n);
      return 0;
    }
    uint16_t found = 0;
    for (uint32_t n = 1; n <= top.count; ++n)
      if (tree.GetNode(uint16_t(n), &node) && node.title == step) found = uint16_t(n);
    return found;
  }

  // The data of the current call (the innermost entry of the call chain) as the root of a data
  // tree, or the level a path of member names and indices reaches ("d", "d.b", "squares[3]").
  // The call chain built afresh and its innermost entry; false (with the error line) without one.
  bool InnermostCall(RegSetRec* r, uint16_t* first) {
    const uint16_t error = symbols ? BuildCallChain(r) : CallList::kCannotBuild;
    *first = CallList::kEmpty;
    CallList::FirstIndex(first);
    if (error == CallList::kCannotBuild || *first > CallList::kEntries) {
      CcLine("-- error: no call chain");
      return false;
    }
    return true;
  }

  void ShowData(const std::vector<std::string>& args) {
    RegSetRec r;
    uint16_t first = 0;
    if (!InnermostCall(&r, &first)) return;
    DataTree::CallScope scope;
    if (DataTree::CallEntryScope(first, &scope) != 0) {
      CcLine("-- error: no procedure at " + CcHex(r.eip));
      return;
    }
    DataTree::Frame frame;
    frame.frame = scope.frame;
    uint32_t ignored = 0;
    frame.notSetUp = InPrologue(scope.proc, r, &ignored);
    const uint32_t regValues[8] = {r.eax, r.ecx, r.edx, r.ebx, r.esp, r.ebp, r.esi, r.edi};
    frame.SetThreadRegs(regValues);
    const std::string& title = scope.title;
    DataTree::Tree tree;
    if (tree.BuildLocal(scope.module, scope.proc.symbol, title, frame) != 0) {
      CcLine("-- error: no symbols for " + title);
      return;
    }
    const std::vector<std::string> path = args.empty() ? std::vector<std::string>{} : DataPath(args[0]);
    if (path.empty()) {
      CcLine("data of " + title + " (frame " + CcHex(frame.frame) + ")");
      ShowLevel(tree);
      return;
    }
    for (size_t step = 0; step < path.size(); ++step) {
      const uint16_t n = FindNode(tree, path[step]);
      if (!n) {
        CcLine(step == 0 ? "-- error: no " + path[0] + " in " + title
                         : "-- error: no " + std::string(path[step].front() == '[' ? "element " : "member ") +
                               path[step] + " in " + tree.PathText());
        return;
      }
      DataTree::Node node;
      tree.GetNode(n, &node);
      const bool last = step + 1 == path.size();
      const uint16_t code = tree.CanEnter(n) ? tree.Expand(n) : DataTree::kNotStructured;
      if (code != 0) {
        if (!last) {
          CcLine("-- error: " + tree.PathText() + (tree.Depth() > 1 ? "." : "") + node.title + " has no parts");
          return;
        }
        // a value without parts: its own line, named by the path that reaches it
        std::string where = tree.PathText();
        where += node.name.front() == '[' ? node.name : (where.empty() ? "" : ".") + node.title;
        CcLine(DataLine("", where, node.rec, node.pending));
        return;
      }
      if (last) {
        CcLine(DataLine("", tree.PathText(), tree.Top().expanded.rec, false));
        ShowLevel(tree);
      }
    }
  }

  // The nodes of the tree's current level, one line each (an array's first elements).
  void ShowLevel(const DataTree::Tree& tree) {
    const DataTree::Level& top = tree.Top();
    const uint32_t shown = std::min<uint32_t>(top.count, 12);
    for (uint32_t n = 1; n <= shown; ++n) {
      DataTree::Node node;
      tree.GetNode(uint16_t(n), &node);
      // the object a pointer points to has no name of its own: the expression that reaches it
      const std::string name = node.name.empty() && node.kind == 36 ? "*(" + tree.PathText() + ")" : node.name;
      CcLine(DataLine("  ", name, node.rec, node.pending));
    }
    if (shown < top.count) CcLine("  (" + std::to_string(top.count - shown) + " more)");
  }

  // An expression's value in the scope of the innermost call, as Evaluate Expression shows it.
  void ShowEvaluation(const std::string& text) {
    RegSetRec r;
    uint16_t first = 0;
    if (!InnermostCall(&r, &first)) return;
    // the scope: the innermost call's code address, in its module's language (C for C++)
    dbg::TargetAddrRec code;
    CallList::GetCodeAddr(first, &code);
    uint32_t index = 0;
    uint16_t proc = ModTable::kNoProc;
    ModTable::FindProc(code, &index, &proc);
    const uint16_t m = uint16_t(index & 0xFFFF);
    uint8_t language = 0;
    if (m && m < ModTable::kNone && ModTable::Get(m)) language = ModTable::Get(m)->language;
    ExprSyms::SetCurrentModule(language == 6 || language == 7 ? 0 : language, 4);
    ExprSyms::SetScope(code);
    std::string shown;
    const bool ok = ::Expr::EvaluateText(text, &shown);
    CcLine(std::string(ok ? "eval " : "-- error: eval ") + text + ": " + shown);
  }

  static std::string CcCallError(uint16_t error) {
    switch (error) {
      case CallList::kCannotBuild: return "Cannot build call chain";
      case CallList::kInvalidChain: return "Invalid call list ( BP ?? )";
      default: return "Call list too long (>32)";
    }
  }

  static std::vector<std::string> Words(Call& c) {
    std::vector<std::string> words;
    for (std::string a; c.in >> a;) words.push_back(a);
    return words;
  }

  void Start(Call& c) {
    std::string text = c.in.str();
    // One program at a time: one still loaded ends first, as the debugger's own start does.
    if (loaded) {
      Win32Dbg::KillDebuggee();
      loaded = false;
      dbg::ProgramLoaded = false;
      Threads::Clear();
      CcLine("earlier program ended");
    }
    if (opt.script) w32dbg::UseScript(opt.script);
    size_t before = DbgLink::Calls().size();
    StopRec rec;
    Win32Dbg::StartProgram(text.c_str(), &rec);
    for (size_t i = before; i < DbgLink::Calls().size(); ++i) {
      const std::string& c = DbgLink::Calls()[i];
      if (c.rfind("status ", 0) == 0) CcLine("caption: " + c.substr(c.find(' ', 7) + 1));
    }
    CcLine("command line: " + Win32Dbg::LastCommandLine());
    if (rec.stopCode != 0) {
      CcLine("start failed (" + std::to_string(rec.stopCode) + ")");
      return;
    }
    CcLine("started: code 0 image " + CcHex(rec.imageAddress) + " path " + (rec.regs.name ? rec.regs.name : "") +
           " eip " + CcHex(rec.regs.eip));
    image = rec.imageAddress;
    programPath = text.substr(text.find_first_not_of(' ') == std::string::npos ? 0 : text.find_first_not_of(' '));
    if (!programPath.empty() && programPath[0] == '"') {
      programPath = programPath.substr(1, programPath.find('"', 1) - 1);
    } else {
      programPath = programPath.substr(0, programPath.find(' '));
    }
    breaks.clear();
    loaded = true;
    dbg::ProgramLoaded = true;
    dbg::TargetEnvKind = 3;
    TargetMem::InstallWin32();
    Threads::Clear();
    Threads::Rebuild();
    return;
  }

  void Exception(Call& c) {
    const std::vector<std::string> args = Words(c);
    uint32_t code = 0, action = 0;
    if (args.size() < 2 || !ScriptNumber(args[0], &code) || !ScriptNumber(args[1], &action) || action > 0xFF) {
      CcLine("-- error: exception CODE ACTION [NAME...]");
      return;
    }
    std::string name;
    for (size_t i = 2; i < args.size(); ++i) name += (i > 2 ? " " : "") + args[i];
    exceptionNames.push_back(name);
    exceptionTable.push_back({code, action, nullptr});
    for (size_t i = 0; i < exceptionTable.size(); ++i) exceptionTable[i].name = exceptionNames[i].c_str();
    DbgLink::SetExceptionTable(exceptionTable);
    CcLine("exception " + CcHex(code) + " action " + std::to_string(action) + ": " + std::to_string(exceptionTable.size()) +
           " in the table");
    return;
  }

  void Load(Call& c) {
    const std::vector<std::string> args = Words(c);
    std::string file = args.empty() ? programPath : args[0];
    ModTable::Reset();
    CallList::Clear();
    SymRead::ForgetModule();
    SymRead::CloseAll();
    uint8_t status = 9;
    uint16_t n = ModTable::LoadSymbolFile(file, 1, &status);
    bool failed = true;
    if (n) ModTable::RelocateModule(1, image, &failed);
    symbols = n && !failed;
    CcLine("symbols: status " + std::to_string(status) + " modules " + std::to_string(n));
    for (uint16_t m = 1; m <= ModTable::LastModule(); ++m)
      CcLine("module " + std::to_string(m) + " " + ModTable::Get(m)->name + " procedures " +
             std::to_string(ModTable::Get(m)->procs.size()));
    return;
  }

  void Bp(Call& c) {
    const std::vector<std::string> args = Words(c);
    uint32_t a = 0;
    if (args.size() != 1) {
      CcLine("-- error: bp PROC | [FILE:]LINE");
      return;
    }
    if (!symbols || !Resolve(args[0], &a)) {
      CcLine("-- error: no code for " + args[0]);
      return;
    }
    if (BreakAt(a)) {
      CcLine("-- error: a breakpoint is already at " + CcHex(a));
      return;
    }
    uint8_t saved = 0;
    MemBreak::Insert(dbg::FlatAddr(a), &saved);
    breaks.push_back({a, saved, args[0]});
    CcLine("breakpoint " + args[0] + " at " + CcHex(a) + " " + Place(a));
    return;
  }

  void Locals(Call& c) {
    RegSetRec r;
    FpuBlockRec fpu;
    if (!symbols || !Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &fpu)) {
      CcLine("-- error: no symbols or registers");
      return;
    }
    uint32_t index = 0;
    uint16_t proc = ModTable::kNoProc;
    ModTable::FindProc(dbg::FlatAddr(r.eip), &index, &proc);
    ModTable::ProcEntryRec rec;
    if (!ModTable::GetProcRecord(index & 0xFFFF, proc, &rec)) {
      CcLine("-- error: no procedure at " + CcHex(r.eip));
      return;
    }
    SymRead::SelectSymbolFile(uint16_t(ModTable::GetSymbolFile(index & 0xFFFF)));
    ModTable::SetCurrentModule(uint16_t(index & 0xFFFF));  // kind names in the module's language
    uint32_t frame = r.ebp;
    const bool notSetUp = InPrologue(rec, r, &frame);
    CcLine("locals of " + rec.name + " (frame " + CcHex(frame) + ")");
    // The registers of the current frame, for the variables addressed from a register or kept in one.
    SymRead::FrameRegs regs;
    const uint32_t regValues[8] = {r.eax, r.ecx, r.edx, r.ebx, r.esp, frame, r.esi, r.edi};
    for (uint16_t k = 0; k < 8; ++k) regs.set(uint16_t(17 + k), regValues[k]);
    SymRead::DataNodeRec node;
    node.addr = dbg::FlatAddr(frame);
    for (bool ok = SymRead::FirstLocal(rec.symbol, &node, &regs); ok; ok = SymRead::NextLocal(&node)) {
      std::string name;
      SymRead::GetSymbolName(node.symPos, true, 64, &name);
      char kindName[24] = {};
      int kind = node.type.kind;
      if (kind == 1) {
        SymRead::TypeDescRec d;
        SymRead::ReadType(node.type.recordPos, &d);
        kind = d.kind;
      }
      TypeInfo::NameOfKind(kind, 19, kindName);
      if (!kindName[0] && kind == 39) strcpy(kindName, "array");
      std::string text = "  " + (node.entryKind == 45 ? std::string("block") : name) + " " + kindName;
      const unsigned size = TypeInfo::SizeOf(node.type);
      std::string regName;
      if (node.inRegister || node.baseReg) SymRead::RegisterName(node.inRegister ? node.reg : node.baseReg, 8, &regName);
      const std::string relative =
          regName + (node.baseOffset < 0 ? "-" : "+") + std::to_string(std::abs(int64_t(node.baseOffset)));
      if (node.entryKind == 45) {
        text += " " + CcHex(node.addr.offset) + " lines " + std::to_string(node.firstLine) + "-" + std::to_string(node.lastLine);
      } else if (node.inRegister) {
        text += " in " + regName;
        uint32_t v = 0;
        if (regs.get(node.reg, &v)) text += " = " + CcHex(v, 8);
      } else if (notSetUp && (node.addr.offset < frame || (node.baseReg && node.baseReg != 22))) {
        // below the frame, or counted from a stack pointer the prologue has not set yet
        text += " (frame not set up yet)";
      } else if (node.addrUnknown) {
        text += " at " + relative;
      } else {
        text += " at " + CcHex(node.addr.offset);
        if (node.baseReg && node.baseReg != 22) text += " (" + relative + ")";
        if (size >= 1 && size <= 32 && Kernel::CheckDataAccess(node.addr, size) == 0) {
          uint8_t b[32] = {};
          Kernel::ReadBytes(node.addr, b, size);
          auto word = [&](unsigned at, unsigned n) {
            uint32_t v = 0;
            for (unsigned k = 0; k < n; ++k) v |= uint32_t(b[at + k]) << (8 * k);
            return CcHex(v, int(n * 2));
          };
          if (size == 1 || size == 2 || size == 4) {
            text += " = " + word(0, size);
          } else if (size == 8 && kind == 12) {  // double
            double d = 0;
            memcpy(&d, b, 8);
            char num[40];
            snprintf(num, sizeof num, "%.17g", d);
            text += " = " + std::string(num);
          } else if (size % 4 == 0) {
            // a larger item as its 32-bit words, lowest address first
            text += " = {";
            for (unsigned k = 0; k < size; k += 4) text += (k ? ", " : "") + word(k, 4);
            text += "}";
          }
        }
      }
      CcLine(text);
      node = SymRead::DataNodeRec{};
      node.addr = dbg::FlatAddr(frame);
    }
    return;
  }

  void Disasm(Call& c) {
    const std::vector<std::string> args = Words(c);
    uint32_t a = 0, n = 0;
    if (args.size() != 2 || !ScriptNumber(args[0], &a) || !ScriptNumber(args[1], &n)) {
      CcLine("-- error: disasm ADDR N");
      return;
    }
    // The planted breakpoints' own bytes are shown, not the break instruction.
    for (const auto& b : breaks) MemBreak::Remove(dbg::FlatAddr(b.addr), b.saved);
    Disasm::Options() = symbols ? Disasm::kShowSymbols : 0;
    Disasm::BeginListing();
    dbg::TargetAddrRec at = dbg::FlatAddr(a);
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t length = 0;
      char addr[16] = {}, ins[80] = {};
      Disasm::InstructionAt(at, &length, addr, 15, ins, 79, false, nullptr, 0);
      const bool noCode = strcmp(ins, "???   no code") == 0;
      std::string bytes = noCode ? "??" : "";
      for (uint16_t k = 0; !noCode && k < length && k < 16; ++k) {
        char h[4];
        snprintf(h, sizeof h, "%02X", Disasm::CodeBytes()[k]);
        bytes += h;
      }
      std::string line = CcHex(at.offset).substr(2) + " " + bytes;
      line.resize(line.size() < 32 ? 32 : line.size(), ' ');
      CcLine(line + ins);
      at.offset += length;
    }
    Disasm::EndListing();
    for (auto& b : breaks) MemBreak::Insert(dbg::FlatAddr(b.addr), &b.saved);
    return;
  }

  void Bps(Call& c) {
    for (const auto& b : breaks) CcLine(CcHex(b.addr) + " " + b.where + " " + Place(b.addr));
    return;
  }

  void Go(Call& c) {
    StopRec rec;
    // Standing on a planted breakpoint: its own byte runs first, then it is planted again.
    RegSetRec now;
    FpuBlockRec fpuNow;
    if (!breaks.empty() && Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &now, &fpuNow)) {
      if (const CcBreak* b = BreakAt(now.eip)) {
        MemBreak::Remove(dbg::FlatAddr(b->addr), b->saved);
        Win32Dbg::StepAndReport(&rec);
        uint8_t again = 0;
        MemBreak::Insert(dbg::FlatAddr(b->addr), &again);
        if (c.verb() == "step" || rec.stopCode != -3) {
          AfterStop(rec);
          return;
        }
      }
    }
    if (c.verb() == "go") {
      Watchpoints::ApplyDebugRegisters(false);
      Win32Dbg::GoAndReport(&rec);
    } else {
      Win32Dbg::StepAndReport(&rec);
    }
    AfterStop(rec);
  }

  void Regs(Call& c) {
    RegSetRec r;
    FpuBlockRec f;
    if (!Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &r, &f)) {
      CcLine("-- error: registers not readable");
      return;
    }
    CcLine("eax " + CcHex(r.eax) + " ebx " + CcHex(r.ebx) + " ecx " + CcHex(r.ecx) + " edx " + CcHex(r.edx));
    CcLine("esi " + CcHex(r.esi) + " edi " + CcHex(r.edi) + " ebp " + CcHex(r.ebp) + " esp " + CcHex(r.esp));
    CcLine("eip " + CcHex(r.eip) + " eflags " + CcHex(r.eflags) + " cs " + CcHex(r.cs.selector, 4) + " ss " +
           CcHex(r.ss.selector, 4));
  }

  void Mem(Call& c) {
    const std::vector<std::string> args = Words(c);
    uint32_t a = 0, n = 0;
    if (args.size() != 2 || !ScriptNumber(args[0], &a) || !ScriptNumber(args[1], &n) || n == 0 || n > 4096) {
      CcLine("-- error: mem ADDR N");
      return;
    }
    if (Kernel::CheckDataAccess(dbg::FlatAddr(a), n) != 0) {
      CcLine("-- error: memory not accessible");
      return;
    }
    std::vector<uint8_t> b(n);
    Kernel::ReadBytes(dbg::FlatAddr(a), b.data(), n);
    for (uint32_t i = 0; i < n; i += 16) {
      std::string l = CcHex(a + i);
      for (uint32_t j = i; j < n && j < i + 16; ++j) {
        char h[4];
        snprintf(h, sizeof h, " %02X", b[j]);
        l += h;
      }
      CcLine(l);
    }
  }

  void Poke(Call& c) {
    const std::vector<std::string> args = Words(c);
    uint32_t a = 0;
    if (args.size() < 2 || !ScriptNumber(args[0], &a)) {
      CcLine("-- error: poke ADDR HH ...");
      return;
    }
    for (size_t i = 1; i < args.size(); ++i) {
      uint32_t v = 0;
      if (!ScriptNumber("0x" + args[i], &v) || v > 0xFF) {
        CcLine("-- error: not a byte: " + args[i]);
        return;
      }
      uint16_t cell = uint16_t(v);
      Kernel::WriteByte(dbg::FlatAddr(a + uint32_t(i - 1)), &cell);
    }
  }

  void Dlls(Call& c) {
    DllSnapshot* s = Win32Dbg::SnapshotDlls();
    for (uint16_t i = 0; i < s->count; ++i) CcLine(CcHex(s->entries[i].imageAddress) + " " + s->entries[i].name);
    Win32Dbg::FreeSnapshot(s);
  }

  void Threads(Call& c) {
    Threads::Rebuild();
    uint16_t count = 0;
    Threads::Count(&count);
    for (uint16_t i = 1; i <= count; ++i) {
      RegSetRec* r = nullptr;
      ThreadRec* t = Threads::GetThread(i, &r);
      CcLine(std::string(Threads::IsCurrent(i) ? "* " : "  ") + std::to_string(i) + " thread " +
             CcHex(r->threadKey, 0) + " eip " + CcHex(r->eip) + (t->suspended ? " suspended" : "") +
             " priority " + std::to_string(t->priority));
    }
  }

  void Watch(Call& c) {
    const std::vector<std::string> args = Words(c);
    uint32_t a = 0, n = 0;
    if (args.size() < 2 || !ScriptNumber(args[0], &a) || !ScriptNumber(args[1], &n) || n > 0xFFFF) {
      CcLine("-- error: watch ADDR SIZE [read|write|rw|exec] [soft]");
      return;
    }
    uint8_t kind = 1, soft = 0;
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "read") kind = 0;
      else if (args[i] == "write") kind = 1;
      else if (args[i] == "rw") kind = 2;
      else if (args[i] == "exec") kind = 3;
      else if (args[i] == "soft") soft = 2;
    }
    uint8_t result = 0;
    Watchpoints::Set(dbg::FlatAddr(a), uint16_t(n), kind, soft, args[0].c_str(), &result);
    Watchpoints::ApplyDebugRegisters(true);
    CcLine("watch result " + CcHex(result, 2) + " free slots " + std::to_string(HwWatch::FreeCount()));
    ShowWatchRegs();
  }

  void Unwatch(Call& c) {
    const std::vector<std::string> args = Words(c);
    uint32_t a = 0;
    if (args.size() != 1 || !ScriptNumber(args[0], &a)) {
      CcLine("-- error: unwatch ADDR");
      return;
    }
    uint8_t result = 0;
    Watchpoints::Remove(0, a, 0, &result);
    CcLine("unwatch result " + std::to_string(result));
    ShowWatchRegs();
  }

  void Watches(Call& c) {
    for (WatchRec* w = Watchpoints::First(); w; w = w->next)
      CcLine(CcHex(w->addr.offset) + " size " + std::to_string(w->size) +
             (w->hardware ? " slots " + CcHex(uint32_t(w->slot), 1) : std::string(" software")) +
             (w->changed ? " changed" : ""));
  }

  void Breakin(Call& c) {
    std::thread other([] { Win32Dbg::BreakIn(); });
    other.join();
    CcLine("break-in requested");
  }

  void Kill(Call& c) {
    Win32Dbg::KillDebuggee();
    loaded = false;
    dbg::ProgramLoaded = false;
    Threads::Clear();
    CcLine("program ended");
  }

  void Trace(Call& c) {
    uint16_t count = TraceBuf::Count();
    for (uint16_t i = 0; i < count; ++i) {
      TraceEntry e;
      TraceBuf::SetView(0, uint16_t((TraceBuf::Newest() + 1024 - count + 1) % 1024), 0);
      TraceBuf::GetEntry(i, &e);
      CcLine("[" + std::to_string(e.serial) + "] kind " + std::to_string(e.kind) + " length " +
             std::to_string(strlen(e.text)) + ": " + e.text);
    }
  }

  void Calls(Call& c) {
    ShowCallChain();
  }

  void Data(Call& c) {
    const std::vector<std::string> args = Words(c);
    ShowData(args);
  }

  void Eval(Call& c) {
    ShowEvaluation(c.Rest());
  }

  void Strings(Call& c) {
    const std::vector<std::string> args = Words(c);
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) {
      CcLine("-- error: strings on|off");
      return;
    }
    ValueFmt::CharPtrsAsStrings = args[0] == "on";
    CcLine(std::string("character pointers as strings ") + args[0]);
  }

  void Asked(Call& c) {
    if (opt.script) {
      for (const auto& c : opt.script->calls) {
        std::string l = c.what + " thread " + CcHex(c.tid, 0) + " value " + CcHex(c.value);
        if (c.what == "setContext") {
          const auto& x = c.context;
          l += " flags " + CcHex(x.ContextFlags);
          if ((x.ContextFlags & CONTEXT_CONTROL) == CONTEXT_CONTROL) l += " eip " + CcHex(x.Eip) + " eflags " + CcHex(x.EFlags);
          if ((x.ContextFlags & CONTEXT_DEBUG_REGISTERS) == CONTEXT_DEBUG_REGISTERS)
            l += " dr0 " + CcHex(x.Dr0) + " dr1 " + CcHex(x.Dr1) + " dr2 " + CcHex(x.Dr2) + " dr3 " + CcHex(x.Dr3) +
                 " dr6 " + CcHex(x.Dr6) + " dr7 " + CcHex(x.Dr7);
        }
        CcLine(l);
      }
      opt.script->calls.clear();
    }
  }

  void Status(Call& c) {
    for (const auto& c : DbgLink::Calls())
      if (c.rfind("status ", 0) == 0) CcLine(c);
  }
  // A verb's handler; one of the program's own says "no program" while none is loaded.
  std::function<void(Call&)> Of(void (CcSession::*verb)(Call&)) {
    return [this, verb](Call& c) { (this->*verb)(c); };
  }
  std::function<void(Call&)> OfProgram(void (CcSession::*verb)(Call&)) {
    return [this, verb](Call& c) {
      if (!loaded) {
        CcLine("-- error: no program");
        return;
      }
      (this->*verb)(c);
    };
  }

  void Quit(Call& c) { c.EndScript(); }

  // The commands (the list at the top of this file says what each does).
  pf::hostkit::VerbTable Verbs() {
    using pf::hostkit::kAnyWords;
    return pf::hostkit::VerbTable({
        {"start", "start TEXT", 1, kAnyWords, Of(&CcSession::Start)},
        {"quit", "quit", 0, 0, Of(&CcSession::Quit)},
        {"exception", "exception CODE ACTION [NAME...]", 2, kAnyWords, Of(&CcSession::Exception)},
        {"load", "load [FILE]", 0, 1, OfProgram(&CcSession::Load)},
        {"bp", "bp PROC | [FILE:]LINE", 1, 1, OfProgram(&CcSession::Bp)},
        {"locals", "locals", 0, 0, OfProgram(&CcSession::Locals)},
        {"disasm", "disasm ADDR N", 2, 2, OfProgram(&CcSession::Disasm)},
        {"bps", "bps", 0, 0, OfProgram(&CcSession::Bps)},
        {"go", "go", 0, 0, OfProgram(&CcSession::Go)},
        {"step", "step", 0, 0, OfProgram(&CcSession::Go)},
        {"regs", "regs", 0, 0, OfProgram(&CcSession::Regs)},
        {"mem", "mem ADDR N", 2, 2, OfProgram(&CcSession::Mem)},
        {"poke", "poke ADDR HH ...", 2, kAnyWords, OfProgram(&CcSession::Poke)},
        {"dlls", "dlls", 0, 0, Of(&CcSession::Dlls)},
        {"threads", "threads", 0, 0, OfProgram(&CcSession::Threads)},
        {"watch", "watch ADDR SIZE [read|write|rw|exec] [soft]", 2, 4, OfProgram(&CcSession::Watch)},
        {"unwatch", "unwatch ADDR", 1, 1, OfProgram(&CcSession::Unwatch)},
        {"watches", "watches", 0, 0, OfProgram(&CcSession::Watches)},
        {"breakin", "breakin", 0, 0, OfProgram(&CcSession::Breakin)},
        {"kill", "kill", 0, 0, OfProgram(&CcSession::Kill)},
        {"trace", "trace", 0, 0, Of(&CcSession::Trace)},
        {"calls", "calls", 0, 0, OfProgram(&CcSession::Calls)},
        {"data", "data [PATH]", 0, 1, OfProgram(&CcSession::Data)},
        {"eval", "eval TEXT", 1, kAnyWords, OfProgram(&CcSession::Eval)},
        {"strings", "strings on|off", 1, 1, OfProgram(&CcSession::Strings)},
        {"asked", "asked", 0, 0, Of(&CcSession::Asked)},
        {"status", "status", 0, 0, Of(&CcSession::Status)},
    });
  }
};

}  // namespace

int RunCommands(std::istream& in, std::ostream& out, const Options& options) {
  cc_out = &out;
  Kernel::Init();
  dbg::TargetOps.putChar = [](uint32_t ch) {
    uint8_t c = uint8_t(ch);
    if (c == dbg::kEndOfLine)
      cc_out->put('\n');
    else
      cc_out->put(char(c));
  };
  TargetArith::Init();
  TraceBuf::Init();
  Watchpoints::Init();
  Threads::Clear();
  CallList::Reset();
  Disasm::Init();
  Win32Dbg::InitTargetCaps();
  Win32Dbg::StartDebugThread();
  CcSession s;
  s.opt = options;
  pf::hostkit::ScriptSteps steps;
  if (options.echo) steps.before = [](const pf::hostkit::ScriptLine& line) { CcLine("> " + line.text); };
  const pf::Status ran = pf::hostkit::RunScript(in, options.commandsName, s.Verbs(), steps);
  if (!ran) CcLine("-- error: " + ran.error().message);
  if (s.loaded) Win32Dbg::KillDebuggee();
  out.flush();
  return ran ? 0 : 1;
}

}  // namespace dbgcheck
