// The call list and its stack walk (sym/calllist.h).
#include "sym/calllist.h"

#include <cstring>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "dbg/win32dbg.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace CallList {
namespace {

// The list fills from its high end: slot 64 holds the outermost caller and cl_first the innermost,
// so a chain of three sits in 62..64. Build walks the stack into cl_work, ClMerge copies into
// these entries the frames that differ from the old list, and ClFillNamesAndLines then resolves
// those. A line of kNoLine marks an entry still to be resolved; 0 stands for no source line.
struct ClEntryRec {
  dbg::TargetAddrRec codeAddr, frameAddr;
  uint32_t module = 0;
  uint16_t proc = ModTable::kNoProc;
  char procName[260] = {};
  uint16_t srcFile = 0;
  uint16_t line = kNoLine;
  uint16_t column = 0;
};

// A frame as the walk finds it, numbered the other way round from the list: 1 is the innermost.
struct ClFrameRec {
  dbg::TargetAddrRec codeAddr, frameAddr;
  uint32_t module = 0;
  uint16_t proc = ModTable::kNoProc;
};

std::vector<ClEntryRec> cl_entries;  // indexes 1..64 (0 unused)
uint16_t cl_first = kEmpty;
// Set when a merge replaced just the innermost entry, within the same procedure and at the same
// depth.
bool cl_unchanged = false;
bool cl_built = false;
uint8_t cl_frame_model = 0;

// The stack cache: [start, end] of target stack memory with its bytes.
struct ClStackCache {
  std::vector<uint8_t> bytes;
  dbg::TargetAddrRec start;
  // Last offset at which a whole 16-bit word still fits: 1024 bytes read from 0x1000 give 0x13FE.
  uint32_t end = 0;
  uint32_t count = 0;
  bool empty = true;
  bool locked = false;
} cl_cache;

// The previous walk, for stops that keep the innermost frame.
struct ClPrevWalk {
  uint32_t module = 0;
  uint16_t proc = ModTable::kNoProc;
  uint32_t framePtr = 0;
  uint16_t count = 0;
  bool valid = false;
} cl_prev;

std::vector<ClFrameRec> cl_work;  // entries 1..64

bool ClFlat(const dbg::TargetAddrRec& a) { return a.tag == dbg::AddrFlat; }
uint32_t ClOffsetSize(const dbg::TargetAddrRec& a) { return ClFlat(a) ? 4 : 2; }
uint32_t ClLargest(const dbg::TargetAddrRec& a) { return ClFlat(a) ? 0xFFFFFFFFu : 0xFFFFu; }

// Guards the by-reference getters: an index below the innermost entry or above the last slot goes
// to the fatal handler.
void ClCheck(uint16_t n) {
  Win32Dbg::Require(n >= cl_first && n >= 1 && n <= kEntries, 0, " Index out of call list");
}

dbg::TargetAddrRec ClAt(dbg::TargetAddrRec base, uint32_t offset) {
  base.offset = offset;
  return base;
}

// A hook that is not installed counts as unreadable, so a walk without a target ends instead of
// calling a null pointer.
bool ClReadable(dbg::TargetAddrRec a, uint32_t n) {
  return dbg::TargetOps.checkDataAccess && dbg::TargetOps.checkDataAccess(a, n) == dbg::kAccessOk;
}

bool ClCodeReadable(dbg::TargetAddrRec a, uint32_t n) {
  return dbg::TargetOps.checkCodeAccess && dbg::TargetOps.checkCodeAccess(a, n) == dbg::kAccessOk;
}

void ClCacheEmpty() {
  cl_cache.empty = true;
  cl_cache.count = 0;
  cl_cache.start = dbg::TargetAddrRec{};
  cl_cache.start.tag = dbg::AddrNil;
}

// The window starts at the address asked for and reaches upwards, the way the walk climbs, so the
// next frames often need no new read. An unreadable size is halved from at most 1024; below 3
// bytes the cache stays empty.
void ClCacheFill(dbg::TargetAddrRec a) {
  ClCacheEmpty();
  // Counted in 64 bits because a flat offset of 0 leaves 0x100000000 bytes, which would wrap to 0
  // in 32.
  uint64_t room = uint64_t(ClLargest(a)) - a.offset + 1;
  uint32_t size = room < 1024 ? uint32_t(room) : 1024;
  while (size >= 3 && !ClReadable(a, size)) size /= 2;
  if (size < 3) return;
  if (cl_cache.bytes.size() < 1024) cl_cache.bytes.assign(1024, 0);
  dbg::TargetOps.readMem(a, cl_cache.bytes.data(), size);
  cl_cache.start = a;
  cl_cache.end = a.offset + size - 2;
  cl_cache.count = size;
  cl_cache.empty = false;
}

bool ClInCache(dbg::TargetAddrRec a) {
  return !cl_cache.empty && a.tag == cl_cache.start.tag && a.segment == cl_cache.start.segment &&
         a.offset >= cl_cache.start.offset && a.offset <= cl_cache.end;
}

// One 16-bit word of the stack; false when it cannot be read.
bool ClReadStackWord(dbg::TargetAddrRec a, uint16_t* out) {
  if (!ClInCache(a)) ClCacheFill(a);
  if (ClInCache(a)) {
    const uint8_t* p = cl_cache.bytes.data() + (a.offset - cl_cache.start.offset);
    *out = uint16_t(p[0] | p[1] << 8);
    return true;
  }
  // The cache takes no window under 3 bytes, so a word at the very end of readable memory is
  // fetched directly.
  if (!ClReadable(a, 2)) return false;
  uint8_t b[2] = {};
  dbg::TargetOps.readMem(a, b, 2);
  *out = uint16_t(b[0] | b[1] << 8);
  return true;
}

// An offset-sized value: one word for 16:16 addresses, two (low first) for flat ones.
bool ClReadStackPtr(dbg::TargetAddrRec a, uint32_t* out) {
  uint16_t lo = 0, hi = 0;
  if (!ClReadStackWord(a, &lo)) return false;
  if (!ClFlat(a)) {
    *out = lo;
    return true;
  }
  // From 0xFFFFFFFE on, adding 2 would wrap the high word's address round to 0.
  if (a.offset > 0xFFFFFFFDu || !ClReadStackWord(ClAt(a, a.offset + 2), &hi)) return false;
  *out = uint32_t(lo) | uint32_t(hi) << 16;
  return true;
}

bool ClReadCode(dbg::TargetAddrRec a, uint8_t* out, uint32_t n) {
  if (!ClCodeReadable(a, n)) return false;
  dbg::TargetOps.readMem(a, out, n);
  return true;
}

// Whether the instruction before a return address is a near call that no far call precedes.
bool ClNearCallBefore(dbg::TargetAddrRec ret) {
  // Fails when the offset is smaller than the step back, so the scan cannot wrap below the start
  // of the segment.
  auto at = [&](uint32_t back, uint8_t* b, uint32_t n) {
    return ret.offset >= back && ClReadCode(ClAt(ret, ret.offset - back), b, n);
  };
  uint8_t b[2] = {};
  bool nearCall = false, farCall = false;
  // A near call with a 16-bit displacement is E8 and two bytes, hence three back. The indirect
  // forms are FF with a ModRM byte and vary in length, so each start from 2 to 6 back is tried;
  // the reg field is 2 for near and 3 for far. FF D0 gives (0xD0 >> 3) & 7 = 2, a near call.
  if (at(3, b, 1) && b[0] == 0xE8) nearCall = true;
  for (uint32_t back = 2; back <= 6 && !nearCall; ++back)
    if (at(back, b, 2) && b[0] == 0xFF && ((b[1] >> 3) & 7) == 2) nearCall = true;
  if (at(5, b, 1) && b[0] == 0x9A) farCall = true;
  for (uint32_t back = 2; back <= 6 && !farCall; ++back)
    if (at(back, b, 2) && b[0] == 0xFF && ((b[1] >> 3) & 7) == 3) farCall = true;
  return nearCall && !farCall;
}

// Walks the frames of the thread into the work array; answers the count.
uint16_t ClWalk(const ThreadState& t, uint16_t* error) {
  *error = 0;
  cl_work.assign(kEntries + 2, ClFrameRec{});
  ClFrameRec& first = cl_work[1];
  first.codeAddr = t.codeAddr;
  first.frameAddr = ClAt(t.stackAddr, t.framePtr);
  uint32_t sp = t.stackPtr;
  // These stops get no walk; with this error Build leaves the old list standing, so the returned
  // count is not used.
  if (t.stopKind == 16 || t.stopKind == 31) {
    *error = kCannotBuild;
    return 1;
  }
  ModTable::FindProc(first.codeAddr, &first.module, &first.proc);
  // For these stop kinds, the same procedure and frame pointer as in the last walk mean the
  // callers are taken from the list, without reading the stack. With cl_first 62 and a count of 3,
  // work entries 2 and 3 come from slots 63 and 64.
  if ((t.stopKind == 36 || t.stopKind == 39) && cl_prev.valid && cl_prev.module == first.module &&
      cl_prev.proc == first.proc && cl_prev.framePtr == t.framePtr) {
    // The outer frames are those of the list as it stands.
    uint16_t count = cl_prev.count ? cl_prev.count : 1;
    for (uint16_t k = 2; k <= count; ++k) {
      const uint16_t slot = uint16_t(cl_first + k - 1);
      if (slot > kEntries) return uint16_t(k - 1);
      cl_work[k] = {cl_entries[slot].codeAddr, cl_entries[slot].frameAddr, cl_entries[slot].module & 0xFFFF,
                    cl_entries[slot].proc};
    }
    return count;
  }
  // Remembered before the walk, with the count filled in at its end, so that the next stop can be
  // compared with this one.
  cl_prev = {first.module, first.proc, t.framePtr, 0, true};
  uint16_t count = 0;
  uint16_t i = 1;
  for (;;) {
    ClFrameRec& e = cl_work[i];
    if (i > 1) ModTable::FindProc(e.codeAddr, &e.module, &e.proc);
    uint8_t cls = 2;
    if (i == 1 && t.stopKind != 6 && t.stopKind != 30) {
      // Near the end of readable code two bytes may be all there is; the third then cannot
      // complete the 90 90 45 pattern by chance.
      uint8_t code[3] = {0x00, 0x00, 0x00};
      if (ClReadCode(e.codeAddr, code, 3) || ClReadCode(e.codeAddr, code, 2)) cls = ClassifyCode(code);
      // "90 90 45": two nops before inc bp.
      if (cls == 2 && code[0] == 0x90 && code[1] == 0x90 && code[2] == 0x45) cls = 0;
    }
    // Class 0 has not pushed the frame pointer yet, or has popped it again, so the frame is placed
    // one slot below sp: sp 0x12F000 gives 0x12EFFC, with the return address at 0x12F000. In class
    // 1 the push is done and sp is the frame itself.
    const uint32_t offSize = ClOffsetSize(e.frameAddr);
    uint32_t frame = e.frameAddr.offset;
    if (cls == 0)
      frame = sp < 2 ? 0 : sp - offSize;
    else if (cls == 1)
      frame = sp;
    // Reached just for the first frame, since later ones carry a nonzero saved pointer. The count
    // is then still 0, which becomes kCannotBuild below.
    if (frame == 0) break;
    e.frameAddr.offset = frame;
    count = i;
    dbg::TargetAddrRec at = ClAt(e.frameAddr, frame);
    // Class 0 is exempt because nothing is read from its frame slot, which lies below sp.
    if (cls != 0 && !ClReadable(at, 2)) {
      *error = kInvalidChain;
      break;
    }
    // The caller's frame pointer: saved at the frame, or, before the procedure saved it (class
    // 0: at its first instruction or a return), still the thread's frame pointer.
    uint32_t saved = 0;
    bool farFrame = false;
    if (cls == 0) {
      saved = t.framePtr;
    } else if (!ClReadStackPtr(at, &saved)) {
      break;
    }
    // In this model an odd saved pointer marks a far frame; the bit must go before the value is
    // used as an address, so 0x1235 becomes 0x1234.
    if (cl_frame_model == 2 && (saved & 1)) {
      saved &= ~1u;
      farFrame = true;
    }
    // The regular end of the chain. It is tested before the length, so a chain of exactly 64
    // frames ends without kTooLong.
    if (saved == 0) break;
    if (i == kEntries) {
      *error = kTooLong;
      break;
    }
    ClFrameRec& next = cl_work[i + 1];
    // Copying the whole record carries over the address kind and the code segment, which a near
    // return leaves as they are.
    next = e;
    // Callers must lie strictly higher on the stack; this also keeps a damaged chain from looping.
    if (frame >= saved) {
      *error = kInvalidChain;
      break;
    }
    uint32_t ret = 0;
    if (!ClReadStackPtr(ClAt(e.frameAddr, frame + offSize), &ret)) break;
    next.codeAddr.offset = ret;
    // A 16:16 return address is one word or two. A known procedure tells by its kind or the far
    // mark; otherwise the bytes before the return address, looked up in the current segment,
    // decide.
    if (!ClFlat(e.codeAddr)) {
      bool known = e.proc != ModTable::kNoProc && (e.module & 0xFFFF) != 0;
      bool farReturn;
      if (known)
        farReturn = farFrame || ModTable::GetProcKind(e.module, e.proc) == 0;
      else
        farReturn = !ClNearCallBefore(next.codeAddr);
      if (farReturn) {
        uint16_t seg = 0;
        // The segment word lies above the offset word, at frame + 4.
        if (!ClReadStackWord(ClAt(e.frameAddr, frame + 2 * offSize), &seg)) break;
        next.codeAddr.segment = seg;
      }
    }
    next.frameAddr.offset = saved;
    uint8_t probe = 0;
    // The caller counts once its return address points at readable code. Otherwise the walk ends
    // without an error and the half-filled record is left out of the count.
    if (!ClReadCode(next.codeAddr, &probe, 1)) break;
    uint64_t nextSp;
    if (ClFlat(e.codeAddr)) {
      nextSp = uint64_t(frame) + 16;
    } else {
      bool nearKnown = e.proc != ModTable::kNoProc && ModTable::GetProcKind(e.module, e.proc) == 1 && !farFrame;
      nextSp = uint64_t(frame) + (nearKnown ? 4 : 6);
    }
    sp = nextSp > ClLargest(e.frameAddr) ? 0 : uint32_t(nextSp);
    ++i;
    count = i;
  }
  if (count == 0 && *error == 0) *error = kCannotBuild;
  cl_prev.count = count;
  return count;
}

bool ClSameAddr(const dbg::TargetAddrRec& a, const dbg::TargetAddrRec& b) {
  return a.tag == b.tag && a.offset == b.offset && a.segment == b.segment;
}

// Resolves the entries marked kNoLine and leaves the kept ones alone, so a step inside one
// procedure costs one lookup.
void ClFillNamesAndLines() {
  for (uint16_t n = cl_first; n <= kEntries; ++n) {
    ClEntryRec& e = cl_entries[n];
    if (e.line != kNoLine) continue;
    const uint16_t module = uint16_t(e.module & 0xFFFF);
    e.procName[0] = 0;
    if (module && e.proc != ModTable::kNoProc) {
      const std::string& name = ModTable::GetProcName(module, e.proc);
      std::snprintf(e.procName, sizeof e.procName, "%s", name.c_str());
    }
    e.line = 0;
    e.column = 0;
    e.srcFile = 0;
    // The line lookup below answers for the module chosen here, so this call has to come first and
    // succeed.
    if (!module || !SymRead::UseModule(module)) continue;
    dbg::TargetAddrRec a = e.codeAddr;
    // A caller's return address follows its call: look inside the call instruction.
    if (n != cl_first && a.offset > 2) a.offset -= 3;
    // Passed in with the module number; the source file comes back in the high 16 bits.
    uint32_t index = module;
    if (ModTable::FindSourceOfAddr(a, &index)) e.srcFile = uint16_t(index >> 16);
    uint16_t file = 0, line = 0;
    dbg::TargetAddrRec exact;
    SymRead::FindLineByAddr(a, &file, &line, &exact);
    e.line = line;
  }
}

// Matches both lists from the outermost end and keeps the equal run. If the old list is 62..64 and
// just the innermost code address moved, slots 64 and 63 match, one frame is copied to 62, and
// cl_unchanged becomes true.
void ClMerge(uint16_t count) {
  const uint16_t oldFirst = cl_first;
  const uint16_t oldCount = oldFirst <= kEntries ? uint16_t(kEntries - oldFirst + 1) : 0;
  uint16_t first = kEntries;
  uint16_t j = count;
  // With different outermost frames, or an empty list, nothing is kept and the whole walk is
  // copied.
  if (oldCount && count && ClSameAddr(cl_work[count].frameAddr, cl_entries[kEntries].frameAddr)) {
    while (j >= 1 && first >= oldFirst && ClSameAddr(cl_entries[first].codeAddr, cl_work[j].codeAddr) &&
           ClSameAddr(cl_entries[first].frameAddr, cl_work[j].frameAddr)) {
      --first;
      --j;
    }
  }
  // The kept outer entries are first+1..64; new frames j..1 go below them.
  uint16_t slot = first;
  const uint16_t copied = j;
  bool sameProc = false;
  for (uint16_t k = j; k >= 1; --k, --slot) {
    ClEntryRec& e = cl_entries[slot];
    // Must be read before the slot is overwritten below; slots under the old first index hold no
    // current entry to compare with.
    const bool replacesSame = slot >= oldFirst && e.proc == cl_work[k].proc && e.module == cl_work[k].module;
    if (copied == 1) sameProc = replacesSame;
    e.codeAddr = cl_work[k].codeAddr;
    e.frameAddr = cl_work[k].frameAddr;
    e.module = cl_work[k].module;
    e.proc = cl_work[k].proc;
    e.line = kNoLine;
    e.column = 0;
    e.srcFile = 0;
    e.procName[0] = 0;
  }
  cl_first = uint16_t(slot + 1);
  // The index is compared too, because after a return one entry may be copied into a slot of the
  // old list while the list itself has become shorter.
  cl_unchanged = copied == 1 && sameProc && cl_first == oldFirst;
  ClFillNamesAndLines();
}

void ClEnsure() {
  if (cl_entries.empty()) cl_entries.assign(kEntries + 1, ClEntryRec{});
  if (cl_cache.bytes.empty()) cl_cache.bytes.assign(1024, 0);
}

}  // namespace

