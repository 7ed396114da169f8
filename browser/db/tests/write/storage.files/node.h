/* Abstract base: Area is pure virtual, so only derived classes that override it can be
   instantiated. */
class Node
{
public:
    virtual int Area() = 0;
    virtual void Draw();
    int Size();
    int Weight();
protected:
    int count;
};
