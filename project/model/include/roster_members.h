// The project's members: iteration with the one shared cursor, lookup, per-member settings, the
// build-order list, the regeneration flags and the project file's reader and writer.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "projectdoc.h"

PF_BEGIN_C
PFAPI FILENODE* GETFIRSTFILENODE(void);
PFAPI FILENODE* GETNEXTFILENODE(void);
PFAPI FILENODE* GetProjectFileList(void);
PFAPI int GETPROJECTLENGTH(void);
PFAPI void GETPROJECTFILE(int index, char* buffer);
PFAPI const char* GetCurrentProjectName(void);
PFAPI BOOL GETFIRSTSELECTEDFILENODEBASE(char* buffer, int compilerInputsOnly);
PFAPI BOOL GETNEXTSELECTEDFILENODEBASE(char* buffer, int compilerInputsOnly);
PFAPI int GETNUMBEROFFILESSELECTEDBASE(int compilerInputsOnly);
PFAPI BOOL GETNEXTSELECTEDFILENODE(char* buffer);
PFAPI int GETNUMBEROFFILESSELECTED(void);
PFAPI FILENODE* FILEISINPROJECT(const char* name);
PFAPI FILENODE* fileIsInProjectEx(const char* name, int depth, const char* const* subProjects);
PFAPI BOOL INCLUDEDOBJECT(const char* name);
PFAPI BOOL baseIsInProject(const char* name);
PFAPI void SETINCLUDEDOBJECT(const char* name);
PFAPI void SETNOTINCLUDEDOBJECT(const char* name);
PFAPI void SETPRECOMPILEDHEADEROBJECT(const char* name);
PFAPI void SETNOTPRECOMPILEDHEADEROBJECT(const char* name);
PFAPI void SETMAKESTEP(const char* name, int step);
PFAPI BOOL GETORDERED(void);
PFAPI void ADDTARGETPACKAGE(const char* name, const char* target, int depth, const char* const* subProjects);
PFAPI void SETFILEVERSION(const char* name, const char* text);
PFAPI void GETFILEVERSION(const char* name, char* buffer);
PFAPI int GetFileKind(const char* name);
PFAPI void UPDATECURRENTPROJECT(unsigned bits);
PFAPI int isThisProjectFileSupported(const char* path);
// Removing members and the scans that keep the list in step with the disk and the scanners.
PFAPI FILENODE* DeleteCurrentFileNode(int dropFromParser);
PFAPI FILENODE* DeleteCurrentFileItem(void);
PFAPI void DELETEPROJECTFILE(const char* name);
PFAPI void deleteProjectFileNoMsg(const char* name);
PFAPI void ResetCurrentProjectFileList(void);
PFAPI void MARKPROJECTFILES(void);
PFAPI void SWEEPPROJECTFILES(void);
PFAPI void MarkCompilerIncludedFiles(void);
PFAPI int DeleteMarkedCompilerIncludedFiles(void);
PFAPI void CLEANPROJECTOFCOMPILERDEPS(void);
PFAPI void cleanProjectOfBrowserDeps(void);
PFAPI void SetRedraw(int on);
PFAPI void REFRESHDISPLAY(void);
PFAPI void ENUMERATEBUILDLIST(HWND list1, HWND list2, HWND list3, HWND list4);
PFAPI void FILLPROJEDITFILELISTBOX(HWND projectList, HWND directoryList, int removePresent, int fill);
PFAPI BOOL IsJavaRunTarget(const FILENODE* node);
PFAPI int ISWRITABLEPROJECT(int ask);
// The option file the open project's options are kept in (the environment's default one without
// a project); another one chosen for the project, or its default beside the project file again.
PFAPI const char* GETPROJECTOPTIONSNAME(void);
PFAPI void SETPROJECTOPTIONSNAME(const char* path);
PFAPI void SETDEFAULTPROJECTOPTIONSNAME(void);
PF_END_C

