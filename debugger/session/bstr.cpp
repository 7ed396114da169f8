// Bounded strings and the small text helpers (dbg/bstr.h).
#include "dbg/bstr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace BoundedStr {

void Init() {}

// The bounds in this namespace are highest indexes, not sizes: high 3 means a buffer of four
// characters, and a text may fill all four with no NUL. A null text has length 0.
uint16_t Length(uint16_t high, const char* text) {
  if (!text) return 0;
  // The index is 32 bits wide, because a 16-bit one could never exceed a high of 0xFFFF and the
  // loop would not end on a text without a NUL.
  for (uint32_t i = 0; i <= high; ++i)
    if (text[i] == 0) return uint16_t(i);
  return uint16_t(uint32_t(high) + 1);
}

// Copies until the source's bound, its NUL or destHigh is reached, and always terminates, so at
// most destHigh characters fit: "ABCDEFG" into destHigh 3 gives "ABC" and returns 3. A null source
// gives an empty text.
uint16_t Assign(uint16_t srcHigh, const char* src, uint16_t destHigh, char* dest) {
  uint16_t n = 0;
  if (src)
    while (n <= srcHigh && src[n] != 0 && n < destHigh) dest[n] = src[n], ++n;
  dest[n] = 0;
  return n;
}

// Sizes here are byte counts and a NUL has no meaning. The areas may overlap, and a destination
// longer than the source is filled up with zeros.
void AssignFixed(void* dest, uint32_t destSize, const void* src, uint32_t srcSize) {
  uint32_t n = std::min(destSize, srcSize);
  memmove(dest, src, n);
  if (srcSize < destSize) memset(static_cast<char*>(dest) + n, 0, destSize - n);
}

int Compare(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b) {
  uint16_t la = Length(aHigh, a), lb = Length(bHigh, b);
  uint16_t n = std::min(la, lb);
  for (uint16_t i = 0; i < n; ++i) {
    // Bytes compare unsigned, so 0xE9 sorts after 'z' even where char is signed.
    uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "AB" before "ABC".
  return la == lb ? 0 : la < lb ? -1 : 1;
}

void Concat(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b, uint16_t destHigh, char* dest) {
  // Private copies first: the destination may be a or b.
  std::string x(a ? a : "", Length(aHigh, a)), y(b ? b : "", Length(bHigh, b));
  std::string both = x + y;
  // At most destHigh characters are kept, which leaves the last index for the terminator.
  size_t n = std::min<size_t>(both.size(), destHigh);
  memcpy(dest, both.data(), n);
  dest[n] = 0;
}

// Unlike Assign, this may use the last index for a character: "CDE" fills a destination of
// destHigh 2 and gets no terminator. A start at or past the source's end gives an empty text.
void Copy(uint16_t srcHigh, const char* src, uint16_t start, uint16_t count, uint16_t destHigh, char* dest) {
  uint16_t len = Length(srcHigh, src);
  uint16_t n = 0;
  for (uint32_t i = start; i < uint32_t(start) + count && i < len && n <= destHigh; ++i) dest[n++] = src[i];
  if (n <= destHigh) dest[n] = 0;
}

void Delete(uint16_t high, char* text, uint16_t position, uint16_t count) {
  uint16_t len = Length(high, text);
  if (position >= len) return;
  // A count that reaches the end just cuts the text; the 32-bit sum keeps a large count from
  // wrapping round.
  if (uint32_t(position) + count >= len) {
    text[position] = 0;
    return;
  }
  // Closes the gap with an overlapping move: "ABCDE" with position 1 and count 2 moves "DE" to
  // index 1, and the NUL then goes to index 3.
  memmove(text + position, text + position + count, size_t(len - position - count));
  uint16_t end = uint16_t(len - count);
  // When count is 0 and the text fills the buffer, end is high + 1 and no terminator may be
  // written.
  if (end <= high) text[end] = 0;
}

void Insert(uint16_t srcHigh, const char* src, uint16_t destHigh, char* dest, uint16_t position) {
  uint16_t dlen = Length(destHigh, dest);
  // An empty destination goes through Assign, which reserves room for the NUL: "WXYZ" into four
  // bytes becomes "WXY", while the general path below may fill all four.
  if (dlen == 0) {
    Assign(srcHigh, src, destHigh, dest);
    return;
  }
  std::string d(dest, dlen), s(src ? src : "", Length(srcHigh, src));
  // A position past the end appends.
  if (position > dlen) position = dlen;
  std::string out = d.substr(0, position) + s + d.substr(position);
  size_t n = std::min<size_t>(out.size(), size_t(destHigh) + 1);
  memcpy(dest, out.data(), n);
  if (n <= destHigh) dest[n] = 0;
}

// Returns textHigh + 1 when nothing matches, an index no match can have: 10 for textHigh 9. An
// empty pattern matches at 0.
uint16_t Pos(uint16_t patHigh, const char* pattern, uint16_t textHigh, const char* text) {
  uint16_t lp = Length(patHigh, pattern), lt = Length(textHigh, text);
  uint16_t none = uint16_t(textHigh + 1);
  if (lt < lp) return none;
  for (uint32_t i = 0; i + lp <= lt; ++i)
    if (memcmp(text + i, pattern, lp) == 0) return uint16_t(i);
  return none;
}

}  // namespace BoundedStr

