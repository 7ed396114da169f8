// The resource editor shell: its application object (start-up, preferences, plug-in loading,
// idle updates, message boxes, exit) and its main window.
#include "shellapp.h"
#include "errordlg.h"
#include "prefsdlg.h"

#include <ctl3d.h>

#include <algorithm>
#include <cstring>

#include "atelier/docwindows.h"
#include "atelier/filekinds.h"
#include "atelier/startup.h"
#include "multidoc.h"
#include "oneres.h"
#include "newdlgs.h"
#include "rewind/rewind.h"
#include "shell_res.h"
#include "sundries/dialogfont.h"
#include "tagbook/tagbook.h"

#ifndef HELP_PARTIALKEY
#define HELP_PARTIALKEY 0x0105
#endif
#ifndef HELP_FINDER
#define HELP_FINDER 0x000B
#endif

namespace atelier {

// Platform for new files and for opened ones. The values here hold until ReadPreferences replaces
// them during start-up; OnPreferences changes them later.
int g_nNewPlatform = 212;
int g_nOpenPlatform = 212;
// Preprocessor definitions kept in the preferences. InitInstance fills in a default entry, which a
// stored list replaces.
std::vector<CString> g_defineList;

namespace {

// Set while a message box has the hook installed, null otherwise. DoMessageBox uses it to tell
// whether it is the outermost box.
HHOOK g_messageBoxHook = nullptr;

// While a message box shows, its dialog gets the three-dimensional look.
LRESULT CALLBACK ShMessageBoxHook(int code, WPARAM wParam, LPARAM lParam) {
  // Windows requires a negative code to be passed on without being looked at, so only the others
  // are examined.
  if (code >= 0) {
    auto* msg = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (msg && msg->message == WM_INITDIALOG) Ctl3dSubclassDlg(msg->hwnd, 0xFFFF);
  }
  return CallNextHookEx(g_messageBoxHook, code, wParam, lParam);
}

// The command line after the program's own name.
const char* ShArguments() {
  const char* p = GetCommandLineA();
  if (!p) return "";
  while (*p == ' ' || *p == '\t') ++p;
  // A quoted program name may contain blanks, so it ends at the closing quote and not at the first
  // blank. For "C:\My Tools\shell.exe" a.rc, with the path in quotes, the result is the text from
  // the blank before a.rc.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  return p;
}

// GetVersion returns the major version in the low byte of its low word, so this is true from
// version 4 on.
bool ShIsWin4() { return LOBYTE(LOWORD(GetVersion())) >= 4; }

}  // namespace

CShellApp::CShellApp() = default;

// The steps depend on their order: the frame's creation reads the environment switch, the
// preferences need the undo library, and plug-in loading shows its progress in the main window.
BOOL CShellApp::InitInstance() {
  // Stays TRUE until the last step, so every early return makes ExitInstance answer with exit code
  // 1. MFC calls ExitInstance after a failed InitInstance as well.
  m_bStartupFailed = TRUE;
  // 1. The environment's switch and the file to open.
  m_bStartedByEnvironment = FALSE;
  ShellCommandLine line = ParseShellCommandLine(ShArguments());
  // Must be known before the main window is created, since CMainFrame::PreCreateWindow picks the
  // window's shape by it.
  m_bStartedByEnvironment = line.byEnvironment;
  m_startFile = line.fileName;

  // 2. One shell at a time.
  CString title;
  title.LoadString(IDR_MAINFRAME);
  // Any top-level window with the main window's title counts as a running shell. This start then
  // ends without a message, and before the preferences are read, so it doesn't write them either.
  if (FindWindowA(nullptr, title)) return FALSE;

  // 3. The profile under HKEY_CURRENT_USER\Software\Vantorixland\Formwright.
  SetRegistryKey("Vantorixland");

  // 4. OLE.
  if (!AfxOleInit()) {
    AfxMessageBox(IDS_OLE_INIT_FAILED, MB_OK);
    return FALSE;
  }

  // 5. The compiler settings' environment, beside the program.
  char modulePath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
  LoadIniEnvironment(modulePath, "QN.INI");

  // 6. The help file.
  char helpPath[2048] = {};
  DWORD helpLength = GetEnvironmentVariableA("HELP", helpPath, sizeof helpPath);
  // When the buffer is too small, the call returns the size it would need and the buffer's
  // contents are not defined. Such a value is treated as if the variable were not set.
  if (helpLength >= sizeof helpPath) helpPath[0] = 0;
  const DWORD version = GetVersion();
  // Major and minor version are joined into one number that can be compared: 5.1 gives 5 * 256 + 1
  // = 1281.
  m_helpFile = ChooseHelpFile(LOBYTE(LOWORD(version)) * 256u + HIBYTE(LOWORD(version)), helpPath, modulePath);
  if (!m_helpFile.empty()) {
    // The application owns the text (new[]).
    char* help = new char[m_helpFile.size() + 1];
    std::memcpy(help, m_helpFile.c_str(), m_helpFile.size() + 1);
    delete[] m_pszHelpFilePath;
    m_pszHelpFilePath = help;
  }

  // 7. The three-dimensional controls.
  if (GetProfileInt("Debug", "Ctl3dOff", 0) == 0 && GetSystemMetrics(SM_DEBUG) == 0) {
    m_bCtl3d = Ctl3dRegister(m_hInstance);
    if (m_bCtl3d) Ctl3dAutoSubclass(m_hInstance);
  }

  // 8. The shell's libraries.
  RE_InitIDManager();
  UR_InitLibrary();
  RU_CreateSharedFonts();

  // 9. The preferences.
  g_defineList.assign(1, CString("APSTUDIO_INVOKED"));
  ReadPreferences();

  // 10. Dialog colours and the recent files.
  SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
  LoadStdProfileSettings(4);

  // 11. The receiver of the environment's commands.
  m_pReceiver = std::make_unique<CShellReceiver>(*this);

  // 12. The main window, moved to (0, 0) when it starts near the right or bottom edge.
  auto* frame = new CMainFrame;
  m_pMainWnd = frame;
  if (!frame->LoadFrame(IDR_MAINFRAME, 0x00CF8000)) {
    // A frame whose creation fails deletes itself, so the pointer is only dropped here.
    m_pMainWnd = nullptr;
    return FALSE;
  }
  CRect r;
  frame->GetWindowRect(&r);
  // OnCreate may have moved the window to a stored position that lies outside the present screen.
  // On a screen 1024 wide, a left edge of 1015 gives 1025 and the window is moved, while 1014
  // gives 1024 and it stays.
  if (GetSystemMetrics(SM_CXSCREEN) < r.left + 10 || GetSystemMetrics(SM_CYSCREEN) < r.top + 10)
    frame->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  frame->ShowWindow(SW_SHOWNORMAL);
  frame->UpdateWindow();

  // 13. The editor plug-ins.
  if (!LoadEditorDlls()) {
    // Destroying the frame also deletes the object. The pointer is cleared so that MFC doesn't try
    // to destroy the window again on the way out.
    frame->DestroyWindow();
    m_pMainWnd = nullptr;
    return FALSE;
  }

  // 14. The document templates.
  m_pMultiTemplate = new CShellTemplate(IDR_MULTIDOC, RUNTIME_CLASS(CMultiDocument), RUNTIME_CLASS(CMultiFrame),
                                        RUNTIME_CLASS(CBrowserView));
  m_pMultiTemplate->SetContainerInfo(IDR_MULTIDOC_CNTR_IP);
  // The application owns the templates from here on and deletes them itself. OpenDocumentOfKind
  // asks them in the order in which they were added whether a file is already open.
  AddDocTemplate(m_pMultiTemplate);
  m_pOneTemplate = new CShellTemplate(IDR_ONERESDOC, RUNTIME_CLASS(COneResDoc), RUNTIME_CLASS(COneResFrame),
                                      RUNTIME_CLASS(COneResView), FALSE);
  m_pOneTemplate->SetContainerInfo(IDR_ONERESDOC_CNTR_IP);
  AddDocTemplate(m_pOneTemplate);
  m_pItemTemplate = new CItemFrameTemplate(IDR_ITEMWINDOW, RUNTIME_CLASS(COneResFrame), RUNTIME_CLASS(CResourceItemView));
  AddDocTemplate(m_pItemTemplate);

  // 15. The file named on the command line; its result does not matter to the start-up.
  if (!m_startFile.empty()) OpenDocumentFileEx(m_startFile.c_str(), 0, std::string(), std::string());
  m_bStartupFailed = FALSE;
  return TRUE;
}

// ---- Documents ----

CDocument* CShellApp::OpenDocumentFileEx(LPCTSTR path, int platformCode, const std::string& includePath,
                                         const std::string& defines) {
  int kind = 0;
  if (!KindFromPath(path, &kind)) {
    CString text;
    AfxFormatString1(text, IDS_NO_FILE_KIND, path);
    AfxMessageBox(text, MB_OK);
    return nullptr;
  }
  // Codes 1, 2 and 3 select 211, 210 and 212. Any other code, such as the 0 passed at start-up,
  // takes the platform from the preferences.
  const int platform = platformCode == 1 ? 211 : platformCode == 2 ? 210 : platformCode == 3 ? 212 : g_nOpenPlatform;
  return OpenDocumentOfKind(path, kind, platform, TRUE, includePath, defines);
}

// Central way to a document, new or from a file. A null path asks for a new one. A file that is
// already open is brought to the front and returned as it is; the kind, platform and other
// settings passed in are then not applied.
CDocument* CShellApp::OpenDocumentOfKind(LPCTSTR path, int fileKind, int platform, BOOL mfc,
                                         const std::string& includePath, const std::string& defines) {
  if (path) {
    POSITION pos = GetFirstDocTemplatePosition();
    while (pos) {
      CDocTemplate* t = GetNextDocTemplate(pos);
      CDocument* open = nullptr;
      if (t->MatchDocType(path, open) != CDocTemplate::yesAlreadyOpen || !open) continue;
      // The document is shown through the frame of its first view. A minimized frame is restored
      // before it is activated.
      POSITION views = open->GetFirstViewPosition();
      if (CView* view = views ? open->GetNextView(views) : nullptr) {
        if (CFrameWnd* frame = view->GetParentFrame()) {
          if (frame->IsIconic()) frame->ShowWindow(SW_RESTORE);
          frame->ActivateFrame();
          if (m_pMainWnd && frame != m_pMainWnd) m_pMainWnd->SetActiveWindow();
        }
      }
      return open;
    }
  }
  // Icon, cursor, bitmap and font files hold one resource each.
  CShellTemplate* t = COneResDoc::TypeOfKind(fileKind) ? m_pOneTemplate : m_pMultiTemplate;
  return t ? t->OpenWithSettings(path, fileKind, platform, mfc, includePath, defines) : nullptr;
}

CDocument* CShellApp::OpenDocumentWithDialog(int platformCode, const std::string& includePath, const std::string& defines) {
  // The environment's platform code, when it gives one, is the list's first choice.
  const int offered = platformCode == 1 ? 211 : platformCode == 2 ? 210 : platformCode == 3 ? 212 : g_nNewPlatform;
  CShellOpenDialog dialog(m_pMainWnd, offered);
  std::string filter;
  // OPENFILENAME refers to its filter text by pointer, so the string has to live until the dialog
  // has closed.
  BuildFilterAll(dialog.m_ofn, filter);
  dialog.m_ofn.lpstrTitle = "Open";
  dialog.m_ofn.Flags |= OFN_FILEMUSTEXIST;
  // m_modalCounter is above zero while a dialog or message box is up. OnIdle looks at it before
  // showing a compile error, so each increment needs its matching decrement.
  ++m_modalCounter;
  const INT_PTR chosen = dialog.DoModal();
  --m_modalCounter;
  if (chosen != IDOK) return nullptr;
  const CString file = dialog.GetPathName();
  int kind = 0;
  // When the file name doesn't reveal a kind, the filter entry the user chose decides.
  if (!KindFromPath(file, &kind)) kind = KindFromFilterEntry(dialog.m_ofn);
  return OpenDocumentOfKind(file, kind, dialog.GetPlatform(), TRUE, includePath, defines);
}

void CShellApp::SaveAllDocuments(BOOL ask) {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    // A save may close nothing, but collect the documents first all the same.
    std::vector<CDocument*> docs;
    for (POSITION d = t->GetFirstDocPosition(); d;) docs.push_back(t->GetNextDoc(d));
    for (CDocument* doc : docs) {
      // A document without a path has never been saved and is passed over, whether the user is to
      // be asked or not.
      if (doc->GetPathName().IsEmpty()) continue;
      // Shell documents collect their pending changes first, so that the IsModified test below
      // takes them into account.
      if (auto* shellDoc = dynamic_cast<CResourceShellDoc*>(doc)) shellDoc->CollectModified();
      if (!doc->IsModified()) continue;
      if (ask)
        doc->SaveModified();
      else
        doc->DoFileSave();
    }
  }
}

