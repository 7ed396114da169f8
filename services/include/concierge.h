// The environment services `concierge`: what the main program calls (by name) for start-up, idle
// work, exit, the services' commands and messages, and builds.
#pragma once

#include <windows.h>

#include <cstdint>

namespace atrium {
struct sIDEServices;
}

struct LBSaveRecord {
  int32_t count;
  char** items;
};

PF_BEGIN_C
PFAPI void StartIDE(atrium::sIDEServices* record);
PFAPI BOOL OnIdlePreloadBuildDLLs(int idleCount);
PFAPI BOOL ExitIDE(void);
PFAPI int BuildCancelled(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
PFAPI int ResourceEditorExit(void);
PFAPI void ResourceEditorMinimize(void);
PFAPI void ResourceEditorRestore(void);
PFAPI int ResourceEditorQueryOpen(void);
PFAPI void ResourceEditorFlushFile(int value);
// The process of the resource editor the services started, while it runs; 0 when none does (the
// editor's hook on the main window takes the resource editor's requests from that process only).
PFAPI DWORD ResourceEditorProcess(void);
PFAPI void FreeIDEResources(void);
PFAPI LRESULT OldIDEWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
PFAPI void SetProjectCmds(int flag);
PFAPI void ProjectCmdsOff(void);
PFAPI int MakeUpAll(void);
PFAPI int MakeUpAllEx(int flag);
PFAPI int IsBuildInProgress(void);
PFAPI int getPromptForBuildAtRun(void);
PFAPI void setPromptForBuildAtRun(int value);
PFAPI void ShowIDELogo(int flag, int extra);
PFAPI int OpenNewSrcWindow(const char* file);
PFAPI int OpenNewSrcWindowEx(const char* file, const RECT* rect);
PFAPI int NormalizeGivenPath(char* path, int maxLength);
PFAPI int GetKelmMode(void);
PFAPI void SetKelmMode(int bits);
PFAPI void ClearKelmMode(int bits);
PFAPI void StopBuildClient(void);
PFAPI HMENU GetMainMenuHandle(void);
PFAPI char* GetIDEArgLine(void);
PFAPI void SetRunArgsForDebug(const char* text);
PFAPI void CenterDialog(HWND dialog);
PFAPI LRESULT LogoWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
PFAPI void AllowBuildCommands(int open, int ownMake);
PFAPI void AllowVersioningCmds(int on);
// Version control: the configuration's texts (before a query the configuration file's path, after
// it the archive directory), the query (1 when version control is on), and the dialogs' procedures.
PFAPI const char* getVCSDirectory(void);
PFAPI void setVCSDirectory(const char* text);
PFAPI const char* getVCSConfigFileName(void);
PFAPI void setVCSConfigFileName(const char* text);
PFAPI int queryConfig(void);
PFAPI UINT_PTR CALLBACK GetHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI UINT_PTR CALLBACK PutHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI UINT_PTR CALLBACK VCSDirHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI UINT_PTR CALLBACK VCSManHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK MergeMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI LRESULT CALLBACK PutListBoxSubclass(HWND window, UINT msg, WPARAM wp, LPARAM lp);
PFAPI void SetRCCmds(void);
PFAPI int makeUp(const char* target);
PFAPI void DumpCompilerContext(void);
PFAPI int BuildEnableWindow(HWND window, int enable);
PFAPI int FinishOpeningProject(const char* path);
PFAPI int DetFileType(char* path, const char* extension);
PFAPI int OpenAnyProject(char* path);
// Replaces path by its full form when that fits size; answers the full form's length (0 when it
// cannot be formed).
PFAPI unsigned MakeAbsolute(char* path, unsigned size);
// Checks a new project name (".PRJ" appended when it has no extension); with makefile, a name whose
// makefile would replace it is refused; ask: the user is asked before files are overwritten.
PFAPI int isAGoodNewPrjName(char* name, unsigned size, const char* makefile, int ask);
PFAPI void DadoRezi(const char* program, const char* arguments);
PFAPI int StartProgram(const char* commandLine, int show);
PFAPI INT_PTR CALLBACK RunArgMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK DBArgMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI int OpenProjectObject(const char* path, HWND target);
PFAPI int fileBrowseDlg(char* path);
// The Edit Project dialog (1 when its OK made the project's members the list's entries), its hook,
// and whether a file may join the current project (a refusal shows its reason).
PFAPI int ProjectEditDlg(int newProject);
PFAPI UINT_PTR CALLBACK ProjectEditHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI int CheckProjectFile(const char* name);
PFAPI UINT_PTR CALLBACK FileOpenHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI UINT_PTR CALLBACK FileSaveAsHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI UINT_PTR CALLBACK OptSetHook(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
// The list-box save records: the texts of a list box kept while its window goes away (null
// entries for empty texts, one null entry more at the end), put back when it is made again.
PFAPI void LBConstruct(struct LBSaveRecord* record);
PFAPI void LBDestruct(struct LBSaveRecord* record);
PFAPI int LBSuspend(struct LBSaveRecord* record, int unused, HWND listBox);
PFAPI void LBRestore(struct LBSaveRecord* record, int unused, HWND listBox);
PFAPI int LBEnumList(struct LBSaveRecord* record, int (*callback)(int index, const char* text, LPARAM user), LPARAM user);
PFAPI int LBFind(struct LBSaveRecord* record, const char* text);
// The make options page's Build Order and Link Order dialogs. Build Order ("DLG_ORDER") writes the
// make steps of the project's ordered build items at OK (answers 1; 0 for Cancel). Link Order
// ("DLGLINKORDER") is given the page's copies (LinkOrderCopies, as the dialog's parameter) and
// replaces them at OK; Cancel leaves them as they were.
PFAPI INT_PTR CALLBACK OrderMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK LinkOrderDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
// Removes in place every name of a block (names each ended by a NUL, the block by an empty name)
// that is not a member of the open project, compared without regard to case; the names after a
// removed one move up. Answers the block; null stays null.
PFAPI char* RemoveObsoleteFiles(char* block);
PF_END_C

// The make page's copies the Link Order dialog edits: the library and object link orders (name
// blocks from malloc, or null for none; the dialog frees and replaces them at OK) and the
// prepended linker input files.
struct LinkOrderCopies {
  char* libraryOrder;
  char* objectOrder;
  char prepended[1024];
};

// Whether the open project's debug option set is current (the one chosen in the Project Settings
// dialog while it is open): the main window's caption shows it.
namespace atrium::Settings {
PFAPI bool IsProjectDebug();
}  // namespace atrium::Settings
