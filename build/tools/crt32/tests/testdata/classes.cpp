// Classes with virtual functions, static objects built before main and destroyed after it,
// new and delete of objects and arrays, function-local statics, templates.
#include <stdio.h>
#include <string.h>
#include <new>
#include <typeinfo>

// Exercises what C++ needs from its runtime: static construction and destruction, virtual calls,
// casts by run-time type, the forms of new and delete, and templates. Tracer objects number their
// construction through g_order, whose constant initialiser puts it at zero before any dynamic
// constructor runs; the two globals take 1 and 2, so main starts by printing order 2. The Shape
// and Multi hierarchies feed the virtual calls and casts, while the live counters in Shape and
// Counted show whether destructors ran.
static int g_order = 0;

struct Tracer {
  const char* name;
  explicit Tracer(const char* n) : name(n) { printf("construct %s (%d)\n", name, ++g_order); }
  ~Tracer() { printf("destroy %s\n", name); }
};

static Tracer g_first("first static");
Tracer g_second("second static");

class Shape {
 public:
  explicit Shape(const char* n) : name_(n) { ++count; }
  // main deletes rects, squares and circles through Shape*, so the destructor must be virtual for
  // the derived part to be destroyed too.
  virtual ~Shape() { --count; }
  virtual double area() const = 0;
  virtual const char* kind() const { return "shape"; }
  const char* name() const { return name_; }
  static int count;

 private:
  const char* name_;
};
int Shape::count = 0;

class Rect : public Shape {
 public:
  Rect(const char* n, double w, double h) : Shape(n), w_(w), h_(h) {}
  double area() const override { return w_ * h_; }
  const char* kind() const override { return "rect"; }

 protected:
  double w_, h_;
};

class Square : public Rect {
 public:
  Square(const char* n, double s) : Rect(n, s, s) {}
  const char* kind() const override { return "square"; }
};

class Circle : public Shape {
 public:
  Circle(const char* n, double r) : Shape(n), r_(r) {}
  // kind() is not overridden here, so a Circle reports the base text "shape".
  double area() const override { return 3.14159265358979 * r_ * r_; }

 private:
  double r_;
};

struct Base1 {
  int a = 1;
  virtual int f() { return a; }
  virtual ~Base1() {}
};
struct Base2 {
  int b = 2;
  virtual int g() { return b * 10; }
  virtual ~Base2() {}
};
// Each base brings its own virtual functions, and a call through Base2* has to adjust the pointer
// back to the whole object. f() gives 101 and g() gives 202.
struct Multi : Base1, Base2 {
  int f() override { return 100 + a; }
  int g() override { return 200 + b; }
};

template <typename T, int N>
class Stack {
 public:
  void push(const T& v) {
    // A push onto a full stack drops the value without telling the caller.
    if (n_ < N) items_[n_++] = v;
  }
  // There is no check for an empty stack; callers must test empty() first, since n_ would
  // otherwise go below zero.
  T pop() { return items_[--n_]; }
  bool empty() const { return n_ == 0; }

 private:
  T items_[N];
  int n_ = 0;
};

struct Vec {
  int x, y;
  Vec operator+(const Vec& o) const { return {x + o.x, y + o.y}; }
  bool operator==(const Vec& o) const { return x == o.x && y == o.y; }
};

struct PerThread {
  int value;
  // The product is zero whatever g_order holds, so value is 77, but reading a variable keeps the
  // initialiser from being a constant expression.
  PerThread() : value(g_order * 0 + 77) {}
  ~PerThread() { printf("destroy thread-local %d\n", value); }
};
thread_local PerThread t_perThread;

static Tracer& lazy() {
  // Built on the first call, when it takes order 3, and reused by the second. Being completed
  // after both globals, it is destroyed before them.
  static Tracer t("function-local static");
  return t;
}

struct Counted {
  static int live;
  int id;
  Counted() : id(++live) {}
  ~Counted() { --live; }
};
int Counted::live = 0;

