// The Tools menu's user tools (see tools.h).
#include "tools.h"

#include <pf/crt.h>

#include <cstdio>
#include <string>

namespace atrium::Tools {
namespace {

// The module's shared state: LoadTools replaces it, the settings dialog edits it through Table(),
// and the menu and RunTool address it by index. A tool's position is thus its menu order, its INI
// key number and its command id less 815.
std::vector<ToolRec> g_tlTable;

const char kTlExpandError[] = "Error expanding arguments, 128 characters maximum. Please use short arguments.";

// "^" holds an empty field's place: TlSplitCommas folds ",," into one separator, so a bare empty
// field would shift the later ones to the left.
std::string TlField(const std::string& text) { return text.empty() ? "^" : text; }

void TlError(const std::string& text) { MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION); }

// A tool's INI value: program, arguments, initial directory, menu text and the preferred flag.
std::string TlValue(const ToolRec& t) {
  return TlField(t.program) + "," + TlField(t.arguments) + "," + TlField(t.initialDir) + "," + TlField(t.menuText) +
         "," + (t.preferred ? "1" : "0");
}

// Never yields an empty field: "a,,b," gives "a" and "b". Fields written as "^" come through and
// are emptied by LoadTools.
std::vector<std::string> TlSplitCommas(const std::string& value) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && value[i] == ',') ++i;  // runs of "," count as one separator
    if (i >= value.size()) break;
    size_t end = value.find(',', i);
    if (end == std::string::npos) end = value.size();
    fields.push_back(value.substr(i, end - i));
    i = end;
  }
  return fields;
}

}  // namespace

std::vector<ToolRec>& Table() { return g_tlTable; }

// Answers the number of tools read; a missing file or "Total" counts as 0, and no more than 32 are
// taken. The value "C:\ed.exe,$Q,^,Ed,1" becomes a program, its arguments, an empty directory, the
// menu text "Ed" and the preferred flag.
int LoadTools(const std::string& iniPath) {
  g_tlTable.clear();
  const int total = static_cast<int>(GetPrivateProfileIntA("Tools", "Total", 0, iniPath.c_str()));
  for (int n = 0; n < total && n < kMaxTools; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "Tool%02d", n);
    char value[kIniValueChars + 1] = {};
    GetPrivateProfileStringA("Tools", key, "", value, sizeof value, iniPath.c_str());
    std::vector<std::string> f = TlSplitCommas(value);
    // A short or missing line gives fewer than five fields; the padding makes f[0] to f[4] valid.
    // Such a tool still takes its slot, so the later ones keep their numbers.
    f.resize(5);
    for (std::string& s : f)
      if (s == "^") s.clear();
    ToolRec t;
    t.program = f[0].substr(0, kFieldChars - 1);
    t.arguments = f[1].substr(0, kFieldChars - 1);
    t.initialDir = f[2].substr(0, kFieldChars - 1);
    t.menuText = f[3].substr(0, kFieldChars - 1);
    t.preferred = !f[4].empty() && f[4][0] == '1';
    g_tlTable.push_back(t);
  }
  return static_cast<int>(g_tlTable.size());
}

void SaveTools(const std::string& iniPath) {
  char total[16];
  std::snprintf(total, sizeof total, "%0d", static_cast<int>(g_tlTable.size()));
  WritePrivateProfileStringA("Tools", "Total", total, iniPath.c_str());
  // Goes through all 32 keys, not just the table's: a null value makes the API delete the key, so
  // with 3 tools Tool03 to Tool31 are removed.
  for (size_t n = 0; n < static_cast<size_t>(kMaxTools); ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "Tool%02zu", n);
    // The lines of tools deleted since go with them.
    WritePrivateProfileStringA("Tools", key, n < g_tlTable.size() ? TlValue(g_tlTable[n]).c_str() : nullptr,
                               iniPath.c_str());
  }
}

std::string RefusedField(const ToolRec& tool) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"Program Name", &tool.program}, {"Arguments", &tool.arguments}, {"Menu Text", &tool.menuText},
      {"Initial Directory", &tool.initialDir}};
  for (const auto& f : fields)
    if (f.second->find_first_of(",^") != std::string::npos) return f.first;
  return {};
}

std::string RefusedTool(const ToolRec& tool) {
  const std::string name = "Tool \"" + (tool.menuText.empty() ? tool.program : tool.menuText) + "\": ";
  const std::string field = RefusedField(tool);
  if (!field.empty()) return name + "the " + field + " may not contain \",\" or \"^\".";
  // Four commas and the flag take 5 characters, which leaves 507 for the fields, an empty one
  // costing 1 for its "^". A longer value would come back cut, as LoadTools reads 512 characters.
  if (TlValue(tool).size() > kIniValueChars)
    return name + "its fields are too long together (" + std::to_string(kIniValueChars) + " characters at most).";
  return {};
}

