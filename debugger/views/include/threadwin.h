// The thread view (kind 18): the threads of the stopped program, one a line, the one the program
// stopped in marked. The native form lists the session's thread table: the id, frozen or thawed,
// the priority, SS:ESP and CS:EIP; its commands freeze and thaw threads and move the call, data,
// source and register views to the current line's thread. The Java form lists the Java debug
// engine's thread list (name and group).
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
  bool ended = false;  // the program has ended (its session not yet): the view is an empty line
};
// The host's Java session: whether the session is a Java one, and its threads now. Without a
// source the view takes the native form.
// The Show commands reach the session through `show`: thread i (0 the first listed) becomes the
// one the other views show, its innermost call's source opened (false when it cannot).
struct JavaSource {
  std::function<bool()> active;
  std::function<JavaThreads()> threads;
  std::function<bool(size_t i)> show;
};
void SetJavaSource(JavaSource source);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);

// The session's thread table read afresh at a stop, the thread the program stopped in made the
// current and the selected one.
void AfterStop();
// The commands of the current thread view on its current line (native form; nothing without a
// program or threads). Show: the thread becomes the selected one and the call list is built
// from its registers; All, Source, Data and Call Chain then rebuild their views (Data shows the
// data view, Call Chain the call view through the host's command). Freeze and Thaw suspend and
// resume the thread (Others: every other thread); the table is read again.
void ShowAll();
void ShowSource();
void ShowData();
void ShowCallChain();
void Freeze();
void Thaw();
void FreezeOthers();
void ThawOthers();
// The main window's commands (the Goto View commands 207 call view and 208 data view).
void SetCommandSender(std::function<void(unsigned id)> send);
}  // namespace ThreadWin
