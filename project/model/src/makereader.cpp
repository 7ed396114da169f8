// Options loaded back from a file: a binary option file, or a makefile in the environment's own
// form whose macros are turned back into options (target type, tool switches, defines,
// directories, per-file options, class-library choices).
#include <windows.h>

#include <pf/crt.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fileopts.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"

namespace makereader {

// Macros are kept as a list in file order, with repeated names left in, because Apply replays them
// one after another and the position of a macro decides which option set it lands in.
struct Macro {
  std::string name, value;
};

// The depth is tested before a file is opened, so 16 files can be open at once: the first makefile
// and 15 nested includes. The next include is refused with a report.
constexpr int kMaxIncludeDepth = 16;

// One Reader is shared by the first makefile and its includes, so macros from an included file
// land in the list at the point of the include line.
struct Reader {
  std::vector<Macro> macros;
  // A path is in the set only while its file is being read. Including one file twice in a row is
  // therefore fine; including it from within itself is not.
  std::set<std::string> open;  // full upper-case paths of the files being read (cycle test)
  // Newlines read so far in the current file. For a line joined from several, this is the number
  // of its last physical line.
  int line = 0;
  int depth = 0;
};

void Report(int line, const std::string& text) { roster::AddErrorEntryToView("Error: ", "makefile", line, text.c_str()); }

std::string Upper(std::string s) {
  // The cast to unsigned char is needed: toupper is undefined for negative values, which plain
  // char can give for letters beyond ASCII.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
bool Same(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }
bool StartsNoCase(const std::string& s, const char* p) {
  std::size_t n = std::strlen(p);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(p[i]))) return false;
  return true;
}

// One logical line: carriage returns dropped, comments cut, continuations joined. False at the
// end of the file with nothing read.
bool NextLine(FILE* f, Reader& r, std::string& out) {
  out.clear();
  int c;
  // Tells a true end of file from a file that ends just after a continuation mark. It stays true
  // across a continuation, so the text gathered so far is still returned.
  bool any = false;
  for (;;) {
    std::string raw;
    bool ended = false;
    while ((c = std::fgetc(f)) != EOF) {
      any = true;
      if (c == '\n') {
        ended = true;
        break;
      }
      if (c != '\r') raw += static_cast<char>(c);
    }
    if (ended) ++r.line;
    if (!ended && raw.empty() && !any) return false;
    // Comments: "#" to the end, unless after "!" or a backslash (the backslash then goes).
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '#') {
        // "\#" gives a plain "#" in the text, and the scan goes on.
        if (!text.empty() && text.back() == '\\') {
          text.back() = '#';
          continue;
        }
        // "!#" keeps both characters and does not start a comment.
        if (!text.empty() && text.back() == '!') {
          text += '#';
          continue;
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        // Blanks before the comment have been trimmed, so a continuation mark followed by blanks
        // and a comment becomes the last character again and still joins the next line.
        break;
      }
      text += raw[i];
    }
    // Leading blanks go only from a continued line: "A=b\" followed by "   c" gives "A=b c". On a
    // first line they stay, because ReadLines tells command lines by them.
    if (!out.empty()) {
      std::size_t k = 0;
      while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
      text.erase(0, k);
    }
    out += text;
    // A mark counts only when a newline followed it. It turns into the blank that separates the
    // joined parts.
    if (!out.empty() && (out.back() == '\\' || out.back() == '!') && ended) {
      out.back() = ' ';
      continue;
    }
    // Blank and comment-only lines are skipped here, so a true result means at least one character
    // in out. ReadLines depends on this when it looks at s[0].
    if (out.empty()) {
      if (!ended) return false;
      any = false;
      continue;
    }
    return true;
  }
}

// The caller must keep i below s.size(). In "all: x" the colon at index 3 ends the word; in "C:\a"
// the colon at index 1 does not, as a letter stands before it and no blank after it.
bool WordEnd(const std::string& s, std::size_t i) {
  char c = s[i];
  if (c == ' ' || c == '\t' || c == '=' || c == '(' || c == ')') return true;
  if (c == ':') {
    // The colon of a drive letter ("C:\...") does not end the word.
    bool drive = i == 1 && std::isalpha(static_cast<unsigned char>(s[0])) && i + 1 < s.size() && s[i + 1] != ' ' && s[i + 1] != '\t';
    return !drive;
  }
  return false;
}

// Declared ahead because ReadLines and ReadMakefile call each other for include lines.
bool ReadMakefile(const std::string& path, Reader& r);

