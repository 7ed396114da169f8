// The application-level verbs and their handler table (see brappcom.h).
#include "brappcom.h"

#include <windows.h>

#include <string>

#include "apphost.h"
#include "args.h"
#include "brdocobj.h"
#include "browapp.h"
#include "dbgutil.h"
#include "editorcore_ifaces.h"
#include "ebwrec.h"
#include "errorman.h"
#include "macroman.h"
#include "optdlg.h"
#include "projcmds.h"
#include "verbexec.h"
#include "plugview.h"
#include "quillids.h"
#include "edgrepview.h"
#include "edprint.h"
#include "str.h"
#include "winman.h"

namespace {

constexpr size_t kAppComMaxText = 0x7FFFFBFF;

template <class T>
T* AppComInterface(uint16_t id) {
  return static_cast<T*>(GetAppInterface(id));
}

HWND AppComMainWindow() {
  cBrowserApp* app = TheBrowserApp();
  if (HWND main = app ? app->MainWindow() : nullptr) return main;
  // Without the application (tests of the verbs) the window manager names it.
  auto* windows = AppComInterface<iPlugInWindows>(kIidPlugInWindowsId);
  HWND main = windows ? windows->GetMainWindow() : nullptr;
  if (windows) windows->Release();
  return main;
}

constexpr char kAppComSource[] = "brappcom";

uint32_t AppComModeWord() {
  auto* host = static_cast<cModeHostServices*>(AppComInterface<iHostServices>(kIidHostServices));
  if (!host) return 0;
  const uint32_t mode = host->GetMode();
  host->Release();
  return mode;
}

void AppComEnabledUnlessBusy(void*, cVerbRequest* request) { request->result = AppComModeWord() ? 1 : 2; }
void AppComEnabledUnlessMode2(void*, cVerbRequest* request) { request->result = AppComModeWord() == 2 ? 1 : 2; }
void AppComAlwaysEnabled(void*, cVerbRequest* request) { request->result = 2; }
// Enabled while work runs that the interrupt stops: a build (the main program's) or a parse. A
// global search has the Stop button of its own progress window.
void AppComEnabledWhileStoppable(void*, cVerbRequest* request) {
  request->result = AppComModeWord() & (kModeParsing | kModeBuilding) ? 2 : 1;
}

void AppComMessage(const char* text) {
  if (cBrowserApp* app = TheBrowserApp())
    app->DoMessageBox(text, MB_OK, 0);
  else
    MessageBoxA(nullptr, text, "Browser", MB_OK | MB_ICONEXCLAMATION);
}

void AppComClearMessages() {
  if (auto* m = AppComInterface<iMessages>(kIidMessages)) {
    m->Clear();
    m->Release();
  }
}

// Asks the user for a file to open; false when cancelled.
bool AppComAskFile(const char* filter, const char* initial, cStr* out) {
  char chosen[MAX_PATH] = "";
  if (initial) lstrcpynA(chosen, initial, sizeof chosen);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = AppComMainWindow();
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = chosen;
  ofn.nMaxFile = sizeof chosen;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameA(&ofn) || !*chosen) return false;
  *out = chosen;
  return true;
}

// NewText (101): a new untitled text view.
void AppComNewText(void*, cVerbRequest*) {
  auto* set = AppComInterface<iWindowSet>(kIidAppWindowSet);
  if (!set) return;
  cShowSourceMsg msg;
  msg.createNew = 1;
  set->ShowSource(&msg);
  set->Release();
}

