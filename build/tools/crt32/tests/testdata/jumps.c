/* setjmp and longjmp: values, nesting, locals kept across the jump. */
#include <stdio.h>
#include <setjmp.h>

/* Jumps out of deep recursion, back into a still active function, and around a loop body, printing
   the values that setjmp returns and the locals that survive. */
static jmp_buf outer, inner;
static int depth;

static void dive(int n) {
  depth = n;
  if (n == 5) longjmp(outer, n * 10);
  dive(n + 1);
}

static int tries(void) {
  /* Without volatile, a local changed after setjmp has an indeterminate value after the jump. */
  volatile int attempts = 0;
  int r = setjmp(inner);
  attempts++;
  /* r runs through 0, 1, 2 and 3, so attempts reaches 4 and the result is 403. */
  if (r < 3) longjmp(inner, r + 1);
  return attempts * 100 + r;
}

static void zero(void) { longjmp(outer, 0); }

int main(void) {
  volatile int kept = 1;
  int r = setjmp(outer);
  if (r == 0) {
    kept = 2;
    dive(0);
    printf("not reached\n");
  }
  printf("back with %d from depth %d, kept %d\n", r, depth, kept);
  printf("tries: %d\n", tries());
  r = setjmp(outer);
  /* setjmp turns a jump value of 0 into 1, so this test cannot loop. */
  if (r == 0) zero();
  printf("longjmp(0) gives %d\n", r);
  volatile double acc = 0;
  for (volatile int i = 0; i < 3; ++i) {
    jmp_buf loop;
    int v = setjmp(loop);
    acc += v * 1.5;
    /* v takes 0, 1 and 2 in each turn, adding 0 + 1.5 + 3 = 4.5, so three turns give 13.5. */
    if (v < 2) longjmp(loop, v + 1);
  }
  printf("acc %.1f\n", acc);
  return 0;
}
