// Stand-in for the debugger views' tables and window set-ups (dbgviews_standin.h).
// The command-name table holds the entries whose texts are known so far; the others are empty.
#include "dbgviews_standin.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace DbgText {
namespace {
// Looks up a text by number in a small constant table and copies it, cut to fit, into the caller's
// buffer; the window set-up procedures after it do nothing.
struct DvEntry {
  int n;
  const char* text;
};
const DvEntry kDvNames[] = {
    {82, "BSsource, entry "},
    {83, "BSassembly, entry "},
    {84, "BBclear breakpoint, entry "},
    {85, "BBclear all breakpoints"},
    {112, "-- address: "},
    {113, "-- error: "},
    {114, "-- note: "},
    {144, "BBset breakpoint at "},
    {145, "BBset breakpoint, IO port "},
    {146, "BBset breakpoint, INT "},
    {181, "BBenable breakpoint, entry "},
    {182, "BBdisable breakpoint, entry "},
    {183, "BBset quick breakpoint at "},
};
}  // namespace

void GetCommandName(int n, int high, char* dest) {
  // A negative bound must stop here, because the casts to size_t below would turn it into a huge
  // length.
  if (!dest || high < 0) return;
  const char* text = "";
  for (const auto& e : kDvNames)
    if (e.n == n) text = e.text;
  // At most 30 characters are copied, fewer if dest is smaller: number 84 with high 9 gives the
  // ten characters "BBclear br".
  size_t len = std::min<size_t>(strlen(text), std::min<size_t>(30, size_t(high) + 1));
  memcpy(dest, text, len);
  // When the text fills dest up to index high, no terminator is written, so callers must then rely
  // on the length.
  if (len <= size_t(high)) dest[len] = 0;
}
}  // namespace DbgText


namespace CallWin { void Setup(void*) {} }
namespace DataWin { void Setup(void*) {} }
namespace WatchWin { void Setup(void*) {} }
namespace ModWin { void Setup(void*) {} }
namespace AsmWin { void Setup(void*) {} }
namespace ProcWin { void Setup(void*) {} }
namespace MemWin { void Setup(void*) {} }
namespace ThreadWin { void Setup(void*) {} }
namespace SrcWin { void Setup(void*) {} }
namespace TraceWin { void Setup(void*) {} }
namespace RegWin { void Setup(void*) {} }
