// The scheduling rules of the job distribution library: its settings ("Fanout.ini", section
// Fanout), the per-build parameters computed from the number of jobs and of build servers, the
// statistics lines, the two-second throttle of distribution passes, and which jobs may go to a
// build server at all.
#pragma once

#include <string>
#include <vector>

namespace scatter {

struct FanoutSettings {
  int maxJobsPerServer = 50;
  int timeForServersToRespond = 50000;
  int runLocalBuilds = 0;
  int timeDelayInWaitLoop = 1000;
  int jobsPerMessage = 50;
  int automatic = 1;
  int minimumFilesForLocalBuildOnly = 5;
  int minimumFilesForFanoutandLocal = 0;
  int maxServersMedium = 5;
  int maxServersLarge = 10;
  int printStats = 0;
  int printBuildTime = 0;
  int absoluteMaxJobsPerServer = 50;
};

// Reads the settings; every maximum and count is taken as at least 1.
FanoutSettings ReadFanoutSettings();

struct BuildParameters {
  int mostServers = 0, jobsPerServer = 0, jobsPerMessage = 0;
  bool runLocal = false, runRemote = true;
  int jobsForLocal = 0;  // the first jobs of the main queue that move to the local queue
};

// The parameters of a build of `jobs` jobs with `servers` build-server records (0 when the control
// file cannot be read). Computed jobs per server and per message are at least 1.
BuildParameters ComputeParameters(const FanoutSettings& s, int jobs, int servers);

// The fifteen statistics lines (label, blanks, value).
std::vector<std::string> StatisticsLines(const FanoutSettings& s, const BuildParameters& p, int jobs, int servers);

// Whether a distribution pass may run now: not when the last one was less than two seconds ago in
// the same minute, unless a fresh look at the control file is forced.
bool PassDue(int lastMinute, int lastSecond, int nowMinute, int nowSecond, bool forced);

// Whether a job may go to a build server (a compiler tool whose command line allows it).
bool CanBeDistributed(const char* tool, const char* commandLine, bool cancelled = false);

}  // namespace scatter
