// Thread-local storage slots. A slot index carries a generation: TlsAlloc bumps it, and a thread's
// value stored under an older generation reads as zero, so every thread sees a new slot empty
// without the allocator touching other threads' storage.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct SlotTable {
  std::mutex lock;
  std::atomic<bool> used[PF_TLS_SLOTS] = {};
  std::atomic<uint32_t> generation[PF_TLS_SLOTS] = {};
};

SlotTable& Slots() {
  static SlotTable* t = new SlotTable;  // threads may still end after static destruction
  return *t;
}

struct Value {
  LPVOID value = nullptr;
  uint32_t generation = 0;
};

thread_local std::vector<Value> t_values;

bool Allocated(DWORD index, uint32_t& generation) {
  if (index >= PF_TLS_SLOTS) return false;
  SlotTable& t = Slots();
  // Lock-free: a slot freed by another thread while this one reads it is the caller's race.
  if (!t.used[index].load(std::memory_order_acquire)) return false;
  generation = t.generation[index].load(std::memory_order_acquire);
  return true;
}

}  // namespace

extern "C" {

DWORD WINAPI TlsAlloc(void) {
  SlotTable& t = Slots();
  std::lock_guard<std::mutex> g(t.lock);
  for (DWORD i = 0; i < PF_TLS_SLOTS; ++i) {
    if (!t.used[i]) {
      t.generation[i].fetch_add(1, std::memory_order_relaxed);
      t.used[i].store(true, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD index) {
  SlotTable& t = Slots();
  if (index >= PF_TLS_SLOTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(t.lock);
  if (!t.used[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.used[index].store(false, std::memory_order_release);
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD index) {
  uint32_t gen;
  if (!Allocated(index, gen)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);  // so that a stored zero can be told from a failure
  if (index >= t_values.size() || t_values[index].generation != gen) return nullptr;
  return t_values[index].value;
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
  uint32_t gen;
  if (!Allocated(index, gen)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= t_values.size()) t_values.resize(index + 1);
  t_values[index] = Value{value, gen};
  return TRUE;
}

}  // extern "C"
