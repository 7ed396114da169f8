// Descriptor-backed kernel objects.
#include "pfi/fdobject.h"

#include <unistd.h>

namespace pf {

FdObject::FdObject(int fd, bool borrowed) : KObject(KType::File), fd_(fd), borrowed_(borrowed) {}

// A borrowed descriptor is left open for its owner; otherwise it closes when the last reference to
// the object goes.
FdObject::~FdObject() {
  if (!borrowed_ && fd_ >= 0) ::close(fd_);
}

HANDLE NewFdHandle(int fd, bool borrowed) { return AddHandle(std::make_shared<FdObject>(fd, borrowed)); }

// Sets the last error itself, so callers need only test for null.
std::shared_ptr<FdObject> LookupFd(HANDLE h) {
  auto obj = LookupAs<FdObject>(h, KType::File);
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

}  // namespace pf
