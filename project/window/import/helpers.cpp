// Helpers shared by the makefile readers: word scanning, the message sink, path joining, the
// compiler INI's paths, the copy of one option set to the other and new project names.
#include "rosterimport.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "fnamutil.h"
#include "fileopts.h"
#include "svcnames.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"

namespace rimp {

namespace helpers_detail {
// Scans makefile text for words, lists and paths, and turns what the import found into project
// options, file names and per-file records. The scanners walk terminated strings and hand back
// pointers into them. ResolveImportPaths yields folders that keep their closing backslash, and
// JoinToDir, RelativeTo and OutputCheck put such folders before names without adding one.
// OutputCheck builds on the current option set, RelativeTo and AuxiliaryMakefileName, and reports
// through Message. The INI path and the rename hook are shared state, so they must be set before
// the calls that read them.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
std::string g_iniPath;
// Compares without case. The length test comes first, because the pointer to the tail would
// otherwise start before the text.
bool HasTail(const std::string& s, const char* tail) {
  std::size_t n = std::strlen(tail);
  return s.size() >= n && _strnicmp(s.c_str() + s.size() - n, tail, n) == 0;
}
// A trailing "Debug" becomes "Rel" and the reverse; a trailing backslash is kept.
void RenameTail(char* text, int room, bool toRelease) {
  std::string s = text;
  std::string slash;
  // The backslash is set aside so that the tail test sees the word itself: "OUT\Debug\" becomes
  // "OUT\Debug", then "OUT\Rel", and gets its backslash back.
  if (!s.empty() && s.back() == '\\') { slash = "\\"; s.pop_back(); }
  if (toRelease && HasTail(s, "Debug")) s = s.substr(0, s.size() - 5) + "Rel";
  else if (!toRelease && HasTail(s, "Rel")) s = s.substr(0, s.size() - 3) + "Debug";
  else return;
  s += slash;
  // A result that does not fit with its terminator is dropped and the text stays as it was. "Rel"
  // to "Debug" grows by two characters, so this can happen on the way to a debug set.
  if (static_cast<int>(s.size()) < room) std::memcpy(text, s.c_str(), s.size() + 1);
}
}  // namespace helpers_detail

// Stops at the terminator, so the result can point to an empty string but is not null.
const char* SkipBlanks(const char* text) {
  while (*text && helpers_detail::IsBlank(static_cast<unsigned char>(*text))) ++text;
  return text;
}

// Takes the character as an unsigned value; callers cast first, since a negative char would fail
// the range test. Blank, '=' and parentheses count as file-name characters here, while ':', '\'
// and '"' do not, so callers that allow those test for them on their own.
bool IsFileNameChar(int c) {
  if (c < 32 || c > 255) return false;
  if (c >= 128 || std::isalnum(c)) return true;
  // strchr also finds the terminator of its list, hence the test against 0.
  return std::strchr("_-$%@{}~`!#().+=[]; ", c) != nullptr && c != 0;
}

// Returns the place just behind the word, which is text itself when the first character cannot
// start one. A caller that loops over words must move on by itself in that case.
const char* FindWordEnd(const char* text) {
  const char* p = text;
  if (*p == '"') {
    ++p;
    while (*p) {
      if (*p == '"') {
        // A doubled quote stands for a quote inside the word and does not close it: in "a""b" the
        // end is behind the last quote.
        if (p[1] == '"') { p += 2; continue; }
        return p + 1;
      }
      ++p;
    }
    // Without a closing quote the word runs to the end of the text.
    return p;
  }
  while (*p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // These must be tested before IsFileNameChar, which accepts '=', the parentheses and the space
    // and would run the word on through them.
    if (c == '=' || c == '(' || c == ')' || helpers_detail::IsBlank(c)) break;
    // In "C:\SRC\A.C: B.H" the first colon is at offset 1 with a backslash behind it and stays in
    // the word; the second is further on and ends it, leaving "C:\SRC\A.C".
    if (c == ':') {
      // A colon belongs to the word only as a drive's, followed by something other than a blank.
      if (p - text == 1 && p[1] && !helpers_detail::IsBlank(static_cast<unsigned char>(p[1]))) { ++p; continue; }
      break;
    }
    if (!IsFileNameChar(c) && c != '\\' && c != '.') break;
    ++p;
  }
  return p;
}

// Accepts the printable ASCII characters 33 to 126, so a byte above that ends the run whether char
// is signed or not.
const char* EndOfNonBlank(const char* text) {
  while (*text >= 33 && *text <= 126) ++text;
  return text;
}

// Counts line feeds, so a CR LF pair is one line. With fewer than n lines left the result points
// to the terminator.
const char* SkipLines(const char* text, int n) {
  while (n > 0 && *text) {
    if (*text++ == '\n') --n;
  }
  return text;
}

// The result is an offset into the list as given, at the start of the entry with its leading
// blanks: "lib" in "INC; LIB" gives 4, the position behind the semicolon. A null or empty list
// gives -1.
int FindInList(const char* name, const char* list) {
  std::string want = name;
  while (!want.empty() && helpers_detail::IsBlank(static_cast<unsigned char>(want.back()))) want.pop_back();
  want = SkipBlanks(want.c_str());
  const char* p = list;
  while (p && *p) {
    const char* semi = std::strchr(p, ';');
    std::string entry(p, semi ? semi : p + std::strlen(p));
    std::size_t a = entry.find_first_not_of(" \t"), b = entry.find_last_not_of(" \t");
    // An entry of blanks alone has no first character to cut from, so it becomes an empty string;
    // an empty name therefore matches it.
    entry = a == std::string::npos ? std::string() : entry.substr(a, b - a + 1);
    if (entry.size() == want.size() && _stricmp(entry.c_str(), want.c_str()) == 0) return static_cast<int>(p - list);
    p = semi ? semi + 1 : nullptr;
  }
  return -1;
}

// A pair of quotes counts as empty when nothing but blanks follows. Quotes with a blank between
// them do not.
bool IsBlankOrQuotedEmpty(const char* text) {
  const char* p = SkipBlanks(text);
  if (!*p) return true;
  if (p[0] == '"' && p[1] == '"') return !*SkipBlanks(p + 2);
  return false;
}

// Text taken from a makefile has to be passed as an argument and not as the format, because a '%'
// in it would be read as a conversion. vsnprintf cuts and terminates the text within the buffer.
void Message(int kind, const char* file, int line, const char* format, ...) {
  char text[kMessageRoom + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  roster::AddErrorToView(kind, file, line, text);
}

void OutOfMemory(const char* file, int line) { roster::AddErrorEntryToView("Error: ", file, line, "out of memory"); }

bool CopyUnquoted(char* dst, std::size_t size, const char* src) {
  std::string s = src;
  // The size test keeps a lone quote from being taken as both the opening and the closing one.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return roster::CopyField(dst, size, s.c_str());
}

bool CopyNoQuotes(char* dst, std::size_t size, const char* src) {
  std::string s;
  for (const char* p = src; *p; ++p)
    if (*p != '"') s += *p;
  return roster::CopyField(dst, size, s.c_str());
}

// Returns false in two ways: when the name alone does not fit, out is untouched; when the joined
// path is over 263 characters, out already holds it. Use out only after true.
bool JoinToDir(std::string& out, const char* dir, const char* name, bool unquote) {
  char plain[264];
  if (unquote) {
    if (!CopyUnquoted(plain, sizeof plain, name)) return false;
  } else if (!roster::CopyField(plain, sizeof plain, name)) {
    return false;
  }
  // An absolute name or one with a drive stands for itself.
  if (plain[0] == '\\' || (plain[0] && plain[1] == ':')) out = plain;
  else out = std::string(dir) + plain;
  return out.size() <= 263;
}

// Works in two steps: the name is made absolute against base, then expressed relative to anchor.
// The caller gets the absolute path when the second step fails.
std::string RelativeTo(const char* name, const char* base, const char* anchor) {
  std::string abs = (name[0] == '\\' || (name[0] && name[1] == ':')) ? std::string(name) : std::string(base) + name;
  char full[MAX_PATH];
  if (GetFullPathNameA(abs.c_str(), sizeof full, full, nullptr)) abs = full;
  char* rel = nullptr;
  // On another drive the anchored path is not made, but the full one is still handed back.
  const bool anchored = ComputeAnchoredPath(&rel, abs.c_str(), anchor) && rel;
  // The text is copied out before the buffer is released, because the rest of the function works
  // on it.
  std::string r = rel ? rel : "";
  freeMe(rel);
  if (!anchored) return abs;
  // The anchored form ends in a backslash; a file name keeps the form it was given.
  std::size_t n = std::strlen(name);
  if (!r.empty() && r.back() == '\\' && (n == 0 || name[n - 1] != '\\')) r.pop_back();
  return r;
}

// The backslash is added so that RelativeTo treats the name as a directory and keeps its ending,
// and is taken off at the end for the stored form. The limit applies to the name with its
// backslash, before it is joined to base.
bool DirectoryForm(std::string& out, const char* name, const char* base, const char* anchor) {
  char plain[264];
  if (!CopyUnquoted(plain, sizeof plain, name)) return false;
  std::string d = plain;
  if (d.empty() || d.back() != '\\') d += '\\';
  if (d.size() > 263) return false;
  out = RelativeTo(d.c_str(), base, anchor);
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return true;
}

const char* Extension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  // A dot with a backslash behind it belongs to a folder: "OUT.DIR\FILE" has no extension. The
  // result then points to the terminator of name, so it can be compared without a null test.
  if (!dot || std::strchr(dot, '\\')) return name + std::strlen(name);
  return dot + 1;
}

void SetEnvironmentIniPath(const char* path) { helpers_detail::g_iniPath = path ? path : ""; }

// Builds the list as ".", the makefile's folder and then the entries of the INI value. With
// "D:\P\" and the value "C:\A;C:\B" the result is ".;D:\P\;C:\A;C:\B". Nothing is written to
// buffer when 0 is returned.
int ReadEnvironmentPath(const char* key, char* buffer, int size, const char* makefileDir) {
  if (size < 4) return 0;
  std::string ini = helpers_detail::g_iniPath;
  if (ini.empty()) {
    char module[MAX_PATH];
    HMODULE host = GetModuleHandleA("roster");
    // Without a set path the INI is looked for beside the module "roster"; when that module is not
    // loaded in the process there is no place to look.
    if (!host || !GetModuleFileNameA(host, module, sizeof module)) return 0;
    ini = module;
    std::size_t slash = ini.find_last_of('\\');
    ini = (slash == std::string::npos ? std::string() : ini.substr(0, slash + 1)) + "QN.INI";
  }
  std::string iniDir = ini.substr(0, ini.find_last_of('\\') == std::string::npos ? 0 : ini.find_last_of('\\'));
  std::string value(8219, '\0');
  DWORD n = GetPrivateProfileStringA("Environment", key, "", value.data(), static_cast<DWORD>(value.size()), ini.c_str());
  value.resize(n);
  // The four-character mark stands for the INI's folder, which has no closing backslash: with the
  // INI in C:\QN, "%@P%\LIB" becomes "C:\QN\LIB".
  for (std::size_t at; (at = value.find("%@P%")) != std::string::npos;) value.replace(at, 4, iniDir);
  std::string result = std::string(".;") + makefileDir + ";";
  std::size_t start = 0;
  while (start <= value.size() && !value.empty()) {
    std::size_t semi = value.find(';', start);
    std::string entry = value.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    // Empty entries, as two semicolons in a row make, are left out.
    if (!entry.empty()) {
      char full[MAX_PATH];
      if (GetFullPathNameA(entry.c_str(), sizeof full, full, nullptr)) entry = full;  // removes . and ..
      result += entry + ";";
    }
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  // The semicolon behind the last entry goes, but with an empty value the list keeps the one
  // behind the makefile's folder.
  if (!result.empty() && result.back() == ';' && !value.empty()) result.pop_back();
  // A length equal to size is refused too, because the terminator needs a place.
  if (static_cast<int>(result.size()) >= size) return 0;
  std::memcpy(buffer, result.c_str(), result.size() + 1);
  return static_cast<int>(result.size());
}

// Works on the set that is not current; the current one is read and left alone. The copy comes
// first and the debug or release values are laid over it, so the order of these steps matters.
void CopyOptionSet(bool releaseTarget, bool rename) {
  tagOPTION_SETS& sets = roster::Options();
  tagOPTION_SET& from = *sets.current;
  tagOPTION_SET& to = sets.slot[sets.current == &sets.slot[0] ? 1 : 0];
  // isDebugSet tells which of the two sets this is. The copy of the whole record would overwrite
  // it, so it is saved and put back.
  uint16_t identity = to.opt.isDebugSet;
  to.opt = from.opt;
  to.var = from.var;
  to.opt.isDebugSet = identity;
  if (releaseTarget) {
    REMOVEGIVENDEFINE(&to.var, "_DEBUG");
    to.opt.debug = roster::ReleaseDefaults().debug;
    to.opt.optimize = roster::ReleaseDefaults().optimize;
  } else {
    ADDGIVENDEFINE(&to.var, "_DEBUG=1");
    to.opt.debug = roster::DebugDefaults().debug;
    // Must follow the assignment of the debug record, which would replace it.
    to.opt.debug.debugInfo = 2;
    to.opt.optimize = roster::DebugDefaults().optimize;
  }
  if (rename) {
    for (int id : {varopt::kOutputDir, varopt::kTargetDir, varopt::kLibraryDirs})
      helpers_detail::RenameTail(to.var.Text(id), to.var.TextRoom(id), releaseTarget);
  }
}

namespace helpers_detail {
// dir + base + ".prj", a number written into the end of the base name (eight characters at most)
// while the services refuse the name; empty when the number needs more than eight digits.
std::string Numbered(const std::string& dir, const std::string& base) {
  std::string name = dir + base + ".prj";
  for (unsigned long k = 1; !importsvc::GoodNewProjectName(name.c_str()); ++k) {
    std::string num = std::to_string(k);
    if (num.size() > 8) return std::string();
    // The base is cut so that it and the number make eight characters at most: "PROJECTX" gives
    // "PROJECT1", and with 10 "PROJEC10". A short base is kept whole, as in "APP1".
    std::string b = base.substr(0, num.size() >= 8 ? 0 : std::min(base.size(), 8 - num.size())) + num;
    name = dir + b + ".prj";
  }
  return name;
}
RenameHook g_renameHook = nullptr;
// A folder of that name counts as existing as well.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
std::string Stem(const char* path) {
  std::string p = path;
  std::size_t dot = p.find_last_of('.');
  // The dot of a folder name is not an extension, so "C:\A.B\FILE" comes back unchanged.
  if (dot != std::string::npos && p.find('\\', dot) == std::string::npos) p.resize(dot);
  return p;
}
}  // namespace helpers_detail

// Fills out step by step, so after false some of its fields may be set and others not.
bool ResolveImportPaths(const char* makefile, const char* projectPath, ImportPaths* out) {
  char abs[264];
  if (!importsvc::MakeAbsolutePath(makefile, abs, sizeof abs)) return false;
  out->makefilePath = abs;
  std::size_t slash = out->makefilePath.find_last_of('\\');
  if (slash == std::string::npos) return false;
  out->makefileDir = out->makefilePath.substr(0, slash + 1);
  char projAbs[MAX_PATH];
  if (!importsvc::MakeAbsolutePath(projectPath, projAbs, sizeof projAbs)) return false;
  out->projectPath = projAbs;
  // Without a backslash the search gives npos, and npos + 1 wraps to 0, which leaves the folder
  // empty.
  out->projectDir = out->projectPath.substr(0, out->projectPath.find_last_of('\\') + 1);
  return true;
}

std::string AuxiliaryMakefileName(const char* projectPath) {
  std::string p = projectPath;
  std::size_t slash = p.find_last_of('\\');
  std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  std::string base = p.substr(dir.size());
  std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  // Seven characters and "_" fill the eight that Numbered works with: "MYPROJECT" gives
  // "MYPROJE_", and the next try is "MYPROJE1".
  std::string name = helpers_detail::Numbered(dir, base.substr(0, 7) + "_");
  if (name.empty()) return name;
  // The name service was asked about the ".prj" form; the three letters replaced here are the
  // ending that Numbered puts on each name.
  name.replace(name.size() - 3, 3, "mak");
  return name;
}

namespace helpers_detail {
// A name for the auxiliary makefile: refused when it holds a line end or a character that would
// change what the command does; '$' doubled for the make tool; always quoted.
bool SafeName(const OutputPlaces& at, const std::string& name, std::string& out) {
  for (char ch : name)
    if (!(IsFileNameChar(static_cast<unsigned char>(ch)) || ch == ':' || ch == '\\')) {
      Message(2, at.file.c_str(), at.line, "Unsafe file name \"%s\" %s.", name.c_str(), at.origin);
      return false;
    }
  out = "\"";
  for (char ch : name) {
    if (ch == '$') out += '$';
    out += ch;
  }
  out += "\"";
  return true;
}
}  // namespace helpers_detail

// Compares the foreign output names with the project's own and writes the auxiliary makefile when
// one differs. An empty foreign name takes the default and so cannot differ. When both agree the
// result is true, with no file written and auxPath empty.
bool OutputCheck(const OutputPlaces& at, std::string* auxPath) {
  if (auxPath) auxPath->clear();
  auto error = [&](const char* fmt, const std::string& a) { Message(2, at.file.c_str(), at.line, fmt, a.c_str()); };
  const tagOPTION_SET& set = *roster::Options().current;
  std::string dir = set.var.Text(varopt::kTargetDir);
  std::string base;
  if (dir.empty()) {
    base = at.projectDir;
  } else {
    std::string j = (dir[0] == '\\' || (dir.size() > 1 && dir[1] == ':')) ? dir : at.projectDir + dir;
    char full[MAX_PATH];
    if (GetFullPathNameA(j.c_str(), sizeof full, full, nullptr)) j = full;
    base = j + (j.back() == '\\' ? "" : "\\");
  }
  int t = set.opt.targetType;
  // The extension follows the target type: type 1 gives "dll", type 9 "lib", and what is neither a
  // DLL nor a library "exe".
  const char* ext = IsDllType(t) ? "dll" : (ptype::IsWin32Library(t) || t == 9 || t == 12 || t == 14 || t == 15) ? "lib" : "exe";
  std::string defImplib = base + at.projectName + ".lib", defOut = base + at.projectName + "." + ext;
  std::string implib = at.implib.empty() ? defImplib : at.implib, out = at.output.empty() ? defOut : at.output;
  if (implib.size() > 262) { error("Implib filename too long \"%s\".", implib); return false; }
  if (out.size() > 262) { error("Output filename too long \"%s\".", out); return false; }
  bool outDiffers = _stricmp(out.c_str(), defOut.c_str()) != 0;
  bool libDiffers = IsDllType(t) && _stricmp(implib.c_str(), defImplib.c_str()) != 0;
  if (!outDiffers && !libDiffers) return true;
  std::string qOut, qDefOut, qLib, qDefLib;
  using helpers_detail::SafeName;
  // The four names are checked before the file is created, so a refused name leaves no makefile
  // behind.
  if (!SafeName(at, out, qOut) || !SafeName(at, defOut, qDefOut) || !SafeName(at, implib, qLib) || !SafeName(at, defImplib, qDefLib))
    return false;
  std::string aux = AuxiliaryMakefileName((at.projectDir + at.projectName + ".prj").c_str());
  FILE* f = aux.empty() ? nullptr : pf_fopen(aux.c_str(), "w+");
  if (!f) { error("Cannot create MAK file \"%s\". ", aux); return false; }
  // The first target of a makefile is what a plain run builds. With two outputs "all" is needed to
  // reach both; with one, its own rule comes first.
  if (outDiffers && libDiffers) std::fprintf(f, "all: %s %s\n\n", qOut.c_str(), qLib.c_str());
  if (outDiffers) std::fprintf(f, "%s: %s\n\tcopy %s %s\n\n", qOut.c_str(), qDefOut.c_str(), qDefOut.c_str(), qOut.c_str());
  // The import library is moved rather than copied: the default file is deleted once the copy is
  // made.
  if (libDiffers)
    std::fprintf(f, "%s: %s\n\tcopy %s %s\n\tdel %s\n\n", qLib.c_str(), qDefLib.c_str(), qDefLib.c_str(), qLib.c_str(), qDefLib.c_str());
  std::fprintf(f, "clean:\n");
  if (outDiffers) std::fprintf(f, "\tdel %s\n", qOut.c_str());
  if (libDiffers) std::fprintf(f, "\tdel %s\n", qLib.c_str());
  // Buffered text may reach the disk as late as fclose, so a full disk can show up here first.
  if (std::fclose(f) != 0) { error("Cannot create MAK file \"%s\". ", aux); return false; }
  std::string rel = RelativeTo(aux.c_str(), "", at.projectDir.c_str());
  if (!ADDPROJECTFILE(rel.c_str())) return false;
  SETMAKESTEP(aux.c_str(), 1001);
  UPDATECURRENTPROJECT(8);
  if (auxPath) *auxPath = aux;
  return true;
}

void SetRenameHook(RenameHook hook) { helpers_detail::g_renameHook = hook; }

// Takes the base name from the node, so "SUB\PROG.EXE" leads to "PROG.prj" in the project
// directory. Without a conflict no question is asked, though Numbered may still change the name.
std::string NodeProjectName(const char* projectDir, const char* node, const char* keep) {
  std::string base = node;
  std::size_t slash = base.find_last_of("\\/:");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  std::string dir = projectDir;
  std::string plain = dir + base + ".prj";
  // The open project and the foreign makefile are never overwritten by the new project's files.
  const char* open = roster::ProjectOpen() ? roster::ProjectFilePath() : "";
  bool conflicts = helpers_detail::Exists(plain) || _stricmp(plain.c_str(), open) == 0 ||
                   (keep && _stricmp((dir + base + ".mak").c_str(), keep) == 0);
  if (!conflicts) return helpers_detail::Numbered(dir, base);
  std::string question = "The automaticly generated project name \"" + plain +
                         "\" conflicts with an already existing file.\nPress OK to give this project a new name.";
  if (roster::ShowBox(question.c_str(), "VantorixlandC++", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return std::string();
  // Asks again until the chosen name passes the checks below or the user cancels; a cancelled
  // choice gives an empty string.
  for (;;) {
    char file[MAX_PATH] = "";
    bool chosen;
    if (helpers_detail::g_renameHook) {
      std::string answer = helpers_detail::g_renameHook(plain.c_str());
      chosen = !answer.empty();
      if (answer.size() >= sizeof file) {
        roster::ShowBox("Filename too long", "Rename New Sub-Project", MB_OK | MB_ICONEXCLAMATION);
        continue;
      }
      std::memcpy(file, answer.c_str(), answer.size() + 1);
    } else {
      OPENFILENAMEA ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.lpstrFilter = "Project Files (*.prj)\0*.prj\0";
      ofn.lpstrFile = file;
      ofn.nMaxFile = sizeof file;
      ofn.lpstrInitialDir = projectDir;
      ofn.lpstrTitle = "Rename New Sub-Project";
      ofn.lpstrDefExt = "PRJ";
      ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
      chosen = GetSaveFileNameA(&ofn) != FALSE;
    }
    if (!chosen) return std::string();
    char full[MAX_PATH];
    if (!GetFullPathNameA(file, sizeof full, full, nullptr)) continue;
    // The chosen name is held against the foreign makefile and the open project again, since the
    // user can pick either in the dialog. It is compared as a full path because the answer may be
    // relative.
    bool clash = (keep && _stricmp((helpers_detail::Stem(full) + ".mak").c_str(), keep) == 0) || _stricmp(full, open) == 0;
    if (!clash && importsvc::GoodNewProjectName(full)) return full;
  }
}

// The fields compared are the ones AddFileRecord copies, so a field added to one belongs in the
// other too. The texts are compared with case.
bool SnapshotDiffers(const tagALL_OPT& o, const tagALL_VAROPT& v, const tagOPTION_SET& set) {
  const tagALL_OPT& c = set.opt;
  if (std::memcmp(&o.source, &c.source, sizeof o.source) != 0 || std::memcmp(&o.optimize, &c.optimize, sizeof o.optimize) != 0 ||
      std::memcmp(&o.codeGen, &c.codeGen, sizeof o.codeGen) != 0 || std::memcmp(&o.output, &c.output, sizeof o.output) != 0 ||
      o.warningMask != c.warningMask || std::memcmp(&o.debug, &c.debug, sizeof o.debug) != 0)
    return true;
  for (int id : {varopt::kDefines, varopt::kIncludeDirs, varopt::kOutputDir, varopt::kPchName, varopt::kLibraryDirs,
                 varopt::kRcDefines, varopt::kStored720})
    if (std::strcmp(v.Text(id), set.var.Text(id)) != 0) return true;
  return false;
}

bool AddFileRecord(const char* name, const tagALL_OPT& o, const tagALL_VAROPT& v) {
  sFileLevelOptions* rec = AddNewFileLevelOptionsStruct(name);
  if (!rec) return false;
  rec->source = o.source;
  rec->optimize = o.optimize;
  rec->codeGen = o.codeGen;
  rec->output = o.output;
  rec->warningMask = o.warningMask;
  rec->debug = o.debug;
  if (!rec->textOptions) rec->textOptions = new tagFILE_VAROPT();
  // The assignment through the base class replaces the shared texts and leaves what tagFILE_VAROPT
  // adds to them untouched.
  static_cast<tagALL_VAROPT&>(*rec->textOptions) = v;
  return true;
}

bool IsDllType(int t) { return t == 1 || t == 3 || t == 11 || t == 17 || t == 21; }
bool IsWin32OrNT(int t) { return t == 2 || t == 3 || t == 4 || t == 13 || (t >= 16 && t <= 23); }
bool IsConsoleType(int t) { return t == 4 || t == 19 || t == 23; }

}  // namespace rimp

// Narrower than IsWin32OrNT: types 13 and 16 to 23 are not counted here.
int isNTProject(void) {
  int t = roster::Options().current->opt.targetType;
  return t == 2 || t == 3 || t == 4;
}
