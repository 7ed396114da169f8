// Pointer probes: whether memory can be read or written, answered without touching it, so an
// unmapped address or a PROT_NONE guard page gives TRUE instead of a crash.
//
// Reading is tested by letting the kernel copy from the range (process_vm_readv on ourselves, one
// byte per page); where that call is not allowed, by write(2) of the bytes into a pipe, which fails
// with EFAULT just the same. Writing is tested against the mapping rights in /proc/self/maps, so the
// probe never stores into memory another thread may be using (the platform's own probe writes).
// A size of 0 is never bad, whatever the address; otherwise NULL is bad.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include <windows.h>

namespace {

size_t PageSize() {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return page;
}

// Copies n bytes at `addr` of this process into `out` through a pipe; false when unreadable.
bool ReadThroughPipe(uintptr_t addr, char* out, size_t n) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  bool ok = true;
  while (ok && n > 0) {
    size_t chunk = n < 4096 ? n : 4096;  // a pipe always takes one page without blocking
    ssize_t w = write(fds[1], reinterpret_cast<const void*>(addr), chunk);
    if (w <= 0) {
      ok = false;
      break;
    }
    if (read(fds[0], out, size_t(w)) != w) ok = false;
    addr += size_t(w);
    out += w;
    n -= size_t(w);
  }
  close(fds[0]);
  close(fds[1]);
  return ok;
}

// Copies the bytes at the given addresses (one region each) into `out`; false when any is unreadable.
bool ReadSelf(const iovec* remote, size_t count, char* out, size_t total) {
  static std::atomic<bool> useVmRead{true};
  if (useVmRead.load(std::memory_order_relaxed)) {
    iovec local{out, total};
    ssize_t r = process_vm_readv(getpid(), &local, 1, remote, count, 0);
    if (r >= 0) return size_t(r) == total;
    if (errno != ENOSYS && errno != EPERM) return false;
    useVmRead.store(false, std::memory_order_relaxed);
  }
  for (size_t i = 0; i < count; ++i) {
    if (!ReadThroughPipe(reinterpret_cast<uintptr_t>(remote[i].iov_base), out, remote[i].iov_len)) return false;
    out += remote[i].iov_len;
  }
  return true;
}

// Whether every page of [start, start + n) can be read; n > 0 and the range does not wrap.
bool Readable(uintptr_t start, size_t n) {
  const size_t page = PageSize();
  const uintptr_t last = start + n - 1;
  constexpr size_t kBatch = 512;  // well below IOV_MAX
  iovec remote[kBatch];
  char sink[kBatch];
  uintptr_t a = start;
  for (;;) {
    size_t count = 0;
    while (count < kBatch) {
      remote[count++] = iovec{reinterpret_cast<void*>(a), 1};
      uintptr_t next = (a / page + 1) * page;
      if (next == 0 || next > last) {  // the page holding the last byte is probed
        a = 0;
        break;
      }
      a = next;
    }
    if (!ReadSelf(remote, count, sink, count)) return false;
    if (a == 0) return true;
  }
}

// Whether [start, start + n) lies wholly in writable mappings.
bool Writable(uintptr_t start, size_t n) {
  FILE* f = fopen("/proc/self/maps", "re");
  if (!f) return false;  // cannot tell: say bad, as the platform does for what it cannot prove
  const uintptr_t end = start + n;  // exclusive; callers ensure no wrap
  uintptr_t covered = start;
  char* line = nullptr;  // whole lines: a long mapped path must not be read as a new entry
  size_t cap = 0;
  while (covered < end && getline(&line, &cap, f) > 0) {
    unsigned long lo = 0, hi = 0;
    char perms[5] = {};
    if (sscanf(line, "%lx-%lx %4s", &lo, &hi, perms) != 3) continue;
    if (hi <= covered) continue;
    if (lo > covered || perms[1] != 'w') break;  // a hole or a read-only part
    covered = hi;
  }
  free(line);
  fclose(f);
  return covered >= end;
}

bool RangeWraps(uintptr_t p, UINT_PTR n) { return n - 1 > UINTPTR_MAX - p; }

}  // namespace

PF_BEGIN_C

BOOL WINAPI IsBadReadPtr(const void* lp, UINT_PTR ucb) {
  if (ucb == 0) return FALSE;
  uintptr_t p = reinterpret_cast<uintptr_t>(lp);
  if (!p || RangeWraps(p, ucb)) return TRUE;
  return Readable(p, ucb) ? FALSE : TRUE;
}

BOOL WINAPI IsBadWritePtr(LPVOID lp, UINT_PTR ucb) {
  if (ucb == 0) return FALSE;
  uintptr_t p = reinterpret_cast<uintptr_t>(lp);
  if (!p || RangeWraps(p, ucb) || p + ucb - 1 == UINTPTR_MAX) return TRUE;
  return Writable(p, ucb) ? FALSE : TRUE;
}

BOOL WINAPI IsBadCodePtr(FARPROC lpfn) {
  uintptr_t p = reinterpret_cast<uintptr_t>(lpfn);
  if (!p) return TRUE;
  return Readable(p, 1) ? FALSE : TRUE;
}

BOOL WINAPI IsBadStringPtrA(LPCSTR lpsz, UINT_PTR ucchMax) {
  if (ucchMax == 0) return FALSE;
  uintptr_t p = reinterpret_cast<uintptr_t>(lpsz);
  if (!p) return TRUE;
  const size_t page = PageSize();
  std::vector<char> buf(page);
  UINT_PTR left = ucchMax;
  // Page by page: copy what is there and stop at the terminating zero or after ucchMax characters.
  while (left > 0) {
    size_t chunk = page - p % page;
    if (chunk > left) chunk = size_t(left);
    iovec remote{reinterpret_cast<void*>(p), chunk};
    if (!ReadSelf(&remote, 1, buf.data(), chunk)) return TRUE;
    if (memchr(buf.data(), 0, chunk)) return FALSE;
    left -= chunk;
    if (p + chunk < p) return left ? TRUE : FALSE;  // ran off the top of the address space
    p += chunk;
  }
  return FALSE;
}

PF_END_C
