// The reader of Borland IDE makefiles: logical lines, the configuration files written inline
// (BccW16.cfg, BccW32.cfg, BccDos.cfg), macros, the node tree of rules with their command texts,
// one project per target filled from the node macros, sources as members, per-file records from
// the switches of one object; a makefile of a single target fills the user's project itself.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "bctables.h"
#include "fileopts.h"
#include "svcnames.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace bcreader {

// Turns a Borland IDE makefile into projects in two readings and a walk. PrePass collects the
// configuration texts, MainPass the macros and rules, and Tree then follows the dependencies from
// the first rule down. Import recurses through them, opening a project for a target, giving it
// options and adding sources to whichever project is open. The walk shares `current`, the path of
// the project being filled, `platform`, and `lineNo`, which goes into the messages.
constexpr int kTreeDepth = 64;
constexpr std::size_t kLineStep = 100, kCommandStep = 4000;

// Extension kinds: 1 none, 2 exe, 3 scr, 4 dll, 5 lib, 6 obj, 7 res, 8 cpp, 9 cxx, 10 c, 11 rc,
// 12 h, 13 hxx, 14 rh, 15 hlp, 16 cfg, 17 def, 18 any other.
int KindOf(const std::string& name) {
  static const char* const kExt[] = {"exe", "scr", "dll", "lib", "obj", "res", "cpp", "cxx", "c", "rc", "h", "hxx", "rh", "hlp", "cfg", "def"};
  std::size_t dot = name.find_last_of('.');
  // A backslash after the last dot means the dot belongs to a directory: "..\src\makefile" has
  // kind 1, no extension.
  if (dot == std::string::npos || name.find('\\', dot) != std::string::npos) return 1;
  std::string ext = name.substr(dot + 1);
  // The order of the table fixes the numbers: "dll" at index 2 gives 4. IsTarget and TypeFor count
  // on exe, scr, dll and lib being 2 to 5.
  for (int i = 0; i < 16; ++i)
    if (_stricmp(ext.c_str(), kExt[i]) == 0) return i + 2;
  return 18;
}
bool IsTarget(int kind) { return kind >= 2 && kind <= 5; }

// `\` b, `.` d, `:` c, `/` s; 266 characters at most.
std::string Encode(const std::string& node) {
  // The result completes macro names: "src\main.obj" becomes "srcbmaindobj", so its compiler macro
  // is CEAT_srcbmaindobj.
  std::string out;
  for (char c : node) {
    if (out.size() >= 266) break;
    out += c == '\\' ? 'b' : c == '.' ? 'd' : c == ':' ? 'c' : c == '/' ? 's' : c;
  }
  return out;
}

std::string Lower(std::string s) {
  // The cast keeps characters above 127 from reaching tolower as negative values, for which it is
  // undefined.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Dependency {
  std::string name;
  int kind;
};

// One rule of the makefile. Import holds references to nodes across its recursion, which works
// because the vector no longer grows once MainPass is done. `project` stays empty unless the node
// got a project of its own.
struct Node {
  std::string name;
  int kind = 1;
  std::vector<Dependency> dependencies;
  std::string commands;
  std::string project;
  int partner = -1;  // the .dll node a .lib node only wraps
  bool importLibrary = false;
  bool imported = false;
  int line = 0;  // of its rule
};

struct Macro {
  std::string name, value;
  int kind;
};

// Holds the state of one import and is also the host that bclink::Read is given, through which
// macros, messages and libraries are reached.
struct Importer : bclink::Host {
  std::string fileName = "makefile";
  FILE* in = nullptr;
  std::vector<Macro> macros;
  std::unordered_map<std::string, std::size_t> macroIndex;
  std::vector<Node> nodes;
  std::unordered_map<std::string, std::size_t> nodeIndex;  // lowered names
  // Indexed by platform: 0 for BccW16.cfg, 1 for BccW32.cfg, 2 for BccDos.cfg. The rows of TypeFor
  // use the same order.
  std::string config[3];
  int platform = 1;
  int helpKind = 0;
  int single = -1;  // the node of the only target below the top node
  // When false, the tree, the members and the target types are still imported, but no switches are
  // read, neither for targets nor for single files.
  bool full = false;
  int lineNo = 0;
  bool atEof = false;
  bool failed = false;
  bool havePending = false;
  std::string pending;
  std::string projectPath, makefilePath;
  int targets = 0;
  std::string current;
  std::unordered_map<int, int> importLibraries;  // DLL node -> its import library's node

