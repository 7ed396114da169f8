#include "util.h"

#ifndef FACTOR
#define FACTOR 1
#endif

int scale(int value)
{
  return value * FACTOR;
}
