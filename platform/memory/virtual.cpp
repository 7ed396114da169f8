// Address space. A reservation is an inaccessible anonymous mapping that takes no memory; a commit
// makes pages of it readable and writable (the kernel supplies zeroed pages at first touch); a
// decommit replaces pages with inaccessible ones again, so their memory goes back to the system at
// once; a release unmaps the whole reservation. The layer remembers each reservation's base and size,
// so commits outside one and releases of anything but a base are refused as the platform refuses them.
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include <windows.h>

#include "reserve.h"

namespace {

struct sVirtualReservations {
  std::mutex lock;
  std::map<uintptr_t, size_t> bases;  // base -> size in bytes
};

sVirtualReservations& VirtualReservations() {
  static sVirtualReservations* r = new sVirtualReservations;
  return *r;
}

size_t VirtualPageSize() {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return page;
}

int VirtualProtOf(DWORD protect) {
  switch (protect) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE: return PROT_READ | PROT_WRITE;
    default: return -1;
  }
}

// Whether [from, to) lies inside one reservation (the lock held).
bool InsideVirtualReservation(sVirtualReservations& r, uintptr_t from, uintptr_t to) {
  auto it = r.bases.upper_bound(from);
  if (it == r.bases.begin()) return false;
  --it;
  return from >= it->first && to <= it->first + it->second;
}

}  // namespace

bool pf::memory::InsideReservation(uintptr_t from, uintptr_t to) {
  sVirtualReservations& r = VirtualReservations();
  std::lock_guard<std::mutex> hold(r.lock);
  return InsideVirtualReservation(r, from, to);
}

LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  const int prot = VirtualProtOf(flProtect);
  const DWORD kinds = flAllocationType & (MEM_COMMIT | MEM_RESERVE);
  if (dwSize == 0 || prot < 0 || kinds == 0 || (flAllocationType & ~(MEM_COMMIT | MEM_RESERVE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t page = VirtualPageSize();
  sVirtualReservations& r = VirtualReservations();
  if (flAllocationType & MEM_RESERVE) {
    if (lpAddress) {  // reserving at a chosen address is not offered
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    const size_t size = (dwSize + page - 1) / page * page;
    const int mapProt = (flAllocationType & MEM_COMMIT) ? prot : PROT_NONE;
    void* p = mmap(nullptr, size, mapProt, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::lock_guard<std::mutex> hold(r.lock);
    r.bases[reinterpret_cast<uintptr_t>(p)] = size;
    return p;
  }
  // A commit of pages inside a reservation.
  const uintptr_t from = reinterpret_cast<uintptr_t>(lpAddress) / page * page;
  const uintptr_t to = (reinterpret_cast<uintptr_t>(lpAddress) + dwSize + page - 1) / page * page;
  std::lock_guard<std::mutex> hold(r.lock);
  if (!lpAddress || !InsideVirtualReservation(r, from, to)) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  if (mprotect(reinterpret_cast<void*>(from), to - from, prot) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<LPVOID>(from);
}

BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  const size_t page = VirtualPageSize();
  sVirtualReservations& r = VirtualReservations();
  const uintptr_t at = reinterpret_cast<uintptr_t>(lpAddress);
  // File views in the pages given up end first (their leases go with them).
  if (lpAddress && (dwFreeType == MEM_RELEASE || dwFreeType == MEM_DECOMMIT)) {
    uintptr_t end = at + dwSize;
    if (dwSize == 0) {
      std::lock_guard<std::mutex> hold(r.lock);
      auto it = r.bases.find(at);
      end = it == r.bases.end() ? at : at + it->second;
    }
    if (end > at) pf::memory::EndViewsIn(at / page * page, end);
  }
  std::lock_guard<std::mutex> hold(r.lock);
  if (dwFreeType == MEM_RELEASE) {
    auto it = r.bases.find(at);
    if (dwSize != 0 || it == r.bases.end()) {
      SetLastError(it == r.bases.end() ? ERROR_INVALID_ADDRESS : ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    munmap(lpAddress, it->second);
    r.bases.erase(it);
    return TRUE;
  }
  if (dwFreeType != MEM_DECOMMIT || !lpAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uintptr_t from = at / page * page, to;
  if (dwSize == 0) {  // the whole reservation from its base
    auto it = r.bases.find(at);
    if (it == r.bases.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    to = at + it->second;
  } else {
    to = (at + dwSize + page - 1) / page * page;
  }
  if (!InsideVirtualReservation(r, from, to)) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  // Fresh inaccessible pages in place of the old ones: their memory is freed now.
  void* p = mmap(reinterpret_cast<void*>(from), to - from, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED,
                 -1, 0);
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}
