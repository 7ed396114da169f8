// The text of an edit buffer: its list of line records (see udeline.h).
#include "udeline.h"

#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "dbgutil.h"

namespace udeline_local {
constexpr const char* kHeader = "..\\include\\udeline";
bool IsTokenChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$';
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace udeline_local

void NearPtrOutOfReach() { FatalAssertion("distance within 2 GB", udeline_local::kHeader, __LINE__); }

char sLineRec::At(uint32_t i) const {
  if (i >= used) FatalAssertion("i < GetUsed()", udeline_local::kHeader, __LINE__);
  return text[i];
}

void cLineList::MarkStaleFrom(uint32_t position) {
  if (!m_stale || position < m_validBelow) m_validBelow = position;
  m_stale = true;
}

// A line whose stored index lies inside the valid prefix really stands there; one whose index is
// past the prefix stands past it too, so the prefix shrinks only for edits inside it.
uint32_t cLineList::KnownPositionAfter(const sLineRec* line) const {
  if (!m_stale || line->index < m_validBelow) return line->index + 1;
  return m_validBelow;
}

void cLineList::ClearLines() {
  m_hint = nullptr;
  m_pendingComments = sPendingComments{};
  m_validBelow = UINT32_MAX;
  m_undo.Forget();
  m_heap.FreeAll();
  m_first = m_last = nullptr;
  m_count = 0;
  m_stale = false;
}

bool cLineList::ResetToOneLine() {
  ClearLines();
  sLineRec* line = NewLine();
  char* text = line ? static_cast<char*>(m_heap.Alloc(16)) : nullptr;
  if (!text) {
    ClearLines();
    return false;
  }
  line->text = text;
  line->size = 16;
  Append(line);
  return true;
}

sLineRec* cLineList::NewLine() {
  void* at = m_heap.AllocRecord(sizeof(sLineRec), alignof(sLineRec));
  return at ? new (at) sLineRec{} : nullptr;
}

void cLineList::Append(sLineRec* line) {
  line->next = nullptr;
  line->prev = m_last;
  if (m_last)
    m_last->next = line;
  else
    m_first = line;
  m_last = line;
  line->index = m_count++;
}

void cLineList::AppendRun(sLineRec* first, uint32_t n) {
  if (n == 0) return;
  first->prev = m_last;
  if (m_last)
    m_last->next = first;
  else
    m_first = first;
  for (uint32_t i = 0; i < n; ++i) {
    sLineRec* line = first + i;
    if (i) line->prev = line - 1;
    line->next = i + 1 < n ? line + 1 : nullptr;
    line->index = m_count++;
  }
  m_last = first + n - 1;
}

void cLineList::InsertAfter(sLineRec* after, sLineRec* line) {
  sLineRec* next = after ? after->next : m_first;
  line->prev = after;
  line->next = next;
  if (after)
    after->next = line;
  else
    m_first = line;
  if (next)
    next->prev = line;
  else
    m_last = line;
  ++m_count;
  MarkStaleFrom(after ? KnownPositionAfter(after) : 0);
}

void cLineList::RemoveLine(sLineRec* line) {
  if (m_hint == line) m_hint = nullptr;
  sPendingComments& pending = m_pendingComments;
  if (pending.from == line) pending.from = line->next;
  if (pending.must == line) pending.must = line->next;
  if (!pending.from || pending.must == pending.from) pending.must = nullptr;
  if (line->prev) line->prev->next = line->next;
  if (line->next) line->next->prev = line->prev;
  if (m_first == line) m_first = line->next;
  if (m_last == line) m_last = line->prev;
  m_heap.Free(line->text, line->size);
  bool wasLast = line->next == nullptr;
  uint32_t position = line->prev ? KnownPositionAfter(line->prev) : 0;
  m_heap.Free(line, sizeof(sLineRec));
  --m_count;
  // Dropping the last line leaves every other index as it was.
  if (!wasLast) MarkStaleFrom(position);
}

void cLineList::RenumberAll() {
  uint32_t i = 0;
  for (sLineRec* l = m_first; l; l = l->next) l->index = i++;
  m_count = i;
  m_stale = false;
  m_validBelow = UINT32_MAX;
}

void cLineList::RenumberFrom(sLineRec* line) {
  if (!line || m_stale || !line->prev) {
    m_stale = true;
    RenumberAll();
    return;
  }
  uint32_t i = line->prev->index + 1;
  for (sLineRec* l = line; l; l = l->next) l->index = i++;
  m_count = i;
  m_stale = false;
  m_validBelow = UINT32_MAX;
}

bool cLineList::EnsureIndexes() {
  if (!m_stale) return false;
  RenumberAll();
  return true;
}

sLineRec* cLineList::LineAt(uint32_t index) {
  if (index >= m_count) return nullptr;
  if (m_stale && index < m_validBelow) {
    // Inside the valid prefix: walk from the first line or from the last line found when that
    // lies in the prefix too, without renumbering the rest.
    sLineRec* l = m_first;
    if (m_hint && m_hint->index < m_validBelow &&
        (m_hint->index > index ? m_hint->index - index : index - m_hint->index) < index)
      l = m_hint;
    while (l && l->index < index) l = l->next;
    while (l && l->index > index) l = l->prev;
    m_hint = l;
    return l;
  }
  EnsureIndexes();
  // Walk from the nearest of the first line, the last line and the line found last time.
  sLineRec* l = m_first;
  uint32_t distance = index;
  if (m_count - 1 - index < distance) {
    l = m_last;
    distance = m_count - 1 - index;
  }
  if (m_hint) {
    uint32_t d = m_hint->index > index ? m_hint->index - index : index - m_hint->index;
    if (d < distance) l = m_hint;
  }
  while (l && l->index < index) l = l->next;
  while (l && l->index > index) l = l->prev;
  m_hint = l;
  return l;
}

bool cLineList::Reserve(sLineRec* line, uint32_t needed) {
  if (needed > kMaxLineBytes) return false;
  if (needed <= line->size) return true;
  uint32_t grown = (line->used + (needed - line->used) + 32) & ~15u;
  if (grown > kMaxLineBytes) grown = kMaxLineBytes;
  char* text = static_cast<char*>(m_heap.Alloc(grown));
  if (!text) return false;
  if (line->used) std::memcpy(text, line->text, line->used);
  m_heap.Free(line->text, line->size);
  line->text = text;
  line->size = static_cast<uint16_t>(grown);
  return true;
}

bool cLineList::SetText(sLineRec* line, const char* text, uint32_t n) {
  if (!Reserve(line, n)) return false;
  if (n) std::memmove(line->text, text, n);
  line->used = static_cast<uint16_t>(n);
  return true;
}

void cLineList::DeleteRange(sLineRec* line, uint16_t from, uint16_t to) {
  if (from >= to || from >= line->used) return;
  if (to > line->used) to = line->used;
  std::memmove(line->text + from, line->text + to, line->used - to);
  line->used = static_cast<uint16_t>(line->used - (to - from));
}

int cLineList::ExpandTabs(sLineRec* line, uint32_t tabSize) {
  if (tabSize < 1) tabSize = 1;
  uint32_t col = 0, extra = 0;
  bool any = false;
  for (uint32_t i = 0; i < line->used; ++i) {
    if (line->text[i] == '\t') {
      uint32_t fill = tabSize - col % tabSize;
      col += fill;
      extra += fill - 1;
      any = true;
    } else {
      ++col;
    }
  }
  if (!any) return 1;
  uint32_t newUsed = line->used + extra;
  if (newUsed > kMaxLineBytes) return 0;
  std::string out;
  out.reserve(newUsed);
  col = 0;
  for (uint32_t i = 0; i < line->used; ++i) {
    if (line->text[i] == '\t') {
      uint32_t fill = tabSize - col % tabSize;
      out.append(fill, ' ');
      col += fill;
    } else {
      out.push_back(line->text[i]);
      ++col;
    }
  }
  if (newUsed > line->size) {
    uint32_t grown = (extra + 32 + line->size) & ~15u;
    if (grown > kMaxLineBytes) grown = kMaxLineBytes;
    char* text = static_cast<char*>(m_heap.Alloc(grown));
    if (!text) {
      AssertionFailed("Out of memory", "udedefs", __LINE__);
      return 0;
    }
    m_heap.Free(line->text, line->size);
    line->text = text;
    line->size = static_cast<uint16_t>(grown);
  }
  std::memcpy(line->text, out.data(), newUsed);
  line->used = static_cast<uint16_t>(newUsed);
  return 1;
}

int cLineList::CompressTabs(sLineRec* line, uint32_t tabSize) {
  if (tabSize < 1) tabSize = 1;
  struct sRun {
    uint32_t start, length;
  };
  std::vector<sRun> runs;
  uint32_t col = 0, pending = 0;
  for (uint32_t i = 0; i < line->used; ++i) {
    char c = line->text[i];
    if (c == ' ') {
      ++col;
      ++pending;
      if (col % tabSize == 0) {
        runs.push_back({i - pending + 1, pending});
        pending = 0;
      }
    } else if (c == '\t') {
      uint32_t width = tabSize - col % tabSize;
      col += width;
      if (pending && width != tabSize) runs.push_back({i - pending, pending + 1});
      pending = 0;
    } else {
      ++col;
      pending = 0;
    }
  }
  if (runs.empty()) return 1;
  uint32_t w = 0, r = 0;
  for (uint32_t i = 0; i < line->used;) {
    if (r < runs.size() && runs[r].start == i) {
      line->text[w++] = '\t';
      i += runs[r].length;
      ++r;
    } else {
      line->text[w++] = line->text[i++];
    }
  }
  line->used = static_cast<uint16_t>(w);
  return 1;
}

int cLineList::TrimTrailingSpace(sLineRec* line) {
  int n = 0;
  while (line->used > 0 && udeline_local::IsBlank(line->text[line->used - 1])) {
    --line->used;
    ++n;
  }
  return n;
}

bool FindToken(const sLineRec* line, uint16_t col, int* start, int* end, bool identifierOnly) {
  using udeline_local::IsTokenChar;
  *start = *end = -1;
  int used = line->used;
  if (used == 0) return false;
  const char* t = line->text;
  int c = col >= used ? used - 1 : col;
  int p = c;
  while (p < used && !IsTokenChar(t[p])) ++p;
  if (p >= used) {
    p = c;
    while (p > 0 && !IsTokenChar(t[p])) --p;
  }
  if (!IsTokenChar(t[p])) return false;
  auto joins = [&](char ch) { return IsTokenChar(ch) || (!identifierOnly && (ch == '.' || ch == ':')); };
  while (p > 0 && joins(t[p - 1])) --p;
  {
    unsigned char u = static_cast<unsigned char>(t[p]);
    if (!std::isalnum(u) && t[p] != '_') ++p;
  }
  if (p >= used) return false;
  while (p < used && t[p] == ':') ++p;
  if (p >= used) return false;
  int s = p;
  int e = p;
  while (e < used && (IsTokenChar(t[e]) || (t[e] == '.' && e < c) || (!identifierOnly && t[e] == ':'))) ++e;
  --e;  // last character of the token
  if (e > s && (t[e] == ':' || t[e] == '.')) --e;
  if (e > s && t[s] == '.') ++s;
  if (e + 1 < used && t[e + 1] == '(') {
    for (int k = e; k > s; --k) {
      if (t[k] == '.') {
        e = k - 1;
        break;
      }
    }
  }
  if (e < s) e = s;
  *start = s;
  *end = e;
  return true;
}

int GetTokenAt(const sLineRec* line, uint16_t col, std::string* out, bool identifierOnly) {
  out->clear();
  int s, e;
  if (!FindToken(line, col, &s, &e, identifierOnly)) return line->used;
  if (s > e || s < 0) {
    AssertionFailed("Bad FindToken() return", "udeline", __LINE__);
    return line->used;
  }
  out->assign(line->text + s, static_cast<size_t>(e - s + 1));
  return s;
}
