// The shell's start-up rules that need no window.
#include "atelier/startup.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace atelier {

EditorDllRow g_editorDlls[kEditorDllCount] = {
    {596, 597, nullptr}, {592, 593, nullptr}, {594, 595, nullptr}, {598, 599, nullptr}, {600, 601, nullptr},
    {602, 603, nullptr}, {604, 605, nullptr}, {606, 607, nullptr}, {608, 609, nullptr}, {610, 611, nullptr},
};

namespace {

bool StBlank(char c) { return c == ' ' || c == '\t'; }
bool StSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string StUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool StEqualNoCase(const std::string& a, const std::string& b) { return StUpper(a) == StUpper(b); }

// The whole file through the layer, or false when it cannot be opened.
bool StReadFile(const char* path, DWORD share, std::string& out) {
  HANDLE h = CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  out.clear();
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return true;
}

// Everything up to and including the last '\', ':' or '/'.
std::string StDirectoryOf(const std::string& path) {
  size_t at = path.find_last_of("\\:/");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string StLookupEnvVar(const std::string& name, const std::string& settingsDir) {
  std::string upper = StUpper(name);
  if (upper == "@P") {
    std::string dir = settingsDir;
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
  }
  if (upper.empty()) return {};
  DWORD need = GetEnvironmentVariableA(upper.c_str(), nullptr, 0);
  if (need == 0) return {};
  std::vector<char> value(need + 1);
  DWORD got = GetEnvironmentVariableA(upper.c_str(), value.data(), need + 1);
  if (got == 0 || got > need) return {};
  return ExpandEnvVars(std::string(value.data(), got), false, settingsDir);
}

// One line of the settings file: CR and NUL dropped, ended by LF or Ctrl+Z; false at the end.
bool StReadIniLine(const std::string& data, size_t& pos, std::string& line) {
  line.clear();
  while (pos < data.size()) {
    char c = data[pos++];
    if (c == '\n') return true;
    if (c == 0x1A) return !line.empty();
    if (c == '\r' || c == '\0') continue;
    line += c;
  }
  return !line.empty();
}

void StApplyAssignment(std::string line) {
  while (!line.empty() && StSpace(line.back())) line.pop_back();
  size_t eq = line.find('=');
  std::string name = line.substr(0, eq);
  while (!name.empty() && StSpace(name.back())) name.pop_back();
  name = StUpper(name);
  if (eq == std::string::npos) {
    // Without "=" the runtime removes the variable.
    if (!name.empty()) SetEnvironmentVariableA(name.c_str(), nullptr);
    return;
  }
  size_t v = eq + 1;
  while (v < line.size() && StSpace(line[v])) ++v;
  if (!name.empty()) SetEnvironmentVariableA(name.c_str(), line.substr(v).c_str());
}

}  // namespace

ShellCommandLine ParseShellCommandLine(const char* line) {
  ShellCommandLine out;
  if (!line) return out;
  const char* p = line;
  while (StBlank(*p)) ++p;
  while (*p == '-' || *p == '/') {
    if ((p[1] == 'K' || p[1] == 'k') && p[2] == 'E' && p[3] == 'L' && p[4] == 'M') out.byEnvironment = true;
    while (*p && !StBlank(*p)) ++p;
    if (!*p) return out;  // switches only: no file
    while (StBlank(*p)) ++p;
  }
  out.fileName = p;
  // A name in double quotes (what a program passing a path with blanks as one argument sends) is
  // the text between them.
  if (out.fileName.size() >= 2 && out.fileName.front() == '"') {
    size_t close = out.fileName.find('"', 1);
    if (close != std::string::npos && out.fileName.find_first_not_of(" \t", close + 1) == std::string::npos)
      out.fileName = out.fileName.substr(1, close - 1);
  }
  return out;
}

std::string ExpandEnvVars(const std::string& text, bool expand, const std::string& settingsDir) {
  std::string s = text;
  size_t i = 0;
  // A value can bring in percent signs that pair with later ones; the bound keeps such a file
  // from running away.
  for (int replaced = 0; i < s.size() && replaced < 10000;) {
    size_t p = s.find('%', i);
    if (p == std::string::npos) break;
    size_t q = s.find('%', p + 1);
    if (q == std::string::npos) {
      i = p + 1;
      continue;
    }
    std::string reference = s.substr(p, q - p + 1);
    std::string replacement = expand ? StLookupEnvVar(s.substr(p + 1, q - p - 1), settingsDir) : std::string();
    if (replacement.size() != reference.size() || !StEqualNoCase(replacement, reference)) {
      s.replace(p, reference.size(), replacement);
      i = p;
      ++replaced;
    } else {
      i = q + 1;
    }
  }
  return s;
}

int LoadIniEnvironment(const char* modulePath, const char* fileName) {
  if (!fileName) return 1;
  std::string path = fileName, settingsDir;
  bool relative = fileName[0] != '/' && fileName[0] != '\\' && !std::strchr(fileName, ':');
  if (relative) {
    settingsDir = StDirectoryOf(modulePath ? modulePath : "");
    if (!settingsDir.empty()) {
      char last = settingsDir.back();
      path = settingsDir + (last == '\\' || last == ':' || last == '/' ? "" : "\\") + fileName;
    }
  }
  std::string data;
  if (!StReadFile(path.c_str(), FILE_SHARE_READ | FILE_SHARE_WRITE, data)) return 1;
  bool inSection = false;
  size_t pos = 0;
  std::string line;
  while (StReadIniLine(data, pos, line)) {
    std::string expanded = ExpandEnvVars(line, true, settingsDir);
    size_t k = 0;
    while (k < expanded.size() && StSpace(expanded[k])) ++k;
    if (k < expanded.size() && expanded[k] == '[') {
      ++k;
      while (k < expanded.size() && StSpace(expanded[k])) ++k;
      size_t start = k;
      while (k < expanded.size() && std::isalnum(static_cast<unsigned char>(expanded[k]))) ++k;
      std::string name = expanded.substr(start, k - start);
      while (k < expanded.size() && StSpace(expanded[k])) ++k;
      inSection = StEqualNoCase(name, "Environment") && k < expanded.size() && expanded[k] == ']';
      continue;
    }
    if (inSection && k < expanded.size() && expanded[k] != ';') StApplyAssignment(expanded.substr(k));
  }
  return 0;
}

BOOL FindScriptInProject(LPCSTR projectPath, char* scriptPath) {
  if (!projectPath || !scriptPath) return FALSE;
  std::string dir = StDirectoryOf(projectPath);
  std::string data;
  // Read only; writers stay shut out while it is read.
  if (!StReadFile(projectPath, FILE_SHARE_READ, data)) return FALSE;
  size_t pos = 0;
  int lineNo = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    std::string line = data.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? data.size() : end + 1;
    if (++lineNo <= 7) continue;
    int v[5];
    std::vector<char> word(line.size() + 1);
    if (std::sscanf(line.c_str(), "%d %d %d %d %d %s", &v[0], &v[1], &v[2], &v[3], &v[4], word.data()) != 6) continue;
    if (v[0] || v[1] || v[2] || v[3] || v[4]) continue;
    std::string name = word.data();
    if (!name.empty() && name[0] == '"') name.erase(0, 1);
    size_t quote = name.rfind('"');
    if (quote != std::string::npos) name.erase(quote);
    if (name.find(':') == std::string::npos) name = dir + name;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || !StEqualNoCase(name.substr(dot), ".rc")) continue;
    if (name.size() >= MAX_PATH) continue;  // does not fit the caller's buffer
    std::memcpy(scriptPath, name.c_str(), name.size() + 1);
    return TRUE;
  }
  return FALSE;
}

