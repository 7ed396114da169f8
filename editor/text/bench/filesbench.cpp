// Times find in files over a generated tree of 20,000 sources (200 folders of 100) beside
// `grep -rl` and `find`, and file compare of two generated 100 MB sources that differ in one line
// near the end beside `cmp`; each in the same run on the same files, the peer run first so that
// both meet a warm file cache. A second, smaller tree shows the time per file stays flat.
//
//   quilltext_files_bench [host-folder] [files] [megabytes]
//   quilltext_files_bench --tree FOLDER FILES      makes the tree alone (kept)
//   quilltext_files_bench --find FOLDER [WORD]     find in files of WORD in *.cpp;*.h under FOLDER,
//                                                  the files found printed (names only without WORD)
//   quilltext_files_bench --compare FILE1 FILE2    loads both and prints the first difference
// The last three are whole processes to time beside grep -rl, find and cmp on the same files.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchsource.h"
#include "edbuffer.h"
#include "edcompare.h"
#include "edgrep.h"
#include "editprompt.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Shell(const std::string& command) {
  auto start = Clock::now();
  int rc = std::system(command.c_str());
  double ms = Since(start);
  if (rc != 0 && rc != 256) std::printf("  (command failed: %s)\n", command.c_str());
  return ms;
}

std::string Capture(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string ToWin(const std::string& host) {
  std::string win = "C:" + host;
  for (char& c : win)
    if (c == '/') c = '\\';
  return win;
}

class BenchPrompts final : public iEditPrompts {
 public:
  void Message(const std::string& text, UINT) override { std::printf("  message: %s\n", text.c_str()); }
  bool AskYesNo(const std::string&) override { return true; }
  void Beep(UINT) override {}
  void PaneMessage(const std::string&) override {}
};

void Row(const char* what, double ours, const char* tool, double theirs) {
  if (tool)
    std::printf("%-40s %10.1f ms   %-34s %10.1f ms   ratio %6.2f\n", what, ours, tool, theirs, theirs > 0 ? ours / theirs : 0);
  else
    std::printf("%-40s %10.1f ms\n", what, ours);
}

// A tree of `files` sources in folders of 100, about 3 KB each; one file in 50 holds the needle
// near its end, and one folder in ten holds headers.
void MakeTree(const std::string& root, long files) {
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::filesystem::create_directories(root, ec);
  char line[160];
  for (long i = 0; i < files; ++i) {
    std::string folder = root + "/d" + std::to_string(i / 100 / 10) + "/e" + std::to_string(i / 100);
    if (i % 100 == 0) std::filesystem::create_directories(folder, ec);
    std::string name = folder + "/f" + std::to_string(i) + ((i / 100) % 10 == 3 ? ".h" : i % 7 == 0 ? ".txt" : ".cpp");
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) continue;
    for (int n = 0; n < 70; ++n) {
      int len = std::snprintf(line, sizeof line, "\tint v%d = x * %ld + y; // step %d\r\n", n, i, n);
      std::fwrite(line, 1, static_cast<size_t>(len), f);
    }
    if (i % 50 == 17) std::fputs("\tcall(needle_word);\r\n", f);
    std::fputs("}\r\n", f);
    std::fclose(f);
  }
}

struct sTreeTimes {
  double search, list;
  uint32_t rows, listed;
};

sTreeTimes TimeTree(const std::string& root) {
  sTreeTimes t{};
  for (int pass = 0; pass < 2; ++pass) {
    cFindInFilesWalker walker;
    cFilePath start(ToWin(root).c_str());
    walker.SetDirectory(start);
    walker.SetPatterns("*.cpp;*.h", " ,;");
    walker.m_recurse = 1;
    sSearchRequest request;
    if (pass == 0) request.pattern = "needle_word";
    cSearchResultsLevel rows;
    cSearchProgress progress;
    auto begin = Clock::now();
    sGlobalFindRun run = RunGlobalFind(request, kScopeCriteria, walker, nullptr, rows, progress);
    (pass == 0 ? t.search : t.list) = Since(begin);
    (pass == 0 ? t.rows : t.listed) = run.rowsFound;
  }
  return t;
}

// A compare window over a buffer without a window.
class BenchWindow final : public iCompareWindow {
 public:
  explicit BenchWindow(cEditBuffer* b) : m_buffer(b) {}
  bool Exists() override { return true; }
  cLineList* Lines() override { return &m_buffer->Lines(); }
  void ShowBlock(uint32_t, uint32_t, uint16_t) override {}
  void ClearBlock() override {}

 private:
  cEditBuffer* m_buffer;
};

