// Dependency roots reported by the compiler tools and the dependency file: the current form
// written and read, the older make and token forms read and rewritten.
#include <windows.h>

#include <pf/crt.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "fnamutil.h"
#include "roster.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace depfile {

// The folders the dependency file's target names were made with (the output and the
// precompiled-header directory), once it was written or read: when the project's folders move
// on, the file must be written again for its rules to name the objects the makefile builds.
bool g_targetsKnown = false;
// Result of TargetFolders at that moment; it means something only while g_targetsKnown is true.
std::string g_targetsFor;
std::string TargetFolders() {
  const char* o = GETOUTPUTDIRECTORY();
  const char* pch = GETPRECOMPHEADERDIRECTORY();
  std::string out = o ? o : "";
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out + "|" + (pch ? pch : "");
}

// Start of the owning list, in the order the roots were first reported. The list, g_byName and
// g_tail describe the same roots and have to be changed together, as ADDROOT, ForgetDependency and
// FREEDEPS do.
DependencyRoot* g_head = nullptr;
// The roots by name as the tools' name comparison folds it, and the last root, so that a build's
// thousands of reports find and append their roots without walking the list.
std::unordered_map<std::string, DependencyRoot*> g_byName;
DependencyRoot* g_tail = nullptr;
// Start of the first line by which READDEPS recognises the current form. GENDEPS writes this one
// with a version behind it; the older header below is only accepted when reading.
constexpr char kHeader[] = "# Vantorixland Kelm gen.  .dpd file. V:";
constexpr char kOldHeader[] = "# Vantorix C++ gen.  .dpd file. V:";

// Copies with malloc, so names are released with free, while the roots and entries around them use
// new and delete. Returns null when memory runs out.
char* Dup(const std::string& s) {
  char* d = static_cast<char*>(std::malloc(s.size() + 1));
  if (d) std::memcpy(d, s.c_str(), s.size() + 1);
  return d;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Takes the head by reference and leaves it null, so the owner's list is empty and can be filled
// again at once.
void FreeList(DependencyEntry*& e) {
  while (e) {
    DependencyEntry* n = e->next;
    std::free(e->name);
    delete e;
    e = n;
  }
}

// Compares without regard to case but with regard to order: the same files reported in another
// order count as different. Both lists also have to end together.
bool Same(const DependencyEntry* a, const DependencyEntry* b) {
  for (; a && b; a = a->next, b = b->next)
    if (lstrcmpiA(a->name, b->name) != 0) return false;
  return !a && !b;
}

// The project's switch for dependency tracking. When it is off, GENDEPS, READDEPS and
// addDepsToProject do nothing and report success.
bool Tracking() {
  return (static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS())->make.makeFlags & 1u) != 0;
}

// Two names are the same root when lstrcmpiA finds them equal, that is when their lower-case forms
// are equal.
std::string Key(const char* name) {
  std::string k = name;
  CharLowerBuffA(k.data(), static_cast<DWORD>(k.size()));
  return k;
}

DependencyRoot* Find(const char* name) {
  auto it = g_byName.find(Key(name));
  return it == g_byName.end() ? nullptr : it->second;
}

std::string Relative(const std::string& name) {
  char buf[260];
  roster::CopyField(buf, sizeof buf, name.c_str());
  RELATIVEBASE(buf);
  ReduceDots(buf);
  return buf;
}

std::string BaseNoExt(const std::string& name) {
  std::string b = BASEOF(name.c_str());
  std::size_t dot = b.find_last_of('.');
  return dot == std::string::npos ? b : b.substr(0, dot);
}

// A dot counts only behind the last backslash: src\x.cpp becomes src\x, but a.b\c has no extension
// and stays whole.
std::string NoExt(const std::string& name) {
  std::size_t dot = name.find_last_of('.');
  std::size_t slash = name.find_last_of('\\');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot);
}

// Gives a quote mark when the name contains a blank and an empty string otherwise. Callers put it
// both before and after the name.
std::string Q(const std::string& s) { return s.find(' ') != std::string::npos ? "\"" : ""; }

// The name of a source's member when it is one, for member flags.
void MarkMember(const std::string& name) {
  // Only a name that is not in the project has an effect: it raises the update flag 0x100.
  if (FILENODE* n = FILEISINPROJECT(name.c_str())) {
    (void)n;
  } else {
    roster::MarkProjectUpdate(0x100);
  }
}

