// The reader of NMAKE-style makefiles: logical lines and comments of both layouts, macros and
// their expansion, rules and SOURCE definitions as members, the !IF structure as far as it picks
// one configuration, the configuration list and the comment keys of the new layout.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileopts.h"
#include "svcnames.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "rosterimport.h"
#include "linktables.h"

namespace msreader {

// The reader keeps everything after the "#", so the leading blank is part of the text. The old
// header is compared as a whole, and one extra character at its end would make the makefile count
// as not generated.
constexpr char kOldHeader[] = " Microsoft Visual C++ generated build script - Do not modify";
// The first comments of the generated makefiles of the new layout (a format version follows).
constexpr const char* kNewHeaders[] = {" Microsoft Visual C++ Generated NMAKE File, Format Version ",
                                       " Microsoft Developer Studio Generated NMAKE File, Format Version "};

// True for the first comment of a makefile of one of the generated forms this reader is for.
bool GeneratedHeader(const std::string& comment) {
  if (comment == kOldHeader) return true;
  // The new headers match as prefixes and need at least one more character behind them, so a
  // header that stops before its version is refused. What the version says is not looked at.
  for (const char* h : kNewHeaders)
    if (comment.rfind(h, 0) == 0 && comment.size() > std::strlen(h)) return true;
  return false;
}
// TARGTYPE comments past this number are reported and dropped, but the reading goes on.
constexpr int kMaxTargetTypes = 64;
constexpr int kConditionDepth = 64;
// Bounds the recursion of Expand: a macro whose value names itself ends in a false result instead
// of an exhausted stack.
constexpr int kMacroDepth = 64;
// Target types of the PROGTYPE values of the old layout and of configuration kinds 1..4.
constexpr int kProgTypes[14] = {0, 1, 1, 5, 12, 0, 6, 6, 6, 7, 2, 3, 4, 13};

// A macro defined again gets the new value but keeps its first line and its place in the list.
// SecondPass depends on both, for its order and for the line shown in messages.
struct Macro {
  std::string name, value;
  int line = 0;
};

// The code holds the platform in its high byte and the configuration kind in the low one: 0x0101
// is platform 1, kind 1. ConfigList takes it apart again.
struct TargetType {
  std::string name;  // with its quotes
  unsigned code = 0;
};

// Holds the state of one import. Run takes logical lines from ReadLine and gives them to Line,
// which sends them on to Directive, Define or Rule; comments go to Comment from inside ReadLine.
// The switch tables call back through the Host overrides, so their messages, macro references and
// libraries use this object's line number, macros and directories.
struct Importer : mslink::Host {
  int layout = 1;  // 0 old, 1 new
  std::string fileName = "makefile";
  FILE* in = nullptr;
  std::vector<Macro> macros;
  std::string line, comment;
  // Counts physical lines, and a line is counted after it has been read. SecondPass overwrites it
  // with the line of the macro it is working on.
  int lineNo = 0;
  int comments = 0;
  // While set, ReadLine still consumes comments but does not hand them to Comment. The old layout
  // sets it after its header, and Skip sets it for the length of a branch.
  bool skipComments = false;
  // When false, the import collects members and picks the configuration, but leaves switches,
  // target type, directories and DEF files alone.
  bool full = false;
  // Chooses the option set throughout: set 0 when true, set 1 when false.
  bool release = false;
  std::string makefileDir, projectDir, projectPath, makefilePath;
  // The lower-cased relative name of the last SOURCE that became a member. It is empty after a
  // source that was passed over or excluded, and then per-file switches have nothing to attach to.
  std::string currentSource;
  bool sourceSeen = false;
  bool emptyCfgTaken = false;
  std::vector<TargetType> types;
  // One entry for each open !IF: 1 once one of its branches has been taken, 0 while none has.
  std::vector<int> conditions;
  std::string defaultConfig;
  bool configFound = false;
  bool atEof = false;
  bool failed = false;
  std::string pending;  // a line handed back after a skip or a configuration list

  void Error(const char* fmt, const std::string& a = std::string()) { rimp::Message(2, fileName.c_str(), lineNo, fmt, a.c_str()); }
  void Warning(const char* fmt, const std::string& a = std::string()) { rimp::Message(1, fileName.c_str(), lineNo, fmt, a.c_str()); }
  void Note(const char* fmt, const std::string& a = std::string()) { rimp::Message(0, fileName.c_str(), lineNo, fmt, a.c_str()); }

