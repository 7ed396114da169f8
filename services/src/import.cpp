// Importing foreign makefiles as projects: the check of a new project name, the import options
// dialog (new project name, full import or file list only) and the import through the project
// manager's importers, reported in the error view.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "concierge.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_paths.h"
#include "rosterimport.h"
#include "svc.h"

namespace import_impl {

using svc::S;

constexpr int kDialog = 7137;
constexpr int kName = 1004, kBrowse = 1005, kFull = 1006, kList = 1007, kNewDir = 1008, kDirectory = 1009;

// The choice of the last import options dialog, kept for the next import: 1 full, 2 file list.
int g_importMode = 1;

// Lives on the stack of ImportOptionsDialog, which is enough because DialogBoxParamA returns only
// once the dialog has ended. size counts the NUL, hence the text limit of size - 1.
struct DialogArgs {
  const char* makefile;
  char* name;
  int size;
};

int Refuse(const char* text, UINT type = 0x2030) { return MessageBoxA(S().mainWindow, text, svc::ProductCaption(), type); }

void Upper(char* s) {
  for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// The extension after the last '.', when no backslash follows it; null when there is none.
char* ExtensionOf(char* name) {
  // For "C:\A.B\C" the last dot belongs to a directory, so the result is null. Otherwise it points
  // into name itself.
  char* dot = std::strrchr(name, '.');
  return dot && !std::strchr(dot, '\\') ? dot : nullptr;
}

void ShowDirectory(HWND dlg) {
  char dir[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof dir, dir);
  SetDlgItemTextA(dlg, kDirectory, (std::string("Directory: ") + dir).c_str());
}

void EndModal(HWND dlg) {
  if (S().services && S().services->pfnEnableAfterModal) S().services->pfnEnableAfterModal(reinterpret_cast<intptr_t>(dlg), 0, 0, 0, 0);
}

INT_PTR CALLBACK ImportOptionsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages that arrive before WM_INITDIALOG find null here, so args may be used only in cases
  // that come after it.
  auto* args = reinterpret_cast<DialogArgs*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      args = reinterpret_cast<DialogArgs*>(lp);
      // Undone by EndModal, which OK and Cancel each call before EndDialog. A new way out of the
      // dialog has to do the same.
      if (S().services && S().services->pfnDisableForModal) S().services->pfnDisableForModal(reinterpret_cast<intptr_t>(dlg), 0, 0, 0, 0);
      CenterDialog(dlg);
      CheckRadioButton(dlg, kFull, kList, g_importMode == 2 ? kList : kFull);
      SendDlgItemMessageA(dlg, kName, EM_LIMITTEXT, static_cast<WPARAM>(args->size - 1), 0);
      SetDlgItemTextA(dlg, kName, "*.prj");
      ShowDirectory(dlg);
      return TRUE;
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, msg, wp, lp);
      return FALSE;
    case WM_CLOSE:
      // Posting the Cancel command sends closing through the same exit, so EndModal is not missed.
      PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kFull:
          // Stored at the click, so the choice is kept even if the dialog is then cancelled.
          g_importMode = 1;
          return TRUE;
        case kList:
          g_importMode = 2;
          return TRUE;
        case kBrowse: {
          char chosen[MAX_PATH] = "";
          if (fileBrowseDlg(chosen)) SetDlgItemTextA(dlg, kName, chosen);
          return TRUE;
        }
        case kNewDir: {
          if (!svc::CreateDirectoryDialog(dlg)) return TRUE;
          char dir[MAX_PATH] = "";
          GetCurrentDirectoryA(sizeof dir, dir);
          std::string text = dir;
          if (text.empty() || text.back() != '\\') text += '\\';
          SetDlgItemTextA(dlg, kName, (text + "*.prj").c_str());
          ShowDirectory(dlg);
          PostMessageA(dlg, WM_COMMAND, IDOK, 0);
          return TRUE;
        }
        case IDOK: {
          GetDlgItemTextA(dlg, kName, args->name, args->size);
          // The field starts as *.prj, a pattern and not a name. OK on a pattern leaves the dialog
          // open without a message, and the IDOK posted after a new directory ends here too.
          if (std::strpbrk(args->name, "*?")) return TRUE;
          // The check rewrites args->name in place as a full path ending in .PRJ, so the caller's
          // buffer holds the final name when the dialog ends. After a refusal the typed text stays
          // in the field, selected for another try.
          if (!isAGoodNewPrjName(args->name, static_cast<unsigned>(args->size), args->makefile, 1)) {
            SetFocus(GetDlgItem(dlg, kName));
            SendDlgItemMessageA(dlg, kName, EM_SETSEL, 0, -1);
            return TRUE;
          }
          EndModal(dlg);
          EndDialog(dlg, g_importMode);
          return TRUE;
        }
        case IDCANCEL:
          EndModal(dlg);
          EndDialog(dlg, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// 0 cancelled, -1 not shown, else the import mode.
int ImportOptionsDialog(const char* makefile, char* name, int size) {
  DialogArgs args{makefile, name, size};
  INT_PTR r = DialogBoxParamA(S().moduleInstance, MAKEINTRESOURCEA(kDialog), S().mainWindow, ImportOptionsProc,
                              reinterpret_cast<LPARAM>(&args));
  return static_cast<int>(r);
}

void ViewLine(const char* format, const char* arg) {
  char text[389];
  std::snprintf(text, sizeof text, format, arg);
  svc::AddError(0, "", 0, text);
}

}  // namespace import_impl

// Returns the length of the full path, or 0 on failure. A result of size or more means it did not
// fit and path is unchanged: with size 264 and a full path of 300 characters it returns 300.
// Callers have to test for both.
unsigned MakeAbsolute(char* path, unsigned size) {
  if (!path || !size) return 0;
  char full[1024];
  DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return 0;
  if (n < size) std::memcpy(path, full, n + 1);
  return n;
}

// Returns 1 with name rewritten as a full path, else 0, when name may already have been altered.
// The tests of the name itself show their message whatever ask says; ask governs only the two
// about overwriting files.
int isAGoodNewPrjName(char* name, unsigned size, const char* makefile, int ask) {
  namespace ii = import_impl;
  if (!name) return 0;
  if (!IsValidFileSpec(name)) {
    ii::Refuse("Invalid project filename.");
    return 0;
  }
  char* ext = ii::ExtensionOf(name);
  if (ext && lstrcmpiA(ext, ".PRJ") != 0) {
    ii::Refuse("New project names must use the \".PRJ\" extension.");
    return 0;
  }
  if (!ext) {
    if (std::strlen(name) + 4 > size) {
      ii::Refuse("New project name too long.");
      return 0;
    }
    std::strcat(name, ".PRJ");
  }
  unsigned full = MakeAbsolute(name, size);
  if (!full || full >= size) {
    ii::Refuse("Invalid new project name.");
    return 0;
  }
  DWORD attributes = GetFileAttributesA(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ii::Refuse("New project name must refer to a file, not a directory.");
    return 0;
  }
  std::string stem = name;
  // By now the name ends in .PRJ, in capitals or not, so four characters can go: "C:\P\a.prj"
  // leaves "C:\P\a".
  stem.resize(stem.size() - 4);
  if (makefile) {
    char ours[264], theirs[264];
    lstrcpynA(ours, (stem + ".mak").c_str(), sizeof ours);
    lstrcpynA(theirs, makefile, sizeof theirs);
    // Both names are made absolute first, so a makefile given by a relative path is still
    // recognised as the project's own.
    unsigned a = MakeAbsolute(ours, sizeof ours), b = MakeAbsolute(theirs, sizeof theirs);
    if (a && b && a < sizeof ours && b < sizeof theirs && lstrcmpiA(ours, theirs) == 0) {
      if (ask) {
        char upper[MAX_PATH + 8];
        lstrcpynA(upper, (stem + ".prj").c_str(), sizeof upper);
        ii::Upper(upper);
        char text[600];
        std::snprintf(text, sizeof text,
                      "Importing to project \"%s\" will overwrite the MAK file you are importing.\nThis cannot be done.", upper);
        ii::Refuse(text);
      }
      return 0;
    }
  }
  // Each companion that exists gets its own question, and one Cancel refuses the name. With ask 0
  // the first one found refuses it silently.
  for (const char* companion : {".PRJ", ".MAK", ".DEF", ".LNK", ".ZTQ", ".BPT", ".MAP", ".OPN", ".OPT", ".DPD", ".BRO"}) {
    std::string file = stem + companion;
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    if (!ask) return 0;
    char upper[MAX_PATH + 8];
    lstrcpynA(upper, file.c_str(), sizeof upper);
    ii::Upper(upper);
    char text[600];
    std::snprintf(text, sizeof text, "Using this project name will result in \"%s\" being overwritten.\nContinue?", upper);
    if (ii::Refuse(text, 0x2031) == IDCANCEL) return 0;
  }
  // Five bytes, the NUL included. The extension ends up in capitals however it was typed, and the
  // length does not change.
  std::memcpy(name + stem.size(), ".PRJ", 5);
  return 1;
}

namespace svc {

// Returns 1 on success, 2 when cancelled and 0 on failure. Only success changes path, which then
// holds the project's name in place of the makefile's, so it needs MAX_PATH bytes.
int ImportMakefile(char* path, int kind) {
  namespace ii = import_impl;
  char name[263] = "";
  int choice = ii::ImportOptionsDialog(path, name, sizeof name);
  if (choice == 0) return 2;
  if (choice < 0) return 0;
  ClearErrorView();
  ShowErrorView(1, 0);
  ii::ViewLine("Importing MAK file \"%s\".", path);
  // Closed only once the options are confirmed, so cancelling leaves the open project alone. A
  // failure after this point does not reopen it.
  CLOSECURRENTPROJECT(0);
  Trace("CREATENEWPROJECT \"%s\"", name);
  int imported = 0;
  if (CREATENEWPROJECT(name, 0, 0, 1, 1, 0)) {
    Trace("%s \"%s\" %d \"%s\"", kind == 5 ? "loadMSProject" : "loadBCProject", path, choice, name);
    imported = kind == 5 ? loadMSProject(path, choice, name) : loadBCProject(path, choice, name);
  }
  AddError(0, "", 0, imported ? "Successful import." : "Import failed.");
  if (!imported) return 0;
  lstrcpynA(path, name, MAX_PATH);
  return 1;
}

}  // namespace svc
