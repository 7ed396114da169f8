// The module's state, the resource chain with the library's own resources at its end, and the
// start-up of programs and of applications inside DLLs.
#include "appfw/modulestate.h"

#include <cstring>
#include <string>

#include "appfw/app.h"
#include "appfw/exception.h"

// The library's compiled resources, put into the library by its build (resources.cmake).
extern "C" const unsigned char* appfw_library_resources(size_t* size);

namespace {

// ---- The library's own resource image (the 32-bit .RES format) ----

struct ModResName {
  // Tells which of the other two fields counts: id when true, text when false.
  bool ordinal = false;
  WORD id = 0;
  std::string text;  // upper case
};

// Reads a name or ordinal field of a resource header; answers the bytes it took.
size_t ModReadName(const BYTE* p, size_t left, ModResName& out) {
  // An answer of 0 means the field is cut short; the caller then cannot use the entry.
  if (left < 2) return 0;
  WORD first = (WORD)(p[0] | (p[1] << 8));
  // A first word of 0xFFFF marks an ordinal, with the number in the next word: the bytes FF FF 06
  // 00 give id 6 and take 4 bytes.
  if (first == 0xFFFF) {
    if (left < 4) return 0;
    out.ordinal = true;
    out.id = (WORD)(p[2] | (p[3] << 8));
    return 4;
  }
  out.ordinal = false;
  out.text.clear();
  size_t i = 0;
  for (;;) {
    // Tested before each character, so a name without a terminator ends in 0 and not in a read
    // past the header.
    if (i + 2 > left) return 0;
    WORD c = (WORD)(p[i] | (p[i + 1] << 8));
    i += 2;
    if (c == 0) break;
    char ch = (char)(c < 256 ? c : '?');
    // ModNameMatches folds the wanted name in the same way; the two must stay alike or names in
    // mixed case stop matching.
    if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
    out.text.push_back(ch);
  }
  return i;
}

bool ModNameMatches(const ModResName& n, LPCTSTR name) {
  // This test has to come first: an integer name is no real pointer, and name[0] would read a bad
  // address.
  if (IS_INTRESOURCE(name)) return n.ordinal && n.id == (WORD)(UINT_PTR)name;
  // The text form of an ordinal: "#16" matches id 16.
  if (name[0] == '#') return n.ordinal && n.id == (WORD)atoi(name + 1);
  if (n.ordinal) return false;
  std::string want(name);
  for (char& c : want)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return want == n.text;
}

// Steps from entry to entry by the sizes in their headers; type and name follow the two size
// fields, and the data follows the header. The answer points into the image itself, so it is not
// to be freed.
const BYTE* ModFindInImage(const BYTE* image, size_t size, LPCTSTR name, LPCTSTR type, DWORD* pSize) {
  size_t pos = 0;
  while (pos + 8 <= size) {
    const BYTE* h = image + pos;
    DWORD dataSize = (DWORD)(h[0] | (h[1] << 8) | (h[2] << 16) | ((DWORD)h[3] << 24));
    DWORD headerSize = (DWORD)(h[4] | (h[5] << 8) | (h[6] << 16) | ((DWORD)h[7] << 24));
    // After a bad size the next entry cannot be located, so the search ends. The minimum of 8 also
    // makes sure that pos moves forward on every pass.
    if (headerSize < 8 || pos + headerSize > size || pos + headerSize + dataSize > size) return nullptr;
    ModResName t, n;
    size_t used = ModReadName(h + 8, headerSize - 8, t);
    size_t used2 = used ? ModReadName(h + 8 + used, headerSize - 8 - used, n) : 0;
    // Entries without data are passed over, such as the empty one that opens a 32-bit .RES file.
    if (used && used2 && dataSize && ModNameMatches(t, type) && ModNameMatches(n, name)) {
      if (pSize) *pSize = dataSize;
      return h + headerSize;
    }
    pos += headerSize + dataSize;
    // Entries start on 4-byte boundaries: one that ends at 53 is followed by one at 56.
    pos = (pos + 3) & ~(size_t)3;
  }
  return nullptr;
}

// String nID from a string-table block of the library (16 counted UTF-16 strings per block).
int ModLibraryString(UINT nID, LPTSTR buf, UINT max) {
  DWORD size = 0;
  // Blocks are numbered from 1: string 100 lies in block 7 (100 / 16 + 1) at index 4 (100 & 15).
  const BYTE* block = AfxFindLibraryResource(MAKEINTRESOURCE(nID / 16 + 1), RT_STRING, &size);
  if (!block || !buf || max == 0) return 0;
  size_t at = 0;
  // The strings differ in length, so the earlier ones must be stepped over one by one. An unused
  // slot still takes its 2-byte count.
  for (UINT i = 0; i < (nID & 15); i++) {
    if (at + 2 > size) return 0;
    WORD len = (WORD)(block[at] | (block[at + 1] << 8));
    at += 2 + (size_t)len * 2;
  }
  if (at + 2 > size) return 0;
  WORD len = (WORD)(block[at] | (block[at + 1] << 8));
  at += 2;
  if (len == 0 || at + (size_t)len * 2 > size) return 0;
  UINT n = 0;
  // One place stays free for the terminator, so a longer text is cut to max - 1 characters.
  for (; n < len && n + 1 < max; n++) {
    WORD c = (WORD)(block[at + n * 2] | (block[at + n * 2 + 1] << 8));
    buf[n] = (char)(c < 256 ? c : '?');
  }
  buf[n] = 0;
  return (int)n;
}

// A resource module that was set wins over the instance handle, which itself falls back to the
// program's module.
HINSTANCE ModProgramOrResource() {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  if (st->m_hCurrentResourceHandle) return st->m_hCurrentResourceHandle;
  return AfxGetInstanceHandle();
}

// The string search of the whole chain, installed for CString::LoadString and the prompts.
int ModLoadString(UINT nID, LPTSTR buf, UINT max) {
  if (!buf || max == 0) return 0;
  buf[0] = 0;
  AFX_MODULE_STATE* st = AfxGetModuleState();
  int n = ::LoadStringA(ModProgramOrResource(), nID, buf, (int)max);
  // The first hit wins, so a program can replace a string of an extension DLL, and either can
  // replace one of the library.
  if (n > 0) return n;
  for (CDynLinkLibrary* dll = st->m_pFirstDLL; dll; dll = dll->m_pNextDLL) {
    if (!dll->m_hResource) continue;
    n = ::LoadStringA(dll->m_hResource, nID, buf, (int)max);
    if (n > 0) return n;
  }
  return ModLibraryString(nID, buf, max);
}

// Error reports of the library (exceptions) show through the application's message box.
int ModMessageBox(LPCTSTR text, UINT type, UINT help) { return AfxMessageBox(text, type, help); }

// The constructor of g_modInstall sets the three hooks during static initialisation, before
// AfxWinMain can run. Other static constructors cannot count on that order.
struct ModInstall {
  ModInstall() {
    AfxSetLoadStringProc(ModLoadString);
    AfxSetFindResourceProc(AfxFindResourceHandle);
    AfxSetMessageBoxProc(ModMessageBox);
  }
} g_modInstall;

}  // namespace

