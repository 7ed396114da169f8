// cStr: growth, searches, quoting, formatting and the store form.
#include "str.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "dbgutil.h"
#include "store.h"

// Keeps a counted, zero-terminated text in a heap block that the string owns, or points at one
// shared empty text while it has no block. Set, Append and Insert make room by doubling the
// capacity, and the searches work on indexes, with -1 for no match. Code that writes the
// characters directly calls GetBuffer first and ReleaseBuffer afterwards, which brings length,
// capacity and terminator back into line. Broken preconditions go to AssertionFailed, after which
// the call returns or continues with a start of 0.
static const char kSrcStr[] = "str.cpp";

// The one empty text every blockless string points at. Only the zero byte it holds is ever
// written into it; GetBuffer never hands it out for writing.
static char g_emptyText[1] = {0};

// Two below the largest int, so a length plus its terminating zero still fits in an int.
static const int kMaxLength = 0x7FFFFFFD;

cStr::cStr() : m_text(g_emptyText), m_length(0), m_capacity(0) {}

// Starts from the blockless state because Set looks at the existing members. Copying by length and
// not by strlen keeps zeros inside the text.
cStr::cStr(const cStr& other) : cStr() { Set(other.m_length, other.m_text); }

cStr::cStr(const char* text) : cStr() {
  if (text && *text) Set(static_cast<int>(strlen(text)), text);
}

cStr::cStr(char ch) : cStr() { Set(1, &ch); }

cStr::cStr(const char* text, int n) : cStr() {
  if (n != 0) Set(n, text);
}

// Gives an empty string with room for that many characters. The argument type decides: cStr('a')
// holds one letter, cStr(97) is empty with room for 97.
cStr::cStr(int reserve) : cStr() {
  if (reserve >= 1) Reserve(reserve);
}

cStr::~cStr() { FreeBlock(); }

// Null and "" both end in Set with length 0, which empties the text but keeps the block for reuse,
// unlike Empty.
cStr& cStr::operator=(const char* text) {
  if (!text || !*text)
    Set(0, text);
  else
    Set(static_cast<int>(strlen(text)), text);
  return *this;
}

bool cStr::IsShared() const { return m_text == g_emptyText; }

// The shared text is static and must never reach MemFree, hence the pointer test.
void cStr::FreeBlock() {
  if (m_text != g_emptyText && m_capacity > 0) MemFree(m_text);
  m_text = g_emptyText;
  m_length = 0;
  m_capacity = 0;
}

// Makes room for n characters: twice the old capacity when that is more than n, else exactly n.
void cStr::Grow(int n, bool growOnEqual) {
  // With growOnEqual a request equal to the capacity grows too: at capacity 10, asking for 10
  // moves to 20, while without it the block stays. Either way the block has one byte more than the
  // capacity, for the terminator.
  bool grow = growOnEqual ? (static_cast<int64_t>(n) + 1 > m_capacity) : (n > m_capacity);
  if (!grow) return;
  // Doubling a capacity from 0x3FFFFFFF up is replaced by a fixed limit, so newCap always fits in
  // an int. At capacity 10, a request for 15 gives 20 and one for 25 gives 25.
  int64_t doubled = m_capacity >= 0x3FFFFFFF ? 0x7FFFFFFE : static_cast<int64_t>(m_capacity) * 2;
  int newCap = doubled > n ? static_cast<int>(doubled) : n;
  char* block;
  if (m_capacity > 0 && m_text != g_emptyText)
    block = static_cast<char*>(MemRealloc(m_text, static_cast<size_t>(newCap) + 1));
  else
    block = static_cast<char*>(MemAlloc(static_cast<size_t>(newCap) + 1));
  if (!block) return;  // out of memory is the allocator's report; the string stays as it was
  // A first block comes with undefined content, so it is made a valid empty string before it is
  // adopted.
  if (m_capacity == 0) {
    block[0] = 0;
    m_length = 0;
  }
  m_text = block;
  m_capacity = newCap;
}

