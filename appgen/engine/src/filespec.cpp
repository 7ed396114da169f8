// The hand-off to the running environment (see filespec.h).
#include "sprout/filespec.h"

#include <windows.h>

#include <pf/cmdline.h>

#include "sprout/startup.h"

namespace sprout {

namespace {

constexpr char kEnvironmentClass[] = "Peerline Dbgr Class";
constexpr UINT kTickMs = 100;
constexpr int kTicksAllowed = 5;

}  // namespace

std::string EnvironmentProgramBesideModule() {
  const std::string dir = ModuleDirectory();
  return dir.find('\\') == std::string::npos ? std::string() : dir + "\\ATRIUM.EXE";
}

bool CEnvironmentLink::FindEnvironmentWindow() {
  // The desktop service lists only the windows of this user's session.
  window_ = FindWindowA(kEnvironmentClass, nullptr);
  return window_ != nullptr;
}

bool CEnvironmentLink::StartEnvironment() {
  if (FindEnvironmentWindow()) return true;
  if (program_.empty() || GetFileAttributesA(program_.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // By its path and an argument vector: a folder name with blanks cannot pick another program.
  std::string line = pf::JoinCommandLine({program_});
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(program_.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const UINT_PTR timer = SetTimer(nullptr, 0, kTickMs, nullptr);
  int ticks = 0;
  bool found = false;
  while (!(found = FindEnvironmentWindow()) && ticks <= kTicksAllowed) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
      ++ticks;
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The program is ending: no more waiting, and the quit goes back to its own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  KillTimer(nullptr, timer);
  return found;
}

LRESULT CEnvironmentLink::SendAtomMessage(UINT msg, WPARAM wParam, const std::string& text) {
  if (!window_ || !IsWindow(window_)) return 0;
  // A longer path would give no atom and the receiver nothing to read.
  if (text.empty() || text.size() > kMaxAtomText) return 0;
  ATOM atom = GlobalAddAtomA(text.c_str());
  if (!atom) return 0;
  LRESULT answer = SendMessageA(window_, msg, wParam, static_cast<LPARAM>(atom));
  GlobalDeleteAtom(atom);
  return answer;
}

bool CEnvironmentLink::OpenProject(const std::string& projectFile) {
  return StartEnvironment() && SendAtomMessage(kMsgOpenProject, 0, projectFile) != 0;
}

bool CEnvironmentLink::GenerateOptionFile(const std::string& optionFile, int platform, int kind) {
  const WPARAM wp = static_cast<WPARAM>((platform & 0xFF) << 8 | (kind & 0xFF));
  return StartEnvironment() && SendAtomMessage(kMsgGenOptionFile, wp, optionFile) != 0;
}

}  // namespace sprout
