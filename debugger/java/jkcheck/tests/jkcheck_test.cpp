// The Java virtual machine kernel driven by jkcheck over its real buffers and semaphores, on small
// programs compiled by javac in each test's own tree: the golden session, breaks, exceptions,
// deferred breakpoints, values, refusals, and no virtual machine left behind; jdb agrees with it.
#include <gtest/gtest.h>
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "pf/cmdline.h"
#include "pftest.h"
#include "pf/hostpath.h"
#include "runprogram.h"

namespace jkcheck_test {
namespace {

// Looks for the tool under JAVA_HOME first and falls back to the three system folders when the
// variable is unset, empty or leads to no executable file. An empty result means not found, which
// the callers turn into a skipped test.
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

// Binary mode keeps line ends as they are, which the byte-for-byte transcript comparison relies
// on. A file that cannot be opened reads as an empty string.
std::string ReadHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A host program run with an argument vector; its output (both streams) and exit code.
goldens::Ran RunHost(const std::vector<std::string>& argv, const std::string& dirWin) {
  goldens::Ran ran;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return ran;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = wr;
  PROCESS_INFORMATION pi{};
  std::string line = pf::JoinCommandLine(argv);
  std::string app = pf::WindowsFileName(argv[0]);
  // Handle inheritance must be on for the child to receive the pipe's write end. The command line
  // is passed as a writable buffer because CreateProcess takes a non-const string.
  BOOL ok = CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dirWin.c_str(), &si, &pi);
  // The parent's own write end has to go before the read loop: while it stays open the pipe never
  // reports its end, and ReadFile would block after the child has exited.
  CloseHandle(wr);
  if (!ok) {
    CloseHandle(rd);
    return ran;
  }
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(rd, buf, sizeof buf, &got, nullptr) && got) ran.out.append(buf, got);
  // The output has been drained before the wait below. Waiting first could hang, since a child
  // that fills the pipe blocks until somebody reads it.
  CloseHandle(rd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  // Stays 1, a failure, if the exit code cannot be fetched.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  ran.code = int(code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return ran;
}

// Each test works in its own temporary tree: it writes sources there, builds them with Compile,
// runs one command script through jkcheck with Script, and searches the transcript that comes
// back. The whole transcript is added to most failures, as it is the main evidence of what went
// wrong.
class JkcheckTest : public testing::Test {
 protected:
  void SetUp() override {
    java_ = JdkTool("java");
    javac_ = JdkTool("javac");
    // Checked in SetUp, so that a machine without a JDK skips the test bodies instead of failing
    // them.
    if (java_.empty() || javac_.empty()) GTEST_SKIP() << "java or javac is not installed";
  }
  void Compile(const std::string& file) {
    // The -g option makes javac record local variable names, without which locals and expressions
    // such as i == 2 could not be resolved by name.
    goldens::Ran r = RunHost({javac_, "-g", file}, dir.win());
    ASSERT_EQ(r.code, 0) << r.out;
  }
  // Runs a script written into the tree; the transcript.
  std::string Script(const std::string& text) {
    // Each call overwrites s.jks, so a test may run several scripts in turn. The exit code is
    // expected to be 0 even when commands in the script are refused: those refusals show up as
    // replies in the transcript. A wrong code is a non-fatal failure, so the caller still gets the
    // text.
    dir.write("s.jks", text);
    goldens::Ran r = goldens::RunProgram("jkcheck", "\"" + dir.win("s.jks") + "\"", dir.win());
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return r.out;
  }
  std::string java_, javac_;
  pftest::TempDir dir;
};

// The golden session: the transcript kept beside the test, byte for byte.
TEST_F(JkcheckTest, GoldenSessionOnHello) {
  // Source and script are copied into the tree, and the script is then named without a folder,
  // relying on the working directory passed to RunProgram.
  for (const char* f : {"Hello.java", "hello.jks"}) dir.write(f, ReadHost(std::string(JKCHECK_GOLDEN_DIR) + "/" + f));
  Compile("Hello.java");
  goldens::Ran r = goldens::RunProgram("jkcheck", "hello.jks", dir.win());
  EXPECT_EQ(r.code, 0) << r.err;
  std::string want = ReadHost(std::string(JKCHECK_GOLDEN_DIR) + "/hello.transcript");
  EXPECT_EQ(r.out, want);
  // The comparison above has already been made, so the run that rewrites the transcript still
  // reports the difference; the next run compares with the new file.
  if (pftest::UpdatingGoldens() && r.out != want)
    std::ofstream(std::string(JKCHECK_GOLDEN_DIR) + "/hello.transcript", std::ios::binary) << r.out;
}

// Conditions and count limits: evaluated in the virtual machine at each hit.
TEST_F(JkcheckTest, ConditionalBreakpointsAndCountLimits) {
  dir.write("Hello.java", ReadHost(std::string(JKCHECK_GOLDEN_DIR) + "/Hello.java"));
  Compile("Hello.java");
  std::string t = Script(
      "start Hello.class\n"
      "condbreak Hello 10 1 i == 2\n"
      "condbreak Hello 3 2\n"
      "condbreak Hello 4 1 n +\n"
      "go\n"
      "locals\n"
      "hits Hello 3\n"
      "go\n"
      "locals\n"
      "hits Hello 10\n"
      "go\n");
  // The second call of twice stops (limit 2), then the loop body once i is 2.
  EXPECT_NE(t.find("> condbreak Hello 4 1 n +\n  compiler: illegal start of expression\n"), std::string::npos) << t;
  EXPECT_NE(t.find("> go\n  3 (stopped at a breakpoint)\n> locals\n  0, 1 value(s) of frame 0\n  int n = 1\n"
                   "> hits Hello 3\n  0, hit 2 time(s)\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("  int sum = 2\n  int i = 2\n> hits Hello 10\n  0, hit 3 time(s)\n> go\n  3 (stopped at a breakpoint)\n"),
            std::string::npos) << t;
}

// The compiler and virtual machine run as tools (not debugged), and a class redefined in a
// stopped program.
TEST_F(JkcheckTest, CompileExecuteAndReload) {
  // Tool prints its first argument, so "tool ran" in the transcript proves both that the compiled
  // class was found in out and that exec passed the argument on. Bad has a syntax error, to show
  // that the compiler's own message reaches the transcript.
  dir.write("src/Tool.java", "public class Tool { public static void main(String[] a) { System.out.println(\"tool \" + a[0]); } }\n");
  dir.write("src/Bad.java", "public class Bad { int x = ; }\n");
  dir.write("Hello.java", ReadHost(std::string(JKCHECK_GOLDEN_DIR) + "/Hello.java"));
  Compile("Hello.java");
  dir.mkdir("out");
  std::string t = Script("compile javac -d " + dir.win("out") + " " + dir.win("src\\Tool.java") + "\n" +
                         "exec java -classpath " + dir.win("out") + " Tool ran\n" +
                         "compile javac -d " + dir.win("out") + " " + dir.win("src\\Bad.java") + "\n" +
                         "start Hello.class\nreload Hello main Hello.class\nreload Hello main Missing.class\n");
  EXPECT_TRUE(dir.exists("out/Tool.class")) << t;
  EXPECT_NE(t.find("  message 0: tool ran\n  0\n"), std::string::npos) << t;
  EXPECT_NE(t.find("error: illegal start of expression"), std::string::npos) << t;
  // The same class is reloaded from a file that exists and from one that does not; the replies 0
  // and 1 tell the two outcomes apart.
  EXPECT_NE(t.find("> reload Hello main Hello.class\n  0\n> reload Hello main Missing.class\n  1\n"), std::string::npos) << t;
}

const char kLoop[] =
    "public class Spin {\n"
    "  static volatile long n;\n"
    "  public static void main(String[] a) {\n"
    "    while (true) {\n"
    "      n++;\n"
    "    }\n"
    "  }\n"
    "}\n";

// Three sessions in one script: paused, inspected, resumed and stopped; killed while running; and
// stopped by a breakpoint set during the run. "go&" leaves the go outstanding so that further
// commands can be given, and "wait" collects its answer.
TEST_F(JkcheckTest, BreakStopsARunningProgramAndStopEndsIt) {
  dir.write("Spin.java", kLoop);
  Compile("Spin.java");
  std::string t = Script("start Spin.class\ngo&\npause\nwait\nwhere\nthreads main\nthread 0\nsuspend 0\nresume 0\nthread 999\n"
                         "go&\npause\nwait\nstop\ngone\nstart Spin.class\ngo&\nkill\nwait\ngone\n"
                         "start Spin.class\ngo&\nbreak Spin 5\nwait\nclear Spin 5\nstop\n");
  // A breakpoint set over the runtime channel while the program runs stops it.
  EXPECT_NE(t.find("> break Spin 5\n  0\n> wait\n  3 (stopped at a breakpoint)\n> clear Spin 5\n  0\n"), std::string::npos) << t;
  EXPECT_NE(t.find("> thread 0\n  0\n> suspend 0\n  0\n> resume 0\n  0\n> thread 999\n  1\n"), std::string::npos) << t;
  // The line number is left out of the expected text, because a break can land on more than one
  // line of the loop.
  EXPECT_NE(t.find("> wait\n  6 (stopped by a break)\n> where\n  0, 1 frame(s)\n  [1] Spin.main (Spin.java:"), std::string::npos) << t;
  EXPECT_NE(t.find("> stop\n  0\n> gone\n  the virtual machine's process has ended"), std::string::npos) << t;
  // Killed while it runs: the outstanding go answers that the program ended.
  EXPECT_NE(t.find("> kill\n  terminated\n> wait\n  7 (the program ended)\n> gone\n  the virtual machine's process has ended"),
            std::string::npos) << t;
}

// A break while a breakpoint fires on every pass (its count limit is never reached): hits that
// were on their way when the program stopped do not keep it stopped after the next go.
TEST_F(JkcheckTest, BreakWhileBreakpointsFire) {
  dir.write("Spin.java", kLoop);
  Compile("Spin.java");
  std::string t = Script("start Spin.class\ncondbreak Spin 5 2000000000\ngo&\npause\nwait\ngo&\npause\nwait\ngo&\npause\nwait\n"
                         "where\nstop\n");
  size_t breaks = 0;
  // Each search resumes one character past the last match. The script pauses three times, so
  // exactly three waits must answer 6; a stray breakpoint stop would answer 3 and lower the count.
  for (size_t at = t.find("> wait\n  6 (stopped by a break)\n"); at != std::string::npos;
       at = t.find("> wait\n  6 (stopped by a break)\n", at + 1))
    ++breaks;
  EXPECT_EQ(breaks, 3u) << t;
  EXPECT_NE(t.find("  [1] Spin.main (Spin.java:"), std::string::npos) << t;
  EXPECT_NE(t.find("> stop\n  0\n"), std::string::npos) << t;
}

TEST_F(JkcheckTest, TheKernelsEndEndsTheVirtualMachine) {
  dir.write("Spin.java", kLoop);
  Compile("Spin.java");
  // The script ends with the program stopped at its first line: ending the kernel kills it. The
  // process id is checked by the test itself afterwards.
  std::string t = Script("start Spin.class\nthreads main\n");
  EXPECT_NE(t.find("* main (group main)"), std::string::npos) << t;
  EXPECT_NE(t.find("end: the kernel has ended"), std::string::npos) << t;
  // The search text is this test's own folder followed by the class name, as on the virtual
  // machine's command line, so other Java processes on the machine do not match.
  goldens::Ran ps = RunHost({"/bin/ps", "-eo", "args"}, dir.win());
  EXPECT_EQ(ps.out.find(dir.host() + " Spin"), std::string::npos) << ps.out;
}

// The host process killed while the program runs: its virtual machine goes with it.
TEST_F(JkcheckTest, TheVirtualMachineDiesWithItsHost) {
  dir.write("Spin.java", kLoop);
  Compile("Spin.java");
  dir.write("s.jks", "start Spin.class\ngo&\nwait\n");
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  // The handle is inheritable so that the child can write to the file, and reading is shared so
  // that the test can follow the transcript while the child still has it open.
  HANDLE out = CreateFileA(dir.win("out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  std::string exe = goldens::ProgramFolder() + "\\jkcheck";
  std::string line = "\"" + exe + "\" s.jks";
  // Started directly and not through Script, because the test needs the process handle to kill
  // jkcheck in the middle of its run.
  ASSERT_TRUE(CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.win().c_str(), &si, &pi));
  CloseHandle(out);
  // Tells whether the virtual machine of this test's folder is still in the process list.
  auto running = [&] {
    goldens::Ran ps = RunHost({"/bin/ps", "-eo", "args"}, dir.win());
    return ps.out.find(dir.host() + " Spin") != std::string::npos;
  };
  // Wait for the program to run (the transcript says so), then kill the host.
  pftest::WaitUntil([&] { return dir.read("out.txt").find("  running") != std::string::npos; });
  ASSERT_NE(dir.read("out.txt").find("  running"), std::string::npos) << dir.read("out.txt");
  // Checked before the kill: if the virtual machine had never been seen running, its absence at
  // the end would prove nothing.
  EXPECT_TRUE(running());
  // A terminated process runs no cleanup of its own, so the script's normal end cannot be what
  // takes the virtual machine down.
  TerminateProcess(pi.hProcess, 9);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // Polled, since the virtual machine may take a moment to disappear after its host.
  EXPECT_TRUE(pftest::WaitUntil([&] { return !running(); })) << "the program outlived its host";
}

TEST_F(JkcheckTest, DeferredBreakpointsExceptionsAndValues) {
  dir.write("Main.java",
            "public class Main {\n"
            "  public static void main(String[] a) {\n"
            "    Later l = new Later();\n"
            "    l.run(new int[] {4, 5, 6});\n"
            "    throw new IllegalStateException(\"boom\");\n"
            "  }\n"
            "}\n");
  dir.write("Later.java",
            "class Later {\n"
            "  String name = \"later\";\n"
            "  double half = 0.5;\n"
            "  void run(int[] xs) {\n"
            "    char c = 'x';\n"
            "    long big = 1L << 40;\n"
            "    System.out.println(xs.length);\n"
            "  }\n"
            "}\n");
  // Naming Main.java is enough: javac finds and compiles Later.java because Main refers to it.
  Compile("Main.java");
  // The exception is registered, cleared by "noexceptions" and registered again, so the later stop
  // rests on the second registration. "expand" is followed by "locals" each time, to list the
  // fields of this and then the elements of xs.
  std::string t = Script(
      "start Main.class\n"
      "index Later.java\n"
      "break Later 7\n"
      "exception java.lang.IllegalStateException\n"
      "noexceptions\n"
      "exception java.lang.IllegalStateException\n"
      "go\n"
      "where\n"
      "locals\n"
      "expand this\n"
      "locals\n"
      "expand xs\n"
      "locals\n"
      "range xs 1 2\n"
      "range xs 2 9\n"
      "range xs 5 9\n"
      "eval xs[5]\n"
      "eval xs[1] + big\n"
      "eval name.length() + half + this.half\n"
      "hits Later 7\n"
      "release\n"
      "go\n"
      "where\n"
      "go\n");
  // Later is not loaded when its breakpoint is set: it is set when the class is prepared.
  EXPECT_NE(t.find("> break Later 7\n  0\n> exception java.lang.IllegalStateException\n  0\n> noexceptions\n  0\n"
                   "> exception java.lang.IllegalStateException\n  0\n> go\n  3 (stopped at a breakpoint)"),
            std::string::npos) << t;
  EXPECT_NE(t.find("  [1] Later.run (Later.java:7)\n  [2] Main.main (Main.java:4)"), std::string::npos) << t;
  // A range is cut to the array's bounds and is not an error: xs has 3 elements, so starting at 2
  // gives one value and starting at 5 gives none, both with reply 0.
  EXPECT_NE(t.find("> range xs 1 2\n  0, 2 value(s) of xs\n  int [1] = 5\n  int [2] = 6\n"
                   "> range xs 2 9\n  0, 1 value(s) of xs\n  int [2] = 6\n> range xs 5 9\n  0, 0 value(s) of xs\n"),
            std::string::npos) << t;
  // An exception in an evaluation comes back with its text; fields and locals mix in one.
  EXPECT_NE(t.find("> eval xs[5]\n  19, exception java.lang.ArrayIndexOutOfBoundsException: Index 5 out of bounds for length 3\n"
                   "> eval xs[1] + big\n  0, xs[1] + big = 1099511627781 (long)"
                   " (lines 7-8)\n> eval name.length() + half + this.half\n  0, name.length() + half + this.half = 6.0 (double)"),
            std::string::npos) << t;
  // These are looked for one by one, wherever they stand in the transcript. Object ids appear in
  // it as #, so the expected text does not depend on the ids of a particular run.
  for (const char* v : {"Later this = instance of Later(id=#)", "int[] xs = instance of int[3] (id=#)", "char c = 'x'",
                        "long big = 1099511627776", "java.lang.String name = \"later\"", "double half = 0.5",
                        "int [0] = 4", "int [2] = 6", "0, hit 1 time(s)"})
    EXPECT_NE(t.find(v), std::string::npos) << v << "\n" << t;
  // The program's own output comes as a message (when it comes is the program's).
  EXPECT_NE(t.find("  message 0: 3\n"), std::string::npos) << t;
  // The stop and its call list, read past the program's messages, which may come between them.
  std::string replies;
  for (size_t at = 0; at < t.size();) {
    // If the last line has no newline, find gives npos, the minimum falls to size - 1 and end
    // becomes t.size(), so the last piece is still copied and the loop ends.
    const size_t end = std::min(t.find('\n', at), t.size() - 1) + 1;
    if (t.compare(at, 12, "  message 0:") != 0) replies.append(t, at, end - at);
    at = end;
  }
  EXPECT_NE(replies.find("5 (stopped at an exception)\n> where\n  0, 1 frame(s)\n  [1] Main.main (Main.java:5)"),
            std::string::npos) << t;
  EXPECT_NE(t.find("  7 (the program ended)\nend: the kernel has ended"), std::string::npos) << t;
}

TEST_F(JkcheckTest, RefusalsAndFailures) {
  dir.write("Hi.java", "public class Hi { public static void main(String[] a) { } }\n");
  Compile("Hi.java");
  std::string t = Script(
      "init\n"
      "init 10.0.0.9/agent-secret\n"
      "start Missing.class\n"
      "start sun.applet.AppletViewer.class page.html\n"
      "where\n"
      "go\n"
      "start Hi.class\n"
      "break Hi 40\n"
      "go\n"
      "go\n");
  // A remote target is refused, and its password is written nowhere.
  EXPECT_NE(t.find("> init\n  the virtual machine is initialised\n"), std::string::npos) << t;
  EXPECT_NE(t.find("  message 0: Remote Java targets are not supported: the virtual machine's debug agent has no "
                   "authentication\n  not initialised\n"),
            std::string::npos) << t;
  // The transcript echoes the command itself, password included. In the echoed line the password
  // starts at offset 16, so a search from offset 20 begins inside it and skips the echo, while a
  // later occurrence would still be found.
  EXPECT_EQ(t.find("agent-secret", t.find("> init 10.0.0.9/agent-secret\n") + 20), std::string::npos) << t;
  EXPECT_NE(t.find("> start Missing.class\n  message 0: Cannot open the class file"), std::string::npos) << t;
  EXPECT_NE(t.find("message 0: Applets cannot be run by this virtual machine\n  1 (failed)"), std::string::npos) << t;
  EXPECT_NE(t.find("> where\n  16"), std::string::npos) << t;  // nothing runs: no frames
  EXPECT_NE(t.find("> go\n  7 (the program ended)\n> start Hi.class"), std::string::npos) << t;
  EXPECT_NE(t.find("> break Hi 40\n  message 0: No code at line 40 of class Hi\n  1"), std::string::npos) << t;
  // A go after the program has ended gives the same answer, 7, once more.
  EXPECT_NE(t.find("> go\n  7 (the program ended)\n> go\n  7 (the program ended)"), std::string::npos) << t;
}

// An agent that is not one, or that sends damaged packets: the start fails with a message and the
// kernel goes on serving. The "virtual machine" is a small Python program found as $JAVA_HOME/bin/java.
const char kFakeAgent[] =
    "#!/usr/bin/env python3\n"
    "import os, socket, struct, sys\n"
    "sys.stderr = open(os.devnull, 'w')\n"
    "mode = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'mode')).read().strip()\n"
    "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(1)\n"
    "print('Listening for transport dt_socket at address: %d' % s.getsockname()[1], flush=True)\n"
    "c, _ = s.accept()\n"
    "c.recv(14)\n"
    "if mode == 'handshake':\n"
    "    c.sendall(b'HTTP/1.0 200 OK'); c.recv(100); sys.exit(0)\n"
    "c.sendall(b'JDWP-Handshake')\n"
    "head = c.recv(11)\n"
    "pid = head[4:8]\n"
    "if mode == 'short':\n"
    "    c.sendall(struct.pack('>I', 5) + pid + b'\\x80\\0\\0')\n"
    "elif mode == 'truncated':\n"
    "    c.sendall(struct.pack('>I', 100) + pid + b'\\x80\\0\\0' + b'\\0' * 9); c.close()\n"
    "elif mode == 'sizes':\n"
    "    c.sendall(struct.pack('>I', 31) + pid + b'\\x80\\0\\0' + struct.pack('>5I', 8, 8, 99, 8, 0))\n"
    "elif mode == 'events':\n"
    "    c.sendall(struct.pack('>I', 31) + pid + b'\\x80\\0\\0' + struct.pack('>5I', 8, 8, 8, 8, 8))\n"
    "    c.sendall(struct.pack('>I', 17) + b'\\0\\0\\0\\1\\0\\x40\\x64' + b'\\2' + struct.pack('>I', 9) + b'\\x5a')\n"
    "c.recv(100)\n";

// The fake agent reads its mode from a file beside it and damages one thing each time. "short"
// claims 5 bytes, less than the 11-byte packet header; "truncated" claims 100 but sends 20 and
// closes; "sizes" is well formed (11 + 5 * 4 = 31) but gives one id size as 99; "events" follows
// good sizes with a 17-byte packet that counts 9 events and carries one byte for them.
TEST_F(JkcheckTest, DamagedAgentsFailTheStartAndTheKernelServesOn) {
  dir.write("Hi.java", "public class Hi { public static void main(String[] a) { } }\n");
  Compile("Hi.java");
  dir.write("jdk/bin/java", kFakeAgent);
  // The fake java is started as a program, so the file needs its execute permission.
  ASSERT_EQ(chmod(dir.host("jdk/bin/java").c_str(), 0755), 0);
  const char* home = std::getenv("JAVA_HOME");
  // Copied before setenv, which may invalidate the string getenv returned; afterwards home is used
  // just to tell whether the variable was set. The javac path was already resolved in SetUp, so
  // the change does not affect Compile.
  std::string saved = home ? home : "";
  setenv("JAVA_HOME", dir.host("jdk").c_str(), 1);
  struct Case {
    const char* mode;
    const char* message;
  } cases[] = {
      {"handshake", "message 0: the peer on the debug port is not a Java debug agent (wrong handshake)"},
      {"short", "message 0: The debug agent gave no id sizes"},
      {"truncated", "message 0: The debug agent gave no id sizes"},
      {"sizes", "message 0: The debug agent's id sizes are damaged"},
      {"events", "message 0: The virtual machine did not start"},
  };
  for (const Case& c : cases) {
    dir.write("jdk/bin/mode", c.mode);
    // The init after the failed start is the proof that the kernel goes on serving.
    std::string t = Script("start Hi.class\ninit\n");
    EXPECT_NE(t.find(std::string("> start Hi.class\n  ") + c.message + "\n  1 (failed)\n> init\n  the virtual machine is initialised\n"),
              std::string::npos) << c.mode << "\n" << t;
  }
  // Put back for the tests that run later in this process, and removed if it was not set before.
  if (home) setenv("JAVA_HOME", saved.c_str(), 1);
  else unsetenv("JAVA_HOME");
}

// jdb, the JDK's own debugger, driven with the same class and breakpoint, prompt by prompt.
class Jdb {
 public:
  // Gives jdb one pipe for its input and one for both output streams, then starts a thread that
  // gathers the output in text_ under lock_ and signals cv_. Ask depends on that thread, so it
  // makes sense only after Start has returned true.
  bool Start(const std::vector<std::string>& argv, const std::string& dirWin) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE inR, outW;
    if (!CreatePipe(&inR, &in_, &sa, 0) || !CreatePipe(&out_, &outW, &sa, 0)) return false;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inR;
    si.hStdOutput = outW;
    si.hStdError = outW;
    std::string line = pf::JoinCommandLine(argv);
    std::string app = pf::WindowsFileName(argv[0]);
    BOOL ok = CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, TRUE, PF_CREATE_TIED_TO_PARENT, nullptr,
                             dirWin.c_str(), &si, &pi_);
    // The child has its own copies of these ends. Keeping outW open here would stop the reader
    // from ever seeing the end of the output after jdb exits.
    CloseHandle(inR);
    CloseHandle(outW);
    if (!ok) return false;
    reader_ = std::thread([this] {
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(out_, buf, sizeof buf, &got, nullptr) && got) {
        std::lock_guard<std::mutex> g(lock_);
        text_.append(buf, got);
        cv_.notify_all();
      }
    });
    return true;
  }
  // Sends a command and waits until the output after it shows `until`; what came.
  std::string Ask(const std::string& command, const std::string& until) {
    size_t from;
    {
      std::lock_guard<std::mutex> g(lock_);
      // Taken before the command is written, so a prompt left from an earlier answer cannot
      // satisfy this wait.
      from = text_.size();
    }
    if (!command.empty()) {
      std::string c = command + "\n";
      DWORD put = 0;
      WriteFile(in_, c.data(), DWORD(c.size()), &put, nullptr);
    }
    std::unique_lock<std::mutex> g(lock_);
    // The search starts again from the same place at each wake-up, so text split over two reads is
    // still matched. After 60 seconds without a match the output so far is returned, and the
    // caller's checks show the failure.
    cv_.wait_for(g, std::chrono::seconds(60), [&] { return text_.find(until, from) != std::string::npos; });
    return text_.substr(from);
  }
  // The process has to be gone before the join: its end closes the output pipe's last write end,
  // which lets the reader's ReadFile finish. out_ is closed last because the reader uses it. After
  // a failed start there is no process and no thread, and both steps are skipped.
  ~Jdb() {
    CloseHandle(in_);
    if (pi_.hProcess) {
      if (WaitForSingleObject(pi_.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    if (reader_.joinable()) reader_.join();
    CloseHandle(out_);
  }

 private:
  HANDLE in_ = nullptr, out_ = nullptr;
  PROCESS_INFORMATION pi_{};
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable cv_;
  std::string text_;
};

TEST_F(JkcheckTest, JdbAgreesOnFramesLocalsThreadsAndValues) {
  std::string jdb = JdkTool("jdb");
  if (jdb.empty()) GTEST_SKIP() << "jdb is not installed";
  dir.write("Hello.java", ReadHost(std::string(JKCHECK_GOLDEN_DIR) + "/Hello.java"));
  Compile("Hello.java");
  // This script and the jdb commands below must stay in step: "go" twice matches "run" and "cont",
  // and "up" matches "step up". Each "where" here has its counterpart there, compared by position.
  std::string t = Script(
      "start Hello.class\nbreak Hello 10\ngo\ngo\nwhere\nlocals\nthreads main\neval i*2+1\nnext\nwhere\nnext\nstep\n"
      "where\nlocals\nup\nwhere\nclear Hello 10\ngo\n");
  Jdb j;
  ASSERT_TRUE(j.Start({jdb, "-classpath", dir.host(), "-sourcepath", dir.host(), "Hello"}, dir.win()));
  j.Ask("", "> ");
  j.Ask("stop at Hello:10", "> ");
  // While the program is stopped jdb's prompt names the thread and frame, "main[1] ", so waiting
  // for it means that the stop has been reported.
  j.Ask("run", "main[1] ");
  std::string second = j.Ask("cont", "main[1] ");
  std::string where = j.Ask("where", "main[1] ");
  std::string locals = j.Ask("locals", "main[1] ");
  std::string threads = j.Ask("threads", "main[1] ");
  std::string print = j.Ask("print i*2+1", "main[1] ");
  std::string next = j.Ask("next", "main[1] ");
  std::string whereNext = j.Ask("where", "main[1] ");
  j.Ask("next", "main[1] ");
  j.Ask("step", "main[1] ");
  std::string whereStep = j.Ask("where", "main[1] ");
  std::string localsStep = j.Ask("locals", "main[1] ");
  j.Ask("step up", "main[1] ");
  std::string whereUp = j.Ask("where", "main[1] ");
  j.Ask("clear Hello:10", "main[1] ");
  j.Ask("cont", "application exited");

  // Frames: jdb's "[1] Hello.main (Hello.java:10)" lines are jkcheck's.
  auto frames = [](const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) {
      // Cutting at the bracket drops the indentation, in which the two debuggers may differ. jdb's
      // prompt has a bracket too, but no ".java:", so it is not taken for a frame.
      size_t at = l.find("[");
      if (at != std::string::npos && l.find(".java:") != std::string::npos) out.push_back(l.substr(at));
    }
    return out;
  };
  auto framesAfter = [&](const std::string& marker, int nth) {
    size_t at = 0;
    // The + 1 moves past each match so that the next search finds the following one. The section
    // then runs to the next echoed command, which starts a line with "> ".
    for (int i = 0; i < nth; ++i) at = t.find(marker, at) + 1;
    size_t end = t.find("\n> ", at);
    return frames(t.substr(at, end - at));
  };
  EXPECT_EQ(framesAfter("> where\n", 1), frames(where));
  EXPECT_EQ(framesAfter("> where\n", 2), frames(whereNext));
  EXPECT_EQ(framesAfter("> where\n", 3), frames(whereStep));
  EXPECT_EQ(framesAfter("> where\n", 4), frames(whereUp));
  // Without this, two empty lists would compare equal and the checks above would pass on no frames
  // at all.
  EXPECT_FALSE(frames(where).empty()) << where;
  // Locals: jdb's "sum = 0" and "i = 1" are values jkcheck lists.
  for (const char* v : {"sum = 0", "i = 1"}) {
    EXPECT_NE(locals.find(v), std::string::npos) << locals;
    EXPECT_NE(t.find(std::string("int ") + v), std::string::npos) << t;
  }
  EXPECT_NE(localsStep.find("n = 2"), std::string::npos) << localsStep;
  EXPECT_NE(t.find("int n = 2"), std::string::npos) << t;
  // Threads: both name "main"; values: i*2+1.
  EXPECT_NE(threads.find("main"), std::string::npos) << threads;
  EXPECT_NE(t.find("* main (group main)"), std::string::npos) << t;
  // With i at 1 the value is 1 * 2 + 1 = 3; jkcheck adds the type after it.
  EXPECT_NE(print.find("i*2+1 = 3"), std::string::npos) << print;
  EXPECT_NE(t.find("i*2+1 = 3 (int)"), std::string::npos) << t;
  (void)second;
  (void)next;
}

}  // namespace
}  // namespace jkcheck_test
