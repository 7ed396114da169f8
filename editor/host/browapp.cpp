// The editor library's application: its start-up and shut-down (see browapp.h).
#include "browapp.h"

#include "docparser.h"
#include "browlfrm.h"
#include "editpv.h"
#include "projcmds.h"

#include "browmfrm.h"
#include "viewpup.h"

#include <cctype>
#include <cstring>

#include "apphost.h"
#include "brappobj.h"
#include "brdocobj.h"
#include "countptr.h"
#include "dbgutil.h"
#include "dynarray.h"
#include "displayhelp.h"
#include "ebwrec.h"
#include "edbufcmd.h"
#include "eddlgs.h"
#include "errorman.h"
#include "filepath.h"
#include "filespec.h"
#include "histlist.h"
#include "optman.h"
#include "pf/module.h"
#include "quilltrace.h"
#include "resblock.h"
#include "stddirs.h"
#include "verbtset.h"
#include "yield.h"

namespace {

constexpr char kBrowAppModule[] = "browapp";
// The macro manager's command ids (its 32 macros from 6198 on).
constexpr UINT kBrowMacroFirst = 6198;
// The range is inclusive at both ends, 6198 + 31 = 6229, so OnCmdMsg compares with >= and <=.
constexpr UINT kBrowMacroLast = 6229;
// Only OnIdle looks at this limit, so the splash goes at the first idle pass after more than 5000
// ms, not at an exact moment.
constexpr DWORD kBrowSplashMs = 5000;

// Doubles as the "installed" mark: InitInstance sets the hook only while this is null, and
// ExitInstance clears it after unhooking.
HHOOK g_browHook = nullptr;
// The text entry point 4 received (the caller keeps it alive).
const char* g_browSwitchText = nullptr;
// How many "BrowserStackTrace" messages this thread's own F8 hook posted and the pre-translation
// has not seen yet: only those are acted on.
thread_local int g_browHookPosted = 0;

// State shared by the free functions below and the application. The array holds pointers to
// heap-made cFileSpec objects and owns them, so whoever empties it must delete them first.
struct sBrowStatics {
  sBrowStatics()
      : files(sizeof(cFileSpec*)),
        stackTraceMsg(RegisterWindowMessageA("BrowserStackTrace")),
        ctl3d(cCtl3dHelper::SystemIsNewShell()) {}
  ~sBrowStatics() {
    // GetAt gives the address of a slot, hence the double pointer. Start-up normally leaves the
    // array empty; this deletes whatever is still listed.
    for (uint32_t i = 0; i < files.GetCount(); ++i) delete *static_cast<cFileSpec**>(files.GetAt(i));
  }
  cDynArray files;
  UINT stackTraceMsg;
  cCtl3dHelper ctl3d;
  cScreenMetrics screen;
};

// Built at entry point 4, in this order: the file list with the registered message, then the
// application.
PF_DEFERRED_STATIC(sBrowStatics, g_browStatics);
PF_DEFERRED_STATIC(cBrowserApp, g_browApp);

// Attach runs the whole start-up and detach the whole shut-down; thread notifications do nothing
// and report success. If start-up fails, ExitInstance undoes the part that was done before FALSE
// is returned. Without an application object each reason gets FALSE.
BOOL BrowAppStartup(HINSTANCE, DWORD reason, LPVOID) {
  cBrowserApp* app = g_browApp.get();
  if (!app) return FALSE;
  if (reason == DLL_PROCESS_ATTACH) {
    if (!app->InitInstance()) {
      app->ExitInstance();
      return FALSE;
    }
    return TRUE;
  }
  if (reason == DLL_PROCESS_DETACH) app->ExitInstance();
  return TRUE;
}
PF_DEFERRED_ENTRY(BrowAppStartup)

bool BrowIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

HINSTANCE BrowInstance() { return pf::ThisModule(); }

}  // namespace

cBrowserApp* TheBrowserApp() { return g_browApp.get(); }
void BrowserSetSwitchText(const char* text) { g_browSwitchText = text; }
// Gives 0 while the statics do not exist, so the number alone does not identify the message;
// PreTranslateMessage also tests for a null window and a pending count.
UINT BrowserStackTraceMessage() { return g_browStatics.get() ? g_browStatics->stackTraceMsg : 0; }
cCtl3dHelper* BrowserCtl3d() { return g_browStatics.get() ? &g_browStatics->ctl3d : nullptr; }
cDynArray* BrowserCommandLineFiles() { return g_browStatics.get() ? &g_browStatics->files : nullptr; }
MSG* BrowserAppCurrentMessage() { return g_browApp.get() ? g_browApp->CurrentMessage() : nullptr; }