namespace Util {

uint16_t StrLength(const char* text, uint16_t high) { return BoundedStr::Length(high, text); }
// These forms take each buffer before its bound and the destination first, the reverse of
// BoundedStr, so the arguments are swapped on the way through.
void StrConcat(char* dest, uint16_t destHigh, const char* a, uint16_t aHigh, const char* b, uint16_t bHigh) {
  BoundedStr::Concat(aHigh, a, bHigh, b, destHigh, dest);
}
void StrInsert(char* dest, uint16_t destHigh, const char* src, uint16_t srcHigh, uint16_t position) {
  BoundedStr::Insert(srcHigh, src, destHigh, dest, position);
}
uint16_t StrAssign(char* dest, uint16_t destHigh, const char* src, uint16_t srcHigh) {
  return BoundedStr::Assign(srcHigh, src, destHigh, dest);
}
void StrDelete(char* text, uint16_t high, uint16_t position, uint16_t count) {
  BoundedStr::Delete(high, text, position, count);
}

// Only a to z fold; accented bytes stay as they are, whatever the locale.
char UpCase(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

namespace {
bool BsEqual(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b, bool fold) {
  uint16_t la = BoundedStr::Length(aHigh, a), lb = BoundedStr::Length(bHigh, b);
  if (la != lb) return false;
  for (uint16_t i = 0; i < la; ++i) {
    char x = fold ? UpCase(a[i]) : a[i], y = fold ? UpCase(b[i]) : b[i];
    if (x != y) return false;
  }
  return true;
}
}  // namespace

bool StrEqual(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b) { return BsEqual(aHigh, a, bHigh, b, false); }
bool StrEqualNoCase(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b) {
  return BsEqual(aHigh, a, bHigh, b, true);
}

// The bound is tested first, so text is not read beyond high. The text must not be null.
bool AtEnd(uint16_t high, const char* text, uint32_t position) { return position > high || text[position] == 0; }

uint16_t Min(uint16_t a, uint16_t b) { return a < b ? a : b; }

bool WildMatch(uint16_t nameHigh, const char* name, uint16_t patHigh, const char* pattern) {
  uint32_t p = 0;
  for (; !AtEnd(patHigh, pattern, p); ++p) {
    // A star accepts the rest of the name, and the pattern after it is not looked at: "*X" matches
    // "KERNEL32". It is tested before the name's end so that "*" matches an empty name.
    if (pattern[p] == '*') return true;
    if (AtEnd(nameHigh, name, p)) return false;
    if (name[p] != pattern[p] && pattern[p] != '?') return false;
  }
  return AtEnd(nameHigh, name, p);
}

namespace {
void BsCardToText(uint16_t minDigits, uint8_t base, bool marker, uint16_t value, uint16_t high, char* dest,
                  bool zeros) {
  if (base < 2 || base > 16) base = 10;
  std::string digits;
  // The body runs at least once, so 0 gives "0" even with minDigits 0. Digits come lowest first
  // and are reversed later.
  do {
    digits.push_back("0123456789ABCDEF"[value % base]);
    value = uint16_t(value / base);
  } while (value);
  // Only base 10 without zeros pads with spaces; value 5 in three digits is "  5" in base 10 but
  // "005" in base 16.
  char pad = zeros || base != 10 ? '0' : ' ';
  while (digits.size() < minDigits) digits.push_back(pad);
  std::reverse(digits.begin(), digits.end());
  std::string out = digits;
  // Markers come on top of minDigits: 5 in three digits becomes "005h" in base 16.
  if (marker && base == 16) out += "h";
  if (marker && base == 8) out = "'\\" + digits + "'";
  // A short destination loses the end of the text, so 12345 with high 2 leaves "12".
  BoundedStr::Assign(uint16_t(std::min<size_t>(out.size(), 0xFFFF)), out.c_str(), high, dest);
}
}  // namespace

void CardToText(uint16_t minDigits, uint8_t base, bool marker, uint16_t value, uint16_t high, char* dest) {
  BsCardToText(minDigits, base, marker, value, high, dest, false);
}
void CardToTextZero(uint16_t minDigits, uint8_t base, bool marker, uint16_t value, uint16_t high, char* dest) {
  BsCardToText(minDigits, base, marker, value, high, dest, true);
}

void TextToCard(uint16_t high, const char* text, uint8_t base, uint16_t* out) {
  uint32_t v = 0;
  for (uint32_t i = 0; !AtEnd(high, text, i); ++i) {
    char c = text[i];
    // A character that is neither a digit nor a capital letter counts as digit 0 and does not end
    // the number: "1x2" in base 10 gives 102.
    uint32_t d = c >= '0' && c <= '9' ? uint32_t(c - '0') : c >= 'A' && c <= 'Z' ? uint32_t(c - 'A' + 10) : 0;
    if (d >= base) break;
    uint32_t next = v * base + d;
    // The digit that would overflow 16 bits ends the parse and the value so far stays: "70000"
    // gives 7000.
    if (next > 0xFFFF) break;
    v = next;
  }
  *out = uint16_t(v);
}

void AppendCard(uint16_t destHigh, char* dest, uint16_t srcHigh, const char* src, uint16_t value) {
  // The longest value, 65535, needs five digits and a NUL, so eight bytes are enough.
  char digits[8];
  CardToText(1, 10, false, value, 7, digits);
  BoundedStr::Concat(srcHigh, src, 7, digits, destHigh, dest);
}

void Done() {}

}  // namespace Util

namespace BitSet {

// Ranges include both ends, and bit 0 of byte 0 stands for lower. With lower 100, the number 115
// is bit 15, the top bit of byte 1.
void FromRanges(uint8_t* set, uint16_t bytes, uint32_t lower, uint16_t count, const Range* ranges) {
  memset(set, 0, bytes);
  for (uint16_t r = 0; r < count; ++r)
    for (uint64_t k = ranges[r].first; k <= ranges[r].second; ++k) {
      // Numbers below lower are skipped, since the unsigned subtraction would wrap.
      if (k < lower) continue;
      uint64_t bit = k - lower;
      if (bit / 8 < bytes) set[bit / 8] = uint8_t(set[bit / 8] | 1u << (bit % 8));
    }
}

// The count is capped at the list's length, so a larger one reads nothing past it. The low byte
// comes first, which makes number n bit n: {12, 12} gives 0x1000.
void Make16(uint16_t* result, uint16_t count, std::initializer_list<Range> ranges) {
  std::vector<Range> r(ranges);
  uint8_t b[2];
  FromRanges(b, 2, 0, uint16_t(std::min<size_t>(count, r.size())), r.data());
  *result = uint16_t(b[0] | b[1] << 8);
}

// Works like Make16 for 0 to 31. The top byte is widened to unsigned before its shift, because
// shifting it as an int could reach the sign bit.
void Make32(uint32_t* result, uint16_t count, std::initializer_list<Range> ranges) {
  std::vector<Range> r(ranges);
  uint8_t b[4];
  FromRanges(b, 4, 0, uint16_t(std::min<size_t>(count, r.size())), r.data());
  *result = uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
}

}  // namespace BitSet
