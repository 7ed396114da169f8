// Inside the printing library: the printer's set-up, page geometry and page pictures.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/gdi_internal.h"

namespace pf::print {

// What a printer DC prints with: from the defaults and the caller's DEVMODEA.
struct Setup {
  int dpi = 300;
  int paper = DMPAPER_LETTER;
  int orientation = DMORIENT_PORTRAIT;
  int copies = 1;
};

// The defaults (layer settings PF_PRINT_PAPER, PF_PRINT_DPI).
Setup DefaultSetup();
// Takes the fields a DEVMODEA sets (its dmSize and dmFields say which it holds); false for a block
// that is too short to be one.
bool ApplyDevMode(Setup& setup, const DEVMODEA* dm);
void FillDevMode(const Setup& setup, DEVMODEA& out);
// True for a device (or driver) name that means the layer's printer.
bool IsOurPrinter(LPCSTR driver, LPCSTR device);

struct Geometry {
  int physWidth = 0, physHeight = 0;  // the sheet
  int offsetX = 0, offsetY = 0;       // the printable area's corner on the sheet
  int width = 0, height = 0;          // the printable area
};
Geometry GeometryOf(const Setup& setup);

// The PNG bytes of a page. `progress` is asked now and then whether to go on (false: stop, and
// the answer is empty).
std::vector<uint8_t> PagePng(const pf::gdi::Surface& sheet, const std::function<bool()>& progress);

// A document name reduced to a safe folder name part.
std::string SafeName(LPCSTR docName);

}  // namespace pf::print
