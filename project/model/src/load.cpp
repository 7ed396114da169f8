// Opening a project from its project file, adding the members it lists (asking about members
// that are missing when the project was moved), and forgetting or closing the open project.
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>

#include "fnamutil.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace project {
extern std::string g_prjPath, g_optionFile, g_defFile, g_dpdFile, g_vcsFile;
extern int g_rebuildRecommended;
extern int g_status;
std::string Joined(const char* ext);
bool WriteOwnProjectFile();
bool Exists(const std::string& path);
std::string WithExtension(const std::string& path, const char* ext);
bool EndsWithNoCase(const std::string& s, const char* ext);
}  // namespace project

namespace load {

bool g_loading = false;
bool g_importing = false;  // a foreign makefile is imported: the header's option and DEF names are not used

std::string Ext(const std::string& name) {
  std::size_t dot = name.find_last_of('.'), slash = name.find_last_of('\\');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

std::string Qualified(const char* name) {
  char buf[MAX_PATH];
  roster::CopyField(buf, sizeof buf, name);
  std::string n = buf;
  if (n.size() >= 2 && n[1] == ':') return n;
  if (!n.empty() && n[0] == '\\') return n;
  return std::string(GETPROJECTDIRECTORY()) + n;
}

// Reads the members and the options of the project whose names are set.
bool ReadProjectFile(const std::string& path) {
  roster::PrjFileReader r(path.c_str());
  if (!r.ReadHeader()) {
    if (r.refusal.empty())
      roster::ShowBox(("Invalid project file: " + path + ".").c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  SETPROJECTOPTIONS(r.targetType, 1);
  if (r.stamp == 72993) {
    roster::MarkProjectUpdate(0x1cd);
    tagOPTION_SET& c = *roster::Options().current;
    c.opt.link.linkFlags |= 4096u;
    c.var.SetText(varopt::kDefines, "_DEBUG=1");
    c.opt.libraryFlags |= 1u;
  }
  if (r.stamp != 82572) roster::MarkProjectUpdate(0x1cd);
  bool moved = lstrcmpiA(r.projectFile.c_str(), path.c_str()) != 0;
  if (moved) roster::MarkProjectUpdate(0x1cd);
  SetCurrentDirectoryA(GETPROJECTDIRECTORY());
  for (FILENODE* n = r.FirstMember(); n; n = r.NextMember()) {
    roster::StatusText(n->name, 1);
    ADDPROJECTFILEWITHINFO(n, moved ? 1 : 0);
  }
  if (!g_importing) project::g_optionFile = r.optionFile.empty() ? project::Joined(".OPN") : Qualified(r.optionFile.c_str());
  if (!project::g_optionFile.empty() && (project::g_optionFile.back() == 'T' || project::g_optionFile.back() == 't')) {
    std::string old = project::g_optionFile;
    LoadProjectOptions(old.c_str());
    DeleteFileA(old.c_str());
    project::g_optionFile.back() = 'N';
    tagALL_VAROPT& v = roster::Options().current->var;
    for (int off : {varopt::kIncludeDirs, varopt::kRcDefines, varopt::kDefines, varopt::kLibraryDirs}) v.SetText(off, "");
    roster::SaveOptionFile(project::g_optionFile.c_str());
    roster::MarkProjectUpdate(0x1d);
    UPDATEPROJECT();
  } else {
    PARSEMAKE(project::g_optionFile.c_str());
  }
  // The version-control line ("novcs", the writer's own word for none, names no directory).
  project::g_vcsFile.clear();
  if (!r.vcsFile.empty() && r.vcsFile != "novcs") {
    const std::string& v = r.vcsFile;
    bool absolute = (v.size() >= 2 && v[1] == ':') || v[0] == '\\';
    project::g_vcsFile = absolute ? v : std::string(GETPROJECTDIRECTORY()) + v;
    roster::VersionControl(nullptr, project::g_vcsFile.c_str());
  }
  SetCurrentDirectoryA(GETPROJECTDIRECTORY());
  if (!g_importing && !r.defFile.empty()) project::g_defFile = Qualified(r.defFile.c_str());
  project::g_dpdFile = project::Joined(".DPD");
  if (!project::Exists(project::g_dpdFile)) GENDEPS(project::g_dpdFile.c_str(), nullptr, 0, nullptr);
  roster::StatusText("Project loaded.", 1);
  return true;
}

}  // namespace load

namespace roster {
bool Loading() { return load::g_loading; }
}  // namespace roster

int ADDPROJECTFILEWITHINFO(const FILENODE* node, int moved) {
  if (!node || !node->name || !roster::ProjectOpen()) return 0;
  std::string name = node->name;
  std::string ext = load::Ext(name);
  bool isLib = lstrcmpiA(ext.c_str(), ".LIB") == 0, isObj = lstrcmpiA(ext.c_str(), ".OBJ") == 0;
  if (lstrcmpiA(ext.c_str(), ".DEF") == 0) {
    project::g_defFile = load::Qualified(name.c_str());
    setDefFileError(0);
    SETDEFFILEFOUND(1);
  }
  std::string full = isLib && name.find('\\') == std::string::npos ? name : load::Qualified(name.c_str());
  bool dependency = (node->flags & (kNodeParserDep | kNodeCompilerDep)) != 0;
  if (moved && !project::Exists(full)) {
    if (dependency) return 0;
    if (!isLib && !isObj) {
      std::size_t slash = name.find_last_of('\\');
      std::string shown = slash == std::string::npos ? name : name.substr(slash + 1);
      std::string q = "File \"" + shown + "\" not found or invalid.  Remove from project?";
      if (roster::ShowBox(q.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES) return 0;
    }
  }
  if (CPrjFileItem* existing = roster::FindProjectItem(full.c_str())) {
    FILENODE& e = existing->node;
    if (e.flags & (kNodeParserDep | kNodeCompilerDep)) e.flags |= node->flags & (kNodeParserDep | kNodeCompilerDep);
    e.flags |= node->flags & kNodeMark;
    return 1;
  }
  std::string own = std::string(GETPROJECTDIRECTORY());
  char pname[MAX_PATH];
  GETPROJECTNAME(pname);
  own += std::string(pname) + ".prj";
  if (lstrcmpiA(full.c_str(), own.c_str()) == 0) return 1;
  FILENODE copy = *node;
  copy.flags = node->flags & (kNodeMark | kNodeParserDep | kNodeCompilerDep | kNodePchObject | kNodeStored);
  copy.timeStamp = 0;
  std::strcpy(copy.version, "0.0");
  FILENODE* added = roster::AddMemberItem(full.c_str(), &copy);
  if (added) {
    added->timeStamp = 0;
    std::strcpy(added->version, "0.0");
  }
  return added ? 1 : 0;
}

int CANCELCURRENTPROJECT(int) {
  if (roster::ProjectOpen()) {
    roster::HostSaveProjectState();
    // The per-file records belong to the project's members: the next project read or created
    // must not find them in its sets.
    roster::FreeFileOptionRecords();
  }
  roster::ClearPendingUpdate(~0u);
  SETDEFFILEFOUND(0);
  setDefFileError(0);
  project::g_rebuildRecommended = 0;
  FREEDEPS();
  FREEDEFIMPLIST();
  FREEDEFEXPLIST();
  // The DEF file's comments, segments and sections too, or a project without a DEF file of its
  // own would be given them when its DEF file is written.
  roster::FreeDefKeptLines();
  roster::ReleaseParserFiles();
  // The database belongs to the project too: left open, its parsed classes would stay with the
  // parser (which lives to the end of the run) after the project is gone.
  roster::CloseParserDatabase();
  roster::DestroyProjectDocument();
  roster::VersionControl("", "");
  roster::SetProjectFile(nullptr);
  project::g_prjPath.clear();
  project::g_optionFile.clear();
  project::g_vcsFile.clear();
  project::g_defFile.clear();
  project::g_dpdFile.clear();
  project::g_status = 0;
  return 1;
}

namespace load {
// UPDATEPROJECT, then the project file when its bits are still set.
void UpdateAndWriteProjectFile() {
  UPDATEPROJECT();
  if (roster::PendingUpdate() & 0x180) {
    roster::StatusText("Generating project file...", 1);
    if (project::WriteOwnProjectFile()) roster::ClearPendingUpdate(0x180);
  }
}
}  // namespace load

// Another project of the open tree is about to become current (the project window's tree): the
// current one is brought up to date and written as closing writes it, and what belongs to it
// alone (dependencies, per-file option records, DEF file data, the parser's file objects) goes,
// while the document keeps the tree.
void SaveAndCloseCurrentProject(void) {
  if (!roster::ProjectOpen()) return;
  load::UpdateAndWriteProjectFile();
  roster::HostSaveProjectState();
  roster::FreeFileOptionRecords();
  roster::ClearPendingUpdate(~0u);
  SETDEFFILEFOUND(0);
  setDefFileError(0);
  FREEDEPS();
  FREEDEFIMPLIST();
  FREEDEFEXPLIST();
  roster::FreeDefKeptLines();
  roster::ReleaseParserFiles();
}

int CLOSECURRENTPROJECT(int flag) {
  if (roster::ProjectOpen()) {
    load::UpdateAndWriteProjectFile();
    // Written with the option file; the defaults the sets get next carry no per-file records.
    roster::FreeFileOptionRecords();
  } else {
    SAVEPROJECTOPTIONS(nullptr);
  }
  SETPROJECTOPTIONS(0, 1);
  CloseAndResetCurrentProject();
  return CANCELCURRENTPROJECT(flag);
}

int LOADPROJECT(char* path, int flag) {
  if (!path || !*path) return 0;
  std::string p = path;
  if (p.find('.') == std::string::npos) p += ".PRJ";
  // Cancel stops here, before anything of the open project is closed or forgotten.
  if (project::EndsWithNoCase(p, ".MAK") &&
      roster::ShowBox("Bootstrap project from makefile?", nullptr, MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL) != IDOK)
    return 0;
  char full[MAX_PATH];
  if (GetFullPathNameA(p.c_str(), sizeof full, full, nullptr) == 0) return 0;
  ReduceDots(full);
  p = full;
  {
    roster::PrjFileReader probe(p.c_str());
    if (!probe.ReadHeader()) {
      if (probe.refusal.empty())
        roster::ShowBox(("Invalid project file: " + p + ".").c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
  }
  if (roster::ProjectOpen()) {
    if (roster::PendingUpdate() != 0)
      CLOSECURRENTPROJECT(flag);
    else
      CANCELCURRENTPROJECT(flag);
  }
  roster::CopyField(path, MAX_PATH, full);
  std::string dir = p.substr(0, p.find_last_of('\\') + 1);
  SetCurrentDirectoryA(dir.c_str());
  roster::ClearPendingUpdate(~0u);
  roster::SetProjectFile(full);
  project::g_prjPath = full;
  project::g_rebuildRecommended = 0;
  project::g_defFile = project::Joined(".DEF");
  project::g_dpdFile = project::Joined(".DPD");
  CProjectmDoc* doc = roster::CreateProjectDocument();
  doc->OnNewDocument();
  roster::OpenProjectGroup(doc, full);
  roster::StatusText("Loading project...", 1);
  load::g_loading = true;
  bool open = load::ReadProjectFile(p);
  load::g_loading = false;
  if (open && !PARSECURDEFFILEIFEXTERNALLYCHANGED()) {
    CANCELCURRENTPROJECT(0);
    if (HWND main = roster::MainWindow()) PostMessageA(main, WM_COMMAND, 5151, 0);
    return 0;
  }
  if (open) {
    roster::StatusText("Reading dependencies...", 1);
    READDEPS(project::g_dpdFile.c_str(), 0);
    UPDATEPROJECT();
    project::g_status = 0;
    roster::StatusText(("Project \"" + p + "\" loaded").c_str(), 1);
    doc->Notify("update");
  } else {
    CANCELCURRENTPROJECT(0);
    roster::StatusText("Project load error", 3);
  }
  UPDATEPILVOINCLUDES();
  SendParserTarget();
  return open ? 1 : 0;
}

void FinishProjectSession(void) {
  if (roster::ProjectOpen()) load::UpdateAndWriteProjectFile();
  roster::ClearPendingUpdate(~0u);
  CANCELCURRENTPROJECT(0);
}

void EXITCURRENTPROJECT(void) {
  if (roster::ProjectOpen() && (roster::PendingUpdate() & 0x180)) {
    if (project::WriteOwnProjectFile()) roster::ClearPendingUpdate(0x180);
  }
  if (roster::ProjectOpen() && roster::PendingUpdate() != 0) {
    CLOSECURRENTPROJECT(0);
  } else if (roster::ProjectOpen()) {
    CloseAndResetCurrentProject();
    CANCELCURRENTPROJECT(0);
  }
}

int LoadImportedProject(char* path, int flag) {
  load::g_importing = true;
  int r = LOADPROJECT(path, flag);
  load::g_importing = false;
  return r;
}

void changeProject(const char* path) {
  if (!path || !*path) return;
  std::string p = path;
  if (p.find('.') == std::string::npos) p += ".PRJ";
  char full[MAX_PATH];
  if (GetFullPathNameA(p.c_str(), sizeof full, full, nullptr) == 0) return;
  ReduceDots(full);
  p = full;
  std::string dir = p.substr(0, p.find_last_of('\\') + 1);
  SetCurrentDirectoryA(dir.c_str());
  if (project::EndsWithNoCase(p, ".MAK"))
    roster::ShowBox("Bootstrap project from makefile?", nullptr, MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
  roster::SetProjectFile(full);
  project::g_prjPath = full;
  project::g_rebuildRecommended = 0;
  // The header is all that is read; the file is closed again before anything writes it.
  std::string defFile, optionFile;
  int targetType = 0;
  bool open = false;
  {
    roster::PrjFileReader r(p.c_str());
    open = r.ReadHeader();
    defFile = r.defFile;
    optionFile = r.optionFile;
    targetType = r.targetType;
  }
  roster::SetProjectOpen(open);
  if (open) {
    project::g_defFile.clear();
    if (!ptype::IsJava(targetType) && !defFile.empty()) project::g_defFile = load::Qualified(defFile.c_str());
    for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
      if (project::EndsWithNoCase(n->name, ".DEF")) SETDEFFILEFOUND(1);
    roster::StatusText("Loading Project Options...", 1);
    project::g_optionFile = optionFile.empty() ? project::Joined(".OPN") : load::Qualified(optionFile.c_str());
    // A project without its option file starts from the defaults of its own target type (its
    // header's), not from those of the project that was current before it.
    if (!project::Exists(project::g_optionFile)) {
      SETPROJECTOPTIONS(targetType, 1);
      roster::MarkProjectUpdate(0x1cd);
      UPDATEPROJECT();
    }
    PARSEMAKE(project::g_optionFile.c_str());
    project::g_dpdFile = project::Joined(".DPD");
    if (!PARSECURDEFFILEIFEXTERNALLYCHANGED()) {
      CANCELCURRENTPROJECT(0);
      if (HWND main = roster::MainWindow()) PostMessageA(main, WM_COMMAND, 5151, 0);
      open = false;
    } else {
      roster::StatusText("Reading dependencies...", 1);
      READDEPS(project::g_dpdFile.c_str(), 0);
      roster::HostSaveProjectState();
      roster::MarkProjectUpdate(0x004);
      CHANGEPILVOPROJECT(full);
      UPDATEPROJECT();
      roster::StatusText(("Project \"" + p + "\" loaded").c_str(), 1);
    }
  }
  roster::StatusText("", 1);
  // The writes of the load itself recommend no rebuild.
  project::g_rebuildRecommended = 0;
  if (!open) roster::StatusText("Project load error", 3);
  roster::BuildCommands(open ? 1 : 0, 1);
  // The build commands: Arguments is grayed for DLLs and projects that are not buildable,
  // Execute Program for buildable DLLs.
  if (HMENU menu = roster::MainMenu()) {
    int t = GETPROJECTTYPE();
    bool dll = ptype::IsDll(t);
    bool buildable = roster::Options().current->opt.buildable != 0;
    EnableMenuItem(menu, 6100, MF_BYCOMMAND | ((dll || !buildable) ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(menu, 6050, MF_BYCOMMAND | ((dll && buildable) ? MF_GRAYED : MF_ENABLED));
  }
}