// OpenText (102): a text file through the buffer commands; the buffer commands ask for it (their
// open dialog) when the call names none, and the chosen file goes in the request's list so that a
// macro replays it without asking.
void AppComOpenText(void*, cVerbRequest* request) {
  auto* buffers = AppComInterface<iBufferCommands>(kIidBufferCommands);
  if (!buffers) return;
  if (!request->args) {
    request->args = new cArgs;
    // An empty path: the open asks (flag 0x10) and hands back the path it opened.
    auto* opening = dynamic_cast<iBufferOpening*>(buffers);
    iDllAllocator* alloc = GetAllocator();
    char* path = alloc ? static_cast<char*>(alloc->Alloc(1)) : nullptr;
    if (path) *path = 0;
    const int32_t opened = opening && path ? opening->OpenAndShow(&path, 0x7F7, -1, nullptr)
                                           : buffers->OpenFile("", 0x7F7, -1, nullptr);
    if (opened == kQuillOk)
      request->args->AddString(path ? path : "");
    else
      request->result = 1;
    if (path) alloc->Free(path);
  } else {
    if (request->args->GetCount() != 1) AssertionFailed("OpenText takes one argument", kAppComSource, 210);
    cStr path;
    if (!request->args->GetString(0, path)) AssertionFailed("OpenText's argument is not a string", kAppComSource, 212);
    buffers->OpenFile(path.GetText(), 0x767, -1, nullptr);
  }
  buffers->Release();
}

// NewProject (103): closes the current project.
void AppComNewProject(void*, cVerbRequest*) {
  AppComClearMessages();
  iUnknown* found = nullptr;
  if (AppGetProjectCommands(&found) == kQuillOk && found) {
    auto* project = static_cast<iProjectCommands*>(found);
    if (project->CloseProject() != 0) AppComMessage("Error closing project");
    project->Release();
  }
  if (auto* events = AppComInterface<iAppEvents>(kIidAppEvents)) {
    events->RaiseNewProject();
    events->Release();
  }
}

// OpenProject (104): a browser database file, asked for when the call names none.
void AppComOpenProject(void*, cVerbRequest* request) {
  cStr path;
  if (!request->args) {
    request->args = new cArgs;
    if (!AppComAskFile("Browser Database (*.bro)\0*.bro\0All Files (*.*)\0*.*\0", "untitled.bro", &path)) {
      request->result = 1;
      return;
    }
    AppComClearMessages();
    request->args->AddString(path.GetText());
  } else {
    if (request->args->GetCount() != 1) AssertionFailed("OpenProject takes one argument", kAppComSource, 281);
    if (!request->args->GetString(0, path)) AssertionFailed("OpenProject's argument is not a string", kAppComSource, 283);
    AppComClearMessages();
  }
  auto* commands = AppComInterface<iAppCommands>(kIidAppCommands);
  const int32_t opened = commands ? commands->OpenDatabase(path.GetText()) : kQuillNotAvailable;
  if (commands) commands->Release();
  if (opened != 0) {
    AppComMessage("Project open failed");
    request->result = 1;
  }
}

// OpenError (105): the error view, shown and activated.
void AppComOpenError(void*, cVerbRequest*) {
  auto* set = AppComInterface<iWindowSet>(kIidAppWindowSet);
  if (!set) return;
  cShowViewMsg msg;
  msg.kind = kViewErrors;
  msg.mode = 0;
  set->ShowView(&msg);
  set->Release();
}

// RecorderToggle (107): starts or stops the recording; never reports success.
void AppComRecorderToggle(void*, cVerbRequest* request) {
  request->result = 1;
  if (!TheMacroRecorder()) return;
  ToggleRecording(AppComMainWindow());
}

void AppComRecorderToggleState(void*, cVerbRequest* request) {
  cMacroRecorder* recorder = TheMacroRecorder();
  if (!recorder) {
    request->result = 1;
    return;
  }
  request->text = recorder->GetMode() == kRecorderRecording ? "Stop &Recording" : "&Record Macro";
  request->result = 2;
}

// PlayDefault (109).
void AppComPlayDefault(void*, cVerbRequest*) { PlayDefaultMacro(); }
void AppComPlayDefaultState(void*, cVerbRequest* request) { request->result = CanPlayDefaultMacro() ? 2 : 1; }

// Spellsmith (110): the macro organizer, opened or brought forward.
void AppComSpellsmith(void*, cVerbRequest* request) {
  cMacroManager* macros = TheMacroManager();
  if (!macros) {
    request->result = 1;
    return;
  }
  macros->OpenOrganizer(0);
}
void AppComSpellsmithState(void*, cVerbRequest* request) { request->result = TheMacroManager() ? 2 : 1; }

