// A second program of the user that asks the running environment to open a project, as outside
// tools do: it finds the main window by its class, sends 0x802 with a global atom holding the
// project path and deletes the atom after the send. It also posts one of the environment's
// pointer messages with a made-up value, which the environment must not take from another
// program. Exit code 0 when the environment answered the open with 1.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HWND main = nullptr;
  for (int i = 0; i < 200 && !main; ++i) {
    main = FindWindowA("Peerline Dbgr Class", nullptr);
    if (!main) Sleep(20);
  }
  if (!main) return 3;
  PostMessageA(main, 0x846, 0, 0x7000);
  ATOM atom = GlobalAddAtomA(argv[1]);
  if (!atom) return 4;
  LRESULT answer = SendMessageA(main, 0x802, 0, atom);
  GlobalDeleteAtom(atom);
  std::printf("0x802 answered %ld\n", static_cast<long>(answer));
  return answer == 1 ? 0 : 1;
}
