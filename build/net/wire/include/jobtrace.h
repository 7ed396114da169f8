// A trace of where the time of a distributed build's jobs goes, for measuring the build network.
// Off unless the environment variable PF_JOB_TRACE names a file (a Windows path); then the build
// client and the build server append one line per remote job to it, tab-separated:
//   job   <sent>   <handled>  <server>  <command line>   (client: batch sent, report handled)
//   tool  <start>  <end>      <server>  <command line>   (server: the tool's own run)
// Times are microseconds of the host's monotonic clock, which every process of one machine shares,
// so that the lines of a client and of servers on the same machine can be set against each other.
// Nothing of it travels: packets stay as they are.
#pragma once

#include <cstdint>
#include <string>

namespace netwire {

// Microseconds of the host's monotonic clock.
uint64_t TraceClock();
// Whether this process traces its jobs (PF_JOB_TRACE set when first asked).
bool JobTraceOn();
// Appends one line; nothing when the trace is off or its file cannot be opened.
void JobTrace(const char* event, uint64_t from, uint64_t to, const std::string& server,
              const std::string& commandLine);

}  // namespace netwire
