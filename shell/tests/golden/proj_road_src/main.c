#include <stdio.h>
#include "util.h"
#ifdef USE_EXTRA
#include "extra.h"
#else
#define EXTRA 0
#endif

int main(int argc, char** argv)
{
  int i;
  int sum = 0;
  for (i = 1; i < argc; i++)
    printf("arg %d %s\n", i, argv[i]);
  sum = add(scale(2), EXTRA);
  printf("sum %d\n", sum);
  return 0;
}
