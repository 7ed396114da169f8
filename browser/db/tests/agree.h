/* Declarations that cover many C++ forms: abstract, private and virtual bases, a conversion and
   other operators, a template, a variadic function, a union, bit-fields and a function pointer.
   Circle and Counter both build on Shape, whose Area is pure virtual. */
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

union Value { int i; double d; };

struct Flags {
    unsigned ready : 1, mode : 2;
    int (*callback)(int code);
};

class Counter : public virtual Shape {
public:
    Counter& operator++();
    int operator()(int x) const;
    friend class Point;
    static const int limit = 4;
    int a, *b;
};
