/* Floating-point code as an optimising compiler emits it for a P6: compares through FUCOMI and
   FUCOMIP, choices through FCMOVcc, conversions through FILD and FISTP; and a parameter kept in a
   register for the whole function. */
int __fastcall x87_twice(int v) { return v + v; }

double x87_smaller(double a, double b) { return a < b ? a : b; }

double x87_larger(double a, double b) { return a > b ? a : b; }

double x87_unless_equal(double a, double b, double c) { return a == b ? c : a; }

double x87_at_most(double a, double b) { return a <= b ? a : -b; }

int x87_below(double a, double b) { return a < b; }

double x87_scaled(float f, int k) { return f * k + 0.5; }

long double x87_magnitude(long double x) { return __builtin_fabsl(x) * 2; }
