// The source token scanner and the file edit list.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "dbgutil.h"
#include "hwauto.h"

// ---- scanner ----

namespace {

// Takes an int because the scanner passes in what Peek returns; the -1 for end of text falls
// outside every range here, so loops over these tests stop at the end by themselves.
bool LexIdentStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool LexIdentChar(int c) { return LexIdentStart(c) || (c >= '0' && c <= '9'); }
bool LexPhraseSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct LexRule {
  const char* text;
  int token;
};

const LexRule kLexKeywords[] = {{"class", ltClass},   {"public", ltAccess}, {"protected", ltAccess},
                             {"private", ltAccess}, {"virtual", ltAccess}, {"enum", ltEnum},
                             {"struct", ltStruct}, {"union", ltUnion}};

// "<type> FAR *" phrases.
const LexRule kLexFarPointers[] = {{"short", ltShortFarPtr},   {"long", ltLongFarPtr},          {"float", ltFloatFarPtr},
                                {"double", ltDoubleFarPtr}, {"CY", ltCyFarPtr},              {"DATE", ltDateFarPtr},
                                {"BSTR", ltBstrFarPtr},     {"LPDISPATCH", ltDispatchFarPtr}, {"SCODE", ltScodeFarPtr},
                                {"BOOL", ltBoolFarPtr},     {"VARIANT", ltVariantFarPtr},    {"LPUNKNOWN", ltUnknownFarPtr}};

const LexRule kLexMacros[] = {{"$()", ltMacroEmpty},
                           {"$(string)", ltMacroString},
                           {"$(expr)", ltMacroExpr},
                           {"$(clause)", ltMacroClause},
                           {"$(resource)", ltMacroResource}};

// Pairs that stay together as one ltWord instead of coming back as two single characters.
const char* const kLexTwoCharWords[] = {"==", "!=", "[]", "+=", "-=", "*=", "/=", "^=", "&=", "|="};

}  // namespace

// Returns the byte count, 0 at the end of the file and -1 on a failed read; Peek treats the last
// two differently.
long CFileLexer::ReadInput(char* into, size_t size) {
  DWORD got = 0;
  if (!ReadFile(m_file, into, static_cast<DWORD>(size), &got, nullptr)) return -1;
  return static_cast<long>(got);
}

long CTextLexer::ReadInput(char* into, size_t size) {
  size_t n = std::min(size, m_text.size() - m_at);
  std::memcpy(into, m_text.data() + m_at, n);
  m_at += n;
  return static_cast<long>(n);
}

// Looks at byte i past the token start without consuming it, reading more input when needed. It
// may move the buffer's contents and reset m_start, so a pointer into the buffer must be formed
// after the last Peek; indexes relative to the token start stay valid.
int CLexer::Peek(size_t i) {
  while (m_start + i >= m_end) {
    if (m_eof || failed) return -1;
    if (m_buffer.empty()) m_buffer.resize(kBufferSize);
    if (m_start > 0) {  // the unconsumed tail to the front
      std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
      m_end -= m_start;
      m_start = 0;
    }
    size_t room = kBufferSize - m_end;
    if (room == 0) {  // one token longer than the buffer
      failed = true;
      return -1;
    }
    // One read may bring fewer bytes than asked for, so the loop goes round until byte i is
    // covered or the input ends.
    long got = ReadInput(m_buffer.data() + m_end, std::min(room, kReadPiece));
    if (got < 0) {
      failed = true;
      return -1;
    }
    if (got == 0) {
      m_eof = true;
      return -1;
    }
    m_end += static_cast<size_t>(got);
  }
  // The cast keeps bytes above 127 from turning negative and passing for the -1 that means end.
  return static_cast<unsigned char>(m_buffer[m_start + i]);
}

