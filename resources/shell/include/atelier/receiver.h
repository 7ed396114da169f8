// The shell's receiver of the environment's commands: fifteen codes carried by WM_COPYDATA to the
// main window, each with at most one text. Settings (include path, defines, target platform) are
// kept for the next opening command only; opening commands and the flush are carried out later
// from the main window's queue (message 0x2749, one argument slot); the flush state tells the
// environment when the save has run.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace atelier {

constexpr UINT WM_DEFERRED_COMMAND = 0x2749;

// The command codes, by their place in the environment's table.
enum ShellCommand : int {
  kCmdSetIncludePath = 0,
  kCmdSetDefines = 1,
  kCmdSet32Bit = 2,
  kCmdOpenFile = 3,
  kCmdOpenFileDialog = 4,
  kCmdOpenResource = 5,
  kCmdNewResource = 6,
  kCmdEditResource = 7,
  kCmdSettings = 8,
  kCmdAppExit = 9,
  kCmdMinimize = 10,
  kCmdQueryOpen = 11,
  kCmdFlushFile = 12,
  kCmdStillFlushing = 13,
  kCmdQueryFlushFile = 14,
};

// What the receiver needs of the application and its main window.
class ShellCommandHost {
 public:
  virtual ~ShellCommandHost() = default;
  // The application's modal-state counter (raised while a modal dialog of the shell runs).
  virtual int ModalCounter() const = 0;
  virtual void Beep() = 0;
  virtual bool StartedByEnvironment() const = 0;
  // Opens the file (or activates the document already open for it); true when a document resulted.
  virtual bool OpenDocumentForCommand(const std::string& path, int platform, const std::string& includePath,
                                  const std::string& defines) = 0;
  virtual void OpenDialogForCommand(int platform, const std::string& includePath, const std::string& defines) = 0;
  // The resource script a project file lists; false when it lists none.
  virtual bool FindProjectScript(const std::string& projectPath, std::string& scriptPath) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // The "Create Resource" dialog of the document just opened.
  virtual void CreateResourceInActiveDocument() = 0;
  virtual long OpenForEnvironment(const std::string& path, long id) = 0;
  virtual void PostPreferencesCommand() = 0;
  virtual void ForegroundMainWindow() = 0;
  // The Exit command (each modified document offered for saving; the user may cancel).
  virtual void RunExitCommand() = 0;
  virtual bool HasOpenDocuments() = 0;
  virtual void PostQuit() = 0;
  virtual void SendMinimize() = 0;
  virtual void SendQueryOpenAndRestore() = 0;
  // Saves every modified document with a path, directly or through the save question.
  virtual void SaveAllForCommand(bool ask) = 0;
  // Posts WM_DEFERRED_COMMAND with the code to the main window.
  virtual void PostDeferred(int code) = 0;
};

// The text of a command's payload: at most `size` bytes, up to the first NUL; none is empty.
std::string CommandArgument(const void* data, std::size_t size);

class CShellReceiver {
 public:
  explicit CShellReceiver(ShellCommandHost& host) : m_host(host) {}

  // The WM_COPYDATA handler: the answer of the command. `deferredArg` is the main window's one
  // argument slot of deferred commands.
  LRESULT OnCopyData(int code, const void* data, std::size_t size, std::string& deferredArg);
  // The WM_DEFERRED_COMMAND handler.
  void OnDeferredCommand(int code, const std::string& deferredArg);

  BOOL CanAcceptCommand();
  LRESULT SetIncludePath(const std::string& text);
  LRESULT SetDefines(const std::string& text);
  LRESULT Set32Bit(const std::string& text);
  void OnOpenFile(const std::string& path);
  void OnOpenFileDialog();
  void OnNewResource(const std::string& path);
  void OnEditResource(const std::string& path) { OnOpenFile(path); }
  LRESULT OnOpenResource(const std::string& path, long id);
  void OnSettings();
  LRESULT OnAppExit();
  LRESULT OnMinimize();
  LRESULT OnQueryOpen();
  void RequestFlush() { m_nFlushState = 1; }
  LRESULT DoFlush(bool ask);
  int GetFlushState() const { return m_nFlushState; }

  const std::string& IncludePath() const { return m_strIncludePath; }
  const std::string& Defines() const { return m_strDefines; }
  int Platform() const { return m_nPlatform; }

 private:
  void ClearSettings();

  ShellCommandHost& m_host;
  int m_nFlushState = 2;
  std::string m_strIncludePath;
  std::string m_strDefines;
  int m_nPlatform = 0;
};

// ---- Requests to the environment's class wizard ----

constexpr int RESEDCD_STRINGS1 = 1;  // a dialog: its ID text and the selected control's
constexpr int RESEDCD_STRINGS2 = 2;  // a menu: its ID text and the selected command's
constexpr int RESEDCD_SIGNAL3 = 3;   // anything else: no data

// The environment's main window: the first top-level window in Z order of class
// "Peerline Dbgr Class" whose title begins with "Vantorix C++"; null when there is none.
HWND LocateEnvironmentWindow();
// The two texts back to back, each with its NUL (the payload is sized to them).
std::string ClassWizardPayload(const std::string& first, const std::string& second);
// Sends the request (WM_COPYDATA, wParam and dwData the code; no data when `first` is null);
// FALSE when no environment window is found.
BOOL SendToEnvironment(int code, const char* first, const char* second);
inline BOOL SendClassWizardDialog(const char* first, const char* second) { return SendToEnvironment(RESEDCD_STRINGS1, first, second); }
inline BOOL SendClassWizardMenu(const char* first, const char* second) { return SendToEnvironment(RESEDCD_STRINGS2, first, second); }
inline BOOL SendClassWizardSignal() { return SendToEnvironment(RESEDCD_SIGNAL3, nullptr, nullptr); }

}  // namespace atelier
