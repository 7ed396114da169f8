// A station for the network tests, in a process of its own:
//   pfnet_station serve NAME        adds NAME, takes one call, prints each message it receives on a
//                                   line of its own, and ends when the caller hangs up (status: the
//                                   last return code)
//   pfnet_station serve-exit NAME COUNT
//                                   adds NAME, takes one call, receives COUNT messages and ends the
//                                   process at once (exit) while the caller keeps sending
//   pfnet_station call NAME CALLED TEXT...
//                                   adds NAME, calls CALLED, sends each TEXT as a message and hangs
//                                   up (status: the first failing return code, else 0)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pf/netbios.h"

namespace {

void PadName(UCHAR* out, const char* in) {
  std::memset(out, ' ', NCBNAMSZ);
  std::memcpy(out, in, std::min<size_t>(strlen(in), NCBNAMSZ));
}

UCHAR Cmd(NCB& n, UCHAR command) {
  n.ncb_command = command;
  return Netbios(&n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  NCB n{};
  n.ncb_lana_num = 0;
  n.ncb_callname[0] = 16;
  n.ncb_callname[1] = 8;
  if (UCHAR rc = Cmd(n, NCBRESET)) return rc;
  n = NCB{};
  PadName(n.ncb_name, argv[2]);
  if (UCHAR rc = Cmd(n, NCBADDNAME)) return rc;
  if (std::strcmp(argv[1], "serve") == 0) {
    NCB l{};
    PadName(l.ncb_name, argv[2]);
    std::memset(l.ncb_callname, ' ', NCBNAMSZ);
    l.ncb_callname[0] = '*';
    std::printf("ready\n");
    std::fflush(stdout);
    if (UCHAR rc = Cmd(l, NCBLISTEN)) return rc;
    static UCHAR buf[65536];
    for (;;) {
      NCB r{};
      r.ncb_lsn = l.ncb_lsn;
      r.ncb_buffer = buf;
      r.ncb_length = sizeof buf - 1;
      UCHAR rc = Cmd(r, NCBRECV);
      if (rc) return rc == NRC_SCLOSED ? 0 : rc;
      std::printf("%.*s\n", static_cast<int>(r.ncb_length), reinterpret_cast<char*>(buf));
      std::fflush(stdout);
    }
  }
  if (std::strcmp(argv[1], "serve-exit") == 0 && argc >= 4) {
    NCB l{};
    PadName(l.ncb_name, argv[2]);
    std::memset(l.ncb_callname, ' ', NCBNAMSZ);
    l.ncb_callname[0] = '*';
    std::printf("ready\n");
    std::fflush(stdout);
    if (UCHAR rc = Cmd(l, NCBLISTEN)) return rc;
    static UCHAR buf[65536];
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
      NCB r{};
      r.ncb_lsn = l.ncb_lsn;
      r.ncb_buffer = buf;
      r.ncb_length = sizeof buf - 1;
      if (UCHAR rc = Cmd(r, NCBRECV)) return rc;
    }
    // The session's reader is still taking messages (and checking their codes) as the process ends.
    std::exit(0);
  }
  if (std::strcmp(argv[1], "call") == 0 && argc >= 4) {
    NCB c{};
    PadName(c.ncb_name, argv[2]);
    PadName(c.ncb_callname, argv[3]);
    if (UCHAR rc = Cmd(c, NCBCALL)) return rc;
    for (int i = 4; i < argc; ++i) {
      NCB s{};
      s.ncb_lsn = c.ncb_lsn;
      s.ncb_buffer = reinterpret_cast<UCHAR*>(argv[i]);
      s.ncb_length = static_cast<WORD>(strlen(argv[i]));
      if (UCHAR rc = Cmd(s, NCBSEND)) return rc;
    }
    NCB h{};
    h.ncb_lsn = c.ncb_lsn;
    return Cmd(h, NCBHANGUP);
  }
  return 100;
}
