// svcsender: a second program of the user that talks to the test host's main window as outside
// tools do, each text in a global atom deleted after its send:
//   open PATH          sends 0x802 (open a project); exit code 0 when answered 1
//   files N DIR NAME   sends 0x804 (add a file to the project) N times, for DIR\NAME1.C to
//                      DIR\NAMEN.C, as fast as the answers come; exit code 0 when all answered 1
// What it sent and the answers go to its error output.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HWND FindHost() {
  for (int i = 0; i < 500; ++i) {
    if (HWND w = FindWindowA("ServiceHostMain", nullptr)) return w;
    Sleep(20);
  }
  return nullptr;
}

LRESULT SendText(HWND host, UINT msg, const std::string& text) {
  ATOM atom = GlobalAddAtomA(text.c_str());
  if (!atom) return 0;
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(host, msg, 0, atom, SMTO_NORMAL, 10000, &answer)) answer = 0;
  GlobalDeleteAtom(atom);
  return static_cast<LRESULT>(answer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  HWND host = FindHost();
  if (!host) {
    std::fprintf(stderr, "no host window\n");
    return 3;
  }
  const std::string verb = argv[1];
  if (verb == "open") {
    const LRESULT answer = SendText(host, 0x802, argv[2]);
    std::fprintf(stderr, "0x802 \"%s\" -> %ld\n", argv[2], static_cast<long>(answer));
    return answer == 1 ? 0 : 1;
  }
  if (verb == "files" && argc >= 5) {
    const int count = std::atoi(argv[2]);
    int answered = 0;
    for (int i = 1; i <= count; ++i) {
      const std::string path = std::string(argv[3]) + "\\" + argv[4] + std::to_string(i) + ".C";
      answered += SendText(host, 0x804, path) == 1;
    }
    std::fprintf(stderr, "0x804 x %d -> %d answered 1\n", count, answered);
    return answered == count ? 0 : 1;
  }
  return 2;
}
