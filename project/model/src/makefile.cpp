// The generated makefile of a C/C++ project: head, the two set blocks, tool flags, member lists,
// inference rules, top targets, the target rule with the inline link or librarian response,
// clean, resource and link targets, sub-project and batch rules, the dependency include and the
// per-file rules; and the librarian response file.
#include <windows.h>

#include <pf/crt.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fileopts.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace makefile {

// The makefile text is gathered here in memory and reaches the disk in one go through Finish. Line
// ends are plain newlines until then, because Finish puts a carriage return before each one.
// onLine counts the entries of the list being written, so ListStart has to run before each new
// list.
struct Gen {
  std::string s;
  int onLine = 0;
  void W(const std::string& t) { s += t; }
  void ListStart() { onLine = 0; }
  void Item(const std::string& t, const char* wrap = " \\\n\t\t") {
    // The count goes up before the test, so the break comes in front of the fourth, eighth and
    // twelfth entry: three entries on the first line, then four on each later one. The break
    // precedes its entry, so a list never ends in a dangling continuation.
    if (++onLine % 4 == 0) s += wrap;
    s += t;
  }
};

// Looked up anew at each call, because the makefile is written for both option sets in turn and
// roster::Select changes which one is current. Code that runs after a Select must call this again
// instead of keeping an older reference.
tagOPTION_SET& Cur() { return *roster::Options().current; }

// The name is copied into a local buffer of 260 bytes first, so RELATIVEBASE works on the copy and
// not on the member's own name.
std::string Rel(const char* name) {
  char buf[260];
  roster::CopyField(buf, sizeof buf, name);
  return RELATIVEBASE(buf);
}
std::string Q(const std::string& s) { return Quote(s.c_str()); }
// A dot that lies before the last backslash belongs to a directory and is kept: "SRC.OLD\MAIN"
// comes back whole, while "SRC\MAIN.CPP" gives "SRC\MAIN". Forward slashes are not taken as
// separators here.
std::string NoExt(const std::string& s) {
  std::size_t dot = s.find_last_of('.');
  std::size_t slash = s.find_last_of('\\');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? s : s.substr(0, dot);
}
std::string Base(const char* name) { return BASEOF(name); }
bool Ext(const char* name, const char* e) { return EXTCMPI(name, e) == 0; }
// Nodes flagged as parser or compiler dependencies stand in the same node list as the real
// members, so loops that name things to build filter them out with this.
bool Active(const FILENODE* n) { return !(n->flags & (kNodeParserDep | kNodeCompilerDep)); }
// A Java project (in an edition that builds Java) compiles its ".JAVA" members; every other
// project its C/C++ and assembler sources.
bool JavaLang() { return ptype::IsJava(GETPROJECTTYPE()) && roster::IsJavaEdition(); }
// EXTCMPI reports equality as 0 and Ext turns that into true. The answer depends on the open
// project's type as well as on the name: a ".JAVA" file is no source in a C/C++ project, nor a
// ".C" file in a Java one.
bool LangSource(const char* n) {
  if (JavaLang()) return Ext(n, ".JAVA");
  return Ext(n, ".CPP") || Ext(n, ".CXX") || Ext(n, ".CC") || Ext(n, ".CP") || Ext(n, ".C") || Ext(n, ".ASM");
}
// The test behind the OBJS or SRCS list. GetTargetOfFile applies the same conditions one by one,
// so a change here has to be made there too, or the two will disagree on which files have an
// object.
bool Compiled(const FILENODE* n) { return Active(n) && n->kind == 0 && LangSource(n->name) && n->moduleState != 1; }
// These are exactly the types for which AppType gives "LIB". They are built by the librarian
// instead of the linker, so a new library type has to be entered in both places.
bool LibType(int t) { return t == 9 || (t >= 12 && t <= 15) || t == 18 || t == 22; }
bool Win16(int t) { return t == 0 || t == 1 || t == 5; }
bool HasBlank(const std::string& s) { return s.find(' ') != std::string::npos; }

// Class libraries are recognised by name so that they can be left out of the member lists:
// LibraryList chooses them from the option set, and a member of that kind could bring in a second
// variant. The case of the name does not matter.
bool IsClassLibraryArchive(const char* path) {
  std::string b = NoExt(Base(path));
  for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // S, M, C, L or N; "AFX"; C or D; R or W; then the end or D (LAFXCWD, NAFXCR).
  if (b.size() != 6 && b.size() != 7) return false;
  // The length test above has to come first, since b[4] and b[5] are read without a check.
  // "LAFXCWD" passes as L, AFX, C, W, D; a seven-letter name with another last letter fails.
  return std::strchr("SMCLN", b[0]) && b.compare(1, 3, "AFX") == 0 && (b[4] == 'C' || b[4] == 'D') && (b[5] == 'R' || b[5] == 'W') &&
         (b.size() == 6 || b[6] == 'D');
}

// Turns a path into a word that can stand as a make target, with no dot, colon, backslash or blank
// left in it. The question mark is the escape sign and is therefore doubled itself. A relative
// path "..\SUB\A.MAK" becomes "?P?P?BSUB?BA?PMAK". The lists that name a target and the rule that
// defines it both use this function, so they agree.
std::string TargetName(const std::string& path) {
  std::string rel = Rel(path.c_str()), out;
  for (char c : rel) {
    switch (c) {
      case '?': out += "??"; break;
      case '.': out += "?P"; break;
      case ':': out += "?C"; break;
      case '\\': out += "?B"; break;
      case ' ': out += "?S"; break;
      default: out += c;
    }
    // An escape adds two characters, so the text can reach 521 before the loop stops; the cut
    // below brings it back to 520. Lists and rules are cut alike, so a long name still matches
    // itself.
    if (out.size() >= 520) break;
  }
  return out.substr(0, 520);
}

// The first letter of the model-dependent library names. A model without an entry gives an empty
// string, which leaves the name without its leading letter.
std::string ModelLetter(int m) {
  switch (m) {
    case 0: case 1: return "S";
    case 2: return "M";
    case 3: return "C";
    case 4: return "L";
    case 11: return "N";
    default: return "";
  }
}

// Writes the libraries that the option set asks for through its flag bits, and ends the line. The
// debug suffix comes from the current option index, so the caller must have selected the set
// first. Both the LIBS macro and the library field of the link response use it.
void LibraryList(Gen& g) {
  const tagALL_OPT& o = Cur().opt;
  int t = o.targetType;
  std::string d = GetCurrentOptionIndex() == 1 ? "D" : "";
  uint32_t lf = o.libraryFlags;
  bool w32 = ptype::IsWin32Program(t);
  // Bit 16 takes the place of the choices made by bits 1 and 4, which are not looked at when it is
  // set. Bit 32 is still honoured further down in either case.
  if (lf & 16u) {
    if (!w32) g.W(" OC25" + d + ".LIB  OCS25" + d + ".LIB ");
  } else {
    if ((lf & 1u) && !w32) {
      if (lf & 2u) {
        if (lf & 32u) g.W("QMFCD25" + d + ".LIB ");
        if (lf & 4u) g.W("QMFCO25" + d + ".LIB ");
        g.W("QMFC25" + d + ".LIB ");
      } else {
        // The name is put together from model, kind, system and debug suffix. Model 4 with type 0
        // in the debug set gives L, AFX, C, W, D, hence "LAFXCWD.LIB". Type 11 takes neither R nor
        // W.
        std::string n = ModelLetter(o.model.memoryModel) + "AFX" + (ptype::IsDll(t) || t == 11 ? "D" : "C");
        if ((t >= 5 && t <= 8) || t == 14 || t == 15) n += "R";
        else if (t <= 4 || t == 12 || t == 13 || (t >= 16 && t <= 23)) n += "W";
        g.W(n + d + ".LIB ");
      }
    }
    if (lf & 4u) {
      int m = o.model.memoryModel;
      // Models 0 to 4 get the 16-bit OLE libraries, model 11 the 32-bit ones, and the latter only
      // while bit 1 is clear. Other models add nothing here.
      if (m >= 0 && m <= 4) {
        g.W("OLE2.LIB OLECLI.LIB OLESVR.LIB SHELL.LIB OLE2DISP.LIB OLE2NLS.LIB COMPOBJ.LIB STORAGE.LIB TYPELIB.LIB ");
        if (lf & 1u) g.W(" MFCOLEUI.LIB ");
      } else if (m == 11 && !(lf & 1u)) {
        g.W("SHELL32.LIB OLE32.LIB OLEAUT32.LIB UUID.LIB ");
      }
    }
  }
  if (lf & 32u) g.W(w32 ? "ODBC32.LIB ODBCCP32.LIB" : " ODBC.LIB");
  // Written even when no library was chosen, because the callers rely on it to end the line: in
  // the link response the definition file has to start on the next one.
  g.W("\n");
}

