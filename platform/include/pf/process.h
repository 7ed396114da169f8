// Processes, pipes, standard handles and the command line.
#pragma once

#include "pf/types.h"
