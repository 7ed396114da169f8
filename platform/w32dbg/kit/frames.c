/* The kit's program whose frames are addressed through ESP: built without a frame pointer, and
   a double or an over-aligned local makes the compiler realign the stack, so its locals are
   counted from ESP while its arguments stay below EBP. Exits with the sum of what it computed. */
#include "kit.h"

int __fastcall x87_twice(int v);
double x87_smaller(double a, double b);
int x87_below(double a, double b);
double x87_scaled(float f, int k);

volatile int g_sink;
int _fltused; /* the compiler's mark that floating point is used, given by a C library elsewhere */

int realigned(int n) {
  int __attribute__((aligned(32))) box[8];
  double scale = 1.5;
  int i;
  for (i = 0; i < 8; ++i) box[i] = i * n;
  g_sink = box[3] + (int)(scale * 2);
  return box[7];
}

double average(int n) {
  double total = 0;
  int k;
  for (k = 1; k <= n; ++k) total += k;
  return total / n;
}

int counted(int n) {
  int sum = 0;
  int j;
  for (j = 0; j < n; ++j) sum += j;
  return sum;
}

int start(void) {
  int r = realigned(3) + (int)average(4) + counted(5);
  r += x87_twice(4) + (int)x87_smaller(2.5, 1.5) + x87_below(1.0, 2.0) + (int)x87_scaled(1.5f, 3);
  ExitProcess((unsigned)r);
  return 0;
}
