// pfrun: runs a program of the platform layer with a script of user actions and a transcript of
// what it showed and did.
//
//   pfrun --script S [--transcript T] [--timeout MS] -- PROGRAM [ARGS...]
//
// The program runs with PF_SCRIPT (and PF_TRANSCRIPT, PF_SCRIPT_TIMEOUT) set; its session tells
// pfrun through a result file whether the script went through. pfrun exits with the program's exit
// code, or with 120 when the run failed (a step failed, a box or dialog was left unanswered, the
// program ended before the script did, was killed, or never ran the script).
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr int kFailed = 120;

void Usage() {
  fprintf(stderr,
          "usage: pfrun --script FILE [--transcript FILE] [--timeout MS] -- PROGRAM [ARGS...]\n"
          "Runs PROGRAM with the script's steps and writes the transcript (default: standard error).\n"
          "Exits with the program's exit code, or %d when the scripted run failed.\n",
          kFailed);
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::string ReadAll(const std::string& path) {
  std::string s;
  if (FILE* f = fopen(path.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
  }
  return s;
}

// Lines pfrun adds when the program could not finish the transcript itself.
void Append(const std::string& transcript, const std::string& lines) {
  FILE* f = transcript.empty() ? stderr : fopen(transcript.c_str(), "a");
  if (!f) return;
  fputs(lines.c_str(), f);
  if (f != stderr) fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::string script, transcript, timeout;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if ((a == "--script" || a == "--transcript" || a == "--timeout") && i + 1 < argc) {
      (a == "--script" ? script : a == "--transcript" ? transcript : timeout) = argv[++i];
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      fprintf(stderr, "pfrun: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  if (script.empty() || i >= argc) {
    Usage();
    return 2;
  }
  if (access(script.c_str(), R_OK) != 0) {
    fprintf(stderr, "pfrun: cannot read the script %s: %s\n", script.c_str(), strerror(errno));
    return 2;
  }
  if (!timeout.empty() && atol(timeout.c_str()) <= 0) {
    fprintf(stderr, "pfrun: the timeout must be a number of milliseconds above 0\n");
    return 2;
  }
  script = Absolute(script);
  transcript = Absolute(transcript);

  const char* tmp = getenv("TMPDIR");
  std::string resultPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/pfrun-XXXXXX";
  std::vector<char> name(resultPath.begin(), resultPath.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) {
    fprintf(stderr, "pfrun: cannot make a result file: %s\n", strerror(errno));
    return 2;
  }
  close(fd);
  resultPath = name.data();
  if (!transcript.empty()) {
    // A transcript from an earlier run must not pass for this one's.
    if (FILE* f = fopen(transcript.c_str(), "w")) fclose(f);
  }

  pid_t pid = fork();
  if (pid < 0) {
    fprintf(stderr, "pfrun: fork: %s\n", strerror(errno));
    unlink(resultPath.c_str());
    return 2;
  }
  if (pid == 0) {
    setenv("PF_SCRIPT", script.c_str(), 1);
    if (transcript.empty()) unsetenv("PF_TRANSCRIPT");
    else setenv("PF_TRANSCRIPT", transcript.c_str(), 1);
    if (timeout.empty()) unsetenv("PF_SCRIPT_TIMEOUT");
    else setenv("PF_SCRIPT_TIMEOUT", timeout.c_str(), 1);
    setenv("PF_SCRIPT_RESULT", resultPath.c_str(), 1);
    execvp(argv[i], argv + i);
    fprintf(stderr, "pfrun: cannot start %s: %s\n", argv[i], strerror(errno));
    _exit(127);
  }
  // The program decides what an interrupt does; pfrun waits for it either way.
  signal(SIGINT, SIG_IGN);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string result = ReadAll(resultPath);
  unlink(resultPath.c_str());
  if (result.rfind("ok", 0) == 0) return WIFEXITED(status) ? WEXITSTATUS(status) : kFailed;
  if (result.rfind("failed", 0) == 0) return kFailed;
  if (WIFSIGNALED(status)) {
    Append(transcript, "fail: the program was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                           strsignal(WTERMSIG(status)) + ")\nexit " + std::to_string(kFailed) + "\n");
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    return 127;  // it did not start (said above)
  } else {
    Append(transcript, "fail: the program ended (exit " + std::to_string(WEXITSTATUS(status)) +
                           ") without running the script; is it a program of the platform layer?\nexit " +
                           std::to_string(kFailed) + "\n");
  }
  return kFailed;
}