// The length of the longest token at the start position and its number; 0 at the end.
size_t CLexer::MatchAt(int& token) {
  int c = Peek(0);
  if (c < 0) {
    token = ltEnd;
    return 0;
  }
  auto literal = [&](size_t at, const char* text) {
    for (size_t k = 0; text[k]; ++k)
      if (Peek(at + k) != static_cast<unsigned char>(text[k])) return false;
    return true;
  };
  // Starting at one byte means unmatched characters still give a token, so the scan moves forward.
  size_t best = 1;
  token = ltWord;  // any other single character
  // For "class" the word is offered first with length 5, then ltClass with the same length
  // replaces it. Once a specific token is set, only a longer match displaces it.
  auto offer = [&](size_t length, int t) {
    // Longer wins; at equal length a specific token wins over a word.
    if (length > best || (length == best && token == ltWord && t != ltWord)) {
      best = length;
      token = t;
    }
  };

  // Blank runs (skipped by the caller); at line start they may lead a directive.
  size_t blanks = 0;
  while (Peek(blanks) == ' ' || Peek(blanks) == '\t' || Peek(blanks) == '\r') ++blanks;
  // The number -1 marks a blank run; NextToken consumes it and goes on without returning it.
  if (blanks > 0) offer(blanks, -1);
  // Directives count only after a line feed, with their leading blanks as part of the token. For "
  // #endif" lead is 2: "#" alone offers 3 bytes as ltLineComment, then ltEndif offers 8 and wins.
  // A directive such as #define keeps ltLineComment, which makes ReadItem drop the rest of its
  // line.
  if (m_before == '\n') {
    size_t lead = 0;
    while (Peek(lead) == ' ' || Peek(lead) == '\t') ++lead;
    if (Peek(lead) == '#') {
      offer(lead + 1, ltLineComment);
      // The longer spelling is tried first, as "#if" is also a prefix of "#ifdef" and would leave
      // "def" behind as a word.
      if (literal(lead, "#ifdef")) offer(lead + 6, ltIf);
      else if (literal(lead, "#if")) offer(lead + 3, ltIf);
      if (literal(lead, "#else")) offer(lead + 5, ltElse);
      if (literal(lead, "#endif")) offer(lead + 6, ltEndif);
    }
  }
  if (token == -1 && best == blanks) return best;

  switch (c) {
    case '/':
      // The four-character marks must be tested before the plain "//" they begin with, since only
      // one branch of this chain makes an offer.
      if (literal(0, "//{{")) offer(4, ltBlockBegin);
      else if (literal(0, "//}}")) offer(4, ltBlockEnd);
      else if (literal(0, "//")) offer(2, ltLineComment);
      else if (literal(0, "/*")) offer(2, ltCommentOpen);
      break;
    case '*': if (literal(0, "*/")) offer(2, ltCommentClose); break;
    case ':': offer(1, ltColon); if (literal(0, "::")) offer(2, ltScope); break;
    case ';': offer(1, ltSemicolon); break;
    case '{': offer(1, ltOpenBrace); break;
    case '}': offer(1, ltCloseBrace); break;
    case '(': offer(1, ltOpenParen); break;
    case ')': offer(1, ltCloseParen); break;
    case '\'': offer(1, ltQuote); break;
    case '\n': offer(1, ltNewLine); break;
    case ',': offer(1, ltComma); break;
    case '$':
      for (const LexRule& m : kLexMacros)
        if (literal(0, m.text)) offer(std::strlen(m.text), m.token);
      break;
    // The string is offered only once its closing quote is found; if the text ends first, the
    // opening quote remains a one-character word. A backslash skips two bytes, so in "a\"b" the
    // inner quote is passed over and the token is 6 bytes long.
    case '"': {
      size_t at = 1;
      for (;;) {
        int d = Peek(at);
        if (d < 0) break;
        if (d == '"') {
          offer(at + 1, ltString);
          break;
        }
        if (d == '\\') {
          int e = Peek(at + 1);
          if (e < 0 || e == '\n') break;
          at += 2;
        } else {
          ++at;
        }
      }
      break;
    }
    default: break;
  }
  for (const char* two : kLexTwoCharWords)
    if (literal(0, two)) offer(2, ltWord);

  if (LexIdentStart(c)) {
    size_t n = 1;
    while (LexIdentChar(Peek(n))) ++n;
    offer(n, ltWord);
    // Copied only after the loop above, because its Peek calls may have moved the text within the
    // buffer.
    std::string word(m_buffer.data() + m_start, n);
    for (const LexRule& k : kLexKeywords)
      if (word == k.text) offer(n, k.token);
    // Type phrases: the words separated by white space (line feeds included), "FAR", then the mark.
    auto phrase = [&](const char* first, const char* second, char mark, int t) {
      // Lookahead only: a phrase that breaks off makes no offer and the plain word stands. "long
      // FAR *" offers 4 + 1 + 3 + 1 + 1 = 10 bytes, which beats the 4 of "long".
      size_t at = 0;
      if (!literal(at, first)) return;
      at += std::strlen(first);
      auto spaces = [&](bool required) {
        size_t from = at;
        while (LexPhraseSpace(Peek(at))) ++at;
        return !required || at > from;
      };
      // The required white space also makes the match a whole word: "shorter" begins with "short"
      // but stops here.
      if (!spaces(true)) return;
      if (second) {
        if (!literal(at, second)) return;
        at += std::strlen(second);
        if (!spaces(true)) return;
      }
      if (!literal(at, "FAR")) return;
      at += 3;
      spaces(false);
      if (Peek(at) != mark) return;
      offer(at + 1, t);
    };
    phrase("const", "CY", '&', ltConstCyFarRef);
    phrase("const", "VARIANT", '&', ltConstVariantFarRef);
    for (const LexRule& k : kLexFarPointers) phrase(k.text, nullptr, '*', k.token);
  }
  // Tested last because any Peek above can set it, and a match cut short by it can't be relied on.
  if (failed) {  // a token longer than the buffer, or a failed read: the scan ends here
    token = ltEnd;
    return 0;
  }
  return best;
}

