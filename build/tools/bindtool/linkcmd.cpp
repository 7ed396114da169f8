// Parsing the linker's command line and response texts.
#include "linkcmd.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace bindtool {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool HasExtension(const std::string& name) {
  size_t sep = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  return dot != std::string::npos && (sep == std::string::npos || dot > sep);
}

std::string Extension(const std::string& name) {
  if (!HasExtension(name)) return "";
  return Upper(name.substr(name.rfind('.')));
}

struct Token {
  enum Kind { kName, kSwitch, kField, kEnd, kPlus } kind;
  std::string text;
  bool quoted = false;
};

class Tokenizer {
 public:
  explicit Tokenizer(const ResponseReader& read) : read_(read) {}
  pf::Result<void> Add(const std::string& text, bool response, int depth);
  std::vector<Token>& tokens() { return tokens_; }

 private:
  const ResponseReader& read_;
  std::vector<Token> tokens_;
};

pf::Result<void> Tokenizer::Add(const std::string& text, bool response, int depth) {
  size_t i = 0;
  bool plusOnLine = false;  // the line so far ends in '+': its line end continues the field
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      if (response && !plusOnLine) tokens_.push_back({Token::kField, ""});
      plusOnLine = false;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\x1A') {
      ++i;
      continue;
    }
    plusOnLine = false;
    if (c == ',') {
      tokens_.push_back({Token::kField, ""});
      ++i;
    } else if (c == ';') {
      tokens_.push_back({Token::kEnd, ""});
      ++i;
    } else if (c == '+') {
      tokens_.push_back({Token::kPlus, ""});
      plusOnLine = true;
      ++i;
    } else if (c == '"') {
      size_t end = text.find('"', i + 1);
      if (end == std::string::npos) return pf::MakeError("a quoted name has no closing quote: " + text.substr(i), 1);
      tokens_.push_back({Token::kName, text.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else {
      size_t end = i;
      const bool isSwitch = c == '/';
      while (end < text.size() && !std::strchr(" \t\r\n\f,;\"", text[end]) && (isSwitch || text[end] != '+')) ++end;
      std::string word = text.substr(i, end - i);
      i = end;
      if (isSwitch) {
        tokens_.push_back({Token::kSwitch, word.substr(1)});
      } else if (word[0] == '@' && word.size() > 1) {
        if (depth >= 8) return pf::MakeError("response files nest too deep at " + word, 1);
        auto body = read_(word.substr(1));
        if (!body) return std::move(body).error();
        PF_TRY(Add(*body, true, depth + 1));
      } else if (word[0] == ':' && !tokens_.empty() && tokens_.back().kind == Token::kSwitch) {
        tokens_.back().text += " " + word;  // "/M:ADDRESS :GROUP"
      } else {
        tokens_.push_back({Token::kName, word});
      }
    }
  }
  return {};
}

// The switches of the dialect: the shortest form and the full name (any abbreviation of the full
// name at least as long as the short form is accepted).
enum class Action { kDebug, kMap, kNoDefaultLibs, kCase, kExportCase, kNt, kEntry, kVersion, kBase, kAlign, kImplib, kResource, kStack,
                    kPackFunctions, kKeepFunctions, kAccepted, kIgnored };
struct SwitchSpec {
  const char* shortForm;
  const char* fullName;
  Action action;
};
constexpr SwitchSpec kSwitches[] = {
    {"CO", "CODEVIEW", Action::kDebug},
    {"M", "MAP", Action::kMap},
    {"NOD", "NODEFAULTLIBRARYSEARCH", Action::kNoDefaultLibs},
    {"NOI", "NOIGNORECASE", Action::kCase},
    {"NT", "NT", Action::kNt},
    {"ENTRY", "ENTRY", Action::kEntry},
    {"VERS", "VERSION", Action::kVersion},
    {"BAS", "BASE", Action::kBase},
    {"A", "ALIGNMENT", Action::kAlign},
    {"IMPL", "IMPLIB", Action::kImplib},
    {"RC", "RC", Action::kResource},
    {"ST", "STACK", Action::kStack},
    // Switches of 16-bit and segmented linking that a 32-bit image has no use for.
    {"L", "LINENUMBERS", Action::kIgnored},
    {"X", "X", Action::kIgnored},
    {"PACKD", "PACKDATA", Action::kIgnored},
    {"PAC", "PACKCODE", Action::kIgnored},
    {"F", "FARCALLTRANSLATION", Action::kIgnored},
    {"DO", "DOSSEG", Action::kIgnored},
    {"NON", "NONULLSDOSSEG", Action::kIgnored},
    {"FIXE", "FIXED", Action::kIgnored},
    {"BYO", "BYORDINAL", Action::kIgnored},
    {"DEB", "DEBUG", Action::kDebug},
    // Delete the image on an error: a failed link never leaves one.
    {"DE", "DE", Action::kAccepted},
    {"DET", "DET", Action::kIgnored},
    // Every new project's release options ask for a packed image; a 32-bit image is left as it is.
    {"E", "EXEPACK", Action::kAccepted},
    {"LO", "LO", Action::kIgnored},
    {"PACKF", "PACKFUNCTIONS", Action::kPackFunctions},
    {"NOPACKF", "NOPACKFUNCTIONS", Action::kKeepFunctions},
    {"PAG", "PAGESIZE", Action::kIgnored},
    {"REO", "REO", Action::kIgnored},
    {"U", "U", Action::kIgnored},
    {"WARND", "WARNDUPS", Action::kIgnored},
    {"W", "WARNFIXUP", Action::kIgnored},
    {"WI", "WI", Action::kIgnored},
    {"XN", "XN", Action::kExportCase},
    {"XU", "XU", Action::kIgnored},
    {"T", "TINY", Action::kIgnored},
    {"FI", "FI", Action::kIgnored},
    {"IMPD", "IMPD", Action::kIgnored},
    {"NONA", "NONA", Action::kIgnored},
};

const SwitchSpec* FindSwitch(const std::string& name) {
  std::string u = Upper(name);
  // An exact short form first: "NON" is not an abbreviation of NONULLSDOSSEG's neighbours.
  for (const SwitchSpec& s : kSwitches)
    if (u == s.shortForm) return &s;
  for (const SwitchSpec& s : kSwitches) {
    std::string full = s.fullName;
    if (u.size() > std::string(s.shortForm).size() && u.size() <= full.size() && full.compare(0, u.size(), u) == 0)
      return &s;
  }
  return nullptr;
}

}  // namespace

