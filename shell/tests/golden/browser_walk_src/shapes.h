// A small hierarchy of shapes.
#ifndef SHAPES_H
#define SHAPES_H

class Shape
{
public:
    virtual int Area();
    void Draw();
};

class Circle : public Shape
{
public:
    int Area();
    int r;
};

class Square : public Shape
{
public:
    int Area();
    int side;
};

#endif
