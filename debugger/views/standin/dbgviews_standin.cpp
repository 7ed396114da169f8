// Stand-in for the debugger views' tables, real conversions and window set-ups (dbgviews_standin.h).
// The command-name table holds the entries whose texts are known so far; the others are empty.
#include "dbgviews_standin.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace DbgText {
namespace {
struct DvEntry {
  int n;
  const char* text;
};
const DvEntry kDvNames[] = {
    {82, "BSsource, entry "},
    {83, "BSassembly, entry "},
    {84, "BBclear breakpoint, entry "},
    {85, "BBclear all breakpoints"},
    {112, "-- address: "},
    {113, "-- error: "},
    {114, "-- note: "},
    {144, "BBset breakpoint at "},
    {145, "BBset breakpoint, IO port "},
    {146, "BBset breakpoint, INT "},
    {181, "BBenable breakpoint, entry "},
    {182, "BBdisable breakpoint, entry "},
    {183, "BBset quick breakpoint at "},
};
}  // namespace

void GetCommandName(int n, int high, char* dest) {
  if (!dest || high < 0) return;
  const char* text = "";
  for (const auto& e : kDvNames)
    if (e.n == n) text = e.text;
  size_t len = std::min<size_t>(strlen(text), std::min<size_t>(30, size_t(high) + 1));
  memcpy(dest, text, len);
  if (len <= size_t(high)) dest[len] = 0;
}
}  // namespace DbgText

namespace RealConv {
double FloatToDouble(const uint8_t four[4]) {
  uint32_t bits = uint32_t(four[0]) | uint32_t(four[1]) << 8 | uint32_t(four[2]) << 16 | uint32_t(four[3]) << 24;
  float f;
  memcpy(&f, &bits, 4);
  return double(f);
}
double ExtendedToDouble(const uint8_t ten[10]) {
  uint64_t mant = 0;
  for (int i = 7; i >= 0; --i) mant = mant << 8 | ten[i];
  int exp = (ten[9] & 0x7F) << 8 | ten[8];
  bool neg = ten[9] & 0x80;
  double v;
  if (exp == 0 && mant == 0)
    v = 0.0;
  else if (exp == 0x7FFF)
    v = (mant << 1) ? NAN : INFINITY;
  else
    v = std::ldexp(double(mant), exp - 16383 - 63);
  return neg ? -v : v;
}
double PascalToDouble(const uint8_t six[6]) {
  // Exponent byte first (bias 129), then 39 bits of mantissa with the sign in the top bit.
  if (six[0] == 0) return 0.0;
  uint64_t mant = 0;
  for (int i = 5; i >= 1; --i) mant = mant << 8 | six[i];
  bool neg = mant & (uint64_t(1) << 39);
  mant = (mant & ((uint64_t(1) << 39) - 1)) | (uint64_t(1) << 39);
  double v = std::ldexp(double(mant), int(six[0]) - 129 - 39);
  return neg ? -v : v;
}
double Arith(int op, double a, double b) {
  switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    case 5: return a / b;
    default: return a;
  }
}
bool Relop(double a, int op, double b) {
  switch (op) {
    case 0: return a > b;
    case 1: return a >= b;
    case 2: return a == b;
    case 3: return a <= b;
    case 4: return a < b;
    case 5: return a != b;
    default: return false;
  }
}
}  // namespace RealConv

namespace CallWin { void Setup(void*) {} }
namespace DataWin { void Setup(void*) {} }
namespace WatchWin { void Setup(void*) {} }
namespace ModWin { void Setup(void*) {} }
namespace AsmWin { void Setup(void*) {} }
namespace ProcWin { void Setup(void*) {} }
namespace MemWin { void Setup(void*) {} }
namespace ThreadWin { void Setup(void*) {} }
namespace SrcWin { void Setup(void*) {} }
namespace TraceWin { void Setup(void*) {} }
namespace RegWin { void Setup(void*) {} }
