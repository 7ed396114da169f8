/*
 * Prints "twice 42", the number coming from the function declared in mylib.h.
 */
#include <stdio.h>
#include "mylib.h"
int main(void) { printf("twice %d\n", twice(21)); return 0; }
