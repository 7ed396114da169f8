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
// Numbers are decimal or 0x-hexadecimal; '#' starts a comment.
#include "checkscript.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "dbglink.h"

namespace dbgcheck {
namespace {

bool CsNum(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  unsigned long long v = strtoull(s.c_str(), &end, 0);
  if (*end || v > 0xFFFFFFFFull) return false;
  *out = uint32_t(v);
  return true;
}

std::vector<std::string> CsWords(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) {
          char c = line[++i];
          w += c == 'r' ? '\r' : c == 'n' ? '\n' : c == '0' ? '\0' : c;
          ++i;
          continue;
        }
        w += line[i++];
      }
      ++i;
      out.push_back("\x01" + w);  // marks a quoted word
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

bool LoadScript(const std::string& text, w32dbg::Script& s, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool dllsGiven = false;
  std::vector<DbgOptions::ExceptionEntry> table;
  std::vector<std::string> names;
  names.reserve(256);
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto w = CsWords(line);
    if (w.empty()) continue;
    std::vector<uint32_t> n(w.size(), 0);
    auto num = [&](size_t i) { return i < w.size() && CsNum(w[i], &n[i]); };
    const std::string& k = w[0];
    if (k == "pid" && num(1)) {
      s.pid = n[1];
    } else if (k == "tid" && num(1)) {
      s.mainTid = n[1];
    } else if (k == "image" && num(1)) {
      s.imageBase = n[1];
    } else if (k == "entry" && num(1)) {
      s.entry = n[1];
    } else if (k == "stack" && num(1)) {
      s.stackTop = n[1];
    } else if (k == "nostart") {
      s.startSequence = false;
    } else if (k == "dll" && w.size() == 3 && num(2)) {
      if (!dllsGiven) s.dlls.clear();
      dllsGiven = true;
      s.dlls.emplace_back(CsText(w[1]), n[2]);
    } else if ((k == "map" || k == "protect") && w.size() == 4 && num(1) && num(2)) {
      if (k == "map")
        s.map(n[1], n[2], CsRights(w[3]));
      else
        s.protect(n[1], n[2], CsRights(w[3]));
    } else if (k == "bytes" && num(1)) {
      std::vector<BYTE> b;
      for (size_t i = 2; i < w.size(); ++i) {
        uint32_t v;
        if (!CsNum("0x" + w[i], &v) || v > 0xFF) return fail("not a byte: " + w[i]);
        b.push_back(BYTE(v));
      }
      s.poke(n[1], b.data(), b.size());
    } else if (k == "text" && w.size() == 3 && num(1)) {
      s.pokeText(n[1], CsText(w[2]));
    } else if (k == "fill" && w.size() == 4 && num(1) && num(2) && CsNum("0x" + w[3], &n[3])) {
      std::vector<BYTE> b(n[2], BYTE(n[3]));
      s.poke(n[1], b.data(), b.size());
    } else if (k == "reg" && (w.size() == 3 || w.size() == 4)) {
      size_t at = 1;
      DWORD tid = s.mainTid;
      if (w.size() == 4) {
        if (!num(1)) return fail("bad thread id");
        tid = n[1];
        at = 2;
      }
      DWORD* r = CsReg(s.registers(tid), w[at]);
      if (!r || !num(at + 1)) return fail("bad register line");
      *r = n[at + 1];
    } else if (k == "op" && w.size() >= 3 && num(1)) {
      w32dbg::ScriptOp op;
      const std::string& kind = w[2];
      size_t i = 3;
      auto arg = [&](uint32_t* out) {
        if (i >= w.size() || !CsNum(w[i], out)) return false;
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
          if (!CsNum("0x" + w[i], &v) || v > 0xFF) return fail("not a byte: " + w[i]);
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
        return fail("unknown instruction kind: " + kind);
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
      if (!ok) return fail("bad instruction line");
      // The back end takes a RIP event's type from the instruction length: the next instruction
      // is the following byte unless the line names one.
      if (op.kind == w32dbg::ScriptOp::Rip && op.next == 0) op.next = n[1] + 1;
      s.at(n[1], op);
    } else if (k == "event" && w.size() >= 2) {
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
      if (!ok) return fail("bad event line");
      s.queueEvent(ev);
    } else if (k == "exception" && w.size() >= 4 && num(1) && num(2)) {
      std::string name;
      for (size_t i = 3; i < w.size(); ++i) name += (i > 3 ? " " : "") + CsText(w[i]);
      names.push_back(name);
      table.push_back({n[1], n[2], nullptr});
    } else {
      return fail("cannot read: " + line);
    }
  }
  if (!table.empty()) {
    for (size_t i = 0; i < table.size(); ++i) table[i].name = names[i].c_str();
    DbgLink::SetExceptionTable(table);
  }
  return true;
}

}  // namespace dbgcheck
