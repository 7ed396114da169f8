class Box
{
public:
    int w;
};
