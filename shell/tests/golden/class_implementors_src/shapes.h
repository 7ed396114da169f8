// Shapes that know their area.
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
protected:
    int Area();
};

#endif
