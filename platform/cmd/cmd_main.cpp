// pfcmd: the layer's command interpreter, started in place of "cmd.exe" and "command.com" as
// `cmd.exe /c <line>`. It runs the DOS built-ins that makefiles and build scripts use itself and
// starts every other command as a program through CreateProcessA. Its exit code is the result of
// the last command it ran.
//
// What it does:
//  - Built-ins: ECHO (also "echo." for an empty line; "echo off" and "echo on" change nothing but
//    the word "ECHO" alone reports), REM, DEL/ERASE (wildcards; /q /f /p /s /a are accepted, /f
//    also deletes read-only files), COPY (wildcards, "a+b" concatenation, /y /-y /b /a /v /d /z
//    accepted), REN/RENAME (a "*" in the new name stands for the old name's base or extension),
//    MD/MKDIR (with the folders on the way), RD/RMDIR (/s removes a tree, /q accepted),
//    CD/CHDIR (/d accepted; alone it shows the current directory), a drive letter and ":",
//    SET (list, prefix list, NAME=value, "NAME=" removes), PATH, TYPE, IF [/i] [NOT] EXIST file,
//    IF [NOT] ERRORLEVEL n, IF [NOT] DEFINED name, IF [/i] [NOT] a==b (quotes compared as
//    written), EXIT [/b] [n], CLS, BREAK, VERIFY and PAUSE (which does not wait).
//  - %NAME% is replaced by the variable's value once, before the line is split; an undefined
//    name stays as written (in a batch file it becomes empty; there %0 to %9, %* and %% work).
//  - "a & b" runs both, "a && b" runs b after a success, "a || b" after a failure, from left to
//    right with no precedence between them; IF and REM take the rest of the line, operators
//    included.
//  - Redirection: "< f", "> f", ">> f", "2> f", "2>> f", "2>&1", "1> f"; "nul" is the null device.
//  - Pipes "a | b" run one stage after the other through a temporary file, as the DOS
//    interpreter did; the pipeline's result is that of its last stage.
//  - A program named with ".bat", ".cmd" or ".btm", or a bare name for which only such a file
//    exists, is run here line by line as a batch file; labels and REM lines are skipped.
//  - Without "/c" the lines of standard input are run one after the other.
//
// Limits:
//  - No parentheses for grouping, no ELSE, no "^" escapes, no GOTO, CALL, SHIFT, SETLOCAL or
//    FOR, no delayed expansion, no EQU/NEQ comparisons; DIR, DATE, TIME, VOL, CTTY, CHKDSK,
//    PROMPT and FOR answer that they are not supported, with result 1.
//  - Batch files run with echo off and never prompt; DEL never asks "Are you sure".
//  - Lines written by ECHO, SET and CD end in a line feed only, as text does on this host.
//  - A program that is not found reports "is not recognized" with result 9009; the host passes
//    exit codes on modulo 256, so the caller sees 49.
//  - The "/s" switch strips the first and the last double quote of the line; without it the line
//    is taken as written.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kNotRecognized = 9009;

struct Io {
  HANDLE in, out, err;
};

int g_errorLevel = 0;
bool g_exit = false;   // EXIT ends the interpreter
bool g_exitBatch = false;  // EXIT /B ends the batch file
bool g_echo = true;

// Arguments of the batch file being run, %0 first.
const std::vector<std::string>* g_batchArgs = nullptr;

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string ToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Upper(c);
  return result;
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && ToUpper(a) == ToUpper(b); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

