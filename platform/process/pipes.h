// Anonymous pipes and the standard handles, as the process functions use them.
#pragma once

#include <windows.h>

#include "pfi/fdobject.h"

namespace pf {

// One end of an anonymous pipe. Every host descriptor of the layer stays close-on-exec; a pipe end
// reaches a child only as one of its standard handles, which process creation puts in place.
class PipeEnd : public FdObject {
 public:
  PipeEnd(int fd, bool inheritable) : FdObject(fd, false), inheritable(inheritable) {}
  bool inheritable;  // as SECURITY_ATTRIBUTES asked (recorded; see CreateProcessA)
};

// Host descriptor behind the current standard handle `which` (0, 1, 2), or -1 when it names none.
// The object is returned too so that the descriptor stays open while it is used.
PFAPI std::shared_ptr<FdObject> StdHandleObject(int which);

}  // namespace pf
