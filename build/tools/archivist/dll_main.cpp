// archivist as a tool DLL: the runner's "lib" tool, the librarian's engine under the tool-DLL shell.
#include "librarian.h"
#include "shellio.h"

int main(int argc, char** argv) {
  omf::ShellIo io;
  int result = archivist::RunLibrarian(argc, argv, io);
  if (dllshell_break_flag()) dllshell_clear_break_flag();
  return result;
}