  void Report(int kind, const std::string& text) override { rimp::Message(kind, fileName.c_str(), lineNo, "%s", text.c_str()); }
  void Error(const std::string& text) { Report(2, text); }
  bool ExpandText(const std::string& text, std::string& out) override { return Expand(text, out, bclink::kDepth); }
  bool AddLibrary(const std::string& name) override { return ADDPROJECTFILE(name.c_str()) != 0; }
  const std::string* MacroValue(const std::string& name) override {
    // The pointer leads into the macros vector, so it holds only until Define adds another macro.
    auto it = macroIndex.find(name);
    return it == macroIndex.end() ? nullptr : &macros[it->second].value;
  }

  // $(NAME) references replaced by their values (unknown ones by nothing).
  bool Expand(const std::string& text, std::string& out, int depth) {
    // The limit ends a macro that refers to itself, such as A=$(A), with an error instead of
    // endless recursion.
    if (depth <= 0) {
      Error("Macros nested too deeply. The limit is " + std::to_string(bclink::kDepth) + ".");
      return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '(') {
        // Text is appended to `out`, never cleared, because nested calls write to the same string.
        // With A=b$(C) and no C, "$(A)x" gives "bx"; a "$(" without its closing bracket is copied
        // as it stands.
        std::size_t close = text.find(')', i + 2);
        if (close != std::string::npos) {
          if (const std::string* v = MacroValue(text.substr(i + 2, close - i - 2)))
            if (!Expand(*v, out, depth - 1)) return false;
          i = close;
          continue;
        }
      }
      out += text[i];
    }
    return true;
  }

  // One logical line; false at the end of the file with nothing read.
  bool ReadLine(std::string& out) {
    // The line put back comes before the test of atEof: the last line of the file may have been
    // unread after the end was already met.
    if (havePending) {
      out.swap(pending);
      havePending = false;
      return true;
    }
    out.clear();
    for (;;) {
      if (atEof) return false;
      bool commentOnly = false, cont = true, any = false;
      while (cont) {
        cont = false;
        int c;
        while ((c = std::fgetc(in)) != EOF) {
          any = true;
          if (c == '\r') continue;
          if (c == '\n') break;
          // A '#' after '!' or '\' is a plain character that replaces the mark, so "a\#b" reads as
          // "a#b". Otherwise a comment starts, and the blanks before it go too.
          if (c == '#') {
            if (!out.empty() && (out.back() == '!' || out.back() == '\\')) {
              out.back() = '#';
              continue;
            }
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
            if (out.empty()) commentOnly = true;
            // Leaves `c` at the newline or the end of the file, so the tests below still count the
            // line.
            while ((c = std::fgetc(in)) != EOF && c != '\n') {}
            break;
          }
          if (out.capacity() == out.size()) out.reserve(out.size() + kLineStep);
          out += static_cast<char>(c);
        }
        if (c == EOF) atEof = true;
        if (c == '\n') ++lineNo;
        // The mark at the line end becomes one blank and the next line's leading blanks are
        // dropped: "a\" followed by "   b" reads as "ab" with a single blank between the letters.
        if (c == '\n' && !out.empty() && (out.back() == '!' || out.back() == '\\')) {
          out.back() = ' ';
          int d;
          while ((d = std::fgetc(in)) == ' ' || d == '\t') {}
          if (d != EOF) std::ungetc(d, in);
          cont = true;
          commentOnly = false;
        }
      }
      // A line with nothing but a comment is passed over, not returned as empty, since Commands
      // would take an empty line as the end of the rule's commands.
      if (commentOnly && out.empty()) continue;
      // A last line without a newline is still returned; the call after it then finds atEof set
      // and gives false.
      if (!any && atEof && out.empty()) return false;
      return true;
    }
  }
  void Unread(const std::string& line) {
    // There is room for one line only, so it must be read again before another is put back.
    pending = line;
    havePending = true;
  }

  static std::string FirstWord(const std::string& line, std::string& after) {
    const char* b = line.c_str();
    const char* e = rimp::FindWordEnd(b);
    after = rimp::SkipBlanks(e);
    return std::string(b, e);
  }

  // The command lines after a rule (lines that begin with a blank), an inline file running to
  // the line that holds its delimiter again.
  bool Commands(std::string* text) {
    std::string l;
    char delimiter = 0;
    while (ReadLine(l)) {
      // Inside an inline file even empty lines and lines without a leading blank belong to the
      // commands. Outside one, such a line ends them and is put back for the caller.
      if (!delimiter && (l.empty() || (l[0] != ' ' && l[0] != '\t'))) {
        Unread(l);
        return true;
      }
      if (text) {
        if (text->capacity() < text->size() + l.size() + 1) text->reserve(text->size() + l.size() + kCommandStep);
        if (!text->empty()) *text += '\n';
        *text += l;
      }
      // The closing test comes before a new delimiter is looked for, so the line that opens the
      // inline file cannot also close it.
      if (delimiter) {
        if (l.find(delimiter) != std::string::npos) delimiter = 0;
      } else {
        std::size_t amp = l.find("&&");
        // The character right after "&&" is the delimiter: "@&&|" opens a text that runs to the
        // next line containing '|'.
        if (amp != std::string::npos && amp + 2 < l.size()) delimiter = l[amp + 2];
      }
    }
    return true;
  }

  bool PrePass() {
    std::string l, after;
    while (ReadLine(l)) {
      if (l.empty() || l[0] == ' ' || l[0] == '\t' || l[0] == '.') continue;
      std::string word = FirstWord(l, after);
      if (!after.empty() && after[0] == '!') { Error("Unexpected characted '!'"); return false; }
      if (after.empty() || after[0] != ':' || KindOf(word) != 16) continue;
      int p = _stricmp(word.c_str(), "BccW16.cfg") == 0 ? 0 : _stricmp(word.c_str(), "BccW32.cfg") == 0 ? 1 : _stricmp(word.c_str(), "BccDos.cfg") == 0 ? 2 : -1;
      if (p < 0) continue;
      std::string copy, text;
      // The first line after the rule, its command, is dropped; the text starts on the second.
      if (!ReadLine(copy) || !ReadLine(l)) { Error("Unexpected end of file."); return false; }
      for (;;) {
        // The lines up to an empty one or one that begins with '|' are joined by blanks: "-WE" and
        // "-H" become "-WE -H". Reaching the end of the file first is an error.
        if (l.empty() || l[0] == '|') break;
        if (!text.empty()) text += ' ';
        text += l;
        if (!ReadLine(l)) { Error("Unexpected end of file."); return false; }
      }
      config[p] = text;
    }
    return !failed;
  }

  // False when the macro's text cannot be kept.
  bool Define(const std::string& name, const std::string& value) try {
    std::string v = value;
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    std::size_t d = name.find_last_of('d');
    int kind = d == std::string::npos ? 1 : KindOf("x." + name.substr(d + 1));
    // A second definition replaces the value of the first. The value is kept unexpanded, so it may
    // refer to macros defined further down.
    auto it = macroIndex.find(name);
    if (it != macroIndex.end()) {
      macros[it->second].value = v;
      macros[it->second].kind = kind;
    } else {
      macroIndex.emplace(name, macros.size());
      macros.push_back(Macro{name, v, kind});
    }
    return true;
  } catch (const std::bad_alloc&) {
    Error("Out of memory");
    return false;
  }

  bool Rule(const std::string& target, const std::string& rest) {
    // Configuration files were read by PrePass, and of several rules for one target the first
    // counts. The commands must still be consumed: inline text without leading blanks would
    // otherwise be read as macros or rules.
    bool skip = KindOf(target) == 16 || nodeIndex.count(Lower(target)) != 0;
    if (skip) return Commands(nullptr);
    Node n;
    n.name = target;
    n.kind = KindOf(target);
    n.line = lineNo;
    std::string deps;
    // Dependencies are expanded at once, so they see only macros defined above the rule. The
    // commands stay unexpanded because Platform and FileSwitches search them for literal texts
    // such as "$(TLIB)" and "$@".
    if (!Expand(rest, deps, bclink::kDepth)) return false;
    const char* p = rimp::SkipBlanks(deps.c_str());
    while (*p) {
      const char* e = p;
      while (*e && *e != ' ' && *e != '\t') ++e;
      std::string d(p, e);
      n.dependencies.push_back(Dependency{d, KindOf(d)});
      p = rimp::SkipBlanks(e);
    }
    if (!Commands(&n.commands)) return false;
    // The size before the push is the new node's index. Lowered keys make Find ignore case.
    nodeIndex.emplace(Lower(target), nodes.size());
    nodes.push_back(std::move(n));
    return true;
  }

  bool MainPass() {
    std::string l, after;
    while (ReadLine(l)) {
      // Lines with a leading blank or dot are skipped here; the commands of a rule have already
      // been taken by Rule. A word followed by anything but '=', ':', a dot or nothing stops the
      // import.
      if (l.empty() || l[0] == ' ' || l[0] == '\t' || l[0] == '.') continue;
      std::string word = FirstWord(l, after);
      if (!after.empty() && after[0] == '=') {
        if (!Define(word, rimp::SkipBlanks(after.c_str() + 1))) return false;
      } else if (!after.empty() && after[0] == ':') {
        if (!Rule(word, after.substr(1))) return false;
      } else if (!after.empty() && after[0] != '.') {
        Error("Unrecognized target \"" + word + "\".");
        return false;
      }
    }
    return !failed;
  }

  int Find(const std::string& name) const {
    auto it = nodeIndex.find(Lower(name));
    return it == nodeIndex.end() ? -1 : static_cast<int>(it->second);
  }

  // The first command line holding marker, from the marker on; empty when there is none.
  static std::string CommandLine(const std::string& commands, const char* marker, std::string* before = nullptr) {
    std::size_t at = commands.find(marker);
    if (at == std::string::npos) return std::string();
    // The search runs back and forward from the marker to the line's ends. For "$(CEAT_x) -o$@
    // main.cpp" and the marker "-o$@ ", `before` gets "$(CEAT_x) " and the result is "-o$@
    // main.cpp".
    std::size_t start = commands.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = commands.find('\n', at);
    if (before) *before = commands.substr(start, at - start);
    return commands.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }

  int Platform(const Node& n) const {
    // A library shows its platform in the librarian flags or in the import library tool it calls,
    // other targets in the linker flags. The closing bracket is part of the comparison, so
    // $(IDE_BFLAGS32) is not taken for $(IDE_BFLAGS).
    if (n.kind == 5) {
      std::string line = CommandLine(n.commands, "$(TLIB) $< ");
      if (!line.empty()) {
        line = line.substr(std::strlen("$(TLIB) $< "));
        if (line.rfind("$(IDE_BFLAGS32)", 0) == 0) return 1;
        if (line.rfind("$(IDE_BFLAGSDOS)", 0) == 0) return 2;
        if (line.rfind("$(IDE_BFLAGS)", 0) == 0) return 0;
      }
      if (n.commands.find("$(IMPLIB32) $@ ") != std::string::npos) return 1;
      if (n.commands.find("$(IMPLIB) $@ ") != std::string::npos) return 0;
      // Without a clue the platform of the target handled before stays, or 1 at the start.
      return platform;
    }
    std::string line = CommandLine(n.commands, " /v $(");
    if (line.rfind(" /v $(IDE_LFLAGS32)", 0) == 0) return 1;
    if (line.rfind(" /v $(IDE_LFLAGSDOS)", 0) == 0) return 2;
    if (line.rfind(" /v $(IDE_LFLAGS)", 0) == 0) return 0;
    return platform;
  }

  static int TypeFor(int platform, int kind) {
    // Rows are platforms, columns the kinds exe, scr, dll and lib: platform 1 and kind 4 give 17.
    // Callers must pass kinds 2 to 5 only.
    static const int kTypes[3][4] = {{0, 0, 1, 12}, {16, 16, 17, 18}, {6, 6, 14, 14}};
    return kTypes[platform][kind - 2];
  }

  void SetType(int type) {
    roster::Options().current->opt.targetType = -1;
    SETPROJECTOPTIONS(type, 1);
    UPDATEVARIABLEOPTIONS();
    // Both option sets get the directories; a result of 0 or less from the environment leaves a
    // set's value as it was.
    for (int set = 0; set < 2; ++set) {
      tagOPTION_SET& s = roster::Options().slot[set];
      char path[1024];
      if (rimp::ReadEnvironmentPath("INCLUDE", path, sizeof path, makefileDir.c_str()) > 0) s.var.SetText(varopt::kIncludeDirs, path);
      if (rimp::ReadEnvironmentPath("LIB", path, 128, makefileDir.c_str()) > 0) s.var.SetText(varopt::kLibraryDirs, path);
    }
    ALTERPROJECTOPTIONS(type, 1);
    UPDATEVARIABLEOPTIONS();
  }

  std::string M(const char* prefix, const std::string& code) const { return std::string("$(") + prefix + code + ")"; }

  bool Options(const Node& n) {
    if (!full) return true;
    // The texts of the node's macros, and every switch word cut from them, are made here: one
    // that cannot be allocated fails the import.
    try {
      // `platform` must already be that of this node. For main.exe on platform 1 the linker text
      // is "$(IDE_LFLAGS32) $(LEAT_maindexe) $(LNIEAT_maindexe)": the shared flags first, then the
      // node's own.
      std::string code = Encode(n.name);
      const char* suffix = platform == 1 ? "32" : platform == 2 ? "DOS" : "";
      if (!bclink::Read(*this, bclink::kCompilerTable, config[platform] + " " + M("CEAT_", code) + " " + M("CNIEAT_", code))) return false;
      if (!bclink::Read(*this, bclink::kResourceTable, std::string("$(IDE_RFLAGS") + suffix + ") " + M("REAT_", code) + " " + M("CNIEAT_", code))) return false;
      if (!bclink::Read(*this, bclink::kLibrarianTable, std::string("$(IDE_BFLAGS") + suffix + ") " + M("BEAT_", code))) return false;
      return bclink::Read(*this, bclink::kLinkerTable, std::string("$(IDE_LFLAGS") + suffix + ") " + M("LEAT_", code) + " " + M("LNIEAT_", code));
    } catch (const std::bad_alloc&) {
      Error("Out of memory");
      return false;
    }
  }

  // The defines of the predefined macros, made again from the type and the calling convention.
  void Predefined() {
    // The old defines are removed first, so none made for another target type or calling
    // convention remains.
    tagOPTION_SET& s = *roster::Options().current;
    for (const char* name : {"__MSDOS__", "__TEMPLATES__", "_Windows", "__DLL__", "__PACSAL__", "__PASCAL__", "__CDECL__", "__TLS__", "__WIN32__", "__CONSOLE__"})
      REMOVEGIVENDEFINE(&s.var, name);
    int t = s.opt.targetType;
    // Read from the code flags, which is why Import calls this after Options.
    bool pascal = (s.opt.codeGen.codeFlags & (1u << 3)) != 0;
    ADDGIVENDEFINE(&s.var, "__MSDOS__=1");
    ADDGIVENDEFINE(&s.var, "__TEMPLATES__=1");
    if (!ptype::IsDos(t)) ADDGIVENDEFINE(&s.var, "_Windows");
    if (rimp::IsDllType(t)) ADDGIVENDEFINE(&s.var, "__DLL__=1");
    ADDGIVENDEFINE(&s.var, pascal ? "__PASCAL__=1" : "__CDECL__=1");
    if (t >= 16) {
      ADDGIVENDEFINE(&s.var, "__TLS__=1");
      ADDGIVENDEFINE(&s.var, "__WIN32__=1");
    }
    if (rimp::IsConsoleType(t)) ADDGIVENDEFINE(&s.var, "__CONSOLE__=1");
  }

  bool AddMember(const std::string& name) {
    std::string n = name;
    if (n.rfind(".\\", 0) == 0) n.erase(0, 2);
    std::string rel = Lower(rimp::RelativeTo(n.c_str(), makefileDir.c_str(), projectDir.c_str()));
    return ADDPROJECTFILE(rel.c_str()) != 0;
  }

  // The switches of one object or resource: a per-file record when they change something.
  bool FileSwitches(const Node& n, bool resource) {
    if (!full) return true;
    std::string before;
    std::string line = CommandLine(n.commands, resource ? "-R -FO$@ " : "-o$@ ", &before);
    if (line.empty()) return true;
    // Cuts off the marker, 9 characters for "-R -FO$@ " and 5 for "-o$@ ", so that the source's
    // name comes first. The switches are what stood before the marker and after that name.
    line = line.substr(resource ? 9 : 5);
    const char* b = rimp::SkipBlanks(line.c_str());
    const char* e = b;
    while (*e && *e != ' ' && *e != '\t') ++e;
    std::string member(b, e);
    std::string switches = before + " " + e;
    tagOPTION_SET& cur = *roster::Options().current;
    // The switches are applied to copies, so the project's own options stay unchanged and serve as
    // the base for the comparison.
    tagALL_OPT snapOpt = cur.opt;
    tagALL_VAROPT snapVar = cur.var;
    this->opt = &snapOpt;
    this->var = &snapVar;
    fileLevel = true;
    bool ok = bclink::Read(*this, resource ? bclink::kResourceTable : bclink::kCompilerTable, switches);
    // Reset before the result is tested, because the pointers lead to locals of this call and must
    // not outlive it on failure either.
    fileLevel = false;
    this->opt = nullptr;
    this->var = nullptr;
    if (!ok) return false;
    // Switches that leave the file with the project's options need no record.
    if (!rimp::SnapshotDiffers(snapOpt, snapVar, cur)) return true;
    if (member.size() > 262) member.resize(262);
    std::string joined;
    if (!rimp::JoinToDir(joined, makefileDir.c_str(), member.c_str(), true)) { Error("Filename too long"); return false; }
    std::string rel = Lower(rimp::RelativeTo(joined.c_str(), "", projectDir.c_str()));
    if (!rimp::AddFileRecord(rel.c_str(), snapOpt, snapVar)) {
      rimp::OutOfMemory(fileName.c_str(), lineNo);
      return false;
    }
    return true;
  }

  static bool Close() {
    UPDATECURRENTPROJECT(0x19A);
    CLOSECURRENTPROJECT(0);
    return true;
  }
  static bool Load(const std::string& project) {
    char path[MAX_PATH];
    roster::CopyField(path, sizeof path, project.c_str());
    UPDATECURRENTPROJECT(0x19A);
    CLOSECURRENTPROJECT(0);
    return LOADPROJECT(path, 0) != 0;
  }

  bool NewProject(Node& n) {
    std::string name = rimp::NodeProjectName(projectDir.c_str(), n.name.c_str(), makefilePath.c_str());
    if (name.empty()) { Error("Cannot create project for \"" + n.name + "\"."); return false; }
    Close();
    char path[MAX_PATH];
    roster::CopyField(path, sizeof path, name.c_str());
    if (!CREATENEWPROJECT(path, 0, 0, 1, 1, 0)) { Error("Cannot create project \"" + name + "\"."); return false; }
    // A filled `project` tells the parent's loop that this child left another project open.
    // `current` now names the new one until Import sets it back to the parent.
    n.project = path;
    current = path;
    ++targets;
    return true;
  }

  // A .lib node whose only dependency is a .dll node is that DLL's import library.
  bool ImportLibraryOf(const Node& n) const {
    // "foo.lib : foo.dll" qualifies only if foo.dll has a rule of its own; otherwise Find gives -1
    // and the library becomes a project.
    int only = n.kind == 5 && n.dependencies.size() == 1 ? Find(n.dependencies[0].name) : -1;
    return only >= 0 && nodes[static_cast<std::size_t>(only)].kind == 4;
  }
  bool MakesProject(const Node& n) const { return (n.kind >= 2 && n.kind <= 4) || (n.kind == 5 && !ImportLibraryOf(n)); }

  // A node's name as the foreign makefile builds it: joined to the makefile directory, made
  // absolute.
  bool BuiltName(const std::string& node, std::string& out) {
    if (!rimp::JoinToDir(out, makefileDir.c_str(), node.c_str(), true)) {
      Error("Output filename too long \"" + node + "\".");
      return false;
    }
    char full[MAX_PATH];
    if (GetFullPathNameA(out.c_str(), sizeof full, full, nullptr)) out = full;
    return true;
  }

  // The target project builds its own name in its target directory; where the foreign makefile
  // built the node's name (and a DLL's import library the .lib node wrapping it), an auxiliary
  // makefile copies them there.
  bool CheckOutput(const Node& n, const std::string& project) {
    // The project's bare name, "main" for "c:\work\main.prj". Without a backslash, npos + 1 is 0
    // and the whole string is taken.
    std::string name = project.substr(project.find_last_of('\\') + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    rimp::OutputPlaces places{fileName, lineNo, projectDir, name, std::string(), std::string(), "in the makefile's targets"};
    if (!BuiltName(n.name, places.output)) return false;
    // The map is filled by Tree before the walk starts. For other targets, and for a DLL that no
    // .lib node wraps, the import library's place stays empty.
    auto lib = n.kind == 4 ? importLibraries.find(Find(n.name)) : importLibraries.end();
    if (lib != importLibraries.end() && !BuiltName(nodes[static_cast<std::size_t>(lib->second)].name, places.implib)) return false;
    return rimp::OutputCheck(places, nullptr);
  }

  bool Import(int index, int depth) {
    if (depth <= 0) {
      // Unlike an error this returns true: the branch is left out and the import goes on.
      Report(1, "Nodes nested too deeply. The limit is " + std::to_string(kTreeDepth) + ".");
      return true;
    }
    Node& n = nodes[static_cast<std::size_t>(index)];
    if (n.imported) return true;
    // Set before the dependencies are visited, so a node shared by several targets is handled once
    // and a circle of rules ends.
    n.imported = true;
    lineNo = n.line;
    bool makesProject = MakesProject(n);
    if (ImportLibraryOf(n)) {
      n.importLibrary = true;
      n.partner = Find(n.dependencies[0].name);
    }
    // An import library is only marked: its DLL is a project of its own where the tree names it,
    // and the library is a member of the projects that depend on it.
    if (n.importLibrary) return true;
    std::string parent = current;
    // The only target of the makefile fills the user's project itself: no project of its own
    // and no wrapper around it.
    bool inPlace = makesProject && index == single;
    if (makesProject) {
      if (!inPlace && !NewProject(n)) return false;
      // The order counts: the type is looked up by platform, Options picks its flags by platform,
      // and Predefined works from the type and the flags these two have set.
      platform = Platform(n);
      SetType(TypeFor(platform, n.kind));
      if (!Options(n)) return false;
      if (full) Predefined();
      if (!CheckOutput(n, inPlace ? projectPath : n.project)) return false;
    }
    // After a target child its project is open; this node's project is loaded again only when
    // something is added to it, and then gets all the child projects made since at once.
    std::vector<std::string> children;
    bool open = true;
    // With a.exe, b.exe and then readme.txt as dependencies, Load runs once, just before the text
    // file is added, and both child projects are added then.
    auto reopen = [&]() {
      if (open) return true;
      if (!Load(current)) { Error("Cannot load project \"" + current + "\"."); return false; }
      open = true;
      for (const std::string& c : children) ADDPROJECTFILE(c.c_str());
      children.clear();
      return true;
    };
    for (const Dependency& d : n.dependencies) {
      int child = Find(d.name);
      if (child >= 0) {
        Node& c = nodes[static_cast<std::size_t>(child)];
        // A child that makes its own project closes the open one itself, so loading this one first
        // would be wasted. Other children add their sources to the open project, which therefore
        // has to be this node's.
        if (!(MakesProject(c) && !c.imported) && !reopen()) return false;
        if (!Import(child, depth - 1)) return false;
        if (c.importLibrary) {
          if (!reopen() || !AddMember(d.name)) return false;
        } else if (!c.project.empty() && c.project != current) {
          open = false;
          children.push_back(Lower(rimp::RelativeTo(c.project.c_str(), "", projectDir.c_str())));
        } else if (c.kind == 6 || c.kind == 7) {
          // The recursion has already added the sources of the object or resource as members; the
          // object itself is not added, only its switches are examined.
          if (!reopen() || !FileSwitches(c, c.kind == 7)) return false;
        } else if (c.kind == 15) {
          helpKind = c.commands.find("$(CompileHLP32)") != std::string::npos ? 1 : 0;
        }
        continue;
      }
      // Configuration and .def files without a rule are not members; parseBCMake adds one .def
      // file, named after the user's project, at the end.
      if (d.kind == 16 || d.kind == 17) continue;
      if (!reopen() || !AddMember(d.name)) return false;
    }
    // Child projects still waiting in the list are added here; without this, those after the last
    // ordinary member would be lost.
    if (!reopen()) return false;
    if (makesProject && !inPlace) {
      // Both sets of a target project carry what was imported.
      if (full) rimp::CopyOptionSet(true, false);
      UPDATECURRENTPROJECT(511);
      current = parent;
    }
    return true;
  }

  bool Tree() {
    if (nodes.empty()) return true;
    const Node& top = nodes[0];
    // A top rule such as "all : BccW32.cfg main.exe", with exactly these two dependencies and a
    // rule for main.exe, marks the makefile as having a single target.
    if (top.dependencies.size() >= 2 && top.dependencies[0].kind == 16) {
      int second = Find(top.dependencies[1].name);
      if (second >= 0 && IsTarget(nodes[static_cast<std::size_t>(second)].kind) && top.dependencies.size() == 2) single = second;
    }
    // The first .lib node wrapping a DLL is its import library.
    for (std::size_t k = 0; k < nodes.size(); ++k)
      if (ImportLibraryOf(nodes[k])) importLibraries.emplace(Find(nodes[k].dependencies[0].name), static_cast<int>(k));
    // The walk starts in the user's project, so what lies outside any target's own project is
    // added there.
    current = roster::ProjectFilePath();
    return Import(0, kTreeDepth);
  }
};

}  // namespace bcreader

