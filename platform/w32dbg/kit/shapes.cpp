// C++ of the kit: a class with a virtual base, member functions, a loop and a static.
struct Base {
  int b;
  Base() : b(1) {}
};

struct D : virtual Base {
  int d;
  D() : d(2) {}
  int g(int x) {
    int local = x * 2;
    return local + d + b;
  }
};

static int s_rounds;

extern "C" int kit_shapes(int n) {
  D obj;
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += obj.g(i);
    ++s_rounds;
  }
  return sum;
}