// Tells where the innermost frame stands. 0: at push bp, inc bp, enter or a return, where bp is
// still or again the caller's; 1: at either encoding of mov bp,sp, with bp already pushed; 2:
// elsewhere, where bp is taken as the procedure's own.
uint8_t ClassifyCode(const uint8_t b[2]) {
  switch (b[0]) {
    case 0x55: case 0xC8: case 0xC3: case 0xC2: case 0xCB: case 0xCA: case 0xCF: case 0x45:
      return 0;
    default:
      break;
  }
  if (b[0] == 0x90 && b[1] == 0x45) return 0;
  if ((b[0] == 0x89 && b[1] == 0xE5) || (b[0] == 0x8B && b[1] == 0xEC)) return 1;
  return 2;
}

void Reset() {
  ClEnsure();
  // The views' execution position takes the source line of the innermost call.
  ViewMgr::SetCallLine([](uint16_t* line) {
    // False tells the views there is no call to take a line from; an unresolved line is passed on
    // as 0.
    if (cl_first > kEntries) return false;
    *line = cl_entries[cl_first].line == kNoLine ? 0 : cl_entries[cl_first].line;
    return true;
  });
  for (auto& e : cl_entries) e = ClEntryRec{};
  cl_first = kEmpty;
  cl_unchanged = false;
  cl_built = false;
  cl_prev = ClPrevWalk{};
  ClCacheEmpty();
}

