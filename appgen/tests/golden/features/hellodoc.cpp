// Hello: the document class CHelloDoc.
#include "hellodoc.h"

// A line longer than the reader's block of 256 bytes, with tokens at its end, comes back whole: ................................................................................................................................................................................ CHelloDoc in hellodoc.cpp of Hello
