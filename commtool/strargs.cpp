// cStr::FormatArgs: texts built from a template and an argument list.
#include <cstring>

#include "args.h"
#include "dbgutil.h"
#include "str.h"

// Scans the template once, copying plain characters, turning %% into % and %0 to %9 into that
// argument, and dropping other pairs; building in out keeps a template taken from this string
// readable until the end.
void cStr::FormatArgs(const char* templ, const cArgs& args) {
  cStr out;
  if (!templ) templ = "";
  out.Reserve(static_cast<int>(strlen(templ)) + 20 * args.GetCount());
  for (const char* p = templ; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    char next = p[1];
    if (!next) {
      AssertionFailed("Template ends with %", "str", 900);
      break;
    }
    ++p;
    if (next == '%')
      out += '%';
    else if (next >= '0' && next <= '9')
      args.AppendText(out, next - '0', 0);
  }
  *this = out;
}
