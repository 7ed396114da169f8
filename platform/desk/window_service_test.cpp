// The desktop service's window requests, spoken by hand: handle ranges, the shared list of
// top-level windows, calls routed to a window's process and their answers, the clipboard's hold.
#include <windows.h>

#include <unistd.h>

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
      if (f.type >= desk::kFirstPush && f.type <= desk::kLastPush) {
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

uint32_t Self() { return static_cast<uint32_t>(getpid()); }

TEST_F(WindowService, RangesListsCallsAndAnswers) {
  Peer a(socketPath()), b(socketPath());
  ASSERT_TRUE(a.c->ok() && b.c->ok());
  // Window requests need the window channel first.
  EXPECT_EQ(Peer::Of(b.Ask(Kind::WinList, 0)).error, static_cast<uint32_t>(ERROR_INVALID_FUNCTION));
  ASSERT_EQ(Peer::Of(a.Ask(Kind::WinChannel, Self())).error, 0u);
  ASSERT_EQ(Peer::Of(b.Ask(Kind::WinChannel, Self())).error, 0u);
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
  EXPECT_EQ(r.U32(), Self());
  EXPECT_EQ(r.U32(), 7u);

  // A call goes to the window's process, and only that process's answer comes back.
  uint32_t callId = b.next++;
  b.c->Send(desk::EncodeFrame(static_cast<uint16_t>(Kind::WinCall), callId, desk::RequestBody(ra + 8, "body")));
  desk::Frame push;
  ASSERT_TRUE(a.c->Read(push));
  ASSERT_EQ(push.type, static_cast<uint16_t>(Kind::WinDeliver));
  desk::WireReader p(push.body);
  uint32_t delivery = p.U32();
  EXPECT_EQ(p.U32(), Self());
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

namespace {

// A peer may send the largest request a frame holds; what the service hands on or answers because
// of it must still be a frame its reader accepts, or that reader's connection breaks.
TEST_F(WindowService, FramesItSendsStayWithinTheLimit) {
  Peer a(socketPath()), b(socketPath());
  ASSERT_TRUE(a.c->ok() && b.c->ok());
  ASSERT_EQ(Peer::Of(a.Ask(Kind::WinChannel, Self())).error, 0u);
  ASSERT_EQ(Peer::Of(b.Ask(Kind::WinChannel, Self())).error, 0u);
  uint32_t ra = Peer::Of(a.Ask(Kind::WinRange, 0)).value;
  const std::string largest(desk::kMaxBody - 4, 'x');

  // A call too large to hand on is refused; the window's process never sees it.
  EXPECT_EQ(Peer::Of(b.Ask(Kind::WinCall, ra, largest)).error, static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(Peer::Of(a.Ask(Kind::WinList, 0)).error, 0u);
  EXPECT_TRUE(a.pushes.empty());

  // An answer too large for the caller reaches it as an error.
  uint32_t callId = b.next++;
  b.c->Send(desk::EncodeFrame(static_cast<uint16_t>(Kind::WinCall), callId, desk::RequestBody(ra, "q")));
  desk::Frame push;
  ASSERT_TRUE(a.c->Read(push));
  uint32_t delivery = desk::WireReader(push.body).U32();
  EXPECT_EQ(Peer::Of(a.Ask(Kind::WinAnswer, delivery, largest)).error, 0u);
  desk::Frame answer;
  ASSERT_TRUE(b.c->Read(answer));
  EXPECT_EQ(answer.id, callId);
  EXPECT_EQ(Peer::Of(answer).error, static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));

  // The clipboard never grows past what one ClipGet answer carries: neither put whole nor by
  // rendering a delayed format.
  ASSERT_EQ(Peer::Of(a.Ask(Kind::ClipOpen, 0)).error, 0u);
  auto state = [&](uint32_t flags, size_t size) {
    desk::WireWriter w;
    w.U32(ra).U32(1).U32(CF_TEXT).U32(flags).U32(static_cast<uint32_t>(size)).Bytes(std::string(size, 't'));
    return w.out;
  };
  EXPECT_EQ(Peer::Of(a.Ask(Kind::ClipPut, 0, state(0, desk::kMaxBody - 4 - 20))).error,
            static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));
  ASSERT_EQ(Peer::Of(a.Ask(Kind::ClipPut, 0, state(1, 0))).error, 0u);
  ASSERT_EQ(Peer::Of(a.Ask(Kind::ClipClose, 0)).error, 0u);
  EXPECT_EQ(Peer::Of(a.Ask(Kind::ClipRender, CF_TEXT, largest)).error, static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));
  desk::Frame got = b.Ask(Kind::ClipGet, 0);
  EXPECT_EQ(Peer::Of(got).error, 0u);
  EXPECT_LE(got.body.size(), desk::kMaxBody);
  EXPECT_EQ(Peer::Of(a.Ask(Kind::ClipRender, CF_TEXT, "small")).error, 0u);
  got = b.Ask(Kind::ClipGet, 0);
  desk::WireReader r(Peer::Of(got).text);
  r.U32();
  EXPECT_EQ(r.U32(), 1u);
  r.U32();
  EXPECT_EQ(r.U32(), 0u) << "rendered";
  EXPECT_EQ(r.Bytes(r.U32()), "small");
}

}  // namespace

