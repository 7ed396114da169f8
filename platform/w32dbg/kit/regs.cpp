// C++ of the kit, built without optimisation: an object whose class has a method the compiler
// gives no code (defined in the class and never called) beside one that has code, and a call of a
// function built by the optimiser (regvar.c) whose parameter lives in a register.
#include "kit.h"

extern "C" int __fastcall first_two(const char* text);

struct Counter {
  int count;
  int doubled() const { return 2 * count; }
  int bumped(int by);
};

int Counter::bumped(int by) {
  count += by;
  return count;
}

extern "C" int start(void) {
  Counter c;
  c.count = 5;
  int r = c.bumped(2);
  r += first_two("kit");
  ExitProcess(unsigned(r));
  return 0;
}
