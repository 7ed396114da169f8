// The Java debug engine over the real virtual machine kernel, on a program compiled by javac in the
// test's own tree: start, a breakpoint in a loop, go, the call list, a step, stop; refusals in
// between, no virtual machine left behind, and the call list, the locals and the threads against
// jdb on the same program, and expressions through the expression compiler against jdb's `print`.
#include <gtest/gtest.h>
#include <windows.h>

#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pftest.h"
#include "qjcall.h"
#include "sleuth.h"

extern char** environ;

namespace sleuth_test {
namespace {

std::string JdkTool(const char* name) {
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
    std::string t = std::string(home) + "/bin/" + name;
    if (access(t.c_str(), X_OK) == 0) return t;
  }
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    std::string t = std::string(dir) + "/" + name;
    if (access(t.c_str(), X_OK) == 0) return t;
  }
  return "";
}

int RunHost(std::vector<std::string> argv, const std::string& cwd) {
  std::vector<char*> a;
  for (std::string& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Host processes whose command line names the tree (the virtual machines of this test).
int JavaProcessesIn(const std::string& tree) {
  int n = 0;
  DIR* d = opendir("/proc");
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream f(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    std::string line = s.str();
    if (line.find("java") != std::string::npos && line.find(tree) != std::string::npos &&
        line.find("sleuth_tests") == std::string::npos)
      ++n;
  }
  closedir(d);
  return n;
}

// What jdb answers to `command` at the `hits`-th hit of a breakpoint at `where`, jdb started on
// the program `cls` in `cwd`. jdb answers some commands (print) after its prompt: the answer to
// the command's i-th line is waited for, up to the end of its line, as marks[i] before the next.
std::string JdbAt(const std::string& cwd, const std::string& cls, const std::string& where, int hits,
                  const std::string& command, const std::vector<std::string>& marks = {}) {
  std::string jdb = JdkTool("jdb");
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return "";
  std::vector<std::string> argv = {jdb, "-classpath", ".", cls};
  std::vector<char*> a;
  for (std::string& x : argv) a.push_back(x.data());
  a.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return "";
  }
  auto say = [&](const std::string& text) { return write(in[1], text.data(), text.size()) == ssize_t(text.size()); };
  std::string text;
  // Reads until `mark` is in the output or jdb ends (a minute at most without any output).
  // One more piece of output: false at the end or after a minute of silence.
  auto readMore = [&] {
    char buf[4096];
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) return false;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) return false;
    text.append(buf, size_t(n));
    return true;
  };
  auto readUntil = [&](const char* mark) {
    while (!mark || text.find(mark) == std::string::npos)
      if (!readMore()) return mark == nullptr;
    return true;
  };
  bool stopped = say("stop at " + where + "\nrun\n");
  for (int hit = 0; stopped && hit < hits; ++hit) {
    stopped = (hit == 0 || say("cont\n")) && readUntil("Breakpoint hit");
    if (stopped) text.erase(0, text.find("Breakpoint hit") + 14);
    // The prompt that follows the hit's report, so that no answer is interleaved with it.
    stopped = stopped && readUntil("[1] ");
  }
  if (stopped) {
    // The i-th line of the command is sent after the answer to the one before it came.
    std::istringstream lines(command);
    std::string line;
    for (size_t i = 0; std::getline(lines, line); ++i) {
      say(line + "\n");
      if (i >= marks.size()) continue;
      size_t at;
      while ((at = text.find(marks[i])) == std::string::npos || text.find('\n', at) == std::string::npos)
        if (!readMore()) break;
    }
    say("exit\n");
    readUntil(nullptr);
  }
  close(in[1]);
  close(out[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return text;
}

// The call stack jdb reports at a breakpoint, innermost first, as "Class.method:line".
std::vector<std::string> JdbWhere(const std::string& cwd, const std::string& cls, const std::string& where) {
  const std::string text = JdbAt(cwd, cls, where, 1, "where");
  std::vector<std::string> frames;
  static const std::regex kFrame(R"(\[\d+\] ([\w.$]+)\.(\w+) \(\w+\.java:(\d+)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kFrame); it != std::sregex_iterator(); ++it)
    frames.push_back((*it)[1].str() + "." + (*it)[2].str() + ":" + (*it)[3].str());
  return frames;
}

std::mutex g_linesLock;
std::vector<std::string> g_lines;
void OnLine(const char* line) {
  std::lock_guard<std::mutex> g(g_linesLock);
  g_lines.emplace_back(line);
}

const char kHello[] =
    "public class Hello {\n"
    "  static int twice(int n) {\n"
    "    int r = n * 2;\n"
    "    return r;\n"
    "  }\n"
    "\n"
    "  public static void main(String[] args) {\n"
    "    int sum = 0;\n"
    "    for (int i = 0; i < 3; i++) {\n"
    "      sum += twice(i);\n"
    "    }\n"
    "    String done = \"sum \" + sum;\n"
    "  }\n"
    "  private static int secret = 7;\n"
    "}\n";

class SleuthTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string javac = JdkTool("javac");
    if (JdkTool("java").empty() || javac.empty()) GTEST_SKIP() << "java or javac is not installed";
    dir.write("Hello.java", kHello);
    ASSERT_EQ(RunHost({javac, "-g", "Hello.java"}, dir.host()), 0);
    ASSERT_EQ(VEInitDebug(34), 0);
    VERegisterInfoCallBack(OnLine);
  }
  void TearDown() override {
    VEClearAllBpts();
    VEStopApp(1);
    VERegisterInfoCallBack(nullptr);
  }
  // The class record of Hello.java (or of another class's source) as the source index gives it.
  bool HelloRecord(VESrcInfoRec* rec, const std::string& cls = "Hello") {
    int n = 0;
    VESrcIndexRec* list = VEGetSrcInfoIndexList(dir.win(cls + ".java").c_str(), nullptr, &n);
    if (!list || n != 1) return false;
    EXPECT_EQ(VEGetRefString(list->className), cls);
    int code = VEGetSrcInfoOfIndex(&list->key, rec);
    VEFreeSrcInfoIndexList(list);
    return code == 0 && rec->kind == 2;
  }
  // Hello started and stopped at the `hits`-th hit of a breakpoint at `line`: true when it stands
  // there (the breakpoint's class record freed).
  bool StopAtHello(int line, int hits, const std::string& cls = "Hello") {
    if (VESetCurrentApp(dir.win(cls + ".class").c_str(), nullptr, nullptr) != 0) return false;
    VEStopRec stop{};
    if (VEStartApp(1, &stop) != 3) return false;
    VESrcInfoRec* rec = VENewSrcInfo();
    bool ok = HelloRecord(rec, cls) && VESetSrcBpt(0, rec, line, 1, 0) == 0;
    VEFreeSrcInfo(rec);
    for (int i = 0; ok && i < hits; ++i) ok = VEGo(2, &stop) == 3;
    return ok;
  }
  // The data list of frame 0 (the caller frees it); null when there is none.
  static VEDataItemRec* FrameZeroData() {
    VECallEntryRec* calls = nullptr;
    int n = 0;
    const int code = VEGetCallList(&calls, &n);
    VEDataItemRec* list = nullptr;
    if ((code != 0 && code != 3) || n < 1 || VEGetDataList(calls[0].context, &list) != 0) return nullptr;
    return list;
  }
  pftest::TempDir dir;
};

