// The editor's text search for plain texts and patterns (see edsearch.h).
#include "edsearch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dbgutil.h"
#include "edcolour.h"
#include "editprompt.h"
#include "edpane.h"
#include "linesrv.h"
#include "optman.h"

namespace edsearch_local {

inline unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
// Letters, digits and the underscore of the C locale; bytes 128-255 are not word characters.
inline bool IsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool IsAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// One character of a backslash escape at text[*i] (the backslash): tab, form feed or the
// character itself; a backslash at the end is itself.
unsigned char Escape(const char* text, std::size_t length, std::size_t* i) {
  if (*i + 1 >= length) {
    ++*i;
    return '\\';
  }
  unsigned char c = static_cast<unsigned char>(text[*i + 1]);
  *i += 2;
  if (c == 't') return '\t';
  if (c == 'f') return 12;
  return c;
}

// The display column of an offset (tabs expanded).
int32_t ColumnOf(const sLineRec* line, uint16_t offset, uint32_t tabSize) {
  if (!line) return offset;
  if (tabSize == 0) tabSize = 1;
  int32_t col = 0;
  for (uint16_t i = 0; i < offset; ++i) {
    if (i < line->used && line->text[i] == '\t')
      col = static_cast<int32_t>((col / tabSize + 1) * tabSize);
    else
      ++col;
  }
  return col;
}

sFindSettings g_settings;
cLineSearcher* g_searcher = nullptr;
std::string g_optionsFile;
constexpr char kOptionsSection[] = "Text Editor";
// The switches' option ids in the application's options: section 11 ("Text Editor").
constexpr uint16_t kFindOptionSection = 11, kKeyFindExact = 1501, kKeyFindMagic = 1502, kKeyFindDirection = 1503;

}  // namespace edsearch_local

using namespace edsearch_local;

// ---- the pattern compiler ----

bool CompilePatternText(const char* text, std::size_t length, std::string* code) {
  using namespace patcode;
  code->clear();
  // Where the previous element starts in the code and what it is (0: none yet).
  std::size_t previous = 0;
  char previousKind = 0;
  for (std::size_t i = 0; i < length;) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    std::size_t start = code->size();
    char kind;
    if (ch == '?') {
      code->push_back(kAny);
      kind = kAny;
      ++i;
    } else if ((ch == '%' || ch == '<') && i == 0) {
      code->push_back(kLineStart);
      kind = kLineStart;
      ++i;
    } else if ((ch == '$' || ch == '>') && i == length - 1) {
      code->push_back(kLineEnd);
      kind = kLineEnd;
      ++i;
    } else if (ch == '[') {
      std::size_t j = i + 1;
      bool negated = j < length && text[j] == '~';
      if (negated) ++j;
      std::string members;
      bool closed = false;
      // Whether the member before a '-' came from a plain character (a range's left end).
      bool plainBefore = false;
      while (j < length) {
        unsigned char c = static_cast<unsigned char>(text[j]);
        if (c == ']') {
          closed = true;
          break;
        }
        if (c == '\\') {
          members.push_back(static_cast<char>(Escape(text, length, &j)));
          plainBefore = false;
          continue;
        }
        if (c == '-' && plainBefore && j + 1 < length) {
          unsigned char left = static_cast<unsigned char>(text[j - 1]);
          unsigned char right = static_cast<unsigned char>(text[j + 1]);
          if (IsAlnum(left) && IsAlnum(right) && left < right) {
            for (unsigned k = left + 1u; k <= right; ++k) members.push_back(static_cast<char>(k));
            j += 2;
            continue;
          }
        }
        members.push_back(static_cast<char>(c));
        plainBefore = true;
        ++j;
      }
      if (!closed) return false;
      if (members.size() + 2 > kMaxCode) return false;
      code->push_back(negated ? kNegClass : kClass);
      code->push_back(static_cast<char>(members.size()));
      code->append(members);
      kind = kClass;
      i = j + 1;
    } else if (ch == '@' && i > 0) {
      if (previousKind == kLineStart || previousKind == kLineEnd || previousKind == kClosure) return false;
      code->insert(code->begin() + static_cast<std::ptrdiff_t>(previous), kClosure);
      start = previous;
      kind = kClosure;
      ++i;
    } else if (ch == '*') {
      code->push_back(kClosure);
      code->push_back(kAny);
      kind = kClosure;
      ++i;
    } else {
      unsigned char c = ch == '\\' ? Escape(text, length, &i) : (++i, ch);
      code->push_back(kLiteral);
      code->push_back(static_cast<char>(c));
      kind = kLiteral;
    }
    if (code->size() > kMaxCode) return false;
    previous = start;
    previousKind = kind;
  }
  return true;
}

