#include "shapes.h"

Square::Square(int side) : side_(side) {}

int Square::Area() const
{
  return side_ * side_;
}
