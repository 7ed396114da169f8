// stubsmith as a tool DLL: the import-library maker's engine under the tool-DLL shell.
#include "implib.h"
#include "shellio.h"

int main(int argc, char** argv) {
  omf::ShellIo io;
  int result = stubsmith::RunImplib(argc, argv, io);
  if (dllshell_break_flag()) dllshell_clear_break_flag();
  return result;
}
