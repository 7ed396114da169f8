// The search part of the buffer benchmark: on the benchmark's buffer and its file, a find near
// the end (plain, case-blind and a pattern), counting a common word by FindAgain, replacing every
// occurrence of a word and "$" by ";" and undoing each, beside grep and sed on the same file in
// the same run. Replaced texts, written by the save's own writer, are compared with sed's output,
// undone ones with the file.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edfind.h"

namespace searchbench_local {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Shell(const std::string& command) {
  auto start = Clock::now();
  int rc = std::system(command.c_str());
  double ms = Since(start);
  if (rc != 0) std::printf("  (command failed: %s)\n", command.c_str());
  return ms;
}

// The least of a few runs of a peer command: one run is at the mercy of a busy machine.
double BestShell(const std::string& command) {
  double best = Shell(command);
  for (int i = 1; i < 3; ++i) best = std::min(best, Shell(command));
  return best;
}

void Row(const char* what, double ours, const char* tool, double theirs) {
  std::printf("%-34s %10.1f ms   %-28s %10.1f ms   ratio %6.2f\n", what, ours, tool, theirs, theirs > 0 ? ours / theirs : 0);
}

// Writes the buffer as a save writes it (the save's own writer, its line ends), into a new file.
bool WriteLines(cEditBuffer& buffer, const std::string& path) {
  std::string win = "C:" + path;
  for (char& c : win)
    if (c == '/') c = '\\';
  HANDLE h = CreateFileA(win.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok;
  {
    cFileOutStore store(h);
    ok = buffer.WriteToStore(store, 0);
  }
  return CloseHandle(h) && ok;
}

bool Same(const std::string& a, const std::string& b) {
  return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

void SetFind(const char* pattern, bool exact, bool whole, bool syntax) {
  SetFindState(pattern, !exact, whole, syntax);
}

// Finds from the top of the buffer; answers the line (1-based) of the match, 0 when none.
uint32_t FindFromTop(cEditBuffer& buffer) {
  cEditPaneState state;
  sFindTarget target;
  target.buffer = &buffer;
  target.state = &state;
  return FindInPane(target, FindSearcher(), false) ? state.cursorLine + 1 : 0;
}

// The least time of three finds from the top (a find changes nothing); *line gets its answer.
double TimeFind(cEditBuffer& buffer, uint32_t* line) {
  double best = 1e18;
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    *line = FindFromTop(buffer);
    best = std::min(best, Since(start));
  }
  return best;
}

void Run(cEditBuffer& buffer, const std::string& file, const std::string& host) {
  std::printf("\nsearch and replace\n");
  // The word near the end: the name of the last function.
  std::string word;
  for (sLineRec* l = buffer.Lines().Last(); l && word.empty(); l = l->prev) {
    std::string t = l->Text();
    std::size_t at = t.find("function_");
    if (at != std::string::npos) word = t.substr(at, 17);
  }
  // grep's output goes to a file: with its output on /dev/null grep stops at the first match.
  const std::string out = " > '" + host + "/grep.txt'";
  SetFind(word.c_str(), true, false, false);
  uint32_t line = 0;
  double ours = TimeFind(buffer, &line);
  Row("find a word near the end", ours, "grep -n -F", BestShell("grep -n -F '" + word + "' '" + file + "'" + out));
  std::printf("  (%s on line %u of %u)\n", word.c_str(), line, buffer.Lines().Count());

  std::string upper = word;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  SetFind(upper.c_str(), false, false, false);
  ours = TimeFind(buffer, &line);
  Row("find it case-blind", ours, "grep -n -i -F", BestShell("grep -n -i -F '" + upper + "' '" + file + "'" + out));
  std::printf("  (%s on line %u)\n", upper.c_str(), line);

  std::string prefix = word.substr(0, 14);
  std::string pattern = "%int " + prefix + "[0-9]@(int";
  std::string ere = "^int " + prefix + "[0-9]*\\(int";
  SetFind(pattern.c_str(), true, false, true);
  ours = TimeFind(buffer, &line);
  Row("find a pattern near the end", ours, "grep -n -E", BestShell("grep -n -E '" + ere + "' '" + file + "'" + out));
  std::printf("  (%s on line %u)\n", pattern.c_str(), line);

  // Counting by FindAgain: each step is a command of its own (undo records, a group).
  SetFind("step", true, true, false);
  cEditPaneState state;
  sFindTarget target;
  target.buffer = &buffer;
  target.state = &state;
  uint64_t count = 0;
  auto start = Clock::now();
  if (FindInPane(target, FindSearcher(), false)) {
    ++count;
    while (FindAgainCore(target, false, false)) ++count;
  }
  ours = Since(start);
  std::string counted = host + "/count.txt";
  double grep = Shell("grep -o -w step '" + file + "' | wc -l > '" + counted + "'");
  Row("count \"step\" by FindAgain", ours, "grep -o -w | wc -l", grep);
  unsigned long long theirs = 0;
  if (FILE* f = std::fopen(counted.c_str(), "r")) {
    if (std::fscanf(f, "%llu", &theirs) != 1) theirs = 0;
    std::fclose(f);
  }
  std::printf("  (%llu found, grep %llu)\n", static_cast<unsigned long long>(count), theirs);

  // Replace all, then undo, against sed.
  auto replaceAll = [&](const char* what, bool syntax, const char* with, const std::string& sed, const char* label,
                        const char* tool) {
    SetFind(what, true, false, syntax);
    sReplaceState& r = ReplaceState();
    r = sReplaceState();
    r.showDialog = false;
    r.confirm = false;
    r.replacement = with;
    cEditPaneState at;
    sFindTarget t;
    t.buffer = &buffer;
    t.state = &at;
    auto begin = Clock::now();
    ReplaceCommand(t);
    double mine = Since(begin);
    std::string expected = host + "/sed.cpp", got = host + "/ours.cpp";
    Row(label, mine, tool, Shell("sed '" + sed + "' '" + file + "' > '" + expected + "'"));
    WriteLines(buffer, got);
    std::printf("  (%d occurrences, %u undo records, text %s sed's)\n", r.replaced, buffer.Lines().Undo().RecordCount(),
                Same(got, expected) ? "equal to" : "DIFFERENT FROM");
    begin = Clock::now();
    ededit::UndoGroup(buffer, &at);
    mine = Since(begin);
    WriteLines(buffer, got);
    bool same = Same(got, file);
    std::printf("%-34s %10.1f ms   (cmp with the file: %s)\n", "  undo it", mine, same ? "equal" : "DIFFERENT");
  };
  replaceAll("step", false, "stage", "s/step/stage/g", "replace all \"step\" by \"stage\"", "sed 's/step/stage/g'");
  replaceAll("$", true, ";", "s/\\r$/;\\r/", "replace all \"$\" by \";\"", "sed 's/$/;/'");
  std::system(("rm -f '" + host + "/sed.cpp' '" + host + "/ours.cpp' '" + host + "/grep.txt' '" + counted + "'").c_str());
}

}  // namespace searchbench_local

void RunSearchBench(cEditBuffer& buffer, const std::string& file, const std::string& host) {
  searchbench_local::Run(buffer, file, host);
}
