// _PROJECT_: the document class @C_PRJ_Doc@.
#include "fdoc.h"

// A line longer than the reader's block of 256 bytes, with tokens at its end, comes back whole: ................................................................................................................................................................................ @C_PRJ_Doc@ in fdoc.cpp of _PROJECT_
