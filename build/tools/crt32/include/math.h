/* Mathematics on the x87 unit (double; long double is double in this ABI). */
#ifndef _QN_MATH_H
#define _QN_MATH_H
#include <_qncrt.h>
/* Declares the double functions, a smaller float set and a few long double ones, with C linkage.
   Classification and the special values come from compiler builtins instead, so those macros take
   any floating type and need no function declared here. */
_QN_BEGIN

#define HUGE_VAL __builtin_huge_val()
#define HUGE_VALF __builtin_huge_valf()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")
#define FP_NAN 0
#define FP_INFINITE 1
#define FP_ZERO 2
#define FP_SUBNORMAL 3
#define FP_NORMAL 4
#define isnan(x) __builtin_isnan(x)
#define isinf(x) __builtin_isinf(x)
#define isfinite(x) __builtin_isfinite(x)
#define isnormal(x) __builtin_isnormal(x)
#define signbit(x) __builtin_signbit(x)
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)

#ifdef _USE_MATH_DEFINES
#define M_E 2.71828182845904523536
#define M_LOG2E 1.44269504088896340736
#define M_LOG10E 0.434294481903251827651
#define M_LN2 0.693147180559945309417
#define M_LN10 2.30258509299404568402
#define M_PI 3.14159265358979323846
#define M_PI_2 1.57079632679489661923
#define M_PI_4 0.785398163397448309616
#define M_1_PI 0.318309886183790671538
#define M_2_PI 0.636619772367581343076
#define M_2_SQRTPI 1.12837916709551257390
#define M_SQRT2 1.41421356237309504880
#define M_SQRT1_2 0.707106781186547524401
#endif

double sqrt(double x);
double pow(double x, double y);
double exp(double x);
double exp2(double x);
/* Meant for x near zero: with x = 1e-20, exp(x) rounds to 1 in double and exp(x) - 1 would give 0. */
double expm1(double x);
double log(double x);
double log10(double x);
double log2(double x);
/* The counterpart of expm1: 1 + 1e-20 is already 1 in double, so log(1 + x) would lose x entirely. */
double log1p(double x);
double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
/* Takes y first and uses both signs to pick the quadrant: atan2(1, -1) is 3pi/4, where atan(1 /
   -1) gives -pi/4. */
double atan2(double y, double x);
double sinh(double x);
double cosh(double x);
double tanh(double x);
double floor(double x);
double ceil(double x);
double trunc(double x);
/* Halves go away from zero, so 2.5 gives 3; rint follows the rounding mode and gives 2 in the
   default one. */
double round(double x);
long lround(double x);
double rint(double x);
double nearbyint(double x);
double fmod(double x, double y);
/* Uses the nearest quotient where fmod truncates it: for 5 and 3 this gives -1 and fmod gives 2. */
double remainder(double x, double y);
double fabs(double x);
/* The fraction lies in [0.5, 1) in magnitude: 8 splits into 0.5 and e = 4. */
double frexp(double x, int* e);
double ldexp(double x, int e);
double scalbn(double x, int e);
double modf(double x, double* ip);
double hypot(double x, double y);
double cbrt(double x);
double fmin(double a, double b);
double fmax(double a, double b);
double copysign(double a, double b);

float sqrtf(float x);
float powf(float x, float y);
float expf(float x);
float logf(float x);
float log10f(float x);
float sinf(float x);
float cosf(float x);
float tanf(float x);
float atanf(float x);
float atan2f(float y, float x);
float floorf(float x);
float ceilf(float x);
float fmodf(float x, float y);
float fabsf(float x);
float roundf(float x);

long double sqrtl(long double x);
long double fabsl(long double x);
long double powl(long double x, long double y);

_QN_END
#endif