// Splits at semicolons outside double quotes and keeps the quotes, so a quoted name may hold a
// semicolon. An entry of blanks alone is trimmed to an empty string and stays in the result, so
// the caller has to test for that.
std::vector<std::string> SplitList(const char* text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (const char* p = text; *p; ++p) {
    if (*p == '"') quoted = !quoted;
    if (*p == ';' && !quoted) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  for (std::string& s : out) {
    std::size_t b = s.find_first_not_of(' ');
    std::size_t e = s.find_last_not_of(' ');
    s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  }
  return out;
}

// A name block of the current set (names each ended by a NUL, the block by an empty name), first
// pruned in place by the services of every name that is no longer a member; its names in order.
std::vector<std::string> MemberBlock(int offset) {
  // The block belongs to the option set itself, so the pruning below changes the set that is
  // current now, and the dropped names are gone for later readers as well.
  tagALL_VAROPT& v = Cur().var;
  char* block = v.Text(offset);
  int room = v.TextRoom(offset);
  block[room - 1] = block[room - 2] = '\0';  // a block filling the whole field still ends in it
  using Prune = char* (*)(char*);
  // The service is looked up by name at run time. When there is none, the block is read as it
  // stands, without pruning.
  if (auto prune = reinterpret_cast<Prune>(roster::ServicesEntry("RemoveObsoleteFiles"))) prune(block);
  std::vector<std::string> names;
  // Each step goes past one name and its NUL. The loop ends where the next name is empty, which is
  // why the two NULs set above are needed: the first ends a last name that was cut short, the
  // second ends the block.
  for (const char* p = block; *p; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

// The switch lists derived from an option set's texts, written by the makefile and the link
// response text.
namespace composed {

// The entries of a text split at any of `separators` outside double quotes (the quotes dropped
// when `dropQuotes`), each without its surrounding blanks; empty entries left out.
std::vector<std::string> Split(const char* text, const char* separators, bool dropQuotes) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  // Trims the entry gathered so far, stores it unless nothing is left, and starts afresh. It runs
  // at each separator and once more after the loop, since the last entry has no separator behind
  // it.
  auto flush = [&] {
    std::size_t b = cur.find_first_not_of(" \t");
    std::size_t e = cur.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (const char* p = text; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      if (dropQuotes) continue;
    }
    // The loop stops at the NUL, so strchr is never asked for the terminator, which it would find
    // in any separator list. With blank, comma and semicolon as separators, A=1, B="x y";C gives
    // A=1, B="x y" and C.
    if (!quoted && std::strchr(separators, *p))
      flush();
    else
      cur += *p;
  }
  flush();
  return out;
}

// Puts blanks between items but none at either end. An empty list gives an empty string, which
// callers use to see that there is nothing to write.
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) out += (out.empty() ? "" : " ") + i;
  return out;
}

// The include directories as -I switches, each quoted when it holds a blank; a Java project's
// class path after "-classpath ".
std::string Includes(const tagOPTION_SET& set) {
  const char* text = set.var.Text(varopt::kIncludeDirs);
  // An empty class path gives an empty string and not a bare "-classpath", so that Write can tell
  // the case apart and put in its own default.
  if (ptype::IsJava(set.opt.targetType)) return *text ? std::string("-classpath ") + text : std::string();
  std::vector<std::string> items;
  // Quotes in the text are dropped by the split and put back by Q, so a directory comes out the
  // same whether or not it was quoted in the options.
  for (const std::string& d : Split(text, ";", true)) items.push_back("-I" + Q(d));
  return Joined(items);
}

// A defines text as -D switches (entries end at blanks, commas and semicolons); a text that
// already holds a switch stands as it is.
std::string Defines(const char* text) {
  // Quotes are kept here because they belong to a macro's value. "DEBUG;VER=3" becomes "-DDEBUG
  // -DVER=3". One entry that starts with a dash or slash is enough for the whole text to be passed
  // on untouched. Split leaves no empty entries, so e[0] is a real character.
  std::vector<std::string> entries = Split(text, " \t,;", false);
  for (const std::string& e : entries)
    if (e[0] == '-' || e[0] == '/') return text;
  std::vector<std::string> items;
  for (const std::string& e : entries) items.push_back("-D" + e);
  return Joined(items);
}

// The library directories, each ending in a backslash and quoted when it holds a blank.
std::string LibraryDirs(const tagOPTION_SET& set) {
  std::vector<std::string> items;
  for (std::string d : Split(set.var.Text(varopt::kLibraryDirs), ";", true)) {
    // Split returns no empty entries, so back() has a character to look at. A directory that
    // already ends in a backslash does not get a second one.
    if (d.back() != '\\') d += '\\';
    items.push_back(Q(d));
  }
  return Joined(items);
}

}  // namespace composed

// A precompiled header counts as used only when bit 1 or 2 is set and a header is named. The
// answer holds for the current set and can differ between the two.
bool PchInUse() {
  const tagOPTION_SET& c = Cur();
  return (c.opt.output.outputFlags & 3u) && c.var.Text(varopt::kPchName)[0];
}

// Writes the answers the linker expects, in its fixed order: objects, program file, map file,
// libraries, definition file. Each field ends its own line, so a field left out or an extra line
// end would shift all that follow. The text is made from the current set, which LinkRule selects
// beforehand.
void LinkResponse(Gen& g, int objects) {
  const tagOPTION_SET& c = Cur();
  const tagALL_OPT& o = c.opt;
  int t = o.targetType;
  std::string out = GETOUTPUTDIRECTORY();
  std::vector<std::string> first = MemberBlock(varopt::kLinkObjects);
  std::vector<std::string> items;
  // These start-up objects go in front of everything else in the object list, one for memory model
  // 0 and otherwise one for target type 8.
  if (o.model.memoryModel == 0) items.push_back("ct.obj");
  else if (t == 8) items.push_back("cx.obj");
  // Keys of the objects that the set's own block puts first, taken after the extension was changed
  // to .OBJ, so that the member loop below compares like with like.
  std::vector<std::string> firstUpper;
  for (const std::string& f : first) {
    std::string r = Rel(f.c_str());
    char buf[260];
    roster::CopyField(buf, sizeof buf, r.c_str());
    REPLACEEXT(buf, ".OBJ");
    items.push_back(Q(buf));
    firstUpper.push_back(PrjMapKey(buf));
  }
  // The object made along with the precompiled header is linked when bit 2 is set or when the
  // project has no other object. Write uses the same condition for the rule that makes this file;
  // the two have to stay in step. The directory is joined straight to the name, so it must bring
  // its own backslash.
  if (PchInUse() && ((o.output.outputFlags & 2u) || objects == 0)) {
    std::string dir = GETPRECOMPHEADERDIRECTORY();
    std::string hb = NoExt(Base(c.var.Text(varopt::kPchName)));
    std::string q = HasBlank(dir) || HasBlank(hb) ? "\"" : "";
    items.push_back(q + dir + hb + ".PCO" + q);
  }
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if ((n->kind != 0 && n->kind != 2) || !Active(n) || n->moduleState == 1) continue;
    // With an output directory the compiled objects lie there under their bare names. Included
    // objects (kind 2) are not compiled and keep their own path.
    if (!out.empty() && n->kind == 0) {
      items.push_back(Q(out + NoExt(Base(n->name)) + ".OBJ"));
    } else {
      std::string r = NoExt(Rel(n->name)) + ".OBJ";
      bool dup = false;
      // An object already placed by the set's block is not named a second time here, which keeps
      // the order chosen there.
      for (const std::string& f : firstUpper) dup = dup || f == PrjMapKey(r.c_str());
      if (!dup) items.push_back(Q(r));
    }
  }
  // A plus sign at a line's end tells the linker that the object list goes on. It is written
  // before each item but the first, so the last line carries none.
  for (std::size_t i = 0; i < items.size(); ++i) g.W((i ? "+\n" : "") + items[i]);
  std::string td = GetTargetDirectory();
  std::string pd = GETPROJECTDIRECTORY();
  // The program is linked under a temporary name, which the rule in Write renames once the link is
  // done. The directory is written only when it differs from the project's, compared without
  // regard to case.
  if (lstrcmpiA(td.c_str(), pd.c_str()) != 0) {
    std::string t2 = td;
    if (!t2.empty() && t2.back() == '\\') t2.pop_back();
    g.W("\n" + Q(t2 + "\\$$QOV$$"));
  } else {
    g.W("\n$$QOV$$");
  }
  // The extension has to match the PROJTYPE that AppType gives for the same type, because the
  // rename afterwards looks for $$QOV$$.$(PROJTYPE). It also brings the line end that closes this
  // field.
  if (t == 0 || t == 2 || t == 4 || t == 5 || t == 6 || t == 8 || t == 10 || t == 16 || t == 19 || t == 20 || t == 23) g.W(".EXE\n");
  else if (ptype::IsDll(t) || t == 11) g.W(".DLL\n");
  else if (t == 7) g.W(".COM\n");
  else if (LibType(t)) g.W(".LIB\n");
  char project[260];
  GETPROJECTNAME(project);
  // The map field must not be skipped, or the libraries would be read as its answer. NUL sends the
  // map to the null device when none is wanted.
  if (o.link.linkFlags & 8u) g.W(Q(std::string(project) + ".MAP") + "\n");
  else g.W("NUL\n");
  if (std::string dirs = composed::LibraryDirs(c); !dirs.empty()) g.W(dirs + " ");
  // Quotes are taken off so that Q can decide anew; an entry that held nothing else is then empty
  // and is passed over.
  for (std::string name : SplitList(c.var.Text(varopt::kLinkList1))) {
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    if (!name.empty()) g.W(Q(name) + " ");
  }
  std::vector<std::string> extra = MemberBlock(varopt::kLinkList2);
  for (const std::string& e : extra) g.W(Q(Rel(e.c_str())) + " ");
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if (n->kind != 8) continue;
    if (Ext(n->name, ".LIB") && !IsClassLibraryArchive(n->name)) {
      bool listed = false;
      // Both names are brought to their relative form and compared without regard to case, so a
      // library member that the block already names is not listed twice. For a DLL member the
      // linker is given the .LIB of the same name.
      for (const std::string& e : extra) listed = listed || lstrcmpiA(Rel(e.c_str()).c_str(), Rel(n->name).c_str()) == 0;
      if (!listed) g.W(Q(Rel(n->name)) + " ");
    } else if (Ext(n->name, ".DLL")) {
      g.W(Q(NoExt(Rel(n->name)) + ".LIB") + " ");
    }
  }
  // The system libraries follow the target type. Type 5 builds two names from the model letter:
  // with model 4 the text starts "LWINDOS SWL LIBW.LIB".
  if (t == 0 || t == 1) g.W("LIBW.LIB COMMDLG.LIB SHELL.LIB ");
  else if (ptype::IsWin32Program(t)) g.W("KERNEL32.LIB GDI32.LIB USER32.LIB ");
  else if (t == 5) g.W(ModelLetter(o.model.memoryModel) + "WINDOS SW" + ModelLetter(o.model.memoryModel) + " LIBW.LIB COMMDLG.LIB SHELL.LIB ");
  LibraryList(g);
  if (!ptype::IsDos(t) && !ptype::IsJava(t)) g.W(Q(roster::ProjectDefFile()));
  // The semicolon ends the response, so the linker asks nothing further. For DOS and Java types it
  // stands alone in the place of the definition file.
  g.W(";\n");
}

