// Stand-in for the environment services `concierge`, until the services are built. It has the
// services' exports that the main program uses and answers them as their contract says, records
// each call (atrium/standin.h) and lets a test choose answers:
//   concierge.OldIDEWndProc (the answer to WM_COMMAND), concierge.ExitIDE,
//   concierge.BuildCancelled, concierge.ResourceEditorExit, concierge.MakeUpAll,
//   concierge.MakeUpAllEx, concierge.OnIdlePreloadBuildDLLs.more (wants idle time while the count
//   is below it).
// Messages 0x801 to 0x827 are recorded with the text of their global atom where they carry one
// (0x802, open a project, answers 1 when the atom names a project path).
#include <windows.h>

#include <string>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "concierge.h"

namespace {

constexpr char kServicesLib[] = "concierge";
atrium::sIDEServices* g_services = nullptr;
int g_mode = 0;

long CAns(const char* key, long dflt) { return atrium::standin::Answer(kServicesLib, key, dflt); }

std::string AtomText(LPARAM lp) {
  char text[260] = "";
  ATOM atom = static_cast<ATOM>(lp);
  if (atom && GlobalGetAtomNameA(atom, text, sizeof text)) return text;
  return {};
}

}  // namespace

void StartIDE(atrium::sIDEServices* record) {
  atrium::standin::Log(kServicesLib, "StartIDE signature=%d size=%d", record ? record->bSignature : -1, record ? record->cbSize : -1);
  if (!record || record->bSignature != atrium::kIdeServicesSignature) {
    MessageBoxA(nullptr, "Invalid version of concierge.DLL", "Error", MB_TASKMODAL | MB_ICONSTOP);
    return;
  }
  if (record->cbSize != atrium::kIdeServicesSize) {
    MessageBoxA(nullptr, "Invalid version of concierge.DLL", "Error (bad size)", MB_TASKMODAL | MB_ICONSTOP);
    return;
  }
  g_services = record;
}

BOOL OnIdlePreloadBuildDLLs(int idleCount) {
  atrium::standin::LogIdle(kServicesLib, "OnIdlePreloadBuildDLLs %d", idleCount);
  return idleCount < CAns("OnIdlePreloadBuildDLLs.more", 0);
}

BOOL ExitIDE(void) {
  atrium::standin::Log(kServicesLib, "ExitIDE");
  return CAns("ExitIDE", 1) != 0;
}

int BuildCancelled(HWND, UINT msg, WPARAM wp, LPARAM) {
  atrium::standin::Log(kServicesLib, "BuildCancelled 0x%x %lu", msg, static_cast<unsigned long>(wp & 0xFFFF));
  return static_cast<int>(CAns("BuildCancelled", 1));
}

int ResourceEditorExit(void) {
  atrium::standin::Log(kServicesLib, "ResourceEditorExit");
  return static_cast<int>(CAns("ResourceEditorExit", 1));
}

void FreeIDEResources(void) { atrium::standin::Log(kServicesLib, "FreeIDEResources"); }

LRESULT OldIDEWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) {
    atrium::standin::Log(kServicesLib, "OldIDEWndProc WM_COMMAND %u notify=%u", LOWORD(wp), HIWORD(wp));
    long answer = CAns("OldIDEWndProc", 1);
    // Exit and Exit & Discard end the program: the services close the main window (ExitIDE was
    // already asked).
    if (answer == 1 && (LOWORD(wp) == 1650 || LOWORD(wp) == 1750)) PostMessageA(hwnd, WM_CLOSE, 1, 0);
    return answer;
  }
  if (msg == 0x802) {
    std::string path = AtomText(lp);
    atrium::standin::Log(kServicesLib, "OldIDEWndProc 0x802 open project \"%s\"", path.c_str());
    return path.empty() ? 0 : 1;
  }
  atrium::standin::Log(kServicesLib, "OldIDEWndProc 0x%x wParam=%lu lParam=%ld", msg, static_cast<unsigned long>(wp), static_cast<long>(lp));
  return 0;
}

void SetProjectCmds(int flag) { atrium::standin::Log(kServicesLib, "SetProjectCmds %d", flag); }
void ProjectCmdsOff(void) { atrium::standin::Log(kServicesLib, "ProjectCmdsOff"); }
int MakeUpAll(void) {
  atrium::standin::Log(kServicesLib, "MakeUpAll");
  return static_cast<int>(CAns("MakeUpAll", 0));
}
int MakeUpAllEx(int flag) {
  atrium::standin::Log(kServicesLib, "MakeUpAllEx %d", flag);
  return static_cast<int>(CAns("MakeUpAllEx", 0));
}
int IsBuildInProgress(void) { return (g_mode & 4) ? 1 : 0; }
int getPromptForBuildAtRun(void) { return static_cast<int>(CAns("getPromptForBuildAtRun", 0)); }
void setPromptForBuildAtRun(int value) { atrium::standin::Log(kServicesLib, "setPromptForBuildAtRun %d", value); }
namespace {
INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemTextA(dlg, 100, reinterpret_cast<const char*>(lp));
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}
}  // namespace

// The About box (flag 0): the product's name in a small modal box owned by the main window.
void ShowIDELogo(int flag, int extra) {
  atrium::standin::Log(kServicesLib, "ShowIDELogo %d %d", flag, extra);
  if (flag != 0) return;
  HMODULE self = GetModuleHandleA("concierge");
  HWND owner = g_services ? g_services->hwndMain : nullptr;
  DialogBoxParamA(self, "ABOUTBOX", owner, AboutProc, reinterpret_cast<LPARAM>("Vantorixland C++"));
}
int OpenNewSrcWindow(const char* file) {
  atrium::standin::Log(kServicesLib, "OpenNewSrcWindow \"%s\"", file ? file : "");
  return 1;
}
int OpenNewSrcWindowEx(const char* file, const RECT* rect) {
  if (rect)
    atrium::standin::Log(kServicesLib, "OpenNewSrcWindowEx \"%s\" (%ld,%ld)-(%ld,%ld)", file ? file : "", rect->left,
                         rect->top, rect->right, rect->bottom);
  else
    atrium::standin::Log(kServicesLib, "OpenNewSrcWindowEx \"%s\"", file ? file : "");
  return 1;
}
int NormalizeGivenPath(char* path, int maxLength) {
  if (path && maxLength > 3 && lstrlenA(path) > maxLength) {
    int n = lstrlenA(path);
    std::string tail = std::string(path + n - (maxLength - 3));
    lstrcpyA(path, ("..." + tail).c_str());
  }
  return 1;
}
int GetKelmMode(void) { return g_mode; }
void SetKelmMode(int bits) { g_mode |= bits; }
void ClearKelmMode(int bits) { g_mode &= ~bits; }
void StopBuildClient(void) { atrium::standin::Log(kServicesLib, "StopBuildClient"); }
void LBConstruct(void*) {}
void LBDestruct(void*) {}
int LBSuspend(void*, HWND) { return 1; }
void LBRestore(void*, HWND) {}
int LBEnumList(void*, int (*)(int, const char*, LPARAM), LPARAM) { return 0; }
