// The help services of the standalone editor (see helpsrv.h).
#include "helpsrv.h"

#include "atrium/hostrec.h"
#include "srcpos.h"

#include <cstring>

#include "apphost.h"
#include "browapp.h"
#include "ebwrec.h"
#include "filepath.h"
#include "kwsearch.h"
#include "quilltrace.h"
#include "resblock.h"
#include "searchpath.h"
#include "stddirs.h"

namespace helpsrv_local {

constexpr int kHelpCursorId = 800;
constexpr uint32_t kShowAtOnce = 4;  // flag bit 2: Shift+F1 shows the help at once
// Answers of a help handler: 2 leaves the message to its window and 3 says the handler has dealt
// with it. With another answer, 0 included, the caller goes on with the context the handler left
// behind.
constexpr int32_t kNotHandled = 2;
constexpr int32_t kHandled = 3;
constexpr uint16_t kIidHelpHandler = 51;

// 1 for F1, 2 for Shift+F1, 0 for anything else (F1 with Ctrl or Alt included).
int ClassifyHelpKey(const MSG* msg) {
  // Only WM_KEYDOWN counts. The modifiers are not in the message, so they come from GetKeyState,
  // whose high bit means the key is down.
  if (!msg || msg->message != WM_KEYDOWN || msg->wParam != VK_F1) return 0;
  if ((GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000)) return 0;
  return (GetKeyState(VK_SHIFT) & 0x8000) ? 2 : 1;
}

HWND HelpMainWindow() {
  cBrowserApp* app = TheBrowserApp();
  return app ? app->MainWindow() : nullptr;
}

void HelpMessage(const char* text, UINT icon) {
  if (cBrowserApp* app = TheBrowserApp())
    app->DoMessageBox(text, MB_OK | icon, 0);
  else
    MessageBoxA(nullptr, text, "Browser", MB_OK | icon);
}

}  // namespace helpsrv_local

const char* cHelpServices::ChooseHelpFileName() {
  OSVERSIONINFOA v{};
  // GetVersionEx fails unless the size is filled in first. A failed query gives the 32-bit name;
  // 3.50 gives "QOV.HLP", while 3.51 and 4.0 give "QOV32.HLP".
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) return "QOV32.HLP";
  return v.dwMajorVersion >= 4 || (v.dwMajorVersion == 3 && v.dwMinorVersion >= 51) ? "QOV32.HLP" : "QOV.HLP";
}

cHelpServices::cHelpServices(const char* name) : tQuillComponent(name, kIidHelpServices) {
  m_cursor = LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(helpsrv_local::kHelpCursorId));
  m_helpFile = cFileSpec(cFileSpec::kFile, ChooseHelpFileName());
  // The result is not needed: if nothing is found, m_helpFile keeps the bare name, and ShowHelp
  // checks that the file exists each time it is called.
  LocateHelpFile(&m_helpFile);
}

// Gives back the reference RegisterWindow took on each handler still registered, so those handlers
// must live until this point.
cHelpServices::~cHelpServices() {
  for (auto& entry : m_registry)
    if (entry.second.handler) entry.second.handler->Release();
  m_registry.clear();
  if (m_cursor) DestroyCursor(m_cursor);
}

void cHelpServices::SetEditorText(const char* text) { QuillTrace("help: editor text %s", text ? text : "(none)"); }

// Searches the directories of the help path, then the program directory. Returns 0 with the full
// location in `spec`, or 1 with `spec` unchanged, which KeywordHelp relies on to fall back to the
// plain name.
int32_t cHelpServices::LocateHelpFile(cFileSpec* spec) {
  auto* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId));
  if (!dirs) return 1;
  int32_t answer = 1;
  char* helpPath = nullptr;
  dirs->GetHelpPath(&helpPath);
  cSearchPath path;
  if (helpPath) {
    std::string list(helpPath);
    size_t start = 0;
    // Splits the list at semicolons and skips empty pieces: "C:\A;;D:\B" adds two directories. A
    // trailing semicolon leaves start equal to the size, and that last pass finds an empty piece
    // and stops.
    while (start <= list.size()) {
      const size_t end = list.find(';', start);
      const std::string one = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!one.empty()) path.AddDirectory(one.c_str());
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // The buffer from GetHelpPath belongs to this method, which frees it once the list has been
    // copied.
    MemFree(helpPath);
  }
  cFileSpec found;
  if (path.GetCount() && path.FindFile(*spec, found, nullptr)) {
    *spec = found;
    answer = 0;
  } else {
    cFilePath base;
    dirs->GetProgramDirectory(&base);
    cFileSpec beside(base, spec->GetFileNamePtr() ? spec->GetFileNamePtr() : "");
    if (beside.Exists()) {
      *spec = beside;
      answer = 0;
    }
  }
  dirs->Release();
  return answer;
}

