// Opening projects and the main window's private messages from other programs and from the
// project manager. Names that other programs hand over are queued and opened after the message
// has been answered.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <string>

#include "concierge.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_paths.h"
#include "svc.h"

namespace open_impl {

using svc::S;

constexpr UINT kOpenQueued = 0x813;

// Project paths handed over by other programs, opened in order once their message was answered.
std::deque<std::string> g_pending;

std::string AtomText(LPARAM lp) {
  char text[MAX_PATH + 1] = "";
  ATOM atom = static_cast<ATOM>(lp);
  if (!atom || !GlobalGetAtomNameA(atom, text, sizeof text)) return {};
  return text;
}

// A path handed over by another program: a full Windows path of printable file-name characters.
bool AcceptablePath(const std::string& path) {
  if (path.size() < 3 || path.size() >= MAX_PATH) return false;
  if (!(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') &&
      path.compare(0, 2, "\\\\") != 0)
    return false;
  for (unsigned char c : path)
    if (c < 0x20 || std::strchr("<>|\"*?", c)) return false;
  return true;
}

bool IsOpenProject(const std::string& path) {
  if (!S().projectIsOpen) return false;
  const char* dir = GETPROJECTDIRECTORY();
  char name[261] = "";
  GETPROJECTNAME(name);
  std::string open = std::string(dir ? dir : "") + name + ".PRJ";
  return lstrcmpiA(open.c_str(), path.c_str()) == 0;
}

int OpenProjectPath(const std::string& given) {
  if (IsOpenProject(given)) {
    // The open project is only shown.
    if (S().mainWindow) SetForegroundWindow(S().mainWindow);
    return 1;
  }
  if (EXTCMPI(given.c_str(), ".PRJ") != 0) return 0;
  char path[MAX_PATH];
  lstrcpynA(path, given.c_str(), sizeof path);
  svc::Trace("LOADPROJECT \"%s\"", path);
  if (!LOADPROJECT(path, 0)) return 0;
  FinishOpeningProject(path);
  return 1;
}

}  // namespace open_impl

void FinishOpeningProject(const char* path) {
  using svc::S;
  S().projectIsOpen = 1;
  lstrcpynA(S().currentProjectName, path ? path : "", sizeof S().currentProjectName);
  S().optionFileCurrent = 1;
  S().defaultOptionsActive = 0;
  SetProjectCmds(1);
  svc::DumpCompilerContext();
  if (S().services && S().services->pfnProjectChanged) S().services->pfnProjectChanged(0, 0, 0, 0, 0);
}

int OpenProjectObject(const char* path, HWND) {
  if (!path || !*path) return 0;
  return open_impl::OpenProjectPath(path);
}

namespace svc {

LRESULT PrivateMessage(HWND hwnd, UINT msg, WPARAM, LPARAM lp) {
  switch (msg) {
    case 0x802: {
      // Open a project: answered at once, opened once the sender has its answer.
      std::string path = open_impl::AtomText(lp);
      if (!open_impl::AcceptablePath(path)) return 0;
      if (open_impl::IsOpenProject(path)) {
        open_impl::OpenProjectPath(path);
        return 1;
      }
      open_impl::g_pending.push_back(path);
      PostMessageA(hwnd, open_impl::kOpenQueued, 0, 0);
      return 1;
    }
    case open_impl::kOpenQueued: {
      if (lp) {
        // Only the services' own buffer is taken (the recent-projects command); a pointer from
        // anywhere else is refused.
        if (lp != reinterpret_cast<LPARAM>(S().recentPath)) return 0;
        return open_impl::OpenProjectPath(S().recentPath);
      }
      if (open_impl::g_pending.empty()) return 0;
      std::string path = open_impl::g_pending.front();
      open_impl::g_pending.pop_front();
      return open_impl::OpenProjectPath(path);
    }
    default:
      return 0;
  }
}

}  // namespace svc
