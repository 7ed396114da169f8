// The per-user table of named events, semaphores and mutexes, shared by every process of the user
// through one mapped file in the layer's home folder.
//
// What crosses processes: the name, the kind and the whole signalled state (event state, semaphore
// count and maximum, mutex owner, recursion and abandoned flag). Every change is made under one
// process-shared robust mutex; a change bumps a shared generation word and wakes it as a futex, and
// one watcher thread per process turns that into a wake-up of the process's own waiters, so waits
// on named objects need no polling. The watcher's futex wait has a one-second limit only to notice
// processes that died without closing their objects (their references are dropped and the mutexes
// they owned become abandoned).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace pft {

enum class NamedKind : uint32_t { Free = 0, Event = 1, Semaphore = 2, Mutex = 3 };

constexpr int kNamedSlots = 256;     // named objects alive at once, per user
constexpr int kProcessSlots = 64;    // processes holding named objects at once, per user
constexpr int kNameMax = MAX_PATH;   // longest name, without the terminator

struct NamedEntry {
  NamedKind kind;
  char name[kNameMax + 1];
  // Event.
  uint32_t manualReset;
  uint32_t eventSet;
  // Semaphore.
  int32_t count;
  int32_t maximum;
  // Mutex: the owner is a (process, thread) pair; the start time tells a reused process id apart.
  uint32_t ownerPid;
  uint32_t ownerTid;
  uint64_t ownerStart;
  int32_t recursion;
  uint32_t abandoned;
};

// Holds the table's lock for one scope. Never take WaitLock() while holding it.
class NamedLock {
 public:
  NamedLock();
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
};

// Attaches this process to the table (once); false with the last error set when it cannot.
bool NamedAttach();

// Opens or creates the entry `name` of `kind`. `create` false: ERROR_FILE_NOT_FOUND when absent.
// A name held by another kind: ERROR_INVALID_HANDLE. `existed` tells whether it was there already;
// `init` fills a new entry (lock held). Answers the entry index with one reference of this process,
// or -1 with the last error set.
int NamedOpen(NamedKind kind, const std::string& name, bool create, bool& existed,
              void (*init)(NamedEntry&, const void*), const void* initArg);
// Drops one reference of this process; the entry goes when no process holds it.
void NamedClose(int index);

// The entry (lock held while reading or changing it).
NamedEntry& NamedAt(int index);
// Tells every process that named state changed (lock held or not).
void NamedChanged();
// Tells the other processes that a unit taken for a wait of this process went back: they may have
// looked while it was taken. This process's own waiters are not woken through the table for it:
// within a wait pass they cannot have looked meanwhile (the pass holds WaitLock throughout), and
// elsewhere the caller wakes them.
void NamedGaveBack();

// This process's identity as a mutex owner.
uint32_t SelfPid();
uint64_t SelfStart();
// Whether the owning process of a named mutex is still running (lock held).
bool OwnerProcessAlive(uint32_t pid, uint64_t start);

// Checks and normalises an object name: the "Global\" and "Local\" prefixes name the same per-user
// space; any other backslash fails with ERROR_PATH_NOT_FOUND; too long with ERROR_FILENAME_EXCED_RANGE.
bool NormaliseName(const char* name, std::string& out);

}  // namespace pft
