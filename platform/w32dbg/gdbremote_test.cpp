// The remote protocol link against a stub of the test's own on a local socket: a stop reply of
// another thread that comes before a request's answer is kept for the next wait for a stop, the
// answers stay matched to their requests after it, and a request lost behind such a stop goes
// again.
#include "gdbremote.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pftest.h"

namespace {

// A stub that answers each request packet with the packets its script gives (in order), in
// no-ack mode from the first request on; requests not in the script get "E99".
class ScriptedStub {
 public:
  explicit ScriptedStub(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd_, 1) == 0;
  }
  ~ScriptedStub() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }
  // The replies to the n-th request (from 0).
  void answer(std::vector<std::string> replies) { script_.push_back(std::move(replies)); }
  void start() {
    thread_ = std::thread([this] { serve(); });
  }
  void join() { thread_.join(); }
  std::vector<std::string> requests;

 private:
  static std::string Packet(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char tail[4];
    snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
    return "$" + body + tail;
  }
  void serve() {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string buf;
    size_t n = 0;
    while (n < script_.size()) {
      const size_t start = buf.find('$'), hash = start == std::string::npos ? start : buf.find('#', start);
      if (hash == std::string::npos || buf.size() < hash + 3) {
        char tmp[512];
        const ssize_t got = ::recv(c, tmp, sizeof tmp, 0);
        if (got <= 0) break;
        buf.append(tmp, size_t(got));
        continue;
      }
      requests.push_back(buf.substr(start + 1, hash - start - 1));
      buf.erase(0, hash + 3);
      std::string out;
      for (const std::string& r : script_[n]) out += Packet(r);
      ++n;
      ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
    }
    ::close(c);
  }
  int fd_ = -1;
  bool bound_ = false;
  std::vector<std::vector<std::string>> script_;
  std::thread thread_;
};

TEST(GdbLink, StopRepliesOfOtherThreadsWaitForTheNextStopAndAnswersStayWithTheirRequests) {
  pftest::TempDir dir;
  const std::string path = dir.host("stub.sock");
  ScriptedStub stub(path);
  ASSERT_TRUE(stub.bound());
  stub.answer({"OK"});                                  // QStartNoAckMode
  stub.answer({"T05thread:01;"});                       // ?: a stop reply is its answer
  stub.answer({"T05thread:02;", "00112233"});           // g: thread 2 stops before the answer
  stub.answer({"T0bthread:03;", "OK"});                 // Z0: thread 3 stops too
  stub.answer({"OK", "deadbeef"});                      // m: a late OK of nothing asked is dropped
  stub.answer({"E01"});                                 // Hg: an error is an answer
  stub.answer({"W00"});                                 // c: the program ends after the queued stops
  stub.start();
  w32dbg::GdbLink link;
  ASSERT_TRUE(link.connect(path, 10000));
  std::string r;
  ASSERT_TRUE(link.request("QStartNoAckMode", r));
  EXPECT_EQ(r, "OK");
  link.noAck = true;
  ASSERT_TRUE(link.request("?", r));
  EXPECT_EQ(r, "T05thread:01;");
  EXPECT_FALSE(link.stopQueued());
  ASSERT_TRUE(link.request("g", r));
  EXPECT_EQ(r, "00112233");
  ASSERT_TRUE(link.request("Z0,401000,1", r));
  EXPECT_EQ(r, "OK");
  ASSERT_TRUE(link.request("m401000,4", r));
  EXPECT_EQ(r, "deadbeef");
  ASSERT_TRUE(link.request("Hg2", r));
  EXPECT_EQ(r, "E01");
  EXPECT_TRUE(link.stopQueued());
  // The stops come in the order the stub sent them, without waiting, then the link's own.
  ASSERT_TRUE(link.send("c"));
  ASSERT_TRUE(link.receive(r, 0));
  EXPECT_EQ(r, "T05thread:02;");
  ASSERT_TRUE(link.receive(r, 0));
  EXPECT_EQ(r, "T0bthread:03;");
  EXPECT_FALSE(link.stopQueued());
  ASSERT_TRUE(link.receive(r, 10000));
  EXPECT_EQ(r, "W00");
  stub.join();
  EXPECT_EQ(stub.requests, (std::vector<std::string>{"QStartNoAckMode", "?", "g", "Z0,401000,1", "m401000,4", "Hg2", "c"}));
}

// The stub loses a request when another thread stops on its way (qemu's user-mode stub runs its
// packet loop on each stopped thread), or answers it twice: the request goes again after the
// stop, and a query's answer marks where the duplicates end.
TEST(GdbLink, ARequestLostAfterAnotherThreadsStopGoesAgainAndItsDuplicatesAreDropped) {
  pftest::TempDir dir;
  const std::string path = dir.host("stub.sock");
  ScriptedStub stub(path);
  ASSERT_TRUE(stub.bound());
  stub.answer({"OK"});                        // QStartNoAckMode
  stub.answer({"T05thread:02;"});             // g: lost behind thread 2's stop
  stub.answer({"00112233", "00112233"});      // g again: answered twice
  stub.answer({"QC1"});                       // qC: the duplicates end here
  stub.answer({"aabbccdd"});                  // m: its own answer, not the duplicate
  stub.start();
  w32dbg::GdbLink link;
  ASSERT_TRUE(link.connect(path, 10000));
  std::string r;
  ASSERT_TRUE(link.request("QStartNoAckMode", r));
  link.noAck = true;
  ASSERT_TRUE(link.request("g", r, 20000));
  EXPECT_EQ(r, "00112233");
  ASSERT_TRUE(link.request("m401000,4", r));
  EXPECT_EQ(r, "aabbccdd");
  ASSERT_TRUE(link.receive(r, 0));
  EXPECT_EQ(r, "T05thread:02;");
  stub.join();
  EXPECT_EQ(stub.requests, (std::vector<std::string>{"QStartNoAckMode", "g", "g", "qC", "m401000,4"}));
}

TEST(GdbLink, StopRepliesAreTheirKindsOfPacket) {
  const std::map<std::string, bool> cases = {
      {"T05thread:02;", true}, {"S0b", true}, {"W00", true}, {"X09", true}, {"OK", false}, {"E01", false},
      {"00112233", false},     {"Text=0;Data=0;Bss=0", false}, {"T", false}, {"", false}, {"QC1", false},
  };
  for (const auto& [packet, stop] : cases) EXPECT_EQ(w32dbg::GdbLink::IsStopReply(packet), stop) << packet;
}

}  // namespace