// The buffer receives the script's path, which is copied out only on success; otherwise scriptPath
// keeps its value.
bool CShellApp::FindProjectScript(const std::string& projectPath, std::string& scriptPath) {
  char script[MAX_PATH + 1] = "";
  if (!atelier::FindScriptInProject(projectPath.c_str(), script)) return false;
  scriptPath = script;
  return true;
}

// Asks only whether the path has attributes, so a folder counts as existing too.
bool CShellApp::FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The environment's new-resource command: the Create Resource dialog of the document it opened.
void CShellApp::CreateResourceInActiveDocument() {
  CMultiDocument* doc = nullptr;
  if (m_pMultiTemplate)
    for (POSITION pos = m_pMultiTemplate->GetFirstDocPosition(); pos;)
      if (CDocument* open = m_pMultiTemplate->GetNextDoc(pos); open == m_pCommandDoc) doc = DYNAMIC_DOWNCAST(CMultiDocument, open);
  if (!doc) return;
  ++m_modalCounter;
  doc->OnNewResource();
  --m_modalCounter;
}

long CShellApp::OpenForEnvironment(const std::string& path, long resourceBlock) {
  char full[MAX_PATH] = "";
  if (!GetFullPathNameA(path.c_str(), sizeof full, full, nullptr)) return static_cast<long>(E_FAIL);
  int kind = kKindScript;
  KindFromPath(full, &kind);
  CDocument* doc = OpenDocumentOfKind(full, kind, g_nOpenPlatform, TRUE, std::string(), std::string());
  if (!doc) return static_cast<long>(E_FAIL);
  // The multi-resource document opens the resource the block names (a handle in the argument).
  auto* multi = DYNAMIC_DOWNCAST(CMultiDocument, doc);
  if (!multi) return S_OK;
  return static_cast<long>(multi->SelectResourceFromBlock(reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(resourceBlock))));
}