std::string_view TrimFront(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

void Write(HANDLE h, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

std::optional<std::string> Variable(const std::string& name) {
  if (name.empty()) return std::nullopt;
  DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::string value(size, '\0');
  DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

// %NAME%, and in a batch file %0..%9, %* and %%.
std::string ExpandVariables(std::string_view line) {
  std::string result;
  size_t pos = 0;
  while (pos < line.size()) {
    char c = line[pos];
    if (c != '%') {
      result += c;
      ++pos;
      continue;
    }
    if (g_batchArgs && pos + 1 < line.size()) {
      char next = line[pos + 1];
      if (next == '%') {
        result += '%';
        pos += 2;
        continue;
      }
      if (std::isdigit(static_cast<unsigned char>(next))) {
        size_t index = static_cast<size_t>(next - '0');
        if (index < g_batchArgs->size()) result += (*g_batchArgs)[index];
        pos += 2;
        continue;
      }
      // %~1: the argument without its surrounding quotes.
      if (next == '~' && pos + 2 < line.size() && std::isdigit(static_cast<unsigned char>(line[pos + 2]))) {
        size_t index = static_cast<size_t>(line[pos + 2] - '0');
        if (index < g_batchArgs->size()) {
          std::string arg = (*g_batchArgs)[index];
          if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
          result += arg;
        }
        pos += 3;
        continue;
      }
      if (next == '*') {
        for (size_t i = 1; i < g_batchArgs->size(); ++i) result += (i > 1 ? " " : "") + (*g_batchArgs)[i];
        pos += 2;
        continue;
      }
    }
    size_t close = line.find('%', pos + 1);
    if (close == std::string_view::npos) {
      result.append(line.substr(pos));
      break;
    }
    std::string name(line.substr(pos + 1, close - pos - 1));
    if (std::optional<std::string> value = Variable(name)) {
      result += *value;
      pos = close + 1;
    } else if (g_batchArgs) {
      pos = close + 1;
    } else {
      result += '%';
      ++pos;
    }
  }
  return result;
}

// Words separated by blanks outside double quotes, with the quotes removed.
// The words of a command line, blanks inside quotes kept; `keepQuotes` leaves the quotes in the
// words too (a batch file's %1 is its argument as written).
std::vector<std::string> Words(std::string_view text, bool keepQuotes = false) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) break;
    std::string word;
    bool quoted = false;
    while (pos < text.size() && (quoted || !IsBlank(text[pos]))) {
      if (text[pos] == '"') quoted = !quoted;
      if (text[pos] != '"' || keepQuotes) word += text[pos];
      ++pos;
    }
    words.push_back(word);
  }
  return words;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string FullPath(const std::string& name) {
  char buffer[MAX_PATH + 1];
  DWORD length = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
  return length && length < sizeof buffer ? std::string(buffer, length) : name;
}

bool IsDirectory(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct Found {
  std::string path;  // folder of the pattern plus the found name
  std::string name;
  bool directory;
};

std::vector<Found> Matches(const std::string& pattern) {
  std::vector<Found> found;
  std::string folder = FolderOf(pattern);
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    found.push_back({folder + name, name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(find, &data));
  FindClose(find);
  // Listing order is the host's; a fixed order keeps output and copies repeatable.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    std::string ua = ToUpper(a.name), ub = ToUpper(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return found;
}

const char* kNotFoundFile = "The system cannot find the file specified.\n";
const char* kNotFoundPath = "The system cannot find the path specified.\n";

// --- built-ins ------------------------------------------------------------------------------------

int BuiltinEcho(std::string_view rest, const Io& io) {
  // `rest` starts with the character after "echo".
  if (rest.empty() || Trim(rest).empty()) {
    if (!rest.empty() && !IsBlank(rest.front())) {
      Write(io.out, "\n");
      return 0;
    }
    Write(io.out, g_echo ? "ECHO is on.\n" : "ECHO is off.\n");
    return 0;
  }
  char first = rest.front();
  std::string_view text = rest.substr(1);
  if (IsBlank(first)) {
    std::string_view word = Trim(text);
    if (SameText(word, "off") || SameText(word, "on")) {
      g_echo = SameText(word, "on");
      return 0;
    }
  }
  Write(io.out, std::string(text) + "\n");
  return 0;
}

bool DeleteOne(const std::string& path, bool force, const Io& io) {
  if (force) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (DeleteFileA(path.c_str())) return true;
  Write(io.err, FullPath(path) + "\nAccess is denied.\n");
  return false;
}

int BuiltinDelete(const std::vector<std::string>& args, const Io& io) {
  bool force = false;
  std::vector<std::string> names;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '/') {
      if (SameText(arg, "/f")) force = true;
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty()) {
    Write(io.err, "The syntax of the command is incorrect.\n");
    return 1;
  }
  int result = 0;
  for (std::string pattern : names) {
    if (!HasWildcard(pattern) && IsDirectory(pattern)) pattern += "\\*";
    std::vector<Found> found = Matches(pattern);
    bool any = false;
    for (const Found& f : found) {
      if (f.directory) continue;
      any = true;
      if (!DeleteOne(f.path, force, io)) result = 1;
    }
    if (!any) Write(io.err, "Could Not Find " + FullPath(pattern) + "\n");
  }
  return result;
}

bool AppendFile(const std::string& from, HANDLE to) {
  HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    DWORD written = 0;
    if (!WriteFile(to, buffer, got, &written, nullptr) || written != got) {
      ok = false;
      break;
    }
  }
  CloseHandle(in);
  return ok;
}

int BuiltinCopy(const std::vector<std::string>& args, const Io& io) {
  std::vector<std::string> names;
  for (const std::string& arg : args) {
    if (arg.empty() || arg[0] != '/') names.push_back(arg);
  }
  if (names.empty() || names.size() > 2) {
    Write(io.err, "The syntax of the command is incorrect.\n");
    return 1;
  }
  // Sources: "a+b+c", each possibly with wildcards.
  std::vector<std::string> sources;
  bool concatenate = false;
  std::string list = names[0];
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t plus = list.find('+', pos);
    std::string part = list.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
    if (plus != std::string::npos) concatenate = true;
    if (!part.empty()) {
      if (!HasWildcard(part) && IsDirectory(part)) part += "\\*";
      if (HasWildcard(part)) {
        std::vector<Found> found = Matches(part);
        for (const Found& f : found) {
          if (!f.directory) sources.push_back(f.path);
        }
      } else if (Exists(part)) {
        sources.push_back(part);
      } else {
        Write(io.err, kNotFoundFile);
        Write(io.out, "        0 file(s) copied.\n");
        return 1;
      }
    }
    if (plus == std::string::npos) break;
    pos = plus + 1;
  }
  if (sources.empty()) {
    Write(io.err, kNotFoundFile);
    Write(io.out, "        0 file(s) copied.\n");
    return 1;
  }
  std::string target = names.size() > 1 ? names[1] : std::string(".");
  bool toFolder = IsDirectory(target) || (!target.empty() && (target.back() == '\\' || target.back() == '/'));
  if (HasWildcard(names[0]) && !toFolder) concatenate = true;

  if (concatenate && !toFolder) {
    // Into one file; the target may be the first source, which is then appended to.
    bool ontoFirst = SameText(FullPath(sources[0]), FullPath(target));
    std::string temporary = target + ".pfcmd-copy";
    HANDLE out = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
      Write(io.err, kNotFoundPath);
      Write(io.out, "        0 file(s) copied.\n");
      return 1;
    }
    bool ok = true;
    for (const std::string& source : sources) ok = AppendFile(source, out) && ok;
    CloseHandle(out);
    (void)ontoFirst;
    if (!ok || !MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      DeleteFileA(temporary.c_str());
      Write(io.err, "The file could not be written.\n");
      Write(io.out, "        0 file(s) copied.\n");
      return 1;
    }
    Write(io.out, "        1 file(s) copied.\n");
    return 0;
  }

  int copied = 0;
  for (const std::string& source : sources) {
    std::string destination = target;
    if (toFolder) {
      size_t cut = source.find_last_of("\\/:");
      std::string name = cut == std::string::npos ? source : source.substr(cut + 1);
      destination = target;
      if (!destination.empty() && destination.back() != '\\' && destination.back() != '/') destination += '\\';
      destination += name;
    }
    if (SameText(FullPath(source), FullPath(destination))) {
      Write(io.err, "The file cannot be copied onto itself.\n");
      Write(io.out, "        " + std::to_string(copied) + " file(s) copied.\n");
      return 1;
    }
    if (!CopyFileA(source.c_str(), destination.c_str(), FALSE)) {
      Write(io.err, GetLastError() == ERROR_PATH_NOT_FOUND ? kNotFoundPath : "Access is denied.\n");
      Write(io.out, "        " + std::to_string(copied) + " file(s) copied.\n");
      return 1;
    }
    ++copied;
  }
  Write(io.out, "        " + std::to_string(copied) + " file(s) copied.\n");
  return 0;
}

