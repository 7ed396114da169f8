// Where the layer keeps its per-user state on the host, and the settings read from the environment.
//   PF_HOME    folder of the layer's per-user state (default: $HOME/.pfwin); holds the drive table
//              file "drives", the Windows directory "windows" (with "windows/system"), the registry
//              hives "registry/" and the desktop service's folder.
//   PF_DRIVES  drive table overriding the file: "C=/;D=/srv/data;N=\\BOX\SRC;\\BOX\SRC=/mnt/src"
//              (drives, drives that are network connections, connections; see paths.h).
//   PF_WINDIR  host folder of the Windows directory (default: $PF_HOME/windows).
//   PF_WINVER  platform identity: NT (default), 95, Win32s31, Win32sWfW.
//   PF_COMPUTERNAME  the computer name (default: the host name, upper case, at most 15 characters).
//   PF_DEBUG_OUTPUT  "stderr" also copies OutputDebugStringA text to the standard error.
#pragma once

#include <windows.h>

#include <string>

namespace pf {

// Host folder of the layer's per-user state, created on first use with owner-only rights.
PFAPI const std::string& HomeDir();
// Host folder of the Windows directory (created on first use, with its "system" folder).
PFAPI std::string WindowsDirHost();
// Reads an environment setting; empty when unset.
PFAPI std::string Setting(const char* name);
// The whole of a small host file (a setting file, a /proc file) without the stream library's
// set-up; false (and `text` empty or partial) when it cannot be opened or read.
PFAPI bool ReadHostFile(const std::string& path, std::string& text);
// Forgets cached settings so that a test can change PF_* variables and start over.
PFAPI void ResetConfigForTests();

}  // namespace pf
