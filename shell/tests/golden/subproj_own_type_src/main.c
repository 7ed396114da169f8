#include <stdio.h>
int main(void) { printf("master 7\n"); return 0; }
