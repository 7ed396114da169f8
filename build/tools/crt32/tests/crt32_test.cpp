// Programs built against the 32-bit runtime (clang for i686-pc-windows-msvc, lld-link with QNCRT.LIB
// and KERNEL32.LIB) and run by pe-run under qemu-i386 print exactly what the same sources print
// built natively with gcc. The programs are files in testdata/; one table drives them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

namespace {

// Builds small programs against the 32-bit runtime, runs them in emulation and checks their
// output, either against a native build of the same source or against text worked out here.
// RunProgram starts every compiler, linker and test program and collects its exit code and both
// output streams. The Crt32 fixture adds the steps on top: BuildCross makes the image, BuildNative
// its counterpart, and RunCross starts the image with a Windows command line from QuoteArg. Build
// errors are recorded without stopping the test, so each test checks for failures before it runs
// what it built. Output passes through Unix before comparison, because the runtime's text mode
// writes CR LF.
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] with exactly `env`, `input` on its standard input, in folder `cwd`.
RunResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& input,
              const std::string& cwd) {
  RunResult r;
  int in[2], out[2], err[2];
  // If the pipes cannot be made, the exit code stays -1, which no finished process can give.
  if (pipe(in) || pipe(out) || pipe(err)) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copies of the pipe ends, above all in[1]: while it held that one
    // itself, its standard input would never reach the end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    // execve does no PATH search, so argv[0] has to be a usable path.
    execve(a[0], a.data(), e.data());
    // _exit leaves without the parent's atexit functions and without flushing stdio buffers copied
    // by fork. 127 reports that the program could not be started, 126 that its folder could not be
    // entered.
    _exit(127);
  }
  // The parent gives up the child's ends; if it kept out[1] or err[1], reading would never see the
  // end of the stream.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  size_t sent = 0;
  // With no input the pipe is closed at once, so the program reads end of file instead of waiting.
  if (input.empty()) close(in[1]), in[1] = -1;
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  bool outOpen = true, errOpen = true;
  // All three pipes are served in one loop, since a program blocked on a full error pipe would
  // never finish its standard output.
  while (outOpen || errOpen) {
    pollfd p[3];
    int n = 0;
    // Positions in p for this round; -1 marks a stream that is already closed and not polled.
    int io = -1, ie = -1, ii = -1;
    if (outOpen) io = n, p[n++] = {out[0], POLLIN, 0};
    if (errOpen) ie = n, p[n++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) ii = n, p[n++] = {in[1], POLLOUT, 0};
    // The limit applies to each wait, not to the whole run, so a slow program that keeps writing
    // is left alone.
    if (poll(p, n, 120000) <= 0) {
      // a program that hangs is stopped, and the test fails on its exit code
      kill(pid, SIGKILL);
      r.err += "(stopped after two minutes without output)";
      break;
    }
    char buf[4096];
    // Any event leads to a read, a hang-up too, because only a read returning 0 shows that
    // everything has been collected.
    if (io >= 0 && p[io].revents) {
      ssize_t k = read(out[0], buf, sizeof buf);
      if (k > 0) r.out.append(buf, k);
      else if (k == 0 || errno != EAGAIN) outOpen = false;
    }
    if (ie >= 0 && p[ie].revents) {
      ssize_t k = read(err[0], buf, sizeof buf);
      if (k > 0) r.err.append(buf, k);
      else if (k == 0 || errno != EAGAIN) errOpen = false;
    }
    if (ii >= 0 && p[ii].revents) {
      ssize_t k = write(in[1], input.data() + sent, input.size() - sent);
      if (k > 0) sent += k;
      // Closing after the last byte gives the program its end of input; a failed write also ends
      // the sending.
      if (k <= 0 || sent == input.size()) close(in[1]), in[1] = -1;
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported as 128 plus its number, so the SIGKILL after a timeout shows up
  // as 137.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Compilers and linkers run with this environment; the programs under test get a fixed list
// instead, so the host's settings cannot change their output.
std::vector<std::string> HostEnv() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  return env;
}

// The command line a Windows starter writes for an argument vector (the inverse of the runtime's
// splitting rules).
std::string QuoteArg(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  // Backslashes are held back until the next character shows whether they must be doubled.
  size_t slashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Before a quote, each held backslash is doubled and one more escapes the quote: one backslash
    // and a quote become three backslashes and a quote.
    if (c == '"') q.append(slashes * 2 + 1, '\\');
    else q.append(slashes, '\\');
    slashes = 0;
    q += c;
  }
  // Trailing backslashes are doubled, or the last one would escape the closing quote.
  q.append(slashes * 2, '\\');
  return q + "\"";
}