void MakeBig(const std::string& file, long megabytes, long changedLine) { WriteBenchSource(file, megabytes, changedLine); }

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--tree" && argc == 4) {
    MakeTree(argv[2], std::atol(argv[3]));
    return 0;
  }
  if (mode == "--find" && (argc == 3 || argc == 4)) {
    BenchPrompts prompts;
    SetEditPrompts(&prompts);
    cFindInFilesWalker walker;
    cFilePath start(ToWin(argv[2]).c_str());
    walker.SetDirectory(start);
    walker.SetPatterns("*.cpp;*.h", " ,;");
    walker.m_recurse = 1;
    sSearchRequest request;
    if (argc == 4) request.pattern = argv[3];
    cSearchResultsLevel rows;
    cSearchProgress progress;
    sGlobalFindRun run = RunGlobalFind(request, kScopeCriteria, walker, nullptr, rows, progress);
    std::printf("%u\n", run.rowsFound);
    SetEditPrompts(nullptr);
    return 0;
  }
  if (mode == "--compare" && argc == 4) {
    BenchPrompts prompts;
    SetEditPrompts(&prompts);
    cEditBuffer one, two;
    if (!one.LoadFromFile(ToWin(argv[2]), 0) || !two.LoadFromFile(ToWin(argv[3]), 0)) return 2;
    BenchWindow w1(&one), w2(&two);
    cCompareRun run;
    run.Begin(&w1, 0, &w2, 0);
    int found = run.NextDifference();
    std::printf("%s\n", found ? run.MessageText().c_str() : "none");
    SetEditPrompts(nullptr);
    return found ? 1 : 0;
  }
  if (!mode.empty() && mode[0] == '-') {
    std::fprintf(stderr,
                 "usage: quilltext_files_bench [host-folder] [files] [megabytes]\n"
                 "       quilltext_files_bench --tree FOLDER FILES | --find FOLDER [WORD] | --compare FILE1 FILE2\n");
    return 2;
  }
  std::string host = argc > 1 ? argv[1] : "/tmp/quilltext-files-bench";
  long files = argc > 2 ? std::atol(argv[2]) : 20000;
  long megabytes = argc > 3 ? std::atol(argv[3]) : 100;
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  BenchPrompts prompts;
  SetEditPrompts(&prompts);

  // Find in files, on the full tree and on a quarter of it.
  for (long n : {files / 4, files}) {
    std::string root = host + "/tree" + std::to_string(n);
    MakeTree(root, n);
    // Into a file: grep may stop early when its output is /dev/null.
    std::string grep = "grep -rl --include='*.cpp' --include='*.h' -F needle_word '" + root + "' > '" + host + "/grep.txt'";
    std::string find = "find '" + root + "' -type f \\( -iname '*.cpp' -o -iname '*.h' \\) >/dev/null";
    Shell(grep);  // warms the cache
    double theirs = Shell(grep);
    double theirsFind = Shell(find);
    sTreeTimes t = TimeTree(root);
    std::string expected = Capture("grep -rl --include='*.cpp' --include='*.h' -F needle_word '" + root + "' | wc -l");
    std::printf("tree of %ld files: %u rows (grep -rl: %s), %u files named\n", n, t.rows, expected.c_str(), t.listed);
    Row("find in files \"needle_word\"", t.search, "grep -rl --include", theirs);
    Row("find in files, names only", t.list, "find -type f -iname", theirsFind);
    std::printf("  (%.1f us a file searched)\n\n", t.search * 1000.0 / static_cast<double>(t.listed ? t.listed : 1));
    std::filesystem::remove_all(root, ec);
    std::filesystem::remove_all(host + "/grep.txt", ec);
  }

  // File compare: one changed line at 99% of the file.
  std::string a = host + "/one.cpp", b = host + "/two.cpp";
  MakeBig(a, megabytes, -1);
  long lines = std::atol(Capture("wc -l < '" + a + "'").c_str());
  long changed = lines - lines / 100;
  MakeBig(b, megabytes, changed);
  Shell("cmp '" + a + "' '" + b + "' >/dev/null");  // warms the cache
  double theirs = Shell("cmp '" + a + "' '" + b + "' >/dev/null");
  cEditBuffer one, two;
  auto begin = Clock::now();
  if (!one.LoadFromFile(ToWin(a), 0) || !two.LoadFromFile(ToWin(b), 0)) {
    std::printf("cannot load the compare files\n");
    return 1;
  }
  double load = Since(begin);
  BenchWindow w1(&one), w2(&two);
  cCompareRun run;
  begin = Clock::now();
  run.Begin(&w1, 0, &w2, 0);
  int found = run.NextDifference();
  double step = Since(begin);
  std::string difference = found ? run.MessageText() : "none";
  begin = Clock::now();
  int match = run.NextMatch();
  double resync = Since(begin);
  std::printf("compare of two %ld MB files, %ld lines: %s (cmp: %s)\n", megabytes, lines, difference.c_str(),
              Capture("cmp '" + a + "' '" + b + "' | sed 's/.*differ: //'").c_str());
  Row("compare: first difference (loaded)", step, "cmp", theirs);
  Row("compare: load both and first difference", load + step, "cmp", theirs);
  Row("compare: next match", resync, nullptr, 0);
  std::printf("  (%s)\n", match ? run.MessageText().c_str() : "no match");
  SetEditPrompts(nullptr);
  std::filesystem::remove_all(a, ec);
  std::filesystem::remove_all(b, ec);
  return 0;
}
