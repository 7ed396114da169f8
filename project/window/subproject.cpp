// Creating a sub-project from the project window (subproject.h).
#include "subproject.h"

#include <cstdio>
#include <cstring>

#include "filecmds.h"
#include "prjframewnd.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"

namespace prjwin {

namespace {

// The dialog's check of the chosen name, before it closes: a refused name keeps it open.
UINT_PTR CALLBACK SpHook(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  static const UINT fileOk = RegisterWindowMessageA(FILEOKSTRINGA);
  if (msg == WM_INITDIALOG) {
    // Centred on the desktop.
    RECT r, desk;
    GetWindowRect(dlg, &r);
    GetWindowRect(GetDesktopWindow(), &desk);
    SetWindowPos(dlg, nullptr, (desk.right - (r.right - r.left)) / 2, (desk.bottom - (r.bottom - r.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
  }
  if (msg == fileOk) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEA*>(lp);
    std::string chosen;
    SuspendContextHelp();
    const bool refused = ofn && ofn->lpstrFile && filecmds::SubProjectNameRefused(ofn->lpstrFile, chosen);
    ResumeContextHelp();
    return refused ? 1 : 0;
  }
  return 0;
}

bool SpExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string SpBaseName(const std::string& path) {
  std::string base = path.substr(path.find_last_of("\\/:") + 1);
  std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// The group entry of the sub-project `path` among the entries of the current project.
CPrjGroupItem* SpGroup(CProjectmDoc* doc, const std::string& path) {
  if (!doc || !doc->currentGroup) return nullptr;
  for (CPrjItem* i = doc->currentGroup->firstChild; i; i = i->next)
    if (i->IsGroupItem() && lstrcmpiA(i->GetName(), path.c_str()) == 0) return static_cast<CPrjGroupItem*>(i);
  return nullptr;
}

// The sub-project's generated files (its makefile, option file and module-definition file) are
// written as for a project made new, so that the project's build finds its makefile: the
// sub-project becomes current for a moment, as a click on its row makes it (a project without an
// option file gets the defaults and all its files), and then the project it joined again.
void SpWriteGeneratedFiles(const std::string& path) {
  CProjectmDoc* doc = roster::ProjectDocument();
  CPrjGroupItem* master = doc ? doc->currentGroup : nullptr;
  CPrjGroupItem* sub = SpGroup(doc, path);
  if (!master || !sub) return;
  const std::string masterPath = master->GetName();
  SaveAndCloseCurrentProject();
  doc->currentGroup = sub;
  changeProject(path.c_str());
  SaveAndCloseCurrentProject();
  doc->currentGroup = master;
  changeProject(masterPath.c_str());
  REFRESHDISPLAY();
}

std::string SpMakefile(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/:");
  std::size_t dot = path.rfind('.');
  return (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot)) + ".MAK";
}

}  // namespace

bool WriteSubProjectFile(const std::string& path, int targetType, unsigned long defTime) {
  FILE* f = pf_fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::string base = SpBaseName(path);
  std::string text = "82572\n" + path + "\n" + base + ".OPN\nnovcs\n" + base + ".DEF\n" +
                     std::to_string(targetType < 0 ? 0 : targetType) + "\n" + std::to_string(defTime) + "\n";
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

bool CreateSubProject(HWND owner, HWND main) {
  if (!roster::ProjectOpen()) {
    if (main) SendMessageA(main, WM_COMMAND, 5025, 0);
    return false;
  }
  char file[MAX_PATH] = "*.prj";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "Project Files (*.prj)\0*.prj\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "New Sub-Project";
  ofn.lpstrDefExt = "prj";
  ofn.Flags = (OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST | OFN_EXTENSIONDIFFERENT | OFN_HIDEREADONLY | OFN_ENABLEHOOK) &
              ~static_cast<DWORD>(OFN_SHOWHELP);
  ofn.lpfnHook = SpHook;
  if (!GetOpenFileNameA(&ofn)) return false;
  std::string path;
  filecmds::SubProjectNameRefused(file, path);  // completes a name without an extension
  char full[MAX_PATH];
  if (GetFullPathNameA(path.c_str(), sizeof full, full, nullptr)) path = full;

  char open[MAX_PATH];
  GETPROJECTNAME(open);
  const std::string openPath = std::string(GETPROJECTDIRECTORY()) + open + ".PRJ";
  SuspendContextHelp();
  struct Resume {
    ~Resume() { ResumeContextHelp(); }
  } resume;
  if (lstrcmpiA(path.c_str(), openPath.c_str()) == 0) {
    roster::ShowBox("Recursive projects are not allowed!", "Warning", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  bool written = true;
  if (SpExists(path)) {
    int answer = roster::ShowBox("The project name you have chosen already exists.  Would you like to overwrite the project?", "Warning",
                                 MB_YESNOCANCEL | MB_ICONINFORMATION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
      roster::PrjFileReader reader(path.c_str());
      int type = reader.ReadHeader() ? reader.targetType : 0;
      if (!WriteSubProjectFile(path, type, 0)) return false;
    } else {
      written = false;
    }
  } else if (!WriteSubProjectFile(path, 0, 0)) {
    return false;
  }
  if (ADDPROJECTFILE(path.c_str()) == 0) return false;
  // A project file written here, or an existing one without a makefile, gets its generated files.
  if (written || !SpExists(SpMakefile(path))) SpWriteGeneratedFiles(path);
  return true;
}

}  // namespace prjwin
