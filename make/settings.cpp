// TOOLS.INI sections and the settings file's [Environment] section.
#include "settings.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <new>
#include <optional>

#include "diagnostics.h"
#include "file_times.h"
#include "macros.h"
#include "run_state.h"
#include "text_helpers.h"

namespace tinker {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }


std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Trims both ends and around the first "=", so "A  =  b" becomes "A=b".
std::string TrimLine(std::string_view line) {
  line = TrimBlanks(line);
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::string(line);
  std::string result(TrimBlanks(line.substr(0, equals)));
  result += '=';
  result += TrimBlanks(line.substr(equals + 1));
  return result;
}

// Reads one line of any length, without its line feed; false at the end of the file when
// nothing at all was read.
bool ReadWholeLine(FILE* file, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

pf::Result<std::optional<std::string>> LocateIni(std::string_view path) {
  if (HasFolder(path)) return std::optional<std::string>(std::string(path));
  return FindFileOnPath(nullptr, path);
}

// The folder of a program path with its trailing separator, or nothing when it has none.
std::string ProgramFolder(std::string_view programPath, const char* separators) {
  size_t cut = programPath.find_last_of(separators);
  if (cut == std::string_view::npos) return std::string();
  return std::string(programPath.substr(0, cut + 1));
}

// The names of the program's folder that the start-up looks for (the settings file, TOOLS.INI),
// from one listing of the folder's names (no file's details are read): a missing file costs no
// look-up of its own, and two files of one folder with one extension cost one listing. The
// listing holds only the names with the file's extension ("*.INI"), or every name when it has
// none.
struct FolderNames {
  std::string folder;
  std::string pattern;
  std::optional<std::vector<std::string>> names;  // nothing when the folder could not be listed
};
struct FolderNamesTag;
std::vector<FolderNames>& FolderListings() { return RunState<std::vector<FolderNames>, FolderNamesTag>(); }

// Whether `folder` (ending in a separator, or empty for the current directory) holds an entry
// named `file` (any case); nothing when that cannot be told from a listing.
std::optional<bool> FolderHolds(const std::string& folder, std::string_view file) {
  if (file.empty() || HasWildcard(file) || file.find_first_of("\\/:") != std::string_view::npos) return std::nullopt;
  size_t dot = file.rfind('.');
  std::string pattern = "*";
  if (dot != std::string_view::npos && dot + 1 < file.size() && file.find(' ', dot) == std::string_view::npos)
    pattern += file.substr(dot);
  std::vector<FolderNames>& listings = FolderListings();
  const FolderNames* listing = nullptr;
  for (const FolderNames& known : listings)
    if (SameText(known.folder, folder) && SameText(known.pattern, pattern)) listing = &known;
  if (!listing) {
    FolderNames made{folder, pattern, std::nullopt};
    WIN32_FIND_DATAA data;
    pattern = folder + pattern;
    HANDLE find = FindFirstFileExA(pattern.c_str(), FindExInfoNamesAndKinds, &data, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      made.names.emplace();
      do made.names->emplace_back(data.cFileName);
      while (FindNextFileA(find, &data));
      FindClose(find);
    } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
      made.names.emplace();
    }
    listings.push_back(std::move(made));
    listing = &listings.back();
  }
  if (!listing->names) return std::nullopt;
  for (const std::string& name : *listing->names)
    if (SameText(name, file)) return true;
  return false;
}

// --- TOOLS.INI rules -----------------------------------------------------------------------------

pf::Error BadRule(const std::string& line) {
  return FatalError(MsgSyntax, kExitFatal, line.c_str(), "badly formed implicit rule");
}

// Reads "{path}" at `pos` when present; `pos` ends past the character after "}" (taken to be the
// extension's dot), or past a leading dot when there is no path.
pf::Result<std::optional<std::string>> RulePath(const std::string& line, size_t& pos) {
  if (pos < line.size() && line[pos] == '{') {
    size_t close = line.find('}', pos);
    if (close == std::string::npos) return BadRule(line);
    std::string path = line.substr(pos + 1, close - pos - 1);
    pos = close + 2;
    return std::optional<std::string>(std::move(path));
  }
  if (pos < line.size() && line[pos] == '.') ++pos;
  return std::optional<std::string>();
}

