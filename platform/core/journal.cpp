// In-process journals of outside effects, by channel.
#include "pfi/journal.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

namespace pf {

namespace {
// A program that runs for days (the environment writes debug output all the time) must not grow
// without end: each channel keeps its newest entries only.
constexpr size_t kJournalKeep = 10000;

std::mutex g_lock;
std::map<std::string, std::deque<std::string>>& Channels() {
  static auto* m = new std::map<std::string, std::deque<std::string>>;
  return *m;
}
std::atomic<JournalListener> g_listener{nullptr};
}  // namespace

void Journal(const char* channel, const std::string& text) {
  {
    std::lock_guard<std::mutex> g(g_lock);
    std::deque<std::string>& entries = Channels()[channel];
    entries.push_back(text);
    if (entries.size() > kJournalKeep) entries.pop_front();
  }
  if (JournalListener fn = g_listener.load()) fn(channel, text);
}

void SetJournalListener(JournalListener fn) { g_listener = fn; }

bool JournalListened() { return g_listener.load() != nullptr; }

void Note(const char* channel, const std::string& text) {
  if (JournalListener fn = g_listener.load()) fn(channel, text);
}

std::vector<std::string> JournalEntries(const char* channel) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = Channels().find(channel);
  if (it == Channels().end()) return {};
  return std::vector<std::string>(it->second.begin(), it->second.end());
}

void ClearJournal(const char* channel) {
  std::lock_guard<std::mutex> g(g_lock);
  Channels().erase(channel);
}

}  // namespace pf
