// Stand-in for the editor bridge `liaison`, until the bridge itself (with the editor library
// behind it) is built. It has the bridge's exports and answers them as the bridge's contract
// says, records each call (atrium/standin.h) and lets a test choose the answers that show the
// main program's failure paths:
//   liaison.InitLiaison, liaison.RegisterPlugIn, liaison.RegisterPlugIn.count,
//   liaison.InitBeforeParentCreate, liaison.InitAfterParentCreate, liaison.PlugInQueryExit,
//   liaison.PlugInPretranslateMessage (1: takes every message of that number: .msg),
//   liaison.PlugInOnIdle.more (answers true while the idle count is below it).
#include <windows.h>

#include <cstring>
#include <string>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "liaison.h"
#include "unknown.h"

namespace {

constexpr char kLib[] = "liaison";
atrium::sHostRecord* g_record = nullptr;
unsigned char g_paletteState[1024];
std::string g_searchPath;
WORD g_showDataTip = 1;
WORD g_dataTipDelay = 500;

long Ans(const char* key, long dflt) { return atrium::standin::Answer(kLib, key, dflt); }

}  // namespace

int InitLiaison(atrium::sHostRecord* record) {
  bool ok = record && record->bSignature == atrium::kHostRecordSignature && record->cbSize == atrium::kHostRecordSize;
  atrium::standin::Log(kLib, "InitLiaison signature=%d size=%d", record ? record->bSignature : -1, record ? record->cbSize : -1);
  long forced;
  if (atrium::standin::Lookup(kLib, "InitLiaison", forced)) return static_cast<int>(forced);
  if (!ok) return 1;
  g_record = record;
  return 0;
}

atrium::sHostRecord* GetDbInfo2(void) { return g_record; }

int InitBeforeParentCreate(void) {
  atrium::standin::Log(kLib, "InitBeforeParentCreate");
  return static_cast<int>(Ans("InitBeforeParentCreate", 0));
}

int InitAfterParentCreate(void) {
  atrium::standin::Log(kLib, "InitAfterParentCreate /kelm");
  return static_cast<int>(Ans("InitAfterParentCreate", 0));
}

int RegisterPlugIn(PlugInRegistration* out) {
  atrium::standin::Log(kLib, "RegisterPlugIn");
  if (out) {
    out->wViewCount = static_cast<WORD>(Ans("RegisterPlugIn.count", 2));
    out->wPaletteStateSize = sizeof g_paletteState;
    out->pPaletteState = g_paletteState;
  }
  return static_cast<int>(Ans("RegisterPlugIn", 0));
}

int InitViewPaletteDesc(void*, void*) {
  atrium::standin::Log(kLib, "InitViewPaletteDesc");
  return 0;
}

