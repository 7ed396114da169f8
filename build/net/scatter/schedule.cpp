// Scheduling rules of the job distribution library (see schedule.h).
#include "schedule.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace scatter {

// Turns the Fanout section of an ini file into limits, combines them with a build's job and server
// counts, and renders the outcome as text. The settings go from ReadFanoutSettings to
// ComputeParameters, and both results go on to StatisticsLines; PassDue and CanBeDistributed stand
// apart and work from their arguments alone. Nothing here keeps state between calls, so the caller
// must remember the time of the last pass. A bare ini name is looked up in the Windows directory,
// and a missing key yields its default.
FanoutSettings ReadFanoutSettings() {
  FanoutSettings s;
  auto get = [](const char* key, int def, int floor) {
    int v = static_cast<int>(GetPrivateProfileIntA("Fanout", key, def, "Fanout.ini"));
    return std::max(v, floor);
  };
  s.maxJobsPerServer = get("MaxJobsPerServer", 50, 1);
  s.timeForServersToRespond = get("TimeForServersToRespond", 50000, 1);
  s.runLocalBuilds = get("RunLocalBuilds", 0, 0);
  s.timeDelayInWaitLoop = get("TimeDelayInWaitLoop", 1000, 1);
  s.jobsPerMessage = get("JobsPerMessage", 50, 1);
  // The key is matched exactly as spelled here, and StatisticsLines prints this setting under a
  // different spelling; an entry under any other spelling is ignored and the default holds.
  s.automatic = get("AutomaticlySetJobServerParameters", 1, 0);
  s.minimumFilesForLocalBuildOnly = get("MinimumFilesForLocalBuildOnly", 5, 0);
  s.minimumFilesForFanoutandLocal = get("MinimumFilesForFanoutandLocal", 0, 0);
  s.maxServersMedium = get("MaxNumberOffarmhostsForMediumSizeJob", 5, 1);
  s.maxServersLarge = get("MaxNumberOffarmhostsForLargeSizeJob", 10, 1);
  s.printStats = get("PrintOutStatsForWorkToBeDone", 0, 0);
  s.printBuildTime = get("PrintOutTimeItTakesToBuild", 0, 0);
  s.absoluteMaxJobsPerServer = get("AbsouteMaxJobsPerServer", 50, 1);
  return s;
}

BuildParameters ComputeParameters(const FanoutSettings& s, int n, int k) {
  BuildParameters p;
  p.mostServers = std::max(1, s.maxServersLarge);
  p.jobsPerServer = std::max(1, s.maxJobsPerServer);
  p.jobsPerMessage = std::max(1, s.jobsPerMessage);
  p.runLocal = s.runLocalBuilds != 0;
  p.runRemote = true;
  // With automatic off, or without jobs, the limits set above are the answer and the server count
  // k plays no part.
  if (!s.automatic || n <= 0) return p;
  if (n < s.minimumFilesForLocalBuildOnly || k <= 0) {
    p.runLocal = true;
    p.runRemote = false;
    p.jobsForLocal = n;
    return p;
  }
  int remote = n;
  int cap = s.maxServersLarge;
  // A split needs n below this threshold yet not below the local-only one: with 5 and 10, a build
  // of 9 keeps 4 jobs and sends 5. At the default 0 no build is split.
  if (n >= s.minimumFilesForFanoutandLocal) {
    p.runLocal = false;
  } else {
    p.runLocal = true;
    p.jobsForLocal = n / 2;
    remote = n - n / 2;
    cap = s.maxServersMedium;
  }
  p.runRemote = true;
  p.mostServers = std::max(1, std::min(k, cap));
  // The division rounds down, so 100 jobs on 3 servers give 33, and 5 jobs on 10 servers give 0,
  // raised to 1. It relies on mostServers being at least 1 from the step before.
  p.jobsPerServer = std::max(1, std::min(remote / p.mostServers, s.absoluteMaxJobsPerServer));
  p.jobsPerMessage = std::max(1, std::min(s.jobsPerMessage, p.jobsPerServer));
  return p;
}

std::vector<std::string> StatisticsLines(const FanoutSettings& s, const BuildParameters& p, int n, int k) {
  struct Row {
    const char* label;
    int value;
  } rows[] = {
      {"AutomaticallySetJobServerParameters", s.automatic},
      {"RunLocalJobs", p.runLocal ? 1 : 0},
      {"RunFanoutJobs", p.runRemote ? 1 : 0},
      {"Number of Jobs", n},
      {"JobsForLocal", p.runRemote ? p.jobsForLocal : n},
      {"JobsForFanout", p.runRemote ? n - p.jobsForLocal : 0},
      {"MinimumFilesForLocalBuildOnly", s.minimumFilesForLocalBuildOnly},
      {"MinimumFilesForFanoutandLocal", s.minimumFilesForFanoutandLocal},
      {"MaxNumberOffarmhostsForMediumSizeJob", s.maxServersMedium},
      {"MaxNumberOffarmhostsForLargeSizeJob", s.maxServersLarge},
      {"MaxNumberOffarmhosts", p.mostServers},
      {"NumberOffarmhosts", k},
      {"MaximumNumberOfJobsPerServer", p.jobsPerServer},
      {"NumberOfJobsPerMessageToSendToServer", p.jobsPerMessage},
      {"AbsoluteMaxJobsPerServer", s.absoluteMaxJobsPerServer},
  };
  std::vector<std::string> out;
  const size_t count = sizeof rows / sizeof rows[0];
  for (size_t i = 0; i < count; ++i) {
    // The value begins at the 39th character; the first line at the 41st, the last at the 40th.
    size_t column = i == 0 ? 41 : i == count - 1 ? 40 : 39;
    std::string line = rows[i].label;
    if (line.size() < column - 1) line.append(column - 1 - line.size(), ' ');
    else line += ' ';
    out.push_back(line + std::to_string(rows[i].value));
  }
  return out;
}

bool PassDue(int lastMinute, int lastSecond, int nowMinute, int nowSecond, bool forced) {
  if (forced) return true;
  // Seconds are compared only within one minute: after second 10, second 11 must wait and 12 may
  // run, while 59 followed by 0 of the next minute runs at once.
  return !(lastMinute == nowMinute && lastSecond + 2 > nowSecond);
}

bool CanBeDistributed(const char* tool, const char* commandLine, bool cancelled) {
  if (!tool || !commandLine || cancelled) return false;
  if (std::strlen(tool) < 2 || toupper(static_cast<unsigned char>(tool[0])) != 'Q' ||
      toupper(static_cast<unsigned char>(tool[1])) != 'N')
    return false;
  std::string line = commandLine;
  // "-HF" anywhere from the third character to the third-last keeps the job here.
  for (size_t at = line.find("-HF", 2); at != std::string::npos; at = line.find("-HF", at + 1))
    if (line.size() >= 3 && at <= line.size() - 3) return false;
  size_t dot = line.find_last_of('.');
  if (dot == std::string::npos) return true;
  // The extension reaches to the end of the command line, so ".asm" counts only when it closes the
  // line; "a.asm.c" ends in ".c" and may go.
  std::string ext = line.substr(dot);
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext != ".asm";
}

}  // namespace scatter