// Writes the link command twice, inside !IF $(DEBUG) and !ELSE, each with the response of its own
// option set, so one makefile serves both builds. With head it is a full inference rule; without
// it only the commands, and the caller must have written the target line.
void LinkRule(Gen& g, bool head, int objects) {
  // LinkResponse reads whatever set is current, so both sets are selected in turn and the caller's
  // choice is put back at the end. Write keeps using values of its own set after this call.
  int saved = GetCurrentOptionIndex();
  const char* line = head ? ".OBJ.EXE:\n\t\t$(LNK) $(LFLAGS) @<<$(PROJ).LNK\n" : "\t\t$(LNK) $(LFLAGS) @<<$(PROJ).LNK\n";
  g.W("!IF $(DEBUG)\n");
  g.W(line);
  roster::Select(1);
  LinkResponse(g, objects);
  g.W("<<\n!ELSE\n");
  g.W(line);
  roster::Select(0);
  LinkResponse(g, objects);
  g.W("<<\n!ENDIF\n");
  roster::Select(saved);
}

// Lists the inputs of the librarian, each with a plus sign for adding. Lists wrap with an
// ampersand here, the librarian's sign that a response goes on, in place of the makefile's
// backslash.
void LibrarianObjects(Gen& g) {
  std::string out = GETOUTPUTDIRECTORY();
  g.ListStart();
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    bool lib = n->kind == 8 && Ext(n->name, ".LIB") && !IsClassLibraryArchive(n->name);
    if ((n->kind != 0 && n->kind != 2 && !lib) || !Active(n) || n->moduleState == 1) continue;
    std::string item;
    if (n->kind == 0 && !out.empty()) {
      std::string o2 = out;
      item = " + $(OUTPUTDIR)\\" + Q(NoExt(Base(n->name)));
    } else {
      // A library member goes in whole and keeps its full name. For objects the extension is taken
      // off here and .OBJ is added below, after any closing quote.
      item = " +" + Q(lib ? Rel(n->name) : NoExt(Rel(n->name)));
    }
    if (n->kind == 0 || n->kind == 2) item += ".OBJ";
    g.Item(item, " &\n\t\t");
  }
}

// Ends the LFLAGS line that SetBlock has begun, adding one /RC binding for each resource. The line
// end is written for every target type, even when there is nothing to bind.
void ResourceBindings(Gen& g) {
  int t = Cur().opt.targetType;
  std::string out = GETOUTPUTDIRECTORY();
  if (Win16(t) || ptype::IsWin32Program(t) || ptype::IsWin32Library(t)) {
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
      if (!Active(n) || (n->kind != 3 && n->kind != 4) || !(Ext(n->name, ".RES") || Ext(n->name, ".RC"))) continue;
      // An .RC script is compiled into the output directory, so its result is named there. A ready
      // .RES member is used where it lies.
      std::string res = Ext(n->name, ".RC") && !out.empty() ? Q(out + NoExt(Base(n->name)) + ".RES") : Q(NoExt(Rel(n->name)) + ".RES");
      g.W(" /RC  " + res + " :");
    }
  }
  g.W("\n");
}

// Writes a numbered pair of macros, CFLAGS_n and DEFINES_n, for each file with options of its own.
// The number is kept in the record, because the per-file rules at the end of the makefile refer to
// the macros by it. SetBlock must therefore have run before those rules are written.
void FileFlagMacros(Gen& g) {
  tagOPTION_SET& c = Cur();
  int n = 1;
  for (sFileLevelOptions* r = c.fileOptions; r; r = r->next, ++n) {
    // ComposeText takes no option set, it works on the current one. The record's values are
    // therefore laid over the set for a moment, both texts are composed, and the saved copies are
    // put back before anything else can read the set.
    tagALL_OPT savedOpt = c.opt;
    tagALL_VAROPT savedVar = c.var;
    c.opt.source = r->source;
    c.opt.optimize = r->optimize;
    c.opt.codeGen = r->codeGen;
    c.opt.output = r->output;
    c.opt.warningMask = r->warningMask;
    c.opt.debug = r->debug;
    // Only the fields marked perFile come from the record. The copy starts two bytes into each
    // field, so the first two bytes keep the set's own values.
    for (const varopt::Field& f : varopt::kFields)
      if (f.perFile) std::memcpy(c.var.body + f.offset + 2, r->textOptions->body + f.offset + 2, static_cast<std::size_t>(f.size - 2));
    std::string sw = roster::ComposeText(1);
    std::string defs = composed::Defines(c.var.Text(varopt::kDefines));
    c.opt = savedOpt;
    c.var = savedVar;
    g.W("CFLAGS_" + std::to_string(n) + "\t= " + sw + "\n");
    g.W("DEFINES_" + std::to_string(n) + "\t= " + defs + "\n");
    r->number = static_cast<int16_t>(n);
  }
}

// The existence tests are written "EXIST(" with no blank before the parenthesis: that is the
// keyword form the make utility's expression reader takes.
void SetBlock(Gen& g) {
  // Called once for each set, inside the two branches of !IF $(DEBUG) in Write, right after
  // Select. It must define the same macro names both times, since the rest of the makefile is
  // written once and refers to them.
  tagOPTION_SET& c = Cur();
  int t = c.opt.targetType;
  std::string out = GETOUTPUTDIRECTORY();
  if (out.empty()) {
    g.W("OUTPUTDIR\t= .\nCREATEOUTPUTDIR\t=\n");
  } else {
    // The last character is cut off as the closing backslash: "C:\APP\OUT\" gives "C:\APP\OUT".
    // The makefile tests for the directory when it is read; if it is there, CREATEOUTPUTDIR is
    // empty and the createdir rule has nothing to do for it.
    std::string d = Q(out.substr(0, out.size() - 1));
    g.W("OUTPUTDIR\t= " + d + "\n!IF EXIST(" + d + ")\nCREATEOUTPUTDIR\t=\n!ELSE\nCREATEOUTPUTDIR\t= if not exist $(OUTPUTDIR)\\*.* md $(OUTPUTDIR)\n!ENDIF\n");
  }
  std::string td = GetTargetDirectory();
  // A target directory equal to the project's is written as a dot, like an output directory that
  // was never set.
  if (td.empty() || lstrcmpiA(td.c_str(), GETPROJECTDIRECTORY()) == 0) {
    g.W("TARGETDIR\t= .\nCREATETARGETDIR\t=\n");
  } else {
    std::string d = Q(td.substr(0, td.size() - 1));
    g.W("TARGETDIR\t= " + d + "\n!IF EXIST(" + d + ")\nCREATETARGETDIR\t=\n!ELSE\nCREATETARGETDIR\t= if not exist $(TARGETDIR)\\*.* md $(TARGETDIR)\n!ENDIF\n");
  }
  bool cpp = !JavaLang();
  if (cpp) {
  g.W("\nSYMROOT\t\t= ");
  if (PchInUse()) {
    std::string dir = GETPRECOMPHEADERDIRECTORY();
    std::string h = NoExt(c.var.Text(varopt::kPchName));
    // The root is the header's path without extension, so that .SYM and .PCO can be added to it
    // wherever $(SYMROOT) is used. With a precompiled-header directory, only the header's bare
    // name is kept and put behind it.
    g.W(" " + (dir.empty() ? Q(Rel(h.c_str())) : Q(dir + Base(h.c_str()))) + " ");
  }
  g.W("\nSYMS\t\t= ");
  if (PchInUse()) g.W("$(SYMROOT).SYM ");
  g.W("\nLIBS\t\t= ");
  g.ListStart();
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (n->kind == 8 && Ext(n->name, ".LIB") && !IsClassLibraryArchive(n->name)) g.Item(Q(Rel(n->name)) + " ");
  if (t == 0 || t == 1 || t == 10 || t == 11) g.W("LIBW.LIB COMMDLG.LIB SHELL.LIB ");
  else if (ptype::IsWin32Program(t)) g.W("KERNEL32.LIB GDI32.LIB USER32.LIB ");
  else g.W("\n");
  if (t <= 4 || t == 16 || t == 17 || t == 19 || t == 20 || t == 21 || t == 23) LibraryList(g);
  }
  g.W("\nCFLAGS\t\t= " + roster::ComposeText(1) + " \n");
  FileFlagMacros(g);
  // A Java project needs neither linker flags nor resource bindings; its block ends with the
  // compiler flags.
  if (!cpp) return;
  g.W("LFLAGS\t\t= " + roster::ComposeText(2));
  ResourceBindings(g);
}

