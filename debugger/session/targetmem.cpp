// The target interface's memory procedures for each target configuration, and the cache of
// address ranges already found accessible (used by the remote configurations; the local Win32
// target probes the program's memory on every check).
#include <windows.h>

#include <cstring>

#include "dbg/addr.h"
#include "dbg/kernel.h"
#include "dbg/win32dbg.h"
#include "pf/w32dbg.h"

namespace dbg {
// Fills the TargetOps table with memory routines suited to the target and answers whether an
// address range is accessible. Init picks the set from TargetEnvKind and RemoteKind, so both must
// be final before it is called. A cached check searches the table first, then probes the program
// or asks the remote side, and records only ranges that proved accessible. A failed search also
// names the slot that CacheInsert is to use, which ties the two calls together.
uint8_t RemoteKind = 0;
bool RemoteReadOn = false;
}  // namespace dbg

namespace TargetMem {
namespace {

// Valid entries sit together from slot 0, which lets a search end at the first unused slot. The
// front holds the latest hit or insertion.
CacheEntry tm_cache[kCacheEntries];
bool tm_cache_on = false;

// Clamped because entries keep 16-bit sizes; plain truncation would turn 0x10000 into 0.
uint16_t TmCacheSize(uint32_t size) { return size > 0xFFFF ? 0xFFFF : uint16_t(size); }

bool TmReadByte(uint32_t linear) {
  HANDLE p = Win32Dbg::CurrentProcessHandle();
  if (!p) return false;
  uint8_t b = 0;
  SIZE_T done = 0;
  return w32dbg::ReadProcessMemory(p, linear, &b, 1, &done) && done == 1;
}

// Asks the remote agent whether a range is accessible (request 22); the transport sends nothing,
// so the answer stays 0 (not accessible) until one exists.
uint32_t TmRemoteCheck(uint32_t linear, uint32_t size) {
  uint32_t request[2] = {linear, size};
  uint32_t answer = 0;
  RemoteReq::Send(sizeof request, 22, dbg::FlatAddr(linear), sizeof answer, request, &answer, true, 1);
  return answer;
}

void TmRemoteRead(dbg::TargetAddrRec a, void* dest, uint32_t n) {
  // Bytes that no reply fills must read as zero, so the whole buffer is cleared, while the request
  // asks for at most 65535 bytes.
  memset(dest, 0, n);
  RemoteReq::Send(0, 18, a, uint16_t(n > 0xFFFF ? 0xFFFF : n), nullptr, dest, true, 1);
}
void TmRemoteWrite(const void* src, dbg::TargetAddrRec a, uint32_t n) {
  RemoteReq::Send(uint16_t(n > 0xFFFF ? 0xFFFF : n), 17, a, 0, src, nullptr, false, 1);
}

// The checks that go through the range cache: a covered range answers at once; otherwise the
// probe decides and an accessible range is remembered.
template <class Probe>
uint8_t TmCheckWithCache(dbg::TargetAddrRec a, uint32_t size, Probe&& probe) {
  if (TargetArith::IsNil(a)) return dbg::kAccessNil;
  // An empty range is checked as one byte, which also keeps n - 1 in the Win32 probe from
  // wrapping.
  if (size == 0) size = 1;
  uint32_t linear = Kernel::AddrToLinear(a);
  uint16_t index = kCacheEntries;
  if (tm_cache_on && CacheFindRange(linear, TmCacheSize(size), &index)) return dbg::kAccessOk;
  if (!probe(linear, size)) return dbg::kAccessNone;
  // Uses the slot that the failed search left in index, so nothing may rearrange the table between
  // the two calls.
  if (tm_cache_on) CacheInsert(linear, TmCacheSize(size), index);
  return dbg::kAccessOk;
}

}  // namespace

const CacheEntry& CacheAt(uint16_t index) { return tm_cache[index]; }
bool CacheEnabled() { return tm_cache_on; }
void CacheEnable(bool on) { tm_cache_on = on; }
void CacheClear() {
  for (CacheEntry& e : tm_cache) e = CacheEntry{};
  tm_cache_on = false;
}

bool CacheFindExact(uint32_t key, uint16_t size, uint16_t* index) {
  for (uint16_t i = 0; i < kCacheEntries; ++i) {
    if (!tm_cache[i].valid) {
      *index = i;
      return false;
    }
    if (tm_cache[i].key == key) {
      std::swap(tm_cache[i], tm_cache[0]);
      *index = 0;
      // An entry with the right key but too small a size is a miss with index 0, so the following
      // CacheInsert replaces it rather than adding a duplicate key.
      return tm_cache[0].size >= size;
    }
  }
  *index = kCacheEntries - 1;
  return false;
}

bool CacheFindRange(uint32_t address, uint16_t size, uint16_t* index) {
  uint64_t end = uint64_t(address) + size;
  for (uint16_t i = 0; i < kCacheEntries; ++i) {
    const CacheEntry& e = tm_cache[i];
    if (!e.valid) {
      *index = i;
      return false;
    }
    bool same = e.key == address && e.size >= size;
    // The end is exclusive and held in 64 bits, as a range may reach the 4 GB limit. An entry at
    // 0x1000 of size 0x100 covers 0x1080 of size 0x40, because 0x1100 >= 0x10C0.
    bool covers = e.key <= address && uint64_t(e.key) + e.size >= end;
    if (same || covers) {
      std::swap(tm_cache[i], tm_cache[0]);
      *index = 0;
      return true;
    }
  }
  *index = kCacheEntries - 1;
  return false;
}

void CacheInsert(uint32_t key, uint16_t size, uint16_t index) {
  if (index >= kCacheEntries) return;
  // The old front entry moves to the given slot and the new one takes its place. While there is
  // room the slot is the first unused one, so the table grows without gaps; when full it is the
  // last, whose entry is lost.
  tm_cache[index] = tm_cache[0];
  tm_cache[0] = CacheEntry{1, key, size};
}

uint8_t CheckWin32(dbg::TargetAddrRec a, uint32_t size) {
  return TmCheckWithCache(a, size, [](uint32_t linear, uint32_t n) {
    // Without this test linear + n - 1 could wrap, and the second probe would read near address 0.
    if (uint64_t(linear) + n - 1 > 0xFFFFFFFFull) return false;
    // The two end bytes stand for the range; those between are not read.
    return TmReadByte(linear) && (n < 2 || TmReadByte(linear + n - 1));
  });
}

uint8_t CheckCached(dbg::TargetAddrRec a, uint32_t size) {
  return TmCheckWithCache(a, size, [](uint32_t linear, uint32_t n) { return TmRemoteCheck(linear, n) != 0; });
}

uint8_t CheckRemote(dbg::TargetAddrRec a, uint32_t size) {
  if (TargetArith::IsNil(a)) return dbg::kAccessNil;
  uint32_t highest = TargetArith::MaxOffset(a.tag);
  // Trims the range to the end of the segment: offset FFF0 with size 0x20 keeps 0x10 bytes. Size 0
  // is left alone, since it has no last byte to test.
  if (size && uint64_t(a.offset) + size - 1 > highest) size = highest - a.offset + 1;
  uint32_t key = Kernel::AddrToLinear(a);
  uint16_t index = kCacheEntries;
  // This check searches and fills the cache whether or not it is enabled, and a hit needs the same
  // start address.
  if (CacheFindExact(key, TmCacheSize(size), &index)) return dbg::kAccessOk;
  if (TmRemoteCheck(key, size) == 0) return dbg::kAccessNone;
  CacheInsert(key, TmCacheSize(size), index);
  return dbg::kAccessOk;
}

uint8_t CheckLocal(dbg::TargetAddrRec a, uint32_t size) {
  if (TargetArith::IsNil(a)) return dbg::kAccessNil;
  uint32_t highest = TargetArith::MaxOffset(a.tag);
  // Subtracting from highest avoids an overflowing sum, and the first test keeps that subtraction
  // from wrapping. In a segment, offset FFF0 allows size 0x10 and refuses 0x11.
  if (size > 1 && (size - 1 > highest || highest - size + 1 < a.offset)) return dbg::kAccessNone;
  return dbg::kAccessOk;
}

namespace {
uint8_t TmCheckReal(dbg::TargetAddrRec a, uint32_t size, bool code) {
  // Data at 0000:0000 passes, as real mode keeps its interrupt vectors there. A data address must
  // have a segmented or flat tag, or MaxOffset stops.
  if (code && ((a.segment == 0 && a.offset == 0) || TargetArith::IsNil(a))) return dbg::kAccessNil;
  uint32_t highest = TargetArith::MaxOffset(a.tag);
  if (size && (size - 1 > highest || highest - size + 1 < a.offset)) return dbg::kAccessNil;
  // The range in paragraphs must stay inside the first megabyte's segments.
  uint32_t first = uint32_t(a.segment) + (a.offset & 0xFFFF) / 16;
  if (first > 0xFFFF) return dbg::kAccessPastReal;
  if (size > 2) {
    // FFFF:0008 with size 16 ends in paragraph FFFF + 23 / 16 = 10000 and is refused. Sizes of 1
    // and 2 are judged by their first byte.
    uint32_t last = uint32_t(a.segment) + ((a.offset & 0xFFFF) + size - 1) / 16;
    if (last > 0xFFFF) return dbg::kAccessPastReal;
  }
  return dbg::kAccessOk;
}
}  // namespace

uint8_t CheckRealCode(dbg::TargetAddrRec a, uint32_t size) { return TmCheckReal(a, size, true); }
uint8_t CheckRealData(dbg::TargetAddrRec a, uint32_t size) { return TmCheckReal(a, size, false); }

uint32_t ResolveFlat(dbg::TargetAddrRec base, uint32_t n, dbg::TargetAddrRec* out) {
  *out = dbg::MakeAddr(base.tag, base.segment, base.offset + n);
  return n;
}

void ResolveReal(dbg::TargetAddrRec base, uint32_t n, dbg::TargetAddrRec* out) {
  TargetArith::AddrAddLong(*out, base, n);
}

void Init() {
  using dbg::TargetOps;
  using dbg::TargetAddrRec;
  // Order matters: kind 1 with RemoteKind 3 must be tested before plain kind 1, which would take
  // it too.
  if (dbg::TargetEnvKind == 3) {
    InstallWin32();
  } else if (dbg::TargetEnvKind == 2) {
    TargetOps.readMem = [](TargetAddrRec a, void* d, uint32_t n) {
      if (dbg::RemoteReadOn)
        TmRemoteRead(a, d, n);
      else
        memset(d, 0, n);
    };
    TargetOps.writeMem = TmRemoteWrite;
    TargetOps.toLinear = [](TargetAddrRec a, uint32_t* out) {
      if (a.tag != dbg::AddrSegmented) *out = a.offset;
    };
    TargetOps.checkCodeAccess = CheckCached;
    TargetOps.checkDataAccess = CheckCached;
    TargetOps.resolveAddr = [](TargetAddrRec b, uint32_t, uint32_t n, TargetAddrRec* o) { ResolveFlat(b, n, o); };
  } else if (dbg::TargetEnvKind == 1 && dbg::RemoteKind == 3) {
    // No program loaded yet: the addresses are this process's own (nothing is read or written
    // outside the debugger's buffers).
    TargetOps.readMem = [](TargetAddrRec, void* d, uint32_t n) { memset(d, 0, n); };
    TargetOps.writeMem = [](const void*, TargetAddrRec, uint32_t) {};
    TargetOps.toLinear = [](TargetAddrRec, uint32_t*) {};
    TargetOps.checkCodeAccess = CheckLocal;
    TargetOps.checkDataAccess = CheckLocal;
    TargetOps.resolveAddr = [](TargetAddrRec b, uint32_t, uint32_t, TargetAddrRec* o) { *o = b; };
  } else if (dbg::TargetEnvKind == 1) {
    TargetOps.readMem = TmRemoteRead;
    TargetOps.writeMem = TmRemoteWrite;
    TargetOps.toLinear = [](TargetAddrRec a, uint32_t* out) {
      uint32_t answer = 0;
      RemoteReq::Send(0, 23, a, sizeof answer, nullptr, &answer, true, 1);
      *out = answer;
    };
    TargetOps.checkCodeAccess = CheckRemote;
    TargetOps.checkDataAccess = CheckRemote;
    TargetOps.resolveAddr = [](TargetAddrRec b, uint32_t, uint32_t, TargetAddrRec* o) { *o = b; };
  } else {
    bool quiet = dbg::RemoteKind == 2;
    if (quiet) {
      TargetOps.readMem = [](TargetAddrRec, void* d, uint32_t n) { memset(d, 0, n); };
      TargetOps.writeMem = [](const void*, TargetAddrRec, uint32_t) {};
    } else {
      TargetOps.readMem = TmRemoteRead;
      TargetOps.writeMem = TmRemoteWrite;
    }
    // Real-mode segments count 16-byte paragraphs: 1234:0056 gives 0x12340 + 0x56 = 0x12396.
    TargetOps.toLinear = [](TargetAddrRec a, uint32_t* out) {
      *out = uint32_t(a.segment) * 16u + (a.offset & 0xFFFF);
    };
    TargetOps.checkCodeAccess = CheckRealCode;
    TargetOps.checkDataAccess = CheckRealData;
    TargetOps.resolveAddr = [](TargetAddrRec b, uint32_t, uint32_t n, TargetAddrRec* o) { ResolveReal(b, n, o); };
  }
  // CacheClear also switches the cache off, so it has to run before the enabling below.
  CacheClear();
  if (dbg::TargetEnvKind == 1 && dbg::TargetLayerOn && dbg::RemoteKind != 3) CacheEnable(true);
}

}  // namespace TargetMem
