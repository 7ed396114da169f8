// The host kit of the scripted test programs: escapes, %NAME% expansion, the script reader, the
// verb table and the transcript writer (see pfi/hostkit.h).
#include "pfi/hostkit.h"

#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace pf::hostkit {

namespace {

// Answers -1 for any other character, so Unescape can test a digit with >= 0 before it uses the
// value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

pf::Error LineError(std::string_view script, int number, const std::string& why) {
  if (script.empty()) return pf::MakeError("line " + std::to_string(number) + ": " + why);
  return pf::MakePositionalError(script, number, why);
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Replaces from left to right and steps over each inserted name, so a name that itself holds the
// folder text is not searched again and cannot loop.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with, Transcript::Case match) {
  if (what.empty()) return;
  if (match == Transcript::kExactCase) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) text.replace(at, what.size(), with);
    return;
  }
  // The upper-cased copy is searched and kept in step with the text.
  std::string upper = Upper(text);
  // Upper changes only the letters a to z and never a length, so an offset found in the
  // upper-cased copy is the same offset in the text. Both must get each replacement, or later
  // matches would land in the wrong place.
  const std::string wanted = Upper(what), withUpper = Upper(with);
  for (size_t at = 0; (at = upper.find(wanted, at)) != std::string::npos; at += with.size()) {
    text.replace(at, what.size(), with);
    upper.replace(at, what.size(), withUpper);
  }
}

}  // namespace

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash with nothing after it is copied as it stands, so the read of the next character
    // below stays inside the text.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == 's') out += ' ';
    else if (c == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else out += c;
  }
  return out;
}

std::string Escape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Taken as unsigned, since a signed char of 0x80 would be negative, fall under the control
  // characters and print as ffffff80.
  for (unsigned char c : bytes) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else out += static_cast<char>(c);
  }
  return out;
}

bool ScriptNumber(const std::string& word, uint32_t* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base. For "0x" the parse stops at the x and for "12ab" at
  // the a, so *end is not zero and the word is refused. A value too large for 64 bits comes back
  // as the largest one, and "-1" wraps to it, so both fail the 32-bit bound. *value is written
  // only on success.
  const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
  if (*end || v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

std::string Expand(std::string_view text, const NameLookup& lookup) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // In "50%%BIN%" the first percent sign finds its partner right behind it, an empty name, and
    // is copied alone; the second then pairs with the last one and BIN is looked up.
    const size_t end = text[i] == '%' ? text.find('%', i + 1) : std::string_view::npos;
    if (end == std::string_view::npos || end == i + 1) {
      out += text[i];
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    std::optional<std::string> value;
    // A name with a blank is never looked up, which keeps "100% sure %BIN%" from asking for " sure
    // ". An empty lookup function leaves every name as it stands.
    if (name.find_first_of(" \t") == std::string_view::npos && lookup) value = lookup(name);
    if (!value) {
      // Not a name: the percent sign stands, and the closing one may open the next name.
      out += text[i];
      continue;
    }
    out += *value;
    // Moves to the closing percent sign, which the loop then steps over; the value went straight
    // to the output and is not scanned.
    i = end;
  }
  return out;
}

bool ScriptReader::Next(ScriptLine& line) {
  std::string text;
  // closed_ is tested before the read, so after Close no further line is taken from the stream.
  while (!closed_ && std::getline(in_, text)) {
    // Counted before the line is judged, so comments and blank lines keep the numbers in step with
    // the script as an editor shows it.
    ++number_;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text[first] == comment_) continue;
    line.number = number_;
    line.text = std::move(text);
    return true;
  }
  return false;
}

// Counts the words in the string and leaves the stream `in` untouched, so the table can check the
// count before the handler reads its first word.
Call::Call(int line, std::string verb, const std::string& rest) : in(rest), line_(line), verb_(std::move(verb)) {
  for (size_t i = 0; i < rest.size();) {
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    if (i == rest.size()) break;
    ++words_;
    while (i < rest.size() && !IsBlank(rest[i])) ++i;
  }
}

// Blanks inside and at the end of the remainder are kept. When the words have used up the stream,
// the read fails and the answer is empty.
std::string Call::Rest() {
  std::string rest;
  std::getline(in, rest);
  const size_t at = rest.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : rest.substr(at);
}

