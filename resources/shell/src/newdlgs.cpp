// The shell's small resource dialogs (see newdlgs.h).
#include "newdlgs.h"

#include <ctl3d.h>

#include "multidoc.h"
#include "shell_res.h"

namespace atelier {

namespace {
// The six file type buttons have consecutive IDs, and both CheckRadioButton and the loops below
// count through them. kTypeFirst is the resource script.
constexpr int kTypeFirst = 10024, kTypeLast = 10029;
constexpr int kWin31 = 10030, kWinNT = 10032, kWin95 = 10033;
constexpr int kMfcBox = 10051, kScriptOnlyBox = 150;
// These three repeat numbers from the button range above but belong to other dialogs. Each lookup
// goes through the dialog's own window, so the meanings don't mix.
constexpr int kTypeList = 10027, kAddType = 10028, kTypeEdit = 10029;
}  // namespace

// ---- New File ----

CNewFileDlg::CNewFileDlg(CWnd* parent) : CDialog(IDD_NEW_FILE, parent) {}

BEGIN_MESSAGE_MAP(CNewFileDlg, CDialog)
  ON_BN_CLICKED(kWin31, OnTypeUpdate)
  ON_BN_CLICKED(kWinNT, OnTypeUpdate)
  ON_BN_CLICKED(kWin95, OnTypeUpdate)
  ON_BN_CLICKED(kScriptOnlyBox, OnTypeUpdate)
END_MESSAGE_MAP()

BOOL CNewFileDlg::OnInitDialog() {
  Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
  return CDialog::OnInitDialog();
}

// Runs in both directions: CDialog::OnInitDialog calls it to fill the controls from the members,
// the standard OK handling to read them back.
void CNewFileDlg::DoDataExchange(CDataExchange* pDX) {
  int mfc = m_bMfc ? 1 : 0;
  DDX_Check(pDX, kMfcBox, mfc);
  m_bMfc = mfc != 0;
  if (!pDX->m_bSaveAndValidate) {
    // Every New File starts at the resource script, whatever was chosen the last time.
    CheckRadioButton(kTypeFirst, kTypeLast, kTypeFirst);
    // A platform other than 210, 211 or 212 gives 0 here, and the template's own button state is
    // then left as it is.
    const int platformButton = m_nPlatform == 211 ? kWinNT : m_nPlatform == 212 ? kWin95 : m_nPlatform == 210 ? kWin31 : 0;
    if (platformButton) CheckRadioButton(kWin31, kWin95, platformButton);
    // Checking a button from code sends no click, so the enabled states are brought in line by
    // hand.
    OnTypeUpdate();
    return;
  }
  // The order must follow the button IDs: button 10026 is kTypeFirst + 2 and so picks kKinds[2],
  // the icon. The sixth button, 10029, has no entry; the font is what remains when none of the
  // first five is checked.
  static const int kKinds[] = {kKindScript, kKindRes, kKindIcon, kKindCursor, kKindBitmap};
  m_nKind = kKindFont;
  for (int i = 0; i < 5; ++i)
    if (IsDlgButtonChecked(kTypeFirst + i)) {
      m_nKind = kKinds[i];
      break;
    }
  // With none of the three checked, m_nPlatform keeps the value it had before.
  if (IsDlgButtonChecked(kWin31))
    m_nPlatform = 210;
  else if (IsDlgButtonChecked(kWinNT))
    m_nPlatform = 211;
  else if (IsDlgButtonChecked(kWin95))
    m_nPlatform = 212;
}

// A dialog without the script-only box (control 150) keeps every type open.
void CNewFileDlg::OnTypeUpdate() {
  const BOOL scriptOnly = GetDlgItem(kScriptOnlyBox) != nullptr && IsDlgButtonChecked(kScriptOnlyBox);
  // Starts one past kTypeFirst, so the script type itself stays open. GetDlgItem is tested for
  // null because a template may lack some of the buttons.
  for (int id = kTypeFirst + 1; id <= kTypeLast; ++id)
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!scriptOnly);
  if (CWnd* w = GetDlgItem(kMfcBox)) w->EnableWindow(!scriptOnly);
  // Moves the choice back to the script, since the button checked until now may be one that was
  // just disabled.
  if (scriptOnly) CheckRadioButton(kTypeFirst, kTypeLast, kTypeFirst);
}