// Entry contents and the remembered walk stay; ClMerge takes nothing from a list emptied this way.
void Clear() { cl_first = kEmpty; }

void FirstIndex(uint16_t* out) { *out = cl_first; }

void SetFrameModel(uint8_t model) { cl_frame_model = model; }

// The cache is emptied first, since the target may have written its stack since the last build.
// After kCannotBuild the old list stays; the other errors still merge the frames found so far.
void Build(const ThreadState& thread, uint16_t* error) {
  ClEnsure();
  cl_cache.locked = true;
  ClCacheEmpty();
  uint16_t count = ClWalk(thread, error);
  if (*error == kCannotBuild) {
    cl_unchanged = false;
  } else {
    ClMerge(count);
  }
  cl_cache.locked = false;
  cl_built = true;
}

// The answer is cl_unchanged, so after a build true means that just the innermost entry was
// replaced. With query set that flag is given once per build, and true from then on.
bool ChangedSinceBuild(bool query) {
  if (!query) return cl_unchanged;
  if (cl_built) {
    cl_built = false;
    return cl_unchanged;
  }
  return true;
}

void GetProc(uint16_t n, uint16_t* out) {
  ClCheck(n);
  *out = cl_entries[n].proc;
}
// Module in the low word, source file in the high one: module 3 with file 2 gives 0x00020003.
void GetModule(uint16_t n, uint32_t* out) {
  ClCheck(n);
  *out = (cl_entries[n].module & 0xFFFF) | uint32_t(cl_entries[n].srcFile) << 16;
}
// Here high is the last index of the buffer, which needs high + 1 bytes: with high 3, a
// five-letter name gives three letters and the terminator in out[3].
void GetName(uint16_t n, uint16_t high, char* out) {
  ClCheck(n);
  if (!out) return;
  size_t len = strnlen(cl_entries[n].procName, sizeof cl_entries[n].procName);
  if (len > high) len = high;
  memcpy(out, cl_entries[n].procName, len);
  if (len <= high) out[len] = 0;
}
void GetCodeAddr(uint16_t n, dbg::TargetAddrRec* out) {
  ClCheck(n);
  *out = cl_entries[n].codeAddr;
}
void GetFrameAddr(uint16_t n, dbg::TargetAddrRec* out) {
  ClCheck(n);
  *out = cl_entries[n].frameAddr;
}
void GetLine(uint16_t n, uint16_t* out) {
  ClCheck(n);
  *out = cl_entries[n].line;
}
void GetSourcePos(uint16_t n, uint16_t* file, uint16_t* line, uint16_t* column) {
  ClCheck(n);
  *file = cl_entries[n].srcFile;
  *line = cl_entries[n].line;
  *column = cl_entries[n].column;
}