VerbTable::VerbTable(std::vector<Verb> verbs) : verbs_(std::move(verbs)) {}

std::string VerbOf(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::string();
  // For a lone word the second search gives npos; the count is then huge and substr cuts it at the
  // end of the text.
  return std::string(text.substr(start, text.find_first_of(" \t", start) - start));
}

// Compares exactly, case included, and the first of two equal names wins. The pointer goes into
// the table's own vector and lasts no longer than the table.
const Verb* VerbTable::Find(std::string_view name) const {
  for (const Verb& verb : verbs_)
    if (verb.name == name) return &verb;
  return nullptr;
}

pf::Status VerbTable::Run(std::string_view script, const ScriptLine& line, ScriptReader* reader) const {
  return Run(script, line.number, line.text, reader);
}

pf::Status VerbTable::Run(std::string_view script, int number, const std::string& text, ScriptReader* reader) const {
  const std::string name = VerbOf(text);
  const size_t start = text.find_first_not_of(" \t");
  const size_t end = start == std::string::npos ? std::string::npos : text.find_first_of(" \t", start);
  const Verb* verb = Find(name);
  if (!verb) return LineError(script, number, "unknown verb \"" + name + "\"");
  // The remainder starts at the blank after the verb, so "view 1" hands " 1" to the Call; a verb
  // alone hands over an empty string and counts 0 words.
  Call call(number, name, end == std::string::npos ? std::string() : text.substr(end));
  const int words = static_cast<int>(call.words());
  if (words < verb->least || (verb->most != kAnyWords && words > verb->most)) {
    const std::string count = words < verb->least ? "too few words" : "too many words";
    return LineError(script, number, count + " for \"" + name + "\"; usage: " + verb->usage);
  }
  call.reader_ = reader;
  verb->run(call);
  // Looked at only once the handler has returned: Fail just stores the reason, so a handler must
  // return by itself, and a second Fail replaces the first reason.
  if (call.failure_) return LineError(script, number, *call.failure_);
  return pf::Ok();
}

std::string VerbTable::Usage() const {
  std::string out;
  for (const Verb& verb : verbs_) out += verb.usage + "\n";
  return out;
}

pf::Status RunScript(std::istream& in, std::string_view script, const VerbTable& verbs, const ScriptSteps& steps) {
  ScriptReader reader(in);
  for (ScriptLine line; reader.Next(line);) {
    if (steps.before) steps.before(line);
    if (steps.expand) line.text = steps.expand(line.text);
    // The handler gets the loop's own reader, so lines it takes with NextLine are gone from the
    // loop and the numbers go on after them. An error returns here, before `after` is called.
    PF_TRY(verbs.Run(script, line, &reader));
    if (steps.after) steps.after();
  }
  return pf::Ok();
}

Transcript::Transcript(std::ostream& out) : out_(out) {}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  return text;
}

// Formats twice, first to measure and then to write. The first pass uses up its argument list,
// hence the copy. The second size counts the terminating zero, which falls on the string's own
// terminator. A format error gives an empty text.
std::string VFormat(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

void Transcript::Name(std::string folder, std::string name, Case match) {
  if (folder.empty()) return;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  names_.push_back(Named{std::move(folder), std::move(name), match});
}

void Transcript::Line(std::string text) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Each folder is sought as it stands and then with its backslashes doubled, in the order given.
  // With C:\home\win before C:\home\win\TEMP, the outer name would replace the front of the inner
  // path and the inner one would no longer match.
  for (const Named& n : names_) {
    ReplaceAll(text, n.folder, n.name, n.match);
    ReplaceAll(text, Escape(n.folder), n.name, n.match);
  }
  out_ << text << "\n";
}

void Transcript::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintf(format, args);
  va_end(args);
}

void Transcript::VPrintf(const char* format, va_list args) { Line(VFormat(format, args)); }

void Transcript::Flush() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  out_.flush();
}

bool UpdatingGoldens() {
  // getenv answers null for an unset variable, which counts as no; so does any value but exactly
  // "1".
  const char* update = std::getenv("PF_UPDATE_GOLDEN");
  return update && std::string_view(update) == "1";
}

}  // namespace pf::hostkit
