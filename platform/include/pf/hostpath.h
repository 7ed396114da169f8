// Names of files for the host's own programs (a host compiler a build tool starts, for instance):
// the host file a Windows path names, and the Windows name of a host file. Everything else in the
// system names files by their Windows paths only.
#pragma once

#include <string>
#include <string_view>

#include "pf/base.h"

namespace pf {

// The host path of the file or folder `winPath` names (relative names against the current
// directory; existing components found without regard to case). Empty when the path cannot be
// mapped (a bad name, an unknown drive, a share that is not connected).
PFAPI std::string HostFileName(std::string_view winPath);

// The full Windows name of the host path `hostPath` (the drive whose folder holds it).
PFAPI std::string WindowsFileName(std::string_view hostPath);

// Host programs. The first executable NAME in the absolute folders of the host's program search
// path ($PATH; /usr/local/bin, /usr/bin and /bin when it is empty or a Windows list): the current
// folder and relative entries never count. The file `except` (such as the calling program) is
// passed over; empty when there is none.
PFAPI std::string FindHostProgram(std::string_view name, const std::string& except = "");
// A tool of the installed JDK: $JAVA_HOME/bin/NAME when it is executable, else as above.
PFAPI std::string FindJdkTool(std::string_view name, const std::string& except = "");
// The clean environment block a JDK tool is started with (for CreateProcessA): English messages in
// UTF-8, the host's usual program folders, and JAVA_HOME when it is set; NULs between the
// entries and two at the end.
PFAPI std::string JdkToolEnvironment();
// A ";"-separated list of Windows paths (relative ones against the current directory; an entry
// starting with "/" is a host path already) as a host list separated by ":"; an entry that names
// no host file stays as it is.
PFAPI std::string HostPathList(std::string_view list);

}  // namespace pf
