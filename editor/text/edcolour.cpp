// Line colouring: a buffer line turned into characters with attributes (see edcolour.h).
#include "edcolour.h"

#include <cctype>
#include <cstring>

namespace edcolour_local {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsIdentStart(char c, int language) { return IsLetter(c) || c == '_' || (language == 1 && c == '@'); }
bool IsIdent(char c, int language) { return IsIdentStart(c, language) || (c >= '0' && c <= '9'); }

bool EndsInBackslash(const sLineRec* l) { return l && l->used && l->text[l->used - 1] == '\\'; }

// The state the line after `line` starts in, given the state `line` starts in.
uint16_t StateAfter(const sLineRec* line, uint16_t state) {
  if (state == 10) state = kOutsideComment;
  const char* t = line->text;
  const int n = line->used;
  // Each character that can change the state is looked for, the one after it read as its pair;
  // a character in the last place has no pair and changes nothing.
  auto next = [&](int from, char c) -> int {
    const void* at = std::memchr(t + from, c, static_cast<size_t>(n - 1 - from));
    return at ? static_cast<int>(static_cast<const char*>(at) - t) : n;
  };
  for (int i = 0; i + 1 < n;) {
    if (state == kOutsideComment) {
      const int slash = next(i, '/'), quote = next(i, '"');
      i = slash < quote ? slash : quote;
      if (i + 1 >= n) break;
      if (i == quote) {
        state = 10;
        ++i;
      } else if (t[i + 1] == '/') {
        break;
      } else if (t[i + 1] == '*') {
        state = kInsideComment;
        i += 2;
      } else {
        ++i;
      }
    } else if (state == 10) {
      i = next(i, '"') + 1;
      if (i <= n) state = kOutsideComment;
    } else if (state == kInsideComment) {
      i = next(i, '*');
      if (i + 1 >= n) break;
      if (t[i + 1] == '/') {
        state = kOutsideComment;
        i += 2;
      } else {
        ++i;
      }
    } else {
      break;
    }
  }
  return state == 10 ? kOutsideComment : state;
}

}  // namespace edcolour_local

sColourSetup SetupFor(cEditBuffer& buffer) {
  sColourSetup s;
  s.language = buffer.Options().language;
  s.keywords = GetKeywordSet(s.language);
  s.comments = s.preprocessor = s.keywordsOn = s.language != kLanguageNone;
  if (buffer.Options().enableCustomKeys && !CustomKeywords().Empty()) s.custom = &CustomKeywords();
  s.tabSize = buffer.TabSize();
  return s;
}

