/* Helpers shared by the program's files. */
#ifndef UTIL_H
#define UTIL_H

int add(int a, int b);
int scale(int value);

#endif
