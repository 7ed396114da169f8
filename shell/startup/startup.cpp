// Start-up of the main program: the start-up values, the copy of the compiler settings file's
// section "Environment" into the process environment, and the run of the module chain followed by
// the main control loop.
#include <windows.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crest.h"
#include "shell.h"

namespace atrium {

ShellState g;

void Trace(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line - 2, fmt, ap);
  va_end(ap);
  std::strcat(line, "\n");
  OutputDebugStringA(line);
}

namespace Startup {

HINSTANCE instance = nullptr;
HINSTANCE previousInstance = nullptr;
const char* commandLine = "";

namespace {

// The second C runtime's environment functions, when that library is present.
using StrDupFn = char* (*)(const char*);
using PutEnvFn = int (*)(const char*);
struct SecondRuntime {
  HMODULE module = nullptr;
  StrDupFn strdupFn = nullptr;
  PutEnvFn putenvFn = nullptr;
  SecondRuntime() {
    module = LoadLibraryA("msvcrt20.dll");
    if (module) {
      strdupFn = reinterpret_cast<StrDupFn>(GetProcAddress(module, "_strdup"));
      putenvFn = reinterpret_cast<PutEnvFn>(GetProcAddress(module, "_putenv"));
    }
  }
  ~SecondRuntime() {
    if (module) FreeLibrary(module);
  }
};
SecondRuntime& Runtime2() {
  static SecondRuntime r;
  return r;
}

// The directory of the settings file being read, for %@P%.
std::string g_settingsDir;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The part of a path behind its last '/', ':' or '\' (the start when there is none).
std::size_t FileNamePart(const std::string& path) {
  std::size_t at = path.find_last_of("/:\\");
  return at == std::string::npos ? 0 : at + 1;
}

// One line of the file: CR and NUL dropped, LF ends the line, Ctrl-Z or the end of the file ends
// the last one. False when nothing is left. The buffer grows by 100 bytes whenever it is full.
bool ReadLine(std::FILE* f, std::string& line, bool& atEnd) {
  line.clear();
  if (atEnd) return false;
  std::size_t room = 100;
  line.reserve(room);
  for (;;) {
    int c = std::fgetc(f);
    if (c == EOF || c == 26) {
      atEnd = true;
      return !line.empty();
    }
    if (c == '\n') return true;
    if (c == '\r' || c == 0) continue;
    if (line.size() == room) {
      room += 100;
      line.reserve(room);
    }
    line.push_back(static_cast<char>(c));
  }
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string VariableValue(const std::string& name) {
  std::string key = Upper(name);
  if (key == "@P") {
    std::string dir = g_settingsDir;
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    return dir;
  }
  char small[1024];
  DWORD n = GetEnvironmentVariableA(key.c_str(), small, sizeof small);
  std::string value;
  if (n >= sizeof small) {
    value.resize(n);
    n = GetEnvironmentVariableA(key.c_str(), value.data(), n);
    value.resize(n);
  } else if (n) {
    value.assign(small, n);
  }
  return ExpandEnvVars(value, true);
}

}  // namespace

std::string ExpandEnvVars(const std::string& text, bool nested) {
  std::string s = text;
  std::size_t at = 0;
  while ((at = s.find('%', at)) != std::string::npos) {
    std::size_t close = s.find('%', at + 1);
    if (close == std::string::npos) {
      ++at;  // a '%' without a partner stays
      continue;
    }
    std::string name = s.substr(at + 1, close - at - 1);
    std::string reference = s.substr(at, close - at + 1);
    std::string value = nested ? std::string() : VariableValue(name);
    if (lstrcmpiA(value.c_str(), reference.c_str()) != 0) {
      s.replace(at, reference.size(), value);
      // The scan goes on at the first character of the inserted value.
    } else {
      at = close + 1;
    }
  }
  return s;
}

char* JoinPath(const char* directory, const char* name) {
  std::string out;
  if (!directory || !*directory) {
    out = name ? name : "";
  } else {
    out = directory;
    char last = out.back();
    if (last != '/' && last != ':' && last != '\\') out += '\\';
    out += name ? name : "";
  }
  char* copy = static_cast<char*>(std::malloc(out.size() + 1));
  if (copy) std::memcpy(copy, out.c_str(), out.size() + 1);
  return copy;
}

int ReadEnvironmentSection(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 1;
  bool inSection = false;
  bool atEnd = false;
  std::string raw;
  while (ReadLine(f, raw, atEnd)) {
    std::string line = ExpandEnvVars(raw, false);
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size() || line[i] == ';') continue;
    if (line[i] == '[') {
      std::size_t j = i + 1;
      while (j < line.size() && IsBlank(line[j])) ++j;
      std::size_t run = j;
      while (run < line.size() && std::isalnum(static_cast<unsigned char>(line[run]))) ++run;
      std::string word = line.substr(j, run - j);
      while (run < line.size() && IsBlank(line[run])) ++run;
      inSection = word.size() == 11 && lstrcmpiA(word.c_str(), "Environment") == 0 && run < line.size() && line[run] == ']';
      continue;
    }
    if (!inSection) continue;
    std::string entry = line.substr(i);
    while (!entry.empty() && IsBlank(entry.back())) entry.pop_back();
    std::size_t eq = entry.find('=');
    std::size_t nameEnd = eq == std::string::npos ? entry.size() : eq;
    for (std::size_t k = 0; k < nameEnd; ++k)
      if (entry[k] >= 'a' && entry[k] <= 'z') entry[k] = static_cast<char>(entry[k] - 'a' + 'A');
    if (eq != std::string::npos) {
      std::size_t v = eq + 1;
      while (v < entry.size() && IsBlank(entry[v])) ++v;
      entry.erase(eq + 1, v - eq - 1);
      std::size_t n = eq;
      while (n > 0 && IsBlank(entry[n - 1])) --n;
      entry.erase(n, eq - n);
    }
    // The environment takes a copy of the text.
    _putenv(entry.c_str());
    SecondRuntime& rt = Runtime2();
    if (rt.strdupFn && rt.putenvFn) rt.putenvFn(rt.strdupFn(entry.c_str()));
  }
  std::fclose(f);
  return 0;
}

void ReadSettingsFile(const char* directory, const char* fileName) {
  if (!fileName) return;
  if (fileName[0] == '/' || fileName[0] == '\\' || std::strchr(fileName, ':')) {
    g_settingsDir.clear();
    ReadEnvironmentSection(fileName);
    return;
  }
  std::string dir = directory ? directory : "";
  dir.resize(FileNamePart(dir));
  g_settingsDir = dir;
  char* path = JoinPath(dir.c_str(), fileName);
  if (path) {
    ReadEnvironmentSection(path);
    std::free(path);
  }
}

void LoadCompilerIni() {
  char* buffer = static_cast<char*>(std::malloc(260));
  if (!buffer) return;
  DWORD n = GetModuleFileNameA(nullptr, buffer, 260);
  if (n && n < 260) {
    CharUpperA(buffer);
    char* slash = std::strrchr(buffer, '\\');
    if (slash) slash[1] = 0;
    ReadSettingsFile(buffer, "qn.ini");
  }
  std::free(buffer);
}

bool IsWindows95Family() {
  DWORD v = GetVersion();
  BYTE major = LOBYTE(LOWORD(v)), minor = HIBYTE(LOWORD(v));
  bool platformBit = (v & 0x80000000u) != 0;
  return (platformBit && major == 4) || (major == 3 && minor >= 95);
}

bool FileExists(const char* name) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(name, &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

void Run() {
  try {
    InitModules();
  } catch (const FatalRecovery&) {
    // "Continue" after a fatal error of a module initialisation once the main window existed: the
    // recovery point of the main control loop is not set yet, so the loop starts from here.
    Trace("start-up continued after a fatal error");
  }
  MainLoop::Run();
}

int Main(HINSTANCE inst, HINSTANCE previous, LPSTR cmdLine, int) {
  instance = inst;
  previousInstance = previous;
  commandLine = cmdLine ? cmdLine : "";
  LoadCompilerIni();
  Run();
  return 0;
}

}  // namespace Startup

namespace Edition {
HMODULE Module() {
  // Linked with the program; loaded by name when the linker left it out (nothing of it is
  // referenced by name: its answers are bound by number).
  static HMODULE crest = [] {
    HMODULE h = GetModuleHandleA("crest");
    return h ? h : LoadLibraryA("crest.DLL");
  }();
  return crest;
}
namespace {
FARPROC CrestExport(WORD ordinal) {
  HMODULE crest = Module();
  return crest ? GetProcAddress(crest, MAKEINTRESOURCEA(ordinal)) : nullptr;
}
int AskCrest(WORD ordinal) {
  auto fn = reinterpret_cast<CrestAnswerProc>(CrestExport(ordinal));
  return fn ? fn() : 0;
}
}  // namespace
const char* ProductCaption() {
  auto fn = reinterpret_cast<CrestCaptionProc>(CrestExport(kCrestGetProductCaption));
  const char* text = fn ? fn() : nullptr;
  return text ? text : "";
}
bool IsJava() { return AskCrest(kCrestIsJavaEdition) != 0; }
bool IsCpp() { return AskCrest(kCrestIsCppEdition) != 0; }
bool IsLimited() { return AskCrest(kCrestIsLimitedEdition) != 0; }
}  // namespace Edition

}  // namespace atrium
