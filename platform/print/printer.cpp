// The layer's printer: its names, set-up and page geometry, the device-mode and device-name blocks
// of the print dialogs, and the printer list.
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pfi/config.h"
#include "print_internal.h"

namespace pf::print {

namespace {

// Answers the Windows printer calls for one built-in printer. A Setup starts from DefaultSetup,
// which also puts the printer in the profile on first use, takes overrides from a caller's
// DEVMODEA through ApplyDevMode, and goes back out through FillDevMode or becomes pixel measures
// in GeometryOf. The exported functions at the end check their arguments, build on these helpers
// and report failure through SetLastError. The three names below are the one source for the
// profile entries, the device blocks and the printer list, so they must stay consistent there.
constexpr char kPrinter[] = "Page Printer";
constexpr char kDriver[] = "pfprint";
constexpr char kPort[] = "PNG:";
constexpr int kMinDpi = 72, kMaxDpi = 1200;

// The fields of a DEVMODEA up to and including `field` are present.
#define PF_HAS(dm, field) ((dm)->dmSize >= offsetof(DEVMODEA, field) + sizeof((dm)->field))

// Programs read the default printer from the profile ([windows] device=): from the first use of
// the printer on it names this printer, unless the user's profile names one already.
void EnsureProfile() {
  // The initialiser of a function-local static runs once per process, even with several threads
  // calling, so a profile entry removed later is not put back until the next run.
  static bool done = [] {
    char buf[128];
    if (GetProfileStringA("windows", "device", "", buf, sizeof buf) == 0) {
      // Gives "Page Printer,pfprint,PNG:". The [devices] entry leaves out the printer name because
      // that is its key.
      std::string entry = std::string(kPrinter) + "," + kDriver + "," + kPort;
      WriteProfileStringA("windows", "device", entry.c_str());
      WriteProfileStringA("devices", kPrinter, (std::string(kDriver) + "," + kPort).c_str());
    }
    return true;
  }();
  (void)done;
}

}  // namespace

Setup DefaultSetup() {
  EnsureProfile();
  Setup s;
  std::string paper = pf::Setting("PF_PRINT_PAPER");
  if (lstrcmpiA(paper.c_str(), "a4") == 0) s.paper = DMPAPER_A4;
  std::string dpi = pf::Setting("PF_PRINT_DPI");
  if (!dpi.empty()) {
    char* end = nullptr;
    long v = strtol(dpi.c_str(), &end, 10);
    // The whole text must be a number: "300" is taken, while "300dpi" stops at the 'd' and leaves
    // the default, as does a value outside 72 to 1200.
    if (*end == '\0' && v >= kMinDpi && v <= kMaxDpi) s.dpi = static_cast<int>(v);
  }
  return s;
}

bool ApplyDevMode(Setup& s, const DEVMODEA* dm) {
  if (!dm) return true;
  // A structure too short to hold dmFields cannot say which members are set, so it is the one
  // input refused. Unsupported values further down are skipped and leave the Setup as it was.
  if (dm->dmSize < offsetof(DEVMODEA, dmFields) + sizeof(DWORD)) return false;
  DWORD f = dm->dmFields;
  if ((f & DM_ORIENTATION) && PF_HAS(dm, dmOrientation) &&
      (dm->dmOrientation == DMORIENT_PORTRAIT || dm->dmOrientation == DMORIENT_LANDSCAPE))
    s.orientation = dm->dmOrientation;
  if ((f & DM_PAPERSIZE) && PF_HAS(dm, dmPaperSize) && (dm->dmPaperSize == DMPAPER_LETTER || dm->dmPaperSize == DMPAPER_A4))
    s.paper = dm->dmPaperSize;
  if ((f & DM_COPIES) && PF_HAS(dm, dmCopies) && dm->dmCopies >= 1 && dm->dmCopies <= 999) s.copies = dm->dmCopies;
  // A positive print quality is a resolution in dots per inch; the negative ones name grades.
  if ((f & DM_PRINTQUALITY) && PF_HAS(dm, dmPrintQuality)) {
    // A value that is neither in range nor a known grade, such as 50, changes nothing.
    int q = dm->dmPrintQuality;
    if (q >= kMinDpi && q <= kMaxDpi) s.dpi = q;
    else if (q == DMRES_DRAFT || q == DMRES_LOW) s.dpi = 150;
    else if (q == DMRES_MEDIUM) s.dpi = 300;
    else if (q == DMRES_HIGH) s.dpi = 600;
  }
  // One resolution both ways (pixels stay square): the vertical one counts only without a
  // resolution in the print quality.
  bool qualityDpi = (f & DM_PRINTQUALITY) && PF_HAS(dm, dmPrintQuality) && dm->dmPrintQuality > 0;
  // With quality DMRES_HIGH and a vertical resolution of 1200 the result is 1200, not 600. With
  // quality 50 and vertical 300 the dpi stays as it was, since any positive quality shuts out the
  // vertical value.
  if (!qualityDpi && (f & DM_YRESOLUTION) && PF_HAS(dm, dmYResolution) && dm->dmYResolution >= kMinDpi &&
      dm->dmYResolution <= kMaxDpi)
    s.dpi = dm->dmYResolution;
  return true;
}

void FillDevMode(const Setup& s, DEVMODEA& dm) {
  memset(&dm, 0, sizeof dm);
  // sizeof counts the terminator, 13 bytes in all, which fits the 32 bytes of dmDeviceName; a
  // longer printer name must still fit.
  memcpy(dm.dmDeviceName, kPrinter, sizeof kPrinter);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x0100;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR;
  dm.dmOrientation = static_cast<short>(s.orientation);
  dm.dmPaperSize = static_cast<short>(s.paper);
  dm.dmScale = 100;
  dm.dmCopies = static_cast<short>(s.copies);
  dm.dmPrintQuality = static_cast<short>(s.dpi);
  dm.dmYResolution = static_cast<short>(s.dpi);
  dm.dmColor = DMCOLOR_COLOR;
}

bool IsOurPrinter(LPCSTR driver, LPCSTR device) {
  // A device name, when given, decides alone; the driver is looked at only if the device is null
  // or empty, and may then carry either the driver's or the printer's name.
  if (device && *device) return lstrcmpiA(device, kPrinter) == 0;
  return driver && (lstrcmpiA(driver, kDriver) == 0 || lstrcmpiA(driver, kPrinter) == 0);
}

Geometry GeometryOf(const Setup& s) {
  // Sheet sizes in tenths of a millimetre.
  int w = s.paper == DMPAPER_A4 ? 2100 : 2159, h = s.paper == DMPAPER_A4 ? 2970 : 2794;
  if (s.orientation == DMORIENT_LANDSCAPE) std::swap(w, h);
  Geometry g;
  // An inch is 254 tenths of a millimetre, and MulDiv rounds to nearest: portrait A4 at 300 dpi
  // gives 2480 by 3508 pixels.
  g.physWidth = MulDiv(w, s.dpi, 254);
  g.physHeight = MulDiv(h, s.dpi, 254);
  // A quarter inch is kept free on each side. At 300 dpi that is 75 pixels, so the A4 sheet above
  // has a printable area of 2330 by 3358.
  g.offsetX = g.offsetY = s.dpi / 4;
  g.width = g.physWidth - 2 * g.offsetX;
  g.height = g.physHeight - 2 * g.offsetY;
  return g;
}

// Turns a document title into a file name part of at most 60 characters. "My  Doc (1).txt" becomes
// "My_Doc_1_.txt", and "../a" becomes "a" once the leading dots and underscores are stripped.
std::string SafeName(LPCSTR docName) {
  std::string out;
  for (const char* p = docName ? docName : ""; *p && out.size() < 60; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    char put = ok ? static_cast<char>(c) : '_';
    // Runs of replaced characters become one.
    if (put == '_' && !ok && !out.empty() && out.back() == '_') continue;
    out.push_back(put);
  }
  while (!out.empty() && (out.front() == '.' || out.front() == '_')) out.erase(0, 1);
  while (!out.empty() && (out.back() == '_' || out.back() == '.')) out.pop_back();
  // Covers a null or empty title and one in which nothing usable was left.
  return out.empty() ? "document" : out;
}

const char* PrinterName() { return kPrinter; }
const char* DriverName() { return kDriver; }
const char* PortName() { return kPort; }

HGLOBAL DefaultDevMode() {
  // The handle passes to the caller, who has to free it. The block is movable, so its address
  // holds only between GlobalLock and GlobalUnlock.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  if (!h) return nullptr;
  FillDevMode(DefaultSetup(), *static_cast<DEVMODEA*>(GlobalLock(h)));
  GlobalUnlock(h);
  return h;
}

HGLOBAL DefaultDevNames() {
  // The order driver, device, port must match the offsets set below.
  std::string names;
  names.append(kDriver).push_back('\0');
  names.append(kPrinter).push_back('\0');
  names.append(kPort).push_back('\0');
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + names.size());
  if (!h) return nullptr;
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(h));
  dn->wDriverOffset = sizeof(DEVNAMES);
  // Offsets count from the start of the block, header included. With the 8-byte header the driver
  // name is at 8, the device at 16 and the port at 29.
  dn->wDeviceOffset = static_cast<WORD>(sizeof(DEVNAMES) + strlen(kDriver) + 1);
  dn->wOutputOffset = static_cast<WORD>(dn->wDeviceOffset + strlen(kPrinter) + 1);
  dn->wDefault = DN_DEFAULTPRN;
  memcpy(reinterpret_cast<char*>(dn) + sizeof(DEVNAMES), names.data(), names.size());
  GlobalUnlock(h);
  return h;
}

}  // namespace pf::print

