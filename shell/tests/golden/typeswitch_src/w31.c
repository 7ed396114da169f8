#include <stdio.h>
int main(void) { printf("was a Windows 3.1 program\n"); return 0; }
