// Framing of the desktop protocol, and a live service faced with peers that do not follow it.
#include <windows.h>

#include <string>

#include "deskfixture.h"
#include "pfi/desk.h"
#include "pfi/deskproto.h"

namespace {

namespace desk = pf::desk;

TEST(DeskFraming, CutsFramesAsTheyArrive) {
  std::string a = desk::EncodeFrame(0x0010, 7, desk::RequestBody(0, "alpha"));
  std::string b = desk::EncodeFrame(0x8010, 8, desk::AnswerBody(2, 0xC001, ""));
  ASSERT_EQ(a.size(), desk::kHeaderSize + 4 + 5);
  std::string stream = a + b;
  std::string buffer;
  desk::Frame f;
  // One byte at a time: nothing until a frame is complete.
  size_t cut = 0;
  for (char c : stream) {
    buffer.push_back(c);
    desk::Cut r = desk::CutFrame(buffer, f);
    ASSERT_NE(r, desk::Cut::Bad);
    if (r == desk::Cut::Frame) {
      ++cut;
      if (cut == 1) {
        EXPECT_EQ(f.type, 0x0010);
        EXPECT_EQ(f.id, 7u);
        auto req = desk::ParseRequest(f.body);
        ASSERT_TRUE(req);
        EXPECT_EQ(req->text, "alpha");
      } else {
        EXPECT_EQ(f.type, 0x8010);
        auto ans = desk::ParseAnswer(f.body);
        ASSERT_TRUE(ans);
        EXPECT_EQ(ans->error, 2u);
        EXPECT_EQ(ans->value, 0xC001u);
      }
    }
  }
  EXPECT_EQ(cut, 2u);
  EXPECT_TRUE(buffer.empty());
  // Bodies too short for their fixed fields.
  EXPECT_FALSE(desk::ParseRequest("abc"));
  EXPECT_FALSE(desk::ParseAnswer("1234567"));
}

TEST(DeskFraming, RefusesHeadersThatAreNotOurs) {
  std::string huge = desk::EncodeFrame(0x0010, 1, "");
  huge[8] = huge[9] = huge[10] = huge[11] = '\xff';  // body length 4 GiB - 1
  std::string flagged = desk::EncodeFrame(0x0010, 1, "", 0x0001);
  for (std::string* s : {&huge, &flagged}) {
    desk::Frame f;
    EXPECT_EQ(desk::CutFrame(*s, f), desk::Cut::Bad);
  }
}

class DeskPeers : public desktest::DeskTest {};

// The service reads every peer's bytes as untrusted: bad frames end that peer only.
TEST_F(DeskPeers, BadRequestsGetErrorsOrAClosedConnection) {
  ASSERT_NE(desk::ServicePid(), 0u);  // started, and our connection keeps it alive
  struct Case {
    const char* what;
    std::string frame;
    DWORD error;  // expected answer error; ~0 = the service closes the connection
  } cases[] = {
      {"name with a zero byte", desk::EncodeFrame(0x0010, 1, desk::RequestBody(0, std::string("a\0b", 3))),
       ERROR_INVALID_NAME},
      {"name too long", desk::EncodeFrame(0x0010, 1, desk::RequestBody(0, std::string(300, 'n'))),
       ERROR_INVALID_PARAMETER},
      {"atom out of range", desk::EncodeFrame(0x0012, 1, desk::RequestBody(0x10000, "")),
       ERROR_INVALID_PARAMETER},
      {"unknown kind", desk::EncodeFrame(0x0155, 1, desk::RequestBody(0, "")), ERROR_INVALID_FUNCTION},
      {"wrong protocol version", desk::EncodeFrame(0x0001, 1, desk::RequestBody(99, "")), ERROR_NOT_SUPPORTED},
      {"body too short", desk::EncodeFrame(0x0010, 1, "ab"), ~0u},
      {"an answer sent as a request", desk::EncodeFrame(0x8010, 1, desk::AnswerBody(0, 0, "")), ~0u},
      {"nonzero flags", desk::EncodeFrame(0x0010, 1, desk::RequestBody(0, "x"), 4), ~0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktest::RawConnection raw(socketPath());
    ASSERT_TRUE(raw.ok());
    ASSERT_TRUE(raw.Send(c.frame));
    desk::Frame f;
    if (c.error == ~0u) {
      EXPECT_FALSE(raw.Read(f));
      continue;
    }
    ASSERT_TRUE(raw.Read(f));
    EXPECT_EQ(f.id, 1u);
    auto a = desk::ParseAnswer(f.body);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->error, c.error);
  }
  // Pipelined requests on one connection are answered in order.
  desktest::RawConnection raw(socketPath());
  std::string two = desk::EncodeFrame(0x0010, 5, desk::RequestBody(0, "piped")) +
                    desk::EncodeFrame(0x0011, 6, desk::RequestBody(0, "PIPED"));
  ASSERT_TRUE(raw.Send(two));
  desk::Frame f1, f2;
  ASSERT_TRUE(raw.Read(f1));
  ASSERT_TRUE(raw.Read(f2));
  EXPECT_EQ(f1.id, 5u);
  EXPECT_EQ(f2.id, 6u);
  EXPECT_EQ(desk::ParseAnswer(f1.body)->value, desk::ParseAnswer(f2.body)->value);
  // And the service still serves ordinary clients.
  EXPECT_EQ(GlobalFindAtomA("Piped"), desk::ParseAnswer(f1.body)->value);
}

}  // namespace
