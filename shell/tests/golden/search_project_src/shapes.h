// Shapes and what traces them.
#ifndef SHAPES_H
#define SHAPES_H

class Shape
{
public:
    virtual int Area();
};

class Tracer
{
public:
    void Trace();
};

class Circle : protected virtual Shape
{
    int r;
};

#endif
