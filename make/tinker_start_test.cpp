// The console program's start without the build tool runner: a copy of `tinker` in a folder that
// holds what the build folder holds, but a damaged file in place of the runner's library (the copy
// would find a missing one in the build folder, which is on its library path too). A run that
// starts no command needs no runner and works as always; the first command that runs ends the run
// with a fatal error that names it.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

extern char** environ;

namespace {

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A folder `bin` in `dir` with a copy of the program (its libraries are looked for beside the file
// itself first), links to everything else of the build folder and a runner library that is none.
std::string ProgramWithoutRunner(const pftest::TempDir& dir) {
  dir.mkdir("bin");
  std::string bin = dir.host("bin");
  std::string from = FolderOf(TINKER_PROGRAM);
  DIR* d = opendir(from.c_str());
  if (!d) return std::string();
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || name == "tinker" || name.rfind("librunhouse.so", 0) == 0) continue;
    if (symlink((from + "/" + name).c_str(), (bin + "/" + name).c_str()) != 0) {
      closedir(d);
      return std::string();
    }
  }
  closedir(d);
  dir.write("bin/librunhouse.so", "not a library\n");
  std::string program = bin + "/tinker";
  std::ifstream in(TINKER_PROGRAM, std::ios::binary);
  std::ofstream out(program, std::ios::binary);
  out << in.rdbuf();
  out.close();
  if (!in || !out || chmod(program.c_str(), 0755) != 0) return std::string();
  return program;
}

struct RunResult {
  std::string out, err;
  int code = -1;
};

RunResult Start(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {"tinker"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string outPath = folder + "/.out", errPath = folder + "/.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  RunResult run;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadHost(outPath);
  run.err = ReadHost(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return run;
}

TEST(TinkerStart, RunsThatStartNoCommandNeedNoToolRunner) {
  pftest::TempDir dir;
  std::string program = ProgramWithoutRunner(dir);
  ASSERT_FALSE(program.empty());
  dir.mkdir("work");
  dir.write("work/makefile", "made.txt: source.txt\n\techo made> made.txt\n");
  dir.write("work/source.txt", "x\n");
  std::string work = dir.host("work");

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int code;
    const char* out;  // what standard output holds
    const char* err;  // what standard error begins with
    bool made;        // the command ran
  };
  const Case cases[] = {
      {"a dry run prints the command", {"/nologo", "/n"}, 0, "\techo made> made.txt\n", "", false},
      {"the first command that runs needs the runner",
       {"/nologo"},
       2,
       "\techo made> made.txt\n",
       "\nTINKER fatal error: cannot load the build tool runner librunhouse.so: ",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult run = Start(program, work, c.arguments);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err.substr(0, std::string(c.err).size()), c.err) << run.err;
    EXPECT_EQ(dir.exists("work/made.txt"), c.made);
  }
  if (::testing::Test::HasFailure()) return;

  // Once the target is up to date, no command runs and the runner is not needed either.
  dir.write("work/made.txt", "made\n");
  struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  times[0].tv_sec = times[1].tv_sec = 1000000000;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, dir.host("work/source.txt").c_str(), times, 0), 0);
  RunResult upToDate = Start(program, work, {"/nologo"});
  EXPECT_EQ(upToDate.code, 0) << upToDate.err;
  EXPECT_EQ(upToDate.out, "Target made.txt is up to date.\n");
  EXPECT_EQ(upToDate.err, "\n");
  EXPECT_EQ(dir.read("work/made.txt"), "made\n");
}

// A break ends the program with the fatal code at any point of a run: before the run has started
// a command (while it still reads its makefile, here a pipe that has no writer yet) and while a
// command runs, when the run's own handler deletes the inline files marked NOKEEP first. The test
// knows where the program is from the pipes it opens: opening a pipe's writing end returns once
// the program (or its command) has opened the reading end.
TEST(TinkerBreak, ABreakEndsTheRunWithTheFatalCodeBeforeAndWhileCommandsRun) {
  pftest::TempDir dir;
  ASSERT_EQ(mkfifo(dir.host("makefile.pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.host("command.pipe").c_str(), 0600), 0);
  dir.write("makefile", "all:\n\t/bin/cat command.pipe <<inline.txt\ninline text\n<<NOKEEP\n");

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* pipe;  // opened for writing once the program started
    bool inlineFileLeft;
  };
  const Case cases[] = {
      {"while the makefile is read", {"/nologo", "/f", "makefile.pipe"}, "makefile.pipe", false},
      {"while a command runs", {"/nologo"}, "command.pipe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"tinker"};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.host().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int started = posix_spawn(&pid, TINKER_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(started, 0);
    int pipe = open(dir.host(c.pipe).c_str(), O_WRONLY);
    ASSERT_GE(pipe, 0);
    if (std::string(c.pipe) == "command.pipe") EXPECT_TRUE(dir.exists("inline.txt"));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(pipe);  // the command, if one runs, reads to its end and ends too
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(dir.exists("inline.txt"), c.inlineFileLeft);
  }
}

}  // namespace
