// Golden transcripts of the real main program: `atrium` runs under pfrun with a script of user
// actions (golden/NAME.pfs) and with the partner stand-ins answering as the case needs; what it
// showed and did (the transcript) and, in their order, what the partners received and what the
// shell did of its own are compared with golden/NAME.transcript. PF_UPDATE_GOLDEN=1 writes them
// instead.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pfi/gdi_internal.h"
#include "pfi/paths.h"
#include "pftest.h"
#include <filesystem>
#include <algorithm>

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

// The start-up and the shut-down every session goes through are checked once, by the kept
// transcript of start_exit (which starts the program and ends it); the other transcripts keep what
// their script is about. Of a transcript's first two sections (the windows, then "-- calls --") the
// leading lines equal to start_exit's are one line "(the start-up of start_exit)" and the
// trailing lines equal to start_exit's one line "(the shut-down of start_exit)".
constexpr const char* kCommonScript = "start_exit";

bool IsSectionHeading(const std::string& line) {
  return line.size() > 6 && line.compare(0, 3, "-- ") == 0 && line.compare(line.size() - 3, 3, " --") == 0;
}

// The lines of a transcript as sections: each after the first starts with its heading line.
std::vector<std::vector<std::string>> Sections(const std::string& text) {
  std::vector<std::vector<std::string>> parts(1);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (IsSectionHeading(line)) parts.emplace_back();
    parts.back().push_back(line);
  }
  return parts;
}

std::string WithoutCommonStartAndEnd(const std::string& text, const std::string& common) {
  std::vector<std::vector<std::string>> parts = Sections(text);
  const std::vector<std::vector<std::string>> reference = Sections(common);
  for (size_t i = 0; i < 2 && i < parts.size() && i < reference.size(); ++i) {
    std::vector<std::string>& mine = parts[i];
    const std::vector<std::string>& theirs = reference[i];
    if (i > 0 && (mine.empty() || theirs.empty() || mine[0] != theirs[0])) break;
    const size_t from = i;  // a section's heading stays
    const size_t limit = std::min(mine.size(), theirs.size());
    size_t lead = from;
    while (lead < limit && mine[lead] == theirs[lead]) ++lead;
    size_t tail = 0;
    while (lead + tail < limit && mine[mine.size() - 1 - tail] == theirs[theirs.size() - 1 - tail]) ++tail;
    std::vector<std::string> kept(mine.begin(), mine.begin() + static_cast<long>(from));
    if (lead > from) kept.push_back("(the start-up of start_exit)");
    kept.insert(kept.end(), mine.begin() + static_cast<long>(lead), mine.end() - static_cast<long>(tail));
    if (tail > 0) kept.push_back("(the shut-down of start_exit)");
    mine = std::move(kept);
  }
  std::string out;
  for (const std::vector<std::string>& section : parts)
    for (const std::string& line : section) out += line + "\n";
  return out;
}

struct Case {
  const char* script;
  const char* answers;  // ATRIUM_STANDIN
  int exitCode;
  const char* peer = nullptr;  // arguments of the second program, or null
  int peerExit = 0;
  const char* restart = nullptr;  // a script for a second start on the same layer home, or null
  bool classBrowserShown = false;  // the user's configuration file shows the class browser
  const char* project = nullptr;  // a project file of the golden folder, copied as "demo.prj"
  // A program the session built in the run's folder, which tinker (beside the programs) builds
  // again from the command line with the project's generated makefile: the two must be the same.
  const char* builtImage = nullptr;
  const char* makefile = nullptr;
  // The test kit's program "hello.exe" and its source "hello.c" in the run's folder, with a text
  // file "notes.exe", and "usedll.exe" and the DLL "kitdll.dll" it loads with their sources, and
  // the C++ programs of objects "objects.exe", of linked data "linked.exe" and of a method without
  // code and a register parameter "regs.exe" with their sources.
  bool kitProgram = false;
  // Words after the program's name on its command line (blank-separated), or null.
  const char* programArgs = nullptr;
  // A file of the golden folder copied into the run's folder as "APP.MAK" (a foreign makefile).
  const char* makefileToImport = nullptr;
  // Two source files "main.c" and "util.c", last written at a fixed time long past (so a file the
  // session edits is told apart from its first revision by its time, whatever the machine's
  // speed), and a version-control configuration file "vcs.cfg" (archives in the folder "archives"
  // beside it) in the run's folder.
  bool vcsFiles = false;
  // A folder of the golden folder whose files are copied into the run's folder (a project's
  // sources), or null.
  const char* sources = nullptr;
  // A makefile the session wrote, whose commands tinker lists without running them ("/a /n") after
  // the session, appended to the transcript: what a build from the makefile would run.
  const char* makefileListed = nullptr;
  // "stand-in": the program runs from a private copy of the programs' folder in the run's folder,
  // where the application generator beside the services library is the tests' program posing as
  // it (what that program received is appended to the transcript); "missing": the copy has none;
  // "real": the copy has the real one (which runs `editorScript` when the case has one).
  const char* generator = nullptr;
  // The user's configuration file shows the spy view.
  bool spyShown = false;
  // A script of the golden folder the resource editor runs once the environment starts it (the
  // program runs from a private copy of the programs' folder whose settings file hands the
  // script to the programs it starts); its transcript follows the session's.
  const char* editorScript = nullptr;
  // A source file of the run's folder that the session rewrote, or null: appended to the
  // transcript as it stands with g++'s -fsyntax-only verdict on it (the case is skipped without g++).
  const char* writtenSource = nullptr;
  // A resource script of the run's folder (one of `sources`) compiled by llvm-rc-14 into a .RES of
  // the same name before the session (the case is skipped without the compiler); windres's script
  // of that .RES, as the session left it, follows the transcript (skipped without windres).
  const char* resourceScript = nullptr;
  // A resource script of the run's folder that the session saved: compiled by llvm-rc-14 with the
  // image files it names, and windres's script of the result follows the transcript (the case is
  // skipped without the two tools).
  const char* savedResourceScript = nullptr;
  // A screenshot of the session and the screen rectangle (left, top, right, bottom) where the
  // resource editor's in-place tool bar lies in it: its buttons' pictures must show there.
  const char* inPlaceToolBarShot = nullptr;
  int inPlaceToolBar[4] = {};
  // Screenshots of the session and the screen rectangles (left, top, right, bottom) a toolbox
  // covers in them: its light grey face must show there, not the windows behind it.
  struct Face {
    const char* shot = nullptr;
    int area[4] = {};
  };
  Face toolboxFaces[2] = {};
  // A drive letter that names the run's folder (beside the test's own drives), so that the
  // session's paths there are the same on every machine ("D:\sub"), or null.
  const char* runDrive = nullptr;
  // Message boxes are shown as windows the session works with its own steps (PF_MSGBOX=window),
  // as on a display, instead of being answered by `answer box` steps.
  bool boxWindows = false;
  // Pairs of screenshots of the session that must differ inside a screen rectangle (left, top,
  // right, bottom), and a third that must match the second there: what the session changed on
  // the screen and kept (a row picture of the project window, say). With no `before`, only the
  // match is checked: what stayed the same.
  struct Change {
    const char* before = nullptr;
    const char* after = nullptr;
    const char* kept = nullptr;
    int area[4] = {};
  };
  Change changes[2] = {};
  // A file of `sources` made read-only on disk before the session, or null.
  const char* readOnlySource = nullptr;
  // With vcsFiles: one more source file of that name, written at the same time long past.
  const char* vcsExtraFile = nullptr;
  // With vcsFiles: main.c's archive (revision 1.0, its text) locked by this other user.
  const char* vcsLockedBy = nullptr;
  // The program runs from a private copy of the programs' folder without the version-control
  // library.
  bool vcsLibraryMissing = false;
  // A build server station beside the environment's: the build server program with a layer home
  // of its own ("<run>/server") reaches the run's folder as the share \\FARM\WORK, which the
  // environment's station sees as drive F: (so the session's project is F:\); the stations share
  // the build network's name table and key, and the control directory "<run>/ctl" (F:\ctl); the
  // job distribution library is on the environment's module search path.
  bool buildServer = false;
  // With vcsFiles: main.c on a branch of its archive whose trunk has moved on since, changed on
  // both sides in its first line.
  bool vcsBranchBehind = false;
};

struct ArchivedRevision {
  const char* number;
  const char* text;
  time_t when;  // checked in then (packed as local time, as the archives keep it)
};

