// Number and REAL text (dbg/numformat.h). Reals are written digit by digit with the views' real
// arithmetic so that every real kind of the target is shown the same way.
#include "dbg/numformat.h"

#include <cstring>
#include <string>

#include "realconv.h"

namespace NumFormat {
namespace {
// Formats integers, reals, addresses and raw bytes of the debugged program into a caller's buffer
// whose last index is `high`. The calls build a string and pass it to NfPut, which cuts it to fit.
// Six-byte, ten-byte and four-byte reals are converted to double and share RealToText, which
// scales by these tables. NfEnsure fills both tables on first use, so Init need not run
// beforehand.
double nf_powers[9];   // 10^(2^i)
double nf_round[15];   // 0.5 * 10^-i

// `high` is the last index, not the size: with high = 3, "ABCD" fills the buffer and gets no
// terminating zero, while "ABC" gets one. A negative `high` writes nothing.
void NfPut(const std::string& s, int high, char* dest) {
  if (!dest || high < 0) return;
  size_t n = std::min<size_t>(s.size(), size_t(high) + 1);
  memcpy(dest, s.data(), n);
  if (n <= size_t(high)) dest[n] = 0;
}
std::string NfDigits(uint64_t v, int base, int minDigits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v % uint64_t(base)]);
    v /= uint64_t(base);
  } while (v);
  while (static_cast<int>(s.size()) < minDigits) s.insert(s.begin(), '0');
  return s;
}
std::string NfBinary8(uint8_t v) {
  std::string s;
  for (int i = 7; i >= 0; --i) s += (v >> i) & 1 ? '1' : '0';
  return s;
}
void NfEnsure() {
  if (nf_powers[0] == 0) Init();
}
}  // namespace

void Init() {
  double p = 10.0;
  for (int i = 0; i < 9; ++i) {
    nf_powers[i] = p;
    p = p * p;
  }
  double r = 0.5;
  for (int i = 0; i < 15; ++i) {
    nf_round[i] = r;
    r /= 10.0;
  }
}

void PowerOfTen(int16_t n, double* out) {
  NfEnsure();
  double x = 1.0;
  int m = n > 0 ? n : -int(n);
  // Each set bit of the exponent picks one table entry: 5 is binary 101, so 10^1 and 10^4 are
  // combined. Nine entries cover magnitudes up to 511.
  for (int i = 0; i < 9 && m; ++i, m >>= 1) {
    if (m & 1) x = RealConv::Arith(n > 0 ? 2 : 5, x, nf_powers[i]);
  }
  *out = x;
}

void RealToText(const double* px, int n, int high, char* dest) {
  NfEnsure();
  uint64_t bits;
  memcpy(&bits, px, 8);
  int w = n > 10 ? n : 10;
  // Eight columns are kept for sign, leading digit, point, E, exponent sign and three exponent
  // digits. The rest are decimals, at most 14 because nf_round ends there; width 10 gives 2.
  int f = w - 8 < 14 ? w - 8 : 14;
  int e = int((bits >> 52) & 0x7FF);
  uint64_t mant = bits & ((uint64_t(1) << 52) - 1);
  // Infinities, NaNs and denormals are refused; zero has an empty mantissa and goes on.
  if (e == 0x7FF || (e == 0 && mant != 0)) {
    NfPut("not a REAL", high, dest);
    return;
  }
  std::string text(size_t(w - f - 8), ' ');
  bool neg = bits >> 63;
  bits &= ~(uint64_t(1) << 63);
  double x;
  memcpy(&x, &bits, 8);
  bool positive = true;
  int d = 0;
  if (bits != 0) {
    int k;
    if (e <= 1023) {
      positive = false;
      k = 1023 - e;
    } else {
      k = e - 1023;
    }
    // 38.5/128 is slightly under log10(2), so the guess errs low and the check after scaling can
    // only raise it. For 1024, k = 10 gives 385 / 128 = 3 and x becomes 1.024.
    d = (k / 2 + k * 38) / 128;
    double p;
    PowerOfTen(int16_t(d), &p);
    if (!positive) {
      x = RealConv::Arith(2, x, p);
      if (RealConv::Relop(x, 4, 1.0)) {
        x = RealConv::Arith(2, x, 10.0);
        ++d;
      }
    } else {
      x = RealConv::Arith(5, x, p);
      if (RealConv::Relop(x, 1, 10.0)) {
        x = RealConv::Arith(5, x, 10.0);
        ++d;
      }
    }
  }
  // Later digits are cut, not rounded, so half of the last shown place is added first. With two
  // decimals 9.996 becomes 10.001, is divided once more and prints as 1.00E+01. Under a negative
  // exponent the same carry lowers its magnitude.
  x = RealConv::Arith(0, x, nf_round[f]);
  if (RealConv::Relop(x, 1, 10.0)) {
    x = RealConv::Arith(5, x, 10.0);
    d += positive ? 1 : -1;
  }
  if (neg) text += '-';
  int digit = int(x);
  text += char('0' + digit);
  x = RealConv::Arith(1, x, double(digit));
  text += '.';
  // Decimals come in groups of up to four, six of them as 4 + 2. Zero padding keeps a group of
  // 0.0312 as 0312, not 312.
  for (int rem = f; rem > 0;) {
    int g = rem < 4 ? rem : 4;
    double p;
    PowerOfTen(int16_t(g), &p);
    x = RealConv::Arith(2, x, p);
    uint64_t v = uint64_t(x);
    text += NfDigits(v, 10, g);
    x = RealConv::Arith(1, x, double(v));
    rem -= g;
  }
  text += 'E';
  text += positive ? '+' : '-';
  int ad = d < 0 ? -d : d;
  text += NfDigits(uint64_t(ad), 10, ad > 99 ? 3 : 2);
  NfPut(text, high, dest);
}