void AddCompilerDependency(const std::string& name) {
  if (FILENODE* n = FILEISINPROJECT(name.c_str())) {
    // An existing member gets the flag only if it is already a dependency or has module state 1.
    // An ordinary source file of the project is thus not turned into a dependency.
    if ((n->flags & (kNodeParserDep | kNodeCompilerDep)) || n->moduleState == 1) n->flags |= kNodeCompilerDep;
    return;
  }
  FILENODE node{};
  node.name = const_cast<char*>(name.c_str());
  node.flags = kNodeMark | kNodeCompilerDep;
  node.moduleId = -1;
  std::strcpy(node.version, "0.0");
  roster::AddMemberItem(name.c_str(), &node);
}

std::vector<std::string> ReadLines(FILE* f) {
  std::vector<std::string> lines;
  std::string l;
  int c;
  // Notes that characters came in since the last newline, so a last line without a line end is
  // kept and a file ending in a newline yields no extra empty line.
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') {
      lines.push_back(l);
      l.clear();
      any = false;
    } else if (c != '\r') {
      l += static_cast<char>(c);
    }
  }
  if (any) lines.push_back(l);
  return lines;
}

// The name on a rule line: after the tab, up to the next blank, or between double quotes.
std::string LineName(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == '\t' || line[i] == ' ')) ++i;
  // A missing closing quote makes the rest of the line the name. Without quotes the name ends at
  // the first blank, which also cuts off the continuation backslash.
  if (i < line.size() && line[i] == '"') {
    std::size_t e = line.find('"', i + 1);
    return line.substr(i + 1, e == std::string::npos ? std::string::npos : e - i - 1);
  }
  std::size_t e = line.find_first_of(" \t", i);
  return line.substr(i, e == std::string::npos ? std::string::npos : e - i);
}

// Tells whether a rule goes on in the next line. Blanks behind the backslash are ignored, and an
// empty line gives false.
bool EndsWithBackslash(const std::string& l) {
  std::size_t e = l.find_last_not_of(" \t");
  return e != std::string::npos && l[e] == '\\';
}

// Splits at blanks across line borders and does not treat quotes specially; only the older forms
// are read this way.
std::vector<std::string> Words(const std::vector<std::string>& lines) {
  std::vector<std::string> w;
  for (const std::string& l : lines) {
    std::size_t i = 0;
    while (i < l.size()) {
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
      std::size_t b = i;
      while (i < l.size() && l[i] != ' ' && l[i] != '\t') ++i;
      if (i > b) w.push_back(l.substr(b, i - b));
    }
  }
  return w;
}

}  // namespace depfile

namespace roster {
DependencyRoot* DependencyRoots() { return depfile::g_head; }

// If the name is a root, that root goes with both its lists and the search ends. Otherwise the
// name is removed from the lists of all roots.
void ForgetDependency(const char* name) {
  using namespace depfile;
  if (!name) return;
  for (DependencyRoot** link = &g_head; *link; link = &(*link)->next) {
    if (lstrcmpiA((*link)->name, name) == 0) {
      DependencyRoot* gone = *link;
      *link = gone->next;
      // The index entry has to go while the name is still allocated, since the key is computed
      // from it.
      g_byName.erase(Key(gone->name));
      if (g_tail == gone) {
        g_tail = nullptr;
        // The list has no back links, so the new last root is found by walking it. This is needed
        // only when the last root was removed.
        for (DependencyRoot* r = g_head; r; r = r->next) g_tail = r;
      }
      FreeList(gone->current);
      FreeList(gone->previous);
      std::free(gone->name);
      delete gone;
      MarkProjectUpdate(0x020);
      return;
    }
  }
  for (DependencyRoot* r = g_head; r; r = r->next)
    for (DependencyEntry** list : {&r->current, &r->previous})
      for (DependencyEntry** e = list; *e;) {
        if (lstrcmpiA((*e)->name, name) == 0) {
          DependencyEntry* gone = *e;
          *e = gone->next;
          std::free(gone->name);
          delete gone;
          MarkProjectUpdate(0x120);
        } else {
          // Advance only when nothing was removed; after a removal the link already points to the
          // following entry.
          e = &(*e)->next;
        }
      }
}
}  // namespace roster

