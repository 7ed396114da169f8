/*
 * Prints the number that shown returns; the local prototype stands in for a header.
 */
#include <stdio.h>
int shown(void);
int main(void) { printf("shown %d\n", shown()); return 0; }
