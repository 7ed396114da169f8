// The desktop service's life: start on demand, one per desktop, idle exit, restart, peer checks,
// long folder names and an unreachable service.
#include <windows.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "deskfixture.h"
#include "pfi/desk.h"

namespace {

using desktest::RunProbe;
using desktest::WaitForExit;
using Lines = std::vector<std::string>;
namespace desk = pf::desk;

// The tests use the ordinary atom calls of this process as one client and watch the service from
// outside by its pid and socket path. Where a second client is needed they run probe processes or
// open a raw connection. Settings passed through the environment are made before a test's first
// desk call, because that call is what starts the service.
class DeskService : public desktest::DeskTest {};

// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST_F(DeskService, ExitsAfterTheIdlePeriodAndTakesItsAtomsAlong) {
  setenv("PF_DESK_IDLE_MS", "200", 1);
  ASSERT_NE(GlobalAddAtomA("short lived"), 0);
  DWORD pid = desk::ServicePid();
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(Exists(socketPath()));
  // This process is itself a connected client, so the idle period cannot begin until it lets go.
  // The pid is read beforehand, since asking afterwards could start a new service.
  desk::Disconnect();
  ASSERT_TRUE(WaitForExit(static_cast<pid_t>(pid), 10000));
  EXPECT_FALSE(Exists(socketPath()));
  // The next use starts a new service with an empty table.
  SetLastError(0);
  EXPECT_EQ(GlobalFindAtomA("short lived"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(desk::ServicePid(), pid);
}

TEST_F(DeskService, StaysWhileAClientIsConnected) {
  // With no idle period at all, only this process's open connection can carry the service through
  // the gaps between probes.
  setenv("PF_DESK_IDLE_MS", "0", 1);
  ATOM a = GlobalAddAtomA("kept");
  DWORD pid = desk::ServicePid();
  ASSERT_NE(pid, 0u);
  // Probes come and go; our connection keeps the service (and the atom) alive.
  EXPECT_EQ(RunProbe({"find", "kept", "pid", "-"}), (Lines{std::to_string(a) + " 0", std::to_string(pid) + " 0"}));
  // Atom names compare without regard to case, so this finds the atom added as "kept".
  EXPECT_EQ(RunProbe({"find", "KEPT"}), (Lines{std::to_string(a) + " 0"}));
  EXPECT_EQ(desk::ServicePid(), pid);
}

TEST_F(DeskService, ARestartedServiceIsFoundAgain) {
  ASSERT_NE(GlobalAddAtomA("before"), 0);
  DWORD pid = desk::ServicePid();
  ASSERT_NE(pid, 0u);
  // SIGKILL cannot be caught, so the service gets no chance to clean up, and the next client has
  // to cope with what is left.
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(WaitForExit(static_cast<pid_t>(pid), 10000));
  EXPECT_TRUE(Exists(socketPath()));  // a killed service leaves its socket behind
  ATOM a = GlobalAddAtomA("after");
  EXPECT_GE(a, 0xC000) << GetLastError();
  DWORD again = desk::ServicePid();
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, pid);
  EXPECT_EQ(GlobalFindAtomA("before"), 0);
}

TEST_F(DeskService, RacingFirstClientsStartOnlyOne) {
  setenv("PF_DESK_IDLE_MS", "10000", 1);  // still there when this process connects after them
  std::vector<desktest::Probe> probes;
  // All six are started before the first is waited for; finishing each one inside this loop would
  // run them in turn and there would be no race.
  for (int i = 0; i < 6; ++i) probes.push_back(desktest::StartProbe({"pid", "-", "add", "raced"}));
  std::set<std::string> pids;
  std::set<std::string> atoms;
  for (auto& p : probes) {
    Lines out = desktest::FinishProbe(p);
    ASSERT_EQ(out.size(), 2u);
    pids.insert(out[0]);
    atoms.insert(out[1]);
  }
  EXPECT_EQ(pids.size(), 1u) << *pids.begin();
  EXPECT_EQ(atoms.size(), 1u);
  // Six probes that all failed to reach a service would also agree on one pid, zero, so that case
  // is ruled out separately.
  EXPECT_NE(*pids.begin(), "0 0");
  // The one service holds all six references.
  ATOM a = GlobalFindAtomA("raced");
  ASSERT_NE(a, 0);
  EXPECT_EQ(std::to_string(desk::ServicePid()) + " 0", *pids.begin());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomA("raced"), 0);
}