void CShellApp::PostPreferencesCommand() {
  if (m_pMainWnd) m_pMainWnd->PostMessage(WM_COMMAND, ID_EDIT_PREFERENCES);
}

void CShellApp::ForegroundMainWindow() {
  if (m_pMainWnd && m_pMainWnd->m_hWnd) ::SetForegroundWindow(m_pMainWnd->m_hWnd);
}

// The Exit command, carried out before the answer: the main window closes as by File Exit (each
// modified document offered for saving; the user may cancel).
void CShellApp::RunExitCommand() {
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

bool CShellApp::HasOpenDocuments() { return GetOpenDocumentCount() > 0; }

void CShellApp::SendMinimize() {
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CShellApp::SendQueryOpenAndRestore() {
  if (!m_pMainWnd || !m_pMainWnd->m_hWnd) return;
  m_pMainWnd->SendMessage(WM_QUERYOPEN, 0, 0);
  m_pMainWnd->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

void CShellApp::PostDeferred(int code) {
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->PostMessage(WM_DEFERRED_COMMAND, static_cast<WPARAM>(code), 0);
}

void CShellApp::ReadPreferences() {
  m_bPreferencesRead = TRUE;
  int levels = static_cast<int>(GetProfileInt("Preferences", "Undo Levels", -1));
  if (levels != -1) UR_SetUndoLevels(levels);
  const int fallback = ShIsWin4() ? 212 : 211;
  int platform = PlatformFromName(GetProfileString("Preferences", "File New Platform", ""));
  g_nNewPlatform = platform ? platform : fallback;
  platform = PlatformFromName(GetProfileString("Preferences", "File Open Platform", ""));
  g_nOpenPlatform = platform ? platform : fallback;
  int count = static_cast<int>(GetProfileInt("Preferences", "Define List Count", -1));
  if (count != -1) {
    g_defineList.clear();
    for (int i = 1; i <= count; ++i) {
      CString key;
      key.Format("Define %d", i);
      CString value = GetProfileString("Preferences", key, "");
      if (!value.IsEmpty()) g_defineList.push_back(value);
    }
  }
}

void CShellApp::WritePreferences() {
  WriteProfileInt("Preferences", "Undo Levels", UR_GetUndoLevels());
  WriteProfileString("Preferences", "File New Platform", PlatformName(g_nNewPlatform));
  WriteProfileString("Preferences", "File Open Platform", PlatformName(g_nOpenPlatform));
  WriteProfileInt("Preferences", "Define List Count", static_cast<int>(g_defineList.size()));
  for (size_t i = 0; i < g_defineList.size(); ++i) {
    CString key;
    key.Format("Define %d", static_cast<int>(i + 1));
    WriteProfileString("Preferences", key, g_defineList[i]);
  }
}

// ---- Plug-ins ----

namespace {

// The plug-in's module: the path registered under HKEY_CLASSES_ROOT\VantorixFormwright for its
// file name when there is one (under 100 characters), else the bare name, which the module search
// finds beside the program or in the system folders, never in the current folder first.
HMODULE ShLocateEditorDll(const CString& fileName) {
  CString candidate = fileName;
  HKEY key = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, "VantorixFormwright", &key) == ERROR_SUCCESS) {
    char value[100] = {};
    LONG size = sizeof value;
    if (RegQueryValueA(key, fileName, value, &size) == ERROR_SUCCESS && size > 0 && size <= (LONG)sizeof value) {
      value[sizeof value - 1] = 0;
      if (value[0]) candidate = value;
    }
    RegCloseKey(key);
  }
  return LoadLibraryA(candidate);
}

}  // namespace

BOOL CShellApp::LoadEditorDll(int row) {
  EditorDllRow& r = g_editorDlls[row];
  CString name, file, status, message;
  name.LoadString(r.nameId);
  file.LoadString(r.fileId);
  AfxFormatString1(status, IDS_LOADING_EDITOR, name);
  ShowStatusText(status);
  UINT error = 0;
  HMODULE module = ShLocateEditorDll(file);
  if (!module) {
    error = IDS_PLUGIN_NOT_FOUND;
  } else {
    using Entry = int (*)();
    auto init = reinterpret_cast<Entry>(GetProcAddress(module, "_EditorDllInitialize@0"));
    if (!init) {
      FreeLibrary(module);
      error = IDS_PLUGIN_INVALID;
    } else if (init() != 0) {
      FreeLibrary(module);
      error = IDS_PLUGIN_INIT_FAILED;
    } else {
      r.module = module;
      return TRUE;
    }
  }
  AfxFormatString2(message, error, name, file);
  AfxMessageBox(message, MB_OK);
  return FALSE;
}

BOOL CShellApp::LoadEditorDlls() {
  BeginWaitCursor();
  ShowStatusMessage(IDS_LOADING_EDITORS);
  BOOL ok = TRUE;
  for (int row = 0; row < kEditorDllCount && ok; ++row) ok = LoadEditorDll(row);
  EndWaitCursor();
  return ok;
}

void CShellApp::UnloadEditorDlls() {
  for (EditorDllRow& r : g_editorDlls) {
    if (!r.module) continue;
    using Entry = int (*)();
    if (auto term = reinterpret_cast<Entry>(GetProcAddress(r.module, "_EditorDllTerminate@0"))) term();
  }
}

// ---- Status texts ----

void CShellApp::ShowStatusMessage(UINT stringId) {
  if (!m_pMainWnd || !m_pMainWnd->m_hWnd) return;
  m_pMainWnd->SendMessage(WM_SETMESSAGESTRING, stringId, 0);
  if (CWnd* bar = m_pMainWnd->GetDlgItem(AFX_IDW_STATUS_BAR)) bar->UpdateWindow();
}

void CShellApp::ShowStatusText(LPCTSTR text) {
  if (!m_pMainWnd || !m_pMainWnd->m_hWnd) return;
  m_pMainWnd->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text));
  if (CWnd* bar = m_pMainWnd->GetDlgItem(AFX_IDW_STATUS_BAR)) bar->UpdateWindow();
}

