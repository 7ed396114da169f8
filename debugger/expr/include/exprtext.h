// The character reader of the expression lexers (character classes, the put-back character, the
// name buffer) and the accumulator that turns decimal real literals into REAL8 values with its
// digit limit, exponent handling and range check against the largest and smallest normal values.
#pragma once

#include <cstdint>

namespace ExprText {
constexpr char kEndOfText = 31;
constexpr char kControl = 28;

struct State {
  char* text = nullptr;
  uint16_t position = 0;
  uint16_t tokenStart = 0;
  char current = 0;
  char upper = 0;
  char previous = 0;
  bool atEnd = false;
  char pending = 0;
  bool hasPending = false;
  char* name = nullptr;  // 128 characters, not terminated
  uint16_t nameLength = 0;
};
// The reader's state; the lexers read and save it directly.
State& Reader();

void Start(int high, const char* text);
void Stop();
void Next();
void AppendName(char ch);
// Puts a character back: the next read delivers it.
void PutBack(char ch);
}  // namespace ExprText

namespace RealLit {
void Reset();
void AddDigit(char ch);
void AddExponentChar(char ch);
void Finish(double* out, bool* rangeError);
double FromDigits(const char* text);
void Pow10(int n, double* out);
// Reads a whole literal as the lexers feed it ("1.5e-3", "17", "2."): the digits, the point,
// the exponent's sign and digits after an 'e' or 'E' ('+' skipped).
bool Convert(const char* text, double* out);
}  // namespace RealLit
