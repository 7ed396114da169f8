// A run of the compiler tools: command line, paths, clang's run, its messages, the object.
#include "cctools/cctools.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "cctools/diagnostics.h"
#include "cctools/switches.h"
#include "omfconv.h"
#include "pf/hostpath.h"
#include "process.h"

namespace cctools {

namespace {

// Levels of response files that may be open inside one another. The command line itself is depth
// 0, so files at depths 0 to 7 are opened and a name met at depth 8 is refused, which also ends a
// file that names itself.
constexpr int kMaxResponseDepth = 8;
// clang writes a 32-bit COFF object for this target; CompileTo turns it into OMF afterwards.
constexpr char kTarget[] = "--target=i686-pc-windows-msvc";

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char may
// hold.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The extension with its dot, in lower case, so callers can compare it with ".cpp" and the like:
// "Main.CPP" gives ".cpp". A dot before the last separator belongs to a folder: "v1.2\main" gives
// an empty string.
std::string Extension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("\\/:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string();
  return Lower(name.substr(dot));
}

// Uses the same rule for the dot as Extension, so "v1.2\main" comes back whole and "v1.2\main.c"
// loses only ".c". The letters keep their case.
std::string WithoutExtension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("\\/:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return name;
  return name.substr(0, dot);
}

// A drive's colon counts as a separator too: "C:main.c" gives "main.c".
std::string BaseName(const std::string& name) {
  size_t sep = name.find_last_of("\\/:");
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

std::string FullWindowsName(const std::string& name) {
  char full[MAX_PATH * 2];
  char* part = nullptr;
  DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, &part);
  // On success the call answers the length without the closing null; when the buffer is too small
  // it answers the size needed. Both that and 0 become an empty string, which callers take as
  // "cannot be reached".
  return n == 0 || n >= sizeof full ? std::string() : std::string(full, n);
}

// An empty file is a success with an empty text; the error is for a file that cannot be opened.
pf::Result<std::string> ReadWholeFile(const std::string& windowsName) {
  HANDLE f = CreateFileA(windowsName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return pf::MakeError("Cannot open " + windowsName, static_cast<int>(GetLastError()));
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(f);
  return text;
}

pf::Status WriteWholeFile(const std::string& windowsName, const std::vector<std::uint8_t>& bytes) {
  HANDLE f = CreateFileA(windowsName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return pf::MakeError("Cannot create " + windowsName, static_cast<int>(GetLastError()));
  DWORD put = 0;
  // For an empty vector nothing is written and put stays 0, which still equals the size checked
  // below.
  BOOL ok = bytes.empty() || WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(f);
  if (!ok || put != bytes.size()) {
    // Half a file must not pass for a finished one. The handle has to be closed first, because it
    // was opened without sharing and would block the deletion.
    DeleteFileA(windowsName.c_str());
    return pf::MakeError("Cannot write " + windowsName);
  }
  return pf::Ok();
}

// A temporary file of the run, removed when it ends.
class TempFile {
 public:
  TempFile(const std::string& folder, const char* prefix) {
    char name[MAX_PATH];
    // With 0 as the number, Windows picks a free name and creates the file at once, which reserves
    // the name until clang writes to it.
    if (GetTempFileNameA(folder.c_str(), prefix, 0, name) != 0) windows_ = name;
    if (!windows_.empty()) host_ = pf::HostFileName(windows_);
  }
  // Tests the Windows name and not ok(): a file that was created but has no host path must be
  // removed as well.
  ~TempFile() {
    if (!windows_.empty()) DeleteFileA(windows_.c_str());
  }
  // A copy would delete the file while the other object still uses it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // The host name is set only after the Windows name, so this one test covers both.
  bool ok() const { return !host_.empty(); }
  const std::string& windows() const { return windows_; }
  const std::string& host() const { return host_; }

 private:
  std::string windows_, host_;
};

// The paths of one run: each name of the command line as clang gets it, and clang's paths back in
// the form the user wrote them.
class PathMap {
 public:
  // Holds a reference to the host, which must outlive the map. Each source gets a map of its own,
  // and the map that built the arguments must also be the one that reads clang's messages back.
  PathMap(Host& host, std::string hostFolder) : host_(host), folder_(std::move(hostFolder)) {}

  // The host path for a name of the command line (translated for a build server first); empty
  // when it cannot be reached. Names below clang's folder are given relative to it.
  std::string ForClang(const std::string& name, int mode, bool folder) {
    // The mode is handed on to the host. The calls in this file use 0 for names that are read and
    // 1 for names that are written.
    std::string translated = host_.Translate(name, mode);
    if (translated.empty()) return std::string();
    std::string full = FullWindowsName(translated);
    if (full.empty()) return std::string();
    std::string hostName = pf::HostFileName(full);
    if (hostName.empty()) return std::string();
    std::string given = Relative(hostName);
    if (folder) {
      // A folder is kept by its full host name only. What clang prints below a relative folder is
      // already relative and takes the other branch of ToUser.
      prefixes_.push_back({hostName, name});
    } else {
      // Both forms are kept, as clang's output may hold either. With clang in "/w/p", the file
      // "/w/p/a.c" is entered as "a.c" and as "/w/p/a.c", and both lead back to the name as typed.
      exact_[given] = name;
      exact_[hostName] = name;
    }
    return given;
  }
  // A folder the user did not name (the runtime's headers): shown by its Windows name.
  void AddFolder(const std::string& hostName, const std::string& windowsName) {
    prefixes_.push_back({hostName, windowsName});
  }

  // Tries the closest match first: a file named on the command line, then a relative path, then
  // the longest known folder, and last the plain Windows form of the host path. With the folder
  // "D:\lib" known as "/d/lib", "/d/lib/sys/a.h" becomes "D:\lib\sys\a.h".
  std::string ToUser(std::string_view clangPath) const {
    std::string path(clangPath);
    if (auto it = exact_.find(path); it != exact_.end()) return it->second;
    if (!path.empty() && path[0] != '/') {
      // Relative to clang's folder, which is the run's current folder.
      std::replace(path.begin(), path.end(), '/', '\\');
      // The slashes are already turned, so "./a.h" is met here as ".\a.h" and shown as "a.h".
      if (path.rfind(".\\", 0) == 0) path.erase(0, 2);
      return path;
    }
    const Prefix* best = nullptr;
    for (const Prefix& p : prefixes_) {
      // The slash after the prefix must be there, or "/d/lib" would also claim "/d/library/a.h".
      // Among nested folders the longest wins; of two equal ones the first added stays.
      if (path.size() > p.host.size() && path.compare(0, p.host.size(), p.host) == 0 && path[p.host.size()] == '/' &&
          (!best || p.host.size() > best->host.size()))
        best = &p;
    }
    if (best) {
      std::string rest = path.substr(best->host.size() + 1);
      std::replace(rest.begin(), rest.end(), '/', '\\');
      std::string user = best->user;
      // No backslash goes after a bare "D:", since "D:a.h" is a file in that drive's current
      // folder and "D:\a.h" one in its root.
      if (!user.empty() && user.back() != '\\' && user.back() != ':') user += '\\';
      return user + rest;
    }
    return pf::WindowsFileName(path);
  }

 private:
  // The path below clang's folder, or the full host path when the file lies elsewhere. The folder
  // itself also comes back in full, so the result is not empty for a name that is not.
  std::string Relative(const std::string& hostName) const {
    if (folder_.empty()) return hostName;
    std::string base = folder_;
    // Comparing with the closing slash keeps "/w/proj2/a.c" from counting as a file below
    // "/w/proj".
    if (base.back() != '/') base += '/';
    if (hostName.size() > base.size() && hostName.compare(0, base.size(), base) == 0) {
      // A name that clang could take for a switch ("-fplugin=x.c") is given as a path.
      std::string relative = hostName.substr(base.size());
      return relative[0] == '-' ? "./" + relative : relative;
    }
    return hostName;
  }
  struct Prefix {
    std::string host, user;
  };
  Host& host_;
  std::string folder_;
  // Files by each form clang may print, against the name the user wrote. When one file is named
  // twice, the later spelling is shown.
  std::map<std::string, std::string> exact_;
  std::vector<Prefix> prefixes_;
};

// The headers a make-style dependency file lists after the target's colon.
std::vector<std::string> ReadDependencies(const std::string& text) {
  std::vector<std::string> names;
  // The space belongs to the mark: a colon inside the target's own name is passed over unless a
  // space follows it. For "/tmp/x.tmp: main.c \" and a second line " inc/a.h" the answer is
  // "main.c" and "inc/a.h", so the source is in the list too.
  size_t colon = text.find(": ");
  if (colon == std::string::npos) return names;
  std::string name;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    char c = text[i];
    // Only the backslash of a continued line is dropped here; the line end after it is read next
    // and closes the name.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) continue;
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == ' ') {
      name += ' ';
      ++i;
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  // The last name may end with the text and have no space or line end after it.
  if (!name.empty()) names.push_back(name);
  return names;
}

// clang's own freestanding headers (<stddef.h>, <stdarg.h>...) in its resource folder
// ("/usr/lib/llvm-14/lib/clang/14.0.6/include/"): part of the compiler, like its program, so they
// are not the project's dependencies.
bool IsCompilersOwnHeader(const std::string& hostName) {
  if (hostName.empty() || hostName[0] != '/') return false;
  // The include folder is searched for only after "/lib/clang/", so a project path with
  // "/include/" earlier in it does not match by that alone.
  size_t at = hostName.find("/lib/clang/");
  return at != std::string::npos && hostName.find("/include/", at) != std::string::npos;
}

// Expects the extension as Extension gives it, in lower case and with its dot.
bool IsCppSource(const std::string& ext) { return ext == ".cpp" || ext == ".cxx" || ext == ".cc" || ext == ".cp"; }

// Items lose the spaces around them, and empty ones are left out: "a; b ;;c" gives "a", "b" and
// "c".
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  // The test is <= so that an empty list is handled by one harmless turn; after the last item
  // start is size + 1 and the loop ends.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

// The name the first line of a source includes ("stdafx.h" of `#include "stdafx.h"`), past blank
// lines and comments; empty when the source begins with anything else.
std::string FirstInclude(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      // Stops on the line end itself, which the next turn skips as blank space.
      i = text.find('\n', i);
      if (i == std::string::npos) return std::string();
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) return std::string();
      i += 2;
    } else {
      break;
    }
  }
  if (i >= text.size() || text[i] != '#') return std::string();
  ++i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (text.compare(i, 7, "include") != 0) return std::string();
  // What follows must be blanks and then a quote or "<". So "#include_next <a.h>" and an include
  // through a macro both give an empty answer.
  i += 7;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || (text[i] != '"' && text[i] != '<')) return std::string();
  char close = text[i] == '"' ? '"' : '>';
  // The line ends are among the characters searched for, so a name not closed on its own line is
  // refused instead of running on into later text.
  size_t end = text.find_first_of(std::string(1, close) + "\r\n", i + 1);
  if (end == std::string::npos || text[end] != close) return std::string();
  return text.substr(i + 1, end - i - 1);
}