// Reporting a known source again starts a new round: its entries become the previous list and
// current starts empty for ADDDEP to fill. A new source is appended under its upper-case name.
DependencyRoot* ADDROOT(const char* source) {
  using namespace depfile;
  if (!source) return nullptr;
  if (DependencyRoot* r = Find(source)) {
    // The last two rounds are compared here because the older one is freed on the next statement.
    if (r->hasPrevious && !Same(r->current, r->previous)) roster::MarkProjectUpdate(0x120);
    FreeList(r->previous);
    r->previous = r->current;
    r->hasPrevious = true;
    r->current = nullptr;
    return r;
  }
  DependencyRoot* r = new DependencyRoot{nullptr, nullptr, nullptr, false, Dup(Upper(source)), true};
  if (!r->name) {
    delete r;
    roster::StatusText("Insufficient memory to complete dependency operation.", 3);
    return nullptr;
  }
  (g_tail ? g_tail->next : g_head) = r;
  g_tail = r;
  g_byName.emplace(Key(r->name), r);
  return r;
}

DependencyEntry* ADDDEP(DependencyRoot* root, const char* file) {
  if (!root || !file) return nullptr;
  if (file[0] == '.' && file[1] == '\\') file += 2;
  // Walking the links themselves ends at the null link after the last entry. The new entry goes
  // there, which keeps the report order that Same relies on.
  DependencyEntry** link = &root->current;
  for (; *link; link = &(*link)->next)
    if (lstrcmpiA((*link)->name, file) == 0) return *link;
  DependencyEntry* e = new DependencyEntry{nullptr, depfile::Dup(file), true};
  if (!e->name) {
    delete e;
    roster::StatusText("Insufficient memory to complete dependency operation.", 3);
    return nullptr;
  }
  *link = e;
  root->changed = true;
  return e;
}

// Looks for a root that differs from what was known before and stops at the first. With a previous
// round the two lists decide, and an empty current one counts as different; without one the
// changed mark decides.
BOOL CHECKDEPS(void) {
  for (DependencyRoot* r = depfile::g_head; r; r = r->next) {
    bool differs = r->hasPrevious ? (!r->current || !depfile::Same(r->current, r->previous)) : r->changed;
    if (differs) {
      roster::MarkProjectUpdate(0x120);
      return TRUE;
    }
  }
  return FALSE;
}

// Forgets the previous rounds, so CHECKDEPS then goes by each root's changed mark.
void clearReps(void) {
  for (DependencyRoot* r = depfile::g_head; r; r = r->next) {
    depfile::FreeList(r->previous);
    r->hasPrevious = false;
  }
}

// Empties the index and the tail along with the list, since both point into it. Until a file is
// read or written again, DependencyTargetsMoved gives false.
void FREEDEPS(void) {
  depfile::g_targetsKnown = false;
  depfile::g_byName.clear();
  depfile::g_tail = nullptr;
  while (DependencyRoot* r = depfile::g_head) {
    depfile::g_head = r->next;
    depfile::FreeList(r->current);
    depfile::FreeList(r->previous);
    std::free(r->name);
    delete r;
  }
}

