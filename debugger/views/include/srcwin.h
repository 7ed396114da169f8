// The source view's line markers: which marker a line of a source window carries while the
// program stands, from the call list of the stop.
#pragma once

#include <cstdint>

namespace SrcWin {
// The marker character of a line of a module's line-table file: 0x82 the line the program
// stopped at (the innermost call's), 0x8B the line of an outer call of the call chain, a blank
// otherwise (and while the views follow another thread than the one that stopped).
char LineMarker(uint16_t module, uint16_t file, uint16_t line);
// The same for a line of a Java source file: 0x82 on the line of the current Java position while
// the program stands (stopped, the file the position's), a blank otherwise.
char JavaLineMarker(bool stopped, bool positionFile, int32_t line, int32_t positionLine);
}  // namespace SrcWin
