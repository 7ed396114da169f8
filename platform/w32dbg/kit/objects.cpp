// C++ of the kit: an object whose class derives from a class with a virtual base, beside values of
// the common kinds (an enumeration, a boolean, a character pointer, an array, a double, bit
// fields), and an overloaded method. Exits with the sum of the object's members.
#include "kit.h"

struct B {
  int b;
};

struct V : virtual B {
  int v;
};

struct D : V {
  int d;
  int scaled() const { return 2 * d; }
  int scaled(int k) const { return k * d; }
};

enum Shade { kDark = 1, kLight = 4 };

struct Flags {
  unsigned low : 3;
  unsigned mid : 5;
  int high : 4;
  char tag;
};

extern "C" int _fltused;  // the compiler's mark that floating point is used, given by a C library elsewhere
int _fltused;

extern "C" int start(void) {
  D d;
  d.b = 10;
  d.v = -20;
  d.d = 30;
  Shade shade = kLight;
  bool done = true;
  const char* greeting = "hello, objects of the kit";
  int squares[10];
  for (int i = 0; i < 10; ++i) squares[i] = i * i;
  double ratio = 2.5;
  Flags flags;
  flags.low = 5;
  flags.mid = 17;
  flags.high = -3;
  flags.tag = 'F';
  int r = d.b + d.v + d.d + int(shade) + int(done) + squares[3] + int(ratio) + greeting[0] + flags.mid +
          d.scaled() - d.scaled(2);
  ExitProcess(unsigned(r));
  return 0;
}