// Turns a fresh press of F8 into a thread message, so that the stack trace is written later from
// PreTranslateMessage and not inside the hook. A negative code must be passed on untouched, and
// HC_NOREMOVE means the key was only peeked at and will come again, so counting it would post
// twice.
LRESULT CALLBACK BrowserStackTraceHook(int code, WPARAM key, LPARAM flags) {
  if (code < 0 || code == HC_NOREMOVE) return CallNextHookEx(g_browHook, code, key, flags);
  // The top three bits are Alt held (29), key already down (30) and key being released (31). A
  // first press such as 0x00420001 passes; its auto-repeat 0x40420001 has bit 30 set and goes to
  // the next hook.
  if (key == VK_F8 && (static_cast<DWORD>(flags) & 0xE0000000u) == 0) {
    ++g_browHookPosted;
    PostThreadMessageA(GetCurrentThreadId(), BrowserStackTraceMessage(), 0, 0);
    // A nonzero result swallows the key, so F8 does not reach the focused window while the hook is
    // on.
    return 1;
  }
  return CallNextHookEx(g_browHook, code, key, flags);
}

cBrowserApp::cBrowserApp() {}

cBrowserApp::~cBrowserApp() {
  if (m_sound.library) FreeLibrary(m_sound.library);
}

// Words are split at white space only and compared exactly, case included. Results add up over
// several calls: a later trace switch replaces an earlier one, so "/trace /dbwin" leaves mode 2,
// while files gather in one list. A word that is no known switch and does not begin with a letter
// or digit is ignored.
void cBrowserApp::ParseSwitches(const char* text) {
  if (!text) return;
  const char* p = text;
  while (*p) {
    while (*p && BrowIsSpace(*p)) ++p;
    const char* start = p;
    while (*p && !BrowIsSpace(*p)) ++p;
    // Trailing white space leads here: for "/trace " the loop is entered once more at the blank,
    // skips it and finds an empty word at the terminator.
    if (p == start) break;
    cStr word;
    word.Set(static_cast<int>(p - start), start);
    if (strcmp(word, "/nosplash") == 0) {
      m_splashWanted = 0;
    } else if (strcmp(word, "/hotdump") == 0) {
      m_stackTraceKey = 1;
    } else if (strcmp(word, "/trace") == 0) {
      m_traceMode = 1;
    } else if (strcmp(word, "/dbwin") == 0) {
      m_traceMode = 2;
    } else if (strcmp(word, "/kelm") == 0) {
      m_hosted = 1;
    } else if (isalnum(static_cast<unsigned char>(word[0]))) {
      // Owned here until it is inserted in the list; a duplicate or a file that does not exist is
      // deleted below. With "a.cpp a.cpp" the second one compares equal to the first and is
      // dropped.
      cFileSpec* spec = new cFileSpec(static_cast<const char*>(word));
      cDynArray* files = BrowserCommandLineFiles();
      bool known = false;
      for (uint32_t i = 0; files && i < files->GetCount() && !known; ++i)
        known = (*static_cast<cFileSpec**>(files->GetAt(i)))->Compare(*spec) == 0;
      if (files && !known && spec->Exists()) {
        // The array stores the pointer itself, so it now owns the object. Inserting at the count
        // appends, which keeps the files in the order they were named.
        files->InsertAt(&spec, files->GetCount());
        m_splashWanted = 0;
      } else {
        delete spec;
      }
    }
  }
}

