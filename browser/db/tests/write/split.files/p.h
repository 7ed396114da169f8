/* Two declarations give four public fields; the star belongs to b alone, so a is a plain int. */
class P
{
public:
    int a, *b;
    long c, d;
};
