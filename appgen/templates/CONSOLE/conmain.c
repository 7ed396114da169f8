/* conmain.c: _PROJECT_, a console program.
   Copyright (c) _COPYYEAR_ _COMPANYNAME_ _COMPANYINC_ */
#include <stdio.h>

int main(int argc, char *argv[])
{
    int i;
    printf("Hello from _PROJECT_!\n");
    for (i = 1; i < argc; i++)
        printf("argument %d: %s\n", i, argv[i]);
    return 0;
}
