// The Add Project Files dialog (see addfilesdlg.h).
#include "addfilesdlg.h"

#include <windows.h>

#include <commdlg.h>

#include "brlist.h"
#include "dbgutil.h"
#include "filespec.h"
#include "histlist.h"
#include "pf/module.h"
#include "projcmds.h"
#include "srcindex.h"

namespace addfilesdlg_local {

constexpr int kTemplate = 130;
constexpr int kNameBox = 1152, kFileList = 1120, kFolderText = 1088;
constexpr int kAddButton = 101, kParseBox = 102, kSelectAllButton = 104;
// Name of the window property through which Hook finds its object again.
constexpr char kSelf[] = "cAddProjectFilesDlg";

// The reported length can be larger than the real text, so the string is cut at its first null
// afterwards.
std::string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return {};
  const int length = GetWindowTextLengthA(item);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(item, text.data(), static_cast<int>(text.size()));
  text.resize(strlen(text.c_str()));
  return text;
}

std::string RowText(HWND list, int row) {
  const int length = static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, row, 0));
  // LB_ERR is negative: a row that does not exist gives an empty string.
  if (length < 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// False for a path that does not exist, as IsFile is too, so the two are not opposites.
bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace addfilesdlg_local

// `a.h "my b.cpp"` gives a.h and my b.cpp. `any` tells a started name from a gap: several blanks
// in a row add nothing, while "" adds an empty name. A quote left open runs to the end of the
// text.
std::vector<std::string> cAddProjectFilesDlg::SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::string name;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) names.push_back(name);
      name.clear();
      any = false;
    } else {
      name += c;
      any = true;
    }
  }
  if (any) names.push_back(name);
  return names;
}

std::string cAddProjectFilesDlg::QuoteName(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

// With `add` true, files are added one by one until the first bad name, and those before it stay
// added. OnCommand therefore runs a checking pass first and adds only after kAllThere.
int32_t cAddProjectFilesDlg::ProcessNames(HWND dialog, bool add) {
  using namespace addfilesdlg_local;
  const std::string text = ItemText(dialog, kNameBox);
  std::string folder = ItemText(dialog, kFolderText);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  iSrcFileList* files = nullptr;
  // Without an index or its file set, `files` stays null, and both the adding and the release
  // below are skipped.
  if (add && (!m_index || m_index->GetFileSet(&files) != 0)) files = nullptr;
  bool allValid = true, allExist = true, firstOfCall = true;
  int valid = 0;
  for (std::string item : SplitNames(text)) {
    // Only a bare name gets the dialog's folder: a.cpp in C:\src becomes C:\src\a.cpp, while
    // ..\a.cpp is taken as written.
    if (item.find_first_of(":\\/") == std::string::npos) item = folder + item;
    // A folder is no file name: the open dialog opens it.
    if (!cFileSpec::IsValidName(item.c_str()) || IsFolder(item)) {
      allValid = false;
      continue;
    }
    ++valid;
    // Existence is tested only while no name has failed; an invalid name outranks a missing file
    // in the result.
    if (allValid && allExist && !IsFile(item)) allExist = false;
    if (!add || !allValid || !allExist) continue;
    cFileSpec spec(cFileSpec::kFile, item.c_str());
    spec.MakeAbsolute();
    const char* path = spec.GetPathPtr() ? spec.GetPathPtr() : item.c_str();
    // Kept across calls, so several uses of "&Add" still report the very first file.
    if (!m_firstAdded.GetLength()) m_firstAdded = path;
    // One history entry for each adding call, however many files it names.
    if (firstOfCall) EditorHistory(kHistoryProjectAddFiles).AddText(path, 0);
    firstOfCall = false;
    if (files) files->AddFile(spec, nullptr, 0);
    TellProjectFileAdded(path);
  }
  // An empty box counts as invalid, which lets OK fall through to the open dialog.
  if (valid == 0) allValid = false;
  if (files) files->Release();
  if (add && m_index) m_index->FinishChange();
  if (!allValid) return kInvalidName;
  return allExist ? kAllThere : kSomeMissing;
}

void cAddProjectFilesDlg::SelectAll(HWND dialog) {
  using namespace addfilesdlg_local;
  HWND list = GetDlgItem(dialog, kFileList);
  const int count = list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : 0;
  if (count <= 0) {
    MessageBeep(MB_ICONQUESTION);
    return;
  }
  // Looked up before the selection is made, so a missing box leaves the list as it was.
  HWND box = GetDlgItem(dialog, kNameBox);
  if (!box) {
    AssertionFailed("No file name box", "prjadddl", 278);
    return;
  }
  SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, count - 1));
  std::string names;
  // The box is written here because selecting rows by message sends the dialog no selection
  // change. Rows a.h and my b.h give `a.h "my b.h"`.
  for (int i = 0; i < count; ++i) names += (names.empty() ? "" : " ") + QuoteName(RowText(list, i));
  SetWindowTextA(box, names.c_str());
}