TEST_F(SleuthTest, ChoosingTheApplication) {
  // The kind comes from the extension, case-insensitively; only ".html" is an applet.
  struct {
    const char* path;
    int status;
  } cases[] = {{"C:\\x\\Hello.class", 4}, {"C:\\x\\HELLO.CLASS", 4}, {"C:\\x\\page.html", 4}, {"C:\\x\\page.htm", 0}, {"C:\\x\\prog", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(VESetCurrentApp(c.path, nullptr, nullptr), 0) << c.path;
    EXPECT_EQ(VEQueryStatus(), c.status) << c.path;
  }
  EXPECT_EQ(VESetCurrentApp(nullptr, nullptr, nullptr), 1);
  VEStopRec stop{-5, -5};
  EXPECT_EQ(VEGo(2, &stop), 1) << "nothing loaded";
  EXPECT_EQ(stop.code, -5) << "the stop record is left alone";
  VECallEntryRec* calls = nullptr;
  int n = 0;
  EXPECT_EQ(VESetCurrentApp("C:\\x\\prog.exe", nullptr, nullptr), 0);
  EXPECT_EQ(VEStartApp(1, &stop), 1) << "a native program is not this engine's";
  (void)calls;
  (void)n;
}

TEST_F(SleuthTest, BreakpointInTheLoopGoCallListStepAndStop) {
  ASSERT_EQ(VESetCurrentApp(dir.win("Hello.class").c_str(), nullptr, nullptr), 0);
  VEStopRec stop{-1, -1};
  ASSERT_EQ(VEStartApp(1, &stop), 3);
  EXPECT_EQ(stop.code, 3);
  EXPECT_EQ(stop.detail, 0);
  EXPECT_EQ(VEQueryStatus(), 1 | 4);
  EXPECT_EQ(JavaProcessesIn(dir.host()), 1);
  // Loaded: another application is refused and the old one kept.
  EXPECT_EQ(VESetCurrentApp("C:\\x\\Other.class", nullptr, nullptr), 1);

  VESrcInfoRec* rec = VENewSrcInfo();
  ASSERT_TRUE(HelloRecord(rec));
  EXPECT_STREQ(VEGetRefString(rec->fileName), "Hello.java");
  EXPECT_EQ(VESetSrcBpt(0, rec, 10, 1, 0), 0);
  EXPECT_EQ(VESetSrcBpt(0, rec, 10, 1, 0), 0) << "the same line again";
  EXPECT_EQ(VEGetBptCount(), 1);
  EXPECT_EQ(VESetSrcBpt(2, rec, 12, 1, 0), 6);
  {
    // The breakpoint's class, file and line, as a breakpoint list reads them.
    VESrcInfoRec* of = VENewSrcInfo();
    int at = 0;
    EXPECT_EQ(VEGetSrcInfoFromBpt(0, of, &at, nullptr), 0);
    EXPECT_EQ(at, 10);
    EXPECT_STREQ(VEGetRefString(of->className), "Hello");
    EXPECT_STREQ(VEGetRefString(of->fileName), "Hello.java");
    EXPECT_EQ(VEGetSrcInfoFromBpt(1, of, &at, nullptr), 5) << "no second breakpoint";
    VEFreeSrcInfo(of);
  }

  ASSERT_EQ(VEGo(2, &stop), 3);
  EXPECT_EQ(stop.code, 3);
  EXPECT_EQ(stop.detail, 0) << "the index of the breakpoint hit";
  VECallEntryRec* calls = nullptr;
  int n = 0;
  ASSERT_EQ(VEGetCallList(&calls, &n), 0) << "fresh after the go: 0 once";
  ASSERT_GE(n, 1);
  EXPECT_STREQ(VEGetRefString(calls[0].method), "main");
  EXPECT_STREQ(VEGetRefString(calls[0].className), "Hello");
  ASSERT_NE(calls[0].context, nullptr);
  EXPECT_EQ(calls[0].context->w[0], 4u);
  int line = 0;
  VESrcInfoRec* at = VENewSrcInfo();
  EXPECT_EQ(VEGetSrcInfoFromCall(0, at, &line, nullptr), 0);
  EXPECT_EQ(line, 10);
  EXPECT_STREQ(VEGetRefString(at->className), "Hello");
  EXPECT_EQ(VEGetSrcInfoFromCall(n, at, &line, nullptr), 5);
  EXPECT_EQ(VEGetCallList(&calls, &n), 3) << "no run since: unchanged";

  // Step into goes into twice; step out comes back; step over stays in main.
  EXPECT_EQ(VEGo(0, &stop), 2);
  EXPECT_EQ(stop.detail, -1);
  ASSERT_EQ(VEGetCallList(&calls, &n), 0);
  EXPECT_STREQ(VEGetRefString(calls[0].method), "twice");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(VEGo(3, &stop), 2);
  EXPECT_EQ(VEGo(1, &stop), 2);
  ASSERT_EQ(VEGetCallList(&calls, &n), 0);
  EXPECT_STREQ(VEGetRefString(calls[0].method), "main");
  EXPECT_EQ(VEGetSrcInfoFromCall(0, at, &line, nullptr), 0);
  EXPECT_GE(line, 9);
  EXPECT_LE(line, 10);

  EXPECT_EQ(VEStopApp(1), 0);
  EXPECT_EQ(VEQueryStatus(), 4) << "nothing loaded, the kind stays Java";
  EXPECT_EQ(JavaProcessesIn(dir.host()), 0) << "the virtual machine has ended";
  EXPECT_EQ(VEGo(2, &stop), 1);
  EXPECT_EQ(VEClearBpt(1), 5);
  EXPECT_EQ(VEClearBpt(0), 0) << "nothing loaded: only the list";
  EXPECT_EQ(VEGetBptCount(), 0);
  VEFreeSrcInfo(rec);
  VEFreeSrcInfo(at);
}

TEST_F(SleuthTest, GoRunsToTheEndAndStartAgainRestartsTheProgram) {
  ASSERT_EQ(VESetCurrentApp(dir.win("Hello.class").c_str(), nullptr, nullptr), 0);
  VEStopRec stop{};
  ASSERT_EQ(VEStartApp(1, &stop), 3);
  ASSERT_EQ(VEStartApp(1, &stop), 3) << "a loaded program is stopped first";
  EXPECT_EQ(JavaProcessesIn(dir.host()), 1);
  EXPECT_EQ(VEGo(2, &stop), 7);
  EXPECT_EQ(VEQueryStatus(), 4);
  EXPECT_EQ(JavaProcessesIn(dir.host()), 0);
}

// Stop while the program runs: the virtual machine is ended, the outstanding go answers, and the
// break request stops a running program where it is.
TEST_F(SleuthTest, StopAndBreakWhileTheProgramRuns) {
  dir.write("Spin.java",
            "public class Spin {\n  static volatile long n;\n  public static void main(String[] a) {\n"
            "    while (true) {\n      n++;\n    }\n  }\n}\n");
  ASSERT_EQ(RunHost({JdkTool("javac"), "-g", "Spin.java"}, dir.host()), 0);
  ASSERT_EQ(VESetCurrentApp(dir.win("Spin.class").c_str(), nullptr, nullptr), 0);
  VEStopRec stop{};
  ASSERT_EQ(VEStartApp(1, &stop), 3);
  for (int round = 0; round < 2; ++round) {
    int code = -1;
    std::thread go([&] { code = VEGo(2, &stop); });
    // The go reaches the kernel some time after the thread starts: wait for the running flag,
    // then for the break to be taken.
    pftest::WaitUntil([] { return (VEQueryStatus() & 2) != 0; });
    if (round == 0) {
      int broke = 1;
      pftest::WaitUntil([&] { return (broke = VEStopApp(0)) == 0; });
      go.join();
      EXPECT_EQ(broke, 0);
      EXPECT_EQ(code, 6) << "stopped by the break";
      VECallEntryRec* calls = nullptr;
      int n = 0;
      ASSERT_EQ(VEGetCallList(&calls, &n), 0);
      EXPECT_STREQ(VEGetRefString(calls[0].method), "main");
    } else {
      EXPECT_EQ(VEStopApp(1), 0);
      go.join();
      EXPECT_EQ(code, 7) << "the program ended";
      EXPECT_EQ(VEQueryStatus(), 4);
    }
  }
  EXPECT_EQ(JavaProcessesIn(dir.host()), 0);
}

// The call list at a breakpoint inside a called method agrees with jdb's `where` on the same
// program and breakpoint: the same frames, classes, methods and lines.
TEST_F(SleuthTest, CallListAgreesWithJdb) {
  if (JdkTool("jdb").empty()) GTEST_SKIP() << "jdb is not installed";
  const std::vector<std::string> oracle = JdbWhere(dir.host(), "Hello", "Hello:3");
  ASSERT_EQ(oracle.size(), 2u) << "jdb gave no call stack";
  ASSERT_TRUE(StopAtHello(3, 1));
  VECallEntryRec* calls = nullptr;
  int n = 0;
  ASSERT_EQ(VEGetCallList(&calls, &n), 0);
  std::vector<std::string> frames;
  VESrcInfoRec* at = VENewSrcInfo();
  for (int i = 0; i < n; ++i) {
    int line = 0;
    ASSERT_EQ(VEGetSrcInfoFromCall(i, at, &line, nullptr), 0);
    frames.push_back(std::string(VEGetRefString(calls[i].className)) + "." + VEGetRefString(calls[i].method) + ":" +
                     std::to_string(line));
  }
  EXPECT_EQ(frames, oracle);
  VEFreeSrcInfo(at);
}

// The locals of a frame agree with jdb's `locals` at the same stop (the second hit of a
// breakpoint in main's loop): the same names, the same values of the numbers, and the arguments
// array is an expandable object.
TEST_F(SleuthTest, DataListAgreesWithJdb) {
  if (JdkTool("jdb").empty()) GTEST_SKIP() << "jdb is not installed";
  const std::string text = JdbAt(dir.host(), "Hello", "Hello:10", 2, "locals");
  std::map<std::string, std::string> oracle;
  static const std::regex kLocal(R"((?:^|\n)(\w+) = ([^\r\n]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kLocal); it != std::sregex_iterator(); ++it)
    oracle[(*it)[1].str()] = (*it)[2].str();
  ASSERT_EQ(oracle.count("i"), 1u) << text;
  ASSERT_TRUE(StopAtHello(10, 2));
  VEDataItemRec* list = FrameZeroData();
  ASSERT_NE(list, nullptr);
  std::map<std::string, const VEDataItemRec*> items;
  for (const VEDataItemRec* item = list; item; item = item->next) items[VEGetRefString(item->name)] = item;
  std::vector<std::string> names, oracleNames;
  for (const auto& [name, item] : items) names.push_back(name);
  for (const auto& [name, value] : oracle) oracleNames.push_back(name);
  EXPECT_EQ(names, oracleNames) << text;
  for (const char* number : {"sum", "i"}) {
    ASSERT_EQ(items.count(number), 1u) << number;
    EXPECT_EQ(VEGetRefString(items[number]->value), oracle[number]) << number;
    EXPECT_STREQ(VEGetRefString(items[number]->typeName), "int") << number;
    EXPECT_EQ(items[number]->expandable, 0u);
    EXPECT_EQ(items[number]->handle, nullptr);
  }
  ASSERT_EQ(items.count("args"), 1u);
  EXPECT_EQ(items["args"]->expandable, 1u);
  ASSERT_NE(items["args"]->handle, nullptr);
  EXPECT_EQ(items["args"]->handle->w[0], 4u);
  VEFreeDataList(&list);
  EXPECT_EQ(list, nullptr);
  // A native context is not this engine's; no list is made.
  VEObjHandleRec native{};
  native.w[0] = 2;
  EXPECT_EQ(VEGetDataList(&native, &list), 13);
  EXPECT_EQ(list, nullptr);
}

// The members of an array and of an object, listed through their items' handles, agree with
// jdb's `dump` of the same locals at the same stop: the elements in order as [0], [1], ... with
// their values, the object's fields by name with theirs.
TEST_F(SleuthTest, MembersAgreeWithJdbDump) {
  if (JdkTool("jdb").empty()) GTEST_SKIP() << "jdb is not installed";
  dir.write("Bag.java",
            "public class Bag {\n"
            "  int count = 2;\n"
            "  String label = \"bag\";\n"
            "  public static void main(String[] args) {\n"
            "    int[] squares = { 0, 1, 4, 9 };\n"
            "    Bag bag = new Bag();\n"
            "    int stop = squares.length;\n"
            "  }\n"
            "}\n");
  ASSERT_EQ(RunHost({JdkTool("javac"), "-g", "Bag.java"}, dir.host()), 0);
  const std::string text = JdbAt(dir.host(), "Bag", "Bag:7", 1, "dump squares\ndump bag", {"}", "label: "});
  // jdb: " squares = {\n0, 1, 4, 9\n}" and " bag = {\n    count: 2\n    label: \"bag\"\n}"
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(squares = \{\s*([^}]*?)\s*\})"))) << text;
  std::vector<std::string> elements;
  std::stringstream list(m[1].str());
  for (std::string e; std::getline(list, e, ',');) elements.push_back(e.substr(e.find_first_not_of(' ')));
  ASSERT_EQ(elements.size(), 4u) << text;
  std::map<std::string, std::string> fields;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(bag = \{([^}]*))"))) << text;
  const std::string body = m[1].str();
  // (jdb's prompt can come before a field's line)
  static const std::regex kField(R"((count|label): ([^\r\n]*))");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), kField); it != std::sregex_iterator(); ++it)
    fields[(*it)[1].str()] = (*it)[2].str();
  ASSERT_EQ(fields.size(), 2u) << text;

  ASSERT_TRUE(StopAtHello(7, 1, "Bag"));
  VEDataItemRec* frame = FrameZeroData();
  ASSERT_NE(frame, nullptr);
  std::map<std::string, const VEDataItemRec*> locals;
  for (const VEDataItemRec* item = frame; item; item = item->next) locals[VEGetRefString(item->name)] = item;
  for (const char* name : {"squares", "bag"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(locals.count(name), 1u);
    ASSERT_NE(locals[name]->handle, nullptr);
    VEDataItemRec* members = nullptr;
    ASSERT_EQ(VEGetDataList(locals[name]->handle, &members), 0);
    std::vector<std::pair<std::string, std::string>> got, want;
    for (const VEDataItemRec* item = members; item; item = item->next)
      got.emplace_back(VEGetRefString(item->name), VEGetRefString(item->value));
    if (std::string(name) == "squares")
      for (size_t i = 0; i < elements.size(); ++i) want.emplace_back("[" + std::to_string(i) + "]", elements[i]);
    else
      for (const auto& [field, value] : fields) want.emplace_back(field, value);
    if (std::string(name) == "bag") std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << text;
    VEFreeDataList(&members);
  }
  VEFreeDataList(&frame);
}

