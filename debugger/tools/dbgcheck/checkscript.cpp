// The script language of dbgcheck (checkscript.h). Lines:
//   pid N | tid N | image ADDR | entry ADDR | stack ADDR | nostart
//   dll NAME BASE                      a library of the start sequence (the first line replaces the default)
//   map ADDR SIZE RIGHTS               RIGHTS of r, w, x
//   protect ADDR SIZE RIGHTS
//   bytes ADDR HH HH ...               memory, whatever the rights
//   text ADDR "TEXT"                   a text with its terminating zero
//   fill ADDR COUNT HH                 COUNT copies of a byte
//   reg [TID] NAME VALUE               eax ... eip eflags dr6; TID defaults to the main thread
//   op ADDR KIND ARGS [len N] [next ADDR]
//      KIND: nop | store ADDR HH.. | raise CODE | debugstring ADDR LEN | exit CODE | exitthread CODE
//            newthread TID START | loaddll BASE NAME | unloaddll BASE | rip ERROR TYPE | block ADDR
//   event KIND ARGS                    queued before anything runs
//      createprocess BASE ENTRY | loaddll BASE NAME [unicode] | unloaddll BASE
//      exception CODE ADDR first|second | debugstring ADDR LEN | rip ERROR TYPE
//      createthread TID START | exitthread TID CODE | exitprocess CODE | raw CODE
//   exception CODE ACTION NAME...      an entry of the debugger settings' exception table
// Numbers are decimal or 0x-hexadecimal; '#' starts a comment; a quoted text takes the host kit's
// escapes (\r, \n, \t, \xNN, ...).
#include "checkscript.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "dbglink.h"
#include "pfi/hostkit.h"

namespace dbgcheck {
namespace {

using pf::hostkit::Call;
using pf::hostkit::ScriptNumber;


std::vector<std::string> CsWords(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      // A quoted text, with the host kit's escapes (an escaped quote does not end it).
      std::string raw;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) raw += line[i++];
        raw += line[i];
      }
      ++i;
      out.push_back("\x01" + pf::hostkit::Unescape(raw));  // marks a quoted word
      continue;
    }
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
    out.push_back(w);
  }
  return out;
}
std::string CsText(const std::string& w) { return !w.empty() && w[0] == '\x01' ? w.substr(1) : w; }

DWORD CsRights(const std::string& s) {
  DWORD r = 0;
  for (char c : s) r |= c == 'r' ? DWORD(w32dbg::SCRIPT_READ) : c == 'w' ? DWORD(w32dbg::SCRIPT_WRITE) : c == 'x' ? DWORD(w32dbg::SCRIPT_EXEC) : 0u;
  return r;
}

DWORD* CsReg(w32dbg::CONTEXT& c, const std::string& n) {
  if (n == "eax") return &c.Eax;
  if (n == "ebx") return &c.Ebx;
  if (n == "ecx") return &c.Ecx;
  if (n == "edx") return &c.Edx;
  if (n == "esi") return &c.Esi;
  if (n == "edi") return &c.Edi;
  if (n == "ebp") return &c.Ebp;
  if (n == "esp") return &c.Esp;
  if (n == "eip") return &c.Eip;
  if (n == "eflags") return &c.EFlags;
  if (n == "dr6") return &c.Dr6;
  if (n == "dr7") return &c.Dr7;
  return nullptr;
}

}  // namespace

namespace {

// One script being read: the script it fills, and the exception table its lines build.
struct CsReader {
  explicit CsReader(w32dbg::Script& script) : s(script) { names.reserve(256); }

  w32dbg::Script& s;
  bool dllsGiven = false;
  std::vector<DbgOptions::ExceptionEntry> table;
  std::vector<std::string> names;

  // The line's words (the verb first) and their numbers, where they are numbers.
  struct Words {
    explicit Words(Call& c) : w(CsWords(c.verb() + c.in.str())), n(w.size(), 0), text(c.verb() + c.in.str()) {}
    bool num(size_t i) { return i < w.size() && ScriptNumber(w[i], &n[i]); }
    std::vector<std::string> w;
    std::vector<uint32_t> n;
    std::string text;
  };
  static void Unreadable(Call& c, const Words& x) { c.Fail("cannot read: " + x.text); }

