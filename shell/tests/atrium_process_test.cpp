// Golden transcripts of the real main program: `atrium` runs under pfrun with a script of user
// actions (golden/NAME.pfs) and with the partner stand-ins answering as the case needs; what it
// showed and did (the transcript) and, in their order, what the partners received and what the
// shell did of its own are compared with golden/NAME.transcript. PF_UPDATE_GOLDEN=1 writes them
// instead.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

struct Case {
  const char* script;
  const char* answers;  // ATRIUM_STANDIN
  int exitCode;
  const char* peer;  // arguments of the second program, or null
  int peerExit;
  const char* restart = nullptr;  // a script for a second start on the same layer home, or null
  bool classBrowserShown = false;  // the user's configuration file shows the class browser
  const char* project = nullptr;  // a project file of the golden folder, copied as "demo.prj"
};

// A configuration file made from the default one beside the program whose first workspace shows
// the class browser at (200, 150), 520 x 300: its entry follows the class-information entry (kind
// byte 11, value 80) as the one entry of kind 12, never placed and hidden.
bool WriteConfigShowingTheClassBrowser(const std::string& home) {
  const std::string program = ATRIUM_PATH;
  std::string bytes = ReadFile(program.substr(0, program.rfind('/') + 1) + "QOVDEF32.CFG");
  const std::string entry("\x0B\x50\x00\x01\x00\xA7\x85\xA7\x85", 9);
  const size_t at = bytes.find(entry);
  if (at == std::string::npos) return false;
  const size_t place = at + 5;
  const int values[4] = {200, 150, 520, 300};
  for (int i = 0; i < 4; ++i) {
    bytes[place + 2 * i] = static_cast<char>(values[i] & 0xFF);
    bytes[place + 2 * i + 1] = static_cast<char>(values[i] >> 8);
  }
  bytes[place + 8] = 0;  // shown
  if (system(("mkdir -p '" + home + "/windows'").c_str()) != 0) return false;
  std::ofstream(home + "/windows/QOV32.CFG", std::ios::binary) << bytes;
  return true;
}

// The debug output in its order, without what depends on timing (the idle askers) and without the
// chain's rows (the chain has its own tests): what the partners (and the debugger's command interpreter) received, and the shell's commands,
// the fixed steps of the main window's creation and destruction, fatal errors, the end of the
// session, settings and refusals.
bool IsPartnerLine(const std::string& l) {
  for (const char* p : {"roster: ", "liaison: ", "concierge: ", "sleuth: ", "crest: ", "cmdinterp: "})
    if (l.rfind(p, 0) == 0)
      return l.find("OnIdle") == std::string::npos && l.find("IDLE") == std::string::npos && l.find("Preload") == std::string::npos;
  return false;
}