// The order of the steps matters. Switches come before the hook and the application object, which
// depend on them; the interfaces are fetched before the settings and key bindings that use them;
// the main frame exists before the launcher that takes it as parent; and the named files are
// opened last, when everything they need is up.
BOOL cBrowserApp::InitInstance() {
  QuillTrace("init: start");
  // Floating views live in popup frames.
  SetPopupFrameFactory(cPopupFrame::MakeForView, cPopupFrame::FinishForView);
  // The text views' save and the editor's Compile ask the open document's project about files.
  SetProjectHoldsFile([](const std::string& path) {
    // Looked up at each call, so the answer follows whichever document is current then; without
    // one the result is false.
    cBrowserDocObject* doc = CurrentBrowserDocument();
    return doc && ProjectFilesHold(doc->SourceIndex(), path.c_str());
  });
  SetProjectAddAndParse([](const std::string& path) {
    cBrowserDocObject* doc = CurrentBrowserDocument();
    return doc && AddProjectFileAndParse(doc->SourceIndex(), path.c_str());
  });
  // The view kinds the window sets make (their descriptors register themselves).
  ClassFrameDescriptor();
  ProjectFrameDescriptor();
  // 1, 2
  m_caretBlink = GetCaretBlinkTime();
  OpenStartupLog(false);
  // 3
  ParseSwitches(g_browSwitchText);
  char env[1024];
  DWORD n = GetEnvironmentVariableA("PILVOOPT", env, sizeof env);
  // The call returns 0 for an unset variable and the needed size when the buffer is too small. A
  // value of 2000 characters gives 2001, which is not below 1024, so it is ignored as a whole and
  // not cut off. Being parsed second, its trace switch wins over the one in the entry text.
  if (n && n < sizeof env) ParseSwitches(env);
  QuillTrace("init: switches: %s, splash %d, trace %d, hotdump %d, files %u", m_hosted ? "hosted" : "standalone",
             m_splashWanted, m_traceMode, m_stackTraceKey, BrowserCommandLineFiles()->GetCount());
  // 4
  if (m_stackTraceKey && !g_browHook)
    g_browHook = SetWindowsHookExA(WH_KEYBOARD, BrowserStackTraceHook, nullptr, GetCurrentThreadId());
  // 5
  m_appObject = new cBrowserAppObject(m_hosted != 0);
  // 6
  m_modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  // This pointer and m_modal keep the reference they were fetched with, unlike the three below;
  // ExitInstance releases both before it deletes the application object.
  m_help = static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices));
  m_executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  m_keyStates = static_cast<iKeyStates*>(GetAppInterface(kIidKeyStates));
  m_macros = static_cast<iMacroManager*>(GetAppInterface(kIidMacroManager));
  // The cached ones are kept without a reference, as the application object owns them.
  if (m_executor) m_executor->Release();
  if (m_keyStates) m_keyStates->Release();
  if (m_macros) m_macros->Release();
  // 7
  if (m_macros && m_help) m_macros->SetHelpFile(m_help->GetHelpFile());
  // 8; 9 (the dialog colours) belongs to the dialog panes.
  bool look3d = g_browStatics->ctl3d.Register(BrowInstance(), false);
  g_browStatics->screen.Refresh();
  QuillTrace("init: 3-D look %s", !look3d ? "refused" : g_browStatics->ctl3d.IsRegistered() ? "registered" : "the system's own");
  // 10
  if (m_hosted) m_splashWanted = 0;
  if (m_splashWanted) CreateSplash();
  // 11
  iMessages* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  // 12
  if (m_traceMode == 2) OpenLogFile("con:");
  // 13
  for (cVerbSet* set = cVerbSet::First(); set && m_executor; set = set->Next()) m_executor->RegisterVerbSet(set);
  // 14
  m_keyNames = new cResBlock(100, BrowInstance());
  if (const void* names = m_keyNames->Lock()) {
    // The names are passed as a pointer into the resource block, which m_keyNames holds until
    // ExitInstance frees it.
    if (m_keyStates) m_keyStates->SetKeyNames(static_cast<const uint8_t*>(names), m_keyNames->GetSize());
  }
  // 15
  iEditorCore* core = static_cast<iEditorCore*>(GetAppInterface(kIidEditorCore));
  // Brackets both loads, settings and key bindings; the reference to the core is held until the
  // closing call has been made.
  if (core) core->BeginSettings();
  LoadSettings();
  LoadKeyBindings();
  if (core) core->EndSettings();
  if (core) core->Release();
  // 16
  CreateMainFrame();
  // 17
  QuillTrace("init: document object");
  m_docObject = new cBrowserDocObject;
  // The project manager's sources are parsed into the document's database.
  m_parser = new cDocumentParser(m_docObject->SourceIndex());
  // The parser works on the document's source index, so it must be unregistered and deleted before
  // the document, as ExitInstance does.
  m_parser->Register();
  // 18
  if (!m_hosted) {
    QuillTrace("init: launcher");
    CreateLauncher();
    if (m_executor) m_executor->ExecuteCommand(4271);
  }
  // 19
  if (m_splash) SetWindowPos(m_splash, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
  // 20
  if (m_macros) {
    m_macros->ReadFiles();
    if (!m_macros->IsReady()) m_macros->CompleteStartup();
  }
  // 21
  if (iAppEvents* events = static_cast<iAppEvents*>(GetAppInterface(kIidAppEvents))) {
    events->RaiseStart();
    events->Release();
  }
  // 22
  if (m_traceMode == 1 && messages) messages->ShowWindow();
  if (messages) messages->Release();
  // 23
  if (iEditorState* state = static_cast<iEditorState*>(GetAppInterface(kIidEditorState))) {
    if (m_help) m_help->SetEditorText(state->GetHelpText());
    state->Release();
  }
  // 24
  cDynArray* files = BrowserCommandLineFiles();
  if (files->GetCount()) {
    iBufferCommands* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
    for (uint32_t i = 0; i < files->GetCount(); ++i) {
      cFileSpec* spec = *static_cast<cFileSpec**>(files->GetAt(i));
      if (buffers) buffers->OpenFile(spec->GetPathPtr(), 0x767, -1, nullptr);
      // Deleted whether or not it could be opened. Setting the count to 0 afterwards drops the
      // dead pointers, which the destructor of sBrowStatics would otherwise delete a second time.
      delete spec;
    }
    files->SetCount(0);
    if (buffers) buffers->Release();
  }
  QuillTrace("init: done");
  return TRUE;
}