// Characters between the old length and n are not initialised; the caller has to fill them. On
// failure the length does not become n, which is how Set, Mid and Read notice it.
void cStr::SetLength(int n) {
  if (m_capacity == 0) {
    m_text = g_emptyText;
    m_length = 0;
    if (n == 0) return;
  }
  if (n < 0 || n > kMaxLength) {
    AssertionFailed(nullptr, kSrcStr, 118);
    return;
  }
  Grow(n, true);
  if (n > m_capacity) return;
  m_length = n;
  m_text[n] = 0;
}

void cStr::Reserve(int n) {
  if (n < 0 || n > kMaxLength) {
    AssertionFailed(nullptr, kSrcStr, 118);
    return;
  }
  if (n > m_capacity || m_capacity == 0) {
    if (n == 0) return;
    Grow(n, false);
  }
}

// The pointer holds only until the next growth or release of the block. After writing, the caller
// must use ReleaseBuffer, since m_length is not updated here.
char* cStr::GetBuffer(int n) {
  // The shared empty text is never handed out for writing: a blockless string gets a block.
  if (m_capacity < n || m_capacity == 0) Reserve(n < 1 ? 1 : n);
  return m_text;
}

// A length of -1 measures the text, and alloc counts the terminator. With both at -1, "abc" in a
// buffer of 255 gives length 3 and alloc 4, so the recorded capacity drops to 3 although the block
// is not shrunk.
void cStr::ReleaseBuffer(int length, int alloc) {
  if (m_text == g_emptyText) return;
  if (length == -1) length = static_cast<int>(strlen(m_text));
  if (alloc == -1) alloc = length + 1;
  // The terminator must fit inside alloc, and alloc must not claim more than the block is known to
  // hold.
  if (length >= alloc || alloc - 1 > m_capacity) {
    AssertionFailed(nullptr, kSrcStr, 442);
    return;
  }
  m_capacity = alloc - 1;
  m_length = length;
  m_text[length] = 0;
}

void cStr::Empty() { FreeBlock(); }

// Ownership passes to the caller, who frees the block with MemFree. A blockless string hands out a
// fresh one-byte empty text, so the shared one never leaves this class here.
char* cStr::Detach() {
  char* block;
  if (m_capacity == 0 || m_text == g_emptyText) {
    block = static_cast<char*>(MemAlloc(1));
    if (block) block[0] = 0;
  } else {
    block = m_text;
  }
  m_text = g_emptyText;
  m_length = 0;
  m_capacity = 0;
  return block;
}

// Takes over the block, which must come from the same allocator because Grow and FreeBlock pass it
// to MemRealloc and MemFree. The -1 defaults mean the same as in ReleaseBuffer.
void cStr::Attach(char* text, int length, int alloc) {
  if (!text) {
    if ((length != 0 && length != -1)) AssertionFailed(nullptr, kSrcStr, 419);
    if ((alloc != 0 && alloc != -1)) AssertionFailed(nullptr, kSrcStr, 420);
    FreeBlock();
    return;
  }
  // FreeBlock below would release the very text being attached.
  if (text == m_text) {
    AssertionFailed(nullptr, kSrcStr, 425);
    return;
  }
  FreeBlock();
  if (length == -1) length = static_cast<int>(strlen(text));
  if (alloc == -1) alloc = length + 1;
  m_text = text;
  // Must be set before ReleaseBuffer, which checks alloc against this capacity.
  m_capacity = alloc - 1;
  m_length = 0;
  ReleaseBuffer(length, alloc);
}

void cStr::Set(int n, const char* text) {
  if (n < 0) {
    AssertionFailed("Invalid length", kSrcStr, 169);
    return;
  }
  if (n != 0 && !text) {
    AssertionFailed("Null string assignment", kSrcStr, 192);
    if (m_capacity > 0) m_text[0] = 0;
    m_length = 0;
    return;
  }
  if (n == 0) {
    // The block is kept, so a string that is emptied and refilled does not allocate again.
    if (m_capacity > 0) m_text[0] = 0;
    m_length = 0;
    return;
  }
  if (text == m_text) return;
  // A text inside our own block keeps its place across a reallocation by its offset.
  bool inside = m_capacity > 0 && text > m_text && text <= m_text + m_capacity;
  ptrdiff_t offset = inside ? text - m_text : 0;
  SetLength(n);
  if (m_length != n) return;
  if (inside) text = m_text + offset;
  memmove(m_text, text, static_cast<size_t>(n));
  m_text[n] = 0;
}

