// The hardware watchpoint slots, the thread table, the trace buffer and the watchpoint list
// (dbg/stores.h).
#include "dbg/stores.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/viewmgr.h"

namespace HwWatch {
namespace {
// Bit k of a slot mask stands for hw_slots[k], which BuildControl copies to dr[k]. hw_free must
// equal the number of entries whose inUse is clear, so change both together.
Slot hw_slots[4];
uint16_t hw_free = 4;
uint32_t hw_active = 0;
// Maps a watch kind to the two-bit access field of DR7, where 0 breaks on execution, 1 on writes
// and 3 on reads or writes.
uint8_t HwAccessCode(uint8_t kind) {
  switch (kind) {
    case 1: return 1;
    case 3: return 0;
    default: return 3;  // read (the processor has no read-only watch) and read-or-write
  }
}
}  // namespace

void Init() {
  for (auto& s : hw_slots) s = Slot{};
  hw_free = 4;
  hw_active = 0;
}

// Takes the lowest free slot and adds its bit to the mask. A full table returns with the mask
// unchanged, so Assign checks hw_free before it calls.
void AllocSlot(uint16_t length, dbg::TargetAddrRec a, uint8_t kind, uint8_t* mask) {
  hw_active = 1;
  for (int k = 0; k < 4; ++k) {
    if (hw_slots[k].inUse) continue;
    hw_slots[k].inUse = 1;
    *mask |= uint8_t(1u << k);
    --hw_free;
    // DR7 encodes lengths of 1, 2 and 4 bytes as 0, 1 and 3.
    hw_slots[k].lengthCode = length == 1 ? 0 : length == 2 ? 1 : 3;
    hw_slots[k].accessCode = HwAccessCode(kind);
    uint32_t linear = 0;
    Kernel::ToLinear(a, &linear);
    hw_slots[k].linear = linear;
    return;
  }
}

// Debug registers watch only naturally aligned ranges of 1, 2 or 4 bytes, so an unaligned request
// is split over several slots. Each branch checks hw_free for all its pieces before taking the
// first, so a failure leaves the mask 0 and the slots untouched. Returns 0 on success, 0x1C when
// too few slots are free and 0x1D when the size is over 4.
uint8_t Assign(dbg::TargetAddrRec a, uint16_t size, uint8_t kind, uint8_t* mask) {
  *mask = 0;
  if (size > 4) return 0x1D;
  if (hw_free == 0) return 0x1C;
  uint32_t o = a.offset;
  auto at = [&](uint32_t plus) {
    dbg::TargetAddrRec b = a;
    b.offset += plus;
    return b;
  };
  if (size <= 1) {
    AllocSlot(1, a, kind, mask);
  } else if (size == 2) {
    if (o % 2 == 0) {
      AllocSlot(2, a, kind, mask);
    } else {
      if (hw_free < 2) return 0x1C;
      AllocSlot(1, a, kind, mask);
      AllocSlot(1, at(1), kind, mask);
    }
  } else if (o % 4 == 0) {
    // Size 3 shares these last branches with size 4, so it watches one byte more than was asked
    // for.
    AllocSlot(4, a, kind, mask);
  } else if (o % 2 == 1) {
    // Offset 0x1001 needs a byte at 0x1001, a word at 0x1002 and a byte at 0x1004, hence three
    // slots.
    if (hw_free < 3) return 0x1C;
    AllocSlot(1, a, kind, mask);
    AllocSlot(2, at(1), kind, mask);
    AllocSlot(1, at(3), kind, mask);
  } else {
    // Offset 0x1002 is word-aligned only, so it becomes words at 0x1002 and 0x1004.
    if (hw_free < 2) return 0x1C;
    AllocSlot(2, a, kind, mask);
    AllocSlot(2, at(2), kind, mask);
  }
  return 0;
}

void FreeSlots(uint8_t mask) {
  for (int k = 0; k < 4; ++k) {
    // The inUse test keeps hw_free right when a mask names a slot that is already free.
    if ((mask & (1u << k)) && hw_slots[k].inUse) {
      hw_slots[k].inUse = 0;
      ++hw_free;
    }
  }
  if (hw_free == 4) hw_active = 0;
}

// The low four bits of the debug status tell which of the four address registers triggered.
bool AnyHit(uint8_t mask) { return (Win32Dbg::DebugStatus() & 0xF & mask) != 0; }

// Builds the register image from the slots without touching the processor. For a four-byte write
// watch in slot 1, dr7 gets 0x4 to enable it, 0xC00000 for the length and 0x100000 for the access,
// giving 0xD00204 with the base 0x200.
void BuildControl(DebugRegBlock* block) {
  uint32_t dr7 = 0x200;
  for (int k = 0; k < 4; ++k) {
    if (hw_slots[k].inUse) {
      dr7 |= 1u << (2 * k);
      dr7 |= uint32_t(hw_slots[k].lengthCode & 3) << (18 + 4 * k);
      dr7 |= uint32_t(hw_slots[k].accessCode & 3) << (16 + 4 * k);
    }
    // A freed slot still hands over its old address, which has no effect because its enable bit
    // stays clear.
    block->dr[k] = hw_slots[k].linear;
  }
  block->dr7 = dr7;
  block->active = hw_active & 0xFF;
}

uint32_t ActiveFlag() { return hw_active; }
uint16_t FreeCount() { return hw_free; }
const Slot& GetSlot(int k) { return hw_slots[k & 3]; }
}  // namespace HwWatch

