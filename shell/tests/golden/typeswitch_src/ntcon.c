#include <stdio.h>
int main(void) { printf("console %d\n", 4); return 0; }