// The new name for `old` under pattern `pattern`: "*" before the dot is the old base, after it
// the old extension.
std::string RenamedTo(const std::string& old, const std::string& pattern) {
  if (!HasWildcard(pattern)) return pattern;
  size_t dot = old.rfind('.');
  std::string base = dot == std::string::npos ? old : old.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : old.substr(dot + 1);
  size_t patternDot = pattern.rfind('.');
  std::string newBase = patternDot == std::string::npos ? pattern : pattern.substr(0, patternDot);
  std::string newExtension = patternDot == std::string::npos ? std::string() : pattern.substr(patternDot + 1);
  if (newBase == "*") newBase = base;
  if (newExtension == "*") newExtension = extension;
  return patternDot == std::string::npos ? newBase : newBase + (newExtension.empty() ? "" : "." + newExtension);
}

int BuiltinRename(const std::vector<std::string>& args, const Io& io) {
  if (args.size() != 2 || args[1].find_first_of("\\/:") != std::string::npos) {
    Write(io.err, "The syntax of the command is incorrect.\n");
    return 1;
  }
  std::vector<Found> found = Matches(args[0]);
  if (found.empty()) {
    Write(io.err, kNotFoundFile);
    return 1;
  }
  int result = 0;
  for (const Found& f : found) {
    std::string to = FolderOf(f.path) + RenamedTo(f.name, args[1]);
    if (Exists(to) || !MoveFileA(f.path.c_str(), to.c_str())) {
      Write(io.err, "A duplicate file name exists, or the file\ncannot be found.\n");
      result = 1;
    }
  }
  return result;
}

