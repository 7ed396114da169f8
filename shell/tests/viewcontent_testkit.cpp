// Test content for the shell's view windows (viewcontent_testkit.h).
#include "viewcontent_testkit.h"

#include <string>

#include "dbg/viewmgr.h"
#include "viewkinds.h"

namespace viewtest {
void UseContent(int kind, int lines, int pad, int refuse) {
  ::ViewKinds::SetSetup(kind, [kind, lines, pad, refuse](::ViewRec& v) {
    v.redraw = [lines](::ViewRec& r) { r.lineCount = uint16_t(lines); };
    v.outputs.slot[::ViewOutputTable::Body] = [kind, pad](::ViewRec& r) {
      std::string text = "line " + std::to_string(r.drawLine) + "\tof view kind " + std::to_string(kind);
      while (int(text.size()) < pad && text.size() < 250) text += '.';
      for (char c : text) ::ViewOut::PutChar(r.output, c);
    };
    if (refuse)
      v.hits.rowIsLine = [refuse](::ViewRec& r, int row) {
        const int line = r.firstLine + row;
        return r.contentShown && line != refuse && line <= r.lineCount;
      };
  });
}

void NoContent(int kind) { ::ViewKinds::SetSetup(kind, nullptr); }

void SetKindLive(int kind, bool live) {
  for (atrium::ViewRec* r = atrium::ViewKinds::FirstOfKind(kind); r; r = r->next) {
    auto* node = static_cast<::ViewRec*>(r->node);
    if (live)
      ::ViewMgr::Thaw(node);
    else
      ::ViewMgr::Freeze(node, 8);
  }
}
}  // namespace viewtest

#include "asmwin.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "memwin.h"
#include "regwin.h"
#include "sym/disasm.h"
#include "cmdtable.h"
#include "viewhost.h"

namespace viewtest {
namespace {
// The view kinds whose set-ups the debugger views install, and the view command codes and
// debugger operations that were free before the kit program came: its end takes back what the
// debugger views put there, so that the tests after it find the views as they were.
constexpr int kKitSetupKinds[] = {2, 4, 5, 7, 8, 9, 10, 14, 18, 19};
bool g_kitFreeCommand[256], g_kitFreeOperation[256];
bool g_kitStarted = false;
}  // namespace

bool StopKitProgram(const char* kitDir) {
  if (!g_kitStarted) {
    for (int i = 0; i < 256; ++i) {
      g_kitFreeCommand[i] = !::ViewCmdTable::Installed(i);
      g_kitFreeOperation[i] = !::DbgOps::Installed(i);
    }
    g_kitStarted = true;
  }
  std::string program = std::string("C:") + kitDir + "/hello.exe";
  for (char& c : program)
    if (c == '/') c = '\\';
  Win32Dbg::Init();
  Kernel::Init();
  TraceBuf::Init();
  Disasm::Init();
  DbgViews::Init();
  StopRec start;
  Win32Dbg::StartProgram(program.c_str(), &start);
  if (start.stopCode != 0) return false;
  dbg::ProgramLoaded = true;
  dbg::Win32Target = true;
  dbg::TargetEnvKind = 3;
  TargetMem::InstallWin32();
  TargetRegs::InitPointers();
  const dbg::TargetAddrRec add = dbg::FlatAddr(0x401020);
  uint8_t saved = 0;
  MemBreak::Insert(add, &saved);
  StopRec rec;
  Win32Dbg::GoAndReport(&rec);
  if (rec.stopCode != -4 || rec.regs.eip != 0x401020) return false;
  MemBreak::Remove(add, saved);
  TargetRegs::KeepStopRegisters(rec);
  RegWin::SetShowFloatingPoint(true);
  AsmWin::SetExecAddress(add);
  AsmWin::SetAddress(add);
  MemWin::SetAddress(dbg::FlatAddr(0x402000));
  return true;
}

void RefreshViews() { ::ViewMgr::RefreshKinds(0xFFFFFFFFu); }

void MemoryFormat(int format) {
  MemWin::SetFormat(format);
  ::ViewMgr::RefreshKinds(1u << 7);
}

void EndKitProgram() {
  Win32Dbg::TerminateDebuggee();
  RegWin::SetShowFloatingPoint(false);
  dbg::ProgramLoaded = false;
  if (!g_kitStarted) return;
  g_kitStarted = false;
  // The other tests of the program give their views content of their own: no set-up, command or
  // operation of the debugger views, and no module view, is left behind.
  for (int kind : kKitSetupKinds) ::ViewKinds::SetSetup(kind, nullptr);
  for (int i = 0; i < 256; ++i) {
    if (g_kitFreeCommand[i]) ::ViewCmdTable::Install(i, nullptr);
    if (g_kitFreeOperation[i]) ::DbgOps::Install(i, nullptr);
  }
  ::ViewKinds::Remove(&DbgViews::ModuleView());
}
}  // namespace viewtest
