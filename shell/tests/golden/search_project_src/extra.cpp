// Not a member of the project yet.
class Extra
{
public:
    int Area();
};

int Extra::Area() { return 1; }
