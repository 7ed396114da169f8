// The tools library's own small application object (see browserapp.h).
#include "browserapp.h"

#include "apphost.h"
#include "dbgutil.h"

// Answers interface requests with the application's own directory and option objects, loads the
// options from an ini file at startup, and turns the F8 key into a stack trace. The keyboard hook
// only posts a registered message to its own thread; the trace is written later, when the message
// loop hands that message to HandleStackTraceMessage.
cToolsAppObject::cToolsAppObject() : m_refs(0), m_stdDirs(this), m_sysOptions(this, nullptr) {}

cToolsAppObject::~cToolsAppObject() {}

int32_t cToolsAppObject::QueryInterface(uint16_t id, void** out) {
  switch (id) {
    case IID_IUNKNOWN: *out = static_cast<iUnknown*>(this); break;
    case kIidStdDirs: *out = static_cast<cStdDirs*>(&m_stdDirs); break;
    case kIidOptionManager: *out = static_cast<iOptionManager*>(&m_sysOptions); break;
    default:
      *out = nullptr;
      return CT_E_NOINTERFACE;
  }
  // A successful answer carries one reference that the caller must release; the refusal above
  // returns before this and adds none.
  AddRef();
  return CT_S_OK;
}

void BrowserAppStartup(cToolsAppObject& app, bool debuggerOutput) {
  OpenStartupLog(debuggerOutput);
  cStdDirs* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirs));
  if (!dirs) {
    // The application's own object stands in when the host offers none. The added reference
    // balances the Release at the end, which runs for either source.
    dirs = &app.StdDirs();
    dirs->AddRef();
  }
  char* writable = nullptr;
  dirs->GetWritableDirectory(&writable);
  cFilePath dir(writable ? writable : "");
  MemFree(writable);
  cStr ini(dir);
  ini += "quill.ini";
  app.SysOptions().SetIniFile(ini);
  app.SysOptions().Load(0, nullptr);
  dirs->Release();
}

namespace {

HHOOK g_stackTraceHook = nullptr;

// Bits 13 to 15 of the key data's high word: Alt held, the key was already down, a release.
constexpr DWORD kAltRepeatOrRelease = 0xE0000000u;

LRESULT CALLBACK StackTraceKeyHook(int code, WPARAM key, LPARAM flags) {
  // HC_NOREMOVE marks a peek that leaves the key in the queue. The same keystroke is reported
  // again when it is removed, so acting on both would post the message twice.
  if (code >= 0 && code != HC_NOREMOVE && key == VK_F8 &&
      (static_cast<DWORD>(flags) & kAltRepeatOrRelease) == 0) {
    PostThreadMessageA(GetCurrentThreadId(), StackTraceMessage(), 0, 0);
    // A nonzero answer swallows the key, so the focused window never receives this F8.
    return 1;
  }
  return CallNextHookEx(g_stackTraceHook, code, key, flags);
}

}  // namespace

UINT StackTraceMessage() {
  static const UINT msg = RegisterWindowMessageA("BrowserStackTrace");
  return msg;
}

bool InstallStackTraceKey() {
  // A second call keeps the hook already set; overwriting the handle would leave the first hook
  // impossible to remove.
  if (!g_stackTraceHook)
    g_stackTraceHook = SetWindowsHookExA(WH_KEYBOARD, StackTraceKeyHook, nullptr, GetCurrentThreadId());
  return g_stackTraceHook != nullptr;
}

void RemoveStackTraceKey() {
  if (g_stackTraceHook) UnhookWindowsHookEx(g_stackTraceHook);
  g_stackTraceHook = nullptr;
}

bool HandleStackTraceMessage(const MSG& msg) {
  if (msg.message != StackTraceMessage()) return false;
  WriteStackTrace("User stack trace");
  return true;
}
