// The resource-editor bridge: the services start the resource editor when a command needs it,
// find its main window by title and drive it with fifteen named commands carried by WM_COPYDATA
// (the code is the name's index). On it: New, Open, Edit and Settings of the Resource menu, the
// exit question, minimise and restore around a run, the open question and the flush every build
// makes first.
#include <windows.h>

#include <cstring>
#include <string>

#include "concierge.h"
#include "crest.h"
#include "fnamutil.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "svc.h"

namespace resedit_impl {

using svc::S;

constexpr LRESULT kNoEditor = static_cast<LRESULT>(0x80004005L);

const char* const kCommandNames[] = {"SetIncludePath", "SetDefines",  "Set32Bit",     "OnOpenFile",   "OnOpenFileDialog",
                                     "OnOpenResource", "OnNewResource", "OnEditResource", "OnSettings", "OnAppExit",
                                     "OnMinimize",     "OnQueryOpen", "FlushFile",    "StillFlushing", "QueryFlushFile"};
constexpr int kCommandCount = static_cast<int>(sizeof kCommandNames / sizeof kCommandNames[0]);

// The process the services started last; of several editor windows its own is taken.
DWORD g_startedProcess = 0;
HANDLE g_startedHandle = nullptr;

bool JavaEditor() { return !svc::IsCppEdition() || (S().projectIsOpen && svc::ProjectIsJava()); }
const char* EditorTitle() { return JavaEditor() ? "Tesk Studio" : "Formwright"; }

struct FindState {
  const char* title;
  HWND any = nullptr;
  HWND started = nullptr;
};

BOOL CALLBACK FindOne(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindState*>(lp);
  char text[64] = "";
  GetWindowTextA(w, text, sizeof text);
  if (std::strcmp(text, f->title) != 0) return TRUE;
  if (!f->any) f->any = w;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (g_startedProcess && pid == g_startedProcess) {
    f->started = w;
    return FALSE;
  }
  return TRUE;
}

std::string ProgramDirectory() {
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return {};
  char* slash = std::strrchr(path, '\\');
  if (slash) slash[1] = 0;
  return path;
}

}  // namespace resedit_impl

namespace svc {

HWND FindResourceEditorWindow() {
  resedit_impl::FindState f{resedit_impl::EditorTitle()};
  EnumWindows(resedit_impl::FindOne, reinterpret_cast<LPARAM>(&f));
  return f.started ? f.started : f.any;
}

// The editor program for the edition, the project and its target type (-1 without a project),
// as a full path beside the running program (the Java resource editor is found along the search
// path).
const char* ResourceEditorName(bool javaEditor, int targetType, bool widePresent) {
  if (javaEditor) return "Teskbench.exe";
  const int t = targetType;
  const bool thirtyTwo = t < 0 || t == 2 || t == 3 || t == 4 || t == 13 || (t >= 16 && t <= 23);
  return thirtyTwo && widePresent ? "ATELIER32.EXE" : "ATELIER.EXE";
}

std::string ResourceEditorProgram() {
  const bool java = resedit_impl::JavaEditor();
  const std::string dir = resedit_impl::ProgramDirectory();
  const bool widePresent = GetFileAttributesA((dir + "ATELIER32.EXE").c_str()) != INVALID_FILE_ATTRIBUTES;
  const int type = S().projectIsOpen && GETPROJECTALLOPTIONS() ? Opt().targetType : -1;
  const std::string name = ResourceEditorName(java, type, widePresent);
  return java ? name : dir + name;
}

const char* ResourceTargetTextFor(bool resources32Bit, int targetType) {
  if (!resources32Bit) return "0";
  return targetType >= 16 && targetType <= 19 ? "2" : "1";
}

std::string ResourceTargetText() {
  const bool open = S().projectIsOpen && GETPROJECTALLOPTIONS();
  return ResourceTargetTextFor(open && (Opt().rc.rcTarget & 1), open ? Opt().targetType : 0);
}

// Starts the editor when no window of it exists: by its full path, "/KELM" and an empty file
// name, no handles inherited. The services wait (at most about 10 s) until the started editor
// waits for input, so that the command that asked for it reaches its window instead of being
// lost; an editor started earlier that has not shown its window yet is not started again.
void EnsureResourceEditor() {
  if (FindResourceEditorWindow()) return;
  if (resedit_impl::g_startedHandle) {
    if (WaitForSingleObject(resedit_impl::g_startedHandle, 0) == WAIT_TIMEOUT) return;
    CloseHandle(resedit_impl::g_startedHandle);
    resedit_impl::g_startedHandle = nullptr;
  }
  const std::string program = ResourceEditorProgram();
  std::string line = "\"" + program + "\" /KELM";
  const std::size_t slash = program.find_last_of('\\');
  Trace("resource editor started: %s /KELM", program.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    Trace("resource editor: cannot start it");
    return;
  }
  resedit_impl::g_startedProcess = pi.dwProcessId;
  resedit_impl::g_startedHandle = pi.hProcess;
  CloseHandle(pi.hThread);
  for (int i = 0; i < 1000 && !FindResourceEditorWindow(); ++i) {
    if (WaitForInputIdle(pi.hProcess, 10) == 0 && FindResourceEditorWindow()) break;
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT) break;
  }
}

