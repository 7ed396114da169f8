// The build server's translation of the file names of a client's job into names on this machine:
// relative names against the job's directory, the client's drives and shares through the network
// names of its mapping list (connected here on demand), and, for reading, the release directory's
// headers from this server's own installation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "netlib.h"

namespace farm {

// The server's drive connections: those that existed at its start and those it made.
class DriveConnections {
 public:
  explicit DriveConnections(netlib::NetworkLibraries& libs) : libs_(libs) {}
  ~DriveConnections() { DropOwn(); }
  DriveConnections(const DriveConnections&) = delete;
  DriveConnections& operator=(const DriveConnections&) = delete;

  // Lists the connections of C: to Z: that exist already (not the server's own).
  void ScanExisting();
  // The drive ("Y:") and the part of `network` it covers, found or made; empty when none can be had.
  bool FindOrMake(const std::string& network, const std::string& password, std::string& drive, std::string& covered);
  // Cancels (with force) every connection the server made.
  void DropOwn();

  struct Connection {
    std::string drive, network;
    bool own = false;
  };
  const std::vector<Connection>& List() const { return list_; }

 private:
  netlib::NetworkLibraries& libs_;
  std::vector<Connection> list_;
};

class TranslationTable {
 public:
  explicit TranslationTable(DriveConnections& connections) : connections_(connections) {}

  // A mapping of a client's local name to a network name (no password travels: connections are
  // made with this server's own rights).
  void AddMapping(const std::string& local, const std::string& network);
  // Reading headers under the release directory's INCLUDE and MFC\INCLUDE from `installPath`.
  void SetReleaseMapping(const std::string& releaseDir, const std::string& installPath);
  // The job's directory becomes its drive's current directory and its drive the current one.
  void SetJobDirectory(const std::string& directory);

  // The name on this server, or nothing when the name cannot be translated.
  std::optional<std::string> Translate(const std::string& name, const std::string& openMode);

  // Normalises a name: forward slashes to backslashes, trailing blanks and backslashes removed
  // (and leading blanks of network names).
  static std::string Normalise(std::string name, bool network = false);

 private:
  struct Mapping {
    std::string local, network, replacement;
    int depth = 0;
    bool connected = false;
  };
  std::optional<std::string> Absolute(const std::string& name) const;
  Mapping* Find(const std::string& name, bool unc, bool connectedOnly);

  DriveConnections& connections_;
  std::vector<Mapping> all_;        // deepest first, equal depths in arrival order
  std::vector<size_t> connected_;   // indexes into all_, in the order of first use
  std::string cwd_[27];             // A..Z and the UNC slot
  int current_ = -1;
  std::string releaseDir_, installPath_, releaseInclude_, releaseMfcInclude_;
};

}  // namespace farm
