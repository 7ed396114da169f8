// The open project's lifecycle as far as it is built: creating a project, adding members, and
// regenerating the files the regeneration bits ask for, in the fixed order (dependency file,
// makefile, librarian response file, module-definition file, option file, project file).
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>
#include <vector>

#include "fnamutil.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace project {
std::string g_prjPath, g_optionFile, g_defFile, g_dpdFile;
int g_rebuildRecommended = 0;
int g_status = 0;
std::vector<std::string> g_written;
// The version-control configuration file the project file named (a full path), or empty.
std::string g_vcsFile;

// Writes the open project's project file from its names (the version-control configuration file's
// from the environment services, which keep it).
bool WriteOwnProjectFile() {
  roster::PrjHeader h;
  h.projectFile = g_prjPath;
  h.optionFile = g_optionFile;
  if (auto config = reinterpret_cast<const char* (*)()>(roster::ServicesEntry("getVCSConfigFileName")))
    if (const char* name = config()) h.vcsFile = name;
  // With version control off only because it could not start here (no library, a configuration
  // that failed its query), the project keeps the configuration it named.
  if (h.vcsFile.empty())
    h.vcsFile = g_vcsFile;
  else
    g_vcsFile = h.vcsFile;
  h.defFile = g_defFile;
  h.targetType = GETPROJECTTYPE();
  h.defTime = roster::DefTimeStamp();
  return roster::WritePrjFile(g_prjPath.c_str(), h);
}

std::string Joined(const char* ext) {
  char name[260];
  GETPROJECTNAME(name);
  return std::string(GETPROJECTDIRECTORY()) + name + ext;
}

bool LibType(int t) { return t == 9 || (t >= 12 && t <= 15) || t == 18 || t == 22; }

bool WriteLibrarianResponse(const std::string& path) {
  char name[260];
  GETPROJECTNAME(name);
  std::string out = GETOUTPUTDIRECTORY();
  std::string lib = Quote((std::string(name) + ".LIB").c_str());
  std::string text = lib + "\r\n";
  bool first = true;
  auto rel = [](const char* n) {
    char buf[260];
    roster::CopyField(buf, sizeof buf, n);
    return std::string(RELATIVEBASE(buf));
  };
  auto noExt = [](std::string s) {
    std::size_t dot = s.find_last_of('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
  };
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if ((n->kind != 0 && n->kind != 2) || (n->flags & (kNodeParserDep | kNodeCompilerDep))) continue;
    if (!first) text += "&\r\n";
    first = false;
    std::string item = n->kind == 0 && !out.empty() ? out + noExt(BASEOF(n->name)) + ".OBJ" : noExt(rel(n->name)) + ".OBJ";
    text += "-+" + std::string(Quote(item.c_str()));
  }
  text += "\r\nNUL\r\n" + lib + "\r\n";
  std::string tmp = path + "~";
  FILE* f = pf_fopen(tmp.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (ok) ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) {
    if (f) pf_remove(tmp.c_str());
    roster::StatusText(("Error writing to file " + path).c_str(), 3);
  }
  return ok;
}
}  // namespace project

namespace roster {
bool WriteProjectMakefile(const char* path);
const char* ProjectDefFile() { return project::g_defFile.c_str(); }
void SetProjectDefFile(const char* name) {
  if (!name || !*name) {
    project::g_defFile.clear();
    return;
  }
  char full[MAX_PATH];
  QUALIFYFILENAME(name, full);
  project::g_defFile = full;
}
const char* ProjectFilePath() { return project::g_prjPath.c_str(); }
const std::vector<std::string>& LastUpdateOrder() { return project::g_written; }
}  // namespace roster

