// The expression text reader and the REAL literal accumulator (exprtext.h). All REAL8 arithmetic
// goes through the debugger's real routines.
#include "exprtext.h"

#include <cstring>

#include "realconv.h"

namespace ExprText {
namespace {
// Reads an expression one character at a time and builds REAL literals digit by digit, each on one
// set of static state, so a new Start or Reset discards what the last one held. Start copies the
// text and loads the first character; Next then advances until it reports the end of text. The
// literal side needs Reset, the digits, a '.' even when the literal has none, the exponent
// characters and then Finish, the order Convert follows.
State et_state;
}

State& Reader() { return et_state; }

// high is the highest index to read, so -1 gives an empty text; the copy also stops at a zero
// byte, and a null text counts as empty.
void Start(int high, const char* text) {
  Stop();
  State& s = et_state;
  s.atEnd = false;
  s.hasPending = false;
  s.position = 0;
  s.tokenStart = 0;
  s.nameLength = 0;
  s.name = new char[128];
  size_t n = 0;
  while (text && int(n) <= high && text[n]) ++n;
  s.text = new char[n + 1];
  memcpy(s.text, text ? text : "", n);
  s.text[n] = 0;
  s.current = s.upper = s.previous = 0;
  Next();
}

void Stop() {
  delete[] et_state.name;
  delete[] et_state.text;
  et_state.name = nullptr;
  et_state.text = nullptr;
}

void Next() {
  State& s = et_state;
  s.previous = s.current;
  s.tokenStart = s.position;
  // Once the terminator was read, position is past it, so further calls must repeat the end mark
  // instead of reading text.
  if (s.atEnd || !s.text) {
    s.current = kEndOfText;
    s.atEnd = true;
    return;
  }
  if (s.hasPending) {
    s.current = s.pending;
    s.hasPending = false;
    return;
  }
  char ch = s.text[s.position];
  s.position = uint16_t(s.position + 1);
  s.upper = (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
  if (ch == 0) {
    s.current = kEndOfText;
    s.atEnd = true;
  } else if (uint8_t(ch) < 32 && ch != 9) {
    s.current = kControl;
  } else {
    s.current = ch;
  }
}

void AppendName(char ch) {
  if (et_state.name && et_state.nameLength < 128) et_state.name[et_state.nameLength++] = ch;
}

void PutBack(char ch) {
  et_state.pending = ch;
  et_state.hasPending = true;
}
}  // namespace ExprText

namespace RealLit {
namespace {
char rl_digits[16];
uint16_t rl_n = 0;
bool rl_point = false;
double rl_v = 0;
int16_t rl_e = 0;
double rl_scale = 1.0;
uint16_t rl_exp = 0;
bool rl_minus = false;
bool rl_expValid = true;
bool rl_constantsReady = false;
double rl_largest = 0, rl_smallest = 0;

void RlClear() {
  rl_n = 0;
  rl_point = false;
  rl_v = 0.0;
  rl_e = 0;
  rl_exp = 0;
  rl_minus = false;
  rl_expValid = true;
  rl_scale = 1.0;
}
double RlMulAdd(double v, int digit) {
  double t;
  RealConv::Arith(2, v, 10.0, &t);
  RealConv::Arith(0, t, double(digit), &t);
  return t;
}
}  // namespace

void Reset() {
  if (!rl_constantsReady) {
    // Set before FromDigits, which calls Reset itself and would otherwise recurse without end.
    rl_constantsReady = true;
    rl_largest = FromDigits("17976931348623100");
    rl_smallest = FromDigits("22250738585072013");
  }
  RlClear();
}

void AddDigit(char ch) {
  if (ch == '.') {
    rl_point = true;
    rl_v = 0.0;
    for (uint16_t i = 0; i < rl_n && i < 16; ++i) rl_v = RlMulAdd(rl_v, rl_digits[i] - '0');
    return;
  }
  // Leading zeros take no digit slot; after the point each lowers the exponent: 0.000125 ends with
  // value 125, rl_n 3 and rl_e -6.
  if (ch == '0' && rl_n == 0) {
    if (rl_point) rl_e = int16_t(rl_e - 1);
    return;
  }
  int d = ch - '0';
  if (rl_n < 16) {
    if (rl_point) {
      rl_v = RlMulAdd(rl_v, d);
      rl_e = int16_t(rl_e - 1);
    } else {
      rl_digits[rl_n] = ch;
    }
    rl_n = uint16_t(rl_n + 1);
  } else if (rl_point) {
    RealConv::Arith(5, rl_scale, 10.0, &rl_scale);
    double t;
    RealConv::Arith(2, double(d), rl_scale, &t);
    RealConv::Arith(0, rl_v, t, &rl_v);
  } else {
    rl_e = int16_t(rl_e + 1);
  }
}

void AddExponentChar(char ch) {
  if (ch == '-') {
    rl_minus = true;
    return;
  }
  if (rl_exp >= 1000)
    rl_expValid = false;
  else
    rl_exp = uint16_t(rl_exp * 10 + (ch - '0'));
}

void Pow10(int n, double* out) {
  double r = 1.0, p = 10.0;
  for (;;) {
    if (n & 1) RealConv::Arith(2, r, p, &r);
    n /= 2;
    // Leaves before squaring p again, which for n of 256 or more would overflow at 10^512.
    if (n == 0) break;
    RealConv::Arith(2, p, p, &p);
  }
  *out = r;
}

void Finish(double* out, bool* rangeError) {
  bool err = false;
  double v = rl_v;
  if (!rl_expValid) {
    err = rl_n > 0;
    v = 0.0;
  } else {
    int e = rl_minus ? rl_e - rl_exp : rl_e + rl_exp;
    int n = rl_n;
    // m is the decimal magnitude: 1.5e3 has n 2 and e 2, so m is 4, as in 1500.
    int m = n + e;
    if (m > 309) {
      err = true;
    } else if (m == 309 || m == -307) {
      // At the edge magnitudes the value is widened to 16 digits to compare it with the 16-digit
      // limits: 1.8e308 becomes 1800000000000000.
      while (n < 16) {
        RealConv::Arith(2, v, 10.0, &v);
        ++n;
        --e;
      }
      if (m == 309) err = RealConv::Compare(v, 1, rl_largest);
      else err = RealConv::Compare(v, 3, rl_smallest);
    } else if (m < -307) {
      err = true;
    }
    if (err) e = 0;
    double p;
    if (e > 0) {
      Pow10(e, &p);
      RealConv::Arith(2, v, p, &v);
    } else if (e < 0) {
      // 10^323 exceeds a double, so an exponent such as -323 is divided out in two steps, 10^16
      // and then 10^307.
      if (e < -307) {
        Pow10(-307 - e, &p);
        RealConv::Arith(5, v, p, &v);
        e = -307;
      }
      Pow10(-e, &p);
      RealConv::Arith(5, v, p, &v);
    }
  }
  if (err) v = 0.0;
  *out = v;
  *rangeError = err;
}

double FromDigits(const char* text) {
  Reset();
  for (int i = 0; i < 20 && text[i]; ++i) AddDigit(text[i]);
  AddDigit('.');
  return rl_v;
}

bool Convert(const char* text, double* out) {
  Reset();
  const char* p = text;
  bool point = false;
  for (; *p >= '0' && *p <= '9'; ++p) AddDigit(*p);
  if (*p == '.') {
    point = true;
    AddDigit('.');
    ++p;
    for (; *p >= '0' && *p <= '9'; ++p) AddDigit(*p);
  }
  if (!point) AddDigit('.');
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+') ++p;
    else if (*p == '-') AddExponentChar(*p++);
    for (; *p >= '0' && *p <= '9'; ++p) AddExponentChar(*p);
  }
  bool err = false;
  Finish(out, &err);
  return !err;
}
}  // namespace RealLit