// Drops a CR only directly before a LF; a CR anywhere else stays and shows up as a difference.
std::string Unix(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) r += s[i];
  return r;
}

bool HasLoneNewline(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return true;
  return false;
}

#ifdef CRT32_HAVE_TOOLS
class Crt32 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {CRT32_CLANG, CRT32_LLD_LINK, CRT32_QEMU, CRT32_GCC, CRT32_PERUN})
      if (access(tool, X_OK) != 0) GTEST_SKIP() << "missing " << tool;
  }
  // Builds a testdata program for the emulated target; answers the image's path.
  std::string BuildCross(const std::string& src, const std::string& out, bool exceptions = false) {
    // The file ending selects the language; anything but .cpp is built as C.
    bool cxx = src.size() > 4 && src.substr(src.size() - 4) == ".cpp";
    std::string obj = out + ".obj", exe = out + ".exe";
    // -nostdinc leaves out the default header folders, so only clang's own headers and the
    // runtime's are found. With -Werror, a warning from those headers fails the build.
    std::vector<std::string> cc = {CRT32_CLANG, "--target=i686-pc-windows-msvc", "-nostdinc", "-isystem",
                                   std::string(CRT32_RESOURCE) + "/include", "-I", std::string(CRT32_DIR) + "/include",
                                   "-O1", "-Wall", "-Werror", "-c", src, "-o", obj};
    // The C++ options go in directly after the compiler and its target.
    if (cxx) cc.insert(cc.begin() + 2, {exceptions ? "-fexceptions" : "-fno-exceptions", "-std=c++17"});
    RunResult c = RunProgram(cc, HostEnv(), "", "");
    EXPECT_EQ(c.exitCode, 0) << "clang " << src << "\n" << c.out << c.err;
    RunResult l = RunProgram({CRT32_LLD_LINK, "/nologo", "/subsystem:console", "/out:" + exe, obj,
                       std::string(CRT32_DIR) + "/lib/QNCRT.LIB", std::string(CRT32_DIR) + "/lib/KERNEL32.LIB"},
                      HostEnv(), "", "");
    EXPECT_EQ(l.exitCode, 0) << "lld-link " << src << "\n" << l.out << l.err;
    // The path is returned even when a step failed; callers check for failures before using it.
    return exe;
  }
  std::string BuildNative(const std::string& src, const std::string& out) {
    bool cxx = src.size() > 4 && src.substr(src.size() - 4) == ".cpp";
    std::vector<std::string> cc = {CRT32_GCC, cxx ? "-xc++" : "-xc", cxx ? "-std=c++17" : "-std=gnu11", "-O1", src,
                                   "-o", out, "-lm"};
    if (cxx) cc.push_back("-lstdc++");
    RunResult c = RunProgram(cc, HostEnv(), "", "");
    EXPECT_EQ(c.exitCode, 0) << "gcc " << src << "\n" << c.out << c.err;
    return out;
  }
  RunResult RunCross(const std::string& exe, const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& input, const std::string& cwd) {
    // The command line starts with the bare file name, while pe-run gets the full path separately.
    // The whole line travels as one argument, and the program's runtime splits it again.
    std::string cmd = QuoteArg(exe.substr(exe.rfind('/') + 1));
    for (auto& a : args) cmd += " " + QuoteArg(a);
    return RunProgram({CRT32_QEMU, CRT32_PERUN, exe, cmd}, env, input, cwd);
  }
  pftest::TempDir tmp_;
};

struct Case {
  const char* name;
  const char* file;
  std::vector<std::string> args;
  std::string input;
  bool exceptions = false;  // C++ compiled with exception tables (the program throws nothing)
  // Both builds get the same TZ value; POSIX notation counts west as positive, so EST5 is five
  // hours behind UTC.
  std::string zone = "TZ=UTC0";
};