int BuiltinMakeDirectory(const std::vector<std::string>& args, const Io& io) {
  if (args.empty()) {
    Write(io.err, "The syntax of the command is incorrect.\n");
    return 1;
  }
  int result = 0;
  for (const std::string& arg : args) {
    if (Exists(arg)) {
      Write(io.err, "A subdirectory or file " + arg + " already exists.\n");
      result = 1;
      continue;
    }
    std::string full = FullPath(arg);
    // Every missing folder on the way, from the top.
    for (size_t pos = 3; pos <= full.size(); ++pos) {
      if (pos == full.size() || full[pos] == '\\' || full[pos] == '/') {
        std::string part = full.substr(0, pos);
        if (!Exists(part) && !CreateDirectoryA(part.c_str(), nullptr)) {
          Write(io.err, kNotFoundPath);
          result = 1;
          break;
        }
      }
    }
  }
  return result;
}

bool RemoveTree(const std::string& folder) {
  bool ok = true;
  for (const Found& f : Matches(folder + "\\*")) {
    if (f.directory) {
      ok = RemoveTree(f.path) && ok;
    } else {
      DWORD attributes = GetFileAttributesA(f.path.c_str());
      if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(f.path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
      ok = DeleteFileA(f.path.c_str()) && ok;
    }
  }
  return RemoveDirectoryA(folder.c_str()) && ok;
}

int BuiltinRemoveDirectory(const std::vector<std::string>& args, const Io& io) {
  bool tree = false;
  std::vector<std::string> names;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '/') {
      if (SameText(arg, "/s")) tree = true;
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty()) {
    Write(io.err, "The syntax of the command is incorrect.\n");
    return 1;
  }
  int result = 0;
  for (const std::string& name : names) {
    if (!IsDirectory(name)) {
      Write(io.err, Exists(name) ? "The directory name is invalid.\n" : kNotFoundFile);
      result = 1;
    } else if (tree ? !RemoveTree(name) : !RemoveDirectoryA(name.c_str())) {
      Write(io.err, GetLastError() == ERROR_DIR_NOT_EMPTY || !tree ? "The directory is not empty.\n"
                                                                    : "Access is denied.\n");
      result = 1;
    }
  }
  return result;
}

std::string CurrentDirectory() {
  char buffer[MAX_PATH + 1];
  DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  return length && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

int BuiltinChangeDirectory(std::string_view rest, const Io& io) {
  std::string_view text = Trim(rest);
  if (text.size() >= 2 && SameText(text.substr(0, 2), "/d") && (text.size() == 2 || IsBlank(text[2])))
    text = Trim(text.substr(2));
  std::string folder;
  for (char c : text) {
    if (c != '"') folder += c;
  }
  if (folder.empty()) {
    Write(io.out, CurrentDirectory() + "\n");
    return 0;
  }
  if (!SetCurrentDirectoryA(folder.c_str())) {
    Write(io.err, kNotFoundPath);
    return 1;
  }
  return 0;
}

int BuiltinSet(std::string_view rest, const Io& io) {
  std::string text(Trim(rest));
  if (text.size() >= 2 && text[0] == '/') {
    Write(io.err, "SET " + text.substr(0, 2) + " is not supported by this command interpreter.\n");
    return 1;
  }
  if (text.size() >= 2 && text.front() == '"') {
    size_t close = text.rfind('"');
    text = close > 0 ? text.substr(1, close - 1) : text.substr(1);
  }
  size_t equals = text.find('=');
  if (equals != std::string::npos && equals > 0) {
    std::string name = text.substr(0, equals);
    std::string value = text.substr(equals + 1);
    SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    return 0;
  }
  std::vector<std::string> entries;
  if (LPCH block = GetEnvironmentStringsA()) {
    for (const char* p = block; *p; p += std::strlen(p) + 1) {
      if (*p != '=') entries.emplace_back(p);
    }
    FreeEnvironmentStringsA(block);
  }
  std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    std::string ua = ToUpper(a), ub = ToUpper(b);
    return ua != ub ? ua < ub : a < b;
  });
  bool any = false;
  for (const std::string& entry : entries) {
    if (text.empty() || SameText(std::string_view(entry).substr(0, std::min(entry.size(), text.size())), text)) {
      Write(io.out, entry + "\n");
      any = true;
    }
  }
  if (!any && !text.empty()) {
    Write(io.err, "Environment variable " + text + " not defined\n");
    return 1;
  }
  return 0;
}

int BuiltinPath(std::string_view rest, const Io& io) {
  std::string text(Trim(rest));
  if (text.empty()) {
    std::optional<std::string> value = Variable("PATH");
    Write(io.out, value ? "PATH=" + *value + "\n" : std::string("PATH=(null)\n"));
    return 0;
  }
  if (text[0] == '=') text.erase(0, 1);
  SetEnvironmentVariableA("PATH", text == ";" ? nullptr : text.c_str());
  return 0;
}