namespace {

// A request too large for one frame fails in the caller; the process keeps its channel, and with
// it its windows in the shared list.
TEST_F(WindowService, ATooLargeRequestLeavesTheChannelAlone) {
  desk::Reply r;
  ASSERT_TRUE(desk::ChannelCall(static_cast<uint16_t>(Kind::WinRange), 0, {}, r));
  uint32_t hwnd = r.value;
  ASSERT_TRUE(desk::ChannelCall(static_cast<uint16_t>(Kind::WinAdd), hwnd, "1", r));
  ASSERT_EQ(r.error, 0u);
  std::string huge(desk::kMaxBody, 'x');
  SetLastError(0);
  EXPECT_FALSE(desk::ChannelCall(static_cast<uint16_t>(Kind::WinCall), hwnd, huge, r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_FALSE(desk::Call(static_cast<uint16_t>(Kind::AtomAdd), 0, huge, r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(desk::ChannelOpen());
  ASSERT_TRUE(desk::ChannelCall(static_cast<uint16_t>(Kind::WinList), 0, {}, r));
  EXPECT_EQ(r.value, 1u) << "the window is still listed";
}

}  // namespace

namespace {

// The process id other processes see as a window's owner and a message's sender is the one the
// kernel gives for the connection: a peer claiming another process's id gets no window channel.
TEST_F(WindowService, TheChannelsProcessIsTheKernels) {
  Peer a(socketPath()), b(socketPath());
  ASSERT_TRUE(a.c->ok() && b.c->ok());
  for (uint32_t claim : {static_cast<uint32_t>(getppid()), Self() + 1, 0u}) {
    SCOPED_TRACE(claim);
    EXPECT_EQ(Peer::Of(a.Ask(Kind::WinChannel, claim)).error, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Peer::Of(a.Ask(Kind::WinRange, 0)).error, static_cast<uint32_t>(ERROR_INVALID_FUNCTION));
  }
  // Refused, the connection may still open the channel under its own id.
  ASSERT_EQ(Peer::Of(a.Ask(Kind::WinChannel, Self())).error, 0u);
  ASSERT_EQ(Peer::Of(b.Ask(Kind::WinChannel, Self())).error, 0u);
  EXPECT_EQ(Peer::Of(a.Ask(Kind::WinChannel, Self())).error, static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
  uint32_t ra = Peer::Of(a.Ask(Kind::WinRange, 0)).value;
  uint32_t callId = b.next++;
  b.c->Send(desk::EncodeFrame(static_cast<uint16_t>(Kind::WinCall), callId, desk::RequestBody(ra, "q")));
  desk::Frame push;
  ASSERT_TRUE(a.c->Read(push));
  desk::WireReader p(push.body);
  p.U32();
  EXPECT_EQ(p.U32(), Self());  // the sender the window's process is told
}

// Hooks between programs: a watch on a thread reaches every window channel as the list of watched
// threads; an event for that thread goes to its watchers (never back to its sender) only when the
// thread is the sender's own; the watch's end empties the list.
TEST_F(WindowService, HookWatchesAndEvents) {
  Peer a(socketPath()), b(socketPath()), c(socketPath());
  for (Peer* p : {&a, &b, &c}) ASSERT_EQ(Peer::Of(p->Ask(Kind::WinChannel, Self())).error, 0u);
  const uint32_t tid = GetCurrentThreadId();  // a thread of this process, for b to speak for
  auto mask = [](uint32_t m) {
    desk::WireWriter w;
    w.U32(m);
    return w.out;
  };
  EXPECT_EQ(Peer::Of(a.Ask(Kind::HookWatch, 0, mask(8))).error, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(Peer::Of(a.Ask(Kind::HookWatch, tid, mask(1u << WH_GETMESSAGE))).error, 0u);
  b.Ask(Kind::WinList, 0);  // b's pushes so far
  auto lastOf = [](const Peer& p, Kind kind) -> const desk::Frame* {
    const desk::Frame* last = nullptr;
    for (const desk::Frame& f : p.pushes)
      if (f.type == static_cast<uint16_t>(kind)) last = &f;
    return last;
  };
  const desk::Frame* state = lastOf(b, Kind::HookState);
  ASSERT_NE(state, nullptr);
  desk::WireReader s(state->body);
  EXPECT_EQ(s.U32(), tid);
  EXPECT_EQ(s.U32(), 1u << WH_GETMESSAGE);
  EXPECT_EQ(s.at, state->body.size());

  desk::WireWriter event;
  event.U32(WH_GETMESSAGE).U32(1).U32(desk::kFirstRangedHandle).U32(WM_COMMAND).U64(5).U64(6).U32(0).U32(0).U32(0);
  b.Ask(Kind::HookEvent, tid, event.out);
  b.Ask(Kind::HookEvent, 1, event.out);  // not a thread of b's process
  a.Ask(Kind::HookEvent, tid, event.out);  // the watcher's own event is not handed back
  a.Ask(Kind::WinList, 0);
  c.Ask(Kind::WinList, 0);
  std::vector<const desk::Frame*> delivered;
  for (const desk::Frame& f : a.pushes)
    if (f.type == static_cast<uint16_t>(Kind::HookDeliver)) delivered.push_back(&f);
  ASSERT_EQ(delivered.size(), 1u);
  desk::WireReader d(delivered[0]->body);
  EXPECT_EQ(d.U32(), Self());
  EXPECT_EQ(d.U32(), tid);
  EXPECT_EQ(std::string(d.Rest()), event.out);
  EXPECT_EQ(lastOf(c, Kind::HookDeliver), nullptr);  // c watches nothing

  ASSERT_EQ(Peer::Of(a.Ask(Kind::HookWatch, tid, mask(0))).error, 0u);
  c.Ask(Kind::WinList, 0);
  state = lastOf(c, Kind::HookState);
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->body.empty());

  // A watcher that goes takes its watches along.
  {
    Peer d(socketPath());
    ASSERT_EQ(Peer::Of(d.Ask(Kind::WinChannel, Self())).error, 0u);
    ASSERT_EQ(Peer::Of(d.Ask(Kind::HookWatch, tid, mask(1u << WH_CALLWNDPROC))).error, 0u);
    c.Ask(Kind::WinList, 0);
    state = lastOf(c, Kind::HookState);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->body.size(), 8u);
  }
  // The service sees the connection end before c's next request only by chance: ask until it has.
  for (int i = 0; i < 1000 && lastOf(c, Kind::HookState)->body.size() != 0; ++i) c.Ask(Kind::WinList, 0);
  EXPECT_TRUE(lastOf(c, Kind::HookState)->body.empty());
}

}  // namespace
