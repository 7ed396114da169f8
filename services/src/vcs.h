// Version control in the services: archive names and revision numbers, the session with the
// version-control library, and the operations on one work file (vcs.cpp); the dialogs (vcsdlg.cpp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct tagALL_OPT;

namespace vcs {

// The open project's options (their version-control bits and settings), changed in place.
tagALL_OPT* ProjectOptions();

// The bits of the project's version-control options.
constexpr uint32_t kContinueOnOverwriteError = 1, kGetReadOnly = 2, kGetAndLock = 4, kGetAndTouch = 8,
                   kCreateNewBranch = 16, kLockMasterFileOnMerge = 32;

// Names and numbers (texts changed in place; results may share the input's buffer).
PFAPI void toArchiveName(char* name);
PFAPI void fromArchiveName(char* name);
PFAPI void nextRevision(const char* in, char* out);
PFAPI void nextBranchRevision(const char* in, char* out);
PFAPI void trunkRevision(const char* in, char* out);
PFAPI int isNewerRevision(const char* a, const char* b);
PFAPI int isBranchRevision(const char* revision);
// The work file of a name the archive list gave through fromArchiveName: the name itself when that
// file exists or the name is no archive name; else the one file beside it whose archive name it is
// (x.hpp for x.hpv, an extension fromArchiveName cannot give back); else the name unchanged.
PFAPI std::string workFileOf(const std::string& file);

// The session.
PFAPI int findVcsLibrary();
PFAPI void endVcsSession();
void deleteVcsTempFiles();
PFAPI int reportVcsError(int32_t code, const char* subject);
int queryConfig();
PFAPI int32_t LastResult();
PFAPI bool LibraryLoaded();

// The operations.
PFAPI int getMasterRevision(const char* file, char* out);  // out: 20 bytes
PFAPI int revisionExists(const char* file, const char* revision);
PFAPI int isWorkFileChanged(const char* file);
PFAPI int queryLock(const char* file);
PFAPI int getLockHolder(const char* file, char* holder);  // holder: 104 bytes
int lockArchive(const char* file);
int lockRevision(const char* file, const char* revision);
int unlockArchive(const char* file);
PFAPI int lockFile(const char* file);
PFAPI int unlockFile(const char* file);
int deleteRevision(const char* file, const char* revision);
PFAPI int deleteVersion(const char* file, const char* revision);
PFAPI int assignVersionLabel(const char* file, const char* label);
PFAPI int unassignVersionLabel(const char* file, const char* label);
int writeHistory(const char* file);
PFAPI int showLog(const char* file);
PFAPI int showDifferences(const char* file, const char* revision);
PFAPI int createArchive(const char* file, const char* description);
int makeWritable(const char* file);
PFAPI int copyTextFile(const char* source, const char* target);
int getFromArchive(const char* file, int readOnly, const char* version, const char* revision, const char* dateTime);
PFAPI int getFile(HWND owner, const char* file, int readOnly, int addToProject, const char* version,
                  const char* revision, const char* dateTime);
int putToArchive(HWND owner, const char* file, const char* comment, const char* revision, const char* version,
                 const char* dateTime);
PFAPI int putFile(HWND owner, const char* file, const char* comment, const char* revision, const char* version,
                  const char* dateTime);
// The merge backup of a work file: its whole name with ".bak" added.
PFAPI std::string backupName(const char* file);
// 1 merged, 2 merged with conflicts marked in the file, 0 failed (reported).
int mergeRevisions(const char* file, const char* workTrunk, const char* masterTrunk);
PFAPI int mergeFile(const char* file);
PFAPI int undoMerge(HWND owner, const char* file);

// The dialogs: their answers as the commands use them.
PFAPI int GetDialog();
PFAPI int PutDialog();
PFAPI int MergeDialog();
PFAPI int ManagerDialog();
int ConfigurationDialog(char* path);  // 1 with the chosen configuration file in path (260 bytes)
PFAPI int OptionsDialog();

}  // namespace vcs
