// The dependency collector: the sources, included files and targets that the compilers report
// during a build, across nested sub-projects, become the project manager's dependency roots, the
// file nodes' target strings and each level's dependency file (.DPD).
#include <windows.h>

#include <cstring>
#include <string>

#include "fnamutil.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_paths.h"
#include "svc.h"

namespace deps_impl {

// Level 0 is the main project, so sub-projects can be tracked on levels 1 to 23.
constexpr int kLevels = 24;

// State of one build, reset by DependencyBuildStart. The level may rise past the arrays when
// projects nest too deeply, so code that indexes them checks it first, mostly through Tracked.
struct Collector {
  int level = 0;
  char project[kLevels][260] = {};
  char output[kLevels][260] = {};
  char currentDir[260] = "";
  // Points into the project manager's dependency data. FREEDEPS ends its validity, so it is set to
  // null after each such call.
  DependencyRoot* root = nullptr;
  std::string rootName;
  bool rootOpen = false;
  bool targetPending = true;
  int sourcesSeen = 0;
  bool viewShown = false;
};
Collector g_c;

// The enclosing-project chain: the project paths of levels 1 to `level`, null-terminated.
struct Chain {
  // The entries point into g_c.project and are not copies, so a chain is built just before its
  // use. Level 2 gives projects 1, 2 and null; level 0 gives null alone.
  const char* items[kLevels + 1] = {};
  explicit Chain(int level) {
    int n = 0;
    for (int i = 1; i <= level && i < kLevels; ++i) items[n++] = g_c.project[i];
    items[n] = nullptr;
  }
};

void SetCurrentProjectDir(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  if (!slash) {
    g_c.currentDir[0] = 0;
    return;
  }
  // The backslash is kept: "C:\app\main.prj" gives "C:\app\". A path without one gives an empty
  // directory.
  std::size_t n = static_cast<std::size_t>(slash - path) + 1;
  if (n >= sizeof g_c.currentDir) n = sizeof g_c.currentDir - 1;
  std::memcpy(g_c.currentDir, path, n);
  g_c.currentDir[n] = 0;
}

std::string Qualified(const std::string& name) {
  char* joined = nullptr;
  // The name itself is the answer when no joined path comes back. The joined buffer belongs to
  // this function and is freed after copying.
  std::string out = name;
  if (AddFilename(&joined, name.c_str(), g_c.currentDir) && joined) out = joined;
  if (joined) freeMe(joined);
  return out;
}

// A source for which no build step followed is recorded with an empty target. This must run before
// rootName is replaced or cleared.
void CloseSource() {
  if (g_c.rootOpen && g_c.targetPending && !g_c.rootName.empty()) {
    std::string path = Qualified(g_c.rootName);
    Chain chain(g_c.level);
    ADDTARGETPACKAGE(path.c_str(), "", g_c.level, chain.items);
  }
}

std::string WithExtension(const char* path, const char* ext) {
  char buf[264];
  // At most 259 characters are copied, which leaves room in the 264 bytes to add a four-character
  // extension such as ".dpd" and the terminator.
  lstrcpynA(buf, path, sizeof buf - 4);
  REPLACEEXT(buf, ext);
  return buf;
}

void WriteLevel(int level) {
  Chain chain(level);
  std::string dpd = WithExtension(g_c.project[level], ".dpd");
  svc::Trace("GENDEPS \"%s\" level %d", dpd.c_str(), level);
  GENDEPS(dpd.c_str(), g_c.output[level], level, chain.items);
  addDepsToProject(0);
}

void ReadLevel(int level) {
  std::string dpd = WithExtension(g_c.project[level], ".dpd");
  READDEPS(dpd.c_str(), 0);
}

void ShowViewOnce() {
  if (g_c.viewShown) return;
  svc::ShowErrorView(0, 0);
  g_c.viewShown = true;
}

bool Excluded(const char* name) {
  for (const char* ext : {".LNK", ".DEF", ".LIB", ".OBJ", ".RES", ".EXE", ".INI", ".LOD"})
    if (EXTCMPI(name, ext) == 0) return true;
  return false;
}

bool Tracked() { return g_c.level >= 0 && g_c.level < kLevels; }

void SubProjectStart(const char* reported) {
  if (g_c.level == 0) {
    // The main project's dependencies are written before the first sub-project starts, because
    // FREEDEPS below discards them.
    if (svc::RebuildAll() || CHECKDEPS()) {
      UPDATECURRENTPROJECT(0x120);
      WriteLevel(0);
    }
    FREEDEPS();
    g_c.root = nullptr;
    g_c.rootName.clear();
    const char* dir = GETPROJECTDIRECTORY();
    lstrcpynA(g_c.currentDir, dir ? dir : "", sizeof g_c.currentDir);
  }
  // The level is raised even when it is too deep, so that the matching SubProjectEnd brings the
  // count back into step.
  ++g_c.level;
  if (g_c.level >= kLevels) {
    ShowViewOnce();
    char scratch[264];
    svc::MakeProjectPath(reported, scratch, sizeof scratch);
    svc::AddError(1, scratch, 0, "Project nested too deep for dependency generation");
    return;
  }
  svc::MakeProjectPath(reported, g_c.project[g_c.level], sizeof g_c.project[g_c.level]);
  g_c.output[g_c.level][0] = 0;
  FREEDEPS();
  g_c.root = nullptr;
  g_c.rootName.clear();
  // A partial build starts from the saved dependency file; a full rebuild collects everything
  // anew.
  if (!svc::RebuildAll()) ReadLevel(g_c.level);
  MarkCompilerIncludedFiles();
}

void SubProjectEnd() {
  if (g_c.level <= 0) return;
  if (g_c.level < kLevels) {
    g_c.sourcesSeen = 1;
    SetCurrentProjectDir(g_c.project[g_c.level]);
    // Order matters: the last source is closed in the ended project's own directory and level,
    // then the level is written, and only then is the data freed.
    CloseSource();
    g_c.targetPending = true;
    g_c.rootOpen = false;
    if (svc::RebuildAll() || CHECKDEPS()) {
      UPDATECURRENTPROJECT(0x120);
      WriteLevel(g_c.level);
      DeleteMarkedCompilerIncludedFiles();
      UPDATEPROJECT();
    }
    FREEDEPS();
    g_c.root = nullptr;
    g_c.rootName.clear();
  }
  --g_c.level;
  // Back in the enclosing project, relative names must resolve against its directory again, and a
  // partial build reloads its saved dependencies.
  if (g_c.level < kLevels) SetCurrentProjectDir(g_c.project[g_c.level]);
  if (!svc::RebuildAll() && g_c.level < kLevels) ReadLevel(g_c.level);
  MarkCompilerIncludedFiles();
}

void SourceStart(const char* reported) {
  if (!Tracked() || !reported || !*reported || !ISASOURCEFILE(reported)) return;
  std::string name = reported;
  if (EXTCMPI(reported, ".JAVA") == 0 && name[0] != '\\') {
    // Reduces the first doubled backslash to one, so "C:\\src\A.java" becomes "C:\src\A.java". A
    // name that begins with a backslash, such as a network path, is left alone.
    std::size_t at = name.find("\\\\");
    if (at != std::string::npos) name.erase(at, 1);
  }
  // Outside Java each source opens a root of its own. In a Java project the first one does; the
  // second only changes rootName, and later ones become dependencies of the current root. Such a
  // file also turns into the new root if its project node passes the flag and state test below.
  if (g_c.sourcesSeen == 0 || !ISJAVAPROJECT()) {
    CloseSource();
    g_c.rootName = name;
    g_c.targetPending = true;
    g_c.rootOpen = true;
    g_c.root = ADDROOT(name.c_str());
  } else {
    g_c.rootName = name;
    if (g_c.sourcesSeen >= 2) {
      if (g_c.root) ADDDEP(g_c.root, name.c_str());
      Chain chain(g_c.level);
      FILENODE* node = fileIsInProjectEx(name.c_str(), g_c.level, chain.items);
      if (node && !(node->flags & (2 | 4)) && node->moduleState != 1) g_c.root = ADDROOT(name.c_str());
    }
  }
  ++g_c.sourcesSeen;
}

}  // namespace deps_impl

