/*
 * Squares its argument, so the sign drops out: -3 gives 9.
 */
#include "sq.h"

int square(int n)
{
    return n * n;
}