// One run of a tool for one command line. Go fills inv_ and folder_ before it handles a source,
// and the other methods rely on both. Their results are the tool's exit codes: 0 for success, 1
// for an error in the command or a source, 2 when the compiler or its surroundings cannot be used,
// 3 when the run was cancelled.
class Run {
 public:
  // The setup and the host are kept by reference and must outlive the run.
  Run(ToolKind kind, const Setup& setup, Host& host) : kind_(kind), setup_(setup), host_(host) {}

  int Go(const std::vector<std::string>& rawArgs) {
    // Response files are opened out first, because they may hold switches and sources like the
    // command line itself.
    auto expanded = ExpandResponseFiles(rawArgs, host_);
    if (!expanded) return Fail(expanded.error().message);
    auto read = ReadSwitches(*expanded);
    if (!read) return Fail(read.error().message);
    inv_ = std::move(read).value();
    // ignored and ignoredMeaning run in parallel: the same index gives a switch and its
    // explanation.
    for (size_t i = 0; i < inv_.ignored.size(); ++i)
      host_.Message(eMsgWarning, "", -1,
                    "Option " + inv_.ignored[i] + " (" + inv_.ignoredMeaning[i] +
                        ") has no meaning for 32-bit programs and is ignored");
    if (inv_.sources.empty()) return Fail("No source file given");
    if (inv_.sources.size() > 1 && !inv_.output.empty())
      return Fail("One output file named for " + std::to_string(inv_.sources.size()) + " source files");
    if (setup_.clang.empty()) return Fail("No compiler to run", 2);
    folder_ = FolderOfRun();
    if (folder_.windows.empty()) return Fail("The current folder cannot be reached", 2);

    int result = 0;
    for (const std::string& source : inv_.sources) {
      // Any kind but kCompile only preprocesses, whatever the switches say about precompiled
      // headers.
      int r = kind_ != ToolKind::kCompile ? PreprocessOne(source) : inv_.pchMake ? PrecompileOne(source) : CompileOne(source);
      // A cancelled source ends the whole run. After other failures the remaining sources are
      // still handled and the highest code is kept: results 0, 1, 0 give 1.
      if (r == 3) return 3;
      if (r > result) result = r;
    }
    return result;
  }