namespace svc {

namespace {
int g_rebuildAll = 0;
}

bool RebuildAll() { return g_rebuildAll != 0; }
void SetRebuildAll(bool on) { g_rebuildAll = on ? 1 : 0; }

// Undoes the question-mark coding of reported project names: "C?C?Bapp?Pprj" becomes "C:\app.prj".
// An unknown code is dropped, and a lone question mark at the end stops the decoding. Success also
// moves the current directory to the project's folder.
bool MakeProjectPath(const char* reported, char* buffer, int size) {
  std::string decoded;
  for (const char* p = reported ? reported : ""; *p; ++p) {
    if (*p != '?') {
      decoded += *p;
      continue;
    }
    char next = *++p;
    if (!next) break;
    switch (next) {
      case '?': decoded += '?'; break;
      case 'P': decoded += '.'; break;
      case 'C': decoded += ':'; break;
      case 'B': decoded += '\\'; break;
      case 'S': decoded += ' '; break;
      default: break;
    }
  }
  if (decoded.size() > 128) {
    // Too long to keep: the level is tracked under the current directory's own name.
    lstrcpynA(buffer, deps_impl::g_c.currentDir, size);
    return false;
  }
  // The name is resolved against the enclosing project's directory, so this must come before the
  // directory is changed.
  std::string path = deps_impl::Qualified(decoded);
  lstrcpynA(buffer, path.c_str(), size);
  deps_impl::SetCurrentProjectDir(buffer);
  return true;
}

void DependencyBuildStart(const char* levelZeroProject, const char* directory) {
  deps_impl::g_c = deps_impl::Collector();
  lstrcpynA(deps_impl::g_c.project[0], levelZeroProject, sizeof deps_impl::g_c.project[0]);
  lstrcpynA(deps_impl::g_c.currentDir, directory ? directory : "", sizeof deps_impl::g_c.currentDir);
}

int DependencyLevel() { return deps_impl::g_c.level; }

bool ConsumeOutputDirectoryLine(const char* line) {
  if (!deps_impl::Tracked() || !line) {
    // Any line that names no output directory resets the count, so the next source opens a new
    // root even in a Java project.
    deps_impl::g_c.sourcesSeen = 0;
    return false;
  }
  // The line as the tool wrote it, without its line end and trailing blanks.
  std::string text = line;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
  char dir[260];
  if (!ExtractOutputDirectoryForKelm(text.c_str(), dir, sizeof dir)) {
    deps_impl::g_c.sourcesSeen = 0;
    return false;
  }
  lstrcpynA(deps_impl::g_c.output[deps_impl::g_c.level], dir, 260);
  return true;
}

void DependencyBuildEnd() {
  // The count is set to 1 as in SubProjectEnd, and the last open source is closed, since no
  // further source will do it.
  deps_impl::g_c.sourcesSeen = 1;
  deps_impl::CloseSource();
  deps_impl::g_c.targetPending = true;
  deps_impl::g_c.rootOpen = false;
}

void DependencyEntry(uint32_t kind, int, const char* text) {
  using deps_impl::g_c;
  switch (kind) {
    case BUILD_ENTRY_PROJECT_BEGIN:
      deps_impl::SubProjectStart(text);
      break;
    case BUILD_ENTRY_PROJECT_END:
      deps_impl::SubProjectEnd();
      break;
    case BUILD_ENTRY_PRIMARY_FILE:
      deps_impl::SourceStart(text);
      break;
    case BUILD_ENTRY_DEPENDENCY:
      if (deps_impl::Tracked() && text && *text && !deps_impl::Excluded(text) && g_c.root) ADDDEP(g_c.root, text);
      break;
    case BUILD_ENTRY_BUILD_STEP: {
      // Cleared even when no target can be recorded, so CloseSource adds no empty one for this
      // source.
      g_c.targetPending = false;
      if (!deps_impl::Tracked() || g_c.rootName.empty()) break;
      std::string path = deps_impl::Qualified(g_c.rootName);
      deps_impl::Chain chain(g_c.level);
      ADDTARGETPACKAGE(path.c_str(), text ? text : "", g_c.level, chain.items);
      break;
    }
    default:
      break;
  }
}

void DependencyWrapUp() {
  if (RebuildAll() || CHECKDEPS()) {
    UPDATECURRENTPROJECT(0x120);
    char name[261] = "";
    GETPROJECTNAME(name);
    std::string dpd = std::string(name) + ".DPD";
    if (dpd.size() < 262) {
      // GENDEPS gets a bare file name here, so the project's directory must be made current first.
      const char* dir = GETPROJECTDIRECTORY();
      CHDRIVEANDDIR(dir ? dir : "");
      svc::Trace("GENDEPS \"%s\" level 0", dpd.c_str());
      // No folder given: the rules name the objects in the project's output directory, where
      // the makefile builds them.
      GENDEPS(dpd.c_str(), nullptr, 0, nullptr);
      addDepsToProject(0);
    }
    if (RebuildAll()) DeleteMarkedCompilerIncludedFiles();
  }
  clearReps();
}

}  // namespace svc