void PushEntry(uint32_t module, uint16_t proc, dbg::TargetAddrRec code, dbg::TargetAddrRec frame) {
  ClEnsure();
  if (cl_first <= 1) return;
  --cl_first;
  ClEntryRec& e = cl_entries[cl_first];
  e = ClEntryRec{};
  e.codeAddr = code;
  e.frameAddr = frame;
  e.module = module & 0xFFFF;
  e.srcFile = uint16_t(module >> 16);
  e.proc = proc;
  e.line = 0;
}

void BuildFromRegisters(uint32_t eip, uint32_t ebp, uint32_t esp, uint16_t* error) {
  ThreadState t;
  t.codeAddr = dbg::FlatAddr(eip);
  t.stackAddr = dbg::FlatAddr(ebp);
  t.framePtr = ebp;
  t.stackPtr = esp;
  Build(t, error);
}

// ---- By value ----

namespace {
// The by-value readers ask this first, so an index outside the list yields zero values where the
// by-reference getters would be fatal.
bool ClInList(uint16_t i) {
  uint16_t first = kEmpty;
  FirstIndex(&first);
  return i >= first && i >= 1 && i <= kEntries;
}
}  // namespace

uint16_t FirstIndex() {
  uint16_t first = kEmpty;
  FirstIndex(&first);
  return first;
}
uint16_t GetModule(uint16_t i) {
  uint32_t m = 0;
  if (ClInList(i)) GetModule(i, &m);
  return uint16_t(m & 0xFFFF);
}
uint16_t GetProc(uint16_t i) {
  uint16_t p = 0;
  if (ClInList(i)) GetProc(i, &p);
  return p;
}
dbg::TargetAddrRec GetFrameAddr(uint16_t i) {
  dbg::TargetAddrRec a{};
  if (ClInList(i)) GetFrameAddr(i, &a);
  return a;
}
void Push(uint16_t module, uint16_t proc, dbg::TargetAddrRec frame) { PushEntry(module, proc, dbg::TargetAddrRec{}, frame); }

}  // namespace CallList
