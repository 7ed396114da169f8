// Per-module state of the class library: the application object, the instance and resource
// handles, the chain of extension DLLs whose resources are searched, and the start-up of an
// application that lives in a DLL.
//
// Each module that links the static form has a state of its own; the shared form keeps one state
// for the process, which the program and its extension DLLs share. Resources are looked up in the
// module's resource handle first, then in each extension DLL in the order they joined, and last
// in the library's own resources (its standard strings, prompts and dialogs).
#pragma once

#include "appfw/cmdtarget.h"
#include "appfw/string.h"

class CWinApp;
class CWnd;
class CDynLinkLibrary;

struct APPFW_API AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;  // NULL until start-up: the program's module
  HINSTANCE m_hCurrentResourceHandle = nullptr;  // NULL: the instance handle
  LPCTSTR m_lpszCurrentAppName = nullptr;
  BOOL m_bDLL = FALSE;          // the application lives in a DLL started by its host
  BOOL m_bStarted = FALSE;      // the DLL's start-up ran (and was not ended)
  CDynLinkLibrary* m_pFirstDLL = nullptr;  // the resource chain of extension DLLs
};

APPFW_API AFX_MODULE_STATE* AFXAPI AfxGetModuleState();

// An extension DLL: its module and resources join the chain of the module that loads it.
struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  CRuntimeClass* pFirstSharedClass;
};

// Called from the extension DLL's entry point on process attach: records the module. TRUE on success.
APPFW_API BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// On process detach: removes the DLL's links from the chain.
APPFW_API void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// The link object of an extension DLL in the chain; created after AfxInitExtensionModule,
// deleted when the DLL leaves.
class APPFW_API CDynLinkLibrary : public CCmdTarget {
  DECLARE_DYNAMIC(CDynLinkLibrary)
public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
  CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource);
  ~CDynLinkLibrary() override;

  HMODULE m_hModule;
  HMODULE m_hResource;
  BOOL m_bSystem;
  CDynLinkLibrary* m_pNextDLL;
};

// Handles of the current module.
APPFW_API HINSTANCE AFXAPI AfxGetInstanceHandle();
APPFW_API HINSTANCE AFXAPI AfxGetResourceHandle();
APPFW_API void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
APPFW_API LPCTSTR AFXAPI AfxGetAppName();
APPFW_API CWinApp* AFXAPI AfxGetApp();
APPFW_API CWnd* AFXAPI AfxGetMainWnd();

// The module of the chain that holds the resource: the module's resource handle, then each
// extension DLL in turn. NULL when only the library itself has it (or nobody).
APPFW_API HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

// The library's own resources (compiled from its script into the library). NULL when absent.
APPFW_API const BYTE* AFXAPI AfxFindLibraryResource(LPCTSTR lpszName, LPCTSTR lpszType, DWORD* pdwSize);
// A resource through the whole chain, the library's own last: the bytes and their count.
APPFW_API const BYTE* AFXAPI AfxLoadChainResource(LPCTSTR lpszName, LPCTSTR lpszType, DWORD* pdwSize);
// A cursor through the whole chain (the splitter and tracker cursors are the library's own).
APPFW_API HCURSOR AFXAPI AfxLoadCursor(LPCTSTR lpszName);
inline HCURSOR AfxLoadCursor(UINT nIDResource) { return AfxLoadCursor(MAKEINTRESOURCE(nIDResource)); }

// Start-up of a program: the module, command line and show state are recorded.
APPFW_API BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
APPFW_API void AFXAPI AfxWinTerm();
// The whole life of a program's application object: start-up, InitInstance, Run, and the exit
// code (ExitInstance's answer).
APPFW_API int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);

// The start-up of an application that lives in a DLL, run when the host asks for it rather than
// when the DLL is loaded. DLL_PROCESS_ATTACH records the module and calls InitInstance (and
// ExitInstance when it fails; the answer is then FALSE); DLL_PROCESS_DETACH calls ExitInstance.
// The host then drives the application: its message loop calls CWinApp::PreTranslateMessage
// for each message and its idle loop CWinApp::OnIdle; the application's own Run never runs.
APPFW_API BOOL AFXAPI AfxDllStartup(HINSTANCE hInstance, DWORD dwReason);
