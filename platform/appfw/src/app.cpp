// CWinApp: the message loop, idle work, message boxes, help and the per-user settings.
#include "appfw/app.h"

#include <commdlg.h>

#include <string>
#include <vector>

#include "appfw/doctemplate.h"
#include "appfw/exception.h"
#include "appfw/handlemap.h"

// File New, File Open and Print Setup are not mapped here, so an application that wants them names
// the CWinApp handlers in its own message map, as Jotter does.
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
  ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

namespace {

// Copies a string into memory from new[], so each member filled through here must be released with
// delete[], as the destructor does. Null stays null, which the settings methods read as "not set".
LPTSTR AppKeep(LPCTSTR s) {
  if (!s) return nullptr;
  size_t n = strlen(s);
  char* p = new char[n + 1];
  memcpy(p, s, n + 1);
  return p;
}

// Reports a library exception that reached the loop top (outside any window procedure).
void AppReportLoopException(CException* e) {
  // A CUserException means the user has already been told, so it gets no second box. Exceptions
  // are caught by pointer here and must be released with Delete in either case.
  if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) e->ReportError(MB_ICONEXCLAMATION | MB_OK, AFX_IDP_INTERNAL_FAILURE);
  e->Delete();
}

}  // namespace

// Makes this object the module's current application. The module state borrows m_pszAppName rather
// than copying it, so the name must live as long as the state points at it.
CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(AppKeep(lpszAppName)), m_hInstance(nullptr), m_hPrevInstance(nullptr), m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL), m_pszExeName(nullptr), m_pszHelpFilePath(nullptr), m_pszProfileName(nullptr),
      m_pszRegistryKey(nullptr), m_pMainWnd(nullptr), m_msgCur{} {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  st->m_pCurrentWinApp = this;
  if (m_pszAppName) st->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  // The module state is cleared only if it still names this object, and before the name it borrows
  // is deleted below.
  if (st->m_pCurrentWinApp == this) {
    st->m_pCurrentWinApp = nullptr;
    st->m_lpszCurrentAppName = nullptr;
  }
  if (m_hbrDialogBk) ::DeleteObject(m_hbrDialogBk);
  if (m_hDevMode) ::GlobalFree(m_hDevMode);
  if (m_hDevNames) ::GlobalFree(m_hDevNames);
  delete m_pDocManager;
  delete m_pRecentFileList;
  delete[] m_pszAppName;
  delete[] m_pszExeName;
  delete[] m_pszHelpFilePath;
  delete[] m_pszProfileName;
  delete[] m_pszRegistryKey;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() {
  if (m_pRecentFileList) SaveStdProfileSettings();
  // When Run calls this, m_msgCur holds the WM_QUIT that ended the loop, and its wParam is the
  // code given to PostQuitMessage. An override should keep the base result as its exit code, as
  // Jotter's does.
  return (int)m_msgCur.wParam;
}

CWnd* CWinApp::GetMainWnd() { return m_pMainWnd; }

// ---- The loop ----

BOOL CWinApp::PumpMessage() {
  // GetMessage returns 0 for WM_QUIT, so FALSE tells Run to end the program. The message stays in
  // m_msgCur for ExitInstance.
  if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // A message taken by PreTranslateMessage, such as an accelerator key, is not dispatched as well,
  // but still counts as pumped.
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinApp::IsIdleMessage(MSG* pMsg) {
  // Moves, timers and painting do not restart idle work (they come all the time).
  switch (pMsg->message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case WM_TIMER:
    case 0x0118:  // the caret's blink
      return FALSE;
    default:
      return TRUE;
  }
}

// Alternates between idle work, done while the queue is empty, and pumping until the queue is
// empty again. After a key press m_bIdle is TRUE and the count 0: OnIdle(0) asks for more,
// OnIdle(1) does not, m_bIdle goes off and PumpMessage waits in GetMessage. A mouse move then
// leaves m_bIdle off, so the loop goes straight back to waiting.
int CWinApp::Run() {
  for (;;) {
    MSG peek;
    while (m_bIdle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      // Stays FALSE if OnIdle throws, so a failing idle handler is reported once and not called
      // again until a message restarts idle work.
      BOOL more = FALSE;
      try {
        more = OnIdle(m_nIdleCount++);
      } catch (CException* e) {
        AppReportLoopException(e);
      }
      if (!more) m_bIdle = FALSE;
    }
    do {
      BOOL pumped = FALSE;
      try {
        pumped = PumpMessage();
      } catch (CException* e) {
        AppReportLoopException(e);
        // A message whose handling threw counts as pumped; FALSE here would be taken for WM_QUIT
        // and end the program.
        pumped = TRUE;
      }
      if (!pumped) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        m_bIdle = TRUE;
        m_nIdleCount = 0;
      }
    } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

// Does the idle work in two passes, chosen by the count: pass 0 refreshes command states and
// returns TRUE to get pass 1, which frees temporary objects and returns FALSE. An override with
// longer work returns TRUE for as long as it wants further calls.
BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    // Command states of the main window's bars and of the window itself.
    CWnd* main = GetMainWnd();
    if (main && main->m_hWnd && ::IsWindowVisible(main->m_hWnd)) {
      // The main window is not among its own descendants, so it is sent the message separately.
      AfxCallWndProc(main, main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  // Because of this pass, a pointer to a temporary object must not be kept beyond the handler that
  // got it; keep the handle instead.
  if (lCount == 1) {
    // Temporary objects made for handles since the last idle time go.
    CWnd::DeleteTempMap();
    AfxDeleteTempObjects();
  }
  return lCount < 1;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
  // Each library window from the message's window up to the main window may take it (frames
  // translate their accelerators there).
  CWnd* main = GetMainWnd();
  HWND stop = main ? main->m_hWnd : nullptr;
  return CWnd::WalkPreTranslateTree(stop, pMsg);
}

BOOL CWinApp::ProcessMessageFilter(int code, LPMSG lpMsg) {
  (void)code;
  (void)lpMsg;
  return FALSE;
}

LRESULT CWinApp::ProcessWndProcException(CException* e, const MSG* pMsg) { return AfxProcessWndProcException(e, pMsg); }

// ---- Message boxes ----

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
  (void)nIDPrompt;
  // A box without an icon gets the one that fits its buttons.
  if ((nType & MB_ICONMASK) == 0) {
    // MB_YESNO without an icon, for example, goes out as MB_YESNO | MB_ICONQUESTION. An icon
    // chosen by the caller is left alone.
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
        nType |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        nType |= MB_ICONQUESTION;
        break;
      // These two kinds stay without an icon unless the caller names one.
      case MB_ABORTRETRYIGNORE:
      case MB_RETRYCANCEL:
        break;
    }
  }
  HWND owner = nullptr;
  CWnd* main = GetMainWnd();
  // While a modal dialog is up the main window is disabled, so the box is given to the active
  // window instead and blocks the dialog the user is working in. With no enabled window at all it
  // has no owner.
  if (main && main->m_hWnd && ::IsWindowEnabled(main->m_hWnd)) owner = main->m_hWnd;
  if (!owner) {
    HWND active = ::GetActiveWindow();
    if (active && ::IsWindowEnabled(active)) owner = active;
  }
  return ::MessageBoxA(owner, lpszPrompt, m_pszAppName ? m_pszAppName : "", nType);
}

// Counts nested waits: nCode 1 begins one, -1 ends one, and 0 shows the hourglass again if a wait
// is running. Going 0, 1, 2, 1, 0, the hourglass stays until the last step, which puts the earlier
// cursor back.
void CWinApp::DoWaitCursor(int nCode) {
  m_nWaitCursorCount += nCode;
  if (m_nWaitCursorCount > 0) {
    HCURSOR prev = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    // Saved only on the step from 0 to 1; in a nested wait the previous cursor is the hourglass
    // itself.
    if (nCode > 0 && m_nWaitCursorCount == 1) m_hcurWaitCursorRestore = prev;
  } else {
    // Holds the count at 0 after a surplus end, so that the next begin reaches 1 and shows the
    // hourglass.
    m_nWaitCursorCount = 0;
    ::SetCursor(m_hcurWaitCursorRestore ? m_hcurWaitCursorRestore : ::LoadCursorA(nullptr, IDC_ARROW));
  }
}

// ---- Help ----

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  CWnd* main = GetMainWnd();
  ::WinHelpA(main ? main->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::OnHelp() {
  // The context of the focus window's dialog or frame, else the index.
  WinHelp(0, HELP_INDEX);
}
void CWinApp::OnHelpIndex() { WinHelp(0, HELP_INDEX); }
void CWinApp::OnHelpUsing() { WinHelp(0, HELP_HELPONHELP); }
void CWinApp::OnContextHelp() { WinHelp(0, HELP_CONTEXTPOPUP); }

void CWinApp::OnAppExit() {
  CWnd* main = GetMainWnd();
  // Exit takes the same path as closing the window, so the frame can still ask about unsaved work
  // and refuse. Only without a main window is the quit posted directly.
  if (main && main->m_hWnd) ::PostMessageA(main->m_hWnd, WM_CLOSE, 0, 0);
  else ::PostQuitMessage(0);
}

// ---- Looks and resources ----

void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText) {
  // The application owns this brush: a new colour replaces the old brush, and the destructor frees
  // the last one.
  if (m_hbrDialogBk) ::DeleteObject(m_hbrDialogBk);
  m_hbrDialogBk = ::CreateSolidBrush(clrCtlBk);
  m_clrDialogText = clrCtlText;
  m_bDialogColors = TRUE;
}

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const { return AfxLoadCursor(lpszResourceName); }
HCURSOR CWinApp::LoadCursor(UINT nIDResource) const { return AfxLoadCursor(MAKEINTRESOURCE(nIDResource)); }

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
  // Looks for the module that holds the icon and falls back to the current resource module when
  // none is found.
  HINSTANCE h = AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON);
  return ::LoadIconA(h ? h : AfxGetResourceHandle(), lpszResourceName);
}
HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }

