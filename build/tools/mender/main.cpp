// mender: the OMF object patcher's console program.
#include "patcher.h"
#include "toolkit.h"

#include <cstdlib>

int main(int argc, char** argv) {
  omf_set_consistency_end(std::abort);
  omf::ConsoleIo io;
  return mender::RunMender(argc, argv, io);
}