void PascalRealToText(const uint8_t six[6], int n, int high, char* dest) {
  double x = RealConv::PascalToDouble(six);
  RealToText(&x, n, high, dest);
}
void LongRealToText(const uint8_t ten[10], int n, int high, char* dest) {
  double x = RealConv::ExtendedToDouble(ten);
  RealToText(&x, n, high, dest);
}

void IntToText(const int32_t* value, int high, char* dest) {
  int32_t v = *value;
  // Negating this value would overflow int32_t, so its text is spelled out.
  if (v == INT32_MIN) {
    NfPut("-2147483648", high, dest);
    return;
  }
  std::string s;
  uint32_t m = v < 0 ? uint32_t(-v) : uint32_t(v);
  // Digits come lowest first and the sign last: -120 is collected as 021- and then reversed.
  do {
    s += char('0' + m % 10);
    m /= 10;
  } while (m);
  if (v < 0) s += '-';
  std::string r(s.rbegin(), s.rend());
  NfPut(r, high, dest);
}

void CardToText(const uint16_t words[2], int high, char* dest) {
  NfPut(NfDigits(uint32_t(words[0]) | uint32_t(words[1]) << 16, 10, 1), high, dest);
}

void ByteToText(int kind, bool marker, uint8_t value, int high, char* dest) {
  std::string s;
  switch (kind) {
    case 0: s = NfBinary8(value); break;
    case 1:
      if (value >= 32 && value <= 126)
        s = std::string("'") + char(value) + "'";
      else
        s = marker ? "'\\" + NfDigits(value, 8, 1) + "'" : NfDigits(value, 8, 1);
      break;
    case 2: s = NfDigits(value, 16, 2); break;
    // Values above 0x7F are negative in two's complement: 0xFF gives 256 - 255, shown as -1.
    case 4: s = value > 0x7F ? "-" + NfDigits(256 - value, 10, 1) : NfDigits(value, 10, 1); break;
    case 5: s = NfDigits(value, 10, 1); break;
    default: return;
  }
  NfPut(s, high, dest);
}

void WordToText(int kind, bool, uint16_t value, int high, char* dest) {
  std::string s;
  switch (kind) {
    case 0: s = NfBinary8(uint8_t(value >> 8)) + " " + NfBinary8(uint8_t(value)); break;
    case 2: s = NfDigits(value, 16, 4); break;
    case 4: s = value > 0x7FFF ? "-" + NfDigits(65536u - value, 10, 1) : NfDigits(value, 10, 1); break;
    case 5: s = NfDigits(value, 10, 1); break;
    default: return;
  }
  NfPut(s, high, dest);
}

void LongToText(int kind, bool, const uint8_t* four, int width, int high, char* dest) {
  uint32_t v = uint32_t(four[0]) | uint32_t(four[1]) << 8 | uint32_t(four[2]) << 16 | uint32_t(four[3]) << 24;
  char buf[64] = {};
  switch (kind) {
    case 2:
      // Only a width of 8 shows all 32 bits; otherwise the low 16 appear as four digits.
      NfPut(width == 8 ? NfDigits(v, 16, 8) : NfDigits(v & 0xFFFF, 16, 4), 63, buf);
      break;
    case 4: {
      int32_t s = int32_t(v);
      IntToText(&s, 63, buf);
      break;
    }
    case 5: {
      uint16_t w[2] = {uint16_t(v), uint16_t(v >> 16)};
      CardToText(w, 63, buf);
      break;
    }
    case 6: {
      double x = RealConv::FloatToDouble(four);
      RealToText(&x, width, 63, buf);
      break;
    }
    default:
      return;
  }
  std::string s = buf;
  if (static_cast<int>(s.size()) < width) s.insert(0, size_t(width) - s.size(), ' ');
  NfPut(s, high, dest);
}

void AddrToText(bool marker, dbg::TargetAddrRec a, int high, char* dest) {
  if (marker && TargetArith::IsNil(a)) {
    NfPut("NIL", high, dest);
    return;
  }
  std::string s = a.tag == dbg::AddrSegmented ? NfDigits(a.segment, 16, 4) + ":" + NfDigits(a.offset & 0xFFFF, 16, 4)
                                              : NfDigits(a.offset, 16, 8);
  if (marker) s += 'h';
  NfPut(s, high, dest);
}

uint16_t Min16(uint16_t a, uint16_t b) { return a < b ? a : b; }
uint16_t Max16(uint16_t a, uint16_t b) { return a > b ? a : b; }
void Release() {}
}  // namespace NumFormat