int BuiltinType(const std::vector<std::string>& args, const Io& io) {
  if (args.empty()) {
    Write(io.err, "The syntax of the command is incorrect.\n");
    return 1;
  }
  int result = 0;
  for (const std::string& arg : args) {
    std::vector<Found> found = HasWildcard(arg) ? Matches(arg) : std::vector<Found>{{arg, arg, IsDirectory(arg)}};
    if (found.empty() || !Exists(found[0].path)) {
      Write(io.err, kNotFoundFile);
      result = 1;
      continue;
    }
    for (const Found& f : found) {
      if (f.directory || !AppendFile(f.path, io.out)) {
        Write(io.err, "Access is denied.\n");
        result = 1;
      }
    }
  }
  return result;
}

int RunLine(std::string_view line, const Io& io);

// IF [/i] [NOT] condition command: the command is the rest of the line.
int BuiltinIf(std::string_view rest, const Io& io) {
  std::string_view text = TrimFront(rest);
  auto word = [&]() {
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    return text.substr(0, end);
  };
  auto skip = [&](size_t n) { text = TrimFront(text.substr(n)); };
  bool ignoreCase = false, negate = false;
  if (SameText(word(), "/i")) {
    ignoreCase = true;
    skip(2);
  }
  if (SameText(word(), "not")) {
    negate = true;
    skip(3);
  }
  bool condition = false;
  std::string_view keyword = word();
  auto operand = [&]() {
    // One operand: quoted text, or text up to a blank.
    size_t end = 0;
    bool quoted = false;
    while (end < text.size() && (quoted || !IsBlank(text[end]))) {
      if (text[end] == '"') quoted = !quoted;
      ++end;
    }
    std::string value(text.substr(0, end));
    skip(end);
    return value;
  };
  if (SameText(keyword, "exist")) {
    skip(keyword.size());
    std::string name = operand();
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    condition = HasWildcard(name) ? !Matches(name).empty() : Exists(name);
  } else if (SameText(keyword, "errorlevel")) {
    skip(keyword.size());
    std::string number = operand();
    char* end = nullptr;
    long value = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end) {
      Write(io.err, "The syntax of the command is incorrect.\n");
      return 1;
    }
    condition = g_errorLevel >= value;
  } else if (SameText(keyword, "defined")) {
    skip(keyword.size());
    condition = Variable(operand()).has_value();
  } else {
    // a==b, with or without blanks around "=="; quotes are part of the compared texts.
    size_t end = 0;
    bool quoted = false;
    while (end < text.size()) {
      if (text[end] == '"') quoted = !quoted;
      if (!quoted && (IsBlank(text[end]) || text.substr(end, 2) == "==")) break;
      ++end;
    }
    std::string left(text.substr(0, end));
    skip(end);
    if (text.substr(0, 2) != "==") {
      Write(io.err, "The syntax of the command is incorrect.\n");
      return 1;
    }
    skip(2);
    std::string right = operand();
    condition = ignoreCase ? SameText(left, right) : left == right;
  }
  if (Trim(text).empty()) {
    Write(io.err, "The syntax of the command is incorrect.\n");
    return 1;
  }
  if (condition != negate) return RunLine(text, io);
  return g_errorLevel;
}

int BuiltinExit(std::string_view rest) {
  std::vector<std::string> words = Words(rest);
  bool batchOnly = !words.empty() && SameText(words[0], "/b");
  if (batchOnly) words.erase(words.begin());
  int code = words.empty() ? g_errorLevel : std::atoi(words[0].c_str());
  if (batchOnly && g_batchArgs)
    g_exitBatch = true;
  else
    g_exit = true;
  return code;
}

// --- programs and batch files ---------------------------------------------------------------------

int RunBatch(const std::string& path, const std::vector<std::string>& args, const Io& io);

bool IsBatchName(std::string_view name) {
  std::string upper = ToUpper(name);
  for (const char* extension : {".BAT", ".CMD", ".BTM"}) {
    size_t n = std::strlen(extension);
    if (upper.size() > n && upper.compare(upper.size() - n, n, extension) == 0) return true;
  }
  return false;
}

std::optional<std::string> FindBatch(const std::string& name) {
  if (IsBatchName(name)) {
    if (Exists(name)) return name;
    char buffer[MAX_PATH + 1];
    DWORD length = SearchPathA(nullptr, name.c_str(), nullptr, sizeof buffer, buffer, nullptr);
    if (length && length < sizeof buffer) return std::string(buffer, length);
    return std::nullopt;
  }
  if (ToUpper(name).find('.') != std::string::npos && name.find_last_of('.') > name.find_last_of("\\/")) return std::nullopt;
  for (const char* extension : {".bat", ".cmd", ".btm"}) {
    std::string candidate = name + extension;
    if (name.find_first_of("\\/:") != std::string::npos) {
      if (Exists(candidate)) return candidate;
      continue;
    }
    char buffer[MAX_PATH + 1];
    DWORD length = SearchPathA(nullptr, candidate.c_str(), nullptr, sizeof buffer, buffer, nullptr);
    if (length && length < sizeof buffer) return std::string(buffer, length);
  }
  return std::nullopt;
}