// ---- Running ----

BOOL CShellApp::OnIdle(LONG lCount) {
  if (m_bCompileErrorPending && m_modalCounter == 0) {
    m_bCompileErrorPending = FALSE;
    CompileError error = m_compileError;
    ++m_modalCounter;
    CCompileErrorDlg dialog(error.captionId, error.text.c_str(), error.file.c_str(), error.line, m_pMainWnd);
    dialog.DoModal();
    --m_modalCounter;
  }
  if (lCount == 0) {
    // The tool bars of the shell's own top-level windows, in Z order.
    const DWORD self = GetCurrentProcessId();
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (pid == self) ::SendMessageA(h, WM_IDLEUPDATECMDUI, TRUE, 0);
    }
    // The bars inside the document windows: their own tool and status bars and the tool bar of
    // an editor in place in them.
    for (CFrameWnd* window : std::vector<CFrameWnd*>(m_docWindows))
      if (window->m_hWnd) window->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  }
  return CWinApp::OnIdle(lCount);
}

BOOL CShellApp::ProcessMessageFilter(int code, LPMSG lpMsg) {
  if (!lpMsg) return FALSE;
  if (code == MSGF_MENU && m_pMainWnd && lpMsg->message == WM_KEYDOWN && lpMsg->wParam == VK_F1 &&
      (GetKeyState(VK_SHIFT) & 0x8000) && DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(lpMsg->hwnd))) {
    m_pMainWnd->SendMessage(WM_COMMAND, ID_HELP_CMD);
  }
  return CWinApp::ProcessMessageFilter(code, lpMsg);
}

int CShellApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
  // One hook serves every box: a box shown while another is up (the main window closed behind a
  // question) would otherwise hook again, and the two hooks would pass each message to each other.
  HHOOK installed = nullptr;
  if (!g_messageBoxHook)
    g_messageBoxHook = installed = SetWindowsHookExA(WH_CALLWNDPROC, ShMessageBoxHook, nullptr, GetCurrentThreadId());
  ++m_modalCounter;
  int answer = CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
  --m_modalCounter;
  if (installed) {
    UnhookWindowsHookEx(installed);
    g_messageBoxHook = nullptr;
  }
  return answer;
}

int CShellApp::ExitInstance() {
  // A shell that ended before it read the preferences (another one runs) leaves them alone.
  if (m_bPreferencesRead) WritePreferences();
  UnloadEditorDlls();
  m_pReceiver.reset();
  if (m_bCtl3d) Ctl3dUnregister(m_hInstance);
  if (m_bPreferencesRead) {
    UR_TermLibrary();
    RU_DeleteSharedFonts();
  }
  int code = CWinApp::ExitInstance();
  return m_bStartupFailed ? 1 : code;
}

namespace {
constexpr UINT kCascadeCmd = 57650, kTileHorzCmd = 57651, kTileVertCmd = 57652, kCloseAllCmd = 34795;
constexpr UINT kWindowListFirst = 35001, kWindowListLast = 35010;
constexpr UINT kNoWindowText = 665;
}  // namespace

BEGIN_MESSAGE_MAP(CShellApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT_CMD, OnAppAbout)
  ON_COMMAND(kCascadeCmd, OnWindowCascade)
  ON_COMMAND(kTileHorzCmd, OnWindowTileHorz)
  ON_COMMAND(kTileVertCmd, OnWindowTileVert)
  ON_COMMAND(kCloseAllCmd, OnWindowCloseAll)
  ON_UPDATE_COMMAND_UI(kWindowListFirst, OnUpdateWindowList)
  ON_COMMAND_RANGE(kWindowListFirst, kWindowListLast, OnWindowList)
  ON_COMMAND(ID_FILE_OPEN_CMD, OnFileOpen)
  ON_COMMAND(ID_FILE_NEW_CMD, OnFileNew)
  ON_COMMAND(ID_FILE_NEW_RESOURCE_SCRIPT, OnFileNewScript)
END_MESSAGE_MAP()

// ---- Document windows and the Window menu ----

void CShellApp::AddDocWindow(CFrameWnd* window) {
  if (window && std::find(m_docWindows.begin(), m_docWindows.end(), window) == m_docWindows.end()) m_docWindows.push_back(window);
}

void CShellApp::RemoveDocWindow(CFrameWnd* window) {
  m_docWindows.erase(std::remove(m_docWindows.begin(), m_docWindows.end(), window), m_docWindows.end());
  m_placement.Removed(window);
  if (m_docWindows.empty())
    if (CPropertyWindow* properties = CPropertyWindow::GetPropertyWindow()) properties->Show(FALSE);
}