int CLexer::NextToken() {
  for (;;) {
    int token = ltEnd;
    size_t length = MatchAt(token);
    if (length == 0) {
      m_token.clear();
      return ltEnd;
    }
    // The text is copied before m_start advances, as a later Peek may overwrite consumed bytes.
    // The length is at least 1 here, which back() needs.
    m_token.assign(m_buffer.data() + m_start, length);
    m_before = m_token.back();
    m_start += length;
    // Blanks are counted too, so the offset advances by exactly the bytes consumed.
    offset += static_cast<long>(length);
    if (token == -1) continue;  // blanks
    if (token == ltNewLine) ++lineNumber;
    return token;
  }
}

// The caller's buffer must hold kItemText bytes; longer tokens are cut to fit with the closing
// zero. A null pointer means the text isn't wanted.
void CLexer::CopyText(char* text) const {
  if (!text) return;
  size_t n = std::min(m_token.size(), kItemText - 1);
  std::memcpy(text, m_token.data(), n);
  text[n] = 0;
}

// Reads the next token outside comments. A line comment yields the line feed that ends it, while a
// block comment vanishes and reading goes on behind it. The skipped parts still pass through
// NextToken, which keeps offset and lineNumber in step.
int CLexer::ReadItem(char* text) {
  for (;;) {
    int t = NextToken();
    if (t == ltLineComment) {
      do t = NextToken();
      while (t != ltNewLine && t != ltEnd);
      CopyText(text);
      return t;
    }
    if (t == ltCommentOpen) {
      do t = NextToken();
      while (t != ltCommentClose && t != ltEnd);
      if (t == ltEnd) {
        CopyText(text);
        return t;
      }
      continue;
    }
    CopyText(text);
    return t;
  }
}

// Stops at the line feed, not at a semicolon, and consumes it; ltEnd tells that the text ended
// first.
int CLexer::SkipStatement() {
  int t;
  do t = NextToken();
  while (t != ltNewLine && t != ltEnd);
  return t;
}

int CLexer::NextTokenText(char* text) {
  int t = NextToken();
  CopyText(text);
  return t;
}

// ---- edit list ----

void cEditList::AddEdit(int32_t offset, int32_t removeLength, const char* text, int32_t insertLength) {
  if (insertLength == 0 && removeLength == 0) return;
  auto edit = std::make_unique<sFileEdit>();
  edit->offset = offset;
  edit->removeLength = removeLength;
  edit->insertLength = insertLength;
  if (insertLength > 0 && text) edit->insertText.assign(text, static_cast<size_t>(insertLength));
  // upper_bound places the edit behind those with the same offset, so insertions at one position
  // appear in the order they were added.
  auto at = std::upper_bound(m_edits.begin(), m_edits.end(), offset,
                             [](int32_t o, const std::unique_ptr<sFileEdit>& e) { return o < e->offset; });
  m_edits.insert(at, std::move(edit));
}

// Offsets refer to the source, never to the text being built. With "abcdef" and an edit at 2 that
// removes 2 and inserts "X", "ab" is copied, "X" added, position becomes 4 and the tail "ef"
// follows: "abXef".
bool cEditList::ApplyEdits(std::string& destination, const std::string& source) const {
  destination.clear();
  const int64_t length = static_cast<int64_t>(source.size());
  int64_t position = 0;  // the source's position
  for (const auto& e : m_edits) {
    int64_t numbytes = static_cast<int64_t>(e->offset) - position;
    // Negative when an edit starts inside the range the previous one removed. At equal offsets
    // order matters: an insertion followed by a removal passes, but after a removal of 5 at 10 an
    // insertion at 10 gives 10 - 15 = -5. The destination is then left partly built.
    if (numbytes < 0) {
      AssertionFailed("numbytes > 0", "tfile.cpp", 96);
      return false;
    }
    // An offset beyond the end copies only what is left, so the insertion lands at the end of the
    // text.
    int64_t copy = std::min(numbytes, std::max<int64_t>(0, length - position));
    if (copy > 0) destination.append(source, static_cast<size_t>(position), static_cast<size_t>(copy));
    destination += e->insertText;
    position = static_cast<int64_t>(e->offset) + e->removeLength;
  }
  if (position < length) destination.append(source, static_cast<size_t>(position), std::string::npos);
  return true;
}