int main() {
  printf("main starts, order %d\n", g_order);
  Shape* shapes[] = {new Rect("r", 2, 3), new Square("s", 4), new Circle("c", 1), new Rect("wide", 10, 0.5)};
  printf("shapes alive: %d\n", Shape::count);
  double total = 0;
  for (Shape* s : shapes) {
    printf("%s is a %s with area %.4f\n", s->name(), s->kind(), s->area());
    total += s->area();
  }
  printf("total %.4f\n", total);
  for (Shape* s : shapes) delete s;
  printf("shapes alive: %d\n", Shape::count);

  Multi m;
  Base1* b1 = &m;
  Base2* b2 = &m;
  printf("multiple: %d %d\n", b1->f(), b2->g());
  Base2* heap = new Multi;
  printf("through second base: %d\n", heap->g());
  // The pointer addresses the second base, so the virtual destructor is what finds the complete
  // Multi and the right address to free.
  delete heap;

  Stack<int, 8> st;
  for (int i = 1; i <= 5; ++i) st.push(i * i);
  while (!st.empty()) printf("%d ", st.pop());
  printf("\n");
  Stack<const char*, 4> words;
  words.push("alpha");
  words.push("beta");
  printf("%s %s\n", words.pop(), words.pop());

  Vec v = Vec{1, 2} + Vec{3, 4};
  printf("vec %d %d equal %d\n", v.x, v.y, v == Vec{4, 6});

  Counted* many = new Counted[10];
  // Array elements are constructed in ascending order, so the last of ten gets id 10; delete[]
  // then brings live back to 0.
  printf("counted live %d last id %d\n", Counted::live, many[9].id);
  delete[] many;
  printf("counted live %d\n", Counted::live);
  int* raw = new int[1000];
  for (int i = 0; i < 1000; ++i) raw[i] = i;
  long sum = 0;
  for (int i = 0; i < 1000; ++i) sum += raw[i];
  delete[] raw;
  printf("sum %ld\n", sum);
  int* nothing = new (std::nothrow) int(7);
  printf("nothrow new %d\n", *nothing);
  delete nothing;
  char storage[sizeof(Vec)];
  Vec* placed = new (storage) Vec{5, 6};
  printf("placement %d\n", placed->x + placed->y);

  Shape* some[] = {new Rect("r2", 1, 2), new Square("s2", 3), new Circle("c2", 2)};
  for (Shape* s : some) {
    // dynamic_cast accepts derived types while typeid compares the exact type: the Rect prints 1 0
    // 0 0, the Square 1 1 0 1 and the Circle 0 0 1 0.
    Rect* asRect = dynamic_cast<Rect*>(s);
    Square* asSquare = dynamic_cast<Square*>(s);
    Circle* asCircle = dynamic_cast<Circle*>(s);
    printf("%s: rect %d square %d circle %d same type as a square %d\n", s->name(), asRect != nullptr,
           asSquare != nullptr, asCircle != nullptr, typeid(*s) == typeid(Square));
    if (asRect) printf("  rect area %.1f\n", asRect->area());
    delete s;
  }
  Base1* viaFirst = new Multi;
  // Base1 and Base2 are unrelated, so this cast can only succeed by looking up the Multi at run
  // time.
  Base2* cross = dynamic_cast<Base2*>(viaFirst);
  Multi* down = dynamic_cast<Multi*>(cross);
  // A dynamic_cast to void* yields the start of the most derived object, which makes the two
  // addresses comparable whichever base they came from.
  printf("cross cast %d (%d) down cast %d same object %d\n", cross != nullptr, cross ? cross->g() : 0,
         down != nullptr, static_cast<void*>(down) == dynamic_cast<void*>(viaFirst));
  delete viaFirst;

  printf("lazy: %s\n", lazy().name);
  printf("lazy again: %s\n", lazy().name);
  {
    Tracer local("block local");
  }
  // The destructor at the end of the main thread prints the changed value, 78, before the static
  // objects are destroyed.
  t_perThread.value += 1;
  printf("thread-local %d\n", t_perThread.value);
  printf("main ends\n");
  return 0;
}
