// Test helpers for the platform layer and the system: temporary host trees and their Windows names.
#pragma once

#include <windows.h>

#include <string>

namespace pftest {

// A fresh host folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& host() const { return host_; }
  // Host path of a name inside the folder ("a/b.txt").
  std::string host(const std::string& rel) const { return host_ + "/" + rel; }
  // Windows form of the folder, or of a name inside it ("a\\b.txt").
  std::string win(const std::string& rel = "") const;

  // Writes a file (creating folders on the way); answers its host path.
  std::string write(const std::string& rel, const std::string& content) const;
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  void mkdir(const std::string& rel) const;

 private:
  std::string host_;
};

// Host folder of this test program's private layer home ($PF_HOME).
const std::string& LayerHome();

// Path of the running test program's folder (where built modules and helper programs are).
std::string ProgramDir();

// Compares a transcript with the kept one at goldenPath line by line and fails the running test at
// the first difference, showing both lines and the whole transcript. With PF_UPDATE_GOLDEN=1 in the
// environment the transcript is kept as the new golden instead.
void ExpectGolden(const std::string& got, const std::string& goldenPath);

}  // namespace pftest
