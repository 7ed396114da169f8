#define SCALE 2
int twice(int x);