// ---- Per-user settings ----

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  // A non-null m_pszRegistryKey is what switches the profile methods from the INI file to the
  // registry, so call this before reading or writing settings.
  delete[] m_pszRegistryKey;
  m_pszRegistryKey = AppKeep(lpszRegistryKey);
  // Under a registry key the profile name is the application's name.
  delete[] m_pszProfileName;
  m_pszProfileName = AppKeep(m_pszAppName ? m_pszAppName : "");
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  CString key;
  key.LoadString(nIDRegistryKey);
  SetRegistryKey((LPCTSTR)key);
}

// Opens, creating where needed, Software, then the registry key, then the application's name under
// HKEY_CURRENT_USER. Returns null if no registry key is set or a level fails; otherwise the caller
// closes the result.
HKEY CWinApp::GetAppRegistryKey() {
  if (!m_pszRegistryKey || !m_pszProfileName) return nullptr;
  HKEY software = nullptr, company = nullptr, app = nullptr;
  DWORD disp;
  // HKEY_CURRENT_USER\Software is there on every system but may not be yet in a fresh layer home.
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                        &software, &disp) != ERROR_SUCCESS)
    return nullptr;
  if (::RegCreateKeyExA(software, m_pszRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                        &company, &disp) == ERROR_SUCCESS) {
    ::RegCreateKeyExA(company, m_pszProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, &app,
                      &disp);
  }
  // An open key does not depend on its parents' handles, so both can be closed before the
  // application's key is returned.
  if (software) ::RegCloseKey(software);
  if (company) ::RegCloseKey(company);
  return app;
}

