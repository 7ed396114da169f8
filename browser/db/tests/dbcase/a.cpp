/*
 * Defines Shape::Area as w times the doubled scale, so w 3 and scale 4 give 24, and declares
 * Circle.
 */
#include "shape.h"
int Shape::Area(int scale) { return w * SIDE(scale); }
class Circle : public Shape, private Tracer { int r; };