TEST_F(DeskService, LongDesktopFoldersGetAShortSocket) {
  std::string deep = tmp_.host(std::string(60, 'd'));
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  UseDesktop(deep + "/" + std::string(60, 'e'));
  // A Unix socket address holds 108 bytes of path on Linux. The two 60-character names and the
  // slash between them already make 121, so a socket inside this folder cannot be addressed
  // directly.
  ASSERT_GT(desktop().size() + 7, 108u);
  ATOM a = GlobalAddAtomA("far away");
  ASSERT_NE(a, 0) << GetLastError();
  std::string sock = socketPath();
  EXPECT_EQ(sock.rfind("/tmp/pfdesk-", 0), 0u) << sock;
  struct stat st;
  ASSERT_EQ(stat(sock.substr(0, sock.rfind('/')).c_str(), &st), 0);
  // /tmp is open to every user, so the folder's own mode has to keep the others out.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RunProbe({"find", "far away"}), (Lines{std::to_string(a) + " 0"}));
  // The short folder goes with the service.
  DWORD pid = desk::ServicePid();
  desk::Disconnect();
  kill(static_cast<pid_t>(pid), SIGTERM);
  ASSERT_TRUE(WaitForExit(static_cast<pid_t>(pid), 10000));
  EXPECT_FALSE(Exists(sock.substr(0, sock.rfind('/'))));
}

TEST_F(DeskService, DesktopFoldersMustBePrivate) {
  std::string open = tmp_.host("open");
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  // mkdir's mode is cut down by the umask: under 077 the folder would come out as 0700 and be
  // private after all. chmod is not affected.
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  std::string real = tmp_.host("real");
  ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
  std::string link = tmp_.host("link");
  // The target is a private folder, so a refusal can only come from the link itself.
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  std::string file = tmp_.write("file", "x");
  struct Case {
    std::string folder;
    DWORD error;
  } cases[] = {{open, ERROR_ACCESS_DENIED},
               {link, ERROR_ACCESS_DENIED},
               {file, ERROR_ACCESS_DENIED},
               {tmp_.host("missing/desk"), ERROR_PIPE_NOT_CONNECTED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    UseDesktop(c.folder);
    // Several cases expect the same error, so one left over from the case before must not pass for
    // a fresh one.
    SetLastError(0);
    EXPECT_EQ(GlobalAddAtomA("nope"), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(DeskService, UnreachableServiceFailsCleanly) {
  setenv("PF_DESKD", tmp_.host("no-such-service").c_str(), 1);
  SetLastError(0);
  EXPECT_EQ(GlobalAddAtomA("lost"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  // A failed delete hands the atom back, while 0 means success.
  EXPECT_EQ(GlobalDeleteAtom(0xC001), 0xC001);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  char buf[8];
  EXPECT_EQ(GlobalGetAtomNameA(0xC001, buf, sizeof buf), 0u);
  EXPECT_EQ(desk::RegisterName("lost"), 0u);
  // Integer atoms need no service.
  EXPECT_EQ(GlobalAddAtomA("#42"), 42);
}

// Even with the folder opened up by mistake, the service serves only its own user.
TEST_F(DeskService, RefusesPeersOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ASSERT_NE(GlobalAddAtomA("mine"), 0);
  std::string sock = socketPath();
  ASSERT_EQ(chmod(desktop().c_str(), 0711), 0);
  // Connecting to a Unix socket needs write permission on it. With file rights out of the way, the
  // refusal has to come from the service's check of the peer's user id.
  ASSERT_EQ(chmod(sock.c_str(), 0666), 0);
  // The path down to the desktop must be searchable by the other user too.
  for (std::string p = desktop(); p.size() > 1; p = p.substr(0, p.rfind('/'))) {
    struct stat st;
    if (stat(p.c_str(), &st) == 0) chmod(p.c_str(), (st.st_mode & 07777) | 0011);
  }
  pid_t child = fork();
  if (child == 0) {
    // The group must change first, because once root is given up setgid would fail. The child
    // reports through a distinct exit code for each step, as a failed expectation in it would not
    // reach the parent's test result.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    // Connected after the change of user, because the kernel records a peer's credentials when it
    // connects.
    desktest::RawConnection c(sock);
    if (!c.ok()) _exit(11);
    c.Send(desk::EncodeFrame(static_cast<uint16_t>(desk::Kind::AtomFind), 1, desk::RequestBody(0, "mine")));
    desk::Frame f;
    if (!c.Read(f)) _exit(12);
    if (f.type != static_cast<uint16_t>(desk::Kind::Refused)) _exit(13);
    auto a = desk::ParseAnswer(f.body);
    if (!a || a->error != ERROR_ACCESS_DENIED) _exit(14);
    if (c.Read(f, 2000)) _exit(15);  // and then the connection is closed
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(desktop().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(GlobalFindAtomA("mine"), 0);  // still serving us
}

}  // namespace