// Looks up two parallel tables by target type, 0 to 25. Type 2 gives "WIN32 EXE" and "EXE".
// Outside that range both results are null, and Write puts nothing after the equals sign. A new
// type needs an entry at the same place in both tables.
const char* AppType(int t, const char** projType) {
  static const char* const kApp[] = {"WINDOWS EXE", "WINDOWS DLL", "WIN32 EXE", "WIN32 DLL", "WIN32 CONSOLE", "WINIO", "DOS EXE",
                                     "DOS COM", "DOSX EXE", "LIB", "OS2 EXE", "OS2 DLL", "WINDOWS LIB", "WIN32 LIB", "DOS LIB",
                                     "DOSX LIB", "WIN32 EXE", "WIN32 DLL", "WIN32 LIB", "WIN32 CONSOLE", "WIN32 EXE", "WIN32 DLL",
                                     "WIN32 LIB", "WIN32 CONSOLE", "JAVA CONSOLE", "JAVA APPLET"};
  static const char* const kProj[] = {"EXE", "DLL", "EXE", "DLL", "EXE", "EXE", "EXE", "COM", "EXE", "LIB", "EXE", "DLL", "LIB",
                                      "LIB", "LIB", "LIB", "EXE", "DLL", "LIB", "EXE", "EXE", "DLL", "LIB", "EXE", "class", "class"};
  if (t < 0 || t > 25) {
    *projType = nullptr;
    return nullptr;
  }
  *projType = kProj[t];
  return kApp[t];
}

// Writes the commands that move from cwd to the member's directory, then updates cwd to match. The
// caller passes the same cwd on to the next member, so each move is worked out from where the last
// one ended.
void SubprojectChdir(Gen& g, const std::string& member, std::string& cwd) {
  // For a name without a backslash find_last_of gives npos, and npos + 1 wraps to 0. The directory
  // is then empty and no command is written.
  std::string d = member.substr(0, member.find_last_of('\\') + 1);
  char* rel = nullptr;
  int ok = ComputeAnchoredPath(&rel, d.c_str(), cwd.c_str());
  if (ok && rel) d = rel;
  if (rel) freeMe(rel);
  for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A cd does not change the drive, so another drive needs a line of its own first. The drive is
  // then taken off the path given to cd.
  if (d.size() >= 2 && d[1] == ':' && std::tolower(static_cast<unsigned char>(d[0])) != std::tolower(static_cast<unsigned char>(cwd[0])))
    g.W(std::string("\t\t") + d[0] + ":\n");
  std::size_t last = d.find_last_of('\\');
  if (last != std::string::npos) {
    std::string cd = d.substr(0, last + 1);
    if (cd.size() >= 2 && cd[1] == ':') cd = cd.substr(2);
    // The dot after the closing backslash keeps the path from ending in one: "..\sub\" becomes
    // "..\sub\.", which is valid for cd and cannot swallow a closing quote.
    g.W("\t\tcd " + Q(cd + ".") + "\n");
    char* joined = nullptr;
    if (AddFileSpec(&joined, cd.c_str(), cwd.c_str()) && joined) {
      std::string j = joined;
      freeMe(joined);
      // Kept with its closing backslash, as the start value was. When the joined path has no
      // backslash at all, the cut leaves nothing and one is added to the whole instead.
      cwd = j.substr(0, j.find_last_of('\\') + 1);
      if (cwd.empty()) cwd = j + "\\";
    }
  }
}

// Writes one nested make call for each sub-project into the rule being written. The commands
// change directory as they go, so cwd starts at the project's directory and is carried through the
// loop.
void SubprojectMakes(Gen& g, const std::string& target, const char* project) {
  std::string cwd = GETPROJECTDIRECTORY();
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if (n->kind != 5 && n->kind != 6) continue;
    // A member with the project's own base name is left out, since the makefile would otherwise
    // call itself without end.
    if (lstrcmpiA(NoExt(Base(n->name)).c_str(), project) == 0) continue;
    SubprojectChdir(g, n->name, cwd);
    std::string mak = NoExt(Base(n->name)) + ".MAK";
    for (char& c : mak) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // SUB_DEBUG hands the choice of build down: the head of a generated makefile takes DEBUG from
    // it when it is defined, so sub-projects build the same variant as the master.
    g.W("\t\t$(MAKE) -f" + Q(mak) + " $(MFLAGS) \"SUB_DEBUG=$(DEBUG)\" " + target + "\n");
  }
}

// Writes the generated text with CR LF line ends through a temporary file; false (and a level-3
// status text) when it could not be written.
bool Finish(Gen& g, const std::string& path) {
  // Text mode on disk: every line end is a carriage return and a line feed.
  std::string crlf;
  crlf.reserve(g.s.size() + g.s.size() / 16);
  for (char c : g.s) {
    // Every newline gets its carriage return here, so text given to Gen must not hold its own, or
    // the line would end in two.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::string tmp = path + "~";
  // Opened in binary mode, because the line ends are already complete and text mode would add
  // another carriage return.
  FILE* f = pf_fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr;
  if (f) {
    ok = std::fwrite(crlf.data(), 1, crlf.size(), f) == crlf.size();
    // Buffered data may be written only at the close, so a full disk can show up here for the
    // first time.
    if (std::fclose(f) != 0) ok = false;
  }
  // The old makefile is replaced only after the new text is completely written, so a failure
  // leaves it as it was. The temporary file lies beside it, which keeps the move on one volume.
  if (ok) ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) {
    // The pointer serves only as a sign that the temporary file was created; it has been closed by
    // now.
    if (f) pf_remove(tmp.c_str());
    roster::StatusText(("Error writing to file " + path).c_str(), 3);
  }
  return ok;
}

