// The file-lock table: counted locks per file with a mode, the first lock and the last unlock
// announced to the application's notification sinks (interface 43).
#pragma once

#include <string>
#include <unordered_map>

#include "filespec.h"
#include "quillids.h"

struct sFileLock {
  cFileSpec file;
  int count;
  int mode;
};

class cFileLockTable final : public iFileLocks {
 public:
  explicit cFileLockTable(iUnknown* outer);
  ~cFileLockTable();
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t Lock(const cFileSpec& file, int mode) override;
  int32_t Unlock(const cFileSpec& file) override;
  BOOL IsLocked(const cFileSpec& file) override;
  int32_t GetLockMode(const cFileSpec& file, int* mode) override;

 private:
  sFileLock* Find(const cFileSpec& file);
  // The key: the kind and the path folded to one letter case, so that names differing only in
  // case always meet (the comparison ignores case, so the hash must too).
  static std::string Key(const cFileSpec& file);
  static bool IsUntitled(const cFileSpec& file);
  void Broadcast(const cFileSpec& file, int event);

  std::unordered_map<std::string, sFileLock*> m_locks;
  iUnknown* m_outer;
  iAppAdviseHolder* m_advise;
};
