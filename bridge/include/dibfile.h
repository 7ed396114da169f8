// The launcher's reader of its picture file "QOVLOGO.DAT", a device-independent bitmap file. The
// file comes from outside, so every size is checked against the file before it is used: the
// headers' sizes, at most 256 palette entries, and width x height x bits against what the file
// holds. Any inconsistency is a refusal (the caller shows the built-in logo instead).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace porch {

struct sDib {
  // The bitmap's header followed by its palette, as the DIB painting calls take it.
  std::vector<BYTE> info;
  std::vector<BYTE> bits;
  int width = 0;
  int height = 0;  // rows (the header may hold a negative value for top-down rows)
  int bitsPerPixel = 0;
  int colors = 0;

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// The bitmap of a file's bytes; false (and `out` untouched) when the bytes are not a sound
// uncompressed DIB file of 1, 4, 8, 24 or 32 bits per pixel.
bool ParseDib(const std::string& bytes, sDib& out);
// Reads the file (a Windows path) and parses it.
bool LoadDibFile(const char* path, sDib& out);

}  // namespace porch
