// The compiler's numbered constants, one table each: the resource types it writes by number and
// the memory flags of a resource header.
#pragma once

#include <cstdint>

namespace kiln {

// Resource types by number, as the .RES file stores them (13: the ENUMERATE statement's output,
// never written as a resource).
#define KILN_RESOURCE_TYPES(X) \
  X(Cursor, 1)                 \
  X(Bitmap, 2)                 \
  X(Icon, 3)                   \
  X(Menu, 4)                   \
  X(Dialog, 5)                 \
  X(String, 6)                 \
  X(FontDir, 7)                \
  X(Font, 8)                   \
  X(Accelerator, 9)            \
  X(RcData, 10)                \
  X(MessageTable, 11)          \
  X(GroupCursor, 12)           \
  X(Enumerate, 13)             \
  X(GroupIcon, 14)             \
  X(Version, 16)               \
  X(DlgInit, 240)              \
  X(Toolbar, 241)

enum ResourceType : uint16_t {
#define KILN_RESOURCE_TYPE_ENUM(name, number) kRt##name = number,
  KILN_RESOURCE_TYPES(KILN_RESOURCE_TYPE_ENUM)
#undef KILN_RESOURCE_TYPE_ENUM
};

// Memory flags of a resource header, and the combinations resources start with.
enum MemoryFlag : uint16_t {
  kMemMoveable = 0x0010,
  kMemPure = 0x0020,
  kMemPreload = 0x0040,
  kMemDiscardable = 0x1000,
  kMemMoveablePure = kMemMoveable | kMemPure,                                 // 0x0030
  kMemMoveableDiscardable = kMemMoveable | kMemDiscardable,                   // 0x1010
  kMemMoveablePureDiscardable = kMemMoveable | kMemPure | kMemDiscardable,    // 0x1030
  kMemMoveablePreload = kMemMoveable | kMemPreload,                           // 0x0050
};

}  // namespace kiln