// Writes one rule per root: a target line, the source on the next line, then the dependencies.
// Roots that are neither resource scripts, compiler inputs nor headers are left out.
BOOL GENDEPS(const char* path, const char* outputDir, int depth, const char* const* subProjects) {
  using namespace depfile;
  if (!path || !Tracking()) return TRUE;
  // Names are written relative to the dependency file's own folder.
  std::string saved = GETPROJECTDIRECTORY();
  std::string p = path;
  char full[260];
  QUALIFYFILENAME(p.c_str(), full);
  std::string dir = full;
  dir = dir.substr(0, dir.find_last_of('\\') + 1);
  // The project directory is changed for the duration of the loop. A return added before it is
  // restored below would leave the project pointing at the wrong folder.
  roster::SetProjectDirectory(dir.c_str());
  std::string out = outputDir ? outputDir : GETOUTPUTDIRECTORY();
  if (!out.empty() && out.back() != '\\') out += '\\';
  std::string pch = GETPRECOMPHEADERDIRECTORY();
  bool java = ptype::IsJava(GETPROJECTTYPE()) && roster::ProjectOpen();
  std::string text = std::string(kHeader) + " 7200\r\n";
  for (DependencyRoot* r = g_head; r; r = r->next) {
    std::string src = r->name;
    std::string rel = Relative(src);
    std::string target;
    if (ISSRCRESOURCEITEM(src.c_str())) {
      // Without an output folder the target lies beside its source, so SRC\APP.RC gives
      // SRC\APP.RES:. With one, only the base name is kept and the folder goes in front.
      target = out.empty() ? Q(rel) + NoExt(rel) + ".RES" + Q(rel) + ":" : Q(out) + out + BaseNoExt(src) + ".RES" + Q(out) + ":";
    } else if (ISACOMPILERINPUTFILE(src.c_str())) {
      if (!java) {
        target = out.empty() ? Q(rel) + NoExt(rel) + ".obj" + Q(rel) + ":"
                             : Q(out.find(' ') != std::string::npos ? out : BaseNoExt(src)) + out + BaseNoExt(src) + ".obj" +
                                   Q(out.find(' ') != std::string::npos ? out : BaseNoExt(src)) + ":";
      } else {
        FILENODE* n = fileIsInProjectEx(src.c_str(), depth, subProjects);
        // A Java source takes its target name from its project node; without one no rule can be
        // written.
        if (!n || !n->target || !*n->target) continue;
        if (out.empty()) {
          target = Q(rel) + NoExt(rel) + ".class" + Q(rel) + ":";
        } else {
          std::string name = Relative(n->target);
          std::string q = Q(out.find(' ') != std::string::npos ? out : name);
          target = q + out + name + q + ":";
        }
      }
    } else if (ISAHEADERFILE(src.c_str())) {
      target = pch.empty() ? Q(rel) + NoExt(rel) + ".SYM" + Q(rel) + ":" : Q(pch) + pch + BaseNoExt(src) + ".SYM" + Q(pch) + ":";
    } else {
      continue;
    }
    text += target;
    // The source line ends in a backslash only if dependencies follow. READDEPS uses exactly this
    // to know where the rule ends.
    text += " \\\r\n\t" + Q(rel) + rel + Q(rel) + (r->current ? " \\\r\n" : " \r\n");
    for (DependencyEntry* e = r->current; e; e = e->next) {
      std::string n = Relative(e->name);
      text += "\t" + Q(n) + n + Q(n) + (e->next ? " \\" : " ") + "\r\n";
    }
  }
  roster::SetProjectDirectory(saved.c_str());
  std::string tmp = p + "~";
  FILE* f = pf_fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr;
  if (f) {
    ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0) ok = false;
  }
  if (ok) ok = MoveFileExA(tmp.c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) {
    // If the temporary file could not be opened, there is nothing to remove.
    if (f) pf_remove(tmp.c_str());
    roster::StatusText(("Error writing to file " + p).c_str(), 3);
    return FALSE;
  }
  // The flags raised for changed dependencies are settled once the file is on disk.
  roster::ClearPendingUpdate(0x120);
  // With a folder passed in, the targets do not follow the project's own output setting, so the
  // remembered folders stay as they were.
  if (!outputDir) {
    g_targetsKnown = true;
    g_targetsFor = TargetFolders();
  }
  return TRUE;
}

int OldReadDeps(const char* path, int setSettingsChanged) {
  using namespace depfile;
  FILE* f = path ? pf_fopen(path, "rb") : nullptr;
  if (!f) return 1;
  std::vector<std::string> lines = ReadLines(f);
  std::fclose(f);
  std::vector<std::string> w = Words(lines);
  bool makeForm = false;
  for (const std::string& x : w)
    if (!x.empty() && x.back() == ':') makeForm = true;
  if (makeForm) {
    DependencyRoot* root = nullptr;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (!w[i].empty() && w[i].back() == ':') {
        // Of the two words after a target, the second (past the continuation) names the root.
        if (i + 2 < w.size()) {
          root = ADDROOT(w[i + 2].c_str());
          if (root) root->changed = false;
          i += 2;
        }
        continue;
      }
      if (w[i] == "\\" || !root) continue;
      std::string n = w[i];
      // A backslash may be attached directly to a name, as in a.h\, and is cut off here.
      if (!n.empty() && n.back() == '\\') n.pop_back();
      if (n.empty()) continue;
      ADDDEP(root, n.c_str());
      // ADDDEP has just marked the root as changed. Entries that come from the file are not news,
      // so the mark is taken back.
      root->changed = false;
      MarkMember(n);
    }
  } else {
    DependencyRoot* root = nullptr;
    bool includes = false;
    for (const std::string& x : w) {
      // In the token form a plain word starts a root, +name adds a dependency to it, and a word
      // starting with a semicolon switches to plain compiler dependencies up to the end of the
      // file.
      if (includes) {
        AddCompilerDependency(x);
      } else if (x[0] == ';') {
        includes = true;
      } else if (x[0] == '+') {
        if (root) {
          ADDDEP(root, x.c_str() + 1);
          root->changed = false;
          MarkMember(x.substr(1));
        }
      } else {
        root = ADDROOT(x.c_str());
        if (root) root->changed = false;
      }
    }
  }
  if (setSettingsChanged) roster::MarkProjectUpdate(0x008);
  return 1;
}

