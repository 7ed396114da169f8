// The compiler settings file's environment (see startup.h).
#include "sprout/startup.h"

#include <windows.h>

#include <cctype>

namespace sprout {

namespace {

// Turns the text of a compiler settings file into name and value pairs from its ENVIRONMENT
// section, and also finds the running program's directory and the local year.
// ReadCompilerIniEnvironment cuts the bytes into lines, passes each through Expand to fill in
// %...% references with the caller's lookup, and collects the pairs. Nothing is kept between
// calls.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The value with every %...% reference taken out.
std::string WithoutReferences(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%') {
      size_t close = value.find('%', i + 1);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

// If the lookup gives C:\W for WINDIR, %windir%\x becomes C:\W\x. A '%' with no partner is copied
// as it stands. References inside a looked-up value are removed, not expanded, so a variable that
// names itself cannot loop.
std::string Expand(const std::string& line, std::string_view ownDirectory,
                   const std::function<std::string(const std::string&)>& lookup) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%') {
      size_t close = line.find('%', i + 1);
      if (close != std::string::npos) {
        std::string name = line.substr(i + 1, close - i - 1);
        if (name == "@P" || name == "@p")
          out.append(ownDirectory);
        else
          out += WithoutReferences(lookup(Upper(name)));
        i = close;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string ModuleDirectory() {
  char path[MAX_PATH] = {};
  // The returned length sets the string's size, so a failed call gives an empty string.
  std::string module(path, GetModuleFileNameA(nullptr, path, sizeof path));
  size_t slash = module.find_last_of('\\');
  return slash == std::string::npos ? module : module.substr(0, slash);
}

std::optional<int> LocalYearNow() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  if (st.wYear == 0) return std::nullopt;
  return st.wYear;
}

std::vector<std::pair<std::string, std::string>> ReadCompilerIniEnvironment(
    std::string_view bytes, std::string_view ownDirectory,
    const std::function<std::string(const std::string&)>& lookup) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> lines(1);
  for (char c : bytes) {
    // 0x1A is the end-of-text mark of DOS files; nothing after it is read.
    if (c == 0x1A) break;
    if (c == '\r' || c == '\0') continue;
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  bool inEnvironment = false;
  for (const std::string& raw : lines) {
    // Expansion comes first, so a section header or a whole pair may come out of a reference.
    std::string line = Expand(raw, ownDirectory, lookup);
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first < line.size() && line[first] == '[') {
      size_t close = line.find(']', first);
      std::string name = Upper(line.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1));
      inEnvironment = name == "ENVIRONMENT";
      continue;
    }
    if (!inEnvironment || line.empty() || line[0] == ';') continue;
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos || line.empty()) continue;
    std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    while (!name.empty() && IsBlank(name.back())) name.pop_back();
    size_t v = 0;
    while (v < value.size() && IsBlank(value[v])) ++v;
    value.erase(0, v);
    if (name.empty()) continue;
    // Order and repeats are kept, and an empty value is passed on.
    out.emplace_back(Upper(name), value);
  }
  return out;
}

}  // namespace sprout
