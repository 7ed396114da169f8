// The macro name dialog for renaming and cloning a macro (see namedlg.h).
#include "namedlg.h"

#include <cstring>

#include "dbgutil.h"
#include "pf/module.h"

namespace namedlg_local {

// Asks for a menu name and a file name in two combo boxes filled with the names in use. DoModal
// blocks while Proc passes typing to OnEdited, which checks the changed field and sets the state
// of OK, and OnOk copies both texts into the members that the caller reads afterwards. The free
// functions hold the naming rules and need no window.
constexpr int kNameList = 100;
constexpr int kFileList = 101;
constexpr int kNameDialog = 131;

std::string ItemText(HWND dlg, int id) {
  // A longer text is cut to 259 characters, leaving room for the final zero.
  char text[260] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// The extension of a file name (from its last dot after the last separator), or empty.
std::string ExtensionOf(const std::string& name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.find_last_of('.');
  // A dot before the last separator belongs to a folder: "a.b\c" has no extension, while "a\b.c"
  // has ".c".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

}  // namespace namedlg_local

bool MacroNameTaken(const std::vector<sMacroNames>& macros, const std::string& name) {
  // Menu names are compared exactly, so names that differ just in case count as different.
  for (const sMacroNames& m : macros)
    if (m.name == name) return true;
  return false;
}

bool MacroFileNameTaken(const std::vector<sMacroNames>& macros, const std::string& fileName) {
  // The extension is added for the comparison alone, so that a bare name meets the stored full
  // names; _stricmp makes its case irrelevant.
  std::string full = fileName.find('.') == std::string::npos ? fileName + ".MAC" : fileName;
  for (const sMacroNames& m : macros)
    if (_stricmp(m.fileName.c_str(), full.c_str()) == 0) return true;
  return false;
}

bool MacroFileNameValid(const std::string& fileName) {
  if (fileName.empty() || fileName.size() >= MAX_PATH) return false;
  // The cast matters where char is signed: letters above 0x7F would be negative there and would be
  // refused as control characters.
  for (char c : fileName)
    if (strchr("<>:\"/\\|?*", c) || static_cast<unsigned char>(c) < 0x20) return false;
  std::string ext = namedlg_local::ExtensionOf(fileName);
  return ext.empty() || _stricmp(ext.c_str(), ".mac") == 0;
}

std::string NormaliseMacroFileName(const std::string& fileName) {
  if (fileName.find_first_of(" #%;/\\") != std::string::npos) return fileName;
  if (namedlg_local::ExtensionOf(fileName).empty()) return fileName + ".mac";
  return fileName;
}

cMacroNameDialog::cMacroNameDialog(HWND parent, int index, const std::vector<sMacroNames>* macros, bool clone)
    : m_parent(parent), m_index(clone ? -1 : index), m_macros(macros), m_clone(clone) {}

INT_PTR cMacroNameDialog::DoModal() {
  // Clearing first is what leaves both names empty after Cancel, since OnOk alone fills them. The
  // macro list is held by pointer and must outlive this call.
  m_name.clear();
  m_fileName.clear();
  return DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(namedlg_local::kNameDialog), m_parent, &Proc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK cMacroNameDialog::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<cMacroNameDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      reinterpret_cast<cMacroNameDialog*>(lp)->OnInit(dlg);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      if (!self) return FALSE;
      if ((id == namedlg_local::kNameList || id == namedlg_local::kFileList) && code == CBN_EDITCHANGE) {
        self->OnEdited(dlg, id);
        return TRUE;
      }
      if (id == IDOK) {
        self->OnOk(dlg);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void cMacroNameDialog::OnInit(HWND dlg) {
  HWND names = GetDlgItem(dlg, namedlg_local::kNameList);
  HWND files = GetDlgItem(dlg, namedlg_local::kFileList);
  for (const sMacroNames& m : *m_macros) {
    if (SendMessageA(names, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.name.c_str())) < 0 ||
        SendMessageA(files, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.fileName.c_str())) < 0)
      AssertionFailed("Macro list item missing", "namedlg", 75);
  }
  if (!m_clone && m_index >= 0) {
    // m_index counts lines of the macro list, so this relies on the combo boxes keeping the order
    // in which the names were added.
    SendMessageA(names, CB_SETCURSEL, static_cast<WPARAM>(m_index), 0);
    SendMessageA(files, CB_SETCURSEL, static_cast<WPARAM>(m_index), 0);
  }
  // Selecting by message sends no CBN_EDITCHANGE, so neither field has been checked yet and OK
  // waits for the first typing.
  EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
}

void cMacroNameDialog::OnEdited(HWND dlg, int control) {
  if (control == namedlg_local::kNameList) {
    std::string name = namedlg_local::ItemText(dlg, control);
    m_nameOk = !name.empty() && !MacroNameTaken(*m_macros, name);
  } else {
    std::string file = namedlg_local::ItemText(dlg, control);
    m_fileOk = !file.empty() && !MacroFileNameTaken(*m_macros, file) && MacroFileNameValid(file);
  }
  // A clone needs both names new. For a rename one is enough, since the field left alone still
  // holds the macro's current name, which counts as taken.
  bool ok = m_clone ? (m_nameOk && m_fileOk) : (m_nameOk || m_fileOk);
  EnableWindow(GetDlgItem(dlg, IDOK), ok);
}

void cMacroNameDialog::OnOk(HWND dlg) {
  m_name = namedlg_local::ItemText(dlg, namedlg_local::kNameList);
  m_fileName = NormaliseMacroFileName(namedlg_local::ItemText(dlg, namedlg_local::kFileList));
  EndDialog(dlg, 1);
}
