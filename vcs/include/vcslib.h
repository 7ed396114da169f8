// The version-control library PVCSVMW: what its callers bind and the records it fills.
//
// The library exports one function, `VcsEntryTable`, answering a table of 18 entry points by
// position; a caller casts each to the form below. Every entry answers a result code (0 success)
// except 2 (error text, which answers its length) and 17 (version check, non-zero when the caller's
// version is one the library serves). Texts end with NUL. The "-1" arguments close the argument
// lists; an entry given anything else there answers kVcsBadArgument.
#pragma once

#include <cstddef>
#include <cstdint>

#include <pf/export.h>

namespace vcslib {

// Result codes. 0, 2, 14, 20, 21, 30, 42 and 48 are the ones callers give a meaning to.
enum Code : int32_t {
  kVcsOk = 0,
  kVcsFileNotFound = 2,      // no archive, work file or configuration file
  kVcsArchiveDamaged = 3,    // an archive file that cannot be read (it is left as it is)
  kVcsCannotWrite = 4,       // a file could not be written (nothing was replaced)
  kVcsBadArgument = 5,
  kVcsNoSuchRevision = 6,
  kVcsRevisionExists = 7,
  kVcsNoSuchLabel = 8,
  kVcsLabelExists = 9,
  kVcsBadLabel = 10,
  kVcsBadRevision = 11,
  kVcsArchiveExists = 12,
  kVcsHasBranches = 13,
  kVcsAlreadyLocked = 14,    // the caller already holds a lock
  kVcsNotOpen = 15,
  kVcsNotConfigured = 16,
  kVcsBadConfiguration = 17,
  kVcsBadDate = 18,
  kVcsNotSupported = 19,
  kVcsNotLocked = 20,        // no lock is held
  kVcsMergeConflicts = 21,   // a merge wrote the work file with conflicts marked in it
  kVcsLockedByOther = 30,    // another user holds a lock
  kVcsAlreadyOpen = 42,      // counts as success
  kVcsAccessNotEnabled = 48, // the user is not on the configuration's access list
};

// The entries, by position.
using OpenProc = int32_t (*)(const char* application);
using ReadConfigProc = int32_t (*)(intptr_t zero, int32_t size, char* buffer, const char* configFile);
using ErrorTextProc = int32_t (*)(int32_t size, char* buffer, int32_t code);
using ConfigItemProc = int32_t (*)(int32_t size, char* buffer, int32_t item);
using LabelProc = int32_t (*)(int32_t mode, intptr_t zero, const char* label, const char* workFile, int32_t end);
using ArchiveInfoProc = int32_t (*)(int32_t count, uint8_t* record, uint16_t* filled, const char* revision,
                                    const char* workFile, int32_t end);
using DifferencesProc = int32_t (*)(intptr_t, intptr_t, intptr_t, int32_t two, intptr_t, const char* output, intptr_t,
                                    const char* workFile, const char* revision, const char* workFile2, int32_t end);
using MergeProc = int32_t (*)(int32_t two, intptr_t, intptr_t, const char* workFile, const char* masterRevision,
                              const char* workFile2, const char* baseRevision, const char* workFile3, int32_t end);
using DeleteProc = int32_t (*)(intptr_t zero, const char* revision, const char* workFile, int32_t end);
using HistoryProc = int32_t (*)(intptr_t zero, const char* output, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                intptr_t, intptr_t, const char* workFile, int32_t end);
using LockInfoProc = int32_t (*)(int32_t size, uint8_t* record, uint16_t* filled, intptr_t, intptr_t,
                                 const char* workFile, int32_t end);
using LockProc = int32_t (*)(intptr_t zero, const char* revision, const char* workFile, int32_t end);
using UnlockProc = int32_t (*)(intptr_t zero, intptr_t, const char* workFile, int32_t end);
using GetProc = int32_t (*)(int32_t flags, intptr_t, intptr_t, intptr_t, intptr_t, const char* dateTime,
                            const char* revision, const char* destination, const char* archiveName, int32_t end);
using CreateProc = int32_t (*)(intptr_t, intptr_t, intptr_t, const char* description, intptr_t, const char* workFile);
using PutProc = int32_t (*)(int32_t flags, intptr_t, intptr_t, intptr_t, const char* label, intptr_t,
                            const char* comment, const char* revision, const char* workName, intptr_t, intptr_t,
                            int32_t end);
using ReservedProc = int32_t (*)();
using VersionProc = int32_t (*)(int32_t version);

using EntryPoint = void (*)();
constexpr int kEntryCount = 18;
constexpr int32_t kVersion = 0xA901;  // the version entry 17 serves
constexpr int32_t kConfigArchiveDirectory = 49;

// Get flags and put flags.
constexpr int32_t kGetBase = 0x20, kGetReadOnly = 2, kGetWritable = 16, kGetTouch = 8;
constexpr int32_t kPutBase = 0x150, kPutNewBranch = 8;
// Label entry modes.
constexpr int32_t kLabelAssign = 0, kLabelRemove = 16;

// The archive information record (entry 5), 84 bytes, little-endian:
//   0 u32 record size (84)   4 u32 revisions in the archive   8 u32 locks held
//   12 u32 packed check-in time of the revision   16 u16 flags (bit 0: locked)
//   18 char[20] the revision's number   38 char[46] its author
constexpr size_t kInfoSize = 84, kInfoTime = 12, kInfoFlags = 16, kInfoRevision = 18, kInfoRevisionSize = 20,
                 kInfoAuthor = 38, kInfoAuthorSize = 46;
// The lock information record (entry 10), 144 bytes, little-endian:
//   0 u32 record size (144)   4 u32 locks held
//   8 u64 address of the lock holder's name (the text at byte 40 of the same record)
//   16 char[24] the locked revision   40 char[104] the holder's name
constexpr size_t kLockSize = 144, kLockHolderPointer = 8, kLockRevision = 16, kLockRevisionSize = 24,
                 kLockHolder = 40, kLockHolderSize = 104;

// The packed time: from bit 0 year-1980 (7 bits), month (4), day (5), hour (5), minute (6),
// seconds/2 (5).
struct PackedTime {
  int year, month, day, hour, minute, second;
};
inline uint32_t PackTime(const PackedTime& t) {
  return uint32_t((t.year - 1980) & 0x7F) | (uint32_t(t.month & 0xF) << 7) | (uint32_t(t.day & 0x1F) << 11) |
         (uint32_t(t.hour & 0x1F) << 16) | (uint32_t(t.minute & 0x3F) << 21) | (uint32_t((t.second / 2) & 0x1F) << 27);
}
inline PackedTime UnpackTime(uint32_t v) {
  return {int(v & 0x7F) + 1980, int((v >> 7) & 0xF), int((v >> 11) & 0x1F), int((v >> 16) & 0x1F),
          int((v >> 21) & 0x3F), int((v >> 27) & 0x1F) * 2};
}

}  // namespace vcslib

PF_BEGIN_C
// The table of the 18 entry points; `count` (when not null) receives 18.
PFAPI const vcslib::EntryPoint* VcsEntryTable(int32_t* count);
PF_END_C
