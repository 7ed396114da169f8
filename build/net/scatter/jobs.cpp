// The bookkeeping of a distributed build (see jobs.h).
#include "jobs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace scatter {
namespace {

// MakeJob cuts a job's texts to size, the job waits in a first-in first-out queue, and it gets a
// log entry once it is sent or has run here. A sent entry leaves its server through RecordResult
// or TakeBack, and both clear its address and lower the outstanding count. ChooseServer asks the
// log how loaded a server is and draws a number from ClaimNumbers, where Next is followed by
// Claimed on success or Unused on failure. Servers are compared by their 16 name bytes alone.
bool SameName(const NetCommAddress& a, const NetCommAddress& b) { return std::memcmp(a.name, b.name, 16) == 0; }

}  // namespace

Job MakeJob(const std::string& tool, const std::string& commandLine, const std::string& directory, uint8_t limit) {
  Job j;
  j.limit = limit;
  // 1024 bytes; the last is always NUL, so 1023 carry the texts and their NULs.
  size_t room = 1023;
  // Takes as much of a text as the room allows and charges its NUL as well. With "qn" and a
  // command line of 900 characters, 1023 - 3 - 901 leaves 119, so the directory keeps at most 118
  // characters and false tells of the cut.
  auto take = [&](const std::string& s, std::string& out) {
    size_t n = room == 0 ? 0 : std::min(s.size(), room - 1);
    out = s.substr(0, n);
    room -= std::min(room, n + 1);
    return n == s.size();
  };
  take(tool, j.tool);
  take(commandLine, j.commandLine);
  j.directoryCut = !take(directory, j.directory);
  return j;
}

Job JobQueues::TakeMain() {
  if (main_.empty()) return Job{};
  Job j = main_.front();
  main_.pop_front();
  return j;
}

Job JobQueues::TakeLocal() {
  if (local_.empty()) return Job{};
  Job j = local_.front();
  local_.pop_front();
  return j;
}

// Adds room for 20 entries once the 40 reserved by the constructor are used. Growing moves the
// entries, so a pointer from Entry must not be kept across a new entry.
void JobLog::Grow() {
  if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.capacity() + 20);
}

void JobLog::EnterSent(const std::string& name, const NetCommAddress& server, const Job& job, uint64_t sentAt) {
  Grow();
  LogEntry e;
  e.name = name.empty() ? "NONAME" : name.substr(0, 12);
  e.server = server;
  e.onServer = true;
  e.state = kOnServer;
  e.job = job;
  e.changed = true;
  e.sentAt = sentAt;
  entries_.push_back(e);
  ++outstanding_;
}

void JobLog::EnterLocal(const Job& job, uint16_t exitCode) {
  Grow();
  LogEntry e;
  e.name = "LOCAL";
  e.state = kFinished;
  e.job = job;
  e.exitCode = exitCode;
  e.changed = true;
  entries_.push_back(e);
}

bool JobLog::RecordResult(const NetCommAddress& server, uint16_t exitCode) {
  for (auto& e : entries_)
    if (e.onServer && SameName(e.server, server)) {
      e.exitCode = exitCode;
      e.state = kFinished;
      // With the address gone, the next result from this server falls to its next entry in log
      // order.
      e.onServer = false;
      e.server = NetCommAddress{};
      e.changed = true;
      --outstanding_;
      return true;
    }
  return true;
}

bool JobLog::TakeBack(const NetCommAddress& server, Job& out) {
  for (auto& e : entries_)
    if (e.onServer && e.state != kTakenBack && SameName(e.server, server)) {
      e.state = kTakenBack;
      e.onServer = false;
      e.server = NetCommAddress{};
      e.changed = true;
      // A limit has eight bits and never reaches 1024, so Succeeded is false for a job taken back.
      e.exitCode = 1024;
      --outstanding_;
      out = e.job;
      return true;
    }
  return false;
}

int JobLog::OldestIndex(const NetCommAddress& server) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].onServer && SameName(entries_[i].server, server)) return static_cast<int>(i);
  // Also the answer when the server holds nothing, so a caller must check that entry 0 really
  // belongs to the server.
  return 0;
}

