// The environment services' shared state and the routines the services' source files call of
// each other. Everything here runs on the main program's user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "atrium/hostrec.h"
#include "buildclient.h"

struct tagALL_OPT;
class tagALL_VAROPT;

namespace svc {

// Module state of the services (one instance for the process).
struct State {
  atrium::sIDEServices* services = nullptr;
  HWND mainWindow = nullptr;
  HMODULE moduleInstance = nullptr;
  int startupInProgress = 1;
  int kelmMode = 0;
  int promptForBuildAtRun = 1;
  char runArgumentLine[1024] = "";
  int projectIsOpen = 0;
  char currentProjectName[260] = "";
  int programExecuting = 0;
  HWND partnerWindow = nullptr;
  int parseUpdatePending = 0;
  int optionFileCurrent = 0;
  int defaultOptionsActive = 1;
  int newProjectCreated = 0;
  int vcsLibraryFound = 0;
  char recentPath[260] = "";
};
PFAPI State& S();

// Edition and caption (the edition library `crest`, by number).
const char* ProductCaption();
bool IsCppEdition();

// The current option set of the project manager.
const tagALL_OPT& Opt();
tagALL_VAROPT& VarOpt();
bool UsesExternalMake();
bool ProjectBuildable();
bool ProjectIsJava();

// Menu states.
void EnableCommand(UINT id, bool on);
void SingleFileCommands(bool on);
void AddFileCommand(bool on);
void DllCommand(bool on);
void ProjectListCommands(bool on);
void ProjectCommands(bool open);
void Command7425(bool on);
void SettingsCommands(bool on);
void VcsConfigCommand(bool on);
void Command7054();
void Command101(bool on);
void StopBuildCommand(bool on);
void ResourceCommands(bool script, bool java);
bool ProjectHasResourceScript();
void EnableIdleCommands(int on);
void ShowCaptionStatus(const char* text, int level);

// The build client binding and one build.
struct RequestInputs {
  std::string makeCommand;
  int multitasking = 0;
  int reportMode = 0;
  uint32_t makeFlags = 0;
  std::string password;
  std::string workingDirectory;
  std::string projectDirectory;
  bool dumpContext = false;
};
// The request text handed to the build client; `shown` gets the same text with the password
// masked, for traces.
PFAPI std::string ComposeRequest(const RequestInputs& in, std::string* shown = nullptr);
// Why a request cannot be composed (a quote inside the password or a path), or empty.
PFAPI std::string RequestRefusal(const RequestInputs& in);
PFAPI int ClassifyToolLine(const char* line);
void StartUpBuildClient();
void ShutDownBuildClient();
int RunBuildClient(const std::string& makeCommand);
int BuildSummary();
void DumpCompilerContext();
// The build client's entry points, or null while it is not bound.
tBuildRequestProc BuildRequestEntry();
tMiscRequestProc MiscRequestEntry();
// Capitalises each blank-separated word (a text beginning "DOS" keeps those three capitals).
PFAPI std::string CapitaliseWords(const char* text);

// The dependency collector.
bool RebuildAll();
void SetRebuildAll(bool on);
// Decodes a sub-project name as the make tool reports it ("?B" backslash, "?S" blank, "?P" dot,
// "?C" colon, "??" question mark) and qualifies it against the current level's directory.
PFAPI bool MakeProjectPath(const char* reported, char* buffer, int size);
// Level 0 of a new build: its project path and the directory relative names are taken against.
PFAPI void DependencyBuildStart(const char* levelZeroProject, const char* directory);
int DependencyLevel();
// A "REM Output to " line fills the current level's output directory (true: consumed).
bool ConsumeOutputDirectoryLine(const char* line);
void DependencyBuildEnd();
void DependencyEntry(uint32_t kind, int value, const char* text);
void DependencyWrapUp();

// Runs a program through the command interpreter and waits for it, pumping; its exit code, or
// -1 when it could not be started. With `output`, each line the program writes to its standard
// output or error goes to it as it arrives.
int RunAndWait(const char* program, const char* arguments, const std::function<void(const std::string&)>* output);
int ExecuteProgram(LPARAM mode);
// The Java tools' command of the open Java project, to run it (or debug it with mode 42): 1 when
// `command` (1024 bytes) holds it, 0 when its target file is missing (the user has been told).
PFAPI int BuildJavaRunCommand(int mode, char* command);
// The interpreter's options as the Java tools take them (a leading blank, each option followed by one).
PFAPI std::string BuildInterpreterOptions();

// Build commands.
int MakeUp(const char* target);
void CompileFile(const char* path);
void PrecompileFile(const char* path);
void PreprocessFile(const char* path);
void DisassembleFile(const char* path);
extern int makeRunning;

// The option file that message 0x825 writes for a platform and a target choice; false outside
// the table.
struct OptionFileChoice {
  int targetType;
  uint32_t uses;
  int parse;
  int mfcDll;
  const char* defines;
};
PFAPI bool OptionFileFor(int platform, int target, OptionFileChoice& out);

// The main window's private messages 0x801 to 0x827.
LRESULT PrivateMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The resource editor: its window (null when none), a named command (0x80004005 without an
// editor), the Resource menu's commands.
HWND FindResourceEditorWindow();
// The program's file name for the Java editor or the target type (-1: no project), whether
// ATELIER32.EXE is beside the program.
PFAPI const char* ResourceEditorName(bool javaEditor, int targetType, bool widePresent);
std::string ResourceEditorProgram();
// The text of "Set32Bit": "0" without 32-bit resources, else "2" for the Windows 95 targets
// (16..19) and "1" for the others.
PFAPI const char* ResourceTargetTextFor(bool resources32Bit, int targetType);
std::string ResourceTargetText();
LRESULT SendToResourceEditor(HWND editor, int code, bool hasArgument, const char* argument);
// Lets go of the process handle of the editor the services started (at shutdown).
void ForgetResourceEditorProcess();
LRESULT SendResourceEditorCommand(const char* name, bool hasArgument, const char* argument);
PFAPI void WaitForResourceFlush(HWND editor);
std::string ProjectResourceScript();
void ResourceScriptCommand(bool create);
void OpenResource(const char* file);
// The use-editor question for a resource script: true for the resource editor.
bool AskUseResourceEditor();
void ResourceSettings();

// File dialogs: the [Directories] settings of QOV.INI (0 NEW, 1 OPEN), the Open Project dialog
// (1 when a path was chosen), the new-file-name dialog, the existence test that takes any .LIB.
void ReadDirectorySetting(int which);
void WriteDirectorySetting(int which);
int OpenProjectDialog(char* path, int* exists);
int NewFileNameDialog(char* path);
int FileExistsOrLibrary(const char* path);
// The folder of the main program, without a trailing backslash.
std::string MainProgramDir();
// The Edit Project dialog of the project in `projectDirectory`, with its hook: 1 when `confirmed`
// was set while it ran (the filter index it ended with is then remembered), else 0.
int EditProjectDialog(const char* projectDirectory, LPOFNHOOKPROC hook, const int* confirmed);
// What every file dialog's hook does with a message (the main program's modal state, centring).
UINT_PTR CommonFileHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);

// The member-list rules: whether a file may join the project whose file is `mainProject` (the
// first refusing rule's message shown when `show`), where an entry joins the list ordered by
// extension and base name (-1: at the end), the form in which a typed name joins it.
PFAPI int CheckFileForProject(const char* name, const char* mainProject, bool show, const std::vector<std::string>& list);
PFAPI int ProjectListInsertPos(const std::vector<std::string>& list, const char* name);
PFAPI std::string QualifyTypedName(const char* typed, const char* projectDirectory);
// The list the rules compare against: the open Edit Project dialog's (or wizard page's) project
// list while it exists, else the project's member files.
PFAPI std::vector<std::string> ProjectListEntries();

// The main program's modal state around a dialog of the services (its begin and end callbacks).
void BeginHostModal(HWND dialog);
void EndHostModal(HWND dialog);
// The Thread view's button of the main program's Views toolbox follows the project's target type:
// shown for the kinds of program that have threads, taken away for the others (the limited
// edition leaves the toolbox as it is).
void ShowThreadButtonFor(int targetType);
// The settings dialogs: their answer, 0 for cancelled.
int ProjectSettingsDialog(HWND window, int flag);
// The New Project wizard (wizard.cpp): 0 when it could not be shown; else its project's path in
// path (260 bytes), whether that file existed already in *exists, and 1 whether the user finished
// or cancelled (the project model tells whether a project exists now).
int RunProjectWizard(HWND window, char* path, int* exists);
// Ends a wizard that waits for the application generator (its project has arrived).
void EndWizardForGenerator();
// The wizard's rules: whether a path's base name (without directory and extension, in any case)
// is a reserved device name; the "." entries of a ";"-separated directory list removed, the
// scan going on after each (1 when the last entry was one and was cut off after its ";").
PFAPI bool IsReservedDeviceName(const char* path);
PFAPI int RemoveDotEntries(char* list);
// A file-dialog filter list built from string-table entries (every last character of the texts
// becomes a NUL); the directory part of a chosen path (up to its file-name offset) remembered as
// the directory projects were last made in.
bool BuildFilterText(char* out, std::size_t size, std::initializer_list<int> ids);
void RememberProjectDirectory(const char* chosen, unsigned offset);
// The project list of a file dialog with the Edit Project dialog's controls (project list 2001,
// Add 2002, Remove 2003, Unselect All 2004, Select All 2005), run by the Edit Project dialog and the
// wizard's add-files page: begun on the dialog with the rule a file must pass and the directory
// typed names are relative to (the project's when empty); its commands; the message the file list
// posts when the common dialog filled it again, handled by the hook; ended before the dialog goes.
void BeginProjectList(HWND dialog, int (*accepts)(const char* name), const char* projectDirectory);
UINT_PTR ProjectListCommand(HWND dialog, int id, int code);
constexpr UINT kProjectFileListFilled = WM_APP + 0x51;
void ProjectListFilled(HWND dialog);
void EndProjectList();
// The Create Directory dialog: nonzero when it created a directory, which is then current.
int CreateDirectoryDialog(HWND owner);
// Opening a foreign makefile of kind 5 (NMAKE-style) or 6 (Borland) as a new project: the import
// options dialog, the new project and the import. Answers 1 with the new project's path in path
// when imported, 2 when the dialog was cancelled, 0 otherwise.
int ImportMakefile(char* path, int kind);

// The editor bridge's calls, bound by name.
void ShowErrorView(int activate, int bringToTop);
int ClearErrorView();
int AddError(int kind, const char* file, int line, const char* text);
int SaveFilesIfNeeded(int ask);
BOOL PlugInQueryExit();
// The editor takes the file's new text from the disk (another writer changed it).
int PlugInFileChanged(const char* path);
void PlugInGetCurTextFile(char* buffer, int size);
// The editor opens a file in one of its windows (an empty path: after its Open dialog); the path
// becomes the file's full path. 0 when a file was opened, non-zero when none was (the path is then
// empty).
int PlugInOpenFileDlg(char* path, HWND target, int line, LONG_PTR placement);
// The source browser's search path (empty without the editor) and its change.
const char* PilvoGetSearchPath();
int PilvoSetSearchPath(const char* path);

// Records an outgoing call in the services' trace (the calls a test host watches).
void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The main program's tests watch the calls the program makes into the services in the call record
// its partner libraries share (atrium/standin.h), and may choose an answer ("concierge.KEY=value"
// in ATRIUM_STANDIN); without a chosen answer the services act. `Received` records a call (in the
// file and the debug output), `ReceivedIdle` one made on every idle pass (in the file only).
void Received(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ReceivedIdle(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool Chosen(const char* key, long& value);

}  // namespace svc
