// The common dialogs over the platform's own: the window is attached to the object while the
// dialog runs, the library's hook passes the notifications on.
#include "appfw/commondialogs.h"

#include <cstring>

#include "appfw/app.h"
#include "appfw/gdi.h"

// Runs the platform's file, colour, font and print dialogs behind dialog objects and keeps the
// application's printer selection. Each constructor fills the platform structure and points it at
// the shared hook procedure; DoModal then finds an owner window, runs the dialog attached to the
// object and turns the result into IDOK or IDCANCEL. While it runs, the hook finds the object from
// the window handle and calls its virtuals. The results stay in the structure, where the getters
// read them. Printer handles pass between the print dialog and the application object.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

namespace {

// Falls back to the main window when the parent is null or has no window, then climbs from child
// windows to the top-level one. A modal dialog disables its owner, so owning it by a mere child
// would leave the rest of the frame usable.
HWND CdlgOwner(CWnd* parent) {
  HWND owner = parent ? parent->GetSafeHwnd() : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->GetSafeHwnd() : nullptr;
  }
  while (owner && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) && ::GetParent(owner)) owner = ::GetParent(owner);
  return owner;
}

// The platform returns the same number for the same name throughout a session, so asking again for
// each comparison is correct.
UINT CdlgMessage(LPCSTR name) { return ::RegisterWindowMessageA(name); }

}  // namespace

CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog() { m_pParentWnd = pParentWnd; }

// The platform's dialog sets itself up first; then the object's controls get their data.
BOOL CCommonDialog::OnInitDialog() {
  BOOL r = (BOOL)Default();
  // Runs after the default handling, so values set here are not overwritten by the platform's own
  // setup.
  UpdateData(FALSE);
  return r;
}

// The platform's dialog ends itself on OK and Cancel: the buttons go to its own procedure.
void CCommonDialog::OnOK() { Default(); }
void CCommonDialog::OnCancel() { Default(); }

// Runs a platform dialog so that the window it creates becomes this object's. The scope's
// destructor undoes the hook however run ends, even when the dialog fails before making a window;
// a hook left in place could attach the object to some unrelated window.
template <class F>
BOOL CCommonDialog::RunAttached(F run) {
  struct Scope {
    CCommonDialog* d;
    ~Scope() {
      AfxUnhookWindowCreate();
      // Only a handle whose window is gone is dropped, so the object is free to be attached again
      // on another run.
      if (d->m_hWnd && !::IsWindow(d->m_hWnd)) d->Detach();
    }
  } scope{this};
  AfxHookWindowCreate(this);
  return run();
}

