// virt.exe: classes with virtual functions for the debug engine's data lists. A pointer to the
// base class holds a derived object, whose class also has a virtual base: its virtual-base
// pointer follows the virtual-function-table pointer and the base's members, so it is not at
// the start of the object. Carries the engine's transport; exits with the area and the sides.
#include "kit.h"
#include "transp.h"

struct Origin {
  int x, y;
};

struct Shape {
  int id;
  virtual int area() const { return 0; }
  virtual int sides() const { return 0; }
};

struct Square : Shape, virtual Origin {
  int side;
  int area() const override { return side * side; }
  int sides() const override { return 4; }
};

static int measure(const Shape* shape) {
  int a = shape->area();
  return a + shape->sides();
}

int main() {
  Square square;
  square.id = 7;
  square.side = 5;
  square.x = -2;
  square.y = 3;
  const Shape* shape = &square;
  return measure(shape);
}

extern "C" int start(void) {
  kt_start();
  int code = main();
  ExitProcess(code);
  return code;
}