void cStr::Append(int n, const char* text) {
  if (n < 0) {
    AssertionFailed("Invalid length", kSrcStr, 254);
    return;
  }
  if (n == 0) return;
  if (m_capacity == 0) {
    Set(n, text);
    return;
  }
  // Summed in 64 bits so that two large lengths cannot wrap round before the limit is checked.
  int64_t total = static_cast<int64_t>(m_length) + n;
  if (total > kMaxLength) {
    AssertionFailed(nullptr, kSrcStr, 118);
    return;
  }
  // A total equal to the capacity fits without growing, as the terminator has its own extra byte.
  Grow(static_cast<int>(total), false);
  if (total > m_capacity) {
    AssertionFailed(nullptr, kSrcStr, 278);
    return;
  }
  memcpy(m_text + m_length, text, static_cast<size_t>(n));
  m_length = static_cast<int>(total);
  m_text[m_length] = 0;
}

void cStr::Append(const char* text) {
  if (text && *text) Append(static_cast<int>(strlen(text)), text);
}

// Returns the number of characters inserted, and 0 when there was nothing to insert, the index was
// outside 0 to m_length, or memory ran out. An index equal to the length appends.
int cStr::Insert(const char* text, int index) {
  if (index < 0 || index > m_length) {
    AssertionFailed(nullptr, kSrcStr, 462);
    return 0;
  }
  if (!text || !*text) return 0;
  int k = static_cast<int>(strlen(text));
  int n = m_length + k;
  if (n <= m_capacity) {
    // The extra byte carries the terminator along with the tail.
    memmove(m_text + index + k, m_text + index, static_cast<size_t>(m_length - index) + 1);
    memcpy(m_text + index, text, static_cast<size_t>(k));
    m_length = n;
    return k;
  }
  // Not enough room: build the result in a fresh block sized by the growth rule.
  char* old = m_text;
  int oldLength = m_length;
  int oldCap = m_capacity;
  m_text = g_emptyText;
  m_length = 0;
  m_capacity = 0;
  int64_t doubled = oldCap >= 0x3FFFFFFF ? 0x7FFFFFFE : static_cast<int64_t>(oldCap) * 2;
  int newCap = doubled > n ? static_cast<int>(doubled) : n;
  char* block = static_cast<char*>(MemAlloc(static_cast<size_t>(newCap) + 1));
  // Puts the old members back, so a failed allocation leaves the string unchanged.
  if (!block) {
    m_text = old;
    m_length = oldLength;
    m_capacity = oldCap;
    return 0;
  }
  memcpy(block, old, static_cast<size_t>(index));
  memcpy(block + index, text, static_cast<size_t>(k));
  memcpy(block + index + k, old + index, static_cast<size_t>(oldLength - index));
  block[n] = 0;
  m_text = block;
  m_length = n;
  m_capacity = newCap;
  // Freed last because the copies above still read from the old block.
  if (oldCap > 0 && old != g_emptyText) MemFree(old);
  return k;
}

// A zero character would form an empty text, so it is refused before the index is even checked.
int cStr::Insert(char ch, int index) {
  char t[2] = {ch, 0};
  if (ch == 0) return 0;
  return Insert(t, index);
}

// Ranges past the end are clamped and not reported: on "abcdef", index 4 with count 10 removes 2
// characters and leaves "abcd".
void cStr::Delete(int index, int count) {
  if (index < 0 || count < 0) {
    AssertionFailed(nullptr, kSrcStr, 525);
    return;
  }
  if (index > m_length) index = m_length;
  if (count > m_length - index) count = m_length - index;
  if (count == 0) return;
  memmove(m_text + index, m_text + index + count, static_cast<size_t>(m_length - index - count) + 1);
  m_length -= count;
}

// The count comes before the start, the reverse of Delete. Neither is checked against the source,
// so the caller must keep them in range. Extra lengthens the result by that many unset characters
// at its end, for the caller to fill.
void cStr::Mid(cStr& dest, int count, int start, int extra) const {
  if (count + extra == 0) {
    dest.Empty();
    return;
  }
  dest.SetLength(count + extra);
  if (dest.m_length != count + extra) return;
  if (count > 0) memmove(dest.m_text, m_text + start, static_cast<size_t>(count));
}