// The nearest registered window wins, starting with the window itself. GetParent also gives the
// owner of a popup, so a dialog without a registration can use that of its owner. The pointer is
// valid until that entry is erased.
const cHelpServices::sRegistration* cHelpServices::Find(HWND window) const {
  for (HWND w = window; w; w = GetParent(w)) {
    auto it = m_registry.find(reinterpret_cast<uintptr_t>(w));
    if (it != m_registry.end()) return &it->second;
  }
  return nullptr;
}

// The first registration of a window stays: a second call changes nothing until UnregisterWindow
// is called, yet still returns kQuillOk. A null window is not stored either. Whatever happens to
// the entry, the call ends a running help mode.
int32_t cHelpServices::RegisterWindow(HWND window, int32_t context, uint32_t flags, iUnknown* handler) {
  if (window && !m_registry.count(reinterpret_cast<uintptr_t>(window))) {
    if (handler) handler->AddRef();
    m_registry[reinterpret_cast<uintptr_t>(window)] = sRegistration{window, context, flags, handler};
  }
  if (IsInHelpMode()) LeaveHelpMode();
  return kQuillOk;
}

// Call this before the window is destroyed. Windows can reuse handle values, and a leftover entry
// would then apply to the new window and keep its own registration out. An unknown window is no
// error.
int32_t cHelpServices::UnregisterWindow(HWND window) {
  auto it = m_registry.find(reinterpret_cast<uintptr_t>(window));
  if (it != m_registry.end()) {
    if (it->second.handler) it->second.handler->Release();
    m_registry.erase(it);
  }
  return kQuillOk;
}

void cHelpServices::EnableHelp(bool on) {
  // FilterWindowMessage does not look at m_enabled, so a running help mode would go on filtering
  // if it were not ended here.
  if (!on) LeaveHelpMode();
  m_enabled = on;
}

int32_t cHelpServices::EnterHelpMode() {
  // A second entry must stop here, or m_previous would be overwritten with the help cursor and the
  // original one lost.
  if (m_helpMode) return 1;
  m_previous = SetCursor(m_cursor);
  m_helpMode = true;
  return 0;
}

int32_t cHelpServices::LeaveHelpMode() {
  if (!m_helpMode) return 1;
  if (m_previous) SetCursor(m_previous);
  m_previous = nullptr;
  m_helpMode = false;
  return 0;
}

// Slot 3 asks about a key, any other value about a click. No handler, or one without the help
// handler interface, gives 0, so the registered context is used. The handler may write another
// context through `context`.
int32_t cHelpServices::CallHandler(const sRegistration& r, int slot, const MSG* msg, int32_t* context) {
  if (!r.handler) return 0;
  void* out = nullptr;
  if (r.handler->QueryInterface(helpsrv_local::kIidHelpHandler, &out) != kQuillOk || !out) return 0;
  auto* handler = static_cast<iHelpHandler*>(out);
  const int32_t answer = slot == 3 ? handler->OnHelpKey(msg, r.window, context) : handler->OnHelpClick(msg, r.window, context);
  handler->Release();
  return answer;
}

// Works on a copy of the context, so a handler's change lasts for one key press. Registered with
// 20207, a handler that writes 20252 and answers 0 makes ShowHelp get 20252, while the
// registration keeps 20207. The key counts as taken even if ShowHelp returns 0.
int32_t cHelpServices::ShowFor(const MSG* msg, const sRegistration& r) {
  int32_t context = r.context;
  const int32_t answer = CallHandler(r, 3, msg, &context);
  if (answer == helpsrv_local::kNotHandled) return 0;
  if (answer == helpsrv_local::kHandled) return 1;
  ShowHelp(static_cast<uint32_t>(context));
  return 1;
}

