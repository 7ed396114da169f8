/*
 * Defines Shape::Area, which returns its argument unchanged, and a Move that does nothing.
 */
#include "shape.h"

int Shape::Area(int scale)
{
    return scale;
}

void Shape::Move(int dx, int dy)
{
}