// The state is built on the first call, so static constructors can use it in whatever order they
// run.
AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
  static AFX_MODULE_STATE state;
  return &state;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  return st->m_hCurrentInstanceHandle ? st->m_hCurrentInstanceHandle : ::GetModuleHandleA(nullptr);
}

HINSTANCE AFXAPI AfxGetResourceHandle() { return ModProgramOrResource(); }

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource; }

// Falls back from the application's own name to the one AfxWinInit stored and then to an empty
// text, so the result is not null.
LPCTSTR AFXAPI AfxGetAppName() {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  if (st->m_pCurrentWinApp && st->m_pCurrentWinApp->m_pszAppName) return st->m_pCurrentWinApp->m_pszAppName;
  return st->m_lpszCurrentAppName ? st->m_lpszCurrentAppName : "";
}

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

CWnd* AFXAPI AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->GetMainWnd() : nullptr;
}

// Answers the module that has the resource, not the resource. Null means that only the library's
// own image is left, which has no module handle and needs AfxFindLibraryResource.
HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  HINSTANCE own = ModProgramOrResource();
  if (::FindResourceA(own, lpszName, lpszType)) return own;
  for (CDynLinkLibrary* dll = st->m_pFirstDLL; dll; dll = dll->m_pNextDLL)
    if (dll->m_hResource && ::FindResourceA(dll->m_hResource, lpszName, lpszType)) return dll->m_hResource;
  return nullptr;
}