TEST_F(Crt32, ProgramsPrintWhatTheyPrintNatively) {
  const std::vector<Case> cases = {
      {"stdio and files", "files.c", {}, ""},
      {"conversions and sorting", "convert.c", {}, ""},
      {"the heap", "heap.c", {}, ""},
      {"strings and characters", "strings.c", {}, ""},
      {"floating-point formatting", "floats.c", {}, ""},
      {"doubles to text and back", "roundtrip.c", {}, ""},
      {"every printf flag, width and precision", "formats.c", {}, ""},
      {"mathematics", "maths.c", {}, ""},
      {"time with a fixed time", "times.c", {}, ""},
      {"time in a zone west of UTC", "times.c", {}, "", false, "TZ=EST5"},
      {"time in a zone east of UTC", "times.c", {}, "", false, "TZ=<+0530>-5:30"},
      {"arguments and the environment", "args.c", {"one", "two words", "quote\"d", "back\\slash\\", "tab\tsep", ""}, ""},
      {"C++ classes and static objects", "classes.cpp", {}, ""},
      {"C++ with exception tables", "classes.cpp", {}, "", true},
      {"the C++ library's containers, strings and atomics", "containers.cpp", {}, ""},
      {"setjmp and longjmp", "jumps.c", {}, ""},
      {"typed input to scanf and fgets", "input.c", {},
       "42 -17 3.25 word\nthe rest of the line\nsecond line\n0x1f 077 1e3\nlast line without newline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> env = {c.zone, "QN_GREETING=hello there", "QN_EMPTY=", "LANG=C"};
    std::string src = std::string(CRT32_TESTDATA) + "/" + c.file;
    // The table index keeps the names apart when a source is used more than once, as times.c and
    // classes.cpp are.
    std::string base = tmp_.host(std::string(c.file).substr(0, std::string(c.file).find('.')) + (c.exceptions ? "-eh" : "") +
                                 std::to_string(&c - cases.data()));
    // Passing checks add no parts to the result, so a changed count means this case failed to
    // build. HasFailure() would stay true after an earlier failure and skip every later case.
    int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    std::string exe = BuildCross(src, base, c.exceptions);
    std::string native = BuildNative(src, base + ".native");
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) continue;
    // Each build runs in a folder of its own, so files written by one cannot be seen by the other.
    std::string dirN = base + ".run-n", dirX = base + ".run-x";
    mkdir(dirN.c_str(), 0700);
    mkdir(dirX.c_str(), 0700);
    std::vector<std::string> nargs = {native};
    nargs.insert(nargs.end(), c.args.begin(), c.args.end());
    RunResult want = RunProgram(nargs, env, c.input, dirN);
    RunResult got = RunCross(exe, c.args, env, c.input, dirX);
    EXPECT_EQ(got.exitCode, want.exitCode) << got.err;
    EXPECT_EQ(Unix(got.out), want.out) << got.err;
    // Looks at the raw output, because Unix() would hide a line end that lacks its CR.
    EXPECT_FALSE(HasLoneNewline(got.out)) << "text-mode output ends lines with CR LF";
    EXPECT_EQ(Unix(got.err), want.err);
  }
}