int parseBCMake(const char* makefile, const char* projectPath, int fullImport) {
  if (!makefile || !projectPath) return 0;
  bcreader::Importer r;
  r.full = fullImport != 0;
  rimp::ImportPaths paths;
  if (!rimp::ResolveImportPaths(makefile, projectPath, &paths)) return 0;
  r.makefilePath = paths.makefilePath;
  r.makefileDir = paths.makefileDir;
  r.fileName = makefile;
  r.projectPath = paths.projectPath;
  r.projectDir = paths.projectDir;
  // With no switches to read, the project starts as type 16, the one TypeFor gives a platform 1
  // program; a single target filled in place still sets its own type later.
  if (!r.full) {
    roster::Options().current->opt.targetType = -1;
    SETPROJECTOPTIONS(16, 1);
    UPDATEVARIABLEOPTIONS();
  }
  r.in = pf_fopen(r.makefilePath.c_str(), "r");
  if (!r.in) return 0;
  bool ok = r.PrePass();
  if (ok && std::fseek(r.in, 0, SEEK_SET) != 0) {
    r.Error("Seek error");
    ok = false;
  }
  if (ok) {
    // The second reading starts afresh: with atEof still set, ReadLine would give nothing, and the
    // line numbers in messages would run on from the first reading.
    r.lineNo = 0;
    r.atEof = false;
    r.havePending = false;
    ok = r.MainPass();
  }
  std::fclose(r.in);
  if (ok) ok = r.Tree();
  // Done on failure too, before the result is tested.
  roster::Select(1);
  if (!ok) return 0;
  std::string def = bcreader::Lower(projectPath);
  std::size_t dot = def.find_last_of('.');
  // The extension is cut only if the dot stands in the file name: "C:\Work\App.prj" leads to
  // "c:\work\app.def", and "c:\work.old\app" to "c:\work.old\app.def".
  if (dot != std::string::npos && def.find('\\', dot) == std::string::npos) def.resize(dot);
  ADDPROJECTFILE((def + ".def").c_str());
  if (r.full) rimp::CopyOptionSet(true, false);
  UPDATECURRENTPROJECT(511);
  UPDATEPROJECT();
  return 1;
}
