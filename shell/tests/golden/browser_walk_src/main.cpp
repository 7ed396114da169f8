/*
 * Passes a Square as a Shape&; the virtual Area call picks Square's version, so the exit code is
 * 4.
 */
#include "shapes.h"

int Total(Shape& s)
{
    s.Draw();
    return s.Area();
}

int main()
{
    Square q;
    q.side = 2;
    return Total(q);
}
