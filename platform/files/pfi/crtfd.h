// The C runtime's descriptor table: small integers naming layer handles.
#pragma once

#include <windows.h>

namespace pf::files {

// Parses an fopen mode ("r", "w+b", "at", "rN"...) into CreateFileA terms; false for a bad mode.
struct StreamMode {
  DWORD access = 0;
  DWORD disposition = 0;
  bool append = false;
  bool deleteOnClose = false;
  const char* hostMode = "r";  // the direction the host stream buffers in
};
bool ParseStreamMode(const char* mode, StreamMode& out);

// Share mode for the _SH_* value of _sopen/_fsopen.
DWORD ShareOfShflag(int shflag);

}  // namespace pf::files
