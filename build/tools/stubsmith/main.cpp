// stubsmith as a console program: the import-library maker's engine on the process's own console.
#include "implib.h"
#include "toolkit.h"

#include <cstdlib>

int main(int argc, char** argv) {
  omf::InstallBreakHandler();
  omf_set_consistency_end(std::abort);
  omf::ConsoleIo io;
  return stubsmith::RunImplib(argc, argv, io);
}
