// The outside-tool library `intercom`: lets code generators, wizards and outside editors drive a
// running environment (open or create a project, add files, open a file at a position, save all,
// report a changed file, regenerate the option file), or, when none runs, leaves the file list on
// disk for it. Every export answers 1 for success and 0 for failure unless it says otherwise.
#pragma once

#include <windows.h>

// The callers' list of file names; the last entry has a null next.
struct _NameList {
  char* name;
  _NameList* next;
};

// The environment's private window messages (the text goes as a global atom in lParam).
enum : UINT {
  WM_IDE_OPENPROJECT = 0x802,
  WM_IDE_NEWPROJECT = 0x803,
  WM_IDE_ADDFILE = 0x804,
  WM_IDE_OPENFILE = 0x807,
  WM_IDE_ENDCODEGEN = 0x808,
  WM_IDE_EDITFILE = 0x820,
  WM_IDE_FILECHANGED = 0x821,
  WM_IDE_SAVEALL = 0x822,
  WM_IDE_ISFLUSHBUSY = 0x823,
  WM_IDE_EDITPOSITION = 0x824,
  WM_IDE_GENOPTIONFILE = 0x825,
};

PF_BEGIN_C
PFAPI int FindKelm(void);
PFAPI HWND GetKelmHandle(void);
PFAPI int StartCodeGeneration(int newProject, const char* project, _NameList* files);
PFAPI int EndCodeGeneration(void);
PFAPI int CreateKelmProject(const char* project, _NameList* files);
PFAPI int OpenKelmFile(const char* path, int argument);
PFAPI int BuildIDEProject(const char* project);
PFAPI int AddFileToIDEProject(const char* project, const char* file);
PFAPI int FlushAllFiles(const char* project);
PFAPI int IsFlushOver(const char* project);
PFAPI int OpenFileInEditorInIDE(const char* project, const char* file, const char* position);
PFAPI int InformFileChanged(const char* project, const char* file);
PFAPI int GenerateOptionFile(const char* project, BYTE a, BYTE b);
PF_END_C
