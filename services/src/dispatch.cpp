// The services' window procedure: the main window hands it its commands 1000 to 10000, command
// 238 and its private messages. Each command passes its guards (a running build, a pending parse,
// a debug session, a running program) and reaches its handler.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "concierge.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"
#include "svc.h"
#include "vcs.h"

namespace dispatch_impl {

using svc::S;

enum : LRESULT { kRefused = 0 };

bool BuildRunning() {
  if (!IsBuildInProgress()) return false;
  svc::Trace("a build is running: beep");
  MessageBeep(0xFFFFFFFF);
  return true;
}

// The parse check: false when the project manager cancelled a running parse and re-posted the
// command.
bool ParseAllows(HWND w, WPARAM wp, LPARAM lp, bool remember) {
  if (remember) S().parseUpdatePending = 1;
  if (PILVOPARSECANCELLED(w, WM_COMMAND, wp, lp) == 0) return false;
  if (remember) S().parseUpdatePending = 0;
  return true;
}

// P+ commands keep the pending update only when they were refused; after the command the next
// completed build or Execute asks for the parser update.
bool ParseAllowsPlus(HWND w, WPARAM wp, LPARAM lp) {
  if (PILVOPARSECANCELLED(w, WM_COMMAND, wp, lp) == 0) {
    S().parseUpdatePending = 1;
    return false;
  }
  return true;
}

bool ProgramRunning(HWND w) {
  if (!S().programExecuting) return false;
  MessageBoxA(w, "Cannot exit while application is executing", svc::ProductCaption(), MB_ICONINFORMATION);
  return true;
}

bool DebugActive() { return S().services && S().services->pbDebugActive && *S().services->pbDebugActive; }

void AfterBuildCommand() {
  if (S().parseUpdatePending) {
    POSTUPDATEPILVOPROJECT(0, 0);
    S().parseUpdatePending = 0;
  }
}

// Members the Edit Project dialog added are parsed at once, as a project's files are when it opens
// with automatic parsing on; a parser update a refused command left pending goes with them.
void AfterProjectEdited() {
  if (!S().parseUpdatePending && !svc::Opt().autoParse) return;
  POSTUPDATEPILVOPROJECT(0, 0);
  S().parseUpdatePending = 0;
}

void Close(HWND w, bool clearView) {
  CLOSECURRENTPROJECT(0);
  SetWindowTextA(w, svc::ProductCaption());
  S().currentProjectName[0] = 0;
  S().runArgumentLine[0] = 0;
  S().projectIsOpen = 0;
  svc::ProjectCommands(false);
  svc::SingleFileCommands(false);
  svc::AddFileCommand(false);
  svc::DllCommand(false);
  svc::Command7425(false);
  svc::ResourceCommands(false, false);
  S().optionFileCurrent = 0;
  S().defaultOptionsActive = 1;
  svc::DumpCompilerContext();
  if (clearView) svc::ClearErrorView();
}

// The build commands: Link, Build, Rebuild All; 1 when the build succeeded.
LRESULT BuildCommand(HWND w, WPARAM wp, LPARAM lp, int id) {
  if (BuildRunning()) return kRefused;
  if (!ParseAllowsPlus(w, wp, lp)) return kRefused;
  int result = 0;
  if (id == 5500 && S().projectIsOpen) {
    svc::DumpCompilerContext();
    result = svc::MakeUp("buildall");
  } else if (id == 5350 && S().projectIsOpen) {
    result = svc::MakeUp("all");
  } else if (!svc::UsesExternalMake() && S().projectIsOpen) {
    UPDATECURRENTPROJECT(1);
    result = svc::MakeUp("link");
  }
  AfterBuildCommand();
  return result == 2 ? 1 : 0;
}

LRESULT RecentProject(HWND w, WPARAM wp, LPARAM lp, int id) {
  if (!ParseAllows(w, wp, lp, false)) return kRefused;
  if (!GETPROJECTNAMEFROMMENUCMD(id, S().recentPath)) return 0;
  if (S().projectIsOpen) {
    if (NEEDTOUPDATEPROJECT()) UPDATEPROJECT();
    SendMessageA(w, WM_COMMAND, 5150, lp);
  }
  PostMessageA(w, 0x813, 0, reinterpret_cast<LPARAM>(S().recentPath));
  return 1;
}

// New project: the open project is closed, the option sets take the defaults of the platform's
// executable type, and the project wizard runs.
LRESULT NewProject(HWND w, WPARAM wp, LPARAM lp) {
  if (!ParseAllows(w, wp, lp, false)) return kRefused;
  SendMessageA(S().mainWindow, WM_COMMAND, 5150, 0);
  if (S().partnerWindow && S().partnerWindow != w) SendMessageA(w, WM_COMMAND, 5150, 0);
  DWORD version = GetVersion();
  const bool nonNt95 = (HIWORD(version) & 0xC000) == 0xC000 && LOBYTE(LOWORD(version)) > 3;
  const int type = nonNt95 ? 16 : 2;
  svc::Trace("SETPROJECTOPTIONS(%d, 1)", type);
  SETPROJECTOPTIONS(type, 1);
  char path[MAX_PATH] = "";
  int exists = 0;
  if (!svc::RunProjectWizard(w, path, &exists)) return 0;
  // The generator's project is opened by the open its hand-over queued; the wizard's loop may have
  // ended before that open came out of the queue (the hand-over can arrive inside a timer's
  // message), so it is taken here rather than left to the program's loop after this command.
  if (!roster::ProjectOpen()) {
    MSG queued;
    if (PeekMessageA(&queued, nullptr, 0x813, 0x813, PM_REMOVE)) DispatchMessageA(&queued);
  }
  if (!roster::ProjectOpen()) return 0;
  // The steps after a created project (the options, the module-definition file, the recent list)
  // follow the wizard once it exists.
  S().newProjectCreated = 1;
  FinishOpeningProject(path);
  return 1;
}

// The editor's text windows: top-level windows of this thread of the editor's text frame class.
// The current one is the first in z-order that is shown.
constexpr UINT kEditorSave = 57603;
HWND EditorTextWindow() {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsWindowVisible(w) || GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) continue;
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    if (std::strcmp(name, "Peerline Plug-In Pilvo WindowText") == 0) return w;
  }
  return nullptr;
}

