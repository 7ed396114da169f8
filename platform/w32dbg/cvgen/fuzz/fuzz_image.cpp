// Fuzz target: cvgen's readers over any bytes as a linked image: the PE headers, sections and COFF
// symbols, the DWARF it converts (information, abbreviations, strings, lines) and the CodeView
// it builds and embeds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cvgen.h"
#include "pefile.h"

int PfFuzzCvgenImage(const uint8_t* data, size_t size) {
  cvtool::PeFile pe;
  std::string err;
  if (pe.loadBytes(std::vector<uint8_t>(data, data + size), "fuzz.exe").ok()) cvtool::CvConvert(pe, "fuzz.exe", err);
  return 0;
}
