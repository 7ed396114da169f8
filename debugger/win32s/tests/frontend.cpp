// A scripted 16-bit front end for the remote debug agent: it makes the link, starts `outpost`
// with a window handle, sends the script's commands and writes what comes back, one line each.
//   outpost_frontend OUTPOST SCRIPT
// Script lines ("#" starts a comment):
//   start HANDLE                 start the agent with HANDLE as its command line (ours is 4242)
//   cmd CODE [flat=HEX] [count=N] [data=HEX...] [text=REST OF LINE]
//                                send a command and write its reply (or the end message)
//   cmd! CODE ...                send a command that gets no reply
//   skipbreak                    send the last register record back with EIP one further (15)
//   post WINDOW MSG [WPARAM [LPARAM]]   post a message to a window of the program
//   unpump WINDOW                post 0x701 to the window and wait for the agent's pump to end
//   waitlog TEXT                 wait until the agent's output holds a new line with TEXT
//   show                         write the agent's output lines not written yet
//   end                          wait for the agent to end and write its exit status
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "remoteagent.h"
#include "remotelink.h"

extern char** environ;

namespace {

using namespace outpost;

constexpr uint32_t kOurWindow = 4242;

std::string Hex(const std::vector<uint8_t>& d, size_t max = 64) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < d.size() && i < max; ++i) {
    snprintf(b, sizeof b, "%s%02x", i ? " " : "", d[i]);
    s += b;
  }
  if (d.size() > max) s += " ...";
  return s;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return at + 4 <= d.size() ? uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24 : 0;
}

struct FrontEnd {
  std::string outpost, outFile;
  FrontEndSocket sock;
  std::unique_ptr<FrameChannel> ch;
  pid_t agent = -1;
  size_t shown = 0;
  size_t seen = 0;  // the agent's lines up to the last one waited for
  std::vector<uint8_t> lastRegs;  // the register record of the last load or stop reply