// Serves all the dialogs as their hook. Returning nonzero tells the platform that the message was
// dealt with; zero leaves it to the dialog's own handling.
UINT_PTR CALLBACK AfxCommDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandlePermanent(hWnd);
  CFileDialog* file = w && w->IsKindOf(RUNTIME_CLASS(CFileDialog)) ? static_cast<CFileDialog*>(w) : nullptr;
  // The program's hook sees every message first, and a nonzero answer ends the handling here,
  // before the virtuals are called.
  if (file && file->m_pfnProgramHook && file->m_pfnProgramHook(hWnd, message, wParam, lParam)) return TRUE;
  if (message == WM_INITDIALOG) return TRUE;
  if (file) {
    // A nonzero result keeps the dialog open, so an override of OnFileNameOK can reject the chosen
    // name. OnColorOK works the same way.
    if (message == CdlgMessage(FILEOKSTRINGA)) return file->OnFileNameOK();
    if (message == CdlgMessage(LBSELCHSTRINGA)) {
      file->OnLBSelChangedNotify((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
      return FALSE;
    }
    if (message == CdlgMessage(SHAREVISTRINGA)) return file->OnShareViolation(reinterpret_cast<LPCTSTR>(lParam));
  }
  if (w && w->IsKindOf(RUNTIME_CLASS(CColorDialog)) && message == CdlgMessage(COLOROKSTRINGA))
    return static_cast<CColorDialog*>(w)->OnColorOK();
  return FALSE;
}

// ---- Open and save ----

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  memset(&m_ofn, 0, sizeof m_ofn);
  m_szFileName[0] = 0;
  m_szFileTitle[0] = 0;
  m_ofn.lStructSize = sizeof m_ofn;
  // The structure points into the object's own buffers, so the object must stay in place while it
  // is used; a plain copy would still refer to the original's buffers.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = dwFlags | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(AfxCommDlgProc);
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    // Points at the member copy, not the argument, so the caller's string may be gone by the time
    // DoModal runs.
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFileName) lstrcpynA(m_szFileName, lpszFileName, (int)sizeof m_szFileName);
  if (lpszFilter) {
    // '|' separates the texts; the platform wants them separated by NULs, with two at the end.
    m_strFilter = lpszFilter;
    int n = m_strFilter.GetLength();
    // Two more characters than the text are requested for the closing NULs. For "All|*.*" n is 7:
    // index 3 becomes NUL, and indexes 7 and 8 end the list.
    LPTSTR p = m_strFilter.GetBuffer(n + 2);
    for (int i = 0; i < n; i++)
      if (p[i] == '|') p[i] = 0;
    p[n] = 0;
    p[n + 1] = 0;
    // The length has to be given explicitly, since measuring up to the first NUL would keep only
    // "All". Counting n + 1 keeps one closing NUL as part of the string.
    m_strFilter.ReleaseBuffer(n + 1);
    m_ofn.lpstrFilter = m_strFilter;
  }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = CdlgOwner(m_pParentWnd);
  // A hook the program put in m_ofn runs before the library's.
  if (m_ofn.lpfnHook != reinterpret_cast<LPOFNHOOKPROC>(AfxCommDlgProc)) {
    // The saved hook is called from AfxCommDlgProc. On a second run the structure already holds
    // the library's hook, so this step is skipped and the saved one remains.
    m_pfnProgramHook = m_ofn.lpfnHook;
    m_ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(AfxCommDlgProc);
  }
  // Set again because the program may have changed Flags since construction, and without this bit
  // the platform ignores the hook.
  m_ofn.Flags |= OFN_ENABLEHOOK;
  if ((m_ofn.Flags & OFN_ENABLETEMPLATE) && !m_ofn.hInstance)
    m_ofn.hInstance = AfxFindResourceHandle(m_ofn.lpTemplateName, RT_DIALOG);
  BOOL ok = RunAttached([&] { return m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn); });
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
  if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.lpstrFile) {
    // Several names: the folder comes first; one name alone is the whole path.
    const char* first = m_ofn.lpstrFile;
    // After "C:\docs", NUL, "a.txt", NUL, "b.txt" and two NULs, second points at "a.txt" and the
    // result is "C:\docs\a.txt". With a single name a second NUL follows at once.
    const char* second = first + strlen(first) + 1;
    if (*second) return CString(first) + "\\" + second;
  }
  return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
}

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  int slash = path.ReverseFind('\\');
  int alt = path.ReverseFind('/');
  int colon = path.ReverseFind(':');
  // The name begins after the last of the three separators. With none found, at is -1 and Mid(0)
  // returns the whole path.
  int at = slash > alt ? slash : alt;
  if (colon > at) at = colon;
  return path.Mid(at + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // Only the last dot counts: "a.tar.gz" gives "gz", while the title is "a.tar". The dot itself is
  // in neither.
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

// Walks the names using pos as a raw pointer into the file buffer, so a position is valid only
// until that buffer changes. Null means there is nothing more.
CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const char* p = reinterpret_cast<const char*>(pos);
  const char* base = m_ofn.lpstrFile;
  if (!p || !base) {
    pos = nullptr;
    return CString();
  }
  bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && base[strlen(base) + 1] != 0;
  if (!multi) {
    pos = nullptr;
    return CString(base);
  }
  // With folder "C:\docs" and names "a.txt" and "b.txt", the first call skips the folder, returns
  // "C:\docs\a.txt" and leaves pos at "b.txt". The second returns that path and sets pos to null,
  // because an empty name ends the list.
  if (p == base) p = base + strlen(base) + 1;  // past the folder
  CString path = CString(base) + "\\" + p;
  const char* next = p + strlen(p) + 1;
  pos = *next ? (POSITION)next : nullptr;
  return path;
}

BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnLBSelChangedNotify(UINT, UINT, UINT) {}
// Leaves the platform to show its usual sharing warning; an override may return another OFN_SHARE
// value to accept or refuse the file.
UINT CFileDialog::OnShareViolation(LPCTSTR) { return OFN_SHAREWARN; }

// ---- Colour ----