void UpdateGlobalMenu(void) {
  atrium::standin::Log(kLib, "UpdateGlobalMenu");
  if (!g_record || !g_record->phwndMain) return;
  HMENU bar = GetMenu(*g_record->phwndMain);
  HMENU environment = bar ? GetSubMenu(bar, 3) : nullptr;
  if (!environment) return;
  AppendMenuA(environment, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(environment, MF_STRING, 10500, "&Editing/Browsing Settings...");
  AppendMenuA(environment, MF_STRING, 10501, "&Global Find...");
}

void ReleasePilvoInterfaces();

void DestroyLiaison(void) {
  atrium::standin::Log(kLib, "DestroyLiaison");
  ReleasePilvoInterfaces();
}

BOOL PlugInOnIdle(int idleCount) {
  atrium::standin::LogIdle(kLib, "PlugInOnIdle %d", idleCount);
  return idleCount < Ans("PlugInOnIdle.more", 0);
}

BOOL PlugInPretranslateMessage(MSG* msg) {
  long takes = Ans("PlugInPretranslateMessage.msg", 0);
  if (msg && takes && msg->message == static_cast<UINT>(takes)) {
    atrium::standin::Log(kLib, "PlugInPretranslateMessage took 0x%x", msg->message);
    return TRUE;
  }
  return FALSE;
}

void PerformPlugInCommand(UINT id) { atrium::standin::Log(kLib, "PerformPlugInCommand %u", id); }

BOOL PlugInQueryExit(void) {
  atrium::standin::Log(kLib, "PlugInQueryExit");
  return Ans("PlugInQueryExit", 1) != 0;
}

void PlugInDoCommand(int code, void* sourceView) {
  atrium::standin::Log(kLib, "PlugInDoCommand %d %s", code, sourceView ? "view" : "none");
}

HWND CreateSrcView(void*) {
  atrium::standin::Log(kLib, "CreateSrcView");
  return nullptr;
}
HWND CreatePlugInView(void*) {
  atrium::standin::Log(kLib, "CreatePlugInView");
  return nullptr;
}
HWND CreateErrorView(void*) {
  atrium::standin::Log(kLib, "CreateErrorView");
  return nullptr;
}
void ShowErrorView(int flag, int show) { atrium::standin::Log(kLib, "ShowErrorView %d %d", flag, show); }
void AddError(int kind, const char* file, int line, const char* text) {
  atrium::standin::Log(kLib, "AddError %d %s %d \"%s\"", kind, file ? file : "0", line, text ? text : "");
}
void UpdateErrorViewFonts(void) {}
HWND OwnedPlugInWindow(HWND) { return nullptr; }
BOOL PlugInOpenFileDlg(char* path, HWND, int line, const RECT*) {
  atrium::standin::Log(kLib, "PlugInOpenFileDlg \"%s\" %d", path ? path : "", line);
  if (path) path[0] = 0;
  return TRUE;
}
void PlugInGetCurTextFile(char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
}
void PlugInSet3DColors(const DWORD*) { atrium::standin::Log(kLib, "PlugInSet3DColors"); }
void ShowExecPos(int mode, int line, const char* file) {
  atrium::standin::Log(kLib, "ShowExecPos %d %d \"%s\"", mode, line, file ? file : "");
}
int EditDebugNotification(int code) {
  atrium::standin::Log(kLib, "EditDebugNotification %d", code);
  return 0;
}
void RepaintPlugInMarkers(void) {}
BOOL CheckPlugInDrop(HWND, HWND) { return FALSE; }
BOOL CheckPlugInDropWindowAtPos(HWND, int, int) { return FALSE; }
void PerformDropCommand(HWND, HWND) {}
void PerformPlugInDrop(HWND, int, const char*) {}
const char* PilvoGetSearchPath(void) { return g_searchPath.c_str(); }
void PilvoSetSearchPath(const char* path) { g_searchPath = path ? path : ""; }
WORD PilvoGetShowDataTip(void) { return g_showDataTip; }
void PilvoSetShowDataTip(WORD on) { g_showDataTip = on; }
WORD PilvoGetDataTipDelay(void) { return g_dataTipDelay; }
void PilvoSetDataTipDelay(WORD ms) { g_dataTipDelay = ms; }

// Exports 70 and 71, by number, for the editor library: it hands over its application object
// (the bridge takes its ten interfaces at once and keeps them until DestroyLiaison) and reads the
// host record.
namespace {

// The editor library's interfaces start with the common tools library's iUnknown.
using sPilvoUnknown = iUnknown;

constexpr uint16_t kPilvoIds[10] = {28, 32, 4, 14, 40, 27, 48, 6, 13, 54};
sPilvoUnknown* g_pilvoObject = nullptr;
sPilvoUnknown* g_pilvoInterfaces[10] = {};

void SetPilvoObject(sPilvoUnknown* app) {
  atrium::standin::Log(kLib, "SetPilvoObject");
  g_pilvoObject = app;
  for (int i = 0; i < 10 && app; ++i) {
    void* out = nullptr;
    int32_t status = app->QueryInterface(kPilvoIds[i], &out);
    g_pilvoInterfaces[i] = static_cast<sPilvoUnknown*>(out);
    atrium::standin::Log(kLib, "QueryInterface %u: 0x%x", kPilvoIds[i], static_cast<unsigned>(status));
  }
}

atrium::sHostRecord* PilvoHostRecord() { return g_record; }

}  // namespace

// The editor's application commands (interface 28) with a reference, or null when the editor has
// not handed its application object over; the caller releases it.
extern "C" PFAPI void* GetPilvoObject() {
  if (!g_pilvoObject) return nullptr;
  void* out = nullptr;
  return g_pilvoObject->QueryInterface(28, &out) == 0 ? out : nullptr;
}

void ReleasePilvoInterfaces() {
  for (sPilvoUnknown*& p : g_pilvoInterfaces) {
    if (p) p->Release();
    p = nullptr;
  }
  g_pilvoObject = nullptr;
}

PF_EXPORTS_BEGIN
PF_EXPORT_ORDINAL_ONLY(70, SetPilvoObject)
PF_EXPORT_ORDINAL_ONLY(71, PilvoHostRecord)
PF_EXPORTS_END
