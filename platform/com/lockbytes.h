// What the storage objects share with the byte arrays under them.
#pragma once

#include <string>

#include "pf/com.h"

namespace pf::com {

using ::pf::com::Give;

// The STG_E_ form of a system error number.
HRESULT FromWin32(DWORD error);
// A text in task memory.
LPOLESTR TaskString(const std::string& s);
LPOLESTR TaskString(const std::u16string& s);
// The new position of a seek from `pos` in a stream of `size` bytes; a position before the start
// is refused.
HRESULT SeekPosition(uint64_t* pos, uint64_t size, LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos);
// IStream::CopyTo over Read and Write.
HRESULT CopyStream(IStream* from, IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written);
// Lock bytes over an open file (the handle is the object's); the file is deleted with the object
// when asked.
ILockBytes* NewFileLockBytes(HANDLE file, const std::string& path, bool deleteOnRelease);

}  // namespace pf::com
