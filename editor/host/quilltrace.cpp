// The editor library's trace of its start-up, shut-down and stand-in calls (see quilltrace.h).
#include "quilltrace.h"

#include <cstdarg>
#include <cstdio>

#include "atrium/standin.h"

void QuillTrace(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine("quill", line, false);
}
