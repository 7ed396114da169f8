// The trace view (view kind 16, "Trace Messages"): the debug output of the program being
// debugged, repainted at most every 700 ms while lines arrive; its commands (trace file, output on
// or off, clearing); and three option dialogs: the class library's trace switches in "AFX.INI",
// the OLE LRPC spy switches in "OleTest.ini" and the Windows debug-kernel options. The lines
// themselves are the debug session's trace buffer's (tracering.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "viewkinds.h"

namespace atrium {

namespace TraceWin {
constexpr int kKind = 16;
constexpr UINT kTimerId = 1638, kTickMs = 700;
constexpr UINT kFirstCommand = 19850, kLastCommand = 19859;
enum : UINT {
  kOpenFile = 19850, kCloseFile, kPauseFile, kWinOptions, kMfcOptions, kOleOptions, kClear, kCommand19857,
  kOutputOn, kOutputOff
};

struct OutputState {
  bool toWindow = false, timerRunning = false, repaintPending = false;
  int lastMode = 0;
  HWND window = nullptr;
  bool monitorReady = false;
};

// The module body: the product caption for message boxes and the platform indicator (1 when the
// system version's two top bits are both set, 2 otherwise; the OLE LRPC spy needs 0); no status
// text shown yet.
void Init(const std::string& productCaption);
// Makes the view at its window entry, sets up the monitor and switches output on; null on failure.
HWND Open(ViewPlacement* placement);
bool IsOwnCommand(UINT id);
void SetOutput(int mode);
void OnDestroy();
void AddText(int length, const char* text);
void AddKernelText();
// The enabled and checked state of the view's commands.
void EnableMenu(HMENU menu);

const OutputState& State();
int PlatformIndicator();
void SetPlatformIndicator(int value);
// WM_PAINT messages the trace view has received since Open.
int PaintCount();
}  // namespace TraceWin

namespace TraceOpts {
constexpr char kMfcFile[] = "AFX.INI", kMfcSection[] = "Diagnostics";
constexpr char kSpyFile[] = "OleTest.ini", kSpySection[] = "OleSpy";

struct MfcTrace {
  int enabled = 0;
  uint16_t flags = 0;  // 1, 2, 4, 8, 16, 32: the six switches
};
struct OleSpy {
  int enabled = 0;
  int flags = 0;  // 1 full message information, 2 dump entire message
};
MfcTrace& Mfc();
OleSpy& Spy();

// Remembers the window, clears the output state, reads the settings and registers the monitor
// class "LrpcMonWndClass"; the monitor is ready when the window exists.
bool RegisterMonitorClass(HWND window);
void ReadAll();
void ReadMfcTrace();
void WriteMfcTrace();
void ReadOleSpy();
void WriteOleSpy();
// "0x" and four upper-case hexadecimal digits.
std::string FlagsText(unsigned flags);

// The profile writer (WritePrivateProfileStringA unless a test records the writes) and the system
// metric the Windows options ask (GetSystemMetrics unless a test answers it).
using ProfileWriter = BOOL(WINAPI*)(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
void SetProfileWriter(ProfileWriter writer);
using MetricProc = int(WINAPI*)(int index);
void SetMetricProc(MetricProc proc);

// The three dialogs; IDOK or IDCANCEL.
INT_PTR RunMfcDialog(HWND owner);
INT_PTR RunSpyDialog(HWND owner);
INT_PTR RunWinDialog(HWND owner);
// The last text shown in the status field by the option commands.
const std::string& LastStatus();

// The trace view's kind procedure.
LRESULT CALLBACK OnCommand(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
}  // namespace TraceOpts

}  // namespace atrium
