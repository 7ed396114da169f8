// Windows paths over the host file system: the drive table, per-drive current directories, UNC
// connections, case-insensitive lookup and the reverse mapping. No code outside the platform layer
// turns a Windows path into a host path; every layer function that takes a path goes through here.
//
// Rules:
//  - Drives come from the drive table (see config.h): "X=/folder" for a local drive,
//    "X=\\SERVER\SHARE" for a drive that is a network connection, "\\SERVER\SHARE=/folder" for a
//    connection; by default C: maps the host root "/".
//  - Both '\' and '/' separate; "X:rel" is relative to drive X's current directory, "\rel" to the
//    current drive's root; "." and ".." fold; trailing dots and blanks of a component are dropped.
//  - "\\server\share\rest" names a connection from the connection table.
//  - Every existing component is looked up by exact name first, then without regard to case
//    (ASCII and Windows-1252 letters); components that do not exist keep the case given. A folder
//    searched more than once is read into a listing kept while the folder's time is unchanged and
//    was read more than one time step (the file system's) after that time; the layer's own
//    changes are followed in the listing (BeginFolderChange below), anyone else's make it read again.
//  - Texts are Windows-1252 at the API and UTF-8 on the host.
//  - "NUL" (any case, any extension, in any folder) is the null device.
#pragma once

#include <sys/stat.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "pfi/cp1252.h"

namespace pf {

// Full Windows path for `in` (as GetFullPathNameA), or an error code (ERROR_INVALID_NAME,
// ERROR_FILENAME_EXCED_RANGE for more than MAX_PATH-1 characters, ERROR_INVALID_DRIVE,
// ERROR_BAD_NETPATH).
PFAPI DWORD FullWindowsPath(std::string_view in, std::string& out);

struct HostPath {
  std::string host;     // host path (UTF-8), existing components in their host case
  bool exists = false;  // the whole path exists on the host
  bool parentExists = false;  // every component but the last exists (and is a directory)
  bool isDevice = false;  // the null device
  std::string windows;  // the full Windows path the host path was made from
  // The status of `host` as the look-up read it, when it is not a symbolic link (so it is what
  // stat() gives): callers about to stat the path anyway may take this instead.
  bool statKnown = false;
  struct stat st {};
};

// Maps a Windows path (relative or full) to the host. Answers 0 or an error code as above, and
// ERROR_PATH_NOT_FOUND when a middle component is missing (out.host is then still filled in).
PFAPI DWORD ToHost(std::string_view winPath, HostPath& out);
// The host path of a Windows path whose components all exist with the case given, made without
// looking at the host (exists, parentExists and statKnown stay false but for the null device):
// for a caller that tries the name at once and falls back to ToHost when it is not there. The
// same errors as ToHost for a path that cannot be mapped at all.
PFAPI DWORD ToHostAsGiven(std::string_view winPath, HostPath& out);
// Whether `name` maps to the host as one component, unchanged but for its text's code: not empty,
// no separator, not "." or "..", no trailing dot or blank, no character a name cannot hold, and not
// the null device. Joined to a folder's full path, such a name gives the host path of the folder's
// host path joined with the name.
PFAPI bool IsPlainComponent(std::string_view name);
// Convenience form: the host path, or empty with the error code set by SetLastError.
PFAPI std::string ToHostOrEmpty(std::string_view winPath);

// A change this process makes to one entry of a host folder (a file or folder made, removed or
// renamed), told to the folder listings kept for lookups without case so that they follow it
// instead of reading the folder again. Begun just before the change, ended just after it; a listing
// is kept only when it was current when the change began and nothing else changed the folder.
struct FolderChange {
  std::string dir, name;
  bool tracked = false;
  long long dev = 0, ino = 0, mtimeSec = 0, mtimeNsec = 0;
};
PFAPI FolderChange BeginFolderChange(const std::string& hostPath);
// `present`: the entry is there after the change; `type` its kind as readdir gives it (DT_REG,
// DT_DIR, or DT_UNKNOWN when the caller cannot tell).
PFAPI void EndFolderChange(const FolderChange& change, bool present, unsigned char type);
// A rename within the folder of `change`: its name became `newName` when `moved`.
PFAPI void EndFolderMove(const FolderChange& change, bool moved, const std::string& newName, unsigned char type);

// The Windows form of a host path (the drive whose folder is the longest prefix; by default C:).
PFAPI std::string ToWindows(std::string_view hostPath);

// Drive table. Letters are 'A'..'Z'; an empty folder removes the drive.
PFAPI void SetDrive(char letter, const std::string& hostFolder);
PFAPI std::string DriveFolder(char letter);  // empty when the drive is not mapped (or not connected)
// A drive that is a network connection ("N:" for "\\SERVER\SHARE"): its folder is the connection's.
PFAPI void SetRemoteDrive(char letter, const std::string& uncName);
PFAPI std::string DriveRemoteName(char letter);  // empty for a local drive
PFAPI DWORD DriveMask();                      // bit 0 = A:
// UNC connection table: "\\server\share" to a host folder (server and share compared without case).
PFAPI void SetConnection(const std::string& server, const std::string& share, const std::string& hostFolder);
PFAPI std::string ConnectionFolder(const std::string& server, const std::string& share);

// Current drive and per-drive current directories (full Windows paths without trailing '\' except
// at a root). Setting the current directory also changes the host process's directory.
PFAPI DWORD SetCurrentDir(std::string_view winPath);
PFAPI std::string CurrentDir();
PFAPI std::string CurrentDirOfDrive(char letter);

// Host file names for a module's Windows name, in the order to try them (see module.h for the rule):
// "conch.DLL" gives "conch.so" then "libconch.so"; "sprout.EXE" gives "sprout". `program` says how
// to read a name without extension. A name with a host extension (".so") is kept as it is.
PFAPI std::vector<std::string> ModuleHostNames(std::string_view winBaseName, bool program);

// Reloads the drive table from the settings and resets current directories to the host's.
PFAPI void ResetPathsForTests();

}  // namespace pf
