// The per-build parameters, the statistics lines, the pass throttle and which jobs may leave.
#include <gtest/gtest.h>

#include <string>

#include "schedule.h"

namespace {

// Pins the scheduling rules with tables of inputs and expected results, each row fed straight to
// the function under test. The parameter and statistics tests start from default FanoutSettings
// instead of reading the ini file, so their numbers depend on the defaults in schedule.h. The
// throttle and the job filter are checked on plain values, without a clock or a real tool.
TEST(ScatterSchedule, ParametersFollowTheJobAndServerCounts) {
  scatter::FanoutSettings split;
  split.minimumFilesForFanoutandLocal = 10;  // builds of 5 to 9 jobs are split
  scatter::FanoutSettings tiny;
  tiny.maxJobsPerServer = 0;  // read as 1
  struct Case {
    const char* what;
    scatter::FanoutSettings s;
    int jobs, servers;
    bool local, remote;
    // Rows that stay local still expect 10, 50 and 50, because ComputeParameters returns before it
    // fits those limits to the servers. For 1000 jobs and 40 records, 10 servers would get 100
    // jobs each, which the absolute maximum cuts to 50.
    int forLocal, mostServers, perServer, perMessage;
  } cases[] = {
      {"4 jobs: all here", {}, 4, 3, true, false, 4, 10, 50, 50},
      {"5 jobs: servers only", {}, 5, 3, false, true, 0, 3, 1, 1},
      {"no server records", {}, 100, 0, true, false, 100, 10, 50, 50},
      {"3 records and 100 jobs", {}, 100, 3, false, true, 0, 3, 33, 33},
      {"more records than the large-build maximum", {}, 1000, 40, false, true, 0, 10, 50, 50},
      {"9 jobs split 4 and 5", split, 9, 2, true, true, 4, 2, 2, 2},
      {"fewer jobs than servers still give each one", {}, 5, 10, false, true, 0, 10, 1, 1},
  };
  for (const auto& c : cases) {
    scatter::BuildParameters p = scatter::ComputeParameters(c.s, c.jobs, c.servers);
    EXPECT_EQ(p.runLocal, c.local) << c.what;
    EXPECT_EQ(p.runRemote, c.remote) << c.what;
    EXPECT_EQ(p.jobsForLocal, c.forLocal) << c.what;
    EXPECT_EQ(p.mostServers, c.mostServers) << c.what;
    EXPECT_EQ(p.jobsPerServer, c.perServer) << c.what;
    EXPECT_EQ(p.jobsPerMessage, c.perMessage) << c.what;
  }
  scatter::FanoutSettings manual;
  // With automatic off, 3 servers and 100 jobs change nothing: the maximum stays 10 rather than 3,
  // and runLocal follows the setting.
  manual.automatic = 0;
  manual.runLocalBuilds = 1;
  scatter::BuildParameters m = scatter::ComputeParameters(manual, 100, 3);
  EXPECT_TRUE(m.runLocal);
  EXPECT_EQ(m.mostServers, 10);
  EXPECT_EQ(m.jobsPerServer, 50);
}

TEST(ScatterSchedule, FifteenStatisticsLines) {
  scatter::FanoutSettings s;
  scatter::BuildParameters p = scatter::ComputeParameters(s, 100, 3);
  auto lines = scatter::StatisticsLines(s, p, 100, 3);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "AutomaticallySetJobServerParameters     1");
  // find counts from 0, so index 40 is the 41st character.
  EXPECT_EQ(lines[0].find('1'), 40u) << "the first value at the 41st character";
  EXPECT_EQ(lines[3], "Number of Jobs                        100");
  EXPECT_EQ(lines[11], "NumberOffarmhosts                     3");
  EXPECT_EQ(lines[12], "MaximumNumberOfJobsPerServer          33");
  EXPECT_EQ(lines[13], "NumberOfJobsPerMessageToSendToServer  33");
  EXPECT_EQ(lines[14], "AbsoluteMaxJobsPerServer               50");
  // Index 38 is the 39th character, where the middle rows begin their value; the first and last
  // rows have columns of their own and are left out.
  for (size_t i = 1; i < 14; ++i) EXPECT_NE(lines[i][38], ' ') << lines[i];
}

TEST(ScatterSchedule, PassesAtMostEveryTwoSeconds) {
  struct Case {
    int lastMinute, lastSecond, nowMinute, nowSecond;
    // The fourth row shows that a new minute ends the wait after one second, and the fifth that
    // forcing overrides a wait the second row enforces.
    bool forced, due;
  } cases[] = {{5, 10, 5, 10, false, false}, {5, 10, 5, 11, false, false}, {5, 10, 5, 12, false, true},
               {5, 59, 6, 0, false, true},   {5, 10, 5, 11, true, true}};
  for (const auto& c : cases)
    EXPECT_EQ(scatter::PassDue(c.lastMinute, c.lastSecond, c.nowMinute, c.nowSecond, c.forced), c.due)
        << c.lastSecond << "->" << c.nowSecond;
}

TEST(ScatterSchedule, WhichJobsMayGoToAServer) {
  struct Case {
    const char* tool;
    const char* line;
    // "-HF" at the very start does not hold a job back, since the search begins at the third
    // character. "a.c-H" lacks the full switch, and "q" is too short for the two-letter prefix.
    bool yes;
  } cases[] = {
      {"qn", "-c a.c", true},         {"QN", "-c a.c", true},          {"Qnpp", "-c a.cpp", true},
      {"qnc", "-c a.ASM", false},     {"qn", "-c a.Asm", false},       {"qn", "-c a.asm.c", true},
      {"qn", "-c -HF a.c", false},    {"qn", "-HF a.c", true},         {"qn", "a.c -HF", false},
      {"qn", "a.c -HFx", false},      {"qn", "a.c-H", true},           {"qn", "-c nodot", true},
      {"link", "a.obj", false},       {"q", "a.c", false},             {nullptr, "a.c", false},
      {"qn", nullptr, false},
  };
  // Null arguments are replaced for the message, as streaming a null char pointer is not allowed.
  for (const auto& c : cases)
    EXPECT_EQ(scatter::CanBeDistributed(c.tool, c.line), c.yes) << (c.tool ? c.tool : "(null)") << " " << (c.line ? c.line : "(null)");
  EXPECT_FALSE(scatter::CanBeDistributed("qn", "-c a.c", true)) << "cancelled";
}

}  // namespace
