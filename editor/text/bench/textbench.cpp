// Times the editor's buffers on a generated C++ source of about 100 MB (CR LF, about 2.5
// million lines): open, paging through the whole file, jumps to the middle and the end, typing a
// line at the middle and "/*" at the top, saving, deleting half the file as a block and undoing
// it; beside each, in the same run on the same file, grep and sed doing the nearest thing.
//
//   quilltext_bench [host-folder] [megabytes]
//   quilltext_bench --open FILE     opens FILE and prints its line count, nothing else: a whole
//                                   process to time beside `sed -n '$='` on the same file
//   quilltext_bench --save FILE     opens FILE and saves it again (its text unchanged, marked changed),
//                                   then prints the save's own time: a whole process beside
//                                   `sed -n p FILE > copy`
//   quilltext_bench --memory FILE   opens FILE, then replaces every "step" by "stage": the memory
//                                   of the line storage and of the process against the file's size
//   quilltext_bench --generate FILE MB   writes the benchmark's source of about MB megabytes
//   (--open, --save and --memory take "read" after FILE: the file read into the buffer, not seen
//   in place)
#include <windows.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "benchsource.h"
#include "edcolour.h"
#include "ededit.h"
#include "edfind.h"
#include "editprompt.h"

namespace {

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

// The process's user and system time so far.
double CpuMs() {
  struct rusage use {};
  getrusage(RUSAGE_SELF, &use);
  auto ms = [](const struct timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(use.ru_utime) + ms(use.ru_stime);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or 0.
long long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  long long value = 0;
  while (in >> key) {
    if (key == std::string(field) + ":") {
      in >> value;
      return value;
    }
    std::getline(in, key);
  }
  return 0;
}

}  // namespace

// The search part (searchbench.cpp).
void RunSearchBench(cEditBuffer& buffer, const std::string& file, const std::string& host);

namespace {

class QuietPrompts final : public iEditPrompts {
 public:
  void Message(const std::string& text, UINT) override { std::printf("  message: %s\n", text.c_str()); }
  bool AskYesNo(const std::string&) override { return true; }
  void Beep(UINT) override {}
  void PaneMessage(const std::string& text) override { std::printf("  pane: %s\n", text.c_str()); }
};

void Row(const char* what, double ours, const char* tool, double theirs) {
  if (tool)
    std::printf("%-34s %10.1f ms   %-28s %10.1f ms   ratio %6.2f\n", what, ours, tool, theirs, theirs > 0 ? ours / theirs : 0);
  else
    std::printf("%-34s %10.1f ms\n", what, ours);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--generate") return WriteBenchSource(argv[2], std::atol(argv[3])) ? 0 : 1;
  // "read" after FILE: the file read into the buffer, as a file that cannot be seen in place is.
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 4 && std::string(argv[3]) == "read" && (first == "--open" || first == "--save" || first == "--memory")) {
    cEditBuffer::SetInPlaceLoadsFrom(UINT64_MAX);
    --argc;
  }
  if (argc == 3 && std::string(argv[1]) == "--memory") {
    std::string win = std::string("C:") + argv[2];
    for (char& c : win)
      if (c == '/') c = '\\';
    QuietPrompts prompts;
    SetEditPrompts(&prompts);
    SetUndoLevels(300);
    long long fileBytes = 0;
    if (FILE* f = std::fopen(argv[2], "rb")) {
      std::fseek(f, 0, SEEK_END);
      fileBytes = std::ftell(f);
      std::fclose(f);
    }
    if (fileBytes <= 0) return 1;
    const double mb = 1024.0 * 1024.0;
    const long long baseKb = StatusKb("VmRSS"), baseAnonKb = StatusKb("RssAnon");
    auto report = [&](const char* when, cEditBuffer& buffer) {
      const double heap = static_cast<double>(buffer.Lines().Heap().CommittedBytes());
      const double rss = static_cast<double>(StatusKb("VmRSS") - baseKb) * 1024.0;
      const double hwm = static_cast<double>(StatusKb("VmHWM") - baseKb) * 1024.0;
      // The process's own memory, without the file's pages a view of it shares with the file cache.
      const double own = static_cast<double>(StatusKb("RssAnon") - baseAnonKb) * 1024.0;
      const double f = static_cast<double>(fileBytes);
      std::printf("%-26s heap %8.1f MB %5.2fx   process %8.1f MB %5.2fx (its own %8.1f MB %5.2fx)   peak %8.1f MB %5.2fx   "
                  "(file %.1f MB%s)\n",
                  when, heap / mb, heap / f, rss / mb, rss / f, own / mb, own / f, hwm / mb, hwm / f, f / mb,
                  buffer.Lines().Heap().FileViewMapped() ? ", seen in place" : "");
    };
    cEditBuffer buffer;
    if (!buffer.LoadFromFile(win, 0)) return 1;
    std::printf("%u lines\n", buffer.Lines().Count());
    report("after the open", buffer);
    std::printf("  (chunks hold %u bytes, %u of them on the free list)\n", buffer.Lines().Heap().GetTotalSize(), buffer.Lines().Heap().GetTotalFree());
    SetFindState("step", false, false, false);
    sReplaceState& r = ReplaceState();
    r = sReplaceState();
    r.showDialog = false;
    r.confirm = false;
    r.replacement = "stage";
    cEditPaneState at;
    sFindTarget target;
    target.buffer = &buffer;
    target.state = &at;
    ReplaceCommand(target);
    std::printf("%d replaced, %u undo records\n", r.replaced, buffer.Lines().Undo().RecordCount());
    report("after the replace-all", buffer);
    SetEditPrompts(nullptr);
    return 0;
  }
  if (argc == 3 && (std::string(argv[1]) == "--open" || std::string(argv[1]) == "--save")) {
    std::string win = std::string("C:") + argv[2];
    for (char& c : win)
      if (c == '/') c = '\\';
    QuietPrompts prompts;
    SetEditPrompts(&prompts);
    cEditBuffer buffer;
    if (!buffer.LoadFromFile(win, 0)) return 1;
    std::printf("%u\n", buffer.Lines().Count());
    if (std::string(argv[1]) == "--save") {
      buffer.SetRemoveTrailingSpaces(false);
      buffer.NoteChange();  // a save writes only a changed buffer
      auto start = Clock::now();
      const double cpu = CpuMs();
      if (!buffer.SaveBuffer()) return 1;
      std::printf("save %.1f ms, cpu %.1f ms\n", Since(start), CpuMs() - cpu);
    }
    SetEditPrompts(nullptr);
    return 0;
  }
  std::string host = argc > 1 ? argv[1] : "/tmp/quilltext-bench";
  long megabytes = argc > 2 ? std::atol(argv[2]) : 100;
  std::system(("mkdir -p '" + host + "'").c_str());
  std::string file = host + "/big.cpp";
  std::string win = "C:" + file;
  for (char& c : win)
    if (c == '/') c = '\\';

