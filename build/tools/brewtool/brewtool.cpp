// brewtool: the "javac" row's tool DLL, an adapter over the host's Java compiler. It takes the
// command line the environment's generated makefiles give ("javac FLAGS -classpath A;B -d OUT
// File.java", response files "@file" included), turns every path in it from the environment's
// Windows form into the host's (class-path lists separated by ";" become ":" lists), and runs the
// installed javac with an argument vector and a clean environment. javac's diagnostics come back
// as the environment's messages, "FILE(LINE) : error TEXT" with the Windows name of the file; the
// lines after a diagnostic (the source line and its caret) follow as its continuation lines. The
// switches javac has no use for are reported once each as a warning and left out. The exit code is
// javac's; a cancelled build stops the compiler.
//
// The compiler is $JAVA_HOME/bin/javac when JAVA_HOME names a folder that holds one, else the
// first javac on the host's PATH (BREWTOOL_JAVAC names another file).
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brewtool.h"
#include "cmdjoin.h"
#include "dllshell.h"
#include "pf/cmdline.h"
#include "pf/hostpath.h"
#include "pfi/paths.h"
#include "runhouse.h"

namespace brewtool {

namespace {

void Report(int type, const std::string& text, const std::string& file, long line) {
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = const_cast<char*>(text.c_str());
  msg.msgType = static_cast<tToolMsgType>(type);
  msg.fileName = const_cast<char*>(file.c_str());
  msg.lineNumber = line;
  msg.colNumber = -1;
  msg.msgNumber = 0;
  dllshell_message(&msg);
}

bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsExecutable(const std::string& host) { return !host.empty() && access(host.c_str(), X_OK) == 0; }

}  // namespace

std::vector<std::string> SplitWords(const std::string& text) { return tools::SplitToolWords(text); }

std::string HostPathOf(const std::string& windowsPath) {
  pf::HostPath hp;
  if (pf::ToHost(windowsPath, hp) != 0 && hp.host.empty()) return windowsPath;
  return hp.host;
}

std::string HostClassPath(const std::string& list) {
  std::string out = pf::HostPathList(list);
  return out.empty() ? "." : out;
}

Arguments TranslateArguments(const std::vector<std::string>& words) {
  // Switches passed on as they are, those that take the next word (passed on too), and those that
  // take a path or a class path.
  static const char* const kPlain[] = {"-g", "-g:none", "-nowarn", "-deprecation", "-verbose", "-Werror", "-parameters"};
  static const char* const kWithValue[] = {"-encoding", "-source", "-target", "--release", "-release"};
  static const char* const kWithPath[] = {"-d", "-s", "-h", "-sourcepath"};
  static const char* const kWithClassPath[] = {"-classpath", "-cp", "--class-path"};
  Arguments out;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.empty()) continue;
    bool done = false;
    // The project compiler's own switches: "-make" (compile the sources whose classes are out of
    // date, and what they use, which javac finds by itself) and "-cdb FILE" (its class dependency
    // file, which javac keeps no use for).
    if (w == "-make") {
      out.make = true;
      continue;
    }
    if (w == "-cdb") {
      ++i;
      continue;
    }
    if (w[0] != '-') {
      out.sourceArgs.push_back(out.args.size());
      out.args.push_back(HostPathOf(w));
      out.sources.push_back(w);
      continue;
    }
    for (const char* s : kPlain)
      if (w == s) out.args.push_back(w), done = true;
    if (!done && StartsWith(w, "-g:")) out.args.push_back(w), done = true;
    if (!done && StartsWith(w, "-Xlint")) out.args.push_back(w), done = true;
    for (const char* s : kWithValue)
      if (!done && w == s) {
        out.args.push_back(w);
        if (i + 1 < words.size()) out.args.push_back(words[++i]);
        done = true;
      }
    for (const char* s : kWithPath)
      if (!done && w == s) {
        out.args.push_back(w);
        if (i + 1 < words.size()) {
          out.args.push_back(HostPathOf(words[++i]));
          if (w == "-d") out.outDir = out.args.back();
        }
        done = true;
      }
    for (const char* s : kWithClassPath)
      if (!done && EqualNoCase(w, s)) {
        out.args.push_back("-classpath");
        out.args.push_back(i + 1 < words.size() ? HostClassPath(words[++i]) : ".");
        done = true;
      }
    if (!done) {
      bool seen = false;
      for (const std::string& d : out.dropped) seen = seen || d == w;
      if (!seen) out.dropped.push_back(w);
    }
  }
  return out;
}