namespace roster {
// The member whose file item is named so (qualified, upper-case map of the current group).
PFAPI CPrjFileItem* FindProjectItem(const char* name);
// Adds a member to the current group: the name is qualified against the project directory. A
// name that differs from a member only in letter case is refused (null).
// A ".prj" name below the project's own group loads that sub-project into a group of its own
// first; with tellParser a parsable ordinary source is registered with the parser.
PFAPI FILENODE* AddMemberItem(const char* name, const FILENODE* from, bool tellParser = true);
// False (with a level-3 status text) for a name holding characters that would change what a
// makefile or command line does with it.
PFAPI bool SafeMemberName(const char* name);
// Reads a sub-project's members into a new group below the parent (the current group when null).
PFAPI int LoadSubProject(const FILENODE* node, CPrjNamedItem* parent);
// The ".html" page added to a Java applet without a run target becomes its run target.
PFAPI void AddRunTargetPage(const char* fullName);
PFAPI std::string ReadFileRevision(const char* file);

// The sorted build-order list: ascending make step, the last inserted first among equals.
class PFAPI BuildOrderList {
 public:
  ~BuildOrderList();
  void Insert(FILENODE* node);
  struct Node {
    FILENODE* file;
    Node* next;
  };
  Node* head = nullptr;
};

// The project file.
class PFAPI PrjFileReader {
 public:
  explicit PrjFileReader(const char* path);
  ~PrjFileReader();
  PrjFileReader(const PrjFileReader&) = delete;
  PrjFileReader& operator=(const PrjFileReader&) = delete;
  bool ReadHeader();
  FILENODE* FirstMember();
  FILENODE* NextMember();
  bool ReadMemberLine();

  unsigned long stamp = 0;
  std::string projectFile, optionFile, vcsFile, defFile;
  int targetType = 0;
  unsigned long defTime = 0;
  std::string refusal;  // the message of an edition that cannot open the type, when refused

 private:
  std::string path_;
  FILE* file_ = nullptr;
  FILENODE scratch_{};
  char scratchName_[260];
  std::string scratchTarget_;
  bool ReadLine(std::string& line);
};

struct PrjHeader {
  std::string projectFile, optionFile, vcsFile, defFile;
  int targetType = 0;
  unsigned long defTime = 0;
};
// Writes the project file of the open project's members through a temporary file; false (and a
// level-3 status text) when it could not be written.
PFAPI bool WritePrjFile(const char* path, const PrjHeader& header);
}  // namespace roster

PF_BEGIN_C
PFAPI int CREATENEWPROJECT(char* path, int askOverwrite, int noDialog, int fromTool, int quiet, int noDef);
PFAPI int CHECKMAKEFILEEXISTS(void);
PFAPI int LOADPROJECT(char* path, int flag);
// The object file of a compiled member (output directory and quoted name); FALSE for others.
PFAPI BOOL GetTargetOfFile(const char* name, char* result);
// The output directory of a build's "REM Output to DIR" line (with a closing backslash); FALSE
// for any other line.
PFAPI BOOL ExtractOutputDirectoryForKelm(const char* line, char* result, int size);
PFAPI int ADDPROJECTFILEWITHINFO(const FILENODE* node, int moved);
PFAPI int CANCELCURRENTPROJECT(int flag);
PFAPI int CLOSECURRENTPROJECT(int flag);
// Loads options from an option file or from a makefile of the environment's own form; always 0.
PFAPI int PARSEMAKE(const char* path);
PFAPI int PARSECURDEFFILEIFEXTERNALLYCHANGED(void);
PFAPI int ADDPROJECTFILE(const char* name);
PFAPI int UPDATEPROJECT(void);
PFAPI int NEEDTOUPDATEPROJECT(void);
PFAPI int GETPROJECTSTATUS(void);
PFAPI int EDITCURRENTPROJECT(void);
PFAPI void FinishProjectSession(void);
PFAPI void EXITCURRENTPROJECT(void);
PFAPI int LoadImportedProject(char* path, int flag);
PFAPI void changeProject(const char* path);
// Writes the current project of the open tree as closing does and lets go of what is its own,
// keeping the document's tree (another of its projects is made current next).
PFAPI void SaveAndCloseCurrentProject(void);
PF_END_C

#include <vector>
namespace roster {
PFAPI const char* ProjectDefFile();
// Names the project's module-definition file (qualified from the current folder; an empty name
// leaves the project without one).
PFAPI void SetProjectDefFile(const char* name);
PFAPI bool WriteProjectMakefile(const char* path);
// False for a project whose edition builds neither its language nor generates its makefile.
PFAPI bool ProjectGetsMakefile();
PFAPI const char* ProjectFilePath();
// The files the last UPDATEPROJECT wrote, in order (file names without directory).
PFAPI const std::vector<std::string>& LastUpdateOrder();
}  // namespace roster