pf::Result<LinkRequest> ParseLinkCommand(const std::vector<std::string>& args, const ResponseReader& read) {
  Tokenizer tokenizer(read);
  for (const std::string& a : args) PF_TRY(tokenizer.Add(a + " ", false, 0));
  std::vector<Token>& tokens = tokenizer.tokens();

  LinkRequest req;
  std::vector<std::string> fields[5];
  size_t field = 0;
  bool ended = false;
  std::vector<std::string> seenIgnored;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Token::kSwitch) {
      std::string nameAndValue = t.text;
      size_t colon = nameAndValue.find(':');
      std::string name = nameAndValue.substr(0, colon);
      std::string value = colon == std::string::npos ? "" : nameAndValue.substr(colon + 1);
      const SwitchSpec* spec = FindSwitch(name);
      if (!spec) {
        std::string shown = "/" + Upper(name);
        if (std::find(req.ignored.begin(), req.ignored.end(), shown) == req.ignored.end()) req.ignored.push_back(shown);
        continue;
      }
      auto needValue = [&]() -> pf::Result<void> {
        if (value.empty()) return pf::MakeError("switch /" + std::string(spec->shortForm) + " needs a value (/" +
                                                    spec->shortForm + ":value)", 1);
        return {};
      };
      switch (spec->action) {
        case Action::kDebug: req.debug = true; break;
        case Action::kMap: req.mapFile = true; break;
        case Action::kNoDefaultLibs: req.noDefaultLibs = true; break;
        case Action::kCase: req.caseSensitive = true; break;
        case Action::kExportCase: req.exportsAsWritten = true; break;
        case Action::kNt: req.win32 = true; break;
        case Action::kEntry: PF_TRY(needValue()); req.entry = value; break;
        case Action::kVersion: PF_TRY(needValue()); req.version = value; break;
        case Action::kBase: PF_TRY(needValue()); req.base = value; break;
        case Action::kAlign: PF_TRY(needValue()); req.align = value; break;
        case Action::kImplib: PF_TRY(needValue()); req.implib = value; break;
        case Action::kStack: PF_TRY(needValue()); req.stack = value; break;
        case Action::kPackFunctions: req.packFunctions = 1; break;
        case Action::kKeepFunctions: req.packFunctions = 0; break;
        case Action::kResource:
          // "/RC [-31|-30] FILE.RES :[-k]": the names up to the colon.
          for (++i; i < tokens.size(); ++i) {
            const Token& r = tokens[i];
            if (r.kind != Token::kName) {
              --i;
              break;
            }
            if (!r.quoted && r.text[0] == ':') break;
            if (!r.quoted && r.text[0] == '-') continue;
            req.resources.push_back(r.text);
          }
          break;
        case Action::kAccepted: break;
        case Action::kIgnored: {
          std::string shown = "/" + std::string(spec->shortForm);
          if (std::find(req.ignored.begin(), req.ignored.end(), shown) == req.ignored.end()) req.ignored.push_back(shown);
          break;
        }
      }
      continue;
    }
    if (ended) continue;
    switch (t.kind) {
      case Token::kName:
        fields[field].push_back(t.text);
        break;
      case Token::kField:
        if (++field >= 5) {
          // Line ends after the last field (blank lines at the end of a response file) say nothing.
          field = 4;
          bool more = false;
          for (size_t k = i + 1; k < tokens.size(); ++k)
            if (tokens[k].kind == Token::kName) more = true;
          if (more) return pf::MakeError("too many fields: after the module-definition file comes nothing", 1);
        }
        break;
      case Token::kEnd:
        ended = true;
        break;
      default:
        break;
    }
  }

  for (std::string o : fields[0]) {
    if (!HasExtension(o)) o += ".OBJ";
    req.objects.push_back(o);
  }
  if (req.objects.empty()) return pf::MakeError("no object files to link", 1);
  if (fields[1].size() > 1) return pf::MakeError("more than one output file: " + fields[1][0] + " " + fields[1][1], 1);
  if (!fields[1].empty()) req.output = fields[1][0];
  if (req.output.empty()) {
    std::string first = req.objects[0];
    req.output = first.substr(0, first.rfind('.')) + ".EXE";
    size_t sep = req.output.find_last_of("\\/:");
    if (sep != std::string::npos) req.output = req.output.substr(sep + 1);
  } else if (!HasExtension(req.output)) {
    req.output += ".EXE";
  }
  if (fields[2].size() > 1) return pf::MakeError("more than one map file: " + fields[2][0] + " " + fields[2][1], 1);
  if (!fields[2].empty()) {
    std::string m = Upper(fields[2][0]);
    if (m != "NUL" && m != "NUL.MAP") req.map = fields[2][0];
  }
  for (std::string l : fields[3]) {
    if (l.back() == '\\' || l.back() == '/') {
      req.libraryDirs.push_back(l);
      continue;
    }
    if (!HasExtension(l)) l += ".LIB";
    req.libraries.push_back(l);
  }
  if (fields[4].size() > 1) return pf::MakeError("more than one module-definition file", 1);
  if (!fields[4].empty()) req.defFile = fields[4][0];
  std::string entry = Upper(req.entry);
  req.dll = Extension(req.output) == ".DLL" || entry == "_DLLMAINCRTSTARTUP" || entry == "DLLMAINCRTSTARTUP";
  return req;
}

}  // namespace bindtool