  if (!WriteBenchSource(file, megabytes)) return 1;
  QuietPrompts prompts;
  SetEditPrompts(&prompts);
  SetUndoLevels(300);

  cEditBuffer buffer;
  auto start = Clock::now();
  if (!buffer.LoadFromFile(win, 0)) {
    std::printf("cannot open %s\n", win.c_str());
    return 1;
  }
  double open = Since(start);
  sFileTypeOptions cpp;
  cpp.language = kLanguageCpp;
  buffer.ImportRecord(cpp);
  ScanCommentStates(buffer);
  uint32_t count = buffer.Lines().Count();
  std::printf("file %s: %u lines, line ends %d\n\n", file.c_str(), count, buffer.LineEndMode());
  // Into a file: with its output on /dev/null grep stops at the first match.
  Row("open", open, "grep -c ''", Shell("grep -c '' '" + file + "' > '" + host + "/count.txt'"));
  Row("open (against sed)", open, "sed -n '$='", Shell("sed -n '$=' '" + file + "' >/dev/null"));

  // Page down through the whole file: each page reads its 60 lines' texts.
  start = Clock::now();
  unsigned long long sum = 0;
  uint32_t pages = 0;
  for (sLineRec* top = buffer.Lines().First(); top; ++pages) {
    sLineRec* l = top;
    for (int i = 0; i < 60 && l; ++i, l = l->next) sum += l->used ? static_cast<unsigned char>(l->text[0]) : 0;
    top = l;
  }
  double paging = Since(start);
  Row("page down through the file", paging, nullptr, 0);
  std::printf("  (%u pages, checksum %llu)\n", pages, sum);

