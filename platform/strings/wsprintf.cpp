// wsprintfA / wvsprintfA: the platform's own small formatter (rules in pf/strings.h).
#include <climits>
#include <cstring>

#include "pfi/codepage.h"

namespace {

// Output bounded to PF_WSPRINTF_LIMIT - 1 characters; the null is added at the end.
class Sink {
 public:
  // The sink does not own the buffer and is not told its size: the caller must provide
  // PF_WSPRINTF_LIMIT bytes if the output can grow that long.
  explicit Sink(char* out) : out_(out) {}
  // A character that no longer fits is dropped. Most callers ignore the result and leave the
  // cutting to this check.
  bool put(char c) {
    if (n_ >= kMax) return false;
    out_[n_++] = c;
    return true;
  }
  // Stops at the first refused character, so a huge width costs no more than the room left. A
  // count of zero or less writes nothing.
  void fill(char c, int count) {
    for (int i = 0; i < count && put(c); ++i) {
    }
  }
  bool full() const { return n_ >= kMax; }
  // n_ never exceeds kMax, so the null has a place even when the output was cut. The answer leaves
  // the null out.
  int finish() {
    out_[n_] = '\0';
    return n_;
  }

 private:
  static constexpr int kMax = PF_WSPRINTF_LIMIT - 1;
  char* out_;
  int n_ = 0;
};

// What stands between '%' and the type character, built anew for each conversion. Precision needs
// -1 for "none" because 0 has a meaning: "%.0s" prints nothing.
struct Spec {
  bool left = false;
  bool zero = false;
  bool alt = false;
  int width = 0;
  int precision = -1;  // none
  char size = 0;       // 'h', 'l' or 0
};

char WideToAnsi(WCHAR w) {
  int b = pf::UnicodeToAnsi(w);
  return static_cast<char>(b < 0 ? '?' : b);
}

// Pads with spaces only; the zero flag is for numbers. The length is passed in, so a %c of value 0
// is written like any other character.
void PutPadded(Sink& out, const Spec& spec, const char* text, int len) {
  int pad = spec.width > len ? spec.width - len : 0;
  if (!spec.left) out.fill(' ', pad);
  for (int i = 0; i < len; ++i) out.put(text[i]);
  if (spec.left) out.fill(' ', pad);
}

void PutNarrowString(Sink& out, const Spec& spec, const char* s) {
  if (!s) s = "(null)";
  int len = 0;
  while (s[len] && (spec.precision < 0 || len < spec.precision) && len < PF_WSPRINTF_LIMIT) ++len;
  PutPadded(out, spec, s, len);
}

void PutWideString(Sink& out, const Spec& spec, const WCHAR* w) {
  char buf[PF_WSPRINTF_LIMIT];
  int len = 0;
  if (!w) {
    PutNarrowString(out, spec, nullptr);
    return;
  }
  // The limit on len also keeps buf in bounds. Precision counts UTF-16 units, and each gives
  // exactly one byte.
  while (w[len] && (spec.precision < 0 || len < spec.precision) && len < PF_WSPRINTF_LIMIT) {
    buf[len] = WideToAnsi(w[len]);
    ++len;
  }
  PutPadded(out, spec, buf, len);
}

// Writes in the order spaces, sign, prefix, zeros, digits, spaces. For "%6.3d" with -7 there is
// one digit, so zeros is 2, len is 1 + 2 + 1 = 4 and pad is 2, which gives "  -007".
void PutNumber(Sink& out, const Spec& spec, uint64_t magnitude, bool negative, unsigned base, bool upper,
               const char* prefix) {
  char digits[32];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits come out lowest first and are written backwards below. The loop body runs at least
  // once, so zero prints "0"; a 64-bit value needs at most 20 digits in base 10.
  do {
    digits[n++] = set[magnitude % base];
    magnitude /= base;
  } while (magnitude);
  const int precision = spec.precision > 0 ? (spec.precision < PF_WSPRINTF_LIMIT ? spec.precision : PF_WSPRINTF_LIMIT) : 0;
  const int zeros = precision > n ? precision - n : 0;
  const int prefixLen = static_cast<int>(std::strlen(prefix)) + (negative ? 1 : 0);
  const int len = prefixLen + zeros + n;
  int pad = spec.width > len ? spec.width - len : 0;
  // Left alignment or a given precision switches the zero flag off, and the padding becomes
  // spaces.
  const bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
  if (!spec.left && !zeroPad) out.fill(' ', pad);
  if (negative) out.put('-');
  for (const char* p = prefix; *p; ++p) out.put(*p);
  // Zero padding goes after sign and prefix: "%05d" with -42 gives "-0042", and "%#08x" with 255
  // gives "0x0000ff".
  if (zeroPad) out.fill('0', pad);
  out.fill('0', zeros);
  while (n > 0) out.put(digits[--n]);
  if (spec.left) out.fill(' ', pad);
}

// Moves the caller's pointer past the digits. Without digits the answer is 0, so a bare '.' means
// precision 0.
int ReadDecimal(const char*& f) {
  int v = 0;
  while (*f >= '0' && *f <= '9') {
    if (v < INT_MAX / 10) v = v * 10 + (*f - '0');  // saturates; output is bounded anyway
    ++f;
  }
  return v;
}

int Format(char* outBuf, const char* f, va_list ap) {
  Sink out(outBuf);
  // Once the sink is full the rest of the format is not read and its arguments are not fetched.
  while (*f && !out.full()) {
    if (*f != '%') {
      out.put(*f++);
      continue;
    }
    ++f;
    Spec spec;
    // Flags may come in any order and repeat. A leading '0' is taken here as a flag, so the width
    // starts at the first other digit.
    for (;; ++f) {
      if (*f == '-') spec.left = true;
      else if (*f == '0') spec.zero = true;
      else if (*f == '#') spec.alt = true;
      else break;
    }
    spec.width = ReadDecimal(f);
    if (*f == '.') {
      ++f;
      spec.precision = ReadDecimal(f);
    }
    if (*f == 'h' || *f == 'l' || *f == 'w') {
      // 'w' is treated as 'l'.
      spec.size = *f == 'h' ? 'h' : 'l';
      ++f;
    }
    const char type = *f;
    // The format ended inside a conversion; stopping here keeps the pointer from moving past the
    // null.
    if (!type) break;
    ++f;
    switch (type) {
      case 'c':
      case 'C': {
        // Lower-case types are narrow unless marked 'l', upper-case ones wide unless marked 'h'.
        const bool wide = type == 'C' ? spec.size != 'h' : spec.size == 'l';
        // A character passed through "..." arrives as an int, so it must be fetched as one.
        const int v = va_arg(ap, int);
        const char c = wide ? WideToAnsi(static_cast<WCHAR>(v)) : static_cast<char>(v);
        PutPadded(out, spec, &c, 1);
        break;
      }
      case 's':
      case 'S': {
        const bool wide = type == 'S' ? spec.size != 'h' : spec.size == 'l';
        if (wide) {
          PutWideString(out, spec, va_arg(ap, const WCHAR*));
        } else {
          PutNarrowString(out, spec, va_arg(ap, const char*));
        }
        break;
      }
      case 'd':
      case 'i': {
        int32_t v = va_arg(ap, int32_t);
        if (spec.size == 'h') v = static_cast<int16_t>(v);
        const bool negative = v < 0;
        // Widened to 64 bits before the sign is changed, because the magnitude of INT32_MIN,
        // 2147483648, does not fit in an int32_t.
        const uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
        PutNumber(out, spec, magnitude, negative, 10, false, "");
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        uint32_t v = va_arg(ap, uint32_t);
        if (spec.size == 'h') v = static_cast<uint16_t>(v);
        const char* prefix = "";
        if (spec.alt && v != 0 && type != 'u') prefix = type == 'x' ? "0x" : "0X";
        PutNumber(out, spec, v, false, type == 'u' ? 10 : 16, type == 'X', prefix);
        break;
      }
      case 'p': {
        Spec ptr = spec;
        // Replaces any precision given, so a pointer has its full width: 16 digits where pointers
        // are 8 bytes.
        ptr.precision = static_cast<int>(2 * sizeof(void*));
        PutNumber(out, ptr, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false, 16, true, "");
        break;
      }
      default:
        // Not a conversion of this formatter: the character itself, no argument taken.
        out.put(type);
        break;
    }
  }
  return out.finish();
}

}  // namespace

PF_BEGIN_C

int WINAPI wvsprintfA(LPSTR out, LPCSTR fmt, va_list ap) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!fmt) {
    *out = '\0';
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  va_list copy;
  // Format uses up the copy, so the caller's list is left where it was.
  va_copy(copy, ap);
  int n = Format(out, fmt, copy);
  va_end(copy);
  return n;
}

int WINAPIV wsprintfA(LPSTR out, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(out, fmt, ap);
  va_end(ap);
  return n;
}

PF_END_C