// A range of an array's elements: the elements first to last with their own indexes, held to the
// array's end; a range past the end lists nothing, and a handle that is not a Java one is refused.
TEST_F(SleuthTest, ArrayRangesListTheirElementsOnly) {
  dir.write("Range.java",
            "public class Range {\n"
            "  public static void main(String[] args) {\n"
            "    int[] squares = { 0, 1, 4, 9, 16, 25 };\n"
            "    int stop = squares.length;\n"
            "  }\n"
            "}\n");
  ASSERT_EQ(RunHost({JdkTool("javac"), "-g", "Range.java"}, dir.host()), 0);
  ASSERT_TRUE(StopAtHello(4, 1, "Range"));
  VEDataItemRec* frame = FrameZeroData();
  ASSERT_NE(frame, nullptr);
  const VEDataItemRec* squares = nullptr;
  for (const VEDataItemRec* item = frame; item; item = item->next)
    if (std::string(VEGetRefString(item->name)) == "squares") squares = item;
  ASSERT_NE(squares, nullptr);
  ASSERT_NE(squares->handle, nullptr);
  struct Case {
    int first, last;
    std::vector<std::pair<std::string, std::string>> want;
  };
  const Case cases[] = {
      {2, 4, {{"[2]", "4"}, {"[3]", "9"}, {"[4]", "16"}}},
      {5, 9, {{"[5]", "25"}}},  // held to the end
      {0, 0, {{"[0]", "0"}}},
      {6, 8, {}},               // past the end
      {3, 1, {}},               // an empty range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    VEDataItemRec* list = nullptr;
    ASSERT_EQ(VEGetArrayDataList(squares->handle, c.first, c.last, &list), 0);
    std::vector<std::pair<std::string, std::string>> got;
    for (const VEDataItemRec* item = list; item; item = item->next)
      got.emplace_back(VEGetRefString(item->name), VEGetRefString(item->value));
    EXPECT_EQ(got, c.want);
    VEFreeDataList(&list);
  }
  VEObjHandleRec native{};
  native.w[0] = 2;
  VEDataItemRec* list = nullptr;
  EXPECT_EQ(VEGetArrayDataList(&native, 0, 1, &list), 1);
  EXPECT_EQ(list, nullptr);
  VEFreeDataList(&frame);
}

