// The Preferences dialog and its pages (see prefsdlg.h).
#include "prefsdlg.h"

#include <algorithm>

#include <ctl3d.h>

#include "shell_res.h"
#include "sundries/windows.h"

namespace atelier {

namespace {
// Runs the preferences dialog with its three pages: general settings, definitions and custom
// control libraries. CPreferencesDlg creates the pages in OnInitDialog and gives them its values;
// OnOK makes each page save its controls, then copies the general values back. The definitions
// page works directly on the dialog's own list through a pointer, while the 3D setting and the
// library paths live in the application's profile. Both list pages need InitialUpdate to attach
// their list box before their other methods have any effect.
constexpr char kDialogEditor[] = "DialogEditor";
constexpr char kUse3D[] = "Use CTL3D";
constexpr char kCustomControls[] = "Custom Controls";
}  // namespace

// ---- General ----

CGeneralPage::CGeneralPage() : RE_CStdPropertyPage(IDD_PREFS_GENERAL, IDS_PREFS_GENERAL) {
  // Read from the profile by the page itself, not handed over by the dialog; without an entry it
  // is on.
  m_bUse3D = AfxGetApp()->GetProfileInt(kDialogEditor, kUse3D, 1) != 0;
}

// The page's initialisation runs at its WM_INITDIALOG and again when it is made a page: the
// controls are attached once.
BOOL CGeneralPage::InitialUpdate() {
  if (m_newCombo.m_hWnd == nullptr) {
    m_newCombo.Init(this, IDC_PREFS_NEW_PLATFORM);
    m_openCombo.Init(this, IDC_PREFS_OPEN_PLATFORM);
  }
  Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
  return RE_CStdPropertyPage::InitialUpdate();
}

void CGeneralPage::DoDataExchange(CDataExchange* pDX) {
  RE_CStdPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_PREFS_UNDO_LEVELS, m_nUndoLevels);
  // Has to follow the DDX_Text of the same field, so that a refusal returns the focus there. 10
  // and 100 pass; 9 shows a message and throws, so the lines below do not run, though
  // m_nUndoLevels already holds the 9.
  DDV_MinMaxInt(pDX, m_nUndoLevels, 10, 100);
  DDX_Check(pDX, IDC_PREFS_USE_3D, m_bUse3D);
  if (pDX->m_bSaveAndValidate) {
    m_nNewPlatform = m_newCombo.GetSelectedValue();
    m_nOpenPlatform = m_openCombo.GetSelectedValue();
  } else {
    m_newCombo.SelectValue(static_cast<WORD>(m_nNewPlatform));
    m_openCombo.SelectValue(static_cast<WORD>(m_nOpenPlatform));
  }
}

// ---- Definitions ----

BEGIN_MESSAGE_MAP(CDefinitionsPage, RE_CStdPropertyPage)
  ON_BN_CLICKED(IDC_PREFS_ADD, OnAdd)
  ON_BN_CLICKED(IDC_PREFS_REMOVE, OnRemove)
  ON_LBN_SELCHANGE(IDC_PREFS_DEFINITIONS, OnSelChange)
END_MESSAGE_MAP()

CDefinitionsPage::CDefinitionsPage() : RE_CStdPropertyPage(IDD_PREFS_DEFINITIONS, IDS_PREFS_DEFINITIONS) {}

// Null until InitialUpdate has attached the control, which is why callers test the result.
CListBox* CDefinitionsPage::List() { return m_list.m_hWnd ? &m_list : nullptr; }

BOOL CDefinitionsPage::InitialUpdate() {
  if (m_list.m_hWnd == nullptr) m_list.SubclassDlgItem(IDC_PREFS_DEFINITIONS, this);
  Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
  return RE_CStdPropertyPage::InitialUpdate();
}

