/* Doubles its argument, so 21 gives 42. */
int twice(int x) { return 2 * x; }
