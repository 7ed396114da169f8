#include <stdio.h>
int main(void) { printf("sub 5\n"); return 0; }
