/*
 * Approximates pi by 3 to stay in integers: r = 2 gives 12.
 */
#include "shapes.h"

int Circle::Area() { return 3 * r * r; }
