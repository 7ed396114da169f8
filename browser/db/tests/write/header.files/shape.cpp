/*
 * Defines Shape::Area, which returns 0 whatever the object holds.
 */
#include "shape.h"

int Shape::Area()
{
    return 0;
}
