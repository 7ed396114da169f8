// The template description reader (see iniscan.h).
#include "sprout/iniscan.h"

#include <windows.h>

#include <cctype>
#include <cstdio>

#include <pf/bytes.h>

namespace sprout {

namespace {

// Reads the text that describes a project template into sections of tokens, then works out the
// class and file names that follow from the project's name. Read loads the file and passes its
// bytes to ReadFromBytes, which cuts lines, builds sections and tokens, and ends with
// SetExecutablePath and ComputeDefaultNames. Look-ups and renames work on the same section list,
// so they find nothing until a text has been read. The pointers they hand out belong to that list
// and die with the next read or Clear. Faulty lines are reported through the host, and reading
// goes on.
constexpr size_t kMaxLine = 511;

char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  out->clear();
  char buf[16384];
  DWORD got = 0;
  bool ok = true;
  while (true) {
    if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    out->append(buf, got);
  }
  CloseHandle(h);
  return ok;
}

// Next text line of at most 511 characters, its line end removed; a longer line comes back as
// several. False at the end of the bytes.
bool NextLine(pf::ByteReader& in, std::string* line) {
  if (in.atEnd()) return false;
  line->clear();
  // A line of exactly 511 characters stops here with its line end unread, so the next call returns
  // an empty line, which ReadFromBytes skips.
  while (!in.atEnd() && line->size() < kMaxLine) {
    char c = char(in.U8());
    if (c == '\n') return true;
    if (c == '\r' && !in.atEnd() && *in.current() == '\n') {
      in.U8();
      return true;
    }
    *line += c;
  }
  return true;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool CIniToken::MakeYearText(const EngineHost& host) {
  std::optional<int> year = host.LocalYear();
  if (!year) return false;
  char text[16];
  std::snprintf(text, sizeof text, "%4d", *year);
  replacement = text;
  flags |= kTokText;
  return true;
}

// Returns 0 only when the file could not be read; lines with faults are reported but still give 1.
// A failed read leaves no sections, since the old ones are dropped first.
int CIniScan::Read() {
  sections_.clear();
  std::string path = prefix_ + fileName_;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) {
    char text[600];
    std::snprintf(text, sizeof text, "This project is not ready yet. [Missing %s.]", path.c_str());
    host_.ShowMessage(text, "Fatal Error", MB_OK | MB_ICONERROR);
    return 0;
  }
  ReadFromBytes(bytes);
  return 1;
}

void CIniScan::ReadFromBytes(std::string_view bytes) {
  sections_.clear();
  pf::ByteReader in(bytes);
  CIniSection* current = nullptr;
  std::string line;
  while (NextLine(in, &line)) {
    if (line.empty()) continue;
    if (line[0] == '[')
      current = AddSection(line);
    else
      AddToken(current, line);
  }
  // Both steps wait until the whole text is in, because the tokens they search for may stand
  // anywhere in it.
  SetExecutablePath();
  ComputeDefaultNames();
}

void CIniScan::Clear() {
  sections_.clear();
  fileName_.clear();
}

// The name runs to the first ']' or, without one, to the end of the line. A repeated name makes a
// second section and does not merge with the first.
CIniSection* CIniScan::AddSection(std::string_view line) {
  auto section = std::make_unique<CIniSection>();
  std::string_view rest = line.substr(1);
  size_t close = rest.find(']');
  section->name = std::string(close == std::string_view::npos ? rest : rest.substr(0, close));
  sections_.push_back(std::move(section));
  return sections_.back().get();
}

void CIniScan::AddToken(CIniSection* section, std::string_view line) {
  auto token = std::make_unique<CIniToken>();
  if (!ParseTokenLine(line, token.get())) return;
  // A token line before the first section header belongs to no section: a malformed template.
  if (!section) {
    host_.ShowMessage("Tokens.ini is corrupted", "Fatal Error", MB_OK | MB_ICONERROR);
    host_.ShowMessage(line, "Line parsed", MB_OK);
    return;
  }
  if (EqualNoCase(section->name, "FileNames")) {
    int platform = host_.CurrentPlatform();
    // Only FileNames tokens are filtered by platform: a name containing .16 is kept for kWin16
    // alone, one containing .32 for kWinNT and kWin95. Names with neither mark are kept.
    if (token->name.find(".16") != std::string::npos && platform != kWin16) return;
    if (token->name.find(".32") != std::string::npos && platform != kWinNT && platform != kWin95) return;
  }
  section->tokens.push_back(std::move(token));
}

// A line is name=replacement, then items cut at commas. So @C_PRJ_App@=CApp,class,"Application
// Class",[appsrc,apphdr] gives the replacement CApp, the flag kTokClass, the description, and
// appsrc and apphdr as names of file tokens. After a fault the token may be half filled, so the
// caller must drop it.
bool CIniScan::ParseTokenLine(std::string_view line, CIniToken* token) {
  token->gridRow = -1;
  token->gridColumn = -1;
  const std::string copy(line);
  auto fault = [&](const char* text) {
    host_.ShowMessage(text, "Fatal Error", MB_OK | MB_ICONERROR);
    host_.ShowMessage(copy, "Line parsed", MB_OK);
    return false;
  };
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return fault("= Missing in token");
  token->name = std::string(line.substr(0, eq));
  // This comma is required even with no items: a=b is a fault, while a=b, passes with no flags.
  size_t comma = line.find(',', eq + 1);
  if (comma == std::string_view::npos) return fault("Replacement token missing in token");
  token->replacement = std::string(line.substr(eq + 1, comma - eq - 1));
  token->flags = 0;

  // The items, cut at commas before anything else looks at them.
  std::string_view rest = line.substr(comma + 1);
  // Taking the last item empties rest and ends the loop, so one trailing comma is accepted, but an
  // empty item in the middle is a fault.
  auto nextItem = [&rest](std::string_view* item) {
    size_t c = rest.find(',');
    if (c == std::string_view::npos) {
      *item = rest;
      rest = {};
    } else {
      *item = rest.substr(0, c);
      rest = rest.substr(c + 1);
    }
  };
  bool pairSeen = false;
  while (!rest.empty()) {
    std::string_view item;
    nextItem(&item);
    // The [source,header] pair ends the line: what follows is an empty item.
    if (pairSeen) item = {};
    if (EqualNoCase(item, "class")) {
      token->flags |= kTokClass;
    } else if (EqualNoCase(item, "text")) {
      token->flags |= kTokText;
    } else if (EqualNoCase(item, "token")) {
      token->flags |= kTokToken;
    } else if (EqualNoCase(item, "binary")) {
      token->flags |= kTokBinary;
    } else if (EqualNoCase(item, "docclass")) {
      token->flags |= kTokDocClass;
    } else if (EqualNoCase(item, "ignore")) {
      token->flags |= kTokIgnore;
    } else if (EqualNoCase(item, "yeartext")) {
      if (!token->MakeYearText(host_)) {
        host_.ShowMessage("Out of Memory.", "Fatal Error", MB_OK | MB_ICONERROR);
        return false;
      }
    } else if (!item.empty() && item[0] == '"') {
      // The commas were cut first, so a description cannot contain one: "Hello, world" arrives as
      // "Hello and has no closing quote.
      size_t close = item.find('"', 1);
      if (close == std::string_view::npos) return fault("Closing quote is missing.");
      token->description = std::string(item.substr(1, close - 1));
    } else if (!item.empty() && item[0] == '[') {
      // The pair was cut at its own comma: this item is [appsrc and the next one apphdr], which
      // must exist and hold the ']'.
      token->sourceToken = std::string(item.substr(1));
      std::string_view header;
      if (rest.empty()) return fault("Class's Header Filename  is Missing");
      nextItem(&header);
      size_t close = header.find(']');
      if (close == std::string_view::npos) return fault("Class's Header Filename  is Missing");
      token->headerToken = std::string(header.substr(0, close));
      pairSeen = true;
    } else {
      return fault("Token type not recognized.");
    }
  }
  return true;
}

// With two sections of one name the first is returned, and the later one stays out of reach of
// look-ups by name.
CIniSection* CIniScan::FindSection(std::string_view name) const {
  for (const auto& s : sections_)
    if (EqualNoCase(s->name, name)) return s.get();
  return nullptr;
}

CIniToken* CIniScan::FindToken(const CIniSection* section, std::string_view key, int match) {
  if (!section) return nullptr;
  for (const auto& t : section->tokens) {
    const std::string* field = match == kMatchReplacement ? &t->replacement
                               : match == kMatchName      ? &t->name
                               : match == kMatchDescription ? &t->description
                                                            : nullptr;
    if (field && EqualNoCase(*field, key)) return t.get();
  }
  return nullptr;
}

CIniToken* CIniScan::FindToken(std::string_view section, std::string_view key, int match) const {
  return FindToken(FindSection(section), key, match);
}

bool CIniScan::GetClassDescription(std::string_view className, std::string* description) const {
  CIniToken* t = FindToken("ClassNames", className, kMatchReplacement);
  if (!t) return false;
  *description = t->description;
  return true;
}

// Goes from the class to its two file tokens and on to their current names, as CHelloView,
// viewsrc, hellovw.cpp. Both files must be found before either output is written.
bool CIniScan::GetClassFiles(std::string_view className, std::string* sourceFile, std::string* headerFile) const {
  CIniToken* t = FindToken("ClassNames", className, kMatchReplacement);
  if (!t) return false;
  CIniSection* files = FindSection("FileNames");
  CIniToken* src = FindToken(files, t->sourceToken, kMatchName);
  CIniToken* hdr = FindToken(files, t->headerToken, kMatchName);
  if (!src || !hdr) return false;
  *sourceFile = src->replacement;
  *headerFile = hdr->replacement;
  return true;
}

bool CIniScan::GetFileTokenValue(std::string_view tokenName, std::string* value) const {
  CIniToken* t = FindToken("FileNames", tokenName, kMatchName);
  if (!t) return false;
  *value = t->replacement;
  return true;
}

bool CIniScan::RenameClass(std::string_view newName, std::string_view description) {
  CIniSection* classes = FindSection("ClassNames");
  if (!classes) {
    host_.ShowMessage("Error in Finding ClassNames Section", "Fatal Error", MB_OK | MB_ICONERROR);
    return false;
  }
  // A name already in use is accepted only when the class with this description holds it, and then
  // nothing changes.
  if (CIniToken* owner = FindToken(classes, newName, kMatchReplacement)) return owner->description == description;
  CIniToken* t = FindToken(classes, description, kMatchDescription);
  if (!t) return false;
  t->replacement = std::string(newName);
  return true;
}

bool CIniScan::RenameClassFile(std::string_view fileName, std::string_view description, std::string_view kind) {
  const bool source = kind == "SourceFile";
  if (!source && kind != "HeaderFile") {
    host_.ShowMessage("Invalid File Type sent", "Fatal Error", MB_OK | MB_ICONERROR);
    return false;
  }
  CIniSection* files = FindSection("FileNames");
  CIniToken* cls = FindToken("ClassNames", description, kMatchDescription);
  if (!cls) return false;
  CIniToken* own = FindToken(files, source ? cls->sourceToken : cls->headerToken, kMatchName);
  // Class files and help files share one set of names, so both sections are searched.
  bool inUse = FindToken(files, fileName, kMatchReplacement) || FindToken("HelpNames", fileName, kMatchReplacement);
  if (!inUse) {
    if (!own) return false;
    own->replacement = std::string(fileName);
    return true;
  }
  return own && own->replacement == fileName;
}

// The token is found by its description, and a template without one is left alone.
// C:\Tools\Atrium\BIN becomes c:\tools\atrium\bin\.. here.
void CIniScan::SetExecutablePath() {
  CIniToken* t = FindToken("ModuleInfo", "Executable Path", kMatchDescription);
  if (!t) return;
  std::string dir = host_.ProgramDirectory();
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  t->replacement = ToLower(dir) + "\\..";
}

// May be run again after the _PROJECT_ replacement changes. It overwrites names set by RenameClass
// or RenameClassFile wherever a name can be derived.
void CIniScan::ComputeDefaultNames() {
  CIniToken* project = FindToken("ModuleInfo", "_PROJECT_", kMatchName);
  if (!project) {
    if (!sections_.empty())
      host_.ShowMessage("Tokens.ini has no _PROJECT_ token in its ModuleInfo section.", "Fatal Error",
                        MB_OK | MB_ICONERROR);
    return;
  }
  const std::string p = project->replacement;
  for (const auto& s : sections_) {
    bool classes = EqualNoCase(s->name, "ClassNames");
    if (!classes && !EqualNoCase(s->name, "HelpNames") && !EqualNoCase(s->name, "FileNames")) continue;
    for (const auto& t : s->tokens) {
      if (classes)
        DeriveClassName(t.get(), p);
      else
        DeriveFileName(t.get(), p);
    }
  }
}

// Builds the class name from the token's own name: with project Hello, @C_PRJ_App@ loses its first
// character, then C, Hello and App are joined to CHelloApp. With no underscore the text before '@'
// is the whole name, so @CAboutDlg@ gives CAboutDlg.
void CIniScan::DeriveClassName(CIniToken* token, std::string_view project) {
  if (!(token->flags & kTokClass)) return;
  std::string_view t = token->name;
  if (!t.empty()) t.remove_prefix(1);
  size_t at = t.find('@');
  if (at == std::string_view::npos) {
    host_.ShowMessage("Tokens.ini is corrupted", "Fatal Error", MB_OK);
    host_.ShowMessage(token->name, "Bad Line in Tokens.ini", MB_OK);
    return;
  }
  size_t first = t.find('_');
  if (first == std::string_view::npos) {
    token->replacement = std::string(t.substr(0, at));
    return;
  }
  size_t second = t.find('_', first + 1);
  // One underscore alone marks no place for the project, so the template's replacement stays.
  if (second == std::string_view::npos) return;
  std::string_view after = t.substr(second + 1);
  std::string_view suffix = after.substr(0, after.find('@'));
  token->replacement = std::string(t.substr(0, first)) + std::string(project) + std::string(suffix);
}

void CIniScan::DeriveFileName(CIniToken* token, std::string_view project) {
  // The template's pattern is saved on the first run, because the replacement is overwritten
  // below. Without it a second run would start from hello.cpp and find no place for the new
  // project name.
  if (!token->initialKept) {
    token->initialReplacement = token->replacement;
    token->initialKept = true;
  }
  const std::string& t = token->initialReplacement;
  std::string name;
  // These patterns take the whole project name, case kept, and the pattern's last extension:
  // _PROJEC_.def becomes Hello.def.
  if (t.find("_PROJEC") != std::string::npos || t.find("project") != std::string::npos) {
    size_t dot = t.rfind('.');
    name = std::string(project) + (dot == std::string::npos ? std::string() : t.substr(dot));
  } else {
    size_t first = t.find('_');
    if (first == std::string::npos) return;
    size_t close = t.find('_', first + 1);
    std::string m = t.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
    std::string s = close == std::string::npos ? std::string() : t.substr(close + 1);
    if (m.size() > 7) {
      host_.ShowMessage(t, "Bad Line in ini", MB_OK);
      return;
    }
    // The project's part is cut to the width of the marker with its two underscores. In
    // _PRJ_vw.cpp the marker PRJ has 3 characters, so HelloWorld gives 5, Hello, and the file is
    // hellovw.cpp. A shorter project name is used whole.
    name = ToLower(t.substr(0, first) + std::string(project.substr(0, m.size() + 2)) + s);
  }
  if (!name.empty()) token->replacement = name;
}

}  // namespace sprout
