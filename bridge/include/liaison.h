// The editor bridge `liaison`: what the main program, the project manager and the environment
// services call (by name) to reach the editor library `quill`. Exports 70 (`SetPilvoObject`) and
// 71 (`GetDbInfo2`) are the editor library's, by number.
#pragma once

#include <windows.h>

#include <cstdint>

// The records of a hosted view that the window-making exports take (sHostViewInfo) and that the
// main program answers for a view window (sHostRecordHandle).
#include "../../editor/host/hostview.h"

namespace atrium {
struct sHostRecord;
}

namespace liaison {
// What an internal error throws when the program set no end for it.
struct InternalFailure {
  unsigned code;
};
}  // namespace liaison

// RegisterPlugIn's registration record: the plug-in interface version, the size of the state
// block the configuration file keeps for the plug-in views and the block (owned by the bridge,
// never freed).
struct PlugInRegistration {
  WORD wViewCount;  // the version (2)
  WORD wPaletteStateSize;
  void* pPaletteState;
};

// The head of the main program's record of a view window, as the bridge reads it: the view kind
// and the window.
struct LiaisonWindowRecord {
  int kind;
  HWND window;
};

// A view palette descriptor (13 words): {0, 0, cursor, 0, small up, small up, small "M",
// medium up, medium up, medium "M", large up, large up, large "M"}.
struct LiaisonPaletteDesc {
  intptr_t words[13];
};
// A palette name record: the view kind and its name.
struct LiaisonPaletteName {
  uint32_t viewKind;
  char name[32];
};

// File server handle: an editor line server.
using LiaisonFileHandle = void*;

PF_BEGIN_C
// How the program ends after the bridge's internal-error box ("ASSERTION FAILURE": its state can
// no longer be trusted), with the code 3; the program sets it before InitLiaison. The bridge never
// ends the process itself: with none set, the failure reaches the caller as a
// liaison::InternalFailure exception.
PFAPI void SetLiaisonInternalErrorEnd(void (*end)(UINT code));
PFAPI int InitLiaison(atrium::sHostRecord* record);
PFAPI atrium::sHostRecord* GetDbInfo2(void);
PFAPI int InitBeforeParentCreate(void);
PFAPI int InitAfterParentCreate(void);
PFAPI int RegisterPlugIn(PlugInRegistration* out);
PFAPI void* GetPilvoObject(void);
PFAPI void DestroyLiaison(void);
PFAPI BOOL PlugInOnIdle(int idleCount);
PFAPI BOOL PlugInPretranslateMessage(MSG* msg);

// Error view.
PFAPI HWND CreateErrorView(void* windowDescription);
PFAPI void ShowErrorView(int activate, int bringToTop);
PFAPI int ClearErrorView(void);
PFAPI int AddError(int kind, const char* file, int line, const char* text);
PFAPI int AddErrorEntry(const char* ignored, const char* file, int line, const char* text);
PFAPI void UpdateErrorView(int any);
PFAPI void UpdateErrorViewFonts(void);

// Views and positions (the description is the main program's sHostViewInfo of the view).
PFAPI HWND CreateSrcView(void* windowDescription);
PFAPI HWND CreatePlugInView(void* windowDescription);
PFAPI void UpdateSrcView(int any);
PFAPI void SetSrcViewPositionTo(int any, int any2);
// The main program's form: mode 1 shows the execution position at the line of the file, 0 clears it.
PFAPI void ShowExecPos(int mode, int line, const char* file);
PFAPI void RepaintPlugInMarkers(void);
PFAPI int InitPlugInViewDesc(LiaisonPaletteDesc* descriptor);
PFAPI int InitViewPaletteDesc(LiaisonPaletteDesc* descriptors, LiaisonPaletteName* names);

// Files and paths. The placement value is the address of the screen rectangle to open the window
// at (zero right and bottom: the default size), or 0 for the editor's own place.
// Answers 0 when a file was opened (its full path in the buffer), else non-zero with the buffer
// emptied; with an empty path, no window and no placement (the editor's Open dialog), a chosen
// resource script or binary resource is not opened: the answer is 2 with its path in the buffer.
PFAPI int PlugInOpenFileDlg(char* path, LiaisonWindowRecord* record, int line, LONG_PTR placement);
PFAPI int ModuleOpenFile(DWORD module, LiaisonWindowRecord* record, int line, LONG_PTR placement);
PFAPI void PlugInGetCurTextFile(char* buffer, int size);
PFAPI int SaveFilesIfNeeded(int ask);
PFAPI int PilvoSetSearchPath(const char* path);
PFAPI const char* PilvoGetSearchPath(void);
PFAPI void PilvoFindFile(char* name, int size);
PFAPI void CreateAssociation(const char* path, void* record);

// Settings and state.
PFAPI void PilvoSetShowDataTip(WORD value);
PFAPI void PilvoSetDataTipDelay(WORD value);
PFAPI WORD PilvoGetShowDataTip(void);
PFAPI WORD PilvoGetDataTipDelay(void);
PFAPI int PlugInSet3DColors(const DWORD* colors);
PFAPI int EditDebugNotification(int code);
PFAPI BOOL PlugInQueryExit(void);
// Tells the editor that another writer changed the file on disk: a buffer of it takes the new
// text (asking first when it has changes of its own). 0 when told.
PFAPI int PlugInFileChanged(const char* path);
PFAPI int EnablePlugInWindows(int enable);
PFAPI void EnableKelmWindows(int enable);
PFAPI HWND OwnedPlugInWindow(HWND window);

// Commands, menu and drops.
PFAPI void UpdateGlobalMenu(void);
PFAPI void PerformPlugInCommand(UINT id);
PFAPI void PlugInDoCommand(int code, void* windowRecord);
PFAPI BOOL CheckPlugInDrop(HWND source, HWND target);
PFAPI BOOL CheckPlugInDropWindowAtPos(HWND source, int x, int y);
PFAPI void PerformDropCommand(HWND source, HWND target);
PFAPI void PerformPlugInDrop(HWND target, int sourceKind, const char* text);

// File server.
PFAPI int FileServerOpen(LiaisonFileHandle* handle, char* path, intptr_t reserved);
PFAPI int FileServerClose(LiaisonFileHandle handle);
PFAPI const char* FileServerGetline(LiaisonFileHandle handle, int16_t index);
PFAPI WORD FileServerGetTotalLines(LiaisonFileHandle handle);
PFAPI WORD FileServerGetMaxLineSize(LiaisonFileHandle handle);
PF_END_C
