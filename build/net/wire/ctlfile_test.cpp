// The control file: registration, updates, the visible list and the sort, and two stations that
// want the file at the same time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ctlfile.h"
#include "pftest.h"

namespace {

NetCommAddress Station(const char* name) {
  NetCommAddress a{};
  std::memset(a.name, ' ', 16);
  std::memcpy(a.name, name, strlen(name));
  return a;
}

class ControlFileTest : public ::testing::Test {
 protected:
  void SetUp() override { WritePrivateProfileStringA("Quenlor", "TimeToOpenCtlFile", "2", "Vuririzo.ini"); }
  // Servers check in: register, touch, sort, write.
  void CheckIn(const char* name, uint32_t platform = 1) {
    netwire::ControlFile f(dir_.win());
    std::string error;
    NetCommAddress a = Station(name);
    ASSERT_TRUE(f.Register(a, name, platform, 2, error)) << error;
    f.Touch(a.name);
    f.Sort();
    ASSERT_TRUE(f.WriteAndClose());
  }
  std::string Names() {
    netwire::ControlFile f(dir_.win());
    EXPECT_TRUE(f.OpenAndRead());
    std::string s;
    for (int i = 0; const netwire::ControlRecord* r = f.Record(i); ++i) s += (s.empty() ? "" : " ") + r->name;
    f.Close();
    return s;
  }
  pftest::TempDir dir_;
};

TEST_F(ControlFileTest, CheckInWritesRecordZeroAndKeepsOneRecordPerServer) {
  CheckIn("SRVA");
  std::string raw = dir_.read("fanout.ctl");
  ASSERT_EQ(raw.size(), 76u);
  EXPECT_EQ(raw.substr(0, 16), "SRVA            ");
  EXPECT_EQ(raw.substr(18, 5), std::string("SRVA\0", 5));
  EXPECT_EQ(static_cast<uint8_t>(raw[44]), 1) << "platform kind";
  EXPECT_EQ(static_cast<uint8_t>(raw[48]), 2) << "network level";
  CheckIn("SRVB");
  CheckIn("SRVA");
  EXPECT_EQ(dir_.read("fanout.ctl").size(), 152u);
  EXPECT_EQ(Names(), "SRVA SRVB");
}

// A record left by an earlier run of a server is written afresh at the server's first registration;
// the later ones (after each job) leave its holder, so that the holder can send it more work.
TEST_F(ControlFileTest, OnlyTheFirstRegistrationOfAProcessWritesTheRecordAfresh) {
  // A record of SRVA as another process left it: held by a client, busy.
  CheckIn("OLDRUN");
  std::string raw = dir_.read("fanout.ctl");
  ASSERT_EQ(raw.size(), 76u);
  raw.replace(0, 16, "SRVA            ");
  raw.replace(18, 7, std::string("SRVA\0\0\0", 7));
  raw.replace(52, 16, "CLIENT          ");
  dir_.write("fanout.ctl", raw);
  auto afterAJob = [&] {
    netwire::ControlFile f(dir_.win());
    std::string error;
    ASSERT_TRUE(f.Register(Station("SRVA"), "SRVA", 1, 2, error)) << error;
    ASSERT_TRUE(f.MakeIdle(Station("SRVA").name));
    f.Sort();
    ASSERT_TRUE(f.WriteAndClose());
  };
  afterAJob();
  EXPECT_EQ(Names(), "SRVA");
  EXPECT_EQ(dir_.read("fanout.ctl").substr(52, 18), std::string(18, '\0')) << "the old holder stayed";

  {
    netwire::ControlFile f(dir_.win());
    ASSERT_TRUE(f.OpenAndRead());
    ASSERT_TRUE(f.SetHolder(Station("SRVA").name, Station("CLIENT"), 1));
    ASSERT_TRUE(f.MarkBusy(Station("SRVA").name));
    ASSERT_TRUE(f.WriteAndClose());
  }
  for (int job = 0; job < 2; ++job) afterAJob();
  netwire::ControlFile f(dir_.win());
  ASSERT_TRUE(f.OpenAndRead());
  ASSERT_TRUE(f.Record(0) && f.Record(0)->HasHolder()) << "the server forgot its holder";
  EXPECT_EQ(std::memcmp(f.Record(0)->holder.name, Station("CLIENT").name, 16), 0);
  EXPECT_EQ(f.Record(0)->claim, 1u);
  EXPECT_EQ(f.Record(0)->busy, 0);
  f.Close();
}

TEST_F(ControlFileTest, AClearedRecordHidesTheRestUntilTheSort) {
  for (const char* n : {"SRVA", "SRVB", "SRVC", "SRVD"}) CheckIn(n);
  {
    netwire::ControlFile f(dir_.win());
    ASSERT_TRUE(f.OpenAndRead());
    ASSERT_TRUE(f.ClearRecord(Station("SRVC").name));
    ASSERT_TRUE(f.WriteAndClose());
  }
  EXPECT_EQ(Names(), "SRVA SRVB");
  {
    netwire::ControlFile f(dir_.win());
    ASSERT_TRUE(f.OpenAndRead());
    f.Sort();
    ASSERT_TRUE(f.WriteAndClose());
  }
  EXPECT_EQ(Names(), "SRVA SRVB SRVD");
  // A server checking in again takes the first empty record.
  CheckIn("SRVE");
  EXPECT_EQ(Names(), "SRVA SRVB SRVD SRVE");
  EXPECT_EQ(dir_.read("fanout.ctl").size(), 4 * 76u);
}

TEST_F(ControlFileTest, SortPutsFreeServersBeforeHeldAndBusyOnes) {
  for (const char* n : {"HELDBUSY", "HELD", "FREE"}) CheckIn(n);
  {
    netwire::ControlFile f(dir_.win());
    ASSERT_TRUE(f.OpenAndRead());
    NetCommAddress client = Station("CLIENT");
    ASSERT_TRUE(f.SetHolder(Station("HELDBUSY").name, client, 1));
    ASSERT_TRUE(f.MarkBusy(Station("HELDBUSY").name));
    ASSERT_TRUE(f.SetHolder(Station("HELD").name, client, 2));
    f.Sort();
    EXPECT_EQ(f.Record(0)->name, "FREE");
    EXPECT_EQ(f.Record(1)->name, "HELD");
    EXPECT_EQ(f.Record(2)->name, "HELDBUSY");
    ASSERT_TRUE(f.SetJobCount(Station("HELD").name, 1));
    ASSERT_TRUE(f.LowerJobCount(Station("HELD").name));
    ASSERT_TRUE(f.LowerJobCount(Station("HELD").name));
    EXPECT_EQ(f.Record(1)->jobs, 0) << "the job count stops at 0";
    ASSERT_TRUE(f.ClearHolder(Station("HELD").name));
    EXPECT_EQ(f.Record(1)->claim, 0u);
    EXPECT_FALSE(f.Touch(Station("NOBODY").name));
    ASSERT_TRUE(f.WriteAndClose());
  }
}

// The other station holds the file; a timer of this thread closes it while the open waits, so the
// waiting open sees its messages dispatched and then gets the file.
netwire::ControlFile* g_holder = nullptr;
void CALLBACK ReleaseHolder(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_holder) g_holder->WriteAndClose();
}