uint32_t FormatLine(const sLineRec* line, uint32_t lineIndex, const sColourSetup& setup, std::string* text,
                    std::vector<uint8_t>* attrs) {
  using namespace edcolour_local;
  uint32_t width = setup.width > 1024 ? 1024 : setup.width;
  text->assign(width, ' ');
  attrs->assign(width, 0);
  if (!line) return 0;
  int state = 7;
  if (setup.comments && line->commentState == kInsideComment) {
    state = 1;
  } else if (setup.preprocessor && EndsInBackslash(line->prev)) {
    const sLineRec* first = line->prev;
    while (EndsInBackslash(first->prev)) first = first->prev;
    uint16_t i = 0;
    while (i < first->used && (first->text[i] == ' ' || first->text[i] == '\t')) ++i;
    if (i < first->used && first->text[i] == '#') state = 4;
  }
  uint32_t left = setup.leftColumn, right = left + width;
  uint32_t col = 0;
  const char* t = line->text;
  auto put = [&](char c, int kind) {
    if (col >= left && col < right) {
      (*text)[col - left] = c;
      (*attrs)[col - left] = static_cast<uint8_t>(kind);
    }
  };
  bool wordEligible = true;
  for (uint32_t i = 0; i < line->used && col < right;) {
    char c = t[i];
    if (!IsIdent(c, setup.language)) wordEligible = true;
    if (setup.comments && state == 1 && c == '/' && i > 0 && t[i - 1] == '*') {
      put(c, 1);
      state = 7;
      ++col;
      ++i;
      continue;
    }
    if (c == '\t') {
      if (setup.tabsVisible) put(c, 0);
      col += setup.tabSize - col % setup.tabSize;
      ++i;
      continue;
    }
    if (state == 7) {
      if (c == '#')
        state = setup.preprocessor ? 4 : 0;
      else if (static_cast<unsigned char>(c) > ' ')
        state = 0;
    }
    if (c == '"' && (state == 0 || state == 10)) {
      bool escaped = i > 0 && t[i - 1] == '\\' && !(i > 1 && t[i - 2] == '\\');
      if (!escaped) state = state == 0 ? 10 : 0;
    }
    const bool fileTypeWords = setup.keywordsOn && setup.keywords;
    if (state == 0 && (fileTypeWords || setup.custom) && wordEligible && IsIdentStart(c, setup.language) &&
        (i == 0 || !IsIdent(t[i - 1], setup.language))) {
      // Only words that can reach the visible columns are looked up: a file-type keyword has at
      // most 32 characters, a custom one at most the longest custom keyword's.
      bool forFileType = fileTypeWords && col + 32 >= left;
      bool forCustom = setup.custom && line->used - i >= setup.custom->Shortest() &&
                       col + setup.custom->Longest() >= left;
      if (forFileType || forCustom) {
        uint32_t end = i;
        while (end < line->used && IsIdent(t[end], setup.language)) {
          char w = t[end];
          if (!(IsLetter(w) || w == '_' || (setup.language == 1 && w == '@'))) forFileType = false;
          ++end;
        }
        uint32_t length = end - i;
        if (col + length < left) {
          // Wholly left of the view: nothing to show of it.
          col += length;
          i = end;
          continue;
        }
        forFileType = forFileType && length >= 1 && length <= 32 && length < 128;
        forCustom = forCustom && length >= setup.custom->Shortest() && length <= setup.custom->Longest() &&
                    length < 128;
        uint8_t kind = 0;
        if (forCustom && setup.custom->Contains(t + i, length))
          kind = kAttrCustomKeyword;
        else if (forFileType && setup.keywords->Contains(t + i, length))
          kind = kAttrKeyword;
        if (kind) {
          for (uint32_t k = i; k < end; ++k, ++col) put(t[k], kind);
          i = end;
          continue;
        }
        wordEligible = false;
      }
    }
    if (setup.comments && state != 1 && state != 2 && state != 10 && c == '/' && i + 1 < line->used) {
      if (t[i + 1] == '/') state = 2;
      else if (t[i + 1] == '*') state = 1;
    }
    put(c, state);
    ++col;
    ++i;
  }
  if (setup.cursorLine >= 0 && lineIndex == static_cast<uint64_t>(setup.cursorLine))
    for (uint8_t& a : *attrs) a |= kAttrCurrentLine;
  if (const sEditBlock* b = setup.block) {
    int64_t from = -1, to = -1;
    auto displayOf = [&](uint16_t offset) {
      uint32_t dc = 0;
      for (uint16_t k = 0; k < offset && k < line->used; ++k)
        dc = t[k] == '\t' ? dc + setup.tabSize - dc % setup.tabSize : dc + 1;
      return static_cast<int64_t>(dc + (offset > line->used ? offset - line->used : 0));
    };
    if (lineIndex >= b->startLine && lineIndex <= b->endLine) {
      if (b->mode == kSelectColumn) {
        from = b->startCol;
        to = b->endCol;
      } else {
        from = lineIndex == b->startLine ? displayOf(b->startCol) : 0;
        to = lineIndex == b->endLine ? displayOf(b->endCol) : static_cast<int64_t>(right);
      }
      from -= left;
      to -= left;
      if (from < 0) from = 0;
      if (to > static_cast<int64_t>(width)) to = width;
      for (int64_t k = from; k < to; ++k) (*attrs)[static_cast<size_t>(k)] |= kAttrSelected;
    }
  }
  return col > left ? col - left : 0;
}

