// The compile-error dialog: where the first error of a script that did not compile is, and the
// command that opens the file in the user's text editor.
#include <ctl3d.h>

#include <string>
#include <vector>

#include <pf/cmdline.h>

#include "errordlg.h"
#include "shell_res.h"
#include "shellapp.h"
#include "sundries/windows.h"

namespace atelier {

namespace {
// Shows where a script's first compile error is and starts the user's editor on that file. The
// editor command is read from the profile in the constructor, passes through the dialog's edit
// field in DoDataExchange, and is written back there. OnEditCode then splits it into words and
// starts the process; the dialog closes only when that works.
constexpr char kSection[] = "RCCompile";
constexpr char kEntry[] = "Editor";
}  // namespace

CCompileErrorDlg::CCompileErrorDlg(UINT captionId, LPCTSTR text, LPCTSTR file, long line, CWnd* parent)
    : CDialog(IDD_COMPILE_ERROR, parent), m_nCaptionID(captionId), m_strText(text), m_strFile(file), m_nLine(line) {
  m_strEditor = AfxGetApp()->GetProfileString(kSection, kEntry, "notepad.exe");
}

BEGIN_MESSAGE_MAP(CCompileErrorDlg, CDialog)
  ON_BN_CLICKED(IDC_ERROR_EDIT_CODE, OnEditCode)
  ON_BN_CLICKED(IDC_ERROR_ABORT, OnAbort)
END_MESSAGE_MAP()

void CCompileErrorDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_ERROR_EDITOR, m_strEditor);
  DDV_MaxChars(pDX, m_strEditor, 256);
  // A command that is too long makes the check above throw, so it is not stored.
  AfxGetApp()->WriteProfileString(kSection, kEntry, m_strEditor);
}

BOOL CCompileErrorDlg::OnInitDialog() {
  CString caption;
  caption.LoadString(m_nCaptionID);
  SetWindowText(caption);
  SetDlgItemText(IDC_ERROR_MESSAGE, m_strText);
  CString file = m_strFile;
  RU_FitPathToControl(this, IDC_ERROR_FILE, file);
  SetDlgItemText(IDC_ERROR_FILE, file);
  // A line of -1 means that the line is unknown, and the field keeps the template's text.
  if (m_nLine != -1) {
    CString line;
    line.Format("%ld", m_nLine);
    SetDlgItemText(IDC_ERROR_LINE, line);
  }
  Ctl3dSubclassDlg(m_hWnd, CTL3D_ALL);
  return CDialog::OnInitDialog();
}

void CCompileErrorDlg::OnEditCode() {
  if (!UpdateData(TRUE)) return;
  // The editor's program and its own arguments, then the file as one more argument: no shell
  // sees the command.
  std::vector<std::string> words = pf::SplitCommandLine(static_cast<LPCTSTR>(m_strEditor));
  // This plain joining serves the failure message; the process gets the quoted line built below.
  m_strCommand = m_strEditor + " " + m_strFile;
  BOOL started = FALSE;
  if (!words.empty()) {
    words.emplace_back(static_cast<LPCTSTR>(m_strFile));
    std::string line = pf::JoinCommandLine(words);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    // CreateProcess takes a writable, terminated command line, hence the copy.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    if (started) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  }
  if (!started) {
    CString text;
    AfxFormatString1(text, IDS_EDITOR_NOT_STARTED, m_strCommand);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    // The dialog stays open so that another editor can be typed.
    return;
  }
  EndDialog(IDOK);
}

void CCompileErrorDlg::OnAbort() { EndDialog(IDCANCEL); }

}  // namespace atelier