namespace project {
bool EndsWithNoCase(const std::string& s, const char* ext) {
  std::size_t n = std::strlen(ext);
  return s.size() >= n && lstrcmpiA(s.c_str() + s.size() - n, ext) == 0;
}
std::string WithExtension(const std::string& path, const char* ext) {
  std::size_t slash = path.find_last_of('\\');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
void Forget() {
  roster::SetProjectFile(nullptr);
  roster::ClearPendingUpdate(~0u);
  project::g_prjPath.clear();
  project::g_status = 0;
}
}  // namespace project

int CREATENEWPROJECT(char* path, int askOverwrite, int noDialog, int fromTool, int quiet, int noDef) {
  auto cancelled = [] {
    project::Forget();
    roster::StatusText("Project create cancelled", 1);
    return 0;
  };
  if (!path || !*path) return cancelled();
  std::string p = path;
  if (p.find('.') == std::string::npos) p += ".PRJ";
  if (project::EndsWithNoCase(p, ".MAK")) {
    roster::ShowBox("Please specify a project file.", nullptr, MB_OK | MB_ICONEXCLAMATION);
    return cancelled();
  }
  // The full path goes back into the caller's buffer.
  char full[MAX_PATH];
  if (GetFullPathNameA(p.c_str(), sizeof full, full, nullptr) == 0) return cancelled();
  ReduceDots(full);
  p = full;
  roster::CopyField(path, MAX_PATH, full);
  std::string dir = p.substr(0, p.find_last_of('\\') + 1);
  SetCurrentDirectoryA(dir.c_str());
  if (askOverwrite && project::Exists(p)) {
    std::string q = "Project \"" + p + "\" already exists. Overwrite? ";
    if (roster::ShowBox(q.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES) return cancelled();
  }
  DeleteFileA(project::WithExtension(p, ".BRO").c_str());
  std::string mak = project::WithExtension(p, ".mak");
  if (!quiet && !noDialog && project::Exists(mak)) {
    std::string q = "makefile \"" + mak + "\" already exists. Overwrite? ";
    if (roster::ShowBox(q.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return cancelled();
  }
  roster::ClearPendingUpdate(~0u);
  roster::SetProjectFile(full);
  project::g_prjPath = full;
  project::g_optionFile = project::Joined(".OPN");
  project::g_defFile = noDef ? std::string() : project::Joined(".DEF");
  project::g_dpdFile = project::Joined(".DPD");
  CProjectmDoc* doc = roster::CreateProjectDocument();
  doc->OnNewDocument();
  roster::OpenProjectGroup(doc, full);
  // The Edit Project dialog of the environment services; anything but acceptance forgets the
  // project and closes it in the main window.
  if (!noDialog && !fromTool && roster::EditProjectDialog(1) != 1) {
    CANCELCURRENTPROJECT(0);
    if (HWND main = roster::MainWindow()) PostMessageA(main, WM_COMMAND, 5150, 0);
    return cancelled();
  }
  SetCurrentDirectoryA(dir.c_str());
  char name[MAX_PATH];
  GETPROJECTNAME(name);
  DeleteFileA((dir + name + ".exe").c_str());
  DeleteFileA(project::g_dpdFile.c_str());
  GENDEPS(project::g_dpdFile.c_str(), nullptr, 0, nullptr);
  DeleteFileA(project::g_optionFile.c_str());
  DeleteFileA((dir + name + ".bpt").c_str());
  project::g_status = 2;
  UPDATECURRENTPROJECT(0x1cd);
  if (!roster::IsJavaEdition() && !project::g_defFile.empty()) {
    if (DEFFILEFOUND()) {
      roster::StatusText("Parsing def file.", 1);
      PARSEDEFFILE(project::g_defFile.c_str());
    } else {
      std::string def = dir + name + ".def";
      if (project::Exists(def)) {
        std::string q = "Existing file " + def +
                        " is not included in the project. Do you wish to include it (if no, file will be deleted and recreated)?";
        if (!quiet && roster::ShowBox(q.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES) {
          ADDPROJECTFILE(def.c_str());
          project::g_defFile = def;
          SETDEFFILEFOUND(1);
          roster::StatusText("Parsing def file.", 1);
          PARSEDEFFILE(def.c_str());
        } else {
          DeleteFileA(def.c_str());
        }
      }
    }
  }
  if (!quiet) UPDATEPROJECT();
  // The writes of the new project itself recommend no rebuild.
  project::g_rebuildRecommended = 0;
  roster::StatusText(("Project \"" + std::string(name) + "\" created").c_str(), 1);
  UPDATEPILVOINCLUDES();
  SendParserTarget();
  return 1;
}

int CHECKMAKEFILEEXISTS(void) {
  if (!roster::ProjectOpen()) return 0;
  SetCurrentDirectoryA(GETPROJECTDIRECTORY());
  if (!project::Exists(project::Joined(".MAK"))) roster::MarkProjectUpdate(0x004);
  if (!project::Exists(project::g_dpdFile)) {
    FILE* f = pf_fopen(project::g_dpdFile.c_str(), "w");
    if (f) std::fclose(f);
  }
  if (!project::g_defFile.empty() && !project::Exists(project::g_defFile)) roster::MarkProjectUpdate(0x002);
  return static_cast<int>(roster::PendingUpdate());
}

int PARSECURDEFFILEIFEXTERNALLYCHANGED(void) {
  if (ptype::IsJava(GETPROJECTTYPE())) return 1;
  if (project::g_defFile.empty() || !project::Exists(project::g_defFile)) {
    roster::MarkProjectUpdate(0x002);
    return 1;
  }
  roster::StatusText("Parsing def file...", 1);
  int r = PARSEDEFFILE(project::g_defFile.c_str());
  if (r) roster::MarkProjectUpdate(0x008);
  return r;
}

int ADDPROJECTFILE(const char* name) {
  if (!name || !*name) return 0;
  if (project::EndsWithNoCase(name, ".DEF")) {
    char full[MAX_PATH];
    QUALIFYFILENAME(name, full);
    project::g_defFile = full;
    setDefFileError(0);
    SETDEFFILEFOUND(1);
  }
  if (project::EndsWithNoCase(name, ".html")) {
    char full[MAX_PATH];
    QUALIFYFILENAME(name, full);
    roster::AddRunTargetPage(full);
  }
  FILENODE* n = roster::AddMemberItem(name, nullptr);
  if (!n) return 0;
  if (project::EndsWithNoCase(name, ".RC")) roster::ResourceCommands();
  // While a project is read or the parser is parsing, adding sets no regeneration bits.
  if (!roster::Loading() && !(roster::KelmMode() & 1)) UPDATECURRENTPROJECT((n->flags & (kNodeParserDep | kNodeCompilerDep)) ? 8 : 12);
  return 1;
}

int GETREBUILDRECOMMENDED(void) { return project::g_rebuildRecommended; }
void SETREBUILDRECOMMENDED(int flag) { project::g_rebuildRecommended = flag; }

// The regeneration bits the next update acts on by writing files of its own: callers test the
// bits of the files they need (a single-file compile needs the makefile), so the answer is the
// bits themselves; the dependency file and the project file's bits alone do not count.
int NEEDTOUPDATEPROJECT(void) { return static_cast<int>(roster::PendingUpdate() & ~(0x020u | 0x080u | 0x100u)); }
int GETPROJECTSTATUS(void) { return roster::ProjectOpen() ? project::g_status : 0; }

int UPDATEPROJECT(void) {
  if (!roster::ProjectOpen()) return 0;
  unsigned bits = roster::PendingUpdate();
  project::g_written.clear();
  int t = GETPROJECTTYPE();
  enum { kDpd, kMak, kLik, kDef, kOpn, kPrj, kFiles };
  bool need[kFiles] = {}, wrote[kFiles] = {};
  need[kDpd] = bits & 0x020;
  // A project that gets no makefile (edition, foreign makefile) has nothing to write there.
  need[kMak] = (bits & (0x001 | 0x004 | 0x008 | 0x010 | 0x040)) && roster::ProjectGetsMakefile();
  // The makefile's objects moved to another folder (another option set, a new output
  // directory): the dependency file's rules follow them.
  if (need[kMak] && roster::DependencyTargetsMoved()) need[kDpd] = true;
  need[kLik] = project::LibType(t) && (bits & (0x001 | 0x008));
  need[kDef] = (bits & 0x002) && !ptype::IsJava(t);
  need[kOpn] = bits & (0x001 | 0x002 | 0x010 | 0x040);
  need[kPrj] = bits & (0x008 | 0x080 | 0x100);
  std::string mak = project::Joined(".MAK"), lik = project::Joined(".LIK");
  auto record = [](const std::string& p) { project::g_written.push_back(BASEOF(p.c_str())); };
  if (need[kDpd] && (wrote[kDpd] = GENDEPS(project::g_dpdFile.c_str(), nullptr, 0, nullptr) != FALSE)) record(project::g_dpdFile);
  if (need[kMak] && (wrote[kMak] = roster::WriteProjectMakefile(mak.c_str()))) record(mak);
  if (need[kLik] && (wrote[kLik] = project::WriteLibrarianResponse(lik))) record(lik);
  if (need[kDef]) {
    roster::StatusText("Generating DEF file...", 1);
    if ((wrote[kDef] = roster::WriteModuleDefinitionFile(project::g_defFile.c_str()))) record(project::g_defFile);
  }
  // A makefile regenerated for options that invalidate the objects recommends rebuilding them.
  if ((bits & 0x004) && (bits & (0x010 | ~0x3FFu))) project::g_rebuildRecommended = 1;
  if (need[kOpn] && (wrote[kOpn] = roster::SaveOptionFile(project::g_optionFile.c_str()))) record(project::g_optionFile);
  if (need[kPrj]) {
    if ((wrote[kPrj] = project::WriteOwnProjectFile())) record(project::g_prjPath);
  }
  // A bit goes only when every file it asks for was written.
  auto done = [&](std::initializer_list<int> files) {
    for (int f : files)
      if (need[f] && !wrote[f]) return false;
    return true;
  };
  unsigned clear = 0;
  if (done({kMak, kLik, kOpn})) clear |= 0x001;
  if (done({kDef, kOpn})) clear |= 0x002;
  if (done({kMak})) clear |= 0x004;
  if (done({kMak, kLik, kPrj})) clear |= 0x008;
  if (done({kMak, kOpn})) clear |= 0x010 | 0x040;
  if (done({kDpd})) clear |= 0x020;
  if (done({kPrj})) clear |= 0x080 | 0x100;
  roster::ClearPendingUpdate(clear);
  for (int f = 0; f < kFiles; ++f)
    if (need[f] && !wrote[f]) return 0;
  // The writers named each member as they went: the caption shows the project again. (A write
  // that failed keeps its error there.)
  roster::StatusText("", 0);
  return 1;
}

int EDITCURRENTPROJECT(void) {
  if (!roster::ProjectOpen()) {
    roster::StatusText("No project is loaded", 1);
    return 0;
  }
  project::g_status = 1;
  if (roster::EditProjectDialog(0) != 1) {
    roster::StatusText("Project edit cancelled", 1);
    return 0;
  }
  roster::StatusText("Updating project...", 1);
  if (CProjectmDoc* d = roster::ProjectDocument()) d->Notify("update");
  return 1;
}