std::string ShellLines(const std::string& err) {
  std::string out;
  for (const std::string& l : Lines(err))
    if (IsPartnerLine(l) || l.rfind("command ", 0) == 0 || l.rfind("step ", 0) == 0 || l.rfind("fatal error", 0) == 0 || l.rfind("session end", 0) == 0 ||
        l.rfind("settings written", 0) == 0 || l.rfind("status ", 0) == 0 || l.find(" refused") != std::string::npos)
      out += l + "\n";
  return out;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& dir, const std::string& errFile,
            const std::vector<std::pair<std::string, std::string>>& env) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
    unsetenv("PF_CLOCK");
    if (!errFile.empty()) {
      FILE* f = freopen(errFile.c_str(), "w", stderr);
      (void)f;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Golden : public ::testing::TestWithParam<Case> {};

TEST_P(Golden, TranscriptMatchesTheKeptOne) {
  const Case& c = GetParam();
  pftest::TempDir dir;
  // The editor keeps its settings (the data-tip delay among them) in "quill.ini" beside the
  // programs, which other test programs write too: every run starts from the editor's defaults.
  const std::string program = ATRIUM_PATH;
  std::remove((program.substr(0, program.rfind('/') + 1) + "quill.ini").c_str());
  if (c.classBrowserShown) ASSERT_TRUE(WriteConfigShowingTheClassBrowser(dir.host("home")));
  if (c.project)
    std::ofstream(dir.host("demo.prj"), std::ios::binary) << ReadFile(std::string(GOLDEN_DIR) + "/" + c.project);
  std::string script = std::string(GOLDEN_DIR) + "/" + c.script + ".pfs";
  std::string transcript = dir.host("transcript.txt");
  std::vector<std::pair<std::string, std::string>> env = {{"PF_HOME", dir.host("home")},
                                                          {"ATRIUM_STANDIN", c.answers},
                                                          {"PF_DEBUG_OUTPUT", "stderr"}};
  pid_t run = Spawn({PFRUN_PATH, "--script", script, "--transcript", transcript, "--timeout", "30000", "--", ATRIUM_PATH},
                    dir.host(), dir.host("stderr.txt"), env);
  int peerCode = -1;
  if (c.peer) {
    std::vector<std::string> args = {ATRIUM_PEER_PATH};
    std::istringstream words(c.peer);
    for (std::string w; words >> w;) args.push_back(w);
    // "svcpeer ...": the services' outside tool (beside the programs) instead of this peer.
    if (args.size() > 1 && args[1] == "svcpeer") {
      const std::string peer = ATRIUM_PEER_PATH;
      args.erase(args.begin());
      args[0] = peer.substr(0, peer.rfind('/') + 1) + "svcpeer";
    }
    peerCode = Wait(Spawn(args, dir.host(), "", env));
  }
  int code = Wait(run);
  std::string shown = ReadFile(transcript);
  if (c.peer) {
    // The second program runs beside the script: when the script's steps run relative to what
    // the peer makes the program do depends on timing, so the steps' own lines are left out.
    std::string kept;
    for (const std::string& l : Lines(shown))
      if (l.rfind("> ", 0) != 0) kept += l + "\n";
    shown = kept;
  }
  std::string got = shown + "-- calls --\n" + ShellLines(ReadFile(dir.host("stderr.txt")));
  if (c.restart) {
    // The program started again: what the first run kept (configuration, INI files) is read back.
    const std::string again = std::string(GOLDEN_DIR) + "/" + c.restart + ".pfs";
    const std::string transcript2 = dir.host("transcript2.txt");
    const int code2 = Wait(Spawn({PFRUN_PATH, "--script", again, "--transcript", transcript2, "--timeout", "30000", "--",
                                  ATRIUM_PATH},
                                 dir.host(), dir.host("stderr2.txt"), env));
    EXPECT_EQ(code2, c.exitCode) << "pfrun's exit code of the second start";
    got += "-- started again --\n" + ReadFile(transcript2) + "-- calls --\n" + ShellLines(ReadFile(dir.host("stderr2.txt")));
  }
  // The run's folder, as the programs spell it (in any case), is "<run>".
  std::string runDir = "C:" + dir.host();
  for (char& ch : runDir) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string upper = got;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (size_t at = 0; (at = upper.find(runDir, at)) != std::string::npos; at += 5) {
    got.replace(at, runDir.size(), "<run>");
    upper.replace(at, runDir.size(), "<RUN>");
  }
  std::string golden = std::string(GOLDEN_DIR) + "/" + c.script + ".transcript";
  const char* update = getenv("PF_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(code, c.exitCode) << "pfrun's exit code\n" << got;
  if (c.peer) {
    EXPECT_EQ(peerCode, c.peerExit) << "the second program's exit code";
  }
  std::vector<std::string> want = Lines(ReadFile(golden)), have = Lines(got);
  for (size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
    std::string w = i < want.size() ? want[i] : "(end of the transcript)";
    std::string h = i < have.size() ? have[i] : "(end of the transcript)";
    if (w != h) {
      ADD_FAILURE() << c.script << ".transcript differs first at line " << i + 1 << ":\n  expected: " << w
                    << "\n  got:      " << h << "\nwhole transcript:\n" << got;
      break;
    }
  }
}

const Case kCases[] = {
    {"start_exit", "", 0, nullptr, 0},
    {"alt_f4", "", 0, nullptr, 0},
    {"fatal_roster", "roster.INITPROJECTDLL=0", 0, nullptr, 0},
    {"fatal_liaison", "liaison.InitLiaison=1", 0, nullptr, 0},
    {"fatal_register", "liaison.RegisterPlugIn.count=4", 0, nullptr, 0},
    {"fatal_before_create", "liaison.InitBeforeParentCreate=1", 0, nullptr, 0},
    {"fatal_after_create_continue", "liaison.InitAfterParentCreate=1", 0, nullptr, 0},
    {"fatal_after_create_abort", "liaison.InitAfterParentCreate=1", 0, nullptr, 0},
    {"roster_after_create_continue", "roster.INITPROJECTAFTERPARENTCREATE=0", 0, nullptr, 0},
    {"routing", "", 0, nullptr, 0},
    {"views", "", 0, nullptr, 0},
    {"settings", "", 0, nullptr, 0},
    {"shutdown", "", 0, nullptr, 0},
    {"plugin_views", "", 0, nullptr, 0},
    {"peer_open", "", 0, "open C:\\work\\demo\\demo.prj", 0},
    {"intercom_build", "", 0, "svcpeer open DEMO", 0},
    {"query_end_refused", "liaison.PlugInQueryExit=0", 0, "query-end", 0},
    {"workspaces", "", 0, nullptr, 0, "workspaces_restart"},
    {"project_workspace", "", 0, nullptr, 0, "project_workspace_restart"},
    {"project_workspace_maximised", "", 0, nullptr, 0, "project_workspace_maximised_restart"},
    {"tools", "", 0, nullptr, 0, "tools_restart"},
    {"cmdbox", "", 0, nullptr, 0},
    {"trace", "", 0, nullptr, 0},
    {"dbgsettings", "", 0, nullptr, 0, "dbgsettings_restart"},
    {"classbrowser", "prompt.answer=Circle", 0, nullptr, 0, "classbrowser_restart", true, "java_project.prj"},
    {"wizards", "", 0, nullptr, 0},
    {"dbgsettings_java", "roster.ISJAVAPROJECT=1", 0, nullptr, 0, nullptr, false, "java_project.prj"},
};

INSTANTIATE_TEST_SUITE_P(Atrium, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.script); });

}  // namespace