using namespace pf::print;

PF_BEGIN_C

LONG WINAPI DocumentPropertiesA(HWND, HANDLE, LPSTR deviceName, PDEVMODEA out, PDEVMODEA in, DWORD mode) {
  // A null name stands for this printer, but an empty one is refused, as no driver name is passed
  // to fall back on.
  if (deviceName && !IsOurPrinter(nullptr, deviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // Mode 0 asks only for the buffer size the caller must provide.
  if (mode == 0) return sizeof(DEVMODEA);
  // The input is merged into a local Setup before anything is written, so `in` and `out` may be
  // the same buffer.
  Setup s = DefaultSetup();
  if ((mode & DM_IN_BUFFER) && in && !ApplyDevMode(s, in)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // FIXME: DM_IN_PROMPT shows no properties dialog (the layer's printer has nothing to set there
  // beyond the print dialogs); the answer is IDOK with the values unchanged.
  if (mode & DM_OUT_BUFFER) {
    if (!out) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    FillDevMode(s, *out);
  }
  return IDOK;
}

BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buf, DWORD cbBuf, LPDWORD needed,
                          LPDWORD returned) {
  if (!needed || !returned || (level != 1 && level != 4 && level != 5)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *returned = 0;
  // A request for other kinds of printers is no error: it succeeds with zero entries.
  bool listed = (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_DEFAULT)) ||
                ((flags & PRINTER_ENUM_NAME) && (!name || !*name || IsOurPrinter(nullptr, name)));
  DefaultSetup();  // the profile names the printer from now on
  if (!listed) {
    *needed = 0;
    return TRUE;
  }
  // Texts in the order the structure's string members use them; a null slot takes no room.
  const char* strings[3] = {PrinterName(), nullptr, nullptr};
  size_t fixed = level == 1 ? sizeof(PRINTER_INFO_1A) : level == 4 ? sizeof(PRINTER_INFO_4A) : sizeof(PRINTER_INFO_5A);
  std::string description = std::string(PrinterName()) + "," + DriverName() + "," + PortName();
  if (level == 1) {
    strings[0] = description.c_str();
    strings[1] = PrinterName();
    strings[2] = "Pages written as PNG pictures";
  } else if (level == 5) {
    strings[1] = PortName();
  }
  size_t total = fixed;
  for (const char* s : strings)
    if (s) total += strlen(s) + 1;
  *needed = static_cast<DWORD>(total);
  // The size is already stored in `needed`, so a caller can ask with a null buffer first and call
  // again with enough room.
  if (!buf || cbBuf < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The texts lie behind the structure in the caller's own buffer, so the pointers in it last as
  // long as that buffer.
  char* text = reinterpret_cast<char*>(buf) + fixed;
  LPSTR placed[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; ++i)
    if (strings[i]) {
      size_t n = strlen(strings[i]) + 1;
      memcpy(text, strings[i], n);
      placed[i] = text;
      text += n;
    }
  if (level == 1) {
    auto* p = reinterpret_cast<PRINTER_INFO_1A*>(buf);
    *p = PRINTER_INFO_1A{0x00000008 /* PRINTER_ENUM_ICON8 */, placed[0], placed[1], placed[2]};
  } else if (level == 4) {
    auto* p = reinterpret_cast<PRINTER_INFO_4A*>(buf);
    *p = PRINTER_INFO_4A{placed[0], nullptr, PRINTER_ATTRIBUTE_DEFAULT | PRINTER_ATTRIBUTE_LOCAL};
  } else {
    auto* p = reinterpret_cast<PRINTER_INFO_5A*>(buf);
    *p = PRINTER_INFO_5A{placed[0], placed[1], PRINTER_ATTRIBUTE_DEFAULT | PRINTER_ATTRIBUTE_LOCAL, 15000, 45000};
  }
  *returned = 1;
  return TRUE;
}

BOOL WINAPI GetDefaultPrinterA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DefaultSetup();  // the profile names the printer from now on
  // Counts the terminator, as both the size asked for and the size reported do.
  DWORD n = static_cast<DWORD>(strlen(PrinterName()) + 1);
  if (!buffer || *size < n) {
    *size = n;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, PrinterName(), n);
  *size = n;
  return TRUE;
}

PF_END_C
