// The editor bridge `liaison`: what the main program calls (by name) to reach the editor library.
#pragma once

#include <windows.h>

namespace atrium {
struct sHostRecord;
}

// RegisterPlugIn's registration record: the number of plug-in view kinds, the size of the palette
// state the configuration file keeps for them and the state buffer (owned by the bridge).
struct PlugInRegistration {
  WORD wViewCount;
  WORD wPaletteStateSize;
  void* pPaletteState;
};

PF_BEGIN_C
PFAPI int InitLiaison(atrium::sHostRecord* record);
PFAPI atrium::sHostRecord* GetDbInfo2(void);
PFAPI int InitBeforeParentCreate(void);
PFAPI int InitAfterParentCreate(void);
PFAPI int RegisterPlugIn(PlugInRegistration* out);
PFAPI int InitViewPaletteDesc(void* descriptors, void* names);
PFAPI void UpdateGlobalMenu(void);
PFAPI void DestroyLiaison(void);
PFAPI BOOL PlugInOnIdle(int idleCount);
PFAPI BOOL PlugInPretranslateMessage(MSG* msg);
PFAPI void PerformPlugInCommand(UINT id);
PFAPI BOOL PlugInQueryExit(void);
PFAPI void PlugInDoCommand(int code, void* sourceView);
PFAPI HWND CreateSrcView(void* windowEntry);
PFAPI HWND CreatePlugInView(void* windowEntry);
PFAPI HWND CreateErrorView(void* windowEntry);
PFAPI void ShowErrorView(int flag, int show);
PFAPI void AddError(int kind, const char* file, int line, const char* text);
PFAPI void UpdateErrorViewFonts(void);
PFAPI HWND OwnedPlugInWindow(HWND hwnd);
PFAPI BOOL PlugInOpenFileDlg(char* path, HWND target, int line, const RECT* rect);
PFAPI void PlugInGetCurTextFile(char* buffer, int size);
PFAPI void PlugInSet3DColors(const DWORD* colors);
PFAPI void ShowExecPos(int mode, int line, const char* file);
PFAPI int EditDebugNotification(int code);
PFAPI void RepaintPlugInMarkers(void);
PFAPI BOOL CheckPlugInDrop(HWND source, HWND target);
PFAPI BOOL CheckPlugInDropWindowAtPos(HWND source, int x, int y);
PFAPI void PerformDropCommand(HWND source, HWND target);
PFAPI void PerformPlugInDrop(HWND target, int sourceKind, const char* text);
PFAPI const char* PilvoGetSearchPath(void);
PFAPI void PilvoSetSearchPath(const char* path);
PFAPI WORD PilvoGetShowDataTip(void);
PFAPI void PilvoSetShowDataTip(WORD on);
PFAPI WORD PilvoGetDataTipDelay(void);
PFAPI void PilvoSetDataTipDelay(WORD ms);
PF_END_C