namespace Threads {
namespace {
std::vector<ThreadRec> th_table;  // capacity kept in multiples of 16
uint16_t th_capacity = 0;
// Thread indexes start at 1, and 0 means no thread.
uint16_t th_current = 0, th_selected = 0;
uint32_t th_current_key = 0, th_selected_key = 0;
bool th_has_fpu = false;

void ThCheck(uint16_t index) {
  Win32Dbg::Require(index >= 1 && index <= th_table.size(), 32, " Error during load of executable");
}
}  // namespace

void Count(uint16_t* out) { *out = static_cast<uint16_t>(th_table.size()); }
// Both results point into th_table, so don't keep them across AddThread, Rebuild or Clear, which
// can move or drop the records.
ThreadRec* GetThread(uint16_t index, RegSetRec** out) {
  ThCheck(index);
  *out = &th_table[index - 1].regs;
  return &th_table[index - 1];
}
void SetRegisters(uint16_t index, const RegSetRec* regs) {
  ThCheck(index);
  th_table[index - 1].regs = *regs;
}
void GetFpuBlock(uint16_t index, FpuBlockRec** out) {
  ThCheck(index);
  *out = &th_table[index - 1].fpu;
}
void SetFpuBlock(uint16_t index, const FpuBlockRec* fpu) {
  ThCheck(index);
  th_table[index - 1].fpu = *fpu;
}
void GetInfo(uint16_t index, uint32_t** out) {
  ThCheck(index);
  *out = &th_table[index - 1].suspended;
}
bool IsCurrent(uint16_t index) { return index == th_current; }
bool IsSelected(uint16_t index) { return index == th_selected; }
uint16_t Current() { return th_current; }
uint16_t Selected() { return th_selected; }
// Gives the 1-based index of the first record with this key, or 0 if there is none.
void FindByKey(uint32_t key, uint16_t* index) {
  *index = 0;
  for (size_t i = 0; i < th_table.size(); ++i) {
    if (th_table[i].regs.threadKey == key) {
      *index = static_cast<uint16_t>(i + 1);
      return;
    }
  }
}
// An unknown key leaves the current thread as it was.
void SetCurrentByKey(uint32_t key) {
  uint16_t i = 0;
  FindByKey(key, &i);
  if (i) th_current_key = key, th_current = i;
}
void SetSelectedByKey(uint32_t key) {
  uint16_t i = 0;
  FindByKey(key, &i);
  if (i) th_selected_key = key, th_selected = i;
}
void AddThread(const RegSetRec* regs, const uint32_t info[2], const FpuBlockRec* fpu) {
  Win32Dbg::Require(th_table.size() < 2048, 16, "Too many threads");
  // Capacity grows one record early: with 15 records and a capacity of 16, the next add reserves
  // 32.
  if (th_table.size() + 1 >= th_capacity) {
    th_capacity = static_cast<uint16_t>(th_capacity + 16);
    th_table.reserve(th_capacity);
  }
  ThreadRec rec;
  rec.regs = *regs;
  rec.suspended = info[0];
  rec.priority = static_cast<int32_t>(info[1]);
  if (fpu) {
    rec.fpu = *fpu;
    th_has_fpu = true;
  } else {
    th_has_fpu = false;
  }
  th_table.push_back(rec);
}
void Clear() {
  th_table.clear();
  th_capacity = 0;
  th_current = th_selected = 0;
  th_current_key = th_selected_key = 0;
}
// Reads the threads anew by following nextThreadKey around a ring until it returns to the first
// key, then restores the earlier current thread if it still exists.
void Rebuild() {
  uint32_t previous = th_current_key;
  th_table.clear();
  th_current = th_selected = 0;
  RegSetRec regs;
  FpuBlockRec fpu;
  int32_t info[2] = {};
  // On failure the table stays empty but th_current_key is kept, so a later Rebuild can still find
  // that thread.
  if (!Win32Dbg::GetThreadInfo(0, &regs, &fpu, info)) return;
  uint32_t first = regs.threadKey;
  for (;;) {
    uint32_t words[2] = {uint32_t(info[0]), uint32_t(info[1])};
    AddThread(&regs, words, &fpu);
    uint32_t next = regs.nextThreadKey;
    // The size test ends a ring that never comes back to its first key, and stops before AddThread
    // would reject the record.
    if (next == first || th_table.size() >= 2048) break;
    if (!Win32Dbg::GetThreadInfo(next, &regs, &fpu, info)) break;
  }
  uint32_t want = previous ? previous : first;
  uint16_t i = 0;
  FindByKey(want, &i);
  // The earlier thread may have ended, so fall back to the one the debug layer reports. The
  // selected thread follows the current one in either case.
  if (!i) want = Win32Dbg::CurrentThreadId();
  SetCurrentByKey(want);
  SetSelectedByKey(want);
}
uint16_t Capacity() { return th_capacity; }

void Refresh() {
  if (dbg::TargetEnvKind == 3) {
    Rebuild();
  } else if (th_current >= 1 && th_current <= th_table.size()) {
    // Other targets keep no thread list of their own: re-read the current thread's registers.
    ThreadRec& t = th_table[th_current - 1];
    Kernel::GetRegisters(th_current, &t.regs);
    uint8_t caps[7] = {};
    TargetRegs::GetTargetCaps(caps);
    // The FPU registers are read only when the target's first capability byte is set.
    if (caps[0]) Kernel::GetFpuRegisters(th_current, &t.fpu);
  }
  ViewMgr::RefreshKinds(1u << 18);
}

namespace {
std::function<void()> th_rebuild_position;
}  // namespace
void SetRebuildPositionProc(std::function<void()> proc) { th_rebuild_position = std::move(proc); }
void RebuildPosition() {
  if (th_rebuild_position) th_rebuild_position();
}
}  // namespace Threads

