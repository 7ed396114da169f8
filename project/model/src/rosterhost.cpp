// What the project manager uses of its surroundings: message boxes with the product caption,
// the project status line, the edition answers (from `crest`, by number), the main window and its
// menu (through the frame painter's cpNCGetMenu when `bevel` is loaded), the project's update
// marks and the user's own store of the build password.
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>

#include "atrium/hostrec.h"
#include "crest.h"
#include "roster_options.h"

namespace rosterhost {

roster::BoxHook g_boxHook = nullptr;
roster::StatusHook g_statusHook = nullptr;
HWND g_main = nullptr;
bool g_projectOpen = false;
unsigned g_pendingUpdate = 0;
std::string g_passwordCache;
atrium::PROJECTHOSTINFO* g_host = nullptr;  // the main program's record, from INITPROJECTDLL
int g_edition[3] = {-1, -1, -1};  // Java, C/C++, limited: -1 asks the edition library

FARPROC CrestEntry(WORD ordinal) {
  static HMODULE crest = LoadLibraryA("crest");
  if (!crest) return nullptr;
  return GetProcAddress(crest, MAKEINTRESOURCEA(ordinal));
}

int CrestAnswer(WORD ordinal, int fallback) {
  auto fn = reinterpret_cast<CrestAnswerProc>(CrestEntry(ordinal));
  return fn ? fn() : fallback;
}

std::string PasswordPath() {
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  if (n == 0 || n >= sizeof dir) return {};
  return std::string(dir) + "\\BUILDPW.DAT";
}

}  // namespace rosterhost

