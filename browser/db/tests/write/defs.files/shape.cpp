/*
 * Implements two Shape methods with fixed results, 0 for Area and 1 for Side.
 */
#include "shape.h"

int Shape::Area()
{
    return 0;
}

int Shape::Side()
{
    return 1;
}