namespace {

// The package a source declares ("a.b" of "package a.b;"), found before its first other word;
// comments are skipped. Empty for the unnamed package.
std::string DeclaredPackage(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) return "";
      continue;
    }
    if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) return "";
      i += 2;
      continue;
    }
    break;
  }
  if (text.compare(i, 7, "package") != 0 || i + 7 >= n || !std::isspace(static_cast<unsigned char>(text[i + 7]))) return "";
  const size_t end = text.find(';', i + 7);
  if (end == std::string::npos) return "";
  std::string name;
  for (size_t k = i + 7; k < end; ++k)
    if (!std::isspace(static_cast<unsigned char>(text[k]))) name += text[k];
  return name;
}

bool ModifiedTime(const std::string& host, struct timespec* at) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *at = st.st_mtim;
  return true;
}

}  // namespace

bool ClassIsCurrent(const std::string& hostSource, const std::string& hostOutDir) {
  struct timespec source {}, built {};
  if (!ModifiedTime(hostSource, &source)) return false;
  const size_t slash = hostSource.rfind('/');
  std::string name = slash == std::string::npos ? hostSource : hostSource.substr(slash + 1);
  if (name.size() > 5 && EqualNoCase(name.substr(name.size() - 5), ".java")) name.resize(name.size() - 5);
  std::string folder;
  if (hostOutDir.empty()) {
    folder = slash == std::string::npos ? "." : hostSource.substr(0, slash);
  } else {
    std::string text;
    if (FILE* f = std::fopen(hostSource.c_str(), "rb")) {
      char buffer[4096];
      size_t got;
      // The declaration stands at the head of the file.
      while (text.size() < 65536 && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
      std::fclose(f);
    }
    folder = hostOutDir;
    std::string package = DeclaredPackage(text);
    for (char& c : package)
      if (c == '.') c = '/';
    if (!package.empty()) folder += "/" + package;
  }
  if (!ModifiedTime(folder + "/" + name + ".class", &built)) return false;
  return built.tv_sec > source.tv_sec || (built.tv_sec == source.tv_sec && built.tv_nsec >= source.tv_nsec);
}

bool DropCurrentSources(Arguments& a) {
  if (!a.make) return !a.sources.empty();
  std::vector<bool> drop(a.args.size(), false);
  std::vector<std::string> sources;
  std::vector<size_t> kept;
  for (size_t k = 0; k < a.sources.size(); ++k) {
    if (ClassIsCurrent(a.args[a.sourceArgs[k]], a.outDir)) {
      drop[a.sourceArgs[k]] = true;
    } else {
      sources.push_back(a.sources[k]);
      kept.push_back(a.sourceArgs[k]);
    }
  }
  std::vector<std::string> args;
  std::vector<size_t> moved(a.args.size(), 0);
  for (size_t k = 0; k < a.args.size(); ++k) {
    if (drop[k]) continue;
    moved[k] = args.size();
    args.push_back(a.args[k]);
  }
  for (size_t& k : kept) k = moved[k];
  a.args = std::move(args);
  a.sources = std::move(sources);
  a.sourceArgs = std::move(kept);
  return !a.sources.empty();
}

bool ParseJavacDiagnostic(const std::string& line, JavacDiagnostic* out) {
  // "PATH:LINE: error: TEXT" or "PATH:LINE: warning: TEXT".
  for (const char* kind : {": error: ", ": warning: "}) {
    size_t at = line.find(kind);
    if (at == std::string::npos || at == 0) continue;
    size_t colon = line.rfind(':', at - 1);
    if (colon == std::string::npos || colon == 0 || colon + 1 >= at) continue;
    std::string digits = line.substr(colon + 1, at - colon - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    out->file = line.substr(0, colon);
    out->line = std::strtol(digits.c_str(), nullptr, 10);
    out->type = kind[2] == 'e' ? eMsgError : eMsgWarning;
    out->text = line.substr(at + std::strlen(kind));
    return true;
  }
  return false;
}

namespace {

std::string FindJavac() {
  if (const char* named = std::getenv("BREWTOOL_JAVAC"); named && *named) return IsExecutable(named) ? named : "";
  return pf::FindJdkTool("javac");
}

// javac's output, line by line: a diagnostic as an error or warning at its file and line (the
// file in the environment's form), the lines that follow it as its continuation lines, the rest
// (the count of errors, notes) as plain lines.
class OutputLines {
 public:
  void Add(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (bytes[i] == '\n') {
        Line();
      } else if (bytes[i] != '\r') {
        pending_ += bytes[i];
      }
    }
  }
  void Finish() {
    if (!pending_.empty()) Line();
  }
  int errors() const { return errors_; }

 private:
  void Line() {
    std::string line;
    line.swap(pending_);
    for (char& c : line)
      if (c == '\t') c = ' ';
    JavacDiagnostic d;
    if (ParseJavacDiagnostic(line, &d)) {
      Report(d.type, d.text, pf::ToWindows(d.file), d.line);
      if (d.type == eMsgError) ++errors_;
      inDiagnostic_ = true;
      return;
    }
    // After a diagnostic, its source line and caret continue it; a count line ends it.
    bool summary = line.find(" error") != std::string::npos || line.find(" warning") != std::string::npos ||
                   StartsWith(line, "Note: ");
    if (summary && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) inDiagnostic_ = false;
    Report(eMsgContinue, line, "", -1);
  }
  std::string pending_;
  bool inDiagnostic_ = false;
  int errors_ = 0;
};

int RunJavac(const std::string& javac, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {javac};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string line = pf::JoinCommandLine(argv);
  std::string environment = pf::JdkToolEnvironment();
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
    Report(eMsgFatalError, "System error: no pipe for the Java compiler's output", "", -1);
    return 1;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  std::string application = pf::ToWindows(javac);
  BOOL started = CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, environment.data(),
                                nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    char text[400];
    std::snprintf(text, sizeof text, "The Java compiler %s could not be started (code %lu)", javac.c_str(),
                  static_cast<unsigned long>(GetLastError()));
    Report(eMsgFatalError, text, "", -1);
    CloseHandle(readEnd);
    return 1;
  }
  OutputLines lines;
  bool cancelled = false;
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr) || !got) break;
      lines.Add(buffer, got);
    }
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
    if (dllshell_yield() || _GetCancelFlagFromDLL()) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, INFINITE);
      cancelled = true;
      break;
    }
  }
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) lines.Add(buffer, got);
  lines.Finish();
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(readEnd);
  if (cancelled) return 1;
  if (code != 0 && lines.errors() == 0) Report(eMsgError, "The Java compiler failed and reported no error", "", -1);
  return static_cast<int>(code);
}