// ---- the engine ----

int cLineSearcher::Setup(const char* text, bool exact, bool wholeWord, bool patternSyntax) {
  m_exact = exact;
  m_wholeWord = wholeWord;
  m_patternSyntax = patternSyntax;
  m_valid = true;
  std::size_t n = text ? std::strlen(text) : 0;
  if (patternSyntax) {
    m_valid = CompilePatternText(text ? text : "", n, &m_pattern);
  } else {
    m_pattern.assign(text ? text : "", n);
    if (!exact)
      for (char& c : m_pattern) c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
  }
  SetProbe();
  return 1;
}

void cLineSearcher::SetProbe() {
  using namespace edsearch_local;
  m_probe.clear();
  m_probeAt = 0;
  if (!m_valid) return;
  // The literal every match begins with: the whole plain text, or a pattern's leading literal
  // characters (after a line-start mark; a closure is emitted ahead of its element, so a literal
  // in this run is never repeated or left out).
  std::string literal;
  if (!m_patternSyntax) {
    literal = m_pattern;
  } else {
    std::size_t code = 0;
    if (code < m_pattern.size() && m_pattern[code] == patcode::kLineStart) ++code;
    for (; code + 1 < m_pattern.size() && m_pattern[code] == patcode::kLiteral; code += 2) literal += m_pattern[code + 1];
  }
  if (m_exact) {
    m_probe = literal;
    return;
  }
  // Case ignored: the longest run of characters without a case of their own, which the text
  // holds exactly as the pattern gives them.
  auto cased = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t best = 0, bestAt = 0;
  for (std::size_t i = 0; i < literal.size();) {
    if (cased(static_cast<unsigned char>(literal[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < literal.size() && !cased(static_cast<unsigned char>(literal[j]))) ++j;
    if (j - i > best) {
      best = j - i;
      bestAt = i;
    }
    i = j;
  }
  m_probe = literal.substr(bestAt, best);
  m_probeAt = static_cast<uint32_t>(bestAt);
}

sLineRec* cLineSearcher::NextCandidate(sLineRec* line, uint32_t* index) const {
  const std::size_t n = m_probe.size();
  // Pieces of a few lines first, so that a search with a match on every line costs no more than
  // the walk to it; longer pieces while none of them holds the probe.
  uint32_t piece = 8;
  while (line) {
    if (!line->text) return line;
    // A run of lines whose text areas follow each other (the lines of one load block, as a
    // rule): one search over it passes the lines that cannot hold the probe. A match lies within
    // one line's text, so none is missed where a piece ends.
    sLineRec* last = line;
    uint32_t runLines = 1;
    for (; runLines < piece; ++runLines) {
      sLineRec* next = last->next;
      if (!next || !next->text || last->text + last->size != next->text) break;
      last = next;
    }
    if (last == line) return line;  // a line on its own: its own search is the quicker look
    if (piece < 4096) piece *= 2;
    const char* from = line->text;
    const std::size_t span = static_cast<std::size_t>(last->text + last->used - from);
    const char* hit = span >= n ? static_cast<const char*>(memmem(from, span, m_probe.data(), n)) : nullptr;
    if (!hit) {
      // No line of the run holds it.
      *index += runLines - 1;
      line = last->next;
      if (line) ++*index;
      continue;
    }
    // Lines whose areas end before the match would begin hold none: a match there would have
    // put the probe ahead of this first place of it.
    const std::size_t start = static_cast<std::size_t>(hit - from) >= m_probeAt ? static_cast<std::size_t>(hit - from) - m_probeAt : 0;
    while (line != last && static_cast<std::size_t>(line->text + line->size - from) <= start) {
      line = line->next;
      ++*index;
    }
    return line;
  }
  return nullptr;
}

bool cLineSearcher::IsWholeWord(const sLineRec* line, uint32_t start, uint32_t n) const {
  if (start > 0 && IsWordChar(static_cast<unsigned char>(line->text[start - 1]))) return false;
  if (start + n < line->used && IsWordChar(static_cast<unsigned char>(line->text[start + n]))) return false;
  return true;
}

int cLineSearcher::PlainForward(const sLineRec* line, uint16_t* offset) const {
  uint32_t n = static_cast<uint32_t>(m_pattern.size());
  uint32_t used = line->used;
  if (n == 0 || n > used || *offset > used - n) return -1;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(line->text.Get());
  const unsigned char* pattern = reinterpret_cast<const unsigned char*>(m_pattern.data());
  uint32_t last = used - n;
  unsigned char first = pattern[0];
  if (m_exact) {
    for (uint32_t s = *offset; s <= last;) {
      const void* hit = std::memchr(text + s, first, last - s + 1);
      if (!hit) return -1;
      s = static_cast<uint32_t>(static_cast<const unsigned char*>(hit) - text);
      if (std::memcmp(text + s + 1, pattern + 1, n - 1) == 0 && (!m_wholeWord || IsWholeWord(line, s, n))) {
        *offset = static_cast<uint16_t>(s);
        return static_cast<int>(n);
      }
      ++s;
    }
    return -1;
  }
  // Case ignored: the pattern is already lower case. With characters that have no case, a match
  // can stand only where they do, and the first of them is looked for alone.
  if (!m_probe.empty()) {
    const uint32_t at = m_probeAt, m = static_cast<uint32_t>(m_probe.size());
    const unsigned char* probe = reinterpret_cast<const unsigned char*>(m_probe.data());
    for (uint32_t s = *offset; s <= last;) {
      const void* hit = std::memchr(text + s + at, probe[0], last - s + 1);
      if (!hit) return -1;
      s = static_cast<uint32_t>(static_cast<const unsigned char*>(hit) - text) - at;
      if (std::memcmp(text + s + at + 1, probe + 1, m - 1) == 0) {
        uint32_t k = 0;
        while (k < n && Fold(text[s + k]) == pattern[k]) ++k;
        if (k == n && (!m_wholeWord || IsWholeWord(line, s, n))) {
          *offset = static_cast<uint16_t>(s);
          return static_cast<int>(n);
        }
      }
      ++s;
    }
    return -1;
  }
  unsigned char upper = first >= 'a' && first <= 'z' ? static_cast<unsigned char>(first - 32) : first;
  // The next place of either case of the first character: each case's next place is kept until
  // the scan passes it.
  const unsigned char* end = text + last + 1;
  const unsigned char* nextLower = nullptr;
  const unsigned char* nextUpper = first == upper ? end : nullptr;
  for (uint32_t s = *offset; s <= last; ++s) {
    if (!nextLower || nextLower < text + s) {
      nextLower = static_cast<const unsigned char*>(std::memchr(text + s, first, static_cast<std::size_t>(end - text - s)));
      if (!nextLower) nextLower = end;
    }
    if (!nextUpper || nextUpper < text + s) {
      nextUpper = static_cast<const unsigned char*>(std::memchr(text + s, upper, static_cast<std::size_t>(end - text - s)));
      if (!nextUpper) nextUpper = end;
    }
    const unsigned char* hit = std::min(nextLower, nextUpper);
    if (hit == end) return -1;
    s = static_cast<uint32_t>(hit - text);
    uint32_t k = 1;
    while (k < n && Fold(text[s + k]) == pattern[k]) ++k;
    if (k == n && (!m_wholeWord || IsWholeWord(line, s, n))) {
      *offset = static_cast<uint16_t>(s);
      return static_cast<int>(n);
    }
  }
  return -1;
}

int cLineSearcher::PlainBackward(const sLineRec* line, uint16_t* offset) const {
  uint32_t n = static_cast<uint32_t>(m_pattern.size());
  uint32_t used = line->used;
  if (n == 0 || n > used) return -1;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(line->text.Get());
  const unsigned char* pattern = reinterpret_cast<const unsigned char*>(m_pattern.data());
  for (int64_t s = std::min<uint32_t>(*offset, used - n); s >= 0; --s) {
    uint32_t k = 0;
    if (m_exact)
      while (k < n && text[s + k] == pattern[k]) ++k;
    else
      while (k < n && Fold(text[s + k]) == pattern[k]) ++k;
    if (k == n && (!m_wholeWord || IsWholeWord(line, static_cast<uint32_t>(s), n))) {
      *offset = static_cast<uint16_t>(s);
      return static_cast<int>(n);
    }
  }
  return -1;
}

std::size_t cLineSearcher::ElementLength(std::size_t code) const {
  char k = m_pattern[code];
  if (k == patcode::kLiteral) return 2;
  if (k == patcode::kClass || k == patcode::kNegClass)
    return static_cast<unsigned char>(m_pattern[code + 1]) + 2u;
  return 1;
}

bool cLineSearcher::InClass(unsigned char c, std::size_t members, std::size_t count) const {
  const unsigned char* m = reinterpret_cast<const unsigned char*>(m_pattern.data()) + members;
  for (std::size_t i = count; i-- > 0;) {
    if (m[i] == c || (!m_exact && Fold(m[i]) == Fold(c))) return true;
  }
  return false;
}

bool cLineSearcher::MatchOne(const sLineRec* line, uint32_t* offset, std::size_t code) const {
  if (*offset >= line->used) return false;
  unsigned char c = static_cast<unsigned char>(line->text[*offset]);
  bool ok;
  switch (m_pattern[code]) {
    case patcode::kLiteral: {
      unsigned char p = static_cast<unsigned char>(m_pattern[code + 1]);
      ok = c == p || (!m_exact && Fold(c) == Fold(p));
      break;
    }
    case patcode::kAny: ok = true; break;
    case patcode::kClass: ok = InClass(c, code + 2, static_cast<unsigned char>(m_pattern[code + 1])); break;
    case patcode::kNegClass: ok = !InClass(c, code + 2, static_cast<unsigned char>(m_pattern[code + 1])); break;
    default: ok = false; break;
  }
  if (ok) ++*offset;
  return ok;
}

bool cLineSearcher::MatchAt(const sLineRec* line, uint32_t offset, std::size_t code) {
  std::size_t end = m_pattern.size();
  if (code < end && m_pattern[code] == patcode::kLineStart) {
    if (offset != 0) return false;
    ++code;
  }
  for (;;) {
    if (code >= end) {
      m_matchEnd = offset;
      return true;
    }
    char k = m_pattern[code];
    if (k == patcode::kLineEnd) {
      if (offset != line->used) return false;
      ++code;
      continue;
    }
    if (offset > line->used) return false;
    if (k == patcode::kClosure) {
      std::size_t element = code + 1;
      std::size_t rest = element + ElementLength(element);
      uint32_t at = offset;
      uint32_t count = 0;
      while (at < line->used && MatchOne(line, &at, element)) ++count;
      for (;;) {
        if (MatchAt(line, at, rest)) return true;
        if (count == 0) return false;
        --count;
        --at;
      }
    }
    if (!MatchOne(line, &offset, code)) return false;
    code += ElementLength(code);
  }
}

int cLineSearcher::PatternForward(const sLineRec* line, uint16_t* offset) {
  uint32_t used = line->used;
  if (*offset > used) return -1;
  auto accept = [&](uint32_t at) {
    int length = static_cast<int>(m_matchEnd - at);
    // An empty match at the very end of the buffer is none.
    if (length == 0 && at == used && m_lastLine) return -1;
    *offset = static_cast<uint16_t>(at);
    return length;
  };
  const uint32_t probeAt = m_probeAt, probeLength = static_cast<uint32_t>(m_probe.size());
  if (m_pattern[0] == patcode::kLineStart) {
    if (*offset != 0) return -1;
    // The leading literal can stand only at the line's start.
    if (probeLength && (used < probeAt + probeLength || std::memcmp(line->text + probeAt, m_probe.data(), probeLength) != 0))
      return -1;
    if (!MatchAt(line, 0, 0)) return -1;
    return accept(0);
  }
  // A pattern that begins with a literal is tried only where that character stands.
  if (m_pattern[0] == patcode::kLiteral) {
    unsigned char c = static_cast<unsigned char>(m_pattern[1]);
    unsigned char other = c;
    if (!m_exact) {
      if (c >= 'a' && c <= 'z') other = static_cast<unsigned char>(c - 32);
      else if (c >= 'A' && c <= 'Z') other = static_cast<unsigned char>(c + 32);
    }
    const unsigned char* text = reinterpret_cast<const unsigned char*>(line->text.Get());
    if (probeLength) {
      // Only where the literal's characters without a case stand.
      for (uint32_t at = *offset; at + probeAt + probeLength <= used;) {
        const void* hit = std::memchr(text + at + probeAt, static_cast<unsigned char>(m_probe[0]), used - probeLength - probeAt - at + 1);
        if (!hit) return -1;
        at = static_cast<uint32_t>(static_cast<const unsigned char*>(hit) - text) - probeAt;
        if (std::memcmp(text + at + probeAt + 1, m_probe.data() + 1, probeLength - 1) == 0 && MatchAt(line, at, 0))
          return accept(at);
        ++at;
      }
      return -1;
    }
    for (uint32_t at = *offset; at < used; ++at) {
      if (text[at] != c && text[at] != other) continue;
      if (MatchAt(line, at, 0)) return accept(at);
    }
    return -1;
  }
  // A pattern that begins with the line's end can match only there.
  if (m_pattern[0] == patcode::kLineEnd) {
    if (!MatchAt(line, used, 0)) return -1;
    return accept(used);
  }
  for (uint32_t at = *offset; at <= used; ++at) {
    if (MatchAt(line, at, 0)) {
      int length = accept(at);
      if (length >= 0) return length;
    }
  }
  return -1;
}

int cLineSearcher::PatternBackward(const sLineRec* line, uint16_t* offset) {
  uint32_t used = line->used;
  for (int64_t at = std::min<uint32_t>(*offset, used); at >= 0; --at) {
    if (!MatchAt(line, static_cast<uint32_t>(at), 0)) continue;
    int length = static_cast<int>(m_matchEnd - static_cast<uint32_t>(at));
    if (length == 0 && static_cast<uint32_t>(at) == used && m_lastLine) continue;
    *offset = static_cast<uint16_t>(at);
    return length;
  }
  return -1;
}

int cLineSearcher::Search(sTextPos* pos, bool backward) {
  if (m_pattern.empty() || !m_valid || !pos || !pos->line) return -1;
  sLineRec* line = pos->line;
  uint16_t offset = pos->offset;
  uint32_t index = pos->lineIndex;
  uint32_t searched = 0;
  for (;;) {
    m_lastLine = line->next == nullptr;
    int found;
    if (m_patternSyntax)
      found = backward ? PatternBackward(line, &offset) : PatternForward(line, &offset);
    else
      found = backward ? PlainBackward(line, &offset) : PlainForward(line, &offset);
    if (found >= 0) {
      pos->line = line;
      pos->offset = offset;
      pos->lineIndex = index;
      return found;
    }
    if (backward) {
      line = line->prev;
      if (!line) break;
      offset = line->used;
      --index;
    } else {
      line = line->next;
      if (!line) break;
      offset = 0;
      ++index;
      // The lines right after the start are searched one by one (matches close together cost no
      // look ahead); past them the lines that cannot hold a match are passed over in runs.
      if (!m_probe.empty() && ++searched > 2) {
        line = NextCandidate(line, &index);
        if (!line) break;
      }
    }
  }
  return -1;
}

// ---- the find settings and histories ----

sFindSettings& FindSettings() { return g_settings; }

std::string cFindHistory::At(std::size_t i) const {
  cStr text;
  EditorHistory(m_list).GetText(text, static_cast<int>(i < 10 ? i : 10));
  return text.GetText() ? std::string(text.GetText()) : std::string();
}

void cFindHistory::Load(const std::string& iniPath) {
  std::vector<std::string> items;
  for (int i = 0; i < 10; ++i) {
    char key[16], value[260] = {};
    std::snprintf(key, sizeof key, "Item%d", i);
    if (GetPrivateProfileStringA(m_section, key, "", value, sizeof value, iniPath.c_str()) && *value)
      items.push_back(value);
  }
  EditorHistory(m_list).Assign(items);
}

void cFindHistory::Save(const std::string& iniPath) const {
  const std::vector<std::string> items = Items();
  for (int i = 0; i < 10; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Item%d", i);
    WritePrivateProfileStringA(m_section, key, i < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(i)].c_str() : nullptr,
                               iniPath.c_str());
  }
}

cFindHistory& PatternHistory() {
  static cFindHistory history(kHistorySearchPatterns, "HistorySearchPattern");
  return history;
}

cFindHistory& ReplaceHistory() {
  static cFindHistory history(kHistoryReplaceStrings, "HistoryReplaceString");
  return history;
}

void SetFindOptionsFile(const std::string& iniPath) {
  g_optionsFile = iniPath;
  if (iniPath.empty()) return;
  const char* ini = iniPath.c_str();
  g_settings.exact = GetPrivateProfileIntA(kOptionsSection, "FindExact", 0, ini) ? 1 : 0;
  g_settings.patternSyntax = GetPrivateProfileIntA(kOptionsSection, "FindMagic", 0, ini) ? 1 : 0;
  g_settings.backward = GetPrivateProfileIntA(kOptionsSection, "FindDirection", 0, ini) ? 1 : 0;
  PatternHistory().Load(iniPath);
  ReplaceHistory().Load(iniPath);
  if (g_searcher) RebuildFindSearcher();
}

void SaveFindOptions() {
  if (g_optionsFile.empty()) return;
  const char* ini = g_optionsFile.c_str();
  WritePrivateProfileStringA(kOptionsSection, "FindExact", g_settings.exact ? "1" : "0", ini);
  WritePrivateProfileStringA(kOptionsSection, "FindMagic", g_settings.patternSyntax ? "1" : "0", ini);
  WritePrivateProfileStringA(kOptionsSection, "FindDirection", g_settings.backward ? "1" : "0", ini);
  PatternHistory().Save(g_optionsFile);
  ReplaceHistory().Save(g_optionsFile);
}

void RegisterFindOptions(iOptionManager* options) {
  if (!options) return;
  options->RegisterIntOption(OptionId(kFindOptionSection, kKeyFindExact), &g_settings.exact);
  options->RegisterIntOption(OptionId(kFindOptionSection, kKeyFindMagic), &g_settings.patternSyntax);
  options->RegisterIntOption(OptionId(kFindOptionSection, kKeyFindDirection), &g_settings.backward);
}

void SetFindPattern(const char* text) {
  std::memset(g_settings.pattern, 0, sizeof g_settings.pattern);
  if (!text) return;
  std::size_t n = std::min<std::size_t>(std::strlen(text), 256);
  std::memcpy(g_settings.pattern, text, n);
}

void RebuildFindSearcher() {
  if (!g_searcher) g_searcher = new cLineSearcher;
  g_searcher->Setup(g_settings.pattern, g_settings.exact != 0, g_settings.wholeWords != 0,
                    g_settings.patternSyntax != 0);
}

cLineSearcher* FindSearcher() { return g_searcher; }

std::string PatternForMessage(const std::string& pattern) {
  if (pattern.size() > 43) return pattern.substr(0, 40) + "...";
  return pattern;
}

// The pattern is an argument of the message, never its format.
void ReportPatternNotFound(const std::string& pattern) {
  GetEditPrompts()->PaneMessage("Pattern \"" + PatternForMessage(pattern) + "\" not found");
}

void ReportNoPattern() { GetEditPrompts()->PaneMessage("No pattern"); }

void ReportInvalidPattern() { GetEditPrompts()->PaneMessage("Invalid pattern"); }

// ---- targets ----

sFindTarget CurrentFindTarget() {
  sFindTarget target;
  cEditPane* pane = cEditPane::Current();
  if (!pane || pane->Orphaned() || !pane->Buffer()) return target;
  target.buffer = pane->Buffer();
  target.state = &pane->State();
  target.pane = pane;
  return target;
}

void RefreshFindTarget(sFindTarget& target) {
  uint32_t bits = target.updateBits;
  target.updateBits = 0;
  if (!target.pane || !bits) return;
  target.state->displayStale = true;
  target.pane->Invalidate(4, true, target.textChanged, true);
  target.textChanged = false;
  target.pane->Update();
  target.pane->UpdateStatusFields(true);
}

bool TargetBlock(const sFindTarget& target, sEditBlock* block) {
  const cEditPaneState& s = *target.state;
  if (!s.selectionShown) return false;
  bool anchorFirst = s.anchorLine < s.cursorLine || (s.anchorLine == s.cursorLine && s.anchorCol <= s.cursorCol);
  sEditBlock b;
  b.mode = s.selectMode;
  cLineList& lines = target.buffer->Lines();
  if (s.selectMode == kSelectColumn) {
    b.startLine = std::min(s.anchorLine, s.cursorLine);
    b.endLine = std::max(s.anchorLine, s.cursorLine);
    int32_t left = std::min(s.anchorDisplayCol, s.cursorDisplayCol);
    int32_t right = std::max(s.anchorDisplayCol, s.cursorDisplayCol);
    sLineRec* first = lines.LineAt(b.startLine);
    sLineRec* last = lines.LineAt(b.endLine);
    b.startCol = first ? edblock::ColumnToOffset(first, static_cast<uint32_t>(left), target.buffer->TabSize()) : 0;
    b.endCol = last ? edblock::ColumnToOffset(last, static_cast<uint32_t>(right), target.buffer->TabSize()) : 0;
  } else if (s.selectMode == kSelectLine) {
    b.startLine = std::min(s.anchorLine, s.cursorLine);
    uint32_t last = std::max(s.anchorLine, s.cursorLine);
    b.startCol = 0;
    if (last + 1 < lines.Count()) {
      b.endLine = last + 1;
      b.endCol = 0;
    } else {
      b.endLine = last;
      sLineRec* l = lines.LineAt(last);
      b.endCol = l ? l->used : 0;
    }
  } else {
    b.startLine = anchorFirst ? s.anchorLine : s.cursorLine;
    b.startCol = anchorFirst ? s.anchorCol : s.cursorCol;
    b.endLine = anchorFirst ? s.cursorLine : s.anchorLine;
    b.endCol = anchorFirst ? s.cursorCol : s.anchorCol;
  }
  *block = b;
  return true;
}

void RemoveTargetBlock(sFindTarget& target) {
  cEditPaneState& s = *target.state;
  if (!s.selectionShown) return;
  s.selectionShown = false;
  s.hasAnchor = false;
  s.caretOn = true;
  target.updateBits |= 0x02;
}

void TargetCharRight(sFindTarget& target) {
  cEditPaneState& s = *target.state;
  sLineRec* l = target.buffer->Lines().LineAt(s.cursorLine);
  if (!l) return;
  if (s.cursorCol < l->used) {
    ++s.cursorCol;
  } else if (l->next) {
    ++s.cursorLine;
    s.cursorCol = 0;
  }
  s.displayStale = true;
}

// ---- searching a pane ----

void SelectMatch(sFindTarget& target, const sTextPos& pos, int length, uint32_t flags) {
  cEditPaneState& s = *target.state;
  s.cursorLine = pos.lineIndex;
  s.cursorCol = pos.offset;
  s.displayStale = true;
  uint32_t tab = target.buffer->TabSize();
  if (!s.selectionShown && length != 0) {
    s.hasAnchor = true;
    s.anchorLine = s.cursorLine;
    s.anchorCol = s.cursorCol;
    s.anchorDisplayCol = ColumnOf(pos.line, s.cursorCol, tab);
    s.selectMode = kSelectStream;
    s.selectionShown = true;
    s.caretOn = false;
    s.cursorCol = static_cast<uint16_t>(pos.offset + length);
  } else if (s.selectionShown && length != 0) {
    bool after = s.cursorLine > s.anchorLine || (s.cursorLine == s.anchorLine && s.cursorCol > s.anchorCol);
    if (after) s.cursorCol = static_cast<uint16_t>(pos.offset + length);
  }
  s.cursorDisplayCol = ColumnOf(pos.line, s.cursorCol, tab);
  target.updateBits |= flags ? flags : 0x29;
}

bool FindInPane(sFindTarget& target, cLineSearcher* engine, bool backward, int* length) {
  if (!engine || !target.Valid()) return false;
  cLineList& lines = target.buffer->Lines();
  cEditPaneState& s = *target.state;
  sEditBlock block;
  bool marked = TargetBlock(target, &block);
  uint32_t line = s.cursorLine;
  uint16_t offset = s.cursorCol;
  if (marked) {
    line = backward ? block.startLine : block.endLine;
    offset = backward ? block.startCol : block.endCol;
  }
  sTextPos pos;
  pos.line = lines.LineAt(line);
  if (!pos.line) return false;
  if (offset > pos.line->used) offset = pos.line->used;
  if (backward) {
    if (offset != 0) {
      --offset;
    } else {
      if (!pos.line->prev) return false;
      pos.line = pos.line->prev;
      --line;
      offset = pos.line->used ? static_cast<uint16_t>(pos.line->used - 1) : 0;
    }
  }
  pos.offset = offset;
  pos.lineIndex = line;
  int found = engine->Search(&pos, backward);
  if (found < 0) return false;
  uint32_t extra = !marked && pos.lineIndex == s.cursorLine ? 0x02 : 0x08;
  SelectMatch(target, pos, found, 0x21 | extra);
  if (length) *length = found;
  return true;
}

bool FindAgainCore(sFindTarget& target, bool backward, bool useSelection) {
  if (!target.Valid()) return false;
  cEditBuffer& buffer = *target.buffer;
  cEditPaneState& s = *target.state;
  sEditBlock block;
  if (useSelection && TargetBlock(target, &block) && block.startLine == block.endLine &&
      block.endCol - block.startCol <= 127) {
    std::string text = edblock::GetBlockText(buffer, block);
    if (!text.empty()) {
      SetFindPattern(text.c_str());
      RebuildFindSearcher();
    }
  }
  if (!g_settings.pattern[0] && PatternHistory().Count()) {
    SetFindPattern(PatternHistory().At(0).c_str());
    RebuildFindSearcher();
  }
  if (!g_searcher) RebuildFindSearcher();
  if (!g_settings.pattern[0]) {
    ReportNoPattern();
    return false;
  }
  if (!g_searcher->Valid()) {
    ReportInvalidPattern();
    return false;
  }
  buffer.Lines().Undo().SetGroup(NextUndoGroup());
  if (TargetBlock(target, &block)) {
    ededit::RecordUndo(buffer, &s, kUndoCursorMoved);
    s.cursorLine = block.startLine;
    s.cursorCol = block.startCol;
    s.displayStale = true;
    RemoveTargetBlock(target);
    target.updateBits |= 0x01;
  }
  ededit::RecordUndo(buffer, &s, kUndoCursorMoved);
  uint32_t line = s.cursorLine;
  uint16_t offset = s.cursorCol;
  // Forward, the search starts one character on, so the previous match's start is skipped;
  // backward it starts one character before the cursor by itself.
  if (!backward) TargetCharRight(target);
  bool found = FindInPane(target, g_searcher, backward);
  if (!found) {
    s.cursorLine = line;
    s.cursorCol = offset;
    s.displayStale = true;
    target.updateBits |= 0x21;
    ReportPatternNotFound(g_settings.pattern);
  }
  RefreshFindTarget(target);
  return found;
}

bool FindLineComment(sFindTarget& target) {
  if (!target.Valid()) return false;
  cEditBuffer& buffer = *target.buffer;
  cEditPaneState& s = *target.state;
  ededit::RecordUndo(buffer, &s, kUndoCursorMoved);
  RemoveTargetBlock(target);
  s.cursorCol = 0;
  ededit::RecordUndo(buffer, &s, kUndoCursorMoved);
  cLineSearcher engine;
  engine.Setup("//", true, false, false);
  sTextPos pos;
  pos.line = buffer.Lines().LineAt(s.cursorLine);
  pos.lineIndex = s.cursorLine;
  int found = engine.Search(&pos, false);
  s.cursorLine = pos.lineIndex;
  s.cursorCol = pos.offset;
  s.displayStale = true;
  if (found < 0) return false;
  SelectMatch(target, pos, found, 0);
  s.cursorCol = static_cast<uint16_t>(s.cursorCol - 2);
  return true;
}

void FindAgain() {
  sFindTarget target = CurrentFindTarget();
  FindAgainCore(target, g_settings.backward != 0, false);
}

void FindSelection() {
  sFindTarget target = CurrentFindTarget();
  FindAgainCore(target, g_settings.backward != 0, true);
}

void FindNext() {
  sFindTarget target = CurrentFindTarget();
  FindAgainCore(target, false, g_settings.patternSyntax == 0);
}

void FindPrev() {
  sFindTarget target = CurrentFindTarget();
  FindAgainCore(target, true, g_settings.patternSyntax == 0);
}

std::string GetFindStatePattern() {
  unsigned char first = static_cast<unsigned char>(g_settings.pattern[0]);
  if (first >= 0x20 && first < 0x7f) return g_settings.pattern;
  return PatternHistory().At(0);
}

void SetFindState(const char* pattern, bool ignoreCase, bool wholeWords, bool patternSyntax) {
  SetFindPattern(pattern);
  g_settings.exact = ignoreCase ? 0 : 1;
  g_settings.wholeWords = wholeWords ? 1 : 0;
  g_settings.patternSyntax = patternSyntax ? 1 : 0;
  g_settings.backward = 0;
  RebuildFindSearcher();
}

// ---- the file test of find in files ----

cTextSearcher::cTextSearcher() = default;

cTextSearcher::~cTextSearcher() {
  Reset();
  delete m_source;
  delete m_engine;
}

int cTextSearcher::SetPattern(const std::string& text) {
  m_pattern = text;
  if (!m_engine) m_engine = new cLineSearcher;
  m_engine->Setup(m_pattern.c_str(), (m_flags & kIgnoreCase) == 0, (m_flags & kWholeWords) != 0,
                  (m_flags & kPatternSyntax) != 0);
  return 1;
}

void cTextSearcher::Configure(const std::string& pattern, bool ignoreCase, bool wholeWords, bool patternSyntax) {
  if (pattern.empty() || (patternSyntax && pattern == "*")) AssertionFailed(nullptr, "gfsutil", 73);
  m_flags = (ignoreCase ? kIgnoreCase : 0) | (wholeWords ? kWholeWords : 0) | (patternSyntax ? kPatternSyntax : 0);
  SetPattern(pattern);
}

void cTextSearcher::SetFile(const std::string& file) {
  if (!m_source) m_source = new sSearchSource;
  Reset();
  m_source->file = file;
  m_source->kind = 2;
}

void cTextSearcher::Reset() {
  if (!m_source) return;
  if (m_source->buffer) linesrv::ReleaseBuffer(m_source->buffer);
  m_source->buffer = nullptr;
  m_source->position = sTextPos();
  m_source->file.clear();
  m_source->kind = 0;
}

bool cTextSearcher::Matches() {
  if (!m_source || !m_engine || m_source->kind != 2) return false;
  if (!m_source->buffer) {
    cEditBuffer* buffer = linesrv::FindBuffer(m_source->file);
    if (buffer)
      linesrv::AddRefBuffer(buffer);
    else
      buffer = linesrv::OpenBuffer(m_source->file);
    if (!buffer) return false;
    m_source->buffer = buffer;
    m_source->position.line = buffer->Lines().First();
    m_source->position.offset = 0;
    m_source->position.lineIndex = 0;
  }
  if (m_pattern.empty() || ((m_flags & kPatternSyntax) && m_pattern == "*")) return true;
  if (!m_source->position.line) return false;
  sTextPos pos = m_source->position;
  return m_engine->Search(&pos, false) >= 0;
}
