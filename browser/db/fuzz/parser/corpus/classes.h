class Shape
    {
    };

struct Fwd;
class Circle : public Shape, virtual Tracer {
    int r;
  public:
    virtual int Area(void) = 0;
    Circle();
    ~Circle();
    int get() const { return r; }
    operator int();
    static const char* Name(int a, ...);
};
struct S { int a; int b, c; void f(); };
int a(3);
int g(int x)
{
  return x;
}
extern "C" { int cf(void); }
template <class T, int N> class Arr { T v[N]; };
int missing
int after;
class Shape { };
class D { int a(3); int z; };
namespace_like x(;