RECT CShellApp::FreeAreaRect() const {
  RECT main{};
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->GetWindowRect(&main);
  return ChooseFreeArea(m_bStartedByEnvironment != FALSE, main, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)).rect;
}

namespace {
int ShCascadeStep() {
  return CascadeStep(::GetSystemMetrics(SM_CYCAPTION), ::GetSystemMetrics(SM_CYFRAME), ::GetSystemMetrics(SM_CYBORDER));
}
}  // namespace

RECT CShellApp::GetNextWindowRect(const CWnd* window) { return m_placement.Next(window, FreeAreaRect(), ShCascadeStep()); }

namespace {
// Every top-level window, other programs' included, from the top of the Z order.
std::vector<HWND> ShTopLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(
      [](HWND h, LPARAM out) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}
}  // namespace

HWND CShellApp::FindEnvironmentWindow() const {
  for (HWND h : ShTopLevelWindows()) {
    char cls[256] = {}, title[256] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (std::strcmp(cls, "Peerline Dbgr Class") != 0) continue;
    GetWindowTextA(h, title, sizeof title);
    if (std::strncmp(title, "Vantorix ", 9) == 0) return h;
  }
  return nullptr;
}

bool CShellApp::EnvironmentFreeAreaOf(const RECT& start, RECT& area) const {
  if (!m_bStartedByEnvironment) return false;
  HWND environment = FindEnvironmentWindow();
  if (!environment) return false;
  RECT main{};
  if (!::GetWindowRect(environment, &main)) return false;
  // Its tool bars: the windows it owns whose class begins "Peerline" and names a "Tool Bar", shown;
  // those below it in the Z order first, then those above.
  const std::vector<HWND> all = ShTopLevelWindows();
  const size_t at = static_cast<size_t>(std::find(all.begin(), all.end(), environment) - all.begin());
  std::vector<RECT> bars;
  for (size_t k = 1; k < all.size(); ++k) {
    HWND h = all[(at + k) % all.size()];
    if (::GetWindow(h, GW_OWNER) != environment || !::IsWindowVisible(h)) continue;
    char cls[256] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (std::strncmp(cls, "Peerline", 8) != 0 || !std::strstr(cls, "Tool Bar")) continue;
    RECT r{};
    if (::GetWindowRect(h, &r)) bars.push_back(r);
  }
  area = EnvironmentFreeArea(start, main, bars);
  return true;
}

