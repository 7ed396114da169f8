/*
 * Multiplies the argument by itself; beyond 46340 the product overflows a 32-bit int.
 */
#include "sq.h"

int square(int x)
{
    return x * x;
}
