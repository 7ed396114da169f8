/* Declares Shape with two public non-virtual methods, so calls bind to the static type. */
class Shape
{
public:
    int Area();
    int Side();
};
