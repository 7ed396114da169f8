// The link run: inputs converted, lld-link and cvgen run, their messages reported.
#include "linker.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

#include "omfconv.h"
#include "pefile.h"
#include "pf/cmdline.h"
#include "pf/crt.h"

namespace bindtool {

const char* const kDefaultLibraries[] = {"QNCRT.LIB", "KERNEL32.LIB", nullptr};

namespace {

std::string UpperName(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string BaseName(const std::string& path) {
  size_t sep = path.find_last_of("\\/:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string Stem(const std::string& path) {
  std::string base = BaseName(path);
  size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

bool SameName(const std::string& a, const std::string& b) { return UpperName(BaseName(a)) == UpperName(BaseName(b)); }

bool Exists(const std::string& win) {
  DWORD a = GetFileAttributesA(win.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string HostPath(const std::string& win) {
  char buffer[4096];
  size_t n = pf_host_path(win.c_str(), buffer, sizeof buffer);
  return n ? std::string(buffer, n) : win;
}

pf::Result<omfconv::Bytes> ReadFile(const std::string& win) {
  FILE* f = pf_fopen(win.c_str(), "rb");
  if (!f) return pf::MakeError("cannot open the file: " + std::string(std::strerror(errno)), 1);
  omfconv::Bytes bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return pf::MakeError("cannot read the file", 1);
  return bytes;
}

bool WriteFile(const std::string& win, const omfconv::Bytes& bytes) {
  FILE* f = pf_fopen(win.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A folder of the run's own for converted files, removed with what was put in it.
class WorkFolder {
 public:
  ~WorkFolder() {
    for (const std::string& f : files_) DeleteFileA(f.c_str());
    if (!path_.empty()) RemoveDirectoryA(path_.c_str());
  }
  bool Make(const std::string& under) {
    std::string base = under;
    if (base.empty()) {
      char tmp[MAX_PATH];
      DWORD n = GetTempPathA(sizeof tmp, tmp);
      if (n == 0 || n >= sizeof tmp) return false;
      base = tmp;
    }
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    for (unsigned k = 0; k < 1000; ++k) {
      std::string candidate = base + "bindtool-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(GetTickCount() % 100000) + "-" + std::to_string(k);
      if (CreateDirectoryA(candidate.c_str(), nullptr)) {
        path_ = candidate;
        return true;
      }
    }
    return false;
  }
  // A new file name in the folder (its Windows path), removed at the end.
  std::string File(const std::string& wanted) {
    std::string stem = Stem(wanted);
    std::string name = path_ + "\\" + BaseName(wanted);
    for (int k = 2; std::find(files_.begin(), files_.end(), name) != files_.end(); ++k)
      name = path_ + "\\" + stem + "-" + std::to_string(k) + BaseName(wanted).substr(stem.size());
    files_.push_back(name);
    return name;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

struct ProcessRun {
  bool started = false;
  bool cancelled = false;
  DWORD exitCode = 0;
  std::string output;
};

// Runs a host program with an argument vector (joined so that the layer splits it back exactly),
// a clean environment and its standard output and error on one pipe.
ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& args, LinkHost& host) {
  ProcessRun run;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return run;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = w;
  si.hStdError = w;
  PROCESS_INFORMATION pi = {};
  std::vector<std::string> argv = args;
  argv.insert(argv.begin(), program);
  std::string line = pf::JoinCommandLine(argv);
  // The messages in the host's own language, which the translation below reads.
  static const char kEnvironment[] = "LC_ALL=C\0LANG=C\0";
  bool named = program.find_first_of("\\/") != std::string::npos;
  run.started = CreateProcessA(named ? program.c_str() : nullptr, line.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, const_cast<char*>(kEnvironment), nullptr, &si, &pi) != 0;
  CloseHandle(w);
  if (!run.started) {
    CloseHandle(r);
    return run;
  }
  for (;;) {
    DWORD available = 0;
    bool alive = PeekNamedPipe(r, nullptr, 0, nullptr, &available, nullptr) != 0;
    if (alive && available) {
      char buffer[4096];
      DWORD got = 0;
      if (::ReadFile(r, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) && got) {
        run.output.append(buffer, got);
        continue;
      }
    }
    if (host.Cancelled()) {
      TerminateProcess(pi.hProcess, 3);
      WaitForSingleObject(pi.hProcess, INFINITE);
      run.cancelled = true;
      break;
    }
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) {
      // Whatever is still in the pipe.
      char buffer[4096];
      DWORD got = 0;
      while (PeekNamedPipe(r, nullptr, 0, nullptr, &available, nullptr) && available &&
             ::ReadFile(r, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) && got)
        run.output.append(buffer, got);
      break;
    }
  }
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(r);
  return run;
}

// The runtime stands in for the compiler runtimes that objects name as their default libraries.
bool IsCompilerRuntime(const std::string& name) {
  static const char* const kNames[] = {"LIBCMT", "LIBCMTD", "MSVCRT", "MSVCRTD", "OLDNAMES", "LIBCPMT", "LIBCPMTD",
                                       "MSVCPRT", "MSVCPRTD", "LIBUCRT", "LIBUCRTD", "UCRT", "UCRTD", "LIBVCRUNTIME",
                                       "LIBVCRUNTIMED", "VCRUNTIME", "VCRUNTIMED", "QNCRT"};
  std::string stem = UpperName(Stem(name));
  for (const char* n : kNames)
    if (stem == n) return true;
  return false;
}

// The statements of a module-definition file that the host's linker takes. Those of 16-bit and
// segmented images (the environment's own definition files have them) make no difference to a
// 32-bit image and are left out quietly; other statements the host's linker lacks are left out
// and named once each (`dropped`). `subsystem` gets the SUBSYSTEM statement's value.
std::string FilterDefinitions(const std::string& text, std::vector<std::string>& dropped, bool& useful,
                              std::string& subsystem) {
  static const char* const kSixteenBit[] = {"DESCRIPTION", "EXETYPE", "STUB",     "CODE",      "DATA",
                                            "SEGMENTS",    "PROTMODE", "REALMODE", "APPLOADER", "OLD"};
  static const char* const kKept[] = {"NAME", "LIBRARY", "EXPORTS", "HEAPSIZE", "STACKSIZE", "VERSION"};
  static const char* const kKnown[] = {"NAME", "LIBRARY", "EXPORTS", "HEAPSIZE", "STACKSIZE", "VERSION",
                                       "DESCRIPTION", "EXETYPE", "STUB", "CODE", "DATA", "SEGMENTS", "IMPORTS",
                                       "PROTMODE", "REALMODE", "APPLOADER", "OLD", "SUBSYSTEM", "SECTIONS"};
  std::string out;
  bool keep = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == ';') {
      out += line + "\n";
      continue;
    }
    size_t wordEnd = line.find_first_of(" \t\r=", first);
    std::string word = UpperName(line.substr(first, wordEnd == std::string::npos ? std::string::npos : wordEnd - first));
    bool statement = std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return word == k; }) != std::end(kKnown);
    if (statement) {
      keep = std::find_if(std::begin(kKept), std::end(kKept), [&](const char* k) { return word == k; }) != std::end(kKept);
      bool quiet = std::find_if(std::begin(kSixteenBit), std::end(kSixteenBit), [&](const char* k) { return word == k; }) !=
                   std::end(kSixteenBit);
      if (word == "SUBSYSTEM") {
        size_t v = line.find_first_not_of(" \t", wordEnd == std::string::npos ? line.size() : wordEnd);
        subsystem = v == std::string::npos ? "" : UpperName(line.substr(v));
        while (!subsystem.empty() && (subsystem.back() == '\r' || subsystem.back() == ' ')) subsystem.pop_back();
      } else if (!keep && !quiet && std::find(dropped.begin(), dropped.end(), word) == dropped.end()) {
        dropped.push_back(word);
      }
      if (keep && word != "NAME" && word != "LIBRARY") useful = true;
    }
    if (keep && statement && (word == "NAME" || word == "LIBRARY")) {
      // The application type after the name (WINDOWAPI, WINDOWCOMPAT, NOTWINDOWCOMPAT) is the
      // 16-bit linker's; the host's linker takes the name alone.
      for (const char* type : {"NOTWINDOWCOMPAT", "WINDOWCOMPAT", "WINDOWAPI"}) {
        size_t at = UpperName(line).find(type);
        if (at != std::string::npos && at > first) line.erase(at, std::strlen(type));
      }
    }
    if (keep) out += line + "\n";
  }
  return out;
}

}  // namespace

bool IsWindowedSystemLibrary(const std::string& name) {
  static const char* const kNames[] = {"USER32",  "GDI32",    "COMDLG32", "SHELL32",  "ADVAPI32", "COMCTL32", "WINMM",
                                       "OLE32",   "OLEAUT32", "UUID",     "WINSPOOL", "VERSION",  "ODBC32",   "ODBCCP32",
                                       "LIBW",    "COMMDLG",  "SHELL",    "OLE2",     "OLECLI",   "OLESVR",   "OLE2DISP",
                                       "OLE2NLS", "COMPOBJ",  "STORAGE",  "TYPELIB",  "MFCOLEUI", "ODBC"};
  std::string stem = UpperName(Stem(name));
  for (const char* n : kNames)
    if (stem == n) return true;
  return false;
}

MessageSummary TranslateLinkerOutput(const std::string& text, const std::string& output,
                                     const std::vector<std::pair<std::string, std::string>>& names) {
  MessageSummary summary;
  auto rename = [&](std::string s) {
    // The longest host names first, so that a folder never replaces part of a file's name.
    std::vector<std::pair<std::string, std::string>> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first.size() > b.first.size(); });
    for (auto& [from, to] : sorted) {
      if (from.empty()) continue;
      for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    }
    return s;
  };
  struct Message {
    bool error;
    std::string text;
    std::vector<std::string> references;
  };
  std::vector<Message> messages;
  std::vector<std::string> plain;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    size_t e = line.find(": error: "), w = line.find(": warning: ");
    size_t colon = line.find(':');
    if (e != std::string::npos && e == colon) {
      messages.push_back({true, rename(line.substr(e + 9)), {}});
    } else if (w != std::string::npos && w == colon) {
      messages.push_back({false, rename(line.substr(w + 11)), {}});
    } else if (line.rfind(">>> ", 0) == 0 && !messages.empty()) {
      messages.back().references.push_back(rename(line.substr(4)));
    } else if (!messages.empty()) {
      messages.back().text += " " + rename(line);
    } else {
      plain.push_back(rename(line));
    }
  }
  summary.output = plain;
  for (Message& m : messages) {
    std::string file = output, text = m.text;
    const std::string kUndefined = "undefined symbol: ";
    if (text.rfind(kUndefined, 0) == 0) summary.undefined.push_back(text.substr(kUndefined.size()));
    for (const std::string& ref : m.references) {
      const std::string kBy = "referenced by ";
      if (ref.rfind(kBy, 0) != 0) continue;
      // "referenced by FILE:(SYMBOL)" or "referenced by FILE"
      std::string where = ref.substr(kBy.size());
      size_t paren = where.rfind(":(");
      std::string symbol;
      if (paren != std::string::npos && where.back() == ')') {
        symbol = where.substr(paren + 2, where.size() - paren - 3);
        where = where.substr(0, paren);
      }
      if (file == output) {
        file = where;
        if (!symbol.empty()) text += " (referenced by " + symbol + ")";
      }
    }
    if (m.references.size() > 1) text += " and " + std::to_string(m.references.size() - 1) + " more references";
    summary.messages.push_back({m.error, file, text});
    if (m.error) ++summary.errors;
  }
  return summary;
}

int RunLink(const LinkRequest& req, const LinkSettings& settings, LinkHost& host) {
  const std::string out = req.output;
  int errors = 0;
  auto error = [&](const std::string& file, const std::string& text) {
    host.Message({true, file, text});
    ++errors;
  };
  auto warning = [&](const std::string& file, const std::string& text) { host.Message({false, file, text}); };

  for (const std::string& s : req.ignored)
    warning("", "switch " + s + " is ignored: it has no meaning for a 32-bit image");
  std::string entry = UpperName(req.entry);
  if (entry == "WINMAINCRTSTARTUP" || entry == "WWINMAINCRTSTARTUP") {
    error(out, "programs with windows cannot be linked yet: USER32.DLL and GDI32.DLL are not there to run them");
    return 1;
  }

  WorkFolder work;
  if (!work.Make(settings.tempDir)) {
    error(out, "cannot make a folder for the converted objects in the temporary folder");
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> names;  // host name -> the build's name
  std::vector<std::string> objectArgs, libraryArgs, defaultLibs;

  // An input as the host's linker takes it: COFF as it is, OMF converted.
  auto prepare = [&](const std::string& win, bool library) -> std::string {
    auto bytes = ReadFile(win);
    if (!bytes) {
      error(win, bytes.error().message);
      return "";
    }
    omfconv::FileKind kind = omfconv::Classify(*bytes);
    if (!library && (kind == omfconv::FileKind::kCoffObject || kind == omfconv::FileKind::kOmfObject) && !req.noDefaultLibs) {
      auto wanted = omfconv::DefaultLibraries(*bytes, win);
      if (wanted)
        for (auto& l : *wanted) defaultLibs.push_back(l);
    }
    pf::Result<omfconv::Bytes> converted = omfconv::Bytes{};
    std::string ext;
    switch (kind) {
      case omfconv::FileKind::kCoffObject:
      case omfconv::FileKind::kCoffArchive:
      case omfconv::FileKind::kCoffImport:
        names.push_back({HostPath(win), win});
        return HostPath(win);
      case omfconv::FileKind::kOmfObject:
        converted = omfconv::OmfToCoff(*bytes, win);
        ext = ".obj";
        break;
      case omfconv::FileKind::kOmfLibrary:
        converted = omfconv::OmfLibraryToCoffArchive(*bytes, win);
        ext = ".lib";
        break;
      default:
        error(win, library ? "is not a library (neither OMF nor COFF)" : "is not an object file (neither OMF nor COFF)");
        return "";
    }
    if (!converted) {
      // The converter names the file itself.
      std::string m = converted.error().message;
      std::string prefix = win + ": ";
      error(win, m.rfind(prefix, 0) == 0 ? m.substr(prefix.size()) : m);
      return "";
    }
    std::string file = work.File(Stem(win) + ext);
    if (!WriteFile(file, *converted)) {
      error(win, "cannot write its converted form to " + file);
      return "";
    }
    std::string hostFile = HostPath(file);
    names.push_back({hostFile, win});
    return hostFile;
  };

  for (const std::string& o : req.objects) {
    if (!Exists(o)) {
      error(o, "cannot open the object file: it does not exist");
      continue;
    }
    std::string p = prepare(o, false);
    if (!p.empty()) objectArgs.push_back(p);
  }

  // Libraries: as named, then in the library field's folders, the LIB variable's, the runtime's.
  std::vector<std::string> dirs = req.libraryDirs;
  {
    char lib[2048];
    DWORD n = GetEnvironmentVariableA("LIB", lib, sizeof lib);
    if (n > 0 && n < sizeof lib) {
      std::string list(lib, n);
      size_t s = 0;
      while (s <= list.size()) {
        size_t e = list.find(';', s);
        if (e == std::string::npos) e = list.size();
        if (e > s) dirs.push_back(list.substr(s, e - s));
        s = e + 1;
      }
    }
  }
  for (auto& d : settings.libraryDirs) dirs.push_back(d);
  auto find = [&](const std::string& name) -> std::string {
    if (Exists(name)) return name;
    if (name.find_first_of("\\/:") != std::string::npos) return "";
    for (std::string d : dirs) {
      if (d.back() != '\\' && d.back() != '/') d += '\\';
      if (Exists(d + name)) return d + name;
    }
    return "";
  };
  auto looked = [&]() {
    std::string text;
    for (auto& d : dirs) text += (text.empty() ? "" : "; ") + d;
    return text.empty() ? std::string("the current folder only") : "the current folder; " + text;
  };
  std::vector<std::string> linked, missingWindowed;
  auto addLibrary = [&](const std::string& name, bool fromObject) {
    for (auto& l : linked)
      if (SameName(l, name)) return;
    linked.push_back(name);
    std::string path = find(name);
    if (path.empty()) {
      if (IsWindowedSystemLibrary(name)) {
        missingWindowed.push_back(UpperName(BaseName(name)));
      } else if (fromObject) {
        if (!IsCompilerRuntime(name)) warning(name, "default library not found (looked in " + looked() + ")");
      } else if (IsCompilerRuntime(name) || SameName(name, "KERNEL32.LIB")) {
        error(name, "the runtime's library is not installed (looked in " + looked() + ")");
      } else {
        error(name, "cannot find the library (looked in " + looked() + ")");
      }
      return;
    }
    std::string p = prepare(path, true);
    if (!p.empty()) libraryArgs.push_back(p);
  };
  for (const std::string& l : req.libraries) addLibrary(l, false);
  if (!req.noDefaultLibs) {
    for (const char* const* d = kDefaultLibraries; *d; ++d) addLibrary(*d, false);
    for (const std::string& l : defaultLibs) {
      std::string name = l.find('.') == std::string::npos ? l + ".lib" : l;
      if (!IsCompilerRuntime(name)) addLibrary(name, true);
    }
  }

  std::vector<std::string> resources;
  for (const std::string& r : req.resources) {
    if (!Exists(r)) error(r, "cannot open the compiled resource file");
    else resources.push_back(HostPath(r));
  }
  std::string defArg;
  if (!req.defFile.empty() && Exists(req.defFile)) {
    auto text = ReadFile(req.defFile);
    if (!text) {
      error(req.defFile, text.error().message);
    } else {
      std::vector<std::string> dropped;
      bool useful = false;
      std::string subsystem;
      std::string filtered = FilterDefinitions(std::string(text->begin(), text->end()), dropped, useful, subsystem);
      for (auto& d : dropped) warning(req.defFile, "statement " + d + " is ignored: the host's linker has no such statement");
      if (subsystem.rfind("WINDOWS", 0) == 0)
        error(req.defFile, "programs with windows cannot be linked yet: USER32.DLL and GDI32.DLL are not there to run them");
      else if (!subsystem.empty() && subsystem.rfind("CONSOLE", 0) != 0)
        warning(req.defFile, "SUBSYSTEM " + subsystem + " is ignored: the programs built are console programs");
      if (useful) {
        std::string file = work.File(Stem(req.defFile) + ".def");
        if (!WriteFile(file, omfconv::Bytes(filtered.begin(), filtered.end()))) error(req.defFile, "cannot copy it to " + file);
        else defArg = "/def:" + HostPath(file);
      }
    }
  }
  if (errors) return 1;

  // /Brepro: the same inputs give the same image (no link time in it), whichever road built it.
  std::vector<std::string> args = {"/nologo", "/Brepro", "/machine:x86", "/nodefaultlib", "/safeseh:no",
                                   "/out:" + HostPath(out)};
  names.push_back({HostPath(out), out});
  if (req.dll) args.push_back("/dll");
  else args.push_back("/subsystem:console");
  if (req.debug) args.push_back("/debug:dwarf");
  if (!req.entry.empty()) args.push_back("/entry:" + req.entry);
  if (!req.base.empty()) args.push_back("/base:" + req.base);
  if (!req.version.empty()) args.push_back("/version:" + req.version);
  if (!req.align.empty()) args.push_back("/filealign:" + req.align);
  if (!req.stack.empty()) args.push_back("/stack:" + req.stack);
  if (req.packFunctions == 1) args.push_back("/opt:ref");
  if (req.packFunctions == 0) args.push_back("/opt:noref");
  if (!req.implib.empty()) args.push_back("/implib:" + HostPath(req.implib));
  std::string map = req.map;
  if (map.empty() && req.mapFile) map = out.substr(0, out.size() - BaseName(out).size()) + Stem(out) + ".MAP";
  if (!map.empty()) args.push_back("/map:" + HostPath(map));
  if (!defArg.empty()) args.push_back(defArg);
  for (auto& a : objectArgs) args.push_back(a);
  for (auto& a : libraryArgs) args.push_back(a);
  for (auto& a : resources) args.push_back(a);
  {
    char cwd[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n > 0 && n < sizeof cwd) names.push_back({HostPath(std::string(cwd, n)) + "/", ""});
  }

  DeleteFileA(out.c_str());  // a failed link leaves no image of an earlier one
  ProcessRun lld = RunProgram(settings.lldLink, args, host);
  if (!lld.started) {
    error(out, "cannot run the linker " + settings.lldLink + " (is lld installed? the setting LldLink names it)");
    return 1;
  }
  if (lld.cancelled) {
    DeleteFileA(out.c_str());
    error(out, "the link was cancelled");
    return 3;
  }
  MessageSummary summary = TranslateLinkerOutput(lld.output, out, names);
  for (auto& l : summary.output) host.Output(l);
  for (auto& m : summary.messages) host.Message(m);
  if (lld.exitCode != 0 || summary.errors) {
    if (!summary.undefined.empty()) {
      size_t n = summary.undefined.size();
      error(out, std::to_string(n) + (n == 1 ? " symbol is" : " symbols are") +
                     " in no object and no library, the runtime's among them");
      // Only a missing function of a system library can be the window system's: an import or a
      // stdcall name; a program's own function that is nowhere gets no such note.
      bool systemCall = false;
      for (const std::string& u : summary.undefined)
        if (u.rfind("__declspec(dllimport) ", 0) == 0 || u.rfind("__imp_", 0) == 0 ||
            u.substr(0, u.find(' ')).find('@') != std::string::npos)
          systemCall = true;
      if (!missingWindowed.empty() && systemCall) {
        std::string libs;
        for (auto& m : missingWindowed) libs += (libs.empty() ? "" : ", ") + m;
        error(out, libs + " of the window system are not installed: programs with windows cannot run here yet");
      }
    }
    if (!summary.errors) error(out, "the linker failed with exit code " + std::to_string(lld.exitCode));
    DeleteFileA(out.c_str());
    return 1;
  }
  if (req.debug) {
    // Objects compiled without debug information (a release compile linked with the debug switch)
    // give an image without any: there is nothing to convert, and the image is good.
    cvtool::PeFile image;
    if (image.load(HostPath(out)).ok() && !image.section(".debug_info")) {
      warning(out, "no object carries debug information: the image has none");
      return 0;
    }
    // Every debug image carries CodeView NB09 for the debugger, converted from its DWARF.
    ProcessRun cv = RunProgram(settings.cvgen, {HostPath(out)}, host);
    if (!cv.started || cv.cancelled || cv.exitCode != 0) {
      std::string why = !cv.started ? "cannot run " + settings.cvgen : cv.cancelled ? "cancelled" : cv.output;
      while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
      error(out, "the CodeView conversion failed: " + why);
      DeleteFileA(out.c_str());
      return cv.cancelled ? 3 : 1;
    }
  }
  return 0;
}

}  // namespace bindtool
