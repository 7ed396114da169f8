// Process and primary-thread objects of the processes this layer starts, for the layer's own use.
#pragma once

#include <windows.h>

#include "pfi/kobject.h"

namespace pf {

// Lets a child started with CREATE_SUSPENDED run; answers its previous suspend count (1, then 0),
// or (DWORD)-1 with ERROR_INVALID_HANDLE when `thread` is not the thread handle of such a child.
// FIXME: ResumeThread (threads library) does not reach this yet; it needs a hook from the lead.
PFAPI DWORD ResumeChildThread(HANDLE thread);

// Exit code of a child as the platform reports it, from how the host child ended.
PFAPI DWORD ExitCodeFromHost(int siCode, int status);

}  // namespace pf