int32_t cHelpServices::HandleHelpKey(const MSG* msg, bool noHelpMode) {
  if (!m_enabled || IsInHelpMode() || !msg || !msg->hwnd) return 0;
  const int key = helpsrv_local::ClassifyHelpKey(msg);
  if (!key) return 0;
  const sRegistration* r = Find(msg->hwnd);
  if (!r) return 0;
  // `noHelpMode` is tested only after this, so F1, and Shift+F1 on a window with the flag, still
  // show help in modal states. Only the switch to help mode is refused.
  if (key == 1 || (r->flags & helpsrv_local::kShowAtOnce)) return ShowFor(msg, *r);
  if (noHelpMode) return 0;
  // While the macro recorder is recording, Shift+F1 does not start help mode and the key is left
  // to the window.
  auto* recorder = static_cast<iUnknown*>(GetAppInterface(kIidMacroRecorder));
  bool recording = false;
  if (recorder) {
    recording = static_cast<cMacroRecorder*>(recorder)->GetMode() == kRecorderRecording;
    recorder->Release();
  }
  if (recording) return 0;
  EnterHelpMode();
  return 1;
}

// Only the key is given by the caller; the modifiers are still read from the keyboard. F1 with
// Shift held therefore counts as Shift+F1, though it cannot start help mode from here.
int32_t cHelpServices::HandleHelpKeyFor(HWND window, UINT key) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  return HandleHelpKey(&msg, true);
}

BOOL cHelpServices::FilterMessage(MSG* msg, BOOL modal) {
  if (!msg) return FALSE;
  if (IsInHelpMode()) return FilterWindowMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam) ? TRUE : FALSE;
  return HandleHelpKey(msg, modal != 0) ? TRUE : FALSE;
}

int32_t cHelpServices::FilterWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsInHelpMode()) return 0;
  // Taking WM_SETCURSOR keeps the window from putting its own cursor back at the next mouse move.
  if (message == WM_SETCURSOR && m_cursor) {
    SetCursor(m_cursor);
    return 1;
  }
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  const int key = helpsrv_local::ClassifyHelpKey(&msg);
  if (key == 2 || (message == WM_KEYDOWN && wParam == VK_ESCAPE)) {
    LeaveHelpMode();
    return 1;
  }
  // Plain F1 ends the mode but is not swallowed here: it goes on to the handler below and, if that
  // answers 0, is passed to the window.
  if (key == 1) LeaveHelpMode();
  // The mouse range runs from WM_MOUSEMOVE to WM_MBUTTONDBLCLK, so wheel messages (0x20A) pass
  // through, as do painting and timers.
  const bool keyboard = message >= WM_KEYFIRST && message <= 0x108;
  const bool mouse = message >= 0x200 && message <= 0x209;
  if (!keyboard && !mouse) return 0;
  // Windows with no registration on their parent chain keep working normally in help mode.
  const sRegistration* r = window ? Find(window) : nullptr;
  if (!r) return 0;
  int32_t context = r->context;
  const int32_t answer = CallHandler(*r, 4, &msg, &context);
  if (answer == helpsrv_local::kNotHandled) return 0;
  if (answer == helpsrv_local::kHandled) return 1;
  if (message == WM_LBUTTONDOWN) {
    ShowHelp(static_cast<uint32_t>(context));
    LeaveHelpMode();
    return 1;
  }
  // DefWindowProc makes WM_CONTEXTMENU from this release, so it is let through. The other mouse
  // messages are swallowed, which keeps the window from acting on them.
  if (message == WM_RBUTTONUP) return 0;
  return mouse ? 1 : 0;
}

int32_t cHelpServices::ShowHelp(uint32_t context) {
  const char* path = m_helpFile.GetPathPtr();
  if (!path || !*path) return 0;
  if (!m_helpFile.Exists()) {
    MessageBeep(MB_ICONASTERISK);
    cStr text;
    text.Format("Could not open help file %s", path);
    helpsrv_local::HelpMessage(text, MB_ICONINFORMATION);
    return 0;
  }
  HWND owner = helpsrv_local::HelpMainWindow();
  // Both values mean "no topic" and open the help file without one. ContextForControlId gives -1
  // for an id such as 30000, which becomes 0xFFFFFFFF as unsigned.
  if (context != 0 && context != 0xFFFFFFFFu)
    WinHelpA(owner, path, HELP_CONTEXT, context);
  else
    WinHelpA(owner, path, 3, 0);
  return 1;
}