// The thread list at a breakpoint agrees with jdb's `threads` at the same stop: as many threads,
// each named in jdb's list under its group, the current one "main" of group "main"; asked again
// without a run it is unchanged.
TEST_F(SleuthTest, ThreadListAgreesWithJdb) {
  if (JdkTool("jdb").empty()) GTEST_SKIP() << "jdb is not installed";
  const std::string text = JdbAt(dir.host(), "Hello", "Hello:10", 1, "threads");
  std::vector<std::pair<std::string, std::string>> oracle;  // group, the thread's line
  static const std::regex kLine(R"((?:^|\n)(?:\S+\[\d+\] )?(?:Group ([^:\n]+):|\s+\([\w.$]+\)\w+\s+([^\r\n]*)))");
  std::string group;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kLine); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched)
      group = (*it)[1].str();
    else
      oracle.emplace_back(group, (*it)[2].str());
  }
  ASSERT_FALSE(oracle.empty()) << text;
  ASSERT_TRUE(StopAtHello(10, 1));
  VEThreadEntryRec* threads = nullptr;
  int n = 0, current = -1;
  ASSERT_EQ(VEGetThreadList(&threads, &n, &current), 0);
  ASSERT_EQ(size_t(n), oracle.size()) << text;
  for (int i = 0; i < n; ++i) {
    const std::string name = VEGetRefString(threads[i].name), inGroup = VEGetRefString(threads[i].group);
    EXPECT_EQ(threads[i].java, 1u);
    bool listed = false;
    for (const auto& [g, line] : oracle) listed = listed || (g == inGroup && line.rfind(name + " ", 0) == 0);
    EXPECT_TRUE(listed) << name << " of " << inGroup << "\n" << text;
  }
  ASSERT_GE(current, 0);
  ASSERT_LT(current, n);
  EXPECT_STREQ(VEGetRefString(threads[current].name), "main");
  EXPECT_STREQ(VEGetRefString(threads[current].group), "main");
  EXPECT_EQ(VEGetThreadList(&threads, &n, &current), 3) << "no run since: unchanged";
  EXPECT_EQ(VEStopApp(1), 0);
  EXPECT_EQ(VEGetThreadList(&threads, &n, &current), 1) << "no program";
}