cFileEditList::cFileEditList(std::string path) : m_path(std::move(path)) {
  readable = HwReadFile(m_path, m_original);
}

void cFileEditList::Append(const char* text, int32_t insertLength) {
  AddEdit(static_cast<int32_t>(m_original.size()), 0, text, insertLength);
}

bool cFileEditList::Commit(std::string* problem) {
  std::string why;
  if (!readable) {
    if (problem) *problem = "Error opening source file " + m_path + ".";
    return false;
  }
  const bool lfOnly = HwUsesBareLineFeeds(m_original);
  // The converted edits go into a separate list, so a failed commit leaves m_edits as it was.
  // Lengths are taken anew because line ends change them: "a\nb" grows from 3 to 4 bytes with CR
  // LF.
  cEditList converted;
  for (const auto& e : m_edits) {
    std::string text = HwWithLineEnds(e->insertText, lfOnly);
    converted.AddEdit(e->offset, e->removeLength, text.data(), static_cast<int32_t>(text.size()));
  }
  std::string text;
  if (!converted.ApplyEdits(text, m_original)) {
    if (problem) *problem = "Error : the changes to " + m_path + " overlap.";
    return false;
  }
  if (!HwReplaceFile(m_path, text, why)) {
    if (problem) *problem = why;
    return false;
  }
  // From here on the offsets of new edits refer to the text just written.
  m_original = text;
  m_edits.clear();
  return true;
}

// A single CR LF anywhere makes this false, and so does a text without line feeds; both then get
// CR LF in inserted text.
bool HwUsesBareLineFeeds(const std::string& text) {
  return text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos;
}

std::string HwWithLineEnds(const std::string& text, bool lfOnly) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Dropping this CR keeps an existing CR LF from becoming CR CR LF; a CR on its own is kept.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the line feed decides
    if (c == '\n') out += lfOnly ? "\n" : "\r\n";
    else out += c;
  }
  return out;
}

bool HwWriteWorkFile(const std::string& target, const char* stem, const std::string& text, std::string& work,
                     std::string& problem) {
  // The work file goes into the target's own directory, so the later rename stays on one volume,
  // as MoveFileExA needs here without the flag that allows copying.
  size_t slash = target.find_last_of("\\/");
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  static unsigned counter = 0;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, "%s.%lx.%x", stem, static_cast<unsigned long>(GetCurrentProcessId()), counter++);
    work = dir + "\\" + name;
    h = CreateFileA(work.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name already in use is worth another try with the next counter value; other errors
    // would just repeat.
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    problem = "Error : cannot create a work file in " + dir + ".";
    return false;
  }
  DWORD written = 0;
  bool ok = text.empty() || (WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                             written == text.size());
  // CloseHandle stands first so that the handle is closed even after a failed write, and its own
  // failure counts as well.
  ok = CloseHandle(h) && ok;
  if (!ok) {
    DeleteFileA(work.c_str());
    problem = "Error writing to output file.";
    return false;
  }
  return true;
}

// Works in two phases: all new texts are written to work files first, and only then are targets
// replaced. A failure in the first phase deletes the work files and leaves every target untouched.
// A target that doesn't exist yet passes the attribute test and is created by the rename.
bool HwReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& problem) {
  std::vector<std::string> works;
  for (const auto& f : files) {
    DWORD attributes = GetFileAttributesA(f.first.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      problem = "Error : " + f.first + " is read-only.";
    } else {
      std::string work;
      if (HwWriteWorkFile(f.first, "$hwedit$", f.second, work, problem)) {
        works.push_back(work);
        continue;
      }
    }
    for (const std::string& w : works) DeleteFileA(w.c_str());
    return false;
  }
  // Each file added exactly one work file, so the indexes match. Renames already done are not
  // undone: if the second of three fails, the first target has its new text, the second's stays in
  // the work file named in the message, and the third's work file is deleted.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!MoveFileExA(works[i].c_str(), files[i].first.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      problem = "Error : failed to rename file. The new text of " + files[i].first + " is in " + works[i] + ".";
      for (size_t j = i + 1; j < works.size(); ++j) DeleteFileA(works[j].c_str());
      return false;
    }
  }
  return true;
}

bool HwReplaceFile(const std::string& target, const std::string& text, std::string& problem) {
  return HwReplaceFiles({{target, text}}, problem);
}
