#include <stdio.h>

int main(void)
{
  printf("built with a batch step\n");
  return 0;
}
