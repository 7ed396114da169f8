// The main program's start-up, main window, main control loop and command dispatch: the state
// these modules share and their entry points.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "atrium/hostrec.h"
#include "liaison.h"
#include "menustate.h"

namespace atrium {

// ---- Start-up (startup.cpp) ----
namespace Startup {
int Main(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
void LoadCompilerIni();
void ReadSettingsFile(const char* directory, const char* fileName);
// A new heap text of directory + '\' + name (see the .cpp); null when memory runs out.
char* JoinPath(const char* directory, const char* name);
int ReadEnvironmentSection(const char* path);
std::string ExpandEnvVars(const std::string& text, bool nested);
void Run();
void InitModules();
void InitBaseModules();
bool IsWindows95Family();
bool FileExists(const char* name);

extern HINSTANCE instance;
extern HINSTANCE previousInstance;
extern const char* commandLine;
}  // namespace Startup

// ---- The module initialisation chain (modules.cpp) ----
namespace Chain {
struct Row {
  const char* name;
  void (*init)();
};
// The two chain tables in their order.
const std::vector<Row>& MainRows();
const std::vector<Row>& BaseRows();
// Makes every module pending again (tests run the chain more than once in one process).
void ResetForTests();
}  // namespace Chain

// ---- Host records (hostlink.cpp) ----
namespace HostLink {
void InitProjectManager();
void ClearModeFlags();
// The main window's caption from the shell's state (forced, or after a status field was painted).
bool RebuildCaptionNow(bool force);
// The debugger's state text ("run", "break", ...) shown after " <debugging>".
void SetStateText(const char* text);
// The project window's file list drawn again, while a program is debugged: its module rows show
// the debugger's markers (breakpoints, stepping), which change with the views.
void RedrawProjectModules();
void InitEditorBridge();
void RegisterWithBridge();
void StartServices();
void ModuleInit();
extern PROJECTHOSTINFO projectHostInfo;
extern sHostRecord hostRecord;
extern sIDEServices ideServices;
extern PlugInRegistration plugInRegistration;
}  // namespace HostLink

// ---- Fatal errors and recovery (mainloop.cpp) ----
// Thrown by the fatal-error routine when the user chose "Continue": the main control loop catches
// it at its recovery point. Window procedures stop it at their boundary (the layer's frames are
// not unwound) and the message loop raises it again after the dispatch returned.
struct FatalRecovery {};
namespace Fatal {
// Reports the text (before the main window exists: a message box "Error" and the process ends;
// afterwards the "Assertion" dialog, whose Continue returns to the loop and Abort ends).
void Error(int code, const char* text);
// How the process ends (ExitProcess by default; tests put a recorder here).
extern void (*endProcess)(UINT code);
// Set by a window procedure that stopped a FatalRecovery; the message loop raises it again.
extern bool recoveryPending;
}  // namespace Fatal

// ---- Main control loop (mainloop.cpp) ----
namespace MainLoop {
void ModuleInit();
void Run();
void RunMessageLoop(bool editing);
bool GetAndDispatch();
BOOL ModalFilter(MSG* msg);
bool FilterAltF4(const MSG& msg);
bool FilterHelpMode(const MSG& msg);
int HelpKey(const MSG& msg);
bool TargetReady();
}  // namespace MainLoop

// ---- Main window (mainwnd.cpp) and commands (commands.cpp) ----
namespace MainWnd {
void Init();
void Create();
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT OnWmCommand(HWND hwnd, WPARAM wp, LPARAM lp);
void OnCommand(HWND hwnd, UINT id, UINT code);
// The exit commands' questions (and the settings they write): true when every one agreed.
bool ExitCommand(HWND hwnd, UINT id);
// Set while the questions of an exit the user agreed to stand answered, so that the close that
// ends that exit does not ask them again.
extern bool exitAgreed;
// Set while the environment stands shut down (ExitIDE ran) for a shutdown of the session, so that
// the close the shutdown posts does not shut it down a second time.
extern bool environmentExited;
void RunCommand(UINT id);
// The variables behind the checked commands 714, 715, 711 (the views' class display, alternate
// class display and the flip-screen setting, kept with the option block) and 723, 722 (the
// debugger's load-symbols-when-editing and debug-start-up settings).
MenuState::CheckVars OptionChecks();
void LeaveMessageLoop();
void SetRunTimer();
void PumpMessages();
void WriteSettings(bool withWorkspaces);
bool QueryClose();
// True for the main window and the windows below it.
bool IsOwnWindow(HWND window);
extern const char kClassName[];
}  // namespace MainWnd

// ---- Debug session start and end (debugnotify.cpp) ----
namespace ViewWin {
// Debugging mode set (cleared): the editor and the project window are told (1 start, 4 a Java
// program's start, 2 end), the main menu follows the mode and the caption is rewritten; at the end
// the symbol reader forgets the module it made current last.
void NotifyDebugStart(bool java = false);
void NotifyDebugEnd();
}  // namespace ViewWin

// The messages of the shell's own private family.
enum : UINT {
  kMsgShowExecLine = 0x83A,  // wParam: the execution position's source line
  kMsgShowStopPos = 0x83B,   // wParam: the stop position's source line, or 0 without one
  kMsgActivateKind = 0x840,
  kMsgRedrawKinds = 0x845,
  kMsgAddError = 0x846,
  kMsgJavaTipRequest = 0x847,
  kMsgJavaTipContinue = 0x848,
  kMsgShowTip = 0x849,
  kMsgGiveBackActivation = 0x2043,
  kMsgJavaExpression = 0x702,
  kMsgJavaThreadsChanged = 0x704,
  kMsgForwardMenuKey = 0x4321,
};

// The pointer-carrying private messages come only from this program's own threads: the sender
// registers the pointer (or handle) it passes, and the main window takes only values registered
// for that message, so a value posted by any other program is refused.
namespace OwnMail {
void Register(UINT msg, uintptr_t value);
// True when the value was registered for the message; the registration is used up.
bool Take(UINT msg, uintptr_t value);
// Posts (or sends) a pointer message after registering its pointer.
BOOL Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
}  // namespace OwnMail

// The shell's state, shared by the modules above (one byte each unless noted).
struct ShellState {
  // Control state of the main control loop.
  BYTE debugMode = 0, programLoaded = 0, programStarted = 0;
  BYTE controlRequest = 1;  // 0 end, 1 go on, 3 one more editing loop, 9/18 the session's own
  BYTE runState = 1;  // 6: the debugged program ended
  BYTE projectChanged = 0, loopEditing = 0, leaveLoop = 0, firstDisplay = 0, menusToRefresh = 0;
  BYTE javaSession = 0;
  // Flags of the main window.
  BYTE startingUp = 0, beingCreated = 0, closing = 0, appActive = 0, debugMenuStateToSet = 0;
  // Shell flags of the wider program.
  BYTE debugActive = 0, commandMode = 0, running = 0, dialogUp = 0, shuttingDown = 0, projectOpen = 0;
  BYTE projectOpenSaved = 0, helpMode = 0, showLogo = 1, javaThreadsChanged = 0;
  BYTE shellState[4] = {0, 0, 0, 0};
  WORD layoutHeight = 16, tabWidth = 8, javaState = 0;
  // Command module.
  UINT deferredUntilStopped = 0, deferredUntilStarted = 0;
  BYTE startInProgress = 0, animating = 0, animationStopped = 0;
  BYTE javaRunWaited = 0;
  // Windows and menus.
  HWND windowTable[26] = {};  // entry 0 the main window, 1-25 the heads of the per-kind lists
  HWND kindTables[2][25] = {};
  HWND reactivate = nullptr;
  HWND logoWindow = nullptr;
  HACCEL mainAccel = nullptr, currentAccel = nullptr;
  HMENU menu = nullptr, subMenus[8] = {}, workspaceMenu = nullptr;
  char caption[20] = "";
  UINT findTextMessage = 0, findMessage = 0;
  short x = 0, y = 0, width = 0, height = 0;
  DWORD menuHelpContext = 0;  // the help context of the menu item last selected
  void* currentViewRec = nullptr;
  DWORD colorTable[22] = {};
  DWORD startWord = 0;
  ViewFontEntry viewFonts[kViewFontCount] = {};
  // Recovery: true once the loop came back to the recovery point.
  bool recovered = false;
};
extern ShellState g;

// A debug trace of the shell (OutputDebugStringA), one line per call.
void Trace(const char* fmt, ...);

// The product edition answers of the edition library, bound by number.
namespace Edition {
HMODULE Module();
const char* ProductCaption();
bool IsJava();
bool IsCpp();
bool IsLimited();
}  // namespace Edition

}  // namespace atrium
