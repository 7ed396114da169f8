// The job queues and log, the claim numbers, server names and the choice of a build server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jobs.h"
#include "pftest.h"

namespace {

// Checks the job bookkeeping in two ways: plain tests drive MakeJob, JobLog and ClaimNumbers
// directly, while the ScatterChoice fixture writes a control file into a temporary directory and
// lets ChooseServer pick from it. Write sets up the records, and Choose opens the file again and
// replaces the network with a claim callback. Station names are padded with blanks to the 16 bytes
// that comparisons cover, so a name given here may have at most 16 characters.
NetCommAddress JbAddr(const char* name) {
  NetCommAddress a{};
  std::memset(a.name, ' ', 16);
  std::memcpy(a.name, name, strlen(name));
  return a;
}

TEST(ScatterJobs, TheTextsOfAJobShareOneArea) {
  scatter::Job fits = scatter::MakeJob("qn", std::string(500, 'c'), std::string(500, 'd'), 0);
  EXPECT_FALSE(fits.directoryCut);
  EXPECT_EQ(fits.directory.size(), 500u);
  scatter::Job cut = scatter::MakeJob("qn", std::string(900, 'c'), std::string(200, 'd'), 0);
  EXPECT_TRUE(cut.directoryCut) << "such a job runs here";
  EXPECT_EQ(cut.commandLine.size(), 900u);
  // 1023 less "qn" and its NUL, 900 characters and their NUL, and the directory's own NUL: 118
  // remain.
  EXPECT_EQ(cut.directory.size(), 1023u - 3 - 901 - 1);
}

TEST(ScatterJobs, TheLogMatchesResultsAndTakesJobsBack) {
  scatter::JobLog log;
  NetCommAddress a = JbAddr("SRVA"), b = JbAddr("SRVB");
  scatter::Job j1 = scatter::MakeJob("qn", "-c 1.c", "F:\\", 0), j2 = scatter::MakeJob("qn", "-c 2.c", "F:\\", 0),
               j3 = scatter::MakeJob("qn", "-c 3.c", "F:\\", 0);
  // The log order is a, b, a, so a second result from a has to step over the entry of b.
  log.EnterSent("SRVA", a, j1);
  log.EnterSent("", b, j2);
  log.EnterSent("SRVA", a, j3);
  EXPECT_EQ(log.Outstanding(), 3);
  EXPECT_EQ(log.Outstanding(a), 2);
  EXPECT_EQ(log.OldestIndex(b), 1);
  EXPECT_EQ(log.ServerName(b), "NONAME");
  // Two results of one server go to its two oldest jobs in log order.
  ASSERT_TRUE(log.RecordResult(a, 0));
  EXPECT_EQ(log.Entry(0)->state, scatter::kFinished);
  EXPECT_EQ(log.Entry(2)->state, scatter::kOnServer);
  EXPECT_EQ(log.OldestIndex(a), 2);
  ASSERT_TRUE(log.RecordResult(a, 3));
  EXPECT_EQ(log.Entry(2)->exitCode, 3);
  EXPECT_TRUE(log.RecordResult(a, 0)) << "a result nobody waits for changes nothing";
  // Taken back: the entry stays (state 3, 1024); sent again it gets a new entry.
  scatter::Job back;
  ASSERT_TRUE(log.TakeBack(b, back));
  EXPECT_EQ(back.commandLine, "-c 2.c");
  EXPECT_EQ(log.Entry(1)->state, scatter::kTakenBack);
  EXPECT_EQ(log.Entry(1)->exitCode, 1024);
  // The first call cleared the entry's address, so nothing is left to match.
  EXPECT_FALSE(log.TakeBack(b, back));
  log.EnterSent("SRVA", a, back);
  EXPECT_EQ(log.Size(), 4u);
  // Two results and one job taken back have left the count; only the job sent again remains.
  EXPECT_EQ(log.Outstanding(), 1);
  log.EnterLocal(j1, 2);
  EXPECT_EQ(log.Entry(4)->name, "LOCAL");
  EXPECT_FALSE(scatter::JobLog::Succeeded(j1, 2));
  EXPECT_TRUE(scatter::JobLog::Succeeded(scatter::MakeJob("qn", "x", "", 2), 2));
  // The 41st entry grows the log to 60 without losing the first 40.
  scatter::JobLog big;
  // Forty entries fill the room reserved by the constructor; the last one adds 20.
  for (int i = 0; i < 41; ++i) big.EnterSent("S", a, scatter::MakeJob("qn", std::to_string(i), "", 0));
  EXPECT_EQ(big.Capacity(), 60u);
  EXPECT_EQ(big.Entry(0)->job.commandLine, "0");
  EXPECT_EQ(big.Entry(40)->job.commandLine, "40");
}

TEST(ScatterJobs, ClaimNumbersComeBackOnce) {
  scatter::ClaimNumbers c;
  EXPECT_EQ(c.Next(), 0u);
  c.Claimed();
  EXPECT_EQ(c.Next(), 1u);
  c.Claimed();
  c.Returned(0);
  EXPECT_EQ(c.Counter(), 1u);
  c.Returned(0);
  EXPECT_EQ(c.Counter(), 1u) << "a number already free changes nothing";
  EXPECT_EQ(c.Next(), 0u) << "the free stack first";
  // The stack is empty at this point, so 200 numbers meet room for 99 and the rest are dropped;
  // the counter stops at 0.
  for (uint32_t n = 100; n < 300; ++n) c.Returned(n);
  EXPECT_EQ(c.FreeCount(), 99u);
  // Twelve digits give six pairs, and the four padding blanks give two more pairs of blanks.
  EXPECT_EQ(scatter::DisplayName(JbAddr("0200aa000001"), ""), "02 00 aa 00 00 01      ");
  EXPECT_EQ(scatter::DisplayName(JbAddr("X"), "BuildServer"), "BuildServer");
}

class ScatterChoice : public ::testing::Test {
 protected:
  void SetUp() override { WritePrivateProfileStringA("Quenlor", "TimeToOpenCtlFile", "2", "Vuririzo.ini"); }
  // Records: name, holder (empty: none), claim number.
  void Write(const std::vector<std::tuple<const char*, const char*, uint32_t>>& records) {
    netwire::ControlFile f(dir_.win());
    ASSERT_TRUE(f.OpenAndRead());
    for (const auto& [name, holder, claim] : records) {
      std::string error;
      f.Close();
      ASSERT_TRUE(f.Register(JbAddr(name), name, 1, 2, error));
      if (*holder) f.SetHolder(JbAddr(name).name, JbAddr(holder), claim);
      f.Touch(JbAddr(name).name);
      ASSERT_TRUE(f.WriteAndClose());
    }
  }
  std::string Choose(scatter::ChoiceState& st, std::vector<std::string>* claimed = nullptr) {
    netwire::ControlFile f(dir_.win());
    EXPECT_TRUE(f.OpenAndRead());
    // Refuses only DEAD and notes each try as name#number, so a test sees the order of the claims
    // as well as the choice.
    int i = scatter::ChooseServer(f, st, log_, [&](const netwire::ControlRecord& r, uint32_t n) {
      if (claimed) claimed->push_back(r.name + "#" + std::to_string(n));
      return r.name != "DEAD";
    });
    std::string name = i >= 0 ? f.Record(i)->name : "";
    // Closed without writing back: the next call reads the records as Write left them, while st
    // keeps its counts.
    f.Close();
    return name;
  }
  pftest::TempDir dir_;
  scatter::JobLog log_;
};

TEST_F(ScatterChoice, FreeServersFirstAndTakeoverByClaimNumber) {
  scatter::ClaimNumbers claims;
  scatter::ChoiceState st;
  st.self = JbAddr("ME");
  st.claims = &claims;
  // A held server of this station full of jobs, then a free one: the free one is claimed.
  Write({{"MINE", "ME", 0}, {"FREE", "", 0}});
  // One job is already the limit, so MINE with its one logged job is passed over.
  st.jobsPerServer = 1;
  log_.EnterSent("MINE", JbAddr("MINE"), scatter::MakeJob("qn", "x", "", 0));
  std::vector<std::string> claimed;
  EXPECT_EQ(Choose(st, &claimed), "FREE");
  EXPECT_EQ(claimed, (std::vector<std::string>{"FREE#0"}));
  EXPECT_EQ(claims.Counter(), 1u);
}

TEST_F(ScatterChoice, HeldServersAreTakenOverOnlyPastTheHoldersFirstOnes) {
  struct Case {
    uint32_t counter, claim;
    bool taken;
  } cases[] = {{3, 5, true}, {4, 5, false}, {0, 1, false}, {0, 2, true}};
  // A takeover needs claim > counter + 1: 5 > 4 holds, 5 > 5 does not, 1 > 1 does not, 2 > 1
  // holds.
  for (const auto& c : cases) {
    Write({{"HELD", "OTHER", c.claim}});
    scatter::ClaimNumbers claims;
    for (uint32_t i = 0; i < c.counter; ++i) claims.Claimed();
    scatter::ChoiceState st;
    st.self = JbAddr("ME");
    st.claims = &claims;
    EXPECT_EQ(Choose(st), c.taken ? "HELD" : "") << c.counter << " vs " << c.claim;
    // The next case must start without the HELD record of this one.
    remove(dir_.host("fanout.ctl").c_str());
  }
}

TEST_F(ScatterChoice, LostAndUnreachableServersAndTheServerLimit) {
  Write({{"LOST", "", 0}, {"DEAD", "", 0}, {"GOOD", "", 0}, {"MORE", "", 0}});
  scatter::ClaimNumbers claims;
  scatter::ChoiceState st;
  st.self = JbAddr("ME");
  st.claims = &claims;
  st.lost = {JbAddr("LOST")};
  st.mostServers = 1;
  std::vector<std::string> claimed;
  // LOST is skipped before any claim, DEAD refuses number 0, and GOOD is offered 0 again because
  // the counter has not moved. The walk ends there, before MORE.
  EXPECT_EQ(Choose(st, &claimed), "GOOD");
  EXPECT_EQ(claimed, (std::vector<std::string>{"DEAD#0", "GOOD#0"})) << "a failed claim gives its number back";
  EXPECT_EQ(st.claimedServers, 1);
  EXPECT_EQ(Choose(st), "") << "no more servers than the build may claim";
}

}  // namespace
