// sproutgen: generates a project from an application template without the wizard's pages, for
// tests and scripts. Message boxes are written to standard output as "[title] text" and answered
// with their first button (or Cancel, with --cancel); each file written is listed.
//   sproutgen --template DIR --target DIR --project NAME [--platform 1|2|3] [--kind N]
//             [--no-help] [--class "DESCRIPTION=NAME"]... [--cancel]
// Directories are Windows paths, or host paths when they begin with '/'. The environment gets
// the project when its window is there; nothing is started. Exit status 0 when the project was
// generated, 1 when not, 2 for a bad command line.
#include <windows.h>

#include <pf/com.h>
#include <pf/hostpath.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sprout/filespec.h"
#include "sprout/generator.h"
#include "sprout/iniscan.h"
#include "sprout/startup.h"

namespace {

class DriverHost : public sprout::EngineHost {
 public:
  int ShowMessage(std::string_view text, std::string_view title, unsigned style) override {
    std::printf("[%.*s] %.*s\n", int(title.size()), title.data(), int(text.size()), text.data());
    std::fflush(stdout);
    if ((style & MB_TYPEMASK) == MB_OKCANCEL) return cancel ? IDCANCEL : IDOK;
    return IDOK;
  }
  int CurrentPlatform() const override { return platform; }
  std::string ProgramDirectory() const override { return sprout::ModuleDirectory(); }
  std::optional<int> LocalYear() const override { return sprout::LocalYearNow(); }

  int platform = sprout::kWinNT;
  bool cancel = false;
};

std::string WindowsPath(const std::string& arg) { return !arg.empty() && arg[0] == '/' ? pf::WindowsFileName(arg) : arg; }

int Usage() {
  std::fprintf(stderr,
               "usage: sproutgen --template DIR --target DIR --project NAME [--platform 1|2|3] [--kind N] "
               "[--no-help] [--class DESCRIPTION=NAME]... [--cancel]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  DriverHost host;
  std::string templ, target, project;
  sprout::GenerationChoices choices;
  std::vector<std::string> classes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--template" && (v = value())) templ = WindowsPath(v);
    else if (a == "--target" && (v = value())) target = WindowsPath(v);
    else if (a == "--project" && (v = value())) project = v;
    else if (a == "--platform" && (v = value())) host.platform = std::atoi(v);
    else if (a == "--kind" && (v = value())) choices.kind = std::atoi(v);
    else if (a == "--class" && (v = value())) classes.push_back(v);
    else if (a == "--no-help") choices.includeHelp = false;
    else if (a == "--cancel") host.cancel = true;
    else return Usage();
  }
  if (templ.empty() || target.empty() || project.empty() || host.platform < 1 || host.platform > 3) return Usage();
  while (target.size() > 3 && target.back() == '\\') target.pop_back();

  if (FAILED(CoInitialize(nullptr))) {
    host.ShowMessage("Failed to initialize OLE libraries.", "Seedwright", MB_OK | MB_ICONERROR);
    return 1;
  }
  int status = 1;
  {
    sprout::CIniScan scan(host);
    scan.SetFileName(templ + "\\tokens.ini");
    if (scan.Read()) {
      if (sprout::CIniToken* t = scan.FindToken("ModuleInfo", "_PROJECT_", sprout::kMatchName)) t->replacement = project;
      scan.ComputeDefaultNames();
      bool named = true;
      for (const std::string& c : classes) {
        size_t eq = c.find('=');
        if (eq == std::string::npos || !scan.RenameClass(c.substr(eq + 1), c.substr(0, eq))) {
          std::fprintf(stderr, "sproutgen: class %s not renamed\n", c.c_str());
          named = false;
        }
      }
      if (sprout::CIniToken* t = scan.FindToken("ModuleInfo", "_TARGETPATH_", sprout::kMatchName)) t->replacement = target;
      sprout::CEnvironmentLink environment;
      sprout::CProjectGenerator generator(host, environment);
      if (named && generator.Prepare(target, templ, scan, choices) &&
          generator.Generate([](std::string_view path) { std::printf("writing %.*s\n", int(path.size()), path.data()); }))
        status = 0;
    }
  }
  CoUninitialize();
  std::printf("%s\n", status == 0 ? "Project generated successfully." : "Project not generated.");
  return status;
}