// Reads the macro definitions of one file; false when reading stopped at an unknown target.
bool ReadLines(FILE* f, Reader& r) {
  std::string s;
  while (NextLine(f, r, s)) {
    // An indented line is a command belonging to a target and holds no macro.
    if (s[0] == ' ' || s[0] == '\t') continue;
    // Skips implicit rules. In ".c.obj:" the second dot is at 2 and the colon at 6, so the line is
    // passed over; ".SILENT" has no second dot and goes on to the checks below.
    if (s[0] == '.' && s.size() > 3 && std::isalpha(static_cast<unsigned char>(s[1]))) {
      std::size_t dot = s.find('.', 2), colon = s.find(':');
      if (dot != std::string::npos && colon != std::string::npos && dot < colon) continue;
    }
    std::size_t i = 0;
    std::string word;
    // A quoted name may hold blanks or colons. Without a closing quote the rest of the line is the
    // name.
    if (s[0] == '"') {
      std::size_t q = s.find('"', 1);
      word = s.substr(1, q == std::string::npos ? std::string::npos : q - 1);
      i = q == std::string::npos ? s.size() : q + 1;
    } else {
      while (i < s.size() && !WordEnd(s, i)) ++i;
      word = s.substr(0, i);
    }
    std::size_t j = i;
    while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
    // The value is stored as written, apart from the blanks before it. References to other macros
    // inside it are not expanded.
    if (j < s.size() && s[j] == '=') {
      std::size_t v = j + 1;
      while (v < s.size() && (s[v] == ' ' || s[v] == '\t')) ++v;
      r.macros.push_back({word, s.substr(v)});
      continue;
    }
    // Text follows the word but no "=": either an include line or something like a dependency
    // line, which is skipped.
    if (j < s.size()) {
      if (StartsNoCase(s, "include")) {
        std::string name = s.substr(7);
        std::size_t a = name.find_first_not_of(" \t");
        name = a == std::string::npos ? std::string() : name.substr(a);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        // ReadMakefile restarts the count at 0 for the included file, so the outer count must be
        // put back for later reports. Its result is ignored: a failed include does not stop the
        // outer file.
        int saved = r.line;
        ReadMakefile(name, r);
        r.line = saved;
      }
      continue;
    }
    // A word alone on its line is accepted only for these two names. Another one ends the reading
    // of this file, while macros already gathered stay in the list.
    if (Same(word, ".SILENT") || Same(word, ".IGNORE")) continue;
    Report(r.line, "unrecognized target '" + word + "'");
    return false;
  }
  return true;
}

bool ReadMakefile(const std::string& path, Reader& r) {
  if (path.empty() || path == "-") return false;
  char full[MAX_PATH];
  // A relative name is resolved against the process's current directory, also for an include, and
  // not against the directory of the including file.
  if (GetFullPathNameA(path.c_str(), sizeof full, full, nullptr) == 0) return false;
  // The full path in upper case makes different spellings of one path compare equal in the cycle
  // test.
  std::string key = Upper(full);
  if (r.open.count(key)) {
    Report(r.line, "makefile '" + path + "' includes itself");
    return false;
  }
  if (r.depth >= kMaxIncludeDepth) {
    Report(r.line, "makefile '" + path + "': includes nested too deeply");
    return false;
  }
  FILE* f = pf_fopen(full, "r");
  if (!f) return false;
  // From here on the key and the depth must be undone after ReadLines whatever it returns, or
  // later includes would be refused wrongly.
  r.open.insert(key);
  ++r.depth;
  r.line = 0;
  bool ok = ReadLines(f, r);
  --r.depth;
  r.open.erase(key);
  std::fclose(f);
  return ok;
}

// ---- switch lists ----

// The words of a value: blanks separate them, double quotes keep blanks inside.
std::vector<std::string> Words(const std::string& v) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    if (i >= v.size()) break;
    std::string w;
    bool quoted = false;
    for (; i < v.size(); ++i) {
      char c = v[i];
      // The quotes stay in the word: -DX="a b" -c gives the two words -DX="a b" and -c. A quote
      // that is never closed runs the word on to the end of the value.
      if (c == '"') quoted = !quoted;
      if (!quoted && (c == ' ' || c == '\t')) break;
      w += c;
    }
    out.push_back(w);
  }
  return out;
}