int StartProgram(const std::string& text, const std::string& name, const std::vector<std::string>& args, const Io& io) {
  if (IsBatchName(name)) {
    if (std::optional<std::string> batch = FindBatch(name)) return RunBatch(*batch, args, io);
  }
  std::string buffer = text;
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = io.in;
  startup.hStdOutput = io.out;
  startup.hStdError = io.err;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      if (std::optional<std::string> batch = FindBatch(name)) return RunBatch(*batch, args, io);
      Write(io.err, "'" + name + "' is not recognized as an internal or external command,\noperable program or batch file.\n");
      return kNotRecognized;
    }
    Write(io.err, error == ERROR_BAD_EXE_FORMAT ? "The system cannot execute the specified program.\n"
                                                 : "Access is denied.\n");
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// --- one simple command -----------------------------------------------------------------------------

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

int RunSimple(std::string_view line, const Io& io) {
  std::string_view text = TrimFront(line);
  while (!text.empty() && text.front() == '@') text = TrimFront(text.substr(1));
  if (Trim(text).empty()) return g_errorLevel;
  // The command word: letters up to a blank or a character that may follow a built-in's name.
  size_t end = 0;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  std::string word = ToUpper(text.substr(0, end));
  std::string_view rest = text.substr(end);
  bool separated = rest.empty() || IsBlank(rest.front()) || std::strchr(".\\/(;,=+", rest.front());
  if (end == 1 && rest.size() >= 1 && rest.front() == ':' && Trim(rest.substr(1)).empty()) {
    std::string drive = std::string(text.substr(0, 2));
    if (!SetCurrentDirectoryA(drive.c_str())) {
      Write(io.err, "The system cannot find the drive specified.\n");
      return 1;
    }
    return 0;
  }
  if (separated && !word.empty()) {
    std::vector<std::string> args = Words(rest);
    if (word == "ECHO") return BuiltinEcho(rest, io);
    if (word == "REM") return 0;
    if (word == "DEL" || word == "ERASE") return BuiltinDelete(args, io);
    if (word == "COPY") return BuiltinCopy(args, io);
    if (word == "REN" || word == "RENAME") return BuiltinRename(args, io);
    if (word == "MD" || word == "MKDIR") return BuiltinMakeDirectory(args, io);
    if (word == "RD" || word == "RMDIR") return BuiltinRemoveDirectory(args, io);
    if (word == "CD" || word == "CHDIR") return BuiltinChangeDirectory(rest, io);
    if (word == "SET") return BuiltinSet(rest, io);
    if (word == "PATH") return BuiltinPath(rest, io);
    if (word == "TYPE") return BuiltinType(args, io);
    if (word == "IF") return BuiltinIf(rest, io);
    if (word == "EXIT") return BuiltinExit(rest);
    if (word == "CLS" || word == "BREAK" || word == "VERIFY") return 0;
    if (word == "PAUSE") {
      Write(io.out, "Press any key to continue . . .\n");
      return 0;
    }
    for (const char* unsupported : {"DIR", "DATE", "TIME", "VOL", "CTTY", "CHKDSK", "PROMPT", "FOR", "GOTO", "CALL",
                                    "SHIFT", "SETLOCAL", "ENDLOCAL"}) {
      if (word == unsupported) {
        Write(io.err, "'" + word + "' is not supported by this command interpreter.\n");
        return 1;
      }
    }
  }
  std::vector<std::string> words = Words(text);
  std::string name = words.empty() ? std::string() : words[0];
  // A batch file's arguments as written, quotes and all.
  std::vector<std::string> written = Words(text, true);
  std::vector<std::string> args(written.begin() + (written.empty() ? 0 : 1), written.end());
  return StartProgram(std::string(Trim(text)), name, args, io);
}

// --- redirection and pipes ---------------------------------------------------------------------

struct Redirected {
  std::string text;  // the command without its redirections
  std::string input, output, error;
  bool appendOutput = false, appendError = false, errorToOutput = false;
};

