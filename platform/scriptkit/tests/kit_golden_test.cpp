// Golden transcripts of kitrun: every testdata/*.bas runs with the arguments its first line names
// ("' kitrun: ...") and must print exactly its .out file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string kitgRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs kitrun with `args` and answers what it printed.
std::string kitgRun(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    std::string prog = KIT_KITRUN;
    argv.push_back(prog.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

std::vector<std::string> kitgScripts() {
  std::vector<std::string> names;
  if (DIR* d = opendir(KIT_TESTDATA)) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.substr(n.size() - 4) == ".bas") names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(KitGolden, EveryScriptPrintsItsTranscript) {
  std::vector<std::string> names = kitgScripts();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    std::string base = std::string(KIT_TESTDATA) + "/" + name;
    std::string src = kitgRead(base + ".bas");
    std::vector<std::string> args;
    const std::string tag = "' kitrun:";
    if (src.compare(0, tag.size(), tag) == 0) {
      std::istringstream first(src.substr(tag.size(), src.find('\n') - tag.size()));
      std::string a;
      while (first >> a) args.push_back(a);
    }
    args.push_back(base + ".bas");
    EXPECT_EQ(kitgRun(args), kitgRead(base + ".out")) << name;
  }
}

}  // namespace
