// A triangle beside the shapes, in a folder of its own.
#include "../shapes.h"

class Triangle : public Shape
{
public:
    double Area() const;
};

double Triangle::Area() const { return 0.5; }
