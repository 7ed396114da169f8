/*
 * Base versions: Area yields 0 unless overridden, while Draw is not virtual and does nothing.
 */
#include "shapes.h"

int Shape::Area() { return 0; }
void Shape::Draw() {}
