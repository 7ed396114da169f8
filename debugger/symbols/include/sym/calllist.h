// The call list: the chain of active procedure calls of the selected thread, rebuilt after each
// stop by walking the frame-pointer chain on the target's stack. Entries are kept from index 64
// (the outermost call) down to the first index (the innermost); a first index of 65 is an empty
// list. Outer entries that did not change keep their names and source positions.
#pragma once

#include <cstdint>
#include <string>

#include "dbg/addr.h"

namespace CallList {

constexpr uint16_t kEntries = 64;
constexpr uint16_t kEmpty = 65;
constexpr uint16_t kNoLine = 65535;
// Build errors (message numbers of the debugger's message table).
constexpr uint16_t kCannotBuild = 8;      // "Cannot build call chain"
constexpr uint16_t kInvalidChain = 9;     // "Invalid call list ( BP ?? )"
constexpr uint16_t kTooLong = 10;         // "Call list too long (>32)"

// What a build reads of the current thread: code address, stack address (its tag and segment
// carry the frames; the frame pointer becomes its offset), frame pointer, stack pointer and the
// thread's stop kind.
struct ThreadState {
  dbg::TargetAddrRec codeAddr;
  dbg::TargetAddrRec stackAddr;
  uint32_t framePtr = 0;
  uint32_t stackPtr = 0;
  uint8_t stopKind = 0;
};

// Empties the list and the unchanged state (start-up and the end of a session).
void Reset();
void Clear();
void FirstIndex(uint16_t* out);
// Rebuilds the list; *error 0 or one of the build errors (8 leaves the list as it was).
void Build(const ThreadState& thread, uint16_t* error);
// Build from a stopped thread's EIP, EBP and ESP (flat addresses).
void BuildFromRegisters(uint32_t eip, uint32_t ebp, uint32_t esp, uint16_t* error);
// The unchanged byte of the last build (query false); with query true it answers that byte only
// the first time after a build, and true afterwards.
bool ChangedSinceBuild(bool query);
// The frame model (2: 16-bit Windows frames, an odd saved frame pointer marks a far frame).
void SetFrameModel(uint8_t model);

// Entry access for first <= n <= 64 (any other index is a fatal internal error).
void GetProc(uint16_t n, uint16_t* out);
// The module with the source file in the high word.
void GetModule(uint16_t n, uint32_t* out);
void GetName(uint16_t n, uint16_t high, char* out);
void GetCodeAddr(uint16_t n, dbg::TargetAddrRec* out);
void GetFrameAddr(uint16_t n, dbg::TargetAddrRec* out);
void GetLine(uint16_t n, uint16_t* out);
void GetSourcePos(uint16_t n, uint16_t* file, uint16_t* line, uint16_t* column);

// The code-position class of two instruction bytes: 0 before the frame is set up (push bp,
// enter, a return, inc bp, nops before inc bp), 1 at the move of sp into bp, 2 otherwise.
uint8_t ClassifyCode(const uint8_t bytes[2]);

// A list made by hand (the expression tool's scripted sessions): an entry below the innermost.
void PushEntry(uint32_t module, uint16_t proc, dbg::TargetAddrRec code, dbg::TargetAddrRec frame);

// The list by value, as the expression evaluator reads it: indexes outside the list answer empty
// (module and procedure 0, the zero address). Push adds an entry below the ones already there
// (the first index moves down by one), for lists made by hand.
uint16_t FirstIndex();
uint16_t GetModule(uint16_t index);
uint16_t GetProc(uint16_t index);
dbg::TargetAddrRec GetFrameAddr(uint16_t index);
void Push(uint16_t module, uint16_t proc, dbg::TargetAddrRec frame);

}  // namespace CallList