// The options sheet on a page (0: the page last shown), in no view's scope.
template <int kPage>
void AppComOptions(void*, cVerbRequest* request) {
  if (RunOptionsSheet(kPage, 0, nullptr) == IDCANCEL) request->result = 1;
}

// CancelBackground (146).
void AppComCancelBackground(void*, cVerbRequest*) {
  auto* host = static_cast<cModeHostServices*>(AppComInterface<iHostServices>(kIidHostServices));
  if (!host) return;
  host->Interrupt();
  host->Release();
}

// PrintSetup (106): the printer set-up dialog over the main window; the printer chosen there is
// the one the editor prints on.
void AppComPrintSetup(void*, cVerbRequest*) { edprint::RunPrintSetup(AppComMainWindow()); }

// AppAbout (111): the about box, once.
void AppComAbout(void*, cVerbRequest*) {
  if (cBrowserApp* app = TheBrowserApp()) app->ShowAbout();
}

// CopyErrors (123): every row of the messages as text lines on the clipboard.
void AppComCopyErrors(void*, cVerbRequest*) {
  auto* messages = AppComInterface<iMessages>(kIidMessages);
  if (!messages) return;
  std::string text;
  const uint32_t count = messages->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    cStr row;
    messages->FormatEntry(i, &row);
    const size_t length = std::strlen(row.GetText());
    if (text.size() + length > kAppComMaxText) break;
    text += row.GetText();
    text += "\r\n";
  }
  messages->Release();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) return;
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
  }
  if (!OpenClipboard(AppComMainWindow())) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  // A clipboard that refuses the block leaves it with us.
  if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  CloseClipboard();
}

// ClearErrors (124) and the walks of the error list (142 to 145).
void AppComClearErrors(void*, cVerbRequest*) {
  if (auto* m = AppComInterface<iMessages>(kIidMessages)) {
    m->Clear();
    m->Release();
  }
}
template <int32_t (iMessages::*Walk)()>
void AppComWalkErrors(void*, cVerbRequest*) {
  if (auto* m = AppComInterface<iMessages>(kIidMessages)) {
    (m->*Walk)();
    m->Release();
  }
}

// FocusView (126) and FocusPane (127) take their number and do nothing.
void AppComNothing(void*, cVerbRequest*) {}

// ExitApp (141): unless an advised sink objects to the exit, the main window is asked to close.
void AppComExitApp(void*, cVerbRequest*) {
  auto* holder = AppComInterface<iAppAdviseHolder>(kIidAppAdviseHolderId);
  const int32_t objects = holder ? holder->Query() : 0;
  if (holder) holder->Release();
  if (objects) return;
  if (HWND main = AppComMainWindow()) PostMessageA(main, WM_CLOSE, 0, 0);
}