COLORREF* PASCAL CColorDialog::GetSavedCustomColors() {
  // One table for the whole program: colours the user defines in one dialog appear in the next,
  // but are lost when the program ends.
  static COLORREF colors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
  return colors;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  memset(&m_cc, 0, sizeof m_cc);
  m_cc.lStructSize = sizeof m_cc;
  m_cc.lpCustColors = GetSavedCustomColors();
  m_cc.Flags = dwFlags | CC_ENABLEHOOK;
  m_cc.lpfnHook = reinterpret_cast<LPCCHOOKPROC>(AfxCommDlgProc);
  // Black is 0 and needs no flag, as the platform starts with black when none is given.
  if ((m_cc.rgbResult = clrInit) != 0) m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = CdlgOwner(m_pParentWnd);
  return RunAttached([&] { return ::ChooseColorA(&m_cc); }) ? IDOK : IDCANCEL;
}

BOOL CColorDialog::OnColorOK() { return FALSE; }

// ---- Font ----

CFontDialog::CFontDialog(LPLOGFONT lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd) {
  memset(&m_cf, 0, sizeof m_cf);
  memset(&m_lf, 0, sizeof m_lf);
  m_szStyleName[0] = 0;
  m_cf.lStructSize = sizeof m_cf;
  m_cf.lpszStyle = m_szStyleName;
  m_cf.lpLogFont = &m_lf;
  m_cf.Flags = dwFlags | CF_ENABLEHOOK;
  m_cf.lpfnHook = reinterpret_cast<LPCFHOOKPROC>(AfxCommDlgProc);
  if (lplfInitial) {
    // The caller's font is copied, so the user's choice lands in m_lf and the original is left
    // untouched.
    m_lf = *lplfInitial;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
  if (pdcPrinter) {
    m_cf.hDC = pdcPrinter->m_hDC;
    m_cf.Flags |= CF_PRINTERFONTS;
  }
}

INT_PTR CFontDialog::DoModal() {
  m_cf.hwndOwner = CdlgOwner(m_pParentWnd);
  return RunAttached([&] { return ::ChooseFontA(&m_cf); }) ? IDOK : IDCANCEL;
}

// ---- Print ----

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bPrintSetupOnly(bPrintSetupOnly) {
  memset(&m_pd, 0, sizeof m_pd);
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = dwFlags | PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK;
  // A setup dialog only picks the printer; a real print dialog also returns a device context,
  // which this object then owns.
  if (bPrintSetupOnly) m_pd.Flags |= PD_PRINTSETUP;
  else m_pd.Flags |= PD_RETURNDC;
  m_pd.lpfnPrintHook = reinterpret_cast<LPPRINTHOOKPROC>(AfxCommDlgProc);
  m_pd.lpfnSetupHook = reinterpret_cast<LPSETUPHOOKPROC>(AfxCommDlgProc);
  m_pd.nMinPage = 1;
  m_pd.nMaxPage = 0xFFFF;
  m_pd.nFromPage = 1;
  m_pd.nToPage = 0xFFFF;
  m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog() {
  // The printer DC the dialog made is the object's; the printer selection belongs to the
  // application when it came from there.
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal() {
  m_pd.hwndOwner = CdlgOwner(m_pParentWnd);
  CWinApp* app = AfxGetApp();
  // A dialog that has no printer of its own starts with the application's. One that already has
  // device names keeps them.
  if (app && !m_pd.hDevNames) {
    app->UpdatePrinterSelection(FALSE);
    m_pd.hDevMode = app->m_hDevMode;
    m_pd.hDevNames = app->m_hDevNames;
  }
  // The platform overwrites hDC, so a context from an earlier run is released first or it would
  // leak.
  if (m_pd.hDC) {
    ::DeleteDC(m_pd.hDC);
    m_pd.hDC = nullptr;
  }
  BOOL ok = RunAttached([&] { return ::PrintDlgA(&m_pd); });
  // The dialog may have replaced the memory blocks, so the handles go back to the application
  // after OK. The next dialog then starts with this choice.
  if (ok && app) {
    app->m_hDevMode = m_pd.hDevMode;
    app->m_hDevNames = m_pd.hDevNames;
  }
  return ok ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults() {
  // The changed flags serve this one call. Restoring them lets a later DoModal show the dialog
  // with its hooks instead of silently returning defaults.
  DWORD flags = m_pd.Flags;
  m_pd.Flags = (m_pd.Flags | PD_RETURNDEFAULT) & ~(PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK);
  if (m_pd.hDC) {
    ::DeleteDC(m_pd.hDC);
    m_pd.hDC = nullptr;
  }
  BOOL ok = ::PrintDlgA(&m_pd);
  m_pd.Flags = flags;
  return ok;
}

BOOL CPrintDialog::GetDefaults(PRINTDLG* pd) const {
  *pd = m_pd;
  // The copy shares its handles with this object, so the caller must not free them. FALSE means no
  // printer has been chosen yet.
  return m_pd.hDevNames != nullptr;
}

HDC CPrintDialog::GetPrinterDC() const { return m_pd.hDC; }

// Opens a context for the chosen printer and replaces the stored one. The object keeps ownership:
// its destructor deletes the returned handle, so the caller must not.
HDC CPrintDialog::CreatePrinterDC() {
  if (!m_pd.hDevNames) return nullptr;
  auto* names = static_cast<LPDEVNAMES>(::GlobalLock(m_pd.hDevNames));
  auto* mode = m_pd.hDevMode ? static_cast<LPDEVMODEA>(::GlobalLock(m_pd.hDevMode)) : nullptr;
  const char* base = reinterpret_cast<const char*>(names);
  // The names are found by offsets from the start of the locked block. Both blocks stay locked
  // until the call has read them.
  HDC dc = ::CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, base + names->wOutputOffset, mode);
  ::GlobalUnlock(m_pd.hDevNames);
  if (m_pd.hDevMode) ::GlobalUnlock(m_pd.hDevMode);
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
  m_pd.hDC = dc;
  return dc;
}

int CPrintDialog::GetCopies() const {
  if (m_pd.Flags & PD_USEDEVMODECOPIES) {
    if (LPDEVMODE mode = GetDevMode()) {
      // Read before unlocking, since the pointer may not be used afterwards.
      int n = mode->dmCopies;
      ::GlobalUnlock(m_pd.hDevMode);
      return n;
    }
  }
  return m_pd.nCopies;
}

namespace {
CString CdlgDevName(HGLOBAL h, int which) {
  if (!h) return CString();
  auto* names = static_cast<LPDEVNAMES>(::GlobalLock(h));
  const char* base = reinterpret_cast<const char*>(names);
  WORD off = which == 0 ? names->wDriverOffset : which == 1 ? names->wDeviceOffset : names->wOutputOffset;
  // Copies the text while the block is still locked, so the result does not depend on the handle.
  CString s(base + off);
  ::GlobalUnlock(h);
  return s;
}
}  // namespace

CString CPrintDialog::GetDriverName() const { return CdlgDevName(m_pd.hDevNames, 0); }
CString CPrintDialog::GetDeviceName() const { return CdlgDevName(m_pd.hDevNames, 1); }
CString CPrintDialog::GetPortName() const { return CdlgDevName(m_pd.hDevNames, 2); }

// ---- The application's printer (Print Setup) ----

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLG* pPrintDlg) {
  // The defaults are fetched only when no printer is known yet. The handles put into the caller's
  // structure still belong to the application.
  UpdatePrinterSelection(m_hDevNames == nullptr);
  if (!m_hDevNames) return FALSE;
  pPrintDlg->hDevMode = m_hDevMode;
  pPrintDlg->hDevNames = m_hDevNames;
  return TRUE;
}

// Without bForceDefaults an existing selection is kept. The old blocks are freed only after the
// platform has delivered new ones, so a failure leaves the selection as it was.
void CWinApp::UpdatePrinterSelection(BOOL bForceDefaults) {
  if (!bForceDefaults && m_hDevNames) return;
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  if (::PrintDlgA(&pd)) {
    if (m_hDevMode) ::GlobalFree(m_hDevMode);
    if (m_hDevNames) ::GlobalFree(m_hDevNames);
    m_hDevMode = pd.hDevMode;
    m_hDevNames = pd.hDevNames;
  }
}

void CWinApp::OnFilePrintSetup() {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_PRINTSETUP;
  UpdatePrinterSelection(FALSE);
  pd.hDevMode = m_hDevMode;
  pd.hDevNames = m_hDevNames;
  CWnd* main = GetMainWnd();
  pd.hwndOwner = main ? main->m_hWnd : nullptr;
  // On Cancel the application's handles stay as they were; on OK the dialog's handles take their
  // place.
  if (::PrintDlgA(&pd)) {
    m_hDevMode = pd.hDevMode;
    m_hDevNames = pd.hDevNames;
  }
}