pf::Result<InferenceRule> ParseRuleHeader(const std::string& line) {
  InferenceRule rule;
  rule.origin = kRuleFromToolsIni;
  size_t pos = 0;
  pf::Result<std::optional<std::string>> fromPath = RulePath(line, pos);
  if (!fromPath) return std::move(fromPath).error();
  rule.fromPath = std::move(fromPath).value();
  if (pos > line.size()) return rule;
  size_t end = line.find_first_of(".{", pos);
  rule.fromExtension = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  if (end == std::string::npos) return rule;  // no to-part: the header stays incomplete
  pos = end;
  pf::Result<std::optional<std::string>> toPath = RulePath(line, pos);
  if (!toPath) return std::move(toPath).error();
  rule.toPath = std::move(toPath).value();
  if (pos > line.size()) return rule;
  size_t colon = line.find(':', pos);
  rule.toExtension = line.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
  return rule;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view AfterBlanks(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  return text;
}

// --- the settings file --------------------------------------------------------------------------

std::optional<std::string> EnvironmentValue(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  DWORD size = GetEnvironmentVariableA(upper.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::string value(size, '\0');
  DWORD length = GetEnvironmentVariableA(upper.c_str(), value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

// Removes every "%...%" pair from a value taken from the environment.
std::string WithoutPairs(const std::string& value) {
  std::string result;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t open = value.find('%', pos);
    size_t close = open == std::string::npos ? std::string::npos : value.find('%', open + 1);
    if (close == std::string::npos) {
      result.append(value, pos, std::string::npos);
      break;
    }
    result.append(value, pos, open - pos);
    pos = close + 1;
  }
  return result;
}

std::string ExpandSettingsLine(const std::string& line, const std::string& ownFolder) {
  std::string result;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t open = line.find('%', pos);
    size_t close = open == std::string::npos ? std::string::npos : line.find('%', open + 1);
    if (close == std::string::npos) {
      result.append(line, pos, std::string::npos);
      break;
    }
    result.append(line, pos, open - pos);
    std::string name = line.substr(open + 1, close - open - 1);
    if (SameText(name, "@P")) {
      result += ownFolder;
    } else if (std::optional<std::string> value = EnvironmentValue(name)) {
      result += WithoutPairs(*value);
    }
    pos = close + 1;
  }
  return result;
}

// "[ Environment ]" in any case opens the section; any other header closes it.
bool IsEnvironmentHeader(std::string_view line) {
  line.remove_prefix(1);
  line = AfterBlanks(line);
  if (line.size() < 11 || !SameText(line.substr(0, 11), "Environment")) return false;
  line = AfterBlanks(line.substr(11));
  return !line.empty() && line.front() == ']';
}

void PutEnvironmentEntry(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  std::string_view name = line.substr(0, equals);
  while (!name.empty() && IsSpaceOrTab(name.back())) name.remove_suffix(1);
  std::string_view value = AfterBlanks(line.substr(equals + 1));
  if (name.empty()) return;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string text(value);
  SetEnvironmentVariableA(upper.c_str(), text.empty() ? nullptr : text.c_str());
}

std::string FolderOfFile(const std::string& path) {
  char buffer[MAX_PATH + 1];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  std::string full = length && length < sizeof buffer ? std::string(buffer, length) : path;
  size_t cut = full.find_last_of("\\/");
  if (cut == std::string::npos) return std::string();
  return full.substr(0, cut);  // at the root just "X:"
}

}  // namespace

// --- sections ------------------------------------------------------------------------------------

pf::Result<bool> SectionLines::Read(std::string_view section, std::string_view path) {
  lines_.clear();
  cursor_ = 0;
  pf::Result<std::optional<std::string>> located = LocateIni(path);
  if (!located) return std::move(located).error();
  std::optional<std::string> found = std::move(located).value();
  if (!found) return false;
  FILE* file = std::fopen(found->c_str(), "rb");
  if (!file) return false;
  try {
    bool taking = true;  // lines ahead of the first header count as the wanted section's
    std::string line;
    while (lines_.size() < kMaxLines && ReadWholeLine(file, line)) {
      if (!line.empty() && line[0] == '[') {
        size_t close = line.find(']');
        if (close != std::string::npos) taking = SameText(std::string_view(line).substr(1, close - 1), section);
        continue;
      }
      if (!taking) continue;
      std::string trimmed = TrimLine(line);
      if (!trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#')) continue;
      lines_.push_back(std::move(trimmed));
    }
  } catch (const std::bad_alloc&) {
    // Out of memory while collecting ends the section with what it holds.
  }
  std::fclose(file);
  return !lines_.empty();
}

const std::string* SectionLines::First() {
  cursor_ = 0;
  return Next();
}

const std::string* SectionLines::Next() {
  if (cursor_ >= lines_.size()) return nullptr;
  return &lines_[cursor_++];
}

SectionLines& Sections() {
  return RunState<SectionLines>();
}

pf::Result<bool> ReadSection(std::string_view section, std::string_view path) {
  return Sections().Read(section, path);
}
const std::string* FirstLine() { return Sections().First(); }
const std::string* NextLine() { return Sections().Next(); }

bool IsAbsolutePath(std::string_view path) {
  if (!path.empty() && IsSeparator(path[0])) return true;
  return HasDrive(path) && path.size() > 2 && IsSeparator(path[2]);
}

// --- TOOLS.INI -----------------------------------------------------------------------------------

pf::Result<bool> ApplyToolsIni(std::string_view path, TargetTables& tables) {
  pf::Result<std::optional<std::string>> located = LocateIni(path);
  if (!located) return std::move(located).error();
  std::optional<std::string> found = std::move(located).value();
  if (!found || GetFileAttributesA(found->c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::optional<InferenceRule> open;
  auto close = [&] {
    if (open) tables.AddInferenceRule(std::move(*open));
    open.reset();
  };
  for (const char* section : {"NMAKE", "TINKER"}) {
    PF_TRY(ReadSection(section, *found));
    for (const std::string* line = FirstLine(); line; line = NextLine()) {
      std::string_view text = *line;
      size_t equals = text.find('=');
      if (equals != std::string_view::npos) {
        PF_TRY(Macros().DefineMacro(0, kPrecedenceToolsIni, TrimBlanks(text.substr(equals + 1)),
                                    TrimBlanks(text.substr(0, equals))));
      } else if (StartsWith(text, ".SUFFIXES:")) {
        std::string_view rest = AfterBlanks(text.substr(10));
        if (!rest.empty()) tables.SetSuffixes(rest);
      } else if (StartsWith(text, ".LONGCOMMANDLINE:")) {
        std::string_view rest = AfterBlanks(text.substr(17));
        if (!rest.empty()) tables.SetLongCommandTools(rest);
      } else if (!text.empty() && (text[0] == '.' || text[0] == '{') && !open) {
        pf::Result<InferenceRule> header = ParseRuleHeader(*line);
        if (!header) return std::move(header).error();
        open = std::move(header).value();
      } else if (!text.empty() && open) {
        open->commands.push_back({*line, std::nullopt});
      } else {
        close();
      }
    }
  }
  close();
  return true;
}

pf::Status ApplyToolsIniFiles(std::string_view programPath, TargetTables& tables) {
  if (IsAbsolutePath(programPath)) {
    std::string folder = ProgramFolder(programPath, "\\/");
    bool listed = FolderHolds(folder, "TOOLS.INI").value_or(true);
    if (!folder.empty()) folder.pop_back();
    if (listed) PF_TRY(ApplyToolsIni(folder + "\\TOOLS.INI", tables));
  }
  // The current directory's file is looked for in the listing of that directory, which the build
  // reads anyway: a missing file costs no listing of its own. A directory that cannot be listed
  // is asked for the file itself.
  pf::Result<bool> here = false;
  if (Directories().Lists("", "TOOLS.INI").value_or(true)) here = ApplyToolsIni(".\\TOOLS.INI", tables);
  if (!here) return std::move(here).error();
  if (!*here) {
    pf::Result<std::optional<std::string>> init = Macros().MacroValueCopy("INIT");
    if (!init) return std::move(init).error();
    if (*init) PF_TRY(ApplyToolsIni(**init + "\\TOOLS.INI", tables));
  }
  return pf::Ok();
}

// --- the settings file --------------------------------------------------------------------------

pf::Status ApplySettingsEnvironment(std::string_view programPath, std::string_view fileName) {
  std::string path;
  if (!fileName.empty() && (IsSeparator(fileName[0]) || fileName.find(':') != std::string_view::npos)) {
    path = std::string(fileName);
  } else {
    std::string folder = ProgramFolder(programPath, "/:\\");
    if (FolderHolds(folder, fileName) == false) return pf::Ok();
    path = folder + std::string(fileName);
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return pf::Ok();
  std::string content;
  try {
    int c;
    while ((c = std::fgetc(file)) != EOF && c != 26) {
      if (c != '\r' && c != 0) content += static_cast<char>(c);
    }
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    return OutOfMemoryError(kExitFatal);
  }
  std::fclose(file);

  std::string ownFolder = FolderOfFile(path);
  bool inSection = false;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string line = ExpandSettingsLine(content.substr(pos, end - pos), ownFolder);
    pos = end + 1;
    std::string_view text = line;
    while (!text.empty() && (IsSpaceOrTab(text.front()) || text.front() == '\f' || text.front() == '\v'))
      text.remove_prefix(1);
    if (text.empty() || text[0] == ';') continue;
    if (text[0] == '[') {
      inSection = IsEnvironmentHeader(text);
      continue;
    }
    if (inSection) PutEnvironmentEntry(text);
  }
  return pf::Ok();
}

}  // namespace tinker
