// The converter: CodeView 4 (NB09) made from the DWARF of a linked PE32 image, embedded in it.
#pragma once

#include <string>
#include <vector>

#include "pefile.h"

namespace cvtool {

// Adds the CodeView information to the image in memory; false with the reason (naming `name`)
// when the image already has it, has no DWARF, or its DWARF or headers cannot be read. The
// variables whose place CodeView cannot hold (a location list, an expression longer than one
// register, frame or address operation) go into `unconverted` as "procedure::variable".
bool CvConvert(PeFile& pe, const std::string& name, std::string& err,
               std::vector<std::string>* unconverted = nullptr);

}  // namespace cvtool
