class Shape {
public:
    virtual ~Shape();
    virtual int Area(int scale) const = 0;
    int id;
protected:
    static int count;
};

struct Point { int x; int y; void Move(int dx, int dy); };

class Circle : public Shape, private Point {
public:
    Circle(int r);
    int Area(int scale) const;
    operator int() const;
private:
    int radius;
    char* name;
};

template <class T> class Box { T value; T Get() const { return value; } };

int FreeFunction(const char* text, ...);
extern int g_counter;
