// Small stores of the debug session: the four hardware watchpoint slots, the thread table, the
// trace buffer and the watchpoint list.
#pragma once

#include <cstdint>
#include <functional>

#include "dbg/addr.h"
#include "dbg/win32dbg.h"

namespace HwWatch {
struct Slot {
  uint8_t inUse = 0;
  uint8_t lengthCode = 0;  // 0 one byte, 1 two, 3 four
  uint8_t accessCode = 0;  // 0 execute, 1 write, 3 read or write
  uint32_t linear = 0;
};
void Init();
void AllocSlot(uint16_t length, dbg::TargetAddrRec a, uint8_t kind, uint8_t* mask);
// Result 0 done, 0x1C not enough free slots, 0x1D the range is above 4 bytes.
uint8_t Assign(dbg::TargetAddrRec a, uint16_t size, uint8_t kind, uint8_t* mask);
void FreeSlots(uint8_t mask);
bool AnyHit(uint8_t mask);
void BuildControl(DebugRegBlock* block);
uint32_t ActiveFlag();
uint16_t FreeCount();
const Slot& GetSlot(int k);
}  // namespace HwWatch

struct ThreadRec {
  RegSetRec regs;
  uint32_t suspended = 0;
  int32_t priority = 0;
  FpuBlockRec fpu;
};

namespace Threads {
void Count(uint16_t* out);
ThreadRec* GetThread(uint16_t index, RegSetRec** out);
void SetRegisters(uint16_t index, const RegSetRec* regs);
void GetFpuBlock(uint16_t index, FpuBlockRec** out);
void SetFpuBlock(uint16_t index, const FpuBlockRec* fpu);
void GetInfo(uint16_t index, uint32_t** out);
bool IsCurrent(uint16_t index);
bool IsSelected(uint16_t index);
uint16_t Current();
uint16_t Selected();
void FindByKey(uint32_t key, uint16_t* index);
void SetCurrentByKey(uint32_t key);
void SetSelectedByKey(uint32_t key);
void AddThread(const RegSetRec* regs, const uint32_t info[2], const FpuBlockRec* fpu);
void Clear();
void Rebuild();
uint16_t Capacity();
// After a stop: the local Win32 target rebuilds the table; other targets re-read the current
// thread's registers (and its FPU block when the target has floating-point registers). Then the
// thread views are redrawn.
void Refresh();
// Calls the procedure the program's loading installs (Refresh); nothing before.
void SetRebuildPositionProc(std::function<void()> proc);
void RebuildPosition();
}  // namespace Threads

struct TraceEntry {
  uint16_t kind = 0;
  char text[260] = {};
  uint16_t serial = 0;
};

namespace TraceBuf {
void Init();
void Add(uint16_t kind, uint16_t length, const char* text);
void Reset();
void SetView(int16_t argument, uint16_t first, uint16_t current);
void ViewArgument(int16_t* out);
void GetEntry(uint16_t n, TraceEntry* out);
// The entry at ring position `index` (0 to 1023), whatever the view's range.
void EntryAt(uint16_t index, TraceEntry* out);
void GetCurrent(TraceEntry* out);
void EntryText(const TraceEntry* entry, char* out);
bool HasPending(int16_t* out);
void ConsumePending();
uint16_t Count();
uint16_t Oldest();
uint16_t Newest();
uint16_t Total();
// The trace window that learns of new lines (WM_USER, count, newest << 16 | oldest).
void SetWindow(HWND wnd);
}  // namespace TraceBuf

struct WatchRec {
  WatchRec* next = nullptr;
  uint8_t changed = 0;
  char expression[260] = {};
  uint8_t locked = 0;
  int16_t slot = 255;
  uint8_t kind = 0;
  dbg::TargetAddrRec addr;
  uint16_t size = 0;
  uint8_t* saved = nullptr;
  bool hardware = false;
};

namespace Watchpoints {
void Init();
void Set(dbg::TargetAddrRec a, uint16_t size, uint8_t kind, uint8_t softwareOnly, const char* expression,
         uint8_t* result);
void Remove(int ignored, uint32_t offset, uint16_t segment, uint8_t* result);
void ClearAll();
void ApplyDebugRegisters(bool force);
void MarkHits();
int16_t Count();
bool CheckChanged();
void SetGranularity(uint8_t g);
WatchRec* First();
WatchRec* Last();
// List helpers. Append puts the record after *tail (the list's last record; null for an empty
// list) and makes it the tail; the count grows by one. Unlink takes the record out after
// `previous` (null: it is the first), moves *tail back when it was the tail, frees the record and
// its saved copy, and empties the list when the count drops to 0.
void Append(WatchRec* record, WatchRec** tail);
void Unlink(WatchRec* record, WatchRec* previous, WatchRec** tail);
}  // namespace Watchpoints