// Registers the option groups and histories first and reads them afterwards in a single Load, then
// lets the tool dialogs pick up their values. Without a writable directory no ini file is set and
// nothing is read; start-up carries on.
void cBrowserApp::LoadSettings() {
  if (m_keyStates) m_keyStates->RegisterOptions();
  if (iEditorCore* core = static_cast<iEditorCore*>(GetAppInterface(kIidEditorCore))) {
    core->RegisterOptions();
    core->Release();
  }
  // The editor-wide histories (text files, search patterns, replacement strings, compared files;
  // then those of find in files and of the projects) and the find, page and file-dialog settings.
  RegisterTextHistories(m_appObject->SysOptions());
  RegisterFindHistories(m_appObject->SysOptions());
  RegisterProjectHistories(m_appObject->SysOptions());
  eddlgs::RegisterToolOptions(m_appObject->SysOptions());
  cStdDirs* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId));
  char* writable = nullptr;
  if (dirs) dirs->GetWritableDirectory(&writable);
  if (writable && *writable) {
    cFilePath dir(writable);
    cStr ini(dir);
    // No separator is added here, so the directory's text has to end with one.
    ini += "quill.ini";
    m_appObject->SysOptions()->SetIniFile(ini);
    m_appObject->SysOptions()->Load(0, nullptr);
    eddlgs::ToolOptionsRead();
    QuillTrace("init: settings read from quill.ini");
  } else {
    QuillTrace("init: no settings directory");
  }
  // The directory string was allocated for the caller, so it is freed here, on the path without a
  // directory too.
  MemFree(writable);
  if (dirs) dirs->Release();
  QuillTrace("init: advise sinks refresh everything");
}

// Tries the current key file, or "default.key" when none is named, and is done if it loads.
// Otherwise it tells a damaged file from a missing one by looking in the key directory. For a
// missing "my.key" it reports that, then loads "default.key", and writes that file if it cannot be
// loaded either.
void cBrowserApp::LoadKeyBindings() {
  if (!m_keyStates) return;
  const char* current = m_keyStates->GetKeyFileName();
  cStr name(current ? current : "default.key");
  if (m_keyStates->LoadKeyFile(name)) return;
  cStdDirs* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId));
  CT_ASSERT(dirs, kBrowAppModule, 870, "No standard directories");
  cFilePath keyDir;
  if (dirs) {
    dirs->GetKeyDirectory(&keyDir);
    dirs->Release();
  }
  cFileSpec there(keyDir, name);
  // The file is there but did not load, so it counts as invalid. Returning now leaves it
  // untouched; the steps below could overwrite it.
  if (there.Exists()) {
    DoMessageBox("Invalid default key binding file", MB_TASKMODAL | MB_ICONEXCLAMATION, 0);
    return;
  }
  cStr text;
  text.Format("Unable to find %s.", static_cast<const char*>(name));
  DoMessageBox(text, MB_TASKMODAL | MB_ICONEXCLAMATION, 0);
  // When the missing file is "default.key" itself, loading it again would fail the same way, so it
  // is written straight away.
  if (_stricmp(name, "default.key") != 0) {
    if (!m_keyStates->LoadKeyFile("default.key")) m_keyStates->SaveKeyFile("default.key");
  } else {
    m_keyStates->SaveKeyFile(m_keyStates->GetKeyFileName());
  }
}

