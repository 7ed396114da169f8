// The local socket link between the agent and its front end (see remotelink.h).
#include "remotelink.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace outpost {

namespace {
// Carries window messages and debug packets between two processes over a Unix stream socket.
// FrontEndSocket makes a folder and listens in it, AgentLink::Connect checks that folder and
// connects, and both sides compare the peer's user with their own before a FrameChannel takes the
// descriptor. The agent hands out its link once the peer has named its window. From then on Pull
// sorts incoming frames into two queues, commands for Receive and posts for TakeProgramPost, so
// that reading for one keeps what belongs to the other.
constexpr size_t kHeader = 12;

// The kernel supplies the peer's user id, so the peer cannot state a false one; a failed query
// counts as a mismatch.
bool PeerIsMe(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Low byte first, whatever the host's order: 0x12345678 goes out as 78 56 34 12, and Le32 puts it
// together again.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

FrameChannel::~FrameChannel() {
  if (fd_ >= 0) close(fd_);
}

bool FrameChannel::Send(const Frame& f) {
  std::vector<uint8_t> out(kHeader);
  Put16(&out[0], f.msg);
  Put16(&out[2], f.window);
  Put32(&out[4], f.wParam);
  Put32(&out[8], f.lParam);
  if (f.hasPacket) {
    Packet p = f.packet;
    // The length on the wire comes from the data itself, so a caller need not set it; the receiver
    // relies on it to find the next frame.
    p.length = uint16_t(p.data.size());
    PutPacket(out, p);
    out.insert(out.end(), p.data.begin(), p.data.end());
  }
  size_t done = 0;
  while (done < out.size()) {
    // The stream may take part of the frame, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // a false return instead of a SIGPIPE that would end the process.
    ssize_t r = ::send(fd_, out.data() + done, out.size() - done, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += size_t(r);
  }
  return true;
}

bool FrameChannel::ReadAll(void* p, size_t n) {
  uint8_t* b = static_cast<uint8_t*>(p);
  while (n) {
    ssize_t r = ::recv(fd_, b, n, 0);
    if (r < 0 && errno == EINTR) continue;
    // A result of 0 means the peer closed the stream, so a frame cut off midway fails here too.
    if (r <= 0) return false;
    b += r;
    n -= size_t(r);
  }
  return true;
}

bool FrameChannel::Receive(Frame& f, int timeoutMs, bool& ended) {
  ended = false;
  pollfd pf{fd_, POLLIN, 0};
  // The time-out covers the wait for a frame to begin; once bytes are there, ReadAll blocks until
  // the whole frame has come.
  int r = ::poll(&pf, 1, timeoutMs);
  if (r == 0) return false;
  uint8_t h[kHeader];
  if (r < 0 || !ReadAll(h, sizeof h)) {
    ended = true;
    return false;
  }
  f = Frame{};
  f.msg = uint16_t(h[0] | h[1] << 8);
  f.window = uint16_t(h[2] | h[3] << 8);
  f.wParam = Le32(h + 4);
  f.lParam = Le32(h + 8);
  // The same message with lParam 0 has no packet behind it; that is the form Hello sends.
  if (f.msg == kRemotePacket && f.lParam != 0) {
    uint8_t pk[kPacketSize];
    if (!ReadAll(pk, sizeof pk) || !GetPacket(pk, sizeof pk, f.packet)) {
      ended = true;
      return false;
    }
    f.hasPacket = true;
    std::vector<uint8_t> data(f.packet.length);
    if (!data.empty() && !ReadAll(data.data(), data.size())) {
      ended = true;
      return false;
    }
    // Oversized data are dropped after they have been read, because bytes left in the stream would
    // be taken for the next header.
    if (data.size() > kMaxData)
      f.tooLong = true;
    else
      f.packet.data = std::move(data);
  }
  return true;
}

std::unique_ptr<AgentLink> AgentLink::Connect(const std::string& socketPath, std::string& error) {
  const size_t slash = socketPath.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : socketPath.substr(0, slash);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in place of the folder is refused. Mode 0700
  // passes; 0750 leaves 050 under the mask and fails.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    error = "the link's folder is not the user's own";
    return nullptr;
  }
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  // A path exactly as long as sun_path is refused as well, since the copy below includes the
  // terminating null.
  if (socketPath.size() >= sizeof sa.sun_path) {
    error = "the link's path is too long";
    return nullptr;
  }
  memcpy(sa.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (fd >= 0) close(fd);
    error = std::string("cannot reach the front end: ") + strerror(errno);
    return nullptr;
  }
  if (!PeerIsMe(fd)) {
    close(fd);
    error = "the front end runs as another user";
    return nullptr;
  }
  // The link owns the descriptor from here, so the failure return below closes it through the
  // channel's destructor.
  std::unique_ptr<AgentLink> link(new AgentLink(fd));
  // The front end names its window first.
  Frame f;
  bool ended = false;
  if (!link->channel_.Receive(f, 10000, ended) || f.msg != 0) {
    error = "the front end did not name its window";
    return nullptr;
  }
  link->frontEndWindow_ = f.wParam;
  return link;
}

bool AgentLink::Hello(uint32_t agentWindow) {
  Frame f;
  f.msg = kRemotePacket;
  f.wParam = agentWindow;
  return channel_.Send(f);
}

// True means that a frame was read, not that one was queued: a frame with neither a packet nor a
// window is dropped. A packet goes to the commands even if its frame names a window.
bool AgentLink::Pull(int timeoutMs, bool& ended) {
  Frame f;
  if (!channel_.Receive(f, timeoutMs, ended)) {
    if (ended) ended_ = true;
    return false;
  }
  if (f.msg == kRemotePacket && f.hasPacket)
    commands_.push_back(std::move(f));
  else if (f.window != 0)
    posts_.push_back(std::move(f));
  return true;
}

bool AgentLink::Receive(Packet& p, bool& tooLong, bool& ended, int timeoutMs) {
  ended = ended_;
  // At most one frame is read per call, so a program post arriving first gives false before the
  // time-out is up, with ended still false. Commands already queued are handed out even after the
  // link has ended.
  if (commands_.empty() && !ended_) Pull(timeoutMs, ended);
  if (commands_.empty()) {
    ended = ended_;
    return false;
  }
  p = std::move(commands_.front().packet);
  tooLong = commands_.front().tooLong;
  commands_.pop_front();
  return true;
}

bool AgentLink::Reply(const std::vector<uint8_t>& data) {
  Frame f;
  f.msg = kRemotePacket;
  f.lParam = 1;  // stands for the 16:16 pointer to the agent's packet
  // Must go together with a nonzero lParam: Send looks at this flag, but the receiving side
  // decides by lParam whether packet bytes follow.
  f.hasPacket = true;
  f.packet.command = 7;
  f.packet.data = data;
  return channel_.Send(f);
}

bool AgentLink::PostEnd() {
  Frame f;
  f.msg = kRemoteEnd;
  f.wParam = kEndWParam;
  f.lParam = kEndLParam;
  return channel_.Send(f);
}

bool AgentLink::TakeProgramPost(uint32_t& window, uint32_t& msg, uint32_t& wParam, uint32_t& lParam) {
  bool ended = false;
  // Takes in everything that has arrived without waiting; commands met on the way stay queued for
  // Receive.
  while (!ended_ && Pull(0, ended)) {
  }
  if (posts_.empty()) return false;
  const Frame& f = posts_.front();
  window = f.window;
  msg = f.msg;
  wParam = f.wParam;
  lParam = f.lParam;
  posts_.pop_front();
  return true;
}

FrontEndSocket::~FrontEndSocket() {
  if (fd_ >= 0) close(fd_);
  // The socket's file goes first because rmdir removes only an empty folder. Both names are empty
  // if Listen never got as far as making them.
  if (!path_.empty()) unlink(path_.c_str());
  if (!dir_.empty()) rmdir(dir_.c_str());
}

bool FrontEndSocket::Listen(std::string& error) {
  const char* tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/outpost.XXXXXX";
  if (!mkdtemp(templ.data())) {
    error = std::string("cannot make the link's folder: ") + strerror(errno);
    return false;
  }
  // Recorded at once, so the destructor removes the folder even if a later step fails.
  dir_ = templ;
  chmod(dir_.c_str(), 0700);
  path_ = dir_ + "/link";
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  if (path_.size() >= sizeof sa.sun_path) {
    error = "the link's path is too long";
    return false;
  }
  memcpy(sa.sun_path, path_.c_str(), path_.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd_, 1) != 0) {
    error = std::string("cannot open the link: ") + strerror(errno);
    return false;
  }
  return true;
}

std::unique_ptr<FrameChannel> FrontEndSocket::Accept(int timeoutMs, std::string& error) {
  pollfd pf{fd_, POLLIN, 0};
  if (::poll(&pf, 1, timeoutMs) <= 0) {
    error = "the agent did not connect";
    return nullptr;
  }
  int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) {
    error = std::string("cannot take the agent: ") + strerror(errno);
    return nullptr;
  }
  if (!PeerIsMe(c)) {
    close(c);
    error = "the agent runs as another user";
    return nullptr;
  }
  return std::make_unique<FrameChannel>(c);
}

}  // namespace outpost
