// The text of an edit buffer: its list of line records (see udeline.h).
#include "udeline.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dbgutil.h"

namespace udeline_local {
constexpr const char* kHeader = "..\\include\\udeline";
bool IsTokenChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$';
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line lists whose load blocks are not all made, for the links that lead into them.
struct sPendingLists {
  std::mutex lock;
  std::vector<cLineList*> lists;
};
sPendingLists& Pending() {
  static sPendingLists* pending = new sPendingLists;
  return *pending;
}
void Register(cLineList* list) {
  std::lock_guard<std::mutex> hold(Pending().lock);
  Pending().lists.push_back(list);
}
void Unregister(cLineList* list) {
  std::lock_guard<std::mutex> hold(Pending().lock);
  auto& lists = Pending().lists;
  lists.erase(std::remove(lists.begin(), lists.end(), list), lists.end());
}

// A mark: the block, and whether the link leads to its first record (a next link) or its last
// (a prev link).
int32_t MarkFor(uint32_t block, bool last) { return static_cast<int32_t>((block << 2) | (last ? 2u : 0u) | 1u); }
}  // namespace udeline_local

sLineRec* ResolvePendingLine(const void* link, int32_t mark) {
  cLineList* owner = nullptr;
  {
    auto& pending = udeline_local::Pending();
    std::lock_guard<std::mutex> hold(pending.lock);
    for (cLineList* list : pending.lists)
      if (list->Heap().Holds(link)) owner = list;
  }
  if (!owner) FatalAssertion("a line link of a known list", udeline_local::kHeader, __LINE__);
  return owner->ResolveMark(mark);
}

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
  DropPendingBlocks();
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
  // A line of a block not made yet still stands where it was loaded, unless an edit above it
  // changed the number of lines (then it lies past the valid prefix).
  if (m_pendingLines && (!m_stale || index < m_validBelow)) {
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
                               [](uint32_t i, const sLoadBlock& b) { return i < b.firstIndex; });
    if (it != m_blocks.begin()) {
      const auto k = static_cast<uint32_t>(it - m_blocks.begin() - 1);
      if (!m_blockRecs[k] && index - m_blocks[k].firstIndex < m_blocks[k].lines) {
        MakeBlock(k);
        m_hint = m_blockRecs[k] + (index - m_blocks[k].firstIndex);
        return m_hint;
      }
    }
  }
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

void cLineList::DropPendingBlocks() {
  if (m_pendingLines) udeline_local::Unregister(this);
  m_blocks.clear();
  m_blocks.shrink_to_fit();
  m_blockRecs.clear();
  m_blockRecs.shrink_to_fit();
  m_arena = nullptr;
  m_pendingLines = 0;
}

bool cLineList::TakeLoadBlocks(std::vector<sLoadBlock> blocks) {
  if (blocks.empty()) return true;
  const sLoadBlock& end = blocks.back();
  const uint64_t lines = static_cast<uint64_t>(end.firstIndex) + end.lines;
  const uint64_t bytes = lines * sizeof(sLineRec);
  if (bytes > 0xFFFFFF00u) return false;
  char* arena = m_heap.ReserveArea(static_cast<uint32_t>(bytes));
  if (!arena) return false;
  m_arena = reinterpret_cast<sLineRec*>(arena);
  m_blocks = std::move(blocks);
  m_blockRecs.assign(m_blocks.size(), nullptr);
  m_count = static_cast<uint32_t>(lines);
  m_pendingLines = m_count;
  udeline_local::Register(this);
  MakeBlock(0);
  MakeBlock(static_cast<uint32_t>(m_blocks.size() - 1));
  m_first = m_blockRecs.front();
  m_last = m_blockRecs.back() + (m_blocks.back().lines - 1);
  return true;
}

