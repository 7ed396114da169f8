#include "b.h"

int helper(void)
{
  return SEVEN;
}
