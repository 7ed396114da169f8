// The real conversions against the processor's 80-bit long double with a truncating reference,
// and the integer conversions, arithmetic codes and comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "realconv.h"

namespace {

// Comparing bits tells -0.0 from 0.0, which == does not.
uint64_t RcBits(double d) {
  uint64_t b;
  memcpy(&b, &d, 8);
  return b;
}

// The reference: the long double with its lowest 11 significand bits cleared, which a double holds
// exactly when the exponent is in range.
double RcTruncRef(const uint8_t ten[10]) {
  // The buffer is larger than the ten bytes used and starts as zeros, so the padding of the long
  // double is defined when it is copied.
  uint8_t t[16] = {};
  memcpy(t, ten, 10);
  // Eight bits go here and three in the next byte: 64 significand bits less 11 leave the 53 a
  // double holds.
  t[0] = 0;
  t[1] &= 0xF8;
  long double ld;
  memcpy(&ld, t, sizeof ld < 16 ? sizeof ld : 16);
  return double(ld);
}

TEST(RealConv, ExtendedToDoubleTruncatesLikeTheReference) {
  // The fixed seed makes the index printed on a failure lead to the same value on every run.
  std::mt19937_64 rng(1234);
  for (int i = 0; i < 20000; ++i) {
    uint8_t ten[10];
    // The top bit is set because the extended format stores its leading 1 explicitly.
    uint64_t mant = rng() | (uint64_t(1) << 63);
    // Gives powers from -1000 to 999, inside the normal double range of -1022 to 1023, so the
    // reference conversion is exact.
    int e = 16383 - 1000 + int(rng() % 2000);
    bool neg = rng() & 1;
    for (int k = 0; k < 8; ++k) ten[k] = uint8_t(mant >> (8 * k));
    ten[8] = uint8_t(e);
    ten[9] = uint8_t((e >> 8) | (neg ? 0x80 : 0));
    double got = 0;
    RealConv::ExtendedToDouble(ten, &got);
    double want = RcTruncRef(ten);
    ASSERT_EQ(RcBits(got), RcBits(want)) << i;
    // A plain conversion rounds; ours must not, so values whose dropped bits are above half differ.
  }
}

TEST(RealConv, FixedValuesAndRoundTrips) {
  // Bytes run from the lowest up: significand 0x8000000000000000, then 0x3FFF, the biased exponent
  // of 2^0.
  const uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  double d = 0;
  RealConv::ExtendedToDouble(one, &d);
  EXPECT_EQ(d, 1.0);
  uint8_t back[10];
  RealConv::DoubleToExtended(1.0, back);
  EXPECT_EQ(0, memcmp(back, one, 10));

  // Dropped bits above half: a rounding cast would give the next double up.
  const uint8_t hi[10] = {0xFF, 0x07, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  RealConv::ExtendedToDouble(hi, &d);
  EXPECT_EQ(d, 1.0);

  std::mt19937_64 rng(99);
  for (int i = 0; i < 5000; ++i) {
    uint64_t bits = rng();
    int e = int((bits >> 52) & 0x7FF);
    // Zeros, subnormals, infinities and NaNs are passed over; the round trip is claimed for normal
    // values only.
    if (e == 0 || e == 0x7FF) continue;
    double x;
    memcpy(&x, &bits, 8);
    uint8_t ten[10];
    RealConv::DoubleToExtended(x, ten);
    long double ld = 0;
    memcpy(&ld, ten, 10);
    EXPECT_EQ(ld, (long double)x);
    double y = 0;
    RealConv::ExtendedToDouble(ten, &y);
    ASSERT_EQ(RcBits(y), bits);
  }
  RealConv::DoubleToExtended(0.0, back);
  for (uint8_t b : back) EXPECT_EQ(b, 0);
}

TEST(RealConv, ExtendedOutsideTheDoubleRange) {
  struct Case {
    int exponent;
    bool neg;
    uint64_t mant;
    double want;
  };
  const Case cases[] = {
      {16383 + 1024, false, uint64_t(1) << 63, INFINITY},  // 2^1024
      {16383 + 5000, true, uint64_t(1) << 63, -INFINITY},
      {16383 - 1023, false, uint64_t(1) << 63, 0.0},   // below the normal range
      {16383 - 9000, true, uint64_t(1) << 63, -0.0},
      {0x7FFF, false, uint64_t(1) << 63, INFINITY},
  };
  for (const Case& c : cases) {
    uint8_t ten[10];
    for (int k = 0; k < 8; ++k) ten[k] = uint8_t(c.mant >> (8 * k));
    ten[8] = uint8_t(c.exponent);
    ten[9] = uint8_t((c.exponent >> 8) | (c.neg ? 0x80 : 0));
    // Starts from a value that no case expects, so a conversion that wrote nothing would fail.
    double d = 1;
    RealConv::ExtendedToDouble(ten, &d);
    EXPECT_EQ(RcBits(d), RcBits(c.want)) << c.exponent;
  }
  // A NaN whose payload lies only in the dropped bits stays a NaN.
  const uint8_t nan[10] = {0x01, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};
  double d = 0;
  RealConv::ExtendedToDouble(nan, &d);
  EXPECT_TRUE(std::isnan(d));
}

TEST(RealConv, PascalRealsFloatsAndIntegers) {
  // The first byte is the exponent, where 0x81 stands for 2^0; the top bit of the last byte is the
  // sign, and the leading 1 of the significand is not stored.
  const uint8_t minusOne[6] = {0x81, 0, 0, 0, 0, 0x80};
  double d = 0;
  RealConv::PascalRealToDouble(minusOne, &d);
  EXPECT_EQ(d, -1.0);
  const uint8_t zero[6] = {};
  RealConv::PascalRealToDouble(zero, &d);
  EXPECT_EQ(RcBits(d), 0u);
  // Exponent 0x80 is 2^-1 and the stored 0x40 adds one half to the hidden 1, so the value is 1.5 /
  // 2.
  const uint8_t threeQuarters[6] = {0x80, 0, 0, 0, 0, 0x40};  // 0.11b
  RealConv::PascalRealToDouble(threeQuarters, &d);
  EXPECT_EQ(d, 0.75);
  EXPECT_EQ(RealConv::PascalToDouble(minusOne), -1.0);

  uint8_t four[4];
  RealConv::DoubleToFloat(0.1, four);
  RealConv::FloatToDouble(four, &d);
  // The nearest float to 0.1 lies above it, so this conversion has to round where ExtendedToDouble
  // truncates.
  EXPECT_EQ(d, double(0.1f));

  struct ShortCase {
    double in;
    int16_t want;
  };
  // Fractions are cut toward zero, so 32767.9 still fits. Values out of range and NaN give 0x8000.
  for (ShortCase c : {ShortCase{-1.5, -1}, {1.5, 1}, {-0.5, 0}, {-3.7, -3}, {32767.9, 32767}, {-32768.0, -32768},
                      {40000.0, int16_t(0x8000)}, {NAN, int16_t(0x8000)}}) {
    int16_t v = 0;
    RealConv::DoubleToShort(c.in, &v);
    EXPECT_EQ(v, c.want) << c.in;
  }
  int32_t l = 0;
  RealConv::DoubleToLong(-2.5, &l);
  EXPECT_EQ(l, -2);
  RealConv::DoubleToLong(1e10, &l);
  EXPECT_EQ(uint32_t(l), 0x80000000u);
  RealConv::ShortToDouble(-7, &d);
  EXPECT_EQ(d, -7.0);
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not be
  // an int constant.
  RealConv::LongToDouble(-2147483647 - 1, &d);
  EXPECT_EQ(d, -2147483648.0);
}

TEST(RealConv, ArithmeticCodesAndComparisons) {
  double r = 42;
  RealConv::Arith(0, 1, 2, &r);
  EXPECT_EQ(r, 3);
  RealConv::Arith(1, 1, 2, &r);
  EXPECT_EQ(r, -1);
  RealConv::Arith(2, 3, 2, &r);
  EXPECT_EQ(r, 6);
  // Codes 3, 4 and 5 are all expected to divide: 3 / 2 is 1.5 for each.
  RealConv::Arith(5, 3, 2, &r);
  EXPECT_EQ(r, 1.5);
  RealConv::Arith(3, 3, 2, &r);
  EXPECT_EQ(r, 1.5);
  RealConv::Arith(4, 3, 2, &r);
  EXPECT_EQ(r, 1.5);
  for (int rel = 0; rel < 6; ++rel) {
    // With a NaN on either side only relation 5 holds, as IEEE rules require of "not equal".
    EXPECT_EQ(RealConv::Compare(NAN, rel, 1.0), rel == 5) << rel;
    EXPECT_EQ(RealConv::Compare(1.0, rel, NAN), rel == 5) << rel;
  }
  // Relations 1 to 3 hold for equal operands. The two checks after the loop fix the directions: 0
  // holds for 3 against 2, and 4 for 1 against 2.
  const bool want[6] = {false, true, true, true, false, false};  // 2 ? 2
  for (int rel = 0; rel < 6; ++rel) EXPECT_EQ(RealConv::Compare(2, rel, 2), want[rel]);
  EXPECT_TRUE(RealConv::Compare(3, 0, 2));
  EXPECT_TRUE(RealConv::Compare(1, 4, 2));
}

}  // namespace