const BYTE* AFXAPI AfxFindLibraryResource(LPCTSTR lpszName, LPCTSTR lpszType, DWORD* pdwSize) {
  size_t size = 0;
  const unsigned char* image = appfw_library_resources(&size);
  if (!image || size == 0) return nullptr;
  return ModFindInImage(image, size, lpszName, lpszType, pdwSize);
}

// Also turns to the library's image when a module has the resource but loading it fails. The bytes
// belong to the module or the image, so callers do not free them, and *pdwSize is written only on
// success.
const BYTE* AFXAPI AfxLoadChainResource(LPCTSTR lpszName, LPCTSTR lpszType, DWORD* pdwSize) {
  HINSTANCE h = AfxFindResourceHandle(lpszName, lpszType);
  if (h) {
    HRSRC r = ::FindResourceA(h, lpszName, lpszType);
    HGLOBAL g = r ? ::LoadResource(h, r) : nullptr;
    if (g) {
      if (pdwSize) *pdwSize = ::SizeofResource(h, r);
      return static_cast<const BYTE*>(::LockResource(g));
    }
  }
  return AfxFindLibraryResource(lpszName, lpszType, pdwSize);
}

HCURSOR AFXAPI AfxLoadCursor(LPCTSTR lpszName) {
  if (HINSTANCE h = AfxFindResourceHandle(lpszName, RT_GROUP_CURSOR)) return ::LoadCursorA(h, lpszName);
  // The library's own: the group names the cursor image by its id.
  DWORD size = 0;
  const BYTE* group = AfxFindLibraryResource(lpszName, RT_GROUP_CURSOR, &size);
  if (!group || size < 6) return nullptr;
  // Picks from the group the image that suits the display; FALSE asks for a cursor and not an
  // icon.
  int id = ::LookupIconIdFromDirectory(const_cast<PBYTE>(group), FALSE);
  if (id <= 0) return nullptr;
  // This overwrites size with that of the single image, which CreateIconFromResource needs below.
  const BYTE* bits = AfxFindLibraryResource(MAKEINTRESOURCE(id), RT_CURSOR, &size);
  if (!bits) return nullptr;
  return (HCURSOR)::CreateIconFromResource(const_cast<PBYTE>(bits), size, FALSE, 0x00030000);
}

// ---- Message boxes ----

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  CWinApp* app = AfxGetApp();
  // With an application object the box is left to its DoMessageBox; before one exists the
  // platform's box is shown directly.
  if (app) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBoxA(nullptr, lpszText, AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  if (!text.LoadString(nIDPrompt)) text = AfxStandardPrompt(nIDPrompt);
  // -1 stands for no help id given; the prompt's own id then serves as the help context.
  if (nIDHelp == (UINT)-1) nIDHelp = nIDPrompt;
  return AfxMessageBox((LPCTSTR)text, nType, nIDHelp);
}