// These controls act on the current definition and are off while there is none. The Add button is
// left out because it works without one.
void CDefinitionsPage::EnableEditing(BOOL enable) {
  for (UINT id : {IDC_PREFS_REMOVE, IDC_PREFS_NAME, IDC_PREFS_VALUE})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

void CDefinitionsPage::DoDataExchange(CDataExchange* pDX) {
  RE_CStdPropertyPage::DoDataExchange(pDX);
  CListBox* list = List();
  if (!list || !m_pDefinitions) return;
  if (!pDX->m_bSaveAndValidate) {
    list->ResetContent();
    for (const CString& d : *m_pDefinitions) list->AddString(d);
    // Refilling the list invalidates the old index; with -1, CommitCurrent cannot write the edit
    // fields over an unrelated row.
    m_nCurrent = -1;
    EnableEditing(FALSE);
    return;
  }
  // Text typed into the fields reaches the list only through this call, so it must come before the
  // vector is rebuilt from the rows, or the last edit would be lost.
  CommitCurrent();
  m_pDefinitions->clear();
  for (int i = 0; i < list->GetCount(); ++i) {
    CString text;
    list->GetText(i, text);
    m_pDefinitions->push_back(text);
  }
}

void CDefinitionsPage::CommitCurrent() {
  CListBox* list = List();
  if (m_nCurrent == -1 || !list) return;
  CString name, value;
  GetDlgItemText(IDC_PREFS_NAME, name);
  GetDlgItemText(IDC_PREFS_VALUE, value);
  CString text = name;
  // Name WIDTH with value 80 gives "WIDTH=80"; with an empty value the row is just "WIDTH".
  if (!value.IsEmpty()) text += "=" + value;
  list->SetRedraw(FALSE);
  // Inserted at its index (the sorting does not move it), the old text after it removed.
  list->InsertString(m_nCurrent, text);
  list->DeleteString(static_cast<UINT>(m_nCurrent + 1));
  list->SetRedraw(TRUE);
}

void CDefinitionsPage::ShowCurrent() {
  CListBox* list = List();
  if (m_nCurrent == -1 || !list) return;
  CString text;
  list->GetText(m_nCurrent, text);
  // Splits at the first '=', so "A=B=C" becomes name A and value "B=C", and a row without '='
  // shows an empty value.
  const int eq = text.Find('=');
  SetDlgItemText(IDC_PREFS_NAME, eq < 0 ? text : text.Left(eq));
  SetDlgItemText(IDC_PREFS_VALUE, eq < 0 ? CString() : text.Mid(eq + 1));
  EnableEditing(TRUE);
}

void CDefinitionsPage::OnAdd() {
  CListBox* list = List();
  if (!list) return;
  // Saves the edits of the old row while m_nCurrent still points at it; the new row may be sorted
  // in above it and shift its index.
  CommitCurrent();
  CString text;
  text.LoadString(IDS_PREFS_NEW_DEFINE);
  const int at = list->AddString(text);
  if (at < 0) return;
  m_nCurrent = at;
  list->SetCurSel(at);
  // The position in the vector does not matter, as the next save clears it and refills it from the
  // list.
  if (m_pDefinitions) m_pDefinitions->push_back(text);
  EnableEditing(TRUE);
  ShowCurrent();
}

void CDefinitionsPage::OnRemove() {
  CListBox* list = List();
  if (!list || m_nCurrent == -1) return;
  list->DeleteString(static_cast<UINT>(m_nCurrent));
  if (list->GetCount() == 0) {
    EnableEditing(FALSE);
    m_nCurrent = -1;
    return;
  }
  // The row above becomes current: removing row 2 selects row 1. After removing row 0, the row
  // that moved up into its place is taken.
  if (m_nCurrent > 0) --m_nCurrent;
  list->SetCurSel(m_nCurrent);
  ShowCurrent();
}

void CDefinitionsPage::OnSelChange() {
  CListBox* list = List();
  if (!list) return;
  // The list box has already moved its selection, but m_nCurrent still names the row the fields
  // belong to, so the commit must come before it changes.
  CommitCurrent();
  const int selected = list->GetCurSel();
  if (selected != m_nCurrent && selected >= 0) {
    m_nCurrent = selected;
    EnableEditing(TRUE);
    ShowCurrent();
  }
}

// ---- Custom controls ----

BEGIN_MESSAGE_MAP(CControlsPage, RE_CStdPropertyPage)
  ON_BN_CLICKED(IDC_CONTROLS_ADD, OnAdd)
  ON_BN_CLICKED(IDC_CONTROLS_REMOVE, OnRemove)
  ON_LBN_SELCHANGE(IDC_CONTROLS_LIST, OnSelChange)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CControlsPage::CControlsPage() : RE_CStdPropertyPage(IDD_PREFS_CONTROLS, IDS_PREFS_CONTROLS) {}

CListBox* CControlsPage::List() { return m_list.m_hWnd ? &m_list : nullptr; }

BOOL CControlsPage::InitialUpdate() {
  if (m_list.m_hWnd == nullptr) m_list.SubclassDlgItem(IDC_CONTROLS_LIST, this);
  Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
  return RE_CStdPropertyPage::InitialUpdate();
}

int CControlsPage::AddPath(const CString& path) {
  CListBox* list = List();
  if (!list) return -1;
  CString shown = path;
  RU_FitPathToControl(this, IDC_CONTROLS_LIST, shown);
  const int at = list->AddString(shown);
  // The row shows a shortened path and owns the full one as a heap CString in its item data.
  // Whoever deletes a row must delete that string first, as OnRemove and OnDestroy do.
  if (at >= 0) list->SetItemDataPtr(at, new CString(path));
  return at;
}

// Compares the full paths in the item data, ignoring case; the shown texts may be shortened and
// would not do.
BOOL CControlsPage::IsInstalled(const CString& path) {
  CListBox* list = List();
  for (int i = 0; list && i < list->GetCount(); ++i)
    if (auto* full = static_cast<CString*>(list->GetItemDataPtr(i)); full && full->CompareNoCase(path) == 0) return TRUE;
  return FALSE;
}

void CControlsPage::UpdateButtons() {
  CListBox* list = List();
  if (CWnd* remove = GetDlgItem(IDC_CONTROLS_REMOVE))
    remove->EnableWindow(list && list->GetCount() > 0 && list->GetCurSel() >= 0);
}

void CControlsPage::DoDataExchange(CDataExchange* pDX) {
  RE_CStdPropertyPage::DoDataExchange(pDX);
  CListBox* list = List();
  if (!list) return;
  CWinApp* app = AfxGetApp();
  if (!pDX->m_bSaveAndValidate) {
    list->SetRedraw(FALSE);
    // Called directly to empty the list, so that loading again neither doubles the rows nor leaks
    // their paths.
    OnDestroy();  // the entries and their paths
    // The -1 default stands for a missing entry and yields no rows. Keys count from 1, and an
    // empty path is skipped without ending the loop.
    const int count = static_cast<int>(app->GetProfileInt(kCustomControls, "Count", -1));
    for (int i = 1; count != -1 && i <= count; ++i) {
      CString key;
      key.Format("Control %d", i);
      CString path = app->GetProfileString(kCustomControls, key, "");
      if (!path.IsEmpty()) AddPath(path);
    }
    list->SetRedraw(TRUE);
    UpdateButtons();
    return;
  }
  // Without an add or remove, the profile is left untouched.
  if (!m_bModified) return;
  const int n = list->GetCount();
  if (n < 0) return;
  // Count bounds the next load: after going from 3 libraries to 2, an old "Control 3" entry is no
  // longer read.
  app->WriteProfileInt(kCustomControls, "Count", n);
  for (int i = 1; i <= n; ++i) {
    CString key;
    key.Format("Control %d", i);
    if (auto* full = static_cast<CString*>(list->GetItemDataPtr(i - 1))) app->WriteProfileString(kCustomControls, key, *full);
  }
}

namespace {

// The library file dialog: a chosen library that is installed already (676) or not valid (677)
// is refused while the dialog is open ("commdlg_FileNameOK"), so the user can choose another.
class CControlLibraryDialog : public CFileDialog {
 public:
  CControlLibraryDialog(CControlsPage* page, const char* filter, LPCTSTR title)
      : CFileDialog(TRUE, "dll", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, nullptr, page), m_pPage(page) {
    m_ofn.Flags &= ~static_cast<DWORD>(OFN_EXPLORER | OFN_SHOWHELP);
    // The structure keeps these pointers without copying the text, so the caller's filter and
    // title must live until DoModal returns.
    m_ofn.lpstrFilter = filter;
    m_ofn.lpstrTitle = title;
  }

 protected:
  // TRUE keeps the dialog open and FALSE accepts the file. The installed check comes first, so a
  // library already listed is not loaded just to be refused.
  BOOL OnFileNameOK() override {
    const CString path = GetPathName();
    if (m_pPage->IsInstalled(path)) {
      AfxMessageBox(IDS_CONTROLS_INSTALLED, MB_OK);
      return TRUE;
    }
    if (!IsValidControlLibrary(path)) {
      AfxMessageBox(IDS_CONTROLS_INVALID, MB_OK);
      return TRUE;
    }
    return FALSE;
  }

 private:
  CControlsPage* m_pPage;
};

}  // namespace

void CControlsPage::OnAdd() {
  CString filter;
  filter.LoadString(IDS_CONTROLS_FILTER);
  std::string filterText(static_cast<LPCTSTR>(filter), static_cast<size_t>(filter.GetLength()));
  // The common dialog wants null-separated strings, which the resource text writes with '~':
  // "A~*.dll" becomes two strings. The pushed null and the one c_str() supplies form the double
  // null that ends the list.
  std::replace(filterText.begin(), filterText.end(), '~', '\0');
  filterText.push_back('\0');
  CString title;
  title.LoadString(IDS_CONTROLS_TITLE);
  CControlLibraryDialog dialog(this, filterText.c_str(), title);
  if (dialog.DoModal() != IDOK) return;
  const int at = AddPath(dialog.GetPathName());
  if (CListBox* list = List(); list && at >= 0) list->SetCurSel(at);
  UpdateButtons();
  m_bModified = TRUE;
}

void CControlsPage::OnRemove() {
  CListBox* list = List();
  if (!list) return;
  const int at = list->GetCurSel();
  if (at < 0) return;
  // The path has to be freed first, since the pointer to it goes with the row.
  delete static_cast<CString*>(list->GetItemDataPtr(at));
  list->DeleteString(static_cast<UINT>(at));
  if (list->GetCount() > 0) list->SetCurSel(at > 0 ? at - 1 : 0);
  // Needed here because setting the selection from code sends no LBN_SELCHANGE.
  UpdateButtons();
  m_bModified = TRUE;
}

void CControlsPage::OnSelChange() { UpdateButtons(); }

// Frees the paths while the list box still exists, as child windows outlive their parent's
// WM_DESTROY. Going from the last row to the first keeps the remaining indices valid, and a second
// call finds nothing to do.
void CControlsPage::OnDestroy() {
  if (CListBox* list = List()) {
    for (int i = list->GetCount() - 1; i >= 0; --i) {
      delete static_cast<CString*>(list->GetItemDataPtr(i));
      list->DeleteString(static_cast<UINT>(i));
    }
  }
}

BOOL IsValidControlLibrary(const CString& path) {
  // A library that loads.
  HMODULE module = LoadLibraryA(path);
  // Loading runs the library's entry point in this process, so the check has the library's own
  // side effects. One built for another processor type does not load and is refused.
  if (!module) return FALSE;
  FreeLibrary(module);
  return TRUE;
}

// ---- The dialog ----

BEGIN_MESSAGE_MAP(CPreferencesDlg, CPropertyPageDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CPreferencesDlg::CPreferencesDlg(CWnd* parent) : CPropertyPageDialog(IDD_PREFERENCES, parent) {}

CPreferencesDlg::~CPreferencesDlg() {
  // Done here, while the object is still a CPreferencesDlg, so that its own OnDestroy handles the
  // message.
  if (m_hWnd != nullptr) DestroyWindow();
  DeletePages();
}

BOOL CPreferencesDlg::OnInitDialog() {
  CPropertyPageDialog::OnInitDialog();
  // Clears pages left from an earlier run of the same object before the pointers are overwritten.
  DeletePages();
  m_pGeneral = new CGeneralPage;
  m_pDefinitionsPage = new CDefinitionsPage;
  m_pControls = new CControlsPage;
  // Set before AddPage, so the values are in place whenever a page first fills its controls.
  m_pGeneral->m_nUndoLevels = m_nUndoLevels;
  m_pGeneral->m_nNewPlatform = m_nNewPlatform;
  m_pGeneral->m_nOpenPlatform = m_nOpenPlatform;
  m_pDefinitionsPage->m_pDefinitions = &m_definitions;
  AddPage(m_pGeneral->GetPageInterface());
  AddPage(m_pDefinitionsPage->GetPageInterface());
  // The custom control libraries the dialog editor reads: shown, so that the user can keep them.
  AddPage(m_pControls->GetPageInterface());
  return TRUE;
}

void CPreferencesDlg::OnOK() {
  // A page that refuses has shown its message and keeps the focus on the field.
  for (RE_CStdPropertyPage* page : {static_cast<RE_CStdPropertyPage*>(m_pGeneral),
                                    static_cast<RE_CStdPropertyPage*>(m_pDefinitionsPage),
                                    static_cast<RE_CStdPropertyPage*>(m_pControls)})
    if (!page || page->GetPageInterface()->SaveControls() != S_OK) return;
  // Reached only when all three pages have saved; a refusal, such as 9 undo levels, leaves the
  // dialog's undo and platform values as they were.
  m_nUndoLevels = m_pGeneral->m_nUndoLevels;
  m_nOpenPlatform = m_pGeneral->m_nOpenPlatform;
  m_nNewPlatform = m_pGeneral->m_nNewPlatform;
  // Only OK writes the look the dialog editor reads (a change of page saves the page too).
  AfxGetApp()->WriteProfileInt(kDialogEditor, kUse3D, m_pGeneral->m_bUse3D);
  EndDialog(IDOK);
}

void CPreferencesDlg::OnCancel() { EndDialog(IDCANCEL); }

void CPreferencesDlg::OnDestroy() {
  CPropertyPageDialog::OnDestroy();
  // The pages can go now, since OnOK copied their values out before ending the dialog.
  DeletePages();
}

// Called from OnInitDialog, OnDestroy and the destructor. Resetting the pointers makes repeated
// calls harmless, as deleting null does nothing.
void CPreferencesDlg::DeletePages() {
  delete m_pGeneral;
  delete m_pDefinitionsPage;
  delete m_pControls;
  m_pGeneral = nullptr;
  m_pDefinitionsPage = nullptr;
  m_pControls = nullptr;
}

}  // namespace atelier
