#include <stdio.h>
#include "mylib.h"
int main(void) { printf("twice %d scale %d\n", twice(21), SCALE); return 0; }
