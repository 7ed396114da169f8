// stubsmith as a console program: the import-library maker's engine on the process's own console.
#include "implib.h"
#include "toolkit.h"

int main(int argc, char** argv) {
  omf::InstallBreakHandler();
  omf::ConsoleIo io;
  return stubsmith::RunImplib(argc, argv, io);
}
