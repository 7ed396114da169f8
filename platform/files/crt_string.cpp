// The C runtime's string extras: case-insensitive compares, case changes, reversal, copies and
// number texts. Letters follow Windows-1252, like the rest of the layer.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pfi/paths.h"

namespace {

unsigned char Lower(unsigned char c) {
  unsigned char u = pf::AnsiToUpperChar(c);
  if (u != c) return c;  // already lower case (or not a letter)
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  if (c == 0x8A) return 0x9A;
  if (c == 0x8C) return 0x9C;
  if (c == 0x8E) return 0x9E;
  if (c == 0x9F) return 0xFF;
  return c;
}

// Compares after folding to lower case, as the platform's runtime does ('_' sorts after letters).
int CompareFolded(const unsigned char* a, const unsigned char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    int ca = Lower(a[i]);
    int cb = Lower(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

char* NumberText(unsigned long long magnitude, bool negative, char* buffer, int radix) {
  if (!buffer) return nullptr;
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    errno = EINVAL;
    return buffer;
  }
  char tmp[72];
  int n = 0;
  do {
    int d = static_cast<int>(magnitude % static_cast<unsigned>(radix));
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    magnitude /= static_cast<unsigned>(radix);
  } while (magnitude);
  char* p = buffer;
  if (negative) *p++ = '-';
  while (n) *p++ = tmp[--n];
  *p = '\0';
  return buffer;
}

}  // namespace

extern "C" {

int _stricmp(const char* a, const char* b) {
  if (!a || !b) {
    errno = EINVAL;
    return 0x7FFFFFFF;
  }
  return CompareFolded(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b), SIZE_MAX);
}

int _strnicmp(const char* a, const char* b, size_t count) {
  if (count == 0) return 0;
  if (!a || !b) {
    errno = EINVAL;
    return 0x7FFFFFFF;
  }
  return CompareFolded(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b), count);
}

int _strcmpi(const char* a, const char* b) { return _stricmp(a, b); }

int _memicmp(const void* a, const void* b, size_t count) {
  if (count == 0) return 0;
  if (!a || !b) {
    errno = EINVAL;
    return 0x7FFFFFFF;
  }
  auto* x = static_cast<const unsigned char*>(a);
  auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < count; ++i) {
    int ca = Lower(x[i]);
    int cb = Lower(y[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

char* _strupr(char* s) {
  if (!s) return nullptr;
  for (char* p = s; *p; ++p) *p = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(*p)));
  return s;
}

char* _strlwr(char* s) {
  if (!s) return nullptr;
  for (char* p = s; *p; ++p) *p = static_cast<char>(Lower(static_cast<unsigned char>(*p)));
  return s;
}

char* _strrev(char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  for (size_t i = 0; i < n / 2; ++i) std::swap(s[i], s[n - 1 - i]);
  return s;
}

char* _strdup(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  char* p = static_cast<char*>(std::malloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}

// Only radix 10 writes a minus sign; other radixes show the value's 32-bit two's complement.
char* _itoa(int value, char* buffer, int radix) {
  if (radix == 10 && value < 0) return NumberText(0ull - static_cast<unsigned long long>(static_cast<long long>(value)), true, buffer, radix);
  return NumberText(static_cast<uint32_t>(value), false, buffer, radix);
}

// The platform's long is 32 bits: values are taken as 32-bit.
char* _ltoa(long value, char* buffer, int radix) { return _itoa(static_cast<int>(value), buffer, radix); }

char* _ultoa(unsigned long value, char* buffer, int radix) {
  return NumberText(static_cast<uint32_t>(value), false, buffer, radix);
}

}  // extern "C"
