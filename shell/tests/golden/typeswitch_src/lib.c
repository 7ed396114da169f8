#include <stdio.h>
int main(void) { printf("was a library\n"); return 0; }