// One deferred batch; a failing step ends it. The property window, when shown, is raised with it.
void CShellApp::ArrangeDocWindows(const std::vector<RECT>& rects, BOOL raiseProperties) {
  if (rects.empty()) return;
  HDWP batch = ::BeginDeferWindowPos(static_cast<int>(rects.size()));
  for (size_t i = 0; batch && i < rects.size() && i < m_docWindows.size(); ++i) {
    const RECT& r = rects[i];
    batch = ::DeferWindowPos(batch, m_docWindows[i]->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CPropertyWindow* properties = raiseProperties ? CPropertyWindow::GetPropertyWindow() : nullptr;
  if (batch && properties && properties->IsVisible())
    batch = ::DeferWindowPos(batch, properties->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  if (batch) ::EndDeferWindowPos(batch);
}

void CShellApp::OnWindowCascade() {
  ArrangeDocWindows(CascadeRects(FreeAreaRect(), static_cast<int>(m_docWindows.size()), ShCascadeStep()), TRUE);
}

void CShellApp::OnWindowTileHorz() { ArrangeDocWindows(TileRects(FreeAreaRect(), static_cast<int>(m_docWindows.size()), true), FALSE); }

void CShellApp::OnWindowTileVert() { ArrangeDocWindows(TileRects(FreeAreaRect(), static_cast<int>(m_docWindows.size()), false), FALSE); }

void CShellApp::OnWindowCloseAll() {
  const std::vector<CFrameWnd*> windows = m_docWindows;
  for (CFrameWnd* w : windows) ::PostMessageA(w->m_hWnd, WM_CLOSE, 0, 0);
}

// The list stands in for item 35001: up to ten windows by their titles, or a grey "Window".
void CShellApp::OnUpdateWindowList(CCmdUI* pCmdUI) {
  if (!pCmdUI->m_pMenu) return;
  HMENU menu = pCmdUI->m_pMenu->m_hMenu;
  for (UINT id = kWindowListFirst; id <= kWindowListLast; ++id) ::DeleteMenu(menu, id, MF_BYCOMMAND);
  if (m_docWindows.empty()) {
    CString text;
    text.LoadString(kNoWindowText);
    ::AppendMenuA(menu, MF_STRING | MF_GRAYED, kWindowListFirst, text);
  } else {
    UINT id = kWindowListFirst;
    for (CFrameWnd* w : m_docWindows) {
      if (id > kWindowListLast) break;
      CString title;
      w->GetWindowText(title);
      ::AppendMenuA(menu, MF_STRING, id++, title);
    }
  }
  pCmdUI->m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(menu));
  pCmdUI->m_nIndex = pCmdUI->m_nIndexMax;  // the items appended need no further update
  pCmdUI->m_bEnableChanged = TRUE;
}

void CShellApp::OnWindowList(UINT id) {
  const size_t i = id - kWindowListFirst;
  if (i >= m_docWindows.size()) return;
  CFrameWnd* w = m_docWindows[i];
  w->ActivateFrame(w->IsIconic() ? SW_RESTORE : -1);
}

// ---- Main window ----

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_DESTROY()
  ON_WM_MOUSEACTIVATE()
  ON_WM_ERASEBKGND()
  ON_WM_ENDSESSION()
  ON_UPDATE_COMMAND_UI(ID_CONTEXT_HELP_CMD, OnUpdateContextHelp)
  ON_COMMAND(ID_HELP_INDEX_CMD, OnHelpIndex)
  ON_COMMAND(ID_HELP_USING_CMD, OnHelpUsing)
  ON_COMMAND(ID_HELP_CMD, OnHelp)
  ON_COMMAND(ID_CONTEXT_HELP_CMD, OnContextHelp)
  ON_COMMAND(ID_DEFAULT_HELP_CMD, OnHelp)
  ON_COMMAND(ID_EDIT_PREFERENCES, OnPreferences)
  ON_MESSAGE(WM_COPYDATA, OnCopyData)
  ON_MESSAGE(WM_DEFERRED_COMMAND, OnDeferredCommand)
END_MESSAGE_MAP()

namespace {
const UINT kMainButtons[] = {ID_FILE_NEW_RESOURCE_SCRIPT, ID_FILE_OPEN_CMD, 0, ID_APP_ABOUT_CMD, ID_CONTEXT_HELP_CMD};
const UINT kIndicators[] = {0};  // the message pane
}  // namespace

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  auto* app = static_cast<CShellApp*>(AfxGetApp());
  const BOOL byEnvironment = app && app->m_bStartedByEnvironment;
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  if (byEnvironment) {
    cs.x = GetSystemMetrics(SM_CXSCREEN) / 2;
    cs.y = GetSystemMetrics(SM_CYSCREEN) / 2;
    cs.cx = cs.cy = 0;
    cs.style = WS_POPUP | WS_CLIPSIBLINGS | WS_SYSMENU;
    static const char* const kClass = "TeskbenchMainFrame";
    WNDCLASSA wc{};
    if (!GetClassInfoA(AfxGetInstanceHandle(), kClass, &wc)) {
      wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
      wc.lpfnWndProc = AfxWndProc;
      wc.hInstance = AfxGetInstanceHandle();
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      wc.hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
      wc.lpszClassName = kClass;
      if (!RegisterClassA(&wc)) return FALSE;
    }
    cs.lpszClass = kClass;
    cs.hMenu = nullptr;
    return TRUE;
  }
  const LONG units = GetDialogBaseUnits();
  const int bx = LOWORD(units), by = HIWORD(units);
  const int cxBorder2 = GetSystemMetrics(SM_CXBORDER) * 2, cyBorder2 = GetSystemMetrics(SM_CYBORDER) * 2;
  cs.x = 20;
  cs.y = 12;
  cs.cx = (bx * 130) / 4 + 2 * (cxBorder2 - 1);
  cs.cy = (by * 55) / 8 + 2 * (cyBorder2 - 1);
  if (ShIsWin4()) {
    cs.cy += 20;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  }
  cs.style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  cs.style |= WS_POPUP | WS_BORDER;
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  CWinApp* app = AfxGetApp();
  const int left = static_cast<int>(app->GetProfileInt("MainWindow", "Left", -1));
  const int top = static_cast<int>(app->GetProfileInt("MainWindow", "Top", -1));
  if (left != -1 && top != -1) {
    SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
  }
  if (!m_wndToolBar.Create(this, 0x50002810, AFX_IDW_TOOLBAR) || !m_wndToolBar.LoadBitmap(IDR_MAINFRAME) ||
      !m_wndToolBar.SetButtons(kMainButtons, 5))
    return -1;
  if (!m_wndStatusBar.Create(this, 0x50008200, AFX_IDW_STATUS_BAR) || !m_wndStatusBar.SetIndicators(kIndicators, 1))
    return -1;
  // The one property window of the shell, owned by this window (invisible until it shows a page).
  m_pPropertyWindow = new CPropertyWindow(this);
  return 0;
}

void CMainFrame::OnPaint() {
  CPaintDC dc(this);
  CFont font;
  if (!RU_CreateStockFaceFont(&font, 10, 2, 700, FALSE, FALSE)) return;
  CString caption;
  caption.LoadString(IDS_PRODUCT_CAPTION);
  CRect client;
  GetClientRect(&client);
  CFont* old = dc.SelectObject(&font);
  CSize size = dc.GetTextExtent(caption, caption.GetLength());
  const int x = client.left + (client.Width() - size.cx) / 2;
  const int y = client.top + (client.Height() - size.cy) / 2;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(255, 255, 255));
  dc.TextOut(x + 1, y + 1, caption, caption.GetLength());
  dc.SetTextColor(RGB(0, 0, 0));
  dc.TextOut(x, y, caption, caption.GetLength());
  dc.SelectObject(old);
}

void CMainFrame::OnSysColorChange() {
  CFrameWnd::OnSysColorChange();
  Ctl3dColorChange();
}