LRESULT AFXAPI AfxProcessWndProcException(CException* e, const MSG* pMsg) {
  if (pMsg->message == WM_CREATE) return -1;  // the window is not made
  // Without this the window stays invalid and the system sends WM_PAINT again and again, with a
  // new error box each time.
  if (pMsg->message == WM_PAINT) ::ValidateRect(pMsg->hwnd, nullptr);
  if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) {
    // In WM_COMMAND a zero lParam means a menu or an accelerator and not a control, so the text
    // speaks of a failed command.
    UINT prompt = pMsg->message == WM_COMMAND && pMsg->lParam == 0 ? AFX_IDP_COMMAND_FAILURE : AFX_IDP_INTERNAL_FAILURE;
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) prompt = AFX_IDP_FAILED_MEMORY_ALLOC;
    e->ReportError(MB_ICONEXCLAMATION | MB_OK, prompt);
  }
  return 0;
}

// ---- Extension DLLs ----

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
  // A second call changes nothing, so a resource module that the DLL has set since then is kept.
  if (state.bInitialized) return TRUE;
  state.hModule = hModule;
  state.hResource = hModule;
  state.pFirstSharedClass = nullptr;
  state.bInitialized = TRUE;
  return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll) {
  if (!state.bInitialized) return;
  AFX_MODULE_STATE* st = AfxGetModuleState();
  for (CDynLinkLibrary* dll = st->m_pFirstDLL; dll;) {
    // The next link is read before the delete, because the destructor unlinks the object and its
    // memory is gone afterwards.
    CDynLinkLibrary* next = dll->m_pNextDLL;
    if (bAll || dll->m_hModule == state.hModule) delete dll;
    dll = next;
  }
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : CDynLinkLibrary(state.hModule, state.hResource) {
  m_bSystem = bSystem;
}

// The chain keeps the bare pointer and AfxTermExtensionModule deletes it, so these objects must be
// made with new.
CDynLinkLibrary::CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource)
    : m_hModule(hModule), m_hResource(hResource), m_bSystem(FALSE), m_pNextDLL(nullptr) {
  // Joins the end of the chain: earlier DLLs are searched first.
  AFX_MODULE_STATE* st = AfxGetModuleState();
  // Points at the link and not at the object, so an empty chain needs no case of its own.
  CDynLinkLibrary** at = &st->m_pFirstDLL;
  while (*at) at = &(*at)->m_pNextDLL;
  *at = this;
}

// Only leaves the chain; the DLL's module handle is not released here.
CDynLinkLibrary::~CDynLinkLibrary() {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  for (CDynLinkLibrary** at = &st->m_pFirstDLL; *at; at = &(*at)->m_pNextDLL) {
    if (*at == this) {
      *at = m_pNextDLL;
      break;
    }
  }
}

// ---- Start-up ----

