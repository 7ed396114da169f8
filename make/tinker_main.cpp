// The make utility as a console program.
#include "command_line.h"

int main(int argc, char** argv) {
  tinker::RunHost host;
  host.handleConsoleBreak = true;
  return tinker::RunMake(argc, argv, host);
}
