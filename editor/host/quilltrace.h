// The editor library's trace of its start-up, shut-down and calls into stand-in components: one
// line per event, in the stand-ins' shared record (the file ATRIUM_STANDIN_LOG names, which the
// test host `quill-host` turns into its transcript).
#pragma once

#include <cstdint>

void QuillTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