// Unquoted, a name such as my b.cpp would be split in two by SplitNames. The text the open dialog
// wrote is left alone when no selected name has a blank.
void cAddProjectFilesDlg::QuoteSelection(HWND dialog) {
  using namespace addfilesdlg_local;
  HWND list = GetDlgItem(dialog, kFileList);
  const int count = list ? static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0)) : 0;
  if (count <= 0) return;
  std::vector<int> rows(static_cast<size_t>(count));
  SendMessageA(list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(rows.data()));
  std::string names;
  bool blanks = false;
  for (int row : rows) {
    const std::string name = RowText(list, row);
    blanks = blanks || name.find(' ') != std::string::npos;
    names += (names.empty() ? "" : " ") + QuoteName(name);
  }
  if (blanks) SetDlgItemTextA(dialog, kNameBox, names.c_str());
}

// True when the command is handled here; false hands it on to the open dialog.
bool cAddProjectFilesDlg::OnCommand(HWND dialog, int id) {
  using namespace addfilesdlg_local;
  switch (id) {
    case IDOK: {
      const int32_t checked = ProcessNames(dialog, false);
      if (checked < 0) return false;  // a folder, a pattern or a wrong name: the dialog's own way
      // Nothing has been added yet; the dialog stays open so that the names can be corrected.
      if (checked == kSomeMissing) return true;
      ProcessNames(dialog, true);
      const int32_t parse = IsDlgButtonChecked(dialog, kParseBox) == BST_CHECKED ? 1 : 0;
      // This message comes back through Hook to the IDCANCEL case, which sets m_parse to 0 before
      // SendMessageA returns. The parse box is therefore read before it and its value stored after
      // it.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      m_parse = parse;
      return true;
    }
    case kAddButton:
      // On any other result nothing is added and the dialog stays as it is.
      if (ProcessNames(dialog, false) == kAllThere) ProcessNames(dialog, true);
      return true;
    case kSelectAllButton:
      SelectAll(dialog);
      return true;
    case IDCANCEL:
      // "Done" and Cancel: the open dialog ends as cancelled, with no parse.
      m_parse = 0;
      return false;
  }
  return false;
}

// The object arrives in lCustData at WM_INITDIALOG and is kept as a window property; messages
// before that find none and get the default handling. A nonzero return keeps the open dialog from
// handling the message itself.
UINT_PTR CALLBACK cAddProjectFilesDlg::Hook(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  using namespace addfilesdlg_local;
  static const UINT selectionChanged = RegisterWindowMessageA(LBSELCHSTRINGA);
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<cAddProjectFilesDlg*>(reinterpret_cast<OPENFILENAMEA*>(lp)->lCustData);
    SetPropA(dialog, kSelf, self);
    CheckDlgButton(dialog, kParseBox, BST_CHECKED);
    if (HWND box = GetDlgItem(dialog, kNameBox)) {
      // The box's text is saved and put back so that filling in the history does not change what
      // it shows.
      const std::string shown = ItemText(dialog, kNameBox);
      EditorHistory(kHistoryProjectAddFiles).FillComboBox(box);
      SetWindowTextA(box, shown.c_str());
    }
    return TRUE;
  }
  auto* self = static_cast<cAddProjectFilesDlg*>(GetPropA(dialog, kSelf));
  if (!self) return 0;
  if (message == WM_COMMAND && HIWORD(wp) == BN_CLICKED) return self->OnCommand(dialog, LOWORD(wp)) ? 1 : 0;
  if (message == selectionChanged && wp == static_cast<WPARAM>(kFileList)) self->QuoteSelection(dialog);
  // A window's properties have to be removed before the window is gone.
  if (message == WM_DESTROY) RemovePropA(dialog, kSelf);
  return 0;
}

void cAddProjectFilesDlg::Run(HWND owner) {
  using namespace addfilesdlg_local;
  // Zero-filled, so the dialog starts with no file name. The names are taken from the box during
  // the dialog, not from this buffer afterwards.
  std::string names(32768, '\0');
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = pf::ThisModule();
  ofn.lpTemplateName = MAKEINTRESOURCEA(kTemplate);
  ofn.lpstrFilter = "Source Files\0*.c;*.cpp\0Header Files\0*.h;*.hpp\0All Files\0*.*\0";
  ofn.lpstrFile = names.data();
  ofn.nMaxFile = static_cast<DWORD>(names.size());
  ofn.lpstrTitle = "Add Project Files";
  ofn.lpstrDefExt = "cpp";
  // Without OFN_EXPLORER the system shows its old-style dialog, whose hook receives the dialog's
  // own messages and whose multiple names are separated by blanks.
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
  ofn.lpfnHook = &Hook;
  ofn.lCustData = reinterpret_cast<LPARAM>(this);
  m_parse = 1;
  // The dialog's own end (OK and Done both end it as cancelled) is not used.
  GetOpenFileNameA(&ofn);
}