// A file that cannot be opened reads as an empty string, so a missing file fails the comparison
// with its expected content.
std::string ReadHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST_F(Crt32, WindowsPathsMapThroughTheDriveTable) {
  std::string exe = BuildCross(std::string(CRT32_TESTDATA) + "/paths.c", tmp_.host("paths"));
  if (HasFailure()) return;
  // The names are lower case on the host while the program asks for MIXED.TXT and SUB, which tests
  // that lookup ignores case.
  tmp_.write("drive/mixed.txt", "mixed case\n");
  tmp_.mkdir("drive/sub");
  tmp_.mkdir("drive/work");
  tmp_.write("outside.txt", "outside the drive\n");
  std::string drive = tmp_.host("drive");
  // The file outside D: by its C: name (C: is the whole host tree).
  std::string outside = "C:" + tmp_.host("outside.txt");
  for (char& c : outside) c = c == '/' ? '\\' : c;
  // The start folder lies under both C: and D:, and the program is expected to report it as
  // D:\work.
  RunResult r = RunCross(exe, {outside}, {"PF_DRIVES=C=/;D=" + drive, "TZ=UTC0"}, "", drive + "/work");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string want =
      "current folder D:\\work\n"
      "write D:\\out.txt: ok\n"
      "write D:/sub/two.txt: ok\n"
      "write rel.txt: ok\n"
      "write \\root.txt: ok\n"
      "write ..\\up.txt: ok\n"
      "write D:..\\sub\\..\\work\\./dots.txt...: ok\n"
      "read D:\\MIXED.TXT: mixed case\n"
      "read d:\\SUB\\Two.Txt: two\n"
      "read D:\\work\\DOTS.TXT: dots\n"
      "write D:\\caf\xe9.txt: ok\n"
      "read D:\\CAF\xc9.TXT: accent\n"
      "write E:\\nowhere.txt: No such file or directory\n"
      "write NUL: ok\n"
      "read " + outside + ": outside the drive\n"
      "read ctrlz.txt: before\n"
      "binary: 14 bytes\n"
      "mkdir: 1\n"
      "mkdir again: 0 error 183\n"
      "attributes: dir 1\n"
      "missing attributes: ffffffff error 2\n"
      "rmdir: 1 then 1\n"
      "find end error 18\n"
      "found caf\xe9.txt\n"
      "found mixed.txt\n"
      "found out.txt\n"
      "found root.txt\n"
      "found up.txt\n"
      "no match: 1 error 2\n"
      "chdir: 1\n"
      "current folder D:\\sub\n"
      "read two.txt: two\n"
      "full path D:\\sub\\b.txt file part b.txt\n"
      "module name ends with paths.exe: 1\n";
  EXPECT_EQ(Unix(r.out), want);
  // What the program wrote is where the drive table puts it.
  EXPECT_EQ(ReadHost(drive + "/out.txt"), "one\r\n");
  // These comparisons skip Unix() so that the CR LF in the file itself is checked.
  EXPECT_EQ(ReadHost(drive + "/sub/two.txt"), "two\r\n");
  EXPECT_EQ(ReadHost(drive + "/work/rel.txt"), "relative\r\n");
  EXPECT_EQ(ReadHost(drive + "/root.txt"), "rooted\r\n");
  EXPECT_EQ(ReadHost(drive + "/up.txt"), "up\r\n");
  // The program wrote this as D:..\sub\..\work\./dots.txt... from D:\work: the dot segments are
  // resolved and the trailing dots dropped.
  EXPECT_EQ(ReadHost(drive + "/work/dots.txt"), "dots\r\n");
  EXPECT_EQ(ReadHost(drive + "/caf\xc3\xa9.txt"), "accent\r\n");  // the host name is UTF-8
}

// Several threads: each has its own errno, strtok position and thread-local variables; the heap
// and the streams stay whole (every line written by one call arrives in one piece).
TEST_F(Crt32, ThreadsShareTheHeapAndStreamsAndKeepTheirOwnErrno) {
  std::string exe = BuildCross(std::string(CRT32_TESTDATA) + "/threads.c", tmp_.host("threads"));
  if (HasFailure()) return;
  RunResult r = RunCross(exe, {}, {}, "", tmp_.host());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string out = Unix(r.out);
  std::istringstream lines(out);
  std::string line;
  int perThread[4] = {0, 0, 0, 0};
  std::vector<std::string> summary;
  while (std::getline(lines, line)) {
    int k, i;
    char tail[64];
    // A line torn apart by another thread fails this pattern or the check of its tail. Unmatched
    // lines land in summary and break the comparison below. The width 63 leaves room for the
    // terminator in tail.
    if (sscanf(line.c_str(), "thread %d line %d of twenty, %63[^\n]", &k, &i, tail) == 3) {
      ASSERT_TRUE(k >= 0 && k < 4) << line;
      EXPECT_STREQ(tail, "all of it on one line") << line;
      ++perThread[k];
    } else {
      summary.push_back(line);
    }
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(perThread[k], 20) << k;
  // sum over 200 rounds of the first n of i + k, n = 1 + (37 round + 11 k) % 300, modulo 100000
  std::vector<std::string> want;
  for (int k = 0; k < 4; ++k) {
    long sum = 0;
    for (int round = 0; round < 200; ++round) {
      // n runs from 1 to 300, so block sizes vary by round and thread. For thread 0, round 0 has n
      // = 1 and adds 0; round 1 has n = 38 and adds 0 + 1 + ... + 37 = 703.
      int n = 1 + (round * 37 + k * 11) % 300;
      for (int i = 0; i < n; ++i) sum += i + k;
    }
    want.push_back("thread " + std::to_string(k) + ": errno " + std::to_string(1000 + k) + " pieces 3 sum " +
                   std::to_string(sum % 100000) + " counter " + std::to_string(100 + k));
  }
  want.push_back("main errno 7 counter 100");
  // Comparing the whole vector also fixes the order: the four thread summaries by number, then the
  // main thread's line.
  EXPECT_EQ(summary, want) << out;

  // C++ thread_local objects: built as each thread starts, destroyed as it ends.
  exe = BuildCross(std::string(CRT32_TESTDATA) + "/tlocal.cpp", tmp_.host("tlocal"));
  if (HasFailure()) return;
  r = RunCross(exe, {}, {}, "", tmp_.host());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Unix(r.out), "built 4 gone 3 main id 0\n");
}

