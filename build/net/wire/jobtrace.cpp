// The trace of where the time of a distributed build's jobs goes (see jobtrace.h).
#include "jobtrace.h"

#include <windows.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace netwire {
namespace {

// Appends one tab-separated line per traced event to the file that PF_JOB_TRACE names. The first
// call of Trace() reads the variable and opens the file, once for the process; JobTraceOn and
// JobTrace then share that one object, and its mutex makes their threads write one line at a time.
struct TraceFile {
  std::mutex lock;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool on = false;

  TraceFile() {
    std::vector<char> path(MAX_PATH + 1);
    DWORD n = GetEnvironmentVariableA("PF_JOB_TRACE", path.data(), static_cast<DWORD>(path.size()));
    // Zero means unset or empty, and a value at or past the buffer size did not fit; both leave
    // tracing off.
    if (n == 0 || n >= path.size()) return;
    on = true;
    file = CreateFileA(path.data(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~TraceFile() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

TraceFile& Trace() {
  static TraceFile t;
  return t;
}

// Tabs and line ends would break the line apart.
std::string Field(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

uint64_t TraceClock() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool JobTraceOn() { return Trace().on; }

void JobTrace(const char* event, uint64_t from, uint64_t to, const std::string& server,
              const std::string& commandLine) {
  TraceFile& t = Trace();
  // The variable can be set and the open still fail, so the handle is checked too.
  if (!t.on || t.file == INVALID_HANDLE_VALUE) return;
  std::string line = std::string(event) + "\t" + std::to_string(from) + "\t" + std::to_string(to) + "\t" +
                     Field(server) + "\t" + Field(commandLine) + "\r\n";
  std::lock_guard<std::mutex> hold(t.lock);
  DWORD put = 0;
  WriteFile(t.file, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
}

}  // namespace netwire