void cBrowserApp::CreateSplash() {
  // Taken before the window is made; OnIdle measures the splash's age from here.
  m_splashTime = GetTickCount();
  auto* splash = new cSplashWindow(&m_splash);
  if (!splash->CreateSplash()) {
    // Without a window the object has nothing that would delete it, so it is deleted here; if a
    // window handle exists, the object is left alone.
    if (!splash->m_hWnd) delete splash;
    return;
  }
  SetWindowPos(m_splash, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(m_splash);
  QuillTrace("splash shown");
}

void cBrowserApp::ShowAbout() {
  if (m_about) return;
  m_aboutDeadline = GetTickCount() + 1000;
  auto* about = new cSplashWindow(&m_about);
  if (!about->CreateSplash()) {
    if (!about->m_hWnd) delete about;
    return;
  }
  ShowWindow(m_about, SW_SHOW);
  UpdateWindow(m_about);
  QuillTrace("about box shown");
  PlaySound("pilvo.wav", 1);
}

// May be called repeatedly, since a null m_splash ends it at once: idle time, a key or click, and
// shut-down all come here. The main frame is repainted immediately because the splash may have
// covered it; at shut-down m_mainFrame is already null, so no repaint happens.
void cBrowserApp::DestroySplash() {
  if (!m_splash) return;
  DestroyWindow(m_splash);
  m_splash = nullptr;
  QuillTrace("splash gone");
  if (m_mainFrame) {
    InvalidateRect(m_mainFrame, nullptr, TRUE);
    UpdateWindow(m_mainFrame);
  }
}

// On failure m_mainFrame stays null and start-up continues; the launcher then gets no parent and
// message boxes have no owner. The editor core is told about the window only after the handle has
// been stored.
void cBrowserApp::CreateMainFrame() {
  auto* frame = new cBrowserMainFrame;
  if (!frame->CreateMain("Browser/Editor")) {
    delete frame;
    AssertionFailed("Can't create the main frame", "browmfrm", 230);
    return;
  }
  m_mainFrame = frame->m_hWnd;
  m_mainFrameObject = frame;
  QuillTrace("init: main frame %s", m_hosted ? "(invisible)" : "shown");
  frame->ActivateFrame();
  if (iEditorCore* core = static_cast<iEditorCore*>(GetAppInterface(kIidEditorCore))) {
    core->MainWindowCreated();
    core->Release();
  }
}

void cBrowserApp::CreateLauncher() {
  auto* launcher = new cLauncher;
  if (!launcher->CreateLauncher(CWnd::FromHandle(m_mainFrame))) {
    // A frame whose window never came to be is the caller's to delete.
    if (!launcher->m_hWnd) delete launcher;
    AssertionFailed("Can't create the launcher", "browmfrm", 240);
    return;
  }
  m_launcher = launcher->m_hWnd;
}

void cBrowserApp::PlaySound(const char* name, int flags) {
  if (m_sound.play) m_sound.play(name, flags);
}

// The first pass asks for another one by returning TRUE. Later passes do so only while the splash
// is up, which keeps the idle calls coming so that its time limit is noticed without a timer.
BOOL cBrowserApp::OnIdle(long count) {
  BOOL busy = FALSE;
  if (m_splash) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x1400 it
    // gives 0x1500, that is 5376 ms, and the splash goes.
    if (GetTickCount() - m_splashTime > kBrowSplashMs)
      DestroySplash();
    else
      busy = TRUE;
  }
  if (count == 0) return TRUE;
  // The class library's idle work (temporary objects) has nothing to do in this library.
  return busy;
}