// Strips one pair of quotes, and only if they enclose the whole text. A lone quote at one end is
// kept.
std::string Unquoted(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// The bit number must be from 0 to 31; the other bits of the word keep their state.
void Bit(uint32_t& word, int bit, bool on) {
  if (on)
    word |= 1u << bit;
  else
    word &= ~(1u << bit);
}

// Case matters here, unlike in StartsNoCase, since switches such as -s and -S differ. The rest is
// written only on a match, and a text shorter than the prefix does not match.
bool Prefix(const std::string& s, const char* p, std::string* rest = nullptr) {
  std::size_t n = std::strlen(p);
  if (s.compare(0, n, p) != 0) return false;
  if (rest) *rest = s.substr(n);
  return true;
}

// A text the field refuses is reported and the field is left empty, so no cut-off path or define
// list stays behind.
bool SetText(tagALL_VAROPT& v, int offset, const std::string& text, const char* what) {
  if (v.SetText(offset, text.c_str())) return true;
  Report(0, std::string("value too long for ") + what);
  v.SetText(offset, "");
  return false;
}

void CopyFixed(char* dst, std::size_t size, const std::string& text, const char* what) {
  if (!roster::CopyField(dst, size, text.c_str())) Report(0, std::string("value too long for ") + what);
}

// Switches are applied over a cleared base, so a switch missing from the value means off and not
// "as before". Words are taken from left to right; where two set the same field, the later one
// wins.
void Compiler(tagOPTION_SET& set, const std::string& value) {
  tagALL_OPT& o = set.opt;
  tagALL_VAROPT& v = set.var;
  uint32_t& sf = o.source.sourceFlags;
  uint32_t& cf = o.codeGen.codeFlags;
  uint32_t& of = o.optimize.optimizeFlags;
  uint32_t& ou = o.output.outputFlags;
  uint32_t& lr = o.codeGen.libraryRefs;
  // The options these switches name start from off; the rest keep their values.
  sf &= ~((1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 11));
  // The middle value stands for neither switch given: -p stores 0 and -r stores 2. The warning
  // mode below also starts at 1, with 0 for -w and 2 for a chosen set.
  o.source.prototypeMode = 1;
  o.source.intlCharSet = 0;
  o.source.charBehavior = 0;
  o.model.modelFlags &= ~7u;
  cf &= ~((1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 11) | (1u << 12) | (1u << 13));
  lr &= ~7u;
  ou &= ~((1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7));
  o.output.verboseLevel = 0;
  o.output.warningMode = 1;
  o.debug.debugInfo = 0;
  o.debug.debugFlags &= ~7u;
  o.optimize.optimizeMode = 0;
  // The mask covers bits 0 to 10 and bit 12. Bits 13 and 11 start set because their switches clear
  // them: an "o+" switch clears 13 and -C clears 11.
  of &= ~0x17FFu;
  of |= (1u << 13) | (1u << 11);
  bool templates = false;
  std::string templateText;
  for (const std::string& w : Words(value)) {
    if (w.size() < 2 || w[0] != '-') continue;
    std::string s = w.substr(1), rest;
    // The position in the table is the bit number in the source flags, so the order must not
    // change.
    static const char* const kSrc[] = {"A", "cpp", "Jm", "u"};
    bool done = false;
    for (int b = 0; b < 4 && !done; ++b)
      if (s == kSrc[b]) Bit(sf, b, true), done = true;
    if (done) continue;
    // Some values are shifted. -j1 stores 2, which keeps 0 for no switch, and -3 stores CPU 2,
    // because -0 is 0 and -2 is 1. Exact names come before the prefixes that would also match
    // them, as with "NL".
    if (s == "p") o.source.prototypeMode = 0;
    else if (s == "r") o.source.prototypeMode = 2;
    else if (s == "j0" || s == "j1" || s == "j2") o.source.intlCharSet = s[1] - '0' + 1;
    else if (s == "Ju") o.source.charBehavior = 2;
    else if (s == "J") o.source.charBehavior = 1;
    else if (s == "HO-") Bit(sf, 4, false);
    else if (s == "HO") Bit(sf, 4, true);
    else if (Prefix(s, "HI", &rest)) Bit(sf, 5, true), SetText(v, varopt::kIncludeHeader, Unquoted(rest), "HI");
    else if (Prefix(s, "XI", &rest)) {
      // Several -XI words add up, so they are gathered here and stored once after the loop.
      // Storing each at once would keep only the last.
      templates = true;
      if (!templateText.empty()) templateText += ' ';
      templateText += rest;
    } else if (s == "HX") Bit(sf, 7, true);
    else if (s == "Ae") Bit(sf, 8, true);
    else if (s == "Ar") Bit(sf, 9, true);
    else if (s == "Aa") Bit(sf, 11, true);
    else if (s.size() >= 2 && s[0] == 'm' && std::strchr("tsmclvzrxpfn", s[1]) && s.find_first_not_of("iuw", 2) == std::string::npos) {
      // The model number is the position of the letter in the string: -ml stores 4. Letters after
      // it set flags, so -mlu also sets bit 1. A word with other trailing letters never gets here.
      o.model.memoryModel = static_cast<int32_t>(std::strchr("tsmclvzrxpfn", s[1]) - "tsmclvzrxpfn");
      for (std::size_t k = 2; k < s.size(); ++k) Bit(o.model.modelFlags, s[k] == 'i' ? 2 : s[k] == 'u' ? 1 : 0, true);
    } else if (s == "ff") Bit(cf, 0, true);
    else if (s == "f") Bit(cf, 1, true);
    else if (s == "NV") Bit(cf, 2, true);
    else if (s == "P") Bit(cf, 3, true);
    else if (s == "Pz") Bit(cf, 13, true);
    else if (s == "S") Bit(cf, 4, true);
    else if (s == "s") Bit(cf, 5, true);
    else if (s == "NS") Bit(cf, 6, true);
    else if (s == "Ns") Bit(cf, 7, true);
    else if (s == "R") Bit(cf, 8, true);
    else if (Prefix(s, "NT", &rest) && !rest.empty()) Bit(cf, 9, true), SetText(v, varopt::kCodeSegment, rest, "NT");
    else if (s == "Nc") Bit(cf, 12, true);
    else if (s == "NL") Bit(lr, 0, true);
    else if (Prefix(s, "NL", &rest)) Bit(lr, 1, true), SetText(v, varopt::kEmbedLibrary, rest, "NL");
    else if (s == "ND") Bit(lr, 2, true);
    else if (s == "0" || s == "2" || s == "3" || s == "4" || s == "5") o.codeGen.targetCpu = s == "0" ? 0 : s[0] - '1';
    else if (s == "a1" || s == "a2" || s == "a4" || s == "a8") o.codeGen.structAlign = s == "a1" ? 0 : s == "a2" ? 1 : s == "a4" ? 2 : 3;
    else if (Prefix(s, "GT", &rest)) Bit(cf, 11, true), o.codeGen.dataThreshold = static_cast<uint16_t>(std::atoi(rest.c_str()));
    else if (s == "c") continue;
    else if (s == "H") Bit(ou, 0, true);
    else if (Prefix(s, "HD", &rest)) SetText(v, varopt::kPchDirectory, Unquoted(rest), "HD");
    else if (s == "O") Bit(ou, 2, true);
    else if (s == "cod") Bit(ou, 3, true);
    else if (s == "l") Bit(ou, 4, true);
    else if (s == "e") Bit(ou, 5, true);
    else if (s == "x") Bit(ou, 6, true);
    else if (s == "wx") Bit(ou, 7, true);
    else if (s == "v0" || s == "v1" || s == "v2" || s == "v3") o.output.verboseLevel = s[1] - '0';
    else if (s == "w") o.output.warningMode = 0;
    else if (s == "w-") o.output.warningMode = 2, o.warningMask |= 0x3FFFFu;
    else if (s[0] == 'w' && s.size() > 1 && s.find_first_not_of("0123456789", 1) == std::string::npos) {
      // Numbers outside 1 to 18 are ignored.
      int n = std::atoi(s.c_str() + 1);
      if (n >= 1 && n <= 18) {
        // The first numbered switch turns all 18 warnings on, then each one clears its own bit.
        // "-w3 -w7" clears bits 2 and 6 and leaves 0x3FFBB in the low 18 bits. A later -w- sets
        // them all again.
        if (o.output.warningMode != 2) o.output.warningMode = 2, o.warningMask |= 0x3FFFFu;
        Bit(o.warningMask, n - 1, false);
      }
    } else if (s == "gl") o.debug.debugInfo = 1;
    else if (s == "g") o.debug.debugInfo = 2;
    else if (s == "gf") o.debug.debugInfo = 3;
    else if (s == "gh") o.debug.debugInfo = 4;
    else if (s == "gt") Bit(o.debug.debugFlags, 1, true);
    else if (s == "gp") Bit(o.debug.debugFlags, 2, true);
    else if (s == "gg") Bit(o.debug.debugFlags, 0, true);
    else if (s == "C") Bit(of, 11, false);
    else if (s == "o+w") Bit(of, 13, false), Bit(of, 12, true);
    else if (Prefix(s, "o+")) {
      // The position is the bit number, 0 to 10. A single optimization also sets mode 1; -o+all,
      // -o+space and -o+time set the mode and leave these bits alone.
      static const char* const kOpt[] = {"o+cnp", "o+cp", "o+da", "o+dc", "o+dv", "o+cse", "o+li", "o+liv", "o+loop", "o+reg", "o+vbe"};
      // "o+w" is tested before this branch because it shares the prefix but has its own bit 12.
      Bit(of, 13, false);
      if (s == "o+all") o.optimize.optimizeMode = 2;
      else if (s == "o+space") o.optimize.optimizeMode = 3;
      else if (s == "o+time") o.optimize.optimizeMode = 4;
      else
        for (int b = 0; b <= 10; ++b)
          if (s == kOpt[b]) Bit(of, b, true), o.optimize.optimizeMode = 1;
    }
  }
  // "-XIa -XIb" is stored as "a b". Without an -XI word the text field keeps what it held.
  if (templates) Bit(sf, 6, true), SetText(v, varopt::kTemplates, templateText, "XI");
}

void Linker(tagALL_OPT& o, const std::string& value) {
  uint32_t& lf = o.link.linkFlags;
  uint32_t& l2 = o.link.linkFlags2;
  // These are the bits the switches below can set. Others, such as bit 2 here and bit 14 of the
  // second word, have no switch in this function and must survive.
  for (int b : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18}) Bit(lf, b, false);
  for (int b = 0; b <= 17; ++b)
    if (b != 14) Bit(l2, b, false);
  o.link.entryPoint[0] = '\0';
  // The target type decides which entry point counts as the default, so it has to be set before
  // the linker switches are applied.
  int t = o.targetType;
  bool mapSeen = false;
  for (const std::string& w : Words(value)) {
    // ":GROUP" is a word of its own after a /M switch. It has no slash, so it must be caught
    // before the slash test drops it.
    if (mapSeen && w == ":GROUP") {
      Bit(lf, 17, true);
      continue;
    }
    if (w.size() < 2 || w[0] != '/') continue;
    std::string s = w.substr(1), rest;
    bool on = true;
    // "NO" in front turns a switch off: /NOPACKF clears the PACKF bit. NOI, NOD and NON are
    // switches in their own right and must keep their first two letters.
    if (Prefix(s, "NO") && s != "NOI" && s != "NOD" && s != "NON") {
      s = s.substr(2);
      on = false;
    }
    // PACKD and PACKF are tested before PAC, which would match them too. Their sizes drop the
    // character after the name, so /PAC:4096 stores 4096.
    if (s == "CO") Bit(lf, 0, on);
    else if (s == "L") Bit(lf, 1, on);
    else if (s == "M" || s == "M:ADDRESS") Bit(lf, 3, on), Bit(lf, 18, s == "M"), mapSeen = true;
    else if (s == "X") Bit(lf, 4, on);
    else if (s == "NOD") Bit(lf, 5, on);
    else if (s == "NOI") Bit(lf, 6, on);
    else if (Prefix(s, "PACKD", &rest)) Bit(lf, 9, on), CopyFixed(o.link.packDataSize, sizeof o.link.packDataSize, rest.empty() ? "" : rest.substr(1), "PACKD");
    else if (Prefix(s, "PACKF")) Bit(l2, 5, on);
    else if (Prefix(s, "PAC", &rest)) Bit(lf, 8, on), CopyFixed(o.link.packCodeSize, sizeof o.link.packCodeSize, rest.empty() ? "" : rest.substr(1), "PAC");
    else if (s == "F") Bit(lf, 7, on);
    else if (s == "DO") Bit(lf, 10, on);
    else if (s == "NON") Bit(lf, 11, on);
    else if (s == "FIXE") Bit(lf, 15, on);
    else if (s == "BYO") Bit(l2, 0, on);
    else if (s == "DE") Bit(l2, 1, on);
    else if (s == "DET") Bit(l2, 2, on);
    else if (s == "E") Bit(l2, 3, on);
    else if (s == "LO") Bit(l2, 4, on);
    else if (Prefix(s, "PAG:", &rest)) Bit(l2, 6, on), o.link.implibPageSize = static_cast<uint16_t>(std::atoi(rest.c_str()));
    else if (s == "REO") Bit(l2, 7, on);
    else if (s == "U") Bit(l2, 8, on);
    else if (s == "WARND") Bit(l2, 9, on);
    else if (s == "W") Bit(l2, 10, on);
    else if (s == "WI") Bit(l2, 11, on);
    else if (s == "XN") Bit(l2, 12, on);
    else if (s == "XU") Bit(l2, 13, on);
    else if (s == "FI") Bit(l2, 15, on);
    else if (s == "IMPD") Bit(l2, 16, on);
    else if (s == "NA") Bit(l2, 17, on);  // "NONA": the negative reading of the switch
    else if (Prefix(s, "ENTRY:", &rest)) {
      // The usual startup name for the target type is stored as an empty text, the same state as
      // having no ENTRY switch. Another name is kept as given.
      bool dflt = ((t == 2 || t == 4) && (rest == "WinMainCRTStartup" || rest == "_WinMainCRTStartup")) ||
                  (t == 3 && (rest == "_DllMainCRTStartup" || rest == "__DllMainCRTStartup@12"));
      CopyFixed(o.link.entryPoint, sizeof o.link.entryPoint, dflt ? "" : rest, "ENTRY");
    } else if (Prefix(s, "VERS:", &rest)) CopyFixed(o.link.exeVersion, sizeof o.link.exeVersion, rest, "VERS");
    else if (Prefix(s, "BAS:", &rest)) CopyFixed(o.link.baseAddress, sizeof o.link.baseAddress, rest, "BAS");
    else if (Prefix(s, "A:", &rest)) CopyFixed(o.link.segmentAlign, sizeof o.link.segmentAlign, rest, "A");
    else if (Prefix(s, "IMPL")) Bit(lf, 16, on);
  }
}

