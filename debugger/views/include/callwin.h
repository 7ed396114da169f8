// The call view (kind 4): the call chain of the stopped program, innermost call first, one call a
// line. The native form lists the call list built at the stop (procedure and module, or
// "PROCEDURE AT " and the code address for a call without a name) under a header with the stop
// status; its commands move the source, data, assembly, memory and function views to the current
// line's call. The Java form lists the Java debug engine's call list (method, class, code
// address).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbg/viewmgr.h"

namespace CallWin {
// One call of the Java program, as the engine's call list gives it.
struct JavaCall {
  std::string method, className;
  uint32_t codeAddress = 0;
};
// The Java run state: no Java program, stopped (the calls are current), running, or ended (the
// program is gone, its session not yet: the view is an empty line).
enum class JavaState { None, Stopped, Running, Ended };
struct JavaChain {
  JavaState state = JavaState::None;
  std::vector<JavaCall> calls;
};
// The host's Java session: whether the session is a Java one, and its call chain now. Without a
// source the view takes the native form.
// The commands reach the session through it: open the source of call i (0 the innermost) at its
// line, make call i's data the data view's (false when the engine has no such call now).
struct JavaSource {
  std::function<bool()> active;
  std::function<JavaChain()> chain;
  std::function<bool(size_t i)> showSource;
  std::function<bool(size_t i)> showData;
};
void SetJavaSource(JavaSource source);

// What the native commands need of the host: open the source of a code address at its line
// (`caller` true for an outer call, whose code address is the return address after its call;
// false when the address has no source line), and the main window's commands (the Goto View
// commands 205 assembly, 208 data, 212 memory, 217 functions).
struct NativeHost {
  std::function<bool(dbg::TargetAddrRec code, bool caller)> showSource;
  std::function<void(unsigned id)> sendCommand;
};
void SetNativeHost(NativeHost host);

// The stop status of the last stop (0 to 48, the kernel's stop-status table; any other value
// shows "error in status") and the call list's build error (0, or the message numbers 7 to 10).
void SetStopStatus(int status);
void SetChainStatus(uint16_t code);
// The header's text for a status ("Status: breakpoint triggered").
std::string StatusText(int status, uint16_t chainStatus);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
// The calls the view shows (those of its last rebuild, Java form).
const std::vector<JavaCall>& Calls();

// The number of calls of the native call list and the text of call n (1 the innermost).
uint16_t NativeCount();
std::string NativeLine(uint16_t n);
// The call of the native list that stands on a source line (module, line-table file, line): 1 the
// innermost, 2 and up an outer call, 0 none.
uint16_t CallOnLine(uint16_t module, uint16_t file, uint16_t line);

// The commands of the current call view on its current line (nothing without a program or a call
// chain). In a Java session Source, Data, All and Code Address act on the Java call; Functions,
// Assembly and the memory do nothing there.
void ShowSource();
void ShowData();
void ShowFunctions();
void ShowAll();
void ShowAssembly();
void ShowCodeAddress();
void ShowMemory();
}  // namespace CallWin
