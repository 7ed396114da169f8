// Test helpers: assertion reports caught through the log hook, memory stores.
#include "testutil.h"

#include <cstring>

namespace {
// Gathers assertion reports in one list shared by every catcher, and passes store data through
// files in temporary directories.
std::vector<std::pair<std::string, long>> g_reports;
void Hook(const char* text, const char* file, long line) { g_reports.emplace_back(file ? file : "", line); }
}  // namespace

// Clearing the shared list means that a catcher made inside another's lifetime also discards what
// the outer one had gathered.
AssertCatcher::AssertCatcher() : m_old(SetLogHook(Hook)) { g_reports.clear(); }
AssertCatcher::~AssertCatcher() { SetLogHook(m_old); }
const std::vector<std::pair<std::string, long>>& AssertCatcher::reports() const { return g_reports; }
void AssertCatcher::clear() { g_reports.clear(); }
bool AssertCatcher::saw(const char* file, long line) const {
  for (auto& r : g_reports)
    if (r.first == file && r.second == line) return true;
  return false;
}

std::string WriteTextStore(const std::function<void(cOTextFileStore&)>& writer) {
  pftest::TempDir t;
  cOTextFileStore out;
  cFileSpec spec(t.win("store.txt").c_str());
  if (!out.Open(spec)) return "<open failed>";
  writer(out);
  // Closing comes before the read so that output still buffered in the store reaches the file.
  out.Close();
  return t.read("store.txt");
}

int ReadTextStore(const std::string& bytes, const std::function<int(cITextFileStore&)>& reader) {
  pftest::TempDir t;
  t.write("store.txt", bytes);
  cITextFileStore in;
  cFileSpec spec(t.win("store.txt").c_str());
  // A failed open answers -1, so a reader should keep that value out of its own results.
  if (!in.Open(spec)) return -1;
  return reader(in);
}
