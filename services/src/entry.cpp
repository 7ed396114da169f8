// The services' front door: StartIDE and its start-up order, the shutdown calls, the environment
// mode word, the small exported services and the start-up logo window.
#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "atrium/standin.h"
#include "concierge.h"
#include "crest.h"
#include "dibfile.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "svc.h"
#include "vcs.h"

namespace svc {

// The record is built on the first call, so it can be used before StartIDE has run, and each
// caller gets the same one.
State& S() {
  static State state;
  return state;
}

// Text beyond 1199 characters is cut, because vsnprintf keeps the last byte of the buffer for the
// terminator. ReceivedIdle differs from this and Received only in the last argument it passes on.
void Trace(const char* fmt, ...) {
  char line[1200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine("concierge", line, true);
}

void Received(const char* fmt, ...) {
  char line[1200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine("concierge", line, true);
}

void ReceivedIdle(const char* fmt, ...) {
  char line[1200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  atrium::standin::WriteLine("concierge", line, false);
}

// The callers pass an uninitialised variable, so value may be read only after a true return.
bool Chosen(const char* key, long& value) { return atrium::standin::Lookup("concierge", key, value); }

namespace {
// The library is loaded once, at the first request, and a failed load is remembered too: from then
// on each entry comes back null and the callers use their fallbacks.
FARPROC CrestEntry(WORD ordinal) {
  static HMODULE crest = LoadLibraryA("crest");
  return crest ? GetProcAddress(crest, MAKEINTRESOURCEA(ordinal)) : nullptr;
}
}  // namespace

// Never returns null, so the result can go straight into a "%s" format or a message box caption.
const char* ProductCaption() {
  auto caption = reinterpret_cast<CrestCaptionProc>(CrestEntry(kCrestGetProductCaption));
  const char* text = caption ? caption() : nullptr;
  return text ? text : "";
}

// When the library or its entry is absent, the answer is true.
bool IsCppEdition() {
  auto answer = reinterpret_cast<CrestAnswerProc>(CrestEntry(kCrestIsCppEdition));
  return answer ? answer() != 0 : true;
}

// Opt and VarOpt dereference the project manager's pointer at once, so they need a set to be
// there. SetRunArgsForDebug, which allows for null, fetches the pointer itself.
const tagALL_OPT& Opt() { return *static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS()); }
tagALL_VAROPT& VarOpt() { return *GETPROJECTALLVAROPTIONS(); }
bool UsesExternalMake() { return Opt().make.makeMode != 0; }
bool ProjectBuildable() { return Opt().buildable != 0; }
bool ProjectIsJava() { return ISJAVAPROJECT() != FALSE; }

}  // namespace svc

namespace entry_logo {

constexpr char kLogoClass[] = "Peerline IDE Logo Class";

// State of the single logo window. The picture is either in dib (useDib true) or in bitmap, which
// WM_CREATE selects into memory. ShowIDELogo fills the picture fields before it creates the
// window, and WM_DESTROY releases them.
struct Logo {
  HWND window = nullptr;
  HBITMAP bitmap = nullptr;
  HDC memory = nullptr;
  // What the memory DC held before the bitmap; it has to be selected back before the DC and the
  // bitmap are deleted.
  HGDIOBJ previous = nullptr;
  int imageWidth = 0, imageHeight = 0;
  int windowWidth = 0, windowHeight = 0;
  porch::sDib dib;
  bool useDib = false;
  // Set once the window is placed and cleared as the first step of closing; while it is 0,
  // activation changes, keys and clicks close nothing.
  int logoShown = 0;
  int autoDismiss = 0;
  // Nonzero while the key that opened the logo is still down: its repeated key-down messages are
  // then ignored, and the version text is shown as a whole line.
  int keyHeld = 0;
};
Logo g_logo;

// Keeps the trailing backslash so that a file name can be appended directly: "C:\App\ide.exe"
// gives "C:\App\". On failure the result is empty, and a name appended to it is then relative to
// the current directory.
std::string ProgramDirectory() {
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length equal to the buffer size means that the path was truncated.
  if (n == 0 || n >= sizeof path) return {};
  char* slash = std::strrchr(path, '\\');
  if (slash) slash[1] = 0;
  return path;
}

// The version shown on the logo: the first line of QOVLOGO.VER beside the program, or "7.50";
// only its first word unless the key that opened the logo is still held.
std::string VersionText(bool wholeLine) {
  std::string text = "7.50";
  std::string path = ProgramDirectory() + "QOVLOGO.VER";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    char buf[256];
    DWORD got = 0;
    // One byte is held back for the terminator, so at most 255 bytes of the file are looked at.
    if (ReadFile(h, buf, sizeof buf - 1, &got, nullptr)) {
      buf[got] = 0;
      std::string line(buf);
      std::size_t nl = line.find('\n');
      if (nl != std::string::npos) line.resize(nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // An empty first line leaves the default text in place.
      if (!line.empty()) text = line;
    }
    CloseHandle(h);
  }
  if (!wholeLine) {
    // For example, "7.51 beta" becomes "7.51".
    std::size_t cut = text.find_first_of(" \t");
    if (cut != std::string::npos) text.resize(cut);
  }
  return text;
}

// Draws a one-pixel border inside the given rectangle, with the light edge at the top left when
// raised and at the bottom right otherwise. LineTo leaves out its end point, so each line starts
// on the pixel the one before it left open, and the last one ends beside the pixel where the first
// began.
void Frame(HDC dc, int x, int y, int w, int h, bool raised) {
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
  HPEN white = CreatePen(PS_SOLID, 1, RGB(0xFF, 0xFF, 0xFF));
  HGDIOBJ old = SelectObject(dc, raised ? white : grey);
  MoveToEx(dc, x, y + h - 1, nullptr);
  LineTo(dc, x, y);
  LineTo(dc, x + w - 1, y);
  SelectObject(dc, raised ? grey : white);
  LineTo(dc, x + w - 1, y + h - 1);
  LineTo(dc, x, y + h - 1);
  // The pens must be out of the DC before they can be deleted.
  SelectObject(dc, old);
  DeleteObject(grey);
  DeleteObject(white);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  SetBkMode(dc, TRANSPARENT);
  if (g_logo.useDib)
    StretchDIBits(dc, 4, 4, g_logo.imageWidth, g_logo.imageHeight, 0, 0, g_logo.imageWidth, g_logo.imageHeight,
                  g_logo.dib.bits.data(), g_logo.dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  else if (g_logo.memory)
    BitBlt(dc, 4, 4, g_logo.imageWidth, g_logo.imageHeight, g_logo.memory, 0, 0, SRCCOPY);
  // The outer frame is 8 larger than the picture, which is the final window size: ShowIDELogo
  // creates the window 7 larger and its MoveWindow adds 1. The inner frame starts at 3 and so runs
  // just around the picture drawn at 4.
  Frame(dc, 0, 0, g_logo.imageWidth + 8, g_logo.imageHeight + 8, true);
  Frame(dc, 3, 3, g_logo.imageWidth + 2, g_logo.imageHeight + 2, false);
  HFONT font = CreateFontA(11, 7, 0, 0, 400, FALSE, FALSE, FALSE, ANSI_CHARSET, 2, 0, 2, 0x12, "Small Fonts");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const double lineHeight = tm.tmHeight + tm.tmExternalLeading + 1;
  char first[300];
  std::snprintf(first, sizeof first, "%s \xB7 Version %s", svc::ProductCaption(), VersionText(g_logo.keyHeld != 0).c_str());
  const struct {
    const char* text;
    double k;
  } lines[] = {{first, 3.25}, {"Environment services of the development system", 2.4}, {"All rights reserved.", 1.55}};
  for (const auto& line : lines) {
    SIZE size{};
    int n = static_cast<int>(std::strlen(line.text));
    GetTextExtentPoint32A(dc, line.text, n, &size);
    // k is the distance of the line's top from the picture's bottom edge, in line heights. With a
    // picture 300 high and a line height of 12, the three lines start at 304 - 39 = 265, 304 - 29
    // = 275 and 304 - 19 = 285.
    int y = g_logo.imageHeight + 4 - static_cast<int>(std::lround(lineHeight * line.k));
    TextOutA(dc, (g_logo.windowWidth - size.cx) / 2, y, line.text, n);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  EndPaint(hwnd, &ps);
}

// Closes the logo by sending it a key press, so that this way out shares the closing code in
// LogoProc. keyHeld has to be cleared first, or WM_KEYDOWN would ignore the message.
void Dismiss(HWND hwnd) {
  if (!g_logo.logoShown) return;
  g_logo.keyHeld = 0;
  SendMessageA(hwnd, WM_KEYDOWN, 0, 0);
}

LRESULT CALLBACK LogoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      SetWindowWord(hwnd, 0, 0);
      SetWindowLongA(hwnd, 2, 0);
      SetWindowLongA(hwnd, 6, 0);
      if (g_logo.bitmap) {
        // The window's DC serves only as the model for the memory DC, which keeps the bitmap
        // selected until WM_DESTROY so that Paint can copy from it.
        HDC dc = GetDC(hwnd);
        g_logo.memory = CreateCompatibleDC(dc);
        ReleaseDC(hwnd, dc);
        g_logo.previous = SelectObject(g_logo.memory, g_logo.bitmap);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE && g_logo.logoShown) Dismiss(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_KEYDOWN:
      if (g_logo.keyHeld) return 0;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_SYSKEYDOWN:
      if (g_logo.logoShown) {
        // Cleared before the window is hidden and destroyed, because both can send WM_ACTIVATE,
        // which would otherwise call Dismiss and enter this branch again.
        g_logo.logoShown = 0;
        if (svc::S().startupInProgress && svc::S().mainWindow) BringWindowToTop(svc::S().mainWindow);
        ShowWindow(hwnd, SW_HIDE);
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_KEYUP:
      g_logo.keyHeld = 0;
      return 0;
    case WM_SETFOCUS:
      // The second counts from the moment the logo gets the focus, but the timer message arrives
      // only when the thread next takes messages from its queue.
      if (g_logo.autoDismiss) SetTimer(hwnd, 0, 1000, nullptr);
      return 0;
    case WM_TIMER:
      // A window timer repeats until it is killed, and one tick is enough here.
      KillTimer(hwnd, 0);
      Dismiss(hwnd);
      return 0;
    case WM_DESTROY:
      if (g_logo.memory) {
        // A bitmap cannot be deleted while it is selected into a DC, hence the order: select the
        // old one back, delete the DC, then delete the bitmap.
        SelectObject(g_logo.memory, g_logo.previous);
        DeleteDC(g_logo.memory);
        g_logo.memory = nullptr;
      }
      if (g_logo.bitmap) DeleteObject(g_logo.bitmap);
      g_logo.bitmap = nullptr;
      g_logo.dib = porch::sDib();
      g_logo.useDib = false;
      g_logo.window = nullptr;
      g_logo.logoShown = 0;
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// Needs moduleInstance, so StartIDE sets that first. Registering again fails and leaves the
// existing class in use, which is why the result is not looked at.
void RegisterLogoClass() {
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = LogoProc;
  // Room for what WM_CREATE sets: a word at offset 0 and longs at offsets 2 and 6, 2 + 4 + 4 = 10
  // bytes.
  wc.cbWndExtra = 10;
  wc.hInstance = svc::S().moduleInstance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = kLogoClass;
  RegisterClassA(&wc);
}

}  // namespace entry_logo

using svc::S;

LRESULT LogoWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return entry_logo::LogoProc(hwnd, msg, wp, lp); }

void ShowIDELogo(int autoDismiss, int keyHeld) {
  svc::Received("ShowIDELogo %d %d", autoDismiss, keyHeld);
  using entry_logo::g_logo;
  // A logo that is still up is left as it is, and its fields must not be overwritten beneath it.
  if (g_logo.window && IsWindow(g_logo.window)) return;
  // The image: the picture file beside the program on a screen of more than 16 colours (every
  // size in it checked against the file), else the bitmap resource of the edition library.
  HDC screen = GetDC(nullptr);
  const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  g_logo.useDib = false;
  g_logo.bitmap = nullptr;
  if (bits > 4) {
    std::string file = entry_logo::ProgramDirectory() + "QOVLOGO.DAT";
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES && porch::LoadDibFile(file.c_str(), g_logo.dib)) {
      g_logo.useDib = true;
      g_logo.imageWidth = g_logo.dib.width;
      // A DIB stored top-down has a negative height; the layout needs its magnitude, so -200
      // counts as 200.
      g_logo.imageHeight = g_logo.dib.height < 0 ? -g_logo.dib.height : g_logo.dib.height;
    }
  }
  HMODULE crest = g_logo.useDib ? nullptr : LoadLibraryA("crest");
  g_logo.bitmap = crest ? LoadBitmapA(crest, "IDELOGO") : nullptr;
  BITMAP bm{};
  if (!g_logo.useDib) {
    const bool sized = g_logo.bitmap && GetObjectA(g_logo.bitmap, sizeof bm, &bm);
    g_logo.imageWidth = sized ? bm.bmWidth : 0;
    g_logo.imageHeight = sized ? bm.bmHeight : 0;
  }
  g_logo.windowWidth = g_logo.imageWidth + 7;
  g_logo.windowHeight = g_logo.imageHeight + 7;
  g_logo.autoDismiss = autoDismiss;
  // Both values must be set before the window is shown: WM_SETFOCUS reads autoDismiss and the
  // first paint reads keyHeld.
  g_logo.keyHeld = keyHeld;
  HWND w = CreateWindowExA(0, entry_logo::kLogoClass, svc::ProductCaption(), 0x80000008, 0, 0, g_logo.windowWidth,
                           g_logo.windowHeight, S().mainWindow, nullptr, S().moduleInstance, nullptr);
  // Without a window no WM_DESTROY will come to free the bitmap, so it is freed here.
  if (!w) {
    if (g_logo.bitmap) DeleteObject(g_logo.bitmap);
    g_logo.bitmap = nullptr;
    return;
  }
  g_logo.window = w;
  RECT r;
  GetWindowRect(w, &r);
  int dx = GetSystemMetrics(SM_CXSCREEN), dy = GetSystemMetrics(SM_CYSCREEN);
  MoveWindow(w, (dx - g_logo.windowWidth) / 2, (dy - g_logo.windowHeight) / 2, r.right - r.left + 1, r.bottom - r.top + 1, FALSE);
  g_logo.logoShown = 1;
  ShowWindow(w, SW_SHOW);
  // Paints at once, since StartIDE carries on with its work before any message loop runs.
  UpdateWindow(w);
  SetFocus(w);
}

// Checks the host's record before anything is stored, so a rejected one leaves the state
// untouched. The order then matters: the module instance before the logo class, the class before
// the logo, and the project options before the commands whose state depends on the project.
// startupInProgress falls last, because a logo closed before that raises the main window.
void StartIDE(atrium::sIDEServices* record) {
  svc::Received("StartIDE signature=%d size=%d", record ? record->bSignature : -1, record ? record->cbSize : -1);
  if (!record || record->bSignature != atrium::kIdeServicesSignature) {
    MessageBoxA(nullptr, "Invalid version of concierge.DLL", "Error", MB_TASKMODAL | MB_ICONSTOP);
    return;
  }
  if (record->cbSize != atrium::kIdeServicesSize) {
    MessageBoxA(nullptr, "Invalid version of concierge.DLL", "Error (bad size)", MB_TASKMODAL | MB_ICONSTOP);
    return;
  }
  svc::State& s = S();
  // The pointer is kept, not a copy, so the host's record must outlive its use by the services.
  s.services = record;
  s.mainWindow = record->hwndMain;
  if (!s.moduleInstance) s.moduleInstance = GetModuleHandleA("concierge");
  entry_logo::RegisterLogoClass();
  if (record->pbShowLogo && *record->pbShowLogo) ShowIDELogo(1, 0);
  svc::Trace("SETPROJECTOPTIONS(0, 1)");
  SETPROJECTOPTIONS(0, 1);
  svc::Trace("INITPROJECTOPTIONS");
  INITPROJECTOPTIONS();
  svc::StopBuildCommand(false);
  svc::StartUpBuildClient();
  SetProjectCmds(s.projectIsOpen);
  svc::SingleFileCommands(false);
  svc::AddFileCommand(false);
  svc::Trace("version-control library: %s", vcs::findVcsLibrary() ? "found" : "not found");
  svc::VcsConfigCommand(s.vcsLibraryFound != 0);
  svc::EnableCommand(7500, false);
  svc::EnableCommand(7525, false);
  svc::EnableCommand(7550, false);
  svc::EnableCommand(7580, false);
  svc::Command7425(false);
  svc::SettingsCommands(s.projectIsOpen != 0);
  svc::DllCommand(s.projectIsOpen && ISDLLPROJECT());
  svc::ResourceCommands(svc::ProjectHasResourceScript(), s.projectIsOpen && svc::ProjectIsJava());
  s.startupInProgress = 0;
}

// An answer supplied through Chosen returns before anything is closed; otherwise the project is
// closed first and the version-control session after it.
BOOL ExitIDE(void) {
  svc::Received("ExitIDE");
  long chosen;
  if (svc::Chosen("ExitIDE", chosen)) return chosen != 0;
  svc::Trace("EXITCURRENTPROJECT");
  EXITCURRENTPROJECT();
  vcs::endVcsSession();
  return TRUE;
}

void FreeIDEResources(void) {
  svc::Received("FreeIDEResources");
  svc::ShutDownBuildClient();
  svc::ForgetResourceEditorProcess();
}

HMENU GetMainMenuHandle(void) { return GetMenu(S().mainWindow); }

int GetKelmMode(void) { return S().kelmMode; }

// Adds bits to those already set, while 0 clears only bit 1: a mode of 5 becomes 4, not 0.
void SetKelmMode(int bits) {
  if (bits == 0) {
    ClearKelmMode(1);
    return;
  }
  S().kelmMode |= bits;
}

void ClearKelmMode(int bits) {
  // Only a call with exactly 4, the bit IsBuildInProgress tests, enables the idle commands; a
  // combined mask such as 5 clears the bit without doing so. The bit is still set during the call.
  if (bits == 4) svc::EnableIdleCommands(1);
  S().kelmMode &= ~bits;
}

// Returns 4 or 0, so test for nonzero and do not compare with 1.
int IsBuildInProgress(void) { return S().kelmMode & 4; }

// Hands out the live buffer, whose text changes with the next SetRunArgsForDebug and is emptied
// when the project is closed.
char* GetIDEArgLine(void) { return S().runArgumentLine; }

// Keeps the arguments in two places, the project's options when there are any and the line
// GetIDEArgLine returns. Null counts as empty text.
void SetRunArgsForDebug(const char* text) {
  const char* t = text ? text : "";
  tagALL_VAROPT* var = GETPROJECTALLVAROPTIONS();
  if (var) {
    // The field keeps at most its room; the length byte holds the text length modulo 256.
    var->SetText(varopt::kArguments, t);
    // Measured on the stored text, so it must follow SetText; 300 stored characters would give 300
    // % 256 = 44.
    var->body[varopt::kArguments + 1] = static_cast<unsigned char>(std::strlen(var->Text(varopt::kArguments)) % 256);
  }
  lstrcpynA(S().runArgumentLine, t, sizeof S().runArgumentLine);
}

void setPromptForBuildAtRun(int value) {
  svc::Received("setPromptForBuildAtRun %d", value);
  S().promptForBuildAtRun = value;
}
int getPromptForBuildAtRun(void) {
  long chosen;
  if (svc::Chosen("getPromptForBuildAtRun", chosen)) return static_cast<int>(chosen);
  return S().promptForBuildAtRun;
}

// Rewrites path in place, working from a copy because the same buffer receives the result. The
// copy holds at most 260 characters, path must have room for maxLength, and the return value 1
// says only that the arguments were usable.
int NormalizeGivenPath(char* path, int maxLength) {
  if (!path || maxLength <= 0) return 0;
  char copy[261];
  lstrcpynA(copy, path, sizeof copy);
  CondensePathStr(copy, path, maxLength, kCondenseKeep, 1);
  return 1;
}

void CenterDialog(HWND dialog) {
  RECT r;
  if (!GetWindowRect(dialog, &r) || !S().services || !S().services->pfnCentreWindow) return;
  // Starting from the present position means that the dialog stays where it is if the host's
  // function leaves x and y alone. The size is kept in either case.
  int x = r.left, y = r.top;
  S().services->pfnCentreWindow(reinterpret_cast<intptr_t>(&x), reinterpret_cast<intptr_t>(&y), reinterpret_cast<intptr_t>(&r), 0, 0);
  MoveWindow(dialog, x, y, r.right - r.left, r.bottom - r.top, FALSE);
}