// CloseWindow (147): the close command to the frame around the focus.
void AppComCloseWindow(void*, cVerbRequest*) {
  HWND w = GetFocus();
  while (w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD)) {
    HWND parent = GetParent(w);
    if (!parent || parent == GetDesktopWindow()) break;
    w = parent;
  }
  if (w) SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Enabled when the focus lies in a window that the main frame (the window manager's) owns or holds.
void AppComCloseWindowState(void*, cVerbRequest* request) {
  HWND w = GetFocus();
  HWND top = nullptr;
  if (w && GetParent(w)) {
    top = w;
    for (HWND up = GetParent(top); up && up != GetDesktopWindow(); up = GetParent(top)) top = up;
  }
  auto* windows = AppComInterface<iPlugInWindows>(kIidPlugInWindowsId);
  HWND main = windows ? windows->GetMainWindow() : nullptr;
  if (windows) windows->Release();
  request->result = top && top == main ? 2 : 1;
}

// ListWindows (148): the window manager's list; one it cannot show makes the verb not carried out.
void AppComListWindows(void*, cVerbRequest* request) {
  auto* windows = AppComInterface<iPlugInWindows>(kIidPlugInWindowsId);
  if (!windows) return;
  if (windows->ShowWindowList()) request->result = 1;
  windows->Release();
}

// LaunchHookwright (149): the class-wizard launcher starts the class wizard, or brings it up.
void AppComLaunchHookwright(void*, cVerbRequest*) {
  auto* wizard = AppComInterface<iClassWizard>(kIidClassWizard);
  if (!wizard) return;
  wizard->Start(1);
  wizard->Release();
}

// GlobalSearch (112): refused while a global search runs (host busy bit 2); otherwise the
// application's window set makes the search view (kind 11) without showing it and the view is
// given the command's arguments: with its 23 arguments it searches at once; without them the
// dialog asks, and the arguments of the search that ran are attached for the recorder.
void AppComGlobalSearch(void*, cVerbRequest* request) {
  if (auto* host = AppComInterface<iHostServices>(kIidHostServices)) {
    const bool busy = (host->GetMode() & cGlobalSearch::kBusySearching) != 0;
    host->Release();
    if (busy) {
      request->result = 1;
      return;
    }
  }
  auto* set = AppComInterface<iWindowSet>(kIidAppWindowSet);
  if (!set) {
    request->result = 1;
    return;
  }
  cShowViewMsg show;
  show.kind = kViewSearch;
  show.mode = 2;
  set->ShowView(&show);
  set->Release();
  if (!show.answer) {
    request->result = 1;
    return;
  }
  cGlobalSearchMsg msg;
  if (request->args && request->args->GetCount() > 0) {
    msg.args = request->args;
  } else {
    if (!request->args) request->args = new cArgs;
    msg.recorded = request->args;
  }
  show.answer->HandleMessage(&msg);
  if (!msg.handled) request->result = 1;
}

const sVerbHandler kAppComHandlers[] = {
    {101, AppComNewText, AppComEnabledUnlessMode2},
    {102, AppComOpenText, AppComEnabledUnlessMode2},
    {103, AppComNewProject, AppComEnabledUnlessBusy},
    {104, AppComOpenProject, AppComEnabledUnlessBusy},
    {105, AppComOpenError, nullptr},
    {106, AppComPrintSetup, nullptr},
    {107, AppComRecorderToggle, AppComRecorderToggleState},
    {109, AppComPlayDefault, AppComPlayDefaultState},
    {110, AppComSpellsmith, AppComSpellsmithState},
    {111, AppComAbout, nullptr},
    {112, AppComGlobalSearch, nullptr},
    {113, AppComOptions<0>, nullptr},
    {114, AppComOptions<103>, nullptr},
    {115, AppComOptions<105>, nullptr},
    {116, AppComOptions<104>, nullptr},
    {117, AppComOptions<106>, nullptr},
    {118, AppComOptions<109>, nullptr},
    {119, AppComOptions<102>, nullptr},
    {120, AppComOptions<107>, nullptr},
    {121, AppComOptions<108>, nullptr},
    {122, AppComOptions<110>, nullptr},
    {125, AppComOptions<111>, nullptr},
    {123, AppComCopyErrors, nullptr},
    {124, AppComClearErrors, nullptr},
    {126, AppComNothing, nullptr},
    {127, AppComNothing, nullptr},
    {141, AppComExitApp, AppComEnabledUnlessBusy},
    {146, AppComCancelBackground, AppComEnabledWhileStoppable},
    {147, AppComCloseWindow, AppComCloseWindowState},
    {142, AppComWalkErrors<&iMessages::NextMessage>, nullptr},
    {143, AppComWalkErrors<&iMessages::PreviousMessage>, nullptr},
    {144, AppComWalkErrors<&iMessages::ShowCurrentMessage>, nullptr},
    {145, AppComWalkErrors<&iMessages::FirstMessage>, nullptr},
    {148, AppComListWindows, AppComAlwaysEnabled},
    {149, AppComLaunchHookwright, AppComAlwaysEnabled},
    {0, nullptr, nullptr},
};

}  // namespace

const sVerbHandler* AppVerbHandlers() { return kAppComHandlers; }
