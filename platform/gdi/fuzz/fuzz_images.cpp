// Fuzz targets: the picture readers over any bytes — BMP files, icon and cursor files (and the
// icon resources they hold), PNG files.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pfi/gdi_internal.h"

namespace {
// A picture's pixel count as its info header gives it (0 when there is none to read). Pictures
// up to the layer's limit of 64 Mi pixels are read, in time in proportion to their size; the
// fuzzer spends its time on the reading, not on filling large pictures.
long long FuzzPixelsAsked(const uint8_t* data, size_t size) {
  if (size < 14 + 16) return 0;
  auto u16 = [&](size_t at) { return (long long)(data[at] | data[at + 1] << 8); };
  auto s32 = [&](size_t at) {
    return (long long)(int32_t)(uint32_t)(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | (uint32_t)data[at + 3] << 24);
  };
  if (s32(14) == 12) return u16(18) * u16(20);
  long long h = s32(22);
  return s32(18) * (h < 0 ? -h : h);
}
}  // namespace

int PfFuzzBmp(const uint8_t* data, size_t size) {
  if (FuzzPixelsAsked(data, size) > (4LL << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  if (HBITMAP bm = pf::gdi::ReadBmp(bytes)) {
    BITMAP info{};
    GetObjectA(bm, sizeof info, &info);
    DeleteObject(bm);
  }
  return 0;
}

int PfFuzzIconFile(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  for (int side : {0, 16, 48}) {
    if (HICON icon = pf::gdi::ReadIconFile(bytes, side, side)) {
      ICONINFO ii{};
      if (GetIconInfo(icon, &ii)) {
        if (ii.hbmMask) DeleteObject(ii.hbmMask);
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
      }
      DestroyIcon(icon);
    }
  }
  // The same bytes as an icon or cursor resource (the image alone, a cursor's hot spot first).
  for (BOOL fIcon : {TRUE, FALSE}) {
    if (HICON icon = CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), fIcon, 0x00030000,
                                              0, 0, 0))
      DestroyIcon(icon);
  }
  return 0;
}

int PfFuzzPng(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  pf::gdi::DecodePng(bytes, width, height, pixels);
  return 0;
}
