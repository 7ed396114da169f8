/*
 * Overrides Shape's virtual Area, so a call through Shape& with side 2 gives 4.
 */
#include "shapes.h"

int Square::Area() { return side * side; }