void CMainFrame::OnDestroy() {
  if (!IsIconic() && !IsZoomed()) {
    CRect r;
    GetWindowRect(&r);
    AfxGetApp()->WriteProfileInt("MainWindow", "Left", r.left);
    AfxGetApp()->WriteProfileInt("MainWindow", "Top", r.top);
  }
  CFrameWnd::OnDestroy();
  delete m_pPropertyWindow;  // its window went with this one's
  m_pPropertyWindow = nullptr;
}

// A property page holding input that does not apply keeps the click (and the user) there.
int CMainFrame::OnMouseActivate(CWnd*, UINT, UINT) {
  if (m_pPropertyWindow != nullptr)
    if (int answer = m_pPropertyWindow->ConfirmActivation(m_hWnd)) return answer;
  return MA_ACTIVATE;
}

BOOL CMainFrame::OnEraseBkgnd(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  CBrush brush(RGB(192, 192, 192));
  CBrush* old = pDC->SelectObject(&brush);
  pDC->PatBlt(r.left, r.top, r.Width(), r.Height(), PATCOPY);
  pDC->SelectObject(old);
  return TRUE;
}

void CMainFrame::OnEndSession(BOOL bEnding) {
  if (bEnding) {
    AfxOleSetUserCtrl(TRUE);
    AfxGetApp()->CloseAllDocuments(TRUE);
  }
}

void CMainFrame::OnHelpIndex() { AfxGetApp()->WinHelp(reinterpret_cast<DWORD_PTR>(""), HELP_PARTIALKEY); }
void CMainFrame::OnHelpUsing() { AfxGetApp()->WinHelp(0, HELP_FINDER); }
void CMainFrame::OnHelp() { AfxGetApp()->WinHelp(0, HELP_INDEX); }
void CMainFrame::OnContextHelp() { AfxGetApp()->WinHelp(0, HELP_CONTEXTPOPUP); }
void CMainFrame::OnUpdateContextHelp(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// File > New: the kind, platform and class-library support of the new file; New resource
// script takes the script with the new-file platform at once.
void CShellApp::OnFileNew() {
  CShellApp* app = this;
  CNewFileDlg dialog(m_pMainWnd);
  dialog.m_nKind = kKindScript;
  dialog.m_bMfc = TRUE;
  dialog.m_nPlatform = g_nNewPlatform;
  ++app->m_modalCounter;
  const INT_PTR answer = dialog.DoModal();
  --app->m_modalCounter;
  if (answer != IDOK) return;
  app->OpenDocumentOfKind(nullptr, dialog.m_nKind, dialog.m_nPlatform, dialog.m_bMfc, std::string(), std::string());
}

void CShellApp::OnFileNewScript() {
  OpenDocumentOfKind(nullptr, kKindScript, g_nNewPlatform, TRUE, std::string(), std::string());
}

void CShellApp::OnFileOpen() { OpenDocumentWithDialog(0, std::string(), std::string()); }

namespace {
// Help > About: dialog 501 with the 3-D look.
class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUT_SHELL, parent) {}
  BOOL OnInitDialog() override {
    Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
    return CDialog::OnInitDialog();
  }
};
}  // namespace

void CShellApp::OnAppAbout() {
  CAboutDlg dialog(m_pMainWnd);
  ++m_modalCounter;
  dialog.DoModal();
  --m_modalCounter;
}

// The environment's commands (the sending window in wParam is not used).
LRESULT CMainFrame::OnCopyData(WPARAM, LPARAM lParam) {
  auto* app = static_cast<CShellApp*>(AfxGetApp());
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (!data || !app->m_pReceiver) return 0;
  return app->m_pReceiver->OnCopyData(static_cast<int>(data->dwData), data->lpData, data->cbData, m_strDeferredArg);
}

LRESULT CMainFrame::OnDeferredCommand(WPARAM wParam, LPARAM) {
  auto* app = static_cast<CShellApp*>(AfxGetApp());
  const std::string arg = m_strDeferredArg;
  if (app->m_pReceiver) app->m_pReceiver->OnDeferredCommand(static_cast<int>(wParam), arg);
  return 0;
}

// Edit > Preferences: the application's values go into the dialog and come back on OK.
void CMainFrame::OnPreferences() {
  auto* app = static_cast<CShellApp*>(AfxGetApp());
  CPreferencesDlg dialog(this);
  dialog.m_nUndoLevels = UR_GetUndoLevels();
  dialog.m_nNewPlatform = g_nNewPlatform;
  dialog.m_nOpenPlatform = g_nOpenPlatform;
  dialog.m_definitions = g_defineList;
  ++app->m_modalCounter;
  const INT_PTR answer = dialog.DoModal();
  --app->m_modalCounter;
  if (answer != IDOK) return;
  UR_SetUndoLevels(dialog.m_nUndoLevels);
  g_nNewPlatform = dialog.m_nNewPlatform;
  g_nOpenPlatform = dialog.m_nOpenPlatform;
  g_defineList = dialog.m_definitions;
}

}  // namespace atelier

atelier::CShellApp theApp;

int main() { return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL); }
