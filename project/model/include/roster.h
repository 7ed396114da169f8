// The project manager `roster`: what the main program calls (by name) for the open project, its
// start-up and the project window.
#pragma once

#include <windows.h>

namespace atrium {
struct PROJECTHOSTINFO;
}

// Byte of the project's option record whose 32-bit word the editor asks for.
constexpr int kProjectOptionWordOffset = 1728;

PF_BEGIN_C
PFAPI void GETPROJECTNAME(char* out);
PFAPI const char* GETPROJECTDIRECTORY(void);
PFAPI int GETPROJECTTYPE(void);
PFAPI BOOL ISJAVAPROJECT(void);
PFAPI BOOL useJavaMenus(void);
PFAPI const void* GETPROJECTALLOPTIONS(void);
PFAPI int ISWRITABLEOPTIONS(HWND owner);
PFAPI const char* GETEXECUTABLEPATH(void);
PFAPI void SETEXECUTABLEPATH(const char* path);
PFAPI void GETPROGRAMNAME(char* out);
PFAPI void SETPROGRAMNAME(const char* name);
PFAPI void GETDLLNAME(char* out);
PFAPI BOOL GETFIRSTSELECTEDFILENODE(char* out);
PFAPI int EXTCMPI(const char* path, const char* ext);
PFAPI int CHDRIVEANDDIR(const char* path);
PFAPI BOOL SetClassPathEnvironment(void);
PFAPI void RestoreClassPathEnvironment(void);
PFAPI int PILVOPARSECANCELLED(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
PFAPI int ADDFILETOPROJECTLIST(const char* path, int parserDependency);
PFAPI int REMOVEPROJECTENTRY(const char* path);
PFAPI int INITPROJECTDLL(atrium::PROJECTHOSTINFO* record);
PFAPI int INITPROJECTAFTERPARENTCREATE(HWND hwnd);
PFAPI int FILTERPROJECTDLLMSG(MSG* msg);
PFAPI int PROCESSPROJECTDLLIDLE(int idleCount);
PFAPI HWND INITPROJECTWINDOW(void* windowEntry);
PFAPI void DESTROYPROJECTWINDOW(int flag);
PFAPI void CLEARMODULELIST(void);
PFAPI void DEBUGNOTIFICATION(int code);
PFAPI void DOREPAINTPRJVIEW(void);
PF_END_C

namespace roster {
// The environment INI file that keeps the recent projects (else "qn.ini" in the host's INI
// directory).
PFAPI void SetEnvironmentIni(const char* path);
}  // namespace roster