namespace TraceBuf {
namespace {
std::vector<TraceEntry> tb_entries;
uint16_t tb_total = 0, tb_pending = 0, tb_count = 0, tb_oldest = 0, tb_newest = 0;
uint16_t tb_first = 0, tb_current = 0;
int16_t tb_argument = 0;
HWND tb_window = nullptr;
}  // namespace

void Init() {
  tb_entries.assign(1024, TraceEntry{});
  // Reset clears only the counters and positions; the window and the view argument survive.
  Reset();
}
void Reset() { tb_total = tb_pending = tb_count = tb_oldest = tb_newest = tb_first = tb_current = 0; }
void Add(uint16_t kind, uint16_t length, const char* text) {
  if (tb_entries.empty()) Init();
  ++tb_total;
  ++tb_pending;
  if (tb_count == 1024)
    tb_oldest = uint16_t((tb_oldest + 1) % 1024);
  else
    ++tb_count;
  // The index advances before the write, so the first entry after Reset lands at index 1.
  tb_newest = uint16_t((tb_newest + 1) % 1024);
  TraceEntry& e = tb_entries[tb_newest];
  e.serial = tb_total;
  e.kind = kind;
  // Null text gives length 0 and an empty entry. The cap of 259 puts the terminator at index 259
  // at the latest.
  size_t n = std::min<size_t>(std::min<size_t>(length, 259), text ? strnlen(text, 259) : 0);
  memcpy(e.text, text, n);
  e.text[n] = 0;
  // Posting doesn't wait for the window. The newest index travels in the high word and the oldest
  // in the low word, so newest 5 and oldest 0 give 0x00050000.
  if (tb_window) PostMessageA(tb_window, WM_USER, tb_count, LPARAM((uint32_t(tb_newest) << 16) | tb_oldest));
}
void SetView(int16_t argument, uint16_t first, uint16_t current) {
  tb_argument = argument;
  tb_first = first;
  tb_current = current;
}
void ViewArgument(int16_t* out) { *out = tb_argument; }
// Counts from the view's first entry and wraps round the ring: with tb_first 1020, n = 10 reads
// index 6.
void GetEntry(uint16_t n, TraceEntry* out) {
  if (tb_entries.empty()) Init();
  *out = tb_entries[(tb_first + n) % 1024];
}
void EntryAt(uint16_t index, TraceEntry* out) {
  if (tb_entries.empty()) Init();
  *out = tb_entries[index % 1024];
}
void GetCurrent(TraceEntry* out) {
  if (tb_entries.empty()) Init();
  *out = tb_entries[tb_current % 1024];
}
// The output buffer needs room for up to 260 bytes, terminator included.
void EntryText(const TraceEntry* entry, char* out) {
  size_t n = strnlen(entry->text, 259);
  memcpy(out, entry->text, n);
  out[n] = 0;
}
bool HasPending(int16_t* out) {
  *out = tb_argument;
  return tb_pending > 0;
}
void ConsumePending() {
  if (tb_pending) --tb_pending;
}
uint16_t Count() { return tb_count; }
uint16_t Oldest() { return tb_oldest; }
uint16_t Newest() { return tb_newest; }
uint16_t Total() { return tb_total; }
void SetWindow(HWND wnd) { tb_window = wnd; }
}  // namespace TraceBuf