  void Report(int kind, const std::string& text) override { rimp::Message(kind, fileName.c_str(), lineNo, "%s", text.c_str()); }
  bool ExpandText(const std::string& text, std::string& out) override { return Expand(text, out); }
  bool AddLibrary(const std::string& name) override {
    std::string n = name;
    // A plain name such as "KERNEL32.LIB" is added as "kernel32.lib" without a directory, so it is
    // not tied to the makefile's place. Names that start with ".\" or ".." go through AddMember
    // and are made relative to the project.
    if (n.rfind(".\\", 0) != 0 && n.rfind("..", 0) != 0) {
      for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return ADDPROJECTFILE(n.c_str()) != 0;
    }
    return AddMember(n);
  }

  // Makes a full path of an output name. With OUTDIR set to ".\Release", "$(OUTDIR)\app.exe"
  // becomes ".\Release\app.exe", is joined to the makefile's directory and then made absolute. A
  // blank or quoted empty value gives the fallback.
  std::string Named(const std::string& value, const std::string& fallback) {
    if (rimp::IsBlankOrQuotedEmpty(value.c_str())) return fallback;
    std::string v = value;
    if (v.rfind("$(", 0) == 0) {
      std::size_t close = v.find(')');
      Macro* m = close == std::string::npos ? nullptr : Find(v.substr(2, close - 2));
      // The tail starts two characters after the ")" position, which passes over the bracket and
      // the separator behind it; the separator is put back when the parts are joined.
      std::string tail = close == std::string::npos || close + 2 > v.size() ? std::string() : v.substr(close + 2);
      if (!tail.empty() && tail.front() == '"') tail.erase(0, 1);
      v = (m ? m->value : std::string()) + "\\" + tail;
    }
    std::string plain;
    // Quotes may come from the name or from the macro's value, so they are taken out after the two
    // have been put together.
    for (char ch : v)
      if (ch != '"') plain += ch;
    std::string joined;
    rimp::JoinToDir(joined, makefileDir.c_str(), plain.c_str(), false);
    char full[MAX_PATH];
    if (GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr)) joined = full;
    return joined;
  }

  bool OutputCheck() {
    // Without a backslash find_last_of gives npos, and npos + 1 is 0, so the whole path is then
    // the name. "C:\work\app.mak" gives "app" once the extension is cut.
    std::string prjName = projectPath.substr(projectPath.find_last_of('\\') + 1);
    if (prjName.find('.') != std::string::npos) prjName.resize(prjName.find_last_of('.'));
    rimp::OutputPlaces places{fileName, lineNo, projectDir, prjName, Named(outName, std::string()), Named(implibName, std::string()),
                              "in the linker switches"};
    return rimp::OutputCheck(places, nullptr);
  }

  bool Flags(bool linker, const std::string& value) {
    // Both names are emptied first, so that a name left from an earlier run of switches cannot
    // reach OutputCheck.
    outName.clear();
    implibName.clear();
    int n = 0;
    const mslink::Row* rows = linker ? mslink::Linker32(&n) : mslink::Librarian32(&n);
    if (!mslink::RunTable(*this, rows, n, value, true)) return false;
    return OutputCheck();
  }

  bool RunCompiler(const std::string& value) {
    int n = 0;
    const mslink::Row* rows = mslink::Compiler(&n);
    return mslink::RunTable(*this, rows, n, value, false);
  }

  // The switches of one source: a per-file record only when they change something.
  bool FileSwitches(const std::string& value) {
    // The compiler table is run on copies of the project's options: opt, var and fileLevel point
    // it there, and the copies are compared with the project's set afterwards.
    tagOPTION_SET& cur = *roster::Options().current;
    tagALL_OPT snapOpt = cur.opt;
    tagALL_VAROPT snapVar = cur.var;
    opt = &snapOpt;
    var = &snapVar;
    fileLevel = true;
    int n = 0, applied = 0;
    const mslink::Row* rows = mslink::Compiler(&n);
    bool ok = mslink::RunTable(*this, rows, n, value, false, &applied);
    // The redirection is undone before the first return. The copies are locals, so pointers left
    // in the host would dangle once this method ends.
    fileLevel = false;
    opt = nullptr;
    var = nullptr;
    if (!ok) return false;
    // A source whose switches merely repeat the project's settings gets no record, just like one
    // with no switch applied.
    if (applied == 0 || !rimp::SnapshotDiffers(snapOpt, snapVar, cur)) return true;
    if (!rimp::AddFileRecord(currentSource.c_str(), snapOpt, snapVar)) {
      rimp::OutOfMemory(fileName.c_str(), lineNo);
      return false;
    }
    return true;
  }