namespace {

// The class library's pre-translation: each library window from the message's window up to the
// stop window (through parents and owners) may take the message.
BOOL BrowWalkPreTranslate(HWND stop, MSG* msg) {
  // A thread message has no window, so the loop does not run and the result is FALSE. Windows
  // without a library object are passed over, but the walk goes on to their parents.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h))
      if (w->PreTranslateMessage(msg)) return TRUE;
    // Tested after the window had its turn, so the stop window itself may still take the message.
    // With a null stop the walk runs to the topmost window.
    if (h == stop) break;
  }
  return FALSE;
}

}  // namespace

// TRUE means the message is used up and must not be dispatched. The steps run from the most
// specific to the most general: thread messages, splash, mouse clicks, a deferred verb, key
// bindings, the context-menu key, help, and last the windows themselves.
BOOL cBrowserApp::PreTranslateMessage(MSG* msg) {
  // 1
  if (msg->message == BrowserStackTraceMessage() && msg->hwnd == nullptr && g_browHookPosted > 0) {
    // One count is used up for each message, so a message with the same number that the hook did
    // not post is not acted on. This step does not return; the message goes on through the later
    // ones.
    --g_browHookPosted;
    WriteStackTrace("User stack trace");
    QuillTrace("stack trace written");
  }
  if (msg->message == MessageManagerPostedMessage() && msg->hwnd == nullptr) {
    if (cMessageManager* messages = static_cast<cMessageManager*>(static_cast<iMessages*>(GetAppInterface(kIidMessages)))) {
      messages->TakePostedLogLines();
      messages->Release();
    }
    // Taken even if the message manager could not be had, because a message without a window has
    // nowhere else to go.
    return TRUE;
  }
  // 2
  if (m_splash) {
    switch (msg->message) {
      case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
        // The key or click only removes the splash here; it is not swallowed and still reaches its
        // target through the steps below.
        DestroySplash();
        PlaySound(nullptr, 1);
        break;
      default: break;
    }
  }
  // 3
  if ((msg->message >= 0x201 && msg->message <= 0x209) || (msg->message >= 0xA1 && msg->message <= 0xA9)) {
    // The ranges hold the presses, releases and double clicks of the three buttons, in the client
    // area and on the window frame. Mouse moves, 0x200 and 0xA0, lie just below them and do not
    // count as clicks.
    if (m_keyStates) m_keyStates->OnMouseClick();
  }
  // 4
  if (m_executor && m_executor->RunDeferredVerb()) return BrowWalkPreTranslate(m_mainFrame, msg);
  // 5
  BOOL modal = m_modal ? m_modal->IsModal() : FALSE;
  // While a modal state is on, key bindings are skipped so that the dialog gets its keys. A
  // deferred verb that has just run also bypasses this step, because the branch above returns
  // first.
  if (!modal && m_keyStates && m_keyStates->TranslateKey(msg)) return TRUE;
  // A text window's context-menu key (Shift+F10) belongs to the window: its release asks the
  // window for its context menu, so the host's accelerators must not make it a menu command.
  if (!modal && EditPV::TakesContextMenuKey(*msg)) {
    // Dispatched here and reported as taken, so the caller does not deliver it a second time.
    DispatchMessageA(msg);
    return TRUE;
  }
  // 6
  if (m_help && m_help->FilterMessage(msg, modal)) return TRUE;
  // 7: each library window from the message's window up to the main frame may take it (the
  // dialog panes take their keys there).
  return BrowWalkPreTranslate(m_mainFrame, msg);
}

// Macro commands are handled here and everything else goes to the executor; without an executor
// the command counts as unhandled.
BOOL cBrowserApp::OnCmdMsg(UINT id, int code, void* extra, sCmdHandlerInfo* handlerInfo) {
  if (id >= kBrowMacroFirst && id <= kBrowMacroLast && code == 0) {
    // This is only a query whether a handler exists. It gets TRUE for each id in the macro range,
    // whether or not a macro is assigned, and nothing is run.
    if (handlerInfo && handlerInfo->target == nullptr) return TRUE;
    if (m_macros) {
      const char* macro = m_macros->FindCommand(id);
      CT_ASSERT(macro, kBrowAppModule, 1015, "Macro command not found");
      if (macro && m_executor) m_executor->ExecuteMacro(macro);
    }
    return TRUE;
  }
  return m_executor ? m_executor->OnCmdMsg(id, code, extra, handlerInfo) : FALSE;
}

LRESULT cBrowserApp::OnRecordingDone() {
  FinishRecording();
  return 0;
}

