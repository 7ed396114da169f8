// The link between the agent and its front end: a local socket in a folder only its owner can
// enter, the peer's user checked on both ends. Each message is a frame: the window message (16
// bits), the window it is posted to (16 bits; 0 for the peer itself), wParam and lParam (32 bits
// each); a WM_REMOTE_PACKET frame with a packet (lParam not 0) carries the 16-byte packet and its
// data bytes after it, inline (no pointer travels). The front end's first frame, message 0, names
// its window in wParam.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "remoteagent.h"

namespace outpost {

struct Frame {
  uint16_t msg = 0;
  uint16_t window = 0;
  uint32_t wParam = 0, lParam = 0;
  bool hasPacket = false;
  Packet packet;       // with its data
  bool tooLong = false;  // the data exceeded kMaxData and were dropped
};

// One end of the link (blocking frames, with a time-out for the next one).
class FrameChannel {
 public:
  explicit FrameChannel(int fd) : fd_(fd) {}
  ~FrameChannel();
  FrameChannel(const FrameChannel&) = delete;
  FrameChannel& operator=(const FrameChannel&) = delete;
  bool Send(const Frame& f);
  // False on time-out (ended stays false) or when the link ended.
  bool Receive(Frame& f, int timeoutMs, bool& ended);

 private:
  bool ReadAll(void* p, size_t n);
  int fd_;
};

// The agent's end: connects to the socket the front end made; refuses a folder that others can
// enter or a peer of another user.
class AgentLink final : public FrontEndLink {
 public:
  static std::unique_ptr<AgentLink> Connect(const std::string& socketPath, std::string& error);
  bool IsFrontEndWindow(uint32_t handle) override { return handle != 0 && handle == frontEndWindow_; }
  bool Hello(uint32_t agentWindow) override;
  bool Receive(Packet& p, bool& tooLong, bool& ended, int timeoutMs) override;
  bool Reply(const std::vector<uint8_t>& data) override;
  bool PostEnd() override;
  bool TakeProgramPost(uint32_t& window, uint32_t& msg, uint32_t& wParam, uint32_t& lParam) override;

 private:
  explicit AgentLink(int fd) : channel_(fd) {}
  bool Pull(int timeoutMs, bool& ended);
  FrameChannel channel_;
  uint32_t frontEndWindow_ = 0;
  std::deque<Frame> commands_, posts_;
  bool ended_ = false;
};

// The front end's end: makes the owner-only folder and its socket, and takes the one agent.
class FrontEndSocket {
 public:
  ~FrontEndSocket();
  bool Listen(std::string& error);
  const std::string& path() const { return path_; }
  std::unique_ptr<FrameChannel> Accept(int timeoutMs, std::string& error);

 private:
  std::string dir_, path_;
  int fd_ = -1;
};

}  // namespace outpost
