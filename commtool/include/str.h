// cStr: the counted-length text string of the editor library. Empty strings share one static
// empty text and own no block; every block comes from the library's allocator.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "commtool.h"

class cIStore;
class cOStore;

class cArgs;

class cStr {
 public:
  cStr();
  cStr(const cStr& other);
  cStr(const char* text);
  explicit cStr(char ch);
  cStr(const char* text, int n);
  explicit cStr(int reserve);
  ~cStr();

  cStr& operator=(const cStr& other) {
    Set(other.m_length, other.m_text);
    return *this;
  }
  cStr& operator=(const char* text);

  // Sizing and raw access.
  void SetLength(int n);
  void Reserve(int n);
  char* GetBuffer(int n);
  void ReleaseBuffer(int length = -1, int alloc = -1);
  void Empty();
  char* Detach();
  void Attach(char* text, int length, int alloc);

  // Assignment and joining.
  void Set(int n, const char* text);
  void Append(int n, const char* text);
  void Append(const char* text);
  void Append(char ch) { Append(1, &ch); }
  int Insert(const char* text, int index);
  int Insert(char ch, int index);
  void Delete(int index, int count);
  void Mid(cStr& dest, int count, int start, int extra = 0) const;
  cStr& operator+=(const cStr& s) {
    Append(s.m_length, s.m_text);
    return *this;
  }
  cStr& operator+=(const char* s) {
    Append(s);
    return *this;
  }
  cStr& operator+=(char ch) {
    Append(ch);
    return *this;
  }

  // Searches.
  int FindChar(char ch, int start = 0) const;
  int FindCharRev(char ch) const;
  int Find(const char* sub, int start = 0) const;
  int FindOneOf(const char* set, int start = 0) const;
  int Span(const char* set, int start = 0) const;
  int SpanExcluding(const char* set, int start = 0) const;
  int SpanRev(const char* set, int start) const;
  int SpanExcludingRev(const char* set, int start) const;

  // Formatting and resources.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatN(int max, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  void FormatV(int max, const char* fmt, va_list args);
  void FormatResource(unsigned id, ...);
  // The template with "%0" to "%9" replaced by the text of those arguments and "%%" by "%";
  // "%" before any other character drops both (defined in strargs.cpp).
  void FormatArgs(const char* templ, const cArgs& args);
  void FormatResourceN(int max, unsigned id, ...);
  int LoadString(unsigned id);
  cStr& Quote(int mode);

  // Store form.
  int Write(cOStore& store) const;
  int Read(cIStore& store);

  const char* GetText() const { return m_text; }
  operator const char*() const { return m_text; }
  int GetLength() const { return m_length; }
  int GetCapacity() const { return m_capacity; }
  bool IsEmpty() const { return m_length == 0; }
  char operator[](int i) const { return m_text[i]; }
  // True while the string points at the shared empty text.
  bool IsShared() const;

 private:
  void Grow(int n, bool growOnEqual);
  void FreeBlock();

  char* m_text;
  int32_t m_length;
  int32_t m_capacity;
};

cStr operator+(const cStr& a, const cStr& b);
cStr operator+(const cStr& a, const char* b);
cStr operator+(const char* a, const cStr& b);
cStr operator+(const cStr& a, char b);
cStr operator+(char a, const cStr& b);
inline bool operator==(const cStr& a, const char* b) { return __builtin_strcmp(a.GetText(), b ? b : "") == 0; }

// String resources of the module that carries the library, by id (section names 7000 + n, key
// names 7100 + k). Answers null when there is no such string; an answer stays valid for the life
// of the process.
const char* FindStringResource(unsigned id);
