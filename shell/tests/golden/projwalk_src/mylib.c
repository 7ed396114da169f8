#include "mylib.h"
int twice(int x) { return SCALE * x; }