namespace Watchpoints {
namespace {
WatchRec* wp_head = nullptr;
int16_t wp_count = 0;
uint8_t wp_granularity = 1;

// Gives back what the record holds but leaves it in the list, so Set can reuse it with a new size
// or kind.
void WpRelease(WatchRec* w) {
  if (w->hardware) {
    HwWatch::FreeSlots(uint8_t(w->slot));
  } else {
    delete[] w->saved;
    w->saved = nullptr;
  }
}
WatchRec* wp_tail = nullptr;

void WpUnlink(WatchRec* w) {
  WatchRec* previous = nullptr;
  for (WatchRec* p = wp_head; p && p != w; p = p->next) previous = p;
  Unlink(w, previous, &wp_tail);
}
bool WpSoftwareExists() {
  for (WatchRec* w = wp_head; w; w = w->next)
    if (!w->hardware) return true;
  return false;
}
}  // namespace

void Init() {
  while (wp_head) {
    WatchRec* w = wp_head;
    wp_head = w->next;
    // Slots need no release one by one here, because HwWatch::Init below resets them all.
    delete[] w->saved;
    delete w;
  }
  wp_tail = nullptr;
  wp_count = 0;
  HwWatch::Init();
}

// Also deletes the record, so callers must read any field they need beforehand. Hardware slots are
// not given back here.
void Unlink(WatchRec* record, WatchRec* previous, WatchRec** tail) {
  if (!record) return;
  if (previous)
    previous->next = record->next;
  else if (wp_head == record)
    wp_head = record->next;
  if (tail && *tail == record) *tail = previous;
  delete[] record->saved;
  delete record;
  if (--wp_count <= 0) {
    wp_count = 0;
    wp_head = nullptr;
    if (tail) *tail = nullptr;
  }
}

// The list owns the record from here on. Without a known tail, the end is found by walking from
// the head.
void Append(WatchRec* record, WatchRec** tail) {
  if (!record) return;
  record->next = nullptr;
  WatchRec* last = tail ? *tail : nullptr;
  if (!last)
    for (last = wp_head; last && last->next; last = last->next) {
    }
  if (last)
    last->next = record;
  else
    wp_head = record;
  if (tail) *tail = record;
  ++wp_count;
}

WatchRec* Last() { return wp_tail; }

// Reserves slots for a hardware watch, or saves a copy of the bytes for a software one. The
// processor sees new slots only once ApplyDebugRegisters runs.
void Set(dbg::TargetAddrRec a, uint16_t size, uint8_t kind, uint8_t softwareOnly, const char* expression,
         uint8_t* result) {
  if (size == 0 || Kernel::CheckDataAccess(a, size) != 0) {
    *result = 23;
    return;
  }
  WatchRec* w = nullptr;
  for (WatchRec* p = wp_head; p; p = p->next) {
    if (TargetArith::AddrRelop(p->addr, 2, a)) {
      w = p;
      break;
    }
  }
  if (w) {
    // An existing watch of the same kind that is at least as large already covers the request.
    if (w->size >= size && w->kind == kind) {
      *result = 0;
      return;
    }
    // The old slots must go back first, or Assign would count them as taken. If Assign then fails,
    // the old watch is gone too.
    WpRelease(w);
    w->size = size;
    w->kind = kind;
  } else {
    w = new WatchRec;
    w->addr = a;
    w->size = size;
    w->kind = kind;
    bool hw = dbg::WatchMode == 2;
    // Here a full slot table turns the watch into a software one; in the other cases hardware is
    // kept and Assign reports 0x1C.
    if (hw && dbg::Win32Target && dbg::TargetEnvKind == 1) hw = HwWatch::FreeCount() > 0;
    if (softwareOnly == 2) hw = false;
    w->hardware = hw;
    if (expression) {
      size_t n = strnlen(expression, 259);
      memcpy(w->expression, expression, n);
      w->expression[n] = 0;
    }
    Append(w, &wp_tail);
  }
  if (w->hardware) {
    uint8_t mask = 0;
    uint8_t r = HwWatch::Assign(a, size, kind, &mask);
    if (r != 0) {
      w->hardware = false;  // nothing was allocated
      WpUnlink(w);
      *result = r;
      return;
    }
    // This is a mask, not a slot number: a watch split over slots 0, 1 and 2 stores 7.
    w->slot = mask;
  } else {
    w->slot = 255;
    // This copy is the baseline that CheckChanged compares memory with.
    w->saved = new uint8_t[size];
    for (uint16_t i = 0; i < size; ++i) {
      dbg::TargetAddrRec b = a;
      b.offset += i;
      uint16_t cell = 0;
      Kernel::ReadByte(b, &cell);
      w->saved[i] = uint8_t(cell);
    }
    dbg::WatchGranularity = wp_granularity;
  }
  *result = 0;
}

void Remove(int, uint32_t offset, uint16_t segment, uint8_t* result) {
  for (WatchRec* w = wp_head; w; w = w->next) {
    if (w->addr.offset == offset && w->addr.segment == segment) {
      // Kept in a local because WpUnlink deletes the record before the flag is needed again.
      bool hw = w->hardware;
      if (hw) HwWatch::FreeSlots(uint8_t(w->slot));
      WpUnlink(w);
      if (hw && dbg::TargetLayerOn) ApplyDebugRegisters(true);
      if (wp_count == 0 || !WpSoftwareExists()) dbg::WatchGranularity = 0;
      *result = 0;
      return;
    }
  }
  *result = 2;
}

void ClearAll() {
  while (wp_head) {
    WatchRec* w = wp_head;
    wp_head = w->next;
    if (!w->locked) WpRelease(w);
    delete[] w->saved;
    delete w;
  }
  wp_tail = nullptr;
  wp_count = 0;
  dbg::WatchGranularity = 0;
  if (dbg::TargetLayerOn && dbg::WatchMode == 2) ApplyDebugRegisters(true);
}

// Removing the last hardware watch clears the active flag, so on a Win32 target an unforced call
// would return early and leave the old registers enabled. Removal therefore passes force.
void ApplyDebugRegisters(bool force) {
  DebugRegBlock block;
  HwWatch::BuildControl(&block);
  if (!dbg::TargetLayerOn) return;
  if (dbg::Win32Target && !force && !HwWatch::ActiveFlag()) return;
  Win32Dbg::StoreDebugRegs(&block);
}

void MarkHits() {
  // A watch split over several slots counts as hit when any one of them triggered.
  for (WatchRec* w = wp_head; w; w = w->next)
    if (w->hardware) w->changed = HwWatch::AnyHit(uint8_t(w->slot)) ? 1 : 0;
}

int16_t Count() { return wp_count; }

// Compares software watches with their saved bytes and stops at the first that differs. Later
// watches keep their old copies, so a following call can still report them.
bool CheckChanged() {
  for (WatchRec* w = wp_head; w; w = w->next) {
    if (w->locked || w->hardware || !w->saved) continue;
    if (Kernel::CheckDataAccess(w->addr, w->size) != 0) continue;
    for (uint16_t i = 0; i < w->size; ++i) {
      dbg::TargetAddrRec b = w->addr;
      b.offset += i;
      uint16_t cell = 0;
      Kernel::ReadByte(b, &cell);
      if (uint8_t(cell) != w->saved[i]) {
        w->changed = 1;
        w->saved[i] = uint8_t(cell);
        // Take over the remaining bytes as well, so one change is reported once. If a dword goes
        // from 0x00000001 to 0x00010002, byte 0 triggers the report, and a stale byte 2 would
        // trigger another on the next call.
        for (uint16_t j = uint16_t(i + 1); j < w->size; ++j) {
          dbg::TargetAddrRec c = w->addr;
          c.offset += j;
          Kernel::ReadByte(c, &cell);
          w->saved[j] = uint8_t(cell);
        }
        return true;
      }
    }
  }
  return false;
}

void SetGranularity(uint8_t g) {
  wp_granularity = g;
  // With no watches set, the value is only remembered, and Set applies it when it adds a software
  // watch.
  if (wp_count) dbg::WatchGranularity = g;
}

WatchRec* First() { return wp_head; }
}  // namespace Watchpoints