// The helpers with register conventions against the same operations done here.
TEST_F(Crt32, CompilerHelpersComputeWhatTheOperatorsDo) {
  std::string exe = BuildCross(std::string(CRT32_TESTDATA) + "/helpers.c", tmp_.host("helpers"));
  if (HasFailure()) return;
  RunResult r = RunCross(exe, {}, {}, "", tmp_.host());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string want;
  char line[256];
  const unsigned long long vs[] = {0x8000000000000001ull, 0x0123456789ABCDEFull, 1ull};
  // The counts lie on both sides of 32, where a 64-bit shift moves from one register half to the
  // other, and reach 64 and beyond.
  const int ns[] = {0, 1, 31, 32, 33, 63, 64, 100};
  for (unsigned long long v : vs)
    for (int n : ns) {
      // C++ leaves shifts by 64 or more undefined, so the expected result is spelled out: 0 for
      // the unsigned shifts, and for the signed one a shift by 63, which fills the value with its
      // sign bit.
      unsigned long long shl = n >= 64 ? 0 : v << n, ushr = n >= 64 ? 0 : v >> n;
      long long shr = (long long)v >> (n >= 64 ? 63 : n);
      snprintf(line, sizeof line, "%016llx %d shl %016llx shr %016llx ushr %016llx\n", v, n, shl,
               (unsigned long long)shr, ushr);
      want += line;
    }
  const long long as[] = {1000000000007LL, -1000000000007LL, 7, -0x7FFFFFFFFFFFFFFFLL};
  // Neither 0 nor -1 is a divisor, so no quotient here is undefined or overflows.
  const long long bs[] = {3, -3, 1000000000007LL, 0x100000001LL};
  for (long long a : as)
    for (long long b : bs) {
      // The unsigned pair reads the same bits as unsigned numbers: 7 divided by -3 becomes 7
      // divided by 2^64 - 3, giving 0 remainder 7.
      snprintf(line, sizeof line, "%lld %lld divrem %lld %lld udivrem %llu %llu\n", a, b, a / b, a % b,
               (unsigned long long)a / (unsigned long long)b, (unsigned long long)a % (unsigned long long)b);
      want += line;
    }
  const double ds[] = {0.0, 1.9, -1.9, 4294967296.5, -9007199254740993.0, 123456789012.75};
  for (double d : ds) {
    // The conversion cuts towards zero, so -1.9 gives -1; 4294967296.5 checks a result that needs
    // more than 32 bits.
    snprintf(line, sizeof line, "ftol2 %.2f %lld\n", d, (long long)d);
    want += line;
  }
  int probe = 0;
  // The terms are n and n + 1 for 1 to 20, which add up to 210 + 230 = 440.
  for (int n = 1; n <= 20; ++n) probe += (char)n + (char)(n + 1);
  want += "probe " + std::to_string(probe) + "\n";
  EXPECT_EQ(Unix(r.out), want);
}

