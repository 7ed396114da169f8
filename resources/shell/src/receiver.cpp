// The receiver of the environment's commands (see atelier/receiver.h).
#include "atelier/receiver.h"

#include <cstring>

namespace atelier {

// Carries out commands that arrive as a code with raw bytes, and sends requests the other way as
// WM_COPYDATA. OnCopyData answers settings, queries, minimise and exit at once; for opening,
// creating and saving it keeps the argument, has the host post the code and answers 1, and
// OnDeferredCommand does the work from the same code and argument. The include path, defines and
// platform are shared state: the setting commands fill them, and the next open or create command
// uses and clears them. Calls into the host that may throw are caught here, so a failure does not
// reach the sender.
std::string CommandArgument(const void* data, std::size_t size) {
  if (!data || size == 0) return {};
  const char* text = static_cast<const char*>(data);
  // The text ends at the first zero byte or, without one, at the given size, so an unterminated
  // block is not read past its end. The five bytes "ab", zero, "cd" give "ab".
  const void* nul = std::memchr(text, 0, size);
  return std::string(text, nul ? static_cast<const char*>(nul) - text : size);
}

LRESULT CShellReceiver::OnCopyData(int code, const void* data, std::size_t size, std::string& deferredArg) {
  const std::string arg = CommandArgument(data, size);
  auto defer = [&]() -> LRESULT {
    // The argument must be copied out now: the block handed to OnCopyData belongs to the sender's
    // message and cannot be relied on once it is answered.
    deferredArg = arg;
    m_host.PostDeferred(code);
    return 1;
  };
  switch (code) {
    case kCmdSetIncludePath: return SetIncludePath(arg);
    case kCmdSetDefines: return SetDefines(arg);
    case kCmdSet32Bit: return Set32Bit(arg);
    case kCmdOpenFile:
    case kCmdOpenFileDialog:
    case kCmdNewResource:
    case kCmdEditResource: return defer();
    case kCmdSettings: OnSettings(); return 0;
    case kCmdAppExit: return OnAppExit();
    case kCmdMinimize: return OnMinimize();
    case kCmdQueryOpen: return OnQueryOpen();
    case kCmdFlushFile:
    case kCmdQueryFlushFile:
      // The request is made before the command is posted. DoFlush ends it by setting the flush
      // state to 2, and meanwhile the sender can ask with kCmdStillFlushing.
      RequestFlush();
      return defer();
    case kCmdStillFlushing: return GetFlushState();
    default: return 0;  // OnOpenResource (5) is not taken by message, nor any unknown code
  }
}

void CShellReceiver::OnDeferredCommand(int code, const std::string& deferredArg) {
  switch (code) {
    case kCmdOpenFile: OnOpenFile(deferredArg); break;
    case kCmdOpenFileDialog: OnOpenFileDialog(); break;
    case kCmdNewResource: OnNewResource(deferredArg); break;
    case kCmdEditResource: OnEditResource(deferredArg); break;
    case kCmdFlushFile: DoFlush(false); break;
    case kCmdQueryFlushFile: DoFlush(true); break;
    default: break;
  }
}

BOOL CShellReceiver::CanAcceptCommand() {
  // A non-zero modal counter refuses the command with a beep. Deferred commands are tested when
  // they run, not when they are posted, so the sender's answer of 1 does not mean that the command
  // was accepted.
  if (m_host.ModalCounter() == 0) return TRUE;
  m_host.Beep();
  return FALSE;
}

LRESULT CShellReceiver::SetIncludePath(const std::string& text) {
  m_strIncludePath = text;
  return 0;
}

LRESULT CShellReceiver::SetDefines(const std::string& text) {
  m_strDefines = text;
  return 0;
}

LRESULT CShellReceiver::Set32Bit(const std::string& text) {
  const char first = text.empty() ? 0 : text[0];
  // Only the first character counts: "2" gives 3, "1" gives 1, and anything else, an empty text
  // included, gives 2. The value 0 is left to ClearSettings and means that no platform was sent.
  m_nPlatform = first == '2' ? 3 : first == '1' ? 1 : 2;
  return 0;
}

void CShellReceiver::ClearSettings() {
  m_strIncludePath.clear();
  m_strDefines.clear();
  m_nPlatform = 0;
}

void CShellReceiver::OnOpenFile(const std::string& path) {
  try {
    if (CanAcceptCommand()) m_host.OpenDocumentForCommand(path, m_nPlatform, m_strIncludePath, m_strDefines);
  } catch (...) {
  }
  // Cleared after a refusal or an exception as well, so settings sent for one command never carry
  // over to a later one.
  ClearSettings();
}

void CShellReceiver::OnOpenFileDialog() {
  try {
    if (CanAcceptCommand()) m_host.OpenDialogForCommand(m_nPlatform, m_strIncludePath, m_strDefines);
  } catch (...) {
  }
  ClearSettings();
}

void CShellReceiver::OnNewResource(const std::string& path) {
  try {
    if (CanAcceptCommand()) {
      std::string file;
      const std::size_t slash = path.find_last_of("\\/:");
      const std::size_t dot = path.find_last_of('.');
      // A dot counts only after the last separator: in "C:\a.b\main" the dot is at 4 and the slash
      // at 6, so there is no extension.
      const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
      // A project file is not opened itself; the host looks up its script. If there is none, or
      // another path does not exist, `file` stays empty and nothing is opened or created.
      if (hasExtension && lstrcmpiA(path.c_str() + dot, ".prj") == 0) {
        std::string script;
        if (m_host.FindProjectScript(path, script)) file = script;
      } else if (m_host.FileExists(path)) {
        file = path;
      }
      if (!file.empty() && m_host.OpenDocumentForCommand(file, m_nPlatform, m_strIncludePath, m_strDefines))
        m_host.CreateResourceInActiveDocument();
    }
  } catch (...) {
  }
  ClearSettings();
}

LRESULT CShellReceiver::OnOpenResource(const std::string& path, long id) {
  try {
    if (CanAcceptCommand()) return m_host.OpenForEnvironment(path, id);
  } catch (...) {
  }
  return 0;
}

void CShellReceiver::OnSettings() {
  try {
    if (CanAcceptCommand()) m_host.PostPreferencesCommand();
  } catch (...) {
  }
}

LRESULT CShellReceiver::OnAppExit() {
  if (!m_host.StartedByEnvironment()) return 0;
  try {
    m_host.ForegroundMainWindow();
    if (CanAcceptCommand()) m_host.RunExitCommand();
    // Answers 0 once quitting is posted, and 1 when documents are still open after the exit
    // command or something threw, which tells the sender that the program stays.
    if (!m_host.HasOpenDocuments()) {
      m_host.PostQuit();
      return 0;
    }
  } catch (...) {
  }
  return 1;
}

LRESULT CShellReceiver::OnMinimize() {
  if (m_host.StartedByEnvironment()) m_host.SendMinimize();
  return 0;
}

LRESULT CShellReceiver::OnQueryOpen() {
  if (m_host.StartedByEnvironment()) m_host.SendQueryOpenAndRestore();
  return 0;
}

LRESULT CShellReceiver::DoFlush(bool ask) {
  try {
    m_host.SaveAllForCommand(ask);
  } catch (...) {
  }
  // Set even when saving threw, since otherwise a sender polling the state would wait for an end
  // that never comes.
  m_nFlushState = 2;
  return 0;
}

// ---- Requests to the environment's class wizard ----

HWND LocateEnvironmentWindow() {
  // Every top-level window in Z order from the top, other programs' included.
  HWND found = nullptr;
  EnumWindows(
      [](HWND h, LPARAM out) -> BOOL {
        static const char kClass[] = "Peerline Dbgr Class";
        static const char kTitle[] = "Vantorix C++";
        char cls[256] = {}, title[256] = {};
        GetClassNameA(h, cls, sizeof cls);
        // The class name must match in full but the title only in its first 12 characters, as more
        // text may follow there. Returning FALSE stops the enumeration, so the topmost match wins.
        if (std::strcmp(cls, kClass) != 0) return TRUE;
        GetWindowTextA(h, title, sizeof title);
        if (std::strncmp(title, kTitle, sizeof kTitle - 1) != 0) return TRUE;
        *reinterpret_cast<HWND*>(out) = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string ClassWizardPayload(const std::string& first, const std::string& second) {
  std::string data = first;
  // Both strings keep their terminating zero: "ab" and "c" make five bytes, and an empty second
  // string still adds its zero.
  data += '\0';
  data += second;
  data += '\0';
  return data;
}

BOOL SendToEnvironment(int code, const char* first, const char* second) {
  HWND environment = LocateEnvironmentWindow();
  if (!environment) return FALSE;
  std::string data;
  COPYDATASTRUCT record{};
  record.dwData = static_cast<ULONG_PTR>(code);
  if (first) {
    data = ClassWizardPayload(first, second ? second : "");
    record.cbData = static_cast<DWORD>(data.size());
    record.lpData = data.data();
  }
  // SendMessage returns only after the receiver has handled the message, so `data` may be a local
  // buffer. A posted message would leave lpData dangling. TRUE means that a window was found, not
  // that it accepted the request.
  SendMessageA(environment, WM_COPYDATA, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(&record));
  return TRUE;
}

}  // namespace atelier
