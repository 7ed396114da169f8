// The project window's side of the host link (prjwinapp.h).
#include "prjwinapp.h"

#include <cstring>
#include <memory>

#include "atrium/hostrec.h"
#include "atrium/standin.h"
#include "parsestate.h"
#include "prjframewnd.h"
#include "projectdoc.h"
#include "quillids.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"

namespace prjwin {

namespace {

struct PwaState {
  atrium::PROJECTHOSTINFO* host = nullptr;
  void* viewRecord = nullptr;  // the argument of the last call
  std::unique_ptr<ProjectFrame> frame;
  HACCEL accel = nullptr;
  iUnknown* appCommands = nullptr;  // interface 28 of the editor, counted
  char lastProject[MAX_PATH] = "";
  // Used when the host hands over no view record.
  prjframe::ViewPlacementRec ownRecord{40, 60, 480, 300, 0, 0};
};
PwaState g_pwa;

// The editor's application object, through the editor bridge when it is loaded.
iUnknown* PwaEditorObject() {
  HMODULE bridge = GetModuleHandleA("liaison");
  auto get = bridge ? reinterpret_cast<void* (*)()>(GetProcAddress(bridge, "GetPilvoObject")) : nullptr;
  return get ? static_cast<iUnknown*>(get()) : nullptr;
}

// The two notification holders: the application's (40) and the parser's (42), each counted.
template <class T>
T* PwaHolder(uint16_t id) {
  void* out = nullptr;
  if (!g_pwa.appCommands || g_pwa.appCommands->QueryInterface(id, &out) < 0) return nullptr;
  return static_cast<T*>(out);
}

void PwaRegisterSinks() {
  auto* parser = PwaHolder<iDocAdviseHolder>(kIidDocAdviseHolder);
  auto* app = PwaHolder<iAppAdviseHolder>(kIidAppAdviseHolderId);
  parsestate::RegisterParserSinks(parser, app);
  if (parser) parser->Release();
  if (app) app->Release();
}

void PwaUnregisterSinks() {
  auto* parser = PwaHolder<iDocAdviseHolder>(kIidDocAdviseHolder);
  auto* app = PwaHolder<iAppAdviseHolder>(kIidAppAdviseHolderId);
  parsestate::UnregisterParserSinks(parser, app);
  if (parser) parser->Release();
  if (app) app->Release();
}

}  // namespace

ProjectFrame* CurrentProjectFrame() { return g_pwa.frame && g_pwa.frame->Window() ? g_pwa.frame.get() : nullptr; }
iUnknown* HeldAppCommands() { return g_pwa.appCommands; }
const char* ReopenedProjectPath() { return g_pwa.lastProject; }

HWND InitProjectWindow(atrium::PROJECTHOSTINFO* host, void* viewRecord, const std::string& iniPath) {
  g_pwa.viewRecord = viewRecord;
  if (ProjectFrame* existing = CurrentProjectFrame()) return existing->Window();
  g_pwa.host = host;
  SetFrameHost(host);
  // The edition's document template: 2 with C/C++, else 3.
  const WORD templ = roster::IsCppEdition() ? 2 : 3;
  HMODULE self = pf::ThisModule();
  HMENU menu = LoadMenuA(self, MAKEINTRESOURCEA(templ));
  if (!g_pwa.accel) g_pwa.accel = LoadAcceleratorsA(self, MAKEINTRESOURCEA(templ));
  CProjectmDoc* doc = roster::ProjectDocument();
  if (!doc) {
    doc = roster::CreateProjectDocument();
    doc->OnNewDocument();
  }
  auto* rec = viewRecord ? static_cast<prjframe::ViewPlacementRec*>(viewRecord) : &g_pwa.ownRecord;
  g_pwa.frame = std::make_unique<ProjectFrame>();
  // The host's list font and the sort column's title font.
  if (host && host->pViewFonts && host->pViewFonts[1].font)
    g_pwa.frame->SetInitialFonts(host->pViewFonts[1].font, host->pViewFonts[5].font);
  HWND owner = host ? host->hwndMain : nullptr;
  HWND hwnd = g_pwa.frame->Create(owner, rec, doc, iniPath, menu);
  if (!hwnd) {
    g_pwa.frame.reset();
    return nullptr;
  }
  DragAcceptFiles(hwnd, TRUE);
  // The editor's command interface and the parser's notifications.
  if (iUnknown* editor = PwaEditorObject()) {
    void* commands = nullptr;
    if (editor->QueryInterface(kIidAppCommands, &commands) >= 0 && commands) {
      g_pwa.appCommands = static_cast<iUnknown*>(commands);
      PwaRegisterSinks();
    }
  }
  // The task-list item of the system menu becomes the main window's window list.
  if (HMENU sys = GetSystemMenu(hwnd, FALSE)) ModifyMenuA(sys, SC_TASKLIST, MF_BYCOMMAND | MF_STRING, kCmdWindowList, "&Window List...");
  try {
    if (!iniPath.empty()) roster::ReadRecentProjectList(iniPath.c_str());
    FILLLASTPROJECTLISTMENU();
  } catch (...) {
  }
  // Start-up option 1: reopen the most recent project once the start-up has finished.
  const auto* options = host ? static_cast<const BYTE*>(host->pUiSettings) : nullptr;
  g_pwa.lastProject[0] = '\0';
  if (options && (options[0] & 1)) {
    GETLASTPROJECTNAMEFROMMENUCMD(g_pwa.lastProject);
    if (g_pwa.lastProject[0] && host->hwndMain)
      PostMessageA(host->hwndMain, kMsgOpenProjectPath, 0, reinterpret_cast<LPARAM>(g_pwa.lastProject));
  }
  return hwnd;
}

int FilterProjectMessage(MSG* msg) {
  try {
    ProjectFrame* frame = CurrentProjectFrame();
    if (!msg || !frame || !frame->Active()) return 0;
    HWND hwnd = frame->Window();
    // Ctrl+F4 closes (hides) the project window as its system menu says.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F4 && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 1;
    }
    if (g_pwa.accel && TranslateAcceleratorA(hwnd, g_pwa.accel, msg)) return 1;
    return 0;
  } catch (...) {
    return 0;
  }
}

int ProjectWindowIdle(long count) {
  try {
    if (!CurrentProjectFrame()) return 0;
    // Like the class library's idle: the first call of a burst asks for one more.
    return count < 1 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void RepaintProjectWindow() {
  if (!CurrentProjectFrame()) return;
  REFRESHDISPLAY();
  InvalidateRect(CurrentProjectFrame()->Window(), nullptr, TRUE);
}

int DestroyProjectWindow(const std::string& iniPath) {
  if (ProjectFrame* frame = CurrentProjectFrame()) {
    HWND hwnd = frame->Window();
    // Out of sight first (as an application hides its main window), then gone.
    ShowWindow(hwnd, SW_HIDE);
    EnumWindows(
        [](HWND w, LPARAM owner) -> BOOL {
          if (GetWindow(w, GW_OWNER) == reinterpret_cast<HWND>(owner)) ShowWindow(w, SW_HIDE);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(hwnd));
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  g_pwa.frame.reset();
  try {
    if (!iniPath.empty()) roster::WriteRecentProjectList(iniPath.c_str());
  } catch (...) {
  }
  if (g_pwa.appCommands) {
    PwaUnregisterSinks();
    g_pwa.appCommands->Release();
    g_pwa.appCommands = nullptr;
  }
  if (g_pwa.accel) DestroyAcceleratorTable(g_pwa.accel);
  g_pwa.accel = nullptr;
  SetFrameHost(nullptr);
  return 1;
}

}  // namespace prjwin