// Takes the redirections out of `line`; false with a message on a missing file name.
bool ParseRedirections(std::string_view line, Redirected& r, const Io& io) {
  bool quoted = false;
  size_t pos = 0;
  while (pos < line.size()) {
    char c = line[pos];
    if (c == '"') quoted = !quoted;
    bool handleDigit = !quoted && (c == '1' || c == '2') && pos + 1 < line.size() && line[pos + 1] == '>' &&
                       (pos == 0 || IsBlank(line[pos - 1]));
    if (quoted || (c != '<' && c != '>' && !handleDigit)) {
      r.text += c;
      ++pos;
      continue;
    }
    int stream = c == '<' ? 0 : handleDigit ? c - '0' : 1;
    if (handleDigit) ++pos;
    bool append = false;
    ++pos;
    if (stream != 0 && pos < line.size() && line[pos] == '>') {
      append = true;
      ++pos;
    }
    if (stream == 2 && line.substr(pos, 2) == "&1") {
      r.errorToOutput = true;
      pos += 2;
      continue;
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    std::string name;
    bool nameQuoted = false;
    while (pos < line.size() && (nameQuoted || (!IsBlank(line[pos]) && line[pos] != '<' && line[pos] != '>'))) {
      if (line[pos] == '"')
        nameQuoted = !nameQuoted;
      else
        name += line[pos];
      ++pos;
    }
    if (name.empty()) {
      Write(io.err, "The syntax of the command is incorrect.\n");
      return false;
    }
    if (stream == 0) {
      r.input = name;
    } else if (stream == 1) {
      r.output = name;
      r.appendOutput = append;
    } else {
      r.error = name;
      r.appendError = append;
    }
  }
  return true;
}

HANDLE OpenForWrite(const std::string& name, bool append) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE && append) SetFilePointer(h, 0, nullptr, FILE_END);
  return h;
}

int RunRedirected(std::string_view line, const Io& outer) {
  Redirected r;
  if (!ParseRedirections(line, r, outer)) return 1;
  Io io = outer;
  std::vector<HANDLE> opened;
  bool failed = false;
  if (!r.input.empty()) {
    io.in = CreateFileA(r.input.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (io.in == INVALID_HANDLE_VALUE) {
      Write(outer.err, kNotFoundFile);
      failed = true;
    } else {
      opened.push_back(io.in);
    }
  }
  if (!failed && !r.output.empty()) {
    io.out = OpenForWrite(r.output, r.appendOutput);
    if (io.out == INVALID_HANDLE_VALUE) {
      Write(outer.err, kNotFoundPath);
      failed = true;
    } else {
      opened.push_back(io.out);
    }
  }
  if (!failed && !r.error.empty()) {
    io.err = OpenForWrite(r.error, r.appendError);
    if (io.err == INVALID_HANDLE_VALUE) {
      Write(outer.err, kNotFoundPath);
      failed = true;
    } else {
      opened.push_back(io.err);
    }
  }
  if (!failed && r.errorToOutput) io.err = io.out;
  int result = failed ? 1 : RunSimple(r.text, io);
  for (HANDLE h : opened) CloseHandle(h);
  return result;
}

// "a | b | c": each stage's output is the next one's input, through a temporary file.
int RunPipeline(std::string_view line, const Io& io) {
  std::vector<std::string> stages;
  bool quoted = false;
  std::string current;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == '|' && !quoted) {
      stages.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  stages.push_back(current);
  if (stages.size() == 1) return RunRedirected(stages[0], io);

  char folder[MAX_PATH + 1];
  if (!GetTempPathA(sizeof folder, folder)) std::strcpy(folder, ".\\");
  std::string previous;
  int result = 0;
  for (size_t i = 0; i < stages.size(); ++i) {
    if (Trim(stages[i]).empty()) {
      Write(io.err, "The syntax of the command is incorrect.\n");
      result = 1;
      break;
    }
    Io stageIo = io;
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
    std::string next;
    if (!previous.empty()) {
      in = CreateFileA(previous.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (in != INVALID_HANDLE_VALUE) stageIo.in = in;
    }
    if (i + 1 < stages.size()) {
      char name[MAX_PATH + 1];
      // GetTempFileNameA creates the file itself, under a name nobody else holds.
      if (GetTempFileNameA(folder, "pip", 0, name)) {
        next = name;
        out = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING, 0, nullptr);
        if (out != INVALID_HANDLE_VALUE) stageIo.out = out;
      }
    }
    result = RunRedirected(stages[i], stageIo);
    g_errorLevel = result;
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (!previous.empty()) DeleteFileA(previous.c_str());
    previous = next;
    if (g_exit || g_exitBatch) break;
  }
  if (!previous.empty()) DeleteFileA(previous.c_str());
  return result;
}

// --- sequencing ---------------------------------------------------------------------------------

// IF and REM take the rest of the line, operators included.
bool TakesRestOfLine(std::string_view text) {
  text = TrimFront(text);
  while (!text.empty() && text.front() == '@') text = TrimFront(text.substr(1));
  if (text.size() > 3 && SameText(text.substr(0, 2), "if") && IsBlank(text[2])) return true;
  return text.size() >= 3 && SameText(text.substr(0, 3), "rem") && (text.size() == 3 || IsBlank(text[3]));
}

int RunLine(std::string_view line, const Io& io) {
  enum class Op { Always, IfSuccess, IfFailure };
  Op op = Op::Always;
  size_t pos = 0;
  while (pos <= line.size()) {
    std::string_view rest = line.substr(pos);
    size_t end = rest.size(), skip = 0;
    Op nextOp = Op::Always;
    if (!TakesRestOfLine(rest)) {
      bool quoted = false;
      for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '&') {
          end = i;
          bool doubled = i + 1 < rest.size() && rest[i + 1] == '&';
          skip = doubled ? 2 : 1;
          nextOp = doubled ? Op::IfSuccess : Op::Always;
          // "2>&1" is a redirection, not a sequence.
          if (i > 0 && rest[i - 1] == '>') {
            end = rest.size();
            skip = 0;
            nextOp = Op::Always;
            continue;
          }
          break;
        }
        if (c == '|' && i + 1 < rest.size() && rest[i + 1] == '|') {
          end = i;
          skip = 2;
          nextOp = Op::IfFailure;
          break;
        }
      }
    }
    std::string_view command = rest.substr(0, end);
    bool run = op == Op::Always || (op == Op::IfSuccess && g_errorLevel == 0) || (op == Op::IfFailure && g_errorLevel != 0);
    if (run && !Trim(command).empty()) g_errorLevel = RunPipeline(command, io);
    if (g_exit || g_exitBatch || skip == 0) break;
    op = nextOp;
    pos += end + skip;
  }
  return g_errorLevel;
}

