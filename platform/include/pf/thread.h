// Threads, synchronisation objects, critical sections, thread-local storage, interlocked operations.
#pragma once

#include "pf/types.h"
