// Small helpers the multi-resource document's parts share: a file's absolute path and a stream on
// global memory.
#pragma once

#include <appfw/appfw.h>

#include <string>
#include <vector>

#include "atelier/container.h"

namespace atelier {

// The absolute form of a path (from the current folder); the path itself when it has none.
inline std::string AbsolutePath(const std::string& path) {
  char full[MAX_PATH * 4] = {};
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : path;
}

// A fresh stream on global memory, released with this; the class library's memory exception when
// none can be made.
struct MemoryStream {
  IStream* stream = nullptr;
  MemoryStream() {
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) AfxThrowMemoryException();
  }
  ~MemoryStream() {
    if (stream) stream->Release();
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  // The bytes written, as text.
  std::string Text() const {
    std::vector<uint8_t> bytes = StreamBytes(stream);
    return std::string(bytes.begin(), bytes.end());
  }
};

}  // namespace atelier