LRESULT Command(HWND w, WPARAM wp, LPARAM lp) {
  const int id = LOWORD(wp);
  svc::ShowCaptionStatus("", 0);
  GETPROJECTNAME(S().currentProjectName);
  const char* fileArg = reinterpret_cast<const char*>(lp);
  switch (id) {
    case 1050:
      if (S().services && S().services->pfnOpenSourceView) S().services->pfnOpenSourceView(reinterpret_cast<intptr_t>(""), 0, 0, 0, 0);
      svc::SingleFileCommands(false);
      svc::AddFileCommand(false);
      return 0;
    case 1100:
      // The file dialog decides what opens and where.
      OpenProjectObject("", nullptr);
      return 0;
    case 1150:
    case 1200:
      // Close and Save address the editor's current text window: its own close (with the
      // save question of a changed file) and its Save.
      if (HWND text = EditorTextWindow()) {
        if (id == 1150)
          PostMessageA(text, WM_CLOSE, 0, 0);
        else
          SendMessageA(text, WM_COMMAND, kEditorSave, 0);
        return 0;
      }
      svc::Trace("no text window: beep");
      MessageBeep(MB_OK);
      return 0;
    case 1300:
      svc::SaveFilesIfNeeded(1);
      return 0;
    case 1650:
    case 1700:
    case 1750:
      if (ProgramRunning(w)) return kRefused;
      if (!ParseAllows(w, wp, lp, false)) return kRefused;
      if (!BuildCancelled(w, WM_COMMAND, wp, lp)) return kRefused;
      if (id == 1650) {
        if (!svc::PlugInQueryExit()) return 0;
        EXITCURRENTPROJECT();
      } else if (id == 1700) {
        if (!svc::SaveFilesIfNeeded(1)) return 0;
        ResourceEditorFlushFile(0);
        CLOSECURRENTPROJECT(0);
      } else {
        CANCELCURRENTPROJECT(0);
      }
      PostMessageA(w, WM_CLOSE, 0, 0);
      return 0;
    case 5025:
      return NewProject(w, wp, lp);
    case 5050:
      SendMessageA(S().mainWindow, 0x813, wp, lp);
      return 0;
    case 5100: {
      if (!ParseAllowsPlus(w, wp, lp)) return kRefused;
      int changed = 0;
      if (EDITCURRENTPROJECT()) {
        UPDATECURRENTPROJECT(0xC);
        UPDATEPROJECT();
        UPDATECURRENTPROJECT(1);
        SetRCCmds();
        svc::ShowCaptionStatus("Project edited.", 1);
        changed = 1;
      }
      if (changed) AfterProjectEdited();
      return changed;
    }
    case 5150:
    case 5151:
      if (!ParseAllows(w, wp, lp, false)) return kRefused;
      Close(w, id == 5150);
      return 1;
    case 5160:
      svc::PreprocessFile(fileArg);
      return 0;
    case 5170:
      svc::PrecompileFile(fileArg);
      return 0;
    case 5180:
      if (BuildRunning()) return kRefused;
      svc::CompileFile(fileArg);
      return 0;
    case 5190:
      svc::DisassembleFile(fileArg);
      return 0;
    case 5300:
    case 5350:
    case 5500:
      return BuildCommand(w, wp, lp, id);
    case 5370:
      StopBuildClient();
      return 0;
    case 5525:
      return 1;
    case 6050: {
      if (DebugActive()) return 0;
      if (!ParseAllowsPlus(w, wp, lp)) return kRefused;
      // The main program asks for a debugging run (42) in the notification code, others in lParam.
      LRESULT ran = svc::ExecuteProgram(HIWORD(wp) == 42 ? 42 : lp);
      AfterBuildCommand();
      return ran;
    }
    case 6100:
      DialogBoxParamA(S().moduleInstance, "DLG_RUNARGUMENTS", w, RunArgMsgProc, 0);
      return 0;
    case 6350:
      DialogBoxParamA(S().moduleInstance, "DLG_DBARGUMENTS", w, DBArgMsgProc, 0);
      return 0;
    case 238:
      svc::ShowErrorView(1, 1);
      return 0;
    case 7065: {
      if (!ParseAllowsPlus(w, wp, lp)) return kRefused;
      svc::ProjectSettingsDialog(w, lp == 1 ? 1 : 0);
      if (S().parseUpdatePending) {
        S().parseUpdatePending = 0;
        UPDATEPILVOPROJECT();
      }
      return 0;
    }
    case 7350:
      if (vcs::OptionsDialog()) {
        UPDATECURRENTPROJECT(0x10);
        UPDATEPROJECT();
      }
      return 0;
    case 7500:
      if (vcs::GetDialog()) UPDATECURRENTPROJECT(8);
      UPDATEPROJECT();
      SendMessageA(S().mainWindow, WM_COMMAND, 5525, 0);
      return 0;
    case 7525:
      if (vcs::MergeDialog()) UPDATECURRENTPROJECT(8);
      return 0;
    case 7550:
      if (vcs::PutDialog()) UPDATECURRENTPROJECT(8);
      return 0;
    case 7575: {
      char path[260] = "";
      if (vcs::ConfigurationDialog(path)) {
        setVCSDirectory(path);
        AllowVersioningCmds(queryConfig());
        UPDATECURRENTPROJECT(0x18);
        UPDATEPROJECT();
      }
      return 0;
    }
    case 7580:
      vcs::ManagerDialog();
      if (S().projectIsOpen) CHDRIVEANDDIR(GETPROJECTDIRECTORY());
      return 0;
    case 7451:
    case 7452:
    case 7453:
    case 7454:
      SetCursor(LoadCursorA(nullptr, IDC_WAIT));
      if (id == 7451 || id == 7453)
        svc::ResourceScriptCommand(id == 7451);
      else if (id == 7452)
        svc::OpenResource(nullptr);
      else
        svc::ResourceSettings();
      return 0;
    case 9050:
    case 9100:
      return 0;
    case 9200:
      ShowIDELogo(0, (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? 1 : 0);
      return 0;
    default:
      if (id >= 5550 && id <= 5558) return RecentProject(w, wp, lp, id);
      return DefWindowProcA(w, WM_COMMAND, wp, lp);
  }
}

}  // namespace dispatch_impl

