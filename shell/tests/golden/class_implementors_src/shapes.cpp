/*
 * Total reaches even Square's protected Area, because access is checked against Shape, where it is
 * public.
 */
#include "shapes.h"

int Shape::Area() { return 0; }
void Shape::Draw() {}
int Circle::Area() { return 3 * r * r; }
int Square::Area() { return 4; }

int Total(Shape& s)
{
    s.Draw();
    return s.Area();
}
