// In-process journals of outside effects, by channel.
#include "pfi/journal.h"

#include <atomic>
#include <map>
#include <mutex>

namespace pf {

namespace {
std::mutex g_lock;
std::map<std::string, std::vector<std::string>>& Channels() {
  static auto* m = new std::map<std::string, std::vector<std::string>>;
  return *m;
}
std::atomic<JournalListener> g_listener{nullptr};
}  // namespace

void Journal(const char* channel, const std::string& text) {
  {
    std::lock_guard<std::mutex> g(g_lock);
    Channels()[channel].push_back(text);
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
  return it == Channels().end() ? std::vector<std::string>() : it->second;
}

void ClearJournal(const char* channel) {
  std::lock_guard<std::mutex> g(g_lock);
  Channels().erase(channel);
}

}  // namespace pf
