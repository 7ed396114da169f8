// What the layer's other libraries (the window system, the test kit) need of painting beyond the
// public names: pixel surfaces, device contexts over a part of a surface, compositing, and
// pictures written to and compared with PNG files.
//
// A surface is 32 bits per pixel, BGRX in memory (blue in the low byte), rows top to bottom.
// Surface coordinates have (0, 0) at the top-left pixel of the surface.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf::gdi {

struct Surface {
  int width = 0;
  int height = 0;
  uint32_t* bits = nullptr;  // row 0 (the top row)
  ptrdiff_t stride = 0;      // pixels from one row to the next (negative for bottom-up memory)
  bool mono = false;         // a monochrome bitmap: every pixel is 0x000000 or 0xFFFFFF
  std::vector<uint32_t> store;  // the pixels, unless they live in a DIB section's memory

  uint32_t* row(int y) { return bits + y * stride; }
  const uint32_t* row(int y) const { return bits + y * stride; }
};
using SurfaceRef = std::shared_ptr<Surface>;

// A surface of its own memory, filled with `fill` (BGRX).
PFAPI SurfaceRef NewSurface(int width, int height, uint32_t fill = 0);

// The screen: one surface for the whole desktop, 1024 x 768 unless changed before first use (or
// through PF_SCREEN="WxH"). Changing the size afterwards gives a new surface.
PFAPI SurfaceRef ScreenSurface();
PFAPI void SetScreenSize(int width, int height);
// The screen's size in pixels (as the screen surface has it, without making the surface).
PFAPI SIZE ScreenExtent();

// A device context that paints on `surface`: device point (0, 0) is `origin` in the surface and
// nothing outside `visible` (a region in surface coordinates; NULL means the whole surface) is
// ever touched. The region is copied; the DC is deleted with DeleteDC.
PFAPI HDC CreateSurfaceDC(SurfaceRef surface, POINT origin, HRGN visible);
// Moves a surface DC (a window that moved or whose visible part changed) without touching its
// drawing state.
PFAPI BOOL SetSurfaceDCArea(HDC hdc, POINT origin, HRGN visible);

// The surface a DC paints on (a memory DC's selected bitmap), or of a bitmap; null if none.
PFAPI SurfaceRef SurfaceOf(HDC hdc);
PFAPI SurfaceRef SurfaceOfBitmap(HBITMAP hbm);

// Copies `srcRect` of `src` to (x, y) of `dst`, only inside `clip` (surface coordinates of dst;
// NULL: everywhere). Colour copy, no raster operation.
PFAPI void Composite(Surface& dst, int x, int y, const Surface& src, const RECT& srcRect, HRGN clip);

// PNG pictures (RGB, 8 bits per channel). The bytes depend only on the pixels.
PFAPI std::vector<uint8_t> EncodePng(const Surface& surface, const RECT* part = nullptr);
// Reads a PNG this encoder wrote (or any 8-bit RGB/RGBA PNG without interlace whose deflate
// streams use stored or fixed/dynamic Huffman blocks) into BGRX pixels.
PFAPI bool DecodePng(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint32_t>& bgrx);
PFAPI bool WritePng(HDC hdc, const std::string& hostPath);
PFAPI bool WritePng(HBITMAP hbm, const std::string& hostPath);

// Compares what a DC shows with a stored reference picture (host path). Answers true when every
// pixel is equal; otherwise false and a short description (size, first differing pixel, count).
PFAPI bool MatchesPng(HDC hdc, const std::string& referencePath, std::string* why = nullptr);

// BMP files: the bytes of a file (file header, info header, colour table, bits) to a DIB section,
// and a bitmap back to the bytes of a file of a given depth (1, 4, 8, 16, 24, 32). A bitmap
// read from a file and written at its own depth gives the same bytes.
PFAPI HBITMAP ReadBmp(const std::vector<uint8_t>& bytes);
PFAPI std::vector<uint8_t> WriteBmp(HBITMAP hbm, int bitCount);

// An icon or cursor from the bytes of a .ICO or .CUR file: the image nearest to cx x cy (0: 32).
PFAPI HICON ReadIconFile(const std::vector<uint8_t>& bytes, int cx = 0, int cy = 0);

// Whether GetDIBits gives run-length compressed bits (BI_RLE4, BI_RLE8) when asked. On by default;
// off, as with a display driver that cannot compress, for the programs' tests of that case: set
// here or by PF_GDI_NO_RLE=1 in the environment before the first request.
PFAPI void SetRleEncodingOffered(bool offered);

// Devices beside the display (the printing library's printers): CreateDCA and CreateICA offer a
// device that is not "DISPLAY" to the driver, GetDeviceCaps asks it first about every DC, and
// DeleteDC tells it of each DC that goes (before the DC is freed).
struct DeviceDriver {
  // A DC for the device, or null (with the error set) when it is not the driver's.
  std::function<HDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode, bool infoOnly)> create;
  // True with the value when the DC is one the driver made.
  std::function<bool(HDC hdc, int index, int& value)> caps;
  std::function<void(HDC hdc)> deleting;
};
PFAPI void SetDeviceDriver(DeviceDriver driver);

// System colours: the window system changes them (SetSysColors) through this.
PFAPI void SetSysColorValue(int index, COLORREF color);

// The number of live drawing objects (for tests of leaks).
PFAPI size_t ObjectCount();

}  // namespace pf::gdi