 private:
  // The same folder under its Windows and its host name. FolderOfRun fills both or leaves windows
  // empty.
  struct Folder {
    std::string windows, host;
  };

  int Fail(const std::string& text, int code = 1) {
    host_.Message(eMsgFatalError, "", -1, text);
    return code;
  }

  // The folder clang runs in: the run's current folder, as a build server reaches it.
  Folder FolderOfRun() {
    Folder f;
    std::string here = host_.Translate(".", 0);
    if (here.empty()) return f;
    f.windows = FullWindowsName(here);
    if (!f.windows.empty()) f.host = pf::HostFileName(f.windows);
    // Go tests only the Windows name, so it is cleared when the host name is missing.
    if (f.host.empty()) f.windows.clear();
    return f;
  }

  // Everything but the source and the output.
  pf::Result<std::vector<std::string>> CommonArguments(PathMap& paths, bool cplusplus) {
    // The first word only holds the place of the program; RunClang puts the real path there.
    std::vector<std::string> a = {"clang", kTarget};
    a.push_back(kind_ == ToolKind::kCompile ? "-c" : "-E");
    // Only the include folders named here: no host headers, no other compiler's folders.
    a.insert(a.end(), {"-nostdlibinc", "-fno-color-diagnostics", "-fno-caret-diagnostics",
                       "-mno-incremental-linker-compatible"});
    // The language is named outright, so clang does not judge by the file's extension and a ".c"
    // source can be compiled as C++. It must come before the source, as -x acts on the inputs
    // after it, and PrecompileOne looks for this pair to change it.
    a.insert(a.end(), {"-x", cplusplus ? "c++" : "c"});
    if (cplusplus) {
      // The layer's class library needs C++17; what C++17 dropped from older sources (register,
      // throw lists) stays a warning. Older sources (and the class wizard's declarations) write
      // overrides as plain virtual functions beside the library's macros that mark theirs: no
      // warning for the mix.
      a.insert(a.end(), {"-std=c++17", "-Wno-error=register", "-Wno-error=dynamic-exception-spec",
                         "-Wno-inconsistent-missing-override"});
      if (!inv_.rtti) a.push_back("-fno-rtti");
      if (inv_.exceptions) {
        a.insert(a.end(), {"-fcxx-exceptions", "-fexceptions"});
      } else {
        a.push_back("-fno-exceptions");
      }
    }
    std::vector<std::string> switches = SwitchArguments(inv_, kind_ == ToolKind::kPreprocess);
    a.insert(a.end(), switches.begin(), switches.end());
    // The folder recorded in the debug information is the one the client knows when the job runs
    // on a build server, and otherwise the run's own folder.
    if (!inv_.debug.empty() && kind_ == ToolKind::kCompile)
      a.push_back("-fdebug-compilation-dir=" + (setup_.compileFolder.empty() ? folder_.windows : setup_.compileFolder));
    // Folders named by a switch must be reachable, or the compile fails. Those of the include
    // variable below may be missing and are then skipped.
    for (const std::string& dir : inv_.includeDirs) {
      std::string h = paths.ForClang(dir, 0, true);
      if (h.empty()) return pf::MakeError("The include folder " + dir + " cannot be reached");
      a.push_back("-I" + h);
    }
    for (const std::string& dir : SplitList(setup_.includeVariable)) {
      std::string h = paths.ForClang(dir, 0, true);
      // clang searches -isystem folders after those given with -I, so the command line's folders
      // win over the variable's. It also holds back most warnings from headers found there.
      if (!h.empty()) a.push_back("-isystem" + h);
    }
    if (!setup_.runtimeInclude.empty()) {
      // The runtime's folder comes from the setup and not from the user's command line, so it is
      // not passed through the host's Translate.
      std::string h = pf::HostFileName(setup_.runtimeInclude);
      if (!h.empty() && std::filesystem::is_directory(h)) {
        paths.AddFolder(h, setup_.runtimeInclude);
        // Added after the variable's folders, so a header of the same name found there is taken
        // before the runtime's.
        a.push_back("-isystem" + h);
        if (!inv_.debug.empty() && kind_ == ToolKind::kCompile)
          a.push_back("-fdebug-prefix-map=" + h + "=" + setup_.runtimeInclude);
      }
    }
    for (const std::string& header : inv_.forceIncludes) {
      std::string h = paths.ForClang(header, 0, false);
      if (h.empty()) return pf::MakeError("The header " + header + " cannot be reached");
      a.insert(a.end(), {"-include", h});
    }
    return a;
  }