void ForgetResourceEditorProcess() {
  if (resedit_impl::g_startedHandle) CloseHandle(resedit_impl::g_startedHandle);
  resedit_impl::g_startedHandle = nullptr;
  resedit_impl::g_startedProcess = 0;
}

LRESULT SendToResourceEditor(HWND editor, int code, bool hasArgument, const char* argument) {
  if (!editor || !IsWindow(editor)) return resedit_impl::kNoEditor;
  std::string text = argument ? argument : "";
  COPYDATASTRUCT data{};
  data.dwData = static_cast<ULONG_PTR>(code);
  if (hasArgument) {
    data.cbData = static_cast<DWORD>(text.size() + 1);
    data.lpData = text.data();
  }
  return SendMessageA(editor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

LRESULT SendResourceEditorCommand(const char* name, bool hasArgument, const char* argument) {
  EnsureResourceEditor();
  int code = 0;
  while (code < resedit_impl::kCommandCount && std::strcmp(resedit_impl::kCommandNames[code], name) != 0) ++code;
  if (code == resedit_impl::kCommandCount) return 0;
  HWND editor = FindResourceEditorWindow();
  LRESULT answer = SendToResourceEditor(editor, code, hasArgument, argument);
  Trace("resource editor %s%s%s%s -> %s", name, hasArgument ? " \"" : "", hasArgument ? (argument ? argument : "") : "",
        hasArgument ? "\"" : "", answer == resedit_impl::kNoEditor ? "0x80004005" : std::to_string(answer).c_str());
  return answer;
}

// Waits until the editor has saved: polls "StillFlushing" between the messages of the queue until
// it answers 2; ends as well when the editor window is gone or after a bounded time. A quit
// message that comes meanwhile does not cut the save short: it is passed on once the wait is over.
void WaitForResourceFlush(HWND editor) {
  const int still = 13;
  if (SendToResourceEditor(editor, still, false, nullptr) == 2) return;
  const DWORD start = GetTickCount();
  const atrium::sIDEServices* r = S().services;
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsWindow(editor)) {
        Trace("resource editor gone while flushing");
        break;
      }
      if (SendToResourceEditor(editor, still, false, nullptr) == 2) break;
      if (GetTickCount() - start > 30000) {
        Trace("resource editor flush: no answer in time");
        break;
      }
      Sleep(1);
      continue;
    }
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = msg.wParam;
      continue;
    }
    if (r && r->phCurrentAccel && *r->phCurrentAccel && r->pfnModalFilter && r->pfnModalFilter(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

// The project's resource script: its first member ending in ".rc", joined with the project
// directory; a Java project's own project file. Empty, after the box, when there is none.
std::string ProjectResourceScript() {
  if (!S().projectIsOpen) return {};
  if (ProjectIsJava()) {
    char name[MAX_PATH] = "";
    GETPROJECTNAME(name);
    return std::string(GETPROJECTDIRECTORY()) + name + ".prj";
  }
  for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE()) {
    char* name = nullptr;
    std::memcpy(&name, node, sizeof name);  // the packed node starts with its name
    if (!name) continue;
    const char* dot = std::strrchr(name, '.');
    if (!dot || lstrcmpiA(dot, ".rc") != 0) continue;
    char* full = nullptr;
    std::string path = name;
    if (AddFilename(&full, name, GETPROJECTDIRECTORY()) && full) path = full;
    if (full) freeMe(full);
    return path;
  }
  atrium::sIDEServices* r = S().services;
  if (r && r->pfnDisableForModal) r->pfnDisableForModal(0, 0, 0, 0, 0);
  MessageBoxA(S().mainWindow, "There are not any .RC files in the current project.", ProductCaption(), 0);
  if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(0, 0, 0, 0, 0);
  return {};
}

void SendResourceSettings() {
  const bool open = S().projectIsOpen && GETPROJECTALLVAROPTIONS();
  SendResourceEditorCommand("SetIncludePath", true, open ? VarOpt().Text(varopt::kIncludeDirs) : "");
  SendResourceEditorCommand("SetDefines", true, open ? VarOpt().Text(varopt::kRcDefines) : "");
  SendResourceEditorCommand("Set32Bit", true, ResourceTargetText().c_str());
}

void ForegroundResourceEditor() {
  if (HWND editor = FindResourceEditorWindow()) SetForegroundWindow(editor);
}

// New (7451) and Edit (7453): the project's script in the editor.
void ResourceScriptCommand(bool create) {
  std::string script = ProjectResourceScript();
  if (script.empty()) return;
  SendResourceSettings();
  SendResourceEditorCommand(create ? "OnNewResource" : "OnEditResource", true, script.c_str());
  ForegroundResourceEditor();
}

// Open (7452 without a file): the editor's own file dialog; with a file in a Java project, Edit.
void OpenResource(const char* file) {
  if (file && *file && S().projectIsOpen && ProjectIsJava()) {
    ResourceScriptCommand(false);
    return;
  }
  SendResourceSettings();
  if (file && *file)
    SendResourceEditorCommand("OnOpenFile", true, file);
  else
    SendResourceEditorCommand("OnOpenFileDialog", false, nullptr);
  ForegroundResourceEditor();
}

// Whether the user takes the resource editor for a resource script (yes) or the text editor.
bool AskUseResourceEditor() {
  const char* text = resedit_impl::JavaEditor() ? "Use Tesk Studio to edit this file?" : "Use Resource Editor to edit this file?";
  atrium::sIDEServices* r = S().services;
  if (r && r->pfnDisableForModal) r->pfnDisableForModal(0, 0, 0, 0, 0);
  const int answer = MessageBoxA(S().mainWindow, text, ProductCaption(), MB_YESNO | MB_ICONQUESTION);
  if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(0, 0, 0, 0, 0);
  return answer == IDYES;
}

void ResourceSettings() {
  SendResourceEditorCommand("OnSettings", false, nullptr);
  ForegroundResourceEditor();
}

}  // namespace svc