// The rest of a Java project's makefile, from its inference rule on: the own compiler builds
// through compall/compall2 from SRCS and ends after the batch rules; the outside compiler builds
// the class files of OBJS and keeps the dependency include and the per-file rules.
void JavaRest(Gen& g, bool own, const std::string& out, int objects, bool subs, int bats, const char* project, bool buildable) {
  g.W("\n\n.SUFFIXES: .JAVA .CLASS \n\n");
  if (own && !out.empty())
    g.W(".JAVA.CLASS:\n\t$(JAVAC) $(CFLAGS) $(INCLUDES) -d $(OUTPUTDIR) $*.java\n\n");
  else
    g.W(".JAVA.CLASS:\n\t$(JAVAC) $(CFLAGS) $(INCLUDES) $*.java\n\n");
  if (!buildable) {
    // A project that is not buildable still gets an "all" target, which leads straight to the
    // closing message.
    g.W("\n\nall:\t\t_done\n");
  } else if (!own) {
    g.W("\n\nall:\tnoteout createdir $(PRECOMPILE) $(OBJS) $(POSTCOMPILE) _done\n");
    g.W("\n\nall2:\tcreatedir $(PRECOMPILE) $(OBJS) $(POSTCOMPILE) _done\n");
  } else {
    // The three targets differ in two ways: "all" also announces the output directory, and "all3",
    // which buildall uses, goes through compall2, whose command lacks -make.
    g.W("\n\nall:\tnoteout createdir $(PRECOMPILE) compall $(POSTCOMPILE) _done\n");
    g.W("\n\nall2:\tcreatedir $(PRECOMPILE) compall $(POSTCOMPILE) _done\n");
    g.W("\n\nall3:\tcreatedir $(PRECOMPILE) compall2 $(POSTCOMPILE) _done\n");
    std::string d = out.empty() ? "" : "-d $(OUTPUTDIR) ";
    g.W("\n\ncompall:\t$(OBJS)\n!IF \"$(SRCS)\" != \"\"\n\t$(JAVAC) $(CFLAGS) $(INCLUDES) " + d +
        "-make -cdb $(PROJ).cdb @<<\n\t$(SRCS)\n<<\n!ENDIF\n");
    // These lines become further commands of compall, so they must be written before the next
    // target starts. The sub-projects are thus built after the project's own sources.
    if (subs) SubprojectMakes(g, "all2", project);
    g.W("\n\ncompall2:\t$(OBJS)\n!IF \"$(SRCS)\" != \"\"\n\t$(JAVAC) $(CFLAGS) $(INCLUDES) " + d + "-cdb $(PROJ).cdb @<<\n\t$(SRCS)\n<<\n!ENDIF\n");
    if (subs) SubprojectMakes(g, "all3", project);
  }
  g.W("\nnoteout:\n\tREM Output to $(OUTPUTDIR)\n");
  g.W("\ncreatedir:\n\t$(CREATEOUTPUTDIR)\n\t$(CREATETARGETDIR)\n\t");
  g.W("\n_done:\n\t\tREM  Project is up to date");
  // The targets for a full rebuild differ because all3 is written only for the own compiler.
  g.W(own ? "\n\nbuildall:\tclean\tall3\n\n\nclean:\n" : "\n\nbuildall:\tclean\tall\n\n\nclean:\n");
  if (objects > 0) g.W("\t\t-del $(TARGETDIR)\\$$QOV$$.$(PROJTYPE)\n\t\t-del $(PROJ).CLE\n");
  std::string q = HasBlank(project) ? "\"" : "";
  std::string dpd = std::string(project) + ".DPD";
  bool deps = (Cur().opt.make.makeFlags & 1u) != 0;
  // Whether the file exists is tested now, while the makefile is generated, and not when clean
  // runs.
  if (deps && GetFileAttributesA(dpd.c_str()) != INVALID_FILE_ATTRIBUTES) g.W("\t\t-del " + q + project + ".dpd" + q + "\n");
  if (objects > 0) g.W("\t\t-del $(OBJS)\n");
  if (subs) SubprojectMakes(g, "$@", project);
  g.W("link:\n\n");
  g.W("\n\n");
  if (bats > 0) {
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (n->kind == 7) g.W("\n" + TargetName(Base(n->name)) + ":\n\t\t" + Q(Rel(n->name)) + " \n\n");
    g.W("\n");
  }
  // The own compiler receives all sources in one call through SRCS, so it needs no rule for a
  // single class file.
  if (own) {
    g.W("\n\n");
    return;
  }
  if (deps) {
    g.W("\n!IF EXIST(" + q + project + ".dpd" + q + ")");
    g.W("\n!INCLUDE " + q + project + ".dpd" + q);
    g.W("\n!ENDIF");
  }
  // Per-file rules of the class files.
  for (sFileLevelOptions* r = Cur().fileOptions; r; r = r->next) r->mark = 0;
  if (!out.empty()) {
    g.W("\n\n");
    bool outBlank = false;
    for (int i = 0; i < 2; ++i) outBlank = outBlank || HasBlank(roster::Options().slot[i].var.Text(varopt::kOutputDir));
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
      if (!Active(n) || n->kind != 0 || !LangSource(n->name)) continue;
      std::string src = Q(Rel(n->name));
      std::string base = NoExt(Base(n->name));
      std::string target = n->target && *n->target ? std::string(n->target) : std::string();
      // A file with options of its own gets a rule with its numbered flags and is marked as done;
      // the others use the common CFLAGS.
      if (sFileLevelOptions* rec = FindFileLevelOptionsStruct(Rel(n->name).c_str())) {
        rec->mark = 1;
        g.W("\n\n$(OUTPUTDIR)\\" + (target.empty() ? Q(base) + ".class" : target) + ":\t" + src + "\n\t\t$(JAVAC) $(CFLAGS_" +
            std::to_string(rec->number) + ") $(INCLUDES) -d $(OUTPUTDIR) " + src + "\n\n");
      } else {
        std::string qq = outBlank || HasBlank(base) ? "\"" : "";
        g.W("\n\n$(OUTPUTDIR)\\" + (target.empty() ? qq + base + ".class" + qq : qq + target + qq) + ":\t" + src +
            "\n\t\t$(JAVAC) $(CFLAGS) $(INCLUDES) -d $(OUTPUTDIR) " + src + "\n\n");
      }
    }
  }
  for (sFileLevelOptions* r = Cur().fileOptions; r; r = r->next) {
    // What remains are records whose file the pass over the members did not handle, and all
    // records when there is no output directory.
    if (r->mark) continue;
    std::string nn = std::to_string(r->number);
    std::string base = NoExt(r->fileName);
    std::string qq = HasBlank(base) ? "\"" : "";
    std::string src = Q(Rel(r->fileName));
    if (!out.empty())
      g.W("\n\n$(OUTPUTDIR)\\" + qq + base + ".class" + qq + ":\t" + src + "\n\t\t$(JAVAC) $(CFLAGS_" + nn + ") $(INCLUDES) -d $(OUTPUTDIR) " + src + "\n\n");
    else
      g.W("\n\n$(OUTPUTDIR)\\" + qq + base + ".class" + qq + ":\t" + src + "\n\t\t$(JAVAC) $(CFLAGS_" + nn + ") " + src + "\n\n");
  }
  g.W("\n\n");
}