  // The whole environment clang gets. LC_ALL=C keeps its messages from depending on the host's
  // language, which matters because they are parsed; TMPDIR sends its own temporary files to the
  // setup's folder.
  std::vector<std::string> Environment(const std::string& tempHost) const {
    return {"PATH=/usr/bin:/bin", "LC_ALL=C", "TMPDIR=" + tempHost};
  }

  // clang's run; its diagnostics go to the host as messages. Answers clang's exit code, or -1
  // (the message said why) when it could not be run, or -2 when it was cancelled.
  int RunClang(std::vector<std::string> argv, PathMap& paths, const std::function<void(const std::string&)>* raw) {
    // clang sees its host path as its own name, while the program is started by the Windows form
    // of the same path.
    argv[0] = setup_.clang;
    std::string program = pf::WindowsFileName(setup_.clang);
    std::string tempHost = pf::HostFileName(setup_.tempFolder);
    auto onLine = [&](const std::string& line) {
      // With raw given, lines go there as they are and no messages are made from them.
      if (raw) {
        (*raw)(line);
        return;
      }
      auto d = ParseDiagnosticLine(line, [&](std::string_view p) { return paths.ToUser(p); });
      // Lines that do not parse as a diagnostic are dropped.
      if (d) host_.Message(d->type, d->file, d->line, d->text);
    };
    ProcessRun run = RunProgram(program, argv, folder_.windows, Environment(tempHost), onLine,
                                [&] { return host_.Cancelled(); });
    if (!run.started) {
      host_.Message(eMsgFatalError, "", -1, "The compiler could not be started: " + run.error);
      return -1;
    }
    if (run.cancelled) return -2;
    return run.exitCode;
  }