namespace roster {

void SetBoxHook(BoxHook hook) { rosterhost::g_boxHook = hook; }
void SetStatusHook(StatusHook hook) { rosterhost::g_statusHook = hook; }

int ShowBox(const char* text, const char* caption, UINT type) {
  if (rosterhost::g_boxHook) return rosterhost::g_boxHook(text, caption ? caption : ProductCaption(), type);
  return MessageBoxA(rosterhost::g_main, text, caption ? caption : ProductCaption(), type);
}

void StatusText(const char* text, int level) {
  if (rosterhost::g_statusHook) {
    rosterhost::g_statusHook(text, level);
    return;
  }
  // The host paints the text in its main window's caption area: mode 1 normal, 2 an error; an
  // empty text clears the field.
  if (atrium::PROJECTHOSTINFO* host = rosterhost::g_host) {
    if (text && *text) {
      if (host->pfnPaintStatus) host->pfnPaintStatus(reinterpret_cast<intptr_t>(text), level >= 3 ? 2 : 1, 0, 0, 0);
    } else if (host->pfnRebuildCaption) {
      host->pfnRebuildCaption(0, 0, 0, 0, 0);
    }
    return;
  }
  OutputDebugStringA((std::string("roster status: ") + (text ? text : "")).c_str());
}

void SetHostRecord(atrium::PROJECTHOSTINFO* host) { rosterhost::g_host = host; }

void HostSaveProjectState() {
  if (rosterhost::g_host && rosterhost::g_host->pfnReadBreakpoints) rosterhost::g_host->pfnReadBreakpoints(0, 0, 0, 0, 0);
}

void HostLoadProjectState(const char* projectName) {
  if (rosterhost::g_host && rosterhost::g_host->pfnWriteBreakpoints && projectName)
    rosterhost::g_host->pfnWriteBreakpoints(reinterpret_cast<intptr_t>(projectName), 0, 0, 0, 0);
}

intptr_t HostHelp(int code, HWND window, intptr_t value, intptr_t data) {
  if (!rosterhost::g_host || !rosterhost::g_host->pfnShellService) return 0;
  return rosterhost::g_host->pfnShellService(code, reinterpret_cast<intptr_t>(window), value, data, 0);
}

atrium::PROJECTHOSTINFO* HostRecord() { return rosterhost::g_host; }

bool HelpModeOn() { return HostHelp(1, nullptr, 0, 0) != 0; }
void HelpForWindow(HWND window) { HostHelp(3, window, 0, 0); }
void HelpCommand(HWND window, intptr_t value, intptr_t data) { HostHelp(5, window, value, data); }
void HelpForDialog(HWND window, intptr_t reason, intptr_t data) { HostHelp(7, window, reason, data); }
void HelpForMenu(HWND window, intptr_t itemAndFlags, intptr_t menu) { HostHelp(8, window, itemAndFlags, menu); }

const char* ProductCaption() {
  static std::string caption;
  auto fn = reinterpret_cast<CrestCaptionProc>(rosterhost::CrestEntry(kCrestGetProductCaption));
  caption = fn ? fn() : "Vantorixland C++";
  return caption.c_str();
}
bool IsJavaEdition() {
  return rosterhost::g_edition[0] >= 0 ? rosterhost::g_edition[0] != 0 : rosterhost::CrestAnswer(kCrestIsJavaEdition, 0) != 0;
}
bool IsCppEdition() {
  return rosterhost::g_edition[1] >= 0 ? rosterhost::g_edition[1] != 0 : rosterhost::CrestAnswer(kCrestIsCppEdition, 1) != 0;
}
bool IsLimitedEdition() {
  return rosterhost::g_edition[2] >= 0 ? rosterhost::g_edition[2] != 0 : rosterhost::CrestAnswer(kCrestIsLimitedEdition, 0) != 0;
}
void SetEdition(int java, int cpp, int limited) {
  rosterhost::g_edition[0] = java;
  rosterhost::g_edition[1] = cpp;
  rosterhost::g_edition[2] = limited;
}

void SetMainWindow(HWND hwnd) { rosterhost::g_main = hwnd; }
HWND MainWindow() { return rosterhost::g_main; }

HMENU MainMenu() {
  HWND main = rosterhost::g_main;
  if (!main) return nullptr;
  // The frame painter keeps the menu of a window whose caption and menu bar it paints itself;
  // without that library the window's own menu is the main menu.
  using NCGetMenuProc = HMENU (*)(HWND);
  static HMODULE bevel = LoadLibraryA("bevel");
  static auto ncGetMenu = bevel ? reinterpret_cast<NCGetMenuProc>(GetProcAddress(bevel, "cpNCGetMenu")) : nullptr;
  if (ncGetMenu) {
    if (HMENU m = ncGetMenu(main)) return m;
  }
  return GetMenu(main);
}

bool ProjectOpen() { return rosterhost::g_projectOpen; }
void SetProjectOpen(bool open) { rosterhost::g_projectOpen = open; }
void MarkProjectUpdate(unsigned bits) { rosterhost::g_pendingUpdate |= bits; }
unsigned PendingUpdate() { return rosterhost::g_pendingUpdate; }
void ClearPendingUpdate(unsigned bits) { rosterhost::g_pendingUpdate &= ~bits; }

void CancelCurrentProjectFromOptions() { rosterhost::g_projectOpen = false; }

bool StorePassword(const char* password) {
  std::string path = rosterhost::PasswordPath();
  if (path.empty()) return false;
  rosterhost::g_passwordCache = password ? password : "";
  // The Windows directory lives in the owner-only layer home, so the file is the user's alone.
  std::string tmp = path + "~";
  FILE* f = pf_fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(rosterhost::g_passwordCache.data(), 1, rosterhost::g_passwordCache.size(), f) == rosterhost::g_passwordCache.size();
  if (std::fclose(f) != 0) ok = false;
  if (ok) ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) pf_remove(tmp.c_str());
  return ok;
}

std::size_t PasswordLength() {
  std::string path = rosterhost::PasswordPath();
  FILE* f = path.empty() ? nullptr : pf_fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::size_t n = 0;
  char buf[64];
  std::size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) n += k;
  std::fclose(f);
  return n;
}

}  // namespace roster