// The expression class of `expr` at `line` of Hello.java, compiled by "qj" into the test's tree:
// its bytes (empty with the compiler's error text).
std::vector<uint8_t> CompileExpression(const pftest::TempDir& dir, const std::string& expr, int line, std::string* error) {
  const std::string out = dir.win("expr");
  CreateDirectoryA(out.c_str(), nullptr);
  if (qjcall::Compile(qjcall::BesideProgram(),
                      {"qj", "-d", out, "-XE" + expr, "-XL" + std::to_string(line), dir.win("Hello.java")}, error) != 0)
    return {};
  std::ifstream f(dir.host() + "/expr/$debug$.class", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove((dir.host() + "/expr/$debug$.class").c_str());
  return bytes;
}

// Expressions at the second hit of the loop's breakpoint: their values agree with jdb's `print`
// at the same stop; the class's line range holds the line; an assignment reaches the frame's
// local; a division by zero answers the exception; the handle is freed.
TEST_F(SleuthTest, ExpressionsAgreeWithJdbPrint) {
  if (JdkTool("jdb").empty()) GTEST_SKIP() << "jdb is not installed";
  const std::vector<std::string> exprs = {"i*2+1", "sum", "args.length", "\"s\" + i"};
  std::string commands;
  std::vector<std::string> marks;
  for (const std::string& e : exprs) {
    commands += (commands.empty() ? "" : "\n") + std::string("print ") + e;
    marks.push_back(" " + e + " = ");
  }
  const std::string text = JdbAt(dir.host(), "Hello", "Hello:10", 2, commands, marks);
  ASSERT_TRUE(StopAtHello(10, 2));
  for (const std::string& e : exprs) {
    SCOPED_TRACE(e);
    std::string error;
    std::vector<uint8_t> bytes = CompileExpression(dir, e, 10, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    VEObjHandleRec* handle = nullptr;
    int flag = -1;
    ASSERT_EQ(VELoadExprClass(bytes.data(), int(bytes.size()), &handle, &flag), 0);
    ASSERT_NE(handle, nullptr);
    std::unique_ptr<VEObjHandleRec*, void (*)(VEObjHandleRec**)> release(&handle, VEFreeObjHandle);
    EXPECT_EQ(handle->w[0], 1u);
    EXPECT_EQ(handle->w[1], 1u);
    int first = 0, last = 0;
    ASSERT_EQ(VEGetExprContextRange(handle, &first, &last), 0);
    EXPECT_LE(first, 10);
    EXPECT_GE(last, 10);
    VEExprResultRec result{};
    ASSERT_EQ(VEEvaluate(handle, 0, &result), 0);
    // jdb writes " EXPR = VALUE" (a string value in quotes).
    std::string value = VEGetRefString(result.value);
    const std::string shown = " " + e + " = ";
    const size_t at = text.find(shown);
    ASSERT_NE(at, std::string::npos) << text;
    std::string oracle = text.substr(at + shown.size());
    oracle = oracle.substr(0, oracle.find_first_of("\r\n"));
    EXPECT_EQ(value, oracle) << text;
    VEFreeExprResult(&result);
    EXPECT_EQ(result.value, 0u);
    release.reset();
    EXPECT_EQ(handle, nullptr);
  }
  // A method call of the program runs it (jdb's own answers to a call come unreliably while other
  // prints are pending); a private field of the class is read all the same, though the expression
  // class is another class (jdb knows no bare field name); an assignment to a local reaches the
  // frame; an exception is answered as such.
  struct {
    const char* expr;
    int code;
    const char* type;
    const char* value;
  } cases[] = {{"Hello.twice(i) + sum", 0, "int", "2"},
               {"secret * 2 + i", 0, "int", "15"},
               {"sum = 40", 0, "int", "40"},
               {"i / (i - 1)", 19, "(exception)", "java.lang.ArithmeticException: / by zero"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    std::string error;
    std::vector<uint8_t> bytes = CompileExpression(dir, c.expr, 10, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    VEObjHandleRec* handle = nullptr;
    ASSERT_EQ(VELoadExprClass(bytes.data(), int(bytes.size()), &handle, nullptr), 0);
    VEExprResultRec result{};
    EXPECT_EQ(VEEvaluate(handle, 0, &result), c.code);
    EXPECT_STREQ(VEGetRefString(result.typeName), c.type);
    EXPECT_STREQ(VEGetRefString(result.value), c.value);
    VEFreeExprResult(&result);
    VEFreeObjHandle(&handle);
  }
  VEDataItemRec* list = FrameZeroData();
  std::string sum;
  for (const VEDataItemRec* item = list; item; item = item->next)
    if (std::string(VEGetRefString(item->name)) == "sum") sum = VEGetRefString(item->value);
  EXPECT_EQ(sum, "40");
  VEFreeDataList(&list);
}

// The expression exports refuse what they cannot use, without a request.
TEST_F(SleuthTest, ExpressionRefusals) {
  std::string error;
  std::vector<uint8_t> bytes = CompileExpression(dir, "i + 1", 10, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  VEObjHandleRec* handle = reinterpret_cast<VEObjHandleRec*>(&error);
  EXPECT_EQ(VELoadExprClass(bytes.data(), int(bytes.size()), &handle, nullptr), 15) << "no program";
  EXPECT_EQ(handle, nullptr);
  VEExprResultRec result{};
  EXPECT_EQ(VEEvaluate(nullptr, 0, &result), 1);
  VEObjHandleRec empty{};
  EXPECT_EQ(VEEvaluate(&empty, 0, &result), 8);
  EXPECT_EQ(VEGetExprContextRange(nullptr, nullptr, nullptr), 1);
  VEObjHandleRec native{};
  native.w[0] = 1;
  EXPECT_EQ(VEGetExprContextRange(&native, nullptr, nullptr), 1) << "not a Java expression";
  EXPECT_EQ(VEEvaluate(&native, 0, &result), 1);
  EXPECT_EQ(result.type, 3u) << "void";
  VEFreeObjHandle(nullptr);
  // A compiler error comes back as the compiler's first message.
  EXPECT_TRUE(CompileExpression(dir, "i +", 10, &error).empty());
  EXPECT_NE(error.find("illegal start of expression"), std::string::npos) << error;
  EXPECT_EQ(qjcall::Compile(dir.win("none.DLL"), {"qj"}, &error), qjcall::kNotLoaded);
  EXPECT_EQ(error, "cannot load expression compiler");
}

}  // namespace
}  // namespace sleuth_test
