/* Shape is plain data: its one int is open to all code. */
class Shape
    {
public:
    int w;
    };