// Shows the box owned by the main frame, with the help context switched for as long as it is open.
// A help id of 100 gives context 0x30064; an id of 0 keeps the current context.
int cBrowserApp::DoMessageBox(const char* prompt, UINT type, UINT helpId) {
  uint32_t savedContext = m_helpContext;
  if (helpId) m_helpContext = 0x30000 + helpId;
  // An icon is added only if the caller chose none: MB_YESNO, 4, becomes 0x24 with the question
  // mark. Other button sets, such as abort/retry/ignore, stay without one.
  if ((type & 0xF0) == 0) {
    switch (type & 0x0F) {
      case MB_OK: case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
      case MB_YESNOCANCEL: case MB_YESNO: type |= MB_ICONQUESTION; break;
      default: break;
    }
  }
  HWND owner = m_mainFrame;
  // Must be paired with EndModal after the box closes: PreTranslateMessage asks this state before
  // it translates keys, and a missing end would leave key bindings off.
  if (m_modal) m_modal->BeginModal();
  int result = MessageBoxA(owner, prompt, AppName(), type | MB_SETFOREGROUND);
  if (m_modal) m_modal->EndModal();
  m_helpContext = savedContext;
  return result;
}

// Takes things down so that each part goes before what it depends on: parser before document,
// settings saved while the application object still holds the options, source windows before the
// editor core, and the application object last. Most pointers are tested first, as start-up may
// have left some of them null.
int cBrowserApp::ExitInstance() {
  QuillTrace("exit: start");
  SetPopupFrameFactory(nullptr);
  SetProjectHoldsFile(nullptr);
  SetProjectAddAndParse(nullptr);
  // 1
  if (m_caretBlink) SetCaretBlinkTime(m_caretBlink);
  // 2
  if (m_macros) m_macros->Shutdown();
  // 3
  if (m_help) m_help->Release();
  if (m_modal) m_modal->Release();
  m_help = nullptr;
  m_modal = nullptr;
  // 4
  if (m_parser) m_parser->Unregister();
  delete m_parser;
  m_parser = nullptr;
  // The document's Release never deletes it, so this delete is what ends its life.
  delete m_docObject;
  m_docObject = nullptr;
  QuillTrace("exit: document object deleted");
  // 5
  if (iAppEvents* events = static_cast<iAppEvents*>(GetAppInterface(kIidAppEvents))) {
    // Raised after the document is gone and m_docObject cleared, but before the settings are saved
    // and the windows destroyed.
    events->RaiseExit();
    events->Release();
  }
  // 6
  if (m_appObject) {
    eddlgs::ToolOptionsWriting();
    // The buffer commands keep the text-file history in a list of their own.
    EditorHistory(kHistoryTextFiles).Assign(edbufcmd::FileHistory());
    // The tool options and the text-file history have to be brought up to date first, as above, or
    // older values would be written.
    m_appObject->SysOptions()->Save(nullptr);
    QuillTrace("exit: settings written");
  }
  // 7
  // The main frame may be gone already (closed by the user or by ExitApp).
  if (m_mainFrame && IsWindow(m_mainFrame)) DestroyWindow(m_mainFrame);
  m_mainFrame = nullptr;
  m_mainFrameObject = nullptr;
  m_launcher = nullptr;
  if (m_about && IsWindow(m_about)) DestroyWindow(m_about);
  m_about = nullptr;
  DestroySplash();
  // The source windows go before the editor's buffers.
  EditPV::CloseAll();
  // 8
  if (iEditorCore* core = static_cast<iEditorCore*>(GetAppInterface(kIidEditorCore))) {
    core->Shutdown();
    core->Release();
  }
  // 9
  if (m_keyNames) {
    m_keyNames->Free();
    delete m_keyNames;
    m_keyNames = nullptr;
  }
  // 10
  m_executor = nullptr;
  m_keyStates = nullptr;
  m_macros = nullptr;
  // The three pointers cleared above hold no reference, so they are simply dropped before the
  // object that owns their targets is deleted.
  delete m_appObject;
  m_appObject = nullptr;
  SetAppObject(nullptr);
  // The hook procedure lives in this module, so it must be removed before the module is unloaded,
  // or the next key would call code that is gone.
  if (g_browHook) UnhookWindowsHookEx(g_browHook);
  g_browHook = nullptr;
  QuillTrace("exit: done");
  return 0;
}
