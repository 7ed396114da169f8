// archivist as a console program: the librarian's engine on the process's own console.
#include "librarian.h"
#include "toolkit.h"

#include <cstdlib>

int main(int argc, char** argv) {
  omf::InstallBreakHandler();
  omf_set_consistency_end(std::abort);
  omf::ConsoleIo io;
  return archivist::RunLibrarian(argc, argv, io);
}
