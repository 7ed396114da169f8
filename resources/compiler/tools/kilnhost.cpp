// kilnhost: runs one compile through the compiler library as the resource editor does and prints
// every call the library makes on the editor's interface, one line each.
//   kilnhost [--lib=PATH] [--strip=TEXT] [--halt-in=KIND:N] [--cancel-at-progress=N]
//            [--add-symbol=NAME=VALUE] [--query=NAME] [--full-data] compiler-arguments...
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "hostlib.h"

int main(int argc, char** argv) {
  kilnhost::Options o;
  char self[4096];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string dir(self, n);
  dir = dir.substr(0, dir.find_last_of('\\') + 1);
  o.library = dir + "kiln.dll";
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&](const char* opt) { return a.substr(strlen(opt)); };
    if (a.rfind("--lib=", 0) == 0) o.library = value("--lib=");
    else if (a.rfind("--strip=", 0) == 0) o.strip = value("--strip=");
    else if (a.rfind("--halt-in=", 0) == 0) o.haltAt = value("--halt-in=");
    else if (a.rfind("--cancel-at-progress=", 0) == 0) o.cancelAtProgress = atoi(value("--cancel-at-progress=").c_str());
    else if (a.rfind("--add-symbol=", 0) == 0) {
      std::string v = value("--add-symbol=");
      size_t eq = v.find('=');
      o.addSymbols.emplace_back(v.substr(0, eq), eq == std::string::npos ? "" : v.substr(eq + 1));
    } else if (a.rfind("--query=", 0) == 0) o.queries.push_back(value("--query="));
    else if (a == "--full-data") o.fullData = true;
    else o.args.push_back(a);
  }
  std::string out;
  int r = kilnhost::Run(o, out);
  fputs(out.c_str(), stdout);
  return r < 0 ? 2 : r;
}