std::string ReadAll(const std::string& path, bool& ok) {
  std::string content;
  HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ok = in != INVALID_HANDLE_VALUE;
  if (!ok) return content;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  CloseHandle(in);
  return content;
}

int RunBatch(const std::string& path, const std::vector<std::string>& args, const Io& io) {
  bool ok = false;
  std::string content = ReadAll(path, ok);
  if (!ok) {
    Write(io.err, kNotFoundFile);
    return 1;
  }
  std::vector<std::string> batchArgs;
  batchArgs.push_back(path);
  batchArgs.insert(batchArgs.end(), args.begin(), args.end());
  const std::vector<std::string>* outer = g_batchArgs;
  g_batchArgs = &batchArgs;
  size_t pos = 0;
  while (pos < content.size() && !g_exit && !g_exitBatch) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string_view line = Trim(std::string_view(content).substr(pos, end - pos));
    pos = end + 1;
    while (!line.empty() && line.front() == '@') line = TrimFront(line.substr(1));
    if (line.empty() || line.front() == ':') continue;
    RunLine(ExpandVariables(line), io);
  }
  g_exitBatch = false;
  g_batchArgs = outer;
  return g_errorLevel;
}

// The text after the program's own name, with its switches read; nothing when /c is missing.
std::optional<std::string> CommandText(std::string_view line) {
  line = TrimFront(line);
  size_t pos = 0;
  bool quoted = false;
  while (pos < line.size() && (quoted || !IsBlank(line[pos]))) {
    if (line[pos] == '"') quoted = !quoted;
    ++pos;
  }
  line = TrimFront(line.substr(pos));
  bool stripQuotes = false;
  while (line.size() >= 2 && line[0] == '/') {
    char option = Upper(line[1]);
    size_t length = 2;
    while (length < line.size() && !IsBlank(line[length]) && line[length] != '/' && option != 'C' && option != 'K') ++length;
    if (option == 'C' || option == 'K') {
      std::string text(TrimFront(line.substr(2)));
      if (stripQuotes && !text.empty() && text.front() == '"') {
        text.erase(0, 1);
        size_t last = text.rfind('"');
        if (last != std::string::npos) text.erase(last, 1);
      }
      return text;
    }
    if (option == 'S') stripQuotes = true;
    line = TrimFront(line.substr(length));
  }
  return std::nullopt;
}

}  // namespace

int main() {
  Io io{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
  const char* commandLine = GetCommandLineA();
  std::optional<std::string> text = CommandText(commandLine ? commandLine : "");
  if (text) {
    RunLine(ExpandVariables(*text), io);
    return g_errorLevel;
  }
  // No /c: run the lines of standard input.
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  auto runComplete = [&](bool all) {
    size_t end;
    while (!g_exit && ((end = pending.find('\n')) != std::string::npos || (all && !pending.empty()))) {
      if (end == std::string::npos) end = pending.size();
      std::string line = pending.substr(0, end);
      pending.erase(0, std::min(end + 1, pending.size()));
      RunLine(ExpandVariables(Trim(line)), io);
    }
  };
  while (!g_exit && ReadFile(io.in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    runComplete(false);
  }
  runComplete(true);
  return g_errorLevel;
}
