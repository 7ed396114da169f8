// The thread view (kind 18): the threads of the stopped program, one a line, the current one
// marked. The Java form lists the Java debug engine's thread list (name and group); the native
// form is not built yet: a native session's thread view stays empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbg/viewmgr.h"

namespace ThreadWin {
struct JavaThread {
  std::string name, group;
};
// The engine's answer: 0 a new list, 3 the list unchanged since the last answer, anything else
// no list (the program runs or has ended); the threads and the index of the current one.
struct JavaThreads {
  int code = 1;
  std::vector<JavaThread> threads;
  int current = 0;
};
// The host's Java session: whether the session is a Java one, and its threads now. Without a
// source the view takes the native form.
struct JavaSource {
  std::function<bool()> active;
  std::function<JavaThreads()> threads;
};
void SetJavaSource(JavaSource source);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
}  // namespace ThreadWin