  // pid N | tid N | image ADDR | entry ADDR | stack ADDR
  void Number(Call& c) {
    Words x(c);
    if (!x.num(1)) return Unreadable(c, x);
    const std::string& k = x.w[0];
    (k == "pid" ? s.pid : k == "tid" ? s.mainTid : k == "image" ? s.imageBase : k == "entry" ? s.entry : s.stackTop) = x.n[1];
  }
  void NoStart(Call&) { s.startSequence = false; }
  void Dll(Call& c) {
    Words x(c);
    if (x.w.size() != 3 || !x.num(2)) return Unreadable(c, x);
    if (!dllsGiven) s.dlls.clear();
    dllsGiven = true;
    s.dlls.emplace_back(CsText(x.w[1]), x.n[2]);
  }
  void Map(Call& c) {
    Words x(c);
    if (x.w.size() != 4 || !x.num(1) || !x.num(2)) return Unreadable(c, x);
    if (x.w[0] == "map")
      s.map(x.n[1], x.n[2], CsRights(x.w[3]));
    else
      s.protect(x.n[1], x.n[2], CsRights(x.w[3]));
  }
  void Bytes(Call& c) {
    Words x(c);
    if (!x.num(1)) return Unreadable(c, x);
    std::vector<BYTE> b;
    for (size_t i = 2; i < x.w.size(); ++i) {
      uint32_t v;
      if (!ScriptNumber("0x" + x.w[i], &v) || v > 0xFF) return c.Fail("not a byte: " + x.w[i]);
      b.push_back(BYTE(v));
    }
    s.poke(x.n[1], b.data(), b.size());
  }
  void Text(Call& c) {
    Words x(c);
    if (x.w.size() != 3 || !x.num(1)) return Unreadable(c, x);
    s.pokeText(x.n[1], CsText(x.w[2]));
  }
  void Fill(Call& c) {
    Words x(c);
    if (x.w.size() != 4 || !x.num(1) || !x.num(2) || !ScriptNumber("0x" + x.w[3], &x.n[3])) return Unreadable(c, x);
    std::vector<BYTE> b(x.n[2], BYTE(x.n[3]));
    s.poke(x.n[1], b.data(), b.size());
  }
  void Reg(Call& c) {
    Words x(c);
    if (x.w.size() != 3 && x.w.size() != 4) return Unreadable(c, x);
    size_t at = 1;
    DWORD tid = s.mainTid;
    if (x.w.size() == 4) {
      if (!x.num(1)) return c.Fail("bad thread id");
      tid = x.n[1];
      at = 2;
    }
    DWORD* r = CsReg(s.registers(tid), x.w[at]);
    if (!r || !x.num(at + 1)) return c.Fail("bad register line");
    *r = x.n[at + 1];
  }
  void Op(Call& c) {
    Words x(c);
    if (x.w.size() < 3 || !x.num(1)) return Unreadable(c, x);
    const std::vector<std::string>& w = x.w;
    w32dbg::ScriptOp op;
    const std::string& kind = w[2];
    size_t i = 3;
    auto arg = [&](uint32_t* out) {
      if (i >= w.size() || !ScriptNumber(w[i], out)) return false;
      ++i;
      return true;
    };
    bool ok = true;
    if (kind == "nop") {
      op.kind = w32dbg::ScriptOp::Nop;
    } else if (kind == "store") {
      op.kind = w32dbg::ScriptOp::Store;
      ok = arg(&op.addr);
      while (ok && i < w.size() && w[i] != "len" && w[i] != "next") {
        uint32_t v;
        if (!ScriptNumber("0x" + w[i], &v) || v > 0xFF) return c.Fail("not a byte: " + w[i]);
        op.bytes.push_back(BYTE(v));
        ++i;
      }
    } else if (kind == "raise") {
      op.kind = w32dbg::ScriptOp::Raise;
      ok = arg(&op.code);
    } else if (kind == "debugstring") {
      op.kind = w32dbg::ScriptOp::DebugString;
      ok = arg(&op.addr) && arg(&op.code);  // the back end takes the string length from `code`
    } else if (kind == "exit") {
      op.kind = w32dbg::ScriptOp::ExitProcess;
      ok = arg(&op.code);
    } else if (kind == "exitthread") {
      op.kind = w32dbg::ScriptOp::ExitThread;
      ok = arg(&op.code);
    } else if (kind == "newthread") {
      op.kind = w32dbg::ScriptOp::NewThread;
      ok = arg(&op.code) && arg(&op.addr);
    } else if (kind == "loaddll") {
      op.kind = w32dbg::ScriptOp::LoadDll;
      ok = arg(&op.addr) && i < w.size();
      if (ok) op.text = CsText(w[i++]);
    } else if (kind == "unloaddll") {
      op.kind = w32dbg::ScriptOp::UnloadDll;
      ok = arg(&op.addr);
    } else if (kind == "rip") {
      op.kind = w32dbg::ScriptOp::Rip;
      ok = arg(&op.code) && arg(&op.length);
    } else if (kind == "block") {
      op.kind = w32dbg::ScriptOp::Block;
      ok = arg(&op.addr);
    } else {
      return c.Fail("unknown instruction kind: " + kind);
    }
    while (ok && i < w.size()) {
      if (w[i] == "len" && i + 1 < w.size()) {
        ++i;
        ok = arg(&op.length);
      } else if (w[i] == "next" && i + 1 < w.size()) {
        ++i;
        ok = arg(&op.next);
      } else {
        ok = false;
      }
    }
    if (!ok) return c.Fail("bad instruction line");
    // The back end takes a RIP event's type from the instruction length: the next instruction
    // is the following byte unless the line names one.
    if (op.kind == w32dbg::ScriptOp::Rip && op.next == 0) op.next = x.n[1] + 1;
    s.at(x.n[1], op);
  }
  void Event(Call& c) {
    Words x(c);
    if (x.w.size() < 2) return Unreadable(c, x);
    const std::vector<std::string>& w = x.w;
    const std::vector<uint32_t>& n = x.n;
    auto num = [&](size_t i) { return x.num(i); };
    w32dbg::DEBUG_EVENT ev{};
    ev.dwProcessId = s.pid;
    ev.dwThreadId = s.mainTid;
    const std::string& kind = w[1];
    bool ok = true;
    if (kind == "createprocess" && num(2) && num(3)) {
      ev.dwDebugEventCode = CREATE_PROCESS_DEBUG_EVENT;
      ev.u.CreateProcessInfo.lpBaseOfImage = n[2];
      ev.u.CreateProcessInfo.lpStartAddress = n[3];
    } else if (kind == "loaddll" && w.size() >= 4 && num(2)) {
      ev.dwDebugEventCode = LOAD_DLL_DEBUG_EVENT;
      ev.u.LoadDll.lpBaseOfDll = n[2];
      bool wide = w.size() > 4 && w[4] == "unicode";
      ev.u.LoadDll.lpImageName = s.placeName(CsText(w[3]), wide);
      ev.u.LoadDll.fUnicode = wide ? 1 : 0;
    } else if (kind == "unloaddll" && num(2)) {
      ev.dwDebugEventCode = UNLOAD_DLL_DEBUG_EVENT;
      ev.u.UnloadDll.lpBaseOfDll = n[2];
    } else if (kind == "exception" && w.size() == 5 && num(2) && num(3)) {
      ev.dwDebugEventCode = EXCEPTION_DEBUG_EVENT;
      ev.u.Exception.ExceptionRecord.ExceptionCode = n[2];
      ev.u.Exception.ExceptionRecord.ExceptionAddress = n[3];
      ev.u.Exception.dwFirstChance = w[4] == "first" ? 1 : 0;
    } else if (kind == "debugstring" && num(2) && num(3)) {
      ev.dwDebugEventCode = OUTPUT_DEBUG_STRING_EVENT;
      ev.u.DebugString.lpDebugStringData = n[2];
      ev.u.DebugString.nDebugStringLength = WORD(n[3]);
    } else if (kind == "rip" && num(2) && num(3)) {
      ev.dwDebugEventCode = RIP_EVENT;
      ev.u.RipInfo.dwError = n[2];
      ev.u.RipInfo.dwType = n[3];
    } else if (kind == "createthread" && num(2) && num(3)) {
      ev.dwDebugEventCode = CREATE_THREAD_DEBUG_EVENT;
      ev.dwThreadId = n[2];
      ev.u.CreateThread.lpStartAddress = n[3];
      s.registers(n[2]).Eip = n[3];
    } else if (kind == "exitthread" && num(2) && num(3)) {
      ev.dwDebugEventCode = EXIT_THREAD_DEBUG_EVENT;
      ev.dwThreadId = n[2];
      ev.u.ExitThread.dwExitCode = n[3];
    } else if (kind == "exitprocess" && num(2)) {
      ev.dwDebugEventCode = EXIT_PROCESS_DEBUG_EVENT;
      ev.u.ExitProcess.dwExitCode = n[2];
    } else if (kind == "raw" && num(2)) {
      ev.dwDebugEventCode = n[2];
    } else {
      ok = false;
    }
    if (!ok) return c.Fail("bad event line");
    s.queueEvent(ev);
  }
  void Exception(Call& c) {
    Words x(c);
    if (x.w.size() < 4 || !x.num(1) || !x.num(2)) return Unreadable(c, x);
    std::string name;
    for (size_t i = 3; i < x.w.size(); ++i) name += (i > 3 ? " " : "") + CsText(x.w[i]);
    names.push_back(name);
    table.push_back({x.n[1], x.n[2], nullptr});
  }