bool Write(const std::string& path) {
  tagOPTION_SETS& sets = roster::Options();
  int t = Cur().opt.targetType;
  // C/C++: the edition builds C/C++ and the project is not Java; Java: the edition builds Java
  // and the project is Java. A project for which neither holds gets no makefile.
  const bool java = ptype::IsJava(t) && roster::IsJavaEdition();
  const bool cpp = !ptype::IsJava(t) && roster::IsCppEdition();
  if (!java && !cpp) return false;
  // Bit 1 of the project flags, or a limited edition, selects the outside compiler. The same test
  // picks the tool name "javac" below.
  const bool outside = java && ((Cur().opt.project.projectFlags & 1u) || roster::IsLimitedEdition());
  const bool own = java && !outside;
  char project[260];
  GETPROJECTNAME(project);
  Gen g;
  // Remembered before the sets are switched. It decides the default of DEBUG and which set is made
  // current again after both blocks.
  int current = static_cast<int>(sets.currentIndex);
  const char* projType = nullptr;
  const char* appType = AppType(t, &projType);
  g.W(std::string("ORIGIN\t\t= ") + roster::ProductCaption() + "\nORIGIN_VER\t= Version 7.22\nVERSION\t\t= " + (current == 1 ? "DEBUG" : "RELEASE") + "\n");
  // A value handed down by a master makefile wins. Without one, DEBUG follows the set that is
  // current now.
  g.W(std::string("\n!IFDEF SUB_DEBUG\nDEBUG\t\t= $(SUB_DEBUG)\nNDEBUG\t\t= !$(SUB_DEBUG)\n!ELSE\nDEBUG\t\t= ") + (current == 1 ? "1" : "0") +
      "\nNDEBUG\t\t= " + (current == 1 ? "0" : "1") + "\n!ENDIF\n");
  g.W("\nPROJ\t\t= " + Q(project) + "\n");
  g.W(std::string("APPTYPE\t\t= ") + (appType ? std::string(appType) + "\n" : ""));
  g.W(std::string("PROJTYPE\t= ") + (projType ? std::string(projType) + "\n\n" : ""));
  const std::string javac = ((Cur().opt.project.projectFlags & 1u) || roster::IsLimitedEdition()) ? "javac" : "qj";
  if (cpp)
    g.W("CC\t\t= QN\nCPP\t\t= QPP\nJAVAC\t\t= " + javac + "\nMAKE\t\t= TINKER\nRC\t\t= DAZ\nHC\t\t= HC31\nASM\t\t= QN\nDISASM\t\t= ROR2IRO\n");
  else
    g.W("JAVAC\t\t= " + javac + "\nMAKE\t\t= TINKER\n");
  g.W("LNK\t\t= LINK\n");
  int dlls = 0;
  if (cpp) {
    g.W("DLLS\t\t= ");
    g.ListStart();
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (n->kind == 8 && Ext(n->name, ".DLL")) {
        // For a DLL member the project links against the library of the same name, so that is what
        // DLLS lists. The count tells later whether clean has such libraries to delete.
        g.Item(Q(NoExt(Rel(n->name)) + ".LIB") + " ");
        ++dlls;
      }
  }
  g.W("\n\nHEADERS\t\t= ");
  g.ListStart();
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (n->kind == 1) g.Item(Q(Rel(n->name)) + " ");
  if (cpp) g.W("\n\nDEFFILE\t\t= " + Q(roster::ProjectDefFile()) + "\n");
  g.W("\n!IF $(DEBUG)\n");
  roster::Select(1);
  SetBlock(g);
  g.W("DEFINES\t\t= " + composed::Defines(Cur().var.Text(varopt::kDefines)) + "\n!ELSE\n");
  roster::Select(0);
  SetBlock(g);
  g.W("DEFINES\t\t= " + composed::Defines(Cur().var.Text(varopt::kDefines)) + "\n!ENDIF\n\n");
  // The original set has to be current again before o and out are taken below, because the rest of
  // the function reads its options from them.
  roster::Select(current);
  const tagALL_OPT& o = Cur().opt;
  std::string out = GETOUTPUTDIRECTORY();
  if (cpp) g.W("HFLAGS\t\t= $(CFLAGS) \n");
  g.W("MFLAGS\t\t= MASTERPROJ=$(PROJ) \n");
  if (cpp) {
    g.W("LIBFLAGS\t= " + roster::ComposeText(10) + " \n");
    g.W("RESFLAGS\t= " + roster::ComposeText(4) + " \n");
  }
  g.W("DEBUGGERFLAGS\t= " + roster::ComposeText(6) + " \n");
  if (cpp) {
    g.W("AFLAGS\t\t= $(CFLAGS) \nHELPFLAGS\t= \n\n");
    int m = o.model.memoryModel;
    g.W(std::string("MODEL\t\t= ") + (m == 1 ? "S" : m == 2 ? "M" : m == 4 ? "L" : "N") + "\n\n");
  }
  g.W(own ? "PAR\t\t= PROJS BATS SRCS\n\n" : "PAR\t\t= PROJS BATS OBJS\n\n");
  if (cpp) g.W("RCDEFINES\t= " + composed::Defines(Cur().var.Text(varopt::kRcDefines)) + "\n\n");
  std::string includes = composed::Includes(Cur());
  if (java && !out.empty())
    g.W(includes.empty() ? "INCLUDES\t= -classpath $(CLASSPATH);$(OUTPUTDIR)\n\n" : "INCLUDES\t= " + includes + ";$(OUTPUTDIR)\n\n");
  else
    g.W("INCLUDES\t= " + includes + "\n\n");

  // These counts steer the later parts. Above all, objects, the sum of included objects and
  // compiled sources, decides whether there is anything to link.
  int objects = 0, rcs = 0, helps = 0, bats = 0;
  bool subs = false;
  if (cpp) {
    g.W("INCLUDEDOBJS\t= ");
    g.ListStart();
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (n->kind == 2) {
        g.Item(" " + Q(Rel(n->name)) + " ");
        ++objects;
      }
  }
  g.W(own ? "\n\nSRCS\t\t= " : "\n\nOBJS\t\t= ");
  const char* itemExt = own ? ".java" : outside ? ".class" : ".OBJ";
  g.ListStart();
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if (n->kind == 5 || n->kind == 6) subs = true;
    if (!Compiled(n)) continue;
    // The per-file rules further down must spell these targets in a matching way, or make would
    // not connect them. The own compiler is given source names instead, which stay where they are.
    if (!out.empty() && !own)
      g.Item(" $(OUTPUTDIR)\\" + (n->target && *n->target ? std::string(n->target) : Q(NoExt(Base(n->name))) + itemExt) + " ");
    else
      g.Item(Q(NoExt(Rel(n->name)) + itemExt) + " ");
    ++objects;
  }
  if (cpp) {
  g.W("\n\nRCFILES\t\t= ");
  g.ListStart();
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if (!Active(n) || n->kind != 4) continue;
    g.Item(out.empty() ? " " + Q(NoExt(Rel(n->name)) + ".RES") + " " : "$(OUTPUTDIR)\\" + Q(NoExt(Base(n->name))) + ".RES ");
    ++rcs;
  }
  g.W("\n\nRESFILES\t= ");
  g.ListStart();
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (Active(n) && n->kind == 3 && Ext(n->name, ".RES")) g.Item(" " + Q(NoExt(Rel(n->name)) + ".RES") + " ");
  g.W("\n\nHELPFILES\t= ");
  g.ListStart();
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    if (n->kind == 8 && (Ext(n->name, ".HPJ") || Ext(n->name, ".RTF"))) {
      g.Item(" " + Q(NoExt(Rel(n->name)) + ".HLP") + " ");
      ++helps;
    }
  }
  roster::BuildOrderList order;
  if (subs) {
    g.W("\n\nPROJS\t\t= ");
    g.ListStart();
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if ((n->kind == 5 || n->kind == 6) && n->makeStep == 0) g.Item(Q(Rel(n->name)) + " ");
  }
  g.W("\n\nBATS\t\t= ");
  g.ListStart();
  int lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0, lo3 = 0, hi3 = 0;
  // A low bound of 0 means that the range is still empty, so the first step sets it. Steps 5, 120
  // and 20 give 5 to 20 for the first range and 120 to 120 for the second.
  auto range = [](int s, int& lo, int& hi) {
    if (!lo || s < lo) lo = s;
    if (s > hi) hi = s;
  };
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    bool ordered = n->kind == 7 || ((n->kind == 5 || n->kind == 6) && subs);
    if (n->kind == 7) {
      ++bats;
      if (n->makeStep == 0) g.Item(" " + Q(Rel(n->name)) + " ");
    }
    if (!ordered) continue;
    if (n->makeStep != 0) order.Insert(n);
    int s = n->makeStep;
    // The step number picks the phase: 1 to 99 before compiling, 101 to 999 after it, above 1000
    // after linking. The values 100 and 1000 fall into no range. Step 0 means no fixed place and
    // is handled with the PRECOMPILE list.
    if (s >= 1 && s < 100) range(s, lo1, hi1);
    else if (s > 100 && s < 1000) range(s, lo2, hi2);
    else if (s > 1000) range(s, lo3, hi3);
  }
  auto inRange = [](int s, int lo, int hi) { return lo && s >= lo && s <= hi; };
  // Batch files are named by their base name and sub-projects by their full name. The rules
  // written at the end use the same forms, so each list entry finds its rule.
  auto targetOf = [](const FILENODE* n) { return n->kind == 7 ? TargetName(Base(n->name)) : TargetName(n->name); };
  if (subs || bats > 0) {
    g.W("\n\nPRECOMPILE\t= ");
    g.ListStart();
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (n->makeStep == 0 && (n->kind == 7 || (cpp && (n->kind == 5 || n->kind == 6)))) g.Item(" " + targetOf(n) + " ");
    for (auto* e = order.head; e; e = e->next)
      if (inRange(e->file->makeStep, lo1, hi1)) g.Item(" " + targetOf(e->file) + " ");
    g.W("\n\nPOSTCOMPILE\t= ");
    g.ListStart();
    for (auto* e = order.head; e; e = e->next)
      if (inRange(e->file->makeStep, lo2, hi2)) g.Item(" " + targetOf(e->file) + " ");
    if (cpp) {
      g.W("\n\nPOSTLINK\t= ");
      g.ListStart();
      for (auto* e = order.head; e; e = e->next)
        if (inRange(e->file->makeStep, lo3, hi3)) g.Item(" " + targetOf(e->file) + " ");
    }
  }
  const std::string T = "$(TARGETDIR)\\$(PROJ).$(PROJTYPE)";
  if (java) {
    JavaRest(g, own, out, objects, subs, bats, project, o.buildable != 0);
    return Finish(g, path);
  }
  g.W("\n\n.SUFFIXES: .C .CP .CPP .CXX .CC .H .HPP .HXX .COM .EXE .DLL .LIB .RTF .DLG .ASM .RES .RC .OBJ \n\n");
  for (const char* e : {"C", "CPP", "CXX", "CC", "CP"}) {
    std::string lower = e;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    g.W(std::string(".") + e + ".OBJ:\n\t$(CC) $(CFLAGS) $(DEFINES) $(INCLUDES) -o$*.obj $*." + lower + "\n\n");
  }
  std::string pchDir = GETPRECOMPHEADERDIRECTORY();
  std::string qp = pchDir.empty() ? "" : Q(pchDir);
  for (const char* e : {"H", "HPP", "HXX"}) {
    std::string lower = e;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Makes the symbol file of a header by the header's extension. The header in use also gets an
    // explicit rule at the end of the makefile.
    g.W(std::string(".") + e + ".SYM:\n\t$(CC) $(HFLAGS) $(DEFINES) $(INCLUDES) -HF -o" + qp + "$(*B).sym $*." + lower + "\n\n");
  }
  g.W(".C.EXP:\n\t$(CPP) $(CFLAGS) $(DEFINES) $(INCLUDES)   $*.c   -o$*.lst\n\n.CPP.EXP:\n\t$(CPP) $(CFLAGS) $(DEFINES) $(INCLUDES) $*.cpp -o$*.lst\n\n"
      ".CXX.EXP:\n\t$(CPP) $(CFLAGS) $(DEFINES) $(INCLUDES) $*.cxx -o$*.lst\n\n.CP.EXP:\n\t$(CPP) $(CFLAGS) $(DEFINES) $(INCLUDES)  $*.cp  -o$*.lst\n\n"
      ".CC.EXP:\n\t$(CPP) $(CFLAGS) $(DEFINES) $(INCLUDES)  $*.cc  -o$*.lst\n\n.ASM.EXP:\n\t$(CPP) $(CFLAGS) $(DEFINES) $(INCLUDES) $*.asm -o$*.lst\n\n"
      ".OBJ.COD:\n\t$(DISASM) $*.OBJ -c\n\n");
  // Here the link command is a complete inference rule. The target rule and the "link" target
  // below write the same commands again without its head line.
  LinkRule(g, true, objects);
  g.W("\n.RTF.HLP:\n\t$(HC) $(HELPFLAGS) $*.HPJ\n\n.ASM.OBJ:\n\t$(ASM) $(AFLAGS) $(DEFINES) $(INCLUDES) -o$*.obj $*.asm\n\n"
      ".RC.RES: \n\t$(RC) $(RCDEFINES) $(RESFLAGS) $(INCLUDES) $*.rc -o$*.res\n\n"
      ".DLG.RES:\n\techo ^#include \"windows.h\" >$$$*.rc\n\techo ^IF EXIST \"$*.h\" >>$$$*.rc\n\techo ^#include \"$*.h\" >>$$$*.rc\n"
      "\techo ^#include \"$*.dlg\" >>$$$*.rc\n\t$(RC) $(RCDEFINES) $(RESFLAGS) $(INCLUDES) $$$*.rc\n\t-del $*.res\n\t-ren $$$*.res $*.res\n\n");
  if (!o.buildable) {
    g.W("\n\nall:\t\t_done\n");
  } else {
    g.W("\n\nall:\tnoteout createdir $(PRECOMPILE) $(SYMS) $(OBJS) $(INCLUDEDOBJS) $(POSTCOMPILE) " + T + " $(POSTLINK) _done\n");
    g.W("\n\nall2:\tcreatedir $(PRECOMPILE) $(SYMS) $(OBJS) $(INCLUDEDOBJS) $(POSTCOMPILE) " + T + " $(POSTLINK) _done\n");
  }
  g.W("\nnoteout:\n\tREM Output to $(OUTPUTDIR)\n");
  g.W("\ncreatedir:\n\t$(CREATEOUTPUTDIR)\n\t$(CREATETARGETDIR)\n\t");
  bool pchOption = (o.output.outputFlags & 2u) != 0;
  // With bit 2 set the symbol file is a dependency beside the objects; without objects it stands
  // in for them.
  if (pchOption) g.W("\n" + T + ": $(SYMS) $(OBJS) $(INCLUDEDOBJS) $(RCFILES) $(RESFILES) $(HELPFILES) ");
  else if (objects > 0) g.W("\n" + T + ": $(OBJS) $(INCLUDEDOBJS) $(RCFILES) $(RESFILES) $(HELPFILES) ");
  else g.W("\n" + T + ": $(SYMS) $(RCFILES) $(RESFILES) $(HELPFILES) ");
  if (Win16(t) || ptype::IsWin32Program(t) || ptype::IsWin32Library(t)) g.W("$(DEFFILE)");
  // The project's own libraries that are there now (those of its sub-projects among them): the
  // target is made again when one of them changed.
  if (objects > 0) {
    std::string pd = GETPROJECTDIRECTORY();
    if (!pd.empty() && pd.back() != '\\') pd += '\\';
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
      if (n->kind != 8 || !Active(n) || !Ext(n->name, ".LIB") || IsClassLibraryArchive(n->name)) continue;
      std::string path = n->name;
      // A path counts as complete when it has a drive or starts with two backslashes. Others are
      // anchored to the project directory for the existence test, while the makefile still gets
      // the relative name. A library that is missing now is left out, because make would have no
      // rule for making it.
      const bool full = path.size() > 1 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'));
      if (!full) path = pd + path;
      if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) g.W(" " + Q(Rel(n->name)));
    }
  }
  g.W("\n");
  // A DLL with this link flag also leaves a library under the temporary name, which has to be
  // renamed together with the program.
  bool implib = ptype::IsDll(t) && (o.link.linkFlags & (1u << 16));
  if (objects > 0) {
    // The old program goes first, then the new one is made under a temporary name and renamed. The
    // finished name thus does not appear until the link step is past. The leading dash lets make
    // go on when there is nothing to delete.
    g.W("\t\t\t-del $(TARGETDIR)\\$(PROJ).$(PROJTYPE)\n");
    if (LibType(t)) {
      g.W("\t\tLIB $(TARGETDIR)\\$$QOV$$.$(PROJTYPE) $(LIBFLAGS)\\\n\t\t\t\t@<<\n");
      LibrarianObjects(g);
      g.W("\n<<");
    } else {
      LinkRule(g, false, objects);
    }
    g.W("\n\t\t\t-ren $(TARGETDIR)\\$$QOV$$.$(PROJTYPE) $(PROJ).$(PROJTYPE)\n");
    if (implib) g.W("\t\t\t-del $(TARGETDIR)\\$(PROJ).LIB\n\t\t\t-ren $(TARGETDIR)\\$$QOV$$.LIB $(PROJ).LIB\n");
  }
  // A project without sources or objects links nothing: its build says so rather than naming a
  // program that was never made.
  if (objects > 0) g.W("\t\t\t-echo $(TARGETDIR)\\$(PROJ).$(PROJTYPE) built\n");
  else g.W("\t\t\t-echo $(TARGETDIR)\\$(PROJ).$(PROJTYPE) not built: the project has no source or object files\n");
  g.W("\n_done:\n\t\tREM  Project is up to date");
  g.W("\n\nbuildall:\tclean\tall\n\n\nclean:\n");
  if (objects > 0) g.W("\t\t-del $(TARGETDIR)\\$$QOV$$.$(PROJTYPE)\n\t\t-del $(PROJ).CLE\n");
  g.W("\t\t-del $(OUTPUTDIR)\\QNPH.SYM\n");
  std::string q = HasBlank(project) ? "\"" : "";
  std::string dpd = std::string(project) + ".DPD";
  bool deps = (o.make.makeFlags & 1u) != 0;
  if (deps && GetFileAttributesA(dpd.c_str()) != INVALID_FILE_ATTRIBUTES) g.W("\t\t-del " + q + project + ".dpd" + q + "\n");
  if (objects > 0) g.W("\t\t-del $(OBJS)\n");
  if (dlls > 0)
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (n->kind == 8 && Ext(n->name, ".DLL"))
        g.W("\t\t-del " + (out.empty() ? Q(NoExt(Rel(n->name)) + ".LIB") : Q(out + NoExt(Base(n->name)) + ".LIB")) + "\n");
  if (PchInUse()) g.W("\t\t-del $(SYMROOT).SYM\n\t\t-del $(SYMROOT).PCO\n");
  if (rcs > 0)
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (Active(n) && n->kind == 4)
        g.W("\t\t-del " + (out.empty() ? Q(NoExt(Rel(n->name)) + ".RES") : Q("$(OUTPUTDIR)\\" + NoExt(Base(n->name)) + ".RES")) + "\n");
  if (helps > 0)
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (Active(n) && n->kind == 8 && (Ext(n->name, ".HPJ") || Ext(n->name, ".RTF")))
        g.W("\t\t-del " + (out.empty() ? Q(NoExt(Rel(n->name)) + ".HLP") : Q(out + NoExt(Base(n->name)) + ".HLP")) + "\n");
  // Has to come last in clean: the cd lines it writes would make the relative names of any later
  // del point to another directory. "$@" passes on the name of the target that is running.
  if (subs) SubprojectMakes(g, "$@", project);
  g.W("\ncleanres:\n");
  if (rcs > 0)
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (Active(n) && n->kind == 4)
        g.W(out.empty() ? "\t\t-del " + Q(NoExt(Rel(n->name)) + ".RES") + "\n" : "\t\t-del $(OUTPUTDIR)\\" + Q(NoExt(Base(n->name)) + ".RES") + "\n");
  g.W("\nres:\t\tcleanres $(RCFILES) all\n\n");
  g.W("\nlink:");
  // The "link" target has no dependencies, so it links what is there without compiling. The old
  // program is deleted only after the new one has been linked.
  if (objects > 0) {
    if (LibType(t)) {
      g.W("\n\t\tLIB $(TARGETDIR)\\$$QOV$$.$(PROJTYPE) $(LIBFLAGS)\\\n\t\t\t\t@<<\n");
      LibrarianObjects(g);
      g.W("\n<<");
    } else {
      g.W("\n");
      LinkRule(g, false, objects);
    }
    g.W("\n\t\t-del $(TARGETDIR)\\$(PROJ).$(PROJTYPE)\n\t\t-ren $(TARGETDIR)\\$$QOV$$.$(PROJTYPE) $(PROJ).$(PROJTYPE)");
    if (implib) g.W("\n\t\t\t-del $(TARGETDIR)\\$(PROJ).LIB\n\t\t\t-ren $(TARGETDIR)\\$$QOV$$.LIB $(PROJ).LIB\n");
  }
  g.W("\n\n");
  if (subs) {
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
      if (n->kind != 6) continue;
      g.W("\n" + TargetName(n->name) + ":\n");
      // The rule's head is written even for a member named like the project, so that lists naming
      // it still find a target, but it has no commands and so no endless recursion.
      if (lstrcmpiA(NoExt(Base(n->name)).c_str(), project) != 0) {
        // Starts from the project directory each time, since every rule runs on its own and does
        // not continue from the previous one.
        std::string cwd = GETPROJECTDIRECTORY();
        SubprojectChdir(g, n->name, cwd);
        std::string mak = NoExt(Base(n->name)) + ".MAK";
        for (char& c : mak) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        g.W("\t\t$(MAKE) -f" + Q(mak) + " \"SUB_DEBUG=$(DEBUG)\"\n");
      }
    }
    g.W("\n");
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
      if (n->kind != 5) continue;
      g.W("\n" + TargetName(n->name) + ":\n");
      std::string cwd = GETPROJECTDIRECTORY();
      SubprojectChdir(g, n->name, cwd);
      // A member of kind 5 is itself the makefile to run, so its name is used as it stands, where
      // kind 6 gets the .MAK extension.
      g.W("\t\t$(MAKE) -f" + Q(Base(n->name)) + " $(MFLAGS) \"SUB_DEBUG=$(DEBUG)\"\n");
    }
    g.W("\n");
  }
  g.W("\n\n");
  if (bats > 0) {
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (n->kind == 7) g.W("\n" + TargetName(Base(n->name)) + ":\n\t\t" + Q(Rel(n->name)) + " \n\n");
    g.W("\n");
  }
  if (deps) {
    // Tested when the makefile is read, so a project whose dependency file has not been made yet
    // can still be built.
    g.W("\n!IF EXIST(" + q + project + ".dpd" + q + ")");
    g.W("\n!INCLUDE " + q + project + ".dpd" + q);
    g.W("\n!ENDIF");
  }
  // Per-file rules.
  for (sFileLevelOptions* r = Cur().fileOptions; r; r = r->next) r->mark = 0;
  if (!out.empty()) {
    g.W("\n\n");
    bool outBlank = false;
    // Both sets are looked at, because the rule is written once while $(OUTPUTDIR) may expand to
    // the directory of either.
    for (int i = 0; i < 2; ++i) outBlank = outBlank || HasBlank(sets.slot[i].var.Text(varopt::kOutputDir));
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
      if (!Active(n)) continue;
      std::string src = Q(Rel(n->name));
      std::string base = NoExt(Base(n->name));
      if (n->kind == 0 && LangSource(n->name)) {
        sFileLevelOptions* rec = FindFileLevelOptionsStruct(Rel(n->name).c_str());
        std::string qq = outBlank || HasBlank(base) ? "\"" : "";
        if (rec) {
          rec->mark = 1;
          // A backslash right before a quote would be read as escaping it, so it is doubled when a
          // quoted name follows: the compiler gets $(OUTPUTDIR)\\"my file".obj.
          std::string sep = HasBlank(base) ? "\\\\" : "\\";
          std::string nn = std::to_string(rec->number);
          g.W("\n\n$(OUTPUTDIR)\\" + Q(base) + ".OBJ:\t" + src + "\n\t\t$(CC) $(CFLAGS_" + nn + ") $(DEFINES_" + nn + ") $(INCLUDES) -o$(OUTPUTDIR)" + sep +
              Q(base) + ".obj " + src + "\n\n");
        } else {
          std::string sep = HasBlank(base) || !qq.empty() ? "\\\\" : "\\";
          g.W("\n\n$(OUTPUTDIR)\\" + qq + base + ".OBJ" + qq + ":\t" + src + "\n\t\t$(CC) $(CFLAGS) $(DEFINES) $(INCLUDES) -o$(OUTPUTDIR)" + sep + qq +
              base + ".obj" + qq + " " + src + "\n\n");
        }
      } else if (n->kind == 4) {
        std::string qq = HasBlank(base) ? "\"" : "";
        std::string sep = HasBlank(base) ? "\\\\" : "\\";
        g.W("\n\n$(OUTPUTDIR)\\" + qq + base + ".RES" + qq + ":\t" + src + "\n\t\t$(RC) $(RESFLAGS) $(RCDEFINES) $(INCLUDES) -o$(OUTPUTDIR)" + sep + qq +
            base + ".res" + qq + " " + src + "\n\n");
      }
    }
  }
  // Second pass, for records that the member loop did not mark. Without an output directory that
  // loop does not run, so all records are handled here and their objects lie beside the sources.
  for (sFileLevelOptions* r = Cur().fileOptions; r; r = r->next) {
    if (r->mark) continue;
    std::string nn = std::to_string(r->number);
    std::string base = NoExt(r->fileName);
    std::string qq = HasBlank(base) ? "\"" : "";
    std::string src = Q(Rel(r->fileName));
    if (!out.empty()) {
      std::string sep = HasBlank(base) ? "\\\\" : "\\";
      g.W("\n\n$(OUTPUTDIR)\\" + qq + base + ".OBJ" + qq + ":\t" + src + "\n\t\t$(CC) $(CFLAGS_" + nn + ") $(DEFINES_" + nn + ") $(INCLUDES) -o$(OUTPUTDIR)" +
          sep + qq + base + ".obj" + qq + " " + src + "\n\n");
    } else {
      std::string name = NoExt(Rel(r->fileName));
      std::string q2 = HasBlank(name) ? "\"" : "";
      g.W("\n\n" + q2 + name + ".OBJ" + q2 + ":\t" + src + "\n\t\t$(CC) $(CFLAGS_" + nn + ") $(DEFINES_" + nn + ") $(INCLUDES) -o" + q2 + name + ".obj" + q2 +
          " " + src + "\n\n");
    }
  }
  // The same condition under which LinkResponse names the .PCO file. One command makes both files:
  // the symbol file that the rule is named for and the object that is linked.
  if (PchInUse() && (pchOption || objects == 0)) {
    std::string h = Cur().var.Text(varopt::kPchName);
    std::string q3 = HasBlank(pchDir) || HasBlank(h) ? "\"" : "";
    g.W("\n$(SYMROOT).SYM: " + Q(Rel(h.c_str())) + "\n\t$(CC) $(HFLAGS) $(DEFINES) $(INCLUDES) -HF" + q3 + "$(SYMROOT).SYM" + q3 + " -o" + q3 +
        "$(SYMROOT).PCO" + q3 + " " + Q(Rel(h.c_str())) + "\n\n");
  }
  g.W("\n\n");
  return Finish(g, path);
}

}  // namespace makefile

