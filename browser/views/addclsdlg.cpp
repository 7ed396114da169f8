// The Add Class dialog: the new class's name and the file that receives it. The file follows the
// name (the command's default file) until the user types or picks one; emptying both lets it
// follow again.
#include <windows.h>

#include <commdlg.h>

#include "args.h"
#include "classcmd.h"
#include "brdialogs.h"
#include "pf/module.h"

namespace addclsdlg_local {

enum : int {
  kTemplate = 20003,
  kNameEdit = 102,
  kBrowse = 105,
  kFileEdit = 106,
  kFileGroup = 107,
  kHelpBrowse = 20015,
};

// Lives on the stack of RunAddClassDialog for the length of the dialog. While fileChosen is 0 the
// file edit follows the name. While programmatic is 1 a change of the file edit comes from the
// dialog itself and is ignored by FileChanged.
struct sAddClassDialog {
  std::string className;
  std::string fileName;
  std::string title;
  cCreateClassCmd* command = nullptr;
  cArgs* args = nullptr;
  int32_t fileChosen = 0;
  int32_t programmatic = 0;
  bool cpp = true;
};

// Text beyond 1023 characters is cut off; an empty or missing control gives an empty string.
std::string ItemText(HWND dialog, int id) {
  char text[1024] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void ReadFields(HWND dialog, sAddClassDialog* d) {
  d->className = ItemText(dialog, kNameEdit);
  d->fileName = ItemText(dialog, kFileEdit);
}

// The dialog writes into the file edit without that counting as the user's choice.
void ShowFile(HWND dialog, sAddClassDialog* d, const cFileSpec& file) {
  cStr shown;
  file.GetName(shown, 0);
  // SetDlgItemTextA sends EN_CHANGE before it returns, so FileChanged runs inside the call.
  // Without the flag around it, the dialog's own text would set fileChosen and the file would stop
  // following the name.
  d->programmatic = 1;
  SetDlgItemTextA(dialog, kFileEdit, shown.GetText() ? shown.GetText() : "");
  d->programmatic = 0;
}

// Once a file is chosen the name no longer touches the file edit; className may then lag behind
// the control until ReadFields reads it again.
void NameChanged(HWND dialog, sAddClassDialog* d) {
  if (d->fileChosen) return;
  d->className = ItemText(dialog, kNameEdit);
  if (d->className.empty()) {
    d->programmatic = 1;
    SetDlgItemTextA(dialog, kFileEdit, "");
    d->programmatic = 0;
    return;
  }
  cFileSpec file;
  d->command->ChooseFile(d->className, &file);
  ShowFile(dialog, d, file);
}

// Both fields are judged as they stand at this change: name "Foo" with an emptied file still
// counts as chosen, and only two empty fields give 0.
void FileChanged(HWND dialog, sAddClassDialog* d) {
  if (d->programmatic) return;
  ReadFields(dialog, d);
  d->fileChosen = d->className.empty() && d->fileName.empty() ? 0 : 1;
}

void Browse(HWND dialog, sAddClassDialog* d) {
  ReadFields(dialog, d);
  char path[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = d->cpp ? "Header Files\0*.h;*.hpp\0All Files\0*.*\0" : "Java Source\0*.java\0All Files\0*.*\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = d->cpp ? "Class Header File" : "Class Source File";
  // OFN_FILEMUSTEXIST is left out, so a file that is yet to be created can be named, but its
  // folder must exist.
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameA(&ofn) || !path[0]) return;
  ShowFile(dialog, d, cFileSpec(cFileSpec::kFile, path));
  // ShowFile hides its change from FileChanged, so the choice has to be recorded here. A cancelled
  // browse returns earlier and leaves it as it was.
  d->fileChosen = 1;
}

void Ok(HWND dialog, sAddClassDialog* d) {
  ReadFields(dialog, d);
  // An empty file name passes this check and goes on to the command; an invalid one leaves the
  // dialog open for correction.
  if (!d->fileName.empty() && !cFileSpec::IsValidName(d->fileName.c_str())) {
    const std::string text = "'" + d->fileName + "' is an invalid file name. ";
    BrMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The arguments a macro repeats the step with: the name and the file.
  d->args->GetList()->Clear();
  d->args->Reset();
  d->args->AddString(d->className.c_str());
  d->args->AddString(d->fileName.c_str());
  // FromArgs takes the strings in the order added, name first. If it refuses them the dialog stays
  // open, and the next OK fills the list anew.
  if (d->command->FromArgs(d->args)) EndDialog(dialog, 1);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<sAddClassDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      d = reinterpret_cast<sAddClassDialog*>(lp);
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      if (!d->title.empty()) SetWindowTextA(dialog, d->title.c_str());
      if (!d->cpp) SetDlgItemTextA(dialog, kFileGroup, "Source &File");
      return TRUE;
    case WM_COMMAND:
      // Messages can arrive before WM_INITDIALOG has stored the pointer.
      if (!d) return FALSE;
      switch (LOWORD(wp)) {
        case kNameEdit:
          if (HIWORD(wp) == EN_CHANGE) NameChanged(dialog, d);
          return TRUE;
        case kFileEdit:
          if (HIWORD(wp) == EN_CHANGE) FileChanged(dialog, d);
          return TRUE;
        case kBrowse:
          if (HIWORD(wp) == BN_CLICKED) Browse(dialog, d);
          return TRUE;
        case IDOK:
          Ok(dialog, d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace addclsdlg_local

int MakeDefaultSourceName(const char* name, cFileSpec* out, int kind, const char* databasePath) {
  if (!name || !*name) return 1;
  out->SetPath(name);
  switch (kind) {
    case 1: out->SetExtension("cpp"); break;
    case 0: out->SetExtension("h"); break;
    case 2: out->SetExtension("java"); break;
    default: break;
  }
  if (databasePath && *databasePath) {
    cFileSpec database(cFileSpec::kFile, databasePath);
    database.MakeAbsolute();
    cStr directory, fileName;
    database.GetDirectory(directory);
    out->GetFileName(fileName);
    // The directory ends with its separator.
    out->SetPath((std::string(directory.GetText() ? directory.GetText() : "") + fileName.GetText()).c_str());
  }
  return 1;
}

int RunAddClassDialog(cCreateClassCmd* command, cArgs* args, const std::string& title) {
  using namespace addclsdlg_local;
  sAddClassDialog d;
  d.command = command;
  d.args = args;
  d.title = title;
  d.cpp = command->CppMode();
  const INT_PTR result = BrRunDesktopDialog(kTemplate, &DialogProc, reinterpret_cast<LPARAM>(&d));
  // A cancelled dialog (0) and one that could not be run both give 0.
  return result == 1 ? 1 : 0;
}
