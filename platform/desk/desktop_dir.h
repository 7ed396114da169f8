// Where a desktop lives on the host: its private folder, its socket and its lock files. Shared by
// the client library and the service so that both apply the same checks.
#pragma once

#include <windows.h>

#include <string>

namespace pf::desk {

// Creates `path` (its parent must exist) with owner-only rights, or checks an existing one: it must
// be a real folder (not a symbolic link) owned by this user with no rights for group or others.
// Answers 0, ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED.
DWORD EnsurePrivateDir(const std::string& path);

// The socket of the desktop whose folder is `desktopDir`. Socket addresses hold at most 107 bytes,
// so when "<desktopDir>/socket" is longer the socket goes to a private folder
// "/tmp/pfdesk-<uid>-<hash of desktopDir>" (created and checked like the desktop folder).
// Answers 0 or the error of EnsurePrivateDir.
DWORD SocketPathFor(const std::string& desktopDir, std::string& socketPath);

// The service holds this lock for its whole life: at most one service per desktop.
std::string ServiceLockPath(const std::string& desktopDir);
// Clients starting a service hold this one, so concurrent first clients start only one.
std::string StartLockPath(const std::string& desktopDir);
// The service's diagnostics (refused peers, start failures).
std::string ServiceLogPath(const std::string& desktopDir);

}  // namespace pf::desk