std::string ChooseHelpFile(unsigned version, const std::string& helpPath, const std::string& programPath) {
  const std::string name = version < 0x0333 ? "ATELIER.HLP" : "ATELIER32.HLP";
  size_t start = 0;
  while (start <= helpPath.size()) {
    size_t end = helpPath.find(';', start);
    std::string dir = helpPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      std::string candidate = dir + (dir.back() == '\\' || dir.back() == '/' ? "" : "\\") + name;
      if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
        char full[MAX_PATH];
        DWORD n = GetFullPathNameA(candidate.c_str(), sizeof full, full, nullptr);
        return n > 0 && n < sizeof full ? std::string(full, n) : candidate;
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  size_t last = programPath.rfind('\\');
  if (last == std::string::npos || last == 0) return {};
  size_t parent = programPath.rfind('\\', last - 1);
  if (parent == std::string::npos) return {};
  std::string file = programPath.substr(last + 1);
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  return programPath.substr(0, parent + 1) + "HELP\\" + file + ".HLP";
}

int PlatformFromName(const char* name) {
  if (!name) return 0;
  static const char* const kNames[] = {"Windows 3.1", "Windows NT", "Windows 95"};
  for (int i = 0; i < 3; ++i)
    if (StEqualNoCase(name, kNames[i])) return 210 + i;
  return 0;
}

const char* PlatformName(int platform) {
  switch (platform) {
    case 210: return "Windows 3.1";
    case 211: return "Windows NT";
    case 212: return "Windows 95";
    default: return "";
  }
}

}  // namespace atelier