int JobLog::Outstanding(const NetCommAddress& server) const {
  int n = 0;
  for (const auto& e : entries_)
    if (e.onServer && SameName(e.server, server)) ++n;
  return n;
}

std::string JobLog::ServerName(const NetCommAddress& server) const {
  std::string name;
  for (const auto& e : entries_)
    if (e.onServer && SameName(e.server, server)) name = e.name;
  return name;
}

void JobLog::Clear() {
  entries_.clear();
  outstanding_ = 0;
}

uint32_t ClaimNumbers::Next() {
  // The counter stays put until Claimed, so asking again without a claim gives the same number.
  if (free_.empty()) return counter_;
  uint32_t n = free_.back();
  free_.pop_back();
  return n;
}

void ClaimNumbers::Returned(uint32_t n) {
  // A number given back twice counts once; otherwise the counter would drop twice and the number
  // could be handed out twice.
  if (std::find(free_.begin(), free_.end(), n) != free_.end()) return;
  if (free_.size() < 99) free_.push_back(n);
  if (counter_ > 0) --counter_;
}

void ClaimNumbers::Unused(uint32_t n) {
  if (n == counter_) return;  // taken from the counter, which did not move
  if (std::find(free_.begin(), free_.end(), n) == free_.end() && free_.size() < 99) free_.push_back(n);
}

std::string DisplayName(const NetCommAddress& a, const std::string& name) {
  if (!name.empty()) return name;
  char text[32];
  const unsigned char* n = a.name;
  std::snprintf(text, sizeof text, "%c%c %c%c %c%c %c%c %c%c %c%c %c%c %c%c", n[0], n[1], n[2], n[3], n[4], n[5], n[6],
                n[7], n[8], n[9], n[10], n[11], n[12], n[13], n[14], n[15]);
  return text;
}

int ChooseServer(netwire::ControlFile& file, ChoiceState& st, const JobLog& log,
                 const std::function<bool(const netwire::ControlRecord&, uint32_t)>& claim) {
  int chosen = -1;
  for (int i = 0; chosen < 0 && file.Record(i); ++i) {
    const netwire::ControlRecord& r = *file.Record(i);
    if (!file.Valid(i)) continue;  // a record whose fields do not hold is not acted on
    bool lost = false;
    for (const auto& l : st.lost) lost = lost || SameName(l, r.server);
    if (lost) continue;
    int n = log.Outstanding(r.server);
    // A server held by another station is open to a claim only when its claim number exceeds this
    // station's counter by more than one: with counter 3, claim 5 qualifies; with counter 4 it
    // does not.
    bool mine = r.HasHolder() && SameName(r.holder, st.self);
    if (mine && n == 0) {
      netwire::ControlRecord* w = file.Mutable(i);
      w->jobs = static_cast<uint8_t>(std::min(st.jobsPerMessage, 255));
      w->busy = 1;
      chosen = i;
    } else if (mine && n < st.jobsPerServer) {
      netwire::ControlRecord* w = file.Mutable(i);
      // Jobs already on the server are counted in: 50 per message with 20 outstanding writes 70,
      // capped at 255 to fit the byte.
      w->jobs = static_cast<uint8_t>(std::min(st.jobsPerMessage + n, 255));
      w->busy = 1;
      chosen = i;
    } else if (!mine && (!r.HasHolder() || r.claim > (st.claims ? st.claims->Counter() : 0) + 1)) {
      // At the limit the walk still goes on, since a later record may be a server already held
      // that has room left.
      if (st.claimedServers >= st.mostServers) continue;
      ++st.claimedServers;
      uint32_t number = st.claims ? st.claims->Next() : 0;
      if (!claim(r, number)) {
        --st.claimedServers;
        if (st.claims) st.claims->Unused(number);
        continue;
      }
      if (st.claims) st.claims->Claimed();
      netwire::ControlRecord* w = file.Mutable(i);
      w->holder = st.self;
      w->claim = number;
      w->jobs = static_cast<uint8_t>(std::min(st.jobsPerMessage + n, 255));
      w->busy = 1;
      chosen = i;
    }
  }
  return chosen;
}

}  // namespace scatter