  // Names are compared with case. The pointer goes into the vector, so it holds good until Define
  // adds another macro.
  Macro* Find(const std::string& name) {
    for (Macro& m : macros)
      if (m.name == name) return &m;
    return nullptr;
  }

  // $(NAME) references expanded; false for an unknown or empty macro, an open "$(" or depth.
  bool Expand(const std::string& text, std::string& out, int depth = 0) {
    if (depth >= kMacroDepth) return false;
    // Text is appended to out as it is found, so after a false result out holds the part done so
    // far. DefFile and Source overwrite it with the unexpanded value in that case.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '(') {
        std::size_t close = text.find(')', i + 2);
        if (close == std::string::npos) return false;
        // For "$(OUTDIR)\a" the reference starts at 0 and closes at 8, so the name is the 8 - 0 -
        // 2 = 6 characters from position 2.
        Macro* m = Find(text.substr(i + 2, close - i - 2));
        if (!m || m->value.empty()) return false;
        std::string inner;
        if (!Expand(m->value, inner, depth + 1)) return false;
        out += inner;
        i = close;
      } else {
        out += text[i];
      }
    }
    return true;
  }

  // Tells whether the last character takes away the meaning of the "#" or line end that follows.
  // In the old layout a backslash counts just after a blank: "a.obj \" goes on to the next line,
  // while a line ending in "C:\DIR\" ends there.
  bool Escaped(const std::string& s) const {
    if (s.empty()) return false;
    if (layout == 1) return s.back() == '!' || s.back() == '\\';
    if (s.size() >= 2 && s.back() == '!') return true;
    return s.size() >= 2 && s.back() == '\\' && (s[s.size() - 2] == ' ' || s[s.size() - 2] == '\t');
  }

  // One logical line; false at end of file (or on a failure, with failed set).
  bool ReadLine(std::string& out) {
    // A line handed back by Skip comes first, and it was counted when it was first read.
    if (!pending.empty()) {
      out.swap(pending);
      pending.clear();
      return true;
    }
    for (;;) {
      out.clear();
      if (atEof) return false;
      bool cont = true;
      while (cont) {
        cont = false;
        int c;
        // Stays false when the read meets the end of the file at once, so no line is counted after
        // the last line break.
        bool gotAny = false;
        while ((c = std::fgetc(in)) != EOF) {
          gotAny = true;
          if (c == '\r') continue;
          if (c == '\n') break;
          if (c == '#') {
            if (Escaped(out)) {
              // The "#" replaces the character that escaped it: in the new layout "a\#b" is read
              // as "a#b".
              out.back() = '#';
              continue;
            }
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
            comment.clear();
            while ((c = std::fgetc(in)) != EOF && c != '\n')
              if (c != '\r') comment += static_cast<char>(c);
            // The failed flag lets callers tell a refused comment from the end of the file, since
            // ReadLine returns false for both.
            if (!skipComments && !Comment()) { failed = true; return false; }
            break;
          }
          out += static_cast<char>(c);
        }
        if (c == EOF) atEof = true;
        if (gotAny) ++lineNo;
        if (c == '\n' && Escaped(out)) {
          // The escape character becomes a blank and the next line's leading blanks are dropped,
          // so the parts of a continued value stay separate words.
          out.back() = ' ';
          int d;
          while ((d = std::fgetc(in)) == ' ' || d == '\t') {}
          if (d != EOF) std::ungetc(d, in);
          cont = true;
        }
      }
      // Blank lines and lines with nothing but a comment are passed over here, so callers can look
      // at the first character without a length test.
      if (!out.empty()) return true;
      if (atEof) return false;
    }
  }

  // Adds a member named in the makefile (joined to its directory, relative to the project's).
  bool AddMember(const std::string& name, std::string* added = nullptr) {
    std::string plain = name;
    // The length test keeps a lone quote from being taken for both the opening and the closing
    // one.
    if (plain.size() >= 2 && plain.front() == '"' && plain.back() == '"') plain = plain.substr(1, plain.size() - 2);
    std::string rel = rimp::RelativeTo(plain.c_str(), makefileDir.c_str(), projectDir.c_str());
    for (char& ch : rel) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!ADDPROJECTFILE(rel.c_str())) return false;
    if (added) *added = rel;
    return true;
  }

  // Takes 0 to 9 from PROGTYPE of the old layout and 9 + kind from ConfigList. Kind 1 is index 10
  // and gives type 2; kind 4 is index 13 and gives type 13. Other numbers change nothing.
  void SetTargetType(int index) {
    if (index < 0 || index > 13) return;
    int type = kProgTypes[index];
    roster::Options().current->opt.targetType = -1;
    SETPROJECTOPTIONS(type, release ? 0 : 1);
    // Both sets get the directories from the environment, whichever configuration is imported. A
    // variable that yields no path leaves the set as the calls above made it.
    for (int set = 0; set < 2; ++set) {
      tagOPTION_SET& s = roster::Options().slot[set];
      char path[1024];
      if (rimp::ReadEnvironmentPath("INCLUDE", path, sizeof path, makefileDir.c_str()) > 0) s.var.SetText(varopt::kIncludeDirs, path);
      if (rimp::ReadEnvironmentPath("LIB", path, 128, makefileDir.c_str()) > 0) s.var.SetText(varopt::kLibraryDirs, path);
    }
    ALTERPROJECTOPTIONS(type, release ? 0 : 1);
    UPDATEVARIABLEOPTIONS();
  }

  bool DefFile(const std::string& value) {
    std::string v;
    if (!Expand(value, v)) v = value;
    if (v.size() >= 263) { Error("DEF filename too long \"%s\".", v); return false; }
    if (v.empty()) return true;
    std::string path;
    rimp::JoinToDir(path, makefileDir.c_str(), v.c_str(), true);
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      // A missing DEF file is a warning and the import goes on, whereas a name that is too long or
      // a failed importDefFile stops it.
      Warning("Cannot find DEF file \"%s\". Ignored.", path);
      return true;
    }
    return importDefFile(path.c_str()) > 0;
  }

  bool Directory(int id, const std::string& value) {
    tagALL_VAROPT& var = roster::Options().current->var;
    if (value.empty()) { var.SetText(id, ""); return true; }
    std::string out;
    if (!rimp::DirectoryForm(out, value.c_str(), makefileDir.c_str(), projectDir.c_str())) { Error("Directory name too long"); return false; }
    // At most 127 characters fit. A longer directory ends the import, because the false result
    // goes up through Prop and Comment.
    if (out.size() >= 128) { Error("Directory string too long"); return false; }
    var.SetText(id, out.c_str());
    return true;
  }

  bool Prop(const std::string& rest) {
    std::string key = rest.substr(0, rest.find(' '));
    std::string value = rest.size() > key.size() ? rimp::SkipBlanks(rest.c_str() + key.size()) : "";
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (key == "Use_Debug_Libraries") {
      // Output_Dir, Intermediate_Dir and Use_MFC write to the selected set, so this key takes
      // effect for those that come after it.
      release = std::atoi(value.c_str()) == 0;
      roster::Select(release ? 0 : 1);
    } else if (key == "Output_Dir") {
      return Directory(varopt::kTargetDir, value);
    } else if (key == "Intermediate_Dir") {
      return Directory(varopt::kOutputDir, value);
    } else if (key == "Exclude_From_Build") {
      // The source has already been added by its SOURCE line, so exclusion means removing it
      // again. Clearing currentSource also makes later ADD CPP comments for it go by.
      if (std::atoi(value.c_str()) != 0 && !currentSource.empty()) {
        char full[MAX_PATH];
        std::string name = currentSource;
        if (QUALIFYFILENAME(currentSource.c_str(), full)) name = full;
        deleteProjectFileNoMsg(name.c_str());
        currentSource.clear();
      }
    } else if (key == "Use_MFC") {
      int v = std::atoi(value.c_str());
      uint32_t& bits = roster::Options().current->opt.libraryFlags;
      uint32_t before = bits;
      // Zero is tested as text because atoi also gives 0 for a word; a value such as "abc" reaches
      // the last branch and changes nothing. 0 clears both low bits, 1 and 5 leave just the lowest
      // set, 2 and 6 set both.
      if (value == "0") bits &= ~3u;
      else if (v == 1 || v == 5) bits = (bits | 1u) & ~2u;
      else if (v == 2 || v == 6) bits |= 3u;
      else return true;
      if (bits != before) {
        ALTERPROJECTOPTIONS(roster::Options().current->opt.targetType, release ? 0 : 1);
        UPDATEVARIABLEOPTIONS();
      }
    }
    return true;
  }

  // A makefile that is not of a generated form is not read at all: its rules would make members
  // of targets such as "clean" or of whole object lists.
  // `line`: the line's number (a comment is read before its line is counted).
  bool Refuse(const std::string& text, int line) {
    rimp::Message(2, fileName.c_str(), line, "Not a generated makefile this import can read; the first line it cannot take is \"%s\".",
                  text.c_str());
    return false;
  }

  bool Comment() {
    ++comments;
    if (comments == 1) {
      if (!GeneratedHeader(comment)) return Refuse("#" + comment, lineNo + 1);
      layout = comment == kOldHeader ? 0 : 1;
      oldLayout = layout == 0;
      // In the old layout the header is the last comment that matters, so the rest are not passed
      // on.
      if (layout == 0) skipComments = true;
      return true;
    }
    if (layout == 0) return true;
    if (comment.rfind(" TARGTYPE ", 0) == 0) {
      std::string t = comment.substr(10);
      // The shortest usable text has two quotes and the seven characters of a blank and a code
      // such as 0x0101, nine in all.
      if (t.size() < 9) { Warning("Ignoring unknown target type string: \"%s\".", t); return true; }
      if (static_cast<int>(types.size()) >= kMaxTargetTypes) { Error("Too many target types. Ignoring \"%s\".", t); return true; }
      TargetType tt;
      // For "Win32 (x86) Application" in quotes followed by 0x0101, the last four characters are
      // read as hexadecimal, and cutting seven leaves the name with its quotes, the form
      // ConfigList compares with.
      tt.code = static_cast<unsigned>(std::strtoul(t.c_str() + t.size() - 4, nullptr, 16));
      tt.name = t.substr(0, t.size() - 7);
      types.push_back(tt);
      return true;
    }
    if (comment.rfind(" ADD CPP ", 0) == 0) {
      // An ADD CPP comment ahead of the first SOURCE, or after a source that was not added, is
      // passed over.
      if (full && sourceSeen && !currentSource.empty()) return FileSwitches(comment.substr(9));
      return true;
    }
    if (comment.rfind(" PROP BASE ", 0) == 0) return true;
    if (comment.rfind(" PROP ", 0) == 0) return !full || Prop(comment.substr(6));
    return true;
  }

  // The configuration list that starts at line (a "!MESSAGE \"" line met while skipping).
  bool ConfigList(std::string line) {
    std::string fallback;
    int fallbackKind = 0;
    bool defaultElsewhere = false;
    for (;;) {
      if (line.rfind("!MESSAGE \"", 0) != 0) break;
      std::size_t mid = line.find("\" (based on ");
      if (line.size() >= 25 && line.back() == ')' && line[line.size() - 2] == '"' && mid != std::string::npos) {
        // The opening is 10 characters long and the middle part 12. The type runs from there to
        // just before the closing bracket, so it keeps both quotes and can be compared with the
        // stored target type names.
        std::string name = line.substr(10, mid - 10);
        std::string type = line.substr(mid + 12, line.size() - 1 - (mid + 12));
        const TargetType* found = nullptr;
        for (const TargetType& t : types)
          if (_stricmp(t.name.c_str(), type.c_str()) == 0) { found = &t; break; }
        // The types come from TARGTYPE comments, so those must have been read before the list. A
        // type not among them ends the list.
        if (!found) break;
        unsigned platform = found->code >> 8, kind = found->code & 0xff;
        if (platform < 1 || platform > 4 || kind < 1 || kind > 4) break;
        if (platform == 1) {
          if (name == defaultConfig) {
            if (full) SetTargetType(9 + static_cast<int>(kind));
            configFound = true;
            // The rest of the list is left to Skip, which does not start a second list once
            // configFound is set.
            break;
          }
          // The first configuration on platform 1 is kept in case the default one is not found
          // there.
          if (fallback.empty()) { fallback = name; fallbackKind = static_cast<int>(kind); }
        } else if (name == defaultConfig) {
          defaultElsewhere = true;
        }
      }
      if (!ReadLine(line)) { line.clear(); break; }
    }
    // The default configuration is not on Win32 x86 (or not listed): the first one that is.
    (void)defaultElsewhere;
    if (!configFound && !fallback.empty()) {
      Warning("Cannot import default configuration. Importing \"%s\".", fallback);
      // Replacing the default also steers the later !IF tests, as Condition compares with this
      // name.
      defaultConfig = fallback;
      if (full) SetTargetType(9 + fallbackKind);
      configFound = true;
    }
    if (!configFound) {
      Error("No Win32 x86 configuration found.");
      return false;
    }
    return true;
  }

  // Knows two forms, a test for an empty CFG and a test of CFG against one name. Other conditions
  // count as false, so their branch is skipped.
  int Condition(const std::string& text) {
    if (text == "\"$(CFG)\" == \"\"") {
      // The first test for an empty CFG is true, so that a CFG definition inside its branch
      // reaches Define; later ones are false.
      if (emptyCfgTaken) return 0;
      emptyCfgTaken = true;
      return 1;
    }
    const std::string head = "\"$(CFG)\" == \"";
    if (text.rfind(head, 0) == 0 && text.size() > head.size() && text.back() == '"' && !defaultConfig.empty())
      return text.substr(head.size(), text.size() - head.size() - 1) == defaultConfig ? 1 : 0;
    return 0;
  }

  static bool Keyword(const std::string& line, const char* kw, std::string* rest) {
    std::size_t n = std::strlen(kw);
    if (line.compare(1, n, kw) != 0) return false;
    // The keyword must end at a blank or at the end of the line, otherwise "ELSE" would also match
    // "!ELSEIF".
    if (line.size() > n + 1 && line[n + 1] != ' ' && line[n + 1] != '\t') return false;
    if (rest) *rest = rimp::SkipBlanks(line.c_str() + n + 1);
    return true;
  }

  // Skips a branch; the line that ended it is handed back for the active state.
  bool Skip() {
    // Comments are switched off so that properties and switches of another configuration are not
    // applied. The earlier setting is put back on every way out.
    bool saved = skipComments;
    skipComments = true;
    int depth = 1;
    std::string l;
    for (;;) {
      if (!ReadLine(l)) {
        skipComments = saved;
        if (!failed) Error("Unexpected end of file.");
        return false;
      }
      // The configuration list can stand inside a skipped branch, for example under a "!=" test,
      // which Condition takes as false. It is read from here with the comment setting the caller
      // had.
      if (l.rfind("!MESSAGE \"", 0) == 0 && !configFound) {
        skipComments = saved;
        if (!ConfigList(l)) return false;
        skipComments = true;
        continue;
      }
      if (l[0] != '!') continue;
      if (Keyword(l, "IF", nullptr)) ++depth;
      else if ((Keyword(l, "ELSEIF", nullptr) || Keyword(l, "ELSE", nullptr)) && depth == 1) break;
      else if (Keyword(l, "ENDIF", nullptr) && --depth == 0) break;
    }
    skipComments = saved;
    // The ending directive was not acted on here. The next ReadLine returns it and Directive
    // handles it, so the state of the !IF must be on the stack before Skip is called.
    pending = l;
    return true;
  }

  bool Pop(int& state) {
    if (conditions.empty()) { Error("\"!ENDIF\" without corresponding \"!IF\"."); return false; }
    state = conditions.back();
    conditions.pop_back();
    return true;
  }

  bool Push(int state) {
    if (static_cast<int>(conditions.size()) >= kConditionDepth) { Error("\"!IF\"s nested too deeply. Limit %s.", std::to_string(kConditionDepth - 1)); return false; }
    conditions.push_back(state);
    return true;
  }

  // At most one branch of an !IF chain is read. If Debug is the default and the chain tests
  // Release and then Debug, 0 is pushed and the first branch skipped; !ELSEIF pops the 0, pushes 1
  // and lets its lines through; !ENDIF pops the 1.
  bool Directive(const std::string& l) {
    if (layout == 0) return true;
    std::string rest;
    int s;
    if (Keyword(l, "IF", &rest)) {
      int v = Condition(rest);
      if (!Push(v)) return false;
      return v ? true : Skip();
    }
    if (Keyword(l, "ELSEIF", &rest)) {
      if (!Pop(s)) return false;
      // An earlier branch was taken, so the 1 goes back and the condition here is not looked at.
      if (s) { conditions.push_back(1); return Skip(); }
      int v = Condition(rest);
      conditions.push_back(v);
      return v ? true : Skip();
    }
    if (Keyword(l, "ELSE", &rest)) {
      if (!Pop(s)) return false;
      conditions.push_back(!s);
      return s ? Skip() : true;
    }
    if (Keyword(l, "ENDIF", &rest)) return Pop(s);
    return true;
  }

  bool Source(const std::string& value) {
    // Cleared before the early returns, so switches after a source that is passed over do not land
    // on the one before it.
    currentSource.clear();
    std::string v;
    if (!Expand(value, v)) v = value;
    std::string plain = v;
    if (plain.size() >= 2 && plain.front() == '"' && plain.back() == '"') plain = plain.substr(1, plain.size() - 2);
    const char* ext = rimp::Extension(plain.c_str());
    if (_stricmp(ext, "def") == 0 || _stricmp(ext, "r") == 0) return true;
    // The makefile may list itself. Both names are brought to the project's directory before they
    // are compared, and a match does not become a member.
    if (_stricmp(ext, "mak") == 0) {
      std::string a = rimp::RelativeTo(plain.c_str(), makefileDir.c_str(), projectDir.c_str());
      std::string b = rimp::RelativeTo(makefilePath.c_str(), "", projectDir.c_str());
      if (_stricmp(a.c_str(), b.c_str()) == 0) return true;
    }
    sourceSeen = true;
    std::string added;
    if (AddMember(v, &added)) currentSource = added;
    return true;
  }

  bool Define(const std::string& name, const std::string& value) {
    Macro* m = Find(name);
    // In the new layout the names below act as they are met. In the old one the values are stored,
    // and SecondPass works through them at the end.
    if (m) m->value = value;
    else macros.push_back(Macro{name, value, lineNo});
    if (layout == 1) {
      if (name == "CFG") {
        defaultConfig = value;
        Note("Importing default configuration \"%s\".", value);
      } else if (name == "SOURCE") {
        return Source(value);
      } else if (name == "CPP_PROJ" && full) {
        return RunCompiler(value);
      } else if (name == "RSC_PROJ" && full) {
        int n = 0;
        const mslink::Row* rows = mslink::Resource32(&n);
        return mslink::RunTable(*this, rows, n, value, false);
      } else if ((name == "LINK32_FLAGS" || name == "LIB32_FLAGS") && full) {
        return Flags(name == "LINK32_FLAGS", value);
      } else if (name == "DEF_FILE" && full) {
        return DefFile(value);
      }
    } else if (full) {
      // DEBUG and PROGTYPE do not wait for SecondPass, which needs the resulting set.
      // SetTargetType uses release, so DEBUG counts for PROGTYPE when it stands before it.
      if (name == "DEBUG") release = std::atoi(value.c_str()) == 0;
      else if (name == "PROGTYPE") SetTargetType(std::atoi(value.c_str()));
    }
    return true;
  }

  // Takes the first dependency as a member: "app.obj : app.c" adds app.c. A dependency that is
  // empty, cannot be expanded or is too long is passed over, and no rule stops the import.
  bool Rule(const std::string& target, const std::string& dependency) {
    if (_stricmp(target.c_str(), "all") == 0) return true;
    if (layout == 0 && (_stricmp(target.c_str(), "run") == 0 || target == "$(PROJ).BSC")) return true;
    if (layout == 1 && (target == "$(OUTDIR)" || dependency == "$(OUTDIR)" || dependency == "$(SOURCE)")) return true;
    if (dependency.empty()) return true;
    std::string dep;
    if (!Expand(dependency, dep)) return true;
    if (dep.size() >= 263) return true;
    AddMember(dep);
    return true;
  }

  bool Line(const std::string& l) {
    // Nothing but blank lines may come before the header comment.
    if (comments == 0) return Refuse(l, lineNo);
    // Lines that start with a blank are the commands of a rule.
    if (l[0] == ' ' || l[0] == '\t') return true;
    if (l[0] == '!') return Directive(l);
    const char* begin = l.c_str();
    const char* end = rimp::FindWordEnd(begin);
    std::string word(begin, end);
    const char* after = rimp::SkipBlanks(end);
    if (*after == '=') return Define(word, rimp::SkipBlanks(after + 1));
    if (*after == ':') {
      // Every word before the colon is the target; only the first word after it is used.
      const char* dep = rimp::SkipBlanks(after + (after[1] == ':' ? 2 : 1));
      const char* depEnd = dep;
      while (*depEnd && *depEnd != ' ' && *depEnd != '\t') ++depEnd;
      return Rule(word, std::string(dep, depEnd));
    }
    return true;
  }

  // The old layout's collected macros in definition order.
  bool SecondPass() {
    for (const Macro& m : macros) {
      lineNo = m.line;
      // Selected again for each macro, because the one before may have switched to the other set.
      roster::Select(release ? 0 : 1);
      if (m.name == "DEFFILE") {
        if (!DefFile(m.value)) return false;
      } else if (m.name == "LIBS_EXT") {
        const char* p = rimp::SkipBlanks(m.value.c_str());
        while (*p) {
          const char* e = p;
          while (*e && *e != ' ' && *e != '\t') ++e;
          std::string lib(p, e);
          // "mylib" becomes "mylib.lib", while a name that already has the extension stays as it
          // is.
          if (_stricmp(rimp::Extension(lib.c_str()), "lib") != 0) lib += ".lib";
          AddMember(lib);
          p = rimp::SkipBlanks(e);
        }
      } else if (m.name.rfind("CFLAGS_D_", 0) == 0 || m.name.rfind("CFLAGS_R_", 0) == 0) {
        if (m.name != "CFLAGS_D_WEXE" && m.name != "CFLAGS_D_WDLL" && m.name != "CFLAGS_R_WEXE" && m.name != "CFLAGS_R_WDLL") continue;
        // The letter at index 7 of "CFLAGS_D_WEXE" decides the set, whatever DEBUG says, so one
        // import fills both sets.
        roster::Select(m.name[7] == 'D' ? 1 : 0);
        if (!RunCompiler(m.value)) return false;
      } else if (m.name == "LFLAGS_D_WEXE" || m.name == "LFLAGS_D_WDLL" || m.name == "LFLAGS_R_WEXE" || m.name == "LFLAGS_R_WDLL" ||
                 m.name == "LIBS_D_WEXE" || m.name == "LIBS_D_WDLL" || m.name == "LIBS_R_WEXE" || m.name == "LIBS_R_WDLL") {
        // The second letter tells LFLAGS from LIBS, and with it where the D or R stands: index 7
        // in "LFLAGS_D_WEXE", index 5 in "LIBS_D_WEXE".
        bool linker = m.name[1] == 'F';
        roster::Select(m.name[linker ? 7 : 5] == 'D' ? 1 : 0);
        int n = 0;
        const mslink::Row* rows = linker ? mslink::Linker16(&n) : mslink::Librarian16(&n);
        if (!mslink::RunTable(*this, rows, n, m.value, true)) return false;
      } else if (m.name == "RCFLAGS" || m.name == "RESFLAGS") {
        int n = 0;
        const mslink::Row* rows = mslink::Resource(&n);
        if (!mslink::RunTable(*this, rows, n, m.value, false)) return false;
      } else if (m.name == "USEMFC") {
        if (std::atoi(m.value.c_str()) == 0) continue;
        // USEMFC names no configuration, so both sets get the bits that Use_MFC 1 gives in the new
        // layout.
        for (int set = 0; set < 2; ++set) {
          roster::Select(set);
          uint32_t& bits = roster::Options().current->opt.libraryFlags;
          bits = (bits | 1u) & ~2u;
          ALTERPROJECTOPTIONS(roster::Options().current->opt.targetType, set);
          UPDATEVARIABLEOPTIONS();
        }
      } else if (m.name == "ARGS") {
        std::string a = m.value.substr(0, 127);
        roster::Options().current->var.SetText(varopt::kArguments, a.c_str());
      }
    }
    return true;
  }

  bool Run() {
    std::string l;
    while (ReadLine(l)) {
      if (!Line(l)) return false;
    }
    // ReadLine also ends the loop when a comment fails, and then the second pass must not run.
    if (failed) return false;
    if (full && layout == 0) return SecondPass();
    return true;
  }
};

}  // namespace msreader