// Bit 1 starts on and only /NOI clears it, while bits 0 and 2 start off. The page size is 16
// unless a /P: switch gives another.
void Librarian(tagALL_OPT& o, const std::string& value) {
  Bit(o.lib.libFlags, 0, false);
  Bit(o.lib.libFlags, 1, true);
  Bit(o.lib.libFlags, 2, false);
  o.lib.libPageSize = 16;
  for (const std::string& w : Words(value)) {
    if (w.size() < 2 || w[0] != '/') continue;
    std::string s = w.substr(1), rest;
    if (s == "C") Bit(o.lib.libFlags, 0, true);
    else if (s == "I") Bit(o.lib.libFlags, 1, true);
    else if (s == "NOI") Bit(o.lib.libFlags, 1, false);
    else if (s == "N") Bit(o.lib.libFlags, 2, true);
    else if (Prefix(s, "P:", &rest)) o.lib.libPageSize = static_cast<uint32_t>(std::atoi(rest.c_str()));
  }
}

void Make(tagOPTION_SET& set, const std::string& value) {
  tagMAKE_OPT& m = set.opt.make;
  // Only the five flag bits are reset. The make, yield and report modes keep their values when no
  // switch names them.
  m.makeFlags &= ~0x1Fu;
  for (const std::string& w : Words(value)) {
    if (w.size() < 2 || w[0] != '-') continue;
    std::string s = w.substr(1), rest;
    // The position in each table is the mode number that gets stored, so -FILEYIELD gives yield
    // mode 2.
    static const char* const kYield[] = {"NOYIELD", "ACTIVEYIELD", "FILEYIELD", "LINEYIELD"};
    static const char* const kReport[] = {"NOREPORT", "ACTIVEREPORT", "FILEREPORT", "LINEREPORT"};
    bool done = false;
    for (int i = 0; i < 4 && !done; ++i) {
      if (s == kYield[i]) m.yieldMode = i, done = true;
      if (s == kReport[i]) m.reportMode = i, done = true;
    }
    if (done) continue;
    // Full names are tested before the one-letter prefixes at the end; otherwise -DOS would be
    // taken as -D with the directory "OS".
    if (s == "IDE") m.makeMode = 0;
    else if (s == "DISTRIBUTED") Bit(m.makeFlags, 1, true);
    else if (s == "DOS") m.makeMode = 1;
    else if (Prefix(s, "PASSWORD:", &rest)) {
      // A password in a makefile goes to the user's own store, never into the options.
      if (!rest.empty()) roster::StorePassword(rest.substr(0, 19).c_str());
    } else if (s == "USEREMOTE") Bit(m.makeFlags, 4, true);
    else if (s == "TRACK") Bit(m.makeFlags, 0, true);
    else if (s == "i") Bit(m.makeFlags, 2, true);
    else if (s == "k") Bit(m.makeFlags, 3, true);
    else if (Prefix(s, "R", &rest)) SetText(set.var, varopt::kMakeCommand, Unquoted(rest), "R");
    else if (Prefix(s, "D", &rest)) SetText(set.var, varopt::kMakeDirectory, rest, "D");
    else if (Prefix(s, "W", &rest)) SetText(set.var, varopt::kRemoteDirectory, Unquoted(rest), "W");
  }
}

