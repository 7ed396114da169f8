// The make utility's run state: every table of a run is made on first use, through RunState<T>(),
// and belongs to the current run (run.h), which destroys it when the run ends. Tag tells apart
// states of one type.
#pragma once

#include "run.h"

namespace tinker {

template <class T, class Tag = T>
T& RunState() {
  static const int slot = NextTableSlot();
  void* table = CurrentRun().Table(
      slot, []() -> void* { return new T; }, [](void* p) { delete static_cast<T*>(p); });
  return *static_cast<T*>(table);
}

}  // namespace tinker