// strchr also finds the terminator of the set, so without the first test a zero character would
// count as a member.
static bool InSet(const char* set, char c) { return c != 0 && strchr(set, c) != nullptr; }

// Searches by length and so passes over zeros inside the text, whereas Find uses strstr and stops
// at the first zero. A start equal to the length is allowed and finds nothing.
int cStr::FindChar(char ch, int start) const {
  if (start < 0) {
    AssertionFailed(nullptr, kSrcStr, 334);
    start = 0;
  }
  if (start > m_length) return -1;
  const void* p = memchr(m_text + start, ch, static_cast<size_t>(m_length - start));
  return p ? static_cast<int>(static_cast<const char*>(p) - m_text) : -1;
}

int cStr::FindCharRev(char ch) const {
  for (int i = m_length - 1; i >= 0; --i)
    if (m_text[i] == ch) return i;
  return -1;
}

// An empty sub matches at start itself.
int cStr::Find(const char* sub, int start) const {
  if (start < 0) {
    AssertionFailed(nullptr, kSrcStr, 373);
    start = 0;
  }
  if (start > m_length || !sub) return -1;
  const char* p = strstr(m_text + start, sub);
  return p ? static_cast<int>(p - m_text) : -1;
}

int cStr::FindOneOf(const char* set, int start) const {
  if (start < 0) {
    AssertionFailed(nullptr, kSrcStr, 359);
    start = 0;
  }
  if (start > m_length || !set) return -1;
  for (int i = start; i < m_length; ++i)
    if (InSet(set, m_text[i])) return i;
  return -1;
}

int cStr::Span(const char* set, int start) const {
  if (start < 0) {
    AssertionFailed(nullptr, kSrcStr, 308);
    start = 0;
  }
  if (start >= m_length || !set) return 0;
  int n = 0;
  while (start + n < m_length && InSet(set, m_text[start + n])) ++n;
  return n;
}

// Returns a count relative to start and not an index: "key=value" with "=" from 0 gives 3. When no
// member of the set occurs, the count runs to the end.
int cStr::SpanExcluding(const char* set, int start) const {
  if (start < 0) {
    AssertionFailed(nullptr, kSrcStr, 319);
    start = 0;
  }
  if (start >= m_length || !set) return 0;
  int n = 0;
  while (start + n < m_length && !InSet(set, m_text[start + n])) ++n;
  return n;
}

// Counts backwards, including the character at start. On a text of "ab" and two spaces, start 3
// gives 2; a start at the length meets the terminator, which is in no set, and gives 0.
int cStr::SpanRev(const char* set, int start) const {
  if (start < 0) {
    AssertionFailed(nullptr, kSrcStr, 547);
    start = 0;
  }
  if (!set || !*set) return 0;
  int i = start < m_length ? start : m_length;
  int n = 0;
  while (i >= 0 && InSet(set, m_text[i])) {
    ++n;
    --i;
  }
  return n;
}

// On "a/bc" with "/" and start 3, it counts "c" and "b" and gives 2.
int cStr::SpanExcludingRev(const char* set, int start) const {
  if (start < 0) {
    AssertionFailed(nullptr, kSrcStr, 577);
    start = 0;
  }
  if (!set) return 0;
  int i = start < m_length ? start : m_length;
  int n = 0;
  while (i >= 1 && !InSet(set, m_text[i])) {
    ++n;
    --i;
  }
  return n;
}

// Max includes the terminator, as for vsnprintf, so at most max - 1 characters are kept. A max
// below 1 empties the string.
void cStr::FormatV(int max, const char* fmt, va_list args) {
  if (max < 1) {
    Set(0, nullptr);
    return;
  }
  Reserve(max - 1 < 1 ? 1 : max - 1);
  if (m_capacity < max - 1 || m_capacity == 0) return;
  int n = vsnprintf(m_text, static_cast<size_t>(max), fmt ? fmt : "", args);
  if (n < 0) n = 0;
  // vsnprintf returns the length the full text would have had: with max 256 and 300 characters
  // produced, only 255 are stored, and m_length must say so.
  if (n > max - 1) n = max - 1;
  m_length = n;
  m_text[n] = 0;
}