  int CompileOne(const std::string& source) {
    std::string ext = Extension(source);
    bool cplusplus = inv_.cplusplus || IsCppSource(ext);
    // The extension is tested only when nothing has yet made the source C++; with -cpp any
    // extension is accepted.
    if (!cplusplus && ext != ".c") {
      if (ext == ".asm") return Fail("Assembler sources are not compiled by this compiler: " + source);
      if (ext != ".c") return Fail("Not a C or C++ source: " + source);
    }
    // The default object goes to the current folder and not beside the source: "src\main.cpp"
    // gives "main.obj".
    std::string object = inv_.output.empty() ? BaseName(WithoutExtension(source)) + ".obj" : inv_.output;
    return CompileTo(source, cplusplus, object, false);
  }

  // A header precompiled (-HF): the compiler's precompiled form into the -HF file, and, when -o
  // names an object beside it, the header compiled as a source into that object (what the header
  // defines, for the link). With -HF alone the -o file is the precompiled header.
  int PrecompileOne(const std::string& header) {
    std::string ext = Extension(header);
    if (IsCppSource(ext) || ext == ".c" || ext == ".asm") return Fail("Not a header: " + header);
    // A header is C++ with -cpp or a C++ header's name.
    bool cplusplus = inv_.cplusplus || ext == ".hpp" || ext == ".hxx" || ext == ".hh";
    // The -HF name comes first, then the -o name, then the header's own: "inc\stdafx.h" alone
    // gives "stdafx.sym" in the current folder.
    std::string pch = !inv_.pchFile.empty() ? inv_.pchFile
                      : !inv_.output.empty() ? inv_.output
                                             : BaseName(WithoutExtension(header)) + ".sym";
    std::string pchHere = host_.Translate(pch, 1);
    if (pchHere.empty()) return Fail("Cannot reach " + pch);
    PathMap paths(host_, folder_.host);
    std::string clangHeader = paths.ForClang(header, 0, false);
    if (clangHeader.empty()) return Fail("Cannot reach " + header);
    // clang writes to a temporary file, and the result is copied to its place only after a
    // successful run.
    TempFile made(setup_.tempFolder, "qnh"), deps(setup_.tempFolder, "qnd");
    if (!made.ok() || !deps.ok()) return Fail("No temporary file can be made in " + setup_.tempFolder, 2);
    auto common = CommonArguments(paths, cplusplus);
    if (!common) return Fail(common.error().message);
    std::vector<std::string> argv = std::move(common).value();
    // CommonArguments named the plain language. The "-header" form is what makes clang write a
    // precompiled header instead of an object.
    for (size_t i = 0; i + 1 < argv.size(); ++i)
      if (argv[i] == "-x") argv[i + 1] = cplusplus ? "c++-header" : "c-header";
    argv.insert(argv.end(), {"-MD", "-MF", deps.host(), "-o", made.host(), clangHeader});
    host_.File(header, 0);
    int rc = RunClang(argv, paths, nullptr);
    if (rc == -2) {
      // Whatever stood under this name is removed, so a later -H does not start from a header left
      // by an earlier run.
      DeleteFileA(pchHere.c_str());
      return 3;
    }
    if (rc == -1) return 2;
    // Done before the exit code is looked at, so the headers read are reported for a failed
    // compile too.
    ReportHeaders(deps, paths, clangHeader);
    auto bytes = rc == 0 ? ReadWholeFile(made.windows()) : pf::Result<std::string>(pf::MakeError(""));
    if (rc != 0 || !bytes) {
      DeleteFileA(pchHere.c_str());
      if (rc == 0) return Fail("The compiler wrote no precompiled header for " + header);
      return 1;
    }
    if (auto w = WriteWholeFile(pchHere, std::vector<std::uint8_t>(bytes->begin(), bytes->end())); !w)
      return Fail(w.error().message);
    // Without both names there is no separate object to make, and the work ends with the
    // precompiled header.
    if (inv_.pchFile.empty() || inv_.output.empty()) return 0;
    return CompileTo(header, cplusplus, inv_.output, true);
  }

