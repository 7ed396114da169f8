// Kernel objects over host file descriptors: files, pipe ends and the standard handles. ReadFile,
// WriteFile and CloseHandle work on any of them, whichever library created the handle.
#pragma once

#include "pfi/kobject.h"

namespace pf {

class PFAPI FdObject : public KObject {
 public:
  // Takes ownership of `fd` unless `borrowed` (the process's own standard descriptors).
  FdObject(int fd, bool borrowed);
  ~FdObject() override;

  int fd() const { return fd_; }
  // File objects are signalled (a wait on them answers at once), as for synchronous files.
  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return true; }

  std::string hostPath;       // the host file, for objects opened by name
  std::string windowsPath;    // the name it was opened by, full Windows form
  DWORD access = 0;           // GENERIC_READ / GENERIC_WRITE as asked
  DWORD shareMode = 0;        // FILE_SHARE_* as asked
  DWORD flags = 0;            // FILE_FLAG_* / FILE_ATTRIBUTE_* as asked
  bool isPipe = false;
  bool isConsole = false;
  std::mutex ioLock;          // serialises the position-dependent operations on the descriptor

 private:
  int fd_;
  bool borrowed_;
};

// A new handle for a descriptor.
PFAPI HANDLE NewFdHandle(int fd, bool borrowed);
// The descriptor object behind a handle, or null (ERROR_INVALID_HANDLE is then set).
PFAPI std::shared_ptr<FdObject> LookupFd(HANDLE h);

}  // namespace pf