// The bytes of a version-control archive of one work file holding the revisions, locked by `user`
// (none when empty).
std::string Archive(const std::string& work, const std::vector<ArchivedRevision>& revisions, const std::string& user) {
  std::string out = "PFVCSARC";
  auto u16 = [&out](uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
  auto u32 = [&out, &u16](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto text16 = [&out, &u16](const std::string& t) { u16(uint32_t(t.size())), out += t; };
  auto text32 = [&out, &u32](const std::string& t) { u32(uint32_t(t.size())), out += t; };
  u32(1);
  text16(work);
  text32("");
  u32(0);  // labels
  u32(user.empty() ? 0 : 1);  // locks
  if (!user.empty()) {
    text16(user);
    text16("");
  }
  u32(uint32_t(revisions.size()));
  for (const ArchivedRevision& r : revisions) {
    tm local{};
    localtime_r(&r.when, &local);
    const uint32_t packed = uint32_t(local.tm_year + 1900 - 1980) | uint32_t(local.tm_mon + 1) << 7 |
                            uint32_t(local.tm_mday) << 11 | uint32_t(local.tm_hour) << 16 |
                            uint32_t(local.tm_min) << 21 | uint32_t(local.tm_sec / 2) << 27;
    text16(r.number);
    u32(packed);
    text16(user.empty() ? "pat" : user);
    text32("The first version.");
    text32(r.text);
  }
  uint32_t h = 2166136261u;
  for (unsigned char ch : out) h = (h ^ ch) * 16777619u;
  u32(h);
  return out;
}

// The full name of a program found on PATH, or an empty text.
std::string ProgramOnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The programs' folder again in `dir`: the main program itself (linked, or copied), so that the
// libraries are looked for beside it, every other entry of the folder linked, the editor's settings
// file left out and "sprout" the program posing as the generator, the real one or none (`generator`
// "stand-in", "real" or anything else), and the version-control library unless `withVcsLibrary`
// is false. The main program's path there.
std::string PrivateProgramFolder(const std::string& dir, const std::string& generator, bool withVcsLibrary = true) {
  const std::string program = ATRIUM_PATH;
  const std::string bin = program.substr(0, program.rfind('/'));
  const std::string main = dir + "/" + program.substr(program.rfind('/') + 1);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::string();
  std::filesystem::create_hard_link(program, main, ec);
  if (ec && !std::filesystem::copy_file(program, main, ec)) return std::string();
  for (const auto& e : std::filesystem::directory_iterator(bin, ec)) {
    const std::string name = e.path().filename().string();
    if (name == "quill.ini" || (name == "sprout" && generator != "real") || e.path() == std::filesystem::path(program))
      continue;
    if (!withVcsLibrary && name.rfind("PVCSVMW", 0) == 0) continue;
    std::filesystem::create_symlink(e.path(), std::filesystem::path(dir) / name, ec);
    if (ec) return std::string();
  }
  if (generator == "stand-in") std::filesystem::create_symlink(GENERATOR_FAKE_PATH, dir + "/sprout", ec);
  // The programs' runtime headers beside the copy, where the compiler tool looks for them, for the
  // builds of what the real generator made.
  if (generator == "real" && !ec)
    std::filesystem::create_directory_symlink(bin.substr(0, bin.rfind('/')) + "/crt32",
                                              dir.substr(0, dir.rfind('/')) + "/crt32", ec);
  return ec ? std::string() : main;
}


// A configuration file made from the default one beside the program whose first workspace shows
// one window: the entry of its kind, found by the bytes before its placement, placed and shown.
bool WriteConfigShowing(const std::string& home, const std::string& before, const int (&rect)[4]) {
  const std::string program = ATRIUM_PATH;
  std::string bytes = ReadFile(program.substr(0, program.rfind('/') + 1) + "QOVDEF32.CFG");
  const std::string entry = before + std::string("\xA7\x85\xA7\x85", 4);
  const size_t at = bytes.find(entry);
  if (at == std::string::npos) return false;
  const size_t place = at + before.size();
  for (int i = 0; i < 4; ++i) {
    bytes[place + 2 * i] = static_cast<char>(rect[i] & 0xFF);
    bytes[place + 2 * i + 1] = static_cast<char>(rect[i] >> 8);
  }
  bytes[place + 8] = 0;  // shown
  std::error_code made;
  std::filesystem::create_directories(home + "/windows", made);
  if (made) return false;
  std::ofstream(home + "/windows/QOV32.CFG", std::ios::binary) << bytes;
  return true;
}

// The class browser at (200, 150), 520 x 300: its entry follows the class-information entry (kind
// byte 11, value 80) as the one entry of kind 12, never placed and hidden.
bool WriteConfigShowingTheClassBrowser(const std::string& home) {
  return WriteConfigShowing(home, std::string("\x0B\x50\x00\x01\x00", 5), {200, 150, 520, 300});
}

// The spy view at (10, 390), 700 x 300: the one entry of kind 17, after the trace view's (kind
// byte 16).
bool WriteConfigShowingTheSpy(const std::string& home) {
  return WriteConfigShowing(home, std::string("\x10\x01\x00", 3), {10, 390, 700, 300});
}

// The debug output in its order, without what depends on timing (the idle askers) and without the
// chain's rows (the chain has its own tests): what the partners (and the debugger's command interpreter) received, and the shell's commands,
// the fixed steps of the main window's creation and destruction, fatal errors, the end of the
// session, settings and refusals.
bool IsPartnerLine(const std::string& l) {
  for (const char* p : {"roster: ", "liaison: ", "concierge: ", "crest: ", "cmdinterp: "})
    if (l.rfind(p, 0) == 0)
      // The idle work is left out, with the build DLLs' preload request (MiscRequest(3)), which
      // the idle preload sends once 20 seconds of real time after its first idle call.
      return l.find("OnIdle") == std::string::npos && l.find("IDLE") == std::string::npos && l.find("Preload") == std::string::npos &&
             l.find("MiscRequest(3)") == std::string::npos;
  return false;
}

std::string ShellLines(const std::string& err) {
  std::string out;
  for (const std::string& l : Lines(err))
    if (IsPartnerLine(l) || l.rfind("command ", 0) == 0 || l.rfind("step ", 0) == 0 || l.rfind("fatal error", 0) == 0 || l.rfind("session end", 0) == 0 ||
        l.rfind("settings written", 0) == 0 || l.rfind("status ", 0) == 0 || l.rfind("session: ", 0) == 0 ||
        l.find(" refused") != std::string::npos)
      out += l + "\n";
  return out;
}

// What the program wrote to standard error besides the lines the transcript keeps: a sanitizer's
// report (the reason for an unexpected exit code), which goes with the run's folder otherwise.
std::string OtherErrorLines(const std::string& err) {
  std::string out;
  for (const std::string& l : Lines(err))
    if (ShellLines(l + "\n").empty()) out += l + "\n";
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

// Builds the project again with tinker from the command line in `dir` (its objects and image
// removed first) and answers the image it made, or an empty text.
std::string ImageFromTinker(const std::string& dir, const char* image, const char* makefile,
                            const std::vector<std::pair<std::string, std::string>>& env) {
  const std::string program = ATRIUM_PATH;
  const std::string tinker = program.substr(0, program.rfind('/') + 1) + "tinker";
  std::remove((dir + "/" + image).c_str());
  if (system(("rm -f '" + dir + "'/*.obj").c_str()) != 0) return std::string();
  int code = Wait(Spawn({tinker, "/nologo", "/f", makefile}, dir, dir + "/tinker.txt", env));
  if (code != 0) return std::string();
  return ReadFile(dir + "/" + image);
}

// The build server station of a case with `buildServer`: its settings, the client station's
// (added to `env`), and the server started; answers its process id once its record is in the
// control file, or -1.
pid_t StartBuildServer(const pftest::TempDir& dir, std::vector<std::pair<std::string, std::string>>& env) {
  std::error_code ec;
  for (const char* d : {"ctl", "server/windows", "server/qn/include", "home/windows"})
    std::filesystem::create_directories(dir.host(d), ec);
  std::ofstream(dir.host("server/windows/farmhost.ini"), std::ios::binary)
      << "[BuildServer]\r\nControlDirectory=" << pf::ToWindows(dir.host("ctl")) << "\r\nBuildServerName=FARM1\r\nInstallPath="
      << pf::ToWindows(dir.host("server/qn")) << "\r\nUseLocalHeaderFiles=1\r\n";
  // The control file opens in a few attempts; the client asks the servers without long waits and
  // hands a build of one source to the server too.
  for (const char* home : {"server", "home"})
    std::ofstream(dir.host(std::string(home) + "/windows/vuririzo.ini"), std::ios::binary) << "[Quenlor]\r\nTimeToOpenCtlFile=5\r\n";
  std::ofstream(dir.host("home/windows/fanout.ini"), std::ios::binary)
      << "[Fanout]\r\nTimeForServersToRespond=3000\r\nTimeDelayInWaitLoop=50\r\nMinimumFilesForLocalBuildOnly=1\r\n";
  const std::string share = "\\\\FARM\\WORK=" + dir.host();
  const std::vector<std::pair<std::string, std::string>> network = {
      {"PF_NET_NAMES", dir.host("netnames")}, {"PF_NET_KEY", dir.host("netkey")}, {"PF_NET_LISTEN_WAIT", "300"}};
  std::vector<std::pair<std::string, std::string>> server = network;
  server.insert(server.end(), {{"PF_HOME", dir.host("server")},
                               {"PF_NET_ADAPTER", "02:00:00:00:5e:01"},
                               {"PF_DISPLAY", "headless"},
                               {"PF_MSGBOX_LOG", dir.host("server/boxes.txt")},
                               {"PF_DRIVES", pftest::TestDrives() + ";" + share}});
  const std::string program = FARMHOST_PATH;
  const pid_t pid = Spawn({program}, program.substr(0, program.rfind('/')), dir.host("server/stderr.txt"), server);
  const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  env.insert(env.end(), network.begin(), network.end());
  env.insert(env.end(), {{"PF_NET_ADAPTER", "02:00:00:00:5e:c1"},
                         {"PF_DRIVES", pftest::TestDrives() + ";F=\\\\FARM\\WORK;" + share},
                         {"PATH", std::string(SCATTER_DIR) + ":" + path}});
  const bool registered = pftest::WaitUntil([&] {
    const std::string ctl = ReadFile(dir.host("ctl/fanout.ctl"));
    return ctl.size() >= 76 && ctl[0] != 0;
  });
  if (registered) return pid;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

class Golden : public ::testing::TestWithParam<Case> {};

TEST_P(Golden, TranscriptMatchesTheKeptOne) {
  const Case& c = GetParam();
  pftest::TempDir dir;
  // The editor keeps its settings (the data-tip delay among them) in "quill.ini" in the Windows
  // directory of the layer home, which is this run's own (below): every run starts from the
  // editor's defaults and leaves the programs' folder as it was.
  const std::string program = ATRIUM_PATH;
  if (c.classBrowserShown) {
    ASSERT_TRUE(WriteConfigShowingTheClassBrowser(dir.host("home")));
  }
  if (c.spyShown) {
    ASSERT_TRUE(WriteConfigShowingTheSpy(dir.host("home")));
  }
  const std::string compiler = c.writtenSource ? ProgramOnPath("g++") : "";
  if (c.writtenSource && compiler.empty()) GTEST_SKIP() << "g++ is not installed";
  if (c.project)
    std::ofstream(dir.host("demo.prj"), std::ios::binary) << ReadFile(std::string(GOLDEN_DIR) + "/" + c.project);
  if (c.kitProgram) {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    std::ofstream(dir.host("hello.exe"), std::ios::binary) << ReadFile(std::string(KIT_DIR) + "/hello.exe");
    std::ofstream(dir.host("hello.c"), std::ios::binary) << ReadFile(std::string(KIT_SOURCE_DIR) + "/hello.c");
    std::ofstream(dir.host("notes.exe"), std::ios::binary) << "These are notes, not a program.\r\n";
    // The program that loads the kit's DLL, with the DLL and its source.
    for (const char* f : {"usedll.exe", "kitdll.dll", "objects.exe", "linked.exe", "regs.exe"})
      std::ofstream(dir.host(f), std::ios::binary) << ReadFile(std::string(KIT_DIR) + "/" + f);
    for (const char* f : {"usedll.c", "kitdll.c", "objects.cpp", "linked.cpp", "regs.cpp", "regvar.c"})
      std::ofstream(dir.host(f), std::ios::binary) << ReadFile(std::string(KIT_SOURCE_DIR) + "/" + f);
  }
  if (c.makefileToImport) {
    std::ofstream(dir.host("APP.MAK"), std::ios::binary) << ReadFile(std::string(GOLDEN_DIR) + "/" + c.makefileToImport);
    std::ofstream(dir.host("main.cpp"), std::ios::binary) << "int main() { return 0; }\r\n";
  }
  if (c.sources) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(GOLDEN_DIR) + "/" + c.sources, ec)) {
      if (e.is_directory())  // a sub-folder with everything in it
        std::filesystem::copy(e.path(), dir.host(e.path().filename().string()), std::filesystem::copy_options::recursive, ec);
      else
        std::ofstream(dir.host(e.path().filename().string()), std::ios::binary) << ReadFile(e.path().string());
    }
  }
  if (c.readOnlySource) ASSERT_EQ(chmod(dir.host(c.readOnlySource).c_str(), 0444), 0) << c.readOnlySource;
  if (c.vcsFiles) {
    std::ofstream(dir.host("main.c"), std::ios::binary) << "int main(void)\r\n{\r\n  return 0;\r\n}\r\n";
    std::ofstream(dir.host("util.c"), std::ios::binary) << "int twice(int n)\r\n{\r\n  return 2 * n;\r\n}\r\n";
    // 2024-03-04 10:20:30 UTC: an even second, as the archives keep times in two-second steps.
    const timespec past[2] = {{1709547630, 0}, {1709547630, 0}};
    for (const char* f : {"main.c", "util.c"}) ASSERT_EQ(utimensat(AT_FDCWD, dir.host(f).c_str(), past, 0), 0) << f;
    if (c.vcsLockedBy) {
      std::filesystem::create_directories(dir.host("archives"));
      std::ofstream(dir.host("archives/main.c_v"), std::ios::binary)
          << Archive("main.c", {{"1.0", "int main(void)\r\n{\r\n  return 0;\r\n}\r\n", past[0].tv_sec}}, c.vcsLockedBy);
    }
    if (c.vcsBranchBehind) {
      // The trunk moved on to 1.1 ("short main") since the branch 1.0.1.0 ("long main") left 1.0;
      // main.c holds the branch's text, written when 1.0 was (long before 1.1).
      std::filesystem::create_directories(dir.host("archives"));
      std::ofstream(dir.host("archives/main.c_v"), std::ios::binary)
          << Archive("main.c",
                     {{"1.0", "int main(void)\r\n{\r\n  return 0;\r\n}\r\n", past[0].tv_sec},
                      {"1.0.1.0", "long main(void)\r\n{\r\n  return 0;\r\n}\r\n", past[0].tv_sec + 60},
                      {"1.1", "short main(void)\r\n{\r\n  return 0;\r\n}\r\n", past[0].tv_sec + 120}},
                     "");
      std::ofstream(dir.host("main.c"), std::ios::binary) << "long main(void)\r\n{\r\n  return 0;\r\n}\r\n";
      ASSERT_EQ(utimensat(AT_FDCWD, dir.host("main.c").c_str(), past, 0), 0);
    }
    if (c.vcsExtraFile) {
      std::ofstream(dir.host(c.vcsExtraFile), std::ios::binary) << "int three(void);\r\n";
      ASSERT_EQ(utimensat(AT_FDCWD, dir.host(c.vcsExtraFile).c_str(), past, 0), 0) << c.vcsExtraFile;
    }
    std::ofstream(dir.host("vcs.cfg"), std::ios::binary) << "# the project's archives\r\nVCSDIR = archives\r\n";
  }
  std::string compiledRes;
  if (c.savedResourceScript)
    for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
      if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  if (c.resourceScript) {
    if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
    if (!pftest::HaveTool("i686-w64-mingw32-windres")) GTEST_SKIP() << "windres is not installed";
    const std::string rc = c.resourceScript;
    compiledRes = rc.substr(0, rc.rfind('.')) + ".res";
    pftest::RunOptions options;
    options.err = pftest::RunOptions::kWithOut;
    options.cwd = dir.host();
    const pftest::RunResult compiled =
        pftest::Run({"llvm-rc-14", "-no-preprocess", "/fo", dir.host(compiledRes), "--", dir.host(rc)}, options);
    ASSERT_EQ(compiled.code, 0) << compiled.out;
  }
  std::string script = std::string(GOLDEN_DIR) + "/" + c.script + ".pfs";
  std::string transcript = dir.host("transcript.txt");
  std::vector<std::pair<std::string, std::string>> env = {{"PF_HOME", dir.host("home")},
                                                          {"ATRIUM_STANDIN", c.answers},
                                                          {"PF_DEBUG_OUTPUT", "stderr"}};
  if (c.runDrive) env.push_back({"PF_DRIVES", pftest::TestDrives() + ";" + c.runDrive + "=" + dir.host()});
  if (c.boxWindows) env.push_back({"PF_MSGBOX", "window"});
  std::string started = ATRIUM_PATH;
  if (c.generator || c.editorScript) {
    started = PrivateProgramFolder(dir.host("programs"), c.generator ? c.generator : "");
    ASSERT_FALSE(started.empty()) << "no private copy of the programs' folder";
  }
  if (c.vcsLibraryMissing) {
    started = PrivateProgramFolder(dir.host("programs"), "", false);
    ASSERT_FALSE(started.empty()) << "no private copy of the programs' folder";
  }
  if (c.editorScript) {
    std::ofstream(dir.host("programs/qn.ini"), std::ios::binary)
        << "[Environment]\r\nPF_SCRIPT=" << GOLDEN_DIR << "/" << c.editorScript << ".pfs\r\nPF_TRANSCRIPT="
        << dir.host("editor.txt") << "\r\n";
  }
  std::vector<std::string> runArgs = {PFRUN_PATH, "--script", script, "--transcript", transcript, "--timeout", "30000", "--", started};
  if (c.programArgs) {
    std::istringstream words(c.programArgs);
    for (std::string w; words >> w;) runArgs.push_back(w);
  }
  pid_t buildServer = -1;
  if (c.buildServer) {
    buildServer = StartBuildServer(dir, env);
    ASSERT_GT(buildServer, 0) << "the build server did not register: " << ReadFile(dir.host("server/boxes.txt"));
  }
  // The build server station ends with the case.
  struct EndStation {
    pid_t pid;
    ~EndStation() {
      if (pid <= 0) return;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } endServer{buildServer};
  pid_t run = Spawn(runArgs, dir.host(), dir.host("stderr.txt"), env);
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
    if (args.size() == 3 && args[1] == "sprout") {
      // The application generator's wizard, driven by its own script once the environment's main
      // window is there; it makes the project in <run>\HELLO and hands it over.
      const std::string bin = std::string(ATRIUM_PATH).substr(0, std::string(ATRIUM_PATH).rfind('/') + 1);
      std::filesystem::create_directories(dir.host("HELLO"));
      peerCode = Wait(Spawn({ATRIUM_PEER_PATH, "wait"}, dir.host(), "", env));
      if (peerCode == 0)
        peerCode = Wait(Spawn({PFRUN_PATH, "--script", std::string(GOLDEN_DIR) + "/" + args[2] + ".pfs", "--transcript",
                               dir.host("wizard.txt"), "--timeout", "30000", "--", bin + "sprout",
                               "/PROJECTNAME:" + pf::ToWindows(dir.host("HELLO")) + "\\Hello"},
                              dir.host(), dir.host("wizard-stderr.txt"), env));
      Wait(Spawn({ATRIUM_PEER_PATH, "about"}, dir.host(), "", env));
    } else {
      peerCode = Wait(Spawn(args, dir.host(), "", env));
    }
  }
  int code = Wait(run);
  if (c.inPlaceToolBarShot) {
    // Colours other than the bar's grey and its edges' white, dark grey and black: the pictures.
    std::ifstream f(dir.host(c.inPlaceToolBarShot), std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(pf::gdi::DecodePng(png, width, height, pixels)) << c.inPlaceToolBarShot;
    int drawn = 0;
    for (int y = c.inPlaceToolBar[1]; y < std::min(c.inPlaceToolBar[3], height); ++y)
      for (int x = c.inPlaceToolBar[0]; x < std::min(c.inPlaceToolBar[2], width); ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
        drawn += p != 0xC0C0C0 && p != 0xFFFFFF && p != 0x808080 && p != 0;
      }
    EXPECT_GT(drawn, 0) << "the in-place tool bar of " << c.inPlaceToolBarShot << " shows no button";
  }
  for (const Case::Face& face : c.toolboxFaces) {
    if (!face.shot) continue;
    std::ifstream f(dir.host(face.shot), std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(pf::gdi::DecodePng(png, width, height, pixels)) << face.shot;
    // The face is light grey; the tab outlines, labels and grooves take white, dark grey and black.
    int grey = 0, black = 0, all = 0;
    for (int y = face.area[1]; y < std::min(face.area[3], height); ++y)
      for (int x = face.area[0]; x < std::min(face.area[2], width); ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
        grey += p == 0xC0C0C0;
        black += p == 0;
        ++all;
      }
    EXPECT_GT(all, 0) << face.shot;
    EXPECT_GE(grey * 10, all * 6) << "the toolbox in " << face.shot << " shows too little of its grey face";
    EXPECT_LE(black * 10, all * 2) << "the toolbox in " << face.shot << " shows black where its face belongs";
  }
  for (const Case::Change& change : c.changes) {
    if (!change.after) continue;
    // The pixels of the rectangle in one screenshot, row by row.
    const auto area = [&dir, &change](const char* shot) {
      std::ifstream f(dir.host(shot), std::ios::binary);
      const std::vector<uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      int width = 0, height = 0;
      std::vector<uint32_t> pixels, out;
      EXPECT_TRUE(pf::gdi::DecodePng(png, width, height, pixels)) << shot;
      for (int y = change.area[1]; y < std::min(change.area[3], height); ++y)
        for (int x = change.area[0]; x < std::min(change.area[2], width); ++x)
          out.push_back(pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF);
      return out;
    };
    const std::vector<uint32_t> after = area(change.after);
    EXPECT_FALSE(after.empty()) << change.after;
    if (change.before) {
      EXPECT_NE(area(change.before), after) << change.after << " shows the same as " << change.before << " where it should differ";
    }
    if (change.kept) {
      EXPECT_EQ(area(change.kept), after) << change.kept << " lost what " << change.after << " shows";
    }
  }
  // PF_GOLDEN_SHOTS=FOLDER keeps the run's screenshots there for the developer to look at (those
  // of a second start too).
  const auto keepShots = [&dir] {
    const char* shots = getenv("PF_GOLDEN_SHOTS");
    if (!shots || !*shots) return;
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
    for (const auto& e : std::filesystem::directory_iterator(dir.host(), ec))
      if (e.path().extension() == ".png")
        std::filesystem::copy_file(e.path(), std::filesystem::path(shots) / e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
  };
  keepShots();
  if (c.builtImage) {
    const std::string fromSession = ReadFile(dir.host(c.builtImage));
    EXPECT_FALSE(fromSession.empty()) << "the session built no " << c.builtImage;
    const std::string fromTinker = ImageFromTinker(dir.host(), c.builtImage, c.makefile, env);
    EXPECT_FALSE(fromTinker.empty()) << "tinker built no " << c.builtImage << "\n" << ReadFile(dir.host("tinker.txt"));
    EXPECT_TRUE(fromSession == fromTinker) << "the images of the session and of tinker differ";
    // Independent tools read the image: a PE32 console program for i386 with CodeView NB09.
    const std::string image = dir.host(c.builtImage);
    pftest::RunOptions withErrors;
    withErrors.err = pftest::RunOptions::kWithOut;
    if (pftest::HaveTool("llvm-readobj-14")) {
      const std::string headers = pftest::Run({"llvm-readobj-14", "--file-headers", image}, withErrors).out;
      EXPECT_NE(headers.find("IMAGE_FILE_MACHINE_I386"), std::string::npos) << headers;
      EXPECT_NE(headers.find("Magic: 0x10B"), std::string::npos) << headers;
      EXPECT_NE(headers.find("IMAGE_SUBSYSTEM_WINDOWS_CUI"), std::string::npos) << headers;
    }
    if (pftest::HaveTool("winedump")) {
      const std::string debug = pftest::Run({"winedump", "dump", "-j", "debug", image}, withErrors).out;
      EXPECT_NE(debug.find("NB09"), std::string::npos) << debug.substr(0, 2000);
    }
  }
  std::string listed;
  if (c.makefileListed) {
    const std::string tinker = program.substr(0, program.rfind('/') + 1) + "tinker";
    pftest::RunOptions options;
    options.err = pftest::RunOptions::kWithOut;
    options.cwd = dir.host();
    for (const auto& e : env) options.env.push_back(e.first + "=" + e.second);
    const pftest::RunResult run = pftest::Run({tinker, "/nologo", "/a", "/n", "/f", c.makefileListed}, options);
    EXPECT_EQ(run.code, 0) << run.out;
    listed = "-- tinker /a /n --\n" + run.out;
  }
  std::string shown = ReadFile(transcript);
  if (c.peer) {
    // The second program runs beside the script: when the script's steps run relative to what
    // the peer makes the program do depends on timing, so the steps' own lines are left out.
    std::string kept;
    for (const std::string& l : Lines(shown))
      if (l.rfind("> ", 0) != 0) kept += l + "\n";
    shown = kept;
  }
  std::string got = shown + "-- calls --\n" + ShellLines(ReadFile(dir.host("stderr.txt"))) + listed;
  if (c.peer && std::string(c.peer).rfind("sprout ", 0) == 0) got += "-- wizard --\n" + ReadFile(dir.host("wizard.txt"));
  if (c.spyShown) {
    // The spy log the session wrote, its line ends shown.
    got += "-- spy.spy --\n";
    for (std::string l : Lines(ReadFile(dir.host("spy.spy")))) {
      const bool cr = !l.empty() && l.back() == '\r';
      if (cr) l.pop_back();
      got += l + (cr ? " <CR LF>\n" : " <LF>\n");
    }
  }
  if (c.generator && std::string(c.generator) == "stand-in") got += "-- generator's arguments --\n" + ReadFile(dir.host("generator.txt"));
  if (c.editorScript) {
    // The editor ends on its own after the environment: its transcript's last line is its exit.
    std::string editor;
    for (int i = 0; i < 3000 && (editor = ReadFile(dir.host("editor.txt"))).find("\nexit ") == std::string::npos; ++i)
      usleep(10000);
    const bool generated = c.generator && std::string(c.generator) == "real";
    got += (generated ? "-- generator --\n" : "-- resource editor --\n") + std::regex_replace(editor, std::regex("Afx:[0-9a-fA-F:]+"), "Afx:*");
  }
  if (c.resourceScript) {
    pftest::RunOptions options;
    options.err = pftest::RunOptions::kWithOut;
    options.cwd = dir.host();
    const pftest::RunResult read = pftest::Run(
        {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host(compiledRes), "-o", dir.host("windres.rc")}, options);
    got += "-- windres " + compiledRes + ": exit " + std::to_string(read.code) + " --\n" + read.out + ReadFile(dir.host("windres.rc"));
  }
  if (c.savedResourceScript) {
    pftest::RunOptions options;
    options.err = pftest::RunOptions::kWithOut;
    options.cwd = dir.host();
    const pftest::RunResult compiled = pftest::Run(
        {"llvm-rc-14", "-no-preprocess", "/fo", dir.host("saved.res"), "--", dir.host(c.savedResourceScript)}, options);
    got += std::string("-- llvm-rc-14 ") + c.savedResourceScript + ": exit " + std::to_string(compiled.code) + " --\n" +
           compiled.out;
    if (compiled.code == 0) {
      const pftest::RunResult read = pftest::Run(
          {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("saved.res"), "-o", dir.host("saved.rc")},
          options);
      got += "-- windres: exit " + std::to_string(read.code) + " --\n" + read.out + ReadFile(dir.host("saved.rc"));
    }
  }
  if (c.writtenSource) {
    const std::string written = dir.host(c.writtenSource);
    got += std::string("-- ") + c.writtenSource + " --\n" + ReadFile(written);
    const int verdict =
        Wait(Spawn({compiler, "-fsyntax-only", "-x", "c++", written}, dir.host(), dir.host("compiler.txt"), {}));
    got += "-- g++ -fsyntax-only: exit " + std::to_string(verdict) + " --\n" + ReadFile(dir.host("compiler.txt"));
  }
  // The layer's printer keeps each job the session printed in a folder of its own: its log is
  // part of the transcript, and PF_GOLDEN_SHOTS keeps its pages ("printed-JOB-page-N.png").
  {
    std::error_code ec;
    std::vector<std::filesystem::path> jobs;
    for (const auto& e : std::filesystem::directory_iterator(dir.host("home") + "/printed", ec))
      if (e.is_directory()) jobs.push_back(e.path());
    std::sort(jobs.begin(), jobs.end());
    const char* shots = getenv("PF_GOLDEN_SHOTS");
    for (const auto& job : jobs) {
      got += "-- printed " + job.filename().string() + " --\n" + ReadFile((job / "job.log").string());
      if (!shots || !*shots) continue;
      for (const auto& e : std::filesystem::directory_iterator(job, ec))
        if (e.path().extension() == ".png")
          std::filesystem::copy_file(e.path(), std::filesystem::path(shots) / ("printed-" + job.filename().string() + "-" + e.path().filename().string()),
                                     std::filesystem::copy_options::overwrite_existing, ec);
    }
  }
  if (c.restart) {
    // The program started again: what the first run kept (configuration, INI files) is read back.
    const std::string again = std::string(GOLDEN_DIR) + "/" + c.restart + ".pfs";
    const std::string transcript2 = dir.host("transcript2.txt");
    const int code2 = Wait(Spawn({PFRUN_PATH, "--script", again, "--transcript", transcript2, "--timeout", "30000", "--",
                                  ATRIUM_PATH},
                                 dir.host(), dir.host("stderr2.txt"), env));
    EXPECT_EQ(code2, c.exitCode) << "pfrun's exit code of the second start\nother lines of standard error:\n"
                                 << (code2 == c.exitCode ? "" : OtherErrorLines(ReadFile(dir.host("stderr2.txt"))));
    got += "-- started again --\n" + ReadFile(transcript2) + "-- calls --\n" + ShellLines(ReadFile(dir.host("stderr2.txt")));
    keepShots();
  }
  // No Java virtual machine started in the run's folder outlives the session.
  {
    int left = 0;
    if (DIR* procs = opendir("/proc")) {
      while (dirent* e = readdir(procs)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        // A Java tool by its program's name (java, javac, javaw, jdb): a program whose folder
        // merely has "java" in its name is none.
        std::string cmd = ReadFile(std::string("/proc/") + e->d_name + "/cmdline");
        const std::string program = cmd.substr(0, cmd.find('\0'));
        const std::string name = program.substr(program.find_last_of('/') + 1);
        const bool javaTool = name.rfind("java", 0) == 0 || name == "jdb";
        if (javaTool && cmd.find(dir.host()) != std::string::npos) ++left;
      }
      closedir(procs);
    }
    EXPECT_EQ(left, 0) << "Java processes of the session still run";
  }
  // The run's folder, as the programs spell it (in any case), is "<run>".
  std::string runDir = pf::ToWindows(dir.host());
  for (char& ch : runDir) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string upper = got;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (size_t at = 0; (at = upper.find(runDir, at)) != std::string::npos; at += 5) {
    got.replace(at, runDir.size(), "<run>");
    upper.replace(at, runDir.size(), "<RUN>");
  }
  // The same in the transcript's quoted texts, whose backslashes are doubled.
  std::string quoted;
  for (char ch : runDir) quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  for (size_t at = 0; (at = upper.find(quoted, at)) != std::string::npos; at += 5) {
    got.replace(at, quoted.size(), "<run>");
    upper.replace(at, quoted.size(), "<RUN>");
  }
  // The compiler's start names the run's folder by its host path and its temporary files by
  // names of the moment.
  for (size_t at = 0; (at = got.find(dir.host(), at)) != std::string::npos;) got.replace(at, dir.host().size(), "<run>");
  std::string escaped;
  for (char ch : pf::ToWindows(dir.host())) escaped += ch == '\\' || ch == '/' ? std::string("\\\\") : std::string(1, ch);
  for (size_t at = 0; (at = got.find(escaped, at)) != std::string::npos;) got.replace(at, escaped.size(), "<run>");
  // So are the version-control reports (history, differences) shown in text windows.
  for (size_t at = 0; (at = got.find(".TMP", at)) != std::string::npos; at += 4) {
    size_t start = got.find_last_of("/\\", at);
    if (start == std::string::npos) continue;
    // (The make tool's response files are eight hex digits of the moment.)
    const bool response = at - start - 1 == 8 && got.find_first_not_of("0123456789ABCDEF", start + 1) == at;
    const char* name = got.compare(start + 1, 2, "qn") == 0 ? "qn-temporary"
                       : got.compare(start + 1, 3, "VCS") == 0 ? "VCS-TEMPORARY"
                       : got.compare(start + 1, 3, "vcs") == 0 ? "vcs-temporary"
                       : response                               ? "RESPONSE"
                                                                : nullptr;
    if (!name) continue;
    got.replace(start + 1, at - start - 1, name);
    at = start + 1 + std::strlen(name);
  }
  // The linker tool's working folder is named after its process and a counter.
  for (size_t at = 0; (at = got.find("/bindtool-", at)) != std::string::npos;) {
    size_t end = got.find('/', at + 1);
    if (end == std::string::npos) break;
    if (got.find_first_not_of("0123456789-", at + 10) == end) got.replace(at + 1, end - at - 1, "bindtool-folder");
    at += 10;
  }
  // The expression compiler's private folder in the test's temporary folder has a name of the
  // moment: "<tmp>/qj-folder".
  for (size_t at = 0; (at = got.find("/pf-tmp/qj-", at)) != std::string::npos;) {
    const size_t start = got.find_last_of(" \"", at) + 1, end = at + 11 + 6;
    if (end > got.size()) break;
    got.replace(start, end - start, "<tmp>/qj-folder");
    at = start + 15;
  }
  // The build's folder (the programs' folder's parent), in the host's form and the Windows form
  // (as written and as transcripts quote it), is "<build>": the tools' command lines name it.
  {
    const std::string bin = program.substr(0, program.rfind('/'));
    const std::string build = bin.substr(0, bin.rfind('/'));
    std::string win = pf::ToWindows(build), quoted;
    for (char& ch : win)
      if (ch == '/') ch = '\\';
    for (char ch : win) quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    for (const std::string& form : {quoted, win, build})
      for (size_t at = 0; !form.empty() && (at = got.find(form, at)) != std::string::npos;) got.replace(at, form.size(), "<build>");
  }
  // The kit's source folder, which the kit programs' debug information names (as drive C: and the
  // host path), is "<kit-source>".
  {
    const std::string host = KIT_SOURCE_DIR;
    std::string win = "C:" + host, quoted;
    for (char& ch : win)
      if (ch == '/') ch = '\\';
    for (char ch : win) quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    for (const std::string& form : {quoted, win, host})
      for (size_t at = 0; !form.empty() && (at = got.find(form, at)) != std::string::npos;)
        got.replace(at, form.size(), "<kit-source>");
  }
  std::string golden = std::string(GOLDEN_DIR) + "/" + c.script + ".transcript";
  if (std::string(c.script) != kCommonScript)
    got = WithoutCommonStartAndEnd(got, ReadFile(std::string(GOLDEN_DIR) + "/" + kCommonScript + ".transcript"));
  if (pftest::UpdatingGoldens()) {
    std::ofstream(golden, std::ios::binary) << got;
    return;
  }
  EXPECT_EQ(code, c.exitCode) << "pfrun's exit code\n" << got << "other lines of standard error:\n"
                              << (code == c.exitCode ? "" : OtherErrorLines(ReadFile(dir.host("stderr.txt"))));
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
    {"alt_f4_text", "", 0, nullptr, 0},
    {"exit_cancel_save", "", 0, nullptr, 0, "exit_cancel_save_restart"},
    {"fatal_roster", "roster.INITPROJECTDLL=0", 0, nullptr, 0},
    {"fatal_liaison", "liaison.InitLiaison=1", 0, nullptr, 0},
    {"fatal_register", "liaison.RegisterPlugIn.count=4", 0, nullptr, 0},
    {"fatal_before_create", "liaison.InitBeforeParentCreate=1", 0, nullptr, 0},
    {"fatal_after_create_continue", "liaison.InitAfterParentCreate=1", 0, nullptr, 0},
    {"fatal_after_create_abort", "liaison.InitAfterParentCreate=1", 0, nullptr, 0},
    {"roster_after_create_continue", "roster.INITPROJECTAFTERPARENTCREATE=0", 0, nullptr, 0},
    {"routing", "", 0, nullptr, 0},
    {"views", "", 0, nullptr, 0},
    // The toolboxes dragged into each dock and off again; their places kept per workspace and
    // after a restart.
    {"toolbox_docks", "", 0, nullptr, 0},
    {"toolbox_kept", "", 0, nullptr, 0, "toolbox_kept_restart"},
    // A docked toolbox hidden leaves its room in the dock to the views.
    {"toolbox_hide_docked", "", 0, nullptr, 0},
    // The close box of a floating toolbox's title bar.
    {"toolbox_close", "", 0, nullptr, 0},
    // The Window menu's Workspace Toolbox item; every button of the Debug and Build toolboxes.
    {"toolbox_workspace_menu", "", 0, nullptr, 0},
    {"toolbox_buttons", "", 0, nullptr, 0},
    // The Window List names the text windows too, and the one chosen there comes to the front.
    {"window_list_text", "", 0, nullptr, 0},
    {"window_arrange", "", 0, nullptr, 0},
    // Files take the editor's settings for files (the tab spacing), also after they change.
    {"text_tab_defaults", "", 0, nullptr, 0},
    // New texts take the settings for untitled texts, and a file type's once saved under a name.
    {"untitled_settings", "", 0, nullptr, 0},
    {"settings", "", 0, nullptr, 0},
    {"shutdown", "", 0, nullptr, 0},
    {"plugin_views", "", 0, nullptr, 0},
    {"peer_open", "", 0, "open C:\\work\\demo\\demo.prj", 0},
    {"sprout_project", "", 0, "sprout sprout_wizard", 0},
    {"sprout_build", "", 0, "sprout sprout_wizard", 0},
    {"sprout_console", "", 0, "sprout sprout_console_wizard", 0},
    {"sprout_mdi_build", "", 0, "sprout sprout_mdi_wizard", 0},
    {"sprout_dialog_build", "", 0, "sprout sprout_dialog_wizard", 0},
    // The road from a generated dialog-based application to the class wizard.
    {"sprout_dialog_hookwright", "", 0, "sprout sprout_dialog_wizard", 0},
    {"intercom_build", "", 0, "svcpeer open DEMO", 0},
    {"build_output", "", 0, "svcpeer open DEMO", 0},
    // A build whose compile runs on a build server of the network.
    {.script = "network_build", .answers = "", .exitCode = 0, .peer = "svcpeer console HELLO loop", .peerExit = 0,
     .buildServer = true},
    {"project_settings", "", 0, "svcpeer open DEMO", 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr,
     false, nullptr, "DEMO.MAK"},
    {"project_settings_files", "", 0, "svcpeer open DEMO files", 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr,
     nullptr, false, nullptr, "DEMO.MAK"},
    {"project_settings_java", "crest.IsJavaEdition=1;crest.IsLimitedEdition=1", 0, "svcpeer java HELLOJ", 0},
    {"project_settings_readonly", "", 0, "svcpeer open DEMO readonly", 0},
    {"new_project", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, true, nullptr,
     "HELLO.MAK"},
    {"new_project_generator", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, false,
     nullptr, nullptr, "stand-in"},
    {"new_project_sprout", "", 0, "close-generator", 0},
    // The whole road from Project / New through the real generator to a build and the class wizard.
    {"new_project_mdi", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, false, nullptr,
     nullptr, "real", false, "new_project_mdi_wizard"},
    {"new_project_quit", "", 0, nullptr, 0},
    {.script = "new_project_quit_generator", .answers = "generator.late=1", .exitCode = 0, .generator = "stand-in"},
    {"new_project_no_generator", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, false,
     nullptr, nullptr, "missing"},
    {"new_project_settings", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, true,
     "new_project_src", "HELLO.MAK"},
    {"java_build", "crest.IsJavaEdition=1;crest.IsLimitedEdition=1", 0, "svcpeer java HELLOJ", 0},
    {"java_debug", "crest.IsJavaEdition=1", 0, "svcpeer java HELLOJ package", 0},
    {"java_run_settings", "crest.IsJavaEdition=1", 0, "svcpeer java HELLOJ", 0},
    {"java_data_evaluate", "crest.IsJavaEdition=1", 0, "svcpeer java HELLOJ package", 0},
    {"java_views", "crest.IsJavaEdition=1", 0, "svcpeer java HELLOJ package", 0},
    {"hello", "", 0, "svcpeer console HELLO", 0, nullptr, false, nullptr, "HELLO.EXE", "HELLO.MAK"},
    {.script = "execute_caption", .answers = "", .exitCode = 0, .peer = "svcpeer console HELLO",
     .changes = {{nullptr, "execute_caption_failed.png", "execute_caption.png", {24, 2, 760, 20}},
                 {nullptr, "execute_caption_failed.png", "execute_caption_loaded.png", {24, 2, 760, 20}}}},
    {"compile_error", "", 0, "svcpeer open HELLO broken", 0},
    {"compile_error_open", "", 0, "svcpeer open HELLO broken", 0},
    // Go to / First, Next, Previous and Current Error of the text window's context menu go from
    // error to error. The Output list's rows: Next selects the second error's row, Previous
    // selects it again.
    {.script = "error_walk", .answers = "", .exitCode = 0, .peer = "svcpeer open HELLO broken", .peerExit = 0,
     .changes = {{"error_walk_first.png", "error_walk_next.png", "error_walk_previous.png", {24, 478, 45, 510}}}},
    // The Output window's Edit menu: Copy All, Clear, and Stop! while a build runs.
    {"output_menu", "", 0, "svcpeer open HELLO broken", 0},
    {"compile_member", "", 0, "svcpeer open HELLO broken", 0},
    {"query_end_refused", "liaison.PlugInQueryExit=0", 0, "query-end", 0},
    {"workspaces", "", 0, nullptr, 0, "workspaces_restart"},
    {"project_workspace", "", 0, nullptr, 0, "project_workspace_restart"},
    {"project_workspace_maximised", "", 0, nullptr, 0, "project_workspace_maximised_restart"},
    {"tools", "", 0, nullptr, 0, "tools_restart"},
    {"cmdbox", "", 0, nullptr, 0},
    {"trace", "", 0, nullptr, 0},
    {"dbgsettings", "", 0, nullptr, 0, "dbgsettings_restart"},
    {"tabdlg_keys", "", 0, nullptr, 0},
    {"import_newdir", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, "import_app.mak"},
    {"classbrowser", "", 0, nullptr, 0, "classbrowser_restart", true, "java_project.prj"},
    {"wizards", "", 0, "wizard-window", 0},
    {"dbgsettings_java", "roster.ISJAVAPROJECT=1", 0, nullptr, 0, nullptr, false, "java_project.prj"},
    {"editing", "", 0, nullptr, 0},
    {"editor_menus", "", 0, nullptr, 0},
    {"editor_menu_items", "", 0, nullptr, 0},
    // Edit / Paste of a text window: grey while the clipboard holds no text, enabled after Copy.
    // Edit / Copy and Cut of a text window take the cursor line with the editor's line option on.
    {"copy_line_option", "", 0, nullptr, 0},
    {"editor_custom_font", "", 0, nullptr, 0},
    // File / Print... of a text window: grey while the text is empty, enabled once it holds a line.
    {.script = "print_empty_text", .answers = "", .exitCode = 0,
     .changes = {{"print_empty_text_grey.png", "print_empty_text_enabled.png", nullptr, {64, 361, 160, 375}}}},
    // Page Setup and Print Setup of a text window, printed, and kept for the next start.
    {.script = "print_setup_kept", .answers = "", .exitCode = 0, .restart = "print_setup_kept_restart", .sources = "print_text_src"},
    // Margins that leave no room on the page: Print... says so and prints nothing.
    {.script = "print_margins", .answers = "", .exitCode = 0, .sources = "print_text_src"},
    {.script = "print_help", .answers = "", .exitCode = 0, .sources = "print_text_src"},
    {.script = "paste_empty_clipboard", .answers = "", .exitCode = 0,
     .changes = {{"paste_empty_clipboard_grey.png", "paste_empty_clipboard_enabled.png", nullptr, {104, 157, 200, 171}}}},
    {"compare_dialog", "", 0, nullptr, 0},
    // The Compare Files dialog's Browse buttons: the editor's file dialog fills the file names.
    {"compare_files_browse", "", 0, nullptr, 0},
    {"bookmark_saved_as", "", 0, nullptr, 0},
    {"bookmark_closed", "", 0, nullptr, 0},
    {"bookmark_place", "", 0, nullptr, 0},
    {"compare_exit", "", 0, nullptr, 0},
    {"compare_files_quit", "", 0, nullptr, 0},
    {"compare_files_close_box", "", 0, nullptr, 0},
    {"compare_files_alt_f4", "", 0, nullptr, 0},
    {"global_find_cancel", "", 0, nullptr, 0},
    {"global_find_keys", "", 0, nullptr, 0},
    // The Global Find dialog's Browse: the directory chooser gives the directory.
    {"global_find_browse", "", 0, nullptr, 0},
    {"clipboard_cut", "", 0, nullptr, 0},
    {"editor_motions", "", 0, nullptr, 0},
    {"text_line_keys", "", 0, nullptr, 0},
    {.script = "recent_reopen", .answers = "", .exitCode = 0, .sources = "recent_reopen_src"},
    {.script = "buffer_switch_closed", .answers = "", .exitCode = 0, .sources = "recent_reopen_src"},
    {"new_window_untitled", "", 0, nullptr, 0},
    {"new_window_shared", "", 0, nullptr, 0},
    {.script = "exit_two_windows", .answers = "", .exitCode = 0, .sources = "recent_reopen_src"},
    {.script = "macro_organizer", .answers = "", .exitCode = 0, .boxWindows = true},
    {.script = "macro_keys", .answers = "", .exitCode = 0, .restart = "macro_keys_restart", .boxWindows = true},
    {.script = "keys_reassign", .answers = "", .exitCode = 0, .boxWindows = true},
    {"write_block", "", 0, nullptr, 0},
    {"menu_keyboard", "", 0, nullptr, 0},
    // Play Macro is grey while the default macro is the empty one of the first start: its item
    // looks different once a macro is recorded.
    {.script = "macro_play_empty", .answers = "", .exitCode = 0,
     .changes = {{"macro_play_empty_grey.png", "macro_play_empty_live.png", nullptr, {196, 113, 252, 127}}}},
    {"toolbox_modal", "", 0, nullptr, 0},
    {"services_modal", "", 0, nullptr, 0},
    {"combo_keys", "", 0, nullptr, 0},
    // Message boxes as the user sees them on a display: windows worked by keys and clicks.
    {.script = "message_box", .answers = "", .exitCode = 0, .peer = nullptr, .peerExit = 0, .runDrive = "D", .boxWindows = true},
    {"source_view", "", 0, nullptr, 0},
    {"debug_kit", "", 0, nullptr, 0, "debug_kit_restart", false, nullptr, nullptr, nullptr, true},
    {"debug_trace", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {.script = "debug_spy", .answers = "", .exitCode = 0, .peer = "spied", .peerExit = 0, .kitProgram = true, .spyShown = true},
    {"debug_hello", "", 0, "svcpeer console HELLO", 0, nullptr, false, nullptr, "HELLO.EXE", "HELLO.MAK"},
    {"debug_autocheck", "", 0, "svcpeer console HELLO", 0, nullptr, false, nullptr, "HELLO.EXE", "HELLO.MAK"},
    {"debug_views", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_break", "", 0, "svcpeer console LOOP loop", 0, nullptr, false, nullptr, "LOOP.EXE", "LOOP.MAK"},
    {"debug_break_step", "", 0, "svcpeer console LOOP loop", 0},
    // The views show the run (of Go, and of a step) instead of reading the running program's
    // memory, and show the stop again after the break.
    {.script = "debug_run_menu", .answers = "", .exitCode = 0, .peer = "svcpeer console LOOP loop", .peerExit = 0,
     .changes = {{"debug_run_menu_stopped.png", "debug_run_menu_running.png", nullptr, {522, 590, 990, 750}},
                 {"debug_run_menu_running.png", "debug_run_menu_loop.png", "debug_run_menu_stopped.png", {522, 590, 990, 750}}}},
    // The margin cell of line 12 keeps the breakpoint's dot while the program runs.
    {.script = "debug_run_marker", .answers = "", .exitCode = 0, .peer = "svcpeer console LOOP loop", .peerExit = 0,
     .changes = {{nullptr, "debug_run_marker_set.png", "debug_run_marker_running.png", {49, 306, 60, 320}}}},
    {"debug_condition", "", 0, "svcpeer console LOOP loop", 0},
    {"debug_bpt_disable", "", 0, "svcpeer console LOOP loop", 0},
    // The margin cell of line 11: empty while the breakpoint is on line 9, its mark once two lines
    // are typed above it (kept after the session), the execution arrow over it at the stop.
    {.script = "debug_bpt_moved", .answers = "", .exitCode = 0, .peer = "svcpeer console LOOP loop", .peerExit = 0,
     .changes = {{"debug_bpt_moved_set.png", "debug_bpt_moved_typed.png", "debug_bpt_moved_ended.png", {49, 291, 60, 305}},
                 {"debug_bpt_moved_typed.png", "debug_bpt_moved_stop.png", nullptr, {49, 291, 60, 305}}}},
    {"debug_watch_stop", "", 0, "svcpeer console LOOP loop", 0},
    // The log's fourth line, empty before the Go, holds the breakpoint's first "-- pass".
    {.script = "debug_bpt_log", .answers = "", .exitCode = 0, .peer = "svcpeer console LOOP loop", .peerExit = 0,
     .changes = {{"debug_bpt_log_before.png", "debug_bpt_log.png", nullptr, {60, 86, 130, 95}}}},
    {"debug_options", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true, "/CA /SPEED=96 /CACHE=400H /LASTBPT-"},
    {"debug_dll", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true, "/ASKDLL"},
    {"debug_args", "", 0, "svcpeer console ARGS args", 0},
    {"debug_calls", "", 0, "svcpeer console CALLS calls", 0},
    // The project window's row picture of calls.c: marked once the module holds a breakpoint, and
    // still at the stop there.
    {.script = "debug_module_markers", .answers = "", .exitCode = 0, .peer = "svcpeer console CALLS calls", .peerExit = 0,
     .changes = {{"debug_module_markers_start.png", "debug_module_markers_set.png", "debug_module_markers_break.png",
                  {133, 133, 151, 150}}}},
    // The project window's module commands in a debug session: the assembly and data views shown for
    // the selected module, and tracing switched on and off: calls.c's row picture without the
    // stepping mark after Disable, with it again after Enable.
    {.script = "debug_module_commands", .answers = "", .exitCode = 0, .peer = "svcpeer console CALLS calls", .peerExit = 0,
     .changes = {{"debug_module_commands_trace_off.png", "debug_module_commands_trace_again.png",
                  "debug_module_commands_trace_on.png", {133, 133, 151, 150}}}},
    {"debug_data_argv", "", 0, "svcpeer console ARGS args", 0},
    {"debug_data", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_convert", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_redraw", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"recent_exe", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_data_method", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_data_find", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_data_regs", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_classes", "", 0, nullptr, 0, nullptr, true, nullptr, nullptr, nullptr, true},
    {"debug_graph", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_asm_margin", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_asm_breakpoints", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_end_views", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_end_console", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_modify", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    // The Workspace toolbox in a debug session, with one set and with a second one it switches to.
    {.script = "debug_toolbox_paint", .answers = "", .exitCode = 0, .kitProgram = true,
     .toolboxFaces = {{"debug_toolbox_paint_loaded.png", {0, 42, 86, 62}}, {"debug_toolbox_paint_editing.png", {0, 42, 157, 84}}}},
    {"debug_memory_live", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_status_field", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    // The first address asked for after the start: the error stays through the class information's
    // first read, which the views' refresh starts.
    {.script = "debug_status_first", .answers = "", .exitCode = 0, .kitProgram = true,
     .changes = {{"debug_status_first_before.png", "debug_status_first.png", nullptr, {600, 4, 960, 20}}}},
    {"debug_animate", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_source_cmds", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_query_value", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_bptview", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_data_modify", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_cmdline", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {"debug_watch", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true},
    {.script = "debug_inspect_pointer", .answers = "", .exitCode = 0, .kitProgram = true, .boxWindows = true},
    {.script = "debug_data_watch", .answers = "", .exitCode = 0, .kitProgram = true, .boxWindows = true},
    {.script = "debug_proc_bpt", .answers = "", .exitCode = 0, .kitProgram = true, .boxWindows = true},
    {"debug_dll_named", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, true, "/DLL=KITDLL.DLL"},
    {"version_control", "", 0, nullptr, 0, nullptr, false, "vcs_project.prj", nullptr, nullptr, false, nullptr, nullptr, true},
    {.script = "version_control_no_project", .answers = "", .exitCode = 0, .vcsFiles = true},
    {.script = "vcs_other_extension", .answers = "", .exitCode = 0, .project = "vcs_project.prj", .vcsFiles = true,
     .vcsExtraFile = "three.hpp"},
    {.script = "vcs_locked_by_other", .answers = "", .exitCode = 0, .project = "vcs_project.prj", .vcsFiles = true,
     .vcsLockedBy = "pat"},
    {.script = "vcs_library_missing", .answers = "", .exitCode = 0, .project = "vcs_project.prj", .vcsFiles = true,
     .vcsExtraFile = "three.hpp", .vcsLibraryMissing = true},
    {.script = "vcs_put_retry", .answers = "", .exitCode = 0, .project = "vcs_project.prj", .vcsFiles = true},
    {.script = "vcs_merge_conflict", .answers = "", .exitCode = 0, .project = "vcs_project.prj", .vcsFiles = true,
     .boxWindows = true, .vcsBranchBehind = true},
    {.script = "vcs_get_open", .answers = "", .exitCode = 0, .project = "vcs_project.prj", .vcsFiles = true,
     .vcsBranchBehind = true},
    {.script = "reopen_last_project", .answers = "", .exitCode = 0, .restart = "reopen_last_project_restart",
     .project = "vcs_project.prj", .vcsFiles = true},
    {"class_editor", "", 0, nullptr, 0, nullptr, false, "class_editor_project.prj", nullptr, nullptr, false, nullptr, nullptr, false,
     "class_editor_src"},
    {"global_search", "", 0, nullptr, 0, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, false,
     "class_editor_src"},
    {.script = "global_search_stop", .answers = "", .exitCode = 0, .sources = "class_editor_src"},
    {.script = "search_view_verbs", .answers = "", .exitCode = 0, .sources = "class_editor_src"},
    {.script = "global_search_folders", .answers = "", .exitCode = 0, .sources = "global_search_folders_src", .runDrive = "D"},
    {.script = "search_project", .answers = "", .exitCode = 0, .project = "class_commands_project.prj",
     .sources = "search_project_src"},
    {"class_print", "", 0, nullptr, 0, nullptr, false, "class_print_project.prj", nullptr, nullptr, false, nullptr, nullptr, false,
     "class_print_src"},
    {.script = "class_print_cancel", .answers = "", .exitCode = 0, .project = "class_print_project.prj",
     .sources = "class_print_src"},
    {.script = "class_print_again", .answers = "", .exitCode = 0, .project = "class_print_project.prj",
     .sources = "class_print_src"},
    {.script = "class_autoscroll", .answers = "", .exitCode = 0, .project = "class_print_project.prj",
     .sources = "class_print_src"},
    {"project_parse", "", 0, nullptr, 0, nullptr, false, "project_parse_project.prj", nullptr, nullptr, false, nullptr, nullptr,
     false, "project_parse_src"},
    {.script = "reparse_cancel", .answers = "", .exitCode = 0, .project = "reparse_cancel_project.prj",
     .sources = "reparse_cancel_src"},
    // Stop! of the Output window during a parse stops the parse.
    {.script = "parse_stop", .answers = "", .exitCode = 0, .project = "reparse_cancel_project.prj",
     .sources = "reparse_cancel_src"},
    {"class_commands", "", 0, nullptr, 0, nullptr, false, "class_commands_project.prj", nullptr, nullptr, false, nullptr,
     nullptr, false, "class_commands_src"},
    {"class_bases", "", 0, nullptr, 0, nullptr, false, "class_commands_project.prj", nullptr, nullptr, false, nullptr,
     nullptr, false, "class_commands_src"},
    {.script = "class_members_popup", .answers = "", .exitCode = 0, .project = "class_commands_project.prj",
     .sources = "class_commands_src", .writtenSource = "shapes.h"},
    {.script = "class_source_popup", .answers = "", .exitCode = 0, .project = "class_commands_project.prj",
     .sources = "class_commands_src"},
    {.script = "class_implementors", .answers = "", .exitCode = 0, .project = "class_commands_project.prj",
     .sources = "class_implementors_src"},
    {.script = "class_drag", .answers = "", .exitCode = 0, .project = "class_commands_project.prj",
     .sources = "class_implementors_src"},
    // The browser on a four-file C++ project, walked as a new user with message boxes as windows.
    {.script = "class_undo", .answers = "", .exitCode = 0, .project = "browser_walk_project.prj",
     .sources = "browser_walk_src", .boxWindows = true},
    {.script = "browse_hierarchy_globals", .answers = "", .exitCode = 0, .project = "browser_walk_project.prj",
     .sources = "browser_walk_src", .boxWindows = true},
    {.script = "browse_hierarchy_font", .answers = "", .exitCode = 0, .project = "browser_walk_project.prj",
     .sources = "browser_walk_src", .boxWindows = true},
    {.script = "hierarchy_undo", .answers = "", .exitCode = 0, .project = "browser_walk_project.prj",
     .sources = "browser_walk_src", .boxWindows = true},
    {.script = "class_member_menu", .answers = "", .exitCode = 0, .project = "browser_walk_project.prj",
     .sources = "browser_walk_src", .writtenSource = "shapes.h", .boxWindows = true},
    {.script = "class_base_member", .answers = "", .exitCode = 0, .project = "browser_walk_project.prj",
     .sources = "browser_walk_src", .writtenSource = "circle.cpp", .boxWindows = true},
    // The browser on the zoo project (classes in nested namespaces, virtual members, a macro, an
    // enum, a typedef, globals, free functions), message boxes as windows.
    {.script = "browse_zoo_walk", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    {.script = "browse_query_quit", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    {.script = "browse_edit_reparse", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    {.script = "browse_hierarchy_reparse", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    {.script = "browse_zoo_globals", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    {.script = "browse_zoo_pane_keys", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // A browser query's box keeps the other windows from taking input until it is answered.
    {.script = "browse_query_modal", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // Go to Definition on a class's name shows the class, not its constructor.
    {.script = "browse_goto_class", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // The source pane's own box (the save question) keeps the other windows from taking input.
    // The box names the file by its path: the run's folder on a drive of its own keeps that path,
    // and so the box's size, the same on every run.
    {.script = "browse_source_box_modal", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .runDrive = "D", .boxWindows = true},
    // The caret (where the click put it, and again once the block is taken back) and the marked
    // block of the Class Editor's source pane.
    {.script = "class_pane_block", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src",
     .changes = {{"class_pane_block_shown.png", "class_pane_block_clicked.png", "class_pane_block_unmarked.png",
                  {205, 316, 225, 335}},
                 {"class_pane_block_clicked.png", "class_pane_block_marked.png", nullptr, {205, 316, 255, 335}}}},
    {.script = "browse_context_key", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    {.script = "browse_zoo_attributes", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // The member list's pictures and red rows on a class with members of every access.
    {.script = "browse_member_pictures", .answers = "", .exitCode = 0, .project = "browse_members_project.prj",
     .sources = "browse_members_src", .boxWindows = true},
    // Go to Definition on a free C function declared in a header and defined in a source file.
    {.script = "browse_cfunc_definition", .answers = "", .exitCode = 0, .project = "browse_cfunc_project.prj",
     .sources = "browse_cfunc_src", .boxWindows = true},
    {.script = "browse_member_outline", .answers = "", .exitCode = 0, .project = "browse_members_project.prj",
     .sources = "browse_members_src", .boxWindows = true},
    // The member options set on the settings' Member page change the member list at once and
    // hold after a restart.
    {.script = "browse_member_options", .answers = "", .exitCode = 0, .restart = "browse_member_options_restart",
     .project = "browse_members_project.prj", .sources = "browse_members_src", .boxWindows = true},
    {.script = "browse_cfunc_prototype", .answers = "", .exitCode = 0, .project = "browse_cfunc_project.prj",
     .sources = "browse_proto_src", .boxWindows = true},
    // The Hierarchy Editor's type-ahead finds classes in namespaces by their own names.
    {.script = "browse_hierarchy_typeahead", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // A class activated in the Hierarchy Editor (double click, Return) is chosen in the Class Editor.
    {.script = "browse_hierarchy_activate", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // Go to Definition after a saved edit shows the member where it is now.
    {.script = "browse_query_saved_edit", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // The Implementors window parses a source saved since the query when it is activated.
    {.script = "browse_implementors_saved_edit", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // A member double-clicked in the Hierarchy Editor's floating member list opens its source.
    {.script = "browse_hierarchy_member_open", .answers = "", .exitCode = 0, .project = "browse_zoo_project.prj",
     .sources = "browse_zoo_src", .boxWindows = true},
    // A new user's road on a two-file C++ project: made, typed in, built, debugged, browsed and run.
    {.script = "road", .answers = "", .exitCode = 0, .builtImage = "road.EXE", .makefile = "road.MAK", .sources = "road_src"},
    {.script = "proj_road", .answers = "", .exitCode = 0, .builtImage = "bin/calc.EXE", .makefile = "calc.MAK", .sources = "proj_road_src", .boxWindows = true},
    // The project window's file list follows a project made, then one opened.
    {.script = "proj_list", .answers = "", .exitCode = 0, .sources = "proj_road_src", .boxWindows = true},
    // Remove on the file list's menu is greyed while no file is selected.
    {.script = "proj_remove_none", .answers = "", .exitCode = 0, .sources = "proj_road_src", .boxWindows = true},
    // The wizard's file pages are drawn without the file dialog's frame.
    {.script = "proj_files_page", .answers = "", .exitCode = 0, .sources = "proj_road_src", .boxWindows = true},
    {.script = "debug_pending", .answers = "", .exitCode = 0, .sources = "road_src"},
    // A new user's first day: a C program of three files typed from scratch and saved into a
    // folder, made a project, built with an error, mended, run, then debugged from a breakpoint
    // put by F9.
    {.script = "first_day", .answers = "", .exitCode = 0, .sources = "first_day_src", .boxWindows = true},
    // A small C program of a struct, an array and a pointer, built and debugged from its source window.
    {.script = "dbgwalk", .answers = "", .exitCode = 0, .sources = "dbgwalk_src", .boxWindows = true},
    // The text's window stays put while the Save As dialog of the environment's File / Save asks.
    {.script = "save_as_window_held", .answers = "", .exitCode = 0, .boxWindows = true},
    // The same while the message of a save that failed (a file read-only on disk) is shown.
    // The run's folder is drive D:, so that the message naming the file is as wide in every run.
    {.script = "save_failed_window_held", .answers = "", .exitCode = 0, .sources = "save_failed_src", .runDrive = "D",
     .boxWindows = true, .readOnlySource = "locked.c"},
    // A two-file C program (a.c calling helper of b.c, which includes b.h) on the build road: the
    // compiler's message shown in its own file's window, what changed built again, a file added
    // through Project / Edit taken at once.
    {.script = "goto_error_window", .answers = "", .exitCode = 0, .sources = "twofile_src"},
    {.script = "build_changes", .answers = "", .exitCode = 0, .sources = "twofile_src"},
    {.script = "build_output_folder", .answers = "", .exitCode = 0, .sources = "twofile_src", .boxWindows = true},
    // A project built by an external make program (Project / Settings' External Make page): the
    // environment's own make tool on the project's makefile, through the command interpreter.
    {.script = "ext_make_build", .answers = "", .exitCode = 0, .sources = "ext_make_src", .boxWindows = true},
    {.script = "ext_make_fail", .answers = "", .exitCode = 0, .sources = "ext_make_fail_src", .boxWindows = true},
    // The external make's end is kept while a menu is open: the make runs a program that lasts
    // until the File menu opened meanwhile has been seen.
    {.script = "ext_make_menu", .answers = "", .exitCode = 0, .sources = "ext_make_menu_src", .boxWindows = true},
    // A batch file member of a project run by the build.
    {.script = "bat_step", .answers = "", .exitCode = 0, .sources = "bat_step_src", .boxWindows = true},
    // A member's name typed into the Edit Project dialog is the member already listed.
    {.script = "editproj_typed_member", .answers = "", .exitCode = 0, .sources = "editproj_src"},
    // A double-clicked file of the Edit Project dialog joins the list with its folder.
    {.script = "editproj_dclick", .answers = "", .exitCode = 0, .sources = "editproj_src"},
    // The Edit Project dialog's refusals of typed names, each with its message; a pattern typed.
    {.script = "editproj_rules", .answers = "", .exitCode = 0, .sources = "editproj_rules_src"},
    // Names typed into the Edit Project dialog, and what OK writes to the project and makefile.
    {.script = "editproj_walk", .answers = "", .exitCode = 0, .sources = "editproj_src", .makefileListed = "walk.MAK"},
    // Project / Settings' pages carried to the makefile and the build, and kept over closing and
    // opening the project: the include path, a define, the output directories.
    {.script = "settings_pages", .answers = "", .exitCode = 0, .sources = "settings_pages_src", .boxWindows = true},
    {.script = "settings_librarian", .answers = "", .exitCode = 0, .sources = "settings_pages_src", .boxWindows = true},
    {.script = "settings_optsets", .answers = "", .exitCode = 0, .sources = "settings_pages_src", .boxWindows = true},
    {.script = "settings_linker", .answers = "", .exitCode = 0, .sources = "settings_pages_src", .boxWindows = true},
    {.script = "settings_both_sets", .answers = "", .exitCode = 0, .sources = "settings_pages_src", .boxWindows = true},
    {.script = "edit_add_file", .answers = "", .exitCode = 0, .sources = "twofile_src"},
    // A static library (mylib.c, mylib.h) and a program (main.c) that uses it through a
    // sub-project: built, run, and built again after the library's source changed (then built
    // from its makefile by tinker: the same image).
    {.script = "build_library", .answers = "", .exitCode = 0, .builtImage = "app.EXE", .makefile = "app.MAK",
     .sources = "build_library_src"},
    // A sub-project made from the project window (Create Subproject) with a source of its own,
    // built with its master project.
    {.script = "subproj_build", .answers = "", .exitCode = 0, .sources = "subproj_src", .boxWindows = true},
    // A sub-project without an option file made current from the project window's tree, then
    // built alone.
    {.script = "subproj_switch", .answers = "", .exitCode = 0, .sources = "subproj_switch_src", .runDrive = "D",
     .boxWindows = true},
    // A sub-project of another type than its project's, without an option file, made current
    // from the project window's tree: its own type's defaults, its Project Settings, its build.
    {.script = "subproj_own_type", .answers = "", .exitCode = 0, .sources = "subproj_own_type_src", .runDrive = "D",
     .boxWindows = true},
    // A project's target type changed on the Target tab of Project / Settings, then built and run.
    {.script = "typeswitch_w31_console", .answers = "", .exitCode = 0, .sources = "typeswitch_src", .runDrive = "D",
     .boxWindows = true},
    {.script = "typeswitch_console_w31", .answers = "", .exitCode = 0, .sources = "typeswitch_src", .runDrive = "D",
     .boxWindows = true},
    {.script = "typeswitch_lib_console", .answers = "", .exitCode = 0, .sources = "typeswitch_src", .runDrive = "D",
     .boxWindows = true},
    // The same sub-project built alone, with the project closed and opened again, then taken out.
    {.script = "subproj_roads", .answers = "", .exitCode = 0, .sources = "subproj_src", .boxWindows = true},
    // A sub-project made in a folder of its own, built with its project.
    {.script = "subproj_dir", .answers = "", .exitCode = 0, .sources = "subproj_dir_src", .boxWindows = true},
    // Create Subproject on the name of an existing project: added as it is, then written over.
    {.script = "subproj_existing", .answers = "", .exitCode = 0, .sources = "subproj_existing_src", .boxWindows = true},
    // Stop Build chosen from the Project menu while a build runs.
    {.script = "build_stop_menu", .answers = "", .exitCode = 0, .sources = "projwalk_src", .boxWindows = true},
    // Stop Build chosen while a build step waits for a program it started.
    {.script = "build_stop_program", .answers = "", .exitCode = 0, .sources = "build_stop_program_src", .boxWindows = true},
    // A file of a new project compiled from the project window's row menu before any build.
    {.script = "compile_new_project", .answers = "", .exitCode = 0, .sources = "compile_new_src", .boxWindows = true},
    // A foreign makefile of a console program imported, built and run.
    {.script = "import_build", .answers = "", .exitCode = 0, .makefileToImport = "import_console.mak", .sources = "import_build_src",
     .boxWindows = true},
    // A link that fails on a function of the program itself.
    {.script = "build_link_unresolved", .answers = "", .exitCode = 0, .sources = "projwalk_src", .boxWindows = true},
    {.script = "views_thread_button", .answers = "", .exitCode = 0, .sources = "build_library_src"},
    // A find in files over the same two files: the result's file shown in its own window.
    {.script = "search_open_window", .answers = "", .exitCode = 0, .sources = "twofile_src"},
    {.script = "search_open_keys", .answers = "", .exitCode = 0, .sources = "twofile_src"},
    // The same road on a Java application of two classes, typed in and saved in text windows.
    {.script = "java_road", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .boxWindows = true},
    // A Java application with a class of a package: its compile error, its stops and data tips.
    {.script = "java_package", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .sources = "java_package_src", .boxWindows = true},
    // A Java breakpoint toggled off while the program stands.
    {.script = "java_bpt_off", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .sources = "java_bpt_off_src", .boxWindows = true},
    {.script = "java_second", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .sources = "java_second_src", .boxWindows = true},
    {.script = "browse_java_nested", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .sources = "java_second_src", .boxWindows = true},
    // A Java program that ends under the debugger: the caption, the log and the views after its end.
    {.script = "java_end", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .sources = "java_bpt_off_src", .boxWindows = true},
    // A Java program the engine cannot start: the box that says so, and no session left standing.
    {.script = "java_start_refused", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .sources = "java_nomain_src", .boxWindows = true},
    // Run to Cursor in a Java program: to a line after a loop, then to a line it never comes to again.
    {.script = "java_run_cursor", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .sources = "java_bpt_off_src", .boxWindows = true},
    // A Java applet made, built and executed: the Java runtime's missing applet viewer said plainly.
    {.script = "java_applet", .answers = "crest.IsJavaEdition=1", .exitCode = 0, .sources = "java_applet_src", .boxWindows = true},
    // The class wizard's sample project (the sources of its engine's tests).
    {"hookwright", "", 0, nullptr, 0, nullptr, false, "hookwright_project.prj", nullptr, nullptr, false, nullptr, nullptr, false,
     "../../../classwizard/tests/fixture/app"},
    {"hookwright_automation", "", 0, nullptr, 0, nullptr, false, "hookwright_project.prj", nullptr, nullptr, false, nullptr,
     nullptr, false, "../../../classwizard/tests/fixture/app"},
    {"hookwright_toolbox", "", 0, nullptr, 0, nullptr, false, "hookwright_project.prj", nullptr, nullptr, false, nullptr,
     nullptr, false, "../../../classwizard/tests/fixture/app"},
    {"hookwright_reload", "", 0, nullptr, 0, nullptr, false, "hookwright_project.prj", nullptr, nullptr, false, nullptr,
     nullptr, false, "../../../classwizard/tests/fixture/app"},
    {"resource_classwizard", "", 0, nullptr, 0, nullptr, false, "hookwright_project.prj", nullptr, nullptr, false, nullptr,
     nullptr, false, "../../../classwizard/tests/fixture/app", nullptr, nullptr, false, "resource_classwizard_editor"},
    {"resource_script_error", "", 0, nullptr, 0, nullptr, false, "resource_script_error_project.prj", nullptr, nullptr, false,
     nullptr, nullptr, false, "resource_script_error_src", nullptr, nullptr, false, "resource_script_error_editor"},
    {"resource_dialog", "", 0, nullptr, 0, nullptr, false, "resource_dialog_project.prj", nullptr, nullptr, false, nullptr,
     nullptr, false, "resource_dialog_src", nullptr, nullptr, false, "resource_dialog_editor"},
    // A project's resource script opened with File / Open... and edited in the resource editor.
    {.script = "resource_script", .answers = "", .exitCode = 0, .project = "resource_dialog_project.prj",
     .sources = "resource_dialog_src", .editorScript = "resource_script_editor"},
    {.script = "resource_tables_script", .answers = "", .exitCode = 0, .project = "resource_menu_project.prj",
     .sources = "../../../resources/tables/tests/fixtures", .editorScript = "resource_tables_script_editor",
     .changes = {{"resource_tables_menu.png", "resource_tables_accel.png", nullptr, {60, 8, 300, 24}}}},
    {.script = "resource_menu_script", .answers = "", .exitCode = 0, .project = "resource_menu_project.prj",
     .sources = "../../../resources/tables/tests/fixtures", .editorScript = "resource_menu_script_editor"},
    // The resource editor's road from the Resource menu: the table editors' fixture (a menu, two
    // accelerator tables, strings in two blocks, version information, a custom resource) and the
    // graphics editors' (a 4-bit bitmap, an icon of two images, a cursor), each compiled by
    // llvm-rc-14, opened, edited and saved there.
    {.script = "resource_menu", .answers = "", .exitCode = 0, .project = "resource_menu_project.prj", .sources = "../../../resources/tables/tests/fixtures",
     .editorScript = "resource_menu_editor", .resourceScript = "tables.rc", .inPlaceToolBarShot = "resource_menu.png",
     .inPlaceToolBar = {282, 54, 794, 78}},
    {.script = "resource_icon", .answers = "", .exitCode = 0, .project = "resource_icon_project.prj", .sources = "../../../resources/graphics/tests/fixtures",
     .editorScript = "resource_icon_editor", .resourceScript = "graphics.rc", .inPlaceToolBarShot = "resource_icon.png",
     .inPlaceToolBar = {282, 54, 794, 78}},
    // A resource script chosen in File / Open... goes to the resource editor when the user says so.
    {.script = "resource_script_open", .answers = "", .exitCode = 0, .project = "resource_icon_project.prj",
     .sources = "../../../resources/graphics/tests/fixtures", .editorScript = "resource_script_open_editor"},
    // A cursor of a project's resource script gets a hot spot in place; the saved script still
    // names the cursor's own file, which holds the hot spot.
    {.script = "resource_cursor_hotspot", .answers = "", .exitCode = 0, .project = "resource_icon_project.prj",
     .sources = "../../../resources/graphics/tests/fixtures", .editorScript = "resource_cursor_hotspot_editor",
     .savedResourceScript = "graphics.rc"},
    // An icon of a project's resource script gets a third device image; the saved script still
    // names the icon's own file as the script spelled it, which holds the three images.
    {.script = "resource_icon_image", .answers = "", .exitCode = 0, .project = "resource_icon_project.prj",
     .sources = "../../../resources/graphics/tests/fixtures", .editorScript = "resource_icon_image_editor",
     .savedResourceScript = "graphics.rc"},
    {.script = "resource_script_open_text", .answers = "", .exitCode = 0, .project = "resource_icon_project.prj",
     .sources = "../../../resources/graphics/tests/fixtures"},
};

INSTANTIATE_TEST_SUITE_P(Atrium, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.script); });

}  // namespace