// ---- Create Resource ----

CCreateResourceDlg::CCreateResourceDlg(CMultiDocument* doc, BOOL customOnly, CWnd* parent)
    : CDialog(customOnly ? IDD_CREATE_CUSTOM_RESOURCE : IDD_CREATE_RESOURCE, parent), m_pDoc(doc), m_bCustomOnly(customOnly) {}

BEGIN_MESSAGE_MAP(CCreateResourceDlg, CDialog)
  ON_LBN_SELCHANGE(kTypeList, OnSelChange)
  ON_LBN_DBLCLK(kTypeList, OnDblClk)
  ON_BN_CLICKED(kAddType, OnAddType)
END_MESSAGE_MAP()

BOOL CCreateResourceDlg::OnInitDialog() {
  Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
  FillList();
  // LB_SETCURSEL sends the dialog no LBN_SELCHANGE, hence the direct call of OnSelChange that
  // follows to set m_pType and the OK button.
  SendDlgItemMessage(kTypeList, LB_SETCURSEL, 0, 0);
  OnSelChange();
  return CDialog::OnInitDialog();
}

// Each line carries its CResourceType pointer as item data, so a choice is never looked up by its
// text. The pointers belong to the document's type list; the dialog only borrows them.
void CCreateResourceDlg::FillList() {
  SendDlgItemMessage(kTypeList, LB_RESETCONTENT, 0, 0);
  for (CResourceType* type : m_pDoc->Types().Types()) {
    if (m_bCustomOnly && !type->IsCustom()) continue;
    const CString name = type->GetDisplayName();
    const LRESULT at = SendDlgItemMessage(kTypeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(name)));
    // The data goes to the index that LB_ADDSTRING returned, because a sorted list box may insert
    // the line anywhere. A negative index is an error, and no data is set.
    if (at >= 0) SendDlgItemMessage(kTypeList, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(type));
  }
}

