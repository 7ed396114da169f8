#include <stdio.h>

struct point { int x; int y; };

int sum(int *values, int count)
{
  int total = 0;
  int i;
  for (i = 0; i < count; i++)
    total += values[i];
  return total;
}

int main(void)
{
  struct point p;
  int values[4];
  int *ptr;
  int result;
  p.x = 3;
  p.y = 4;
  values[0] = 1;
  values[1] = 2;
  values[2] = 3;
  values[3] = 4;
  ptr = &values[2];
  result = sum(values, 4);
  printf("%d %d %d %d\n", p.x, p.y, *ptr, result);
  return 0;
}