int ResourceEditorExit(void) {
  svc::Received("ResourceEditorExit");
  long chosen;
  if (svc::Chosen("ResourceEditorExit", chosen)) return static_cast<int>(chosen);
  HWND editor = svc::FindResourceEditorWindow();
  if (!editor) return 1;
  SetForegroundWindow(editor);
  svc::SendToResourceEditor(editor, 14, true, "");
  svc::WaitForResourceFlush(editor);
  editor = svc::FindResourceEditorWindow();
  if (!editor) return 1;
  const LRESULT stays = svc::SendToResourceEditor(editor, 9, false, nullptr);
  svc::Trace("resource editor OnAppExit -> %ld", static_cast<long>(stays));
  return stays == 1 ? 0 : 1;
}

DWORD ResourceEditorProcess(void) {
  if (!resedit_impl::g_startedHandle || WaitForSingleObject(resedit_impl::g_startedHandle, 0) != WAIT_TIMEOUT) return 0;
  return resedit_impl::g_startedProcess;
}

void ResourceEditorMinimize(void) {
  if (HWND editor = svc::FindResourceEditorWindow()) SendMessageA(editor, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void ResourceEditorRestore(void) {
  if (HWND editor = svc::FindResourceEditorWindow()) SendMessageA(editor, WM_SYSCOMMAND, SC_RESTORE, 0);
}

int ResourceEditorQueryOpen(void) {
  HWND editor = svc::FindResourceEditorWindow();
  return editor ? static_cast<int>(svc::SendToResourceEditor(editor, 11, false, nullptr)) : 0;
}

void ResourceEditorFlushFile(int) {
  HWND editor = svc::FindResourceEditorWindow();
  if (!editor) return;
  const LRESULT answer = svc::SendToResourceEditor(editor, 12, true, "");
  svc::Trace("resource editor FlushFile \"\" -> %ld", static_cast<long>(answer));
  svc::WaitForResourceFlush(editor);
}