  // The precompiled header a source may start from (-H): the header its first line includes, as
  // "<name>.SYM" in the -HD folder (else the current one), when the compiler made it and it is not
  // older than the header. Empty when there is none: the source is compiled from the text.
  std::string PrecompiledHeaderFor(const std::string& source, bool cplusplus, PathMap& paths) {
    // Each check that fails answers an empty name, so a precompiled header that is missing or does
    // not fit costs time but does not fail the compile. For "src\main.cpp" starting with
    // "stdafx.h" and no -HD, the files compared are ".\stdafx.SYM" and "src\stdafx.h".
    if (!inv_.pchUse || !cplusplus) return std::string();
    std::string here = host_.Translate(source, 0);
    auto text = here.empty() ? pf::Result<std::string>(pf::MakeError("")) : ReadWholeFile(here);
    if (!text) return std::string();
    std::string included = FirstInclude(*text);
    if (included.empty()) return std::string();
    std::string folder = inv_.pchFolder.empty() ? std::string(".") : inv_.pchFolder;
    if (folder.back() != '\\' && folder.back() != '/' && folder.back() != ':') folder += '\\';
    std::string pch = folder + BaseName(WithoutExtension(included)) + ".SYM";
    std::string pchHere = host_.Translate(pch, 0);
    // For a source without a folder find_last_of gives npos, and npos + 1 is 0, so the folder is
    // empty. The header is looked for beside the source only, not in the include folders.
    std::string sourceFolder = source.substr(0, source.find_last_of("\\/:") + 1);
    std::string headerHere = host_.Translate(sourceFolder + included, 0);
    if (pchHere.empty() || headerHere.empty()) return std::string();
    WIN32_FILE_ATTRIBUTE_DATA p = {}, h = {};
    if (!GetFileAttributesExA(pchHere.c_str(), GetFileExInfoStandard, &p) ||
        !GetFileAttributesExA(headerHere.c_str(), GetFileExInfoStandard, &h))
      return std::string();
    // Equal times are accepted; only a precompiled header older than its header is refused.
    if (CompareFileTime(&p.ftLastWriteTime, &h.ftLastWriteTime) < 0) return std::string();
    auto head = ReadWholeFile(pchHere);
    // The name alone does not show that this compiler made the file. clang would stop with an
    // error on one it cannot read, so it is passed on only with this mark at its start.
    if (!head || head->compare(0, 4, "CPCH") != 0) return std::string();
    return paths.ForClang(pch, 0, false);
  }

  void ReportHeaders(const TempFile& deps, PathMap& paths, const std::string& clangSource) {
    if (auto d = ReadWholeFile(deps.windows())) {
      for (const std::string& header : ReadDependencies(*d)) {
        // The source is in clang's list too, but the caller has already reported it. It is
        // recognised by the exact form in which clang was given it.
        if (header == clangSource || IsCompilersOwnHeader(header)) continue;
        // The 1 marks an included header; sources are reported with 0.
        host_.File(paths.ToUser(header), 1);
      }
    }
  }