namespace {
HHOOK g_modFilterHook = nullptr;

// Cuts the folders off before the extension, so a dot in a folder name does no harm:
// "C:\my.dir\Edit.exe" gives "Edit".
std::string ModModuleBaseName(HINSTANCE h) {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(h, path, MAX_PATH);
  std::string p(path);
  size_t slash = p.find_last_of("\\/:");
  if (slash != std::string::npos) p = p.substr(slash + 1);
  size_t dot = p.find_last_of('.');
  if (dot != std::string::npos) p = p.substr(0, dot);
  return p;
}

// The application's name fields are plain pointers that outlast the local strings, so they get
// heap copies.
LPTSTR ModKeep(const std::string& s) {
  char* p = new char[s.size() + 1];
  memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

// The handles are stored first because ModLoadString below searches through them. Names the
// application already has are kept; only null ones are filled in.
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  st->m_hCurrentInstanceHandle = hInstance ? hInstance : ::GetModuleHandleA(nullptr);
  if (!st->m_hCurrentResourceHandle) st->m_hCurrentResourceHandle = st->m_hCurrentInstanceHandle;
  CWinApp* app = st->m_pCurrentWinApp;
  if (app) {
    app->m_hInstance = st->m_hCurrentInstanceHandle;
    app->m_hPrevInstance = hPrevInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    std::string base = ModModuleBaseName(st->m_hCurrentInstanceHandle);
    if (!app->m_pszExeName) app->m_pszExeName = ModKeep(base);
    // The title string from the resources is preferred, and the module's base name stands in when
    // there is none.
    if (!app->m_pszAppName) {
      char title[256];
      app->m_pszAppName = ModKeep(ModLoadString(AFX_IDS_APP_TITLE, title, sizeof title) > 0 ? std::string(title) : base);
    }
    st->m_lpszCurrentAppName = app->m_pszAppName;
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(st->m_hCurrentInstanceHandle, path, MAX_PATH);
    std::string help(path);
    size_t dot = help.find_last_of('.');
    size_t slash = help.find_last_of("\\/");
    // A dot counts only behind the last slash: "C:\my.dir\Edit" stays whole and gives
    // "C:\my.dir\Edit.HLP".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) help = help.substr(0, dot);
    if (!app->m_pszHelpFilePath) app->m_pszHelpFilePath = ModKeep(help + ".HLP");
    if (!app->m_pszProfileName) app->m_pszProfileName = ModKeep(std::string(app->m_pszExeName) + ".INI");
  }
  // The hook covers the calling thread only. It lets the application see messages inside the loops
  // of menus, dialogs and message boxes, which bypass its own loop.
  if (!g_modFilterHook) g_modFilterHook = ::SetWindowsHookExA(WH_MSGFILTER, AfxMsgFilterHook, nullptr, ::GetCurrentThreadId());
  return TRUE;
}

void AFXAPI AfxWinTerm() {
  if (g_modFilterHook) {
    ::UnhookWindowsHookEx(g_modFilterHook);
    g_modFilterHook = nullptr;
  }
  CWnd::DeleteTempMap();
}

LRESULT CALLBACK AfxMsgFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  CWinApp* app = AfxGetApp();
  // Answering 1 marks the message as handled. A negative code must go on to the next hook
  // untouched, as the platform demands.
  if (code >= 0 && app && app->ProcessMessageFilter(code, reinterpret_cast<LPMSG>(lParam))) return 1;
  return ::CallNextHookEx(g_modFilterHook, code, wParam, lParam);
}

// The application object must already be in the module state. The code stays -1 when start-up ends
// before InitInstance.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  int code = -1;
  if (!app || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow)) return code;
  if (!app->InitApplication()) {
    AfxWinTerm();
    return code;
  }
  if (!app->InitInstance()) {
    // A window made before InitInstance gave up is destroyed, Run is skipped and ExitInstance
    // supplies the exit code.
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  AfxWinTerm();
  return code;
}

BOOL AFXAPI AfxDllStartup(HINSTANCE hInstance, DWORD dwReason) {
  AFX_MODULE_STATE* st = AfxGetModuleState();
  CWinApp* app = st->m_pCurrentWinApp;
  if (dwReason == DLL_PROCESS_ATTACH) {
    if (st->m_bStarted) return TRUE;
    st->m_bDLL = TRUE;
    if (!AfxWinInit(hInstance, nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL)) return FALSE;
    if (!app) return TRUE;  // a DLL of the library without an application of its own
    BOOL ok = FALSE;
    // Library exceptions are turned into a failed start here, so they do not escape into the DLL's
    // loader.
    try {
      ok = app->InitApplication() && app->InitInstance();
    } catch (CException* e) {
      if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) e->ReportError(MB_ICONEXCLAMATION | MB_OK, AFX_IDP_INTERNAL_FAILURE);
      e->Delete();
    }
    if (!ok) {
      // m_bStarted is still FALSE on this path, so a later detach does not call ExitInstance a
      // second time.
      app->ExitInstance();
      AfxWinTerm();
      return FALSE;
    }
    st->m_bStarted = TRUE;
    return TRUE;
  }
  if (dwReason == DLL_PROCESS_DETACH) {
    if (st->m_bStarted && app) app->ExitInstance();
    st->m_bStarted = FALSE;
    AfxWinTerm();
  }
  return TRUE;
}
