/* Two unrelated classes: Lid is empty, while Box holds one public int. */
class Lid
{
public:
};

class Box
{
public:
    int w;
};
