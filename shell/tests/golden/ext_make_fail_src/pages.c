#include <stdio.h>

int main(void)
{
  printf("pages made by the external make\n")
  return 0;
}