void Resource(tagOPTION_SET& set, const std::string& value) {
  tagRC_OPT& r = set.opt.rc;
  // Bits 0 and 2 start on and are cleared by -w- and -u; the others start off.
  Bit(r.rcFlags, 0, true);
  Bit(r.rcFlags, 1, false);
  Bit(r.rcFlags, 2, true);
  Bit(r.rcFlags, 3, false);
  Bit(r.rcFlags, 6, false);
  Bit(r.rcTarget, 0, false);
  r.rcIntlCharSet = 0;
  r.rcCodePage = 0;
  // 0x409 is the Windows language identifier for US English. The -l switch is read as hexadecimal,
  // so -l409 gives the same value, while the code page after -c is decimal.
  r.rcLanguage = 0x409;
  for (const std::string& w : Words(value)) {
    if (w.size() < 2 || w[0] != '-') continue;
    std::string s = w.substr(1), rest;
    if (s == "w-") Bit(r.rcFlags, 0, false);
    else if (s == "w") Bit(r.rcFlags, 0, true);
    else if (s == "x") Bit(r.rcFlags, 1, true);
    else if (s == "u") Bit(r.rcFlags, 2, false);
    else if (s == "v") Bit(r.rcFlags, 3, true);
    else if (s == "32") Bit(r.rcTarget, 0, true);
    else if (s == "j0" || s == "j1" || s == "j2") r.rcIntlCharSet = s[1] - '0' + 1;
    else if (Prefix(s, "n", &rest)) Bit(r.rcFlags, 6, true), SetText(set.var, varopt::kRcListing, Unquoted(rest), "n");
    else if (Prefix(s, "c", &rest)) r.rcCodePage = std::atoi(rest.c_str());
    else if (Prefix(s, "l", &rest)) r.rcLanguage = static_cast<uint16_t>(std::strtol(rest.c_str(), nullptr, 16));
  }
}