TEST_F(ControlFileTest, TwoStationsOpeningAtOnceTakeTurns) {
  CheckIn("SRVA");
  netwire::ControlFile other(dir_.win());
  ASSERT_TRUE(other.OpenAndRead());
  g_holder = &other;
  SetTimer(nullptr, 0, 50, ReleaseHolder);
  netwire::ControlFile mine(dir_.win());
  DWORD error = 0;
  EXPECT_TRUE(mine.OpenAndRead(&error)) << error;
  EXPECT_EQ(mine.Count(), 1);
  g_holder = nullptr;
  mine.Close();

  // Held for good: the open gives up after its attempts, and a registration says why.
  ASSERT_TRUE(other.OpenAndRead());
  netwire::ControlFile late(dir_.win());
  EXPECT_FALSE(late.OpenAndRead(&error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  std::string text;
  EXPECT_FALSE(late.Register(Station("SRVB"), "SRVB", 1, 2, text));
  EXPECT_EQ(text, "Another Station has the control file locked");
  other.Close();
}

// The program's quit message while the open waits for the other station: the open goes on and
// gets the file, and the quit is kept, with its code, for the program's own loop.
TEST_F(ControlFileTest, AQuitWhileTheOpenWaitsIsKeptForTheProgramsLoop) {
  CheckIn("SRVA");
  netwire::ControlFile other(dir_.win());
  ASSERT_TRUE(other.OpenAndRead());
  g_holder = &other;
  SetTimer(nullptr, 0, 50, ReleaseHolder);
  PostQuitMessage(2);
  netwire::ControlFile mine(dir_.win());
  DWORD error = 0;
  EXPECT_TRUE(mine.OpenAndRead(&error)) << error;
  g_holder = nullptr;
  mine.Close();
  MSG quit{};
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 2u);
}

TEST_F(ControlFileTest, RegistrationErrorTexts) {
  struct Case {
    DWORD error;
    const char* text;
  } cases[] = {
      {3, "The control file path is invalid"},
      {53, "The control file path is invalid"},
      {5, "Another Station has the control file locked"},
      {80, "Another Station has the control file locked"},
      {2, "File Not Found [X:\\ctl\\fanout.ctl] error number 2"},
      {112, "Error checking for Control file, Error 112"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(netwire::ControlFile::RegistrationErrorText(c.error, "X:\\ctl\\fanout.ctl"), c.text) << c.error;
  netwire::ControlFile f("Q:\\no\\such\\dir");
  std::string text;
  EXPECT_FALSE(f.Register(Station("SRVA"), "SRVA", 1, 2, text));
  EXPECT_EQ(text, "The control file path is invalid");
}

}  // namespace
