#include <stdio.h>
#ifndef GREETING
#error the imported defines are missing
#endif
int main(void) { printf("greeting %d\n", GREETING); return 0; }