void InsertMenuItems(HMENU toolsMenu) {
  if (!toolsMenu) return;
  // Entry i goes to position 2 + i, behind the menu's first two items, with id 815 + i, from which
  // RunTool gets the index back.
  for (size_t i = 0; i < g_tlTable.size() && i < kMaxTools; ++i)
    InsertMenuA(toolsMenu, static_cast<UINT>(2 + i), MF_BYPOSITION | MF_STRING, kFirstToolId + i,
                g_tlTable[i].menuText.c_str());
}

void RemoveMenuItems(HMENU toolsMenu) {
  if (!toolsMenu) return;
  // Tries all 32 possible ids because the table may have changed size since the items were
  // inserted; RemoveMenu just fails for an id that is absent.
  for (UINT id = kFirstToolId; id < kFirstToolId + kMaxTools; ++id) RemoveMenu(toolsMenu, id, MF_BYCOMMAND);
}

int CountPreferred() {
  int n = 0;
  for (const ToolRec& t : g_tlTable) n += t.preferred ? 1 : 0;
  return n;
}

namespace {
struct TlMacro {
  const char* macro;
  std::string value;
  bool number;
};

// A path as a program of the host takes it (the layer's host name of the file; a folder keeps its
// closing separator); a program of the layer takes the Windows form as it is.
std::string TlPathFor(const std::string& path, bool hostProgram) {
  if (!hostProgram || path.empty()) return path;
  char out[4096] = {};
  if (pf_host_path(path.c_str(), out, sizeof out) == 0) return path;
  std::string host = out;
  const char last = path.back();
  if ((last == '\\' || last == '/') && (host.empty() || host.back() != '/')) host += '/';
  return host;
}

// The order here is the order of replacement. Without an open project $M, $T, $P and $R are empty,
// while $D and $H do not depend on it. With "C:\app\" and "demo", $P is "C:\app\demo.prj" for a
// program of the layer.
std::vector<TlMacro> TlMacros(const ArgumentRecord& a, bool hostProgram = false) {
  const std::string project = a.projectOpen ? a.projectName : std::string();
  const std::string dir = a.projectDir;
  return {
      {"$Q", TlPathFor(a.currentFile, hostProgram), false},
      {"$F", "", false},
      {"$B", "", false},
      {"$M", a.projectOpen ? project + ".prj" : "", false},
      {"$T", project, false},
      {"$D", TlPathFor(dir, hostProgram), false},
      {"$P", a.projectOpen ? TlPathFor(dir + project + ".prj", hostProgram) : "", false},
      {"$R", a.projectOpen ? TlPathFor(dir + project + ".rc", hostProgram) : "", false},
      {"$L", "0", true},
      {"$C", "0", true},
      {"$H", a.htmlPage, false},
  };
}

// The macros over a tool's argument words: each macro's first occurrence in word order is
// replaced inside its word.
void TlExpandWords(std::vector<std::string>& words, const ArgumentRecord& a, bool hostProgram) {
  // The search for a macro ends at the first word that holds it, so in "$T $T" the second one
  // stays as typed.
  for (const TlMacro& m : TlMacros(a, hostProgram)) {
    for (std::string& w : words) {
      const size_t at = w.find(m.macro);
      if (at == std::string::npos) continue;
      w.replace(at, 2, m.value);
      break;
    }
  }
}
}  // namespace

bool ExpandArguments(const std::string& line, const ArgumentRecord& a, std::string* out, std::string* error) {
  std::string s = line;
  for (const TlMacro& m : TlMacros(a)) {
    const size_t at = s.find(m.macro);
    if (at == std::string::npos) continue;
    // The macro's own two characters are counted too: a line of 250 with a value of 11 makes 261
    // and is refused. A number counts as 3 whatever its length. On refusal `out` is left
    // untouched.
    if (s.size() + (m.number ? 3 : m.value.size()) > 260) {
      *error = kTlExpandError;
      return false;
    }
    s.replace(at, 2, m.value);
  }
  *out = s;
  return true;
}

// Quotes are dropped and may open or close inside a word; a backslash does not escape them. The
// text -f "a b" x"c d" gives -f, a b and xc d, and "" gives an empty word. An unclosed quote runs
// to the end.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Two lookups: the extension's key gives a class name, and that class's shell\open\command gives
// the command line. The code of the lookup that failed goes into the message.
bool FindAssociatedProgram(const std::string& extension, std::vector<std::string>* words, std::string* error) {
  char cls[261] = {};
  LONG size = sizeof cls;
  LONG rc = RegQueryValueA(HKEY_CLASSES_ROOT, extension.c_str(), cls, &size);
  char command[261] = {};
  if (rc == ERROR_SUCCESS) {
    // The first query overwrote size with the length of the class name, so it must be set to the
    // buffer's size again.
    size = sizeof command;
    rc = RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(cls) + "\\shell\\open\\command").c_str(), command, &size);
  }
  if (rc != ERROR_SUCCESS) {
    char text[400];
    std::snprintf(text, sizeof text, "Unable to find application to open %s files. (%ld)", extension.c_str(),
                  static_cast<long>(rc));
    *error = text;
    return false;
  }
  std::string line = command;
  // "ed.exe /p %1 /x" leaves "ed.exe /p": what follows the "%1" is dropped with it. A command
  // without "%1" is kept whole.
  const size_t cut = line.find("%1");
  if (cut != std::string::npos) line.erase(cut);
  *words = SplitWords(line);
  // A quoted "%1" leaves an empty quoted word behind: the tool's arguments take its place.
  while (!words->empty() && words->back().empty()) words->pop_back();
  if (words->empty()) {
    *error = "Unable to find application to open " + extension + " files. (0)";
    return false;
  }
  return true;
}