namespace roster {
// A null path becomes an empty one, since a std::string must not be built from a null pointer.
bool WriteProjectMakefile(const char* path) { return makefile::Write(path ? path : ""); }
bool ProjectGetsMakefile() {
  int t = GETPROJECTTYPE();
  // The same choice that Write makes at its start, so a project refused here for its type or
  // edition would get no makefile there either.
  bool java = ptype::IsJava(t) && IsJavaEdition(), cpp = !ptype::IsJava(t) && IsCppEdition();
  const char* prj = ProjectFilePath();
  std::size_t n = prj ? std::strlen(prj) : 0;
  bool foreign = n >= 4 && lstrcmpiA(prj + n - 4, ".MAK") == 0;  // a project opened from a foreign makefile keeps it
  return (java || cpp) && !foreign;
}
}  // namespace roster


// The object file a project source compiles into, named as the makefile names it.
BOOL GetTargetOfFile(const char* name, char* result) {
  using namespace makefile;
  if (!name || !result) return FALSE;
  FILENODE* n = FILEISINPROJECT(name);
  // The conditions of Compiled, applied to a single member: a name with no entry in the makefile's
  // object list has no target.
  if (!n || n->kind != 0 || !LangSource(n->name) || !Active(n) || n->moduleState == 1) return FALSE;
  std::string target = n->target ? n->target : "";
  if (target.size() >= 260) return FALSE;
  std::string out = GETOUTPUTDIRECTORY();
  std::string r = out;
  // A target name set for the member counts only together with an output directory, as in the
  // object list that Write produces.
  if (!target.empty() && !out.empty()) {
    r += target;
  } else {
    const char* ext = ptype::IsJava(GETPROJECTTYPE()) && roster::IsJavaEdition() ? ".class" : ".OBJ";
    if (!out.empty()) {
      if (r.back() != '\\') r += '\\';
      // Only the file name is quoted, not the directory before it, so a blank in the name gives a
      // result such as C:\OUT\"my file.OBJ".
      r += Q(NoExt(Base(n->name)) + ext);
    } else {
      std::string path = n->name;
      // A complete path is brought into a form relative to the project directory. When that fails
      // there is no usable name and the call reports failure; a name that is already relative is
      // taken as it is.
      if ((path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\')) {
        char* rel = nullptr;
        int ok = ComputeAnchoredPath(&rel, path.c_str(), GETPROJECTDIRECTORY());
        if (ok && rel) path = rel;
        if (rel) freeMe(rel);
        if (!ok) return FALSE;
        if (!path.empty() && path.back() == '\\') path.pop_back();
      }
      r += Q(NoExt(path) + ext);
    }
  }
  // The caller's buffer has to hold MAX_PATH characters: the longest accepted name has one fewer
  // and the terminator takes the last place.
  if (r.size() >= MAX_PATH) return FALSE;
  std::memcpy(result, r.c_str(), r.size() + 1);
  return TRUE;
}

// The output directory the generated makefile echoes when a build starts ("REM Output to ..."),
// taken from a line of the build's output.
BOOL ExtractOutputDirectoryForKelm(const char* line, char* result, int size) {
  // Must match the text of the noteout rule character by character, case included. A change to
  // that line has to be made here as well.
  static const char kPrefix[] = "REM Output to ";
  constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
  if (!line || !result || size < 2 || std::strncmp(line, kPrefix, kPrefixLength) != 0) return FALSE;
  std::strncpy(result, line + kPrefixLength, static_cast<std::size_t>(size));
  // strncpy leaves no terminator when the text fills the buffer. Cutting at size - 2 also keeps
  // one place free for the backslash. With size 8, "C:\OUTPUT" is cut to "C:\OUT" and ends as
  // "C:\OUT\", which fills the buffer exactly. An empty directory stays empty.
  result[size - 2] = '\0';
  std::size_t n = std::strlen(result);
  if (n > 0 && result[n - 1] != '\\') {
    result[n] = '\\';
    result[n + 1] = '\0';
  }
  return TRUE;
}
