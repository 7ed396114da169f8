/* Declares a function and a global int without defining them, so including it reserves no storage. */
int Count(int n);
extern int total;