int32_t cHelpServices::HelpOnCommand(uint32_t verbId) {
  if (IsInHelpMode()) LeaveHelpMode();
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  const uint16_t context = executor && verbId ? executor->GetVerbHelpId(static_cast<uint16_t>(verbId)) : 0;
  if (!context) {
    cStr name;
    // The name has to be fetched before the executor is released. It stays empty for verb 0, and
    // the message then says "this command".
    if (executor && verbId) executor->GetVerbMacroName(static_cast<uint16_t>(verbId), &name);
    if (executor) executor->Release();
    cStr text;
    text.Format("No help is available for %s.", name.GetLength() ? name.GetText() : "this command");
    helpsrv_local::HelpMessage(text, MB_ICONINFORMATION);
    return kQuillOk;
  }
  // A context other than 0 can only have come from the executor, so the pointer is not null here.
  executor->Release();
  ShowHelp(context);
  return kQuillOk;
}

// The fixed texts go before the verbs' descriptions. `out` is always written: on failure it
// becomes empty, so no older text is left in it.
int32_t cHelpServices::GetCommandText(uint32_t commandId, cStr* out) {
  static const struct {
    uint32_t id;
    const char* text;
  } kFixed[] = {{4496, "Toggle breakpoint"}, {4497, "Conditional breakpoint"}, {4506, "Query value"}, {4503, "Evaluate Selection"}};
  for (const auto& f : kFixed)
    if (f.id == commandId) {
      *out = f.text;
      return kQuillOk;
    }
  if (commandId) {
    if (auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor))) {
      const uint16_t verb = executor->VerbIdFromCommandId(static_cast<uint16_t>(commandId));
      cStr text;
      // A verb with an empty description counts as having none and leads to the error answer.
      const BOOL got = verb && executor->GetVerbDescription(verb, &text) && text.GetLength();
      executor->Release();
      if (got) {
        *out = text;
        return kQuillOk;
      }
    }
  }
  *out = "";
  return static_cast<int32_t>(0x80000008u);
}

int32_t cHelpServices::KeywordHelp(const char* keyword) {
  // Turns each name into a full path where the file can be found and otherwise passes the name on
  // unchanged.
  cKeywordLookup lookup(m_keywordFiles.c_str(), [this](const std::string& name) {
    cFileSpec spec(cFileSpec::kFile, name.c_str());
    return LocateHelpFile(&spec) == 0 && spec.GetPathPtr() ? std::string(spec.GetPathPtr()) : name;
  });
  return lookup.Lookup(helpsrv_local::HelpMainWindow(), keyword);
}

// ---- the hosted mode's help mode ----

cHostedHelpServices::cHostedHelpServices(const atrium::sHostRecord* record)
    : cHelpServices("hosted help services"), m_record(record ? record : BridgeHostRecord()) {}

// The base class's m_helpMode stays false in hosted mode. The shared code therefore has to ask
// IsInHelpMode() and never read the field itself.
int32_t cHostedHelpServices::EnterHelpMode() {
  if (m_record && m_record->pfnEnterHelpMode) m_record->pfnEnterHelpMode(0, 0, 0, 0, 0);
  return kQuillOk;
}

// Only the low byte of the callback's answer counts: 0x100 means off, 0x101 means on.
bool cHostedHelpServices::IsInHelpMode() const {
  return m_record && m_record->pfnInHelpMode && (m_record->pfnInHelpMode(0, 0, 0, 0, 0) & 0xFF) != 0;
}

// The main program puts back the class cursor of the window with the focus (or of its main
// window).
int32_t cHostedHelpServices::LeaveHelpMode() {
  if (!m_record || !m_record->pfnLeaveHelpMode) return kQuillOk;
  HWND w = GetFocus();
  // phwndMain points to the handle, so the main window's current value is read at each call.
  if (!w && m_record->phwndMain) w = *m_record->phwndMain;
  m_record->pfnLeaveHelpMode(reinterpret_cast<intptr_t>(w), 0, 0, 0, 0);
  return kQuillOk;
}