  auto window = [&](uint32_t at) {
    auto t = Clock::now();
    sLineRec* l = buffer.Lines().LineAt(at);
    for (int i = 0; i < 60 && l; ++i, l = l->next) sum += l->used;
    return Since(t);
  };
  uint32_t mid = count / 2;
  Row("thumb jump to the middle", window(mid), "sed -n 'M,+60p'",
      Shell("sed -n '" + std::to_string(mid + 1) + ",+60p' '" + file + "' >/dev/null"));
  Row("thumb jump to the end", window(count - 60), "sed -n 'END,+60p'",
      Shell("sed -n '" + std::to_string(count - 59) + ",+60p' '" + file + "' >/dev/null"));

  // Typing a line at the middle, key by key, then Enter.
  cEditPaneState pane;
  pane.cursorLine = mid;
  std::string typed = "int added_in_the_middle = 42; // typed";
  start = Clock::now();
  for (char c : typed) ededit::TypeChar(buffer, &pane, c);
  ededit::Enter(buffer, &pane);
  double typing = Since(start);
  Row("type a line at the middle (per key)", typing / static_cast<double>(typed.size() + 1), nullptr, 0);
  cEditPaneState top;
  start = Clock::now();
  ededit::TypeChar(buffer, &top, '/');
  ededit::TypeChar(buffer, &top, '*');
  Row("type \"/*\" at the top (per key)", Since(start) / 2, nullptr, 0);
  std::printf("  (the second key opens a comment: the lines below are rescanned as they are shown)\n");
  // Showing the last line afterwards brings every state above it up to date, once.
  start = Clock::now();
  EnsureCommentStates(buffer.Lines(), buffer.Lines().Last());
  Row("show the end after it (once)", Since(start), nullptr, 0);
  std::printf("  (last line %s)\n", buffer.Lines().Last()->commentState == kInsideComment ? "inside the comment" : "NOT inside");

  start = Clock::now();
  buffer.SetRemoveTrailingSpaces(false);
  bool saved = buffer.SaveBuffer();
  const double save = Since(start);  // taken before the peer runs
  Row(saved ? "save" : "save (FAILED)", save, "sed -n p > copy",
      Shell("sed -n p '" + file + "' > '" + host + "/copy.cpp'"));

  // Delete the second half as a block, then undo it.
  uint32_t from = buffer.Lines().Count() / 2;
  cEditPaneState block;
  block.cursorLine = buffer.Lines().Count() - 1;
  block.cursorCol = buffer.Lines().Last()->used;
  block.hasAnchor = true;
  block.anchorLine = from;
  block.anchorCol = 0;
  block.selectionShown = true;
  start = Clock::now();
  uint64_t chars = 0;
  for (sLineRec* l = buffer.Lines().LineAt(from); l; l = l->next) chars += l->used + (l->next ? 1u : 0u);
  std::string text = ededit::TextForward(buffer, from, 0, static_cast<uint32_t>(chars));
  buffer.Lines().Undo().SetGroup(NextUndoGroup());
  ededit::RecordUndo(buffer, &block, kUndoBlockDeleted, text.data(), static_cast<uint32_t>(text.size()));
  ededit::DeleteForward(buffer, from, 0, static_cast<uint32_t>(chars));
  buffer.NoteChange();
  Row("delete half the file as a block", Since(start), nullptr, 0);
  std::printf("  (%u lines left)\n", buffer.Lines().Count());
  start = Clock::now();
  ededit::UndoGroup(buffer, &block);
  Row("undo the deletion", Since(start), nullptr, 0);
  std::printf("  (%u lines again)\n", buffer.Lines().Count());
  RunSearchBench(buffer, file, host);
  SetEditPrompts(nullptr);
  std::system(("rm -f '" + file + "' '" + host + "/copy.cpp' '" + host + "/count.txt'").c_str());
  return 0;
}