void Debugger(tagALL_OPT& o, const std::string& value) {
  tagDEBUGGER_OPT& d = o.debugger;
  // Nothing else is reset, so display, connection, speed and port keep their earlier values when
  // no switch names them.
  d.dbgLoadSymbols = 0;
  std::vector<std::string> dlls;
  for (const std::string& w : Words(value)) {
    if (w.size() < 2 || (w[0] != '-' && w[0] != '/')) continue;
    std::string s = w.substr(1), rest;
    if (s == "TEXT") d.dbgDisplay = 1;
    else if (s == "DUAL") d.dbgDisplay = 2;
    else if (s == "SERIAL") d.dbgConnection = 1;
    else if (Prefix(s, "SPEED:", &rest)) {
      // The position is the stored speed number, so 9600 gives 5. The null entry holds place 3 to
      // keep the later numbers right; a speed not in the table changes nothing.
      static const char* const kBaud[] = {"300", "600", "1200", nullptr, "4800", "9600", "19200", "38400", "57600", "115200"};
      for (int i = 0; i < 10; ++i)
        if (kBaud[i] && rest == kBaud[i]) d.dbgBaud = i;
    } else if (Prefix(s, "COM:", &rest)) d.dbgPort = rest == "2" ? 1 : 0;
    else if (s == "NET") d.dbgConnection = 2;
    else if (Prefix(s, "NODE", &rest)) {
      // The name must be shorter than the field. With the field zeroed first, at least one zero
      // byte always ends it.
      if (rest.size() >= sizeof d.dbgNode) Report(0, "value too long for NODE");
      else std::memset(d.dbgNode, 0, sizeof d.dbgNode), std::memcpy(d.dbgNode, rest.data(), rest.size());
    } else if (s == "STARTUP") d.dbgStartup = 1;
    else if (s == "ALLDLL") d.dbgDllMode = 1;
    else if (Prefix(s, "DLL:", &rest)) d.dbgDllMode = 2, dlls.push_back(rest);
    else if (s == "LOADSYMBOLS") d.dbgLoadSymbols = 1;
  }
  // With no DLL named, the existing list is left untouched.
  if (!dlls.empty()) {
    unsigned char* list = roster::DllList();
    std::size_t at = 0;
    // Each record takes 130 bytes: two bytes set to 1, then at most 127 bytes of name, which
    // leaves a closing zero. With the limit of 31 records and the 3 bytes after them, the list
    // needs room for 4033 bytes.
    for (std::size_t i = 0; i < dlls.size() && i < 31; ++i, at += 130) {
      std::memset(list + at, 0, 130);
      list[at] = 1;
      list[at + 1] = 1;
      std::memcpy(list + at + 2, dlls[i].data(), std::min<std::size_t>(dlls[i].size(), 127));
    }
    // Zeros after the last record mark the end, so older records behind it are not read as part of
    // the new list.
    std::memset(list + at, 0, 3);
  }
}

void Vcs(tagALL_OPT& o, const std::string& value) {
  o.vcsFlags &= ~0x7Fu;
  // The position is the bit number, 0 to 6, matching the seven bits cleared above.
  static const char* const kV[] = {"YES", "GETRO", "GETLOCK", "GETTOUCH", "PUTBRANCH", "MERGELOCK", "MERGEPLOCK"};
  for (const std::string& w : Words(value)) {
    if (w.size() < 2 || w[0] != '-') continue;
    std::string s = w.substr(1);
    if (s == "PARALLEL") o.vcsLinear = 0;
    if (s == "LINEAR") o.vcsLinear = 1;
    for (int b = 0; b <= 6; ++b)
      if (s == kV[b]) Bit(o.vcsFlags, b, true);
  }
}

