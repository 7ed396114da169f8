// mender: the OMF object patcher's console program.
#include "patcher.h"

int main(int argc, char** argv) {
  omf::ConsoleIo io;
  return mender::RunMender(argc, argv, io);
}
