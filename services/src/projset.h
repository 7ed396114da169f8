// The Project Settings dialog's working option sets and its Apply (projset.cpp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct tagALL_OPT;
struct tagRC_OPT;
struct sFileLevelOptions;
struct TABDLG;
class tagALL_VAROPT;

namespace svc::projset {

// Copies both of the project's option sets (release 0, debug 1) into the working records; the
// pair of the current set is the one the pages edit. 0 when memory is missing.
PFAPI int CreateWorkingOptionSets();
PFAPI void FreeWorkingOptionSets();
// The working records become the project's option sets.
PFAPI void CommitWorkingOptionSets();
PFAPI tagALL_OPT* WorkingOpt();
PFAPI tagALL_VAROPT* WorkingVarOpt();
PFAPI void SetOptionSetSwitched(bool on);

// The working pairs: whether the debug pair is edited; switching the pair edited (answers the
// previous choice); the shared target settings copied to the other pair; a new target type with
// its presets in both pairs (answers the old type); the required defines recomputed in both; a
// pair by set index; the Target page's change flags.
PFAPI bool WPO_GetCurrent();
PFAPI bool WPO_SetCurrent(bool debug);
PFAPI void WPO_SyncShared();
PFAPI int WPO_ChangeTarget(int newType);
PFAPI void WPO_ApplyRequired();
PFAPI tagALL_OPT* WorkingSetOpt(int index);
PFAPI tagALL_VAROPT* WorkingSetVarOpt(int index);
PFAPI unsigned TargetChanges();

// File-level mode: the dialog edits the options of the selected files (their names in the project
// window's order; none leaves the mode). The records of the selected files: whether they differ
// (at least two files, some with a record and some without, or records that differ), the user's
// confirmation, the records found or made (a made one starts as the project's options; answers the
// first file's), the working record begun and ended (the records this dialog made go again unless
// kept), a record set from the project's working set, compared with it, copied; Inherit from
// Project (the working record set from the project, the pages told); a file's object file; the
// file-level part of Apply.
PFAPI void SetFileLevelFiles(const std::vector<std::string>& files);
PFAPI const std::vector<std::string>& FileLevelFiles();
PFAPI bool FileLevelDiffersBetweenFiles();
PFAPI int ConfirmFileLevelDifferences(HWND owner);
PFAPI sFileLevelOptions* GetFileLevelRecords();
PFAPI bool BeginFileLevelWork();
PFAPI void EndFileLevelWork(bool keepMadeRecords);
PFAPI sFileLevelOptions* FileLevelWorking();
PFAPI void InitFileLevelFromProject(sFileLevelOptions* record);
PFAPI bool FileLevelDiffersFromProject(const sFileLevelOptions* record);
PFAPI void CopyFileLevelOptions(sFileLevelOptions* to, const sFileLevelOptions* from);
PFAPI void InheritFromProject(TABDLG* pages);
PFAPI std::string ObjectFileOf(const char* name);
PFAPI void ApplyFileLevel(HWND owner);

// What Apply does to the project, as calls (the dialog passes the project manager's).
struct ApplyHooks {
  std::function<void()> commit;
  std::function<void(unsigned)> update;
  std::function<void()> querySave;
  std::function<void()> regenerate;
  std::function<void(int step)> menus;
  std::function<void()> refresh;
  std::function<void()> fileLevel;  // the file-level part, in file-level mode
  std::function<void()> freeDeps;   // the dependencies dropped when no longer tracked (optional)
  std::function<void()> browserIncludes;  // the source browser told the new include settings
  std::function<void()> searchPath;       // the search path handed to the source browser
  std::function<void()> imports, exports;  // the dialog's DEF lines handed to the project
  std::function<void(int)> rebuildRecommended;  // the project's rebuild recommendation set (optional)
};
// Applies the pages' change flags in the table's order; answers the flags applied (with the
// switched-set bits added), 0 when nothing was applied.
PFAPI unsigned ApplyProjectSettings(unsigned flags, const ApplyHooks& hooks);

// A defines text as stored: ',' and ';' become blanks, runs of blanks one blank, no blank beside
// '=' (in place).
PFAPI void NormalizeDefines(char* text);

// The Resource Compiler page's numbers as typed: the language in hexadecimal (text that is not
// hexadecimal stores 0; the low 16 bits are kept), the code page in decimal (text that is not a
// number keeps the value).
PFAPI void ReadResourceNumbers(const char* language, const char* codePage, tagRC_OPT* rc);

// The Code Generation page's data threshold as typed (decimal, blanks before it; text that is not
// a number gives 0; the low 16 bits are kept), and the Debug Information page's description of a
// level (0 none .. 4 full).
PFAPI uint16_t ReadDataThreshold(const char* text);
PFAPI const char* DebugDescription(int level);

// The option page procedure of a Build tab template name, or null (tests drive pages by it).
PFAPI DLGPROC OptionPageProc(const char* dlgTemplate);

// Before the dialog opens for the project: a project without a module-definition file adopts the
// file named after the project (the candidate: its base name with ".DEF", upper case) when it is
// there and parses it; a project with one has it parsed again when it changed. False when that
// file no longer parses (the project is closed instead of the dialog opened).
PFAPI std::string ModuleDefinitionCandidate(const char* projectBase);
PFAPI bool RefreshModuleDefinition(HWND owner);

PFAPI void ClearDefFileChangePending();
PFAPI void ResetForTests();

}  // namespace svc::projset