// Every "-D" word's text, joined with "; " onto what the field holds.
void AppendDefines(tagALL_VAROPT& v, int offset, const std::string& value, const char* what) {
  // Starting from the present text makes this an append; a caller that wants to replace must empty
  // the field first. "A" with "-DB -DC=1" becomes "A; B; C=1".
  std::string text = v.Text(offset);
  for (const std::string& w : Words(value)) {
    if (w.size() < 3 || w[0] != '-' || w[1] != 'D') continue;
    if (!text.empty()) text += "; ";
    text += w.substr(2);
  }
  SetText(v, offset, text, what);
}

// Picks the words with the given switch letter, 'L' or 'I', and puts a semicolon before each
// directory. The current directory, written "." or ".;", is left out.
void AppendDirs(tagALL_VAROPT& v, int offset, const std::string& value, char sw, const char* what) {
  std::string text = v.Text(offset);
  for (const std::string& w : Words(value)) {
    if (w.size() < 3 || w[0] != '-' || w[1] != sw) continue;
    std::string d = Unquoted(w.substr(2));
    if (d == "." || d == ".;") continue;
    text += ";" + d;
  }
  SetText(v, offset, text, what);
}

int ApplyTargetType(const std::string& value, int setIndex) {
  // The words are searched anywhere in the value, so the order of the tests counts: "DOSX" also
  // contains "DOS" and is checked inside that branch, and a bare "LIB" gives 9 only when no
  // platform word came first. "WIN32 DLL" gives 3.
  std::string u = Upper(value);
  auto has = [&](const char* w) { return u.find(w) != std::string::npos; };
  int t = -1;
  if (has("WINDOWS")) t = has("EXE") ? 0 : has("DLL") ? 1 : has("LIB") ? 12 : -1;
  else if (has("WIN32")) t = has("EXE") ? 2 : has("DLL") ? 3 : has("CONSOLE") ? 4 : has("LIB") ? 13 : -1;
  else if (has("DOS")) t = has("DOSX") ? (has("LIB") ? 15 : 8) : has("EXE") ? 6 : has("COM") ? 7 : has("LIB") ? 14 : -1;
  else if (has("LIB")) t = 9;
  else if (has("WINIO")) t = 5;
  // A value that matches nothing leaves the options as they are and returns -1.
  if (t >= 0) SETPROJECTOPTIONS(t, setIndex);
  return t;
}

