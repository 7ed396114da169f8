// The Backup page of the options sheet: backups on save and autosave (see edpages.h).
#include "edpages.h"

#include <algorithm>
#include <cctype>

#include "helpfdlg.h"
#include "pf/commdlg.h"
#include "pf/module.h"

namespace bakoptdl_local {

// The directory chooser's template and its help context.
constexpr int kBrowseTemplate = 20014;

constexpr int kAutosave = 101, kBrowse = 102, kCount = 104, kOnSave = 105, kBakFile = 106, kCopyToDir = 107;
constexpr int kDirectory = 108, kOnBackupScript = 109, kUnit = 110, kMethodLabel = 111;

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, and a plain char above 127 can
  // be negative, hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void DropTrailingSeparator(std::string* dir) {
  if (!dir->empty() && (dir->back() == '\\' || dir->back() == '/')) dir->pop_back();
}

}  // namespace bakoptdl_local

cBackupOptionsPage::cBackupOptionsPage() : cOptionPage(20008, 20008) {}

// Reads the check box itself rather than m_autosaveEnabled, because a click calls this before
// Exchange has updated the member.
void cBackupOptionsPage::EnableAutosaveControls() {
  using namespace bakoptdl_local;
  bool on = GetCheckBox(Window(), kAutosave) != 0;
  for (int id : {kCount, kUnit}) EnableWindow(GetDlgItem(Window(), id), on);
}

void cBackupOptionsPage::EnableBackupControls() {
  using namespace bakoptdl_local;
  bool on = GetCheckBox(Window(), kOnSave) != 0;
  for (int id : {kBakFile, kCopyToDir, kDirectory, kBrowse, kOnBackupScript, kMethodLabel})
    EnableWindow(GetDlgItem(Window(), id), on);
}

void cBackupOptionsPage::OnInitDialog() {
  using namespace bakoptdl_local;
  HWND dlg = Window();
  std::string stored;
  EditorState().GetBackup(&m_backupOnSave, &m_method, &stored);
  char full[MAX_PATH] = {};
  // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small, so
  // only a result from 1 to MAX_PATH - 1 means a complete path; otherwise the stored text is used
  // as it stands. An empty directory stays empty.
  DWORD n = stored.empty() ? 0 : GetFullPathNameA(stored.c_str(), sizeof full, full, nullptr);
  m_directory = Lower(n > 0 && n < sizeof full ? std::string(full) : stored);
  EditorState().GetAutosave(&m_autosaveEnabled, &m_autosaveUnit, &m_autosaveCount);
  if (m_backupOnSave && !m_directory.empty() && m_method == 1) DropTrailingSeparator(&m_directory);

  SetCheckBox(dlg, kAutosave, m_autosaveEnabled);
  SetDlgItemInt(dlg, kCount, m_autosaveCount, FALSE);
  SetCheckBox(dlg, kOnSave, m_backupOnSave);
  SendDlgItemMessageA(dlg, kDirectory, EM_LIMITTEXT, 255, 0);
  SetDlgItemTextA(dlg, kDirectory, m_directory.c_str());
  // The method is the offset from kBakFile, so the two radio ids must stay adjacent: method 1
  // checks 106 + 1 = 107, kCopyToDir. With another value neither button is checked, which Exchange
  // reads back as -1.
  if (m_method == 0 || m_method == 1) CheckRadioButton(dlg, kBakFile, kCopyToDir, kBakFile + m_method);
  HWND unit = GetDlgItem(dlg, kUnit);
  // The list position is used as the unit value, here and in Exchange: 0 is changes, 1 is minutes.
  SendMessageA(unit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("changes"));
  SendMessageA(unit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("minutes"));
  SendMessageA(unit, CB_SETCURSEL, static_cast<WPARAM>(m_autosaveUnit), 0);
  EnableAutosaveControls();
  EnableBackupControls();
}

