/*
 * Implements the shapes: each concrete class stores its dimension at construction and computes
 * Area from it on every call.
 */
#include "shapes.h"

Shape::Shape() : id(0) {}
Shape::~Shape() {}
void Shape::MoveTo(const Point& to) { origin = to; }

Circle::Circle(double r) : radius(r) {}
double Circle::Area() const { return 3.14159 * radius * radius; }

Square::Square(double s) : side(s) {}
double Square::Area() const { return side * side; }

const char* Labelled::Label() const { return "square"; }

// Only the Square base needs an argument; Labelled is default-constructed.
ColoredSquare::ColoredSquare(double s, unsigned long c) : Square(s), color(c) {}
unsigned long ColoredSquare::Color() const { return color; }