// The ways a program ends: exit codes, messages and what atexit functions see.
TEST_F(Crt32, ProgramsEndByExitAbortAssertAndSignals) {
  std::string exe = BuildCross(std::string(CRT32_TESTDATA) + "/ending.c", tmp_.host("ending"));
  if (HasFailure()) return;
  struct End {
    std::vector<std::string> args, env;
    int code;
    std::string out, err;
  };
  // Returning from main and the raise case show the atexit lines; abort, a failed assert and a
  // signal's default action end with code 3 and without them. The assert text contains its
  // position in ending.c, so moving that assert means changing this entry.
  const std::vector<End> ends = {
      {{}, {}, 0, "atexit first\natexit last\n", ""},
      {{"raise"}, {}, 4, "handler for 2\nafter the handler: reset\nignored: 0\nunknown: refused\natexit first\natexit last\n", ""},
      {{"abort"}, {}, 3, "before abort\nhandler for 22\n", "\nabnormal program termination\n"},
      {{"assert"}, {}, 3, "", "Assertion failed: two + two == 5, file " + std::string(CRT32_TESTDATA) + "/ending.c, line 37\n"
                              "\nabnormal program termination\n"},
      {{"raise-default"}, {}, 3, "unflushed text is written\n", ""},
      {{}, {"QN_EXIT_AGAIN=1"}, 9, "atexit first\natexit last\n", ""},
  };
  for (const End& e : ends) {
    // Both entries without arguments are traced as "return"; the second differs only in its
    // environment.
    SCOPED_TRACE(e.args.empty() ? "return" : e.args[0]);
    RunResult r = RunCross(exe, e.args, e.env, "", tmp_.host());
    EXPECT_EQ(r.exitCode, e.code) << r.err;
    EXPECT_EQ(Unix(r.out), e.out);
    EXPECT_EQ(Unix(r.err), e.err);
  }
}

// Every function kernel32.def promises is one pe-run's kernel32 has: a program importing all of
// them loads (pe-run refuses an image with an import it does not have).
TEST_F(Crt32, PeRunHasEveryExportOfTheImportLibrary) {
  std::ifstream def(CRT32_K32DEF);
  std::string word, src = "#include <stdio.h>\n";
  std::string table = "void* const all[] = {\n";
  int count = 0;
  bool exports = false;
  while (def >> word) {
    if (word == "EXPORTS") {
      exports = true;
      continue;
    }
    // Everything before the EXPORTS word is header and is passed over; after it, each word must
    // have the form name@bytes.
    if (!exports) continue;
    size_t at = word.find('@');
    ASSERT_NE(at, std::string::npos) << word;
    int bytes = std::stoi(word.substr(at + 1));
    std::string name = word.substr(0, at), params;
    // The number after @ is the size of the stdcall arguments, and the linker matches the
    // decorated name. The declaration therefore needs one int per four bytes: a name ending in @8
    // gets "int, int".
    for (int i = 0; i < bytes / 4; ++i) params += std::string(i ? ", " : "") + "int";
    src += "__declspec(dllimport) void __stdcall " + name + "(" + (params.empty() ? "void" : params) + ");\n";
    table += "    (void*)" + name + ",\n";
    ++count;
  }
  // Guards against a definition file that is missing or read wrongly, where an almost empty table
  // would prove nothing.
  ASSERT_GT(count, 50);
  src += table +
         "};\nint main(void) {\n  unsigned n = 0;\n  for (unsigned i = 0; i < sizeof all / sizeof all[0]; ++i) n += all[i] != 0;\n"
         "  printf(\"%u\\n\", n);\n  return 0;\n}\n";
  std::string file = tmp_.write("imports.c", src);
  std::string exe = BuildCross(file, tmp_.host("imports"));
  if (HasFailure()) return;
  RunResult r = RunCross(exe, {}, {}, "", tmp_.host());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The program prints how many table entries are not null, which has to equal the number of names
  // read.
  EXPECT_EQ(Unix(r.out), std::to_string(count) + "\n") << r.err;
}
#else
// Keeps a test visible as skipped when the tools were not found at configuration; it is a plain
// TEST because the fixture exists only in the other branch.
TEST(Crt32, ProgramsPrintWhatTheyPrintNatively) {
  GTEST_SKIP() << "clang, lld-link, llvm-lib, llvm-dlltool, qemu-i386 or gcc missing: the runtime's programs are not built";
}
#endif

}  // namespace