// Moves the controls into the members without touching EditorState. It returns false when the
// count field is refused, and the backup members then keep their old values. The controls enabled
// for the reading get their state back from the check boxes on both outcomes.
bool cBackupOptionsPage::Exchange() {
  using namespace bakoptdl_local;
  HWND dlg = Window();
  for (int id : {kCount, kUnit, kBakFile, kCopyToDir, kDirectory, kBrowse, kOnBackupScript, kMethodLabel})
    EnableWindow(GetDlgItem(dlg, id), TRUE);
  m_autosaveEnabled = GetCheckBox(dlg, kAutosave);
  int unit = static_cast<int>(SendDlgItemMessageA(dlg, kUnit, CB_GETCURSEL, 0, 0));
  m_autosaveUnit = unit < 0 ? 0 : unit;
  uint32_t count = 0;
  bool ok = GetUnsignedField(dlg, kCount, &count);
  if (ok) {
    // With unit 0 a count of 5000 becomes 1000; with unit 1 a count of 200 becomes 120. A count of
    // 0 is kept but switches autosave off, even if its box is checked.
    m_autosaveCount = count;
    // No count means no autosave; the count is limited by its unit.
    if (m_autosaveCount == 0)
      m_autosaveEnabled = 0;
    else
      m_autosaveCount = std::min<uint32_t>(m_autosaveCount, m_autosaveUnit == 0 ? 1000 : 120);
    m_backupOnSave = GetCheckBox(dlg, kOnSave);
    // EM_LIMITTEXT restricts typing only, not text set by the program, so the length is cut here
    // as well.
    m_directory = GetFieldText(dlg, kDirectory).substr(0, 255);
    m_method = IsDlgButtonChecked(dlg, kBakFile) == BST_CHECKED ? 0 : IsDlgButtonChecked(dlg, kCopyToDir) == BST_CHECKED ? 1 : -1;
  }
  EnableAutosaveControls();
  EnableBackupControls();
  return ok;
}

void cBackupOptionsPage::OnBrowse() {
  // The classic open dialog on the directory chooser's template (20014), with its help: the chosen
  // file's folder is the one taken.
  cHelpFileDialog dialog(true, "", "filename", OFN_HIDEREADONLY | OFN_ENABLETEMPLATE, nullptr, GetParent(Window()));
  dialog.SetHelpContext(bakoptdl_local::kBrowseTemplate);
  dialog.SetTemplate(pf::ThisModule(), MAKEINTRESOURCEA(bakoptdl_local::kBrowseTemplate));
  // Without OFN_EXPLORER the template replaces the whole dialog; with it, the template would
  // become a child of the Explorer-style dialog.
  dialog.Ofn().Flags &= ~OFN_EXPLORER;
  // The template's caption (the dialog's own title would be "Open").
  dialog.Ofn().lpstrTitle = "Choose Directory";
  if (dialog.DoModal() != IDOK) return;
  std::string chosen = dialog.PathName();
  // "C:\Bak\Old.txt" gives "c:\bak", and a name without a separator gives an empty field. Only the
  // control changes; m_directory follows at the next Exchange.
  size_t cut = chosen.find_last_of("\\/");
  chosen = bakoptdl_local::Lower(cut == std::string::npos ? std::string() : chosen.substr(0, cut));
  SetDlgItemTextA(Window(), bakoptdl_local::kDirectory, chosen.c_str());
}

INT_PTR cBackupOptionsPage::OnMessage(UINT msg, WPARAM wp, LPARAM) {
  using namespace bakoptdl_local;
  if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED) return FALSE;
  switch (LOWORD(wp)) {
    case kBrowse: OnBrowse(); return TRUE;
    case kAutosave: EnableAutosaveControls(); return TRUE;
    case kOnSave: EnableBackupControls(); return TRUE;
    default: return FALSE;
  }
}

// Both setters come after the last check, so a refused page stores nothing. The directory is
// checked only when backups are on, the field is not empty and the method is 1.
bool cBackupOptionsPage::ValidateData() {
  using namespace bakoptdl_local;
  HWND dlg = Window();
  if (!dlg) return true;
  if (!Exchange()) return false;
  if (m_backupOnSave && !m_directory.empty() && m_method == 1) {
    DropTrailingSeparator(&m_directory);
    OFSTRUCT parsed{};
    // OF_PARSE only fills the structure from the name and opens nothing; wildcards are refused
    // separately before it.
    parsed.cBytes = sizeof parsed;
    if (m_directory.find_first_of("*?") != std::string::npos ||
        OpenFile(m_directory.c_str(), &parsed, OF_PARSE) == HFILE_ERROR) {
      OptionMessageBox(dlg, "The backup path specified is not valid.", MB_OK | MB_ICONSTOP);
      SetFocus(GetDlgItem(dlg, kDirectory));
      return false;
    }
    // A missing directory is a question, not an error: Yes returns to the field, while No goes on
    // and stores the path as typed.
    if (GetFileAttributesA(m_directory.c_str()) == INVALID_FILE_ATTRIBUTES &&
        OptionMessageBox(dlg, "The backup path specified does not exist.\nDo you want to change the setting?",
                         MB_YESNO | MB_ICONQUESTION) == IDYES) {
      SetFocus(GetDlgItem(dlg, kDirectory));
      return false;
    }
  }
  EditorState().SetBackup(m_backupOnSave, m_method, m_directory);
  EditorState().SetAutosave(m_autosaveEnabled, m_autosaveUnit, m_autosaveCount);
  return true;
}
