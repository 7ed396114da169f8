/* hello.c: Hello, a console program.
   Copyright (c) 2001 My Company Inc. */
#include <stdio.h>

int main(int argc, char *argv[])
{
    int i;
    printf("Hello from Hello!\n");
    for (i = 1; i < argc; i++)
        printf("argument %d: %s\n", i, argv[i]);
    return 0;
}