// Walks the macros once, in file order, and writes each known one into the option set selected at
// that moment. Unknown names are passed over. The order in the makefile therefore matters: VERSION
// has to come before APPTYPE, and OPTIONSET before the flags meant for that set.
void Apply(Reader& r) {
  tagOPTION_SETS& sets = roster::Options();
  // The set that APPTYPE changes and that OPTIONSET=END goes back to: 1 for debug, or 0 once
  // VERSION is RELEASE.
  int typeSet = 1;
  bool old = false;
  // The per-file record added last. A DEFINES_ macro carries no file name and belongs to this
  // record.
  sFileLevelOptions* lastRecord = nullptr;
  for (std::size_t i = 0; i < r.macros.size(); ++i) {
    const std::string& name = r.macros[i].name;
    const std::string& value = r.macros[i].value;
    // Fetched again on each turn, because an OPTIONSET macro can change the current set.
    tagOPTION_SET& cur = *sets.current;
    if (Same(name, "ORIGIN_VER")) {
      if (value == "Version 6.00" || value == "Version 6.10") old = true;
    } else if (Same(name, "VERSION")) {
      if (value == "RELEASE") typeSet = 0;
    } else if (Same(name, "APPTYPE")) {
      ApplyTargetType(value, typeSet);
    } else if (StartsNoCase(name, "OPTIONSET")) {
      if (value == "DEBUG") roster::Select(1), sets.current->opt.isDebugSet = 1;
      else if (value == "RELEASE") roster::Select(0), sets.current->opt.isDebugSet = 0;
      else if (value == "END") roster::Select(typeSet);
    } else if (Same(name, "CFLAGS")) {
      Compiler(cur, value);
    } else if (StartsNoCase(name, "CFLAGS_")) {
      // The file name is the value of the macro right after CFLAGS_n, whatever that macro is
      // called.
      std::string file = i + 1 < r.macros.size() ? r.macros[i + 1].value : std::string();
      // Compiler works on the live set, so the project's options are put aside here and restored
      // below. The copy lives on the heap, and a failed allocation stops the replay with a report.
      auto* saved = new (std::nothrow) tagOPTION_SET;
      if (!saved) {
        Report(0, "out of memory");
        break;
      }
      saved->opt = cur.opt;
      saved->var = cur.var;
      Compiler(cur, value);
      // With no file name or no new record, the switches are dropped, but the restore below still
      // runs.
      sFileLevelOptions* n = file.empty() ? nullptr : AddNewFileLevelOptionsStruct(Unquoted(file).c_str());
      if (n) {
        // Skips the 7 characters of "CFLAGS_", so CFLAGS_12 gives record number 12.
        n->number = static_cast<int16_t>(std::atoi(name.c_str() + 7));
        n->mark = 0;
        n->source = cur.opt.source;
        n->optimize = cur.opt.optimize;
        n->codeGen = cur.opt.codeGen;
        n->output = cur.opt.output;
        n->warningMask = cur.opt.warningMask;
        n->debug = cur.opt.debug;
        *n->textOptions = cur.var;
        lastRecord = n;
      }
      // Without this the switches of one file would leak into the project's options and into the
      // next file's record.
      cur.opt = saved->opt;
      cur.var = saved->var;
      delete saved;
    } else if (StartsNoCase(name, "DEFINES_")) {
      if (lastRecord) {
        // Emptied first, because the record was filled from the project's texts and would
        // otherwise keep the project's defines as well.
        lastRecord->textOptions->SetText(varopt::kDefines, "");
        AppendDefines(*lastRecord->textOptions, varopt::kDefines, value, "DEFINES");
      }
    } else if (Same(name, "HFLAGS")) {
      // A word starting with -H sets bit 1 of the output flags. Compiler leaves that bit out of
      // its reset, so CFLAGS and HFLAGS may come in either order.
      for (const std::string& w : Words(value))
        if (w.size() >= 2 && w[0] == '-' && w[1] == 'H') cur.opt.output.outputFlags |= 2u;
    } else if (Same(name, "LFLAGS")) {
      Linker(cur.opt, value);
    } else if (Same(name, "LIBFLAGS")) {
      Librarian(cur.opt, value);
    } else if (Same(name, "MFLAGS")) {
      Make(cur, value);
    } else if (Same(name, "RESFLAGS")) {
      Resource(cur, value);
    } else if (Same(name, "DEBUGGERFLAGS")) {
      Debugger(cur.opt, value);
    } else if (Same(name, "VCSFLAGS")) {
      Vcs(cur.opt, value);
    } else if (name == "DEFINES") {
      // Defines replace what the set held. RCDEFINES, LIBDIRS and INCLUDES below add to the text
      // already there.
      cur.var.SetText(varopt::kDefines, "");
      AppendDefines(cur.var, varopt::kDefines, value, "DEFINES");
    } else if (Same(name, "RCDEFINES")) {
      AppendDefines(cur.var, varopt::kRcDefines, value, "RCDEFINES");
    } else if (Same(name, "LIBDIRS")) {
      AppendDirs(cur.var, varopt::kLibraryDirs, value, 'L', "LIBDIRS");
    } else if (Same(name, "INCLUDES")) {
      AppendDirs(cur.var, varopt::kIncludeDirs, value, 'I', "INCLUDES");
    } else if (Same(name, "SEARCHPATH")) {
      SetText(cur.var, varopt::kSearchPath, value, "SEARCHPATH");
    } else if (Same(name, "LAUNCH")) {
      SetText(cur.var, varopt::kArguments, value, "LAUNCH");
    } else if (Same(name, "TARGETDIR")) {
      SetText(cur.var, varopt::kTargetDir, value, "TARGETDIR");
    } else if (Same(name, "EXTLIBS")) {
      static const char* const kLibs[] = {"MFCLIB", "MFCDLL", "OLE", "VBX", "OCX"};
      // Each bit is both set and cleared here, so a library missing from the value is turned off.
      for (int b = 0; b < 5; ++b) Bit(cur.opt.libraryFlags, b, value.find(kLibs[b]) != std::string::npos);
    } else if (Same(name, "PROJECTATTR")) {
      // Both properties are on unless the value holds the negative word.
      cur.opt.autoParse = value.find("NOTPARSEABLE") == std::string::npos;
      cur.opt.buildable = value.find("NOTBUILDABLE") == std::string::npos;
    }
  }
  r.macros.clear();
  // Reached only for a makefile whose ORIGIN_VER is one of the two older versions, and only with a
  // project open.
  if (old && roster::ProjectOpen()) {
    UPDATECURRENTPROJECT(4 | 8 | 16);
    UPDATEPROJECT();
  }
}

}  // namespace makereader

// Loads either kind of file into the options. The result is 0 on all paths, so a caller cannot
// learn from it whether something was read.
int PARSEMAKE(const char* path) {
  if (!path || !*path) return 0;
  if (roster::IsOptionFile(path)) {
    FILE* f = pf_fopen(path, "rb");
    if (!f) return 0;
    const int read = roster::ReadOptionSets(f);
    std::fclose(f);
    // A negative count means damage: the path is marked and the user told. A positive count leaves
    // the damage mark as it was.
    if (read < 0) {
      roster::MarkOptionFileDamaged(path);
      roster::ShowBox((std::string("The option file ") + path +
                       " is damaged: the project's settings were not read from it, and it will not be written over.")
                          .c_str(),
                      nullptr, MB_OK | MB_ICONEXCLAMATION);
    } else if (read == 0) {
      roster::MarkOptionFileDamaged(nullptr);
    }
    return 0;
  }
  makereader::Reader r;
  static const char* const kAuto[][2] = {{"**", "$**"}, {"?", "$?"}, {"*", "$*"}, {"$", "$$"}, {"@", "$@"}, {"<", "$<"}};
  for (auto& m : kAuto) r.macros.push_back({m[0], m[1]});
  // The result is ignored on purpose of the flow: macros gathered before reading stopped are still
  // applied by the next call.
  makereader::ReadMakefile(path, r);
  makereader::Apply(r);
  return 0;
}
