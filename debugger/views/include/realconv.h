// Real-number conversions of the debugger: the 32-bit single, 80-bit extended and 6-byte Pascal
// layouts to and from 64-bit doubles by bit manipulation, doubles to and from 16- and 32-bit
// integers, and double arithmetic and comparison selected by an operation code. Values are raw
// little-endian bytes.
#pragma once

#include <cstdint>

namespace RealConv {

// Operation codes: 0 add, 1 subtract (a - b), 2 multiply, 5 divide (a / b); 3 and 4 leave the
// result untouched.
void Arith(int op, double a, double b, double* result);
// Relation codes: 0 >, 1 >=, 2 =, 3 <=, 4 <, 5 <>. A NaN operand makes every relation false but 5.
bool Compare(double a, int rel, double b);

void ShortToDouble(int16_t value, double* result);
void LongToDouble(int32_t value, double* result);
// Floor, then the integer; values outside the integer's range (and NaNs) give the value with only
// the top bit set (0x8000, 0x80000000), as the processor's integer store does.
void DoubleToShort(double value, int16_t* result);
void DoubleToLong(double value, int32_t* result);

void FloatToDouble(const uint8_t four[4], double* result);
void DoubleToFloat(double value, uint8_t four[4]);
// Extended to double drops the lowest 11 significand bits without rounding. Exponents beyond the
// range of a double give infinity or zero of the value's sign; NaNs stay NaNs.
void ExtendedToDouble(const uint8_t ten[10], double* result);
void DoubleToExtended(double value, uint8_t ten[10]);
void PascalRealToDouble(const uint8_t six[6], double* result);

// Value-returning forms used by the number formatting.
inline double FloatToDouble(const uint8_t four[4]) {
  double r = 0;
  FloatToDouble(four, &r);
  return r;
}
inline double ExtendedToDouble(const uint8_t ten[10]) {
  double r = 0;
  ExtendedToDouble(ten, &r);
  return r;
}
inline double PascalToDouble(const uint8_t six[6]) {
  double r = 0;
  PascalRealToDouble(six, &r);
  return r;
}
inline double Arith(int op, double a, double b) {
  double r = a;
  Arith(op, a, b, &r);
  return r;
}
inline bool Relop(double a, int op, double b) { return Compare(a, op, b); }

}  // namespace RealConv
