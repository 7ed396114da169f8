#include <stdio.h>
#include "shapes.h"

int main()
{
  Square s(3);
  int total = 0;
  for (int i = 1; i <= 3; i++)
    total += s.Area() * i;
  printf("total %d\n", total);
  return 0;
}
