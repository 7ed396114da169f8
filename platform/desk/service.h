// The desktop service: one per desktop folder, serving every process of the user over its socket.
//
// Life: started by the first client that finds no service; takes the service lock (so a second
// service of the same desktop gives up), binds the socket with owner-only rights, tells its starter
// it is ready, and exits by itself once no client has been connected for the idle period. Its
// tables live in its memory only: when it exits, every atom and registered name goes with it, which
// is harmless because it exits only when no process of the desktop is connected to name them.
//
// Leftovers: as on the platform, atoms stay when the process that added them exits (the sender of
// an atom message deletes it; a tool that dies first leaves it behind). Nothing is tracked per
// client; the table is bounded by the 16384 numbers of the string range (at most about 4 MB of
// names), a full table refuses adds with ERROR_NOT_ENOUGH_MEMORY, and the idle exit empties it.
//
// Peers: every connection's user id is checked (SO_PEERCRED); another user's connection gets a
// Refused frame and is closed.
#pragma once

#include <string>

namespace pf::desk {

struct ServiceOptions {
  std::string desktopDir;
  std::string socketPath;
  int idleMs = 10000;
  int readyFd = -1;  // written to ("1") and closed once the socket listens
};

// Runs the service until it has been idle for the idle period or is asked to stop (SIGTERM,
// SIGINT). Answers the process's exit code: 0 after a normal end, 3 when another service holds the
// desktop, 2 when the desktop folder or socket cannot be set up.
int RunService(const ServiceOptions& options);

}  // namespace pf::desk