  // One source (or a precompiled header's own text) compiled into an OMF object.
  int CompileTo(const std::string& source, bool cplusplus, const std::string& object, bool header) {
    PathMap paths(host_, folder_.host);
    std::string clangSource = paths.ForClang(source, 0, false);
    if (clangSource.empty()) return Fail("Cannot reach " + source);
    std::string objectHere = host_.Translate(object, 1);
    if (objectHere.empty()) return Fail("Cannot reach " + object);

    // Both files are removed when this method returns, by whichever path.
    TempFile coff(setup_.tempFolder, "qnc"), deps(setup_.tempFolder, "qnd");
    if (!coff.ok() || !deps.ok()) return Fail("No temporary file can be made in " + setup_.tempFolder, 2);
    auto common = CommonArguments(paths, cplusplus);
    if (!common) return Fail(common.error().message);
    std::vector<std::string> argv = std::move(common).value();
    if (header) argv.push_back("-Wno-pragma-once-outside-header");
    // A header compiled for its own object is compiled from its text.
    if (std::string pch = header ? std::string() : PrecompiledHeaderFor(source, cplusplus, paths); !pch.empty())
      argv.insert(argv.end(), {"-include-pch", pch});
    argv.insert(argv.end(), {"-MD", "-MF", deps.host(), "-o", coff.host(), clangSource});

    // For a header PrecompileOne has already reported the file and what it includes, so both
    // reports are left out here.
    if (!header) host_.File(source, 0);
    int rc = RunClang(argv, paths, nullptr);
    if (rc == -2) {
      DeleteFileA(objectHere.c_str());
      return 3;
    }
    if (rc == -1) return 2;
    if (!header) ReportHeaders(deps, paths, clangSource);
    if (rc != 0) {
      // No stale object of an earlier compile stays behind a failed one.
      DeleteFileA(objectHere.c_str());
      return 1;
    }
    auto bytes = ReadWholeFile(coff.windows());
    if (!bytes) return Fail("The compiler wrote no object for " + source);
    std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    // The source's name goes in without its folder.
    auto omf = omfconv::CoffToOmf(span, BaseName(source));
    if (!omf) {
      DeleteFileA(objectHere.c_str());
      return Fail("The object of " + source + " cannot be converted: " + omf.error().message);
    }
    // If the write fails, WriteWholeFile removes the partial object itself.
    if (auto w = WriteWholeFile(objectHere, *omf); !w) return Fail(w.error().message);
    return 0;
  }

  // Extensions are not refused here: a name that is not a C++ one is preprocessed as C unless -cpp
  // is given.
  int PreprocessOne(const std::string& source) {
    std::string ext = Extension(source);
    bool cplusplus = inv_.cplusplus || IsCppSource(ext);
    PathMap paths(host_, folder_.host);
    std::string clangSource = paths.ForClang(source, 0, false);
    if (clangSource.empty()) return Fail("Cannot reach " + source);
    auto common = CommonArguments(paths, cplusplus);
    if (!common) return Fail(common.error().message);
    std::vector<std::string> argv = std::move(common).value();
    TempFile text(setup_.tempFolder, "qnp");
    if (!text.ok()) return Fail("No temporary file can be made in " + setup_.tempFolder, 2);
    argv.insert(argv.end(), {"-o", text.host(), clangSource});
    host_.File(source, 0);
    int rc = RunClang(argv, paths, nullptr);
    // There is nothing to delete, because the named output is written only after clang has
    // succeeded.
    if (rc == -2) return 3;
    if (rc == -1) return 2;
    if (rc != 0) return 1;
    auto out = ReadWholeFile(text.windows());
    if (!out) return Fail("The compiler wrote no text for " + source);
    // Without -o the text goes to the host in one piece.
    if (inv_.output.empty()) {
      host_.Output(*out);
      return 0;
    }
    std::string target = host_.Translate(inv_.output, 1);
    if (target.empty()) return Fail("Cannot reach " + inv_.output);
    std::vector<std::uint8_t> bytes(out->begin(), out->end());
    if (auto w = WriteWholeFile(target, bytes); !w) return Fail(w.error().message);
    return 0;
  }

  ToolKind kind_;
  const Setup& setup_;
  Host& host_;
  Invocation inv_;
  Folder folder_;
};