// The section is created if absent, so even reading a setting leaves an empty section key behind.
// The caller closes the result.
HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection) {
  HKEY app = GetAppRegistryKey();
  if (!app) return nullptr;
  HKEY section = nullptr;
  DWORD disp;
  ::RegCreateKeyExA(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, &section, &disp);
  ::RegCloseKey(app);
  return section;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  if (m_pszRegistryKey) {
    HKEY key = GetSectionKey(lpszSection);
    if (!key) return (UINT)nDefault;
    DWORD value = 0, type = 0, size = sizeof value;
    LONG r = ::RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    ::RegCloseKey(key);
    // A missing value, one of another type or one longer than a DWORD gives the default. Negative
    // numbers pass through as unsigned: -1 comes back as 0xFFFFFFFF, and a cast to int restores
    // it.
    if (r != ERROR_SUCCESS || type != REG_DWORD) return (UINT)nDefault;
    return value;
  }
  return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  if (m_pszRegistryKey) {
    HKEY key = GetSectionKey(lpszSection);
    if (!key) return FALSE;
    DWORD v = (DWORD)nValue;
    LONG r = ::RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
  }
  // The longest text, "-2147483648", takes 12 characters with its terminator.
  char text[16];
  wsprintfA(text, "%d", nValue);
  return ::WritePrivateProfileStringA(lpszSection, lpszEntry, text, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  if (m_pszRegistryKey) {
    HKEY key = GetSectionKey(lpszSection);
    CString out(lpszDefault ? lpszDefault : "");
    if (!key) return out;
    DWORD type = 0, size = 0;
    // The first query gets only type and size, so that the buffer can be made to fit. Anything but
    // REG_SZ leaves the default in place.
    if (::RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
      // The extra zero byte ends the string even if the value was stored without a terminator.
      std::vector<char> buf(size + 1, 0);
      if (::RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) == ERROR_SUCCESS)
        out = buf.data();
    }
    ::RegCloseKey(key);
    return out;
  }
  // The INI file route reads at most 4095 characters and the terminator.
  std::vector<char> buf(4096, 0);
  ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buf.data(), (DWORD)buf.size(),
                             m_pszProfileName);
  return CString(buf.data());
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  if (m_pszRegistryKey) {
    if (!lpszEntry) {
      // No entry: the whole section goes.
      HKEY app = GetAppRegistryKey();
      if (!app) return FALSE;
      // RegDeleteKey refuses a key that has subkeys, so this works for sections that hold only
      // values.
      LONG r = ::RegDeleteKeyA(app, lpszSection);
      ::RegCloseKey(app);
      return r == ERROR_SUCCESS;
    }
    HKEY key = GetSectionKey(lpszSection);
    if (!key) return FALSE;
    LONG r;
    // A null value deletes the entry, and deleting one that is not there returns FALSE. The INI
    // call below follows the same null conventions.
    if (!lpszValue)
      r = ::RegDeleteValueA(key, lpszEntry);
    else
      r = ::RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue), (DWORD)strlen(lpszValue) + 1);
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
  }
  return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

