// The source parser as the project manager sees it: the editor library's parse-project interface
// (database, files, include settings, target description, refresh and parsing) and the exports
// that keep it in step with the open project, the recent-project list, the Java class path and
// the help relay.
#pragma once

#include <windows.h>

#include <cstdint>

#include "projectdoc.h"
#include "roster_parselink.h"

namespace roster {

// The editor library registers its parser here when it starts (null when it goes away); without
// one every parser step is skipped.
PFAPI void SetParserLink(ParserLink* link);
PFAPI ParserLink* CurrentParserLink();
// The project manager's own parser: the browser database beside the project (".BRO") and its
// declaration parser, parsing at once on the calling thread. The main program's start-up
// installs it (INITPROJECTDLL) unless a parser is registered already.
PFAPI ParserLink* BrowserDatabaseParser();
// The parser's target description of the current option set.
PFAPI void ParserTarget(uint32_t out[8]);

// Makes the project's own group below the root (the current group from then on): the host loads
// its per-project state and the parser opens (or creates) the project's database.
PFAPI CPrjNamedItem* OpenProjectGroup(CProjectmDoc* doc, const char* projectFile);

// Gives every member's parser file object back (the document is about to go).
PFAPI void ReleaseParserFiles();
// The parser closes the project's database (the project is forgotten): what was parsed stays in
// the database file, and nothing of it stays in the parser.
PFAPI void CloseParserDatabase();

// The recent-project list (oldest first) and its INI section.
PFAPI int RecentProjectCount();
PFAPI const char* RecentProject(int index);
PFAPI void ReadRecentProjectList(const char* iniPath);
PFAPI bool WriteRecentProjectList(const char* iniPath);
PFAPI void ClearRecentProjectList();

// The environment mode word (bit value 1 while a parse runs) and the resource commands, from the
// environment services when they are loaded.
PFAPI int KelmMode();
PFAPI void ResourceCommands();
// The environment services' Edit Project dialog (1: accepted), build commands and version-control
// names (a null text leaves that name alone; the services then say whether version control is on).
PFAPI int EditProjectDialog(int creating);
PFAPI void BuildCommands(int projectOpen, int makeInside);
PFAPI void VersionControl(const char* configFile, const char* directory);
// Where the calls above find the environment services' exports: by default `concierge`'s, loaded by
// name. A lookup set here is asked first (a test's recorder); its null answer falls back to them.
using ServicesLookup = FARPROC (*)(const char* name);
PFAPI void SetServicesLookup(ServicesLookup lookup);
PFAPI FARPROC ServicesEntry(const char* name);
// True while a project file is being read (no regeneration bits, no file list).
PFAPI bool Loading();

// The host state byte that says the host is debugging (the recent-project menu is then kept).
PFAPI void SetHostStateByte(const BYTE* state);
}  // namespace roster

PF_BEGIN_C
PFAPI void ADDLASTPROJECTLISTENTRY(const char* path);
PFAPI void FILLLASTPROJECTLISTMENU(void);
PFAPI BOOL GETPROJECTNAMEFROMMENUCMD(int command, char* buffer);
PFAPI BOOL GETLASTPROJECTNAMEFROMMENUCMD(char* buffer);

PFAPI int PILVOPARSECANCELLED(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
PFAPI void CANCELPILVOPARSE(void);
PFAPI void CHANGEPILVOPROJECT(const char* projectFile);
PFAPI void UPDATEPILVOPROJECT(void);
PFAPI void POSTUPDATEPILVOPROJECT(WPARAM wp, LPARAM lp);
PFAPI void UPDATEPILVOINCLUDES(void);
PFAPI void SendParserTarget(void);
PFAPI void CloseAndResetCurrentProject(void);

PFAPI BOOL SetClassPathEnvironment(void);
PFAPI void RestoreClassPathEnvironment(void);
PFAPI void MakePathFromPackage(char* buffer, int size, const char* package);
PFAPI BOOL MainClassMatchesTarget(const FILENODE* member, const char* classPath);
PFAPI void MaintainProjectPackageInfo(char* classPathList, int size);

PFAPI void PrjSetContextHelp(int on);
PF_END_C
