// The make utility's run state: every table is made on first use, through RunState<T>().
#pragma once

namespace tinker {

// The console program leaves its state to the process's end: nothing at exit needs it destroyed,
// and freeing a large build's tables would only cost time. The tool-DLL build gives it back at
// the end of every run: the shell destroys there the static objects the run built. Tag tells
// apart states of one type.
template <class T, class Tag = T>
T& RunState() {
#ifdef TINKER_IN_PROCESS
  static T state;
#else
  static T& state = *new T;
#endif
  return state;
}

}  // namespace tinker