// On TRUE the caller owns *ppData and frees it with delete[]; on FALSE it is null and the count 0.
BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
  *ppData = nullptr;
  *pBytes = 0;
  if (m_pszRegistryKey) {
    HKEY key = GetSectionKey(lpszSection);
    if (!key) return FALSE;
    DWORD type = 0, size = 0;
    LONG r = ::RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size);
    // A value of another type skips the read with r still ERROR_SUCCESS; *ppData is then null, and
    // the last return of this branch gives FALSE. An empty binary value gets a one-byte buffer, so
    // it returns TRUE with a count of 0.
    if (r == ERROR_SUCCESS && type == REG_BINARY) {
      *ppData = new BYTE[size ? size : 1];
      r = ::RegQueryValueExA(key, lpszEntry, nullptr, &type, *ppData, &size);
      *pBytes = size;
    }
    ::RegCloseKey(key);
    if (r != ERROR_SUCCESS) {
      delete[] *ppData;
      *ppData = nullptr;
      *pBytes = 0;
      return FALSE;
    }
    return *ppData != nullptr;
  }
  // In an INI file the bytes are written as letters: each byte as two of 'A'..'P'.
  CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
  int n = text.GetLength();
  // A missing entry reads as empty text, so here, unlike in the registry, empty data and no data
  // both give FALSE. An odd length cannot be whole pairs.
  if (n == 0 || (n & 1)) return FALSE;
  *pBytes = (UINT)(n / 2);
  *ppData = new BYTE[*pBytes];
  // The high half comes first: "EP" gives 4 and 15, which make 0x4F.
  for (int i = 0; i < n / 2; i++)
    (*ppData)[i] = (BYTE)(((text[i * 2] - 'A') << 4) | (text[i * 2 + 1] - 'A'));
  return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes) {
  if (m_pszRegistryKey) {
    HKEY key = GetSectionKey(lpszSection);
    if (!key) return FALSE;
    LONG r = ::RegSetValueExA(key, lpszEntry, 0, REG_BINARY, pData, nBytes);
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
  }
  // Raw bytes could hold a zero or a line break, which INI text cannot carry, so each becomes two
  // letters: 0x4F is written as "EP".
  std::string text;
  for (UINT i = 0; i < nBytes; i++) {
    text.push_back((char)('A' + (pData[i] >> 4)));
    text.push_back((char)('A' + (pData[i] & 15)));
  }
  // With no registry key set, this call goes to the INI file too.
  return WriteProfileString(lpszSection, lpszEntry, text.c_str());
}