// Puts the words of a response file exactly where its name stood, so the order of switches is
// kept: with "b c" in the file r, "a @r d" becomes a, b, c, d. A lone "@" is an ordinary argument.
// On an error out may already hold part of the words.
pf::Status ExpandInto(const std::vector<std::string>& args, Host& host, int depth, std::vector<std::string>& out) {
  for (const std::string& arg : args) {
    if (arg.size() < 2 || arg[0] != '@') {
      out.push_back(arg);
      continue;
    }
    std::string name = arg.substr(1);
    // Tested before the file is opened, so a file that names itself ends in this message.
    if (depth >= kMaxResponseDepth) return pf::MakeError("Response files nested too deeply at " + name);
    std::string here = host.Translate(name, 0);
    auto text = here.empty() ? pf::Result<std::string>(pf::MakeError("")) : ReadWholeFile(here);
    if (!text) return pf::MakeError("Cannot open response file " + name);
    PF_TRY(ExpandInto(SplitWords(*text), host, depth + 1, out));
  }
  return pf::Ok();
}

}  // namespace

pf::Result<std::vector<std::string>> ExpandResponseFiles(const std::vector<std::string>& args, Host& host) {
  std::vector<std::string> out;
  PF_TRY(ExpandInto(args, host, 0, out));
  return out;
}

pf::Result<std::string> FindClang(std::string_view configured) {
  // A plain name is looked for in the host's PATH; a name with a slash must be a full host path
  // and is not searched for.
  std::string name(configured.empty() ? std::string_view("clang-14") : configured);
  namespace fs = std::filesystem;
  // A regular file its owner may execute. The error codes make a missing or unreadable path count
  // as not runnable instead of throwing.
  auto runnable = [](const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && (fs::status(p, ec).permissions() & fs::perms::owner_exec) != fs::perms::none;
  };
  if (name.find('/') != std::string::npos) {
    if (name[0] != '/') return pf::MakeError("The compiler setting " + name + " is not a full host path");
    if (!runnable(name)) return pf::MakeError("The compiler " + name + " is not installed");
    return name;
  }
  // Host program folders only: the current folder of a build never picks the compiler.
  const char* path = std::getenv("PATH");
  std::string list = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    // Empty and relative entries are passed over: of ":tools:/usr/bin" only "/usr/bin" is
    // searched.
    if (!dir.empty() && dir[0] == '/') {
      fs::path candidate = fs::path(dir) / name;
      if (runnable(candidate)) return candidate.string();
    }
    start = end + 1;
  }
  return pf::MakeError("The compiler " + name + " is not installed (looked for in " + list + ")");
}

namespace {

std::string Variable(const char* name) {
  // The first call answers the size with the closing null, the second the length without it: for
  // "abc" 4 and then 3. The resize drops the extra character. An unset variable gives an empty
  // string.
  DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
  if (n == 0) return std::string();
  std::string value(n, '\0');
  n = GetEnvironmentVariableA(name, value.data(), n);
  value.resize(n);
  return value;
}

}  // namespace

pf::Result<Setup> DefaultSetup(const std::string& programsFolder) {
  Setup setup;
  char value[MAX_PATH * 2] = {};
  // The INI setting wins over the environment variable, and with neither FindClang uses its
  // default name. As the file is named without a folder, Windows looks for it in its own folder.
  GetPrivateProfileStringA("Compiler", "Clang", "", value, sizeof value, "runhouse.INI");
  std::string configured = value;
  if (configured.empty()) configured = Variable("RUNHOUSE_CLANG");
  auto clang = FindClang(configured);
  if (!clang) return std::move(clang).error();
  setup.clang = *clang;
  // The full name takes the ".." out, which makes it fit to be shown in messages; if that fails,
  // the unresolved form is used.
  std::string runtime = FullWindowsName(programsFolder + "\\..\\crt32\\include");
  setup.runtimeInclude = runtime.empty() ? programsFolder + "\\..\\crt32\\include" : runtime;
  setup.includeVariable = Variable("INCLUDE");
  // On a build server, the job's folder as the client names it.
  setup.compileFolder = Variable("FARMHOST_JOB_DIRECTORY");
  char temp[MAX_PATH];
  DWORD t = GetTempPathA(sizeof temp, temp);
  // A result of 0 is a failure and one not below the buffer's size means it was too small; both
  // fall back to the current folder.
  setup.tempFolder = t > 0 && t < sizeof temp ? std::string(temp, t) : std::string(".");
  return setup;
}

// Each call makes a new Run, so nothing is carried from one command to the next.
int RunTool(ToolKind kind, const std::vector<std::string>& args, const Setup& setup, Host& host) {
  return Run(kind, setup, host).Go(args);
}

}  // namespace cctools