void CCreateResourceDlg::OnSelChange() {
  const LRESULT at = SendDlgItemMessage(kTypeList, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL answers -1 when nothing is selected; m_pType then becomes null and OK is
  // disabled, so the caller gets no type left over from an earlier selection.
  m_pType = at < 0 ? nullptr
                   : reinterpret_cast<CResourceType*>(SendDlgItemMessage(kTypeList, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(m_pType != nullptr);
}

void CCreateResourceDlg::OnDblClk() {
  OnSelChange();
  if (m_pType) EndDialog(IDOK);
}

void CCreateResourceDlg::OnAddType() {
  CNewResTypeDlg dialog(&m_pDoc->Types(), this);
  if (dialog.DoModal() != IDOK) return;
  // TypeFor is called before the list is refilled, so FillList already works on the types as they
  // are after the call.
  CResourceType* added = m_pDoc->Types().TypeFor(dialog.m_type);
  FillList();
  const LRESULT count = SendDlgItemMessage(kTypeList, LB_GETCOUNT, 0, 0);
  // Refilling dropped the selection, and the new type's line may be anywhere, so it is found by
  // comparing the stored pointers.
  for (LRESULT i = 0; i < count; ++i)
    if (reinterpret_cast<CResourceType*>(SendDlgItemMessage(kTypeList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == added)
      SendDlgItemMessage(kTypeList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  OnSelChange();
}

// ---- New Resource Type ----

CNewResTypeDlg::CNewResTypeDlg(CResourceTypeList* types, CWnd* parent) : CDialog(IDD_NEW_RESOURCE_TYPE, parent), m_pTypes(types) {}

BEGIN_MESSAGE_MAP(CNewResTypeDlg, CDialog)
  ON_EN_CHANGE(kTypeEdit, OnTextChange)
END_MESSAGE_MAP()

BOOL CNewResTypeDlg::OnInitDialog() {
  Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
  const BOOL answer = CDialog::OnInitDialog();
  // Comes after the base call so that the edit's starting text decides: OK is disabled as long as
  // the edit is empty.
  OnTextChange();
  return answer;
}

void CNewResTypeDlg::OnTextChange() {
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(GetDlgItem(kTypeEdit) && GetDlgItem(kTypeEdit)->GetWindowTextLength() > 0);
}

// Replaces the base OnOK and ends the dialog itself. Both early returns leave it open with the
// text in place, and m_type is set only when the type is accepted.
void CNewResTypeDlg::OnOK() {
  CString text;
  GetDlgItemText(kTypeEdit, text);
  if (text.IsEmpty()) return;
  const RU_CNameOrOrdinal type = ResourceTypeFromText(text);
  if (m_pTypes && m_pTypes->FindByType(type)) {
    AfxMessageBox(IDS_TYPE_EXISTS, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_type = type;
  EndDialog(IDOK);
}

// ---- File > Open ----

namespace {
CString g_lastOpenType;  // the file type of the last Open dialog, for the whole run
constexpr UINT kTypeBox = 1136;
}  // namespace

BEGIN_MESSAGE_MAP(CShellOpenDialog, CFileDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CShellOpenDialog::CShellOpenDialog(CWnd* parent, int platform)
    : CFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, parent), m_nPlatform(platform) {
  // Without OFN_EXPLORER the template replaces the whole dialog instead of becoming a child of it,
  // so GetDlgItem on this window reaches both the file type box and the platform list.
  m_ofn.Flags &= ~static_cast<DWORD>(OFN_EXPLORER | OFN_SHOWHELP);
  m_ofn.Flags |= OFN_ENABLETEMPLATE;
  m_ofn.hInstance = AfxGetResourceHandle();
  m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_SHELL_OPEN);
}

INT_PTR CShellOpenDialog::DoModal() {
  // The remembered type, when the filter has it, comes first (its default extension with it).
  if (!g_lastOpenType.IsEmpty() && m_ofn.lpstrFilter) {
    // The filter is a run of text and pattern pairs, each string ended by a zero, with an empty
    // string after the last pair. nFilterIndex counts pairs from 1: with "A", "*.a", "B", "*.b"
    // and a remembered "B", the first round steps past "*.a" and the second sets 2. Without a
    // match the index stays as it was.
    DWORD index = 1;
    for (const char* p = m_ofn.lpstrFilter; *p; ++index) {
      const char* pattern = p + strlen(p) + 1;
      if (g_lastOpenType == p) {
        m_ofn.nFilterIndex = index;
        break;
      }
      p = pattern + strlen(pattern) + 1;
    }
  }
  return CFileDialog::DoModal();
}

BOOL CShellOpenDialog::OnInitDialog() {
  if (GetDlgItem(IDC_OPEN_PLATFORM) && m_platformBox.Init(this, IDC_OPEN_PLATFORM))
    m_platformBox.SelectValue(static_cast<WORD>(m_nPlatform));
  Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
  return CFileDialog::OnInitDialog();
}

// The platform list's entries send the command of their value.
BOOL CShellOpenDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Checking the sender's window keeps other controls or menu commands with IDs 210 to 212 from
  // changing the platform.
  if (HIWORD(wParam) == 0 && id >= 210 && id <= 212 && reinterpret_cast<HWND>(lParam) == m_platformBox.m_hWnd) {
    m_nPlatform = static_cast<int>(id);
    return TRUE;
  }
  return CFileDialog::OnCommand(wParam, lParam);
}

void CShellOpenDialog::OnDestroy() {
  // WM_DESTROY reaches the dialog before its child windows are destroyed, so the box can still be
  // read. This happens however the dialog is closed, Cancel included.
  if (CWnd* types = GetDlgItem(kTypeBox)) {
    CString text;
    types->GetWindowText(text);
    if (!text.IsEmpty()) g_lastOpenType = text;
  }
  CFileDialog::OnDestroy();
}

}  // namespace atelier
