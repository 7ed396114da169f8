// Texts and interface pointers across the resource editor's modules: texts handed out through an
// interface live in the task allocator's memory so that the receiving module can free them.
#pragma once

#include <pf/com.h>

// A task-memory copy of `text` (NULL when the allocator has no memory).
STDAPI_(char*) RE_TaskStrDup(const char* text);
// Frees task memory, whichever module allocated it.
STDAPI_(void) RE_TaskFree(void* p);
// The interface `iid` of p, with the caller's reference, or NULL unless the query answered S_OK.
STDAPI_(void*) RE_QueryInterface(IUnknown* p, REFIID iid);
// Releases the interface the variable holds, if any, and clears the variable.
STDAPI_(void) RE_ReleaseInterface(IUnknown** pp);
