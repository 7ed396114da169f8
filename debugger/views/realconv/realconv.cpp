// Real-number conversions (realconv.h). The layouts are handled as 16-bit words w0 (lowest)
// upward, as the target keeps them.
#include "realconv.h"

#include <cmath>
#include <cstring>

namespace RealConv {
namespace {

void RcGetWords(const uint8_t* p, int n, uint16_t* w) {
  for (int i = 0; i < n; ++i) w[i] = uint16_t(p[2 * i] | p[2 * i + 1] << 8);
}
void RcPutWords(const uint16_t* w, int n, uint8_t* p) {
  for (int i = 0; i < n; ++i) {
    p[2 * i] = uint8_t(w[i]);
    p[2 * i + 1] = uint8_t(w[i] >> 8);
  }
}
double RcWordsToDouble(const uint16_t w[4]) {
  uint64_t bits = uint64_t(w[0]) | uint64_t(w[1]) << 16 | uint64_t(w[2]) << 32 | uint64_t(w[3]) << 48;
  double d;
  memcpy(&d, &bits, 8);
  return d;
}
void RcDoubleToWords(double d, uint16_t w[4]) {
  uint64_t bits;
  memcpy(&bits, &d, 8);
  for (int i = 0; i < 4; ++i) w[i] = uint16_t(bits >> (16 * i));
}

}  // namespace

void Arith(int op, double a, double b, double* result) {
  switch (op) {
    case 0: *result = a + b; break;
    case 1: *result = a - b; break;
    case 2: *result = a * b; break;
    case 5: *result = a / b; break;
    default: break;
  }
}

bool Compare(double a, int rel, double b) {
  switch (rel) {
    case 0: return a > b;
    case 1: return a >= b;
    case 2: return a == b;
    case 3: return a <= b;
    case 4: return a < b;
    case 5: return !(a == b);
    default: return false;
  }
}

void ShortToDouble(int16_t value, double* result) { *result = double(value); }
void LongToDouble(int32_t value, double* result) { *result = double(value); }

// Toward zero, as C converts a real to an integer.
void DoubleToShort(double value, int16_t* result) {
  double f = std::trunc(value);
  if (!(f >= -32768.0 && f <= 32767.0))
    *result = int16_t(0x8000);
  else
    *result = int16_t(f);
}
void DoubleToLong(double value, int32_t* result) {
  double f = std::trunc(value);
  if (!(f >= -2147483648.0 && f <= 2147483647.0))
    *result = int32_t(0x80000000u);
  else
    *result = int32_t(f);
}

void FloatToDouble(const uint8_t four[4], double* result) {
  float f;
  memcpy(&f, four, 4);
  *result = double(f);
}
void DoubleToFloat(double value, uint8_t four[4]) {
  float f = float(value);
  memcpy(four, &f, 4);
}

void ExtendedToDouble(const uint8_t ten[10], double* result) {
  uint16_t x[5];
  RcGetWords(ten, 5, x);
  uint16_t r[4] = {0, 0, 0, 0};
  if ((x[0] | x[1] | x[2] | x[3] | x[4]) == 0) {
    *result = 0.0;
    return;
  }
  uint16_t sign = x[4] & 0x8000;
  int e = x[4] & 0x7FFF;
  uint16_t top = uint16_t((x[3] >> 11) & 0xF);
  r[2] = uint16_t((x[3] << 5) + (x[2] >> 11));
  r[1] = uint16_t((x[2] << 5) + (x[1] >> 11));
  r[0] = uint16_t((x[1] << 5) + (x[0] >> 11));
  if (e == 0x7FFF) {
    r[3] = uint16_t(sign + 0x7FF0 + top);
    // A NaN whose payload lay only in the dropped bits stays a NaN.
    bool fraction = (x[3] & 0x7FFF) || x[2] || x[1] || x[0];
    if (fraction && !(top || r[2] || r[1] || r[0])) r[3] |= 0x0008;
  } else if (e - 15360 >= 0x7FF) {
    r[3] = uint16_t(sign + 0x7FF0);
    r[2] = r[1] = r[0] = 0;
  } else if (e - 15360 <= 0) {
    r[3] = sign;
    r[2] = r[1] = r[0] = 0;
  } else {
    r[3] = uint16_t(sign + uint16_t((e - 15360) << 4) + top);
  }
  *result = RcWordsToDouble(r);
}

void DoubleToExtended(double value, uint8_t ten[10]) {
  uint16_t w[4];
  RcDoubleToWords(value, w);
  uint16_t x[5] = {0, 0, 0, 0, 0};
  if ((w[0] | w[1] | w[2] | w[3]) != 0) {
    uint16_t sign = w[3] & 0x8000;
    int e = (w[3] >> 4) & 0x7FF;
    x[4] = e == 0x7FF ? uint16_t(sign + 0x7FFF) : uint16_t(sign + e + 15360);
    x[3] = uint16_t(0x8000 + ((w[3] & 0xF) << 11) + (w[2] >> 5));
    x[2] = uint16_t(((w[2] & 0x1F) << 11) + (w[1] >> 5));
    x[1] = uint16_t(((w[1] & 0x1F) << 11) + (w[0] >> 5));
    x[0] = uint16_t((w[0] & 0x1F) << 11);
  }
  RcPutWords(x, 5, ten);
}

void PascalRealToDouble(const uint8_t six[6], double* result) {
  uint16_t x[3];
  RcGetWords(six, 3, x);
  if ((x[0] | x[1] | x[2]) == 0) {
    *result = 0.0;
    return;
  }
  uint64_t fraction = (uint64_t(x[2] & 0x7FFF) << 24) | (uint64_t(x[1]) << 8) | (x[0] >> 8);  // 39 bits
  uint64_t exponent = uint64_t((x[0] & 0xFF) + 894) & 0x7FF;
  uint64_t bits = (uint64_t(x[2] & 0x8000) << 48) | exponent << 52 | fraction << 13;
  memcpy(result, &bits, 8);
}

}  // namespace RealConv
