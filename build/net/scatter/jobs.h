// The bookkeeping of one distributed build: the two job queues, the job log that remembers where
// every started job went and how it ended, the servers' activity, the server names, the servers
// lost, the claim numbers, and the choice of a build server from the control file.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ctlfile.h"
#include "netcommaddr.h"

namespace scatter {

// A job: its three texts share a text area of 1024 bytes (each with its NUL); a directory that does
// not fit is cut, and such a job runs on this machine.
struct Job {
  std::string tool, commandLine, directory;
  uint8_t limit = 0;  // highest exit code that still counts as success
  bool directoryCut = false;
  bool empty() const { return tool.empty(); }
};
Job MakeJob(const std::string& tool, const std::string& commandLine, const std::string& directory, uint8_t limit);

class JobQueues {
 public:
  void AppendMain(const Job& j) { main_.push_back(j); }
  void AppendLocal(const Job& j) { local_.push_back(j); }
  Job TakeMain();
  Job TakeLocal();
  bool MainEmpty() const { return main_.empty(); }
  bool LocalEmpty() const { return local_.empty(); }
  size_t MainCount() const { return main_.size(); }
  void Clear() {
    main_.clear();
    local_.clear();
  }

 private:
  std::deque<Job> main_, local_;
};

enum JobState : uint32_t { kEmpty = 0, kOnServer = 1, kTakenBack = 3, kFinished = 7 };

struct LogEntry {
  std::string name;  // the server's name, "NONAME", or "LOCAL"
  NetCommAddress server{};
  bool onServer = false;  // the address is set
  uint32_t state = kEmpty;
  Job job;
  uint16_t exitCode = 0;
  bool changed = false;
  uint64_t sentAt = 0;  // when its batch was sent (the job trace's clock), 0 untraced
};

class JobLog {
 public:
  JobLog() { entries_.reserve(40); }
  void EnterSent(const std::string& name, const NetCommAddress& server, const Job& job, uint64_t sentAt = 0);
  void EnterLocal(const Job& job, uint16_t exitCode);
  // The first entry holding the server gets the result; true also when none does.
  bool RecordResult(const NetCommAddress& server, uint16_t exitCode);
  // Takes back the first entry of the server not yet taken back; false when there is none.
  bool TakeBack(const NetCommAddress& server, Job& out);
  int OldestIndex(const NetCommAddress& server) const;  // 0 when none
  int Outstanding(const NetCommAddress& server) const;
  int Outstanding() const { return outstanding_; }
  std::string ServerName(const NetCommAddress& server) const;
  const LogEntry* Entry(size_t i) const { return i < entries_.size() ? &entries_[i] : nullptr; }
  size_t Size() const { return entries_.size(); }
  size_t Capacity() const { return entries_.capacity(); }
  void Clear();
  // Whether a result succeeded: the exit code is at most the job's limit.
  static bool Succeeded(const Job& job, uint16_t exitCode) { return exitCode <= job.limit; }

 private:
  void Grow();
  std::vector<LogEntry> entries_;
  int outstanding_ = 0;
};

class ClaimNumbers {
 public:
  void Clear() {
    counter_ = 0;
    free_.clear();
  }
  uint32_t Next();            // the top of the free stack, else the counter
  void Claimed() { ++counter_; }
  void Returned(uint32_t n);  // a number given back by WMU_SERVERTAKEN
  void Unused(uint32_t n);    // a number taken for a claim that failed
  uint32_t Counter() const { return counter_; }
  size_t FreeCount() const { return free_.size(); }

 private:
  uint32_t counter_ = 0;
  std::vector<uint32_t> free_;  // at most 99
};

// The display name of a server without a name: its 16 name bytes as eight pairs.
std::string DisplayName(const NetCommAddress& a, const std::string& name);

// The client's choice of a server (the control file open and read). `claim` connects to the
// server, sends the claim and the mapping list; false when the server cannot be reached.
struct ChoiceState {
  NetCommAddress self{};
  int claimedServers = 0, mostServers = 10, jobsPerServer = 50, jobsPerMessage = 50;
  ClaimNumbers* claims = nullptr;
  std::vector<NetCommAddress> lost;
};
int ChooseServer(netwire::ControlFile& file, ChoiceState& st, const JobLog& log,
                 const std::function<bool(const netwire::ControlRecord&, uint32_t)>& claim);

}  // namespace scatter