  // The lines of a script (the list at the top of this file says what each gives); each handler
  // reads its words itself, since a quoted text may hold blanks and a comment may follow.
  pf::hostkit::VerbTable Verbs() {
    using pf::hostkit::kAnyWords;
    auto of = [this](void (CsReader::*verb)(Call&)) { return [this, verb](Call& c) { (this->*verb)(c); }; };
    return pf::hostkit::VerbTable({
        {"pid", "pid N", 0, kAnyWords, of(&CsReader::Number)},
        {"tid", "tid N", 0, kAnyWords, of(&CsReader::Number)},
        {"image", "image ADDR", 0, kAnyWords, of(&CsReader::Number)},
        {"entry", "entry ADDR", 0, kAnyWords, of(&CsReader::Number)},
        {"stack", "stack ADDR", 0, kAnyWords, of(&CsReader::Number)},
        {"nostart", "nostart", 0, kAnyWords, of(&CsReader::NoStart)},
        {"dll", "dll NAME BASE", 0, kAnyWords, of(&CsReader::Dll)},
        {"map", "map ADDR SIZE RIGHTS", 0, kAnyWords, of(&CsReader::Map)},
        {"protect", "protect ADDR SIZE RIGHTS", 0, kAnyWords, of(&CsReader::Map)},
        {"bytes", "bytes ADDR HH HH ...", 0, kAnyWords, of(&CsReader::Bytes)},
        {"text", "text ADDR \"TEXT\"", 0, kAnyWords, of(&CsReader::Text)},
        {"fill", "fill ADDR COUNT HH", 0, kAnyWords, of(&CsReader::Fill)},
        {"reg", "reg [TID] NAME VALUE", 0, kAnyWords, of(&CsReader::Reg)},
        {"op", "op ADDR KIND ARGS [len N] [next ADDR]", 0, kAnyWords, of(&CsReader::Op)},
        {"event", "event KIND ARGS", 0, kAnyWords, of(&CsReader::Event)},
        {"exception", "exception CODE ACTION NAME...", 0, kAnyWords, of(&CsReader::Exception)},
    });
  }
};

}  // namespace

bool LoadScript(const std::string& text, w32dbg::Script& s, std::string* error) {
  CsReader reader(s);
  std::istringstream in(text);
  // Lines are counted from 1 ("line N: ..."), comments and blank lines among them.
  const pf::Status read = pf::hostkit::RunScript(in, "", reader.Verbs());
  if (!read) {
    if (error) *error = read.error().message;
    return false;
  }
  if (!reader.table.empty()) {
    for (size_t i = 0; i < reader.table.size(); ++i) reader.table[i].name = reader.names[i].c_str();
    DbgLink::SetExceptionTable(reader.table);
  }
  return true;
}

}  // namespace dbgcheck
