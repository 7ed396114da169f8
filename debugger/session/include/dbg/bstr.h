// Bounded strings: a character buffer with its highest index (capacity - 1). A string ends at its
// first NUL or, when the buffer holds none, after the highest index; no operation reads or writes
// past a buffer's highest index. Also the small text helpers and bit sets built from ranges.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace BoundedStr {
void Init();
uint16_t Assign(uint16_t srcHigh, const char* src, uint16_t destHigh, char* dest);
void AssignFixed(void* dest, uint32_t destSize, const void* src, uint32_t srcSize);
uint16_t Length(uint16_t high, const char* text);
int Compare(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b);
void Concat(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b, uint16_t destHigh, char* dest);
void Copy(uint16_t srcHigh, const char* src, uint16_t start, uint16_t count, uint16_t destHigh, char* dest);
void Delete(uint16_t high, char* text, uint16_t position, uint16_t count);
void Insert(uint16_t srcHigh, const char* src, uint16_t destHigh, char* dest, uint16_t position);
// The position of the first match, or the text's highest index + 1.
uint16_t Pos(uint16_t patHigh, const char* pattern, uint16_t textHigh, const char* text);
}  // namespace BoundedStr

namespace Util {
uint16_t StrLength(const char* text, uint16_t high);
void StrConcat(char* dest, uint16_t destHigh, const char* a, uint16_t aHigh, const char* b, uint16_t bHigh);
void StrInsert(char* dest, uint16_t destHigh, const char* src, uint16_t srcHigh, uint16_t position);
uint16_t StrAssign(char* dest, uint16_t destHigh, const char* src, uint16_t srcHigh);
void StrDelete(char* text, uint16_t high, uint16_t position, uint16_t count);
bool StrEqual(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b);
bool StrEqualNoCase(uint16_t aHigh, const char* a, uint16_t bHigh, const char* b);
char UpCase(char c);
bool AtEnd(uint16_t high, const char* text, uint32_t position);
uint16_t Min(uint16_t a, uint16_t b);
// '*' matches the rest of the name, '?' any one character.
bool WildMatch(uint16_t nameHigh, const char* name, uint16_t patHigh, const char* pattern);
// Digits 0-9 and A-F, padded to minDigits (blanks in base 10, zeros otherwise); with the marker
// base 16 gets the suffix "h" and base 8 is written as a character literal.
void CardToText(uint16_t minDigits, uint8_t base, bool marker, uint16_t value, uint16_t high, char* dest);
void CardToTextZero(uint16_t minDigits, uint8_t base, bool marker, uint16_t value, uint16_t high, char* dest);
void TextToCard(uint16_t high, const char* text, uint8_t base, uint16_t* out);
void AppendCard(uint16_t destHigh, char* dest, uint16_t srcHigh, const char* src, uint16_t value);
void Done();
}  // namespace Util

namespace BitSet {
using Range = std::pair<uint32_t, uint32_t>;  // low and high bit numbers, inclusive
void FromRanges(uint8_t* set, uint16_t bytes, uint32_t lower, uint16_t count, const Range* ranges);
void Make16(uint16_t* result, uint16_t count, std::initializer_list<Range> ranges);
void Make32(uint32_t* result, uint16_t count, std::initializer_list<Range> ranges);
}  // namespace BitSet