// The words of a response file, or false when it cannot be read.
bool ReadResponse(const std::string& name, std::vector<std::string>& words) {
  HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(f);
  for (std::string& w : SplitWords(text)) words.push_back(w);
  return true;
}

}  // namespace

int Compile(int argc, char** argv) {
  // The build client hands the command text over as one argument; a command line of several
  // arguments is taken as it comes.
  std::vector<std::string> words;
  for (int i = 1; i < argc && argv[i]; ++i)
    for (std::string& w : SplitWords(argv[i])) {
      if (w.size() > 1 && w[0] == '@') {
        if (!ReadResponse(w.substr(1), words)) {
          Report(eMsgFatalError, "Cannot read the response file " + w.substr(1), "", -1);
          return 1;
        }
      } else {
        words.push_back(w);
      }
    }
  Arguments translated = TranslateArguments(words);
  for (const std::string& d : translated.dropped)
    Report(eMsgWarning, "Switch " + d + " has no meaning for the Java compiler here; it is left out", "", -1);
  if (translated.sources.empty()) {
    Report(eMsgFatalError, "No Java source file named", "", -1);
    return 1;
  }
  // A -make build compiles only the sources whose classes are out of date: none, nothing to run.
  if (!DropCurrentSources(translated)) return 0;
  for (const std::string& s : translated.sources) dllshell_file(s.c_str(), 0);
  std::string javac = FindJavac();
  if (javac.empty()) {
    Report(eMsgFatalError, "The Java compiler javac is not installed (no JAVA_HOME, none on the PATH)", "", -1);
    return 1;
  }
  return RunJavac(javac, translated.args);
}

}  // namespace brewtool