bool BuildArgv(const ToolRec& tool, const ArgumentRecord& args, const std::string* extra,
               std::vector<std::string>* argv, std::string* error) {
  argv->clear();
  if (tool.program.size() + 1 + tool.arguments.size() > 257) {
    *error = kTlExpandError;
    return false;
  }
  if (!tool.program.empty() && tool.program[0] == '.') {
    if (!FindAssociatedProgram(tool.program, argv, error)) return false;
  } else {
    argv->push_back(tool.program);
  }
  // The whole line is checked against the limits as one text; the values are substituted inside
  // the template's words, so a value's blanks never make more arguments.
  std::string whole;
  if (!ExpandArguments(tool.program + " " + tool.arguments, args, &whole, error)) return false;
  // A program of the host (an editor of the user's) cannot open Windows paths: the macros' paths
  // and the chosen file reach it as host paths.
  const bool hostProgram = !argv->empty() && pf_is_layer_program((*argv)[0].c_str()) == 0;
  // Splitting comes before expansion: with $Q as "C:\My Files\a.c" the template "-o $Q" stays two
  // arguments.
  std::vector<std::string> words = SplitWords(tool.arguments);
  TlExpandWords(words, args, hostProgram);
  argv->insert(argv->end(), words.begin(), words.end());
  if (extra) argv->push_back(TlPathFor(*extra, hostProgram));
  return true;
}

std::string QuoteArgv(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += ' ';
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      line += a;
      continue;
    }
    line += '"';
    size_t slashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      // Backslashes are special only before a quote: there each is doubled and one more escapes
      // the quote. Before other characters they are written as counted.
      if (c == '"') line.append(slashes * 2 + 1, '\\');
      else line.append(slashes, '\\');
      slashes = 0;
      line += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled; otherwise the last would
    // escape it and the argument would run into the next one.
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}

namespace {

// Starts a program by its argument vector in the current folder; the message when it fails.
bool TlStart(const std::vector<std::string>& argv) {
  // CreateProcessA takes a writable command line, hence the local string, and with no application
  // name given it finds the program in the line's first word.
  std::string line = QuoteArgv(argv);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                                      nullptr, &si, &pi);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  if (started) {
    // Closing the handles does not end the program; it runs on and nothing here waits for it.
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  } else {
    TlError("Error Launching Program.");
  }
  return started != FALSE;
}

bool TlRaise(const char* title) {
  HWND running = FindWindowA(nullptr, title);
  if (!running) return false;
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  BringWindowToTop(running);
  SetForegroundWindow(running);
  return true;
}

}  // namespace

std::vector<std::string> AppGeneratorArgv(const std::string& programDir) { return {programDir + "sprout.EXE"}; }

bool RunAppGenerator(const std::string& programDir) {
  if (TlRaise("Seedwright")) return true;
  return TlStart(AppGeneratorArgv(programDir));
}

bool RunClassWizard() {
  if (TlRaise("Hookwright")) return true;
  TlError("Error Launching Program.");
  return false;
}

// The argument vector is built first, so a refusal leaves the current folder alone. The new
// program inherits that folder, which is why it is changed for the whole process around the start
// and put back afterwards, also when the start fails.
bool Launch(const ToolRec& tool, const ArgumentRecord& args, const std::string* extra) {
  std::vector<std::string> argv;
  std::string error;
  if (!BuildArgv(tool, args, extra, &argv, &error)) {
    TlError(error);
    return false;
  }
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof before, before);
  if (!tool.initialDir.empty() && !SetCurrentDirectoryA(tool.initialDir.c_str())) {
    TlError("Error changing to directory " + tool.initialDir + ". Please correct the directory name.");
    SetCurrentDirectoryA(before);
    return false;
  }
  const bool started = TlStart(argv);
  if (!SetCurrentDirectoryA(before)) {
    TlError(std::string("Error changing to directory ") + before + ". Please correct the directory name.");
  }
  return started;
}

bool RunTool(UINT id, const ArgumentRecord& args) {
  // With 3 tools the ids 815 to 817 pass; with an empty table none does, so the index below stays
  // in range.
  if (id < kFirstToolId || id >= kFirstToolId + g_tlTable.size()) return false;
  return Launch(g_tlTable[id - kFirstToolId], args, nullptr);
}

// The first tool flagged as preferred wins and gets the file as its last argument. False means
// that there is none or that its launch failed.
bool RunPreferredEditor(const std::string& file, const ArgumentRecord& args) {
  for (const ToolRec& t : g_tlTable)
    if (t.preferred) return Launch(t, args, &file);
  return false;
}

}  // namespace atrium::Tools