  std::vector<std::string> AgentLines() {
    std::vector<std::string> lines;
    std::ifstream in(outFile);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  void Show() {
    auto lines = AgentLines();
    for (; shown < lines.size(); ++shown) printf("  agent: %s\n", lines[shown].c_str());
  }
  bool WaitLog(const std::string& text) {
    for (int i = 0; i < 60000; ++i) {
      auto lines = AgentLines();
      for (size_t k = std::max(shown, seen); k < lines.size(); ++k)
        if (lines[k].find(text) != std::string::npos) {
          seen = k + 1;
          return true;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  bool Start(const std::string& handle) {
    std::string error;
    if (!sock.Listen(error)) {
      printf("error: %s\n", error.c_str());
      return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("OUTPOST_LINK=" + sock.path());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {outpost, handle};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int rc = posix_spawn(&agent, outpost.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      printf("error: cannot start the agent: %s\n", strerror(rc));
      return false;
    }
    ch = sock.Accept(60000, error);
    if (!ch) {
      printf("error: %s\n", error.c_str());
      return false;
    }
    Frame hello;
    hello.msg = 0;
    hello.wParam = kOurWindow;
    ch->Send(hello);
    Frame f;
    bool ended = false;
    if (!ch->Receive(f, 60000, ended)) {
      printf("the agent sent nothing%s\n", ended ? " and closed the link" : "");
      return true;
    }
    printf("agent there: message 0x%X, its window %u, lParam %u\n", f.msg, f.wParam, f.lParam);
    return true;
  }

  void Describe(uint8_t code, const Frame& f) {
    if (f.msg == kRemoteEnd) {
      printf("end message: %u %u\n", f.wParam, f.lParam);
      return;
    }
    const std::vector<uint8_t>& d = f.packet.data;
    printf("reply: command %u, %zu bytes", f.packet.command, d.size());
    if (code == 10 && d.size() == kLoadRecordSize) {
      lastRegs.assign(d.begin() + 4, d.begin() + 4 + kRegRecordSize);
      printf(": status %d, valid %u, EIP %08X, image base %08X\n", int16_t(d[0] | d[1] << 8), Le32(d, 8),
             Le32(d, 4 + 70), Le32(d, 248));
      return;
    }
    if (code >= 26 && code <= 29 && d.size() == kStopRecordSize) {
      lastRegs.assign(d.begin() + 4, d.begin() + 4 + kRegRecordSize);
      int16_t stop = int16_t(d[0] | d[1] << 8);
      printf(": stop %d, window %04X, EIP %08X, EAX %08X, EFLAGS trap %u", stop, d[2] | d[3] << 8, Le32(d, 4 + 70),
             Le32(d, 4 + 38), (Le32(d, 4 + 74) >> 8) & 1);
      if (stop == -8) printf(", module %u", Le32(d, 4));
      printf("\n");
      return;
    }
    printf("%s%s\n", d.empty() ? "" : ": ", Hex(d).c_str());
  }

  bool Command(const std::string& rest, bool wantReply) {
    std::istringstream in(rest);
    int code = 0;
    in >> code;
    Frame f;
    f.msg = kRemotePacket;
    f.wParam = kOurWindow;
    f.lParam = 1;
    f.hasPacket = true;
    f.packet.command = uint8_t(code);
    std::string word;
    while (in >> word) {
      if (word.rfind("flat=", 0) == 0) {
        f.packet.address.tag = 4;
        f.packet.address.offset = uint32_t(strtoul(word.c_str() + 5, nullptr, 16));
      } else if (word.rfind("len=", 0) == 0) {
        f.packet.address.selector = uint16_t(strtoul(word.c_str() + 4, nullptr, 10));
      } else if (word.rfind("count=", 0) == 0) {
        f.packet.count = uint16_t(strtoul(word.c_str() + 6, nullptr, 10));
      } else if (word.rfind("data=", 0) == 0) {
        std::string hex = word.substr(5);
        for (size_t i = 0; i + 1 < hex.size(); i += 2) f.packet.data.push_back(uint8_t(strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
      } else if (word.rfind("text=", 0) == 0) {
        std::string text = word.substr(5);
        std::string tail;
        std::getline(in, tail);
        text += tail;
        f.packet.data.assign(text.begin(), text.end());
        f.packet.data.push_back(0);
      }
    }
    if (!ch->Send(f)) {
      printf("error: the link is gone\n");
      return false;
    }
    if (!wantReply) return true;
    Frame r;
    bool ended = false;
    if (!ch->Receive(r, 120000, ended)) {
      printf("error: no answer%s\n", ended ? " (the link closed)" : "");
      return false;
    }
    Describe(uint8_t(code), r);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: outpost_frontend OUTPOST SCRIPT\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  FrontEnd fe;
  fe.outpost = argv[1];
  char tmpl[] = "/tmp/frontend.XXXXXX";
  const char* tmp = getenv("TMPDIR");
  std::string dirTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/frontend.XXXXXX";
  (void)tmpl;
  if (!mkdtemp(dirTemplate.data())) return 2;
  fe.outFile = dirTemplate + "/agent.out";
  std::ifstream script(argv[2]);
  int status = 0;
  for (std::string line; std::getline(script, line);) {
    if (line.empty() || line[0] == '#') continue;
    printf("> %s\n", line.c_str());
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    bool ok = true;
    if (verb == "start") {
      ok = fe.Start(rest);
    } else if (verb == "cmd" || verb == "cmd!") {
      ok = fe.Command(rest, verb == "cmd");
    } else if (verb == "skipbreak") {
      if (fe.lastRegs.size() == kRegRecordSize) {
        uint32_t eip = Le32(fe.lastRegs, 70) + 1;
        for (int i = 0; i < 4; ++i) fe.lastRegs[70 + i] = uint8_t(eip >> (8 * i));
        std::string hex;
        char b[3];
        for (uint8_t c : fe.lastRegs) snprintf(b, sizeof b, "%02x", c), hex += b;
        ok = fe.Command("15 data=" + hex, true);
      }
    } else if (verb == "post") {
      std::istringstream a(rest);
      std::string w, m, wp = "0", lp = "0";
      a >> w >> m >> wp >> lp;
      Frame f;
      f.msg = uint16_t(strtoul(m.c_str(), nullptr, 0));
      f.window = uint16_t(strtoul(w.c_str(), nullptr, 0));
      f.wParam = uint32_t(strtoul(wp.c_str(), nullptr, 0));
      f.lParam = uint32_t(strtoul(lp.c_str(), nullptr, 0));
      ok = fe.ch && fe.ch->Send(f);
    } else if (verb == "unpump") {
      // Ends the pump the agent runs after a stop and after each command while it is stopped.
      Frame f;
      f.msg = uint16_t(kRemoteEnd);
      f.window = uint16_t(strtoul(rest.c_str(), nullptr, 0));
      ok = fe.ch && fe.ch->Send(f) && fe.WaitLog("pump: ended at its breakpoint");
      if (!ok) printf("error: the pump did not end\n");
    } else if (verb == "waitlog") {
      ok = fe.WaitLog(rest);
      if (!ok) printf("error: the agent never wrote \"%s\"\n", rest.c_str());
    } else if (verb == "show") {
      fe.Show();
    } else if (verb == "end") {
      int st = 0;
      if (fe.agent > 0 && waitpid(fe.agent, &st, 0) == fe.agent) {
        fe.Show();
        printf("agent ended: %d\n", WIFEXITED(st) ? WEXITSTATUS(st) : -1);
      }
      fe.agent = -1;
    } else {
      printf("error: unknown script word %s\n", verb.c_str());
      ok = false;
    }
    if (!ok) {
      status = 1;
      break;
    }
  }
  if (fe.agent > 0) {
    kill(fe.agent, SIGKILL);
    waitpid(fe.agent, nullptr, 0);
  }
  unlink(fe.outFile.c_str());
  rmdir(dirTemplate.c_str());
  return status;
}
