// Parsing, indexing and editing of profile file text; the rules are in ini_document.h.
#include "ini_document.h"

#include "pfi/paths.h"

namespace pf::profile {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

// Answers a view into the caller's text, so it lives no longer than that text; input of blanks
// only gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string UpperName(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps bytes above 0x7F from turning negative where char is signed.
  for (char& c : out) c = static_cast<char>(AnsiToUpperChar(static_cast<unsigned char>(c)));
  return out;
}

// Each line keeps its own ending, so Text() gives back the input byte for byte while nothing is
// edited. "a\r\nb" becomes "a" with "\r\n" and "b" with an empty ending; a final newline adds no
// extra empty line.
IniDocument::IniDocument(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t nl = text.find('\n', i);
    Line l;
    if (nl == std::string_view::npos) {
      l.text = std::string(text.substr(i));
      i = text.size();
    } else {
      size_t end = nl;
      if (end > i && text[end - 1] == '\r') {
        --end;
        l.eol = "\r\n";
      } else {
        l.eol = "\n";
      }
      l.text = std::string(text.substr(i, end - i));
      i = nl + 1;
    }
    lines_.push_back(std::move(l));
  }
  Reindex();
}

// Rebuilds both levels of the index from lines_. Entries and sections hold line numbers, so every
// edit must end with this call, and pointers from FindSection or FindEntry must not be used after
// it.
void IniDocument::Reindex() {
  sections_.clear();
  firstSection_.clear();
  for (size_t n = 0; n < lines_.size(); ++n) {
    std::string_view t = TrimBlanks(lines_[n].text);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      // A section runs up to the next header; the last one keeps the end of the file set below.
      if (!sections_.empty()) sections_.back().endLine = n;
      IniSection s;
      size_t close = t.find(']');
      // The name starts at position 1, so its length is one less than the bracket's position: in
      // "[Fonts]" the bracket is at 6 and the length is 5. Without a closing bracket the rest of
      // the line is the name.
      size_t len = close == std::string_view::npos ? std::string_view::npos : close - 1;
      s.name = std::string(TrimBlanks(t.substr(1, len)));
      s.headerLine = n;
      s.endLine = lines_.size();
      // emplace keeps an entry that is already there, so of several sections with the same name,
      // ignoring case, lookups find the first. Keys below work the same way.
      firstSection_.emplace(UpperName(s.name), sections_.size());
      sections_.push_back(std::move(s));
      continue;
    }
    if (sections_.empty()) continue;  // before the first section: belongs to nothing
    IniSection& s = sections_.back();
    IniEntry e;
    // Only the first '=' splits the line: "a=b=c" has key "a" and value "b=c". A line without one
    // is a key with an empty value, told apart by hasEquals.
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
      e.key = std::string(t);
    } else {
      e.key = std::string(TrimBlanks(t.substr(0, eq)));
      e.value = std::string(TrimBlanks(t.substr(eq + 1)));
      e.hasEquals = true;
    }
    e.line = n;
    s.firstEntry.emplace(UpperName(e.key), s.entries.size());
    s.entries.push_back(std::move(e));
  }
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    auto it = firstSection_.find(UpperName(sections_[i].name));
    // Lists a repeated name once, in its first spelling: with "[A]" and then "[a]", both look up
    // index 0, so only the first passes.
    if (it != firstSection_.end() && it->second == i) out.push_back(sections_[i].name);
  }
  return out;
}

const IniSection* IniDocument::FindSection(std::string_view name) const {
  auto it = firstSection_.find(UpperName(TrimBlanks(name)));
  return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

IniSection* IniDocument::FindSectionMutable(std::string_view name) {
  return const_cast<IniSection*>(static_cast<const IniDocument*>(this)->FindSection(name));
}

const IniEntry* IniDocument::FindEntry(std::string_view section, std::string_view key) const {
  const IniSection* s = FindSection(section);
  if (!s) return nullptr;
  auto it = s->firstEntry.find(UpperName(TrimBlanks(key)));
  return it == s->firstEntry.end() ? nullptr : &s->entries[it->second];
}

std::string IniDocument::NewLineEnd() const {
  // Added lines follow the first line ending found in the file; a text with none gets "\r\n".
  for (const Line& l : lines_) {
    if (!l.eol.empty()) return l.eol;
  }
  return "\r\n";
}

size_t IniDocument::LastContentLine(const IniSection& s) const {
  size_t last = s.headerLine;
  for (size_t n = s.headerLine + 1; n < s.endLine; ++n) {
    if (!TrimBlanks(lines_[n].text).empty()) last = n;
  }
  return last;
}

// Moves the lines after `at` without touching the index, so the caller must run Reindex
// afterwards.
void IniDocument::InsertLines(size_t at, const std::vector<std::string>& texts) {
  std::string eol = NewLineEnd();
  // The line before the insertion point may be the file's unterminated last line.
  if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol;
  std::vector<Line> added;
  for (const std::string& t : texts) added.push_back(Line{t, eol});
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

void IniDocument::AppendSection(std::string_view section, const std::vector<std::string>& body) {
  std::vector<std::string> texts;
  // A blank line keeps the new section apart from the text before it.
  if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty()) texts.emplace_back();
  texts.push_back("[" + std::string(section) + "]");
  texts.insert(texts.end(), body.begin(), body.end());
  InsertLines(lines_.size(), texts);
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  std::string k(TrimBlanks(key));
  if (IniSection* s = FindSectionMutable(section)) {
    auto it = s->firstEntry.find(UpperName(k));
    if (it != s->firstEntry.end()) {
      const IniEntry& e = s->entries[it->second];
      std::string text = e.key + "=" + std::string(value);  // the file's spelling of the key stays
      // Compares the whole line, not just the value: "key = 1" set to "1" is rewritten as "key=1"
      // and counts as a change.
      if (lines_[e.line].text == text) return false;
      lines_[e.line].text = std::move(text);
    } else {
      // A new key goes straight after the last content, ahead of the blank lines that separate
      // this section from the next.
      InsertLines(LastContentLine(*s) + 1, {k + "=" + std::string(value)});
    }
  } else {
    AppendSection(TrimBlanks(section), {k + "=" + std::string(value)});
  }
  Reindex();
  return true;
}

// Removes only the first match; a later line with the same key in that section is found from then
// on.
bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  const IniEntry* e = FindEntry(section, key);
  if (!e) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(e->line));
  Reindex();
  return true;
}

bool IniDocument::DeleteSection(std::string_view section) {
  const IniSection* s = FindSection(section);
  if (!s) return false;
  // Takes the header and everything up to the next header, including comments and blank lines. A
  // later section of the same name then becomes the one found.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s->headerLine),
               lines_.begin() + static_cast<std::ptrdiff_t>(s->endLine));
  Reindex();
  return true;
}

bool IniDocument::ReplaceSection(std::string_view section, const std::vector<std::string>& body) {
  const IniSection* s = FindSection(section);
  if (!s) {
    AppendSection(TrimBlanks(section), body);
    Reindex();
    return true;
  }
  size_t from = s->headerLine + 1;
  size_t to = LastContentLine(*s) + 1;  // blank lines at the section's end stay as separators
  std::string before = Text();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.begin() + static_cast<std::ptrdiff_t>(to));
  InsertLines(from, body);
  Reindex();
  // Compares full texts, so putting back an identical body is reported as no change.
  return Text() != before;
}

std::string IniDocument::Text() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

}  // namespace pf::profile
