// The environment's Java tools folder (<programs>\..\java\bin): "java", "javaw" and "jdb" start
// the host's Java runtime or debugger of that name with the arguments they were given, after the
// class path (the -classpath / -cp value and the CLASSPATH variable, ";"-separated lists of the
// environment's Windows paths) has been turned into the host's form. The program replaces itself
// with the host's tool, so its exit code and its console are the tool's. The host tool is
// $JAVA_HOME/bin/NAME when there is one, else the first NAME on the host's PATH.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pf/hostpath.h"

namespace {

std::string HostList(const std::string& list) {
  std::string out = pf::HostPathList(list);
  return out.empty() ? "." : out;
}

// The host's own tool, never this launcher (which stands in the JDK's place on the environment's
// path).
std::string FindHostTool(const std::string& name) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return pf::FindJdkTool(name, n > 0 ? std::string(self, size_t(n)) : std::string());
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argc > 0 && argv[0] ? argv[0] : "java";
  name = name.substr(name.find_last_of("/\\") + 1);
  if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".exe") == 0 || name.compare(name.size() - 4, 4, ".EXE") == 0))
    name.resize(name.size() - 4);
  if (name != "java" && name != "javaw" && name != "jdb") name = "java";
  // The host's runtime has no window-less form of its own: javaw is java.
  std::string tool = FindHostTool(name == "javaw" ? "java" : name);
  if (tool.empty()) {
    std::fprintf(stderr, "%s: the Java tool %s is not installed (no JAVA_HOME, none on the PATH)\n", name.c_str(), name.c_str());
    return 127;
  }
  // The environment's interpreter options (before the class name) in the host runtime's terms:
  // the heap sizes and verbose switches have their counterparts; the stack sizes, the
  // verification and profiling switches and asynchronous collection have none there and are left
  // out, said once on the console.
  std::vector<std::string> args = {tool};
  std::string leftOut;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto starts = [&](const char* p) { return a.rfind(p, 0) == 0 && a.size() > std::strlen(p); };
    if (optionsEnd || a.empty() || a[0] != '-') {
      optionsEnd = name != "jdb" || optionsEnd;
      args.push_back(a);
    } else if ((a == "-classpath" || a == "-cp" || a == "--class-path") && i + 1 < argc) {
      args.push_back("-classpath");
      args.push_back(HostList(argv[++i]));
    } else if (name != "jdb" && starts("-ms")) {
      args.push_back("-Xms" + a.substr(3));
    } else if (name != "jdb" && starts("-mx")) {
      args.push_back("-Xmx" + a.substr(3));
    } else if (name != "jdb" && a == "-verbosegc") {
      args.push_back("-verbose:gc");
    } else if (name != "jdb" && a == "-v") {
      args.push_back("-verbose");
    } else if (name != "jdb" && (starts("-ss") || starts("-oss") || a == "-noasyncgc" || a == "-prof" ||
                                 a == "-verify" || a == "-verifyremote" || a == "-noverify")) {
      leftOut += " " + a;
    } else {
      args.push_back(a);
    }
  }
  if (!leftOut.empty())
    std::fprintf(stderr, "%s: left out (no meaning for the host's Java runtime):%s\n", name.c_str(), leftOut.c_str());
  // An applet is run by the runtime's own applet viewer class; a runtime without an applet viewer
  // has none, and the program says so rather than leaving the runtime to report a missing class.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-classpath") {
      ++i;
      continue;
    }
    if (args[i].empty() || args[i][0] == '-') continue;
    if (args[i] == "sun.applet.AppletViewer" && FindHostTool("appletviewer").empty()) {
      const std::string page = i + 1 < args.size() ? args[i + 1] : std::string("(no page named)");
      std::fprintf(stderr, "%s: the applet of %s cannot be run: the installed Java runtime has no applet viewer\n",
                   name.c_str(), page.c_str());
      return 1;
    }
    break;
  }
  if (const char* cp = std::getenv("CLASSPATH"); cp && std::strchr(cp, '\\')) setenv("CLASSPATH", HostList(cp).c_str(), 1);
  std::vector<char*> v;
  for (std::string& a : args) v.push_back(a.data());
  v.push_back(nullptr);
  execv(tool.c_str(), v.data());
  std::perror(tool.c_str());
  return 127;
}
