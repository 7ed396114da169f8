// The host kit of the scripted test programs: a script's lines read with their numbers, one
// %NAME% expansion, one escape rule, a table of verbs with a usage line each, one transcript line
// writer, and the one switch that keeps a new golden transcript instead of comparing.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pf/result.h"

namespace pf::hostkit {

// ---- escapes ----

// The one escape rule of script texts: \n a line feed, \r a carriage return, \t a tab, \s a
// blank, \\ a backslash, \xNN the byte of two hexadecimal digits; a backslash before any other
// character (or at the end) stands for that character (or for itself).
std::string Unescape(std::string_view text);
// The reverse for transcripts: CR, LF and tab as \r, \n, \t, a backslash doubled, every other byte
// below 32 or from 127 as \xNN (lower-case digits).
std::string Escape(std::string_view bytes);

// ---- numbers ----

// A 32-bit number of a script, the whole word: decimal, or hexadecimal after "0x" (a leading 0
// reads octal, as strtoul takes it); false for anything else or a value above 0xFFFFFFFF.
bool ScriptNumber(const std::string& word, uint32_t* value);

// ---- %NAME% ----

// What a name stands for, or nothing when the host does not know it.
using NameLookup = std::function<std::optional<std::string>(std::string_view name)>;
// Each %NAME% (a name without blanks or percent signs) the lookup knows is replaced by its value;
// the others, and a lone percent sign, stay as they stand. A value is not expanded again.
std::string Expand(std::string_view text, const NameLookup& lookup);

// ---- the script ----

struct ScriptLine {
  int number = 0;     // from 1
  std::string text;   // as written, without its line end
};

// The lines of a script that say something: a line of blanks, or one whose first non-blank
// character is the comment mark, is passed over; a CR before the line feed is dropped.
class ScriptReader {
 public:
  explicit ScriptReader(std::istream& in, char comment = '#') : in_(in), comment_(comment) {}
  bool Next(ScriptLine& line);
  // No more lines: the script ends here.
  void Close() { closed_ = true; }

 private:
  std::istream& in_;
  char comment_;
  int number_ = 0;
  bool closed_ = false;
};

// The words after a line's verb, as the verb's handler reads them.
class Call {
 public:
  Call(int line, std::string verb, const std::string& rest);

  const std::string& verb() const { return verb_; }
  int line() const { return line_; }
  // The words after the verb, counted at blanks.
  size_t words() const { return words_; }
  // The words after the verb, to read with >>.
  std::istringstream in;
  // What is left of the line after the words read so far, without its leading blanks.
  std::string Rest();
  // For a verb that takes the lines after it as a block: the script's next line that says
  // something (false at the end, or when the line did not come from a script).
  bool NextLine(ScriptLine& line) { return reader_ && reader_->Next(line); }
  // The line is refused with this reason, as an unknown verb is (the run ends there).
  void Fail(std::string why) { failure_ = std::move(why); }
  // For a verb that ends the script ("quit"): no line after this one runs.
  void EndScript() {
    if (reader_) reader_->Close();
  }

 private:
  friend class VerbTable;
  ScriptReader* reader_ = nullptr;
  std::optional<std::string> failure_;
  int line_;
  std::string verb_;
  size_t words_ = 0;
};

inline constexpr int kAnyWords = -1;

struct Verb {
  std::string name;
  std::string usage;       // the verb and its words as the host's README gives them: "file PATH TEXT"
  int least = 0;           // words after the verb at the least
  int most = kAnyWords;    // at the most (kAnyWords: no bound)
  std::function<void(Call&)> run;
};

// The verb of a script line: its first word.
std::string VerbOf(std::string_view text);

// The verbs a host knows. Running a line checks its verb and its count of words first: an unknown
// verb, or too few or too many words, is an error that names the script, the line and the verb's
// usage, and nothing runs; a handler may refuse its line too (Call::Fail). The error reads
// "SCRIPT(LINE): why", or "line LINE: why" for a script without a name.
class VerbTable {
 public:
  explicit VerbTable(std::vector<Verb> verbs);
  const Verb* Find(std::string_view name) const;
  // `reader`: the script the line came from, for a verb that reads a block of lines after it.
  pf::Status Run(std::string_view script, const ScriptLine& line, ScriptReader* reader = nullptr) const;
  pf::Status Run(std::string_view script, int number, const std::string& text, ScriptReader* reader = nullptr) const;
  // Every verb's usage line, one a line, in the table's order.
  std::string Usage() const;

 private:
  std::vector<Verb> verbs_;
};

// Runs every line of a script through the table: `before` sees the line first (to echo it), the
// line's text passes through `expand` (when given) and runs, then `after` runs. Ends at the first
// error, which it answers.
struct ScriptSteps {
  std::function<void(const ScriptLine&)> before;
  std::function<std::string(const std::string&)> expand;
  std::function<void()> after;
};
pf::Status RunScript(std::istream& in, std::string_view script, const VerbTable& verbs, const ScriptSteps& steps = {});

// ---- the transcript ----

// A printf format's text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);

// Writes a transcript's lines, each ended with a line feed, from any thread. A folder given a
// name reads as that name wherever a line holds it, as it stands or escaped, so that a transcript
// reads the same on every machine; names are put in in the order they were given (give a folder
// inside another one first). A folder named in any case is found whatever the case of its letters
// in the line (for libraries that upper-case the paths they show).
class Transcript {
 public:
  enum Case { kExactCase, kAnyCase };
  explicit Transcript(std::ostream& out);
  void Name(std::string folder, std::string name, Case match = kExactCase);
  void Line(std::string text);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void VPrintf(const char* format, va_list args);
  // Writes out what is held, before another program starts or the process ends.
  void Flush();
  // Held while a host writes several lines that belong together; the lines' own lock.
  std::recursive_mutex& lock() { return lock_; }

 private:
  std::ostream& out_;
  std::recursive_mutex lock_;
  struct Named {
    std::string folder, name;
    Case match;
  };
  std::vector<Named> names_;
};

// ---- goldens ----

// The one switch of every golden comparison: PF_UPDATE_GOLDEN=1 in the environment keeps the new
// transcript as the golden one instead of comparing.
bool UpdatingGoldens();

}  // namespace pf::hostkit
