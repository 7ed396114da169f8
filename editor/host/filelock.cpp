// The file-lock table: counted locks per file with a mode (see filelock.h).
#include "filelock.h"

#include <cctype>

#include "apphost.h"
#include "dbgutil.h"

namespace {
// Keeps one counted lock per file, found by a key that ignores letter case. Lock and Unlock change
// the count, and only the first lock and the last unlock are broadcast to the notification sinks.
// Files without a name are never entered.
constexpr char kFileLockModule[] = "filelock";
}

// The outer object's reference count serves this one too, so no reference to it is taken; one
// would keep both alive for ever.
cFileLockTable::cFileLockTable(iUnknown* outer)
    : m_outer(outer), m_advise(static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {}

cFileLockTable::~cFileLockTable() {
  for (auto& [key, lock] : m_locks) delete lock;
  if (m_advise) m_advise->Release();
}

bool cFileLockTable::IsUntitled(const cFileSpec& file) {
  return file.GetKind() == cFileSpec::kNone || file.GetKind() == cFileSpec::kUntitled || !file.GetPathPtr();
}

std::string cFileLockTable::Key(const cFileSpec& file) {
  std::string key = std::to_string(file.GetKind()) + "|";
  // The cast keeps characters above 127 from reaching tolower as negative values, for which it is
  // undefined.
  for (const char* p = file.GetPathPtr(); p && *p; ++p) key += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return key;
}

sFileLock* cFileLockTable::Find(const cFileSpec& file) {
  auto it = m_locks.find(Key(file));
  if (it == m_locks.end()) return nullptr;
  if (it->second->count == 0) AssertionFailed("File lock without a count", kFileLockModule, 60);
  return it->second;
}

void cFileLockTable::Broadcast(const cFileSpec& file, int event) {
  if (m_advise)
    m_advise->BroadcastEvent(file.GetKind(), reinterpret_cast<intptr_t>(file.GetPathPtr() ? file.GetPathPtr() : ""), event);
}

int32_t cFileLockTable::Lock(const cFileSpec& file, int mode) {
  if (IsUntitled(file)) {
    AssertionFailed("Untitled file locked", kFileLockModule, 80);
    return kQuillOk;
  }
  if (sFileLock* lock = Find(file)) {
    ++lock->count;
    // Locks of modes 0 and 1 together give 2, and it stays 2 until the last unlock, since Unlock
    // is not told which mode is leaving.
    if (lock->mode != mode) lock->mode = 2;
    return kQuillOk;
  }
  m_locks[Key(file)] = new sFileLock{file, 1, mode};
  // Sent after the entry is in the table, so a sink that asks finds the file locked.
  Broadcast(file, 4);
  return kQuillOk;
}

int32_t cFileLockTable::Unlock(const cFileSpec& file) {
  if (IsUntitled(file)) {
    AssertionFailed("Untitled file unlocked", kFileLockModule, 110);
    return kQuillFailed;
  }
  sFileLock* lock = Find(file);
  if (!lock) {
    AssertionFailed("File not locked", kFileLockModule, 115);
    return kQuillFailed;
  }
  if (lock->count < 2) {
    // Sent before the entry is removed, so during this event IsLocked still answers TRUE.
    Broadcast(file, 5);
    m_locks.erase(Key(file));
    delete lock;
  } else {
    --lock->count;
  }
  return kQuillOk;
}

BOOL cFileLockTable::IsLocked(const cFileSpec& file) {
  if (IsUntitled(file)) return FALSE;
  return Find(file) != nullptr;
}

// The return value tells an unlocked file from one locked with mode 0, as both set *mode to 0.
int32_t cFileLockTable::GetLockMode(const cFileSpec& file, int* mode) {
  if (IsUntitled(file)) AssertionFailed("Untitled file asked for its lock", kFileLockModule, 150);
  sFileLock* lock = IsUntitled(file) ? nullptr : Find(file);
  *mode = lock ? lock->mode : 0;
  return lock ? kQuillOk : kQuillNo;
}
