// The make utility as a console program.
#include <cstdlib>

#include "command_line.h"

int main(int argc, char** argv) { std::exit(tinker::RunMake(argc, argv)); }
