// A file's bytes seen in place: a private view of a whole file at a chosen address inside a
// reservation (VirtualAlloc with MEM_RESERVE), for a reader that keeps a large file's text without
// copying it.
//
// The view is only made while no one can change the file under it: the layer takes a read lease
// on it, which the host refuses when the file is open for writing anywhere, is another user's, or
// lives on a file system without leases; the caller then reads the file as before. When another
// program (or this one) later opens the file for writing or truncates it, the host holds that
// program back and tells the thread that made the view; the layer then puts fresh memory holding
// the same bytes in the view's place, at the same addresses, and only then lets the lease go, so
// what the view showed stays exactly as it was. Should the lease be lost while the process could
// not answer (stopped for longer than the host waits), pages the file no longer has read as
// zeros instead of faulting, and the view says it was damaged.
//
// The view's pages may be written: a written page becomes the process's own copy, the file never
// changes. The bytes from the file's end to the end of its last page read as zeros. Views are
// made by the process's first thread only (the host tells a lease's break to one thread, which
// must live as long as the view), and only that thread may write into them: a write from another
// thread may be lost while the view is put into memory. A program that opens the file for
// writing without waiting (O_NONBLOCK) is told to try again once, as with any lease.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pf/base.h"

namespace pf {

enum class FileViewState {
  kNone,     // no such view
  kMapped,   // the file's pages, under the lease
  kCopied,   // in memory of its own (another program wrote to the file, or CopyFileView)
  kDamaged,  // the lease was lost before the bytes could be kept: some pages may read as zeros
};

// Views the first `size` bytes of the file behind `file` (opened for reading only, `size` no more
// than its length, at least 1) at `at`, which must be a page boundary with the whole range inside
// one reservation. Answers the view's number, or 0 when the file cannot be viewed safely (the
// range is then as it was).
PFAPI int MapFileView(HANDLE file, void* at, size_t size);
PFAPI FileViewState GetFileViewState(int view);
// Puts the view into memory of its own now and lets the file go (before this process writes the
// file itself); true when its bytes are kept.
PFAPI bool CopyFileView(int view);
// Ends a view: its pages become reserved, inaccessible address space again and the file is let go.
PFAPI void EndFileView(int view);

}  // namespace pf
