// The call view (kind 4): the call chain of the stopped program, innermost call first, one call a
// line. The Java form lists the Java debug engine's call list (method, class, code address); the
// native form is not built yet: a native session's call view stays empty.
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
// The Java run state: no Java program, stopped (the calls are current) or running.
enum class JavaState { None, Stopped, Running };
struct JavaChain {
  JavaState state = JavaState::None;
  std::vector<JavaCall> calls;
};
// The host's Java session: whether the session is a Java one, and its call chain now. Without a
// source the view takes the native form.
struct JavaSource {
  std::function<bool()> active;
  std::function<JavaChain()> chain;
};
void SetJavaSource(JavaSource source);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
// The calls the view shows (those of its last rebuild).
const std::vector<JavaCall>& Calls();
}  // namespace CallWin