void cLineList::MakeBlock(uint32_t k) {
  using namespace udeline_local;
  if (m_blockRecs[k]) return;
  const sLoadBlock& b = m_blocks[k];
  sLineRec* recs = m_arena + b.firstIndex;
  char* text = b.text;
  const uint32_t feeds = b.lastOpen ? b.lines - 1 : b.lines;
  uint32_t made = 0, begin = 0, index = b.firstIndex;
  auto make = [&](uint32_t length, uint32_t size) {
    sLineRec* line = recs + made;
    line->index = index++;
    line->commentState = 0;
    line->text = text + begin;
    line->used = static_cast<uint16_t>(length);
    line->size = static_cast<uint16_t>(size);
    if (made) line->prev = line - 1;
    if (made + 1 < b.lines) line->next = line + 1;
    ++made;
    begin += size;
  };
  auto feedAt = [&](uint32_t p) {
    uint32_t length = p - begin;
    if (length && text[p - 1] == '\r') --length;
    make(length, p + 1 - begin);
  };
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; made < feeds && i + 16 <= b.bytes; i += 16) {
    uint32_t m = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), lf)));
    while (m && made < feeds) {
      feedAt(i + static_cast<uint32_t>(__builtin_ctz(m)));
      m &= m - 1;
    }
  }
#endif
  for (; made < feeds && i < b.bytes; ++i)
    if (text[i] == '\n') feedAt(i);
  if (b.lastOpen) make(b.bytes - begin, b.bytes - begin);
  // The links across the block's edges: to a made neighbour both ways, else a mark.
  sLineRec* first = recs;
  sLineRec* last = recs + (b.lines - 1);
  if (k == 0) {
    first->prev = nullptr;
  } else if (sLineRec* before = m_blockRecs[k - 1]) {
    sLineRec* end = before + (m_blocks[k - 1].lines - 1);
    first->prev = end;
    if (end->next.Raw() & 1) end->next = first;
  } else {
    first->prev.SetMark(MarkFor(k - 1, true));
  }
  if (k + 1 == m_blocks.size()) {
    last->next = nullptr;
  } else if (sLineRec* after = m_blockRecs[k + 1]) {
    last->next = after;
    if (after->prev.Raw() & 1) after->prev = last;
  } else {
    last->next.SetMark(MarkFor(k + 1, false));
  }
  m_blockRecs[k] = recs;
  m_pendingLines -= b.lines;
  if (m_pendingLines == 0) Unregister(this);
}

sLineRec* cLineList::ResolveMark(int32_t mark) {
  const uint32_t k = static_cast<uint32_t>(mark) >> 2;
  if (k >= m_blocks.size()) FatalAssertion("a mark of a known block", udeline_local::kHeader, __LINE__);
  MakeBlock(k);
  return (mark & 2) ? m_blockRecs[k] + (m_blocks[k].lines - 1) : m_blockRecs[k];
}

bool cLineList::PendingRunAfter(const sLineRec* line, sPendingRun* run) const {
  if (!NextPending(line)) return false;
  const uint32_t k = static_cast<uint32_t>(line->next.Raw()) >> 2;
  uint32_t end = k;
  uint64_t bytes = 0;
  while (end < m_blocks.size() && !m_blockRecs[end] && !m_blocks[end].lastOpen) bytes += m_blocks[end++].bytes;
  if (end == k) return false;
  run->text = m_blocks[k].text;
  run->bytes = bytes;
  run->block = k;
  run->endBlock = end;
  return true;
}

uint64_t cLineList::LinesBefore(const sPendingRun& run, uint64_t offset) const {
  uint64_t lines = 0, at = 0;
  for (uint32_t k = run.block; k < run.endBlock; ++k) {
    const sLoadBlock& b = m_blocks[k];
    if (at + b.bytes <= offset) {
      lines += b.lines;
      at += b.bytes;
      continue;
    }
    const char* p = b.text;
    const char* stop = b.text + (offset - at);
    while (p < stop && (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p))))) {
      ++lines;
      ++p;
    }
    break;
  }
  return lines;
}

sLineRec* cLineList::RunLine(const sPendingRun& run, uint32_t n) {
  for (uint32_t k = run.block; k < run.endBlock; ++k) {
    if (n < m_blocks[k].lines) {
      MakeBlock(k);
      return m_blockRecs[k] + n;
    }
    n -= m_blocks[k].lines;
  }
  return nullptr;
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