int parseMSMake(const char* makefile, const char* projectPath, int fullImport) {
  if (!makefile || !projectPath) return 0;
  msreader::Importer r;
  r.full = fullImport != 0;
  r.projectPath = std::string(projectPath).substr(0, 262);
  rimp::ImportPaths paths;
  if (!rimp::ResolveImportPaths(makefile, projectPath, &paths)) return 0;
  r.makefilePath = paths.makefilePath;
  r.makefileDir = paths.makefileDir;
  r.fileName = makefile;
  r.projectDir = paths.projectDir;
  // Without a full import the project gets fixed options, type 2 with the debug set, before any
  // line is read.
  if (!r.full) {
    roster::Options().current->opt.targetType = -1;
    SETPROJECTOPTIONS(2, 1);
    UPDATEVARIABLEOPTIONS();
  }
  r.oldLayout = false;
  r.in = pf_fopen(r.makefilePath.c_str(), "r");
  if (!r.in) return 0;
  bool ok = r.Run();
  std::fclose(r.in);
  roster::Select(r.release ? 0 : 1);
  if (!ok) return 0;
  std::string def = projectPath;
  for (char& ch : def) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::size_t dot = def.find_last_of('.');
  // The dot starts an extension when no backslash follows it. "c:\work\app.mak" gives
  // "c:\work\app.def", and "c:\my.dir\app" keeps its directory and gives "c:\my.dir\app.def".
  if (dot != std::string::npos && def.find('\\', dot) == std::string::npos) def.resize(dot);
  def += ".def";
  ADDPROJECTFILE(def.c_str());
  // The old layout has switches for both sets under their own names, so this step is for the new
  // layout, where one configuration was read.
  if (r.full && r.layout == 1) rimp::CopyOptionSet(!r.release, true);
  UPDATECURRENTPROJECT(511);
  UPDATEPROJECT();
  return 1;
}