// Longer results are cut to 255 characters; FormatN takes another limit.
void cStr::Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  FormatV(256, fmt, ap);
  va_end(ap);
}

void cStr::FormatN(int max, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  FormatV(max, fmt, ap);
  va_end(ap);
}

// An id without a text leaves the string as it was, whereas LoadString empties it.
void cStr::FormatResource(unsigned id, ...) {
  const char* fmt = FindStringResource(id);
  if (!fmt) return;
  va_list ap;
  va_start(ap, id);
  FormatV(256, fmt, ap);
  va_end(ap);
}

void cStr::FormatResourceN(int max, unsigned id, ...) {
  const char* fmt = FindStringResource(id);
  if (!fmt) return;
  va_list ap;
  va_start(ap, id);
  FormatV(max, fmt, ap);
  va_end(ap);
}

// A missing resource and an empty one give the same result, 0 and an empty string. Longer texts
// are cut to 254 characters.
int cStr::LoadString(unsigned id) {
  if (id == 0) {
    AssertionFailed(nullptr, kSrcStr, 763);
    Empty();
    return 0;
  }
  const char* text = FindStringResource(id);
  if (!text || !*text) {
    Empty();
    return 0;
  }
  int n = static_cast<int>(strlen(text));
  if (n > 254) n = 254;
  Set(n, text);
  return 1;
}

// Modes 1 and 2 wrap the text and escape the quotes inside, by doubling or with a backslash: a"b
// becomes "a""b" in mode 1. Mode 3 wraps only a text with a space or tab and escapes nothing. Mode
// 4 removes each quote, and other modes change nothing.
cStr& cStr::Quote(int mode) {
  switch (mode) {
    case 1:
    case 2: {
      const char* escape = mode == 1 ? "\"" : "\\";
      int pos = FindChar('"', 0);
      while (pos >= 0) {
        Insert(escape, pos);
        // The insertion moved the quote just handled to pos + 1, so the search resumes behind it;
        // otherwise the same quote would be found again without end.
        pos = FindChar('"', pos + 2);
      }
      // The outer quotes are added after the loop so that they are not escaped themselves.
      Insert('"', 0);
      Append('"');
      break;
    }
    case 3:
      if (FindOneOf(" \t", 0) >= 0) {
        Insert('"', 0);
        Append('"');
      }
      break;
    case 4: {
      int pos;
      while ((pos = FindChar('"', 0)) >= 0) Delete(pos, 1);
      break;
    }
    default:
      break;
  }
  return *this;
}

int cStr::Write(cOStore& store) const { return store.WriteString(m_text, m_length, 1); }

// Reads the length itself so that the block can be sized first, then asks for the text without a
// count. This matches the form WriteString produces with a count.
int cStr::Read(cIStore& store) {
  long length = 0;
  if (!store.ReadLong(&length)) return 0;
  // The length comes from the stored data, so it is checked before it decides an allocation.
  if (length < 0 || length > kMaxLength) return store.Fail();
  SetLength(static_cast<int>(length));
  if (m_length != length) return 0;
  // A length of 0 still reads the (empty) text, so a line-oriented store consumes its line end.
  return store.ReadString(m_text, static_cast<int>(length), 0);
}

// Appending by length keeps zeros inside b, while the overload for a plain character pointer stops
// at the first one.
cStr operator+(const cStr& a, const cStr& b) {
  cStr r(a);
  r.Append(b.GetLength(), b.GetText());
  return r;
}
cStr operator+(const cStr& a, const char* b) {
  cStr r(a);
  r.Append(b);
  return r;
}
cStr operator+(const char* a, const cStr& b) {
  cStr r(a);
  r.Append(b.GetLength(), b.GetText());
  return r;
}
cStr operator+(const cStr& a, char b) {
  cStr r(a);
  r.Append(b);
  return r;
}
cStr operator+(char a, const cStr& b) {
  cStr r(a);
  r.Append(b.GetLength(), b.GetText());
  return r;
}