std::vector<sColourRun> Runs(const std::vector<uint8_t>& attrs, uint32_t upTo) {
  std::vector<sColourRun> runs;
  if (upTo > attrs.size()) upTo = static_cast<uint32_t>(attrs.size());
  for (uint32_t i = 0; i < upTo;) {
    uint32_t j = i;
    while (j < upTo && attrs[j] == attrs[i]) ++j;
    runs.push_back({i, j - i, attrs[i]});
    i = j;
  }
  return runs;
}

void ScanCommentStates(cEditBuffer& buffer) {
  uint16_t state = kOutsideComment;
  for (sLineRec* l = buffer.Lines().First(); l; l = l->next) {
    l->commentState = state;
    state = edcolour_local::StateAfter(l, state);
  }
  buffer.Lines().PendingComments() = cLineList::sPendingComments{};
}

namespace {

// Whether line a stands at or before line x. While the indexes are stale (lines were inserted
// or removed), a line near x is found by walking; only a far one needs the lines renumbered.
bool AtOrBefore(cLineList& list, const sLineRec* a, const sLineRec* x) {
  if (a == x) return true;
  if (list.Stale()) {
    const sLineRec* up = x;
    const sLineRec* down = x;
    for (uint32_t i = 0; i < kRescanStep && (up || down); ++i) {
      if (up && (up = up->prev) == a) return true;
      if (down && (down = down->next) == a) return false;
    }
    list.EnsureIndexes();
  }
  return a->index <= x->index;
}

// Writes the states of the lines after `line` (whose own state is right) until a stored state
// agrees where agreeing proves the rest right: before the lines left for later, or once the walk
// passed the last of them. Past `through` (null: from the start) it goes on for kRescanStep lines
// at most and leaves the rest for later. Answers the number of lines looked at.
uint32_t WalkFrom(cLineList& list, sLineRec* line, const sLineRec* through) {
  cLineList::sPendingComments& p = list.PendingComments();
  const bool hadPending = p.from != nullptr;
  bool merged = false, passed = false, seenThrough = through == nullptr || line == through;
  uint32_t looked = 0, after = 0;
  uint16_t state = line->commentState ? line->commentState : kOutsideComment;
  for (sLineRec* l = line; l->next; l = l->next) {
    sLineRec* n = l->next;
    if (hadPending) {
      if (n == p.from) {
        merged = true;
        if (!p.must) passed = true;
      }
      if (n == p.must) passed = true;
    }
    state = edcolour_local::StateAfter(l, state);
    ++looked;
    if (n->commentState == state && (!hadPending || !merged || passed)) {
      if (merged) p = cLineList::sPendingComments{};
      return looked;
    }
    n->commentState = state;
    if (n == through) seenThrough = true;
    if (seenThrough && ++after >= kRescanStep && n->next) {
      // The lowest line still left for later must be passed before a stored state may agree.
      sLineRec* must = !hadPending ? nullptr : merged ? (passed ? nullptr : p.must) : (p.must ? p.must : p.from);
      p.from = n->next;
      p.must = must == p.from ? nullptr : must;
      return looked;
    }
  }
  // Down to the last line: nothing is left for later.
  p = cLineList::sPendingComments{};
  return looked;
}

}  // namespace

void EnsureCommentStates(cLineList& list, sLineRec* through) {
  cLineList::sPendingComments& p = list.PendingComments();
  if (!p.from || !through || !AtOrBefore(list, p.from, through)) return;
  sLineRec* start = p.from->prev;
  if (!start) {
    // The first line starts outside a comment.
    sLineRec* first = p.from;
    const bool agrees = first->commentState == kOutsideComment;
    first->commentState = kOutsideComment;
    if (p.must == first) p.must = nullptr;
    if (agrees && !p.must) {
      p = cLineList::sPendingComments{};
      return;
    }
    p.from = first->next;
    if (!p.from) {
      p = cLineList::sPendingComments{};
      return;
    }
    if (p.must == p.from) p.must = nullptr;
    if (first == through) return;
    start = first;
  }
  WalkFrom(list, start, through);
}

uint32_t RescanCommentStatesFrom(cLineList& list, sLineRec* line) {
  if (!line) return 0;
  EnsureCommentStates(list, line);
  if (line->commentState == 0) line->commentState = kOutsideComment;
  return WalkFrom(list, line, nullptr);
}
