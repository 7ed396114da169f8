/* Provides a doubling macro, parenthesised so that SIDE(n + 1) doubles the whole sum, and a Shape
   with an overridable Area. */
#define SIDE(x) ((x) * 2)
class Shape
    {
public:
    virtual int Area(int scale);
    int w;
    };
