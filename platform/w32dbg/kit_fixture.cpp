// Test programs for the rule tests: the kit's program or a script that mirrors it (see
// kit_fixture.h).
#include "kit_fixture.h"

#include "pf/w32dbg_script.h"

#include <cstring>

namespace w32dbg {
namespace {

// The script that mirrors the kit's program.
class ScriptKit : public Kit {
 public:
  // These values must agree with the script that launch builds: the code at 0x401000, 0x401100 and
  // 0x401200, the watched word at 0x403010, and the end of the mapping of 0x2000 bytes at
  // 0x402000.
  ScriptKit() {
    info.entry = 0x401000;
    info.entryByte = 0x55;
    info.marked = 0x401100;
    info.watched = 0x403010;
    info.worker = 0x401200;
    info.imageEnd = 0x404000;
    info.dllName = "kitdll.dll";
  }
  bool launch(const std::string& scenario, PROCESS_INFORMATION& pi) override {
    auto s = std::make_shared<Script>();
    s->map(0x400000, 0x1000, SCRIPT_READ);
    s->map(0x401000, 0x1000, SCRIPT_READ | SCRIPT_EXEC);
    s->map(0x402000, 0x2000, SCRIPT_READ | SCRIPT_WRITE);
    s->map(0x12F000, 0x1000, SCRIPT_READ | SCRIPT_WRITE);
    const BYTE prologue[] = {0x55, 0x89, 0xE5};
    s->poke(0x401000, prologue, 3);
    s->pokeText(0x402000, "hi");
    s->pokeText(0x402010, "worker");
    // Registers an operation and answers the stored copy, so that callers can fill in fields such
    // as addr and code after it is in the script.
    auto op = [&](TADDR at, ScriptOp::Kind k, DWORD next = 0) {
      ScriptOp o;
      o.kind = k;
      o.next = next;
      s->at(at, o);
      return &s->ops[at];
    };
    // The two bytes 89 E5 make one instruction, so the next operation is at 0x401003; this is the
    // secondLength of KitInfo.
    op(0x401001, ScriptOp::Nop)->length = 2;
    // Chooses where the prologue continues; a scenario name not listed here runs the default body.
    TADDR body = scenario == "div" ? 0x401020 : scenario == "threads" ? 0x401030 : scenario == "dll" ? 0x401040
               : scenario == "loop" ? 0x401050 : scenario == "store" ? 0x401060 : 0x401100;
    op(0x401003, ScriptOp::Nop, body);
    // default: marked(), the debug string, exit 7
    op(0x401100, ScriptOp::Nop, 0x401010);
    auto* ods = op(0x401010, ScriptOp::DebugString);
    ods->addr = 0x402000;
    // The length counts the closing zero: "hi" gives 3, and "worker" below gives 7.
    ods->code = 3;
    op(0x401011, ScriptOp::ExitProcess)->code = 7;
    op(0x401020, ScriptOp::Raise)->code = EXCEPTION_INT_DIVIDE_BY_ZERO;
    auto* nt = op(0x401030, ScriptOp::NewThread);
    nt->code = 0x2B0;
    nt->addr = 0x401200;
    // Names the same address that the worker's Store sets to 1.
    op(0x401031, ScriptOp::Block)->addr = 0x403000;
    op(0x401032, ScriptOp::ExitProcess)->code = 7;
    auto* wods = op(0x401200, ScriptOp::DebugString);
    wods->addr = 0x402010;
    wods->code = 7;
    auto* flag = op(0x401201, ScriptOp::Store);
    flag->addr = 0x403000;
    flag->bytes = {1};
    op(0x401202, ScriptOp::ExitThread)->code = 3;
    auto* ld = op(0x401040, ScriptOp::LoadDll);
    ld->addr = 0x10000000;
    ld->text = "kitdll.dll";
    op(0x401041, ScriptOp::UnloadDll)->addr = 0x10000000;
    op(0x401042, ScriptOp::ExitProcess)->code = 7;
    // The operation is its own successor, which makes the endless loop.
    op(0x401050, ScriptOp::Nop, 0x401050);
    auto* st = op(0x401060, ScriptOp::Store);
    st->addr = 0x403010;
    // 0x12345678 with its lowest byte first, as x86 stores it.
    st->bytes = {0x78, 0x56, 0x34, 0x12};
    op(0x401061, ScriptOp::ExitProcess)->code = 7;
    // Comes before CreateProcessA so that the script is in place when the process is made.
    UseScript(s);
    std::string cmd = "prog.EXE " + scenario;
    return w32dbg::CreateProcessA("prog.EXE", cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                                  nullptr, nullptr, &pi);
  }
};

}  // namespace

std::unique_ptr<Kit> MakeEmulatorKit();  // kit_emulator.cpp

// A back end name other than these two gives null.
std::unique_ptr<Kit> MakeKit(const std::string& backend) {
  if (backend == "script") return std::make_unique<ScriptKit>();
  if (backend == "emulator") return MakeEmulatorKit();
  return nullptr;
}

}  // namespace w32dbg