// A missing file or disabled tracking is no failure and gives TRUE. FALSE means that a rule broke
// off after its target line, a root could not be added, or the older reader failed.
BOOL READDEPS(const char* path, int setSettingsChanged) {
  using namespace depfile;
  if (!Tracking() || !path) return TRUE;
  FILE* f = pf_fopen(path, "rb");
  if (!f) return TRUE;
  std::vector<std::string> lines = ReadLines(f);
  std::fclose(f);
  std::string first = lines.empty() ? std::string() : lines[0].substr(0, 79);
  if (first.rfind(kHeader, 0) != 0 && first.rfind(kOldHeader, 0) != 0) {
    int r = OldReadDeps(path, setSettingsChanged);
    // An older file is rewritten at once in the current form, so the next read takes the direct
    // path below.
    GENDEPS(path, nullptr, 0, nullptr);
    return r ? TRUE : FALSE;
  }
  std::size_t i = 1;
  while (i < lines.size()) {
    const std::string& l = lines[i];
    // Target lines start in the first column and contain a colon. Anything else at this point is
    // skipped.
    if (l.empty() || l[0] == ' ' || l[0] == '\t' || l.find(':') == std::string::npos) {
      ++i;
      continue;
    }
    // A target line; the next line names the source.
    if (++i >= lines.size()) return FALSE;
    std::string source = LineName(lines[i]);
    DependencyRoot* root = ADDROOT(source.c_str());
    if (!root) return FALSE;
    root->changed = false;
    bool more = EndsWithBackslash(lines[i]);
    ++i;
    while (more && i < lines.size()) {
      std::string entry = LineName(lines[i]);
      // Taken before the test for an empty name, so a line holding no name but ending in a
      // backslash does not cut the rule short.
      more = EndsWithBackslash(lines[i]);
      ++i;
      if (entry.empty()) continue;
      ADDDEP(root, entry.c_str());
      root->changed = false;
      if (FILENODE* n = FILEISINPROJECT(entry.c_str()))
        n->flags |= kNodeMark;
      else
        roster::MarkProjectUpdate(0x100);
    }
  }
  if (setSettingsChanged) roster::MarkProjectUpdate(0x008);
  g_targetsKnown = true;
  g_targetsFor = TargetFolders();
  return TRUE;
}

namespace roster {
bool DependencyTargetsMoved() {
  return depfile::Tracking() && depfile::g_targetsKnown && depfile::g_targetsFor != depfile::TargetFolders();
}
}  // namespace roster

// Adds the dependencies of the project's own sources as members. With all equal to 0 only roots
// marked as changed are looked at.
BOOL addDepsToProject(int all) {
  using namespace depfile;
  if (!Tracking()) return TRUE;
  std::vector<std::string> names;
  // Upper-case forms of the names already collected. A header used by many sources is thus added
  // once, while names keeps the order of first appearance.
  std::set<std::string> seen;
  for (DependencyRoot* r = g_head; r; r = r->next) {
    if (all || r->changed) {
      FILENODE* src = FILEISINPROJECT(Relative(r->name).c_str());
      // Only sources that are real members count. A file that is itself in the project merely as a
      // dependency, or has module state 1, does not bring in others.
      bool ordinary = src && !(src->flags & (kNodeParserDep | kNodeCompilerDep)) && src->moduleState != 1;
      if (ordinary) {
        for (DependencyEntry* e = r->current; e; e = e->next) {
          const char* n = e->name;
          if (!ISAHEADERFILE(n) && !ISACOMPILERINPUTFILE(n) && !ISSRCRESOURCEITEM(n) && !ISBINRESOURCEITEM(n)) continue;
          std::string rel = Relative(n);
          if (seen.insert(Upper(rel)).second) names.push_back(rel);
        }
      }
    }
    // Cleared for skipped roots too, so a later call with all equal to 0 sees only what was
    // reported after this one.
    r->changed = false;
  }
  // Members are added only after the walk over the roots, so the lookups above see the project as
  // it was before the call.
  for (const std::string& n : names) {
    if (FILENODE* m = FILEISINPROJECT(n.c_str())) {
      if ((m->flags & (kNodeParserDep | kNodeCompilerDep)) || m->moduleState == 1) m->flags |= kNodeCompilerDep;
    } else {
      AddCompilerDependency(n);
    }
  }
  return TRUE;
}
