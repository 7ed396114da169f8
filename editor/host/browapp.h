// cBrowserApp: the editor library's application. Its start-up runs inside entry point 4, its
// idle work and message pre-translation serve the host's loop through entry points 2 and 3, and
// its shut-down runs inside entry point 1.
#pragma once

#include <windows.h>

#include <cstdint>

#include "quillids.h"

class cBrowserAppObject;
class cBrowserDocObject;
class cDocumentParser;
class cDynArray;
class cResBlock;

// The class library's command-handler record: a zero target asks only whether a handler exists.
struct sCmdHandlerInfo {
  void* target;
  void* method;
};

class cBrowserApp {
 public:
  cBrowserApp();
  virtual ~cBrowserApp();
  cBrowserApp(const cBrowserApp&) = delete;
  cBrowserApp& operator=(const cBrowserApp&) = delete;

  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, sCmdHandlerInfo* handlerInfo);
  virtual BOOL InitInstance();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnIdle(long count);
  virtual int ExitInstance();
  virtual int DoMessageBox(const char* prompt, UINT type, UINT helpId);

  // The main frame's report of a finished keystroke recording: the recording becomes the default
  // macro when the recording command started it for that, else a macro of its own.
  LRESULT OnRecordingDone();

  // The start-up switches of one text (entry point 4's text, then "PILVOOPT").
  void ParseSwitches(const char* text);

  bool IsHosted() const { return m_hosted != 0; }
  bool SplashShown() const { return m_splash != nullptr; }
  bool SplashWanted() const { return m_splashWanted != 0; }
  int TraceMode() const { return m_traceMode; }
  bool StackTraceKey() const { return m_stackTraceKey != 0; }
  HWND MainWindow() const { return m_mainFrame; }
  // The about box (the splash picture); nothing when it is open already.
  void ShowAbout();
  HWND AboutWindow() const { return m_about; }
  MSG* CurrentMessage() { return &m_msgCur; }
  cBrowserAppObject* AppObject() const { return m_appObject; }
  cBrowserDocObject* Document() const { return m_docObject; }
  uint32_t HelpContext() const { return m_helpContext; }
  const char* AppName() const { return "quill"; }

 private:
  void LoadSettings();
  void LoadKeyBindings();
  void CreateSplash();
  void DestroySplash();
  void CreateMainFrame();
  void CreateLauncher();
  void PlaySound(const char* name, int flags);

  void* m_docTemplate = nullptr;
  HWND m_launcher = nullptr;
  struct {
    void (*play)(const char*, int);
    HMODULE library;
  } m_sound = {nullptr, nullptr};
  int m_recording = 0;
  cBrowserAppObject* m_appObject = nullptr;
  cBrowserDocObject* m_docObject = nullptr;
  cDocumentParser* m_parser = nullptr;  // the project manager's parser over the document
  void* m_document = nullptr;
  HWND m_splash = nullptr;
  DWORD m_splashTime = 0;
  HWND m_about = nullptr;
  DWORD m_aboutDeadline = 0;
  int m_splashWanted = 1;
  int m_traceMode = 0;
  int m_hosted = 0;
  iKeyStates* m_keyStates = nullptr;
  cResBlock* m_keyNames = nullptr;
  iExecutor* m_executor = nullptr;
  iMacroManager* m_macros = nullptr;
  int m_stackTraceKey = 0;
  UINT m_caretBlink = 0;
  iHelpServices* m_help = nullptr;
  iModalState* m_modal = nullptr;

  HWND m_mainFrame = nullptr;
  // The main frame's object (it deletes itself when its window goes); kept here so that the
  // application holds what it made while the window lives. Never used through this pointer.
  void* m_mainFrameObject = nullptr;
  MSG m_msgCur = {};
  uint32_t m_helpContext = 0;
};

// The one application (null before entry point 4 and after entry point 1).
cBrowserApp* TheBrowserApp();
// Keeps entry point 4's switch text for the start-up.
void BrowserSetSwitchText(const char* text);
// The registered "BrowserStackTrace" message.
UINT BrowserStackTraceMessage();
// The files named on the switch texts that start-up opens at its end.
cDynArray* BrowserCommandLineFiles();
// The 3-D dialog look of the library's dialogs (null before the library's statics exist).
class cCtl3dHelper* BrowserCtl3d();
// The keyboard hook of "/hotdump" (exported by number as 8).
LRESULT CALLBACK BrowserStackTraceHook(int code, WPARAM key, LPARAM flags);
