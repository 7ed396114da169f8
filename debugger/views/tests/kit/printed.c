/* The data view's printf oracle: the program formats its own variables with the runtime's
   sprintf into `printed` (fields split by '|') and prints it; stopped at the return, the data
   view's texts of the same variables are compared with those fields. */
#include <stdio.h>

struct Pair {
  int v;
  unsigned r;
};

char printed[160];

int main(void) {
  struct Pair p = {-20, 157};
  short s = -7;
  double ratio = 2.5;
  unsigned char small = 200;
  /* a character that is not printable is written as an octal escape between quotes */
  sprintf(printed, "%d|%u|%d|%.2E|'\\%o'|%08X", p.v, p.r, s, ratio, small, (unsigned)p.v);
  printf("%s\n", printed);
  return 0;
}
