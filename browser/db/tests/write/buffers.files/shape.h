/* Declares a Shape whose Move takes dy as 0 when omitted, so Move(5) means Move(5, 0). */
class Shape
{
public:
    int Area(int scale);
    void Move(int dx, int dy = 0);
    int Size() { return 4; }
};
