// The process's own atom tables: the local one, and the global one of a desktop of its own.
#pragma once

#include <mutex>

#include "atom_table.h"

namespace pf::desk {

struct LockedTable {
  std::mutex lock;
  AtomTable table;
};

LockedTable& LocalTable();
LockedTable& OwnGlobalTable();

}  // namespace pf::desk
