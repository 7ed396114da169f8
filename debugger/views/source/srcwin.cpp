// The source view's line markers (srcwin.h).
#include "srcwin.h"

#include "callwin.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"

namespace SrcWin {
char LineMarker(uint16_t module, uint16_t file, uint16_t line) {
  if (!dbg::ProgramLoaded || !module || !line) return ' ';
  // The call list is the selected thread's; its lines are the stop's only in the stopped thread.
  if (Threads::Selected() != Threads::Current()) return ' ';
  const uint16_t n = CallWin::CallOnLine(module, file, line);
  return n == 1 ? char(0x82) : n > 1 ? char(0x8B) : ' ';
}

char JavaLineMarker(bool stopped, bool positionFile, int32_t line, int32_t positionLine) {
  return stopped && positionFile && line > 0 && line == positionLine ? char(0x82) : ' ';
}
}  // namespace SrcWin
