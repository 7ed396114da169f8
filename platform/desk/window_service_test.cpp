// The desktop service's window requests, spoken by hand: handle ranges, the shared list of
// top-level windows, calls routed to a window's process and their answers, the clipboard's hold.
#include <windows.h>

#include <memory>
#include <string>

#include "deskfixture.h"
#include "pfi/desk.h"

namespace {

namespace desk = pf::desk;
using desk::Kind;

class WindowService : public desktest::DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    ASSERT_NE(desk::ServicePid(), 0u);  // starts the service
  }
};

struct Peer {
  explicit Peer(const std::string& socket) : c(std::make_unique<desktest::RawConnection>(socket)) {}
  // Sends a request and reads frames up to its answer (pushes on the way are kept).
  desk::Frame Ask(Kind kind, uint32_t value, const std::string& text = {}) {
    uint32_t id = next++;
    c->Send(desk::EncodeFrame(static_cast<uint16_t>(kind), id, desk::RequestBody(value, text)));
    desk::Frame f;
    while (c->Read(f)) {
      if (f.type == static_cast<uint16_t>(Kind::WinDeliver)) {
        pushes.push_back(f);
        continue;
      }
      if (f.id == id) return f;
    }
    ADD_FAILURE() << "no answer to " << static_cast<int>(kind);
    return {};
  }
  static desk::Answer Of(const desk::Frame& f) { return desk::ParseAnswer(f.body).value_or(desk::Answer{}); }
  std::unique_ptr<desktest::RawConnection> c;
  uint32_t next = 1;
  std::vector<desk::Frame> pushes;
};

TEST_F(WindowService, RangesListsCallsAndAnswers) {
  Peer a(socketPath()), b(socketPath());
  ASSERT_TRUE(a.c->ok() && b.c->ok());
  // Window requests need the window channel first.
  EXPECT_EQ(Peer::Of(b.Ask(Kind::WinList, 0)).error, static_cast<uint32_t>(ERROR_INVALID_FUNCTION));
  ASSERT_EQ(Peer::Of(a.Ask(Kind::WinChannel, 111)).error, 0u);
  ASSERT_EQ(Peer::Of(b.Ask(Kind::WinChannel, 222)).error, 0u);
  uint32_t ra = Peer::Of(a.Ask(Kind::WinRange, 0)).value;
  uint32_t rb = Peer::Of(b.Ask(Kind::WinRange, 0)).value;
  EXPECT_GE(ra, desk::kFirstRangedHandle);
  EXPECT_GE(rb > ra ? rb - ra : ra - rb, desk::kWindowRange * 4);  // ranges never overlap
  // Only the owner of a handle's range lists it.
  EXPECT_EQ(Peer::Of(b.Ask(Kind::WinAdd, ra, "7")).error, static_cast<uint32_t>(ERROR_INVALID_WINDOW_HANDLE));
  ASSERT_EQ(Peer::Of(a.Ask(Kind::WinAdd, ra, "7")).error, 0u);
  desk::Frame list = b.Ask(Kind::WinList, 0);
  desk::WireReader r(Peer::Of(list).text);
  EXPECT_EQ(r.U32(), ra);
  EXPECT_EQ(r.U32(), 111u);
  EXPECT_EQ(r.U32(), 7u);

  // A call goes to the window's process, and only that process's answer comes back.
  uint32_t callId = b.next++;
  b.c->Send(desk::EncodeFrame(static_cast<uint16_t>(Kind::WinCall), callId, desk::RequestBody(ra + 8, "body")));
  desk::Frame push;
  ASSERT_TRUE(a.c->Read(push));
  ASSERT_EQ(push.type, static_cast<uint16_t>(Kind::WinDeliver));
  desk::WireReader p(push.body);
  uint32_t delivery = p.U32();
  EXPECT_EQ(p.U32(), 222u);
  EXPECT_EQ(p.U32(), ra + 8);
  EXPECT_EQ(p.Rest(), "body");
  b.Ask(Kind::WinAnswer, delivery, "forged");  // not the process asked: ignored
  a.Ask(Kind::WinAnswer, delivery, "answer");
  desk::Frame answer;
  ASSERT_TRUE(b.c->Read(answer));
  EXPECT_EQ(answer.id, callId);
  EXPECT_EQ(Peer::Of(answer).text, "answer");

  // The clipboard is held by one process at a time.
  ASSERT_EQ(Peer::Of(a.Ask(Kind::ClipOpen, 0)).error, 0u);
  EXPECT_EQ(Peer::Of(b.Ask(Kind::ClipOpen, 0)).error, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Peer::Of(b.Ask(Kind::ClipPut, 0, std::string(8, '\0'))).error, static_cast<uint32_t>(ERROR_CLIPBOARD_NOT_OPEN));

  // A call under way when the window's process goes is answered for it; its windows, range and
  // clipboard hold go too.
  callId = b.next++;
  b.c->Send(desk::EncodeFrame(static_cast<uint16_t>(Kind::WinCall), callId, desk::RequestBody(ra, "late")));
  ASSERT_TRUE(a.c->Read(push));
  a.c.reset();
  ASSERT_TRUE(b.c->Read(answer));
  EXPECT_EQ(answer.id, callId);
  EXPECT_EQ(Peer::Of(answer).error, static_cast<uint32_t>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(Peer::Of(b.Ask(Kind::WinList, 0)).value, 0u);
  EXPECT_EQ(Peer::Of(b.Ask(Kind::WinCall, ra)).error, static_cast<uint32_t>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(Peer::Of(b.Ask(Kind::ClipOpen, 0)).error, 0u);
}

}  // namespace
