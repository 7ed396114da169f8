// What the main program keeps of each debugger view it shows for the editor: the placement and
// identity record of the view (sHostViewInfo, made by the main program and written by the editor
// while the view lives) and the two fields of the main program's view record that the editor fills
// when it attaches a window. Both records are the main program's; they live only in memory.
#pragma once

#include <cstddef>
#include <cstdint>

// The placement and identity of one hosted view.
struct sHostViewInfo {
  int16_t x;          // 0: left edge (screen)
  int16_t y;          // 2: top edge
  int16_t width;      // 4
  int16_t height;     // 6
  uint8_t invisible;  // 8: 1 while the window is hidden but kept
  uint8_t zoomed;     // 9: 1 while the window is maximized
  uint8_t hostArea[14];
  uint8_t hostKind;   // 24: the main program's view kind (1, 6, 20, 21 for the editor's views)
  uint8_t pad[3];
  char name[260];     // 28: the view's name (source views: the file)
};
static_assert(offsetof(sHostViewInfo, invisible) == 8 && offsetof(sHostViewInfo, zoomed) == 9);
static_assert(offsetof(sHostViewInfo, hostKind) == 24 && offsetof(sHostViewInfo, name) == 28);

// The main program's view record of a window, as far as the editor writes it: the rest of the
// record is the main program's own (its first bytes here stand for it).
struct sHostViewRecord {
  uint8_t hostArea[304];
  sHostViewInfo* viewInfo;  // the window's placement record, set when the editor attaches
  void* attachLink;         // cleared when the editor attaches
};

// What the main program answers when it attaches a window record: the record and where the view
// kind of the window is kept.
struct sHostRecordHandle {
  sHostViewRecord* record;
  uint8_t* kind;
};

// The main program's view kinds the editor knows.
enum : uint8_t {
  kHostKindErrors = 1,
  kHostKindData = 5,
  kHostKindSource = 6,
  kHostKindMemory = 7,
  kHostKindAssembly = 8,
  kHostKindRegisters = 9,
  kHostKindProcedure = 10,
  kHostKindBreakpoints = 14,
  kHostKindPlugIn1 = 20,
  kHostKindPlugIn2 = 21,
};

// The placement a window has before anything placed it (both coordinates).
constexpr int kHostUnsetPosition = -31321;
