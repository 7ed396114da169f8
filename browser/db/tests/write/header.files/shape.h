/* Declares an empty Root and a Shape that does not derive from it. */
class Root
{
};

class Shape
{
public:
    int Area();
};
