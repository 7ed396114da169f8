// Test helpers: a fresh desktop per test, the probe program as a second process, raw protocol
// connections, and waiting for a service to end.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "pfi/deskproto.h"
#include "pftest.h"

namespace desktest {

// Each test gets its own desktop folder, so it starts (at most) its own service.
class DeskTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Points PF_DESKTOP elsewhere (a new service on next use).
  void UseDesktop(const std::string& folder);
  const std::string& desktop() const { return desktop_; }
  std::string socketPath() const;

  pftest::TempDir tmp_;
  std::string desktop_;
};

// Runs pfdesk_probe with `args` and answers its output lines.
std::vector<std::string> RunProbe(const std::vector<std::string>& args);
// Starts pfdesk_probe without waiting; FinishProbe collects its lines.
struct Probe {
  pid_t pid = -1;
  int out = -1;
};
Probe StartProbe(const std::vector<std::string>& args);
std::vector<std::string> FinishProbe(Probe p);

// Waits (up to timeoutMs) for a process that is not our child to end.
bool WaitForExit(pid_t pid, int timeoutMs);

// A connection that speaks the protocol by hand.
class RawConnection {
 public:
  explicit RawConnection(const std::string& socketPath);
  ~RawConnection();
  bool ok() const { return fd_ >= 0; }
  bool Send(const std::string& bytes);
  // Next frame, or false when the service closed the connection (or nothing came in time).
  bool Read(pf::desk::Frame& out, int timeoutMs = 5000);

 private:
  int fd_ = -1;
  std::string rx_;
};

}  // namespace desktest