namespace dispatch_impl {
std::string AtomText(LPARAM lp) {
  char text[260] = "";
  ATOM atom = static_cast<ATOM>(lp);
  if (atom && GlobalGetAtomNameA(atom, text, sizeof text)) return text;
  return {};
}
}  // namespace dispatch_impl

LRESULT OldIDEWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND)
    svc::Received("OldIDEWndProc WM_COMMAND %u notify=%u", LOWORD(wp), HIWORD(wp));
  else if (msg == 0x802)
    svc::Received("OldIDEWndProc 0x802 open project \"%s\"", dispatch_impl::AtomText(lp).c_str());
  else if ((msg == 0x811 || msg == 0x813 || (msg >= 0x815 && msg <= 0x817)) && lp)
    // an in-process path: its address differs from run to run
    svc::Received("OldIDEWndProc 0x%x wParam=%lu lParam=<path>", msg, static_cast<unsigned long>(wp));
  else
    svc::Received("OldIDEWndProc 0x%x wParam=%lu lParam=%ld", msg, static_cast<unsigned long>(wp), static_cast<long>(lp));
  long chosen;
  if (svc::Chosen("OldIDEWndProc", chosen)) return chosen;
  if (msg == WM_COMMAND) return dispatch_impl::Command(hwnd, wp, lp);
  if (msg >= 0x801 && msg <= 0x827) return svc::PrivateMessage(hwnd, msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}
